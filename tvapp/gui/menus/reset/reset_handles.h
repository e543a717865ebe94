// The menus' confirm-then-act handles (unit `VerifyPopup`): small objects
// without a view that ask for the parental PIN where one is stored, show the
// confirmation dialog centred over the menu manager and, on its right
// button, reset settings through the middleware and the GUI's settings
// store, or open the channel-scan dialog of the menu skin. A handle lives
// only through the slots it sets (the dialog's, the PIN record's); the
// creator makes it by class, sets `Owner` (the menu manager) and calls
// `VerifyPopup_Start`. The channel-ring-full notice of the main screen is
// `../../screen/ring_full_handle.h`. GUI thread only.
//
// Reset all: the PIN first, then the picture blanked, the middleware's
// factory reset, the GUI's settings back to their defaults and the
// first-time setup again from step 1. Picture and sound: their presets (the
// sound also the optical output, the analogue sound mode and the audio
// language). Locks: every US, Canadian and downloadable rating unblocked,
// every locked channel unlocked, unrated programmes and the front panel
// free, lock mode 2. Captions: display off, services 1, decode mode 2 and the
// eleven appearance preferences as broadcast. Screen saver: its two settings
// entries back to their reset values. After a picture, sound, locks or
// captions reset the category list on the left reads its values again.
#pragma once

#include <cstdint>

#include "tvapp/gui/kit/kit_view.h"

namespace VerifyPopup {

struct Handle : XObject {
  Core::View* Owner;  // the menu manager (the view that owns the dialogs)

  static void Mark(XObject* self);
};

// A handle class: its first stage and the action its confirmation runs.
struct HandleKitClass : KitClass {
  void (*Start)(Handle* self);
  void (*Execute)(XObject* self, XObject* sender);
};

// The handles and their stages (the later ones slot targets: the handle as receiver).
struct ResetAllHandle : Handle {
  static void Start(Handle* self);  // the PIN first where one is stored, then the confirmation
  static void AskPIN(Handle* self);
  static void Confirm(XObject* self, XObject* sender);
  static void Execute(XObject* self, XObject* sender);
};
struct ResetPictureHandle : Handle {
  static void Start(Handle* self);  // the confirmation
  static void Execute(XObject* self, XObject* sender);
};
struct ResetAudioHandle : Handle {
  static void Start(Handle* self);
  static void Execute(XObject* self, XObject* sender);
};
struct ResetLockHandle : Handle {
  static void Start(Handle* self);
  static void Execute(XObject* self, XObject* sender);
};
struct ResetCloseCaptionHandle : Handle {
  static void Start(Handle* self);
  static void Execute(XObject* self, XObject* sender);
};
struct ResetScreenSaverHandle : Handle {
  static void Start(Handle* self);
  static void Execute(XObject* self, XObject* sender);
};
struct ChannelScanPinSTB : Handle {
  static void Start(Handle* self);  // the PIN first where one is stored, then the scan
  static void AskPIN(Handle* self);
  static void OpenScan(XObject* self, XObject* sender);
};

extern HandleKitClass ResetAllHandleClass, ResetPictureHandleClass, ResetAudioHandleClass, ResetLockHandleClass,
    ResetCloseCaptionHandleClass, ResetScreenSaverHandleClass, ChannelScanPinSTBClass;

// The channel-lock walk's bound: no channel map holds more channels.
inline constexpr int32_t kMaxLockWalk = 4096;
// Where the scan dialogs stand.
inline constexpr KitRect kScanDialogBounds{205, 70, 755, 470};
// Where the PIN dialog stands.
inline constexpr int32_t kPinDialogX = 340;
inline constexpr int32_t kPinDialogY = 150;

}  // namespace VerifyPopup

// A new handle of `cls` (one of the classes above) owned by `owner`, started; none without memory.
VerifyPopup::Handle* VerifyPopup_StartNew(VerifyPopup::HandleKitClass* cls, Core::View* owner);
// Runs the handle's first stage.
void VerifyPopup_Start(VerifyPopup::Handle* handle);
// The menu skin's scan dialog the PIN-guarded scan opens (medium 0 or 1, keep-map flag 0 or 1), made by the
// scan screens above the menus, which the program's main installs (MainScreen_Install); with none installed the
// confirmed scan opens nothing.
using VerifyPopup_ScanDialogMaker = Core::View* (*)(int32_t medium, int32_t keep_map);
void VerifyPopup_SetScanDialogMaker(VerifyPopup_ScanDialogMaker make);
