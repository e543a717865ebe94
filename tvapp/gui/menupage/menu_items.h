// The menu rows, unit `MenuItem`: eight classes over the skin's row
// templates that fix each row's size and look, carry the id of what the row
// opens (the main rows' category, the sub-menu rows' page, the state rows'
// choice page; nibble paths, see menu_system.h) and refine the button's
// keys: RIGHT works as OK on a row showing its right arrow, and OK on a
// switch row restarts the inactivity timer of the page (or dialog) holding
// it. The page base remembers its focused row by these kinds.
#pragma once

#include <cstdint>

#include "tvapp/gui/widgets/rows/skin_main_menu.h"
#include "tvapp/gui/widgets/rows/skin_menu_rows.h"
#include "tvapp/gui/widgets/rows/skin_state_rows.h"

namespace MenuItem {

inline constexpr uint32_t kRowFocusedColor = 0xFFFFC200;
inline constexpr uint32_t kRowTextFocused = 0xFF000000;
inline constexpr uint32_t kRowTextNormal = 0xFFFFFFFF;
inline constexpr uint32_t kRowTextSelected = 0xFFFFFFFF;

struct MainMenuItem : SkinBin::MainMenuItem {
  int32_t CategoryId;

  // The class slots its table binds.
  static int32_t HandleEvent(XObject* self, XObject* event);

  // The class slots its table binds.
  static void Init(XObject* self);
};
struct SubMenuItem : SkinBin::SubMenuItem {
  int32_t PageId;

  // The class slots its table binds.
  static void Init(XObject* self);
  static int32_t HandleEvent(XObject* self, XObject* event);
};
struct SubMenuSwitchItem : SkinBin::SubMenuSwitchItem {
  // The class slot its table binds.
  static int32_t HandleEvent(XObject* self, XObject* event);

  // The class slots its table binds.
  static void Init(XObject* self);
};
struct CyclingMenuItem : SkinBin::CyclingMenuItem {
  // The class slot its table binds.
  static void Init(XObject* self);
};
struct SubMenuStateItem : SkinBin::SubMenuStateItem {
  int32_t ChoiceId;

  // The class slots its table binds.
  static int32_t HandleEvent(XObject* self, XObject* event);

  // The class slots its table binds.
  static void Init(XObject* self);
};
struct STBSubMenuSwitchItem : SkinBin::STBSubMenuSwitchItem {
  // The class slots its table binds.
  static void Init(XObject* self);
  static int32_t HandleEvent(XObject* self, XObject* event);
};
struct SystemInfoMenuItem : SkinBin::SubMenuItem {
  // The class slot its table binds.
  static void Init(XObject* self);
};
struct STBInputMenuSwitchItem : SkinBin::STBSubMenuSwitchItem {
  int32_t RowId;  // a menu id the owning page writes and reads back
  int32_t State;  // 1 at Init
  KitSlot OnRightKey;
  int32_t InputIndex;  // the input the row stands for

  // Stores the state; the off image for 1, the on image for any other value.
  void SetState(int32_t value);

  // The class slots its table binds.
  static int32_t HandleEvent(XObject* self, XObject* event);

  // The class slots its table binds.
  static void Mark(XObject* self);

  // The class slots its table binds.
  static void Init(XObject* self);
};

extern SkinBin::ButtonClassKitClass MainMenuItemClass;
extern SkinBin::ButtonClassKitClass SubMenuItemClass;
extern SkinBin::ButtonClassKitClass SubMenuSwitchItemClass;
extern SkinBin::ButtonClassKitClass CyclingMenuItemClass;
extern SkinBin::ButtonClassKitClass SubMenuStateItemClass;
extern SkinBin::ButtonClassKitClass STBSubMenuSwitchItemClass;
extern SkinBin::ButtonClassKitClass SystemInfoMenuItemClass;
extern SkinBin::ButtonClassKitClass STBInputMenuSwitchItemClass;

}  // namespace MenuItem
