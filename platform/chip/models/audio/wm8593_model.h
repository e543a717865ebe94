// The board's audio codec, a WM8593 on I2C port 0 at bus address 0x34
// (7-bit 0x1A; reads use 0x35).
//
// Registers are addressed by one byte and hold 16-bit values, sent high
// byte first. A write {register, high, low} sets the register (further
// pairs go on to the following registers); a write of the register byte
// alone selects it for the read that follows (after a repeated start),
// which returns high, then low byte. Registers start at 0 when the chip is
// created.
//
// Every register write is logged in order with the platform clock's time,
// every transaction goes into the device's log (i2c_device_log.h), and a
// test can make the next start conditions go unacknowledged.
#pragma once

#include <cstdint>

#include "platform/chip/models/buses/i2c_device_log.h"

namespace chip::wm8593 {

inline constexpr uint8_t kWm8593Address = 0x34;
inline constexpr int kWm8593WriteLog = 256;

void install();

struct Wm8593Write {
  uint8_t reg;
  uint16_t value;
  uint64_t time_ns;
};

// Test access: a register's value; the register writes from number `from`
// on (the answer is how many there were in all, *copied how many were
// copied); the transactions likewise; start conditions to refuse from now
// on, and those refused so far.
uint16_t read_register(uint8_t reg);
uint32_t writes(Wm8593Write* out, int max, uint32_t from = 0, int* copied = nullptr);
uint32_t transactions(I2cTransaction* out, int max, uint32_t from = 0, int* copied = nullptr);
void fail_starts(uint32_t count);
uint32_t refused_starts();

}  // namespace chip::wm8593
