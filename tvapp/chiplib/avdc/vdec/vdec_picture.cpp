// The VDEC engine's picture controls, comb-filter buffers and modes and
// the blue switch.
#include "tvapp/chiplib/avdc/vdec/vdec_internal.h"

namespace vdec {

namespace {

constexpr uint32_t kContrastReg = 0xAAD0;
constexpr uint32_t kBrightnessReg = 0xAAD4;
constexpr uint32_t kCrGainReg = 0xAAD8;
constexpr uint32_t kCbGainReg = 0xAAE0;
constexpr uint32_t kTintReg = 0xAA90;
constexpr uint32_t kCombA500 = 0xA500;
constexpr uint32_t kCombA520 = 0xA520;
constexpr uint32_t kCombA544 = 0xA544;
constexpr uint32_t kNeutral = 128;

bool in(uint32_t v, uint32_t lo, uint32_t hi) { return v >= lo && v <= hi; }

// The comb-filter settings.
void comb_s0() {
  VdecWriteField(kCombA500, VdecBits(16, 31), 0x7C00);
  VdecWriteField(kCombA544, VdecBits(24, 31), 0x8F);
  VdecWriteField(kCombA520, VdecBits(16, 31), 0x000F);
}
void comb_s1() {
  VdecWriteField(kCombA500, VdecBit(20), 1);
  VdecWriteField(kCombA500, VdecBit(24), 0);
}
void comb_s2() {
  VdecWriteField(kCombA500, VdecBit(20), 1);
  VdecWriteField(kCombA500, VdecBit(24), 1);
}
void comb_s3(uint32_t x) {
  VdecWriteField(kCombA500, VdecBit(21), 1);
  VdecWriteField(kCombA544, VdecBits(24, 31), x);
  VdecWriteField(kCombA520, VdecBits(16, 31), 0x000F);
}
void comb_s5() {
  VdecWriteField(kCombA500, VdecBit(21), 1);
  VdecWriteField(kCombA520, VdecBit(23), 1);
}

}  // namespace

// ---- Picture controls ----------------------------------------------------------------------

uint32_t HfwVdec_ApplyBrightness(HfwVdecContext*, HfwVdecState* state) {
  if (state->brightness >= 256) state->brightness = 255;
  const int32_t b = static_cast<int32_t>(state->brightness);
  const int32_t offset = (b * 219 - (b < 128 ? 28064 : 28000)) / 64;  // -438 to 435
  VdecWriteField(kBrightnessReg, VdecBits(0, 9), static_cast<uint32_t>(offset) & 0x3FFu);
  return HFW_VDEC_OK;
}

uint32_t HfwVdec_ApplyContrast(HfwVdecContext*, HfwVdecState* state) {
  VdecWriteField(kContrastReg, VdecBits(0, 9), (state->contrast * 4) & 0x3FFu);
  return HFW_VDEC_OK;
}

uint32_t HfwVdec_ApplySaturation(HfwVdecContext*, HfwVdecState* state) {
  const uint32_t gain = (state->saturation * 4) & 0x3FFu;
  VdecWriteField(kCbGainReg, VdecBits(0, 9), gain);
  VdecWriteField(kCrGainReg, VdecBits(0, 9), gain);
  return HFW_VDEC_OK;
}

uint32_t HfwVdec_ApplyTint(HfwVdecContext*, HfwVdecState* state) {
  const uint32_t s = state->standard;
  if (in(s, 1, 5)) {
    const int32_t hue = (static_cast<int32_t>(state->tint) - 128) * 8;
    VdecWriteField(kTintReg, VdecBits(0, 10), static_cast<uint32_t>(hue) & 0x7FFu);
    return HFW_VDEC_OK;
  }
  if (in(s, 7, 26)) return HFW_VDEC_OK;  // the 625-line decoder has no hue control
  return HFW_VDEC_ERR_NOT_APPLICABLE;    // none, 6, or beyond 26
}

uint32_t HfwVdec_ResetPictureControls(HfwVdecContext* context, HfwVdecState* state) {
  state->brightness = state->contrast = state->tint = state->saturation = kNeutral;
  uint32_t r = HfwVdec_ApplyBrightness(context, state);
  if (r == HFW_VDEC_OK) r = HfwVdec_ApplyContrast(context, state);
  if (r == HFW_VDEC_OK) r = HfwVdec_ApplyTint(context, state);
  if (r == HFW_VDEC_OK) r = HfwVdec_ApplySaturation(context, state);
  return r;
}

// ---- Comb filter -------------------------------------------------------------------------------

uint32_t HfwVdec_ApplyCombBuffers(HfwVdecContext*, HfwVdecState* state) {
  VdecWrite(0xAB60, state->combBuffer[0] >> 5);
  VdecWrite(0xAB64, state->combBuffer[1] >> 5);
  VdecWrite(0xAB70, state->combBuffer[2] >> 5);
  return HFW_VDEC_OK;
}

uint32_t HfwVdec_ReadCombBuffers(HfwVdecContext*, HfwVdecState* state) {
  state->combBuffer[0] = VdecRead(0xAB60) << 5;
  state->combBuffer[1] = VdecRead(0xAB64) << 5;
  state->combBuffer[2] = VdecRead(0xAB70) << 5;
  return HFW_VDEC_OK;
}

uint32_t HfwVdec_ApplyCombFilter(HfwVdecContext*, HfwVdecState* state) {
  const uint32_t s = state->standard;
  const uint32_t mode = state->combFilterMode;
  if (s == 4 || in(s, 17, 26)) {
    comb_s5();  // these standards have the one setting whatever the mode
  } else if (s == 1 || s == 2 || s == 3 || s == 5 || s == 6 || in(s, 7, 16)) {
    const bool pal = in(s, 7, 16);
    switch (mode) {
      case 0: comb_s0(); break;
      case 1: comb_s1(); break;
      case 2: comb_s2(); break;
      case 3: comb_s3(pal ? 0x8F : 0x80); break;
      case 4: comb_s3(0x8F); break;
      case 5: comb_s5(); break;
      default: return HFW_VDEC_ERR_RANGE;
    }
  } else {
    return HFW_VDEC_ERR_NOT_RUNNING;  // no standard, or beyond 26
  }
  state->combUpdated = 1;
  return HFW_VDEC_OK;
}

uint32_t HfwVdec_ReadCombFilter(HfwVdecContext*, HfwVdecState* state) {
  const uint32_t a500 = VdecRead(kCombA500), a520 = VdecRead(kCombA520), a544 = VdecRead(kCombA544);
  const uint32_t a = a500 >> 16, b = a520 >> 16, c = a544 >> 24;
  const bool d = (a520 & VdecBit(23)) != 0;
  uint32_t mode;
  if (a == 0x7C00 && b == 0x000F && c != 0xFF) {
    mode = 0;
  } else if (a == 0x7C10) {
    mode = 1;
  } else if (a == 0x7D10) {
    mode = 2;
  } else if (a == 0x7C20 && b == 0x000F && c == 0x80) {
    mode = 3;
  } else if (a == 0x7C20 && b == 0x000F && c == 0x8F) {
    mode = 4;
  } else if (a == 0x7C20 && d) {
    mode = 5;
  } else {
    return HFW_VDEC_ERR_NOT_DETECTED;
  }
  state->combFilterMode = mode;
  return HFW_VDEC_OK;
}

// ---- Blue switch ----------------------------------------------------------------------------------

uint32_t HfwVdec_ApplyBlueSwitch(HfwVdecContext*, HfwVdecState* state) {
  static constexpr uint32_t kModeWord[3] = {0, 1, 0x22};
  if (state->blueSwitch[0] > 2) return HFW_VDEC_ERR_RANGE;
  VdecWrite(0xAB3C, kModeWord[state->blueSwitch[0]]);
  VdecWriteField(0xAB40, VdecBits(0, 10), state->blueSwitch[1]);
  VdecWriteField(0xAB40, VdecBits(16, 26), state->blueSwitch[2]);
  VdecWrite(0xAB44, state->blueSwitch[3]);
  return HFW_VDEC_OK;
}

}  // namespace vdec
