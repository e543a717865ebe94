// What the two guides (the programme guide, the surf guide) do alike with
// their keys: the inactivity timer that closes a guide, run again after each
// key, and the channel number entry that a digit opens over it. GUI thread
// only.
#pragma once

#include <cstdint>

#include "tvapp/gui/kit/kit_signal.h"
#include "tvapp/gui/kit/kit_timer.h"
#include "tvapp/gui/kit/kit_view.h"

namespace Structures {
struct ChannelNavigator;
}  // namespace Structures
namespace ChannelEntry {
struct ChannelEntry;
}

namespace Guide {

// The inactivity timer running again, its whole time from now.
void guide_restart_timer(Core::Timer* timer);

// Whether a guide hands a key on to the key routing (its owner) untouched:
// CH+, CH-, VOL+, VOL-, LAST and MUTE.
bool guide_is_owner_key(uint16_t code);

// Whether a key goes to the channel number entry: a digit or the dot.
bool guide_is_entry_key(uint16_t code);

// How a guide opens its channel number entry.
struct GuideEntryOpening {
  Structures::ChannelNavigator* navigator;  // the entry tunes through it
  KitSlot onClosed;                         // posted when the entry closes
  Core::Timer* inactivity;                  // stopped while the entry is open
  void (*place)(ChannelEntry::ChannelEntry* entry);
};

// A key of `guide_is_entry_key` pressed on a guide: handed to the open entry
// (`*entry`, what it answers returned); else the dot is taken and does
// nothing, and a digit opens the entry on the root, stops the inactivity
// timer and is handed to it. 1: taken.
int32_t guide_entry_key(ChannelEntry::ChannelEntry** entry, Core::KeyEvent* key, const GuideEntryOpening& opening);

}  // namespace Guide
