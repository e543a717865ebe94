// A broadcast time, the current local time and the middleware clock's GPS
// conversions that the modules below the engine use (the captions' XDS time
// of day, the event database's times). The clock answers them (QE/frame/tmw_time.cpp, whose header
// tmw_time.h holds the rest).
#pragma once

#include <cstddef>
#include <cstdint>
#include <ctime>

// A broadcast time: the system time table's (or one made from XDS data).
struct TMW_SYSTEM_TIME {
  uint32_t gpsSeconds;
  uint32_t gpsUtcOffset;  // leap seconds between GPS and UTC
  uint32_t dsStatus;      // 1 while daylight saving is in effect
  uint8_t dsDayOfMonth;   // the day of the next transition, 0 for none
  uint8_t dsHour;         // its hour
  uint8_t reserved[2];
};
static_assert(sizeof(TMW_SYSTEM_TIME) == 16 && offsetof(TMW_SYSTEM_TIME, dsDayOfMonth) == 12 &&
              offsetof(TMW_SYSTEM_TIME, dsHour) == 13);

// The current local time.
void localTime(struct tm* out);
// The current time as a broadcast time.
void tmw_get_gps_time(TMW_SYSTEM_TIME* out);
// A broken-down local time as a broadcast time.
void tmw_time_to_gps(const struct tm* local, TMW_SYSTEM_TIME* out);

// XDS time of day from the caption decoders: 7 bytes.
struct TMW_XDS_TIME {
  uint8_t minute;
  uint8_t hour;
  uint8_t day;    // of the month
  uint8_t month;  // 1 to 12
  uint8_t unused;
  uint8_t year;  // since 1990
  uint8_t flags;
};
static_assert(sizeof(TMW_XDS_TIME) == 7);

// The local time of GPS seconds.
void tmw_gps_to_local_tm(uint32_t gps, struct tm* out);
// An XDS time of day as a broadcast time.
void tmw_xds_time_to_gps(const TMW_XDS_TIME* xds, TMW_SYSTEM_TIME* out);
// 1 while the clock waits for a broadcast time (set by tmw_set_time_request).
uint32_t tmw_get_time_request();
