// The caption module as the middleware's tests see it (see
// adcc_steps_testing.h): link-time stand-ins of its entries. The records
// handed in are recorded by value where the agent builds them.
#include "tvapp/TMW/ADCC/adcc_steps_testing.h"

#include "platform/steps/step_journal.h"
#include "platform/steps/step_outputs.h"

using steps::clear_outputs;
using steps::step;

namespace {
ADCC_PROGRAM_INFO g_program{};
}  // namespace

void adcctest::set_program(const ADCC_PROGRAM_INFO& program) { g_program = program; }

extern "C" {

int32_t __wrap__Z15ADCC_InitializejjjPK20ADCC_INSTANCE_CONFIGPj(uint32_t a, uint32_t b, uint32_t c,
                                                                const ADCC_INSTANCE_CONFIG* config, uint32_t* handle) {
  clear_outputs(handle);
  const ADCC_INSTANCE_CONFIG words = config ? *config : ADCC_INSTANCE_CONFIG{};
  const int32_t r = step("ADCC_Initialize", a, b, c, words, handle);
  if (r == 0 && handle && *handle == 0) *handle = 0x0009 + 0x100 * words.instance;
  return r;
}
int32_t __wrap__Z14ADCC_Terminatej(uint32_t handle) { return step("ADCC_Terminate", handle); }
int32_t __wrap__Z20ADCC_SetDecodeConfigjP18ADCC_DECODE_CONFIG(uint32_t handle, ADCC_DECODE_CONFIG* config) {
  const ADCC_DECODE_CONFIG words = config ? *config : ADCC_DECODE_CONFIG{};
  return step("ADCC_SetDecodeConfig", handle, words);
}
int32_t __wrap__Z15ADCC_StopDecodej(uint32_t handle) { return step("ADCC_StopDecode", handle); }
int32_t __wrap__Z18ADCC_SetDataIntakeji(uint32_t handle, int32_t on) { return step("ADCC_SetDataIntake", handle, on); }
int32_t __wrap__Z25ADCC_Set608InjectionStatejijj(uint32_t handle, int32_t enable, uint32_t word1, uint32_t word2) {
  return step("ADCC_Set608InjectionState", handle, enable, word1, word2);
}
int32_t __wrap__Z25ADCC_Get608InjectionStatejPj(uint32_t handle, uint32_t* state) {
  clear_outputs(state);
  return step("ADCC_Get608InjectionState", handle, state);
}
int32_t __wrap__Z15ADCC_InjectPairjjjj(uint32_t handle, uint32_t field, uint32_t byte1, uint32_t byte2) {
  return step("ADCC_InjectPair", handle, field, byte1, byte2);
}
int32_t __wrap__Z19ADCC_InjectUserDatajPKvjj(uint32_t handle, const void* record, uint32_t unused, uint32_t argument) {
  return step("ADCC_InjectUserData", handle, record, unused, argument);
}
int32_t __wrap__Z17ADCC_StartCapturejPKc(uint32_t handle, const char* path) {
  return step("ADCC_StartCapture", handle, path);
}
int32_t __wrap__Z16ADCC_StopCapturej(uint32_t handle) { return step("ADCC_StopCapture", handle); }
int32_t __wrap__Z19ADCC_SetRenderStatejj(uint32_t handle, uint32_t state) {
  return step("ADCC_SetRenderState", handle, state);
}
int32_t __wrap__Z19ADCC_GetRenderStatejPj(uint32_t handle, uint32_t* state) {
  clear_outputs(state);
  return step("ADCC_GetRenderState", handle, state);
}
int32_t __wrap__Z26ADCC_GetCurrentRenderStatejPj(uint32_t handle, uint32_t* state) {
  clear_outputs(state);
  return step("ADCC_GetCurrentRenderState", handle, state);
}
int32_t __wrap__Z22ADCC_Set708RenderStatejj(uint32_t handle, uint32_t mode) {
  return step("ADCC_Set708RenderState", handle, mode);
}
int32_t __wrap__Z22ADCC_Get708RenderStatejPj(uint32_t handle, uint32_t* mode) {
  clear_outputs(mode);
  return step("ADCC_Get708RenderState", handle, mode);
}
int32_t __wrap__Z21ADCC_SetActiveServicejiji(uint32_t handle, int32_t digital, uint32_t service, int32_t store) {
  return step("ADCC_SetActiveService", handle, digital, service, store);
}
int32_t __wrap__Z21ADCC_GetActiveServicejiPj(uint32_t handle, int32_t digital, uint32_t* service) {
  clear_outputs(service);
  return step("ADCC_GetActiveService", handle, digital, service);
}
int32_t __wrap__Z26ADCC_SetCaptionDescriptorsjPKv(uint32_t handle, const void* services) {
  return step("ADCC_SetCaptionDescriptors", handle, services);
}
int32_t __wrap__Z23ADCC_SetVideoPropertiesjPKv(uint32_t handle, const void* properties) {
  return step("ADCC_SetVideoProperties", handle, properties);
}
int32_t __wrap__Z23ADCC_SetUserPreferencesji(uint32_t item, int32_t value) {
  return step("ADCC_SetUserPreferences", item, value);
}
int32_t __wrap__Z23ADCC_GetUserPreferencesjPi(uint32_t item, int32_t* value) {
  clear_outputs(value);
  return step("ADCC_GetUserPreferences", item, value);
}
int32_t __wrap__Z26ADCC_SetCaptionAspectRatioj(uint32_t aspect) { return step("ADCC_SetCaptionAspectRatio", aspect); }
int32_t __wrap__Z26ADCC_GetCaptionAspectRatioPj(uint32_t* aspect) {
  clear_outputs(aspect);
  return step("ADCC_GetCaptionAspectRatio", aspect);
}
int32_t __wrap__Z19ADCC_ShowExpletivesi(int32_t show) { return step("ADCC_ShowExpletives", show); }
int32_t __wrap__Z19ADCC_ShowSampleTextjij(uint32_t handle, int32_t enable, uint32_t row) {
  return step("ADCC_ShowSampleText", handle, enable, row);
}
int32_t __wrap__Z31ADCC_GetSampleTextDisplayStatusjPj(uint32_t handle, uint32_t* status) {
  clear_outputs(status);
  return step("ADCC_GetSampleTextDisplayStatus", handle, status);
}
int32_t __wrap__Z24ADCC_GetSampleTextRowNumjPj(uint32_t handle, uint32_t* row) {
  clear_outputs(row);
  return step("ADCC_GetSampleTextRowNum", handle, row);
}
int32_t __wrap__Z24ADCC_GetCurrentEventInfojP15EDM_XDS_PROGRAM(uint32_t handle, ADCC_PROGRAM_INFO* info) {
  clear_outputs(info);
  const int32_t r = step("ADCC_GetCurrentEventInfo", handle, info);
  if (r == 0 && info) *info = g_program;
  return r;
}

}  // extern "C"
