// The favourites pop-up on the composition manager's screen (the widgets'
// screen board, widgets_testing.h) over the data layer's channel map in
// memory (gui_data_testing.h): the panel's screenshot, the GUI surface scaled
// to 1920 x 1080, read back. The list's panel ends 30 x n + 60 pixels below
// the pop-up's top for n < 9 entries and 330 for more, the skin's pixels
// blended at the pop-up's 240/255 over the picture beneath; the position dialog's
// screen picture is drawn sunken with its face filled.
#include <gtest/gtest.h>

#include <algorithm>

#include <cstdlib>
#include <vector>

#include "tvapp/gui/data/gui_data_testing.h"
#include "tvapp/gui/popups/favorites_popup.h"
#include "tvapp/gui/popups/pip.h"
#include "tvapp/gui/widgets/base/widgets_testing.h"

#include "gui_dialog_skin.h"

namespace {

using widgettest::near;

constexpr uint32_t kRgb = 0xFFFFFF;
constexpr uint32_t kBeneath = 0x204060;  // what lies beneath

// `over` composed at the pop-up's opacity 240 over `under`.
uint32_t blended(uint32_t over, uint32_t under) { return widgettest::blended(over, under, 240); }

class PopupsOnScreen : public widgettest::WidgetScreen {
 protected:
  void SetUp() override {
    widgettest::WidgetScreen::SetUp();
    guidatatest::g_mw = {};
    std::vector<guidatatest::Channel> map;
    for (int32_t minor = 1; minor <= 12; ++minor) {
      guidatatest::Channel c{20, minor, "KOVA"};
      c.lists = {1};
      if (minor <= 4) c.lists.push_back(2);
      map.push_back(c);
    }
    guidatatest::set_map(map);
    guidatatest::g_mw.current[0][0] = 20;
    guidatatest::g_mw.current[0][1] = 1;
  }
};

TEST_F(PopupsOnScreen, TheFavouritesPanelEndsThreeHundredThirtyLowerForTwelveEntriesAndFollowsAShorterList) {
  kit_rectangle(root_, {0, 0, 960, 540}, 0xFF000000 | kBeneath);
  auto* navigator = make<Structures::ChannelNavigator>(Structures::ChannelNavigatorClass, nullptr);
  auto* p = make<FavoritesPopUp::FavoritesPopUp>(FavoritesPopUp::FavoritesPopUpClass, root_);
  ASSERT_NE(p, nullptr);
  kit_view_move_to(p, 50, 90);
  p->SetNavigator(navigator);
  p->ShowList(1);
  kit_focus(p);
  ASSERT_EQ(p->List->GetItemCount(), 12);
  std::vector<uint32_t> shot = shoot("favourites12.png");
  ASSERT_FALSE(shot.empty());
  // The list's panel (an image at its own size at the list's top left, cut to the list): what the skin's pixel at
  // canvas point (x, y) shows, composed at its own alpha and the pop-up's 240 over the picture beneath.
  const KitRect image = kit_view_screen(p->List->Background);
  ASSERT_EQ(image.y2 - image.y1, 330);
  auto panel = [&](int32_t x, int32_t y) {
    const uint32_t px = guitest::frame_pixel(kDialogFavListPanel, image.x1, image.y1, image.x2, image.y2, x, y);
    return blended(widgettest::blended(px & kRgb, kBeneath, px >> 24), kBeneath);
  };
  EXPECT_NE(panel(52, 92), blended(kBeneath, kBeneath)) << "the panel drawn there";
  EXPECT_TRUE(near(at(shot, 52, 92), panel(52, 92))) << std::hex << at(shot, 52, 92);
  EXPECT_TRUE(near(at(shot, 52, 90 + 329), panel(52, 90 + 329))) << std::hex << at(shot, 52, 419);
  EXPECT_EQ(at(shot, 52, 90 + 331), kBeneath) << "330 for 12 entries";
  EXPECT_EQ(at(shot, 50 + 141, 92), kBeneath) << "the list is 140 wide; the pop-up's own background is clear";
  // The title clear of the panel's rim: its ink at least 6 pixels inside the panel's left and top edges.
  const KitRect title = kit_view_screen(p->List->Title);
  int32_t left = title.x2, top = title.y2;
  uint32_t ground = 0;
  ASSERT_GE(widgettest::text_contrast(shot, {title.x1 + 6, title.y1 + 6, title.x2 - 6, title.y2 - 6}, &ground), 3.0);
  for (int32_t y = title.y1; y < title.y2; ++y)
    for (int32_t x = title.x1; x < title.x2; ++x)
      if (widgettest::contrast(at(shot, x, y), ground) >= 3) {
        left = std::min(left, x);
        top = std::min(top, y);
      }
  EXPECT_GE(left - image.x1, 6) << "the title's first letter from the panel's left edge";
  EXPECT_GE(top - image.y1, 6) << "the title's tops from the panel's top edge";
  // The toggle, a box of its own beside the list, its caption inside it and legible on it.
  const KitRect toggle = kit_view_screen(p->Toggle);
  EXPECT_GE(widgettest::text_contrast(shot, {toggle.x1 + 3, toggle.y1 + 3, toggle.x2 - 3, toggle.y2 - 3}), 3.0);
  const uint32_t face = at(shot, toggle.x1 + 6, toggle.y1 + 15), rim = at(shot, toggle.x1, toggle.y1 + 15);
  EXPECT_NE(face, rim) << std::hex << "the box's edge round its face " << face;
  p->ShowList(2);
  ASSERT_EQ(p->List->GetItemCount(), 4);
  shot = shoot("favourites4.png");
  ASSERT_FALSE(shot.empty());
  EXPECT_TRUE(near(at(shot, 52, 90 + 30 * 4 + 60 - 2), panel(52, 90 + 30 * 4 + 60 - 2)))
      << std::hex << at(shot, 52, 90 + 178);
  EXPECT_EQ(at(shot, 52, 90 + 30 * 4 + 60 + 1), kBeneath) << "30 x 4 + 60";
  EXPECT_TRUE(dumped("Views::Text (0, 0, 130, 40) \"Favorites 2\""));
  EXPECT_TRUE(dumped("FavoritesPopUp::FavoritePopupList (0, 0, 140, 180) focus"));
}

TEST_F(PopupsOnScreen, ThePositionDialogsScreenPictureIsSunkenWithItsFaceFilled) {
  auto* d = make<PIP::PIPPositionDialog>(PIP::PIPPositionDialogClass, root_);
  ASSERT_NE(d, nullptr);
  kit_set_bounds(d, PIP::kPositionBounds);
  kit_focus(d);
  const std::vector<uint32_t> shot = shoot("position.png");
  ASSERT_FALSE(shot.empty());
  const int32_t x = PIP::kPositionBounds.x1 + d->Screen->bounds.x1, y = PIP::kPositionBounds.y1 + d->Screen->bounds.y1;
  EXPECT_EQ(at(shot, x, y), d->Screen->DarkColour & kRgb) << "the top left edge";
  EXPECT_EQ(at(shot, x + 319, y + 179), d->Screen->LightColour & kRgb) << "the bottom right edge";
  EXPECT_EQ(at(shot, x + 150, y + 90), d->Screen->FaceColour & kRgb) << "the face between the corners";
  ASSERT_EQ(d->focus, d->TopRight) << "no position read";
  EXPECT_EQ(at(shot, x + 250, y + 52), PIP::kCornerColour & kRgb) << "the focused top-right corner's fill";
}

}  // namespace
