// Stand-in of the menu's `MenuItem::CyclingMenuItem`, the row of every
// quick pop-up, until the menu's own row class comes: the cycling row
// template `SkinBin::CyclingMenuItem` given the row look at construction
// (160 x 40, focused colour 0xFFFFC200, a focused frame bitmap of its own,
// text black while focused and white otherwise, the left arrow on and the
// right arrow off) and the first-row flag the pop-ups set on their first row.
// The menu's row replaces this file (and its line in CMakeLists.txt); the
// pop-ups and their tests only use the names declared here.
#pragma once

#include <cstdint>

#include "tvapp/gui/widgets/skin_menu_rows.h"

namespace MenuItem {

struct CyclingMenuItem : SkinBin::CyclingMenuItem {
  uint8_t FirstRow;  // set by a list on its first row; the row's look does nothing with it
  uint8_t pad4[3];
};
extern SkinBin::ButtonClassKitClass CyclingMenuItemClass;

// The row look's colours.
inline constexpr uint32_t kCyclingRowFocusedColour = 0xFFFFC200;
inline constexpr uint32_t kCyclingRowFocusedText = 0xFF000000;
inline constexpr uint32_t kCyclingRowText = 0xFFFFFFFF;

}  // namespace MenuItem
