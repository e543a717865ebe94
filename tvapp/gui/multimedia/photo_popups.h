// The slide show's three option pop-ups: a column of buttons, each a value
// of one setting of the media settings record (media_settings.h), which the
// chosen button writes through the pop-up's property reference and
// announces before the pop-up closes. `SlideshowSpeedPopup`: the short and
// the long interval; `DisplayOrderPopup`: the photo order (the low half of
// `PhotoOrder`: 4, 0, 1, 2, 3); `TransitionStylePopup`: the transition, 0-4.
// The opener binds the reference, adds the pop-up to its owner and makes it
// modal; the pop-up's closed slot lets the opener remove it.
#pragma once

#include <cstdint>

#include "tvapp/gui/kit/kit_property.h"
#include "tvapp/gui/widgets/base/skin_button.h"
#include "tvapp/gui/widgets/looks/skin_dialog.h"

namespace MultiMedia {

inline constexpr int32_t kPopupTimeoutMs = 15000;
inline constexpr uint32_t kPopupBackground = 0xFF413F3E;

struct SlideshowSpeedPopup : SkinBin::DialogBox {
  SkinBin::Navigator* FocusNavigator;
  SkinBin::Button* Buttons[2];
  KitStringRef ValueRef;

  // The choice slots bound to every button.
  static void OnChoice(XObject* self, XObject* sender);

  // The class slots and the actions it binds.
  static void Init(XObject* self);
  static void Mark(XObject* self);
  static int32_t OnFocusChanged(XObject* self, uint8_t focused);
  static int32_t HandleEvent(XObject* self, XObject* event);
  static void OnDismiss(XObject* self, XObject* sender);
};
extern ::DialogBox::DialogBoxKitClass SlideshowSpeedPopupClass;

// The display-order and the transition pop-up: five buttons.
struct OptionPopup : SkinBin::DialogBox {
  SkinBin::Navigator* FocusNavigator;
  SkinBin::Button* Buttons[5];
  KitIntRef ValueRef;

  // The index of the button in the pop-up's buttons, -1 for another sender.
  int32_t IndexOf(const XObject* sender) const;

  // The class slots and the actions it binds.
  static void Mark(XObject* self);
};
struct DisplayOrderPopup : OptionPopup {
  // The choice slot bound to every button.
  static void OnChoice(XObject* self, XObject* sender);

  // The class slots and the actions it binds.
  static void Init(XObject* self);
  static int32_t OnFocusChanged(XObject* self, uint8_t focused);
  static int32_t HandleEvent(XObject* self, XObject* event);
  static void OnDismiss(XObject* self, XObject* sender);
};
struct TransitionStylePopup : OptionPopup {
  // The choice slot bound to every button.
  static void OnChoice(XObject* self, XObject* sender);

  // The class slots and the actions it binds.
  static void Init(XObject* self);
  static int32_t OnFocusChanged(XObject* self, uint8_t focused);
  static int32_t HandleEvent(XObject* self, XObject* event);
  static void OnDismiss(XObject* self, XObject* sender);
};
extern ::DialogBox::DialogBoxKitClass DisplayOrderPopupClass;
extern ::DialogBox::DialogBoxKitClass TransitionStylePopupClass;

}  // namespace MultiMedia

// The display order's caption (the panel's order button and the pop-up's buttons share them).
Core::String* DisplayOrder_Caption(int32_t order);
// The low half of `PhotoOrder` each button of the display-order pop-up writes.
inline constexpr int32_t kDisplayOrderValues[5] = {4, 0, 1, 2, 3};
