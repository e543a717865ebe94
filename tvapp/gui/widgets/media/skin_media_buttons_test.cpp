// The toolbar and colour buttons drawn into the root canvas: the swatch
// inset from the button's edges (6 and 3 on a 30 x 30 button), a new
// button's red swatch while `Color` reads black, the frames by state and a
// frame set to none; a 40 x 40 icon covering its button, a smaller one
// centred, and the caption mode and font stored without a change on screen.
#include "tvapp/gui/widgets/media/skin_media_buttons.h"

#include <gtest/gtest.h>

#include "tvapp/gui/widgets/base/widgets_testing.h"
#include "widget_media_skin.h"
#include "widget_skin.h"

namespace {

constexpr uint32_t kBlack = 0xFF000000;
// The test pictures' flat colours (scripts/draw_skin.py); the skin's frames and icons are found by their own pixels.
constexpr uint32_t kTestIcon = 0xFF916E4B, kTestBadge = 0xFF6E914B;

// What the swatch frame `bitmap` shows at canvas point (x, y) laid over the button's frame view, as the board shows
// it: opaque, 0xAARRGGBB; 0 where it is not opaque.
uint32_t swatch(const GenBitmapResource& bitmap, const SkinBin::ColorButton* b, int32_t x, int32_t y) {
  const uint32_t p = widgettest::frame_at(bitmap, kit_view_screen(b->look->Frame), x, y);
  return p ? 0xFF000000u | p : 0;
}

class MediaButtons : public widgettest::WidgetBoard {
 protected:
  void SetUp() override {
    widgettest::WidgetBoard::SetUp();
    root_->background = kBlack;
    form_ = make<KeyRouters::KeyRoutingForm>(KeyRouters::KeyRoutingFormClass, root_);
    kit_view_set_bounds(form_, {0, 0, 960, 540});
  }
  uint32_t at(int32_t x, int32_t y) { return guitest::PortBoard::at(root_->canvas, x, y); }
  // The first and last pixel of the swatch's colour along the button's diagonal, from its corner.
  std::pair<int32_t, int32_t> swatch_span(const Core::View* b, uint32_t colour) {
    const KitRect s = kit_view_screen(b);
    int32_t first = -1, last = -1;
    for (int32_t d = 0; d < kit_view_width(b); ++d) {
      if (at(s.x1 + d, s.y1 + d) != colour) continue;
      if (first < 0) first = d;
      last = d;
    }
    return {first, last + 1};
  }
  KeyRouters::KeyRoutingForm* form_ = nullptr;
};

TEST_F(MediaButtons, TheSwatchStandsItsInsetFromEveryEdge) {
  struct Case {
    int32_t inset;
    int32_t from, to;
  };
  const Case cases[] = {{6, 6, 24}, {3, 3, 27}, {0, 0, 30}};
  for (const Case& c : cases) {
    auto* b = make<SkinBin::ColorButton>(SkinBin::ColorButtonClass, form_);
    kit_set_bounds(b, {100, 100, 130, 130});
    b->OnSetColor(0xFF20C0E0);
    b->OnSetSwatchInset(c.inset);
    EXPECT_EQ(widgettest::rect_text(b->look->Swatch->bounds), widgettest::rect_text({c.from, c.from, c.to, c.to}));
    kit_root_update();
    EXPECT_EQ(swatch_span(b, 0xFF20C0E0), (std::pair<int32_t, int32_t>{c.from, c.to})) << "inset " << c.inset;
    kit_group_remove(b);
  }
}

TEST_F(MediaButtons, ANewColourButtonShowsRedWhileItsColourReadsBlack) {
  auto* b = make<SkinBin::ColorButton>(SkinBin::ColorButtonClass, form_);
  ASSERT_NE(b->look, nullptr);
  EXPECT_EQ(b->Color, 0xFF000000u);
  EXPECT_EQ(b->SwatchInset, 6);
  EXPECT_EQ(kit_view_width(b), 30);
  kit_view_move_to(b, 200, 100);
  kit_root_update();
  EXPECT_EQ(at(215, 115), 0xFFFF0000u) << "the look's swatch colour";
  EXPECT_EQ(b->look->Frame->Bitmap, &kSkinSwatchFrame);
  const uint32_t plain = widgettest::frame_at(b->look->Frame, 201, 101);
  ASSERT_NE(plain, 0u);
  EXPECT_EQ(at(201, 101), 0xFF000000u | plain) << "the plain swatch frame";
  EXPECT_EQ(b->Frame, &kSkinSwatchFrame);
  EXPECT_EQ(b->SelectedFrame, &kSkinSwatchFrame);
  EXPECT_EQ(b->FocusedFrame, &kSkinSwatchFrameFocused);
  b->OnSetColor(0xFF123456);
  kit_root_update();
  EXPECT_EQ(b->Color, 0xFF123456u);
  EXPECT_EQ(at(215, 115), 0xFF123456u) << "both replaced";
}

TEST_F(MediaButtons, TheColourButtonsFrameFollowsTheFocusAndANoneFrameShowsNothing) {
  auto* b = make<SkinBin::ColorButton>(SkinBin::ColorButtonClass, form_);
  auto* other = make<SkinBin::ColorButton>(SkinBin::ColorButtonClass, form_);
  kit_set_bounds(b, {100, 100, 130, 130});
  kit_set_bounds(other, {300, 100, 330, 130});
  b->OnSetFrame(nullptr);
  kit_root_update();
  EXPECT_EQ(at(101, 101), kBlack) << "no frame while unfocused";
  kit_focus(b);
  kit_root_update();
  const uint32_t focused = swatch(kSkinSwatchFrameFocused, b, 101, 101);
  const uint32_t plain = swatch(kSkinSwatchFrame, b, 101, 101);
  ASSERT_NE(focused, 0u);
  ASSERT_NE(plain, 0u);
  EXPECT_NE(focused, plain) << "the focused frame tells from the plain one";
  EXPECT_EQ(at(101, 101), focused);
  b->Selected = 1;
  kit_focus(other);
  kit_root_update();
  EXPECT_EQ(at(101, 101), plain) << "selected: the selected frame";
  b->Selected = 0;
  kit_focus(b);
  kit_focus(other);
  kit_root_update();
  EXPECT_EQ(at(101, 101), kBlack);
  EXPECT_EQ(at(115, 115), 0xFFFF0000u) << "the swatch does not change with the state";
}

TEST_F(MediaButtons, AToolbarIconCoversItsButtonOrStaysCentred) {
  auto* t = make<SkinBin::ToolbarButton>(SkinBin::ToolbarButtonClass, form_);
  ASSERT_NE(t->look, nullptr);
  EXPECT_EQ(t->Icon, nullptr);
  EXPECT_EQ(kit_view_width(t), 160);
  kit_set_bounds(t, {100, 100, 140, 140});
  kit_root_update();
  // The look's 32 x 32 placeholder, centred: every opaque pixel of it where it lies, black round it.
  const widgettest::ImageSeen icon =
      widgettest::image_seen(kSkinToolbarIcon, 104, 104, [&](int32_t x, int32_t y) { return at(x, y); });
  EXPECT_GT(icon.opaque, 32 * 32 / 2);
  EXPECT_EQ(icon.differing, 0) << "the look's 32 x 32 placeholder, centred";
  EXPECT_NE(at(104, 120), kBlack) << "its left edge";
  EXPECT_EQ(at(103, 120), kBlack);
  EXPECT_NE(at(135, 120), kBlack) << "its right edge";
  EXPECT_EQ(at(136, 120), kBlack);
  t->OnSetIcon(&kSkinTestIcon);
  EXPECT_EQ(t->Icon, &kSkinTestIcon);
  kit_root_update();
  for (int32_t p : {100, 139}) {
    EXPECT_EQ(at(p, p), kTestIcon) << p;
    EXPECT_EQ(at(239 - p, p), kTestIcon) << p;
  }
  t->OnSetIcon(&kSkinTestBadge);  // 24 x 24
  kit_root_update();
  EXPECT_EQ(at(107, 107), kBlack);
  EXPECT_EQ(at(108, 108), kTestBadge);
  EXPECT_EQ(at(131, 131), kTestBadge);
  EXPECT_EQ(at(132, 132), kBlack);
  kit_set_bounds(t, {100, 100, 200, 140});
  kit_root_update();
  EXPECT_EQ(at(138, 108), kTestBadge) << "centred again in the wider button";
  EXPECT_EQ(at(161, 131), kTestBadge);
  EXPECT_EQ(at(137, 108), kBlack);
}

TEST_F(MediaButtons, AToolbarButtonsFrameAndBackgroundFollowTheStateAndModeAndFontOnlyStore) {
  auto* t = make<SkinBin::ToolbarButton>(SkinBin::ToolbarButtonClass, form_);
  auto* other = make<SkinBin::ToolbarButton>(SkinBin::ToolbarButtonClass, form_);
  kit_set_bounds(t, {100, 100, 140, 140});
  kit_set_bounds(other, {300, 100, 340, 140});
  t->OnSetIcon(nullptr);
  t->SetCaption(kit_string(nullptr, 0));
  t->SetFrameNormal(&kSkinCellFrame);
  t->SetFrameFocused(&kSkinTestBadge);
  t->SetColorFocused(0xFF0A0B0C);
  kit_focus(other);
  kit_root_update();
  const uint32_t normal = widgettest::frame_at(kSkinCellFrame, {100, 100, 140, 140}, 101, 101);
  EXPECT_NE(normal, 0u);
  EXPECT_EQ(at(101, 101), 0xFF000000u | normal) << "the normal frame";
  kit_focus(t);
  kit_root_update();
  EXPECT_EQ(at(100, 100), kTestBadge) << "the focused frame";
  EXPECT_EQ(at(120, 120), 0xFF0A0B0Cu) << "the focused background";
  const uint32_t before = at(120, 120);
  t->SetCaptionMode(1);
  t->SetFont(&kSkinBook20);
  EXPECT_EQ(t->CaptionMode, 1);
  EXPECT_EQ(t->Font, &kSkinBook20);
  EXPECT_EQ(t->look->Caption->Shorten, 0) << "no look part for the caption mode";
  EXPECT_EQ(t->look->Caption->Font, &kSkinBold23) << "nor for the font";
  kit_root_update();
  EXPECT_EQ(at(120, 120), before);
}

}  // namespace
