// The channel tools' middleware entries over the map in memory (channels_testing.h).
#include "tvapp/gui/channels/channels_testing.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "platform/testing/standin.h"
#include "tvapp/TMW/QE/api/tmw_api_ratings.h"
#include "tvapp/TMW/QE/api/tmw_api_tuning.h"
#include "tvapp/chiplib/os/os_memory.h"
#include "tvapp/gui/app/gui_keys.h"
#include "tvapp/gui/data/gui_data_testing.h"
#include "tvapp/gui/kit/kit_loop.h"

namespace channelstest {

Answers g_answers;

void reset() { g_answers = Answers{}; }

void ChannelsBoard::SetUp() {
  screentest::ScreenBoard::SetUp();
  reset();
}

// Null when the application does not start. The key has to follow `start`, since `activeApp` is
// read as the result of that first key.
MainApp::ActiveApp* ChannelsBoard::open_screen() {
  if (!start()) return nullptr;
  key(kKeyClear);  // a first key makes the main screen
  return app_->activeApp;
}

// Starts the application unless a test already did, and reuses one full-canvas holder for later
// pages in the same test. The view is added before it is focused, and the pass lets pending work
// finish before the test looks at it.
Core::View* ChannelsBoard::open_view(KitClass* cls) {
  if (!app_ && !start()) return nullptr;
  if (!holder_) {
    holder_ = static_cast<Core::Group*>(kit_new(&Core::GroupClass, nullptr));
    holder_->bounds = {0, 0, 960, 540};
    kit_group_add(app_, holder_);
  }
  auto* v = static_cast<Core::View*>(kit_new(cls, nullptr));
  if (!v) return nullptr;
  kit_group_add(holder_, v);
  kit_focus(v);
  kit_pass();
  return v;
}

void ChannelsBoard::press(uint16_t code) { key(code); }

}  // namespace channelstest

namespace {

using channelstest::g_answers;
using guidatatest::Channel;
using guidatatest::g_mw;

// The pair (-1, -1) addresses the whole map; a single -1 does not, and is looked up as an ordinary
// channel number.
bool all(int32_t major, int32_t minor) { return major == -1 && minor == -1; }

Channel* find(int32_t major, int32_t minor) {
  for (Channel& c : g_mw.channels) {
    if (c.major == major && c.minor == minor) return &c;
  }
  return nullptr;
}

// List 0 is kept as the channel's `active` flag, other numbers as entries in `lists`. Setting a
// state that already holds changes nothing, so adding twice leaves one entry.
void set_member(Channel& c, uint32_t list, bool on) {
  if (list == 0) {
    c.active = on ? 1 : 0;
    return;
  }
  auto it = std::find(c.lists.begin(), c.lists.end(), list);
  if (on && it == c.lists.end()) c.lists.push_back(list);
  if (!on && it != c.lists.end()) c.lists.erase(it);
}

// Results: 0 when done, 2 for adding the whole map to a list other than 0, 8 for an unknown
// channel. Removing the whole map from a favourite list is accepted.
int32_t change_list(bool add, uint32_t list, int32_t major, int32_t minor) {
  g_answers.list_calls.push_back({add ? 1 : 0, static_cast<int32_t>(list), major, minor});
  if (g_answers.list_answer != 0) return g_answers.list_answer;
  if (all(major, minor)) {
    if (add && list != 0) return 2;  // the middleware adds no whole map to a favourite list
    for (Channel& c : g_mw.channels) set_member(c, list, add);
    return 0;
  }
  Channel* c = find(major, minor);
  if (!c) return 8;
  set_member(*c, list, add);
  return 0;
}

}  // namespace

VYR_STANDIN(int32_t, TMW_AddChannelToList, (uint32_t list, int32_t major, int32_t minor)) {
  ++g_mw.calls["TMW_AddChannelToList"];
  return change_list(true, list, major, minor);
}

VYR_STANDIN(int32_t, TMW_RemoveChannelFromList, (uint32_t list, int32_t major, int32_t minor)) {
  ++g_mw.calls["TMW_RemoveChannelFromList"];
  return change_list(false, list, major, minor);
}

VYR_STANDIN(int32_t, TMW_SetChannelLock, (int32_t major, int32_t minor, int32_t lock)) {
  ++g_mw.calls["TMW_SetChannelLock"];
  g_answers.locks.push_back({major, minor, lock});
  if (g_answers.lock_answer != 0) return g_answers.lock_answer;
  if (all(major, minor)) {
    for (Channel& c : g_mw.channels) c.lock = static_cast<uint32_t>(lock);
    return 0;
  }
  Channel* c = find(major, minor);
  if (!c) return 8;
  c->lock = static_cast<uint32_t>(lock);
  return 0;
}

// A null label is logged as an empty string yet answered with 8, and the name stays as it was.
VYR_STANDIN(int32_t, TMW_SetChannelLabel, (int32_t major, int32_t minor, const char* label)) {
  ++g_mw.calls["TMW_SetChannelLabel"];
  g_answers.labels.push_back(label ? label : "");
  if (g_answers.label_answer != 0) return g_answers.label_answer;
  Channel* c = find(major, minor);
  if (!c || !label) return 8;
  c->name = label;
  return 0;
}

VYR_STANDIN(int32_t, TMW_GetChannelCount, (uint32_t physical_channel, CmChannelKey** channels, int32_t* count)) {
  ++g_mw.calls["TMW_GetChannelCount"];
  if (g_answers.count_answer != 0) return g_answers.count_answer;
  // Indexing the map creates an empty entry for an RF channel no test filled, so such a channel
  // reports a count of 0 rather than an error.
  const std::vector<CmChannelKey>& keys = g_answers.rf[physical_channel];
  *count = static_cast<int32_t>(keys.size());
  if (channels) {
    *channels = nullptr;
    if (!keys.empty()) {
      // The array comes from the chip library's heap because the caller has to release it with
      // `VyrCore_MemFree`. It is entered in `unfreed` until then, which lets a test detect a
      // forgotten release. With no keys the caller gets null and nothing to free.
      auto* a = static_cast<CmChannelKey*>(VyrCore_MemAlloc(static_cast<uint32_t>(keys.size() * sizeof(CmChannelKey))));
      std::memcpy(a, keys.data(), keys.size() * sizeof(CmChannelKey));
      g_answers.unfreed.insert(a);
      *channels = a;
    }
  }
  return 0;
}

// Sees every block freed through this entry, not just channel arrays; erasing an address that is
// not in the set does nothing, and the real function then releases the block.
VYR_STANDIN(int, VyrCore_MemFree, (void* block)) {
  g_answers.unfreed.erase(block);
  return VYR_REAL(VyrCore_MemFree)(block);
}

// Adds no channels to the map: a test fills `rf` itself to say what a scan found.
VYR_STANDIN(int32_t, TMW_ScanSingleChannel, (uint32_t physical_channel)) {
  ++g_mw.calls["TMW_ScanSingleChannel"];
  g_answers.scanned.push_back(physical_channel);
  return g_answers.scan_answer;
}

VYR_STANDIN(int32_t, TMW_AbortSingleChannelScan, ()) {
  ++g_mw.calls["TMW_AbortSingleChannelScan"];
  return 0;
}
