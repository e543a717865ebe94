// The menu page base `Menu::MenuClass` and its skin `SkinBin::Menu`.
//
// A page is a key-routing list form whose rows are its controls: rows added
// with AddItem stack from (15, 10) down, as wide as the page minus 30; Up
// and Down move the focus between focusable rows without wrapping; a
// 15,000 ms inactivity timer runs while the page has the focus, restarted
// by Up, Down, the digits and the dot, and signals `OnTimeout` once when it
// fires. The page remembers its focused row by kind of row, and keeps its
// index in the application root's settings store under "<Name>_LastChoice",
// written on a focus loss when it changed and read back by
// UpdateFocusedItem when the page is made again. Its owner (the menu
// manager) fills the slots every row inherits: OK on a row (`OnItemSelect`)
// and a row gaining the focus (`OnItemFocus`).
//
// `SkinBin::Menu` is the skin template every page derives from: its look
// `SkinBin::KOVA_Menu` gives the page opacity 250 and the bounds (0, 0)-
// (240, 350), and routes the focus change, the bounds and UpdateFocusedItem
// through the look. GUI thread only.
#pragma once

#include <cstdint>

#include "tvapp/gui/kit/kit_timer.h"
#include "tvapp/gui/kit/kit_views.h"
#include "tvapp/gui/widgets/base/key_routers.h"
#include "tvapp/gui/widgets/base/skin_look.h"

namespace Menu {

inline constexpr int32_t kInactivityMs = 15000;
inline constexpr int32_t kFirstRowTop = 10;
inline constexpr int32_t kRowLeft = 15;

// The operations a page may override (each called through the class).
struct MenuKitClass : Forms::ListFormKitClass {
  Core::View* (*GetFocusedItem)(XObject* self);
  void (*NotifyOwner)(XObject* self);
  void (*RefreshItems)(XObject* self);
  void (*UpdateFocusedItem)(XObject* self);
};

struct MenuClass : KeyRouters::KeyRoutingListForm {
  uint8_t IsSubMenu;  // 1 for every page but the main page
  uint8_t pad3[3];
  int32_t NextItemTop;  // where AddItem puts the next row; 0 before the first
  KitSlot OnItemSelect;
  KitSlot OnItemFocus;
  Core::View* LastSubMenuItem;
  Core::View* LastMainMenuItem;
  Core::View* LastSwitchItem;
  Core::Timer* InactivityTimer;  // 15,000 ms once, disabled at Init
  KitSlot OnTimeout;
  Core::String* Name;  // the prefix of the page's settings key
  int32_t LastChoice;  // the remembered row's index among the page's controls
  Core::View* LastStateItem;
  Core::View* LastSTBSwitchItem;
  Core::View* LastButton;
  Core::View* LastSystemInfoItem;
  KitSlot OnValueChanged;  // signalled by pages after they changed a setting another page shows
  Core::View* LastForm;

  // The overridable operations.
  Core::View* GetFocusedItem();
  void NotifyOwner();
  void RefreshItems();
  void UpdateFocusedItem();
  // The default bodies.
  static Core::View* OnGetFocusedItem(XObject* self);
  static void OnNotifyOwner(XObject* self);
  static void OnRefreshItems(XObject* self);
  static void OnUpdateFocusedItem(XObject* self);

  void AddItem(Core::View* row);
  void NotifyFocus();
  int32_t GetLastIndex();
  void SaveLastIndex();
  // Restarts the inactivity timer: off and on again when it runs, on when off.
  void RestartTimer();
  // The control at `index` among the page's controls (from 0), and a control's index (-1: none).
  Core::View* ControlAt(int32_t index);
  int32_t IndexOf(const Core::View* row);
  void SetName(const char* name);

  static int32_t HandleEvent(XObject* self, XObject* event);
  static int32_t OnFocusChanged(XObject* self, uint8_t focused);
  static void SetBounds(XObject* self, const KitRect* bounds);

  // The class slots its table binds.
  static void Init(XObject* self);
  static void Done(XObject* self);
  static void Mark(XObject* self);
};
extern MenuKitClass MenuClassClass;

// A stored index: the digits' decimal value; -1 for an empty text, any
// character but a digit, or a value past 32,767 (no row).
int32_t ParseIndex(const Core::String* text);

// Slot methods: the page's NotifyOwner and NotifyFocus (a row's activation
// and focus slots point here with the page as receiver), the timer's trigger.
void Menu_NotifyOwner(XObject* page, XObject* sender);
void Menu_NotifyFocus(XObject* page, XObject* sender);
void Menu_OnInactivityTimer(XObject* page, XObject* sender);

}  // namespace Menu

namespace SkinBin {

inline constexpr uint8_t kMenuOpacity = 250;

struct KOVA_Menu;

struct Menu : ::Menu::MenuClass {
  KOVA_Menu* look;
  uint32_t ShadeColor;  // the hidden shade's colour

  void SetShadeColor(uint32_t argb);

  // The class slots its table binds: the look made, let go, made again and marked; the base's focus handling, bounds
  // and remembered row.
  static void Init(XObject* self);
  static void Done(XObject* self);
  static void ReInit(XObject* self);
  static void Mark(XObject* self);
  static int32_t OnFocusChanged(XObject* self, uint8_t focused);
  static void SetBounds(XObject* self, const KitRect* r);
  static void UpdateFocusedItem(XObject* self);
  // The pages' calls of the base's operation through the class.
  using ::Menu::MenuClass::UpdateFocusedItem;
};
extern ::Menu::MenuKitClass MenuClass;

// The look: a shade rectangle (25, 211)-(211, 251), hidden, the page's first child.
struct KOVA_Menu : Look {
  Views::Rectangle* Shade;

  // The look's class slots its table binds.
  static void Init(XObject* self, XObject* owner);
  static void Mark(XObject* self);
};
extern const LookClass KOVA_MenuClass;

}  // namespace SkinBin
