// Empty steps for the services that chip open and close call before they
// are built (see hwl_pending.h). Each answers success and does
// nothing.
#include "tvapp/chiplib/fw/hwl_pending.h"

int FwAfo_IntoFifo(HwlProcessContext*) { return 0; }
int FwPll_SetDefaultAudioClocks(HwlProcessContext*) { return 0; }

// The stream interface and the pipes are not built yet: every query answers
// 0 with zeros in its outputs, so that no pipe is fed by a bus-master input
// and no buffer has a FIFO.
int HwlSi_GetBufferType(void*, uint32_t* type) {
  if (type) *type = 0;
  return 0;
}
int HwlSi_GetBufferChain(void*, uint32_t* count, HWL_SI_BUFFER_INFO* buffers) {
  if (count && !buffers) *count = 0;
  return 0;
}
int HwlSi_IsActive(void*, uint32_t* active) {
  if (active) *active = 0;
  return 0;
}
int HwlSi_GetFifoDepth(void*, uint32_t* bytes) {
  if (bytes) *bytes = 0;
  return 0;
}
int Si_EnableThrottling(void*, uint32_t, uint32_t, uint32_t) { return 0; }
int Tspf_GetPipeDataSource(void*, uint32_t* source) {
  if (source) *source = 0;
  return 0;
}
int Tspf_SetThrottleOption(void*, void*, uint32_t, uint32_t*) { return 0; }

// The built-in demodulator driver: until it is built, no demodulator is
// registered and its image is empty.
uint32_t chip_AddChip(uint32_t, uint32_t, SCD_HANDLE*, const void*) { return 0; }
const uint8_t MicrocodeImage[1] = {0};
