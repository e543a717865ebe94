// The engine renderer's rendering context (BCL_RENDERER_VYR_2DM, also made
// by the factory of renderer id 521): the common context header followed by
// the engine state, the bound surfaces, the rendering state the drawing
// calls obey, the drawing engine's records and the text settings; its
// renderer callbacks; the pushing of its rendering state to the engine
// state; and what a glyph blit reads of it.
#pragma once

#include <cstdint>

#include "tvapp/graphics/bcl.h"
#include "tvapp/graphics/bcl_2dm.h"
#include "tvapp/graphics/drawing_engine.h"
#include "tvapp/graphics/glyph_blit.h"

struct Bcl2dmContext {
  BclContext header;
  Bcl2dmState* engine;
  BclSurfaceObject* readSurface;
  BclSurfaceObject* drawSurface;
  BclSurfaceObject* scratchSurface;
  BclSurfaceObject* patternSurface;
  uint32_t blendSrc, blendDst;  // engine codes
  uint32_t caps[8];
  uint32_t compareMode, compareKey, compareMask;
  uint32_t logicOp;  // engine code
  uint32_t drawModeEffective, drawMode;
  uint32_t patternMode;
  uint32_t lineStipple;
  uint32_t lineWidth;
  int32_t clipX, clipY, clipWidth, clipHeight;
  uint32_t color, backColor;
  DrawingEngineGc* gc;
  uint32_t attribute773;     // 775
  uint32_t channelMaskMode;  // all ones, 0xFFFFFF colour only, 0xFF000000 alpha only
  uint32_t writeMask;
  GlyphCacheEntry* glyphCache;
  int (*setStrengthA)(BclContext*, uint32_t);
  int (*setSlant)(BclContext*, uint32_t);
  int (*setStrengthB)(BclContext*, uint32_t);
  int (*setEffect)(BclContext*, uint32_t);
  int (*setEffectColor)(BclContext*, uint32_t which, uint32_t colour);
  int (*setWidthOverride)(BclContext*, uint32_t);
  uint32_t compareMaskMode;
  uint32_t stretchMode;
  uint32_t glyphLevelShift;
  uint32_t glyphLimit;
  uint32_t compositeMode, compositeAlpha;
  int32_t origin[2];  // bclSetOrigin; nothing reads it
  uint32_t reserved[3];
};
static_assert(sizeof(Bcl2dmContext) == 276);
static_assert(offsetof(Bcl2dmContext, engine) == 68 && offsetof(Bcl2dmContext, caps) == 96);
static_assert(offsetof(Bcl2dmContext, gc) == 188 && offsetof(Bcl2dmContext, setStrengthA) == 208);

// The engine's codes of the library's blend factor, compare and logic-op
// indices: the defaults a context starts with.
inline constexpr uint32_t kBcl2dmCompareOff = 4;
inline constexpr int32_t kBcl2dmFullClipWidth = 8191;
inline constexpr int32_t kBcl2dmFullClipHeight = 0x3FFF;

// The constructor (factory slot 0 and 0x3E00003): 0, or 3083 with null out.
int bcl2dmCreateContext(BclContext** context);
// The renderer callbacks.
int bcl2dmBindCallback(BclContext* context, BclSurfaceObject* surface, uint32_t mode);
int bcl2dmGetAttribute(BclContext* context, uint32_t code, uint32_t* value);
int bcl2dmControl(BclContext* context, uint32_t code, uint32_t value);
int bcl2dmDestroyContext(BclContext* context);
// The context of the engine renderer, or null for any other.
Bcl2dmContext* bcl2dmContextOf(BclContext* context);

// Pushes the context's rendering state to its engine state (compare, clip,
// blend, logic op, write mask) and sets the effective draw mode: 1 when the
// requested draw mode is below 3, else 0.
int bcl2dmApplyState(Bcl2dmContext* context);
// Programs the engine state with everything off, the context left as it is.
int bcl2dmResetState(Bcl2dmContext* context);
// The blend is plain replace or the logic op reads no destination.
bool bcl2dmBlendAllowsLogicOp(const Bcl2dmContext* context);
// The blend is plain replace or the compare is off.
bool bcl2dmBlendAllowsCompare(const Bcl2dmContext* context);
// An upload needs the engine: blending, a logic op, a compare or clipping on.
bool bcl2dmStateNeedsEngine(const Bcl2dmContext* context);
// The write mask and compare mask from the bound surfaces' formats.
int bclUpdateWriteMask(Bcl2dmContext* context);
int bclUpdateCompareMask(Bcl2dmContext* context);

// The buffer as the engine addresses it.
Bcl2dmSurfaceDesc bcl2dmEngineDesc(const BclSurfaceObject* surface);
// A private 0x604 surface of that size as the context's scratch surface:
// 0; 3080 without a draw surface, 3077 when it cannot be made.
int bclCreateScratchSurface(BclContext* context, uint32_t width, uint32_t height);
// What a glyph blit reads of the context: its engine state, draw and
// scratch pixels, colours and glyph level shift. 3078 for no engine context.
int bcl2dmGlyphContext(Bcl2dmContext* context, BclGlyphContext* glyph);
// The surface is going: the context forgets it wherever it holds it.
void bcl2dmForgetSurface(Bcl2dmContext* context, const BclSurfaceObject* surface);
// Installs the drawing engine's six setters in the context.
void drawingEngineInitCallbacks(Bcl2dmContext* context);
