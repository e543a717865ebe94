// The S/PDIF output (component 16): the chip's digital audio output with
// its mode, output selection, IEC 60958 channel status, mute, user data bit,
// power bits, stream start and stop, underflow interrupt and CRC unit.
//
// Only name 1 (`HWL_SPDIF_PRIMARY`) has hardware; Open refuses name 2. The
// life cycle and locking are those of the I2S output: one shared record
// per name in the frame block, a named component mutex per chip ("hwl" +
// 0x80 + chip), per-process handle records and the `existed` answer.
#pragma once

#include <cstddef>
#include <cstdint>

#include "tvapp/chiplib/audio/audio_component.h"

// ---- Values ------------------------------------------------------------------------------------

inline constexpr uint32_t HWL_SPDIF_SECONDARY = 2;

inline constexpr int HWL_SPDIF_ERROR_NOT_SUPPORTED = HwlComponentResult(HWL_SPDIF, 2);
inline constexpr int HWL_SPDIF_ERROR_MODE_NOT_SET = HwlComponentResult(HWL_SPDIF, 3);
inline constexpr int HWL_SPDIF_ERROR_STATUS_NOT_SET = HwlComponentResult(HWL_SPDIF, 4);
inline constexpr int HWL_SPDIF_ERROR_CRC_NOT_READY = HwlComponentResult(HWL_SPDIF, 5);
inline constexpr int HWL_SPDIF_ERROR_BAD_STATUS = HwlComponentResult(HWL_SPDIF, 6);
static_assert(HWL_SPDIF_ERROR_BAD_STATUS == 0x10000006);

// Registers of the output.
inline constexpr uint32_t kSpdifRoutingReg = 0x2400;  // bits 11-12 configuration, 13 output A, 14 output B
inline constexpr uint32_t kSpdifPowerReg = 0x2404;    // bit 9 output power and enable
inline constexpr uint32_t kSpdifFifoStatusReg = kHwlAudioFifoStatusReg;  // FIFO underflow, shared with the I2S output
inline constexpr uint32_t kSpdifCrcCountReg = 0x2434;
inline constexpr uint32_t kSpdifCrcReg = 0x2438;      // 0-15 value, 16 ready, 17 run, 18 unit select
inline constexpr uint32_t kSpdifStatusReg = 0x243C;   // channel-status bytes 0-3
inline constexpr uint32_t kSpdifControlReg = 0x2440;  // 0 user bit, 1 non-PCM, 2 mute, 8-15 status byte 4
inline constexpr uint32_t kSpdifFormatReg = 0x2474;   // bits 21-23
inline constexpr uint32_t kSpdifPowerMask = 0x00800000;
inline constexpr uint32_t kSpdifNoFifo = kHwlAudioNoFifo;
inline constexpr uint32_t kSpdifStatusBytes = 24;

// ---- Records ------------------------------------------------------------------------------------

// The mode (SetMode, GetMode).
struct HwlSPDIFDeviceMode {
  uint32_t dataType;     // 1: non-PCM data; any other value counts as PCM
  uint32_t resolution;   // the PCM resolution code; 3 (24 bits) is refused
  uint32_t dualChannel;  // must be 0
};
static_assert(sizeof(HwlSPDIFDeviceMode) == 12);

// The shared record of an instance name (frame block).
struct SpdifSharedRecord {
  uint32_t name;  // 0 = free
  uint32_t sharing;
  uint32_t open_count;  // all processes; lowered by the kernel's clean-up
  uint32_t mode_set;
  uint32_t streaming;
  uint32_t muted;
  uint32_t status_set;
  uint32_t clock_set;
  uint32_t outputs;  // 0 output A, 1 output B, 2 both
  uint32_t clock_config;
  HwlSPDIFDeviceMode mode;
  uint32_t power_state;  // 1 standby, 2 on
  uint8_t status[kSpdifStatusBytes];
  uint32_t fifo_index;  // the underflow interrupt's FIFO, 0..3; 4 none
  uint32_t irq_count;
  uint32_t notify_enabled;
  uint32_t reserved[6];
};
static_assert(sizeof(SpdifSharedRecord) == kHwlFramexSpdif.record_bytes);
static_assert(offsetof(SpdifSharedRecord, open_count) == 8, "the word the kernel's clean-up lowers");
static_assert(offsetof(SpdifSharedRecord, mode) == 40 && offsetof(SpdifSharedRecord, status) == 56);
static_assert(offsetof(SpdifSharedRecord, fifo_index) == 80 && offsetof(SpdifSharedRecord, notify_enabled) == 88);

// Underflow callback: (handle, the interrupt count after this one, the user
// value, the status bits of 0x241C), on the interrupt queue's thread.
using HwlSPDIFUnderflowCallback = void (*)(HWL_HANDLE handle, uint32_t count, uint32_t user_value, uint32_t status);

// The handle record (per process and name); HWL_HANDLE points to it.
struct SpdifHandle {
  HwlAudioHandleHead head;  // name, open count, handle mutex, context
  uint32_t reserved;        // cleared at the last close
  HwlSPDIFUnderflowCallback underflow_callback;
  uint32_t underflow_user_value;
  uint32_t type_word;  // 0x10000000
};
static_assert(sizeof(SpdifHandle) == 32 && offsetof(SpdifHandle, type_word) == 28);

// The process area: the handle records (name - 1), the component mutex and
// this process's open count.
struct SpdifProcessArea {
  SpdifHandle handle[2];
  uint32_t mutex;
  uint32_t open_count;
};
static_assert(sizeof(SpdifProcessArea) == kHwlSpdifProcess.bytes);

inline SpdifProcessArea* Spdif_ProcessArea(HwlProcessContext* context) {
  return HwlAudioProcessArea<SpdifProcessArea>(context, kHwlSpdifProcess);
}
inline SpdifSharedRecord* Spdif_SharedRecord(HWLFramex* frame, uint32_t name) {
  return HwlAudioSharedRecord<SpdifSharedRecord>(frame, kHwlFramexSpdif, name - 1);
}
constexpr uint32_t SpdifMutexKey(uint32_t chip) { return HwlAudioMutexKey(kHwlSpdifMutexByte, chip); }

// ---- Entries -------------------------------------------------------------------------------------
//
// Every entry but Open checks its handle (non-null, type word 0x10000000,
// name 1 or 2, a context) and answers 3 without a message when it is not
// valid. Messages go through module 16 at level 3.

int HwlSPDIF_Open(HWL_HANDLE* handle, HwlProcessContext* context, uint32_t name, uint32_t sharing, uint32_t* existed);
int HwlSPDIF_Close(HWL_HANDLE handle);
int HwlSPDIF_SetMode(HWL_HANDLE handle, const HwlSPDIFDeviceMode* deviceMode);
int HwlSPDIF_GetMode(HWL_HANDLE handle, HwlSPDIFDeviceMode* deviceMode);
int HwlSPDIF_SetConfig(HWL_HANDLE handle, const uint32_t* outputs);
int HwlSPDIF_GetConfig(HWL_HANDLE handle, uint32_t* outputs);
int HwlSPDIF_SetClockConfig(HWL_HANDLE handle, const uint32_t* clockConfig);
int HwlSPDIF_SetPowerState(HWL_HANDLE handle, uint32_t state);
int HwlSPDIF_GetPowerState(HWL_HANDLE handle, uint32_t* state);
// `channels` must be 2 (one status for both channels); only consumer use
// and mode 0 are accepted. Bytes 0-4 reach the hardware.
int HwlSPDIF_SetChannelStatus(HWL_HANDLE handle, uint32_t channels, const uint8_t status[kSpdifStatusBytes]);
int HwlSPDIF_GetChannelStatus(HWL_HANDLE handle, uint32_t channels, uint8_t status[kSpdifStatusBytes]);
int HwlSPDIF_Mute(HWL_HANDLE handle, uint32_t mute);
int HwlSPDIF_IsMuted(HWL_HANDLE handle, uint32_t* muted);
int HwlSPDIF_SetUserDataBit(HWL_HANDLE handle, uint32_t bit);
int HwlSPDIF_GetUserDataBit(HWL_HANDLE handle, uint32_t* bit);
int HwlSPDIF_StartStream(HWL_HANDLE handle);
int HwlSPDIF_StopStream(HWL_HANDLE handle);
int HwlSPDIF_UnderflowNotify(HWL_HANDLE handle, HwlSPDIFUnderflowCallback callback, uint32_t userValue);
int HwlSPDIF_ResetIRQCounter(HWL_HANDLE handle);
int HwlSPDIF_StartCRCCalc(HWL_HANDLE handle, uint32_t bitCount);
int HwlSPDIF_IsCRCReady(HWL_HANDLE handle, uint32_t* ready);
int HwlSPDIF_ReadCRCValue(HWL_HANDLE handle, uint32_t* crc);
int HwlSPDIF_CRCCollectionEnable(HWL_HANDLE handle, uint32_t enable);
int HwlSPDIF_CRCCollectionSetBitCount(HWL_HANDLE handle, uint32_t bitCount);
// The instance name (7 for a null out, with a message).
int HwlSPDIF_GetInstanceName(HWL_HANDLE handle, uint32_t* name);

// ---- Steps ---------------------------------------------------------------------------------------------

// The port at the first open and the last close: output power, output A,
// mute and user data bit off.
void SPDIF_ResetPort(uint32_t chip);
// The underflow interrupt: acquired and subscribed (enable 1) or released
// and withdrawn; 0, the FIFO service's failure, or the queue's answer.
int SPDIF_EnableUnderflowInt(HWL_HANDLE handle, uint32_t enable);
// The subscription's callback: an underflow of the output's FIFO.
void SPDIF_UnderflowCallback(void* handle, uint32_t block, uint32_t status_reg, uint32_t status, uint32_t count);
