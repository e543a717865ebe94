// The timers page opened from the menu (Set Up, its fifth row) in the
// application root with the real main screen and manager (menus_testing.h),
// on the middleware's timers in memory with its refusals (time_testing.h)
// and the data layer's sources and channel map (gui_data_testing.h): what
// an unset timer opens on, the save's messages and their order, the
// duration's bounds, the refused timer read back (mended), the 12-hour
// start, the day switches, the timer chooser, the duration pop-up's caption
// edited in place, and the source and channel chooser's list.
#include "tvapp/gui/menus/setup/timers_menu.h"

#include <gtest/gtest.h>

#include <string>

#include "platform/steps/step_journal.h"
#include "tvapp/gui/app/gui_keys.h"
#include "tvapp/gui/data/gui_data_testing.h"
#include "tvapp/gui/dialogs/source_channel_popup.h"
#include "tvapp/gui/dialogs/verify_popup.h"
#include "tvapp/gui/menus/base/menus_testing.h"
#include "tvapp/gui/menus/setup/time_testing.h"
#include "tvapp/gui/dialogs/source_labels.h"

namespace {

using guidatatest::g_mw;
using timetest::g_clock;

// Narrows each character to one byte, which is enough for the ASCII captions and messages compared
// here.
std::string narrow(const Core::String* s) {
  std::string out;
  for (uint32_t i = 0; i < kit_string_length(s); ++i) out += static_cast<char>(kit_string_at(s, i));
  return out;
}

// Days of the middleware's mask.
constexpr int32_t kDay1 = 1, kDay3 = 4;

// Opens the real page through key presses and offers helpers to save it and to look at what
// reached the middleware.
class TimersPage : public menutest::MenuBoard {
 protected:
  void SetUp() override {
    menutest::MenuBoard::SetUp();
    // The clock is a global that outlives each test, so its timers and forced answers are cleared
    // before the next one.
    g_clock = {};
  }
  // The menu opened, the Setup list focused and down to its fifth row,
  // whose page the manager builds on the right; the page focused by OK.
  MenuSystem::TimersMenu* open_page() {
    if (!begin()) return nullptr;
    open_menu();
    key(kKeyRight);
    // Four rows down, three while "Scale Window" is not offered (no picture here).
    MenuSystem::MenuSystem* m = manager();
    // Stops as soon as the timers page is on the right, so a shorter list is not overshot. After
    // four presses without it the result is null, which the tests assert against.
    for (int i = 0; i < 4 && m && !kit_is(m->RightPage, &MenuSystem::TimersMenuClass); ++i) key(kKeyDown);
    auto* p = m ? kit_as<MenuSystem::TimersMenu>(m->RightPage, MenuSystem::TimersMenuClass) : nullptr;
    if (p) key(kKeyEnter);
    return p;
  }
  static std::string caption(Core::View* b) { return caption_of(b); }
  // OK on the save button; the notice that came up (none when none did).
  VerifyPopup::VerifyDialog* save(MenuSystem::TimersMenu* p) {
    // The focus is set directly, so the helper works from any control. A null result means that no
    // notice is on top, not that the middleware accepted the timers.
    kit_focus(p->SaveButton);
    key(kKeyEnter);
    return kit_as<VerifyPopup::VerifyDialog>(kit_modal_top(), VerifyPopup::VerifyDialogClass);
  }
  static std::string message_of(VerifyPopup::VerifyDialog* d) { return d ? narrow(d->Question) : std::string(); }
  // The arguments of the last TMW_SetTimerProperties for timer k.
  static std::vector<uint32_t> set_of(uint32_t k) {
    // The journal is searched from its newest entry, since a test may save several times. The
    // words follow the call's arguments: 0 timer, 1 hour, 2 minute, 3 duration, 4 days, 5 on, 6
    // source, 7 major, 8 minor. Without a matching call the vector is empty and at() makes the
    // test fail.
    std::vector<steps::Entry> all(steps::kMaxEntries);
    all.resize(steps::entries(all.data(), all.size()));
    for (auto it = all.rbegin(); it != all.rend(); ++it) {
      if (std::string(it->name) == "TMW_SetTimerProperties" && it->words[0] == k)
        return std::vector<uint32_t>(it->words, it->words + it->count);
    }
    return {};
  }
  // Source 1 with major and minor -2 is an input without a channel. Being non-zero, these values
  // keep LoadTimer from replacing the source with its default.
  static timetest::Timer on_timer(int32_t hour, int32_t minute, int32_t duration, int32_t days) {
    timetest::Timer t;
    t.hour = hour;
    t.minute = minute;
    t.duration = duration;
    t.days = days;
    t.on = 1;
    t.source = 1;
    t.major = -2;
    t.minor = -2;
    return t;
  }
};

TEST_F(TimersPage, AnUnsetTimerOpensOnTheFirstSourceNeitherTvNorPhotosAtMidnight) {
  // Index 0 is the tuner and index 1 the photo source, so the default must be index 2.
  g_mw.source_types = {1, 7, 8, 5};
  MenuSystem::TimersMenu* p = open_page();
  ASSERT_NE(p, nullptr);
  app_->settings->autoSave = 0;
  app_->settings->SetValue(dialogs::source_label_key(2), kit_string_c("USB Music"));
  // The label was stored after the page had been built, so the caption has to be made again to
  // show it.
  p->ShowTimer();
  EXPECT_EQ(kittest::corners(p->bounds), (kittest::Corners{560, 85, 850, 455}));
  EXPECT_EQ(p->CurrentTimer, 1);
  EXPECT_EQ(p->Timer1->Source, 2) << "after the tuner and the photo source";
  EXPECT_EQ(caption(p->StartButton), "12:00 AM");
  EXPECT_EQ(caption(p->DurationButton), "00:00");
  EXPECT_EQ(caption(p->SourceButton), "USB Music") << "the input's stored label (Input3Name)";
  EXPECT_EQ(narrow(dialogs::source_label_key(2)), "Source3Label");
  EXPECT_EQ(p->OnOffSwitch->On, 0);
  EXPECT_EQ(p->focus, p->TimerButton) << "the timer button has the focus when the page is built";
  // One read per timer at the opening; the additional ShowTimer above must not add any.
  EXPECT_EQ(steps::count("TMW_GetTimerProperties"), 2u) << "both timers read";
}

// Each hour goes from the stored value to the caption and back: 13 shows as 01:05 PM and must be
// written as 13 again. Hours 0 and 12 are the cases where a 12-hour conversion easily slips.
TEST_F(TimersPage, TheStartShowsOnTheTwelveHourClockAndSavesOnTheTwentyFourHourOne) {
  struct Case {
    int32_t hour;
    const char* shown;
  };
  const Case cases[] = {{0, "12:05 AM"}, {12, "12:05 PM"}, {13, "01:05 PM"}, {9, "09:05 AM"}};
  MenuSystem::TimersMenu* p = open_page();
  ASSERT_NE(p, nullptr);
  for (const Case& c : cases) {
    g_clock.timers[0] = on_timer(c.hour, 5, 3600, kDay1);
    g_clock.timers[1] = {};
    // Loads the changed timers into the open page, so one page serves all the cases.
    p->UpdateFocusedItem();
    EXPECT_EQ(caption(p->StartButton), c.shown);
    EXPECT_EQ(save(p), nullptr) << c.shown;
    EXPECT_EQ(set_of(0).at(1), static_cast<uint32_t>(c.hour)) << c.shown;
    EXPECT_TRUE(manager()->LeftPage->focused) << "a saved page gives the focus to the category list";
    key(kKeyRight);  // back to the page: OK on the Setup list's timers row
  }
}

TEST_F(TimersPage, OverlappingTimersGiveTheOverlapMessageAndTheRefusedTimerIsReadBack) {
  // Timer 1 runs from 10:00 to 11:00 on days 1 and 3, timer 2 from 10:30 to 11:30 on day 3. Day 3
  // is the common day that makes them overlap.
  g_clock.timers[0] = on_timer(10, 0, 3600, kDay1 | kDay3);
  g_clock.timers[1] = on_timer(10, 30, 3600, kDay3);
  MenuSystem::TimersMenu* p = open_page();
  ASSERT_NE(p, nullptr);
  VerifyPopup::VerifyDialog* d = save(p);
  ASSERT_NE(d, nullptr);
  EXPECT_EQ(message_of(d), "The two timers overlap: they are on for a common day at overlapping times.");
  EXPECT_EQ(d->Mode, 1) << "a notice";
  EXPECT_EQ(d->bounds.x1, (960 - kit_view_width(d)) / 2);
  // Timer 1 is written first and meets timer 2, stored on: it is the one refused.
  EXPECT_EQ(set_of(0).at(5), 1u) << "sent switched on";
  EXPECT_EQ(g_clock.timers[0].on, 0) << "and stored switched off";
  EXPECT_EQ(p->Timer1->Enabled, 0) << "the page read the refused timer back";
  EXPECT_EQ(p->OnOffSwitch->On, 0);
  // By the time timer 2 is written, timer 1 is stored switched off, so nothing overlaps any more
  // and timer 2 is accepted.
  EXPECT_EQ(p->Timer2->Enabled, 1);
  key(kKeyEnter);
  EXPECT_EQ(kit_modal_top(), nullptr);
  EXPECT_FALSE(holds(manager(), d)) << "the notice was removed";
  EXPECT_TRUE(p->focused) << "the page stays open";
}

// Pairs such as 36, 34 and 34, 36 show that the order of the timers does not matter, and the two
// pairs with -1 show that it wins from either side.
TEST_F(TimersPage, TheSaveResultsCombine) {
  struct Case {
    int32_t a, b, combined;
  };
  // clang-format off
  const Case cases[] = {{0, 0, 0}, {36, 0, 36}, {0, 34, 34}, {36, 34, 36}, {34, 36, 36}, {-1, 36, -1}, {34, -1, -1},
                        {2, 0, 2}, {4, 2, 4}};
  // clang-format on
  for (const Case& c : cases) {
    EXPECT_EQ(MenuSystem::combine_timer_results(c.a, c.b), c.combined) << c.a << " " << c.b;
  }
}

TEST_F(TimersPage, AnOverlapAndADurationOutOfRangeGiveTheDurationsMessage) {
  g_clock.timers[0] = on_timer(10, 0, 3600, kDay1);
  g_clock.timers[1] = on_timer(10, 30, 3600, kDay1);
  MenuSystem::TimersMenu* p = open_page();
  ASSERT_NE(p, nullptr);
  // The edit goes to the page's record alone. The middleware still holds timer 2 with its hour
  // from 10:30, and that is what timer 1 is checked against.
  p->Timer2->DurationHours = 0;  // timer 2 edited down to four minutes
  p->Timer2->DurationMinutes = 4;
  VerifyPopup::VerifyDialog* d = save(p);
  ASSERT_NE(d, nullptr);
  EXPECT_EQ(message_of(d), "A timer's duration must lie between 5 minutes and 23 hours 59 minutes.")
      << "timer 1 met the stored timer 2 (34), timer 2 was too short (36): the larger";
  // 3600 * 0 + 60 * 4 = 240 s, below the lower bound of 300.
  EXPECT_EQ(set_of(1).at(3), 240u);
  EXPECT_EQ(g_clock.timers[0].on, 0);
  EXPECT_EQ(g_clock.timers[1].on, 0);
}

// The two results are -1 and 36, so this checks the precedence through the whole save and not just
// in combine_timer_results.
TEST_F(TimersPage, ATimerOnWithoutDaysIsSavedOffAndItsMessageWinsOverTheDurations) {
  g_clock.timers[0] = on_timer(10, 0, 3600, 0);
  g_clock.timers[1] = on_timer(20, 0, 240, kDay1);
  MenuSystem::TimersMenu* p = open_page();
  ASSERT_NE(p, nullptr);
  VerifyPopup::VerifyDialog* d = save(p);
  ASSERT_NE(d, nullptr);
  EXPECT_EQ(message_of(d), "A timer that is switched on needs at least one day.");
  const std::vector<uint32_t> first = set_of(0);
  // The size is asserted first because the indexes below are not checked.
  ASSERT_EQ(first.size(), 9u);
  EXPECT_EQ(first[4], 0u) << "no day";
  EXPECT_EQ(first[5], 0u) << "written switched off";
  // The message names the missing day alone, yet the second timer was written as well and refused
  // on its own account.
  EXPECT_EQ(g_clock.timers[1].on, 0) << "the second was refused too (36)";
}

TEST_F(TimersPage, FourMinutesAreRefusedFiveMinutesAndTwentyThreeHoursFiftyNinePass) {
  struct Case {
    int32_t duration;
    bool refused;
  };
  // One value below the lower bound, then both bounds themselves: 300 s is 5 minutes, and 86,340 s
  // is 23 * 3600 + 59 * 60.
  const Case cases[] = {{240, true}, {300, false}, {86340, false}};
  MenuSystem::TimersMenu* p = open_page();
  ASSERT_NE(p, nullptr);
  for (const Case& c : cases) {
    g_clock.timers[0] = on_timer(8, 0, c.duration, kDay1);
    g_clock.timers[1] = {};
    p->UpdateFocusedItem();
    VerifyPopup::VerifyDialog* d = save(p);
    EXPECT_EQ(set_of(0).at(3), static_cast<uint32_t>(c.duration));
    if (c.refused) {
      ASSERT_NE(d, nullptr) << c.duration;
      EXPECT_EQ(message_of(d), "A timer's duration must lie between 5 minutes and 23 hours 59 minutes.");
      // Closing the notice leaves the focus on the page, whereas an accepted save moves it to the
      // category list. That is why the other branch presses Right to come back.
      key(kKeyEnter);
    } else {
      EXPECT_EQ(d, nullptr) << c.duration;
      EXPECT_EQ(g_clock.timers[0].on, 1);
      key(kKeyRight);
    }
  }
}

// The mended fault: a timer the middleware refused with 2 or 4 is stored as
// it was while the page still showed it on.
TEST_F(TimersPage, ARefusedSaveShowsTheStoredTimer) {
  g_clock.timers[0] = on_timer(7, 30, 3600, kDay1);
  g_clock.timers[0].on = 0;
  MenuSystem::TimersMenu* p = open_page();
  ASSERT_NE(p, nullptr);
  ASSERT_EQ(p->OnOffSwitch->On, 0);
  kit_focus(p->OnOffSwitch);
  key(kKeyEnter);
  ASSERT_EQ(p->OnOffSwitch->On, 1);
  ASSERT_EQ(p->Timer1->Enabled, 1);
  // Set after the opening, and for writes alone: the save is refused and stores nothing, while the
  // read-back still gets the stored timer.
  g_clock.set_timer_answer = 2;
  EXPECT_EQ(save(p), nullptr) << "no message for 2";
  EXPECT_TRUE(manager()->LeftPage->focused);
  EXPECT_EQ(p->Timer1->Enabled, 0) << "read back";
  EXPECT_EQ(p->OnOffSwitch->On, 0) << "the switch shows the stored state";
}

TEST_F(TimersPage, SwitchingADayOnSwitchesTheTimerOnAndOffAgainLeavesItOn) {
  // The timer starts switched off and without a day, so the first press has to change both the day
  // and the on/off state.
  g_clock.timers[0] = on_timer(7, 30, 3600, 0);
  g_clock.timers[0].on = 0;
  MenuSystem::TimersMenu* p = open_page();
  ASSERT_NE(p, nullptr);
  MenuItem::STBSubMenuSwitchItem* day3 = p->DaySwitches[2];
  kit_focus(day3);
  key(kKeyEnter);
  EXPECT_EQ(day3->On, 1);
  EXPECT_EQ(p->Timer1->Day(3), 1);
  EXPECT_EQ(p->Timer1->Days[4], 1) << "stored seventh day first";
  EXPECT_EQ(p->Timer1->Enabled, 1);
  EXPECT_EQ(p->OnOffSwitch->On, 1);
  key(kKeyEnter);
  EXPECT_EQ(day3->On, 0);
  EXPECT_EQ(p->Timer1->Enabled, 1) << "switching a day off never switches the timer off";
  // A third press sets the day again. Without it the timer would be on with no day, and the save
  // would bring up a notice.
  key(kKeyEnter);
  EXPECT_EQ(save(p), nullptr);
  EXPECT_EQ(set_of(0).at(4), static_cast<uint32_t>(kDay3));
}

// Walks the page with the arrow keys, then checks Left on the first control of each row.
TEST_F(TimersPage, TheKeysMoveByGeometryAndLeftOnARowsFirstControlGoesBack) {
  MenuSystem::TimersMenu* p = open_page();
  ASSERT_NE(p, nullptr);
  key(kKeyRight);
  EXPECT_EQ(p->focus, p->OnOffSwitch);
  key(kKeyLeft);
  EXPECT_EQ(p->focus, p->TimerButton) << "left on the on/off switch";
  kit_focus(p->DurationButton);
  key(kKeyRight);
  EXPECT_EQ(p->focus, p->DurationButton) << "right on the duration button moves nothing";
  key(kKeyDown);
  EXPECT_EQ(p->focus, p->SaveButton);
  key(kKeyLeft);
  EXPECT_EQ(p->focus, p->SourceButton);
  key(kKeyUp);
  EXPECT_EQ(p->focus, p->StartButton);
  for (Core::View* v : {static_cast<Core::View*>(p->TimerButton), static_cast<Core::View*>(p->DaySwitches[0]),
                        static_cast<Core::View*>(p->StartButton), static_cast<Core::View*>(p->SourceButton)}) {
    // The previous round left the focus in the category list, so the page is focused again before
    // the control inside it.
    kit_focus(p);
    kit_focus(v);
    key(kKeyLeft);
    EXPECT_TRUE(manager()->LeftPage->focused) << caption(v);
  }
}

TEST_F(TimersPage, TheTimerChooserFollowsItsFocusAndChoosingTimerTwoShowsIt) {
  g_clock.timers[0] = on_timer(7, 30, 3600, kDay1);
  // 21:15 must show as 09:15 PM and 5400 s as 01:30. The timer is switched off and on for day 3,
  // so each control differs from timer 1.
  g_clock.timers[1] = on_timer(21, 15, 5400, kDay3);
  g_clock.timers[1].on = 0;
  MenuSystem::TimersMenu* p = open_page();
  ASSERT_NE(p, nullptr);
  key(kKeyEnter);
  auto* c = kit_as<Timers::ChooseTimerPopUp>(kit_modal_top(), Timers::ChooseTimerPopUpClass);
  ASSERT_NE(c, nullptr);
  EXPECT_EQ(c->parent, p) << "added to the page itself";
  EXPECT_EQ(kittest::corners(c->bounds), (kittest::Corners{60, 135, 230, 235}));
  EXPECT_EQ(c->focus, c->Button1) << "on the current timer";
  // Moving within the chooser changes the button's caption at once, but CurrentTimer stays 1 until
  // OK confirms the choice.
  key(kKeyDown);
  EXPECT_EQ(caption(p->TimerButton), "Timer 2") << "the page's timer button follows the focus at once";
  key(kKeyLeft);
  EXPECT_EQ(kit_modal_top(), nullptr);
  EXPECT_EQ(p->CurrentTimer, 1) << "left keeps the current timer";
  // OK opens the chooser again without further moves, because closing it gave the focus back to
  // the timer button.
  key(kKeyEnter);
  key(kKeyDown);
  key(kKeyEnter);
  EXPECT_EQ(kit_modal_top(), nullptr);
  EXPECT_EQ(p->CurrentTimer, 2);
  EXPECT_EQ(p->focus, p->TimerButton);
  EXPECT_EQ(caption(p->StartButton), "09:15 PM");
  EXPECT_EQ(caption(p->DurationButton), "01:30");
  EXPECT_EQ(p->OnOffSwitch->On, 0);
  EXPECT_EQ(p->DaySwitches[2]->On, 1);
  EXPECT_EQ(p->DaySwitches[0]->On, 0);
}

TEST_F(TimersPage, TheDurationPopUpEditsTheCaptionInPlaceAndWraps) {
  g_clock.timers[0] = on_timer(7, 30, 10 * 3600 + 30 * 60, kDay1);
  MenuSystem::TimersMenu* p = open_page();
  ASSERT_NE(p, nullptr);
  ASSERT_EQ(caption(p->DurationButton), "10:30");
  kit_focus(p->DurationButton);
  key(kKeyEnter);
  auto* d = kit_as<Timers::DurationPopUp>(kit_modal_top(), Timers::DurationPopUpClass);
  ASSERT_NE(d, nullptr);
  EXPECT_EQ(d->focus, d->HoursField);
  key(kKeyDown);  // 10 to 9
  EXPECT_EQ(caption(p->DurationButton), "09:30");
  EXPECT_EQ(p->Timer1->DurationHours, 9);
  key(kKeyRight);
  // A single digit replaces the minutes: the result is 05, not 35.
  key(kKeyDigit5);  // the digit 5
  EXPECT_EQ(caption(p->DurationButton), "09:05");
  EXPECT_EQ(p->Timer1->DurationMinutes, 5);
  key(kKeyLeft);
  // Fifteen steps up from 9 would be 24, which wraps to 0; one step down from there gives 23.
  for (int i = 0; i < 15; ++i) key(kKeyUp);
  EXPECT_EQ(p->Timer1->DurationHours, 0) << "23 wraps to 0";
  key(kKeyDown);
  EXPECT_EQ(p->Timer1->DurationHours, 23);
  // Just past the time-out of 15,000 ms. The edits were made in the record as they happened, so
  // the time-out does not undo them.
  run_ms(15100);
  EXPECT_EQ(kit_modal_top(), nullptr) << "15,000 ms without a key close it";
  EXPECT_EQ(p->Timer1->DurationHours, 23) << "what was changed stays";
}

TEST_F(TimersPage, TheStartTimeComesFromTheTimePrompt) {
  g_clock.timers[0] = on_timer(7, 30, 3600, kDay1);
  MenuSystem::TimersMenu* p = open_page();
  ASSERT_NE(p, nullptr);
  kit_focus(p->StartButton);
  key(kKeyEnter);
  auto* t = kit_as<TimePrompt::TimePrompt>(kit_modal_top(), TimePrompt::TimePromptClass);
  ASSERT_NE(t, nullptr);
  EXPECT_EQ(narrow(t->HourField->Caption), "07");
  // Two moves to the right lead from the hour past the minute to the AM/PM field.
  key(kKeyRight);
  key(kKeyRight);
  key(kKeyUp);  // AM to PM
  EXPECT_EQ(caption(p->StartButton), "07:30 PM");
  key(kKeyEnter);
  EXPECT_EQ(save(p), nullptr);
  // 7 PM must reach the middleware as 19.
  EXPECT_EQ(set_of(0).at(1), 19u);
}

class SourceChannelChooser : public TimersPage {
 protected:
  // Opens the chooser as a user would; null if something else came up on top.
  Timers::SourceChannelPopup* open_chooser(MenuSystem::TimersMenu* p) {
    kit_focus(p->SourceButton);
    key(kKeyEnter);
    return kit_as<Timers::SourceChannelPopup>(kit_modal_top(), Timers::SourceChannelPopupClass);
  }
  // Writes each entry as channel flag, source, major and minor: "0:2:-2.-2" is input 2, and
  // "1:0:10.1" is channel 10.1 of source 0.
  static std::vector<std::string> entries(Timers::SourceChannelList* l) {
    std::vector<std::string> out;
    for (int32_t i = 0; i < l->Table->Count; ++i) {
      const Timers::SourceChannelData* e = l->Table->Entries[static_cast<size_t>(i)];
      out.push_back(std::to_string(e->IsChannel) + ":" + std::to_string(e->Source) + ":" + std::to_string(e->Major) +
                    "." + std::to_string(e->Minor));
    }
    return out;
  }
};

TEST_F(SourceChannelChooser, AnEmptyMapListsOnlyTheOtherSources) {
  guidatatest::set_map({});
  // With no channels in the map, the list is left with sources 0 and 4, the two of type 5. Entries
  // keep their source index, so the second is 4 and not 1.
  g_mw.source_types = {5, 1, 7, 8, 5};
  MenuSystem::TimersMenu* p = open_page();
  ASSERT_NE(p, nullptr);
  Timers::SourceChannelPopup* c = open_chooser(p);
  ASSERT_NE(c, nullptr);
  EXPECT_EQ(entries(c->List), (std::vector<std::string>{"0:0:-2.-2", "0:4:-2.-2"}));
  EXPECT_EQ(c->List->Rows[1]->visible, 1);
  // The rows are fixed objects, so those beyond the two entries must be hidden.
  for (size_t i = 2; i < c->List->Rows.size(); ++i) EXPECT_EQ(c->List->Rows[i]->visible, 0) << "row " << i + 1;
}

TEST_F(SourceChannelChooser, TheChannelsFollowTheSourcesInChannelOrderAndMovesReachThePage) {
  MenuSystem::TimersMenu* p = open_page();  // the fixture's map 10.1 to 10.4, sources {tuner, input, input}
  ASSERT_NE(p, nullptr);
  p->Timer1->Source = 9;  // a source that is gone
  // The walks so far are subtracted, so that the check below counts the opening of the chooser
  // alone.
  const int walks_before = guidatatest::calls("TMW_GetNextChannel");
  Timers::SourceChannelPopup* c = open_chooser(p);
  ASSERT_NE(c, nullptr);
  Timers::SourceChannelList* l = c->List;
  EXPECT_EQ(entries(l),
            (std::vector<std::string>{"0:1:-2.-2", "0:2:-2.-2", "1:0:10.1", "1:0:10.2", "1:0:10.3", "1:0:10.4"}));
  EXPECT_EQ(narrow(l->Rows[2]->Caption), "10-1");
  EXPECT_EQ(l->Selection(), 0) << "a choice not in the list leaves the first entry";
  EXPECT_EQ(guidatatest::calls("TMW_GetNextChannel") - walks_before, 5) << "four channels and the end";
  key(kKeyUp);
  EXPECT_EQ(l->Selection(), 0);
  // Had the key been reported as a move, source 9 would have been replaced by the first entry's.
  EXPECT_EQ(p->Timer1->Source, 9) << "up on the first entry signals nothing";
  // Together with the second wait this makes 28,000 ms with the moves in between, so the chooser
  // stays open only if a move restarts its time-out.
  run_ms(14000);
  key(kKeyDown);
  key(kKeyDown);
  EXPECT_EQ(l->Selection(), 2);
  EXPECT_EQ(p->Timer1->Source, 0) << "each move reached the page";
  EXPECT_EQ(p->Timer1->Major, 10);
  EXPECT_EQ(p->Timer1->Minor, 1);
  EXPECT_EQ(caption(p->SourceButton), "10-1");
  run_ms(14000);
  EXPECT_EQ(kit_modal_top(), c) << "the moves restarted the time-out";
  key(kKeyLeft);
  EXPECT_EQ(kit_modal_top(), nullptr);
  EXPECT_EQ(p->Timer1->Minor, 1) << "left keeps what was reported";
  // Opened again on the timer's choice.
  c = open_chooser(p);
  ASSERT_NE(c, nullptr);
  // Entry 2 is channel 10.1, the first after the two inputs, as chosen before the chooser was
  // closed.
  EXPECT_EQ(c->List->Selection(), 2);
}

TEST_F(SourceChannelChooser, AnAnalogueChannelShowsItsMajorOnlyAndAListLongerThanEightScrolls) {
  std::vector<guidatatest::Channel> map = {{3, -2, "ANALOG"}};
  // One analogue and nine digital channels, with the fixture's two inputs before them, make the 12
  // entries expected below.
  for (int32_t i = 1; i <= 9; ++i) map.push_back({20, i, "D"});
  guidatatest::set_map(map);
  MenuSystem::TimersMenu* p = open_page();
  ASSERT_NE(p, nullptr);
  p->Timer1->Source = 0;
  p->Timer1->Major = 20;
  p->Timer1->Minor = 9;
  Timers::SourceChannelPopup* c = open_chooser(p);
  ASSERT_NE(c, nullptr);
  Timers::SourceChannelList* l = c->List;
  ASSERT_EQ(l->Table->Count, 12);
  EXPECT_EQ(l->Selection(), 11) << "opened on the timer's channel, scrolled";
  // Entry 11 sits in the eighth and last row, so the first row shows entry 11 - 7 = 4.
  EXPECT_EQ(l->Top, 4);
  EXPECT_EQ(l->focus, l->Rows[7]);
  EXPECT_EQ(narrow(l->Rows[7]->Caption), "20-9");
  EXPECT_EQ(l->Rows[7]->DownArrow, 0) << "the last entry";
  EXPECT_EQ(l->Rows[0]->UpArrow, 1) << "entries above the first row";
  key(kKeyDown);
  EXPECT_EQ(l->Selection(), 11) << "down on the last entry moves nothing";
  // Eleven steps lead from entry 11 to entry 0, so the list must scroll back to the top on the
  // way.
  for (int i = 0; i < 11; ++i) key(kKeyUp);
  EXPECT_EQ(l->Selection(), 0);
  EXPECT_EQ(l->Top, 0);
  key(kKeyDown);
  key(kKeyDown);
  EXPECT_EQ(l->Selection(), 2);
  EXPECT_EQ(narrow(l->Rows[2]->Caption), "3") << "an analogue channel's major only";
  EXPECT_EQ(caption(p->SourceButton), "3");
  // The analogue channel keeps its -2 as minor in the timer, although its caption leaves the minor
  // out.
  EXPECT_EQ(p->Timer1->Minor, -2);
}

}  // namespace
