// The main screen `MainApp::ActiveApp` (its record in ../app/main_screen.h):
// every remote and front-panel key that no open view takes becomes its
// action (menu, guide, banners, quick pop-ups, volume, channel entry, the
// dual-window mode, media, freeze, factory); acquisition events go into the
// shared acquired status, media, alert and rating events to the views that
// own them; channel surfing. It holds the channel navigator and the
// programme manager. GUI thread only.
#pragma once

#include <cstdint>

#include "tvapp/gui/app/main_screen.h"

namespace MainApp {
extern KitClass ActiveAppClass;
}  // namespace MainApp

inline constexpr int32_t kSurfIntervalMs = 10000;
inline constexpr int32_t kSurfIntervalFastMs = 5000;
inline constexpr int32_t kShortTimerMs = 2000;

// The root's views as this library builds them (the program's main installs them).
const MainScreenViews* MainScreen_Views();
void MainScreen_Install();
