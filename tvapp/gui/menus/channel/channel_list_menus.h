// The channel category's list pages around the channel tools' lists (../../channels):
//
// - `MenuSystem::MasterListMenu` (menu id 0x13): the master list, whose ticks put channels in and out of the list
//   channel up and down step through, beside the "All" and "Clear" buttons that tick or clear every channel.
//   Up and Down walk the buttons, Right enters the list, Left returns to the button it was entered from. Its focus
//   handling is its own: focus changes start no timer; the timer runs once a jump box closed, and keys and the list's
//   activity restart it while it runs. A focus loss and the page's removal stop it, so a key cannot close the menu
//   after the user moved on.
// - `MenuSystem::ChannelNameEditMenu` (menu id 0x83): the rename list under its title, the page base's focus
//   handling and timer.
//
// On both a digit opens one jump box at (70, 260) of the page with the digit its first; the channel it reports
// (an update event of code 3) is focused in the list. While the box is open the timer is off. GUI thread only.
#pragma once

#include <cstdint>

#include "tvapp/gui/channels/channel_entry.h"
#include "tvapp/gui/channels/channel_lists.h"
#include "tvapp/gui/channels/channel_name_edit.h"
#include "tvapp/gui/menupage/menu.h"
#include "tvapp/gui/widgets/base/skin_button.h"

namespace MenuSystem {

inline constexpr int32_t kJumpDialogX = 70, kJumpDialogY = 260;

struct ChannelNameEditMenu : SkinBin::Menu {
  Views::Line* Separator;
  Views::Text* Title;
  ChannelNameEdit::ChannelRenameListSTB* List;
  ChannelEntry::JumpToDialog* JumpDialog;  // the open jump box, or none

  static int32_t HandleEvent(XObject* self, XObject* event);
  static void OnJumpDialogClosed(XObject* self, XObject* sender);
  static void RestartTimeout(XObject* self, XObject* sender);

  // The class slots its table binds.
  static void Init(XObject* self);
  static void ReInit(XObject* self);
  static void Done(XObject* self);
  static void Mark(XObject* self);
};
extern Menu::MenuKitClass ChannelNameEditMenuClass;

struct MasterListMenu : SkinBin::Menu {
  Views::Line* Separator;
  Views::Text* Title;
  SkinBin::Button* ClearButton;
  SkinBin::Button* AllButton;
  SkinBin::FocusFrame* FocusFrame;
  MasterList::MasterListSTB* List;
  SkinBin::Navigator* Navigator;
  Core::View* LastFocus;                   // focused again when the page gains the focus; "All" at first
  ChannelEntry::JumpToDialog* JumpDialog;  // the open jump box, or none
  Core::View* ReturnButton;                // the button Left returns to from the list; "All" at first

  static int32_t HandleEvent(XObject* self, XObject* event);
  static int32_t OnFocusChanged(XObject* self, uint8_t focused);
  static void OnClearPressed(XObject* self, XObject* sender);
  static void OnAllPressed(XObject* self, XObject* sender);
  static void OnJumpDialogClosed(XObject* self, XObject* sender);
  static void RestartTimeout(XObject* self, XObject* sender);

  // The class slots its table binds.
  static void Init(XObject* self);
  static void ReInit(XObject* self);
  static void Done(XObject* self);
  static void Mark(XObject* self);
};
extern Menu::MenuKitClass MasterListMenuClass;

// The page's timer restarted from its delay when it runs; a stopped timer stays stopped.
void RestartRunningTimer(Menu::MenuClass* page);
// A jump box opened over `page` at (70, 260) with `closed` as its closed slot, made the root's modal view.
ChannelEntry::JumpToDialog* OpenJumpDialog(Menu::MenuClass* page, void (*closed)(XObject*, XObject*));
// A "Clear", "All" or "Name" button of a list page: its bounds, press and up and down arrows.
SkinBin::Button* ListPageButton(Menu::MenuClass* page, const KitRect& bounds, void (*pressed)(XObject*, XObject*),
                                bool up, bool down);
// A channel tool text in the current language (its English entry given).
Core::String* ChannelToolText(uint32_t english);

}  // namespace MenuSystem
