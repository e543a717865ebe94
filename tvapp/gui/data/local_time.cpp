// The set's local time (local_time.h).
#include "tvapp/gui/data/local_time.h"

#include <cstdio>
#include <ctime>

#include "gui_data_texts.h"
#include "tvapp/TMW/QE/api/tmw_api_settings.h"
#include "tvapp/gui/data/gui_data.h"
#include "tvapp/gui/kit/kit_string.h"
#include "tvapp/gui/kit/kit_time.h"

using Structures::LocalTime;

namespace Structures {
KitClass LocalTimeClass = widget_class<KitClass>("Structures::LocalTime", &XObjectClass, sizeof(LocalTime));
}  // namespace Structures

namespace {

// The record counts years from 1900 and months from 0, the kit from 0 and 1: Year 123, Month 0 is
// January 2023. A date the kit gives no time for counts as 0 seconds. WeekDay, YearDay and Dst
// play no part.
int64_t seconds_of(const LocalTime* t) {
  Core::Time* k = kit_time_of(t->Year + 1900, t->Month + 1, t->Day, t->Hour, t->Minute, t->Second);
  return k ? kit_time_seconds(k) : 0;
}

// Plain division rounds toward zero, which would put the second before the epoch on day 0;
// rounding down gives day -1.
int64_t floor_div(int64_t a, int64_t b) { return a / b - ((a % b != 0) && ((a < 0) != (b < 0)) ? 1 : 0); }

}  // namespace

LocalTime* LocalTime::Refresh(LocalTime* self) {
  struct tm now{};
  if (TMW_GetLocalTime(&now) != 0) {
    Set(self, 0, 0, 0, 0, 0, 0, 0, 0, 0);
    return self;
  }
  Set(self, now.tm_year, now.tm_mon, now.tm_mday, now.tm_hour, now.tm_min, now.tm_sec, now.tm_wday, now.tm_yday,
      now.tm_isdst);
  return self;
}

void LocalTime::Set(LocalTime* self, int32_t year, int32_t month, int32_t day, int32_t hour, int32_t minute,
                    int32_t second, int32_t week_day, int32_t year_day, int32_t dst) {
  self->Year = year;
  self->Month = month;
  self->Day = day;
  self->Hour = hour;
  self->Minute = minute;
  self->Second = second;
  self->WeekDay = week_day;
  self->YearDay = year_day;
  self->Dst = dst;
}

int64_t LocalTime::DifferenceTo(const LocalTime* self, const LocalTime* other) {
  const int64_t d = seconds_of(self) - seconds_of(other);
  // Only the trace is narrowed to 32 bits; the caller gets the full difference.
  kit_trace_num(kit_text(gui_data_text(kGuiDataTexts_TRACE_TIME_DIFFERENCE)), static_cast<int32_t>(d));
  return d;
}

LocalTime* LocalTime::Add(const LocalTime* self, int64_t seconds) {
  char line[160];
  std::snprintf(line, sizeof line, "%i%i%i%i%i%i%lli", self->Year + 1900, self->Month + 1, self->Day, self->Hour,
                self->Minute, self->Second, static_cast<long long>(seconds));
  kit_trace_c(line);
  auto* r = static_cast<LocalTime*>(kit_new(&Structures::LocalTimeClass, nullptr));
  if (!r) return nullptr;
  const int64_t at = seconds_of(self) + seconds;
  Core::Time* k = kit_time(at);
  // Null means that the record could not be made; when only the time fails, the new record comes
  // back without its fields set.
  if (!k) return r;
  const int64_t days = floor_div(at, 86400);
  Core::Time* january = kit_time_of(k->Year, 1, 1, 0, 0, 0);
  // Without a first of January the year starts at the day itself, making YearDay 0.
  const int64_t year_start = january ? floor_div(kit_time_seconds(january), 86400) : days;
  // Day 0, 1 January 1970, was a Thursday, hence the 4. Adding 7 before the second remainder keeps
  // days before the epoch in 0-6: day -5 gives -1, then 6, a Saturday.
  Set(r, k->Year - 1900, k->Month - 1, k->Day, k->Hour, k->Minute, k->Second,
      static_cast<int32_t>(((days + 4) % 7 + 7) % 7), static_cast<int32_t>(days - year_start), self->Dst);
  std::snprintf(line, sizeof line, "%i%i%i%i%i%i", k->Year, k->Month, k->Day, k->Hour, k->Minute, k->Second);
  kit_trace_c(line);
  return r;
}
