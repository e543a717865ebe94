// Test support of the menus: the main screen's fixture (the application
// root with the real main screen and menu manager on the kit's board,
// screentest::ScreenBoard) with helpers to open the menu, make pages in the
// root and read the console.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "tvapp/gui/app/gui_keys.h"
#include "tvapp/gui/gui_testing.h"
#include "tvapp/gui/menus/base/menu_system.h"
#include "tvapp/gui/screen/screen_testing.h"
#include "tvapp/gui/widgets/rows/skin_state_rows.h"
#include "tvapp/gui/widgets/base/widget_class.h"

namespace menutest {

// A group that takes every event that climbs to it, counting them: what
// holds the tests' own pages in the root, so that keys they leave do not
// reach the main screen.
inline int g_held_events = 0;
inline KitClass HolderClass =
    widget_class<KitClass>("menutest::Holder", &Core::GroupClass, sizeof(Core::Group), [](KitClass& c) {
      c.HandleEvent = [](XObject*, XObject*) -> int32_t {
        ++g_held_events;
        return 1;
      };
    });

class MenuBoard : public screentest::ScreenBoard {
 protected:
  // The root on `file`, the main screen made by a first key.
  MainApp::ActiveApp* begin(const std::string& file = "[SetupStep]=<9>\n") {
    if (!start(file)) return nullptr;
    key(kKeyClear);
    return app_->activeApp;
  }
  // MENU through the root; the open manager (null when none).
  MenuSystem::MenuSystem* open_menu() {
    out_ = guitest::printed([&] { key(kKeyMenu); });
    return manager();
  }
  MenuSystem::MenuSystem* manager() const { return app_ && app_->activeApp ? app_->activeApp->menuSystem : nullptr; }
  // A key, with what it printed.
  std::string press(uint16_t code) {
    return guitest::printed([&] { key(code); });
  }
  // A skinned page in the root, named (or not), focusable rows added by the caller.
  SkinBin::Menu* page(const char* name) {
    auto* p = static_cast<SkinBin::Menu*>(kit_new(&SkinBin::MenuClass, nullptr));
    if (name) p->SetName(name);
    return p;
  }
  // A holder in the root, the size of the canvas.
  Core::Group* holder() {
    g_held_events = 0;
    auto* h = static_cast<Core::Group*>(kit_new(&HolderClass, nullptr));
    kit_view_set_bounds(h, {0, 0, 960, 540});
    kit_group_add(app_, h);
    return h;
  }
  static Core::View* focused_row(Menu::MenuClass* p) { return p ? p->GetFocusedItem() : nullptr; }
  static std::string caption_of(Core::View* row) {
    std::string s;
    auto* b = kit_as<SkinBin::ButtonClass>(row, SkinBin::ButtonClassClass);
    for (uint32_t i = 0; b && i < kit_string_length(b->Caption); ++i)
      s += static_cast<char>(kit_string_at(b->Caption, i));
    return s;
  }
  // The state text a category row shows at its right ("" for a row without one).
  static std::string state_of(Core::View* row) {
    std::string s;
    auto* r = kit_as<SkinBin::SubMenuStateItem>(row, SkinBin::SubMenuStateItemClass);
    for (uint32_t i = 0; r && i < kit_string_length(r->StateText); ++i)
      s += static_cast<char>(kit_string_at(r->StateText, i));
    return s;
  }
};

}  // namespace menutest
