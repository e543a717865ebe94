// The Audio category's settings page `MenuSystem::AudioSettingsMenu` (0x15,
// the category's right page): bass, treble (0 to 100) and balance (-50 to
// 50) as in-place slider rows; OK turns a row's editing on or off, every
// step is sent at once (`TMW_SetBass`, `TMW_SetTreble`, `TMW_SetBalance`)
// and restarts the menu's time-out. With an equalizer preset, the surround
// effect (advanced mode 1) or output kind 9 only balance takes the focus,
// bass and treble grey. Without sound settings (no picture in the main
// window, and not a digital channel on the tuner) the page reads nothing and
// shows the alert; its next focus gain hands the focus to the category list.
// GUI thread only.
#pragma once

#include <cstdint>

#include "tvapp/gui/menus/picture/alert_message.h"
#include "tvapp/gui/menupage/menu.h"
#include "tvapp/gui/widgets/rows/skin_slider_row.h"

namespace MenuSystem {

inline constexpr int32_t kSoundRows = 3;
enum SoundRow : int32_t { kBass, kTreble, kBalance };
inline constexpr uint32_t kSoundGrey = 0xFF777777;

struct AudioSettingsMenu : SkinBin::Menu {
  Views::Line* TitleLine;
  Views::Text* Title;
  SkinBin::SubMenuItemSlider* Rows[kSoundRows];  // bass, treble, balance
  SkinBin::Navigator* Navigator;
  SkinBin::FocusFrame* FocusFrame;
  AlertMessageSTB* Alert;  // the alert shown, until the next focus gain
  uint8_t ToneLocked;      // bass and treble take no focus (set at each refresh)
  uint8_t Refreshed;       // a refresh has read the values (none does while the settings are not available)
  uint8_t pad2[2];

  // The class slots its table binds.
  static void Init(XObject* self);
  static void Mark(XObject* self);
  static void UpdateFocusedItem(XObject* self);
  static int32_t OnFocusChanged(XObject* self, uint8_t focused);
  // The page's calls of the base's operations through the class.
  using ::Menu::MenuClass::UpdateFocusedItem;
};
extern Menu::MenuKitClass AudioSettingsMenuClass;

// Whether the sound settings can be changed now (from any view of the root's tree).
bool SoundSettingsAvailable(const Core::View* view);

}  // namespace MenuSystem
