// Dynamic contrast of the image-correction units (IC 0 and IC 1): the luma
// histogram collector's set-up and read-back, the block's enable, contrast
// set-up and 16-segment curve registers, and the analysis that turns a
// histogram into black and white points, smoothed levels, scene changes
// and a 1024-entry luma transfer curve with a contrast gain.
//
// Results of the register side: 0 done, 1 a non-zero engine, 2 dynamic
// contrast is off (curve write), 4 an IC above 1, 10 a read-back kind above
// 4, 14 a null pointer, 15 an inconsistent analysis set-up; read-backs
// also 6 (nothing counted), 7 (pixel count mismatch), 11 (no finished
// collection), 12 (the field changed meanwhile), 13 (the bank status
// changed within the field).
#pragma once

#include <cstddef>
#include <cstdint>

#include "hwaccess/hfw/hfw_frame.h"

inline constexpr int HFW_ICDC_OK = 0;
inline constexpr int HFW_ICDC_ENGINE = 1;
inline constexpr int HFW_ICDC_OFF = 2;
inline constexpr int HFW_ICDC_IC = 4;
inline constexpr int HFW_ICDC_EMPTY = 6;
inline constexpr int HFW_ICDC_COUNT_MISMATCH = 7;
inline constexpr int HFW_ICDC_KIND = 10;
inline constexpr int HFW_ICDC_UNFINISHED = 11;
inline constexpr int HFW_ICDC_FIELD_CHANGED = 12;
inline constexpr int HFW_ICDC_STATUS_CHANGED = 13;
inline constexpr int HFW_ICDC_NULL = 14;
inline constexpr int HFW_ICDC_INCONSISTENT = 15;

// Registers (IC 1's collector lies 32 bytes above IC 0's).
inline constexpr uint32_t HFW_ICDC_ENABLE_REG = 0x6500;  // bit 1
inline constexpr uint32_t HFW_ICDC_HIST_STRIDE = 32;
inline constexpr uint32_t HFW_ICDC_HIST_CONTROL = 0x6048;
inline constexpr uint32_t HFW_ICDC_HIST_HWINDOW = 0x604C;
inline constexpr uint32_t HFW_ICDC_HIST_VWINDOW = 0x6050;
inline constexpr uint32_t HFW_ICDC_HIST_EXPECTED = 0x6054;
inline constexpr uint32_t HFW_ICDC_HIST_MEASURED = 0x6058;  // bits 0-22 the count, bit 28 complete
inline constexpr uint32_t HFW_ICDC_HIST_BIN = 0x605C;       // write: bin select; read: bin data
inline constexpr uint32_t HFW_ICDC_HIST_STATUS = 0x6060;
inline constexpr uint32_t HFW_ICDC_HIST_LEVELS = 0x6064;
inline constexpr uint32_t HFW_ICDC_SEGMENTS = 0x6680;  // 16 registers
inline constexpr uint32_t HFW_ICDC_CONTRAST = 0x66C0;  // 0x66C0, 0x66C4, 0x66C8

// One collected histogram (39 words; the read-back block the user side
// copies holds two of them after its bin-control word).
struct HFW_IC_HISTOGRAM {
  uint32_t overflow;   // bit n: bin n overflowed
  uint32_t fieldId;    // 4 bits, or 0xFFFFFFFF in a combined record nothing overflowed in
  uint32_t collector;  // collector kind of the read-back
  uint32_t maxLevel;
  uint32_t minLevel;
  uint32_t maxLevel2;
  uint32_t minLevel2;
  uint32_t bins[32];  // 23-bit counts; bin n covers codes 32n to 32n + 31
};
static_assert(sizeof(HFW_IC_HISTOGRAM) == 39 * 4);
static_assert(offsetof(HFW_IC_HISTOGRAM, bins) == 7 * 4);

// What the analysis hands back (the caller's record).
struct HFW_IC_DC_RESULT {
  uint32_t sceneChange;
  uint32_t whiteLevel;
  uint32_t blackLevel;
  uint32_t gain;          // 2048 = 1.0
  uint32_t* curveBuffer;  // 1024 words for the whole curve, or null
  uint32_t minFromSecond;
  uint32_t maxFromSecond;
  uint32_t segmentDelta[16];  // 26 bits
  uint32_t segmentStart[16];
  uint32_t apl;
};
static_assert(sizeof(HFW_IC_DC_RESULT) == 40 * 4);
static_assert(offsetof(HFW_IC_DC_RESULT, segmentDelta) == 7 * 4);

// The analysis set-up of an IC (224 bytes).
struct HFW_IC_DC_SETUP {
  uint8_t whiteEnable;
  uint8_t blackEnable;
  uint8_t fullCurve;
  uint8_t filterLength;  // the smoothing's time constant J, at least 2
  uint32_t blackTarget;
  uint32_t whiteTarget;
  uint32_t blackPercent;
  uint32_t whitePercent;
  uint32_t blackPointLimit;
  uint32_t whitePointLimit;
  uint32_t blackLevelCap;
  uint32_t whiteLevelFloor;
  uint32_t contrastBase;
  uint32_t whiteKneePercent;
  uint32_t fixedGain;
  uint32_t levelSource;  // 0 automatic, 1 first levels, 2 second levels
  uint32_t gainMode;
  uint32_t useFixedGain;
  uint32_t blackOverride;
  uint32_t fixedPivot;
  uint32_t customBlackCurve;
  uint32_t pivotLow;
  uint32_t pivotHigh;
  uint16_t gainTable[32];  // by APL / 32
  int32_t blackCurve[8];   // APL points x0-x3, black levels y0-y3
  uint32_t aplPivot;
  uint32_t blackStretchRange;
  uint32_t whiteStretchStart;
  uint32_t blackStretchMax;
  uint32_t whiteStretchMax;
  uint32_t bcMax;
  uint32_t wcMax;
  uint32_t dctGain;
  uint32_t dctPoints[4];
};
static_assert(sizeof(HFW_IC_DC_SETUP) == 224);
static_assert(offsetof(HFW_IC_DC_SETUP, blackTarget) == 4);
static_assert(offsetof(HFW_IC_DC_SETUP, fixedGain) == 44);
static_assert(offsetof(HFW_IC_DC_SETUP, gainTable) == 80);
static_assert(offsetof(HFW_IC_DC_SETUP, blackCurve) == 144);
static_assert(offsetof(HFW_IC_DC_SETUP, aplPivot) == 176);
static_assert(offsetof(HFW_IC_DC_SETUP, dctPoints) == 208);

// The collector's set-up (seven words).
struct HFW_IC_HIST_SETUP {
  uint32_t inputSel;  // 0 to 3
  uint32_t hStart;
  uint32_t hEnd;
  uint32_t vStart;
  uint32_t vEnd;
  uint32_t picId;
  uint32_t hScale;  // 1, 2 or 4
};
static_assert(sizeof(HFW_IC_HIST_SETUP) == 28);

// The contrast block's set-up (12 bytes).
struct HFW_IC_CONTRAST_SETUP {
  uint32_t levelField;  // 9 bits
  uint8_t selectByte;
  uint8_t lowByte;
  uint8_t highByte;
  uint8_t modeBits;
  uint32_t offsetWord;
};
static_assert(sizeof(HFW_IC_CONTRAST_SETUP) == 12);

// One curve segment: its register is first | second << 16.
struct HFW_IC_DC_SEGMENT {
  uint32_t first;
  uint32_t second;
};
static_assert(sizeof(HFW_IC_DC_SEGMENT) == 8);

// ---- Hardware control, read-back and set-ups ---------------------------------------

int HfwIcdc_Enable(tag_HKD_DEVICE_INFO* dev, uint32_t engine, uint32_t on);
int HfwIcdc_CustomEnable(tag_HKD_DEVICE_INFO* dev, uint32_t engine, uint32_t on);
int HfwIcdc_IsEnabled(tag_HKD_DEVICE_INFO* dev, uint32_t engine, uint32_t* out);
int HfwIcHistogramCollectionMode_Enable(tag_HKD_DEVICE_INFO* dev, uint32_t engine, uint32_t value);
int HfwIcHistogramCollectionMode_IsEnabled(tag_HKD_DEVICE_INFO* dev, uint32_t engine, uint32_t* out);
// Programs the collector; with hScale 4 the caller's hStart and hEnd, and
// for a single-field collection its vStart and vEnd, are changed.
int HfwIcdc_SetHistogramSetup(tag_HKD_DEVICE_INFO* dev, uint32_t ic, HFW_IC_HIST_SETUP* setup);
int HfwIcdc_GetHistogramSetup(tag_HKD_DEVICE_INFO* dev, uint32_t ic, HFW_IC_HIST_SETUP* setup);
int HfwIcdc_SetContrastSetup(tag_HKD_DEVICE_INFO* dev, uint32_t engine, const HFW_IC_CONTRAST_SETUP* setup);
int HfwIcdc_GetContrastSetup(tag_HKD_DEVICE_INFO* dev, uint32_t engine, HFW_IC_CONTRAST_SETUP* setup);
int HfwIcdc_SetAnalysisSetup(tag_HKD_DEVICE_INFO* dev, uint32_t ic, const HFW_IC_DC_SETUP* setup);
int HfwIcdc_GetAnalysisSetup(tag_HKD_DEVICE_INFO* dev, uint32_t ic, HFW_IC_DC_SETUP* setup);
int HfwIcdc_ResetAnalysisState(tag_HKD_DEVICE_INFO* dev, uint32_t ic);
int HfwIcdc_ResetAllSetSetups(tag_HKD_DEVICE_INFO* dev, uint32_t ic, uint32_t engine);
// Kinds 0 to 4; the records are filled whatever the result.
int HfwIcdc_ReadbackHistogram(tag_HKD_DEVICE_INFO* dev, uint32_t ic, uint32_t kind, HFW_IC_HISTOGRAM* first,
                              HFW_IC_HISTOGRAM* second);
int HfwIcdc_AddBins(tag_HKD_DEVICE_INFO* dev, HFW_IC_HISTOGRAM* accumulated, HFW_IC_HISTOGRAM* added);
int HfwIcdc_HistogramAnalysis(tag_HKD_DEVICE_INFO* dev, uint32_t ic, const HFW_IC_HISTOGRAM* histogram,
                              HFW_IC_DC_RESULT* result);
int HfwIcdc_WritePiecewiseCurve(tag_HKD_DEVICE_INFO* dev, uint32_t engine, const HFW_IC_DC_SEGMENT* segments);

// The alternative-mode flag the analysis passes on (both enables clear it).
extern uint32_t g_IcdcAlternativeMode;

// ---- Analysis and transfer curves -----------------------------------------------------

// 1 when a new curve was built, 0 for an empty histogram (nothing changes).
uint32_t UpdateAnalysisEx(uint32_t ic, const HFW_IC_HISTOGRAM* histogram, const HFW_IC_DC_SETUP* setup,
                          HFW_IC_DC_RESULT* result, uint32_t enabled, uint32_t alternative);
void GetCurrent16SegCurve(uint32_t ic, uint32_t copy_full_curve, HFW_IC_DC_RESULT* result);
// The curve becomes the identity and the levels start afresh; answers 1023.
uint32_t ResetBlendedCurve(uint32_t ic);
uint32_t UpdateAPL(uint32_t ic);
// Mean (the mean luma x 32) and variance in the same units of bins[0..count-1].
void GetMeanAndVar(const uint32_t* bins, uint32_t count, uint32_t* mean, uint32_t* variance);
uint32_t GetMean(const uint32_t* bins, uint32_t count);
// Scene-change detectors: 0 (none) to 1024.
uint32_t SD_SceneChangeDetection(uint32_t ic, uint32_t mean, uint32_t variance);
uint32_t VAR_SceneChangeDetection(uint32_t ic, uint32_t mean, uint32_t variance);
uint32_t SceneChangeDetection(uint32_t ic, const uint32_t* bins, uint32_t total);
// Integer square root rounded to nearest.
uint32_t isqrt(uint32_t x);
int32_t BL_Modifier(uint32_t custom, int32_t apl, const int32_t* black_curve, uint32_t override_black, int32_t black);
int32_t BC_Modifier(int32_t base, int32_t apl);
uint32_t CG_Modifier(uint32_t mode, uint32_t gain, uint32_t apl, const uint16_t* gain_table);
// Curve builders: fill the 1024-word curve and answer the gain.
int32_t MakeXferCurve(uint32_t* curve, int32_t B, int32_t W, int32_t L, int32_t H, int32_t c, int32_t d, int32_t e,
                      int32_t f);
int32_t MakeXferCurve2(uint32_t* curve, int32_t* delta, int32_t p1, int32_t p2, int32_t B, int32_t W, int32_t L,
                       int32_t H, int32_t c, int32_t d, int32_t e, int32_t f);
int32_t MakeLinearCurve(uint32_t* curve);
// Diagnostics: an IC's smoothed levels and points as the last analysis left them.
struct HFW_IC_DC_LEVELS {
  uint32_t black, white, lowPoint, highPoint, sceneChange, apl;
};
void HfwIcdc_DbgGetLevels(uint32_t ic, HFW_IC_DC_LEVELS* out);
// Pyramid detector helpers.
void PFD(const uint32_t* bins, uint32_t* normalised, uint32_t count, uint32_t total);
void do_harr(const uint32_t* bins, uint32_t* half, uint32_t half_count);
uint32_t GetTotalPixels(const uint32_t* bins, uint32_t count);
uint32_t Likelihood_Test(const uint32_t* a, const uint32_t* b, uint32_t count);
void scale_up(const uint32_t* src, uint32_t* dst, uint32_t k);
