// Board control's display backlight as a recorded stand-in, for the API
// tests that switch it (tmw_api_testing.h).
#include <cstdint>

#include "platform/steps/step_journal.h"
#include "platform/testing/standin.h"

VYR_STANDIN(int32_t, BCM_SetDisplayBacklight, (uint32_t mode)) { return steps::step("BCM_SetDisplayBacklight", mode); }
