// The chip's HDMI CEC block in the system block (registers at 0x1E000000 +
// offset, the set's uncached kernel addresses 0xBE000000 + offset).
//
// 0xC0 is the transmit FIFO: each word written is one bit's timing word
// (bits 0-7 low time, bits 8-15 high time, in 0.1 ms; bit 30 marks a data
// bit); the model records every word. The FIFO holds 16 words and sends
// them at once unless a test holds the line, and 0xE0 bits 0-5 read the free
// entries (its other bits keep what is written). 0x140 and 0x144 hold the
// received words, set by a test. 0x16C is the interrupt status (a 1 written
// clears a bit) and 0x168 the enable: an event with enabled bits raises
// kernel line 120. The set-up registers keep what is written.
#pragma once

#include <cstdint>

#include "platform/chip/chip.h"

namespace chip::cec {

inline constexpr uint32_t kCecBase = kSystemBlockPhys;
inline constexpr int kCecIrq = 120;
inline constexpr int kCecFifoWords = 16;

void install();

// The timing words the FIFO took since the chip was created: how many, and
// the last 256 of them (oldest first).
uint32_t sent(uint32_t* out, int max);
// A held line sends nothing: written words stay in the FIFO until released.
void hold_line(bool hold);
// An event: status bits set, and the interrupt when the enable has them.
void event(uint32_t status_bits);
// The received words the block shows.
void set_received(uint16_t first, uint16_t second);

}  // namespace chip::cec
