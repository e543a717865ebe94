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

// Every slot the buffer type uses has a party.
bool Si_Connected(const SiStreamObject& object);
