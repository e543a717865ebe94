// The clock's prompts and the timers' dialogs on their own in the main
// screen's root (dialogs_testing.h), without a page: the 12-hour clock both
// ways, the zone chooser's column and its focus, a choice without an owner,
// the date prompt's texts and its time-out kept by every key, the duration
// pop-up's fields, and the source and channel table's and list's bounds.
#include <gtest/gtest.h>

#include <string>

#include "tvapp/gui/app/gui_keys.h"
#include "tvapp/gui/dialogs/date_time_prompts.h"
#include "tvapp/gui/dialogs/dialogs_testing.h"
#include "tvapp/gui/dialogs/source_channel_popup.h"
#include "tvapp/gui/dialogs/timer_dialogs.h"

namespace {

// Exercises the clock and timer dialogs directly, with no page behind them, so most cases also
// show what a dialog does when it has no owner. The fixture opens a board, a dialog is added to
// its root and made modal, and the tests then send keys or let time run and look at focus, fields
// and the top modal view. The last test works on the source table and the list without showing
// either of them.
std::string narrow(const Core::String* s) {
  std::string out;
  for (uint32_t i = 0; i < kit_string_length(s); ++i) out += static_cast<char>(kit_string_at(s, i));
  return out;
}

class TimeDialogs : public dialogstest::DialogBoard {
 protected:
  // Gives null when the board does not open, so callers assert on the result before using it.
  template <typename T, typename C>
  T* show(C& cls) {
    if (!open()) return nullptr;
    auto* d = static_cast<T*>(kit_new(&cls, nullptr));
    kit_group_add(app_, d);
    kit_modal_begin(d);
    kit_pass();
    return d;
  }
};

TEST_F(TimeDialogs, TheTwelveHourClockBothWays) {
  struct Case {
    int32_t hour24;
    int32_t hour12;
    bool pm;
  };
  // The cases sit on both sides of the two turning points: hour 0 is 12 AM and hour 12 is 12 PM,
  // while 13 starts again at 1.
  const Case cases[] = {{0, 12, false}, {1, 1, false}, {11, 11, false}, {12, 12, true}, {13, 1, true}, {23, 11, true}};
  for (const Case& c : cases) {
    int32_t h = 0;
    Core::String* am_pm = DateTime::hour_to_12(c.hour24, &h);
    EXPECT_EQ(h, c.hour12) << c.hour24;
    EXPECT_EQ(narrow(am_pm), c.pm ? "PM" : "AM") << c.hour24;
    // Feeds the converted hour and its text straight back, so each case must survive the round
    // trip.
    EXPECT_EQ(DateTime::hour_to_24(h, am_pm), c.hour24);
  }
  EXPECT_EQ(DateTime::hour_to_24(7, kit_string_c("noon")), 0) << "neither text";
}

TEST_F(TimeDialogs, TheZoneChooserIsAColumnOfNineAndOpensOnItsZone) {
  ASSERT_NE(open(), nullptr);
  auto* z = static_cast<DateTime::TimeZonePopUp*>(kit_new(&DateTime::TimeZonePopUpClass, nullptr));
  ASSERT_NE(z, nullptr);
  // The zone has to be set before the chooser becomes modal, because the focus it opens with
  // depends on it; that is why show() is not used here. Zones count from 1, so zone 7 is
  // ZoneButtons[6].
  z->Zone = 7;
  kit_group_add(app_, z);
  kit_modal_begin(z);
  EXPECT_EQ(kittest::corners(z->bounds), (kittest::Corners{0, 0, 270, 400}));
  for (int32_t k = 1; k <= DateTime::kZones; ++k) {
    SkinBin::Button* b = z->ZoneButtons[static_cast<size_t>(k - 1)];
    // Rows are 40 pixels high: row 9 runs from 340 to 380 inside the height of 400.
    EXPECT_EQ(kittest::corners(b->bounds), (kittest::Corners{30, 20 + 40 * (k - 1), 240, 60 + 40 * (k - 1)}));
    EXPECT_EQ(b->UpArrow, k > 1);
    EXPECT_EQ(b->DownArrow, k < 9);
    EXPECT_EQ(b->LeftArrow, 1);
  }
  EXPECT_EQ(narrow(z->ZoneButtons[0]->Caption), "Alaska");
  EXPECT_EQ(z->focus, z->ZoneButtons[6]);
  key(kKeyDown);
  key(kKeyDown);
  key(kKeyDown);
  // Two presses go from index 6 to 8, and the third must leave the focus there.
  EXPECT_EQ(z->focus, z->ZoneButtons[8]) << "no wrap";
  key(kKeyEnter);
  EXPECT_EQ(kit_modal_top(), nullptr) << "a choice closes the chooser even without an owner";
}

TEST_F(TimeDialogs, TheDatePromptShowsADayWithoutALeadingZeroAndEveryKeyKeepsItOpen) {
  auto* d = show<DateTime::DatePrompt>(DateTime::DatePromptClass);
  ASSERT_NE(d, nullptr);
  // Month counts from 0, so 1 is February, while Day is shown as it stands.
  d->Month = 1;
  d->Day = 7;
  d->Year = 2024;
  d->Refresh();
  EXPECT_EQ(narrow(d->MonthField->Caption), "February");
  EXPECT_EQ(narrow(d->DayField->Caption), "7");
  EXPECT_EQ(narrow(d->YearField->Caption), "2024");
  EXPECT_EQ(d->Navigator->visible, 1) << "shown once the prompt has the focus";
  key(kKeyRight);
  key(kKeyRight);
  run_ms(14000);
  key(kKeyRight);  // nothing moves, but the time-out starts again
  EXPECT_EQ(d->focus, d->YearField);
  // By now 28,000 ms have passed since the first two keys, so the prompt is open only because the
  // Right that moved nothing restarted the 15,000 ms.
  run_ms(14000);
  EXPECT_EQ(kit_modal_top(), d);
  key(kKeyUp);
  EXPECT_EQ(d->Year, 2025) << "without an owner the prompt keeps its own values";
  run_ms(14000);
  EXPECT_EQ(kit_modal_top(), d);
  // Brings the wait since the Up key to 15,100 ms, just past the limit.
  run_ms(1100);
  EXPECT_EQ(kit_modal_top(), nullptr) << "15,000 ms after the last key";
}

TEST_F(TimeDialogs, TheDurationPopUpsFieldsAndItsLeftKey) {
  auto* d = show<Timers::DurationPopUp>(Timers::DurationPopUpClass);
  ASSERT_NE(d, nullptr);
  EXPECT_EQ(kittest::corners(d->bounds), (kittest::Corners{0, 0, 240, 160}));
  EXPECT_EQ(kittest::corners(d->HoursField->bounds), (kittest::Corners{50, 70, 100, 110}));
  EXPECT_EQ(kittest::corners(d->MinutesField->bounds), (kittest::Corners{142, 70, 192, 110}));
  EXPECT_EQ(d->HoursField->Maximum, 23);
  EXPECT_EQ(d->MinutesField->Maximum, 59);
  EXPECT_EQ(d->focus, d->HoursField);
  d->LoadTimer();  // without an owner: nothing
  key(kKeyUp);
  EXPECT_EQ(d->HoursField->Value, 1) << "a change without an owner goes nowhere";
  key(kKeyRight);
  // The second Right finds the minutes field focused already and must leave it so.
  key(kKeyRight);
  EXPECT_EQ(d->focus, d->MinutesField);
  key(kKeyLeft);
  EXPECT_EQ(d->focus, d->HoursField);
  key(kKeyLeft);
  EXPECT_EQ(kit_modal_top(), nullptr) << "left on the hours field closes";
}

TEST_F(TimeDialogs, TheSourceAndChannelTableStopsAtItsEntriesAndTheListScrollsWithinThem) {
  ASSERT_NE(open(), nullptr);
  auto* t = static_cast<Timers::SourceAndChannel*>(kit_new(&Timers::SourceAndChannelClass, nullptr));
  // No view holds the table, so it is registered as a root while it is being filled and removed
  // afterwards.
  kit_add_root(t);
  for (int32_t i = 0; i < Timers::kMaxEntries; ++i) ASSERT_EQ(t->Add(1, 0, 1, i), 1);
  EXPECT_EQ(t->Add(1, 0, 2, 0), 0) << "a full table takes no more";
  EXPECT_EQ(t->Count, Timers::kMaxEntries);
  kit_remove_root(t);
  auto* l = static_cast<Timers::SourceChannelList*>(kit_new(&Timers::SourceChannelListClass, nullptr));
  kit_add_root(l);
  const int32_t n = l->GetCount();  // the fixture's two inputs and four channels
  ASSERT_EQ(n, 6);
  struct Case {
    int32_t amount, mode, top;
  };
  // The cases run in sequence, each starting from the Top the one before left. With six entries
  // the last index is 5: 4 + 9 is cut to 5, mode 2 with -2 gives 5 - 2 = 3, -9 is cut to 0, and
  // the unknown mode 7 gives 0.
  const Case cases[] = {{3, 0, 3}, {1, 1, 4}, {9, 1, 5}, {-2, 2, 3}, {-9, 0, 0}, {4, 7, 0}};
  for (const Case& c : cases) {
    const int32_t before = l->Top;
    EXPECT_EQ(l->Scroll(c.amount, c.mode), c.top - before) << c.amount << " " << c.mode;
    EXPECT_EQ(l->Top, c.top);
  }
  // With no entries the upper limit is -1 and wins over the lower one, so Top goes from 0 to -1
  // and the answer is -1.
  l->Table->Count = 0;
  EXPECT_EQ(l->Scroll(0, 0), -1);
  EXPECT_EQ(l->Top, -1) << "an empty table";
  kit_remove_root(l);
}

}  // namespace
