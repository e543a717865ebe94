// The font engine over FreeType: the shipped faces' metrics against
// Debian's ftdump, selection by registered and built names, glyphs against
// FreeType's own renders, the heap budget, bad files, flags and effects.
#include "platform/fonts/font_engine.h"

#include <ft2build.h>
#include FT_FREETYPE_H

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "platform/fonts/shipped_fonts.h"

namespace {

using namespace fonts;

// The budget is in bytes, 1024000 being 1000 KiB, and every Engine built without an argument gets
// it. The heap test passes far smaller or measured budgets to font_engine_create itself.
constexpr uint32_t kDrawingEngineHeap = 1024000;
// DejaVu Sans (the board's copy among the captions' faces): a face with a
// Macintosh character map beside its Unicode one.
const char* const kDejaVuBook = kCaptionFonts[2].host;

// Collects a shell command's standard output. A command that cannot be started gives an empty
// string and the exit status is dropped, so a caller has to look for expected text in the result
// before relying on it.
std::string run(const std::string& command) {
  std::string out;
  FILE* p = popen(command.c_str(), "r");
  if (!p) return out;
  char buffer[4096];
  size_t n;
  while ((n = std::fread(buffer, 1, sizeof buffer, p)) > 0) out.append(buffer, n);
  pclose(p);
  return out;
}

// The number after "key:" in ftdump's report.
long ftdump_value(const std::string& report, const std::string& key) {
  // The first match counts, and a key that is the tail of a longer label matches there too, so a
  // key has to be one whose first occurrence in the report is the wanted line.
  const size_t at = report.find(key + ":");
  // A value no font metric takes, so a key absent from the report fails the comparison instead of
  // passing as a plausible 0.
  if (at == std::string::npos) return -999999;
  // The +1 steps over the colon; strtol then skips the blanks before the number and stops at the
  // first character that is no digit.
  return std::strtol(report.c_str() + at + key.size() + 1, nullptr, 10);
}

// Pixels as 16.16 fixed point, the unit of the transform's entries: px(24) is 24 * 65536 =
// 1572864. Whole pixels up to 32767 fit.
int32_t px(int32_t pixels) { return pixels << 16; }

// One engine with one client for the length of a scope. The checks in the constructor are EXPECTs
// because a fatal ASSERT returns from its function, which a constructor does not allow; after a
// failed creation the pointers stay null and the test runs on. Only the engine is handed back, so
// neither e nor c may be used after the scope ends.
struct Engine {
  FontEngine* e = nullptr;
  FontClient* c = nullptr;
  explicit Engine(uint32_t heap = kDrawingEngineHeap) {
    EXPECT_EQ(font_engine_create(heap, &e), kFontOk);
    if (e) {
      EXPECT_EQ(font_client_create(e, &c), kFontOk);
    }
  }
  ~Engine() { font_engine_destroy(e); }
  // Sets an upright, square size: equal scales on the diagonal and no slant. A failing ASSERT here
  // leaves only this helper, and the calling test carries on with the size it had.
  void size(int32_t pixels) {
    const int32_t t[4] = {px(pixels), 0, 0, px(pixels)};
    ASSERT_EQ(font_set_transform(c, t), kFontOk);
  }
};

// The ink (pixels of any coverage) of a glyph.
uint32_t ink(const FontGlyph* g) {
  uint32_t n = 0;
  for (uint32_t y = 0; y < g->height; ++y) {
    for (uint32_t x = 0; x < g->width; ++x) {
      // Holds for 4-bit glyphs only: two pixels share a byte, the left one in the high half.
      // Pixels 0 and 1 are both in byte 0, pixel 2 starts byte 1.
      const uint8_t b = g->bits[y * g->pitch + x / 2];
      n += (x & 1 ? b & 0xF : b >> 4) != 0;
    }
  }
  return n;
}

TEST(FontEngine, TheShippedFacesAnswerTheMetricsFtdumpReports) {
  for (const ShippedFont& f : kShippedFonts) {
    SCOPED_TRACE(f.host);
    const std::string report = run(std::string("/usr/bin/ftdump ") + f.host + " 2>/dev/null");
    ASSERT_NE(report.find("EM size"), std::string::npos) << "ftdump (freetype2-demos) missing?";
    // A new engine for each face lets the same name "face" be registered every time; within one
    // engine the second registration would be refused as taken.
    Engine en;
    ASSERT_EQ(font_register_file(en.e, f.host, "face"), kFontOk);
    ASSERT_EQ(font_select(en.c, "face"), kFontOk);
    FontMetrics m{};
    ASSERT_EQ(font_metrics(en.c, &m), kFontOk);
    EXPECT_EQ(m.unitsPerEm, ftdump_value(report, "EM size"));
    EXPECT_EQ(m.ascent, ftdump_value(report, "ascender"));
    EXPECT_EQ(m.descent, ftdump_value(report, "descender"));
    // The reported height is ascent - descent + gap with the descent negative, so the gap is
    // height - ascent + descent. With 1900, -500 and a height of 2450 that is 2450 - 1900 - 500 =
    // 50.
    EXPECT_EQ(m.lineGap, ftdump_value(report, "height") - m.ascent + m.descent);
    EXPECT_GT(m.ascent2, 0);
    EXPECT_LT(m.descent2, 0);
  }
}

TEST(FontEngine, FacesAreFoundByTheirRegisteredAndBuiltNames) {
  Engine en;
  // Without a name the engine builds one from the face itself. The selections below show its form:
  // the bold file answers to its family name followed by "Bold", the regular one to the family
  // name alone.
  for (const ShippedFont& f : kShippedFonts) ASSERT_EQ(font_register_file(en.e, f.host, nullptr), kFontOk);
  ASSERT_EQ(font_select(en.c, "Roboto Condensed Bold"), kFontOk);
  auto* face = static_cast<FT_Face>(en.c->face);
  EXPECT_STREQ(face->family_name, "Roboto Condensed");
  EXPECT_TRUE(face->style_flags & FT_STYLE_FLAG_BOLD) << "the bold file";
  ASSERT_EQ(font_select(en.c, "Roboto Condensed"), kFontOk);
  // Read again after each selection, since the earlier pointer still refers to the bold face.
  face = static_cast<FT_Face>(en.c->face);
  EXPECT_FALSE(face->style_flags & FT_STYLE_FLAG_BOLD) << "the book file";
  ASSERT_EQ(font_select(en.c, "DejaVu Sans Mono"), kFontOk);
  EXPECT_TRUE(FT_IS_FIXED_WIDTH(static_cast<FT_Face>(en.c->face)));
  // The failure is both returned and stored in the client's error field, while the fixed-width
  // face selected before stays in place.
  EXPECT_EQ(font_select(en.c, "Roboto Condensed Italic"), kFontUnknown);
  EXPECT_EQ(en.c->error, kFontUnknown);
  EXPECT_EQ(static_cast<FT_Face>(en.c->face)->face_flags & FT_FACE_FLAG_FIXED_WIDTH, FT_FACE_FLAG_FIXED_WIDTH)
      << "a failed selection keeps the font selected";

  // The bold file is already registered under its built name, and a second registration under
  // another name is accepted. It is names that must be unique: the regular file is then refused as
  // "font1", and the bold flag checked after the selection proves that the refused call did not
  // replace the first entry.
  ASSERT_EQ(font_register_file(en.e, kShippedFonts[0].host, "font1"), kFontOk);
  EXPECT_EQ(font_register_file(en.e, kShippedFonts[1].host, "font1"), kFontNameTaken);
  ASSERT_EQ(font_select(en.c, "font1"), kFontOk);
  EXPECT_TRUE(static_cast<FT_Face>(en.c->face)->style_flags & FT_STYLE_FLAG_BOLD);
  EXPECT_EQ(font_unregister(en.e, "font1"), kFontOk);
  EXPECT_EQ(font_unregister(en.e, "font1"), kFontUnknown);
  // Unregistering takes the name away from later selections at once, but not the face from a
  // client that already holds it, as the metrics call below shows.
  EXPECT_EQ(font_select(en.c, "font1"), kFontUnknown);
  FontMetrics m{};
  EXPECT_EQ(font_metrics(en.c, &m), kFontOk) << "the client keeps the face it selected";
}

TEST(FontEngine, CharacterMapsAreChosenByPlatformAndEncoding) {
  Engine en;
  ASSERT_EQ(font_register_file(en.e, kDejaVuBook, "f"), kFontOk);
  EXPECT_EQ(font_select_charmap(en.c, 3, 1), kFontNoFont) << "nothing selected yet";
  ASSERT_EQ(font_select(en.c, "f"), kFontOk);
  // In the TrueType numbering, platform 3 with encoding 1 is Windows Unicode, and platform 1 with
  // encoding 0 is Macintosh Roman. The face chosen for this test has both, so each call has to
  // move the face's current map; 7, 7 matches no map.
  EXPECT_EQ(font_select_charmap(en.c, 3, 1), kFontOk);
  EXPECT_EQ(static_cast<FT_Face>(en.c->face)->charmap->encoding_id, 1);
  EXPECT_EQ(font_select_charmap(en.c, 1, 0), kFontOk);
  EXPECT_EQ(static_cast<FT_Face>(en.c->face)->charmap->platform_id, 1);
  EXPECT_EQ(font_select_charmap(en.c, 7, 7), kFontNoCharmap);
}

// FreeType's own rendering of a character at a pixel size.
struct Reference {
  FT_Library library = nullptr;
  FT_Face face = nullptr;
  Reference(const char* path, int pixels) {
    EXPECT_EQ(FT_Init_FreeType(&library), 0);
    EXPECT_EQ(FT_New_Face(library, path, 0, &face), 0);
    // A width of 0 tells FreeType to use the height for both directions, which matches the square
    // transform of Engine::size.
    EXPECT_EQ(FT_Set_Pixel_Sizes(face, 0, static_cast<FT_UInt>(pixels)), 0);
  }
  // FT_Done_FreeType also destroys the faces opened from the library, so the face needs no call of
  // its own. Glyph slots and bitmaps taken from it end here too.
  ~Reference() { FT_Done_FreeType(library); }
};

// The GUI's faces, Debian's unhinted Roboto files, carry no hinting
// instructions: the engine renders them hinted lightly (vertically only).
// DejaVu's faces are hinted by their own instructions.
bool unhinted_file(const char* path) { return std::string(path).find("/unhinted/") != std::string::npos; }

TEST(FontEngine, AFourBitGlyphIsFreeTypesEightBitRenderShiftedByFour) {
  for (const ShippedFont& f : kShippedFonts) {
    for (const char ch : {'A', 'g', '1'}) {
      SCOPED_TRACE(std::string(f.host) + " " + ch);
      Reference ref(f.host, 24);
      // The reference has to be hinted the way the engine hints that file, otherwise outlines snap
      // to different pixels and the boxes and coverage below differ.
      const FT_Int32 hinting = unhinted_file(f.host) ? FT_LOAD_TARGET_LIGHT : FT_LOAD_DEFAULT;
      ASSERT_EQ(FT_Load_Char(ref.face, static_cast<FT_ULong>(ch), FT_LOAD_RENDER | hinting), 0);
      const FT_GlyphSlot s = ref.face->glyph;
      Engine en;
      ASSERT_EQ(font_register_file(en.e, f.host, "f"), kFontOk);
      ASSERT_EQ(font_select(en.c, "f"), kFontOk);
      ASSERT_EQ(font_select_charmap(en.c, 3, 1), kFontOk);
      en.size(24);
      FontGlyph* g = nullptr;
      ASSERT_EQ(font_glyph(en.c, static_cast<uint32_t>(ch), 4, &g), kFontOk);
      EXPECT_EQ(g->left, s->bitmap_left);
      EXPECT_EQ(g->top, s->bitmap_top);
      EXPECT_EQ(g->width, s->bitmap.width);
      EXPECT_EQ(g->height, s->bitmap.rows);
      // FreeType's advance is in 26.6 fixed point, so the shift by 6 gives whole pixels: 832
      // becomes 13. The linear advance on the next line is compared unshifted, in 16.16.
      EXPECT_EQ(g->advanceX, s->advance.x >> 6);
      EXPECT_EQ(g->linearAdvanceX, s->linearHoriAdvance);
      // Half a byte a pixel, rounded up to whole bytes: a width of 13 takes 7 bytes.
      EXPECT_EQ(g->pitch, (g->width + 1) / 2);
      size_t differing = 0;
      for (uint32_t y = 0; y < g->height; ++y) {
        for (uint32_t x = 0; x < g->width; ++x) {
          const uint8_t b = g->bits[y * g->pitch + x / 2];
          const uint32_t nibble = x & 1 ? b & 0xF : b >> 4;
          // The level is cut, not rounded: a coverage of 0x8F becomes 8 and 255 becomes 15.
          // Differences are counted so that a bad glyph gives one failure, not one for each pixel.
          differing += nibble != static_cast<uint32_t>(s->bitmap.buffer[y * s->bitmap.pitch + x] >> 4);
        }
      }
      EXPECT_EQ(differing, 0u);
      // A row of odd width ends in half a byte that belongs to no pixel, and the engine has to
      // leave it zero.
      if (g->width & 1) {
        for (uint32_t y = 0; y < g->height; ++y) EXPECT_EQ(g->bits[y * g->pitch + g->pitch - 1] & 0xF, 0) << "padding";
      }
      font_glyph_release(en.c, g);
    }
  }
}

// The light hinting keeps an unhinted face's ink and spacing: at the GUI's
// sizes a full stop, an "i" and an "l" carry their outline's coverage
// (within a tenth; the auto-hinter in full shrinks a full stop of the 20-pixel
// book face to three quarters of it) and advance by the outline's width
// rounded.
TEST(FontEngine, TheGuisUnhintedFacesKeepTheirOutlinesInkAndWidths) {
  for (const ShippedFont& f : kShippedFonts) {
    if (!unhinted_file(f.host)) continue;
    for (const int pixels : {16, 20, 23, 27}) {
      for (const char ch : {'.', 'i', 'l'}) {
        SCOPED_TRACE(std::string(f.host) + " " + std::to_string(pixels) + " " + ch);
        Reference ref(f.host, pixels);
        ASSERT_EQ(FT_Load_Char(ref.face, static_cast<FT_ULong>(ch), FT_LOAD_RENDER | FT_LOAD_NO_HINTING), 0);
        const FT_Bitmap& outline = ref.face->glyph->bitmap;
        // Each pixel is cut to 4 bits before it is added, so that this sum and the engine's are on
        // the same scale of 0 to 15 a pixel.
        uint32_t want = 0;
        for (uint32_t y = 0; y < outline.rows; ++y) {
          for (uint32_t x = 0; x < outline.width; ++x) want += outline.buffer[y * outline.pitch + x] >> 4;
        }
        const FT_Fixed linear = ref.face->glyph->linearHoriAdvance;
        Engine en;
        ASSERT_EQ(font_register_file(en.e, f.host, "f"), kFontOk);
        ASSERT_EQ(font_select(en.c, "f"), kFontOk);
        en.size(pixels);
        FontGlyph* g = nullptr;
        ASSERT_EQ(font_glyph(en.c, static_cast<uint32_t>(ch), 4, &g), kFontOk);
        uint32_t got = 0;
        for (uint32_t y = 0; y < g->height; ++y) {
          for (uint32_t x = 0; x < g->width; ++x) {
            const uint8_t b = g->bits[y * g->pitch + x / 2];
            got += x & 1 ? b & 0xF : b >> 4;
          }
        }
        EXPECT_NEAR(static_cast<double>(got), static_cast<double>(want), want / 10.0) << "the glyph's ink";
        // Adding half a pixel before the shift rounds the 16.16 advance to the nearest: 5.5
        // pixels, 0x58000, becomes 0x60000 and gives 6, while 5.25, 0x54000, gives 5.
        EXPECT_EQ(g->advanceX, (linear + 0x8000) >> 16) << "the outline's advance, rounded";
        font_glyph_release(en.c, g);
      }
    }
  }
}

TEST(FontEngine, AOneBitGlyphIsFreeTypesMonochromeRender) {
  const char* path = kShippedFonts[1].host;
  Reference ref(path, 24);
  ASSERT_EQ(FT_Load_Char(ref.face, 'A', FT_LOAD_RENDER | FT_LOAD_TARGET_MONO), 0);
  const FT_GlyphSlot s = ref.face->glyph;
  ASSERT_EQ(s->bitmap.pixel_mode, FT_PIXEL_MODE_MONO);
  Engine en;
  ASSERT_EQ(font_register_file(en.e, path, "f"), kFontOk);
  ASSERT_EQ(font_select(en.c, "f"), kFontOk);
  en.size(24);
  FontGlyph* g = nullptr;
  ASSERT_EQ(font_glyph(en.c, 'A', 1, &g), kFontOk);
  EXPECT_EQ(g->left, s->bitmap_left);
  EXPECT_EQ(g->top, s->bitmap_top);
  // Fatal, unlike the position checks above, because the loop below reads FreeType's buffer by the
  // engine's width and height and would run outside it if they differed.
  ASSERT_EQ(g->width, s->bitmap.width);
  ASSERT_EQ(g->height, s->bitmap.rows);
  EXPECT_EQ(g->pitch, (g->width + 7) / 8);
  // Whole bytes are compared, so the unused bits at the end of a row have to agree as well. Each
  // side is stepped by its own pitch, as the two may pad rows differently.
  for (uint32_t y = 0; y < g->height; ++y) {
    for (uint32_t x = 0; x < g->pitch; ++x)
      ASSERT_EQ(g->bits[y * g->pitch + x], s->bitmap.buffer[y * s->bitmap.pitch + x]);
  }
  font_glyph_release(en.c, g);
  EXPECT_EQ(font_glyph(en.c, 'A', 8, &g), kFontBadArgument);
  EXPECT_EQ(font_glyph(en.c, 0x10FFFD, 4, &g), kFontNoGlyph) << "a character the font has no glyph for";
  // The pointer still held the address of the released glyph before the two failing calls, so null
  // here shows that a failure clears the result.
  EXPECT_EQ(g, nullptr);
}

// A font's embedded bitmaps of 2 and 4 bits a pixel (the font fuzz target's
// inputs: DejaVu Sans cut with a 12-pixel strike of 6 x 8 ramps, after the
// target's 13 bytes of options) come out at their levels, read within
// their rows: FreeType's own load of the strike is the oracle.
TEST(FontEngine, EmbeddedBitmapsOfTwoAndFourBitsArePixelsOfTheirDepth) {
  const struct {
    const char* file;
    unsigned char mode;
    uint32_t levels;
  } strikes[] = {{"crash-strike-2bit-read-as-bytes", FT_PIXEL_MODE_GRAY2, 4},
                 {"crash-strike-4bit-read-as-bytes", FT_PIXEL_MODE_GRAY4, 16}};
  for (const auto& k : strikes) {
    SCOPED_TRACE(k.file);
    std::ifstream in(std::string(VYR_DATA_DIR) + "/fuzz/font/" + k.file, std::ios::binary);
    std::vector<unsigned char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    ASSERT_GT(bytes.size(), 13u);
    // FT_New_Memory_Face does not copy its data, so this vector has to outlive the face closed at
    // the end of the loop.
    const std::vector<unsigned char> file(bytes.begin() + 13, bytes.end());
    FT_Library library = nullptr;
    FT_Face face = nullptr;
    ASSERT_EQ(FT_Init_FreeType(&library), 0);
    ASSERT_EQ(FT_New_Memory_Face(library, file.data(), static_cast<FT_Long>(file.size()), 0, &face), 0);
    ASSERT_EQ(FT_Set_Pixel_Sizes(face, 0, 12), 0);
    ASSERT_EQ(FT_Load_Char(face, 'A', FT_LOAD_DEFAULT), 0);
    const FT_Bitmap& want = face->glyph->bitmap;
    ASSERT_EQ(want.pixel_mode, k.mode) << "the strike's bitmap, not the outline";
    const uint32_t bits = k.mode == FT_PIXEL_MODE_GRAY2 ? 2 : 4;
    // Reads one pixel of the packed strike, the leftmost in the highest bits. At 2 bits, x = 5
    // starts at bit 10: byte 1, shifted right by 8 - 2 - 2 = 4, then masked with 3.
    auto level = [&](uint32_t x, uint32_t y) {
      const unsigned char b = want.buffer[y * want.pitch + x * bits / 8];
      return (b >> (8 - bits - x * bits % 8)) & (k.levels - 1);
    };
    for (uint32_t depth : {4u, 1u}) {
      SCOPED_TRACE(depth);
      Engine en;
      ASSERT_EQ(font_register_memory(en.e, "strike", file.data(), file.size()), kFontOk);
      ASSERT_EQ(font_select(en.c, "strike"), kFontOk);
      en.size(12);
      FontGlyph* g = nullptr;
      ASSERT_EQ(font_glyph(en.c, 'A', depth, &g), kFontOk);
      ASSERT_EQ(g->width, want.width);
      ASSERT_EQ(g->height, want.rows);
      EXPECT_EQ(g->width, 6u);
      uint32_t lit = 0;
      for (uint32_t y = 0; y < g->height; ++y) {
        for (uint32_t x = 0; x < g->width; ++x) {
          // Spreads the strike's levels over 0 to 255: the four levels of 2 bits become 0, 85, 170
          // and 255. At depth 4 these come out as 0, 5, 10 and 15; at depth 1 only the upper two
          // reach 128 and are lit.
          const uint32_t coverage = level(x, y) * 255 / (k.levels - 1);
          const uint8_t b = g->bits[y * g->pitch + x * depth / 8];
          const uint32_t got = depth == 4 ? (x & 1 ? b & 0xF : b >> 4) : (b >> (7 - (x & 7))) & 1;
          EXPECT_EQ(got, depth == 4 ? coverage >> 4 : uint32_t{coverage >= 128}) << x << "," << y;
          lit += got != 0;
        }
      }
      // Guards against a blank strike, for which every comparison above would hold without proving
      // anything.
      EXPECT_GT(lit, 0u);
      font_glyph_release(en.c, g);
    }
    FT_Done_Face(face);
    FT_Done_FreeType(library);
  }
}

TEST(FontEngine, TheHeapBudgetFailsWithTheEnginesErrorAndLeavesNothing) {
  const char* path = kDejaVuBook;
  // 4 KiB: the engine cannot even hold FreeType, or its font.
  FontEngine* e = nullptr;
  // The budget may run out at either step, so r takes the result of the last step tried and a
  // single check after the branches covers both.
  int r = font_engine_create(4096, &e);
  if (r == kFontOk) {
    EXPECT_LE(font_engine_heap_used(e), 4096u);
    r = font_register_file(e, path, "f");
    font_engine_destroy(e);
  } else {
    EXPECT_EQ(e, nullptr);
  }
  EXPECT_EQ(r, kFontNoMemory);

  // A budget that holds FreeType but not the face: the registration fails
  // and gives back all it took (AddressSanitizer sees any leak at exit).
  Engine big;
  // Measured with the client already created and before any face, so the difference to the later
  // reading is the cost of the face alone.
  const uint32_t bare = font_engine_heap_used(big.e);
  ASSERT_EQ(font_register_file(big.e, path, "f"), kFontOk);
  ASSERT_EQ(font_select(big.c, "f"), kFontOk);
  const uint32_t with_face = font_engine_heap_used(big.e);
  ASSERT_GT(with_face, bare + 1024);
  FontEngine* tight = nullptr;
  // Halfway between the two readings: with 100000 bare and 300000 with the face, the budget is
  // 200000. The engine and its client fit, the face does not, and the check above keeps the
  // shortfall from being only a few bytes.
  ASSERT_EQ(font_engine_create(bare + (with_face - bare) / 2, &tight), kFontOk);
  FontClient* c = nullptr;
  ASSERT_EQ(font_client_create(tight, &c), kFontOk);
  // Taken after the client is created, so that its memory is not mistaken for something the failed
  // registration kept.
  const uint32_t before = font_engine_heap_used(tight);
  EXPECT_EQ(font_register_file(tight, path, "f"), kFontNoMemory);
  EXPECT_EQ(font_engine_heap_used(tight), before) << "the failed registration gave everything back";
  EXPECT_EQ(font_select(c, "f"), kFontUnknown) << "nothing was registered";
  EXPECT_EQ(c->face, nullptr);
  font_engine_destroy(tight);
}

TEST(FontEngine, BadFilesAndBuffersAreRefused) {
  Engine en;
  const std::string dir = testing::TempDir();
  const std::string garbage = dir + "/garbage.ttf", truncated = dir + "/truncated.ttf";
  {
    std::ofstream(garbage) << "this is no font at all";
    std::ifstream in(kShippedFonts[1].host, std::ios::binary);
    std::vector<char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // The stream is a temporary, closed at the end of the statement, so the 200 bytes are on disk
    // before the file is registered. They hold the start of a real font, which gets further than
    // the garbage text but is refused with the same error.
    std::ofstream(truncated, std::ios::binary).write(bytes.data(), 200);
  }
  EXPECT_EQ(font_register_file(en.e, (dir + "/missing.ttf").c_str(), "m"), kFontBadFile);
  EXPECT_EQ(font_register_file(en.e, garbage.c_str(), "g"), kFontBadFormat);
  EXPECT_EQ(font_register_file(en.e, truncated.c_str(), "t"), kFontBadFormat);
  EXPECT_EQ(font_select(en.c, "g"), kFontUnknown) << "a refused file registers nothing";
  EXPECT_EQ(font_register_file(en.e, nullptr, "n"), kFontBadArgument);
  EXPECT_EQ(font_register_memory(en.e, "x", "abc", 0), kFontBadArgument);
  std::remove(garbage.c_str());
  std::remove(truncated.c_str());

  std::ifstream in(kShippedFonts[2].host, std::ios::binary);
  const std::vector<char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  ASSERT_EQ(font_register_memory(en.e, "mono", bytes.data(), bytes.size()), kFontOk);
  ASSERT_EQ(font_select(en.c, "mono"), kFontOk);
  en.size(20);
  FontGlyph* g = nullptr;
  ASSERT_EQ(font_glyph(en.c, 'W', 4, &g), kFontOk);
  // 1233 * 20 / 2048 is 12.04, which gives 12 whole pixels.
  EXPECT_EQ(g->advanceX, 12) << "DejaVu Sans Mono's 1233 units of 2048 at 20 px";
  font_glyph_release(en.c, g);
  EXPECT_EQ(font_register_memory(en.e, "short", bytes.data(), 100), kFontBadFormat);
}

TEST(FontEngine, FlagsAreSetOrClearedByBit31AndTheEffectsChangeTheInk) {
  Engine en;
  font_set_flags(en.c, kFontSingleCode | kFontOutline);
  EXPECT_EQ(en.c->flags, kFontSingleCode | kFontOutline);
  // With bit 31 set the word is a mask to keep: flags at its zero bits are cleared, here bits 10,
  // 11, 12 and 20, and the others stay. The next such word has only bit 16 zero, and that clears
  // the flag that was left.
  font_set_flags(en.c, 0xFFEFE3FF);
  EXPECT_EQ(en.c->flags, kFontSingleCode) << "the effect modes cleared";
  font_set_flags(en.c, 0xFFFEFFFF);
  EXPECT_EQ(en.c->flags, 0u);

  ASSERT_EQ(font_register_file(en.e, kShippedFonts[1].host, "f"), kFontOk);
  ASSERT_EQ(font_select(en.c, "f"), kFontOk);
  en.size(48);
  auto render = [&](uint32_t flags, uint32_t* width) {
    // Setting flags adds to those already there, so the effects of the previous render are cleared
    // first; otherwise the outline would be drawn emboldened too.
    font_set_flags(en.c, 0xFFEFE3FF);
    font_set_flags(en.c, flags);
    FontGlyph* g = nullptr;
    EXPECT_EQ(font_glyph(en.c, 'O', 4, &g), kFontOk);
    if (!g) return 0u;
    const uint32_t n = ink(g);
    *width = g->width;
    font_glyph_release(en.c, g);
    return n;
  };
  uint32_t w0 = 0, w1 = 0, w2 = 0, w3 = 0;
  const uint32_t plain = render(0, &w0), bold = render(kFontEmbolden, &w1), outline = render(kFontOutline, &w2),
                 expanded = render(kFontExpand, &w3);
  EXPECT_GT(bold, plain);
  EXPECT_GT(w1, w0);
  EXPECT_GT(expanded, plain);
  EXPECT_GT(w3, w0);
  EXPECT_GT(w2, w0) << "the stroke lies on both sides of the outline";
  // Only a difference is asked for: a stroked ring loses the inside of the stem but gains ink
  // outside it, so the total may go either way.
  EXPECT_NE(outline, plain);
  en.c->strengthA = 0x8000;  // half the size, a quarter of it each way
  uint32_t w4 = 0;
  render(kFontEmbolden, &w4);
  EXPECT_GT(w4, w1);
}

TEST(FontEngine, TheTransformSetsWidthHeightAndSlant) {
  Engine en;
  ASSERT_EQ(font_register_file(en.e, kShippedFonts[1].host, "f"), kFontOk);
  ASSERT_EQ(font_select(en.c, "f"), kFontOk);
  FontGlyph* g = nullptr;
  // A selected face is not enough for a glyph: until a transform is set the client has no size.
  // The transform after it, with a horizontal scale of 0, is refused with the same error.
  EXPECT_EQ(font_glyph(en.c, 'l', 4, &g), kFontBadSize) << "no size yet";
  const int32_t bad[4] = {0, 0, 0, px(10)};
  EXPECT_EQ(font_set_transform(en.c, bad), kFontBadSize);
  // Gives the width and height of an "l" under a transform, or 0 by 0 when no glyph came back, so
  // a failure shows up in the comparisons instead of as a null read.
  auto box = [&](const int32_t t[4]) {
    EXPECT_EQ(font_set_transform(en.c, t), kFontOk);
    FontGlyph* x = nullptr;
    EXPECT_EQ(font_glyph(en.c, 'l', 4, &x), kFontOk);
    std::pair<uint32_t, uint32_t> r{x ? x->width : 0, x ? x->height : 0};
    font_glyph_release(en.c, x);
    return r;
  };
  // Entry 0 is the width scale, entry 1 the slant and entry 3 the height scale. The slant is the
  // sideways shift over one em of height, so a stem 0.76 em tall leans 0.76 * 10 = 7.6 pixels,
  // hence the 7 asked for below. Doubling entry 0 alone must leave the height as it was.
  const int32_t upright[4] = {px(40), 0, 0, px(40)}, slanted[4] = {px(40), px(10), 0, px(40)},
                wide[4] = {px(80), 0, 0, px(40)};
  const auto u = box(upright), s = box(slanted), w = box(wide);
  EXPECT_GE(s.first, u.first + 7) << "a slant of 10 px per em leans the 0.76 em stem";
  EXPECT_EQ(w.second, u.second);
  EXPECT_GT(w.first, u.first);
}

}  // namespace
