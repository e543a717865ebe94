// The video loopback readers LB0, LB1 and LB2 (one in front of each
// overlay scaler): a loopback display buffer read back line by line, only
// scaled horizontally. SetupVideoLB0R turns a reader descriptor into the
// reader's register values and loads its scaler's horizontal filters; the
// writers put the values on the chip (read-modify-write, each logged).
#pragma once

#include <cstdint>

#include "hwaccess/hkd/ovl/ovl_engine.h"
#include "hwaccess/lld/lld_device.h"

struct ModeInfo;

// The engine's one reader descriptor (cleared before every fill).
VLB0RDescriptor& ovl_vlbr_descriptor();

void SetupVideoLB0R(tag_HKD_DEVICE_INFO* info, VLB0RDescriptor* descriptor, const ModeInfo* mode);
void WriteVideoLB0RegFields(tag_HKD_DEVICE_INFO* info, const VLB0RRegFields* fields);
void WriteVideoLB1RegFields(tag_HKD_DEVICE_INFO* info, const VLB0RRegFields* fields);
void WriteVideoLB2RegFields(tag_HKD_DEVICE_INFO* info, const VLB0RRegFields* fields);
// The writer of reader 0, 1 or 2 (none for another).
void WriteVideoLBRegFields(tag_HKD_DEVICE_INFO* info, uint32_t reader, const VLB0RRegFields* fields);
