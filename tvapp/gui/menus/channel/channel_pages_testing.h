// Test support of the Channel list's pages (master list, names, favourite lists, input labels, the two scans): the
// main screen's fixture (menus_testing.h) on a channel map in memory of four channels, 10-1 to 10-4
// (../../channels/channels_testing.h, ../../data/gui_data_testing.h), with the way into a page of the list.
#pragma once

#include <string>

#include "tvapp/gui/app/gui_keys.h"
#include "tvapp/gui/channels/channels_testing.h"
#include "tvapp/gui/data/gui_data_testing.h"
#include "tvapp/gui/kit/kit_string.h"
#include "tvapp/gui/menus/categories/channel_menu.h"
#include "tvapp/gui/menus/base/main_menu.h"
#include "tvapp/gui/menus/base/menus_testing.h"

namespace menutest {

class ChannelPagesBoard : public MenuBoard {
 protected:
  void SetUp() override {
    MenuBoard::SetUp();
    channelstest::reset();
    guidatatest::set_map({{10, 1, "KULX"}, {10, 2, "B"}, {10, 3, "C"}, {10, 4, "D"}});
  }
  void TearDown() override {
    kit_set_language(0);
    MenuBoard::TearDown();
  }
  // The menu open, the Channel list's row `row` highlighted (its page on the right) and the page entered.
  Menu::MenuClass* channel_page(int row, const std::string& file = "[SetupStep]=<9>\n") {
    if (!begin(file) || !open_menu()) return nullptr;
    for (int i = 0; i < MenuSystem::kChannel; ++i) press(kKeyDown);
    press(kKeyRight);
    for (int i = 0; i < row; ++i) press(kKeyDown);
    MenuSystem::MenuSystem* m = manager();
    if (!m || !m->RightPage) return nullptr;
    press(kKeyRight);
    return m->RightPage;
  }
};

}  // namespace menutest
