// Board I/O, power and notification wrappers of the core services: thin
// entries for I2C, GPIO, the backlight PWM, block power, the external audio
// ports, the board EEPROM, the panel's I2C expander and the driver's
// notification queues and interrupt messages. Each forwards to one request
// of the device and adapts its result.
//
// A queue handle carries the chip in its upper 16 bits and the kernel's
// queue number + 1 in its lower 16 bits.
#pragma once

#include <cstdint>

#include "hwaccess/uapi/hwaccess_ioctl.h"

// I2C sub-operations (ioctl nr 0x1D) and the device word: bus address in
// bits 0..7 (write form; the read form has bit 0 set), 1 in bits 24..31.
inline constexpr uint32_t kI2cOpInit = 1, kI2cOpOpen = 2, kI2cOpClose = 3, kI2cOpRead = 4, kI2cOpWrite = 5;
constexpr uint32_t VyrCore_I2cDeviceWord(uint32_t address) { return 0x01000000u | (address & 0xFFu); }
inline constexpr uint32_t kI2cNoStop = 2;  // flags: no stop condition

// Board EEPROM.
inline constexpr uint32_t kEepromDevice = 0x010000AE;
inline constexpr uint32_t kEepromReadDevice = 0x010000AF;
inline constexpr uint32_t kEepromPage = 32;

int VyrCore_I2cInit();
uint32_t VyrCore_I2cOpen(uint32_t chip, uint32_t bus, uint32_t clock_hz, uint32_t timeout);  // 0 on failure
int VyrCore_I2cClose(uint32_t handle);
int VyrCore_I2cRead(uint32_t handle, const uint32_t* device, void* buffer, uint32_t length, uint32_t flags);
int VyrCore_I2cWrite(uint32_t handle, const uint32_t* device, const void* buffer, uint32_t length, uint32_t flags);
int VyrCore_I2cWrite2(uint32_t handle, uint32_t device_address, uint8_t first, uint8_t second);
int LVDS_I2cRead(uint32_t handle, uint32_t chip_address, uint32_t reg, uint8_t* out);

uint32_t VyrCore_GpioOpen(uint32_t chip, uint32_t group, uint32_t pin_mask);
int VyrCore_GpioClose(uint32_t handle);
int VyrCore_GpioRead(uint32_t handle, uint32_t* values);
int VyrCore_GpioWrite(uint32_t handle, uint32_t mask, uint32_t value);
int VyrCore_GpioSetDirection(uint32_t handle, uint32_t mask, uint32_t direction);

int VyrCore_BacklightPwmSetConfig(uint32_t chip, uint32_t frequency_hz, uint32_t duty_percent);
int VyrCore_BacklightPwmEnable(uint32_t chip);
int VyrCore_BacklightPwmDisable(uint32_t chip);

// 0 when the driver took the request, 2 when it could not be delivered.
int VyrCore_PmSetBlockPower(uint32_t chip, uint32_t on, uint32_t mask_a, uint32_t mask_b);
int VyrCore_FirmwareControl(uint32_t on);  // 0/1
void VyrCore_SetBlockPowerPll(int chip, int on, uint32_t block_mask);
void VyrCore_SetBlockClocks(int chip, int on);

int VyrCore_ExternalAudioControl(int chip, int port, int action);
int VyrCore_ExternalAudioSet(int chip, int port, int action);
int VyrCore_BoardModulesControl(int start, uint32_t reference_count);

int VyrCore_EepromWrite(uint32_t address, const void* data, uint32_t length);
int VyrCore_EepromRead(uint32_t address, void* data, uint32_t length);
int VyrCore_EepromWriteChecked(uint32_t address, const void* data, uint32_t length);
int VyrCore_EepromReadChecked(uint32_t address, void* data, uint32_t length);

int VyrCore_PanelInit(int chip, uint32_t variant);
int VyrCore_PanelDisable(int chip, uint32_t variant);
int VyrCore_IsPanelChip(int chip);
int VyrCore_PanelCheck(int chip);
int VyrCore_PanelInitChip(int chip, uint32_t variant);
int VyrCore_PanelDisableChip(int chip, uint32_t variant);

// Notification queues and messages (results 0/1 unless stated).
uint32_t VyrCore_NotificationQueueCreate(uint32_t chip, uint32_t creation_word);  // handle, 0 on failure
int VyrCore_NotificationQueueDelete(uint32_t queue);
int VyrCore_NotificationQueueFlush(uint32_t queue);
int VyrCore_NotificationMsgActivate(uint32_t queue, uint32_t msg_class, uint32_t unused1, uint32_t unused2);
int VyrCore_NotificationMsgDeactivate(uint32_t queue, uint32_t msg_class, uint32_t unused1, uint32_t unused2);
// Posts the record (kind in word 0) of `length` bytes; `message` is the
// message word placed after the count.
int VyrCore_NotificationMsgPost(uint32_t queue, uint32_t message, const vyrhw_msg* record, uint32_t length);
// 0 a message came, 2 timed out, 1 any other failure.
int VyrCore_NotificationMsgWaitTimeout(uint32_t queue, vyrhw_msg* record, int32_t timeout_ms);
int VyrCore_NotificationMsgWait(uint32_t queue, vyrhw_msg* record);
// 1 the request failed, 0 a message is waiting, 2 none is.
int VyrCore_NotificationMsgPoll(uint32_t queue);
int VyrCore_InterruptMsgActivate(uint32_t queue, uint32_t block, uint32_t status_reg, uint32_t status_bits);
int VyrCore_InterruptMsgDeactivate(uint32_t queue, uint32_t block, uint32_t status_reg, uint32_t status_bits);
int VyrCore_InterruptSet(uint32_t queue, uint32_t block, uint32_t status_reg, uint32_t status_bits);
int VyrCore_InterruptClear(uint32_t queue, uint32_t block, uint32_t status_reg, uint32_t status_bits);
uint32_t VyrCore_InterruptsOff();
int VyrCore_InterruptsOn();
int VyrCore_InterruptsRestore(uint32_t saved);

// GPIO interrupts (block 0, status register 0x2BF8).
inline constexpr uint32_t kGpioIrqStatusReg = 0x2BF8;
inline constexpr uint32_t kGpioIrqConfigReg = 0x2BF0;
int VyrCore_GpioIrqActivate(uint32_t queue, uint32_t mask);
int VyrCore_GpioIrqDeactivate(uint32_t queue, uint32_t mask);
int VyrCore_GpioIrqWaitTimeout(uint32_t queue, uint32_t* bits, int32_t timeout_ms);
int VyrCore_GpioIrqWait(uint32_t queue, uint32_t* bits);

// Configuration lookups (the OS layer has no configuration source).
uint32_t VyrCore_GetConfigValue(uint16_t id, uint32_t default_value);
int VyrCore_GetConfigString(uint16_t id, char* out, uint32_t size);  // 2
int VyrCore_SetConfigValue(uint16_t id, uint32_t value);             // 2
