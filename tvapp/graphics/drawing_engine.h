// The drawing engine's records that every engine-renderer context holds
// (its graphics context and its glyph cache), and the six setters that the
// context's control codes 0x3E01001 to 0x3E01007 reach. The setters are
// empty steps until the drawing engine is built (pmcm_pending.cpp).
#pragma once

#include <cstdint>

struct BclContext;
struct BclSurfaceObject;

// One per context, allocated zeroed with it.
struct DrawingEngineGc {
  void* engine;            // the font-engine instance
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

// The setters, in the order the context keeps them: 3078 for a null context.
int drawingEngineSetStrengthA(BclContext* context, uint32_t percent);
int drawingEngineSetSlant(BclContext* context, uint32_t factor);
int drawingEngineSetStrengthB(BclContext* context, uint32_t percent);
int drawingEngineSetEffect(BclContext* context, uint32_t effect);
int drawingEngineSetEffectColor(BclContext* context, uint32_t which, uint32_t colour);
int drawingEngineSetWidthOverride(BclContext* context, uint32_t width);
