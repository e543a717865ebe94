// The favourite list pages `MenuSystem::FAV1Menu`, `FAV2Menu` and `FAV3Menu` (menu ids 0x93, 0xa3 and 0xb3 of the
// channel category, right pane): the channel tools' favourite list (../../channels: OK ticks a channel in or out of
// list 1, 2 or 3, at most 16) beside "Clear" (every channel out of the list) and "Name" (the rename key pad; the
// name is stored under "FAV n" and the title reads "FAV n: " and the name, "List" while none is stored). Up and
// Down walk the buttons, Right enters the list, Left returns to the button it was entered from; a digit opens one
// jump box at (70, 260) whose reported channel is focused in the list. The page keeps the list's name in a field
// of its own (the title may be the bare label after a language change). Its focus handling is its own: focus changes
// start no timer; keys, Clear and a closed jump box or key pad restart it, the jump box and the key pad stop it, and
// a focus loss or the page's removal stop it too. GUI thread only.
#pragma once

#include <cstdint>

#include "tvapp/gui/channels/channel_entry.h"
#include "tvapp/gui/channels/channel_lists.h"
#include "tvapp/gui/channels/channel_name_edit.h"
#include "tvapp/gui/menupage/menu.h"
#include "tvapp/gui/widgets/base/skin_button.h"

namespace MenuSystem {

inline constexpr int32_t kRenamePadX = 275, kRenamePadY = 60;  // in the menu manager

struct FavoriteMenu : SkinBin::Menu {
  Views::Line* Separator;
  Views::Text* Title;
  SkinBin::Button* NameButton;
  SkinBin::Button* ClearButton;
  SkinBin::FocusFrame* FocusFrame;
  Favorites::FavoriteListSTB* FavoriteList;
  SkinBin::Navigator* Navigator;
  Core::View* LastFocus;                   // focused again when the page gains the focus; "Clear" at first
  ChannelEntry::JumpToDialog* JumpDialog;  // the open jump box, or none
  Core::View* ReturnButton;                // the button Left returns to from the list; "Clear" at first
  Core::String* ListName;                  // the name the title shows after the label (the key pad's preset)
  int32_t ListNumber;                      // 1 to 3

  static int32_t HandleEvent(XObject* self, XObject* event);
  static int32_t OnFocusChanged(XObject* self, uint8_t focused);
  static void UpdateFocusedItem(XObject* self);
  static void OnNamePressed(XObject* self, XObject* sender);
  static void OnNameEntered(XObject* self, XObject* sender);
  static void OnClearPressed(XObject* self, XObject* sender);
  static void OnJumpDialogClosed(XObject* self, XObject* sender);

  // The slots the three pages' tables bind (each page's Init is its own).
  static void ReInit(XObject* self);
  static void Done(XObject* self);
  static void Mark(XObject* self);
  // The page's calls of the base's operations through the class.
  using ::Menu::MenuClass::UpdateFocusedItem;
};
struct FAV1Menu : FavoriteMenu {
  // The page of list 1: its members built, the title and list of list 1.
  static void Init(XObject* self);
};
struct FAV2Menu : FavoriteMenu {
  // The page of list 2: its members built, the title and list of list 2.
  static void Init(XObject* self);
};
struct FAV3Menu : FavoriteMenu {
  // The page of list 3: its members built, the title and list of list 3.
  static void Init(XObject* self);
};
extern Menu::MenuKitClass FAV1MenuClass, FAV2MenuClass, FAV3MenuClass;

// The settings key of favourite list n's name ("FAV 2").
Core::String* FavoriteNameKey(int32_t n);

}  // namespace MenuSystem
