// The detection steps that the engine's service runs: the standard
// auto-detection step and the input-signal scan (started by code 77).
#include "tvapp/chiplib/avdc/vdec/vdec_internal.h"

namespace vdec {

namespace {

// Passes in a row that saw a colour signal while the detector was still
// settling (bit 13 of 0xA134); one counter for the whole process.
uint32_t g_hold_count = 0;
constexpr uint32_t kHoldPasses = 10;

bool in(uint32_t v, uint32_t lo, uint32_t hi) { return v >= lo && v <= hi; }
bool bit(uint32_t value, uint32_t n) { return (value >> n) & 1u; }

// The bit of allowedStandards that allows a detected standard.
int allowed_bit(uint32_t standard) {
  switch (standard) {
    case 1: return 0;
    case 7: return 1;
    case 18: return 2;
    case 4: return 3;
    case 17: return 4;
    case 16: return 5;
    case 15: return 6;
    case 14: return 7;
    default: return -1;
  }
}

// A candidate the current standard already covers.
bool covered(uint32_t candidate, uint32_t standard, bool from_a95c) {
  const bool ntsc_group = standard == 1 || standard == 2 || standard == 3 || standard == 5;
  switch (candidate) {
    case 1: return ntsc_group || (!from_a95c && standard == 16);
    case 7: return in(standard, 7, 13);
    case 18: return in(standard, 18, 26);
    default: return candidate == standard;
  }
}

constexpr uint32_t kMeasureCtrl = 0xAD00;
constexpr uint32_t kMeasureSetup = 0xAD14;
constexpr uint32_t kMeasureResult = 0xA000;  // bits 16-27: the selected input's level

uint32_t list_byte(const HfwVdecState* s, uint32_t position) { return (s->inputDetectList >> (8 * position)) & 0xFFu; }

}  // namespace

void VdecResetAutoDetectHold() { g_hold_count = 0; }

uint32_t HfwVdec_AutoDetectStep(HfwVdecContext*, HfwVdecState* state) {
  const uint32_t x_reg = VdecRead(0xAC44), u_reg = VdecRead(0xA134), s_reg = VdecRead(0xA114);
  (void)VdecRead(0xA0F8);
  const bool x = bit(x_reg, 23), u = bit(u_reg, 13), v = bit(u_reg, 15), s = bit(s_reg, 6);
  const bool colour = !bit(VdecRead(0xA10C), 10);
  if (u && colour) {
    if (++g_hold_count < kHoldPasses) return HFW_VDEC_ERR_NOT_DETECTED;
  } else {
    g_hold_count = 0;
  }
  if (!v) return HFW_VDEC_ERR_NOT_DETECTED;

  uint32_t candidate;
  const bool from_a95c = (VdecRead(0xA940) & VdecBit(4)) != 0;
  if (from_a95c) {
    const uint32_t d = VdecRead(0xA95C);
    if (bit(d, 31) && colour) {
      candidate = 16;
    } else if (bit(d, 30) && colour) {
      candidate = 15;
    } else if (bit(d, 29) && colour) {
      candidate = 14;
    } else if (bit(d, 28)) {
      candidate = 1;
    } else {
      return HFW_VDEC_ERR_NOT_DETECTED;
    }
  } else {
    VdecWriteField(0xACF0, VdecBit(14), s ? 0 : 1);
    const uint32_t f = VdecRead(0xA114);
    if (bit(f, 0)) {
      candidate = 1;
    } else if (bit(f, 1)) {
      candidate = (x && s && colour) ? 18 : 7;
    } else if (bit(f, 2) && colour) {
      candidate = 17;
    } else if (bit(f, 3) && colour) {
      candidate = 4;
    } else {
      return HFW_VDEC_ERR_NOT_DETECTED;
    }
  }
  if (covered(candidate, state->standard, from_a95c)) return HFW_VDEC_ERR_NOT_DETECTED;
  const int b = allowed_bit(candidate);
  if (b < 0 || (state->allowedStandards & VdecBit(static_cast<uint32_t>(b))) == 0) return HFW_VDEC_ERR_NOT_DETECTED;
  state->activeStandard = candidate;
  g_hold_count = 0;
  return HFW_VDEC_OK;
}

// ---- Input-signal scan ----------------------------------------------------------------------------

uint32_t HfwVdec_InputScanSelect(uint32_t input) {
  // 255 marks no input; a number of 20 or more names no ADC of the chip.
  if (input == kVdecScanListEmpty || input >= 20) return HFW_VDEC_ERR_RANGE;
  const VdecAdcInput i = HfwVdec_SplitInput(input);
  HfwVdec_ProgramAdcInput(i.adc, kVdecAdcMode, i.mux);
  uint32_t slots = VdecRead(0xA094);
  HfwVdec_SetRouteField(&slots, i.adc, 2);
  VdecWrite(0xA094, slots);
  VdecWrite(0xA904, HfwVdec_SetField(VdecRead(0xA904) | VdecBit(16 + i.adc), VdecBits(28, 29), i.adc));
  return HFW_VDEC_OK;
}

uint32_t HfwVdec_InputScanStart(HfwVdecContext*, HfwVdecState* state) {
  uint32_t first = 0;
  while (first < kVdecScanDone && list_byte(state, first) == kVdecScanListEmpty) ++first;
  state->inputDetectIndex = first;
  if (first < kVdecScanDone) {
    VdecWrite(kMeasureCtrl, 0xC0);
    VdecWrite(kMeasureSetup, 0xA0008000);
    for (uint32_t n = 0; n < kVdecAdcCount; ++n) {
      state->savedInputRegs[n] = VdecRead(kVdecAdcRegs[n].control);
      state->savedAdcRegs[n] = VdecRead(kVdecAdcRegs[n].select);
    }
    (void)HfwVdec_InputScanSelect(list_byte(state, first));
  }
  state->servicePeriodMs = 100;
  state->inputDetectResult = 0;
  return HFW_VDEC_OK;
}

uint32_t HfwVdec_InputScanStep(HfwVdecContext* context, HfwVdecState* state) {
  if (state->inputDetectIndex < kVdecScanDone) {
    if (VdecReadField(kMeasureResult, VdecBits(16, 27)) >= 3)
      state->inputDetectResult |= VdecBit(state->inputDetectIndex);
    ++state->inputDetectIndex;
  }
  while (state->inputDetectIndex < kVdecScanDone) {
    const uint32_t input = list_byte(state, state->inputDetectIndex);
    if (input != kVdecScanListEmpty) {
      (void)HfwVdec_InputScanSelect(input);
      return HFW_VDEC_OK;
    }
    ++state->inputDetectIndex;
  }
  // Every position done: back to the connector's own routing.
  VdecWrite(kMeasureCtrl, 0);
  VdecWrite(kMeasureSetup, 0xAD808000);
  (void)HfwVdec_ApplyConnector(context, state);
  // The start saved the ADC registers only when the list named an input; a
  // list of 255s leaves them as they are (writing back the saved words
  // then would zero the ADCs after INIT).
  if (state->inputDetectList != 0xFFFFFFFFu) {
    for (uint32_t n = 0; n < kVdecAdcCount; ++n) {
      VdecWrite(kVdecAdcRegs[n].control, state->savedInputRegs[n]);
      VdecWrite(kVdecAdcRegs[n].select, state->savedAdcRegs[n]);
    }
  }
  return HFW_VDEC_OK;
}

}  // namespace vdec
