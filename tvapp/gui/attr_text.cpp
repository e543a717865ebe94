// The attributed-text engine: the markup parsed into a display list
// (paragraph lines measured and broken, runs, images, underlines, links,
// paragraph and column groups), the list drawn through the graphics port,
// and the size and link queries.
#include "tvapp/gui/attr_text.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "tvapp/gui/graphics_engine.h"

// ---- The attribute set ------------------------------------------------------------------------------

AttrSet* AttrSet_Create(int32_t fonts, int32_t bitmaps, int32_t colors) {
  // Negative counts are raised to zero before they enter the size or the struct, so the index
  // tests below reject every index for such a table.
  fonts = std::max(fonts, 0);
  bitmaps = std::max(bitmaps, 0);
  colors = std::max(colors, 0);
  const size_t size = sizeof(AttrSet) + 4 * (static_cast<size_t>(fonts) + bitmaps + colors);
  auto* set = static_cast<AttrSet*>(std::calloc(1, size));
  if (!set) return nullptr;
  set->fontCount = fonts;
  set->bitmapCount = bitmaps;
  set->colorCount = colors;
  // The three tables sit behind the struct in the same zeroed block, in the order fonts, bitmaps,
  // colours. A slot that was never set therefore reads as null, or as colour 0.
  set->fonts = reinterpret_cast<GenFontRecord**>(set + 1);
  set->bitmaps = reinterpret_cast<GenBitmapRecord**>(set->fonts + fonts);
  set->colors = reinterpret_cast<uint32_t*>(set->bitmaps + bitmaps);
  return set;
}

// One free releases the struct and its tables together. The fonts and bitmaps the tables point at
// are not released here; they remain their owner's business.
void AttrSet_Free(AttrSet* set) {
  if (!set) return;
  std::memset(set, 0, sizeof(AttrSet));
  std::free(set);
}

int32_t AttrSet_GetFontCount(const AttrSet* set) { return set ? set->fontCount : 0; }
int32_t AttrSet_GetBitmapCount(const AttrSet* set) { return set ? set->bitmapCount : 0; }
int32_t AttrSet_GetColorCount(const AttrSet* set) { return set ? set->colorCount : 0; }

// A null set or an index out of range is ignored without a report. Only the pointer is stored, so
// the font must stay alive as long as the set is used for parsing or drawing.
void AttrSet_SetFont(AttrSet* set, int32_t index, GenFontRecord* font) {
  if (set && index >= 0 && index < set->fontCount) set->fonts[index] = font;
}
void AttrSet_SetBitmap(AttrSet* set, int32_t index, GenBitmapRecord* bitmap) {
  if (set && index >= 0 && index < set->bitmapCount) set->bitmaps[index] = bitmap;
}
void AttrSet_SetColor(AttrSet* set, int32_t index, uint32_t colour) {
  if (set && index >= 0 && index < set->colorCount) set->colors[index] = colour;
}

namespace {

GenFontRecord* font_at(const AttrSet* set, int32_t index) {
  if (!set) return nullptr;
  // An index out of range or an empty slot falls back to entry 0: with three fonts, index 7 gives
  // font 0. The result can still be null when slot 0 is empty, so callers test it.
  if (index >= 0 && index < set->fontCount && set->fonts[index]) return set->fonts[index];
  return set->fontCount > 0 ? set->fonts[0] : nullptr;
}
GenBitmapRecord* bitmap_at(const AttrSet* set, int32_t index) {
  if (!set) return nullptr;
  if (index >= 0 && index < set->bitmapCount && set->bitmaps[index]) return set->bitmaps[index];
  return set->bitmapCount > 0 ? set->bitmaps[0] : nullptr;
}
uint32_t colour_at(const AttrSet* set, int32_t index) {
  // Colours have no fallback to entry 0. An unknown index gives 0, whose alpha byte is zero as
  // with_opacity reads it.
  return set && index >= 0 && index < set->colorCount ? set->colors[index] : 0;
}

// A glyph's horizontal advance, or -1 when the font cannot give it.
int32_t advance_of(GenFontRecord* font, uint16_t code) {
  if (!font || code == 0) return -1;
  GenGlyph* g = GenFont_GetGlyph(font, code);
  if (!g) return -1;
  // The advance is copied out first, because the glyph is not to be used after its release. Each
  // glyph obtained must be released once, here and in glyph_height.
  const int32_t a = g->advanceX;
  GenFont_ReleaseGlyph(g);
  return a;
}
int32_t glyph_height(GenFontRecord* font, uint16_t code) {
  if (!font) return -1;
  GenGlyph* g = GenFont_GetGlyph(font, code);
  if (!g) return -1;
  const int32_t h = g->height;
  GenFont_ReleaseGlyph(g);
  return h;
}

// ---- The build buffer ------------------------------------------------------------------------------------

struct Buffer {
  int16_t* start = nullptr;
  uint32_t used = 0;
  uint32_t capacity = 0;
  bool failed = false;

  ~Buffer() { std::free(start); }
  bool reserve(uint32_t n) {
    // Failure is sticky: after one failed allocation each later put and set does nothing, so the
    // parser can run on and AttrText_Parse checks the flag once at the end.
    if (failed) return false;
    if (capacity - used >= n) return true;
    // Capacity grows to the next multiple of 1024 above the need: 1000 used plus 30 more gives
    // 1030 / 1024 * 1024 + 1024 = 2048.
    const uint32_t grown = (n + used) / 1024 * 1024 + 1024;
    auto* block = static_cast<int16_t*>(std::malloc(grown * sizeof(int16_t)));
    if (!block) {
      failed = true;
      return false;
    }
    if (start) std::memcpy(block, start, used * sizeof(int16_t));
    std::free(start);
    start = block;
    capacity = grown;
    return true;
  }
  // Appends values; the index of the first.
  uint32_t put(std::initializer_list<int32_t> values) {
    // An index is returned rather than a pointer because a later reserve may move the block.
    // Callers keep it to patch the record's fields through set.
    const uint32_t at = used;
    if (!reserve(static_cast<uint32_t>(values.size()))) return at;
    for (const int32_t v : values) start[used++] = static_cast<int16_t>(v);
    return at;
  }
  // Fills in a field that was unknown when its record was appended, such as a group's bottom or
  // length. The bounds test also covers an index handed out by a put that failed.
  void set(uint32_t at, uint32_t field, int32_t value) {
    if (!failed && at + field < used) start[at + field] = static_cast<int16_t>(value);
  }
};

// ---- Parsing ---------------------------------------------------------------------------------------------

enum class Tag { None, Img, Fnt, Clr, UlOn, UlOff, Lnk, Par, Lay, Col, End, Other };

// The largest value an int16_t holds, which is the type of every display list entry.
constexpr int32_t kLargestNumber = 32767;

// The paragraph layout's records (below).
struct Measure;
enum class LineEnd;
struct ParagraphState;
struct Line;
struct Placing;

struct Parser {
  const AttrSet* set;
  const uint16_t* s;
  uint32_t p = 0;
  Buffer out;

  // The comparison stops at the first difference, so the string's closing zero ends it and nothing
  // behind the end is read.
  bool starts(uint32_t at, const char* word) const {
    for (uint32_t i = 0; word[i]; ++i) {
      if (s[at + i] != static_cast<uint8_t>(word[i])) return false;
    }
    return true;
  }
  // Most tags are recognised by their first four characters alone, while underline and end tags
  // need their brace. An unknown tag becomes Other, which is not inline and so ends the paragraph.
  // A literal brace has to be written as %{, which does not begin with a brace here.
  Tag tag_at(uint32_t at) const {
    if (s[at] != '{') return Tag::None;
    if (starts(at, "{img")) return Tag::Img;
    if (starts(at, "{fnt")) return Tag::Fnt;
    if (starts(at, "{clr")) return Tag::Clr;
    if (starts(at, "{ul+}")) return Tag::UlOn;
    if (starts(at, "{ul-}")) return Tag::UlOff;
    if (starts(at, "{lnk")) return Tag::Lnk;
    if (starts(at, "{par")) return Tag::Par;
    if (starts(at, "{lay")) return Tag::Lay;
    if (starts(at, "{col")) return Tag::Col;
    if (starts(at, "{end}")) return Tag::End;
    return Tag::Other;
  }
  static bool inline_tag(Tag t) {
    return t == Tag::Img || t == Tag::Fnt || t == Tag::Clr || t == Tag::UlOn || t == Tag::UlOff || t == Tag::Lnk;
  }
  // A number of the markup: digits past the display list's largest
  // coordinate leave it there.
  int32_t number(uint32_t* at) const {
    // Without a digit the result is 0 and the position does not move. The limit is applied at each
    // digit, so a long row of digits cannot overflow: 40000 becomes 32767 and stays there.
    int32_t n = 0;
    while (s[*at] >= '0' && s[*at] <= '9') {
      n = std::min(n * 10 + (s[*at] - '0'), kLargestNumber);
      ++*at;
    }
    return n;
  }
  // Pixels, or a per cent of the reference (rounded as RoundDiv rounds).
  int32_t length(uint32_t* at, int32_t reference) const {
    const int32_t n = number(at);
    if (s[*at] != '%') return n;
    ++*at;
    // The product is formed in 64 bits so a large reference cannot overflow it. An exact half
    // rounds down: 25% of 350 is 8750 hundredths and gives 87, while 25% of 351 is 8775 and gives
    // 88.
    const int64_t v = int64_t{reference} * n;
    const int64_t rounded = v % 100 > 50 ? v / 100 + 1 : v / 100;
    return static_cast<int32_t>(std::clamp<int64_t>(rounded, INT32_MIN, INT32_MAX));
  }
  void skip_brace(uint32_t* at) const {
    if (s[*at] == '}') ++*at;
  }
  // Stops on the closing zero without passing it, so an unfinished tag takes the rest of the
  // string and the parse still ends there.
  void skip_to_brace(uint32_t* at) const {
    while (s[*at] != 0 && s[*at] != '}') ++*at;
    skip_brace(at);
  }
  struct Margins {
    int32_t left = 0, right = 0, top = 0, bottom = 0;
  };
  Margins margins(uint32_t* at, int32_t width) const {
    // The order is left, right, top, bottom, and each may be given only after the one before it.
    // Left and right accept per cents of the width; top and bottom are pixels only.
    Margins m;
    m.left = length(at, width);
    if (s[*at] == ',') {
      ++*at;
      m.right = length(at, width);
      if (s[*at] == ',') {
        ++*at;
        m.top = number(at);
        if (s[*at] == ',') {
          ++*at;
          m.bottom = number(at);
        }
      }
    }
    m.left = std::clamp(m.left, 0, std::max(width, 0));
    // The right margin is limited to what the left one leaves, so the inner width is never
    // negative: 80 and 50 in a width of 100 become 80 and 20, leaving 0.
    m.right = std::clamp(m.right, 0, std::max(width - m.left, 0));
    return m;
  }
  // ":c" after a tag's parameters: the background colour index, or -1.
  int32_t background(uint32_t* at) const {
    if (s[*at] != ':') return -1;
    ++*at;
    return number(at);
  }

  bool measure_tag(Tag t, Measure& m, int32_t width) const;
  Measure measure_line(const ParagraphState& st, LineEnd* end) const;
  int32_t justified_space(const Line& line, int32_t font) const;
  Line line_at(const ParagraphState& st) const;
  void close_run(ParagraphState& st, const Line& line, Placing& pl);
  void place_area(const ParagraphState& st, const Line& line, const Placing& pl);
  uint32_t place_tag(Tag t, uint32_t q, ParagraphState& st, const Line& line, Placing& pl);
  void place_line(ParagraphState& st, const Line& line);
  uint32_t next_line_start(const Line& line) const;
  int32_t paragraph(int32_t width, char align);
  int32_t level(int32_t width, int32_t y);
  int32_t block_paragraph(int32_t width, int32_t y);
  int32_t block_layout(int32_t width, int32_t y);
};

// ---- Paragraph layout ---------------------------------------------------------------------------------------

// The state of the line as measured up to a position.
struct Measure {
  uint32_t p = 0;
  int32_t width = 0, ascent = 0, descent = 0, leading = 0, image = 0;
  int32_t font = 0, colour = 0;
  bool underline = false;
  // Counts glyphs and images taken. The width tests apply only once this is above zero, so the
  // first item is accepted however wide it is and each line moves forward.
  uint32_t items = 0;
  bool hyphen = false;  // the line ends with a drawn hyphen
};

// How a line ended.
enum class LineEnd { Newline, Paragraph, Break };

struct LinkState {
  bool open = false;
  int32_t start = 0;
};

// What a paragraph carries from line to line: its width and alignment,
// the drawing state and the open link.
struct ParagraphState {
  int32_t width = 0;
  char align = 'l';
  int32_t y = 0;
  int32_t font = 0, colour = 0;
  bool underline = false;
  LinkState link;
  int32_t thickness = 1;  // the underline's, kept from the last font that had a "-"
};

// A measured line: where it starts and ends, how it ended, its box and,
// justified, the width of all the spaces it draws.
struct Line {
  uint32_t start = 0, end = 0;
  Measure measured;
  LineEnd how = LineEnd::Paragraph;
  int32_t height = 0, baseline = 0;
  bool justify = false;
  int32_t total_space = 0;
};

// The pen on the line being placed and the text run it has open.
struct Placing {
  int32_t x = 0;
  uint32_t run_at = 0;
  bool run_open = false;
  // Position and natural space width of the open run, its character count, and the rest of the
  // last justified division, which is carried to the next run on the same line.
  int32_t run_x = 0, run_space = 0, run_chars = 0, remainder = 0;
};

// Each metric is raised separately, so a line that mixes fonts gets the tallest ascent and the
// deepest descent even when they come from different fonts.
void add_metrics(Measure& st, GenFontRecord* f) {
  if (!f) return;
  st.ascent = std::max<int32_t>(st.ascent, f->ascent);
  st.descent = std::max<int32_t>(st.descent, f->descent);
  st.leading = std::max<int32_t>(st.leading, f->leading);
}

// An inline tag at m.p taken into the measure; false when it is an image
// that does not fit the width, the measure then left as it was.
bool Parser::measure_tag(Tag t, Measure& m, int32_t width) const {
  uint32_t q = m.p + 4;
  if (t == Tag::Img) {
    // The alignment letter and the frame number do not affect the measure but must be stepped over
    // exactly as place_tag reads them. If the two disagreed on where a tag ends, the placed line
    // would differ from the measured one.
    if (s[q] == 'b' || s[q] == 'm' || s[q] == 't') ++q;
    const int32_t n = number(&q);
    if (s[q] == '.') {
      ++q;
      number(&q);
    }
    skip_brace(&q);
    const GenBitmapRecord* b = bitmap_at(set, n);
    const int32_t w = b ? b->frameWidth : 0, h = b ? b->frameHeight : 0;
    // Returning here leaves m.p on the tag, so the image opens the next line unless measure_line
    // goes back to an earlier break.
    if (m.items > 0 && m.width + w > width) return false;
    m.width += w;
    m.image = std::max(m.image, h);
    ++m.items;
  } else if (t == Tag::Fnt) {
    m.font = number(&q);
    skip_brace(&q);
  } else if (t == Tag::Clr) {
    m.colour = number(&q);
    skip_brace(&q);
  } else if (t == Tag::UlOn || t == Tag::UlOff) {
    m.underline = t == Tag::UlOn;
    // The whole tag is five characters, brace included, so there is nothing further to skip.
    q = m.p + 5;
  } else {
    skip_to_brace(&q);
  }
  m.p = q;
  return true;
}

// The line from p measured as far as it fits the width: the measure at its
// end, or at its last break when the width ran out, and how it ended.
Measure Parser::measure_line(const ParagraphState& st, LineEnd* end) const {
  const int32_t width = st.width;
  Measure m;
  // Works on copies of the paragraph's font, colour and underline; neither p nor the state
  // changes. place_line later reads the same characters again and makes the lasting changes.
  m.p = p;
  m.font = st.font, m.colour = st.colour, m.underline = st.underline;
  Measure brk;
  bool have_break = false;
  *end = LineEnd::Paragraph;
  for (;;) {
    const uint16_t c = s[m.p];
    if (c == 0) {
      *end = LineEnd::Paragraph;
      break;
    }
    const Tag t = tag_at(m.p);
    if (t != Tag::None) {
      if (!inline_tag(t)) {
        *end = LineEnd::Paragraph;
        break;
      }
      if (!measure_tag(t, m, width)) {
        *end = LineEnd::Break;
        break;
      }
      continue;
    }
    GenFontRecord* f = font_at(set, m.font);
    if (c == 10) {
      // The newline contributes the current font's metrics, so an empty line still has that font's
      // height.
      add_metrics(m, f);
      ++m.p;
      *end = LineEnd::Newline;
      break;
    }
    if (c == ' ' || c == '^') {
      // A break is remembered as the measure in front of the space or mark, so the space itself
      // adds nothing to a broken line's width. At width 0 there is nothing to break after, and no
      // candidate is kept.
      if (m.width > 0) {
        brk = m;
        have_break = true;
      }
      if (c == '^') {
        ++m.p;
        continue;
      }
    }
    if (c == '~') {
      const int32_t hw = advance_of(f, '-');
      // A soft hyphen is a candidate only if the hyphen would fit too: with 95 measured in a width
      // of 100 and a hyphen of 6, it is passed over.
      if (m.width > 0 && hw > 0 && m.width + hw <= width) {
        brk = m;
        brk.width += hw;
        add_metrics(brk, f);
        // The candidate ends just behind the mark. place_line uses that position together with the
        // hyphen flag to find the one mark it must draw.
        brk.p = m.p + 1;
        brk.hyphen = true;
        have_break = true;
      }
      ++m.p;
      continue;
    }
    // After % the next character is taken literally, so an escaped space is drawn but offers no
    // break. A % at the very end of the string stands for itself.
    const uint32_t item_end = c == '%' && s[m.p + 1] != 0 ? m.p + 2 : m.p + 1;
    const uint16_t code = s[item_end - 1];
    const int32_t a = advance_of(f, code);
    if (a < 0) {  // no glyph: left out
      m.p = item_end;
      continue;
    }
    if (m.items > 0 && m.width + a > width) {
      *end = LineEnd::Break;
      break;
    }
    m.width += a;
    add_metrics(m, f);
    ++m.items;
    m.p = item_end;
  }
  // Only a line that ran out of width goes back to its last candidate. Without one, as in a single
  // long word, it is cut between two items.
  if (*end == LineEnd::Break && have_break) m = brk;
  return m;
}

// The line's total space width, for a justified line, from the paragraph's
// font at the line's start.
int32_t Parser::justified_space(const Line& line, int32_t font) const {
  int32_t total_space = 0;
  int32_t f = font;
  // Walks the line again and follows font tags, because a space's advance depends on the font in
  // force at that point. Other tags are skipped whole.
  for (uint32_t q = line.start; q < line.end;) {
    const Tag t = tag_at(q);
    if (t == Tag::Fnt) {
      q += 4;
      f = number(&q);
      skip_brace(&q);
      continue;
    }
    if (t != Tag::None) {
      q += 1;
      skip_to_brace(&q);
      continue;
    }
    // Every space the run draws counts, an escaped one too: the drawing
    // spreads a justified run's width over all of them.
    const uint32_t at = s[q] == '%' && s[q + 1] != 0 ? q + 1 : q;
    if (s[at] == ' ') total_space += std::max(advance_of(font_at(set, f), ' '), 0);
    q = at + 1;
  }
  return total_space;
}

// The line from p: measured, its box, and whether it is justified.
Line Parser::line_at(const ParagraphState& st) const {
  Line line;
  line.start = p;
  line.measured = measure_line(st, &line.how);
  line.end = line.measured.p;
  const Measure& m = line.measured;
  line.height = std::max(m.ascent + m.descent, m.image);
  // When an image is taller than the text, the text is centred in the line: ascent 10, descent 4
  // and an image of 24 give height 24 and baseline 10 + 10 / 2 = 15.
  line.baseline = m.ascent + (line.height - m.ascent - m.descent) / 2;
  // Only lines broken for lack of width are justified; the last line of a paragraph and lines
  // ended by a newline keep their natural spacing.
  line.justify = st.align == 'j' && line.how == LineEnd::Break;
  if (line.justify) line.total_space = justified_space(line, st.font);
  return line;
}

// Ends the open text run: its length, a justified run's stretched width
// and its underline.
void Parser::close_run(ParagraphState& st, const Line& line, Placing& pl) {
  if (!pl.run_open) return;
  pl.run_open = false;
  int32_t natural = pl.x - pl.run_x;
  int32_t header = kAttrTextHeader;
  if (line.justify && pl.run_space > 0 && line.total_space > 0) {
    header = kAttrJustifiedHeader;
    // The line's spare width is shared by each run's part of the space width, carrying the
    // remainder. With 10 spare pixels and runs holding 4 and 8 of 12: 40 / 12 gives 3, rest 4;
    // then (4 + 80) / 12 gives 7. Together that is exactly 10.
    const int32_t mm = pl.remainder + pl.run_space * (st.width - line.measured.width);
    const int32_t stretched = natural + mm / line.total_space;
    pl.remainder = mm % line.total_space;
    // The run began as plain text and changes kind here. The stretched width is appended right
    // behind its characters, before any other record, and draw_records reads it as the record's
    // last value.
    out.set(pl.run_at, 0, kAttrJustified);
    out.put({stretched});
    // The pen moves to the stretched end, so the items that follow, the underline and the link
    // area all use the widened position.
    pl.x = pl.run_x + stretched;
  }
  out.set(pl.run_at, 3, header + pl.run_chars);
  if (st.underline) {
    // The height of the "-" glyph serves as the underline's thickness. With a thickness of 2 the
    // bar runs from 2 to 4 pixels below the baseline. It is a separate record, so it can be
    // appended only after the run is complete.
    const int32_t h = glyph_height(font_at(set, st.font), '-');
    if (h >= 0) st.thickness = std::max(h, 1);
    out.put({kAttrRect, pl.run_x, st.y + line.baseline + st.thickness, pl.x, st.y + line.baseline + 2 * st.thickness,
             st.colour});
  }
}

// The open link's area on the line up to the pen.
void Parser::place_area(const ParagraphState& st, const Line& line, const Placing& pl) {
  // Nothing is recorded when the pen has not moved since the link's start, so an area always has
  // some width.
  if (st.link.open && st.link.start < pl.x) {
    out.put({kAttrArea, st.link.start, st.y, pl.x, st.y + line.height, line.baseline});
  }
}

// An inline tag at q placed on the line (an image, a link) or taken into
// the drawing state; answers the position after it.
uint32_t Parser::place_tag(Tag t, uint32_t q, ParagraphState& st, const Line& line, Placing& pl) {
  uint32_t r = q + 4;
  if (t == Tag::Img) {
    char v = 'm';
    if (s[r] == 'b' || s[r] == 'm' || s[r] == 't') v = static_cast<char>(s[r++]);
    const int32_t n = number(&r);
    int32_t frame = 0;
    if (s[r] == '.') {
      ++r;
      frame = number(&r);
    }
    skip_brace(&r);
    const GenBitmapRecord* b = bitmap_at(set, n);
    if (b) {
      const int32_t off = v == 't' ? 0 : v == 'b' ? line.height - b->frameHeight : (line.height - b->frameHeight) / 2;
      out.put({kAttrImage, pl.x, st.y + off, n, frame});
      pl.x += b->frameWidth;
    }
  } else if (t == Tag::Fnt) {
    st.font = number(&r);
    skip_brace(&r);
  } else if (t == Tag::Clr) {
    st.colour = number(&r);
    skip_brace(&r);
  } else if (t == Tag::UlOn || t == Tag::UlOff) {
    st.underline = t == Tag::UlOn;
    r = q + 5;
  } else {  // a link tag
    // Any link tag ends the link before it, so its area up to the pen is written first. A tag
    // without a colon does no more than that.
    place_area(st, line, pl);
    st.link.open = false;
    if (s[r] == ':') {
      ++r;
      const uint32_t name = r;
      while (s[r] != 0 && s[r] != '}') ++r;
      const uint32_t n = r - name;
      // The length covers kind, length, name and closing zero, hence n + 3. AttrText_GetLinkName
      // hands out the name in place, which is why the zero is stored.
      out.put({kAttrLink, static_cast<int32_t>(n + 3)});
      for (uint32_t i = 0; i < n; ++i) out.put({static_cast<int16_t>(s[name + i])});
      out.put({0});
      st.link.open = true;
      st.link.start = pl.x;
    }
    // To the tag's end, as the measuring took it.
    skip_to_brace(&r);
  }
  return r;
}

// The line's records: its text runs, images, underlines, links and link
// areas, from its start x by the paragraph's alignment.
void Parser::place_line(ParagraphState& st, const Line& line) {
  const int32_t width = st.width, mw = line.measured.width;
  Placing pl;
  // Left-aligned and justified lines both start at 0; a justified one reaches the right edge
  // through the widening in close_run.
  pl.x = st.align == 'r' ? width - mw : st.align == 'c' ? (width - mw) / 2 : 0;
  // A link still open from the line before begins its area on this line at x 0. One opened on this
  // line sets its own start in place_tag.
  st.link.start = 0;
  for (uint32_t q = line.start; q < line.end;) {
    const Tag t = tag_at(q);
    if (t != Tag::None) {
      // The run is closed before the tag takes effect, so a run has one font and one colour, and
      // its underline is decided by the state it was drawn in.
      close_run(st, line, pl);
      q = place_tag(t, q, st, line, pl);
      continue;
    }
    uint16_t c = s[q];
    uint32_t next = q + 1;
    if (c == '%' && s[q + 1] != 0) {
      c = s[q + 1];
      next = q + 2;
    } else if (c == '^') {
      q = next;
      continue;
    } else if (c == '~') {
      // Only the mark the line was broken at becomes a visible hyphen; the others vanish, as they
      // added no width when measured.
      if (!(line.measured.hyphen && next == line.end)) {
        q = next;
        continue;
      }
      c = '-';
    } else if (c == 10) {
      q = next;
      continue;
    }
    GenFontRecord* f = font_at(set, st.font);
    const int32_t a = advance_of(f, c);
    if (a < 0) {
      q = next;
      continue;
    }
    if (!pl.run_open) {
      pl.run_open = true;
      pl.run_x = pl.x;
      pl.run_space = 0;
      pl.run_chars = 0;
      // Field 3, the length, is a placeholder until close_run knows the number of characters. The
      // position of the record is kept for that.
      pl.run_at = out.put({kAttrText, pl.x, st.y + line.baseline, 0, st.font, st.colour});
    }
    out.put({static_cast<int16_t>(c)});
    ++pl.run_chars;
    if (c == ' ') pl.run_space += a;
    pl.x += a;
    q = next;
  }
  // This order matters: closing a justified run can still move the pen, and the link area must
  // reach the final position.
  close_run(st, line, pl);
  place_area(st, line, pl);
}

// Where the next line starts: past the spaces and break marks a broken line
// ended on.
uint32_t Parser::next_line_start(const Line& line) const {
  uint32_t at = line.end;
  // After a newline the spaces are kept, so an indented next line stays indented. An escaped space
  // stops the skipping, as it starts with %.
  if (line.how == LineEnd::Break) {
    while (s[at] == ' ' || s[at] == '~' || s[at] == '^') ++at;
  }
  return at;
}

int32_t Parser::paragraph(int32_t width, char align) {
  // Font 0, colour 0, no underline and no link at the start of each paragraph: none of these
  // carries over from the one before. y starts at 0 because the records are relative to the
  // enclosing group.
  ParagraphState st;
  st.width = width;
  st.align = align;
  for (;;) {
    const Tag first = tag_at(p);
    if (s[p] == 0 || (first != Tag::None && !inline_tag(first))) break;
    const Line line = line_at(st);
    place_line(st, line);
    p = next_line_start(line);
    st.y += line.height + line.measured.leading;
    if (p == line.start) break;  // nothing taken: never loop on one place
  }
  return st.y;
}

// A paragraph's text as a group at (0, y) of the level's width; left out
// when it gives no records. Answers the y after it.
int32_t Parser::level(int32_t width, int32_t y) {
  // The group's header goes in first with its bottom and length still open, since its records must
  // follow it directly. Both are patched once the text is laid out.
  const uint32_t group = out.put({kAttrGroup, 0, y, width, y, 0, 0});
  const uint32_t before = out.used;
  const int32_t h = paragraph(width, 'l');
  if (out.used == before) {
    // Setting `used` back drops the empty header. The height still counts, so a lone newline moves
    // the next block down although it draws nothing.
    out.used = group;  // no records: no group
  } else {
    out.set(group, 4, y + h);
    out.set(group, 5, static_cast<int32_t>(out.used - group));
  }
  y += h;
  // Paragraph blocks and layouts follow one another here. Anything else ends the level, which is
  // how a column's content stops at the next column or end tag and returns to block_layout.
  for (;;) {
    const Tag t = tag_at(p);
    if (t == Tag::Par) {
      y = block_paragraph(width, y);
    } else if (t == Tag::Lay) {
      y = block_layout(width, y);
    } else {
      break;
    }
    if (out.failed) break;
  }
  return y;
}

int32_t Parser::block_paragraph(int32_t width, int32_t y) {
  uint32_t q = p + 4;
  char align = 'l';
  if (s[q] == 'c' || s[q] == 'j' || s[q] == 'l' || s[q] == 'r') align = static_cast<char>(s[q++]);
  const Margins mg = margins(&q, width);
  const int32_t bg = background(&q);
  skip_to_brace(&q);
  p = q;
  // The background is appended ahead of the text group so that it is drawn beneath it. Its bottom
  // is patched below, when the height is known.
  const uint32_t rect = bg >= 0 ? out.put({kAttrRect, 0, y, width, y, bg}) : 0;
  // The group spans the full width, and the left margin goes into field 6, which the drawing adds
  // to the x origin of the records inside.
  const uint32_t group = out.put({kAttrGroup, 0, y + mg.top, width, y + mg.top, 0, mg.left});
  const int32_t h = paragraph(width - mg.left - mg.right, align);
  out.set(group, 4, y + mg.top + h);
  out.set(group, 5, static_cast<int32_t>(out.used - group));
  // For a block at y 30 with margins of 5 above and below and 40 of text, the next block starts at
  // 80, and a background covers 30 to 80.
  const int32_t after = y + mg.top + h + mg.bottom;
  if (bg >= 0) out.set(rect, 4, after);
  return after;
}

int32_t Parser::block_layout(int32_t width, int32_t y) {
  uint32_t q = p + 4;
  // The column widths: lengths of W or "*".
  int32_t widths[3] = {0, 0, 0};
  bool star[3] = {false, false, false};
  int32_t columns = 0;
  // At most three widths are read; further ones are skipped with the rest of the tag. A tag
  // without widths makes one column of the full width.
  while (columns < 3 && s[q] != '}' && s[q] != 0) {
    if (s[q] == '*') {
      star[columns] = true;
      ++q;
    } else {
      widths[columns] = length(&q, width);
    }
    ++columns;
    if (s[q] != ',') break;
    ++q;
  }
  skip_to_brace(&q);
  p = q;
  if (columns == 0) {
    columns = 1;
    widths[0] = width;
  }
  int32_t fixed = 0, stars = 0;
  for (int32_t i = 0; i < columns; ++i) {
    if (star[i]) {
      ++stars;
    } else {
      fixed += widths[i];
    }
  }
  const int32_t space = width - fixed;
  for (int32_t i = 0, seen = 0; i < columns; ++i) {
    if (!star[i]) continue;
    ++seen;
    // The last starred column takes what the division leaves over: 100 shared by three gives 33,
    // 33 and 34.
    widths[i] = seen == stars ? space - (space / stars) * (stars - 1) : space / stars;
  }
  int32_t free_width = width;
  for (int32_t i = 0; i < columns; ++i) {
    // Columns are served from the left, each limited to what remains: 60 and 60 in a width of 100
    // become 60 and 40. This also turns a negative star width, left when the fixed ones exceed the
    // total, into 0.
    widths[i] = std::clamp(widths[i], 0, std::max(free_width, 0));
    free_width -= widths[i];
  }
  const uint32_t group = out.put({kAttrGroup, 0, y, width, y, 0, 0});
  uint32_t column_group[3] = {}, column_rect[3] = {};
  int32_t heights[3] = {}, content[3] = {}, tops[3] = {};
  char valign[3] = {'m', 'm', 'm'};
  bool has_rect[3] = {};
  int32_t made = 0, x = 0;
  for (int32_t i = 0; i < columns; ++i) {
    // Fewer column tags than widths is allowed; the columns without one are not made and leave
    // their space blank.
    if (tag_at(p) != Tag::Col) break;
    uint32_t r = p + 4;
    if (s[r] == 'b' || s[r] == 'm' || s[r] == 't') valign[i] = static_cast<char>(s[r++]);
    const Margins mg = margins(&r, widths[i]);
    const int32_t bg = background(&r);
    skip_to_brace(&r);
    p = r;
    if (bg >= 0) {
      column_rect[i] = out.put({kAttrRect, x, 0, x + widths[i], 0, bg});
      has_rect[i] = true;
    }
    column_group[i] = out.put({kAttrGroup, x + mg.left, mg.top, x + widths[i] - mg.right, mg.top, 0, 0});
    // The content is laid out from y 0 and stays relative to its column's group, so moving the
    // column later needs no change to the records inside.
    content[i] = level(widths[i] - mg.left - mg.right, 0);
    tops[i] = mg.top;
    out.set(column_group[i], 4, mg.top + content[i]);
    out.set(column_group[i], 5, static_cast<int32_t>(out.used - column_group[i]));
    heights[i] = mg.top + content[i] + mg.bottom;
    x += widths[i];
    ++made;
    if (out.failed) break;
  }
  int32_t layout_height = 0;
  for (int32_t i = 0; i < made; ++i) layout_height = std::max(layout_height, heights[i]);
  for (int32_t i = 0; i < made; ++i) {
    const int32_t diff = layout_height - heights[i];
    // With column heights 40 and 100 the shorter one has 60 to spare: t moves it by 0, m by 30 and
    // b by 60.
    const int32_t move = valign[i] == 't' ? 0 : valign[i] == 'b' ? diff : diff / 2;
    out.set(column_group[i], 2, tops[i] + move);
    out.set(column_group[i], 4, tops[i] + content[i] + move);
    // Backgrounds reach the height of the tallest column, whatever the height of their own
    // content.
    if (has_rect[i]) out.set(column_rect[i], 4, layout_height);
  }
  // The end tag is optional; without it the parse simply goes on from the current position.
  if (tag_at(p) == Tag::End) p += 5;
  out.set(group, 4, y + layout_height);
  out.set(group, 5, static_cast<int32_t>(out.used - group));
  return y + layout_height;
}

// The values a record takes, including nested records for a group; 0 for
// an unknown kind or a length shorter than the record's header.
uint32_t record_length(const int16_t* r) {
  // The callers stop at a length of 0, because a step of 0 would keep them on the same record for
  // ever.
  const auto at_least = [](int16_t length, int32_t header) -> uint32_t {
    return length < header ? 0 : static_cast<uint32_t>(length);
  };
  switch (r[0]) {
    case kAttrGroup: return at_least(r[5], 7);
    case kAttrRect: return 6;
    case kAttrText: return at_least(r[3], kAttrTextHeader);
    case kAttrJustified: return at_least(r[3], kAttrJustifiedHeader);
    case kAttrImage: return 5;
    case kAttrLink: return at_least(r[1], 3);
    case kAttrArea: return 6;
    default: return 0;
  }
}

// The link table's entries of the records [from, to), in a group of origin (gx, gy).
void collect_links(AttrLinkEntry* links, uint32_t* count, const int16_t* list, uint32_t from, uint32_t to, int32_t gx,
                   int32_t gy) {
  AttrLinkEntry* current = nullptr;
  for (uint32_t i = from; i < to;) {
    const int16_t* r = list + i;
    const uint32_t n = record_length(r);
    if (n == 0) return;
    if (r[0] == kAttrGroup) {
      // Records inside a group are relative to its left and top, with the inner offset in field 6
      // added to x. The header's 7 values are skipped to reach them.
      collect_links(links, count, list, i + 7, i + n, gx + r[1] + r[6], gy + r[2]);
    } else if (r[0] == kAttrLink) {
      // Runs twice for make_text: without a table it only counts the links, with one it fills the
      // entries. An entry points into the list itself, so that list must live as long as the
      // table.
      if (links) links[*count] = {r, 0, gx, gy};
      current = links ? &links[*count] : nullptr;
      ++*count;
    } else if (r[0] == kAttrArea && current) {
      ++current->areaCount;
    }
    i += n;
  }
}

struct Rect {
  int32_t x1, y1, x2, y2;
  bool empty() const { return x2 <= x1 || y2 <= y1; }
};
Rect intersect(const Rect& a, const Rect& b) {
  Rect r{std::max(a.x1, b.x1), std::max(a.y1, b.y1), std::min(a.x2, b.x2), std::min(a.y2, b.y2)};
  // Any empty overlap becomes the same zero rectangle, so negative widths are not passed on.
  return r.empty() ? Rect{0, 0, 0, 0} : r;
}

uint32_t with_opacity(uint32_t colour, uint8_t opacity) {
  // Only the alpha byte is scaled: alpha 128 at opacity 128 gives 128 * 128 / 255 = 64. The colour
  // bytes stay as they are.
  const uint32_t alpha = (colour >> 24) * opacity / 255;
  return (colour & 0xFFFFFF) | alpha << 24;
}

void draw_records(GenBitmapRecord* bitmap, const Rect& clip, int32_t ox, int32_t oy, const AttrSet* set,
                  const int16_t* list, uint32_t from, uint32_t to, uint32_t blend, uint8_t opacity) {
  for (uint32_t i = from; i < to;) {
    const int16_t* r = list + i;
    const uint32_t n = record_length(r);
    if (n == 0 || i + n > to) return;
    switch (r[0]) {
      case kAttrGroup: {
        // A group clips its records to its own box as well as to the outer clip, and is skipped
        // whole when nothing of it is visible.
        const Rect inner = intersect(clip, Rect{r[1] + ox, r[2] + oy, r[3] + ox, r[4] + oy});
        if (!inner.empty())
          draw_records(bitmap, inner, ox + r[1] + r[6], oy + r[2], set, list, i + 7, i + n, blend, opacity);
        break;
      }
      case kAttrRect: {
        const Rect box{r[1] + ox, r[2] + oy, r[3] + ox, r[4] + oy};
        const Rect cut = intersect(clip, box);
        const int32_t c[4] = {cut.x1, cut.y1, cut.x2, cut.y2};
        GraphicsEngine_FillRect(bitmap, c, with_opacity(colour_at(set, r[5]), opacity), box.x1, box.y1, box.x2, box.y2,
                                blend);
        break;
      }
      case kAttrText:
      case kAttrJustified: {
        GenFontRecord* font = font_at(set, r[4]);
        if (!font) break;
        const int32_t c[4] = {clip.x1, clip.y1, clip.x2, clip.y2};
        // The characters start behind the six header values: kind, x, baseline, length, font and
        // colour.
        const auto* chars = reinterpret_cast<const uint16_t*>(r + 6);
        const uint32_t colour = with_opacity(colour_at(set, r[5]), opacity);
        if (r[0] == kAttrText) {
          GraphicsEngine_DrawText(bitmap, c, ox + r[1], oy + r[2], font, chars, 0, r[3] - kAttrTextHeader, colour,
                                  blend);
        } else {
          GraphicsEngine_DrawTextJustified(bitmap, c, ox + r[1], oy + r[2], r[n - 1], font, chars, 0,
                                           r[3] - kAttrJustifiedHeader, colour, blend);
        }
        break;
      }
      case kAttrImage: {
        GenBitmapRecord* b = bitmap_at(set, r[3]);
        if (!b) break;
        const int32_t c[4] = {clip.x1, clip.y1, clip.x2, clip.y2};
        GraphicsEngine_CopyFrame(bitmap, c, b, r[4], ox + r[1], oy + r[2], 0, 0, b->frameWidth, b->frameHeight, blend,
                                 opacity);
        break;
      }
      default: break;
    }
    i += n;
  }
}

}  // namespace

// ---- Parsing and the text block -------------------------------------------------------------------------

namespace {

// The text block for a list in the current form; none when out of memory.
AttrText* make_text(const int16_t* list, uint32_t values) {
  uint32_t links = 0;
  collect_links(nullptr, &links, list, 0, values, 0, 0);
  // An odd number of values is padded by one, so the link table starts at a multiple of four bytes
  // from the list: 7 values take 16 bytes.
  const size_t list_bytes = (static_cast<size_t>(values) + (values & 1)) * sizeof(int16_t);
  auto* text = static_cast<AttrText*>(std::calloc(1, sizeof(AttrText) + list_bytes + links * sizeof(AttrLinkEntry)));
  if (!text) return nullptr;
  text->valueCount = values;
  text->list = reinterpret_cast<int16_t*>(text + 1);
  // The list pointer may be null when there are no values, as after parsing an empty string, so
  // the copy is skipped then.
  if (values) std::memcpy(text->list, list, values * sizeof(int16_t));
  text->linkCount = links;
  text->links = links ? reinterpret_cast<AttrLinkEntry*>(reinterpret_cast<uint8_t*>(text->list) + list_bytes) : nullptr;
  uint32_t filled = 0;
  // The second pass walks the stored copy, not the caller's list, because the entries keep
  // pointers to their records.
  if (links) collect_links(text->links, &filled, text->list, 0, values, 0, 0);
  return text;
}

// Whether the records [from, to) of a stored list read whole; old_runs: run
// lengths count the characters alone.
bool list_reads(const int16_t* list, uint32_t from, uint32_t to, bool old_runs) {
  for (uint32_t i = from; i < to;) {
    const int16_t* r = list + i;
    const uint32_t left = to - i;
    uint32_t n = 0;
    const auto run = [&](int16_t header) -> uint32_t {
      if (left < static_cast<uint32_t>(header)) return 0;
      // The old length, with the header added, must still fit the field.
      if (old_runs) return r[3] < 0 || r[3] > INT16_MAX - header ? 0 : header + static_cast<uint32_t>(r[3]);
      return r[3] < header ? 0 : static_cast<uint32_t>(r[3]);
    };
    switch (r[0]) {
      case kAttrGroup:
        // The length is compared with the values left before the nested records are read, so a
        // group cannot reach beyond its parent. Its length means the same in both forms; only run
        // lengths differ.
        if (left < 7 || r[5] < 7 || static_cast<uint32_t>(r[5]) > left) return false;
        n = static_cast<uint32_t>(r[5]);
        if (!list_reads(list, i + 7, i + n, old_runs)) return false;
        break;
      case kAttrRect:
      case kAttrArea: n = 6; break;
      case kAttrImage: n = 5; break;
      case kAttrText: n = run(kAttrTextHeader); break;
      case kAttrJustified: n = run(kAttrJustifiedHeader); break;
      case kAttrLink:
        // The name must end in a zero inside its record, since it is later handed out as a string.
        if (left < 3 || r[1] < 3 || static_cast<uint32_t>(r[1]) > left || r[r[1] - 1] != 0) return false;
        n = static_cast<uint32_t>(r[1]);
        break;
      default: return false;
    }
    if (n == 0 || n > left) return false;
    i += n;
  }
  return true;
}

}  // namespace

AttrText* AttrText_Parse(const AttrSet* set, const uint16_t* string, int32_t width) {
  // A null string is parsed as an empty one. The result is then a text block without values or
  // links, not null; null means memory ran out.
  static const uint16_t kEmpty[1] = {0};
  Parser parser{set, string ? string : kEmpty};
  parser.level(width, 0);
  if (parser.out.failed) return nullptr;
  return make_text(parser.out.start, parser.out.used);
}

int32_t AttrText_Load(const int16_t* values, uint32_t count, AttrText** text) {
  if (!text) return kAttrBadArgument;
  *text = nullptr;
  // A null pointer is accepted together with a count of 0 and gives an empty text.
  if (!values && count) return kAttrBadArgument;
  // The current form is tried first, so a list that would read in both forms is taken as current
  // and its lengths stay unchanged.
  if (list_reads(values, 0, count, false)) {
    *text = make_text(values, count);
    return *text ? kAttrOk : kAttrNoMemory;
  }
  if (!list_reads(values, 0, count, true)) return kAttrBadList;
  int16_t* copy = static_cast<int16_t*>(std::malloc(std::max<size_t>(count, 1) * sizeof(int16_t)));
  if (!copy) return kAttrNoMemory;
  // The lengths are converted in a copy, so the caller's values are not altered.
  std::memcpy(copy, values, count * sizeof(int16_t));
  // Walking flat is safe: a group's header is skipped as 7 values and its
  // records follow it.
  for (uint32_t i = 0; i < count;) {
    int16_t* r = copy + i;
    uint32_t n = 0;
    switch (r[0]) {
      case kAttrGroup: n = 7; break;
      case kAttrText:
        // The header is added to the character count, which turns an old length into the current
        // one. list_reads has already made sure that the sum fits the 16-bit field.
        n = kAttrTextHeader + static_cast<uint32_t>(r[3]);
        r[3] = static_cast<int16_t>(n);
        break;
      case kAttrJustified:
        n = kAttrJustifiedHeader + static_cast<uint32_t>(r[3]);
        r[3] = static_cast<int16_t>(n);
        break;
      default: n = record_length(r); break;
    }
    i += n;
  }
  *text = make_text(copy, count);
  std::free(copy);
  return *text ? kAttrOk : kAttrNoMemory;
}

// The list and the link table lie in the same block and go with it, so link names obtained from
// this text end here as well.
void AttrText_Free(AttrText* text) {
  if (!text) return;
  std::memset(text, 0, sizeof(AttrText));
  std::free(text);
}

void AttrText_Draw(GenBitmapRecord* bitmap, const int32_t* clip, int32_t x, int32_t y, const AttrSet* set,
                   const AttrText* text, uint32_t blend, uint8_t opacity) {
  if (!text || !bitmap) return;
  // The clip holds left, top, right and bottom, in the bitmap's coordinates. Without one the whole
  // bitmap is open.
  const Rect c = clip ? Rect{clip[0], clip[1], clip[2], clip[3]} : Rect{0, 0, bitmap->width, bitmap->height};
  draw_records(bitmap, c, x, y, set, text->list, 0, text->valueCount, blend, opacity);
}

int32_t AttrText_GetSize(const AttrText* text, int32_t* width, int32_t* height) {
  int32_t w = 0, h = 0;
  if (text) {
    for (uint32_t i = 0; i < text->valueCount;) {
      const int16_t* r = text->list + i;
      const uint32_t n = record_length(r);
      if (n == 0) break;
      // Only outermost records count, as nested ones are stepped over with their group. For parsed
      // text the width is that of the layout, not of the glyphs: a short word parsed at 300
      // reports 300.
      if (r[0] == kAttrGroup || r[0] == kAttrRect) {
        w = std::max<int32_t>(w, r[3]);
        h = std::max<int32_t>(h, r[4]);
      }
      i += n;
    }
  }
  if (width) *width = w;
  if (height) *height = h;
  return w;
}

int32_t AttrText_GetLinkCount(const AttrText* text) { return text ? static_cast<int32_t>(text->linkCount) : 0; }

const int16_t* AttrText_GetLinkName(const AttrText* text, int32_t link) {
  if (!text || link < 0 || static_cast<uint32_t>(link) >= text->linkCount) return nullptr;
  // The name follows the record's kind and length. The pointer leads into the text block and is
  // valid until AttrText_Free.
  return text->links[link].record + 2;
}

int32_t AttrText_GetLinkAreaCount(const AttrText* text, int32_t link) {
  if (!text || link < 0 || static_cast<uint32_t>(link) >= text->linkCount) return 0;
  return static_cast<int32_t>(text->links[link].areaCount);
}

namespace {

// The area record `area` of a link, or null.
const int16_t* area_record(const AttrText* text, int32_t link, int32_t area) {
  if (!text || link < 0 || static_cast<uint32_t>(link) >= text->linkCount || area < 0 ||
      static_cast<uint32_t>(area) >= text->links[link].areaCount) {
    return nullptr;
  }
  const int16_t* end = text->list + text->valueCount;
  const int16_t* r = text->links[link].record;
  r += record_length(r);
  int32_t seen = 0;
  while (r < end) {
    const uint32_t n = record_length(r);
    // A link's areas lie between its record and the next link or group, so the search ends there.
    if (n == 0 || r[0] == kAttrLink || r[0] == kAttrGroup) break;
    // The counter rises only on area records, because the kind is tested first; area 1 is
    // therefore the second one found.
    if (r[0] == kAttrArea && seen++ == area) return r;
    r += n;
  }
  return nullptr;
}

}  // namespace

void AttrText_GetLinkArea(const AttrText* text, int32_t link, int32_t area, int32_t* rect) {
  if (!rect) return;
  const int16_t* r = area_record(text, link, area);
  if (!r) {
    rect[0] = rect[1] = rect[2] = rect[3] = 0;
    return;
  }
  const AttrLinkEntry& e = text->links[link];
  // The record is relative to its group and the entry holds the group's origin. The sum is
  // relative to the text's own corner, so a caller adds the position it draws the text at.
  rect[0] = e.x + r[1];
  rect[1] = e.y + r[2];
  rect[2] = e.x + r[3];
  rect[3] = e.y + r[4];
}

int32_t AttrText_GetLinkBaseline(const AttrText* text, int32_t link, int32_t area) {
  const int16_t* r = area_record(text, link, area);
  // The area stores its baseline as a distance from its top: group y 40, top 20 and baseline 15
  // give 75. A missing area gives 0.
  return r ? text->links[link].y + r[2] + r[5] : 0;
}
