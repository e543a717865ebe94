// The board's two serial NOR flashes, 8 MiB each, one on each chip select
// of the SPI controller (device 0 on the first, device 1 on the second).
//
// Instructions: 0x06 write enable, 0x04 write disable, 0x05 read status
// (bit 0 write in progress, bit 1 write enabled; repeated for every byte
// clocked), 0x03 read and 0x0B fast read (24-bit address, fast read with one
// dummy byte, then data from the address on, wrapping at the end), 0x02
// page program (24-bit address, then up to 256 bytes that wrap inside the
// 256-byte page; needs write enable) and 0xC7 or 0x60 chip erase (needs
// write enable). A program or an erase happens when the chip select is
// released, like the real part, clears write enable and leaves the device
// busy: write in progress reads set for the next kFlashProgramBusyReads
// (program) or kFlashEraseBusyReads (erase) status bytes, and meanwhile the
// device ignores every instruction but read status. Programming can only
// clear bits; erased bytes read 0xFF.
#pragma once

#include <cstdint>

namespace chip::spi_flash {

inline constexpr int kSpiFlashes = 2;
inline constexpr uint32_t kSpiFlashBytes = 8u << 20;
inline constexpr int kFlashProgramBusyReads = 3;
inline constexpr int kFlashEraseBusyReads = 8;

void install();
void stop();

// The controller's side: chip select asserted or released, and one byte
// clocked out and in.
void select(int device);
void deselect(int device);
uint8_t exchange(int device, uint8_t out);

// Test access: the memory, and a log of the last 64 data commands (reads,
// programs, erases) by device, instruction, address and data byte count.
void read(int device, uint32_t address, void* out, uint32_t len);
struct SpiFlashCommand {
  int device;
  uint8_t instruction;
  uint32_t address;
  uint32_t bytes;
};
uint32_t commands(SpiFlashCommand* out, int max);  // commands logged; fills the last ones
void clear_log();

}  // namespace chip::spi_flash
