// The application root (main_root.h).
#include "tvapp/gui/app/main_root.h"

#include <cstdio>

#include "gui_settings_texts.h"
#include "tvapp/TMW/CM/cm.h"
#include "tvapp/TMW/QE/api/tmw_api.h"
#include "tvapp/TMW/QE/api/tmw_api_settings.h"
#include "tvapp/TMW/QE/api/tmw_api_system.h"
#include "tvapp/TMW/QE/api/tmw_api_tuning.h"
#include "tvapp/gui/app/gui_bridge.h"
#include "tvapp/gui/app/gui_events.h"
#include "tvapp/gui/app/gui_program.h"
#include "tvapp/gui/app/gui_settings.h"
#include "tvapp/gui/kit/kit_signal.h"
#include "tvapp/gui/kit/kit_string.h"

using MainApp::Root;

namespace {

constexpr uint32_t kLogBit = 1;
constexpr int32_t kSleepTimes[] = {15, 30, 45, 60, 90};
constexpr KitRect kSleepReminderBounds{150, 180, 550, 410};
constexpr uint32_t kDisplayWindowProperty = 63;
constexpr int32_t kLastSetupStep = 10;
constexpr int32_t kFirstFinishedStep = 9;
constexpr int32_t kLanguages = 3;

// The front panel's keys as navigation keys: channel up and down act as up
// and down, volume up and down as right and left, input as OK.
// clang-format off
constexpr uint16_t kFrontPanelRemap[][2] = {{36, 4}, {37, 5}, {46, 7}, {47, 6}, {83, 1}};
// clang-format on

void log(const char* line) {
  if (gui_debug_mask & kLogBit) std::printf("(APP:Root: %s)\n", line);
}

Core::String* setting(Root* self, uint32_t key) {
  return PersistentData::PersistentData::GetValue(self->settings, kit_text({&kGuiSettingsTexts, key}));
}

// Whether `text` is the decimal text of `n`.
bool is_number_text(const Core::String* text, int32_t n) { return kit_string_equal(text, kit_string_int(n)) != 0; }

void root_init(XObject* object) {
  auto* self = static_cast<Root*>(object);
  self->bounds = {0, 0, kGuiWidth, kGuiHeight};
  self->sleepTimer = kit_timer(self, kSleepTickMs, kSleepTickMs, kit_slot(self, MainApp_Root_OnSleepTick));
  self->inactivityTimer = kit_timer(self, 0, 0, kit_slot(self, MainApp_Root_ShowScreenSaver));
  self->setupStep = 1;
  self->acquiredStatus = Structures::AcquiredStatus::Shared();
  self->switchGuardTimer =
      kit_timer(self, kSwitchGuardMs, kSwitchGuardMs, kit_slot(self, MainApp_Root_OnSwitchGuardTimer));
  self->switchGuardReady = 1;
  MainApp_Root_Start(self);
}

void root_done(XObject* object) {
  auto* self = static_cast<Root*>(object);
  for (Core::Timer* t : {self->sleepTimer, self->inactivityTimer, self->switchGuardTimer}) kit_timer_enable(t, 0);
  self->sleepTimer = self->inactivityTimer = self->switchGuardTimer = nullptr;
}

void root_mark(XObject* object) {
  auto* self = static_cast<Root*>(object);
  for (XObject* o : {static_cast<XObject*>(self->activeApp), static_cast<XObject*>(self->setupWizard),
                     static_cast<XObject*>(self->settings), static_cast<XObject*>(self->sleepTimer),
                     static_cast<XObject*>(self->inactivityTimer), static_cast<XObject*>(self->screenSaver),
                     static_cast<XObject*>(self->acquiredStatus), static_cast<XObject*>(self->switchGuardTimer)})
    kit_mark(o);
}

// Makes the main screen when there is none; answers it.
const MainScreenViews* g_views = nullptr;

MainApp::ActiveApp* main_screen(Root* self) {
  if (!self->activeApp && g_views && g_views->activeApp) {
    self->activeApp = static_cast<MainApp::ActiveApp*>(kit_new(g_views->activeApp, self));
    if (self->activeApp) kit_focus(self->activeApp);
  }
  return self->activeApp;
}

// The view's own event handling (the nearest class that defines it).
int32_t handle_by(XObject* view, XObject* event) {
  for (const KitClass* c = view ? view->header.cls : nullptr; c; c = c->base) {
    if (c->HandleEvent) return c->HandleEvent(view, event);
  }
  return 0;
}

int32_t hand_to_main_screen(Root* self, XObject* event) { return handle_by(main_screen(self), event); }

void broadcast_no_channel(Root* self) {
  auto* e = static_cast<Events::ChannelAcquiredEvent*>(kit_new(&Events::ChannelAcquiredEventClass, nullptr));
  if (!e) return;
  e->Window = 0;
  e->Status = kStatusNoChannel;
  e->Channel.Major = -2;
  e->Channel.Minor = -2;
  log("no channel in the map");
  MainApp_Root_BroadcastEvent(self, e);
}

// Steps 3 to 6 of the start: language, setup step and the setup decision.
void decide_setup(Root* self) {
  Core::String* language = setting(self, kGuiSettingsTexts_KEY_MENU_LANGUAGE);
  Core::String* step = setting(self, kGuiSettingsTexts_KEY_SETUP_STEP);
  if (!language) language = kit_string_int(1);
  if (!step) step = kit_string_int(1);
  for (int32_t l = 1; l <= kLanguages; ++l) {
    if (is_number_text(language, l)) kit_set_language(l - 1);
  }
  bool finished = self->setupStep >= kFirstFinishedStep;
  for (int32_t s = 1; s <= kLastSetupStep; ++s) {
    if (is_number_text(step, s)) {
      self->setupStep = s;
      finished = s >= kFirstFinishedStep;
    }
  }
  self->setupFinished = finished ? 1 : 0;
  if (finished) {
    if (MainApp_Root_HasNoChannel(self)) broadcast_no_channel(self);
  } else {
    log("setup not finished: the middleware's settings are reset");
    TMW_ResetAllSettings();
    MainApp_Root_StartSetupWizard(self);
  }
}

}  // namespace

namespace MainApp {
KitClass RootClass = {"MainApp::Root",
                      &Core::RootClass,
                      sizeof(Root),
                      root_init,
                      nullptr,
                      root_done,
                      root_mark,
                      nullptr,
                      MainApp_Root_HandleEvent,
                      MainApp_Root_DispatchEvent,
                      MainApp_Root_BroadcastEvent,
                      nullptr};
}  // namespace MainApp

MainApp::Root* MainApp_Root_Create() { return static_cast<Root*>(kit_new(&MainApp::RootClass, nullptr)); }

MainApp::Root* MainApp_Root_Get() { return kit_as<Root>(gui_root ? gui_root : kit_root(), MainApp::RootClass); }

void MainApp_Root_Start(Root* self) {
  self->settings = static_cast<PersistentData::PersistentData*>(kit_new(&PersistentData::PersistentDataClass, self));
  const int32_t loaded = self->settings ? self->settings->Start() : kHashTableReadFailed;
  kit_attach_observer(kit_slot(self, MainApp_Root_OnAcquiredStatusChanged), self->acquiredStatus);
  if (loaded == kHashTableReadFailed) {
    // The stored settings exist but could not be read (the middleware in
    // standby): neither the middleware's settings nor the setup are
    // touched on the strength of defaults; the wake-up reads them again.
    // Until then the set is taken as set up.
    log("settings not readable: the setup decision waits for the wake-up");
    self->setupDecisionPending = 1;
    self->setupFinished = 1;
  } else {
    decide_setup(self);
  }
  self->started = 1;
}

int32_t MainApp_Root_HandleEvent(XObject* object, XObject* event) {
  auto* self = static_cast<Root*>(object);
  if (kit_is(event, &Events::MediaInsertedEventClass)) {
    log("media inserted");
    MainApp_Root_StopScreenSaver(self);
    return self->activeApp ? handle_by(self->activeApp, event) : 0;
  }
  if (auto* wake = kit_as<Events::WakeUpEvent>(event, Events::WakeUpEventClass)) {
    if (wake->Reason != 1) return 0;
    log("wake-up by the power key");
    if (self->setupFinished) {
      main_screen(self);
    } else {
      MainApp_Root_StartSetupWizard(self);
    }
    return 1;
  }
  if (kit_is(event, &Events::StandbyEventClass)) {
    log("standby");
    std::fflush(stdout);
    TMW_Standby();
  }
  if (kit_is(event, &Events::ChannelAcquiredEventClass) || kit_is(event, &Events::SourceAcquiredEventClass)) {
    return self->setupFinished ? hand_to_main_screen(self, event) : 0;
  }
  if (auto* key = kit_as<Core::KeyEvent>(event, Core::KeyEventClass)) {
    if (!self->setupFinished) {
      MainApp_Root_StartSetupWizard(self);
      return 1;
    }
    main_screen(self);
    if (gui_debug_mask & kLogBit) std::printf("(APP:Root: key %u)\n", key->Code);
    PersistentData::PersistentData::Dump(self->settings);
    return hand_to_main_screen(self, event);
  }
  return 0;
}

int32_t MainApp_Root_DispatchEvent(XObject* object, XObject* event) {
  auto* self = static_cast<Root*>(object);
  if (kit_is(event, &Core::KeyEventClass) && self->inactivityTimer && self->inactivityTimer->enabled) {
    kit_timer_restart(self->inactivityTimer);
  }
  MainApp_Root_RemapFrontPanelKey(self, event);
  if (kit_is(event, &Events::FactoryResetEventClass)) {
    log("factory reset");
    if (TMW_ResetAllSettings() != 0) std::printf("To reset system all is failed.\n");
    self->settings->ResetAll();
    log("settings reset");
    self->setupFinished = 0;
    self->setupDecisionPending = 0;
    MainApp_Root_StartSetupWizard(self);
    return 1;
  }
  if (kit_is(event, &Events::MediaScanDoneEventClass) || kit_is(event, &Events::MediaRemovedEventClass)) {
    self->mediaScanRunning = 0;
  }
  if (kit_is(event, &Events::WakeUpEventClass)) {
    // Settings the middleware refused in standby are read now; a start
    // that could not read them takes its setup decision on what they hold.
    const int32_t loaded = self->settings->OnWakeUp();
    if (self->setupDecisionPending && loaded != kHashTableReadFailed) {
      self->setupDecisionPending = 0;
      decide_setup(self);
    }
  }
  return Core::RootClass.DispatchEvent(self, event);
}

int32_t MainApp_Root_BroadcastEvent(XObject* object, XObject* event) {
  auto* self = static_cast<Root*>(object);
  MainApp_Root_RemapFrontPanelKey(self, event);
  if (!self->first) return MainApp_Root_HandleEvent(self, event);
  return Core::RootClass.BroadcastEvent(self, event);
}

int32_t MainApp_Root_IsAnimating() {
  Root* self = MainApp_Root_Get();
  if (!self) return 0;
  if (self->screenSaver) return 1;
  return self->activeApp && g_views && g_views->isMenuAnimating && g_views->isMenuAnimating(self->activeApp) ? 1 : 0;
}

int32_t MainApp_Root_IsGuiShown() {
  Root* self = MainApp_Root_Get();
  return self && self->guiShown ? 1 : 0;
}

bool MainApp_Root_IsFrontPanelNavigation(Root* self) {
  if (self->setupWizard) return true;
  return self->activeApp && g_views && g_views->isNavigating(self->activeApp);
}

void MainApp_Root_RemapFrontPanelKey(Root* self, XObject* event) {
  auto* key = kit_as<Events::KeyEvent>(event, Events::KeyEventClass);
  if (!key || key->Source != 1 || !MainApp_Root_IsFrontPanelNavigation(self)) return;
  for (const auto& [from, to] : kFrontPanelRemap) {
    if (key->Code != from) continue;
    if (gui_debug_mask & kLogBit) std::printf("(APP:Root: front panel key %u acts as %u)\n", from, to);
    key->Code = to;
    return;
  }
}

bool MainApp_Root_HasNoChannel(Root*) {
  CmChannelKey first{-2, -2};
  return TMW_GetNextChannel(0, -1, -1, &first, 0, 0, 0) != 0;
}

// ---- The sleep timer ------------------------------------------------------------------------------

void MainApp_Root_SetSleepTimer(Root* self, int32_t minutes) {
  if (minutes == 0) {
    self->sleepMinutes = 0;
    kit_timer_enable(self->sleepTimer, 0);
    return;
  }
  for (const int32_t m : kSleepTimes) {
    if (m != minutes) continue;
    self->sleepMinutes = minutes;
    kit_timer_enable(self->sleepTimer, 1);
    kit_timer_restart(self->sleepTimer);
    return;
  }
  if (gui_debug_mask & kLogBit) std::printf("(APP:Root: sleep time %d refused)\n", static_cast<int>(minutes));
}

void MainApp_Root_OnSleepTick(XObject* object, XObject*) {
  auto* self = static_cast<Root*>(object);
  if (self->sleepMinutes >= 2) {
    self->sleepMinutes -= 1;
    if (self->sleepMinutes != 1) return;
    KitClass* cls = g_views ? g_views->sleepReminder : nullptr;
    auto* reminder = cls ? static_cast<Core::View*>(kit_new(cls, self)) : nullptr;
    if (!reminder) return;
    log("one minute of sleep time left");
    kit_view_set_bounds(reminder, kSleepReminderBounds);
    reminder->closed = kit_slot(self, MainApp_Root_OnSleepReminderClosed);
    kit_modal_begin(reminder);
    self->guiShown = 1;
  } else if (self->sleepMinutes == 1) {
    MainApp_Root_SetSleepTimer(self, 0);
    MainApp_Root_EnterStandby(self);
  }
}

void MainApp_Root_OnSleepReminderClosed(XObject* object, XObject* sender) {
  auto* self = static_cast<Root*>(object);
  if (auto* reminder = kit_as<Core::View>(sender, Core::ViewClass)) kit_group_remove(reminder);
  self->guiShown = 0;
}

void MainApp_Root_EnterStandby(Root*) {
  log("sleep time over");
  log("entering standby");
  TMW_Standby();
}

// ---- The screen saver ---------------------------------------------------------------------------

void MainApp_Root_OnAcquiredStatusChanged(XObject* object, XObject* sender) {
  auto* self = static_cast<Root*>(object);
  auto* a = kit_as<Structures::AcquiredStatus>(sender, Structures::AcquiredStatusClass);
  if (!a) return;
  if (a->Status == kStatusNoChannel && !MainApp_Root_HasNoChannel(self)) return;
  uint8_t& picture = a->Window != 0 ? self->pictureInWindow1 : self->pictureInWindow0;
  if ((a->Status & 0xF) == 0) {
    picture = 1;
    if (self->pictureInWindow0 || self->pictureInWindow1) MainApp_Root_StopScreenSaver(self);
    return;
  }
  if (a->Status < 1 || a->Status > kStatusNoChannel || self->screenSaver) return;
  picture = 0;
  if (!self->pictureInWindow0 && !self->pictureInWindow1) MainApp_Root_SetScreenSaverTimer(self, 0, 0);
}

void MainApp_Root_SetScreenSaverTimer(Root* self, uint8_t restart, int32_t minutes) {
  Core::Timer* t = self->inactivityTimer;
  if (restart) {
    if (minutes > kScreenSaverMaxMinutes) return;
    // A delay of 0 never fires: the timer stays off.
    const int32_t delay = minutes > 0 ? minutes * kSleepTickMs : 0;
    t->begin = delay;
    if (t->enabled) {
      if (delay > 0) {
        kit_timer_restart(t);
      } else {
        kit_timer_enable(t, 0);
      }
    } else if (delay > 0 && self->activeApp && !self->pictureInWindow0 && !self->pictureInWindow1) {
      kit_timer_enable(t, 1);
    }
    return;
  }
  if (t->enabled || self->screenSaver) return;
  Core::String* stored = setting(self, kGuiSettingsTexts_KEY_SCREEN_SAVER_MINUTES);
  if (!stored) return;
  int32_t m = 0;
  for (uint32_t i = 0; i < kit_string_length(stored); ++i) m = m * 10 + (kit_string_at(stored, i) - '0');
  if (m < 1 || m > kScreenSaverMaxMinutes) return;
  t->begin = m * kSleepTickMs;
  kit_timer_enable(t, 1);
}

void MainApp_Root_ShowScreenSaver(XObject* object, XObject*) {
  auto* self = static_cast<Root*>(object);
  KitClass* cls = g_views ? g_views->screenSaver : nullptr;
  if (!self->screenSaver && cls) {
    auto* saver = kit_as<Core::View>(kit_new(cls, self), Core::ViewClass);
    if (saver) {
      kit_view_set_bounds(saver, {0, 0, self->bounds.x2 - self->bounds.x1, self->bounds.y2 - self->bounds.y1});
      saver->closed = kit_slot(self, MainApp_Root_OnScreenSaverClosed);
      kit_modal_begin(saver);
      self->screenSaver = saver;
      log("screen saver shown");
    }
  }
  kit_timer_enable(self->inactivityTimer, 0);
}

void MainApp_Root_OnScreenSaverClosed(XObject* object, XObject* sender) {
  auto* self = static_cast<Root*>(object);
  if (auto* saver = kit_as<Core::View>(sender, Core::ViewClass)) kit_group_remove(saver);
  if (sender == self->screenSaver) self->screenSaver = nullptr;
  // The delay counts again; one set to 0 (the saver stopped) never fires.
  if (self->inactivityTimer->begin > 0) {
    kit_timer_enable(self->inactivityTimer, 1);
    kit_timer_restart(self->inactivityTimer);
  }
  log("screen saver closed");
  if (self->activeApp) self->acquiredStatus->SelectWindow(0);
}

void MainApp_Root_StopScreenSaver(Root* self) {
  if (self->screenSaver) {
    kit_modal_end(self->screenSaver);
    self->screenSaver = nullptr;
    log("screen saver stopped");
  }
  kit_timer_enable(self->inactivityTimer, 0);
  self->inactivityTimer->begin = 0;
  log("screen-saver delay off");
}

// ---- The display-mode switch ---------------------------------------------------------------------

void MainApp_Root_OnSwitchChanged() {
  Root* self = MainApp_Root_Get();
  if (!self || !self->switchGuardReady || !self->started) return;
  auto* sources = static_cast<Structures::InputSource*>(kit_new(&Structures::InputSourceClass, nullptr));
  const uint32_t type = sources ? sources->GetMainSourceType() : 0;
  if (type == kSourceTypePhotos || type == kSourceTypeMusic) {
    if (self->activeApp && g_views) g_views->showSwitchNotice(self->activeApp);
    return;
  }
  MainApp_Root_StepDisplayMode(self);
}

void MainApp_Root_StepDisplayMode(Root* self) {
  self->switchGuardReady = 0;
  kit_timer_enable(self->switchGuardTimer, 1);
  kit_timer_restart(self->switchGuardTimer);
  TMW_NextDisplayMode();
  if (self->activeApp && self->activeApp->programmeGuide) TMW_SetPathProperty(0, kDisplayWindowProperty, 1);
}

void MainApp_Root_OnSwitchGuardTimer(XObject* object, XObject*) {
  auto* self = static_cast<Root*>(object);
  kit_timer_enable(self->switchGuardTimer, 0);
  self->switchGuardReady = 1;
}

// ---- The first-time setup -------------------------------------------------------------------------

void MainApp_Root_StartSetupWizard(Root* self) {
  if (self->activeApp) {
    kit_group_remove(self->activeApp);
    self->activeApp = nullptr;
  }
  self->setupStep = 1;
  if (self->setupWizard || !g_views || !g_views->setupWizard) return;
  auto* wizard = static_cast<MainApp::SetupWizard*>(kit_new(g_views->setupWizard, self));
  if (!wizard) return;
  wizard->finished = kit_slot(self, MainApp_Root_OnSetupFinished);
  g_views->setStep(wizard, self->setupStep);
  self->setupWizard = wizard;
  g_views->loadStep(wizard);
  kit_focus(wizard);
}

void MainApp_Root_OnSetupFinished(XObject* object, XObject*) {
  auto* self = static_cast<Root*>(object);
  self->setupFinished = 1;
  log("setup finished");
  MainApp_Root_StopScreenSaver(self);
  if (self->setupWizard) {
    kit_group_remove(self->setupWizard);
    self->setupWizard = nullptr;
  }
  CmChannelKey first{-2, -2};
  bool tuned = TMW_GetNextChannel(0, -1, -1, &first, 0, 0, 0) == 0;
  if (tuned) tuned = TMW_SetChannel(0, first.major, first.minor) == 0;
  if (!self->activeApp) {
    MainApp::ActiveApp* app = main_screen(self);
    if (app) {
      const int32_t game = PersistentData::PersistentData::ParseInt(setting(self, kGuiSettingsTexts_KEY_GAME_MODE));
      g_views->setGameMode(app, game == 1 ? 1 : 0);
      log("main screen made");
    }
  } else {
    log("main screen kept");
  }
  if (!tuned) broadcast_no_channel(self);
}

void MainApp_Root_SetViews(const MainScreenViews* views) { g_views = views; }
const MainScreenViews* MainApp_Root_Views() { return g_views; }
