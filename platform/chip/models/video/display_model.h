// The chip's display block as far as the display controller reads it
// back: its status registers, and an ordered log of the writes to the
// display registers that a test switches on and reads.
//
// Status registers answer what the board (a test) sets and keep it when
// software writes them: the output capability word 0x880, and the raster
// positions (the CRTCs' 0x1028 and 0x1828, the TV encoders' 0x140C/0x1410
// and 0x1C0C/0x1C10), which otherwise follow the running rasters and hold
// where a test sets them (display_raster_model.h).
//
// The DAC reference comparators: DAC0_CNTL bits 5-8 read the comparators
// of DAC channels 3, 2, 1 and 0 (bit 8 channel 0). While a test has set
// their switching codes, channel i's comparator reads 1 as long as the
// reference code (DAC0_CNTL bits 21-24, with M432_DAC0_CNTL_1 bits 24-25
// as its two high bits) is above channel i's code, and 0 from that code
// down; a channel whose code is negative never switches (reads 1). Until
// then, and after they are cleared, the bits read as written.
//
// The TV encoders' VBI data registers (0x14D0-0x14DC of SD0, 0x1CD0-0x1CDC
// of SD1) report a clear requested with bit 24 done at once; a load is
// sent as the raster passes its line (display_raster_model.h).
//
// The write log holds every write, in the order the chip saw them, to the
// PLL index and data registers (0x8, 0xC), CRTC_GEN_CNTL and CRTC_EXT_CNTL
// (0x50, 0x54), the strap-dependent registers 0x900-0x9FC, the display
// block 0x1000-0x1FFC, the output registers 0x6000-0x60FC and the second
// graphics plane's filter registers 0x6940-0x695C, from every process of
// the machine. It keeps the newest kDisplayLogEntries writes.
#pragma once

#include <cstdint>

namespace chip::display {

inline constexpr uint32_t kDisplayCapabilityReg = 0x880;
inline constexpr uint32_t kDisplayCrtc0PositionReg = 0x1028;
inline constexpr uint32_t kDisplayCrtc1PositionReg = 0x1828;
inline constexpr uint32_t kDisplaySd0PositionRegs[2] = {0x140C, 0x1410};
inline constexpr uint32_t kDisplaySd1PositionRegs[2] = {0x1C0C, 0x1C10};
inline constexpr uint32_t kDisplayLogEntries = 4096;
inline constexpr uint32_t kDisplaySd0VbiDataRegs = 0x14D0;  // four registers
inline constexpr uint32_t kDisplaySd1VbiDataRegs = 0x1CD0;

void install();

inline constexpr uint32_t kDisplayDac0CntlReg = 0x171C;
inline constexpr uint32_t kDisplayDac0Cntl1Reg = 0x1748;
// Codes of channels 0 to 3; null clears them.
void set_dac_comparators(const int32_t* codes);

// The value a status register shows (its offset in the register window).
void set_status(uint32_t offset, uint32_t value);

struct DisplayWrite {
  uint32_t offset;  // in the register window
  uint32_t value;   // as written (lanes outside the mask are not written)
  uint32_t mask;    // lanes written
  uint32_t stored;  // the register afterwards
};

// Switching the log on empties it and starts recording; off stops.
void log(bool on);
// Copies up to `max` writes, oldest first; answers how many were copied.
uint32_t log_read(DisplayWrite* out, uint32_t max);
// Writes recorded since the log was switched on (also those no longer kept).
uint32_t log_total();

}  // namespace chip::display
