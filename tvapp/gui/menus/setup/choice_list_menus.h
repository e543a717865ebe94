// The choice-list setting pages (right pane): the menu language
// (`LanguageMenu`, 0x66), the caption display (`CCModeMenu`, 0x0126), the
// basic and advanced caption service (`AnalogCaptionMenu`, 0x0226;
// `DTVCaptionMenu`, 0x0326), the caption decode mode (`CCPreferenceMenu`,
// 0x0526) and the blocking of unrated programmes (`UnratedShowMenu`, 0x0117).
// One page type over a table: switch rows under a title, the row of the value
// read when the manager updates the page switched on. OK on a row makes its
// value the current one at once: the mark moves, the value goes to the
// middleware (the language to the GUI settings and the kit's language) and
// the page signals `OnValueChanged`, on which the manager refreshes the
// category page's row. GUI thread only.
#pragma once

#include <cstdint>

#include "tvapp/gui/menupage/menu.h"
#include "tvapp/gui/menupage/menu_items.h"

namespace MenuSystem {

inline constexpr int32_t kChoiceListMaxRows = 8;

struct ChoiceListPage : SkinBin::Menu {
  MenuItem::STBSubMenuSwitchItem* Rows[kChoiceListMaxRows];  // top to bottom, `Count` of them
  int32_t Count;
  SkinBin::Navigator* Navigator;
  Views::Line* TitleLine;
  Views::Text* Title;
  MenuItem::STBSubMenuSwitchItem* SelectedRow;  // the row switched on (none for a value off the list)
  int32_t CurrentMode;                          // `CCModeMenu`: the display mode last read or chosen (2 at first)
  uint8_t ChoiceBlocked;                        // `UnratedShowMenu`: 1 while "   On" is the chosen row
  uint8_t pad3[3];

  // OK on `row`: switches it on, writes its value, signals `OnValueChanged`.
  void Choose(XObject* row);
};

struct LanguageMenu : ChoiceListPage {
  // The class slots: the rows, navigator, rule and title built; the captions and title again in the present
  // language; the members finished and marked; the value read and its row switched on.
  static void Init(XObject* self);
  static void ReInit(XObject* self);
  static void Done(XObject* self);
  static void Mark(XObject* self);
  static void UpdateFocusedItem(XObject* self);
  // OK on a row (the rows' activation target).
  static void OnChoiceSelected(XObject* self, XObject* row);
};
struct CCModeMenu : ChoiceListPage {
  // The class slots: the rows, navigator, rule and title built; the captions and title again in the present
  // language; the members finished and marked; the value read and its row switched on.
  static void Init(XObject* self);
  static void ReInit(XObject* self);
  static void Done(XObject* self);
  static void Mark(XObject* self);
  static void UpdateFocusedItem(XObject* self);
  // OK on a row (the rows' activation target).
  static void OnChoiceSelected(XObject* self, XObject* row);
};
struct AnalogCaptionMenu : ChoiceListPage {
  // The class slots: the rows, navigator, rule and title built; the captions and title again in the present
  // language; the members finished and marked; the value read and its row switched on.
  static void Init(XObject* self);
  static void ReInit(XObject* self);
  static void Done(XObject* self);
  static void Mark(XObject* self);
  static void UpdateFocusedItem(XObject* self);
  // OK on a row (the rows' activation target).
  static void OnChoiceSelected(XObject* self, XObject* row);
};
struct DTVCaptionMenu : ChoiceListPage {
  // The class slots: the rows, navigator, rule and title built; the captions and title again in the present
  // language; the members finished and marked; the value read and its row switched on.
  static void Init(XObject* self);
  static void ReInit(XObject* self);
  static void Done(XObject* self);
  static void Mark(XObject* self);
  static void UpdateFocusedItem(XObject* self);
  // OK on a row (the rows' activation target).
  static void OnChoiceSelected(XObject* self, XObject* row);
};
struct CCPreferenceMenu : ChoiceListPage {
  // The class slots: the rows, navigator, rule and title built; the captions and title again in the present
  // language; the members finished and marked; the value read and its row switched on.
  static void Init(XObject* self);
  static void ReInit(XObject* self);
  static void Done(XObject* self);
  static void Mark(XObject* self);
  static void UpdateFocusedItem(XObject* self);
  // OK on a row (the rows' activation target).
  static void OnChoiceSelected(XObject* self, XObject* row);
};
struct UnratedShowMenu : ChoiceListPage {
  // The class slots: the rows, navigator, rule and title built; the captions and title again in the present
  // language; the members finished and marked; the value read and its row switched on.
  static void Init(XObject* self);
  static void ReInit(XObject* self);
  static void Done(XObject* self);
  static void Mark(XObject* self);
  static void UpdateFocusedItem(XObject* self);
  // OK on a row (the rows' activation target).
  static void OnChoiceSelected(XObject* self, XObject* row);
};

extern Menu::MenuKitClass LanguageMenuClass, CCModeMenuClass, AnalogCaptionMenuClass, DTVCaptionMenuClass,
    CCPreferenceMenuClass, UnratedShowMenuClass;

}  // namespace MenuSystem
