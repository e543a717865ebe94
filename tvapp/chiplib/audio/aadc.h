// The analogue TV-audio decoder (component 2): the chip-library face of the
// host-run sound demodulator engine. Name 1 (`HWL_AADC_0`) owns the engine,
// reached only through host-command records and its 10 ms monitor step;
// name 2 stands for an external sound path on the board (an AK5365
// converter and a TDA9850 stereo decoder on I2C) and only keeps records.
//
// Records: one `AadcInstance` per name in the frame block, shared by every
// process of the chip; per process one `AadcHandle` per name and the
// process area with the process's open count and the component mutex
// ("sys" + chip x 8 + 2, shared by every process, held around every engine
// call). Opens and closes run under the open lock ("ste" + chip x 8 + 2).
// Each handle record of name 1 runs a monitor thread that steps the engine
// every 10 ms and turns its answers into `InfoNotify` callbacks. Lock
// order: open lock, component mutex, handle mutex.
#pragma once

#include <cstddef>
#include <cstdint>

#include "tvapp/chiplib/audio/adec/adec_state.h"
#include "tvapp/chiplib/audio/audio_component.h"
#include "tvapp/chiplib/os/os_thread.h"

// ---- Values ---------------------------------------------------------------------------------

inline constexpr uint32_t HWL_AADC_1 = 2;  // the external sound path
inline constexpr uint32_t HWL_AADC_HW_AUDIO_DEMOD_TO_I2S = 1;
inline constexpr uint32_t HWL_AADC_INPUT_IF = 6;
inline constexpr uint32_t HWL_AADC_MODE_STEREO = 3;
inline constexpr uint32_t HWL_AADC_STANDARD_BTSC_NORTH_AMERICA = 1;
inline constexpr uint32_t HWL_AADC_SAMPLING_RATE_48_00_KHZ = 3;
inline constexpr uint32_t HWL_AADC_CLOCK_MULTIPLE_256 = 256;
inline constexpr uint32_t HWL_AADC_MUTE_ON = 1;
inline constexpr uint32_t HWL_AADC_MUTE_OFF = 0;
inline constexpr uint32_t HWL_AADC_INFO_STANDARD = 1;
inline constexpr uint32_t HWL_AADC_INFO_STATUS = 2;
inline constexpr uint32_t HWL_AADC_INFO_PILOT = 3;
inline constexpr uint32_t HWL_AADC_CONFIG_OPTION_VOLUME_RAMPING = 5;
inline constexpr uint32_t HWL_AADC_CONFIG_OPTION_SC1 = 8;
inline constexpr uint32_t HWL_AADC_CONFIG_OPTION_SC2 = 9;
inline constexpr uint32_t HWL_AADC_CONFIG_OPTION_PILOT = 10;
inline constexpr uint32_t HWL_AADC_CONFIG_OPTION_SAP = 11;

inline constexpr int HWL_ERROR_NEEDS_STREAMING = 17;
inline constexpr int HWL_ERROR_FEATURE_NOT_SUPPORTED = 25;
inline constexpr int HWL_ERROR_FIRMWARE = 31;

inline constexpr uint32_t kAadcTypeWord = 0x02000000;
inline constexpr uint32_t kAadcNoStandard = 21;  // the engine's "no standard"
inline constexpr uint32_t kAadcA2dOwner = 2;     // this component, as owner of an A2D converter
inline constexpr uint32_t kAadcPowerMask = 0x04000000;
inline constexpr uint32_t kAadcMonitorPeriodMs = 10;
inline constexpr uint32_t kAadcAlivePolls = 50;  // Start and Close wait for the monitor thread
// A waiting detection polls the monitor's result every 10 ms for up to
// 1.5 s: the standard decision takes about 0.8 s.
inline constexpr uint32_t kAadcDetectPollMs = 10;
inline constexpr uint32_t kAadcDetectPolls = 150;
// Flags of the instance.
inline constexpr uint32_t kAadcFlagMuted = 1u << 0;
inline constexpr uint32_t kAadcFlagAutoMute = 1u << 1;
inline constexpr uint32_t kAadcFlagRamping = 1u << 3;

// The external devices of name 2 on the chip's I2C bus 0 (write forms).
inline constexpr uint32_t kAadcAk5365Address = 0x26;
inline constexpr uint32_t kAadcTda9850Address = 0xB4;

// ---- Records ---------------------------------------------------------------------------------

// The shared record of a name (frame block), the record of name 1 first.
struct AadcInstance {
  uint32_t name;        // 1 or 2; 0 while free
  uint32_t mode;        // sharing mode of the first opener
  uint32_t index;       // 0 for name 1, 1 for name 2
  uint32_t open_count;  // over all processes; raised by Open, lowered by Close
  uint32_t streaming;
  uint32_t low_power;
  uint32_t input;            // 5..7; 6 the tuner's sound IF
  uint32_t by_input[8];      // [0] the output mode; [5], [6], [7] the A2D source of inputs 5, 6, 7
  uint32_t flags;            // bit 0 muted, bit 1 auto mute, bit 3 volume ramping
  uint32_t volume;           // 0..255
  uint32_t mute_threshold;   // low half bits 0-15, high half bits 16-31
  uint32_t ramping_period;   // 0..255
  uint32_t i2s_format;       // format code
  uint32_t i2s_word_length;  // word-length code
  uint64_t event_time[3];    // by info kind - 1, in time-base counts
  uint32_t info_value[3];    // the status word (kind 2), the detected standard (kind 1), the pilot offset (kind 3)
  uint32_t reserved[8];
};
static_assert(sizeof(AadcInstance) == kHwlFramexAadc.record_bytes);
static_assert(offsetof(AadcInstance, open_count) == 12, "the word the kernel's clean-up of a dead process lowers");
static_assert(offsetof(AadcInstance, by_input) == 28 && offsetof(AadcInstance, flags) == 60);
static_assert(offsetof(AadcInstance, event_time) == 84 && offsetof(AadcInstance, info_value) == 108);

// (user data, 0x20000 | instance index, info kind, the info value word).
using HwlAadcInfoCallback = void (*)(void* user, uint32_t instance, uint32_t kind, uint32_t* value);

struct AadcNotifySlot {
  HwlAadcInfoCallback callback;
  uint32_t kind;
  void* user;
};
static_assert(sizeof(AadcNotifySlot) == 12);

// The handle record (per process and name); HWL_HANDLE points to it.
struct AadcHandle {
  uint32_t mutex;       // the handle mutex (unnamed), made at the first open
  uint32_t open_count;  // opens through this record
  uint32_t type_word;   // 0x02000000; 0 once the last open is closed
  AadcInstance* instance;
  AadcInstance* instances;  // the pair in the frame block
  HwlProcessContext* context;
  uint32_t connected;
  uint32_t enabled_mask;  // bits 0..2: info kinds 1..3
  AadcNotifySlot slot[3];
  uint64_t delivered[3];  // the event time last delivered, by kind
  VyrCore_TaskId thread;  // the monitor thread
  uint32_t run;           // 1 while the monitor thread is to run
  uint32_t alive;         // 1 while the monitor thread runs
};
static_assert(sizeof(AadcHandle) == 104 && offsetof(AadcHandle, slot) == 32 && offsetof(AadcHandle, thread) == 92);

struct AadcProcessArea {
  AadcHandle handle[2];  // by name - 1
  uint32_t open_count;   // opens of any name in this process
  uint32_t mutex;        // the component mutex
};
static_assert(sizeof(AadcProcessArea) <= kHwlAadcProcess.bytes);

// Only the flags word (the seventh) is read.
struct AadcInitParams {
  uint32_t words[6];
  uint32_t flags;  // bit 0 auto mute, bit 1 refused, bit 2 volume ramping
};
static_assert(offsetof(AadcInitParams, flags) == 24);

inline AadcProcessArea* Aadc_ProcessArea(HwlProcessContext* context) {
  return HwlAudioProcessArea<AadcProcessArea>(context, kHwlAadcProcess);
}
inline AadcInstance* Aadc_Instances(HWLFramex* frame) {
  return HwlAudioSharedRecord<AadcInstance>(frame, kHwlFramexAadc, 0);
}
constexpr uint32_t AadcOpenLockKey(uint32_t chip) { return HwlAudioOpenCloseKey(chip, kHwlAadcKeyNumber); }
constexpr uint32_t AadcComponentKey(uint32_t chip) { return HwlAudioSystemKey(chip, kHwlAadcKeyNumber); }

// ---- Life cycle, engine door and notifications ----------------------------------------------------
//
// Every call but Open checks its handle (non-null, type word 0x02000000, a
// context with a frame block) and answers 3 after "<call>: Invalid handle".

int HwlAadc_Open(HWL_HANDLE* handle, HwlProcessContext* context, uint32_t name, uint32_t mode, uint32_t* exist,
                 const AadcInitParams* init);
int HwlAadc_Close(HWL_HANDLE handle);
// Party type 11 (I2S input) or 12 (I2S output).
int HwlAadc_Connect(HWL_HANDLE handle, uint32_t type, HWL_HANDLE party);
int HwlAadc_Disconnect(HWL_HANDLE handle, uint32_t type, HWL_HANDLE party);
int HwlAadc_StartTransfer(HWL_HANDLE handle, uint32_t kind);
int HwlAadc_StopTransfer(HWL_HANDLE handle, uint32_t kind);
// 0; 29 in low power; 31 when the engine refuses. The caller holds the
// component mutex.
int Aadc_SendHostCommand(HWL_HANDLE handle, AadcHostCommand* command);
// The same under the component mutex, for debugging tools.
int DbgAadc_SendHostCommand(HWL_HANDLE handle, AadcHostCommand* command);
int HwlAadc_SetLowPowerState(HWL_HANDLE handle, uint32_t state);
int Aadc_PMNotifier(HWL_HANDLE handle, uint32_t event);
int Aadc_GetInstanceName(HWL_HANDLE handle, uint32_t* name);
int HwlAadc_InfoNotify(HWL_HANDLE handle, HwlAadcInfoCallback callback, void* user, uint32_t mask);
int HwlAadc_InfoFilter(HWL_HANDLE handle, uint32_t mask);
int HwlAadc_InfoGet(HWL_HANDLE handle, uint32_t kind, uint32_t** value);
int HwlAadc_DownloadMicrocode(HWL_HANDLE handle);
int DbgAadc_PrintStatus(HWL_HANDLE handle);

// ---- Settings, detection, configuration, external codecs, debugging ------------------------------

int HwlAadc_SetInput(HWL_HANDLE handle, uint32_t input);
int HwlAadc_GetInput(HWL_HANDLE handle, uint32_t* input);
int HwlAadc_SetStandard(HWL_HANDLE handle, uint32_t standard);
int HwlAadc_GetStandard(HWL_HANDLE handle, uint32_t* standard);
int HwlAadc_DetectStandardEx1(HWL_HANDLE handle, uint32_t* standard, uint32_t mode, uint32_t wait);
int HwlAadc_DetectStandardEx(HWL_HANDLE handle, uint32_t* standard, uint32_t ignored, uint32_t wait);
int HwlAadc_DetectStandard(HWL_HANDLE handle, uint32_t* standard);
int HwlAadc_SetSamplingRate(HWL_HANDLE handle, uint32_t rate, uint32_t clock_multiple);
int HwlAadc_GetSamplingRate(HWL_HANDLE handle, uint32_t* rate);
int HwlAadc_SetVolume(HWL_HANDLE handle, uint32_t volume, uint32_t unused1, uint32_t unused2);
int HwlAadc_GetVolume(HWL_HANDLE handle, uint32_t* volume, uint32_t* unused1, uint32_t* unused2);
int HwlAadc_Mute(HWL_HANDLE handle, uint32_t on, uint32_t unused);
int HwlAadc_SetMode(HWL_HANDLE handle, uint32_t mode);
int HwlAadc_GetMode(HWL_HANDLE handle, uint32_t* mode);
int HwlAadc_SetVolumeRamping(HWL_HANDLE handle, uint32_t period);
int HwlAadc_GetVolumeRamping(HWL_HANDLE handle, uint32_t* period);
int HwlAadc_SetMuteThreshold(HWL_HANDLE handle, uint32_t threshold);
int HwlAadc_GetMuteThreshold(HWL_HANDLE handle, uint32_t* threshold);
int HwlAadc_SetConfig(HWL_HANDLE handle, uint32_t option, uint32_t value);
int HwlAadc_GetConfig(HWL_HANDLE handle, uint32_t option, uint32_t* value);
int HwlAadc_SetupI2SPort(HWL_HANDLE handle, uint32_t format, uint32_t unused, uint32_t word_length);
int HwlAadc_AK5365Init(HWL_HANDLE handle, uint32_t input);
int HwlAadc_TDA9850Init(HWL_HANDLE handle);
// One two-byte write {register, value} to the AK5365: 0, or 22.
int Aadc_I2cWriteRegister(uint32_t bus, uint8_t reg, uint8_t value);
int DbgAadc_SetRegister(HWL_HANDLE handle, uint32_t offset, uint32_t value);
int DbgAadc_GetRegister(HWL_HANDLE handle, uint32_t offset, uint32_t* value);
int DbgAadc_SetFIRCoef(HWL_HANDLE handle, uint32_t bank, uint32_t count, const uint16_t* coefficients);
int DbgAadc_SetFreqSweep(HWL_HANDLE handle, uint32_t freq, uint32_t range, uint32_t step, uint32_t wait);
int DbgAadc_SetOvermodulation(HWL_HANDLE handle, uint32_t mode);

// ---- Shared between the two halves of the component -------------------------------------------------

// An entry's view of a valid handle.
struct AadcView {
  AadcHandle* handle;
  AadcInstance* instance;
  HwlProcessContext* context;
  AadcProcessArea* area;
  uint32_t chip;
  uint32_t name;
};
// Validates the handle ("Aadc_GetContexts: Invalid process instance"); on
// failure prints "<caller>: Invalid handle" when `caller` is given.
bool Aadc_GetContexts(HWL_HANDLE handle, AadcView* view, const char* caller);
// A host command {id, p0..p3}; the replies in `reply` when given.
int Aadc_Command(HWL_HANDLE handle, uint32_t id, uint32_t p0 = 0, uint32_t p1 = 0, uint32_t p2 = 0, uint32_t p3 = 0,
                 AadcHostCommand* reply = nullptr);
// Configuration option `option` read with the component mutex held.
int Aadc_GetConfigLocked(const AadcView& v, uint32_t option, uint32_t* value);
// The engine's input kind and source of the instance's input.
inline uint32_t Aadc_InputKind(const AadcInstance* i) { return i->input == 5 || i->input == 7 ? 2 : 1; }
inline bool Aadc_InputUsesA2d(const AadcInstance* i) { return i->input == 5 || i->input == 7; }
inline uint32_t Aadc_InputSource(const AadcInstance* i) { return i->input < 8 ? i->by_input[i->input] : 0; }
