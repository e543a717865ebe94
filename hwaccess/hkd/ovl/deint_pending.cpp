// Empty steps for the deinterlacing passes not built yet: the HD noise
// reducer. Each records its
// call through the step journal and answers 0, so the list generation falls
// back to the plain scaler path; a pass that is built moves to its own file.
#include "hwaccess/hkd/ovl/deint_pass.h"
#include "platform/steps/step_journal.h"

uint32_t NRHD(tag_HKD_DEVICE_INFO* info, OvlhkiOverlayState* state, DeintOutputDescriptor* out) {
  return static_cast<uint32_t>(steps::step_or(0, "NRHD", info, state, out));
}
