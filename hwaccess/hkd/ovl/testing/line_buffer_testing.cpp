// A stand-in of the line-buffer split for the loopback tests: each call is
// recorded in the step journal (the request and its set-up block as asked)
// and then runs the real split.
#include "hwaccess/hkd/ovl/deint_pass.h"
#include "platform/steps/step_journal.h"
#include "platform/testing/standin.h"

VYR_STANDIN(void, AutoSetOverlayLineBuffer, (AutoSetLBRequest* request)) {
  const AutoSetLBRequest none = {};
  const AutoSetLBSetup no_setup = {};
  steps::step("AutoSetOverlayLineBuffer", request ? *request : none,
              request && request->Setup ? *request->Setup : no_setup);
  VYR_REAL(AutoSetOverlayLineBuffer)(request);
}
