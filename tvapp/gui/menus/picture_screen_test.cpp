// The picture settings page and its slider bar on the composition manager's
// screen (the widgets' screen board, ../widgets/widgets_testing.h): the
// panel's screenshot, the GUI surface scaled to 1920 x 1080, read back. The
// page stands at (560, 75) over the menu's panels with its five slider rows;
// the slider bar alone stays when OK opens it, every pixel of the panes
// being then the bare screen's.
#include <gtest/gtest.h>

#include <cstdlib>
#include <vector>

#include "tvapp/gui/menus/menu_system.h"
#include "tvapp/gui/menus/picture_dialogs.h"
#include "tvapp/gui/menus/picture_settings_menu.h"
#include "tvapp/gui/widgets/widgets_testing.h"

namespace {

using widgettest::near;

constexpr uint32_t kRgb = 0xFFFFFF;
// The colours the bitmaps were drawn in (scripts/draw_skin.py) and what lies beneath.
constexpr uint32_t kRowSliderFill = 0x9030D0, kSliderTrack = 0x705030, kDialogPanel = 0x806020, kBeneath = 0x204060;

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
    EXPECT_TRUE(near(at(page, bar.x1 + 8, y), kRowSliderFill, 6)) << std::hex << at(page, bar.x1 + 8, y);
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
  EXPECT_TRUE(near(at(alone, track.x2 - 6, (track.y1 + track.y2) / 2), kSliderTrack, 6))
      << std::hex << at(alone, track.x2 - 6, (track.y1 + track.y2) / 2);
  // The bar's panel frame at its edges, its background 0xFF3E3F41 inside, opaque over the picture.
  for (auto [x, y] : {std::pair{208, 470}, {300, 433}, {600, 507}})
    EXPECT_TRUE(near(at(alone, x, y), kDialogPanel)) << x << "," << y << ": " << std::hex << at(alone, x, y);
  EXPECT_TRUE(near(at(alone, 222, 470), 0x3E3F41)) << std::hex << at(alone, 222, 470);
}

}  // namespace
