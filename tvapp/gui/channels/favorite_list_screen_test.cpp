// The favourite list's list-full notice on the composition manager (the
// widgets' screen board, ../widgets/widgets_testing.h, the channel map in
// memory, ../data/gui_data_testing.h): a tick on a seventeenth channel of a
// list of sixteen brings the notice, whose title and message tesseract reads
// back from the set's screenshot.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tvapp/gui/channels/channel_lists.h"
#include "tvapp/gui/data/gui_data_testing.h"
#include "tvapp/gui/dialogs/verify_popup.h"
#include "tvapp/gui/menus/menu.h"
#include "tvapp/gui/widgets/widgets_testing.h"

namespace {

constexpr uint16_t kOk = 1;

using FavoriteListOnScreen = widgettest::WidgetScreen;

TEST_F(FavoriteListOnScreen, TheSeventeenthTickShowsTheListLimitNotice) {
  guidatatest::g_mw = {};
  std::vector<guidatatest::Channel> map;
  for (int32_t i = 1; i <= 20; ++i) {
    guidatatest::Channel c{10, i, "CH" + std::to_string(i)};
    if (i <= ChannelLists::kMaxFavorites) c.lists.push_back(2);
    map.push_back(c);
  }
  guidatatest::set_map(map);
  // The notice is centred over the list's owner page, here one as large as the canvas.
  auto* owner = make<Menu::MenuClass>(Menu::MenuClassClass, nullptr);
  ASSERT_NE(owner, nullptr);
  kit_view_set_bounds(owner, {0, 0, 960, 540});
  kit_group_add(root_, owner);
  auto* p = make<Favorites::FavoriteListSTB>(Favorites::FavoriteListSTBClass, nullptr);
  ASSERT_NE(p, nullptr);
  kit_group_add(owner, p);
  kit_view_move_to(p, 360, 120);
  p->OwnerPage = owner;
  kit_focus(p);
  ASSERT_EQ(p->SelectList(2), 1);
  p->Scroll(ChannelLists::kMaxFavorites, 0);
  p->ShowRows(true);
  dispatch(kOk);
  VerifyPopup::VerifyDialog* notice = p->Notice;
  ASSERT_NE(notice, nullptr) << "the list-full notice";
  ASSERT_NE(notice->look, nullptr);
  ASSERT_FALSE(shoot("favorite_full.png").empty());
  EXPECT_EQ(read_lines("favorite_full.png", kit_view_screen(notice->look->TitleText)), "Favorite List Limit");
  EXPECT_EQ(read_lines("favorite_full.png", kit_view_screen(notice->QuestionView)),
            "Only 16 favorite Channels can be added to a list. Remove one of your favorite channels before adding "
            "another.");
}

}  // namespace
