// The engine renderer's context: construction with its defaults, its
// renderer callbacks (binding, attribute 773, control, destruction), the
// pushing of its rendering state to the engine state and the masks the
// bound surfaces' formats give.
#include "tvapp/graphics/bcl_2dm_context.h"

#include <cstring>

#include "tvapp/chiplib/os/os_memory.h"
#include "tvapp/graphics/bcl_internal.h"

namespace {

// Builds and runs the rendering context that sits between the library's callbacks and the register
// mirror of the 2D engine. Creation allocates the context, its engine state and its drawing
// record, and stores callbacks in the header; the library then reaches the code through those
// pointers. Binding chooses the surfaces, and their formats give the write and compare masks.
// State set in the context takes effect on the engine when bcl2dmApplyState pushes it, while the
// mask updates push their own part at once. Both kinds of push use the same engine state, so the
// last one before a primitive counts.
constexpr uint32_t kAllOnes = 0xFFFFFFFFu;
constexpr uint32_t kColourOnly = 0x00FFFFFFu;
constexpr uint32_t kAlphaOnly = 0xFF000000u;

// The engine codes of the library's indices that a new context takes.
constexpr uint32_t kSourceFactors[8] = {0, 1, 2, 3, 4, 5, 6, 7};
// Indexed by the library's factor number, giving the engine code. Creation takes entry 7, which is
// 0 (kBlendZero); with source entry 1 (kBlendOne) a new context starts in plain replace.
constexpr uint32_t kDestinationFactors[8] = {7, 5, 3, 6, 1, 4, 2, 0};
constexpr uint32_t kCompareModes[5] = {0, 1, 2, 3, 4};
// Entry 1 is 7, the plain copy code, which a new context takes. bcl2dmBlendAllowsLogicOp also
// looks up entries here, so reordering the table changes its answer too.
constexpr uint32_t kLogicOps[16] = {1, 7, 12, 11, 5, 13, 14, 3, 15, 6, 0, 10, 4, 9, 8, 2};

int no_reserved(BclContext*) { return kBclOk; }

bool is_replace(const Bcl2dmContext* c) { return c->blendSrc == kBlendOne && c->blendDst == kBlendZero; }

// No surface reads as format 0, which matches no case in the mask switches and so falls to their
// defaults.
uint32_t format_of(const BclSurfaceObject* o) { return o ? o->descriptor->format : 0; }

BclPixels pixels_of(const BclSurfaceObject* o) {
  if (!o) return BclPixels{nullptr, 0, 0, 0, 0};
  const BclSurfaceDescriptor* d = o->descriptor;
  return BclPixels{o->pixels, d->pitch, d->width, d->height, d->formatBits};
}

// Mask of a 16-bit format's channels for a channel mode.
uint32_t mask16(uint32_t mode, uint32_t alpha, uint32_t colour) {
  // Anything that is neither all ones nor alpha only counts as colour only. For format 0x603,
  // alpha only gives 0xF000 and colour only 0x0FFF.
  if (mode == kAllOnes) return 0xFFFF;
  return mode == kAlphaOnly ? alpha : colour;
}

}  // namespace

// The bind pointer serves as the type tag: only a context carrying this renderer's callback is
// cast. The cast relies on the header being the first member of Bcl2dmContext.
Bcl2dmContext* bcl2dmContextOf(BclContext* context) {
  return context && context->bind == bcl2dmBindCallback ? reinterpret_cast<Bcl2dmContext*>(context) : nullptr;
}

int bcl2dmCreateContext(BclContext** out) {
  if (!out) return kBclBadRenderer;
  *out = nullptr;
  auto* c = static_cast<Bcl2dmContext*>(VyrCore_MemAlloc(sizeof(Bcl2dmContext)));
  if (!c) return kBclBadRenderer;
  // Zeroing leaves the surfaces null and the caps off, so the fields not set below start in a
  // defined state.
  std::memset(c, 0, sizeof *c);
  if (bcl2dmCreateState(&c->engine) != kBcl2dmOk) {
    VyrCore_MemFree(c);
    return kBclBadRenderer;
  }
  c->gc = static_cast<DrawingEngineGc*>(VyrCore_MemAlloc(sizeof(DrawingEngineGc)));
  if (!c->gc) {
    // Undoes the steps so far in reverse; the engine state must go while c can still be read for
    // its pointer.
    bcl2dmDestroyState(c->engine);
    VyrCore_MemFree(c);
    return kBclBadRenderer;
  }
  std::memset(c->gc, 0, sizeof *c->gc);
  c->header.bind = bcl2dmBindCallback;
  c->header.reserved = no_reserved;
  c->header.getAttribute = bcl2dmGetAttribute;
  c->header.control = bcl2dmControl;
  c->header.destroy = bcl2dmDestroyContext;
  c->compareMask = kAllOnes;
  c->blendSrc = kSourceFactors[1];
  c->blendDst = kDestinationFactors[7];
  c->compareMode = kCompareModes[4];
  c->logicOp = kLogicOps[1];
  c->clipWidth = kBcl2dmFullClipWidth;
  c->clipHeight = kBcl2dmFullClipHeight;
  c->writeMask = kAllOnes;
  c->channelMaskMode = kAllOnes;
  c->compareMaskMode = kAllOnes;
  c->attribute773 = kBclAttribute773Value;
  // Needs the engine state and the defaults above. The caps are still zero, so this programs
  // compare off, the full clip, replace blending and the copy logic op.
  bcl2dmApplyState(c);
  drawingEngineInitCallbacks(c);
  c->glyphCache = nullptr;
  c->stretchMode = 0;
  *out = &c->header;
  return kBclOk;
}

void drawingEngineInitCallbacks(Bcl2dmContext* c) {
  c->setStrengthA = drawingEngineSetStrengthA;
  c->setSlant = drawingEngineSetSlant;
  c->setStrengthB = drawingEngineSetStrengthB;
  c->setEffect = drawingEngineSetEffect;
  c->setEffectColor = drawingEngineSetEffectColor;
  c->setWidthOverride = drawingEngineSetWidthOverride;
}

// Reads the surface without a null test; callers must pass a real one.
Bcl2dmSurfaceDesc bcl2dmEngineDesc(const BclSurfaceObject* o) {
  const BclSurfaceDescriptor* d = o->descriptor;
  return Bcl2dmSurfaceDesc{d->engine.offset, d->engine.pitch, d->width, d->engine.format};
}

int bcl2dmBindCallback(BclContext* context, BclSurfaceObject* o, uint32_t mode) {
  Bcl2dmContext* c = bcl2dmContextOf(context);
  if (!c || !o) return kBclBadContext;
  // A composite stands for several buffers, and the bind applies to the one that is current now. A
  // later change of current buffer doesn't move the pointers stored here.
  BclSurfaceObject* target = o->composite ? bcl::current_buffer(o->composite) : o;
  if (!target) return kBclBadSurface;
  // Matches the surface itself or another buffer of the same composite, so an unbind still finds
  // the buffer bound earlier when the composite's current one has changed since.
  auto belongs = [o](const BclSurfaceObject* x) {
    return x && (x == o || (o->composite && x->composite == o->composite));
  };
  // The draw surface must be stored before bclUpdateWriteMask, which takes the format from it.
  auto program_draw = [c, target] {
    c->drawSurface = target;
    const Bcl2dmSurfaceDesc desc = bcl2dmEngineDesc(target);
    bcl2dmSetDestination(c->engine, &desc);
    bclUpdateWriteMask(c);
  };
  switch (mode) {
    case kBclBindRead: c->readSurface = target; break;
    case kBclBindDraw: program_draw(); break;
    case kBclBindReadDraw:
      c->readSurface = target;
      program_draw();
      break;
    case kBclUnbind:
      if (belongs(c->readSurface)) c->readSurface = nullptr;
      if (belongs(c->drawSurface)) {
        c->drawSurface = nullptr;
        bcl2dmSetDestination(c->engine, nullptr);
      }
      break;
    // An unknown mode changes nothing, is not reported as an error, and skips the compare mask
    // update.
    default: return kBclOk;
  }
  // The compare mask depends on which surfaces are bound, so it is worked out again after a bind
  // or unbind.
  bclUpdateCompareMask(c);
  return kBclOk;
}

int bcl2dmGetAttribute(BclContext* context, uint32_t code, uint32_t* value) {
  Bcl2dmContext* c = bcl2dmContextOf(context);
  if (!c) return kBclBadContext;
  if (!value) return kBclBadAttribute;
  if (code != kBclControlUnsupported) return kBclBadValue;
  *value = c->attribute773;
  return kBclOk;
}

int bcl2dmControl(BclContext* context, uint32_t code, uint32_t value) {
  Bcl2dmContext* c = bcl2dmContextOf(context);
  if (!c) return kBclBadContext;
  switch (code) {
    case kBclControlUnsupported: return kBclNotSupported;
    case kBclControlDestroyScratch:
      if (c->scratchSurface) bclDestroySurface(c->scratchSurface->handle);
      c->scratchSurface = nullptr;
      return kBclOk;
    case kBclControlChannelMask:
      switch (value) {
        case 1: c->channelMaskMode = kAllOnes; break;
        case 0: c->channelMaskMode = kColourOnly; break;
        case 2: c->channelMaskMode = kAlphaOnly; break;
        default: return kBclBadValue;
      }
      // The mode alone has no effect on the engine; this turns it into a mask for the bound format
      // and pushes it.
      return bclUpdateWriteMask(c);
    case kBclControlGlyphLevels:
      // Zero must be kept out because __builtin_ctz is undefined for it. The range also bounds the
      // shift to 1 to 8: 16 levels have four trailing zeros and give a shift of 4.
      if (value < 1 || value > 255) return kBclBadAttribute;
      c->glyphLevelShift = 8 - static_cast<uint32_t>(__builtin_ctz(value));
      return kBclOk;
    case kBclControlGlyphLimit:
      if (value > 256) return kBclBadAttribute;
      c->glyphLimit = value;
      return kBclOk;
    // The text settings go through the pointers put in by drawingEngineInitCallbacks, so replacing
    // a pointer changes what the control code does.
    case kBclControlTextFirst: return c->setStrengthA(context, value);
    case kBclControlTextFirst + 1: return c->setSlant(context, value);
    case kBclControlTextFirst + 2: return c->setStrengthB(context, value);
    case kBclControlTextFirst + 3: return c->setEffect(context, value);
    case kBclControlTextFirst + 4: return c->setEffectColor(context, 0, value);
    case kBclControlTextFirst + 5: return c->setEffectColor(context, 1, value);
    case kBclControlTextFirst + 6: return c->setWidthOverride(context, value);
    default: return kBclBadValue;
  }
}

// Surfaces and cache entries go first, then the engine state, then the context that holds the
// pointers to them. The engine state has to outlast the surfaces for as long as
// bcl2dmForgetSurface may still program it.
int bcl2dmDestroyContext(BclContext* context) {
  Bcl2dmContext* c = bcl2dmContextOf(context);
  if (!c) return kBclBadContext;
  if (c->scratchSurface) bclDestroySurface(c->scratchSurface->handle);
  c->scratchSurface = nullptr;
  drawingEngineRelease(c->gc);
  if (c->gc) VyrCore_MemFree(c->gc);
  while (GlyphCacheEntry* e = c->glyphCache) {
    // The entry is unlinked before its surfaces are destroyed and before it is freed, so the list
    // never leads to a freed entry.
    c->glyphCache = e->next;
    if (e->glyphHandle) bclDestroySurface(e->glyphHandle);
    if (e->scratchHandle) bclDestroySurface(e->scratchHandle);
    VyrCore_MemFree(e);
  }
  bcl2dmDestroyState(c->engine);
  VyrCore_MemFree(c);
  return kBclOk;
}

// Drops references without destroying anything. The context may hold one surface in several roles,
// so the tests are independent and not an else chain.
void bcl2dmForgetSurface(Bcl2dmContext* c, const BclSurfaceObject* o) {
  if (!c || !o) return;
  if (c->readSurface == o) c->readSurface = nullptr;
  if (c->drawSurface == o) {
    c->drawSurface = nullptr;
    bcl2dmSetDestination(c->engine, nullptr);
  }
  if (c->scratchSurface == o) c->scratchSurface = nullptr;
  if (c->patternSurface == o) c->patternSurface = nullptr;
  for (GlyphCacheEntry* e = c->glyphCache; e; e = e->next) {
    // The handle is cleared with the pointer, otherwise bcl2dmDestroyContext would destroy that
    // handle again.
    if (e->glyphSurface == o) e->glyphSurface = nullptr, e->glyphHandle = 0;
    if (e->scratchSurface == o) e->scratchSurface = nullptr, e->scratchHandle = 0;
  }
}

// ---- The state on the engine -------------------------------------------------------------------

int bcl2dmApplyState(Bcl2dmContext* c) {
  if (!c) return 0;
  Bcl2dmState* s = c->engine;
  // With a cap off, the neutral value is pushed but the context keeps its own setting, so turning
  // the cap on and applying again restores it.
  bcl2dmSetCompare(s, c->caps[4] ? c->compareMode : kBcl2dmCompareOff, c->compareKey, c->compareMask);
  const Bcl2dmRect clip = c->caps[5] ? Bcl2dmRect{c->clipX, c->clipY, c->clipWidth, c->clipHeight}
                                     : Bcl2dmRect{0, 0, kBcl2dmFullClipWidth, kBcl2dmFullClipHeight};
  bcl2dmSetClip(s, &clip);
  if (c->caps[0]) {
    bcl2dmSetBlend(s, c->blendSrc, c->blendDst);
  } else {
    bcl2dmSetBlend(s, kBlendOne, kBlendZero);
  }
  bcl2dmSetLogicOp(s, c->caps[1] ? c->logicOp : kLogicCopy, 0);
  bcl2dmSetWriteMask(s, c->writeMask);
  const bool below3 = c->drawMode < 3;
  // With caps[3] off, modes below 3 fall back to 0 and higher ones pass. Mode 2 gives effective
  // mode 0 and returns 1; mode 5 stays 5 and returns 0. The return value is a flag, not a result
  // code.
  c->drawModeEffective = c->caps[3] ? c->drawMode : (below3 ? 0 : c->drawMode);
  return below3 ? 1 : 0;
}

// Call bcl2dmApplyState afterwards to bring the context's own settings back to the engine.
int bcl2dmResetState(Bcl2dmContext* c) {
  if (!c) return kBclBadContext;
  Bcl2dmState* s = c->engine;
  bcl2dmSetCompare(s, kBcl2dmCompareOff, c->compareKey, c->compareMask);
  const Bcl2dmRect full{0, 0, kBcl2dmFullClipWidth, kBcl2dmFullClipHeight};
  bcl2dmSetClip(s, &full);
  bcl2dmSetBlend(s, kBlendOne, kBlendZero);
  bcl2dmSetLogicOp(s, kLogicCopy, 0);
  bcl2dmSetWriteMask(s, kAllOnes);
  return kBclOk;
}

bool bcl2dmBlendAllowsLogicOp(const Bcl2dmContext* c) {
  const uint32_t op = c->logicOp;
  // With a blend other than replace, the engine codes 1, 7, 2 and 4 pass. The caps are not
  // consulted, so the answer concerns the settings, not whether they are switched on.
  return is_replace(c) || op == kLogicOps[0] || op == kLogicOps[1] || op == kLogicOps[15] || op == kLogicOps[12];
}

bool bcl2dmBlendAllowsCompare(const Bcl2dmContext* c) { return is_replace(c) || c->compareMode == kBcl2dmCompareOff; }

bool bcl2dmStateNeedsEngine(const Bcl2dmContext* c) {
  // An enabled blend or logic op counts only if it differs from replace or plain copy, while an
  // enabled clip counts whatever its rectangle.
  return c->caps[5] || (c->caps[4] && c->compareMode != kBcl2dmCompareOff) || (c->caps[0] && !is_replace(c)) ||
         (c->caps[1] && c->logicOp != kLogicCopy);
}

int bclUpdateWriteMask(Bcl2dmContext* c) {
  if (!c) return kBclBadContext;
  const uint32_t m = c->channelMaskMode;
  // Formats 0x601, 0x608 and 0x609 ignore the channel mode. A format not listed, or no draw
  // surface, keeps the previous mask.
  switch (format_of(c->drawSurface)) {
    case 0x603: c->writeMask = mask16(m, 0xF000, 0x0FFF); break;
    case 0x601:
    case 0x608:
    case 0x609: c->writeMask = 0xFFFF; break;
    case 0x604: c->writeMask = m; break;
    case 0x60A: c->writeMask = mask16(m, 0x8000, 0x7FFF); break;
    default: break;
  }
  bcl2dmSetWriteMask(c->engine, c->writeMask);
  return kBclOk;
}

int bclUpdateCompareMask(Bcl2dmContext* c) {
  if (!c) return kBclBadContext;
  const BclSurfaceObject* s = c->compareMode <= 1 ? c->drawSurface : c->compareMode <= 3 ? c->readSurface : nullptr;
  const uint32_t m = c->compareMaskMode;
  if (!s) {
    c->compareMask = m;
  } else {
    switch (format_of(s)) {
      case 0x603: c->compareMask = m == kAllOnes ? 0xFFFF : m == kAlphaOnly ? 0xF000 : 0x0FFF; break;
      case 0x604: c->compareMask = m; break;
      case 0x60A: c->compareMask = m == kAllOnes ? 0xFFFF : m == kAlphaOnly ? 0x8000 : 0x7FFF; break;
      default: c->compareMask = 0; break;
    }
  }
  // With the compare cap off the new mask is only stored; bcl2dmApplyState hands it on later.
  if (c->caps[4]) bcl2dmSetCompare(c->engine, c->compareMode, c->compareKey, c->compareMask);
  return kBclOk;
}

int bclCreateScratchSurface(BclContext* context, uint32_t width, uint32_t height) {
  Bcl2dmContext* c = bcl2dmContextOf(context);
  if (!c) return kBclBadContext;
  if (!c->drawSurface) return kBclBadSurface;
  // The old scratch surface goes before the new one is tried, so after a failure from here on the
  // context has none.
  if (c->scratchSurface) bclDestroySurface(c->scratchSurface->handle);
  c->scratchSurface = nullptr;
  const uint32_t list[] = {kBclGroup, kBclKindColour, kBclFormat, kBclArgb8888, kBclBuffers, 1, kBclEnd};
  uint32_t n = 0;
  BclConfig** configs = bclChooseFormat(list, &n);
  if (!configs) return kBclOutOfMemory;
  const uint32_t attributes[] = {kBclWidth, width, kBclHeight, height, kBclShareable, 0, kBclEnd};
  uint32_t handle = 0;
  const int r = bclCreateSurface(context, configs[0], attributes, &handle);
  // Freed before the result is tested so that success and failure both release the list;
  // configs[0] is not needed after the surface call.
  bclDestroyFormat(configs);
  if (r != kBclOk) return kBclOutOfMemory;
  c->scratchSurface = bcl::lookup(handle);
  return kBclOk;
}

// Fills in a snapshot: the pixel pointers and sizes are copied, so it must be taken again after a
// bind or a new scratch surface. An unset surface gives null pixels and zero sizes.
int bcl2dmGlyphContext(Bcl2dmContext* c, BclGlyphContext* g) {
  if (!c || !g) return kBclBadContext;
  g->engine = c->engine;
  g->draw = pixels_of(c->drawSurface);
  g->scratch = pixels_of(c->scratchSurface);
  g->color = c->color;
  g->backColor = c->backColor;
  g->textColor = c->gc ? c->gc->textColor : 0;
  g->glyphLevelShift = c->glyphLevelShift;
  return kBclOk;
}
