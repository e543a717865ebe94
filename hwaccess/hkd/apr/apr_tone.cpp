// The stereo tone control: input level, bass and treble shelves from the
// coefficient tables, and the switch-over to new settings at a zero
// crossing with a short linear crossfade.
#include <cstring>

#include "hwaccess/hkd/apr/apr_dsp.h"

using aprdsp::clamp64;

// The last entry is an end marker; rate_column searches just the three real rates before it.
const int32_t SampleRateTable[4] = {32000, 44100, 48000, 0x7FFFFFFF};

namespace {

// The corner frequencies in use: one set for the system.
ToneRateRow g_rate_table[4] = {
    {32000, bass_100_32000, treble_10K_32000},
    {44100, bass_100_44100, treble_10K_44100},
    {48000, bass_100_48000, treble_10K_48000},
    {0x7FFFFFFF, nullptr, nullptr},
};

// The index picks a column of TONE_REC::shelf and must follow the row order of g_rate_table. A
// rate that matches no entry, such as 22050, gets column 2, the 48000 set.
int32_t rate_column(uint32_t rate) {
  for (int32_t i = 0; i < 3; ++i) {
    if (static_cast<int64_t>(rate) == SampleRateTable[i]) return i;
  }
  return 2;
}

void set_shelf(TONE_SHELF* s, int32_t rate, int32_t gain, const ToneCoeffRow* table) {
  s->rate = rate;
  s->gain = gain;
  s->row = FindCoeff(table, gain);
  s->alpha = s->row->alpha;
  s->beta = s->row->beta;
  // K is fixed point with 1 << 24 as 1.0, so a row with K = 1 << 24 gives zero here and the shelf
  // adds nothing.
  s->Km1 = s->row->K - (1 << 24);
  s->x1 = 0;
  s->y1 = 0;
}

// The parameters widen 32-bit operands before the multiplication, so products such as alpha times
// a sample don't overflow.
int64_t mul(int64_t a, int64_t b) { return a * b; }

// Applies the level, then adds (K - 1) times a low-passed copy of the sample. The filter state
// carries 8 extra fraction bits, so the last shift is 24 + 8 = 32. With K = 2 and a steady input
// x, once y has settled at 256 * x the shelf adds x and the output is 2 * x, then clamped.
int32_t bass16(TONE_SHELF* s, const TONE_REC* r, int32_t in) {
  int64_t x = clamp64(((mul(r->levelFrac, in)) >> 31) + mul(r->levelInt, in), -32767, 32767);
  int64_t v = x * 256;
  int64_t y = (mul(s->alpha, v + s->x1) + mul(s->beta, s->y1)) >> 24;
  s->x1 = static_cast<int32_t>(v);
  s->y1 = static_cast<int32_t>(y);
  return static_cast<int32_t>(clamp64(x + ((y * s->Km1) >> 32), -32767, 32767));
}

// Subtracting the previous input makes this a high-pass: a constant input cancels and passes
// unchanged once y1 decays. The level was already applied by the bass shelf, which must run first.
int32_t treble16(TONE_SHELF* s, int32_t in) {
  int64_t v = static_cast<int64_t>(in) * 256;
  int64_t y = (mul(s->alpha, v) - mul(s->alpha, s->x1) + mul(s->beta, s->y1)) >> 24;
  s->x1 = static_cast<int32_t>(v);
  s->y1 = static_cast<int32_t>(y);
  return static_cast<int32_t>(clamp64(in + ((y * s->Km1) >> 32), -32767, 32767));
}

// Works on the top 24 bits, so the state needs no extra scaling and K - 1 is shifted by 24 alone.
// The clamp to 0x7FFFFF keeps the final multiplication by 256 within 32 bits.
int32_t bass32(TONE_SHELF* s, const TONE_REC* r, int32_t in) {
  int64_t x = clamp64(mul(r->levelInt, in >> 8) + ((mul(r->levelFrac, in) >> 31) >> 8), -0x7FFFFF, 0x7FFFFF);
  int64_t y = (mul(s->alpha, x + s->x1) + mul(s->beta, s->y1)) >> 24;
  s->x1 = static_cast<int32_t>(x);
  s->y1 = static_cast<int32_t>(y);
  return static_cast<int32_t>(clamp64(x + ((y * s->Km1) >> 24), -0x7FFFFF, 0x7FFFFF) * 256);
}

int32_t treble32(TONE_SHELF* s, int32_t in) {
  int64_t u = in >> 8;
  int64_t y = (mul(s->alpha, u) - mul(s->alpha, s->x1) + mul(s->beta, s->y1)) >> 24;
  s->x1 = static_cast<int32_t>(u);
  s->y1 = static_cast<int32_t>(y);
  return static_cast<int32_t>(clamp64(u + ((y * s->Km1) >> 24), -0x7FFFFF, 0x7FFFFF) * 256);
}

// Every shelf of the column at 0 dB (K - 1 is zero): each shelf adds nothing to the level stage's sample, which is
// already within the shelves' clamps, so the result is the level stage alone. The shelves' states go unused while
// their K - 1 stays zero, and new settings start them from zero.
bool shelves_flat(const TONE_SHELF* sh) { return sh[0].Km1 == 0 && sh[1].Km1 == 0 && sh[2].Km1 == 0 && sh[3].Km1 == 0; }

// The level arithmetic must stay identical to that in bass16 and bass32, or the loudness would
// shift when the shelves go flat.
void level_only(const TONE_REC* rec, const void* in, void* out, uint32_t count, uint32_t bps, uint32_t stride,
                uint32_t in_off, uint32_t out_off) {
  for (uint32_t i = 0; i < count; i += stride) {
    for (uint32_t c = 0; c < 2; ++c) {
      const uint32_t src = in_off + c + i, dst = out_off + c + i;
      if (bps == 2) {
        const int32_t v = static_cast<const int16_t*>(in)[src];
        static_cast<int16_t*>(out)[dst] =
            static_cast<int16_t>(clamp64(((mul(rec->levelFrac, v)) >> 31) + mul(rec->levelInt, v), -32767, 32767));
      } else {
        const int32_t v = static_cast<const int32_t*>(in)[src];
        const int64_t x =
            clamp64(mul(rec->levelInt, v >> 8) + ((mul(rec->levelFrac, v) >> 31) >> 8), -0x7FFFFF, 0x7FFFFF);
        static_cast<int32_t*>(out)[dst] = static_cast<int32_t>(x * 256);
      }
    }
  }
}

}  // namespace

const ToneRateRow* ToneRateTable() { return g_rate_table; }

// Picks the first row at or above the rate, and stops at the last row that has tables: 22050 gives
// the 32000 row, 96000 the 48000 row. The end marker is never returned.
const ToneRateRow* FindSampleRate(int32_t rate) {
  const ToneRateRow* row = g_rate_table;
  while (row->rate < rate && row[1].bass) ++row;
  return row;
}

// Rows must ascend by gain and end with 0x7FFFFFFF. A gain between two rows takes the higher one;
// a gain above the real rows gets the end row itself.
const ToneCoeffRow* FindCoeff(const ToneCoeffRow* table, int32_t gain) {
  const ToneCoeffRow* row = table;
  while (row->gain < gain && row->gain != 0x7FFFFFFF) ++row;
  return row;
}

void StereoToneCtrlInit(TONE_REC* rec, int32_t bass, int32_t treble, int32_t level, int32_t bass_corner,
                        int32_t treble_corner) {
  // Any bass corner other than 100 selects the 400 tables, and any treble corner other than 10000
  // the 4K ones. The choice is shared, so another record picks it up at its next
  // StereoToneCtrlInitInt.
  bool b100 = bass_corner == 100;
  bool t10k = treble_corner == 10000;
  g_rate_table[0].bass = b100 ? bass_100_32000 : bass_400_32000;
  g_rate_table[1].bass = b100 ? bass_100_44100 : bass_400_44100;
  g_rate_table[2].bass = b100 ? bass_100_48000 : bass_400_48000;
  g_rate_table[0].treble = t10k ? treble_10K_32000 : treble_4K_32000;
  g_rate_table[1].treble = t10k ? treble_10K_44100 : treble_4K_44100;
  g_rate_table[2].treble = t10k ? treble_10K_48000 : treble_4K_48000;
  rec->bass = bass;
  rec->treble = treble;
  rec->level = level;
  // Once processing has begun, the shelves keep their old coefficients and StereoToneCtrlProc
  // makes the switch inside a buffer.
  if (rec->running) {
    rec->pendingChange = 1;
  } else {
    StereoToneCtrlInitInt(rec);
  }
}

void StereoToneCtrlInitInt(TONE_REC* rec) {
  // Levels from -40 to 21 map to entries 0 to 61, and values outside are held at the ends: 0 gives
  // 40, -50 gives 0.
  int32_t index = rec->level < -40 ? 0 : (rec->level > 21 ? 61 : rec->level + 40);
  rec->levelInt = LevelTable[index].integer;
  rec->levelFrac = LevelTable[index].frac;
  // Prepares all three rates, since the rate is known only when a buffer arrives. Shelves 0 and 1
  // are bass and treble of the first channel, 2 and 3 those of the second, so no filter history is
  // shared.
  for (int i = 0; i < 3; ++i) {
    const ToneRateRow& rr = g_rate_table[i];
    set_shelf(&rec->shelf[i][0], rr.rate, rec->bass, rr.bass);
    set_shelf(&rec->shelf[i][1], rr.rate, rec->treble, rr.treble);
    set_shelf(&rec->shelf[i][2], rr.rate, rec->bass, rr.bass);
    set_shelf(&rec->shelf[i][3], rr.rate, rec->treble, rr.treble);
  }
  rec->pendingChange = 0;
}

int32_t StereoToneCtrlProcInt(TONE_REC* rec, void* in, void* out, uint32_t bytes, uint32_t bps, uint32_t rate,
                              uint32_t stride, uint32_t in_off, uint32_t out_off) {
  if (stride == 0 || bps == 0) return 0;
  TONE_SHELF* sh = rec->shelf[rate_column(rate)];
  // Counts samples, not frames: 4096 bytes of 16-bit data with stride 2 is 2048 samples, or 1024
  // passes of the loop.
  uint32_t count = bytes / bps;
  if (shelves_flat(sh)) {
    level_only(rec, in, out, count, bps, stride, in_off, out_off);
    return 0;
  }
  for (uint32_t i = 0; i < count; i += stride) {
    for (uint32_t c = 0; c < 2; ++c) {
      uint32_t src = in_off + c + i, dst = out_off + c + i;
      if (bps == 2) {
        auto* o = static_cast<int16_t*>(out);
        int32_t b = bass16(&sh[2 * c], rec, static_cast<const int16_t*>(in)[src]);
        o[dst] = static_cast<int16_t>(treble16(&sh[2 * c + 1], b));
      } else {
        auto* o = static_cast<int32_t*>(out);
        int32_t b = bass32(&sh[2 * c], rec, static_cast<const int32_t*>(in)[src]);
        o[dst] = treble32(&sh[2 * c + 1], b);
      }
    }
  }
  return 0;
}

// Tests just the channel at off and returns the first frame after a strict sign change; a pair
// containing a zero sample doesn't count. The from and tail margins leave room for a window around
// the result.
int32_t FindZeroXing(const void* in, uint32_t bps, uint32_t stride, uint32_t off, uint32_t from, uint32_t tail,
                     uint32_t frames) {
  for (uint32_t f = from + 1; f + tail <= frames; ++f) {
    int32_t a = aprdsp::sample(in, bps, off + (f - 1) * stride);
    int32_t b = aprdsp::sample(in, bps, off + f * stride);
    if ((a < 0 && b > 0) || (a > 0 && b < 0)) return static_cast<int32_t>(f);
  }
  return -1;
}

// Needs frames == 1 << log2_frames, so that the weights add up to one. Frame 0 is all old output.
// With 16 frames, old 1000 and new 2000, frame 4 gives (12 * 1000 + 4 * 2000) / 16 = 1250.
void XfadeBuff(const void* old_out, void* out, uint32_t bps, uint32_t stride, uint32_t off, uint32_t frames,
               uint32_t log2_frames) {
  for (uint32_t i = 0; i < frames; ++i) {
    for (uint32_t c = 0; c < 2; ++c) {
      uint32_t at = off + c + i * stride;
      int64_t l = frames - i;
      if (bps == 2) {
        int64_t o = static_cast<const int16_t*>(old_out)[at];
        int64_t n = static_cast<int16_t*>(out)[at];
        uint32_t sh = 16 - log2_frames;
        static_cast<int16_t*>(out)[at] = static_cast<int16_t>((i * (n * (1 << sh)) + l * (o * (1 << sh))) >> 16);
      } else {
        int64_t o = static_cast<const int32_t*>(old_out)[at];
        int64_t n = static_cast<int32_t*>(out)[at];
        static_cast<int32_t*>(out)[at] = static_cast<int32_t>(l * (o >> log2_frames) + i * (n >> log2_frames));
      }
    }
  }
}

void swapbuff(void* a, void* b, uint32_t bytes) {
  auto* pa = static_cast<uint8_t*>(a);
  auto* pb = static_cast<uint8_t*>(b);
  for (uint32_t i = 0; i < bytes; ++i) {
    uint8_t t = pa[i];
    pa[i] = pb[i];
    pb[i] = t;
  }
}

int32_t StereoToneCtrlProc(TONE_REC* rec, void* in, void* out, uint32_t bytes, uint32_t bps, uint32_t rate,
                           uint32_t stride, uint32_t in_off, uint32_t out_off) {
  rec->running = 1;
  if (!rec->pendingChange || stride == 0 || bps == 0) {
    return StereoToneCtrlProcInt(rec, in, out, bytes, bps, rate, stride, in_off, out_off);
  }
  // Doubles the fade while the longer one still takes under a quarter of the buffer: 4096 bytes of
  // 4-byte frames give 128 frames, unless TONE_XFADE_MAX stops it sooner.
  uint32_t len = 16, log2_len = 4;
  while (2 * len * bps * stride * 4 < bytes && len < TONE_XFADE_MAX) len *= 2, ++log2_len;
  uint32_t frame_bytes = bps * stride;
  uint32_t frames = bytes / frame_bytes;
  if (stride > 4) {
    // Frames wider than the crossfade buffer's: the new settings at once.
    StereoToneCtrlInitInt(rec);
    return StereoToneCtrlProcInt(rec, in, out, bytes, bps, rate, stride, in_off, out_off);
  }
  int32_t x = FindZeroXing(in, bps, stride, in_off, len / 2, len / 2, frames);
  // Without a crossing, this buffer keeps the old settings and the change stays pending for the
  // next call.
  if (x < 0) return StereoToneCtrlProcInt(rec, in, out, bytes, bps, rate, stride, in_off, out_off);
  // The window is centred on the crossing. With len 16, x = 100 and 4-byte frames, it runs from
  // byte 368 to byte 432.
  uint32_t o = (static_cast<uint32_t>(x) + len / 2) * frame_bytes;
  uint32_t w = o - len * frame_bytes;
  uint32_t wbytes = len * frame_bytes;
  auto* ib = static_cast<uint8_t*>(in);
  auto* ob = static_cast<uint8_t*>(out);
  bool in_place = in == out;
  // The first pass will overwrite the window's input, which the second pass needs again.
  if (in_place) std::memcpy(rec->xfade, ib + w, wbytes);
  // Runs the old settings through the end of the window, before the next call replaces the
  // coefficients and clears the filter history.
  StereoToneCtrlProcInt(rec, in, out, o, bps, rate, stride, in_off, out_off);
  StereoToneCtrlInitInt(rec);
  if (in_place) {
    // One exchange puts the raw input back for the second pass and leaves the old output in xfade
    // for the fade.
    swapbuff(ob + w, rec->xfade, wbytes);
  } else {
    std::memcpy(rec->xfade, ob + w, wbytes);
  }
  // The new shelves start from zero history at the window's first frame; the fade gives them
  // little weight while they settle.
  StereoToneCtrlProcInt(rec, ib + w, ob + w, bytes - w, bps, rate, stride, in_off, out_off);
  XfadeBuff(rec->xfade, ob + w, bps, stride, out_off, len, log2_len);
  return 0;
}
