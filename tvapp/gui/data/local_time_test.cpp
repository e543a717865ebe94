// Local time on the kit alone: the record read from the middleware (its
// entry stands in), the seconds between two records, and spans added, with
// Python's datetime as the oracle of every result.
#include <gtest/gtest.h>

#include <cstdio>
#include <ctime>
#include <string>

#include "platform/testing/standin.h"
#include "tvapp/TMW/QE/api/tmw_api_settings.h"
#include "tvapp/gui/data/local_time.h"
#include "tvapp/gui/kit/kit_testing.h"

namespace {
int32_t g_time_answer = 0;
struct tm g_now{};
}  // namespace

VYR_STANDIN(int32_t, TMW_GetLocalTime, (struct tm* local)) {
  *local = g_now;
  return g_time_answer;
}

namespace {

using Structures::LocalTime;

// What Python's datetime makes of the time plus the seconds: "Y M D h m s weekday yearday"
// with the week day from Sunday 0 and the year day from 0.
std::string python(int y, int mo, int d, int h, int mi, int s, long long seconds) {
  char cmd[512];
  std::snprintf(cmd, sizeof cmd,
                "%s -c 'import datetime as d; t=d.datetime(%d,%d,%d,%d,%d,%d)+d.timedelta(seconds=%lld); "
                "print(t.year,t.month,t.day,t.hour,t.minute,t.second,t.isoweekday()%%7,t.timetuple().tm_yday-1)'",
                VYR_PYTHON3, y, mo, d, h, mi, s, seconds);
  std::string out;
  FILE* p = ::popen(cmd, "r");
  if (!p) return out;
  char buf[128];
  while (std::fgets(buf, sizeof buf, p)) out += buf;
  ::pclose(p);
  if (!out.empty() && out.back() == '\n') out.pop_back();
  return out;
}

std::string fields(const LocalTime* t) {
  return std::to_string(t->Year + 1900) + " " + std::to_string(t->Month + 1) + " " + std::to_string(t->Day) + " " +
         std::to_string(t->Hour) + " " + std::to_string(t->Minute) + " " + std::to_string(t->Second) + " " +
         std::to_string(t->WeekDay) + " " + std::to_string(t->YearDay);
}

class Time : public kittest::Kit {
 protected:
  LocalTime* make(int y, int mo, int d, int h, int mi, int s, int dst = 0) {
    auto* t = static_cast<LocalTime*>(kit_new(&Structures::LocalTimeClass, nullptr));
    kit_add_root(t);
    Structures::LocalTime::Set(t, y - 1900, mo - 1, d, h, mi, s, 0, 0, dst);
    return t;
  }
};

TEST_F(Time, ADayAfterSaturdayThirtyFirstOfDecemberIsSundayTheFirstOfJanuary) {
  LocalTime* t = make(2022, 12, 31, 21, 15, 0, 1);
  LocalTime* next = Structures::LocalTime::Add(t, 86400);
  ASSERT_NE(next, nullptr);
  EXPECT_EQ(fields(next), python(2022, 12, 31, 21, 15, 0, 86400));
  EXPECT_EQ(next->WeekDay, 0);
  EXPECT_EQ(next->YearDay, 0);
  EXPECT_EQ(next->Year, 123);
  EXPECT_EQ(next->Month, 0);
  EXPECT_EQ(next->Dst, 1) << "copied";
}

TEST_F(Time, SpansAddAsPythonsDatetimeAddsThem) {
  struct Case {
    int y, mo, d, h, mi, s;
    long long seconds;
  };
  // clang-format off
  const Case cases[] = {
      {2005, 12, 31, 0, 0, 0, 86400},        // Saturday to Sunday, a new year
      {2024, 2, 28, 23, 59, 59, 1},          // a leap day
      {2024, 12, 30, 12, 0, 0, 86400},       // day 365 of a leap year
      {2023, 3, 1, 0, 0, 0, -1},             // back into February
      {1970, 1, 1, 0, 0, 0, -86400},         // before the epoch: a Wednesday
      {2037, 6, 15, 8, 30, 0, 40LL * 86400 * 365},  // past 2038
      {2026, 12, 27, 22, 30, 0, 3 * 3600 + 7},
  };
  // clang-format on
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.y) + "/" + std::to_string(c.mo) + "/" + std::to_string(c.d) + " + " +
                 std::to_string(c.seconds));
    LocalTime* r = Structures::LocalTime::Add(make(c.y, c.mo, c.d, c.h, c.mi, c.s), c.seconds);
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(fields(r), python(c.y, c.mo, c.d, c.h, c.mi, c.s, c.seconds));
  }
}

TEST_F(Time, TheDifferenceToAnEarlierRecordIsPositiveToALaterOneNegative) {
  LocalTime* a = make(2022, 12, 31, 23, 0, 0);
  LocalTime* b = make(2023, 1, 1, 1, 30, 15);
  EXPECT_EQ(Structures::LocalTime::DifferenceTo(b, a), 2 * 3600 + 30 * 60 + 15);
  EXPECT_EQ(Structures::LocalTime::DifferenceTo(a, b), -(2 * 3600 + 30 * 60 + 15));
  EXPECT_EQ(Structures::LocalTime::DifferenceTo(a, a), 0);
}

TEST_F(Time, RefreshReadsTheMiddlewaresTimeAndAFailureZeroesEveryField) {
  LocalTime* t = make(2000, 1, 1, 0, 0, 0);
  g_now = {};
  g_now.tm_sec = 5;
  g_now.tm_min = 6;
  g_now.tm_hour = 7;
  g_now.tm_mday = 8;
  g_now.tm_mon = 9;
  g_now.tm_year = 126;
  g_now.tm_wday = 4;
  g_now.tm_yday = 280;
  g_now.tm_isdst = 1;
  g_time_answer = 0;
  EXPECT_EQ(Structures::LocalTime::Refresh(t), t);
  EXPECT_EQ(
      (std::vector<int32_t>{t->Second, t->Minute, t->Hour, t->Day, t->Month, t->Year, t->WeekDay, t->YearDay, t->Dst}),
      (std::vector<int32_t>{5, 6, 7, 8, 9, 126, 4, 280, 1}));
  g_time_answer = 4;
  Structures::LocalTime::Refresh(t);
  EXPECT_EQ(
      (std::vector<int32_t>{t->Second, t->Minute, t->Hour, t->Day, t->Month, t->Year, t->WeekDay, t->YearDay, t->Dst}),
      (std::vector<int32_t>(9, 0)));
}

}  // namespace
