// Test support of the date and time page and the timers page: the
// middleware's clock and timer entries in memory (time_testing.cpp), each
// call recorded in the step journal with its arguments. The clock keeps a
// Unix time that runs with the manual clock and the local-time offset a
// setting stores; local time is what glibc's localtime makes of it under the
// zone's rule of the middleware's zone table (the zone and daylight flag the
// main screen's fixture keeps, screen_testing.h), a setting converts with
// mktime as standard time and changes nothing within 3 seconds, as the
// middleware does. The timers keep the middleware's rules: 36 for a
// duration outside 300 to 86,340 s, 34 for an overlap with the other timer
// on a common day, 38 for a timer on without a day, each stored switched off.
#pragma once

#include <cstdint>
#include <ctime>
#include <string>

namespace timetest {

struct Timer {
  int32_t hour = 0, minute = 0, duration = 0, days = 0, on = 0, source = 0, major = 0, minor = 0;
};

struct Clock {
  int64_t utc = 0;  // the Unix time at `since_ns` of the platform clock
  uint64_t since_ns = 0;
  int64_t offset = 0;      // the stored local-time offset
  int32_t get_answer = 0;  // TMW_GetLocalTime's answer (a non-zero one fills nothing)
  uint32_t auto_time = 0;
  Timer timers[2];
  int32_t set_timer_answer = -1;  // -1: the rules above; else every TMW_SetTimerProperties answers it, storing nothing
  int32_t get_timer_answer = 0;   // a non-zero answer fills nothing
};
extern Clock g_clock;

// The clock at local wall time `y-mo-d h:mi:s` of the fixture's zone and flag (offset 0).
void set_local(int y, int mo, int d, int h, int mi, int s);
// The local time the middleware answers now.
struct tm local_now();
// "YYYY-MM-DD HH:MM" of a broken-down time.
std::string stamp(const struct tm& t);
// The POSIX rule of middleware zone `zone` (0 to 8), with the US daylight-saving rule when `daylight`.
std::string zone_rule(uint32_t zone, uint32_t daylight);

}  // namespace timetest
