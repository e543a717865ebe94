// Glyph blits: the text colour by coverage into the scratch surface, the
// blend over what is there, the levels of an 8-bit surface, and glyphs
// that reach past the surface's edges.
#include "tvapp/graphics/glyph_blit.h"

#include <gtest/gtest.h>

#include <vector>

#include "tvapp/graphics/graphics_testing.h"

namespace {

using graphicstest::GraphicsBoard;
using graphicstest::Surface;

// A 4-bit glyph from rows of coverage values.
struct Grey {
  std::vector<uint8_t> bytes;
  BclGlyph glyph;
  // Packs two coverages to a byte, the even column in the high nibble. An odd width leaves the
  // last low nibble zero: the row {15, 0, 8} becomes the bytes F0 80 with a pitch of 2.
  Grey(uint32_t width, const std::vector<std::vector<uint8_t>>& rows) {
    const uint32_t pitch = (width + 1) / 2;
    bytes.assign(pitch * rows.size(), 0);
    for (size_t y = 0; y < rows.size(); ++y) {
      for (uint32_t x = 0; x < width; ++x) {
        const uint8_t c = rows[y][x] & 0xF;
        bytes[y * pitch + x / 2] |= x & 1 ? c : c << 4;
      }
    }
    // The glyph points into this object's own bytes, so it is good only while the object lives,
    // and a copy would still point at the first one's buffer.
    glyph = {bytes.data(), pitch, width, static_cast<uint32_t>(rows.size()), 4};
  }
};

// Gives each test a small target surrounded by guard pixels, an engine state and a context that
// ties them together. The base class has to be set up first, since the surface and the state come
// from it.
class GlyphBlit : public GraphicsBoard {
 protected:
  void SetUp() override {
    GraphicsBoard::SetUp();
    // A 16 x 8 scratch surface inside a block of 32 x 16 pixels: the rest
    // is a guard band nothing may touch.
    block_ = new_surface(32, 16, kGuard);
    for (uint32_t y = 0; y < 8; ++y) {
      for (uint32_t x = 0; x < 16; ++x) block_.at(x, y) = kOld;
    }
    ctx_.engine = new_state();
    // The pitch is the whole block's while width and height are the inner 16 x 8. A blit that
    // ignored the clip to the right or below would therefore land in the guard pixels and be seen.
    ctx_.scratch = {block_.pixels, block_.pitch, 16, 8, 32};
    // A 32-bit draw surface sends glyphBlit down the scratch path; the 8-bit test puts its own
    // surface here.
    ctx_.draw = ctx_.scratch;
    ctx_.textColor = 0xC0336699;
  }
  static constexpr uint32_t kGuard = 0x5A5A5A5A;
  static constexpr uint32_t kOld = 0x80FF0000;
  Surface block_;
  BclGlyphContext ctx_{};
};

TEST_F(GlyphBlit, FullCoverageIsTheTextColourAndNoCoverageWritesNothing) {
  const Grey g(3, {{15, 0, 8}});
  ASSERT_EQ(glyphBlit(&ctx_, &g.glyph, 2, 1, 0, 0), 0);
  EXPECT_EQ(block_.at(2, 1), 0xC0336699u) << "coverage 15";
  EXPECT_EQ(block_.at(3, 1), kOld) << "coverage 0";
  EXPECT_EQ(block_.at(4, 1), 0x66336699u) << "coverage 8: alpha 192 x 8 / 15";
  EXPECT_EQ(block_.at(1, 1), kOld);
}

TEST_F(GlyphBlit, BlendOverMixesWithThePixelThere) {
  ctx_.textColor = 0xFF0000FF;
  // e = 10 x 128, t = 5 x 255, f = 2555: red 1280 x 255 / f, blue 1275 x 255 / f, alpha f / 15.
  EXPECT_EQ(glyphShade(&ctx_, 5, 0, 1, 0x80FF0000), 0xAA7F007Fu);
  EXPECT_EQ(glyphShade(&ctx_, 5, 1, 0, 0x80FF0000), 0xAA7F007Fu) << "opaque blends the same way";
  // Without a flag the old pixel has no part: alpha is 255 x 5 / 15 = 85, or 55, and the colour is
  // left unscaled.
  EXPECT_EQ(glyphShade(&ctx_, 5, 0, 0, 0x80FF0000), 0x550000FFu) << "no flag: the text colour at 5/15";
  EXPECT_EQ(glyphShade(&ctx_, 15, 0, 1, 0x80FF0000), 0xFF0000FFu) << "full coverage leaves nothing of the old";
  EXPECT_EQ(glyphShade(&ctx_, 5, 0, 1, 0x00FF0000), 0x550000FFu) << "a transparent old pixel";
  const Grey g(1, {{5}});
  ASSERT_EQ(glyphBlit(&ctx_, &g.glyph, 0, 0, 0, 1), 0);
  EXPECT_EQ(block_.at(0, 0), 0xAA7F007Fu);
}

TEST_F(GlyphBlit, AOneBitGlyphSetsItsBitsInTheTextColour) {
  const uint8_t bits[2] = {0xA0, 0x01};  // 1 0 1 0 0 0 0 0 | 0 0 0 0 0 0 0 1
  // One byte per row, two rows of eight pixels.
  const BclGlyph g{bits, 1, 8, 2, 1};
  ASSERT_EQ(glyphBlit(&ctx_, &g, 4, 3, 0, 0), 0);
  for (uint32_t x = 0; x < 8; ++x) {
    EXPECT_EQ(block_.at(4 + x, 3), x == 0 || x == 2 ? 0xC0336699u : kOld) << x;
    EXPECT_EQ(block_.at(4 + x, 4), x == 7 ? 0xC0336699u : kOld) << x;
  }
}

TEST_F(GlyphBlit, AGlyphPastTheEdgesWritesNoPixelOutsideTheSurface) {
  const std::vector<uint8_t> full(8, 15);
  const Grey g(8, std::vector<std::vector<uint8_t>>(8, full));
  const struct {
    // The first three places cross an edge and leave part of the glyph visible: at (12, -3),
    // columns 12 to 15 of rows 0 to 4. The other four lie wholly outside, three of them just
    // touching an edge, where an off-by-one in the clip would show.
    int32_t x, y;
  } places[] = {{12, -3}, {-5, 5}, {14, 6}, {-8, 0}, {16, 0}, {0, 8}, {-20, -20}};
  for (const auto& p : places) ASSERT_EQ(glyphBlit(&ctx_, &g.glyph, p.x, p.y, 0, 0), 0);
  for (uint32_t y = 0; y < 16; ++y) {
    for (uint32_t x = 0; x < 32; ++x) {
      if (x >= 16 || y >= 8) {
        ASSERT_EQ(block_.at(x, y), kGuard) << "outside at " << x << "," << y;
        continue;
      }
      // The expected picture is built from the places themselves, independently of the clipping
      // code. Full coverage without blending makes a covered pixel exactly the text colour.
      bool covered = false;
      for (const auto& p : places) {
        covered |= static_cast<int32_t>(x) >= p.x && static_cast<int32_t>(x) < p.x + 8 &&
                   static_cast<int32_t>(y) >= p.y && static_cast<int32_t>(y) < p.y + 8;
      }
      ASSERT_EQ(block_.at(x, y), covered ? 0xC0336699u : kOld) << x << "," << y;
    }
  }
}

TEST_F(GlyphBlit, AnEightBitSurfaceTakesTheLevelOfItsShift) {
  std::vector<uint8_t> pixels(16 * 4, 0x77);
  ctx_.draw = {pixels.data(), 16, 16, 4, 8};
  ctx_.backColor = 0x20;
  ctx_.color = 0xE0;
  const Grey g(3, {{9, 0, 15}});
  struct Case {
    uint32_t shift;
    uint8_t at9, at15;
  };
  // clang-format off
  const Case cases[] = {{4, 0x20 + 9, 0x20 + 15}, {5, 0x20 + 4, 0x20 + 7}, {8, 0x20, 0x20}, {2, 0x20, 0x20},
                        {0, 0xE0, 0xE0}};
  // clang-format on
  for (const Case& c : cases) {
    // Refilled for each case, so that the untouched middle pixel and the two written ones cannot
    // pass on an earlier case's values.
    std::fill(pixels.begin(), pixels.end(), 0x77);
    ctx_.glyphLevelShift = c.shift;
    ASSERT_EQ(glyphBlit(&ctx_, &g.glyph, 1, 2, 0, 0), 0);
    EXPECT_EQ(pixels[2 * 16 + 1], c.at9) << "shift " << c.shift;
    EXPECT_EQ(pixels[2 * 16 + 2], 0x77) << "coverage 0 is not written";
    EXPECT_EQ(pixels[2 * 16 + 3], c.at15) << "shift " << c.shift;
  }
  ctx_.glyphLevelShift = 4;
  ASSERT_EQ(glyphBlit(&ctx_, &g.glyph, 1, 2, 1, 0), 0);
  EXPECT_EQ(pixels[2 * 16 + 2], 0x20) << "opaque writes coverage 0 as the background";
  EXPECT_EQ(block_.at(1, 2), kOld) << "the scratch surface is not used for an 8-bit target";
}

TEST_F(GlyphBlit, TheEngineIsFinishedBeforeTheOldPixelsAreRead) {
  // A fill queued on the context's engine state, not submitted: the blend
  // over must see its colour.
  const Bcl2dmSurfaceDesc d = block_.desc();
  ASSERT_EQ(bcl2dmSetDestination(ctx_.engine, &d), 0);
  ASSERT_EQ(bcl2dmSetFillColor(ctx_.engine, 0xFF00FF00), 0);
  const Bcl2dmRect r{0, 0, 4, 4};
  ASSERT_EQ(bcl2dmFillRect(ctx_.engine, &r, 0), 0);
  const Grey g(1, {{6}});
  ASSERT_EQ(glyphBlit(&ctx_, &g.glyph, 1, 1, 0, 1), 0);
  // The expected blend starts from the queued fill's green. Had the blit read the surface too
  // early, it would have mixed with kOld and given another value.
  EXPECT_EQ(block_.at(1, 1), glyphShade(&ctx_, 6, 0, 1, 0xFF00FF00));
  // The glyph covers only (1, 1), so this pixel shows the fill by itself.
  EXPECT_EQ(block_.at(0, 0), 0xFF00FF00u);
  EXPECT_EQ(glyphBlit(nullptr, &g.glyph, 0, 0, 0, 0), 2);
  EXPECT_EQ(glyphBlit(&ctx_, nullptr, 0, 0, 0, 0), 1);
  // The bitmap pointer is valid here, so the depth of 2 alone causes the refusal.
  const BclGlyph two_bits{g.bytes.data(), 1, 1, 1, 2};
  EXPECT_EQ(glyphBlit(&ctx_, &two_bits, 0, 0, 0, 0), 1);
}

}  // namespace
