// The dialog box: the base of every pop-up. Up and Down move the focus to
// the nearest control before or after the focused one (no wrap), Left
// dismisses the dialog, Right, the digits and the dot are swallowed, and
// the application's nineteen hot keys dismiss it and then reach its owner,
// as does standby; every key press restarts the inactivity timer, whose
// single expiry (the time-out after the last restart) sends the time-out
// signal. Key releases and other events go to key routing.
#pragma once

#include <array>
#include <cstdint>

#include "tvapp/gui/kit/kit_timer.h"
#include "tvapp/gui/widgets/base/key_routers.h"

namespace DialogBox {

// The hot keys (the GUI program's key table's codes): 3 menu, 20-22 the
// favourite lists, 38 picture preset, 45 volume view close, 63 TV, 66 guide,
// 69 dual window, 70 audio, 74 and 88 source shortcuts, 76 captions,
// 77 aspect, 79 info, 81 service dialog, 83 input, 87 picture in picture,
// 97 sleep.
inline constexpr std::array<uint16_t, 19> kHotKeys = {3,  20, 21, 22, 38, 45, 63, 66, 69, 70,
                                                      74, 76, 77, 79, 81, 83, 87, 88, 97};
inline constexpr int32_t kDefaultTimeoutMs = 15000;

struct DialogBoxKitClass : KeyRouters::KeyRoutingFormKitClass {
  void (*OnSetTitleVisible)(XObject* self, uint8_t visible);
  void (*OnSetMessageVisible)(XObject* self, uint8_t visible);
  void (*OnSetFrameVisible)(XObject* self, uint8_t visible);
  void (*OnSetTitle)(XObject* self, Core::String* title);
  void (*OnDismiss)(XObject* self, XObject* sender);
  void (*OnSetMessage)(XObject* self, Core::String* message);
};

struct DialogBoxClass : KeyRouters::KeyRoutingForm {
  uint8_t FrameVisible;    // 1 at Init
  uint8_t MessageVisible;  // 1
  uint8_t TitleVisible;    // 1
  uint8_t HelpLine;        // 0: the dialog shows help texts in its message view when set
  Core::String* Title;
  Core::String* Message;
  Core::Timer* InactivityTimer;  // enabled at Init, first expiry after the time-out, once
  KitSlot OnTimeoutSignal;       // sent now, the dialog as sender
  int32_t Timeout;               // ms, 15,000

  void SetTitleVisible(uint32_t visible);
  void SetMessageVisible(uint32_t visible);
  void SetFrameVisible(uint32_t visible);
  void SetTitle(Core::String* title);
  void Dismiss(XObject* sender);
  void SetMessage(Core::String* message);
  void SetTimeout(int32_t ms);
  Core::String* GetMessage() const { return Message; }
  static void OnTimeout(XObject* self, XObject* timer);
  static int32_t HandleEvent(XObject* self, XObject* event);
  static void OnSetTitleVisible(XObject* self, uint8_t visible);
  static void OnSetMessageVisible(XObject* self, uint8_t visible);
  static void OnSetFrameVisible(XObject* self, uint8_t visible);
  static void OnSetTitle(XObject* self, Core::String* title);
  static void OnDismiss(XObject* self, XObject* sender);
  static void OnSetMessage(XObject* self, Core::String* message);
};
extern DialogBoxKitClass DialogBoxClassClass;

bool is_hot_key(uint16_t code);

}  // namespace DialogBox
