// The PSIP, CableCARD and standby agents as recorded stand-ins, for the
// tests of the parts that call them and describe their answers themselves
// (the engine frame, the source, channel and streaming agents, the API, the
// channel map, the PSIP service and the event database): link-time wrappers
// (tmw_engine_agents_as_steps in CMakeLists.txt) send the calls into the
// journal of steps, answering and filling what a test scripts.
#include <cstdint>

#include "platform/steps/step_journal.h"
#include "platform/steps/step_outputs.h"
#include "tvapp/TMW/CM/cm.h"
#include "tvapp/TMW/PSIP/si_program.h"
#include "tvapp/TMW/QE/tmw_api_types.h"

using steps::clear_outputs;
using steps::step;

namespace {
// The one word the running set needs: the set starts in standby at the
// agent's start, and each standby call toggles it once the agent has
// started. The word is what an unscripted query reports.
int32_t g_standby_started = 0;
int32_t g_standby = 0;
}  // namespace

extern "C" {

// ---- Standby agent ----------------------------------------------------------------------------

void __wrap__Z18standby_agent_initj(uint32_t handle) {
  g_standby_started = 1;
  g_standby = 1;
  step("standby_agent_init", handle);
}
int32_t __wrap__Z24standby_agent_is_standbyPi(int32_t* standby) {
  clear_outputs(standby);
  if (standby) *standby = g_standby;
  return steps::step_or(g_standby, "standby_agent_is_standby", standby);
}
void __wrap__Z21standby_agent_standbyv() {
  if (g_standby_started) g_standby = g_standby ? 0 : 1;
  step("standby_agent_standby");
}
void __wrap__Z24standby_agent_HostForgetv() {
  g_standby_started = 0;
  g_standby = 0;
}

// ---- PSIP agent -------------------------------------------------------------------------------

int32_t __wrap__Z15psip_agent_initj(uint32_t handle) { return step("psip_agent_init", handle); }
int32_t __wrap__Z20psip_agent_terminatev() { return step("psip_agent_terminate"); }
int32_t __wrap__Z18psip_agent_standbyi(int32_t enable) { return step("psip_agent_standby", enable); }
int32_t __wrap__Z24psip_agent_event_handlerijjPKv(int32_t path, uint32_t event, uint32_t length,
                                                  const void* payload) {
  return step("psip_agent_event_handler", path, event, length, payload);
}
uint32_t __wrap__Z21psip_agent_get_handlei(int32_t row) {
  return static_cast<uint32_t>(step("psip_agent_get_handle", row));
}
int32_t __wrap__Z25psip_agent_handle_to_pathjPij(uint32_t handle, int32_t* row, uint32_t which) {
  clear_outputs(row);
  return step("psip_agent_handle_to_path", handle, row, which);
}
int32_t __wrap__Z25psip_agent_set_input_pathi(int32_t path) { return step("psip_agent_set_input_path", path); }
int32_t __wrap__Z15psip_agent_stubv() { return step("psip_agent_stub"); }
int32_t __wrap__Z23psip_agent_acquire_pidsPP15SiProgramRecord(SiProgramRecord** pids) {
  clear_outputs(pids);
  return step("psip_agent_acquire_pids", pids);
}
int32_t __wrap__Z25psip_agent_get_event_infoiPP14TMW_EVENT_INFO(int32_t path, TMW_EVENT_INFO** info) {
  clear_outputs(info);
  return step("psip_agent_get_event_info", path, info);
}
int32_t __wrap__Z15psip_agent_stopij(int32_t path, uint32_t value) { return step("psip_agent_stop", path, value); }
void __wrap__Z21psip_agent_swap_pathsv() { step("psip_agent_swap_paths"); }
int32_t __wrap__Z30psip_agent_set_current_channelijii(int32_t path, uint32_t transaction, int32_t major,
                                                       int32_t minor) {
  return step("psip_agent_set_current_channel", path, transaction, major, minor);
}
int32_t __wrap__Z23psip_agent_alert_activei(int32_t path) { return step("psip_agent_alert_active", path); }
int32_t __wrap__Z23psip_agent_pod_insertedv() { return step("psip_agent_pod_inserted"); }

// ---- CableCARD agent ----------------------------------------------------------------------------

int32_t __wrap__Z14pod_agent_initj(uint32_t handle) { return step("pod_agent_init", handle); }
int32_t __wrap__Z19pod_agent_terminatev() { return step("pod_agent_terminate"); }
int32_t __wrap__Z17pod_agent_standbyi(int32_t enable) { return step("pod_agent_standby", enable); }
int32_t __wrap__Z23pod_agent_event_handlerijjPKv(int32_t path, uint32_t event, uint32_t length,
                                                 const void* payload) {
  return step("pod_agent_event_handler", path, event, length, payload);
}
uint32_t __wrap__Z20pod_agent_get_handlei(int32_t row) {
  return static_cast<uint32_t>(step("pod_agent_get_handle", row));
}
int32_t __wrap__Z24pod_agent_handle_to_pathjPij(uint32_t handle, int32_t* row, uint32_t which) {
  clear_outputs(row);
  return step("pod_agent_handle_to_path", handle, row, which);
}

}  // extern "C"
