// Empty steps for the chip-library services that are not built yet (see
// os_pending.h).
#include "tvapp/chiplib/os/os_pending.h"

#include "platform/steps/step_journal.h"

int Os_TimerClockInit() { return steps::step_or(1, "Os_TimerClockInit"); }
