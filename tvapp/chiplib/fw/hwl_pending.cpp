// Empty steps for the services that chip open and close call before they
// are built (see hwl_pending.h). Each answers success and does
// nothing.
#include "tvapp/chiplib/fw/hwl_pending.h"

int FwAfo_IntoFifo(HwlProcessContext*) { return 0; }
int FwPll_SetDefaultAudioClocks(HwlProcessContext*) { return 0; }

int FwThrottleProcedureStop(HwlProcessContext*, void*) { return 0; }

// The built-in demodulator driver: until it is built, no demodulator is
// registered and its image is empty.
uint32_t chip_AddChip(uint32_t, uint32_t, SCD_HANDLE*, const void*) { return 0; }
const uint8_t MicrocodeImage[1] = {0};
