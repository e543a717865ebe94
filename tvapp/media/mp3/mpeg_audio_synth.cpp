// The polyphase synthesis filter bank shared by all three layers, and the
// output stage: replay gain, scaling to 16 bits and interleaving.
//
// Matrixing: the 64 values V[i] = sum_k cos((16 + i)(2k + 1) pi / 64) S[k]
// of one time slot all follow from the 32-point DCT-II c(n) = sum_k
// cos(n (2k + 1) pi / 64) S[k]: V[i] = c(16 + i) for i < 16, V[16] = 0,
// V[i] = -c(48 - i) for 17 <= i <= 47, V[48] = -c(0) and V[i] = -c(i - 48)
// above. The history keeps c of the last 16 slots; each output sample is
// the standard's 16-tap windowed sum, 8 taps from each of two phases, and
// output j and output 32 - j use the same two c values of every slot.
//
// Where the compiler has SSE2 the windowing runs outputs 0..15 (and 32 - j)
// four at a time in 16-bit multiplies that give every tap exactly (the
// history then keeps its values split, below); the scalar windowing stays
// the portable path (`mpa_SynthesizePortable`), with the same samples.
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#define MPA_SYNTH_LANES 1
#else
#define MPA_SYNTH_LANES 0
#endif

#include "tvapp/media/mp3/mp3_tag.h"
#include "tvapp/media/mp3/mpa_internal.h"
#include "tvapp/media/mp3/mpa_math.h"
#include "tvapp/media/mp3/mpa_test_hooks.h"

namespace {

#include "tvapp/media/mp3/mpa_synth_window.inc"

// 2 cos((2k + 1) pi / (2N)) in Q30 for the odd half of an N-point DCT-II.
template <int N>
struct DctTwiddle {
  int32_t k[N / 2];
  constexpr DctTwiddle() : k() {
    for (int i = 0; i < N / 2; ++i) k[i] = mpa_math::q(2 * mpa_math::cos((2 * i + 1) * mpa_math::kPi / (2 * N)), 30);
  }
};
template <int N>
inline constexpr DctTwiddle<N> kTwiddle{};
inline constexpr int32_t kCosQuarterPiQ30 = mpa_math::q(0.707106781186547524400844362104849039L, 30);

// Unnormalised DCT-II, out[n] = sum_k x[k] cos(n (2k + 1) pi / (2N)), by
// even/odd splitting: the even outputs are the half-size DCT-II of the sums
// x[k] + x[N-1-k]; the odd ones follow from the half-size DCT-II of the
// differences weighted by 2 cos((2k + 1) pi / 2N): E[m] = out[2m+1] +
// out[2m-1], with out[-1] = out[1]. Every multiplier is at most 2.
template <int N>
inline void dct2(const int32_t* x, int32_t* out) {
  if constexpr (N == 2) {
    out[0] = mpa_add(x[0], x[1]);
    out[1] = mpa_mul_shift(mpa_sub(x[0], x[1]), kCosQuarterPiQ30, 30);
  } else {
    constexpr int H = N / 2;
    int32_t a[H], b[H], ea[H], eb[H];
    for (int k = 0; k < H; ++k) {
      a[k] = mpa_add(x[k], x[N - 1 - k]);
      b[k] = mpa_mul_shift(mpa_sub(x[k], x[N - 1 - k]), kTwiddle<N>.k[k], 30);
    }
    dct2<H>(a, ea);
    dct2<H>(b, eb);
    int32_t odd = mpa_add(eb[0], 1) >> 1;
    out[0] = ea[0];
    out[1] = odd;
    for (int m = 1; m < H; ++m) {
      out[2 * m] = ea[m];
      odd = mpa_sub(eb[m], odd);
      out[2 * m + 1] = odd;
    }
  }
}

// The window arranged per output pair, as D / 2 in Q31 (exact: every
// coefficient is a multiple of 2^-16): for output j (1..15) and tap m,
// {D[j+64m], -D[j+64m+32], -D[32-j+64m], -D[32-j+64m+32]}, applied to
// c(16+j) of slot t-2m and c(16-j) of slot t-2m-1.
struct SynthWindow {
  int32_t pair[16][8][4];
  int32_t first[8][2];  // output 0: D[64m], -D[64m+32]
  int32_t middle[8];    // output 16: -D[64m+48]
  constexpr SynthWindow() : pair(), first(), middle() {
    constexpr int32_t k = 1 << 14;  // D x 2^16 to D / 2 x 2^31
    for (int j = 1; j < 16; ++j)
      for (int m = 0; m < 8; ++m) {
        pair[j][m][0] = kMpaSynthWindow[j + 64 * m] * k;
        pair[j][m][1] = -kMpaSynthWindow[j + 64 * m + 32] * k;
        pair[j][m][2] = -kMpaSynthWindow[32 - j + 64 * m] * k;
        pair[j][m][3] = -kMpaSynthWindow[32 - j + 64 * m + 32] * k;
      }
    for (int m = 0; m < 8; ++m) {
      first[m][0] = kMpaSynthWindow[64 * m] * k;
      first[m][1] = -kMpaSynthWindow[64 * m + 32] * k;
      middle[m] = -kMpaSynthWindow[64 * m + 48] * k;
    }
  }
};
inline constexpr SynthWindow kWindow{};

// The history holds the matrixed values as Q26 (saturated at +-32): each
// windowed tap is the upper word of a 32 x 32 product, Q26 x (D/2 in Q31)
// giving Q24; 16 taps are summed in 32 bits (wrapping only for hostile
// input), the truncation of the taps (half a step each on average) is made
// good, and the sum is saturated to Q31.
inline int32_t tap(int32_t v, int32_t w) { return static_cast<int32_t>((static_cast<int64_t>(v) * w) >> 32); }
inline int32_t window_out(int32_t sum) {
  constexpr int32_t kHigh = (INT32_MAX >> 7) - 8, kLow = (INT32_MIN >> 7) - 8;
  if (sum > kHigh) return INT32_MAX;
  if (sum < kLow) return INT32_MIN;
  return (sum + 8) * 128;
}

// The matrixed values of a slot as Q24, saturated: the Q26 history value
// is this times 4.
inline int32_t clamp_q24(int32_t v) {
  constexpr int32_t kLimit = INT32_MAX >> 2;
  return v > kLimit ? kLimit : v < -kLimit ? -kLimit : v;
}

#if MPA_SYNTH_LANES
// A tap is the upper word of Q26 value x (D/2 in Q31) = floor(u d / 2^16)
// for u the Q24 value and d = D x 2^16 (below 2^17 in magnitude). With u =
// uh 2^16 + ul and d = dh 2^16 + dl, every half a signed 16-bit number:
//   floor(u d / 2^16) = uh dh 2^16 + (uh dl + ul dh) + floor(ul dl / 2^16),
// which are a 16-bit low product, a multiply-add and a high product. The
// history keeps each u with its halves so (uh in the upper 16 bits: u plus
// 2^16 when bit 15 is set, since ul then counts negative).
inline int32_t split_halves(int32_t u) {
  return static_cast<int32_t>(static_cast<uint32_t>(u) + ((static_cast<uint32_t>(u) & 0x8000u) << 1));
}
inline int32_t joined_halves(int32_t s) {
  return static_cast<int32_t>(static_cast<uint32_t>(s) - ((static_cast<uint32_t>(s) & 0x8000u) << 1));
}

// The window for four outputs j = 4g..4g+3 at tap m, for the four products
// k = {x D0, y D1, x D2, y D3} (as `SynthWindow::pair`; output 0 has
// `first` and no partner), each as the three multipliers of the split.
struct LaneWindow {
  int16_t madd[4][8][4][8];  // {dh, dl} per lane, for uh dl + ul dh
  int16_t low[4][8][4][8];   // {0, dh}: uh dh in the upper half
  int16_t high[4][8][4][8];  // {dl, 0}: floor(ul dl / 2^16) in the lower half
  constexpr LaneWindow() : madd(), low(), high() {
    for (int g = 0; g < 4; ++g)
      for (int m = 0; m < 8; ++m)
        for (int k = 0; k < 4; ++k)
          for (int lane = 0; lane < 4; ++lane) {
            int j = 4 * g + lane;
            int32_t w = j == 0 ? (k < 2 ? kWindow.first[m][k] : 0) : kWindow.pair[j][m][k];
            int32_t d = w / (1 << 14);
            int32_t dl = static_cast<int16_t>(d & 0xFFFF), dh = (d - dl) / 65536;
            madd[g][m][k][2 * lane] = static_cast<int16_t>(dh);
            madd[g][m][k][2 * lane + 1] = static_cast<int16_t>(dl);
            low[g][m][k][2 * lane + 1] = static_cast<int16_t>(dh);
            high[g][m][k][2 * lane] = static_cast<int16_t>(dl);
          }
  }
};
alignas(16) constexpr LaneWindow kLaneWindow{};

inline __m128i lane_taps(__m128i s, const int16_t* madd, const int16_t* low, const int16_t* high) {
  const __m128i lower_word = _mm_set1_epi32(1);
  __m128i a = _mm_madd_epi16(s, _mm_load_si128(reinterpret_cast<const __m128i*>(madd)));
  __m128i b = _mm_mullo_epi16(s, _mm_load_si128(reinterpret_cast<const __m128i*>(low)));
  __m128i c = _mm_madd_epi16(_mm_mulhi_epi16(s, _mm_load_si128(reinterpret_cast<const __m128i*>(high))), lower_word);
  return _mm_add_epi32(_mm_add_epi32(a, b), c);
}

void synthesize_slot_lanes(MpaSynthHistory* h, int32_t* io) {
  uint32_t p = (h->newest + 1) & 15;
  h->newest = p;
  int32_t c[32];
  dct2<32>(io, c);
  int32_t* a = h->slots[p];
  int32_t* b = h->slots[p + 16];
  for (int i = 0; i < 32; ++i) a[i] = b[i] = split_halves(clamp_q24(c[i]));
  const int32_t* t = b;
  // Output 16: -D[64m+48] on c(0) of the odd slots.
  int32_t s16 = 0;
  for (int m = 0; m < 8; ++m) s16 = mpa_add(s16, tap(joined_halves(t[-32 - 64 * m]) * 4, kWindow.middle[m]));
  alignas(16) int32_t lo[16], hi[16];
  for (int g = 0; g < 4; ++g) {
    __m128i sum_lo = _mm_setzero_si128(), sum_hi = _mm_setzero_si128();
    for (int m = 0; m < 8; ++m) {
      // x: c(16 + j) of slot t - 2m; y: c(16 - j) of slot t - 2m - 1, for j = 4g .. 4g + 3.
      __m128i x = _mm_loadu_si128(reinterpret_cast<const __m128i*>(t + 16 + 4 * g - 64 * m));
      __m128i y = _mm_shuffle_epi32(_mm_loadu_si128(reinterpret_cast<const __m128i*>(t - 19 - 4 * g - 64 * m)),
                                    _MM_SHUFFLE(0, 1, 2, 3));
      const LaneWindow& w = kLaneWindow;
      sum_lo = _mm_add_epi32(sum_lo, _mm_add_epi32(lane_taps(x, w.madd[g][m][0], w.low[g][m][0], w.high[g][m][0]),
                                                   lane_taps(y, w.madd[g][m][1], w.low[g][m][1], w.high[g][m][1])));
      sum_hi = _mm_add_epi32(sum_hi, _mm_add_epi32(lane_taps(x, w.madd[g][m][2], w.low[g][m][2], w.high[g][m][2]),
                                                   lane_taps(y, w.madd[g][m][3], w.low[g][m][3], w.high[g][m][3])));
    }
    _mm_store_si128(reinterpret_cast<__m128i*>(lo + 4 * g), sum_lo);
    _mm_store_si128(reinterpret_cast<__m128i*>(hi + 4 * g), sum_hi);
  }
  io[0] = window_out(lo[0]);
  io[16] = window_out(s16);
  for (int j = 1; j < 16; ++j) {
    io[j] = window_out(lo[j]);
    io[32 - j] = window_out(hi[j]);
  }
}
#endif

void synthesize_slot(MpaSynthHistory* h, int32_t* io) {
  // Slots are kept twice (at p and p + 16) so that the newest 16 always lie
  // one after the other, newest last.
  uint32_t p = (h->newest + 1) & 15;
  h->newest = p;
  int32_t c[32];
  dct2<32>(io, c);
  int32_t* a = h->slots[p];
  int32_t* b = h->slots[p + 16];
  for (int i = 0; i < 32; ++i) a[i] = b[i] = clamp_q24(c[i]) * 4;
  const int32_t* t = b;  // slot t; slot t-k is t - 32k
  int32_t s0 = 0, s16 = 0;
  for (int m = 0; m < 8; ++m) {
    s0 = mpa_add(s0, mpa_add(tap(t[16 - 64 * m], kWindow.first[m][0]), tap(t[16 - 32 - 64 * m], kWindow.first[m][1])));
    s16 = mpa_add(s16, tap(t[-32 - 64 * m], kWindow.middle[m]));
  }
  io[0] = window_out(s0);
  io[16] = window_out(s16);
  for (int j = 1; j < 16; ++j) {
    const int32_t* even = t + 16 + j;
    const int32_t* odd = t - 32 + 16 - j;
    const int32_t(*w)[4] = kWindow.pair[j];
    int32_t lo = 0, hi = 0;
    for (int m = 0; m < 8; ++m) {
      int32_t x = even[-64 * m], y = odd[-64 * m];
      lo = mpa_add(lo, mpa_add(tap(x, w[m][0]), tap(y, w[m][1])));
      hi = mpa_add(hi, mpa_add(tap(x, w[m][2]), tap(y, w[m][3])));
    }
    io[j] = window_out(lo);
    io[32 - j] = window_out(hi);
  }
}

}  // namespace

int32_t mpa_SynthWindow(int i) { return kMpaSynthWindow[i & 511]; }

void mpa_Synthesize(MpaSynthHistory* history, int32_t* samples, int slots) {
#if MPA_SYNTH_LANES
  for (int s = 0; s < slots; ++s) synthesize_slot_lanes(history, samples + 32 * s);
#else
  for (int s = 0; s < slots; ++s) synthesize_slot(history, samples + 32 * s);
#endif
}

void mpa_SynthesizePortable(MpaSynthHistory* history, int32_t* samples, int slots) {
  for (int s = 0; s < slots; ++s) synthesize_slot(history, samples + 32 * s);
}

void mpa_OutputUnit(MpegAudioContext* c) {
  uint32_t n = c->unit_samples;
  int channels = c->unit_channels;
  const Mp3ReplayGain& gain = c->replay_gain ? *c->replay_gain : g_mp3_replay_gain;
  if (gain.present && (gain.apply || gain.apply_second)) {
    uint32_t factor = gain.factor;
    for (int ch = 0; ch < channels; ++ch) {
      int32_t* s = c->unit[ch];
      for (uint32_t i = 0; i < n; ++i) s[i] = mpa_saturate((static_cast<int64_t>(s[i]) * factor) >> 23);
    }
  }
  int16_t* out = c->output;
  const int32_t* left = c->unit[0];
  const int32_t* right = channels == 2 ? c->unit[1] : c->unit[0];
  for (uint32_t i = 0; i < n; ++i) {
    out[2 * i] = static_cast<int16_t>(left[i] >> 16);
    out[2 * i + 1] = static_cast<int16_t>(right[i] >> 16);
  }
}
