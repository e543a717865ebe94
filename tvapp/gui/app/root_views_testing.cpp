// The root's two views as recording stand-ins, for the tests of the root
// alone (the real ones stand on the GUI's data layer, tvapp/gui/screen):
// linking this support installs them. The main screen takes every key,
// opens the menu system on MENU and records acquisitions into the acquired
// status; the wizard records its step. Each records what the root calls in
// the step journal under the view's own name. The menu is a stand-in of
// its own (root_views_testing.h).
#include <cstdio>

#include "platform/steps/step_journal.h"
#include "tvapp/gui/app/gui_bridge.h"
#include "tvapp/gui/app/gui_events.h"
#include "tvapp/gui/app/gui_keys.h"
#include "tvapp/gui/app/input_source.h"
#include "tvapp/gui/app/main_root.h"
#include "tvapp/gui/app/root_views_testing.h"
#include "tvapp/gui/kit/kit_keys.h"

using steps::step;

namespace {

// Installs a table of recording views into the root at start-up and supplies the behaviour behind
// its entries. Class handlers receive plain XObject pointers and cast them to the struct their
// class is sized for. On MENU, app_handle creates a menu, points its closed signal at
// app_menu_closed and feeds it the same key; a later MENU makes menu_handle post that signal, and
// app_menu_closed detaches and forgets the menu. The open menu is shared through the main screen's
// menuSystem field, and its effects, filled here and emptied by menu_done, are what menu_animating
// asks.
void menu_init(XObject* self) {
  auto* m = static_cast<roottest::MenuStandIn*>(self);
  m->bounds = {0, 0, 960, 540};
  for (Effects::Effect*& e : m->effects) e = static_cast<Effects::Effect*>(kit_new(&Effects::EffectClass, self));
}
void menu_mark(XObject* self) {
  for (Effects::Effect* e : static_cast<roottest::MenuStandIn*>(self)->effects) kit_mark(e);
}
void menu_done(XObject* self) {
  // Each effect is stopped while its pointer is still held, and only then is the slot cleared. An
  // emptied slot is what menu_animating skips with its null test.
  for (Effects::Effect*& e : static_cast<roottest::MenuStandIn*>(self)->effects) {
    kit_effect_stop(e);
    e = nullptr;
  }
}
int32_t menu_handle(XObject* self, XObject* event) {
  auto* m = static_cast<roottest::MenuStandIn*>(self);
  Core::KeyEvent* k = kit_pressed_key(event);
  if (!k) return 0;
  if (k->Code != kKeyMenu) ++m->keys;
  // Adding kMenuItems before subtracting keeps the left side of % from going negative: from item
  // 0, (0 + 5 - 1) % 5 gives 4. Down from item 4 gives 5 % 5, back to 0.
  if (k->Code == kKeyUp) m->focusItem = (m->focusItem + roottest::kMenuItems - 1) % roottest::kMenuItems;
  if (k->Code == kKeyDown) m->focusItem = (m->focusItem + 1) % roottest::kMenuItems;
  step("MenuSystem::MenuSystem::HandleEvent", k->Code, m->focusItem);
  // MENU is counted here and not above, because the old count decides: the opening MENU finds 0
  // and only raises it to 1, the next one finds at least 1 and posts the signal. This relies on
  // keys being 0 in a new menu, which menu_init does not set itself.
  if (k->Code == kKeyMenu && m->keys++ > 0) kit_post(m->closed, m);
  return 1;
}

void set_gui_shown(uint8_t shown) {
  // The flag lives in the root, so it is reached through kit_root(); when the cast to
  // MainApp::Root gives null, nothing is changed.
  if (auto* root = kit_as<MainApp::Root>(kit_root(), MainApp::RootClass)) root->guiShown = shown;
}

void app_init(XObject* self) { static_cast<MainApp::ActiveApp*>(self)->bounds = {0, 0, 960, 540}; }
void app_mark(XObject* self) {
  auto* a = static_cast<MainApp::ActiveApp*>(self);
  // The menu goes through roottest::menu because the field's declared type is not the type of the
  // object stored in it. A view pointer added to the main screen that must be marked needs a place
  // in this list too.
  for (XObject* o :
       {static_cast<XObject*>(a->volumeBar), static_cast<XObject*>(a->banner), static_cast<XObject*>(roottest::menu(a)),
        static_cast<XObject*>(a->channelEntry), static_cast<XObject*>(a->quickPopup),
        static_cast<XObject*>(a->factoryDialog), static_cast<XObject*>(a->programmeGuide)})
    kit_mark(o);
}
void app_menu_closed(XObject* self, XObject* sender) {
  auto* a = static_cast<MainApp::ActiveApp*>(self);
  // Journaled before the sender is compared, so a signal from a menu that is no longer the current
  // one still leaves its step, but changes nothing else.
  step("MainApp::ActiveApp::OnMenuClosed");
  if (sender != static_cast<XObject*>(roottest::menu(a))) return;
  // The removal has to come before the field is cleared, since roottest::menu reads that field.
  // The test of `first` comes last, so it sees the group as the removal left it, and guiShown
  // drops only if nothing is there.
  kit_group_remove(roottest::menu(a));
  a->menuSystem = nullptr;
  if (!a->first) set_gui_shown(0);
}
int32_t app_handle(XObject* self, XObject* event) {
  auto* a = static_cast<MainApp::ActiveApp*>(self);
  Structures::AcquiredStatus* acquired = Structures::AcquiredStatus::Shared();
  // Acquisition events are tried before keys. One that Record accepts is journaled with the value
  // 0, answered as handled and never reaches the key code below.
  if (acquired->Record(event)) {
    step("MainApp::ActiveApp::HandleEvent", 0u);
    if (gui_debug_mask & 1) {
      std::printf("(APP:ActiveApp (stand-in): status %d of window %d)\n", static_cast<int>(acquired->Status),
                  static_cast<int>(acquired->Window));
    }
    return 1;
  }
  Core::KeyEvent* k = kit_pressed_key(event);
  if (!k) return 0;
  step("MainApp::ActiveApp::HandleEvent", k->Code);
  if (gui_debug_mask & 1) std::printf("(APP:ActiveApp (stand-in): key %u)\n", k->Code);
  // Only MENU with no menu open creates one. Any other pressed key, or MENU while a menu exists,
  // is just journaled and reported as taken.
  if (k->Code == kKeyMenu && !a->menuSystem) {
    auto* m = static_cast<roottest::MenuStandIn*>(kit_new(&roottest::MenuStandInClass, a));
    // If no menu can be created the key still counts as taken, and neither menuSystem nor guiShown
    // is touched.
    if (!m) return 1;
    // The signal and menuSystem are set before the menu sees its first key, so app_menu_closed can
    // recognise the sender from then on.
    m->closed = kit_slot(a, app_menu_closed);
    a->menuSystem = reinterpret_cast<MenuSystem::MenuSystem*>(m);
    set_gui_shown(1);
    kit_focus(m);
    kit_handle(m, k);  // the menu system takes the key that opened it
  }
  return 1;
}

void wizard_init(XObject* self) { static_cast<MainApp::SetupWizard*>(self)->bounds = {0, 0, 960, 540}; }
// The wizard's finished signal refers to its receiver, so that object is marked along with the
// wizard.
void wizard_mark(XObject* self) { kit_mark(static_cast<MainApp::SetupWizard*>(self)->finished.receiver); }
int32_t wizard_handle(XObject* self, XObject* event) {
  Core::KeyEvent* k = kit_pressed_key(event);
  if (!k) return 0;
  // The current step number is journaled beside the key, so a test can tell on which step the key
  // arrived.
  step("MainApp::SetupWizard::HandleEvent", k->Code, static_cast<MainApp::SetupWizard*>(self)->step);
  return 1;
}

// The sleep reminder: a key ends its modal state, which posts its close signal.
int32_t reminder_handle(XObject* self, XObject* event) {
  Core::KeyEvent* k = kit_pressed_key(event);
  if (!k) return 0;
  step("SleepPopup::SleepReminder::HandleEvent", k->Code);
  kit_modal_end(static_cast<Core::View*>(self));
  return 1;
}
// Works like reminder_handle: only a pressed key is taken, and its step is written before the
// modal state ends, so it precedes whatever ending that state journals.
int32_t saver_handle(XObject* self, XObject* event) {
  Core::KeyEvent* k = kit_pressed_key(event);
  if (!k) return 0;
  step("ScreenSaver::ScreenSaverWindow::HandleEvent", k->Code);
  kit_modal_end(static_cast<Core::View*>(self));
  return 1;
}

// The instance size is that of MainApp::ActiveApp itself, because the handlers and the functions
// in the table cast to that struct and use its fields. A smaller size would let them write past
// the object.
KitClass g_app_class = widget_class<KitClass>("MainApp::ActiveApp (stand-in)", &Core::GroupClass,
                                              sizeof(MainApp::ActiveApp), [](KitClass& c) {
                                                c.Init = app_init;
                                                c.Mark = app_mark;
                                                c.HandleEvent = app_handle;
                                              });
KitClass g_wizard_class = widget_class<KitClass>("MainApp::SetupWizard (stand-in)", &Core::GroupClass,
                                                 sizeof(MainApp::SetupWizard), [](KitClass& c) {
                                                   c.Init = wizard_init;
                                                   c.Mark = wizard_mark;
                                                   c.HandleEvent = wizard_handle;
                                                 });

bool is_navigating(MainApp::ActiveApp* self) {
  step("MainApp::ActiveApp::IsNavigating");
  // An open volume bar decides alone: with both the bar and the menu open the answer is false. The
  // programme guide is marked by app_mark but does not count as navigating here.
  return !self->volumeBar &&
         (self->menuSystem || self->quickPopup || self->banner || self->channelEntry || self->factoryDialog);
}
void set_game_mode(MainApp::ActiveApp* self, uint8_t flag) {
  step("MainApp::ActiveApp::SetGameMode", flag);
  self->gameMode = flag;
}
void show_switch_notice(MainApp::ActiveApp*) { step("MainApp::ActiveApp::ShowSwitchNotice"); }
void set_step(MainApp::SetupWizard* self, int32_t step_number) {
  step("MainApp::SetupWizard::SetStep", step_number);
  if (gui_debug_mask & 1) std::printf("(APP:SetupWizard (stand-in): step %d)\n", static_cast<int>(step_number));
  // The number is kept because load_step and wizard_handle take no step argument and journal this
  // field instead.
  self->step = step_number;
}
void load_step(MainApp::SetupWizard* self) { step("MainApp::SetupWizard::LoadStep", self->step); }
bool menu_animating(MainApp::ActiveApp* self) {
  roottest::MenuStandIn* m = roottest::menu(self);
  if (!m) return false;
  // One animating effect is enough, so the search stops at the first. No open menu means no
  // animation.
  for (const Effects::Effect* e : m->effects) {
    if (e && kit_effect_animating(e)) return true;
  }
  return false;
}

// The entries are matched by position, so their order must follow the members of MainScreenViews.
// The last two point at classes defined further down, which is fine because only their addresses
// are taken here.
const MainScreenViews kStandInViews = {&g_app_class,
                                       &g_wizard_class,
                                       is_navigating,
                                       set_game_mode,
                                       show_switch_notice,
                                       set_step,
                                       load_step,
                                       menu_animating,
                                       nullptr,
                                       nullptr,
                                       &roottest::SleepReminderStandInClass,
                                       &roottest::ScreenSaverStandInClass};

// A namespace-scope constant whose initialiser makes the call, so it runs during static
// initialisation without anyone calling it. The root gets a pointer to the table, which therefore
// has static storage.
const bool g_installed = [] {
  MainApp_Root_SetViews(&kStandInViews);
  return true;
}();

}  // namespace

// Positional too: the one operation filled in is the event handler. The handler needs no fields of
// its own, so instances are plain Core::View in size.
KitClass roottest::SleepReminderStandInClass = {"SleepPopup::SleepReminder (stand-in)",
                                                &Core::ViewClass,
                                                sizeof(Core::View),
                                                nullptr,
                                                nullptr,
                                                nullptr,
                                                nullptr,
                                                nullptr,
                                                reminder_handle,
                                                nullptr,
                                                nullptr,
                                                nullptr};

KitClass roottest::ScreenSaverStandInClass = {"ScreenSaver::ScreenSaverWindow (stand-in)",
                                              &Core::ViewClass,
                                              sizeof(Core::View),
                                              nullptr,
                                              nullptr,
                                              nullptr,
                                              nullptr,
                                              nullptr,
                                              saver_handle,
                                              nullptr,
                                              nullptr,
                                              nullptr};

// Besides the event handler this class fills init, done and mark, because its instances hold
// effects that must be created, stopped and marked. The size must stay that of MenuStandIn, whose
// fields those functions use.
KitClass roottest::MenuStandInClass = {"MenuSystem::MenuSystem (stand-in)",
                                       &Core::GroupClass,
                                       sizeof(roottest::MenuStandIn),
                                       menu_init,
                                       nullptr,
                                       menu_done,
                                       menu_mark,
                                       nullptr,
                                       menu_handle,
                                       nullptr,
                                       nullptr,
                                       nullptr};
