// Layer III decoding of one granule: side information and the main-data
// reservoir, scale factors, Huffman decoding, requantisation, stereo
// processing, reordering, alias reduction, the inverse MDCT with overlap and
// frequency inversion, for MPEG-1, MPEG-2 and MPEG-2.5.
//
// Lines and subband samples are Q24 (see mpa_internal.h). Requantisation
// and the inverse MDCT compute in double precision and round back to Q24.
// The 36-point inverse MDCT is computed from an 18-point DCT-IV, which in
// turn comes from an 18-point DCT-II (two 9-point DCT-IIs) with a pre-twiddle
// and a running difference; every constant is at most 2 in magnitude.
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "tvapp/media/mp3/mpa_internal.h"
#include "tvapp/media/mp3/mpa_math.h"
#include "tvapp/media/mp3/mpa_test_hooks.h"

namespace {

// A Huffman code table as a tree of lookup levels (see gen_mpa_tables.py).
struct MpaHuffTable {
  const uint16_t* tree;  // null: the table codes nothing (all values 0)
  uint8_t root_bits;
  uint8_t linbits;
};

#include "tvapp/media/mp3/mpa_huffman_tables.inc"

using mpa_math::kPi;

// Lookahead tables over the next kLookaheadBits bits of the stream, built
// from the code tables: an entry settles a whole pair (big values, both
// values below 15) or quadruple (count 1) with its sign bits when code and
// signs lie within those bits, else it is 0 and the code is walked in its
// table. A pair entry holds x and y as 5-bit two's complement numbers (bits
// 0-4, 5-9) and the bits taken (10-13); a quadruple entry the values v, w, x,
// y as 2-bit ones (bits 6-7, 4-5, 2-3, 0-1) and the bits taken (8-11).
constexpr int kLookaheadBits = 10;
struct Lookahead {
  uint16_t entry[34][1 << kLookaheadBits];
  constexpr Lookahead() : entry() {
    for (int t = 0; t < 34; ++t) {
      const MpaHuffTable& table = kMpaHuffTables[t];
      if (!table.tree) continue;
      // A table with the tree and the kind of linbits of one before it has its entries.
      int same = -1;
      for (int u = 0; u < t && same < 0; ++u)
        if (kMpaHuffTables[u].tree == table.tree && (kMpaHuffTables[u].linbits > 0) == (table.linbits > 0)) same = u;
      if (same >= 0) {
        for (int i = 0; i < (1 << kLookaheadBits); ++i) entry[t][i] = entry[same][i];
        continue;
      }
      walk(t, 0, table.root_bits, 0, 0);
    }
  }
  // Every code of one lookup level (at `offset`, indexed by `width` bits,
  // after `length` bits `prefix`) and of the levels below it that can still
  // fit.
  constexpr void walk(int t, int offset, int width, uint32_t prefix, int length) {
    const MpaHuffTable& table = kMpaHuffTables[t];
    for (uint32_t i = 0; i < (1u << width); ++i) {
      const uint16_t e = table.tree[offset + static_cast<int>(i)];
      if (e & 0x8000) {
        if (length + width < kLookaheadBits) walk(t, e & 0x7FF, (e >> 11) & 15, prefix << width | i, length + width);
        continue;
      }
      const int used = (e >> 8) & 15;
      if (i & ((1u << (width - used)) - 1)) continue;  // the same code again
      place(t, prefix << used | i >> (width - used), length + used, e & 0xFF);
    }
  }
  // The entries of one code, for every choice of its signs.
  constexpr void place(int t, uint32_t code, int length, uint32_t value) {
    const bool quad = t >= 32;
    const int count = quad ? 4 : 2;
    int v[4] = {};
    int nonzero = 0;
    for (int k = 0; k < count; ++k) {
      v[k] = static_cast<int>(quad ? (value >> (3 - k)) & 1 : k == 0 ? value >> 4 : value & 15);
      if (!quad && v[k] == 15 && kMpaHuffTables[t].linbits) return;  // linbits follow
      nonzero += v[k] != 0;
    }
    const int bits = length + nonzero;
    if (bits > kLookaheadBits) return;
    for (uint32_t signs = 0; signs < (1u << nonzero); ++signs) {
      int sv[4] = {};
      int n = 0;
      for (int k = 0; k < count; ++k) {
        sv[k] = v[k];
        if (v[k] && ((signs >> (nonzero - 1 - n++)) & 1)) sv[k] = -v[k];
      }
      uint32_t packed = 0;
      if (quad) {
        for (int k = 0; k < 4; ++k) packed |= (static_cast<uint32_t>(sv[k]) & 3) << (6 - 2 * k);
        packed |= static_cast<uint32_t>(bits) << 8;
      } else {
        packed = (static_cast<uint32_t>(sv[0]) & 31) | (static_cast<uint32_t>(sv[1]) & 31) << 5 |
                 static_cast<uint32_t>(bits) << 10;
      }
      const uint32_t first = (code << nonzero | signs) << (kLookaheadBits - bits);
      for (uint32_t tail = 0; tail < (1u << (kLookaheadBits - bits)); ++tail)
        entry[t][first | tail] = static_cast<uint16_t>(packed);
    }
  }
};
constexpr Lookahead kLookahead{};

// A field of `bits` bits at `at` of a lookahead entry, sign-extended.
inline int32_t entry_field(uint32_t e, int at, int bits) {
  return static_cast<int32_t>(e << (32 - at - bits)) >> (32 - bits);
}

// ---- Tables ---------------------------------------------------------------

struct BandTable {
  int16_t l[23];  // long-block band starts, l[22] = 576
  int16_t s[14];  // short-block band starts within a window, s[13] = 192
};

// [version][sample-rate index], versions as the header maps them.
const BandTable kBands[3][3] = {
    {// MPEG-2: 22050, 24000, 16000
     {{0, 6, 12, 18, 24, 30, 36, 44, 54, 66, 80, 96, 116, 140, 168, 200, 238, 284, 336, 396, 464, 522, 576},
      {0, 4, 8, 12, 18, 24, 32, 42, 56, 74, 100, 132, 174, 192}},
     {{0, 6, 12, 18, 24, 30, 36, 44, 54, 66, 80, 96, 114, 136, 162, 194, 232, 278, 332, 394, 464, 540, 576},
      {0, 4, 8, 12, 18, 26, 36, 48, 62, 80, 104, 136, 180, 192}},
     {{0, 6, 12, 18, 24, 30, 36, 44, 54, 66, 80, 96, 116, 140, 168, 200, 238, 284, 336, 396, 464, 522, 576},
      {0, 4, 8, 12, 18, 26, 36, 48, 62, 80, 104, 134, 174, 192}}},
    {// MPEG-1: 44100, 48000, 32000
     {{0, 4, 8, 12, 16, 20, 24, 30, 36, 44, 52, 62, 74, 90, 110, 134, 162, 196, 238, 288, 342, 418, 576},
      {0, 4, 8, 12, 16, 22, 30, 40, 52, 66, 84, 106, 136, 192}},
     {{0, 4, 8, 12, 16, 20, 24, 30, 36, 42, 50, 60, 72, 88, 106, 128, 156, 190, 230, 276, 330, 384, 576},
      {0, 4, 8, 12, 16, 22, 28, 38, 50, 64, 80, 100, 126, 192}},
     {{0, 4, 8, 12, 16, 20, 24, 30, 36, 44, 54, 66, 82, 102, 126, 156, 194, 240, 296, 364, 448, 550, 576},
      {0, 4, 8, 12, 16, 22, 30, 42, 58, 78, 104, 138, 180, 192}}},
    {// MPEG-2.5: 11025, 12000, 8000
     {{0, 6, 12, 18, 24, 30, 36, 44, 54, 66, 80, 96, 116, 140, 168, 200, 238, 284, 336, 396, 464, 522, 576},
      {0, 4, 8, 12, 18, 26, 36, 48, 62, 80, 104, 134, 174, 192}},
     {{0, 6, 12, 18, 24, 30, 36, 44, 54, 66, 80, 96, 116, 140, 168, 200, 238, 284, 336, 396, 464, 522, 576},
      {0, 4, 8, 12, 18, 26, 36, 48, 62, 80, 104, 134, 174, 192}},
     {{0, 12, 24, 36, 48, 60, 72, 88, 108, 132, 160, 192, 232, 280, 336, 400, 476, 566, 568, 570, 572, 574, 576},
      {0, 8, 16, 24, 36, 52, 72, 96, 124, 160, 162, 164, 166, 192}}},
};

constexpr uint8_t kPretab[22] = {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 1, 1, 2, 2, 3, 3, 3, 2, 0};
constexpr uint8_t kSlen1[16] = {0, 0, 0, 0, 3, 1, 1, 1, 2, 2, 2, 3, 3, 3, 4, 4};
constexpr uint8_t kSlen2[16] = {0, 1, 2, 3, 0, 1, 2, 3, 1, 2, 3, 1, 2, 3, 2, 3};

// Scale factors per partition, [row][block kind: long, short, mixed][4].
// clang-format off
constexpr uint8_t kPartitions[6][3][4] = {
    {{6, 5, 5, 5}, {9, 9, 9, 9}, {6, 9, 9, 9}},     {{6, 5, 7, 3}, {9, 9, 12, 6}, {6, 9, 12, 6}},
    {{11, 10, 0, 0}, {18, 18, 0, 0}, {15, 18, 0, 0}}, {{7, 7, 7, 0}, {12, 12, 12, 0}, {6, 15, 12, 0}},
    {{6, 6, 6, 3}, {12, 9, 9, 6}, {6, 12, 9, 6}},   {{8, 8, 5, 0}, {15, 12, 9, 0}, {6, 18, 9, 0}},
};
// clang-format on

// x^(4/3) for every value the Huffman codes and linbits can give, and
// 2^(e/4) x 2^24 (Q24) for every exponent the side information and scale
// factors can give (global gain - 210 down to 8 x 7 + 4 x 15 below it), in
// double precision: a line is then one product, rounded.
constexpr int kPow43Size = 8207;
struct Pow43 {
  double v[kPow43Size];
  constexpr Pow43() : v() {
    for (int x = 1; x < kPow43Size; ++x) v[x] = static_cast<double>(x * mpa_math::cbrt(static_cast<long double>(x)));
  }
};
constexpr Pow43 kPow43{};

constexpr int kGainLowest = -336, kGainHighest = 47;
struct Gain {
  double v[kGainHighest - kGainLowest + 1];
  constexpr Gain() : v() {
    for (int e = kGainLowest; e <= kGainHighest; ++e)
      v[e - kGainLowest] = static_cast<double>(mpa_math::exp2(e / 4.0L + kMpaSampleBits));
  }
};
constexpr Gain kGain{};

// Alias-reduction butterflies.
struct Alias {
  double cs[8], ca[8];
  constexpr Alias() : cs(), ca() {
    constexpr long double c[8] = {-0.6L, -0.535L, -0.33L, -0.185L, -0.095L, -0.041L, -0.0142L, -0.0037L};
    for (int i = 0; i < 8; ++i) {
      long double d = mpa_math::sqrt(1 + c[i] * c[i]);
      cs[i] = static_cast<double>(1 / d);
      ca[i] = static_cast<double>(c[i] / d);
    }
  }
};
alignas(16) constexpr Alias kAlias{};

constexpr int32_t q31_unit(long double v) { return v >= 1 ? INT32_MAX : mpa_math::q(v, 31); }

// Intensity stereo factors {left, right}, Q31 (1.0 held at 0x7FFFFFFF).
struct Intensity {
  int32_t mpeg1[7][2];
  int32_t lsf[2][32][2];  // [intensity scale][position]
  constexpr Intensity() : mpeg1(), lsf() {
    for (int p = 0; p < 7; ++p) {
      if (p == 6) {
        mpeg1[p][0] = INT32_MAX;
        mpeg1[p][1] = 0;
        continue;
      }
      long double a = p * kPi / 12;
      long double t = mpa_math::sin(a) / mpa_math::cos(a);
      mpeg1[p][0] = q31_unit(t / (1 + t));
      mpeg1[p][1] = q31_unit(1 / (1 + t));
    }
    for (int scale = 0; scale < 2; ++scale)
      for (int p = 0; p < 32; ++p) {
        // io = 2^(-1/4) or 2^(-1/2).
        long double step = scale ? -0.5L : -0.25L;
        if (p == 0) {
          lsf[scale][p][0] = lsf[scale][p][1] = INT32_MAX;
        } else if (p & 1) {
          lsf[scale][p][0] = q31_unit(mpa_math::exp2(step * ((p + 1) / 2)));
          lsf[scale][p][1] = INT32_MAX;
        } else {
          lsf[scale][p][0] = INT32_MAX;
          lsf[scale][p][1] = q31_unit(mpa_math::exp2(step * (p / 2)));
        }
      }
  }
};
constexpr Intensity kIntensity{};
constexpr int32_t kInvSqrt2 = 0x5A82799A;

// Inverse MDCT constants, in double precision: the transforms run on the
// lines as doubles (in units of 2^-24) and round back to Q24 at their end.
struct Imdct {
  double pre18[18];      // 2 cos((2k + 1) pi / 72)
  double pre9[9];        // 2 cos((2k + 1) pi / 36)
  double cos10[9];       // cos(10 i degrees)
  double dct6[6][6];     // cos(pi (2j + 1)(2m + 1) / 24)
  double window[4][36];  // block types 0, 1, 3 (long) and 2 (short, 12 values)
  constexpr Imdct() : pre18(), pre9(), cos10(), dct6(), window() {
    for (int k = 0; k < 18; ++k) pre18[k] = static_cast<double>(2 * mpa_math::cos((2 * k + 1) * kPi / 72));
    for (int k = 0; k < 9; ++k) pre9[k] = static_cast<double>(2 * mpa_math::cos((2 * k + 1) * kPi / 36));
    for (int i = 0; i < 9; ++i) cos10[i] = static_cast<double>(mpa_math::cos(kPi * i / 18));
    for (int j = 0; j < 6; ++j)
      for (int m = 0; m < 6; ++m) dct6[j][m] = static_cast<double>(mpa_math::cos(kPi * (2 * j + 1) * (2 * m + 1) / 24));
    for (int i = 0; i < 36; ++i) {
      double normal = static_cast<double>(mpa_math::sin(kPi / 36 * (i + 0.5L)));
      window[0][i] = normal;
      // Start block.
      if (i < 18) window[1][i] = normal;
      else if (i < 24) window[1][i] = 1;
      else if (i < 30) window[1][i] = static_cast<double>(mpa_math::sin(kPi / 12 * (i - 18 + 0.5L)));
      else window[1][i] = 0;
      // Stop block.
      if (i < 6) window[3][i] = 0;
      else if (i < 12) window[3][i] = static_cast<double>(mpa_math::sin(kPi / 12 * (i - 6 + 0.5L)));
      else if (i < 18) window[3][i] = 1;
      else window[3][i] = normal;
    }
    for (int i = 0; i < 12; ++i) window[2][i] = static_cast<double>(mpa_math::sin(kPi / 12 * (i + 0.5L)));
  }
};
constexpr Imdct kImdct{};

// A transform's output back to Q24, truncated; saturated (only hostile lines
// reach the limits).
inline int32_t to_q24(double v) {
  v = v < -2147483648.0 ? -2147483648.0 : v;
  v = v > 2147483647.0 ? 2147483647.0 : v;
  return static_cast<int32_t>(v);
}

#if defined(__SSE2__)
// Two lanes as to_q24 gives each (in the low half).
inline __m128i to_q24_lanes(__m128d v) {
  __m128d c = _mm_min_pd(_mm_max_pd(v, _mm_set1_pd(-2147483648.0)), _mm_set1_pd(2147483647.0));
  return _mm_cvttpd_epi32(c);
}
#endif

// ---- Main-data reader over the reservoir ------------------------------------

struct BitCache {
  const uint8_t* data;
  uint32_t size;   // bytes of data; zeros are read beyond
  uint32_t next;   // next byte to load
  uint32_t cache;  // left-aligned
  int bits;

  void start(const uint8_t* d, uint32_t sz, uint32_t bit_pos) {
    data = d;
    size = sz;
    next = bit_pos >> 3;
    cache = 0;
    bits = 0;
    refill();
    skip(static_cast<int>(bit_pos & 7));
  }
  // Tops the cache up to 25 or more bits. Away from the end, four bytes are
  // loaded at once and the whole ones counted; the bits of the part byte
  // below them are the stream's, and the next load puts the same bits there.
  void refill() {
    if (bits > 24) return;
    if (next + 4 <= size) {
      uint32_t word;
      std::memcpy(&word, data + next, 4);
      cache |= __builtin_bswap32(word) >> bits;
      const uint32_t whole = static_cast<uint32_t>(32 - bits) >> 3;
      next += whole;
      bits += static_cast<int>(8 * whole);
      return;
    }
    while (bits <= 24) {
      uint32_t b = next < size ? data[next] : 0;
      ++next;
      cache |= b << (24 - bits);
      bits += 8;
    }
  }
  uint32_t pos() const { return next * 8 - static_cast<uint32_t>(bits); }
  uint32_t peek(int n) const { return cache >> (32 - n); }
  void skip(int n) {
    cache <<= n;
    bits -= n;
  }
  // n = 0 to 24.
  uint32_t read(int n) {
    if (n == 0) return 0;
    refill();
    uint32_t v = peek(n);
    skip(n);
    return v;
  }
};

// ---- Scale factors -------------------------------------------------------------

struct LsfScalefac {
  uint8_t row;
  uint8_t slen[4];
  uint8_t preflag;
  uint8_t intensity_scale;
};

}  // namespace

// The scale-factor lengths and partition row of a 9-bit scalefac_compress
// (MPEG-2 and MPEG-2.5). The right channel with intensity stereo uses half
// the value; 510 and 511 there select no row: every length is 0.
void mpa_LsfScalefacCompress(int sfc, bool intensity_right, uint8_t* row, uint8_t slen[4], uint8_t* preflag,
                             uint8_t* intensity_scale) {
  std::memset(slen, 0, 4);
  *preflag = 0;
  *intensity_scale = 0;
  if (!intensity_right) {
    if (sfc < 400) {
      *row = 0;
      slen[0] = static_cast<uint8_t>((sfc >> 4) / 5);
      slen[1] = static_cast<uint8_t>((sfc >> 4) % 5);
      slen[2] = static_cast<uint8_t>((sfc & 15) >> 2);
      slen[3] = static_cast<uint8_t>(sfc & 3);
    } else if (sfc < 500) {
      int v = sfc - 400;
      *row = 1;
      slen[0] = static_cast<uint8_t>((v >> 2) / 5);
      slen[1] = static_cast<uint8_t>((v >> 2) % 5);
      slen[2] = static_cast<uint8_t>(v & 3);
    } else {
      int v = sfc - 500;
      *row = 2;
      slen[0] = static_cast<uint8_t>(v / 3);
      slen[1] = static_cast<uint8_t>(v % 3);
      *preflag = 1;
    }
    return;
  }
  *intensity_scale = static_cast<uint8_t>(sfc & 1);
  int half = sfc >> 1;
  if (half < 180) {
    *row = 3;
    slen[0] = static_cast<uint8_t>(half / 36);
    slen[1] = static_cast<uint8_t>((half % 36) / 6);
    slen[2] = static_cast<uint8_t>((half % 36) % 6);
  } else if (half < 244) {
    int v = half - 180;
    *row = 4;
    slen[0] = static_cast<uint8_t>((v & 63) >> 4);
    slen[1] = static_cast<uint8_t>((v & 15) >> 2);
    slen[2] = static_cast<uint8_t>(v & 3);
  } else {
    // 244..254 are the last row; 255 (510, 511) has none: no scale factors.
    *row = 5;
    if (half < 255) {
      int v = half - 244;
      slen[0] = static_cast<uint8_t>(v / 3);
      slen[1] = static_cast<uint8_t>(v % 3);
    }
  }
}

namespace {

bool short_block(const MpaGranuleInfo& g) { return g.window_switching && g.block_type == 2; }

void read_scalefactors_mpeg1(BitCache& br, MpaLayer3State& s, int gr, int ch) {
  const MpaGranuleInfo& g = s.granule[gr][ch];
  int slen1 = kSlen1[g.scalefac_compress & 15], slen2 = kSlen2[g.scalefac_compress & 15];
  uint8_t* l = s.scalefac_long[ch];
  uint8_t(*sh)[3] = s.scalefac_short[ch];
  if (short_block(g)) {
    int first = 0;
    if (g.mixed_block) {
      for (int sfb = 0; sfb < 8; ++sfb) l[sfb] = static_cast<uint8_t>(br.read(slen1));
      first = 3;
    }
    for (int sfb = first; sfb < 12; ++sfb)
      for (int w = 0; w < 3; ++w) sh[sfb][w] = static_cast<uint8_t>(br.read(sfb < 6 ? slen1 : slen2));
    sh[12][0] = sh[12][1] = sh[12][2] = 0;
    return;
  }
  static constexpr int kGroup[5] = {0, 6, 11, 16, 21};
  for (int group = 0; group < 4; ++group) {
    if (gr == 1 && ((s.scfsi[ch] >> (3 - group)) & 1)) continue;  // kept from granule 0
    int slen = group < 2 ? slen1 : slen2;
    for (int sfb = kGroup[group]; sfb < kGroup[group + 1]; ++sfb) l[sfb] = static_cast<uint8_t>(br.read(slen));
  }
  l[21] = 0;
}

void read_scalefactors_lsf(BitCache& br, MpaLayer3State& s, MpaGranuleInfo& g, int ch, bool intensity_right) {
  uint8_t row, slen[4], preflag, scale;
  mpa_LsfScalefacCompress(g.scalefac_compress, intensity_right, &row, slen, &preflag, &scale);
  g.preflag = preflag;
  if (intensity_right) s.intensity_scale = scale;
  int kind = short_block(g) ? (g.mixed_block ? 2 : 1) : 0;
  const uint8_t* counts = kPartitions[row][kind];
  uint8_t* l = s.scalefac_long[ch];
  uint8_t(*sh)[3] = s.scalefac_short[ch];
  std::memset(l, 0, 22);
  std::memset(sh, 0, 13 * 3);
  if (intensity_right) {
    std::memset(s.is_max_long, 0, sizeof s.is_max_long);
    std::memset(s.is_max_short, 0, sizeof s.is_max_short);
  }
  int index = 0;
  for (int part = 0; part < 4; ++part) {
    int n = slen[part];
    uint8_t max = static_cast<uint8_t>((1 << n) - 1);
    for (int j = 0; j < counts[part]; ++j, ++index) {
      uint8_t v = static_cast<uint8_t>(br.read(n));
      if (kind == 0) {
        l[index] = v;
        if (intensity_right) s.is_max_long[index] = max;
      } else if (kind == 2 && index < 6) {
        l[index] = v;
        if (intensity_right) s.is_max_long[index] = max;
      } else {
        int k = kind == 2 ? index - 6 : index;
        int band = (kind == 2 ? 3 : 0) + k / 3;
        sh[band][k % 3] = v;
        if (intensity_right) s.is_max_short[band] = max;
      }
    }
  }
}

// ---- Huffman decoding -----------------------------------------------------------

// The code at the top of the cache, which holds at least 19 bits (the
// longest code): its value; the code is taken.
inline uint32_t huff_code(BitCache& br, const MpaHuffTable& t) {
  const uint16_t* level = t.tree;
  int width = t.root_bits;
  for (;;) {
    uint16_t e = level[br.peek(width)];
    if (!(e & 0x8000)) {
      br.skip((e >> 8) & 15);
      return e & 0xFF;
    }
    br.skip(width);
    width = (e >> 11) & 15;
    level = t.tree + (e & 0x7FF);
  }
}

inline uint32_t huff_value(BitCache& br, const MpaHuffTable& t) {
  br.refill();
  return huff_code(br, t);
}

// The value v with its sign, the next bit of the cache (at least one is in
// it), which follows a value other than 0; no branch on the value.
inline int32_t take_sign(BitCache& br, uint32_t v) {
  const uint32_t used = v != 0;
  const uint32_t negative = (br.cache >> 31) & used;
  br.cache <<= used;
  br.bits -= static_cast<int>(used);
  const uint32_t m = 0u - negative;
  return static_cast<int32_t>((v ^ m) + negative);
}

// The big-values pairs of lines from..stop with table t: code, then for
// each value its linbits (tables 16 and above, for a value of 15) and sign.
// One refill gives the code and both signs of a table without linbits.
template <bool kLinbits>
void decode_pairs(BitCache& br, const MpaHuffTable& t, const uint16_t* fast, int32_t* lines, int from, int stop) {
  const int linbits = t.linbits;
  for (int i = from; i < stop; i += 2) {
    br.refill();
    const uint32_t e = fast[br.peek(kLookaheadBits)];
    if (e) {
      br.skip(static_cast<int>(e >> 10));
      lines[i] = entry_field(e, 0, 5);
      lines[i + 1] = entry_field(e, 5, 5);
      continue;
    }
    const uint32_t v = huff_code(br, t);
    uint32_t x = v >> 4, y = v & 15;
    if constexpr (kLinbits) {
      if (x == 15) {
        br.refill();
        x += br.peek(linbits);
        br.skip(linbits);
      }
      lines[i] = take_sign(br, x);
      if (y == 15) {
        br.refill();
        y += br.peek(linbits);
        br.skip(linbits);
      }
      lines[i + 1] = take_sign(br, y);
    } else {
      lines[i] = take_sign(br, x);
      lines[i + 1] = take_sign(br, y);
    }
  }
}

// Decodes the big-values and count-1 regions into integer lines; answers
// the number of lines that may be non-zero.
int decode_huffman(BitCache& reader, uint32_t end, const MpaGranuleInfo& g, const BandTable& bands, int32_t* lines) {
  BitCache br = reader;  // kept in registers
  int big = g.big_values * 2;
  int r1, r2;
  if (short_block(g)) {
    // Region 0 ends at short band 3 (line 36; line 72 at MPEG-2.5 8 kHz,
    // whose short bands are twice as wide).
    r1 = 3 * bands.s[3];
    r2 = kMpaGranuleLines;
  } else {
    int a = g.region0_count + 1, b = g.region0_count + g.region1_count + 2;
    r1 = bands.l[a > 22 ? 22 : a];
    r2 = bands.l[b > 22 ? 22 : b];
  }
  if (r1 > big) r1 = big;
  if (r2 > big) r2 = big;
  if (r2 < r1) r2 = r1;
  const int bounds[4] = {0, r1, r2, big};
  int i = 0;
  for (int region = 0; region < 3; ++region) {
    const MpaHuffTable& t = kMpaHuffTables[g.table_select[region]];
    int stop = bounds[region + 1];
    if (i >= stop) continue;
    if (!t.tree) {
      std::memset(lines + i, 0, static_cast<size_t>(stop - i) * sizeof(int32_t));
      i = stop;
      continue;
    }
    const uint16_t* fast = kLookahead.entry[g.table_select[region]];
    if (t.linbits) decode_pairs<true>(br, t, fast, lines, i, stop);
    else decode_pairs<false>(br, t, fast, lines, i, stop);
    i = stop + ((stop - i) & 1);  // in pairs (band starts are even)
  }
  const uint16_t* quad_fast = kLookahead.entry[32 + g.count1_table];
  while (i + 4 <= kMpaGranuleLines && static_cast<int32_t>(end - br.pos()) > 0) {
    br.refill();  // a code of at most 6 bits and 4 signs: always in the lookahead
    const uint32_t e = quad_fast[br.peek(kLookaheadBits)];
    br.skip(static_cast<int>(e >> 8));
    int32_t q[4];
    for (int k = 0; k < 4; ++k) q[k] = entry_field(e, 6 - 2 * k, 2);
    if (static_cast<int32_t>(end - br.pos()) < 0) break;  // crosses the end: dropped
    lines[i] = q[0];
    lines[i + 1] = q[1];
    lines[i + 2] = q[2];
    lines[i + 3] = q[3];
    i += 4;
  }
  for (int k = i; k < kMpaGranuleLines; ++k) lines[k] = 0;
  while (i > 0 && lines[i - 1] == 0) --i;
  reader = br;
  return i;
}

// ---- Requantisation ----------------------------------------------------------------

// sign(x) |x|^(4/3) 2^(e/4) as Q24, rounded, for the lines from..to; false
// when one leaves the 32-bit range. No branch depends on a line's value in
// the normal case (a zero line is a zero product). With kLanes two lines at
// a time where the compiler has SSE2, each lane as the scalar loop.
template <bool kLanes>
bool requantise_range(int32_t* lines, int from, int to, int e) {
  if (e < kGainLowest) e = kGainLowest;
  if (e > kGainHighest) e = kGainHighest;
  const double gain = kGain.v[e - kGainLowest];
  int i = from;
#if defined(__SSE2__)
  if constexpr (kLanes) {
    const __m128d g = _mm_set1_pd(gain), half = _mm_set1_pd(0.5), limit = _mm_set1_pd(2147483648.0);
    for (; i + 2 <= to; i += 2) {
      const __m128i x = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(lines + i));
      const __m128i sign = _mm_srai_epi32(x, 31);
      const __m128i ax = _mm_sub_epi32(_mm_xor_si128(x, sign), sign);
      const uint32_t a0 = static_cast<uint32_t>(_mm_cvtsi128_si32(ax));
      const uint32_t a1 = static_cast<uint32_t>(_mm_cvtsi128_si32(_mm_srli_si128(ax, 4)));
      if ((a0 > a1 ? a0 : a1) >= static_cast<uint32_t>(kPow43Size)) return false;
      const __m128d v = _mm_add_pd(_mm_mul_pd(_mm_loadh_pd(_mm_load_sd(&kPow43.v[a0]), &kPow43.v[a1]), g), half);
      if (_mm_movemask_pd(_mm_cmpge_pd(v, limit))) return false;
      const __m128i q = _mm_cvttpd_epi32(v);
      _mm_storel_epi64(reinterpret_cast<__m128i*>(lines + i), _mm_sub_epi32(_mm_xor_si128(q, sign), sign));
    }
  }
#endif
  for (; i < to; ++i) {
    const int32_t x = lines[i];
    const uint32_t sign = static_cast<uint32_t>(x >> 31);
    const uint32_t ax = (static_cast<uint32_t>(x) ^ sign) - sign;
    if (ax >= static_cast<uint32_t>(kPow43Size)) return false;
    const double v = kPow43.v[ax] * gain + 0.5;
    if (v >= 2147483648.0) return false;
    lines[i] = static_cast<int32_t>((static_cast<uint32_t>(static_cast<int32_t>(v)) ^ sign) - sign);
  }
  return true;
}

bool requantise(MpaLayer3State& s, const MpaGranuleInfo& g, int ch, const BandTable& bands, bool mpeg1, int nz) {
  int32_t* lines = s.lines[ch];
  const uint8_t* l = s.scalefac_long[ch];
  const uint8_t(*sh)[3] = s.scalefac_short[ch];
  int mult = g.scalefac_scale ? 4 : 2;
  int base = g.global_gain - 210;
  int long_end = kMpaGranuleLines;
  int short_first = 13;
  if (short_block(g)) {
    long_end = g.mixed_block ? bands.l[mpeg1 ? 8 : 6] : 0;
    short_first = g.mixed_block ? 3 : 0;
  }
  for (int sfb = 0; sfb < 22 && bands.l[sfb] < long_end && bands.l[sfb] < nz; ++sfb) {
    int e = base - mult * (l[sfb] + (g.preflag ? kPretab[sfb] : 0));
    int to = bands.l[sfb + 1] < long_end ? bands.l[sfb + 1] : long_end;
    if (!requantise_range<true>(lines, bands.l[sfb], to < nz ? to : nz, e)) return false;
  }
  for (int sfb = short_first; sfb < 13 && 3 * bands.s[sfb] < nz; ++sfb) {
    int width = bands.s[sfb + 1] - bands.s[sfb];
    for (int w = 0; w < 3; ++w) {
      int e = base - 8 * g.subblock_gain[w] - mult * sh[sfb][w];
      int from = 3 * bands.s[sfb] + w * width;
      int to = from + width;
      if (!requantise_range<true>(lines, from, to < nz ? to : nz, e)) return false;
    }
  }
  return true;
}

// ---- Stereo ---------------------------------------------------------------------------

void mid_side(int32_t* m, int32_t* s, int from, int to) {
  for (int i = from; i < to; ++i) {
    int64_t a = m[i], b = s[i];
    m[i] = static_cast<int32_t>(((a + b) * kInvSqrt2) >> 31);
    s[i] = static_cast<int32_t>(((a - b) * kInvSqrt2) >> 31);
  }
}

struct StereoContext {
  MpaLayer3State* s;
  bool mpeg1;
  bool ms;
  int32_t* left;
  int32_t* right;
};

// Position of the top band (the one without a scale factor) when the band
// below it lies outside the intensity region.
constexpr int kTopBandAlone = -1;

// One band of lines from..to in the intensity region, with the right
// channel's position. An illegal position (7 and above for MPEG-1, the
// largest value of the band's scale-factor length for MPEG-2) leaves the
// band to mid/side stereo or as it is. The top band follows the band below
// it; when that one is outside the region, the top band is left as an
// illegal one for MPEG-1 and keeps both channels' full level (position 0)
// for MPEG-2.
void intensity_band(const StereoContext& c, int from, int to, int position, int lsf_illegal) {
  if (position == kTopBandAlone) {
    position = c.mpeg1 ? 7 : 0;
    lsf_illegal = -1;
  }
  if (c.mpeg1 ? position >= 7 : position == lsf_illegal) {
    if (c.ms) mid_side(c.left, c.right, from, to);
    return;
  }
  const int32_t* k = c.mpeg1 ? kIntensity.mpeg1[position] : kIntensity.lsf[c.s->intensity_scale][position & 31];
  for (int i = from; i < to; ++i) {
    int64_t x = c.left[i];
    c.left[i] = static_cast<int32_t>((x * k[0]) >> 31);
    c.right[i] = static_cast<int32_t>((x * k[1]) >> 31);
  }
}

int last_nonzero(const int32_t* lines, int from, int to) {
  for (int i = to - 1; i >= from; --i)
    if (lines[i]) return i;
  return -1;
}

void intensity_long(const StereoContext& c, const BandTable& bands, int first_band, int end_band) {
  // The first band above the right channel's last non-zero line.
  int last = last_nonzero(c.right, bands.l[first_band], bands.l[end_band]);
  int sfb = first_band;
  while (sfb < end_band && bands.l[sfb] <= last) ++sfb;
  if (c.ms && sfb > first_band) mid_side(c.left, c.right, bands.l[first_band], bands.l[sfb]);
  const uint8_t* pos = c.s->scalefac_long[1];
  int first = sfb;
  for (; sfb < end_band; ++sfb) {
    int ref = sfb < 21 ? sfb : 20;  // the top band has no scale factor
    int position = (sfb == 21 && first == 21) ? kTopBandAlone : pos[ref];
    intensity_band(c, bands.l[sfb], bands.l[sfb + 1], position, c.s->is_max_long[ref]);
  }
}

// Short bands from first_band for each window; answers the highest band
// (plus one) holding right-channel data over the windows.
int intensity_short(const StereoContext& c, const BandTable& bands, int first_band) {
  int highest = first_band;
  for (int w = 0; w < 3; ++w) {
    int last = first_band - 1;
    for (int sfb = 12; sfb >= first_band; --sfb) {
      int width = bands.s[sfb + 1] - bands.s[sfb];
      int from = 3 * bands.s[sfb] + w * width;
      if (last_nonzero(c.right, from, from + width) >= 0) {
        last = sfb;
        break;
      }
    }
    if (last + 1 > highest) highest = last + 1;
    for (int sfb = first_band; sfb < 13; ++sfb) {
      int width = bands.s[sfb + 1] - bands.s[sfb];
      int from = 3 * bands.s[sfb] + w * width;
      if (sfb <= last) {
        if (c.ms) mid_side(c.left, c.right, from, from + width);
        continue;
      }
      int ref = sfb < 12 ? sfb : 11;
      int position = (sfb == 12 && last == 11) ? kTopBandAlone : c.s->scalefac_short[1][ref][w];
      intensity_band(c, from, from + width, position, c.s->is_max_short[ref]);
    }
  }
  return highest;
}

void stereo(MpegAudioContext* ctx, const MpaGranuleInfo& g, const BandTable& bands) {
  MpaLayer3State& s = ctx->l3;
  bool ms = ctx->header.mode_extension & 2;
  bool is = ctx->header.mode_extension & 1;
  int nz = s.nonzero[0] > s.nonzero[1] ? s.nonzero[0] : s.nonzero[1];
  if (!is) {
    if (ms) mid_side(s.lines[0], s.lines[1], 0, nz);
  } else {
    StereoContext c{&s, ctx->header.version == kMpaMpeg1, ms, s.lines[0], s.lines[1]};
    if (!short_block(g)) {
      intensity_long(c, bands, 0, 22);
    } else if (!g.mixed_block) {
      intensity_short(c, bands, 0);
    } else {
      int long_bands = c.mpeg1 ? 8 : 6;
      int highest = intensity_short(c, bands, 3);
      if (highest <= 3) {
        intensity_long(c, bands, 0, long_bands);
      } else if (ms) {
        mid_side(s.lines[0], s.lines[1], 0, bands.l[long_bands]);
      }
    }
  }
  // Both kinds only combine lines where either channel had data.
  s.nonzero[0] = s.nonzero[1] = nz;
}

// ---- Reordering, alias reduction, inverse MDCT -------------------------------------------

void reorder(int32_t* lines, const BandTable& bands, int first_band, int nz) {
  int32_t tmp[3 * 192];
  for (int sfb = first_band; sfb < 13 && 3 * bands.s[sfb] < nz; ++sfb) {
    int start = 3 * bands.s[sfb];
    int width = bands.s[sfb + 1] - bands.s[sfb];
    for (int w = 0; w < 3; ++w)
      for (int k = 0; k < width; ++k) tmp[3 * k + w] = lines[start + w * width + k];
    std::memcpy(lines + start, tmp, 3 * width * sizeof(int32_t));
  }
}

// The butterflies between neighbouring subbands in double precision,
// rounded back to Q24 (saturated); with kLanes two butterflies at a time
// where the compiler has SSE2, each lane as the scalar loop.
template <bool kLanes>
void alias_reduce(int32_t* x, int boundaries) {
  for (int sb = 0; sb < boundaries; ++sb) {
    int32_t* up = x + 18 * sb + 17;
    int32_t* down = x + 18 * (sb + 1);
#if defined(__SSE2__)
    if constexpr (kLanes) {
      for (int i = 0; i < 8; i += 2) {
        // Lanes i and i + 1: up[-i], up[-i - 1] and down[i], down[i + 1].
        const __m128i u =
            _mm_shuffle_epi32(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(up - i - 1)), _MM_SHUFFLE(3, 2, 0, 1));
        const __m128d a = _mm_cvtepi32_pd(u);
        const __m128d b = _mm_cvtepi32_pd(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(down + i)));
        const __m128d cs = _mm_load_pd(kAlias.cs + i), ca = _mm_load_pd(kAlias.ca + i);
        const __m128i new_up = to_q24_lanes(_mm_sub_pd(_mm_mul_pd(a, cs), _mm_mul_pd(b, ca)));
        const __m128i new_down = to_q24_lanes(_mm_add_pd(_mm_mul_pd(b, cs), _mm_mul_pd(a, ca)));
        _mm_storel_epi64(reinterpret_cast<__m128i*>(up - i - 1), _mm_shuffle_epi32(new_up, _MM_SHUFFLE(3, 2, 0, 1)));
        _mm_storel_epi64(reinterpret_cast<__m128i*>(down + i), new_down);
      }
      continue;
    }
#endif
    for (int i = 0; i < 8; ++i) {
      const double a = up[-i], b = down[i];
      up[-i] = to_q24(a * kAlias.cs[i] - b * kAlias.ca[i]);
      down[i] = to_q24(b * kAlias.cs[i] + a * kAlias.ca[i]);
    }
  }
}

// The long inverse MDCT is written once for its lane type: a double (one
// subband, the portable path) or, where the compiler has SSE2, two doubles
// (two subbands side by side); each lane adds the same products in the same
// order, so both give the same samples bit for bit.
using Lanes2 = double __attribute__((vector_size(16)));

// 9-point DCT-II, out[p] = sum_k a[k] cos(pi p (2k + 1) / 18): with the sums
// s and differences d of a[k] and a[8-k], and m = a[4], every angle is a
// multiple of 10 degrees, and the products fold onto seven cosines
// (20 products in all).
template <typename T>
inline void dct2_9(const T* a, T* out) {
  const T s0 = a[0] + a[8], s1 = a[1] + a[7], s2 = a[2] + a[6], s3 = a[3] + a[5];
  const T d0 = a[0] - a[8], d1 = a[1] - a[7], d2 = a[2] - a[6], d3 = a[3] - a[5];
  const T m = a[4];
  const double c10 = kImdct.cos10[1], c20 = kImdct.cos10[2], c30 = kImdct.cos10[3], c40 = kImdct.cos10[4];
  const double c50 = kImdct.cos10[5], c70 = kImdct.cos10[7], c80 = kImdct.cos10[8];
  const T d1c30 = d1 * c30, half_s1 = s1 * 0.5;
  out[0] = s0 + s1 + s2 + s3 + m;
  out[1] = d0 * c10 + d1c30 + d2 * c50 + d3 * c70;
  out[2] = s0 * c20 + half_s1 - s2 * c80 - s3 * c40 - m;
  out[3] = (d0 - d2 - d3) * c30;
  out[4] = s0 * c40 - half_s1 - s2 * c20 + s3 * c80 + m;
  out[5] = d0 * c50 - d1c30 - d2 * c70 + d3 * c10;
  out[6] = (s0 + s2 + s3) * 0.5 - (s1 + m);
  out[7] = d0 * c70 - d1c30 + d2 * c10 - d3 * c50;
  out[8] = s0 * c80 - half_s1 + s2 * c40 - s3 * c20 + m;
}

// 18-point DCT-IV, y[j] = sum_k x[k] cos(pi (2j + 1)(2k + 1) / 72): a pre-
// twiddle 2 cos((2k + 1) pi / 72) turns it into a DCT-II C with C[m] =
// y[m] + y[m-1]; the DCT-II splits into the 9-point DCT-II of the sums and
// the 9-point DCT-IV of the differences, computed the same way.
template <typename T>
inline void dct4_18(const T* x, T* y) {
  T u[18];
  for (int k = 0; k < 18; ++k) u[k] = x[k] * kImdct.pre18[k];
  T a[9], b[9], ea[9], eb[9];
  for (int k = 0; k < 9; ++k) {
    a[k] = u[k] + u[17 - k];
    b[k] = (u[k] - u[17 - k]) * kImdct.pre9[k];
  }
  dct2_9(a, ea);
  dct2_9(b, eb);
  T c[18];
  T odd = eb[0] * 0.5;
  c[0] = ea[0];
  c[1] = odd;
  for (int p = 1; p < 9; ++p) {
    c[2 * p] = ea[p];
    odd = eb[p] - odd;
    c[2 * p + 1] = odd;
  }
  T prev = c[0] * 0.5;
  y[0] = prev;
  for (int m = 1; m < 18; ++m) {
    prev = c[m] - prev;
    y[m] = prev;
  }
}

// One long block transform: 18 lines in, 18 samples out with the overlap,
// the next overlap kept.
template <typename T>
inline void imdct_long(const T* x, const double* window, T* out, T* overlap) {
  T y[18];
  dct4_18(x, y);
  // The 36 outputs are y[9..17], -y[17..0], -y[0..8].
  for (int i = 0; i < 9; ++i) out[i] = overlap[i] + y[9 + i] * window[i];
  for (int i = 9; i < 18; ++i) out[i] = overlap[i] - y[26 - i] * window[i];
  for (int i = 18; i < 27; ++i) overlap[i - 18] = -(y[26 - i] * window[i]);
  for (int i = 27; i < 36; ++i) overlap[i - 18] = -(y[i - 27] * window[i]);
}

}  // namespace

void mpa_Dct4_18(const int32_t* x, int32_t* y) {
  double xd[18], yd[18];
  for (int k = 0; k < 18; ++k) xd[k] = x[k];
  dct4_18(xd, yd);
  for (int k = 0; k < 18; ++k) y[k] = to_q24(yd[k]);
}

namespace {

// One long block subband into the unit buffer (frequency inversion: the odd
// samples of an odd subband negated).
void long_subband(const int32_t* x, const double* window, int32_t* ov, int32_t* unit, int sb) {
  double xd[18], out[18], o[18];
  for (int k = 0; k < 18; ++k) {
    xd[k] = x[k];
    o[k] = ov[k];
  }
  imdct_long(xd, window, out, o);
  for (int k = 0; k < 18; ++k) ov[k] = to_q24(o[k]);
  for (int t = 0; t < 18; ++t) unit[32 * t + sb] = to_q24((sb & 1) && (t & 1) ? -out[t] : out[t]);
}

#if defined(__SSE2__)

// Long block subbands sb (even) and sb + 1 with the same window, side by side.
void long_subband_pair(const int32_t* x, const double* window, int32_t* ov, int32_t* unit, int sb) {
  Lanes2 xd[18], out[18], o[18];
  for (int k = 0; k < 18; ++k) {
    xd[k] = Lanes2{static_cast<double>(x[k]), static_cast<double>(x[18 + k])};
    o[k] = Lanes2{static_cast<double>(ov[k]), static_cast<double>(ov[18 + k])};
  }
  imdct_long(xd, window, out, o);
  for (int k = 0; k < 18; ++k) {
    __m128i q = to_q24_lanes(o[k]);
    ov[k] = _mm_cvtsi128_si32(q);
    ov[18 + k] = _mm_cvtsi128_si32(_mm_srli_si128(q, 4));
  }
  const Lanes2 inverted = {1.0, -1.0};
  for (int t = 0; t < 18; ++t)
    _mm_storel_epi64(reinterpret_cast<__m128i*>(unit + 32 * t + sb), to_q24_lanes(t & 1 ? out[t] * inverted : out[t]));
}
#endif

// One short block subband: three 12-point transforms of 6 lines each
// (lines interleaved by window), windowed and overlapped at 6, 12, 18.
void imdct_short(const int32_t* x, int32_t* out, int32_t* overlap) {
  double z[36] = {};
  const double* window = kImdct.window[2];
  for (int w = 0; w < 3; ++w) {
    double xs[6], y[6];
    for (int m = 0; m < 6; ++m) xs[m] = x[3 * m + w];
    for (int j = 0; j < 6; ++j) {
      double sum = 0;
      for (int m = 0; m < 6; ++m) sum += xs[m] * kImdct.dct6[j][m];
      y[j] = sum;
    }
    // 12 outputs: y[3..5], -y[5..0], -y[0..2].
    const double v[12] = {y[3], y[4], y[5], -y[5], -y[4], -y[3], -y[2], -y[1], -y[0], -y[0], -y[1], -y[2]};
    for (int p = 0; p < 12; ++p) z[6 + 6 * w + p] += v[p] * window[p];
  }
  for (int i = 0; i < 18; ++i) {
    out[i] = to_q24(overlap[i] + z[i]);
    overlap[i] = to_q24(z[18 + i]);
  }
}

// Inverse MDCT, overlap and frequency inversion of one channel, into the
// unit buffer as 18 slots of 32 subband samples; with kLanes two long block
// subbands at a time where the compiler has SSE2.
template <bool kLanes>
void hybrid(MpaLayer3State& s, const MpaGranuleInfo& g, int ch, bool mpeg25_8k, int32_t* unit) {
  int32_t* x = s.lines[ch];
  int32_t* overlap = s.overlap[ch];
  int nz = s.nonzero[ch];
  int limit = (nz + 17) / 18 + 1;
  if (limit > 32) limit = 32;
  int long_subbands = mpeg25_8k ? 4 : 2;
  // With the mixed flag the lowest subbands take the normal window,
  // whatever the block type (so also in start and stop blocks).
  auto type_of = [&](int sb) {
    int type = g.window_switching ? g.block_type : 0;
    if (g.window_switching && g.mixed_block && sb < long_subbands) type = 0;
    return type;
  };
  for (int sb = 0; sb < 32; ++sb) {
    int32_t* ov = overlap + 18 * sb;
    int type = sb < limit ? type_of(sb) : -1;
#if defined(__SSE2__)
    if (kLanes && type >= 0 && type != 2 && !(sb & 1) && sb + 1 < limit && type_of(sb + 1) == type) {
      long_subband_pair(x + 18 * sb, kImdct.window[type], ov, unit, sb);
      ++sb;
      continue;
    }
#endif
    if (type >= 0 && type != 2) {
      long_subband(x + 18 * sb, kImdct.window[type], ov, unit, sb);
      continue;
    }
    int32_t out[18];
    if (type < 0) {
      std::memcpy(out, ov, sizeof out);
      std::memset(ov, 0, 18 * sizeof(int32_t));
    } else {
      imdct_short(x + 18 * sb, out, ov);
    }
    if (sb & 1)
      for (int t = 1; t < 18; t += 2) out[t] = mpa_neg(out[t]);
    for (int t = 0; t < 18; ++t) unit[32 * t + sb] = out[t];
  }
}

}  // namespace

void mpa_ReadLayer3SideInfo(MpegAudioContext* c) {
  const MpaHeader& h = c->header;
  MpaBitReader* r = &c->header_reader;
  MpaLayer3State& s = c->l3;
  bool lsf = h.version != kMpaMpeg1;
  int nch = h.channels;
  uint32_t side_start = r->pos;
  s.main_data_begin = static_cast<uint16_t>(mpa_ReadBits(c, r, lsf ? 8 : 9));
  s.private_bits = static_cast<uint8_t>(mpa_ReadBits(c, r, lsf ? (nch == 1 ? 1 : 2) : (nch == 1 ? 5 : 3)));
  if (!lsf)
    for (int ch = 0; ch < nch; ++ch) s.scfsi[ch] = static_cast<uint8_t>(mpa_ReadBits(c, r, 4));
  bool bad = false;
  uint32_t total_bits = 0;
  for (int gr = 0; gr < h.granules; ++gr) {
    for (int ch = 0; ch < nch; ++ch) {
      MpaGranuleInfo& g = s.granule[gr][ch];
      std::memset(&g, 0, sizeof g);
      g.part2_3_length = static_cast<uint16_t>(mpa_ReadBits(c, r, 12));
      g.big_values = static_cast<uint16_t>(mpa_ReadBits(c, r, 9));
      g.global_gain = static_cast<uint16_t>(mpa_ReadBits(c, r, 8));
      g.scalefac_compress = static_cast<uint16_t>(mpa_ReadBits(c, r, lsf ? 9 : 4));
      g.window_switching = static_cast<uint8_t>(mpa_ReadBits(c, r, 1));
      if (g.window_switching) {
        g.block_type = static_cast<uint8_t>(mpa_ReadBits(c, r, 2));
        g.mixed_block = static_cast<uint8_t>(mpa_ReadBits(c, r, 1));
        g.table_select[0] = static_cast<uint8_t>(mpa_ReadBits(c, r, 5));
        g.table_select[1] = static_cast<uint8_t>(mpa_ReadBits(c, r, 5));
        for (uint8_t& v : g.subblock_gain) v = static_cast<uint8_t>(mpa_ReadBits(c, r, 3));
        g.region0_count = (g.block_type == 2 && !g.mixed_block) ? 8 : 7;
        g.region1_count = static_cast<uint8_t>(20 - g.region0_count);
      } else {
        for (uint8_t& v : g.table_select) v = static_cast<uint8_t>(mpa_ReadBits(c, r, 5));
        g.region0_count = static_cast<uint8_t>(mpa_ReadBits(c, r, 4));
        g.region1_count = static_cast<uint8_t>(mpa_ReadBits(c, r, 3));
      }
      if (!lsf) g.preflag = static_cast<uint8_t>(mpa_ReadBits(c, r, 1));
      g.scalefac_scale = static_cast<uint8_t>(mpa_ReadBits(c, r, 1));
      g.count1_table = static_cast<uint8_t>(mpa_ReadBits(c, r, 1));
      if (g.big_values > 288) bad = true;
      total_bits += g.part2_3_length;
    }
  }
  if (!h.protection_absent) {
    c->crc_computed = mpa_CrcRing(c, mpa_CrcUpdate(0xFFFF, h.bits & 0xFFFF, 16), side_start, r->pos - side_start);
    if (c->crc_computed != c->crc_read) bad = true;
  }

  // The reservoir keeps what later frames may reach back to, then takes
  // this frame's main data.
  int32_t keep = lsf ? 255 : 511;
  if (s.reservoir_bytes > keep) {
    std::memmove(s.reservoir, s.reservoir + s.reservoir_bytes - keep, static_cast<size_t>(keep));
    s.reservoir_bytes = keep;
  }
  int32_t before = s.reservoir_bytes;
  int32_t n = h.main_data_bytes;
  uint32_t from = r->pos >> 3;
  uint32_t mask = c->ring_wrap - 1;
  uint8_t* to = s.reservoir + before;
  // Byte by byte up to a ring word, then whole words (big-endian in the ring).
  int32_t i = 0;
  for (; i < n && (from & 3); ++i, ++from)
    to[i] = static_cast<uint8_t>(c->ring[(from >> 2) & mask] >> (24 - 8 * (from & 3)));
  for (; i + 4 <= n; i += 4, from += 4) {
    const uint32_t word = __builtin_bswap32(c->ring[(from >> 2) & mask]);
    std::memcpy(to + i, &word, 4);
  }
  for (; i < n; ++i, ++from) to[i] = static_cast<uint8_t>(c->ring[(from >> 2) & mask] >> (24 - 8 * (from & 3)));
  s.reservoir_bytes = before + n;
  std::memset(s.reservoir + s.reservoir_bytes, 0, 8);
  if (s.main_data_begin > before) bad = true;
  s.frame_main_start = before - s.main_data_begin;
  if (!bad && static_cast<uint32_t>(s.frame_main_start) * 8 + total_bits > static_cast<uint32_t>(s.reservoir_bytes) * 8)
    bad = true;
  if (r->overrun) bad = true;
  if (bad) c->bad_frame = 1;
  s.granule_ok[0] = s.granule_ok[1] = bad ? 0 : 1;
}

void mpa_DecodeLayer3Granule(MpegAudioContext* c, int gr) {
  MpaLayer3State& s = c->l3;
  if (gr > 1 || !s.granule_ok[gr]) return;
  const MpaHeader& h = c->header;
  bool mpeg1 = h.version == kMpaMpeg1;
  int nch = h.channels;
  const BandTable& bands = kBands[h.version][h.samplerate_index];
  bool intensity = h.joint_stereo && (h.mode_extension & 1);

  uint32_t bit = static_cast<uint32_t>(s.frame_main_start) * 8;
  for (int g = 0; g < gr; ++g)
    for (int ch = 0; ch < nch; ++ch) bit += s.granule[g][ch].part2_3_length;

  for (int ch = 0; ch < nch; ++ch) {
    MpaGranuleInfo& g = s.granule[gr][ch];
    uint32_t end = bit + g.part2_3_length;
    BitCache br;
    br.start(s.reservoir, static_cast<uint32_t>(s.reservoir_bytes), bit);
    if (mpeg1) read_scalefactors_mpeg1(br, s, gr, ch);
    else read_scalefactors_lsf(br, s, g, ch, intensity && ch == 1);
    int nz = decode_huffman(br, end, g, bands, s.lines[ch]);
    if (!requantise(s, g, ch, bands, mpeg1, nz)) {
      std::memset(s.lines[ch], 0, sizeof s.lines[ch]);
      nz = 0;
    }
    s.nonzero[ch] = nz;
    bit = end;
  }

  if (h.joint_stereo && nch == 2 && h.mode_extension) stereo(c, s.granule[gr][0], bands);

  bool mpeg25_8k = h.version == kMpaMpeg25 && h.sample_rate == 8000;
  for (int ch = 0; ch < nch; ++ch) {
    const MpaGranuleInfo& g = s.granule[gr][ch];
    int nz = s.nonzero[ch];
    if (short_block(g)) {
      int first = g.mixed_block ? 3 : 0;
      // Short bands keep their lines within the band: round up to its end.
      for (int sfb = first; sfb < 13; ++sfb)
        if (3 * bands.s[sfb] < nz && nz < 3 * bands.s[sfb + 1]) {
          nz = 3 * bands.s[sfb + 1];
          break;
        }
      reorder(s.lines[ch], bands, first, nz);
      if (g.mixed_block) alias_reduce<true>(s.lines[ch], mpeg25_8k ? 3 : 1);
    } else {
      int used = (nz + 17) / 18;
      alias_reduce<true>(s.lines[ch], used < 31 ? used : 31);
    }
    s.nonzero[ch] = nz;
    hybrid<true>(s, g, ch, mpeg25_8k, c->unit[ch]);
  }
}

// ---- Test entries ----------------------------------------------------------------------

int mpa_HuffDecode(int table, uint32_t bits, int* value) {
  const MpaHuffTable& t = kMpaHuffTables[table];
  if (!t.tree) return 0;
  BitCache br;
  uint8_t bytes[4] = {static_cast<uint8_t>(bits >> 24), static_cast<uint8_t>(bits >> 16),
                      static_cast<uint8_t>(bits >> 8), static_cast<uint8_t>(bits)};
  br.start(bytes, 4, 0);
  *value = static_cast<int>(huff_value(br, t));
  return static_cast<int>(br.pos());
}

int mpa_HuffLinbits(int table) { return kMpaHuffTables[table].linbits; }

bool mpa_RequantiseLine(int32_t x, int e, int32_t* out) {
  *out = x;
  return requantise_range<false>(out, 0, 1, e);
}

void mpa_Layer3AliasReduce(int32_t* lines, int boundaries) { alias_reduce<true>(lines, boundaries); }

void mpa_Layer3AliasReducePortable(int32_t* lines, int boundaries) { alias_reduce<false>(lines, boundaries); }

bool mpa_RequantiseLines(int32_t* lines, int count, int e) { return requantise_range<true>(lines, 0, count, e); }

bool mpa_RequantiseLinesPortable(int32_t* lines, int count, int e) {
  return requantise_range<false>(lines, 0, count, e);
}

int mpa_HuffLookahead(int table, uint32_t bits, int values[4]) {
  const uint32_t e = kLookahead.entry[table][bits >> (32 - kLookaheadBits)];
  if (table >= 32) {
    for (int k = 0; k < 4; ++k) values[k] = entry_field(e, 6 - 2 * k, 2);
    return static_cast<int>(e >> 8);
  }
  values[0] = entry_field(e, 0, 5);
  values[1] = entry_field(e, 5, 5);
  values[2] = values[3] = 0;
  return static_cast<int>(e >> 10);
}

void mpa_BandTable(int version, int samplerate_index, int16_t long_starts[23], int16_t short_starts[14]) {
  const BandTable& b = kBands[version][samplerate_index];
  std::memcpy(long_starts, b.l, sizeof b.l);
  std::memcpy(short_starts, b.s, sizeof b.s);
}

int mpa_Pretab(int sfb) { return kPretab[sfb]; }

void mpa_Mpeg1Slen(int scalefac_compress, int* slen1, int* slen2) {
  *slen1 = kSlen1[scalefac_compress & 15];
  *slen2 = kSlen2[scalefac_compress & 15];
}

void mpa_LsfPartition(int row, int kind, uint8_t counts[4]) { std::memcpy(counts, kPartitions[row][kind], 4); }

void mpa_Layer3Hybrid(MpaLayer3State* state, const MpaGranuleInfo& granule, int channel, bool mpeg25_8k,
                      int32_t* unit) {
  hybrid<true>(*state, granule, channel, mpeg25_8k, unit);
}

void mpa_Layer3HybridPortable(MpaLayer3State* state, const MpaGranuleInfo& granule, int channel, bool mpeg25_8k,
                              int32_t* unit) {
  hybrid<false>(*state, granule, channel, mpeg25_8k, unit);
}
