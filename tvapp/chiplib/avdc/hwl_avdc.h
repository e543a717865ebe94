// The analogue video decoder component `HwlAvdc`: two hardware instances
// of the chip's analogue front end, the VDEC decoder (composite, S-video,
// SCART and tuner IF; name 2) and the component/VGA decoder (name 3). Each
// call becomes host commands to the decoding engine that runs in the
// calling process (avdc/vdec, avdc/yprpb) and a few messages to the kernel
// side's decoder service.
//
// Life cycle: Open -> connector, standard and settings -> Connect (to a
// capture unit) -> Start -> Stop -> Disconnect -> Close. Close refuses
// while the instance is connected. Every open of one instance in one
// process answers the same handle.
#pragma once

#include <cstddef>
#include <cstdint>

#include "tvapp/chiplib/fw/hwl_context.h"

// ---- Names, records and codes --------------------------------------------------------

inline constexpr uint32_t HWL_AVDC_M430_VDEC = 2;
inline constexpr uint32_t HWL_AVDC_M430_YPRPB = 3;

// The analogue decoder's own result code: the decoding engine refused or
// failed a host command (the engine's code is not passed on).
inline constexpr int HWL_AVDC_ERROR_ENGINE = 0x08000001;

// Open's optional parameters: only the eighth word, the init flags, is read.
inline constexpr uint32_t kAvdcInitNoMotionDetect = 1u << 1;
inline constexpr uint32_t kAvdcInitMemChannel2 = 1u << 2;
inline constexpr uint32_t kAvdcInitNoAutoDetect = 1u << 3;
struct HwlAvdcInitParams {
  uint32_t reserved[7];
  uint32_t flags;
};
static_assert(sizeof(HwlAvdcInitParams) == 32 && offsetof(HwlAvdcInitParams, flags) == 28);

// One connector's setup: its ADC input pins (-1 unused) and, for SCART, the
// fast-blanking input and the second selector word (2: not configured).
struct HwlAvdcConnectorSetup {
  uint32_t connector;  // 1..28
  int32_t pin[4];
  uint32_t fbInput;
  uint32_t auxInput;
};
static_assert(sizeof(HwlAvdcConnectorSetup) == 28 && offsetof(HwlAvdcConnectorSetup, fbInput) == 20);

// A graphics timing given by the caller.
struct HwlAvdcUserStandard {
  uint32_t standard;  // recorded as the instance's standard
  uint32_t hTotal;    // pixels per line
  uint32_t vTotal;    // lines per frame
  uint32_t vFreq;     // frames per second
  uint32_t param4;    // host command 101's third word
  uint32_t isGraphics;
};
static_assert(sizeof(HwlAvdcUserStandard) == 24);

// The event callback: (handle, event bit, user context).
using HwlAvdcEventCallback = void (*)(HWL_HANDLE avdc, uint32_t event, void* user_context);

// ---- Entries -----------------------------------------------------------------------------

int HwlAvdc_Open(HWL_HANDLE* handle, HwlProcessContext* chip, uint32_t name, uint32_t mode, uint32_t* exists,
                 const HwlAvdcInitParams* init = nullptr);
int HwlAvdc_Close(HWL_HANDLE avdc);
int HwlAvdc_Start(HWL_HANDLE avdc);
int HwlAvdc_StreamEnable(HWL_HANDLE avdc);
int HwlAvdc_Stop(HWL_HANDLE avdc);
// 1 power save, 2 resume (the caller restarts with Start).
int HwlAvdc_SetLowPowerState(HWL_HANDLE avdc, uint32_t state);
// The component table's row: 1 power down, 2 power up; the name query
// writes the instance's type (1 VDEC, 6 component/VGA).
int Avdc_PMNotifier(HWL_HANDLE avdc, uint32_t command);
int Avdc_GetInstanceName(HWL_HANDLE avdc, uint32_t* name);

int HwlAvdc_SetupConnector(HWL_HANDLE avdc, const HwlAvdcConnectorSetup* setup);
// Links the decoder to a capture unit (type 20): 3, 2, 19 or 0; the
// disconnect 3, 2, 15 or 0.
int HwlAvdc_Connect(HWL_HANDLE avdc, uint32_t type, HWL_HANDLE target);
int HwlAvdc_Disconnect(HWL_HANDLE avdc, uint32_t type, HWL_HANDLE target);

int HwlAvdc_SetConnector(HWL_HANDLE avdc, uint32_t connector);
int HwlAvdc_GetConnector(HWL_HANDLE avdc, uint32_t* connector);
int HwlAvdc_SetStandardEx(HWL_HANDLE avdc, uint32_t standard);
int HwlAvdc_GetStandardEx(HWL_HANDLE avdc, uint32_t* standard);
// Legacy numbers 0, 54, 56, 57.
int HwlAvdc_SetStandard(HWL_HANDLE avdc, uint32_t standard);
int HwlAvdc_GetStandard(HWL_HANDLE avdc, uint32_t* standard);
int HwlAvdc_SetStandardUser(HWL_HANDLE avdc, const HwlAvdcUserStandard* record);
int HwlAvdc_SetStandardHtotal(HWL_HANDLE avdc, const HwlAvdcUserStandard* record);
int HwlAvdc_DetectStandardEx(HWL_HANDLE avdc, uint32_t* standard, uint32_t wait);

// Comb buffers placed by the application: a null handle records offsets
// for the next first open of the VDEC instance.
int HwlAvdc_SetCombBuffer(HWL_HANDLE avdc, uint32_t offset1, uint32_t offset2, uint32_t offset3);
int HwlAvdc_GetCombBuffer(HWL_HANDLE avdc, uint32_t* offset1, uint32_t* offset2, uint32_t* offset3);

// Tuning requests and notifications passed to the engine module.
int HwlAvdc_tune(HWL_HANDLE avdc, void* request, void* reply);
int HwlAvdc_Tune_Notify(HWL_HANDLE avdc, uint32_t value1, uint32_t value2);

// AGC: the mode in the low, the gain in the high half of one setting; it
// reaches the kernel side only for composite-decoded connectors.
int HwlAvdc_SetAgcMode(HWL_HANDLE avdc, uint32_t mode);
int HwlAvdc_GetAgcMode(HWL_HANDLE avdc, uint32_t* mode);
int HwlAvdc_SetAgcModeEx(HWL_HANDLE avdc, uint32_t mode, uint32_t gain);
int HwlAvdc_GetAgcModeEx(HWL_HANDLE avdc, uint32_t* mode, uint32_t* gain);
// Event callbacks: installing one starts the process's monitor thread and
// the handle's callback thread; a null callback stops the latter.
int HwlAvdc_InstallCallback(HWL_HANDLE avdc, HwlAvdcEventCallback callback, void* user_context);
int HwlAvdc_CallbackEvents(HWL_HANDLE avdc, uint32_t mask);
// 1 or 2: events reported; 4 or 8: silenced, for every instance of the process.
int HwlAvdc_MonitorControl(HWL_HANDLE avdc, uint32_t control);
int HwlAvdc_SetCallbackFreq(HWL_HANDLE avdc, uint32_t period_ms);
int HwlAvdc_GetCallbackFreq(HWL_HANDLE avdc, uint32_t* period_ms);
// 0, 1: channel lock 20 / 80 ms; 2: lock; 3: lock, or 2 for no signal; 4: status flag.
int HwlAvdc_GetSignalStatusExt(HWL_HANDLE avdc, uint32_t type, uint32_t* value);
// Debug calls of the component/VGA instance's ADC path.
int DbgAvdc_SetAlignCoef(HWL_HANDLE avdc, uint32_t filter_type, uint32_t size, uint16_t* coefficients);
int DbgAvdc_YPrPbDecimatorEnable(HWL_HANDLE avdc, uint32_t decimator, uint32_t value);
int DbgAvdc_GetYPrPbDecimatorEnable(HWL_HANDLE avdc, uint32_t decimator, uint32_t* value);

// The tuner path's input: the IF demodulator (VDEC instance only).
int Avdc_SetIfDemodInput(HWL_HANDLE avdc);
// The standard of the named instance of this process (0 when not open).
int Avdc_GetStandardInternal(HwlProcessContext* chip, uint32_t name, uint32_t* standard);

// ---- Configuration options ------------------------------------------------------------------

inline constexpr uint32_t HWL_AVDC_CONFIG_OPTION_HACTIVE = 18;
// One configuration request; the decimator words (non-zero: enable the
// component/VGA ADC decimator 0 or 1) are read by option 13 only.
struct HwlAvdcConfig {
  uint32_t option;
  uint32_t value;
  uint32_t decimator0;
  uint32_t decimator1;
};
static_assert(sizeof(HwlAvdcConfig) == 16 && offsetof(HwlAvdcConfig, decimator1) == 12);

// A plain set keeps the decimator setting of DbgAvdc_YPrPbDecimatorEnable.
int HwlAvdc_SetConfig(HWL_HANDLE avdc, uint32_t option, uint32_t value);
int HwlAvdc_SetConfigEx(HWL_HANDLE avdc, const HwlAvdcConfig* config);
int HwlAvdc_GetConfig(HWL_HANDLE avdc, uint32_t option, uint32_t* value);

// ---- SCART signal types and input detection -----------------------------------------------------

// Signal types: 1, 2, 4 pin 4 with pin 2, 1 or 3 as a two-pin input; 8 the
// SCART input with fast-blanking level 1024; 16 the SCART input itself;
// 32 no signal found (reported only).
inline constexpr int HWL_AVDC_ERROR_DETECT_TIMEOUT = 0x15000012;
inline constexpr int HWL_AVDC_ERROR_NO_INPUT_SIGNAL = 0x15000013;
int HwlAvdc_GetScartInputSignalType(HWL_HANDLE avdc, uint32_t mask, uint32_t* type);
int HwlAvdc_SetScartInputSignalType(HWL_HANDLE avdc, uint32_t type);
// Which of the connector's pins carry a signal: without wait the engine's
// scan is started and the monitor reports event 0x100 when it is done;
// with wait the call serves the engine itself until the scan ends.
int HwlAvdc_DetectInputSignal(HWL_HANDLE avdc, const HwlAvdcConnectorSetup* setup, uint32_t wait);

// ---- Parameter calls ------------------------------------------------------------------------

struct HwlAvdcVbiParam {
  uint32_t VbiLineMask;
  uint32_t GemStar;  // 0 or 1
  uint32_t VbiLineOffset;
};
static_assert(sizeof(HwlAvdcVbiParam) == 12);

struct HwlAvdcChromaThresholds {
  uint32_t HighChromaLevel;  // at most 0xFFFF
  uint32_t LowChromaLevel;
};
static_assert(sizeof(HwlAvdcChromaThresholds) == 8);

// selector: 1, 2, 4, 8 or 16 picks which delay is read or written.
struct HwlAvdcYcDelay {
  uint32_t selector;
  uint32_t delay;
};
static_assert(sizeof(HwlAvdcYcDelay) == 8);

struct HwlAvdcIfCoeffs {
  uint32_t coeff[3];
};
static_assert(sizeof(HwlAvdcIfCoeffs) == 12);

// ADC sample-rate indices.
inline constexpr uint32_t kAvdcAdcRateHz[2] = {55474000, 110948000};

int HwlAvdc_GetSMPTEFilterCoefficients(HWL_HANDLE avdc, int16_t* coefficients);  // 16 words
int HwlAvdc_SetSMPTEFilterCoefficients(HWL_HANDLE avdc, const uint16_t* coefficients);
int HwlAvdc_GetSMPTEFilterEnable(HWL_HANDLE avdc, uint32_t* smpte, uint32_t* chroma);
int HwlAvdc_SetSMPTEFilterEnable(HWL_HANDLE avdc, uint32_t smpte, uint32_t chroma);
int HwlAvdc_GetDecimatorCoeffs(HWL_HANDLE avdc, uint32_t* coefficients);  // 10 words
int HwlAvdc_SetDecimatorCoeffs(HWL_HANDLE avdc, const uint32_t* coefficients);
int HwlAvdc_GetHsyncStatus(HWL_HANDLE avdc, uint32_t* locked);
int HwlAvdc_SetHsyncLines(HWL_HANDLE avdc, uint32_t enable, uint32_t lines);
int HwlAvdc_GetVbiParam(HWL_HANDLE avdc, HwlAvdcVbiParam* param);
int HwlAvdc_SetVbiParam(HWL_HANDLE avdc, const HwlAvdcVbiParam* param);
int HwlAvdc_GetTBCTmGainAdj(HWL_HANDLE avdc, uint32_t* enable);
int HwlAvdc_SetTBCTmGainAdj(HWL_HANDLE avdc, uint32_t enable);
int HwlAvdc_GetLumaCoring(HWL_HANDLE avdc, uint32_t* enable);
int HwlAvdc_SetLumaCoring(HWL_HANDLE avdc, uint32_t enable);
int HwlAvdc_GetMotionSpeed(HWL_HANDLE avdc, uint32_t* level);
int HwlAvdc_SetMotionSpeed(HWL_HANDLE avdc, uint32_t level);  // 0..7
int HwlAvdc_GetPostFilter(HWL_HANDLE avdc, uint32_t* luma, uint32_t* chroma);
int HwlAvdc_SetPostFilter(HWL_HANDLE avdc, uint32_t luma, uint32_t chroma);
int HwlAvdc_GetChromaThresholds(HWL_HANDLE avdc, HwlAvdcChromaThresholds* thresholds);
int HwlAvdc_SetChromaThresholds(HWL_HANDLE avdc, const HwlAvdcChromaThresholds* thresholds);
// Comb filter 0..5 (the API's numbering; the engine's differs).
int HwlAvdc_GetCombFilter(HWL_HANDLE avdc, uint32_t* filter);
int HwlAvdc_SetCombFilter(HWL_HANDLE avdc, uint32_t filter);
int HwlAvdc_GetCombThreshold(HWL_HANDLE avdc, uint32_t* adj2d, uint32_t* nonadj2d, uint32_t* frame3d,
                             uint32_t* motion3d);
int HwlAvdc_SetCombThreshold(HWL_HANDLE avdc, uint32_t adj2d, uint32_t nonadj2d, uint32_t frame3d, uint32_t motion3d);
int HwlAvdc_GetNoiseReduction(HWL_HANDLE avdc, uint32_t* coring, uint32_t* chroma, uint32_t* luma);
int HwlAvdc_SetNoiseReduction(HWL_HANDLE avdc, uint32_t coring, uint32_t chroma, uint32_t luma);
int HwlAvdc_GetRegister(HWL_HANDLE avdc, uint32_t reg, uint32_t* value);
int HwlAvdc_SetRegister(HWL_HANDLE avdc, uint32_t reg, uint32_t value);
int HwlAvdc_GetAdcSampleRate(HWL_HANDLE avdc, uint32_t* index);
int HwlAvdc_SetAdcSampleRate(HWL_HANDLE avdc, uint32_t index);
int HwlAvdc_GetBlueSwitchMode(HWL_HANDLE avdc, uint32_t* mode, uint32_t* lock2unlock_ms, uint32_t* unlock2lock_ms,
                              uint32_t* colour);
int HwlAvdc_SetBlueSwitchMode(HWL_HANDLE avdc, uint32_t mode, uint32_t lock2unlock_ms, uint32_t unlock2lock_ms,
                              uint32_t colour);
int HwlAvdc_GetScartFBThresh(HWL_HANDLE avdc, uint32_t* active_fields, uint32_t* high_fields);
int HwlAvdc_SetScartFBThresh(HWL_HANDLE avdc, uint32_t active_fields, uint32_t high_fields);
int HwlAvdc_GetScartFBMode(HWL_HANDLE avdc, uint32_t* mode);
int HwlAvdc_SetScartFBMode(HWL_HANDLE avdc, uint32_t mode);
// 1 power save, 2 running (the values of HwlAvdc_SetLowPowerState).
int HwlAvdc_GetLowPowerState(HWL_HANDLE avdc, uint32_t* state);

// Kept so that older clients link: each answers at once.
int HwlAvdc_DownloadMicrocode(HWL_HANDLE avdc, const void* code, uint32_t bytes);
int HwlAvdc_SetHorizontalVideoScaler(HWL_HANDLE avdc, uint32_t value);
int HwlAvdc_GetHorizontalVideoScaler(HWL_HANDLE avdc, uint32_t* value);
int HwlAvdc_SetVerticalVideoScaler(HWL_HANDLE avdc, uint32_t value);
int HwlAvdc_GetVerticalVideoScaler(HWL_HANDLE avdc, uint32_t* value);
int HwlAvdc_SetStreamFormat(HWL_HANDLE avdc, uint32_t format);
int HwlAvdc_GetStreamFormat(HWL_HANDLE avdc, uint32_t* format);
int HwlAvdc_Reset(HWL_HANDLE avdc);
int HwlAvdc_SetSharpness(HWL_HANDLE avdc, uint32_t value);
int HwlAvdc_GetSharpness(HWL_HANDLE avdc, uint32_t* value);
int HwlAvdc_GetHVPLL(HWL_HANDLE avdc, uint32_t* value);
int HwlAvdc_GetSignal2NoiseEx(HWL_HANDLE avdc, uint32_t* value);  // writes 0
int HwlAvdc_SetVideoScramblingMode(HWL_HANDLE avdc, uint32_t mode);
int HwlAvdc_GetVideoScramblingMode(HWL_HANDLE avdc, uint32_t* mode);
int HwlAvdc_SetTBCSkewPause(HWL_HANDLE avdc, uint32_t value);
int HwlAvdc_SetTintEx(HWL_HANDLE avdc, uint32_t value);
int HwlAvdc_GetTintEx(HWL_HANDLE avdc, uint32_t* value);
int HwlAvdc_SetExtendQuickSnapReset(HWL_HANDLE avdc, uint32_t value);
int HwlAvdc_GetExtendQuickSnapReset(HWL_HANDLE avdc, uint32_t* value);
int HwlAvdc_ExtMsg(HWL_HANDLE avdc, void* request, void* reply);

// ---- Picture and VBI-window parameters --------------------------------------------------------
// Getters write the engine's reply words also when the command failed
// (zeros then); the setters of picture values take 0..255.

int HwlAvdc_GetSignalStatus(HWL_HANDLE avdc, uint32_t* status);
int HwlAvdc_GetSignal2Noise(HWL_HANDLE avdc, uint32_t* value);
int HwlAvdc_GetTint(HWL_HANDLE avdc, uint32_t* tint);
int HwlAvdc_SetTint(HWL_HANDLE avdc, uint32_t tint);
int HwlAvdc_GetContrast(HWL_HANDLE avdc, uint32_t* contrast);
int HwlAvdc_SetContrast(HWL_HANDLE avdc, uint32_t contrast);
int HwlAvdc_GetSaturation(HWL_HANDLE avdc, uint32_t* saturation);
int HwlAvdc_SetSaturation(HWL_HANDLE avdc, uint32_t saturation);
int HwlAvdc_GetBrightness(HWL_HANDLE avdc, uint32_t* brightness);
int HwlAvdc_SetBrightness(HWL_HANDLE avdc, uint32_t brightness);
int HwlAvdc_GetCrCbGains(HWL_HANDLE avdc, int32_t* cr, int32_t* cb);
int HwlAvdc_SetCrCbGains(HWL_HANDLE avdc, int32_t cr, int32_t cb);
int HwlAvdc_GetCrCbOffsets(HWL_HANDLE avdc, int32_t* cr, int32_t* cb);
int HwlAvdc_SetCrCbOffsets(HWL_HANDLE avdc, int32_t cr, int32_t cb);
int HwlAvdc_GetIFCoeffs(HWL_HANDLE avdc, HwlAvdcIfCoeffs* coeffs);
int HwlAvdc_SetIFCoeffs(HWL_HANDLE avdc, uint32_t coeff1, uint32_t coeff2, uint32_t coeff3);
int HwlAvdc_GetYC_Delay(HWL_HANDLE avdc, HwlAvdcYcDelay* delay);
int HwlAvdc_SetYC_Delay(HWL_HANDLE avdc, const HwlAvdcYcDelay* delay);
// The size pointers are not used; the start travels as the VBI parameter
// commands' first word.
int HwlAvdc_GetVbiVertical(HWL_HANDLE avdc, uint32_t* height, uint32_t* start);
int HwlAvdc_SetVbiVertical(HWL_HANDLE avdc, const uint32_t* height, const uint32_t* start);
int HwlAvdc_GetVbiHorizontal(HWL_HANDLE avdc, uint32_t* width, uint32_t* start);
int HwlAvdc_SetVbiHorizontal(HWL_HANDLE avdc, const uint32_t* width, const uint32_t* start);

// Prints every field of the handle's records (level 5); answers 0.
int DbgPrintInfo(HWL_HANDLE avdc);
