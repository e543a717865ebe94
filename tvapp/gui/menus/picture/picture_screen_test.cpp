// The picture settings page and its slider bar on the composition manager's
// screen (the widgets' screen board, ../../widgets/base/widgets_testing.h): the
// panel's screenshot, the GUI surface scaled to 1920 x 1080, read back. The
// page stands at (560, 75) over the menu's panels with its five slider rows;
// the slider bar alone stays when OK opens it, every pixel of the panes
// being then the bare screen's.
#include <gtest/gtest.h>

#include <cstdlib>
#include <vector>

#include "tvapp/gui/menus/base/menu_system.h"
#include "tvapp/gui/menus/picture/picture_dialogs.h"
#include "tvapp/gui/menus/picture/picture_settings_menu.h"
#include "tvapp/gui/widgets/base/widgets_testing.h"
#include "widget_skin.h"

namespace {

using widgettest::near;

constexpr uint32_t kRgb = 0xFFFFFF;
// What lies beneath the menu; the skin's bitmaps are found by their own pixels where the looks lay them.
constexpr uint32_t kBeneath = 0x204060;

class PictureOnScreen : public widgettest::WidgetScreen {
 protected:
};

TEST_F(PictureOnScreen, ThePageStandsAtItsPaneAndItsSliderBarAloneHidesTheWholeMenu) {
  kit_rectangle(root_, {0, 0, 960, 540}, 0xFF000000 | kBeneath);
  const std::vector<uint32_t> bare = shoot("bare.png");
  ASSERT_FALSE(bare.empty());
  auto* m = make<MenuSystem::MenuSystem>(MenuSystem::MenuSystemClass, nullptr);
  kit_group_add(root_, m);
  auto* p = make<MenuSystem::PictureSettingsMenu>(MenuSystem::PictureSettingsMenuClass, nullptr);
  p->SetName("PictureSettingsMenu");
  kit_view_move_to(p, MenuSystem::kRightPaneX, MenuSystem::kPaneHigherY);
  kit_group_add(m, p);
  m->RightPage = p;
  kit_focus(p);
  const std::vector<uint32_t> page = shoot("page.png");
  ASSERT_FALSE(page.empty());
  // Each row's slider: its fill (the row's own bitmap) from the slider's left end, 560 + 20 + 110 + 4.
  for (int32_t i = 0; i < MenuSystem::kPictureValueRows; ++i) {
    SCOPED_TRACE(i);
    const KitRect bar = kit_view_screen(p->Rows[i]->look->RowSlider->Bar);
    EXPECT_EQ(bar.x1, 560 + 20 + 110 + 4);
    const int32_t y = (bar.y1 + bar.y2) / 2;
    EXPECT_NE(at(page, bar.x1 + 8, y), at(bare, bar.x1 + 8, y)) << "the row's slider";
    const Views::Frame* fill = p->Rows[i]->look->RowSlider->Bar->look->Fill;
    EXPECT_EQ(fill->Bitmap, &kSkinRowSliderFill);
    const uint32_t drawn = widgettest::frame_at(fill, bar.x1 + 8, y);
    EXPECT_NE(drawn, 0u) << "an opaque pixel of the fill";
    EXPECT_TRUE(near(at(page, bar.x1 + 8, y), drawn, 6)) << std::hex << at(page, bar.x1 + 8, y) << " " << drawn;
    EXPECT_EQ(kit_view_screen(p->Rows[i]).y1, 75 + 64 + 32 * i);
  }
  EXPECT_NE(at(page, 300, 300), at(bare, 300, 300)) << "the inner panel";
  // OK on the brightness row: the bar alone.
  kit_focus(p->Rows[MenuSystem::kBrightness]);
  dispatch(1);
  kit_pass();
  PictureSettings::PopUpEditSetting* bar = p->SliderBar;
  ASSERT_NE(bar, nullptr);
  EXPECT_EQ(kittest::corners(kit_view_screen(bar)), (kittest::Corners{205, 430, 755, 510}));
  const std::vector<uint32_t> alone = shoot("bar.png");
  ASSERT_FALSE(alone.empty());
  int32_t differing = 0;
  for (int32_t y = 0; y < 540; ++y) {
    for (int32_t x = 0; x < 960; ++x) {
      if (x >= 205 && x < 755 && y >= 430 && y < 510) continue;
      if (at(alone, x, y) != at(bare, x, y)) ++differing;
    }
  }
  EXPECT_EQ(differing, 0) << "no pixel of the menu frame left in the panes";
  const KitRect track = kit_view_screen(bar->Slider->Bar);
  const uint32_t track_drawn =
      widgettest::frame_at(bar->Slider->Bar->look->Track, track.x2 - 6, (track.y1 + track.y2) / 2);
  EXPECT_NE(track_drawn, 0u) << "an opaque pixel of the track";
  EXPECT_TRUE(near(at(alone, track.x2 - 6, (track.y1 + track.y2) / 2), track_drawn, 6))
      << std::hex << at(alone, track.x2 - 6, (track.y1 + track.y2) / 2) << " " << track_drawn;
  // The bar's panel frame at its edges, its background 0xFF3E3F41 inside, opaque over the picture.
  const Views::Frame* panel = bar->look->PanelFrame;
  EXPECT_EQ(panel->Bitmap, &kSkinDialogPanel);
  for (auto [x, y] : {std::pair{208, 470}, {300, 433}, {600, 507}}) {
    const uint32_t drawn = widgettest::frame_at(panel, x, y);
    EXPECT_NE(drawn, 0u) << x << "," << y << ": an opaque pixel of the panel";
    EXPECT_TRUE(near(at(alone, x, y), drawn)) << x << "," << y << ": " << std::hex << at(alone, x, y) << " " << drawn;
  }
  EXPECT_TRUE(near(at(alone, 222, 470), 0x3E3F41)) << std::hex << at(alone, 222, 470);
}

}  // namespace
