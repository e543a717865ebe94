// The layout of the chip library's shared firmware block "HWLFIRMWARE"
// (kHwlFirmwareSize bytes, created zeroed by the first process that opens
// the chip library and mapped by every later one; the chip information of
// the process context points to it).
//
// Users, by byte offset:
//   0 .. 1299     the colour-management state of image correction (IccmState);
//   1300 .. 3391  the sound demodulator engine's record (AdecEngine);
//   3392 ..       room that the later users of the block take. The capture
//                 component's VGA-phase frame statistics (two records of 24
//                 bytes) go into that room too, not at the start of the
//                 block, which colour management owns.
#pragma once

#include <cstddef>
#include <cstdint>

#include "tvapp/chiplib/audio/adec/adec_state.h"
#include "tvapp/chiplib/fw/hwl_context.h"
#include "tvapp/chiplib/ic/ic_cm_state.h"

inline constexpr uint32_t kHwlFirmwareSoundEngineOffset = 1300;

struct HWLFIRMWARE {
  IccmState iccm;
  AdecEngine adec;
  uint8_t reserved[kHwlFirmwareSize - kHwlFirmwareSoundEngineOffset - sizeof(AdecEngine)];
};
static_assert(offsetof(HWLFIRMWARE, iccm) == 0);
static_assert(offsetof(HWLFIRMWARE, adec) == kHwlFirmwareSoundEngineOffset);
static_assert(offsetof(HWLFIRMWARE, reserved) == 3392);
static_assert(sizeof(HWLFIRMWARE) == kHwlFirmwareSize);
