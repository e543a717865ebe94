// The aspect pop-up `AspectPopUp::AspectPopUp` of the VIEW key: seven rows,
// one per view mode of the main window (0 to 6), on the quick pop-up base.
// Refresh reads the view mode (path property 38) and the video format: with
// a computer signal the rows of modes 3 and 4 go and the pop-up is 80 pixels
// shorter. Up and Down follow the rows without applying; VIEW steps to the
// next mode, wrapping, and applies it at once; OK applies the focused row's
// mode and closes. GUI thread only.
#pragma once

#include <cstdint>

#include "tvapp/gui/popups/cycling_menu.h"

namespace AspectPopUp {

inline constexpr int32_t kRows = 7;
inline constexpr uint32_t kViewModeProperty = 38;

struct AspectPopUp : CyclingMenu::CyclingMenu {
  uint8_t PcSignal;  // the main window's format carries a computer timing
  uint8_t pad3[3];
  int32_t ViewMode;                        // 0 to 6, follows the focused row
  MenuItem::CyclingMenuItem* Rows[kRows];  // rows 1 to 7 (the navigator made between rows 6 and 7)
  SkinBin::Navigator* Navigator;

  void Refresh();
  void ApplyViewMode();
  void Close();

  // The class slots its table binds.
  static void Init(XObject* self);
  static void Mark(XObject* self);
  static int32_t HandleEvent(XObject* self, XObject* event);
};
extern ::DialogBox::DialogBoxKitClass AspectPopUpClass;

}  // namespace AspectPopUp
