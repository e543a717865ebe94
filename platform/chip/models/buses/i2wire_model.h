// The chip's 2-wire slave interface, as an outside bus master sees it and
// as the driver does (main register window):
//
// 0xC34 writes fill the slave's 256-byte RAM: a window word (last byte << 8
// | first byte), then the data as little-endian 32-bit words until the
// window is full; the next write is a window word again. 0xC38 reads the
// next word that the outside master wrote (16 bits). 0xC88 is the interrupt
// status (a 1 written clears a bit): 0x100 words received, 0x20 a read by
// the outside master done; 0x400 reads set while no received word waits.
// 0xC8C is the interrupt mask: with bit 31 and the event's bit set, an event
// sets bit 0x20000000 of the shared bus interrupt status (0xA14) and raises
// kernel line 126. The other registers keep what is written.
//
// The outside master is the test: it writes words (kept in a 4096-word
// receive FIFO) and reads RAM bytes.
#pragma once

#include <cstdint>

namespace chip::i2wire {

inline constexpr int kI2wireIrq = 126;
inline constexpr uint32_t kI2wireStatusBit = 0x20000000;

void install();

// The outside master writes words to the slave; answers how many the FIFO took.
int master_write(const uint16_t* words, int count);
// The outside master reads RAM bytes from `offset` (wrapping at 256).
void master_read(uint32_t offset, uint8_t* out, uint32_t count);
// Received words not yet taken by the driver.
int pending();

}  // namespace chip::i2wire
