// The picture settings page `MenuSystem::PictureSettingsMenu` (page 0x14,
// the right pane at (560, 75)): the main window's brightness, contrast,
// saturation, hue and sharpness as slider rows, and buttons for the picture
// preset, the noise reduction and the colour temperature. OK on a value row
// opens the slider bar (picture_dialogs.h) with the menu hidden; a button
// opens its chooser. Every refresh reads the values and, since a row sends
// its value whenever it is set, writes them back unchanged (on the value,
// the maximum and the minimum: three times each). Without a picture on the
// main window the page shows the alert (alert_message.h) and no row takes
// the focus. GUI thread only.
#pragma once

#include <cstdint>

#include "tvapp/gui/menus/picture/alert_message.h"
#include "tvapp/gui/menupage/menu.h"
#include "tvapp/gui/widgets/rows/skin_slider_row.h"

namespace PictureSettings {
struct PopUpEditSetting;
}

namespace MenuSystem {

inline constexpr int32_t kPictureValueRows = 5;
inline constexpr KitRect kPictureSettingsBounds = {0, 0, 300, 370};
// Where the page places the slider bar: centred, its bottom at 510.
inline constexpr int32_t kSliderBarBottom = 510;
// The values a failed read shows.
inline constexpr int32_t kUnreadPictureValue = 25;
inline constexpr int32_t kUnreadTemperature = 2;

enum PictureValue : int32_t { kBrightness, kContrast, kSaturation, kHue, kSharpness };

struct PictureSettingsMenu : SkinBin::Menu {
  Views::Line* TitleLine;
  Views::Text* Title;
  SkinBin::SubMenuItemSlider* Rows[kPictureValueRows];
  SkinBin::Button* PresetButton;
  Views::Text* PresetLabel;
  Views::Text* NoiseLabel;
  SkinBin::Button* NoiseButton;
  Views::Text* TemperatureLabel;
  SkinBin::Button* TemperatureButton;
  SkinBin::Navigator* Navigator;
  SkinBin::FocusFrame* FocusFrame;
  Core::View* OpenChooser;
  Core::View* Remembered;  // the row or button that had the focus last
  int32_t NoiseReduction;
  int32_t ColorTemperature;
  int32_t Preset;
  AlertMessageSTB* Alert;
  PictureSettings::PopUpEditSetting* SliderBar;  // while it is up
  XObject* LastExit;  // what the slider bar handed over when it closed last (an ExitReason or null)
  XObject* Watched;   // the acquired status observed

  void UpdatePresetItem();
  void UpdatePictureValues();
  void UpdateNoiseReductionItem();
  void UpdateColorTemperatureItem();
  // The value rows' index of `row`, -1 for none.
  int32_t RowIndex(const Core::View* row) const;

  // The class slots its table binds.
  static void Init(XObject* self);
  static void Done(XObject* self);
  static void Mark(XObject* self);
  static int32_t HandleEvent(XObject* self, XObject* event);
  static int32_t OnFocusChanged(XObject* self, uint8_t focused);
  static void UpdateFocusedItem(XObject* self);
  // The page's calls of the base's operations through the class.
  using ::Menu::MenuClass::UpdateFocusedItem;
};
extern Menu::MenuKitClass PictureSettingsMenuClass;

// The names shown for the values (shared with the choosers).
Core::String* PresetName(int32_t preset);
Core::String* NoiseReductionName(int32_t level);
Core::String* ColorTemperatureName(int32_t value);
// The label of a value row (what selects the slider bar's setting).
Core::String* PictureValueLabel(int32_t value);
// A picture value of the main window sent to the middleware (a refusal
// prints its error line) and read back; the middleware's results.
int32_t SendPictureValue(int32_t which, int32_t value);
int32_t ReadPictureValue(int32_t which, int32_t* value);
// The key of the input label of source `index` (from 0) in the settings store.

}  // namespace MenuSystem
