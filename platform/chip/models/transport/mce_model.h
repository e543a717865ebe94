// The transport-stream processor's microcode engine (MCE) as its driver
// reaches it.
//
// Code memory: 2048 instructions of 8 bytes (two 32-bit halves). Writing
// the code-load control register 0x7A14 with bits 30 and 31 set opens a
// load at the 11-bit address in bits 0-10 (the last such write counts);
// each write of the code-word high register 0x7A18 holds the high half and
// each write of the low register 0x7A1C stores the instruction and steps
// the address (wrapping at 2048). Clearing bits 30 and 31 closes the load.
// A control write with bit 31 alone opens a patch of the one instruction at
// its address (the next high and low writes replace it); a write with
// neither bit selects the instruction that reads of the code-word
// registers answer.
//
// Data memory: 1024 bytes behind the access register 0x7A20. A write with
// bit 31 stores bits 0-7 at the address in bits 8-17 (modulo 1024); a write
// without it selects that address, which a read then answers in bits 0-7.
//
// Control register 0x7A2C: a write with bit 29 set stops the engine; one
// with bit 30 set and bit 29 clear starts it. At its start the engine runs
// the leading store instructions at its entry address (where the first
// load since it last stopped opened): each instruction whose first bytes
// are 30 00 AA VV stores VV at data address AA; the first other
// instruction ends the run (the engine's parsing belongs to the packet
// engine, which is not modelled here).
//
// Hold-off handshake: setting bit 0 of data byte 9 asks the engine to hold
// off; it acknowledges at once by setting bit 0 of data byte 8 and holds
// off until byte 9 is cleared.
//
// The engine FIFO register 0x7A48 is plain storage (read and write
// pointers equal at power-on).
//
// Debug port: a write of 0x7AEC selects one of 256 debug registers (bits
// 0-7), which reads of 0x7AF0 answer. Framer FIFO window: while bit 31 of
// pipe 0's framer FIFO control 0x7078 is set, the low byte of 0x7B10
// reads byte (bits 8-16) of the framer's 388-byte FIFO.
#pragma once

#include <cstdint>

namespace chip::mce {

inline constexpr uint32_t kCodeLoadControl = 0x7A14;
inline constexpr uint32_t kCodeWordHigh = 0x7A18;
inline constexpr uint32_t kCodeWordLow = 0x7A1C;
inline constexpr uint32_t kDataAccess = 0x7A20;
inline constexpr uint32_t kControl = 0x7A2C;
inline constexpr uint32_t kFifo = 0x7A48;
inline constexpr uint32_t kCodeWords = 2048;
inline constexpr uint32_t kDataBytes = 1024;
inline constexpr uint32_t kHoldOffAck = 8;
inline constexpr uint32_t kHoldOffRequest = 9;

// Installs the behaviours (called by chip::create).
void install();

bool running();
// Times the engine started since power-on.
uint32_t starts();
uint8_t data_byte(uint32_t address);
// The packet engine's stores into data memory (its counters).
void set_data_byte(uint32_t address, uint8_t value);
// Instruction `address` of code memory as its two halves.
uint64_t code_word(uint32_t address);
// The address where the last load opened and the instructions it stored.
uint32_t last_load_address();
uint32_t last_load_count();
// Writes of the data-access register with bit 31 (data stores) since the
// last reset of the count, and the last such word written.
uint32_t data_stores();
uint32_t last_data_store();
void reset_data_stores();
// True while a hold-off is requested and acknowledged; hold-offs requested
// since power-on.
bool held_off();
uint32_t hold_offs();

// ---- Debug port and framer FIFO window ----
inline constexpr uint32_t kDebugSelect = 0x7AEC, kDebugData = 0x7AF0;
inline constexpr uint32_t kFramerFifoWindow = 0x7B10, kFramerFifoControl = 0x7078;
inline constexpr uint32_t kDebugRegisters = 256, kFramerFifoBytes = 388;
void set_debug_register(uint32_t index, uint32_t value);
void set_framer_fifo_byte(uint32_t index, uint8_t value);

}  // namespace chip::mce
