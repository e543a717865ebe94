// The HDMI and VGA inputs' lock answers as recorded steps, for the tests of
// the property store and its application: they script a locked input by the
// entry's name (steps::answer) instead of bringing a receiver or the
// component decoder up. The dynamic backlight's switch is recorded the same
// way, so that the application's calls show without its thread and its
// restoring pause. Linked in place of the entries by link-time wrappers
// (tvapp/BCM/CMakeLists.txt).
#include <cstdint>

#include "platform/steps/step_journal.h"

extern "C" int32_t __wrap__Z18HDMI_GetLockStatusv() { return steps::step("HDMI_GetLockStatus"); }
extern "C" int32_t __wrap__Z17vga_GetLockStatusv() { return steps::step("vga_GetLockStatus"); }
extern "C" int32_t __wrap__Z19bcm_superdcr_Enableji(uint32_t path, int32_t enable) {
  return steps::step("bcm_superdcr_Enable", path, enable);
}
