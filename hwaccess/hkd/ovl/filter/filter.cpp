/*
 * Chooses the vertical scaler's coefficient set from the scaling ratios and fills a record of
 * register values with it, along with the flags for filters that can be left out. FilterSetup runs
 * as one fixed sequence: ratios, candidate set, expansion of five-phase sets to 17 phases,
 * coefficients, gain code. Later choices replace earlier ones, so the order of its steps decides
 * the result. It writes no register itself, but its sharpness step rewrites g_SharedFivePhaseSet,
 * which outlives the call. FilterInit separately derives a start phase and preshift, and the
 * two-tap gain functions access the hardware directly.
 */
#include "hwaccess/hkd/ovl/filter/filter.h"

#include <cstring>

#include "hwaccess/hkd/dbg/hkd_dbg.h"
#include "hwaccess/lld/lld_regs.h"

namespace {

constexpr char kFile[] = "hkd/ovl/filter";
constexpr uint32_t kRatioLimit = 4352;  // 1.0625 x 4096
constexpr uint32_t kTwoTapGainReg[2] = {0x121C, 0x1A1C};

void check(int line, const char* text) { hki_assert(HKD_PRINT_ASSERT, kFile, line, text); }

// A five-phase set of four taps per phase.
struct Five {
  int8_t p[5][4];
};

// Widens the compact int8 rows into the general set layout. Rows past the fifth and taps past the
// fourth stay 0 from the value initialisation.
constexpr VideoCoefSet five_phase(int32_t key, const Five& f) {
  VideoCoefSet s{};
  s.kind = VCOEF_FIVE_PHASE;
  s.key = key;
  for (int r = 0; r < 5; ++r) {
    for (int t = 0; t < 4; ++t) s.coef[r][t] = f.p[r][t];
  }
  return s;
}

constexpr Five kSoft = {{{7, 16, 9, 0}, {7, 16, 9, 0}, {5, 15, 11, 1}, {4, 15, 12, 1}, {3, 13, 13, 3}}};

// Closes a coefficient table: pick hands the search a bare pointer with no length, so a table
// needs this entry last.
constexpr VideoCoefSet end_entry() {
  VideoCoefSet s{};
  s.key = VCOEF_END;
  return s;
}

// Each row adds up to 512, the unity of the 17-phase form: 32 in a five-phase row times the scale
// of 16 used by expand.
constexpr int16_t kFallback[VCOEF_ROWS][4] = {
    {1, 510, 1, 0},       {-7, 509, 10, 0},     {-14, 507, 20, -1},   {-20, 502, 32, -2},   {-24, 493, 45, -2},
    {-28, 483, 60, -3},   {-30, 471, 75, -4},   {-32, 458, 92, -6},   {-33, 442, 110, -7},  {-33, 425, 129, -9},
    {-33, 406, 149, -10}, {-32, 386, 170, -12}, {-31, 366, 191, -14}, {-29, 344, 213, -16}, {-27, 321, 236, -18},
    {-25, 299, 258, -20}, {-23, 279, 279, -23},
};

// Kind 31 keeps this set out of the five-phase expansion, so its 17 rows are written as they stand
// and the gain stays at 32.
constexpr VideoCoefSet fallback() {
  VideoCoefSet s{};
  s.kind = 31;
  s.key = 16384;
  for (uint32_t r = 0; r < VCOEF_ROWS; ++r) {
    for (int t = 0; t < 4; ++t) s.coef[r][t] = kFallback[r][t];
  }
  return s;
}

// A null table gives a null set, which lets FilterSetup go on to its next choice.
const VideoCoefSet* pick(const VideoCoefSet* table, uint32_t ratio) {
  if (!table) return nullptr;
  return PickVideoCoefSet({ratio, -1, table});
}

// The fuzz factor is a percentage: 100 leaves the increment as it is, 200 turns 8192 into 4096.
// The product is formed in 64 bits so that a large increment does not wrap; the caller must have
// ruled out a zero fuzz.
uint32_t ratio_of(uint32_t increment, uint32_t fuzz) {
  return static_cast<uint32_t>(static_cast<uint64_t>(increment) * 100u / fuzz);
}

// A kind-30 set taken to 17 phases of four taps by the resampler.
void expand(const VideoCoefSet& set, VideoCoefSet* out) {
  int16_t source[20];
  for (int r = 0; r < 5; ++r) {
    for (int t = 0; t < 4; ++t) source[4 * r + t] = set.coef[r][t];
  }
  // Zeroed first, because a resampler failure is only logged and the copy below still runs.
  int16_t target[VCOEF_ROWS * 4] = {};
  const HfwVE_Filter from = {5, 4, 1, 20, source};
  HfwVE_Filter to = {VCOEF_ROWS, 4, 16, VCOEF_ROWS * 4, target};
  const uint32_t r = HfwVE_FilterChangeSize(&from, &to);
  if (r != 1) {
    hki_printf(HKD_PRINT_ERROR, "%s: ERROR, HfwVE_FilterChangeSize returned %d\n", "FilterSetup", static_cast<int>(r));
    hki_printf(HKD_PRINT_ERROR, "%s: CoeffSetY Phases = %u Taps = %u Scaler = %x\n", "FilterSetup", from.phases,
               from.taps, from.scale);
    hki_printf(HKD_PRINT_ERROR, "%s: Phases %u dstPhases %u Taps %u dstTaps %u\n", "FilterSetup", from.phases,
               to.phases, from.taps, to.taps);
  }
  *out = {};
  // Bits 16 and 19 of the old kind are kept. For 4 taps and 17 phases the rest is 0x400 | 32, so a
  // plain kind 30 becomes 0x420.
  out->kind = static_cast<int32_t>((static_cast<uint32_t>(set.kind) & 0x90000u) | to.taps << 8 | (2 * to.phases - 2));
  out->key = set.key;
  for (uint32_t p = 0; p < VCOEF_ROWS; ++p) {
    for (uint32_t t = 0; t < 4; ++t) out->coef[p][t] = target[4 * p + t];
  }
}

// Stores the taps as two's complement fields, 10 bits for the outer two and 11 for the inner two;
// -23 in an outer tap becomes 0x3E9. The extra bit lets an inner tap hold the unity value 512,
// which a signed 10-bit field cannot.
void write_vertical(uint16_t (&to)[VCOEF_ROWS][4], const VideoCoefSet& set) {
  for (uint32_t p = 0; p < VCOEF_ROWS; ++p) {
    to[p][0] = static_cast<uint16_t>(set.coef[p][0] & 0x3FF);
    to[p][1] = static_cast<uint16_t>(set.coef[p][1] & 0x7FF);
    to[p][2] = static_cast<uint16_t>(set.coef[p][2] & 0x7FF);
    to[p][3] = static_cast<uint16_t>(set.coef[p][3] & 0x3FF);
  }
}

}  // namespace

// Keys are 4.12 ratios running down from 16384 (4:1) to 4096 (1:1). Row 0 of each set adds up to
// 32, which FilterSetup reads as unity gain; a new set has to keep that sum or the gain code
// changes.
const VideoCoefSet kDefaultVertCoefTable[VCOEF_DEFAULT_SETS + 1] = {
    five_phase(16384, kSoft),
    five_phase(15170, kSoft),
    five_phase(13653, kSoft),
    five_phase(12412, kSoft),
    five_phase(11377, kSoft),
    five_phase(10502, kSoft),
    five_phase(9309, kSoft),
    five_phase(8533, kSoft),
    five_phase(7876, {{{7, 17, 8, 0}, {6, 17, 9, 0}, {5, 16, 11, 0}, {3, 15, 13, 1}, {2, 14, 14, 2}}}),
    five_phase(7062, {{{7, 18, 7, 0}, {5, 18, 9, 0}, {4, 17, 11, 0}, {2, 17, 13, 0}, {1, 15, 15, 1}}}),
    five_phase(6501, {{{7, 18, 8, -1}, {6, 17, 10, -1}, {4, 17, 11, 0}, {2, 17, 13, 0}, {1, 15, 15, 1}}}),
    five_phase(5936, {{{7, 20, 7, -2}, {5, 19, 10, -2}, {3, 19, 12, -2}, {1, 18, 14, -1}, {0, 16, 16, 0}}}),
    five_phase(5389, {{{6, 22, 6, -2}, {4, 21, 9, -2}, {1, 21, 12, -2}, {0, 19, 15, -2}, {-1, 17, 17, -1}}}),
    five_phase(4934, {{{5, 23, 5, -1}, {2, 24, 8, -2}, {0, 23, 11, -2}, {-2, 22, 15, -3}, {-3, 19, 19, -3}}}),
    five_phase(4501, {{{3, 26, 3, 0}, {0, 27, 6, -1}, {-2, 25, 11, -2}, {-3, 23, 15, -3}, {-3, 19, 19, -3}}}),
    five_phase(4096, {{{0, 32, 0, 0}, {-2, 29, 5, 0}, {-3, 27, 9, -1}, {-4, 24, 14, -2}, {-3, 19, 19, -3}}}),
    end_entry(),
};

// Not const, because the sharpness step copies a kernel over its coefficients; the kind stays
// five-phase, so it is expanded like a table set.
VideoCoefSet g_SharedFivePhaseSet =
    five_phase(1, {{{0, 32, 0, 0}, {0, 32, 0, 0}, {0, 32, 0, 0}, {0, 32, 0, 0}, {0, 32, 0, 0}}});

const VideoCoefSet kFallbackCoefSet = fallback();

// Maps a scaled sharpness level to a row of kSharpnessKernels, so each value must stay below
// SHARPNESS_KERNELS. Several levels share a kernel.
const uint8_t kSharpnessLevelKernel[SHARPNESS_LEVELS] = {0,  0,  2, 13, 5,  4,  6,  1,  8,  7,  12, 10,
                                                         12, 9,  7, 9,  11, 3,  5,  12, 11, 11, 10, 12,
                                                         12, 12, 8, 7,  9,  12, 12, 11, 12, 11, 12};

const int8_t kSharpnessKernels[SHARPNESS_KERNELS][5][4] = {
    {{7, 18, 7, 0}, {5, 18, 9, 0}, {4, 16, 11, 1}, {2, 17, 13, 0}, {5, 11, 11, 5}},
    {{-8, 48, -8, 0}, {-8, 42, 4, -6}, {-8, 35, 13, -8}, {-8, 29, 19, -8}, {-8, 24, 24, -8}},
    {{0, 32, 0, 0}, {0, 32, 0, 0}, {0, 27, 5, 0}, {0, 21, 11, 0}, {0, 16, 16, 0}},
    {{0, 32, 0, 0}, {0, 32, 0, 0}, {0, 32, 0, 0}, {0, 32, 0, 0}, {0, 32, 0, 0}},
    {{-4, 40, -4, 0}, {-5, 38, -1, 0}, {-5, 33, 4, 0}, {-4, 26, 11, -1}, {-2, 18, 18, -2}},
    {{-1, 34, 0, -1}, {-2, 32, 2, 0}, {-3, 29, 6, 0}, {-2, 23, 12, -1}, {-2, 18, 18, -2}},
    {{-3, 40, -3, -2}, {-6, 38, 2, -2}, {-8, 36, 8, -4}, {-8, 30, 15, -5}, {-7, 23, 22, -6}},
    {{-6, 46, -6, -2}, {-10, 46, 0, -4}, {-12, 43, 7, -6}, {-12, 35, 17, -8}, {-10, 26, 26, -10}},
    {{-5, 45, -5, -3}, {-9, 44, 1, -4}, {-11, 40, 9, -6}, {-11, 34, 17, -8}, {-10, 25, 26, -9}},
    {{-9, 53, -9, -3}, {-14, 54, -2, -6}, {-17, 51, 7, -9}, {-17, 42, 19, -12}, {-15, 31, 31, -15}},
    {{-11, 54, -11, 0}, {-13, 52, -6, -1}, {-13, 46, 2, -3}, {-11, 36, 13, -6}, {-9, 25, 25, -9}},
    {{-11, 58, -11, -4}, {-17, 60, -4, -7}, {-19, 54, 7, -10}, {-19, 45, 20, -14}, {-17, 33, 33, -17}},
    {{-13, 62, -13, -4}, {-19, 63, -5, -7}, {-22, 58, 7, -11}, {-21, 47, 21, -15}, {-19, 34, 35, -18}},
    {{0, 32, 0, 0}, {0, 32, 0, 0}, {0, 29, 3, 0}, {0, 22, 10, 0}, {0, 16, 16, 0}},
};

void FilterSetup(FilterSetup_Params* params) {
  if (!params || !params->OverlayDescriptor || !params->RegValues) return;
  FilterSetupRequest& d = *params->OverlayDescriptor;
  OvlScalerRegValues& rv = *params->RegValues;

  // 1. Which filters need filtering.
  const uint32_t ten_tap = d.TenTapMode == 1 ? 1 : 0;
  // Worked on as local copies and stored only at the end, so the early returns for a zero fuzz
  // factor leave the record unchanged.
  uint32_t not_needed[4] = {rv.HLumaNotNeeded, rv.HChromaNotNeeded, rv.VLumaNotNeeded, rv.VChromaNotNeeded};
  bool need[4];
  // need marks the ratios that count in the average of step 6. In ten-tap mode the horizontal ones
  // are left out unless SecondHorzFilter is set.
  need[0] = !not_needed[0] && (d.SecondHorzFilter || !ten_tap);
  need[1] = !not_needed[1] && (d.SecondHorzFilter || !ten_tap);
  need[2] = !not_needed[2];
  need[3] = !not_needed[3];
  for (int v = 0; v < 2; ++v) {
    if (rv.VBypass[v]) {
      not_needed[2 + v] = 1;
      need[2 + v] = false;
    }
  }

  // 2. The fuzz factors scale the ratios; a zero one ends the set-up.
  if (d.HorzFuzzFactor == 0) {
    check(__LINE__, "**** FilterSetup: FilterSetup_Params->OverlayDescriptor->HorzFuzzFactor is ZERO ****\n");
    return;
  }
  if (d.VertFuzzFactor == 0) {
    check(__LINE__, "**** FilterSetup: FilterSetup_Params->OverlayDescriptor->VertFuzzFactor is ZERO ****\n");
    return;
  }
  rv.TenTap = ten_tap;

  // 3. The ratios.
  uint32_t ratio[4];
  ratio[0] = ratio_of(rv.HLumaInc, d.HorzFuzzFactor);
  ratio[1] = ratio_of(rv.HChromaInc, d.HorzFuzzFactor);
  ratio[2] = ratio_of(rv.VInc, d.VertFuzzFactor);
  // Halved before the chroma ratio is derived, so chroma is halved with it.
  if (d.Flag && d.Mode == 3) ratio[2] /= 2;
  // Chroma's vertical ratio follows its line count against luma's. With a luma ratio of 8192,
  // format 12 gives 8192, format 13 gives 4096 and format 9 gives 2048.
  switch (d.ImageFormat) {
    case 3:
    case 4:
    case 6:
    case 11:
    case 12: ratio[3] = ratio[2]; break;
    case 10:
    case 13:
    case 14:
    case 16: ratio[3] = ratio[2] / 2; break;
    case 9: ratio[3] = ratio[2] / 4; break;
    default:
      check(__LINE__, "Image format not supported by hardware");
      ratio[3] = 0;
      break;
  }

  // 4. A downscale beyond 1.0625 drops every filter that does not exceed it.
  bool beyond = false;
  // With ratios 8192, 4096, 8192, 4096, both chroma filters are dropped and the average in step 6
  // is 8192 rather than 6144. If no ratio exceeds the limit, nothing is dropped.
  for (uint32_t r : ratio) beyond = beyond || r > kRatioLimit;
  if (beyond) {
    for (int f = 0; f < 4; ++f) {
      if (ratio[f] <= kRatioLimit) {
        not_needed[f] = 1;
        need[f] = false;
      }
    }
  }

  // 5. The user tables.
  const VideoCoefSet* set = nullptr;
  const VideoCoefSet* chroma_set = nullptr;
  if (d.UserTable) {
    set = pick(params->UserLumaTable, ratio[2]);
    if (set) {
      // A user luma set brings both vertical filters back, even if step 1 or step 4 had dropped
      // them.
      need[2] = need[3] = true;
      not_needed[2] = not_needed[3] = 0;
    }
    // Held apart from set: steps 6 and 7 replace only set, and step 10 uses set for chroma when
    // this is null.
    chroma_set = pick(params->UserChromaTable, ratio[3]);
  }

  // 6. The unity filter, or the default table for the average ratio.
  if (d.UnityFilter) {
    set = &g_SharedFivePhaseSet;
  } else if (!set) {
    uint64_t sum = 0;
    uint32_t count = 0;
    for (int f = 0; f < 4; ++f) {
      if (need[f]) {
        sum += ratio[f];
        ++count;
      }
    }
    // With no filter needed there is no average; set stays null, which avoids a division by zero
    // and leads to the fallback set.
    if (count) set = pick(kDefaultVertCoefTable, static_cast<uint32_t>(sum / count));
  }

  // 7. Sharpness: the shared set takes the level's kernel.
  if (d.SharpnessEnable) {
    // Replaces whatever was chosen before, user luma set included.
    set = &g_SharedFivePhaseSet;
    // The clamp is written back into the caller's descriptor.
    if (d.SharpnessLevel > 99) d.SharpnessLevel = 99;
    // With 35 levels, 50 gives 50 * 35 / 99 = 17, which selects kernel 3. Level 99 gives 35, one
    // past the end, hence the clamp to 34.
    uint32_t t = d.SharpnessLevel * SHARPNESS_LEVELS / 99;
    if (t >= SHARPNESS_LEVELS) t = SHARPNESS_LEVELS - 1;
    const int8_t(&k)[5][4] = kSharpnessKernels[kSharpnessLevelKernel[t]];
    for (int r = 0; r < 5; ++r) {
      for (int c = 0; c < 4; ++c) g_SharedFivePhaseSet.coef[r][c] = k[r][c];
    }
  }

  // 8. Nothing chosen: the fallback set.
  if (!set) set = &kFallbackCoefSet;

  // 9. A five-phase set is expanded; its taps go to the register values.
  uint32_t gain = 32;
  VideoCoefSet expanded;
  if (set->kind == VCOEF_FIVE_PHASE) {
    for (int r = 0; r < 5; ++r) {
      for (int t = 0; t < 4; ++t) {
        // Seven-bit two's complement: -8 is stored as 0x78.
        const uint8_t tap = static_cast<uint8_t>(set->coef[r][t] & 0x7F);
        rv.FivePhaseTaps[4 * r + t] = tap;
        rv.FivePhaseTapsCopy[4 * r + t] = tap;
      }
    }
    // The gain is the sum of phase 0 and has to be taken before set is pointed at the expanded
    // copy, whose taps are on a larger scale. Sets of other kinds are not measured and keep 32.
    int32_t sum = 0;
    for (int t = 0; t < 4; ++t) sum += set->coef[0][t];
    gain = static_cast<uint32_t>(sum);
    expand(*set, &expanded);
    set = &expanded;
  }
  VideoCoefSet expanded_chroma;
  if (chroma_set && chroma_set->kind == VCOEF_FIVE_PHASE) {
    expand(*chroma_set, &expanded_chroma);
    chroma_set = &expanded_chroma;
  }

  // 10. The vertical coefficients.
  write_vertical(rv.VLumaCoef, *set);
  write_vertical(rv.VChromaCoef, chroma_set ? *chroma_set : *set);

  // 11. The vertical filter runs unless bypassed.
  rv.VFilterEnable = rv.VBypass[0] || rv.VBypass[1] ? 0 : 1;
  rv.CoefLoaded = 1;

  // 12. The gain code.
  switch (gain) {
    case 32: rv.VGainCode = 0; break;
    case 64: rv.VGainCode = 1; break;
    case 128: rv.VGainCode = 2; break;
    case 16: rv.VGainCode = 3; break;
    default:
      check(__LINE__, "Vertical filter coefficients have non-unity gain.");
      rv.VGainCode = 0;
      break;
  }
  // A gain other than unity keeps all four filters in use, overriding the drops made in steps 1
  // and 4.
  if (rv.VGainCode) not_needed[0] = not_needed[1] = not_needed[2] = not_needed[3] = 0;
  rv.HLumaNotNeeded = not_needed[0];
  rv.HChromaNotNeeded = not_needed[1];
  rv.VLumaNotNeeded = not_needed[2];
  rv.VChromaNotNeeded = not_needed[3];
}

// Positions are in 1/4096 of a sample. With position 40960, increment 8192, Centring 0, 4 taps,
// first sample 10 and groups of 4, the position becomes 43008: phase 2048, and preshift 10 + 2 + 1
// - 8 = 5.
void FilterInit(const FilterInit_Params* p) {
  if (!p) return;
  uint32_t group = p->GroupSize;
  if (group != 1 && group != 2 && group != 4) {
    check(__LINE__, hki_format("Invalid GroupSize %d in FilterInit()", static_cast<int>(p->GroupSize)));
    group = 4;
  }
  // Rounding down by mask works only for a power of two, which is why other group sizes are
  // replaced by 4 above.
  const int32_t aligned = static_cast<int32_t>(p->FirstSample & ~(group - 1));
  int32_t position = p->InitialPosition + static_cast<int32_t>(p->Increment / 2);
  if (p->Centring == 0) position -= 2048;
  // The mask and the shift below split a negative position consistently: -2048 is whole sample -1
  // plus phase 2048.
  const uint32_t phase = static_cast<uint32_t>(position) & 0xFFF;
  const int32_t preshift = (position >> 12) + p->Taps / 2 + 1 - aligned;
  // An out-of-range preshift is reported but still handed back.
  if (preshift < 0 || preshift > 15) check(__LINE__, hki_format("FilterInit produced invalid preshift %d", preshift));
  if (p->InitialPhase) *p->InitialPhase = phase;
  if (p->Preshift) *p->Preshift = preshift;
}

// Both gains of an overlay share one register, at bits 0-5 and 16-21, so the other bits are read
// and put back; two such updates must not interleave, or one is lost. Gain bits above the sixth
// are dropped. An index above 1 writes nothing and still returns 0.
uint32_t Filter_SetTwoTapPhaseGain(tag_HKD_DEVICE_INFO* info, uint32_t overlay, uint32_t which, uint32_t gain) {
  if (overlay > 1 || which > 1) return 0;
  const uint32_t reg = kTwoTapGainReg[overlay];
  const uint32_t shift = which ? 16 : 0;
  const uint32_t value = (lld_rd32(info->regbase, reg) & ~(0x3Fu << shift)) | (gain & 0x3F) << shift;
  hkd_reg_write(info, reg, value);
  return 0;
}

// A null out returns 11. An index above 1 returns 0 without storing a value, so the return code
// alone does not show that out was filled.
uint32_t Filter_GetTwoTapPhaseGain(tag_HKD_DEVICE_INFO* info, uint32_t overlay, uint32_t which, uint32_t* out) {
  if (!out) return 11;
  if (overlay > 1 || which > 1) return 0;
  *out = (lld_rd32(info->regbase, kTwoTapGainReg[overlay]) >> (which ? 16 : 0)) & 0x3F;
  return 0;
}
