// Empty steps of the middleware until their services are built (see
// tmw_pending.h).
#include "tvapp/TMW/tmw_pending.h"

#include "platform/steps/step_journal.h"
#include "platform/steps/step_outputs.h"
#include "tvapp/TMW/CM/cm.h"
#include "tvapp/TMW/QE/agent_cc.h"
#include "tvapp/TMW/QE/agent_channel.h"
#include "tvapp/TMW/PSIP/si_oob.h"
#include "tvapp/TMW/QE/agent_pod.h"
#include "tvapp/TMW/QE/agent_psip.h"
#include "tvapp/TMW/QE/agent_standby.h"
#include "tvapp/TMW/QE/agent_streaming.h"
#include "tvapp/TMW/QE/tmw_api_types.h"
#include "tvapp/media/ddm/ddm_agent.h"

using steps::clear_buffer;
using steps::clear_outputs;
using steps::step;

// ---- API entries of the families built later -------------------------------------------------


// ---- Standby agent ----------------------------------------------------------------------------

// The step keeps the one word the running set needs: the set starts in
// standby at the agent's start, and each standby call toggles it once the
// agent has started. The word is what an unscripted query reports.
namespace {
int32_t g_standby_started = 0;
int32_t g_standby = 0;
}  // namespace

void standby_agent_init(uint32_t handle) {
  g_standby_started = 1;
  g_standby = 1;
  step("standby_agent_init", handle);
}
int32_t standby_agent_is_standby(int32_t* standby) {
  clear_outputs(standby);
  if (standby) *standby = g_standby;
  return steps::step_or(g_standby, "standby_agent_is_standby", standby);
}
void standby_agent_standby() {
  if (g_standby_started) g_standby = g_standby ? 0 : 1;
  step("standby_agent_standby");
}
void standby_agent_HostForget() {
  g_standby_started = 0;
  g_standby = 0;
}

// ---- Channel agent: signal monitors ------------------------------------------

int32_t channel_agent_signal_monitor(int32_t path, uint32_t request) {
  return step("channel_agent_signal_monitor", path, request);
}
int32_t channel_agent_set_monitor_mode(int32_t path, uint32_t mode) {
  return step("channel_agent_set_monitor_mode", path, mode);
}
void channel_agent_note_key_activity() { step("channel_agent_note_key_activity"); }
void channel_agent_swap_monitor_paths() { step("channel_agent_swap_monitor_paths"); }
int32_t channel_agent_monitor_start(int32_t path) { return step("channel_agent_monitor_start", path); }
void channel_agent_monitor_end(int32_t path) { step("channel_agent_monitor_end", path); }
void channel_agent_monitor_wake(int32_t path) { step("channel_agent_monitor_wake", path); }
void channel_agent_monitor_reset_paths() { step("channel_agent_monitor_reset_paths"); }

// ---- What the channel agent asks of the PSIP and streaming agents -----------------------------

int32_t psip_agent_set_current_channel(int32_t path, uint32_t transaction, int32_t major, int32_t minor) {
  return step("psip_agent_set_current_channel", path, transaction, major, minor);
}
int32_t psip_agent_alert_active(int32_t path) { return step("psip_agent_alert_active", path); }

// ---- CableCARD agent ------------------------------------------------------------------------

int32_t pod_agent_init(uint32_t handle) { return step("pod_agent_init", handle); }
int32_t pod_agent_terminate() { return step("pod_agent_terminate"); }
int32_t pod_agent_event_handler(int32_t path, uint32_t event, uint32_t length, const void* payload) {
  return step("pod_agent_event_handler", path, event, length, payload);
}
uint32_t pod_agent_get_handle(int32_t row) { return static_cast<uint32_t>(step("pod_agent_get_handle", row)); }
int32_t pod_agent_handle_to_path(uint32_t handle, int32_t* row, uint32_t which) {
  clear_outputs(row);
  return step("pod_agent_handle_to_path", handle, row, which);
}

// ---- PSIP agent -----------------------------------------------------------------------------

int32_t psip_agent_acquire_pids(SiProgramRecord** pids) {
  clear_outputs(pids);
  return step("psip_agent_acquire_pids", pids);
}
int32_t psip_agent_get_event_info(int32_t path, TMW_EVENT_INFO** info) {
  clear_outputs(info);
  return step("psip_agent_get_event_info", path, info);
}
int32_t psip_agent_stop(int32_t path, uint32_t value) { return step("psip_agent_stop", path, value); }
void psip_agent_swap_paths() { step("psip_agent_swap_paths"); }

int32_t psip_agent_init(uint32_t handle) { return step("psip_agent_init", handle); }
int32_t psip_agent_terminate() { return step("psip_agent_terminate"); }
int32_t psip_agent_event_handler(int32_t path, uint32_t event, uint32_t length, const void* payload) {
  return step("psip_agent_event_handler", path, event, length, payload);
}
uint32_t psip_agent_get_handle(int32_t row) { return static_cast<uint32_t>(step("psip_agent_get_handle", row)); }
int32_t psip_agent_handle_to_path(uint32_t handle, int32_t* row, uint32_t which) {
  clear_outputs(row);
  return step("psip_agent_handle_to_path", handle, row, which);
}
int32_t psip_agent_set_input_path(int32_t path) { return step("psip_agent_set_input_path", path); }
int32_t psip_agent_stub() { return step("psip_agent_stub"); }

// ---- The out-of-band table source and the CableCARD manager's hook (PSIP/si_oob.h) ---------

uint32_t si_oob_open(uint32_t psip, SiOobTableHook table, SiOobTableHook status, SiOobTableHook error,
                     uint32_t* source) {
  clear_outputs(source);
  return static_cast<uint32_t>(step("si_oob_open", psip, table, status, error, source));
}
uint32_t si_oob_close(uint32_t source) { return static_cast<uint32_t>(step("si_oob_close", source)); }
uint32_t si_oob_reset(uint32_t source) { return static_cast<uint32_t>(step("si_oob_reset", source)); }
uint32_t si_oob_enable(uint32_t source, uint32_t enable) {
  return static_cast<uint32_t>(step("si_oob_enable", source, enable));
}
uint32_t si_oob_stop(uint32_t source) { return static_cast<uint32_t>(step("si_oob_stop", source)); }
uint32_t si_oob_table_received(uint32_t source, uint32_t table, uint32_t size, uint32_t data) {
  return static_cast<uint32_t>(step("si_oob_table_received", source, table, size, data));
}
uint32_t si_oob_set_current_channel(uint32_t source, uint32_t transaction, int32_t major, int32_t minor,
                                    uint16_t program_number, uint16_t source_id) {
  return static_cast<uint32_t>(
      step("si_oob_set_current_channel", source, transaction, major, minor, program_number, source_id));
}
uint32_t si_oob_get_ratings(uint32_t source, void** record) {
  clear_outputs(record);
  return static_cast<uint32_t>(step("si_oob_get_ratings", source, record));
}
uint32_t si_oob_get_cc_services(uint32_t source, uint16_t source_id, void** record) {
  clear_outputs(record);
  return static_cast<uint32_t>(step("si_oob_get_cc_services", source, source_id, record));
}
uint32_t si_oob_get_system_time(uint32_t source, void** record) {
  clear_outputs(record);
  return static_cast<uint32_t>(step("si_oob_get_system_time", source, record));
}
uint32_t si_oob_register_callback(uint32_t source, uint32_t kind, SiNotifyCallback callback, void* user) {
  return static_cast<uint32_t>(step("si_oob_register_callback", source, kind, callback, user));
}
// The maps' words are the caller's, zeroed by it: nothing is written.
uint32_t si_oob_frequency_map(uint32_t source, uint32_t* frequencies) {
  return static_cast<uint32_t>(step("si_oob_frequency_map", source, static_cast<const uint32_t*>(frequencies)));
}
uint32_t si_oob_modulation_map(uint32_t source, uint32_t* modulations) {
  return static_cast<uint32_t>(step("si_oob_modulation_map", source, static_cast<const uint32_t*>(modulations)));
}
int32_t PODM_NotifySiTable(uint32_t handle, uint32_t table, uint32_t size, void* data) {
  return step("PODM_NotifySiTable", handle, table, size, static_cast<const void*>(data));
}

// ---- The other agents' entries that the streaming agent calls ---------------------------------
// The records handed in are recorded by value: they are the caller's and
// gone by the time a test looks.

int32_t pod_agent_set_current_program(CmChannelKey channel, const uint8_t* pmt, uint32_t pmt_size,
                                      const uint16_t* pids, uint32_t count) {
  const uint32_t video = pids ? pids[0] : 0, audio = pids ? pids[1] : 0, pcr = pids ? pids[2] : 0;
  return step("pod_agent_set_current_program", channel, pmt, pmt_size, video, audio, pcr, count);
}

