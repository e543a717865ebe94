// The set's local date and time as the GUI's timers and guide compute with
// it: a broken-down record of nine fields read from the middleware, the
// seconds between two records and a record a number of seconds later. Only
// the GUI thread uses it.
#pragma once

#include <cstdint>

#include "tvapp/gui/kit/kit_object.h"

namespace Structures {
struct LocalTime : XObject {
  int32_t Second;   // 0-59
  int32_t Minute;   // 0-59
  int32_t Hour;     // 0-23
  int32_t Day;      // 1-31
  int32_t Month;    // 0-11
  int32_t Year;     // years since 1900
  int32_t WeekDay;  // 0 Sunday to 6 Saturday
  int32_t YearDay;  // 0-365
  int32_t Dst;      // daylight-saving flag

  // The middleware's local time; every field 0 when it cannot be read. Answers the record.
  static LocalTime* Refresh(LocalTime* self);
  static void Set(LocalTime* self, int32_t year, int32_t month, int32_t day, int32_t hour, int32_t minute,
                  int32_t second, int32_t week_day, int32_t year_day, int32_t dst);
  // Seconds from `other` to this record (this minus other).
  static int64_t DifferenceTo(const LocalTime* self, const LocalTime* other);
  // A new record `seconds` after this one, its week and year day computed, its daylight flag copied.
  static LocalTime* Add(const LocalTime* self, int64_t seconds);
};
extern KitClass LocalTimeClass;
}  // namespace Structures
