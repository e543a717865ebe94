// The compressed-audio decoder (component 5): the chip's decoding engine for
// MPEG audio and AC-3. It reads compressed audio from an audio input FIFO
// fed by the stream interface and delivers PCM to the mixers, the I2S
// outputs and the S/PDIF outputs.
//
// Layers: the engine's parameter memory and command handshake (adc_engine.cpp),
// instances, connections, start and stop with the frame-lock monitor
// (adc.cpp), settings and status (adc_settings.cpp), and the event
// callbacks and notifications (adc_events.cpp).
#pragma once

#include <cstddef>
#include <cstdint>
#include <mutex>

#include "tvapp/chiplib/audio/ap.h"
#include "tvapp/chiplib/audio/audio_component.h"

// ---- Results -------------------------------------------------------------------------------------

inline constexpr int HWL_ADC_ERROR_CONFLICT = 23;  // already started or registered; not while started
inline constexpr int HWL_ADC_ERROR_MONITOR = 27;   // the frame-lock monitor did not start or stop
inline constexpr int HWL_ADC_ERROR_FORMAT = 4;     // format or stream kind not served
inline constexpr int HWL_ADC_ERROR_AUDIO_MODE = HwlComponentResult(HWL_ADC, 2);
inline constexpr int HWL_ADC_ERROR_COMP_MODE = HwlComponentResult(HWL_ADC, 3);
inline constexpr int HWL_ADC_ERROR_CHANNEL_SELECT = HwlComponentResult(HWL_ADC, 4);
inline constexpr int HWL_ADC_ERROR_STREAM_TYPE = HwlComponentResult(HWL_ADC, 5);
inline constexpr int HWL_ADC_ERROR_PAUSED = HwlComponentResult(HWL_ADC, 6);
inline constexpr int HWL_ADC_ERROR_NOT_STARTED = HwlComponentResult(HWL_ADC, 7);
inline constexpr int HWL_ADC_ERROR_ENGINE = HwlComponentResult(HWL_ADC, 8);
inline constexpr int HWL_ADC_ERROR_EVENT = HwlComponentResult(HWL_ADC, 9);
inline constexpr int HWL_ADC_ERROR_NO_LOCK = HwlComponentResult(HWL_ADC, 0x0A);
static_assert(HWL_ADC_ERROR_ENGINE == 0x05000008);

// ---- Events --------------------------------------------------------------------------------------

inline constexpr uint32_t HWL_ADC_PTS_EXTRACTED = 0x1;
inline constexpr uint32_t HWL_ADC_RATE_CHANGED = 0x2;
inline constexpr uint32_t HWL_ADC_EVENT_UNSUPPORTED = 0x4;
inline constexpr uint32_t HWL_ADC_TYPE_CHANGED = 0x8;
inline constexpr uint32_t HWL_ADC_FRAME_HEADER = 0x10;

// ---- Registers and parameters ---------------------------------------------------------------------

inline constexpr uint32_t kAdcParamReg = 0x24A0;    // parameter access
inline constexpr uint32_t kAdcCommandReg = 0x25DC;  // commands 4-2, ack 5, S/PDIF 6, output 7, lock 29
inline constexpr uint32_t kAdcRunReg = 0x240C;      // bit 18 run, bit 19 elementary stream
inline constexpr uint32_t kAdcIrqReg = 0x241C;      // bit 17 rate change, 0x4000 PTS, 0x400 header
inline constexpr uint32_t kAdcRateReg = 0x25D4;     // bits 16-12 the rate code (31 follow the stream)
inline constexpr uint32_t kAdcKindReg = 0x25D0;     // bits 31-30 the stream kind (0 AC-3, 1 MPEG)
inline constexpr uint32_t kAdcHeaderReg = 0x25D8;   // frame header, bit 31 valid
inline constexpr uint32_t kAdcPesReg = 0x2540;      // PES header flags, bits 31-24 the stream id
inline constexpr uint32_t kAdcSyncReg = 0x24A8;
inline constexpr uint32_t kAdcFormatReg = 0x2414;
inline constexpr uint32_t kAdcParamCount = 1024;
inline constexpr uint32_t kAdcParamMode = 448;
inline constexpr uint32_t kAdcParamLevels = 449;
inline constexpr uint32_t kAdcParamControl = 450;
inline constexpr uint32_t kAdcParamVolume = 451;
inline constexpr uint32_t kAdcParamAc3Info = 454;  // 454-457

// ---- Records ------------------------------------------------------------------------------------

// State flags (word 3 of the shared record).
inline constexpr uint32_t kAdcPaused = 0x1;
inline constexpr uint32_t kAdcFormatSet = 0x2;
inline constexpr uint32_t kAdcStarted = 0x4;
inline constexpr uint32_t kAdcSyncOn = 0x8;

// Connection bits.
inline constexpr uint32_t kAdcToMixer1 = 0x1;
inline constexpr uint32_t kAdcToSpdif1 = 0x2;
inline constexpr uint32_t kAdcToSpdif2 = 0x4;
inline constexpr uint32_t kAdcToI2so1 = 0x8;
inline constexpr uint32_t kAdcToI2so2 = 0x10;
inline constexpr uint32_t kAdcFromSiChain1 = 0x20;  // stream-interface link, option 1
inline constexpr uint32_t kAdcToMixer2 = 0x40;
inline constexpr uint32_t kAdcFromSiChain2 = 0x80;  // stream-interface link, option 0

// The shared record of an instance name (frame block; the kernel's clean-up
// clears words 0-5, 12 and 14 and sets standby at the last release).
struct AdcSharedRecord {
  uint32_t name;  // 0 = free
  uint32_t sharing;
  uint32_t open_count;
  uint32_t state;
  uint32_t connections;
  uint32_t link_count;  // stream-interface links made
  uint32_t levels;      // first << 16 | second
  uint32_t volume;      // 0..1000
  uint32_t sync_threshold;
  uint32_t stream_type;  // 0, 256 AC-3, 512 MPEG
  uint32_t audio_mode;
  uint32_t channel_select;
  uint32_t pts_offset;
  uint32_t standby;
  uint32_t sw_detect;
};
static_assert(sizeof(AdcSharedRecord) == kHwlFramexAdc.record_bytes);
static_assert(offsetof(AdcSharedRecord, open_count) == 4 * kHwlAdcRefCountWord);
static_assert(offsetof(AdcSharedRecord, pts_offset) == 48 && offsetof(AdcSharedRecord, standby) == 52);

struct HwlAdcStreamStatus {
  uint32_t w[19];
};
static_assert(sizeof(HwlAdcStreamStatus) == 76);

using HwlAdcEventCallback = void (*)(HWL_HANDLE handle, uint32_t events, void* user);
using HwlAdcEventCallbackEx = void (*)(void* user, uint32_t events, void* second_user);
using HwlAdcStreamStatusCallback = void (*)(HWL_HANDLE handle, uint32_t type, HwlAdcStreamStatus* status, void* user);
using HwlAdcLockCallback = void (*)(HWL_HANDLE handle, void* user, uint32_t* payload, void* unused);

// The handle record (per process and name); HWL_HANDLE points to it.
struct AdcHandle {
  HwlAudioHandleHead head;  // name, open count, instance lock, context
  uint32_t connections;
  uint32_t type_word;  // 0x05000000
  void* event_callback;
  void* event_user;
  uint32_t event_mask;
  void* event_user2;
  uint32_t two_word;
  void* monitor_thread;
  uint32_t monitor_event;
  volatile uint32_t monitor_running;
  void* work_buffer;  // held by the process that made the first open
  HwlAdcStreamStatusCallback status_callback;
  void* status_user;
  HwlAdcLockCallback loss_callback;
  void* loss_user;
  HwlAdcLockCallback lock_callback;
  void* lock_user;
  uint32_t unlock_count;
};
static_assert(sizeof(AdcHandle) == 88);
static_assert(offsetof(AdcHandle, type_word) == 20 && offsetof(AdcHandle, work_buffer) == 56);

struct AdcProcessArea {
  AdcHandle handle[2];
  uint32_t mutex;  // the process lock (named, shared by the chip's processes)
  uint32_t open_count;
};
static_assert(sizeof(AdcProcessArea) == kHwlAdcProcess.bytes);

inline AdcProcessArea* Adc_ProcessArea(HwlProcessContext* context) {
  return HwlAudioProcessArea<AdcProcessArea>(context, kHwlAdcProcess);
}
inline AdcSharedRecord* Adc_SharedRecord(HWLFramex* frame, uint32_t name) {
  return HwlAudioSharedRecord<AdcSharedRecord>(frame, kHwlFramexAdc, name - 1);
}
constexpr uint32_t AdcMutexKey(uint32_t chip) { return HwlAudioMutexKey(kHwlAdcMutexByte, chip); }

// What an entry works on: the handle, its process context, the process's
// area, the name's shared record, the chip and the name.
using AdcView = HwlAudioView<AdcHandle, AdcProcessArea, AdcSharedRecord>;
// Fills the view of a valid handle: HWL_OK, or HWL_ERROR_INVALID_HANDLE.
inline int Adc_ViewOf(HWL_HANDLE h, AdcView* out) {
  return HwlAudioHeadView(h, HWL_ADC, 1, 2, Adc_ProcessArea, Adc_SharedRecord, out) ? HWL_OK : HWL_ERROR_INVALID_HANDLE;
}
// The decoder's volume slot in the configuration store.
constexpr uint32_t AdcVolumeSlot(uint32_t name) { return 5 * name + 507; }
static_assert(AdcVolumeSlot(1) == 512);

// ---- The engine: parameter memory and command handshake ----------------------------------------------
//
// 1 on success, 0 on failure. Every access holds the chip's engine lock,
// which serialises the register sequences of all threads of the process;
// a caller that needs several accesses as one (read, change, write) holds
// the engine mutex across them.
int Adc_WriteParam(uint32_t chip, uint32_t value, uint32_t parameter, uint32_t byte_mask);
int Adc_ReadParam(uint32_t chip, uint32_t parameter, uint32_t* value);
void Adc_Delay(uint32_t chip, uint32_t count);
int Adc_EngineCommand(uint32_t chip, uint32_t command);
int Adc_SetAudioModeParam(uint32_t chip, uint32_t stream_type, uint32_t mode, uint32_t name);

// The engine mutex of a chip (recursive: the engine's entries call each
// other), held with a std::lock_guard.
std::recursive_mutex& Adc_EngineMutex(uint32_t chip);

// ---- Instances, connections, streaming -----------------------------------------------------------------

int HwlAdc_Open(HWL_HANDLE* handle, HwlProcessContext* context, uint32_t name, uint32_t mode, uint32_t* exists);
int HwlAdc_Close(HWL_HANDLE handle);
int HwlAdc_Connect(HWL_HANDLE handle, uint32_t type, HWL_HANDLE destination);
int HwlAdc_Disconnect(HWL_HANDLE handle, uint32_t type, HWL_HANDLE destination);
int AdcSetConnect(HWL_HANDLE adc, HWL_HANDLE si, uint32_t component, uint32_t connect, uint32_t* fifo_index);
int Adc_GetInstanceName(HWL_HANDLE handle, uint32_t* name);
int HwlAdc_Start(HWL_HANDLE handle);
int HwlAdc_Stop(HWL_HANDLE handle);
void Adc_PMNotifier(HWL_HANDLE handle, uint32_t command);
int Adc_InitEngine(uint32_t chip, uint32_t name, uint32_t work_offset, uint32_t device_code);
void Adc_ResetEngine(uint32_t chip, uint32_t name, uint32_t device_code);

// ---- Settings and status -------------------------------------------------------------------------------

int HwlAdc_SetAudioMode(HWL_HANDLE handle, uint32_t mode);
int HwlAdc_GetAudioMode(HWL_HANDLE handle, uint32_t* mode);
int HwlAdc_SetAc3CompMode(HWL_HANDLE handle, uint32_t mode);
int HwlAdc_GetAc3CompMode(HWL_HANDLE handle, uint32_t* mode);
int HwlAdc_SetAc3ChannelSelect(HWL_HANDLE handle, uint32_t select);
int HwlAdc_GetAc3ChannelSelect(HWL_HANDLE handle, uint32_t* select);
int HwlAdc_SetChannelLevels(HWL_HANDLE handle, uint32_t first, uint32_t second);
int HwlAdc_GetChannelLevels(HWL_HANDLE handle, uint32_t* first, uint32_t* second);
int HwlAdc_SetVolume(HWL_HANDLE handle, uint32_t level);
int HwlAdc_GetVolume(HWL_HANDLE handle, uint32_t* level);
int HwlAdc_SetControlByte(HWL_HANDLE handle, uint32_t value);
int HwlAdc_GetControlByte(HWL_HANDLE handle, uint32_t* value);
int HwlAdc_SetOutputMute(HWL_HANDLE handle, uint32_t mute);
int HwlAdc_GetOutputMute(HWL_HANDLE handle, uint32_t* mute);
int HwlAdc_SetSpdifMode(HWL_HANDLE handle, uint32_t on);
int HwlAdc_GetSpdifMode(HWL_HANDLE handle, uint32_t* on);
int HwlAdc_SetSyncControl(HWL_HANDLE handle, uint32_t on);
int HwlAdc_GetSyncControl(HWL_HANDLE handle, uint32_t* on);
int HwlAdc_GetSyncStatus(HWL_HANDLE handle, uint32_t* status);
int HwlAdc_SetSyncThreshold(HWL_HANDLE handle, uint32_t value);
int HwlAdc_GetSyncThreshold(HWL_HANDLE handle, uint32_t* value);
int HwlAdc_SetPtsOffset(HWL_HANDLE handle, uint32_t value);
int HwlAdc_GetPtsOffset(HWL_HANDLE handle, uint32_t* value);
int HwlAdc_SetInputFormat(HWL_HANDLE handle, uint32_t format);
int HwlAdc_GetInputFormat(HWL_HANDLE handle, uint32_t* type);
int HwlAdc_StoreSettings(HWL_HANDLE handle, uint32_t flags, uint32_t reset);
int HwlAdc_RetrieveSettings(HWL_HANDLE handle, uint32_t flags);
int HwlAdc_Pause(HWL_HANDLE handle);
int HwlAdc_Resume(HWL_HANDLE handle);
int HwlAdc_IsPaused(HWL_HANDLE handle, uint32_t* paused);
int HwlAdc_PauseClock(HWL_HANDLE handle);
int HwlAdc_ResumeClock(HWL_HANDLE handle);
int HwlAdc_EngineCommand5(HWL_HANDLE handle);
int HwlAdc_GetCurrentPts(HWL_HANDLE handle, uint32_t pts[2]);
int HwlAdc_GetPesPts(HWL_HANDLE handle, uint32_t pts[2]);
int HwlAdc_GetFrameHeader(HWL_HANDLE handle, uint32_t words[3]);
int HwlAdc_GetAc3Header(HWL_HANDLE handle, HwlAdcStreamStatus* status);
int HwlAdc_GetMpegHeader(HWL_HANDLE handle, HwlAdcStreamStatus* status);
int HwlAdc_GetStreamStatus(HWL_HANDLE handle, uint32_t* type, HwlAdcStreamStatus* status);
int HwlAdc_GetOutputFifoStatus(HWL_HANDLE handle, uint32_t* status);
int HwlAdc_GetPesHeaderFlags(HWL_HANDLE handle, uint32_t* flags);
// Internal to the decoder.
int Adc_SetFormatRegisters(uint32_t chip, uint32_t name, uint32_t format, uint32_t device_code);
int Adc_ArmSwStreamDetection(HWL_HANDLE handle, uint32_t format);
int Adc_GetStreamType(uint32_t chip, uint32_t name, uint32_t* type);
int Adc_SetSyncControlRegs(uint32_t chip, uint32_t name, HwlProcessContext* context, uint32_t on);

// ---- Events and notifications ------------------------------------------------------------------------------

int HwlAdc_EventNotify(HWL_HANDLE handle, uint32_t events, HwlAdcEventCallback callback, void* user);
int HwlAdc_EventNotifyEx(HWL_HANDLE handle, uint32_t events, HwlAdcEventCallbackEx callback, void* user,
                         void* second_user);
int HwlAdc_StreamStatusNotify(HWL_HANDLE handle, HwlAdcStreamStatusCallback callback, void* user);
int HwlAdc_LockLossNotify(HWL_HANDLE handle, HwlAdcLockCallback callback, void* user, uint32_t interval_ms);
int HwlAdc_LockNotify(HWL_HANDLE handle, HwlAdcLockCallback callback, void* user, uint32_t interval_ms);
// Internal to the decoder.
int Adc_SetIrqEvents(AdcHandle* handle, uint32_t events, uint32_t enable);
void Adc_InterruptCallback(void* handle, uint32_t block, uint32_t status_reg, uint32_t bits, uint32_t count);
void Adc_StreamStatusCallback(void* handle, uint32_t block, uint32_t status_reg, uint32_t bits, uint32_t count);
void Adc_SwStreamDetectCallback(void* handle, uint32_t word, uint32_t* payload);
// The I2S code of an engine rate code; -1 when there is none.
int Adc_RateCodeToI2sCode(uint32_t engine_code);
// What the last close of a handle in the process withdraws: every event,
// stream-status, lock-loss and lock registration. The first failure is the
// result (the others are still withdrawn).
int Adc_WithdrawAll(AdcHandle* handle);
