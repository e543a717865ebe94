// The VGA phase analysis: two frames of a VGA input captured at two
// sampling phases are compared, and the sharper one is chosen.
#pragma once

#include <cstdint>

#include "tvapp/chiplib/capture/vc_state.h"

// Results of one analysis.
inline constexpr uint32_t kVcPhaseChosen = 0;  // *chosen holds the sharper frame's offset
inline constexpr uint32_t kVcPhaseEdgesDiffer = 1;
inline constexpr uint32_t kVcPhaseTooFlat = 2;  // too few raw or edge differences
inline constexpr uint32_t kVcPhaseTooClose = 3;
inline constexpr uint32_t kVcPhaseNoFrame = 5;  // no second frame

// Statistics of one frame.
struct VcPhaseStats {
  uint32_t raw_total;
  uint32_t raw_count;
  uint32_t raw_average;
  uint32_t edge_total;
  uint32_t edge_count;
  uint32_t edge_average;
};
static_assert(sizeof(VcPhaseStats) == 24);

// The analysis parameters: the instance's VgaPhaseConfig when set, else
// the defaults for the frame's size; the window always lies inside the
// frame (columns 3 to width - 5, lines 0 to height - 1).
struct VcPhaseParams {
  uint32_t first_column, last_column, first_line, last_line;
  uint32_t min_raw_count, min_edge_count, min_ratio, edge_gap;
  uint32_t factor, raw_threshold;
  uint8_t taps[7];
  bool empty;  // no pixel lies in the window
};
VcPhaseParams Vc_PhaseParams(const VcInstance* instance, uint32_t width, uint32_t height);

// One analysis of the frames in the instance's VgaPhaseFrames, at `base`
// (the unit's aperture, `size` bytes) plus their offsets; a frame that does
// not lie inside the aperture counts as missing. `stats` holds frame A's
// and B's statistics (A's are kept when frame A is missing).
uint32_t Vc_AnalysePhase(const VcInstance* instance, const uint8_t* base, uint32_t size, VcPhaseStats stats[2],
                         uint32_t* chosen);
