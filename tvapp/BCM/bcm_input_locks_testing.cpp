// The HDMI and VGA inputs' lock answers as recorded steps, for the tests of
// the property store and its application: they script a locked input by the
// entry's name (steps::answer) instead of bringing a receiver or the
// component decoder up. Linked in place of the inputs' own entries by
// link-time wrappers (tvapp/BCM/CMakeLists.txt).
#include <cstdint>

#include "platform/steps/step_journal.h"

extern "C" int32_t __wrap__Z18HDMI_GetLockStatusv() { return steps::step("HDMI_GetLockStatus"); }
extern "C" int32_t __wrap__Z17vga_GetLockStatusv() { return steps::step("vga_GetLockStatus"); }
