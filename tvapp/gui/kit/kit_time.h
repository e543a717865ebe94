// The kit's calendar time and time spans. A `Core::Time` is a date and a
// time of day (proleptic Gregorian, no zone: the caller's local time),
// a `Core::TimeSpan` a signed number of seconds with its parts.
#pragma once

#include <cstdint>

#include "tvapp/gui/kit/kit_object.h"

namespace Core {

struct Time : XObject {
  int32_t Year;
  int32_t Month;      // 1 to 12
  int32_t Day;        // 1 to 31
  int32_t Hour;       // 0 to 23
  int32_t Minute;     // 0 to 59
  int32_t Second;     // 0 to 59
  int32_t DayOfWeek;  // 0 Sunday to 6 Saturday
};
extern KitClass TimeClass;

struct TimeSpan : XObject {
  int64_t Total;  // seconds
  int32_t Days;   // the parts of Total, each with its sign
  int32_t Hours;
  int32_t Minutes;
  int32_t Seconds;
};
extern KitClass TimeSpanClass;

}  // namespace Core

// The time `seconds` after 1970-01-01 00:00:00.
Core::Time* kit_time(int64_t seconds);
// A time from its fields, each counted on past its range as a calendar
// counts (February 30 is March 1 or 2, hour 24 the next day, month 13 the
// next January).
Core::Time* kit_time_of(int32_t year, int32_t month, int32_t day, int32_t hour, int32_t minute, int32_t second);
int64_t kit_time_seconds(const Core::Time* time);
Core::TimeSpan* kit_span(int64_t seconds);
// b - a.
Core::TimeSpan* kit_time_diff(const Core::Time* a, const Core::Time* b);
Core::Time* kit_time_add(const Core::Time* time, const Core::TimeSpan* span);
