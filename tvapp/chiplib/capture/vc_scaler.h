// The capture units' horizontal scaler coefficients: the default filters
// for a scaling ratio when the caller gives none.
//
// A filter block is 17 phases of 10 signed 16-bit taps, each phase summing
// to 512. A ratio of exactly 1.0 (0x100000, 20 fraction bits) selects an
// identity block: for kind 0 (luma) tap 4 = 512, for kind 1 (chroma) the
// half-band 0, -12, 0, 140, 256, 140, 0, -12, 0, 0, in every phase. Any
// other ratio (doubled for kind 1) selects the entry of a table of 22 whose
// key is nearest (absolute difference; on a tie the earlier entry wins);
// a kind other than 0 and 1 selects the kind-0 identity.
//
// The table's blocks are this build's design, computed by the compiler
// (vc_scaler.cpp, docs/CAPTURE_SCALER.md): each phase is a Hann-windowed
// sinc low-pass at 0.5 / max(r, 1) cycles per input pixel for the key's
// ratio r, with the window's half-width max(3, 1.82 r) capped at 5 pixels,
// sampled at the phase's offset, scaled to 512 and rounded to integers that
// sum to 512 exactly. Phases 9 to 16 mirror phases 7 to 0. The first
// entry's first phase (and so its mirror, the last phase) is the given
// 0, 0, -12, 121, 297, 121, -12, -3, 0, 0.
#pragma once

#include <cstdint>

inline constexpr uint32_t kVcScalerPhases = 17;
inline constexpr uint32_t kVcScalerTaps = 10;
inline constexpr uint32_t kVcScalerEntries = 22;
inline constexpr int32_t kVcScalerGain = 512;
inline constexpr uint32_t kVcRatioOne = 0x100000;  // 1.0 with 20 fraction bits

struct VcScalerBlock {
  int16_t tap[kVcScalerPhases][kVcScalerTaps];
};
static_assert(sizeof(VcScalerBlock) == 340, "17 rows of 10 consecutive 16-bit taps");

// The table's keys in table order (ratios with 20 fraction bits).
inline constexpr uint32_t kVcScalerKeys[kVcScalerEntries] = {
    0x1B9611, 0x1D1745, 0x1E304D, 0x215555, 0x261861, 0x2A1AF2, 0x307C1F, 0x400000, 0x200000, 0x019999, 0x202782,
    0x105397, 0x11344D, 0x11C71C, 0x122E8B, 0x12D2D2, 0x148348, 0x150D79, 0x155555, 0x178787, 0x1346F0, 0x15EAF5,
};

// The design of a table entry: the low-pass cutoff in cycles per input
// pixel and the Hann window's half-width in pixels.
struct VcScalerDesign {
  double cutoff;
  double half_width;
};
constexpr VcScalerDesign VcScalerDesignOf(uint32_t key) {
  const double r = static_cast<double>(key) / static_cast<double>(kVcRatioOne);
  const double stretch = r > 1.0 ? r : 1.0;
  double half_width = 1.82 * r;
  if (half_width < 3.0) half_width = 3.0;
  if (half_width > 5.0) half_width = 5.0;
  return {0.5 / stretch, half_width};
}

// The pixel offset of tap `tap` from the output position of phase `phase`.
constexpr double VcScalerTapOffset(uint32_t phase, uint32_t tap) {
  return (static_cast<double>(tap) - 4.0) - static_cast<double>(phase) / 16.0;
}

// The entry's block, the identity block of a kind (0 or 1).
const VcScalerBlock& VcScalerTableBlock(uint32_t entry);
const VcScalerBlock& VcScalerIdentity(uint32_t kind);
// The entry whose key is nearest.
uint32_t VcScalerNearestEntry(uint64_t key);
// The default filter of a kind for a ratio.
const VcScalerBlock& VcDefaultScalerFilter(uint32_t kind, uint32_t ratio);
