// The front-end component (component 24): the interface through which board
// control tunes the set and the tuning server reaches the tuner and the
// demodulator. An instance (name 0 the in-band receiver, 1 the out-of-band
// receiver, 2 the in-band receiver without an ADC of its own) is opened on
// the tuner and demodulator framework, connected to the component that
// takes its output, tuned, and started and stopped with the chip's ADC
// configured for it. A status thread per process reports lock and loss of
// lock to a registered callback; power control, the driver's configuration
// and status items, register and tuner I2C access and the AGC noise test
// mode complete it.
//
// State lives in two places: the chip-wide `FeContext` in the chip's frame
// block (seen by every process of the chip), and the per-process
// `FeProcessContext` inside the `HwlProcessContext`, which holds the handle
// records, the locks and the status thread. The process lock is a named
// mutex shared by every process of the chip; it guards the chip-wide
// records too. Lock order: the process lock, then the instance lock.
//
// Results: 0, the chip library's common codes, the small codes the entries
// name below and 0x18000005 for a failed call into the framework.
#pragma once

#include <cstddef>
#include <cstdint>

#include "hwaccess/uapi/hwl_framex.h"
#include "tvapp/chiplib/fw/hwl_context.h"
#include "tvapp/chiplib/frontend/scd/scd.h"
#include "tvapp/chiplib/os/os_thread.h"

// ---- Codes -----------------------------------------------------------------------------

inline constexpr uint32_t kFeTypeWord = 0x18000000;
inline constexpr int HWL_FE_ERROR_FRAMEWORK = 0x18000005;  // a call into the framework failed
inline constexpr int HWL_FE_ERROR_BAD_COMPONENT = 2;
inline constexpr int HWL_FE_ERROR_RANGE = 7;
inline constexpr int HWL_FE_ERROR_NOT_CONNECTED = 15;
inline constexpr int HWL_FE_ERROR_STILL_CONNECTED = 16;
inline constexpr int HWL_FE_ERROR_NOT_STARTED = 17;
inline constexpr int HWL_FE_ERROR_STILL_STARTED = 18;
inline constexpr int HWL_FE_ERROR_ADC = 23;  // ADC claim or release, or the AGC noise generator
inline constexpr int HWL_FE_ERROR_NOT_INITIALIZED = 26;
inline constexpr int HWL_FE_ERROR_WRONG_STATE = 27;
inline constexpr int HWL_FE_ERROR_NOT_SUPPORTED = 28;

inline constexpr uint32_t kFeNames = 3;

// Instance states.
inline constexpr uint32_t FE_STATE_FREE = 0;
inline constexpr uint32_t FE_STATE_OPENED = 1;
inline constexpr uint32_t FE_STATE_INITIALISED = 2;
inline constexpr uint32_t FE_STATE_CONNECTED = 4;
inline constexpr uint32_t FE_STATE_STARTED = 8;

// Power words.
inline constexpr uint32_t FE_POWER_ON = 31;
inline constexpr uint32_t FE_POWER_OFF = 0;

// Events of the notification callback (bits of the mask).
inline constexpr uint32_t FE_EVENT_STARTED = 1;
inline constexpr uint32_t FE_EVENT_NONE = 2;
inline constexpr uint32_t FE_EVENT_LOCKED = 4;
inline constexpr uint32_t FE_EVENT_UNLOCKED = 8;

// Last reported lock state.
inline constexpr uint32_t FE_LOCK_NONE = 0;
inline constexpr uint32_t FE_LOCK_LOCKED = 1;
inline constexpr uint32_t FE_LOCK_UNLOCKED = 2;

// Configuration items 32..47 and status items 20..32 (the driver's items
// plus 32 and 20).
inline constexpr uint32_t HWL_FE_SCD_CONFIG_ITEM_FIRST = 32;
inline constexpr uint32_t HWL_FE_SCD_CONFIG_ITEM_LAST = 47;
inline constexpr uint32_t HWL_FE_SCD_STATUS_ITEM_FIRST = 20;
inline constexpr uint32_t HWL_FE_SCD_STATUS_ITEM_LAST = 32;
inline constexpr uint32_t HWL_FE_SCD_STATUS_ITEM__FAT = 29;
inline constexpr uint32_t HWL_FE_SCD_STATUS_ITEM__FDC = 30;

// The notification callback: (context value, event, user value). The
// start notification passes the handle, the status thread the
// `FeProcessContext` of the notifying name's handle record.
using HwlFeConfigCallback = void (*)(HWL_HANDLE fe, uint32_t event, void* user);

// ---- Chip-wide records (in the frame block) ------------------------------------------------

struct FeInstance {
  uint32_t open_count;  // opens of this name by all processes
  uint32_t name;
  uint32_t mode;  // sharing mode of the first opener
  uint32_t state;
  uint32_t frequency;  // Hz, the last tuned successfully
  uint32_t connected;  // the component given to Connect, 0 after Disconnect
  uint32_t adc;        // 0, 1 or 3
  SCD_HANDLE receiver;
  uint32_t format;  // the demodulator's modulation format code
};
static_assert(sizeof(FeInstance) == 36);
static_assert(offsetof(FeInstance, receiver) == 28 && offsetof(FeInstance, format) == 32);

struct FeContext {
  FeInstance instance[kFeNames];
  uint32_t power;      // 31 powered, 0 powered down
  uint32_t reset;      // 0 at an instance's first open and at its close
  uint32_t agc_noise;  // 1 while the AGC noise generator is on
};
static_assert(sizeof(FeContext) == 3 * 36 + 12);
static_assert(offsetof(FeContext, power) == 108 && offsetof(FeContext, agc_noise) == 116);
static_assert(sizeof(FeContext) == kHwlFramexFe.record_bytes);

// ---- Per-process records (in the process context) ------------------------------------------

struct FeProcessContext;

// The handle record.
struct FeProcessInstance {
  uint32_t name;
  uint32_t type_word;   // kFeTypeWord while in use
  uint32_t open_count;  // opens of this name in this process
  HwlProcessContext* context;
  FeProcessContext* process;
  uint32_t lock;  // unnamed mutex, made at the first open of the name in the process
  HwlFeConfigCallback callback;
  uint32_t event_mask;
  void* user;
  volatile uint32_t last_lock;  // FE_LOCK_*
};
static_assert(sizeof(FeProcessInstance) == 40);
static_assert(offsetof(FeProcessInstance, type_word) == 4 && offsetof(FeProcessInstance, last_lock) == 36);

struct FeProcessContext {
  uint32_t open_count;  // front-end opens of any name in this process
  FeProcessInstance instance[kFeNames];
  uint32_t lock;  // named: 0x68776CC0 plus the chip's PCI device id
  VyrCore_TaskId thread;
  volatile uint32_t running;
  volatile uint32_t ended;
  volatile uint32_t period_ms;
};
static_assert(sizeof(FeProcessContext) == 4 + 3 * 40 + 5 * 4);
static_assert(offsetof(FeProcessContext, lock) == 124 && offsetof(FeProcessContext, period_ms) == 140);
static_assert(sizeof(FeProcessContext) == kHwlFeProcessBytes);

constexpr uint32_t FeProcessLockKey(uint32_t device_id) { return 0x68776CC0u + device_id; }

// The power and reset record.
struct HwlFePowerResetControl {
  uint32_t reset;
  uint32_t power;
};
static_assert(sizeof(HwlFePowerResetControl) == 8);

// ---- Instances and tuning ------------------------------------------------------------------

// mode: 0 shared, 1 exclusive. *exists: 0 when this call opened the
// instance chip-wide, 1 when it joined.
int HwlFe_Open(HWL_HANDLE* handle, HwlProcessContext* context, uint32_t name, uint32_t mode, uint32_t* exists);
int HwlFe_OpenEx(HWL_HANDLE* handle, HwlProcessContext* context, uint32_t name, uint32_t mode, const void* init_values,
                 uint32_t* exists);
int HwlFe_Close(HWL_HANDLE fe);
int HwlFe_Init(HWL_HANDLE fe);
// component: 19 the TS input, 8 the analogue video decoder, 2 the
// analogue audio decoder.
int HwlFe_Connect(HWL_HANDLE fe, uint32_t component, HWL_HANDLE destination, uint32_t format);
int HwlFe_Disconnect(HWL_HANDLE fe, uint32_t component, HWL_HANDLE connected);
int HwlFe_Acquire(HWL_HANDLE fe, uint32_t frequency_khz);
int HwlFe_Start(HWL_HANDLE fe);
int HwlFe_Stop(HWL_HANDLE fe);
int HwlFe_StartScan(HWL_HANDLE fe, uint32_t a, uint32_t b, uint32_t c, uint32_t d, uint32_t e, uint32_t f);
int HwlFe_GetStatus(HWL_HANDLE fe, uint32_t item, void* status);
int HwlFe_SetADC(HWL_HANDLE fe, uint32_t adc);
int HwlFe_GetADC(HWL_HANDLE fe, uint32_t* adc);
int HwlFe_SetModulationFormat(HWL_HANDLE fe, uint32_t format);
int HwlFe_GetVersion(HWL_HANDLE fe, uint32_t kind, ScdVersion* version);
int Fe_GetInstanceName(HWL_HANDLE fe, uint32_t* name);

// ---- Lock notification ---------------------------------------------------------------------

int HwlFe_SetConfigCallback(HWL_HANDLE fe, uint32_t event_mask, HwlFeConfigCallback callback, void* user);
int HwlFe_SetCallbackFreq(HWL_HANDLE fe, uint32_t period_ms);
int HwlFe_GetCallbackFreq(HWL_HANDLE fe, uint32_t* period_ms);
// The status thread of the process (its argument: the handle that created it).
void Fe_CallbackFreqThread_Scd(void* handle);

// ---- Power, items, register access, AGC noise ------------------------------------------------

int HwlFe_SetPowerResetControl(HWL_HANDLE fe, const void* record);
int HwlFe_GetPowerResetControl(HWL_HANDLE fe, void* record);
// The power-management notifier of the component table: 1 power down,
// 2 power up. Always answers 0 (the notification has no result).
int Fe_PMNotifier(HWL_HANDLE fe, uint32_t command);
int HwlFe_SetExtendedConfig(HWL_HANDLE fe, uint32_t item, uint32_t size, void* data);
int HwlFe_GetExtendedStatus(HWL_HANDLE fe, uint32_t item, uint32_t size, void* data);
int HwlFe_WriteFeReg(HWL_HANDLE fe, uint32_t aperture, uint32_t reg, uint32_t length, uint8_t* data);
int HwlFe_ReadFeReg(HWL_HANDLE fe, uint32_t aperture, uint32_t reg, uint32_t length, uint8_t* data);
int HwlFe_WriteTunerI2C(uint32_t address, uint32_t sub_address, uint32_t sub_length, uint32_t length, uint8_t* data);
int HwlFe_ReadTunerI2C(uint32_t address, uint32_t sub_address, uint32_t sub_length, uint32_t length, uint8_t* data);
int HwlFe_EnableAGCNoise(HWL_HANDLE fe);
int HwlFe_DisableAGCNoise(HWL_HANDLE fe);
