// The film pulldown detector's records of a deinterlacing unit: its
// difference counts and thresholds, its result and its cadence state. They
// lie on the overlay's floor because each unit's overlay state carries them;
// the detector itself is the deinterlacers' (hwaccess/hkd/ovl/deint/pulldown.h).
#pragma once

#include <cstdint>

// The counts of the last field and the thresholds (18 words).
struct PdCounts {
  uint32_t opp_cnt[4];
  uint32_t like_cnt[4];
  uint32_t threshold1[4];  // 32, 48, 78, 100
  uint32_t threshold2[4];  // 8, 12, 16, 24
  uint32_t value_a;        // 1
  uint32_t value_b;        // 1
};
static_assert(sizeof(PdCounts) == 18 * 4);

struct PdResult {
  uint32_t word0;
  uint32_t VideoMode;  // 1 while no film cadence is locked
  uint32_t word2;
  uint32_t FieldPairing;  // 1 for mode 1, 0 for mode 2, 2 for mode 3
  uint32_t ResultUpdated;
};
static_assert(sizeof(PdResult) == 5 * 4);

// The detector's state; histories newest first.
struct PdState {
  uint32_t mode;  // 0 video, 1, 2 or 3
  uint32_t motion_lvl[4];
  uint32_t like_hist[4][4];
  uint32_t opp_hist[5][4];
  uint32_t sub_opp_hist[5][4];
  uint32_t sub_opp_cnt_base[4];
  uint32_t last_lk_matched_base;
  uint32_t last_sub_opp_cnt[4];
  uint32_t valid[4];
  uint32_t weave_det;
  uint32_t prev_weave_det;
  uint32_t lk_match;
  uint32_t lk_mismatch;
  uint32_t prev_lk_mismatch;
  uint32_t nxt_match[5];
  uint32_t mode_is_32;
  uint32_t no_real_motion;
  uint32_t high_motion;       // unit 1 only
  uint32_t motion_threshold;  // set by the SERA pass
};
