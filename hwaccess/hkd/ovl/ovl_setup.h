// The overlay set-up's call records every stage of it reads (the set-up
// itself in engine/setovr.h, the horizontal filters in filter/sethfilt.h,
// the deinterlacers' and loopback's line-buffer fits): the set-up's call
// record, the scaler clock, the display's active-area register and the
// line-buffer split with its request (ovl_line_buffer.cpp).
#pragma once

#include <cstdint>

#include "hwaccess/hkd/ovl/ovl_engine.h"
#include "hwaccess/lld/lld_device.h"

struct ModeInfo;
struct ScalerFilterSlot;

// The call record of the set-up.
struct SetupOverlay_Params {
  uint32_t OverlayBlockNum;  // 0 OV0, 1 OV1, 2 OV2
  ::ModeInfo* ModeInfo;      // the display's
  ::OverlayDescriptor* OverlayDescriptor;
  ::OverlayRegFields* OverlayRegFields;
  ScalerFilterSlot* OvlScalerCoef;  // the unit's loaded filters (OVL_FILTER_KINDS slots); null none
};
static_assert(sizeof(SetupOverlay_Params) == 5 * 4);

// The scaler's processing clock, which the horizontal increments' drain
// rates are measured against.
inline constexpr uint32_t OVL_SCALER_CLOCK_HZ = 200000000;

// The display's active-area end register (bits 16-26 the last active line):
// display 0's, display 1's.
inline constexpr uint32_t OVL_ACTIVE_AREA_END_REG[2] = {0x1008, 0x1808};

// The request of the line-buffer split: the scaler (0 OV0 with 240
// octwords, else 122) and a register record whose format, source end,
// step-by and pre-down-scaler fields are read and whose five line-buffer
// fields are filled.
struct LineBufferRequest {
  uint32_t Scaler;
  uint32_t Unused0[2];
  ::OverlayRegFields* OverlayRegFields;
  uint32_t Unused1;
  uint32_t NoUVPlane;
  uint32_t NoYPlane;
};
static_assert(sizeof(LineBufferRequest) == 7 * 4);

// The advanced line-buffer mode: the scaler's line buffer split between
// the luma (P1) and chroma (P23) planes with their wrap room, in octwords
// (ovl_line_buffer.cpp). Any early stop leaves the mode off with zero
// lengths.
void AutoSetOverlayLineBuffer(LineBufferRequest* request);
