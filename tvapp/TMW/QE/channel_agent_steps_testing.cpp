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

}  // extern "C"
