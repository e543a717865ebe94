// A text of the GUI's attributed-text markup (fonts, colours, images,
// underlining, links, paragraphs, layouts of columns) through the
// attributed-text engine's parser (AttrText_Parse) for a width, then every
// query of the parsed text (its size, links, their names, areas and
// baselines). The display list is walked record by record: every record is
// of a known kind and lies inside the list, every group's records inside
// the group, every link's name and areas inside the list, or the target
// stops.
//
// The attribute set is one a view fills: the port's fonts on the board's
// DejaVu faces (the book face at 24 pixels, the monospaced face at 16, the
// bold face at 12, and a face no file has), three bitmaps as the kit makes
// them (one frame of 20 x 12, frames of 10 x 6, an empty one) and three
// colours. The parser measures the bitmaps' frames only; nothing is drawn.
//
// Input: {width (2 bytes, little-endian, signed), the text as 16-bit
// units, little-endian}; the text lies in a heap block of exactly its units
// and the terminating zero.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "fuzz/fuzz_quiet.h"
#include "platform/fonts/shipped_fonts.h"
#include "tvapp/gui/attr_text.h"
#include "tvapp/gui/gen_port.h"

namespace {

const GenFontFace kBook[] = {{"DejaVu Sans", 24, 0, 0, 1.0f}};
const GenFontFace kMono[] = {{"DejaVu Sans Mono", 16, 0, 0, 1.0f}};
const GenFontFace kBold[] = {{"DejaVu Sans", 12, 1, 0, 0.8f}};
const GenFontFace kNone[] = {{"No Such Family", 20, 0, 0, 1.0f}};
const GenCodeRange kAscii[] = {{0x20, 0x7E, 0, 0}};
const GenCodeRange kLatin[] = {{0x20, 0x7E, 0, 0}, {0xA0, 0x17F, 0, 0}, {0x2000, 0x20FF, 0, 0}};
const uint32_t kGrey = kGenGlyphGrey4, kMonoGlyphs = kGenGlyphMono;
const GenFontResource kFonts[] = {{kBook, kLatin, 1, 3, &kGrey},
                                  {kMono, kAscii, 1, 1, &kMonoGlyphs},
                                  {kBold, kLatin, 1, 3, &kGrey},
                                  {kNone, kAscii, 1, 1, &kGrey}};
GenBitmapRecord g_bitmaps[3] = {{20, 12, 0, 0, 0, 20, 12, 0}, {40, 6, 0, 0, 0, 10, 6, 100}, {0, 0, 0, 0, 0, 0, 0, 0}};

AttrSet* g_set = nullptr;

[[noreturn]] void fail(const char* what, uint32_t at) {
  std::fprintf(stderr, "markup fuzz: value %u of the display list: %s\n", at, what);
  std::abort();
}

// A record's values (its header alone for a group); 0 for an unknown kind.
uint32_t length_of(const int16_t* r, uint32_t left) {
  // A run's length counts its own header.
  const auto run = [&](uint32_t header) -> uint32_t {
    if (left < header) return 0;
    return r[3] < static_cast<int32_t>(header) ? 0 : static_cast<uint32_t>(r[3]);
  };
  switch (r[0]) {
    case kAttrGroup: return 7;
    case kAttrRect: return 6;
    case kAttrText: return run(6);
    case kAttrJustified: return run(7);
    case kAttrImage: return 5;
    case kAttrLink: return left < 2 || r[1] < 3 ? 0 : static_cast<uint32_t>(r[1]);
    case kAttrArea: return 6;
    default: return 0;
  }
}

// The records from `at` up to `end`, groups inside their parent.
void walk(const AttrText* t, uint32_t at, uint32_t end) {
  while (at < end) {
    const int16_t* r = t->list + at;
    const uint32_t n = length_of(r, end - at);
    if (n == 0) fail("a record of no known kind or length", at);
    if (n > end - at) fail("a record past its group or the list", at);
    if (r[0] == kAttrGroup) {
      const uint32_t span = static_cast<uint16_t>(r[5]);
      if (span < 7 || span > end - at) fail("a group past its parent", at);
      walk(t, at + 7, at + span);
      at += span;
      continue;
    }
    if (r[0] == kAttrLink && r[n - 1] != 0) fail("a link name without its end", at);
    at += n;
  }
}

void queries(const AttrText* t) {
  int32_t w = 0, h = 0;
  AttrText_GetSize(t, &w, &h);
  if (w < 0 || h < 0) fail("a negative size", 0);
  const int32_t links = AttrText_GetLinkCount(t);
  if (links < 0 || static_cast<uint32_t>(links) != t->linkCount) fail("a link count of its own", 0);
  for (int32_t l = 0; l <= links; ++l) {
    const int16_t* name = AttrText_GetLinkName(t, l);
    if (l == links) {
      if (name) fail("a name of a link past the last", 0);
      continue;
    }
    if (!name || name < t->list || name >= t->list + t->valueCount) fail("a link name outside the list", 0);
    const int16_t* end = t->list + t->valueCount;
    while (name < end && *name != 0) ++name;
    if (name == end) fail("a link name that does not end", 0);
    const int32_t areas = AttrText_GetLinkAreaCount(t, l);
    for (int32_t a = 0; a <= areas; ++a) {
      int32_t rect[4] = {1, 1, 1, 1};
      AttrText_GetLinkArea(t, l, a, rect);
      AttrText_GetLinkBaseline(t, l, a);
      if (a == areas && (rect[0] | rect[1] | rect[2] | rect[3])) fail("an area past the last", 0);
    }
  }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzzquiet::silence();
  // The GUI's glyph cache limit; the faces from the host's DejaVu files (no board root).
  if (GenFont_InitPort(20000) != 0) std::abort();
  for (const fonts::ShippedFont& f : fonts::kShippedFonts) {
    if (GenFont_RegisterFile(f.host) != 0) std::abort();
  }
  g_set = AttrSet_Create(4, 3, 3);
  for (int i = 0; i < 4; ++i) AttrSet_SetFont(g_set, i, GenFont_Open(&kFonts[i]));
  for (int i = 0; i < 3; ++i) AttrSet_SetBitmap(g_set, i, &g_bitmaps[i]);
  AttrSet_SetColor(g_set, 0, 0xFFFFFFFF);
  AttrSet_SetColor(g_set, 1, 0xFFE02010);
  AttrSet_SetColor(g_set, 2, 0x80102030);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 2) return 0;
  const int32_t width = static_cast<int16_t>(data[0] | data[1] << 8);
  const size_t units = (size - 2) / 2;
  auto* text = static_cast<uint16_t*>(std::malloc((units + 1) * 2));
  for (size_t i = 0; i < units; ++i) text[i] = static_cast<uint16_t>(data[2 + 2 * i] | data[3 + 2 * i] << 8);
  text[units] = 0;
  AttrText* t = AttrText_Parse(g_set, text, width);
  if (t) {
    walk(t, 0, t->valueCount);
    for (uint32_t l = 0; l < t->linkCount; ++l) {
      const int16_t* r = t->links[l].record;
      if (r < t->list || r >= t->list + t->valueCount || r[0] != kAttrLink) fail("a link entry off its record", l);
    }
    queries(t);
    AttrText_Free(t);
  }
  std::free(text);
  return 0;
}
