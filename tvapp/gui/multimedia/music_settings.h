// The music settings dialog the music panel opens: the repeat mode and the
// gap between songs, each chosen in a small pop-up of three buttons, and
// shuffle as a check box; every change goes at once into the settings
// record, whose observers (the player among them) follow.
#pragma once

#include <cstdint>

#include "tvapp/gui/kit/kit_property.h"
#include "tvapp/gui/widgets/base/skin_button.h"
#include "tvapp/gui/widgets/looks/skin_dialog.h"
#include "tvapp/gui/widgets/looks/skin_toggle.h"

namespace MultiMedia {

struct MediaSettingsClass;

struct MusicSettings : SkinBin::DialogBox {
  Views::Text* RepeatLabel;
  SkinBin::Button* RepeatButton;
  Views::Text* GapLabel;
  SkinBin::Button* GapButton;
  SkinBin::CheckBox* ShuffleBox;
  Views::Text* ShuffleLabel;
  SkinBin::Button* DoneButton;
  SkinBin::FocusFrame* Frame;
  SkinBin::Navigator* SettingsNavigator;
  XObject* Settings;

  void AttachSettings();
  static void Refresh(XObject* self, XObject* sender);
  static void OpenRepeatPopup(XObject* self, XObject* sender);
  static void OpenGapPopup(XObject* self, XObject* sender);
  static void OnShuffleToggled(XObject* self, XObject* sender);

  // The class slots and the actions it binds.
  static void Init(XObject* self);
  static void Done(XObject* self);
  static void Mark(XObject* self);
  static int32_t OnFocusChanged(XObject* self, uint8_t focused);
  static int32_t HandleEvent(XObject* self, XObject* event);
  static void OnPopupClosed(XObject* self, XObject* popup);
  static void OnDismiss(XObject* self, XObject* sender);
};
extern ::DialogBox::DialogBoxKitClass MusicSettingsClass;

// The repeat and the gap pop-ups: three buttons, each a value of the setting.
struct ValuePopup : SkinBin::DialogBox {
  SkinBin::Navigator* PopupNavigator;
  SkinBin::Button* Buttons[3];
  KitIntRef ValueRef;

  // The value of the pressed button written and announced, then the pop-up goes.
  static void Choose(XObject* self, XObject* sender);

  // The value of each button of the pop-up, top to bottom.
  const int32_t* Values() const;

  // The class slots and the actions it binds.
  static void OnDismiss(XObject* self, XObject* sender);
  static void Mark(XObject* self);
  static int32_t OnFocusChanged(XObject* self, uint8_t focused);
  static int32_t HandleEvent(XObject* self, XObject* event);
};
// The repeat pop-up (0, 2, 1) and the gap pop-up (2, 1, 0): the family's classes, each with its own texts.
struct RepeatPopup : ValuePopup {
  static void Init(XObject* self);
};
struct GapPopup : ValuePopup {
  static void Init(XObject* self);
};
extern ::DialogBox::DialogBoxKitClass RepeatPopupClass;
extern ::DialogBox::DialogBoxKitClass GapPopupClass;

}  // namespace MultiMedia
