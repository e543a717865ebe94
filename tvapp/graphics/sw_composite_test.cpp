// Software compositing: each mode's routine on pixels worked out by hand
// from its arithmetic, the modes that go to the engine at full global alpha
// (with the engine's blended copy), and the modes that change nothing.
#include "tvapp/graphics/sw_composite.h"

#include <gtest/gtest.h>

#include <vector>

#include "platform/chip/models/video/engine2d_model.h"
#include "tvapp/graphics/graphics_testing.h"

namespace {

using graphicstest::GraphicsBoard;
using graphicstest::packet_registers;
using graphicstest::packet_value;
using graphicstest::Surface;

class Compositing : public GraphicsBoard {
 protected:
  void SetUp() override {
    GraphicsBoard::SetUp();
    src_ = new_surface(16, 4);
    dst_ = new_surface(16, 4);
    st_ = new_state();
    ASSERT_NE(st_, nullptr);
    const Bcl2dmSurfaceDesc s = src_.desc(), d = dst_.desc();
    ASSERT_EQ(bcl2dmSetSource(st_, &s), 0);
    ASSERT_EQ(bcl2dmSetDestination(st_, &d), 0);
  }
  // One pixel composited: s at (0, 0) onto d at (0, 0).
  uint32_t one(uint32_t s, uint32_t d, uint32_t mode, uint32_t g) {
    src_.at(0, 0) = s;
    dst_.at(0, 0) = d;
    const Bcl2dmRect r{0, 0, 1, 1};
    EXPECT_EQ(swComposite(st_, &r, &r, src_.pixels, dst_.pixels, src_.pitch, dst_.pitch, mode, g, 1), 0);
    return dst_.at(0, 0);
  }

  Surface src_, dst_;
  Bcl2dmState* st_ = nullptr;
};

TEST(SwUnpackPixel, FullChannelsCountAs256) {
  const SwPixel p = swUnpackPixel(0xFF80FE00);
  EXPECT_EQ(p.a, 256u);
  EXPECT_EQ(p.r, 128u);
  EXPECT_EQ(p.g, 254u);
  EXPECT_EQ(p.b, 0u);
}

TEST_F(Compositing, SourceOverOfHalfRedOnBlueAtFullAlphaIsPurple) {
  EXPECT_EQ(one(0x80FF0000, 0xFF0000FF, kCompositeSrcOver, kCompositeFullAlpha), 0xFF800080u);
  EXPECT_EQ(one(0x80FF0000, 0xFF0000FF, kCompositeSrcOver, 255), 0xFF800080u) << "a setting of 255 is full";
  EXPECT_EQ(one(0x00123456, 0x00ABCDEF, kCompositeSrcOver, kCompositeFullAlpha), 0u) << "both transparent";
  EXPECT_EQ(chip::engine2d::stats().stretches + chip::engine2d::stats().copies, 0u)
      << "source over stays on the processor";
}

TEST_F(Compositing, SourceOverOfAnOpaqueSourceAtFullAlphaCopiesItExactly) {
  for (uint32_t x = 0; x < 16; ++x) {
    src_.at(x, 1) = 0xFF000000u | (x * 0x0F1E2D);
    dst_.at(x, 1) = 0x80000000u | (x * 0x010101);
  }
  const Bcl2dmRect r{0, 1, 16, 1};
  ASSERT_EQ(swComposite(st_, &r, &r, src_.pixels, dst_.pixels, src_.pitch, dst_.pitch, kCompositeSrcOver,
                        kCompositeFullAlpha, 0),
            0);
  for (uint32_t x = 0; x < 16; ++x) EXPECT_EQ(dst_.at(x, 1), src_.at(x, 1)) << x;
}

TEST_F(Compositing, EachRoutineAtAGlobalAlphaOf128) {
  // S = 0xC0804020 (a 192, r 128, g 64, b 32), D = 0x80FF8000 (a 128, r 256,
  // g 128, b 0); g x Sa >> 8 = 96. Each result packed per channel as
  // (v x 255 + 128) >> 8.
  struct Case {
    uint32_t mode;
    uint32_t want;
    const char* how;
  };
  const Case cases[] = {
      // a 96, k 160, o 96 + 80 = 176: r (128 x 160 + 96 x 128) / 176 = 186, g 93, b 17.
      {kCompositeSrcOver, 0xAFB95D11, "source over"},
      // k 128, o 128 + 48 = 176: r (128 x 256 + 48 x 128) / 176 = 221, g 110, b 8.
      {kCompositeDstOver, 0xAFDC6E08, "destination over"},
      // colour Sc x Da >> 8, alpha Da x 96 >> 8 = 48.
      {kCompositeSrcIn, 0x30402010, "source in"},
      // colour Dc x Sa >> 8: 192, 96, 0.
      {kCompositeDstIn, 0x30BF6000, "destination in"},
      // k 128: colour k x Sc >> 8, alpha k x 96 >> 8.
      {kCompositeSrcOut, 0x30402010, "source out"},
      // k 64: colour k x Dc >> 8, alpha 64 x (128 x 128 >> 8) >> 8 = 16.
      {kCompositeDstOut, 0x10402000, "destination out"},
  };
  for (const Case& c : cases) EXPECT_EQ(one(0xC0804020, 0x80FF8000, c.mode, 128), c.want) << c.how;
  EXPECT_EQ(chip::engine2d::stats().stretches + chip::engine2d::stats().copies, 0u) << "all on the processor";
}

// The two routines that divide, written as plainly as their arithmetic
// reads, on every kind of pixel pair (each channel and alpha of 0, 1, 254,
// 255 and random ones, with and without a global alpha).
uint32_t pack(uint32_t v) { return v * 255 + 128 > 65280 ? 255 : (v * 255 + 128) >> 8; }
uint32_t plain_over(uint32_t s, uint32_t d, uint32_t g, bool destination_over) {
  const SwPixel S = swUnpackPixel(s), D = swUnpackPixel(d);
  const uint32_t a = g == 256 ? S.a : g * S.a >> 8;
  uint32_t o = 0;
  auto channel = [&](uint32_t sc, uint32_t dc) {
    if (destination_over) return (D.a * dc + (a * sc >> 8) * (256 - D.a)) / o;
    return (D.a * ((256 - a) * dc >> 8) + a * sc) / o;
  };
  if (!destination_over) {
    if (D.a == 0 && S.a == 0) return 0;
    if (g == 256 && S.a == 256) return s;
    o = a + (D.a * (256 - a) >> 8);
  } else {
    o = D.a + (a * (256 - D.a) >> 8);
  }
  if (o == 0) return 0;
  return pack(o) << 24 | pack(channel(S.r, D.r)) << 16 | pack(channel(S.g, D.g)) << 8 | pack(channel(S.b, D.b));
}

TEST_F(Compositing, TheOverRoutinesFollowTheirArithmeticOnEveryKindOfPixel) {
  const uint8_t edges[] = {0, 1, 127, 128, 254, 255};
  uint32_t seed = 7;
  auto channel = [&]() -> uint32_t {
    seed = seed * 1103515245u + 12345u;
    return (seed >> 16) % 3 == 0 ? edges[(seed >> 8) % 6] : (seed >> 8) & 0xFF;
  };
  auto pixel = [&] { return channel() << 24 | channel() << 16 | channel() << 8 | channel(); };
  Surface s = new_surface(256, 64), d = new_surface(256, 64), want = new_surface(256, 64);
  const Bcl2dmRect all{0, 0, 256, 64};
  for (uint32_t mode : {kCompositeSrcOver, kCompositeDstOver}) {
    for (uint32_t g : {256u, 255u, 254u, 200u, 128u, 1u}) {
      for (uint32_t i = 0; i < 256 * 64; ++i) {
        s.pixels[i] = pixel();
        d.pixels[i] = pixel();
        want.pixels[i] = plain_over(s.pixels[i], d.pixels[i], g == 255 ? 256 : g, mode == kCompositeDstOver);
      }
      ASSERT_EQ(swComposite(st_, &all, &all, s.pixels, d.pixels, s.pitch, d.pitch, mode, g, 0), 0);
      for (uint32_t i = 0; i < 256 * 64; ++i) {
        ASSERT_EQ(d.pixels[i], want.pixels[i]) << "mode " << mode << " g " << g << " pixel " << i;
      }
    }
  }
}

// Source over's division by the result alpha, for every numerator and
// alpha it meets.
TEST(SwDivision, TheScaledReciprocalGivesEveryQuotientExactly) {
  uint32_t wrong = 0;
  for (uint32_t o = 1; o <= 256; ++o) {
    const float r = kSwDivisionScale / static_cast<float>(o);
    for (uint32_t x = 0; x <= 65536; ++x) {
      const auto q = static_cast<uint32_t>(static_cast<float>(x) * r);
      if (q != x / o) ++wrong;
    }
  }
  EXPECT_EQ(wrong, 0u);
}

// The levels source over can run on here.
std::vector<uint32_t> vector_levels() {
  std::vector<uint32_t> levels{kSwVectorSse2};
  const uint32_t before = swUseVectorLevel(kSwVectorAvx2);
  if (swVectorLevel() == kSwVectorAvx2) levels.push_back(kSwVectorAvx2);
  swUseVectorLevel(before);
  return levels;
}

// The level chosen for one test, the processor's default restored after it.
class VectorLevel {
 public:
  explicit VectorLevel(uint32_t level) : before_(swUseVectorLevel(level)) {}
  ~VectorLevel() { swUseVectorLevel(before_); }
  VectorLevel(const VectorLevel&) = delete;
  VectorLevel& operator=(const VectorLevel&) = delete;

 private:
  uint32_t before_;
};

// Random pixels, a third of their channels on the edges of the arithmetic.
struct PixelSource {
  uint32_t seed;
  uint32_t channel() {
    static constexpr uint8_t kEdges[] = {0, 1, 127, 128, 129, 254, 255};
    seed = seed * 1103515245u + 12345u;
    return (seed >> 16) % 3 == 0 ? kEdges[(seed >> 8) % 7] : (seed >> 8) & 0xFF;
  }
  uint32_t pixel() { return channel() << 24 | channel() << 16 | channel() << 8 | channel(); }
};

// Runs of 1 to 40 pixels alike: opaque, transparent (of any colour) or of
// random alphas, as drawn surfaces have them.
struct RunSource {
  PixelSource random;
  uint32_t left = 0, kind = 0;
  uint32_t pixel() {
    if (left == 0) {
      kind = random.pixel() % 3;
      left = 1 + random.pixel() % 40;
    }
    --left;
    const uint32_t p = random.pixel();
    return kind == 0 ? p | 0xFF000000u : kind == 1 ? p & 0x00FFFFFFu : p;
  }
};

constexpr uint32_t kAlphas[] = {256, 255, 254, 200, 129, 128, 17, 1};

// Where a composite reads and writes: its size, the surfaces' pitches and
// the two corners.
struct Shape {
  int32_t width, height;
  uint32_t src_pitch, dst_pitch;  // pixels
  int32_t src_x, src_y, dst_x, dst_y;
};

// A source-over of `sh` at global alpha g on the current vector level,
// compared pixel by pixel with the plain arithmetic on the same surfaces.
void expect_plain_source_over(Bcl2dmState* st, const Shape& sh, uint32_t g, const std::vector<uint32_t>& src,
                              std::vector<uint32_t> dst, uint32_t level) {
  std::vector<uint32_t> want = dst;
  for (int32_t y = 0; y < sh.height; ++y) {
    for (int32_t x = 0; x < sh.width; ++x) {
      const uint32_t s = src[static_cast<uint32_t>(sh.src_y + y) * sh.src_pitch + static_cast<uint32_t>(sh.src_x + x)];
      uint32_t& d = want[static_cast<uint32_t>(sh.dst_y + y) * sh.dst_pitch + static_cast<uint32_t>(sh.dst_x + x)];
      d = plain_over(s, d, g == 255 ? 256 : g, false);
    }
  }
  const Bcl2dmRect from{sh.src_x, sh.src_y, sh.width, sh.height}, to{sh.dst_x, sh.dst_y, sh.width, sh.height};
  ASSERT_EQ(swComposite(st, &from, &to, src.data(), dst.data(), sh.src_pitch, sh.dst_pitch, kCompositeSrcOver, g, 0),
            0);
  for (size_t i = 0; i < dst.size(); ++i) {
    ASSERT_EQ(dst[i], want[i]) << "level " << level << ", " << sh.width << " x " << sh.height << ", g " << g
                               << ", pixel " << i;
  }
}

TEST_F(Compositing, SourceOverOnEveryLevelEqualsThePlainArithmeticOnRandomSurfaces) {
  const Shape shapes[] = {
      {1, 1, 1, 1, 0, 0, 0, 0},       {1, 3, 5, 2, 4, 0, 1, 2},    {3, 2, 7, 9, 1, 1, 5, 0},
      {15, 3, 17, 15, 2, 0, 0, 1},    {16, 2, 16, 16, 0, 0, 0, 0}, {17, 5, 23, 19, 3, 2, 1, 0},
      {31, 4, 33, 35, 1, 0, 3, 0},    {33, 3, 40, 33, 7, 0, 0, 0}, {64, 2, 64, 67, 0, 1, 3, 0},
      {960, 3, 960, 961, 0, 0, 1, 0},
  };
  PixelSource random{20251230};
  for (const uint32_t level : vector_levels()) {
    const VectorLevel use(level);
    for (const Shape& sh : shapes) {
      for (const uint32_t g : kAlphas) {
        const auto src_rows = static_cast<uint32_t>(sh.src_y + sh.height),
                   dst_rows = static_cast<uint32_t>(sh.dst_y + sh.height);
        std::vector<uint32_t> src(sh.src_pitch * src_rows), dst(sh.dst_pitch * dst_rows);
        for (uint32_t& p : src) p = random.pixel();
        for (uint32_t& p : dst) p = random.pixel();
        ASSERT_NO_FATAL_FAILURE(expect_plain_source_over(st_, sh, g, src, dst, level));
      }
    }
  }
}

TEST_F(Compositing, SourceOverOnEveryLevelEqualsThePlainArithmeticOnRunsOfOpaqueAndTransparentPixels) {
  // Source and destination each in runs, so that whole blocks of either are
  // opaque or transparent and others mix the kinds, at odd widths and
  // offsets.
  const Shape shapes[] = {{203, 7, 211, 217, 3, 0, 5, 0}, {960, 4, 960, 963, 0, 0, 3, 0}, {47, 9, 50, 47, 1, 0, 0, 0}};
  RunSource runs{{4242}};
  for (const uint32_t level : vector_levels()) {
    const VectorLevel use(level);
    for (const Shape& sh : shapes) {
      for (const uint32_t g : kAlphas) {
        const auto rows = static_cast<uint32_t>(sh.height);
        std::vector<uint32_t> src(sh.src_pitch * rows), dst(sh.dst_pitch * rows);
        for (uint32_t& p : src) p = runs.pixel();
        for (uint32_t& p : dst) p = runs.pixel();
        ASSERT_NO_FATAL_FAILURE(expect_plain_source_over(st_, sh, g, src, dst, level));
      }
    }
  }
}

TEST_F(Compositing, SourceOverOnEveryLevelEqualsThePlainArithmeticForEveryPairOfAlphas) {
  // Pixel (i, j): source alpha i, destination alpha j, the colours running
  // through every value across the rows.
  std::vector<uint32_t> src(256 * 256), start(256 * 256);
  for (uint32_t j = 0; j < 256; ++j) {
    for (uint32_t i = 0; i < 256; ++i) {
      const uint32_t n = j * 256 + i;
      src[n] = i << 24 | ((i * 7 + j) & 0xFF) << 16 | ((j * 5 + i * 3) & 0xFF) << 8 | ((n * 11) & 0xFF);
      start[n] = j << 24 | ((j * 13 + i * 3) & 0xFF) << 16 | ((n * 3) & 0xFF) << 8 | ((i + j * 9) & 0xFF);
    }
  }
  const Bcl2dmRect all{0, 0, 256, 256};
  for (const uint32_t level : vector_levels()) {
    const VectorLevel use(level);
    for (const uint32_t g : kAlphas) {
      std::vector<uint32_t> dst = start;
      ASSERT_EQ(swComposite(st_, &all, &all, src.data(), dst.data(), 256, 256, kCompositeSrcOver, g, 0), 0);
      for (size_t n = 0; n < dst.size(); ++n) {
        ASSERT_EQ(dst[n], plain_over(src[n], start[n], g == 255 ? 256 : g, false))
            << "level " << level << ", g " << g << ", alphas " << (n & 0xFF) << " over " << (n >> 8);
      }
    }
  }
}

TEST_F(Compositing, SourceOverWithinOneRowReadsWhatItWroteWhereTheSourceIsJustBehind) {
  // Source and destination in the same row, the source 1 to 20 pixels
  // before or after: each pixel as if composited one after another.
  // Random pixels, then runs of opaque and transparent ones (blocks of
  // them copied or only packed).
  PixelSource random{77};
  RunSource runs{{78}};
  for (const uint32_t level : vector_levels()) {
    const VectorLevel use(level);
    for (int32_t gap = -20; gap <= 20; ++gap) {
      for (const bool in_runs : {false, true}) {
        for (const uint32_t g : {256u, 128u}) {
          std::vector<uint32_t> row(80);
          for (uint32_t& p : row) p = in_runs ? runs.pixel() : random.pixel();
          std::vector<uint32_t> want = row;
          const int32_t from_x = 20, to_x = 20 + gap, width = 37;
          for (int32_t x = 0; x < width; ++x) {
            want[static_cast<size_t>(to_x + x)] =
                plain_over(want[static_cast<size_t>(from_x + x)], want[static_cast<size_t>(to_x + x)], g, false);
          }
          const Bcl2dmRect from{from_x, 0, width, 1}, to{to_x, 0, width, 1};
          ASSERT_EQ(swComposite(st_, &from, &to, row.data(), row.data(), 80, 80, kCompositeSrcOver, g, 0), 0);
          ASSERT_EQ(row, want) << "level " << level << ", gap " << gap << ", runs " << in_runs << ", g " << g;
        }
      }
    }
  }
}

TEST_F(Compositing, SourceInGoesToTheEngineAtFullAlphaAndToTheProcessorBelow) {
  src_.at(0, 0) = 0xC0804020;
  dst_.at(0, 0) = 0x80FFFFFF;
  const Bcl2dmRect r{0, 0, 1, 1};
  ASSERT_EQ(swComposite(st_, &r, &r, src_.pixels, dst_.pixels, src_.pitch, dst_.pitch, kCompositeSrcIn, 255, 0), 0);
  // The engine's copy with the blend (destination alpha, zero), queued.
  EXPECT_EQ(packet_registers(st_).size(), 28u) << "a blended (scaled) copy";
  EXPECT_EQ(packet_value(st_, 0x5FC), 0x100u | 0x40000000u | 6u << 16 | 0u << 19 | 0x840u);
  EXPECT_EQ(st_->blendSrc, 1u << 16) << "the blend is restored";
  EXPECT_EQ(st_->blendDst, 0u);
  EXPECT_EQ(dst_.at(0, 0), 0x80FFFFFFu) << "nothing yet";
  ASSERT_EQ(bcl2dmFlush(st_), 0);
  // The engine: colour Sc x Da / 255, alpha Sa x Da / 255, rounded.
  EXPECT_EQ(dst_.at(0, 0), 0x60402010u);
  EXPECT_EQ(chip::engine2d::stats().stretches, 1u);

  // At 128 routine C runs: alpha Da x (128 x 192 >> 8) >> 8 = 48.
  EXPECT_EQ(one(0xC0804020, 0x80FFFFFF, kCompositeSrcIn, 128), 0x30402010u);
  EXPECT_EQ(chip::engine2d::stats().stretches, 1u) << "no further engine copy";
}

TEST_F(Compositing, TheOtherEngineModesAndTheSourceCopy) {
  struct Case {
    uint32_t mode, src_code, dst_code;
  };
  const Case cases[] = {{kCompositeDstIn, 0, 4}, {kCompositeSrcOut, 7, 0}, {kCompositeDstOut, 0, 5}};
  const Bcl2dmRect r{0, 0, 4, 2};
  for (const Case& c : cases) {
    ASSERT_EQ(bcl2dmReleaseLastBuffer(st_), 0);
    ASSERT_EQ(swComposite(st_, &r, &r, src_.pixels, dst_.pixels, src_.pitch, dst_.pitch, c.mode, 256, 0), 0);
    EXPECT_EQ(packet_value(st_, 0x5FC) & 0x3F0000, c.src_code << 16 | c.dst_code << 19) << c.mode;
  }
  ASSERT_EQ(bcl2dmReleaseLastBuffer(st_), 0);
  ASSERT_EQ(swComposite(st_, &r, &r, src_.pixels, dst_.pixels, src_.pitch, dst_.pitch, kCompositeSrcCopy, 100, 0), 0);
  EXPECT_EQ(packet_registers(st_).size(), 20u) << "source copy is the engine's plain copy at any alpha";
}

TEST_F(Compositing, NoneModesAndAZeroAlphaLeaveTheDestination) {
  for (uint32_t mode : {kCompositeNone, 8u, 9u, 1000u}) {
    EXPECT_EQ(one(0xFF00FF00, 0x12345678, mode, 256), 0x12345678u) << mode;
  }
  EXPECT_EQ(one(0xFF00FF00, 0x12345678, kCompositeSrcOver, 0), 0x12345678u);
  EXPECT_EQ(one(0xFF00FF00, 0x12345678, kCompositeDstOver, 0), 0x12345678u);
  const Bcl2dmRect flat{0, 0, 4, 0};
  dst_.at(0, 0) = 0x12345678;
  EXPECT_EQ(swComposite(st_, &flat, &flat, src_.pixels, dst_.pixels, 16, 16, kCompositeSrcIn, 100, 1), 0);
  EXPECT_EQ(dst_.at(0, 0), 0x12345678u) << "a height of 0";
  EXPECT_EQ(chip::engine2d::stats().stretches + chip::engine2d::stats().copies, 0u);
  const Bcl2dmRect r{0, 0, 1, 1};
  EXPECT_EQ(swComposite(nullptr, &r, &r, src_.pixels, dst_.pixels, 16, 16, kCompositeSrcOver, 100, 1), 2);
  EXPECT_EQ(swComposite(st_, &r, &r, nullptr, dst_.pixels, 16, 16, kCompositeSrcOver, 100, 1), 1);
}

TEST_F(Compositing, TheProcessorWorksOnTheRectanglesPositions) {
  for (uint32_t x = 0; x < 16; ++x) {
    for (uint32_t y = 0; y < 4; ++y) {
      src_.at(x, y) = 0xFF000000u | (y * 16 + x);
      dst_.at(x, y) = 0xFF00FF00u;
    }
  }
  const Bcl2dmRect from{2, 1, 3, 2}, to{10, 0, 3, 2};
  ASSERT_EQ(swComposite(st_, &from, &to, src_.pixels, dst_.pixels, src_.pitch, dst_.pitch, kCompositeSrcOver, 256, 1),
            0);
  for (uint32_t y = 0; y < 4; ++y) {
    for (uint32_t x = 0; x < 16; ++x) {
      const bool inside = x >= 10 && x < 13 && y < 2;
      ASSERT_EQ(dst_.at(x, y), inside ? src_.at(x - 8, y + 1) : 0xFF00FF00u) << x << "," << y;
    }
  }
}

}  // namespace
