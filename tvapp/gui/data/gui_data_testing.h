// Test support of the GUI's data layer: a small channel map, lists and
// sources in memory that the middleware's channel and source entries answer
// from (stand-ins in gui_data_testing.cpp), every call counted.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace guidatatest {

struct Channel {
  int32_t major;
  int32_t minor;
  std::string name;
  uint32_t active = 1;
  uint32_t flag28 = 0;
  uint32_t lock = 0;
  uint32_t hidden = 0;          // channel-map status bit 30
  uint32_t type = 0;            // the channel kind TMW_GetChannelInfo gives: 0 analogue, else digital
  std::vector<uint32_t> lists;  // the favourite lists it belongs to (list 0 when active)
};

struct Middleware {
  std::vector<Channel> channels;  // in channel-map order
  int32_t current[2][2] = {{-2, -2}, {-2, -2}};
  std::vector<uint32_t> source_types = {1, 5, 5};  // the tuner, then two inputs
  int32_t source[2] = {0, 1};
  uint32_t dual = 0;
  int32_t set_channel_answer = -1;  // -1: 0 for a channel of the map, else 8
  std::vector<int32_t> info_fails;  // majors whose information and lock cannot be read
  std::map<std::string, int> calls;
};
extern Middleware g_mw;

// The map of `channels` (each active, visible, in no list) in key order.
void set_map(const std::vector<Channel>& channels);
int calls(const char* name);

}  // namespace guidatatest
