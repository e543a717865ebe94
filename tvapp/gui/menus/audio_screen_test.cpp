// The equalizer page's floater on the composition manager's screen (the
// widgets' screen board, ../widgets/widgets_testing.h): the panel's
// screenshot, the GUI surface scaled to 1920 x 1080, read back. Each bar's
// level is measured from the height of its lit column: frame n of the level
// strip lights its bottom 4 (n + 1) rows (the dialogs' skin/draw_skin.py).
#include <gtest/gtest.h>

#include <cstdlib>
#include <vector>

#include "tvapp/gui/dialogs/equalizer_floater.h"
#include "tvapp/gui/menus/equalizer_menu.h"
#include "tvapp/gui/menus/menu_system.h"
#include "tvapp/gui/widgets/widgets_testing.h"

namespace {

constexpr uint32_t kRgb = 0xFFFFFF;
// The level strip's two colours and the floater's panel (the dialogs' skin/draw_skin.py).
constexpr uint32_t kLit = 0x40E070, kDark = 0x102818, kPanel = 0x1E2846, kBeneath = 0x204060;

bool near(uint32_t got, uint32_t want, int32_t tolerance = 6) {
  for (int shift : {0, 8, 16}) {
    if (std::abs(static_cast<int32_t>((got >> shift) & 0xFF) - static_cast<int32_t>((want >> shift) & 0xFF)) >
        tolerance)
      return false;
  }
  return true;
}

class AudioOnScreen : public widgettest::WidgetScreen {
 protected:
  std::vector<uint32_t> shoot(const char* name) {
    flush();
    kit_view_invalidate(root_);
    flush();
    uint32_t w = 0, h = 0;
    EXPECT_EQ(graphicstest::screenshot(file(name)), 0);
    std::vector<uint32_t> shot = graphicstest::read_picture(file(name), &w, &h);
    EXPECT_EQ(w, 1920u);
    EXPECT_EQ(h, 1080u);
    return shot;
  }
  static uint32_t at(const std::vector<uint32_t>& shot, int32_t x, int32_t y) {
    return shot[static_cast<size_t>(2 * y) * 1920 + 2 * x] & kRgb;
  }
};

TEST_F(AudioOnScreen, TheFloaterOfTheFirstPresetShowsBarsOfItsFiveLevels) {
  kit_rectangle(root_, {0, 0, 960, 540}, 0xFF000000 | kBeneath);
  auto* m = make<MenuSystem::MenuSystem>(MenuSystem::MenuSystemClass, nullptr);
  kit_group_add(root_, m);
  auto* p = make<MenuSystem::EqualizerMenu>(MenuSystem::EqualizerMenuClass, nullptr);
  p->SetName("EqualizerMenu");
  kit_view_move_to(p, MenuSystem::kRightPaneX, MenuSystem::kPaneY);
  kit_group_add(m, p);
  m->RightPage = p;
  kit_focus(p);
  if (p->GetFocusedItem() != p->Rows[1]) dispatch(5);  // DOWN from the first row
  ASSERT_EQ(p->GetFocusedItem(), p->Rows[1]);
  ASSERT_TRUE(p->Floater->visible);
  ASSERT_EQ(p->Floater->Bands, 0x54746u);
  const std::vector<uint32_t> shot = shoot("equalizer.png");
  ASSERT_FALSE(shot.empty());
  const KitRect floater = kit_view_screen(p->Floater);
  const KitRect row = kit_view_screen(p->Rows[1]);
  EXPECT_EQ(floater.x1, 560 + 170);
  EXPECT_EQ(floater.y1, row.y1 - 8);
  EXPECT_TRUE(near(at(shot, floater.x1 + 5, floater.y1 + 40), kPanel))
      << std::hex << at(shot, floater.x1 + 5, floater.y1 + 40);
  const int32_t expected[Equalizer::kBars] = {5, 4, 7, 4, 6};
  for (int32_t k = 0; k < Equalizer::kBars; ++k) {
    SCOPED_TRACE(k);
    const int32_t x = floater.x1 + 15 + 18 * k + 9;
    int32_t lit = 0, dark = 0;
    for (int32_t y = floater.y1 + 10; y < floater.y1 + 74; ++y) {
      const uint32_t c = at(shot, x, y);
      if (near(c, kLit)) {
        ++lit;
      } else if (near(c, kDark)) {
        EXPECT_EQ(lit, 0) << "dark above the lit column only, at y " << y;
        ++dark;
      }
    }
    EXPECT_EQ(lit + dark, 64) << "the whole frame drawn";
    EXPECT_EQ(lit % 4, 0);
    EXPECT_EQ(lit / 4 - 1, expected[k]) << "the level read from the pixels";
  }
}

}  // namespace
