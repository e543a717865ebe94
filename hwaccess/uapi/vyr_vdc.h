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
// The PTS the PES parser found last: +0x08 bit 7 (a PTS was latched) and
// bit 10 (a trick-mode field repeat is given), +0x0C PTS bits 1-32, +0x14
// bit 29 PTS bit 0, bits 5-7 the trick mode and bits 0-4 its repeat count.
inline constexpr uint32_t kRegPtsFlags = 0x08;
inline constexpr uint32_t kRegPts = 0x0C;
inline constexpr uint32_t kRegPtsExtra = 0x14;
inline constexpr uint32_t kRegControl = 0x40;
inline constexpr uint32_t kRegStatus = 0x44;  // bits 20-21: the engine is still busy
inline constexpr uint32_t kRegIntEnable = 0x48;
inline constexpr uint32_t kRegIntStatus = 0x4C;  // write one to clear; bit 20 started, bit 3 test decode done
inline constexpr uint32_t kRegDecodeErrors = 0x54;
inline constexpr uint32_t kRegErrorControl = 0x58;
inline constexpr uint32_t kRegBufferControl = 0x5C;  // bit 2 decode, bits 8-11 target buffer
inline constexpr uint32_t kRegConfig = 0x60;         // bit 31 tiling kind, bits 8-12 pitch / 64, bits 0-6 height / 16
inline constexpr uint32_t kRegLumaBase = 0x64;
inline constexpr uint32_t kRegChromaBase = 0x68;
inline constexpr uint32_t kRegPacing = 0x70;
inline constexpr uint32_t kRegExtensionSelect = 0x74;
inline constexpr uint32_t kRegUserDataPacket = 0x6C;  // read: the next packet word (0: none)
inline constexpr uint32_t kRegUserData = 0x78;        // read: the next data word
inline constexpr uint32_t kRegUserDataLevel = 0x7C;   // read: data words held; write 0x10000 flushes
inline constexpr uint32_t kRegMacroblocks = 0x84;     // bits 8-22: macroblocks decoded of the picture
// The headers of the picture last parsed.
inline constexpr uint32_t kRegSequence = 0x8C;     // sequence word A (see below)
inline constexpr uint32_t kRegSequenceExt = 0x90;  // sequence extension word B
inline constexpr uint32_t kRegPicture = 0x94;      // picture coding word P
inline constexpr uint32_t kRegPicture98 = 0x98;
inline constexpr uint32_t kRegCodedSize = 0x9C;    // width bits 0-13, height bits 16-29
inline constexpr uint32_t kRegDisplaySize = 0xA0;  // the same layout
inline constexpr uint32_t kRegSequenceA4 = 0xA4;
inline constexpr uint32_t kRegSequenceA8 = 0xA8;
inline constexpr uint32_t kRegGop = 0xAC;        // bit 0 closed, bit 1 broken link, bits 7-31 time code
inline constexpr uint32_t kRegCentre = 0xB0;     // three words: horizontal low 16, vertical high 16 (signed)
inline constexpr uint32_t kRegProgress = 0x130;  // read to clear: bits 0-15 bytes / 8, bits 16-30 errors
inline constexpr uint32_t kRegIntClear = 0x134;
inline constexpr uint32_t kRegMbProgress = 0x138;
inline constexpr uint32_t kRegFlushControl = 0x13C;
inline constexpr uint32_t kRegEngineState = 0x140;  // also the CRC of the picture last decoded
inline constexpr uint32_t kRegCrc = 0x140;
inline constexpr uint32_t kRegFifo = 0x144;  // bits 0-7 FIFO level; 0x100 flushes the input
inline constexpr uint32_t kRegThrottle = 0x180;
inline constexpr uint32_t kRegDcKind = 0x1D0;  // bits 0-2: the field kind of the picture

inline constexpr uint32_t kControlReset = 0x80000000u;
inline constexpr uint32_t kControlEnable = 1u << 5;
inline constexpr uint32_t kStatusBusy = 3u << 20;
inline constexpr uint32_t kIntStarted = 1u << 20;
inline constexpr uint32_t kIntTestDone = 1u << 3;
// Interrupt status bits of a picture: what its header held and what happened.
inline constexpr uint32_t kIntSequenceEnd = 1u << 3;
inline constexpr uint32_t kIntDecodeError = 1u << 5;  // with error bits in +0x54
inline constexpr uint32_t kIntSequenceHeader = 1u << 6;
inline constexpr uint32_t kIntGop = 1u << 7;
inline constexpr uint32_t kIntPictureDisplayExt = 1u << 11;
inline constexpr uint32_t kIntSequenceDisplayExt = 1u << 15;
inline constexpr uint32_t kIntPictureHeader = 1u << 20;
inline constexpr uint32_t kIntPictureDecoded = 1u << 23;
inline constexpr uint32_t kIntPts = 1u << 27;
// +0x44 bit 31: the stream is MPEG-1.
inline constexpr uint32_t kStatusMpeg1 = 1u << 31;

// Sequence word A: bits 0-3 aspect ratio code, 4-7 frame-rate code, 8-14
// size extensions (must be 0), 16-23 the profile and level byte, 20-22 the
// profile, 23 its escape bit, 24-25 the chroma format, 26
// progressive_sequence. Extension word B: bits 24-26 video_format, bit 31
// a display-format byte in bits 16-23. Picture word P: bit 1 end of the
// stream's display, bits 2-4 coding type, 7-8 structure, 9
// top_field_first, 12 repeat_first_field, 13 progressive_frame, 16-25
// temporal reference, 26-27 frame-centre offsets.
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
