// The slider, progress bar and thumb: the bar's fill by value, the value's
// steps, clamps and signals, keys off, the thumb riding on the fill end
// with the focus frame around it.
#include "tvapp/gui/widgets/looks/skin_slider.h"

#include <gtest/gtest.h>

#include "tvapp/gui/widgets/base/skin_button.h"
#include "tvapp/gui/widgets/base/widgets_testing.h"
#include "widget_skin.h"

namespace {

uint32_t g_values = 0, g_activations = 0;
void count_value(XObject*, XObject*) { ++g_values; }
void count_activation(XObject*, XObject*) { ++g_activations; }

class SkinSlider : public widgettest::WidgetBoard {
 protected:
  void SetUp() override {
    widgettest::WidgetBoard::SetUp();
    g_values = g_activations = 0;
    form_ = make<KeyRouters::KeyRoutingForm>(KeyRouters::KeyRoutingFormClass, root_);
    kit_view_set_bounds(form_, {0, 0, 960, 540});
  }
  KeyRouters::KeyRoutingForm* form_ = nullptr;
};

TEST_F(SkinSlider, TheBarsFillFollowsTheValue) {
  auto* bar = make<SkinBin::ProgressBar>(SkinBin::ProgressBarClass, form_);
  bar->OnValue = kit_slot(form_, count_value);
  EXPECT_EQ(bar->Value, 50) << "the look's Init";
  EXPECT_EQ(g_values, 0u) << "the first value is silent";
  kit_set_bounds(bar, {50, 100, 380, 122});
  // 12 + (330 - 12 - 4 - 4) x 50 / 100 = 167 wide from the fill offset (4, 5).
  EXPECT_EQ(kittest::corners(bar->look->Fill->bounds), (kittest::Corners{4, 5, 171, 17}));
  EXPECT_EQ(bar->FillEnd, 171 - 6);
  EXPECT_EQ(kittest::corners(bar->look->Track->bounds), (kittest::Corners{0, 0, 330, 22}));
  bar->SetValue(0);
  EXPECT_EQ(kit_view_width(bar->look->Fill), 0) << "nothing at the minimum";
  EXPECT_EQ(g_values, 1u);
  bar->SetValue(100);
  EXPECT_EQ(kit_view_width(bar->look->Fill), 12 + 310);
  bar->SetValue(150);
  EXPECT_EQ(bar->Value, 100);
  bar->SetValue(-5);
  EXPECT_EQ(bar->Value, 0);
  EXPECT_EQ(g_values, 4u) << "every later value signals";
  // A marker block moves instead in fill mode 0.
  bar->FillMode = 0;
  bar->SetValue(50);
  EXPECT_EQ(kittest::corners(bar->look->Fill->bounds), (kittest::Corners{4 + 155, 5, 4 + 155 + 12, 17}));
  // An empty range puts the minimum in, and scales nothing.
  bar->Minimum = 10;
  bar->Maximum = 10;
  bar->SetValue(50);
  EXPECT_EQ(bar->Value, 10);
}

TEST_F(SkinSlider, StepsClampAndSignal) {
  auto* s = make<SkinBin::Slider>(SkinBin::SliderClass, form_);
  s->OnValue = kit_slot(form_, count_value);
  s->OnActivate = kit_slot(form_, count_activation);
  kit_set_bounds(s, {100, 100, 470, 130});
  kit_focus(s);
  s->SetValue(98);
  EXPECT_EQ(g_values, 0u) << "the first SetValue of the slider's life is silent";
  s->SetValue(98);
  EXPECT_EQ(g_values, 1u) << "every later one signals, the value unchanged too";
  s->Step = 5;
  EXPECT_EQ(dispatch(7), 1);
  EXPECT_EQ(s->Value, 100) << "98 + 5 clamped";
  EXPECT_EQ(s->Bar->Value, 100);
  EXPECT_EQ(g_values, 2u);
  EXPECT_EQ(dispatch(7), 1) << "consumed at the maximum";
  EXPECT_EQ(s->Value, 100);
  EXPECT_EQ(g_values, 2u) << "silently";
  s->SetValue(-5);
  EXPECT_EQ(s->Value, 0);
  EXPECT_EQ(dispatch(6), 1) << "consumed at the minimum";
  EXPECT_EQ(g_values, 3u);
  s->SetValue(150);
  EXPECT_EQ(s->Value, 100);
  EXPECT_EQ(dispatch(6), 1);
  EXPECT_EQ(s->Value, 95);
  EXPECT_EQ(dispatch(1), 1);
  EXPECT_EQ(g_activations, 1u) << "OK activates";
  EXPECT_EQ(root_events(), 0u);
  EXPECT_EQ(dispatch(5), 0) << "Down goes to key routing";
  EXPECT_EQ(root_events(), 1u);
}

TEST_F(SkinSlider, WithKeysOffLeftAndRightReachTheOwner) {
  auto* s = make<SkinBin::Slider>(SkinBin::SliderClass, form_);
  kit_focus(s);
  s->SetValue(40);
  s->KeysOff = 1;
  EXPECT_EQ(dispatch(6), 0);
  EXPECT_EQ(dispatch(7), 0);
  EXPECT_EQ(root_events(), 2u);
  EXPECT_EQ(s->Value, 40);
}

TEST_F(SkinSlider, TheThumbRidesOnTheFillEndWithTheFocusFrameAroundIt) {
  auto* frame = make<SkinBin::FocusFrame>(SkinBin::FocusFrameClass, form_);
  auto* nav = make<SkinBin::Navigator>(SkinBin::NavigatorClass, form_);
  auto* s = make<SkinBin::Slider>(SkinBin::SliderClass, form_);
  s->FocusFrame = frame;
  s->Navigator = nav;
  s->SetThumbVisible(1);
  s->SetNavLeft(1);
  s->SetNavRight(1);
  kit_set_bounds(s, {100, 100, 470, 130});
  EXPECT_EQ(kittest::corners(s->Bar->bounds), (kittest::Corners{4, 4, 366, 26}));
  s->SetValue(50);
  const int32_t tw = kit_view_width(s->SliderThumb);
  EXPECT_EQ(s->SliderThumb->bounds.x1, s->Bar->FillEnd - tw / 2 + 2);
  EXPECT_EQ(s->SliderThumb->bounds.y1, 15 - 13);
  kit_focus(s);
  const KitRect thumb = kit_rect_move(s->SliderThumb->bounds, 100, 100);
  EXPECT_EQ(kittest::corners(frame->bounds), kittest::corners(thumb)) << "margin 0: on the thumb";
  EXPECT_TRUE(frame->visible && nav->visible);
  EXPECT_TRUE(nav->look->LeftArrow->visible && nav->look->RightArrow->visible);
  EXPECT_FALSE(nav->look->UpArrow->visible);
  // The frame follows the thumb as the value moves.
  EXPECT_EQ(dispatch(7), 1);
  EXPECT_EQ(kittest::corners(frame->bounds), kittest::corners(kit_rect_move(s->SliderThumb->bounds, 100, 100)));
  // At the ends the thumb stays inside the slider.
  s->SetValue(100);
  EXPECT_LE(s->SliderThumb->bounds.x2, 370);
  s->SetValue(0);
  EXPECT_GE(s->SliderThumb->bounds.x1, 0);
  s->SetThumbVisible(0);
  EXPECT_FALSE(s->SliderThumb->visible);
  // Keys off: the frame goes round the whole slider.
  s->KeysOff = 1;
  kit_focus(form_);
  kit_group_focus(form_, nullptr);
  kit_focus(s);
  EXPECT_EQ(kittest::corners(frame->bounds), (kittest::Corners{100, 100, 470, 130}));
  kit_group_focus(form_, nullptr);
  EXPECT_FALSE(frame->visible || nav->visible) << "hidden on the loss";
  EXPECT_EQ(kit_tree_check(), "");
}

TEST_F(SkinSlider, TheLooksGiveTheirBitmaps) {
  auto* s = make<SkinBin::Slider>(SkinBin::SliderClass, form_);
  EXPECT_EQ(s->Bar->FillBitmap, &kSkinSliderFill);
  EXPECT_EQ(s->Bar->TrackBitmap, &kSkinSliderTrack);
  EXPECT_EQ(s->SliderThumb->look->Frame->Bitmap, &kSkinThumb);
  EXPECT_EQ(s->look->Icon->next, s->Bar) << "the icon lies below the bar and the thumb";
  s->OnSetIconBitmap(&kSkinNavUp);
  EXPECT_EQ(kit_view_width(s->look->Icon), 19);
  s->OnSetIconOffset(7, 3);
  EXPECT_EQ(s->look->Icon->bounds.x1, 7);
  auto* bar = make<SkinBin::ProgressBar>(SkinBin::ProgressBarClass, form_);
  EXPECT_EQ(bar->FillBitmap, &kSkinProgressFill);
  EXPECT_EQ(bar->TrackBitmap, &kSkinProgressTrack);
}

}  // namespace
