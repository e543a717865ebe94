// The kernel image-correction services: the parser of the image-correction
// component's messages (`HkiIcParseMsg`), the colour converter of each
// unit (`HkiIc_ProgramColourConverter`) and the per-field dynamic-contrast
// steps the overlay engine calls (histogram window, read-back, analysis,
// curve). Two units, IC1 and IC2, each tied to an overlay by the overlay
// index of its last message. Everything runs with local interrupts off or
// in the overlay engine's interrupt work; nothing sleeps or allocates.
#pragma once

#include <cstddef>
#include <cstdint>

#include "hwaccess/hfw/ic/hfw_icdc.h"
#include "hwaccess/hkd/disp/disp.h"
#include "hwaccess/hkd/frame/hkd_records.h"

struct tag_HKD_DEVICE_INFO;

inline constexpr uint32_t kHkiIcUnits = 2;
inline constexpr uint32_t kHkiIcSetupWords = 56;      // the library's analysis set-up
inline constexpr uint32_t kHkiIcUserSetupWords = 41;  // the user side's
inline constexpr uint32_t kHkiIcUserParamWords = 31;
inline constexpr uint32_t kHkiIcReadbackWords = 79;  // read-back word and two histograms
inline constexpr uint32_t kHkiIcMuteFormat = 8;

// Results beyond 0 and 11.
inline constexpr uint32_t kHkiIcBadOverlay = 13;
inline constexpr uint32_t kHkiIcFailed = 0xA000001;
constexpr uint32_t HkiIc_LibraryFailure(int code) { return (static_cast<uint32_t>(code) & 0xFFFFFFu) | 0xA000002u; }

// Opcodes of the component's message word (bits 5-12).
enum HkiIcOpcode : uint32_t {
  HKI_IC_INIT = 0,
  HKI_IC_COMMAND_FLUSH = 1,
  HKI_IC_GET_INFO = 3,
  HKI_IC_NEW_HISTOGRAM_COORDINATES = 10,
  HKI_IC_PC_RESET = 11,
  HKI_IC_PC_CONNECT = 12,
  HKI_IC_PC_MUTE = 13,
  HKI_IC_IS_PC_MUTED = 14,
  HKI_IC_PC_COL_CON = 15,
  HKI_IC_DC_RESET = 16,
  HKI_IC_DC_ENABLE = 17,
  HKI_IC_IS_DC_ENABLED = 18,
  HKI_IC_GET_DC_ENABLE_STATE = 19,
  HKI_IC_DC_RESET_HIST = 20,
  HKI_IC_DC_SET_ANALYSISSETUP = 21,
  HKI_IC_DC_GET_ANALYSISSETUP = 22,
  HKI_IC_DC_SET_ANALYSISSETUP_CHROMA_LUT = 23,
  HKI_IC_DC_GET_ANALYSISSETUP_CHROMA_LUT = 24,
  HKI_IC_DC_SET_HISTOGRAMSETUP = 25,
  HKI_IC_DC_GET_HISTOGRAMSETUP = 26,
  HKI_IC_DC_SET_CONTRAST = 27,
  HKI_IC_DC_GET_CONTRAST = 28,
  HKI_IC_DC_READBACK_HIST = 29,
  HKI_IC_DC_READBACK_HIST_ANALYSIS = 30,
  HKI_IC_DC_WRITE_CURVE = 31,
  HKI_IC_DC_READ_CURVE = 32,
  HKI_IC_PC_APPLY_TABLE = 33,
  HKI_IC_DC_ENABLE_USER_CURVE = 34,
  HKI_IC_IS_DC_USER_CURVE_ENABLED = 35,
  HKI_IC_DC_SET_USER_DYNAMIC_CONTRAST_PARAMS = 36,
  HKI_IC_DC_GET_USER_DYNAMIC_CONTRAST_PARAMS = 37,
  HKI_IC_DC_CUSTOM_ALGORITHM_USED = 38,
};

// The caller's histogram exchange record (words).
inline constexpr uint32_t kHkiIcXBinsRead = 0;
inline constexpr uint32_t kHkiIcXTop = 1;
inline constexpr uint32_t kHkiIcXBottom = 40;
inline constexpr uint32_t kHkiIcXFieldSeq = 79;
inline constexpr uint32_t kHkiIcXAnalysed = 80;
inline constexpr uint32_t kHkiIcXOutput = 81;
inline constexpr uint32_t kHkiIcXWords = 121;

// Analysis output words.
inline constexpr uint32_t kHkiIcOutWords = 40;
inline constexpr uint32_t kHkiIcOutChroma = 3;
inline constexpr uint32_t kHkiIcOutCurve = 7;  // 32 words: 16, then the 16 they pair with

struct HkiIcUnit {
  uint32_t overlay;
  uint16_t window[4];  // left, top, right, bottom in 1/10000 of the source window
  uint32_t readback;
  HFW_IC_HISTOGRAM last[2];  // top, bottom field
  uint32_t user_curve[32];
  uint32_t dc_enabled;
  uint32_t analysed_curve_mode;
  uint32_t user_curve_valid;
  HFW_IC_HIST_SETUP hist_setup;
  uint32_t saved[kHkiIcOutWords];
  uint32_t analysed_field;
  uint32_t analysis_valid;
  uint32_t table_id;
  uint32_t picture_mute;
  const ModeInfo* display;
  uint32_t source_format;
  uint32_t converter_mute;
  uint32_t setup[kHkiIcSetupWords];
};
static_assert(sizeof(HFW_IC_DC_SETUP) == kHkiIcSetupWords * 4);

struct HkiIcState {
  HkiIcUnit unit[kHkiIcUnits];
  uint32_t dc_state;    // bit 1 on, bit 0 the custom analysis selected
  uint32_t dc_request;  // the last DC_ENABLE's length field
  uint32_t custom_flag;
  uint32_t user_params[2][kHkiIcUserParamWords];
  uint32_t custom_timing[10];  // a custom analysis's timing record: none is linked in
};
extern HkiIcState g_hki_ic;

// The library position of each of the user set-up's words 0-39.
extern const uint8_t kHkiIcSetupPosition[40];

uint32_t HkiIc_Init(tag_HKD_DEVICE_INFO* info);
uint32_t HkiIc_InitSpecific(tag_HKD_DEVICE_INFO* info, uint32_t index);
uint32_t HkiIcParseMsg(tag_HKD_DEVICE_INFO* info, uint32_t word, uint32_t* payload);
uint32_t HkiIc_ProgramColourConverter(tag_HKD_DEVICE_INFO* info, uint32_t ic, uint32_t format, uint32_t mute);

// Dynamic contrast, per field (IC 1 or 2).
uint32_t HkiIc_DcHistogramSetup(tag_HKD_DEVICE_INFO* info, uint32_t ic, uint32_t source, uint32_t instance,
                                const HkiIcSourceWindow* window, uint32_t field_code, uint32_t decimation,
                                uint32_t progressive);
uint32_t HkiIc_DcReadHistogram(tag_HKD_DEVICE_INFO* info, uint32_t ic, uint32_t* exchange);
uint32_t HkiIc_DcAnalyze(tag_HKD_DEVICE_INFO* info, uint32_t ic, uint32_t* exchange, uint32_t field_seq);
uint32_t HkiIc_DcApplyHistogram(tag_HKD_DEVICE_INFO* info, uint32_t ic, const uint32_t* exchange);
uint32_t HkiIc_DcApplyUserCurve(tag_HKD_DEVICE_INFO* info, uint32_t ic);
uint32_t HkiIc_DcResetAnalysis(tag_HKD_DEVICE_INFO* info, uint32_t ic);
uint32_t HkiIc_HistEnable(tag_HKD_DEVICE_INFO* info, uint32_t overlay, uint32_t on);
uint32_t HkiIc_IsDcEnabled(tag_HKD_DEVICE_INFO* info, uint32_t ic);
int HfwIcdc_HistogramAnalysisWrapper(tag_HKD_DEVICE_INFO* info, uint32_t unit, const HFW_IC_HISTOGRAM* histogram,
                                     HFW_IC_DC_RESULT* output);
