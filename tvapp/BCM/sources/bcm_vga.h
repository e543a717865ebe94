// The VGA (PC) input: the component decoder on its VGA connector reports
// the detected mode as a standard number, which two mode tables turn into
// a video record; the set accepts some PC modes and not others; the user
// tunes the sampling phase and the horizontal total ("clock"); the board's
// own mode table goes to the capture's mode detector. The input counts as
// locked when the decoder sees a signal or the standby micro-controller
// reports sync.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

#include "tvapp/BCM/bcm.h"
#include "tvapp/BCM/base/bcm_records.h"

// A row of the standard mode table (rows not listed are all zero).
struct VgaStandardMode {
  uint16_t standard;
  uint16_t top;
  uint16_t left;
  uint16_t width;
  uint16_t height;
  uint16_t hTotal;
  uint16_t vTotal;
  uint16_t hSyncWidth;
  uint8_t hSyncPolarity;
  uint8_t vSyncPolarity;
  uint8_t interlaced;
  uint8_t rate;  // Hz
};

inline constexpr uint32_t kVgaStandardRows = 263;

extern const std::array<VgaStandardMode, kVgaStandardRows> VgaStandardModes;
extern const VgaBoardMode VgaBoardModes[kVgaBoardRows];
static_assert(sizeof(VgaBoardModes) == kVgaBoardModesBytes);

// The decoder's standard number as a table index: 0x100-0x1FF become
// 258 + (m & 15), 533 becomes 257, any other number stays.
void get_vga_mode_index(uint32_t* mode);
// 1 when the row's standard number is one the set accepts.
bool vga_IsSupportedStandard(uint32_t standard);
// The video record of a mode number after get_vga_mode_index, from its
// table (steps after the signal check). The VGA reader's core.
void vga_FillVideoSignalInfo(uint32_t mode, VideoSignalInfo* info);
// The horizontal total of a mode number after get_vga_mode_index (0 outside
// both tables).
uint32_t vga_HorizontalTotal(uint32_t mode);

// 1 the decoder sees a signal, 2 only the standby micro-controller reports
// one, 0 neither.
int32_t vga_GetSignalState();
int32_t vga_GetLockStatus();
void VGA_GetInputVideoSignalInfo(VideoSignalInfo* info);
// The capture's sampling phase (low 8 bits; 0 does nothing).
void VGA_SetPhaseAdjust(uint32_t phase);
void bcm_vga_GetClock(uint32_t* total);
void bcm_vga_SetClock(uint32_t mode, int32_t offset);
void vga_GetModeTable(const void** table, uint32_t* size);
