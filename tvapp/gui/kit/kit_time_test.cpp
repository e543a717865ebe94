// Calendar time and time spans.
#include <array>

#include "tvapp/gui/kit/kit_testing.h"
#include "tvapp/gui/kit/kit_time.h"

namespace {

using Times = kittest::Kit;

// Checks calendar conversion against written-out pairs of second counts and dates in both
// directions, then the carrying of out-of-range fields, then the spans between two times. Because
// the expected values are literals, an error made alike in both directions still shows.
TEST_F(Times, SecondsAndDatesConvertBothWays) {
  struct Case {
    int64_t seconds;
    // The weekday counts from Sunday as 0: 1 January 1970, a Thursday, expects 4.
    int32_t year, month, day, hour, minute, second, weekday;
  };
  const Case cases[] = {
      {0, 1970, 1, 1, 0, 0, 0, 4},
      {-1, 1969, 12, 31, 23, 59, 59, 3},
      {951782400, 2000, 2, 29, 0, 0, 0, 2},  // a leap day of a century leap year
      {1234567890, 2009, 2, 13, 23, 31, 30, 5},
      {4102444799, 2099, 12, 31, 23, 59, 59, 4},  // past 2038
      {-2208988800, 1900, 1, 1, 0, 0, 0, 1},
  };
  for (const Case& c : cases) {
    Core::Time* t = kit_time(c.seconds);
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(t->Year, c.year) << c.seconds;
    EXPECT_EQ(t->Month, c.month) << c.seconds;
    EXPECT_EQ(t->Day, c.day) << c.seconds;
    EXPECT_EQ(t->Hour, c.hour) << c.seconds;
    EXPECT_EQ(t->Minute, c.minute) << c.seconds;
    EXPECT_EQ(t->Second, c.second) << c.seconds;
    EXPECT_EQ(t->DayOfWeek, c.weekday) << c.seconds;
    EXPECT_EQ(kit_time_seconds(t), c.seconds);
    // Built afresh from the expected fields, so the way from fields to seconds is tested without
    // leaning on what kit_time filled in.
    Core::Time* again = kit_time_of(c.year, c.month, c.day, c.hour, c.minute, c.second);
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(kit_time_seconds(again), c.seconds);
  }
}

TEST_F(Times, FieldsPastTheirRangesCountOnAsTheCalendarDoes) {
  struct Case {
    int32_t fields[6];
    int32_t year, month, day, hour, minute, second;
  };
  const Case cases[] = {
      {{1900, 2, 29, 0, 0, 0}, 1900, 3, 1, 0, 0, 0},  // 1900 is no leap year
      {{2024, 2, 30, 0, 0, 0}, 2024, 3, 1, 0, 0, 0},   {{2024, 13, 1, 0, 0, 0}, 2025, 1, 1, 0, 0, 0},
      {{2024, 0, 1, 0, 0, 0}, 2023, 12, 1, 0, 0, 0},   {{2024, 1, 0, 0, 0, 0}, 2023, 12, 31, 0, 0, 0},
      {{2024, 12, 31, 24, 0, 0}, 2025, 1, 1, 0, 0, 0}, {{2024, 1, 1, 0, 60, -1}, 2024, 1, 1, 0, 59, 59},
  };
  for (const Case& c : cases) {
    // Carries combine across fields: minute 60 with second -1 is 01:00:00 less one second, so
    // 00:59:59 on the same day.
    const Core::Time* t = kit_time_of(c.fields[0], c.fields[1], c.fields[2], c.fields[3], c.fields[4], c.fields[5]);
    ASSERT_NE(t, nullptr);
    const std::array<int32_t, 6> got{t->Year, t->Month, t->Day, t->Hour, t->Minute, t->Second};
    EXPECT_EQ(got, (std::array<int32_t, 6>{c.year, c.month, c.day, c.hour, c.minute, c.second})) << c.fields[0];
  }
}

TEST_F(Times, SpansBetweenTimesAndAddedToThem) {
  Core::Time* a = kit_time_of(2024, 2, 28, 22, 30, 0);
  Core::Time* b = kit_time_of(2024, 3, 1, 1, 45, 15);
  Core::TimeSpan* s = kit_time_diff(a, b);
  // One day leads to February 29 at 22:30:00, and 3:15:15 more to March 1 at 01:45:15, 98115
  // seconds in all.
  EXPECT_EQ(s->Total, 86400 + 3 * 3600 + 15 * 60 + 15) << "2024 has a February 29";
  EXPECT_EQ(s->Days, 1);
  EXPECT_EQ(s->Hours, 3);
  EXPECT_EQ(s->Minutes, 15);
  EXPECT_EQ(s->Seconds, 15);
  Core::TimeSpan* back = kit_time_diff(b, a);
  // A backward span carries its sign in the parts: -98115 seconds is -1 day and -15 seconds, not
  // -2 days with a positive rest.
  EXPECT_EQ(back->Days, -1);
  EXPECT_EQ(back->Seconds, -15);
  Core::Time* c = kit_time_add(a, s);
  EXPECT_EQ(kit_time_seconds(c), kit_time_seconds(b));
  EXPECT_EQ(c->Month, 3);
  EXPECT_EQ(c->Day, 1);
}

}  // namespace
