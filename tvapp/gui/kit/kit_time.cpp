// Calendar arithmetic by days since 1970 (the civil-from-days method).
#include "tvapp/gui/kit/kit_time.h"

namespace Core {
// Converts between seconds since 1970 and calendar fields. kit_time splits seconds into fields and
// days_from_civil goes the other way; sums, differences and out-of-range fields all pass through
// seconds. Both directions start the year in March, which puts the leap day last, and work in
// 400-year eras of 146097 days.
KitClass TimeClass = widget_class<KitClass>("Core::Time", &XObjectClass, sizeof(Time));
KitClass TimeSpanClass = widget_class<KitClass>("Core::TimeSpan", &XObjectClass, sizeof(TimeSpan));
}  // namespace Core

namespace {

// Rounds down where plain division rounds towards zero: second -1 falls on day -1, at 23:59:59.
int64_t floor_div(int64_t a, int64_t b) { return a / b - ((a % b != 0) && ((a < 0) != (b < 0))); }

int64_t days_from_civil(int64_t y, int64_t m, int64_t d) {
  // January and February count as the end of the year before.
  y -= m <= 2;
  const int64_t era = floor_div(y, 400);
  const int64_t yoe = y - era * 400;
  // Days since March 1: for April 1 the month term is (153 * 1 + 2) / 5 = 31.
  const int64_t doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
  const int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  return era * 146097 + doe - 719468;
}

}  // namespace

Core::Time* kit_time(int64_t seconds) {
  auto* t = static_cast<Core::Time*>(kit_new(&Core::TimeClass, nullptr));
  if (!t) return nullptr;
  const int64_t days = floor_div(seconds, 86400);
  const int64_t rest = seconds - days * 86400;
  const int64_t z = days + 719468;
  const int64_t era = floor_div(z, 146097);
  const int64_t doe = z - era * 146097;
  // Takes out the leap days before dividing. On an era's last day, 146096, this gives 145999 / 365
  // = 399, not a 401st year.
  const int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  const int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  // Inverts the month formula: day 30 gives 0 (March), day 31 gives 1 (April).
  const int64_t mp = (5 * doy + 2) / 153;
  const int64_t d = doy - (153 * mp + 2) / 5 + 1;
  const int64_t m = mp < 10 ? mp + 3 : mp - 9;
  t->Year = static_cast<int32_t>(yoe + era * 400 + (m <= 2));
  t->Month = static_cast<int32_t>(m);
  t->Day = static_cast<int32_t>(d);
  t->Hour = static_cast<int32_t>(rest / 3600);
  t->Minute = static_cast<int32_t>(rest / 60 % 60);
  t->Second = static_cast<int32_t>(rest % 60);
  t->DayOfWeek = static_cast<int32_t>(floor_div(days + 4, 1) - floor_div(days + 4, 7) * 7);  // 1970-01-01 a Thursday
  return t;
}

Core::Time* kit_time_of(int32_t year, int32_t month, int32_t day, int32_t hour, int32_t minute, int32_t second) {
  // Counting in months carries into the year: month 13 of 2023 becomes January 2024, month 0
  // December 2022.
  const int64_t months = int64_t{year} * 12 + (month - 1);
  const int64_t y = floor_div(months, 12), m = months - y * 12 + 1;
  // Days are added to the first of the month, so February 30, 2023 becomes March 2.
  return kit_time(days_from_civil(y, m, 1) * 86400 + (int64_t{day} - 1) * 86400 + int64_t{hour} * 3600 +
                  int64_t{minute} * 60 + second);
}

int64_t kit_time_seconds(const Core::Time* t) {
  if (!t) return 0;
  return days_from_civil(t->Year, t->Month, t->Day) * 86400 + int64_t{t->Hour} * 3600 + t->Minute * 60 + t->Second;
}

Core::TimeSpan* kit_span(int64_t seconds) {
  auto* s = static_cast<Core::TimeSpan*>(kit_new(&Core::TimeSpanClass, nullptr));
  if (!s) return nullptr;
  s->Total = seconds;
  // Division towards zero gives the parts the sign of the total: -90061 is -1 day, -1 hour, -1
  // minute and -1 second.
  s->Days = static_cast<int32_t>(seconds / 86400);
  s->Hours = static_cast<int32_t>(seconds / 3600 % 24);
  s->Minutes = static_cast<int32_t>(seconds / 60 % 60);
  s->Seconds = static_cast<int32_t>(seconds % 60);
  return s;
}

Core::TimeSpan* kit_time_diff(const Core::Time* a, const Core::Time* b) {
  // A null time counts as second 0, the start of 1970.
  return kit_span(kit_time_seconds(b) - kit_time_seconds(a));
}

Core::Time* kit_time_add(const Core::Time* time, const Core::TimeSpan* span) {
  return kit_time(kit_time_seconds(time) + (span ? span->Total : 0));
}
