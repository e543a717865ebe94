// The chip's memory-to-memory cipher engine: AES-128 from the bytes of one
// stream element into another.
//
// Registers 0x5C00 to 0x5CB0 read back as written, with these behaviours:
// - 0x5C00 selects the entry (bits 0-1, four entries) whose routing word
//   0x5C04 (bits 0-6 output element, bits 24-30 input element) and cipher
//   word 0x5C0C (bits 0-2 cipher type, bits 4-6 mode) are read and written;
//   each entry keeps its own pair.
// - The key of entry i is 0x5C10 + 16 x i (four words), its IV 0x5C50 +
//   16 x i. Byte order: word j holds bytes 4j to 4j + 3 of the 16-byte key
//   (or counter block), byte 4j in bits 24-31. The IV is the first counter
//   block; the engine counts it up as one 128-bit big-endian number per
//   16 bytes (wrapping), as SP 800-38A's CTR mode with the standard
//   increment does, and leaves the IV registers as they are.
// - 0x5C08 bits 0-27 the byte count of a run; bit 31 written 1 ends the
//   run at once (the stop request).
// - 0x5C90 engine control: a write with bit 31 starts the entry selected in
//   0x5C00 (bit 31 reads 0 again); a write with bit 30 ends the run (reset).
//   Bit 29 reads 1 while a run has bytes to move (writes do not change it).
//   The engine runs only while PLL register 77 bit 29 is set; a start with
//   it clear, with a byte count of 0, or of an entry whose cipher word is
//   not AES-128 (type 5) in CTR mode (mode 5) moves nothing and leaves the
//   engine idle: only that cipher is modelled.
//
// A run reads the input element through the stream controller's read
// client and writes the output element through its write client (both
// elements must be enabled), in pieces, at the start and again at every
// read of 0x5C90 or 0x5C08: bytes the input does not hold yet, or that the
// output has no room for, wait for a later read, with the engine busy
// meanwhile. Encryption and decryption are the same operation in CTR mode.
#pragma once

#include <cstdint>

namespace chip::ce {

inline constexpr uint32_t kLutIndex = 0x5C00;
inline constexpr uint32_t kRouting = 0x5C04;
inline constexpr uint32_t kByteCount = 0x5C08;
inline constexpr uint32_t kCipherTable = 0x5C0C;
inline constexpr uint32_t kKeyBase = 0x5C10;
inline constexpr uint32_t kIvBase = 0x5C50;
inline constexpr uint32_t kControl = 0x5C90;
inline constexpr uint32_t kSecondCount = 0x5C94;
inline constexpr uint32_t kBusy = 1u << 29;
inline constexpr uint32_t kEnginePllRegister = 77;
inline constexpr uint32_t kEnginePllBit = 1u << 29;

// Installs the behaviours (called when the chip is created).
void install();

// One AES-128 block encryption (FIPS-197), as the engine runs it.
void aes128_encrypt(const uint8_t key[16], const uint8_t in[16], uint8_t out[16]);

// Bytes the current or last run has moved into the output element.
uint32_t bytes_moved();

}  // namespace chip::ce
