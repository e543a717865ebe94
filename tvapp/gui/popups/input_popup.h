// The source list `InputPopUp::InputPopUp` of the INPUT key: one row
// (`InputPopUp::InputSourceButton`) per source the pop-up's window can show
// and whose label is not the hidden label, captioned with the source's
// label, on the quick pop-up base. Skip-labelled sources are grey in the
// main window's list and left out of the second window's. OK switches the
// window to the row's source and closes; INPUT (main window) steps to the
// next source not skip-labelled and switches at once, the pop-up kept open;
// an HDMI device's name renames its input's row. The main window's switch
// keeps the source it leaves in the settings store, unsaved. The creator
// sets the second-window flag and the owner view, places the pop-up and
// calls Populate. GUI thread only.
#pragma once

#include <cstdint>

#include "tvapp/gui/app/input_source.h"
#include "tvapp/gui/popups/cycling_menu.h"

namespace InputPopUp {

struct InputSourceButton : MenuItem::CyclingMenuItem {
  int32_t SourceIndex;
};
extern SkinBin::ButtonClassKitClass InputSourceButtonClass;

inline constexpr uint32_t kSkippedTextColour = 0xFF777777;
inline constexpr int32_t kRowWidth = 160;

struct InputPopUp : CyclingMenu::CyclingMenu {
  uint8_t SecondWindow;  // 0 the main window's source, 1 the second window's
  uint8_t pad3[3];
  SkinBin::Navigator* Navigator;
  XObject* OwnerView;  // the main screen or, for the second window, the menu system
  Structures::InputSource* Sources;

  void Populate();
  Core::String* GetSourceLabel(int32_t n);
  bool IsSourceSelectable(int32_t n);
  void SelectSource(int32_t n);
  void Close();
  // The row of source n, null when it is not listed.
  InputSourceButton* RowOf(int32_t n);

  // The class slots its table binds.
  static void Init(XObject* self);
  static void Mark(XObject* self);
  static int32_t HandleEvent(XObject* self, XObject* event);
};
extern ::DialogBox::DialogBoxKitClass InputPopUpClass;

}  // namespace InputPopUp
