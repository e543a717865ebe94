// The host's font engine: TrueType glyphs rendered by FreeType (Debian's
// 32-bit libfreetype) for the drawing engine's contexts and the GUI's
// graphics port.
//
// An engine instance owns a heap of a fixed byte budget (every allocation
// FreeType makes for it counts) and the fonts registered with it, by name.
// A client of the instance selects one of them, a character map and a size
// transform, and renders glyphs by character code as 4-bit grey maps (two
// pixels a byte, the high nibble first) or 1-bit maps (the most significant
// bit first). Running out of the budget is an error (kFontNoMemory), never
// a crash. An instance and its clients belong to one thread.
#pragma once

#include <cstddef>
#include <cstdint>

namespace fonts {

// Results: 0 or one of the engine's error codes.
inline constexpr int kFontOk = 0;
inline constexpr int kFontBadArgument = 601;  // a null or out-of-range argument
inline constexpr int kFontNoMemory = 602;     // the instance's heap budget is spent
inline constexpr int kFontBadFile = 603;      // the file cannot be read
inline constexpr int kFontBadFormat = 604;    // not a font FreeType can open
inline constexpr int kFontUnknown = 605;      // no registered font of that name
inline constexpr int kFontNameTaken = 606;    // a font of that name is registered already
inline constexpr int kFontNoFont = 607;       // no font selected
inline constexpr int kFontNoCharmap = 608;    // the font has no character map of that platform and encoding
inline constexpr int kFontNoGlyph = 609;      // the character has no glyph in the font
inline constexpr int kFontBadSize = 610;      // a size transform the engine cannot use
inline constexpr int kFontEngineFault = 611;  // FreeType failed otherwise
inline constexpr int kFontBadStrength = 613;  // a strength parameter out of range

// Rendering flags of a client (font_set_flags).
inline constexpr uint32_t kFontSingleCode = 0x10000;  // one code point drawn on its own
inline constexpr uint32_t kFontEmbolden = 1024;       // strokes thickened by strength A
inline constexpr uint32_t kFontOutline = 2048;        // only the outline, stroked by strength B
inline constexpr uint32_t kFontExpand = 4096;         // the glyph grown by a stroke of strength B around it
inline constexpr uint32_t kFontEffectModes = kFontEmbolden | kFontOutline | kFontExpand;

struct FontEngine;

// A client of an instance. The strengths are 16.16 fractions that the
// caller writes directly (the embolden and stroke widths are fractions of
// the size in pixels: strength A / 4, strength B / 8; 0 takes 1/24);
// `error` holds the last error code the engine or its caller set.
struct FontClient {
  FontEngine* engine;
  int32_t strengthA;
  int32_t strengthB;
  int32_t error;
  uint32_t flags;
  void* face;  // the selected font's FreeType face
  int32_t transform[4];
  uint32_t transformSet;
};

// The font's design metrics in font units.
struct FontMetrics {
  int32_t unitsPerEm;
  int32_t ascent;   // above the baseline
  int32_t descent;  // negative below the baseline
  int32_t lineGap;
  int32_t ascent2;  // the second pair (the OS/2 table's Windows metrics, else the first)
  int32_t descent2;
};

// A rendered glyph, until font_glyph_release.
struct FontGlyph {
  int32_t left;      // left bearing: the first column from the pen
  int32_t top;       // the first row's height above the baseline
  int32_t advanceX;  // whole pixels
  int32_t advanceY;
  int32_t linearAdvanceX;  // 16.16 pixels, unhinted
  int32_t linearAdvanceY;
  uint32_t width, height;  // pixels
  uint32_t pitch;          // bytes per row
  uint32_t depth;          // 1 or 4 bits per pixel
  uint8_t* bits;
};

// An instance with a heap of `heap_bytes`: 0, kFontBadArgument, or
// kFontNoMemory when FreeType itself does not fit (nothing stays then).
int font_engine_create(uint32_t heap_bytes, FontEngine** out);
// Destroys the instance with its fonts and its clients' faces.
void font_engine_destroy(FontEngine* engine);
// Bytes of the heap budget in use.
uint32_t font_engine_heap_used(const FontEngine* engine);

// Registers every face of a font file: a path of the board (beneath its
// root, relative to its working folder) once a board root is set, else the
// host's. With a name, the first face takes
// it; every face is also found by its built name: the family, then " Bold"
// and " Italic" as its style says ("DejaVu Sans Bold").
int font_register_file(FontEngine* engine, const char* path, const char* name);
// Registers a font held by the caller (it must stay while the font is used).
int font_register_memory(FontEngine* engine, const char* name, const void* data, size_t size);
// Removes the fonts registered under that name (clients keep a face they selected).
int font_unregister(FontEngine* engine, const char* name);

int font_client_create(FontEngine* engine, FontClient** out);
void font_client_destroy(FontClient* client);
// Selects a registered font by its name or built name.
int font_select(FontClient* client, const char* name);
int font_select_charmap(FontClient* client, uint16_t platform, uint16_t encoding);
// The size as four 16.16 values in pixels: width, slant term, 0, height.
int font_set_transform(FontClient* client, const int32_t transform[4]);
// Bit 31 set: clears the bits that are 0 in the value; else sets the bits given.
void font_set_flags(FontClient* client, uint32_t value);
int font_metrics(FontClient* client, FontMetrics* metrics);
// Renders the character's glyph at depth 1 or 4.
int font_glyph(FontClient* client, uint32_t code, uint32_t depth, FontGlyph** out);
void font_glyph_release(FontClient* client, FontGlyph* glyph);

}  // namespace fonts
