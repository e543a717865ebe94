// The GUI kit's graphics port: bitmaps (canvas bitmaps on 2D-library
// surfaces, bitmaps unpacked from the kit's bitmap resources, indexed
// bitmaps with their palettes), the display plane's set-up, fonts over the
// font engine's one instance of the process with the port's glyph cache,
// and the port's error reporter. The drawing operations are in
// graphics_engine.h.
//
// Every pixel the port handles is one 32-bit word: alpha in bits 24-31,
// red 16-23, green 8-15, blue 0-7; colours passed to the port have the
// same layout. Only the GUI thread calls the port: its context, glyph cache
// and font engine are process-wide and take no lock.
#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/fonts/font_engine.h"
#include "tvapp/graphics/bcl.h"

// ---- Errors ------------------------------------------------------------------------------------

inline constexpr int GEN_ERR_INVALID_PARAMETER = 1;
inline constexpr int GEN_ERR_NO_MEMORY = 2;
inline constexpr int GEN_ERR_FAILED = 3;
inline constexpr int GEN_ERR_NOT_INITIALIZED = 4;
inline constexpr int GEN_ERR_NOT_SUPPORTED = 5;
inline constexpr int GEN_ERR_DEFAULT_CHARACTER = 17;
inline constexpr int GEN_ERR_GLYPH_IN_USE = 18;
inline constexpr int GEN_ERR_CORRUPT_RESOURCE = 19;
inline constexpr int GEN_ERR_CORRUPT_CACHE = 20;
inline constexpr int GEN_ERR_COLOR_FORMAT = 32;
inline constexpr int GEN_ERR_BITMAP_FORMAT = 33;

// Prints the report of `code` raised at `line` of the source `path` on
// standard output; answers what the print answers.
int Gen_ReportError(int code, const char* path, int line);
// A port operation's report: the calling source's name and line, which the
// default arguments take at the call (the compilers' builtins behind
// std::source_location, which clang 14 over this libstdc++ lacks).
inline int gen_report(int code, const char* file = __builtin_FILE(), int line = __builtin_LINE()) {
  return Gen_ReportError(code, file, line);
}

// ---- The port context ----------------------------------------------------------------------------

// The one 2D-library context (renderer 0x3E00003) of every port operation:
// the GUI thread creates it with bclCreateContext before the first bitmap,
// GenDisplay_Init creates it too. While it is null the bitmap and library
// drawing operations report error 4 and do nothing.
extern BclContext* gen_port_context;

// The port's pixel format (the library's 0x604, 32 bits) and surface
// attributes: the format list {0x500: 0x501, 0x600: 0x604, 0x701: 1,
// 0xB05: 0} and the size list {0x401: width, 0x402: height, 0x405:
// shareable, 0xB05: 0}. A width x height surface in that format made
// through the port context (0 when none could be made). Only the display's
// surface, which the composition manager reads, is shareable (a slot of the
// library's shared table of 64); bitmaps and the engine's temporary
// surfaces are the GUI's own, with descriptors on its heap.
uint32_t gen_port_create_surface(uint32_t width, uint32_t height, uint32_t shareable = 0);
// Binds `surface` as read surface, reads pixel (0, 0) and unbinds it: the
// 2D engine has then finished every earlier operation on it.
void gen_port_wait_surface(uint32_t surface);

// ---- Records --------------------------------------------------------------------------------------

// The port's bitmap.
struct GenBitmapRecord {
  int32_t width;
  int32_t height;
  int32_t rowGap;      // pitch minus width, in pixels
  uint32_t surface;    // the 2D-library surface
  int32_t format;      // 0: the port's own
  int32_t frameWidth;  // one frame of a multi-frame bitmap
  int32_t frameHeight;
  int32_t frameDelay;  // the kit's animation delay, carried only
};
static_assert(sizeof(GenBitmapRecord) == 32);

// The kit's stored bitmap (read only); `data` in the kit's compressed form
// (kit_resource.h).
struct GenBitmapResource {
  int32_t width;
  int32_t height;
  const uint8_t* data;
  int32_t format;
  int32_t frameWidth;
  int32_t frameHeight;
  int32_t frameDelay;
};
static_assert(sizeof(GenBitmapResource) == 28);

// An 8-bit bitmap with its palette, one heap block of 1044 + width x height bytes.
struct GenIndexedBitmap {
  int32_t width;
  int32_t height;
  int32_t rowGap;  // always 0
  uint32_t* palette;
  uint8_t* pixels;
};
static_assert(sizeof(GenIndexedBitmap) == 20);
inline constexpr size_t kGenIndexedHeader = 20 + 256 * 4;

// The caller's display record (GenDisplay_Init fills it).
struct GenDisplayRecord {
  int32_t width;
  int32_t height;
  int32_t format;
  uint32_t surface;
};
static_assert(sizeof(GenDisplayRecord) == 16);

// One face of a font resource.
struct GenFontFace {
  const char* name;  // the family, as the font engine knows it
  int32_t size;      // pixels from the ascender to the descender
  int32_t bold;      // non-zero: " Bold"
  int32_t italic;    // non-zero: " Italic"
  float widthScale;  // 1.0 keeps the face's proportions
};
static_assert(sizeof(GenFontFace) == 20);

// A range of character codes drawn from one face; the table is sorted and
// its ranges do not overlap.
struct GenCodeRange {
  uint16_t first;
  uint16_t last;   // inclusive
  int32_t offset;  // added to the code before it goes to the font engine
  int32_t face;    // index into the face table
};
static_assert(sizeof(GenCodeRange) == 12);

// Glyph formats of a font resource.
inline constexpr uint32_t kGenGlyphGrey4 = 13;  // 4-bit anti-aliased
inline constexpr uint32_t kGenGlyphMono = 15;   // 1-bit

// The kit's stored font description (read only).
struct GenFontResource {
  const GenFontFace* faces;
  const GenCodeRange* ranges;
  uint32_t faceCount;
  uint32_t rangeCount;
  const uint32_t* glyphFormat;  // 13 or 15
};
static_assert(sizeof(GenFontResource) == 20);

// The port's font.
struct GenFontRecord {
  int16_t ascent;
  int16_t descent;  // positive below the baseline
  int16_t zero;     // always 0
  int16_t leading;
  fonts::FontClient** faces;   // one font-engine client per face, in face-table order
  const GenCodeRange* ranges;  // the resource's (the glyph cache's key)
  uint32_t faceCount;
  uint32_t rangeCount;
  uint32_t glyphFormat;
};
static_assert(sizeof(GenFontRecord) == 28);

// An entry of the glyph cache: one heap block of 32 + width x height bytes,
// the coverage (one byte a pixel, 0-15 or 0-1, rows without gaps) after it.
struct GenGlyph {
  GenGlyph* next;  // the next older entry
  GenGlyph* prev;  // the next newer entry
  uint16_t code;
  int32_t useCount;     // lookups not yet released
  const void* fontKey;  // the code-range table of the font it was rendered for
  int16_t xOffset;      // top-left pixel relative to the pen (y grows downwards)
  int16_t yOffset;
  int16_t width;
  int16_t height;
  int16_t advanceX;
  int16_t advanceY;
};
static_assert(sizeof(GenGlyph) == 32);
static_assert(offsetof(GenGlyph, useCount) == 12 && offsetof(GenGlyph, xOffset) == 20);
inline const uint8_t* GenGlyph_Coverage(const GenGlyph* glyph) { return reinterpret_cast<const uint8_t*>(glyph + 1); }

// The glyph cache of the process.
struct GenGlyphCache {
  uint32_t limit;  // bytes; never below 4096 once started
  uint32_t used;   // width x height + 32 per entry
  GenGlyph* head;  // newest
  GenGlyph* tail;  // oldest
};
inline constexpr uint32_t kGenGlyphCacheFloor = 4096;
inline constexpr uint32_t kGenFontHeap = 1048000;
// The cache and the font engine of the process.
GenGlyphCache& gen_glyph_cache();
fonts::FontEngine* gen_font_engine();

// a / b rounded to the nearest, an exact half down.
constexpr int32_t RoundDiv(int32_t a, int32_t b) { return a % b > b / 2 ? a / b + 1 : a / b; }
// e x scale in single precision, rounded to the nearest, an exact .5 down.
int32_t gen_scaled_width(int32_t e, float scale);

// ---- GenBitmap ------------------------------------------------------------------------------------

GenBitmapRecord* GenBitmap_Create(int32_t width, int32_t height, int32_t format);
// As GenBitmap_Create, on a shareable surface: the root canvas, which the
// composition manager reads through its own context.
GenBitmapRecord* GenBitmap_CreateShared(int32_t width, int32_t height, int32_t format);
GenBitmapRecord* GenBitmap_CreateFromResource(const GenBitmapResource* resource);
void GenBitmap_Destroy(GenBitmapRecord* bitmap);
GenIndexedBitmap* GenBitmap_CreateIndexed(int32_t width, int32_t height);
void GenBitmap_DestroyIndexed(GenIndexedBitmap* bitmap);
uint8_t* GenBitmap_LockIndexed(GenIndexedBitmap* bitmap);
void GenBitmap_UnlockIndexed(GenIndexedBitmap* bitmap);
void GenBitmap_SetPalette(GenIndexedBitmap* bitmap, const uint32_t* colours, int32_t first, int32_t count);

// ---- GenDisplay -----------------------------------------------------------------------------------

int GenDisplay_Init(GenDisplayRecord* display, int32_t width, int32_t height, int32_t format);
int GenDisplay_Done(GenDisplayRecord* display);
// rect: x1, y1, x2, y2 (x2 and y2 exclusive), or none for the whole display.
void GenDisplay_Update(GenDisplayRecord* display, const GenBitmapRecord* bitmap, const int32_t* rect);

// ---- GenFont --------------------------------------------------------------------------------------

int GenFont_InitPort(uint32_t limit);
void GenFont_DonePort();
int GenFont_RegisterFile(const char* path);
GenFontRecord* GenFont_Open(const GenFontResource* resource);
void GenFont_Close(GenFontRecord* font);
GenGlyph* GenFont_GetGlyph(GenFontRecord* font, uint16_t code);
int32_t GenFont_ReleaseGlyph(GenGlyph* glyph);
// Frees the unused entries, oldest first, while the cache is above its limit.
void GenFont_TrimCache();

// ---- The port's empty entries ------------------------------------------------------------------------

// Entries of the kit's adaptation interface that have nothing to do here.
int GenPort_Init();
void GenPort_Done();
int GenPort_BeginUpdate();
void GenPort_EndUpdate();
void GenPort_Flush();
