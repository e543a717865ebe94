// The recording stand-ins of the views the application root opens (see
// guiapp_pending.h).
#include "tvapp/gui/app/guiapp_pending.h"

#include <cstdio>

#include "platform/steps/step_journal.h"
#include "tvapp/gui/app/gui_bridge.h"
#include "tvapp/gui/app/gui_events.h"
#include "tvapp/gui/app/input_source.h"
#include "tvapp/gui/app/main_root.h"

using steps::step;

namespace {

constexpr uint16_t kKeyMenu = 3;
constexpr uint16_t kKeyUp = 4;
constexpr uint16_t kKeyDown = 5;

Core::KeyEvent* pressed_key(XObject* event) {
  auto* k = kit_as<Core::KeyEvent>(event, Core::KeyEventClass);
  return k && k->Down ? k : nullptr;
}

void set_gui_shown(uint8_t shown) {
  if (auto* root = kit_as<MainApp::Root>(kit_root(), MainApp::RootClass)) root->guiShown = shown;
}

// ---- The menu system ------------------------------------------------------------------------

void menu_init(XObject* self) {
  auto* m = static_cast<MenuSystem::MenuSystem*>(self);
  m->bounds = {0, 0, 960, 540};
  for (Effects::Effect*& e : m->effects) e = static_cast<Effects::Effect*>(kit_new(&Effects::EffectClass, self));
}
void menu_mark(XObject* self) {
  for (Effects::Effect* e : static_cast<MenuSystem::MenuSystem*>(self)->effects) kit_mark(e);
}
void menu_done(XObject* self) {
  for (Effects::Effect*& e : static_cast<MenuSystem::MenuSystem*>(self)->effects) {
    kit_effect_stop(e);
    e = nullptr;
  }
}
int32_t menu_handle(XObject* self, XObject* event) {
  auto* m = static_cast<MenuSystem::MenuSystem*>(self);
  Core::KeyEvent* k = pressed_key(event);
  if (!k) return 0;
  if (k->Code == kKeyUp) m->focusItem = (m->focusItem + MenuSystem::kStandInItems - 1) % MenuSystem::kStandInItems;
  if (k->Code == kKeyDown) m->focusItem = (m->focusItem + 1) % MenuSystem::kStandInItems;
  step("MenuSystem::MenuSystem::HandleEvent", k->Code, m->focusItem);
  if (gui_debug_mask & 1)
    std::printf("(APP:MenuSystem (stand-in): key %u, item %d)\n", k->Code, static_cast<int>(m->focusItem));
  if (k->Code == kKeyMenu) kit_post(m->closed, m);
  return 1;
}

// ---- The main screen ------------------------------------------------------------------------

void app_init(XObject* self) { static_cast<MainApp::ActiveApp*>(self)->bounds = {0, 0, 960, 540}; }
void app_mark(XObject* self) {
  auto* a = static_cast<MainApp::ActiveApp*>(self);
  for (XObject* o :
       {static_cast<XObject*>(a->volumeBar), static_cast<XObject*>(a->banner), static_cast<XObject*>(a->menuSystem),
        static_cast<XObject*>(a->channelEntry), static_cast<XObject*>(a->quickPopup),
        static_cast<XObject*>(a->factoryDialog), static_cast<XObject*>(a->programmeGuide)})
    kit_mark(o);
}
void app_menu_closed(XObject* self, XObject* sender) {
  auto* a = static_cast<MainApp::ActiveApp*>(self);
  step("MainApp::ActiveApp::OnMenuClosed");
  if (sender != a->menuSystem) return;
  kit_group_remove(a->menuSystem);
  a->menuSystem = nullptr;
  if (!a->first) set_gui_shown(0);
}
int32_t app_handle(XObject* self, XObject* event) {
  auto* a = static_cast<MainApp::ActiveApp*>(self);
  Structures::AcquiredStatus* acquired = AcquiredStatus_Shared();
  if (AcquiredStatus_Record(acquired, event)) {
    step("MainApp::ActiveApp::HandleEvent", 0u);
    if (gui_debug_mask & 1) {
      std::printf("(APP:ActiveApp (stand-in): status %d of window %d)\n", static_cast<int>(acquired->Status),
                  static_cast<int>(acquired->Window));
    }
    return 1;
  }
  Core::KeyEvent* k = pressed_key(event);
  if (!k) return 0;
  step("MainApp::ActiveApp::HandleEvent", k->Code);
  if (gui_debug_mask & 1) std::printf("(APP:ActiveApp (stand-in): key %u)\n", k->Code);
  if (k->Code == kKeyMenu && !a->menuSystem) {
    auto* m = static_cast<MenuSystem::MenuSystem*>(kit_new(&MenuSystem::MenuSystemClass, a));
    if (!m) return 1;
    m->closed = kit_slot(a, app_menu_closed);
    a->menuSystem = m;
    set_gui_shown(1);
    kit_focus(m);
  }
  return 1;
}

// ---- The wizard, the screen saver, the sleep reminder -----------------------------------------

void wizard_init(XObject* self) { static_cast<MainApp::SetupWizard*>(self)->bounds = {0, 0, 960, 540}; }
void wizard_mark(XObject* self) { kit_mark(static_cast<MainApp::SetupWizard*>(self)->finished.receiver); }
int32_t wizard_handle(XObject* self, XObject* event) {
  Core::KeyEvent* k = pressed_key(event);
  if (!k) return 0;
  step("MainApp::SetupWizard::HandleEvent", k->Code, static_cast<MainApp::SetupWizard*>(self)->step);
  return 1;
}

// A key ends the view's modal state, which posts its close signal.
int32_t dismissed_by_key(XObject* self, XObject* event, const char* name) {
  Core::KeyEvent* k = pressed_key(event);
  if (!k) return 0;
  step(name, k->Code);
  kit_modal_end(static_cast<Core::View*>(self));
  return 1;
}
int32_t saver_handle(XObject* self, XObject* event) {
  return dismissed_by_key(self, event, "ScreenSaver::ScreenSaverWindow::HandleEvent");
}
int32_t reminder_handle(XObject* self, XObject* event) {
  return dismissed_by_key(self, event, "SleepPopup::SleepReminder::HandleEvent");
}

}  // namespace

namespace MenuSystem {
KitClass MenuSystemClass = {"MenuSystem::MenuSystem (stand-in)",
                            &Core::GroupClass,
                            sizeof(MenuSystem),
                            menu_init,
                            nullptr,
                            menu_done,
                            menu_mark,
                            nullptr,
                            menu_handle,
                            nullptr,
                            nullptr,
                            nullptr};
}  // namespace MenuSystem

namespace MainApp {
KitClass ActiveAppClass = {"MainApp::ActiveApp (stand-in)",
                           &Core::GroupClass,
                           sizeof(ActiveApp),
                           app_init,
                           nullptr,
                           nullptr,
                           app_mark,
                           nullptr,
                           app_handle,
                           nullptr,
                           nullptr,
                           nullptr};
KitClass SetupWizardClass = {"MainApp::SetupWizard (stand-in)",
                             &Core::GroupClass,
                             sizeof(SetupWizard),
                             wizard_init,
                             nullptr,
                             nullptr,
                             wizard_mark,
                             nullptr,
                             wizard_handle,
                             nullptr,
                             nullptr,
                             nullptr};
}  // namespace MainApp

namespace ScreenSaver {
KitClass ScreenSaverWindowClass = {"ScreenSaver::ScreenSaverWindow (stand-in)",
                                   &Core::ViewClass,
                                   sizeof(ScreenSaverWindow),
                                   nullptr,
                                   nullptr,
                                   nullptr,
                                   nullptr,
                                   nullptr,
                                   saver_handle,
                                   nullptr,
                                   nullptr,
                                   nullptr};
}  // namespace ScreenSaver

namespace SleepPopup {
KitClass SleepReminderClass = {"SleepPopup::SleepReminder (stand-in)",
                               &Core::ViewClass,
                               sizeof(SleepReminder),
                               nullptr,
                               nullptr,
                               nullptr,
                               nullptr,
                               nullptr,
                               reminder_handle,
                               nullptr,
                               nullptr,
                               nullptr};
}  // namespace SleepPopup

bool MainApp_ActiveApp_IsNavigating(MainApp::ActiveApp* self) {
  step("MainApp::ActiveApp::IsNavigating");
  return !self->volumeBar &&
         (self->menuSystem || self->quickPopup || self->banner || self->channelEntry || self->factoryDialog);
}

void MainApp_ActiveApp_SetGameMode(MainApp::ActiveApp* self, uint8_t flag) {
  step("MainApp::ActiveApp::SetGameMode", flag);
  self->gameMode = flag;
}

void MainApp_ActiveApp_ShowSwitchNotice(MainApp::ActiveApp*) { step("MainApp::ActiveApp::ShowSwitchNotice"); }

void MainApp_SetupWizard_SetStep(MainApp::SetupWizard* self, int32_t step_number) {
  step("MainApp::SetupWizard::SetStep", step_number);
  if (gui_debug_mask & 1) std::printf("(APP:SetupWizard (stand-in): step %d)\n", static_cast<int>(step_number));
  self->step = step_number;
}

void MainApp_SetupWizard_LoadStep(MainApp::SetupWizard* self) { step("MainApp::SetupWizard::LoadStep", self->step); }

bool MenuSystem_MenuSystem_IsAnimating(const MenuSystem::MenuSystem* self) {
  for (const Effects::Effect* e : self->effects) {
    if (e && kit_effect_animating(e)) return true;
  }
  return false;
}
