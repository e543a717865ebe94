// A stand-in of the line-buffer split for the loopback tests: each call is
// recorded in the step journal (the request, then the register values the
// split reads: format, source end, luma and chroma step-by, the two
// pre-down-scalers) and then runs the real split.
#include "hwaccess/hkd/ovl/engine/setovr.h"
#include "platform/steps/step_journal.h"
#include "platform/testing/standin.h"

VYR_STANDIN(void, AutoSetOverlayLineBuffer, (LineBufferRequest* request)) {
  const LineBufferRequest none = {};
  const OverlayRegFields* r = request ? request->OverlayRegFields : nullptr;
  const uint32_t read[6] = {r ? r->val_OV0_SURFACE_FORMAT : 0, r ? r->val_OV0_SOURCE_X_END : 0,
                            r ? r->val_OV0_P1_H_STEP_BY : 0,   r ? r->val_OV0_P23_H_STEP_BY : 0,
                            r ? r->val_OV0_P1_PREDWNSC : 0,    r ? r->val_OV0_P23_PREDWNSC : 0};
  steps::step("AutoSetOverlayLineBuffer", request ? *request : none, read);
  VYR_REAL(AutoSetOverlayLineBuffer)(request);
}
