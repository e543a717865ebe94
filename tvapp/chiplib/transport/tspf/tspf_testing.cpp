// The stream interface as the transport-stream processor's tests see it:
// every entry the processor calls is recorded in the journal of steps and
// answered from it (link-time wrapping), so each test scripts the handle,
// alignments and stream-buffer index it needs; the stream interface's own
// tests hold what those entries do.
#include "platform/steps/step_journal.h"
#include "tvapp/chiplib/transport/si/hwl_si.h"

extern "C" {

int __wrap__Z10HwlSi_OpenPPvP17HwlProcessContextjjPjj(HWL_HANDLE* handle, HwlProcessContext* chip, uint32_t name,
                                                      uint32_t mode, uint32_t* exists, uint32_t buffer_type) {
  return steps::step("HwlSi_Open", handle, chip, name, mode, exists, buffer_type);
}
int __wrap__Z11HwlSi_ClosePv(HWL_HANDLE si) { return steps::step("HwlSi_Close", si); }
int __wrap__Z19HwlSi_SetMemoryTypePvj(HWL_HANDLE si, uint32_t type) {
  return steps::step("HwlSi_SetMemoryType", si, type);
}
int __wrap__Z22HwlSi_SetDataTransformPvj(HWL_HANDLE si, uint32_t transform) {
  return steps::step("HwlSi_SetDataTransform", si, transform);
}
int __wrap__Z17HwlSi_SetPriorityPvj(HWL_HANDLE si, uint32_t priority) {
  return steps::step("HwlSi_SetPriority", si, priority);
}
int __wrap__Z21HwlSi_QueryAlignmentsPvPjS0_(HWL_HANDLE si, uint32_t* address_alignment, uint32_t* size_alignment) {
  return steps::step("HwlSi_QueryAlignments", si, address_alignment, size_alignment);
}
int __wrap__Z18HwlSi_AppendBufferPvjPK18HWL_SI_BUFFER_INFO(HWL_HANDLE si, uint32_t count,
                                                         const HWL_SI_BUFFER_INFO* buffers) {
  return steps::step("HwlSi_AppendBuffer", si, count, buffers);
}
int __wrap__Z18HwlSi_RemoveBufferPvjPK18HWL_SI_BUFFER_INFO(HWL_HANDLE si, uint32_t count,
                                                         const HWL_SI_BUFFER_INFO* first) {
  return steps::step("HwlSi_RemoveBuffer", si, count, first);
}
int __wrap__Z11HwlSi_StartPv(HWL_HANDLE si) { return steps::step("HwlSi_Start", si); }
int __wrap__Z10HwlSi_StopPv(HWL_HANDLE si) { return steps::step("HwlSi_Stop", si); }
int __wrap__Z16Si_SourceConnectPvjjPj(HWL_HANDLE si, uint32_t source_type, uint32_t point, uint32_t* element_index) {
  if (element_index) *element_index = 0;
  return steps::step("Si_SourceConnect", si, source_type, point, element_index);
}
int __wrap__Z19Si_SourceDisconnectPv(HWL_HANDLE si) { return steps::step("Si_SourceDisconnect", si); }
int __wrap__Z33Si_GetStreamBufferIndexFromHandlePvPj(HWL_HANDLE si, uint32_t* index) {
  return steps::step("Si_GetStreamBufferIndexFromHandle", si, index);
}

}  // extern "C"
