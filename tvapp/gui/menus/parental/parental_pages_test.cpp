// The parental branch through the real main screen and menu manager in the
// application root (menus_testing.h), the channel map in memory
// (../../channels/channels_testing.h): the PIN gate takes a first PIN twice or
// the stored one once, then the lock-mode check opens the parental page; the
// parental page's rows, its unrated-show state and the downloadable ratings'
// row; the change-PIN page; the channel locks page with its two buttons, and
// no time-out of it once it has lost the focus.
#include <gtest/gtest.h>

#include <string>

#include "platform/steps/step_journal.h"
#include "platform/testing/standin.h"
#include "tvapp/TMW/QE/api/tmw_api_ratings.h"
#include "tvapp/gui/app/gui_keys.h"
#include "tvapp/gui/channels/channels_testing.h"
#include "tvapp/gui/data/gui_data_testing.h"
#include "tvapp/gui/dialogs/change_pin.h"
#include "tvapp/gui/dialogs/verify_popup.h"
#include "tvapp/gui/menus/parental/channel_locks_menu.h"
#include "tvapp/gui/menus/base/menu_pages.h"
#include "tvapp/gui/menus/base/menus_testing.h"
#include "tvapp/gui/menus/parental/parental_menu.h"
#include "tvapp/gui/menus/parental/pin_menus.h"

namespace {
struct Unrated {
  int32_t status = 0;
  int32_t block = 0;
  bool write_garbage = false;  // a refused read that still writes something
};
Unrated g_unrated;
}  // namespace

// The unrated-programme block as scripted; a refused read leaves its out value alone unless told to scribble.
VYR_STANDIN(int32_t, TMW_GetUnratedBlock, (int32_t* block)) {
  steps::step("TMW_GetUnratedBlock");
  if (g_unrated.status != 0) {
    if (g_unrated.write_garbage && block) *block = 0x5A5A;
    return g_unrated.status;
  }
  if (block) *block = g_unrated.block;
  return 0;
}

namespace {

using screentest::g_answers;

std::string narrow(const Core::String* s) {
  std::string out;
  for (uint32_t i = 0; i < kit_string_length(s); ++i) out += static_cast<char>(kit_string_at(s, i));
  return out;
}

class ParentalBranch : public menutest::MenuBoard {
 protected:
  void SetUp() override {
    MenuBoard::SetUp();
    g_unrated = {};
    channelstest::reset();
  }
  static bool is(const Core::View* v, const Menu::MenuKitClass& cls) { return v && v->header.cls == &cls; }
  // The menu open and "Parental" highlighted: the PIN page in the left pane.
  MenuSystem::NewPINMenu* to_gate() {
    if (!started_ && !begin()) return nullptr;
    started_ = true;
    if (!open_menu()) return nullptr;
    for (int i = 0; i < 5; ++i) press(kKeyDown);
    MenuSystem::MenuSystem* m = manager();
    if (!m || !is(m->LeftPage, MenuSystem::NewPINMenuClass)) return nullptr;
    press(kKeyRight);
    return static_cast<MenuSystem::NewPINMenu*>(m->LeftPage);
  }
  void type(const char* digits) {
    for (const char* d = digits; *d; ++d) press(static_cast<uint16_t>(10 + (*d - '0')));
  }
  Core::String* stored_pin() const {
    return PersistentData::PersistentData::GetValue(app_->settings, ChangePIN_PinKey());
  }
  void store_pin(const char* pin) {
    auto* record = static_cast<ChangePIN::PinData*>(kit_new(&ChangePIN::PinDataClass, nullptr));
    record->AttachStore(app_->settings);
    record->SetPIN(kit_string_c(pin));
  }
  // Through the gate (a first PIN 1234 twice), on the parental page.
  MenuSystem::ParentalMenu* to_parental() {
    MenuSystem::NewPINMenu* gate = to_gate();
    if (!gate) return nullptr;
    type("12341234");
    kit_pass();
    MenuSystem::MenuSystem* m = manager();
    return m && is(m->LeftPage, MenuSystem::ParentalMenuClass) ? static_cast<MenuSystem::ParentalMenu*>(m->LeftPage)
                                                               : nullptr;
  }
  static bool typed_empty(const PINEntry::PINEntry* e) { return kit_string_length(e->Typed) == 0; }
  bool started_ = false;  // the root made once per test
};

TEST_F(ParentalBranch, AFirstPinTypedTwiceIsStoredAndTheLockModeDecidesOnTheNotice) {
  for (uint32_t mode : {2u, 1u}) {
    SCOPED_TRACE(mode);
    g_answers.lock_mode = mode;
    if (manager()) press(kKeyMenu);
    if (app_) app_->settings->SetValue(ChangePIN_PinKey(), kit_string_c(""));
    MenuSystem::NewPINMenu* gate = to_gate();
    ASSERT_NE(gate, nullptr);
    EXPECT_EQ(gate->TwoStep, 1);
    EXPECT_EQ(narrow(gate->EnterLabel->String), "Enter:");
    EXPECT_EQ(narrow(gate->ConfirmLabel->String), "Confirm:");
    EXPECT_TRUE(gate->ConfirmLabel->visible && gate->SecondEntry->visible);
    EXPECT_TRUE(gate->FirstEntry->focused);
    type("1234");
    EXPECT_TRUE(gate->SecondEntry->focused) << "the confirmation next";
    type("1234");
    kit_pass();
    const std::string stored = narrow(stored_pin());
    EXPECT_FALSE(stored.empty()) << "\"PINString\" written";
    EXPECT_EQ(stored.find("1234"), std::string::npos) << "never the digits";
    MenuSystem::MenuSystem* m = manager();
    if (mode == 2) {
      EXPECT_EQ(kit_modal_top(), nullptr);
      EXPECT_TRUE(is(m->LeftPage, MenuSystem::ParentalMenuClass));
      continue;
    }
    Core::View* notice = kit_modal_top();
    ASSERT_NE(notice, nullptr) << "the locks notice first";
    EXPECT_EQ(notice->bounds.x1, (960 - kit_view_width(notice)) / 2);
    EXPECT_EQ(notice->bounds.y1, (540 - kit_view_height(notice)) / 2);
    EXPECT_TRUE(is(m->LeftPage, MenuSystem::NewPINMenuClass));
    static_cast<VerifyPopup::VerifyDialog*>(notice)->Close();
    kit_pass();
    EXPECT_TRUE(is(m->LeftPage, MenuSystem::ParentalMenuClass)) << "the page after the notice";
  }
}

TEST_F(ParentalBranch, TwoDifferentPinsShowTheMismatchAndStartOver) {
  MenuSystem::NewPINMenu* gate = to_gate();
  ASSERT_NE(gate, nullptr);
  EXPECT_FALSE(gate->Message->visible);
  type("12344321");
  // The gate is read only while it is still the page shown.
  ASSERT_TRUE(is(manager()->LeftPage, MenuSystem::NewPINMenuClass));
  ASSERT_EQ(manager()->LeftPage, gate);
  EXPECT_TRUE(gate->Message->visible);
  EXPECT_EQ(narrow(gate->Message->String), "New PIN Mismatch.");
  EXPECT_TRUE(typed_empty(gate->FirstEntry) && typed_empty(gate->SecondEntry));
  EXPECT_TRUE(gate->FirstEntry->focused);
  EXPECT_EQ(kit_string_length(stored_pin()), 0u) << "nothing stored";
  press(kKeyUp);
  press(kKeyDown);
  ASSERT_EQ(manager()->LeftPage, gate);
  EXPECT_TRUE(gate->FirstEntry->focused) << "Up and Down do nothing";
}

// A PIN record with no settings store behind it is not given to the gate: its PIN could be neither stored nor
// checked, so the gate's accepting it would open the parental menu unguarded.
TEST_F(ParentalBranch, AGateWithoutASettingsStoreTakesNoRecord) {
  ASSERT_NE(begin(), nullptr);
  started_ = true;
  auto* pin = static_cast<ChangePIN::PinData*>(kit_new(&ChangePIN::PinDataClass, nullptr));
  ASSERT_NE(pin, nullptr);
  ASSERT_EQ(pin->Store, nullptr);
  auto* gate = kit_as<MenuSystem::NewPINMenu>(MenuSystem_NewPINMenu_Create(pin), MenuSystem::NewPINMenuClass);
  ASSERT_NE(gate, nullptr);
  EXPECT_EQ(gate->PinRecord, nullptr);
}

TEST_F(ParentalBranch, WithAStoredPinOnlyEnterShowsAndAWrongOneIsRefused) {
  ASSERT_NE(begin(), nullptr);
  started_ = true;
  store_pin("1234");
  ASSERT_NE(open_menu(), nullptr);
  for (int i = 0; i < 5; ++i) press(kKeyDown);
  press(kKeyRight);
  auto* gate = static_cast<MenuSystem::NewPINMenu*>(manager()->LeftPage);
  ASSERT_TRUE(is(gate, MenuSystem::NewPINMenuClass));
  EXPECT_EQ(gate->TwoStep, 0);
  EXPECT_TRUE(gate->EnterLabel->visible);
  EXPECT_FALSE(gate->ConfirmLabel->visible);
  EXPECT_FALSE(gate->SecondEntry->visible);
  EXPECT_FALSE(gate->SecondEntry->Enabled);
  const std::string out = press(kKeyDigit9);
  type("999");
  EXPECT_TRUE(gate->Message->visible);
  EXPECT_EQ(narrow(gate->Message->String), "Invalid PIN, try again");
  EXPECT_TRUE(typed_empty(gate->FirstEntry));
  EXPECT_TRUE(is(manager()->LeftPage, MenuSystem::NewPINMenuClass));
  type("1234");
  kit_pass();
  EXPECT_TRUE(is(manager()->LeftPage, MenuSystem::ParentalMenuClass));
}

TEST_F(ParentalBranch, LeftOnTheFirstEntryReturnsToTheMainPageAndOnTheConfirmationToTheFirst) {
  MenuSystem::NewPINMenu* gate = to_gate();
  ASSERT_NE(gate, nullptr);
  type("1234");
  ASSERT_TRUE(gate->SecondEntry->focused);
  press(kKeyLeft);
  EXPECT_TRUE(gate->FirstEntry->focused);
  gate->FirstEntry->Clear();
  press(kKeyLeft);
  kit_pass();
  EXPECT_TRUE(manager()->MainPage->focused);
  EXPECT_EQ(kit_string_length(stored_pin()), 0u);
}

TEST_F(ParentalBranch, TheParentalPageHasEightRowsWithoutARegionTableAndReadsTheUnratedBlock) {
  g_unrated.block = 1;
  MenuSystem::ParentalMenu* p = to_parental();
  ASSERT_NE(p, nullptr);
  const char* captions[] = {"Change PIN",   "Channel Locks",     "Unrated Show",     "US Movie Rating",
                            "US TV Rating", "CA English Rating", "CA French Rating", "RESET LOCKS"};
  for (int i = 0; i < MenuSystem::kParentalRows; ++i) {
    EXPECT_EQ(caption_of(p->Rows[static_cast<size_t>(i)]), captions[i]);
    EXPECT_EQ(p->Rows[static_cast<size_t>(i)]->bounds.y1, 10 + 30 * i);
  }
  EXPECT_FALSE(p->RegionRow->visible);
  EXPECT_FALSE(p->RegionRow->Enabled);
  EXPECT_EQ(p->Rows[7]->DownArrow, 0) << "RESET LOCKS last: no down arrow";
  auto* unrated = static_cast<SkinBin::SubMenuStateItem*>(p->Rows[2]);
  EXPECT_EQ(narrow(unrated->StateText), "   Off");
  for (int i = 0; i < 9; ++i) press(kKeyDown);
  EXPECT_EQ(focused_row(p), p->Rows[7]);
  // A refused read that scribbles over its out value reads as not blocked.
  g_unrated = {4, 1, true};
  p->RefreshUnrated();
  EXPECT_EQ(narrow(unrated->StateText), "   On");
}

TEST_F(ParentalBranch, AShownRegionRowIsReachableAndATwoLineNameMakesIt50High) {
  MenuSystem::ParentalMenu* p = to_parental();
  ASSERT_NE(p, nullptr);
  // The downloadable ratings show the row as a received table does: shown, enabled, two-line caption mode.
  DynamicRatings::RatingMenuItem* r = p->RegionRow;
  r->SetCaptionMode(1);
  r->SetCaption(kit_string_c("Alternative Dynamic Ratings Region Five Of The Broadcaster"));
  kit_view_show(r, 1);
  kit_ctrl_enable(r, 1);
  p->Rows[7]->SetNavDown(1);
  p->UpdateFocusedItem();
  EXPECT_EQ(r->bounds.y1, 250);
  EXPECT_EQ(r->bounds.y2, 300) << "twice 30, less 10";
  for (int i = 0; i < 9; ++i) press(kKeyDown);
  EXPECT_EQ(focused_row(p), r) << "row 9 reachable";
}

TEST_F(ParentalBranch, ChangePinStoresMatchingPinsAndStartsOverOnAMismatch) {
  MenuSystem::ParentalMenu* p = to_parental();
  ASSERT_NE(p, nullptr);
  MenuSystem::MenuSystem* m = manager();
  ASSERT_TRUE(is(m->RightPage, MenuSystem::ChangePINMenuClass));
  auto* c = static_cast<MenuSystem::ChangePINMenu*>(m->RightPage);
  EXPECT_EQ(narrow(c->Title->String), "Change PIN");
  const std::string before = narrow(stored_pin());
  press(kKeyRight);
  ASSERT_TRUE(c->EnterEntry->focused);
  type("1234");
  EXPECT_TRUE(c->ConfirmEntry->focused);
  type("4321");
  EXPECT_TRUE(c->Message->visible);
  EXPECT_EQ(narrow(c->Message->String), "New PIN Mismatch");
  EXPECT_TRUE(c->EnterEntry->focused);
  EXPECT_TRUE(typed_empty(c->EnterEntry) && typed_empty(c->ConfirmEntry));
  EXPECT_EQ(narrow(stored_pin()), before);
  press(kKeyLeft);  // Left in Enter's first cell: back to the left pane, nothing stored
  kit_pass();
  EXPECT_TRUE(m->LeftPage->focused);
  EXPECT_FALSE(c->Message->visible) << "hidden with the focus gone";
  EXPECT_EQ(narrow(stored_pin()), before);
  press(kKeyRight);
  type("56785678");
  kit_pass();
  EXPECT_TRUE(m->LeftPage->focused) << "the focus goes to the left pane";
  EXPECT_NE(narrow(stored_pin()), before);
  auto* check = static_cast<ChangePIN::PinData*>(kit_new(&ChangePIN::PinDataClass, nullptr));
  check->AttachStore(app_->settings);
  EXPECT_TRUE(check->CheckPIN(kit_string_c("5678")));
  EXPECT_FALSE(check->CheckPIN(kit_string_c("1234")));
}

TEST_F(ParentalBranch, TheLocksPageButtonsLockEverythingAndItsTimeOutEndsWithItsFocus) {
  guidatatest::set_map({{10, 1, "A"}, {10, 2, "B"}, {10, 3, "C"}, {10, 4, "D"}});
  MenuSystem::ParentalMenu* p = to_parental();
  ASSERT_NE(p, nullptr);
  MenuSystem::MenuSystem* m = manager();
  press(kKeyDown);
  ASSERT_TRUE(is(m->RightPage, MenuSystem::ChannelLocksMenuClass));
  auto* locks = static_cast<MenuSystem::ChannelLocksMenu*>(m->RightPage);
  EXPECT_EQ(narrow(locks->Title->String), "Channel Locks");
  press(kKeyRight);
  EXPECT_TRUE(locks->LockAllButton->focused) << "opens on Lock All";
  press(kKeyRight);
  EXPECT_TRUE(locks->UnlockAllButton->focused);
  press(kKeyLeft);
  EXPECT_TRUE(locks->LockAllButton->focused);
  press(kKeyEnter);
  for (int minor = 1; minor <= 4; ++minor) {
    int32_t lock = 0;
    EXPECT_EQ(TMW_GetChannelLock(10, minor, &lock), 0);
    EXPECT_EQ(lock, 1) << "10." << minor;
  }
  ASSERT_NE(locks->LocksList->Table, nullptr);
  for (uint32_t i = 0; i < locks->LocksList->Table->Count; ++i)
    EXPECT_EQ(locks->LocksList->Table->Channels[i]->Locked, 1);
  press(kKeyUp);
  EXPECT_TRUE(locks->LocksList->focused) << "Up enters the list";
  for (int i = 0; i < 3; ++i) press(kKeyDown);  // down the list's four rows
  EXPECT_TRUE(locks->LocksList->focused);
  press(kKeyDown);  // past the last row the list hands Down to the page
  EXPECT_TRUE(locks->LockAllButton->focused) << "Down returns to the button left";
  press(kKeyLeft);
  kit_pass();
  EXPECT_TRUE(p->focused) << "Left on Lock All: the category list";
  // The key on the locks page had started its timer; the left page's own keys keep the menu open.
  run_ms(10000);
  press(kKeyDigit0);
  run_ms(10000);
  EXPECT_NE(manager(), nullptr) << "no time-out of the page that lost the focus";
  EXPECT_FALSE(locks->InactivityTimer->enabled);
}

TEST_F(ParentalBranch, UpOnAnEmptyLocksListDoesNothing) {
  guidatatest::set_map({});
  MenuSystem::ParentalMenu* p = to_parental();
  ASSERT_NE(p, nullptr);
  press(kKeyDown);
  auto* locks = static_cast<MenuSystem::ChannelLocksMenu*>(manager()->RightPage);
  ASSERT_TRUE(is(locks, MenuSystem::ChannelLocksMenuClass));
  press(kKeyRight);
  ASSERT_TRUE(locks->LockAllButton->focused);
  press(kKeyUp);
  EXPECT_TRUE(locks->LockAllButton->focused);
}

}  // namespace
