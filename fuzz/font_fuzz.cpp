// A TrueType font file through the font engine (platform/fonts) as the
// GUI's graphics port uses it: registered from a buffer in an instance of
// the port's heap budget, selected, its metrics, the Windows Unicode
// character map (else the Macintosh Roman one), a size transform, and
// glyphs rendered at 4 or 1 bits with the engine's effects (embolden,
// outline, expand). Every rendered glyph's rows are read to their pitch,
// so that a bitmap shorter than its geometry is caught.
//
// Input: {size, flags, slant, strength A, strength B, codes (4 x 2 bytes,
// little-endian), the font file}: the size in pixels (1-128: the byte
// modulo 128, plus 1), flags bit 0 embolden, 1 outline, 2 expand, 3 one bit
// a pixel, 4 the Macintosh map first, 5 width half the height; the slant a
// signed shear of 1/64 per step; the strengths a 16.16 fraction of the
// size in 1/256 (0: the engine's default); the codes are rendered after a
// fixed set (space, letters, digits, accented and other scripts). The file
// lies in a heap block of exactly its bytes.
//
// Then the same file through the GUI's graphics port, as the GUI sizes and
// draws its faces: registered with the port's font engine, opened by
// GenFont_Open at the size (its em and the font's ascent, descent and
// leading from the file's unitsPerEm, ascent, descent and line gap; width
// half the height with flag 5), and the codes' glyphs through
// GenFont_GetGlyph at 4 or 1 bits into the port's glyph cache, each
// released; then the font is closed and the port ended.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "fuzz/fuzz_quiet.h"
#include "platform/fonts/font_engine.h"
#include "tvapp/gui/gen_port.h"

namespace {

constexpr uint32_t kPortHeap = 1048000;  // the GUI's graphics port's instance
constexpr size_t kHeader = 13;
constexpr uint32_t kFixedCodes[] = {0x20, 'A', 'g', 'W', '0', '%', 0xE9, 0x20AC, 0x3B1, 0x416, 0x4E00, 0xFFFD};

[[noreturn]] void fail(const char* what, uint32_t code) {
  std::fprintf(stderr, "font fuzz: glyph of U+%04X: %s\n", code, what);
  std::abort();
}

// Reads every byte of the glyph's rows.
void check(const fonts::FontGlyph* g, uint32_t code, uint32_t depth) {
  if (g->depth != depth) fail("another depth", code);
  const uint32_t pitch = depth == 4 ? (g->width + 1) / 2 : (g->width + 7) / 8;
  if (g->pitch != pitch) fail("a pitch not of its width", code);
  if (g->width && g->height && !g->bits) fail("no bits", code);
  uint32_t sum = 0;
  for (uint32_t y = 0; y < g->height; ++y) {
    const uint8_t* row = g->bits + static_cast<size_t>(y) * pitch;
    for (uint32_t x = 0; x < pitch; ++x) sum += row[x];
  }
  // The sum is used, so the reads stay.
  if (sum == 0xFFFFFFFFu) std::fprintf(stderr, "font fuzz: %u\n", sum);
}

// A glyph of the port (none for a code the face lacks), released again.
void port_glyph(GenFontRecord* font, uint16_t code) {
  if (code == 0) return;
  GenGlyph* g = GenFont_GetGlyph(font, code);
  if (!g) return;
  if (g->code != code || g->useCount < 1) fail("a glyph of the cache not the one asked for", code);
  if (g->width < 0 || g->height < 0) fail("a glyph of negative size", code);
  const int32_t held = g->useCount;
  if (GenFont_ReleaseGlyph(g) != held - 1) fail("a glyph that does not release", code);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size <= kHeader) return 0;
  fuzzquiet::silence();  // the port's reports go to the standard output
  const uint8_t flags = data[1];
  const int32_t pixels = (data[0] % 128 + 1) << 16;
  const int32_t slant = static_cast<int8_t>(data[2]) * (pixels / 64);
  const size_t n = size - kHeader;
  auto* file = static_cast<uint8_t*>(std::malloc(n));
  std::memcpy(file, data + kHeader, n);

  fonts::FontEngine* engine = nullptr;
  if (fonts::font_engine_create(kPortHeap, &engine) != fonts::kFontOk) std::abort();
  fonts::FontClient* client = nullptr;
  if (fonts::font_register_memory(engine, "fuzz", file, n) == fonts::kFontOk &&
      fonts::font_client_create(engine, &client) == fonts::kFontOk &&
      fonts::font_select(client, "fuzz") == fonts::kFontOk) {
    fonts::FontMetrics m{};
    fonts::font_metrics(client, &m);
    const bool mac_first = flags & 16;
    if (fonts::font_select_charmap(client, mac_first ? 1 : 3, mac_first ? 0 : 1) != fonts::kFontOk)
      fonts::font_select_charmap(client, mac_first ? 3 : 1, mac_first ? 1 : 0);
    const int32_t transform[4] = {flags & 32 ? pixels / 2 : pixels, slant, 0, pixels};
    client->strengthA = data[3] << 8;
    client->strengthB = data[4] << 8;
    uint32_t effects = 0;
    if (flags & 1) effects |= fonts::kFontEmbolden;
    if (flags & 2) effects |= fonts::kFontOutline;
    if (flags & 4) effects |= fonts::kFontExpand;
    fonts::font_set_flags(client, effects);
    if (fonts::font_set_transform(client, transform) == fonts::kFontOk) {
      const uint32_t depth = flags & 8 ? 1 : 4;
      uint32_t codes[sizeof kFixedCodes / sizeof kFixedCodes[0] + 4];
      uint32_t count = 0;
      for (uint32_t c : kFixedCodes) codes[count++] = c;
      for (int i = 0; i < 4; ++i) codes[count++] = data[5 + 2 * i] | static_cast<uint32_t>(data[6 + 2 * i]) << 8;
      for (uint32_t i = 0; i < count; ++i) {
        fonts::FontGlyph* g = nullptr;
        if (fonts::font_glyph(client, codes[i], depth, &g) != fonts::kFontOk) continue;
        if (!g) fail("success without a glyph", codes[i]);
        check(g, codes[i], depth);
        fonts::font_glyph_release(client, g);
      }
    }
  }
  fonts::font_engine_destroy(engine);

  if (GenFont_InitPort(20000) == 0 &&
      fonts::font_register_memory(gen_font_engine(), "fuzz", file, n) == fonts::kFontOk) {
    const GenFontFace face{"fuzz", data[0] % 128 + 1, 0, 0, flags & 32 ? 0.5f : 1.0f};
    const GenCodeRange range{1, 0xFFFF, 0, 0};
    const uint32_t format = flags & 8 ? kGenGlyphMono : kGenGlyphGrey4;
    const GenFontResource resource{&face, &range, 1, 1, &format};
    if (GenFontRecord* font = GenFont_Open(&resource)) {
      if (font->ascent < 0 || font->descent < 0 || font->leading < 0) fail("negative font metrics", 0);
      for (uint32_t c : kFixedCodes) port_glyph(font, static_cast<uint16_t>(c));
      for (int i = 0; i < 4; ++i) port_glyph(font, static_cast<uint16_t>(data[5 + 2 * i] | data[6 + 2 * i] << 8));
      GenFont_Close(font);
    }
  }
  GenFont_DonePort();
  std::free(file);
  return 0;
}
