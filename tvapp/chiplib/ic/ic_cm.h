// Colour management of the primary image-correction instance: four hue
// regions, each selected by a centre hue and an angular range and limited
// by windows on luma, chroma magnitude, mirror angle and the two sides of
// the centre hue, that can boost, add a chroma vector, rotate hues and show
// the detected area; and the blue stretch, which adds a chroma vector to
// pixels selected by luma and magnitude windows.
//
// The settings and their register image live in the shared firmware block
// (IccmState); setting or resetting recomputes the image, and only
// HfwIccm_ApplyNewSettings and HfwIccm_Enable touch the registers (32-bit
// registers of chip 0 through the core register services).
//
// Register image and registers (a pair puts its first value in bits 0-9,
// its second in bits 16-25; slope registers hold two 16-bit slopes):
//   blue stretch, 0x6504 .. 0x651C:
//     0x6504  words 0, 1 cosine and sine part of the vector (bits 0-9,
//             16-25), words 2, 3 Enable and ShowDetectedArea (bits 28, 29)
//     0x6508, 0x650C  YWinThreshold 1-2, 3-4 (words 4-7); 0x6510 slopes (8, 9)
//     0x6514, 0x6518  MWinThreshold 1-2, 3-4 (words 10-13); 0x651C slopes (14, 15)
//   region k at B = 0x6520 + 0x58 k:
//     B+0x00  words 0-3: AdditiveEn, BoostEn, RotationEn, ShowDetectedArea
//             (bits 0-2, 4-6, 8-10, 12-14)
//     B+0x04  words 4, 5: angle code (bits 0-14), range code (bits 16-28)
//     B+0x08  word 6: inverse range code (bits 0-11)
//     B+0x0C  words 7, 8: additive vector, sine part, cosine part (pair)
//     B+0x10  word 9: boost code (bits 0-9)
//     B+0x14 .. B+0x20  words 10-16: RotateLtLimits (two pairs), slopes, gain (bits 0-7)
//     B+0x24 .. B+0x30  words 17-23: RotateGtLimits, slopes, gain
//     B+0x34 .. B+0x3C  words 24-29: MagnitudeLimits, slopes
//     B+0x40 .. B+0x48  words 30-35: MirrorAngleLimits, slopes
//     B+0x4C .. B+0x54  words 36-41: LumaLimits, slopes
#pragma once

#include <cstdint>

#include "tvapp/chiplib/ic/ic_cm_state.h"

struct HwlChipInfo;

// ---- Registers ---------------------------------------------------------------------------------

inline constexpr uint32_t kIccmEnableReg = 0x6500;       // bit 0 switches the block on
inline constexpr uint32_t kIccmBlueStretchReg = 0x6504;  // first of its 7 registers
inline constexpr uint32_t kIccmRegionReg0 = 0x6520;      // first of region 0's 22 registers
inline constexpr uint32_t kIccmRegionStride = 0x58;
inline constexpr uint32_t kIccmLastReg = 0x667C;
inline constexpr int kIccmBlueStretchRegs = 7;
inline constexpr int kIccmRegionRegs = 22;
inline constexpr int kIccmLoadedRegs = kIccmBlueStretchRegs + 4 * kIccmRegionRegs;  // 95
static_assert(kIccmRegionReg0 + 4 * kIccmRegionStride - 4 == kIccmLastReg);

// ---- Result codes --------------------------------------------------------------------------------

inline constexpr int HFW_ICCM_OK = 0;
inline constexpr int HFW_ICCM_BAD_INSTANCE = 2;  // only instance 0 has colour management
inline constexpr int HFW_ICCM_BAD_REGION = 3;    // region above 3
inline constexpr int HFW_ICCM_NULL_POINTER = 8;  // null context (or firmware block) or data pointer

// ---- Settings and register image ------------------------------------------------------------------

// The slope code of a window edge from `low` to `high`: the rounded 16.16
// reciprocal of the difference (unsigned), 0xFFFF for equal limits.
uint32_t HfwIccm_Slope(uint32_t high, uint32_t low);

// Recomputes the region's image from its bar and window records.
void HfwIccm_ComputeRegion(IccmState* state, uint32_t region);
// Writes the region's default bar and window records and recomputes it.
void HfwIccm_DefaultRegion(IccmState* state, uint32_t region);
// Recomputes the blue-stretch image from its record.
void HfwIccm_ComputeBlueStretch(IccmState* state);
// Writes the blue-stretch defaults and recomputes its image.
void HfwIccm_DefaultBlueStretch(IccmState* state);

// ---- The interface of the image-correction component ---------------------------------------------
//
// Every operation takes the process's firmware context and the image-
// correction instance number. Checks run in the order context, instance,
// region, data pointer: 8, 2, 3, 8. Stored values are not range-tested.
// The state has no lock of its own: the callers serialise.

// Register 0x6500 bit 0 = enable bit 0; its other bits keep their value.
int HfwIccm_Enable(const HwlChipInfo* context, uint32_t instance, uint32_t enable);
int HfwIccm_IsEnabled(const HwlChipInfo* context, uint32_t instance, int* enabled);

int HfwIccm_GetBarCntl(const HwlChipInfo* context, uint32_t instance, uint32_t region, IccmBarCntl* out);
int HfwIccm_SetBarCntl(const HwlChipInfo* context, uint32_t instance, uint32_t region, const IccmBarCntl* in);
int HfwIccm_GetWinCntl(const HwlChipInfo* context, uint32_t instance, uint32_t region, IccmWinCntl* out);
int HfwIccm_SetWinCntl(const HwlChipInfo* context, uint32_t instance, uint32_t region, const IccmWinCntl* in);
// Both restore the region's bar and window controls together.
int HfwIccm_ResetBarCntl(const HwlChipInfo* context, uint32_t instance, uint32_t region);
int HfwIccm_ResetWinCntl(const HwlChipInfo* context, uint32_t instance, uint32_t region);

int HfwIccm_GetBlueStretch(const HwlChipInfo* context, uint32_t instance, IccmBlueStretch* out);
int HfwIccm_SetBlueStretch(const HwlChipInfo* context, uint32_t instance, const IccmBlueStretch* in);
int HfwIccm_ResetBlueStretch(const HwlChipInfo* context, uint32_t instance);

// Loads the whole register image: the 95 registers from 0x6504 to 0x667C in
// ascending order, each read once and written once with its fields
// replaced and every other bit kept.
int HfwIccm_ApplyNewSettings(const HwlChipInfo* context, uint32_t instance);
