// Image correction's colour-management and dynamic-contrast entries, with
// the records their callers pass (the tuning server drives all of them;
// board control's dynamic backlight reads the histogram analysis; the
// stream manager switches colour management on).
//
// Colour management works on the primary instance while it is DNC3
// capable and a scaler is attached; dynamic contrast on any DNC3-capable
// instance. Every entry takes the image-correction handle first.
#pragma once

#include <cstddef>
#include <cstdint>

#include "tvapp/chiplib/fw/hwl_context.h"
#include "tvapp/chiplib/ic/ic_pc.h"

struct HWL_IC_PC_COLOR_VALUES;
struct IcInstance;

// ---- Colour management ------------------------------------------------------------------------

inline constexpr uint32_t kIcCmBlueStretch = 4;  // colour type of the blue stretch
// `eColorControl` bits.
inline constexpr uint32_t kIcCmBoost = 0x1;
inline constexpr uint32_t kIcCmAdd = 0x2;
inline constexpr uint32_t kIcCmRotate = 0x4;
// `dwLimitsControl` bits.
inline constexpr uint32_t kIcCmLumaLimits = 0x1;
inline constexpr uint32_t kIcCmRotateLtLimits = 0x2;
inline constexpr uint32_t kIcCmRotateGtLimits = 0x4;
inline constexpr uint32_t kIcCmMagnitudeLimits = 0x8;
inline constexpr uint32_t kIcCmMirrorAngleLimits = 0x10;
// Angles: at least -1800000 and below 1800000 (1/10000 degree).
inline constexpr int32_t kIcCmAngleMin = -1800000;
inline constexpr int32_t kIcCmAngleEnd = 1800000;

struct HWL_IC_CM_LIMITS {
  uint32_t dwLow1Limit;
  uint32_t dwLow2Limit;
  uint32_t dwHigh1Limit;
  uint32_t dwHigh2Limit;
};
static_assert(sizeof(HWL_IC_CM_LIMITS) == 16);

struct HWL_IC_CM_SET_COLOR {
  uint32_t eColorType;     // 0 to 3, or 4 the blue stretch
  uint32_t eColorControl;  // 1 to 7: boost, add, rotate
  uint32_t eBoostCriteria;
  uint32_t dwBoostStretch;
  uint32_t eAddCriteria;
  uint32_t dwAddStretch;
  int32_t iAddColorAngle;
  uint32_t eRotateCriteria;
  uint32_t dwRotateLtStretch;
  uint32_t dwRotateGtStretch;
  uint32_t bWinControl;  // 0: the window fields are not given
  int32_t iColorAngle;
  uint32_t dwColorRange;
  uint32_t dwLimitsControl;
  HWL_IC_CM_LIMITS stLumaLimits;
  HWL_IC_CM_LIMITS pstRotateLtLimits;
  HWL_IC_CM_LIMITS pstRotateGtLimits;
  HWL_IC_CM_LIMITS stMagnitudeLimits;
  HWL_IC_CM_LIMITS pstMirrorAngleLimits;
};
static_assert(sizeof(HWL_IC_CM_SET_COLOR) == 34 * 4);
static_assert(offsetof(HWL_IC_CM_SET_COLOR, bWinControl) == 10 * 4);
static_assert(offsetof(HWL_IC_CM_SET_COLOR, stLumaLimits) == 14 * 4);
static_assert(offsetof(HWL_IC_CM_SET_COLOR, pstMirrorAngleLimits) == 30 * 4);

int HwlIc_CmEnable(HWL_HANDLE handle, uint32_t enable);
int HwlIc_CmIsEnabled(HWL_HANDLE handle, uint32_t* enabled);
// Apply flag 1 applies at once; otherwise the settings wait for
// HwlIc_CmApplyNew.
int HwlIc_CmSet(HWL_HANDLE handle, uint32_t apply, const HWL_IC_CM_SET_COLOR* record);
// `eColorType` and `eColorControl` say what to read.
int HwlIc_CmGet(HWL_HANDLE handle, HWL_IC_CM_SET_COLOR* record);
int HwlIc_CmApplyNew(HWL_HANDLE handle);
int HwlIc_CmApplyDefault(HWL_HANDLE handle);
// Shows the detected area (0, 1, 2 or 4) of a colour type in a colour.
int DbgIc_CmShow(HWL_HANDLE handle, uint32_t colour_type, uint32_t show_area, int32_t show_angle);
int DbgIc_CmGet(HWL_HANDLE handle, HWL_IC_CM_SET_COLOR* record);

// ---- Dynamic contrast -------------------------------------------------------------------------

// The dynamic-contrast record: the control word selects the fields a set
// applies (a get fills all and answers control word 0x7fffffff). The
// analysis options, the analysis words, the histogram set-up values and
// the user parameters belong to the kernel side's analysis and are carried
// as they are.
struct HWL_IC_DC_DYNAMIC_CONTRAST {
  int32_t eDynamicContrastControl;
  uint32_t dwAnalysisOptionA;   // 0x1
  uint32_t dwAnalysisOptionB;   // 0x2
  uint16_t wHistogramSetup[4];  // 0x4, the first in the low half of the first word
  uint32_t dwSpare;
  uint32_t dwHistogramTimeConstant;  // 0x8, below 256
  uint32_t dwLowPerc;                // 0x10, 0 to 100
  uint32_t dwHighPerc;               // 0x20, 0 to 100
  uint32_t dwLowBinMax;              // 0x40, below 1024
  uint32_t dwHighBinMax;             // 0x80, below 1024
  uint32_t dwPeakBlkLimit;           // 0x100, below 256
  uint32_t dwPeakWhtLimit;           // 0x200, 768 to 1023
  uint32_t dwBlackCompression;       // 0x400, 0 to 450
  uint32_t dwWhiteCompression;       // 0x800, 0 to 450
  uint32_t dwChromaGain;             // 0x1000, 1024 to 4096
  uint32_t dwHistoFilterMode;        // 0x2000, 0 to 2
  uint32_t dwAnalysisOptionC;        // 0x20000
  uint32_t dwChromaLUTMode;          // 0x4000, 0 to 2
  uint32_t dwChromaLut[16];          // 0x4000
  uint32_t dwAnalysisOptionD;        // 0x8000
  uint32_t dwAnalysisOptionE;        // 0x10000
  uint32_t dwAnalysisOptionF;        // 0x8000
  uint32_t dwAnalysisOptionG;        // 0x8000
  uint32_t dwAnalysisWords[8];       // 0x10000
  uint32_t dwAnalysisOptionH;        // 0x40000
  uint32_t dwCustom[11];             // Custom1 to Custom11
  uint32_t dwAnalysisOptionI;        // 0x4000000
};
static_assert(sizeof(HWL_IC_DC_DYNAMIC_CONTRAST) == 60 * 4);
static_assert(offsetof(HWL_IC_DC_DYNAMIC_CONTRAST, wHistogramSetup) == 3 * 4);
static_assert(offsetof(HWL_IC_DC_DYNAMIC_CONTRAST, dwHistogramTimeConstant) == 6 * 4);
static_assert(offsetof(HWL_IC_DC_DYNAMIC_CONTRAST, dwChromaGain) == 15 * 4);
static_assert(offsetof(HWL_IC_DC_DYNAMIC_CONTRAST, dwChromaLut) == 19 * 4);
static_assert(offsetof(HWL_IC_DC_DYNAMIC_CONTRAST, dwAnalysisWords) == 39 * 4);
static_assert(offsetof(HWL_IC_DC_DYNAMIC_CONTRAST, dwCustom) == 48 * 4);

// The analysis set-up record the kernel side keeps, exchanged by address.
inline constexpr uint32_t kIcDcAnalysisBytes = 164;
inline constexpr uint32_t kIcDcChromaGainEnableByte = 48;

// The static contrast record; the control word (1 to 255) selects fields.
struct HWL_IC_DC_STATIC_CONTRAST {
  uint32_t eStaticContrastControl;
  uint32_t dwContrast;        // 0x1
  uint32_t eGammaDither;      // 0x2, 0 to 3
  uint32_t eContrastDither;   // 0x4, 0 to 3
  uint32_t dwContrastOffset;  // 0x8, below 1024
  uint32_t dwDstWhiteLevel;   // 0x10, below 1024
  uint32_t dwDstBlackLevel;   // 0x20, below 1024
  int32_t iS0CurveGain;       // 0x40, -128 to 127
  int32_t iS1CurveGain;       // 0x80, -128 to 127
};
static_assert(sizeof(HWL_IC_DC_STATIC_CONTRAST) == 9 * 4);

// One field's histogram: the bins copied are those the valid mask reaches.
struct HWL_IC_DC_BINS {
  uint32_t dwValidMask;
  uint32_t dwPeakWhite;
  uint32_t dwPeakBlack;
  uint32_t dwValue[2];
  uint32_t dwBin[32];
};
static_assert(sizeof(HWL_IC_DC_BINS) == 37 * 4);
inline constexpr uint32_t kIcDcHistogramBytes = 316;  // the read-back block: bin control, two fields

// The histogram analysis: the first eight words of the kernel side's
// answer; word 5 is the average picture level (0 to 1023).
struct IcHistogramAnalysis {
  uint32_t dwValue[8];
};
static_assert(sizeof(IcHistogramAnalysis) == 32);
inline constexpr uint32_t kIcDcAveragePictureLevel = 5;

// The luma curve: 16 input points and 16 output values.
struct HWL_IC_DC_Y_CURVE {
  uint32_t dwUnused;
  uint32_t dwInput[16];
  uint32_t dwOutput[16];
};
static_assert(sizeof(HWL_IC_DC_Y_CURVE) == 33 * 4);
inline constexpr uint32_t kIcDcCurveBytes = 128;

// The user dynamic-contrast parameters, carried as they are.
struct HWL_IC_DC_USER_PARAMS {
  uint32_t dwParam[31];
};
static_assert(sizeof(HWL_IC_DC_USER_PARAMS) == 31 * 4);

int HwlIc_DcEnable(HWL_HANDLE handle, uint32_t enable);
int HwlIc_DcIsEnabled(HWL_HANDLE handle, uint32_t* enabled);
int HwlIc_DcActiveState(HWL_HANDLE handle, uint32_t* state);
int HwlIc_DcApplyDefault(HWL_HANDLE handle, uint32_t reset, uint32_t reset_histogram);
int HwlIc_DcSetDynamicContrast(HWL_HANDLE handle, const HWL_IC_DC_DYNAMIC_CONTRAST* record);
int HwlIc_DcGetDynamicContrast(HWL_HANDLE handle, HWL_IC_DC_DYNAMIC_CONTRAST* record);
int HwlIc_DcSetUserDynamicContrast(HWL_HANDLE handle, const HWL_IC_DC_USER_PARAMS* params);
int HwlIc_DcGetUserDynamicContrast(HWL_HANDLE handle, HWL_IC_DC_USER_PARAMS* params);
// Picture-control register tables: request 1 to 7, source format 0 to 6,
// destination format 0 to 3.
int HwlIc_PcRegTable(HWL_HANDLE handle, uint32_t request, uint32_t source_format, uint32_t destination_format,
                     void* reg_table, HWL_IC_PC_COLOR_VALUES* values);
int DbgIc_DcSetDynamicContrast(HWL_HANDLE handle, const HWL_IC_DC_STATIC_CONTRAST* record);
int DbgIc_DcGetDynamicContrast(HWL_HANDLE handle, HWL_IC_DC_STATIC_CONTRAST* record);
// Bin control 0 to 4; the top field into `top`, the bottom field into `bottom`.
int DbgIc_DcGetHistogram(HWL_HANDLE handle, uint32_t bin_control, HWL_IC_DC_BINS* top, HWL_IC_DC_BINS* bottom);
int DbgIc_DcGetHistogramAnalysis(HWL_HANDLE handle, IcHistogramAnalysis* analysis);
int DbgIc_DcSetYCurve(HWL_HANDLE handle, const HWL_IC_DC_Y_CURVE* curve);
int DbgIc_DcGetYCurve(HWL_HANDLE handle, HWL_IC_DC_Y_CURVE* curve);
int DbgIc_DcEnableUserCurve(HWL_HANDLE handle, uint32_t enable);
int DbgIc_DcIsUserCurveEnabled(HWL_HANDLE handle, uint32_t* enabled);
// A bypass converter table as the computation layer makes it.
int DbgIc_PcComputeColCon(HWL_HANDLE handle, uint32_t table, uint32_t format, IcPcParams* params, IcColConTable* out);
// The register-table apply with its four words as given.
int DbgIc_PcApplyRegTable(HWL_HANDLE handle, const uint32_t words[4]);

// The overlay index of instance number 0 (`HWL_PRI_IC1`) or 1 (`HWL_SEC_IC`).
int Ic_GetOvlIndex(HwlProcessContext* context, uint32_t instance, uint32_t* ovl_index);
