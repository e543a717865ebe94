// The real-time clock.
//
// The counter runs at half the board's reference clock (the kernel's
// reference / 2, 27 MHz on the set's 54 MHz board); whole seconds are
// carried into the date and the ticks beyond them kept for the next read,
// so reads at any rate lose no time. The calendar: a year divisible by 4 is
// a leap year (no other rule, which is the Gregorian calendar from 1901 to
// 2099).
#include "hwaccess/lld/clock/lld_rtc.h"

#include <cstring>

#include "hwaccess/lld/lld_os.h"

namespace {

struct RtcState {
  uint64_t last;      // wall time of the last set, anchor or read
  int64_t remainder;  // ticks beyond whole seconds
  uint32_t year;
  uint32_t month;
  uint32_t day;
  uint32_t hour;
  uint32_t minute;
  uint32_t second;
};

RtcState g_rtc = {0, 0, 2005, 8, 29, 21, 21, 0};

constexpr uint32_t kMaxYear = 9999;

bool leap(uint32_t year) { return year % 4 == 0; }

uint32_t days_in_month(uint32_t year, uint32_t month) {
  if (month == 1) return leap(year) ? 29 : 28;
  return month == 3 || month == 5 || month == 8 || month == 10 ? 30 : 31;
}

bool valid_date(const RtcRequest& r) {
  return r.year <= kMaxYear && r.month < 12 && r.day < days_in_month(r.year, r.month) && r.hour < 24 && r.minute < 60 &&
         r.second < 60;
}

// The counter's ticks per second.
uint64_t tick_rate(tag_HKD_DEVICE_INFO* info) { return lld_get_reffreq(info) / 2; }

void add_seconds(RtcState& s, uint64_t seconds) {
  uint64_t t = s.second + seconds;
  s.second = static_cast<uint32_t>(t % 60);
  t = s.minute + t / 60;
  s.minute = static_cast<uint32_t>(t % 60);
  t = s.hour + t / 60;
  s.hour = static_cast<uint32_t>(t % 24);
  uint64_t days = t / 24;
  // Month by month to the next first of January, then whole years, then
  // month by month again.
  while (days > 0) {
    const uint32_t left = days_in_month(s.year, s.month) - s.day;  // days to the next month's first
    if (days < left) {
      s.day += static_cast<uint32_t>(days);
      break;
    }
    days -= left;
    s.day = 0;
    if (++s.month == 12) {
      s.month = 0;
      ++s.year;
    }
    // Whole years at once once the date is the first of January.
    while (s.month == 0 && s.day == 0 && days >= (leap(s.year) ? 366u : 365u)) {
      days -= leap(s.year) ? 366u : 365u;
      ++s.year;
    }
  }
}

}  // namespace

void lld_rtc_init() { g_rtc = {0, 0, 2005, 8, 29, 21, 21, 0}; }

uint64_t GetWallTime(int device) {
  tag_HKD_DEVICE_INFO* info = lld_GetLldInfoPtr(device);
  if (!info || !info->regbase) return 1;
  uint64_t t = lld_read_timer_regs(info, 0x296C, 0x2970);
  return t == 0 ? 1 : t;
}

int RtcOperation(vyrhw_rtc_req* req) {
  if (!req) return 1;
  IntsOff off;
  RtcRequest r;
  std::memcpy(&r, req, sizeof r);
  uint32_t result = 1;
  tag_HKD_DEVICE_INFO* info = r.device == 0 ? lld_GetLldInfoPtr(0) : nullptr;
  if (info && info->regbase) {
    switch (r.operation) {
      case RTC_OP_INIT: {
        const int64_t kept = g_rtc.remainder;
        g_rtc = {GetWallTime(0), kept, 2005, 8, 29, 21, 21, 0};
        result = 0;
        break;
      }
      case RTC_OP_ANCHOR:
        g_rtc.last = GetWallTime(0);
        result = 0;
        break;
      case RTC_OP_NONE: result = 0; break;
      case RTC_OP_SET:
        // A date the calendar does not have is refused and changes nothing.
        if (!valid_date(r)) break;
        g_rtc.last = GetWallTime(0);
        g_rtc.year = r.year;
        g_rtc.month = r.month;
        g_rtc.day = r.day;
        g_rtc.hour = r.hour;
        g_rtc.minute = r.minute;
        g_rtc.second = r.second;
        result = 0;
        break;
      case RTC_OP_READ: {
        const uint64_t rate = tick_rate(info);
        if (rate == 0) break;
        const uint64_t now = GetWallTime(0);
        // A count that wrapped since the last time: one less than the
        // modular difference.
        const uint64_t elapsed = now >= g_rtc.last ? now - g_rtc.last : now - g_rtc.last - 1;
        // The remainder stays within [0, rate): the total cannot overflow
        // before the counter itself would.
        const uint64_t kept = g_rtc.remainder > 0 ? static_cast<uint64_t>(g_rtc.remainder) : 0;
        const uint64_t total = elapsed > UINT64_MAX - kept ? UINT64_MAX : elapsed + kept;
        const uint64_t seconds = total / rate;
        g_rtc.remainder = static_cast<int64_t>(total - seconds * rate);
        g_rtc.last = now;
        add_seconds(g_rtc, seconds);
        r.year = g_rtc.year;
        r.month = g_rtc.month;
        r.day = g_rtc.day;
        r.hour = g_rtc.hour;
        r.minute = g_rtc.minute;
        r.second = g_rtc.second;
        result = 0;
        break;
      }
      default: break;
    }
  }
  r.result = result;
  std::memcpy(req, &r, sizeof r);
  return static_cast<int>(result);
}

void RtcHeartBeat(tag_HKD_DEVICE_INFO*) {}
