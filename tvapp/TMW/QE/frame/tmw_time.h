// The middleware's clock: the system clock started from the standby
// controller's real-time clock (local wall time), the broadcast time of the
// system time table or of XDS data, the user's time zone, daylight saving
// and manual time, the conversions between local time and GPS seconds, and
// the real-time clock and daylight-saving switch of the controller kept in
// step. Callers hold the middleware API mutex.
//
// Times are kept in local standard time through TZ (one of the zone table's
// strings); daylight saving is the middleware's own offset of 0 or 3600 s.
#pragma once

#include <cstddef>
#include <cstdint>
#include <ctime>

#include "tvapp/TMW/ace/tmw_system_time.h"  // TMW_SYSTEM_TIME, TMW_XDS_TIME and the conversions below the engine

// GPS seconds count from 1980-01-06 00:00:00: Unix time = GPS + this.
inline constexpr int32_t TMW_GPS_EPOCH = 315964800;
inline constexpr uint32_t TMW_TIME_ZONES = 9;
// The zone table, indexes 0 to 8; "GST-0" stands for UTC.
extern const char* const kTmwTimeZones[TMW_TIME_ZONES];
inline constexpr const char* TMW_ZONE_UTC = "GST-0";

// The settings items of the clock.
inline constexpr uint32_t TMW_ITEM_TIME_ZONE = 17;     // index, 0x8000 with daylight saving observed
inline constexpr uint32_t TMW_ITEM_AUTO_TIME = 18;     // 1 broadcast time, else manual
inline constexpr uint32_t TMW_ITEM_DST_OFFSET = 19;    // 0 or 3600
inline constexpr uint32_t TMW_ITEM_STT_OFFSET = 54;    // broadcast offset
inline constexpr uint32_t TMW_ITEM_LOCAL_OFFSET = 55;  // manual offset
inline constexpr uint32_t TMW_ITEM_ZONE_OFFSET = 56;

// Start-up: the system clock from the real-time clock, then the dump mutex.
void tmw_time_init();
void tmw_time_start();
// Reads the stored state and sets TZ to the stored zone.
void tmw_time_restore();

// Indexes above 8 and an unchanged pair do nothing.
void tmw_set_time_zone(uint32_t index, uint32_t daylight_switch);
void tmw_get_time_zone(uint32_t* index, uint32_t* daylight_switch);
// 1 broadcast time, 0 manual time.
void tmw_set_auto_time(uint32_t automatic);
void tmw_get_auto_time(uint32_t* automatic);
// The manual clock: a broken-down local (standard) time.
void tmw_set_local_time(const struct tm* local);

// Takes a broadcast time.
void tmw_set_system_time(const TMW_SYSTEM_TIME* record);
// Re-evaluates the daylight offset.
void tmw_update_dst();
// The standby controller's daylight-saving tick: an offset of 0 becomes 3600.
void tmw_set_dst_offset();

// Years since 1900 and month 1 to 12 of the local time of GPS seconds.
void tmw_gps_to_year_month(uint32_t gps, int32_t* year, int32_t* month);

void tmw_set_time_request();
// Time requested, broadcast valid and the leaving latch := 0.
void tmw_clear_time_state();
void tmw_set_time_source(uint32_t value);

// What the clock keeps, for the engineers' console and the tests.
struct TmwClockState {
  uint32_t zoneIndex;
  uint32_t daylightSwitch;
  uint32_t manualMode;
  int32_t daylightOffset;
  int32_t broadcastOffset;
  int32_t manualOffset;
  int32_t zoneOffset;
  uint32_t broadcastValid;
  uint32_t timeTaken;
  uint32_t timeSource;
  uint32_t timeRequested;
  uint32_t leavingLatch;
  int32_t lastSttTime;
  uint32_t lastDsStatus;
  TMW_SYSTEM_TIME systemTime;
};
TmwClockState tmw_time_state();
