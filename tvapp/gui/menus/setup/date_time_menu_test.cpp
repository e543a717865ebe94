// The date and time page opened from the menu (Set Up, its sixth row) in the
// application root with the real main screen and manager (menus_testing.h),
// on the middleware's clock in memory (time_testing.h: glibc's localtime and
// mktime under the zone table's rules, the manual clock running it): what
// it shows at opening, the zone chooser, each step of the time and date
// prompts setting the clock once, the 10 s refresh showing a normalised
// date, automatic time's unreachable buttons, the keys; and the date prompt
// opened and closed on a clock outside its years setting nothing. Python's
// datetime is the oracle of the dates and times shown after a change.
#include "tvapp/gui/menus/setup/date_time_menu.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "platform/steps/step_journal.h"
#include "tvapp/gui/app/gui_keys.h"
#include "tvapp/gui/kit/kit_layout.h"
#include "tvapp/gui/menus/base/menus_testing.h"
#include "tvapp/gui/menus/setup/time_testing.h"

namespace {

using screentest::g_answers;
using timetest::g_clock;

constexpr uint32_t kNotSet = 0xFFFFFFFFu;

std::string narrow(const Core::String* s) {
  std::string out;
  for (uint32_t i = 0; i < kit_string_length(s); ++i) out += static_cast<char>(kit_string_at(s, i));
  return out;
}

// What Python's datetime prints for `expression` (a datetime), as "YYYY-MM-DD HH:MM".
std::string python(const std::string& expression) {
  const std::string cmd =
      std::string(VYR_PYTHON3) + " -c 'import datetime as d; print((" + expression + ").strftime(\"%Y-%m-%d %H:%M\"))'";
  std::string out;
  FILE* p = ::popen(cmd.c_str(), "r");
  if (!p) return out;
  char buf[64];
  while (std::fgets(buf, sizeof buf, p)) out += buf;
  ::pclose(p);
  if (!out.empty() && out.back() == '\n') out.pop_back();
  return out;
}

class DateTimePage : public menutest::MenuBoard {
 protected:
  void SetUp() override {
    menutest::MenuBoard::SetUp();
    g_clock = {};
  }
  // The menu opened, the focus in the Setup list and down to its sixth row,
  // whose page the manager builds on the right; the page focused by OK.
  MenuSystem::DateTimeMenu* open_page(bool focus = true) {
    if (!begin()) return nullptr;
    open_menu();
    key(kKeyRight);
    // Five rows down, four while "Scale Window" is not offered (no picture here).
    MenuSystem::MenuSystem* m = manager();
    for (int i = 0; i < 5 && m && !kit_is(m->RightPage, &MenuSystem::DateTimeMenuClass); ++i) key(kKeyDown);
    auto* p = m ? kit_as<MenuSystem::DateTimeMenu>(m->RightPage, MenuSystem::DateTimeMenuClass) : nullptr;
    if (p && focus) key(kKeyEnter);
    return p;
  }
  static std::string caption(SkinBin::Button* b) { return b ? narrow(b->Caption) : std::string(); }
  static std::string shown(MenuSystem::DateTimeMenu* p) {
    return caption(p->DateButton) + " " + caption(p->TimeButton);
  }
  // The last TMW_SetLocalTime's seconds, minute, hour, day, month, year - 1900 and flag.
  static std::vector<uint32_t> last_set() { return last_words("TMW_SetLocalTime"); }
  static uint64_t sets() { return steps::count("TMW_SetLocalTime"); }
};

TEST_F(DateTimePage, OpeningShowsTheClockInTwelveHourFormWithTheZoneAndTheSwitches) {
  g_answers.zone = 4;  // Central
  g_answers.daylight = 1;
  timetest::set_local(2024, 4, 30, 21, 5, 40);
  MenuSystem::DateTimeMenu* p = open_page(false);
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(kittest::corners(p->bounds), (kittest::Corners{560, 85, 850, 455}));
  EXPECT_EQ(shown(p), "April 30, 2024 9:05 PM") << "the hour without, the minute with a leading zero";
  EXPECT_EQ(p->Zone, 5);
  EXPECT_EQ(caption(p->ZoneButton), "Central");
  EXPECT_EQ(p->DaylightSaving, 1);
  EXPECT_EQ(p->DaylightSwitch->On, 1);
  EXPECT_EQ(p->AutoTime, 0);
  EXPECT_EQ(p->AutoSwitch->On, 0);
  EXPECT_EQ(p->focus, p->DaylightSwitch) << "the daylight-saving switch has the focus when the page is built";
  EXPECT_EQ(last_words("TMW_SetTimeZone"), (std::vector<uint32_t>{4, 1})) << "what was read is written back";
  EXPECT_EQ(last_words("TMW_SetAutoTimeUpdate"), (std::vector<uint32_t>{0}));
  EXPECT_EQ(sets(), 0u) << "opening sets no clock";
  key(kKeyEnter);
  ASSERT_TRUE(p->focused);
  // Every 10 s the page reads the clock again.
  const uint64_t reads = steps::count("TMW_GetLocalTime");
  run_ms(9900);
  EXPECT_EQ(steps::count("TMW_GetLocalTime"), reads);
  run_ms(100);
  EXPECT_EQ(steps::count("TMW_GetLocalTime"), reads + 1);
  EXPECT_EQ(shown(p), "April 30, 2024 9:05 PM");
  key(kKeyDigit0);  // a digit keeps the menu open
  run_ms(10000);
  EXPECT_EQ(caption(p->TimeButton), "9:06 PM") << "the clock ran on with the manual clock";
}

// The widest dates and times the page shows, each read whole in its button: the kit's layout check over the page
// finds nothing cut, too wide or covered.
TEST_F(DateTimePage, TheWidestDatesAndTimesStandWholeInTheirButtons) {
  struct Clock {
    int year, month, day, hour, minute;
    const char* shown;
  };
  constexpr Clock kClocks[] = {{2026, 9, 30, 12, 58, "September 30, 2026 12:58 PM"},
                               {2026, 12, 31, 22, 48, "December 31, 2026 10:48 PM"},
                               {2026, 11, 28, 23, 59, "November 28, 2026 11:59 PM"},
                               {2026, 2, 28, 0, 0, "February 28, 2026 12:00 AM"}};
  timetest::set_local(2026, 1, 1, 1, 0, 0);
  MenuSystem::DateTimeMenu* p = open_page(false);
  ASSERT_NE(p, nullptr);
  for (const Clock& c : kClocks) {
    SCOPED_TRACE(c.shown);
    timetest::set_local(c.year, c.month, c.day, c.hour, c.minute, 0);
    key(kKeyDigit0);  // a digit keeps the menu open
    run_ms(10000);    // the page reads the clock again
    ASSERT_EQ(shown(p), c.shown);
    std::string issues;
    for (const KitLayoutIssue& i : kit_layout_check(p)) issues += kit_layout_describe(i) + "\n";
    EXPECT_EQ(issues, "");
  }
}

TEST_F(DateTimePage, ChoosingZoneSixSetsMiddlewareZoneFiveWithTheFlagAndTheTimeMovesByTheZoneDifference) {
  g_answers.zone = 4;
  g_answers.daylight = 1;
  timetest::set_local(2024, 4, 30, 23, 59, 0);
  MenuSystem::DateTimeMenu* p = open_page();
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(shown(p), "April 30, 2024 11:59 PM");
  key(kKeyUp);  // to the zone button
  ASSERT_EQ(p->focus, p->ZoneButton);
  key(kKeyEnter);
  auto* z = kit_as<DateTime::TimeZonePopUp>(kit_modal_top(), DateTime::TimeZonePopUpClass);
  ASSERT_NE(z, nullptr);
  EXPECT_EQ(z->focus, z->ZoneButtons[4]) << "the chooser opens on the page's zone";
  EXPECT_EQ(z->bounds.x1, p->bounds.x1 + (290 - 270) / 2) << "centred over the page";
  EXPECT_EQ(z->bounds.y1, p->bounds.y1 + (370 - 400) / 2);
  steps::clear();
  key(kKeyDown);
  key(kKeyEnter);
  EXPECT_EQ(last_words("TMW_SetTimeZone"), (std::vector<uint32_t>{5, 1})) << "zone 5 with the current flag";
  EXPECT_FALSE(holds(manager(), z)) << "the chooser closed and was removed";
  EXPECT_EQ(caption(p->ZoneButton), "Eastern");
  const std::string want = python("d.datetime(2024, 4, 30, 23, 59) + d.timedelta(hours=1)");
  EXPECT_EQ(want, "2024-05-01 00:59");
  EXPECT_EQ(timetest::stamp(timetest::local_now()), want);
  EXPECT_EQ(shown(p), "May 1, 2024 12:59 AM") << "the shown time follows the zone at once";
  EXPECT_EQ(sets(), 0u);
}

TEST_F(DateTimePage, EachStepOfTheTimePromptSetsTheClockOnceAtTheStartOfTheMinute) {
  g_answers.daylight = 0;
  g_answers.zone = 5;
  timetest::set_local(2024, 4, 30, 11, 7, 42);
  MenuSystem::DateTimeMenu* p = open_page();
  ASSERT_NE(p, nullptr);
  key(kKeyUp);
  key(kKeyUp);
  key(kKeyRight);
  ASSERT_EQ(p->focus, p->TimeButton);
  key(kKeyEnter);
  auto* t = kit_as<TimePrompt::TimePrompt>(kit_modal_top(), TimePrompt::TimePromptClass);
  ASSERT_NE(t, nullptr);
  EXPECT_EQ(p->TimePromptShown, t);
  EXPECT_EQ(t->focus, t->HourField);
  EXPECT_EQ(narrow(t->MinuteField->Caption), "07") << "the minute opens with two digits";
  EXPECT_EQ(t->AmPmField->Selection, 0);
  key(kKeyRight);
  key(kKeyUp);  // minute 07 to 08
  ASSERT_EQ(sets(), 1u) << "exactly one setting";
  EXPECT_EQ(last_set(), (std::vector<uint32_t>{0, 8, 11, 30, 3, 124, kNotSet}));
  EXPECT_EQ(caption(p->TimeButton), "11:08 AM");
  key(kKeyLeft);
  key(kKeyUp);  // 11 AM to 12 AM
  ASSERT_EQ(sets(), 2u);
  EXPECT_EQ(last_set()[2], 0u) << "12 AM is midnight";
  EXPECT_EQ(timetest::stamp(timetest::local_now()), "2024-04-30 00:08");
  key(kKeyLeft);
  EXPECT_EQ(kit_modal_top(), nullptr) << "left on the hour field closes";
  EXPECT_EQ(p->TimePromptShown, nullptr);
}

TEST_F(DateTimePage, ElevenPmToTwelvePmIsNoonAndAmPmSwitchesBothWays) {
  g_answers.daylight = 0;
  timetest::set_local(2024, 4, 30, 23, 7, 0);
  MenuSystem::DateTimeMenu* p = open_page();
  ASSERT_NE(p, nullptr);
  kit_focus(p->TimeButton);
  key(kKeyEnter);
  auto* t = kit_as<TimePrompt::TimePrompt>(kit_modal_top(), TimePrompt::TimePromptClass);
  ASSERT_NE(t, nullptr);
  EXPECT_EQ(t->AmPmField->Selection, 1) << "a PM time opens on PM";
  key(kKeyUp);  // 11 PM to 12 PM
  EXPECT_EQ(last_set()[2], 12u) << "12 PM is noon";
  key(kKeyRight);
  key(kKeyRight);
  key(kKeyDown);  // PM to AM
  EXPECT_EQ(caption(p->TimeButton), "12:07 AM");
  EXPECT_EQ(last_set()[2], 0u);
  key(kKeyDown);  // and back
  EXPECT_EQ(last_set()[2], 12u);
  EXPECT_EQ(sets(), 3u);
}

TEST_F(DateTimePage, DayThirtyOneInAprilShowsMayTheFirstAfterTheNextRefresh) {
  g_answers.daylight = 0;
  timetest::set_local(2024, 4, 30, 10, 0, 0);
  MenuSystem::DateTimeMenu* p = open_page();
  ASSERT_NE(p, nullptr);
  kit_focus(p->DateButton);
  key(kKeyEnter);
  auto* d = kit_as<DateTime::DatePrompt>(kit_modal_top(), DateTime::DatePromptClass);
  ASSERT_NE(d, nullptr);
  EXPECT_EQ(sets(), 0u) << "filling the prompt sets nothing";
  EXPECT_EQ(narrow(d->DayField->Caption), "30");
  key(kKeyRight);
  key(kKeyUp);
  ASSERT_EQ(sets(), 1u);
  EXPECT_EQ(last_set(), (std::vector<uint32_t>{0, 0, 10, 31, 3, 124, kNotSet})) << "the date as entered";
  EXPECT_EQ(caption(p->DateButton), "April 31, 2024") << "until the page reads the clock";
  key(kKeyEnter);
  EXPECT_EQ(kit_modal_top(), nullptr) << "OK on a field closes the prompt";
  run_ms(10000);
  EXPECT_EQ(python("d.datetime(2024, 4, 30, 10, 0) + d.timedelta(days=1)"), "2024-05-01 10:00");
  EXPECT_EQ(caption(p->DateButton), "May 1, 2024");
}

// The mended fault: filling the date prompt clamped a year outside 2000 to
// 2030 and reported it, so that opening the prompt set the clock.
class DatePromptFill : public DateTimePage, public ::testing::WithParamInterface<int> {};

TEST_P(DatePromptFill, OpeningAndClosingTheDatePromptOnAClockOutsideItsYearsLeavesTheClock) {
  const int year = GetParam();
  g_answers.daylight = 0;
  timetest::set_local(year, 6, 15, 10, 0, 0);
  MenuSystem::DateTimeMenu* p = open_page();
  ASSERT_NE(p, nullptr);
  const std::string before = timetest::stamp(timetest::local_now());
  kit_focus(p->DateButton);
  key(kKeyEnter);
  auto* d = kit_as<DateTime::DatePrompt>(kit_modal_top(), DateTime::DatePromptClass);
  ASSERT_NE(d, nullptr);
  EXPECT_EQ(d->YearField->Value, year < 2000 ? 2000 : 2030) << "the field keeps to its years";
  EXPECT_EQ(d->Year, year);
  EXPECT_EQ(p->Year, year);
  key(kKeyLeft);  // closes from the month field
  EXPECT_EQ(kit_modal_top(), nullptr);
  EXPECT_EQ(sets(), 0u);
  EXPECT_EQ(timetest::stamp(timetest::local_now()), before);
  EXPECT_EQ(caption(p->DateButton), "June 15, " + std::to_string(year));
}

INSTANTIATE_TEST_SUITE_P(YearsOutsideThePrompts, DatePromptFill, ::testing::Values(1980, 2035));

TEST_F(DateTimePage, TheDateFieldsWrapButTheYearStopsAtTwoThousandAndTwentyThirty) {
  g_answers.daylight = 0;
  timetest::set_local(2000, 12, 31, 10, 0, 0);
  MenuSystem::DateTimeMenu* p = open_page();
  ASSERT_NE(p, nullptr);
  kit_focus(p->DateButton);
  key(kKeyEnter);
  auto* d = kit_as<DateTime::DatePrompt>(kit_modal_top(), DateTime::DatePromptClass);
  ASSERT_NE(d, nullptr);
  key(kKeyUp);  // December to January
  EXPECT_EQ(d->Month, 0);
  key(kKeyDown);
  EXPECT_EQ(d->Month, 11);
  key(kKeyRight);
  key(kKeyUp);  // 31 to 1
  EXPECT_EQ(d->Day, 1);
  key(kKeyDown);
  EXPECT_EQ(d->Day, 31);
  key(kKeyRight);
  const uint64_t before = sets();
  key(kKeyDown);  // 2000 stays
  EXPECT_EQ(d->YearField->Value, 2000);
  EXPECT_EQ(p->Year, 2000);
  EXPECT_EQ(sets(), before) << "an unchanged year sets nothing";
  for (int i = 0; i < 31; ++i) key(kKeyUp);
  EXPECT_EQ(d->YearField->Value, 2030) << "and stops at 2030";
  EXPECT_EQ(p->Year, 2030);
  key(kKeyRight);
  EXPECT_EQ(d->focus, d->YearField) << "nothing right of the year";
  key(kKeyLeft);
  key(kKeyLeft);
  EXPECT_EQ(d->focus, d->MonthField);
  EXPECT_EQ(kit_modal_top(), d);
  key(kKeyLeft);
  EXPECT_EQ(kit_modal_top(), nullptr) << "left on the first field closes";
}

TEST_F(DateTimePage, TheTimeFieldsWrap) {
  g_answers.daylight = 0;
  timetest::set_local(2024, 1, 1, 12, 59, 0);
  MenuSystem::DateTimeMenu* p = open_page();
  ASSERT_NE(p, nullptr);
  kit_focus(p->TimeButton);
  key(kKeyEnter);
  auto* t = kit_as<TimePrompt::TimePrompt>(kit_modal_top(), TimePrompt::TimePromptClass);
  ASSERT_NE(t, nullptr);
  key(kKeyUp);
  EXPECT_EQ(t->Hour, 1) << "12 to 1";
  key(kKeyDown);
  EXPECT_EQ(t->Hour, 12);
  key(kKeyRight);
  key(kKeyUp);
  EXPECT_EQ(t->Minute, 0) << "59 to 0";
  key(kKeyDown);
  EXPECT_EQ(t->Minute, 59);
  // Without a key for 15,000 ms the prompt closes; each key restarted that time.
  run_ms(14900);
  EXPECT_EQ(kit_modal_top(), t);
  run_ms(200);
  EXPECT_EQ(kit_modal_top(), nullptr);
}

TEST_F(DateTimePage, WithAutomaticTimeTheDateAndTimeButtonsTakeNoFocusUntilItIsSwitchedOff) {
  g_clock.auto_time = 1;
  timetest::set_local(2024, 4, 30, 9, 5, 0);
  MenuSystem::DateTimeMenu* p = open_page();
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(p->DateTimeEditable, 0);
  for (SkinBin::Button* b : {p->DateButton, p->TimeButton}) {
    EXPECT_EQ(b->focusable, 0);
    EXPECT_EQ(b->FrameNormal, nullptr);
    EXPECT_EQ(b->FrameFocused, nullptr);
    EXPECT_EQ(b->FrameSelected, nullptr);
  }
  EXPECT_EQ(shown(p), "April 30, 2024 9:05 AM") << "still shown";
  key(kKeyUp);
  ASSERT_EQ(p->focus, p->ZoneButton);
  EXPECT_EQ(p->ZoneButton->UpArrow, 0);
  key(kKeyUp);
  EXPECT_EQ(p->focus, p->ZoneButton) << "nothing above to reach";
  key(kKeyDown);
  key(kKeyDown);
  ASSERT_EQ(p->focus, p->AutoSwitch);
  key(kKeyEnter);
  EXPECT_EQ(last_words("TMW_SetAutoTimeUpdate"), (std::vector<uint32_t>{0}));
  EXPECT_EQ(p->AutoSwitch->On, 0);
  EXPECT_EQ(p->DateButton->focusable, 1);
  EXPECT_NE(p->DateButton->FrameNormal, nullptr);
  EXPECT_EQ(p->ZoneButton->UpArrow, 1);
  key(kKeyUp);
  key(kKeyUp);
  key(kKeyUp);
  EXPECT_EQ(p->focus, p->DateButton) << "usable at once";
}

TEST_F(DateTimePage, LeftGoesBackToTheListButOnTheTimeButtonAndDownOnItGoesToTheZone) {
  timetest::set_local(2024, 4, 30, 9, 5, 0);
  MenuSystem::DateTimeMenu* p = open_page();
  ASSERT_NE(p, nullptr);
  MenuSystem::MenuSystem* m = manager();
  kit_focus(p->TimeButton);
  key(kKeyLeft);
  EXPECT_EQ(p->focus, p->DateButton);
  EXPECT_TRUE(p->focused);
  kit_focus(p->TimeButton);
  key(kKeyDown);
  EXPECT_EQ(p->focus, p->ZoneButton) << "down on the time button always to the zone";
  for (Core::View* v : {static_cast<Core::View*>(p->DateButton), static_cast<Core::View*>(p->ZoneButton),
                        static_cast<Core::View*>(p->DaylightSwitch), static_cast<Core::View*>(p->AutoSwitch)}) {
    kit_focus(v);
    key(kKeyLeft);
    EXPECT_TRUE(m->LeftPage->focused) << "back to the category list";
    EXPECT_FALSE(p->focused);
  }
  // OK on the daylight-saving switch switches it and sets the zone the middleware has.
  g_answers.zone = 3;
  kit_focus(p->DaylightSwitch);  // the page gains the focus on its remembered row,
  kit_focus(p->DaylightSwitch);  // then the switch
  ASSERT_EQ(p->focus, p->DaylightSwitch);
  const uint8_t was = p->DaylightSaving;
  key(kKeyEnter);
  EXPECT_NE(p->DaylightSaving, was);
  EXPECT_EQ(last_words("TMW_SetTimeZone"), (std::vector<uint32_t>{3, p->DaylightSaving}));
}

TEST_F(DateTimePage, AZoneOutsideTheNineRowsKeepsTheCaptionAndTheChooserOpensOnZoneOne) {
  g_answers.zone = 9;
  timetest::set_local(2024, 4, 30, 9, 5, 0);
  MenuSystem::DateTimeMenu* p = open_page();
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(p->Zone, 10);
  EXPECT_EQ(caption(p->ZoneButton), "") << "no caption on a page just opened";
  kit_focus(p->ZoneButton);
  key(kKeyEnter);
  auto* z = kit_as<DateTime::TimeZonePopUp>(kit_modal_top(), DateTime::TimeZonePopUpClass);
  ASSERT_NE(z, nullptr);
  EXPECT_EQ(z->focus, z->ZoneButtons[0]);
  key(kKeyLeft);
  EXPECT_EQ(kit_modal_top(), nullptr) << "left closes the chooser";
}

}  // namespace
