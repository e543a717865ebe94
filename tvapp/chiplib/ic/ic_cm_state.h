// The colour-management state of the primary image-correction instance:
// the user's settings of the four hue regions and of the blue stretch, and
// the register image computed from them. One per system, at the start of
// the chip library's shared firmware block (see
// tvapp/chiplib/hwl_firmware.h), all zero until the first reset fills
// the defaults.
//
// Angles are signed values in 1/10000 degree; gains and stretches run 0 to
// 10000; limits and thresholds are 10-bit codes of luma or chroma magnitude.
#pragma once

#include <cstddef>
#include <cstdint>

inline constexpr uint32_t kIccmRegions = 4;

// Low and high edge of a window: it rises from Low1 to Low2 and falls from
// High1 to High2.
struct IccmLimits {
  uint32_t Low1;
  uint32_t Low2;
  uint32_t High1;
  uint32_t High2;
};
static_assert(sizeof(IccmLimits) == 16);

// What a region does.
struct IccmBarCntl {
  uint32_t BoostEn;           // boost criteria, 3 bits, 0 off
  uint32_t BoostGain;         // boost stretch
  uint32_t AdditiveEn;        // additive criteria, 3 bits, 0 off
  int32_t AdditiveAngle;      // hue of the added chroma vector
  uint32_t AdditiveGain;      // magnitude of the added vector, 10000 = 1.0
  uint32_t RotationEn;        // rotation criteria, 3 bits, 0 off
  uint32_t RotationGTAGain;   // rotation stretch for hues above the centre angle
  uint32_t RotationLTAGain;   // rotation stretch for hues below the centre angle
  uint32_t ShowDetectedArea;  // 3 bits; non-zero shows the detected area
  int32_t ShowColourAngle;    // the hue used for showing
};
static_assert(sizeof(IccmBarCntl) == 40);
static_assert(offsetof(IccmBarCntl, ShowColourAngle) == 36);

// Where a region acts.
struct IccmWinCntl {
  int32_t ColourAngle;   // centre hue
  uint32_t ColourRange;  // angular range
  IccmLimits LumaLimits;
  IccmLimits MagnitudeLimits;
  IccmLimits MirrorAngleLimits;
  IccmLimits RotateGtLimits;
  IccmLimits RotateLtLimits;
};
static_assert(sizeof(IccmWinCntl) == 88);
static_assert(offsetof(IccmWinCntl, LumaLimits) == 8);
static_assert(offsetof(IccmWinCntl, RotateLtLimits) == 72);

struct IccmBlueStretch {
  uint32_t Enable;
  uint32_t StretchGain;
  int32_t StretchColourAngle;
  uint32_t ShowDetectedArea;
  int32_t ShowColourAngle;
  uint32_t YWinThreshold1, YWinThreshold2, YWinThreshold3, YWinThreshold4;
  uint32_t MWinThreshold1, MWinThreshold2, MWinThreshold3, MWinThreshold4;
};
static_assert(sizeof(IccmBlueStretch) == 52);
static_assert(offsetof(IccmBlueStretch, YWinThreshold1) == 20);
static_assert(offsetof(IccmBlueStretch, MWinThreshold1) == 36);

// The register image: the fields of the block's registers in register
// order (see tvapp/chiplib/ic/ic_cm.h for the register of each word).
inline constexpr int kIccmBlueStretchImageWords = 16;
inline constexpr int kIccmRegionImageWords = 42;
struct IccmBlueStretchImage {
  uint32_t word[kIccmBlueStretchImageWords];
};
struct IccmRegionImage {
  uint32_t word[kIccmRegionImageWords];
};
static_assert(sizeof(IccmBlueStretchImage) == 64);
static_assert(sizeof(IccmRegionImage) == 168);

struct IccmState {
  IccmBarCntl bar[kIccmRegions];
  IccmWinCntl win[kIccmRegions];
  IccmBlueStretch blueStretch;
  IccmBlueStretchImage blueStretchImage;
  IccmRegionImage regionImage[kIccmRegions];
};
static_assert(offsetof(IccmState, win) == 160);
static_assert(offsetof(IccmState, blueStretch) == 512);
static_assert(offsetof(IccmState, blueStretchImage) == 564);
static_assert(offsetof(IccmState, regionImage) == 628);
static_assert(sizeof(IccmState) == 1300);
