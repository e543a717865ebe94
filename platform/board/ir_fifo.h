// The infrared receiver /dev/uirt0: a FIFO under the board root that
// carries the receiver's 4-byte little-endian scancodes (NEC words: byte 3
// is 0, byte 2 0xFF, byte 1 the command, byte 0 its complement; the word 0
// is the repeat code). The board holds the FIFO open itself, so a reader
// blocks until a code comes (it never sees an end of file) and codes sent
// while nobody reads wait in the FIFO, as they wait in the receiver's
// driver. A test sends codes with ir_send; a person can write the four
// bytes into <root>/dev/uirt0.
#pragma once

#include <cstdint>

namespace board {

// The NEC word of a command: 0x00FF0000 | command << 8 | ~command.
constexpr uint32_t ir_code(uint8_t command) {
  return 0x00FF0000u | static_cast<uint32_t>(command) << 8 | static_cast<uint8_t>(~command);
}
inline constexpr uint32_t kIrRepeat = 0;

// Sends one scancode to the receiver: 0, or -1 when the FIFO is full or
// absent (the code is lost, as a receiver overflows).
int ir_send(uint32_t code);

// Board power (called by power_on and power_off).
int ir_power_on();
void ir_power_off();

}  // namespace board
