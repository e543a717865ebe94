// The PC settings page `MenuSystem::PCSettingsMenu` (page 0x216 of Set Up):
// the custom picture window of the main window (top, left, width, height;
// path properties 59 to 62) as slider rows edited in place (OK turns a
// row's editing on and off). Every value set on a row is written at once
// and puts the main window into view mode 6, so opening the page writes the
// stored window back; on the music source the video is blanked around the
// writes and the album art drawn again. An acquisition status of 16 reads
// the values again; a resolution change of source 6 is taken. GUI thread only.
#pragma once

#include <cstdint>

#include "tvapp/gui/menupage/menu.h"
#include "tvapp/gui/widgets/rows/skin_slider_row.h"

namespace MenuSystem {

inline constexpr int32_t kPcRows = 4;
inline constexpr uint32_t kWindowTopProperty = 59;  // then left, width, height
inline constexpr int32_t kPcStatusReread = 16;
inline constexpr uint32_t kPcResolutionSource = 6;

struct PCSettingsMenu : SkinBin::Menu {
  Views::Line* TitleLine;
  Views::Text* Title;
  SkinBin::SubMenuItemSlider* Rows[kPcRows];  // top, left, width, height
  SkinBin::Navigator* Navigator;
  SkinBin::FocusFrame* FocusFrame;
  uint8_t RefreshDone;
  uint8_t pad2[3];
  XObject* Watched;  // the acquired status observed from the first refresh

  void ReadValues();

  // The class slots its table binds.
  static void Init(XObject* self);
  static void Done(XObject* self);
  static void Mark(XObject* self);
  static int32_t HandleEvent(XObject* self, XObject* event);
  static void UpdateFocusedItem(XObject* self);
  // The page's calls of the base's operations through the class.
  using ::Menu::MenuClass::UpdateFocusedItem;
};
extern Menu::MenuKitClass PCSettingsMenuClass;

}  // namespace MenuSystem
