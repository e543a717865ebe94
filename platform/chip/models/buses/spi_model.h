// The chip's SPI master and its DMA channel.
//
// Controller (system block, 0x1E000000 + 0x1000..0x100C; the set's uncached
// kernel addresses 0xBE001000..): 0x1000 data (the bytes of a transfer
// packed most significant first in the low bits), 0x1004 control, 0x1008
// clock divider, 0x100C chip select (bit 0 the first flash, bit 1 the
// second; a device sees its command begin when selected and end when
// released). Setting control bit 0 (start) without bit 5 (DMA) clocks
// (control bits 16-21) / 8 bytes, 1 to 4, out of the data register and the
// answer back into it, and raises kernel line 128.
//
// DMA (main register window): 0x2878 interrupt enable (bit 1 done, bit 17
// error), 0x287C interrupt status (a 1 written clears a bit), 0x2890 memory
// bus address, 0x2894 device address, 0x2898 length (bits 0-15), direction
// (bit 27: 1 device to memory) and start (bit 31), 0x289C channel set-up.
// A start moves the bytes between memory and the selected flash when
// control bit 5 is set and the device address names the controller's data
// register (offset 0x1000 of the bus bridge's window that 0x2800 and 0x2804
// describe); otherwise it ends in error. The end sets the status bit and raises kernel
// line 97 when its enable is set.
#pragma once

#include <cstdint>

namespace chip::spi {

inline constexpr int kSpiIrq = 128;
inline constexpr int kSpiDmaIrq = 97;

void install();

// A held controller does nothing when started (a transfer that never ends)
// until released. Steps and DMA transfers run since the chip was created.
void hold(bool hold);
uint32_t steps();
uint32_t dma_transfers();
// The chip select the controller drives now.
uint32_t chip_select();

}  // namespace chip::spi
