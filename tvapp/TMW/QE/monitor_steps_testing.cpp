// The signal monitors as recorded stand-ins, for the channel agent's tests,
// which describe the monitors' part themselves: link-time wrappers
// (TMW_SIGNAL_MONITOR_STEPS in CMakeLists.txt) send the calls into the
// journal of steps.
#include <cstdint>

#include "platform/steps/step_journal.h"

using steps::step;

extern "C" {

int32_t __wrap__Z28channel_agent_signal_monitorij(int32_t path, uint32_t request) {
  return step("channel_agent_signal_monitor", path, request);
}
int32_t __wrap__Z27channel_agent_monitor_starti(int32_t path) { return step("channel_agent_monitor_start", path); }
void __wrap__Z25channel_agent_monitor_endi(int32_t path) { step("channel_agent_monitor_end", path); }
void __wrap__Z26channel_agent_monitor_wakei(int32_t path) { step("channel_agent_monitor_wake", path); }
void __wrap__Z33channel_agent_monitor_reset_pathsv() { step("channel_agent_monitor_reset_paths"); }
int32_t __wrap__Z30channel_agent_set_monitor_modeij(int32_t path, uint32_t mode) {
  return step("channel_agent_set_monitor_mode", path, mode);
}
void __wrap__Z32channel_agent_swap_monitor_pathsv() { step("channel_agent_swap_monitor_paths"); }
void __wrap__Z31channel_agent_note_key_activityv() { step("channel_agent_note_key_activity"); }

}  // extern "C"
