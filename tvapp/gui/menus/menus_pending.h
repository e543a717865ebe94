// The menu pages that later parts of the GUI build. Until they come, each page is a recording stand-in of its
// class (a `SkinBin::Menu` page; class names end in "(stand-in)"), kept in
// menus_pending.cpp: it records its making, UpdateFocusedItem and
// RefreshItems in the journal of empty steps (platform/steps) under its own
// name. A right-hand page stand-in carries one row with its own name (short
// of its "Menu" and "STB"), except the manual-scan page, whose stand-in hosts the RF channel entry
// (../channels/find_channel.h). Building a page moves it from here into its own file.
#pragma once

#include <cstdint>

#include "tvapp/gui/app/persistent_data.h"
#include "tvapp/gui/dialogs/change_pin.h"
#include "tvapp/gui/menus/menu.h"

namespace MenuSystem {

// Every stand-in page: the fields the manager and the tests touch.
struct StandInPage : SkinBin::Menu {
  KitSlot OnBack;                         // the back slot some pages signal to give the focus back
  XObject* PinRecord;                     // the PIN pages' record
  PersistentData::PersistentData* Store;  // the parental page's settings store
  uint8_t NoPINYet;
  uint8_t pad4[3];
};

// clang-format off
// The pages of sub-menu rows (right pane).
extern Menu::MenuKitClass AutoScanMenuClass, ManualScanMenuClass;
// clang-format on

}  // namespace MenuSystem

// A new stand-in page of `cls` (no owner).
Menu::MenuClass* MenuPages_New(Menu::MenuKitClass* cls);
// The back slot of the pages that have one (the PIN pages' own, else the stand-in's).
void MenuPages_SetBack(Menu::MenuClass* page, const KitSlot& back);
