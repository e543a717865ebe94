// The dialog box over a stand-in of the main screen's application (which
// opens a menu stand-in on MENU and passes the rest on to the root): the
// time-out on the manual clock, the key policy, standby, the growing title
// and help line, the layout, and a dialog ended from its own button.
#include "tvapp/gui/widgets/looks/skin_dialog.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "platform/clock/clock.h"
#include "tvapp/gui/app/gui_events.h"
#include "tvapp/gui/app/gui_keys.h"
#include "tvapp/gui/widgets/base/skin_button.h"
#include "tvapp/gui/widgets/base/widget_class.h"
#include "tvapp/gui/widgets/base/widgets_testing.h"
#include "widget_skin.h"

namespace {

std::vector<uint16_t> g_app_keys;  // key codes (pressed; released + 1000) the application got
// The class slots and signal handlers below are plain functions without access to the fixture, so
// they record in globals, which SetUp has to clear for each test.
uint32_t g_app_standby = 0, g_dismissed = 0, g_timeouts = 0;

// The main screen's application as far as a dialog needs it: MENU opens the menu.
KitClass MenuStandInClass = widget_class<KitClass>("test::MenuStandIn", &Core::GroupClass, sizeof(Core::Group));
// Stands as the dialog's owner and logs the keys that get past the dialog. A press of MENU ends
// here with 1; everything else goes on to the root, whose answer is returned.
KitClass AppStandInClass =
    widget_class<KitClass>("test::ActiveApp", &Core::GroupClass, sizeof(Core::Group), [](KitClass& c) {
      c.HandleEvent = [](XObject* self, XObject* event) -> int32_t {
        if (auto* key = kit_as<Core::KeyEvent>(event, Core::KeyEventClass)) {
          // Presses and releases share one list: code 6 is logged as 6 when pressed and as 1006
          // when released.
          g_app_keys.push_back(static_cast<uint16_t>(key->Code + (key->Down ? 0 : 1000)));
          if (key->Down && key->Code == kKeyMenu) {
            kit_new(&MenuStandInClass, self);
            return 1;
          }
        }
        if (kit_is(event, &Events::StandbyEventClass)) ++g_app_standby;
        return kit_pass_to_owner(self, event);
      };
    });

// A pop-up that closes itself when dismissed, as the GUI's dialogs do.
DialogBox::DialogBoxKitClass PopupClass = widget_class<DialogBox::DialogBoxKitClass>(
    "test::Popup", &SkinBin::DialogBoxClass, sizeof(SkinBin::DialogBox), [](DialogBox::DialogBoxKitClass& c) {
      // Removal takes the dialog out of the tree and clears its parent, but the object itself
      // lives on until a later kit pass collects it.
      c.OnDismiss = [](XObject* self, XObject*) {
        ++g_dismissed;
        kit_group_remove(static_cast<Core::View*>(self));
      };
    });

// Counts without closing, so a dialog that has timed out stays in the tree and a second signal
// from it would show.
void count_timeout(XObject*, XObject*) { ++g_timeouts; }

class SkinDialog : public widgettest::WidgetBoard {
 protected:
  // Builds the application, the dialog in it and two buttons in the dialog. The bounds are 410 by
  // 290, the look's own size, which the layout tests count on. The order of the buttons matters as
  // well: Up and Down take yes_ as the first control and no_ as the last.
  void SetUp() override {
    widgettest::WidgetBoard::SetUp();
    g_app_keys.clear();
    g_app_standby = g_dismissed = g_timeouts = 0;
    app_ = static_cast<Core::Group*>(kit_new(&AppStandInClass, root_));
    kit_view_set_bounds(app_, {0, 0, 960, 540});
    dialog_ = make<SkinBin::DialogBox>(PopupClass, app_);
    dialog_->OnTimeoutSignal = kit_slot(app_, count_timeout);
    kit_set_bounds(dialog_, {275, 125, 685, 415});
    yes_ = button({40, 150, 190, 190});
    no_ = button({220, 150, 370, 190});
    kit_focus(yes_);
  }
  SkinBin::Button* button(const KitRect& at) {
    auto* b = make<SkinBin::Button>(SkinBin::ButtonTemplateClass, dialog_);
    kit_set_bounds(b, at);
    return b;
  }
  // The manual clock moved on by `ms`, then one pass of the kit.
  KitPass after(uint64_t ms) {
    pc::advance(ms * kittest::kMs);
    return kit_pass();
  }
  // The menu is created with the application as its owner, so it is looked for among the
  // application's direct children.
  bool menu_open() const {
    for (Core::View* v = app_->first; v; v = v->next) {
      if (kit_is(v, &MenuStandInClass)) return true;
    }
    return false;
  }
  int32_t height() const { return kit_view_height(dialog_); }

  Core::Group* app_ = nullptr;
  SkinBin::DialogBox* dialog_ = nullptr;
  SkinBin::Button* yes_ = nullptr;
  SkinBin::Button* no_ = nullptr;
};

// Checks each limit from both sides, one millisecond before it and exactly on it.
TEST_F(SkinDialog, TimesOutFifteenSecondsAfterInitOrTheLastKey) {
  EXPECT_EQ(dialog_->Timeout, 15000);
  after(14999);
  EXPECT_EQ(g_timeouts, 0u);
  after(1);
  EXPECT_EQ(g_timeouts, 1u) << "15,000 ms after Init";
  after(60000);
  EXPECT_EQ(g_timeouts, 1u) << "once";

  // A second dialog: a key 14 s in moves the time-out to 29 s.
  dialog_->OnTimeoutSignal = {};
  // The first dialog is still in the tree, so its signal was unhooked above to leave the counter
  // to this one.
  auto* second = make<SkinBin::DialogBox>(PopupClass, app_);
  second->OnTimeoutSignal = kit_slot(app_, count_timeout);
  kit_focus(second);
  after(14000);
  EXPECT_EQ(dispatch(7), 1) << "Right is swallowed";
  // The key came at 14,000 ms, so the clock now stands at 28,999 ms after Init, one short of the
  // new limit.
  after(14999);
  EXPECT_EQ(g_timeouts, 1u);
  after(1);
  EXPECT_EQ(g_timeouts, 2u) << "29 s after Init";
  // SetTimeout on a running timer starts a count of its own.
  second->OnTimeoutSignal = {};
  auto* third = make<SkinBin::DialogBox>(PopupClass, app_);
  third->OnTimeoutSignal = kit_slot(app_, count_timeout);
  after(1000);
  // The 3,000 ms run from this call, not from Init: the dialog is 1,000 ms old here, so the signal
  // is due at 4,000 ms.
  third->SetTimeout(3000);
  after(2999);
  EXPECT_EQ(g_timeouts, 2u);
  after(1);
  EXPECT_EQ(g_timeouts, 3u);
}

// The key does two jobs in one dispatch: it closes the dialog and then opens the menu through the
// owner.
TEST_F(SkinDialog, MenuDismissesAndOpensTheMenu) {
  EXPECT_EQ(dispatch(3), 1);
  EXPECT_EQ(g_dismissed, 1u);
  EXPECT_EQ(dialog_->parent, nullptr) << "the dialog closed itself";
  EXPECT_TRUE(menu_open()) << "the owner, taken before the dismissal, got the key";
  EXPECT_EQ(g_app_keys, std::vector<uint16_t>{3});
  // This goes well past the 15,000 ms limit, so a timer left running by the dismissed dialog would
  // be counted.
  after(20000);
  EXPECT_EQ(g_timeouts, 0u) << "the timer was stopped";
  EXPECT_EQ(kit_tree_check(), "");
}

TEST_F(SkinDialog, EveryHotKeyDismissesThenReachesTheOwner) {
  for (const uint16_t code : DialogBox::kHotKeys) {
    SCOPED_TRACE(code);
    // Each hot key is a code of the GUI program's key table.
    EXPECT_NE(std::find(kGuiKeyTable.begin(), kGuiKeyTable.end(), code), kGuiKeyTable.end());
    // Each round needs a new dialog with the focus, as the one before closed itself on its key.
    auto* d = make<SkinBin::DialogBox>(PopupClass, app_);
    kit_focus(d);
    g_app_keys.clear();
    // The counter runs on through the loop, so each round compares with its value just before the
    // key.
    const uint32_t dismissed = g_dismissed;
    EXPECT_EQ(dispatch(code), 1);
    EXPECT_EQ(g_dismissed, dismissed + 1);
    // Comparing the whole list also proves that the owner got the key once and nothing besides.
    EXPECT_EQ(g_app_keys, std::vector<uint16_t>{code});
  }
}

// The swallowed keys answer 1 yet reach neither the application nor the root. Left comes last
// because it closes the dialog that the others need.
TEST_F(SkinDialog, LeftOnlyDismissesAndDigitsAreSwallowed) {
  for (const uint16_t code : {kKeyRight, kKeyDigit0, kKeyDigit5, kKeyDigit9, kKeyDot}) {
    EXPECT_EQ(dispatch(code), 1) << code;
  }
  EXPECT_EQ(g_dismissed, 0u);
  EXPECT_TRUE(g_app_keys.empty());
  EXPECT_EQ(root_events(), 0u);
  EXPECT_EQ(dispatch(6), 1);
  EXPECT_EQ(g_dismissed, 1u);
  EXPECT_TRUE(g_app_keys.empty()) << "Left only closes";
  EXPECT_FALSE(menu_open());
}

// The dialog's key policy acts on presses: the release of Left, whose press would dismiss, passes
// through and comes back with 0 because nobody took it.
TEST_F(SkinDialog, ReleasesAndOtherKeysReachTheOwnerUntouched) {
  Core::KeyEvent* release = key_event(6, 0);
  EXPECT_EQ(kit_dispatch(release), 0);
  EXPECT_EQ(g_dismissed, 0u);
  EXPECT_EQ(g_app_keys, std::vector<uint16_t>{1006});
  EXPECT_EQ(last_root_event(), word(release)) << "on to the root";
  EXPECT_EQ(dispatch(50), 0) << "not a hot key: key routing";
  EXPECT_EQ(g_app_keys, (std::vector<uint16_t>{1006, 50}));
  EXPECT_EQ(g_dismissed, 0u);
}

// At either end the key still answers 1 though the focus stays, so it does not leak to the
// application.
TEST_F(SkinDialog, UpAndDownMoveTheFocusWithoutWrapping) {
  EXPECT_EQ(dispatch(4), 1) << "Up on the first control";
  EXPECT_TRUE(yes_->focused);
  EXPECT_EQ(dispatch(5), 1);
  EXPECT_TRUE(no_->focused);
  EXPECT_FALSE(yes_->focused);
  EXPECT_EQ(dispatch(5), 1) << "Down on the last control";
  EXPECT_TRUE(no_->focused);
  // With no_ disabled there is no other control below yes_ to go to, so Down leaves the focus
  // where it is.
  no_->Enabled = 0;
  kit_focus(yes_);
  EXPECT_EQ(dispatch(5), 1);
  EXPECT_TRUE(yes_->focused) << "a disabled control is passed over";
  EXPECT_TRUE(g_app_keys.empty());
}

// One event has to be seen in three places: the dialog dismisses itself, the application counts
// it, and the root receives it and runs its standby step.
TEST_F(SkinDialog, StandbyDismissesAndGoesOn) {
  auto* standby = kit_new(&Events::StandbyEventClass, nullptr);
  EXPECT_EQ(kit_dispatch(standby), 1);
  EXPECT_EQ(g_dismissed, 1u);
  EXPECT_EQ(g_app_standby, 1u);
  EXPECT_EQ(last_root_event(), word(standby));
  EXPECT_EQ(steps::count("TMW_Standby"), 1u) << "the root's standby";
}

// Walks through the title's height changes in order: one line, two lines, two lines again and
// back. The third step catches growth that adds up, the last a height that is not given back.
TEST_F(SkinDialog, ATwoLineTitleAddsThirtyThreePixels) {
  const int32_t h = height();
  EXPECT_EQ(h, 290);
  dialog_->SetTitle(kit_string_c("Short"));
  EXPECT_EQ(height(), h);
  dialog_->SetTitle(kit_string_c("A title far too long for one line of the bar"));
  EXPECT_EQ(height(), h + 33);
  EXPECT_EQ(kit_view_height(dialog_->look->TitleBarFrame), 66);
  EXPECT_EQ(dialog_->look->TitleBarFrame->Bitmap, &kSkinDialogTitleBarTall);
  // The text view is 55 high inside a bar of 66. That 55 is what the next title is compared with.
  EXPECT_EQ(kit_view_height(dialog_->look->TitleText), 55);
  dialog_->SetTitle(kit_string_c("Another title that runs over two lines of it"));
  EXPECT_EQ(height(), h + 33) << "a second two-line title changes nothing";
  dialog_->SetTitle(kit_string_c("One line"));
  EXPECT_EQ(height(), h);
  EXPECT_EQ(kit_view_height(dialog_->look->TitleBarFrame), 33);
  EXPECT_EQ(dialog_->look->TitleBarFrame->Bitmap, &kSkinDialogTitleBar);
}

TEST_F(SkinDialog, TheLayoutFollowsTheBounds) {
  SkinBin::KOVA_DialogBox* look = dialog_->look;
  // 410 x 290: frame whole, panel inset 20, title bar inset 9 more, title 10 in.
  EXPECT_EQ(kittest::corners(look->Frame->bounds), (kittest::Corners{0, 0, 410, 290}));
  EXPECT_EQ(kittest::corners(look->PanelFrame->bounds), (kittest::Corners{20, 20, 390, 270}));
  // The panel starts at 20 and the frame inset adds 9, giving 29; the right edge is 390 - 9 = 381
  // and the bottom 29 plus the bar's height of 33, so 62.
  EXPECT_EQ(kittest::corners(look->TitleBarFrame->bounds), (kittest::Corners{29, 29, 381, 62}));
  EXPECT_EQ(look->TitleText->bounds.x1, 39);
  EXPECT_EQ(look->TitleText->bounds.x2, 371);
  EXPECT_EQ(look->MessageBackdrop->bounds.y2, 261) << "the message sits at the panel's bottom";
  EXPECT_EQ(look->MessageText->bounds.x1, 39);
  // A third of 51 is 17, so the panel (20, 20)-(390, 270) shrinks by 17 on each side.
  EXPECT_EQ(kittest::corners(look->Background->bounds), (kittest::Corners{37, 37, 373, 253})) << "51 x 51 panel";
  EXPECT_TRUE(look->Background->visible);
  EXPECT_FALSE(look->PanelFrame->DrawCentre);
  dialog_->SetFrameVisible(0);
  EXPECT_FALSE(look->Frame->visible);
  // Changing the flag does not move the panel, so the same bounds are set again to run the layout.
  kit_set_bounds(dialog_, dialog_->bounds);
  EXPECT_EQ(kittest::corners(look->PanelFrame->bounds), (kittest::Corners{0, 0, 410, 290}));
}

// Contrasts the two ways of setting the text: SetMessage keeps the dialog's size and moves the
// message's top, while a help text changes the dialog's height by the difference in lines.
TEST_F(SkinDialog, TheMessageGrowsUpwardsAndTheHelpLineGrowsTheDialog) {
  SkinBin::KOVA_DialogBox* look = dialog_->look;
  dialog_->SetMessage(kit_string_c("One line"));
  const int32_t line = kit_view_height(look->MessageText);
  ASSERT_GT(line, 0);
  EXPECT_EQ(look->MessageBackdrop->bounds.y2, 261);
  dialog_->SetMessage(kit_string_c("One line\nand a second"));
  EXPECT_EQ(kit_view_height(look->MessageText), 2 * line);
  EXPECT_EQ(look->MessageBackdrop->bounds.y2, 261) << "its bottom stays, it grows upwards";
  EXPECT_EQ(height(), 290) << "a message does not change the dialog's size";
  // A help text changes nothing while the help line is off.
  dialog_->ShowHelpText(kit_string_c("Help"));
  EXPECT_TRUE(kit_string_equal(dialog_->GetMessage(), kit_string_c("One line\nand a second")));
  dialog_->HelpLine = 1;
  // The text goes from two lines to one, so the dialog loses one line from its 290.
  dialog_->ShowHelpText(kit_string_c("Help"));
  EXPECT_EQ(height(), 290 - line) << "the dialog follows the message's change of height";
  yes_->HelpText = kit_string_c("Select\nto go on\nnow");
  // yes_ has had the focus since SetUp, so it must lose it first for the next kit_focus to be a
  // change that shows its help text.
  kit_focus(no_);
  EXPECT_EQ(height(), 290 - line) << "a control without a text leaves the help line as it was";
  kit_focus(yes_);
  // One line becomes three, which adds two lines to 290 - line and makes 290 + line.
  EXPECT_EQ(height(), 290 + line);
  kit_focus(no_);
  EXPECT_EQ(height(), 290 + line);
}

TEST_F(SkinDialog, AMessageViewShowsOnlyAMessageItWasGivenNeverTheLooksPlaceholder) {
  SkinBin::KOVA_DialogBox* look = dialog_->look;
  ASSERT_EQ(kit_string_length(dialog_->GetMessage()), 0u) << "nothing set the dialog's message";
  EXPECT_FALSE(kit_view_shown(look->MessageText)) << "the look's \"Help Text. ...\" stays off the screen";
  EXPECT_FALSE(kit_view_shown(look->MessageBackdrop));
  // A help text through the help line, then a message: both shown, and gone again when emptied.
  dialog_->HelpLine = 1;
  yes_->HelpText = kit_string_c("Select to go on");
  // The focus moves away and back so that yes_ gains it anew, now that it has a help text.
  kit_focus(no_);
  kit_focus(yes_);
  EXPECT_TRUE(kit_view_shown(look->MessageText) && kit_view_shown(look->MessageBackdrop));
  EXPECT_TRUE(kit_string_equal(look->MessageText->String, kit_string_c("Select to go on")));
  // An empty message hides the view even though the visible flag is still on.
  dialog_->SetMessage(kit_string_c(""));
  EXPECT_FALSE(kit_view_shown(look->MessageText));
  dialog_->SetMessage(kit_string_c("Reset?"));
  EXPECT_TRUE(kit_view_shown(look->MessageText));
  dialog_->SetMessageVisible(0);
  EXPECT_FALSE(kit_view_shown(look->MessageText) || kit_view_shown(look->MessageBackdrop)) << "hidden by its flag";
  dialog_->SetMessageVisible(1);
  EXPECT_TRUE(kit_view_shown(look->MessageText));
}

// The sender is the pressed button and its parent is the dialog, so the dialog is dismissed while
// its own button is still handling the key.
void end_dialog(XObject*, XObject* sender) {
  auto* d = static_cast<DialogBox::DialogBoxClass*>(static_cast<Core::View*>(sender)->parent);
  d->Dismiss(sender);
}

TEST_F(SkinDialog, ADialogEndedFromItsOwnButtonLeavesTheTreeConsistent) {
  ASSERT_EQ(kit_modal_begin(dialog_), 0);
  kit_focus(yes_);
  yes_->OnActivate = kit_slot(app_, end_dialog);
  // Taken while the dialog is alive; the count falls only after the kit pass below, not at the
  // dismissal.
  const uint32_t before = kit_object_count();
  EXPECT_EQ(dispatch(1), 1);
  EXPECT_EQ(g_dismissed, 1u);
  EXPECT_EQ(kit_modal_top(), nullptr);
  EXPECT_EQ(kit_tree_check(), "");
  // This pass frees the dialog and its buttons, so dialog_, yes_ and no_ must not be used from
  // here on.
  const KitPass p = kit_pass();
  EXPECT_GT(p.collected, 20u) << "the dialog, its look's views, its buttons and its timer";
  EXPECT_LT(kit_object_count(), before);
  EXPECT_EQ(kit_tree_check(), "");
  EXPECT_EQ(dispatch(12), 0) << "keys go on to the screen";
  after(20000);
  EXPECT_EQ(g_timeouts, 0u);
}

}  // namespace
