// The confirmation dialog in the main screen as its creators show it
// (dialogs_testing.h): the order of its slots and its removal, the close on
// the left button, the left key, a dismissing key and the time-out on the
// manual clock, the relayout of a wrapping question and title, the notice.
#include "tvapp/gui/dialogs/verify_popup.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tvapp/gui/app/gui_keys.h"
#include "tvapp/gui/dialogs/dialogs_testing.h"
#include "tvapp/gui/screen/active_app.h"

namespace {

// What the slots saw, in order: the slot's name and whether the dialog
// still hung in the main screen then.
std::vector<std::string> g_log;
// The screen that note_slot searches for the dialog. A test has to set it before any slot can run,
// since with null every entry would read "gone".
MainApp::ActiveApp* g_app = nullptr;

// The name is a template argument because a slot function receives just its receiver and the
// sender. Such an argument needs an object with static storage, hence the named arrays below
// instead of plain literals.
template <const char* kName>
void note_slot(XObject*, XObject* sender) {
  const auto* d = static_cast<const Core::View*>(sender);
  bool shown = false;
  // Looks through the screen's direct children, which is where Add puts the dialog.
  for (const Core::View* c = g_app ? g_app->first : nullptr; c; c = c->next) shown = shown || c == d;
  g_log.push_back(std::string(kName) + (shown ? " shown" : " gone"));
}
constexpr char kRight[] = "right", kRightDeferred[] = "right deferred", kLeft[] = "left",
               kLeftDeferred[] = "left deferred";

// The wording matters: at the question's width this text wraps to two lines and the next one to
// four, and the layout test counts on both.
const char kLongQuestion[] = "Reset every picture setting to its factory value now?";
const char kFourLines[] =
    "Every picture setting of every input goes back to its factory value: brightness, contrast, colour, tint, "
    "sharpness, noise reduction and colour temperature. Reset them all now?";

class VerifyDialogTest : public dialogstest::DialogBoard {
 protected:
  void SetUp() override {
    dialogstest::DialogBoard::SetUp();
    // The log is global and outlives a test, so entries of an earlier one would otherwise show up
    // in the next.
    g_log.clear();
  }
  // A question as the reset handles ask it: texts, a right slot and the
  // deferred one, the main screen's remove method, centred, added, modal.
  VerifyPopup::VerifyDialog* question(const char* text = "Reset?") {
    MainApp::ActiveApp* a = open();
    if (!a) return nullptr;
    g_app = a;
    auto* d = static_cast<VerifyPopup::VerifyDialog*>(kit_new(&VerifyPopup::VerifyDialogClass, nullptr));
    d->SetTitle(kit_string_c("Reset"));
    d->SetLeftButtonText(kit_string_c("Keep the settings."));
    d->SetRightButtonText(kit_string_c("Reset the settings."));
    d->SetMessage(kit_string_c(text));
    d->RightSlot = kit_slot(app_, note_slot<kRight>);
    d->RightDeferredSlot = kit_slot(app_, note_slot<kRightDeferred>);
    d->LeftSlot = kit_slot(app_, note_slot<kLeft>);
    d->LeftDeferredSlot = kit_slot(app_, note_slot<kLeftDeferred>);
    // With this slot set, Close ends the modal state and the screen removes the dialog; without it
    // the dialog would take itself out of its group.
    d->closed = kit_slot(a, MainApp::ActiveApp::OnNoticeClosed);
    // Centred after the message is set, so the position is worked out from the final height.
    VerifyPopup::centre_on_canvas(d);
    a->Add(d);
    kit_modal_begin(d);
    kit_pass();
    return d;
  }
};

TEST_F(VerifyDialogTest, TheRightSlotRunsWhileShownThenTheDialogGoesThenTheDeferredSlot) {
  VerifyPopup::VerifyDialog* d = question();
  ASSERT_NE(d, nullptr);
  EXPECT_EQ(kit_modal_top(), d);
  EXPECT_EQ(d->focus, d->LeftButton) << "the left button first";
  key(kKeyRight);
  EXPECT_EQ(d->focus, d->RightButton);
  key(kKeyEnter);
  // The middle entry comes from Close, which raises the left deferred slot whichever button was
  // chosen. The last was posted, so it arrives after the removal.
  EXPECT_EQ(g_log, (std::vector<std::string>{"right shown", "left deferred shown", "right deferred gone"}));
  EXPECT_FALSE(holds(g_app, d));
  EXPECT_EQ(kit_modal_top(), nullptr);
}

TEST_F(VerifyDialogTest, EveryCloseSignalsTheLeftDeferredSlotAndNoneARightOne) {
  struct Case {
    const char* what;
    std::vector<uint16_t> keys;
    uint64_t wait_ms;
    std::vector<std::string> log;
  };
  // Only the left button logs three entries, since it raises its own slot, closes and then posts
  // the deferred one. The other ways out go straight to Close and leave its single signal.
  const Case cases[] = {
      {"the left button", {1}, 0, {"left shown", "left deferred shown", "left deferred gone"}},
      {"the left key on the left button", {6}, 0, {"left deferred shown"}},
      {"MENU", {3}, 0, {"left deferred shown"}},
      {"the time-out", {}, 15000, {"left deferred shown"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    g_log.clear();
    VerifyPopup::VerifyDialog* d = question();
    ASSERT_NE(d, nullptr);
    for (uint16_t k : c.keys) key(k);
    if (c.wait_ms) {
      // Stops at 14,900 ms with the dialog still open; the next 100 ms reach the limit.
      run_ms(c.wait_ms - 100);
      EXPECT_TRUE(holds(g_app, d)) << "open until the 15,000th ms";
      run_ms(100);
    }
    EXPECT_EQ(g_log, c.log);
    EXPECT_FALSE(holds(g_app, d));
    if (c.keys == std::vector<uint16_t>{3}) {
      EXPECT_NE(g_app->menuSystem, nullptr) << "MENU went on to the owner";
    }
    // Each case needs a fresh screen, so the old one is taken down and the kit started over.
    // `g_app` is out of date from here until question() stores the new screen.
    MainApp_Root_SetViews(nullptr);
    kit_shutdown();
    MainScreen_Install();
  }
}

TEST_F(VerifyDialogTest, TheLeftKeyOnTheRightButtonOnlyMovesTheFocusAndRestartsTheTimeOut) {
  VerifyPopup::VerifyDialog* d = question();
  ASSERT_NE(d, nullptr);
  // Without a restart by the two keys, the time-out would come 5,000 ms into the wait of 14,900
  // that follows.
  run_ms(10000);
  key(kKeyRight);
  key(kKeyLeft);
  EXPECT_EQ(d->focus, d->LeftButton);
  EXPECT_TRUE(holds(g_app, d));
  run_ms(14900);
  EXPECT_TRUE(holds(g_app, d)) << "15,000 ms from the left key";
  key(kKeyUp);  // Up and Down restart nothing
  key(kKeyDown);
  // Completes the 15,000 ms since the Left key. Had Up or Down restarted the timer, the dialog
  // would still be open here.
  run_ms(100);
  EXPECT_FALSE(holds(g_app, d));
  EXPECT_EQ(g_log, std::vector<std::string>{"left deferred shown"});
}

TEST_F(VerifyDialogTest, TheMessageLineShowsTheFocusedButtonsHelpText) {
  VerifyPopup::VerifyDialog* d = question();
  ASSERT_NE(d, nullptr);
  // The help texts were replaced after Init had focused the left button, so the line has to show
  // the new text and not the one from creation.
  EXPECT_TRUE(kit_string_equal(d->Message, kit_string_c("Keep the settings.")));
  key(kKeyRight);
  EXPECT_TRUE(kit_string_equal(d->Message, kit_string_c("Reset the settings.")));
}

TEST_F(VerifyDialogTest, AQuestionFitsTheDialogToItsLinesAndMovesBothButtonsByTheDifference) {
  ASSERT_NE(open(), nullptr);
  auto* d = static_cast<VerifyPopup::VerifyDialog*>(kit_new(&VerifyPopup::VerifyDialogClass, nullptr));
  // The creation layout's 120 - 57, before any message turns on the automatic height.
  EXPECT_EQ(kit_view_height(d->QuestionView), 63);
  const int32_t height = kit_view_height(d), left = d->LeftButton->bounds.y1, right = d->RightButton->bounds.y1;
  const int32_t line = kit_text_line_height(d->QuestionView);
  struct Case {
    const char* text;
    int32_t lines;
  };
  // From the question view's 63, then from the height the one before left.
  const Case cases[] = {{kLongQuestion, 2}, {kFourLines, 4}, {"Reset?", 1}, {kLongQuestion, 2}};
  // One dialog goes through all the cases, so the expected change is counted from 63 each time.
  // With a line height of h, going from two lines to four adds 2h to the earlier 2h - 63, which
  // makes 4h - 63: the steps add up without drift.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.lines);
    d->SetMessage(kit_string_c(c.text));
    const int32_t lines = kit_view_height(d->QuestionView);
    EXPECT_EQ(lines, c.lines * line);
    // 340 is the question's width, 360 - 20.
    EXPECT_EQ(lines, kit_multiline_height(d->QuestionView, 340)) << "its wrapped lines at its width";
    const int32_t change = lines - 63;
    EXPECT_EQ(kit_view_height(d), height + change);
    EXPECT_EQ(d->LeftButton->bounds.y1, left + change);
    EXPECT_EQ(d->RightButton->bounds.y1, right + change);
    EXPECT_EQ(d->bounds.y1, 0) << "the top-left corner kept";
  }
  // Together the two limits hold the line height between 16 and 31, so the cases really cover both
  // a shrinking and a growing dialog.
  EXPECT_LT(2 * line, 63) << "two lines of the dialog font shrink it";
  EXPECT_GT(4 * line, 63) << "four grow it";
}

TEST_F(VerifyDialogTest, ATwoLineTitleMovesTheQuestionAndBothButtonsDown) {
  ASSERT_NE(open(), nullptr);
  auto* d = static_cast<VerifyPopup::VerifyDialog*>(kit_new(&VerifyPopup::VerifyDialogClass, nullptr));
  const int32_t height = kit_view_height(d), question_y = d->QuestionView->bounds.y1, left = d->LeftButton->bounds.y1;
  d->SetTitle(kit_string_c("Reset the picture settings of every input to their factory values"));
  EXPECT_EQ(kit_view_height(d), height + SkinBin::kTitleGrowth);
  EXPECT_EQ(d->QuestionView->bounds.y1, question_y + SkinBin::kTitleGrowth);
  EXPECT_EQ(d->LeftButton->bounds.y1, left + SkinBin::kTitleGrowth);
  // Compared with the left button's old position, as both buttons start at the same height.
  EXPECT_EQ(d->RightButton->bounds.y1, left + SkinBin::kTitleGrowth);
}

TEST_F(VerifyDialogTest, ANoticeHasOneCentredButtonThatOkCloses) {
  MainApp::ActiveApp* a = open();
  ASSERT_NE(a, nullptr);
  g_app = a;
  auto* d = static_cast<VerifyPopup::VerifyDialog*>(kit_new(&VerifyPopup::VerifyDialogClass, nullptr));
  d->SetMode(1);
  VerifyPopup::centre_on_canvas(d);
  EXPECT_EQ(d->bounds.x1, 290);
  EXPECT_EQ(d->bounds.y1, 165);
  d->SetTitle(kit_string_c("Notice"));
  d->SetMessage(kit_string_c(kLongQuestion));
  d->SetLeftButtonText(kit_string_c("Close the notice."));
  // LeftSlot is left unset, so the button's immediate signal adds nothing to the log.
  d->LeftDeferredSlot = kit_slot(app_, note_slot<kLeftDeferred>);
  d->closed = kit_slot(a, MainApp::ActiveApp::OnNoticeClosed);
  a->Add(d);
  kit_modal_begin(d);
  kit_pass();
  EXPECT_EQ(d->LeftButton->bounds.x1, 110) << "(380 - 160) / 2";
  EXPECT_FALSE(kit_view_shown(d->RightButton));
  EXPECT_EQ(d->bounds.y1, 165) << "centred before its message grew it";
  // The dialog is now 500 wide, and SetBounds centres the button again: (500 - 160) / 2 = 170.
  kit_set_bounds(d, {100, 100, 600, 400});
  EXPECT_EQ(d->LeftButton->bounds.x1, 170) << "still centred at another size";
  // Right finds no enabled second button, and Up and Down are consumed by the dialog, so none of
  // the three may move the focus or close the notice.
  for (uint16_t k : {kKeyRight, kKeyUp, kKeyDown}) {
    key(k);
    EXPECT_EQ(d->focus, d->LeftButton) << k;
    EXPECT_EQ(kit_modal_top(), d) << k;
  }
  EXPECT_TRUE(g_log.empty());
  key(kKeyEnter);
  EXPECT_FALSE(holds(a, d));
  EXPECT_EQ(g_log, (std::vector<std::string>{"left deferred shown", "left deferred gone"}))
      << "the close's, then the button's posted one";
}

}  // namespace
