// The channel agent's own records: one per viewing path (reached through
// the slot table, which the GUI's window swap exchanges) and one per
// channel-map instance. They have no lock: every entry of the agent runs
// under the middleware API mutex.
#pragma once

#include <cstdint>

#include "tvapp/TMW/CM/cm.h"

inline constexpr int32_t CHANNEL_INSTANCES = 1;
// The key of the current instance.
inline constexpr int32_t CHANNEL_CURRENT_INSTANCE_KEY = 3;

struct ChannelPathRecord {
  int32_t handleIdx;    // the path's instance, -1 when none
  int32_t standby;      // 1: the path's engine events are ignored
  int32_t lockEnabled;  // parental control on
  int32_t blocked;      // the last rating verdict blocked the programme
  int32_t pathState;    // 0 idle, 1 and 2 a scan runs, 3 acquiring or playing
  uint32_t acqState;    // the acquisition state word
  int32_t audioOn;      // the agent has unmuted the audio
  int32_t videoOn;      // the agent has unmuted the video
};
static_assert(sizeof(ChannelPathRecord) == 32);

struct ChannelInstanceRecord {
  uint32_t handle;       // the channel map's handle, 0 when closed
  uint32_t profileWord;  // the tuner source's profile flags
  int32_t sourceNumber;
  int32_t started;  // 1 after CM_Start or a tune
  int32_t scanResult[3];
  int32_t scanOption;
  int32_t scanEventSet;
  int32_t tempValid;  // a temporary channel is tuned
  CmChannelKey tempChannel;
  int32_t ring;              // the navigation list (0 the whole map)
  CmChannelKey lastChannel;  // acquired last, (-2, -2) when none
  int32_t ratingOption;
  int32_t instanceKey;  // 3 for instance 0
  int32_t cable;        // the map's medium is cable
};
static_assert(sizeof(ChannelInstanceRecord) == 72);

// The record of a path (through the slot table), null outside 0 and 1.
ChannelPathRecord* channel_agent_path_record(int32_t path);
// Instance record `index`, null outside the instances.
ChannelInstanceRecord* channel_agent_instance_record(int32_t index);
// The path's instance record, null when the path has none.
ChannelInstanceRecord* channel_agent_path_instance(int32_t path);
// The channel-map handle of the path's instance (0 when none) and of
// instance 0.
uint32_t channel_agent_path_handle(int32_t path);
uint32_t channel_agent_tuner_handle();
// The handle the agent reports a path's failures with.
uint32_t channel_agent_report_handle(int32_t path);
// The engine's handle the agent reads and writes the settings with.
uint32_t channel_agent_engine_handle();
// The agent-wide scan type word (0 at start-up).
int32_t& channel_agent_scan_type_word();

// Host: the records as a new process has them.
void channel_agent_HostForget();
