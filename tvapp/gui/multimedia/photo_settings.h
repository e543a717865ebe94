// The slide show's settings in two columns that the photo settings dialog
// and the photos page of the menu both embed: `SettingsCheckboxes` (repeat,
// shuffle, with music) and `SettingsButtons` (the interval and the
// transition, each opening its pop-up of photo_popups.h and showing the
// choice as its caption); and `PhotoSettings`, the dialog the photo panel
// opens with the two columns and a done button. Every change goes at once
// into the media settings record and is announced to its observers.
#pragma once

#include <cstdint>

#include "tvapp/gui/widgets/base/key_routers.h"
#include "tvapp/gui/widgets/base/skin_button.h"
#include "tvapp/gui/widgets/looks/skin_dialog.h"
#include "tvapp/gui/widgets/looks/skin_toggle.h"

namespace MultiMedia {

struct SettingsCheckboxes : KeyRouters::KeyRoutingForm {
  SkinBin::CheckBox* RepeatCheck;
  Views::Text* RepeatLabel;
  SkinBin::CheckBox* ShuffleCheck;
  Views::Text* ShuffleLabel;
  SkinBin::CheckBox* MusicCheck;
  Views::Text* MusicLabel;
  SkinBin::FocusFrame* Frame;
  SkinBin::Navigator* ColumnNavigator;

  // What the menu pages and the dialog call.
  void Activate();

  // The column slots.
  static void OnRepeatToggled(XObject* self, XObject* sender);
  static void OnShuffleToggled(XObject* self, XObject* sender);
  static void OnMusicToggled(XObject* self, XObject* sender);

  // The class slots and the actions it binds.
  static void Init(XObject* self);
  static void Mark(XObject* self);
  static int32_t HandleEvent(XObject* self, XObject* event);
};
extern KeyRouters::KeyRoutingFormKitClass SettingsCheckboxesClass;

struct SettingsButtons : KeyRouters::KeyRoutingForm {
  Views::Text* SpeedLabel;
  Views::Text* TransitionLabel;
  SkinBin::Button* SpeedButton;
  SkinBin::Button* TransitionButton;
  SkinBin::Navigator* ColumnNavigator;
  XObject* Observed;  // the settings record the column observes once activated, else none

  void Activate();
  static void OpenSpeedPopup(XObject* self, XObject* sender);
  static void OpenTransitionPopup(XObject* self, XObject* sender);
  static void OnPopupClosed(XObject* self, XObject* popup);
  static void OnSettingsChanged(XObject* self, XObject* sender);

  // The class slots and the actions it binds.
  static void Init(XObject* self);
  static void Done(XObject* self);
  static void Mark(XObject* self);
  static int32_t HandleEvent(XObject* self, XObject* event);
  static int32_t OnFocusChanged(XObject* self, uint8_t focused);
};
extern KeyRouters::KeyRoutingFormKitClass SettingsButtonsClass;

struct PhotoSettings : SkinBin::DialogBox {
  SettingsCheckboxes* Checkboxes;
  SettingsButtons* Buttons;
  SkinBin::Button* DoneButton;
  SkinBin::Navigator* DoneNavigator;
  XObject* Settings;  // the media settings record, once taken

  void TakeSettings(XObject* settings);

  // The class slots and the actions it binds.
  static void Init(XObject* self);
  static void Mark(XObject* self);
  static int32_t OnFocusChanged(XObject* self, uint8_t focused);
  static int32_t HandleEvent(XObject* self, XObject* event);
  static void OnDismiss(XObject* self, XObject* sender);
};
extern ::DialogBox::DialogBoxKitClass PhotoSettingsClass;

inline constexpr uint32_t kGreyLabel = 0xFF969696;

// What the two settings columns share.
struct SettingsColumn {
  // The owner's inactivity timer (a dialog box's or a menu page's) counted again.
  static void RestartOwnerTimeout(XObject* column);
};

}  // namespace MultiMedia
