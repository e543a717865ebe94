// The graphics scaler filter generator: each of the four filters of a
// plane comes from a built-in table, a trivial interpolator, a custom set
// of the plane state, one of the special resamplers (ramp, line doubler,
// area) or the windowed-sinc designer with its quantiser.
#include <algorithm>
#include <cstdint>
#include <cstring>

#include "tvapp/chiplib/ic/ic_numeric.h"
#include "tvapp/chiplib/overlay/ovl_grfilter.h"

// One row for each phase and one column for each tap. Row 16 - p is row p backwards, and row 8 is
// its own mirror image, so a change to one row belongs in its partner too. Row 0 adds up to 512,
// the unit gain of the horizontal filters.
const GrHTable kGrFixedLumaTable = {{
    {8, 11, -61, 116, 364, 116, -61, 11, 8, 0},
    {1, 17, -55, 93, 368, 132, -63, 13, 7, -1},
    {0, 17, -53, 74, 368, 156, -62, 9, 6, -3},
    {2, 19, -55, 51, 360, 184, -61, 4, 12, -4},
    {1, 19, -47, 34, 344, 204, -55, 1, 15, -4},
    {1, 20, -41, 15, 332, 228, -49, -9, 15, 0},
    {-4, 23, -33, -4, 324, 252, -48, -11, 18, -5},
    {0, 18, -28, -13, 304, 268, -35, -17, 16, -1},
    {-7, 27, -30, -22, 288, 288, -22, -30, 27, -7},
    {-1, 16, -17, -35, 268, 304, -13, -28, 18, 0},
    {-5, 18, -11, -48, 252, 324, -4, -33, 23, -4},
    {0, 15, -9, -49, 228, 332, 15, -41, 20, 1},
    {-4, 15, 1, -55, 204, 344, 34, -47, 19, 1},
    {-4, 12, 4, -61, 184, 360, 51, -55, 19, 2},
    {-3, 6, 9, -62, 156, 368, 74, -53, 17, 0},
    {-1, 7, 13, -63, 132, 368, 93, -55, 17, 1},
}};

// Built like the luma table, with the same mirrored rows and a gain of 512, but with a lower and
// wider peak: 256 in row 0 where luma has 364.
const GrHTable kGrFixedChromaTable = {{
    {-7, -11, 6, 140, 256, 140, 6, -11, -7, 0},
    {-8, -7, 4, 126, 256, 148, 11, -7, -9, -2},
    {-5, -8, -1, 116, 256, 160, 13, -10, -7, -2},
    {-5, -8, -1, 106, 248, 172, 23, -10, -9, -4},
    {-3, -13, -7, 100, 244, 184, 29, -16, -6, 0},
    {-6, -11, 0, 92, 228, 188, 45, -9, -11, -4},
    {-6, -9, -4, 79, 232, 200, 44, -9, -10, -5},
    {-7, -7, -5, 64, 228, 212, 48, -6, -8, -7},
    {-1, -4, -20, 49, 232, 232, 49, -20, -4, -1},
    {-7, -8, -6, 48, 212, 228, 64, -5, -7, -7},
    {-5, -10, -9, 44, 200, 232, 79, -4, -9, -6},
    {-4, -11, -9, 45, 188, 228, 92, 0, -11, -6},
    {0, -6, -16, 29, 184, 244, 100, -7, -13, -3},
    {-4, -9, -10, 23, 172, 248, 106, -1, -8, -5},
    {-2, -7, -10, 13, 160, 256, 116, -1, -8, -5},
    {-2, -9, -7, 11, 148, 256, 126, 4, -7, -8},
}};

// The three arrays are indexed by tap and belong together. Taps 4 and 5 carry the main weight:
// they may not go negative, and their upper limits, 1020 and 508, are multiples of 4, in line with
// their step shift of 2. The columns for these taps in both fixed tables hold multiples of 4 as
// well.
const std::array<int32_t, kGrHTaps> kGrHLowerBounds = {-32, -64, -128, -256, 0, 0, -256, -128, -64, -32};
const std::array<int32_t, kGrHTaps> kGrHUpperBounds = {31, 63, 127, 255, 1020, 508, 255, 127, 63, 31};
const std::array<int32_t, kGrHTaps> kGrHStepShifts = {0, 0, 0, 0, 2, 2, 0, 0, 0, 0};

namespace {

constexpr uint32_t kHCentreTap = kGrHTaps / 2 - 1;  // tap 4
constexpr uint32_t kHCentre = 512;                  // gain of the horizontal resamplers
constexpr uint32_t kVCentre = 64;                   // gain of the vertical resamplers
constexpr uint32_t k2DCentreRow = 2;
constexpr uint32_t k2DCentreColumn = (kGr2DColumns - 1) / 2;  // column 7

void clear_phase(ScalerFilterParams* params, uint32_t phase) {
  std::fill(std::begin(params->Coeff[phase]), std::end(params->Coeff[phase]), 0.0);
}

// Phases comes from the caller, so the modes that keep it cap their loops at the size of the
// coefficient arrays.
uint32_t phases_in_table(const ScalerFilterParams* params) { return std::min(params->Phases, kGrMaxPhases); }

// The slope of the ramp and area resamplers: S / R for a sharpness factor
// of at least 1, else 1 / R.
double resampler_slope(const ScalerFilterParams* params) {
  // With a ratio of 2, a sharpness of 3 gives 1.5, while 0.9 truncates to 0 and gives 0.5. The
  // ratio must not be 0.
  return IcTruncToInt32(params->Sharpness) != 0 ? params->Sharpness / params->Ratio : 1 / params->Ratio;
}

double clamp01(double x) { return x < 0 ? 0 : x > 1 ? 1 : x; }

// trunc(x + 2) with the two low bits cleared.
double quarter_round(double x) { return IcTruncToInt32(x + 2) & ~3; }

double overlap(double a0, double a1, double b0, double b1) {
  const double l = std::min(a1, b1) - std::max(a0, b0);
  return l > 0 ? l : 0;
}

void set_sizes(ScalerFilterParams* params, uint32_t phases, uint32_t taps) {
  params->Phases = phases;
  params->Taps = taps;
}

// Phase p, tap t of the ramp: a two-tap interpolator between the centre
// taps whose weight slopes with s across the phases.
void ramp(ScalerFilterParams* params, uint32_t phases, uint32_t first_tap, uint32_t gain) {
  const double s = resampler_slope(params);
  for (uint32_t p = 0; p < phases; ++p) {
    // With s = 1 this is plain linear interpolation: phase 4 of 16 gives 0.75. With s = 2 the same
    // phase already reaches 1, so a larger s narrows the blend around the middle phase, which
    // stays at 0.5 for any s.
    const double w = clamp01((static_cast<double>(phases - p) / phases - 0.5) * s + 0.5);
    clear_phase(params, p);
    const double first = quarter_round(w * gain);
    params->Coeff[p][first_tap] = first;
    // The second tap takes what the rounded first one leaves, so the two always add up to the
    // gain.
    params->Coeff[p][first_tap + 1] = gain - first;
  }
}

// Each tap weighs the part of its source interval inside a box of width
// min(1/s, widest) centred at `centre`.
void area(ScalerFilterParams* params, uint32_t phases, uint32_t taps, double widest, double centre, uint32_t gain) {
  const double s = resampler_slope(params);
  const double width = std::min(1 / s, widest);
  const double lo = centre - width / 2, hi = centre + width / 2;
  for (uint32_t p = 0; p < phases; ++p) {
    for (uint32_t t = 0; t < taps; ++t) {
      const double q = t + 0.5 - static_cast<double>(p) / phases;
      // Dividing by the width keeps the gain independent of it. With s = 1 and centre 5 the box is
      // 4.5 to 5.5: in phase 0 tap 4 covers it whole and gets 512, and in phase 8 of 16 taps 4 and
      // 5 get 256 each.
      params->Coeff[p][t] = quarter_round(overlap(q, q + 1, lo, hi) * gain / width);
    }
  }
}

const CustomCoeffSet* custom_set(const ScalerFilterParams* params, uint32_t index) {
  if (!params->CustomSets) return nullptr;
  const CustomCoeffSet* set = &params->CustomSets[index];
  // A set counts only if it is marked valid and its kind matches its slot. On null the callers
  // carry on with the generated filters.
  return set->Valid && set->Kind == index ? set : nullptr;
}

// The first source that applies wins, so the order of the tests is the priority: fixed table,
// simple modes, custom set, special resampler and last the designer.
void horizontal(ScalerFilterParams* params) {
  const bool luma = params->Type == T10_TAP_Y;
  if (params->FixedTable) {
    const GrHTable& table = luma ? kGrFixedLumaTable : kGrFixedChromaTable;
    for (uint32_t p = 0; p < kGrHPhases; ++p)
      for (uint32_t t = 0; t < kGrHTaps; ++t) params->Coeff[p][t] = table[p][t];
    return;
  }
  const uint32_t m = params->Mode;
  const uint32_t phases = phases_in_table(params);
  if (m == kGrModePickNearest) {
    const uint32_t tap = params->Taps / 2 - 1;
    for (uint32_t p = 0; p < phases; ++p) {
      clear_phase(params, p);
      // With fewer than two taps the unsigned subtraction above wraps to a huge index. This check
      // then leaves the phase at zero.
      if (tap < kGrMaxTaps) params->Coeff[p][tap] = kHCentre;
    }
    return;
  }
  if (m == kGrModeLinear) {
    for (uint32_t p = 0; p < phases; ++p) {
      clear_phase(params, p);
      // The integer division rounds down and the left tap takes the rest, so each pair adds up to
      // 512. Phase 3 of 16 gives 416 and 96.
      const uint32_t right = (kHCentre * p) / params->Phases;
      params->Coeff[p][kHCentreTap] = kHCentre - right;
      params->Coeff[p][kHCentreTap + 1] = right;
    }
    return;
  }
  if (m & kGrModeSingleTap) {
    // The mode word carries its own data: bits 12 to 15 name the tap and bits 0 to 11 give its
    // coefficient, so the low digits 0x4200 put 512 on tap 4.
    const uint32_t tap = (m >> 12) & 0xF;
    for (uint32_t p = 0; p < phases; ++p) {
      clear_phase(params, p);
      if (tap < kGrMaxTaps) params->Coeff[p][tap] = m & 0xFFF;
    }
    return;
  }
  if (params->CustomHActive) {
    if (const CustomCoeffSet* set = custom_set(params, luma ? kGrCustomLumaSet : kGrCustomChromaSet)) {
      set_sizes(params, kGrHPhases, kGrHTaps);
      // The sets hold phases 0..8; the later phases take the set's phase
      // 16 - p in the same tap order.
      for (uint32_t p = 0; p < kGrHPhases; ++p) {
        // Phase 13, for example, reads the set's phase 3.
        const uint32_t from = p <= kGrHPhases / 2 ? p : kGrHPhases - p;
        for (uint32_t t = 0; t < kGrHTaps; ++t) params->Coeff[p][t] = set->Coeff[kGrCustomTapsPerPhase * from + t];
      }
      return;
    }
  }
  // Line doubling has a pattern of its own in the vertical filter only. Horizontally it is handled
  // as a ramp.
  if (params->Kind == kGrKindRamp || params->Kind == kGrKindLineDouble) {
    set_sizes(params, kGrHPhases, kGrHTaps);
    ramp(params, kGrHPhases, kHCentreTap, kHCentre);
    return;
  }
  if (params->Kind == kGrKindArea) {
    set_sizes(params, kGrHPhases, kGrHTaps);
    area(params, kGrHPhases, kGrHTaps, 6.0, 5.0, kHCentre);
    return;
  }
  set_sizes(params, kGrHPhases, kGrHTaps);
  // Limits and steps are filled in before the designer and the quantiser run. The quantiser comes
  // second because it works on the designed coefficients.
  params->BoundsEnable = 1;
  for (uint32_t p = 0; p < kGrHPhases; ++p) {
    for (uint32_t t = 0; t < kGrHTaps; ++t) {
      params->LowerBound[p][t] = kGrHLowerBounds[t];
      params->UpperBound[p][t] = kGrHUpperBounds[t];
      params->StepShift[p][t] = kGrHStepShifts[t];
    }
  }
  DesignPolyphaseFilter(params);
  QuantizePolyphaseFilter(params);
}

void vertical(ScalerFilterParams* params) {
  const uint32_t taps = params->StrongVUpscale ? kGrVTapsStrong : kGrVTaps;
  const uint32_t centre = taps / 2 - 1;
  // Unlike the horizontal filter, this one does not tell the simple modes apart: any mode other
  // than the designed one puts the gain on the centre tap.
  if (params->Mode != kGrModeDesigned) {
    for (uint32_t p = 0; p < phases_in_table(params); ++p) params->Coeff[p][centre] = params->Gain;
    return;
  }
  // Custom sets are read with the normal tap count, so a strong upscale skips them and goes on to
  // the filter kinds.
  if (!params->StrongVUpscale && params->CustomVActive) {
    if (const CustomCoeffSet* set = custom_set(params, kGrCustomVerticalSet)) {
      set_sizes(params, kGrVPhases, kGrVTaps);
      for (uint32_t p = 0; p < kGrVPhases; ++p)
        for (uint32_t t = 0; t < kGrVTaps; ++t) params->Coeff[p][t] = set->Coeff[kGrCustomTapsPerPhase * p + t];
      return;
    }
  }
  switch (params->Kind) {
    case kGrKindRamp:
      set_sizes(params, kGrVPhases, taps);
      ramp(params, kGrVPhases, centre, kVCentre);
      return;
    case kGrKindLineDouble:
      set_sizes(params, kGrVPhases, taps);
      for (uint32_t p = 0; p < kGrVPhases; ++p) {
        // The first half of the phases repeats one line at full weight, 64 and 0. The second half
        // averages two lines, 32 and 32.
        const bool first_half = p < kGrVPhases / 2;
        params->Coeff[p][0] = first_half ? kVCentre : kVCentre / 2;
        params->Coeff[p][1] = first_half ? 0 : kVCentre / 2;
      }
      return;
    case kGrKindArea:
      if (params->StrongVUpscale) return;
      set_sizes(params, kGrVPhases, kGrVTaps);
      area(params, kGrVPhases, kGrVTaps, 3.6, 3.0, kVCentre);
      return;
    default:
      set_sizes(params, kGrVPhases, taps);
      // The per-tap limits belong to the horizontal filter, so they are switched off here in case
      // the block still has them on.
      params->BoundsEnable = 0;
      DesignPolyphaseFilter(params);
      QuantizePolyphaseFilter(params);
      return;
  }
}

void two_dimensional(ScalerFilterParams* params) {
  const uint32_t m = params->Mode;
  if (m == kGrModePickNearest || m == kGrModeLinear) {
    const double g = params->Gain;
    for (uint32_t k = 0; k < kGr2DPhases; ++k) {
      std::memset(params->Coeff2D[k], 0, sizeof params->Coeff2D[k]);
      if (m == kGrModePickNearest) {
        params->Coeff2D[k][k2DCentreRow][k2DCentreColumn] = g;
      } else {
        // One sixteenth of the gain moves to the right-hand neighbour with each phase: a gain of
        // 64 gives 48 and 16 in phase 4.
        params->Coeff2D[k][k2DCentreRow][k2DCentreColumn] = g - k * g / 16;
        params->Coeff2D[k][k2DCentreRow][k2DCentreColumn + 1] = k * g / 16;
      }
    }
    return;
  }
  Design2DFilter(params);
  Quantize2DFilter(params);
}

}  // namespace

// A null block is ignored, and a type without a generator leaves the block as it was. The result
// is written into the caller's block, whose phase and tap counts may change as well.
void GenerateScalerFilter(ScalerFilterParams* params) {
  if (!params) return;
  switch (params->Type) {
    case T10_TAP_UV:
    case T10_TAP_Y: horizontal(params); return;
    case T2D: two_dimensional(params); return;
    case T6_TAP: vertical(params); return;
    default: return;
  }
}
