// The chip's two video capture units (registers 0x3B00-0x3E70 of the
// register window).
//
// The block is storage: what software writes reads back, except the
// capture interrupt registers 0x3B08 (enable) / 0x3B0C (status), which belong to the interrupt
// controller's model. While a unit runs (bit 4 of its capture start
// register, 0x3B50 / 0x3BC0) the input's raster moves with the clock
// source:
// - the capture status (0x3B70 / 0x3BE0): the buffer slot in bits 0-1
//   advances by one each field, the field bit 6 and the VBI buffer bit 8
//   toggle each field;
// - the line position (0x3B54 / 0x3BC4): bits 16-27 the line being
//   written, 0 at the start of each field; while the measurement mode in
//   bits 12-15 is 4, bits 0-11 show the horizontal delay a test set (the
//   samples per line minus one of an input set on the port's mode-detection
//   unit, capture_mode_model.h); while it is 2 (the active size), bits 0-11
//   show the measured width and bits 16-27 the line count a test set.
// - bit 4 of the capture status: the field (1 odd) of the last field
//   written;
// - on the manual clock, the end of each field raises the unit's interrupts
//   in 0x3B0C (the interrupt controller's): the bit of the buffer slot it
//   was written to (bits 0-3) while capture control B (0x3B58 / 0x3BC8)
//   has video on (bit 0), and bit 4 (even field) or 5 (odd) while it has
//   VBI on (bit 13); VC1's bits are 16 higher.
// When the unit stops, the raster stays where it was; when it starts again
// it goes on from there. The input's timing is a test's to set (default: a
// 525-line input at 59.94 fields per second, 262 lines of 63,556 ns).
#pragma once

#include <cstdint>

namespace chip::capture {

inline constexpr uint32_t kCaptureBlockFirst = 0x3B00;
inline constexpr uint32_t kCaptureBlockLast = 0x3E70;
inline constexpr uint32_t kCaptureStartRegs[2] = {0x3B50, 0x3BC0};
inline constexpr uint32_t kCaptureStatusRegs[2] = {0x3B70, 0x3BE0};
inline constexpr uint32_t kCaptureLineRegs[2] = {0x3B54, 0x3BC4};
inline constexpr uint64_t kCaptureDefaultLineNs = 63556;
inline constexpr uint32_t kCaptureDefaultLines = 262;

void install();

// The input timing of a unit: the line period and the lines of a field.
void set_timing(uint32_t unit, uint64_t line_ns, uint32_t lines_per_field);
// What bits 0-11 of the unit's line position show in measurement mode.
void set_hdelay(uint32_t unit, uint32_t value);
// What the line position shows in size mode: the width and line count
// measured of the active picture (0, 0: no signal).
void set_size(uint32_t unit, uint32_t width, uint32_t lines);
// Fields the unit has captured since the model was installed.
uint64_t fields(uint32_t unit);

}  // namespace chip::capture
