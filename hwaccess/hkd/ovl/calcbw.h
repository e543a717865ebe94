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

// The vertical accumulator start values of a pass for an interlaced display
// (field parity 1 or 2, display outputs so far); 0 when it set nothing.
// A recorded neutral step until the list generation's geometry is built.
uint32_t CalcLBAccumInitForInterlacedDisp(OvlhkiOverlayState* state, LOOP_BACK_OP* pass, uint32_t parity,
                                          uint32_t outputs);
