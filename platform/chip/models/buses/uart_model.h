// The console UART in the system block (kernel address 0xBE000010): a
// transmit register at byte offset 0x10 and the line status at 0x15, whose
// bit 6 (transmitter empty) is always set. What is written to the transmit
// register is kept, for tests, as the characters the console received.
#pragma once

#include <cstddef>
#include <cstdint>

namespace chip::uart {

inline constexpr uint32_t kUartTransmit = 0x1E000010;
inline constexpr uint32_t kUartLineStatus = 0x1E000015;

void install();
// The characters transmitted since power-on or the last clear (the newest
// when more were sent than fit), NUL-terminated; answers their number.
size_t transmitted(char* buf, size_t size);
// How many characters were transmitted in all.
uint64_t count();
void clear();

}  // namespace chip::uart
