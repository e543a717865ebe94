// The source list, the caption and sleep pop-ups and the sleep reminder,
// opened by the main screen's keys (popups_testing.h), on the manual clock.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/steps/step_journal.h"
#include "tvapp/gui/app/gui_events.h"
#include "tvapp/gui/app/gui_keys.h"
#include "tvapp/gui/app/persistent_data.h"
#include "tvapp/gui/data/gui_data_testing.h"
#include "tvapp/gui/popups/cc_popup.h"
#include "tvapp/gui/popups/input_popup.h"
#include "tvapp/gui/popups/popups_testing.h"
#include "tvapp/gui/popups/sleep_popup.h"
#include "tvapp/gui/kit/kit_loop.h"
#include "tvapp/gui/kit/kit_string.h"
#include "tvapp/gui/screen/active_app.h"

namespace {

using guidatatest::g_mw;
using popupstest::g_win;

// One byte per character, enough for the ASCII captions and settings compared here.
std::string utf8(const Core::String* s) {
  std::string out;
  for (uint32_t i = 0; i < kit_string_length(s); ++i) out += static_cast<char>(kit_string_at(s, i));
  return out;
}

// Fixture for the source list. The sources' types come from g_mw.source_types and their labels
// from the settings text handed to open(), so both are prepared before INPUT builds the list.
class SourcePopUpTest : public popupstest::PopupBoard {
 protected:
  InputPopUp::InputPopUp* input(MainApp::ActiveApp* a) {
    return kit_as<InputPopUp::InputPopUp>(a->quickPopup, InputPopUp::InputPopUpClass);
  }
  // The cast is unchecked and relies on the source list holding InputSourceButton rows; k counts
  // the listed rows and is not a source number once a source is left out.
  static InputPopUp::InputSourceButton* row(InputPopUp::InputPopUp* p, int32_t k) {
    return static_cast<InputPopUp::InputSourceButton*>(CyclingMenu::row_at(p, k));
  }
  // The captions from top to bottom, so one comparison checks which sources are listed, their
  // order and their names.
  static std::vector<std::string> captions(InputPopUp::InputPopUp* p) {
    std::vector<std::string> out;
    for (int32_t k = 0; k < CyclingMenu::row_count(p); ++k) out.push_back(utf8(row(p, k)->Caption));
    return out;
  }
  // Sends a device name for an HDMI port through the normal event dispatch, as if it came from the
  // set. The port counts from 0.
  void cec(uint32_t port, const char* name) {
    auto* e = static_cast<Events::HDMICECEvent*>(kit_new(&Events::HDMICECEventClass, nullptr));
    e->Word = port;
    e->Text = kit_string_c(name);
    dispatch(e);
  }
};

// Source 2 is current although it is skipped, so the list opens on it. INPUT passes over skipped
// sources: the first press goes from 2 to 0, and the next two come round to 0 again. Skipped rows
// stay in the list and are marked by their grey text.
TEST_F(SourcePopUpTest, InputWithAllButOneSourceSkippedAlwaysReturnsToItAndTheSkippedRowsAreGrey) {
  g_mw.source_types = {1, 5, 5, 5};
  g_mw.source[0] = 2;
  MainApp::ActiveApp* a = open(
      "[SetupStep]=<9>\n[Source1Label]=<Tuner>\n[Source2Label]=<SKIP>\n[Source3Label]=<SKIP>\n[Source4Label]=<SKIP>\n");
  ASSERT_NE(a, nullptr);
  key(kKeyInput);
  InputPopUp::InputPopUp* p = input(a);
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(kittest::corners(p->bounds), (kittest::Corners{50, 50, 230, 50 + 4 * 40 + 20}));
  EXPECT_EQ(captions(p), (std::vector<std::string>{"Tuner", "SKIP", "SKIP", "SKIP"}));
  EXPECT_EQ(p->focus, row(p, 2)) << "the current source";
  EXPECT_NE(row(p, 0)->TextColorNormal, InputPopUp::kSkippedTextColour);
  for (int32_t k = 1; k < 4; ++k) {
    EXPECT_EQ(row(p, k)->TextColorNormal, InputPopUp::kSkippedTextColour) << k;
    // Rows are 40 high below a margin of 10: row 1 covers 50 to 90, row 3 covers 130 to 170.
    EXPECT_EQ(kittest::corners(row(p, k)->bounds), (kittest::Corners{10, 10 + 40 * k, 170, 50 + 40 * k}));
  }
  // The ends of the list: no up arrow on the first row and no down arrow on the last.
  EXPECT_EQ(row(p, 0)->UpArrow, 0);
  EXPECT_EQ(row(p, 0)->FirstRow, 1);
  EXPECT_EQ(row(p, 3)->DownArrow, 0);
  for (int i = 0; i < 3; ++i) {
    key(kKeyInput);
    EXPECT_EQ(g_mw.source[0], 0) << "press " << i;
    EXPECT_EQ(p->focus, row(p, 0));
    EXPECT_EQ(a->quickPopup, p) << "INPUT keeps it open";
  }
  // The source left is in the store, not in the settings file until the next save.
  EXPECT_EQ(utf8(PersistentData::PersistentData::GetValue(app_->settings, kit_string_c("PreviousSource"))), "2");
  // The value is still 2 after three presses: the two that went from source 0 to itself did not
  // replace it by 0.
  EXPECT_EQ(stored("PreviousSource"), "(none)");
  // Saved by hand to show that the entry was merely waiting for a save.
  app_->settings->Save();
  EXPECT_EQ(stored("PreviousSource"), "2");
}

// A hidden source gets no row, so row and source numbers differ: the rows are sources 0, 2 and 3.
// Two Downs focus row 2, and OK has to switch to source 3, not 2.
TEST_F(SourcePopUpTest, OkSwitchesToTheRowsSourceAndClosesAndTheHiddenAndUnavailableSourcesAreNotListed) {
  g_mw.source_types = {1, 5, 5, 5};
  MainApp::ActiveApp* a = open(
      "[SetupStep]=<9>\n[Source1Label]=<Tuner>\n[Source2Label]=<<Hidden>>\n[Source3Label]=<Game>\n[Source4Label]=<DVD>"
      "\n");
  ASSERT_NE(a, nullptr);
  key(kKeyInput);
  InputPopUp::InputPopUp* p = input(a);
  ASSERT_NE(p, nullptr);
  // The label of source 1 is "<Hidden>"; the outer pair of angle brackets in the settings text
  // encloses the value.
  EXPECT_EQ(captions(p), (std::vector<std::string>{"Tuner", "Game", "DVD"}));
  EXPECT_EQ(kit_view_height(p), 3 * 40 + 20);
  key(kKeyDown);
  key(kKeyDown);
  // Moving is separate from switching: the source changes on OK, unlike INPUT, which switches with
  // each step.
  EXPECT_EQ(g_mw.source[0], 0) << "Down switches nothing";
  key(kKeyEnter);
  EXPECT_EQ(g_mw.source[0], 3);
  EXPECT_EQ(a->quickPopup, nullptr);
  // The source that was left, 0, is remembered on OK too.
  EXPECT_EQ(utf8(PersistentData::PersistentData::GetValue(app_->settings, kit_string_c("PreviousSource"))), "0");
}

// Tries the three origins of a caption in one list. InputName counts from 0 and SourceLabel from
// 1, so InputName1 names the second row and Source3Label the third. The first row has neither and
// gets its number, counted from 1.
TEST_F(SourcePopUpTest, AnInputWithoutALabelIsNamedByItsDefaultNameElseByItsNumberAndTheDumpShowsTheCaptions) {
  MainApp::ActiveApp* a = open("[SetupStep]=<9>\n[InputName1]=<Cable>\n[Source3Label]=<Game>\n");
  ASSERT_NE(a, nullptr);
  key(kKeyInput);
  InputPopUp::InputPopUp* p = input(a);
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(captions(p), (std::vector<std::string>{"Input 1", "Cable", "Game"}));
  const std::string dump = kit_dump();
  // The height in the dump is 190 - 50 = 140, three rows of 40 and 20 of margins.
  for (const char* line : {"InputPopUp::InputPopUp (50, 50, 230, 190) focus", "\"Input 1\"", "\"Cable\"", "\"Game\""})
    EXPECT_NE(dump.find(line), std::string::npos) << line << "\n" << dump;
}

// The source is the first HDMI source plus the port. Here that is source 2, so port 0 means source
// 2, port 1 the hidden source 3 and port 2 the skipped source 4. Just the first of them may take
// the device's name.
TEST_F(SourcePopUpTest, AnHdmiNameRenamesTheRowOfTheFirstHdmiSourcePlusThePortButNotAHiddenOne) {
  g_mw.source_types = {1, 2, 5, 5, 5};
  MainApp::ActiveApp* a = open(
      "[SetupStep]=<9>\n[Source1Label]=<Tuner>\n[Source2Label]=<AV>\n[Source3Label]=<HDMI 1>\n"
      "[Source4Label]=<<Hidden>>\n[Source5Label]=<SKIP>\n");
  ASSERT_NE(a, nullptr);
  key(kKeyInput);
  InputPopUp::InputPopUp* p = input(a);
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(captions(p), (std::vector<std::string>{"Tuner", "AV", "HDMI 1", "SKIP"}));
  // Sent while the list is open: the caption changes in place and the pop-up stays.
  cec(0, "Player");
  EXPECT_EQ(captions(p), (std::vector<std::string>{"Tuner", "AV", "Player", "SKIP"})) << "port 0: source 2";
  cec(1, "Console");
  cec(2, "Recorder");
  EXPECT_EQ(captions(p), (std::vector<std::string>{"Tuner", "AV", "Player", "SKIP"}))
      << "the hidden source 3 and the skipped source 4 keep theirs";
  EXPECT_EQ(a->quickPopup, p);
}

// Unlike the main window's list, which shows skipped sources in grey, this one drops them. Of four
// sources, 1 cannot be shown in the second window and 2 is skipped, so 0 and 3 remain.
TEST_F(SourcePopUpTest, TheSecondWindowsListLeavesOutTheSkippedAndTheSourcesItCannotShow) {
  g_mw.source_types = {1, 5, 5, 5};
  g_win.notInWindow1 = {1};
  MainApp::ActiveApp* a = open(
      "[SetupStep]=<9>\n[Source1Label]=<Tuner>\n[Source2Label]=<Game>\n[Source3Label]=<SKIP>\n[Source4Label]=<DVD>\n");
  ASSERT_NE(a, nullptr);
  auto* p = static_cast<InputPopUp::InputPopUp*>(kit_new(&InputPopUp::InputPopUpClass, nullptr));
  ASSERT_NE(p, nullptr);
  // The window and the owner are set before Populate, which builds the rows for that window.
  p->SecondWindow = 1;
  p->OwnerView = a;
  a->Add(p);
  p->Populate();
  EXPECT_EQ(captions(p), (std::vector<std::string>{"Tuner", "DVD"}));
  // With no row for the window's current source, the focus falls on the first one.
  EXPECT_EQ(p->focus, row(p, 0)) << "the second window's source 1 is not listed";
  // The pop-up was added by hand and not opened by a key, so it has to be given the focus before
  // keys can reach it.
  kit_focus(p);
  key(kKeyDown);
  key(kKeyEnter);
  // Row 1 is source 3. It goes to window 1, and the line below checks that the main window was
  // left alone.
  EXPECT_EQ(g_mw.source[1], 3);
  EXPECT_EQ(g_mw.source[0], 0);
  EXPECT_FALSE(holds(a, p));
}

// One INPUT press does two things: the second window's list closes itself, and the same key goes
// on to the main screen, which opens its own list.
TEST_F(SourcePopUpTest, InputOnTheSecondWindowsListClosesItAndPassesTheKeyOn) {
  MainApp::ActiveApp* a = open();
  ASSERT_NE(a, nullptr);
  auto* p = static_cast<InputPopUp::InputPopUp*>(kit_new(&InputPopUp::InputPopUpClass, nullptr));
  ASSERT_NE(p, nullptr);
  p->SecondWindow = 1;
  p->OwnerView = a;
  a->Add(p);
  p->Populate();
  kit_focus(p);
  key(kKeyInput);
  EXPECT_FALSE(holds(a, p)) << "closed";
  // The list added by hand is not the screen's quickPopup, so what is found here is the one the
  // key opened.
  InputPopUp::InputPopUp* main = input(a);
  ASSERT_NE(main, nullptr) << "the main screen took INPUT: its own source list";
  EXPECT_NE(main, p);
  EXPECT_EQ(main->SecondWindow, 0);
}

// ---- The caption pop-up -----------------------------------------------------------------------

class CaptionPopUpTest : public popupstest::PopupBoard {
 protected:
  // Null if the quick pop-up is of another kind.
  CCPopUp::CCPopUp* cc(MainApp::ActiveApp* a) { return kit_as<CCPopUp::CCPopUp>(a->quickPopup, CCPopUp::CCPopUpClass); }
};

// CAPTION moves, applies and wraps: from 1 the presses give 2, 0, 1, 2. Up and Down change just
// the pop-up's Mode, stop at the ends, and leave the display mode alone until OK.
TEST_F(CaptionPopUpTest, CaptionStepsAndAppliesWrappingUpAndDownOnlyMove) {
  g_win.captionDisplay = 1;
  MainApp::ActiveApp* a = open();
  ASSERT_NE(a, nullptr);
  key(kKeyCaption);
  CCPopUp::CCPopUp* p = cc(a);
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(kittest::corners(p->bounds), (kittest::Corners{50, 90, 240, 230}));
  EXPECT_EQ(p->focus, p->Rows[1]);
  // Row 2 starts at 10 + 2 * 40 = 90.
  EXPECT_EQ(kittest::corners(p->Rows[2]->bounds), (kittest::Corners{10, 90, 180, 130}));
  std::vector<uint32_t> modes;
  for (int i = 0; i < 4; ++i) {
    key(kKeyCaption);
    modes.push_back(g_win.captionDisplay);
  }
  EXPECT_EQ(modes, (std::vector<uint32_t>{2, 0, 1, 2}));
  EXPECT_EQ(a->quickPopup, p);
  key(kKeyDown);
  EXPECT_EQ(p->Mode, 2) << "not beyond the last row";
  // Three Ups from row 2 for two rows: the third finds row 0 and stays there.
  key(kKeyUp);
  key(kKeyUp);
  key(kKeyUp);
  EXPECT_EQ(p->Mode, 0);
  EXPECT_EQ(g_win.captionDisplay, 2u) << "Up and Down apply nothing";
  key(kKeyEnter);
  EXPECT_EQ(g_win.captionDisplay, 0u);
  EXPECT_EQ(a->quickPopup, nullptr);
}

// Three openings on the same set: a refused read hides the mode 1 behind it and gives row 0, a
// mode beyond the rows gives no focus, and a valid mode 2 shows that neither case leaves anything
// behind.
TEST_F(CaptionPopUpTest, AFailedReadIsModeZeroAndAModeOutOfRangeFocusesNoRow) {
  struct Case {
    // What the middleware answers to the read; 0 is success.
    int32_t answer;
    uint32_t mode;
    int32_t row;  // -1 none
  };
  for (const Case& c : {Case{2, 1, 0}, Case{0, 7, -1}, Case{0, 2, 2}}) {
    g_win.captionAnswer = c.answer;
    g_win.captionDisplay = c.mode;
    // The first pass opens the set and the later ones reuse it, since the middleware is asked
    // again each time the pop-up opens.
    MainApp::ActiveApp* a = app_ ? app_->activeApp : open();
    ASSERT_NE(a, nullptr);
    key(kKeyCaption);
    CCPopUp::CCPopUp* p = cc(a);
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(p->focus, c.row < 0 ? nullptr : p->Rows[c.row]) << c.answer << " " << c.mode;
    if (c.row < 0) {
      key(kKeyDown);
      EXPECT_EQ(p->focus, p->Rows[0]) << "Down without a focused row: the first";
      EXPECT_EQ(p->Mode, 0);
    }
    // Closes the pop-up, so that CAPTION in the next pass opens a new one instead of stepping this
    // one.
    key(kKeyLeft);
    EXPECT_EQ(a->quickPopup, nullptr);
  }
}

// Down comes 4,000 ms after the opening and starts the five seconds anew. 4,500 ms later the
// pop-up is still there, 8,500 ms after it opened; at 5,100 ms after Down it is gone. The row
// reached by Down is not applied.
TEST_F(CaptionPopUpTest, ThePopUpClosesFiveSecondsAfterTheLastKeyApplyingNothing) {
  MainApp::ActiveApp* a = open();
  ASSERT_NE(a, nullptr);
  key(kKeyCaption);
  ASSERT_NE(cc(a), nullptr);
  run_ms(4000);
  key(kKeyDown);
  run_ms(4500);
  EXPECT_NE(a->quickPopup, nullptr) << "restarted by Down";
  run_ms(600);
  EXPECT_EQ(a->quickPopup, nullptr);
  EXPECT_EQ(steps::count("TMW_SetCaptionDisplay"), 0u);
}

// ---- The sleep pop-up and the reminder --------------------------------------------------------

class SleepPopUpTest : public popupstest::PopupBoard {
 protected:
  SleepPopup::SleepPopup* sleep(MainApp::ActiveApp* a) {
    return kit_as<SleepPopup::SleepPopup>(a->quickPopup, SleepPopup::SleepPopupClass);
  }
  // The reminder is a modal dialog and not the screen's quick pop-up, so it is looked up at the
  // top of the modal stack; with no reminder there the result is null.
  SleepPopup::SleepReminder* reminder() {
    return kit_as<SleepPopup::SleepReminder>(kit_modal_top(), SleepPopup::SleepReminderClass);
  }
};

// Without a timer, row 0, the one that keeps a running timer, is left out, yet the numbering
// stays: the six rows are 1 to 6. It opens on row 1, off; five presses go through 15, 30, 45, 60
// and 90 minutes, and the sixth wraps to off.
TEST_F(SleepPopUpTest, SleepSixTimesWithoutATimerGivesFifteenToNinetyMinutesThenOff) {
  MainApp::ActiveApp* a = open();
  ASSERT_NE(a, nullptr);
  key(kKeySleep);
  SleepPopup::SleepPopup* p = sleep(a);
  ASSERT_NE(p, nullptr);
  // 260 high: six rows of 40 and 20 of margins.
  EXPECT_EQ(kittest::corners(p->bounds), (kittest::Corners{50, 90, 240, 350})) << "laid out after the placement";
  // The navigator's arrows round the focused row stay inside the pop-up, off its edge (its frame's last 4 pixels).
  ASSERT_NE(p->Navigator, nullptr);
  EXPECT_LE(p->Navigator->bounds.x2, kit_view_width(p) - 4) << "the arrows beside the rows, inside the pop-up";
  EXPECT_EQ(CyclingMenu::row_count(p), 6);
  EXPECT_EQ(p->focus, p->Rows[1]) << "off";
  // Row 6 is the sixth one shown, so its top is 10 + 5 * 40 = 210.
  EXPECT_EQ(kittest::corners(p->Rows[6]->bounds), (kittest::Corners{10, 210, 170, 250}));
  EXPECT_EQ(p->RemainingView, nullptr);
  std::vector<int32_t> minutes;
  for (int i = 0; i < 6; ++i) {
    key(kKeySleep);
    minutes.push_back(app_->sleepMinutes);
  }
  EXPECT_EQ(minutes, (std::vector<int32_t>{15, 30, 45, 60, 90, 0}));
  EXPECT_EQ(a->quickPopup, p);
  EXPECT_EQ(app_->sleepTimer->enabled, 0);
}

// A running timer adds row 0 and the remaining time, so the pop-up is larger and its rows are 35
// high instead of 40. Opening on row 0 means that a plain OK leaves the timer as it is.
TEST_F(SleepPopUpTest, OpenedWithATimerRunningItShowsSevenRowsOnRowZeroWhichKeepsTheTimer) {
  MainApp::ActiveApp* a = open();
  ASSERT_NE(a, nullptr);
  // Set on the application directly, so the pop-up meets a timer it did not start.
  app_->SetSleepTimer(30);
  key(kKeySleep);
  SleepPopup::SleepPopup* p = sleep(a);
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(kittest::corners(p->bounds), (kittest::Corners{50, 90, 500, 440}));
  EXPECT_EQ(CyclingMenu::row_count(p), 7);
  EXPECT_EQ(p->focus, p->Rows[0]);
  EXPECT_EQ(kittest::corners(p->Rows[3]->bounds), (kittest::Corners{20, 195, 430, 230}));
  ASSERT_NE(p->RemainingView, nullptr);
  EXPECT_EQ(utf8(p->RemainingView->String), "Time left: 30 min");
  key(kKeyDown);
  key(kKeyDown);
  EXPECT_EQ(p->Index, 2);
  EXPECT_EQ(app_->sleepMinutes, 30) << "Down applies nothing";
  // SLEEP moves from row 2 to row 3 and applies it. With row 1 as off and row 2 as 15 minutes, row
  // 3 is 30, the same value as before.
  key(kKeySleep);
  EXPECT_EQ(app_->sleepMinutes, 30) << "row 3: 30 minutes anew";
  EXPECT_EQ(utf8(p->RemainingView->String), "Time left: 30 min");
  // Four Ups from row 3: the list stops at row 0 and does not wrap.
  key(kKeyUp);
  key(kKeyUp);
  key(kKeyUp);
  key(kKeyUp);
  EXPECT_EQ(p->Index, 0);
  key(kKeyEnter);
  EXPECT_EQ(a->quickPopup, nullptr);
  EXPECT_EQ(app_->sleepMinutes, 30) << "row 0 keeps the timer";
  EXPECT_EQ(app_->sleepTimer->enabled, 1);
}

// The reminder appears when one minute of the timer is left, with the focus on Cancel, so a plain
// OK keeps the set on and clears the timer.
TEST_F(SleepPopUpTest, TheReminderOpensWithAMinuteLeftAndCancelKeepsTheSetOn) {
  MainApp::ActiveApp* a = open();
  ASSERT_NE(a, nullptr);
  app_->SetSleepTimer(15);
  // 200 ms before the fourteenth minute is over there is no reminder yet; the 300 ms below go 100
  // ms past it.
  run_ms(14 * 60 * 1000 - 200);
  EXPECT_EQ(reminder(), nullptr);
  run_ms(300);
  SleepPopup::SleepReminder* r = reminder();
  ASSERT_NE(r, nullptr) << "one minute left";
  EXPECT_EQ(app_->sleepMinutes, 1);
  EXPECT_EQ(kittest::corners(r->bounds), (kittest::Corners{150, 180, 550, 410}));
  EXPECT_EQ(r->focus, r->CancelButton);
  // Half of the last minute: long enough to outlast the pop-ups' time-outs, short enough to stay
  // before the end of the timer.
  run_ms(30 * 1000);
  EXPECT_EQ(reminder(), r) << "no time-out of its own";
  key(kKeyEnter);
  EXPECT_EQ(reminder(), nullptr);
  EXPECT_EQ(app_->sleepMinutes, 0);
  EXPECT_FALSE(holds(app_, r)) << "the root removed it";
  // Runs well past the time at which the fifteen minutes would have ended, to show that cancelling
  // stopped the timer as well as the dialog.
  run_ms(3 * 60 * 1000);
  EXPECT_EQ(steps::count("TMW_Standby"), 0u) << "the set stays on";
}

// Turning off takes a deliberate move to the other button and OK. The second half shows that
// leaving the dialog by a dismissing key counts as a cancel, even with the turn-off button
// focused.
TEST_F(SleepPopUpTest, TurnOffPutsTheSetIntoStandbyAtOnceAndADismissingKeyCancels) {
  MainApp::ActiveApp* a = open();
  ASSERT_NE(a, nullptr);
  app_->SetSleepTimer(15);
  run_ms(14 * 60 * 1000 + 100);
  SleepPopup::SleepReminder* r = reminder();
  ASSERT_NE(r, nullptr);
  // Cancel has the focus at first; Left moves to the button beside it and triggers nothing.
  key(kKeyLeft);
  EXPECT_EQ(r->focus, r->TurnOffButton);
  EXPECT_EQ(steps::count("TMW_Standby"), 0u);
  key(kKeyEnter);
  EXPECT_EQ(steps::count("TMW_Standby"), 1u) << "at once";
  EXPECT_EQ(app_->sleepMinutes, 0);
  EXPECT_EQ(reminder(), nullptr);
  // Past the end of the original timer: the count stays 1, so the standby is not sent a second
  // time.
  run_ms(2 * 60 * 1000);
  EXPECT_EQ(steps::count("TMW_Standby"), 1u);

  // A second timer on the same set. The journal is not cleared, so the standby from the first half
  // still counts as 1 below.
  app_->SetSleepTimer(15);
  run_ms(14 * 60 * 1000 + 100);
  r = reminder();
  ASSERT_NE(r, nullptr);
  key(kKeyLeft);
  key(kKeyLeft);  // on the turn-off button: the dialog's dismissal, which cancels
  EXPECT_EQ(reminder(), nullptr);
  EXPECT_EQ(app_->sleepMinutes, 0);
  run_ms(2 * 60 * 1000);
  EXPECT_EQ(steps::count("TMW_Standby"), 1u) << "cancelled, not turned off";
}

}  // namespace
