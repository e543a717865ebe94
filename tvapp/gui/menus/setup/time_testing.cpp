// The middleware's clock and timers in memory (time_testing.h).
#include "tvapp/gui/menus/setup/time_testing.h"

#include <cstdio>
#include <cstdlib>

#include "platform/clock/clock.h"
#include "platform/steps/step_journal.h"
#include "platform/testing/standin.h"
#include "tvapp/TMW/QE/api/tmw_api_settings.h"
#include "tvapp/TMW/QE/frame/tmw_timer.h"
#include "tvapp/gui/screen/screen_testing.h"

namespace timetest {

// The state shared by `set_local`, `local_now` and the clock and timer entries below. `utc` holds
// the time as of `since_ns`, and `offset` is the shift a set local time adds to it. Zone and
// daylight are read from `screentest::g_answers` at each conversion, so changing them changes the
// local time shown while `utc` stays put.
Clock g_clock;

namespace {

// The middleware's zone table.
const char* const kZones[] = {"AKST+9", "HAST+10", "PST+8", "MST+7", "CST+6", "EST+5", "AST+4", "NST+3:30", "SST+11"};
// Indexed in parallel with `kZones`, so both tables need the same order and length.
const char* const kDaylightNames[] = {"AKDT", "HADT", "PDT", "MDT", "CDT", "EDT", "ADT", "NDT", "SDT"};

// Runs `f` with the process's zone set to `rule`, then puts the old one back.
template <typename F>
auto under(const std::string& rule, F f) {
  const char* old = std::getenv("TZ");
  // Copied before `setenv`, which may invalidate the pointer `getenv` returned.
  const std::string saved = old ? old : "";
  setenv("TZ", rule.c_str(), 1);
  tzset();
  auto result = f();
  if (old) {
    setenv("TZ", saved.c_str(), 1);
  } else {
    unsetenv("TZ");
  }
  tzset();
  return result;
}

// Whole elapsed seconds only: 2.9 s after `set_local` this is `utc` + 2.
int64_t utc_now() { return g_clock.utc + static_cast<int64_t>((pc::now_ns() - g_clock.since_ns) / 1000000000ull); }

std::string current_rule(bool daylight_allowed) {
  const uint32_t zone = screentest::g_answers.zone;
  return zone_rule(zone, daylight_allowed ? screentest::g_answers.daylight : 0);
}

}  // namespace

// Zone 5 with daylight gives "EST+5EDT,M3.2.0,M11.1.0": five hours behind UTC, with daylight time
// from March's second Sunday to November's first. A zone above 8 falls back to 5, which keeps both
// table lookups in range.
std::string zone_rule(uint32_t zone, uint32_t daylight) {
  if (zone > 8) zone = 5;
  std::string rule = kZones[zone];
  if (daylight) rule += std::string(kDaylightNames[zone]) + ",M3.2.0,M11.1.0";
  return rule;
}

void set_local(int y, int mo, int d, int h, int mi, int s) {
  struct tm t = {};
  t.tm_year = y - 1900;
  t.tm_mon = mo - 1;
  t.tm_mday = d;
  t.tm_hour = h;
  t.tm_min = mi;
  t.tm_sec = s;
  // A negative value makes `mktime` decide from the zone rule whether daylight time applies on
  // that date.
  t.tm_isdst = -1;
  g_clock.since_ns = pc::now_ns();
  g_clock.offset = 0;
  g_clock.utc = under(current_rule(true), [&] { return static_cast<int64_t>(mktime(&t)); });
}

struct tm local_now() {
  const time_t now = static_cast<time_t>(utc_now() + g_clock.offset);
  return under(current_rule(true), [&] {
    struct tm t = {};
    localtime_r(&now, &t);
    return t;
  });
}

std::string stamp(const struct tm& t) {
  char s[80];
  std::snprintf(s, sizeof s, "%04d-%02d-%02d %02d:%02d", t.tm_year + 1900, t.tm_mon + 1, t.tm_mday, t.tm_hour,
                t.tm_min);
  return s;
}

}  // namespace timetest

using timetest::g_clock;

VYR_STANDIN(int32_t, TMW_GetLocalTime, (struct tm* local)) {
  // Recorded before the preset answer is looked at, so refused calls appear in the journal too.
  steps::step("TMW_GetLocalTime");
  if (g_clock.get_answer != 0) return g_clock.get_answer;
  if (!local) return 2;
  *local = timetest::local_now();
  return 0;
}

VYR_STANDIN(int32_t, TMW_SetLocalTime, (const struct tm* local)) {
  if (!local) return 2;
  steps::step("TMW_SetLocalTime", static_cast<uint32_t>(local->tm_sec), static_cast<uint32_t>(local->tm_min),
              static_cast<uint32_t>(local->tm_hour), static_cast<uint32_t>(local->tm_mday),
              static_cast<uint32_t>(local->tm_mon), static_cast<uint32_t>(local->tm_year),
              static_cast<uint32_t>(local->tm_isdst));
  struct tm t = *local;
  // With daylight on in zone 5, a July 12:00 becomes 17:00 UTC, which `local_now` then shows as
  // 13:00.
  t.tm_isdst = 0;  // converted as standard time
  const std::string rule = timetest::zone_rule(screentest::g_answers.zone, 0);
  const char* old = std::getenv("TZ");
  const std::string saved = old ? old : "";
  setenv("TZ", rule.c_str(), 1);
  tzset();
  const time_t wanted = mktime(&t);
  if (old) {
    setenv("TZ", saved.c_str(), 1);
  } else {
    unsetenv("TZ");
  }
  tzset();
  // A time `mktime` can't convert leaves the offset alone, yet the call still answers 0.
  if (wanted == static_cast<time_t>(-1)) return 0;
  const int64_t now = g_clock.utc + static_cast<int64_t>((pc::now_ns() - g_clock.since_ns) / 1000000000ull);
  const int64_t shown = now + g_clock.offset;
  // A difference under 3 seconds either way changes nothing. The new offset is taken from `now`,
  // not `shown`, so it replaces the old one instead of adding to it: with `now` 1000 and offset
  // 50, wanted 1052 is ignored and 1053 makes the offset 53.
  if (static_cast<int64_t>(wanted) - shown >= 3 || shown - static_cast<int64_t>(wanted) >= 3) {
    g_clock.offset = static_cast<int64_t>(wanted) - now;
  }
  return 0;
}

VYR_STANDIN(int32_t, TMW_GetAutoTimeUpdate, (uint32_t* on)) {
  steps::step("TMW_GetAutoTimeUpdate");
  if (!on) return 2;
  *on = g_clock.auto_time;
  return 0;
}

VYR_STANDIN(int32_t, TMW_SetAutoTimeUpdate, (uint32_t on)) {
  g_clock.auto_time = on ? 1 : 0;
  return steps::step("TMW_SetAutoTimeUpdate", on);
}

namespace {

// Timers clash only if they share a day bit and their spans in seconds cross. Ends are exclusive:
// 8:00 for 3600 s ends at 32400, just where a 9:00 timer starts, so the two don't clash.
bool overlaps(const timetest::Timer& a, const timetest::Timer& b) {
  if (!(a.days & b.days)) return false;
  const int32_t a0 = a.hour * 3600 + a.minute * 60, b0 = b.hour * 3600 + b.minute * 60;
  return a0 < b0 + b.duration && b0 < a0 + a.duration;
}

}  // namespace

VYR_STANDIN(int32_t, TMW_SetTimerProperties,
            (int32_t index, int32_t hour, int32_t minute, int32_t duration, int32_t days, int32_t enabled,
             int32_t source, int32_t major, int32_t minor)) {
  steps::step("TMW_SetTimerProperties", static_cast<uint32_t>(index), static_cast<uint32_t>(hour),
              static_cast<uint32_t>(minute), static_cast<uint32_t>(duration), static_cast<uint32_t>(days),
              static_cast<uint32_t>(enabled), static_cast<uint32_t>(source), static_cast<uint32_t>(major),
              static_cast<uint32_t>(minor));
  // Zero counts as a preset answer here; only a negative value lets the checks run. A preset
  // answer leaves the stored timers unchanged.
  if (g_clock.set_timer_answer >= 0) return g_clock.set_timer_answer;
  if (index < 0 || index > 1) return 2;
  timetest::Timer t{hour, minute, duration, days, enabled, source, major, minor};
  int32_t result = 0;
  // Switching a timer off skips the checks. Otherwise the first failing one picks the answer, and
  // durations of exactly 300 and 86340 pass.
  if (enabled) {
    const timetest::Timer& other = g_clock.timers[1 - index];
    if (duration < 300 || duration > 86340) {
      result = 36;
    } else if (other.on && overlaps(t, other)) {
      result = 34;
    } else if (days == 0) {
      result = 38;
    }
  }
  // A refused timer is still stored with its new values, but switched off, so it can't clash with
  // the other one later.
  if (result != 0) t.on = 0;
  g_clock.timers[index] = t;
  return result;
}

VYR_STANDIN(int32_t, TMW_GetTimerProperties,
            (int32_t index, int32_t* hour, int32_t* minute, int32_t* duration, int32_t* days, int32_t* enabled,
             int32_t* source, int32_t* major, int32_t* minor)) {
  steps::step("TMW_GetTimerProperties", static_cast<uint32_t>(index));
  if (g_clock.get_timer_answer != 0) return g_clock.get_timer_answer;
  // The outputs stay unwritten here although the answer is 0.
  if (index < 0 || index > 1) return 0;
  const timetest::Timer& t = g_clock.timers[index];
  *hour = t.hour;
  *minute = t.minute;
  *duration = t.duration;
  *days = t.days;
  *enabled = t.on;
  *source = t.source;
  *major = t.major;
  *minor = t.minor;
  return 0;
}
