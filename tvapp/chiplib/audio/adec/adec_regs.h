// Register access of the sound demodulator engine: chip 0 through the core
// register services. A change of some bits reads the register twice and
// keeps the other bits of the second reading.
#pragma once

#include <cstdint>

#include "tvapp/chiplib/audio/adec/adec_engine.h"
#include "tvapp/chiplib/core/vyrcore_regs.h"

inline uint32_t AdecRead(uint32_t reg) { return VyrCore_ReadReg32(kAdecChip, reg); }
inline void AdecWrite(uint32_t reg, uint32_t value) { VyrCore_WriteReg32(kAdecChip, reg, value); }

// The second of two readings.
inline uint32_t AdecReadTwice(uint32_t reg) {
  (void)AdecRead(reg);
  return AdecRead(reg);
}

// register = (register AND NOT clear) OR set.
inline void AdecModify(uint32_t reg, uint32_t clear, uint32_t set) {
  AdecWrite(reg, (AdecReadTwice(reg) & ~clear) | set);
}

// The field of `width` bits at `shift` = value (its low bits).
inline void AdecSetField(uint32_t reg, uint32_t shift, uint32_t width, uint32_t value) {
  const uint32_t mask = (width >= 32 ? 0xFFFFFFFFu : (1u << width) - 1u) << shift;
  AdecModify(reg, mask, (value << shift) & mask);
}

inline void AdecSetBit(uint32_t reg, uint32_t bit, uint32_t on) { AdecSetField(reg, bit, 1, on ? 1 : 0); }
