// The overlay set-up: one OverlayDescriptor (what a video overlay scaler
// is to show) turned into the scaler's register values (OverlayRegFields):
// source window, base shift, vertical window and extension, line-buffer
// fit and step-by, surface addresses, increments, accumulators, filters,
// decoder-buffer control, destination and the memory request interval.
// Nothing here touches the scaler: the register writers do, from the
// record. The display's active-area register is read, nothing written.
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

void SetupOverlay(tag_HKD_DEVICE_INFO* info, SetupOverlay_Params* params);
// val_OV0_REQ_INTERVAL and val_OV0_REQ_INTERVAL_EN of the record.
void AutoSetVideoScalerRequestInterval(tag_HKD_DEVICE_INFO* info, SetupOverlay_Params* params);
// The overlay's horizontal filters built and written (sethfilt.cpp).
void SetupHorzVideoFilter(tag_HKD_DEVICE_INFO* info, SetupOverlay_Params* params);
// The advanced line-buffer mode: the scaler's line buffer split between
// the luma (P1) and chroma (P23) planes with their wrap room, in octwords
// (ovl_line_buffer.cpp). Any early stop leaves the mode off with zero
// lengths.
void AutoSetOverlayLineBuffer(LineBufferRequest* request);
