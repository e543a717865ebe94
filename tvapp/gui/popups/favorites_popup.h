// The favourites pop-up `FavoritesPopUp::FavoritesPopUp` of the FAV 1 to
// FAV 3 keys: a scrolling list (`FavoritesPopUp::FavoritePopupList`, nine
// rows over the entries of favourite list 1, 2 or 3 with the channel on air
// among them) on the quick pop-up base, and a toggle button right of the
// selected row that adds the selected channel to the list or removes it.
// OK tunes the selected channel and closes; Up and Down move the selection;
// the FAV key of the list shown jumps to the next member, wrapping, and
// tunes it; another FAV key shows that list; Right reaches the toggle (when
// the entry may change) and Left comes back, or closes from the list. A list
// holds at most 16 channels: a seventeenth is refused with a one-button
// notice, under which the pop-up does not time out. GUI thread only.
#pragma once

#include <cstdint>

#include "tvapp/gui/data/channel_navigator.h"
#include "tvapp/gui/data/channel_table.h"
#include "tvapp/gui/popups/cycling_menu.h"
#include "tvapp/gui/kit/kit_forms.h"
#include "tvapp/gui/widgets/base/key_routers.h"

namespace FavoritesPopUp {

inline constexpr int32_t kVisibleRows = 9;
inline constexpr int32_t kRowPitch = 30;
inline constexpr int32_t kListLimit = 16;
inline constexpr uint32_t kHighlightColour = 0xB0606060;
inline constexpr uint32_t kToggleFocusedColour = 0xFF00C2FF;
inline constexpr uint32_t kToggleFace = 0xFF4A4A4A;  // the toggle box's face, under its white caption
inline constexpr uint32_t kToggleEnabledText = 0xFFFFFFFF;
inline constexpr uint32_t kToggleDisabledText = 0xFF000000;

// One row: the entry it shows (a copy), none when the row is empty.
struct FavoritePopupItem : MenuItem::CyclingMenuItem {
  Structures::ChannelData* Item;

  void SetItem(Structures::ChannelData* entry);
  Structures::ChannelData* GetItem() const { return Item; }

  // The class slots its table binds.
  static void Mark(XObject* self);
  static XObject* GetData(XObject* self);
  static XObject* SetData(XObject* self, XObject* item);
};
extern SkinBin::ButtonClassKitClass FavoritePopupItemClass;

struct FavoritePopupList : KeyRouters::KeyRoutingListForm {
  Views::Image* Background;  // always the list's own bounds
  Views::Line* TitleLine;
  Views::Text* Title;
  FavoritePopupItem* Rows[kVisibleRows];
  SkinBin::Navigator* Navigator;
  Forms::ImageIndicator* ScrollUp;
  Forms::ImageIndicator* ScrollDown;
  Structures::TMW_Channels* Channels;
  uint8_t EnableFlag;  // the selected entry's
  uint8_t AddFlag;     // 1: the toggle would add the selected entry
  uint8_t ListNumber;  // 1 to 3; 0 until a list is shown
  uint8_t pad3;
  int32_t Selected;
  KitSlot SelectionSlot;  // the selection moved
  Structures::ChannelNavigator* ChannelNavigator;
  KitSlot DoneSlot;  // a channel was tuned from the list
  // The full list's notice while it is shown: the pop-up's time-out waits for it.
  Core::View* FullNotice;

  void ShowList(int32_t n);
  void ToggleMembership();
  int32_t GetItemCount() const { return static_cast<int32_t>(Channels ? Channels->Count : 0); }
  // A new copy of the entry `distance` from the selected one, null outside the entries.
  Structures::ChannelData* CreateItem(int32_t distance);
  // Moves the selection (mode 0 absolute, 1 from the selection, 2 from the
  // count), clamped to the entries; answers the change.
  int32_t SeekItem(int32_t position, int32_t mode);
  void UpdateArrows();
  Structures::ChannelData* SelectedEntry();
  FavoritePopupItem* FocusedRow();

  // The class slots its table binds.
  static void Init(XObject* self);
  static void Mark(XObject* self);
  static void SetBounds(XObject* self, const KitRect* r);
  static int32_t HandleEvent(XObject* self, XObject* event);
  static XObject* GetItem(XObject* self, int32_t index);
};
extern Forms::ListFormKitClass FavoritePopupListClass;

struct FavoritesPopUp : CyclingMenu::CyclingMenu {
  uint8_t ListNumber;
  uint8_t pad3[3];
  FavoritePopupList* List;
  Views::Rectangle* Highlight;
  SkinBin::Button* Toggle;
  SkinBin::Navigator* Navigator;
  Structures::ChannelNavigator* ChannelNavigator;

  void SetNavigator(Structures::ChannelNavigator* navigator);
  void ShowList(int32_t n);
  void UpdateToggleButton();
  void OnToggleActivated();
  void Close();

  // The class slots its table binds.
  static void Init(XObject* self);
  static void Mark(XObject* self);
  static int32_t HandleEvent(XObject* self, XObject* event);
};
extern ::DialogBox::DialogBoxKitClass FavoritesPopUpClass;

}  // namespace FavoritesPopUp
