// The transport-stream processor's section engine: what the microcode's
// section parser does for a PID whose context says sections (PID_TYPE 2).
//
// Packets that passed a PID slot (absolute slot = pipe x 32 + slot) are
// reassembled into sections per slot: the pointer field of a unit start,
// several sections per packet, 0xFF stuffing after the last one; a
// continuity-counter jump or a packet with the transport error flag drops
// the partial section (a repeated packet is ignored). Each whole section
// with the syntax indicator set must pass its CRC-32 (failures are dropped
// and counted). Then every enabled section filter whose control register
// (0x7258 + 4s: bit 31 enable, bits 16-22 the PID slot, bits 0-6 the DATA
// stream element) names the slot compares its conditional RAM (20 words
// per filter behind the address register 0x74A8 and the data register
// 0x74AC): hardware byte k is section byte k below 2 and k + 1 above, word
// 19 the number of bytes compared (at most 18), word k = match | mask << 8
// | not-match << 16. Masked bytes must be equal outside the not-match bits;
// when any not-match bits are set, at least one of them must differ. A
// matching section goes into the filter's DATA element as 41-byte units
// (40 data bytes, the last unit padded with 0xFF, then a status byte: 0,
// and 0x80 on the last unit) and raises bit s of 0x7478 + 4p (filters 0-31;
// write-one-to-clear) with bit 10 of the pipe's input status 0x7984 + 4p
// and the processor's bit of the interrupt controller.
#pragma once

#include <cstdint>

namespace chip::section {

inline constexpr uint32_t kSlots = 128;
inline constexpr uint32_t kFilters = 32;

// Installs the registers (called when the chip is created).
void install();

// One 188-byte packet that passed absolute PID slot `slot` of pipe `pipe`
// with sections as its kind.
void packet(uint32_t pipe, uint32_t slot, const uint8_t* packet);
// Forgets a slot's partial section and continuity counter (the packet
// engine calls it when the slot's PID register takes another PID or
// enable).
void reset_slot(uint32_t slot);

// Sections whose CRC-32 failed since the chip was created, and sections
// written into a DATA element.
uint32_t crc_failures();
uint32_t sections_written();

// The CRC-32 of MPEG-2 sections (polynomial 0x04C11DB7, initial all ones,
// no reflection); a whole section with its CRC gives 0.
uint32_t crc32(const uint8_t* bytes, uint32_t length);

}  // namespace chip::section
