// The drawing calls of the engine renderer: everything the 2D engine can do
// is queued as packets and submitted once per call (or per strip, band or
// pass); the processor touches pixels only for uploads, read-back, single
// pixels and software compositing, each after finishing the engine.
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "tvapp/chiplib/os/os_memory.h"
#include "tvapp/graphics/bcl_2dm_context.h"
#include "tvapp/graphics/bcl_draw.h"
#include "tvapp/graphics/bcl_internal.h"
#include "tvapp/graphics/sw_composite.h"

namespace {

// Modes 0 to 3 are the ones bclPutPixel evaluates by their number. This value lies just past them,
// so it has to be tested before the odd and even rule is applied to the mode.
constexpr uint32_t kCompareOff = 4;
constexpr uint32_t kMiB = 0x100000;

// Collapses the engine's results into two: anything other than kBcl2dmOk becomes kBclNotSupported,
// so the engine's own reason is lost here. Pass it only engine results; a value that is already a
// bcl result, such as the one from bclTileFill, has to be returned directly.
int engine_result(int r) { return r == kBcl2dmOk ? kBclOk : kBclNotSupported; }

// One engine call, submitted and tried once more when the packet buffers ran out.
template <typename F>
int with_retry(Bcl2dmState* s, F&& f) {
  // f may run twice, so it must be repeatable: the callers' lambdas only hand over rectangles or
  // points that stay unchanged between the attempts. Other errors are returned at once, and a
  // second failure goes back to the caller as it is.
  int r = f();
  if (r == kBcl2dmNoBuffer) {
    bcl2dmFlush(s);
    r = f();
  }
  return r;
}

// The integer division suits formats of whole bytes; a format of fewer than 8 bits would give 0.
uint32_t bytes_per_pixel(const BclSurfaceObject* o) { return o->descriptor->formatBits / 8; }
bool in_caller_memory(const BclSurfaceObject* o) { return o->descriptor->memoryKind == kBclCallerMemory; }
bool too_large(const BclSurfaceObject* o) { return o->descriptor->size > kBclEngineSpan; }

// The shape calls' common checks: a draw surface of at most 32 MiB.
int shape_checks(Bcl2dmContext* c) {
  // The order matters: too_large reads the descriptor through the surface pointer, so the missing
  // surface has to be ruled out first.
  if (!c->drawSurface) return kBclBadSurface;
  if (too_large(c->drawSurface)) return kBclNotSupported;
  return kBclOk;
}

// Points the engine at the context's current draw surface. The engine keeps its own destination,
// so this has to be called again after drawSurface changes, as in bclSwapBuffers, and after a
// function has aimed the engine at a band, a scratch surface or a different view of the memory.
void target_draw(Bcl2dmContext* c) {
  const Bcl2dmSurfaceDesc d = bcl2dmEngineDesc(c->drawSurface);
  bcl2dmSetDestination(c->engine, &d);
}

void source(Bcl2dmContext* c, const BclSurfaceObject* o) {
  const Bcl2dmSurfaceDesc d = bcl2dmEngineDesc(o);
  bcl2dmSetSource(c->engine, &d);
}

// With submit 0 the fill is only queued, which lets a caller gather several into one submission; a
// later call with submit 1 or a bcl2dmFlush sends them. The same holds for the polygon, line and
// blit helpers below.
int engine_fill(Bcl2dmContext* c, int32_t x, int32_t y, int32_t w, int32_t h, uint32_t submit) {
  const Bcl2dmRect r{x, y, w, h};
  return with_retry(c->engine, [&] { return bcl2dmFillRect(c->engine, &r, submit); });
}

int engine_polygon(Bcl2dmContext* c, const Bcl2dmPoint* v, uint32_t n, uint32_t submit) {
  return with_retry(c->engine, [&] { return bcl2dmFillPolygon(c->engine, v, n, submit); });
}

// The box is drawn as a four-cornered polygon, going round from the top left corner. Callers pass
// x + width and y + height as the far corner, whereas engine_line gets the last pixel itself, x +
// width - 1.
int engine_box(Bcl2dmContext* c, int32_t x0, int32_t y0, int32_t x1, int32_t y1, uint32_t submit) {
  const Bcl2dmPoint v[4] = {{x0, y0}, {x1, y0}, {x1, y1}, {x0, y1}};
  return engine_polygon(c, v, 4, submit);
}

int engine_line(Bcl2dmContext* c, int32_t x0, int32_t y0, int32_t x1, int32_t y1, uint32_t submit) {
  const Bcl2dmPoint a{x0, y0}, b{x1, y1};
  return with_retry(c->engine, [&] { return bcl2dmLine(c->engine, &a, &b, submit); });
}

// The two rectangles may differ in size, and then the copy is scaled; pattern mode 1 and the
// stretched copies depend on this. Callers that want a plain crop pass equal sizes.
int engine_blit(Bcl2dmContext* c, const Bcl2dmRect& src, const Bcl2dmRect& dst, uint32_t submit) {
  return with_retry(c->engine, [&] { return bcl2dmBlit(c->engine, &src, &dst, submit); });
}

// Blending, logic op and compare off for one call, restored afterwards.
template <typename F>
int raw(BclContext* context, F&& f) {
  Bcl2dmContext* c = bcl2dmContextOf(context);
  if (!c) return kBclBadContext;
  // The switches are changed in the context and not just in the engine, because the wrapped calls
  // apply the context's state again themselves, as bclClear does, and would otherwise bring
  // blending and the logic op back. The result of f is held until the old values are in place, so
  // they return after a failed call too.
  const uint32_t blend = c->caps[kBclCapBlend], logic = c->caps[kBclCapLogicOp], compare = c->caps[kBclCapCompare];
  c->caps[kBclCapBlend] = c->caps[kBclCapLogicOp] = c->caps[kBclCapCompare] = 0;
  bcl2dmApplyState(c);
  const int r = f();
  c->caps[kBclCapBlend] = blend;
  c->caps[kBclCapLogicOp] = logic;
  c->caps[kBclCapCompare] = compare;
  bcl2dmApplyState(c);
  return r;
}

// The span of rows [first, first + rows) of a surface from the 1 MiB window of its first row.
uint64_t span(uint32_t address, uint32_t rows, uint32_t pitch_bytes) {
  // The mask keeps the part of the address inside its 1 MiB window, since that lead-in counts
  // towards what the engine must reach. Address 0x180400 with 10 rows of 0x1000 bytes gives
  // 0x80400 + 0xA000 = 0x8A400. The product is taken in 64 bits so that large surfaces do not
  // wrap.
  return (address & (kMiB - 1)) + static_cast<uint64_t>(rows) * pitch_bytes;
}

// The number of passes is a power of two, doubled until one share fits the engine's span. With a
// span of 32 MiB, 70 MiB goes to 2 (35 MiB, still too much) and then to 4 (17.5 MiB). Zero bytes
// still give one pass, so callers can divide by the result.
uint32_t passes_for(uint64_t bytes) {
  uint32_t m = 1;
  while (bytes / m > kBclEngineSpan) m *= 2;
  return m;
}

}  // namespace

// ---- Pixels by the processor -----------------------------------------------------------------------

int bclDrawPixels(BclContext* context, int32_t x, int32_t y, int32_t width, int32_t height, const void* pixels) {
  Bcl2dmContext* c = bcl2dmContextOf(context);
  if (!c) return kBclBadContext;
  if (x < 0 || y < 0 || width <= 0 || height <= 0 || !pixels) return kBclBadAttribute;
  BclSurfaceObject* d = c->drawSurface;
  if (!d) return kBclBadSurface;
  if (in_caller_memory(d)) return kBclNotSupported;
  const uint32_t bpp = bytes_per_pixel(d);
  const auto* src = static_cast<const uint8_t*>(pixels);
  // When the current state needs the engine, the pixels cannot simply be copied into the surface.
  // They go into a scratch surface first and are then blitted, so that the engine applies the
  // state to them. An existing scratch surface is destroyed on this path, and the new one goes as
  // well at the end, so text code has to call bclEnsureScratch again afterwards.
  if (bcl2dmStateNeedsEngine(c)) {
    if (c->scratchSurface) bclDestroySurface(c->scratchSurface->handle);
    c->scratchSurface = nullptr;
    const int made = bclCreateScratchSurface(context, static_cast<uint32_t>(width), static_cast<uint32_t>(height));
    if (made != kBclOk) return made;
    // The processor is about to write into the scratch memory, so queued engine work has to be
    // over before the rows are copied.
    bcl2dmFinish(c->engine);
    BclSurfaceObject* s = c->scratchSurface;
    // The caller's rows are of the draw surface's pixel size.
    const uint32_t row = static_cast<uint32_t>(width) * bpp;
    // Source and target rows advance differently: the caller's rows are packed, while the scratch
    // surface moves by its pitch, counted in units of 4 bytes.
    for (int32_t j = 0; j < height; ++j) {
      std::memcpy(static_cast<uint8_t*>(s->pixels) + static_cast<size_t>(j) * s->descriptor->pitch * 4,
                  src + static_cast<size_t>(j) * row, row);
    }
    source(c, s);
    target_draw(c);
    const int r = engine_blit(c, Bcl2dmRect{0, 0, width, height}, Bcl2dmRect{x, y, width, height}, 1);
    bclDestroySurface(s->handle);
    c->scratchSurface = nullptr;
    return engine_result(r);
  }
  bcl2dmFinish(c->engine);
  const BclSurfaceDescriptor* dd = d->descriptor;
  // The copy is cut at the right and bottom edges. On a surface 1920 wide, x = 1900 with width 40
  // leaves 20 columns. A start beyond the edge makes w negative, which the copy below turns into
  // zero bytes, and a negative h skips the loop.
  const int32_t w = std::min<int32_t>(width, static_cast<int32_t>(dd->width) - x);
  const int32_t h = std::min<int32_t>(height, static_cast<int32_t>(dd->height) - y);
  for (int32_t j = 0; j < h; ++j) {
    std::memcpy(static_cast<uint8_t*>(d->pixels) + (static_cast<size_t>(y + j) * dd->pitch + x) * bpp,
                src + static_cast<size_t>(j) * width * bpp, static_cast<size_t>(w > 0 ? w : 0) * bpp);
  }
  return kBclOk;
}

int bclReadPixels(BclContext* context, int32_t x, int32_t y, int32_t width, int32_t height, void* buffer) {
  Bcl2dmContext* c = bcl2dmContextOf(context);
  if (!c) return kBclBadContext;
  if (x < 0 || y < 0 || width <= 0 || height <= 0 || !buffer) return kBclBadAttribute;
  BclSurfaceObject* s = c->readSurface;
  if (!s) return kBclBadSurface;
  // Drawing that is still queued has not reached memory yet, so without this wait the caller would
  // read old pixels. A failed wait is reported and the buffer is left alone.
  const int finished = bcl2dmFinish(c->engine);
  if (finished != kBcl2dmOk) return kBclNotSupported;
  const BclSurfaceDescriptor* d = s->descriptor;
  const uint32_t bpp = bytes_per_pixel(s);
  const int32_t w = std::min<int32_t>(width, static_cast<int32_t>(d->width) - x);
  const int32_t h = std::min<int32_t>(height, static_cast<int32_t>(d->height) - y);
  auto* out = static_cast<uint8_t*>(buffer);
  // Rows are packed in the buffer by the requested width, even when the surface ends earlier. The
  // parts of the buffer that lie outside the surface are not written, so a caller who needs
  // defined values there must fill the buffer beforehand.
  for (int32_t j = 0; j < h; ++j) {
    std::memcpy(out + static_cast<size_t>(j) * width * bpp,
                static_cast<const uint8_t*>(s->pixels) + (static_cast<size_t>(y + j) * d->pitch + x) * bpp,
                static_cast<size_t>(w > 0 ? w : 0) * bpp);
  }
  return kBclOk;
}

// ---- Copies ----------------------------------------------------------------------------------------

namespace {

// 8-bit source to 32-bit draw surface: the source as alpha, the colours by it.
int alpha_plane_copy(Bcl2dmContext* c, int32_t sx, int32_t sy, int32_t sw, int32_t sh, int32_t dx, int32_t dy,
                     int32_t dw, int32_t dh) {
  Bcl2dmState* s = c->engine;
  const BclSurfaceObject* d = c->drawSurface;
  // The steps below set clip, write mask, compare and fill colour on the engine directly, past the
  // context's fields. That is why the state is reset first and bcl2dmApplyState ends the function;
  // without it the following calls would draw with these leftovers.
  bcl2dmResetState(c);
  source(c, c->readSurface);
  // The 32-bit surface is viewed as an 8-bit one with four times the pitch, so one pixel becomes
  // four columns. A block at dx = 10 with dw = 5 is columns 40 to 59. The blit stretches each
  // source value over the four bytes of its pixel, which puts it into the alpha byte; the colour
  // bytes are overwritten by the two fills that follow.
  Bcl2dmSurfaceDesc wide = bcl2dmEngineDesc(d);
  wide.pitch *= 4;
  wide.format = c->readSurface->descriptor->engine.format;
  bcl2dmSetDestination(s, &wide);
  const Bcl2dmRect clip{4 * dx, dy, 4 * dw, dh};
  bcl2dmSetClip(s, &clip);
  engine_blit(c, Bcl2dmRect{sx, sy, sw, sh}, Bcl2dmRect{4 * dx, dy, 4 * dw, dh}, 0);
  target_draw(c);
  // From here on the alpha just written is protected and only the colour bytes change.
  bcl2dmSetWriteMask(s, 0x00FFFFFF);
  const Bcl2dmRect block{dx, dy, dw, dh};
  bcl2dmSetClip(s, &block);
  // Going by the compare codes as bclPutPixel applies them, 3 leaves the pixels whose masked value
  // differs from the key and 2 leaves those that equal it. With key 0 on the alpha byte, the first
  // fill therefore gives the back colour to pixels of alpha 0, and the second gives the drawing
  // colour to the rest.
  bcl2dmSetCompare(s, 3, 0, 0xFF000000);
  bcl2dmSetFillColor(s, c->backColor);
  engine_fill(c, dx, dy, dw, dh, 1);
  bcl2dmSetCompare(s, 2, 0, 0xFF000000);
  bcl2dmSetFillColor(s, c->color);
  engine_fill(c, dx, dy, dw, dh, 1);
  bcl2dmApplyState(c);
  return kBclOk;
}

// Either surface above 0xAFE000 bytes: passes of at most 32 MiB from their window.
int large_copy(Bcl2dmContext* c, int32_t sx, int32_t sy, int32_t sw, int32_t sh, int32_t dx, int32_t dy, int32_t dw,
               int32_t dh) {
  const BclSurfaceObject* r = c->readSurface;
  const BclSurfaceObject* d = c->drawSurface;
  const uint32_t spitch = r->descriptor->pitch * bytes_per_pixel(r), dpitch = d->descriptor->pitch * bytes_per_pixel(d);
  // The source address starts at row sy itself, so the passes below use source rows counted from
  // 0. Adding sy to the rectangle as well would skip those rows twice.
  const uint32_t start = r->descriptor->engine.offset + static_cast<uint32_t>(sy) * spitch;
  // Only the source is cut into windows by this count. The destination keeps one fixed address
  // through the passes, so its whole span has to fit the limit, and a larger one is refused before
  // anything is drawn.
  const uint32_t m = passes_for(span(start, static_cast<uint32_t>(sh), spitch));
  const uint32_t dstart = d->descriptor->engine.offset + static_cast<uint32_t>(dy) * dpitch;
  if (span(dstart, static_cast<uint32_t>(dh), dpitch) > kBclLargeDestinationSpan) return kBclNotSupported;
  target_draw(c);
  // Both sides are cut into the same number of strips, and the last strip takes the remainder.
  // With sh = 1001 and m = 2 the strips are 500 and 501 rows; without the remainder the bottom row
  // would be lost.
  const int32_t srows = sh / static_cast<int32_t>(m), drows = dh / static_cast<int32_t>(m);
  int result = kBcl2dmOk;
  for (uint32_t i = 0; i < m; ++i) {
    const bool last = i + 1 == m;
    const int32_t s_first = static_cast<int32_t>(i) * srows, d_first = static_cast<int32_t>(i) * drows;
    const int32_t s_count = last ? sh - s_first : srows, d_count = last ? dh - d_first : drows;
    Bcl2dmSurfaceDesc desc = bcl2dmEngineDesc(r);
    desc.address = start + static_cast<uint32_t>(s_first) * spitch;
    bcl2dmSetSource(c->engine, &desc);
    result = engine_blit(c, Bcl2dmRect{sx, 0, sw, s_count}, Bcl2dmRect{dx, dy + d_first, dw, d_count}, 1);
  }
  // The engine's source still has the address of the last strip; this puts the surface's own
  // description back.
  source(c, r);
  return engine_result(result);
}

}  // namespace

int bclCopyRect(BclContext* context, int32_t sx, int32_t sy, int32_t sw, int32_t sh, int32_t dx, int32_t dy, int32_t dw,
                int32_t dh) {
  Bcl2dmContext* c = bcl2dmContextOf(context);
  if (!c) return kBclBadContext;
  if (sx < 0 || sy < 0 || sw <= 0 || sh <= 0) return kBclBadAttribute;
  if (!c->readSurface || !c->drawSurface) return kBclBadSurface;
  if (in_caller_memory(c->drawSurface)) return kBclNotSupported;

  // Wide scaled copies go in strips of 256 source columns, each by a recursive call. A strip has
  // at most 258 columns, below the 1024 tested here, so the recursion goes one level deep.
  if (c->stretchMode == 1 && sw >= 1024 && dw != sw) {
    int result = kBclOk;
    int32_t m = 0;
    for (int32_t s = 0; s < sw; s += 256) {
      // The strip's right edge in the target is computed from the full widths and not summed up
      // from strip widths, so rounding does not add up. With sw = 1024 and dw = 512, the edges are
      // 128, 256, 384 and 512. The product is 64-bit because a width times a column position could
      // exceed 32 bits.
      const int32_t e = static_cast<int32_t>(static_cast<int64_t>(dw) * (s + 256) / sw);
      // The engine is told the whole stretch and the strip's target offset m, so that it does not
      // have to derive the scale from the strip alone.
      bcl2dmSetStretch(c->engine, m, static_cast<uint32_t>(sw), static_cast<uint32_t>(dw), 0, static_cast<uint32_t>(sh),
                       static_cast<uint32_t>(dh));
      // Two columns beyond the strip are included so that neighbouring strips overlap in the
      // source. The minimum stops this at the end of the requested width: the last strip of 1024
      // columns has exactly 256.
      const int32_t columns = std::min(sw, s + 258) - s;
      result = bclCopyRect(context, sx + s, sy, columns, sh, dx + m, dy, std::min(dw, e) - m, dh);
      m = e;
    }
    return result;
  }

  const uint32_t sformat = c->readSurface->descriptor->format, dformat = c->drawSurface->descriptor->format;
  // Compositing is done by the processor, so the engine has to finish before the pixels are
  // touched. Source and target rectangles have the same size here: dw and dh play no part, and
  // nothing is scaled. Both surfaces must be 8888, as the pixels are handed over as 32-bit words.
  if (c->caps[kBclCapComposite] && c->compositeMode != 0) {
    if (sformat != kBclArgb8888 || dformat != kBclArgb8888) return kBclNotSupported;
    bcl2dmFinish(c->engine);
    target_draw(c);
    source(c, c->readSurface);
    const Bcl2dmRect sr{sx, sy, sw, sh}, dr{dx, dy, sw, sh};
    const int r = swComposite(c->engine, &sr, &dr, static_cast<const uint32_t*>(c->readSurface->pixels),
                              static_cast<uint32_t*>(c->drawSurface->pixels), c->readSurface->descriptor->pitch,
                              c->drawSurface->descriptor->pitch, c->compositeMode, c->compositeAlpha, 1);
    return engine_result(r);
  }
  if ((sformat == 0x60D || sformat == 0x60B) && c->caps[kBclCapAlphaPlane]) {
    return alpha_plane_copy(c, sx, sy, sw, sh, dx, dy, dw, dh);
  }
  // This test stands below the compositing branch on purpose: swComposite reads through the pixels
  // pointer and can work from caller memory, while the blits from here on need a source that the
  // engine can address.
  if (in_caller_memory(c->readSurface)) return kBclNotSupported;
  if (c->readSurface->descriptor->size > kBclLargeCopy || c->drawSurface->descriptor->size > kBclLargeCopy) {
    return large_copy(c, sx, sy, sw, sh, dx, dy, dw, dh);
  }
  target_draw(c);
  source(c, c->readSurface);
  return engine_result(engine_blit(c, Bcl2dmRect{sx, sy, sw, sh}, Bcl2dmRect{dx, dy, dw, dh}, 1));
}

// ---- Clears and fills --------------------------------------------------------------------------------

int bclClear(BclContext* context, uint32_t colour) {
  Bcl2dmContext* c = bcl2dmContextOf(context);
  if (!c) return kBclBadContext;
  BclSurfaceObject* d = c->drawSurface;
  if (!d) return kBclBadSurface;
  if (in_caller_memory(d)) return kBclNotSupported;
  // The compare would leave some pixels out of the clear, so it is switched off in the context for
  // this call and put back at the end, after failures too.
  const uint32_t compare = c->caps[kBclCapCompare];
  c->caps[kBclCapCompare] = 0;
  bcl2dmApplyState(c);
  bcl2dmSetFillColor(c->engine, colour);
  const BclSurfaceDescriptor* dd = d->descriptor;
  int r = kBcl2dmOk;
  if (dd->size > kBclEngineSpan) {
    // Bands of at most 32 MiB: the engine's view of the surface moves band
    // by band; the surface's own descriptor stays as it is.
    const uint32_t bands = passes_for(dd->size);
    // The bands have equal heights, and the last one takes the rest: 4097 rows in 4 bands are
    // 1024, 1024, 1024 and 1025. Each band is filled from row 0, because its address has already
    // been moved down.
    const uint32_t rows = dd->height / bands, pitch_bytes = dd->pitch * bytes_per_pixel(d);
    for (uint32_t i = 0; i < bands && r == kBcl2dmOk; ++i) {
      Bcl2dmSurfaceDesc band = bcl2dmEngineDesc(d);
      band.address += i * rows * pitch_bytes;
      bcl2dmSetDestination(c->engine, &band);
      const uint32_t count = i + 1 == bands ? dd->height - i * rows : rows;
      r = engine_fill(c, 0, 0, static_cast<int32_t>(dd->width), static_cast<int32_t>(count), 0);
    }
    // The bands are only queued in the loop and go out together here. This also happens after a
    // failed fill, so the bands queued before it are still submitted, and the first error is kept
    // over the result of the submission.
    const int submitted = bcl2dmFlush(c->engine);
    if (r == kBcl2dmOk) r = submitted;
    target_draw(c);
  } else {
    target_draw(c);
    r = engine_fill(c, 0, 0, static_cast<int32_t>(dd->width), static_cast<int32_t>(dd->height), 1);
  }
  c->caps[kBclCapCompare] = compare;
  bcl2dmApplyState(c);
  return engine_result(r);
}

int bclTileFill(BclContext* context, uint32_t pattern, const BclRect* tile, const BclRect* area) {
  Bcl2dmContext* c = bcl2dmContextOf(context);
  if (!c) return kBclBadContext;
  if (!tile || !area) return kBclBadAttribute;
  // Pattern 0 selects the context's pattern surface. A composite is replaced by its current
  // buffer, as the blit needs a surface with its own pixels.
  BclSurfaceObject* p = pattern ? bcl::lookup(pattern) : c->patternSurface;
  if (p && p->composite) p = bcl::current_buffer(p->composite);
  if (!p || !c->drawSurface) return kBclBadSurface;
  const int32_t a = tile->width, b = tile->height;
  // An empty tile ends the call here, before it could become a zero divisor below or a loop that
  // does not advance.
  if (a <= 0 || b <= 0) return kBclOk;
  const int32_t cw = area->width % a, dh = area->height % b;
  target_draw(c);
  source(c, p);
  int r = kBcl2dmOk;
  // Draws one row of tiles and then a cropped tile for the rest of the width. An area 100 wide
  // with 32 wide tiles gets tiles at 0, 32 and 64, and 4 columns at 96. The last piece takes
  // equally small source and target rectangles, so it is cut and not squeezed. A failure is
  // remembered while the remaining tiles are still drawn.
  auto row = [&](int32_t y, int32_t h) {
    int32_t x = 0;
    for (; x + a <= area->width; x += a) {
      const int q = engine_blit(c, Bcl2dmRect{tile->x, tile->y, a, h}, Bcl2dmRect{area->x + x, area->y + y, a, h}, 0);
      if (q != kBcl2dmOk) r = q;
    }
    if (cw != 0) {
      const int q = engine_blit(c, Bcl2dmRect{tile->x, tile->y, cw, h}, Bcl2dmRect{area->x + x, area->y + y, cw, h}, 0);
      if (q != kBcl2dmOk) r = q;
    }
  };
  int32_t y = 0;
  for (; y + b <= area->height; y += b) row(y, b);
  bcl2dmFlush(c->engine);
  // What remains below the whole rows is drawn by the same helper with a smaller height, which
  // crops the tiles at the bottom in the same way.
  if (dh != 0) {
    row(y, dh);
    bcl2dmFlush(c->engine);
  }
  return engine_result(r);
}

int bclFillRect(BclContext* context, int32_t x, int32_t y, int32_t width, int32_t height) {
  Bcl2dmContext* c = bcl2dmContextOf(context);
  if (!c) return kBclBadContext;
  const int checked = shape_checks(c);
  if (checked != kBclOk) return checked;
  bcl2dmApplyState(c);
  target_draw(c);
  bcl2dmSetFillColor(c->engine, c->color);
  // The zero test comes before the negative one, so a rectangle of width 0 and height -5 succeeds
  // without drawing. State, destination and colour have been set by then, even for an empty
  // rectangle.
  if (width == 0 || height == 0) return kBclOk;
  if (width < 0 || height < 0) return kBclBadAttribute;
  const bool blend = c->caps[kBclCapBlend] != 0;
  const int32_t w = static_cast<int32_t>(c->lineWidth);
  int r = kBcl2dmOk;
  switch (c->drawModeEffective) {
    case kBclDrawSolid:
      // Blended areas are drawn as polygons and plain ones as rectangle fills; the frame modes
      // below make the same choice.
      r = blend ? engine_box(c, x, y, x + width, y + height, 1) : engine_fill(c, x, y, width, height, 1);
      break;
    case kBclDrawPattern: {
      if (!c->patternSurface) return kBclBadSurface;
      const BclSurfaceDescriptor* pd = c->patternSurface->descriptor;
      const BclRect whole{0, 0, static_cast<int32_t>(pd->width), static_cast<int32_t>(pd->height)};
      // Pattern mode 1 stretches the whole pattern surface over the rectangle in a single blit.
      // Other modes repeat it at its own size, starting at the rectangle's corner, and the result
      // of bclTileFill is already a bcl code.
      if (c->patternMode == 1) {
        source(c, c->patternSurface);
        r = engine_blit(c, Bcl2dmRect{0, 0, whole.width, whole.height}, Bcl2dmRect{x, y, width, height}, 1);
      } else {
        const BclRect area{x, y, width, height};
        return bclTileFill(context, c->patternSurface->handle, &whole, &area);
      }
      break;
    }
    case kBclDrawNothing: break;
    case kBclDrawOutline:
      // Line ends are inclusive, hence the - 1: x = 10 with width 5 covers columns 10 to 14. Three
      // lines are queued and the fourth submits them together, so it has to stay last.
      engine_line(c, x, y, x + width - 1, y, 0);
      engine_line(c, x + width - 1, y, x + width - 1, y + height - 1, 0);
      engine_line(c, x, y + height - 1, x + width - 1, y + height - 1, 0);
      r = engine_line(c, x, y, x, y + height - 1, 1);
      break;
    case kBclDrawFrameInside:
      if (!blend) {
        engine_fill(c, x, y, width, w, 0);
        engine_fill(c, x, y + height - w - 1, width, w, 0);
        engine_fill(c, x, y + w, w, height - w, 0);
        r = engine_fill(c, x + width - w, y + w, w, height - w, 1);
      } else {
        // The four boxes meet but do not overlap, since a pixel covered twice would be blended
        // twice. For a 20 by 10 rectangle at the origin with w = 2, the top spans y 0 to 3, the
        // bottom 7 to 10, and the sides only 3 to 7. This needs a height of at least 2 * w + 2.
        engine_box(c, x, y, x + width, y + w + 1, 0);
        engine_box(c, x, y + height - w - 1, x + width, y + height, 0);
        engine_box(c, x, y + w + 1, x + w + 1, y + height - w - 1, 0);
        r = engine_box(c, x + width - w - 1, y + w + 1, x + width, y + height - w - 1, 1);
      }
      break;
    case kBclDrawFrameOutside:
      if (!blend) {
        engine_fill(c, x - w, y - w, width + w, w, 0);
        engine_fill(c, x - w, y + height - 1, width + w, w, 0);
        engine_fill(c, x - w, y, w, height, 0);
        r = engine_fill(c, x + width - 1, y, w, height, 1);
      } else {
        // The frame reaches w pixels outside the rectangle and one pixel into it, so it covers the
        // rectangle's own edge. As in the inner frame, the sides run only between the top and
        // bottom boxes, which keeps blended corners from being drawn twice.
        engine_box(c, x - w, y - w, x + width + w, y + 1, 0);
        engine_box(c, x - w, y + height - 1, x + width + w, y + height + w, 0);
        engine_box(c, x - w, y + 1, x + 1, y + height - 1, 0);
        r = engine_box(c, x + width - 1, y + 1, x + width + w, y + height - 1, 1);
      }
      break;
    default: return kBclBadValue;
  }
  return engine_result(r);
}

int bclFillRects(BclContext* context, uint32_t count, const BclRect* rects) {
  Bcl2dmContext* c = bcl2dmContextOf(context);
  if (!c) return kBclBadContext;
  const int checked = shape_checks(c);
  if (checked != kBclOk) return checked;
  bcl2dmApplyState(c);
  // Only plain solid fills are taken, because the short packets of the loop below repeat nothing
  // but a rectangle and a colour.
  if (c->drawModeEffective != kBclDrawSolid || c->caps[kBclCapBlend]) return kBclNotSupported;
  if (count == 0) return kBclOk;
  if (!rects) return kBclBadAttribute;
  target_draw(c);
  bcl2dmSetFillColor(c->engine, c->color);
  // The first rectangle is a full fill that sets the engine up, and the following ones build on
  // its registers. When a short packet fails, that rectangle is sent as a full fill and later ones
  // build on it in turn; the loop ends only if the full fill fails as well.
  int r = engine_fill(c, rects[0].x, rects[0].y, rects[0].width, rects[0].height, 0);
  for (uint32_t i = 1; i < count && r == kBcl2dmOk; ++i) {
    const Bcl2dmRect next{rects[i].x, rects[i].y, rects[i].width, rects[i].height};
    r = with_retry(c->engine, [&] { return bcl2dmFillRectNext(c->engine, &next, c->color); });
    if (r == kBcl2dmOk) continue;
    // A fresh buffer holds no registers of the first fill: it starts again.
    r = engine_fill(c, next.x, next.y, next.width, next.height, 0);
  }
  return engine_result(r);
}

// ---- Lines, polygons, circles, ellipses ----------------------------------------------------------------

int bclDrawLine(BclContext* context, int32_t x0, int32_t y0, int32_t x1, int32_t y1) {
  Bcl2dmContext* c = bcl2dmContextOf(context);
  if (!c) return kBclBadContext;
  const int checked = shape_checks(c);
  if (checked != kBclOk) return checked;
  bcl2dmApplyState(c);
  target_draw(c);
  bcl2dmSetFillColor(c->engine, c->color);
  const int32_t w = static_cast<int32_t>(c->lineWidth);
  const bool solid = c->lineStipple == 0 || c->lineStipple == 0xFFFFFFFFu;
  const bool straight = x0 == x1 || y0 == y1;
  // A blended straight line is drawn as one box, because the parallel lines used further down
  // would be separate drawing operations on the blended surface. A stippled line cannot take this
  // way, since a box has no stipple; patterns of all zeros and all ones both count as solid.
  if (straight && c->caps[kBclCapBlend] && solid) {
    if (w < 2) return engine_result(engine_line(c, x0, y0, x1, y1, 1));
    // The width is spread around the line, with the extra pixel of an even width on the far side.
    // With w = 4, g is 1 and h is 2, so a vertical line at x covers x - 1 to x + 2, and the + 1
    // below makes the box's far edge lie just past that.
    const int32_t g = (w - 1) >> 1, h = w >> 1;
    if (x0 == x1) return engine_result(engine_box(c, x1 - g, y0, x1 + h + 1, y1, 1));
    return engine_result(engine_box(c, x0, y0 - g, x1, y0 + h + 1, 1));
  }
  if (w == 0) return kBclOk;
  // Steep lines are thickened sideways and flat ones downwards, so the copies lie side by side and
  // do not slide along the line itself. At exactly 45 degrees the shift is vertical.
  const bool shift_x = x0 == x1 || std::abs(x1 - x0) < std::abs(y1 - y0);
  int r = kBcl2dmOk;
  // One line per pixel of width: w = 4 gives offsets -1 to 2 and w = 5 gives -2 to 2, matching the
  // box above. They are queued and submitted once after the loop.
  for (int32_t o = -((w - 1) >> 1); o <= (w >> 1); ++o) {
    const int q = shift_x ? engine_line(c, x0 + o, y0, x1 + o, y1, 0) : engine_line(c, x0, y0 + o, x1, y1 + o, 0);
    if (q != kBcl2dmOk) r = q;
  }
  const int submitted = bcl2dmFlush(c->engine);
  return engine_result(r != kBcl2dmOk ? r : submitted);
}

int bclDrawPolygon(BclContext* context, uint32_t count, const BclPoint* points) {
  Bcl2dmContext* c = bcl2dmContextOf(context);
  if (!c) return kBclBadContext;
  const int checked = shape_checks(c);
  if (checked != kBclOk) return checked;
  // Fewer than two points succeed without drawing, and this comes before the pointer test, so a
  // null pointer is accepted with such a count.
  if (count < 2) return kBclOk;
  if (!points) return kBclNotSupported;
  bcl2dmApplyState(c);
  target_draw(c);
  bcl2dmSetFillColor(c->engine, c->color);
  switch (c->drawModeEffective) {
    case kBclDrawSolid:
    case kBclDrawPattern:
    case kBclDrawNothing: {
      std::vector<Bcl2dmPoint> v(count);
      for (uint32_t i = 0; i < count; ++i) v[i] = {points[i].x, points[i].y};
      return engine_result(engine_polygon(c, v.data(), count, 1));
    }
    case kBclDrawOutline: {
      // The edges go through bclDrawLine, which takes its width from the context. It is set to 1
      // for the loop and has to be restored on the way out, so do not add an early return in
      // between.
      const uint32_t width = c->lineWidth;
      c->lineWidth = 1;
      int r = kBclOk;
      for (uint32_t i = 0; i < count; ++i) {
        const BclPoint& a = points[i];
        // The modulo joins the last point to the first, so callers do not repeat the starting
        // point.
        const BclPoint& b = points[(i + 1) % count];
        const int q = bclDrawLine(context, a.x, a.y, b.x, b.y);
        if (q != kBclOk) r = q;
      }
      c->lineWidth = width;
      return r;
    }
    default: return kBclBadValue;
  }
}

namespace {

uint32_t vertex_count(int32_t radius) {
  // The count grows with the square root of the radius and is then raised to a divisor of 360, so
  // the corners fall on whole degrees. Radius 100 gives 10 * 2274 / 1024 + 8 = 30, which divides
  // 360 already; radius 50 gives 23 and is raised to 24. A negative radius counts as 0.
  uint32_t n = bclIntSqrt(static_cast<uint32_t>(radius > 0 ? radius : 0)) * 2274 / 1024 + 8;
  while (360 % n != 0) ++n;
  return n;
}

// A horizontal span [x0, x1] of row y, filled by the effective draw mode.
int span_fill(Bcl2dmContext* c, int32_t x0, int32_t x1, int32_t y, uint32_t submit) {
  // An empty span succeeds before submit is looked at, so it does not send what was queued
  // earlier.
  if (x1 < x0) return kBcl2dmOk;
  if (c->drawModeEffective == kBclDrawSolid) return engine_line(c, x0, y, x1, y, submit);
  // Draw mode 1: the span from the pattern surface.
  const BclSurfaceDescriptor* pd = c->patternSurface->descriptor;
  // There is no test for a missing pattern surface here; filled_prologue has already refused
  // pattern mode without one, so it must run before any span is drawn.
  const int32_t pw = static_cast<int32_t>(pd->width), ph = static_cast<int32_t>(pd->height);
  source(c, c->patternSurface);
  int r = kBcl2dmOk;
  if (c->patternMode == 1) {
    r = engine_blit(c, Bcl2dmRect{0, y % ph, pw, 1}, Bcl2dmRect{x0, y, x1 - x0 + 1, 1}, submit);
  } else {
    // The pattern is anchored to the surface and not to the shape, so neighbouring rows and shapes
    // line up. With a pattern 16 wide, the span 10 to 40 is split into 10 to 15 from pattern
    // column 10, then 16 to 31, then 32 to 40 from column 0.
    for (int32_t x = x0; x <= x1 && r == kBcl2dmOk;) {
      const int32_t from = x % pw, n = std::min(pw - from, x1 - x + 1);
      r = engine_blit(c, Bcl2dmRect{from, y % ph, n, 1}, Bcl2dmRect{x, y, n, 1}, 0);
      x += n;
    }
    if (submit) bcl2dmFlush(c->engine);
  }
  return r;
}

// A single pixel as a 1 by 1 fill that is only queued; the caller has to flush once after its last
// point.
int plot(Bcl2dmContext* c, int32_t x, int32_t y) { return engine_fill(c, x, y, 1, 1, 0); }

int outline_polygon(BclContext* context, const std::vector<BclPoint>& v) {
  return bclDrawPolygon(context, static_cast<uint32_t>(v.size()), v.data());
}

// Filled shapes start like the others, by the effective draw mode.
int filled_prologue(Bcl2dmContext* c) {
  bcl2dmApplyState(c);
  target_draw(c);
  bcl2dmSetFillColor(c->engine, c->color);
  // The checks come after the state has been set, so a refused call leaves the engine with the
  // context's state and colour. Past this point the mode is at most kBclDrawOutline, and pattern
  // mode has a surface.
  if (c->drawModeEffective == kBclDrawPattern && !c->patternSurface) return kBclBadSurface;
  if (c->drawModeEffective > kBclDrawOutline) return kBclBadValue;
  return kBclOk;
}

}  // namespace

int bclDrawCircle(BclContext* context, int32_t cx, int32_t cy, int32_t radius, uint32_t filled) {
  Bcl2dmContext* c = bcl2dmContextOf(context);
  if (!c) return kBclBadContext;
  const int checked = shape_checks(c);
  if (checked != kBclOk) return checked;
  if (!filled) {
    const uint32_t n = vertex_count(radius);
    std::vector<BclPoint> v(n);
    for (uint32_t k = 0; k < n; ++k) {
      // The division is exact because vertex_count returns a divisor of 360. The points start at
      // the top of the circle, as angle 0 gives (cx, cy - radius), and bclDrawPolygon then draws
      // them by the effective mode.
      const int32_t t = static_cast<int32_t>(k * 360 / n);
      v[k] = {cx + bclFixedSin(radius, t), cy - bclFixedCos(radius, t)};
    }
    return outline_polygon(context, v);
  }
  const int pro = filled_prologue(c);
  if (pro != kBclOk) return pro;
  int r = kBcl2dmOk;
  switch (c->drawModeEffective) {
    case kBclDrawSolid:
    case kBclDrawPattern:
      for (int32_t i = 1; i <= radius - 1; ++i) {
        // The length of the chord i rows in from the edge, 2 * sqrt(r^2 - (r - i)^2) in a form
        // that takes one integer root. For radius 10 and i = 2 it is the root of 4 * 2 * 18 = 144,
        // so 12 pixels from cx - 6 to cx + 5, on the rows cy - 8 and cy + 8.
        const int32_t len = static_cast<int32_t>(bclIntSqrt(static_cast<uint32_t>(4 * i * (2 * radius - i))));
        const int32_t x0 = cx - len / 2;
        span_fill(c, x0, x0 + len - 1, cy - (radius - i), 0);
        span_fill(c, x0, x0 + len - 1, cy + (radius - i), 0);
      }
      // The middle row stands outside the loop because it has no mirror image and would be drawn
      // twice there. It is also the call that submits the queued spans.
      r = span_fill(c, cx - radius, cx + radius - 1, cy, 1);
      break;
    case kBclDrawNothing: break;
    case kBclDrawOutline: {
      // Walks one eighth of the circle with integers only and mirrors each point into the other
      // seven. d decides whether the next column stays on the same row. For radius 3 it starts at
      // -3, and the points are (0, 3), (1, 3) and (2, 2), after which x passes y and the loop
      // ends.
      int32_t x = 0, y = radius, d = 3 - 2 * radius;
      while (x <= y) {
        const BclPoint p[8] = {{cx + x, cy + y}, {cx - x, cy + y}, {cx + x, cy - y}, {cx - x, cy - y},
                               {cx + y, cy + x}, {cx - y, cy + x}, {cx + y, cy - x}, {cx - y, cy - x}};
        for (const BclPoint& q : p) plot(c, q.x, q.y);
        if (d < 0) {
          d += 4 * x + 6;
        } else {
          d += 4 * (x - y) + 10;
          --y;
        }
        ++x;
      }
      r = bcl2dmFlush(c->engine);
      break;
    }
    default: return kBclBadValue;
  }
  return engine_result(r);
}

int bclDrawEllipse(BclContext* context, int32_t cx, int32_t cy, int32_t a, int32_t b, int32_t degrees,
                   uint32_t filled) {
  Bcl2dmContext* c = bcl2dmContextOf(context);
  if (!c) return kBclBadContext;
  const int checked = shape_checks(c);
  if (checked != kBclOk) return checked;
  if (!filled) {
    const uint32_t n = vertex_count(a);
    std::vector<BclPoint> v(n);
    // The half axes are turned once here, and the loop then only combines the turned values with
    // each corner's angle. With degrees = 0 the corner is (cx + a sin t, cy - b cos t), the same
    // start and direction as the circle.
    const int32_t acos_ = bclFixedCos(a, degrees), asin_ = bclFixedSin(a, degrees);
    const int32_t bsin_ = bclFixedSin(b, degrees), bcos_ = bclFixedCos(b, degrees);
    for (uint32_t k = 0; k < n; ++k) {
      const int32_t t = static_cast<int32_t>(k * 360 / n);
      v[k] = {cx + bclFixedSin(acos_, t) + bclFixedCos(bsin_, t), cy + bclFixedSin(asin_, t) - bclFixedCos(bcos_, t)};
    }
    return outline_polygon(context, v);
  }
  const int pro = filled_prologue(c);
  if (pro != kBclOk) return pro;
  // Axes of zero or less have to leave here, since their squares are divisors in the coefficients
  // below.
  if (c->drawModeEffective == kBclDrawNothing || a <= 0 || b <= 0) return kBclOk;
  // The rotated ellipse by its implicit equation, row by row:
  // A x^2 + B x y + C y^2 <= 1 with the rotation's squares and products.
  const double pi = 3.14159265358979323846, phi = degrees * pi / 180;
  const double cs = __builtin_cos(phi), sn = __builtin_sin(phi);
  const double A = cs * cs / (a * a) + sn * sn / (b * b), C = sn * sn / (a * a) + cs * cs / (b * b);
  const double B = 2 * cs * sn * (1.0 / (a * a) - 1.0 / (b * b));
  // No point of an ellipse lies further from its centre than the longer half axis, so these rows
  // suffice for any rotation. Rows that miss the ellipse give a negative discriminant and are
  // skipped.
  const int32_t extent = std::max(a, b);
  int r = kBcl2dmOk;
  for (int32_t y = -extent; y <= extent; ++y) {
    // A x^2 + (B y) x + (C y^2 - 1) = 0.
    const double disc = B * y * B * y - 4 * A * (C * y * y - 1);
    if (disc < 0) continue;
    const double root = __builtin_sqrt(disc);
    // Rounding both ends inwards keeps only pixels inside the curve. With a = 5, b = 3 and no
    // rotation, row 2 crosses at -3.73 and 3.73, so it covers -3 to 3. Near a tip both crossings
    // can lie between two columns; x1 is then below x0 and the row is empty.
    const int32_t x0 = static_cast<int32_t>(__builtin_ceil((-B * y - root) / (2 * A)));
    const int32_t x1 = static_cast<int32_t>(__builtin_floor((-B * y + root) / (2 * A)));
    if (x1 < x0) continue;
    if (c->drawModeEffective == kBclDrawOutline) {
      plot(c, cx + x0, cy + y);
      // At a tip both ends can fall on the same column, which is then plotted just once.
      if (x1 != x0) plot(c, cx + x1, cy + y);
    } else {
      span_fill(c, cx + x0, cx + x1, cy + y, 0);
    }
  }
  r = bcl2dmFlush(c->engine);
  return engine_result(r);
}

// ---- Single pixels ----------------------------------------------------------------------------------

namespace {

// Works on whole 32-bit words, so the inverting codes also set bits above a 16-bit pixel;
// bclPutPixel drops those when it stores the value. A code outside 0 to 15 acts like a plain copy.
uint32_t logic(uint32_t code, uint32_t s, uint32_t d) {
  switch (code) {
    case 0: return ~d;
    case 1: return 0;
    case 2: return ~0u;
    case 3: return d;
    case 4: return ~s;
    case 5: return s ^ d;
    case 6: return ~(s ^ d);
    case 7: return s;
    case 8: return ~(s & d);
    case 9: return ~s | d;
    case 10: return s | ~d;
    case 11: return s | d;
    case 12: return s & d;
    case 13: return s & ~d;
    case 14: return ~s & d;
    case 15: return ~(s | d);
    default: return s;
  }
}

// A blend factor (0 to 255) for a channel: codes 2 and 3 take the other
// side's colour (the destination's for the source factor and the reverse).
uint32_t factor(uint32_t code, uint32_t other, uint32_t sa, uint32_t da) {
  // 255 stands for a factor of one, which is why the caller divides by 255. An unknown code counts
  // as zero, so that side adds nothing.
  switch (code) {
    case 0: return 0;
    case 1: return 255;
    case 2: return other;
    case 3: return 255 - other;
    case 4: return sa;
    case 5: return 255 - sa;
    case 6: return da;
    case 7: return 255 - da;
    default: return 0;
  }
}

// Channels of the formats 1555, 8888 and 4444 as 8-bit ARGB and back.
uint32_t to_argb(uint32_t v, uint32_t bits, uint32_t format) {
  if (bits == 32) return v;
  if (format == 0x603) {
    // Multiplying by 17 repeats the four bits, so 0xF becomes 255 and 8 becomes 136.
    auto n = [v](int shift) { return ((v >> shift) & 0xF) * 17; };
    return n(12) << 24 | n(8) << 16 | n(4) << 8 | n(0);
  }
  // Five bits are scaled to the full range with rounding: 31 becomes 255 and 16 becomes 132.
  // from_argb cuts 132 back to 16, and a channel that blending leaves alone comes out as it went
  // in.
  auto f = [v](int shift) { return (((v >> shift) & 0x1F) * 255 + 15) / 31; };
  return ((v >> 15) & 1 ? 0xFFu : 0) << 24 | f(10) << 16 | f(5) << 8 | f(0);
}
uint32_t from_argb(uint32_t v, uint32_t bits, uint32_t format) {
  if (bits == 32) return v;
  if (format == 0x603) return (v >> 28) << 12 | ((v >> 20) & 0xF) << 8 | ((v >> 12) & 0xF) << 4 | ((v >> 4) & 0xF);
  return (v >> 31) << 15 | ((v >> 19) & 0x1F) << 10 | ((v >> 11) & 0x1F) << 5 | ((v >> 3) & 0x1F);
}

}  // namespace

int bclGetPixel(BclContext* context, uint32_t surface, int32_t x, int32_t y, uint32_t* pixel) {
  Bcl2dmContext* c = bcl2dmContextOf(context);
  if (!c) return kBclBadContext;
  BclSurfaceObject* o = surface ? bcl::lookup(surface) : nullptr;
  if (!o) return kBclBadSurface;
  if (!pixel) return kBclBadAttribute;
  const BclSurfaceDescriptor* d = o->descriptor;
  // The signs are tested first, because the casts that follow would turn a negative coordinate
  // into a large number.
  if (x < 0 || y < 0 || static_cast<uint32_t>(x) >= d->width || static_cast<uint32_t>(y) >= d->height) {
    return kBclNotSupported;
  }
  bcl2dmFinish(c->engine);
  // The pitch is counted in pixels and not in bytes, so this index fits whichever pixel type is
  // read below. The value is returned as stored, without any conversion between formats.
  const size_t at = static_cast<size_t>(y) * d->pitch + static_cast<size_t>(x);
  switch (d->formatBits) {
    case 32: *pixel = static_cast<const uint32_t*>(o->pixels)[at]; break;
    case 16: *pixel = static_cast<const uint16_t*>(o->pixels)[at]; break;
    case 8: *pixel = static_cast<const uint8_t*>(o->pixels)[at]; break;
    default: return kBclNotSupported;
  }
  return kBclOk;
}

int bclPutPixel(BclContext* context, uint32_t surface, int32_t x, int32_t y, uint32_t colour) {
  Bcl2dmContext* c = bcl2dmContextOf(context);
  if (!c) return kBclBadContext;
  BclSurfaceObject* o = surface ? bcl::lookup(surface) : nullptr;
  if (!o) return kBclBadSurface;
  const BclSurfaceDescriptor* d = o->descriptor;
  if (x < 0 || y < 0 || static_cast<uint32_t>(x) >= d->width || static_cast<uint32_t>(y) >= d->height) {
    return kBclNotSupported;
  }
  // From here the processor repeats what the engine would do to one pixel, in a fixed order: clip,
  // compare, blending or logic op, write mask. A pixel outside the clip counts as success, whereas
  // one outside the surface was refused above.
  if (c->caps[kBclCapClip] &&
      (x < c->clipX || y < c->clipY || x >= c->clipX + c->clipWidth || y >= c->clipY + c->clipHeight)) {
    return kBclOk;
  }
  const uint32_t bits = d->formatBits;
  if (bits != 32 && bits != 16) return kBclNotSupported;
  bcl2dmFinish(c->engine);
  const size_t at = static_cast<size_t>(y) * d->pitch + static_cast<size_t>(x);
  const uint32_t old = bits == 32 ? static_cast<uint32_t*>(o->pixels)[at] : static_cast<uint16_t*>(o->pixels)[at];
  // The compare leaves the pixel when its test holds.
  if (c->caps[kBclCapCompare] && c->compareMode != kCompareOff) {
    // Modes 0 and 1 test the new colour, 2 and 3 the pixel already there, and bits outside the
    // mask are ignored on both sides.
    const uint32_t tested = (c->compareMode <= 1 ? colour : old) & c->compareMask;
    const bool equal = tested == (c->compareKey & c->compareMask);
    // Even modes leave the pixel on a match, odd ones on a difference. In mode 0 with key 0xFF00FF
    // and mask 0xFFFFFF, the colour 0xFFFF00FF matches and nothing is written.
    if ((c->compareMode % 2 == 0) == equal) return kBclOk;
  }
  uint32_t value = colour;
  // Blending with the factors one and zero is a plain copy, so it is passed over, and then an
  // enabled logic op can still act. With other factors blending wins and the logic op is ignored.
  if (c->caps[kBclCapBlend] && !(c->blendSrc == kBlendOne && c->blendDst == kBlendZero)) {
    const uint32_t s = to_argb(colour, bits, d->format), t = to_argb(old, bits, d->format);
    const uint32_t sa = s >> 24, da = t >> 24;
    value = 0;
    for (int shift = 0; shift < 32; shift += 8) {
      const uint32_t sc = (s >> shift) & 0xFF, dc = (t >> shift) & 0xFF;
      // The added 127 rounds the division. A source of 200 with alpha 128 over 100, using source
      // alpha and its complement, gives (25600 + 12700 + 127) / 255 = 150. Alpha itself passes
      // through the same formula, and sums above 255, as with one plus one, are capped so that
      // they do not spill into the next channel.
      const uint32_t v = (sc * factor(c->blendSrc, dc, sa, da) + dc * factor(c->blendDst, sc, sa, da) + 127) / 255;
      value |= (v > 255 ? 255 : v) << shift;
    }
    value = from_argb(value, bits, d->format);
  } else if (c->caps[kBclCapLogicOp]) {
    value = logic(c->logicOp, colour, old);
  }
  // Bits outside the write mask keep the old pixel's value, which is why it was read even when no
  // blending is on.
  value = (value & c->writeMask) | (old & ~c->writeMask);
  if (bits == 32) {
    static_cast<uint32_t*>(o->pixels)[at] = value;
  } else {
    static_cast<uint16_t*>(o->pixels)[at] = static_cast<uint16_t>(value);
  }
  return kBclOk;
}

// ---- Buffers of a composite --------------------------------------------------------------------------

int bclSwapBuffers(BclContext* context, int32_t drawIndex, int32_t displayIndex) {
  Bcl2dmContext* c = bcl2dmContextOf(context);
  if (!c) return kBclBadContext;
  BclSurfaceObject* current = c->drawSurface;
  if (!current) return kBclBadSurface;
  BclComposite* k = current->composite;
  // A surface that belongs to no composite has nothing to swap, and that counts as success.
  if (!k) return kBclOk;
  bcl2dmFinish(c->engine);
  std::vector<BclSurfaceObject*> list;  // the last created first
  for (BclSurfaceObject* b = k->lists[kBclListColour]; b; b = b->kindNext) list.push_back(b);
  if (list.empty()) return kBclOk;
  // Index -1 takes the next older buffer and wraps from the oldest to the newest; other indices
  // count from the oldest. With A, B and C created in that order the list is C, B, A: index 0 is
  // A, and -1 leads from C to B and from A to C. An index out of range gives null, and that half
  // of the swap is skipped.
  auto choose = [&](BclSurfaceObject* from, int32_t index) -> BclSurfaceObject* {
    if (index == -1) {
      for (size_t i = 0; i < list.size(); ++i) {
        if (list[i] == from) return list[(i + 1) % list.size()];
      }
      return list.front();
    }
    if (index < 0 || static_cast<size_t>(index) >= list.size()) return nullptr;
    return list[list.size() - 1 - static_cast<size_t>(index)];
  };
  BclSurfaceObject* drawn = nullptr;
  for (BclSurfaceObject* b : list) {
    if (b->descriptor->state & kBclStateDrawn) drawn = b;
  }
  // Without a marked buffer the context's own draw surface is the starting point.
  if (!drawn) drawn = current;
  BclSurfaceObject* displayed = nullptr;
  for (BclSurfaceObject* b : list) {
    if (!displayed && (b->descriptor->state & kBclStateShown)) displayed = b;
  }
  // No buffer is marked as shown yet, so the overlays are asked and the answer is kept in the
  // state for the next call. If this finds nothing either, only the draw buffer changes.
  if (!displayed) {
    for (BclSurfaceObject* b : list) {
      if (const uint32_t shown = bclFindOverlay(b)) b->descriptor->state |= shown;
      if (!displayed && (b->descriptor->state & kBclStateShown)) displayed = b;
    }
  }
  BclSurfaceObject* new_draw = choose(drawn, drawIndex);
  BclSurfaceObject* new_display = displayed ? choose(displayed, displayIndex) : nullptr;
  if (drawn && new_draw) {
    // The mark is cleared before it is set, so a composite with a single buffer, where old and new
    // are the same, ends up marked.
    drawn->descriptor->state &= ~kBclStateDrawn;
    new_draw->descriptor->state |= kBclStateDrawn;
    c->drawSurface = new_draw;
    // The engine and the write mask still belong to the old buffer, so both are brought up to date
    // once drawSurface has changed.
    target_draw(c);
    bclUpdateWriteMask(c);
  }
  if (displayed && new_display && new_display != displayed) {
    const uint32_t overlays = displayed->descriptor->state & (kBclStateOverlay0 | kBclStateOverlay1);
    if (overlays) {
      for (uint32_t v : {kBclOverlay0, kBclOverlay1}) {
        // The overlay is flipped first and the marks move only after the loop, so a refused flip
        // does not mark a buffer that is not on screen.
        if ((overlays & v) && bclFlipOverlay(new_display, v, 1) != 0) return kBclNotSupported;
      }
      // The marks are copied from the old buffer before the next line clears them there; the other
      // order would lose them.
      new_display->descriptor->state |= displayed->descriptor->state & kBclStateShown;
      displayed->descriptor->state &= ~kBclStateShown;
    } else {
      std::swap(displayed->descriptor->state, new_display->descriptor->state);
    }
  }
  return kBclOk;
}

// ---- Raw variants ---------------------------------------------------------------------------------

int bclDrawPixelsRaw(BclContext* context, int32_t x, int32_t y, int32_t width, int32_t height, const void* pixels) {
  return raw(context, [&] { return bclDrawPixels(context, x, y, width, height, pixels); });
}
int bclReadPixelsRaw(BclContext* context, int32_t x, int32_t y, int32_t width, int32_t height, void* buffer) {
  return raw(context, [&] { return bclReadPixels(context, x, y, width, height, buffer); });
}
int bclCopyRectRaw(BclContext* context, int32_t sx, int32_t sy, int32_t sw, int32_t sh, int32_t dx, int32_t dy,
                   int32_t dw, int32_t dh) {
  // Only blending, logic op and compare are switched off. The compositing and alpha plane switches
  // stay as set, so this copy can still take those paths.
  return raw(context, [&] { return bclCopyRect(context, sx, sy, sw, sh, dx, dy, dw, dh); });
}
int bclClearRaw(BclContext* context, uint32_t colour) {
  return raw(context, [&] { return bclClear(context, colour); });
}

// ---- Text support -----------------------------------------------------------------------------------

int bclBlitFromScratch(BclContext* context, int32_t sx, int32_t sy, int32_t width, int32_t height, int32_t x, int32_t y,
                       uint32_t opaque) {
  Bcl2dmContext* c = bcl2dmContextOf(context);
  if (!c) return kBclBadContext;
  if (!c->scratchSurface || !c->drawSurface) return kBclBadSurface;
  if (width <= 0 || height <= 0) return kBclOk;
  // Transparent text needs source alpha blending. It is supplied only when the factors are still
  // one and zero; factors the caller has chosen are left in force. This test also makes the fixed
  // values written back below the exact old ones.
  const bool blend = !opaque && c->blendSrc == kBlendOne && c->blendDst == kBlendZero;
  const uint32_t cap = c->caps[kBclCapBlend];
  if (blend) {
    c->blendSrc = kBlendSrcAlpha;
    c->blendDst = kBlendOneMinusSrcAlpha;
    c->caps[kBclCapBlend] = 1;
  }
  // Has to follow the change of factors, since it carries the context's values to the engine; the
  // second call at the end does the same for the restored ones.
  bcl2dmApplyState(c);
  target_draw(c);
  source(c, c->scratchSurface);
  const int r = engine_blit(c, Bcl2dmRect{sx, sy, width, height}, Bcl2dmRect{x, y, width, height}, 1);
  if (blend) {
    c->blendSrc = kBlendOne;
    c->blendDst = kBlendZero;
    c->caps[kBclCapBlend] = cap;
  }
  bcl2dmApplyState(c);
  return engine_result(r);
}

int bclEnsureScratch(BclContext* context) {
  Bcl2dmContext* c = bcl2dmContextOf(context);
  if (!c) return kBclBadContext;
  if (!c->drawSurface) return kBclBadSurface;
  const BclSurfaceDescriptor* d = c->drawSurface->descriptor;
  // A surface that is large enough in both directions is kept, so repeated text calls do not
  // allocate each time. Its contents stay as they were, and bclClearScratch has to be called when
  // an empty one is needed.
  if (c->scratchSurface && c->scratchSurface->descriptor->width >= d->width &&
      c->scratchSurface->descriptor->height >= d->height) {
    return kBclOk;
  }
  return bclCreateScratchSurface(context, d->width, d->height);
}

int bclClearScratch(BclContext* context, uint32_t colour) {
  Bcl2dmContext* c = bcl2dmContextOf(context);
  if (!c) return kBclBadContext;
  if (!c->scratchSurface) return kBclBadSurface;
  // The reset keeps the context's drawing state, such as its clip, out of the clear; the state is
  // applied again at the end.
  bcl2dmResetState(c);
  const Bcl2dmSurfaceDesc d = bcl2dmEngineDesc(c->scratchSurface);
  bcl2dmSetDestination(c->engine, &d);
  bcl2dmSetFillColor(c->engine, colour);
  const BclSurfaceDescriptor* sd = c->scratchSurface->descriptor;
  const int r = engine_fill(c, 0, 0, static_cast<int32_t>(sd->width), static_cast<int32_t>(sd->height), 1);
  // Later calls may rely on the engine pointing at the draw surface, so the destination is moved
  // back from the scratch surface when there is one.
  if (c->drawSurface) target_draw(c);
  bcl2dmApplyState(c);
  return engine_result(r);
}

uint32_t bclExpandColor(uint32_t v, uint32_t format) {
  // Each channel is moved to the top of its byte and the low bits stay zero, unlike to_argb, which
  // scales to the full range. In format 4 the value 0xF800 becomes 0xF80000 and not 0xFF0000, and
  // in format 15 0xFFFF becomes 0xF0F0F0F0. Format 4 carries no alpha, so that byte is zero, and
  // unknown formats give 0.
  switch (format) {
    case 0: return v == 1 ? 0x010101u : 0;
    case 3:
      return ((v >> 15) & 1 ? 0xFF000000u : 0) | ((v >> 10) & 0x1F) << 19 | ((v >> 5) & 0x1F) << 11 | (v & 0x1F) << 3;
    case 4: return ((v >> 11) & 0x1F) << 19 | ((v >> 5) & 0x3F) << 10 | (v & 0x1F) << 3;
    case 6: return v;
    case 15: return ((v >> 12) & 0xF) << 28 | ((v >> 8) & 0xF) << 20 | ((v >> 4) & 0xF) << 12 | (v & 0xF) << 4;
    default: return 0;
  }
}
