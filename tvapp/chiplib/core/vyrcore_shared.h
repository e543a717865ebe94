// The core services' shared block `CoreSharedData`: one named block of the
// driver's shared memory, created and zeroed by the first process that starts
// the core services and attached by every later one. It holds the reference
// count of started processes, the MIPS memory window, the NVM configuration
// store and the chip record (identity and shared aperture table).
//
// Only the core start-up changes the reference count; the NVM store is
// changed without a lock by any process (its start-up load runs under the
// core mutex).
#pragma once

#include <cstddef>
#include <cstdint>

#include "tvapp/chiplib/os/os_aperture.h"

inline constexpr const char kCoreSharedName[] = "CoreSharedData";
inline constexpr uint32_t kCoreSharedSize = 21156;

// NVM store geometry.
inline constexpr uint32_t kNvmSlots = 4096;
inline constexpr uint8_t kNvmUnset = 0;
inline constexpr uint8_t kNvmSet = 1;
inline constexpr uint8_t kNvmMet = 4;  // transient: met in the file during a write-back
inline constexpr uint32_t kNvmSlotsPerChip = 34;

struct CoreSharedData {
  uint32_t ref_count;  // processes whose core services are started
  uint32_t mips_base;  // base of the MIPS window (DRAM size - 8 MB, 1 MB multiple)
  uint32_t mips_end;   // base + 8 MB
  uint32_t reserved;   // zero
  uint32_t nvm_dirty;  // 1 when a slot changed since the last load or write-back
  uint32_t nvm_value[kNvmSlots];
  uint8_t nvm_state[kNvmSlots];  // kNvmUnset / kNvmSet, kNvmMet while writing back
  VyrChipRecord chip[kVyrChips];
};
static_assert(sizeof(CoreSharedData) == kCoreSharedSize, "CoreSharedData is 21156 bytes");
static_assert(offsetof(CoreSharedData, nvm_dirty) == 16);
static_assert(offsetof(CoreSharedData, nvm_value) == 20);
static_assert(offsetof(CoreSharedData, nvm_state) == 16404);
static_assert(offsetof(CoreSharedData, chip) == 20500);

// ---- Process state of the core start-up, read by the other core services ----------

// This process's attachment of the block; null when it is not attached.
CoreSharedData* VyrCore_GetCoreShared();
// 1 while the core services of this process are started, else 0.
int VyrCore_IsInitialized();
// Board version 1..4 (register 0x48 bits 20..22, read once per process).
int VyrCore_GetBoardVersion();
// Device id in bits 0..15, revision in bits 16..31; -1 when not started.
uint32_t VyrCore_GetDeviceId(int chip);
