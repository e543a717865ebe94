// The picture settings page's dialogs, unit `PictureSettings`: the slider
// bar `PopUpEditSetting` that edits one picture value of the main window at
// the bottom of the screen (every step sent at once, the number read back
// shown), and the preset, colour-temperature and noise-reduction choosers,
// which apply the value of each button the focus lands on and write it into
// the page. The bar closed other than by OK on its slider hands over an
// `ExitReason` of kind 1 (its `Result`). They live in the menus' library
// because both know the page and the menu manager. GUI thread only.
#pragma once

#include <cstdint>

#include "tvapp/gui/kit/kit_views.h"
#include "tvapp/gui/widgets/base/skin_button.h"
#include "tvapp/gui/widgets/looks/skin_dialog.h"
#include "tvapp/gui/widgets/looks/skin_slider.h"

namespace MenuSystem {
struct PictureSettingsMenu;
}

namespace PictureSettings {

inline constexpr uint32_t kDialogBackground = 0xFF3E3F41;  // red 0x3E, green 0x3F, blue 0x41
inline constexpr KitRect kSliderBarBounds = {0, 0, 550, 80};
inline constexpr uint32_t kButtonFocused = 0xFFFFC200;  // amber
inline constexpr int32_t kMaxChoices = 5;

struct ExitReason : XObject {
  int32_t Kind;  // 1: closed other than by OK on the slider
};
extern KitClass ExitReasonClass;

struct PopUpEditSetting : SkinBin::DialogBox {
  SkinBin::Slider* Slider;
  SkinBin::Navigator* Navigator;
  SkinBin::FocusFrame* FocusFrame;
  Views::Text* ValueView;
  Views::Text* CaptionView;
  uint8_t LeaveUp;
  uint8_t LeaveDown;
  uint8_t pad2[2];
  Core::String* Caption;
  XObject* Result;  // the ExitReason handed over at the close, or null

  void SetCaption(Core::String* caption);
  void SetValueText(Core::String* text);

  // The class slots its table binds.
  static void Init(XObject* self);
  static void Done(XObject* self);
  static void Mark(XObject* self);
  static int32_t HandleEvent(XObject* self, XObject* event);
  static void OnDismiss(XObject* self, XObject* sender);
};
extern DialogBox::DialogBoxKitClass PopUpEditSettingClass;

// The three choosers share one record; their classes tell them apart.
struct Chooser : SkinBin::DialogBox {
  SkinBin::Button* Buttons[kMaxChoices];
  int32_t Count;
  SkinBin::Navigator* Navigator;
  MenuSystem::PictureSettingsMenu* Page;
};
struct PopUpPresets : Chooser {
  // The class slots: the buttons and navigator built; the members let go and marked; the page's value focused at a
  // focus gain; the timer stopped and the dialog closed when dismissed.
  static void Init(XObject* self);
  static void Done(XObject* self);
  static void Mark(XObject* self);
  static int32_t OnFocusChanged(XObject* self, uint8_t focused);
  static void OnDismiss(XObject* self, XObject* sender);
};
struct PopUpColorTemperature : Chooser {
  // The class slots: the buttons and navigator built; the members let go and marked; the page's value focused at a
  // focus gain; the timer stopped and the dialog closed when dismissed.
  static void Init(XObject* self);
  static void Done(XObject* self);
  static void Mark(XObject* self);
  static int32_t OnFocusChanged(XObject* self, uint8_t focused);
  static void OnDismiss(XObject* self, XObject* sender);
};
struct PopUpNoiseReduction : Chooser {
  // The class slots: the buttons and navigator built; the members let go and marked; the page's value focused at a
  // focus gain; the timer stopped and the dialog closed when dismissed.
  static void Init(XObject* self);
  static void Done(XObject* self);
  static void Mark(XObject* self);
  static int32_t OnFocusChanged(XObject* self, uint8_t focused);
  static void OnDismiss(XObject* self, XObject* sender);
};
extern DialogBox::DialogBoxKitClass PopUpPresetsClass;
extern DialogBox::DialogBoxKitClass PopUpColorTemperatureClass;
extern DialogBox::DialogBoxKitClass PopUpNoiseReductionClass;

// The value of a chooser's button `index` (top first).
int32_t ChooserValue(const Chooser* chooser, int32_t index);

}  // namespace PictureSettings
