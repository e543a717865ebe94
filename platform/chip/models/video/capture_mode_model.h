// The mode-detection unit of each capture port (registers 0x3C10-0x3C28 of
// port 0, 0x3DA0-0x3DB8 of port 1): what it measures of the input timing a
// test sets, counted in cycles of its 54.1 MHz measurement clock.
//
// Until a test sets an input on a port, its registers are storage like the
// rest of the capture block. With an input set:
// - control/status (+0x0): bits 8-31 are storage; bits 0-7 are the unit's.
//   With sync, bit 3 shows a positive vertical sync, bit 4 a positive
//   horizontal sync and bit 7 a progressive input. While detection is
//   enabled (bit 31), a measurement takes one field period of the input
//   (on the clock): then bits 0 (ready), 1, 2 and 5 (complete) read 1. A
//   measurement starts when detection is enabled, when the input changes
//   and when a ready bit 0 is written 0.
// - configuration (+0x4): storage, except that the range requests (bit 7
//   for the field range of bits 0-3, bit 15 for the line range of bits
//   8-11) clear at a read once a measurement is ready and the exponent is
//   the one its period P needs: the largest e from 15 down to 2 with 2^e <
//   P / d, else 1 (d = 4096, and 1024 for port 1's field range).
// - line period (+0x8): bits 0-20 the line period summed over 2^n lines (n
//   = control bits 24-27), bits 21-31 the high time of the horizontal sync
//   summed over 2^n lines in units of 128 cycles.
// - field period (+0xC): bits 0-20 the field period (it wraps at 2^21).
// - sync widths (+0x10): bits 0-11 the lines of a field (whole lines),
//   bits 17-31 the vertical sync width in lines.
// - horizontal and vertical windows (+0x14, +0x18): start in bits 0-11 and
//   width or height in bits 16-27, horizontally in captured samples.
// - the capture readback 0x3B54 / 0x3BC4 in measurement mode (bits 12-15 =
//   4) reads the captured samples per line minus one in bits 0-11.
// Without sync every measured register reads 0 and no measurement is ever
// ready. Writes to the measured registers are ignored.
#pragma once

#include <cstdint>

namespace chip::capture_mode {

inline constexpr uint32_t kModeDetectRegs[2] = {0x3C10, 0x3DA0};
inline constexpr double kModeDetectClockHz = 54100000.0;

struct CaptureInput {
  bool sync = true;      // false: the port sees no sync at all
  uint32_t h_total = 0;  // pixels per line
  uint32_t v_total = 0;  // lines per frame
  uint32_t h_start = 0;  // active window from the leading edge of the sync, pixels
  uint32_t h_active = 0;
  uint32_t v_start = 0;  // lines
  uint32_t v_active = 0;
  uint32_t h_sync = 0;  // sync width, pixels
  uint32_t v_sync = 0;  // lines
  bool h_positive = false;
  bool v_positive = false;
  bool interlaced = false;  // v_total lines in two fields
  double pixel_hz = 0;
  uint32_t samples = 0;  // samples the port captures per line (0: h_total)
};

void install();

// Sets the input of a port's mode-detection unit; null removes it (the
// registers are storage again).
void set_input(uint32_t port, const CaptureInput* input);

// The periods the unit measures of an input, in cycles (for tests).
double input_line_cycles(const CaptureInput& input);
double input_field_cycles(const CaptureInput& input);

}  // namespace chip::capture_mode
