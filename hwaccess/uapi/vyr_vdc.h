// The chip's MPEG decoder blocks as the kernel module and the host's chip
// model both see them: where each decoder's registers lie, what the named
// registers hold, and how a tiled frame store is addressed.
#pragma once

#include <cstdint>

namespace vyrvdc {

// Decoder blocks: physical decoder 0 at 0x2000, decoder 1 at 0x2200.
inline constexpr uint32_t kBlock0 = 0x2000;
inline constexpr uint32_t kBlockStride = 0x200;
constexpr uint32_t block(uint32_t physical) { return kBlock0 + kBlockStride * (physical & 1u); }

// Register offsets inside a block. The control register: bit 31 reset
// (self-clearing), bit 5 decode enable, bit 17 sequence-header search, bit
// 19 PES parser off, bits 0-4 the user-data stream mask.
inline constexpr uint32_t kRegParser = 0x00;  // bit 12: cleared at a stream restart
inline constexpr uint32_t kRegControl = 0x40;
inline constexpr uint32_t kRegStatus = 0x44;  // bits 20-21: the engine is still busy
inline constexpr uint32_t kRegIntEnable = 0x48;
inline constexpr uint32_t kRegIntStatus = 0x4C;  // write one to clear; bit 20 started, bit 3 test decode done
inline constexpr uint32_t kRegDecodeErrors = 0x54;
inline constexpr uint32_t kRegErrorControl = 0x58;
inline constexpr uint32_t kRegBufferControl = 0x5C;  // bit 2 decode, bits 8-11 target buffer
inline constexpr uint32_t kRegConfig = 0x60;  // bit 31 tiling kind, bits 8-12 pitch / 64, bits 0-6 height / 16
inline constexpr uint32_t kRegLumaBase = 0x64;
inline constexpr uint32_t kRegChromaBase = 0x68;
inline constexpr uint32_t kRegPacing = 0x70;
inline constexpr uint32_t kRegExtensionSelect = 0x74;
inline constexpr uint32_t kRegMacroblocks = 0x84;  // bits 8-22: macroblocks decoded of the picture
inline constexpr uint32_t kRegProgress = 0x130;    // read to clear: bits 0-15 bytes / 8, bits 16-30 errors
inline constexpr uint32_t kRegIntClear = 0x134;
inline constexpr uint32_t kRegMbProgress = 0x138;
inline constexpr uint32_t kRegFlushControl = 0x13C;
inline constexpr uint32_t kRegEngineState = 0x140;
inline constexpr uint32_t kRegFifo = 0x144;  // bits 0-7 FIFO level; 0x100 flushes the input
inline constexpr uint32_t kRegThrottle = 0x180;

inline constexpr uint32_t kControlReset = 0x80000000u;
inline constexpr uint32_t kControlEnable = 1u << 5;
inline constexpr uint32_t kStatusBusy = 3u << 20;
inline constexpr uint32_t kIntStarted = 1u << 20;
inline constexpr uint32_t kIntTestDone = 1u << 3;
inline constexpr uint32_t kBufferDecode = 1u << 2;
inline constexpr uint32_t kConfigTilingA = 0x80000000u;

// The decoders' hold bits in chip register 0x8D0 (bit 5 decoder 0, bit 6 decoder 1).
inline constexpr uint32_t kHoldRegister = 0x8D0;
constexpr uint32_t hold_bit(uint32_t physical) { return 1u << (5 + (physical & 1u)); }

// The tile-row pitch in bytes and the luma bytes of one frame store, from
// the config word.
constexpr uint32_t config_pitch(uint32_t config) { return ((config >> 8) & 0x1Fu) * 64u; }
constexpr uint32_t config_luma_bytes(uint32_t config) { return (config & 0x7Fu) * 16u * config_pitch(config); }

// The byte address of pixel (x, y) of a tiled frame store at `base`.
// Tiles are 32 x 32 bytes; inside the 4 KiB (kind A) or 2 KiB (kind B)
// page the bits are swizzled. Address bits 27-31 are not kept.
constexpr uint32_t bit(uint32_t v, int n) { return (v >> n) & 1u; }
constexpr uint32_t tile_address(uint32_t base, uint32_t x, uint32_t y, uint32_t pitch, uint32_t swap, bool kind_a) {
  const uint32_t linear = base + (y & ~31u) * pitch + (x & ~31u) * 32u + (y % 32u) * 32u + (x % 32u);
  const uint32_t f = (pitch & 0x40u) ? 0u : bit(y, 5);
  if (kind_a) {
    return (linear & 0x07FFF000u) | bit(linear, 9) << 11 | ((linear >> 5) & 0xFu) << 7 | (bit(linear, 11) ^ f) << 6 |
           bit(linear, 10) << 5 | (linear & 0x1Fu);
  }
  return (linear & 0x07FFF800u) | ((linear >> 6) & 0xFu) << 7 | bit(linear, 5) << 6 |
         (bit(linear, 10) ^ f ^ (swap & 1u)) << 5 | (linear & 0x1Fu);
}
static_assert(tile_address(0x123000, 0, 0, 0, 0, true) == 0x123000 &&
                  tile_address(0x123000, 0, 0, 0, 0, false) == 0x123000,
              "pixel (0, 0) of a 4 KiB aligned store is its base");

// The emergency stream's test picture: the words the decoder leaves at
// pixels (0, 0) and (12, 0), and at (0, 15) and (12, 15).
inline constexpr uint32_t kTestPictureTop = 0x83838383u;
inline constexpr uint32_t kTestPictureBottom = 0x7D7D7D7Du;

}  // namespace vyrvdc
