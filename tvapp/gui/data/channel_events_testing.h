// Test support of the channel table and the navigator: a view that keeps
// the status of every channel event broadcast to it, and scan-progress
// events of given channels, as the event bridge makes them.
#pragma once

#include <cstdint>
#include <vector>

#include "tvapp/gui/app/gui_events.h"

namespace guidatatest {

struct Key {
  int32_t major, minor;
  bool operator==(const Key&) const = default;
};

// The statuses the recorders were handed, in order.
extern std::vector<uint32_t> g_statuses;
// A recorder in `group` (handles channel events only).
Core::View* add_status_recorder(XObject* group);
// A scan-progress event of the channels with its words.
Events::ChannelScanProgressEvent* scan_event(const std::vector<Key>& keys, uint32_t word0 = 7, uint32_t word1 = 1,
                                             uint32_t percent = 40);

}  // namespace guidatatest
