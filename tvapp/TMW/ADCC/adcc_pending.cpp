// The closed-caption module's entries as empty steps until the module is
// built: each records its call in the journal of empty steps
// (platform/steps/step_journal.h), clears the out-values it is given and
// answers (and fills) what a test scripts, else 0. The records handed in
// are recorded by value where the agent builds them.
#include "tvapp/TMW/ADCC/adcc.h"

#include "platform/steps/step_journal.h"
#include "platform/steps/step_outputs.h"

using steps::clear_outputs;
using steps::step;

int32_t ADCC_Initialize(uint32_t a, uint32_t b, uint32_t c, const ADCC_INSTANCE_CONFIG* config, uint32_t* handle) {
  clear_outputs(handle);
  const ADCC_INSTANCE_CONFIG words = config ? *config : ADCC_INSTANCE_CONFIG{};
  return step("ADCC_Initialize", a, b, c, words, handle);
}
int32_t ADCC_Terminate(uint32_t handle) { return step("ADCC_Terminate", handle); }
int32_t ADCC_SetDecodeConfig(uint32_t handle, const ADCC_DECODE_CONFIG* config) {
  const ADCC_DECODE_CONFIG words = config ? *config : ADCC_DECODE_CONFIG{};
  return step("ADCC_SetDecodeConfig", handle, words);
}
int32_t ADCC_StopDecode(uint32_t handle) { return step("ADCC_StopDecode", handle); }
int32_t ADCC_SetRenderState(uint32_t handle, uint32_t state) { return step("ADCC_SetRenderState", handle, state); }
int32_t ADCC_GetRenderState(uint32_t handle, uint32_t* state) {
  clear_outputs(state);
  return step("ADCC_GetRenderState", handle, state);
}
int32_t ADCC_GetCurrentRenderState(uint32_t handle, uint32_t* state) {
  clear_outputs(state);
  return step("ADCC_GetCurrentRenderState", handle, state);
}
int32_t ADCC_Set708RenderState(uint32_t handle, uint32_t mode) { return step("ADCC_Set708RenderState", handle, mode); }
int32_t ADCC_Get708RenderState(uint32_t handle, uint32_t* mode) {
  clear_outputs(mode);
  return step("ADCC_Get708RenderState", handle, mode);
}
int32_t ADCC_SetActiveService(uint32_t handle, int32_t digital, uint32_t service, int32_t store) {
  return step("ADCC_SetActiveService", handle, digital, service, store);
}
int32_t ADCC_GetActiveService(uint32_t handle, int32_t digital, uint32_t* service) {
  clear_outputs(service);
  return step("ADCC_GetActiveService", handle, digital, service);
}
int32_t ADCC_SetUserPreferences(uint32_t item, int32_t value) { return step("ADCC_SetUserPreferences", item, value); }
int32_t ADCC_GetUserPreferences(uint32_t item, int32_t* value) {
  clear_outputs(value);
  return step("ADCC_GetUserPreferences", item, value);
}
int32_t ADCC_SetCaptionDescriptors(uint32_t handle, const void* services) {
  return step("ADCC_SetCaptionDescriptors", handle, services);
}
int32_t ADCC_SetVideoProperties(uint32_t handle, const void* properties) {
  return step("ADCC_SetVideoProperties", handle, properties);
}
int32_t ADCC_SetCaptionAspectRatio(uint32_t aspect) { return step("ADCC_SetCaptionAspectRatio", aspect); }
int32_t ADCC_ShowExpletives(int32_t show) { return step("ADCC_ShowExpletives", show); }
int32_t ADCC_Set608InjectionState(uint32_t handle, int32_t enable, uint32_t word1, uint32_t word2) {
  return step("ADCC_Set608InjectionState", handle, enable, word1, word2);
}
int32_t ADCC_ShowSampleText(uint32_t handle, int32_t enable, uint32_t row) {
  return step("ADCC_ShowSampleText", handle, enable, row);
}
int32_t ADCC_GetSampleTextDisplayStatus(uint32_t handle, uint32_t* status) {
  clear_outputs(status);
  return step("ADCC_GetSampleTextDisplayStatus", handle, status);
}
int32_t ADCC_GetSampleTextRowNum(uint32_t handle, uint32_t* row) {
  clear_outputs(row);
  return step("ADCC_GetSampleTextRowNum", handle, row);
}
int32_t ADCC_GetCurrentEventInfo(uint32_t handle, ADCC_PROGRAM_INFO* info) {
  clear_outputs(info);
  return step("ADCC_GetCurrentEventInfo", handle, info);
}
