// The chip's built-in demodulator as the processor's side sees it: one
// 32-bit port register (0x4400 of the register window) in front of 64 KiB of
// byte-wide demodulator registers.
//
// A write of 0x80000000 | address << 8 | byte stores the byte at the
// address (bits 8-23); a write of 0x40000000 | address << 8 sets the read
// pointer, and every read of the port then answers the byte at the pointer
// in bits 0-7 and moves the pointer to the next address (wrapping at
// 0xFFFF). Other writes are ignored. All registers read 0 after power-on.
#pragma once

#include <cstdint>

namespace demodmodel {

inline constexpr uint32_t kPortReg = 0x4400;
inline constexpr uint32_t kRegisters = 0x10000;
inline constexpr uint32_t kWriteByte = 0x80000000u;
inline constexpr uint32_t kSetReadPointer = 0x40000000u;

// Installs the port's behaviour and clears the registers (called by
// chip::create).
void install();

// The byte at a demodulator address, bypassing the port (for tests and
// for the models that grow on it).
uint8_t peek(uint32_t address);
void poke(uint32_t address, uint8_t value);
// Where the next read of the port comes from.
uint32_t read_pointer();

}  // namespace demodmodel
