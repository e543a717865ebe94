// The chip's stream descrambler and scrambler block as its driver reaches
// it. The block keeps its tables behind index registers; the packets of
// this set's broadcasts (ATSC) are in the clear, so the model keeps the
// tables and answers the driver but descrambles nothing.
//
// - 0x3004 capabilities: a constant word (writes are ignored), kCapabilities.
// - 0x3010 selects one of the 64 control-word entries (bits 0-5) whose key
//   words 0x3014, 0x3018 and control word 0x301C are read and written;
//   0x3030 selects one of the 16 IV entries (bits 0-3) behind 0x3034,
//   0x3038 and 0x303C. A control word written with bit 31 set is a load:
//   the block processes the key words at once and bit 31 reads clear again,
//   unless a test holds the block busy (hold_busy), when bit 31 stays set.
// - 0x3100 selects one of the 32 PID entries (bits 0-4) behind 0x3104 (PID
//   word), 0x3108 (descrambler word) and 0x310C (scrambler word).
// - 0x3300 CRC: bits 0-7 read the block's CRC (set_crc); writing bit 31 and
//   then a word without it clears the CRC to 0.
// - Every other register of 0x3000-0x33FF is plain storage.
//
// Each load of the control-word table notes whether the transport-stream
// microcode engine was held off while it was written (the engine shares
// the table).
#pragma once

#include <cstdint>

namespace chip::ca {

inline constexpr uint32_t kCapabilitiesReg = 0x3004;
inline constexpr uint32_t kCwIndex = 0x3010;
inline constexpr uint32_t kIvIndex = 0x3030;
inline constexpr uint32_t kPidIndex = 0x3100;
inline constexpr uint32_t kCrc = 0x3300;
// FIFO depth 16; block counts 2 (bits 8-11), 1 (12-13), 3 (14-16), 1
// (18-19), 2, 1, 1 (20-25).
inline constexpr uint32_t kCapabilities =
    16u | 2u << 8 | 1u << 12 | 3u << 14 | 1u << 18 | 2u << 20 | 1u << 22 | 1u << 24;

// Installs the behaviours (called when the chip is created).
void install();

// One entry of a table: the three data words as the block holds them.
struct Entry {
  uint32_t word[3];
};
Entry cw_entry(uint32_t entry);  // {key word 0, key word 1, control word}
Entry iv_entry(uint32_t entry);
Entry pid_entry(uint32_t slot);  // {PID word, descrambler word, scrambler word}

// While held, loads of both key tables keep bit 31 of their control word.
void hold_busy(bool held);
void set_crc(uint8_t crc);

// Loads of the control-word table (control writes with bit 31) since the
// chip was created, and how many of them came while the microcode engine
// was held off.
uint32_t cw_loads();
uint32_t cw_loads_held_off();

}  // namespace chip::ca
