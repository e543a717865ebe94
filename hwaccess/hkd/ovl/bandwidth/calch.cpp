// The horizontal increment and step-by of the display scaler.
#include "hwaccess/hkd/ovl/bandwidth/calch.h"

#include "hwaccess/hkd/dbg/hkd_dbg.h"
#include "hwaccess/hfw/vyrmath.h"

namespace {

// Finds horizontal scaler settings by trial. The format picks a group of table rows, the
// pre-downscaler is decided once, and the rows are then tried in table order with increments in
// 1/4096 source pixels per destination pixel. When nothing fits, the last row's costs replace the
// trial increments. A failed check is reported and the calculation usually carries on, so an
// assert does not mean the outputs were left alone. CalcHLastEntry is global and is overwritten
// for each row tried, so it describes the latest call that tried one.
constexpr char kFile[] = "hkd/ovl/calch";
constexpr uint32_t kTrace = 0x20002000;

void fail(int line, const char* text) { hki_assert(HKD_PRINT_ASSERT, kFile, line, text); }

struct Family {
  uint32_t group, subsample, entries, predownscaler;
};

// An unlisted format still returns group 0, but with a subsample of 0 and no entries. The caller
// goes on with that and stops at its own zero check, before it would divide by the subsample.
Family family(uint32_t format, bool& known) {
  known = true;
  switch (format) {
    case 3:
    case 4: return {0, 1, 5, 0};
    case 6: return {1, 1, 8, 1};
    case 9: return {2, 4, 12, 1};
    case 10: return {3, 2, 12, 1};
    case 11:
    case 12: return {4, 2, 8, 1};
    case 13:
    case 14:
    case 16: return {5, 2, 11, 1};
    default: known = false; return {0, 0, 0, 0};
  }
}

// Codes 0 and 1 both give 1, then the factor doubles: 2 gives 2, 3 gives 4, 5 gives 16. Code 0
// still differs from code 1 in the clock estimate, which tests the code and not the factor.
constexpr uint32_t factor(uint32_t code) { return code > 0 ? 1u << (code - 1) : 1u; }

}  // namespace

// Row order is part of the logic, because the first fitting row wins. The costs do not steer that
// search: LumaCost 0 marks the end of a group, and the costs of the last row set the minimum
// increments. Rows not written here are zero, so a group can hold at most 12. Adding or removing a
// row also means changing the entry count in family().
const CalcHEntry CalcH[CALCH_GROUPS][CALCH_ENTRIES] = {
    {{32768, 0, 0, 0, 0, 1, 1, 1, 1},
     {16384, 0, 0, 0, 0, 1, 1, 2, 2},
     {8192, 0, 0, 0, 0, 1, 1, 3, 3},
     {4096, 0, 0, 0, 0, 1, 1, 4, 4},
     {2048, 0, 0, 0, 0, 1, 1, 5, 5}},
    {{32768, 32768, 32768, 0, 0, 0, 1, 0, 0},
     {16384, 16384, 16384, 0, 0, 1, 1, 1, 1},
     {8192, 8192, 8192, 0, 0, 1, 1, 2, 2},
     {8192, 4096, 4096, 0, 0, 1, 1, 2, 3},
     {4096, 4096, 4096, 0, 0, 1, 1, 3, 3},
     {4096, 2048, 2048, 0, 0, 1, 1, 3, 4},
     {2048, 2048, 2048, 0, 0, 1, 1, 4, 4},
     {2048, 1024, 1024, 0, 0, 1, 1, 5, 5}},
    {{32768, 8192, 8192, 0, 0, 0, 0, 0, 0},
     {16384, 8192, 8192, 1, 0, 0, 0, 1, 0},
     {32768, 4096, 4096, 0, 0, 0, 1, 0, 1},
     {16384, 4096, 4096, 0, 0, 1, 1, 1, 1},
     {16384, 2048, 2048, 0, 0, 1, 1, 1, 2},
     {8192, 2048, 2048, 0, 0, 1, 1, 2, 2},
     {8192, 1024, 1024, 0, 0, 1, 1, 2, 3},
     {4096, 1024, 1024, 0, 0, 1, 1, 3, 3},
     {4096, 512, 512, 0, 0, 1, 1, 3, 4},
     {2048, 512, 512, 0, 0, 1, 1, 4, 4},
     {2048, 256, 256, 0, 0, 1, 1, 4, 5},
     {1024, 256, 256, 0, 0, 1, 1, 5, 5}},
    {{32768, 16384, 16384, 0, 0, 0, 0, 0, 0},
     {16384, 16384, 16384, 1, 0, 0, 0, 1, 0},
     {32768, 8192, 8192, 0, 0, 0, 1, 0, 1},
     {16384, 8192, 8192, 0, 0, 1, 1, 1, 1},
     {16384, 4096, 4096, 0, 0, 1, 1, 1, 2},
     {8192, 4096, 4096, 0, 0, 1, 1, 2, 2},
     {8192, 2048, 2048, 0, 0, 1, 1, 2, 3},
     {4096, 2048, 2048, 0, 0, 1, 1, 3, 3},
     {4096, 1024, 1024, 0, 0, 1, 1, 3, 4},
     {2048, 1024, 1024, 0, 0, 1, 1, 4, 4},
     {2048, 512, 512, 0, 0, 1, 1, 4, 5},
     {1024, 512, 512, 0, 0, 1, 1, 5, 5}},
    {{32768, 16384, 16384, 0, 0, 0, 0, 0, 0},
     {32768, 8192, 8192, 0, 1, 0, 0, 0, 1},
     {16384, 8192, 8192, 0, 0, 1, 1, 1, 1},
     {16384, 4096, 4096, 0, 0, 1, 1, 1, 2},
     {8192, 4096, 4096, 0, 0, 1, 1, 2, 2},
     {8192, 2048, 2048, 0, 0, 1, 1, 2, 3},
     {4096, 2048, 2048, 0, 0, 1, 1, 3, 3},
     {2048, 1024, 1024, 0, 0, 1, 1, 4, 4}},
    {{32768, 16384, 16384, 0, 0, 0, 0, 0, 0},
     {16384, 16384, 16384, 1, 0, 0, 0, 1, 0},
     {32768, 8192, 8192, 0, 1, 0, 0, 0, 1},
     {16384, 8192, 8192, 0, 0, 1, 1, 1, 1},
     {16384, 4096, 4096, 0, 0, 1, 1, 1, 2},
     {8192, 4096, 4096, 0, 0, 1, 1, 2, 2},
     {8192, 2048, 2048, 0, 0, 1, 1, 2, 3},
     {4096, 2048, 2048, 0, 0, 1, 1, 3, 3},
     {2048, 1024, 1024, 0, 0, 1, 1, 4, 4},
     {2048, 512, 512, 0, 0, 1, 1, 4, 5},
     {1024, 512, 512, 0, 0, 1, 1, 5, 5}},
};

const CalcHEntry* CalcHLastEntry = nullptr;

void Calc_H_INC_STEP_BY_INT(uint32_t format, uint32_t dest_width, uint32_t src_width, uint32_t luma_mode,
                            uint32_t chroma_mode, uint32_t predownscale_allowed, uint32_t predownscale_forced,
                            uint32_t* p1_h_inc, uint32_t* p1_step_by, uint32_t* p23_h_inc, uint32_t* p23_step_by,
                            uint32_t* width_code, uint32_t* p1_step_factor, uint32_t* p23_step_factor,
                            uint32_t* p1_predownscale, uint32_t* p23_predownscale, const OvlDisplayMode* mode) {
  bool known = false;
  const Family f = family(format, known);
  if (!known) fail(__LINE__, "Mode not supported or under construction");
  uint32_t count = 0;
  while (count < CALCH_ENTRIES && CalcH[f.group][count].LumaCost != 0) ++count;
  if (count != f.entries) fail(__LINE__, "The CalcH table size didn't check out OK");

  uint32_t pd = 0;
  if (predownscale_forced) {
    pd = 1;
    if (!f.predownscaler) fail(__LINE__, "Predownscaler forced in a format that doesn't support it.");
  } else if (f.predownscaler && predownscale_allowed && src_width > 2 * dest_width) {
    // The source must be more than twice as wide: 1920 to 320 qualifies (1920 > 640), 640 to 320
    // does not.
    pd = 1;
  }
  *p1_predownscale = pd;
  *p23_predownscale = pd;

  const uint64_t dclk = mode->DCLKInHz;
  const uint64_t pclk = mode->PCLKInHz;
  const CalcHEntry* entry = nullptr;
  bool chosen = false;
  bool clocks_fit = false;
  int32_t ly = 0, lc = 0;
  // Declared outside the loop because the minimum calculation below still needs the factors of the
  // last row tried.
  uint32_t t = 1, v = 1;
  for (uint32_t i = 0; i < count; ++i) {
    entry = &CalcH[f.group][i];
    CalcHLastEntry = entry;
    t = factor(entry->LumaStepBy);
    *p1_step_factor = t;
    // Tested after the luma factor is stored and before the chroma division. An unknown format
    // therefore returns with the pre-downscale flags and the luma factor written and the other
    // outputs untouched.
    if (f.subsample == 0) {
      fail(__LINE__, "**** CAL_H_INC_STEP_BY_INT: HorzUVSubSample is ZERO ****\n");
      return;
    }
    v = factor(entry->ChromaStepBy);
    *p23_step_factor = v;
    const auto src = static_cast<int32_t>(src_width * 4096);
    // 1920 to 320 without pre-downscaling and with luma code 2 (factor 2) gives 1920 x 4096 / 640
    // = 12288, or 3.0.
    ly = vyr_int_div_round(src, static_cast<int32_t>(dest_width * (1u << pd) * t));
    // Rounds the luma increment down to a multiple of the subsampling, so 1537 becomes 1536 for a
    // subsample of 2.
    ly -= ly % static_cast<int32_t>(f.subsample);
    lc = vyr_int_div_round(src, static_cast<int32_t>(dest_width * (1u << pd) * f.subsample * v));
    // The clocks are widened to 64 bits above because this product does not fit in 32: 148500000 x
    // 1536 is about 228 thousand million.
    const uint64_t p1_rate = dclk * static_cast<uint32_t>(ly) / 4096;
    const uint64_t p23_rate = 2 * (dclk * static_cast<uint32_t>(lc)) / 4096;
    // A nonzero step-by code divides the rate by 4 instead of 2, so moving from code 0 to code 1
    // halves the clock need although the factor stays 1.
    const uint64_t p1_clocks = entry->LumaStepBy ? p1_rate / 4 : p1_rate / 2;
    const uint64_t p23_clocks = entry->ChromaStepBy ? p23_rate / 4 : p23_rate / 2;
    hki_printf(kTrace, "Calc_H_INC_STEP_BY_INT trialP1_H_INC=%ld trialP23_H_INC = %ld\n", static_cast<long>(ly),
               static_cast<long>(lc));
    hki_printf(kTrace, "Calc_H_INC_STEP_BY_INT P1PelDrainRate=%ld P23PelDrainRate = %ld\n", static_cast<long>(p1_rate),
               static_cast<long>(p23_rate));
    hki_printf(kTrace, "Calc_H_INC_STEP_BY_INT ClocksPerP1Pel=%ld ClocksPerP23Pel = %ld\n",
               static_cast<long>(p1_clocks), static_cast<long>(p23_clocks));
    hki_printf(kTrace, "Calc_H_INC_STEP_BY_INT DCLKInHz=%ld PCLKInHz = %ld\n", static_cast<long>(dclk),
               static_cast<long>(pclk));
    clocks_fit = p1_clocks + p23_clocks <= pclk;
    const bool luma_ok = luma_mode == entry->LumaMode || entry->AnyLumaMode == 1;
    const bool chroma_ok = chroma_mode == entry->ChromaMode || entry->AnyChromaMode == 1;
    // The increments may reach 3.0 for luma and 2.0 for chroma, both inclusive. A higher step-by
    // factor lowers them, which is how later rows can fit a stronger reduction.
    if (clocks_fit && luma_ok && chroma_ok && ly <= 0x3000 && lc <= 0x2000) {
      chosen = true;
      break;
    }
  }
  if (entry == nullptr) return;  // an empty group: nothing examined

  *p1_step_by = entry->LumaStepBy;
  *p23_step_by = entry->ChromaStepBy;
  *width_code = entry->LumaStepBy != 0 && f.group != 0 ? 4 : 2;
  *p1_step_factor = t;
  *p23_step_factor = v;
  if (chosen) {
    *p1_h_inc = static_cast<uint32_t>(ly);
    *p23_h_inc = static_cast<uint32_t>(lc);
    return;
  }
  // This flag belongs to the last row alone. If that row met the clock, it was refused for a
  // filter mode or an increment limit, and that gets its own assert.
  if (clocks_fit) fail(__LINE__, "Didn't default to the minimum for the right reason");
  const uint32_t scale = 1u << pd;
  // For group 0 without pre-downscaling the last row costs 2048 + 0 + 0, so m is 128; with factor
  // 16 the increment becomes 0x1000000 / (128 x 16) = 8192.
  const uint32_t m = (entry->LumaCost / scale + entry->ChromaCost0 / scale + entry->ChromaCost1 / scale) / 16;
  *p1_h_inc = static_cast<uint32_t>(vyr_int_div_round(0x1000000, static_cast<int32_t>(m * t)));
  *p23_h_inc = static_cast<uint32_t>(vyr_int_div_round(0x1000000, static_cast<int32_t>(m * v)));
  fail(__LINE__, "The horizontal down scale ratio is below the minimum allowed. Defaulting to the minimum.");
}

void EndCalc_H_INC_STEP_BY_INT() {}
