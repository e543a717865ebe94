// The drawing engine with the board's book and bold faces: loading and selecting
// fonts, measuring ("unicode" strings, line feeds), the glyph cache's
// replacement and flushes, effect passes, strengths, and text drawn into
// a 32-bit surface within its measured box.
#include "tvapp/graphics/drawing_engine.h"

#include <gtest/gtest.h>

#include <cstring>
#include <set>
#include <vector>

#include "platform/fonts/font_engine.h"
#include "platform/fs/boardfs.h"
#include "tvapp/chiplib/display/base/hwl_disp.h"
#include "tvapp/graphics/bcl_2dm_context.h"
#include "tvapp/graphics/bcl_draw.h"
#include "tvapp/graphics/graphics_testing.h"

namespace {

using graphicstest::colour_format;
using graphicstest::GraphicsBoard;
using graphicstest::size_attributes;

constexpr char kBook[] = "/KOVA/fonts/offisnw_.ttf";
constexpr char kBold[] = "/KOVA/fonts/offisnb_.ttf";
// Both are opaque ARGB values. The pixel checks compare all 32 bits, so the alpha byte counts in
// them as well as the colour.
constexpr uint32_t kBlack = 0xFF000000, kWhite = 0xFFFFFFFF;

// The box of a set of pixels, with both corners inclusive: its width is x1 - x0 + 1. It starts
// inside out, so the first pixel added sets all four sides, and x1 stays at -1 when nothing was
// added, which is what empty() tests.
struct Box {
  int32_t x0 = 1 << 30, y0 = 1 << 30, x1 = -1, y1 = -1;
  bool empty() const { return x1 < 0; }
};

// Gives each test a context with a 320 x 80 surface bound for reading and drawing, and the book
// face selected at 24 pixels. The tests count on that state: the first font is already numbered 1,
// and setting size 24 again changes nothing.
class DrawingEngine : public GraphicsBoard {
 protected:
  void SetUp() override {
    GraphicsBoard::SetUp();
    c_ = new_context();
    ASSERT_NE(c_, nullptr);
    e_ = bcl2dmContextOf(c_);
    surface_ = new_bcl_surface(c_, colour_format(kBclArgb8888), size_attributes(320, 80, 0));
    ASSERT_EQ(bclBindSurface(c_, surface_, kBclBindReadDraw, 0), 0);
    ASSERT_EQ(drawingEngineLoadFont(c_, kBook, &name_), 0) << console_.text();
    ASSERT_NE(name_, nullptr);
    ASSERT_EQ(drawingEngineSetFont(c_, name_), 0);
    ASSERT_EQ(drawingEngineSetFontSize(c_, 24), 0);
  }
  void TearDown() override {
    // The font goes before the base class takes the board down, while the context can still be
    // used. GoogleTest calls TearDown even when SetUp stopped at a failed ASSERT, so the name may
    // still be null here.
    if (name_) drawingEngineUnloadFont(c_, name_);
    GraphicsBoard::TearDown();
  }
  uint32_t width_of(const char* text) {
    uint32_t w = 0, h = 0;
    int32_t top = 0;
    // EXPECT rather than ASSERT, as ASSERT cannot return from a function with a value. A failed
    // measure is reported here and the width comes back as 0.
    EXPECT_EQ(drawingEngineMeasureString(c_, &w, &h, &top, text), 0) << text;
    return w;
  }
  // The ink of a text drawn white on black: its coverage summed (one channel) over the surface.
  uint64_t weight_of(const char* text) {
    // Clears the whole surface first, so only this text is counted. The call leaves the text on
    // the surface and white as the foreground colour, which later steps of a test inherit.
    EXPECT_EQ(bclClear(c_, kBlack), 0);
    EXPECT_EQ(bclSetColor(c_, kWhite), 0);
    EXPECT_EQ(drawingEngineDrawString(c_, 10, 10, text, 0), 0) << text;
    uint64_t sum = 0;
    for (uint32_t y = 0; y < 80; ++y) {
      // Takes bits 16 to 23. White on black has equal colour channels, so one is enough: a full
      // white pixel adds 255, and the black 0xFF000000 adds 0 because its alpha is masked off.
      for (uint32_t x = 0; x < 320; ++x) sum += (graphicstest::pixel(surface_, x, y) >> 16) & 0xFF;
    }
    return sum;
  }
  std::vector<uint32_t> keys() const {
    std::vector<uint32_t> k;
    // Follows the list from its head, so the keys come out in order of use, the most recent first
    // and the next one to be replaced last.
    for (GlyphCacheEntry* e = e_->glyphCache; e; e = e->next) k.push_back(e->key);
    return k;
  }
  // The box of the pixels that differ from `back`.
  Box ink(uint32_t back, uint32_t colour = 0) {
    Box b;
    uint32_t pixel = 0;
    EXPECT_EQ(bclReadPixels(c_, 0, 0, 1, 1, &pixel), 0);
    for (int32_t y = 0; y < 80; ++y) {
      for (int32_t x = 0; x < 320; ++x) {
        const uint32_t p = graphicstest::pixel(surface_, static_cast<uint32_t>(x), static_cast<uint32_t>(y));
        // A colour of 0 means any pixel other than the background. With a colour given only exact
        // matches count, so blended edge pixels are left out and two colours in one drawing can be
        // boxed separately.
        if (p == back || (colour && p != colour)) continue;
        b.x0 = std::min(b.x0, x), b.y0 = std::min(b.y0, y), b.x1 = std::max(b.x1, x), b.y1 = std::max(b.y1, y);
      }
    }
    return b;
  }
  BclContext* c_ = nullptr;
  Bcl2dmContext* e_ = nullptr;
  uint32_t surface_ = 0;
  char* name_ = nullptr;
};

TEST_F(DrawingEngine, FontsAreNamedByCountAndSelectedByPointer) {
  EXPECT_STREQ(name_, "font1");
  // The record starts zeroed, so a slant of 1 has been set by the time SetUp is done.
  EXPECT_EQ(e_->gc->slant, 1u);
  EXPECT_EQ(e_->gc->engineReady, 1u);
  uint32_t units = 0;
  ASSERT_EQ(drawingEngineGetFontInfo(c_, &units), 0);
  EXPECT_EQ(units, 2048u);
  char* bold = nullptr;
  ASSERT_EQ(drawingEngineLoadFont(c_, kBold, &bold), 0);
  EXPECT_STREQ(bold, "font2");
  // The same pointer does nothing, even with another style number.
  ASSERT_EQ(drawingEngineSetFontStyle(c_, 1), 0);
  // Style 1 would make the name "font11", which is not registered. The call still answers 0, so
  // the pointer comparison comes before the name is put together.
  EXPECT_EQ(drawingEngineSetFont(c_, name_), 0);
  // Another pointer: the style is appended, "font21" is no font.
  testing::internal::CaptureStdout();
  // The refusal is checked twice, by the returned code and by the message on standard output,
  // which shows the name that was looked up.
  EXPECT_EQ(drawingEngineSetFont(c_, bold), kBclNotSupported);
  const std::string out = testing::internal::GetCapturedStdout();
  EXPECT_NE(out.find("vyr2DMDrawString (PVQ) (font21) could not set font\n"), std::string::npos) << out;
  // With style 0 nothing is appended, so "font2" can be found below. The book face is then
  // selected again explicitly, so the test does not depend on which font a failed selection leaves
  // behind.
  ASSERT_EQ(drawingEngineSetFontStyle(c_, 0), 0);
  ASSERT_EQ(drawingEngineSetFont(c_, name_), 0);
  // The bold face draws heavier strokes (its advances are nearly the book face's).
  const uint64_t book = weight_of("Channel");
  ASSERT_EQ(drawingEngineSetFont(c_, bold), 0);
  // Asks for more than a fifth of extra ink: if the book face sums to 100,000, the bold one must
  // pass 120,000.
  EXPECT_GT(weight_of("Channel"), book + book / 5) << "the bold face's ink";
  // Unloads the font that is selected at this moment, which is the case where the record's name
  // has to be cleared. The book face stays registered for TearDown.
  ASSERT_EQ(drawingEngineUnloadFont(c_, bold), 0);
  EXPECT_EQ(e_->gc->fontName, nullptr) << "the unloaded name is forgotten";

  // Starts as a non-null value that is never followed, so the null seen after the failed load must
  // have been written by the call.
  char* missing = reinterpret_cast<char*>(1);
  EXPECT_EQ(drawingEngineLoadFont(c_, "/KOVA/fonts/none.ttf", &missing), fonts::kFontBadFile);
  EXPECT_EQ(missing, nullptr);
  // The two good loads took 1 and 2, and the failed one used up 3. Numbers in font names can
  // therefore have gaps, and the count is not the number of fonts loaded.
  EXPECT_EQ(e_->gc->fontCount, 3u) << "the count went on";
  EXPECT_EQ(drawingEngineLoadFont(nullptr, kBook, &missing), kBclBadContext);
}

TEST_F(DrawingEngine, UnicodeStringsLineFeedsAndSpaces) {
  // Hexadecimal 41 and 42 are the codes of A and B, so both spellings must give the same glyphs
  // and the same advances.
  EXPECT_EQ(width_of("unicode 41 42"), width_of("AB"));
  EXPECT_GT(width_of("AB"), 0u);
  // The last code point has a lower-case hexadecimal digit, which must be read like an upper-case
  // one.
  EXPECT_EQ(width_of("unicode 43 68 61 6e"), width_of("Chan"));
  EXPECT_EQ(width_of("unicode    "), 0u) << "only spaces: nothing";
  EXPECT_EQ(width_of("unicode"), 0u);
  EXPECT_EQ(width_of("AB\nCD"), width_of("AB")) << "cut at the line feed";
  EXPECT_EQ(width_of("unicode 41 42\n43"), width_of("AB"));
  uint32_t w = 0, h = 0;
  int32_t top = 0;
  ASSERT_EQ(drawingEngineMeasureString(c_, &w, &h, &top, "Ag"), 0);
  // Roboto Condensed: ascender 1900, descender -500 of 2048 at 24 px:
  // (45600 + 1024) / 2048 = 22 and |(-12000 + 1024) / 2048| = 5.
  EXPECT_EQ(h, 27u);
  EXPECT_GE(top, 17);
  EXPECT_LE(top, 19) << "the A's height above the baseline";
  ASSERT_EQ(drawingEngineMeasureString(c_, &w, &h, &top, ""), 0);
  EXPECT_EQ(w, 0u);
}

TEST_F(DrawingEngine, TheGlyphCacheReplacesItsLeastRecentlyUsed) {
  // The six entries exist from the start and are only reused, so the list keeps its length and
  // unused entries show the empty key. SetUp has drawn nothing that would fill one.
  ASSERT_EQ(keys(), std::vector<uint32_t>(6, kGlyphCacheEmpty));
  const char* text = "ABCDEFG";
  uint32_t first_width = 0;
  // Seven code points for six entries. After F the order is F E D C B A, and G then takes over the
  // last entry, which held A.
  for (int i = 0; i < 7; ++i) {
    uint32_t w = 0, h = 0;
    int32_t top = 0;
    ASSERT_EQ(drawingEngineCachedGlyphMetrics(c_, &w, &h, &top, static_cast<uint32_t>(text[i])), 0);
    EXPECT_GT(w, 0u);
    EXPECT_EQ(h, 27u);
    if (i == 0) first_width = w;
    EXPECT_EQ(keys().front(), static_cast<uint32_t>(text[i])) << "the newest at the head";
  }
  EXPECT_EQ(keys(), (std::vector<uint32_t>{'G', 'F', 'E', 'D', 'C', 'B'})) << "A was the least recently used";
  // A again is a miss: it takes B's entry, the least recent now.
  uint32_t w = 0, h = 0;
  int32_t top = 0;
  ASSERT_EQ(drawingEngineCachedGlyphMetrics(c_, &w, &h, &top, 'A'), 0);
  // The glyph has to be made anew after its entry was lost, and must measure the same as the first
  // time.
  EXPECT_EQ(w, first_width);
  EXPECT_EQ(keys(), (std::vector<uint32_t>{'A', 'G', 'F', 'E', 'D', 'C'}));
  // A hit in the middle moves to the head and draws nothing.
  ASSERT_EQ(drawingEngineCachedGlyphMetrics(c_, &w, &h, &top, 'E'), 0);
  // E leaves the fourth place for the head. The entries that stood before it move back by one, and
  // D and C behind it stay where they are.
  EXPECT_EQ(keys(), (std::vector<uint32_t>{'E', 'A', 'G', 'F', 'D', 'C'}));
  // Another colour is another glyph.
  ASSERT_EQ(bclSetColor(c_, 0xFF00FF00), 0);
  ASSERT_EQ(drawingEngineCachedGlyphMetrics(c_, &w, &h, &top, 'E'), 0);
  // The key alone does not decide a hit, the colours must match too. The green E is a miss and
  // takes the last entry, C's, while the white E stays, so one code point can fill several
  // entries.
  EXPECT_EQ(keys(), (std::vector<uint32_t>{'E', 'E', 'A', 'G', 'F', 'D'}));

  // The same size keeps the cache; any other value empties it, as does a change of effect.
  ASSERT_EQ(drawingEngineSetFontSize(c_, 24), 0);
  EXPECT_EQ(keys().front(), static_cast<uint32_t>('E'));
  ASSERT_EQ(drawingEngineSetFontSize(c_, 20), 0);
  EXPECT_EQ(keys(), std::vector<uint32_t>(6, kGlyphCacheEmpty));
  ASSERT_EQ(drawingEngineCachedGlyphMetrics(c_, &w, &h, &top, 'A'), 0);
  EXPECT_LT(w, first_width) << "measured at 20 px";
  ASSERT_EQ(drawingEngineSetEffect(c_, 5), 0);
  EXPECT_EQ(keys(), std::vector<uint32_t>(6, kGlyphCacheEmpty));
  // Effect 5 is already set. The next two lines fill the cache and set the same effect once more,
  // and only then can the test see that an unchanged effect does not flush.
  ASSERT_EQ(drawingEngineSetEffect(c_, 5), 0);
  ASSERT_EQ(drawingEngineCachedGlyphMetrics(c_, &w, &h, &top, 'A'), 0);
  ASSERT_EQ(drawingEngineSetEffect(c_, 5), 0);
  EXPECT_EQ(keys().front(), static_cast<uint32_t>('A')) << "the same effect keeps it";
}

TEST_F(DrawingEngine, EffectOneAt24PixelsDrawsItsPassTwoPixelsUpAndLeft) {
  ASSERT_EQ(bclClear(c_, kBlack), 0);
  ASSERT_EQ(bclSetColor(c_, kWhite), 0);
  ASSERT_EQ(drawingEngineDrawString(c_, 40, 20, "H", 0), 0);
  // Boxes only the full white pixels, as the later scans do, so the sizes compared below are
  // measured in the same way.
  const Box plain = ink(kBlack, kWhite);
  ASSERT_FALSE(plain.empty());
  ASSERT_EQ(bclClear(c_, kBlack), 0);
  ASSERT_EQ(drawingEngineSetEffectColor(c_, 0, 0xFFFF0000), 0);
  // Selector 0 is colour A and 1 is colour B. Any refusal here answers a plain 1, not one of the
  // library's error codes.
  ASSERT_EQ(drawingEngineSetEffectColor(c_, 2, 0), 1) << "only A and B";
  ASSERT_EQ(drawingEngineSetEffect(c_, 1), 0);
  ASSERT_EQ(drawingEngineDrawString(c_, 40, 20, "H", 0), 0);
  // The pass lies 2 pixels up and left of the glyph itself, which keeps
  // its size (the block starts at the pass's top left).
  const Box white = ink(kBlack, kWhite), red = ink(kBlack, 0xFFFF0000);
  const Box plain_white = [&] { return plain; }();
  ASSERT_FALSE(red.empty());
  // The pass is compared on its top and left sides because it sticks out there; elsewhere the
  // white glyph can cover it. With the block at row 20, red begins at row 20 and white at row 22,
  // so the glyph itself sits lower than without the effect.
  EXPECT_EQ(red.x0, white.x0 - 2);
  EXPECT_EQ(red.y0, white.y0 - 2);
  EXPECT_EQ(white.x1 - white.x0, plain_white.x1 - plain_white.x0);
  EXPECT_EQ(white.y1 - white.y0, plain_white.y1 - plain_white.y0);
  EXPECT_EQ(red.y0, 20) << "the block's first row";
  // Effect 3 (colour B) goes down and right.
  ASSERT_EQ(bclClear(c_, kBlack), 0);
  ASSERT_EQ(drawingEngineSetEffectColor(c_, 1, 0xFF0000FF), 0);
  ASSERT_EQ(drawingEngineSetEffect(c_, 3), 0);
  ASSERT_EQ(drawingEngineDrawString(c_, 40, 20, "H", 0), 0);
  const Box white3 = ink(kBlack, kWhite), blue = ink(kBlack, 0xFF0000FF);
  ASSERT_FALSE(blue.empty());
  // This pass sticks out on the other side, so the right and bottom edges are the ones to compare.
  EXPECT_EQ(blue.x1, white3.x1 + 2);
  EXPECT_EQ(blue.y1, white3.y1 + 2);
}

TEST_F(DrawingEngine, StrengthsAreBoundedAndEffectCodesStoreTheirNumbers) {
  EXPECT_EQ(drawingEngineSetStrengthA(c_, 60), 613);
  // The refusal is also kept in the font engine instance's own error field, besides being
  // returned.
  EXPECT_EQ(static_cast<fonts::FontClient*>(e_->gc->engine)->error, 613);
  EXPECT_EQ(drawingEngineSetStrengthA(c_, 50), 0);
  // The percentage is scaled before it is stored: 50 becomes 32,750.
  EXPECT_EQ(static_cast<fonts::FontClient*>(e_->gc->engine)->strengthA, 50 * 655);
  EXPECT_EQ(drawingEngineSetStrengthB(c_, 100), 0);
  EXPECT_EQ(drawingEngineSetStrengthB(c_, 101), 613);
  const struct {
    // The six consecutive codes from kDrawingEffectFirst are translated, and not in numeric order:
    // the fourth becomes 7 and the sixth 4. Other values are stored as they come, which is why the
    // tests can set effects 1, 3 and 5 directly.
    uint32_t code, stored;
  } effects[] = {{0x3E01101, 0}, {0x3E01102, 1}, {0x3E01103, 2}, {0x3E01104, 7}, {0x3E01105, 8},
                 {0x3E01106, 4}, {5, 5},         {6, 6},         {42, 42}};
  for (const auto& k : effects) {
    ASSERT_EQ(drawingEngineSetEffect(c_, k.code), 0);
    EXPECT_EQ(e_->gc->effect, k.stored) << std::hex << k.code;
  }
  // Effect 5 thickens the strokes.
  ASSERT_EQ(drawingEngineSetEffect(c_, 0), 0);
  const uint32_t plain = width_of("l");
  ASSERT_EQ(drawingEngineSetEffect(c_, 5), 0);
  // Equality passes, since widths are whole pixels and a slightly thicker stroke need not add one.
  EXPECT_GE(width_of("l"), plain);
  EXPECT_EQ(drawingEngineSetStrengthA(nullptr, 1), kBclBadContext);
}

TEST_F(DrawingEngine, DrawnTextLiesWithinItsMeasuredBox) {
  ASSERT_EQ(bclClear(c_, kBlack), 0);
  ASSERT_EQ(bclSetColor(c_, kWhite), 0);
  uint32_t w = 0, h = 0;
  int32_t top = 0;
  ASSERT_EQ(drawingEngineDrawText(c_, 30, 10, "Channel 12-1", 0, 0, 1, &w, &h, &top), 0);
  uint32_t mw = 0, mh = 0;
  int32_t mtop = 0;
  ASSERT_EQ(drawingEngineMeasureString(c_, &mw, &mh, &mtop, "Channel 12-1"), 0);
  // Drawing and measuring go by the same layout, so a caller can reserve space from a measure and
  // then draw into it.
  EXPECT_EQ(w, mw);
  EXPECT_EQ(h, mh);
  EXPECT_EQ(top, mtop);
  const Box b = ink(kBlack);
  ASSERT_FALSE(b.empty());
  EXPECT_GE(b.x0, 30);
  // The box's far corner is inclusive, hence the strict comparison: a text 100 pixels wide drawn
  // at 30 may have ink up to column 129.
  EXPECT_LT(b.x1, 30 + static_cast<int32_t>(w));
  EXPECT_GE(b.y0, 10);
  EXPECT_LT(b.y1, 10 + static_cast<int32_t>(h));
  EXPECT_LT(b.y1, 10 + 40) << "no ink below the line";
  EXPECT_EQ(b.y0, 10) << "the block starts at the tallest glyph's top";
  // An opaque string fills its block with the background colour.
  ASSERT_EQ(bclClear(c_, kBlack), 0);
  ASSERT_EQ(bclSetBackColor(c_, 0xFF204060), 0);
  ASSERT_EQ(drawingEngineDrawString(c_, 30, 10, "Channel", 1), 0);
  // This point is in the block's first row, one column in, where the round C leaves its corner
  // open. It can show the background colour only if the block itself was filled.
  EXPECT_EQ(graphicstest::pixel(surface_, 31, 10), 0xFF204060u);
  // A measure needs no surface; a drawing does.
  ASSERT_EQ(bclBindSurface(c_, surface_, kBclUnbind, 0), 0);
  EXPECT_EQ(drawingEngineMeasureString(c_, &w, &h, &top, "x"), 0);
  EXPECT_EQ(drawingEngineDrawString(c_, 0, 0, "x", 0), kBclBadSurface);
  // Still without a bound surface: the empty string is answered before the surface is looked at,
  // so it succeeds where "x" fails.
  EXPECT_EQ(drawingEngineDrawString(c_, 0, 0, "", 0), 0) << "an empty string does nothing";
  testing::internal::CaptureStdout();
  EXPECT_EQ(drawingEngineDrawText(nullptr, 0, 0, "x", 0, 0, 0, &w, &h, &top), kBclBadContext);
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "drawingEngine: Bad gc");
}

// The ink a code point's measure gives is where the glyph lands: from the
// pen's x (left of it for a glyph that starts before the pen, as "j" does)
// and from the block's top, its rows above and below the baseline; a
// string's extents are the largest of its glyphs'.
TEST_F(DrawingEngine, AGlyphsInkLiesWhereItsMeasureSays) {
  // The cases differ in shape: j starts left of the pen, W is wide, g goes below the baseline, and
  // 0xC5 is an accented capital outside ASCII.
  for (const uint32_t code : {uint32_t{'j'}, uint32_t{'W'}, uint32_t{'g'}, uint32_t{0xC5}}) {
    SCOPED_TRACE(testing::Message() << std::hex << code);
    DrawingEngineInk m{};
    ASSERT_EQ(drawingEngineMeasureInk(c_, nullptr, code, &m), 0);
    ASSERT_EQ(bclClear(c_, kBlack), 0);
    ASSERT_EQ(bclSetColor(c_, kWhite), 0);
    ASSERT_EQ(drawingEngineDrawChar(c_, 40, 10, code, 0), 0);
    const Box b = ink(kBlack);
    ASSERT_FALSE(b.empty());
    // The left value is signed. With -1 the first ink column is 39, so the glyph is drawn at 40 to
    // leave room on that side.
    EXPECT_EQ(b.x0, 40 + m.left);
    EXPECT_EQ(b.x1 + 1, 40 + m.right);
    EXPECT_EQ(b.y0, 10);
    // The block starts at the glyph's top, so its rows are those above the baseline plus those
    // below. With 18 above and none below, the ink fills rows 10 to 27.
    EXPECT_EQ(b.y1 + 1, 10 + m.above + m.below);
    uint32_t w = 0, h = 0;
    int32_t top = 0;
    // The same code as a one-byte string. Where char is signed, 0xC5 is negative in it, so the
    // widths agree only if the engine reads the byte as unsigned.
    const char text[2] = {static_cast<char>(code), 0};
    ASSERT_EQ(drawingEngineMeasureString(c_, &w, &h, &top, text), 0);
    EXPECT_EQ(m.advance, static_cast<int32_t>(w));
    EXPECT_EQ(m.above, top);
  }
  DrawingEngineInk j{}, e{}, both{};
  ASSERT_EQ(drawingEngineMeasureInk(c_, nullptr, 'j', &j), 0);
  ASSERT_LT(j.left, 0) << "a j starts left of its pen";
  ASSERT_EQ(drawingEngineMeasureInk(c_, nullptr, 0xC9, &e), 0);
  // 6A is the j and C9 the accented E. One has the deeper descender and the other the higher top,
  // so the string must take its two extents from different glyphs.
  ASSERT_EQ(drawingEngineMeasureInk(c_, "unicode 6A C9", 0, &both), 0);
  EXPECT_EQ(both.above, std::max(j.above, e.above)) << "the accented capital's";
  EXPECT_EQ(both.below, std::max(j.below, e.below)) << "the j's descender";
  EXPECT_EQ(drawingEngineMeasureInk(c_, "x", 0, nullptr), kBclBadAttribute);
  EXPECT_EQ(drawingEngineMeasureInk(nullptr, "x", 0, &both), kBclBadContext);
}

TEST_F(DrawingEngine, AFontInMemoryIsRegisteredByItsTableDirectory) {
  std::vector<uint8_t> bytes(1 << 20);
  const long n = bfs::read_file(kBold, bytes.data(), bytes.size());
  ASSERT_GT(n, 0);
  // No length is passed, so the engine has to find its way by what the font data says about
  // itself.
  ASSERT_EQ(drawingEngineLoadFontFromMemory(c_, "memory bold", bytes.data()), 0);
  ASSERT_EQ(drawingEngineSetFont(c_, "memory bold"), 0);
  uint32_t units = 0;
  ASSERT_EQ(drawingEngineGetFontInfo(c_, &units), 0);
  EXPECT_EQ(units, 2048u);
  EXPECT_GT(width_of("AB"), 0u);
  const uint8_t junk[64] = {1, 2, 3};
  // Data that is no font gives another error than a path that cannot be loaded, which answers
  // kFontBadFile.
  EXPECT_EQ(drawingEngineLoadFontFromMemory(c_, "junk", junk), fonts::kFontBadFormat);
}

}  // namespace

namespace {

// A test card drawn with the library's calls on the display buffer that
// graphics plane 1 shows across the 1920 x 1080 mode.
class TestCard : public GraphicsBoard {
 protected:
  void SetUp() override {
    GraphicsBoard::SetUp();
    display_ = open_display(1);
    forget_timestamp_timer();
    ASSERT_EQ(HwlDisp_SetMode(display_, 51), 0) << console_.text();
  }
  HWL_HANDLE display_ = nullptr;
};

TEST_F(TestCard, FillsLinesACircleAndTextOnPlaneOneAreOnTheScreen) {
  BclContext* c = new_context();
  ASSERT_NE(c, nullptr);
  // The surface is made without a context and bound to one afterwards. At 960 x 540 it is half the
  // screen mode in each direction.
  const uint32_t card =
      new_bcl_surface(nullptr, colour_format(kBclArgb8888), size_attributes(960, 540, 1, {kBclDisplayBuffer, 1}));
  ASSERT_NE(card, 0u);
  ASSERT_EQ(bclBindSurface(c, card, kBclBindReadDraw, 0), 0);
  // Each colour differs from the background and from the others, so a single pixel tells which
  // call drew it.
  constexpr uint32_t kBackground = 0xFF102040, kRed = 0xFFE02020, kGreen = 0xFF20C040, kYellow = 0xFFF0E000,
                     kCyan = 0xFF00C0E0;
  ASSERT_EQ(bclClear(c, kBackground), 0);
  ASSERT_EQ(bclSetColor(c, kRed), 0);
  ASSERT_EQ(bclFillRect(c, 40, 40, 200, 100), 0);
  ASSERT_EQ(bclSetColor(c, kGreen), 0);
  ASSERT_EQ(bclFillRect(c, 300, 40, 120, 60), 0);
  ASSERT_EQ(bclSetColor(c, kYellow), 0);
  ASSERT_EQ(bclLineWidth(c, 3), 0);
  ASSERT_EQ(bclDrawLine(c, 40, 200, 600, 200), 0);
  // Back to one pixel for the diagonal; the width set for the horizontal line would otherwise
  // carry over.
  ASSERT_EQ(bclLineWidth(c, 1), 0);
  ASSERT_EQ(bclDrawLine(c, 40, 220, 240, 420), 0);
  ASSERT_EQ(bclSetColor(c, kCyan), 0);
  ASSERT_EQ(bclDrawCircle(c, 700, 300, 80, 1), 0);
  char* font = nullptr;
  ASSERT_EQ(drawingEngineLoadFont(c, "/KOVA/fonts/offisnw_.ttf", &font), 0);
  ASSERT_EQ(drawingEngineSetFont(c, font), 0);
  ASSERT_EQ(drawingEngineSetFontSize(c, 24), 0);
  ASSERT_EQ(bclSetColor(c, kWhite), 0);
  uint32_t tw = 0, th = 0;
  int32_t ttop = 0;
  ASSERT_EQ(drawingEngineMeasureString(c, &tw, &th, &ttop, "Channel 12-1"), 0);
  ASSERT_EQ(drawingEngineDrawString(c, 300, 420, "Channel 12-1", 0), 0);
  uint32_t wait = 0;
  ASSERT_EQ(bclReadPixels(c, 0, 0, 1, 1, &wait), 0);

  // The pixels are what the calls drew.
  auto at = [card](int32_t x, int32_t y) {
    return graphicstest::pixel(card, static_cast<uint32_t>(x), static_cast<uint32_t>(y));
  };
  EXPECT_EQ(at(40, 40), kRed);
  // The last pixel of the rectangle: 40 + 200 and 40 + 100 are the first column and row outside
  // it, so 239 and 139 are still red and column 240 is background.
  EXPECT_EQ(at(239, 139), kRed);
  EXPECT_EQ(at(240, 139), kBackground);
  EXPECT_EQ(at(39, 40), kBackground);
  EXPECT_EQ(at(300, 40), kGreen);
  EXPECT_EQ(at(419, 99), kGreen);
  EXPECT_EQ(at(419, 100), kBackground);
  // A width of 3 is centred on the line's row, giving 199 to 201, with background on either side.
  for (int32_t y = 199; y <= 201; ++y) EXPECT_EQ(at(320, y), kYellow) << y;
  EXPECT_EQ(at(320, 198), kBackground);
  EXPECT_EQ(at(320, 202), kBackground);
  // The diagonal runs at 45 degrees, so x and y advance together. The steps include both ends,
  // (40, 220) and (240, 420).
  for (int32_t i = 0; i <= 200; i += 50) EXPECT_EQ(at(40 + i, 220 + i), kYellow) << i;
  EXPECT_EQ(at(41, 220), kBackground);
  EXPECT_EQ(at(700, 300), kCyan);
  EXPECT_EQ(at(700 + 78, 300), kCyan);
  EXPECT_EQ(at(700, 300 - 79), kCyan);
  EXPECT_EQ(at(700 + 81, 300), kBackground);
  EXPECT_EQ(at(700 + 57, 300 + 57), kBackground) << "outside the disc's rim (80 / sqrt 2 = 56.6)";
  // Inside by the same reckoning: 55 squared twice is 6,050, below 80 squared, 6,400, while 57
  // gives 6,498. Testing on both sides of the rim leaves its own rounding open.
  EXPECT_EQ(at(700 + 55, 300 + 55), kCyan);
  // The text's ink lies within its measured box; some of it is full white.
  Box text;
  uint32_t full = 0;
  // The window holds nothing but the text: the diagonal ends at column 240, the disc starts near
  // 620 and the other shapes lie higher up. Any pixel off the background is therefore ink.
  for (int32_t y = 380; y < 500; ++y) {
    for (int32_t x = 260; x < 560; ++x) {
      const uint32_t p = at(x, y);
      if (p == kBackground) continue;
      full += p == kWhite;
      text.x0 = std::min(text.x0, x), text.y0 = std::min(text.y0, y);
      text.x1 = std::max(text.x1, x), text.y1 = std::max(text.y1, y);
    }
  }
  ASSERT_FALSE(text.empty());
  // Glyph edges blend into the background, so only the inside of the strokes reaches the full
  // foreground colour.
  EXPECT_GT(full, 50u);
  EXPECT_GE(text.x0, 300);
  EXPECT_LT(text.x1, 300 + static_cast<int32_t>(tw));
  EXPECT_GE(text.y0, 420);
  EXPECT_LT(text.y1, 420 + static_cast<int32_t>(th));
  // The measured width holds the first glyph's left and the last one's right side bearing (Roboto Condensed's "C"
  // and "1" at 24 pixels: some 7 pixels together).
  EXPECT_GT(text.x1 - text.x0, static_cast<int32_t>(tw) - 9) << "the ink spans nearly the measured width";

  // On plane 1: the screen shows the card, every pixel sampled twice.
  int shown = -99;
  // The result comes back through the captured variable. It starts at -99, so a call that never
  // finished cannot pass for the success code 0.
  EXPECT_TRUE(ovltest::with_vblanks([&] { shown = bclSurfaceControl(card, kBclCtlShow, kBclOverlay0); })) << "stuck";
  ASSERT_EQ(shown, 0) << console_.text();
  uint32_t pitch = 0;
  ASSERT_EQ(bclGetSurfaceAttribute(card, kBclPitch, &pitch), 0);
  // The rows are read from the surface's memory, so the pitch is asked for and passed on, not
  // worked out from the width.
  EXPECT_EQ(graphicstest::screen_differs(file("card.png"), static_cast<const uint32_t*>(bclGetSurfacePointer(card)),
                                         960, 540, pitch),
            "");
  // This fixture has no TearDown of its own for the font, so the test unloads what it loaded.
  ASSERT_EQ(drawingEngineUnloadFont(c, font), 0);
}

}  // namespace
