// The loopback arithmetic: the request interval of a read, the line-buffer
// width factor, the bandwidth share and the spacing of a field's passes.
#pragma once

#include <cstdint>

#include "hwaccess/hkd/ovl/ovl_engine.h"

// The display mode the bandwidth and increment calculations read.
struct OvlDisplayMode {
  uint32_t PCLKInHz;  // processing clock
  uint32_t DCLKInHz;  // display clock
  uint32_t XCLKInHz;  // memory clock
  uint32_t HTotal;    // counting from 0
  uint32_t VTotal;    // counting from 0
  uint32_t InterlaceShift;
};
static_assert(sizeof(OvlDisplayMode) == 6 * 4);

// The request interval calculator's parameters (zeroed by the caller).
struct OvlReqIntervalParams {
  uint32_t bLargeRequest;  // 128-byte requests, at most 2047
  uint32_t bLoopback;
  uint32_t ulDispClockHz;
  uint32_t ulXClockHz;
  uint32_t ulPClockHz;
  uint32_t ulVInc;  // 4.12
  uint32_t ulPrefetchWeight0;
  uint32_t ulPrefetchWeight1;
  uint32_t ulFieldDivisor;  // 0 means 1
  uint32_t uwDispHTotal;
  uint32_t uwDispVTotal;
  uint32_t ulInterlaceShift;
  uint32_t ulSurfaceFormat;
  uint32_t ulSrcXStart, ulSrcXEnd, ulSrcYStart, ulSrcYEnd;
  uint32_t ulDstXStart, ulDstXEnd, ulDstYStart, ulDstYEnd;
  uint32_t bDisableP1, bDisableP23;
  uint32_t ulSraOpSel;  // 0 off, 2 on (1 accepted)
  uint32_t uwVlbwPitch;
  uint32_t uwExtraEolDelay;
  uint32_t ulSpacingX16;
  uint32_t ulWidthFactorX100;
  uint32_t bUVSameHeight;
  uint32_t ulReqInterval;  // the result
};
static_assert(sizeof(OvlReqIntervalParams) == 30 * 4);

// The smallest of the request interval's limits into ulReqInterval; an
// assertion leaves it as it was. Nothing for a null record.
void ovlhki_CalculateRequestInterval(OvlReqIntervalParams* param);

// A pass whose interval is 0 gets the loopback form's; an interval outside
// 1 to 255 is reported either way.
void AutoSetVideoScalerLBRequestInterval(OvlhkiOverlayState* state, LOOP_BACK_OP* pass, const OvlDisplayMode* mode);

// a scaled by the pass's line-buffer wrap-to-line ratio.
uint32_t ovlhki_calcbw_width_factor(const LOOP_BACK_OP* pass, uint32_t a);

// ---- The bandwidth share and the spacing of a field's new passes -------------------
//
// The new passes run from FirstNewPass to VLBTableWrite in the unit's ring.
// Spacing is M1 + 1 + LSB / 16 processing clocks per unit of written data.
// One set of working tables serves every unit (they never run at once).

// The field's bandwidth index and share, its distribution (serial, or
// parallel over display fields), the overflow pacing and the accumulator
// start values of the new passes.
void CalcLB_BW(tag_HKD_DEVICE_INFO* info, OvlhkiOverlayState* state, const OvlDisplayMode* mode);

// Passes one after the other within the field: the group before the first
// pass that releases the decoder, then the group from it on.
void CalcLB_BW_Serial(tag_HKD_DEVICE_INFO* info, OvlhkiOverlayState* state, const OvlDisplayMode* mode,
                      uint32_t* overflow);

// Passes spread over one to three display fields, a group each; target in
// per mille of the fields' time, 0 for 990 with every pass at its minimum.
void CalcLB_BW_Parallel(tag_HKD_DEVICE_INFO* info, OvlhkiOverlayState* state, const OvlDisplayMode* mode,
                        uint32_t* overflow, uint32_t target);

// The parallel walk restarts at most this many times a group for passes
// below their minimum; then the walk finishes with such a pass at its minimum.
inline constexpr uint32_t LB_PARALLEL_WALK_RESTARTS = 32;

// The smallest spacing of a pass in 1/256 of a clock: bandwidth (fraction bf
// in 1/2048), line-buffer width and output bounds; work in units of 2^w bytes.
uint32_t CalcMinSpacing_Parallel(const LOOP_BACK_OP* pass, const OvlDisplayMode* mode, uint32_t loopback, uint32_t bf,
                                 uint32_t w, uint32_t line_bytes);

// The SERA lists' own cost model; answers the summed time of the passes in
// nanoseconds.
uint32_t CalcLB_BW_Sera(tag_HKD_DEVICE_INFO* info, OvlhkiOverlayState* state, const OvlDisplayMode* mode,
                        uint32_t* overflow);

// The vertical accumulator start values of a pass for an interlaced display
// (field parity 1 or 2, display outputs so far); 0 when it set nothing.
// A recorded neutral step until the list generation's geometry is built.
uint32_t CalcLBAccumInitForInterlacedDisp(OvlhkiOverlayState* state, LOOP_BACK_OP* pass, uint32_t parity,
                                          uint32_t outputs);
