// The second family's plain and lock buttons: their stored defaults, the
// two captions' layout with the inset, "No Channels" moving the second
// caption until the next layout, the fill in the frame's inner cell and
// hidden without a frame, caption colours painting the normal colour at
// once, fill colours re-skinning by the state.
#include "tvapp/gui/widgets/looks/skin_button0.h"

#include <gtest/gtest.h>

#include "tvapp/gui/widgets/base/widgets_testing.h"
#include "widget_skin.h"

namespace {

using widgettest::rect_text;

class PlainButtons : public widgettest::WidgetBoard {
 protected:
  void SetUp() override {
    widgettest::WidgetBoard::SetUp();
    form_ = make<KeyRouters::KeyRoutingForm>(KeyRouters::KeyRoutingFormClass, root_);
    kit_view_set_bounds(form_, {0, 0, 960, 540});
  }
  KeyRouters::KeyRoutingForm* form_ = nullptr;
};

TEST_F(PlainButtons, Button0LaysOutItsTwoCaptionsAndNoChannelsMovesTheSecond) {
  auto* b = make<SkinBin::Button0>(SkinBin::Button0Class, form_);
  ASSERT_NE(b->look, nullptr);
  EXPECT_EQ(b->ColorNormal, 0xFF6D6D6Du);
  EXPECT_EQ(b->ColorFocused, 0xFFFFC200u);
  EXPECT_EQ(b->CaptionInset, 10);
  EXPECT_TRUE(kit_string_equal(b->SecondCaption, kit_string_c("Caption")));
  b->OnSetCaptionInset(8);
  kit_set_bounds(b, {0, 0, 189, 30});
  EXPECT_EQ(rect_text(b->look->Caption->bounds), "(8, -2, 181, 30)");
  EXPECT_EQ(rect_text(b->look->SecondCaption->bounds), "(75, -2, 189, 30)");
  b->OnSetSecondCaption(SkinBin::no_channels_text());
  EXPECT_EQ(rect_text(b->look->SecondCaption->bounds), "(40, -2, 189, 30)");
  kit_set_bounds(b, {0, 0, 189, 30});
  EXPECT_EQ(rect_text(b->look->SecondCaption->bounds), "(75, -2, 189, 30)") << "until the next layout";
  // In French the French placeholder moves it, the English one does not.
  kit_set_language(1);
  b->OnSetSecondCaption(kit_string_c("No Channels"));
  EXPECT_EQ(b->look->SecondCaption->bounds.x1, 75);
  b->OnSetSecondCaption(SkinBin::no_channels_text());
  EXPECT_EQ(b->look->SecondCaption->bounds.x1, 40);
  kit_set_language(0);
}

TEST_F(PlainButtons, CaptionColoursPaintTheNormalColourAndFillColoursReskinAtOnce) {
  auto* b = make<SkinBin::Button0>(SkinBin::Button0Class, form_);
  kit_set_bounds(b, {0, 0, 189, 30});
  b->OnSetFrameNormal(&kSkinCellFrame);
  b->OnSetFrameFocused(&kSkinCellFrame);
  kit_focus(b);
  EXPECT_EQ(b->look->Fill->Colour, 0xFFFFC200u);
  b->OnSetTextColorNormal(0xFF00FF00);
  b->OnSetTextColorFocused(0xFFFF0000);
  EXPECT_EQ(b->look->Caption->Colour, 0xFF00FF00u) << "the normal colour, though focused";
  EXPECT_EQ(b->look->SecondCaption->Colour, 0xFF00FF00u);
  b->OnSetColorFocused(0xFF123456);
  EXPECT_EQ(b->look->Fill->Colour, 0xFF123456u) << "re-skinned by its state at once";
  kit_focus(make<SkinBin::Button0>(SkinBin::Button0Class, form_));
  kit_focus(b);
  EXPECT_EQ(b->look->Caption->Colour, 0xFFFF0000u) << "the red from the next focus change";
}

TEST_F(PlainButtons, ButtonLockFillsTheFramesInnerCellAndHidesItWithoutAFrame) {
  auto* b = make<SkinBin::ButtonLock>(SkinBin::ButtonLockClass, form_);
  ASSERT_NE(b->look, nullptr);
  EXPECT_EQ(b->CaptionAlignment, 0);
  b->OnSetCaptionInset(0);
  b->OnSetFrameNormal(&kSkinCellFrame);
  b->OnSetFrameFocused(&kSkinCellFrame);
  b->OnSetFrameSelected(&kSkinCellFrame);
  kit_set_bounds(b, {0, 0, 90, 30});
  EXPECT_EQ(rect_text(b->look->Caption->bounds), "(0, -2, 90, 30)");
  // The bar: the frame's inner cell (4, 4)-(86, 26) and the caption's line
  // (2 to 25 and 2 pixels above and below it, across the caption's bounds)
  // cut to the button less the frame's rim, so the caption lies on the fill
  // and the frame shows on all four sides.
  EXPECT_EQ(rect_text(b->look->Fill->bounds), "(3, 2, 87, 27)");
  EXPECT_TRUE(b->look->Fill->visible);
  b->OnSetCaption(kit_string_c("Lock All"));
  b->OnSetCaptionAlignment(1);
  EXPECT_EQ(b->look->Caption->Align, 1u);
  b->OnSetColorNormal(0xFF224466);
  EXPECT_EQ(b->look->Fill->Colour, 0xFF224466u);
  b->OnSetFrameNormal(nullptr);
  EXPECT_FALSE(b->look->Fill->visible) << "no frame, no fill";
  kit_focus(b);
  EXPECT_TRUE(b->look->Fill->visible) << "the focused frame";
  b->OnSetFrameFocused(nullptr);
  kit_focus(make<SkinBin::ButtonLock>(SkinBin::ButtonLockClass, form_));
  kit_focus(b);
  EXPECT_FALSE(b->look->Fill->visible);
}

}  // namespace
