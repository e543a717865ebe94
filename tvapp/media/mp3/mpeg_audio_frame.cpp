// The front of the MPEG audio decoder: word input, the bit ring and its
// readers, frame sync and confirmation, header parsing, CRC, and the
// dispatch of one decode unit to the layer decoders and the output stage.
#include <cstring>

#include "tvapp/media/mp3/mpa_internal.h"
#include "tvapp/media/mp3/mpeg_audio.h"

const uint16_t kMpaBitrate[3][3][15] = {
    // MPEG-2
    {{0, 32, 48, 56, 64, 80, 96, 112, 128, 144, 160, 176, 192, 224, 256},
     {0, 8, 16, 24, 32, 40, 48, 56, 64, 80, 96, 112, 128, 144, 160},
     {0, 8, 16, 24, 32, 40, 48, 56, 64, 80, 96, 112, 128, 144, 160}},
    // MPEG-1
    {{0, 32, 64, 96, 128, 160, 192, 224, 256, 288, 320, 352, 384, 416, 448},
     {0, 32, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320, 384},
     {0, 32, 40, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320}},
    // MPEG-2.5: Layer III only; Layers I and II cannot be decoded.
    {{0}, {0}, {0, 8, 16, 24, 32, 40, 48, 56, 64, 0, 0, 0, 0, 0, 0}},
};

const uint32_t kMpaSampleRate[3][3] = {
    {22050, 24000, 16000},
    {44100, 48000, 32000},
    {11025, 12000, 8000},
};

bool mpa_IsSampleRate(uint32_t hz) {
  for (const auto& version : kMpaSampleRate) {
    for (uint32_t rate : version) {
      if (rate == hz) return true;
    }
  }
  return false;
}

uint32_t mpa_SamplesPerFrame(int layer, int version) {
  if (layer == 1) return 384;
  if (layer == 2) return 1152;
  return version == kMpaMpeg1 ? 1152 : 576;
}

namespace {

constexpr uint32_t kMaskFreeFormat = 0x1EFC00;  // version, layer, bit-rate and sample-rate index
constexpr uint32_t kMaskFixed = 0x1E0C00;       // version, layer and sample-rate index

uint32_t ring_byte(const MpegAudioContext* c, uint32_t pos) {
  uint32_t w = c->ring[(pos >> 2) & (c->ring_wrap - 1)];
  return (w >> (24 - 8 * (pos & 3))) & 0xFF;
}

uint32_t ring_word_at(const MpegAudioContext* c, uint32_t pos) {
  return (ring_byte(c, pos) << 24) | (ring_byte(c, pos + 1) << 16) | (ring_byte(c, pos + 2) << 8) |
         ring_byte(c, pos + 3);
}

bool is_sync(uint32_t word) { return (word >> 21) == 0x7FF; }

// Whether any of the word's four bytes is 0xFF (a zero byte of its complement).
bool has_ff_byte(uint32_t w) { return ((~w - 0x01010101u) & w & 0x80808080u) != 0; }

// The stream's first Layer III frame: an Info or Xing frame carries its tag
// right after the side information. Its fields follow by the flags (frame
// count, byte count, table of contents, quality); then a LAME header holds
// the encoder's delay and padding (12 bits each) 21 bytes into it.
void check_info_frame(MpegAudioContext* c, const MpaHeader& h, uint32_t pos, uint32_t length) {
  uint32_t side = h.version == kMpaMpeg1 ? (h.channels == 1 ? 17 : 32) : (h.channels == 1 ? 9 : 17);
  uint32_t at = 4 + (h.protection_absent ? 0 : 2) + side;
  if (at + 8 > length) return;
  uint32_t tag = ring_word_at(c, pos + at);
  if (tag != 0x58696E67u && tag != 0x496E666Fu) return;  // "Xing", "Info"
  c->info_frame = 1;
  uint32_t flags = ring_word_at(c, pos + at + 4);
  uint32_t field = at + 8, frames = 0;
  bool have_frames = (flags & 1) != 0;
  if (have_frames) {
    if (field + 4 > length) return;
    frames = ring_word_at(c, pos + field);
    field += 4;
  }
  if (flags & 2) field += 4;
  if (flags & 4) field += 100;
  if (flags & 8) field += 4;
  if (field + 24 > length) return;
  uint32_t encoder = ring_word_at(c, pos + field);
  if (encoder != 0x4C414D45u && encoder != 0x4C617663u && encoder != 0x4C617666u) return;  // "LAME", "Lavc", "Lavf"
  uint32_t gaps =
      ring_byte(c, pos + field + 21) << 16 | ring_byte(c, pos + field + 22) << 8 | ring_byte(c, pos + field + 23);
  uint32_t delay = gaps >> 12, padding = gaps & 0xFFF;
  c->skip_left = delay + kMpaDecoderDelay;
  uint64_t total = static_cast<uint64_t>(frames) * h.samples_per_unit * h.units;
  if (have_frames && total >= static_cast<uint64_t>(delay) + padding) {
    c->end_known = 1;
    c->play_left = static_cast<uint32_t>(total - delay - padding);
  }
}

// Words that can be written without touching bytes still to be parsed.
uint32_t free_words(const MpegAudioContext* c) {
  uint32_t occupied = (c->ring_write - (c->search_pos & ~3u)) / 4;
  return occupied >= c->ring_wrap ? 0 : c->ring_wrap - occupied;
}

void ask_for_input(MpegAudioContext* c) {
  uint32_t n = free_words(c);
  c->words_to_read = n < static_cast<uint32_t>(kMpaInputWords) ? n : kMpaInputWords;
}

uint32_t side_info_bytes(const MpaHeader& h) {
  if (h.version == kMpaMpeg1) return h.channels == 1 ? 17 : 32;
  return h.channels == 1 ? 9 : 17;
}

// Parses the 21 bits after the sync word; false for an invalid header.
bool parse_header(uint32_t bits, MpaHeader* h) {
  static constexpr uint8_t kVersion[4] = {kMpaMpeg25, kMpaVersionReserved, kMpaMpeg2, kMpaMpeg1};
  std::memset(h, 0, sizeof *h);
  h->version = kVersion[(bits >> 19) & 3];
  h->layer = static_cast<uint8_t>(4 - ((bits >> 17) & 3));
  h->protection_absent = (bits >> 16) & 1;
  h->bitrate_index = (bits >> 12) & 15;
  h->samplerate_index = (bits >> 10) & 3;
  h->padding = (bits >> 9) & 1;
  h->private_bit = (bits >> 8) & 1;
  h->mode = (bits >> 6) & 3;
  h->mode_extension = (bits >> 4) & 3;
  h->copyright = (bits >> 3) & 1;
  h->original = (bits >> 2) & 1;
  h->emphasis = bits & 3;
  h->bits = bits;
  if (h->samplerate_index == 3 || h->bitrate_index == 15 || h->layer == 4 || h->version == kMpaVersionReserved)
    return false;
  if (h->version == kMpaMpeg25 && (h->bitrate_index >= 9 || h->layer != 3)) return false;
  h->channels = h->mode == kMpaSingleChannel ? 1 : 2;
  h->joint_stereo = h->mode == kMpaJointStereo;
  h->granules = h->version == kMpaMpeg1 ? 2 : 1;
  h->units = (h->version == kMpaMpeg1 && h->layer == 3) ? 2 : 1;
  h->sample_rate = kMpaSampleRate[h->version][h->samplerate_index];
  h->bitrate = kMpaBitrate[h->version][h->layer - 1][h->bitrate_index];
  h->samples_per_unit = h->layer == 1 ? 384 : h->layer == 2 ? 1152 : 576;
  return true;
}

// Frame length in bytes for a known bit rate.
uint32_t frame_bytes(const MpaHeader& h) {
  uint32_t b = h.bitrate, f = h.sample_rate, p = h.padding;
  if (h.layer == 1) return (12000 * b / f + p) * 4;
  if (h.layer == 2 || h.version == kMpaMpeg1) return 144000 * b / f + p;
  return 72000 * b / f + p;
}

// The smallest frame that holds its header, CRC and side information.
uint32_t minimum_frame_bytes(const MpaHeader& h) {
  uint32_t n = 4 + (h.protection_absent ? 0 : 2);
  if (h.layer == 3) n += side_info_bytes(h);
  return n;
}

enum class Measure { kFound, kNeedInput, kNotFound };

// Free format: the distance to the next sync word whose header matches the
// candidate's under the free-format mask.
Measure measure_free_format(MpegAudioContext* c, uint32_t pos, const MpaHeader& h, uint32_t reference,
                            uint32_t* length) {
  uint32_t limit = h.layer == 1 ? 672 : h.layer == 2 ? 1728 : 1440;
  uint32_t step = h.layer == 1 ? 4 : 1;
  uint32_t avail = c->ring_write - pos;
  uint32_t d = minimum_frame_bytes(h);
  if (h.layer == 1) d = (d + 3) & ~3u;
  for (; d < limit; d += step) {
    if (d + 4 > avail) return c->input_short ? Measure::kNotFound : Measure::kNeedInput;
    if (ring_byte(c, pos + d) != 0xFF) continue;  // no sync word starts here
    uint32_t w = ring_word_at(c, pos + d);
    if (is_sync(w) && (w & kMaskFreeFormat) == reference) {
      *length = d;
      return Measure::kFound;
    }
  }
  return Measure::kNotFound;
}

void start_search(MpegAudioContext* c) {
  c->locked = 0;
  c->words_since_search = 0;
}

}  // namespace

uint16_t mpa_CrcUpdate(uint16_t crc, uint32_t value, int bits) {
  for (int i = bits - 1; i >= 0; --i) {
    uint32_t bit = (value >> i) & 1;
    uint32_t top = (crc >> 15) & 1;
    crc = static_cast<uint16_t>(crc << 1);
    if (bit != top) crc ^= 0x8005;
  }
  return crc;
}

uint16_t mpa_CrcRing(const MpegAudioContext* ctx, uint16_t crc, uint32_t bit_pos, uint32_t bits) {
  while (bits > 0) {
    uint32_t in_word = 32 - (bit_pos & 31);
    uint32_t n = bits < in_word ? bits : in_word;
    uint32_t w = ctx->ring[(bit_pos >> 5) & (ctx->ring_wrap - 1)];
    uint32_t v = (w << (bit_pos & 31)) >> (32 - n);
    crc = mpa_CrcUpdate(crc, v, static_cast<int>(n));
    bit_pos += n;
    bits -= n;
  }
  return crc;
}

uint32_t mpa_RingByte(const MpegAudioContext* ctx, uint32_t pos) { return ring_byte(ctx, pos); }

int mpa_Reset(MpegAudioContext* ctx) {
  FILE* file = ctx->file;
  std::memset(ctx, 0, sizeof *ctx);
  ctx->file = file;
  ctx->words_to_read = kMpaResetWords;
  ctx->ring_wrap = kMpaDecodeRingWrap;
  ctx->output = ctx->pcm;
  return static_cast<int>(ctx->ring_wrap);
}

void mpa_DropInput(MpegAudioContext* ctx) {
  ctx->words_pending = 0;
  ctx->words_read = 0;
  ctx->input_short = 0;
  // Input goes into the ring a word at a time: after a file's last, partial
  // word the next input starts on the next word.
  ctx->ring_write = (ctx->ring_write + 3) & ~3u;
  ctx->search_pos = ctx->ring_write;
  ctx->bytes_available = 0;
  ctx->frame_ready = 0;
  ctx->units_left = 0;
}

uint32_t mpa_CopyInput(MpegAudioContext* ctx) {
  uint32_t n = ctx->words_pending;
  uint32_t room = free_words(ctx);
  if (n > room) n = room;  // never over bytes still to be parsed
  uint32_t index = ctx->ring_write >> 2;
  for (uint32_t i = 0; i < n; ++i) ctx->ring[(index + i) & (ctx->ring_wrap - 1)] = ctx->input[i];
  ctx->ring_write += 4 * n;
  // The file's last word: only its own bytes are data.
  if (n > 0 && n == ctx->words_pending && ctx->input_short && ctx->last_word_bytes < 4)
    ctx->ring_write -= 4u - ctx->last_word_bytes;
  ctx->words_since_search += n;
  ctx->words_pending = 0;
  ctx->bytes_available = ctx->ring_write - ctx->search_pos;
  return ctx->bytes_available;
}

uint32_t mpa_ReadBits(MpegAudioContext* ctx, MpaBitReader* r, int n) {
  if (n <= 0) return 0;
  return mpa_bits(ctx, r, n);
}

uint32_t mpa_ReadBit(MpegAudioContext* ctx, MpaBitReader* r) { return mpa_ReadBits(ctx, r, 1); }
uint32_t mpa_ReadByte(MpegAudioContext* ctx, MpaBitReader* r) { return mpa_ReadBits(ctx, r, 8); }
uint32_t mpa_ReadWord(MpegAudioContext* ctx, MpaBitReader* r) { return mpa_ReadBits(ctx, r, 32); }

int mpa_ParseFrame(MpegAudioContext* c) {
  if (c->end_code != kMpaEndNone) return 1;
  mpa_CopyInput(c);
  c->frame_ready = 0;
  c->units_left = 0;
  for (;;) {
    uint32_t pos = c->search_pos;
    uint32_t avail = c->ring_write - pos;
    c->bytes_available = avail;
    if (avail < 4) {
      if (c->input_short) {
        c->end_code = c->locked ? kMpaEndOfFileInFrame : kMpaEndOfFileSearching;
        return 1;
      }
      ask_for_input(c);
      return 1;
    }
    // A sync word starts with a 0xFF byte: bytes before the next one are
    // passed over at once, as the full check below would pass them one by one.
    if (ring_byte(c, pos) != 0xFF) {
      if (c->locked) start_search(c);
      uint32_t skip = 1;
      while (skip + 4 <= avail && ring_byte(c, pos + skip) != 0xFF) {
        // A whole ring word without a 0xFF byte goes at once.
        const uint32_t at = pos + skip;
        if ((at & 3) == 0 && skip + 8 <= avail && !has_ff_byte(c->ring[(at >> 2) & (c->ring_wrap - 1)])) {
          skip += 4;
        } else {
          ++skip;
        }
      }
      c->search_pos = pos + skip;
      c->search_bytes += skip;
      continue;
    }
    uint32_t word = ring_word_at(c, pos);
    uint32_t bits = word & 0x1FFFFF;
    MpaHeader h;
    bool ok = is_sync(word) && parse_header(bits, &h);
    uint32_t mask = 0, reference = 0;
    if (ok) {
      if (c->locked) {
        mask = c->mask;
        reference = c->reference;
        ok = (bits & mask) == reference;  // a free-format stream also keeps bit-rate index 0
      } else {
        mask = h.bitrate_index == 0 ? kMaskFreeFormat : kMaskFixed;
        reference = bits & mask;
      }
    }
    uint32_t length = 0;
    if (ok) {
      uint32_t slot = h.layer == 1 ? 4 : 1;
      if (h.bitrate_index != 0) {
        length = frame_bytes(h);
      } else if (c->locked) {
        length = c->free_format_bytes + h.padding * slot;
      } else {
        Measure m = measure_free_format(c, pos, h, reference, &length);
        if (m == Measure::kNeedInput) {
          ask_for_input(c);
          return 1;
        }
        ok = m == Measure::kFound && length >= h.padding * slot;
      }
      ok = ok && length <= kMpaMaxFrameBytes && length >= minimum_frame_bytes(h);
    }
    // At the end of the data a locked frame that is whole needs no
    // successor to confirm it: the stream's last frame is decoded.
    bool last = false;
    if (ok && avail < length + 4) {
      if (!c->input_short) {
        ask_for_input(c);
        return 1;
      }
      if (c->locked && avail < length) {
        c->end_code = kMpaEndOfFileInFrame;
        return 1;
      }
      last = c->locked;
      ok = last;  // a candidate the file ends in: no successor can confirm it
    }
    bool rate_change = false;
    if (ok && !last) {
      // Confirmation: the next frame starts where this one's length says.
      uint32_t next = ring_word_at(c, pos + length);
      ok = is_sync(next) && ((next & 0x1FFFFF) & mask) == reference;
      // A locked stream of fixed bit rates whose next frame is a valid one
      // of the same layer at another sample rate (two streams one after
      // the other) ends its run with this frame, which is decoded; the next
      // one is found and confirmed afresh.
      MpaHeader following;
      if (!ok && c->locked && mask == kMaskFixed && is_sync(next) && parse_header(next & 0x1FFFFF, &following) &&
          following.bitrate_index != 0 && following.layer == h.layer) {
        ok = rate_change = true;
      }
    }
    if (!ok) {
      if (c->locked) start_search(c);
      c->search_pos = pos + 1;
      c->search_bytes++;
      continue;
    }

    // Accept the frame.
    if (!c->locked) {
      c->locked = 1;
      c->mask = mask;
      c->reference = reference;
      if (h.bitrate_index == 0) {
        c->free_format_bytes = length - h.padding * (h.layer == 1 ? 4 : 1);
      }
    }
    h.frame_bytes = length;
    h.main_data_bytes = h.layer == 3 ? static_cast<int32_t>(length - minimum_frame_bytes(h)) : 0;
    c->header = h;
    c->frame_start = pos;
    c->search_pos = pos + length;
    c->bytes_available = c->ring_write - c->search_pos;
    c->header_reader.pos = (pos + 4) * 8;
    c->header_reader.end = (pos + length) * 8;
    c->header_reader.overrun = 0;
    c->crc_read = h.protection_absent ? 0 : static_cast<uint16_t>(mpa_ReadBits(c, &c->header_reader, 16));
    c->bad_frame = 0;
    c->frame_ready = 1;
    c->units_left = h.units;
    c->unit_index = 0;
    c->frames_parsed++;
    c->info_frame = 0;
    if (h.layer == 3 && c->frames_parsed == 1) check_info_frame(c, h, pos, length);
    if (h.layer == 3 && !c->info_frame) mpa_ReadLayer3SideInfo(c);
    if (rate_change) start_search(c);
    ask_for_input(c);
    return 0;
  }
}

namespace {

// Drops what gapless playback leaves out of the unit just decoded; answers
// the samples left.
uint32_t trim_unit(MpegAudioContext* c) {
  uint32_t n = c->unit_samples, first = 0;
  if (c->skip_left) {
    first = c->skip_left < n ? c->skip_left : n;
    c->skip_left -= first;
  }
  uint32_t count = n - first;
  if (c->end_known) {
    if (count > c->play_left) count = c->play_left;
    c->play_left -= count;
  }
  if (count == n) return n;
  for (int ch = 0; ch < c->unit_channels; ++ch) std::memmove(c->unit[ch], c->unit[ch] + first, count * sizeof(int32_t));
  std::memmove(c->output, c->output + 2 * first, 2 * count * sizeof(int16_t));
  c->unit_samples = count;
  return count;
}

int decode_unit(MpegAudioContext* c);

}  // namespace

int mpa_DecodeUnit(MpegAudioContext* c) {
  if (c->frame_ready && c->info_frame) {  // no audio in it
    c->frame_ready = 0;
    c->units_left = 0;
    return 0;
  }
  for (;;) {
    int n = decode_unit(c);
    if (n == 0) return 0;
    uint32_t kept = trim_unit(c);
    if (kept > 0 || !c->frame_ready) return static_cast<int>(kept);
  }
}

namespace {

int decode_unit(MpegAudioContext* c) {
  if (!c->frame_ready || c->units_left == 0) return 0;
  const MpaHeader& h = c->header;
  if (h.layer < 1 || h.layer > 3) {
    c->end_code = kMpaEndBadLayer;
    c->frame_ready = 0;
    return 0;
  }
  uint32_t samples = h.samples_per_unit;
  int channels = h.channels;
  int unit = c->unit_index;
  bool silent = c->bad_frame != 0;
  if (!silent) {
    if (h.layer == 1) {
      mpa_DecodeLayer1(c);
    } else if (h.layer == 2) {
      mpa_DecodeLayer2(c);
    } else {
      mpa_DecodeLayer3Granule(c, unit);
      silent = !c->l3.granule_ok[unit];
    }
    silent = silent || c->bad_frame;
  }
  if (silent) {
    for (int ch = 0; ch < channels; ++ch) std::memset(c->unit[ch], 0, samples * sizeof(int32_t));
  } else {
    for (int ch = 0; ch < channels; ++ch) mpa_Synthesize(&c->synth[ch], c->unit[ch], static_cast<int>(samples / 32));
  }
  c->unit_samples = samples;
  c->unit_channels = static_cast<uint8_t>(channels);
  mpa_OutputUnit(c);
  c->unit_index++;
  if (--c->units_left == 0) c->frame_ready = 0;
  return static_cast<int>(samples);
}

}  // namespace

const int32_t* mpa_UnitSamples(const MpegAudioContext* ctx, int channel) { return ctx->unit[channel & 1]; }
