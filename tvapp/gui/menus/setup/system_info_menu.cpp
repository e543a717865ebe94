// The system information page (system_info_menu.h).
#include "tvapp/gui/menus/setup/system_info_menu.h"

#include <cstdio>

#include "setting_page_texts.h"
#include "tvapp/gui/app/input_source.h"
#include "tvapp/gui/gui_console.h"
#include "tvapp/gui/kit/kit_signal.h"
#include "tvapp/gui/menus/base/page_controls.h"
#include "tvapp/gui/widgets/base/widget_class.h"
#include "widget_skin.h"

namespace MenuSystem {

namespace {

SystemInfoMenu* as_page(XObject* self) { return static_cast<SystemInfoMenu*>(self); }

Core::String* lang(uint32_t english) {
  return kit_lang_text(KitLangText{{KitText{&kSettingPageTexts, english}, KitText{&kSettingPageTexts, english + 1},
                                    KitText{&kSettingPageTexts, english + 2}}});
}

KitSlot status_slot(SystemInfoMenu* p) { return kit_slot(p, SystemInfoMenu::OnStatusChanged); }

// The shared status as it stands (none made at the kit's end).
void stop_observing(SystemInfoMenu* p) {
  XObject* status = Structures::AcquiredStatusClass.shared;
  if (p->Observing && status && kit_alive(status)) kit_detach_observer(status_slot(p), status);
  p->Observing = 0;
}

// The current channel's lines again, laid out on the loop's next pass.
void refresh_list(SystemInfoMenu* p) {
  if (!p->List) return;
  p->List->Refresh(nullptr);
  p->List->Reload();
}

}  // namespace

void SystemInfoMenu::OnStatusChanged(XObject* self, XObject*) {
  SystemInfoMenu* p = as_page(self);
  // Removed from its pane: the page leaves the observers and does nothing more.
  if (!p->parent) {
    stop_observing(p);
    return;
  }
  gui_console("%s\n", "SystemInfo received status change event");
  auto* status =
      kit_as<Structures::AcquiredStatus>(Structures::AcquiredStatusClass.shared, Structures::AcquiredStatusClass);
  if (!status || (status->Status & kIgnoredStatusBits) != 0) return;
  refresh_list(p);
  // The time-out runs only while the page has the focus: restarting it otherwise would close the menu later.
  if (p->focused) p->RestartTimer();
}

void SystemInfoMenu::Init(XObject* self) {
  SystemInfoMenu* p = as_page(self);
  p->Observing = 0;
  kit_set_bounds(p, {0, 0, 300, 370});
  p->Title = pagecontrols::page_title(p, lang(kSettingPageTexts_SYSTEM_INFO_0), &p->TitleLine);
  p->List = static_cast<SystemInfo::SystemInfoListSTB*>(kit_new(&SystemInfo::SystemInfoListSTBClass, p));
  if (p->List) kit_set_bounds(p->List, {0, 55, 300, 290});
  p->Image = kit_image(p, {100, 300, 200, 340}, nullptr);
}

void SystemInfoMenu::ReInit(XObject* self) {
  SystemInfoMenu* p = as_page(self);
  if (p->Title) kit_text_set(p->Title, lang(kSettingPageTexts_SYSTEM_INFO_0));
}

void SystemInfoMenu::Done(XObject* self) {
  SystemInfoMenu* p = as_page(self);
  stop_observing(p);
  p->TitleLine = nullptr;
  p->Title = nullptr;
  p->List = nullptr;
  p->Image = nullptr;
}

void SystemInfoMenu::Mark(XObject* self) {
  SystemInfoMenu* p = as_page(self);
  kit_mark(p->TitleLine);
  kit_mark(p->Title);
  kit_mark(p->List);
  kit_mark(p->Image);
}

// Called once by the manager after placing the page.
void SystemInfoMenu::UpdateFocusedItem(XObject* self) {
  SystemInfoMenu* p = as_page(self);
  SkinBin::MenuClass.UpdateFocusedItem(self);
  refresh_list(p);
  if (Structures::AcquiredStatus* status = Structures::AcquiredStatus::Shared()) {
    kit_attach_observer(status_slot(p), status);
    p->Observing = 1;
  }
}

Menu::MenuKitClass SystemInfoMenuClass = widget_class<Menu::MenuKitClass>(
    "MenuSystem::SystemInfoMenu", &SkinBin::MenuClass, sizeof(SystemInfoMenu), [](Menu::MenuKitClass& c) {
      c.Init = SystemInfoMenu::Init;
      c.ReInit = SystemInfoMenu::ReInit;
      c.Done = SystemInfoMenu::Done;
      c.Mark = SystemInfoMenu::Mark;
      c.UpdateFocusedItem = SystemInfoMenu::UpdateFocusedItem;
    });

}  // namespace MenuSystem
