// Film pulldown detection on the deinterlacing overlay units 1 and 2: the
// thresholds of each unit's measurement block, and once per field (on the
// loopback finished interrupt) a detector that recognises the 3:2 cadence
// from the opposite-parity (opp) and like-parity (like) difference counts,
// tracks its phase and reports the field pairing the deinterlacer uses.
//
// The hardware exists on the chip 0x124865 and on device ids 0x4884 and
// 0x4872; on every other chip every entry returns at once.
#pragma once

#include <cstdint>

#include "hwaccess/lld/lld_device.h"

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

inline constexpr uint32_t PD_OPP_REG[2][4] = {{0x1BC8, 0x1BCC, 0x1BD0, 0x1BD4}, {0x1FC8, 0x1FCC, 0x1FD8, 0x1FDC}};
inline constexpr uint32_t PD_LIKE_REG[2][4] = {{0x1BD8, 0x1BDC, 0x1BE0, 0x1BE4}, {0x1FEC, 0x1FF0, 0x1FF4, 0x1FF8}};
inline constexpr uint32_t PD_THRESHOLD1_REG[2] = {0x1BC0, 0x1FC0};
inline constexpr uint32_t PD_THRESHOLD2_REG[2] = {0x1BC4, 0x1FC4};
inline constexpr uint32_t PD_CONTROL_REG[2] = {0x1BE8, 0x1FFC};

bool pulldown_chip(uint32_t device_word);
uint32_t fw_pulldown_setup(tag_HKD_DEVICE_INFO* info, uint32_t unit, PdCounts* counts);
void fw_pulldown_init(tag_HKD_DEVICE_INFO* info, uint32_t unit, PdResult* result, PdCounts* counts, PdState* state);
void fw_v1_pulldown_isr(tag_HKD_DEVICE_INFO* info, PdResult* result, PdCounts* counts, PdState* state);
void fw_v2_pulldown_isr(tag_HKD_DEVICE_INFO* info, PdResult* result, PdCounts* counts, PdState* state);
