// The guides' inactivity timer and channel number entry.
#include "tvapp/gui/guide/guide_keys.h"

#include "tvapp/gui/app/gui_keys.h"
#include "tvapp/gui/channels/channel_entry.h"

namespace Guide {

// Runs the inactivity timer, sorts the keys a guide passes on, and opens the channel entry on a
// digit.
void guide_restart_timer(Core::Timer* timer) {
  kit_timer_enable(timer, 1);
  // Opening the entry disables the timer, so it is enabled before it is restarted.
  kit_timer_restart(timer);
}

bool guide_is_owner_key(uint16_t code) {
  switch (code) {
    case kKeyChannelUp:
    case kKeyChannelDown:
    case kKeyVolumeUp:
    case kKeyVolumeDown:
    case kKeyLast:
    case kKeyMute: return true;
    default: return false;
  }
}

bool guide_is_entry_key(uint16_t code) { return gui_key_is_digit(code) || code == kKeyDot; }

int32_t guide_entry_key(ChannelEntry::ChannelEntry** entry, Core::KeyEvent* key, const GuideEntryOpening& opening) {
  if (*entry) return kit_handle(*entry, key);
  if (key->Code == kKeyDot) return 1;
  auto* e = static_cast<ChannelEntry::ChannelEntry*>(kit_new(&ChannelEntry::ChannelEntryClass, nullptr));
  if (!e) return 1;
  opening.place(e);
  e->Navigator = opening.navigator;
  e->OnClosed = opening.onClosed;
  if (Core::Root* root = kit_root()) kit_group_add(root, e);
  *entry = e;
  // Stopped first, so the guide cannot time out under the open entry.
  kit_timer_enable(opening.inactivity, 0);
  // The opening digit is also the entry's first; its answer is dropped, as the key is taken
  // anyway.
  kit_handle(e, key);
  return 1;
}

}  // namespace Guide
