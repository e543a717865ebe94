// The attributed-text engine with the DejaVu book face: the display list of
// empty texts, column layouts and their widths and alignment, soft hyphens,
// broken words, justified paragraphs, links over two lines, image
// fallbacks, and drawing through the port against the port's own calls.
#include "tvapp/gui/attr_text.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "gui_test_resources.h"
#include "tvapp/gui/graphics_engine.h"
#include "tvapp/gui/gui_testing.h"

namespace {

using guitest::PortBoard;
using guitest::text;

// A record of the list with its group depth.
struct Record {
  // Points into the list of a text the fixture keeps, so a record stays readable until TearDown
  // frees that text.
  const int16_t* r;
  // Counts the groups open around the record: 0 at the top of the list, 1 for what lies directly
  // in an outermost group. A group does not count itself.
  int depth;
  char kind() const { return static_cast<char>(r[0]); }
  // A run's length counts its header: 6 values (7 for a justified run).
  int16_t characters() const { return static_cast<int16_t>(r[3] - (r[0] == 'J' ? 7 : 6)); }
  // The characters start at index 6 in both run kinds, since a justified run stores its width
  // after them. Each 16-bit value is narrowed to a char, so this suits ASCII test texts only.
  std::string chars() const {
    std::string s;
    for (int16_t i = 0; i < characters(); ++i) s += static_cast<char>(r[6 + i]);
    return s;
  }
};

// Gives the step to the next record in a flat walk. A group steps by its header alone, so the walk
// enters it instead of skipping what it holds, and 0 marks a kind the walk cannot step over.
uint32_t length_of(const int16_t* r) {
  switch (r[0]) {
    case 'G': return 7;  // the group's own header; its records follow
    case 'R': return 6;
    case 'T':
    case 'J': return static_cast<uint32_t>(r[3]);
    case 'I': return 5;
    case 'L': return static_cast<uint32_t>(r[1]);
    case 'A': return 6;
    default: return 0;
  }
}

// Flattens the nested list in stored order, with a stack of group ends giving the depth. For a
// group of length 15 at 0 holding a run of length 8, the stack gets 15, the run at 7 has depth 1,
// and the walk ends at 15.
std::vector<Record> records(const AttrText* t) {
  std::vector<Record> out;
  std::vector<uint32_t> ends;
  for (uint32_t i = 0; i < t->valueCount;) {
    while (!ends.empty() && i >= ends.back()) ends.pop_back();
    const int16_t* r = t->list + i;
    // Taken before the group's own end is pushed, so a group gets the depth of its surroundings.
    out.push_back({r, static_cast<int>(ends.size())});
    // The length counts the group's header, so the end is measured from i and not from the first
    // inner record. The unsigned cast keeps a length above 32767 from turning negative and
    // wrapping the sum.
    if (r[0] == 'G') ends.push_back(i + static_cast<uint16_t>(r[5]));
    const uint32_t n = length_of(r);
    // A step of 0 would repeat the same record forever. The failure is not fatal, so the caller
    // still gets the records read so far, the unknown one last.
    if (n == 0) {
      ADD_FAILURE() << "an unknown record " << r[0];
      break;
    }
    i += n;
  }
  return out;
}

// Keeps the list's order, which the tests rely on when they index the result: lines from top to
// bottom, columns from left to right.
std::vector<Record> of_kind(const AttrText* t, char kind) {
  std::vector<Record> out;
  for (const Record& r : records(t)) {
    if (r.kind() == kind) out.push_back(r);
  }
  return out;
}

// Sets up an attribute set that is deliberately part empty: font 1 and both bitmaps stay unset, so
// a test can try the fallbacks or fill a slot itself. Colour 0 is what text gets before any colour
// tag.
class AttrTextTest : public PortBoard {
 protected:
  void SetUp() override {
    PortBoard::SetUp();
    set_ = AttrSet_Create(2, 2, 3);
    ASSERT_NE(set_, nullptr);
    book_ = open(kBookFont);
    AttrSet_SetFont(set_, 0, book_);
    AttrSet_SetColor(set_, 0, 0xFFFFFFFF);
    AttrSet_SetColor(set_, 1, 0xFFE02010);
    AttrSet_SetColor(set_, 2, 0x80102030);
  }
  void TearDown() override {
    // Texts and set go before the base class is torn down, the reverse of the order in SetUp.
    for (AttrText* t : texts_) AttrText_Free(t);
    AttrSet_Free(set_);
    PortBoard::TearDown();
  }
  // The parser gets no length, only the buffer, which has to live through the call. Recording the
  // result here hands it to TearDown, so a test must not free it as well.
  AttrText* parse(const std::string& s, int32_t width) {
    const std::vector<uint16_t> t = text(s);
    AttrText* parsed = AttrText_Parse(set_, t.data(), width);
    EXPECT_NE(parsed, nullptr);
    if (parsed) texts_.push_back(parsed);
    return parsed;
  }
  // Expected positions are measured with the font itself rather than written as pixel numbers, so
  // they follow the face's metrics.
  int32_t advance(const std::string& s) { return GraphicsEngine_TextAdvance(book_, text(s).data(), 0, 0); }
  AttrSet* set_ = nullptr;
  GenFontRecord* book_ = nullptr;
  std::vector<AttrText*> texts_;
};

TEST_F(AttrTextTest, AnEmptyTextIsZeroByZeroWithoutRecords) {
  AttrText* t = parse("", 500);
  EXPECT_EQ(t->valueCount, 0u);
  EXPECT_EQ(t->linkCount, 0u);
  EXPECT_EQ(t->links, nullptr);
  // Starts at -1 so that the zeros below must have been written by the call.
  int32_t w = -1, h = -1;
  EXPECT_EQ(AttrText_GetSize(t, &w, &h), 0);
  EXPECT_EQ(w, 0);
  EXPECT_EQ(h, 0);
}

TEST_F(AttrTextTest, ColumnWidthsShareWhatTheFixedOnesLeave) {
  struct Case {
    const char* markup;
    std::vector<std::pair<int, int>> columns;  // x1, x2 of each column's group
  };
  // With 500 to share, "*,100,*" leaves 400, so 200 for each star. Three stars get 500 / 3 = 166,
  // and the last takes the rest, 168. In "400,300" the second is cut to the 100 that remain.
  // Margins of 10 and 20 shrink a column's group from 0..200 to 10..180 without moving its
  // neighbours.
  const Case cases[] = {
      {"{lay*,100,*}{col}a{col}b{col}c{end}", {{0, 200}, {200, 300}, {300, 500}}},
      {"{lay60%,*}{col}a{col}b{end}", {{0, 300}, {300, 500}}},
      {"{lay}{col}a{end}", {{0, 500}}},
      {"{lay*,*,*}{col}a{col}b{col}c{end}", {{0, 166}, {166, 332}, {332, 500}}},
      {"{lay400,300}{col}a{col}b{end}", {{0, 400}, {400, 500}}},
      {"{lay*,100,*}{col10,20}a{col}b{col}c{end}", {{10, 180}, {200, 300}, {300, 500}}},
  };
  for (const Case& c : cases) {
    AttrText* t = parse(c.markup, 500);
    std::vector<std::pair<int, int>> got;
    for (const Record& r : of_kind(t, 'G')) {
      // The layout has a group of its own at depth 0, and the columns are the groups directly
      // inside it.
      if (r.depth == 1) got.emplace_back(r.r[1], r.r[3]);
    }
    EXPECT_EQ(got, c.columns) << c.markup;
    int32_t w = 0;
    // Either size may be left out; here no height is asked for.
    AttrText_GetSize(t, &w, nullptr);
    EXPECT_EQ(w, 500) << c.markup;
  }
}

// Numbers of the markup past 2^31 (the markup fuzz target's input) stop at
// the display list's largest coordinate, 32767, rather than wrap: a column
// that wide takes the whole width, a margin that wide all of it.
TEST_F(AttrTextTest, NumbersPastTheDisplayListsRangeStopAtItsLargest) {
  struct Case {
    const char* markup;
    std::vector<std::pair<int, int>> columns;
  };
  // 2147483648 is 2^31, negative if wrapped to 32 bits, and 4294967296 is 2^32, which would wrap
  // to 0. The oversized first column takes all 500, leaving the star the empty span 500..500. In
  // the last case both columns get 250, and the margins squeeze the first to 250..250 without
  // pushing its right edge below its left.
  const Case cases[] = {
      {"{lay2147483648,*}{col}a{col}b{end}", {{0, 500}, {500, 500}}},
      {"{lay99999999999999%,*}{col}a{col}b{end}", {{0, 500}, {500, 500}}},
      {"{lay*,*}{col2147483648,4294967296}a{col}b{end}", {{250, 250}, {250, 500}}},
  };
  for (const Case& c : cases) {
    AttrText* t = parse(c.markup, 500);
    std::vector<std::pair<int, int>> got;
    for (const Record& r : of_kind(t, 'G')) {
      if (r.depth == 1) got.emplace_back(r.r[1], r.r[3]);
    }
    EXPECT_EQ(got, c.columns) << c.markup;
  }
  // A paragraph's top margin of 2^32 + 5 is 32767, not 5.
  AttrText* t = parse("{parl0,0,4294967301}ab", 500);
  const std::vector<Record> groups = of_kind(t, 'G');
  ASSERT_FALSE(groups.empty());
  // Index 2 is the group's y1, which the top margin moves down.
  EXPECT_EQ(groups[0].r[2], 32767);
}

// A link tag with more than its name (the markup fuzz target's input) ends
// at its brace when the line is laid out, as when it was measured: what it
// holds is never text, and the rest of the line is read as the line.
TEST_F(AttrTextTest, ALinkTagEndsAtItsBraceInTheLineAsInItsMeasure) {
  struct Case {
    const char* markup;
    std::vector<std::string> texts;
  };
  // The malformed tag in the middle case still splits the line into two runs. In the last case no
  // closing brace follows, so nothing is left to show.
  const Case cases[] = {
      {"{lnkx}ab", {"ab"}}, {"ab{lnk junk}cd", {"ab", "cd"}}, {"{lnkx{y", {}},  // the tag runs to the text's end
  };
  for (const Case& c : cases) {
    AttrText* t = parse(c.markup, 300);
    std::vector<std::string> got;
    for (const Record& r : of_kind(t, 'T')) got.push_back(r.chars());
    EXPECT_EQ(got, c.texts) << c.markup;
    // Without the colon and a name the tag opens no link.
    EXPECT_EQ(t->linkCount, 0u) << c.markup;
  }
}

TEST_F(AttrTextTest, AColumnAlignedToTheBottomMovesDownByTheDifference) {
  AttrText* t = parse("{lay*,*}{colb}one{col}one\ntwo\nthree{end}", 400);
  std::vector<Record> columns;
  for (const Record& r : of_kind(t, 'G')) {
    if (r.depth == 1) columns.push_back(r);
  }
  ASSERT_EQ(columns.size(), 2u);
  // The height of one line, so the two columns are one and three lines high before alignment.
  const int line = book_->ascent + book_->descent + book_->leading;
  EXPECT_EQ(columns[1].r[2], 0);
  EXPECT_EQ(columns[1].r[4], 3 * line);
  // The taller column sets the height: 3 lines less 1 is a shift of 2, which puts the short
  // column's bottom at 3 lines, level with the other.
  EXPECT_EQ(columns[0].r[2], 2 * line) << "moved down by the difference";
  EXPECT_EQ(columns[0].r[4], 3 * line);
  int32_t w = 0, h = 0;
  AttrText_GetSize(t, &w, &h);
  EXPECT_EQ(h, 3 * line);
}

TEST_F(AttrTextTest, ParagraphsAlignTheirLinesInsideTheirMargins) {
  const int32_t ab = advance("ab");
  const int line = book_->ascent + book_->descent + book_->leading;
  struct Case {
    const char* markup;
    int run_x;      // the run's x in its group
    int group[4];   // the paragraph's group: x1, y1, x2, y2
    int content_x;  // its content x offset
    int height;     // the text's size
  };
  // Side margins leave the group at full width and show in its content offset. With 10% of 200 on
  // both sides the offset is 20 and the inner width 160, so a right-aligned run starts at 160 -
  // ab, counted from the offset. The bottom margin adds to the height where a background covers it
  // (3 + line + 4) but not in the plain case (5 + line, without its 7).
  const Case cases[] = {
      {"{parr}ab", 200 - ab, {0, 0, 200, line}, 0, line},
      {"{parc}ab", (200 - ab) / 2, {0, 0, 200, line}, 0, line},
      {"{parl10,20,5,7}ab", 0, {0, 5, 200, 5 + line}, 10, 5 + line},
      {"{parr10%,10%}ab", 160 - ab, {0, 0, 200, line}, 20, line},
      {"{parl0,0,3,4:1}ab", 0, {0, 3, 200, 3 + line}, 0, 3 + line + 4},
  };
  for (const Case& c : cases) {
    AttrText* t = parse(c.markup, 200);
    const std::vector<Record> groups = of_kind(t, 'G'), runs = of_kind(t, 'T');
    ASSERT_EQ(groups.size(), 1u) << c.markup;
    ASSERT_EQ(runs.size(), 1u) << c.markup;
    EXPECT_EQ(runs[0].r[1], c.run_x) << c.markup;
    // A run stores its baseline and not its top, so the first line's y is the ascent even under a
    // top margin, which the group's y1 already holds.
    EXPECT_EQ(runs[0].r[2], book_->ascent) << c.markup;
    const int16_t* g = groups[0].r;
    EXPECT_EQ((std::vector<int>{g[1], g[2], g[3], g[4]}), (std::vector<int>(c.group, c.group + 4))) << c.markup;
    EXPECT_EQ(g[6], c.content_x) << c.markup;
    int32_t w = 0, h = 0;
    AttrText_GetSize(t, &w, &h);
    EXPECT_EQ(h, c.height) << c.markup;
  }
  // The background spans the whole width and the bottom margin.
  const std::vector<Record> rects = of_kind(parse("{parl0,0,3,4:1}ab", 200), 'R');
  ASSERT_EQ(rects.size(), 1u);
  EXPECT_EQ((std::vector<int>{rects[0].r[1], rects[0].r[2], rects[0].r[3], rects[0].r[4], rects[0].r[5]}),
            (std::vector<int>{0, 0, 200, 3 + line + 4, 1}));
}

TEST_F(AttrTextTest, ASoftHyphenShowsOnlyAtABreak) {
  // The whole word fits: no hyphen drawn.
  AttrText* whole = parse("abc~def", 400);
  // The break mark leaves no character behind and does not split the run.
  std::vector<Record> runs = of_kind(whole, 'T');
  ASSERT_EQ(runs.size(), 1u);
  EXPECT_EQ(runs[0].chars(), "abcdef");
  // Room for "abc-" only: the line breaks at the soft hyphen.
  AttrText* broken = parse("abc~def", advance("abc-") + 1);
  // The width allows for the hyphen as well as "abc", because the hyphen takes room on the line it
  // ends.
  runs = of_kind(broken, 'T');
  ASSERT_EQ(runs.size(), 2u);
  EXPECT_EQ(runs[0].chars(), "abc-");
  EXPECT_EQ(runs[1].chars(), "def");
  EXPECT_GT(runs[1].r[2], runs[0].r[2]) << "on the next line";
}

TEST_F(AttrTextTest, AWordWiderThanTheWidthBreaksBetweenCharacters) {
  // The width is exactly that of "abc", so this also checks that a piece as wide as the line still
  // fits.
  AttrText* t = parse("abcdef", advance("abc"));
  const std::vector<Record> runs = of_kind(t, 'T');
  ASSERT_EQ(runs.size(), 2u);
  EXPECT_EQ(runs[0].chars(), "abc");
  EXPECT_EQ(runs[1].chars(), "def");
}

TEST_F(AttrTextTest, AJustifiedParagraphFillsItsWidthButTheLastLine) {
  // The 7 spare pixels are what justification has to spread over the first line.
  const int32_t width = advance("aa bb cc") + 7;
  AttrText* t = parse("{parj}aa bb cc dd ee ff", width);
  const std::vector<Record> justified = of_kind(t, 'J'), plain = of_kind(t, 'T');
  ASSERT_FALSE(justified.empty());
  // The width is the last value of a justified run, at index length - 1: for 8 characters the
  // length is 15 and the width lies at 14. Start plus width must reach the right edge.
  for (const Record& r : justified) EXPECT_EQ(r.r[1] + r.r[r.r[3] - 1], width) << r.chars();
  ASSERT_EQ(plain.size(), 1u) << "the last line left-aligned";
  EXPECT_EQ(plain[0].r[1], 0);
}

TEST_F(AttrTextTest, ALinkAcrossTwoLinesHasTwoAreas) {
  // Room for "go to the" and 2 pixels more, so the link text breaks between its two words.
  const int32_t width = advance("go to ") + advance("the") + 2;
  AttrText* t = parse("go to {lnk:menu}the main{lnk} menu", width);
  ASSERT_EQ(AttrText_GetLinkCount(t), 1);
  const int16_t* name = AttrText_GetLinkName(t, 0);
  ASSERT_NE(name, nullptr);
  EXPECT_EQ(std::string(name, name + 4), std::string("menu"));
  EXPECT_EQ(name[4], 0);
  ASSERT_EQ(AttrText_GetLinkAreaCount(t, 0), 2);
  int32_t first[4], second[4];
  AttrText_GetLinkArea(t, 0, 0, first);
  AttrText_GetLinkArea(t, 0, 1, second);
  const int line = book_->ascent + book_->descent + book_->leading;
  EXPECT_EQ(first[0], advance("go to "));
  // The area stops at the end of "the"; the space at the break is not part of it.
  EXPECT_EQ(first[2], advance("go to the"));
  EXPECT_EQ(first[1], 0);
  EXPECT_EQ(second[0], 0) << "the second starts at x = 0 of its line";
  EXPECT_EQ(second[1], line);
  EXPECT_EQ(second[2], advance("main"));
  // The baseline is given in the text's coordinates like the area's y, so the second line's
  // includes the height of the first.
  EXPECT_EQ(AttrText_GetLinkBaseline(t, 0, 1), line + book_->ascent);
  // Filled with ones to show that an area index past the end clears the rectangle. The OR is 0
  // only if all four values are.
  int32_t bad[4] = {1, 1, 1, 1};
  AttrText_GetLinkArea(t, 0, 2, bad);
  EXPECT_EQ(bad[0] | bad[1] | bad[2] | bad[3], 0);
  EXPECT_EQ(AttrText_GetLinkName(t, 1), nullptr);
  EXPECT_EQ(AttrText_GetLinkAreaCount(t, -1), 0);
}

TEST_F(AttrTextTest, AnImageTheSetDoesNotHaveUsesBitmapZero) {
  AttrText* none = parse("a{img1}b", 400);
  EXPECT_TRUE(of_kind(none, 'I').empty()) << "no bitmap 0 either: left out";
  GenBitmapRecord* picture = keep(GenBitmap_CreateFromResource(&kTestPicture));
  // The set is consulted while parsing, so the bitmap has to be in place before the next text is
  // parsed.
  AttrSet_SetBitmap(set_, 0, picture);
  AttrText* fallback = parse("a{imgt5.0}b", 400);
  const std::vector<Record> images = of_kind(fallback, 'I');
  ASSERT_EQ(images.size(), 1u);
  EXPECT_EQ(images[0].r[1], advance("a"));
  // Index 5 lies outside the set's two bitmaps, yet the record keeps it.
  EXPECT_EQ(images[0].r[3], 5) << "the index kept; bitmap 0 is drawn";
  const std::vector<Record> runs = of_kind(fallback, 'T');
  ASSERT_EQ(runs.size(), 2u);
  EXPECT_EQ(runs[1].r[1], advance("a") + 20) << "x moves by the frame width";
}

TEST_F(AttrTextTest, DrawingGoesThroughThePortsCalls) {
  GenBitmapRecord* drawn = canvas(300, 80, 0xFF000000);
  GenBitmapRecord* by_hand = canvas(300, 80, 0xFF000000);
  AttrText* t = parse("{par:1}He{clr2}llo{ul+} you{ul-}", 300);
  AttrText_Draw(drawn, nullptr, 10, 5, set_, t, 1, 255);
  // The same by the port's own calls: the background, two runs, the underline.
  const int32_t line = book_->ascent + book_->descent;
  // The paragraph is 300 wide and starts at x = 10, so its right edge of 310 lies past the
  // 300-pixel bitmap and the port has to cut it.
  GraphicsEngine_FillRect(by_hand, nullptr, 0xFFE02010, 10, 5, 310, 5 + line, 1);
  GraphicsEngine_DrawText(by_hand, nullptr, 10, 5 + book_->ascent, book_, text("He").data(), 0, 0, 0xFFFFFFFF, 1);
  // One call covers "llo you" although underlining starts inside it: the underline is a rectangle
  // of its own and does not change the glyphs.
  GraphicsEngine_DrawText(by_hand, nullptr, 10 + advance("He"), 5 + book_->ascent, book_, text("llo you").data(), 0, 0,
                          0x80102030, 1);
  EXPECT_EQ(all(drawn).size(), all(by_hand).size());
  std::vector<uint32_t> a = all(drawn), b = all(by_hand);
  size_t differing = 0;
  for (size_t i = 0; i < a.size(); ++i) differing += a[i] != b[i];
  // Only the underline under " you" differs.
  const std::vector<Record> rects = of_kind(t, 'R');
  // The background comes first in the list, so it is drawn beneath the text, and the underline is
  // the second rectangle.
  ASSERT_EQ(rects.size(), 2u);
  const Record& under = rects[1];
  EXPECT_EQ(under.r[1], advance("Hello"));
  EXPECT_EQ(under.r[3], advance("Hello you"));
  const int32_t thickness = under.r[4] - under.r[2];
  EXPECT_GE(thickness, 1);
  // The count must equal the underline's area exactly, so one stray pixel anywhere else, or one
  // missing under the words, fails the test.
  EXPECT_EQ(differing, static_cast<size_t>((under.r[3] - under.r[1]) * thickness));
  // Clipped to nothing and at opacity 0 nothing changes.
  GenBitmapRecord* untouched = canvas(300, 80, 0xFF000000);
  // The clip ends at x = 5 while the text starts at 10, so they do not meet.
  const int32_t clip[4] = {0, 0, 5, 80};
  AttrText_Draw(untouched, clip, 10, 5, set_, t, 1, 255);
  AttrText_Draw(untouched, nullptr, 10, 5, set_, t, 1, 0);
  for (const uint32_t p : all(untouched)) ASSERT_EQ(p, 0xFF000000u);
}

TEST_F(AttrTextTest, TheSetsTablesAreReadByIndex) {
  EXPECT_EQ(AttrSet_GetFontCount(set_), 2);
  EXPECT_EQ(AttrSet_GetBitmapCount(set_), 2);
  EXPECT_EQ(AttrSet_GetColorCount(set_), 3);
  EXPECT_EQ(AttrSet_GetFontCount(nullptr), 0);
  AttrSet_SetColor(set_, 3, 0x12345678);  // outside: nothing
  EXPECT_EQ(set_->colors[2], 0x80102030u);
  // Negative counts are taken as 0. With no fonts and no bitmaps the colour table follows the
  // 24-byte header directly, which the address check below relies on.
  AttrSet* negative = AttrSet_Create(-1, -5, 1);
  ASSERT_NE(negative, nullptr);
  EXPECT_EQ(AttrSet_GetFontCount(negative), 0);
  EXPECT_EQ(reinterpret_cast<uint8_t*>(negative->colors), reinterpret_cast<uint8_t*>(negative) + 24);
  AttrSet_Free(negative);
  // A text without any font leaves its characters out.
  AttrSet* empty = AttrSet_Create(0, 0, 0);
  AttrText* t = AttrText_Parse(empty, text("abc").data(), 100);
  ASSERT_NE(t, nullptr);
  EXPECT_EQ(t->valueCount, 0u);
  AttrText_Free(t);
  AttrSet_Free(empty);
}

TEST_F(AttrTextTest, RunLengthsCountTheirHeader) {
  AttrText* t = parse("Hello", 500);
  const std::vector<Record> runs = of_kind(t, 'T');
  ASSERT_EQ(runs.size(), 1u);
  EXPECT_EQ(runs[0].r[3], 6 + 5);
  EXPECT_EQ(runs[0].chars(), "Hello");
  const int32_t width = advance("aa bb cc") + 7;
  const std::vector<Record> justified = of_kind(parse("{parj}aa bb cc dd ee ff", width), 'J');
  ASSERT_FALSE(justified.empty());
  // "aa bb cc" has 8 characters, after a header of 7 that includes the width stored behind them.
  EXPECT_EQ(justified[0].r[3], 7 + 8);
  EXPECT_EQ(justified[0].chars(), "aa bb cc");
}

// A parsed list with its run lengths counting the characters alone.
std::vector<int16_t> in_old_form(const AttrText* t) {
  std::vector<int16_t> old(t->list, t->list + t->valueCount);
  for (uint32_t i = 0; i < old.size();) {
    const int16_t* r = old.data() + i;
    // The step has to be read before the next line rewrites the length. The run "Hello" goes from
    // 11 to 5, but the walk must still move 11 values. Only the stored number changes, so group
    // lengths stay right.
    const uint32_t n = r[0] == 'G' ? 7 : length_of(r);
    if (r[0] == 'T' || r[0] == 'J') old[i + 3] = static_cast<int16_t>(r[3] - (r[0] == 'J' ? 7 : 6));
    i += n;
  }
  return old;
}

TEST_F(AttrTextTest, StoredListsReadInEitherForm) {
  const int32_t width = advance("go to ") + advance("the") + 2;
  // Justified and plain lines together, with a link across a break, put both run kinds and the
  // link table through the conversion.
  AttrText* parsed = parse("{parj}go to {lnk:menu}the main{lnk} menu and more", width);
  ASSERT_FALSE(of_kind(parsed, 'J').empty());
  const std::vector<int16_t> current(parsed->list, parsed->list + parsed->valueCount);
  const std::vector<int16_t> old = in_old_form(parsed);
  // Guards the test itself: were the two lists equal, the old form would not be tried at all.
  ASSERT_NE(old, current);
  for (const std::vector<int16_t>* stored : {&current, &old}) {
    AttrText* loaded = nullptr;
    ASSERT_EQ(AttrText_Load(stored->data(), static_cast<uint32_t>(stored->size()), &loaded), kAttrOk);
    texts_.push_back(loaded);
    // The old list must come out in the current form, so both are compared with the same list.
    EXPECT_EQ(std::vector<int16_t>(loaded->list, loaded->list + loaded->valueCount), current)
        << (stored == &old ? "the old form" : "the current form");
    ASSERT_EQ(AttrText_GetLinkCount(loaded), 1);
    ASSERT_EQ(AttrText_GetLinkAreaCount(loaded, 0), AttrText_GetLinkAreaCount(parsed, 0));
    int32_t a[4], b[4];
    AttrText_GetLinkArea(loaded, 0, 1, a);
    AttrText_GetLinkArea(parsed, 0, 1, b);
    EXPECT_EQ(std::vector<int32_t>(a, a + 4), std::vector<int32_t>(b, b + 4));
    int32_t w1 = 0, h1 = 0, w2 = 0, h2 = 0;
    AttrText_GetSize(loaded, &w1, &h1);
    AttrText_GetSize(parsed, &w2, &h2);
    EXPECT_EQ(w1, w2);
    EXPECT_EQ(h1, h2);
  }
}

TEST_F(AttrTextTest, StoredListsWithBadRecordsAreRefused) {
  struct Case {
    const char* what;
    std::vector<int16_t> list;
    int32_t result;
    std::vector<int16_t> loaded;  // the list as taken, when it is taken
  };
  // In the old-form run the length 2 is below the header's 6, so the current reading fails; the
  // old one gives 6 + 2 = 8, and 7 + 8 fills the group's 15. The justified run becomes 7 + 3 = 10.
  // In the crossing case the group ends at 10, but the rectangle at 7 needs values up to 13.
  const Case cases[] = {
      {"a run, current form",
       {'G', 0, 0, 50, 20, 15, 0, 'T', 0, 15, 8, 0, 1, 'h', 'i'},
       kAttrOk,
       {'G', 0, 0, 50, 20, 15, 0, 'T', 0, 15, 8, 0, 1, 'h', 'i'}},
      {"a run, old form",
       {'G', 0, 0, 50, 20, 15, 0, 'T', 0, 15, 2, 0, 1, 'h', 'i'},
       kAttrOk,
       {'G', 0, 0, 50, 20, 15, 0, 'T', 0, 15, 8, 0, 1, 'h', 'i'}},
      {"a justified run, old form",
       {'J', 0, 15, 3, 0, 0, 'a', ' ', 'b', 40},
       kAttrOk,
       {'J', 0, 15, 10, 0, 0, 'a', ' ', 'b', 40}},
      {"an empty list", {}, kAttrOk, {}},
      // The rule's limit: an old six-character run whose characters read as
      // an empty current run and a rectangle is taken in the current form.
      {"an old run that reads whole in the current form",
       {'T', 0, 15, 6, 0, 1, 'R', 'a', 'b', 'c', 'd', 'e'},
       kAttrOk,
       {'T', 0, 15, 6, 0, 1, 'R', 'a', 'b', 'c', 'd', 'e'}},
      {"a run cut short", {'T', 0, 15, 8, 0, 1, 'h'}, kAttrBadList, {}},
      {"a run header cut short", {'T', 0, 15}, kAttrBadList, {}},
      {"a run longer in both forms", {'T', 0, 15, 30, 0, 1, 'h', 'i'}, kAttrBadList, {}},
      {"a negative run length", {'T', 0, 15, -2, 0, 1, 'h', 'i'}, kAttrBadList, {}},
      {"a group past the list", {'G', 0, 0, 50, 20, 40, 0, 'R', 0, 0, 5, 5, 0}, kAttrBadList, {}},
      {"a group shorter than its header", {'G', 0, 0, 50, 20, 3, 0}, kAttrBadList, {}},
      {"a record crossing its group's end", {'G', 0, 0, 50, 20, 10, 0, 'R', 0, 0, 5, 5, 0}, kAttrBadList, {}},
      {"an unknown kind", {'Q', 0, 0, 0, 0, 0}, kAttrBadList, {}},
      {"a link name without its end", {'L', 5, 'a', 'b', 'c'}, kAttrBadList, {}},
      {"a link past the list", {'L', 9, 'a', 0}, kAttrBadList, {}},
  };
  for (const Case& c : cases) {
    // A non-null start value that is never followed, so a refused list must be seen to set the
    // result to null.
    AttrText* loaded = reinterpret_cast<AttrText*>(&loaded);
    // An empty vector may hand over a null pointer with a count of 0, which counts as an empty
    // list and not as a bad argument.
    EXPECT_EQ(AttrText_Load(c.list.data(), static_cast<uint32_t>(c.list.size()), &loaded), c.result) << c.what;
    if (c.result != kAttrOk) {
      EXPECT_EQ(loaded, nullptr) << c.what;
      continue;
    }
    ASSERT_NE(loaded, nullptr) << c.what;
    texts_.push_back(loaded);
    EXPECT_EQ(std::vector<int16_t>(loaded->list, loaded->list + loaded->valueCount), c.loaded) << c.what;
  }
  AttrText* none = nullptr;
  EXPECT_EQ(AttrText_Load(nullptr, 3, &none), kAttrBadArgument);
  // A complete image record, so the missing place for the result is the only reason to refuse it.
  const int16_t one[5] = {'I', 0, 0, 0, 0};
  EXPECT_EQ(AttrText_Load(one, 5, nullptr), kAttrBadArgument);
}

}  // namespace
