// The colour pad as a modal dialog of the root, keys dispatched as the GUI
// loop dispatches them: it opens on "#As Broadcast", Down reaches the
// top-left swatch, Right stops at column 6 and still restarts the time-out,
// Down stops at row 4, Up leaves row 0 for the broadcast button and Down
// comes back to the remembered cell, Left on column 0 or on the broadcast
// button ends the modal state and signals the closed slot; every swatch's
// place and colour in the pad's grid, and the stored choices.
#include "tvapp/gui/widgets/media/color_pad.h"

#include <gtest/gtest.h>

#include "tvapp/gui/app/gui_keys.h"
#include "tvapp/gui/widgets/base/widgets_testing.h"

namespace {

uint32_t g_timeouts = 0, g_closed = 0;
XObject* g_closed_sender = nullptr;
void count_timeout(XObject*, XObject*) { ++g_timeouts; }
void closed(XObject*, XObject* sender) {
  ++g_closed;
  g_closed_sender = sender;
}

class ColorPadTest : public widgettest::WidgetBoard {
 protected:
  void SetUp() override {
    widgettest::WidgetBoard::SetUp();
    g_timeouts = g_closed = 0;
    g_closed_sender = nullptr;
    pad_ = make<ColorPad::ColorPad>(ColorPad::ColorPadClass, root_);
    kit_view_move_to(pad_, 300, 100);
    pad_->OnTimeoutSignal = kit_slot(root_, count_timeout);
    pad_->closed = kit_slot(root_, closed);
    ASSERT_EQ(kit_modal_begin(pad_), 0);
  }
  uint32_t focused_color() const {
    auto* s = kit_as<SkinBin::ColorButton>(pad_->focus, SkinBin::ColorButtonClass);
    return s ? s->Color : 0;
  }
  bool on_broadcast() const { return pad_->focus == pad_->BroadcastButton; }
  void press(uint16_t code, int times = 1) {
    for (int i = 0; i < times; ++i) EXPECT_EQ(dispatch(code), 1) << code;
  }
  KitPass after(uint64_t ms) {
    pc::advance(ms * kittest::kMs);
    return kit_pass();
  }
  ColorPad::ColorPad* pad_ = nullptr;
};

TEST_F(ColorPadTest, TheGridHoldsEveryColourAtItsPlace) {
  EXPECT_EQ(kit_view_width(pad_), 350);
  EXPECT_EQ(kit_view_height(pad_), 310);
  EXPECT_EQ(pad_->TitleVisible, 0);
  EXPECT_EQ(pad_->MessageVisible, 0);
  for (int32_t r = 0; r < ColorPad::kRows; ++r) {
    for (int32_t c = 0; c < ColorPad::kColumns; ++c) {
      SkinBin::ColorButton* s = pad_->Cell(r, c);
      EXPECT_EQ(s->Color, ColorPad::kColors[static_cast<size_t>(r * 7 + c)]);
      EXPECT_EQ(widgettest::rect_text(s->bounds),
                widgettest::rect_text({40 + 40 * c, 80 + 40 * r, 70 + 40 * c, 110 + 40 * r}));
      EXPECT_EQ(s->DownArrow, r != 4) << r << "," << c;
      EXPECT_EQ(s->RightArrow, c != 6);
      EXPECT_EQ(s->UpArrow, 1);
      EXPECT_EQ(s->LeftArrow, 1);
      EXPECT_EQ(s->Navigator, pad_->PadNavigator);
    }
  }
  EXPECT_EQ(pad_->Cell(3, 4)->Color, 0xFF1F675Cu);
  EXPECT_EQ(widgettest::rect_text(pad_->BroadcastButton->bounds), "(40, 40, 310, 70)");
  EXPECT_TRUE(kit_string_equal(pad_->BroadcastButton->Caption, kit_string_c("#As Broadcast")));
}

TEST_F(ColorPadTest, ArrowsMoveOverTheGridFromTheRememberedCell) {
  EXPECT_TRUE(on_broadcast()) << "the pad opens on #As Broadcast";
  press(kKeyDown);
  EXPECT_EQ(focused_color(), 0xFFEBEBEBu);
  press(kKeyRight, 6);
  EXPECT_EQ(focused_color(), 0xFF111111u);
  press(kKeyRight);
  EXPECT_EQ(focused_color(), 0xFF111111u) << "a seventh Right moves nothing";
  press(kKeyDown, 4);
  EXPECT_EQ(focused_color(), 0xFF392459u) << "row 4, column 6";
  press(kKeyDown);
  EXPECT_EQ(pad_->Row, 4) << "a fifth Down stays on row 4";
  EXPECT_EQ(focused_color(), 0xFF392459u);
  press(kKeyUp, 4);
  press(kKeyLeft, 2);
  EXPECT_EQ(focused_color(), 0xFF555555u);
  press(kKeyUp);
  EXPECT_TRUE(on_broadcast()) << "Up from row 0";
  EXPECT_EQ(pad_->Column, 4) << "the cell is remembered";
  press(kKeyRight);
  EXPECT_TRUE(on_broadcast()) << "Right on the broadcast button moves nothing";
  press(kKeyDown);
  EXPECT_EQ(focused_color(), 0xFF555555u) << "back to the same column of row 0";
  EXPECT_EQ(kit_modal_top(), pad_);
}

TEST_F(ColorPadTest, ASeventhRightOnlyRestartsTheTimeout) {
  press(kKeyDown);
  press(kKeyRight, 6);
  after(14000);
  press(kKeyRight);
  after(14999);
  EXPECT_EQ(g_timeouts, 0u) << "restarted 14 s in";
  after(1);
  EXPECT_EQ(g_timeouts, 1u);
}

TEST_F(ColorPadTest, LeftOnColumnZeroEndsTheModalStateAndSignalsTheClosedSlot) {
  press(kKeyDown);
  press(kKeyRight);
  press(kKeyLeft);
  EXPECT_EQ(kit_modal_top(), pad_) << "Left from column 1 moves";
  EXPECT_EQ(focused_color(), 0xFFEBEBEBu);
  press(kKeyLeft);
  EXPECT_EQ(kit_modal_top(), nullptr);
  kit_pass();
  EXPECT_EQ(g_closed, 1u);
  EXPECT_EQ(g_closed_sender, pad_);
  after(20000);
  EXPECT_EQ(g_timeouts, 0u) << "the dismissal stopped the timer";
}

TEST_F(ColorPadTest, LeftOnTheBroadcastButtonClosesThePad) {
  press(kKeyDown);
  press(kKeyRight, 3);
  press(kKeyUp);
  press(kKeyLeft);
  EXPECT_EQ(kit_modal_top(), nullptr);
  kit_pass();
  EXPECT_EQ(g_closed, 1u);
  // Dismissed again with no modal form: the kit's report, nothing else.
  pad_->Dismiss(pad_);
  kit_pass();
  EXPECT_EQ(g_closed, 1u);
}

TEST_F(ColorPadTest, StoredDigitsNameTheirCellAndOutOfRangeDigitsReadAsZero) {
  struct Case {
    int32_t row, column;
    uint32_t colour;
  };
  // clang-format off
  const Case cases[] = {{3, 4, 0xFF1F675C}, {7, 9, 0xFFEBEBEB}, {0, 6, 0xFF111111}, {4, 6, 0xFF392459},
                        {5, 2, 0xFFAAAAAA}, {2, 7, 0xFFA71605}};
  // clang-format on
  for (const Case& c : cases) EXPECT_EQ(ColorPad::stored_color(c.row, c.column), c.colour) << c.row << c.column;
}

}  // namespace
