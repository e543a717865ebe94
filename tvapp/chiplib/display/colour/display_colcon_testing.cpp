// The display's own tests (not the overlay's and image correction's, which
// link display_testing.cpp too and keep the real converters): the planes'
// colour converters as recorded stand-ins.
#include <cstdint>

#include "platform/steps/step_journal.h"
#include "platform/testing/standin.h"
#include "tvapp/chiplib/fw/hwl_context.h"
#include "tvapp/chiplib/overlay/hwl_ovl.h"

// The graphics and video planes' colour converters, as the display hands
// them over: recorded in the journal and answered from it (the overlay's
// tests hold what the converters do to the planes).
VYR_STANDIN(int, Ovl_SetColConCoeff,
            (HwlProcessContext* context, uint32_t name, uint32_t first_word, const float* matrix)) {
  return steps::step("Ovl_SetColConCoeff", context, name, first_word, matrix);
}
VYR_STANDIN(int, Ovl_SetColConCoeffDefault, (HwlProcessContext* context, uint32_t name, uint32_t set)) {
  return steps::step("Ovl_SetColConCoeffDefault", context, name, set);
}
VYR_STANDIN(int, Ovl_SetColConLimits, (HwlProcessContext* context, uint32_t name, OvlColConLimits limits)) {
  return steps::step("Ovl_SetColConLimits", context, name, limits);
}
