// What the two halves of the I2S output (i2so.cpp, i2so_dac.cpp) share and
// nobody else needs: an entry's view of a valid handle, register helpers
// and the sampling-frequency step behind I2SO_SetSamplingFreq.
#pragma once

#include <cstdint>
#include <initializer_list>

#include "tvapp/chiplib/audio/i2so.h"
#include "tvapp/chiplib/core/vyrcore_regs.h"

namespace i2so {

inline constexpr uint32_t kModule = HWL_I2SO;

// An entry's view of a valid handle.
using View = HwlAudioView<I2soHandle, I2soProcessArea, I2soSharedRecord>;
// True and the view for a valid handle (non-null, type word, name 1..3, a
// context with a frame block).
bool view_of(HWL_HANDLE h, View* out);

inline uint32_t read(uint32_t chip, uint32_t reg) { return VyrCore_ReadReg32(static_cast<int>(chip), reg); }
inline void write(uint32_t chip, uint32_t reg, uint32_t value) {
  VyrCore_WriteReg32(static_cast<int>(chip), reg, value);
}
inline void set_bits(uint32_t chip, uint32_t reg, uint32_t clear, uint32_t set) {
  write(chip, reg, (read(chip, reg) & ~clear) | set);
}
inline void set_bit(uint32_t chip, uint32_t reg, uint32_t bit, bool on) {
  set_bits(chip, reg, 1u << bit, on ? 1u << bit : 0);
}

inline uint32_t power_mask(uint32_t name) {
  return name == HWL_I2SO_SECONDARY ? kI2soPowerMaskPortB : kI2soPowerMaskPortA;
}
// The DACs an instance's `pins` drive.
inline bool uses_dac_a(uint32_t pins) { return pins == 0 || pins == 2; }
inline bool uses_dac_b(uint32_t pins) { return pins == 1 || pins == 2; }

// A change of the DAC mute that a sampling frequency made, for the
// DAC-mute callback of the calling process (called with no lock held).
struct DacMuteChange {
  bool changed = false;
  uint32_t muted = 0;
};
// The sampling frequency of an output, under the component mutex its
// caller holds: the code stored and programmed, the DAC muted or un-muted.
DacMuteChange set_sampling_freq(I2soSharedRecord* record, uint32_t chip, uint32_t fs_code);
// Calls the DAC-mute callback of `name`'s handle in this process, if the
// handle is open and has one.
void notify_dac_mute(HwlProcessContext* context, uint32_t name, const DacMuteChange& change);

}  // namespace i2so
