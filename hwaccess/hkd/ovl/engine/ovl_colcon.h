// The overlay's colour-converter and dynamic-contrast hooks (ovl_colcon.cpp)
// the frame engine and both paths call with each picture.
#pragma once

#include <cstdint>

#include "hwaccess/hkd/ovl/ovl_engine.h"
#include "hwaccess/lld/lld_device.h"

// The colour-converter hook : the picture format code (or the
// mute) chooses the source format the overlay's image-correction unit
// programs. The dynamic-contrast unit of an overlay: 1 while the enable mode
// is 2, else its image-correction unit when dynamic contrast is on there,
// else -1; the result is always 0.
uint32_t ovlhki_update_colcon(tag_HKD_DEVICE_INFO* info, uint32_t overlay, uint32_t format_code, uint32_t mute);
uint32_t ovlhki_dc_get_enabled(tag_HKD_DEVICE_INFO* info, uint32_t overlay, int32_t* unit);
// The dynamic-contrast curve of a field: its analysed histogram, then the
// user curve, written by the overlay's image-correction unit; nothing without
// a descriptor, for capture port source 4, in enable mode 2, or when the
// dynamic-contrast unit is not the overlay's.
void ovlhki_update_cmng(tag_HKD_DEVICE_INFO* info, uint32_t overlay, OvlFieldDescriptor* fd);
