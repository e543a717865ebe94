// The transport-stream processor's clock and index blocks as the driver
// sees them.
//
// STC counters. Twelve system time clocks count at the rate of the system
// clock PLL (chip::pll::pll3_hz(), so pulling PLL 3 speeds or slows them):
// counters 0-3 and 4-7 are units 0-3 of PCR configurations 1 and 2
// (registers 0x70B8, 0x70BC), 8 and 9 those of configurations 3 and 4
// (0x70C0, 0x70C4), 10 and 11 the two audio STCs. Each reads as a base
// register (the 33-bit 90 kHz base shifted right by one) and an extension
// register (bit 0 the base's lowest bit, bits 7-15 the 27 MHz extension);
// writing either sets the counter. Every counter also has PCR base and
// extension registers (the last PCR captured for it) and snapshot registers
// (the counter's value when that PCR arrived).
//
// Rates and loads: a counter of configuration c stands while bit 14 of its
// configuration register is set (an audio STC while bit 15 of its own);
// with clock source 6 (bits 2-4) it advances by its increment register
// (0x70D8 + 4c) over the nominal increment of the XCLK (trunc(27 MHz /
// XCLK x 2^26)), with sources 2 and 3 by the increment over 0x90A; an
// increment of 0 leaves the PLL's rate. A PCR routing register (0x70A8 +
// 4 x input) whose group g is enabled (bit 8g+7) or moved to another slot
// makes the counter of group g on that input load from the next PCR.
//
// PCR capture: pcr_arrives() hands the inputs a PCR, at the moment its
// packet was due (chip::tsp_packet::arrival_ns()). Each configuration
// whose bits 0-1 name the input latches it for its counter (the unit in
// bits 8-9), snapshots that counter as it was then, and sets the unit's
// PCR-received bit in the input's status register (0x7984 .. 0x7990:
// 0x8000, 0x20000, 0x80000, 0x200000 for units 0-3). An audio STC whose
// source is that counter snapshots itself too. Force-load bits 10-13 of a configuration
// register (per unit) and bit 10 of the audio STC configuration registers
// (0x7108, 0x710C) load the counter with its last PCR; they read 0.
//
// The status registers of the inputs and 0x724C (STC error exceeded) are
// write-one-to-clear; the PWM registers 0x70D8-0x70E4 and the STC value
// registers are plain storage.
//
// Recording index (PVR 0 and 1): pvr_latch() latches the three values of a
// catalog entry (0-8) and sets the PVR's bit (30, 31) in the indexer status
// register 0x7A64 and bit 31 in the status of the input the PVR records.
// 0x7A64 reads the two PVR bits, the entry bits (0x2 .. 0x100, 0x4000) of
// the PVR selected by bit 2 of 0x7A5C, and bit 0 while the entry selected
// by bits 3-6 of 0x7A5C holds latched values, which 0x7A68, 0x7A6C and
// 0x7A70 then read. Writing 0x7A64 with a PVR's bit acknowledges that PVR:
// its bit and its entries clear; the other PVR's stay, and keep their
// input's bit 31 up.
#pragma once

#include <cstdint>

namespace chip::tps {

inline constexpr int kCounters = 12;
inline constexpr int kInputs = 4;

inline constexpr uint32_t kInputStatus[kInputs] = {0x7984, 0x7988, 0x798C, 0x7990};
inline constexpr uint32_t kPcrConfig[kInputs] = {0x70B8, 0x70BC, 0x70C0, 0x70C4};
inline constexpr uint32_t kAudioStcConfig[2] = {0x7108, 0x710C};
inline constexpr uint32_t kStcErrExceeded = 0x724C;

// A counter's registers: STC, STC extension, snapshot, snapshot extension,
// PCR, PCR extension (0 where the counter has none).
struct CounterRegs {
  uint32_t stc, stc_ext, snap, snap_ext, pcr, pcr_ext;
};
CounterRegs counter_regs(int counter);

// Installs the behaviours (called by chip::create, after the PLL model).
void install();

// A 27 MHz count as the base and extension registers hold it, and back.
uint32_t base_reg_of(uint64_t ticks27);
uint32_t ext_reg_of(uint64_t ticks27);
uint64_t ticks_of(uint32_t base_reg, uint32_t ext_reg);

// The counter's value now, in 27 MHz ticks.
uint64_t stc_now(int counter);
void set_stc(int counter, uint64_t ticks27);
// The XCLK the nominal increment is reckoned from (the PLL model's reset
// XCLK, 202.5 MHz, by default).
void set_xclk_hz(double hz);
// The counter whose PCR feeds audio STC 0 or 1 (default 0).
void set_audio_source(int audio, int counter);
// A PCR (27 MHz units) arrives at input 0-3, at its packet's moment.
void pcr_arrives(int input, uint64_t pcr27);

// Recording index: entry 0-8 of PVR 0 or 1 latches three values; the PVR
// records input `input` (its status bit 31 rises).
void pvr_latch(int pvr, int entry, int input, uint32_t v68, uint32_t v6c, uint32_t v70);

}  // namespace chip::tps
