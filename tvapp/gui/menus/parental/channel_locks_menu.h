// The channel locks page `MenuSystem::ChannelLocksMenu` (menu id 0x27 of the
// parental category, right pane): the channel tools' lock list
// (../../channels, OK locks or unlocks one channel) above the "Lock All" and
// "Unlock All" buttons, which lock or unlock every channel at once. A digit
// opens the jump box over the page; the channel it takes the list to comes
// back as an update event of code 3. The page remembers the child to focus
// again and the button to return to from the list. Its inactivity timer
// runs after the keys it handles, the buttons, the list's activity and the
// jump box's close, is off while the jump box is open, and stops when the
// page loses the focus or is removed. GUI thread only.
#pragma once

#include <cstdint>

#include "tvapp/gui/channels/channel_entry.h"
#include "tvapp/gui/channels/channel_lists.h"
#include "tvapp/gui/menupage/menu.h"
#include "tvapp/gui/widgets/looks/skin_button0.h"

namespace MenuSystem {

struct ChannelLocksMenu : SkinBin::Menu {
  SkinBin::ButtonLock* UnlockAllButton;
  SkinBin::ButtonLock* LockAllButton;
  ChannelLocks::ChannelLocksListSTB* LocksList;
  SkinBin::FocusFrame* FocusFrame;
  SkinBin::Navigator* Navigator;
  Views::Line* Separator;
  Views::Text* Title;
  Core::View* LastFocus;                   // focused again when the page gains the focus; "Lock All" at first
  ChannelEntry::JumpToDialog* JumpDialog;  // the open jump box, or none
  Core::View* ReturnButton;                // the button Down returns to from the list; "Lock All" at first

  static void OnLockAllPressed(XObject* self, XObject* sender);
  static void OnUnlockAllPressed(XObject* self, XObject* sender);
  static void RestartTimeout(XObject* self, XObject* sender);
  static void OnJumpDialogClosed(XObject* self, XObject* sender);
  static int32_t HandleEvent(XObject* self, XObject* event);
  static int32_t OnFocusChanged(XObject* self, uint8_t focused);

  // The class slots its table binds.
  static void Init(XObject* self);
  static void ReInit(XObject* self);
  static void Done(XObject* self);
  static void Mark(XObject* self);
};
extern Menu::MenuKitClass ChannelLocksMenuClass;

}  // namespace MenuSystem
