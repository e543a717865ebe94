// Empty steps of the 2D graphics layer (see pmcm_pending.h).
#include "tvapp/graphics/pmcm_pending.h"

#include "platform/steps/step_journal.h"
#include "platform/steps/step_outputs.h"

using steps::clear_outputs;
using steps::step;

// ---- Composition manager ----------------------------------------------------------------

int32_t PMCM_Initialize(uint32_t instance, uint32_t* handle, HWL_RECT primary_rect, HWL_RECT pip_rect) {
  // Clearing must come before step, which may fill the handle with a scripted value; the other way
  // round that value would be wiped.
  clear_outputs(handle);
  // Each rectangle is recorded as two packed words, top with left and height with width: {40,
  // 1400, 270, 480} gives 40 | 1400 << 16, then 270 | 480 << 16.
  return step("PMCM_Initialize", instance, handle, primary_rect, pip_rect);
}
// No users are counted here, so a call needs no matching PMCM_Initialize.
int32_t PMCM_Terminate(uint32_t handle) { return step("PMCM_Terminate", handle); }
int32_t PMCM_Start(uint32_t handle) { return step("PMCM_Start", handle); }
int32_t PMCM_Stop(uint32_t handle) { return step("PMCM_Stop", handle); }
// The surface is the owner's record: read, not cleared.
int32_t PMCM_SetRendSurface(uint32_t handle, PmcmSurface* surface, uint32_t priority) {
  // Passing a pointer to const presents the record to step as input, unlike the handle above.
  return step("PMCM_SetRendSurface", handle, static_cast<const PmcmSurface*>(surface), priority);
}
int32_t PMCM_LockCompEnv(uint32_t handle, uint32_t lock) { return step("PMCM_LockCompEnv", handle, lock); }
int32_t PMCM_LockRendSurface(uint32_t handle, PmcmSurface* surface, uint32_t lock) {
  // Only the request is recorded; no lock is taken, so unbalanced calls do not block here.
  return step("PMCM_LockRendSurface", handle, static_cast<const PmcmSurface*>(surface), lock);
}
int32_t PMCM_Refresh() { return step("PMCM_Refresh"); }
int32_t PMCM_Reset(uint32_t handle, uint32_t aspect_ratio) { return step("PMCM_Reset", handle, aspect_ratio); }
// The text is journalled as its address, not its characters.
int32_t PMCM_Scroll(uint32_t handle, uint32_t mode, const char* text) { return step("PMCM_Scroll", handle, mode, text); }
int32_t PMCM_SetPIP(uint32_t handle, uint32_t on) { return step("PMCM_SetPIP", handle, on); }
int32_t PMCM_SetPIPposition(uint32_t handle, uint32_t position, HWL_RECT pip_rect) {
  return step("PMCM_SetPIPposition", handle, position, pip_rect);
}
int32_t PMCM_LockCaptionEnv(uint32_t handle, uint32_t lock) { return step("PMCM_LockCaptionEnv", handle, lock); }
int32_t PMCM_ComposeNow(uint32_t handle) { return step("PMCM_ComposeNow", handle); }
