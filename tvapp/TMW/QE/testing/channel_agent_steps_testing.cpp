// The channel agent as a recorded stand-in, for the tests of the engine
// frame, the source agent and the channel map, which describe the agent's
// answers themselves: stand-ins (platform/testing/standin.h) send the
// calls of the agent's start, end, event handler, handle mapping, path
// binding and channel queries into the journal of steps instead of the
// agent, answering and filling what a test scripts.
#include <cstdint>

#include "platform/steps/step_journal.h"
#include "platform/steps/step_outputs.h"
#include "platform/testing/standin.h"
#include "tvapp/TMW/CM/cm.h"
#include "tvapp/TMW/QE/agents/agent_source.h"

using steps::clear_outputs;
using steps::step;

VYR_STANDIN(int32_t, channel_agent_init, (const uint32_t* handles)) { return step("channel_agent_init", handles); }

VYR_STANDIN(int32_t, channel_agent_terminate, ()) { return step("channel_agent_terminate"); }

VYR_STANDIN(int32_t, channel_agent_event_handler,
            (int32_t path, uint32_t event, uint32_t length, const void* payload)) {
  return step("channel_agent_event_handler", path, event, length, payload);
}

VYR_STANDIN(int32_t, channel_agent_handle_to_path, (uint32_t handle, int32_t* row, uint32_t which)) {
  clear_outputs(row);
  return step("channel_agent_handle_to_path", handle, row, which);
}

VYR_STANDIN(uint32_t, channel_agent_get_cm_handle, (int32_t row)) {
  return static_cast<uint32_t>(step("channel_agent_get_cm_handle", row));
}

VYR_STANDIN(int32_t, channel_agent_attach_path, (const PathSource& source)) { return step("channel_agent_attach_path", source.path); }

VYR_STANDIN(int32_t, channel_agent_get_current_channel, (int32_t path, CmChannelKey* channel)) {
  clear_outputs(channel);
  return step("channel_agent_get_current_channel", path, channel);
}

VYR_STANDIN(int32_t, channel_agent_is_digital, (int32_t path, int32_t major, int32_t minor, int32_t* digital)) {
  clear_outputs(digital);
  return step("channel_agent_is_digital", path, major, minor, digital);
}

// The tune, stop, state, rating, blocking and monitor entries that the
// middleware API, the streaming agent and the event database's agent call.
VYR_STANDIN(int32_t, channel_agent_tune,
            (int32_t path, int32_t major, int32_t minor, int32_t temporary, int32_t force)) {
  return step("channel_agent_tune", path, major, minor, temporary, force);
}
VYR_STANDIN(int32_t, channel_agent_stop, (int32_t path)) { return step("channel_agent_stop", path); }
VYR_STANDIN(int32_t, channel_agent_rating, (int32_t path, int32_t allowed)) { return step("channel_agent_rating", path, allowed); }
VYR_STANDIN(int32_t, channel_agent_is_analog, (int32_t path, int32_t major, int32_t minor, int32_t* analog)) {
  clear_outputs(analog);
  return step("channel_agent_is_analog", path, major, minor, analog);
}
VYR_STANDIN(int32_t, channel_agent_get_path_state, (int32_t path, uint32_t* flags)) {
  clear_outputs(flags);
  return step("channel_agent_get_path_state", path, flags);
}
VYR_STANDIN(int32_t, channel_agent_get_scan_status, (uint32_t* word)) {
  clear_outputs(word);
  return step("channel_agent_get_scan_status", word);
}
VYR_STANDIN(int32_t, channel_agent_update_blocking, (int32_t path, int32_t enabled)) {
  return step("channel_agent_update_blocking", path, enabled);
}
VYR_STANDIN(int32_t, channel_agent_set_monitor_mode, (int32_t path, uint32_t mode)) {
  return step("channel_agent_set_monitor_mode", path, mode);
}
VYR_STANDIN(void, channel_agent_note_key_activity, ()) { step("channel_agent_note_key_activity"); }
// The records are the caller's: their words are recorded.
VYR_STANDIN(int32_t, channel_agent_store_channel_data,
            (int32_t path, int32_t major, int32_t minor, const uint32_t pids[3], uint32_t video_kind,
             uint32_t audio_kind, uint32_t audio_index)) {
  const uint32_t audio = pids ? pids[0] : 0, video = pids ? pids[1] : 0, pcr = pids ? pids[2] : 0;
  return step("channel_agent_store_channel_data", path, major, minor, audio, video, pcr, video_kind, audio_kind,
              audio_index);
}
VYR_STANDIN(int32_t, channel_agent_store_resolution,
            (int32_t path, int32_t major, int32_t minor, uint32_t width, uint32_t height, int32_t interlaced)) {
  return step("channel_agent_store_resolution", path, major, minor, width, height, interlaced);
}

VYR_STANDIN(void, qe_process_acquiring_event, (int32_t path, int32_t event)) { step("qe_process_acquiring_event", path, event); }
