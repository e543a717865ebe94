// The caption pop-up `CCPopUp::CCPopUp` of the CAPTION key: three rows,
// captions off, on, and on while the sound is muted (the main window's
// caption display modes 0 to 2), on the quick pop-up base, opened on the
// mode in force (none focused for a mode out of range; a failed read is
// mode 0). Up and Down move without applying; CAPTION steps to the next
// mode, wrapping, and applies it at once; OK applies the focused row's mode
// and closes. GUI thread only.
#pragma once

#include <cstdint>

#include "tvapp/gui/popups/cycling_menu.h"

namespace CCPopUp {

inline constexpr int32_t kModes = 3;

struct CCPopUp : CyclingMenu::CyclingMenu {
  int32_t Mode;                             // 0 to 2
  MenuItem::CyclingMenuItem* Rows[kModes];  // row k + 1 stands for mode k
  SkinBin::Navigator* Navigator;

  void Refresh();
  void ApplyCaptionMode();
  void Close();

  // The class slots its table binds.
  static void Init(XObject* self);
  static void Mark(XObject* self);
  static int32_t HandleEvent(XObject* self, XObject* event);
};
extern ::DialogBox::DialogBoxKitClass CCPopUpClass;

}  // namespace CCPopUp
