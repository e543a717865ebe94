// The PSIP service's entries as recorded steps, for the tests of the
// middleware's parts that call the service (the channel map's tune job,
// the source agent) and play it themselves.
#include "platform/steps/step_journal.h"
#include "platform/steps/step_outputs.h"
#include "tvapp/TMW/PSIP/psip.h"

using steps::clear_outputs;
using steps::step;

int32_t PSIP_GetStatus(uint32_t handle, uint32_t* value1, uint32_t* value2) {
  clear_outputs(value1, value2);
  return step("PSIP_GetStatus", handle, value1, value2);
}
// The queries of the PSIP agent's rating verdict and table refresh.
int32_t PSIP_GetEventRatings(uint32_t handle, uint8_t* count, void** record) {
  clear_outputs(count, record);
  return step("PSIP_GetEventRatings", handle, count, record);
}
int32_t PSIP_Request12(uint32_t handle) { return step("PSIP_Request12", handle); }
int32_t PSIP_StartAcquisition(uint32_t handle, int32_t tune, int32_t vct_selection, uint16_t physical_channel) {
  return step("PSIP_StartAcquisition", handle, tune, vct_selection, physical_channel);
}
int32_t PSIP_StopAcquisition(uint32_t handle) { return step("PSIP_StopAcquisition", handle); }
int32_t PSIP_SetCurrentChannel(uint32_t handle, int32_t transaction, int32_t major, int32_t minor) {
  return step("PSIP_SetCurrentChannel", handle, transaction, major, minor);
}
int32_t PSIP_Timeout(uint32_t handle, int32_t* timeout) {
  clear_outputs(timeout);
  return step("PSIP_Timeout", handle, timeout);
}

// The entries the PSIP agent calls.
int32_t PSIP_Initialize(uint32_t* handle, int32_t instance) {
  clear_outputs(handle);
  return step("PSIP_Initialize", handle, instance);
}
int32_t PSIP_Configure(uint32_t handle, ACE_DIGITAL_SOURCE_SETTINGS settings, PSIP_PIPE pipe) {
  return step("PSIP_Configure", handle, settings, pipe);
}
int32_t PSIP_Terminate(uint32_t handle) { return step("PSIP_Terminate", handle); }
int32_t PSIP_Standby(uint32_t handle, int32_t enable) { return step("PSIP_Standby", handle, enable); }
int32_t PSIP_GetProgramPIDs(uint32_t handle, void** record) {
  clear_outputs(record);
  return step("PSIP_GetProgramPIDs", handle, record);
}
int32_t PSIP_GetCurrentEventInformation(uint32_t handle, void** record) {
  clear_outputs(record);
  return step("PSIP_GetCurrentEventInformation", handle, record);
}
int32_t PSIP_PODPresent(uint32_t handle, int32_t present) { return step("PSIP_PODPresent", handle, present); }
