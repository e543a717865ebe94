// The channel agent as a recorded stand-in, for the tests of the engine
// frame, the source agent and the channel map, which describe the agent's
// answers themselves: link-time wrappers (see CMakeLists.txt) send the
// calls of the agent's start, end, event handler, handle mapping, path
// binding and channel queries into the journal of steps instead of the
// agent, answering and filling what a test scripts.
#include <cstdint>

#include "platform/steps/step_journal.h"
#include "platform/steps/step_outputs.h"
#include "tvapp/TMW/CM/cm.h"

using steps::clear_outputs;
using steps::step;

extern "C" {

int32_t __wrap__Z18channel_agent_initPKj(const uint32_t* handles) { return step("channel_agent_init", handles); }

int32_t __wrap__Z23channel_agent_terminatev() { return step("channel_agent_terminate"); }

int32_t __wrap__Z27channel_agent_event_handlerijjPKv(int32_t path, uint32_t event, uint32_t length,
                                                     const void* payload) {
  return step("channel_agent_event_handler", path, event, length, payload);
}

int32_t __wrap__Z28channel_agent_handle_to_pathjPij(uint32_t handle, int32_t* row, uint32_t which) {
  clear_outputs(row);
  return step("channel_agent_handle_to_path", handle, row, which);
}

uint32_t __wrap__Z27channel_agent_get_cm_handlei(int32_t row) {
  return static_cast<uint32_t>(step("channel_agent_get_cm_handle", row));
}

int32_t __wrap__Z25channel_agent_attach_pathi(int32_t path) { return step("channel_agent_attach_path", path); }

int32_t __wrap__Z33channel_agent_get_current_channeliP12CmChannelKey(int32_t path, CmChannelKey* channel) {
  clear_outputs(channel);
  return step("channel_agent_get_current_channel", path, channel);
}

int32_t __wrap__Z24channel_agent_is_digitaliiiPi(int32_t path, int32_t major, int32_t minor, int32_t* digital) {
  clear_outputs(digital);
  return step("channel_agent_is_digital", path, major, minor, digital);
}

// The tune, stop, state, rating, blocking and monitor entries that the
// middleware API, the streaming agent and the event database's agent call.
int32_t __wrap__Z18channel_agent_tuneiiiii(int32_t path, int32_t major, int32_t minor, int32_t temporary,
                                           int32_t force) {
  return step("channel_agent_tune", path, major, minor, temporary, force);
}
int32_t __wrap__Z18channel_agent_stopi(int32_t path) { return step("channel_agent_stop", path); }
int32_t __wrap__Z20channel_agent_ratingii(int32_t path, int32_t allowed) {
  return step("channel_agent_rating", path, allowed);
}
int32_t __wrap__Z23channel_agent_is_analogiiiPi(int32_t path, int32_t major, int32_t minor, int32_t* analog) {
  clear_outputs(analog);
  return step("channel_agent_is_analog", path, major, minor, analog);
}
int32_t __wrap__Z28channel_agent_get_path_stateiPj(int32_t path, uint32_t* flags) {
  clear_outputs(flags);
  return step("channel_agent_get_path_state", path, flags);
}
int32_t __wrap__Z29channel_agent_get_scan_statusPj(uint32_t* word) {
  clear_outputs(word);
  return step("channel_agent_get_scan_status", word);
}
int32_t __wrap__Z29channel_agent_update_blockingii(int32_t path, int32_t enabled) {
  return step("channel_agent_update_blocking", path, enabled);
}
int32_t __wrap__Z30channel_agent_set_monitor_modeij(int32_t path, uint32_t mode) {
  return step("channel_agent_set_monitor_mode", path, mode);
}
void __wrap__Z31channel_agent_note_key_activityv() { step("channel_agent_note_key_activity"); }
// The records are the caller's: their words are recorded.
int32_t __wrap__Z32channel_agent_store_channel_dataiiiPKjjjj(int32_t path, int32_t major, int32_t minor,
                                                             const uint32_t pids[3], uint32_t video_kind,
                                                             uint32_t audio_kind, uint32_t audio_index) {
  const uint32_t audio = pids ? pids[0] : 0, video = pids ? pids[1] : 0, pcr = pids ? pids[2] : 0;
  return step("channel_agent_store_channel_data", path, major, minor, audio, video, pcr, video_kind, audio_kind,
              audio_index);
}
int32_t __wrap__Z30channel_agent_store_resolutioniiijji(int32_t path, int32_t major, int32_t minor, uint32_t width,
                                                        uint32_t height, int32_t interlaced) {
  return step("channel_agent_store_resolution", path, major, minor, width, height, interlaced);
}

void __wrap__Z26qe_process_acquiring_eventii(int32_t path, int32_t event) {
  step("qe_process_acquiring_event", path, event);
}

}  // extern "C"
