// The board's external analogue sound path on I2C port 0: an AK5365
// analogue-to-digital converter at bus address 0x26 (7-bit 0x13) and a
// TDA9850 stereo decoder at 0xB4 (7-bit 0x5A).
//
// Both hold byte registers addressed by one byte: a write {register,
// value, value ...} sets the register and the ones after it; a write of the
// register byte alone selects it for a read, which returns the registers
// from there on. Registers start at 0 when the chip is created. Every
// transaction goes into the device's log (i2c_device_log.h), and a test can
// make the next start conditions go unacknowledged.
#pragma once

#include <cstdint>

#include "platform/chip/models/buses/i2c_device_log.h"

namespace chip::ext_sound {

enum class ExtSoundDevice { kAk5365 = 0, kTda9850 = 1 };
inline constexpr uint8_t kAk5365Address = 0x26;
inline constexpr uint8_t kTda9850Address = 0xB4;

void install();

// Test access: a register's value; the transactions from number `from` on
// (the answer is how many there were in all); start conditions to refuse
// from now on.
uint8_t read_register(ExtSoundDevice device, uint8_t reg);
uint32_t transactions(ExtSoundDevice device, I2cTransaction* out, int max, uint32_t from = 0, int* copied = nullptr);
void fail_starts(ExtSoundDevice device, uint32_t count);

}  // namespace chip::ext_sound
