// The port's fonts over the font engine's one instance of the process, and
// the glyph cache: rendered glyphs kept as unpacked coverage bytes, bounded
// by bytes (never below 4096), trimmed oldest first, never while in use.
#include <cstdio>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "tvapp/gui/gen_port.h"
#include "tvapp/gui/gui_console.h"

using fonts::FontClient;
using fonts::FontEngine;
using fonts::FontGlyph;
using fonts::FontMetrics;

namespace {

// A doubly linked list, the latest lookup at the head and the oldest at the tail. Its byte count
// has to equal the sum of entry_size over the linked entries.
GenGlyphCache g_cache{};
FontEngine* g_engine = nullptr;

// Added on linking and subtracted on unlinking, so a glyph's width and height must not change
// while it is linked. With a 32-byte header, a 10 x 12 glyph counts 152 bytes.
uint32_t entry_size(const GenGlyph* g) {
  return static_cast<uint32_t>(g->width) * static_cast<uint32_t>(g->height) + sizeof(GenGlyph);
}

// Takes the glyph out without freeing it. It must be linked: the byte count is unsigned and would
// wrap if the glyph were subtracted twice.
void unlink(GenGlyph* g) {
  if (g->prev) {
    g->prev->next = g->next;
  } else {
    g_cache.head = g->next;
  }
  if (g->next) {
    g->next->prev = g->prev;
  } else {
    g_cache.tail = g->prev;
  }
  g->next = g->prev = nullptr;
  g_cache.used -= entry_size(g);
}

// Expects a glyph that is not in the list; one still linked would be counted twice and leave its
// old neighbours pointing at it.
void push_head(GenGlyph* g) {
  g->prev = nullptr;
  g->next = g_cache.head;
  if (g_cache.head) g_cache.head->prev = g;
  g_cache.head = g;
  if (!g_cache.tail) g_cache.tail = g;
  g_cache.used += entry_size(g);
}

// The engine's code and face of a character: the range table's binary search.
void map_code(const GenFontRecord* font, uint16_t code, uint32_t* engine_code, uint32_t* face) {
  *engine_code = code;
  *face = 0;
  if (font->rangeCount == 0 || !font->ranges) return;
  int32_t low = 0, high = static_cast<int32_t>(font->rangeCount) - 1;
  // Needs ranges in ascending order without overlap. The bounds are signed because high becomes -1
  // for a code below the first range. A code in a gap keeps the defaults: itself, on face 0.
  while (low <= high) {
    const int32_t middle = (low + high) / 2;
    const GenCodeRange& r = font->ranges[middle];
    if (code < r.first) {
      high = middle - 1;
    } else if (code > r.last) {
      low = middle + 1;
    } else {
      *engine_code = static_cast<uint32_t>(static_cast<int32_t>(code) + r.offset);
      *face = static_cast<uint32_t>(r.face);
      return;
    }
  }
}

// Empty slots are skipped, so this also serves a font whose opening stopped halfway. The array
// itself is left to the caller.
void delete_clients(GenFontRecord* font) {
  if (!font->faces) return;
  for (uint32_t i = 0; i < font->faceCount; ++i) {
    if (font->faces[i]) fonts::font_client_destroy(font->faces[i]);
    font->faces[i] = nullptr;
  }
}

}  // namespace

GenGlyphCache& gen_glyph_cache() { return g_cache; }
FontEngine* gen_font_engine() { return g_engine; }

int32_t gen_scaled_width(int32_t e, float scale) {
  const float w = static_cast<float>(e) * scale;
  const auto whole = static_cast<int32_t>(w);
  return w - static_cast<float>(whole) > 0.5f ? whole + 1 : whole;
}

// May be called again: the limit is replaced and the engine kept. A lower limit takes effect at
// the next trim.
int GenFont_InitPort(uint32_t limit) {
  g_cache.limit = limit < kGenGlyphCacheFloor ? kGenGlyphCacheFloor : limit;
  if (g_engine) return 0;
  return fonts::font_engine_create(kGenFontHeap, &g_engine);
}

void GenFont_DonePort() {
  if (g_engine) {
    fonts::font_engine_destroy(g_engine);
    g_engine = nullptr;
  }
  // A limit of 0 makes the trim free every glyph with no user; those in use stay linked until they
  // are released and trimmed again.
  g_cache.limit = 0;
  GenFont_TrimCache();
}

int GenFont_RegisterFile(const char* path) {
  if (!path) {
    gen_report(GEN_ERR_INVALID_PARAMETER);
    return GEN_ERR_INVALID_PARAMETER;
  }
  if (!g_engine) {
    gen_report(GEN_ERR_NOT_INITIALIZED);
    return GEN_ERR_NOT_INITIALIZED;
  }
  // An engine failure is returned as the engine's own code, so callers can get that or a GEN_ERR
  // value.
  const int r = fonts::font_register_file(g_engine, path, nullptr);
  if (r != fonts::kFontOk) {
    gui_console(
        "The registration of the font file '%s' is failed. The iType(R) font engine has raised the error code "
        "'%d'.\n",
        path, r);
  }
  return r;
}

// A face that cannot be selected or sized is skipped and the font still returned; a missing client
// undoes the whole font. The range table is borrowed, so it has to outlive the font, and its
// address is the font's key in the glyph cache.
GenFontRecord* GenFont_Open(const GenFontResource* resource) {
  if (!resource) {
    gen_report(GEN_ERR_INVALID_PARAMETER);
    return nullptr;
  }
  auto* font = static_cast<GenFontRecord*>(std::calloc(1, sizeof(GenFontRecord)));
  if (!font) {
    gen_report(GEN_ERR_NO_MEMORY);
    return nullptr;
  }
  // At least one slot is requested because calloc of zero elements may return null, which would
  // pass for a lack of memory.
  font->faces =
      static_cast<FontClient**>(std::calloc(resource->faceCount ? resource->faceCount : 1, sizeof(FontClient*)));
  if (!font->faces) {
    std::free(font);
    return nullptr;
  }
  font->ranges = resource->ranges;
  font->faceCount = resource->faceCount;
  font->rangeCount = resource->rangeCount;
  font->glyphFormat = resource->glyphFormat ? *resource->glyphFormat : 0;
  for (uint32_t i = 0; i < resource->faceCount; ++i) {
    const GenFontFace& face = resource->faces[i];
    std::string name = face.name ? face.name : "";
    if (face.bold) name += " Bold";
    if (face.italic) name += " Italic";
    FontClient* client = nullptr;
    if (!g_engine || fonts::font_client_create(g_engine, &client) != fonts::kFontOk) {
      gen_report(GEN_ERR_NO_MEMORY);
      delete_clients(font);
      std::free(font->faces);
      std::free(font);
      return nullptr;
    }
    // Stored before the selection, so a face skipped below still has its client destroyed with the
    // font.
    font->faces[i] = client;
    const int selected = fonts::font_select(client, name.c_str());
    if (selected != fonts::kFontOk) {
      gui_console(
          "The font '%s' is not available. The iType(R) font engine has raised the error code '%d'. Ensure, "
          "that the font is installed and registered properly by the font engine.\n",
          name.c_str(), selected);
      continue;
    }
    FontMetrics m{};
    fonts::font_metrics(client, &m);
    // Prefers the Windows Unicode character map (3, 1) and falls back to Macintosh Roman (1, 0).
    if (fonts::font_select_charmap(client, 3, 1) != fonts::kFontOk) fonts::font_select_charmap(client, 1, 0);
    const int32_t span = m.ascent - m.descent;
    if (span <= 0) continue;  // a face without a vertical extent cannot be sized
    // The size covers ascender to descender, not the em. With 2048 units per em, ascender 1901 and
    // descender -483, size 24 gives 49152 / 2384 = 20.6, so an em of 21 pixels.
    const int32_t e = RoundDiv(face.size * m.unitsPerEm, span);
    const int32_t w = gen_scaled_width(e, face.widthScale);
    const int32_t ascent = RoundDiv(face.size * m.ascent, span);
    const int32_t descent = RoundDiv(face.size * -m.descent, span);
    const int32_t leading = RoundDiv(face.size * m.lineGap, span);
    // Nor can a face whose pixel sizes pass the record's and the scale's 16
    // bits (a file's span of a few units beside a large em, ascender or line
    // gap): they would wrap to negative lines.
    if (e > INT16_MAX || w > INT16_MAX || ascent > INT16_MAX || descent > INT16_MAX || leading > INT16_MAX) {
      continue;
    }
    // A 16.16 fixed-point matrix with the width scale on x only. The limit checked above keeps the
    // shifts within 32 bits.
    const int32_t transform[4] = {w << 16, 0, 0, e << 16};
    fonts::font_set_transform(client, transform);
    // Each line metric is the largest among the sized faces, so one line height serves them all.
    if (ascent > font->ascent) font->ascent = static_cast<int16_t>(ascent);
    if (descent > font->descent) font->descent = static_cast<int16_t>(descent);
    if (leading > font->leading) font->leading = static_cast<int16_t>(leading);
    font->zero = 0;
  }
  return font;
}

void GenFont_Close(GenFontRecord* font) {
  if (!font) {
    gen_report(GEN_ERR_INVALID_PARAMETER);
    return;
  }
  // Cached glyphs stay behind: they are keyed by the range table and hold no pointer to this
  // record or its clients.
  delete_clients(font);
  std::free(font->faces);
  std::free(font);
}

void GenFont_TrimCache() {
  GenGlyph* g = g_cache.tail;
  while (g_cache.used > g_cache.limit && g) {
    // Read before the free, which would take the link with it.
    GenGlyph* newer = g->prev;
    if (g->useCount == 0) {
      unlink(g);
      std::free(g);
    }
    g = newer;
  }
}

// Trims first, then looks up, so the glyph returned cannot be trimmed by its own lookup and the
// cache may exceed the limit until a later trim. Each successful call needs one
// GenFont_ReleaseGlyph.
GenGlyph* GenFont_GetGlyph(GenFontRecord* font, uint16_t code) {
  if (!font || code == 0) {
    gen_report(GEN_ERR_INVALID_PARAMETER);
    return nullptr;
  }
  GenFont_TrimCache();
  GenGlyph* hit = nullptr;
  for (GenGlyph* g = g_cache.head; g; g = g->next) {
    if (g->code == code && g->fontKey == font->ranges) {
      hit = g;
      break;
    }
  }
  if (hit) {
    // Taken out here and put back at the head below, which keeps the list in order of last use.
    unlink(hit);
  } else {
    uint32_t engine_code = 0, face = 0;
    map_code(font, code, &engine_code, &face);
    if (face >= font->faceCount || !font->faces[face]) return nullptr;
    FontClient* client = font->faces[face];
    FontGlyph* rendered = nullptr;
    const uint32_t depth = font->glyphFormat == kGenGlyphGrey4 ? 4 : 1;
    if (fonts::font_glyph(client, engine_code, depth, &rendered) != fonts::kFontOk || !rendered) return nullptr;
    const uint32_t w = rendered->width, h = rendered->height;
    // Header and coverage share one block, so a single free releases both.
    hit = static_cast<GenGlyph*>(std::malloc(sizeof(GenGlyph) + w * h));
    if (!hit) {
      fonts::font_glyph_release(client, rendered);
      gen_report(GEN_ERR_NO_MEMORY);
      return nullptr;
    }
    std::memset(hit, 0, sizeof(GenGlyph));
    hit->code = code;
    hit->useCount = 0;
    hit->fontKey = font->ranges;
    hit->xOffset = static_cast<int16_t>(rendered->left);
    // The engine counts top upwards and the port counts y downwards: a top of 17 becomes -18.
    hit->yOffset = static_cast<int16_t>(-rendered->top - 1);
    hit->width = static_cast<int16_t>(w);
    hit->height = static_cast<int16_t>(h);
    hit->advanceX = static_cast<int16_t>(rendered->advanceX);
    hit->advanceY = static_cast<int16_t>(-rendered->advanceY);
    auto* out = reinterpret_cast<uint8_t*>(hit + 1);
    for (uint32_t y = 0; y < h; ++y) {
      const uint8_t* row = rendered->bits + y * rendered->pitch;
      for (uint32_t x = 0; x < w; ++x) {
        if (depth == 4) {
          // The high four bits are the left pixel: 0xA3 unpacks to 10, then 3. At depth 1 the
          // highest bit comes first.
          const uint8_t byte = row[x / 2];
          out[y * w + x] = (x % 2 == 0) ? byte >> 4 : byte & 0xF;
        } else {
          out[y * w + x] = (row[x / 8] >> (7 - x % 8)) & 1;
        }
      }
    }
    fonts::font_glyph_release(client, rendered);
  }
  push_head(hit);
  ++hit->useCount;
  return hit;
}

int32_t GenFont_ReleaseGlyph(GenGlyph* glyph) {
  if (!glyph) {
    gen_report(GEN_ERR_INVALID_PARAMETER);
    return 0;
  }
  if (glyph->useCount <= 0) {
    // An unpaired release: reported, the count stays at 0.
    gen_report(GEN_ERR_INVALID_PARAMETER);
    return glyph->useCount;
  }
  // A count of 0 frees nothing; the glyph waits in the cache for another lookup or a trim.
  return --glyph->useCount;
}
