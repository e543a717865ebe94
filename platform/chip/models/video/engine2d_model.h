// The chip's 2D drawing engine: fills, copies, one-bit expansions, scaled
// copies, triangles and lines into video memory, driven by its registers.
//
// Every register of the engine (0x254 to 0x890) reads back as written; the
// engine reads them when a trigger register is written and runs the
// operation at once, in the writing process, before the write returns:
// - 0x518 (destination size: width in bits 16-31, height in bits 0-14)
//   starts the operation that 0x6D8 names: 0x101 a solid fill of 0x6C4 at
//   0x50C; 0x100 the same fill at the pixel whose column (bits 0-13) and
//   row (bits 16-30) 0x6E8 holds (the packet server's fence); 0x303 a copy
//   from 0x58C, row by row in the directions of 0x530 (bit 0 set: left to
//   right, bit 1 set: top to bottom, starting at the given corners); 0x30100
//   the expansion of a one-bit source (most significant bit first) into
//   0x6C4 for set bits and 0x6C0 for clear ones; 0x500 with bit 30 of 0x5FC
//   the scaled copy of the 0x5DC x 0x5E0 source at 0x788 (an offset from the
//   source window, pitch 0x5EC pixels), stepping 0x5F0 and 0x5F4 (16.16)
//   from the phases 0x7C8 and 0x5F8, nearest sample.
// - 0x25C (the triangle's 1/c) fills the triangle 0x258, 0x278, 0x298
//   (vertex words: x in bits 18-30, 4 y in bits 0-14, both signed) in
//   0x254: the pixels whose centres lie inside, an edge shared by two
//   triangles of a fan drawing its pixels once (top-left rule).
// - 0x520 (pixel count in bits 0-14) draws a line from 0x50C along 0x530
//   (bit 0 x grows, bit 1 y grows, bit 2 y is the major axis) with the
//   error terms 0x524, 0x528 and 0x52C (18-bit, signed): a step along the
//   major axis per pixel, one along the minor axis whenever the error,
//   grown by 0x528, is no longer negative (it then takes 0x52C as well). Its
//   colour is alpha 0x7F8, red 0x7C8, green 0x7D4 and blue 0x7E0 (each in
//   bits 16-23); the gradients are not modelled.
//
// Addressing: 0x850 holds the 1 MiB windows (bits 8-15 the destination's,
// bits 0-7 the source's); 0x500 and 0x580 the offsets inside them (in 8-byte
// units, the part below 1 MiB) and the pitches (bits 22-31, times 8
// pixels); the engine formats of 0x6D0 (bits 0-3 destination, 8-11 source)
// give the pixel sizes: 0 one bit, 2, 7, 8 and 9 one byte, 3, 4, 11, 12 and
// 15 two bytes, 6 and 14 four bytes (ARGB); other codes draw nothing.
// Positions are x in bits 16-29 and y in bits 0-14, both signed.
//
// Every pixel written passes the clip (0x6A8 columns, 0x6B4 rows: the
// first in the low bits, the last, inclusive, from bit 16), the colour
// compare of 0x708 (function 5 leaves the pixel when the tested colour,
// masked by 0x704, equals 0x700, function 4 when it differs; the tested
// colour is the new one with 0x1000000 or 0x2000000 set, else the old
// one), the blend of 0x5FC when its bit 11 is set (source factor bits
// 16-18, destination factor bits 19-21, the engine's codes; per channel,
// rounded to the nearest and saturated; four-byte formats only), the logic
// op of 0x6D4 (bits 16-20) and the write mask 0x6C8. Pixels outside the
// board's memory are not written.
//
// Busy (0x738 bit 0) always reads 0. A test can hold the engine stuck: it
// then takes no trigger, so no fence lands and nothing is drawn, while busy
// still reads 0 (nothing waits for it for ever).
#pragma once

#include <cstdint>

namespace chip::engine2d {

inline constexpr uint32_t kFillTrigger = 0x518;      // destination size: fills, copies, expansions, stretches
inline constexpr uint32_t kTriangleTrigger = 0x25C;  // 1/c of a triangle
inline constexpr uint32_t kLineTrigger = 0x520;      // pixel count of a line
inline constexpr uint32_t kStatus = 0x738;           // bit 0 busy
inline constexpr uint32_t kKick = 0x890;
inline constexpr uint32_t kWindow = 0x850;

// Installs the behaviours (called when the chip is created).
void install();

// The operations the engine ran since install or the last reset.
struct Stats {
  uint32_t fills;       // 0x101 and 0x100
  uint32_t copies;      // 0x303
  uint32_t expansions;  // 0x30100
  uint32_t stretches;   // scaled copies
  uint32_t triangles;
  uint32_t lines;
  uint32_t unknown;    // triggers of another 0x6D8 or format
  uint32_t swallowed;  // triggers taken while stuck
  uint32_t pixels;     // pixels written
  uint32_t kicks;      // writes of 0x890
};
Stats stats();
void reset_stats();

// The blend's t / 255 by a multiplication, exact for every t it meets (0 to
// 2 x 255 x 255 + 127).
uint32_t divide_by_255(uint32_t t);

// Holds the engine stuck (true) or lets it run again.
void set_stuck(bool stuck);

}  // namespace chip::engine2d
