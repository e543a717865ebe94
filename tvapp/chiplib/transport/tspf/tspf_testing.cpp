// The stream interface as the transport-stream processor's tests see it:
// every entry the processor calls is recorded in the journal of steps and
// answered from it (link-time wrapping), so each test scripts the handle,
// alignments and stream-buffer index it needs; the stream interface's own
// tests hold what those entries do.
#include "platform/steps/step_journal.h"
#include "platform/testing/standin.h"
#include "tvapp/chiplib/transport/si/hwl_si.h"

VYR_STANDIN(int, HwlSi_Open,
            (HWL_HANDLE* handle, HwlProcessContext* chip, uint32_t name, uint32_t mode, uint32_t* exists,
             uint32_t buffer_type)) {
  return steps::step("HwlSi_Open", handle, chip, name, mode, exists, buffer_type);
}
VYR_STANDIN(int, HwlSi_Close, (HWL_HANDLE si)) { return steps::step("HwlSi_Close", si); }
VYR_STANDIN(int, HwlSi_SetMemoryType, (HWL_HANDLE si, uint32_t type)) { return steps::step("HwlSi_SetMemoryType", si, type); }
VYR_STANDIN(int, HwlSi_SetDataTransform, (HWL_HANDLE si, uint32_t transform)) {
  return steps::step("HwlSi_SetDataTransform", si, transform);
}
VYR_STANDIN(int, HwlSi_SetPriority, (HWL_HANDLE si, uint32_t priority)) { return steps::step("HwlSi_SetPriority", si, priority); }
VYR_STANDIN(int, HwlSi_QueryAlignments, (HWL_HANDLE si, uint32_t* address_alignment, uint32_t* size_alignment)) {
  return steps::step("HwlSi_QueryAlignments", si, address_alignment, size_alignment);
}
VYR_STANDIN(int, HwlSi_AppendBuffer, (HWL_HANDLE si, uint32_t count, const HWL_SI_BUFFER_INFO* buffers)) {
  return steps::step("HwlSi_AppendBuffer", si, count, buffers);
}
VYR_STANDIN(int, HwlSi_RemoveBuffer, (HWL_HANDLE si, uint32_t count, const HWL_SI_BUFFER_INFO* first)) {
  return steps::step("HwlSi_RemoveBuffer", si, count, first);
}
VYR_STANDIN(int, HwlSi_Start, (HWL_HANDLE si)) { return steps::step("HwlSi_Start", si); }
VYR_STANDIN(int, HwlSi_Stop, (HWL_HANDLE si)) { return steps::step("HwlSi_Stop", si); }
VYR_STANDIN(int, Si_SourceConnect, (HWL_HANDLE si, uint32_t source_type, uint32_t point, uint32_t* element_index)) {
  if (element_index) *element_index = 0;
  return steps::step("Si_SourceConnect", si, source_type, point, element_index);
}
VYR_STANDIN(int, Si_SourceDisconnect, (HWL_HANDLE si)) { return steps::step("Si_SourceDisconnect", si); }
VYR_STANDIN(int, Si_GetStreamBufferIndexFromHandle, (HWL_HANDLE si, uint32_t* index)) {
  return steps::step("Si_GetStreamBufferIndexFromHandle", si, index);
}
