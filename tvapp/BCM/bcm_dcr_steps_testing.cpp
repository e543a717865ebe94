// The dynamic backlight's user levels and running flag as recorded steps,
// for the picture controls' tests: they script whether the dynamic
// backlight runs (steps::answer) and read the levels handed to it, without
// its thread. Linked in place of the entries by link-time wrappers
// (tvapp/BCM/CMakeLists.txt).
#include "platform/steps/step_journal.h"

extern "C" void __wrap__Z26bcm_superdcr_SetUserLevelsff(float mapped, float plain) {
  steps::step("bcm_superdcr_SetUserLevels", mapped, plain);
}
extern "C" bool __wrap__Z22bcm_superdcr_IsEnabledv() { return steps::step("bcm_superdcr_IsEnabled") != 0; }
