// The board EEPROM on I2C port 0 at bus address 0xAE (7-bit 0x57): 32 KiB
// with 16-bit byte addresses sent high byte first and 32-byte pages.
//
// A write sets the address pointer from its first two bytes; the bytes
// after them fill the page buffer, wrapping inside the 32-byte page of the
// pointer, and the stop condition programs them. While it programs, the
// device is silent: it does not acknowledge its address for the next
// kEepromSilentStarts start conditions (the set's EEPROM is silent for a few
// milliseconds; the model counts the attempts instead, so that the driver's
// acknowledge polling is exact without real time). A read returns the bytes
// from the pointer on, wrapping at the end of the memory. The memory starts
// erased (0xFF).
#pragma once

#include <cstdint>

namespace chip::i2c_eeprom {

inline constexpr uint8_t kEepromAddress = 0xAE;
inline constexpr uint32_t kEepromBytes = 32768;
inline constexpr uint32_t kEepromPageBytes = 32;
inline constexpr int kEepromSilentStarts = 2;

void install();

// Test access: the memory, the page programs done (address and length of
// each of the last 16, oldest first), the start conditions it refused, and
// how many start conditions it stays silent after each program (the
// default kEepromSilentStarts, until the chip is created again).
void read(uint32_t address, void* out, uint32_t len);
struct EepromProgram {
  uint32_t address;
  uint32_t length;
};
uint32_t programs(EepromProgram* out, int max);  // programs done; fills the last ones
uint32_t refused_starts();
void set_silence(int starts);

}  // namespace chip::i2c_eeprom
