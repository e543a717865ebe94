// What the parts of the MPEG audio decoder share: the header tables, the
// fixed-point helpers and the layer decoders' entries.
#pragma once

#include <cstdint>

#include "tvapp/media/mp3/mpeg_audio.h"

// Subband samples and Layer III frequency lines are held as Q24 (value x
// 2^24): seven bits above the Q31 range, so that the full-scale values of
// the standard (scale factors up to 2.0, aliasing and window sums) never
// leave the integer range; 2^-24 is 2^-9 of one 16-bit step.
inline constexpr int kMpaSampleBits = 24;

// Header tables.
extern const uint16_t kMpaBitrate[3][3][15];  // [version][layer - 1][index], kbit/s
extern const uint32_t kMpaSampleRate[3][3];   // [version][index], Hz
uint32_t mpa_SamplesPerFrame(int layer, int version);

// Wrapping arithmetic: sums that only hostile streams can overflow wrap
// around instead of being undefined.
inline int32_t mpa_add(int32_t a, int32_t b) {
  return static_cast<int32_t>(static_cast<uint32_t>(a) + static_cast<uint32_t>(b));
}
inline int32_t mpa_sub(int32_t a, int32_t b) {
  return static_cast<int32_t>(static_cast<uint32_t>(a) - static_cast<uint32_t>(b));
}
inline int32_t mpa_neg(int32_t a) { return static_cast<int32_t>(0u - static_cast<uint32_t>(a)); }

// a x c >> shift, rounded, for a constant c; the result wraps to 32 bits.
inline int32_t mpa_mul_shift(int32_t a, int32_t c, int shift) {
  int64_t p = static_cast<int64_t>(a) * c + (static_cast<int64_t>(1) << (shift - 1));
  return static_cast<int32_t>(p >> shift);
}
inline int32_t mpa_saturate(int64_t v) {
  if (v > INT32_MAX) return INT32_MAX;
  if (v < INT32_MIN) return INT32_MIN;
  return static_cast<int32_t>(v);
}

// The ring's bit reader for n = 1 to 32 bits, for the hot paths
// (mpa_ReadBits is the same and also takes 0).
inline uint32_t mpa_bits(const MpegAudioContext* ctx, MpaBitReader* r, int n) {
  if (static_cast<int32_t>(r->end - r->pos) < n) {
    r->overrun = 1;
    r->pos = r->end;
    return 0;
  }
  uint32_t mask = ctx->ring_wrap - 1;
  uint32_t index = (r->pos >> 5) & mask;
  uint32_t shift = r->pos & 31;
  uint32_t v = ctx->ring[index] << shift;
  if (shift + static_cast<uint32_t>(n) > 32) v |= ctx->ring[(index + 1) & mask] >> (32 - shift);
  r->pos += static_cast<uint32_t>(n);
  return v >> (32 - n);
}

// Layer decoders. They read the frame through ctx->header_reader (Layers I
// and II) or the reservoir (Layer III) and leave subband samples (Q24,
// slot by slot, 32 per slot) in ctx->unit, or mark the frame bad.
void mpa_DecodeLayer1(MpegAudioContext* ctx);
void mpa_DecodeLayer2(MpegAudioContext* ctx);
// Reads the side information of the parsed frame and takes its main data
// into the reservoir; marks the frame bad where the Layer III rules say so.
void mpa_ReadLayer3SideInfo(MpegAudioContext* ctx);
void mpa_DecodeLayer3Granule(MpegAudioContext* ctx, int granule);

// Layer II table choice for a header: sblimit and allocation table set.
void mpa_Layer2Limits(const MpaHeader& h, uint8_t* sblimit, uint8_t* table_set);

// Synthesis of `slots` time slots of 32 subband samples (Q24) in place into
// 32 PCM samples each (Q31, saturated).
void mpa_Synthesize(MpaSynthHistory* history, int32_t* samples, int slots);
// The same with the windowing one output at a time, as a CPU without vector
// registers runs it; mpa_Synthesize gives the same samples.
void mpa_SynthesizePortable(MpaSynthHistory* history, int32_t* samples, int slots);

// Replay gain, then the 16-bit interleaved output of the unit.
void mpa_OutputUnit(MpegAudioContext* ctx);

// CRC over `bits` bits of the ring starting at an absolute bit position,
// continuing `crc`.
uint16_t mpa_CrcRing(const MpegAudioContext* ctx, uint16_t crc, uint32_t bit_pos, uint32_t bits);
