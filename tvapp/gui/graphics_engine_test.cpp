// The port's drawing operations on canvas bitmaps of the 2D layer's board:
// fills turned round and clipped, the two-pass blend and its alpha, lines
// in their clip, copies with negative sources and opacity through the
// temporary surface, frames and tiles, indexed bitmaps, text with 4-bit and
// 1-bit fonts and the software blend, justification, advance, extent and
// line wrapping.
#include "tvapp/gui/graphics_engine.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <set>
#include <string>

#include "gui_test_resources.h"
#include "platform/chip/models/video/engine2d_model.h"
#include "tvapp/graphics/bcl_draw.h"
#include "tvapp/gui/gui_testing.h"

namespace {

using guitest::PortBoard;
using guitest::printed;
using guitest::text;

using GraphicsEngine = PortBoard;

// The three colour channels of kBack differ from one another, so a blend result with swapped
// channels cannot pass the per-channel checks below.
constexpr uint32_t kBack = 0xFF204060, kRed = 0xFFE02010;

// A channel of a pixel.
int channel(uint32_t p, int shift) { return static_cast<int>((p >> shift) & 0xFF); }

TEST_F(GraphicsEngine, AReversedFillKeepsItsPixelsAndIsCutToTheClip) {
  GenBitmapRecord* b = canvas(32, 12, kBack);
  // The first corner is included and the second excluded, whichever is larger. With x1 = 10 and x2
  // = 5 the fill covers columns 6 to 10, five pixels, where 5 to 10 given in order would cover 5
  // to 9.
  GraphicsEngine_FillRect(b, nullptr, kRed, 10, 2, 5, 4, 0);
  for (int32_t x = 0; x < 32; ++x) {
    const bool in = x >= 6 && x <= 10;
    EXPECT_EQ(at(b, x, 2), in ? kRed : kBack) << x;
    EXPECT_EQ(at(b, x, 3), in ? kRed : kBack) << x;
    EXPECT_EQ(at(b, x, 4), kBack) << x;
  }
  // y reversed likewise: rows 7 and 8 of y1 = 8, y2 = 6.
  GraphicsEngine_FillRect(b, nullptr, kRed, 20, 8, 22, 6, 0);
  EXPECT_EQ(at(b, 20, 6), kBack);
  EXPECT_EQ(at(b, 20, 7), kRed);
  EXPECT_EQ(at(b, 21, 8), kRed);
  EXPECT_EQ(at(b, 22, 8), kBack);
  // The clip cuts it; a fill wholly outside makes no library call.
  const int32_t clip[4] = {25, -4, 28, 3};
  // The clip's negative top is cut to the bitmap as well, so this full-size fill leaves columns 25
  // to 27 of rows 0 to 2.
  GraphicsEngine_FillRect(b, clip, 0xFF0000FF, 0, 0, 32, 12, 0);
  EXPECT_EQ(at(b, 24, 0), kBack);
  EXPECT_EQ(at(b, 25, 0), 0xFF0000FFu);
  EXPECT_EQ(at(b, 27, 2), 0xFF0000FFu);
  EXPECT_EQ(at(b, 28, 2), kBack);
  EXPECT_EQ(at(b, 27, 3), kBack);
  // Waiting for the surface issues engine fills of its own. Their number is measured first with
  // nothing drawn, so that the comparison below sees what the clipped fill adds.
  chip::engine2d::reset_stats();
  gen_port_wait_surface(b->surface);
  const uint32_t fence = chip::engine2d::stats().fills;
  chip::engine2d::reset_stats();
  // Rows 5 to 11 do not meet the clip, which ends at row 3, so the intersection is empty.
  GraphicsEngine_FillRect(b, clip, 0xFF0000FF, 0, 5, 32, 12, 0);
  gen_port_wait_surface(b->surface);
  EXPECT_EQ(chip::engine2d::stats().fills, fence) << "only the synchronising read's own";
}

TEST_F(GraphicsEngine, AnOpaqueBlendIsOnePlainFillAndAlpha128TakesTheTwoPassBlend) {
  GenBitmapRecord* b = canvas(16, 4, kBack);
  // The engine's operations of a call and the synchronising read after it.
  auto operations = [&](auto call) {
    // This first wait finishes earlier drawing before the counters are cleared; without it, work
    // still pending could be counted against the call.
    gen_port_wait_surface(b->surface);
    chip::engine2d::reset_stats();
    call();
    gen_port_wait_surface(b->surface);
    const chip::engine2d::Stats s = chip::engine2d::stats();
    // Every kind of operation is added up, unknown ones too, so a call that reached its result by
    // another kind of operation would still change the total.
    return s.fills + s.copies + s.expansions + s.stretches + s.triangles + s.lines + s.unknown;
  };
  // An empty call gives the cost of the closing wait alone, which is subtracted or added in the
  // comparisons that follow.
  const uint32_t fence = operations([] {});
  EXPECT_EQ(operations([&] { GraphicsEngine_FillRect(b, nullptr, kRed, 0, 0, 4, 4, 1); }), fence + 1) << "one fill";
  EXPECT_EQ(at(b, 0, 0), kRed);
  constexpr uint32_t kHalf = 0x80FFFFFF;
  // One blended library fill of the rectangle, by hand.
  const uint32_t once = operations([&] {
                          // Blending is state of the shared port context, so it is switched off
                          // and the surface unbound again afterwards; otherwise later drawing
                          // would start from the state left here.
                          bclEnable(gen_port_context, kBclCapBlend);
                          bclBindSurface(gen_port_context, b->surface, kBclBindDraw, 0);
                          // The library takes a width and a height where the engine takes a second
                          // corner: 4, 0, 4, 4 here is the engine's 4, 0, 8, 4.
                          bclFillRect(gen_port_context, 4, 0, 4, 4);
                          bclBindSurface(gen_port_context, b->surface, kBclUnbind, 0);
                          bclDisable(gen_port_context, kBclCapBlend);
                        }) -
                        fence;
  // The fill by hand has already changed these pixels. They go back to kBack so that the colours
  // checked below come from one engine call, and the fill stays uncounted because the counters are
  // cleared after it.
  GraphicsEngine_FillRect(b, nullptr, kBack, 4, 0, 8, 4, 0);
  EXPECT_EQ(operations([&] { GraphicsEngine_FillRect(b, nullptr, kHalf, 4, 0, 8, 4, 1); }), fence + 2 * once)
      << "the same blended fill twice";
  // Colour channels halfway to white, the alpha composed (opaque stays opaque).
  const uint32_t p = at(b, 5, 1);
  EXPECT_EQ(p >> 24, 255u);
  // For red this is 32 + 223 x 128 / 255 = 32 + 111 = 143; green comes to 159 and blue to 175. The
  // tolerance of 1 allows for the engine's rounding.
  EXPECT_NEAR(channel(p, 16), 0x20 + (255 - 0x20) * 128 / 255, 1);
  EXPECT_NEAR(channel(p, 8), 0x40 + (255 - 0x40) * 128 / 255, 1);
  EXPECT_NEAR(channel(p, 0), 0x60 + (255 - 0x60) * 128 / 255, 1);
  // Over a transparent pixel the alpha becomes the source's.
  GraphicsEngine_FillRect(b, nullptr, 0, 8, 0, 16, 4, 0);
  // The area was just replaced by 0, alpha included, so composing adds nothing from below and the
  // result keeps the 128 of kHalf.
  GraphicsEngine_FillRect(b, nullptr, kHalf, 8, 0, 16, 4, 1);
  EXPECT_NEAR(channel(at(b, 9, 1), 24), 128, 1);
  EXPECT_EQ(GraphicsEngine_FillRect(b, nullptr, kHalf, 0, 0, 4, 4, 2), 1) << "another blend mode draws nothing";
  EXPECT_EQ(at(b, 0, 0), kRed);
}

TEST_F(GraphicsEngine, WithoutThePortContextNothingIsDrawn) {
  GenBitmapRecord* b = canvas(8, 8, kBack);
  BclContext* context = gen_port_context;
  // The pointer is global to the port, so it is saved and put back before the pixels are read.
  // Just the three drawing calls run without a context.
  gen_port_context = nullptr;
  const std::string out = printed([&] {
    GraphicsEngine_FillRect(b, nullptr, kRed, 0, 0, 8, 8, 0);
    GraphicsEngine_DrawLine(b, nullptr, kRed, 0, 0, 7, 7, 0);
    GraphicsEngine_CopyBitmap(b, nullptr, b, 0, 0, 1, 1, 2, 2, 0, 255);
  });
  gen_port_context = context;
  size_t reports = 0;
  // The first match must name the module's file; the later ones are found by the shorter beginning
  // of the message, each search starting one character past the last hit. The text has to equal
  // the printed report letter for letter.
  for (size_t p = out.find("Module not intiialized. Module graphics_engine.cpp"); p != std::string::npos;
       p = out.find("Module not intiialized.", p + 1)) {
    ++reports;
  }
  EXPECT_EQ(reports, 3u) << out;
  for (const uint32_t p : all(b)) ASSERT_EQ(p, kBack);
}

TEST_F(GraphicsEngine, ALineStaysInsideItsClip) {
  GenBitmapRecord* b = canvas(20, 20, kBack);
  const int32_t clip[4] = {5, 0, 15, 20};
  // The line crosses the whole bitmap, and the clip leaves columns 5 to 14, its right edge 15
  // being exclusive.
  GraphicsEngine_DrawLine(b, clip, kRed, 0, 10, 19, 10, 0);
  EXPECT_EQ(at(b, 4, 10), kBack);
  EXPECT_EQ(at(b, 5, 10), kRed);
  EXPECT_EQ(at(b, 14, 10), kRed);
  EXPECT_EQ(at(b, 15, 10), kBack);
  EXPECT_EQ(at(b, 10, 9), kBack);
  // A pixel outside the clip draws nothing; inside, one pixel.
  GraphicsEngine_DrawPixel(b, clip, 0xFF00FF00, 2, 2, 0);
  GraphicsEngine_DrawPixel(b, clip, 0xFF00FF00, 7, 2, 0);
  EXPECT_EQ(at(b, 2, 2), kBack);
  EXPECT_EQ(at(b, 7, 2), 0xFF00FF00u);
  EXPECT_EQ(at(b, 8, 2), kBack);
  // An outline: the border of the rectangle, its inside left.
  GraphicsEngine_DrawOutline(b, nullptr, 0xFF0000FF, 12, 12, 6, 17, 0);
  EXPECT_EQ(at(b, 7, 12), 0xFF0000FFu);
  EXPECT_EQ(at(b, 12, 16), 0xFF0000FFu);
  EXPECT_EQ(at(b, 9, 14), kBack);
}

// A source bitmap whose pixel (x, y) is 0xFF000000 | x << 8 | y.
GenBitmapRecord* numbered(PortBoard* board, int32_t w, int32_t h) {
  (void)board;
  // The bitmap is returned without being registered anywhere; callers pass it to keep.
  GenBitmapRecord* s = GenBitmap_Create(w, h, 0);
  uint32_t* p = nullptr;
  // The pixels are written by the processor, so drawing still pending on the surface has to finish
  // first or it could land on top of them.
  gen_port_wait_surface(s->surface);
  uint32_t address = 0;
  bclGetSurfaceAttribute(s->surface, kBclCpuAddress, &address);
  // The library reports the address as a 32-bit value, which is widened to pointer size before the
  // cast.
  p = reinterpret_cast<uint32_t*>(static_cast<uintptr_t>(address));
  for (int32_t y = 0; y < h; ++y) {
    // A row takes w + rowGap pixels in memory, so stepping by w alone would shear the picture
    // whenever the gap is not 0. The height must stay at 256 or less, or y would run into the bits
    // of x.
    for (int32_t x = 0; x < w; ++x) p[y * (w + s->rowGap) + x] = 0xFF000000u | static_cast<uint32_t>(x << 8 | y);
  }
  return s;
}

TEST_F(GraphicsEngine, ANegativeSourceXDrawsFurtherRightAndNarrower) {
  GenBitmapRecord* b = canvas(32, 8, kBack);
  GenBitmapRecord* s = keep(numbered(this, 16, 8));
  // The negative source start is moved to 0, and the destination and width follow by the same 3:
  // dx goes from 5 to 8 and the width from 10 to 7. Pixel (14, 4) is therefore source column 6,
  // row 3.
  GraphicsEngine_CopyBitmap(b, nullptr, s, 5, 1, -3, 0, 10, 4, 0, 255);
  EXPECT_EQ(at(b, 7, 1), kBack);
  EXPECT_EQ(at(b, 8, 1), 0xFF000000u) << "source column 0 at 5 + 3";
  EXPECT_EQ(at(b, 14, 4), 0xFF000603u) << "7 columns wide";
  EXPECT_EQ(at(b, 15, 1), kBack);
  EXPECT_EQ(at(b, 8, 5), kBack);
  // A clip moves the source with the destination's edge.
  const int32_t clip[4] = {20, 0, 32, 8};
  // The clip takes 2 columns off the left, so destination column 20 shows source column 20 - 18 =
  // 2. On the right the copy would reach column 33 and is cut after 31, which shows source column
  // 13 (0x0D).
  GraphicsEngine_CopyBitmap(b, clip, s, 18, 0, 0, 0, 16, 8, 0, 255);
  EXPECT_EQ(at(b, 20, 0), 0xFF000200u);
  EXPECT_EQ(at(b, 31, 7), 0xFF000D07u);
}

TEST_F(GraphicsEngine, CopiesWithOpacity) {
  GenBitmapRecord* b = canvas(40, 4, kBack);
  GenBitmapRecord* s = canvas(8, 4, 0x80FF0000);
  GraphicsEngine_CopyBitmap(b, nullptr, s, 0, 0, 0, 0, 8, 4, 0, 0);
  EXPECT_EQ(at(b, 1, 1), 0x80FF0000u) << "blend 0 copies whatever the opacity";
  GraphicsEngine_CopyBitmap(b, nullptr, s, 10, 0, 0, 0, 8, 4, 1, 0);
  EXPECT_EQ(at(b, 11, 1), kBack) << "blend 1 at opacity 0 draws nothing";
  // At opacity 255 the source's own alpha of 128 applies unchanged, which takes red to 32 + 111 =
  // 143.
  GraphicsEngine_CopyBitmap(b, nullptr, s, 20, 0, 0, 0, 8, 4, 1, 255);
  const uint32_t full = at(b, 21, 1);
  EXPECT_EQ(full >> 24, 255u);
  EXPECT_NEAR(channel(full, 16), 0x20 + (255 - 0x20) * 128 / 255, 1);
  // Opacity multiplies the source alpha: 128 x 128 / 255 is about 64, so red becomes 32 + 223 x 64
  // / 255 = 87. The tolerance is 2 because the scaling rounds as well as the composing.
  GraphicsEngine_CopyBitmap(b, nullptr, s, 30, 0, 0, 0, 8, 4, 1, 128);
  const uint32_t half = at(b, 31, 1);
  EXPECT_EQ(half >> 24, 255u);
  EXPECT_NEAR(channel(half, 16), 0x20 + (255 - 0x20) * 64 / 255, 2) << "the source alpha halved";
  // Scaling the alpha must not touch the caller's bitmap, which may be drawn again at another
  // opacity.
  EXPECT_EQ(at(s, 0, 0), 0x80FF0000u) << "the source stays";
}

TEST_F(GraphicsEngine, FramesAndTilesOfAMultiFrameBitmap) {
  GenBitmapRecord* b = canvas(40, 20, kBack);
  GenBitmapRecord* s = keep(numbered(this, 12, 8));
  s->frameWidth = 4;  // three columns of frames, two rows
  s->frameHeight = 4;
  // Frames are numbered along the rows. With three columns, frame 4 is at column 4 % 3 = 1 and row
  // 4 / 3 = 1, so it starts at source pixel (4, 4). The requested 10 x 10 is cut to the 4 x 4
  // frame so that neighbouring frames do not show.
  GraphicsEngine_CopyFrame(b, nullptr, s, 4, 0, 0, 0, 0, 10, 10, 0, 255);
  EXPECT_EQ(at(b, 0, 0), 0xFF000404u) << "frame 4: column 1, row 1";
  EXPECT_EQ(at(b, 3, 3), 0xFF000707u);
  EXPECT_EQ(at(b, 4, 0), kBack) << "cut to the frame";
  EXPECT_EQ(at(b, 0, 4), kBack);
  // Tiles of frame 2 from (10, 2) over 9 x 6, cut by the clip.
  const int32_t clip[4] = {0, 0, 17, 20};
  // Frame 2 starts at source column 8, row 0. Tiles start at x = 10, 14 and 18 and at y = 2 and 6;
  // the area ends before x = 19 and y = 8, and the clip removes columns 17 and 18. Pixel (16, 7)
  // is thus column 8 + 2, row 1 of the source.
  GraphicsEngine_TileFrame(b, clip, s, 2, 10, 2, 0, 0, 9, 6, 4, 4, 0, 255);
  EXPECT_EQ(at(b, 10, 2), 0xFF000800u);
  EXPECT_EQ(at(b, 14, 2), 0xFF000800u) << "the next tile";
  EXPECT_EQ(at(b, 13, 5), 0xFF000B03u);
  EXPECT_EQ(at(b, 16, 7), 0xFF000A01u) << "the second row of tiles";
  EXPECT_EQ(at(b, 17, 2), kBack) << "the clip";
  EXPECT_EQ(at(b, 12, 8), kBack) << "the area's bottom";
  EXPECT_EQ(at(b, 9, 2), kBack);
  // Opacity 0 tiles nothing in either mode.
  for (const uint32_t blend : {0u, 1u}) GraphicsEngine_TileFrame(b, nullptr, s, 0, 20, 10, 0, 0, 8, 8, 4, 4, blend, 0);
  // This pixel lies in the first tile. Opacity is honoured here even in blend mode 0, unlike
  // GraphicsEngine_CopyBitmap, which ignores it in that mode.
  EXPECT_EQ(at(b, 21, 11), kBack);
}

TEST_F(GraphicsEngine, IndexedBitmapsAreDrawnThroughTheirPalettes) {
  GenBitmapRecord* b = canvas(8, 2, 0xFF000000);
  GenIndexedBitmap* s = GenBitmap_CreateIndexed(4, 1);
  const uint32_t palette[4] = {0xFF112233, 0x00FFFFFF, 0x80FFFFFF, 0xFFFFFFFF};
  GenBitmap_SetPalette(s, palette, 0, 4);
  uint8_t* px = GenBitmap_LockIndexed(s);
  // Each pixel holds its own column as index, so column i of a copy shows palette entry i.
  for (uint8_t i = 0; i < 4; ++i) px[i] = i;
  GraphicsEngine_CopyIndexed(b, nullptr, s, 0, 0, 0, 0, 4, 1, 0, 255);
  // The second copy goes to row 1 from column 4 on, clear of the first, so the same entries can be
  // checked in both modes.
  GraphicsEngine_CopyIndexed(b, nullptr, s, 4, 1, 0, 0, 4, 1, 1, 255);
  EXPECT_EQ(at(b, 0, 0), 0xFF112233u);
  EXPECT_EQ(at(b, 1, 0), 0x00FFFFFFu) << "blend 0 takes the entry";
  EXPECT_EQ(at(b, 5, 1), 0xFF000000u) << "alpha 0 leaves the pixel";
  EXPECT_EQ(at(b, 6, 1), 0xFF7F7F7Fu) << "each channel 0 + floor(255 x 128 / 256)";
  // Entry 3 must arrive exactly. The formula of the line above would give floor(255 x 255 / 256) =
  // 254, so an alpha of 255 has to yield the full colour.
  EXPECT_EQ(at(b, 7, 1), 0xFFFFFFFFu);
  GenBitmap_DestroyIndexed(s);
}

TEST_F(GraphicsEngine, TextInBlendOneOverTransparentAtCoverage128) {
  // A 1-bit font with a colour of alpha 128: every covered pixel has coverage alpha 128.
  GenFontRecord* f = open(kMonoFont);
  // The colour channels move halfway from kUnder to kColour even though kUnder has alpha 0, for
  // example red 32 + floor(223 x 128 / 256) = 143 = 0x8F. The destination's alpha does not weight
  // its colour.
  constexpr uint32_t kUnder = 0x00204060, kColour = 0x80FF8040;
  GenBitmapRecord* b = canvas(40, 30, kUnder);
  const std::vector<uint16_t> s = text("H");
  GraphicsEngine_DrawText(b, nullptr, 5, 22, f, s.data(), 0, 0, kColour, 1);
  // This takes a reference to the glyph, given back by GenFont_ReleaseGlyph at the end, to learn
  // which pixels the drawing should have covered.
  GenGlyph* g = GenFont_GetGlyph(f, 'H');
  ASSERT_NE(g, nullptr);
  uint32_t covered = 0;
  for (int32_t y = 0; y < 30; ++y) {
    for (int32_t x = 0; x < 40; ++x) {
      // The glyph's top left corner is the pen position (5, 22) plus its offsets, so subtracting
      // both turns a canvas pixel into a position in the glyph.
      const int32_t gx = x - 5 - g->xOffset, gy = y - 22 - g->yOffset;
      // The bounds are tested before the coverage is read, which keeps the index inside the
      // glyph's width x height bytes.
      const bool ink =
          gx >= 0 && gy >= 0 && gx < g->width && gy < g->height && GenGlyph_Coverage(g)[gy * g->width + gx];
      const uint32_t want = ink ? 0x7F8F6050u : kUnder;  // alpha 127, 0x20 + 111, 0x40 + 32, 0x60 - 16
      ASSERT_EQ(at(b, x, y), want) << x << "," << y;
      covered += ink;
    }
  }
  // Without this, a glyph with no ink would pass the loop above with nothing but background
  // compared.
  EXPECT_GT(covered, 20u);
  GenFont_ReleaseGlyph(g);
}

TEST_F(GraphicsEngine, AnOpaqueOneBitTextSetsItsPixelsAndLeavesTheOthers) {
  GenFontRecord* f = open(kMonoFont);
  GenBitmapRecord* b = canvas(60, 30, kBack);
  const std::vector<uint16_t> s = text("x#");
  GraphicsEngine_DrawText(b, nullptr, 2, 20, f, s.data(), 0, 0, 0xFFFFFF00, 1);
  uint32_t set = 0;
  for (const uint32_t p : all(b)) {
    // One-bit coverage with an opaque colour leaves no intermediate values: a pixel is either the
    // text colour or untouched.
    ASSERT_TRUE(p == kBack || p == 0xFFFFFF00u) << std::hex << p;
    set += p == 0xFFFFFF00u;
  }
  EXPECT_GT(set, 30u);
}

TEST_F(GraphicsEngine, FourBitTextInPlainModeTakesTheCoverageTable) {
  GenFontRecord* f = open(kBookFont);
  GenBitmapRecord* b = canvas(60, 30, kBack);
  const std::vector<uint16_t> s = text("O");
  // The colour's alpha is 240 = 15 x 16, so the 4-bit coverages 0 to 15 map to whole alphas in
  // steps of 16. Blend mode 0 stores that alpha with the plain text colour instead of composing.
  GraphicsEngine_DrawText(b, nullptr, 2, 22, f, s.data(), 0, 0, 0xF0102030, 0);
  std::set<uint32_t> alphas;
  for (const uint32_t p : all(b)) {
    if (p == kBack) continue;
    EXPECT_EQ(p & 0xFFFFFF, 0x102030u);
    alphas.insert(p >> 24);
  }
  // Several different alphas show that partial coverage reached the bitmap, which a one-bit
  // rendering could not produce.
  EXPECT_GT(alphas.size(), 3u);
  for (const uint32_t a : alphas) EXPECT_EQ(a % 16, 0u) << a << ": i x (240 / 15)";
  EXPECT_TRUE(alphas.count(240)) << "full coverage";
}

TEST_F(GraphicsEngine, JustifyingPutsTheExtraAfterTheSpaces) {
  GenFontRecord* f = open(kBookFont);
  auto advance = [&](const char* s) {
    const std::vector<uint16_t> t = text(s);
    return GraphicsEngine_TextAdvance(f, t.data(), 0, 0);
  };
  // "a b" 10 pixels wider: all 10 after the space.
  GenBitmapRecord* justified = canvas(120, 30, kBack);
  GenBitmapRecord* placed = canvas(120, 30, kBack);
  const std::vector<uint16_t> ab = text("a b");
  GraphicsEngine_DrawTextJustified(justified, nullptr, 4, 22, advance("a b") + 10, f, ab.data(), 0, 0, kRed, 1);
  const std::vector<uint16_t> a = text("a"), bb = text("b");
  GraphicsEngine_DrawText(placed, nullptr, 4, 22, f, a.data(), 0, 0, kRed, 1);
  // The second letter's pen is where plain text would put it, advance("a ") past the start, plus
  // the whole extra of 10.
  GraphicsEngine_DrawText(placed, nullptr, 4 + advance("a ") + 10, 22, f, bb.data(), 0, 0, kRed, 1);
  EXPECT_EQ(all(justified), all(placed));
  // 10 over three spaces: 3, 3 and 4.
  GenBitmapRecord* three = canvas(200, 30, kBack);
  GenBitmapRecord* by_hand = canvas(200, 30, kBack);
  const std::vector<uint16_t> s = text("i i i i");
  GraphicsEngine_DrawTextJustified(three, nullptr, 0, 22, advance("i i i i") + 10, f, s.data(), 0, 0, kRed, 1);
  const std::vector<uint16_t> i = text("i");
  const int32_t step = advance("i ");
  int32_t x = 0;
  // The first letter has no space before it, hence the 0. The three gaps then add 3, 3 and 4, the
  // last taking what the division leaves over, so the line ends exactly at the target width.
  for (const int32_t extra : {0, 3, 3, 4}) {
    x += extra;
    GraphicsEngine_DrawText(by_hand, nullptr, x, 22, f, i.data(), 0, 0, kRed, 1);
    x += step;
  }
  EXPECT_EQ(all(three), all(by_hand));
  // A target narrower than the text adds nothing.
  GenBitmapRecord* narrow = canvas(120, 30, kBack);
  GenBitmapRecord* natural = canvas(120, 30, kBack);
  // The width of 3 is less than the text needs; the surplus would be negative, and letters must
  // not be pulled together.
  GraphicsEngine_DrawTextJustified(narrow, nullptr, 4, 22, 3, f, ab.data(), 0, 0, kRed, 1);
  GraphicsEngine_DrawText(natural, nullptr, 4, 22, f, ab.data(), 0, 0, kRed, 1);
  EXPECT_EQ(all(narrow), all(natural));
}

TEST_F(GraphicsEngine, AdvanceAndExtentFollowTheCountRules) {
  GenFontRecord* f = open(kBookFont);
  const std::vector<uint16_t> s = text("Hello");
  const int32_t whole = GraphicsEngine_TextAdvance(f, s.data(), 0, 0);
  EXPECT_GT(whole, 40);
  EXPECT_EQ(GraphicsEngine_TextAdvance(f, s.data(), 0, 99), whole) << "stops at the terminating 0";
  // The pieces "el", "lo" and "H" add up to the whole word, so a character's advance does not
  // depend on its neighbours. The middle call also combines a start index with a count of 0.
  EXPECT_EQ(GraphicsEngine_TextAdvance(f, s.data(), 1, 2) + GraphicsEngine_TextAdvance(f, s.data(), 3, 0) +
                GraphicsEngine_TextAdvance(f, s.data(), 0, 1),
            whole);
  EXPECT_EQ(GraphicsEngine_TextAdvance(nullptr, s.data(), 0, 0), 0);
  EXPECT_EQ(GraphicsEngine_TextAdvance(f, nullptr, 0, 0), 0);
  int32_t r[4] = {};
  EXPECT_EQ(GraphicsEngine_TextExtent(f, s.data(), 0, 0, r), 0);
  EXPECT_GE(r[0], 0);
  // y grows downwards from the baseline, so ink above it has a negative top.
  EXPECT_LT(r[1], -10) << "ink above the baseline";
  // The right edge is that of the ink, not of the advance, and the two may differ by a few pixels
  // either way.
  EXPECT_LE(r[2], whole + 2);
  EXPECT_GT(r[2], whole - 6);
  const std::vector<uint16_t> none = text("");
  // An empty string counts as success. The box comes back inverted, left greater than right, so a
  // caller has to check for that before computing a width from it.
  EXPECT_EQ(GraphicsEngine_TextExtent(f, none.data(), 0, 0, r), 0);
  EXPECT_EQ(r[0], 65535);
  EXPECT_EQ(r[1], 65535);
  EXPECT_EQ(r[2], -65535);
  EXPECT_EQ(r[3], -65535);
  // A drawn count of 0 runs to the terminating 0.
  GenBitmapRecord* counted = canvas(120, 30, kBack);
  GenBitmapRecord* to_end = canvas(120, 30, kBack);
  GraphicsEngine_DrawText(counted, nullptr, 2, 22, f, s.data(), 0, 5, kRed, 1);
  GraphicsEngine_DrawText(to_end, nullptr, 2, 22, f, s.data(), 0, 0, kRed, 1);
  EXPECT_EQ(all(counted), all(to_end));
  // A glyph that cannot be rendered is reported and the pen stays.
  const std::vector<uint16_t> odd = {'H', 0x200, 'i', 0};
  GenFontRecord* mixed = nullptr;
  // Whatever opening this font prints is captured here and dropped, so that the output examined
  // below comes from the measuring alone.
  printed([&] { mixed = open(kMixedFont); });
  std::string out = printed([&] {
    // Code 0x200 contributes no advance, so the three characters measure the same as "Hi" in the
    // book font.
    EXPECT_EQ(GraphicsEngine_TextAdvance(mixed, odd.data(), 0, 0),
              GraphicsEngine_TextAdvance(f, text("Hi").data(), 0, 0));
  });
  EXPECT_NE(out.find("Operation failed."), std::string::npos) << out;
}

// The lines of a wrapped text as {consumed, characters}.
std::vector<std::pair<int, std::string>> lines_of(const uint16_t* w) {
  std::vector<std::pair<int, std::string>> out;
  // The first value is the line count, so the first line record starts one further on.
  const uint16_t* r = w + 1;
  for (uint16_t i = 0; i < w[0]; ++i) {
    std::string chars;
    // A record's length includes its two leading values, so the characters run from index 2 to
    // r[0] - 1. The line "one" followed by a space is 5, 4, 'o', 'n', 'e': length 5, 4 characters
    // consumed, the space counted but not stored.
    for (uint16_t k = 2; k < r[0]; ++k) chars += static_cast<char>(r[k]);
    out.emplace_back(r[1], chars);
    r += r[0];
  }
  // With no lines, r still points just behind the count, so the terminator is expected there too.
  EXPECT_EQ(*r, 0) << "the terminating 0";
  return out;
}

TEST_F(GraphicsEngine, WrappingBreaksAfterSpacesAndBetweenCharacters) {
  GenFontRecord* f = open(kBookFont);
  // The temporary vector from text(s) lives until the end of the full expression, so its data
  // stays valid for the call; a pointer kept beyond it would dangle.
  auto advance = [&](const char* s) { return GraphicsEngine_TextAdvance(f, text(s).data(), 0, 0); };
  using Lines = std::vector<std::pair<int, std::string>>;
  struct Case {
    const char* s;
    int32_t width;
    int32_t height;
    Lines want;
  };
  // This width holds "one tw" but not "one two", so the break has to go back to the last space
  // instead of splitting the second word.
  const int32_t six = advance("one tw"), big = 10000;
  // Spaces at a break, or before a newline, are consumed but not stored: "ab  \n" consumes 5 and
  // stores "ab\n". A character wider than the limit ends the wrapping, leaving out the rest of the
  // text. Height 0 gives no line, while height 1 still gives one, though the line is taller than
  // that.
  const Case cases[] = {
      {"one two", six, big, {{4, "one"}, {3, "two"}}},
      {"one two", advance("one two"), big, {{7, "one two"}}},
      {"abcdefgh", advance("abc"), big, {{3, "abc"}, {3, "def"}, {2, "gh"}}},
      {"ab\ncd", big, big, {{3, "ab\n"}, {2, "cd"}}},
      {"ab  \n\ncd", big, big, {{5, "ab\n"}, {1, "\n"}, {2, "cd"}}},
      {"Wide", advance("W") - 1, big, {}},
      {"i W", advance("i "), big, {{2, "i"}}},
      {"one two", six, 0, {}},
      {"one two three", advance("one "), 1, {{4, "one"}}},
      {"", 100, big, {}},
  };
  for (const Case& c : cases) {
    const std::vector<uint16_t> s = text(c.s);
    uint16_t* w = GraphicsEngine_WrapText(f, s.data(), 0, c.width, c.height);
    // Even a result without lines is an allocated buffer that the caller has to free.
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(lines_of(w), c.want) << c.s << " in " << c.width;
    GraphicsEngine_FreeWrappedText(w);
  }
  // From a start index.
  const std::vector<uint16_t> s = text("xx one two");
  // The consumed counts are relative to the start index, so the result equals that of "one two" on
  // its own.
  uint16_t* w = GraphicsEngine_WrapText(f, s.data(), 3, six, big);
  EXPECT_EQ(lines_of(w), (Lines{{4, "one"}, {3, "two"}}));
  GraphicsEngine_FreeWrappedText(w);
  // Freeing null is reported as an invalid parameter, and the call returns.
  const std::string out = printed([] { GraphicsEngine_FreeWrappedText(nullptr); });
  EXPECT_NE(out.find("Invalid parameter"), std::string::npos);
}

}  // namespace
