// The input labels page `MenuSystem::InputLabelsMenu` (menu id 0x0116 of the setup category, right pane): one row
// per input source (at most ten, one default name each), captioned with the source's label stored under
// "Source<n>Label" (n the source index + 1; the default name while none is stored). OK switches a source between
// skipped (its label the skip text of the current language, "SKIP" or Spanish "PASE") and active (its default
// name); skipping the last active source brings the alert instead and stores nothing. RIGHT opens the key pad for
// a custom label. The row of the source the main window shows is grey and cannot take the focus. A label stored as
// skipped in any language counts as skipped. GUI thread only.
#pragma once

#include <array>
#include <cstdint>

#include "tvapp/gui/dialogs/source_keypad.h"
#include "tvapp/gui/menupage/menu.h"
#include "tvapp/gui/menupage/menu_items.h"
#include "tvapp/gui/widgets/base/skin_button.h"

namespace MenuSystem {

inline constexpr int32_t kInputDefaultNames = 10;
inline constexpr int32_t kInputRowIds = 15;  // the rows with a menu id: 0x1116, 0x2116, ... 0xF116
inline constexpr uint32_t kInputGreyText = 0xFF777777;

struct InputLabelsMenu : SkinBin::Menu {
  SkinBin::Navigator* Navigator;
  Views::Line* Separator;
  Views::Text* Title;
  std::array<Core::String*, kInputDefaultNames> DefaultNames;
  int32_t LabelIndex;                  // the source whose label is being edited
  Core::String* CurrentLabel;          // its label when the key pad opened
  SourceLabeling::AlertDialog* Alert;  // the open alert, or none
  MenuItem::STBInputMenuSwitchItem* LastRow;

  void LoadLabel(int32_t index);
  static void UpdateFocusedItem(XObject* self);
  static int32_t OnFocusChanged(XObject* self, uint8_t focused);
  static void OnToggleSkip(XObject* self, XObject* sender);
  static void OnEditLabel(XObject* self, XObject* sender);
  static void OnLabelEntered(XObject* self, XObject* sender);
  static void OnAlertClosed(XObject* self, XObject* sender);

  // The class slots and the actions it binds.
  static void Init(XObject* self);
  static void ReInit(XObject* self);
  static void Done(XObject* self);
  static void Mark(XObject* self);
};
extern Menu::MenuKitClass InputLabelsMenuClass;

}  // namespace MenuSystem
