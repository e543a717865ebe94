// The loopback's share of the memory bandwidth and the spacing of a
// field's new passes: serial, parallel over display fields, and the SERA
// lists' own cost model.
#include <algorithm>
#include <cstdint>

#include "hwaccess/hkd/dbg/hkd_dbg.h"
#include "hwaccess/hkd/disp/disp.h"
#include "hwaccess/hkd/dlm/dlm.h"
#include "hwaccess/hkd/ovl/bandwidth/calcbw.h"
#include "hwaccess/hkd/ovl/deint/deint_pass.h"
#include "hwaccess/hkd/disp/ovl_gnlk.h"
#include "hwaccess/lld/lld_regs.h"
#include "hwaccess/uapi/vyr_print_args.h"

using vyr::L;
using vyr::U;

namespace {

constexpr char kFile[] = "hkd/ovl/calcbw";
constexpr uint32_t kSpacingTrace = 0x20000001;
constexpr uint32_t kOverflowTrace = 0x80002000;
constexpr uint32_t kMpegDecoder = 21;
constexpr uint32_t kLargeSource = 480000;  // pixels
constexpr int64_t kFieldUs = 16666;

// Only reports. Control comes back to the caller, which then returns, leaves the loop or carries
// on with a fallback.
void fail(int line, const char* text) { hki_assert(HKD_PRINT_ASSERT, kFile, line, text); }

// clang-format off
// Percent of the memory bandwidth by index: table A, and table B of the
// device ids 0x4884 and 0x4872.
constexpr uint8_t kPercentA[44] = {
    25, 28, 28, 35, 50, 65, 65, 65, 46, 32, 52, 42, 57, 40, 58, 42, 40, 44, 48, 52, 50, 54,
    56, 60, 56, 60, 64, 73, 48, 54, 58, 60, 64, 60, 64, 68, 77, 52, 65, 65, 70, 70, 70, 70};
// Differs from table A only at indexes 4 to 7 and 38 to 40, where its figures are lower; these are
// indexes bandwidth_index gives for Sera3Active and NRProgressiveActive.
constexpr uint8_t kPercentB[44] = {
    25, 28, 28, 35, 42, 50, 55, 52, 46, 32, 52, 42, 57, 40, 58, 42, 40, 44, 48, 52, 50, 54,
    56, 60, 56, 60, 64, 73, 48, 54, 58, 60, 64, 60, 64, 68, 77, 52, 56, 63, 63, 70, 70, 70};
// clang-format on

bool table_b_chip(uint32_t device_word) {
  const uint16_t id = ovl_device_id(device_word);
  return id == vyr::kDeviceM433 || id == vyr::kDeviceM423;
}

// Rounds to the nearest 10 kHz, in 64 bits so that the added 5000 cannot wrap. Microseconds times
// this value over 100 are clocks: 300 MHz gives 30000, so 1000 us are 300000 clocks. A clock below
// 5 kHz gives 0, which callers check before dividing.
uint32_t tens_of_khz(uint32_t hz) { return static_cast<uint32_t>((static_cast<uint64_t>(hz) + 5000) / 10000); }
uint32_t round_up(uint32_t v, uint32_t unit) { return (v + unit - 1) / unit * unit; }
uint32_t round_down(uint32_t v, uint32_t unit) { return v / unit * unit; }
uint64_t ceil_div(uint64_t a, uint64_t b) { return (a + b - 1) / b; }
// Signed, so an end below its start gives a negative value instead of a large one; the ends are
// inclusive, so callers add 1 for a count of lines or pixels.
int32_t span(uint16_t end, uint16_t start) { return static_cast<int32_t>(end) - static_cast<int32_t>(start); }

// The working tables every distribution shares, indexed by the pass's
// position among the new passes.
struct SpacingTables {
  // Bytes in the serial distribution, units of 2^w bytes in the parallel one, whose walk also
  // inflates it to raise a pass's share.
  uint64_t Work[VLB_RING_SLOTS];
  uint32_t Prefetch[VLB_RING_SLOTS];
  // Processing clocks that one clock of spacing costs over the whole pass; spacing times this is
  // the pass's time.
  uint32_t Conv[VLB_RING_SLOTS];
  // Whole clocks in the serial distribution, sixteenths of a clock in the parallel one; MinSpacing
  // follows the same unit.
  int32_t Spacing[VLB_RING_SLOTS];
  uint32_t MinSpacing[VLB_RING_SLOTS];
  uint32_t Preset[VLB_RING_SLOTS];
  uint32_t LineBytes[VLB_RING_SLOTS];
  // Set once a pass has its final spacing and its share has been taken out of the group; restarted
  // walks skip it.
  uint8_t Done[VLB_RING_SLOTS];
  int32_t Kept[VLB_RING_SLOTS];  // the spacings the parallel distribution wrote last
};
SpacingTables g_lb_spacing;

// The difference is taken modulo 256, so a write index of 4 after a first index of 250 counts 10.
// The cap keeps every position inside the working tables, and a null table counts 0, so loops over
// this count do not reach new_pass without a table.
uint32_t new_pass_count(const OvlhkiOverlayState* s) {
  if (s->VLB_Table == nullptr) return 0;
  return std::min((s->VLBTableWrite - s->FirstNewPass) & 0xFFu, VLB_RING_SLOTS);
}
LOOP_BACK_OP* new_pass(OvlhkiOverlayState* s, uint32_t i) {
  return &s->VLB_Table[(s->FirstNewPass + i) % VLB_RING_SLOTS];
}
bool releases_decoder(const LOOP_BACK_OP* p) { return (p->ReleaseDecoderWhenThisOpIsAccepted & 0xFFu) == 1; }

// The bandwidth index of the field (0 to 43); the percent itself in
// *percent when HDMFD parameter 9 gives it.
uint32_t bandwidth_index(tag_HKD_DEVICE_INFO* info, const OvlhkiOverlayState* s, int32_t* percent) {
  // The first matching branch decides, so the order of the tests is a priority: EgadActive, then
  // the noise and film modes, then Sera3Active, then NRProgressiveActive. Without DeintActive, or
  // with no match, the source area picks the index.
  uint32_t component = 0;
  HKI_GetSource(info, s->PhysicalOverlay, nullptr, &component, nullptr);
  const bool mpeg = component == kMpegDecoder;
  const uint32_t width = s->FdSourceWidth;
  const uint32_t area = width * s->FdSourceHeight;
  const bool large = s->LBLargeSrcCheck != 0 && area >= kLargeSource;
  const bool film = (s->FdFlags & (1u << 15)) != 0;
  const bool bit5 = (s->FdFlags & (1u << 5)) != 0;
  const bool bit10 = (s->FdFlags & (1u << 10)) != 0;
  *percent = 0;
  if (s->DeintActive == 0) {
    // The default below.
  } else if (s->EgadActive) {
    return 1;
  } else if (s->NrhdActive || s->HdmfdActive) {
    *percent = DeintHdmfdParam(s, 9);
    const uint32_t n = s->DeintIntRequest[1] != 0 ? 1 : 0;
    if (s->HdmfdActive) {
      if (mpeg) return film ? 37 : 28;
      // Four width steps select neighbouring entries. With both modes active, a width of 1440, a
      // second request and film, step is 2 and the index is 24 + 2 + 9 = 35, which is 68 percent
      // in both tables.
      const uint32_t step = width <= 1280 ? 0 : width <= 1408 ? 1 : width <= 1536 ? 2 : 3;
      if (!s->NrhdActive) return 16 + step;
      const uint32_t d = (n ? 24 : 20) + step;
      return film ? d + 9 : d;
    }
    const uint32_t d = mpeg ? (n ? 11 : 9) : (n ? 10 : 8);
    return film ? d + 4 : d;
  } else if (s->Sera3Active && s->LBBandwidthIndex == 3) {
    // Tests the index the previous call stored. Since this call then stores 4, the branch is not
    // taken again next time unless something else writes 3 back.
    return 4;
  } else if (s->Sera3Active && bit5) {
    if (large) return 43;
    if (!bit10) return 6;
    return s->FdSourceMode > 12 ? 39 : 41;
  } else if (s->Sera3Active) {
    if (large) return 42;
    if (!bit10) return 5;
    return s->FdSourceMode > 12 ? 38 : 40;
  } else if (s->NRProgressiveActive) {
    return 7;
  }
  // 720 by 576 is 414720 pixels and takes index 0; 1280 by 720 is 921600 and takes 2 or 3.
  if (area < kLargeSource) return 0;
  return s->LBBoundFlag ? 2 : 3;
}

// ---- Serial ----

// One group of the serial distribution, walked from its last pass to its
// first; false when the call ends.
bool serial_group(uint32_t a, uint32_t b, int64_t available, int64_t min_time, bool overlap) {
  // Shares the group's time in proportion to work. A pass that hits a limit is fixed there, its
  // time and work leave the pool, and the walk restarts so the others share what is left. Each
  // restart marks one more pass done, so the walk ends.
  SpacingTables& t = g_lb_spacing;
  uint64_t remaining = 0;
  for (uint32_t i = a; i < b; ++i) {
    remaining += t.Work[i];
    t.Done[i] = 0;
  }
  int64_t used = 0;
  uint64_t distributed = 0;
  for (uint32_t k = b; k-- > a;) {
    if (t.Done[k]) continue;
    // Fixed passes can take more than the group had, which makes the remainder negative; the pass
    // then gets no time and ends at its minimum.
    const int64_t share = std::max<int64_t>(available - used, 0);
    // Guards the division below: it is met when the passes still to be walked have no work at all.
    if (remaining == distributed) {
      fail(__LINE__, "**** CalcLB_BW_Serial: XCLKsForAllRemainingLBOP == XCLKCyclesAlreadyDistributed -> ZERO ****\n");
      return false;
    }
    // The pass's part of the work not yet served, in sixteenths, rounded down. With works of 300
    // and 100 the last pass gets 1600 / 400 = 4, a quarter, and the first then gets 16, the whole
    // remainder.
    const uint64_t frac = std::min<uint64_t>(t.Work[k] * 16 / (remaining - distributed), 16);
    if (t.Conv[k] == 0) {
      fail(__LINE__, overlap ? "**** CalcLB_BW_Serial: TimeInPCLKsToSpacingConvFact[i] is ZERO ****\n"
                             : "**** CalcLB_BW_Serial: TimeInPCLKsToSpacingConvFact is ZERO ****\n");
      return false;
    }
    const int64_t conv = t.Conv[k];
    // Carries a scale of 256, 16 from the fraction and 16 more for rounding. A share of 40000
    // clocks, a fraction of 8 and a factor of 200 give 25600, a spacing of 100. The group's first
    // pass is walked last and rounds down, so it does not run past what remains.
    const int64_t x = share * static_cast<int64_t>(frac) * 16 / conv;
    int64_t spacing = k == a ? x / 256 : (x + 128) / 256;
    bool pinned = false;
    // The shortest pass.
    const int64_t shortest = min_time - static_cast<int64_t>(t.Prefetch[k]);
    if (spacing * conv < shortest) {
      spacing = std::min<int64_t>(shortest / conv, 256);
      pinned = true;
    }
    int64_t minimum = t.MinSpacing[k];
    // A preset replaces both the computed share and the minimum, and even a spacing raised for the
    // shortest pass; the 256 limit still applies to it.
    if (t.Preset[k] > 1) spacing = minimum = t.Preset[k];
    if (spacing < minimum) {
      spacing = minimum;
      pinned = true;
    } else if (spacing > 256) {
      spacing = 256;
      pinned = true;
    }
    t.Spacing[k] = static_cast<int32_t>(spacing);
    if (pinned) {
      t.Done[k] = 1;
      // The time and work of the fixed pass leave together, and the running sums go back to 0
      // because they belong to the abandoned walk.
      remaining -= t.Work[k];
      available -= spacing * conv;
      used = 0;
      distributed = 0;
      // The loop condition decrements k before the body, so b restarts at b - 1.
      k = b;  // the walk starts again from the last pass
      continue;
    }
    used += spacing * conv;
    distributed += t.Work[k];
  }
  return true;
}

// The group's time (spacing by conversion factor, in processing clocks).
int64_t group_time(uint32_t a, uint32_t b, uint32_t sixteenths) {
  // The divisor is the number of spacing units in a clock, 1 for serial and 16 for parallel. The
  // division is done per pass, so each pass drops its own fraction.
  int64_t sum = 0;
  for (uint32_t i = a; i < b; ++i) {
    sum += static_cast<int64_t>(g_lb_spacing.Spacing[i]) * g_lb_spacing.Conv[i] / sixteenths;
  }
  return sum;
}

// ---- Parallel ----

struct ParallelRun {
  uint32_t whole;  // whole spacing units (multiples of 16 sixteenths)
  uint32_t w;      // work in units of 2^w bytes
  uint64_t target_us;
  uint32_t xclk10;
  uint64_t total_work;
  // Keeps the restart report to one per call, however many groups reach the bound.
  bool bounded;  // the restart bound was reached once in this call
};

// One group of the proportional walk; false when the call ends.
bool parallel_group(OvlhkiOverlayState* s, const OvlDisplayMode* mode, ParallelRun& run, uint32_t a, uint32_t b,
                    int64_t budget) {
  // Like the serial walk, but a pass below its minimum is not fixed: its work is inflated until
  // the proportional share reaches the minimum. Passes above the maximum are fixed and leave the
  // pool. The budget and prefetch are in processing clocks, the spacings in sixteenths.
  SpacingTables& t = g_lb_spacing;
  int64_t prefetch = 0;
  uint64_t remaining = 0;
  for (uint32_t i = a; i < b; ++i) {
    prefetch += t.Prefetch[i];
    remaining += t.Work[i];
    t.Done[i] = 0;
  }
  // Prefetch does not depend on the spacing, so it comes off the budget first; a group with more
  // prefetch than budget shares 0.
  int64_t available = std::max<int64_t>(budget - prefetch, 0);
  int64_t used = 0;
  uint64_t distributed = 0;
  uint32_t restarts = 0;
  for (uint32_t k = b; k-- > a;) {
    if (t.Done[k]) continue;
    const LOOP_BACK_OP* p = new_pass(s, k);
    const int64_t share = std::max<int64_t>(available - used, 0);
    // A 16-bit fraction where 0x10000 is the whole; it stays whole when no work remains to compare
    // with, which avoids dividing by 0.
    uint64_t frac = 0x10000;
    if (remaining > distributed) frac = std::min<uint64_t>((t.Work[k] << 16) / (remaining - distributed), 0x10000);
    if (t.Conv[k] == 0) {
      fail(__LINE__, "**** CalcLB_BW_Parallel: TimeInPCLKsToSpacingConvFact[i] is ZERO ****\n");
      return false;
    }
    const uint64_t cycles = run.target_us * run.xclk10;
    if (cycles == 0) {
      fail(__LINE__, "**** CalcLB_BW_Parallel: ( (UINT64) TargetLBTime_us * XCLKInTensOfKHz ) is ZERO ****\n");
      return false;
    }
    uint32_t minimum = t.MinSpacing[k];
    if (minimum == 0) {
      // Work units per memory clock in 1/2048, the factor 100 coming from the clock's unit. Work
      // of 1000000 over 16000 us at 300 MHz gives 2.048e11 / 4.8e8, rounded up to 427, about a
      // fifth. It is worked out here because total_work changes as passes are inflated.
      const uint64_t bf = ceil_div(run.total_work * 204800, cycles);
      const uint32_t fraction = static_cast<uint32_t>(std::min<uint64_t>(bf, 0xFFFFFFFFu));
      // From 1/256 of a clock to sixteenths, rounded up so the bound still holds.
      minimum = (CalcMinSpacing_Parallel(p, mode, 1, fraction, run.w, t.LineBytes[k]) + 15) / 16;
    }
    const uint64_t conv = t.Conv[k];
    // Clocks of spacing with 16 fraction bits, so a shift by 12 leaves sixteenths. A share of
    // 100000, half the work and a factor of 200 give 250 clocks, 4000 sixteenths. In whole mode
    // the result is rounded to full clocks, except for the first pass of the whole list, which
    // rounds down.
    const uint64_t x = static_cast<uint64_t>(share) * frac / conv;
    int64_t spacing;
    if (run.whole) {
      spacing = static_cast<int64_t>((k == 0 ? x >> 16 : (x + 0x8000) >> 16) * 16);
    } else {
      spacing = static_cast<int64_t>(x >> 12);
    }
    if (spacing < minimum && restarts < LB_PARALLEL_WALK_RESTARTS) {
      // A share of 0 cannot be scaled up and would divide by 0 below.
      if (spacing == 0) {
        fail(__LINE__, "**** CalcLB_BW_Parallel: (UINT64)SPACINGx16[i] is ZERO ****\n");
        return false;
      }
      // More work for the pass, so that its share reaches the minimum.
      remaining -= t.Work[k];
      run.total_work -= t.Work[k];
      // Work of 1000 with a spacing of 40 and a minimum of 64 becomes 1600. The other passes then
      // get less and may fall below their own minimum, and a group's only open pass already has
      // the full share, so restarts alone need not succeed; hence the bound.
      t.Work[k] = ceil_div(t.Work[k] * minimum, static_cast<uint64_t>(spacing));
      remaining += t.Work[k];
      run.total_work += t.Work[k];
      ++restarts;
      used = 0;
      distributed = 0;
      k = b;
      continue;
    } else if (spacing < minimum) {
      // The minimum cannot be reached by sharing: the walk goes on with the
      // pass at its minimum.
      if (!run.bounded) fail(__LINE__, "CalcLB_BW_Parallel: walk restarted too often, pass keeps its minimum");
      run.bounded = true;
      spacing = minimum;
    } else if (spacing > 0x1000) {
      // 0x1000 sixteenths are 256 clocks, the most the two spacing fields can hold with a fraction
      // of 0. The surplus goes back to the other passes.
      t.Spacing[k] = 0x1000;
      t.Done[k] = 1;
      remaining -= t.Work[k];
      available -= static_cast<int64_t>(0x1000 * conv / 16);
      used = 0;
      distributed = 0;
      k = b;
      continue;
    }
    // A minimum taken over as it is may hold a fraction of a clock: 88 becomes 96.
    if (run.whole) spacing = (spacing + 15) / 16 * 16;
    t.Spacing[k] = static_cast<int32_t>(spacing);
    used += spacing * static_cast<int64_t>(conv) / 16;
    distributed += t.Work[k];
  }
  return true;
}

// Splits sixteenths into whole clocks less one and a remainder: 88 gives 4 and 8, that is 4 + 1 +
// 8 / 16 = 5.5 clocks.
void write_spacing(LOOP_BACK_OP* p, int32_t spacing_x16) {
  // A spacing is at least one clock.
  const int32_t sp = std::max(spacing_x16, 16);
  p->rfv_VLBW_SPACING_M1 = static_cast<uint8_t>((sp - 16) / 16);
  p->rfv_VLBW_SPACING_M1_LSB = static_cast<uint8_t>(sp % 16);
}

}  // namespace

// ---- The entry ----

void CalcLB_BW(tag_HKD_DEVICE_INFO* info, OvlhkiOverlayState* s, const OvlDisplayMode* mode) {
  if (s == nullptr || mode == nullptr) return;
  int32_t hdmfd_percent = 0;
  const uint32_t d = bandwidth_index(info, s, &hdmfd_percent);
  const uint32_t percent = hdmfd_percent != 0 ? static_cast<uint32_t>(hdmfd_percent)
                                              : (table_b_chip(info->chip_id) ? kPercentB : kPercentA)[d];
  // Index and share are stored before the distribution runs, because the parallel form reads the
  // share when its target is 0; the index is read back by the next call.
  s->LBBandwidthIndex = d;
  // Rounded up: 65 percent is 166.4 and becomes 167.
  s->LBBandwidthX256 = (percent * 256 + 99) / 100;

  uint32_t overflow = 0;
  if (s->LBParallelMode == 0) {
    CalcLB_BW_Serial(info, s, mode, &overflow);
  } else {
    // Stays 0 in the other parallel modes unless the branch below applies, and 0 puts every pass
    // at its minimum spacing.
    uint32_t target = 0;
    if (s->LBParallelMode == 1) {
      target = 990;
    } else if (s->HdmfdActive && DeintHdmfdParam(s, 9) == 0) {
      // Replaces the table's share with 205 / 256, about 80 percent.
      s->LBBandwidthX256 = 205;
      const bool fields = (s->FdFlags & (1u << 16)) != 0 && (s->FdFlags & (1u << 8)) != 0;
      target = fields && s->FdSourceMode == 16 && table_b_chip(info->chip_id) ? 1000 : 990;
    }
    CalcLB_BW_Parallel(info, s, mode, &overflow, target);
  }

  // Overflow pacing: the third overflowing field in a row counts, then
  // every tenth.
  if (overflow) {
    if (s->LBOverflowHoldoff) --s->LBOverflowHoldoff;
    if (s->LBOverflowHoldoff == 0) {
      s->LBOverflowHoldoff = 10;
      ++s->LBOverflowCount;
    }
  } else if (s->LBOverflowHoldoff < 3) {
    s->LBOverflowHoldoff = 3;
  }

  // The accumulator start values for an interlaced display.
  const uint32_t current = s->FdParity == 2 ? 2 : 1;
  uint32_t parity = s->LBExplicitParity == 1 || s->LBExplicitParity == 2 ? s->LBExplicitParity
                    : s->LBFitsInField                                   ? current
                                                                         : 3 - current;
  s->LBZeroAccum = 0;
  uint32_t outputs = 0;
  const uint32_t n = new_pass_count(s);
  for (uint32_t i = 0; i < n; ++i) {
    LOOP_BACK_OP* p = new_pass(s, i);
    const uint32_t set = CalcLBAccumInitForInterlacedDisp(s, p, parity, outputs);
    // Only passes up to and including the first display output can raise the flag, and only when
    // the loopback runs past the field.
    if (set == 0 && outputs == 0 && s->LBFitsInField == 0) s->LBZeroAccum = 1;
    if (p->Display_Read_Pntr != nullptr) {
      // Each display output is shown one field later, so the parity alternates between 1 and 2.
      parity = 3 - parity;
      ++outputs;
    }
  }
}

// ---- Serial ----

void CalcLB_BW_Serial(tag_HKD_DEVICE_INFO*, OvlhkiOverlayState* s, const OvlDisplayMode* mode, uint32_t* overflow) {
  // Builds two time budgets, one for the passes before the decoder's release and one for those
  // from it on, and shares each with serial_group. An early return leaves the passes' spacing and
  // LBFitsInField as they were, with the overflow flag at 0.
  if (overflow) *overflow = 0;
  const uint32_t xclk10 = tens_of_khz(mode->XCLKInHz);
  const uint32_t pclk10 = tens_of_khz(mode->PCLKInHz);
  if (xclk10 == 0) {
    fail(__LINE__, "**** CalcLB_BW_Serial: XCLKInTensOfKHz is ZERO ****\n");
    return;
  }
  if (pclk10 == 0) {
    fail(__LINE__, "**** CalcLB_BW_Serial: PCLKInTensOfKHz is ZERO ****\n");
    return;
  }
  const uint32_t n = new_pass_count(s);
  if (n == 0) return;
  SpacingTables& t = g_lb_spacing;
  const int64_t fields = s->FdDisplayFields;
  const bool relaxed = s->LBSpacingRelaxed != 0;

  // The source transfer time, and the serial and overlap times.
  const LOOP_BACK_OP* first = new_pass(s, 0);
  int64_t t0 = 0;
  int64_t serial_us;
  int64_t overlap_us = kFieldUs;
  if (first->rfv_SURFACE_FORMAT == 13) {
    const uint32_t w =
        round_up(static_cast<uint32_t>(span(first->rfv_OV0_SOURCE_X_END, first->rfv_OV0_SOURCE_X_START)), 16);
    const uint32_t h =
        round_up(static_cast<uint32_t>(span(first->rfv_OV0_SOURCE_Y_END, first->rfv_OV0_SOURCE_Y_START)), 16);
    // A clock below 100 kHz counts as 100 kHz here rather than dividing by 0.
    const uint32_t by_memory = w * h * 384 / 256 * 10 / std::max(xclk10 / 10, 1u);
    const uint32_t by_processing = w * h * 332 / 256 * 10 / std::max(pclk10 / 10, 1u);
    uint32_t transfer = std::max(by_memory, by_processing) * 120 / 100;
    if (!relaxed) transfer = std::max(transfer * 110 / 100, s->MinSrcTransferTime);
    t0 = transfer;
    // The transfer comes off the fields' time, of which at most two count unless relaxed. A
    // transfer shorter than the rest then caps both budgets at its own length: over two fields,
    // 2280 is below 33332 - 2280, so both become 2280 us.
    serial_us = (fields > 2 && !relaxed) ? 2 * kFieldUs - t0 : fields * kFieldUs - t0;
    if (t0 < serial_us) serial_us = overlap_us = t0;
  } else {
    s->MinSrcTransferTime = 0;
    serial_us = fields * 8333;
  }
  if (fields == 1) overlap_us /= 2;
  serial_us = std::max<int64_t>(serial_us, 0);
  overlap_us = std::max<int64_t>(overlap_us, 0);
  // 90 percent of the time, in processing clocks: 2280 us at 300 MHz give 615600.
  const int64_t budget_n = serial_us * pclk10 * 9 / 1000;
  const int64_t budget_o = overlap_us * pclk10 * 9 / 1000;
  const int64_t min_time = static_cast<int64_t>(std::min(s->MinPassTime, 500u)) * pclk10 / 100;

  // The figures of every pass, and the two groups.
  uint32_t release = n;
  uint32_t bytes = 0;
  uint32_t lines = 0;
  int64_t prefetch_n = 0, prefetch_o = 0;
  for (uint32_t i = 0; i < n; ++i) {
    const LOOP_BACK_OP* p = new_pass(s, i);
    const uint32_t x_start = p->rfv_OV0_SOURCE_X_START;
    const uint32_t x_end = p->rfv_OV0_SOURCE_X_END;
    const int32_t dy = span(p->rfv_OV0_SOURCE_Y_END, p->rfv_OV0_SOURCE_Y_START);
    switch (p->rfv_SURFACE_FORMAT) {
      case 13:
        // The second plane has half the lines, rounded up: rows 0 to 479 give 480 + 240.
        lines = (p->rfv_VLBW_DISABLE_P1 == 0 ? static_cast<uint32_t>(dy + 1) : 0) +
                (p->rfv_VLBW_DISABLE_P23 == 0 ? static_cast<uint32_t>((dy + 2) / 2) : 0);
        bytes = round_up(x_end, 64) - round_down(x_start, 64);
        break;
      case 11:
      case 12:
        lines = static_cast<uint32_t>(dy + 1);
        // Two bytes a pixel, so rounding the start down to 32 pixels aligns it to 64 bytes.
        bytes = round_up(2 * x_end, 64) - 2 * round_down(x_start, 32);
        break;
      case 16:
        lines = static_cast<uint32_t>(dy + 1) * ((p->rfv_VLBW_DISABLE_P1 == 0) + (p->rfv_VLBW_DISABLE_P23 == 0));
        bytes = round_up(x_end, 64) - round_down(x_start, 64);
        break;
      default:
        fail(__LINE__, "Illegal Surface format");  // the previous pass's figures stay
        break;
    }
    // The clamp keeps the shift below 32, beyond which it is undefined.
    const uint32_t read_lines = lines >> std::min<uint32_t>(p->rfv_OV0_SKIP_LINES, 31);
    const uint64_t written = static_cast<uint64_t>(p->rv_VLBW_PITCH) * p->DestHeight;
    t.Work[i] = static_cast<uint64_t>(bytes) * read_lines + written + written / 32;
    // Memory clocks turned into processing clocks by the ratio of the two rates.
    t.Prefetch[i] = static_cast<uint32_t>((4ull * bytes + 296) * pclk10 / xclk10);
    t.Conv[i] = (p->rv_VLBW_PITCH / 8u + 3) * p->rfv_VLBW_HEIGHT;
    // The spacing already in the pass, rounded up to whole clocks: fields 4 and 3 mean 5 3/16 and
    // give 6. Both fields at 0 give 1, which serial_group takes as no preset.
    t.Preset[i] = (p->rfv_VLBW_SPACING_M1 * 16u + p->rfv_VLBW_SPACING_M1_LSB + 31) / 16;
    t.LineBytes[i] = bytes;
    if (release == n && releases_decoder(p)) release = i;
    const uint32_t vinc = p->rfv_VLBW_DISABLE_P1 ? p->rfv_OV0_V_INC / 2 : p->rfv_OV0_V_INC;
    if (i >= release) {
      t.MinSpacing[i] = relaxed ? 5 : 15;
      prefetch_o += t.Prefetch[i];
    } else {
      // 0x2800 is 2.5 source lines per output line in 4.12 fixed point; a steeper reduction needs
      // one clock more.
      t.MinSpacing[i] = (relaxed ? 5 : 6) + (vinc > 0x2800 ? 1 : 0);
      prefetch_n += t.Prefetch[i];
    }
  }

  // The non-overlap group, then the overlap group.
  if (!serial_group(0, release, budget_n - prefetch_n, min_time, false)) return;
  // Minimums can push the group over its budget. That is reported, but the spacings are still
  // written.
  if (group_time(0, release, 1) + prefetch_n > budget_n) {
    fail(__LINE__,
         "Algorithm produces values for SPACING that use up too much time for non-overlap loopback operations");
  }
  if (release < n) {
    if (!serial_group(release, n, budget_o - prefetch_o, min_time, true)) return;
    if (group_time(release, n, 1) + prefetch_o > budget_o) {
      fail(__LINE__, "Algorithm produces values for SPACING that use up too much time for overlap loopback operations");
    }
  }

  // Write-back, with the times to the decoder's release and to the display.
  uint64_t running = 0;
  bool released = false;
  uint64_t release_us = 0;
  uint64_t display_us = 0;
  for (uint32_t i = 0; i < n; ++i) {
    LOOP_BACK_OP* p = new_pass(s, i);
    hki_printf(kSpacingTrace, "CalcLB_BW SPACING[%ld] = %lx TimeInPCLKsToSpacingConvFact[%ld] = %lx\n", L(i),
               U(static_cast<uint32_t>(t.Spacing[i])), L(i), U(t.Conv[i]));
    if (!released && releases_decoder(p)) {
      released = true;
      // The release is timed at the start of its pass and the display output at the end of its
      // pass, hence the add between them. Prefetch is in neither.
      release_us = running * 100 / pclk10;
    }
    running += static_cast<uint64_t>(t.Spacing[i]) * t.Conv[i];
    if (p->bFirstDisplayOutput == 1) display_us = running * 100 / pclk10;
    // serial_group leaves values from 2 to 256, so one less fits the byte.
    p->rfv_VLBW_SPACING_M1 = static_cast<uint8_t>(t.Spacing[i] - 1);
    p->rfv_VLBW_SPACING_M1_LSB = 0;
  }
  if (overflow) *overflow = static_cast<uint64_t>(fields * kFieldUs) < s->MinSrcTransferTime + release_us ? 1 : 0;
  uint64_t transfer = static_cast<uint64_t>(t0);
  const uint64_t min_src = s->MinSrcTransferTime;
  // Matters only for relaxed spacing, since otherwise the transfer is already at least the
  // minimum. Against a transfer of 2000 us, a minimum of 2900 is taken (145 percent) and one of
  // 3000 is not.
  if (min_src > transfer && (transfer == 0 || min_src * 100 / transfer < 150)) transfer = min_src;
  // With the 20 percent margin, transfer and display time together fit up to 13888 us.
  const uint64_t finish = (transfer + display_us) * 120 / 100;
  s->LBFitsInField = s->ForceLBFitsInField ? 1 : finish < static_cast<uint64_t>(kFieldUs) ? 1 : 0;
}

// ---- Parallel ----

void CalcLB_BW_Parallel(tag_HKD_DEVICE_INFO* info, OvlhkiOverlayState* s, const OvlDisplayMode* mode,
                        uint32_t* overflow, uint32_t target) {
  // Splits the passes into one group per display field, shares an equal part of the time in each,
  // then writes spacings and request intervals. An early return for a bad clock or a failed walk
  // comes before the write-back.
  if (overflow) *overflow = 0;
  SpacingTables& t = g_lb_spacing;
  const uint32_t n = new_pass_count(s);
  if (s->SpacingReuse) {
    // Kept holds spacings by position, so this relies on the list having the same passes in the
    // same order as when they were written. Request intervals and LBFitsInField are not touched.
    for (uint32_t i = 0; i < n; ++i) write_spacing(new_pass(s, i), t.Kept[i]);
    return;
  }
  ParallelRun run{};
  run.whole = ovl_early_chip(info->chip_id) ? 1 : 0;
  run.w = table_b_chip(info->chip_id) ? 3 : 4;
  const uint32_t dclk10 = tens_of_khz(mode->DCLKInHz);
  const uint32_t pclk10 = tens_of_khz(mode->PCLKInHz);
  if (n == 0) {
    fail(__LINE__, "No operations to distribute.");
    return;
  }
  if (dclk10 == 0) {
    fail(__LINE__, "**** CalcLB_BW_Parallel: DCLKInTensOfKHz is ZERO ****\n");
    return;
  }

  // The fields' time and the budgets.
  uint32_t fields = s->LBFieldsOverride != 0 ? s->LBFieldsOverride : s->FdDisplayFields;
  // The groups' end table has three entries, and the time is divided by this count.
  fields = std::clamp(fields, 1u, 3u);
  const uint64_t frame =
      ((static_cast<uint64_t>(mode->HTotal) + 1) * (static_cast<uint64_t>(mode->VTotal) + 1)) >> mode->InterlaceShift;
  // Microseconds: 2200 by 1125 at 148.5 MHz is 2475000 * 100 / 14850 = 16666 for one field.
  const int64_t field_time = static_cast<int64_t>(fields * frame * 100 / dclk10);
  int64_t usable = field_time;
  if (s->CmdListEnabled == 0 || s->CmdListBypass) usable = std::max<int64_t>(field_time - 2500 * fields, 0);
  run.target_us = static_cast<uint64_t>(usable) * (target != 0 ? target : 990) / 1000;
  const uint64_t total_time = run.target_us * pclk10 / 100;

  // The display whose snapshot goes with the distribution.
  if (s->LBSnapshotDisplay > 1) return;
  (void)lld_rd32(info->regbase, 0x1008);
  SS_Struct ss{};
  ss.WhichDisplay = s->LBSnapshotDisplay;
  ss.timing = disp_mode_info(s->LBSnapshotDisplay);
  ovl_snapshot(info, &ss);

  // The figures of every pass and the field groups.
  run.xclk10 = tens_of_khz(mode->XCLKInHz);
  if (run.xclk10 == 0) {
    fail(__LINE__, "**** CalcLB_BW_Parallel: XCLKInTensOfKHz is ZERO ****\n");
    return;
  }
  const bool relaxed = s->LBSpacingRelaxed != 0;
  uint32_t group_end[3] = {};
  uint32_t groups = 0;
  uint64_t total_prefetch = 0;
  for (uint32_t i = 0; i < n; ++i) {
    const LOOP_BACK_OP* p = new_pass(s, i);
    // Adding 1 shifted by the skip makes the later shift count whole lines: rows 0 to 478 with a
    // skip of 1 give 480, then 240.
    uint32_t l = static_cast<uint32_t>(span(p->rfv_OV0_SOURCE_Y_END, p->rfv_OV0_SOURCE_Y_START) +
                                       (1 << std::min<uint32_t>(p->rfv_OV0_SKIP_LINES, 16)));
    if (p->rfv_VC_WEAVE_FOUR_FIELDS != 0 && p->rfv_P1_MAX_LN_IN_PER_LN_OUT != 0) {
      l = l * p->rfv_P1_MAX_LN_IN_PER_LN_OUT / 4;
    }
    const bool luma = p->rfv_VLBW_DISABLE_P1 == 0;
    const bool chroma = p->rfv_VLBW_DISABLE_P23 == 0;
    const uint32_t x_start = p->rfv_OV0_SOURCE_X_START;
    const uint32_t x_end = p->rfv_OV0_SOURCE_X_END;
    uint32_t read_lines = 0, bytes = 0, prefetch_bytes = 0;
    switch (p->rfv_SURFACE_FORMAT) {
      case 13:
        bytes = round_up(x_end, 128) - round_down(x_start, 128);
        read_lines = (luma ? l : 0) + (chroma ? (l + 1) / 2 : 0);
        prefetch_bytes = (luma ? 4 * bytes : 0) + (chroma ? 2 * bytes : 0);
        break;
      case 11:
      case 12:
        bytes = round_up(2 * x_end, 128) - 2 * round_down(x_start, 64);
        read_lines = l;
        prefetch_bytes = bytes;
        break;
      case 16:
        bytes = round_up(x_end, 128) - round_down(x_start, 128);
        read_lines = l * (luma + chroma);
        prefetch_bytes = 4 * bytes * (luma + chroma);
        break;
      default:
        fail(__LINE__, "Illegal Surface format");  // counts its writes only
        break;
    }
    // Sixteenths of a clock; 16 means both fields are 0 and no spacing was preset.
    const uint32_t preset = p->rfv_VLBW_SPACING_M1 * 16u + p->rfv_VLBW_SPACING_M1_LSB + 16;
    const uint32_t vinc = luma ? p->rfv_OV0_V_INC : p->rfv_OV0_V_INC / 2;
    if (preset > 16) {
      t.MinSpacing[i] = preset;
    } else if (relaxed) {
      t.MinSpacing[i] = vinc > 0x2800 ? 0x60 : 0x50;
    } else if (target == 0) {
      // The share in 1/256 times 8 is the 1/2048 fraction the function expects.
      t.MinSpacing[i] = (CalcMinSpacing_Parallel(p, mode, 1, s->LBBandwidthX256 * 8, run.w, bytes) + 15) / 16;
    } else {
      // The minimum depends on the total work of all passes, which is not known until this loop
      // has ended.
      t.MinSpacing[i] = 0;  // found during the walk
    }
    t.LineBytes[i] = bytes;
    const uint64_t reads = static_cast<uint64_t>(bytes) * (read_lines >> std::min<uint32_t>(p->rfv_OV0_SKIP_LINES, 31));
    const uint64_t writes = static_cast<uint64_t>(p->rv_VLBW_PITCH) * p->DestHeight;
    // A written byte weighs 1.5 read bytes: 1600000 read and 800000 written give 2800000, or
    // 175000 units of 16 bytes.
    t.Work[i] = ((reads * 16 + writes * 24) / 16) >> run.w;
    t.Prefetch[i] = static_cast<uint32_t>(
        ((static_cast<uint64_t>(prefetch_bytes) * 16 >> run.w) / 8 + 295) * pclk10 / run.xclk10 + 40);
    t.Conv[i] =
        p->rfv_VLBW_HEIGHT * (p->rv_VLBW_PITCH / 8u + p->rfv_VLBW_EXTRA_EOL_DELAY + (p->rfv_SRA_OP_SEL ? 11 : 3));
    run.total_work += t.Work[i];
    total_prefetch += t.Prefetch[i];
    // A display output closes a group, but the last group is kept open for the rest. With two
    // fields and outputs at positions 3 and 7 of 8 passes, the groups end at 4 and 8.
    if (p->Display_Read_Pntr != nullptr && groups + 1 < fields) group_end[groups++] = i + 1;
  }
  if (groups == 0 || group_end[groups - 1] < n) group_end[groups++] = n;
  if (groups < fields) {
    fail(__LINE__, "Too few fields in the loopback list");
    // The time is then divided among the groups that exist.
    fields = groups;
  }
  const int64_t per_field = static_cast<int64_t>(total_time / fields);

  // Each field's group.
  int64_t running = 0;
  uint32_t a = 0;
  for (uint32_t k = 0; k < groups; ++k) {
    const uint32_t b = group_end[k];
    if (target == 0) {
      for (uint32_t i = a; i < b; ++i) {
        uint32_t sp = t.MinSpacing[i];
        if (run.whole) sp = (sp + 15) / 16 * 16;
        t.Spacing[i] = static_cast<int32_t>(sp);
      }
    } else if (!parallel_group(s, mode, run, a, b, per_field)) {
      return;
    }
    // Taken before the skew is added, so neither the skew nor the later growth counts in the
    // overflow test.
    running += group_time(a, b, 16);
    for (uint32_t i = a; i < b; ++i) t.Spacing[i] += new_pass(s, i)->OpSkew;
    a = b;
  }

  // Write-back: less than half of the target used grows the spacings by half.
  const bool grow =
      pclk10 != 0 &&
      static_cast<uint64_t>(running + static_cast<int64_t>(total_prefetch)) * 100 / pclk10 * 2 < run.target_us;
  const int32_t hdmfd_intervals = DeintHdmfdParam(s, 30);
  for (uint32_t i = 0; i < n; ++i) {
    LOOP_BACK_OP* p = new_pass(s, i);
    if (grow && t.Spacing[i] < 0x8000) t.Spacing[i] += t.Spacing[i] / 2;
    t.Kept[i] = t.Spacing[i];
    write_spacing(p, t.Spacing[i]);
    AutoSetVideoScalerLBRequestInterval(s, p, mode);
    if (hdmfd_intervals != 0 && i < 4) {
      // Comes after the automatic interval so that the parameters, 26 to 29 for the first four
      // passes, have the last word.
      p->rfv_OV0_REQ_INTERVAL = static_cast<uint32_t>(DeintHdmfdParam(s, 26 + i));
    }
  }
  if (static_cast<uint64_t>(running) + total_prefetch > total_time) {
    hki_printf(kOverflowTrace,
               "CalcLB_BW: RunningTotalTimeInPCLKs(%d) + TotalPrefetchTimeInPCLKs(%d) > TotalLoopBackTimeInPCLKs(%d)\n",
               static_cast<int>(running), static_cast<int>(total_prefetch), static_cast<int>(total_time));
    // The spacings are already written at this point; the caller learns of it through the overflow
    // flag.
    fail(__LINE__, "Failed to distribute LBW operations.");
    if (overflow) *overflow = 1;
  }
  // Makes CalcLB_BW start from the opposite parity unless an explicit one is set.
  s->LBFitsInField = 0;
}

uint32_t CalcMinSpacing_Parallel(const LOOP_BACK_OP* p, const OvlDisplayMode* mode, uint32_t loopback, uint32_t bf,
                                 uint32_t w, uint32_t line_bytes) {
  // Takes the largest of four lower bounds in 1/256 of a clock: a fixed base, memory bandwidth,
  // line-buffer width and output rate.
  const uint32_t format = p->rfv_SURFACE_FORMAT;
  const bool luma = p->rfv_VLBW_DISABLE_P1 == 0;
  const bool chroma = p->rfv_VLBW_DISABLE_P23 == 0;
  // The vertical load.
  uint64_t v = round_up(p->rfv_OV0_V_INC, 0x1000);
  if ((format == 11 || format == 12) && (!luma || !chroma)) v *= 2;
  if (format == 13 && !luma && p->UV_Y_Same_Height == 0) v /= 2;
  const uint64_t lines = ceil_div(v, 0x1000);
  const uint64_t h = ceil_div(p->PassHRatio, 0x1000);
  uint64_t load = v * h;
  if (p->rfv_VC_WEAVE_FOUR_FIELDS != 0 && p->rfv_P1_MAX_LN_IN_PER_LN_OUT != 0) {
    load = load * p->rfv_P1_MAX_LN_IN_PER_LN_OUT / 4;
  }
  if (format == 13 && luma && chroma) load = load * 3 / 4;
  const uint64_t pitch = p->rv_VLBW_PITCH;
  // Raises the load so that the pitch times the load covers at least the bytes read for a line.
  if (pitch != 0 && pitch * load < static_cast<uint64_t>(line_bytes) * 4096) load = line_bytes * 4096ull / pitch;

  // Two clocks when both step fields are set, four otherwise.
  const uint64_t base = p->rfv_OV0_P1_H_STEP_BY && p->rfv_OV0_P23_H_STEP_BY ? 0x200 : 0x400;
  const uint64_t pclk = mode->PCLKInHz;
  const uint64_t xclk = mode->XCLKInHz;
  const uint64_t pc = ceil_div(pclk, 256);
  if (pc == 0) fail(__LINE__, "**** CalcMinSpacing_Parallel: vyr_int_div_ceil(PCLK, 256) is ZERO ****\n");
  // A fraction of 0 or above the whole counts as the full bandwidth.
  if (bf < 1 || bf > 2048) bf = 2048;
  if (xclk == 0) fail(__LINE__, "**** CalcMinSpacing_Parallel: XCLK is ZERO ****\n");

  // A bound whose divisor is 0 counts 0 after its assertion.
  uint64_t s1 = 0;
  if ((xclk >> 11) != 0) {
    // 0x180000 adds 1.5 to the load for the write, the weight the work figures use. With equal
    // clocks, a load of 0x2000, w of 4 and the full fraction, (2 + 1.5) * 8 / 16 is 1.75 clocks,
    // 448; a quarter of the bandwidth needs 1792.
    s1 = ceil_div((pclk / (xclk >> 11)) * ((load * 256 + 0x180000) >> 12) * 8, (1ull << w) * bf);
  }
  const int64_t wf = static_cast<int64_t>(pitch * ovlhki_calcbw_width_factor(p, 100) / 100) - 128;
  const uint64_t xp = pc != 0 ? xclk / pc : 0;
  if (xp == 0) fail(__LINE__, "**** CalcMinSpacing_Parallel: XCLKdivPCLKx256 is ZERO ****\n");
  uint64_t s2 = 0;
  // A width factor of 128 bytes or less leaves nothing to divide by, so this bound drops out.
  if (wf > 0 && xp != 0) {
    const uint64_t overhead = loopback ? 470 : 120;
    s2 = ceil_div((overhead + 20 + lines * h * 16) * 0x80000, xp * static_cast<uint64_t>(wf));
  }
  const uint64_t mo = xp * 517 / 256;
  if (mo == 0) fail(__LINE__, "**** CalcMinSpacing_Parallel: MaxOutputBytesPerPCLKx256 is ZERO ****\n");
  // With equal clocks xp is 256 and mo 517, which gives 1014, just under four clocks.
  const uint64_t s3 = mo != 0 ? 0x80000 / mo : 0;
  const uint64_t r = std::max({base, s1, s2, s3});
  // Capped at 256 clocks, the most the spacing can express.
  return r > 0xFFFF ? 0x10000 : static_cast<uint32_t>(r);
}

// ---- SERA ----

uint32_t CalcLB_BW_Sera(tag_HKD_DEVICE_INFO*, OvlhkiOverlayState* s, const OvlDisplayMode* mode, uint32_t* overflow) {
  // Costs each pass on its own, with no shared budget: the spacing is the largest of three bounds
  // and a floor, and the summed time is checked against the frame only at the end.
  if (overflow) *overflow = 0;
  const uint64_t percent = s->LBBandwidthX256 * 100ull / 256;
  if (percent < 6) {
    fail(__LINE__, "Percent of Loopback Bandwidth is not set or is too small");
  } else if (percent > 94) {
    fail(__LINE__, "Percent of Loopback Bandwidth is set to too large");
  }
  // Units of 500 kHz, so 2000 over this value is one clock in nanoseconds: 300 MHz gives 600. A
  // clock below 500 kHz gives 0 and no pass is spaced.
  const uint64_t xb = mode->XCLKInHz / 500000;
  const uint64_t pb = mode->PCLKInHz / 500000;
  if (xb == 0) fail(__LINE__, "**** CalcLB_BW_Sera: XClkInMHzX2 is ZERO ****\n");
  if (pb == 0) fail(__LINE__, "**** CalcLB_BW_Sera: PClkInMHzX2 is ZERO ****\n");
  uint64_t sum = 0;
  const uint32_t n = xb != 0 && pb != 0 ? new_pass_count(s) : 0;  // no clock: nothing to space
  for (uint32_t i = 0; i < n; ++i) {
    LOOP_BACK_OP* p = new_pass(s, i);
    const bool luma = p->rfv_VLBW_DISABLE_P1 == 0;
    const bool chroma = p->rfv_VLBW_DISABLE_P23 == 0;
    const bool planar = p->rfv_SURFACE_FORMAT == 13 || p->rfv_SURFACE_FORMAT == 16;
    uint64_t m, r, o, l;
    if (!luma || !chroma) {
      m = 1;
      r = luma ? 100 : 50;
      o = p->rfv_OV0_V_INC >> 12;
      l = 1;
    } else {
      if (p->rfv_OV0_V_INC == 0) {
        fail(__LINE__, "**** CalcLB_BW_Sera: List_Pntr->rfv_OV0_V_INC is ZERO ****");
        break;
      }
      m = p->rfv_SURFACE_FORMAT == 13 && p->UV_Y_Same_Height == 0 ? 3 : 4;
      // Per cent of 4 over the vertical increment in 4.12: 0x4000 gives 100 and 0x2000 gives 200.
      r = 0x190000 / p->rfv_OV0_V_INC;
      o = p->rfv_OV0_V_INC >> 12;
      l = 2;
    }
    uint64_t t = 1;
    if (!planar && !chroma) {
      const uint32_t width = static_cast<uint32_t>(span(p->rfv_OV0_SOURCE_X_END, p->rfv_OV0_SOURCE_X_START) + 128);
      // The added 128 makes this round the pixel count up: columns 0 to 719 give 847, then 768.
      const uint32_t across = round_down(width, 128);
      if (across != 0) t = round_up(p->SRC_PITCH_IN_BYTES, 128) / across;
    }
    const uint64_t u = p->rfv_LB_ADV_MODE_EN ? ovlhki_calcbw_width_factor(p, 100) : 100;
    if (u == 0) {
      fail(__LINE__, "**** CalcLB_BW_Sera: WidthFactorX100 is ZERO ****\n");
      break;
    }
    const uint64_t v = p->rfv_VLBW_EXTRA_EOL_DELAY + p->rv_VLBW_PITCH / 8u + (p->rfv_SRA_OP_SEL ? 11 : 3);
    // Two or four clocks in thousandths, so the spacing is positive for every pass.
    const int64_t floor_spacing = p->rfv_OV0_P1_H_STEP_BY == 1 ? 2000 : 4000;
    const int64_t e = span(p->rfv_OV0_SOURCE_X_END, p->rfv_OV0_SOURCE_X_START) + 1;
    const uint32_t q = p->rfv_SURFACE_FORMAT == 13 && !luma && p->UV_Y_Same_Height == 0 ? 1 : 0;
    const uint64_t tp = t * ((m * ((o * 100) >> q)) >> q);
    const uint64_t temp2 = v * (xb * percent * 5328 / 100);
    if (temp2 == 0) fail(__LINE__, "**** CalcLB_BW_Sera: temp2 is ZERO ****\n");
    // Thousandths of a clock; a bound whose divisor is not positive drops out.
    int64_t spacing = floor_spacing;
    if (r != 0) {
      const int64_t el = static_cast<int64_t>(round_up(static_cast<uint32_t>(std::max<int64_t>(e, 0) * l), 128) / l);
      const int64_t room = el * static_cast<int64_t>(xb * u) / 100 - 128 * static_cast<int64_t>(xb);
      int64_t s1 = 0;
      if (room > 0) s1 = static_cast<int64_t>(ceil_div(tp, r) * pb * 128000 + pb * 3920000) / room;
      const int64_t s2 = static_cast<int64_t>(pb * 1520000 / (384 * xb));
      int64_t s3 = 0;
      // A small product can be nonzero and still give 0 here, so the divisor itself is tested.
      if (temp2 / 1000 != 0) {
        s3 = static_cast<int64_t>(static_cast<uint64_t>((std::max<int64_t>(e, 0) + 127) / 128) * pb *
                                  (tp * 666 / r + 1000) * 128 / (temp2 / 1000));
      }
      spacing = std::max({s1, s2, s3, floor_spacing});
    }
    // Rounds up to sixteenths: 5300 gives 85799, so s16 is 85 and the fields are 4 and 5, that is
    // 5.3125 clocks.
    const uint64_t a16 = static_cast<uint64_t>(spacing) * 16 + 999;
    const uint64_t s16 = a16 / 1000;
    p->rfv_VLBW_SPACING_M1 = static_cast<uint8_t>(s16 < 16 ? 0 : a16 / 16000 - 1);
    p->rfv_VLBW_SPACING_M1_LSB = static_cast<uint8_t>(s16 % 16);
    AutoSetVideoScalerLBRequestInterval(s, p, mode);
    if (spacing != 0) {
      const uint64_t width = static_cast<uint64_t>(std::max<int64_t>(e, 0));
      // Nanoseconds: one memory clock a pixel, fixed latencies in both clocks, and the spacing
      // over the pass's output.
      sum += width * 256000 / (128 * xb) + 510000 / xb + r * s->LBSpacingK * v / 100 * spacing * 2 / pb + 80000 / xb +
             80000 / pb;
    }
  }
  // Without a display clock there is no frame time to compare with, so the overflow flag stays 0
  // and the sum is still returned.
  if (mode->DCLKInHz == 0) {
    fail(__LINE__, "**** CalcLB_BW_Sera: ModeInfo->DCLKInHz is ZERO ****\n");
  } else {
    const uint64_t frame_ns = (static_cast<uint64_t>(mode->VTotal) + 1) * (static_cast<uint64_t>(mode->HTotal) + 1) *
                              1000000000ull / mode->DCLKInHz;
    // Reaching 95 percent of the frame counts as overflow; the spacings stay as written.
    if (sum * 100 >= frame_ns * 95) {
      fail(__LINE__,
           "Algorithm produces values for SPACING that use up too much time for non-overlap loopback operations");
      if (overflow) *overflow = 1;
    }
  }
  return static_cast<uint32_t>(std::min<uint64_t>(sum, 0xFFFFFFFFu));
}
