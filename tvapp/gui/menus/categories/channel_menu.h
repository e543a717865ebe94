// The Channel category's list `MenuSystem::ChannelMenu` (left pane of
// category 3): nine rows to the tuner medium, the additive-scan choice, the
// automatic and manual scans, the master list, channel renaming and the
// three favourite lists; the tuner, additive-scan and favourite rows show
// their current value at the right. `MenuSystem::AdditiveScanMenu` (choice
// 0x43) switches additive scanning on or off: the GUI settings entry
// "AdditiveScan" (1 on; anything else, or none, off) that the automatic scan
// reads to keep the channel map and add to it. OK on a row of the choice page
// moves the mark, stores the flag and signals `OnValueChanged`, on which the
// manager refreshes the list's row. GUI thread only.
#pragma once

#include <array>
#include <cstdint>

#include "tvapp/gui/menupage/menu.h"
#include "tvapp/gui/menupage/menu_items.h"

namespace MenuSystem {

inline constexpr int32_t kChannelRows = 9;

enum ChannelListRow : int32_t {
  kChannelTuner,
  kChannelAdditiveScan,
  kChannelAutoScan,
  kChannelManualScan,
  kChannelMasterList,
  kChannelNameEdit,
  kChannelFavorite1,
  kChannelFavorite2,
  kChannelFavorite3,
};

struct ChannelMenu : SkinBin::Menu {
  std::array<SkinBin::ButtonClass*, kChannelRows> Rows;  // top to bottom
  SkinBin::Navigator* Navigator;                         // hidden, shared by the rows

  // The refreshes of the rows with a state text, on a pane that is a channel list (nothing on another page).
  // Row 0: the tuner's medium (TMW_GetMedium), cable for 1, antenna otherwise.
  static void RefreshTunerState(::Menu::MenuClass* pane);
  // Row 1: on for a stored 1, off otherwise.
  static void RefreshAdditiveScanState(::Menu::MenuClass* pane);
  // Rows 6 to 8: the stored name of favourite list 1, 2 or 3, else its default.
  static void RefreshFavoriteName1(::Menu::MenuClass* pane);
  static void RefreshFavoriteName2(::Menu::MenuClass* pane);
  static void RefreshFavoriteName3(::Menu::MenuClass* pane);
  // Row 5 + `list` (1 to 3): the stored name of favourite list `list`, else its default "List", "Sports" or
  // "News" in the current language.
  void RefreshFavoriteName(int32_t list);

  // The class slots its table binds.
  static void Init(XObject* self);
  static void Mark(XObject* self);
  static void RefreshItems(XObject* self);
  static void UpdateFocusedItem(XObject* self);
  // The page's calls of the base's operations through the class.
  using ::Menu::MenuClass::RefreshItems;
  using ::Menu::MenuClass::UpdateFocusedItem;
};
extern Menu::MenuKitClass ChannelMenuClass;

struct AdditiveScanMenu : SkinBin::Menu {
  Views::Line* TitleLine;
  Views::Text* Title;
  SkinBin::Navigator* Navigator;
  MenuItem::STBSubMenuSwitchItem* OnRow;
  MenuItem::STBSubMenuSwitchItem* OffRow;
  MenuItem::STBSubMenuSwitchItem* Marked;  // the row switched on

  // The class slots its table binds.
  static void Init(XObject* self);
  static void Mark(XObject* self);
  static void UpdateFocusedItem(XObject* self);
  // The page's calls of the base's operations through the class.
  using ::Menu::MenuClass::UpdateFocusedItem;
};
extern Menu::MenuKitClass AdditiveScanMenuClass;

// The additive-scan flag as stored: 1 only for an entry of 1 (0 without a root).
int32_t AdditiveScanFlag();

}  // namespace MenuSystem
