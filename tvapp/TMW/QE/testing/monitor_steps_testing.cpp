// The signal monitors as recorded stand-ins, for the channel agent's tests,
// which describe the monitors' part themselves: stand-ins
// (platform/testing/standin.h) send the calls into the journal of steps.
#include <cstdint>

#include "platform/steps/step_journal.h"
#include "platform/testing/standin.h"

using steps::step;

VYR_STANDIN(int32_t, channel_agent_signal_monitor, (int32_t path, uint32_t request)) {
  return step("channel_agent_signal_monitor", path, request);
}
VYR_STANDIN(int32_t, channel_agent_monitor_start, (int32_t path)) { return step("channel_agent_monitor_start", path); }
VYR_STANDIN(void, channel_agent_monitor_end, (int32_t path)) { step("channel_agent_monitor_end", path); }
VYR_STANDIN(void, channel_agent_monitor_wake, (int32_t path)) { step("channel_agent_monitor_wake", path); }
VYR_STANDIN(void, channel_agent_monitor_reset_paths, ()) { step("channel_agent_monitor_reset_paths"); }
VYR_STANDIN(int32_t, channel_agent_set_monitor_mode, (int32_t path, uint32_t mode)) {
  return step("channel_agent_set_monitor_mode", path, mode);
}
VYR_STANDIN(void, channel_agent_swap_monitor_paths, ()) { step("channel_agent_swap_monitor_paths"); }
VYR_STANDIN(void, channel_agent_note_key_activity, ()) { step("channel_agent_note_key_activity"); }
