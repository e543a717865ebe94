// The master list page's All and Clear and the favourite page's Clear on the real middleware after an antenna scan
// of the test stream (the data layer's fixture, ../../data/channel_scan_fe_testing.h): what the buttons set is read
// back from the middleware's own list entries. The pages stand on their own (the kit root's canvas needs the 2D
// port, which this fixture does not start): each key goes down the page's chain of focused children and climbs
// back as the root's dispatch sends it.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "tvapp/TMW/QE/api/tmw_api_tuning.h"
#include "tvapp/gui/app/gui_keys.h"
#include "tvapp/gui/data/channel_scan_fe_testing.h"
#include "tvapp/gui/gui_testing.h"
#include "tvapp/gui/kit/kit_view.h"
#include "tvapp/gui/menus/channel/channel_list_menus.h"
#include "tvapp/gui/menus/channel/favorite_menus.h"

namespace {

class ChannelToolPagesOnTheStream : public guidatatest::ScannedStream {
 protected:
  static int32_t in_list(uint32_t list, int32_t minor) {
    int32_t in = -1;
    EXPECT_EQ(TMW_IsChannelInList(list, 10, minor, &in), 0) << "10." << minor;
    return in;
  }
  static int32_t press(Core::View* page, uint16_t code) {
    auto* key = static_cast<Core::KeyEvent*>(kit_new(&Core::KeyEventClass, nullptr));
    key->Code = code;
    key->Down = 1;
    const int32_t handled = kit_route(page, key);
    kit_pass();
    return handled;
  }
};

TEST_F(ChannelToolPagesOnTheStream,
       AllAndClearPutEveryScannedChannelInAndOutOfTheMasterListAndClearEmptiesAFavouriteList) {
  scan_and_wake();
  if (HasFatalFailure()) return;
  auto* page = static_cast<MenuSystem::MasterListMenu*>(kit_new(&MenuSystem::MasterListMenuClass, nullptr));
  ASSERT_NE(page, nullptr);
  kit_add_root(page);
  ASSERT_NE(page->List, nullptr);
  ASSERT_NE(page->List->Table, nullptr);
  ASSERT_EQ(page->List->Table->Count, 4u) << "the scanned map";
  EXPECT_EQ(page->focus, page->AllButton) << "opens on All";
  EXPECT_EQ(press(page, kKeyDown), 1);
  ASSERT_EQ(page->focus, page->ClearButton);
  std::string out = guitest::printed([&] { EXPECT_EQ(press(page, kKeyEnter), 1); });
  EXPECT_NE(out.find("Unmark all channels\n"), std::string::npos) << out;
  for (int32_t minor = 1; minor <= 4; ++minor) EXPECT_EQ(in_list(0, minor), 0);
  EXPECT_EQ(press(page, kKeyUp), 1);
  ASSERT_EQ(page->focus, page->AllButton);
  out = guitest::printed([&] { EXPECT_EQ(press(page, kKeyEnter), 1); });
  EXPECT_NE(out.find("Mark all channels\n"), std::string::npos) << out;
  for (int32_t minor = 1; minor <= 4; ++minor) {
    EXPECT_EQ(in_list(0, minor), 1);
    EXPECT_EQ(page->List->Table->Channels[minor - 1]->Active, 1) << "row " << minor - 1;
  }
  kit_remove_root(page);

  ASSERT_EQ(TMW_AddChannelToList(2, 10, 2), 0);
  ASSERT_EQ(TMW_AddChannelToList(2, 10, 4), 0);
  ASSERT_EQ(in_list(2, 2), 1);
  auto* fav = static_cast<MenuSystem::FavoriteMenu*>(kit_new(&MenuSystem::FAV2MenuClass, nullptr));
  ASSERT_NE(fav, nullptr);
  kit_add_root(fav);
  MenuSystem::FavoriteMenu::UpdateFocusedItem(fav);
  ASSERT_NE(fav->FavoriteList->Table, nullptr);
  ASSERT_EQ(fav->FavoriteList->Table->Count, 4u);
  EXPECT_EQ(fav->FavoriteList->Table->Channels[1]->InList, 1) << "10.2 in list 2";
  ASSERT_EQ(fav->focus, fav->ClearButton);
  out = guitest::printed([&] { EXPECT_EQ(press(fav, kKeyEnter), 1); });
  EXPECT_NE(out.find("Unmark all channels\n"), std::string::npos) << out;
  for (int32_t minor = 1; minor <= 4; ++minor) {
    EXPECT_EQ(in_list(2, minor), 0);
    EXPECT_EQ(fav->FavoriteList->Table->Channels[minor - 1]->InList, 0);
  }
  EXPECT_EQ(in_list(0, 1), 1) << "the master list keeps its channels";
  kit_remove_root(fav);
}

}  // namespace
