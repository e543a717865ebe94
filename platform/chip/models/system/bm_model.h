// The chip's bus-master DMA engine (registers in the host-bridge window).
//
// Writing 0xD14 with (descriptor list bus address AND NOT 0xF) OR mode
// starts the engine on a list of 16-byte descriptors {chip-side address,
// memory bus address, byte count with flags, 0}: bit 31 of the count word
// marks the last descriptor, bits 28-30 = 5 fill mode; the count is bits
// 0-27 (at most 4096 used). Mode bit 0 set moves from chip to memory (fill
// mode repeats one chip-side source for each piece), clear from memory to
// the chip. The chip side is DRAM at its physical address (video memory);
// memory is any bus address (see dma.h).
//
// The engine takes its time: kBmBytesPerUs bytes per microsecond of the
// clock source, plus one microsecond per list. At the end it moves the data,
// sets bit 6 of 0x30 and bit 16 of GEN_INT_STATUS (0x44, through the
// interrupt controller model, which raises the main line when enabled).
// With the manual clock a listener ends transfers exactly when their time
// comes; in real time a thread of the process that created the chip does.
// A start while the engine runs is ignored.
#pragma once

#include <cstdint>

namespace chip::bm {

inline constexpr uint32_t kBmStart = 0xD14;
inline constexpr uint32_t kBmStatus = 0x30;
inline constexpr uint32_t kBmBytesPerUs = 100;
inline constexpr uint32_t kBmCompleteBit = 0x10000;

void install();
void stop();

bool busy();
// Lists the engine finished since the chip was created, and the descriptors
// of the last one (up to max, in order): their words as read.
uint32_t lists_done();
struct BmDescriptor {
  uint32_t chip_address, bus_address, count_word, zero;
};
int last_list(BmDescriptor* out, int max);

}  // namespace chip::bm
