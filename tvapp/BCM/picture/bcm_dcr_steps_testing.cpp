// The dynamic backlight's user levels and running flag as recorded steps,
// for the picture controls' tests: they script whether the dynamic
// backlight runs (steps::answer) and read the levels handed to it, without
// its thread. Stand-ins of the entries (platform/testing/standin.h).
#include "platform/steps/step_journal.h"

#include "platform/testing/standin.h"

VYR_STANDIN(void, bcm_superdcr_SetUserLevels, (float mapped, float plain)) { steps::step("bcm_superdcr_SetUserLevels", mapped, plain); }
VYR_STANDIN(bool, bcm_superdcr_IsEnabled, ()) { return steps::step("bcm_superdcr_IsEnabled") != 0; }
