// The menu manager `MenuSystem::MenuSystem`: one group over the 960 x 540
// canvas that shows, on its two panels, the main page at (110, 85), the
// page of the highlighted category in the left pane at (265, 85) and the
// page of the left page's highlighted row in the right pane at (560, 85).
// Highlighting a row builds the page to its right at once (a preview; the
// focus stays); OK, or RIGHT on a row with its right arrow, moves the focus
// one pane right; LEFT one pane left. MENU, LEFT on the main page, a
// channel-ring-full event and the focused page's 15-second time-out close
// everything and signal `OnClosed`, upon which the owner (the main screen)
// removes the manager. The parental category asks for the PIN first, then
// warns when the locks are off.
//
// Menu ids are nibble paths: the lowest nibble is the main menu's category
// (2 to 7 and 9), the next the entry within the category page, then the
// entry within a sub-page; they are only keys of the page tables
// (menu_system.cpp), whose pages the manager makes by class and name.
// GUI thread only.
#pragma once

#include <cstdint>

#include "tvapp/gui/kit/kit_view.h"
#include "tvapp/gui/menupage/menu.h"
#include "tvapp/gui/menupage/menu_items.h"
#include "tvapp/gui/widgets/looks/skin_backgrounds.h"

namespace MenuSystem {

inline constexpr KitRect kBackgroundBounds = {80, 45, 880, 485};
inline constexpr uint32_t kBackgroundColor = 0xF03B3B3B;
inline constexpr KitRect kInnerBackgroundBounds = {275, 85, 555, 445};
inline constexpr uint32_t kInnerBackgroundColor = 0xF8141414;
inline constexpr int32_t kMainPageX = 110;
inline constexpr int32_t kLeftPaneX = 265;
inline constexpr int32_t kRightPaneX = 560;
inline constexpr int32_t kRightPaneNearX = 550;  // the wider right pages
inline constexpr int32_t kPaneY = 85;
inline constexpr int32_t kPaneHigherY = 75;  // the picture settings page

struct MenuSystem : Core::Group {
  Menu::MenuClass* MainPage;
  Menu::MenuClass* LeftPage;
  Menu::MenuClass* RightPage;
  Core::View* VolumeView;  // brought to the front after every open
  KitSlot OnClosed;        // signalled, the manager as sender, when the main page goes
  SkinBin::DialogBoxBG* Background;
  SkinBin::InnerDialogBoxBG* InnerBackground;
};
extern KitClass MenuSystemClass;

}  // namespace MenuSystem

int32_t MenuSystem_MenuSystem_HandleEvent(XObject* self, XObject* event);
void MenuSystem_MenuSystem_CloseAll(MenuSystem::MenuSystem* self);
void MenuSystem_MenuSystem_CloseMainPage(MenuSystem::MenuSystem* self);
void MenuSystem_MenuSystem_ShowFrame(MenuSystem::MenuSystem* self, uint8_t visible);
void MenuSystem_MenuSystem_SetVolumeView(MenuSystem::MenuSystem* self, Core::View* volume_view);
// The manager runs no animation effect of its own.
bool MenuSystem_MenuSystem_IsAnimating(const MenuSystem::MenuSystem* self);
void MenuSystem_MenuSystem_OpenCategory(MenuSystem::MenuSystem* self, MenuItem::MainMenuItem* row);
void MenuSystem_MenuSystem_OpenPage(MenuSystem::MenuSystem* self, MenuItem::SubMenuItem* row);
void MenuSystem_MenuSystem_OpenChoicePage(MenuSystem::MenuSystem* self, MenuItem::SubMenuStateItem* row);
void MenuSystem_MenuSystem_OpenParentalMenu(MenuSystem::MenuSystem* self);

// Slot methods (receiver: the manager).
void MenuSystem_MenuSystem_CloseAllSlot(XObject* self, XObject* sender);  // every page's OnTimeout
void MenuSystem_MenuSystem_OnItemHighlight(XObject* self, XObject* sender_page);
void MenuSystem_MenuSystem_OnItemAction(XObject* self, XObject* sender_page);
void MenuSystem_MenuSystem_RemoveForm(XObject* self, XObject* sender);
// The modal-end callback of the dialogs opened over the menu: removes a sending form.
void MenuSystem_MenuSystem_RemoveDialog(XObject* self, XObject* sender);
void MenuSystem_MenuSystem_FocusLeftPane(XObject* self, XObject* sender);
// A choice page's OnValueChanged: the category list's row that leads to the
// page shows the new value (the first of the table's page classes the sender
// is one of; nothing for another page or while another category's list is shown).
void MenuSystem_MenuSystem_OnChoiceChanged(XObject* self, XObject* sender_page);
void MenuSystem_MenuSystem_FocusMainPage(XObject* self, XObject* sender);
void MenuSystem_MenuSystem_CheckLocks(XObject* self, XObject* sender);
void MenuSystem_MenuSystem_OnLocksWarningClosed(XObject* self, XObject* sender);
