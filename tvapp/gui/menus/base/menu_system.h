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

  // The class slots: the two panels made; the pages, panels and the closed slot's receiver marked; the keys.
  static void Init(XObject* self);
  static void Mark(XObject* self);
  static int32_t HandleEvent(XObject* self, XObject* event);

  static void CloseAll(MenuSystem* self);
  static void CloseMainPage(MenuSystem* self);
  static void ShowFrame(MenuSystem* self, uint8_t visible);
  static void SetVolumeView(MenuSystem* self, Core::View* volume_view);
  // The manager runs no animation effect of its own.
  static bool IsAnimating(const MenuSystem* self);
  static void OpenCategory(MenuSystem* self, MenuItem::MainMenuItem* row);
  static void OpenPage(MenuSystem* self, MenuItem::SubMenuItem* row);
  static void OpenChoicePage(MenuSystem* self, MenuItem::SubMenuStateItem* row);
  static void OpenParentalMenu(MenuSystem* self);

  // Slot methods (receiver: the manager).
  static void CloseAllSlot(XObject* self, XObject* sender);  // every page's OnTimeout
  static void OnItemHighlight(XObject* self, XObject* sender_page);
  static void OnItemAction(XObject* self, XObject* sender_page);
  static void RemoveForm(XObject* self, XObject* sender);
  // The modal-end callback of the dialogs opened over the menu: removes a sending form.
  static void RemoveDialog(XObject* self, XObject* sender);
  static void FocusLeftPane(XObject* self, XObject* sender);
  // A choice page's OnValueChanged: the category list's row that leads to the
  // page shows the new value (the first of the table's page classes the sender
  // is one of; nothing for another page or while another category's list is shown).
  static void OnChoiceChanged(XObject* self, XObject* sender_page);
  static void FocusMainPage(XObject* self, XObject* sender);
  static void CheckLocks(XObject* self, XObject* sender);
  static void OnLocksWarningClosed(XObject* self, XObject* sender);

  // OK on the focused row of a page: a category, a page or a choice page (its id checked, its page focused).
  static void ActivateCategory(MenuSystem* self, MenuItem::MainMenuItem* row);
  static void ActivatePage(MenuSystem* self, MenuItem::SubMenuItem* row);
  static void ActivateChoice(MenuSystem* self, MenuItem::SubMenuStateItem* row);
};
extern KitClass MenuSystemClass;

}  // namespace MenuSystem
