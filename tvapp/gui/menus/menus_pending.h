// The menu pages that later parts of the GUI build. Until they come, each page is a recording stand-in of its
// class (a `SkinBin::Menu` page; class names end in "(stand-in)"), kept in
// menus_pending.cpp: it records its making, UpdateFocusedItem and
// RefreshItems in the journal of empty steps (platform/steps) under its own
// name. A category page stand-in carries one row per id of its category
// that the manager's tables know (a sub-menu row per page id, a state row
// per choice id, each captioned with the name of the page it opens, short of
// its "Menu" and "STB") so that
// the manager's walk can be shown; a right-hand page stand-in one row with
// its own name, except the channel menu's list pages (master list, channel
// names, FAV1-3), whose stand-ins host the channel tools' list
// page (../channels) with its jump box, and the manual-scan page, whose
// stand-in hosts the RF channel entry (../channels/find_channel.h). Building a page moves it from here
// into its own file.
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
// The category pages (left pane).
extern Menu::MenuKitClass SetupMenuClass, CaptionMenuClass;
// The pages of sub-menu rows (right pane).
extern Menu::MenuKitClass MasterListMenuClass, AutoScanMenuClass, ManualScanMenuClass, ChannelNameEditMenuClass,
    DTVCaptionStyleMenuClass, InputLabelsMenuClass, SystemInfoMenuClass;
// The choice pages of state rows (right pane).
extern Menu::MenuKitClass OpticalOutMenuClass, DigitalAudioMenuClass, TunerMenuClass, FAV1MenuClass,
    FAV2MenuClass, FAV3MenuClass, UnratedShowMenuClass, LanguageMenuClass, CCModeMenuClass, AnalogCaptionMenuClass,
    DTVCaptionMenuClass, CCPreferenceMenuClass;
// clang-format on

}  // namespace MenuSystem

// A new stand-in page of `cls` (no owner).
Menu::MenuClass* MenuPages_New(Menu::MenuKitClass* cls);
// The back slot of the pages that have one (the PIN pages' own, else the stand-in's).
void MenuPages_SetBack(Menu::MenuClass* page, const KitSlot& back);
// The row refreshes of the category lists still to come (the manager's choice table calls them).
void MenuSystem_SetupMenu_RefreshLanguageState(Menu::MenuClass* pane);
void MenuSystem_CaptionMenu_RefreshModeState(Menu::MenuClass* pane);
void MenuSystem_CaptionMenu_RefreshAnalogState(Menu::MenuClass* pane);
void MenuSystem_CaptionMenu_RefreshDigitalState(Menu::MenuClass* pane);
void MenuSystem_CaptionMenu_RefreshPreferenceState(Menu::MenuClass* pane);
