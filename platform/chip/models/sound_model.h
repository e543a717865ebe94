// The chip's sound block as the processor sees it: the register window
// 0x8C00-0x8DB7 that the host-run sound demodulator programs, its two
// coefficient memories behind their ports, and the block's reset handshake.
// (The block's two indirect registers, the SIF gain 0xF500 and the SIF
// level 0xF577, sit behind the indirect port 0x4400 with the demodulator's
// registers: see demod_model.h.)
//
// Registers of the window are plain 32-bit registers, except:
//   0x8C0C  FIR1 data: a write latches a coefficient; a read answers the
//           FIR1 coefficient at the index in bits 0-5 of 0x8C10 (bits 0-15).
//   0x8C10  FIR1 control: a write with bit 6 set stores the latched
//           coefficient (bits 0-15 of 0x8C0C) at the index in bits 0-5.
//   0x8D50  FIR2 port: a write with bit 23 set stores bits 0-15 at the
//           index in bits 16-22; a write with bit 23 clear selects that
//           index; a read answers the selected index in bits 16-22 with its
//           coefficient in bits 0-15.
// Both memories read 0 after power-on.
//
// Reset handshake, register 0x0868: bits 0, 2 and 3 are requests whose
// acknowledgements read back in the same bits, and bit 1 requests the
// clearing of both coefficient memories (acknowledged in bit 1; the
// memories are cleared when the request is set). An acknowledgement
// follows its request from the next read on, unless a test holds it back.
//
// Every write to the window and to 0x0868 is logged in order, for tests.
#pragma once

#include <cstdint>

namespace soundmodel {

inline constexpr uint32_t kFirstReg = 0x8C00;
inline constexpr uint32_t kLastReg = 0x8DB4;
inline constexpr uint32_t kFir1Data = 0x8C0C;
inline constexpr uint32_t kFir1Control = 0x8C10;
inline constexpr uint32_t kFir2Port = 0x8D50;
inline constexpr uint32_t kResetReg = 0x0868;

inline constexpr uint32_t kFir1Entries = 64;
inline constexpr uint32_t kFir2Entries = 128;

// Installs the behaviours and clears the memories, the log and the faults
// (called by chip::create).
void install();

// The coefficient memories, bypassing the ports.
int16_t fir1(uint32_t index);
int16_t fir2(uint32_t index);

// The writes since the last clear, in order; the log keeps the first
// kWriteLogSize.
struct WriteRecord {
  uint32_t offset;
  uint32_t value;  // the value written (before any behaviour)
};
inline constexpr uint32_t kWriteLogSize = 16384;
uint32_t write_count();
const WriteRecord* write(uint32_t index);
void clear_writes();

// Faults of the reset handshake: the acknowledgements of these bits of
// 0x0868 (of 0x0F) no longer follow their requests; 0 restores them.
void hold_reset_ack(uint32_t bits);
// Reads of 0x0868 since install (or the last clear_writes).
uint32_t reset_reads();

}  // namespace soundmodel
