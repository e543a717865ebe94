// The views the application root opens that later parts of the GUI build:
// the main screen, the first-time setup wizard, the menu system, the screen
// saver and the sleep reminder. Until they come, each is a recording
// stand-in kit view (class names end in "(stand-in)"), kept in
// guiapp_pending.cpp: every operation the root calls records its call in
// the journal of empty steps (platform/steps/step_journal.h) under the
// view's own name and does the least the root relies on (a close signal,
// a focus, a step number). Building a view moves it from there into its own
// file.
#pragma once

#include <cstdint>

#include "tvapp/gui/kit/kit_effect.h"
#include "tvapp/gui/kit/kit_view.h"

namespace MenuSystem {
inline constexpr int32_t kStandInItems = 5;
// The menu system: a pane of five items with one focused; up and down move
// the focus (wrapping), every other key is taken. Four animation effects.
struct MenuSystem : Core::Group {
  int32_t focusItem;
  Effects::Effect* effects[4];
};
extern KitClass MenuSystemClass;
}  // namespace MenuSystem

namespace MainApp {

// The main screen: a full-screen group that takes every pressed key; MENU
// opens the menu system in it, every acquisition event is recorded into the
// shared acquired status. Its view references are those the root asks about.
struct ActiveApp : Core::Group {
  uint8_t gameMode;
  uint8_t pad[3];
  Core::View* volumeBar;
  Core::View* banner;  // the surf guide or the input banner
  MenuSystem::MenuSystem* menuSystem;
  Core::View* channelEntry;
  Core::View* quickPopup;
  Core::View* factoryDialog;
  Core::View* programmeGuide;
};
extern KitClass ActiveAppClass;

// The first-time setup wizard: the step it shows and its finished signal.
struct SetupWizard : Core::Group {
  int32_t step;
  KitSlot finished;
};
extern KitClass SetupWizardClass;

}  // namespace MainApp

namespace ScreenSaver {
// The screen saver: a key dismisses it (its modal view ends).
struct ScreenSaverWindow : Core::View {};
extern KitClass ScreenSaverWindowClass;
}  // namespace ScreenSaver

namespace SleepPopup {
// The one-minute sleep reminder: a key dismisses it.
struct SleepReminder : Core::View {};
extern KitClass SleepReminderClass;
}  // namespace SleepPopup

// The main screen's entries the root calls.
bool MainApp_ActiveApp_IsNavigating(MainApp::ActiveApp* self);
void MainApp_ActiveApp_SetGameMode(MainApp::ActiveApp* self, uint8_t flag);
void MainApp_ActiveApp_ShowSwitchNotice(MainApp::ActiveApp* self);
// The wizard's entries the root calls.
void MainApp_SetupWizard_SetStep(MainApp::SetupWizard* self, int32_t step);
void MainApp_SetupWizard_LoadStep(MainApp::SetupWizard* self);
// Whether one of the menu system's four effects runs.
bool MenuSystem_MenuSystem_IsAnimating(const MenuSystem::MenuSystem* self);
