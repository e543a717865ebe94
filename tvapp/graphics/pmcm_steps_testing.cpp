// The composition manager's built entries as the middleware's tests see
// them: each recorded as the empty step it was (platform/steps), answering
// and filling what a test scripts, so the composition agent's tests keep
// checking the calls it makes rather than the manager's state.
#include <cstdint>

#include "platform/steps/step_journal.h"
#include "platform/steps/step_outputs.h"
#include "platform/testing/standin.h"
#include "tvapp/graphics/pmcm.h"

VYR_STANDIN(int32_t, PMCM_SetSurfaceVisibleState, (uint32_t handle, uint32_t index, uint32_t visible)) {
  return steps::step("PMCM_SetSurfaceVisibleState", handle, index, visible);
}
VYR_STANDIN(int32_t, PMCM_GetSurfaceVisibleState, (uint32_t handle, uint32_t index, uint32_t* visible)) {
  steps::clear_outputs(visible);
  return steps::step("PMCM_GetSurfaceVisibleState", handle, index, visible);
}
