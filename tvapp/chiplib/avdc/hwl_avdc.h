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
