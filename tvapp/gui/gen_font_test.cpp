// The port's fonts and glyph cache with the board's DejaVu faces: the
// cache's limit and floor, glyphs in use kept whatever the count, one entry
// per glyph and font resource, the code ranges and their faces, the
// metrics against Debian's ftdump, faces the engine does not know, and the
// font files' registration.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "gui_test_resources.h"
#include "tvapp/gui/gui_testing.h"

namespace {

using guitest::PortBoard;
using guitest::printed;

using GenFont = PortBoard;

TEST(GenFontRounding, RoundDivRoundsToTheNearestWithAnExactHalfDown) {
  EXPECT_EQ(RoundDiv(24 * 2048, 1900 + 500), 20) << "49152 / 2400 = 20.48";
  EXPECT_EQ(RoundDiv(5, 2), 2) << "2.5";
  EXPECT_EQ(RoundDiv(7, 2), 3) << "3.5";
  EXPECT_EQ(RoundDiv(49152, 2384), 21) << "20.6";
  EXPECT_EQ(RoundDiv(150, 100), 1);
  EXPECT_EQ(RoundDiv(151, 100), 2);
  EXPECT_EQ(gen_scaled_width(20, 1.0f), 20);
  EXPECT_EQ(gen_scaled_width(21, 0.5f), 10) << "10.5 rounds down";
  EXPECT_EQ(gen_scaled_width(20, 1.125f), 22) << "22.5 rounds down";
  EXPECT_EQ(gen_scaled_width(21, 0.6f), 13) << "12.6";
}

TEST_F(GenFont, InitPortSetsTheLimitWithItsFloor) {
  ASSERT_EQ(GenFont_InitPort(100), 0);
  EXPECT_EQ(gen_glyph_cache().limit, 4096u);
  ASSERT_EQ(GenFont_InitPort(20000), 0);
  EXPECT_EQ(gen_glyph_cache().limit, 20000u);
  // Read as a signed number this would be -1 and be raised to the floor, so the case pins the
  // unsigned comparison. The repeated calls also show that the limit can go up and down on one
  // engine.
  ASSERT_EQ(GenFont_InitPort(0xFFFFFFFFu), 0);
  EXPECT_EQ(gen_glyph_cache().limit, 0xFFFFFFFFu) << "compared as an unsigned number";
  EXPECT_NE(gen_font_engine(), nullptr);
  EXPECT_EQ(GenFont_InitPort(4096), 0);
  EXPECT_EQ(gen_glyph_cache().limit, 4096u);
}

// The requested 100 is raised to 4096, and the 58 codes from 'A' to 'z' are all held at once.
// Every lookup trims first, so the loop gives the cache many chances to drop a glyph that is still
// in use.
TEST_F(GenFont, GlyphsInUseAreNeverTrimmedAndTheUnusedGoOldestFirst) {
  ASSERT_EQ(GenFont_InitPort(100), 0);
  GenFontRecord* f = open(kBookFont);
  std::vector<GenGlyph*> held;
  for (uint16_t c = 'A'; c <= 'z'; ++c) {
    GenGlyph* g = GenFont_GetGlyph(f, c);
    ASSERT_NE(g, nullptr) << c;
    held.push_back(g);
  }
  GenGlyphCache& cache = gen_glyph_cache();
  EXPECT_GT(cache.used, 2 * cache.limit) << "far above the limit";
  uint32_t entries = 0, bytes = 0;
  // Repeats the sum of entry_size independently, with 32 as the size of the header, to check the
  // running byte count against the list itself.
  for (GenGlyph* g = cache.head; g; g = g->next) ++entries, bytes += g->width * g->height + 32;
  EXPECT_EQ(entries, held.size()) << "every glyph in use is kept";
  EXPECT_EQ(bytes, cache.used);
  // No code was looked up twice, so the order of the list is the order of the lookups.
  EXPECT_EQ(cache.head, held.back()) << "the newest at the head";
  EXPECT_EQ(cache.tail, held.front());
  // Released, the next lookup trims the oldest down to the limit.
  for (GenGlyph* g : held) EXPECT_EQ(GenFont_ReleaseGlyph(g), 0);
  // 'z' was looked up last, so the trim from the tail reaches it last, and this lookup finds it
  // still cached.
  GenGlyph* again = GenFont_GetGlyph(f, 'z');  // a hit after the trim
  ASSERT_NE(again, nullptr);
  uint32_t left = 0;
  for (GenGlyph* g = cache.head; g; g = g->next) ++left;
  // The glyph's own bytes are left out because a lookup adds its glyph after the trim; the bound
  // would hold even if 'z' had been rendered anew.
  EXPECT_LE(cache.used - (again->width * again->height + 32), cache.limit);
  EXPECT_LT(left, entries);
  EXPECT_EQ(again, held.back()) << "the newest entries stayed";
  EXPECT_EQ(cache.head, again);
  GenFont_ReleaseGlyph(again);
}

TEST_F(GenFont, OneGlyphLookedUpTwiceIsOneEntryWithUseCountTwo) {
  GenFontRecord* f = open(kBookFont);
  // The cache belongs to the process, so the test measures growth from here and does not assume an
  // empty start.
  const uint32_t before = gen_glyph_cache().used;
  GenGlyph* a = GenFont_GetGlyph(f, 'Q');
  ASSERT_NE(a, nullptr);
  const uint32_t once = gen_glyph_cache().used;
  EXPECT_EQ(once - before, static_cast<uint32_t>(a->width * a->height) + 32u);
  GenGlyph* b = GenFont_GetGlyph(f, 'Q');
  // The second lookup must return the same block with a higher count. That count is why two
  // releases are needed before a trim may free it.
  EXPECT_EQ(a, b);
  EXPECT_EQ(a->useCount, 2);
  EXPECT_EQ(gen_glyph_cache().used, once) << "its bytes counted once";
  EXPECT_EQ(GenFont_ReleaseGlyph(a), 1);
  EXPECT_EQ(GenFont_ReleaseGlyph(a), 0);
  // An unpaired release is reported and leaves the count at 0.
  const std::string out = printed([&] { EXPECT_EQ(GenFont_ReleaseGlyph(a), 0); });
  // The message names the module, which ties the report to the font code and not to another part
  // of the port.
  EXPECT_NE(out.find("Invalid parameter given to function. Module gen_font.cpp"), std::string::npos) << out;
  EXPECT_EQ(a->useCount, 0);
}

// Two records opened from one resource hold the same range table address, and that address with
// the code is the cache key. The mono font has its own table, so its 'g' is a separate entry.
TEST_F(GenFont, TwoFontsOfOneResourceShareTheirEntries) {
  GenFontRecord* one = open(kBookFont);
  GenFontRecord* two = open(kBookFont);
  GenFontRecord* mono = open(kMonoFont);
  GenGlyph* a = GenFont_GetGlyph(one, 'g');
  GenGlyph* b = GenFont_GetGlyph(two, 'g');
  GenGlyph* m = GenFont_GetGlyph(mono, 'g');
  EXPECT_EQ(a, b) << "keyed by the range table";
  EXPECT_NE(a, m);
  EXPECT_EQ(a->fontKey, kBookFont.ranges);
  // a and b are one entry with a count of 2, so releasing through both pointers is correctly
  // paired.
  for (GenGlyph* g : {a, b, m}) GenFont_ReleaseGlyph(g);
  // Closing a font leaves its glyphs in the cache.
  GenFont_Close(two);
  // The closed record is freed memory, so its pointer must leave the fixture's list as well.
  fonts_.erase(std::remove(fonts_.begin(), fonts_.end(), two), fonts_.end());
  EXPECT_EQ(GenFont_GetGlyph(one, 'g'), a);
  GenFont_ReleaseGlyph(a);
}

// The expected numbers come from a separate tool reading the same files, so an error in the
// engine's own metrics cannot hide by appearing on both sides.
TEST_F(GenFont, TheMetricsAndSizeOfEachShippedFaceFollowFtdump) {
  struct Case {
    const char* family;
    int32_t bold;
    const char* file;
  };
  const Case cases[] = {{"DejaVu Sans", 0, "DejaVuSans.ttf"},
                        {"DejaVu Sans", 1, "DejaVuSans-Bold.ttf"},
                        {"DejaVu Sans Mono", 0, "DejaVuSansMono.ttf"}};
  for (const Case& c : cases) {
    std::string report;
    ASSERT_TRUE(graphicstest::run(
        std::string("/usr/bin/ftdump ") + fonts::kDejaVuFolder + "/" + c.file + " 2>/dev/null", &report));
    // Finds the first "key:" in the report and reads the decimal number behind it; strtol skips
    // the blanks between.
    auto value = [&](const char* key) {
      const size_t at = report.find(std::string(key) + ":");
      EXPECT_NE(at, std::string::npos) << key;
      return static_cast<int32_t>(std::strtol(report.c_str() + at + std::strlen(key) + 1, nullptr, 10));
    };
    const int32_t em = value("EM size"), asc = value("ascender"), desc = value("descender");
    // The height includes the line gap, so the gap is what remains after ascender and descender.
    // The descender is negative: with 1901, -483 and a height of 2384, the span is 2384 and the
    // gap 0.
    const int32_t gap = value("height") - asc + desc, span = asc - desc;
    // Two sizes give different remainders. For a span of 2384, size 17 gives an ascent of 13.56,
    // so 14, and a descent of 3.44, so 3, which again add up to 17.
    for (const int32_t size : {24, 17}) {
      const GenFontFace face{c.family, size, c.bold, 0, 1.0f};
      const GenCodeRange range{0x20, 0x7E, 0, 0};
      const uint32_t format = kGenGlyphGrey4;
      const GenFontResource resource{&face, &range, 1, 1, &format};
      GenFontRecord* f = open(resource);
      ASSERT_NE(f, nullptr);
      const int32_t e = RoundDiv(size * em, span);
      EXPECT_EQ(f->faces[0]->transform[3], e << 16) << c.file << " " << size;
      EXPECT_EQ(f->faces[0]->transform[0], e << 16) << "width scale 1.0";
      EXPECT_EQ(f->ascent, RoundDiv(size * asc, span)) << c.file;
      EXPECT_EQ(f->descent, RoundDiv(size * -desc, span)) << c.file;
      EXPECT_EQ(f->leading, RoundDiv(size * gap, span)) << c.file;
      EXPECT_EQ(f->zero, 0);
      // Ascent and descent have fractions that add up to one, so one rounds up when the other
      // rounds down. Only an exact half would break the sum, as both would then go down.
      EXPECT_EQ(f->ascent + f->descent, size) << "the ascender-to-descender span takes the size";
    }
  }
  // The 24-pixel DejaVu Sans: 49152 / 2384 gives 21 pixels of em.
  GenFontRecord* book = open(kBookFont);
  EXPECT_EQ(book->faces[0]->transform[3], 21 << 16);
}

TEST_F(GenFont, AFaceTheEngineDoesNotKnowIsReportedAndTheFontStillComesBack) {
  // Both style flags are set, so the printed name also checks the suffixes and their order.
  const GenFontFace face{"Missing Family", 24, 1, 1, 1.0f};
  const GenCodeRange range{0x20, 0x7E, 0, 0};
  const uint32_t format = kGenGlyphGrey4;
  const GenFontResource resource{&face, &range, 1, 1, &format};
  GenFontRecord* f = nullptr;
  const std::string out = printed([&] { f = open(resource); });
  EXPECT_NE(
      out.find("The font 'Missing Family Bold Italic' is not available. The iType(R) font engine has raised the "
               "error code '605'. Ensure, that the font is installed and registered properly by the font engine.\n"),
      std::string::npos)
      << out;
  ASSERT_NE(f, nullptr);
  EXPECT_EQ(f->ascent, 0);
  EXPECT_EQ(f->descent, 0);
  EXPECT_EQ(f->leading, 0);
  EXPECT_NE(f->faces[0], nullptr) << "its client stays in its slot";
  // The slot holds a client with no font selected, so the lookup gets past the check for an empty
  // slot and fails when the engine is asked to render.
  EXPECT_EQ(GenFont_GetGlyph(f, 'A'), nullptr) << "nothing to render with";
  // Beside known faces, the font has their metrics.
  GenFontRecord* mixed = nullptr;
  const std::string mixed_out = printed([&] { mixed = open(kMixedFont); });
  EXPECT_NE(mixed_out.find("The font 'Missing Family' is not available."), std::string::npos) << mixed_out;
  ASSERT_NE(mixed, nullptr);
  GenFontRecord* book = open(kBookFont);
  // The unknown face must add nothing to the line metrics, so the mixed font has to match the
  // plain one.
  EXPECT_EQ(mixed->ascent, book->ascent);
  EXPECT_EQ(mixed->descent, book->descent);
  EXPECT_EQ(GenFont_GetGlyph(mixed, 0x200), nullptr) << "the unknown face's range";
}

// A copy of DejaVu Sans Mono with its horizontal header's ascender, descender and line gap set (font units).
std::vector<uint8_t> with_vertical_metrics(int16_t ascender, int16_t descender, int16_t line_gap) {
  std::ifstream in("/usr/share/fonts/truetype/dejavu/DejaVuSansMono.ttf", std::ios::binary);
  std::vector<uint8_t> f((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  // An sfnt file starts with a 12-byte header; the number of tables is at byte 4 and the 16-byte
  // table records follow. Numbers in it are big-endian.
  if (f.size() < 12) return {};
  const auto be16 = [&f](size_t at) { return static_cast<uint32_t>(f[at] << 8 | f[at + 1]); };
  const auto be32 = [&](size_t at) { return be16(at) << 16 | be16(at + 2); };
  // The second condition stops at the last record that fits whole in the file, whatever table
  // count the header claims.
  for (uint32_t i = 0, n = be16(4); i < n && 12 + 16 * (i + 1) <= f.size(); ++i) {
    const size_t record = 12 + 16 * i;
    if (std::memcmp(&f[record], "hhea", 4) != 0) continue;
    // The table's offset from the start of the file is at byte 8 of its record, after the tag and
    // the checksum.
    const size_t hhea = be32(record + 8);
    if (hhea + 10 > f.size()) return {};
    // Ascender, descender and line gap sit at bytes 4, 6 and 8 of the table, two bytes each, hence
    // the check for 10 bytes above. The table's checksum is left as it was.
    for (auto [at, v] : {std::pair{hhea + 4, ascender}, {hhea + 6, descender}, {hhea + 8, line_gap}}) {
      // Going through an unsigned type gives the two's complement bytes: -483 is 0xFE1D, stored as
      // FE, then 1D.
      f[at] = static_cast<uint8_t>(static_cast<uint16_t>(v) >> 8);
      f[at + 1] = static_cast<uint8_t>(v);
    }
    return f;
  }
  // An empty result stands for a missing, short or unsuitable file, and the caller asserts against
  // it.
  return {};
}

// Each rejected case passes 32767 in a chosen value. In the second, the em is 24 x 2048 / 2 =
// 24576 and fits, so only the leading of 36000 can cause the refusal; cut to 16 bits it would read
// -29536. In the third, the em of 49152 would read -16384.
TEST_F(GenFont, AFaceWhosePixelSizesPass16BitsIsLeftUnsizedNeverNegative) {
  struct Case {
    int16_t ascender, descender, line_gap;
    bool sized;
    const char* what;
  };
  // clang-format off
  const Case cases[] = {
      {1901, -483, 0,    true,  "the face's own span"},
      {2,    0,    3000, false, "24 x 3000 / 2: the leading passes 16 bits"},
      {1,    0,    0,    false, "24 x 2048 / 1: the em passes 16 bits"},
      {1,    0,    1901, false, "both (a fuzz campaign's font)"},
  };
  // clang-format on
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<uint8_t> file = with_vertical_metrics(c.ascender, c.descender, c.line_gap);
    ASSERT_FALSE(file.empty());
    // The index gives each case its own family name, from "Hostile 0" on, so no case can select
    // the font of another.
    const std::string name = "Hostile " + std::to_string(&c - cases);
    ASSERT_EQ(fonts::font_register_memory(gen_font_engine(), name.c_str(), file.data(), file.size()), fonts::kFontOk);
    const GenFontFace face{name.c_str(), 24, 0, 0, 1.0f};
    const GenCodeRange range{0x20, 0x7E, 0, 0};
    const uint32_t format = kGenGlyphGrey4;
    const GenFontResource resource{&face, &range, 1, 1, &format};
    GenFontRecord* f = open(resource);
    ASSERT_NE(f, nullptr);
    EXPECT_GE(f->ascent, 0);
    EXPECT_GE(f->descent, 0);
    EXPECT_GE(f->leading, 0);
    if (c.sized) {
      EXPECT_EQ(f->ascent + f->descent, 24);
      EXPECT_GT(f->faces[0]->transform[3], 0);
    } else {
      // Since none of the three is negative, a sum of 0 means that each is 0.
      EXPECT_EQ(f->ascent + f->descent + f->leading, 0) << "not sized";
    }
    // Closed before the family is unregistered, as the font's client has it selected. The list is
    // then cleared so that it keeps no pointer to the freed record.
    GenFont_Close(f);
    fonts_.clear();
    ASSERT_EQ(fonts::font_unregister(gen_font_engine(), name.c_str()), fonts::kFontOk);
  }
}

// Compares what is drawn, leaving out code, key and use count, which differ between fonts. The
// sizes are compared first, so memcmp runs only when both coverage blocks have the same length.
bool same_glyph(const GenGlyph* a, const GenGlyph* b) {
  return a->width == b->width && a->height == b->height && a->xOffset == b->xOffset && a->yOffset == b->yOffset &&
         a->advanceX == b->advanceX &&
         std::memcmp(GenGlyph_Coverage(a), GenGlyph_Coverage(b), static_cast<size_t>(a->width * a->height)) == 0;
}

// Each glyph of the mixed font is compared with one from a font that has a single face and no
// offset. For example, the offset that takes 0x100 to 'A' is -191, and it also takes 0x119, which
// is 281, to 90, or 'Z'.
TEST_F(GenFont, CodeRangesChooseTheFaceAndTheEngineCode) {
  GenFontRecord* mixed = open(kMixedFont);
  GenFontRecord* book = open(kBookFont);
  const GenFontFace bold_face{"DejaVu Sans", 24, 1, 0, 1.0f};
  const GenCodeRange range{0x20, 0x7E, 0, 0};
  const uint32_t format = kGenGlyphGrey4;
  const GenFontResource bold_resource{&bold_face, &range, 1, 1, &format};
  GenFontRecord* bold = open(bold_resource);
  struct Case {
    uint16_t code;
    GenFontRecord* like;
    uint16_t as;
  };
  // 'A' lies in no range: face 0 with its own code; 0x100 is 'A' by its
  // offset; the digits come from the bold face.
  for (const Case& c : {Case{'A', book, 'A'}, Case{0x100, book, 'A'}, Case{0x119, book, 'Z'}, Case{'7', bold, '7'}}) {
    GenGlyph* got = GenFont_GetGlyph(mixed, c.code);
    GenGlyph* want = GenFont_GetGlyph(c.like, c.as);
    ASSERT_NE(got, nullptr) << c.code;
    ASSERT_NE(want, nullptr);
    // The fonts have different range tables, so equal pictures still come from separate entries.
    EXPECT_NE(got, want) << "an entry of its own font";
    EXPECT_EQ(got->code, c.code);
    EXPECT_TRUE(same_glyph(got, want)) << std::hex << c.code;
    GenFont_ReleaseGlyph(got);
    GenFont_ReleaseGlyph(want);
  }
  // The counterpart to the '7' case above: if regular and bold looked alike, that match would say
  // nothing about which face was chosen.
  GenGlyph* regular = GenFont_GetGlyph(book, '7');
  GenGlyph* heavy = GenFont_GetGlyph(mixed, '7');
  EXPECT_FALSE(same_glyph(regular, heavy)) << "the bold face's 7";
  GenFont_ReleaseGlyph(regular);
  GenFont_ReleaseGlyph(heavy);
}

TEST_F(GenFont, GlyphsAreTheEnginesRendersUnpackedWithTheirPlacement) {
  GenFontRecord* book = open(kBookFont);
  GenFontRecord* mono = open(kMonoFont);
  for (GenFontRecord* f : {book, mono}) {
    // The plain font is rendered with 4 bits a pixel and the mono font with 1, so both unpacking
    // branches are covered.
    const uint32_t depth = f == book ? 4 : 1;
    GenGlyph* g = GenFont_GetGlyph(f, 'R');
    ASSERT_NE(g, nullptr);
    fonts::FontGlyph* r = nullptr;
    // Asks the engine directly for what the cache should have unpacked. This relies on 'R'
    // reaching face 0 with its code unchanged.
    ASSERT_EQ(fonts::font_glyph(f->faces[0], 'R', depth, &r), 0);
    EXPECT_EQ(g->width, static_cast<int16_t>(r->width));
    EXPECT_EQ(g->height, static_cast<int16_t>(r->height));
    EXPECT_EQ(g->xOffset, r->left);
    EXPECT_EQ(g->yOffset, -r->top - 1);
    EXPECT_EQ(g->advanceX, r->advanceX);
    EXPECT_EQ(g->advanceY, -r->advanceY);
    uint32_t max = 0;
    for (uint32_t y = 0; y < r->height; ++y) {
      for (uint32_t x = 0; x < r->width; ++x) {
        // The engine's bits read as a bit stream of `depth` bits a pixel from the row's start.
        const uint32_t bit = x * depth;
        const uint8_t byte = r->bits[y * r->pitch + bit / 8];
        // One formula for both depths, unlike the two branches under test. At depth 4, pixel 1
        // starts at bit 4 and is shifted by 0, the low half of the byte; at depth 1, pixel 3 is
        // shifted by 4.
        const uint32_t v = (byte >> (8 - depth - bit % 8)) & ((1u << depth) - 1);
        ASSERT_EQ(GenGlyph_Coverage(g)[y * r->width + x], v) << x << "," << y << " depth " << depth;
        max = std::max(max, v);
      }
    }
    // A blank glyph would pass the pixel comparison, so the strongest coverage of each depth must
    // occur at least once.
    EXPECT_EQ(max, depth == 4 ? 15u : 1u);
    fonts::font_glyph_release(f->faces[0], r);
    GenFont_ReleaseGlyph(g);
  }
}

TEST_F(GenFont, RegisteringAFileTheEngineCannotReadPrintsItsCode) {
  int r = 0;
  const std::string out = printed([&] { r = GenFont_RegisterFile("/KOVA/fonts/none.ttf"); });
  EXPECT_NE(r, 0);
  // The whole output is compared, so any additional message would fail the test too.
  EXPECT_EQ(
      out,
      "The registration of the font file '/KOVA/fonts/none.ttf' is failed. The iType(R) font engine has raised the "
      "error code '603'.\n");
}

TEST_F(GenFont, DonePortFreesEveryGlyphNotInUse) {
  GenFontRecord* f = open(kBookFont);
  GenGlyph* kept = GenFont_GetGlyph(f, 'k');
  // Looked up and released at once, so the entry stays cached with a count of 0, which the final
  // trim may free.
  GenFont_ReleaseGlyph(GenFont_GetGlyph(f, 'j'));
  GenFont_ReleaseGlyph(GenFont_GetGlyph(f, 'i'));
  // The fonts are closed first because their clients were created from the engine that DonePort
  // destroys. The cached glyphs outlast both.
  for (GenFontRecord* g : fonts_) GenFont_Close(g);
  fonts_.clear();
  GenFont_DonePort();
  EXPECT_EQ(gen_glyph_cache().limit, 0u);
  EXPECT_EQ(gen_glyph_cache().head, kept) << "only the glyph in use is left";
  EXPECT_EQ(kept->next, nullptr);
  EXPECT_EQ(gen_glyph_cache().used, static_cast<uint32_t>(kept->width * kept->height) + 32u);
  GenFont_ReleaseGlyph(kept);
  // The release alone frees nothing. The limit is 0 by now, so this trim removes the last entry
  // and must bring the byte count back to exactly 0.
  GenFont_TrimCache();
  EXPECT_EQ(gen_glyph_cache().head, nullptr);
  EXPECT_EQ(gen_glyph_cache().used, 0u);
  EXPECT_EQ(gen_font_engine(), nullptr);
}

// Each of the three refused calls must print one report, so the count also catches a call that is
// refused silently or reports twice.
TEST_F(GenFont, LookupsWithoutAFontOrCodeAreRefused) {
  GenFontRecord* f = open(kBookFont);
  const std::string out = printed([&] {
    EXPECT_EQ(GenFont_GetGlyph(nullptr, 'a'), nullptr);
    EXPECT_EQ(GenFont_GetGlyph(f, 0), nullptr);
    EXPECT_EQ(GenFont_Open(nullptr), nullptr);
  });
  size_t reports = 0;
  // The search resumes one character past the last match, so that the same report is not found
  // again.
  for (size_t at = out.find("Invalid parameter"); at != std::string::npos; at = out.find("Invalid parameter", at + 1))
    ++reports;
  EXPECT_EQ(reports, 3u) << out;
}

}  // namespace
