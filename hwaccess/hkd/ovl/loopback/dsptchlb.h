// The loopback dispatch and the command lists of a video loopback unit.
//
// The overlay engine queues passes in the overlay's pass ring (VLB_Table);
// LoopbackRegListPacker turns them into 128-byte VLBW instructions in the
// instruction memory (chained into command lists) and into elements of the
// register table (LBRegTable). DispatchLoopbackOperation_CmndList hands the
// elements to the unit one by one: from the unit's accept interrupt, when a
// list is submitted to an idle unit, or when the command-list delay
// releases one. The op-finished queue runs one hook per finished interrupt.
//
// Every ring holds 128 entries; its indices count modulo 256. Nothing here
// sleeps, allocates or takes a lock: everything runs in the overlay's
// interrupt paths or in the message path with local interrupts off.
#pragma once

#include <cstdint>

#include "hwaccess/hkd/ovl/ovl_engine.h"
#include "hwaccess/lld/lld_device.h"

// One vertical four-tap filter set: its ratio (4.12), the threshold towards
// the next set, five phases of four signed 8-bit taps (least significant
// byte first) that sum to 32.
struct LbFilterSet {
  uint32_t ratio;
  uint32_t threshold;
  uint32_t coef[5];
};
inline constexpr uint32_t LB_FILTER_SETS = 76;
const LbFilterSet& LbFilterSetAt(uint32_t k);
// The set PreprocessLoopbackOp chooses for a (halved) vertical ratio.
uint32_t LbFilterSetFor(uint32_t ratio);

// The pass-ring, register-table and instruction levels.
constexpr uint32_t lb_level(uint32_t write, uint32_t read) { return (write - read) & 0xFFu; }

// Request kinds of LoopbackRegListPackOp past the element kinds.
inline constexpr uint32_t LB_OP_KIND_HALT_REQUEST = 4;
inline constexpr uint32_t LB_INSTRUCTION_BYTES = 128;
inline constexpr uint32_t LB_INSTRUCTION_WORDS = 32;

// The chip's free-running counter, upward.
uint32_t lb_now(tag_HKD_DEVICE_INFO* info);

uint32_t PreprocessLoopbackOp(tag_HKD_DEVICE_INFO* info, OvlhkiOverlayState* state, LOOP_BACK_OP* pass, uint32_t unit);
void DispatchLoopbackOperation_CmndList(tag_HKD_DEVICE_INFO* info, OvlhkiOverlayState* state, uint32_t accepted,
                                        uint32_t unit);
void DispatchLoopbackOperation(tag_HKD_DEVICE_INFO* info, OvlhkiOverlayState* state, uint32_t accepted, uint32_t unit);
void PackOpFinished(OvlhkiOverlayState* state, const OP_FINISHED_ENTRY* entry);
void ovlhki_vlbop_finished(tag_HKD_DEVICE_INFO* info, OvlhkiOverlayState* state);

// The film pulldown of a unit started again (after a hardware reset).
void LoopbackPulldownRestart(tag_HKD_DEVICE_INFO* info, OvlhkiOverlayState* state, uint32_t unit);

void LoopbackRegListPacker(tag_HKD_DEVICE_INFO* info, OvlhkiOverlayState* state, uint32_t unit);
void SubmitLoopbackRegList(tag_HKD_DEVICE_INFO* info, OvlhkiOverlayState* state, uint32_t list, LOOP_BACK_OP* pass,
                           LOOP_BACK_REG_TABLE* element);
void LoopbackRegListPackOp(tag_HKD_DEVICE_INFO* info, OvlhkiOverlayState* state, uint32_t unit, uint32_t kind);
void LoopbackRegListHalt(tag_HKD_DEVICE_INFO* info, OvlhkiOverlayState* state);
void LoopbackRegListDLInit(tag_HKD_DEVICE_INFO* info, OvlhkiOverlayState* state);
void LoopbackRegListDLShift(tag_HKD_DEVICE_INFO* info, OvlhkiOverlayState* state);

// The loopback operation chart: with bit 28 + PhysicalOverlay of register
// 0x20 set (device ids 0x4884 and 0x4872 only), the passes from the ring
// index first to VLBTableWrite are printed once and the bit is cleared.
inline constexpr uint32_t LB_CHART_FIELDS = 156;
void PrintLoopbackOpsChart(tag_HKD_DEVICE_INFO* info, OvlhkiOverlayState* state, uint32_t first);
// The chart of count passes, in blocks of 16 columns; 0.
uint32_t PrintLoopbackOpChart(const LOOP_BACK_OP* const* passes, int32_t count);
