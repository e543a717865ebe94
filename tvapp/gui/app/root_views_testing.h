// The root's own tests' stand-in of the menu (root_views_testing.cpp): the
// stand-in main screen opens it on MENU. A pane of five items with one
// focused; up and down move the focus (wrapping), every other key is taken,
// MENU after the key that opened it closes it (its closed signal posted);
// four animation effects, which the root asks about while deciding whether
// the GUI animates. The sleep reminder's and the screen saver's stand-ins,
// installed with the views.
#pragma once

#include <cstdint>

#include "tvapp/gui/app/main_screen.h"
#include "tvapp/gui/kit/kit_effect.h"

namespace roottest {

inline constexpr int32_t kMenuItems = 5;

struct MenuStandIn : Core::Group {
  int32_t focusItem;
  int32_t keys;  // the keys it took
  Effects::Effect* effects[4];
};
extern KitClass MenuStandInClass;

// The sleep reminder the root shows: a key dismisses it (its modal state ends).
extern KitClass SleepReminderStandInClass;
// The screen saver the root shows: a key dismisses it (its modal state ends).
extern KitClass ScreenSaverStandInClass;

// The main screen's open menu as the stand-in (null when none is open).
inline MenuStandIn* menu(MainApp::ActiveApp* app) { return reinterpret_cast<MenuStandIn*>(app->menuSystem); }

}  // namespace roottest
