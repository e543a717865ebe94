// The programme manager: what the main screen shows around a channel or
// source change. It watches the shared acquired status: a blocked picture
// (statuses 4, 5, 20) asks for the parental PIN, a selected media source
// (16, 21 and up) opens the media browser, any other status closes the PIN
// dialog and shows the channel banner; a new rating region table is
// announced; the rating lock turned off is confirmed. Its 1 s check timer
// opens the PIN and rating-table dialogs once no other view is in the way.
// `Structures::ProgramManager` is the record, `ProgramManager::ProgramManager`
// its class; the main screen holds one and is its `Owner`. GUI thread only.
#pragma once

#include <cstdint>

#include "tvapp/gui/app/input_source.h"
#include "tvapp/gui/app/main_screen.h"
#include "tvapp/gui/kit/kit_timer.h"

namespace Structures {
struct ProgramManager : XObject {
  uint8_t PipBlocked;
  uint8_t MainBlocked;
  uint8_t RrtPending;
  uint8_t PinPending;
  Core::Timer* Timer;  // at once, then every 1,000 ms: Check
  MainApp::ActiveApp* Owner;
  Core::View* Banner;
  Core::View* PinDialog;
  Core::View* RrtDialog;
  AcquiredStatus* Watched;

  void Check();
  XObject* HandleEvent(XObject* event);
  int32_t ShouldAskPin();
  static void OnPinAccepted(XObject* self, XObject* sender);
  static void OnPinDialogClosed(XObject* self, XObject* sender);
  void ShowBanner(int32_t type);
  void UpdateBanner();
  static void OnBannerClosed(XObject* self, XObject* sender);
  static void OnDialogClosed(XObject* self, XObject* sender);
  void Unblock();
  int32_t ShouldShowRrt();
  static void OnRrtDialogClosed(XObject* self, XObject* sender);
  static void OnStatusChanged(XObject* self, XObject* sender);
  void RequestPin(uint8_t flag);
  void RequestRrt(uint8_t flag);
  void StopTimer();
  void Watch(AcquiredStatus* status);

  // Posts the PIN dialog's close when one is open (the media browser opens over it).
  void ClosePinDialog();

  // The class slots its table binds.
  static void Init(XObject* object);
  static void Done(XObject* object);
  static void Mark(XObject* object);
};
}  // namespace Structures

namespace ProgramManager {
extern KitClass ProgramManagerClass;
}  // namespace ProgramManager

inline constexpr int32_t kProgramCheckMs = 1000;
inline constexpr KitRect kChannelBannerBounds{50, 30, 430, 70};
