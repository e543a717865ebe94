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

#include "tvapp/gui/app/gui_keys.h"
#include "tvapp/gui/kit/kit_timer.h"
#include "tvapp/gui/widgets/base/key_routers.h"

namespace DialogBox {

// The hot keys, the main screen's own (CLEAR closes the volume view, PIP
// steps the dual window, CONNECT opens the service dialog, SWAP the picture
// in picture; MUSIC and PHOTO are the source shortcuts).
inline constexpr std::array<uint16_t, 19> kHotKeys = {
    kKeyMenu,  kKeyFav1,    kKeyFav2, kKeyFav3, kKeyPicture, kKeyClear, kKeyTv,   kKeyGuide, kKeyPip,  kKeyAudio,
    kKeyMusic, kKeyCaption, kKeyView, kKeyInfo, kKeyConnect, kKeyInput, kKeySwap, kKeyPhoto, kKeySleep};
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

  // The class slots its table binds.
  static void Init(XObject* self);
  static void Done(XObject* self);
  static void Mark(XObject* self);
};
extern DialogBoxKitClass DialogBoxClassClass;

bool is_hot_key(uint16_t code);

}  // namespace DialogBox
