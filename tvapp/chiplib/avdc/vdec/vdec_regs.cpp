// The VDEC engine's register routines: chip-0 register access, field
// insert and extract, ADC inputs and their programming, the routing
// fields, the lock test, the microsecond wait and the small readers.
#include "tvapp/chiplib/avdc/vdec/vdec_internal.h"
#include "tvapp/chiplib/core/vyrcore_clock.h"
#include "tvapp/chiplib/core/vyrcore_regs.h"

namespace vdec {

namespace {
constexpr int kChip = 0;  // the engine always addresses chip 0

uint32_t lowest_bit(uint32_t mask) { return static_cast<uint32_t>(__builtin_ctz(mask)); }
}  // namespace

uint32_t VdecRead(uint32_t reg) { return VyrCore_ReadReg32(kChip, reg); }
void VdecWrite(uint32_t reg, uint32_t value) { VyrCore_WriteReg32(kChip, reg, value); }
void VdecWriteField(uint32_t reg, uint32_t mask, uint32_t field) {
  VdecWrite(reg, HfwVdec_SetField(VdecRead(reg), mask, field));
}
uint32_t VdecReadField(uint32_t reg, uint32_t mask) { return HfwVdec_GetField(VdecRead(reg), mask); }

uint32_t HfwVdec_GetField(uint32_t value, uint32_t mask) {
  if (mask == 0) return 0;
  return (value & mask) >> lowest_bit(mask);
}

uint32_t HfwVdec_SetField(uint32_t word, uint32_t mask, uint32_t field) {
  if (mask == 0) return word;
  return (word & ~mask) | ((field << lowest_bit(mask)) & mask);
}

bool HfwVdec_IsSinglePinOrIf(uint32_t connector) {
  return connector == kVdecConnectorSinglePin || connector == kVdecConnectorIfDemod;
}

bool HfwVdec_IsValidInput(uint32_t input) { return input < 20 && input != 4 && input != 19; }

VdecAdcInput HfwVdec_SplitInput(uint32_t input) { return {input / 5, input % 5}; }

void HfwVdec_ProgramAdcInput(uint32_t adc, uint32_t mode, uint32_t mux) {
  if (adc >= kVdecAdcCount) return;  // no such ADC: nothing to program
  const VdecAdcRegs& r = kVdecAdcRegs[adc];
  VdecWrite(r.control, 0x02A0C700u | (mux & 7u) << 4 | (mode == 2 ? 0x2000u : 0u) | ((adc << 18) & 0x1C0000u));
  VdecWrite(r.mode, mode & 7u);
  VdecWrite(r.select, (1u << mux) & 0x3Fu);
  VdecWriteField(kVdecAdcPowerReg, 3u << r.power_shift, 0);
}

void HfwVdec_SetRouteField(uint32_t* word, uint32_t n, uint32_t value) {
  if (n > 3) n = 3;
  *word = HfwVdec_SetField(*word, 3u << (24 + 2 * n), value);
}

uint32_t HfwVdec_TestLock() {
  if (VdecRead(0xA0C4) & VdecBit(8)) return 1;
  if (VdecRead(0xA0F8) & (VdecBit(11) | VdecBit(29))) return 1;
  return (VdecRead(0xA0E0) & VdecBit(3)) ? 1 : 0;
}

void HfwVdec_WaitUs(uint32_t count) {
  // The wait ends when (ticks x 500) / 27737 exceeds the count. On the set
  // a register read takes several counter ticks, so four reads per tick
  // needed (and a margin) never cut a running wait short; a counter that
  // stands still ends the wait after them instead of hanging the caller.
  const uint64_t ticks_needed = (static_cast<uint64_t>(count) + 1) * 27737 / 500 + 1;
  uint64_t reads_left = ticks_needed * 4 + 1024;
  const uint32_t start = VdecRead(kTimeBaseLowReg);
  while (reads_left-- > 0) {
    const uint32_t now = VdecRead(kTimeBaseLowReg);
    if (((start - now) * 500u) / 27737u > count) return;
  }
}

void HfwVdec_ReadScartFbRegs(uint32_t* words) {
  words[0] = VdecRead(0xAD90);
  words[1] = VdecRead(0xAD94);
}

void HfwVdec_ReadPhase(HfwVdecState* state) {
  state->phase = static_cast<int32_t>(((VdecRead(0x3B8C) & 0xFFFu) * 360u) >> 11);
}

void HfwVdec_ClearA71c(HfwVdecState* state) {
  if (state->connector == kVdecConnectorScart) VdecWriteField(0xA71C, VdecBits(16, 31), 0);
  if (state->allowedStandards & VdecBit(2)) VdecWriteField(0xA71C, VdecBits(0, 15), 0);
}

}  // namespace vdec
