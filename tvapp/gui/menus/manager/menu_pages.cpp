// The manager's page making and the pages' back slots (menu_pages.h).
#include "tvapp/gui/menus/base/menu_pages.h"

#include "tvapp/gui/app/stand_in_view.h"
#include "tvapp/gui/menus/setup/caption_style_menu.h"
#include "tvapp/gui/menus/channel/manual_scan_menu.h"
#include "tvapp/gui/menus/parental/pin_menus.h"

// Returns null when the page cannot be created, so callers test the result before they place it.
Menu::MenuClass* MenuPages_New(Menu::MenuKitClass* cls) {
  auto* page = static_cast<Menu::MenuClass*>(kit_new(cls, nullptr));
  if (page) StandIn_Op(page, "Create");
  return page;
}

void MenuPages_SetBack(Menu::MenuClass* page, const KitSlot& back) {
  if (!page) return;
  StandIn_Op(page, "SetBack");
  // The lookups run until one recognises the page; if none does, the slot passed in is dropped.
  KitSlot* slot = MenuSystem::PinPage_BackSlot(page);
  if (!slot) slot = MenuSystem::CaptionStyle_BackSlot(page);
  if (!slot) slot = MenuSystem::ManualScan_BackSlot(page);
  if (slot) *slot = back;
}
