// The time and date banner: the 12-hour clock's texts, the date line read
// from the local time, its 10 s refresh while shown, none while hidden and an
// immediate one when it is shown again (the guide's fixed local time,
// ../guide/guide_testing.h, on the main screen's board).
#include "tvapp/gui/channels/time_date_banner.h"

#include <gtest/gtest.h>

#include <string>

#include "tvapp/gui/guide/guide_board_testing.h"

namespace {

using guidetest::g_db;

using guidetest::text;

class TimeBanner : public guidetest::GuideBoard {
 protected:
  Guide::TimeDateBanner* make() {
    auto* b = static_cast<Guide::TimeDateBanner*>(kit_new(&Guide::TimeDateBannerClass, nullptr));
    if (!b) return nullptr;
    kit_set_bounds(b, {650, 30, 840, 70});
    kit_group_add(app_, b);
    return b;
  }
};

TEST_F(TimeBanner, TheClockRunsOnTwelveHoursWithTheMidnightHourAndTheSuffixes) {
  const struct {
    int32_t h, m;
    const char* text;
  } cases[] = {{0, 5, "12:05 AM"}, {12, 30, "12:30 PM"}, {23, 59, "11:59 PM"},
               {1, 0, "1:00 AM"},  {11, 59, "11:59 AM"}, {13, 7, "1:07 PM"}};
  for (const auto& c : cases) EXPECT_EQ(text(Guide::TimeDateBanner_Clock(c.h, c.m)), c.text) << c.h << ":" << c.m;
}

TEST_F(TimeBanner, ShownItReadsTheLocalTimeAtOnceAndEveryTenSecondsUntilHidden) {
  ASSERT_NE(start(), nullptr);
  Guide::TimeDateBanner* b = make();
  ASSERT_NE(b, nullptr);
  EXPECT_EQ(kit_view_width(b), 190);
  EXPECT_EQ(kit_view_height(b), 40);
  EXPECT_EQ(b->RefreshTimer->enabled, 0) << "stopped at creation";
  g_db.now = guidetest::at(0, 5);
  b->SetVisible(1);
  kit_pass();
  EXPECT_EQ(text(b->Date), "Sat Dec 19 12:05 AM");
  EXPECT_EQ(text(b->TextView->String), "Sat Dec 19 12:05 AM");
  EXPECT_TRUE(b->TextView->visible);
  g_db.now = guidetest::at(12, 30);
  run_ms(9900);
  EXPECT_EQ(text(b->Date), "Sat Dec 19 12:05 AM") << "before the 10 s";
  run_ms(200);
  EXPECT_EQ(text(b->Date), "Sat Dec 19 12:30 PM");
  b->SetVisible(0);
  EXPECT_EQ(b->RefreshTimer->enabled, 0);
  g_db.now = guidetest::at(23, 59);
  g_db.now.tm_wday = 0;
  g_db.now.tm_mon = 0;
  g_db.now.tm_mday = 3;
  run_ms(30000);
  EXPECT_EQ(text(b->Date), "Sat Dec 19 12:30 PM") << "no refresh while hidden";
  b->SetVisible(1);
  kit_pass();
  EXPECT_EQ(text(b->Date), "Sun Jan 3 11:59 PM") << "refreshed at once when shown again";
}

}  // namespace
