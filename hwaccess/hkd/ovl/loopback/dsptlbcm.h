// The loopback writers: one pass programmed into the registers of a video
// loopback writer unit (VLB0W, VLB1W, VLB2W) and submitted to it.
//
// WriteVLBnWRegs take a completed pass record and serve the register-only
// dispatch; WriteVLBnWRegsEx take a register-table element and serve the
// command-list dispatch, which may also start the unit's instruction fetch
// from a command list in video memory. Every field is one read-modify-write
// of its register, followed by a read-back that the register-write log
// records; which groups are written depends on the chip (ovl_engine.h).
//
// The submit handshake waits for the unit's acknowledge to rise and fall;
// each wait is bounded (LBW_SUBMIT_POLLS reads of the free-running counter,
// LBW_SUBMIT_TICKS of its time at most). A unit that does not answer is
// reported and left disabled (its VLBWEnabled cleared, so the dispatch
// enables it again).
#pragma once

#include <cstdint>

#include "hwaccess/hkd/ovl/ovl_engine.h"
#include "hwaccess/lld/lld_device.h"

inline constexpr uint32_t LBW_UNITS = 3;
// The units' register blocks: +0x000 to +0x0FC and +0x100 to +0x1BC.
inline constexpr uint32_t LBW_BLOCK[LBW_UNITS] = {0x1200, 0x1A00, 0x1600};
inline constexpr uint32_t LBW_UPPER_BLOCK[LBW_UNITS] = {0x1300, 0x1B00, 0x1F00};
// VLB2W's motion register (+0x1B0 of the others).
inline constexpr uint32_t LBW_VLB2W_MOTION = 0x1F9C;
// The shared register of the units' accept (unit) and finished (list) bits.
inline constexpr uint32_t LBW_SHARED_ENABLE = 0x107C;
inline constexpr uint32_t LBW_UNIT_BIT[LBW_UNITS] = {0, 1, 12};
inline constexpr uint32_t LBW_LIST_BIT[LBW_UNITS] = {16, 17, 18};
// Overlay 1's pulldown detector and VLB1W's debug register.
inline constexpr uint32_t LBW_PD_CONTROL = 0x6424;
inline constexpr uint32_t LBW_PD_PASS_SELECT = 0x645C;
inline constexpr uint32_t LBW_VLB1W_DEBUG = 0x64AC;

// Unit-relative registers the handshake and the error checks read.
inline constexpr uint32_t LBW_SUBMIT = 0x124;        // bit 8 request, 9 acknowledge, 10 illegal submit
inline constexpr uint32_t LBW_LB_STATUS = 0x0FC;     // bit 28 bandwidth error
inline constexpr uint32_t LBW_FETCH_STATUS = 0x198;  // bit 28 instruction-fetch error

inline constexpr uint32_t LBW_SUBMIT_POLLS = 4096;
inline constexpr uint32_t LBW_SUBMIT_TICKS = 27000;  // 1 ms of the 27 MHz counter

// The absolute offset of a unit's register +rel.
constexpr uint32_t lbw_register(uint32_t unit, uint32_t rel) {
  if (rel < 0x100) return LBW_BLOCK[unit] + rel;
  if (unit == 2 && rel == 0x1B0) return LBW_VLB2W_MOTION;
  return LBW_UPPER_BLOCK[unit] + (rel - 0x100);
}

void WriteVLB0WRegs(tag_HKD_DEVICE_INFO* info, OvlhkiOverlayState* state, LOOP_BACK_OP* pass);
void WriteVLB1WRegs(tag_HKD_DEVICE_INFO* info, OvlhkiOverlayState* state, LOOP_BACK_OP* pass);
void WriteVLB2WRegs(tag_HKD_DEVICE_INFO* info, OvlhkiOverlayState* state, LOOP_BACK_OP* pass);
void WriteVLB0WRegsEx(tag_HKD_DEVICE_INFO* info, OvlhkiOverlayState* state, LOOP_BACK_REG_TABLE* element);
void WriteVLB1WRegsEx(tag_HKD_DEVICE_INFO* info, OvlhkiOverlayState* state, LOOP_BACK_REG_TABLE* element);
void WriteVLB2WRegsEx(tag_HKD_DEVICE_INFO* info, OvlhkiOverlayState* state, LOOP_BACK_REG_TABLE* element);
