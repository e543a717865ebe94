// The dynamic backlight's switch as a recorded step, for the tests of the
// property store and its application, so that the application's calls show
// without the backlight's thread and its restoring pause: a stand-in of the
// entry (platform/testing/standin.h).
#include <cstdint>

#include "platform/steps/step_journal.h"
#include "platform/testing/standin.h"

VYR_STANDIN(int32_t, bcm_superdcr_Enable, (uint32_t path, int32_t enable)) { return steps::step("bcm_superdcr_Enable", path, enable); }
