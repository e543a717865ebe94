// Empty steps for the services that chip open and close call before they
// are built (see hwl_pending.h). Each answers success and does
// nothing.
#include "tvapp/chiplib/fw/hwl_pending.h"

int FwAfo_IntoFifo(HwlProcessContext*) { return 0; }
int FwPll_SetDefaultAudioClocks(HwlProcessContext*) { return 0; }

int FwThrottleProcedureStop(HwlProcessContext*, void*) { return 0; }
