// The channel list pages of the channel tools, all on one pattern: a
// key-routing list form over a channel table it owns and fills from the
// middleware, a current item (the channel under the focus) shown by a
// fixed set of rows, whose OK runs the page's row action on the current
// item; bulk actions call the middleware once with (-1, -1) for every
// channel; `JumpToChannel` takes the jump box's text ("10", "10.2") and
// focuses the first matching channel; after each change the rows are bound
// again and `OnChanged` tells the owning menu page.
//
// - `MasterList::MasterChannelListSTB` (and the compact `MasterListSTB`
//   the master-list menu page embeds): seven rows ticking channels in and
//   out of the active list (list 0).
// - `ChannelLocks::ChannelLocksListSTB`: five rows locking channels.
// - `Favorites::FavoriteListSTB`: seven rows collecting favourite list 1, 2
//   or 3, at most 16 channels (a seventeenth tick brings a notice).
// - The rename list (`ChannelNameEdit::ChannelRenameListSTB`,
//   channel_name_edit.h) is a master list whose OK renames.
//
// A tick, lock or name shows what the middleware holds: one it refused is
// put back. GUI thread only.
#pragma once

#include <array>
#include <cstdint>

#include "tvapp/gui/data/channel_table.h"
#include "tvapp/gui/menupage/menu.h"
#include "tvapp/gui/widgets/base/button.h"
#include "tvapp/gui/widgets/base/skin_button.h"
#include "tvapp/gui/widgets/rows/skin_channel_rows.h"

namespace VerifyPopup {
struct VerifyDialog;
}

namespace ChannelLists {

inline constexpr int32_t kMaxRows = 7;
inline constexpr int32_t kMaxFavorites = 16;

// The page's own operation beyond the list form's: the rows' press.
struct ChannelListKitClass : Forms::ListFormKitClass {
  void (*ToggleRow)(XObject* self);
};

// What every channel list page holds.
struct ChannelListPage : KeyRouters::KeyRoutingListForm {
  int32_t Current;  // the current item's index
  Forms::ImageIndicator* UpIndicator;
  Forms::ImageIndicator* DownIndicator;
  std::array<::Button::ButtonClass*, kMaxRows> Rows;
  int32_t Rows_;  // the rows in use: 7, or 5 on the lock page
  SkinBin::Navigator* Navigator;
  SkinBin::FocusFrame* FocusFrame;
  Structures::TMW_Channels* Table;
  int32_t PageStep;               // read by the owning menu page
  Core::String* PlaceholderName;  // the empty map's row (empty by default)
  int32_t PlaceholderMajor;
  int32_t PlaceholderMinor;
  uint8_t PlaceholderLocked;
  int8_t ListNumber;  // the favourite page's list, 1 to 3
  uint8_t pad4[2];
  int32_t RowCount;                   // the items shown: the table's count, at least 1
  KitSlot OnChanged;                  // raised with the page after every handled key and row action
  Menu::MenuClass* OwnerPage;         // the menu page whose inactivity timer the page restarts (may be none)
  VerifyPopup::VerifyDialog* Notice;  // the favourite page's list-full notice while shown

  // The table filled again from the middleware, the rows bound again.
  void Reload();
  // Mode 0 sets the current item to `value`, mode 1 moves it by `value`;
  // kept within 0 .. RowCount - 1. Answers the change.
  int32_t Scroll(int32_t value, int32_t mode);
  // The row data of item `index` (a new record; the placeholder on an empty map), or none.
  Structures::ChannelData* ItemAt(int32_t index);
  // The rows bound again, the current item's row focused (taking the focus when `take`).
  void ShowRows(bool take = false);
  // The row that shows the current item, or none.
  ::Button::ButtonClass* FocusedRow();
  // The rows' press, through the class.
  void ToggleRow();
  // Focuses the first channel matching the text (see the file's comment); answers 1.
  int32_t JumpToChannel(Core::String* text);

  // The slots every page's table binds (each page's Init, HandleEvent and ToggleRow are its own): the members let
  // go and marked, the row data of an item, the owner's timer at a focus change.
  static void Done(XObject* self);
  static void Mark(XObject* self);
  static XObject* GetItem(XObject* self, int32_t index);
  static int32_t OnFocusChanged(XObject* self, uint8_t focused);
};

int32_t GetCount(ChannelListPage* page);

}  // namespace ChannelLists

namespace MasterList {

struct MasterChannelListSTB : ChannelLists::ChannelListPage {
  // Every entry ticked (cleared) and one middleware call with (-1, -1); nothing on an empty map.
  void SelectAll();
  void DeselectAll();
  // The class slots of its own.
  static void Init(XObject* self);
  static int32_t HandleEvent(XObject* self, XObject* event);
  static void ToggleRow(XObject* self);
  // The page's calls of the rows' press through the class.
  using ChannelLists::ChannelListPage::ToggleRow;
};
extern ChannelLists::ChannelListKitClass MasterChannelListSTBClass;

struct MasterListSTB : MasterChannelListSTB {
  static void Init(XObject* self);
};
extern ChannelLists::ChannelListKitClass MasterListSTBClass;

}  // namespace MasterList

namespace ChannelLocks {

struct ChannelLocksListSTB : ChannelLists::ChannelListPage {
  // Every entry locked (unlocked) with one middleware call (-1, -1, 1 or 0), an empty map too.
  void LockAll();
  void UnlockAll();
  // The class slots of its own.
  static void Init(XObject* self);
  static int32_t HandleEvent(XObject* self, XObject* event);
  static void ToggleRow(XObject* self);
  // The page's calls of the rows' press through the class.
  using ChannelLists::ChannelListPage::ToggleRow;
};
extern ChannelLists::ChannelListKitClass ChannelLocksListSTBClass;

}  // namespace ChannelLocks

namespace Favorites {

struct FavoriteListSTB : ChannelLists::ChannelListPage {
  // Lists 1 to 3 only (0 answered otherwise); another list is loaded.
  int32_t SelectList(int32_t n);
  // Every tick cleared and one removal with (-1, -1); nothing on an empty map.
  void ClearList();
  // The list-full notice's button: the tick put back, the focus one row down, the notice gone.
  static void AcknowledgeListFull(XObject* self, XObject* sender);
  // The class slots of its own.
  static void Init(XObject* self);
  static int32_t HandleEvent(XObject* self, XObject* event);
  static void ToggleRow(XObject* self);
  // The page's calls of the rows' press through the class.
  using ChannelLists::ChannelListPage::ToggleRow;
};
extern ChannelLists::ChannelListKitClass FavoriteListSTBClass;

}  // namespace Favorites
