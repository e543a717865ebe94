// The component/VGA module's register access, reset pulse and ADC group
// helpers, its picture controls (brightness, contrast, chroma gains), the
// colour fill and the lock test.
#include "tvapp/chiplib/avdc/yprpb/yprpb_internal.h"
#include "tvapp/chiplib/core/vyrcore_regs.h"

namespace yprpb {

namespace {
constexpr int kChip = 0;                   // the module always addresses chip 0
constexpr uint32_t kTimeBaseLow = 0x296C;  // the free-running down-counter
constexpr uint32_t kResetSpinTicks = 1000;

constexpr uint32_t kRegBrightness = 0x8A08;
constexpr uint32_t kRegContrast = 0x8A0C;
constexpr uint32_t kRegGainA = 0x8A8C;
constexpr uint32_t kRegGainB = 0x8A90;
constexpr uint32_t kRegFill = 0x8AE0;
constexpr uint32_t kRegFillColour = 0x8B58;

// Both 12-bit halves of a picture register.
void WriteBothHalves(uint32_t reg, uint32_t value) {
  // Reading first preserves bits 12 to 15 and 28 to 31, which lie outside the two halves.
  uint32_t v = Read(reg);
  v = WithField(v, 0, 11, value);
  v = WithField(v, 16, 27, value);
  Write(reg, v);
}
}  // namespace

uint32_t Read(uint32_t reg) { return VyrCore_ReadReg32(kChip, reg); }
void Write(uint32_t reg, uint32_t value) { VyrCore_WriteReg32(kChip, reg, value); }
uint32_t ReadField(uint32_t reg, uint32_t lo, uint32_t hi) { return Field(Read(reg), lo, hi); }
void WriteField(uint32_t reg, uint32_t lo, uint32_t hi, uint32_t field) {
  Write(reg, WithField(Read(reg), lo, hi, field));
}

// Holds the reset bit at 1 for at least 1000 counter ticks, or until 5024 polls (4 * 1000 + 1024)
// are used up, then clears it. The caller blocks for the whole pulse.
void PulseReset() {
  Write(kRegReset, 1);
  // On the set a register read takes several counter ticks; the read budget
  // ends the spin when the counter stands still.
  uint32_t reads_left = 4 * kResetSpinTicks + 1024;
  const uint32_t start = Read(kTimeBaseLow);
  // The counter runs down, so elapsed time is start minus now. Unsigned subtraction keeps that
  // right across a wrap: from 100 down to 0xFFFFFFF0 is 116 ticks.
  while (reads_left-- > 0 && start - Read(kTimeBaseLow) < kResetSpinTicks) {
  }
  Write(kRegReset, 0);
}

// Returns the index, 0 to 3, of the group that holds the register as one of its three members, or
// -1 when none does; check for -1 before indexing kAdcGroups.
int AdcRegisterGroup(uint32_t reg) {
  for (int g = 0; g < 4; ++g) {
    if (reg == kAdcGroups[g].a || reg == kAdcGroups[g].b || reg == kAdcGroups[g].c) return g;
  }
  return -1;
}

bool ChannelsValid(const HfwYprpbState* state) {
  for (uint32_t c : state->adcInput) {
    if (c >= kYprpbAdcChannels) return false;
  }
  return true;
}

// ---- Picture controls ----

void ApplyBrightness(HfwYprpbState* state) {
  uint32_t v = state->brightness;
  // Outside the component standards the 0 to 255 setting becomes a signed 12-bit offset centred on
  // 128: 128 gives 0, 255 gives 2032 and 0 gives -2048, which the mask below stores as 0x800.
  if (!IsComponent(state->standard)) v = v * 16 - 2048;
  WriteBothHalves(kRegBrightness, v & 0xFFF);
}

uint32_t ReadBrightness(const HfwYprpbState* state) {
  if (IsComponent(state->standard)) return state->brightness;
  // Undoes the factor of 16 by dropping the low four bits, then moves the centre back to 128:
  // 0x800 reads as 128 and returns 0, while 0x7F0 reads as 127 and returns 255. Component
  // standards return the stored setting without a register read.
  const uint32_t v = ReadField(kRegBrightness, 4, 11);
  return v < 128 ? v + 128 : v - 128;
}

void ApplyContrast(HfwYprpbState* state) {
  const uint32_t c = state->contrast;
  uint32_t a = 0;
  uint32_t b = 0;
  if (IsComponent(state->standard)) {
    // Contrast 128 gives a = 1476 (0x5C4) and b = 377 here, against 1755 and 439 in the other
    // branch. For settings up to 255 both results fit their 12-bit and 10-bit fields.
    a = c * 28032 / 2430;
    b = c * 7168 / 2430;
  } else {
    a = c * 3072 / 224;
    b = (a + 2) / 4;
  }
  WriteBothHalves(kRegContrast, a & 0xFFF);
  // Contrast also sets both chroma gains, so it overwrites whatever ApplyCrCbGains wrote earlier.
  for (uint32_t reg : {kRegGainA, kRegGainB}) {
    uint32_t v = Read(reg);
    v = WithField(v, 0, 9, b);
    v = WithField(v, 16, 25, b);
    Write(reg, v);
  }
}

uint32_t ReadContrast(const HfwYprpbState* state) {
  const uint32_t r = ReadField(kRegContrast, 0, 11);
  // These are the inverse ratios of ApplyContrast, with 2430/28032 halved to 1215/14016. Both
  // directions round down, so 128, written as 1476, reads back as 127.
  return IsComponent(state->standard) ? r * 1215 / 14016 : r * 224 / 3072;
}

void ApplyCrCbGains(uint32_t cr, uint32_t cb) {
  for (uint32_t reg : {kRegGainA, kRegGainB}) {
    uint32_t v = Read(reg);
    v = WithField(v, 16, 25, cr);
    v = WithField(v, 0, 9, cb);
    Write(reg, v);
  }
}

void ApplyPictureDefaults(HfwYprpbState* state) {
  state->brightness = 128;
  state->contrast = 128;
  ApplyBrightness(state);
  ApplyContrast(state);
  const uint32_t gain = state->connector == kYprpbConnectorComponent ? 287 : 329;
  state->crGain = gain;
  state->cbGain = gain;
  // The gains must come after ApplyContrast, which writes the same two registers.
  ApplyCrCbGains(gain, gain);
}

// ---- Colour fill ----

uint32_t ApplyColourFill(HfwYprpbState* state) {
  uint32_t v = Read(kRegFill);
  if (state->connector == kYprpbConnectorGraphics) {
    // The graphics connector turns the fill off whatever blueSwitchMode holds, and leaves the
    // colour register alone.
    Write(kRegFill, v & ~Bits(20, 22));
    return HFW_YPRPB_OK;
  }
  switch (state->blueSwitchMode) {
    case 0: v &= ~Bits(20, 22); break;
    case 1: v = (v | Bit(20) | Bit(22)) & ~Bit(21); break;
    case 2: v = (v | Bit(20)) & ~(Bit(21) | Bit(22)); break;
    // An unknown mode is refused before anything is written, so the registers keep their previous
    // fill.
    default: return HFW_YPRPB_ERR_REFUSED;
  }
  Write(kRegFill, v);
  if (state->blueSwitchMode != 0) {
    const uint32_t c = state->blueColour;
    // Each 10-bit component of the colour loses its low two bits to become a byte: 0x3FF00000 is
    // written as 0xFF0000, and ReadColourFill returns it as 0x3FC00000.
    Write(kRegFillColour, Field(c, 2, 9) | Field(c, 12, 19) << 8 | Field(c, 22, 29) << 16);
  }
  return HFW_YPRPB_OK;
}

void ReadColourFill(HfwYprpbState* state) {
  const uint32_t v = Read(kRegFill);
  // Bit 22 has to be tested first, because mode 1 sets bit 20 as well and would otherwise read as
  // mode 2.
  if (v & Bit(22)) {
    state->blueSwitchMode = 1;
  } else if (v & (Bit(20) | Bit(21))) {
    state->blueSwitchMode = 2;
  } else {
    state->blueSwitchMode = 0;
  }
  const uint32_t c = Read(kRegFillColour);
  state->blueColour = Field(c, 0, 7) << 2 | Field(c, 8, 15) << 12 | Field(c, 16, 23) << 22;
}

// ---- Lock ----

void GetLock(HfwYprpbState* state) {
  if (state->connector == kYprpbConnectorComponent) {
    switch (Read(0x89A8) & 3) {
      case 2: state->locked = 1; break;
      case 0: state->locked = 0; break;
      default: break;  // 1 or 3: unchanged
    }
    return;
  }
  state->locked = 0;
  const uint32_t measured = Read(0x8AEC);
  // Lock needs bit 2 set and the field in 0x8AE4 exactly one above the upper half of 0x8AEC, for
  // example 525 against 524. Any other result leaves the 0 stored above.
  if ((measured & Bit(2)) && ReadField(0x8AE4, 19, 30) == (measured >> 16) + 1) state->locked = 1;
}

}  // namespace yprpb
