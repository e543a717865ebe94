// The kernel overlay engine's enhancement blocks as the tuning tool and
// board control reach them: the transfer workers that carry tables too
// large for a message through a video-memory buffer (the ASE, VSNR and
// WFILTER command proxies, scaler filter sets, polling values, the motion
// detector's deinterlacing table), and the thin entries of edge
// enhancement (EE, HEE), the boost enhancer (HBE), de-ringing (DR), the
// two-tap phase gain, the frame-buffer probe and the forced active colour.
#pragma once

#include <cstddef>
#include <cstdint>

#include "tvapp/chiplib/overlay/ovl_state.h"

// ---- Messages ------------------------------------------------------------------------------------------

inline constexpr uint32_t OVL_HKI_SET_DEI_LUT = 32;
inline constexpr uint32_t OVL_HKI_HEE_ENABLE = 50;
inline constexpr uint32_t OVL_HKI_HEE_DISABLE = 51;
inline constexpr uint32_t OVL_HKI_HEE_SETGAIN = 52;
inline constexpr uint32_t OVL_HKI_GETGAIN = 53;
inline constexpr uint32_t OVL_HKI_HEE_SETDEBUGMAP = 54;
inline constexpr uint32_t OVL_HKI_HEE_GETDEBUGMAP = 55;
inline constexpr uint32_t HKI_OVL_SET_EE_HARD_EDGE = 56;
inline constexpr uint32_t HKI_OVL_GET_EE_HARD_EDGE = 57;
inline constexpr uint32_t OVL_HKI_HBE_STD_CMD = 59;
inline constexpr uint32_t OVL_HKI_HBE_PROXY = 60;
inline constexpr uint32_t OVL_HKI_DR_STD_CMD = 61;
inline constexpr uint32_t OVL_HKI_DR_PROXY = 62;
inline constexpr uint32_t OVL_HKI_SET_TWOTAP_PHASE_GAIN = 69;
inline constexpr uint32_t OVL_HKI_GET_TWOTAP_PHASE_GAIN = 70;
inline constexpr uint32_t OVL_HKI_FB_TUNE = 73;
inline constexpr uint32_t OVL_HKI_ASE_STD_CMD = 76;  // also the WFILTER commands
inline constexpr uint32_t OVL_HKI_VSNR_STD_CMD = 77;
inline constexpr uint32_t OVL_HKI_HEE_GET_ENABLE = 78;
inline constexpr uint32_t OVL_HKI_SET_FILTER_SETS = 82;
inline constexpr uint32_t OVL_HKI_GET_FILTER_SETS = 83;
inline constexpr uint32_t OVL_HKI_GET_VSNR_POLLING = 84;
inline constexpr uint32_t OVL_HKI_GET_ASE_POLLING = 87;

// ---- Transfer buffers -------------------------------------------------------------------------------------

inline constexpr uint32_t kOvlAseLutBytes = 1602;
inline constexpr uint32_t kOvlVsnrLutBytes = 1604;
inline constexpr uint32_t kOvlWfilterLutBytes = 802;
inline constexpr uint32_t kOvlFilterSetsBytes = 20676;
inline constexpr uint32_t kOvlPollingBytes = 8;
inline constexpr uint32_t kOvlDeiLutBytes = 5124;
inline constexpr uint32_t kOvlFilterSetMax = 16;
inline constexpr uint32_t kOvlFilterSetWords = 323;  // type, second word, 320 coefficients, last word

// The caller's filter sets: the count, then one record per set.
struct OvlFilterSet {
  uint32_t type;  // bits 0-7: twice the phases minus one or two; bits 8-15: taps
  uint32_t second;
  int16_t* coefficients;  // phases x taps, phase by phase
  uint32_t last;
};
static_assert(sizeof(OvlFilterSet) == 16);
struct OvlFilterSets {
  uint8_t count;
  uint8_t pad[3];
  OvlFilterSet set[kOvlFilterSetMax];
};
static_assert(offsetof(OvlFilterSets, set) == 4);

// Kernel statuses of the enhancement commands: 0x0d00000d up to 0x0d000017.
inline constexpr int kOvlKernelStatusBase = 0x0D00000C;
inline constexpr int kOvlKernelStatusMax = 0x0D000017;

int Ovl_ASEProxy(HWL_HANDLE handle, uint32_t value, uint32_t value2, uint32_t command, uint32_t* data);
int Ovl_VSNRProxy(HWL_HANDLE handle, uint32_t value, uint32_t value2, uint32_t command, uint32_t* data);
int Ovl_WFILTERProxy(HWL_HANDLE handle, uint32_t value, uint32_t value2, uint32_t command, uint32_t* data);
int Ovl_SetFilterSets(HWL_HANDLE handle, HwlProcessContext* context, uint32_t value, uint32_t value2,
                      const OvlFilterSets* sets);
int Ovl_GetFilterSets(HWL_HANDLE handle, HwlProcessContext* context, uint32_t value, uint32_t value2,
                      OvlFilterSets* sets);
int Ovl_GetVsnrPollingvalues(HWL_HANDLE handle, uint32_t value, uint32_t value2, uint32_t* words);
int Ovl_GetAsePollingvalues(HWL_HANDLE handle, uint32_t value, uint32_t value2, int32_t* values);
int Ovl_SetMotionDetectorDeiLut(HWL_HANDLE handle, HwlProcessContext* context, const uint8_t* table);

// ---- Enhancement entries -------------------------------------------------------------------------------------

// HEE properties: type, four 16-bit values in words 2 and 3, a 16-bit
// value, the enable.
struct OvlHeeProperties {
  uint32_t type;
  uint32_t values[2];
  uint32_t value;
  uint32_t enable;
};
static_assert(sizeof(OvlHeeProperties) == 20);

struct OvlHardEdge {
  int32_t low[2];    // -8192 to 8191
  uint32_t high[2];  // below 256
};
static_assert(sizeof(OvlHardEdge) == 16);

// FB probe: command, seven parameter/result words, status, done flag and
// the virtual base of the video-memory aperture.
struct OvlFbProbe {
  uint32_t command;
  uint32_t params[7];
  uint32_t status;
  uint32_t done;
  uint32_t aperture;
};
static_assert(sizeof(OvlFbProbe) == 44);
inline constexpr uint32_t kOvlFbPolls = 101;
inline constexpr uint32_t kOvlFbPollMs = 50;

int HwlOvl_HEEProperties(HWL_HANDLE handle, uint32_t plane, OvlHeeProperties* properties);
int HwlOvl_SetEEDebugMap(HWL_HANDLE handle, uint32_t value);
int HwlOvl_GetEEDebugMap(HWL_HANDLE handle, uint32_t* value);
int HwlOvl_SetEEHardEdge(HWL_HANDLE handle, const OvlHardEdge* edge);
int HwlOvl_GetEEHardEdge(HWL_HANDLE handle, OvlHardEdge* edge);
int HwlOvl_EEInit(HWL_HANDLE handle);

int HwlOvl_HBEInit(HWL_HANDLE handle, uint32_t selector);
int HwlOvl_HBESetEnables(HWL_HANDLE handle, uint32_t selector, const uint32_t* enables);
int HwlOvl_HBEGetEnables(HWL_HANDLE handle, uint32_t selector, uint32_t* enables);
int HwlOvl_HBESetGain(HWL_HANDLE handle, uint32_t selector, uint32_t selector2, uint32_t gain);
int HwlOvl_HBEGetGain(HWL_HANDLE handle, uint32_t selector, uint32_t selector2, uint16_t* gain);
// Tuning record: first selector, second selector, command, data words.
int HwlOvl_HBEProxy(HWL_HANDLE handle, uint32_t* record);

int HwlOvl_DRInit(HWL_HANDLE handle, uint32_t selector);
int HwlOvl_DRSetEnables(HWL_HANDLE handle, const uint32_t* enables);
int HwlOvl_DRGetEnables(HWL_HANDLE handle, uint32_t* enables);
int HwlOvl_DRSetGain(HWL_HANDLE handle, uint32_t selector2, uint32_t selector, uint32_t gain);
int HwlOvl_DRGetGain(HWL_HANDLE handle, uint32_t selector2, uint32_t selector, uint16_t* gain);
int HwlOvl_DRProxy(HWL_HANDLE handle, uint32_t* record);

int HwlOvl_SetTwoTapPhaseGain(HWL_HANDLE handle, uint32_t selector, uint32_t gain);
int HwlOvl_GetTwoTapPhaseGain(HWL_HANDLE handle, uint32_t selector, uint32_t* gain);

int HwlOvl_ASEBasicCmd(HWL_HANDLE handle, uint32_t value, uint32_t value2);
int HwlOvl_VSNRBasicCmd(HWL_HANDLE handle, uint32_t value, uint32_t value2);
int HwlOvl_ASESetEnable(HWL_HANDLE handle, uint32_t value, uint32_t value2, uint32_t* data);
int HwlOvl_VSNRSetEnable(HWL_HANDLE handle, uint32_t value, uint32_t value2, uint32_t* data);
int HwlOvl_ASEGetEnable(HWL_HANDLE handle, uint32_t value, uint32_t value2, uint32_t* data);
int HwlOvl_VSNRGetEnable(HWL_HANDLE handle, uint32_t value, uint32_t value2, uint32_t* data);
int HwlOvl_ASESetNMNRLUT(HWL_HANDLE handle, uint32_t value, uint32_t value2, uint32_t table, uint8_t* lut);
int HwlOvl_ASEGetNMNRLUT(HWL_HANDLE handle, uint32_t value, uint32_t value2, uint32_t table, uint8_t* lut);
int HwlOvl_VSNRSetNMAPLLUT(HWL_HANDLE handle, uint32_t value, uint32_t value2, uint32_t table, uint8_t* lut);
int HwlOvl_VSNRGetNMAPLLUT(HWL_HANDLE handle, uint32_t value, uint32_t value2, uint32_t table, uint8_t* lut);
int HwlOvl_ASESetDebug(HWL_HANDLE handle, uint32_t word);
int HwlOvl_VSNRSetDebug(HWL_HANDLE handle, uint32_t word);
int HwlOvl_WFILTERSetEnable(HWL_HANDLE handle, uint32_t value, uint32_t value2, uint32_t* data);
int HwlOvl_WFILTERGetEnable(HWL_HANDLE handle, uint32_t value, uint32_t value2, uint32_t* data);
int HwlOvl_WFILTERSetNMLUT(HWL_HANDLE handle, uint32_t value, uint32_t value2, uint8_t* lut);
int HwlOvl_WFILTERGetNMLUT(HWL_HANDLE handle, uint32_t value, uint32_t value2, uint8_t* lut);
int HwlOvl_VSNRGetPollingValues(HWL_HANDLE handle, uint32_t value, uint32_t value2, uint32_t* words);
int HwlOvl_ASEGetPollingValues(HWL_HANDLE handle, uint32_t value, uint32_t value2, int32_t* values);

int HwlOvl_SetFilterSets(HWL_HANDLE handle, uint32_t value, uint32_t value2, const OvlFilterSets* sets);
int HwlOvl_GetFilterSets(HWL_HANDLE handle, uint32_t value, uint32_t value2, OvlFilterSets* sets);
int HwlOvl_SetLBMotionDetectorDeiLut(HWL_HANDLE handle, const uint8_t* table);

// HwlOvl_SetNoticeCallback and HwlOvl_SetReportCallback: ovl_api.h.

int HwlOvl_FBProxy(HWL_HANDLE handle, OvlFbProbe* probe);

int HwlOvl_EnableForceActiveColor(HWL_HANDLE handle, uint32_t enable);
int HwlOvl_SetForceActiveColor(HWL_HANDLE handle, uint32_t c0, uint32_t c1, uint32_t c2);
int HwlOvl_GetForceActiveColor(HWL_HANDLE handle, uint32_t* c0, uint32_t* c1, uint32_t* c2);

int Ovl_SetPixelDoubling(HwlProcessContext* context);
