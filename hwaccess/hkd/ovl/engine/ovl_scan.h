// The overlays' scan timing: when, in microseconds from the start of the
// field, each overlay starts reading its picture and how long the read
// lasts, from the display's timing and clock-generator registers; and, for
// a decoder picture, the two time-stamped events that mark where and when
// the overlay started its scan (the decoder side learns which buffers are
// still read from them).
#pragma once

#include <cstddef>
#include <cstdint>

#include "hwaccess/hkd/frame/hkd_records.h"
#include "hwaccess/lld/lld_device.h"

// The record OvlHki_CalculateScanTiming fills is OvlScanTiming
// (hkd/frame/hkd_records.h), which the display service reads too.

// The events OvlHki_ScanEvents logs (plus the overlay in bits 14 and 15).
inline constexpr uint32_t OVL_SCAN_EVENT_START = 0x23A01;
inline constexpr uint32_t OVL_SCAN_EVENT_END = 0x13A01;

// Overlay 0 to 2; another index is reported and the record left as it is.
void OvlHki_CalculateScanTiming(tag_HKD_DEVICE_INFO* info, uint32_t display, uint32_t overlay, OvlScanTiming* timing);
// The raster position word: line in bits 16-26, pixel in bits 0-13, read at
// the 27 MHz time `time`. Only a decoder source logs.
void OvlHki_ScanEvents(tag_HKD_DEVICE_INFO* info, uint32_t display, uint32_t overlay, const OvlScanTiming* timing,
                       uint32_t position, uint64_t time);
