// Board control's life-cycle, clock, timer, output and display entries and
// the engine's start-up steps as the middleware API frame's tests see them:
// recorded stand-ins (tmw_api_testing.h); the real-time clock is the
// fixture's word (set_rtc), which BCM_SetRtcTime writes.
#include "tvapp/TMW/QE/testing/tmw_api_testing.h"

#include "platform/steps/step_journal.h"
#include "platform/steps/step_outputs.h"
#include "platform/testing/standin.h"
#include "tvapp/BCM/base/bcm_records.h"

VYR_STANDIN(int32_t, BCM_Init, ()) { return steps::step("BCM_Init"); }
VYR_STANDIN(int32_t, BCM_Wakeup, ()) { return steps::step("BCM_Wakeup"); }
VYR_STANDIN(int32_t, BCM_Standby, ()) { return steps::step("BCM_Standby"); }
VYR_STANDIN(int32_t, BCM_SetDST, (uint32_t time, uint32_t step)) { return steps::step_or(1, "BCM_SetDST", time, step); }
VYR_STANDIN(int32_t, BCM_SetTimer, (uint32_t id, uint32_t a, uint32_t b, uint32_t c, uint32_t d)) {
  return steps::step("BCM_SetTimer", id, a, b, c, d);
}
VYR_STANDIN(int32_t, BCM_GetRtcTime, (uint32_t* seconds)) {
  if (seconds) *seconds = apitest::rtc();
  return steps::step("BCM_GetRtcTime");
}
VYR_STANDIN(int32_t, BCM_SetRtcTime, (uint32_t seconds)) {
  apitest::set_rtc(seconds);
  return steps::step("BCM_SetRtcTime", seconds);
}
VYR_STANDIN(int32_t, BCM_GetOutputConfig, (uint32_t destinations, BcmOutputConfig* config)) {
  steps::clear_outputs(config);
  return steps::step("BCM_GetOutputConfig", destinations, config);
}
VYR_STANDIN(void, bcm_panel_SetPower, (uint32_t on)) { steps::step("bcm_panel_SetPower", on); }
VYR_STANDIN(int32_t, BCM_SetDisplayPower, (uint32_t on)) { return steps::step("BCM_SetDisplayPower", on); }
VYR_STANDIN(int32_t, BCM_SetPowerOffReason, (uint32_t reason)) { return steps::step("BCM_SetPowerOffReason", reason); }
VYR_STANDIN(int32_t, BCM_NotifyChannelStatus, (uint32_t state, uint32_t major, uint32_t minor)) {
  return steps::step("BCM_NotifyChannelStatus", state, major, minor);
}

// The engine's start-up steps that TMW_Init calls, recorded.
VYR_STANDIN(int32_t, nvs_agent_init, (uint32_t handle)) {
  return steps::step("nvs_agent_init", handle);
}
VYR_STANDIN(int32_t, profile_agent_init, (uint32_t handle)) { return steps::step("profile_agent_init", handle); }
VYR_STANDIN(int32_t, tmw_initialize, ()) { return steps::step("tmw_initialize"); }
VYR_STANDIN(int32_t, tmw_terminate, ()) { return steps::step("tmw_terminate"); }
