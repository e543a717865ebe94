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
#include "tvapp/gui/app/gui_keys.h"
#include "tvapp/gui/app/gui_program.h"
#include "tvapp/gui/app/gui_settings.h"
#include "tvapp/gui/gui_console.h"
#include "tvapp/gui/kit/kit_signal.h"
#include "tvapp/gui/kit/kit_string.h"

using MainApp::Root;

namespace {

// Tested against gui_debug_mask: a mask of 3 prints the log lines, a mask of 2 does not.
constexpr uint32_t kLogBit = 1;
// The only sleep times in minutes that SetSleepTimer accepts besides 0, which turns it off.
constexpr int32_t kSleepTimes[] = {15, 30, 45, 60, 90};
// Left, top, right and bottom: 400 wide and 230 high.
constexpr KitRect kSleepReminderBounds{150, 180, 550, 410};
constexpr uint32_t kDisplayWindowProperty = 63;
constexpr int32_t kLastSetupStep = 10;
// Steps 9 and 10 both count as a finished setup; 1 to 8 do not.
constexpr int32_t kFirstFinishedStep = 9;
// Languages are stored as 1 to 3, while the kit counts them from 0.
constexpr int32_t kLanguages = 3;

// The front panel's keys as navigation keys: channel up and down act as up
// and down, volume up and down as right and left, input as OK.
// clang-format off
constexpr uint16_t kFrontPanelRemap[][2] = {{kKeyChannelUp, kKeyUp},
                                            {kKeyChannelDown, kKeyDown},
                                            {kKeyVolumeUp, kKeyRight},
                                            {kKeyVolumeDown, kKeyLeft},
                                            {kKeyInput, kKeyEnter}};
// clang-format on

void log(const char* line) {
  if (gui_debug_mask & kLogBit) gui_console("(APP:Root: %s)\n", line);
}

Core::String* setting(Root* self, uint32_t key) {
  return PersistentData::PersistentData::GetValue(self->settings, kit_text({&kGuiSettingsTexts, key}));
}

// Whether `text` is the decimal text of `n`.
bool is_number_text(const Core::String* text, int32_t n) { return kit_string_equal(text, kit_string_int(n)) != 0; }

// Makes the main screen when there is none; answers it.
const MainScreenViews* g_views = nullptr;

// The main screen is made on first need and takes the focus only then. The answer is null when no
// views are registered or the view could not be made, so callers have to allow for that.
MainApp::ActiveApp* main_screen(Root* self) {
  if (!self->activeApp && g_views && g_views->activeApp) {
    self->activeApp = static_cast<MainApp::ActiveApp*>(kit_new(g_views->activeApp, self));
    if (self->activeApp) kit_focus(self->activeApp);
  }
  return self->activeApp;
}

// The view's own event handling (the nearest class that defines it).
int32_t handle_by(XObject* view, XObject* event) {
  // The walk goes from the view's own class up through its bases and stops at the first handler,
  // whose answer stands even when it is 0. A null view handles nothing.
  for (const KitClass* c = view ? view->header.cls : nullptr; c; c = c->base) {
    if (c->HandleEvent) return c->HandleEvent(view, event);
  }
  return 0;
}

// This calls the screen's handler directly and so does not pass through Root::DispatchEvent again.
int32_t hand_to_main_screen(Root* self, XObject* event) { return handle_by(main_screen(self), event); }

// Reports an empty channel map as a channel event for window 0, so the views learn of it the way
// they learn of a real tuning result. Both channel numbers are -2, the mark for no channel.
void broadcast_no_channel(Root* self) {
  auto* e = static_cast<Events::ChannelAcquiredEvent*>(kit_new(&Events::ChannelAcquiredEventClass, nullptr));
  if (!e) return;
  e->Window = 0;
  e->Status = kStatusNoChannel;
  e->Channel.Major = -2;
  e->Channel.Minor = -2;
  log("no channel in the map");
  Root::BroadcastEvent(self, e);
}

// Whether the store's last load read a setup step from the file: not after
// defaults were taken for an empty, unreadable or garbled file, nor when the
// lines read end before the step's.
bool step_was_stored(Root* self, int32_t loaded) {
  return loaded == 1 && setting(self, kGuiSettingsTexts_KEY_SETUP_STEP) != nullptr;
}

// Whether the middleware found its own settings stored at its start: the set
// was started before, whatever the GUI's store says.
bool set_started_before() {
  uint32_t found = 0;
  // A failed query counts as not started, which leaves decide_setup free to take the first-start
  // path with its reset.
  return TMW_GetStoredSettingsFound(&found) == 0 && found == 1;
}

// Steps 3 to 6 of the start: language, setup step and the setup decision.
// A setup step that was not read from the store (`step_stored` false) is
// only a first start when the middleware's settings are new as well: on a
// set started before, the GUI's store was lost or damaged, which is not a
// setup recorded as unfinished, and the other stores are kept. With a
// channel in the map the set was set up: viewing goes on and the finished
// step is stored again; without one the wizard runs without the reset.
void decide_setup(Root* self, bool step_stored) {
  Core::String* language = setting(self, kGuiSettingsTexts_KEY_MENU_LANGUAGE);
  Core::String* step = setting(self, kGuiSettingsTexts_KEY_SETUP_STEP);
  // A missing value is taken as 1, the first language or the first setup step.
  if (!language) language = kit_string_int(1);
  if (!step) step = kit_string_int(1);
  for (int32_t l = 1; l <= kLanguages; ++l) {
    // Stored language 2 becomes kit language 1. A text that matches none of the three leaves the
    // language as it is.
    if (is_number_text(language, l)) kit_set_language(l - 1);
  }
  // This verdict stands when the stored text matches none of the steps 1 to 10. At a normal start
  // setupStep is still 1, so it means unfinished.
  bool finished = self->setupStep >= kFirstFinishedStep;
  for (int32_t s = 1; s <= kLastSetupStep; ++s) {
    if (is_number_text(step, s)) {
      self->setupStep = s;
      finished = s >= kFirstFinishedStep;
    }
  }
  // All three must hold; the middleware is asked only when the store gave no step and the setup
  // looks unfinished.
  const bool store_lost = !step_stored && !finished && set_started_before();
  // The store's own values went with it: an owner's parental PIN too, which is
  // the default one now. Said, since the lock the owner set opens with it.
  const Core::String* pin = setting(self, kGuiSettingsTexts_KEY_PARENTAL_PIN);
  // This check only prints the notice; the PIN itself is left alone.
  if (store_lost && pin && kit_string_equal(pin, kit_text({&kGuiSettingsTexts, kGuiSettingsTexts_DEF_PARENTAL_PIN}))) {
    gui_console("(APP:Root: the settings store was lost or damaged: the parental PIN is the default 0000 again)\n");
  }
  // A channel in the map is the proof that this set was set up before.
  if (store_lost && !Root::HasNoChannel(self)) {
    gui_console(
        "(APP:Root: the settings store held no setup step on a set with channels: viewing goes on, "
        "nothing is reset)\n");
    self->setupStep = kFirstFinishedStep;
    // With the step stored again, a later start that can read it finds 9 and takes the normal
    // path.
    self->settings->SetValue(kit_text({&kGuiSettingsTexts, kGuiSettingsTexts_KEY_SETUP_STEP}),
                             kit_string_int(kFirstFinishedStep));
    finished = true;
  }
  // Set before the broadcast below, because HandleEvent passes channel events to the main screen
  // only once the setup is finished.
  self->setupFinished = finished ? 1 : 0;
  if (finished) {
    if (Root::HasNoChannel(self)) broadcast_no_channel(self);
  } else if (store_lost) {
    gui_console(
        "(APP:Root: the settings store held no setup step on a set started before: the wizard runs, "
        "the middleware's settings are kept)\n");
    self->StartSetupWizard();
  } else {
    log("setup not finished: the middleware's settings are reset");
    // The reset comes before the wizard, which loads its first step as soon as it is started.
    TMW_ResetAllSettings();
    self->StartSetupWizard();
  }
}

}  // namespace

namespace MainApp {
// Start comes last because it relies on what is set before it: it observes acquiredStatus, and its
// setup decision reads setupStep and may open the wizard or the main screen.
void Root::Init(XObject* object) {
  auto* self = static_cast<Root*>(object);
  self->bounds = {0, 0, kGuiWidth, kGuiHeight};
  self->sleepTimer = kit_timer(self, kSleepTickMs, kSleepTickMs, kit_slot(self, Root::OnSleepTick));
  self->inactivityTimer = kit_timer(self, 0, 0, kit_slot(self, Root::ShowScreenSaver));
  self->setupStep = 1;
  self->acquiredStatus = Structures::AcquiredStatus::Shared();
  self->switchGuardTimer = kit_timer(self, kSwitchGuardMs, kSwitchGuardMs, kit_slot(self, Root::OnSwitchGuardTimer));
  self->switchGuardReady = 1;
  self->Start();
}

// The timers' slots point at this root, so they are switched off before it goes. DispatchEvent
// checks for the null left in inactivityTimer.
void Root::Done(XObject* object) {
  auto* self = static_cast<Root*>(object);
  for (Core::Timer* t : {self->sleepTimer, self->inactivityTimer, self->switchGuardTimer}) kit_timer_enable(t, 0);
  self->sleepTimer = self->inactivityTimer = self->switchGuardTimer = nullptr;
}

// Names the kit objects this root holds to the collector. A new field that holds one belongs in
// this list, or the object could be collected while the root still uses it.
void Root::Mark(XObject* object) {
  auto* self = static_cast<Root*>(object);
  for (XObject* o : {static_cast<XObject*>(self->activeApp), static_cast<XObject*>(self->setupWizard),
                     static_cast<XObject*>(self->settings), static_cast<XObject*>(self->sleepTimer),
                     static_cast<XObject*>(self->inactivityTimer), static_cast<XObject*>(self->screenSaver),
                     static_cast<XObject*>(self->acquiredStatus), static_cast<XObject*>(self->switchGuardTimer)})
    kit_mark(o);
}

// Derives from the kit's root. DispatchEvent and BroadcastEvent do the application's part first
// and then pass the event to the base class.
KitClass RootClass = widget_class<KitClass>("MainApp::Root", &Core::RootClass, sizeof(Root), [](KitClass& c) {
  c.Init = Root::Init;
  c.Done = Root::Done;
  c.Mark = Root::Mark;
  c.HandleEvent = Root::HandleEvent;
  c.DispatchEvent = Root::DispatchEvent;
  c.BroadcastEvent = Root::BroadcastEvent;
});
}  // namespace MainApp

MainApp::Root* Root::Create() { return static_cast<Root*>(kit_new(&MainApp::RootClass, nullptr)); }

Core::Root* gui_root = nullptr;

// gui_root goes first when it is set, otherwise the kit's current root is used. Callers check for
// null, the answer when there is no root of this class.
MainApp::Root* Root::Get() { return kit_as<Root>(gui_root ? gui_root : kit_root(), MainApp::RootClass); }

void Root::Start() {
  this->settings = static_cast<PersistentData::PersistentData*>(kit_new(&PersistentData::PersistentDataClass, this));
  // Without a settings object the load counts as failed, so no reset is made on the strength of
  // it.
  const int32_t loaded = this->settings ? this->settings->Start() : kHashTableReadFailed;
  // The observer is attached before the setup decision, so status changes from then on can start
  // or stop the screen saver.
  kit_attach_observer(kit_slot(this, Root::OnAcquiredStatusChanged), acquiredStatus);
  if (loaded == kHashTableReadFailed) {
    // The stored settings exist but could not be read (the middleware in
    // standby): neither the middleware's settings nor the setup are
    // touched on the strength of defaults; the wake-up reads them again.
    // Until then the set is taken as set up.
    log("settings not readable: the setup decision waits for the wake-up");
    setupDecisionPending = 1;
    setupFinished = 1;
  } else {
    decide_setup(this, step_was_stored(this, loaded));
  }
  // Until this is set, OnSwitchChanged ignores the switch.
  started = 1;
}

// Answers 1 when the root took the event itself, 0 when nobody did, or the main screen's own
// answer where the event is handed on.
int32_t Root::HandleEvent(XObject* object, XObject* event) {
  auto* self = static_cast<Root*>(object);
  if (kit_is(event, &Events::MediaInsertedEventClass)) {
    log("media inserted");
    // The saver goes even when there is no main screen to take the event.
    self->StopScreenSaver();
    return self->activeApp ? handle_by(self->activeApp, event) : 0;
  }
  if (auto* wake = kit_as<Events::WakeUpEvent>(event, Events::WakeUpEventClass)) {
    // Only a wake-up with reason 1 opens a screen. For other reasons the settings were still read,
    // in DispatchEvent.
    if (wake->Reason != 1) return 0;
    log("wake-up by the power key");
    if (self->setupFinished) {
      main_screen(self);
    } else {
      self->StartSetupWizard();
    }
    return 1;
  }
  if (kit_is(event, &Events::StandbyEventClass)) {
    log("standby");
    // Printed lines are written out first, before the middleware is told to go to standby.
    std::fflush(stdout);
    TMW_Standby();
  }
  if (kit_is(event, &Events::ChannelAcquiredEventClass) || kit_is(event, &Events::SourceAcquiredEventClass)) {
    // While the setup is unfinished these events are dropped, so they cannot bring up the main
    // screen over the wizard.
    return self->setupFinished ? hand_to_main_screen(self, event) : 0;
  }
  if (auto* key = kit_as<Core::KeyEvent>(event, Core::KeyEventClass)) {
    // With the setup unfinished, a key that reaches the root only makes sure the wizard is there
    // and is then used up.
    if (!self->setupFinished) {
      self->StartSetupWizard();
      return 1;
    }
    main_screen(self);
    if (gui_debug_mask & kLogBit) gui_console("(APP:Root: key %u)\n", key->Code);
    PersistentData::PersistentData::Dump(self->settings);
    return hand_to_main_screen(self, event);
  }
  return 0;
}

// The order matters: keys are remapped before a view sees them, a factory reset never reaches the
// views, and a wake-up settles the pending setup decision before HandleEvent chooses between main
// screen and wizard.
int32_t Root::DispatchEvent(XObject* object, XObject* event) {
  auto* self = static_cast<Root*>(object);
  // Any key, from the remote or the front panel, starts a running screen-saver delay over.
  if (kit_is(event, &Core::KeyEventClass) && self->inactivityTimer && self->inactivityTimer->enabled) {
    kit_timer_restart(self->inactivityTimer);
  }
  self->RemapFrontPanelKey(event);
  if (kit_is(event, &Events::FactoryResetEventClass)) {
    log("factory reset");
    // A refused middleware reset is only reported; the GUI's settings are reset and the wizard
    // starts all the same.
    if (TMW_ResetAllSettings() != 0) gui_console("To reset system all is failed.\n");
    self->settings->ResetAll();
    log("settings reset");
    self->setupFinished = 0;
    // The reset has settled the question, so a later wake-up must not decide it again.
    self->setupDecisionPending = 0;
    self->StartSetupWizard();
    return 1;
  }
  if (kit_is(event, &Events::MediaScanDoneEventClass) || kit_is(event, &Events::MediaRemovedEventClass)) {
    // No return here: the event still goes on to the views.
    self->mediaScanRunning = 0;
  }
  if (kit_is(event, &Events::WakeUpEventClass)) {
    // Settings the middleware refused in standby are read now; a start
    // that could not read them takes its setup decision on what they hold.
    const int32_t loaded = self->settings->OnWakeUp();
    // If the read fails again, the decision stays pending for the next wake-up.
    if (self->setupDecisionPending && loaded != kHashTableReadFailed) {
      self->setupDecisionPending = 0;
      decide_setup(self, step_was_stored(self, loaded));
    }
  }
  return Core::RootClass.DispatchEvent(self, event);
}

int32_t Root::BroadcastEvent(XObject* object, XObject* event) {
  auto* self = static_cast<Root*>(object);
  self->RemapFrontPanelKey(event);
  // With no view below the root there is nobody to broadcast to, so the root handles the event
  // itself. At the start this is how the no-channel event comes to make the main screen.
  if (!self->first) return Root::HandleEvent(self, event);
  return Core::RootClass.BroadcastEvent(self, event);
}

int32_t Root::IsAnimating() {
  Root* self = Root::Get();
  if (!self) return 0;
  // A visible screen saver counts as animating without asking the views.
  if (self->screenSaver) return 1;
  return self->activeApp && g_views && g_views->isMenuAnimating && g_views->isMenuAnimating(self->activeApp) ? 1 : 0;
}

int32_t Root::IsGuiShown() {
  Root* self = Root::Get();
  // The sleep reminder sets this flag when it opens and clears it when it closes.
  return self && self->guiShown ? 1 : 0;
}

bool Root::IsFrontPanelNavigation() {
  // The wizard always takes the front panel's keys as navigation; otherwise the main screen's own
  // state decides.
  if (setupWizard) return true;
  return activeApp && g_views && g_views->isNavigating(activeApp);
}

void Root::RemapFrontPanelKey(XObject* event) {
  auto* key = kit_as<Events::KeyEvent>(event, Events::KeyEventClass);
  // Only keys with source 1 are changed, and only while something is being navigated; otherwise
  // volume and channel keys keep their own meaning.
  if (!key || key->Source != 1 || !IsFrontPanelNavigation()) return;
  for (const auto& [from, to] : kFrontPanelRemap) {
    if (key->Code != from) continue;
    if (gui_debug_mask & kLogBit) gui_console("(APP:Root: front panel key %u acts as %u)\n", from, to);
    // The event is changed in place, so everyone who gets it later sees the new code: volume up
    // arrives as right.
    key->Code = to;
    return;
  }
}

bool Root::HasNoChannel(Root*) {
  CmChannelKey first{-2, -2};
  // The search starts before the first channel, at -1, -1. Any answer but 0 counts as no channel,
  // a failed call included.
  return TMW_GetNextChannel(0, -1, -1, &first, 0, 0, 0) != 0;
}

// ---- The sleep timer ------------------------------------------------------------------------------

void Root::SetSleepTimer(int32_t minutes) {
  if (minutes == 0) {
    sleepMinutes = 0;
    kit_timer_enable(sleepTimer, 0);
    return;
  }
  for (const int32_t m : kSleepTimes) {
    if (m != minutes) continue;
    sleepMinutes = minutes;
    kit_timer_enable(sleepTimer, 1);
    // The restart gives the first minute its full length even when an earlier sleep time was
    // already running.
    kit_timer_restart(sleepTimer);
    return;
  }
  // A time outside the list changes nothing, so a countdown already running goes on.
  if (gui_debug_mask & kLogBit) gui_console("(APP:Root: sleep time %d refused)\n", static_cast<int>(minutes));
}

void Root::OnSleepTick(XObject* object, XObject*) {
  auto* self = static_cast<Root*>(object);
  // One tick is one minute. From 15, the 14th tick brings the count to 1 and shows the reminder,
  // and the 15th enters standby.
  if (self->sleepMinutes >= 2) {
    self->sleepMinutes -= 1;
    if (self->sleepMinutes != 1) return;
    KitClass* cls = g_views ? g_views->sleepReminder : nullptr;
    auto* reminder = cls ? static_cast<Core::View*>(kit_new(cls, self)) : nullptr;
    // Without a reminder the count stays at 1, and the next tick enters standby all the same.
    if (!reminder) return;
    log("one minute of sleep time left");
    kit_view_set_bounds(reminder, kSleepReminderBounds);
    // The slot is set before the modal begins, so closing the reminder finds its handler.
    reminder->closed = kit_slot(self, Root::OnSleepReminderClosed);
    kit_modal_begin(reminder);
    self->guiShown = 1;
  } else if (self->sleepMinutes == 1) {
    // The timer is switched off first, so no countdown is left running after the next wake-up.
    self->SetSleepTimer(0);
    Root::EnterStandby(self);
  }
}

void Root::OnSleepReminderClosed(XObject* object, XObject* sender) {
  auto* self = static_cast<Root*>(object);
  // Only the view is taken away; the countdown is not touched here, so closing the reminder does
  // not cancel the standby.
  if (auto* reminder = kit_as<Core::View>(sender, Core::ViewClass)) kit_group_remove(reminder);
  self->guiShown = 0;
}

void Root::EnterStandby(Root*) {
  log("sleep time over");
  log("entering standby");
  TMW_Standby();
}

// ---- The screen saver ---------------------------------------------------------------------------

void Root::OnAcquiredStatusChanged(XObject* object, XObject* sender) {
  auto* self = static_cast<Root*>(object);
  auto* a = kit_as<Structures::AcquiredStatus>(sender, Structures::AcquiredStatusClass);
  if (!a) return;
  // A no-channel status is out of date once the map holds a channel, and it must not start the
  // saver.
  if (a->Status == kStatusNoChannel && !Root::HasNoChannel(self)) return;
  // A reference, so the assignments below write the flag of the window the status belongs to.
  uint8_t& picture = a->Window != 0 ? self->pictureInWindow1 : self->pictureInWindow0;
  // Low four bits of 0 mean a picture: 0 and 16 pass, while 18 leaves 2 and 129 leaves 1.
  if ((a->Status & 0xF) == 0) {
    picture = 1;
    if (self->pictureInWindow0 || self->pictureInWindow1) self->StopScreenSaver();
    return;
  }
  // Values outside 1 to kStatusNoChannel say nothing about the picture, and while the saver is
  // shown the flags are left alone.
  if (a->Status < 1 || a->Status > kStatusNoChannel || self->screenSaver) return;
  picture = 0;
  // One window with a picture is enough to hold the saver back; the delay begins when both are
  // without.
  if (!self->pictureInWindow0 && !self->pictureInWindow1) self->SetScreenSaverTimer(0, 0);
}

void Root::SetScreenSaverTimer(uint8_t restart, int32_t minutes) {
  Core::Timer* t = inactivityTimer;
  // With `restart` the given minutes are taken over at once, as after a change of the setting;
  // without it the stored minutes are used.
  if (restart) {
    if (minutes > kScreenSaverMaxMinutes) return;
    // A delay of 0 never fires: the timer stays off.
    const int32_t delay = minutes > 0 ? minutes * kSleepTickMs : 0;
    // The delay is kept even when the timer does not start now, because OnScreenSaverClosed reads
    // it to decide whether to count again.
    t->begin = delay;
    if (t->enabled) {
      if (delay > 0) {
        kit_timer_restart(t);
      } else {
        kit_timer_enable(t, 0);
      }
    } else if (delay > 0 && activeApp && !pictureInWindow0 && !pictureInWindow1) {
      kit_timer_enable(t, 1);
    }
    return;
  }
  // A delay already counting is not started over by another status change.
  if (t->enabled || screenSaver) return;
  Core::String* stored = setting(this, kGuiSettingsTexts_KEY_SCREEN_SAVER_MINUTES);
  if (!stored) return;
  int32_t m = 0;
  // Builds the number digit by digit: "15" gives 1, then 1 * 10 + 5 = 15.
  for (uint32_t i = 0; i < kit_string_length(stored); ++i) m = m * 10 + (kit_string_at(stored, i) - '0');
  // 0 minutes means no screen saver, so the timer stays off.
  if (m < 1 || m > kScreenSaverMaxMinutes) return;
  t->begin = m * kSleepTickMs;
  kit_timer_enable(t, 1);
}

void Root::ShowScreenSaver(XObject* object, XObject*) {
  auto* self = static_cast<Root*>(object);
  KitClass* cls = g_views ? g_views->screenSaver : nullptr;
  if (!self->screenSaver && cls) {
    auto* saver = kit_as<Core::View>(kit_new(cls, self), Core::ViewClass);
    if (saver) {
      // The saver covers the whole root: its corner is at 0, 0 and its size is taken from the
      // root's bounds.
      kit_view_set_bounds(saver, {0, 0, self->bounds.x2 - self->bounds.x1, self->bounds.y2 - self->bounds.y1});
      saver->closed = kit_slot(self, Root::OnScreenSaverClosed);
      kit_modal_begin(saver);
      self->screenSaver = saver;
      log("screen saver shown");
    }
  }
  // Switched off whether or not a saver was made, so the timer does not fire again while one is
  // shown.
  kit_timer_enable(self->inactivityTimer, 0);
}

void Root::OnScreenSaverClosed(XObject* object, XObject* sender) {
  auto* self = static_cast<Root*>(object);
  if (auto* saver = kit_as<Core::View>(sender, Core::ViewClass)) kit_group_remove(saver);
  // Only the saver still held is forgotten; a late signal from an earlier one leaves the current
  // one alone.
  if (sender == self->screenSaver) self->screenSaver = nullptr;
  // The delay counts again; one set to 0 (the saver stopped) never fires.
  if (self->inactivityTimer->begin > 0) {
    kit_timer_enable(self->inactivityTimer, 1);
    kit_timer_restart(self->inactivityTimer);
  }
  log("screen saver closed");
  // Selecting the main window again posts a status change, so the flags and the screen are brought
  // up to date with what it shows now.
  if (self->activeApp) self->acquiredStatus->SelectWindow(0);
}

void Root::StopScreenSaver() {
  if (screenSaver) {
    kit_modal_end(screenSaver);
    screenSaver = nullptr;
    log("screen saver stopped");
  }
  // This follows the end of the modal, so a delay that OnScreenSaverClosed started again while the
  // saver was ending is switched off too.
  kit_timer_enable(inactivityTimer, 0);
  // With a delay of 0, OnScreenSaverClosed does not start the timer either.
  inactivityTimer->begin = 0;
  log("screen-saver delay off");
}

// ---- The display-mode switch ---------------------------------------------------------------------

void Root::OnSwitchChanged() {
  Root* self = Root::Get();
  // Changes are ignored until Start has finished and while the guard time of the last switch is
  // running.
  if (!self || !self->switchGuardReady || !self->started) return;
  auto* sources = static_cast<Structures::InputSource*>(kit_new(&Structures::InputSourceClass, nullptr));
  // If no source object could be made the type is 0, which is neither photos nor music, and the
  // mode is stepped.
  const uint32_t type = sources ? sources->GetMainSourceType() : 0;
  if (type == kSourceTypePhotos || type == kSourceTypeMusic) {
    if (self->activeApp && g_views) g_views->showSwitchNotice(self->activeApp);
    return;
  }
  self->StepDisplayMode();
}

void Root::StepDisplayMode() {
  // The guard closes before the mode changes and opens again in OnSwitchGuardTimer after
  // kSwitchGuardMs, so a bouncing switch steps the mode once.
  switchGuardReady = 0;
  kit_timer_enable(switchGuardTimer, 1);
  kit_timer_restart(switchGuardTimer);
  TMW_NextDisplayMode();
  // With the programme guide open the property is set again after each mode change.
  if (activeApp && activeApp->programmeGuide) TMW_SetPathProperty(0, kDisplayWindowProperty, 1);
}

void Root::OnSwitchGuardTimer(XObject* object, XObject*) {
  auto* self = static_cast<Root*>(object);
  // The timer would repeat, so it is switched off by hand to act once per switch.
  kit_timer_enable(self->switchGuardTimer, 0);
  self->switchGuardReady = 1;
}

// ---- The first-time setup -------------------------------------------------------------------------

void Root::StartSetupWizard() {
  // The main screen and the wizard are not kept side by side; main_screen makes a new one after
  // the setup.
  if (activeApp) {
    kit_group_remove(activeApp);
    activeApp = nullptr;
  }
  setupStep = 1;
  // A wizard already running is kept, so this may be called again for each key or wake-up.
  if (setupWizard || !g_views || !g_views->setupWizard) return;
  auto* wizard = static_cast<MainApp::SetupWizard*>(kit_new(g_views->setupWizard, this));
  if (!wizard) return;
  wizard->finished = kit_slot(this, Root::OnSetupFinished);
  g_views->setStep(wizard, setupStep);
  // The wizard is held by the root before its step is loaded, so code run by the load finds it
  // there, and front panel keys act as navigation.
  setupWizard = wizard;
  g_views->loadStep(wizard);
  kit_focus(wizard);
}

void Root::OnSetupFinished(XObject* object, XObject*) {
  auto* self = static_cast<Root*>(object);
  // Set first, because the no-channel event at the end reaches the main screen only when the setup
  // is finished.
  self->setupFinished = 1;
  log("setup finished");
  self->StopScreenSaver();
  if (self->setupWizard) {
    kit_group_remove(self->setupWizard);
    self->setupWizard = nullptr;
  }
  CmChannelKey first{-2, -2};
  bool tuned = TMW_GetNextChannel(0, -1, -1, &first, 0, 0, 0) == 0;
  // Tuned means both a first channel was found and the middleware accepted it; otherwise no
  // channel is reported below.
  if (tuned) tuned = TMW_SetChannel(0, first.major, first.minor) == 0;
  if (!self->activeApp) {
    MainApp::ActiveApp* app = main_screen(self);
    if (app) {
      const int32_t game = PersistentData::PersistentData::ParseInt(setting(self, kGuiSettingsTexts_KEY_GAME_MODE));
      // Only a stored game mode of 1 turns it on; any other number turns it off.
      g_views->setGameMode(app, game == 1 ? 1 : 0);
      log("main screen made");
    }
  } else {
    log("main screen kept");
  }
  // Comes last, when the main screen is there to take the event.
  if (!tuned) broadcast_no_channel(self);
}

// Called before the root is created, since Init already runs Start, which may need the wizard or
// the main screen. Only the pointer is kept, so the table must outlive the root.
void MainApp_Root_SetViews(const MainScreenViews* views) { g_views = views; }
const MainScreenViews* MainApp_Root_Views() { return g_views; }
