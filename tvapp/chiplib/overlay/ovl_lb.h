// The loopback line buffer of the video overlays: the handle, the buffer
// size a configuration needs, the buffer record and the loopback options
// exchanged with the kernel overlay engine, the noise-reduction and
// deinterlace parameters carried through an open loopback, and the
// primitive that switches one overlay plane on or off.
#pragma once

#include <cstddef>
#include <cstdint>

#include "tvapp/chiplib/overlay/ovl_state.h"

// ---- Feature mask --------------------------------------------------------------------------------

inline constexpr uint32_t HWL_OVL_LB_FEATURE_DEINT = 0x1;
inline constexpr uint32_t HWL_OVL_LB_FEATURE_576_LINES = 0x2;
inline constexpr uint32_t HWL_OVL_LB_FEATURE_DEINT_SERA = 0x8;
inline constexpr uint32_t HWL_OVL_LB_FEATURE_DEINT_GLOBAL_ADAPTIVE = 0x10;
inline constexpr uint32_t HWL_OVL_LB_FEATURE_DEINT_HD_MFD = 0x800;
inline constexpr uint32_t HWL_OVL_LB_FEATURE_DEINT_HD_MFD_BLEND = 0x10000;
// Any of these bits makes the buffer set-up apply the noise-reduction defaults.
inline constexpr uint32_t kOvlLbNoiseReductionBits = 0x20 | 0x40 | 0x100;

// ---- Records ---------------------------------------------------------------------------------------

// What a loopback configuration needs: the caller fills the inputs, the
// size query writes `size`, `buffers` and `reserved`.
struct OvlLBBufRequest {
  uint32_t src_width;
  uint32_t src_height;
  int32_t out_width;
  int32_t out_height;
  int32_t layout;       // 20 one plane of two bytes a pixel, 21 luma and half-height chroma
  uint32_t planar;      // luma and full-height chroma whatever the layout
  int32_t progressive;  // whole frames of the output height; 0: fields
  uint32_t size;        // written: bytes
  uint32_t features;
  uint32_t four_buffer;  // a fourth output buffer for layout 21
  uint8_t buffers;       // written: 2, 3 or 4
  uint8_t pad[3];
  int32_t reserved;     // written: 0
  int32_t bound_width;  // output size while bound
  int32_t bound_height;
};
static_assert(sizeof(OvlLBBufRequest) == 14 * 4);
static_assert(offsetof(OvlLBBufRequest, buffers) == 10 * 4 && offsetof(OvlLBBufRequest, bound_height) == 13 * 4);

// The buffer record the stream manager keeps per graph.
struct OvlLBBuffer {
  uint32_t mode1;
  uint8_t enable;  // 1 runs the loopback, 0 stops it
  uint8_t pad1[3];
  uint32_t mode2;
  uint32_t address;  // video-memory address, a multiple of 4096
  uint32_t features;
  uint8_t option;
  uint8_t pad2[3];
};
static_assert(sizeof(OvlLBBuffer) == 6 * 4);
static_assert(offsetof(OvlLBBuffer, address) == 12 && offsetof(OvlLBBuffer, option) == 20);

// The 30-word loopback options message (and debug options message).
struct OvlLBOptionsMsg {
  uint8_t enable;
  uint8_t option_a[3];
  uint32_t mode1;
  uint32_t mode2;
  uint32_t address;
  uint32_t word_a;
  uint32_t word_b;
  uint8_t option_b[8];  // the last one is the buffer record's option byte
  uint32_t word_c;
  uint32_t debug[17];
  uint8_t debug_bytes[4];
  uint32_t debug22;
  uint32_t debug23;
  uint32_t features;
};
static_assert(sizeof(OvlLBOptionsMsg) == 30 * 4);
static_assert(offsetof(OvlLBOptionsMsg, option_b) == 24 && offsetof(OvlLBOptionsMsg, word_c) == 32);
static_assert(offsetof(OvlLBOptionsMsg, debug) == 36 && offsetof(OvlLBOptionsMsg, debug_bytes) == 104);
static_assert(offsetof(OvlLBOptionsMsg, debug22) == 108 && offsetof(OvlLBOptionsMsg, features) == 116);

// The caller's form of the options: the options part, then the debug part.
struct OvlLBOptions {
  uint32_t mode1;
  uint32_t spare[2];
  uint8_t enable;
  uint8_t option_a[3];
  uint32_t word_a;
  uint32_t word_b;
  uint8_t option_b[8];
  uint32_t word_c;
  uint32_t features;
  uint32_t debug[17];
  uint32_t debug_bytes[4];
  uint32_t debug22;
  uint32_t debug23;
};
static_assert(sizeof(OvlLBOptions) == 33 * 4);
static_assert(offsetof(OvlLBOptions, enable) == 12 && offsetof(OvlLBOptions, features) == 36);
static_assert(offsetof(OvlLBOptions, debug) == 40 && offsetof(OvlLBOptions, debug23) == 128);

// ---- Kernel messages ---------------------------------------------------------------------------------

inline constexpr uint32_t OVL_HKI_SET_LB_OPTIONS = 24;
inline constexpr uint32_t OVL_HKI_GET_LB_OPTIONS = 25;
inline constexpr uint32_t OVL_HKI_SET_DBG_OPTIONS = 26;
inline constexpr uint32_t OVL_HKI_GET_DBG_OPTIONS = 27;
inline constexpr uint32_t OVL_HKI_SET_ADVANCED_DEINT = 31;
inline constexpr uint32_t OVL_HKI_GET_ADVANCED_DEINT = 33;
inline constexpr uint32_t OVL_HKI_SET_NR = 43;
inline constexpr uint32_t OVL_HKI_GET_NR = 44;
inline constexpr uint32_t OVL_HKI_NR_NM_SET_CUSTOM_AUTO_TABLE_SD = 46;
inline constexpr uint32_t OVL_HKI_NR_NM_SET_CUSTOM_AUTO_TABLE_SD_UV = 47;
inline constexpr uint32_t OVL_HKI_NR_NM_SET_CUSTOM_AUTO_TABLE_HD = 48;
inline constexpr uint32_t OVL_HKI_NR_NM_SET_CUSTOM_AUTO_TABLE_HD_UV = 49;
inline constexpr uint32_t OVL_HKI_GET_BOUND_STATUS = 81;

// ---- The loopback ------------------------------------------------------------------------------------

inline constexpr uint32_t kOvlLbBufSize = 6220800;  // a 1920 x 1080 picture at three bytes a pixel

int HwlOvl_LBOpen(HWL_HANDLE handle, HWL_HANDLE* loopback);
int HwlOvl_LBGetHandle(HWL_HANDLE handle, uint32_t** record);
int HwlOvl_LBGetBufSize(HWL_HANDLE loopback, uint32_t* size);
int HwlOvl_LBCalcBufSize(HWL_HANDLE loopback, OvlLBBufRequest* request);
int HwlOvl_LBGetBuffer(HWL_HANDLE loopback, OvlLBBuffer* buffer);
int HwlOvl_LBSetBuffer(HWL_HANDLE loopback, const OvlLBBuffer* buffer);
int HwlOvl_LBClose(HWL_HANDLE loopback);
int HwlOvl_LBGetOptions(HWL_HANDLE loopback, OvlLBOptions* options);
int HwlOvl_SetLBOptions(HWL_HANDLE loopback, const OvlLBOptions* options);
int HwlOvl_LBDbgGetOptions(HWL_HANDLE loopback, OvlLBOptions* options);
int HwlOvl_LBSetDbgOptions(HWL_HANDLE loopback, const OvlLBOptions* options);
// OvlLB_IsEnabled, Ovl_EnableOverlay and Ovl_IsOverlayEnabled: ovl_state.h.

// ---- Noise reduction and deinterlacing -----------------------------------------------------------------

inline constexpr uint32_t HWL_OVL_DEINTERLACE_PARAM_SHOWINTERNALMOTION = 5;
inline constexpr uint32_t HWL_OVL_NR_GAIN_MODE_Y = 1;
inline constexpr uint32_t HWL_OVL_NR_GAIN_MODE_UV = 2;
inline constexpr uint32_t kOvlNrSettingBase = 76;  // NR setting n is deinterlace parameter 76 + n
inline constexpr uint32_t kOvlNrMaxStrength = 711;
inline constexpr uint32_t kOvlNrTableValues = 200;
inline constexpr uint32_t kOvlNrTableBytes = 804;  // the level, then the values

// The noise-reduction curve parameters of HwlOvl_LBNRSetParameter and
// HwlOvl_LBNRGetParameter (10 and 11 are two further curve settings
// without names, set among the loopback's defaults).
inline constexpr uint32_t HWL_OVL_NR_CURVE_MIN = 0;
inline constexpr uint32_t HWL_OVL_NR_CURVE_UV_MIN = 1;
inline constexpr uint32_t HWL_OVL_NR_CURVE_MAX = 2;
inline constexpr uint32_t HWL_OVL_NR_CURVE_UV_MAX = 3;
inline constexpr uint32_t HWL_OVL_NR_CURVE_Y_LOW_BREAK = 4;
inline constexpr uint32_t HWL_OVL_NR_CURVE_Y_HIGH_BREAK = 5;
inline constexpr uint32_t HWL_OVL_NR_CURVE_UV_LOW_BREAK = 6;
inline constexpr uint32_t HWL_OVL_NR_CURVE_UV_HIGH_BREAK = 7;
inline constexpr uint32_t HWL_OVL_NR_CURVE_STEP = 8;
inline constexpr uint32_t HWL_OVL_NR_CURVE_UV_STEP = 9;
inline constexpr uint32_t HWL_OVL_NR_Y_DECAY = 12;
inline constexpr uint32_t HWL_OVL_NR_STATIC_CURVE_Y_STEP = 13;
inline constexpr uint32_t HWL_OVL_NR_STATIC_CURVE_UV_STEP = 14;
inline constexpr uint32_t HWL_OVL_NR_STATIC_CURVE_Y_MIN = 15;
inline constexpr uint32_t HWL_OVL_NR_STATIC_CURVE_UV_MIN = 16;
inline constexpr uint32_t HWL_OVL_NR_STATIC_CURVE_Y_STEP_BREAK = 17;
inline constexpr uint32_t HWL_OVL_NR_STATIC_CURVE_UV_STEP_BREAK = 18;
inline constexpr uint32_t HWL_OVL_NR_STATIC_CURVE_Y_LOW_BREAK = 19;
inline constexpr uint32_t HWL_OVL_NR_STATIC_CURVE_UV_LOW_BREAK = 20;
inline constexpr uint32_t HWL_OVL_NR_STATIC_CURVE_Y_HIGH_BREAK = 21;
inline constexpr uint32_t HWL_OVL_NR_STATIC_CURVE_UV_HIGH_BREAK = 22;
// The kernel's noise-reduction enumeration ends after the last of them.
inline constexpr uint32_t kOvlNrParameters = HWL_OVL_NR_STATIC_CURVE_UV_HIGH_BREAK + 1;
static_assert(kOvlNrParameters == 23);

int HwlOvl_LBSetDeinterlaceParameter(HWL_HANDLE loopback, uint32_t parameter, uint32_t value);
int HwlOvl_LBGetDeinterlaceParameter(HWL_HANDLE loopback, uint32_t parameter, uint32_t* value);
int HwlOvl_LBNRSetParameter(HWL_HANDLE loopback, uint32_t parameter, uint32_t value);
int HwlOvl_LBNRGetParameter(HWL_HANDLE loopback, uint32_t parameter, uint32_t* value);
// The noise reducer's control modes (NR setting 45): the strengths from the
// measured noise level and the automatic level, the strengths as set, or
// the kernel's own curves (its override set, the mode an overlay starts in).
enum HWL_OVL_NR_CONTROL_MODE : uint32_t {
  kOvlNrControlAutomatic = 1,
  kOvlNrControlStrength = 2,
  kOvlNrControlKernel = 3,
};
// 7 for a mode outside 1 to 3.
int HwlOvl_LBNRSetControlMode(HWL_HANDLE loopback, HWL_OVL_NR_CONTROL_MODE mode);
int HwlOvl_LBNRSetStrengthEx(HWL_HANDLE loopback, uint32_t gain_mode, uint32_t strength);
int HwlOvl_LBNRSetStrength(HWL_HANDLE loopback, uint32_t strength);
int HwlOvl_LBNRSetDiffMode(HWL_HANDLE loopback, uint32_t mode);
int HwlOvl_LBNRSetDiffModeAndStrength(HWL_HANDLE loopback, uint32_t mode, uint32_t strength);
int HwlOvl_LBNRSetAutoLevel(HWL_HANDLE loopback, uint32_t level);
int HwlOvl_LBNRNMSetTimeConstant(HWL_HANDLE loopback, uint32_t value);
int HwlOvl_LBNRNMGetNoiseLevel(HWL_HANDLE loopback, uint32_t* level);
int HwlOvl_LBNRBypassEx(HWL_HANDLE loopback, uint32_t value);
int HwlOvl_LBNRBypass(HWL_HANDLE loopback, uint32_t flag);
int HwlOvl_LBPause(HWL_HANDLE loopback, uint32_t value);
int HwlOvl_LBNRShowDebugMapEnable(HWL_HANDLE loopback, uint32_t value);
int HwlOvl_EnableLBNRTuningBySCD(HWL_HANDLE loopback, uint32_t mode);
int HwlOvl_SetLBNRTuningBySCD(HWL_HANDLE loopback, uint32_t which, uint32_t value);
int HwlOvl_LBPulldownControl(HWL_HANDLE loopback, const uint32_t* control);
int HwlOvl_LBNRNMSetTranslationTableEx2(HWL_HANDLE loopback, uint32_t level, const int32_t* table, uint32_t hd,
                                        uint32_t gain_mode);
int HwlOvl_LBNRNMSetTranslationTableEx(HWL_HANDLE loopback, uint32_t level, const int32_t* table, uint32_t hd);
int HwlOvl_LBNRNMSetTranslationTable(HWL_HANDLE loopback, uint32_t level, const int32_t* table);
