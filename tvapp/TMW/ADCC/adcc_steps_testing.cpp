// The caption module as the middleware's tests see it (see
// adcc_steps_testing.h): link-time stand-ins of its entries. The records
// handed in are recorded by value where the agent builds them.
#include "tvapp/TMW/ADCC/adcc_steps_testing.h"

#include "platform/steps/step_journal.h"
#include "platform/steps/step_outputs.h"
#include "platform/testing/standin.h"

using steps::clear_outputs;
using steps::step;

namespace {
// Each entry records its call as a step and returns what the step answers, so a test can read the
// journal and script results without running the captions. Entries with out-values clear them
// before the step, which therefore has the last word on what the caller reads. Two entries go
// further when the step answers 0: one makes up a handle, and the other hands out this shared
// record.
ADCC_PROGRAM_INFO g_program{};
}  // namespace

// Replaces the whole record, which then stays for the rest of the process or until the next call.
// A test that needs the zeros back passes ADCC_PROGRAM_INFO{}.
void adcctest::set_program(const ADCC_PROGRAM_INFO& program) { g_program = program; }

// The config is copied before it is recorded, so the journal holds its words and not the address
// of a caller's local. A null config is recorded as zeros and counts as instance 0.
VYR_STANDIN(int32_t, ADCC_Initialize,
            (uint32_t a, uint32_t b, uint32_t c, const ADCC_INSTANCE_CONFIG* config, uint32_t* handle)) {
  clear_outputs(handle);
  const ADCC_INSTANCE_CONFIG words = config ? *config : ADCC_INSTANCE_CONFIG{};
  const int32_t r = step("ADCC_Initialize", a, b, c, words, handle);
  // A handle is made up only on success and only where the step left 0, so a scripted handle stays
  // and a failed call leaves the cleared value. Instance 0 gets 0x0009, instance 1 gets 0x0109.
  if (r == 0 && handle && *handle == 0) *handle = 0x0009 + 0x100 * words.instance;
  return r;
}
VYR_STANDIN(int32_t, ADCC_Terminate, (uint32_t handle)) { return step("ADCC_Terminate", handle); }
// Records the config's words, with null recorded like a config of zeros. The caller's record is
// not written to, although the pointer is not const.
VYR_STANDIN(int32_t, ADCC_SetDecodeConfig, (uint32_t handle, ADCC_DECODE_CONFIG* config)) {
  const ADCC_DECODE_CONFIG words = config ? *config : ADCC_DECODE_CONFIG{};
  return step("ADCC_SetDecodeConfig", handle, words);
}
VYR_STANDIN(int32_t, ADCC_StopDecode, (uint32_t handle)) { return step("ADCC_StopDecode", handle); }
VYR_STANDIN(int32_t, ADCC_SetDataIntake, (uint32_t handle, int32_t on)) { return step("ADCC_SetDataIntake", handle, on); }
VYR_STANDIN(int32_t, ADCC_Set608InjectionState, (uint32_t handle, int32_t enable, uint32_t word1, uint32_t word2)) {
  return step("ADCC_Set608InjectionState", handle, enable, word1, word2);
}
// The clearing has to come before the step: done afterwards, it would wipe a value the step had
// filled in. The other getters keep the same order.
VYR_STANDIN(int32_t, ADCC_Get608InjectionState, (uint32_t handle, uint32_t* state)) {
  clear_outputs(state);
  return step("ADCC_Get608InjectionState", handle, state);
}
VYR_STANDIN(int32_t, ADCC_InjectPair, (uint32_t handle, uint32_t field, uint32_t byte1, uint32_t byte2)) {
  return step("ADCC_InjectPair", handle, field, byte1, byte2);
}
// Passes on the pointer itself; unlike the decode config, the record's contents are not read here.
VYR_STANDIN(int32_t, ADCC_InjectUserData, (uint32_t handle, const void* record, uint32_t unused, uint32_t argument)) {
  return step("ADCC_InjectUserData", handle, record, unused, argument);
}
VYR_STANDIN(int32_t, ADCC_StartCapture, (uint32_t handle, const char* path)) { return step("ADCC_StartCapture", handle, path); }
VYR_STANDIN(int32_t, ADCC_StopCapture, (uint32_t handle)) { return step("ADCC_StopCapture", handle); }
VYR_STANDIN(int32_t, ADCC_SetRenderState, (uint32_t handle, uint32_t state)) { return step("ADCC_SetRenderState", handle, state); }
VYR_STANDIN(int32_t, ADCC_GetRenderState, (uint32_t handle, uint32_t* state)) {
  clear_outputs(state);
  return step("ADCC_GetRenderState", handle, state);
}
VYR_STANDIN(int32_t, ADCC_GetCurrentRenderState, (uint32_t handle, uint32_t* state)) {
  clear_outputs(state);
  return step("ADCC_GetCurrentRenderState", handle, state);
}
VYR_STANDIN(int32_t, ADCC_Set708RenderState, (uint32_t handle, uint32_t mode)) { return step("ADCC_Set708RenderState", handle, mode); }
VYR_STANDIN(int32_t, ADCC_Get708RenderState, (uint32_t handle, uint32_t* mode)) {
  clear_outputs(mode);
  return step("ADCC_Get708RenderState", handle, mode);
}
VYR_STANDIN(int32_t, ADCC_SetActiveService, (uint32_t handle, int32_t digital, uint32_t service, int32_t store)) {
  return step("ADCC_SetActiveService", handle, digital, service, store);
}
VYR_STANDIN(int32_t, ADCC_GetActiveService, (uint32_t handle, int32_t digital, uint32_t* service)) {
  clear_outputs(service);
  return step("ADCC_GetActiveService", handle, digital, service);
}
VYR_STANDIN(int32_t, ADCC_SetCaptionDescriptors, (uint32_t handle, const void* services)) {
  return step("ADCC_SetCaptionDescriptors", handle, services);
}
VYR_STANDIN(int32_t, ADCC_SetVideoProperties, (uint32_t handle, const void* properties)) {
  return step("ADCC_SetVideoProperties", handle, properties);
}
// Preferences carry no instance handle, so a test tells these calls apart by item and value alone.
VYR_STANDIN(int32_t, ADCC_SetUserPreferences, (uint32_t item, int32_t value)) { return step("ADCC_SetUserPreferences", item, value); }
VYR_STANDIN(int32_t, ADCC_GetUserPreferences, (uint32_t item, int32_t* value)) {
  clear_outputs(value);
  return step("ADCC_GetUserPreferences", item, value);
}
VYR_STANDIN(int32_t, ADCC_SetCaptionAspectRatio, (uint32_t aspect)) { return step("ADCC_SetCaptionAspectRatio", aspect); }
VYR_STANDIN(int32_t, ADCC_GetCaptionAspectRatio, (uint32_t* aspect)) {
  clear_outputs(aspect);
  return step("ADCC_GetCaptionAspectRatio", aspect);
}
VYR_STANDIN(int32_t, ADCC_ShowExpletives, (int32_t show)) { return step("ADCC_ShowExpletives", show); }
VYR_STANDIN(int32_t, ADCC_ShowSampleText, (uint32_t handle, int32_t enable, uint32_t row)) {
  return step("ADCC_ShowSampleText", handle, enable, row);
}
VYR_STANDIN(int32_t, ADCC_GetSampleTextDisplayStatus, (uint32_t handle, uint32_t* status)) {
  clear_outputs(status);
  return step("ADCC_GetSampleTextDisplayStatus", handle, status);
}
VYR_STANDIN(int32_t, ADCC_GetSampleTextRowNum, (uint32_t handle, uint32_t* row)) {
  clear_outputs(row);
  return step("ADCC_GetSampleTextRowNum", handle, row);
}
// The record is copied after the step and only on result 0, so a scripted failure leaves the
// caller with the cleared record. On success the copy covers the whole record, so its contents
// come from set_program.
VYR_STANDIN(int32_t, ADCC_GetCurrentEventInfo, (uint32_t handle, ADCC_PROGRAM_INFO* info)) {
  clear_outputs(info);
  const int32_t r = step("ADCC_GetCurrentEventInfo", handle, info);
  if (r == 0 && info) *info = g_program;
  return r;
}
