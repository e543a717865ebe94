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
#include <cstring>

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
inline int32_t to_q26(int32_t v) {
  constexpr int32_t kLimit = INT32_MAX >> 2;
  if (v > kLimit) v = kLimit;
  if (v < -kLimit) v = -kLimit;
  return v * 4;
}

void synthesize_slot(MpaSynthHistory* h, int32_t* io) {
  // Slots are kept twice (at p and p + 16) so that the newest 16 always lie
  // one after the other, newest last.
  uint32_t p = (h->newest + 1) & 15;
  h->newest = p;
  int32_t c[32];
  dct2<32>(io, c);
  int32_t* a = h->slots[p];
  int32_t* b = h->slots[p + 16];
  for (int i = 0; i < 32; ++i) a[i] = b[i] = to_q26(c[i]);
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
  for (int s = 0; s < slots; ++s) synthesize_slot(history, samples + 32 * s);
}

void mpa_OutputUnit(MpegAudioContext* c) {
  uint32_t n = c->unit_samples;
  int channels = c->unit_channels;
  const Mp3ReplayGain& gain = g_mp3_replay_gain;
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
