// The composition manager's entries as the middleware's tests see them:
// each recorded as the empty step it was (platform/steps), answering and
// filling what a test scripts, so the composition agent's, the PSIP
// agent's and the caption module's tests keep checking the calls they make
// rather than driving the graphics plane. The caption module's own support
// (tvapp/TMW/ADCC/adcc_testing.cpp) records PMCM_SetCompEnv beside its
// caption list.
#include <cstdint>

#include "platform/steps/step_journal.h"
#include "platform/steps/step_outputs.h"
#include "platform/testing/standin.h"
#include "tvapp/graphics/pmcm.h"

using steps::clear_outputs;
using steps::step;

VYR_STANDIN(int32_t, PMCM_Initialize, (uint32_t instance, uint32_t* handle, HWL_RECT primary_rect, HWL_RECT pip_rect)) {
  clear_outputs(handle);
  return step("PMCM_Initialize", instance, handle, primary_rect, pip_rect);
}
VYR_STANDIN(int32_t, PMCM_Terminate, (uint32_t handle)) { return step("PMCM_Terminate", handle); }
VYR_STANDIN(int32_t, PMCM_Start, (uint32_t handle)) { return step("PMCM_Start", handle); }
VYR_STANDIN(int32_t, PMCM_Stop, (uint32_t handle)) { return step("PMCM_Stop", handle); }
// The surface is the owner's record: read, not cleared.
VYR_STANDIN(int32_t, PMCM_SetRendSurface, (uint32_t handle, PmcmSurface* surface, uint32_t priority)) {
  return step("PMCM_SetRendSurface", handle, static_cast<const PmcmSurface*>(surface), priority);
}
VYR_STANDIN(int32_t, PMCM_SetSurfaceVisibleState, (uint32_t handle, uint32_t index, uint32_t visible)) {
  return step("PMCM_SetSurfaceVisibleState", handle, index, visible);
}
VYR_STANDIN(int32_t, PMCM_GetSurfaceVisibleState, (uint32_t handle, uint32_t index, uint32_t* visible)) {
  clear_outputs(visible);
  return step("PMCM_GetSurfaceVisibleState", handle, index, visible);
}
VYR_STANDIN(int32_t, PMCM_LockCompEnv, (uint32_t handle, uint32_t lock)) { return step("PMCM_LockCompEnv", handle, lock); }
VYR_STANDIN(int32_t, PMCM_LockRendSurface, (uint32_t handle, PmcmSurface* surface, uint32_t lock)) {
  return step("PMCM_LockRendSurface", handle, static_cast<const PmcmSurface*>(surface), lock);
}
VYR_STANDIN(int32_t, PMCM_Refresh, ()) { return step("PMCM_Refresh"); }
VYR_STANDIN(int32_t, PMCM_Reset, (uint32_t handle, uint32_t aspect_ratio)) { return step("PMCM_Reset", handle, aspect_ratio); }
VYR_STANDIN(int32_t, PMCM_Scroll, (uint32_t handle, uint32_t mode, const char* text)) {
  return step("PMCM_Scroll", handle, mode, text);
}
VYR_STANDIN(int32_t, PMCM_SetPIP, (uint32_t handle, uint32_t on)) { return step("PMCM_SetPIP", handle, on); }
VYR_STANDIN(int32_t, PMCM_SetPIPposition, (uint32_t handle, uint32_t position, HWL_RECT pip_rect)) {
  return step("PMCM_SetPIPposition", handle, position, pip_rect);
}
VYR_STANDIN(int32_t, PMCM_LockCaptionEnv, (uint32_t handle, uint32_t lock)) { return step("PMCM_LockCaptionEnv", handle, lock); }
VYR_STANDIN(int32_t, PMCM_ComposeNow, (uint32_t handle)) { return step("PMCM_ComposeNow", handle); }
