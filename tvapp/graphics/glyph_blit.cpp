/*
 * Puts a font glyph into a surface in software. glyphBlit clips the glyph with inside, reads each
 * remaining pixel through coverage_at and then takes one of two paths. An 8-bit draw surface gets
 * a palette-like value from level; with any other draw depth, the 32-bit scratch surface gets the
 * blend that glyphShade works out from the pixel already there.
 */
#include "tvapp/graphics/glyph_blit.h"

namespace {

constexpr uint32_t kFullCoverage = 15;

// The coverage of glyph pixel (i, j): 0 to 15.
uint32_t coverage_at(const BclGlyph& g, uint32_t i, uint32_t j) {
  const uint8_t* row = g.bits + static_cast<uint64_t>(j) * g.pitch;
  if (g.depth == 1) return (row[i / 8] >> (7 - (i & 7))) & 1 ? kFullCoverage : 0;
  const uint8_t byte = row[i / 2];
  return i & 1 ? byte & 0xF : byte >> 4;
}

// The value an 8-bit surface takes for a coverage.
uint8_t level(const BclGlyphContext& c, uint32_t coverage) {
  const uint32_t s = c.glyphLevelShift;
  // Coverage has four bits, so a shift of 4 keeps all 16 steps and each further one halves them:
  // at shift 5, coverage 9 adds 9 >> 1 = 4 to the background. The sum is cut to eight bits.
  if (s >= 4) return static_cast<uint8_t>(c.backColor + (coverage >> (s - 4)));
  if (s >= 1) return static_cast<uint8_t>(c.backColor);
  return static_cast<uint8_t>(c.color);
}

// The glyph's pixels that fall inside the surface: columns [i0, i1), rows [j0, j1).
struct Span {
  uint32_t i0, i1, j0, j1;
};
// Works in 64 bits so that negating or subtracting an extreme position cannot overflow. An 8-wide
// glyph at x = 12 on a 16-wide surface gives columns 0 to 4. At x = -20 the start is 20 and the
// end 8; the end is raised to 20, which makes the loops empty.
Span inside(const BclGlyph& g, const BclPixels& p, int32_t x, int32_t y) {
  const int64_t i0 = x < 0 ? -static_cast<int64_t>(x) : 0, j0 = y < 0 ? -static_cast<int64_t>(y) : 0;
  int64_t i1 = static_cast<int64_t>(p.width) - x, j1 = static_cast<int64_t>(p.height) - y;
  if (i1 > g.width) i1 = g.width;
  if (j1 > g.height) j1 = g.height;
  if (i1 < i0) i1 = i0;
  if (j1 < j0) j1 = j0;
  return {static_cast<uint32_t>(i0), static_cast<uint32_t>(i1), static_cast<uint32_t>(j0), static_cast<uint32_t>(j1)};
}

}  // namespace

uint32_t glyphShade(const BclGlyphContext* context, uint32_t coverage, uint32_t opaque, uint32_t blendOver,
                    uint32_t old) {
  const uint32_t t_colour = context ? context->textColor : 0;
  const uint32_t c = coverage > kFullCoverage ? kFullCoverage : coverage;
  const uint32_t ta = t_colour >> 24, ea = old >> 24;
  // The old pixel's weight: the coverage left over times its alpha. It is zero under full coverage
  // or over a transparent pixel, and then the text colour stands alone with its alpha scaled by
  // coverage.
  const uint32_t e = (kFullCoverage - c) * ea;
  if ((!opaque && !blendOver) || e == 0) return (t_colour & 0xFFFFFF) | (ta * c / kFullCoverage) << 24;
  const uint32_t t = c * ta;
  const uint32_t f = e + t;
  if (f == 0) return 0;
  uint32_t out = (f / kFullCoverage) << 24;
  for (uint32_t shift = 0; shift < 24; shift += 8) {
    const uint32_t ec = (old >> shift) & 0xFF, tc = (t_colour >> shift) & 0xFF;
    out |= ((e * ec + t * tc) / f) << shift;
  }
  return out;
}

int glyphBlit(BclGlyphContext* context, const BclGlyph* glyph, int32_t x, int32_t y, uint32_t opaque,
              uint32_t blendOver) {
  if (!context) return kBcl2dmNullState;
  if (!glyph || !glyph->bits || (glyph->depth != 1 && glyph->depth != 4)) return kBcl2dmNullArgument;
  const BclGlyph& g = *glyph;

  if (context->draw.bitsPerPixel == 8) {
    const BclPixels& p = context->draw;
    if (!p.pixels) return kBcl2dmNullArgument;
    const Span s = inside(g, p, x, y);
    for (uint32_t j = s.j0; j < s.j1; ++j) {
      uint8_t* row = static_cast<uint8_t*>(p.pixels) + static_cast<int64_t>(y + static_cast<int32_t>(j)) * p.pitch;
      for (uint32_t i = s.i0; i < s.i1; ++i) {
        const uint32_t c = coverage_at(g, i, j);
        if (c != 0 || opaque) row[x + static_cast<int32_t>(i)] = level(*context, c);
      }
    }
    return kBcl2dmOk;
  }

  const BclPixels& p = context->scratch;
  if (!p.pixels || p.bitsPerPixel != 32) return kBcl2dmNullArgument;
  // Drawing still queued on the engine must land before the old pixels are read for the blend.
  const int finished = bcl2dmFinish(context->engine);
  if (finished != kBcl2dmOk) return finished;
  const Span s = inside(g, p, x, y);
  for (uint32_t j = s.j0; j < s.j1; ++j) {
    uint32_t* row = static_cast<uint32_t*>(p.pixels) + static_cast<int64_t>(y + static_cast<int32_t>(j)) * p.pitch;
    for (uint32_t i = s.i0; i < s.i1; ++i) {
      const uint32_t c = coverage_at(g, i, j);
      if (c == 0) continue;
      uint32_t& pixel = row[x + static_cast<int32_t>(i)];
      pixel = glyphShade(context, c, opaque, blendOver, pixel);
    }
  }
  return kBcl2dmOk;
}
