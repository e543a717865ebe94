// The audio decoder's sync and status registers as tests script them:
//   - the PTS-STC difference that the sync block reports for the unit the
//     selector in bits 12-13 of 0x24A8 names (0 secondary output, 2 the
//     decoder, 3 primary output): a read of 0x24BC answers the high 32 bits
//     of the next scripted difference of that unit and takes it; a read of
//     0x24A8 shows its low two bits in bits 14-15. With nothing scripted the
//     registers read what was written;
//   - the frame header 0x25D8: scripted reads answer in turn, then the
//     register reads what was written;
//   - the decoder's indirect port 0x24A0 (bits 0-15 data, 16-25 address,
//     26 go, 27 done, 28-29 mode): writing go runs the access at once on
//     the decoder's 1024 internal 16-bit registers (mode 3 writes the data,
//     1 its low byte, 2 its high byte, 0 reads into the data bits) and
//     sets done; a write
//     without go clears done. Internal register 0x1D0 holds the decoder
//     FIFO's write pointer in bits 0-6 and its read pointer in bits 8-14.
//     A test can hold the done bit off, so that the port times out.
#pragma once

#include <cstdint>

namespace chip::audio_sync {

inline constexpr uint32_t kSyncControlReg = 0x24A8;
inline constexpr uint32_t kSyncDiffReg = 0x24BC;
inline constexpr uint32_t kFrameHeaderReg = 0x25D8;
inline constexpr uint32_t kPortReg = 0x24A0;
inline constexpr uint32_t kFifoPointersRegister = 0x1D0;
inline constexpr uint32_t kScriptDepth = 64;

// Installs the behaviours and empties the scripts (called by chip::create).
void install();

// Queues a difference (a 34-bit signed value) for a selector's unit.
void push_difference(uint32_t selector, int64_t difference);
// Differences still queued for a selector.
uint32_t queued_differences(uint32_t selector);
// Queues values for the next reads of the frame header.
void push_header(uint32_t value);

// The decoder's internal registers behind the indirect port.
uint16_t internal(uint32_t address);
void set_internal(uint32_t address, uint16_t value);
// The decoder FIFO's pointers (register 0x1D0).
void set_fifo_pointers(uint32_t write_pointer, uint32_t read_pointer);
void hold_off_done(bool held);

}  // namespace chip::audio_sync
