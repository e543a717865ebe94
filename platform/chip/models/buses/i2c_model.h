// The chip's four I2C master controllers (ports 0 to 3) and the buses they
// drive.
//
// Registers per port (main register window): control, control 2 and data
// (port 0: 0x90, 0x94, 0x98; port 1: 0x9C, 0xA0, 0xA4; port 2: 0x175C,
// 0x1760, 0x1764; port 3: 0xA8, 0xAC, 0xB0).
//
// Control: 0x1 done and 0x2 error are status bits, cleared by writing them
// as 1; a write with 0x20 resets the controller (both FIFOs and the status);
// a write with 0x1000 (go) runs one chunk: with 0x100 a start condition and
// the address bytes first (their count in control 2, bits 8-10, port 2 bits
// 4-6), then the chunk's data bytes (count in control 2 bits 0-4, port 2
// bits 0-3) sent from the transmit FIFO or, with 0x400, received into the
// receive FIFO; with 0x200 a stop condition after it. Port 2's bus request
// bits (0x2000 request, 0x4000 released, 0x8000) are kept as written: the
// other bus master always grants the bus at once. The data register pushes
// a byte to transmit when written and pops a received byte when read.
//
// A chunk's outcome (done, and error when a device did not acknowledge)
// shows from the next read of the control register on: the transfer time is
// not modelled, and the writes a driver makes right after go do not touch
// the outcome. At go the controller sets the port's bit in the shared bus
// interrupt status (0xA14: 0x10000, 0x20000, 0x400000, 0x10000000, through
// the interrupt controller model) and raises the port's kernel line (113,
// 114, 119, 125).
//
// Devices answer by their 7-bit address on a port; the board's are on
// port 0 (the EEPROM at 0xAE, the panel expanders at 0xEC and 0xE4, the
// HDMI transmitter at 0x72 and the audio codec at 0x34).
#pragma once

#include <cstdint>

namespace chip::i2c {

inline constexpr int kI2cPorts = 4;
inline constexpr uint32_t kBusIntStatus = 0x0A14;

// A device on a bus. Each call answers whether the device acknowledged.
struct I2cDevice {
  uint8_t address;  // 7-bit
  bool (*start)(void* ctx, bool read);
  bool (*write)(void* ctx, uint8_t byte);
  uint8_t (*read)(void* ctx);
  void (*stop)(void* ctx);
  void* ctx;  // in kernel-shared memory
};

void install();
// Attaches a device to a port (the board's devices are attached at install).
int attach(int port, const I2cDevice& device);

// Test controls. The next chunk started on the port never completes and
// raises nothing (a lost interrupt); the controller stays hung until its
// next reset.
void lose_next_interrupt(int port);
// The chunks run on a port: how many since the chip was created, and the
// last 32 of them (oldest first).
struct I2cChunk {
  uint8_t data_bytes;
  uint8_t address_bytes;
  bool start, stop, receive;
  uint8_t device;  // the address byte of the transaction
};
uint32_t chunks(int port);
int last_chunks(int port, I2cChunk* out, int max);

}  // namespace chip::i2c
