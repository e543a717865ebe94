#include "tvapp/graphics/sw_composite.h"

#include <immintrin.h>

#include <atomic>
#include <cstring>

namespace {

// A channel value (0 to 256 and beyond) back to 8 bits.
inline uint32_t pack(uint32_t v) {
  const uint32_t scaled = v * 255 + 128;
  return scaled > 65280 ? 255 : scaled >> 8;
}

inline uint32_t unpack(uint32_t channel) { return channel == 255 ? 256 : channel; }

// Division by the result alpha o (1 to 512) of numerators below 2^18, by
// multiplication: floor(x * (floor(2^32 / o) + 1) / 2^32) equals x / o there
// (the error stays below 2^-14, while x / o never comes within 2^-9 of the
// next integer).
struct Reciprocals {
  uint32_t of[513];  // of[1] unused: x / 1 is x
  constexpr Reciprocals() : of() {
    for (uint32_t o = 2; o <= 512; ++o) of[o] = static_cast<uint32_t>((uint64_t{1} << 32) / o + 1);
  }
};
constexpr Reciprocals kReciprocals;
inline uint32_t divide(uint32_t x, uint32_t o) {
  if (o == 1) return x;
  return static_cast<uint32_t>((static_cast<uint64_t>(x) * kReciprocals.of[o]) >> 32);
}

inline uint32_t argb(uint32_t a, uint32_t r, uint32_t g, uint32_t b) {
  return pack(a) << 24 | pack(r) << 16 | pack(g) << 8 | pack(b);
}

// Source over, several pixels at once. With a = (g x Sa) >> 8 (Sa without a
// global alpha; an opaque source is then copied as it is), k = 256 - a and
// the result alpha o = a + ((Da x k) >> 8), each colour channel is
// (Da x ((k x dc) >> 8) + a x sc) / o, then packed; a result alpha of 0
// makes the pixel 0 (its numerators are 0 then too). a stays below 255, o
// at most 256 and every numerator at most 65536.

// SSE2: four pixels in float lanes. Every value on the way is an integer
// below 2^24 or one of those over 256, so each product, sum and scaling by
// 1/256 is exact, and truncating a non-negative lane floors it.
typedef uint32_t U4 __attribute__((vector_size(16)));
typedef int32_t I4 __attribute__((vector_size(16)));
typedef float F4 __attribute__((vector_size(16)));

[[gnu::always_inline]] inline F4 floor4(F4 v) { return __builtin_convertvector(__builtin_convertvector(v, I4), F4); }

// A channel unpacked (255 made 256) as floats.
[[gnu::always_inline]] inline F4 channel4(U4 v, int shift) {
  const U4 c = (v >> shift) & 0xFFu;
  return __builtin_convertvector((I4)(c - (U4)(c == 0xFFu)), F4);
}

// A channel's 8 bits: (min(v, 256) x 255 + 128) >> 8.
[[gnu::always_inline]] inline U4 pack4(F4 v) {
  const F4 full = F4{} + 256.0f;
  v = v < full ? v : full;
  return (U4) __builtin_convertvector(v * (255.0f / 256) + 0.5f, I4);
}

template <bool kWithG>
[[gnu::always_inline]] inline void over4(const uint32_t* s, uint32_t* d, float g256) {
  U4 sv, dv;
  std::memcpy(&sv, s, sizeof sv);
  std::memcpy(&dv, d, sizeof dv);
  const F4 sa = channel4(sv, 24), da = channel4(dv, 24);
  F4 a = sa;
  if constexpr (kWithG) a = floor4(sa * g256);
  const F4 k256 = (256.0f - a) * (1.0f / 256);
  const F4 o = a + floor4(da * k256);
  const F4 one = F4{} + 1.0f;
  const F4 r = kSwDivisionScale / (o < one ? one : o);
  U4 out = pack4(o) << 24;
  for (int shift = 16; shift >= 0; shift -= 8) {
    const F4 sc = channel4(sv, shift), dc = channel4(dv, shift);
    out |= pack4(floor4((da * floor4(k256 * dc) + a * sc) * r)) << shift;
  }
  if constexpr (!kWithG) out = (U4)((sv >> 24) == 0xFFu) ? sv : out;
  std::memcpy(d, &out, sizeof out);
}

// AVX2: sixteen pixels, each channel in 16-bit lanes. With k7 = k x 128
// (at most 32768) and c up to 256, (k x c) >> 8 is the high half of
// k7 x 2c; the numerators come from pairs (Da, a) x (t, sc) multiplied and
// added into 32-bit lanes, and are divided in float lanes as above. A
// channel's packing (min(v, 256) x 255 + 128) >> 8 is the rounded high half
// of v x 32640 (255 x 128) over 2^15, saturated to 255 when the lanes are
// packed into bytes; with 32767 instead it leaves v (at most 16384) as it
// is. The pixels' order changes on the way in and back the same way, as
// every step keeps to 128-bit halves.
#define VYR_AVX2 [[gnu::target("avx2"), gnu::always_inline]] inline

// The bytes of each 4 pixels of a half grouped by channel: b, g, r, a.
VYR_AVX2 __m256i by_channel(__m256i p) {
  const __m256i order = _mm256_setr_epi8(0, 4, 8, 12, 1, 5, 9, 13, 2, 6, 10, 14, 3, 7, 11, 15, 0, 4, 8, 12, 1, 5, 9, 13,
                                         2, 6, 10, 14, 3, 7, 11, 15);
  return _mm256_shuffle_epi8(p, order);
}
// The 16 pixels' channels as bytes: (b, g) and (r, a), each half's first 8
// bytes the one channel, its last 8 the other.
struct Channels8 {
  __m256i bg, ra;
};
VYR_AVX2 Channels8 split(__m256i p0, __m256i p1) {
  const __m256i y0 = by_channel(p0), y1 = by_channel(p1);
  return {_mm256_unpacklo_epi32(y0, y1), _mm256_unpackhi_epi32(y0, y1)};
}
// The bytes' lanes where they are 255 (all ones there).
VYR_AVX2 __m256i full8(__m256i v) { return _mm256_cmpeq_epi8(v, _mm256_set1_epi8(-1)); }
// Both channels of a byte vector in 16-bit lanes, 255 made 256: the low
// byte with 1 added (255 wraps to 0), the high byte that carry.
struct Channels16 {
  __m256i first, second;
};
VYR_AVX2 Channels16 widen(__m256i v, __m256i full) {
  const __m256i low = _mm256_sub_epi8(v, full), high = _mm256_abs_epi8(full);
  return {_mm256_unpacklo_epi8(low, high), _mm256_unpackhi_epi8(low, high)};
}
// The alpha bytes' bits in a byte mask's movemask.
inline constexpr uint32_t kAlphaBits = 0xFF00FF00u;

// floor(x x r) of the 32-bit numerators of the first and second 8 pixels,
// as 16-bit lanes (saturated, which packs the same). A result alpha of 0
// has a numerator of 0 and an infinite reciprocal: the product is not a
// number, whose lane turns into the lowest integer and packs as 0.
VYR_AVX2 __m256i quotient16(__m256i x_lo, __m256i x_hi, __m256 r_lo, __m256 r_hi) {
  const __m256i q_lo = _mm256_cvttps_epi32(_mm256_mul_ps(_mm256_cvtepi32_ps(x_lo), r_lo));
  const __m256i q_hi = _mm256_cvttps_epi32(_mm256_mul_ps(_mm256_cvtepi32_ps(x_hi), r_hi));
  return _mm256_packs_epi32(q_lo, q_hi);
}
VYR_AVX2 __m256 reciprocal8(__m256i o) {
  return _mm256_div_ps(_mm256_set1_ps(kSwDivisionScale), _mm256_cvtepi32_ps(o));
}
// The 16 pixels back from their channels' bytes in 16-bit lanes.
VYR_AVX2 void store16(uint32_t* d, __m256i b, __m256i g, __m256i r, __m256i a) {
  const __m256i br = _mm256_packus_epi16(b, r), ga = _mm256_packus_epi16(g, a);
  const __m256i bg = _mm256_unpacklo_epi8(br, ga), ra = _mm256_unpackhi_epi8(br, ga);
  _mm256_storeu_si256(reinterpret_cast<__m256i*>(d), _mm256_unpacklo_epi16(bg, ra));
  _mm256_storeu_si256(reinterpret_cast<__m256i*>(d + 8), _mm256_unpackhi_epi16(bg, ra));
}

// A transparent source leaves each channel of the destination packed (v
// above 128 and below 255 made v - 1), a transparent destination's pixel 0.
VYR_AVX2 void over_transparent16(uint32_t* d) {
  for (int half = 0; half < 2; ++half) {
    const __m256i v = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(d + 8 * half));
    const __m256i above = _mm256_cmpgt_epi8(_mm256_xor_si256(v, _mm256_set1_epi8(-128)), _mm256_setzero_si256());
    const __m256i packed = _mm256_add_epi8(v, _mm256_andnot_si256(full8(v), above));
    const __m256i clear = _mm256_cmpeq_epi32(_mm256_srli_epi32(v, 24), _mm256_setzero_si256());
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(d + 8 * half), _mm256_andnot_si256(clear, packed));
  }
}

// (m x c) >> 8 for m = m7 / 128 up to 256 and c up to 256: the high half of
// m7 x 2c.
VYR_AVX2 __m256i scaled(__m256i m7, __m256i c) { return _mm256_mulhi_epu16(m7, _mm256_add_epi16(c, c)); }

// The alpha stage shared by both kinds of block: a, k7 = k x 128, a7 =
// a x 128 and the packing's factor, 32767 (none) for an opaque pixel
// without a global alpha, which is copied: a of 256, k of 0, o of 256 and
// each colour channel sc itself.
struct Weights {
  __m256i a, a7, k7, pack_by;
};
template <bool kWithG>
VYR_AVX2 Weights weights(__m256i sa, float g256) {
  Weights w{sa, sa, sa, _mm256_set1_epi16(32640)};
  if constexpr (kWithG) {
    // (Sa x g) >> 8 as the high half of Sa x 256 g (g below 255).
    w.a = _mm256_mulhi_epu16(sa, _mm256_set1_epi16(static_cast<int16_t>(g256 * 65536)));
  } else {
    const __m256i opaque = _mm256_cmpeq_epi16(sa, _mm256_set1_epi16(256));
    w.pack_by = _mm256_or_si256(w.pack_by, _mm256_and_si256(opaque, _mm256_set1_epi16(127)));
  }
  w.a7 = _mm256_slli_epi16(w.a, 7);
  w.k7 = _mm256_sub_epi16(_mm256_set1_epi16(static_cast<int16_t>(0x8000)), w.a7);
  return w;
}

// Over an opaque destination (Da of 256) o is a + k = 256, and each colour
// channel's division by 256 splits exactly: t + ((a x sc) >> 8), t a whole
// number of 256ths of the numerator 256 t + a x sc.
template <bool kWithG>
VYR_AVX2 void over16_opaque(Channels8 s8, __m256i s_full, Channels8 d8, uint32_t* d, float g256) {
  const Channels16 s_br = widen(s8.bg, full8(s8.bg)), s_ra = widen(s8.ra, s_full);
  const Weights w = weights<kWithG>(s_ra.second, g256);
  const Channels16 d_br = widen(d8.bg, full8(d8.bg));
  const __m256i d_r = widen(d8.ra, full8(d8.ra)).first;
  auto colour = [&](__m256i sc, __m256i dc) __attribute__((target("avx2"), always_inline)) {
    return _mm256_mulhrs_epi16(_mm256_add_epi16(scaled(w.k7, dc), scaled(w.a7, sc)), w.pack_by);
  };
  const __m256i b = colour(s_br.first, d_br.first);
  const __m256i g = colour(s_br.second, d_br.second);
  const __m256i r = colour(s_ra.first, d_r);
  store16(d, b, g, r, _mm256_set1_epi16(255));
}

template <bool kWithG>
VYR_AVX2 void over16_any(Channels8 s8, __m256i s_full, Channels8 d8, __m256i d_full, uint32_t* d, float g256) {
  const Channels16 s_br = widen(s8.bg, full8(s8.bg)), s_ra = widen(s8.ra, s_full);
  const Channels16 d_br = widen(d8.bg, full8(d8.bg)), d_ra = widen(d8.ra, d_full);
  const Weights w = weights<kWithG>(s_ra.second, g256);
  const __m256i da = d_ra.second;
  const __m256i o = _mm256_add_epi16(w.a, scaled(w.k7, da));
  const __m256i zero = _mm256_setzero_si256();
  const __m256 r_lo = reciprocal8(_mm256_unpacklo_epi16(o, zero)), r_hi = reciprocal8(_mm256_unpackhi_epi16(o, zero));
  const __m256i pair_lo = _mm256_unpacklo_epi16(da, w.a), pair_hi = _mm256_unpackhi_epi16(da, w.a);
  auto colour = [&](__m256i sc, __m256i dc) __attribute__((target("avx2"), always_inline)) {
    const __m256i t = scaled(w.k7, dc);
    const __m256i x_lo = _mm256_madd_epi16(pair_lo, _mm256_unpacklo_epi16(t, sc));
    const __m256i x_hi = _mm256_madd_epi16(pair_hi, _mm256_unpackhi_epi16(t, sc));
    return _mm256_mulhrs_epi16(quotient16(x_lo, x_hi, r_lo, r_hi), w.pack_by);
  };
  const __m256i b = colour(s_br.first, d_br.first);
  const __m256i g = colour(s_br.second, d_br.second);
  const __m256i r = colour(s_ra.first, d_ra.first);
  store16(d, b, g, r, _mm256_mulhrs_epi16(o, w.pack_by));
}

template <bool kWithG>
VYR_AVX2 void over16(const uint32_t* s, uint32_t* d, float g256) {
  const __m256i s0 = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(s));
  const __m256i s1 = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(s + 8));
  const Channels8 s8 = split(s0, s1);
  const __m256i s_full = full8(s8.ra);
  // Without a global alpha a block of opaque source pixels is copied (read
  // before it is written, as the source may lie just after it); any block
  // of transparent ones only packs the destination.
  if (!kWithG && (static_cast<uint32_t>(_mm256_movemask_epi8(s_full)) & kAlphaBits) == kAlphaBits) {
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(d), s0);
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(d + 8), s1);
    return;
  }
  // The alphas are each half's last 8 bytes of (r, a).
  if (_mm256_testz_si256(s8.ra, _mm256_setr_epi64x(0, -1, 0, -1))) {
    over_transparent16(d);
    return;
  }
  const Channels8 d8 = split(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(d)),
                             _mm256_loadu_si256(reinterpret_cast<const __m256i*>(d + 8)));
  const __m256i d_full = full8(d8.ra);
  if ((static_cast<uint32_t>(_mm256_movemask_epi8(d_full)) & kAlphaBits) == kAlphaBits) {
    over16_opaque<kWithG>(s8, s_full, d8, d, g256);
  } else {
    over16_any<kWithG>(s8, s_full, d8, d_full, d, g256);
  }
}
#undef VYR_AVX2

// A block of N pixels, as the rows' ends take it.
using OverBlock = void (*)(const uint32_t* s, uint32_t* d, float g256);
template <bool kWithG>
void over4_block(const uint32_t* s, uint32_t* d, float g256) {
  over4<kWithG>(s, d, g256);
}
template <bool kWithG>
[[gnu::target("avx2")]] void over16_block(const uint32_t* s, uint32_t* d, float g256) {
  over16<kWithG>(s, d, g256);
}

// Whether the row goes in blocks of n: not when its source starts fewer
// than n pixels before its destination in the same memory, as each pixel
// then reads what the last ones wrote.
inline bool in_blocks(const uint32_t* s, const uint32_t* d, uint32_t n) {
  const auto gap = reinterpret_cast<uintptr_t>(d) - reinterpret_cast<uintptr_t>(s);
  return gap == 0 || gap >= n * sizeof(uint32_t);
}

// The row's pixels from x on, through blocks of n of their own (padded),
// one pixel each unless the row goes in blocks.
void over_rest(const uint32_t* s, uint32_t* d, int32_t x, int32_t w, bool blocks, OverBlock block, float g256) {
  uint32_t sb[16], db[16];
  while (x < w) {
    const auto count = static_cast<size_t>(blocks ? w - x : 1);
    std::memset(sb, 0, sizeof sb);
    std::memset(db, 0, sizeof db);
    std::memcpy(sb, s + x, count * 4);
    std::memcpy(db, d + x, count * 4);
    block(sb, db, g256);
    std::memcpy(d + x, db, count * 4);
    x += static_cast<int32_t>(count);
  }
}

struct OverRows {
  const uint32_t* s;
  uint32_t* d;
  int64_t src_start, dst_start;  // the rectangles' first pixels
  uint32_t src_pitch, dst_pitch;
  int32_t width, height;
};

template <bool kWithG>
void over_rows_sse2(const OverRows& o, float g256) {
  const int32_t width = o.width, height = o.height;
  for (int32_t y = 0; y < height; ++y) {
    const uint32_t* s = o.s + o.src_start + static_cast<int64_t>(y) * o.src_pitch;
    uint32_t* d = o.d + o.dst_start + static_cast<int64_t>(y) * o.dst_pitch;
    const bool blocks = in_blocks(s, d, 4);
    int32_t x = 0;
    if (blocks) {
      for (; x + 4 <= width; x += 4) over4<kWithG>(s + x, d + x, g256);
    }
    over_rest(s, d, x, width, blocks, over4_block<kWithG>, g256);
  }
}

template <bool kWithG>
[[gnu::target("avx2")]] void over_rows_avx2(const OverRows& o, float g256) {
  const int32_t width = o.width, height = o.height;
  for (int32_t y = 0; y < height; ++y) {
    const uint32_t* s = o.s + o.src_start + static_cast<int64_t>(y) * o.src_pitch;
    uint32_t* d = o.d + o.dst_start + static_cast<int64_t>(y) * o.dst_pitch;
    const bool blocks = in_blocks(s, d, 16);
    int32_t x = 0;
    if (blocks) {
      for (; x + 16 <= width; x += 16) over16<kWithG>(s + x, d + x, g256);
    }
    over_rest(s, d, x, width, blocks, over16_block<kWithG>, g256);
  }
}

// The widest level the processor (and its system, which keeps the AVX
// registers) runs.
uint32_t widest_level() {
  __builtin_cpu_init();
  return __builtin_cpu_supports("avx2") ? kSwVectorAvx2 : kSwVectorSse2;
}

std::atomic<uint32_t> g_vector_level{widest_level()};

// The routines: one pixel each, from the source pixel s and the destination
// pixel d, with the global alpha g (256 for none).
struct DestinationOver {
  static uint32_t apply(uint32_t s, uint32_t d, uint32_t g) {
    const SwPixel S = swUnpackPixel(s), D = swUnpackPixel(d);
    const uint32_t a = g != kCompositeFullAlpha ? (g * S.a) >> 8 : S.a;
    const uint32_t k = 256 - D.a;
    const uint32_t o = D.a + ((a * k) >> 8);
    if (o == 0) return 0;
    auto c = [&](uint32_t sc, uint32_t dc) { return divide(D.a * dc + ((a * sc) >> 8) * k, o); };
    return argb(o, c(S.r, D.r), c(S.g, D.g), c(S.b, D.b));
  }
};

struct SourceIn {
  static uint32_t apply(uint32_t s, uint32_t d, uint32_t g) {
    const SwPixel S = swUnpackPixel(s), D = swUnpackPixel(d);
    return argb((D.a * ((g * S.a) >> 8)) >> 8, (S.r * D.a) >> 8, (S.g * D.a) >> 8, (S.b * D.a) >> 8);
  }
};

struct DestinationIn {
  static uint32_t apply(uint32_t s, uint32_t d, uint32_t g) {
    const SwPixel S = swUnpackPixel(s), D = swUnpackPixel(d);
    return argb((D.a * ((g * S.a) >> 8)) >> 8, (D.r * S.a) >> 8, (D.g * S.a) >> 8, (D.b * S.a) >> 8);
  }
};

struct SourceOut {
  static uint32_t apply(uint32_t s, uint32_t d, uint32_t g) {
    const SwPixel S = swUnpackPixel(s), D = swUnpackPixel(d);
    const uint32_t k = 256 - D.a;
    return argb((k * ((g * S.a) >> 8)) >> 8, (k * S.r) >> 8, (k * S.g) >> 8, (k * S.b) >> 8);
  }
};

struct DestinationOut {
  static uint32_t apply(uint32_t s, uint32_t d, uint32_t g) {
    const SwPixel S = swUnpackPixel(s), D = swUnpackPixel(d);
    const uint32_t k = 256 - S.a;
    return argb((k * ((g * D.a) >> 8)) >> 8, (k * D.r) >> 8, (k * D.g) >> 8, (k * D.b) >> 8);
  }
};

template <typename Routine>
void run(const Bcl2dmRect& src, const Bcl2dmRect& dst, const uint32_t* s, uint32_t* d, uint32_t src_pitch,
         uint32_t dst_pitch, uint32_t g) {
  for (int32_t y = 0; y < src.height; ++y) {
    const uint32_t* s_row = s + static_cast<int64_t>(src.y + y) * src_pitch + src.x;
    uint32_t* d_row = d + static_cast<int64_t>(dst.y + y) * dst_pitch + dst.x;
    for (int32_t x = 0; x < src.width; ++x) d_row[x] = Routine::apply(s_row[x], d_row[x], g);
  }
}

void source_over(const Bcl2dmRect& src, const Bcl2dmRect& dst, const uint32_t* s, uint32_t* d, uint32_t src_pitch,
                 uint32_t dst_pitch, uint32_t g) {
  const OverRows rows{s,
                      d,
                      static_cast<int64_t>(src.y) * src_pitch + src.x,
                      static_cast<int64_t>(dst.y) * dst_pitch + dst.x,
                      src_pitch,
                      dst_pitch,
                      src.width,
                      src.height};
  const float g256 = static_cast<float>(g) / 256;
  const bool avx2 = g_vector_level.load(std::memory_order_relaxed) == kSwVectorAvx2;
  if (g == kCompositeFullAlpha) {
    avx2 ? over_rows_avx2<false>(rows, g256) : over_rows_sse2<false>(rows, g256);
  } else {
    avx2 ? over_rows_avx2<true>(rows, g256) : over_rows_sse2<true>(rows, g256);
  }
}

// The engine's copy with a blend for this one call.
int engine_copy(Bcl2dmState* s, const Bcl2dmRect* src, const Bcl2dmRect* dst, uint32_t src_code, uint32_t dst_code,
                uint32_t submit) {
  const uint32_t saved_src = s->blendSrc, saved_dst = s->blendDst;
  s->blendSrc = (src_code & 7) << 16;
  s->blendDst = (dst_code & 7) << 19;
  const int r = bcl2dmBlit(s, src, dst, submit);
  s->blendSrc = saved_src;
  s->blendDst = saved_dst;
  return r;
}

}  // namespace

uint32_t swVectorLevel() { return g_vector_level.load(std::memory_order_relaxed); }

uint32_t swUseVectorLevel(uint32_t level) {
  return g_vector_level.exchange(level == kSwVectorAvx2 ? widest_level() : kSwVectorSse2, std::memory_order_relaxed);
}

SwPixel swUnpackPixel(uint32_t pixel) {
  return {unpack(pixel >> 24), unpack((pixel >> 16) & 0xFF), unpack((pixel >> 8) & 0xFF), unpack(pixel & 0xFF)};
}

int swComposite(Bcl2dmState* state, const Bcl2dmRect* srcRect, const Bcl2dmRect* dstRect, const uint32_t* srcPixels,
                uint32_t* dstPixels, uint32_t srcPitch, uint32_t dstPitch, uint32_t mode, uint32_t globalAlpha,
                uint32_t submit) {
  if (mode == kCompositeNone || mode > kCompositeSrcCopy) return kBcl2dmOk;
  if (!state) return kBcl2dmNullState;
  if (!srcRect || !dstRect) return kBcl2dmNullArgument;
  const uint32_t g = globalAlpha >= 255 ? kCompositeFullAlpha : globalAlpha;
  const bool full = g == kCompositeFullAlpha;
  switch (mode) {
    case kCompositeSrcCopy: return engine_copy(state, srcRect, dstRect, kBlendOne, kBlendZero, submit);
    case kCompositeSrcIn:
      if (full) return engine_copy(state, srcRect, dstRect, kBlendDstAlpha, kBlendZero, submit);
      break;
    case kCompositeDstIn:
      if (full) return engine_copy(state, srcRect, dstRect, kBlendZero, kBlendSrcAlpha, submit);
      break;
    case kCompositeSrcOut:
      if (full) return engine_copy(state, srcRect, dstRect, kBlendOneMinusDstAlpha, kBlendZero, submit);
      break;
    case kCompositeDstOut:
      if (full) return engine_copy(state, srcRect, dstRect, kBlendZero, kBlendOneMinusSrcAlpha, submit);
      break;
    default: break;
  }
  if (srcRect->height <= 0 || srcRect->width <= 0) return kBcl2dmOk;
  if ((mode == kCompositeSrcOver || mode == kCompositeDstOver) && g == 0) return kBcl2dmOk;
  if (!srcPixels || !dstPixels) return kBcl2dmNullArgument;
  // The processor reads and writes the pixels only once the engine is idle,
  // and while no submission of any process can run.
  const int finished = bcl2dmFinish(state);
  if (finished != kBcl2dmOk) return finished;
  if (PacketServer_Lock(state->server) != 0) return kBcl2dmNullState;
  const Bcl2dmRect& s = *srcRect;
  const Bcl2dmRect& d = *dstRect;
  switch (mode) {
    case kCompositeSrcOver: source_over(s, d, srcPixels, dstPixels, srcPitch, dstPitch, g); break;
    case kCompositeDstOver: run<DestinationOver>(s, d, srcPixels, dstPixels, srcPitch, dstPitch, g); break;
    case kCompositeSrcIn: run<SourceIn>(s, d, srcPixels, dstPixels, srcPitch, dstPitch, g); break;
    case kCompositeDstIn: run<DestinationIn>(s, d, srcPixels, dstPixels, srcPitch, dstPitch, g); break;
    case kCompositeSrcOut: run<SourceOut>(s, d, srcPixels, dstPixels, srcPitch, dstPitch, g); break;
    default: run<DestinationOut>(s, d, srcPixels, dstPixels, srcPitch, dstPitch, g); break;
  }
  PacketServer_Unlock(state->server);
  return kBcl2dmOk;
}
