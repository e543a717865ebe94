// The chip's two MPEG decoder blocks (0x2000 and 0x2200) as far as their
// driver's reset and play control drive them.
//
// Control (+0x40): a write with bit 31 resets the engine; bit 31 then reads
// set for a number of reads (2 by default, never with kMpegNever) and the
// register reads 0 after it. Turning bit 5 on starts the engine: bit 20 of
// the interrupt status (+0x4C, write one to clear, summarised by the
// interrupt controller) rises at once.
// Status (+0x44): after an input flush (a write of +0x144 with bit 8) bits
// 20-21 read set for a number of reads (3 by default, never with
// kMpegNever) while the engine settles.
// Buffer control (+0x5C): a write with bit 2 while the engine runs decodes
// the emergency picture into the frame store of buffer bits 8-11 (luma base
// +0x64 plus the buffer times the store's luma bytes, from the config word
// +0x60) and raises bit 3 of +0x4C. The picture's 32 x 16 luma reads
// 0x83 in lines 0-7 and 0x7D in lines 8-15, written at their tiled
// addresses; a decoder without a frame store (luma base 0) and one that a
// test tells so leave memory untouched.
// Progress (+0x130): bytes / 8 in bits 0-15 and errors in bits 16-30 that a
// test adds; a read answers them and clears them.
// Every other register of the blocks is plain memory.
#pragma once

#include <cstdint>

namespace chip {

inline constexpr uint32_t kMpegNever = 0xFFFFFFFFu;

struct MpegModelStats {
  uint32_t resets;        // writes with the reset bit
  uint32_t starts;        // engine starts (bit 5 turned on)
  uint32_t test_decodes;  // decodes started through +0x5C
  uint32_t busy_reads;    // reads of +0x44 that found the engine busy
};

// Installs the registers (called when the chip is created).
void mpeg_model_install();
// Reads of +0x40 that still see the reset bit after a reset.
void mpeg_model_set_reset_reads(int decoder, uint32_t reads);
// Reads of +0x44 that see the engine busy after an input flush.
void mpeg_model_set_settle_reads(int decoder, uint32_t reads);
// Whether a test decode writes its picture (true after install).
void mpeg_model_set_test_picture(int decoder, bool writes);
// Adds decoded bytes (in units of 8) and errors to +0x130, held at the
// fields' maxima.
void mpeg_model_add_progress(int decoder, uint32_t units, uint32_t errors);
MpegModelStats mpeg_model_stats(int decoder);

}  // namespace chip
