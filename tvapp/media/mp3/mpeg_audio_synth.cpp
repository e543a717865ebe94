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
// The filter bank runs in single precision: the Q24 subband samples are
// taken as floats in units of 2^-24 (exact below full scale), the window as
// D x 2^7 (exact: every coefficient is a multiple of 2^-16), so that the
// windowed sums come out in Q31 units; they are saturated and truncated to
// Q31. Its error stays below 2^-20 of full scale, far under a 16-bit step.
// Where the compiler has SSE2 the windowing runs outputs 0..15 (and 32 - j)
// four at a time; the scalar windowing stays the portable path
// (`mpa_SynthesizePortable`), which adds the same products in the same order
// and so gives the same samples bit for bit.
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

// 2 cos((2k + 1) pi / (2N)) for the odd half of an N-point DCT-II.
template <int N>
struct DctTwiddle {
  double k[N / 2];
  constexpr DctTwiddle() : k() {
    for (int i = 0; i < N / 2; ++i)
      k[i] = static_cast<double>(2 * mpa_math::cos((2 * i + 1) * mpa_math::kPi / (2 * N)));
  }
};
template <int N>
inline constexpr DctTwiddle<N> kTwiddle{};
inline constexpr double kCosQuarterPi = static_cast<double>(0.707106781186547524400844362104849039L);

// Unnormalised DCT-II, out[n] = sum_k x[k] cos(n (2k + 1) pi / (2N)), by
// even/odd splitting: the even outputs are the half-size DCT-II of the sums
// x[k] + x[N-1-k]; the odd ones follow from the half-size DCT-II of the
// differences weighted by 2 cos((2k + 1) pi / 2N): E[m] = out[2m+1] +
// out[2m-1], with out[-1] = out[1]. Every multiplier is at most 2.
template <int N, typename T>
inline void dct2(const T* x, T* out) {
  if constexpr (N == 2) {
    out[0] = x[0] + x[1];
    out[1] = (x[0] - x[1]) * kCosQuarterPi;
  } else {
    constexpr int H = N / 2;
    T a[H], b[H], ea[H], eb[H];
    for (int k = 0; k < H; ++k) {
      a[k] = x[k] + x[N - 1 - k];
      b[k] = (x[k] - x[N - 1 - k]) * kTwiddle<N>.k[k];
    }
    dct2<H>(a, ea);
    dct2<H>(b, eb);
    T odd = eb[0] * 0.5;
    out[0] = ea[0];
    out[1] = odd;
    for (int m = 1; m < H; ++m) {
      out[2 * m] = ea[m];
      odd = eb[m] - odd;
      out[2 * m + 1] = odd;
    }
  }
}

// The window for outputs j = 4g..4g+3 at tap m, as D x 2^7: k = 0, 1 give
// output j from {c(16 + j) of slot t - 2m, c(16 - j) of slot t - 2m - 1}
// with {D[j+64m], -D[j+64m+32]}, k = 2, 3 output 32 - j with {-D[32-j+64m],
// -D[32-j+64m+32]} (output 0 has no partner: zeros). middle: output 16,
// -D[64m+48] on c(0) of slot t - 2m - 1.
struct SynthWindow {
  float lane[4][8][4][4];  // [g][m][k][lane]
  float middle[8];
  constexpr SynthWindow() : lane(), middle() {
    constexpr float k = 1.0f / 512;  // D x 2^16 to D x 2^7
    for (int g = 0; g < 4; ++g)
      for (int m = 0; m < 8; ++m)
        for (int n = 0; n < 4; ++n) {
          int j = 4 * g + n;
          lane[g][m][0][n] = static_cast<float>(kMpaSynthWindow[j + 64 * m]) * k;
          lane[g][m][1][n] = static_cast<float>(-kMpaSynthWindow[j + 64 * m + 32]) * k;
          lane[g][m][2][n] = j == 0 ? 0.0f : static_cast<float>(-kMpaSynthWindow[32 - j + 64 * m]) * k;
          lane[g][m][3][n] = j == 0 ? 0.0f : static_cast<float>(-kMpaSynthWindow[32 - j + 64 * m + 32]) * k;
        }
    for (int m = 0; m < 8; ++m) middle[m] = static_cast<float>(-kMpaSynthWindow[64 * m + 48]) * k;
  }
};
alignas(16) inline constexpr SynthWindow kWindow{};

// A windowed sum in Q31 units to Q31, saturated, truncated towards zero.
inline int32_t window_out(float v) {
  if (v >= 2147483648.0f) return INT32_MAX;
  if (v <= -2147483648.0f) return INT32_MIN;
  return static_cast<int32_t>(v);
}

// Matrixing of one slot: c in double precision, kept as floats.
inline void matrix_slot(const int32_t* io, float* c) {
  double s[32], d[32];
  for (int k = 0; k < 32; ++k) s[k] = static_cast<double>(io[k]);
  dct2<32>(s, d);
  for (int k = 0; k < 32; ++k) c[k] = static_cast<float>(d[k]);
}

// The newest slot's c into the history: slots are kept twice (at p and
// p + 16) so that the newest 16 always lie one after the other, newest last.
// Answers where it lies.
inline const float* push_slot(MpaSynthHistory* h, const float* c) {
  uint32_t p = (h->newest + 1) & 15;
  h->newest = p;
  std::memcpy(h->slots[p], c, 32 * sizeof(float));
  std::memcpy(h->slots[p + 16], c, 32 * sizeof(float));
  return h->slots[p + 16];
}

inline float middle_out(const float* t) {
  float s16 = 0;
  for (int m = 0; m < 8; ++m) s16 = s16 + t[-32 - 64 * m] * kWindow.middle[m];
  return s16;
}

#if MPA_SYNTH_LANES
using Lanes2 = double __attribute__((vector_size(16)));

// The matrixing of two slots side by side, each lane as matrix_slot.
inline void matrix_two_slots(const int32_t* io, float* c0, float* c1) {
  Lanes2 s[32], d[32];
  for (int k = 0; k < 32; ++k) s[k] = Lanes2{static_cast<double>(io[k]), static_cast<double>(io[32 + k])};
  dct2<32>(s, d);
  for (int k = 0; k < 32; ++k) {
    c0[k] = static_cast<float>(d[k][0]);
    c1[k] = static_cast<float>(d[k][1]);
  }
}

// Four windowed sums to Q31 as window_out gives each: the conversion gives
// 0x80000000 beyond the range, made INT32_MAX above it.
inline __m128i window_out_lanes(__m128 v) {
  const __m128i above = _mm_castps_si128(_mm_cmpge_ps(v, _mm_set1_ps(2147483648.0f)));
  return _mm_xor_si128(_mm_cvttps_epi32(v), above);
}

void window_lanes(const float* t, int32_t* io) {  // slot t; slot t-k is t - 32k
  const float s16 = middle_out(t);
  for (int g = 0; g < 4; ++g) {
    __m128 sum_lo = _mm_setzero_ps(), sum_hi = _mm_setzero_ps();
    for (int m = 0; m < 8; ++m) {
      // x: c(16 + j) of slot t - 2m; y: c(16 - j) of slot t - 2m - 1, for j = 4g .. 4g + 3.
      __m128 x = _mm_loadu_ps(t + 16 + 4 * g - 64 * m);
      __m128 y = _mm_loadu_ps(t - 19 - 4 * g - 64 * m);
      y = _mm_shuffle_ps(y, y, _MM_SHUFFLE(0, 1, 2, 3));
      const float(*w)[4] = kWindow.lane[g][m];
      sum_lo = _mm_add_ps(sum_lo, _mm_add_ps(_mm_mul_ps(x, _mm_load_ps(w[0])), _mm_mul_ps(y, _mm_load_ps(w[1]))));
      sum_hi = _mm_add_ps(sum_hi, _mm_add_ps(_mm_mul_ps(x, _mm_load_ps(w[2])), _mm_mul_ps(y, _mm_load_ps(w[3]))));
    }
    // Outputs 4g .. 4g + 3, and 32 - 4g - 3 .. 32 - 4g (output 32 is none).
    _mm_storeu_si128(reinterpret_cast<__m128i*>(io + 4 * g), window_out_lanes(sum_lo));
    const __m128i high = window_out_lanes(_mm_shuffle_ps(sum_hi, sum_hi, _MM_SHUFFLE(0, 1, 2, 3)));
    if (g > 0) {
      _mm_storeu_si128(reinterpret_cast<__m128i*>(io + 29 - 4 * g), high);
    } else {
      alignas(16) int32_t last[4];
      _mm_store_si128(reinterpret_cast<__m128i*>(last), high);
      io[29] = last[0];
      io[30] = last[1];
      io[31] = last[2];
    }
  }
  io[16] = window_out(s16);
}
#endif

void window_portable(const float* t, int32_t* io) {
  const float s16 = middle_out(t);
  float lo[16], hi[16];
  for (int j = 0; j < 16; ++j) {
    const float* even = t + 16 + j;
    const float* odd = t - 32 + 16 - j;
    float l = 0, u = 0;
    for (int m = 0; m < 8; ++m) {
      const float(*w)[4] = kWindow.lane[j / 4][m];
      float x = even[-64 * m], y = odd[-64 * m];
      l = l + (x * w[0][j % 4] + y * w[1][j % 4]);
      u = u + (x * w[2][j % 4] + y * w[3][j % 4]);
    }
    lo[j] = l;
    hi[j] = u;
  }
  io[0] = window_out(lo[0]);
  io[16] = window_out(s16);
  for (int j = 1; j < 16; ++j) {
    io[j] = window_out(lo[j]);
    io[32 - j] = window_out(hi[j]);
  }
}

}  // namespace

int32_t mpa_SynthWindow(int i) { return kMpaSynthWindow[i & 511]; }

void mpa_Synthesize(MpaSynthHistory* history, int32_t* samples, int slots) {
#if MPA_SYNTH_LANES
  int s = 0;
  for (; s + 2 <= slots; s += 2) {
    float c0[32], c1[32];
    matrix_two_slots(samples + 32 * s, c0, c1);
    window_lanes(push_slot(history, c0), samples + 32 * s);
    window_lanes(push_slot(history, c1), samples + 32 * (s + 1));
  }
  for (; s < slots; ++s) {
    float c[32];
    matrix_slot(samples + 32 * s, c);
    window_lanes(push_slot(history, c), samples + 32 * s);
  }
#else
  mpa_SynthesizePortable(history, samples, slots);
#endif
}

void mpa_SynthesizePortable(MpaSynthHistory* history, int32_t* samples, int slots) {
  for (int s = 0; s < slots; ++s) {
    float c[32];
    matrix_slot(samples + 32 * s, c);
    window_portable(push_slot(history, c), samples + 32 * s);
  }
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
