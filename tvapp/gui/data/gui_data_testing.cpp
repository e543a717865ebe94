// The data layer's middleware in memory (gui_data_testing.h).
#include "tvapp/gui/data/gui_data_testing.h"

#include <algorithm>
#include <cstdio>

#include <gtest/gtest.h>

#include "platform/testing/standin.h"
#include "tvapp/TMW/QE/api/tmw_api_ratings.h"
#include "tvapp/TMW/QE/api/tmw_api_sources.h"
#include "tvapp/TMW/QE/api/tmw_api_tuning.h"

namespace guidatatest {

Middleware g_mw;

void set_map(const std::vector<Channel>& channels) {
  g_mw.channels = channels;
  // The walks below take the first match in vector order as the nearest key, so they need this
  // order: 7-2, 5-1, 7-1 becomes 5-1, 7-1, 7-2.
  std::sort(g_mw.channels.begin(), g_mw.channels.end(), [](const Channel& a, const Channel& b) {
    return a.major != b.major ? a.major < b.major : a.minor < b.minor;
  });
}

int calls(const char* name) {
  // Looking the name up with find, not operator[], keeps a query from adding an entry for a call
  // that was not made.
  auto it = g_mw.calls.find(name);
  return it == g_mw.calls.end() ? 0 : it->second;
}

}  // namespace guidatatest

namespace {

using guidatatest::Channel;
using guidatatest::g_mw;

// Strict order on major, then minor: a key is not before itself, so a walk moves past the channel
// it starts from.
bool before(int32_t amaj, int32_t amin, int32_t bmaj, int32_t bmin) { return amaj != bmaj ? amaj < bmaj : amin < bmin; }

// Bit 0 of the mask demands an active channel and bit 2 rejects a hidden one; a mask of 5 asks for
// both, and other bits have no effect here.
bool passes(const Channel& c, uint32_t mask) {
  if ((mask & 1) && !c.active) return false;
  if ((mask & 4) && c.hidden) return false;
  return true;
}

// The pointer goes into the vector, so it holds only until the channels are replaced.
Channel* find(int32_t major, int32_t minor) {
  for (Channel& c : g_mw.channels) {
    if (c.major == major && c.minor == minor) return &c;
  }
  return nullptr;
}

bool in_list(const Channel& c, uint32_t list) {
  // List 0 follows the active flag alone; a 0 stored in the channel's own lists is not looked at.
  if (list == 0) return c.active != 0;
  return std::find(c.lists.begin(), c.lists.end(), list) != c.lists.end();
}

}  // namespace

VYR_STANDIN(int32_t, TMW_GetNextChannel,
            (uint32_t ring, int32_t major, int32_t minor, CmChannelKey* next, uint32_t property_mask,
             uint32_t property_values, uint32_t option)) {
  EXPECT_EQ(ring, 0u) << "the whole map";
  EXPECT_EQ(property_values, 0u);
  ++g_mw.calls["TMW_GetNextChannel"];
  *next = {-2, -2};
  // This case does not wrap, whatever `option` says: 7/-1 gives the first passing channel of major
  // 7, or 8. A start of -1/-1 goes on to the general walk, where it sorts before every
  // non-negative key and so gives the first channel.
  if (major != -1 && minor == -1) {  // as the channel map walks it: the major's own channels only
    for (const Channel& c : g_mw.channels) {
      if (c.major == major && passes(c, property_mask)) {
        *next = {c.major, c.minor};
        return 0;
      }
    }
    return 8;
  }
  for (const Channel& c : g_mw.channels) {
    if (before(major, minor, c.major, c.minor) && passes(c, property_mask)) {
      *next = {c.major, c.minor};
      return 0;
    }
  }
  // Past the end, a nonzero `option` starts again from the lowest key. If the starting channel is
  // the only one that passes, it is its own successor.
  if (option) {
    for (const Channel& c : g_mw.channels) {
      if (passes(c, property_mask)) {
        *next = {c.major, c.minor};
        return 0;
      }
    }
  }
  return 8;
}

VYR_STANDIN(int32_t, TMW_GetPrevChannel,
            (uint32_t ring, int32_t major, int32_t minor, CmChannelKey* previous, uint32_t property_mask,
             uint32_t property_values, uint32_t option)) {
  EXPECT_EQ(ring, 0u) << "the whole map";
  EXPECT_EQ(property_values, 0u);
  ++g_mw.calls["TMW_GetPrevChannel"];
  *previous = {-2, -2};
  // No non-negative key sorts before -1/-1, so starting from the end needs its own flag. There is
  // no special case for a major alone: 7/-1 leads to the last channel below major 7.
  const bool from_end = major == -1 && minor == -1;
  for (auto it = g_mw.channels.rbegin(); it != g_mw.channels.rend(); ++it) {
    if ((from_end || before(it->major, it->minor, major, minor)) && passes(*it, property_mask)) {
      *previous = {it->major, it->minor};
      return 0;
    }
  }
  if (option) {
    for (auto it = g_mw.channels.rbegin(); it != g_mw.channels.rend(); ++it) {
      if (passes(*it, property_mask)) {
        *previous = {it->major, it->minor};
        return 0;
      }
    }
  }
  return 8;
}

VYR_STANDIN(int32_t, TMW_SetChannel, (int32_t window, int32_t major, int32_t minor)) {
  ++g_mw.calls["TMW_SetChannel"];
  if (window < 0 || window > 1) return 2;
  // A negative setting means the map decides. Any other value is the answer as it stands: 0 makes
  // even a channel outside the map current, and an error leaves the current one alone.
  int32_t r = g_mw.set_channel_answer;
  if (r < 0) r = find(major, minor) ? 0 : 8;
  if (r == 0) {
    g_mw.current[window][0] = major;
    g_mw.current[window][1] = minor;
  }
  return r;
}

VYR_STANDIN(int32_t, TMW_GetCurrentChannel, (int32_t window, CmChannelKey* channel)) {
  ++g_mw.calls["TMW_GetCurrentChannel"];
  if (window < 0 || window > 1) return 2;
  *channel = {g_mw.current[window][0], g_mw.current[window][1]};
  // The pair -2/-2 stands for no channel; it is still written to the caller's key when the answer
  // is 8.
  return channel->major == -2 && channel->minor == -2 ? 8 : 0;
}

VYR_STANDIN(int32_t, TMW_GetChannelInfo, (int32_t major, int32_t minor, TMW_CHANNEL_INFO* info)) {
  ++g_mw.calls["TMW_GetChannelInfo"];
  if (!info) return 2;
  const Channel* c = find(major, minor);
  // info_fails is matched by major only, so all minors of a listed major fail. Both failures
  // return before `*info` is cleared, leaving the caller's record untouched.
  if (!c || std::count(g_mw.info_fails.begin(), g_mw.info_fails.end(), major)) return 8;
  *info = {};
  info->major = major;
  info->minor = minor;
  // A name longer than the field is cut and still ends in a NUL.
  std::snprintf(info->name, sizeof info->name, "%s", c->name.c_str());
  info->visible = c->hidden ? 0 : 1;
  info->flag28 = c->flag28;
  info->active = c->active;
  info->lock = c->lock;
  info->type = c->type;
  return 0;
}

VYR_STANDIN(int32_t, TMW_GetChannelLock, (int32_t major, int32_t minor, int32_t* lock)) {
  ++g_mw.calls["TMW_GetChannelLock"];
  const Channel* c = find(major, minor);
  if (!c) return 8;
  *lock = static_cast<int32_t>(c->lock);
  return 0;
}

VYR_STANDIN(int32_t, TMW_GetChannelListCount, (uint32_t list, int32_t* count)) {
  ++g_mw.calls["TMW_GetChannelListCount"];
  if (list >= 32) return 2;
  *count = static_cast<int32_t>(
      std::count_if(g_mw.channels.begin(), g_mw.channels.end(), [&](const Channel& c) { return in_list(c, list); }));
  return 0;
}

VYR_STANDIN(int32_t, TMW_IsChannelInList, (uint32_t list, int32_t major, int32_t minor, int32_t* in)) {
  ++g_mw.calls["TMW_IsChannelInList"];
  if (list >= 32) return 2;
  const Channel* c = find(major, minor);
  if (!c) return 8;
  *in = in_list(*c, list) ? 1 : 0;
  return 0;
}

VYR_STANDIN(int32_t, TMW_GetNumSources, (uint32_t* count)) {
  ++g_mw.calls["TMW_GetNumSources"];
  *count = static_cast<uint32_t>(g_mw.source_types.size());
  return 0;
}

VYR_STANDIN(int32_t, TMW_GetSourceType, (uint32_t source, uint32_t* type)) {
  ++g_mw.calls["TMW_GetSourceType"];
  if (source >= g_mw.source_types.size()) return 2;
  *type = g_mw.source_types[source];
  return 0;
}

VYR_STANDIN(int32_t, TMW_GetCurrentSource, (int32_t window, int32_t* source)) {
  ++g_mw.calls["TMW_GetCurrentSource"];
  if (window < 0 || window > 1) return 2;
  *source = g_mw.source[window];
  return 0;
}

VYR_STANDIN(int32_t, TMW_SetSource, (int32_t window, int32_t source)) {
  ++g_mw.calls["TMW_SetSource"];
  // A refused window or source leaves the selection unchanged; with the three default sources, 0
  // to 2 are accepted.
  if (window < 0 || window > 1 || source < 0 || static_cast<size_t>(source) >= g_mw.source_types.size()) return 2;
  g_mw.source[window] = source;
  return 0;
}

VYR_STANDIN(int32_t, TMW_GetDualWindow, (uint32_t* mode)) {
  ++g_mw.calls["TMW_GetDualWindow"];
  *mode = g_mw.dual;
  return 0;
}

VYR_STANDIN(int32_t, TMW_SetDualWindow, (uint32_t mode)) {
  ++g_mw.calls["TMW_SetDualWindow"];
  if (mode > 3) return 2;
  g_mw.dual = mode;
  return 0;
}
