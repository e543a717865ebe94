// The PSIP, CableCARD and standby agents as recorded stand-ins, for the
// tests of the parts that call them and describe their answers themselves
// (the engine frame, the source, channel and streaming agents, the API, the
// channel map, the PSIP service and the event database): link-time wrappers
// (tmw_engine_agents_as_steps in CMakeLists.txt) send the calls into the
// journal of steps, answering and filling what a test scripts.
#include <cstdint>

#include "platform/steps/step_journal.h"
#include "platform/steps/step_outputs.h"
#include "platform/testing/standin.h"
#include "tvapp/TMW/CM/cm.h"
#include "tvapp/TMW/PSIP/si_program.h"
#include "tvapp/TMW/QE/agents/agent_source.h"
#include "tvapp/TMW/QE/api/tmw_api_types.h"

using steps::clear_outputs;
using steps::step;

namespace {
// The one word the running set needs: the set starts in standby at the
// agent's start, and each standby call toggles it once the agent has
// started. The word is what an unscripted query reports.
int32_t g_standby_started = 0;
int32_t g_standby = 0;
}  // namespace

// ---- Standby agent ----------------------------------------------------------------------------

VYR_STANDIN(void, standby_agent_init, (uint32_t handle)) {
  g_standby_started = 1;
  g_standby = 1;
  step("standby_agent_init", handle);
}
VYR_STANDIN(int32_t, standby_agent_is_standby, (int32_t* standby)) {
  clear_outputs(standby);
  if (standby) *standby = g_standby;
  return steps::step_or(g_standby, "standby_agent_is_standby", standby);
}
VYR_STANDIN(void, standby_agent_standby, ()) {
  if (g_standby_started) g_standby = g_standby ? 0 : 1;
  step("standby_agent_standby");
}
VYR_STANDIN(void, standby_agent_HostForget, ()) {
  g_standby_started = 0;
  g_standby = 0;
}

// ---- PSIP agent -------------------------------------------------------------------------------

VYR_STANDIN(int32_t, psip_agent_init, (uint32_t handle)) {
  return step("psip_agent_init", handle);
}
VYR_STANDIN(int32_t, psip_agent_terminate, ()) { return step("psip_agent_terminate"); }
VYR_STANDIN(int32_t, psip_agent_standby, (int32_t enable)) { return step("psip_agent_standby", enable); }
VYR_STANDIN(int32_t, psip_agent_event_handler, (int32_t path, uint32_t event, uint32_t length, const void* payload)) {
  return step("psip_agent_event_handler", path, event, length, payload);
}
VYR_STANDIN(uint32_t, psip_agent_get_handle, (int32_t row)) { return static_cast<uint32_t>(step("psip_agent_get_handle", row)); }
VYR_STANDIN(int32_t, psip_agent_handle_to_path, (uint32_t handle, int32_t* row, uint32_t which)) {
  clear_outputs(row);
  return step("psip_agent_handle_to_path", handle, row, which);
}
VYR_STANDIN(int32_t, psip_agent_set_input_path, (const PathSource& source)) { return step("psip_agent_set_input_path", source.path); }
VYR_STANDIN(int32_t, psip_agent_stub, ()) { return step("psip_agent_stub"); }
VYR_STANDIN(int32_t, psip_agent_acquire_pids, (SiProgramRecord** pids)) {
  clear_outputs(pids);
  return step("psip_agent_acquire_pids", pids);
}
VYR_STANDIN(int32_t, psip_agent_get_event_info, (int32_t path, TMW_EVENT_INFO** info)) {
  clear_outputs(info);
  return step("psip_agent_get_event_info", path, info);
}
VYR_STANDIN(int32_t, psip_agent_stop, (int32_t path, uint32_t value)) { return step("psip_agent_stop", path, value); }
VYR_STANDIN(void, psip_agent_swap_paths, ()) { step("psip_agent_swap_paths"); }
VYR_STANDIN(int32_t, psip_agent_set_current_channel,
            (int32_t path, uint32_t transaction, int32_t major, int32_t minor)) {
  return step("psip_agent_set_current_channel", path, transaction, major, minor);
}
VYR_STANDIN(int32_t, psip_agent_alert_active, (int32_t path)) { return step("psip_agent_alert_active", path); }
VYR_STANDIN(int32_t, psip_agent_pod_inserted, ()) { return step("psip_agent_pod_inserted"); }

// ---- CableCARD agent ----------------------------------------------------------------------------

VYR_STANDIN(int32_t, pod_agent_init, (uint32_t handle)) {
  return step("pod_agent_init", handle);
}
VYR_STANDIN(int32_t, pod_agent_terminate, ()) { return step("pod_agent_terminate"); }
VYR_STANDIN(int32_t, pod_agent_standby, (int32_t enable)) { return step("pod_agent_standby", enable); }
VYR_STANDIN(int32_t, pod_agent_event_handler, (int32_t path, uint32_t event, uint32_t length, const void* payload)) {
  return step("pod_agent_event_handler", path, event, length, payload);
}
VYR_STANDIN(uint32_t, pod_agent_get_handle, (int32_t row)) { return static_cast<uint32_t>(step("pod_agent_get_handle", row)); }
VYR_STANDIN(int32_t, pod_agent_handle_to_path, (uint32_t handle, int32_t* row, uint32_t which)) {
  clear_outputs(row);
  return step("pod_agent_handle_to_path", handle, row, which);
}
