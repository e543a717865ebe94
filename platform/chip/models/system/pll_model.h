// The chip's PLL register file: 256 32-bit registers behind the index
// register (byte offset 0x8 of the register window, low 8 bits) and the data
// register (byte offset 0xC). The PLLs, their output dividers, the clock
// multiplexers and the clock gates all live here. Status bits that drivers
// poll (PLL lock, load acknowledge, done) answer at once, as a PLL that locks
// within the first poll would, so that no poll waits on time.
//
// Also modelled: the analogue video PLL's chip registers 0xB8C/0xB90 (lock
// bits, and the sampling-phase handshake of 0xB90: setting bit 21 asks for
// the phase of bits 16-20, bit 22 answers at the next read, both clear when
// bit 21 is cleared; pll_model.cpp lists the owner of every field) and its
// one-time set-up handshake at 0xA8 (ready bit 0); for the
// XCLK power saving, the XPLL's relock (register 11 bit 30 after a request
// in bit 6), the memory PLL's lock (register 79 bit 5 while bit 3 is set)
// and the memory's self-refresh (entered by writing register 79 with bit 2,
// left by writing it with bit 3; bits 22-23 of chip register 0x840 read 2
// meanwhile).
#pragma once

#include <cstdint>

namespace chip::pll {

inline constexpr uint32_t kIndexReg = 0x8;
inline constexpr uint32_t kDataReg = 0xC;
inline constexpr int kRegisters = 256;

// Installs the behaviours and loads the reset values (called by chip::create).
void install();

// The stored value of a PLL register, bypassing behaviours (for tests).
uint32_t peek(uint32_t index);
void poke(uint32_t index, uint32_t value);

// Test knobs. A PLL (1-8) whose lock is held off never reports lock (nor, for
// PLL 8, done); with the load acknowledge off, a reference register's load
// request bit 15 stays set until software clears it.
void hold_off_lock(int pll, bool held);
void set_load_ack(bool on);

// The system clock PLL (PLL 3) at its 27 MHz tap (tap 8): its output in Hz
// from the reference crystal (54 MHz) and its dividers, slip and
// delta-sigma fraction as they stand. The STC counters run at this rate.
double pll3_hz();
// Called after every write of the PLL register file (the models whose
// counters or rasters follow the PLLs; at most four).
using WriteListener = void (*)();
void add_write_listener(WriteListener listener);

}  // namespace chip::pll
