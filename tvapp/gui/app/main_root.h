// The application root `MainApp::Root`: the one root object of the GUI. It
// owns the settings store, the main screen or the first-time setup wizard,
// the sleep timer with its reminder, the no-signal screen saver with its
// delay and the guard of the display-mode switch; it decides at start-up
// whether the first-time setup still runs, turns standby events into the
// middleware's standby, resets the system on a factory reset and lets the
// front panel's keys navigate while menus or the wizard are shown. Every
// GUI event object enters the object tree through its dispatch. GUI thread
// only.
#pragma once

#include <cstdint>

#include "tvapp/gui/app/input_source.h"
#include "tvapp/gui/app/main_screen.h"
#include "tvapp/gui/app/persistent_data.h"
#include "tvapp/gui/kit/kit_timer.h"
#include "tvapp/gui/kit/kit_view.h"

namespace MainApp {

struct Root : Core::Root {
  uint8_t mediaScanRunning;  // set by the main screen's media scan, cleared when it ends or the medium goes
  uint8_t started;           // 1 once Start has finished
  uint8_t switchGuardReady;  // 0 for 3 s after each display-mode step
  uint8_t guiShown;          // GUI content covers the picture
  uint8_t pictureInWindow1;
  uint8_t pictureInWindow0;
  uint8_t setupFinished;
  // The settings could not be read at the start (the middleware refused
  // them): the setup decision waits for the wake-up's reload.
  uint8_t setupDecisionPending;
  ActiveApp* activeApp;
  SetupWizard* setupWizard;
  PersistentData::PersistentData* settings;
  Core::Timer* sleepTimer;       // 60,000 ms; OnSleepTick
  int32_t sleepMinutes;          // left of the sleep time, 0 = off
  Core::Timer* inactivityTimer;  // the screen-saver delay, once; ShowScreenSaver
  Core::View* screenSaver;       // the shown screen-saver window (the views' class), none when not shown
  int32_t setupStep;             // the wizard step to resume
  int32_t tvWindow;              // the window showing the TV source, as the main screen last looked it up
  Structures::AcquiredStatus* acquiredStatus;
  Core::Timer* switchGuardTimer;  // 3,000 ms; OnSwitchGuardTimer

  // The GUI's root at 960 x 540 (Init runs Start); null when memory runs out.
  static Root* Create();

  // The GUI's root (the kit root when it is a `MainApp::Root`), or null.
  static Root* Get();
  void Start();
  static int32_t HandleEvent(XObject* self, XObject* event);
  static int32_t DispatchEvent(XObject* self, XObject* event);
  static int32_t BroadcastEvent(XObject* self, XObject* event);

  // The GUI loop's queries of the GUI's root (false without one).
  static int32_t IsAnimating();
  static int32_t IsGuiShown();

  // KOVA_KEY_SWITCH_CHANGED: steps the display mode unless guarded.
  static void OnSwitchChanged();
  bool IsFrontPanelNavigation();
  void RemapFrontPanelKey(XObject* event);
  static bool HasNoChannel(Root* self);

  // 0 switches the sleep time off; 15, 30, 45, 60 or 90 minutes start it.
  void SetSleepTimer(int32_t minutes);
  static void OnSleepTick(XObject* self, XObject* sender);
  static void OnSleepReminderClosed(XObject* self, XObject* sender);
  static void EnterStandby(Root* self);
  static void OnAcquiredStatusChanged(XObject* self, XObject* sender);
  void SetScreenSaverTimer(uint8_t restart, int32_t minutes);
  static void ShowScreenSaver(XObject* self, XObject* sender);
  static void OnScreenSaverClosed(XObject* self, XObject* sender);
  void StopScreenSaver();
  void StepDisplayMode();
  static void OnSwitchGuardTimer(XObject* self, XObject* sender);
  void StartSetupWizard();
  static void OnSetupFinished(XObject* self, XObject* sender);

  // The class slots its table binds.
  static void Init(XObject* object);
  static void Done(XObject* object);
  static void Mark(XObject* object);
};
extern KitClass RootClass;

}  // namespace MainApp

inline constexpr int32_t kSleepTickMs = 60000;
inline constexpr int32_t kSwitchGuardMs = 3000;
inline constexpr int32_t kScreenSaverMaxMinutes = 30;
