// The first family's menu rows: the on/off row's icon at the right end and
// its four icons chosen by the on state and the focus, a too-wide caption
// wrapped about the sub-menu row's middle, kept on one line by the cycling
// row and cut with "..." by the on/off row, the cycling row's alignment,
// the stored-only font, caption mode and right arrow.
#include "tvapp/gui/widgets/rows/skin_menu_rows.h"

#include <gtest/gtest.h>

#include <string>

#include "tvapp/gui/widgets/base/widgets_testing.h"
#include "widget_skin.h"

namespace {

// Wider than a 230-pixel row's caption (210 pixels) in the bold face, narrower than two of its lines.
constexpr const char* kLongCaption = "Closed Caption Display Mode";

std::string utf8(const Core::String* s) {
  std::string out;
  for (uint32_t i = 0; i < kit_string_length(s); ++i) out += static_cast<char>(s->chars[i]);
  return out;
}

class MenuRows : public widgettest::WidgetBoard {
 protected:
  void SetUp() override {
    widgettest::WidgetBoard::SetUp();
    form_ = make<KeyRouters::KeyRoutingForm>(KeyRouters::KeyRoutingFormClass, root_);
    kit_view_set_bounds(form_, {0, 0, 960, 540});
    other_ = make<SkinBin::SubMenuItem>(SkinBin::SubMenuItemClass, form_);
    kit_set_bounds(other_, {0, 500, 230, 530});
  }
  template <typename T>
  T* row(SkinBin::ButtonClassKitClass& cls, const KitRect& at) {
    T* r = make<T>(cls, form_);
    kit_set_bounds(r, at);
    return r;
  }
  // The leftmost column of the canvas holding a lit pixel between rows y1 and y2 (-1: none).
  int32_t leftmost_ink(int32_t x1, int32_t x2, int32_t y1, int32_t y2) {
    kit_pass();
    for (int32_t x = x1; x < x2; ++x) {
      for (int32_t y = y1; y < y2; ++y) {
        if (PortBoard::at(root_->canvas, x, y) != 0) return x;
      }
    }
    return -1;
  }
  KeyRouters::KeyRoutingForm* form_ = nullptr;
  SkinBin::SubMenuItem* other_ = nullptr;
};

TEST_F(MenuRows, TheOnOffRowsIconSitsAtTheRightEndAndFollowsFocus) {
  auto* r = row<SkinBin::SubMenuSwitchItem>(SkinBin::SubMenuSwitchItemClass, {0, 0, 180, 30});
  SkinBin::KOVA_SubMenuSwitchItem* look = r->look;
  ASSERT_NE(look, nullptr);
  EXPECT_EQ(look->cls, &SkinBin::KOVA_SubMenuSwitchItemClass);
  EXPECT_EQ(r->FrameFocused, &kSkinRowFocusFrame) << "the look's Init";
  EXPECT_EQ(look->IconShown, &kSkinSwitchIcon);
  EXPECT_EQ(kit_view_width(look->Icon), 32);
  EXPECT_EQ(r->On, 0);
  r->OnSetOnIcon(&kSkinSwitchOn);
  r->OnSetOnFocusedIcon(&kSkinSwitchOnFocused);
  EXPECT_EQ(look->IconShown, &kSkinSwitchIcon) << "an on icon on a row that is off is only stored";
  r->OnSetOffFocusedIcon(&kSkinSwitchOffFocused);
  r->OnSetOffIcon(&kSkinSwitchOff);
  EXPECT_EQ(look->IconShown, &kSkinSwitchOff);
  EXPECT_EQ(kittest::corners(look->Icon->bounds), (kittest::Corners{136, 4, 175, 26})) << kit_dump();
  EXPECT_EQ(look->Caption->bounds.x1, 10);
  EXPECT_EQ(look->Caption->bounds.x2, 136);
  kit_focus(r);
  EXPECT_EQ(look->IconShown, &kSkinSwitchOffFocused) << "off and focused";
  r->OnSetOnIcon(&kSkinSwitchOnFocused);
  EXPECT_EQ(look->IconShown, &kSkinSwitchOffFocused) << "setting the on icon meanwhile only stores it";
  EXPECT_EQ(r->OnIcon, &kSkinSwitchOnFocused);
  r->OnSetOnIcon(&kSkinSwitchOn);
  kit_focus(other_);
  EXPECT_EQ(look->IconShown, &kSkinSwitchOff) << "off, the focus lost";
  // The on state, which nothing in the rows' users writes, chooses the on icons the same way.
  r->OnSetOn(1);
  EXPECT_EQ(look->IconShown, &kSkinSwitchOn);
  kit_focus(r);
  EXPECT_EQ(look->IconShown, &kSkinSwitchOnFocused);
  EXPECT_EQ(kittest::corners(look->Icon->bounds), (kittest::Corners{136, 4, 175, 26}));
  EXPECT_EQ(kit_tree_check(), "");
}

TEST_F(MenuRows, ATooWideCaptionWrapsKeepsOneLineOrIsCut) {
  auto* sub = row<SkinBin::SubMenuItem>(SkinBin::SubMenuItemClass, {0, 0, 230, 30});
  auto* cycling = row<SkinBin::CyclingMenuItem>(SkinBin::CyclingMenuItemClass, {0, 40, 230, 70});
  auto* onoff = row<SkinBin::SubMenuSwitchItem>(SkinBin::SubMenuSwitchItemClass, {0, 80, 230, 110});
  for (SkinBin::ButtonClass* b : {static_cast<SkinBin::ButtonClass*>(sub), static_cast<SkinBin::ButtonClass*>(cycling),
                                  static_cast<SkinBin::ButtonClass*>(onoff)}) {
    b->SetCaption(kit_string_c(kLongCaption));
  }
  Views::MultilineText* wrapped = sub->look->caption();
  const int32_t line = kit_text_line_height(wrapped);
  ASSERT_GT(line, 0);
  ASSERT_GT(kit_text_width(wrapped), 210) << "the GUI face's advance of the caption";
  EXPECT_EQ(kit_multiline_height(wrapped, 210), 2 * line) << "two lines at the caption's width";
  EXPECT_EQ(kit_view_height(wrapped), 2 * line) << kit_dump();
  EXPECT_EQ(kittest::corners(wrapped->bounds), (kittest::Corners{10, 15 - line, 220, 15 + line}))
      << "centred on the row's middle, above and below it";
  kit_set_bounds(sub, {0, 0, 230, 30});
  EXPECT_EQ(kittest::corners(wrapped->bounds), (kittest::Corners{10, 15 - line, 220, 15 + line})) << "after a layout";
  sub->SetCaptionMode(1);
  EXPECT_EQ(kit_view_height(wrapped), 2 * line) << "the caption mode cuts nothing on a sub-menu row";

  Views::Text* one = cycling->look->Caption;
  EXPECT_FALSE(kit_is(one, &Views::MultilineTextClass));
  EXPECT_EQ(kittest::corners(one->bounds), (kittest::Corners{10, 0, 220, 30})) << "one line in the row";
  EXPECT_EQ(one->Shorten, 0);
  EXPECT_EQ(utf8(one->String), kLongCaption);
  cycling->SetCaptionMode(1);
  EXPECT_EQ(cycling->CaptionMode, 1);
  EXPECT_EQ(one->Shorten, 0) << "the cycling row stores the caption mode only";

  Views::Text* cut = onoff->look->Caption;
  EXPECT_EQ(cut->Shorten, 1) << "the look's Init sets the caption mode";
  const std::string shown = utf8(kit_text_shortened(cut, kit_view_width(cut)));
  EXPECT_EQ(shown.substr(shown.size() - 3), "...") << shown;
  EXPECT_LT(shown.size(), std::string(kLongCaption).size() + 3);
  EXPECT_EQ(kit_tree_check(), "");
}

TEST_F(MenuRows, TheCyclingRowCentresItsCaptionUntilGivenAnAlignment) {
  auto* cycling = row<SkinBin::CyclingMenuItem>(SkinBin::CyclingMenuItemClass, {100, 100, 400, 140});
  EXPECT_EQ(cycling->CaptionAlignment, 1) << "stored by the look's Init";
  EXPECT_EQ(cycling->look->Caption->Align, 1u);
  cycling->SetCaption(kit_string_c("Off"));
  const int32_t centred = leftmost_ink(100, 400, 100, 140);
  const int32_t text = kit_text_width(cycling->look->Caption);
  EXPECT_NEAR(centred, 100 + 10 + (280 - text) / 2, 3) << "centred in the inset caption";
  cycling->SetCaptionAlignment(0);
  const int32_t left = leftmost_ink(100, 400, 100, 140);
  EXPECT_NEAR(left, 100 + 10, 3) << "alignment 0 moves the caption to the left";
  EXPECT_LT(left, centred - 50);
}

TEST_F(MenuRows, TheFontIsStoredOnlyAndTheButtonsStatesShow) {
  auto* sub = row<SkinBin::SubMenuItem>(SkinBin::SubMenuItemClass, {0, 0, 230, 30});
  auto* onoff = row<SkinBin::SubMenuSwitchItem>(SkinBin::SubMenuSwitchItemClass, {0, 40, 180, 70});
  EXPECT_EQ(sub->Font, nullptr) << "no font stored before the look";
  EXPECT_EQ(sub->look->Caption->Colour, 0xFFFFFFFFu) << "the kit's default until a state's colour is set";
  sub->SetFont(&kSkinBook20);
  onoff->SetFont(&kSkinBook20);
  EXPECT_EQ(sub->Font, &kSkinBook20);
  EXPECT_EQ(sub->look->Caption->Font, &kSkinBold23) << "stored, nothing shown";
  EXPECT_EQ(onoff->look->Caption->Font, &kSkinBold23);
  // The focused set of the skinned button, the background in the 33 x 33 frame's centre.
  sub->SetFrameFocused(&kSkinSubMenuFrame);
  sub->SetColorFocused(0xFFFFC200);
  sub->SetTextColorFocused(0xFF000000);
  kit_focus(sub);
  EXPECT_EQ(sub->look->Frame->Bitmap, &kSkinSubMenuFrame);
  EXPECT_TRUE(sub->look->Background->visible);
  // The bar: the frame's centre (11, 11)-(219, 19) and the caption's line
  // (3 to 26 of the 30-pixel row and 2 pixels above and below it, within the
  // frame's 2-pixel rim; 4 pixels beyond the caption's sides), so the caption
  // lies on the bar alone.
  EXPECT_EQ(kittest::corners(sub->look->Background->bounds), (kittest::Corners{6, 2, 224, 28}));
  EXPECT_EQ(sub->look->Background->Colour, 0xFFFFC200u);
  EXPECT_EQ(sub->look->Caption->Colour, 0xFF000000u);
  kit_focus(onoff);
  EXPECT_EQ(onoff->look->Frame->Bitmap, &kSkinRowFocusFrame);
  EXPECT_EQ(onoff->look->Background->Colour, 0u) << "the focused colour the row was given (none)";
  EXPECT_FALSE(sub->look->Background->visible) << "no normal frame: no background";
}

TEST_F(MenuRows, TheRightArrowReachesTheNavigatorAtOnceExceptOnTheOnOffRow) {
  auto* nav = make<SkinBin::Navigator>(SkinBin::NavigatorClass, form_);
  auto* sub = row<SkinBin::SubMenuItem>(SkinBin::SubMenuItemClass, {0, 0, 230, 30});
  auto* onoff = row<SkinBin::SubMenuSwitchItem>(SkinBin::SubMenuSwitchItemClass, {0, 40, 180, 70});
  sub->Navigator = onoff->Navigator = nav;
  kit_focus(onoff);
  EXPECT_FALSE(nav->look->RightArrow->visible);
  onoff->SetNavRight(1);
  EXPECT_FALSE(nav->look->RightArrow->visible) << "stored until the next focus change";
  onoff->SetNavLeft(1);
  EXPECT_TRUE(nav->look->LeftArrow->visible) << "the left arrow at once";
  kit_focus(other_);
  kit_focus(onoff);
  EXPECT_TRUE(nav->look->RightArrow->visible);
  kit_focus(sub);
  EXPECT_FALSE(nav->look->RightArrow->visible);
  sub->SetNavRight(1);
  EXPECT_TRUE(nav->look->RightArrow->visible) << "at once on a sub-menu row";
}

}  // namespace
