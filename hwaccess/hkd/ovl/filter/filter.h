// Scaler filter set-up of the video overlays: the vertical four-tap
// polyphase filters (17 phases for luma and for chroma) chosen from the
// scaling ratios, the sharpness settings or user tables and written into
// the overlay's register values; a filter's initial phase and preshift; the
// two-tap phase gain of overlays 0 and 1.
//
// Ratios are scale increments in 1/4096 (4096 is 1:1, larger reduces).
#pragma once

#include <cstddef>
#include <cstdint>

#include "hwaccess/lld/lld_device.h"

inline constexpr uint32_t VCOEF_ROWS = 17;
inline constexpr uint32_t VCOEF_COLUMNS = 10;
inline constexpr int32_t VCOEF_FIVE_PHASE = 30;  // rows 0-4 of four taps, each phase summing to 32
inline constexpr int32_t VCOEF_END = -1;         // the key that ends a table

// One coefficient set of a table (348 bytes).
struct VideoCoefSet {
  int32_t kind;
  int32_t key;
  int16_t coef[VCOEF_ROWS][VCOEF_COLUMNS];  // row r: the taps of phase r in its first four values
};
static_assert(sizeof(VideoCoefSet) == 348);

// A polyphase filter as the resampler takes it (20 bytes).
struct HfwVE_Filter {
  uint32_t phases;
  uint32_t taps;
  uint32_t scale;  // 1 or 16
  uint32_t size;   // phases x taps
  int16_t* coef;
};
static_assert(sizeof(HfwVE_Filter) == 20);

// What the coefficient-set search takes: the set whose key is nearest to
// the ratio (the first of equals), searching until `count` sets (-1: until
// the end entry).
struct PickVideoCoefSetParams {
  uint32_t ratio;
  int32_t count;
  const VideoCoefSet* table;
};
static_assert(sizeof(PickVideoCoefSetParams) == 12);

// The overlay engine's resampler and coefficient-set search.
uint32_t HfwVE_FilterChangeSize(const HfwVE_Filter* source, HfwVE_Filter* target);
const VideoCoefSet* PickVideoCoefSet(PickVideoCoefSetParams params);

// What the vertical set-up reads of an overlay's request; the overlay
// set-up fills it from its OverlayDescriptor.
struct FilterSetupRequest {
  uint32_t HorzFuzzFactor;  // percent
  uint32_t VertFuzzFactor;
  uint32_t ImageFormat;
  uint32_t Flag;  // with Mode 3 the vertical ratio is halved
  uint32_t Mode;
  uint32_t TenTapMode;  // 1: the horizontal filters run in ten-tap mode
  uint32_t SecondHorzFilter;
  uint32_t UnityFilter;  // the shared five-phase set as it stands
  uint32_t UserTable;    // pick from the user tables first
  uint32_t SharpnessEnable;
  uint32_t SharpnessLevel;  // 0 to 99 (a larger level is stored back as 99)
};

// The overlay's register values that the set-up reads and writes.
struct OvlScalerRegValues {
  uint32_t TenTap;
  uint32_t HLumaInc;    // read
  uint32_t HChromaInc;  // read
  uint32_t VInc;        // read
  uint32_t HLumaNotNeeded;
  uint32_t HChromaNotNeeded;
  uint32_t VLumaNotNeeded;
  uint32_t VChromaNotNeeded;
  uint32_t VBypass[2];                // read: luma, chroma
  uint16_t VLumaCoef[VCOEF_ROWS][4];  // taps 0 and 3 in 10 bits, 1 and 2 in 11
  uint16_t VChromaCoef[VCOEF_ROWS][4];
  uint8_t FivePhaseTaps[20];  // the five-phase set's taps, 7 bits each
  uint8_t FivePhaseTapsCopy[20];
  uint32_t VFilterEnable;
  uint32_t VGainCode;  // 0 gain 32, 1 64, 2 128, 3 16
  uint32_t CoefLoaded;
};

struct FilterSetup_Params {
  FilterSetupRequest* OverlayDescriptor;
  OvlScalerRegValues* RegValues;
  tag_HKD_DEVICE_INFO* Device;
  const VideoCoefSet* UserLumaTable;    // null: none
  const VideoCoefSet* UserChromaTable;  // overlay 0 only; null: none
};

void FilterSetup(FilterSetup_Params* params);

// FilterInit's parameters and results.
struct FilterInit_Params {
  int32_t InitialPosition;  // 12 fractional bits
  uint32_t FirstSample;
  uint32_t Increment;  // 12 fractional bits
  uint8_t GroupSize;   // 1, 2 or 4
  uint8_t Centring;    // 0: the position is half a sample early
  uint8_t Taps;
  int32_t* Preshift;
  uint32_t* InitialPhase;
};

void FilterInit(const FilterInit_Params* params);

// The two-tap phase gain of overlay 0 (0x121C) and overlay 1 (0x1A1C):
// gain 0 in bits 0-5, gain 1 in bits 16-21.
uint32_t Filter_SetTwoTapPhaseGain(tag_HKD_DEVICE_INFO* info, uint32_t overlay, uint32_t which, uint32_t gain);
// 11 without an out value; else 0, out left alone for another overlay or selector.
uint32_t Filter_GetTwoTapPhaseGain(tag_HKD_DEVICE_INFO* info, uint32_t overlay, uint32_t which, uint32_t* out);

// ---- The built-in tables ------------------------------------------------------------

inline constexpr uint32_t VCOEF_DEFAULT_SETS = 16;
inline constexpr uint32_t SHARPNESS_LEVELS = 35;
inline constexpr uint32_t SHARPNESS_KERNELS = 14;

// The default vertical table: 16 five-phase sets, then the end entry.
extern const VideoCoefSet kDefaultVertCoefTable[VCOEF_DEFAULT_SETS + 1];
// The shared five-phase set (key 1): the sharpness step rewrites it.
extern VideoCoefSet g_SharedFivePhaseSet;
// The fallback set: 17 phases whose taps sum to 512.
extern const VideoCoefSet kFallbackCoefSet;
extern const uint8_t kSharpnessLevelKernel[SHARPNESS_LEVELS];
extern const int8_t kSharpnessKernels[SHARPNESS_KERNELS][5][4];
