// The display side's composition of display 1: what the panel shows, read
// from the chip's registers when asked.
//
// The frame is composed at the panel size the caller gives (the size of
// the programmed display mode): the display's background, graphics plane
// 1 over it, graphics plane 2 over both. The planes' registers are read as
// the overlay component's plane writers leave them:
// - plane 1: control 0x1100 (bit 0 enable, bit 3 the pixels' own alpha,
//   bits 6-7 the format, bits 8-15 the global alpha, bit 16 the global alpha
//   on), source size 0x1104 (height bits 0-10, width bits 16-27), window
//   0x100C (left bits 0-13, top bits 16-26) and 0x1010 (right and bottom,
//   exclusive), start address 0x1118 and pitch 0x111C (bits 7-27 and 7-12,
//   in 128-byte units);
// - plane 2: control 0x6900 (bit 0 enable, bit 1 the format, bit 4 the
//   pixels' own alpha), the source window 0x6904 (left) and 0x6908 (right
//   bits 0-11, bottom bits 16-26: the width is right - left, the height the
//   bottom), window 0x690C and 0x6910, start address 0x6914, pitch 0x6918.
// The plane windows are in the display's raster coordinates, which CRTC0
// gives: the active window 0x1004 (start: x bits 0-13, y bits 16-26) and
// 0x1008 (end, inclusive), moved by the resync delay (0x1034 bits 0-13,
// less 100) horizontally. The active window spans the panel: its clocks per
// line map onto the panel's width, its lines onto its height (so a mode
// whose encoder runs two clocks per pixel is shown at its pixel size).
//
// Each plane's window, so mapped to panel pixels, is filled from its source
// by point sampling at the pixel centres (the polyphase filters are not
// modelled). Only 32-bit ARGB planes (formats 0 and 1) are shown; a plane
// of another format is left out. A plane pixel covers what is below it by
// its alpha (its own when bit 3 / bit 4 is set, else 255) times the global
// alpha when that is on, rounded to the nearest. The graphics planes' colour
// converters are not modelled: the frame holds the planes' RGB as stored. Under the planes
// lie the video overlays this display's blender mixes: OV0 always, OV1 and
// OV2 while the mixer 0x1044 routes them here (bit 0 OV1, bit 7 OV2; the
// blend order and mute bits are not modelled), each from its own registers, or
// from its loopback reader's buffer while the reader runs, scaled linearly
// and converted by the colour converter behind OV0 and OV1 as its registers
// say (the table the picture controls program), from studio-range BT.601
// YCbCr while it has none, or in the constant colour of a converter with
// offsets only (the picture mute). The overlays are
// those latched at display 0's last vertical sync (`latch`) (models/README.md,
// "The screen").
#pragma once

#include <cstdint>

namespace chip::screen {

// Installs the model (called when the chip is created): background black.
void install();

// Display 0's vertical sync of field `vsync` (the raster's event): latches the video overlays' registers and, while
// a composition was asked for lately (2 s of the clock), copies the memory of their pictures. While display 0's
// raster runs and its vsyncs are served, `compose` shows the overlays so latched; while it stands, as they are.
void latch(uint64_t vsync);

// The display's background colour (0xRRGGBB) behind every plane.
void set_background(uint32_t rgb);
uint32_t background();

// Composes the frame: width x height pixels 0x00RRGGBB, row by row, into
// `frame`. Answers 0, or -1 for a size of 0 or above 4096 x 4096.
int compose(uint32_t width, uint32_t height, uint32_t* frame);

}  // namespace chip::screen
