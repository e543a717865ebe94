// Scaled inverse DCT and block output of the JPEG decoder: every 8x8 block of
// an MCU row is transformed straight into a block of W x H samples, W and H
// being N or 2N at the scale N/8, so that the picture comes out at its
// output size with the chroma on the luma grid.
//
// A transform is a column pass of H points over the first min(W, 8)
// coefficient columns, descaled by 11 bits into a work array with 2
// fraction bits, and a row pass of W points over each work row, descaled by
// 18 bits, 128 added and clamped. Sizes of 2 and fewer points in one
// direction have exact short forms, and a column or row without AC terms is
// flat; both give what the full computation gives.
//
// Where the compiler has SSE2 the transforms of 3 points and more run four
// columns (then four rows) at a time with the same kernels on four lanes;
// the scalar transforms stay the portable path (`jpeg_idct_portable`), and
// both give the same samples for every block.
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#define JPEG_IDCT_LANES 1
#else
#define JPEG_IDCT_LANES 0
#endif

#include "tvapp/media/imaging/img_status.h"
#include "tvapp/media/jpeg/jpeg_decoder.h"
#include "tvapp/media/jpeg/jpeg_idct_kernels.h"

namespace {

using jpeg_kernels::u32;

inline uint8_t clamp_sample(int32_t v) {
  v += 128;
  return static_cast<uint8_t>(v < 0 ? 0 : v > 255 ? 255 : v);
}

// Rounds and shifts a scaled result down; the sum wraps like the kernels.
inline int32_t descale(u32 v, int bits) { return static_cast<int32_t>(v + (1u << (bits - 1))) >> bits; }

inline u32 coef_at(const int16_t* coef, int i) { return static_cast<u32>(static_cast<int32_t>(coef[i])); }

template <int N, class V>
inline void kernel(const V* x, V* o) {
  if constexpr (N == 1) jpeg_kernels::idct1d_1(x, o);
  else if constexpr (N == 2) jpeg_kernels::idct1d_2(x, o);
  else if constexpr (N == 3) jpeg_kernels::idct1d_3(x, o);
  else if constexpr (N == 4) jpeg_kernels::idct1d_4(x, o);
  else if constexpr (N == 5) jpeg_kernels::idct1d_5(x, o);
  else if constexpr (N == 6) jpeg_kernels::idct1d_6(x, o);
  else if constexpr (N == 7) jpeg_kernels::idct1d_7(x, o);
  else if constexpr (N == 8) jpeg_kernels::idct1d_8(x, o);
  else if constexpr (N == 9) jpeg_kernels::idct1d_9(x, o);
  else if constexpr (N == 10) jpeg_kernels::idct1d_10(x, o);
  else if constexpr (N == 11) jpeg_kernels::idct1d_11(x, o);
  else if constexpr (N == 12) jpeg_kernels::idct1d_12(x, o);
  else if constexpr (N == 13) jpeg_kernels::idct1d_13(x, o);
  else if constexpr (N == 14) jpeg_kernels::idct1d_14(x, o);
  else if constexpr (N == 15) jpeg_kernels::idct1d_15(x, o);
  else jpeg_kernels::idct1d_16(x, o);
}

template <int W, int H>
void transform(const int16_t* coef, uint8_t* out, int stride) {
  constexpr int kCols = W < 8 ? W : 8;
  constexpr int kTaps = H < 8 ? H : 8;
  int32_t ws[H][kCols];
  for (int col = 0; col < kCols; ++col) {
    u32 x[8] = {};
    bool ac = false;
    for (int k = 0; k < kTaps; ++k) {
      x[k] = coef_at(coef, k * 8 + col);
      ac = ac || (k > 0 && x[k] != 0);
    }
    if (!ac) {  // a flat column: DC with its 2 fraction bits in every row
      int32_t dc = descale(x[0] << jpeg_kernels::kConstBits, 11);
      for (int n = 0; n < H; ++n) ws[n][col] = dc;
      continue;
    }
    u32 o[H];
    kernel<H>(x, o);
    for (int n = 0; n < H; ++n) ws[n][col] = descale(o[n], 11);
  }
  for (int n = 0; n < H; ++n, out += stride) {
    u32 x[8] = {};
    bool ac = false;
    for (int k = 0; k < kCols; ++k) {
      x[k] = static_cast<u32>(ws[n][k]);
      ac = ac || (k > 0 && x[k] != 0);
    }
    if (!ac) {  // a flat row
      std::memset(out, clamp_sample(descale(x[0] << jpeg_kernels::kConstBits, 18)), W);
      continue;
    }
    u32 o[W];
    kernel<W>(x, o);
    for (int m = 0; m < W; ++m) out[m] = clamp_sample(descale(o[m], 18));
  }
}

#if JPEG_IDCT_LANES
// Four lanes of the kernels' modulo-2^32 arithmetic.
struct Lanes {
  __m128i v;
};
inline Lanes operator+(Lanes a, Lanes b) { return {_mm_add_epi32(a.v, b.v)}; }
inline Lanes operator-(Lanes a, Lanes b) { return {_mm_sub_epi32(a.v, b.v)}; }
inline Lanes& operator+=(Lanes& a, Lanes b) { return a = a + b; }
inline Lanes& operator-=(Lanes& a, Lanes b) { return a = a - b; }
inline Lanes operator<<(Lanes a, int n) { return {_mm_slli_epi32(a.v, n)}; }

// A product with a kernel constant, whose magnitude is below 2^16 (the
// constants are below 4 with 13 fraction bits): each lane is lo + hi * 2^16
// in halves, and lo * c + (hi * c << 16) is the product modulo 2^32.
inline Lanes operator*(Lanes a, u32 c) {
  bool negative = c >= 0x80000000u;
  __m128i k = _mm_set1_epi16(static_cast<short>(negative ? 0u - c : c));
  __m128i p = _mm_add_epi32(_mm_mullo_epi16(a.v, k), _mm_slli_epi32(_mm_mulhi_epu16(a.v, k), 16));
  return {negative ? _mm_sub_epi32(_mm_setzero_si128(), p) : p};
}
inline Lanes& operator*=(Lanes& a, u32 c) { return a = a * c; }

inline Lanes zero_lanes() { return {_mm_setzero_si128()}; }

// Four coefficients of a row, sign-extended.
inline Lanes load4(const int16_t* p) {
  __m128i r = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(p));
  return {_mm_srai_epi32(_mm_unpacklo_epi16(r, r), 16)};
}

inline Lanes descale_lanes(Lanes v, int bits) {
  return {_mm_srai_epi32(_mm_add_epi32(v.v, _mm_set1_epi32(1 << (bits - 1))), bits)};
}

// Rows a..d of a 4x4 block become its columns.
inline void transpose(Lanes& a, Lanes& b, Lanes& c, Lanes& d) {
  __m128i ab_lo = _mm_unpacklo_epi32(a.v, b.v), cd_lo = _mm_unpacklo_epi32(c.v, d.v);
  __m128i ab_hi = _mm_unpackhi_epi32(a.v, b.v), cd_hi = _mm_unpackhi_epi32(c.v, d.v);
  a.v = _mm_unpacklo_epi64(ab_lo, cd_lo);
  b.v = _mm_unpackhi_epi64(ab_lo, cd_lo);
  c.v = _mm_unpacklo_epi64(ab_hi, cd_hi);
  d.v = _mm_unpackhi_epi64(ab_hi, cd_hi);
}

// True when no coefficient but the DC is set among those the transform of
// W x H samples reads (the first min(W, 8) columns of the first min(H, 8)
// rows): a reduced block is looked at only where it is read, which for
// 4 x 4 and less is the block's first cache line.
template <int W, int H>
inline bool dc_only(const int16_t* coef) {
  constexpr int kCols = W < 8 ? W : 8, kRows = H < 8 ? H : 8;
  const __m128i* p = reinterpret_cast<const __m128i*>(coef);
  __m128i any = _mm_and_si128(_mm_loadu_si128(p), _mm_set_epi16(-1, -1, -1, -1, -1, -1, -1, 0));
  for (int r = 1; r < kRows; ++r) any = _mm_or_si128(any, _mm_loadu_si128(p + r));
  const int read = (1 << (2 * kCols)) - 1;  // the mask bytes of the columns read
  return (_mm_movemask_epi8(_mm_cmpeq_epi8(any, _mm_setzero_si128())) & read) == read;
}

// The transform of W x H samples on four lanes: a column pass over groups of
// four coefficient columns, a row pass over groups of four work rows (their
// 4x4 blocks transposed to columns), then the samples transposed back,
// saturated to bytes (which clamps as clamp_sample does) and stored.
//
// kLeft and kTop say that the coefficients right of column 4, or below row
// 4, are all zero: those inputs are then the constant zero, whose products
// and sums the compiler leaves out (the same arithmetic, on fewer terms).
// kCorner says that only the first two columns of the first two rows are
// set: the column pass then has two inputs, and the row pass two too (a zero
// column's work values are zero).
template <int W, int H, bool kLeft, bool kTop, bool kCorner = false>
[[gnu::flatten]] void lanes_body(const int16_t* coef, uint8_t* out, int stride) {
  constexpr int kCols = W < 8 ? W : 8;
  constexpr int kTaps = H < 8 ? H : 8;
  constexpr int kGroups = (kCols + 3) / 4;
  constexpr int kRows = (H + 3) / 4 * 4;
  constexpr int kOutGroups = (W + 3) / 4;
  Lanes ws[kRows][kGroups];
  for (int g = 0; g < kGroups; ++g) {
    if (kLeft && g == 1) {
      for (int n = 0; n < kRows; ++n) ws[n][g] = zero_lanes();  // zero columns transform to zero
      continue;
    }
    Lanes x[8];
    for (int k = 0; k < 8; ++k)
      x[k] = k < kTaps && !(kTop && k >= 4) && !(kCorner && k >= 2) ? load4(coef + k * 8 + g * 4) : zero_lanes();
    Lanes o[H];
    kernel<H>(x, o);
    for (int n = 0; n < H; ++n) ws[n][g] = descale_lanes(o[n], 11);
    for (int n = H; n < kRows; ++n) ws[n][g] = zero_lanes();
  }
  const __m128i bias = _mm_set1_epi32(128);
  for (int r = 0; r < kRows; r += 4) {
    Lanes x[8];
    for (int g = 0; g < 2; ++g) {
      if (g < kGroups && !(kLeft && g == 1)) {
        x[4 * g] = ws[r][g];
        x[4 * g + 1] = ws[r + 1][g];
        x[4 * g + 2] = ws[r + 2][g];
        x[4 * g + 3] = ws[r + 3][g];
        transpose(x[4 * g], x[4 * g + 1], x[4 * g + 2], x[4 * g + 3]);
        if (kCorner) x[4 * g + 2] = x[4 * g + 3] = zero_lanes();
      } else {
        for (int k = 4 * g; k < 4 * g + 4; ++k) x[k] = zero_lanes();
      }
    }
    Lanes o[16];
    kernel<W>(x, o);
    for (int m = 0; m < 16; ++m) o[m] = m < W ? Lanes{_mm_add_epi32(descale_lanes(o[m], 18).v, bias)} : zero_lanes();
    for (int g = 0; g < kOutGroups; ++g) transpose(o[4 * g], o[4 * g + 1], o[4 * g + 2], o[4 * g + 3]);
    for (int i = 0; i < 4 && r + i < H; ++i, out += stride) {
      // Row i's samples are lane i's: o[4g + i] holds samples 4g .. 4g + 3.
      __m128i lo = _mm_packs_epi32(o[i].v, o[4 + i].v);
      __m128i hi = kOutGroups > 2 ? _mm_packs_epi32(o[8 + i].v, o[12 + i].v) : _mm_setzero_si128();
      __m128i bytes = _mm_packus_epi16(lo, hi);
      if constexpr (W == 16) {
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out), bytes);
      } else if constexpr (W == 8) {
        _mm_storel_epi64(reinterpret_cast<__m128i*>(out), bytes);
      } else {
        alignas(16) uint8_t row[16];
        _mm_store_si128(reinterpret_cast<__m128i*>(row), bytes);
        std::memcpy(out, row, W);
      }
    }
  }
}

// Coefficients right of column 4 (of all 8 rows) and below row 4 all zero.
inline bool right_half_zero(const int16_t* coef) {
  const __m128i* p = reinterpret_cast<const __m128i*>(coef);
  __m128i any = _mm_setzero_si128();
  for (int r = 0; r < 8; ++r) any = _mm_or_si128(any, _mm_loadu_si128(p + r));
  return _mm_movemask_epi8(_mm_cmpeq_epi8(any, _mm_setzero_si128())) >> 8 == 0xFF;
}
inline bool bottom_half_zero(const int16_t* coef) {
  const __m128i* p = reinterpret_cast<const __m128i*>(coef);
  __m128i any = _mm_or_si128(_mm_or_si128(_mm_loadu_si128(p + 4), _mm_loadu_si128(p + 5)),
                             _mm_or_si128(_mm_loadu_si128(p + 6), _mm_loadu_si128(p + 7)));
  return _mm_movemask_epi8(_mm_cmpeq_epi8(any, _mm_setzero_si128())) == 0xFFFF;
}

// True when no coefficient outside the first two columns of the first two
// rows is set among those the transform of W x H samples reads.
template <int W, int H>
inline bool corner_only(const int16_t* coef) {
  constexpr int kCols = W < 8 ? W : 8, kRows = H < 8 ? H : 8;
  const __m128i* p = reinterpret_cast<const __m128i*>(coef);
  const __m128i right = _mm_set_epi16(-1, -1, -1, -1, -1, -1, 0, 0);
  __m128i any = _mm_and_si128(_mm_or_si128(_mm_loadu_si128(p), _mm_loadu_si128(p + 1)), right);
  for (int r = 2; r < kRows; ++r) any = _mm_or_si128(any, _mm_loadu_si128(p + r));
  const int read = (1 << (2 * kCols)) - 1;
  return (_mm_movemask_epi8(_mm_cmpeq_epi8(any, _mm_setzero_si128())) & read) == read;
}

template <int W, int H>
void transform_lanes(const int16_t* coef, uint8_t* out, int stride) {
  if (dc_only<W, H>(coef)) {
    int32_t dc = descale(coef_at(coef, 0) << jpeg_kernels::kConstBits, 11);
    uint8_t v = clamp_sample(descale(static_cast<u32>(dc) << jpeg_kernels::kConstBits, 18));
    for (int n = 0; n < H; ++n, out += stride) std::memset(out, v, W);
    return;
  }
  if constexpr (W >= 8 && H >= 8) {  // (smaller blocks seldom gain what the check costs)
    if (corner_only<W, H>(coef)) return lanes_body<W, H, true, true, true>(coef, out, stride);
  }
  const bool left = W >= 8 && right_half_zero(coef), top = H >= 8 && bottom_half_zero(coef);
  if constexpr (W >= 8 && H >= 8) {
    if (left && top) return lanes_body<W, H, true, true>(coef, out, stride);
  }
  if constexpr (W >= 8) {
    if (left) return lanes_body<W, H, true, false>(coef, out, stride);
  }
  if constexpr (H >= 8) {
    if (top) return lanes_body<W, H, false, true>(coef, out, stride);
  }
  lanes_body<W, H, false, false>(coef, out, stride);
}
#endif

void idct_1x1(const int16_t* coef, uint8_t* out, int) { out[0] = clamp_sample((coef[0] + 4) >> 3); }

void idct_2x1(const int16_t* coef, uint8_t* out, int) {
  int32_t c0 = coef[0], c1 = coef[1];
  out[0] = clamp_sample((c0 + c1 + 4) >> 3);
  out[1] = clamp_sample((c0 - c1 + 4) >> 3);
}

void idct_1x2(const int16_t* coef, uint8_t* out, int stride) {
  int32_t c0 = coef[0], c1 = coef[8];
  out[0] = clamp_sample((c0 + c1 + 4) >> 3);
  out[stride] = clamp_sample((c0 - c1 + 4) >> 3);
}

void idct_2x2(const int16_t* coef, uint8_t* out, int stride) {
  int32_t c00 = coef[0], c01 = coef[1], c10 = coef[8], c11 = coef[9];
  int32_t top0 = c00 + c10, top1 = c01 + c11, bottom0 = c00 - c10, bottom1 = c01 - c11;
  out[0] = clamp_sample((top0 + top1 + 4) >> 3);
  out[1] = clamp_sample((top0 - top1 + 4) >> 3);
  out[stride] = clamp_sample((bottom0 + bottom1 + 4) >> 3);
  out[stride + 1] = clamp_sample((bottom0 - bottom1 + 4) >> 3);
}

// 4 wide, 2 high: unscaled two-point columns, a 4-point row pass descaled by 16.
void idct_4x2(const int16_t* coef, uint8_t* out, int stride) {
  u32 rows[2][8] = {};
  for (int col = 0; col < 4; ++col) {
    u32 a = coef_at(coef, col), b = coef_at(coef, 8 + col);
    rows[0][col] = a + b;
    rows[1][col] = a - b;
  }
  for (int n = 0; n < 2; ++n, out += stride) {
    u32 o[4];
    jpeg_kernels::idct1d_4(rows[n], o);
    for (int m = 0; m < 4; ++m) out[m] = clamp_sample(descale(o[m], 16));
  }
}

// 2 wide, 4 high: 4-point columns kept at 13-bit scale, a 2-point row pass
// descaled by 16.
void idct_2x4(const int16_t* coef, uint8_t* out, int stride) {
  u32 cols[2][4];
  for (int col = 0; col < 2; ++col) {
    u32 x[8] = {coef_at(coef, col), coef_at(coef, 8 + col), coef_at(coef, 16 + col), coef_at(coef, 24 + col)};
    jpeg_kernels::idct1d_4(x, cols[col]);
  }
  for (int n = 0; n < 4; ++n, out += stride) {
    out[0] = clamp_sample(descale(cols[0][n] + cols[1][n], 16));
    out[1] = clamp_sample(descale(cols[0][n] - cols[1][n], 16));
  }
}

using Transform = void (*)(const int16_t* coef, uint8_t* out, int stride);

// The transform of each size: the lanes where there are, else the scalar
// one; `kPortable` asks for the scalar ones.
template <int W, int H, bool kPortable>
void pick(const int16_t* coef, uint8_t* out, int stride) {
#if JPEG_IDCT_LANES
  if constexpr (!kPortable) {
    transform_lanes<W, H>(coef, out, stride);
    return;
  }
#endif
  transform<W, H>(coef, out, stride);
}

template <bool kPortable>
Transform transform_for(uint16_t code) {
  switch (code) {
    case 0x0101: return idct_1x1;
    case 0x0202: return idct_2x2;
    case 0x0303: return pick<3, 3, kPortable>;
    case 0x0404: return pick<4, 4, kPortable>;
    case 0x0505: return pick<5, 5, kPortable>;
    case 0x0606: return pick<6, 6, kPortable>;
    case 0x0707: return pick<7, 7, kPortable>;
    case 0x0808: return pick<8, 8, kPortable>;
    case 0x0909: return pick<9, 9, kPortable>;
    case 0x0A0A: return pick<10, 10, kPortable>;
    case 0x0B0B: return pick<11, 11, kPortable>;
    case 0x0C0C: return pick<12, 12, kPortable>;
    case 0x0D0D: return pick<13, 13, kPortable>;
    case 0x0E0E: return pick<14, 14, kPortable>;
    case 0x0F0F: return pick<15, 15, kPortable>;
    case 0x1010: return pick<16, 16, kPortable>;
    case 0x0201: return idct_2x1;
    case 0x0402: return idct_4x2;
    case 0x0603: return pick<6, 3, kPortable>;
    case 0x0804: return pick<8, 4, kPortable>;
    case 0x0A05: return pick<10, 5, kPortable>;
    case 0x0C06: return pick<12, 6, kPortable>;
    case 0x0E07: return pick<14, 7, kPortable>;
    case 0x1008: return pick<16, 8, kPortable>;
    case 0x0102: return idct_1x2;
    case 0x0204: return idct_2x4;
    case 0x0306: return pick<3, 6, kPortable>;
    case 0x0408: return pick<4, 8, kPortable>;
    case 0x050A: return pick<5, 10, kPortable>;
    case 0x060C: return pick<6, 12, kPortable>;
    case 0x070E: return pick<7, 14, kPortable>;
    case 0x0810: return pick<8, 16, kPortable>;
    default: return nullptr;
  }
}

}  // namespace

void idct_6x12(const int16_t* coef, uint8_t* out, int stride) { pick<6, 12, false>(coef, out, stride); }
void idct_7x7(const int16_t* coef, uint8_t* out, int stride) { pick<7, 7, false>(coef, out, stride); }
void idct_7x14(const int16_t* coef, uint8_t* out, int stride) { pick<7, 14, false>(coef, out, stride); }
void idct_8x8(const int16_t* coef, uint8_t* out, int stride) { pick<8, 8, false>(coef, out, stride); }
void idct_8x16(const int16_t* coef, uint8_t* out, int stride) { pick<8, 16, false>(coef, out, stride); }
void idct_9x9(const int16_t* coef, uint8_t* out, int stride) { pick<9, 9, false>(coef, out, stride); }
void idct_10x5(const int16_t* coef, uint8_t* out, int stride) { pick<10, 5, false>(coef, out, stride); }
void idct_10x10(const int16_t* coef, uint8_t* out, int stride) { pick<10, 10, false>(coef, out, stride); }
void idct_11x11(const int16_t* coef, uint8_t* out, int stride) { pick<11, 11, false>(coef, out, stride); }
void idct_12x6(const int16_t* coef, uint8_t* out, int stride) { pick<12, 6, false>(coef, out, stride); }
void idct_12x12(const int16_t* coef, uint8_t* out, int stride) { pick<12, 12, false>(coef, out, stride); }
void idct_13x13(const int16_t* coef, uint8_t* out, int stride) { pick<13, 13, false>(coef, out, stride); }
void idct_14x7(const int16_t* coef, uint8_t* out, int stride) { pick<14, 7, false>(coef, out, stride); }
void idct_14x14(const int16_t* coef, uint8_t* out, int stride) { pick<14, 14, false>(coef, out, stride); }
void idct_15x15(const int16_t* coef, uint8_t* out, int stride) { pick<15, 15, false>(coef, out, stride); }
void idct_16x8(const int16_t* coef, uint8_t* out, int stride) { pick<16, 8, false>(coef, out, stride); }
void idct_16x16(const int16_t* coef, uint8_t* out, int stride) { pick<16, 16, false>(coef, out, stride); }

bool jpeg_idct(uint16_t code, const int16_t* coef, uint8_t* out, int stride) {
  Transform t = transform_for<false>(code);
  if (!t) return false;
  t(coef, out, stride);
  return true;
}

bool jpeg_idct_portable(uint16_t code, const int16_t* coef, uint8_t* out, int stride) {
  Transform t = transform_for<true>(code);
  if (!t) return false;
  t(coef, out, stride);
  return true;
}

namespace {

// Zeroes the first `rows` (1..8) rows of a block of coefficients.
inline void clear_rows(int16_t* block, int rows) {
#if JPEG_IDCT_LANES
  __m128i* p = reinterpret_cast<__m128i*>(block);
  const __m128i zero = _mm_setzero_si128();
  switch (rows) {  // the counts of the scales 8/8 and more, 4/8, 2/8 and 1/8 unrolled
    case 8:
      for (int r = 0; r < 8; ++r) _mm_storeu_si128(p + r, zero);
      break;
    case 4:
      for (int r = 0; r < 4; ++r) _mm_storeu_si128(p + r, zero);
      break;
    case 2:
      _mm_storeu_si128(p, zero);
      _mm_storeu_si128(p + 1, zero);
      break;
    case 1: _mm_storeu_si128(p, zero); break;
    default:
      for (int r = 0; r < rows; ++r) _mm_storeu_si128(p + r, zero);
  }
#else
  std::memset(block, 0, static_cast<size_t>(rows) * 8 * sizeof(int16_t));
#endif
}

}  // namespace

int jpeg_output_component(JpegDecoder* c, int component) {
  JpegComponent& k = c->comp[component];
  k.block_x = 0;
  k.block_y = 0;
  int w = k.block_code >> 8, h = k.block_code & 0xFF;
  // Enlarged chroma (N = 9..16) is transformed at N x N and doubled in place.
  uint16_t code = k.block_code;
  void (*doubler)(int, uint8_t*, int) = nullptr;
  int n = 0;
  if (w > 16 && h > 16) {
    n = w / 2;
    doubler = upsample_h2v2;
  } else if (w > 16) {
    n = h;
    doubler = upsample_h2;
  } else if (h > 16) {
    n = w;
    doubler = upsample_v2;
  }
  if (doubler) code = static_cast<uint16_t>(n << 8 | n);
  Transform t = transform_for<false>(code);
  if (!t) return IMG_INTERNAL_DEFECT;

  // The component's blocks in an MCU and where each goes from the MCU's
  // origin; every MCU moves the origin by the same steps.
  const int stride = static_cast<int>(c->sample_stride);
  int placed[kMaxBlocksPerMcu], count = 0;
  int32_t offset[kMaxBlocksPerMcu];
  int32_t x = 0, y = 0;
  for (int b = 0; b < c->blocks_per_mcu; ++b) {
    if (c->block_comp[b] != component) continue;
    placed[count] = b;
    offset[count++] = y * stride + x;
    uint8_t steps = c->block_steps[b];
    if (steps & kStepRight) x += w;
    else if (steps & kStepLeft) x -= w;
    if (steps & kStepDown) y += h;
    else if (steps & kStepUp) y -= h;
  }
  // After its transform a block's coefficient rows that the transform reads
  // (the first min(H, 8)) are cleared while they are in the cache, ready for
  // the next MCU row's decode; the rows below are never read.
  const int read_rows = (code & 0xFF) < 8 ? code & 0xFF : 8;
  int16_t* mcu = c->coef;
  uint8_t* origin = c->samples;
  const int32_t advance = y * stride + x;
  for (int m = 0; m < c->mcus_in_region; ++m, mcu += 64 * c->blocks_per_mcu, origin += advance) {
    for (int i = 0; i < count; ++i) {
      uint8_t* out = origin + offset[i];
      int16_t* block = mcu + 64 * placed[i];
      t(block, out, stride);
      clear_rows(block, read_rows);
      if (doubler) doubler(n, out, stride);
    }
  }
  k.block_x = static_cast<uint16_t>(x * c->mcus_in_region);
  k.block_y = static_cast<uint16_t>(y * c->mcus_in_region);
  return IMG_SUCCESS;
}

int32_t muldiv_round(int32_t a, int32_t b, int32_t c) {
  if (c == 0) return 0;
  auto in_range = [](int32_t v) { return v >= -32768 && v <= 32767; };
  if (!in_range(a) || !in_range(b) || !in_range(c)) return -1;
  int32_t p = a * b;
  if (p == 0) return 0;
  int32_t q = p / c, r = p % c;
  if (2 * r >= c) q += 1;
  return q;
}

uint32_t muldiv_ceil(uint32_t a, uint32_t b, uint32_t c) {
  if (a > 65535 || b > 65535 || c == 0 || c > 65535) return 0xFFFFFFFFu;
  uint32_t p = a * b;
  if (p == 0) return 0;
  return (p + c - 1) / c;
}

uint32_t muldiv_floor(uint32_t a, uint32_t b, uint32_t c) {
  if (a > 65535 || b > 65535 || c == 0 || c > 65535) return 0xFFFFFFFFu;
  return a * b / c;
}
