// The PIN entry form inside the enter-PIN dialog, shown modally in the TV
// screen with keys typed through the application root: the layout of the
// four cells, the masking mark, digits and Left replacing a digit, OK and
// the arrows changing nothing, Left in cell 1, the focus given back to the
// remembered cell.
#include "tvapp/gui/dialogs/pin_entry.h"

#include <gtest/gtest.h>

#include "tvapp/gui/app/gui_keys.h"
#include "tvapp/gui/dialogs/parental_testing.h"
#include "tvapp/gui/kit/kit_loop.h"
#include "tvapp/gui/widgets/base/widgets_testing.h"

namespace {

int g_completions = 0;
void count_completion(XObject*, XObject*) { ++g_completions; }

class PinEntryTest : public parentaltest::ParentalBoard {
 protected:
  void SetUp() override {
    ParentalBoard::SetUp();
    g_completions = 0;
    ASSERT_NE(open(), nullptr);
    dialog_ = static_cast<ChangePIN::EnterPIN*>(kit_new(&ChangePIN::EnterPINClass, nullptr));
    ASSERT_NE(dialog_, nullptr);
    show_modal(dialog_);
    entry_ = dialog_->Entry;
    // Completion counted here: the dialog's own check would close it.
    entry_->OnComplete = kit_slot(entry_, count_completion);
  }
  int32_t cell() const { return PINEntry::PINEntry_FocusedCell(entry_); }
  std::string caption(int32_t i) const { return text(entry_->Cells[static_cast<size_t>(i)]->Caption); }

  ChangePIN::EnterPIN* dialog_ = nullptr;
  PINEntry::PINEntry* entry_ = nullptr;
};

TEST_F(PinEntryTest, FourCellsOfThirtyPixelsAtAPitchOfFortyWithTheFocusOnTheFirst) {
  EXPECT_EQ(widgettest::rect_text(entry_->bounds), "(35, 170, 225, 240)");
  for (int32_t i = 0; i < PINEntry::kCells; ++i) {
    const int32_t x = 20 + 40 * i;
    EXPECT_EQ(widgettest::rect_text(entry_->Cells[static_cast<size_t>(i)]->bounds),
              widgettest::rect_text({x, 20, x + 30, 50}));
    EXPECT_EQ(caption(i), "");
    EXPECT_EQ(entry_->Cells[static_cast<size_t>(i)]->LeftArrow, 1);
    EXPECT_EQ(entry_->Cells[static_cast<size_t>(i)]->RightArrow, 0);
  }
  EXPECT_EQ(cell(), 0);
  EXPECT_EQ(kit_focused(app_), entry_->Cells[0]);
  EXPECT_EQ(entry_->FocusFrame->Margin, 6);
}

TEST_F(PinEntryTest, TwoDigitsLeftAndTwoDigitsKeepTheFirstThirdAndFourthAndWaitOnCellFour) {
  type("12");
  EXPECT_EQ(cell(), 2);
  key(kKeyLeft);
  EXPECT_EQ(cell(), 1);
  EXPECT_EQ(caption(1), "") << "the cell left and the one before are cleared";
  EXPECT_EQ(caption(2), "");
  type("34");
  EXPECT_EQ(text(entry_->Typed), "134");
  EXPECT_EQ(cell(), 3);
  EXPECT_EQ(g_completions, 0) << "one more digit to go";
  for (int32_t i = 0; i < 3; ++i) {
    const Core::String* c = entry_->Cells[static_cast<size_t>(i)]->Caption;
    EXPECT_EQ(kit_string_length(c), 1u);
    EXPECT_EQ(kit_string_at(c, 0), 0x2022) << "a mark (the bullet), never the digit";
  }
  type("9");
  EXPECT_EQ(text(entry_->Typed), "1349");
  EXPECT_EQ(g_completions, 1);
  EXPECT_EQ(cell(), 3) << "the focus stays on cell 4";
}

TEST_F(PinEntryTest, OkUpDownAndRightChangeNothing) {
  type("58");
  for (uint16_t code : {kKeyEnter, kKeyUp, kKeyDown, kKeyRight}) {
    SCOPED_TRACE(code);
    key(code);
    EXPECT_EQ(text(entry_->Typed), "58");
    EXPECT_EQ(cell(), 2);
    EXPECT_TRUE(shown(dialog_));
    EXPECT_EQ(g_completions, 0);
  }
  EXPECT_EQ(parentaltest::g_slots.closed, 0);
}

TEST_F(PinEntryTest, LeftInCellOneSignalsBackAndEveryKeyTheActivity) {
  int backs = 0, activity = 0;
  static int* b = nullptr;
  static int* a = nullptr;
  b = &backs;
  a = &activity;
  entry_->OnBack = kit_slot(entry_, [](XObject*, XObject*) { ++*b; });
  entry_->OnActivity = kit_slot(entry_, [](XObject*, XObject*) { ++*a; });
  key(kKeyLeft);
  EXPECT_EQ(backs, 1);
  key(kKeyEnter);
  key(kKeyRight);
  type("3");
  EXPECT_EQ(activity, 4) << "handled or passed on";
  EXPECT_EQ(backs, 1);
}

TEST_F(PinEntryTest, TheFormGivesTheFocusBackToTheCellItHadAndClearStartsOver) {
  type("77");
  auto* other = static_cast<Core::View*>(kit_new(&Core::ViewClass, nullptr));
  kit_group_add(dialog_, other);
  kit_focus(other);
  kit_pass();
  EXPECT_EQ(kit_focused(app_), other);
  kit_group_focus(entry_, entry_->Cells[0]);  // whatever the group holds meanwhile
  kit_focus(entry_);
  kit_pass();
  EXPECT_EQ(cell(), 2);
  entry_->Clear();
  EXPECT_EQ(text(entry_->Typed), "");
  EXPECT_EQ(cell(), 0);
  for (int32_t i = 0; i < 4; ++i) EXPECT_EQ(caption(i), "");
}

}  // namespace
