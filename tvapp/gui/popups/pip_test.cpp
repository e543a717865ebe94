// Picture-in-picture: the command handler over the main screen and the menu
// system, the position dialog's corners and the size pop-up
// (popups_testing.h: the middleware's window entries in memory).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/steps/step_journal.h"
#include "tvapp/TMW/QE/api/tmw_api_system.h"
#include "tvapp/gui/app/gui_keys.h"
#include "tvapp/gui/app/persistent_data.h"
#include "tvapp/gui/data/gui_data_testing.h"
#include "tvapp/gui/popups/input_popup.h"
#include "tvapp/gui/popups/pip.h"
#include "tvapp/gui/popups/popups_testing.h"
#include "tvapp/gui/dialogs/verify_popup.h"
#include "tvapp/gui/kit/kit_string.h"
#include "tvapp/gui/menus/base/menu_system.h"
#include "tvapp/gui/screen/active_app.h"

namespace {

using guidatatest::g_mw;
using popupstest::g_win;

// Appends one char for each kit_string_at() value, which is enough for the plain ASCII texts
// compared here.
std::string utf8(const Core::String* s) {
  std::string out;
  for (uint32_t i = 0; i < kit_string_length(s); ++i) out += static_cast<char>(kit_string_at(s, i));
  return out;
}

class PipTest : public popupstest::PopupBoard {
 protected:
  // Stands in for the creator of the command object. The removal function is set for a menu owner
  // too, where show_over() takes its menu path first and does not read it.
  PIP::PIPCommandHandler* handler(XObject* owner) {
    auto* h = static_cast<PIP::PIPCommandHandler*>(kit_new(&PIP::PIPCommandHandlerClass, nullptr));
    h->Owner = owner;
    h->ScreenRemoveDialog = MainApp::ActiveApp::OnNoticeClosed;
    return h;
  }
  // Opens the menu by its key, as a user would; the result is null if it did not open, so each
  // test asserts it.
  MenuSystem::MenuSystem* menu(MainApp::ActiveApp* a) {
    key(kKeyMenu);
    return a->menuSystem;
  }
  // Uses a new handler for every command and then lets the kit run a pass, so that focus and modal
  // changes have settled before the checks.
  void command(XObject* owner, int32_t c) {
    handler(owner)->HandleCommand(c);
    kit_pass();
  }
  // Null when nothing is modal or when the top modal view is not a notice.
  VerifyPopup::VerifyDialog* notice() {
    return kit_as<VerifyPopup::VerifyDialog>(kit_modal_top(), VerifyPopup::VerifyDialogClass);
  }
};

TEST_F(PipTest, SwapWithTheDualWindowOffShowsTheNoticeNamingTheSwapAndTheKeyNeverReachesTheHandler) {
  MainApp::ActiveApp* a = open();
  ASSERT_NE(a, nullptr);
  // The dual-window mode is off here. The key is stopped by the main screen without any notice, so
  // the handler's own check can only be reached by calling it directly, as done below.
  key(kKeySwap);
  EXPECT_EQ(kit_modal_top(), nullptr) << "the main screen checks the mode first";
  EXPECT_EQ(steps::count("TMW_SwapWindows"), 0u);
  command(a, PIP::kCommandSwap);
  VerifyPopup::VerifyDialog* n = notice();
  ASSERT_NE(n, nullptr);
  EXPECT_EQ(n->Mode, 1);
  EXPECT_EQ(utf8(n->Title), "PIP - Swap");
  EXPECT_EQ(utf8(n->Question), "Turn picture-in-picture on first.");
  EXPECT_EQ(n->bounds.x1, (960 - kit_view_width(n)) / 2);
  EXPECT_EQ(n->parent, a) << "over the main screen";
  EXPECT_EQ(steps::count("TMW_SwapWindows"), 0u);
  key(kKeyEnter);
  EXPECT_EQ(kit_modal_top(), nullptr);
  // Shows that the closed slot ran: the notice is not only out of the modal state but also gone
  // from the screen's children.
  EXPECT_FALSE(holds(a, n));
  struct Case {
    int32_t command;
    const char* title;
  };
  // 99 is no known command. It still gets a notice, because the mode is checked before the
  // command, but its title is empty.
  for (const Case& c : {Case{PIP::kCommandSource, "PIP - Source"}, Case{PIP::kCommandPosition, "PIP - Position"},
                        Case{PIP::kCommandSize, "PIP - Size"}, Case{99, ""}}) {
    command(a, c.command);
    ASSERT_NE(notice(), nullptr) << c.command;
    EXPECT_EQ(utf8(notice()->Title), c.title);
    key(kKeyEnter);
  }
}

TEST_F(PipTest, TheSwapKeyWithTheDualWindowOnSwapsAndTheMenusOwnerClosesEveryLevel) {
  g_mw.dual = 1;
  MainApp::ActiveApp* a = open();
  ASSERT_NE(a, nullptr);
  key(kKeySwap);
  EXPECT_EQ(steps::count("TMW_SwapWindows"), 1u);
  // The two windows started with sources 0 and 1 and have exchanged them.
  EXPECT_EQ(g_mw.source[0], 1);
  EXPECT_EQ(g_mw.source[1], 0);
  EXPECT_EQ(kit_modal_top(), nullptr);
  MenuSystem::MenuSystem* m = menu(a);
  ASSERT_NE(m, nullptr);
  command(m, PIP::kCommandSwap);
  EXPECT_EQ(steps::count("TMW_SwapWindows"), 2u);
  EXPECT_EQ(a->menuSystem, nullptr) << "every menu level closed";
}

TEST_F(PipTest, WalkingTheCornersMovesTheSecondWindowAndUpOnCloseReturnsToTheShownCorner) {
  g_mw.dual = 1;
  // Set before the dialog is opened, because its Init reads the position to choose the first
  // focus.
  g_win.pipPosition = PIP::kTopLeft;
  MainApp::ActiveApp* a = open();
  ASSERT_NE(a, nullptr);
  MenuSystem::MenuSystem* m = menu(a);
  ASSERT_NE(m, nullptr);
  command(m, PIP::kCommandPosition);
  auto* d = kit_as<PIP::PIPPositionDialog>(kit_modal_top(), PIP::PIPPositionDialogClass);
  ASSERT_NE(d, nullptr);
  // The canvas place given by HandleCommand, not the bounds at 0, 0 that Init starts with.
  EXPECT_EQ(kittest::corners(d->bounds), (kittest::Corners{270, 75, 690, 465}));
  EXPECT_EQ(d->parent, m);
  EXPECT_EQ(d->focus, d->TopLeft);
  EXPECT_EQ(d->Screen->Style, Views::kBevelScreen);
  EXPECT_EQ(kittest::corners(d->Screen->bounds), (kittest::Corners{50, 80, 370, 260}));
  EXPECT_FALSE(kit_view_shown(m->MainPage)) << "the menu hidden while the dialog has the focus";
  key(kKeyUp);
  EXPECT_EQ(d->focus, d->TopLeft) << "nothing above";
  key(kKeyRight);
  key(kKeyDown);
  EXPECT_EQ(d->focus, d->BottomRight);
  // Three entries for two moves: the first comes from the focus given on opening. The Up press
  // that went nowhere adds none.
  EXPECT_EQ(g_win.positionsSet, (std::vector<uint32_t>{PIP::kTopLeft, PIP::kTopRight, PIP::kBottomRight}));
  // 9 is no position code, so the check below passes only if the call really writes the value.
  uint32_t now = 9;
  TMW_GetPipPosition(&now);
  EXPECT_EQ(now, PIP::kBottomRight);
  key(kKeyDown);
  EXPECT_EQ(d->focus, d->CloseButton);
  EXPECT_EQ(d->ShownPosition, PIP::kBottomRight);
  EXPECT_TRUE(kit_view_shown(d->Highlight));
  // Entry 3 of the highlight table, the bottom right corner.
  EXPECT_EQ(kittest::corners(d->Highlight->bounds), (kittest::Corners{254, 187, 342, 238}));
  key(kKeyUp);
  EXPECT_EQ(d->focus, d->BottomRight) << "the corner read when the close button got the focus";
  EXPECT_FALSE(kit_view_shown(d->Highlight));
  key(kKeyEnter);
  EXPECT_EQ(d->focus, d->CloseButton) << "OK on a corner";
  key(kKeyEnter);
  EXPECT_EQ(kit_modal_top(), nullptr) << "dismissed";
  EXPECT_FALSE(holds(m, d)) << "the menu system removed it";
  EXPECT_TRUE(kit_view_shown(m->MainPage));
  TMW_GetPipPosition(&now);
  EXPECT_EQ(now, PIP::kBottomRight) << "the last position stays";
}

TEST_F(PipTest, ThePositionDialogTimesOutAndIsDroppedOverTheMainScreen) {
  g_mw.dual = 1;
  MainApp::ActiveApp* a = open();
  ASSERT_NE(a, nullptr);
  // The position dialog asks for a menu-system parent, so with the main screen as owner nothing
  // opens, and no notice replaces it.
  command(a, PIP::kCommandPosition);
  EXPECT_EQ(kit_modal_top(), nullptr) << "a menu-system owner only";
  MenuSystem::MenuSystem* m = menu(a);
  ASSERT_NE(m, nullptr);
  command(m, PIP::kCommandPosition);
  auto* d = kit_as<PIP::PIPPositionDialog>(kit_modal_top(), PIP::PIPPositionDialogClass);
  ASSERT_NE(d, nullptr);
  EXPECT_EQ(d->focus, d->TopRight) << "position 0";
  // The dialog's Init sets no timeout of its own. It is still open at 14900 ms and gone at 15100,
  // so the inherited limit lies between the two.
  run_ms(14900);
  EXPECT_EQ(kit_modal_top(), d);
  run_ms(200);
  EXPECT_EQ(kit_modal_top(), nullptr);
}

TEST_F(PipTest, TheSizePopUpOpenedAtSizeTwoFocusesItsThirdButtonAndPressingItSetsTwoAndCloses) {
  g_mw.dual = 1;
  g_win.pipSize = 2;
  MainApp::ActiveApp* a = open();
  ASSERT_NE(a, nullptr);
  MenuSystem::MenuSystem* m = menu(a);
  ASSERT_NE(m, nullptr);
  command(m, PIP::kCommandSize);
  auto* d = kit_as<PIP::PIPSizePopup>(kit_modal_top(), PIP::PIPSizePopupClass);
  ASSERT_NE(d, nullptr);
  EXPECT_EQ(kittest::corners(d->bounds), (kittest::Corners{290, 160, 480, 340}));
  // The size code is the button's index, so 2 is the third button.
  EXPECT_EQ(d->focus, d->Sizes[2]);
  EXPECT_EQ(d->TitleVisible, 0);
  EXPECT_EQ(d->MessageVisible, 0);
  key(kKeyEnter);
  EXPECT_EQ(last_words("TMW_SetPipSize"), std::vector<uint32_t>{2});
  EXPECT_EQ(kit_modal_top(), nullptr);
  EXPECT_FALSE(holds(m, d));
  // Puts another size in the middleware's memory, to show that a new pop-up reads it afresh
  // instead of keeping the 2 chosen before.
  g_win.pipSize = 0;
  command(m, PIP::kCommandSize);
  d = kit_as<PIP::PIPSizePopup>(kit_modal_top(), PIP::PIPSizePopupClass);
  ASSERT_NE(d, nullptr);
  EXPECT_EQ(d->focus, d->Sizes[0]);
  key(kKeyLeft);
  EXPECT_EQ(kit_modal_top(), nullptr) << "Left dismisses without a change";
  // Still the one call made by Enter above. Opening the pop-up and focusing a size sends nothing,
  // unlike the corners of the position dialog.
  EXPECT_EQ(steps::count("TMW_SetPipSize"), 1u);
}

TEST_F(PipTest, TheSourceCommandListsTheSecondWindowsSourcesOrShowsTheNoSourceNotice) {
  g_mw.dual = 1;
  g_mw.source_types = {1, 5, 5};
  // Three sources exist but each label is the skip label, so the scan in choose_source() finds
  // none and the notice appears.
  MainApp::ActiveApp* a =
      open("[SetupStep]=<9>\n[Source1Label]=<SKIP>\n[Source2Label]=<SKIP>\n[Source3Label]=<SKIP>\n");
  ASSERT_NE(a, nullptr);
  MenuSystem::MenuSystem* m = menu(a);
  ASSERT_NE(m, nullptr);
  command(m, PIP::kCommandSource);
  ASSERT_NE(notice(), nullptr) << "every source skipped";
  EXPECT_EQ(utf8(notice()->Title), "PIP - Source");
  EXPECT_EQ(utf8(notice()->Question), "No input can be shown in the second window.");
  key(kKeyEnter);
  // Only the third source gets a real label, so exactly one row is expected, and it stands for
  // source index 2.
  app_->settings->SetValue(kit_string_c("Source3Label"), kit_string_c("Game"));
  command(m, PIP::kCommandSource);
  EXPECT_EQ(kit_modal_top(), nullptr);
  InputPopUp::InputPopUp* p = nullptr;
  // The source list is not modal, so kit_modal_top() cannot find it; it is looked up among the
  // menu system's children.
  for (Core::View* c = m->first; c; c = c->next)
    if (auto* q = kit_as<InputPopUp::InputPopUp>(c, InputPopUp::InputPopUpClass)) p = q;
  ASSERT_NE(p, nullptr) << "in the menu system";
  EXPECT_EQ(p->SecondWindow, 1);
  EXPECT_EQ(p->OwnerView, m);
  EXPECT_EQ(p->bounds.x1, 230);
  EXPECT_EQ(p->bounds.y1, 160);
  EXPECT_EQ(CyclingMenu::row_count(p), 1);
  EXPECT_EQ(m->focus, p);
  key(kKeyEnter);
  // Index 1 is the second window: the choice made in the list went there, and the value is the
  // source's index 2, not the row number 0.
  EXPECT_EQ(g_mw.source[1], 2) << "the second window's source";
}

}  // namespace
