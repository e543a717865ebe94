// What the stream interface's files share: the records an entry works on,
// the print routine and the client ids of the parties.
#pragma once

#include <cstdint>

#include "tvapp/chiplib/transport/si/hwl_si.h"

// The records of a valid handle, in one step.
struct SiRecords {
  HwlProcessContext* context;
  SiInstance* instance;
  SiProcessContext* process;
  SiChipBlock* block;
  SiStreamObject* object;
  int chip;
};

// Validates the handle (3 after "GetContexts: Invalid process instance,
// ERROR!\n" and "<entry>: GetContexts() failed, ERROR!\n").
int Si_GetContexts(HWL_HANDLE si, const char* entry, SiRecords* out);

#define SI_PRINT(level, ...) Hwl_DebugPrint(HWL_SI, level, __VA_ARGS__)

// The number of elements of a buffer type (2 for a FIFO).
constexpr uint32_t SiElementCount(uint32_t buffer_type) { return buffer_type == HWL_SI_BUFFER_FIFO ? 2 : 1; }
// The slot of a party: a source takes slot 0, a sink slot 1 of a FIFO.
constexpr uint32_t SiPartySlot(uint32_t buffer_type, bool source) {
  return !source && buffer_type == HWL_SI_BUFFER_FIFO ? 1 : 0;
}

// The hardware client of the write side or the read side (-1: none).
int32_t Si_ClientId(const SiRecords& r, bool write_side);

// Hands a filled transform buffer of a conversion back to the hardware.
int Si_RequeueTransformBuffer(HWL_HANDLE si, const HWL_SI_BUFFER_INFO* buffer);

// Enables or disables the element's notification itself, also for a
// conversion (whose producer's callback HwlSi_Notify keeps).
int Si_NotifyElement(HWL_HANDLE si, HwlSiNotifyCallback callback, uint32_t user_data);
// The sample-rate conversion: its settings with their defaults, their
// release with the transform chain, the conversion thread's start and stop
// and the ring's notification that wakes it. 0, or non-zero on failure.
int CreateSRCSettings(HWL_HANDLE si);
int CleanupSRCTransform(HWL_HANDLE si);
int StartSRCProcessingThread(HWL_HANDLE si);
int StopSRCProcessingThread(HWL_HANDLE si);
void SRCCompletionNotification(void* si, uint32_t side, uint32_t count, uint32_t user_data);

// Every slot the buffer type uses has a party. A post-processor reading a
// FIFO is kept in the process's instance (its two reader slots), not in the
// object's read slot, so the instance is asked too.
bool Si_Connected(const SiStreamObject& object);
bool Si_Connected(const SiRecords& records);
