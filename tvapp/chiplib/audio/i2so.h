// The I2S audio output (component 12): the chip's three PCM serializers and
// the two internal audio DACs they can feed.
//
// `HWL_I2SO_PRIMARY` (1) and `HWL_I2SO_TERTIARY` (3) share serializer port
// A (port control register 0x2444); the tertiary serializer, "Tx1b" in the
// messages, has no DAC of its own. `HWL_I2SO_SECONDARY` (2) drives port B
// (0x2448). The configuration's `pins` chooses the pin group and DAC an
// instance feeds: 0 group A and DAC A, 1 group B and DAC B, 2 both.
//
// Life cycle: Open (shared or exclusive, counted across processes), SetMode
// and SetConfig, an optional Connect to the I2S input for loopback,
// StartStream, StopStream, Close. The record of an instance is shared by
// every process of the chip (frame block); each process has its handle
// records and the handle of the component mutex ("hwl" + 0x60 + chip) in
// its process area. PRIMARY and TERTIARY copy each other's mode and
// configuration (all but `pins`) when the other has them set, and leave
// port A's enable bit alone while the other streams.
//
// The DAC, clock and pin side of the component (the DAC set-up once per
// process, the DAC clocks a configuration programs, the sampling frequency
// that the audio clock container and the decoders report, the DAC mute that
// follows a rate the DACs cannot play, the choice between the internal DAC
// and the external I2S pins, the ADAC PLL mode and the pad control) is in
// i2so_dac.cpp.
#pragma once

#include <cstddef>
#include <cstdint>

#include "tvapp/chiplib/audio/audio_component.h"

// ---- Values ------------------------------------------------------------------------------------

// Output modes (HwlI2SO_SetI2SOutputMode).
inline constexpr uint32_t HWL_I2SO_USE_DAC = 0;   // the output feeds the internal DAC
inline constexpr uint32_t HWL_I2SO_USE_I2SO = 1;  // the output drives the external I2S pins

// The stream-type bit of an elementary stream (serial burst).
inline constexpr uint32_t HWL_STREAM_ES = 0x800000;

// Sampling-frequency codes shared with the audio clock container and the
// decoders; the DACs play 4, 5 and 6 only.
inline constexpr uint32_t kI2soFs32000 = 4;
inline constexpr uint32_t kI2soFs44100 = 5;
inline constexpr uint32_t kI2soFs48000 = 6;
inline constexpr uint32_t kI2soFsOther = 7;

inline constexpr int HWL_I2SO_ERROR_INVALID_MODE = HwlComponentResult(HWL_I2SO, 1);
inline constexpr int HWL_I2SO_ERROR_NOT_CONFIGURED = HwlComponentResult(HWL_I2SO, 3);
inline constexpr int HWL_I2SO_ERROR_MODE_NOT_SET = HwlComponentResult(HWL_I2SO, 4);
inline constexpr int HWL_I2SO_ERROR_MULTIPLE_PROCESSES = HwlComponentResult(HWL_I2SO, 5);
inline constexpr int HWL_I2SO_ERROR_DAC = HwlComponentResult(HWL_I2SO, 6);
static_assert(HWL_I2SO_ERROR_MODE_NOT_SET == 0x0C000004 && HWL_I2SO_ERROR_DAC == 0x0C000006);

// Registers of the outputs.
inline constexpr uint32_t kI2soRoutingReg = 0x2400;  // bit 5 port A burst; 7-10 pin groups; 28-31 revision
inline constexpr uint32_t kI2soBurstReg = 0x2404;    // bit 16 port A burst, bit 17 port B
inline constexpr uint32_t kI2soFifoStatusReg = kHwlAudioFifoStatusReg;  // FIFO underflow: bits 3-6
inline constexpr uint32_t kI2soClockReg = 0x2440;                       // audio clock control
inline constexpr uint32_t kI2soPortAReg = 0x2444;                       // PRIMARY and TERTIARY
inline constexpr uint32_t kI2soPortBReg = 0x2448;                       // SECONDARY
inline constexpr uint32_t kI2soBurstClearReg = 0x2484;                  // bit 0 port A, bit 1 port B
inline constexpr uint32_t kI2soPinPowerReg = 0x25D4;                    // bit 22 pin group A, bit 23 group B
inline constexpr uint32_t kI2soDacCommonReg = 0x276C;                   // bit 4 Tx1b on; 16/17 DAC A/B from port A
inline constexpr uint32_t kI2soDacAReg = 0x2770;                        // DAC A control; +4 clock ratio; +8..+0x10 rate
inline constexpr uint32_t kI2soDacBReg = 0x2798;                        // coefficients; +0x14 output stage
inline constexpr uint32_t kI2soCrcAReg = 0x27D0;     // PRIMARY's CRC unit: control, bit count, results
inline constexpr uint32_t kI2soCrcBReg = 0x27E0;     // SECONDARY's: control, bit count, result
inline constexpr uint32_t kI2soPadAReg = 0x0924;     // pad control of pin group A
inline constexpr uint32_t kI2soPadBReg = 0x094C;     // of pin group B
inline constexpr uint32_t kI2soPadTx1bReg = 0x0A68;  // of the TERTIARY pins
// Board pins of the pin groups' functions.
inline constexpr int kI2soPinGroupA = 1;
inline constexpr int kI2soPinGroupB = 3;
// Block power masks (the first power register).
inline constexpr uint32_t kI2soPowerMaskPortA = 0x01800000;  // PRIMARY and TERTIARY
inline constexpr uint32_t kI2soPowerMaskPortB = 0x81000000;  // SECONDARY
// Register 0x241C's bit of each FIFO index (4: none).
inline constexpr uint32_t kI2soNoFifo = kHwlAudioNoFifo;
constexpr uint32_t I2soFifoStatusBit(uint32_t index) { return HwlAudioFifoStatusBit(index); }

// ---- Records ------------------------------------------------------------------------------------

// The mode (SetMode, GetMode): the stream type (HWL_STREAM_AUDIO_PCM or
// HWL_STREAM_ES), a stored word (callers pass 1) and the data format 0..3.
struct HwlI2SODeviceMode {
  uint32_t streamType;
  uint32_t modeParam;
  uint32_t dataFormat;
};
static_assert(sizeof(HwlI2SODeviceMode) == 12);

// The configuration (SetConfig, GetConfig).
struct HwlI2SODeviceConfig {
  uint32_t polarity;     // non-zero flips bit 9 of the port control register
  uint32_t pins;         // 0 group A / DAC A, 1 group B / DAC B, 2 both; TERTIARY only 0
  uint32_t frameFormat;  // 0, 1 or 2
  uint32_t serialBurst;  // 1: serial burst (PRIMARY only)
};
static_assert(sizeof(HwlI2SODeviceConfig) == 16);

// The shared record of an instance name (frame block).
struct I2soSharedRecord {
  uint32_t name;  // 0 = free
  uint32_t sharing;
  uint32_t open_count;  // all processes; lowered by the kernel's clean-up (PRIMARY, SECONDARY)
  uint32_t mode_set;
  uint32_t configured;
  uint32_t connected;
  uint32_t streaming;
  HwlI2SODeviceConfig config;
  HwlI2SODeviceMode mode;
  uint32_t power_state;     // 1 standby, 2 on
  uint32_t fifo_index;      // the underflow interrupt's FIFO, 0..3; 4 none
  uint32_t irq_count;       // the count of the last underflow interrupt
  uint32_t notify_enabled;  // a process holds the underflow subscription
  uint32_t standby;         // the block is powered down by power management
  uint32_t dac_muted;
  uint32_t fs_code;      // 4, 5, 6 or 7
  uint32_t pll_mode;     // ADAC PLL mode 0..2
  uint32_t output_mode;  // HWL_I2SO_USE_DAC or HWL_I2SO_USE_I2SO
  uint32_t pad_value;    // 10 bits
  uint32_t reserved[5];
};
static_assert(sizeof(I2soSharedRecord) == kHwlFramexI2so.record_bytes);
static_assert(offsetof(I2soSharedRecord, open_count) == 8, "the word the kernel's clean-up lowers");
static_assert(offsetof(I2soSharedRecord, config) == 28 && offsetof(I2soSharedRecord, mode) == 44);
static_assert(offsetof(I2soSharedRecord, power_state) == 56 && offsetof(I2soSharedRecord, pad_value) == 92);

// Underflow callback: (handle, count, user value, the status bits of
// 0x241C, count), on the interrupt queue's thread.
using HwlI2SOUnderflowCallback = void (*)(HWL_HANDLE handle, uint32_t count, uint32_t user_value, uint32_t status,
                                          uint32_t count_again);
// DAC-mute callback: (user data, the handle, 0, the new DAC-muted flag),
// when a sampling frequency mutes or un-mutes the DAC.
using HwlI2SODacMuteCallback = void (*)(void* user_data, HWL_HANDLE handle, uint32_t zero, uint32_t* muted);

// The handle record (per process and name); HWL_HANDLE points to it.
struct I2soHandle {
  HwlAudioHandleHead head;  // name, open count, handle mutex, context
  HWL_HANDLE input;         // the connected I2S input
  HwlI2SOUnderflowCallback underflow_callback;
  HwlI2SODacMuteCallback dac_mute_callback;
  void* dac_mute_user_data;
  uint32_t underflow_user_value;
  uint32_t type_word;  // 0x0C000000
};
static_assert(sizeof(I2soHandle) == 40 && offsetof(I2soHandle, type_word) == 36);

// The process area: the handle records (name - 1), the component mutex and
// this process's open count.
struct I2soProcessArea {
  I2soHandle handle[3];
  uint32_t mutex;
  uint32_t open_count;
};
static_assert(sizeof(I2soProcessArea) == kHwlI2soProcess.bytes);

inline I2soProcessArea* I2so_ProcessArea(HwlProcessContext* context) {
  return HwlAudioProcessArea<I2soProcessArea>(context, kHwlI2soProcess);
}
inline I2soSharedRecord* I2so_SharedRecord(HWLFramex* frame, uint32_t name) {
  return HwlAudioSharedRecord<I2soSharedRecord>(frame, kHwlFramexI2so, name - 1);
}
// The per-process word that says this process has set the DACs up.
inline uint32_t* I2so_DacsReady(HwlProcessContext* context) {
  return reinterpret_cast<uint32_t*>(context->component_state + kHwlI2soDacsReadyOffset);
}
constexpr uint32_t I2soMutexKey(uint32_t chip) { return HwlAudioMutexKey(kHwlI2soMutexByte, chip); }
// PRIMARY and TERTIARY are each other's partner; SECONDARY has none (0).
constexpr uint32_t I2soPartner(uint32_t name) {
  return name == HWL_I2SO_PRIMARY ? HWL_I2SO_TERTIARY : name == HWL_I2SO_TERTIARY ? HWL_I2SO_PRIMARY : 0;
}

// ---- Entries -------------------------------------------------------------------------------------
//
// Every entry but Open checks its handle (non-null, type word 0x0C000000,
// name 1..3, a context) and answers 3 without a message when it is not
// valid. Messages go through module 12, at level 3 unless said.

int HwlI2SO_Open(HWL_HANDLE* handle, HwlProcessContext* context, uint32_t name, uint32_t sharing, uint32_t* existed);
int HwlI2SO_Close(HWL_HANDLE handle);
// Loopback into the I2S input (type 11).
int HwlI2SO_Connect(HWL_HANDLE handle, uint32_t type, HWL_HANDLE input);
int HwlI2SO_Disconnect(HWL_HANDLE handle, uint32_t type, HWL_HANDLE input);
int HwlI2SO_SetMode(HWL_HANDLE handle, const HwlI2SODeviceMode* deviceMode);
int HwlI2SO_GetMode(HWL_HANDLE handle, HwlI2SODeviceMode* deviceMode);
int HwlI2SO_SetConfig(HWL_HANDLE handle, const HwlI2SODeviceConfig* deviceConfig);
int HwlI2SO_GetConfig(HWL_HANDLE handle, HwlI2SODeviceConfig* deviceConfig);
int HwlI2SO_SetPowerState(HWL_HANDLE handle, uint32_t state);
int HwlI2SO_GetPowerState(HWL_HANDLE handle, uint32_t* state);
int HwlI2SO_UnderflowNotify(HWL_HANDLE handle, HwlI2SOUnderflowCallback callback, uint32_t userValue);
int HwlI2SO_ResetIRQCounter(HWL_HANDLE handle);
int HwlI2SO_StartStream(HWL_HANDLE handle);
int HwlI2SO_StopStream(HWL_HANDLE handle);
int HwlI2SO_CRCCollectionEnable(HWL_HANDLE handle, uint32_t enable);
int HwlI2SO_CRCCollectionSetBitCount(HWL_HANDLE handle, uint32_t count);

// The DAC, clock and pin entries (i2so_dac.cpp).
int HwlI2SO_SetI2SOutputMode(HWL_HANDLE handle, uint32_t mode);
int HwlI2SO_SetADACPLLMode(HWL_HANDLE handle, uint32_t mode);
int HwlI2SO_GetADACPLLMode(HWL_HANDLE handle, uint32_t* mode);
int HwlI2SO_MuteAudioDac(HWL_HANDLE handle, uint32_t mute);
int HwlI2SO_IsDacInactive(HWL_HANDLE handle, uint32_t* inactive);
int HwlI2SO_DacMuteNotify(HWL_HANDLE handle, HwlI2SODacMuteCallback callback, void* userData, uint32_t reserved);
int HwlI2SO_SetPadControl(HWL_HANDLE handle, uint32_t value);
int HwlI2SO_GetPadControl(HWL_HANDLE handle, uint32_t* value);

// What other components call: the instance name (7 for a null out, with a
// message); the sampling-frequency code of an output (no handle: the audio
// clock container and the decoders report a rate for names 1, 2 and 3 in
// turn; 0, 3 for a context without a frame block, 8 for another name);
// the power notification (1 suspend, 2 resume); the handle's records (3
// and a message for an invalid handle; any out may be null).
int I2SO_GetInstanceName(HWL_HANDLE handle, uint32_t* name);
int I2SO_SetSamplingFreq(HwlProcessContext* context, uint32_t name, uint32_t fsCode);
int I2SO_PmHandler(HWL_HANDLE handle, uint32_t event);
int I2SO_GetContexts(HWL_HANDLE handle, HwlProcessContext** context, I2soProcessArea** area, I2soHandle** record,
                     I2soSharedRecord** records, I2soSharedRecord** shared, uint32_t* chip);

// ---- Steps of the component --------------------------------------------------------------------------
//
// Register writes are read-modify-writes of the chip's registers.

// Replaces the bits of `mask` in a register with (value << shift) & mask.
void I2SO_WriteField(uint32_t chip, uint32_t reg, uint32_t value, uint32_t mask, uint32_t shift);
// The port control register's data format bits, set bit 3 and bit 20.
void I2SO_ProgramMode(uint32_t chip, uint32_t name, const HwlI2SODeviceMode* mode);
// The pin groups, serial burst and port control of a configuration.
void I2SO_ProgramConfig(const I2soSharedRecord* record, uint32_t chip);
// Drives the external mute line(s) of an output (mute 1) or releases them:
// the last line's answer, non-zero on success.
int I2SO_ExternalMute(uint32_t chip, uint32_t name, uint32_t pins, uint32_t mute);
// The underflow interrupt: acquired and subscribed (enable 1) or released
// and withdrawn; 0, the FIFO service's failure, or the queue's answer.
int I2SO_EnableUnderflowInt(HWL_HANDLE handle, uint32_t enable);
// The subscription's callback: an underflow of the instance's FIFO.
void I2SO_UnderflowCallback(void* handle, uint32_t block, uint32_t status_reg, uint32_t status, uint32_t count);

// The DAC side (i2so_dac.cpp): the DACs' set-up, once per process; the DAC
// clocks of a configuration; the pin functions of an output mode (the pin
// selection's answer); the rate of a sampling-frequency code; the DAC mute
// bits; whether the DAC path is not selected (1) or is (0).
void I2SO_InitDacs(uint32_t chip);
void I2SO_ProgramDacClocks(const I2soSharedRecord* record, uint32_t chip);
int I2SO_SelectOutputPins(const I2soSharedRecord* record, uint32_t chip, uint32_t mode);
void I2SO_ProgramDacRate(const I2soSharedRecord* record, uint32_t chip, uint32_t fsCode);
void I2SO_SetDacMute(const I2soSharedRecord* record, uint32_t chip, uint32_t mute);
uint32_t I2SO_IsDacInactive(const I2soSharedRecord* record, uint32_t chip);
