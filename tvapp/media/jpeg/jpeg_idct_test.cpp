// Scaled inverse DCTs, block output and in-block chroma upsampling.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "tvapp/media/imaging/img_status.h"
#include "tvapp/media/jpeg/jpeg_decoder.h"

namespace {

// Every size the decoder transforms directly.
std::vector<uint16_t> direct_codes() {
  std::vector<uint16_t> codes;
  for (int n = 1; n <= 16; ++n) codes.push_back(static_cast<uint16_t>(n << 8 | n));
  for (int n = 1; n <= 8; ++n) {
    codes.push_back(static_cast<uint16_t>(2 * n << 8 | n));
    codes.push_back(static_cast<uint16_t>(n << 8 | 2 * n));
  }
  return codes;
}

// The scaled inverse DCT in floating point: the signal of the 8x8
// coefficients sampled at W x H points.
double reference(const int16_t* coef, int w, int h, int x, int y) {
  double sum = 0;
  for (int v = 0; v < std::min(h, 8); ++v) {
    for (int u = 0; u < std::min(w, 8); ++u) {
      double cu = u ? std::sqrt(2.0) : 1.0, cv = v ? std::sqrt(2.0) : 1.0;
      sum += cu * cv * coef[v * 8 + u] * std::cos((2 * x + 1) * u * M_PI / (2 * w)) *
             std::cos((2 * y + 1) * v * M_PI / (2 * h));
    }
  }
  return sum / 8;
}

TEST(JpegIdct, DcOnlyAtOneEighth) {
  // clang-format off
  const std::pair<int16_t, int> cases[] = {{0, 128}, {3, 128}, {4, 129}, {-1028, 0}, {-1029, 0},
                                           {-1020, 1}, {1016, 255}, {1100, 255}, {-32768, 0}, {32767, 255}};
  // clang-format on
  for (auto [dc, want] : cases) {
    int16_t coef[64] = {dc};
    uint8_t out = 7;
    ASSERT_TRUE(jpeg_idct(0x0101, coef, &out, 1));
    EXPECT_EQ(out, want) << dc;
  }
}

TEST(JpegIdct, EmptyBlocksAreMidGreyAtEverySize) {
  for (uint16_t code : direct_codes()) {
    int w = code >> 8, h = code & 0xFF;
    int16_t coef[64] = {};
    std::vector<uint8_t> out(static_cast<size_t>(w * h), 0);
    ASSERT_TRUE(jpeg_idct(code, coef, out.data(), w)) << code;
    for (uint8_t v : out) EXPECT_EQ(v, 128) << w << "x" << h;
  }
  EXPECT_FALSE(jpeg_idct(0x1212, nullptr, nullptr, 0));  // doubled sizes go through upsampling
}

// Every transform follows the DCT's definition within one sample, for
// blocks of every kind of detail.
TEST(JpegIdct, TransformsFollowTheDefinition) {
  uint32_t seed = 2024;
  auto next = [&seed] {
    seed = seed * 1664525u + 1013904223u;
    return static_cast<int>((seed >> 16) % 129) - 64;
  };
  for (uint16_t code : direct_codes()) {
    int w = code >> 8, h = code & 0xFF;
    for (int trial = 0; trial < 24; ++trial) {
      int16_t coef[64] = {};
      if (trial < 8) {
        coef[trial == 0 ? 0 : (trial * 9) % 64] = static_cast<int16_t>(100 + trial);
      } else {
        for (int k = 0; k < 64; ++k) coef[k] = static_cast<int16_t>(k < 20 || trial % 2 ? next() : 0);
      }
      std::vector<uint8_t> out(static_cast<size_t>(w * h));
      ASSERT_TRUE(jpeg_idct(code, coef, out.data(), w));
      for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
          double want = std::clamp(std::round(reference(coef, w, h, x, y)) + 128.0, 0.0, 255.0);
          ASSERT_LE(std::abs(out[y * w + x] - want), 1.0)
              << w << "x" << h << " trial " << trial << " at " << x << "," << y;
        }
      }
    }
  }
}

// The vector transforms give the portable ones' samples bit for bit, for
// blocks of natural detail, sparse ones, DC-only ones, crafted ones whose
// sums wrap, blocks whose right half, lower half or both are zero (the
// shorter forms) or the other halves, and blocks with a DC and values only
// where a reduced transform does not read (the DC alone's samples), and
// write only their W x H samples.
TEST(JpegIdct, VectorTransformsMatchThePortableOnes) {
  uint32_t seed = 108;
  auto next = [&seed] {
    seed = seed * 1664525u + 1013904223u;
    return seed >> 8;
  };
  constexpr int kStride = 40;
  for (uint16_t code : direct_codes()) {
    int w = code >> 8, h = code & 0xFF;
    for (int trial = 0; trial < 1000; ++trial) {
      int16_t coef[64] = {};
      int kind = trial % 12;
      for (int k = 0; k < 64; ++k) {
        uint32_t r = next();
        bool right = k % 8 >= 4, lower = k / 8 >= 4, corner = k % 8 < 2 && k / 8 < 2;
        if (kind >= 10) {  // only the first two columns of the first two rows, all or some of them
          coef[k] = static_cast<int16_t>(!corner || (kind == 11 && r % 3 == 0) ? 0 : int(r % 2049) - 1024);
          continue;
        }
        bool unread = k % 8 >= std::min(w, 8) || k / 8 >= std::min(h, 8);  // no coefficient a W x H transform reads
        if (kind == 9) coef[k] = static_cast<int16_t>(k == 0 || unread ? int(r % 2049) - 1024 : 0);  // DC, and unread
        else if (kind == 0) coef[k] = static_cast<int16_t>(static_cast<int>(r % 2049) - 1024);       // any detail
        else if (kind == 1) coef[k] = static_cast<int16_t>(r % 8 ? 0 : int(r % 301) - 150);          // sparse
        else if (kind == 2) coef[k] = static_cast<int16_t>(k ? 0 : int(r % 4097) - 2048);            // DC only
        else if (kind == 3) coef[k] = static_cast<int16_t>(r);                                       // wraps
        else if ((kind == 4 && right) || (kind == 5 && lower) || (kind == 6 && (right || lower))) coef[k] = 0;
        else if ((kind == 7 && !right) || (kind == 8 && !lower)) coef[k] = 0;  // and the other way round
        else coef[k] = static_cast<int16_t>(trial % 2 ? r : static_cast<uint32_t>(int(r % 2049) - 1024));
      }
      std::vector<uint8_t> fast(static_cast<size_t>(kStride * h + kStride), 0xA5), portable = fast;
      ASSERT_TRUE(jpeg_idct(code, coef, fast.data(), kStride));
      ASSERT_TRUE(jpeg_idct_portable(code, coef, portable.data(), kStride));
      ASSERT_EQ(fast, portable) << w << "x" << h << " trial " << trial;
      if (kind == 9) {  // what the transform does not read changes nothing: the DC alone's samples
        int16_t dc[64] = {coef[0]};
        std::vector<uint8_t> alone(fast.size(), 0xA5);
        ASSERT_TRUE(jpeg_idct_portable(code, dc, alone.data(), kStride));
        ASSERT_EQ(fast, alone) << w << "x" << h << " trial " << trial;
      }
      for (int y = 0; y <= h; ++y)
        for (int x = y < h ? w : 0; x < kStride; ++x) ASSERT_EQ(fast[y * kStride + x], 0xA5) << x << "," << y;
    }
  }
}

// A context laid out for one MCU row of the given sampling at scale n.
struct RowContext {
  JpegDecoder c{};
  std::vector<int16_t> coef;
  std::vector<uint8_t> samples;
  RowContext(int layout_blocks, const std::vector<uint8_t>& comps, const std::vector<uint8_t>& steps, int mcus,
             int out_w, int out_h) {
    c.blocks_per_mcu = static_cast<uint8_t>(layout_blocks);
    for (int b = 0; b < layout_blocks; ++b) {
      c.block_comp[b] = comps[b];
      c.block_steps[b] = steps[b];
    }
    c.mcus_in_region = static_cast<uint16_t>(mcus);
    c.sample_stride = static_cast<uint32_t>(mcus * out_w);
    c.sample_rows = static_cast<uint32_t>(out_h);
    coef.assign(static_cast<size_t>(64 * layout_blocks * mcus), 0);
    samples.assign(c.sample_stride * c.sample_rows, 0);
    c.coef = coef.data();
    c.samples = samples.data();
  }
  uint8_t at(int x, int y) const { return samples[y * c.sample_stride + x]; }
};

// 4:2:0 at 8/8 transforms a chroma block to 16 x 16 at once; at 12/8 it is
// transformed at 12 x 12 and doubled to 24 x 24.
TEST(JpegIdct, ChromaOnTheLumaGrid) {
  for (int n : {8, 12}) {
    SCOPED_TRACE(n);
    RowContext r(6, {0, 0, 0, 0, 1, 2}, {0x01, 0x12, 0x01, 0x21, 0x01, 0x01}, 1, 2 * n, 2 * n);
    r.c.comp[1].block_code = static_cast<uint16_t>(2 * n << 8 | 2 * n);
    int16_t* cb = &r.coef[4 * 64];
    cb[0] = 80;
    cb[1] = -40;
    cb[8] = 25;
    std::vector<uint8_t> want(static_cast<size_t>(4 * n * n));
    if (n == 8) {
      ASSERT_TRUE(jpeg_idct(0x1010, cb, want.data(), 2 * n));
    } else {
      ASSERT_TRUE(jpeg_idct(0x0C0C, cb, want.data(), 2 * n));
      upsample_h2v2(n, want.data(), 2 * n);
    }
    ASSERT_EQ(jpeg_output_component(&r.c, 1), 0);
    for (int y = 0; y < 2 * n; ++y)
      for (int x = 0; x < 2 * n; ++x) ASSERT_EQ(r.at(x, y), want[y * 2 * n + x]) << x << "," << y;
    for (int i = 0; i < 64; ++i) ASSERT_EQ(cb[i], 0) << "cleared for the next row's decode: " << i;
  }
}

// After its transform a block's coefficient rows that the transform reads
// are zero again, the rows below them (never read) as the decode left them,
// and the blocks of other components untouched.
TEST(JpegIdct, TransformedBlocksAreClearedWhereTheTransformReads) {
  struct Case {
    int n;     // luma block n x n
    int rows;  // rows read
  } cases[] = {{1, 1}, {2, 2}, {4, 4}, {6, 6}, {8, 8}, {12, 8}};
  for (const Case& k : cases) {
    SCOPED_TRACE(k.n);
    RowContext r(3, {0, 1, 2}, {0x01, 0x01, 0x01}, 2, k.n, k.n);
    r.c.comp[0].block_code = static_cast<uint16_t>(k.n << 8 | k.n);
    for (size_t i = 0; i < r.coef.size(); ++i) r.coef[i] = static_cast<int16_t>(i % 7 + 1);
    const std::vector<int16_t> before = r.coef;
    ASSERT_EQ(jpeg_output_component(&r.c, 0), 0);
    for (int m = 0; m < 2; ++m) {
      for (int b = 0; b < 3; ++b) {
        for (int i = 0; i < 64; ++i) {
          size_t at = static_cast<size_t>((m * 3 + b) * 64 + i);
          int16_t want = b == 0 && i / 8 < k.rows ? 0 : before[at];
          ASSERT_EQ(r.coef[at], want) << "MCU " << m << " block " << b << " coefficient " << i;
        }
      }
    }
  }
}

// 4:4:0 steps its two luma blocks down and then up and right: the second MCU
// starts n samples right of the first, on the top row.
TEST(JpegIdct, LumaBlocksFollowTheirSteps) {
  const int n = 4;
  RowContext r(4, {0, 0, 1, 2}, {0x10, 0x21, 0x01, 0x01}, 2, n, 2 * n);
  r.c.comp[0].block_code = n << 8 | n;
  const int16_t dcs[4] = {-400, -200, 200, 400};  // MCU 0 top, bottom, MCU 1 top, bottom
  for (int i = 0; i < 4; ++i) r.coef[static_cast<size_t>((i / 2) * 4 * 64 + (i % 2) * 64)] = dcs[i];
  ASSERT_EQ(jpeg_output_component(&r.c, 0), 0);
  EXPECT_EQ(r.at(0, 0), 128 - 50);
  EXPECT_EQ(r.at(n - 1, n), 128 - 25);
  EXPECT_EQ(r.at(n, 0), 128 + 25);
  EXPECT_EQ(r.at(2 * n - 1, 2 * n - 1), 128 + 50);
  EXPECT_EQ(r.c.comp[0].block_x, 2 * n);
  EXPECT_EQ(r.c.comp[0].block_y, 0);
}

TEST(JpegIdct, ScaledSizeArithmetic) {
  EXPECT_EQ(muldiv_round(3, 5, 2), 8);
  EXPECT_EQ(muldiv_round(7, 1, 2), 4);
  EXPECT_EQ(muldiv_round(1, 1, 3), 0);
  EXPECT_EQ(muldiv_round(0, 5, 3), 0);
  EXPECT_EQ(muldiv_round(5, 0, 3), 0);
  EXPECT_EQ(muldiv_round(5, 3, 0), 0);
  EXPECT_EQ(muldiv_round(40000, 1, 8), -1);
  EXPECT_EQ(muldiv_round(227, 3, 8), 85);
  EXPECT_EQ(muldiv_ceil(1, 1, 3), 1u);
  EXPECT_EQ(muldiv_ceil(0, 7, 3), 0u);
  EXPECT_EQ(muldiv_ceil(1, 1, 0), 0xFFFFFFFFu);
  EXPECT_EQ(muldiv_ceil(65536, 1, 1), 0xFFFFFFFFu);
  EXPECT_EQ(muldiv_ceil(65535, 65535, 65535), 65535u);
  EXPECT_EQ(muldiv_floor(7, 3, 2), 10u);
  EXPECT_EQ(muldiv_floor(7, 3, 0), 0xFFFFFFFFu);
}

TEST(JpegUpsample, FlatBlocksStayFlat) {
  for (int n = 9; n <= 16; ++n) {
    std::vector<uint8_t> a(32 * 32, 0);
    for (int y = 0; y < n; ++y) std::memset(&a[y * 32], 77, n);
    std::vector<uint8_t> b = a, c = a;
    upsample_h2(n, a.data(), 32);
    upsample_v2(n, b.data(), 32);
    upsample_h2v2(n, c.data(), 32);
    for (int y = 0; y < n; ++y)
      for (int x = 0; x < 2 * n; ++x) ASSERT_EQ(a[y * 32 + x], 77);
    for (int y = 0; y < 2 * n; ++y)
      for (int x = 0; x < n; ++x) ASSERT_EQ(b[y * 32 + x], 77);
    for (int y = 0; y < 2 * n; ++y)
      for (int x = 0; x < 2 * n; ++x) ASSERT_EQ(c[y * 32 + x], 77);
  }
}

TEST(JpegUpsample, TriangleFilters) {
  // A row rising by 4 from 0 to 32.
  uint8_t rows[9 * 18] = {};
  for (int y = 0; y < 9; ++y)
    for (int t = 0; t < 9; ++t) rows[y * 18 + t] = static_cast<uint8_t>(t * 4);
  upsample_h2(9, rows, 18);
  const uint8_t want[18] = {0, 1, 3, 5, 7, 9, 11, 13, 15, 17, 19, 21, 23, 25, 27, 29, 31, 32};
  for (int y = 0; y < 9; ++y) EXPECT_EQ(std::memcmp(&rows[y * 18], want, 18), 0) << y;

  // Down a column the same, and the first and last samples are kept.
  uint8_t col[18 * 16] = {};
  for (int t = 0; t < 9; ++t) std::memset(&col[t * 16], t * 4, 9);
  upsample_v2(9, col, 16);
  for (int t = 0; t < 18; ++t) EXPECT_EQ(col[t * 16 + 3], want[t]) << t;

  // Both ways: the corners round with the biases 8 and 7.
  uint8_t block[18 * 18] = {};
  for (int y = 0; y < 9; ++y)
    for (int x = 0; x < 9; ++x) block[y * 18 + x] = static_cast<uint8_t>(y * 20 + x);
  upsample_h2v2(9, block, 18);
  // Row 0 of the output: c(t) = 4 x input row 0 (the row above repeats it).
  EXPECT_EQ(block[0], (4 * 4 * 0 + 8) >> 4);
  EXPECT_EQ(block[1], (3 * 0 + 4 * 1 + 7) >> 4);
  EXPECT_EQ(block[17], (4 * 4 * 8 + 7) >> 4);
  // Row 1 uses input row 1 as the farther row: c(t) = 3 x row0 + row1.
  int c0 = 3 * 0 + 20, c1 = 3 * 1 + 21;
  EXPECT_EQ(block[18], (4 * c0 + 8) >> 4);
  EXPECT_EQ(block[19], (3 * c0 + c1 + 7) >> 4);
  // The last output row repeats the last input row below it.
  int last = 4 * (8 * 20 + 8);
  EXPECT_EQ(block[17 * 18 + 17], (4 * last + 7) >> 4);
}

}  // namespace
