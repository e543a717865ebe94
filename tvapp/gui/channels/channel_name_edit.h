// Renaming: the channel-name page's list `ChannelNameEdit::ChannelRenameListSTB`
// (a master list without ticks whose OK opens the keypad), the channel's
// keypad `ChannelNameEdit::RenameKeyPad` (at most 7 characters) and the
// favourite list's keypad `Favorites::RenameKeyPad` (at most 6, laid out 10
// pixels higher; the favourite pages use its text themselves). However the
// channel keypad closes (Done, Left on Done, its time-out, a dismissing key)
// a changed name is stored as the channel's label (`TMW_SetChannelLabel`)
// and shown once the middleware took it. GUI thread only.
#pragma once

#include <cstdint>

#include "tvapp/gui/channels/channel_lists.h"
#include "tvapp/gui/widgets/looks/key_pad.h"

namespace ChannelNameEdit {

inline constexpr int32_t kChannelNameLength = 7;
inline constexpr int32_t kFavoriteNameLength = 6;
inline constexpr KitRect kKeyPadSize{0, 0, 310, 430};
inline constexpr int32_t kKeyPadX = 275, kKeyPadY = 60;

struct ChannelRenameListSTB : MasterList::MasterChannelListSTB {
  // With an empty table the page gives up the focus; otherwise the navigator's up arrow goes off.
  void UpdateFocus();
  // The keypad's modal end: a changed name stored, the rows again, the keypad gone.
  static void ApplyRename(XObject* self, XObject* keypad);

  // The class slots its table binds.
  static void Init(XObject* self);
  static void ToggleRow(XObject* self);
};
extern ChannelLists::ChannelListKitClass ChannelRenameListSTBClass;

struct RenameKeyPad : KeyPad::KeyPad {
  // The class slots: its title, caption, length and layout; digits typing nothing, LEFT on "Done" dismissing;
  // "Done" dismissing; the modal state ended when dismissed.
  static void Init(XObject* self);
  static int32_t HandleEvent(XObject* self, XObject* event);
  static void OnKeyButton(XObject* self, XObject* sender);
  static void OnDismiss(XObject* self, XObject* sender);
};
extern ::KeyPad::KeyPadKitClass RenameKeyPadClass;

// The label the middleware stores: at most 7 characters and a 0; a character above 255 ends it.
void LabelBytes(const Core::String* name, char (&out)[8]);

}  // namespace ChannelNameEdit

namespace Favorites {
struct RenameKeyPad : KeyPad::KeyPad {
  // The class slots: its title, caption, length and layout; digits typing nothing, LEFT on "Done" dismissing;
  // "Done" dismissing; the modal state ended when dismissed.
  static void Init(XObject* self);
  static int32_t HandleEvent(XObject* self, XObject* event);
  static void OnKeyButton(XObject* self, XObject* sender);
  static void OnDismiss(XObject* self, XObject* sender);
};
extern ::KeyPad::KeyPadKitClass RenameKeyPadClass;
}  // namespace Favorites
