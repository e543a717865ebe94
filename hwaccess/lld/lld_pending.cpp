// Empty steps for the driver services that are not built yet (see
// lld_pending.h). Every service the module frame and the firmware frame
// call is built now; a service added later starts here as an empty step
// recording through the step journal.
#include "hwaccess/lld/lld_pending.h"
