// The display's mode table: one 32-bit word per output mode, indexed by the
// mode value (HWL_VIDEO_FMT_*, 0 to 144), shared with the kernel's display
// service.
//
// A mode word packs: bits 0-3 the mode kind, bits 4-11 the active width in
// units of 16 pixels (the word masked with 0xFF0 is the width; 0x550, 1360,
// stands for 1366), bits 12-23 the active lines per frame, bits 24-30 the
// rate (the vertical refresh for kinds 4 to 7, a TV-standard code for kinds
// 1 to 3), bit 31 interlaced.
#pragma once

#include <cstdint>

#include "hwaccess/uapi/vyr_disp_modes.h"

inline constexpr uint32_t kDispModes = kVyrDisplayModes;
inline constexpr const uint32_t (&DispModeTable)[kDispModes] = kVyrDisplayModeWords;

// Mode kinds.
enum DispModeKind : uint32_t {
  kDispKindUnknown = 0,
  kDispKindNtsc = 1,  // 525-line analogue TV encoder
  kDispKindPal = 2,   // 625-line analogue TV encoder (two groups of standards)
  kDispKindPalB = 3,
  kDispKindHd = 4,  // analogue HD component output
  kDispKindPs2 = 5,
  kDispKind656 = 6,  // digital 656 video port
  kDispKindDvi = 7,  // panel / DVI output of display 1
};

// Named mode values used here.
inline constexpr uint32_t HWL_VIDEO_FMT_UNKNOWN = 0;
inline constexpr uint32_t HWL_VIDEO_FMT_DVI_XXXXxXXXXP = 22;  // a panel mode with the caller's timing
inline constexpr uint32_t HWL_VIDEO_FMT_HD_480I = 38;
inline constexpr uint32_t HWL_VIDEO_FMT_HD_480I_60HZ = 39;
inline constexpr uint32_t HWL_VIDEO_FMT_HD_480P = 40;
inline constexpr uint32_t HWL_VIDEO_FMT_HD_480P_60HZ = 41;
inline constexpr uint32_t HWL_VIDEO_FMT_HD_720P = 46;
inline constexpr uint32_t HWL_VIDEO_FMT_HD_1080I = 49;
inline constexpr uint32_t HWL_VIDEO_FMT_NTSC_M = 54;

// The word of a mode value (0 for a value past the table).
constexpr uint32_t DispModeWord(uint32_t mode) { return mode < kDispModes ? DispModeTable[mode] : 0; }
constexpr uint32_t DispModeKindOf(uint32_t word) { return word & 0xF; }
constexpr uint32_t DispModeWidthOf(uint32_t word) { return word & 0xFF0; }
constexpr uint32_t DispModeLinesOf(uint32_t word) { return (word >> 12) & 0xFFF; }
constexpr bool DispModeInterlaced(uint32_t word) { return (word & 0x80000000u) != 0; }
