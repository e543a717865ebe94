// The smart-card byte engine (component 15): drives the chip's three
// ISO/IEC 7816 ICC interfaces one byte at a time from their interrupts.
// User space puts a command into the interface's buffer in video memory
// (the device's shared area), starts an exchange with a message, and reads
// the answer from the same buffer once the engine reports completion.
#pragma once

#include <cstdint>

#include "hwaccess/lld/lld_device.h"

inline constexpr uint32_t HKD_COMPONENT_SMC = 15;
inline constexpr int SMC_INTERFACES = 3;
// The buffer: length word, expected length, data up to position 1024, and
// the ATR's time stamp after at most position 1024.
inline constexpr uint32_t SMC_BUFFER_LAST_POSITION = 1024;
inline constexpr uint32_t SMC_BUFFER_BYTES = SMC_BUFFER_LAST_POSITION + 4;

enum : uint32_t {
  SMC_CMD_ATR_START = 1,
  SMC_CMD_RESET_PULSE = 2,
  SMC_CMD_PPS = 3,
  SMC_CMD_EXCHANGE = 4,
  SMC_CMD_BUFFER = 5,
  SMC_CMD_BIT11_PULSE = 6,
  SMC_CMD_BIT11_CLEAR = 7,
  SMC_CMD_CLEANUP = 8,
};

// Event codes of the outgoing messages.
enum : uint32_t {
  SMC_EVENT_ATR = 1,
  SMC_EVENT_STATUS7 = 2,
  SMC_EVENT_PPS = 3,
  SMC_EVENT_ANSWER = 6,
  SMC_EVENT_STATUS8 = 16,
  SMC_EVENT_STATUS1 = 21,
  SMC_EVENT_WT_OVERRUN = 38,
  SMC_EVENT_RX_ERROR = 64,
  SMC_EVENT_TX_ERROR = 128,
  SMC_EVENT_STATUS5 = 256,
  SMC_EVENT_STATUS6 = 512,
  SMC_EVENT_STATUS0 = 0x2000,
};

struct SmcEngine {
  uint32_t lastWord;
  uint32_t bufferOffset;
  uint32_t position;
  uint32_t sendLength;
  uint32_t receiveLength;
  uint32_t enableCopy;
  uint8_t rxError;
  uint8_t txError;
  uint8_t exchangeMode;
  uint8_t ppsMode;
  uint8_t sentCount;
  uint8_t receivedCount;
  uint8_t procState;
  uint8_t t1;
  uint8_t headerOnly;
};
extern SmcEngine g_smc[SMC_INTERFACES];

uint32_t ISR_SMC_Init(tag_HKD_DEVICE_INFO* info);
uint32_t HKI_SmcHandler(tag_HKD_DEVICE_INFO* info, uint32_t word, uint32_t* payload);
void ISR_SMC_0_Handler(tag_HKD_DEVICE_INFO* info, uint32_t status_register, uint32_t status);
void ISR_SMC_1_Handler(tag_HKD_DEVICE_INFO* info, uint32_t status_register, uint32_t status);
void ISR_SMC_2_Handler(tag_HKD_DEVICE_INFO* info, uint32_t status_register, uint32_t status);
// Whether bytes 4.. of an ATR of `count` bytes form a complete ATR.
bool SmcAtrComplete(const uint8_t* atr, uint32_t count);
