// The hardware access layer under the tuner and demodulator framework: it
// finds out at initialisation which demodulator and tuner drivers the board
// has and registers them, gives the framework and the demodulator driver
// their raw access to the chip (the indirect demodulator port and direct
// 32-bit chip registers), and routes tuner accesses to the I2C bus behind
// the demodulator.
#pragma once

#include <cstdint>

#include "tvapp/chiplib/frontend/scd/scd.h"

// ---- Probe and framework hooks ---------------------------------------------

// Reads the chip's device id and registers the demodulator (M433 only) and
// the board's tuners: 0, 1 for an unknown chip, 6 when the demodulator, 7
// when a tuner could not be registered.
uint32_t halInitialize();
// Hooks of the framework; they do nothing and answer 0.
uint32_t halCleanup();
uint32_t halOpenChip(uint32_t instance);
uint32_t halCloseChip(uint32_t instance);
// Every tuner with an I2C address is reached through the demodulator, so
// opening tuner 1 to 24 opens chip 0 and closing it closes chip 0 (0, or 1
// when that fails); tuner 0 answers 0, 25 and above 7.
uint32_t halOpenTuner(uint32_t instance);
uint32_t halCloseTuner(uint32_t instance);

// ---- Chip access (hal instance 0 only) ---------------------------------------

// Aperture 0: the demodulator's byte registers through the port at chip
// register 0x4400, any number of bytes from `address` on. Aperture 1: one
// 32-bit chip register, `count` 4, the bytes most significant first.
inline constexpr uint32_t kHalApertureDemod = 0;
inline constexpr uint32_t kHalApertureChip = 1;
inline constexpr uint32_t kHalDemodPortReg = 0x4400;
uint32_t halWriteChip(uint32_t instance, uint32_t aperture, uint32_t address, uint32_t count, uint8_t* data);
uint32_t halReadChip(uint32_t instance, uint32_t aperture, uint32_t address, uint32_t count, uint8_t* data);

// ---- Tuner access over I2C -----------------------------------------------------

// The 8-bit I2C write address of each tuner instance (0: none).
uint8_t halTunerAddress(uint32_t tuner_instance);
// A transfer with the tuner of an instance, through chip 0's I2C operations.
uint32_t halWriteTuner(uint32_t tuner_instance, uint32_t sub_address, uint32_t sub_length, uint32_t count,
                       uint8_t* data);
uint32_t halReadTuner(uint32_t tuner_instance, uint32_t sub_address, uint32_t sub_length, uint32_t count,
                      uint8_t* data);
// The same with any device address.
uint32_t halWriteTunerEx(uint32_t address, uint32_t sub_address, uint32_t sub_length, uint32_t count, uint8_t* data);
uint32_t halReadTunerEx(uint32_t address, uint32_t sub_address, uint32_t sub_length, uint32_t count, uint8_t* data);

// ---- Tuner drivers -------------------------------------------------------------

// Register a tuner driver with the framework (scdAddTuner's result).
uint32_t halAddTunerTd1636f(uint32_t chip_instance, uint32_t tuner_instance, SCD_HANDLE* tuner);
uint32_t halAddTunerUpc3220(uint32_t chip_instance, uint32_t tuner_instance, SCD_HANDLE* tuner);

// The board's tuner instances.
inline constexpr uint32_t kHalTunerUpc3220 = 0;
inline constexpr uint32_t kHalTunerTd1636f = 24;
