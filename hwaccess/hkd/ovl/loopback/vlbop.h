// The loopback writers' and readers' enables and the loopback interrupt:
// an operation accepted (bits 0, 1, 12 for OV0, OV1, OV2) or finished (16,
// 17, 18) in 0x1078; the hardware rule every new operation is checked
// against. The entries the frame and the dispatch call are declared with
// the engine's others (ovl/engine/ovl_neighbours.h).
#pragma once

#include <cstdint>

#include "hwaccess/hkd/ovl/loopback/vlb_info.h"
#include "hwaccess/lld/lld_device.h"

inline constexpr uint32_t kVlbOpStatus = 0x1078;  // write 1 to clear
inline constexpr uint32_t kVlbOpEnable = 0x107C;
inline constexpr uint32_t kVlbwControl[OVL_UNITS] = {0x1220, 0x1A20, 0x1620};
inline constexpr uint32_t kVlbwReset[OVL_UNITS] = {0x125C, 0x1A5C, 0x165C};
inline constexpr uint32_t kVlbDisable[OVL_UNITS] = {0x1300, 0x1B00, 0x1F00};
inline constexpr uint32_t kVlbAcceptBit[OVL_UNITS] = {0, 1, 12};
inline constexpr uint32_t kVlbFinishedBit[OVL_UNITS] = {16, 17, 18};
inline constexpr uint32_t kVlbwRun = 1u << 6;
inline constexpr uint32_t kVlbwDirectReader = 1u << 12;
inline constexpr uint32_t kVlbReaderOn = 1u << 0;
inline constexpr uint32_t kVlbWriterOn = 1u << 1;

void ovlhki_disable_overlay_reader(tag_HKD_DEVICE_INFO* info, uint32_t overlay);
// Every operation from the latest list's start to the write position whose
// writer rounds its height to the pitch's parity gets an even pitch.
void ovlhki_validate_loopback_passes(tag_HKD_DEVICE_INFO* info, VLB_Info* vlb);

// The loopback's interrupt routines, reached from the interrupt core's
// service lists (through the services' operations, hkd/frame/hkd_service_ops.h).
void ovlhki_vlbop_handler(tag_HKD_DEVICE_INFO* info, uint32_t status_register, uint32_t status);
void vlbop_isr_handler(tag_HKD_DEVICE_INFO* info, uint32_t arg);
// What the loopback writers ask of the overlay engine: a unit's loopback
// writer disabled (its accept and finished interrupts off, its writer
// enable cleared); 2 for a unit above 2.
uint32_t ovlhki_disable_vlbw(tag_HKD_DEVICE_INFO* info, uint32_t unit);
// The loopback dispatch's: a unit's writer enabled (its accept and finished
// interrupts on, the writer started).
void ovlhki_enable_vlbw(tag_HKD_DEVICE_INFO* info, uint32_t unit);
// The unit's loopback reader stopped.
void ovlhki_disable_vlbr(tag_HKD_DEVICE_INFO* info, uint32_t unit);
