// The Audio category's equalizer page `MenuSystem::EqualizerMenu` (choice
// 0x95): six switch rows for the equalizer presets 0 to 5, the on mark on
// the middleware's preset, and the equalizer floater beside the focused row
// (8 px above its top, at x 170) picturing the preset's five band levels.
// OK on a row moves the mark, sets the preset and signals `OnValueChanged`.
// The floater shows while the page has the focus. GUI thread only.
#pragma once

#include <cstdint>

#include "tvapp/gui/dialogs/equalizer_floater.h"
#include "tvapp/gui/menupage/menu.h"
#include "tvapp/gui/menupage/menu_items.h"

namespace MenuSystem {

inline constexpr int32_t kEqualizerPresets = 6;

struct EqualizerMenu : SkinBin::Menu {
  MenuItem::STBSubMenuSwitchItem* Rows[kEqualizerPresets];  // presets 0 to 5
  Views::Line* TitleLine;
  Views::Text* Title;
  SkinBin::Navigator* Navigator;
  Equalizer::EqualizerFloater* Floater;
  MenuItem::STBSubMenuSwitchItem* Marked;  // the row with the on mark

  void PlaceFloater();

  // The class slots its table binds.
  static void Init(XObject* self);
  static void Mark(XObject* self);
  static void UpdateFocusedItem(XObject* self);
  static int32_t OnFocusChanged(XObject* self, uint8_t focused);
  // The page's calls of the base's operations through the class.
  using ::Menu::MenuClass::UpdateFocusedItem;
};
extern Menu::MenuKitClass EqualizerMenuClass;

// The packed band word the floater shows for preset row `row` (any row past 4 the flat shape).
uint32_t EqualizerBands(int32_t row);

}  // namespace MenuSystem
