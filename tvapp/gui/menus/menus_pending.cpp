// The recording stand-ins of the menu pages that later parts build (see menus_pending.h).
#include "tvapp/gui/menus/menus_pending.h"

#include <cstring>
#include <string>

#include "platform/steps/step_journal.h"
#include "tvapp/gui/app/gui_events.h"
#include "tvapp/gui/app/guiapp_pending.h"
#include "tvapp/gui/app/input_source.h"
#include "tvapp/gui/menus/caption_style_menu.h"
#include "tvapp/gui/channels/find_channel.h"
#include "tvapp/gui/menus/menu_items.h"
#include "tvapp/gui/menus/pin_menus.h"
#include "tvapp/gui/widgets/widget_class.h"

using steps::step;

namespace {

// Records operation `op` of the stand-in page in the journal ("MenuSystem::SetupMenu::Init").
void record(XObject* page, const char* op) { StandIn_Op(static_cast<Core::View*>(page), op); }
void record_value(XObject* page, const char* op, int32_t value) {
  StandIn_Op(static_cast<Core::View*>(page), op, value);
}

MenuSystem::StandInPage* as_stand_in(XObject* self) { return static_cast<MenuSystem::StandInPage*>(self); }

// A page's name without "Menu" and "STB" at its end ("ScreenSaver"), short enough for a row.
std::string short_name(std::string name) {
  for (const char* end : {"STB", "Menu"}) {
    const size_t n = std::strlen(end);
    if (name.size() > n && name.compare(name.size() - n, n, end) == 0) name.resize(name.size() - n);
  }
  return name;
}

// A right-hand page: one row with the page's own name.
void page_init(XObject* self) {
  record(self, "Init");
  auto* row = static_cast<MenuItem::SubMenuItem*>(kit_new(&MenuItem::SubMenuItemClass, nullptr));
  if (!row) return;
  std::string name = StandIn_Name(self);
  name.erase(0, name.rfind(':') + 1);
  row->SetCaption(kit_string_c(short_name(name).c_str()));
  static_cast<Menu::MenuClass*>(self)->AddItem(row);
}

void stand_in_mark(XObject* self) {
  MenuSystem::StandInPage* p = as_stand_in(self);
  kit_mark(p->OnBack.receiver);
  kit_mark(p->PinRecord);
  kit_mark(p->Store);
}

Menu::MenuKitClass stand_in(const char* name) {
  return widget_class<Menu::MenuKitClass>(name, &SkinBin::MenuClass, sizeof(MenuSystem::StandInPage),
                                          [](Menu::MenuKitClass& c) {
                                            c.Mark = stand_in_mark;
                                            c.RefreshItems = [](XObject* self) { record(self, "RefreshItems"); };
                                            c.UpdateFocusedItem = [](XObject* self) {
                                              record(self, "UpdateFocusedItem");
                                              Menu::MenuClass::OnUpdateFocusedItem(self);
                                            };
                                          });
}

Menu::MenuKitClass page_class(const char* name) {
  Menu::MenuKitClass c = stand_in(name);
  c.Init = page_init;
  return c;
}

// The manual-scan page's stand-in hosts the RF channel entry as the page
// will, as its one control; a complete entry is recorded with the typed
// RF channel ("MenuSystem::ManualScanMenu::OnEntryComplete").
void manual_scan_complete(XObject* self, XObject* sender) {
  if (auto* e = kit_as<FindChannel::ChannelEntryButton>(sender, FindChannel::ChannelEntryButtonClass))
    record_value(self, "OnEntryComplete", e->Major);
}
void manual_scan_init(XObject* self) {
  record(self, "Init");
  auto* e = static_cast<FindChannel::ChannelEntryButton*>(kit_new(&FindChannel::ChannelEntryButtonClass, nullptr));
  if (!e) return;
  auto* page = static_cast<Menu::MenuClass*>(self);
  kit_group_add(page, e);
  kit_set_bounds(e, {Menu::kRowLeft, Menu::kFirstRowTop, Menu::kRowLeft + 120, Menu::kFirstRowTop + 30});
  e->OnComplete = kit_slot(self, manual_scan_complete);
  kit_group_focus(page, e);
}
Menu::MenuKitClass manual_scan_class(const char* name) {
  Menu::MenuKitClass c = stand_in(name);
  c.Init = manual_scan_init;
  return c;
}

}  // namespace

namespace MenuSystem {
// clang-format off
Menu::MenuKitClass AutoScanMenuClass = page_class("MenuSystem::AutoScanMenu (stand-in)");
Menu::MenuKitClass ManualScanMenuClass = manual_scan_class("MenuSystem::ManualScanMenu (stand-in)");
// clang-format on
}  // namespace MenuSystem

Menu::MenuClass* MenuPages_New(Menu::MenuKitClass* cls) {
  auto* page = static_cast<Menu::MenuClass*>(kit_new(cls, nullptr));
  if (page) record(page, "Create");
  return page;
}

void MenuPages_SetBack(Menu::MenuClass* page, const KitSlot& back) {
  if (!page) return;
  record(page, "SetBack");
  if (KitSlot* slot = MenuSystem::PinPage_BackSlot(page)) {
    *slot = back;
    return;
  }
  if (KitSlot* slot = MenuSystem::CaptionStyle_BackSlot(page)) {
    *slot = back;
    return;
  }
  as_stand_in(page)->OnBack = back;
}
