// The board's HDMI transmitter, an EP936 on I2C port 0 at bus address 0x72
// (7-bit 0x39; reads use 0x73).
//
// Its registers are addressed by one byte and hold up to kEp936RegisterBytes
// bytes each. A write is {register, sub-address, data ...}: the byte after
// the register is the chip's sub-address (board control always sends 0x00;
// the model keeps it in the log only), and the data bytes fill the
// register from its first byte on. A write of the register byte alone
// selects the register for the read that follows (after a repeated start),
// which returns the register's bytes from its first on. Every register
// starts at 0 when the chip is created; the reset line is not modelled.
//
// Every transaction goes into the device's log (i2c_device_log.h), and a
// test can make the next start conditions go unacknowledged.
#pragma once

#include <cstdint>

#include "platform/chip/models/buses/i2c_device_log.h"

namespace chip::ep936 {

inline constexpr uint8_t kEp936Address = 0x72;
inline constexpr int kEp936RegisterBytes = 8;

void install();

// Test access: a register's bytes, the transactions from number `from` on
// (the answer is how many there were in all; *copied how many were copied),
// start conditions to refuse from now on, and those refused so far.
void read_register(uint8_t reg, uint8_t* out, int n);
uint32_t transactions(I2cTransaction* out, int max, uint32_t from = 0, int* copied = nullptr);
void fail_starts(uint32_t count);
uint32_t refused_starts();

}  // namespace chip::ep936
