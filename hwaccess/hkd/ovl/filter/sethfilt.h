// The horizontal polyphase filters of the video overlay scalers OV0, OV1
// and OV2: the ten-tap (main) and six-tap (second, OV0) coefficient tables
// chosen for a ratio, a sharpness or a loaded set, and their writers into
// the coefficient registers. Coefficients are signed 16-bit in 1/512; the
// taps of a phase sum to 512.
#pragma once

#include <cstdint>

#include "hwaccess/hkd/ovl/filter/filter.h"
#include "hwaccess/hkd/ovl/ovl_setup.h"
#include "hwaccess/lld/lld_device.h"

inline constexpr uint32_t HFILT_PHASES = 17;  // ten-tap phases stored (9 on a 16-phase scaler)
inline constexpr uint32_t HFILT_TAPS = 10;
inline constexpr uint32_t HFILT_SIX_PHASES = 32;
inline constexpr uint32_t HFILT_SIX_TAPS = 6;

// Filter targets: even luma, odd chroma.
enum : uint32_t {
  HFILT_OV0_Y = 4,
  HFILT_OV0_UV = 5,
  HFILT_OV1_Y = 6,
  HFILT_OV1_UV = 7,
  HFILT_OV2_Y = 8,
  HFILT_OV2_UV = 9,
  HFILT_OV0_32_Y = 10,  // OV0's 32-phase scaler (device ids 0x4884 and 0x4872)
  HFILT_OV0_32_UV = 11,
};

// FilterMode: 0 table, 1 nearest pixel, 2 linear; bit 16 a test pattern
// (bits 12-15 the tap, bits 0-11 its value).
inline constexpr uint32_t HFILT_TEST_PATTERN = 1u << 16;

struct HorzFilterParams {
  uint32_t FilterTarget;
  uint32_t FilterMode;
  uint32_t bPlainUnityFilter;
  uint32_t reserved0;
  int16_t TenTapCoef[HFILT_PHASES][HFILT_TAPS];
  uint32_t reserved1;
  int16_t SixTapCoef[HFILT_SIX_PHASES][HFILT_SIX_TAPS];
  uint32_t RatioPercent;  // destination x fuzz / source, percent
  uint32_t reserved2;
  int32_t SharpnessY;  // 1 to 99, or -1
  int32_t SharpnessUV;
  uint32_t reserved3;
  int32_t LoadedSetCount;  // -1: to the end entry
  const VideoCoefSet* LoadedTenTapSets;
  const VideoCoefSet* LoadedSixTapSets;
};
static_assert(sizeof(HorzFilterParams) == 4 * 4 + 340 + 4 + 384 + 8 * 4);

// The built-in tables (end entry key VCOEF_END).
extern const VideoCoefSet kTenTapSharpened[6];
extern const VideoCoefSet kTenTapPlain[6];
extern const VideoCoefSet kTenTap32Phase[3];
extern const VideoCoefSet kSixTapLuma[2];
extern const VideoCoefSet kSixTapChroma[2];
extern const int16_t kSharpnessRows[22][9][10];
extern const uint8_t kSharpnessLumaRow[35];
extern const uint8_t kSharpnessChromaRow[35];

void SetupTenTapVidFilter(tag_HKD_DEVICE_INFO* info, HorzFilterParams* filter);
void SetupSixTapVidFilter(tag_HKD_DEVICE_INFO* info, HorzFilterParams* filter);
// With local interrupts off for the whole table; OV0's 17-phase table also
// sets the de-ringing filter's horizontal kernel width of its plane.
void WriteTenTapVidFilter(tag_HKD_DEVICE_INFO* info, HorzFilterParams* filter);
void WriteSixTapVidFilter(tag_HKD_DEVICE_INFO* info, HorzFilterParams* filter);
// The loaded sets of one filter key in a unit's store (OVL_FILTER_KINDS
// slots) as a table ended by the end entry (out has room for the 16
// entries and the end), the set's id as its ratio;
// even_phases takes phases 0, 2, ... 16 of a 17-phase set for a 9-phase
// table. Null when the store holds none.
struct ScalerFilterSlot;
const VideoCoefSet* OvlLoadedCoefSets(const ScalerFilterSlot* store, uint32_t key, VideoCoefSet* out, bool even_phases);
// A 9-phase ten-tap table into 17 phases (phase i repeats phase i / 2), for
// a new target of 10 or 11 other than the present one.
void FilterChangeSize_FilterDesc(HorzFilterParams* filter, uint32_t target);

// The overlay's horizontal filters built and written (sethfilt.cpp).
void SetupHorzVideoFilter(tag_HKD_DEVICE_INFO* info, SetupOverlay_Params* params);
// The kind of a filter key (class << 16 | taps << 8 | 2 x phases - 2), 35
// for a key outside the table.
uint32_t FindFilterSetSlot(uint32_t key);
