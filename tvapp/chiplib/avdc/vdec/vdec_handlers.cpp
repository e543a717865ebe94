// The VDEC engine's simple register commands: picture-control read-back,
// colour-difference gains and offsets, sync and status reads, filters,
// coefficients, Y/C delay, register access and the fast-blanking and
// SMPTE-filter commands.
#include "tvapp/chiplib/avdc/vdec/vdec_internal.h"

namespace vdec {

namespace {

// Both ends are included.
bool in(uint32_t v, uint32_t lo, uint32_t hi) { return v >= lo && v <= hi; }

// Every call reads the register again, so two bits taken by two calls may come from different
// moments. Handlers that need bits from one moment read the word once and shift it themselves.
uint32_t bit(uint32_t reg, uint32_t n) { return (VdecRead(reg) >> n) & 1u; }

// Flipping the sign bit and subtracting it extends the sign: with 10 bits, 0x3FF becomes 0x1FF,
// and minus 0x200 gives -1. The value must have nothing set above its top bit, which a field read
// guarantees.
int32_t sign_extend(uint32_t value, uint32_t bits) {
  const uint32_t sign = 1u << (bits - 1);
  return static_cast<int32_t>((value ^ sign) - sign);
}

// Indexed by chromaThreshIndex; the first address does not follow the spacing of the others, so it
// cannot be computed from the index.
constexpr uint32_t kChromaThreshRegs[4] = {0xA148, 0xA154, 0xA158, 0xA15C};

// ---- Y/C delay --------------------------------------------------------------------------

constexpr uint32_t kYcCtrl = 0xAA40;    // selectors 1 and 4: bits 0-8; bit 12 enables the 0xAA44 halves
constexpr uint32_t kYcHalves = 0xAA44;  // selector 2: both halves, 8: bits 16-31, 16: bits 0-15
// The neutral half: yc_half_delay decodes it to 0, because its low four bits are 0 and its top
// four are 13.
constexpr uint32_t kYcHalfZero = 0xDD00;

// The 16-bit half for a non-zero delay, clamped to -6..7 (stored back).
uint32_t yc_half(int32_t* d) {
  if (*d > 7) *d = 7;
  if (*d < -6) *d = -6;
  // A positive delay sits doubled in the low four bits, so 3 gives 0xDD06. The limit of 7 gives
  // 14, the largest even value that fits there.
  if (*d > 0) return 0xDD00u | static_cast<uint32_t>(2 * *d);
  // A negative delay lowers the top four bits from 13 by two per step: -1 gives 0xBD00 and -6
  // gives 0x1D00. The clamp at -6 keeps that number above 0.
  return 0x0D00u | static_cast<uint32_t>(2 * *d + 13) << 12;
}

// Undoes yc_half. Non-zero low bits mean a positive delay (0xDD06 gives 3); otherwise the top four
// bits count down from 13 (0x1D00 gives (1 - 13) / 2 = -6).
int32_t yc_half_delay(uint32_t half) {
  if (half & 0xFu) return static_cast<int32_t>((half >> 1) & 7u);
  return (static_cast<int32_t>(half >> 12) - 13) / 2;
}

// Bits 0-3 hold a positive delay, bits 4-7 hold 12 plus a negative one, and bit 8 marks a delay
// other than 0. So 3 is written as 0x1C3, 0 as 0x0C0 and -3 as 0x190.
void set_yc_single(HfwVdecState* s) {
  int32_t d = s->ycDelay;
  if (d > 0) {
    VdecWriteField(kYcCtrl, VdecBits(0, 8), 0x100u | 0xC0u | (static_cast<uint32_t>(d) & 0xFu));
  } else if (d == 0) {
    VdecWriteField(kYcCtrl, VdecBits(0, 8), 0xC0u);
  } else {
    if (d < -12) d = -12;
    // The clamped value is stored back so that the state agrees with the register.
    s->ycDelay = d;
    VdecWriteField(kYcCtrl, VdecBits(0, 8), 0x100u | static_cast<uint32_t>(d + 12) << 4);
  }
}

// Writes the same delay into the chosen halves of 0xAA44. Bit 12 of the control register turns the
// halves on, and the read-back reports 0 while it is clear.
void set_yc_halves(HfwVdecState* s, bool high, bool low) {
  int32_t d = s->ycDelay;
  if (d == 0) {
    // Zero for both halves can switch them off altogether. Zero for one half only makes that half
    // neutral and leaves bit 12 alone, because the other half may still carry a delay.
    if (high && low) {
      VdecWriteField(kYcCtrl, VdecBit(12), 0);
      VdecWrite(kYcHalves, kYcHalfZero << 16 | kYcHalfZero);
    } else {
      VdecWriteField(kYcHalves, high ? VdecBits(16, 31) : VdecBits(0, 15), kYcHalfZero);
    }
    return;
  }
  const uint32_t half = yc_half(&d);
  s->ycDelay = d;
  uint32_t word = VdecRead(kYcHalves);
  // While bit 12 is clear, the halves count as delay 0 whatever 0xAA44 holds. Starting from a
  // neutral word keeps an old value in the other half from taking effect once the bit is set.
  if ((VdecRead(kYcCtrl) & VdecBit(12)) == 0) {
    VdecWriteField(kYcCtrl, VdecBit(12), 1);
    word = kYcHalfZero << 16 | kYcHalfZero;  // the half not chosen starts neutral
  }
  if (high) word = HfwVdec_SetField(word, VdecBits(16, 31), half);
  if (low) word = HfwVdec_SetField(word, VdecBits(0, 15), half);
  VdecWrite(kYcHalves, word);
}

}  // namespace

// The address is programmed in units of 32 bytes, so its low five bits are lost. Disabling only
// clears 0xA938 and leaves the address register as it was.
uint32_t VdecSetMemoryBuffer(HfwVdecState* s) {
  if (s->memBufferEnable) {
    VdecWrite(0xAB68, s->memBufferAddress >> 5);
    VdecWrite(0xA96C, 0);
    VdecWrite(0xA938, 0x1FF);
  } else {
    VdecWrite(0xA938, 0);
  }
  return HFW_VDEC_OK;
}

// ---- Picture-control read-back -----------------------------------------------------------

uint32_t VdecReadBrightness(HfwVdecState* s) {
  const int32_t v = sign_extend(VdecReadField(0xAAD4, VdecBits(0, 9)), 10);
  // Scales by 64/219 around a centre of 128. Adding or subtracting 109, half the divisor, rounds
  // to nearest on both sides of zero, since C++ division truncates: -100 gives -6509 / 219 = -29,
  // hence 99.
  const int32_t b = (v >= 0 ? (64 * v + 109) / 219 : (64 * v - 109) / 219) + 128;
  s->brightness = b < 0 ? 0 : static_cast<uint32_t>(b);
  return HFW_VDEC_OK;
}

uint32_t VdecReadContrast(HfwVdecState* s) {
  s->contrast = VdecReadField(0xAAD0, VdecBits(2, 9));
  return HFW_VDEC_OK;
}

// These are the upper eight bits of the field VdecSetCrCbGains writes as cbGain, so setting the
// gains also changes the saturation read here: a cbGain of 0x200 reads as 128.
uint32_t VdecReadSaturation(HfwVdecState* s) {
  s->saturation = VdecReadField(0xAAE0, VdecBits(2, 9));
  return HFW_VDEC_OK;
}

uint32_t VdecReadTint(HfwVdecState* s) {
  if (in(s->standard, 1, 5)) {
    const uint32_t v = VdecReadField(0xAA90, VdecBits(3, 10));
    // Moves the register's zero to the centre, 128: 0 reads as 128, 200 as 72 and 127 as 255.
    s->tint = v < 128 ? v + 128 : v - 128;
    return HFW_VDEC_OK;
  }
  if (in(s->standard, 7, 26)) return HFW_VDEC_OK;  // no hue control: tint kept
  return HFW_VDEC_ERR_NOT_APPLICABLE;
}

uint32_t VdecSetCrCbGains(HfwVdecState* s) {
  VdecWriteField(0xAAD8, VdecBits(0, 9), s->crGain);
  VdecWriteField(0xAAE0, VdecBits(0, 9), s->cbGain);
  return HFW_VDEC_OK;
}

uint32_t VdecReadCrCbGains(HfwVdecState* s) {
  s->crGain = VdecReadField(0xAAD8, VdecBits(0, 9));
  s->cbGain = VdecReadField(0xAAE0, VdecBits(0, 9));
  return HFW_VDEC_OK;
}

uint32_t VdecSetCrCbOffsets(HfwVdecState* s) {
  VdecWriteField(0xAADC, VdecBits(0, 8), s->crOffset);
  VdecWriteField(0xAAE4, VdecBits(0, 8), s->cbOffset);
  return HFW_VDEC_OK;
}

uint32_t VdecReadCrCbOffsets(HfwVdecState* s) {
  s->crOffset = VdecReadField(0xAADC, VdecBits(0, 8));
  s->cbOffset = VdecReadField(0xAAE4, VdecBits(0, 8));
  return HFW_VDEC_OK;
}

// ---- Sync and status -----------------------------------------------------------------------

uint32_t VdecSetHsyncLines(HfwVdecState* s) {
  if (s->hsyncLinesEnable) {
    VdecWriteField(0xA2BC, VdecBit(31), 0);
    VdecWriteField(0xA2FC, VdecBits(0, 9), s->hsyncLines);
  } else {
    VdecWriteField(0xA2BC, VdecBit(31), 1);
    VdecWriteField(0xA2FC, VdecBits(0, 9), 0x20);
  }
  return HFW_VDEC_OK;
}

uint32_t VdecReadHsyncStatus(HfwVdecState* s) {
  s->locked = static_cast<int32_t>(bit(0xA0F8, 12));
  return HFW_VDEC_OK;
}

uint32_t VdecReadChannelLock(HfwVdecState* s) {
  // 0xA0F0 is read once so that both results rest on the same sample. The 80 ms result adds bit 2
  // to the terms of the 20 ms one, so it is set whenever the 20 ms result is.
  const uint32_t f0 = VdecRead(0xA0F0), lock80 = bit(0xA108, 3);
  s->chanLock80ms = ((f0 >> 2) & 1u) | ((f0 >> 7) & 1u) | lock80;
  s->chanLock20ms = ((f0 >> 7) & 1u) | lock80;
  s->signalBit = bit(0xA0E0, 3);
  return HFW_VDEC_OK;
}

uint32_t VdecReadStatusFlag(HfwVdecState* s) {
  // The flag is 1 only when both bits are clear. The first is the bit VdecReadNoiseStatus reports
  // as chromaKill, so a set chromaKill forces 0 here.
  s->statusFlag = (bit(0xA10C, 10) == 0 && bit(0xA110, 2) == 0) ? 1u : 0u;
  return HFW_VDEC_OK;
}

uint32_t VdecReadNoiseStatus(HfwVdecState* s) {
  s->noiseClass = VdecReadField(0xA858, VdecBits(9, 10));
  s->chromaKill = bit(0xA10C, 10);
  return HFW_VDEC_OK;
}

// ---- Filters and coefficients ------------------------------------------------------------------

uint32_t VdecSetRegA38cA390(HfwVdecState* s) {
  const uint32_t* f = s->regA38cA390;
  VdecWrite(0xA38C, (f[1] & 0x1Fu) << 8 | (f[3] & 0x1Fu));
  VdecWrite(0xA390, (f[0] & 0x1Fu) << 8 | (f[2] & 0x1Fu));
  return HFW_VDEC_OK;
}

uint32_t VdecReadRegA38cA390(HfwVdecState* s) {
  const uint32_t a38c = VdecRead(0xA38C), a390 = VdecRead(0xA390);
  s->regA38cA390[0] = HfwVdec_GetField(a390, VdecBits(8, 12));
  s->regA38cA390[1] = HfwVdec_GetField(a38c, VdecBits(8, 12));
  s->regA38cA390[2] = HfwVdec_GetField(a390, VdecBits(0, 4));
  s->regA38cA390[3] = HfwVdec_GetField(a38c, VdecBits(0, 4));
  return HFW_VDEC_OK;
}

uint32_t VdecSetChromaThresholds(HfwVdecState* s) {
  const uint32_t i = s->chromaThreshIndex;  // 0-3, checked by the dispatcher
  VdecWrite(kChromaThreshRegs[i], (s->chromaThreshLow[i] & 0xFFFFu) | s->chromaThreshHigh[i] << 16);
  return HFW_VDEC_OK;
}

uint32_t VdecReadChromaThresholds(HfwVdecState* s) {
  const uint32_t i = s->chromaThreshIndex;
  // Checked here before the index reaches the register table and the state's arrays.
  if (i > 3) return HFW_VDEC_ERR_RANGE;
  const uint32_t v = VdecRead(kChromaThreshRegs[i]);
  s->chromaThreshLow[i] = v & 0xFFFFu;
  s->chromaThreshHigh[i] = v >> 16;
  return HFW_VDEC_OK;
}

uint32_t VdecSetYcDelay(HfwVdecState* s) {
  switch (s->ycDelayMode) {
    case 1:
    case 4: set_yc_single(s); break;
    case 2: set_yc_halves(s, true, true); break;
    case 8: set_yc_halves(s, true, false); break;
    case 16: set_yc_halves(s, false, true); break;
    default: break;  // no such delay: nothing written
  }
  return HFW_VDEC_OK;
}

// ycDelayMode must name the same layout that was used for setting, as the two layouts encode the
// delay differently. Mode 2 reports the upper half, which stands for both.
uint32_t VdecReadYcDelay(HfwVdecState* s) {
  switch (s->ycDelayMode) {
    case 1:
    case 4: {
      const uint32_t v = VdecReadField(kYcCtrl, VdecBits(0, 8));
      if ((v & 0x100u) == 0) {
        s->ycDelay = 0;
      } else if (v & 0xFu) {
        s->ycDelay = static_cast<int32_t>(v & 0xFu);
      } else {
        s->ycDelay = static_cast<int32_t>((v >> 4) & 0xFu) - 12;
      }
      return HFW_VDEC_OK;
    }
    case 2:
    case 8:
    case 16: {
      if ((VdecRead(kYcCtrl) & VdecBit(12)) == 0) {
        s->ycDelay = 0;
        return HFW_VDEC_OK;
      }
      const uint32_t h = VdecRead(kYcHalves);
      s->ycDelay = yc_half_delay(s->ycDelayMode == 16 ? h & 0xFFFFu : h >> 16);
      return HFW_VDEC_OK;
    }
    default: return HFW_VDEC_ERR_RANGE;
  }
}

uint32_t VdecSetIfCoeffs(HfwVdecState* s) {
  VdecWrite(0xA41C, s->ifCoeffs[0]);
  VdecWrite(0xA420, s->ifCoeffs[1]);
  VdecWrite(0xA424, s->ifCoeffs[2]);
  return HFW_VDEC_OK;
}

// Only bits 0-17 are returned, although the setter writes the whole words.
uint32_t VdecReadIfCoeffs(HfwVdecState* s) {
  s->ifCoeffs[0] = VdecReadField(0xA41C, VdecBits(0, 17));
  s->ifCoeffs[1] = VdecReadField(0xA420, VdecBits(0, 17));
  s->ifCoeffs[2] = VdecReadField(0xA424, VdecBits(0, 17));
  return HFW_VDEC_OK;
}

uint32_t VdecWriteDecimatorCoeffs(HfwVdecState* s) {
  // Ten consecutive registers, 0xA06C to 0xA090.
  for (uint32_t n = 0; n < 10; ++n) VdecWrite(0xA06C + 4 * n, s->decimatorCoeffs[n]);
  return HFW_VDEC_OK;
}

uint32_t VdecSetPostFilter(HfwVdecState* s) {
  // The mask keeps bits 0-14 only, so bits 16-31 are written as 0 along with the new bit 15.
  VdecWrite(0xA398, (VdecRead(0xA398) & 0x7FFFu) | (s->postFilter & 1u) << 15);
  VdecWriteField(0xA868, VdecBit(11), s->postFilterMode & 1u);
  return HFW_VDEC_OK;
}

uint32_t VdecReadPostFilter(HfwVdecState* s) {
  s->postFilter = bit(0xA398, 15);
  s->postFilterMode = bit(0xA868, 11);
  return HFW_VDEC_OK;
}

uint32_t VdecSetMotionSpeed(HfwVdecState* s) {
  const uint32_t m = s->motionSpeed;
  // The three bits of the speed are spread over bits 0, 4 and 8: a speed of 5 sets 0x101. The mask
  // 0xFEEE clears those three and also bits 16-31.
  VdecWrite(0xA40C, (VdecRead(0xA40C) & 0xFEEEu) | (m & 1u) | ((m >> 1) & 1u) << 4 | ((m >> 2) & 1u) << 8);
  return HFW_VDEC_OK;
}

uint32_t VdecReadMotionSpeed(HfwVdecState* s) {
  const uint32_t v = VdecRead(0xA40C);
  s->motionSpeed = (v & 1u) | ((v >> 4) & 1u) << 1 | ((v >> 8) & 1u) << 2;
  return HFW_VDEC_OK;
}

uint32_t VdecSetLumaCoring(HfwVdecState* s) {
  VdecWrite(0xA394, (VdecRead(0xA394) & 0x7FFFu) | (s->lumaCoring & 1u) << 15);
  return HFW_VDEC_OK;
}

uint32_t VdecReadLumaCoring(HfwVdecState* s) {
  s->lumaCoring = VdecRead(0xA394) >> 15;
  return HFW_VDEC_OK;
}

uint32_t VdecSetTbcTmGainAdj(HfwVdecState* s) {
  // Bits 16-31 are kept, while bits 8-15 are cleared together with the old low byte.
  VdecWrite(0xAA24, (VdecRead(0xAA24) & 0xFFFF0000u) | (s->tbcTmGainAdj & 0xFFu));
  return HFW_VDEC_OK;
}

uint32_t VdecReadTbcTmGainAdj(HfwVdecState* s) {
  s->tbcTmGainAdj = VdecRead(0xAA24) & 0xFFu;
  return HFW_VDEC_OK;
}

// ---- Register access ----------------------------------------------------------------------------

uint32_t VdecSetRegister(HfwVdecState* s) {
  VdecWrite(s->regAddress, s->regValue);
  return HFW_VDEC_OK;
}

uint32_t VdecReadRegister(HfwVdecState* s) {
  s->regValue = VdecRead(s->regAddress);
  return HFW_VDEC_OK;
}

uint32_t VdecWriteSmpteCoeffs(HfwVdecState* s) {
  // Sixteen coefficients go into eight registers, 0xA430 to 0xA44C, with the even index in the low
  // half. The cast keeps the shift into the top bits unsigned.
  for (uint32_t k = 0; k < 8; ++k)
    VdecWrite(0xA430 + 4 * k, s->smpteCoeffs[2 * k] | static_cast<uint32_t>(s->smpteCoeffs[2 * k + 1]) << 16);
  return HFW_VDEC_OK;
}

uint32_t VdecSetRegA2ecA2f4(HfwVdecState* s) {
  VdecWriteField(0xA2EC, VdecBits(0, 9), s->regA2ec);
  // The multiplication copies the byte into bits 16-23 and 24-31: 0x12 becomes 0x12120000. The
  // read-back therefore needs only one of the two copies.
  VdecWrite(0xA2F4, (VdecRead(0xA2F4) & 0xFFFFu) | (s->regA2f4 & 0xFFu) * 0x01010000u);
  return HFW_VDEC_OK;
}

uint32_t VdecReadRegA2ecA2f4(HfwVdecState* s) {
  s->regA2ec = VdecReadField(0xA2EC, VdecBits(0, 9));
  s->regA2f4 = VdecReadField(0xA2F4, VdecBits(16, 23));
  return HFW_VDEC_OK;
}

// ---- Fast blanking and the SMPTE filter switch -------------------------------------------------

uint32_t VdecFrameCommand(HfwVdecState* s, HfwVdecHostCmd* f) {
  switch (f->cmd) {
    case HFW_VDEC_CMD_SET_SMPTE_FILTER_ENABLE:
      // A whole-register write: param1 lands in bit 1, param2 in bit 0, and the rest becomes 0.
      VdecWrite(0xA458, (f->param1 & 1u) << 1 | (f->param2 & 1u));
      return HFW_VDEC_OK;
    case HFW_VDEC_CMD_GET_SMPTE_FILTER_ENABLE:
      f->param1 = bit(0xA458, 1);
      f->param2 = bit(0xA458, 0);
      return HFW_VDEC_OK;
    case HFW_VDEC_CMD_SET_SCART_FB_INPUT: {
      // Only the low byte counts, so 0x101 selects input 1. The mode command below tests the whole
      // word and would refuse that value.
      const uint32_t input = f->param1 & 0xFFu;
      if (input > 1) return HFW_VDEC_ERR_RANGE;
      VdecWriteField(0xADB0, VdecBit(3), input);
      return HFW_VDEC_OK;
    }
    case HFW_VDEC_CMD_GET_SCART_FB_INPUT: f->param1 = bit(0xADB0, 3); return HFW_VDEC_OK;
    case HFW_VDEC_CMD_SET_SCART_FB_MODE: {
      const uint32_t mode = f->param1;
      if (mode > 1) return HFW_VDEC_ERR_RANGE;
      if (mode == 1) {
        // The save has to come before the two writes, which replace the very registers it reads.
        // Mode 0 later puts these words back.
        HfwVdec_ReadScartFbRegs(s->scartFbSaved);
        VdecWriteField(0xAD90, VdecBits(0, 13), 0x400);
        VdecWrite(0xAD94, 0x400);
      } else {
        // Only bits 0-13 are restored, so a level set in bits 16-27 while mode 1 was active
        // survives.
        VdecWriteField(0xAD90, VdecBits(0, 13), s->scartFbSaved[0] & 0x3FFFu);
        VdecWrite(0xAD94, s->scartFbSaved[1]);
      }
      VdecWriteField(0xAD90, VdecBit(31), mode);
      return HFW_VDEC_OK;
    }
    case HFW_VDEC_CMD_GET_SCART_FB_MODE: f->param1 = bit(0xAD90, 31); return HFW_VDEC_OK;
    case HFW_VDEC_CMD_SET_SCART_FB_LEVEL: {
      const uint32_t level = f->param1 & 0xFFFFu;
      // 1024 itself is allowed and fits the 12-bit field.
      if (level > 1024) return HFW_VDEC_ERR_RANGE;
      VdecWriteField(0xAD90, VdecBits(16, 27), level);
      return HFW_VDEC_OK;
    }
    case HFW_VDEC_CMD_GET_SCART_FB_LEVEL: f->param1 = VdecReadField(0xAD90, VdecBits(16, 27)); return HFW_VDEC_OK;
    case HFW_VDEC_CMD_GET_SCART_FB_STATUS:
      f->param1 = bit(0xAD8C, 9);
      f->param2 = bit(0xAD8C, 11);
      return HFW_VDEC_OK;
    case HFW_VDEC_CMD_SET_SCART_FB_THRESH: {
      const uint32_t a = f->param1 & 0xFFu, b = f->param2 & 0xFFu;
      // Both values are tested before either is written, so a refused command changes nothing.
      if (a > 15 || b > 15) return HFW_VDEC_ERR_RANGE;
      VdecWriteField(0xADA8, VdecBits(16, 19), a);
      VdecWriteField(0xADA8, VdecBits(12, 15), b);
      return HFW_VDEC_OK;
    }
    case HFW_VDEC_CMD_GET_SCART_FB_THRESH:
      f->param1 = VdecReadField(0xADA8, VdecBits(16, 19));
      f->param2 = VdecReadField(0xADA8, VdecBits(12, 15));
      return HFW_VDEC_OK;
    default: return HFW_VDEC_ERR_UNKNOWN_COMMAND;
  }
}

}  // namespace vdec
