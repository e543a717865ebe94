// The loopback memory's layout: the display buffers the last pass writes
// and the loopback reader shows, the loopback buffer between passes and the
// deinterlacers' work memory, inside the overlay's loopback region (or its
// partner's).
#pragma once

#include <cstdint>

#include "hwaccess/hkd/ovl/loopback/vlb_info.h"
#include "hwaccess/lld/lld_device.h"

inline constexpr uint32_t kLbLayoutCheck = 1;    // the existing layout still fits
inline constexpr uint32_t kLbLayoutDisplay = 2;  // a new layout for the display's active area
inline constexpr uint32_t kLbLayoutPicture = 3;  // a new layout for the current picture
inline constexpr uint32_t kLbLayoutFails = 8;
inline constexpr uint32_t kLbNoDisplay = 0xFFFF;

// 0 when the layout of this kind fits, else 8.
uint32_t CalcLBBuffers(tag_HKD_DEVICE_INFO* info, VLB_Info* vlb, PanScanDescriptor* descriptor, uint32_t kind,
                       const ModeInfo* mode, uint32_t display);
// The layout policy of every picture: 0, or 8 when no layout fits.
uint32_t SetLoopBackBuffers(tag_HKD_DEVICE_INFO* info, VLB_Info* vlb, PanScanDescriptor* descriptor,
                            const ModeInfo* mode, uint32_t display);
