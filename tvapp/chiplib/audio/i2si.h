// The I2S audio input (component 11): PCM from an external source (the
// HDMI receiver, an external decoder or codec) on one of the two I2S pin
// sets, or an I2S output sent back in loopback, delivered through the input
// audio FIFOs to one or two stream interfaces: FIFO 5 feeds the first linked
// stream interface, FIFO 6 the second.
//
// Life cycle: Open (shared or exclusive, counted across processes), SetMode
// and the links to stream interfaces (Connect), StartStream and StopStream,
// Disconnect, Close. Only name 1 (`HWL_I2SI_0`) has hardware. The record of
// an instance is shared by every process of the chip (frame block); each
// process has its handle records and the handle of the component mutex
// ("hwl" + 0x58 + chip) in its process area. While another component's
// route feeds the input (`I2SO_SetConnected`), start and stop leave the
// input's own route alone; otherwise they attach and detach it.
#pragma once

#include <cstddef>
#include <cstdint>

#include "tvapp/chiplib/audio/audio_component.h"

// ---- Values ------------------------------------------------------------------------------------

inline constexpr uint32_t HWL_I2SC = 0;  // pin sets
inline constexpr uint32_t HWL_I2SD = 1;

inline constexpr int HWL_I2SI_ERROR_INVALID_MODE = HwlComponentResult(HWL_I2SI, 1);
inline constexpr int HWL_I2SI_ERROR_NOT_READY = HwlComponentResult(HWL_I2SI, 3);
inline constexpr int HWL_I2SI_ERROR_MODE_NOT_SET = HwlComponentResult(HWL_I2SI, 4);
inline constexpr int HWL_I2SI_ERROR_MULTIPLE_PROCESSES = HwlComponentResult(HWL_I2SI, 6);
static_assert(HWL_I2SI_ERROR_NOT_READY == 0x0B000003);

// Registers of the input.
inline constexpr uint32_t kI2siFifoStatusReg = kHwlAudioFifoStatusReg;  // bit 2: the input FIFO overflowed
inline constexpr uint32_t kI2siOverflowBit = 0x4;
inline constexpr uint32_t kI2siControlReg = 0x2440;     // mode selector, power-down (27), first link (30-31)
inline constexpr uint32_t kI2siSecondLinkReg = 0x2648;  // bit 8: HWL_I2SC; second link (30-31)
inline constexpr uint32_t kI2siPinReg = 0x26D4;         // bit 26: HWL_I2SD selected
inline constexpr uint32_t kI2siPortAReg = 0x2444;       // bit 14 of either output port: loopback
inline constexpr uint32_t kI2siPortBReg = 0x2448;
inline constexpr uint32_t kI2siDacAStageReg = 0x2784;  // bit 0 cleared by SetPin
inline constexpr uint32_t kI2siDacBStageReg = 0x27AC;
// Block power masks (the second power register) by pin set.
inline constexpr uint32_t kI2siPowerMaskI2SC = 0x2;
inline constexpr uint32_t kI2siPowerMaskI2SD = 0x200000;
// The input FIFOs of the first and second link.
inline constexpr uint32_t kI2siFirstFifo = 5;
inline constexpr uint32_t kI2siSecondFifo = 6;

// ---- Records ------------------------------------------------------------------------------------

// The mode (SetMode, GetMode).
struct HwlI2SIMode {
  uint32_t modeA;     // 0..3, stored only
  uint32_t modeB;     // 0..3, stored only
  uint32_t fifoFlag;  // handed to the input FIFO's start
  uint32_t selector;  // 0..2, programs register 0x2440
};
static_assert(sizeof(HwlI2SIMode) == 16);

// The shared record of an instance name (frame block).
struct I2siSharedRecord {
  uint32_t name;  // 0 = free
  uint32_t sharing;
  uint32_t open_count;  // all processes; lowered by the kernel's clean-up
  uint32_t mode_set;
  uint32_t connected;  // at least one stream interface linked
  uint32_t streaming;
  uint32_t power_down;     // the last value of HwlI2SI_SetPowerDown
  uint32_t source_linked;  // another component's route feeds the input
  HwlI2SIMode mode;
  uint32_t power_state;  // 2 after the first open
  uint32_t overflow_count;
  uint32_t notify_enabled;
  uint32_t standby;
  HWL_HANDLE stream[2];  // the linked stream interfaces (as the linking process saw them)
  uint8_t link_count;    // 0..2
  uint8_t reserved[3];
};
static_assert(sizeof(I2siSharedRecord) == kHwlFramexI2si.record_bytes);
static_assert(offsetof(I2siSharedRecord, open_count) == 8, "the word the kernel's clean-up lowers");
static_assert(offsetof(I2siSharedRecord, mode) == 32 && offsetof(I2siSharedRecord, stream) == 64);
static_assert(offsetof(I2siSharedRecord, link_count) == 72);

// Overflow callback: (handle, the overflow count, the user value, the status
// bits of 0x241C), on the interrupt queue's thread.
using HwlI2SIOverflowCallback = void (*)(HWL_HANDLE handle, uint32_t count, uint32_t user_value, uint32_t status);

// The handle record (per process and name); HWL_HANDLE points to it.
struct I2siHandle {
  HwlAudioHandleHead head;  // name, open count, handle mutex, context
  HwlI2SIOverflowCallback callback;
  uint32_t user_value;
  uint32_t type_word;  // 0x0B000000
};
static_assert(sizeof(I2siHandle) == 28 && offsetof(I2siHandle, type_word) == 24);

// The process area: the handle records (name - 1), the component mutex and
// this process's open count.
struct I2siProcessArea {
  I2siHandle handle[2];
  uint32_t mutex;
  uint32_t open_count;
};
static_assert(sizeof(I2siProcessArea) <= kHwlI2siProcess.bytes);

inline I2siProcessArea* I2si_ProcessArea(HwlProcessContext* context) {
  return HwlAudioProcessArea<I2siProcessArea>(context, kHwlI2siProcess);
}
inline I2siSharedRecord* I2si_SharedRecord(HWLFramex* frame, uint32_t name) {
  return HwlAudioSharedRecord<I2siSharedRecord>(frame, kHwlFramexI2si, name - 1);
}
constexpr uint32_t I2siMutexKey(uint32_t chip) { return HwlAudioMutexKey(kHwlI2siMutexByte, chip); }

// ---- Entries -------------------------------------------------------------------------------------
//
// Every entry but Open checks its handle (non-null, type word 0x0B000000,
// name 1 or 2, a context) and answers 3 without a message when it is not
// valid. Messages go through module 11, at level 3 unless said.

int HwlI2SI_Open(HWL_HANDLE* handle, HwlProcessContext* context, uint32_t name, uint32_t sharing, uint32_t* existed);
int HwlI2SI_Close(HWL_HANDLE handle);
// Links a stream interface (type 14): the first feeds from FIFO 5, the
// second from FIFO 6.
int HwlI2SI_Connect(HWL_HANDLE handle, uint32_t type, HWL_HANDLE stream);
int HwlI2SI_Disconnect(HWL_HANDLE handle, uint32_t type, HWL_HANDLE stream);
int HwlI2SI_SetMode(HWL_HANDLE handle, const HwlI2SIMode* mode);
int HwlI2SI_GetMode(HWL_HANDLE handle, HwlI2SIMode* mode);
int HwlI2SI_SetPin(HWL_HANDLE handle, uint32_t pin);
int HwlI2SI_GetPin(HWL_HANDLE handle, uint32_t* pin);
int HwlI2SI_SetPowerState(HWL_HANDLE handle, uint32_t state);
int HwlI2SI_GetPowerState(HWL_HANDLE handle, uint32_t* state);
int HwlI2SI_SetPowerDown(HWL_HANDLE handle, uint32_t value);
int HwlI2SI_GetPowerDown(HWL_HANDLE handle, uint32_t* value);
int HwlI2SI_StartStream(HWL_HANDLE handle);
int HwlI2SI_StopStream(HWL_HANDLE handle);
int HwlI2SI_OverflowNotify(HWL_HANDLE handle, HwlI2SIOverflowCallback callback, uint32_t user_value);
int HwlI2SI_ResetIRQCounter(HWL_HANDLE handle);

// What other components call: the instance name (7 for a null out, with a
// message); the mark that another component's route feeds the input (1)
// or no longer does (0); the power notification (1 suspend, 2 resume).
int I2SI_GetInstanceName(HWL_HANDLE handle, uint32_t* name);
int I2SO_SetConnected(HWL_HANDLE handle, uint32_t linked);
int I2SI_PmHandler(HWL_HANDLE handle, uint32_t event);

// The overflow interrupt: cleared, then subscribed (enable 1) in the
// process's interrupt queue or withdrawn; the queue's answer.
int I2SI_EnableOverflowInt(HWL_HANDLE handle, uint32_t enable);
// The subscription's callback: counts an overflow (block 0, register
// 0x241C, bit 2) and calls the handle's callback.
void I2SI_OverflowCallback(void* handle, uint32_t block, uint32_t status_reg, uint32_t status, uint32_t flag);
