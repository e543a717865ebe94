// The thumbnail cell drawn into the root canvas: a new cell's grey 2-pixel
// border and nothing else, the badge 10 pixels inside the top-right corner,
// the label bottom-centred (x truncated toward zero for a label wider than
// the cell), the placeholder's folder picture and label, the dimming
// overlay, a border colour set while hidden, and OK's activation signal.
#include "tvapp/gui/widgets/media/skin_thumbnail.h"

#include <gtest/gtest.h>

#include "tvapp/gui/widgets/base/widgets_testing.h"
#include "widget_media_skin.h"

namespace {

constexpr uint32_t kBlack = 0xFF000000, kGrey = 0xFF969696;
constexpr uint32_t kBadge = 0xFF6E914B;  // the test badge's colour (scripts/draw_skin.py)

uint32_t g_activations = 0;
void count_activation(XObject*, XObject*) { ++g_activations; }

class ThumbnailTest : public widgettest::WidgetBoard {
 protected:
  void SetUp() override {
    widgettest::WidgetBoard::SetUp();
    g_activations = 0;
    root_->background = kBlack;
    form_ = make<KeyRouters::KeyRoutingForm>(KeyRouters::KeyRoutingFormClass, root_);
    kit_view_set_bounds(form_, {0, 0, 960, 540});
    cell_ = make<SkinBin::Thumbnail>(SkinBin::ThumbnailClass, form_);
    kit_set_bounds(cell_, {100, 100, 250, 210});
  }
  uint32_t at(int32_t x, int32_t y) { return guitest::PortBoard::at(root_->canvas, x, y); }
  // The cell's pixels other than `colour` inside its border.
  int32_t inside_not(uint32_t colour) {
    int32_t n = 0;
    for (int32_t y = 102; y < 208; y += 3) {
      for (int32_t x = 102; x < 248; x += 3) n += at(x, y) != colour;
    }
    return n;
  }
  KeyRouters::KeyRoutingForm* form_ = nullptr;
  SkinBin::Thumbnail* cell_ = nullptr;
};

TEST_F(ThumbnailTest, ANewCellShowsJustItsGreyBorder) {
  EXPECT_EQ(cell_->PhotoId, -1);
  EXPECT_EQ(cell_->BorderColor, kGrey);
  EXPECT_EQ(cell_->BorderVisible, 1);
  kit_root_update();
  for (int32_t d : {0, 1}) {
    EXPECT_EQ(at(100 + d, 150), kGrey) << d;
    EXPECT_EQ(at(249 - d, 150), kGrey) << d;
    EXPECT_EQ(at(170, 100 + d), kGrey) << d;
    EXPECT_EQ(at(170, 209 - d), kGrey) << d;
  }
  EXPECT_EQ(at(102, 150), kBlack) << "2 pixels wide";
  EXPECT_EQ(inside_not(kBlack), 0) << "no picture, badge, label or overlay";
}

TEST_F(ThumbnailTest, TheBadgeAndLabelTakeTheirCorners) {
  cell_->OnSetImage(&kSkinTestBadge);
  kit_set_bounds(cell_, cell_->bounds);
  EXPECT_EQ(widgettest::rect_text(cell_->look->Badge->bounds), "(116, 10, 140, 34)");
  kit_root_update();
  EXPECT_EQ(at(216, 110), kBadge);
  EXPECT_EQ(at(239, 133), kBadge);
  EXPECT_EQ(at(240, 110), kBlack);
  cell_->OnSetImageVisible(0);
  kit_root_update();
  EXPECT_EQ(at(216, 110), kBlack);
  // A label view 90 x 23 sits bottom-centred.
  kit_view_set_bounds(cell_->look->Label, {0, 0, 90, 23});
  kit_set_bounds(cell_, cell_->bounds);
  EXPECT_EQ(widgettest::rect_text(cell_->look->Label->bounds), "(30, 87, 120, 110)");
}

TEST_F(ThumbnailTest, ALabelWiderThanTheCellStandsAtXMinusOne) {
  kit_set_bounds(cell_, {100, 100, 130, 150});
  cell_->OnSetLabel(kit_string_c("Holidays"));
  const int32_t lw = kit_view_width(cell_->look->Label);
  ASSERT_GT(lw, 30);
  EXPECT_EQ(cell_->look->Label->bounds.x1, (30 - lw) / 2);
  // One 3 pixels wider than the cell: -3 / 2 truncates to -1.
  const int32_t cell_width = lw - 3;
  kit_set_bounds(cell_, {100, 100, 100 + cell_width, 150});
  cell_->OnSetLabel(kit_string_c("Holidays"));
  EXPECT_EQ(cell_->look->Label->bounds.x1, -1);
  EXPECT_FALSE(cell_->look->Label->visible) << "stored and placed, but hidden without the placeholder";
}

TEST_F(ThumbnailTest, ThePlaceholderShowsTheFolderAndTheLabel) {
  cell_->OnSetLabel(kit_string_c("Music"));
  cell_->OnSetPlaceholder(1);
  EXPECT_EQ(cell_->Picture, &kSkinFolder);
  EXPECT_TRUE(cell_->look->Label->visible);
  kit_root_update();
  // The 89 x 85 folder centred in the cell: every opaque pixel of it where it lies, black left of it.
  EXPECT_EQ(widgettest::rect_text(kit_view_screen(cell_->look->Picture)), "(130, 112, 219, 197)");
  const widgettest::ImageSeen folder =
      widgettest::image_seen(kSkinFolder, 130, 112, [&](int32_t x, int32_t y) { return at(x, y); });
  EXPECT_GT(folder.opaque, 89 * 85 / 2);
  EXPECT_EQ(folder.differing, 0) << "the 89 x 85 folder centred";
  EXPECT_NE(at(175, 155), kBlack);
  EXPECT_EQ(at(175 - 46, 155), kBlack);
  cell_->OnSetPlaceholder(1);
  EXPECT_EQ(cell_->Picture, &kSkinFolder) << "the same value twice changes nothing";
  cell_->OnSetPlaceholder(0);
  EXPECT_EQ(cell_->Picture, nullptr);
  EXPECT_FALSE(cell_->look->Label->visible);
  EXPECT_TRUE(kit_string_equal(cell_->Label, kit_string_c("Music"))) << "the text stays stored";
  kit_root_update();
  EXPECT_EQ(at(175, 155), kBlack);
}

TEST_F(ThumbnailTest, DimmingAndABorderColourSetWhileHidden) {
  cell_->OnSetSecondMarkVisible(1);
  kit_root_update();
  const uint32_t dimmed = at(175, 155);
  EXPECT_EQ(dimmed >> 24, 0xFFu);
  root_->background = 0xFFFFFFFF;
  kit_view_invalidate(root_);
  kit_root_update();
  EXPECT_LT(at(175, 155) & 0xFF, 0x20u) << "0xF5000000 over white";
  cell_->OnSetSecondMarkVisible(0);
  cell_->OnSetMarkVisible(0);
  cell_->OnSetBorderColor(0xFF10E020);
  kit_root_update();
  EXPECT_NE(at(100, 150), 0xFF10E020u);
  cell_->OnSetMarkVisible(1);
  kit_root_update();
  EXPECT_EQ(at(100, 150), 0xFF10E020u);
}

TEST_F(ThumbnailTest, OkSignalsTheActivation) {
  kit_focus(cell_);
  EXPECT_EQ(dispatch(1), 1) << "a cell without an activation signal consumes OK";
  cell_->OnActivate = kit_slot(cell_, count_activation);
  EXPECT_EQ(dispatch(1), 1);
  EXPECT_EQ(g_activations, 1u);
}

}  // namespace
