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

#include "hwaccess/hkd/ovl/pulldown_record.h"
#include "hwaccess/lld/lld_device.h"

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
