// The rendering state calls: the library's portable indices turned into the
// engine's codes, the rules that keep blending apart from the compare and
// from logic ops that read the destination, and the re-application of the
// state to the engine after each change.
#include <cmath>

#include "tvapp/graphics/bcl_2dm_context.h"
#include "tvapp/graphics/bcl_draw.h"
#include "tvapp/graphics/bcl_internal.h"
#include "tvapp/graphics/drawing_engine.h"

namespace {

// Index -> engine code.
constexpr uint32_t kSourceFactors[8] = {0, 1, 2, 3, 4, 5, 6, 7};
// A permutation of 0 to 7, so every code leads back to exactly one index, which bclGetBlendFunc
// depends on. Index 7 gives code 0, the zero factor.
constexpr uint32_t kDestinationFactors[8] = {7, 5, 3, 6, 1, 4, 2, 0};
// Also a permutation, here of 0 to 15, so bclGetLogicOp can invert it. Index 4, xor, becomes code
// 5.
constexpr uint32_t kLogicOps[16] = {1, 7, 12, 11, 5, 13, 14, 3, 15, 6, 0, 10, 4, 9, 8, 2};
constexpr uint32_t kCompareOff = 4;

// Source times one plus destination times zero is the plain source: the one blend that goes with
// every compare mode and logic op.
bool is_replace(uint32_t src, uint32_t dst) { return src == kBlendOne && dst == kBlendZero; }

// The ops that do not read the destination: all zeros, copy, all ones, not s.
bool reads_no_destination(uint32_t code) {
  // The argument is an engine code, not an index, so indices 0, 1, 15 and 12 are compared through
  // the table, as codes 1, 7, 2 and 4.
  return code == kLogicOps[0] || code == kLogicOps[1] || code == kLogicOps[15] || code == kLogicOps[12];
}

// Turns a stored engine code back into the caller's index by linear search, or gives -1 for a code
// the table does not hold.
template <size_t N>
int index_of(const uint32_t (&table)[N], uint32_t code) {
  for (size_t i = 0; i < N; ++i) {
    if (table[i] == code) return static_cast<int>(i);
  }
  return -1;
}

}  // namespace

int bclBlendFunc(BclContext* context, uint32_t source, uint32_t destination) {
  Bcl2dmContext* c = bcl2dmContextOf(context);
  if (!c) return kBclBadContext;
  if (source > 7 || destination > 7) return kBclBadValue;
  const uint32_t src = kSourceFactors[source], dst = kDestinationFactors[destination];
  // Looks at the stored compare mode and logic op, not at whether their capabilities are enabled.
  // A refusal returns before anything is stored, so the old blend stays in force.
  if (!is_replace(src, dst) && (c->compareMode != kCompareOff || !reads_no_destination(c->logicOp))) {
    return kBclNotSupported;
  }
  c->blendSrc = src;
  c->blendDst = dst;
  bcl2dmApplyState(c);
  return kBclOk;
}

int bclGetBlendFunc(BclContext* context, uint32_t* source, uint32_t* destination) {
  Bcl2dmContext* c = bcl2dmContextOf(context);
  if (!c) return kBclBadContext;
  if (!source || !destination) return kBclBadAttribute;
  const int s = index_of(kSourceFactors, c->blendSrc), d = index_of(kDestinationFactors, c->blendDst);
  // Both lookups are judged before either output is written, so a failure leaves the caller's two
  // variables untouched.
  if (s < 0 || d < 0) return kBclBadValue;
  *source = static_cast<uint32_t>(s);
  *destination = static_cast<uint32_t>(d);
  return kBclOk;
}

int bclLogicOp(BclContext* context, uint32_t op) {
  Bcl2dmContext* c = bcl2dmContextOf(context);
  if (!c) return kBclBadContext;
  if (op > 15) return kBclBadValue;
  // The mirror of the check in bclBlendFunc: whichever of the two is set second is the one
  // refused. The index must be turned into its code first, and the range check above keeps that
  // lookup inside the table.
  if (!is_replace(c->blendSrc, c->blendDst) && !reads_no_destination(kLogicOps[op])) return kBclNotSupported;
  c->logicOp = kLogicOps[op];
  bcl2dmApplyState(c);
  return kBclOk;
}

int bclGetLogicOp(BclContext* context, uint32_t* op) {
  Bcl2dmContext* c = bcl2dmContextOf(context);
  if (!c) return kBclBadContext;
  if (!op) return kBclBadAttribute;
  const int i = index_of(kLogicOps, c->logicOp);
  if (i < 0) return kBclBadValue;
  *op = static_cast<uint32_t>(i);
  return kBclOk;
}

int bclCompareFunc(BclContext* context, uint32_t mode, uint32_t key) {
  Bcl2dmContext* c = bcl2dmContextOf(context);
  if (!c) return kBclBadContext;
  if (mode > 4) return kBclBadValue;
  // Mode 4 passes under any blend, so a caller can always switch the compare off and then set the
  // blend it wants.
  if (!is_replace(c->blendSrc, c->blendDst) && mode != kCompareOff) return kBclNotSupported;
  c->compareMode = mode;
  c->compareKey = key;
  // Takes nothing but the context, so the new mode and key must already be stored in it.
  bclUpdateCompareMask(c);
  bcl2dmApplyState(c);
  return kBclOk;
}

int bclGetCompareFunc(BclContext* context, uint32_t* mode, uint32_t* key) {
  Bcl2dmContext* c = bcl2dmContextOf(context);
  if (!c) return kBclBadContext;
  if (!mode || !key) return kBclBadAttribute;
  *mode = c->compareMode;
  *key = c->compareKey;
  return kBclOk;
}

static int set_capability(BclContext* context, uint32_t capability, uint32_t on) {
  Bcl2dmContext* c = bcl2dmContextOf(context);
  if (!c) return kBclBadContext;
  // Keeps the index inside the eight capability slots. The blend, compare and logic op rules are
  // not checked here; the setters of those values enforce them.
  if (capability > 7) return kBclBadValue;
  c->caps[capability] = on;
  bcl2dmApplyState(c);
  return kBclOk;
}
int bclEnable(BclContext* context, uint32_t capability) { return set_capability(context, capability, 1); }
int bclDisable(BclContext* context, uint32_t capability) { return set_capability(context, capability, 0); }

int bclSetColor(BclContext* context, uint32_t colour) {
  Bcl2dmContext* c = bcl2dmContextOf(context);
  if (!c) return kBclBadContext;
  c->color = colour;
  // Text takes its colour from the gc, so the two are kept equal. A context without a gc just
  // keeps its own copy.
  if (c->gc) c->gc->textColor = colour;
  return kBclOk;
}
int bclGetColor(BclContext* context, uint32_t* colour) {
  Bcl2dmContext* c = bcl2dmContextOf(context);
  if (!c) return kBclBadContext;
  if (!colour) return kBclBadAttribute;
  *colour = c->color;
  return kBclOk;
}
int bclSetBackColor(BclContext* context, uint32_t colour) {
  Bcl2dmContext* c = bcl2dmContextOf(context);
  if (!c) return kBclBadContext;
  c->backColor = colour;
  if (c->gc) c->gc->textBackColor = colour;
  return kBclOk;
}
int bclGetBackColor(BclContext* context, uint32_t* colour) {
  Bcl2dmContext* c = bcl2dmContextOf(context);
  if (!c) return kBclBadContext;
  if (!colour) return kBclBadAttribute;
  *colour = c->backColor;
  return kBclOk;
}

int bclLineWidth(BclContext* context, uint32_t width) {
  Bcl2dmContext* c = bcl2dmContextOf(context);
  if (!c) return kBclBadContext;
  // Any width is taken, 0 included, and the engine state is not applied again, unlike for the
  // stipple below.
  c->lineWidth = width;
  return kBclOk;
}
int bclGetLineWidth(BclContext* context, uint32_t* width) {
  Bcl2dmContext* c = bcl2dmContextOf(context);
  if (!c) return kBclBadContext;
  if (!width) return kBclBadAttribute;
  *width = c->lineWidth;
  return kBclOk;
}
int bclLineStipple(BclContext* context, uint32_t pattern) {
  Bcl2dmContext* c = bcl2dmContextOf(context);
  if (!c) return kBclBadContext;
  c->lineStipple = pattern;
  bcl2dmApplyState(c);
  return kBclOk;
}
int bclGetLineStipple(BclContext* context, uint32_t* pattern) {
  Bcl2dmContext* c = bcl2dmContextOf(context);
  if (!c) return kBclBadContext;
  if (!pattern) return kBclBadAttribute;
  *pattern = c->lineStipple;
  return kBclOk;
}

int bclSetDrawMode(BclContext* context, uint32_t mode) {
  Bcl2dmContext* c = bcl2dmContextOf(context);
  if (!c) return kBclBadContext;
  if (mode > kBclDrawFrameOutside) return kBclBadValue;
  c->drawMode = mode;
  bcl2dmApplyState(c);
  return kBclOk;
}
int bclGetDrawMode(BclContext* context, uint32_t* mode) {
  Bcl2dmContext* c = bcl2dmContextOf(context);
  if (!c) return kBclBadContext;
  if (!mode) return kBclBadAttribute;
  *mode = c->drawMode;
  return kBclOk;
}

int bclBindSourceSlot(BclContext* context, uint32_t patternMode, uint32_t surface) {
  Bcl2dmContext* c = bcl2dmContextOf(context);
  if (!c) return kBclBadContext;
  if (patternMode > 1) return kBclBadValue;
  // Handle 0 is valid and unbinds the pattern; any other handle must be found, or the old binding
  // stays.
  BclSurfaceObject* o = surface ? bcl::lookup(surface) : nullptr;
  if (surface && !o) return kBclBadSurface;
  c->patternMode = patternMode;
  // A composite is resolved to the buffer that is current at this call. With no surface the
  // condition is false and null is stored.
  c->patternSurface = o && o->composite ? bcl::current_buffer(o->composite) : o;
  return kBclOk;
}

int bclSetClipRect(BclContext* context, int32_t x0, int32_t y0, int32_t x1, int32_t y1) {
  Bcl2dmContext* c = bcl2dmContextOf(context);
  if (!c) return kBclBadContext;
  c->clipX = x0;
  c->clipY = y0;
  // The corners are inclusive, hence the + 1: x from 10 to 19 is a width of 10, and equal corners
  // leave one pixel.
  c->clipWidth = x1 - x0 + 1;
  c->clipHeight = y1 - y0 + 1;
  bcl2dmApplyState(c);
  return kBclOk;
}

int bclSetStretchMode(BclContext* context, uint32_t mode) {
  Bcl2dmContext* c = bcl2dmContextOf(context);
  if (!c) return kBclBadContext;
  c->stretchMode = mode;
  // Goes straight to the engine instead of through bcl2dmApplyState. Mode 1 clears the bit, any
  // other value sets it.
  bcl2dmSetScaleBit(c->engine, mode == 1 ? 0 : 1);
  return kBclOk;
}
int bclGetStretchMode(BclContext* context, uint32_t* mode) {
  Bcl2dmContext* c = bcl2dmContextOf(context);
  if (!c) return kBclBadContext;
  if (!mode) return kBclBadAttribute;
  *mode = c->stretchMode;
  return kBclOk;
}

int bclSetCompositeMode(BclContext* context, uint32_t mode, uint32_t alpha) {
  Bcl2dmContext* c = bcl2dmContextOf(context);
  if (!c) return kBclBadContext;
  if (mode > 8 || alpha > 255) return kBclBadValue;
  c->compositeMode = mode;
  // Full alpha is held as 256, and 254 stays 254. bclGetCompositeMode turns 256 back into 255, so
  // callers see what they passed.
  c->compositeAlpha = alpha == 255 ? 256 : alpha;
  bcl2dmApplyState(c);
  return kBclOk;
}
int bclGetCompositeMode(BclContext* context, uint32_t* mode, uint32_t* alpha) {
  Bcl2dmContext* c = bcl2dmContextOf(context);
  if (!c) return kBclBadContext;
  if (!mode || !alpha) return kBclBadAttribute;
  *mode = c->compositeMode;
  *alpha = c->compositeAlpha == 256 ? 255 : c->compositeAlpha;
  return kBclOk;
}

int bclSetOrigin(BclContext* context, const int32_t* origin) {
  Bcl2dmContext* c = bcl2dmContextOf(context);
  if (!c) return kBclBadContext;
  // A null origin resets both coordinates to 0.
  c->origin[0] = origin ? origin[0] : 0;
  c->origin[1] = origin ? origin[1] : 0;
  return kBclOk;
}

// ---- Fixed point -----------------------------------------------------------------------------------

namespace {

// Sines of 0 to 90 degrees in 1/4096, tangents of 0 to 45 in 1/1024 (rounded down).
struct Tables {
  // Both ends are looked up, so the sizes are 91 and 46, not 90 and 45.
  int32_t sine[91];
  int32_t tangent[46];
  Tables() {
    const double pi = std::acos(-1.0);
    // The 1e-9 lifts results that floating point leaves just under a whole number: sin 30 times
    // 4096 may come out a hair below 2048, and floor would then give 2047.
    for (int d = 0; d <= 90; ++d) sine[d] = static_cast<int32_t>(std::floor(std::sin(d * pi / 180) * 4096 + 1e-9));
    for (int d = 0; d <= 45; ++d) tangent[d] = static_cast<int32_t>(std::floor(std::tan(d * pi / 180) * 1024 + 1e-9));
  }
};
const Tables& tables() {
  // Built once, on the first call; C++ makes the initialisation of a local static thread-safe.
  static const Tables t;
  return t;
}

}  // namespace

int32_t bclFixedSin(int32_t r, int32_t degrees) {
  // The remainder keeps the sign of the dividend, so -90 stays -90 and needs the added 360 to
  // become 270.
  int32_t d = degrees % 360;
  if (d < 0) d += 360;
  int32_t s;
  const int32_t* t = tables().sine;
  // Folds the circle onto the first quadrant: 150 reads entry 30, and 270 reads entry 90 negated.
  if (d <= 90) s = t[d];
  else if (d <= 180) s = t[180 - d];
  else if (d <= 270) s = -t[d - 180];
  else s = -t[360 - d];
  // The product needs 64 bits, as r times 4096 leaves 32 bits from r = 524288 on. The division
  // truncates towards zero: 1000 at 45 degrees is 2896000 / 4096 = 707.
  return static_cast<int32_t>(static_cast<int64_t>(r) * s / 4096);
}
int32_t bclFixedCos(int32_t r, int32_t degrees) { return bclFixedSin(r, degrees + 90); }
// Uses sin² a = (1 - cos 2a) / 2, with the cosine taken as a sine 90 degrees on. For r = 1000 and
// 30 degrees, (1000 - 500) / 2 = 250.
int32_t bclFixedSinSq(int32_t r, int32_t degrees) { return (r - bclFixedSin(r, 2 * degrees + 90)) / 2; }
int32_t bclFixedSinCos(int32_t r, int32_t degrees) { return bclFixedSin(r, 2 * degrees) / 2; }
int32_t bclFixedCosSq(int32_t r, int32_t degrees) { return (r + bclFixedSin(r, 2 * degrees + 90)) / 2; }

int32_t bclFixedTan(int32_t r, int32_t degrees) {
  int32_t d = degrees % 180;
  if (d < 0) d += 180;
  // Must come before the table lookup: 90 degrees would divide by entry 0, which is 0. The answer
  // is the largest magnitude with the sign of r, and r = 0 counts as positive.
  if (d == 90) return r >= 0 ? 0x7FFFFFFF : static_cast<int32_t>(0x80000001u);
  const bool negative = d > 90;
  if (negative) d = 180 - d;
  const int32_t* t = tables().tangent;
  // Above 45 degrees the tangent is the reciprocal of the complement's: for 60 degrees, 1048576 /
  // 591 = 1774 in 1/1024. Here 90 - d is 1 to 44, so the divisor is never 0.
  const int64_t tan = d <= 45 ? t[d] : (1024 * 1024) / t[90 - d];
  const int64_t v = static_cast<int64_t>(r) * tan / 1024;
  return static_cast<int32_t>(negative ? -v : v);
}

uint32_t bclIntSqrt(uint32_t n) {
  // Besides being their own roots, these must not reach the loop: n = 0 would bring x down to 0
  // and then divide by it.
  if (n < 2) return n;
  // The power of two whose square brackets n, then Newton steps from above.
  uint32_t x = 1;
  int shift = 0;
  while (shift < 16 && (uint64_t{1} << (2 * shift)) <= n) ++shift;
  // This start lies above the root, so the steps only descend. For n = 100, x goes 16, 11, 10, and
  // the next step gives 10 again and stops.
  x = 1u << shift;
  for (;;) {
    const uint32_t y = (x + n / x) / 2;
    if (y >= x) break;
    x = y;
  }
  while (static_cast<uint64_t>(x) * x > n) --x;
  while (static_cast<uint64_t>(x + 1) * (x + 1) <= n) ++x;
  return x;
}
