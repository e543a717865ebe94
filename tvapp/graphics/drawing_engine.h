// The drawing engine: every engine-renderer context's text facility. Its
// records (the graphics context and the glyph cache of six 75 x 75 palette
// surfaces), font loading into the context's own font engine instance
// (platform/fonts, a heap of 1,024,000 bytes), font, size, slant, strength
// and effect selection, and the drawing and measuring of strings and single
// code points in the context's foreground colour. The six setters are also
// reached by the context's control codes 0x3E01001 to 0x3E01007.
//
// Every call takes the context first: 3078 for a null context (or one of
// another renderer); font-engine errors are passed on unchanged.
#pragma once

#include <cstdint>

struct BclContext;
struct BclSurfaceObject;

// One per context, allocated zeroed with it.
struct DrawingEngineGc {
  void* engine;  // the font-engine instance
  uint32_t engineReady;
  const char* fontName;
  uint32_t fontCount;
  uint32_t fontStyle;
  uint32_t fontSize;
  uint32_t widthOverride;
  uint32_t slant;
  uint32_t strengthA, strengthB;
  uint32_t effect;
  uint32_t textColor;      // the context's foreground colour
  uint32_t textBackColor;  // its background colour
  uint32_t effectColorB, effectColorA;
  uint32_t reserved;
};
static_assert(sizeof(DrawingEngineGc) == 64);

// A glyph cache entry: six per context, most recently used first.
struct GlyphCacheEntry {
  uint32_t key;  // a code point, 0xDEADBEEF empty
  int32_t top;
  uint32_t width, height;
  BclSurfaceObject* glyphSurface;
  uint32_t glyphHandle;
  BclSurfaceObject* scratchSurface;
  uint32_t scratchHandle;
  uint32_t color, backColor;
  GlyphCacheEntry* next;
};

inline constexpr uint32_t kGlyphCacheEntries = 6;
inline constexpr uint32_t kGlyphCacheSide = 75;
inline constexpr uint32_t kGlyphCacheEmpty = 0xDEADBEEF;
inline constexpr uint32_t kDrawingEngineHeap = 1024000;
// Effect codes that drawingEngineSetEffect stores as 0, 1, 2, 7, 8 and 4.
inline constexpr uint32_t kDrawingEffectFirst = 0x3E01101;

// The setters, in the order the context keeps them: 3078 for a null context.
int drawingEngineSetStrengthA(BclContext* context, uint32_t percent);
int drawingEngineSetSlant(BclContext* context, uint32_t factor);
int drawingEngineSetStrengthB(BclContext* context, uint32_t percent);
int drawingEngineSetEffect(BclContext* context, uint32_t effect);
int drawingEngineSetEffectColor(BclContext* context, uint32_t which, uint32_t colour);
int drawingEngineSetWidthOverride(BclContext* context, uint32_t width);
int drawingEngineGetWidthOverride(BclContext* context, uint32_t* width);

// Registers a TrueType file under the name "font<n>" it answers (the
// caller's until drawingEngineUnloadFont).
int drawingEngineLoadFont(BclContext* context, const char* path, char** name);
// Registers a font held in memory (it must stay) under the caller's name.
int drawingEngineLoadFontFromMemory(BclContext* context, const char* name, const void* buffer);
int drawingEngineUnloadFont(BclContext* context, char* name);
// Selects the font (compared by pointer with the one selected last).
int drawingEngineSetFont(BclContext* context, const char* name);
int drawingEngineSetFontStyle(BclContext* context, uint32_t style);
int drawingEngineGetFontStyle(BclContext* context, uint32_t* style);
int drawingEngineSetFontSize(BclContext* context, uint32_t size);
// The current font's units per em.
int drawingEngineGetFontInfo(BclContext* context, uint32_t* value);

// Draws (draw 1) or measures (draw 0) a string, or with no string the code
// point; answers the width, the line height and the largest extent above
// the baseline. A string beginning "unicode" is a list of hexadecimal code
// points separated by spaces; any other is read byte by byte; either ends
// at a line feed.
int drawingEngineDrawText(BclContext* context, int32_t x, int32_t y, const char* string, uint32_t code, uint32_t opaque,
                          uint32_t draw, uint32_t* width, uint32_t* height, int32_t* top);
int drawingEngineDrawString(BclContext* context, int32_t x, int32_t y, const char* string, uint32_t opaque);
int drawingEngineDrawChar(BclContext* context, int32_t x, int32_t y, uint32_t code, uint32_t opaque);
int drawingEngineMeasureString(BclContext* context, uint32_t* width, uint32_t* height, int32_t* top,
                               const char* string);
// Where the ink of a string (or, with no string, of the code point) lies in
// the current font, size, width override, slant and effect, from the pen on
// the baseline: its advance as drawingEngineMeasureString answers it, the
// first column of ink and the one after the last (left is negative when the
// ink starts left of the pen; both 0 without ink), and the largest extents
// above and below the baseline (the effect's pass included).
struct DrawingEngineInk {
  int32_t advance;
  int32_t left, right;
  int32_t above, below;
};
int drawingEngineMeasureInk(BclContext* context, const char* string, uint32_t code, DrawingEngineInk* ink);
// One code point's metrics through the glyph cache.
int drawingEngineCachedGlyphMetrics(BclContext* context, uint32_t* width, uint32_t* height, int32_t* top,
                                    uint32_t code);

// The context goes: its font engine instance with it.
void drawingEngineRelease(DrawingEngineGc* gc);

// The glyph cache of an engine-renderer context.
int glyphCacheCreate(BclContext* context);
// The entry of the code point in the context's colours, made the most
// recent; a returned entry of another key is a miss (it is the least recently used).
GlyphCacheEntry* glyphCacheLookup(BclContext* context, uint32_t code);
void glyphCacheFlush(BclContext* context);
