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
#include "hwaccess/hkd/ovl/ovl_setup.h"
#include "hwaccess/lld/lld_device.h"

struct ModeInfo;

void SetupOverlay(tag_HKD_DEVICE_INFO* info, SetupOverlay_Params* params);
// val_OV0_REQ_INTERVAL and val_OV0_REQ_INTERVAL_EN of the record.
void AutoSetVideoScalerRequestInterval(tag_HKD_DEVICE_INFO* info, SetupOverlay_Params* params);
