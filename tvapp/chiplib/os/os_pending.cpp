// Empty steps for the chip-library services that are not built yet (see
// os_pending.h).
#include "tvapp/chiplib/os/os_pending.h"

int Os_TimerClockInit() { return 1; }
