// The image-correction units' luma histogram collectors in the display
// block (IC 0 at 0x6048-0x6064, IC 1 32 bytes higher): 64 bins in two
// banks (bins 0-31 bank 0, 32-63 bank 1) that a test fills, read through
// the bin-select protocol.
//
// - 0x605C: a write selects a bin (0-63); a read answers the selected bin's
//   data: bit 31 overflow, bits 8-30 the count.
// - 0x6060: the status of the selected bin's bank (field id, collector kind,
//   second levels); 0x6064 its levels word. Both as the test set them.
// - 0x6058: the measured pixel count and the complete bit (bit 28), as the
//   test set it.
// Software writes to the status, levels and measured registers change
// nothing. The control, window and expected-count registers are plain.
#pragma once

#include <cstdint>

namespace chip::ic_histogram {

inline constexpr uint32_t kIcHistogramUnits = 2;
inline constexpr uint32_t kIcHistogramStride = 32;
inline constexpr uint32_t kIcHistogramMeasuredReg = 0x6058;
inline constexpr uint32_t kIcHistogramBinReg = 0x605C;
inline constexpr uint32_t kIcHistogramStatusReg = 0x6060;
inline constexpr uint32_t kIcHistogramLevelsReg = 0x6064;

struct IcHistogramBank {
  uint32_t count[32];  // 23-bit counts
  uint32_t overflow;   // bit n: bin n overflowed
  uint32_t status;     // bits 0-3 field id, 4-6 kind (6: finished), 10-19 second maximum, 20-29 second minimum
  uint32_t levels;     // bits 0-9 maximum, 16-25 minimum
};

void install();
// Fills one bank of a unit (ic 0 or 1, bank 0 or 1).
void fill(uint32_t ic, uint32_t bank, const IcHistogramBank& contents);
// What 0x6058 answers.
void set_measured(uint32_t ic, uint32_t word);
// After `selects` more bin-select writes of the unit, the bank's status
// becomes `status` (a collection finishing during a read-back).
void change_status_after(uint32_t ic, uint32_t bank, uint32_t selects, uint32_t status);
// Bin-select writes of the unit since the install.
uint32_t selects(uint32_t ic);

}  // namespace chip::ic_histogram
