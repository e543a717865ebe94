// Glyph blits: the font engine's glyph bitmaps (4-bit grey or 1-bit) put
// into a surface in the text colour by the processor, for the drawing
// engine's text.
#pragma once

#include <cstdint>

#include "tvapp/graphics/bcl_2dm.h"

// A glyph bitmap of the font engine: rows of `pitch` bytes; 4-bit grey has
// two pixels per byte, the high nibble first (coverage 0 to 15), 1-bit
// eight, the most significant bit first.
struct BclGlyph {
  const uint8_t* bits;
  uint32_t pitch;  // bytes per row
  uint32_t width;  // pixels
  uint32_t height;
  uint32_t depth;  // 1 or 4 bits per pixel
};

// A surface's pixels as the processor reaches them.
struct BclPixels {
  void* pixels;    // pixel (0, 0)
  uint32_t pitch;  // pixels per row
  uint32_t width, height;
  uint32_t bitsPerPixel;  // 8 or 32
};

// What a glyph blit reads of its rendering context.
struct BclGlyphContext {
  Bcl2dmState* engine;       // finished before the processor touches a 32-bit surface
  BclPixels draw;            // the draw surface
  BclPixels scratch;         // the context's 32-bit scratch surface
  uint32_t color;            // foreground colour (8-bit targets)
  uint32_t backColor;        // background colour (8-bit targets)
  uint32_t textColor;        // the drawing engine's text colour (32-bit targets)
  uint32_t glyphLevelShift;  // 8 minus the lowest set bit of the level count
};

// Puts the glyph with its top-left pixel at (x, y): straight into an 8-bit
// draw surface, else into the scratch surface after the engine is finished.
// Pixels outside the target surface are not written. 0; 1 for a missing
// glyph, bitmap or surface, or a depth other than 1 and 4; 2 without a
// context; a failed finish's result (nothing is written then).
int glyphBlit(BclGlyphContext* context, const BclGlyph* glyph, int32_t x, int32_t y, uint32_t opaque,
              uint32_t blendOver);

// The new 32-bit pixel of one glyph pixel of coverage 0 to 15 over the old
// pixel, in the text colour.
uint32_t glyphShade(const BclGlyphContext* context, uint32_t coverage, uint32_t opaque, uint32_t blendOver,
                    uint32_t old);
