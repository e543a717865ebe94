// The display raster: one per display (CRTC0 with encoder SD0, CRTC1 with
// SD1), running from the clock source at the timing software programmed.
//
// Geometry: CRTC_TOTAL (0x1000 / 0x1800) gives H = bits 0-13 + 1 dots a line
// and V = bits 16-26 + 1 lines a frame; CRTC_GEN_CNTL (0x50) bit 0 / 8 makes
// the display interlaced: a frame is then two fields, the first of
// ceil(V/2) scan lines, the second of floor(V/2), and the CRTC counts its
// lines interleaved (scan line k of field f is line 2k + f). A progressive
// frame is one field of V lines.
//
// Dot clock: the pixel PLL of the display (PLL 1 at tap 0 for display 0,
// PLL 2 at tap 1 for display 1, from the PLL model's dividers) times the
// clock DTO: f = PLL x (D x INC + CORR) / 2^31 / (D + 1), with D the
// denominator (bits 0-23 of 0x1060 / 0x1860), INC and CORR the two
// increments after it. A rewritten divider or increment takes effect at
// once; the raster goes on from where it is at the new rate.
//
// The raster runs while the CRTC's enable bit (CRTC_GEN_CNTL bit 16 for
// display 0, 20 for display 1) is set and its clock and totals are not 0.
// Setting the bit restarts it at the line in bits 16-26 of the CRTC's
// back-end init register (0x1038 / 0x1838) and, when interlaced, in the
// field of its bit 29; the frame count goes on. Clearing it stops it.
//
// What it shows:
// - 0x1028 / 0x1828: the line in bits 21-31, the frame count in bits 0-20.
// - 0x5C: bit 3 set while display 0 scans its second field, bit 19 the
//   same for display 1.
// - 0x140C / 0x1C0C: the encoder's dot in bits 0-12; 0x1410 / 0x1C10: the
//   encoder's line (the scan lines of the frame counted in order, from 0)
//   in bits 0-9 and the field count (modulo 16) in bits 16-19.
// - Interrupts of GEN_INT_STATUS (0x44) while enabled there (0xA28 or 0x40):
//   display 0 bit 0 vertical blank, bit 1 vertical line, bit 2 vertical
//   sync, bit 3 snapshot; display 1 bits 25, 26, 27 and 29. Every field
//   raises the vertical blank at the scan line after the active window's
//   last line (0x1008 / 0x1808 bits 16-26), the vertical line at its first
//   line (0x1004 / 0x1804), the vertical sync at the sync start (0x1020 /
//   0x1820 bits 0-10); lines are taken in the CRTC's numbering (halved for
//   an interlaced display) and kept inside the field. Display 0's vertical
//   sync is served while any of its three is enabled: it latches the
//   panel's picture (screen_model).
// - Snapshots: writing bit 25 of the snapshot control (0x105C / 0x185C)
//   latches the position at once: dot in bits 0-13 and line in bits 16-26
//   of 0x1050 / 0x1850, frame count in bits 0-20 of 0x1054 / 0x1854. A
//   non-zero snapshot trigger (0x1058 / 0x1858) latches the same at its
//   line (bits 0-10) every field, sets bit 24 of the control and raises the
//   snapshot interrupt. Each latch also latches the STC that the display's
//   STC snapshot control (0x711C / 0x7120) selects, unit in bits 26-27 and
//   group in bits 28-29 (the transport-stream model's counters: units 0 and
//   1 have groups 0-3, units 2 and 3 one counter each), into 0x7110 /
//   0x7114 (the 90 kHz base shifted right by one) and the control's bit 15
//   (the base's bit 0) and bits 0-8 (the 27 MHz extension).
// - CRC: while bit 31 of the CRC control (0x1074 / 0x1874) is set, bit 16
//   reads 1 once a vertical blank has passed since it was set; the
//   signatures (0x1070 / 0x1870 and bits 0-9 of the control) are what a
//   test sets. The panel output's CRC registers are plain storage.
// - The encoders' VBI data registers (0x14D0-0x14DC, 0x1CD0-0x1CDC): a
//   load, bit 24 set from clear while the register's on bit (31; 30 for the
//   line-20 register 0x14D8 / 0x1CD8) is set and the raster runs, clears
//   the sent bit 25, which the encoder sets once the raster has passed the
//   register's line: line 21 of the first field (captions of field 1), line
//   21 of the second (field 2), line 20 of either (the line-20 code), line
//   23 of the first (wide-screen signalling). Any other write with bit 24
//   is a clear, done at once (bit 25 set).
//
// A position a test sets (set_status on 0x1028, 0x140C or
// 0x1410 of a display, or hold) holds the raster there: the
// register reads what was set, snapshots latch the held line and frame, no
// interrupt comes and no VBI value is sent, until run.
#pragma once

#include <cstdint>

namespace chip::display_raster {

inline constexpr uint32_t kRasterDisplays = 2;

void install();
// Stops the real-time thread that serves the rasters' events (chip::destroy).
void stop();
// The clock moment until which that thread sleeps (UINT64_MAX: until a write wakes it; 0: none sleeps).
uint64_t driver_asleep_until();

// The registers whose value a test may set (a held position).
bool owns(uint32_t offset);
void set_status(uint32_t offset, uint32_t value);

// Holds a display's raster where it is now; lets it run on from there.
void hold(uint32_t display);
void run(uint32_t display);

struct RasterPosition {
  uint64_t frame;   // frames since power-on
  uint64_t fields;  // fields since power-on
  uint32_t field;   // 0 first, 1 second
  uint32_t scan;    // scan line in the field
  uint32_t line;    // the CRTC's line
  uint32_t dot;
};
RasterPosition position(uint32_t display);
// The field of the last vertical sync the raster passed (its `fields` count then); UINT64_MAX while it stands or
// before its first.
uint64_t vsyncs(uint32_t display);
// The dot clock the raster runs at (Hz); 0 while it stands.
double dot_hz(uint32_t display);
// The output frequency of pixel PLL 1 or 2 at the display's tap.
double pll_hz(uint32_t pll);

// The signatures the display's CRC unit computes.
void set_crc(uint32_t display, uint32_t signature0, uint32_t signature1);

// The values an encoder (0 SD0, 1 SD1) sent from VBI data register n (0-3):
// how many, and the data bits of the last.
uint32_t vbi_sent(uint32_t encoder, uint32_t n, uint32_t* last);

}  // namespace chip::display_raster
