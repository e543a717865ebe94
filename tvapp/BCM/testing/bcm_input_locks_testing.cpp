// The HDMI and VGA inputs' lock answers as recorded steps, for the tests of
// the property store and its application: they script a locked input by the
// entry's name (steps::answer) instead of bringing a receiver or the
// component decoder up. Stand-ins of the entries (platform/testing/standin.h).
#include <cstdint>

#include "platform/steps/step_journal.h"

#include "platform/testing/standin.h"

VYR_STANDIN(int32_t, HDMI_GetLockStatus, ()) { return steps::step("HDMI_GetLockStatus"); }
VYR_STANDIN(int32_t, vga_GetLockStatus, ()) { return steps::step("vga_GetLockStatus"); }
