// The video DACs: levels computed in millivolt terms from the full-scale
// voltage and the kind of signal, turned into DAC codes and written to the
// level registers; the user levels of the HD component output; the DAC
// reference calibration; the DAC test override and load test.
//
// Level arithmetic runs in double precision unless a value is kept in
// single precision by the record; rounding adds 0.5 and truncates.
#include "tvapp/chiplib/display/base/disp_io.h"
#include "tvapp/chiplib/display/colour/disp_csc.h"
#include "tvapp/chiplib/display/base/disp_output.h"
#include "tvapp/chiplib/display/base/disp_regs.h"
#include "tvapp/chiplib/display/outputs/disp_analog.h"
#include "tvapp/chiplib/display/base/disp_mode_table.h"
#include "tvapp/chiplib/fw/fw_hkd.h"
#include "tvapp/chiplib/os/os_sync.h"

using namespace dispreg;
using namespace dispio;

namespace {

constexpr float kLumaSpan = 0.7990867495536804f;  // 700 mV over 876 codes
constexpr float kChromaSpan = 0.78125f;           // 700 mV over 896 codes
// Indexed by the two-bit FullScale field. Entry 1, for example, gives 1320 / 1023, about 1.2903 mV
// per DAC code.
constexpr double kFullScaleMv[4] = {1400.0, 1320.0, 700.0, 1100.0};

// Rounded to a code: + 0.5, truncated (a negative level gives its two's
// complement, cut to the field when written).
uint32_t round_code(double v) {
  const double r = v + 0.5;
  // The test is written as a negated "in range" so that NaN fails it too. Converting such a value
  // to int32_t would be undefined, so the code becomes 0 instead.
  if (!(r > -2147483648.0 && r < 2147483648.0)) return 0;
  return static_cast<uint32_t>(static_cast<int32_t>(r));
}

uint32_t mode_kind(uint32_t mode) { return DispModeKindOf(DispModeWord(mode)); }

}  // namespace

// ---- Levels ---------------------------------------------------------------------------------

void Disp_ComputeDacLevels(DispDacLevels* l) {
  // The mask keeps the index inside the four entries. The quotient is narrowed to float here, and
  // the double arithmetic further down starts from that rounded value.
  const float mv = static_cast<float>(kFullScaleMv[l->FullScale & 3] / 1023.0);
  l->MvPerCode = mv;
  l->LumaSpan = kLumaSpan;
  l->ChromaSpan = kChromaSpan;
  // Kinds 1 and 6 pass codes through unscaled. With gain 1 and blank 64 the luma limits below come
  // to 959 + 64 = 1023 and -64 + 64 = 0, the whole 10-bit range.
  if (l->SignalKind == 1 || l->SignalKind == 6) {
    l->LumaGain = l->ChromaGain = 1.0f;
    l->LumaBlank = 64.0f;
  } else {
    // A gain is millivolts per input code over millivolts per DAC code. With FullScale 1 the luma
    // gain is 0.7991 / 1.2903, about 0.619, and blank sits 300 mV up, at about 232.5 codes.
    l->LumaGain = kLumaSpan / mv;
    l->ChromaGain = kChromaSpan / mv;
    l->LumaBlank = 300.0f / mv;
  }
  // Input luma counts from black at code 64, so codes 0 to 1023 become -64 to 959 before the gain.
  // With FullScale 1 and a scaled kind the limits are about 826 and 193.
  l->LumaMax = l->LumaGain * 959.0f + l->LumaBlank;
  l->LumaMin = l->LumaGain * -64.0f + l->LumaBlank;
  l->LumaPeak = 700.0f / mv + l->LumaBlank;
  l->SyncHigh0 = 300.0f / mv + l->LumaBlank;
  // Sync lies 300 mV either side of blank. When blank is 300 mV this comes to about 0, but with
  // the fixed blank of 64 it goes negative, which is why the levels stay in floating point until
  // they become codes.
  l->SyncLow0 = -300.0f / mv + l->LumaBlank;
  const double m = mv;
  // Chroma is signed around code 512, so the input range is -512 to 511. With FullScale 1 the
  // limits are about 821 and 202.
  l->ChromaMax = static_cast<float>(static_cast<double>(l->ChromaGain) * 511.0 + 512.0);
  l->ChromaCentre = 512.0f;
  l->ChromaMin = static_cast<float>(static_cast<double>(l->ChromaGain) * -512.0 + 512.0);
  l->ChromaPeak = static_cast<float>(360.0 / m + 512.0);
  // The positive chroma sync level uses 308 mV and the negative one 300 mV, so the two are not
  // symmetric around 512: with FullScale 1 they are about 750.7 and 279.5.
  l->SyncHigh1 = static_cast<float>(308.0 / m + 512.0);
  l->SyncLow1 = static_cast<float>(-300.0 / m + 512.0);
  l->ChromaLow = static_cast<float>(-350.0 / m + 512.0);
}

// Needs the floating-point levels filled in first, by Disp_ComputeDacLevels or by a caller that
// replaces some of them afterwards. Each kind sets just the codes it uses; the other fields, and
// the whole record for a kind not listed, keep what the caller put there.
void Disp_DacLevelsToCodes(DispDacLevels* l) {
  const uint32_t blank = round_code(l->LumaBlank) & 0x3FF;
  constexpr uint32_t centre = 512;
  switch (l->SignalKind) {
    case 1:
    case 8:
      // Three 10-bit offsets share the word, at bits 20, 10 and 0. Kind 1 with blank 64 gives 64
      // << 20 | 512 << 10 | 512 = 0x4080200.
      l->ColourOffset = blank << 20 | centre << 10 | centre;
      l->DacField26 = 7;
      l->DacField15 = l->DacField21 = 8;
      break;
    case 2:
    case 5:
      l->NegSync0 = round_code(l->SyncLow0);
      l->PosSync0 = round_code(l->SyncHigh0);
      l->Blank0 = blank;
      l->NegSync1 = round_code(l->SyncLow1);
      l->PosSync1 = round_code(l->SyncHigh1);
      l->Blank1 = centre;
      // The selects act as multipliers and must be 0 or 1: 0 clears that offset, 1 keeps it, and a
      // larger value could spill into the neighbouring field.
      l->ColourOffset =
          (blank * l->OffsetSelect2) << 20 | (centre * l->OffsetSelect1) << 10 | centre * l->OffsetSelect0;
      l->DacField26 = 7;
      l->DacField15 = l->DacField21 = 8;
      break;
    case 3:
    case 4:
      // These kinds drive both level sets from the luma figures, so the second set gets the same
      // sync and blank codes as the first.
      l->NegSync0 = l->NegSync1 = round_code(l->SyncLow0);
      l->PosSync0 = l->PosSync1 = round_code(l->SyncHigh0);
      l->Blank0 = l->Blank1 = blank;
      l->ColourOffset = l->SignalKind == 3 ? blank << 20 | blank << 10 | blank : 0;
      l->DacBit25 = 0;
      l->DacField26 = 0;
      l->DacField15 = l->DacField21 = 8;
      break;
    case 6:
      l->ColourOffset = 0x4010040;  // 64 in all three offsets
      l->DacField15 = l->DacField21 = 8;
      break;
    default: break;
  }
}

// Writes the codes to chip 0 and updates SkewClocks in the record, which is why the record is not
// const. The codes must be ready, since nothing is computed from the floating-point levels here.
void Disp_ProgramDac0Levels(DispDacLevels* l) {
  constexpr uint32_t chip = 0;
  write_field(chip, GR0_COLOUR_OFFSET, 0, 30, l->ColourOffset);
  rmw(chip, DAC_NEG_SYNC_LEVEL, mask(0, 10) | mask(16, 10), put(l->NegSync0, 0, 10) | put(l->NegSync1, 16, 10));
  rmw(chip, DAC_POS_SYNC_LEVEL, mask(0, 10) | mask(16, 10), put(l->PosSync0, 0, 10) | put(l->PosSync1, 16, 10));
  rmw(chip, DAC_BLANK_LEVEL, mask(0, 10) | mask(16, 10) | mask(29, 3),
      put(l->Blank0, 0, 10) | put(l->Blank1, 16, 10) | put(l->OffsetSelect2, 29, 1) | put(l->OffsetSelect1, 30, 1) |
          put(l->OffsetSelect0, 31, 1));
  write_field(chip, DAC_SKEW_CLKS, 0, 8, l->SkewClocks);
  // The skew is read back so that the increments are worked out from the eight bits the register
  // holds, not from a wider value the caller may have passed.
  l->SkewClocks = get(rd(chip, DAC_SKEW_CLKS), 0, 8);
  // The sync edges' increments per clock, in 32-bit unsigned arithmetic
  // (a skew of 0 would divide by zero: no increments then).
  const uint32_t skew = l->SkewClocks;
  // The factor 8 gives the increment three fractional bits. From blank 233 to sync 465 over 25
  // clocks it is 232 * 8 / 25 = 74, or 9.25 codes per clock. This needs a positive sync code at or
  // above blank, as the difference is unsigned.
  const uint32_t inc0 = skew ? ((l->PosSync0 - l->Blank0) * 8) / skew : 0;
  const uint32_t inc1 = skew ? ((l->PosSync1 - l->Blank1) * 8) / skew : 0;
  rmw(chip, DAC_INCR, mask(0, 13) | mask(16, 13), put(inc0, 0, 13) | put(inc1, 16, 13));
  // Bits 9 to 13 are in the clear mask without a new value, so programming the levels also clears
  // the bits that Disp_CalibrateDacs clears to power the DAC up.
  shared_rmw(chip, DAC0_CNTL, mask(0, 2) | mask(15, 4) | mask(21, 4) | bit(25) | mask(26, 3) | mask(9, 5),
             put(l->FullScale, 0, 2) | put(l->DacField15, 15, 4) | put(l->DacField21, 21, 4) | put(l->DacBit25, 25, 1) |
                 put(l->DacField26, 26, 3));
}

// FullScale goes to both control registers, so programming DAC 1 also changes the full-scale
// setting of DAC 0. The field at bit 21 is six bits wide here but four in DAC0_CNTL.
void Disp_ProgramDac1Control(const DispDacLevels* l) {
  constexpr uint32_t chip = 0;
  shared_rmw(chip, DAC0_CNTL, mask(0, 2), put(l->FullScale, 0, 2));
  rmw(chip, DAC1_CNTL, mask(0, 2) | mask(15, 4) | mask(21, 6) | bit(9) | mask(11, 3),
      put(l->FullScale, 0, 2) | put(l->DacField15, 15, 4) | put(l->DacField21, 21, 6));
}

// The field positions mirror those in Disp_ProgramDac0Levels and must change with them. Each field
// is a register read of its own, so the report is not a snapshot of a single moment.
void Disp_ReadDacLevels(DispDacReport* r) {
  constexpr uint32_t chip = 0;
  auto field = [](uint32_t reg, uint32_t shift, uint32_t width) { return get(rd(chip, reg), shift, width); };
  r->ColourOffset = field(GR0_COLOUR_OFFSET, 0, 30);
  r->NegSync0 = field(DAC_NEG_SYNC_LEVEL, 0, 10);
  r->PosSync0 = field(DAC_POS_SYNC_LEVEL, 0, 10);
  r->Blank0 = field(DAC_BLANK_LEVEL, 0, 10);
  r->NegSync1 = field(DAC_NEG_SYNC_LEVEL, 16, 10);
  r->PosSync1 = field(DAC_POS_SYNC_LEVEL, 16, 10);
  r->Blank1 = field(DAC_BLANK_LEVEL, 16, 10);
  r->OffsetSelect2 = field(DAC_BLANK_LEVEL, 29, 1);
  r->OffsetSelect1 = field(DAC_BLANK_LEVEL, 30, 1);
  r->OffsetSelect0 = field(DAC_BLANK_LEVEL, 31, 1);
  r->SkewClocks = field(DAC_SKEW_CLKS, 0, 8);
  r->FullScale = field(DAC0_CNTL, 0, 2);
  r->Dac0Bit2 = field(DAC0_CNTL, 2, 1);
  r->Dac0Bit3 = field(DAC0_CNTL, 3, 1);
  r->Dac0Bit9 = field(DAC0_CNTL, 9, 1);
  r->Dac0Bit10 = field(DAC0_CNTL, 10, 1);
  r->Dac0Bit11 = field(DAC0_CNTL, 11, 1);
  r->Dac0Bit12 = field(DAC0_CNTL, 12, 1);
  r->Dac0Bit13 = field(DAC0_CNTL, 13, 1);
  r->DacField15 = field(DAC0_CNTL, 15, 4);
  r->DacField21 = field(DAC0_CNTL, 21, 4);
  r->DacBit25 = field(DAC0_CNTL, 25, 1);
  r->DacField26 = field(DAC0_CNTL, 26, 3);
  r->Dac0Bits30 = field(DAC0_CNTL, 30, 2);
  r->Increment0 = field(DAC_INCR, 0, 13);
  r->Increment1 = field(DAC_INCR, 16, 13);
}

// ---- The HD component output's levels ------------------------------------------------------------

namespace {

constexpr float kLevelUnit = 300.0f / 233.0f;  // DAC codes per level unit
constexpr int32_t kLumaOffsetSet = 233;
// Reading uses a different luma zero from setting, so a level does not read back exactly. Level 0
// is set as code 233 and reads as (233 - 235) * 300 / 233, truncated to -2.
constexpr int32_t kLumaOffsetRead = 235;
constexpr int32_t kChromaOffset = 512;

// Level 300 with offset 233 gives 233 + 233 = 466, and level -300 gives 0. The result stays
// fractional; round_code makes it a code later.
float level_code(int32_t value, int32_t offset) {
  return static_cast<float>(value) / kLevelUnit + static_cast<float>(offset);
}

// trunc((code - offset) x 300/233).
int32_t read_level(uint32_t code, int32_t offset) {
  // Going to double before the subtraction lets the difference be negative although the code is
  // unsigned. Code 466 with offset 235 gives 297.
  return static_cast<int32_t>((static_cast<double>(code) - offset) * 300.0 / 233.0);
}

}  // namespace

// Builds a fresh record for the current HD mode, replaces the computed levels with the caller's,
// then converts and programs it. The two unnamed parameters are ignored. Unsupported modes return
// before the lock is taken or a register written.
int Disp_SetYPbPrLevels(DispInstance* instance, int32_t luma_blank, int32_t luma_neg_sync, int32_t luma_pos_sync,
                        int32_t, int32_t chroma_blank, int32_t chroma_neg_sync, int32_t chroma_pos_sync, int32_t) {
  DispState* st = instance->state;
  const uint32_t mode = st->mode_index;
  uint32_t skew;
  uint32_t bit25 = 0;
  if (mode_kind(mode) != kDispKindHd) return HWL_DISP_ERROR_NOT_IN_MODE;
  // The skew depends on the mode group, and being of the HD kind is not enough: an HD mode outside
  // these numbers is refused as well.
  if (mode == 38 || mode == 39) {
    skew = 25;
  } else if (mode == 40 || mode == 41) {
    skew = 13;
  } else if (mode >= 45 && mode <= 51) {
    skew = 7;
    bit25 = 1;
  } else {
    return HWL_DISP_ERROR_NOT_IN_MODE;
  }
  DispMutexGuard lock(instance);
  // Zeroing matters beyond tidiness: the three offset selects stay 0, so the kind 2 conversion
  // yields a ColourOffset of 0 and the select bits are written as 0.
  DispDacLevels l = {};
  l.TimingId = mode;
  l.SignalKind = 2;
  l.FullScale = 1;
  l.SkewClocks = skew;
  l.DacBit25 = bit25;
  Disp_ComputeDacLevels(&l);
  // These assignments must come after Disp_ComputeDacLevels, which would overwrite them, and
  // before the conversion, which reads them.
  l.LumaBlank = level_code(luma_blank, kLumaOffsetSet);
  l.SyncLow0 = level_code(luma_neg_sync, kLumaOffsetSet);
  l.SyncHigh0 = level_code(luma_pos_sync, kLumaOffsetSet);
  l.ChromaCentre = level_code(chroma_blank, kChromaOffset);
  l.SyncLow1 = level_code(chroma_neg_sync, kChromaOffset);
  l.SyncHigh1 = level_code(chroma_pos_sync, kChromaOffset);
  Disp_DacLevelsToCodes(&l);
  Disp_ProgramDac0Levels(&l);
  shared_rmw(st->chip, DAC_MUX_OUT_CNTL, bit(29), 0);
  return HWL_OK;
}

// Both arrays need room for three values, in the order blank, negative sync, positive sync. The
// mode is checked before the pointers, so null pointers in a non-HD mode give the mode error.
int Disp_GetYPbPrLevels(DispInstance* instance, int32_t* luma, int32_t* chroma) {
  if (mode_kind(instance->state->mode_index) != kDispKindHd) return HWL_DISP_ERROR_NOT_IN_MODE;
  if (!luma || !chroma) return HWL_ERROR_NULL_POINTER;
  DispDacReport r;
  Disp_ReadDacLevels(&r);
  luma[0] = read_level(r.Blank0, kLumaOffsetRead);
  // The cast keeps the subtraction signed; sync codes normally lie below the offset and would wrap
  // otherwise. Code 0 gives -235 * 300 / 233 = -302, truncated toward zero.
  luma[1] = (static_cast<int32_t>(r.NegSync0) - kLumaOffsetRead) * 300 / 233;
  luma[2] = read_level(r.PosSync0, kLumaOffsetRead);
  chroma[0] = read_level(r.Blank1, kChromaOffset);
  chroma[1] = (static_cast<int32_t>(r.NegSync1) - kChromaOffset) * 300 / 233;
  chroma[2] = read_level(r.PosSync1, kChromaOffset);
  return HWL_OK;
}

// ---- DAC calibration ----------------------------------------------------------------------------------

namespace {

constexpr uint32_t kDefaultTimeUnit = 27;  // one microsecond of the 27 MHz kernel timestamp
constexpr int32_t kCodes = 64;             // the 6-bit reference code

// Waits `units` time units on the kernel timestamp. Without a timestamp
// timer (it reads 0) there is nothing to measure by, and the wait ends.
void wait_units(DispInstance* instance, uint32_t units) {
  HwlProcessContext* context = instance->context;
  const uint64_t start = FwHkdReadTimestamp(context);
  if (start == 0) return;
  const uint64_t span = static_cast<uint64_t>(units) * instance->state->dac_time_unit;
  while (FwHkdReadTimestamp(context) - start < span) {
  }
}

// The reference code: its low four bits in DAC0_CNTL bits 21-24, its high
// two in M432_DAC0_CNTL_1 bits 24-25.
void write_code(uint32_t chip, uint32_t code) {
  shared_rmw(chip, DAC0_CNTL, mask(21, 4), put(code & 0xF, 21, 4));
  write_field(chip, M432_DAC0_CNTL_1, 24, 2, code >> 4);
}

uint32_t read_code(uint32_t chip) {
  return get(rd(chip, DAC0_CNTL), 21, 4) | get(rd(chip, M432_DAC0_CNTL_1), 24, 2) << 4;
}

// Comparator of channel i (0 to 3): DAC0_CNTL bit 8 - i.
bool comparator(uint32_t chip, uint32_t i) { return (rd(chip, DAC0_CNTL) >> (8 - i)) & 1; }

}  // namespace

// For each of four channels, steps the code down from 63 until the comparator reads low, then
// averages the codes found. If no channel counts, result stays untouched and the return is still
// HWL_OK, so the caller must preset it.
int Disp_DacCalibrationSearch(DispInstance* instance, uint32_t amplitude, int32_t* result) {
  DispState* st = instance->state;
  const uint32_t chip = st->chip;
  if (st->dac_time_unit == 0) st->dac_time_unit = kDefaultTimeUnit;

  // The pre-test: every comparator at code 47 with the reference word.
  write_field(chip, M432_DAC0_CNTL_1, 24, 2, 2);
  shared_rmw(chip, DAC0_CNTL, mask(15, 6) | bit(3) | mask(21, 4), put(amplitude, 15, 6) | bit(3) | put(0xF, 21, 4));
  write_field(chip, M432_DAC0_CNTL_1, 0, 10, st->dac_reference);
  wait_units(instance, 216);
  const uint32_t pre = rd(chip, DAC0_CNTL);
  const uint32_t full_scale = get(pre, 0, 2);

  int32_t sum = 0, count = 0;
  for (uint32_t i = 0; i < 4; ++i) {
    const bool high = (pre >> (8 - i)) & 1;
    // dac_start holds a pair of words per full-scale setting, the first for a channel that read
    // high in the pre-test and the second for one that read low. Full scale 1 with a low channel
    // picks entry 3.
    write_field(chip, M432_DAC0_CNTL_1, 0, 10, st->dac_start[2 * full_scale + (high ? 0 : 1)]);
    // Going to 8 and then up to 63 starts every channel's sweep from the same sequence, whatever
    // code the previous channel ended on.
    write_code(chip, 8);
    wait_units(instance, 216);
    write_code(chip, kCodes - 1);
    wait_units(instance, 27);
    int32_t found = -1;
    for (int32_t code = kCodes - 1; code >= 0; --code) {
      // Code 63 is already written and settled, so the first pass goes straight to the comparator.
      if (code < kCodes - 1) {
        write_code(chip, static_cast<uint32_t>(code));
        wait_units(instance, 216);
      }
      if (!comparator(chip, i)) {
        found = code;
        break;
      }
    }
    // A channel that never reads low (-1), or does so only at code 0, is left out of the average.
    if (found >= 1 && found <= kCodes - 1) {
      sum += found;
      ++count;
    }
  }
  // Integer mean rounded to nearest, halves up: codes 30 and 31 give (2 + 122) / 4 = 31.
  if (count > 0 && result) *result = (count + 2 * sum) / (2 * count);
  return HWL_OK;
}

// Saves the control and multiplexer registers, powers the channels up, runs the search, then
// restores both and puts the new code on top.
int Disp_CalibrateDacs(DispInstance* instance) {
  DispState* st = instance->state;
  const uint32_t chip = st->chip;
  const uint32_t dac0 = rd(chip, DAC0_CNTL);
  const uint32_t mux = rd(chip, DAC_MUX_OUT_CNTL);
  wr(chip, kDacMuxHigh, 0);
  // Without a channel that switches the previous code (all six bits) stays.
  int32_t result = static_cast<int32_t>(read_code(chip));

  rmw(chip, M432_DAC0_CNTL_1, mask(1, 9), bit(0) | mask(12, 4));
  for (uint32_t b = 9; b <= 13; ++b) shared_rmw(chip, DAC0_CNTL, bit(b), 0);  // powered up in this order
  Disp_DacCalibrationSearch(instance, 31, &result);

  {
    VyrCoreMutexGuard guard(Disp_RegisterLock(chip));
    // The saved word carries the old code and amplitude, so it must go back before the new ones
    // are written. A result of 37 puts 5 in the low field here and 2 in the high field after the
    // lock is released.
    wr(chip, DAC0_CNTL, dac0);
    if (result < kCodes) rmw(chip, DAC0_CNTL, mask(15, 6) | mask(21, 4), put(31, 15, 6) | put(result & 0xF, 21, 4));
    wr(chip, DAC_MUX_OUT_CNTL, mux);
  }
  if (result < kCodes) write_field(chip, M432_DAC0_CNTL_1, 24, 2, static_cast<uint32_t>(result) >> 4);

  // The secondary encoder's calibration word, while its output runs and
  // the 656 port does not.
  const bool port_656 = rd(chip, kDigitalOutputControl) & bit(1);
  if (!port_656 && (rd(chip, CRTC_GEN_CNTL) & bit(20))) {
    // Bit 0 is driven low, high and low again, which gives a rising edge whatever its earlier
    // state. The calibration word follows that pulse and comes before bit 2 is set.
    set_bits(chip, SD1_MAIN_CNTL, bit(1));
    clear_bits(chip, SD1_MAIN_CNTL, bit(0));
    set_bits(chip, SD1_MAIN_CNTL, bit(0));
    clear_bits(chip, SD1_MAIN_CNTL, bit(0));
    write_field(chip, kSd1Calibration, 0, 16, mode_kind(st->mode_index) == kDispKindPal ? 0xD05B : 0);
    set_bits(chip, SD1_MAIN_CNTL, bit(2));
  }

  // Clears the reference word and bits 12 to 16 used during the search. Bits 24 and 25 are outside
  // the mask, so the high part of the new code survives.
  rmw(chip, M432_DAC0_CNTL_1, mask(0, 10) | mask(12, 5), 0);
  // This has to follow the restore, because the power-up loop had cleared these bits. If the saved
  // word had bits 10 to 13 all set and the allow bit is on, bit 9 is set too.
  if ((rd(chip, DAC0_CNTL) & mask(10, 4)) == mask(10, 4) && (rd(chip, kDacPowerDownAllow) & bit(3))) {
    shared_rmw(chip, DAC0_CNTL, 0, bit(9));
  }
  return HWL_OK;
}

// ---- The DAC test override and load test --------------------------------------------------------------

namespace {

// Field positions of the multiplexer on the chips other than the M433 and M423.
constexpr uint32_t kMuxSource[7] = {9, 3, 6, 0, 18, 12, 15};
constexpr uint32_t kMuxFlag[7] = {24, 22, 23, 21, 27, 25, 26};
constexpr uint32_t kOverrideChannels = 0x70;  // channels 4 to 6
constexpr uint32_t kOverrideSources = 8u << 16 | 10u << 20 | 9u << 24;

}  // namespace

// Packs four bits of source and one flag bit per channel, the layout of kOverrideSources, so a
// saved state can be handed back to Disp_SetDacMux. For source 10 on channel 4, bits 18 to 20 hold
// 2 and bit 18 of the high register holds 1.
void Disp_ReadDacMux(uint32_t chip, uint32_t* sources, uint32_t* flags) {
  const uint32_t mux = rd(chip, DAC_MUX_OUT_CNTL);
  const uint32_t high = rd(chip, kDacMuxHigh);
  uint32_t s = 0, f = 0;
  for (uint32_t i = 0; i < 7; ++i) {
    const uint32_t source = get(mux, kMuxSource[i], 3) | get(high, kMuxSource[i], 1) << 3;
    s |= source << (4 * i);
    f |= get(mux, kMuxFlag[i], 1) << i;
  }
  *sources = s;
  *flags = f;
}

// Switching on again while already on writes the override anew but keeps the state saved the first
// time, so switching off returns to the settings from before the override. Switching off when it
// is not on changes nothing and returns HWL_OK.
int Disp_SetDacOverride(DispInstance* instance, uint32_t on) {
  DispState* st = instance->state;
  if (is_m4(st->device_word)) return HWL_ERROR_NOT_SUPPORTED;
  if (st->display != 1) return HWL_ERROR_INVALID_HANDLE;
  const uint32_t chip = st->chip;
  if (on) {
    const uint32_t backend = rd(chip, D0_BACKEND_DATA_CNTL);
    if (!st->dac_override_on) {
      Disp_ReadDacMux(chip, &st->dac_override_sources, &st->dac_override_flags);
      st->dac_override_backend = backend;
      st->dac_override_on = 1;
      Disp_ApplyColourConversion(instance, 7);
    }
    Disp_SetDacMux(chip, kOverrideChannels, kOverrideSources, 0, 0);
    wr(chip, D0_BACKEND_DATA_CNTL,
       (backend & ~(bit(12) | bit(13) | bit(17))) | bit(4) | bit(5) | bit(8) | bit(9) | bit(16) | bit(25));
    // Read as the fields of Disp_ProgramDac1Control, this sets FullScale to 2 and the fields at
    // bits 15 and 21 to 8 each, and clears bits 9 and 11 to 13.
    rmw(chip, DAC1_CNTL, bit(0) | bit(9) | mask(11, 3) | mask(15, 3) | mask(21, 3) | bit(25) | bit(26),
        bit(1) | bit(18) | bit(24));
    Disp_CalibrateDacs(instance);
  } else if (st->dac_override_on) {
    st->dac_override_on = 0;
    Disp_SetDacMux(chip, kOverrideChannels, st->dac_override_sources, st->dac_override_flags, 0);
    wr(chip, D0_BACKEND_DATA_CNTL, st->dac_override_backend);
    Disp_ApplyColourConversion(instance, 7);
  }
  return HWL_OK;
}

int Disp_DacLoadTest(DispInstance* instance, uint32_t kind, uint32_t* result) {
  DispState* st = instance->state;
  if (!is_m4(st->device_word)) return HWL_ERROR_NOT_SUPPORTED;
  if (!result) return HWL_ERROR_NULL_POINTER;
  const uint32_t chip = st->chip;
  if (st->dac_time_unit == 0) st->dac_time_unit = kDefaultTimeUnit;
  // Both control registers are saved before the test levels go in, and written back whole at the
  // end.
  const uint32_t dac0 = rd(chip, DAC0_CNTL);
  const uint32_t dac0_1 = rd(chip, M432_DAC0_CNTL_1);
  // result needs room for four entries. They are filled from the DAC0_CNTL value read on entry,
  // and with bit 9 set all four are 2.
  if (dac0 & bit(9)) {
    result[0] = result[1] = result[2] = result[3] = 2;
  } else {
    result[3] = kind == 2 ? 1 : 0;
    result[0] = dac0 & mask(0, 21) ? 2 : 0;
    result[1] = dac0 & mask(0, 20) ? 2 : 0;
    result[2] = dac0 & mask(0, 19) ? 2 : kind != 2 ? 1 : 0;
  }
  shared_rmw(chip, DAC0_CNTL, mask(0, 2) | bit(3) | mask(15, 4) | mask(21, 4), put(1, 0, 2) | mask(15, 4));
  rmw(chip, M432_DAC0_CNTL_1, mask(0, 10) | mask(12, 4), put(st->dac_reference, 0, 10) | mask(12, 4));
  wait_units(instance, 27);
  {
    // DAC0_CNTL is shared, so a plain write to it is made under the register lock, as in
    // Disp_CalibrateDacs.
    VyrCoreMutexGuard guard(Disp_RegisterLock(chip));
    wr(chip, DAC0_CNTL, dac0);
  }
  wr(chip, M432_DAC0_CNTL_1, dac0_1);
  return HWL_OK;
}
