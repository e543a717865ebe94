// The favourite list's list-full notice on the composition manager (the
// widgets' screen board, ../widgets/base/widgets_testing.h, the channel map in
// memory, ../data/gui_data_testing.h): a tick on a seventeenth channel of a
// list of sixteen brings the notice, whose title and message tesseract reads
// back from the set's screenshot, over a page as large as the canvas and over
// the favourite page.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tvapp/gui/app/gui_keys.h"
#include "tvapp/gui/channels/channel_lists.h"
#include "tvapp/gui/data/gui_data_testing.h"
#include "tvapp/gui/dialogs/verify_popup.h"
#include "tvapp/gui/kit/kit_layout.h"
#include "tvapp/gui/menupage/menu.h"
#include "tvapp/gui/widgets/base/widgets_testing.h"

namespace {

using FavoriteListOnScreen = widgettest::WidgetScreen;

// Whether `owner` is `v` or one of its owners.
bool owns(const Core::View* owner, const Core::View* v) {
  for (; v; v = v->parent) {
    if (v == owner) return true;
  }
  return false;
}

// The notice is centred over the list's owner page: on one as large as the canvas at its own 380 pixels, on the
// favourite page's 310 x 350 (the menu's right pane at (560, 85)) narrowed to the page, its question on more lines.
// Either way it lies within the page and the kit's layout check finds none of its texts cut or covered.
TEST_F(FavoriteListOnScreen, TheSeventeenthTickShowsTheListLimitNoticeWithinItsPage) {
  const struct {
    const char* name;
    KitRect page;
    int32_t width;  // the notice's
  } cases[] = {{"the canvas", {0, 0, 960, 540}, 380}, {"the favourite page", {560, 85, 870, 435}, 310}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    guidatatest::g_mw = {};
    std::vector<guidatatest::Channel> map;
    for (int32_t i = 1; i <= 20; ++i) {
      guidatatest::Channel ch{10, i, "CH" + std::to_string(i)};
      if (i <= ChannelLists::kMaxFavorites) ch.lists.push_back(2);
      map.push_back(ch);
    }
    guidatatest::set_map(map);
    auto* owner = make<Menu::MenuClass>(Menu::MenuClassClass, nullptr);
    ASSERT_NE(owner, nullptr);
    kit_view_set_bounds(owner, c.page);
    kit_group_add(root_, owner);
    auto* p = make<Favorites::FavoriteListSTB>(Favorites::FavoriteListSTBClass, nullptr);
    ASSERT_NE(p, nullptr);
    kit_group_add(owner, p);
    kit_view_move_to(p, 20, 60);
    p->OwnerPage = owner;
    kit_focus(p);
    ASSERT_EQ(p->SelectList(2), 1);
    p->Scroll(ChannelLists::kMaxFavorites, 0);
    p->ShowRows(true);
    dispatch(kKeyEnter);
    VerifyPopup::VerifyDialog* notice = p->Notice;
    ASSERT_NE(notice, nullptr) << "the list-full notice";
    ASSERT_NE(notice->look, nullptr);
    EXPECT_EQ(kit_view_width(notice), c.width);
    const KitRect on = kit_view_screen(notice), page = kit_view_screen(owner);
    EXPECT_TRUE(on.x1 >= page.x1 && on.y1 >= page.y1 && on.x2 <= page.x2 && on.y2 <= page.y2)
        << "(" << on.x1 << ", " << on.y1 << ")-(" << on.x2 << ", " << on.y2 << ") within its page";
    std::string issues;
    for (const KitLayoutIssue& i : kit_layout_check()) {
      if (owns(notice, i.text)) issues += kit_layout_describe(i) + "\n";
    }
    EXPECT_EQ(issues, "") << "the notice's texts";
    ASSERT_FALSE(shoot("favorite_full.png").empty());

    EXPECT_EQ(read_lines("favorite_full.png", kit_view_screen(notice->look->TitleText)), "Favorite List Limit");
    // Enlarged by half: tesseract reads the narrow space of "a list" on the panel's pixels as none.
    EXPECT_EQ(read_lines("favorite_full.png", kit_view_screen(notice->QuestionView), 150),
              "Only 16 favorite Channels can be added to a list. Remove one of your favorite channels before adding "
              "another.");
    dispatch(kKeyEnter);
    kit_pass();
    EXPECT_EQ(p->Notice, nullptr) << "OK closes it";
    kit_group_remove(owner);
  }
}

}  // namespace
