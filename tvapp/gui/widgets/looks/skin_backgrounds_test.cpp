// The menu system's background panels: frames and fill by the bounds, the
// frame-visible flag, the inset, the colour.
#include "tvapp/gui/widgets/looks/skin_backgrounds.h"

#include <gtest/gtest.h>

#include "tvapp/gui/widgets/base/widgets_testing.h"
#include "widget_skin.h"

namespace {

class SkinBackgrounds : public widgettest::WidgetBoard {};

// Follows one outer panel through a resize, a hidden frame and a zero inset. The panel stands at
// (80, 45), but the expected child rectangles are relative to it and start at 0.
TEST_F(SkinBackgrounds, TheOuterPanelsFillLiesInTheInnerFrame) {
  auto* p = make<SkinBin::DialogBoxBG>(SkinBin::DialogBoxBGClass, root_);
  EXPECT_EQ(p->InnerInset, 20);
  EXPECT_EQ(p->Color, 0xFF3A3A3Au);
  EXPECT_EQ(p->look->InnerFrame->Bitmap, &kSkinMenuInnerFrame);
  kit_set_bounds(p, {80, 45, 880, 485});
  p->OnSetColor(0xF03B3B3B);
  EXPECT_TRUE(dumped("Views::Frame (0, 0, 800, 440)")) << kit_dump();
  EXPECT_TRUE(dumped("Views::Frame (20, 20, 780, 420)"));
  // Inset 20 plus the inner frame's border third of 17 gives 37 on each side.
  EXPECT_TRUE(dumped("Views::Rectangle (37, 37, 763, 403)"));
  EXPECT_EQ(p->look->Fill->Colour, 0xF03B3B3Bu);
  EXPECT_EQ(p->look->Fill->Blend, 0u);
  EXPECT_EQ(p->look->Fill->prev, p->look->InnerFrame) << "the fill lies above the frames";
  EXPECT_FALSE(p->look->OuterFrame->DrawCentre || p->look->InnerFrame->DrawCentre);
  p->SetFrameVisible(0);
  EXPECT_TRUE(dumped("Views::Frame (0, 0, 800, 440) hidden")) << "the outer frame at once";
  EXPECT_EQ(kittest::corners(p->look->InnerFrame->bounds), (kittest::Corners{20, 20, 780, 420}))
      << "the inner frame at the next SetBounds";
  // The same bounds again are enough to run the layout. The inner frame now fills the panel, so
  // only the third of 17 is left around the fill.
  kit_set_bounds(p, p->bounds);
  EXPECT_EQ(kittest::corners(p->look->InnerFrame->bounds), (kittest::Corners{0, 0, 800, 440}));
  EXPECT_TRUE(dumped("Views::Rectangle (17, 17, 783, 423)"));
  p->SetFrameVisible(1);
  // The setter lays the panel out itself, so no SetBounds is needed before the check.
  p->OnSetInnerInset(0);
  EXPECT_EQ(kittest::corners(p->look->InnerFrame->bounds), kittest::corners(p->look->OuterFrame->bounds));
}

TEST_F(SkinBackgrounds, TheInnerPanelsFillLiesUnderItsFrame) {
  auto* p = make<SkinBin::InnerDialogBoxBG>(SkinBin::InnerDialogBoxBGClass, root_);
  EXPECT_EQ(p->Opacity, 245);
  EXPECT_EQ(p->look->Fill->Colour, 0xD8555555u);
  // The opacity belongs to the panel as a whole and is separate from the alpha in the fill's
  // colour.
  p->Opacity = 255;
  kit_set_bounds(p, {275, 85, 555, 445});
  p->OnSetColor(0xF8141414);
  EXPECT_EQ(kittest::corners(p->look->Frame->bounds), (kittest::Corners{0, 0, 280, 360}));
  EXPECT_EQ(kittest::corners(p->look->Fill->bounds), (kittest::Corners{10, 10, 270, 350}));
  EXPECT_EQ(p->look->Fill->Colour, 0xF8141414u);
  EXPECT_EQ(p->look->Fill->next, p->look->Frame);
}

TEST_F(SkinBackgrounds, ThePanelsAreDialogForms) {
  auto* p = make<SkinBin::DialogBoxBG>(SkinBin::DialogBoxBGClass, root_);
  kit_focus(p);
  EXPECT_EQ(dispatch(15), 1) << "a digit is swallowed";
  // Code 50 is not consumed and goes on to the root. The count of one below also shows that the
  // swallowed digit never got there.
  EXPECT_EQ(dispatch(50), 0);
  EXPECT_EQ(root_events(), 1u);
}

}  // namespace
