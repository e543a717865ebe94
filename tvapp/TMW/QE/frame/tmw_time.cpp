// The middleware's clock (see tmw_time.h).
#include "tvapp/TMW/QE/frame/tmw_time.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "platform/board/board.h"
#include "tvapp/BCM/bcm.h"
#include "tvapp/TMW/ace/tmw_agent_nvs.h"
#include "tvapp/TMW/QE/api/tmw_api.h"
#include "tvapp/TMW/QE/api/tmw_api_frame.h"
#include "tvapp/TMW/ace/tmw_console.h"
#include "tvapp/TMW/tz/tmw_tz.h"
#include "tvapp/TMW/ace/ace_os.h"

// Treats the board's system clock as UTC and derives the other times by adding offsets kept in one
// shared state, g. Start-up restores the stored offsets and zone, then works the system clock back
// from the real-time clock. Later broadcast records, zone changes and manual settings adjust the
// offsets and store them, and several of these paths also rewrite the real-time clock. Conversions
// read g and the current TZ, so the start has to run before them. The settings store an index into
// the table below, so its order must not change.
const char* const kTmwTimeZones[TMW_TIME_ZONES] = {"AKST+9", "HAST+10", "PST+8",    "MST+7", "CST+6",
                                                   "EST+5",  "AST+4",   "NST+3:30", "SST+11"};

namespace {

constexpr uint32_t kDefaultZone = 5;
constexpr int32_t kHour = 3600;

TmwClockState g;

uint32_t handle() { return tmw_module_handle(); }

// The value starts at 0, so an item that the call leaves unwritten reads as 0.
int32_t get_word(uint32_t item) {
  int32_t value = 0;
  nvs_agent_get_item(handle(), item, &value);
  return value;
}
void set_word(uint32_t item, int32_t value) { nvs_agent_set_item(handle(), item, &value); }

const char* zone_string() { return kTmwTimeZones[g.zoneIndex < TMW_TIME_ZONES ? g.zoneIndex : kDefaultZone]; }

// The system clock of the board, whole seconds.
int32_t now() {
  hk_timeval tv{};
  board::gettimeofday(&tv);
  return static_cast<int32_t>(tv.tv_sec);
}

void set_rtc(int32_t local_seconds) { BCM_SetRtcTime(static_cast<uint32_t>(local_seconds)); }

// The daylight offset changes, and is stored when it does.
void set_daylight_offset(int32_t offset) {
  // Repeated evaluations with the same result end here and cost no settings write.
  if (offset == g.daylightOffset) return;
  g.daylightOffset = offset;
  set_word(TMW_ITEM_DST_OFFSET, offset);
}

// Takes Unix time and compares day of month and hour in the current zone, so it holds for the
// whole announced hour and not just its first second.
bool at_transition(int32_t t) {
  struct tm local{};
  if (!tmw_tz_localtime(static_cast<time_t>(t), &local)) return false;
  return local.tm_mday == g.systemTime.dsDayOfMonth && local.tm_hour == g.systemTime.dsHour;
}

// The local time of the next daylight-saving transition, for the standby
// controller: the announced day of month at the announced hour, in the
// month and year of the broadcast time's local time, in the real-time
// clock's scale (local wall seconds). 0 when no transition is announced.
uint32_t transition_time(const TMW_SYSTEM_TIME& r) {
  if (r.dsDayOfMonth == 0) return 0;
  struct tm local{};
  // The sum is made in 64 bits because GPS seconds plus the epoch can pass 32 bits. With an offset
  // of 18, GPS 1456401618 becomes Unix 1772366400.
  const time_t t = static_cast<time_t>(static_cast<int64_t>(r.gpsSeconds) + TMW_GPS_EPOCH - r.gpsUtcOffset);
  if (!tmw_tz_localtime(t, &local)) return 0;
  local.tm_mday = r.dsDayOfMonth;
  local.tm_hour = r.dsHour;
  local.tm_min = 0;
  local.tm_sec = 0;
  local.tm_isdst = 0;
  // Reading the wall fields as UTC keeps the zone out of the result, which is the scale of the
  // real-time clock: March 14 2026 02:00 gives 1773453600 in every zone.
  const time_t when = tmw_tz_mktime_in(TMW_ZONE_UTC, &local);
  return when == static_cast<time_t>(-1) ? 0 : static_cast<uint32_t>(when);
}

}  // namespace

// ---- Start ------------------------------------------------------------------------------------------

void tmw_time_init() {
  tmw_time_start();
  Ace_CreateMutex(&g_aceDumpMutex);
}

void tmw_time_start() {
  tmw_tz_set(nullptr);
  tmw_tz_set(TMW_ZONE_UTC);
  g.daylightSwitch = 0;
  g.manualMode = 0;
  // No settings item holds this flag, so it is cleared here, while the restore below reloads the
  // two fields above.
  g.timeTaken = 0;
  tmw_time_restore();
  uint32_t rtc = 0;
  BCM_GetRtcTime(&rtc);
  tmw_tz_set(zone_string());
  g.zoneOffset = static_cast<int32_t>(tmw_tz_offset(now()));
  // The real-time clock holds wall time, so zone and daylight come off again, and both must be
  // restored by now. Under EST+5 without daylight, 978350400 + 18000 = 978368400.
  const int32_t utc = static_cast<int32_t>(rtc) - (g.zoneOffset + g.daylightOffset);
  const hk_timeval tv = {utc, 0};
  board::settimeofday(&tv);
  // Once the board's clock has taken the new time this difference is about 0, which replaces an
  // offset measured against the earlier clock.
  const int32_t offset = utc - now();
  if (offset != g.broadcastOffset) {
    g.broadcastOffset = offset;
    set_word(TMW_ITEM_STT_OFFSET, offset);
  }
  // The wall time written to the real-time clock already contained the manual offset. Keeping it
  // after the system clock was set from there would count it twice.
  g.manualOffset = 0;
}

void tmw_time_restore() {
  g.manualOffset = get_word(TMW_ITEM_LOCAL_OFFSET);
  g.broadcastOffset = get_word(TMW_ITEM_STT_OFFSET);
  g.zoneOffset = get_word(TMW_ITEM_ZONE_OFFSET);
  const uint32_t zone = static_cast<uint32_t>(get_word(TMW_ITEM_TIME_ZONE));
  // The low 15 bits are the index and bit 15 is the daylight switch: 0x8005 is zone 5 with
  // daylight saving observed.
  g.zoneIndex = zone & 0x7FFF;
  // A stored index outside the table stands for the default zone.
  if (g.zoneIndex >= TMW_TIME_ZONES) g.zoneIndex = kDefaultZone;
  g.daylightSwitch = (zone >> 15) & 1;
  g.daylightOffset = get_word(TMW_ITEM_DST_OFFSET);
  // Any stored value but 1, including the 0 of an unwritten item, selects manual time.
  g.manualMode = get_word(TMW_ITEM_AUTO_TIME) != 1 ? 1 : 0;
  tmw_tz_set(zone_string());
  g.zoneOffset = static_cast<int32_t>(tmw_tz_offset(now()));
}

// ---- Zone, mode and manual time -----------------------------------------------------------------------

void tmw_set_time_zone(uint32_t index, uint32_t daylight_switch) {
  if (index >= TMW_TIME_ZONES) return;
  if (index == g.zoneIndex && daylight_switch == g.daylightSwitch) return;
  g.zoneIndex = index;
  // TZ has to change before the daylight evaluation and the offset below, as both work in the
  // current zone.
  tmw_tz_set(zone_string());
  g.daylightSwitch = daylight_switch;
  set_word(TMW_ITEM_TIME_ZONE, static_cast<int32_t>(index | (daylight_switch == 1 ? 0x8000u : 0u)));
  tmw_update_dst();
  // With this at 0 the next broadcast time skips the 2 s and 3 s limits and renews the offsets;
  // until then localTime uses the manual offset.
  g.broadcastValid = 0;
  g.zoneOffset = static_cast<int32_t>(tmw_tz_offset(now()));
  set_word(TMW_ITEM_ZONE_OFFSET, g.zoneOffset);
  // This comes last because the sum needs the new zone offset and the daylight offset just
  // evaluated.
  set_rtc(g.manualOffset + now() + g.zoneOffset + g.daylightOffset);
}

void tmw_get_time_zone(uint32_t* index, uint32_t* daylight_switch) {
  if (index) *index = g.zoneIndex;
  if (daylight_switch) *daylight_switch = g.daylightSwitch;
}

void tmw_set_auto_time(uint32_t automatic) {
  const uint32_t manual = automatic ? 0 : 1;
  if (manual == g.manualMode) return;
  g.manualMode = manual;
  g.timeTaken = 0;
  if (g.daylightSwitch == 1) {
    set_word(TMW_ITEM_LOCAL_OFFSET, g.manualOffset);
    if (manual) set_rtc(g.manualOffset + now() + g.daylightOffset + g.zoneOffset);
  }
  set_word(TMW_ITEM_AUTO_TIME, static_cast<int32_t>(automatic));
  tmw_update_dst();
  // Cleared after the evaluation: timeTaken is already 0, so clearing this first would make
  // tmw_update_dst return early in automatic mode.
  g.broadcastValid = 0;
}

void tmw_get_auto_time(uint32_t* automatic) {
  if (automatic) *automatic = g.manualMode ? 0 : 1;
}

void tmw_set_local_time(const struct tm* local) {
  if (!local) return;
  struct tm t = *local;
  t.tm_isdst = 0;
  const time_t b = tmw_tz_mktime(&t);
  if (b == static_cast<time_t>(-1)) return;
  // The given time includes the daylight hour, which is kept separately and so comes off here.
  const int32_t d = static_cast<int32_t>(b) - now() - g.daylightOffset;
  // Setting the time already shown, give or take 2 s, writes neither the settings nor the
  // real-time clock.
  if (std::abs(d - g.manualOffset) < 3) return;
  g.manualOffset = d;
  // b still contains the daylight hour, so adding the zone alone gives wall time.
  set_rtc(static_cast<int32_t>(b) + g.zoneOffset);
  set_word(TMW_ITEM_LOCAL_OFFSET, d);
}

void localTime(struct tm* out) {
  if (!out) return;
  int32_t t = 0;
  if (!g.manualMode && g.broadcastValid) {
    // The broadcast offset still contains the GPS-UTC difference, so it is subtracted here. The
    // manual offset in the other branch has it removed already.
    t = g.broadcastOffset + now() + g.daylightOffset - static_cast<int32_t>(g.systemTime.gpsUtcOffset);
  } else {
    const int32_t linux_time = now();
    t = linux_time + g.manualOffset + g.daylightOffset;
    tmw_console("localTime:  linuxTime%d ,gLocalTimeOffset%d\n", linux_time, g.manualOffset);
  }
  tmw_tz_localtime(static_cast<time_t>(t), out);
}

// ---- Broadcast time and daylight saving -------------------------------------------------------------

void tmw_get_gps_time(TMW_SYSTEM_TIME* out) {
  if (!out) return;
  *out = g.systemTime;
  out->gpsSeconds =
      static_cast<uint32_t>(now() + (g.broadcastValid == 1 ? g.broadcastOffset : g.manualOffset) - TMW_GPS_EPOCH);
}

void tmw_set_system_time(const TMW_SYSTEM_TIME* record) {
  if (!record) return;
  const int32_t linux_time = now();
  // Kept before the limits below, so the daylight fields are current even when the time itself is
  // ignored.
  g.systemTime = *record;
  // A source of 1 asks for one daylight evaluation once an earlier broadcast time is in force; it
  // runs on the new record's fields with the old offset.
  if (g.timeSource == 1 && g.broadcastValid == 1 && g.timeTaken == 1) {
    tmw_update_dst();
    g.timeSource = 0;
  }
  // The offset is measured on the GPS scale, leap seconds included: a clock that is exactly right
  // gives 18 when gpsUtcOffset is 18.
  const int32_t a = static_cast<int32_t>(record->gpsSeconds + static_cast<uint32_t>(TMW_GPS_EPOCH)) - linux_time;
  bool update = true;
  if (g.broadcastValid == 1) {
    if (linux_time - g.lastSttTime < 2) return;
    // A change below 3 s keeps the old offset, so small jitter causes no writes.
    update = std::abs(a - g.broadcastOffset) >= 3;
  }
  g.lastSttTime = linux_time;
  if (update) {
    g.broadcastOffset = a;
    set_word(TMW_ITEM_STT_OFFSET, a);
    if (!g.manualMode) {
      // Manual time follows the broadcast, so a later switch to manual mode goes on from the same
      // time.
      g.manualOffset = a - static_cast<int32_t>(record->gpsUtcOffset);
      set_word(TMW_ITEM_LOCAL_OFFSET, g.manualOffset);
      // The real-time clock keeps local wall time: from the manual offset,
      // as after a zone or mode change.
      set_rtc(g.manualOffset + linux_time + g.daylightOffset + g.zoneOffset);
    }
  }
  // Checked even when the offset was kept. The remembered status begins at 0, so a first record
  // with status 0 programs nothing.
  if (record->dsStatus != g.lastDsStatus) {
    g.lastDsStatus = record->dsStatus;
    // Status 1 means daylight saving is in force, so the next transition takes an hour off;
    // otherwise it adds one.
    const int32_t step = record->dsStatus == 1 ? -kHour : kHour;
    BCM_SetDST(transition_time(*record), static_cast<uint32_t>(step));
  }
  g.broadcastValid = 1;
  g.timeTaken = 1;
}

void tmw_update_dst() {
  if (g.manualMode) {
    set_daylight_offset(g.daylightSwitch == 1 ? kHour : 0);
    return;
  }
  // Before any broadcast time there is nothing to judge by, and the restored offset stays.
  if (g.broadcastValid == 0 && g.timeTaken == 0) return;
  if (g.daylightSwitch != 1) {
    set_daylight_offset(0);
    return;
  }
  const int32_t leap = static_cast<int32_t>(g.systemTime.gpsUtcOffset);
  if (g.systemTime.dsStatus == 1) {
    if (at_transition(g.broadcastOffset + now() + g.daylightOffset - leap)) {
      set_daylight_offset(0);
      // Dropping the hour moves 02:00 back to 01:00, which no longer matches the announced hour.
      // Without the latch the next evaluation would put the hour back.
      g.leavingLatch = 1;
    } else if (!g.leavingLatch) {
      set_daylight_offset(kHour);
    }
  } else {
    // Tested in standard time, so switching the hour on does not move the clock out of the hour
    // being tested.
    set_daylight_offset(at_transition(g.broadcastOffset + now() - leap) ? kHour : 0);
  }
}

void tmw_set_dst_offset() {
  if (g.daylightOffset == 0) g.daylightOffset = kHour;
  set_word(TMW_ITEM_DST_OFFSET, g.daylightOffset);
}

// ---- Conversions ------------------------------------------------------------------------------------

void tmw_time_to_gps(const struct tm* local, TMW_SYSTEM_TIME* out) {
  if (!local || !out) return;
  struct tm t = *local;
  t.tm_isdst = 0;
  const time_t b = tmw_tz_mktime(&t);
  *out = g.systemTime;
  if (b == static_cast<time_t>(-1)) return;
  // Manual mode uses the distance between the two offsets. Right after a broadcast in automatic
  // mode that distance equals gpsUtcOffset, so both choices then agree.
  const int32_t correction =
      g.manualMode ? g.broadcastOffset - g.manualOffset : static_cast<int32_t>(g.systemTime.gpsUtcOffset);
  out->gpsSeconds = static_cast<uint32_t>(static_cast<int32_t>(b) + correction - g.daylightOffset - TMW_GPS_EPOCH);
}

void tmw_gps_to_local_tm(uint32_t gps, struct tm* out) {
  if (!out) return;
  const int32_t correction =
      g.manualMode ? g.manualOffset - g.broadcastOffset : -static_cast<int32_t>(g.systemTime.gpsUtcOffset);
  // Unsigned arithmetic lets a negative correction such as -18 wrap around and still give the
  // right 32-bit sum.
  const uint32_t t = gps + static_cast<uint32_t>(TMW_GPS_EPOCH) + static_cast<uint32_t>(g.daylightOffset) +
                     static_cast<uint32_t>(correction);
  tmw_tz_localtime(static_cast<time_t>(static_cast<int32_t>(t)), out);
  out->tm_isdst = 0;
}

void tmw_gps_to_year_month(uint32_t gps, int32_t* year, int32_t* month) {
  struct tm local{};
  tmw_tz_localtime(static_cast<time_t>(static_cast<int32_t>(gps + static_cast<uint32_t>(TMW_GPS_EPOCH))), &local);
  if (year) *year = local.tm_year;
  if (month) *month = local.tm_mon + 1;
}

void tmw_xds_time_to_gps(const TMW_XDS_TIME* xds, TMW_SYSTEM_TIME* out) {
  if (!xds || !out) return;
  struct tm t{};
  t.tm_sec = 0;
  t.tm_min = xds->minute;
  t.tm_hour = xds->hour;
  t.tm_mday = xds->day;
  t.tm_mon = xds->month - 1;
  // XDS years count from 1990 and tm_year from 1900: 36 becomes 126, which is 2026.
  t.tm_year = xds->year + 90;
  const time_t b = tmw_tz_mktime_in(TMW_ZONE_UTC, &t);
  *out = g.systemTime;
  if (b == static_cast<time_t>(-1)) return;
  out->gpsSeconds = static_cast<uint32_t>(b) - static_cast<uint32_t>(TMW_GPS_EPOCH);
  out->dsStatus = xds->flags;
  out->dsDayOfMonth = xds->day;
  out->dsHour = xds->hour;
}

// ---- Flags ------------------------------------------------------------------------------------------

void tmw_set_time_request() { g.timeRequested = 1; }
uint32_t tmw_get_time_request() { return g.timeRequested; }
// timeTaken is left as it is, so after a broadcast tmw_update_dst can still evaluate the last
// record.
void tmw_clear_time_state() {
  g.timeRequested = 0;
  g.broadcastValid = 0;
  g.leavingLatch = 0;
}
// A value of 1 requests the single evaluation in tmw_set_system_time, which sets it back to 0.
void tmw_set_time_source(uint32_t value) { g.timeSource = value; }

TmwClockState tmw_time_state() { return g; }

// Clears the memory alone; the stored settings and TZ keep their values.
void tmw_time_HostReset() { g = TmwClockState{}; }
