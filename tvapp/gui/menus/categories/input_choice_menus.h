// Three right-hand pages that offer one setting as mutually exclusive switch
// rows: `MenuSystem::TunerMenu` (0x33, the RF input: antenna or cable, the
// main window tuned again on the new map), `MenuSystem::OpticalOutMenu`
// (0x35, the S/PDIF format: AC3 or PCM) and `MenuSystem::DigitalAudioMenu`
// (0x55, the preferred digital audio language: "eng", "fre" or "spa", the
// ISO 639-2/B codes). UpdateFocusedItem switches on the row of the value the
// middleware holds; OK on a row moves the switch, writes the value and then
// signals `OnValueChanged`, on which the manager refreshes the category
// list's row. GUI thread only.
#pragma once

#include <array>
#include <cstdint>

#include "tvapp/gui/kit/kit_views.h"
#include "tvapp/gui/menupage/menu.h"
#include "tvapp/gui/menupage/menu_items.h"

namespace MenuSystem {

inline constexpr int32_t kMaxChoiceRows = 3;

struct InputChoiceMenu : SkinBin::Menu {
  std::array<MenuItem::STBSubMenuSwitchItem*, kMaxChoiceRows> Rows;  // top to bottom; null past the page's
  SkinBin::Navigator* Navigator;                                     // hidden
  Views::Line* TitleLine;
  Views::Text* Title;
  MenuItem::STBSubMenuSwitchItem* SelectedRow;  // the row switched on (none until one is)

  // The index of `row` among the page's rows (-1: none).
  int32_t RowIndex(const Core::View* row) const;
};

// Each page also writes its current value into the state text of its row on
// the category list (`ShowStateOnCategory`, run by the list's refresh); a
// list of another class is left alone.

// Rows "Antenna" (medium 0) and "Cable" (1).
struct TunerMenu : InputChoiceMenu {
  // The Channel list's RF input row: "Cable" for medium 1, else "Antenna"
  // (a failed read is logged and shows "Antenna").
  static void ShowStateOnCategory(Menu::MenuClass* category);

  // OK on a row; the row of the value the middleware holds switched on.
  static void OnChoiceSelected(XObject* self, XObject* sender);
  static void UpdateFocusedItem(XObject* self);

  // The class slots: the rows, navigator, rule and title built; the captions and title again in the present
  // language; the members marked.
  static void Init(XObject* self);
  static void ReInit(XObject* self);
  static void Mark(XObject* self);
};
// Rows "AC3" (mode 1) and "PCM" (0).
struct OpticalOutMenu : InputChoiceMenu {
  // The Audio list's optical output row: "PCM" for mode 0, else "AC3" (also
  // when the read fails, which counts as mode 1); the mode is logged.
  static void ShowStateOnCategory(Menu::MenuClass* category);

  // OK on a row; the row of the value the middleware holds switched on.
  static void OnChoiceSelected(XObject* self, XObject* sender);
  static void UpdateFocusedItem(XObject* self);

  // The class slots: the rows, navigator, rule and title built; the captions and title again in the present
  // language; the members marked.
  static void Init(XObject* self);
  static void ReInit(XObject* self);
  static void Mark(XObject* self);
};
// Rows "English", "French" and "Spanish".
struct DigitalAudioMenu : InputChoiceMenu {
  // The Audio list's digital audio row: "English" for "eng" (and a failed
  // read), "French" for "fre", "Spanish" for any other code.
  static void ShowStateOnCategory(Menu::MenuClass* category);

  // OK on a row; the row of the value the middleware holds switched on.
  static void OnChoiceSelected(XObject* self, XObject* sender);
  static void UpdateFocusedItem(XObject* self);

  // The class slots: the rows, navigator, rule and title built; the captions and title again in the present
  // language; the members marked.
  static void Init(XObject* self);
  static void ReInit(XObject* self);
  static void Mark(XObject* self);
};

extern Menu::MenuKitClass TunerMenuClass, OpticalOutMenuClass, DigitalAudioMenuClass;

// The language code of the digital audio page's row `row` (0 to 2), as
// TMW_SetAudioLanguage takes it; null outside the rows.
const char* digital_audio_code(int32_t row);

}  // namespace MenuSystem
