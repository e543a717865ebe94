// The 2D library's rendering state and drawing calls on the chip model's
// engine: the state rules, draw modes, wide stretches in strips, banded
// clears, line widths, read-back after the queued work, shapes, single
// pixels, software compositing's refusals and the fixed-point functions.
#include "tvapp/graphics/bcl_draw.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "platform/chip/chip.h"
#include "platform/chip/models/video/engine2d_model.h"
#include "tvapp/chiplib/display/base/hwl_disp.h"
#include "tvapp/chiplib/overlay/hwl_ovl.h"
#include "tvapp/chiplib/overlay/ovl_api.h"
#include "tvapp/graphics/bcl_2dm_context.h"
#include "tvapp/graphics/bcl_internal.h"
#include "tvapp/graphics/graphics_testing.h"

namespace {

using graphicstest::colour_format;
using graphicstest::GraphicsBoard;
using graphicstest::size_attributes;

// Opaque black and opaque white differ in every colour channel, so a pixel that was drawn cannot
// be mistaken for one that was not.
constexpr uint32_t kBack = 0xFF000000;
constexpr uint32_t kInk = 0xFFFFFFFF;

// Starts every test with a 64 x 48 ARGB surface bound for both reading and drawing, cleared to
// kBack, and with kInk as the drawing colour. Bindings, capabilities and modes last until changed,
// so a test that goes through several cases has to clear or reset what the previous case left.
class BclDraw : public GraphicsBoard {
 protected:
  void SetUp() override {
    GraphicsBoard::SetUp();
    c_ = new_context();
    ASSERT_NE(c_, nullptr);
    // The engine's side of the same context, which lets tests look at stored codes and registers
    // that the getters translate or do not report.
    e_ = bcl2dmContextOf(c_);
    surface_ = argb(64, 48);
    ASSERT_EQ(bclBindSurface(c_, surface_, kBclBindReadDraw, 0), 0);
    ASSERT_EQ(bclClear(c_, kBack), 0);
    ASSERT_EQ(bclSetColor(c_, kInk), 0);
  }
  uint32_t argb(uint32_t width, uint32_t height, int* result = nullptr) {
    return new_bcl_surface(c_, colour_format(kBclArgb8888), size_attributes(width, height, 0), result);
  }
  // Reads through the library, one pixel per call. Surface 0 stands for the fixture's own surface,
  // even while another one is bound.
  uint32_t at(int32_t x, int32_t y, uint32_t surface = 0) {
    uint32_t p = 0;
    EXPECT_EQ(bclGetPixel(c_, surface ? surface : surface_, x, y, &p), 0);
    return p;
  }
  // The inked pixels of the bound surface, as rows of '#' and '.'.
  std::vector<std::string> picture(int32_t x0, int32_t y0, int32_t x1, int32_t y1) {
    std::vector<std::string> rows;
    for (int32_t y = y0; y <= y1; ++y) {
      std::string r;
      // Only the exact ink colour counts, so a blended or otherwise altered pixel shows as '.'
      // like the background.
      for (int32_t x = x0; x <= x1; ++x) r += at(x, y) == kInk ? '#' : '.';
      rows.push_back(r);
    }
    return rows;
  }
  BclContext* c_ = nullptr;
  Bcl2dmContext* e_ = nullptr;
  uint32_t surface_ = 0;
};

TEST_F(BclDraw, BlendingExcludesTheCompareAndDestinationReadingLogicOps) {
  // Only the mode is set and the capability stays off, which shows that the rule goes by the
  // stored mode.
  ASSERT_EQ(bclCompareFunc(c_, 2, 0x123), 0);
  EXPECT_EQ(e_->caps[kBclCapCompare], 0u);
  EXPECT_EQ(bclBlendFunc(c_, 4, 1), kBclNotSupported) << "compare mode 2, though capability 4 is off";
  // 9 is no valid index, so the checks below cannot pass unless the getter really wrote both
  // values.
  uint32_t s = 9, d = 9;
  ASSERT_EQ(bclGetBlendFunc(c_, &s, &d), 0);
  EXPECT_EQ(s, 1u);
  EXPECT_EQ(d, 7u) << "the old blend (one, zero) kept";
  // Turning the compare off is what makes the same blend acceptable on the next line.
  ASSERT_EQ(bclCompareFunc(c_, 4, 0x123), 0);
  ASSERT_EQ(bclBlendFunc(c_, 4, 1), 0);
  ASSERT_EQ(bclGetBlendFunc(c_, &s, &d), 0);
  EXPECT_EQ(s, 4u);
  EXPECT_EQ(d, 1u);
  EXPECT_EQ(e_->blendSrc, kBlendSrcAlpha);
  EXPECT_EQ(e_->blendDst, kBlendOneMinusSrcAlpha);
  // With that blend: no compare but off, no op that reads the destination.
  EXPECT_EQ(bclCompareFunc(c_, 1, 0), kBclNotSupported);
  uint32_t mode = 9, key = 9;
  ASSERT_EQ(bclGetCompareFunc(c_, &mode, &key), 0);
  EXPECT_EQ(mode, 4u);
  // Tries all sixteen with a blend that reads the destination. Refused ops store nothing, so after
  // the loop the op is the last accepted one, 15.
  for (uint32_t op = 0; op < 16; ++op) {
    const bool allowed = op == 0 || op == 1 || op == 12 || op == 15;
    EXPECT_EQ(bclLogicOp(c_, op), allowed ? 0 : kBclNotSupported) << op;
  }
  uint32_t op = 99;
  ASSERT_EQ(bclGetLogicOp(c_, &op), 0);
  EXPECT_EQ(op, 15u) << "the last allowed one";
  // One and zero are accepted whatever the logic op, and only then may xor be set.
  ASSERT_EQ(bclBlendFunc(c_, 1, 7), 0) << "back to one, zero";
  EXPECT_EQ(bclLogicOp(c_, 4), 0);
  EXPECT_EQ(bclBlendFunc(c_, 4, 1), kBclNotSupported) << "xor reads the destination";
  // Ranges.
  EXPECT_EQ(bclBlendFunc(c_, 8, 0), kBclBadValue);
  // Past-the-end values are reported as such before the exclusion rules are looked at, as with the
  // blend above while xor is still set.
  EXPECT_EQ(bclLogicOp(c_, 16), kBclBadValue);
  EXPECT_EQ(bclCompareFunc(c_, 5, 0), kBclBadValue);
  EXPECT_EQ(bclSetDrawMode(c_, 6), kBclBadValue);
  EXPECT_EQ(bclBlendFunc(nullptr, 1, 7), kBclBadContext);
}

TEST_F(BclDraw, CapabilitiesZeroToSevenOnlyAndTheStateReachesTheEngine) {
  EXPECT_EQ(bclEnable(c_, 8), kBclBadValue);
  EXPECT_EQ(bclDisable(c_, 8), kBclBadValue);
  // The refused capability 8 must not have touched any of the eight slots.
  for (uint32_t i = 0; i < 8; ++i) EXPECT_EQ(e_->caps[i], 0u);
  ASSERT_EQ(bclSetClipRect(c_, 10, 20, 19, 29), 0);
  EXPECT_EQ(e_->clipWidth, 10);
  // The register holds the last column in its high half and the first in its low half. With
  // clipping off the stored rectangle is ignored, though clipWidth already has it.
  EXPECT_EQ(e_->engine->clipX, 8190u << 16) << "clipping off: the whole 8191 x 16383 plane";
  ASSERT_EQ(bclEnable(c_, kBclCapClip), 0);
  EXPECT_EQ(e_->engine->clipX, 19u << 16 | 10);
  EXPECT_EQ(e_->engine->clipY, 29u << 16 | 20);
  // The fill covers the whole surface, so any pixel still black was kept by the clip alone. The
  // four probes are two inclusive corners and their neighbours just outside.
  ASSERT_EQ(bclFillRect(c_, 0, 0, 64, 48), 0);
  EXPECT_EQ(at(10, 20), kInk);
  EXPECT_EQ(at(19, 29), kInk);
  EXPECT_EQ(at(9, 20), kBack);
  EXPECT_EQ(at(20, 29), kBack);
  ASSERT_EQ(bclDisable(c_, kBclCapClip), 0);

  // Compositing's alpha: 255 is kept as 256 and reported as 255.
  ASSERT_EQ(bclSetCompositeMode(c_, 1, 255), 0);
  EXPECT_EQ(e_->compositeAlpha, 256u);
  uint32_t mode = 0, alpha = 0;
  ASSERT_EQ(bclGetCompositeMode(c_, &mode, &alpha), 0);
  EXPECT_EQ(alpha, 255u);
  EXPECT_EQ(bclSetCompositeMode(c_, 9, 0), kBclBadValue);
  EXPECT_EQ(bclGetCompositeMode(c_, nullptr, &alpha), kBclBadAttribute);
  const int32_t origin[2] = {3, 4};
  ASSERT_EQ(bclSetOrigin(c_, origin), 0);
  EXPECT_EQ(e_->origin[1], 4);
  ASSERT_EQ(bclSetOrigin(c_, nullptr), 0);
  EXPECT_EQ(e_->origin[0], 0);
  ASSERT_EQ(bclSetStretchMode(c_, 1), 0);
  EXPECT_EQ(e_->engine->scaleControl & 0x100, 0u) << "stretch mode 1 clears the scale bit";
  ASSERT_EQ(bclSetStretchMode(c_, 0), 0);
  EXPECT_EQ(e_->engine->scaleControl & 0x100, 0x100u);
}

TEST_F(BclDraw, DrawModesOneAndTwoFillSolidUntilCapabilityThree) {
  // Without capability 3 both modes must ink the rectangle like mode 0. The pattern mode does so
  // even though no pattern surface is bound.
  for (uint32_t mode : {kBclDrawPattern, kBclDrawNothing}) {
    ASSERT_EQ(bclClear(c_, kBack), 0);
    ASSERT_EQ(bclSetDrawMode(c_, mode), 0);
    ASSERT_EQ(bclFillRect(c_, 2, 2, 4, 4), 0) << mode;
    EXPECT_EQ(at(3, 3), kInk) << mode;
  }
  ASSERT_EQ(bclEnable(c_, kBclCapDrawModes), 0);
  ASSERT_EQ(bclClear(c_, kBack), 0);
  ASSERT_EQ(bclSetDrawMode(c_, kBclDrawNothing), 0);
  ASSERT_EQ(bclFillRect(c_, 2, 2, 4, 4), 0);
  EXPECT_EQ(at(3, 3), kBack) << "mode 2 fills nothing";
  ASSERT_EQ(bclSetDrawMode(c_, kBclDrawPattern), 0);
  // The capability is on by now, so the missing pattern matters, where the same call succeeded in
  // the loop above.
  EXPECT_EQ(bclFillRect(c_, 2, 2, 4, 4), kBclBadSurface) << "no pattern surface";

  // A 3 x 2 pattern tiles the rectangle.
  const uint32_t pattern = argb(3, 2);
  auto* p = static_cast<uint32_t*>(bclGetSurfacePointer(pattern));
  uint32_t pitch = 0;
  ASSERT_EQ(bclGetSurfaceAttribute(pattern, kBclPitch, &pitch), 0);
  for (uint32_t y = 0; y < 2; ++y) {
    // Numbers the six pixels 1 to 6, so a wrong column, row or phase shows as a wrong value. The
    // pitch is used in pixels here, as p points to 32-bit values.
    for (uint32_t x = 0; x < 3; ++x) p[y * pitch + x] = 0xFF000000u | (y * 3 + x + 1);
  }
  // Pattern modes are 0 and 1; the refusal comes before the surface is looked at, so nothing is
  // bound yet.
  ASSERT_EQ(bclBindSourceSlot(c_, 2, pattern), kBclBadValue);
  ASSERT_EQ(bclBindSourceSlot(c_, 0, pattern), 0);
  // 7 x 5 is no multiple of 3 x 2, so the last tiles in both directions are cut off.
  ASSERT_EQ(bclFillRect(c_, 10, 10, 7, 5), 0);
  for (int32_t y = 0; y < 5; ++y) {
    for (int32_t x = 0; x < 7; ++x) {
      // The tiling starts at the rectangle's corner, not at the surface's: x = 10 shows pattern
      // column 0, although 10 % 3 is 1. At (16, 14), x % 3 and y % 2 are both 0, which gives value
      // 1 again.
      EXPECT_EQ(at(10 + x, 10 + y), 0xFF000000u | static_cast<uint32_t>((y % 2) * 3 + x % 3 + 1)) << x << "," << y;
    }
  }
  EXPECT_EQ(at(17, 10), kBack);
  EXPECT_EQ(at(10, 15), kBack);
}

TEST_F(BclDraw, OutlinesAndFramesByDrawMode) {
  // The frames take this width for their bars, while the outline in the first case stays one pixel
  // thin.
  ASSERT_EQ(bclLineWidth(c_, 2), 0);
  const struct {
    uint32_t mode;
    // The first character is column 4 of row 4, so the rectangle itself covers characters 2 to 7
    // of rows 2 to 5.
    std::vector<std::string> rows;  // of the area 4..13 x 4..11 around the rectangle (6, 6, 6, 4)
  } cases[] = {
      {kBclDrawOutline,
       {"..........", "..........", "..######..", "..#....#..", "..#....#..", "..######..", "..........",
        ".........."}},
      // Inside: the top bar, the bottom bar one row up (at y + height - w - 1), the sides below the top bar.
      {kBclDrawFrameInside,
       {"..........", "..........", "..######..", "..######..", "..######..", "..##..##..", "..........",
        ".........."}},
      // Outside: the bars from x - w, width + w long; the sides from the rectangle's own rows.
      {kBclDrawFrameOutside,
       {"########..", "########..", "##.....##.", "##.....##.", "##.....##.", "#########.", "########..",
        ".........."}},
  };
  for (const auto& k : cases) {
    ASSERT_EQ(bclClear(c_, kBack), 0);
    ASSERT_EQ(bclSetDrawMode(c_, k.mode), 0);
    ASSERT_EQ(bclFillRect(c_, 6, 6, 6, 4), 0);
    EXPECT_EQ(picture(4, 4, 13, 11), k.rows) << "mode " << k.mode;
  }
}

TEST_F(BclDraw, AWideStretchInStripModeRunsAsStripsOf256SourceColumns) {
  // The destination is 40 columns wider than the copy, which leaves room to notice a strip that
  // runs too far.
  const uint32_t wide = argb(1920, 4), narrow = argb(1000, 2);
  // Each pixel carries its own position, the row from bit 16 up and the column below it, so the
  // copy can be checked for where every pixel came from.
  graphicstest::fill(wide, [](uint32_t x, uint32_t y, uint32_t) { return 0xFF000000u | y << 16 | x; }, 0);
  graphicstest::fill(narrow, [](uint32_t, uint32_t, uint32_t) { return 0xFF00FF00u; }, 0);
  ASSERT_EQ(bclBindSurface(c_, wide, kBclBindRead, 0), 0);
  ASSERT_EQ(bclBindSurface(c_, narrow, kBclBindDraw, 0), 0);
  ASSERT_EQ(bclSetStretchMode(c_, 1), 0);
  chip::engine2d::reset_stats();
  ASSERT_EQ(bclCopyRect(c_, 0, 0, 1920, 4, 0, 0, 960, 2), 0);
  // 1920 / 256 is 7.5, so seven full strips and one of the remaining 128 columns.
  EXPECT_EQ(chip::engine2d::stats().stretches, 8u) << "8 strips";
  // The last strip's registers (before a fence's fill writes its own): 128 source columns from 1792 onto 896-959.
  EXPECT_EQ(chip::reg_peek(0x5DC), 128u);
  // The last strip starts at source column 7 x 256 = 1792, which the 2 to 1 reduction puts at 896.
  EXPECT_EQ(chip::reg_peek(0x50C), 896u << 16);
  EXPECT_EQ(chip::reg_peek(0x518), 64u << 16 | 2);
  EXPECT_EQ(chip::reg_peek(0x788), (bcl::lookup(wide)->descriptor->engine.offset & 0xFFFFF) + 1792 * 4)
      << "its first source pixel, in its 1 MiB window";
  // Each destination column reads source column 2x: the strips' sources
  // start at 256 k and their destinations at 128 k.
  for (uint32_t x = 0; x < 960; ++x) {
    ASSERT_EQ(at(static_cast<int32_t>(x), 0, narrow), 0xFF000000u | 2 * x) << x;
    // Destination row 1 reads source row 2, as the rows are halved too.
    ASSERT_EQ(at(static_cast<int32_t>(x), 1, narrow), 0xFF000000u | 2u << 16 | 2 * x) << x;
  }
  EXPECT_EQ(at(960, 0, narrow), 0xFF00FF00u) << "nothing beyond 959";
  // Without strip mode (or narrower than 1024) it is one stretch.
  ASSERT_EQ(bclSetStretchMode(c_, 0), 0);
  chip::engine2d::reset_stats();
  ASSERT_EQ(bclCopyRect(c_, 0, 0, 1920, 4, 0, 0, 960, 2), 0);
  EXPECT_EQ(chip::engine2d::stats().stretches, 1u);
  ASSERT_EQ(bclSetStretchMode(c_, 1), 0);
  chip::engine2d::reset_stats();
  // Strip mode is on, but 1000 columns are too few for it, so a single stretch is expected.
  ASSERT_EQ(bclCopyRect(c_, 0, 0, 1000, 4, 0, 0, 500, 2), 0);
  EXPECT_EQ(chip::engine2d::stats().stretches, 1u);
  // A negative coordinate and an empty source are both bad arguments, reported before any drawing.
  EXPECT_EQ(bclCopyRect(c_, -1, 0, 10, 4, 0, 0, 5, 2), kBclBadAttribute);
  EXPECT_EQ(bclCopyRect(c_, 0, 0, 0, 4, 0, 0, 5, 2), kBclBadAttribute);
}

TEST_F(BclDraw, AClearAbove32MiBGoesInBandsAndLeavesTheDescriptor) {
  int made = 0;
  // 4096 x 2100 x 4 bytes, about 0.8 MiB more than the 33,554,432 bytes one engine pass can span.
  const uint32_t big = argb(4096, 2100, &made);  // 34,406,400 bytes
  ASSERT_EQ(made, 0) << "video memory for a surface above 32 MiB";
  BclSurfaceObject* o = bcl::lookup(big);
  ASSERT_NE(o, nullptr);
  ASSERT_GT(o->descriptor->size, kBclEngineSpan);
  ASSERT_EQ(bclBindSurface(c_, big, kBclBindReadDraw, 0), 0);
  // Copied by value, so the comparison after the clear would notice a changed field that was not
  // put back.
  const BclSurfaceDescriptor before = *o->descriptor;
  chip::engine2d::reset_stats();
  ASSERT_EQ(bclClear(c_, 0xFF123456), 0);
  EXPECT_EQ(chip::engine2d::stats().fills, 2u) << "two bands";
  EXPECT_EQ(std::memcmp(&before, o->descriptor, sizeof before), 0) << "the descriptor as it was";
  // The first and last rows, and the two that meet in the middle of the 2100, where a gap between
  // bands would show.
  for (int32_t y : {0, 1049, 1050, 2099}) {
    for (int32_t x : {0, 4095}) EXPECT_EQ(at(x, y, big), 0xFF123456u) << x << "," << y;
  }
  // Only the clear is split into bands; shapes are refused as long as the bound draw surface is
  // this large.
  EXPECT_EQ(bclFillRect(c_, 0, 0, 4, 4), kBclNotSupported) << "no shapes on a surface above 32 MiB";
  EXPECT_EQ(bclDrawLine(c_, 0, 0, 4, 4), kBclNotSupported);
  EXPECT_EQ(bclDrawCircle(c_, 9, 9, 4, 1), kBclNotSupported);
}

TEST_F(BclDraw, ACopyFromASurfaceAbove32MiBRunsInPassesOfAtMost32MiB) {
  int made = 0;
  const uint32_t big = argb(4096, 2100, &made);
  ASSERT_EQ(made, 0);
  // The row, up to 2099, takes bits 8 to 19 and the low byte of the column bits 0 to 7, so neither
  // disturbs the other.
  graphicstest::fill(big, [](uint32_t x, uint32_t y, uint32_t) { return 0xFF000000u | y << 8 | (x & 0xFF); }, 0);
  const uint32_t tall = argb(64, 2100);
  ASSERT_EQ(bclBindSurface(c_, big, kBclBindRead, 0), 0);
  ASSERT_EQ(bclBindSurface(c_, tall, kBclBindDraw, 0), 0);
  const BclSurfaceDescriptor before = *bcl::lookup(big)->descriptor;
  chip::engine2d::reset_stats();
  ASSERT_EQ(bclCopyRect(c_, 100, 0, 64, 2100, 0, 0, 64, 2100), 0);
  const chip::engine2d::Stats st = chip::engine2d::stats();
  // Copies and stretches are added up because only the number of passes matters here, not which
  // engine operation carries them out.
  EXPECT_EQ(st.copies + st.stretches, 2u) << "34 MB from its window: two passes";
  EXPECT_EQ(std::memcmp(&before, bcl::lookup(big)->descriptor, sizeof before), 0) << "the read surface as it was";
  for (int32_t y : {0, 1, 1049, 1050, 1051, 2099}) {
    for (int32_t x : {0, 63}) {
      // The source starts at column 100, so destination column 63 must hold 163 in its low byte.
      EXPECT_EQ(at(x, y, tall), 0xFF000000u | static_cast<uint32_t>(y) << 8 | static_cast<uint32_t>((100 + x) & 0xFF))
          << x << "," << y;
    }
  }
  // Into itself: a destination span above 0x7FC000 bytes is refused.
  ASSERT_EQ(bclBindSurface(c_, big, kBclBindReadDraw, 0), 0);
  // The draw surface is now the large one: 2100 rows of at least 16384 bytes each span about 34
  // MB, far above the limit of some 8 MB.
  EXPECT_EQ(bclCopyRect(c_, 0, 0, 64, 2100, 64, 0, 64, 2100), kBclNotSupported);
}

TEST_F(BclDraw, LineWidthsCoverTheirOffsets) {
  // An odd width lies evenly around the line: 3 on row 4 covers rows 3 to 5. Width 2 covers the
  // line and the row below it. The steep line is widened sideways, so each of its rows is three
  // pixels. Width 0 draws nothing, except with blending on, where it gives one pixel.
  const struct {
    const char* what;
    uint32_t width, blend;
    int32_t x0, y0, x1, y1;
    std::vector<std::string> rows;  // of the area 0..7 x 0..7
  } cases[] = {
      {"width 3 horizontal",
       3,
       0,
       1,
       4,
       6,
       4,
       {"........", "........", "........", ".######.", ".######.", ".######.", "........", "........"}},
      {"width 3 vertical",
       3,
       0,
       4,
       1,
       4,
       6,
       {"........", "...###..", "...###..", "...###..", "...###..", "...###..", "...###..", "........"}},
      {"width 3 steep",
       3,
       0,
       2,
       1,
       3,
       6,
       {"........", ".###....", ".###....", ".###....", "..###...", "..###...", "..###...", "........"}},
      {"width 2 horizontal",
       2,
       0,
       1,
       4,
       6,
       4,
       {"........", "........", "........", "........", ".######.", ".######.", "........", "........"}},
      {"width 0",
       0,
       0,
       1,
       4,
       6,
       4,
       {"........", "........", "........", "........", "........", "........", "........", "........"}},
      {"width 0 blended",
       0,
       1,
       1,
       4,
       6,
       4,
       {"........", "........", "........", "........", ".######.", "........", "........", "........"}},
  };
  for (const auto& k : cases) {
    ASSERT_EQ(bclClear(c_, kBack), 0);
    // The capability outlives a case, so each one sets it either way. The blend factors are still
    // one and zero, so a blended line has the exact ink colour and picture() sees it.
    ASSERT_EQ(k.blend ? bclEnable(c_, kBclCapBlend) : bclDisable(c_, kBclCapBlend), 0);
    ASSERT_EQ(bclLineWidth(c_, k.width), 0);
    ASSERT_EQ(bclDrawLine(c_, k.x0, k.y0, k.x1, k.y1), 0) << k.what;
    EXPECT_EQ(picture(0, 0, 7, 7), k.rows) << k.what;
  }
}

TEST_F(BclDraw, AOnePixelReadBackReturnsAfterEveryQueuedOperation) {
  // Fills queued in the context's engine state, not submitted.
  const uint32_t colours[3] = {0xFF110000, 0xFF002200, 0xFF000033};
  bcl2dmSetDestination(e_->engine, nullptr);
  const Bcl2dmSurfaceDesc d = bcl2dmEngineDesc(e_->drawSurface);
  ASSERT_EQ(bcl2dmSetDestination(e_->engine, &d), 0);
  chip::engine2d::reset_stats();
  for (uint32_t i = 0; i < 3; ++i) {
    ASSERT_EQ(bcl2dmSetFillColor(e_->engine, colours[i]), 0);
    // Each fill starts one column further right than the one before, so column 0 keeps the first
    // colour while column 2 ends with the third.
    const Bcl2dmRect r{static_cast<int32_t>(i), 0, 40, 40};
    ASSERT_EQ(bcl2dmFillRect(e_->engine, &r, 0), 0);
  }
  // The fills went to the engine layer directly and nothing has submitted them, so the model has
  // not run any yet.
  EXPECT_EQ(chip::engine2d::stats().fills, 0u) << "queued only";
  uint32_t pixel = 0;
  ASSERT_EQ(bclReadPixels(c_, 0, 0, 1, 1, &pixel), 0);
  // The read-back submits the queue and waits on a fence, which is itself done with a fill and
  // therefore counted.
  EXPECT_EQ(chip::engine2d::stats().fills, 3u + 1) << "the three fills and the fence";
  EXPECT_EQ(pixel, colours[0]);
  ASSERT_EQ(bclReadPixels(c_, 2, 0, 1, 1, &pixel), 0);
  EXPECT_EQ(pixel, colours[2]) << "the last fill is there too";
  EXPECT_EQ(bclReadPixels(c_, 0, 0, 0, 1, &pixel), kBclBadAttribute);
  // The surface was bound for reading and drawing together, so both the read-back and the fill
  // below lose their surface.
  ASSERT_EQ(bclBindSurface(c_, surface_, kBclUnbind, 0), 0);
  EXPECT_EQ(bclReadPixels(c_, 0, 0, 1, 1, &pixel), kBclBadSurface);
  EXPECT_EQ(bclFillRect(c_, 0, 0, 1, 1), kBclBadSurface);
}

TEST_F(BclDraw, UploadsGoStraightOrThroughTheEngineAsTheStateNeeds) {
  std::vector<uint32_t> block(5 * 3);
  // Fifteen different colours; the largest, 15 x 0x010203 = 0x0F1E2D, does not carry from one
  // channel into the next.
  for (uint32_t i = 0; i < block.size(); ++i) block[i] = 0xFF000000u | (i + 1) * 0x010203;
  ASSERT_EQ(bclDrawPixels(c_, 7, 9, 5, 3, block.data()), 0);
  std::vector<uint32_t> back(block.size());
  ASSERT_EQ(bclReadPixels(c_, 7, 9, 5, 3, back.data()), 0);
  EXPECT_EQ(back, block);
  // With no state that needs the engine, the pixels went straight to the surface and no scratch
  // surface was made.
  EXPECT_EQ(e_->scratchSurface, nullptr);
  // Clipping on: through a scratch surface and the engine, clipped.
  ASSERT_EQ(bclSetClipRect(c_, 20, 20, 21, 40), 0);
  ASSERT_EQ(bclEnable(c_, kBclCapClip), 0);
  chip::engine2d::reset_stats();
  ASSERT_EQ(bclDrawPixels(c_, 20, 20, 5, 3, block.data()), 0);
  EXPECT_EQ(chip::engine2d::stats().copies, 1u);
  EXPECT_EQ(e_->scratchSurface, nullptr) << "the scratch surface went";
  EXPECT_EQ(at(20, 20), block[0]);
  // One column in and two rows down in a block five wide: 2 x 5 + 1 = 11.
  EXPECT_EQ(at(21, 22), block[11]);
  EXPECT_EQ(at(22, 20), kBack) << "clipped";
  EXPECT_EQ(bclDrawPixels(c_, -1, 0, 1, 1, block.data()), kBclBadAttribute);
}

// A read-back block reaching past the surface's right edge gets the
// surface's own pixels only: the rest of each caller row is left alone.
TEST_F(BclDraw, AReadBackPastTheRightEdgeCopiesOnlyTheSurfacesColumns) {
  const uint32_t corner[4] = {0xFF102030, 0xFF405060, 0xFF708090, 0xFFA0B0C0};
  ASSERT_EQ(bclDrawPixels(c_, 62, 46, 2, 2, corner), 0);  // the 64 x 48 surface's last two columns and rows
  constexpr uint32_t kUntouched = 0x12345678;
  // Filled with a value that is not on the surface, so a write to the two columns beyond the edge
  // would show.
  std::vector<uint32_t> back(4 * 2, kUntouched);
  ASSERT_EQ(bclReadPixels(c_, 62, 46, 4, 2, back.data()), 0);
  // Rows stay as far apart as the requested width of 4: the second row starts at element 4, not
  // directly after the two pixels copied for the first.
  const std::vector<uint32_t> expected = {corner[0], corner[1], kUntouched, kUntouched,
                                          corner[2], corner[3], kUntouched, kUntouched};
  EXPECT_EQ(back, expected);
}

TEST_F(BclDraw, CirclesAndEllipses) {
  // The outline form: a polygon of n vertices, n = isqrt(r) x 2274 / 1024
  // + 8 up to a divisor of 360, drawn by the draw mode: filled in mode 0
  // (a fan of n - 2 triangles), its edges in mode 3.
  chip::engine2d::reset_stats();
  ASSERT_EQ(bclLineWidth(c_, 1), 0);
  ASSERT_EQ(bclDrawCircle(c_, 30, 24, 20, 0), 0);
  // 4 x 2274 / 1024 is 8 in whole numbers. 16 does not divide 360 and 18 is the next that does; a
  // fan over 18 vertices has 16 triangles.
  EXPECT_EQ(chip::engine2d::stats().triangles, 16u) << "isqrt(20) = 4: 8 + 8 = 16, raised to 18 vertices";
  EXPECT_EQ(at(30, 24), kInk);
  ASSERT_EQ(bclClear(c_, kBack), 0);
  ASSERT_EQ(bclSetDrawMode(c_, kBclDrawOutline), 0);
  chip::engine2d::reset_stats();
  ASSERT_EQ(bclDrawCircle(c_, 30, 24, 20, 0), 0);
  // As many edges as vertices, so the polygon is closed.
  EXPECT_EQ(chip::engine2d::stats().lines, 18u);
  EXPECT_EQ(at(30, 4), kInk) << "the vertex at 0 degrees";
  // 18 vertices are 20 degrees apart, so 180 is one of them and 90 is not; that is why only the
  // top and bottom are probed.
  EXPECT_EQ(at(30, 44), kInk) << "at 180 degrees (90 is no vertex of 18)";
  EXPECT_EQ(at(30, 24), kBack);
  ASSERT_EQ(bclSetDrawMode(c_, kBclDrawSolid), 0);
  // A disc of radius 10 by spans.
  ASSERT_EQ(bclClear(c_, kBack), 0);
  ASSERT_EQ(bclDrawCircle(c_, 30, 24, 10, 1), 0);
  for (int32_t y = 0; y < 48; ++y) {
    for (int32_t x = 0; x < 64; ++x) {
      const int32_t dx = x - 30, dy = y - 24, d2 = dx * dx + dy * dy;
      // Pixels within 8 of the centre must be inked and those 12 or more away must not. The ring
      // between is left open, so the test does not fix how the edge of radius 10 is rounded.
      if (d2 <= 64) {
        ASSERT_EQ(at(x, y), kInk) << x << "," << y << " well inside";
      }
      if (d2 >= 144) {
        ASSERT_EQ(at(x, y), kBack) << x << "," << y << " well outside";
      }
    }
  }
  // The midpoint circle's points in draw mode 3.
  ASSERT_EQ(bclClear(c_, kBack), 0);
  ASSERT_EQ(bclSetDrawMode(c_, kBclDrawOutline), 0);
  // The same call as the disc above, filled included; the draw mode alone reduces it to the rim
  // and leaves the centre black.
  ASSERT_EQ(bclDrawCircle(c_, 30, 24, 10, 1), 0);
  EXPECT_EQ(at(30, 34), kInk);
  EXPECT_EQ(at(20, 24), kInk);
  EXPECT_EQ(at(30, 24), kBack);
  // A filled ellipse turned by 90 degrees stands upright.
  ASSERT_EQ(bclSetDrawMode(c_, kBclDrawSolid), 0);
  ASSERT_EQ(bclClear(c_, kBack), 0);
  // The half axis of 16 now points up and the one of 6 sideways, so 15 rows away is inside while
  // 10 columns away is not.
  ASSERT_EQ(bclDrawEllipse(c_, 30, 24, 16, 6, 90, 1), 0);
  EXPECT_EQ(at(30, 24 - 15), kInk);
  EXPECT_EQ(at(30, 24 + 15), kInk);
  EXPECT_EQ(at(30 + 10, 24), kBack);
  EXPECT_EQ(at(30 + 5, 24), kInk);
  ASSERT_EQ(bclClear(c_, kBack), 0);
  ASSERT_EQ(bclSetDrawMode(c_, kBclDrawOutline), 0);
  ASSERT_EQ(bclDrawEllipse(c_, 30, 24, 16, 6, 0, 0), 0);
  EXPECT_EQ(at(30, 24 - 6), kInk) << "the outline's vertex at 0 degrees: -b cos 0";
  EXPECT_EQ(at(30, 24 + 6), kInk) << "at 180 degrees";
  EXPECT_EQ(at(30, 24), kBack);
}

TEST_F(BclDraw, SinglePixelsCombineByTheState) {
  ASSERT_EQ(bclPutPixel(c_, surface_, 5, 5, 0xFF00FF00), 0);
  EXPECT_EQ(at(5, 5), 0xFF00FF00u);
  // Coordinates count from 0: on a 64 x 48 surface column 64, and row 48 below, are the first ones
  // outside.
  EXPECT_EQ(bclPutPixel(c_, surface_, 64, 5, 1), kBclNotSupported);
  uint32_t p = 0;
  EXPECT_EQ(bclGetPixel(c_, surface_, 0, 48, &p), kBclNotSupported);
  EXPECT_EQ(bclGetPixel(c_, 0, 0, 0, &p), kBclBadSurface);
  ASSERT_EQ(bclLogicOp(c_, 4), 0);  // xor
  ASSERT_EQ(bclEnable(c_, kBclCapLogicOp), 0);
  // Combined with the 0xFF00FF00 already there: alpha FF ^ 00 = FF, red 00 ^ FF = FF, green FF ^
  // FF = 00.
  ASSERT_EQ(bclPutPixel(c_, surface_, 5, 5, 0x00FFFF00), 0);
  EXPECT_EQ(at(5, 5), 0xFFFF0000u);
  ASSERT_EQ(bclDisable(c_, kBclCapLogicOp), 0);
  // Disabling the capability is not enough: the stored xor would still make the next blend call
  // refuse, so the op goes back to copy first.
  ASSERT_EQ(bclLogicOp(c_, 1), 0);
  ASSERT_EQ(bclBlendFunc(c_, 4, 1), 0);  // source alpha over
  ASSERT_EQ(bclEnable(c_, kBclCapBlend), 0);
  ASSERT_EQ(bclPutPixel(c_, surface_, 6, 6, 0x800000FF), 0);
  // Alpha is 64 + 127 = 191, or BF; blue is 128, or 80, since the black background adds nothing.
  EXPECT_EQ(at(6, 6), 0xBF000080u) << "alpha 128 x 128/255 + 255 x 127/255, blue 255 x 128/255";
  ASSERT_EQ(bclDisable(c_, kBclCapBlend), 0);
  ASSERT_EQ(bclSetClipRect(c_, 0, 0, 3, 3), 0);
  ASSERT_EQ(bclEnable(c_, kBclCapClip), 0);
  // A pixel outside the clip is dropped without an error: the call still answers 0.
  ASSERT_EQ(bclPutPixel(c_, surface_, 7, 7, 0xFFABCDEF), 0);
  EXPECT_EQ(at(7, 7), kBack) << "outside the clip";
}

TEST_F(BclDraw, CompositingNeedsTwo32BitSurfaces) {
  const uint32_t s16 = new_bcl_surface(c_, colour_format(0x603), size_attributes(8, 8, 0));
  ASSERT_EQ(bclBindSurface(c_, s16, kBclBindRead, 0), 0);
  ASSERT_EQ(bclSetCompositeMode(c_, 1, 128), 0);
  ASSERT_EQ(bclEnable(c_, kBclCapComposite), 0);
  // The refusal comes from the read surface, whose format is not a 32-bit one; the 32-bit draw
  // surface, mode and alpha stay the same for the copy that succeeds below.
  EXPECT_EQ(bclCopyRect(c_, 0, 0, 4, 4, 0, 0, 4, 4), kBclNotSupported);
  // Two 32-bit surfaces: source over at half alpha.
  const uint32_t src = argb(8, 8);
  graphicstest::fill(src, [](uint32_t, uint32_t, uint32_t) { return 0xFFFF0000u; }, 0);
  ASSERT_EQ(bclBindSurface(c_, src, kBclBindRead, 0), 0);
  ASSERT_EQ(bclCopyRect(c_, 0, 0, 4, 4, 2, 2, 4, 4), 0);
  const uint32_t p = at(3, 3);
  EXPECT_EQ(p >> 24, 0xFFu);
  // Opaque red at half strength over black gives about 128; the tolerance of 2 leaves the rounding
  // open.
  EXPECT_NEAR(static_cast<int>((p >> 16) & 0xFF), 128, 2);
  EXPECT_EQ(at(1, 1), kBack);
}

TEST_F(BclDraw, AnEightBitAlphaPlaneTakesTheColoursByItsValue) {
  const uint32_t plane = new_bcl_surface(c_, colour_format(0x60D), size_attributes(16, 4, 0));
  ASSERT_NE(plane, 0u);
  auto* a = static_cast<uint8_t*>(bclGetSurfacePointer(plane));
  uint32_t pitch = 0;
  ASSERT_EQ(bclGetSurfaceAttribute(plane, kBclPitch, &pitch), 0);
  for (uint32_t y = 0; y < 4; ++y) {
    // One byte per pixel, rising by 16 per column from 0 to 240, so each column has its own alpha.
    for (uint32_t x = 0; x < 16; ++x) a[y * pitch + x] = static_cast<uint8_t>(x * 16);
  }
  ASSERT_EQ(bclBindSurface(c_, plane, kBclBindRead, 0), 0);
  // Both colours have alpha 0, so any alpha in the result must come from the plane.
  ASSERT_EQ(bclSetColor(c_, 0x00112233), 0);
  ASSERT_EQ(bclSetBackColor(c_, 0x00445566), 0);
  ASSERT_EQ(bclEnable(c_, kBclCapAlphaPlane), 0);
  ASSERT_EQ(bclCopyRect(c_, 0, 0, 16, 4, 10, 10, 16, 4), 0);
  EXPECT_EQ(at(10, 10), 0x00445566u) << "alpha 0: the background colour";
  // Column 1 has the value 16, or 0x10, which is put in front of the colour. It is written as it
  // is, not blended with the opaque black below.
  EXPECT_EQ(at(11, 10), 0x10112233u);
  // The plane's last pixel: column 15 holds 240, or F0, in row 3.
  EXPECT_EQ(at(25, 13), 0xF0112233u);
  EXPECT_EQ(at(9, 10), kBack);
}

TEST_F(BclDraw, SeveralRectanglesAreSolidFillsOnly) {
  // The probes below take the last pixel of each rectangle, such as (12, 10) for the one three
  // wide at x = 10, and the pixel right after that one.
  const BclRect rects[3] = {{0, 0, 2, 2}, {10, 10, 3, 1}, {20, 5, 1, 4}};
  ASSERT_EQ(bclFillRects(c_, 3, rects), 0);
  uint32_t pixel = 0;
  ASSERT_EQ(bclReadPixels(c_, 0, 0, 1, 1, &pixel), 0) << "the rectangles were not submitted: read-back waits";
  EXPECT_EQ(at(1, 1), kInk);
  EXPECT_EQ(at(12, 10), kInk);
  EXPECT_EQ(at(20, 8), kInk);
  EXPECT_EQ(at(13, 10), kBack);
  ASSERT_EQ(bclEnable(c_, kBclCapBlend), 0);
  EXPECT_EQ(bclFillRects(c_, 3, rects), kBclNotSupported);
  EXPECT_EQ(bclFillRects(c_, 0, nullptr), kBclNotSupported) << "blending is checked first";
  ASSERT_EQ(bclDisable(c_, kBclCapBlend), 0);
  // With blending off again, zero rectangles are a valid request and the null pointer does not
  // matter.
  EXPECT_EQ(bclFillRects(c_, 0, nullptr), 0);
}

// Buffer swaps of a composite shown on graphics plane 1.
class BclSwap : public GraphicsBoard {
 protected:
  void SetUp() override {
    GraphicsBoard::SetUp();
    HWL_HANDLE display = open_display(1);
    forget_timestamp_timer();
    ASSERT_EQ(HwlDisp_SetMode(display, 51), 0) << console_.text();
    library();
  }
  // Asks the overlay itself which video offset it shows, so the test sees the flip and not just
  // the library's record of it.
  static uint32_t source_offset() {
    uint32_t offset = 0, pitch = 0;
    EXPECT_EQ(HwlOvl_GetSrcOffset(bclGetGlobal()->chips->overlays[0], &offset, &pitch), 0);
    return offset;
  }
  static int swap(BclContext* c, int32_t draw, int32_t display) {
    // -99 is none of the library's codes, so a swap that never finished cannot pass for a result.
    // The vertical blanks are supplied while the call runs, because a flip waits for them.
    int r = -99;
    EXPECT_TRUE(ovltest::with_vblanks([&] { r = bclSwapBuffers(c, draw, display); })) << "stuck";
    return r;
  }
};

TEST_F(BclSwap, ASwapMovesTheDrawBufferAndFlipsThePlane) {
  // Two colour buffers in one composite, with buffer 0 as the one displayed; the handles and
  // offsets fetched next let the test tell which is drawn and which is shown.
  const uint32_t k = new_bcl_surface(nullptr, graphicstest::mixed_colour(kBclArgb8888, 2),
                                     size_attributes(960, 540, 1, {kBclDisplayBuffer, 1}));
  ASSERT_NE(k, 0u);
  const uint32_t v0 = bclGetSubSurface(nullptr, k, kBclKindColour, 0),
                 v1 = bclGetSubSurface(nullptr, k, kBclKindColour, 1);
  const BclSurfaceDescriptor* d0 = bcl::lookup(v0)->descriptor;
  const BclSurfaceDescriptor* d1 = bcl::lookup(v1)->descriptor;
  uint32_t o0 = 0, o1 = 0;
  ASSERT_EQ(bclGetSurfaceAttribute(v0, kBclVideoOffset, &o0), 0);
  ASSERT_EQ(bclGetSurfaceAttribute(v1, kBclVideoOffset, &o1), 0);
  BclContext* c = new_context();
  Bcl2dmContext* e = bcl2dmContextOf(c);
  ASSERT_EQ(bclBindSurface(c, k, kBclBindDraw, 0), 0);
  int shown = -99;
  EXPECT_TRUE(ovltest::with_vblanks([&] { shown = bclSurfaceControl(k, kBclCtlShow, kBclOverlay0); }));
  ASSERT_EQ(shown, 0) << console_.text();
  ASSERT_EQ(source_offset(), o0) << "the display buffer, buffer 0, is shown";
  ASSERT_EQ(e->drawSurface->descriptor, d1) << "the composite's last buffer is drawn";

  // -1: the next buffer for both, the draw buffer to buffer 0, the plane to buffer 1.
  ASSERT_EQ(swap(c, -1, -1), 0) << console_.text();
  EXPECT_EQ(e->drawSurface->descriptor, d0);
  EXPECT_EQ(d0->state & kBclStateDrawn, kBclStateDrawn);
  EXPECT_EQ(d1->state & kBclStateDrawn, 0u);
  EXPECT_EQ(source_offset(), o1);
  EXPECT_EQ(d1->state & kBclStateOverlay0, kBclStateOverlay0);
  EXPECT_EQ(d0->state & kBclStateShown, 0u);
  // The low 22 bits hold the offset in units of 8 bytes, counted within a 1 MiB window, so the
  // full offset is masked before the shift.
  EXPECT_EQ(e->engine->dstPitchOffset & 0x3FFFFF, (o0 & 0xFFFFF) >> 3) << "the engine draws buffer 0";
  // Indices select the buffer created n-th; another negative index or one past the buffers changes nothing.
  ASSERT_EQ(swap(c, 1, 0), 0);
  EXPECT_EQ(e->drawSurface->descriptor, d1);
  EXPECT_EQ(source_offset(), o0);
  // Neither index is usable, yet the call answers 0 and both roles stay where the previous swap
  // put them.
  ASSERT_EQ(swap(c, -2, 5), 0);
  EXPECT_EQ(e->drawSurface->descriptor, d1);
  EXPECT_EQ(source_offset(), o0);
  // A single surface: nothing to swap.
  const uint32_t single = new_bcl_surface(c, colour_format(kBclArgb8888), size_attributes(8, 8, 0));
  ASSERT_EQ(bclBindSurface(c, single, kBclBindDraw, 0), 0);
  // A surface that is no composite has no other buffer: the call succeeds and the binding stays.
  EXPECT_EQ(bclSwapBuffers(c, -1, -1), 0);
  EXPECT_EQ(bcl2dmContextOf(c)->drawSurface, bcl::lookup(single));
}

TEST(BclFixedPoint, TablesAndFolding) {
  // Besides plain table values, the rows cover the other quadrants, negative angles and angles
  // past a full turn: 405 becomes 45, and -90 gives the same as 270.
  const struct {
    int32_t r, degrees, sin, cos;
  } cases[] = {{4096, 0, 0, 4096},    {4096, 1, 71, 4095},      {4096, 2, 142, 4093}, {4096, 30, 2048, 3547},
               {4096, 90, 4096, 0},   {4096, 150, 2048, -3547}, {100, 270, -100, 0},  {100, -90, -100, 0},
               {1000, 405, 707, 707}, {4096, 359, -71, 4095}};
  for (const auto& k : cases) {
    EXPECT_EQ(bclFixedSin(k.r, k.degrees), k.sin) << k.degrees;
    EXPECT_EQ(bclFixedCos(k.r, k.degrees), k.cos) << k.degrees;
  }
  EXPECT_EQ(bclFixedSinSq(1000, 30), (1000 - bclFixedSin(1000, 150)) / 2);
  EXPECT_EQ(bclFixedSinCos(1000, 45), 500);
  EXPECT_EQ(bclFixedCosSq(1000, 60), (1000 + bclFixedSin(1000, 210)) / 2);
  EXPECT_EQ(bclFixedTan(1024, 45), 1024);
  EXPECT_EQ(bclFixedTan(1024, 0), 0);
  // Evaluated from left to right this is 1048576 / 591 = 1774, the same whole-number division the
  // function makes.
  EXPECT_EQ(bclFixedTan(1024, 60), 1024 * 1024 / 1024 * 1024 / 591) << "the reciprocal of tan 30 (591/1024)";
  EXPECT_EQ(bclFixedTan(1024, 135), -1024);
  EXPECT_EQ(bclFixedTan(5, 90), 0x7FFFFFFF);
  // The negative limit is one above the smallest 32-bit value, so the two limits differ only in
  // sign.
  EXPECT_EQ(bclFixedTan(-5, 90), static_cast<int32_t>(0x80000001u));
  for (uint32_t n : {0u, 1u, 2u, 3u, 4u, 15u, 16u, 17u, 99u, 100u, 65535u, 1u << 30, 0xFFFFFFFFu}) {
    // Held in 64 bits because for 0xFFFFFFFF the root is 65535, and the square of 65536 below
    // would wrap to 0 in 32 bits.
    const uint64_t s = bclIntSqrt(n);
    EXPECT_LE(s * s, n) << n;
    // Together with the line above this defines the rounded-down root, so no table of expected
    // values is needed.
    EXPECT_GT((s + 1) * (s + 1), n) << n;
  }
}

TEST(BclExpandColor, EachEngineFormat) {
  // Narrow channels are shifted to the top of their byte and the low bits stay 0: five set bits
  // give F8, six give FC, and the nibble A gives A0. Format 4 has no alpha bits and yields alpha
  // 0, while the top bit of format 3 becomes alpha 0 or FF. Format 9 in the last row yields 0
  // whatever the value.
  const struct {
    uint32_t value, format, argb;
  } cases[] = {{1, 0, 0x010101},
               {0, 0, 0},
               {0xFFFF, 3, 0xFFF8F8F8},
               {0x7C00, 3, 0x00F80000},
               {0xF800, 4, 0x00F80000},
               {0x07E0, 4, 0x0000FC00},
               {0x12345678, 6, 0x12345678},
               {0xF0A5, 15, 0xF000A050},
               {0x1234, 9, 0}};
  for (const auto& k : cases) EXPECT_EQ(bclExpandColor(k.value, k.format), k.argb) << std::hex << k.value;
}

}  // namespace
