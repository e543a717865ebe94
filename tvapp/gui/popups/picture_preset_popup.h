// The picture-preset pop-up `PicturePresetPopUp::PicturePresetPopUp` of the
// PICTURE key: five rows, one per picture preset of the main window (0 to
// 4), on the quick pop-up base, opened on the preset in force (row 4 when
// it cannot be read). Up and Down move without applying; PICTURE steps to
// the next preset, wrapping, and applies it at once; OK applies the focused
// row's preset and closes. GUI thread only.
#pragma once

#include <cstdint>

#include "tvapp/gui/popups/cycling_menu.h"

namespace PicturePresetPopUp {

inline constexpr int32_t kRows = 5;

struct PicturePresetPopUp : CyclingMenu::CyclingMenu {
  MenuItem::CyclingMenuItem* Rows[kRows];  // rows 1 to 5 (the navigator made between rows 3 and 4)
  SkinBin::Navigator* Navigator;

  void Refresh();
  void ApplyPreset();
  void Close();

  // The class slots its table binds.
  static void Init(XObject* self);
  static void Mark(XObject* self);
  static int32_t HandleEvent(XObject* self, XObject* event);
};
extern ::DialogBox::DialogBoxKitClass PicturePresetPopUpClass;

}  // namespace PicturePresetPopUp
