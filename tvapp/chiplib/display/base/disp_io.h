// Register access of the display's clock, level and panel routines: the
// chip registers by byte offset and the indirect PLL and clock registers
// by index, field by field. Every change is a read-modify-write of the
// named bits; registers both displays change go under the chip-wide
// register lock (a VyrCoreMutexGuard on Disp_RegisterLock).
#pragma once

#include <cstdint>

#include "hwaccess/uapi/vyr_chip_ids.h"
#include "tvapp/chiplib/core/vyrcore_regs.h"
#include "tvapp/chiplib/display/base/disp_state.h"
#include "tvapp/chiplib/os/os_sync.h"

namespace dispio {

inline uint32_t rd(uint32_t chip, uint32_t reg) { return VyrCore_ReadReg32(static_cast<int>(chip), reg); }
inline void wr(uint32_t chip, uint32_t reg, uint32_t value) { VyrCore_WriteReg32(static_cast<int>(chip), reg, value); }
// The register with the bits of `clear` cleared and those of `set` set.
inline void rmw(uint32_t chip, uint32_t reg, uint32_t clear, uint32_t set) {
  wr(chip, reg, (rd(chip, reg) & ~clear) | set);
}
inline void set_bits(uint32_t chip, uint32_t reg, uint32_t bits) { rmw(chip, reg, 0, bits); }
inline void clear_bits(uint32_t chip, uint32_t reg, uint32_t bits) { rmw(chip, reg, bits, 0); }

inline uint32_t pll_rd(uint32_t chip, uint32_t index) { return VyrCore_ReadPllReg(static_cast<int>(chip), index); }
inline void pll_wr(uint32_t chip, uint32_t index, uint32_t value) {
  VyrCore_WritePllReg(static_cast<int>(chip), index, value);
}
inline void pll_rmw(uint32_t chip, uint32_t index, uint32_t clear, uint32_t set) {
  pll_wr(chip, index, (pll_rd(chip, index) & ~clear) | set);
}

// A field of `width` bits at `shift`: its mask, a value placed in it, and
// the field read out of a word.
constexpr uint32_t mask(uint32_t shift, uint32_t width) {
  return width >= 32 ? 0xFFFFFFFFu : ((1u << width) - 1) << shift;
}
constexpr uint32_t put(uint32_t value, uint32_t shift, uint32_t width) { return (value << shift) & mask(shift, width); }
constexpr uint32_t get(uint32_t word, uint32_t shift, uint32_t width) { return (word & mask(shift, width)) >> shift; }
constexpr uint32_t bit(uint32_t n, bool on = true) { return on ? 1u << n : 0u; }

// A field of a register rewritten.
inline void write_field(uint32_t chip, uint32_t reg, uint32_t shift, uint32_t width, uint32_t value) {
  rmw(chip, reg, mask(shift, width), put(value, shift, width));
}

// The same for a register both displays change.
inline void shared_rmw(uint32_t chip, uint32_t reg, uint32_t clear, uint32_t set) {
  VyrCoreMutexGuard guard(Disp_RegisterLock(chip));
  rmw(chip, reg, clear, set);
}
inline void shared_pll_rmw(uint32_t chip, uint32_t index, uint32_t clear, uint32_t set) {
  VyrCoreMutexGuard guard(Disp_RegisterLock(chip));
  pll_rmw(chip, index, clear, set);
}

// The chip's device id (low 16 bits of the device word) is one of the M433
// and M423, which carry the digital outputs and the second PLL input.
inline bool is_m4(uint32_t device_word) {
  const uint32_t id = device_word & 0xFFFF;
  return id == vyr::kDeviceM433 || id == vyr::kDeviceM423;
}
// The chips with the wave generator.
inline bool has_wave_generator(uint32_t device_word) { return device_word == 0x114865 || device_word == 0x124865; }

}  // namespace dispio
