// The output register routines shared by the mode, output, enable and
// power programming, and the live timing read back as a timing record.
#include "tvapp/chiplib/core/vyrcore_board.h"
#include "tvapp/chiplib/core/vyrcore_clock.h"
#include "tvapp/chiplib/core/vyrcore_nvm.h"
#include "tvapp/chiplib/core/vyrcore_regs.h"
#include "tvapp/chiplib/core/vyrcore_shared.h"
#include "tvapp/chiplib/display/base/disp_mode_table.h"
#include "tvapp/chiplib/display/base/disp_output.h"
#include "tvapp/chiplib/display/base/disp_regs.h"
#include "hwaccess/uapi/vyr_chip_ids.h"
#include "tvapp/chiplib/os/os_sync.h"

using namespace dispreg;

namespace {

// Programs the output side of both displays (DACs, digital sync, filter, blanking, power) and
// reads the running timing back from the registers. Routines given an instance take the chip,
// device word and mode from its DispState, and some refuse devices or modes without the feature;
// the others work from a chip number alone. DAC0_CNTL holds bits of both displays and is changed
// under Disp_RegisterLock, while other shared registers go through Disp_UpdateSharedReg.
// Disp_PowerDown relies on Disp_SetDacPower, which takes that lock itself.
uint32_t rd(uint32_t chip, uint32_t reg) { return VyrCore_ReadReg32(static_cast<int>(chip), reg); }
void wr(uint32_t chip, uint32_t reg, uint32_t v) { VyrCore_WriteReg32(static_cast<int>(chip), reg, v); }
// Bits outside the mask are dropped, so a caller cannot disturb a neighbouring field. It takes no
// lock: for a register both displays change, the caller must already hold one.
void rmw(uint32_t chip, uint32_t reg, uint32_t mask, uint32_t bits) {
  wr(chip, reg, (rd(chip, reg) & ~mask) | (bits & mask));
}
constexpr uint32_t bit(uint32_t n, bool on) { return on ? 1u << n : 0u; }

uint32_t device_word(uint32_t chip) { return static_cast<uint32_t>(VyrCore_GetDeviceId(static_cast<int>(chip))); }
// Looks only at the low 16 bits, so it matches whatever the upper bits hold, unlike the two tests
// below, which compare the whole device word.
bool is_m4x(uint32_t device) {
  const uint32_t id = device & 0xFFFF;
  return id == vyr::kDeviceM433 || id == vyr::kDeviceM423;
}
bool without_digital_sync(uint32_t device) { return device == 0x24865 || device == 0x14865; }
bool without_digital_flags(uint32_t device) {
  return device == 0x14865 || device == 0x24865 || device == 0x2486A || device == 0x2486B;
}

// Filter-level coefficients: the first row whose bound is not below the level.
struct FilterRow {
  uint32_t bound, high, low;  // bits 12-15, bits 8-11
};
// Bounds must rise and the last must stay at 100, the highest level Disp_SetFilterLevel accepts,
// because its search has no other end.
constexpr FilterRow kFilterRows[] = {{20, 4, 0}, {40, 5, 7}, {60, 6, 6}, {80, 7, 5}, {100, 0, 4}};

}  // namespace

void Disp_SetDacStandard(uint32_t chip, uint32_t source, uint32_t standard, uint32_t trim) {
  const uint32_t c = standard & 3;
  // Each standard has its own trim byte, with neighbours swapped: standards 0, 1, 2 and 3 use
  // bytes 1, 0, 3 and 2.
  const uint32_t b = (trim >> (8 * (c ^ 1))) & 0xFF;
  const uint32_t mask = 3u | 0xFu << 15 | 0xFu << 21;
  // The trim byte is split over two fields. For 0xA7, the 7 goes to bits 15-18 and the 0xA to bits
  // 21-24.
  const uint32_t bits = c | (b & 0xF) << 15 | (b >> 4) << 21;
  if (source == 1) {
    VyrCoreMutexGuard guard(Disp_RegisterLock(chip));
    rmw(chip, DAC0_CNTL, mask, bits);
  } else {
    rmw(chip, DAC1_CNTL, mask, bits);
  }
}

int Disp_SetDigitalSyncRanges(DispInstance* instance, uint32_t v_polarity, uint32_t h_polarity, uint32_t h_bit,
                              uint32_t v_start, uint32_t v_width, uint32_t h_start, uint32_t h_width) {
  const DispState* st = instance->state;
  if (without_digital_sync(st->device_word)) return HWL_ERROR_NOT_SUPPORTED;
  uint32_t v = (v_polarity & 1) << 28;
  uint32_t h = (h_polarity & 1) << 28 | (h_bit & 1) << 29;
  // Bit 31 of the vertical word goes with explicit ranges. If all four values are zero it stays
  // clear and only the polarity bits and h_bit are written.
  if (v_start || v_width || h_start || h_width) {
    v |= (v_start & 0x7FF) | (v_width & 0x3F) << 16 | 1u << 31;
    h |= (h_start & 0x3FFF) | (h_width & 0x7FF) << 16;
  }
  // Both registers are written whole, so whatever they held before is replaced. Values too large
  // for their field are cut to it: a v_start of 0x801 becomes 1.
  wr(st->chip, DVO_CRTC_V_SYNC_STRT_WID, v);
  wr(st->chip, DVO_CRTC_H_SYNC_STRT_WID, h);
  return HWL_OK;
}

// Changes bit 28 alone and leaves the start and width fields as they are, in contrast to
// Disp_SetDigitalSyncRanges.
int Disp_SetDigitalSyncPolarity(DispInstance* instance, uint32_t v_polarity, uint32_t h_polarity) {
  const DispState* st = instance->state;
  if (without_digital_sync(st->device_word)) return HWL_ERROR_NOT_SUPPORTED;
  rmw(st->chip, CRTC_V_SYNC_STRT_WID, 1u << 28, (v_polarity & 1) << 28);
  rmw(st->chip, CRTC_H_SYNC_STRT_WID, 1u << 28, (h_polarity & 1) << 28);
  return HWL_OK;
}

int Disp_SetDigitalOutputFlags(DispInstance* instance, uint32_t a, uint32_t b, uint32_t c) {
  if (without_digital_flags(instance->state->device_word)) return HWL_ERROR_NOT_SUPPORTED;
  rmw(0, kDigitalOutputControl, 1u << 2, 0);
  // The order of the bits is not that of the arguments: a is bit 14, b bit 12 and c bit 13. Bit 15
  // is in the mask too and ends up clear.
  rmw(0, kDigitalOutputOptions, 0xFu << 12, bit(14, a != 0) | bit(12, b != 0) | bit(13, c != 0));
  return HWL_OK;
}

int Disp_GetDigitalOutputFlags(DispInstance* instance, uint32_t* a, uint32_t* b, uint32_t* c) {
  if (without_digital_flags(instance->state->device_word)) return HWL_ERROR_NOT_SUPPORTED;
  // Checked after the device, so an unsupported device gives its own error even with null
  // pointers.
  if (!a || !b || !c) return HWL_ERROR_NULL_POINTER;
  const uint32_t v = rd(0, kDigitalOutputOptions);
  *a = (v >> 14) & 1;
  *b = (v >> 12) & 1;
  *c = (v >> 13) & 1;
  return HWL_OK;
}

void Disp_ResetPixelPll(uint32_t chip) {
  const uint32_t device = device_word(chip);
  if (device == 0x114865 || device == 0x124865) return;
  rmw(chip, WAVE_GEN_DTO_CNTL, 3, 0);
  // Reference divider 88 from the crystal, then the update request
  // (bit 15) that makes the PLL take it.
  const int c = static_cast<int>(chip);
  // Bit 15 is cleared along with the old divider, so the second write below raises it from 0 to 1
  // with the new divider already in place.
  const uint32_t v = (VyrCore_ReadPllReg(c, PPLL_REF_DIV) & ~(0x3FFu | 0x1Fu << 16 | 1u << 15)) | 0x58 | 1u << 16;
  VyrCore_WritePllReg(c, PPLL_REF_DIV, v);
  VyrCore_WritePllReg(c, PPLL_REF_DIV, v | 1u << 15);
}

// A set bit means powered down. Display 1 has bits 11-13 and display 2 has bit 10, all in one
// register; any other display number changes nothing.
void Disp_SetDacPower(uint32_t chip, uint32_t display, uint32_t on) {
  const bool down = on == 0;
  uint32_t mask, bits;
  if (display == 1) {
    mask = 7u << 11;
    bits = bit(11, down) | bit(12, down) | bit(13, down);
    if (is_m4x(device_word(chip))) {  // the fourth channel is not there: always down
      mask |= 1u << 10;
      bits |= 1u << 10;
    }
  } else if (display == 2) {
    mask = 1u << 10;
    bits = bit(10, down);
  } else {
    return;
  }
  const bool may_power_down = (rd(chip, kDacPowerDownAllow) & (1u << 3)) != 0;
  // Held from the read to the write, since the other display's bits pass through v and a change
  // made in between would be lost.
  VyrCoreMutexGuard guard(Disp_RegisterLock(chip));
  uint32_t v = (rd(chip, DAC0_CNTL) & ~mask) | bits;
  // Bit 9 is set only when all four channel bits are down and the allow register permits it, and
  // is cleared otherwise. With display 1 down (bits 11-13) but display 2 on, bit 10 is 0 and so
  // bit 9 stays 0.
  v = (v & ~(1u << 9)) | bit(9, (v & (0xFu << 10)) == (0xFu << 10) && may_power_down);
  wr(chip, DAC0_CNTL, v);
}

void Disp_SetDacBankPower(uint32_t chip, uint32_t bank, uint32_t on) {
  const bool down = on == 0;
  const bool m4x = is_m4x(device_word(chip));
  if (bank == 1) {
    VyrCoreMutexGuard guard(Disp_RegisterLock(chip));
    // The mask also covers bit 9, which is not in the new bits, so this call always clears it.
    rmw(chip, DAC0_CNTL, 0x1Fu << 9, bit(10, down) | bit(11, down) | bit(12, down) | bit(13, down || m4x));
  } else if (bank == 2) {
    // Here bit 9 is itself one of the switched channels, and bit 10 is left untouched.
    rmw(chip, DAC1_CNTL, 1u << 9 | 7u << 11, bit(9, down) | bit(11, down) | bit(12, down) | bit(13, down || m4x));
  }
}

// The mode is checked before the level, so a bad level in an unsuitable mode reports the mode
// error. Besides the analogue TV kinds, HD modes of width 0x2D0 (720) are allowed.
int Disp_SetFilterLevel(DispInstance* instance, uint32_t level) {
  DispState* st = instance->state;
  const uint32_t word = DispModeWord(st->mode_index);
  const uint32_t kind = DispModeKindOf(word);
  const bool allowed =
      (kind >= kDispKindNtsc && kind <= kDispKindPalB) || (kind == kDispKindHd && DispModeWidthOf(word) == 0x2D0);
  if (!allowed) return HWL_DISP_ERROR_NOT_IN_MODE;
  // Must come before the row search, which would run off the table for a level above 100.
  if (level > 100) return HWL_ERROR_OUT_OF_RANGE;
  // A level of 45 passes the bounds 20 and 40 and stops at 60, giving 6 and 6. A level equal to a
  // bound keeps that row, so 20 still uses the first.
  const FilterRow* row = kFilterRows;
  while (row->bound < level) ++row;
  // Covers both the register and the remembered level, so the two change together.
  DispMutexGuard lock(instance);
  rmw(st->chip, st->display == 1 ? kSd0Filter : kSd1Filter, 0xFFu << 8, row->low << 8 | row->high << 12);
  st->picture.filter_level = level;
  return HWL_OK;
}

void Disp_PowerDown(DispInstance* instance) {
  DispState* st = instance->state;
  const uint32_t chip = st->chip;
  if (st->display == 1) {
    // Bit 8 of this stored setting keeps FP2_GEN_CNTL as it is; without it the whole register is
    // zeroed.
    if (!(VyrCore_NvmGet(499, 0) & (1u << 8))) wr(chip, FP2_GEN_CNTL, 0);
    Disp_SetDacPower(chip, 1, 0);
    wr(chip, SD0_VIDOUT_MUX_CNTL, 0);
    wr(chip, SD0_MAIN_CNTL, 1);
    Disp_UpdateSharedReg(chip, CRTC_GEN_CNTL, 1u << 16, 0);
    rmw(chip, CRTC_OVL_MIX_CNTL, 1, 0);
    VyrCore_PmSetBlockPower(chip, 1, 0x7A1, 0x2000);
  } else {
    Disp_SetDacPower(chip, 2, 0);
    wr(chip, SD1_VIDOUT_MUX_CNTL, 0);
    wr(chip, SD1_MAIN_CNTL, 1);
    Disp_UpdateSharedReg(chip, CRTC_GEN_CNTL, 1u << 20, 0);
    VyrCore_PmSetBlockPower(chip, 1, 0x42, 0);
  }
  // Recorded for either display, once its registers have been written.
  st->power = 1;
}

void Disp_SetOutputBlanking(uint32_t chip, uint32_t display, uint32_t enable, uint32_t not_owner) {
  // The display's two own bits, and the third that goes with the shared
  // DACs: its own while it owns them, else the other display's.
  const uint32_t own = display == 1 ? (3u << 8) : (3u << 16);
  // Display 1 takes bit 10 as owner and bit 18 otherwise; display 2 takes bit 18 as owner and bit
  // 10 otherwise.
  const uint32_t third = (display == 1) != (not_owner != 0) ? 1u << 10 : 1u << 18;
  const uint32_t handled = own | third;
  if (enable) {
    Disp_UpdateSharedReg(chip, CRTC_EXT_CNTL, handled, 0);
  } else {
    // Not the mirror of the enable path: an owning display passes only its own two bits here,
    // though enabling included the third.
    Disp_UpdateSharedReg(chip, CRTC_EXT_CNTL, 0, not_owner ? handled : own);
  }
}

// Uses the same CRTC_GEN_CNTL bit as Disp_PowerDown, 16 or 20. The lock is taken by hand rather
// than by a guard because the result of the unlock is what the caller gets.
int Disp_BlankOutput(DispInstance* instance) {
  const DispState* st = instance->state;
  Disp_Lock(instance);
  Disp_UpdateSharedReg(st->chip, CRTC_GEN_CNTL, st->display == 1 ? 1u << 16 : 1u << 20, 0);
  return Disp_Unlock(instance);
}

// Gathers everything in a local record and copies it out at the end, so an invalid display number
// leaves the caller's record untouched.
int Disp_ReadTiming(DispInstance* instance, DispCrtcInfo* out) {
  DispState* st = instance->state;
  const uint32_t chip = st->chip;
  const int c = static_cast<int>(chip);
  DispMutexGuard lock(instance);
  DispCrtcInfo info = {};
  info.wave_gen_request = st->wave_gen_request;
  info.crtc_limit = st->crtc_limit;
  info.wave_gen_frequency = st->wave_gen_frequency;
  info.xclk = VyrCore_GetXClk();
  uint32_t base;
  if (st->display == 1) {
    base = 0;
    info.pixel_clock = VyrCore_GetPClk(c, 1, st->ext_pclk_reference);
  } else if (st->display == 2) {
    // The second display's timing registers lie 0x800 above the first's, so the reads below add
    // base. CRTC_GEN_CNTL is common to both and is read without it.
    base = 0x800;
    info.pixel_clock = VyrCore_GetPllFreq(c, 2);
  } else {
    return HWL_ERROR_INVALID_NAME;
  }
  const uint32_t total = rd(chip, base + CRTC_TOTAL);
  const uint32_t start = rd(chip, base + CRTC_ACTV_WIN_Y_X_START);
  const uint32_t end = rd(chip, base + CRTC_ACTV_WIN_Y_X_END);
  const uint32_t h_sync = rd(chip, base + CRTC_H_SYNC_STRT_WID);
  const uint32_t v_sync = rd(chip, base + CRTC_V_SYNC_STRT_WID);
  info.h_total = total & 0x3FFF;
  info.v_total = (total >> 16) & 0x7FF;
  info.interlaced = (rd(chip, CRTC_GEN_CNTL) >> (st->display == 1 ? 0 : 8)) & 1;
  info.h_active_start = start & 0x3FFF;
  info.v_active_start = (start >> 16) & 0x7FF;
  info.h_active_end = end & 0x3FFF;
  info.v_active_end = (end >> 16) & 0x7FF;
  info.h_sync_width = (h_sync >> 16) & 0x7FF;
  info.v_sync_width = (v_sync >> 16) & 0x3F;
  info.h_sync_polarity = (h_sync >> 28) & 1;
  info.v_sync_polarity = (v_sync >> 28) & 1;
  info.dto_increment = rd(chip, base + DTO0_VCLK_INC);
  info.dto_increment_correction = rd(chip, base + DTO0_VCLK_INC_CORR);
  info.dto_denominator = rd(chip, base + DTO0_VCLK_DENOMIN) & 0xFFFFFF;
  const double p = info.pixel_clock;
  // Worked in double because the product of a 32-bit increment and a 24-bit denominator does not
  // fit in 32 bits.
  const double scaled = static_cast<double>(info.dto_increment) * info.dto_denominator + info.dto_increment_correction;
  // An increment of 0x40000000, a correction of 0x40000000 and a denominator of 999 give 2^30 *
  // 1000, divided by 2^31 and by 1000: one half. A 27,000,000 pixel clock then yields 13,500,000.
  const double rate = p * scaled / 2147483648.0 / (static_cast<double>(info.dto_denominator) + 1.0);
  // Rounds to nearest and caps at the largest value, since converting a double beyond the range of
  // uint32_t is undefined.
  info.dto_rate = rate + 0.5 >= 4294967295.0 ? 0xFFFFFFFFu : static_cast<uint32_t>(rate + 0.5);
  const uint32_t digital = rd(chip, kDigitalOutputControl);
  info.digital_output = digital & 0x7FF08000;
  info.digital_output_bit6 = (digital >> 6) & 1;
  info.digital_output_bit7 = (digital >> 7) & 1;
  info.digital_output_pattern = (digital >> 16) & 0xF;

  // Scan class from the mode's kind; some HD modes of the chips without
  // the encoder-timed HD outputs report their own classes.
  const uint32_t kind = DispModeKindOf(DispModeWord(st->mode_index));
  if (kind == kDispKindNtsc) {
    info.scan_class = 2;
  } else if (kind == kDispKindPal || kind == kDispKindPalB) {
    info.scan_class = 1;
  } else if (kind == kDispKindHd) {
    const uint32_t dw = st->device_word;
    const bool exception = dw != 0x1486A && dw != 0x1486B && dw != 0x2486A && dw != 0x2486B && !is_m4x(dw);
    const uint32_t m = st->mode_index;
    info.scan_class = 0;
    if (exception) {
      if (m == 38 || m == 39) info.scan_class = 2;
      else if (m == 40 || m == 41) info.scan_class = 5;
      else if (m == 43) info.scan_class = 1;
      else if (m == 44) info.scan_class = 22;
    }
  } else {
    info.scan_class = 0;
  }

  // The active window moved by the geometry offsets and the resync delay.
  const int32_t e = static_cast<int32_t>(rd(chip, base + CRTC0_RESYNC_DELAY_CNTL) & 0x3FFF) - 100;
  // Entries 0 and 1 move the window; 2 and 3 widen it on both sides.
  const int32_t hp = st->geometry[0], vp = st->geometry[1], hs = st->geometry[2], vs = st->geometry[3];
  const int32_t k = st->pixel_doubling ? 2 : 1;
  // With doubling, a move of 4 and a size of 2 add 2 * (4 - 2) = 4 to the start and 2 * (4 + 2) =
  // 12 to the end. A delay field of 100 adds nothing. Negative sums still come out right, because
  // unsigned addition wraps.
  info.h_active_start += static_cast<uint32_t>(k * (hp - hs) + e);
  info.h_active_end += static_cast<uint32_t>(k * (hp + hs) + e);
  info.v_active_start += static_cast<uint32_t>(vp - vs);
  info.v_active_end += static_cast<uint32_t>(vp + vs);
  // The change of the last active-window trim (shift, grow).
  const auto trim = [st](int i) { return static_cast<uint32_t>(st->window_trim_change[i]); };
  // Follows the same pattern: the shift moves both edges, and the growth pushes them apart.
  info.h_active_start += trim(0) - trim(2);
  info.h_active_end += trim(0) + trim(2);
  info.v_active_start += trim(1) - trim(3);
  info.v_active_end += trim(1) + trim(3);

  info.encoder_scale = st->encoder_scale;
  // 131072 is 0x20000, the value reported as scale_one, so a scale of 1.5 becomes 196608.
  const float fixed = st->encoder_scale * 131072.0f;
  info.encoder_scale_fixed = static_cast<int32_t>(static_cast<double>(fixed) + 0.5);
  info.scale_one = 0x20000;
  info.mode_index = st->mode_index;
  info.output_format = st->output_format;
  info.pixel_doubling = st->pixel_doubling;
  *out = info;
  return HWL_OK;
}
