// The menu rows in a page in the application root (menus_testing.h): each
// class's size, colours and frames; RIGHT as OK on a row with its right
// arrow and nothing without it; OK on the switch rows restarting the page's
// and the dialog's time-out; the input row's state images.
#include "tvapp/gui/menupage/menu_items.h"

#include <gtest/gtest.h>

#include "tvapp/gui/app/gui_keys.h"
#include "tvapp/gui/menupage/menu.h"
#include "tvapp/gui/menus/base/menus_testing.h"
#include "tvapp/gui/widgets/looks/skin_dialog.h"
#include "widget_skin.h"

namespace {

// Builds menu rows from their class objects, puts them in a live page and judges them by their
// fields or by what simulated keys do. Each row made by the fixture signals a counter when it is
// activated, so a test presses a key and then reads how far the counter moved. The counters are
// globals shared by the tests, which is why they are zeroed at set-up and again wherever a test
// counts one key alone. A key goes to whatever holds the focus, so a row is added to the page,
// focused and followed by a kit pass before the key is sent.
int g_activations = 0, g_right_keys = 0;
void count_activation(XObject*, XObject*) { ++g_activations; }
void count_right_key(XObject*, XObject*) { ++g_right_keys; }

class MenuRows : public menutest::MenuBoard {
 protected:
  // A null start() ends the set-up here as a fatal failure, and the test body is then not run, so
  // no test meets a null page_.
  void SetUp() override {
    menutest::MenuBoard::SetUp();
    g_activations = g_right_keys = 0;
    ASSERT_NE(start(), nullptr);
    above_ = holder();
    page_ = page("Rows");
    kit_group_add(above_, page_);
  }
  // T has to be the struct that cls builds or one of its bases, as the cast is unchecked. With no
  // owner given the row goes into page_.
  template <typename T>
  T* row(SkinBin::ButtonClassKitClass& cls, Core::Group* owner = nullptr) {
    auto* r = static_cast<T*>(kit_new(&cls, nullptr));
    // Added as a plain child and not through AddItem, which would restack the row and set its
    // width from the page; the size test needs the bounds the row's own Init gave it.
    kit_group_add(owner ? owner : page_, r);
    r->OnActivate = kit_slot(app_, count_activation);
    return r;
  }
  // The row focused in the page (the page focused in the root), then `code` pressed.
  int32_t press_on(Core::View* r, uint16_t code) {
    kit_focus(r);
    kit_pass();
    return key(code);
  }
  Core::Group* above_ = nullptr;
  SkinBin::Menu* page_ = nullptr;
};

TEST_F(MenuRows, EachRowClassHasItsSizeColoursAndFrames) {
  struct Case {
    SkinBin::ButtonClassKitClass* cls;
    kittest::Corners bounds;
    uint32_t focused_colour;  // 0: not set
    const Resources::Bitmap* focused_frame;
  };
  // clang-format off
  const Case cases[] = {
      {&MenuItem::MainMenuItemClass, {0, 0, 187, 40}, 0, &kSkinMainMenuFrame},
      {&MenuItem::SubMenuItemClass, {0, 0, 230, 30}, 0xFFFFC200, &kSkinSubMenuFrame},
      {&MenuItem::SubMenuSwitchItemClass, {0, 0, 180, 30}, 0xFFFFC200, &kSkinRowFocusFrame},
      {&MenuItem::CyclingMenuItemClass, {0, 0, 160, 40}, 0xFFFFC200, &kSkinRowFocusFrame},
      {&MenuItem::SubMenuStateItemClass, {0, 0, 250, 30}, 0xFFFFC200, &kSkinRowFocusFrame},
      {&MenuItem::STBSubMenuSwitchItemClass, {0, 0, 180, 30}, 0, &kSkinRowFocusFrame},
      {&MenuItem::SystemInfoMenuItemClass, {0, 0, 250, 30}, 0xFFFFC200, &kSkinSubMenuFrame},
      {&MenuItem::STBInputMenuSwitchItemClass, {0, 0, 180, 30}, 0, &kSkinRowFocusFrame},
  };
  // clang-format on
  for (const Case& c : cases) {
    SCOPED_TRACE(c.cls->name);
    auto* r = row<SkinBin::ButtonClass>(*c.cls);
    EXPECT_EQ(kittest::corners(r->bounds), c.bounds);
    // The colour is compared only where the table has one, so ColorFocused of the main row and of
    // the two STB rows is left open.
    if (c.focused_colour) {
      EXPECT_EQ(r->ColorFocused, c.focused_colour);
    }
    EXPECT_EQ(r->FrameFocused, c.focused_frame);
    EXPECT_EQ(r->TextColorFocused, 0xFF000000u);
    EXPECT_EQ(r->TextColorNormal, 0xFFFFFFFFu);
    EXPECT_EQ(r->TextColorSelected, 0xFFFFFFFFu);
  }
  auto* cycling = row<MenuItem::CyclingMenuItem>(MenuItem::CyclingMenuItemClass);
  EXPECT_EQ(cycling->FrameNormal, nullptr);
  EXPECT_EQ(cycling->FrameSelected, nullptr);
  EXPECT_EQ(cycling->LeftArrow, 1);
  EXPECT_EQ(cycling->RightArrow, 0);
  EXPECT_EQ(row<MenuItem::SubMenuStateItem>(MenuItem::SubMenuStateItemClass)->CaptionInset, 8);
  EXPECT_EQ(row<MenuItem::SystemInfoMenuItem>(MenuItem::SystemInfoMenuItemClass)->CaptionAlignment, 1);
  auto* onoff = row<MenuItem::SubMenuSwitchItem>(MenuItem::SubMenuSwitchItemClass);
  EXPECT_EQ(onoff->OnIcon, &kSkinSwitchOn);
  EXPECT_EQ(onoff->OnFocusedIcon, &kSkinSwitchOnFocused);
  EXPECT_EQ(onoff->OffIcon, &kSkinSwitchOff);
  EXPECT_EQ(onoff->OffFocusedIcon, &kSkinSwitchOffFocused);
  auto* stb = row<MenuItem::STBSubMenuSwitchItem>(MenuItem::STBSubMenuSwitchItemClass);
  EXPECT_EQ(stb->OnBitmap, &kSkinStbSwitchOn);
  EXPECT_EQ(stb->OffBitmap, &kSkinStbSwitchOff);
  auto* input = row<MenuItem::STBInputMenuSwitchItem>(MenuItem::STBInputMenuSwitchItemClass);
  EXPECT_EQ(input->State, 1);
  // OnBitmap is the picture kept for the on state, not the one being shown, so it does not clash
  // with State 1, which shows the off image.
  EXPECT_EQ(input->OnBitmap, &kSkinStbSwitchOn);
}

TEST_F(MenuRows, RightActsAsOkOnlyWhereTheRowShowsItsRightArrow) {
  // RIGHT ends in one of three ways: taken as OK (1, false), swallowed by the row (0, false) or
  // let through to climb (0, true). Without its arrow a sub-menu row swallows the key while a main
  // row lets it climb; the two switch rows swallow it without the arrow and let it climb with it.
  struct Case {
    SkinBin::ButtonClassKitClass* cls;
    uint8_t arrow;
    int activations;  // RIGHT's
    bool reaches_page;
  };
  // clang-format off
  const Case cases[] = {
      {&MenuItem::MainMenuItemClass, 1, 1, false},       {&MenuItem::MainMenuItemClass, 0, 0, true},
      {&MenuItem::SubMenuItemClass, 1, 1, false},        {&MenuItem::SubMenuItemClass, 0, 0, false},
      {&MenuItem::SubMenuStateItemClass, 1, 1, false},   {&MenuItem::SubMenuStateItemClass, 0, 0, true},
      {&MenuItem::SubMenuSwitchItemClass, 0, 0, false},  {&MenuItem::SubMenuSwitchItemClass, 1, 0, true},
      {&MenuItem::STBSubMenuSwitchItemClass, 0, 0, false}, {&MenuItem::STBSubMenuSwitchItemClass, 1, 0, true},
      {&MenuItem::CyclingMenuItemClass, 1, 0, true},     {&MenuItem::SystemInfoMenuItemClass, 1, 0, true},
  };
  // clang-format on
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.cls->name) + (c.arrow ? " with" : " without") + " its arrow");
    auto* r = row<Button::ButtonClass>(*c.cls);
    // Sets the arrow whatever Init chose, so both halves of a pair start from a known state.
    r->SetNavRight(c.arrow);
    g_activations = menutest::g_held_events = 0;
    press_on(r, 7);
    EXPECT_EQ(g_activations, c.activations);
    EXPECT_EQ(menutest::g_held_events, c.reaches_page ? 1 : 0) << "what the row does not take climbs past the page";
    EXPECT_EQ(kit_focused(app_), r) << "RIGHT never moves the focus off the row";
    // Zeroed again so that OK is counted alone: on a main row with its arrow RIGHT has already
    // made it 1, and OK would bring it to 2.
    g_activations = 0;
    key(kKeyEnter);
    EXPECT_EQ(g_activations, 1) << "OK signals the activation slot";
    kit_group_remove(r);
  }
}

TEST_F(MenuRows, OkOnASwitchRowRestartsThePagesTimeOutAndTheDialogsToo) {
  auto* onoff = row<MenuItem::SubMenuSwitchItem>(MenuItem::SubMenuSwitchItemClass);
  kit_focus(onoff);
  kit_pass();
  ASSERT_EQ(page_->InactivityTimer->enabled, 1);
  // Ten of the fifteen seconds are used up before OK. Without a restart about 5,000 ms would be
  // left, with one about 15,000, so the 14,900 bound below tells the two apart.
  run_ms(10000);
  key(kKeyEnter);
  EXPECT_EQ(g_activations, 1);
  const int64_t left = kit_timers_next_ms();
  EXPECT_GE(left, 14900) << "restarted by OK";
  // The dialog's: a second-family switch row in a dialog box.
  auto* dialog = static_cast<SkinBin::DialogBox*>(kit_new(&SkinBin::DialogBoxClass, nullptr));
  kit_group_add(app_, dialog);
  auto* stb = row<MenuItem::STBSubMenuSwitchItem>(MenuItem::STBSubMenuSwitchItemClass, dialog);
  kit_focus(stb);
  kit_pass();
  // The page's own timer is switched off so that its time-out plays no part while the dialog's is
  // measured.
  kit_timer_enable(page_->InactivityTimer, 0);
  // Read before the five seconds pass: a restart counts from the later moment and so gives a later
  // due time, while an untouched timer would keep this value.
  const uint64_t due = dialog->InactivityTimer->due_ns;
  run_ms(5000);
  key(kKeyEnter);
  EXPECT_GT(dialog->InactivityTimer->due_ns, due) << "the dialog's time-out restarted";
  EXPECT_EQ(dialog->InactivityTimer->enabled, 1);
}

// On this row RIGHT with the arrow shown goes to OnRightKey and leaves the activation slot alone,
// unlike the state row, where it acts as OK.
TEST_F(MenuRows, TheInputRowsRightKeyAndItsStateImages) {
  auto* input = row<MenuItem::STBInputMenuSwitchItem>(MenuItem::STBInputMenuSwitchItemClass);
  input->OnRightKey = kit_slot(app_, count_right_key);
  input->SetNavRight(1);
  press_on(input, 7);
  EXPECT_EQ(g_right_keys, 1);
  EXPECT_EQ(g_activations, 0);
  struct Case {
    int32_t state;
    const Resources::Bitmap* image;
  };
  // The 2 is what separates "not 1" from "is 0": a SetState that showed the on image for 0 only
  // would pass the first two cases and fail here.
  for (const Case& c : {Case{1, &kSkinStbSwitchOff}, Case{0, &kSkinStbSwitchOn}, Case{2, &kSkinStbSwitchOn}}) {
    SCOPED_TRACE(c.state);
    input->SetState(c.state);
    EXPECT_EQ(input->State, c.state);
    EXPECT_EQ(input->look->ImageShown, c.image);
  }
}

}  // namespace
