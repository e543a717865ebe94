// The drawing engine: fonts in the context's font engine instance, the
// text settings, the glyph cache and the drawing and measuring of text.
#include "tvapp/graphics/drawing_engine.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "platform/fonts/font_engine.h"
#include "tvapp/chiplib/os/os_memory.h"
#include "tvapp/graphics/bcl_2dm_context.h"
#include "tvapp/graphics/bcl_draw.h"
#include "tvapp/graphics/bcl_internal.h"
#include "tvapp/graphics/glyph_blit.h"
#include "tvapp/graphics/graphics_console.h"

namespace {

using fonts::FontClient;

constexpr uint32_t kClearModes = 0xFFEFE3FF;  // the effect modes 1024, 2048 and 4096 off
// font_set_flags is given two kinds of word here: a mode to switch on, or a mask whose zero bits
// are to go off. This mask takes bit 13 off and leaves the others.
constexpr uint32_t kClearBit13 = 0xFFFFDFFF;
constexpr uint32_t kEngineNameSize = 128;
constexpr uint32_t kTransparentWhite = 0x00FFFFFF;
// Used twice, for the baseline of the glyphs and for the first row that text_call copies out of
// the scratch surface, so both stay in step. At size 24 the baseline is row 49.
constexpr int32_t kScratchBaseline = 25;  // the scratch baseline lies this far below the size

// The two pointers that nearly every entry point needs. Either may be null, so callers check both:
// a null context part makes the second null too, but a valid one may still have no text settings.
struct Gc {
  Bcl2dmContext* c;
  DrawingEngineGc* gc;
};

Gc gc_of(BclContext* context) {
  Bcl2dmContext* c = bcl2dmContextOf(context);
  return Gc{c, c ? c->gc : nullptr};
}

// Null until create_engine has succeeded. The setters rely on that: they store their value in any
// case and touch the engine only if there is a client.
FontClient* client(const DrawingEngineGc* gc) {
  return gc->engineReady ? static_cast<FontClient*>(gc->engine) : nullptr;
}

// The engine instance of the context with its one client.
int create_engine(DrawingEngineGc* gc) {
  fonts::FontEngine* engine = nullptr;
  int r = fonts::font_engine_create(kDrawingEngineHeap, &engine);
  if (r != fonts::kFontOk) return r;
  FontClient* cl = nullptr;
  r = fonts::font_client_create(engine, &cl);
  if (r != fonts::kFontOk) {
    fonts::font_engine_destroy(engine);
    return r;
  }
  // The percentages become 16.16 fractions through the factor 655. For the first, 50 gives 32750
  // and is within 0x8000, while 51 gives 33405 and becomes 0. The second reaches up to 100, which
  // gives 65500. Values stored before the engine existed take effect here.
  cl->strengthA = static_cast<int32_t>(gc->strengthA * 655 <= 0x8000 ? gc->strengthA * 655 : 0);
  cl->strengthB = static_cast<int32_t>(gc->strengthB * 655 <= 0x10000 ? gc->strengthB * 655 : 0);
  // The stored pointer is the client, not the engine, which is reached through the client's engine
  // member. engineReady goes up last, so client() never hands out a half-made one.
  gc->engine = cl;
  gc->engineReady = 1;
  return kBclOk;
}

// Hands the engine a 2x2 matrix in 16.16 fixed point, with width and height on the diagonal and
// the slant beside the width. Without a client or with a size that is not positive it does nothing
// and still reports success, so sizes may be set before a font is loaded.
int apply_size(DrawingEngineGc* gc, int32_t width, int32_t slant, int32_t height) {
  FontClient* cl = client(gc);
  if (!cl || height <= 0 || width <= 0) return kBclOk;
  const int32_t t[4] = {width << 16, slant << 16, 0, height << 16};
  return fonts::font_set_transform(cl, t);
}

// The context's size (and width override and slant) on the engine.
int apply_current_size(DrawingEngineGc* gc) {
  // The slant is computed in whole units before apply_size shifts it, so small values vanish: size
  // 24 with slant 1 gives 4296 / 10000 = 0, with slant 12 it gives 51552 / 10000 = 5. The 64-bit
  // product keeps large sizes from overflowing.
  const int32_t s = static_cast<int32_t>(gc->fontSize);
  const int32_t w = gc->widthOverride ? static_cast<int32_t>(gc->widthOverride) : s;
  return apply_size(gc, w, static_cast<int32_t>(static_cast<int64_t>(s) * gc->slant * 179 / 10000), s);
}

// The extent of a TrueType (or collection) image from its table directory.
size_t sfnt_size(const void* buffer) {
  // The caller gives no length, so the extent is taken as the furthest end of any table. The
  // fields are big-endian and are put together byte by byte, which also avoids unaligned reads.
  // The result 0 means that the image is not accepted.
  const auto* p = static_cast<const uint8_t*>(buffer);
  auto u32 = [](const uint8_t* q) { return uint32_t{q[0]} << 24 | uint32_t{q[1]} << 16 | uint32_t{q[2]} << 8 | q[3]; };
  auto u16 = [](const uint8_t* q) { return static_cast<uint32_t>(q[0] << 8 | q[1]); };
  auto directory = [&](const uint8_t* d) -> size_t {
    const uint32_t version = u32(d);
    // Accepts the three usual sfnt versions: 1.0, 'true' and 'OTTO'.
    if (version != 0x00010000 && version != 0x74727565 && version != 0x4F54544F) return 0;
    const uint32_t tables = u16(d + 4);
    if (tables == 0 || tables > 256) return 0;
    // Starts with the end of the directory itself, a 12-byte header and 16 bytes for each record:
    // 10 tables give 172.
    uint64_t end = 12 + 16 * uint64_t{tables};
    for (uint32_t i = 0; i < tables; ++i) {
      const uint8_t* rec = d + 12 + 16 * i;
      // Offset and length are added in 64 bits, so two large values cannot wrap round to a small
      // end and slip under the 64 MiB limit below.
      end = std::max<uint64_t>(end, uint64_t{u32(rec + 8)} + u32(rec + 12));
    }
    return end > (64u << 20) ? 0 : static_cast<size_t>(end);
  };
  if (u32(p) != 0x74746366) return directory(p);  // not 'ttcf'
  const uint32_t count = u32(p + 8);
  if (count == 0 || count > 64) return 0;
  size_t end = 0;
  for (uint32_t i = 0; i < count; ++i) {
    const uint32_t offset = u32(p + 12 + 4 * i);
    if (offset > (64u << 20)) return 0;
    // In a collection the table offsets count from the start of the whole image, so the end that
    // directory returns needs no correction by the font's own offset. The largest end over the
    // fonts is the extent, and one bad font refuses the collection.
    const size_t one = directory(p + offset);
    if (one == 0) return 0;
    end = std::max(end, one);
  }
  return end;
}

// The glyph state of one text call.
struct Run {
  Bcl2dmContext* c;
  DrawingEngineGc* gc;
  FontClient* cl;
  // Zero for measuring: the glyphs are still fetched and the extents gathered, but nothing is
  // blitted.
  uint32_t draw;
  uint32_t code;
  int32_t penX;
  int32_t baseline;
  // The greatest ink extents above and below the baseline over the glyphs so far. Together they
  // are the height of the block copied from the scratch surface.
  int32_t above, below;
  uint32_t colour;
  // Zero during an effect pass, so that the pen stays put and the glyph itself lands at the same
  // place.
  uint32_t advance;
  // The effect's shift in pixels, positive to the right and downwards.
  int32_t dx, dy;
  // How far the latest glyph's ink reaches past its advance. It is overwritten for each glyph, so
  // at the end it is the last one's and can be added to the pen for the width.
  int32_t overhang;
  // Starts at 0 and can only fall. It records how far the ink would have begun left of the start,
  // which text_call adds to x when it copies the block.
  int32_t minLeft;
  int32_t inkLeft, inkRight;  // the ink's first column and the one after its last, from the run's start
  uint32_t opaque;
  uint32_t blendOver;
  uint32_t engineFormat;
};

// Brings the glyph state back to plain text. draw_code calls it before the effect pass and again
// after it, so that the pass's colour, shift and engine modes do not reach the glyph itself.
void reset_glyph(Run& r, uint32_t opaque) {
  r.colour = r.gc->textColor;
  r.dx = r.dy = 0;
  r.advance = 1;
  fonts::font_set_flags(r.cl, kClearModes);
  fonts::font_set_flags(r.cl, kClearBit13);
  r.blendOver = 0;
  r.opaque = opaque;
}

void render_glyph(Run& r) {
  fonts::FontGlyph* g = nullptr;
  // A code point without a glyph is skipped: nothing is drawn, the pen does not move, and there is
  // nothing to release.
  if (fonts::font_glyph(r.cl, r.code, 4, &g) != fonts::kFontOk || !g) return;
  // If both advances are zero, the linear one is used, rounded from 16.16: 9.5 is 0x98000, and
  // with 0x8000 added it shifts down to 10.
  const int32_t advance = g->advanceX != 0 || g->advanceY != 0 ? g->advanceX : (g->linearAdvanceX + 0x8000) >> 16;
  // With a left bearing of 2, a width of 9 and an advance of 10, the ink reaches one column past
  // the advance.
  r.overhang = std::max(0, g->left + static_cast<int32_t>(g->width) + r.dx - advance);
  r.above = std::max(r.above, g->top - r.dy);
  r.below = std::max(r.below, static_cast<int32_t>(g->height) - g->top + r.dy);
  // Glyphs without pixels, such as a space, move the pen but must not widen the ink range.
  if (g->width > 0 && g->height > 0) {
    r.inkLeft = std::min(r.inkLeft, r.penX + g->left + r.dx);
    r.inkRight = std::max(r.inkRight, r.penX + g->left + static_cast<int32_t>(g->width) + r.dx);
  }
  if (r.draw && g->height > 0) {
    r.minLeft = std::min(r.minLeft, r.penX + g->left + r.dx);
    // Ink left of column 0 would be lost on the target, so the pen is pushed right. With the pen
    // at 0 and a left bearing of -2, minLeft becomes -2, the pen 2 and the ink starts in column 0;
    // the later copy to x - 2 puts it in its place. minLeft has to be taken before the pen moves.
    if (r.penX + g->left < 0) r.penX = -g->left;
    BclGlyphContext ctx{};
    bcl2dmGlyphContext(r.c, &ctx);
    ctx.textColor = bclExpandColor(r.colour, r.engineFormat);
    // The 4 has to match the 4 requested from font_glyph above, since it tells the blit how to
    // read the bits.
    const BclGlyph glyph{g->bits, g->pitch, g->width, g->height, 4};
    glyphBlit(&ctx, &glyph, r.penX + g->left + r.dx, r.baseline - g->top + r.dy, r.opaque, r.blendOver);
  }
  if (r.advance) r.penX += advance;
  fonts::font_glyph_release(r.cl, g);
}

// One code point: its effect pass, then the glyph itself.
void draw_code(Run& r, uint32_t opaque) {
  reset_glyph(r, opaque);
  DrawingEngineGc* gc = r.gc;
  // The effect's shift grows with the size, within 1 to 3 pixels: size 10 gives 1, size 24 gives
  // 2, and from 36 on it stays at 3.
  const int32_t o = std::clamp(static_cast<int32_t>(gc->fontSize / 12), 1, 3);
  bool pass = true;
  uint32_t pass_colour = gc->effectColorA;
  uint32_t mode = 0;
  // The pass draws the glyph once in an effect colour before the text colour goes over it. Effect
  // 1 shifts it up and left, 2, 3 and 8 down and right, 7 down and left, and 4 widens it in place.
  // Effects 3, 7 and 8 take the second colour, the others the first. Any other value has no pass.
  switch (gc->effect) {
    case 1: r.dx = -o, r.dy = -o; break;
    case 2: r.dx = o, r.dy = o; break;
    case 3:
    case 8: r.dx = o, r.dy = o, pass_colour = gc->effectColorB; break;
    case 7: r.dx = -o, r.dy = o, pass_colour = gc->effectColorB; break;
    case 4: mode = fonts::kFontExpand; break;
    default: pass = false; break;
  }
  if (pass) {
    r.colour = pass_colour;
    r.advance = 0;
    if (mode) fonts::font_set_flags(r.cl, mode);
    // The background colour is replaced by the effect colour while the pass is drawn and must be
    // put back at once, because the context keeps it beyond this call.
    const uint32_t back = r.c->backColor;
    r.c->backColor = pass_colour;
    render_glyph(r);
    r.c->backColor = back;
    reset_glyph(r, opaque);
    // The glyph now lies over the effect's pixels. It is drawn blended and not opaque, since an
    // opaque cell would wipe out the effect around it.
    r.blendOver = 1;
    r.opaque = 0;
  }
  // The engine's own modes of effects 5 and 6 for the glyph itself.
  if (gc->effect == 5) fonts::font_set_flags(r.cl, fonts::kFontEmbolden);
  if (gc->effect == 6) fonts::font_set_flags(r.cl, fonts::kFontOutline);
  render_glyph(r);
}

// Fills the scratch surface's first width x height pixels with the engine in its default state.
void clear_scratch_block(Bcl2dmContext* c, uint32_t colour, int32_t width, int32_t height) {
  // The default state comes first so that a clip or blend of the context cannot touch the fill. At
  // the end the destination goes back to the draw surface and the context's state is applied
  // again. The callers save and restore the clip fields themselves.
  bcl2dmResetState(c);
  const Bcl2dmSurfaceDesc d = bcl2dmEngineDesc(c->scratchSurface);
  bcl2dmSetDestination(c->engine, &d);
  bcl2dmSetFillColor(c->engine, colour);
  const Bcl2dmRect r{0, 0, width, height};
  // If the command buffer has no room, it is flushed and the fill is issued once more. A second
  // failure is not reported.
  if (bcl2dmFillRect(c->engine, &r, 1) == kBcl2dmNoBuffer) {
    bcl2dmFlush(c->engine);
    bcl2dmFillRect(c->engine, &r, 1);
  }
  const Bcl2dmSurfaceDesc draw = bcl2dmEngineDesc(c->drawSurface);
  bcl2dmSetDestination(c->engine, &draw);
  bcl2dmApplyState(c);
}

}  // namespace

// May be called repeatedly or with null, because engineReady guards it. The engine has to be read
// out of the client before the pointer is cleared.
void drawingEngineRelease(DrawingEngineGc* gc) {
  if (!gc || !gc->engineReady) return;
  fonts::font_engine_destroy(static_cast<FontClient*>(gc->engine)->engine);
  gc->engine = nullptr;
  gc->engineReady = 0;
}

// ---- Glyph cache ---------------------------------------------------------------------------------

int glyphCacheCreate(BclContext* context) {
  Bcl2dmContext* c = bcl2dmContextOf(context);
  if (!c) return kBclBadContext;
  // An existing cache is kept, so repeated calls are cheap and leave its contents alone.
  if (c->glyphCache) return kBclOk;
  const uint32_t list[] = {kBclGroup, kBclKindColour, kBclFormat, kBclIndexed8, kBclBuffers, 1, kBclEnd};
  uint32_t n = 0;
  BclConfig** configs = bclChooseFormat(list, &n);
  if (!configs) return kBclOutOfMemory;
  const uint32_t attributes[] = {kBclWidth, kGlyphCacheSide, kBclHeight, kGlyphCacheSide, kBclShareable, 0, kBclEnd};
  int result = kBclOk;
  GlyphCacheEntry* tail = nullptr;
  for (uint32_t i = 0; i < kGlyphCacheEntries && result == kBclOk; ++i) {
    auto* e = static_cast<GlyphCacheEntry*>(VyrCore_MemAlloc(sizeof(GlyphCacheEntry)));
    if (!e) {
      result = kBclOutOfMemory;
      break;
    }
    std::memset(e, 0, sizeof *e);
    e->key = kGlyphCacheEmpty;
    // Each entry has two surfaces of the same kind, one for the finished glyph and one as scratch.
    // The second is not tried once the first has failed, and its handle then stays 0 from the
    // memset.
    result = bclCreateSurface(context, configs[0], attributes, &e->glyphHandle);
    if (result == kBclOk) result = bclCreateSurface(context, configs[0], attributes, &e->scratchHandle);
    e->glyphSurface = e->glyphHandle ? bcl::lookup(e->glyphHandle) : nullptr;
    e->scratchSurface = e->scratchHandle ? bcl::lookup(e->scratchHandle) : nullptr;
    // The names only label the video memory.
    if (e->glyphSurface) {
      VyrCore_VideoMemSetName(e->glyphSurface->pixels, i == 0 ? "CreateCacheSurface1" : "CreateCacheSurface3");
    }
    if (e->scratchSurface) {
      VyrCore_VideoMemSetName(e->scratchSurface->pixels, i == 0 ? "CreateCacheSurface2" : "CreateCacheSurface4");
    }
    // Linked even when half made, so that the context's destruction frees it.
    if (tail) {
      tail->next = e;
    } else {
      c->glyphCache = e;
    }
    tail = e;
  }
  bclDestroyFormat(configs);
  if (result != kBclOk) {
    // A failure takes down the whole list, including the entries that were complete, so the
    // context has either a full cache or none. The next pointer is read before the entry is freed,
    // and handles that are 0 are skipped.
    while (GlyphCacheEntry* e = c->glyphCache) {
      c->glyphCache = e->next;
      if (e->glyphHandle) bclDestroySurface(e->glyphHandle);
      if (e->scratchHandle) bclDestroySurface(e->scratchHandle);
      VyrCore_MemFree(e);
    }
  }
  return result;
}

GlyphCacheEntry* glyphCacheLookup(BclContext* context, uint32_t code) {
  Bcl2dmContext* c = bcl2dmContextOf(context);
  if (!c || !c->glyphCache) return nullptr;
  // The colours belong to the key, because the cached pixels were drawn with them: the same code
  // in another colour is a miss.
  auto matches = [c, code](const GlyphCacheEntry* e) {
    return e->key == code && e->color == c->color && e->backColor == c->backColor;
  };
  GlyphCacheEntry* head = c->glyphCache;
  if (matches(head)) return head;
  GlyphCacheEntry* prev = head;
  GlyphCacheEntry* e = head->next;
  // Stops at a match or at the last entry. In both cases the entry is moved to the front, so the
  // list stays ordered by use and a miss reuses the entry unused for longest. With the list A B C
  // D, looking up C gives C A B D, and a code not present gives D A B C.
  for (uint32_t i = 1; e && i < kGlyphCacheEntries - 1 && !matches(e) && e->next; ++i) {
    prev = e;
    e = e->next;
  }
  // A list of one entry has nothing to move, so its head is returned for reuse.
  if (!e) return head;
  prev->next = e->next;
  e->next = head;
  c->glyphCache = e;
  return e;
}

void glyphCacheFlush(BclContext* context) {
  Bcl2dmContext* c = bcl2dmContextOf(context);
  // A context without a cache (no font loaded yet) has nothing to empty.
  if (!c || !c->glyphCache) return;
  uint32_t n = 0;
  // Only the keys are reset; the entries keep their surfaces for reuse. Counting stops at
  // kGlyphCacheEntries, and a list that ends sooner is reported.
  for (GlyphCacheEntry* e = c->glyphCache; e && n < kGlyphCacheEntries; e = e->next, ++n) e->key = kGlyphCacheEmpty;
  if (n < kGlyphCacheEntries) graphics_console("ERROR ran off glyph cache list!!!");
}

// ---- Fonts --------------------------------------------------------------------------------------------

int drawingEngineLoadFont(BclContext* context, const char* path, char** name) {
  auto [c, gc] = gc_of(context);
  if (!c || !gc) return kBclBadContext;
  if (!path || !name) return kBclBadAttribute;
  *name = nullptr;
  if (!gc->engineReady) {
    // Creating the engine sets slant and width override to their defaults, so values set before
    // the first font was loaded do not survive.
    gc->slant = 1;
    gc->widthOverride = 0;
    const int r = create_engine(gc);
    if (r != kBclOk) return r;
  }
  if (!c->glyphCache) {
    const int r = glyphCacheCreate(context);
    if (r != kBclOk) return r;
  }
  // "font<n>" must fit whatever the path's length.
  const size_t size = std::max<size_t>(std::strlen(path) + 4, 16);
  char* buffer = static_cast<char*>(VyrCore_MemAlloc(size));
  if (!buffer) return kBclOutOfMemory;
  // The number goes up even if the registration below fails, so a name is not used twice in a
  // context.
  ++gc->fontCount;
  std::snprintf(buffer, size, "font%u", gc->fontCount);
  FontClient* cl = client(gc);
  const int r = fonts::font_register_file(cl->engine, path, buffer);
  if (r != fonts::kFontOk) {
    VyrCore_MemFree(buffer);
    return r;
  }
  // Selects the font in the engine but leaves gc->fontName alone, so a later drawingEngineSetFont
  // with this name still goes through its full selection.
  fonts::font_select(cl, buffer);
  // Asks for platform 3, encoding 1, the Unicode character map of sfnt fonts. The name is handed
  // out even if this fails, and the caller then owns it until drawingEngineUnloadFont frees it.
  const int charmap = fonts::font_select_charmap(cl, 3, 1);
  *name = buffer;
  return charmap;
}

int drawingEngineLoadFontFromMemory(BclContext* context, const char* name, const void* buffer) {
  auto [c, gc] = gc_of(context);
  if (!c || !gc) return kBclBadContext;
  if (!name || !buffer) return kBclBadAttribute;
  if (!gc->engineReady) {
    gc->slant = 1;
    gc->widthOverride = 0;
    const int r = create_engine(gc);
    if (r != kBclOk) return r;
  }
  // Unlike loading from a path, this neither selects the font nor creates the glyph cache; it
  // registers the image under the caller's own name. An image whose extent cannot be worked out is
  // refused before the engine sees it.
  const size_t size = sfnt_size(buffer);
  if (size == 0) return fonts::kFontBadFormat;
  return fonts::font_register_memory(client(gc)->engine, name, buffer, size);
}

// The name must be the pointer that drawingEngineLoadFont gave out, because it is freed here. It
// is freed even when the engine does not know the font, so the caller must not use it after any
// result but the two early errors.
int drawingEngineUnloadFont(BclContext* context, char* name) {
  auto [c, gc] = gc_of(context);
  if (!c || !gc) return kBclBadContext;
  if (!name) return kBclBadAttribute;
  const int r = gc->engineReady ? fonts::font_unregister(client(gc)->engine, name) : fonts::kFontUnknown;
  // The name goes: the selection must not compare with it any more.
  if (gc->fontName == name) gc->fontName = nullptr;
  VyrCore_MemFree(name);
  return r;
}

int drawingEngineSetFont(BclContext* context, const char* name) {
  auto [c, gc] = gc_of(context);
  if (!c || !gc) return kBclBadContext;
  // Compares addresses, not text. Setting the same pointer again does nothing, even if the style
  // has changed since.
  if (name == gc->fontName) return kBclOk;
  glyphCacheFlush(context);
  gc->fontName = name;
  char engine_name[kEngineNameSize];
  if (gc->fontStyle != 0) {
    // A style other than 0 is appended to the name as a number: "menu" with style 2 selects the
    // font registered as "menu2". Names too long for the buffer are cut off.
    std::snprintf(engine_name, sizeof engine_name, "%s%u", name ? name : "", gc->fontStyle);
  } else {
    std::snprintf(engine_name, sizeof engine_name, "%s", name ? name : "");
  }
  FontClient* cl = client(gc);
  if (!cl || !name || fonts::font_select(cl, engine_name) != fonts::kFontOk ||
      fonts::font_select_charmap(cl, 3, 1) != fonts::kFontOk) {
    graphics_console("vyr2DMDrawString (PVQ) (%s) could not set font\n", engine_name);
    return kBclNotSupported;
  }
  return apply_current_size(gc);
}

int drawingEngineSetFontStyle(BclContext* context, uint32_t style) {
  auto [c, gc] = gc_of(context);
  if (!c || !gc) return kBclBadContext;
  // The style is just stored; it takes part in the next drawingEngineSetFont that gets a different
  // name. Drawing through the scratch surface sets it back to 0.
  gc->fontStyle = style;
  return kBclOk;
}

int drawingEngineGetFontStyle(BclContext* context, uint32_t* style) {
  auto [c, gc] = gc_of(context);
  if (!c || !gc) return kBclBadContext;
  if (!style) return kBclBadAttribute;
  *style = gc->fontStyle;
  return kBclOk;
}

int drawingEngineSetFontSize(BclContext* context, uint32_t size) {
  auto [c, gc] = gc_of(context);
  if (!c || !gc) return kBclBadContext;
  // Cached glyphs hold the old size, so they go when it changes. Setting the same size keeps them
  // but still passes the size to the engine.
  if (size != gc->fontSize) glyphCacheFlush(context);
  gc->fontSize = size;
  return apply_current_size(gc);
}

int drawingEngineSetSlant(BclContext* context, uint32_t factor) {
  auto [c, gc] = gc_of(context);
  if (!c || !gc) return kBclBadContext;
  if (factor != gc->slant) glyphCacheFlush(context);
  gc->slant = factor;
  const int32_t s = static_cast<int32_t>(gc->fontSize);
  // Passes the size as the width here. A width override comes in again when text_call applies the
  // current size before it draws or measures.
  return apply_size(gc, s, static_cast<int32_t>(static_cast<int64_t>(factor) * s * 179 / 10000), s);
}

int drawingEngineSetWidthOverride(BclContext* context, uint32_t width) {
  auto [c, gc] = gc_of(context);
  if (!c || !gc) return kBclBadContext;
  if (width != gc->widthOverride) glyphCacheFlush(context);
  // Not passed to the engine at once: the next font selection, size change or text call applies
  // it. Zero means no override, and the width then follows the size.
  gc->widthOverride = width;
  return kBclOk;
}

int drawingEngineGetWidthOverride(BclContext* context, uint32_t* width) {
  auto [c, gc] = gc_of(context);
  if (!c || !gc) return kBclBadContext;
  if (!width) return kBclBadAttribute;
  *width = gc->widthOverride;
  return kBclOk;
}

static int set_strength(BclContext* context, uint32_t percent, bool first) {
  auto [c, gc] = gc_of(context);
  if (!c || !gc) return kBclBadContext;
  uint32_t& stored = first ? gc->strengthA : gc->strengthB;
  if (percent != stored) glyphCacheFlush(context);
  // The percentage is stored before the range check, so a refused value stays in the settings
  // while the engine keeps its previous strength. The limits allow 50 for the first (32750 of
  // 32768) and 100 for the second (65500 of 65536).
  stored = percent;
  const uint64_t value = uint64_t{percent} * 655;
  FontClient* cl = client(gc);
  if (value > (first ? 0x8000u : 0x10000u)) {
    if (cl) cl->error = fonts::kFontBadStrength;
    return fonts::kFontBadStrength;
  }
  if (cl) (first ? cl->strengthA : cl->strengthB) = static_cast<int32_t>(value);
  return kBclOk;
}
int drawingEngineSetStrengthA(BclContext* context, uint32_t percent) { return set_strength(context, percent, true); }
int drawingEngineSetStrengthB(BclContext* context, uint32_t percent) { return set_strength(context, percent, false); }

int drawingEngineSetEffect(BclContext* context, uint32_t effect) {
  auto [c, gc] = gc_of(context);
  if (!c || !gc) return kBclBadContext;
  // Translates the six codes from kDrawingEffectFirst on into the numbers that draw_code switches
  // on: the fourth, for example, becomes 7. Any other value is stored as it is, which is how 5 and
  // 6 reach the engine's own modes.
  static constexpr uint32_t kStored[6] = {0, 1, 2, 7, 8, 4};
  uint32_t stored = effect;
  uint32_t mode = 0;
  if (effect == 5) mode = fonts::kFontEmbolden;
  if (effect == 6) mode = fonts::kFontOutline;
  if (effect >= kDrawingEffectFirst && effect < kDrawingEffectFirst + 6) stored = kStored[effect - kDrawingEffectFirst];
  if (stored != gc->effect) glyphCacheFlush(context);
  gc->effect = stored;
  if (FontClient* cl = client(gc)) {
    fonts::font_set_flags(cl, kClearModes);
    if (mode) fonts::font_set_flags(cl, mode);
  }
  return kBclOk;
}

int drawingEngineSetEffectColor(BclContext* context, uint32_t which, uint32_t colour) {
  auto [c, gc] = gc_of(context);
  if (!c || !gc) return kBclBadContext;
  if (which > 1) return 1;
  // Effects 1, 2 and 4 draw their pass in the first colour, effects 3, 7 and 8 in the second.
  uint32_t& stored = which == 0 ? gc->effectColorA : gc->effectColorB;
  if (colour != stored) glyphCacheFlush(context);
  stored = colour;
  return kBclOk;
}

int drawingEngineGetFontInfo(BclContext* context, uint32_t* value) {
  auto [c, gc] = gc_of(context);
  if (!c || !gc) return kBclBadContext;
  if (!value) return kBclBadAttribute;
  FontClient* cl = client(gc);
  if (!cl) return fonts::kFontNoFont;
  fonts::FontMetrics m{};
  const int r = fonts::font_metrics(cl, &m);
  // The value is the font's units per em, written only on success.
  if (r == fonts::kFontOk) *value = static_cast<uint32_t>(m.unitsPerEm);
  return r;
}

// ---- Text --------------------------------------------------------------------------------------------

namespace {

int text_call(BclContext* context, int32_t x, int32_t y, const char* string, uint32_t code, uint32_t opaque,
              uint32_t draw, uint32_t* width, uint32_t* height, int32_t* top, DrawingEngineInk* ink) {
  Bcl2dmContext* c = bcl2dmContextOf(context);
  if (!c) {
    graphics_console("drawingEngine: Bad gc");
    return kBclBadContext;
  }
  if (draw) {
    // The surface checks apply to drawing alone; measuring works without a draw surface.
    if (!c->drawSurface) return kBclBadSurface;
    if (c->drawSurface->descriptor->size > kBclEngineSpan) return kBclNotSupported;
  }
  DrawingEngineGc* gc = c->gc;
  if (!gc) return kBclBadContext;
  FontClient* cl = client(gc);
  if (!cl) return fonts::kFontNoFont;
  // An 8-bit target gets its glyphs directly. Other formats are composed on the scratch surface
  // first and copied over in one piece at the end.
  const bool eight = draw && c->drawSurface->descriptor->formatBits == 8;
  if (draw && !eight) {
    if (bclEnsureScratch(context) != kBclOk) {
      graphics_console("DrawingEngine: bad scratch");
      return kBclOutOfMemory;
    }
    const int32_t saved[4] = {c->clipX, c->clipY, c->clipWidth, c->clipHeight};
    const BclSurfaceDescriptor* sd = c->scratchSurface->descriptor;
    // Opaque text starts from the background colour. Otherwise the scratch surface is cleared to
    // white with zero alpha, so that the untouched pixels carry no coverage into the copy.
    const uint32_t colour = opaque ? c->backColor : kTransparentWhite;
    if (string) {
      clear_scratch_block(c, colour, static_cast<int32_t>(sd->width), static_cast<int32_t>(sd->height));
    } else {
      // A single code needs at most a square of kGlyphCacheSide, so clearing the whole scratch
      // surface is spared.
      clear_scratch_block(c, colour, static_cast<int32_t>(std::min(sd->width, kGlyphCacheSide)),
                          static_cast<int32_t>(std::min(sd->height, kGlyphCacheSide)));
    }
    c->clipX = saved[0], c->clipY = saved[1], c->clipWidth = saved[2], c->clipHeight = saved[3];
    gc->fontStyle = 0;
  }
  const uint32_t size = gc->fontSize;
  apply_current_size(gc);  // applied again: an unchanged size keeps the cache
  fonts::FontMetrics m{};
  fonts::font_metrics(cl, &m);
  int32_t ascent = m.ascent, descent = m.descent;
  // An ascent of -1 stands for a missing value: the second pair of metrics is tried, and if that
  // is missing as well the line height becomes 0.
  if (ascent == -1) {
    ascent = m.ascent2, descent = m.descent2;
    if (ascent == -1) ascent = descent = 0;
  }
  const int32_t units = m.unitsPerEm > 0 ? m.unitsPerEm : 1, s = static_cast<int32_t>(size);
  // Scales font units to pixels with half a unit added for rounding: an ascent of 1900 with 2048
  // units per em at size 24 gives (45600 + 1024) / 2048 = 22. Replacing zero units by 1 above
  // keeps the division defined.
  const int32_t line_ascent = (ascent * s + units / 2) / units;
  const int32_t line_descent = std::abs((descent * s + units / 2) / units);

  Run r{};
  // The range starts inside out, so the first glyph with pixels sets both ends. If it is still
  // inside out at the end there was no ink, and both ends are reported as 0.
  r.inkLeft = INT32_MAX;
  r.inkRight = INT32_MIN;
  r.c = c;
  r.gc = gc;
  r.cl = cl;
  r.draw = draw;
  r.engineFormat = draw ? c->drawSurface->descriptor->engineFormat : 6;
  r.penX = eight ? x : 0;
  r.baseline = eight ? s - 2 : s + kScratchBaseline;
  if (string) {
    fonts::font_set_flags(cl, ~fonts::kFontSingleCode);
    // A string that begins with "unicode" is read as hexadecimal code points parted by single
    // spaces: "unicode 41 42" draws A and B. Reading ends at a newline, at an empty token such as
    // two spaces in a row leave, or at a token that is not hexadecimal.
    if (std::strncmp(string, "unicode", 7) == 0) {
      const char* p = string + 7;
      for (;;) {
        if (*p == ' ') ++p;
        const char* end = p;
        while (*end && *end != ' ' && *end != '\n') ++end;
        if (end == p) break;
        char token[16];
        const size_t n = std::min<size_t>(static_cast<size_t>(end - p), sizeof token - 1);
        std::memcpy(token, p, n);
        token[n] = 0;
        unsigned value = 0;
        if (std::sscanf(token, "%x", &value) != 1) break;
        r.code = value;
        draw_code(r, opaque);
        if (*end != ' ') break;
        p = end;
      }
    } else {
      for (const char* p = string; *p && *p != '\n'; ++p) {
        // Each byte is one code from 0 to 255, without any UTF-8 decoding. The cast keeps bytes
        // above 127 from turning negative and becoming huge codes.
        r.code = static_cast<uint8_t>(*p);
        draw_code(r, opaque);
      }
    }
  } else {
    fonts::font_set_flags(cl, fonts::kFontSingleCode);
    r.code = code;
    draw_code(r, opaque);
  }
  // The pen covers the advances, and the last glyph's overhang adds the ink that reaches past
  // them. Negative totals become 0.
  const uint32_t w = static_cast<uint32_t>(std::max(0, r.penX + r.overhang));
  if (width) *width = w;
  // The height is that of the line and depends on font and size alone, whereas top comes from the
  // ink of this text.
  if (height) *height = static_cast<uint32_t>(line_ascent + line_descent);
  if (top) *top = r.above;
  if (ink) {
    const bool inked = r.inkRight > r.inkLeft;
    *ink = DrawingEngineInk{static_cast<int32_t>(w), inked ? r.inkLeft : 0, inked ? r.inkRight : 0, r.above, r.below};
  }

  if (draw && !eight && w > 0 && r.above + r.below > 0) {
    const int32_t saved[4] = {c->clipX, c->clipY, c->clipWidth, c->clipHeight};
    // Copies just the rows with ink. At size 24 with 18 rows above the baseline, the block starts
    // at row 24 + 25 - 18 = 31. It lands with its first row at y, so y is the top of the ink and
    // not the baseline.
    bclBlitFromScratch(context, 0, s + kScratchBaseline - r.above, static_cast<int32_t>(w), r.above + r.below,
                       x + r.minLeft, y, opaque);
    c->clipX = saved[0], c->clipY = saved[1], c->clipWidth = saved[2], c->clipHeight = saved[3];
  }
  return kBclOk;
}

}  // namespace

int drawingEngineDrawText(BclContext* context, int32_t x, int32_t y, const char* string, uint32_t code, uint32_t opaque,
                          uint32_t draw, uint32_t* width, uint32_t* height, int32_t* top) {
  return text_call(context, x, y, string, code, opaque, draw, width, height, top, nullptr);
}

int drawingEngineMeasureInk(BclContext* context, const char* string, uint32_t code, DrawingEngineInk* ink) {
  if (!bcl2dmContextOf(context)) return kBclBadContext;
  if (!ink) return kBclBadAttribute;
  return text_call(context, 0, 0, string, code, 0, 0, nullptr, nullptr, nullptr, ink);
}

int drawingEngineDrawString(BclContext* context, int32_t x, int32_t y, const char* string, uint32_t opaque) {
  // An empty string draws nothing and counts as success, but a bad context is still reported.
  if (!string || !*string) return bcl2dmContextOf(context) ? kBclOk : kBclBadContext;
  return drawingEngineDrawText(context, x, y, string, 0, opaque, 1, nullptr, nullptr, nullptr);
}

int drawingEngineDrawChar(BclContext* context, int32_t x, int32_t y, uint32_t code, uint32_t opaque) {
  return drawingEngineDrawText(context, x, y, nullptr, code, opaque, 1, nullptr, nullptr, nullptr);
}

int drawingEngineMeasureString(BclContext* context, uint32_t* width, uint32_t* height, int32_t* top,
                               const char* string) {
  // A null string is measured as an empty one. Passed on as null, it would make text_call measure
  // code 0 instead.
  return drawingEngineDrawText(context, 0, 0, string ? string : "", 0, 0, 0, width, height, top);
}

int drawingEngineCachedGlyphMetrics(BclContext* context, uint32_t* width, uint32_t* height, int32_t* top,
                                    uint32_t code) {
  Bcl2dmContext* c = bcl2dmContextOf(context);
  if (!c || !c->gc) return kBclBadContext;
  GlyphCacheEntry* e = glyphCacheLookup(context, code);
  if (!e) return kBclBadSurface;
  if (e->key != code) {
    if (!e->glyphSurface || !e->scratchSurface) return kBclBadSurface;
    BclSurfaceObject* draw = c->drawSurface;
    BclSurfaceObject* scratch = c->scratchSurface;
    const int32_t clip[4] = {c->clipX, c->clipY, c->clipWidth, c->clipHeight};
    // The entry's surfaces take the place of the context's own, and the clip is opened to the
    // whole square, so the normal drawing path fills the cache. What was saved above must be put
    // back before returning.
    c->drawSurface = e->glyphSurface;
    c->scratchSurface = e->scratchSurface;
    c->clipX = 0, c->clipY = 0, c->clipWidth = kGlyphCacheSide, c->clipHeight = kGlyphCacheSide;
    const Bcl2dmSurfaceDesc glyph = bcl2dmEngineDesc(e->glyphSurface);
    bcl2dmSetDestination(c->engine, &glyph);
    bcl2dmSetFillColor(c->engine, c->backColor);
    const Bcl2dmRect whole{0, 0, static_cast<int32_t>(kGlyphCacheSide), static_cast<int32_t>(kGlyphCacheSide)};
    // The glyph covers only part of the square, so the rest is first filled with the background
    // colour; the reused entry still holds the pixels of its previous glyph.
    bcl2dmFillRect(c->engine, &whole, 1);
    drawingEngineDrawText(context, 0, 0, nullptr, code, 1, 1, &e->width, &e->height, &e->top);
    e->color = c->color;
    e->backColor = c->backColor;
    e->key = code;
    c->drawSurface = draw;
    c->scratchSurface = scratch;
    c->clipX = clip[0], c->clipY = clip[1], c->clipWidth = clip[2], c->clipHeight = clip[3];
    // The context may have had no draw surface, in which case the engine's destination is cleared
    // rather than left on the cache surface. The state is applied after the clip fields are back,
    // so the engine gets the caller's clip.
    if (draw) {
      const Bcl2dmSurfaceDesc d = bcl2dmEngineDesc(draw);
      bcl2dmSetDestination(c->engine, &d);
    } else {
      bcl2dmSetDestination(c->engine, nullptr);
    }
    bcl2dmApplyState(c);
  }
  if (width) *width = e->width;
  if (height) *height = e->height;
  if (top) *top = e->top;
  return kBclOk;
}
