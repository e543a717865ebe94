// Surfaces on the graphics overlays: which overlay shows a surface, the
// flip of an overlay's source onto another buffer, connecting and showing,
// surface control (display rectangle, planar surfaces, palette use) and
// the palettes of 8-bit surfaces.
#include <cstdio>
#include <cstring>

#include "tvapp/chiplib/display/base/hwl_disp.h"
#include "tvapp/chiplib/display/base/disp_mode_table.h"
#include "tvapp/chiplib/os/os_memory.h"
#include "tvapp/chiplib/overlay/hwl_ovl.h"
#include "tvapp/chiplib/overlay/ovl_api.h"
#include "tvapp/graphics/bcl_internal.h"
#include "tvapp/graphics/graphics_console.h"

namespace {

// Puts surfaces on the chip's two graphics overlays and keeps the shared record of which surface
// each one shows. bclShowOnOverlay sets an overlay up in full, and bclFlipOverlay then swaps in
// another buffer that fits that setup. bclSurfaceControl finds the buffer behind a handle and
// passes each code on to these, to the planar helpers or to the palette helpers. The palettes of
// 8-bit surfaces are kept as records in memory and copied into four shared palette buffers, where
// paletteCurrent names the surface whose entries a buffer holds. Planar mode draws two surfaces
// through overlay 0.
constexpr uint32_t kDisplayComponent = HWL_DISP;
constexpr uint32_t kPlanarLow = 6, kPlanarHigh = 7;
// Indexed by palette buffer: buffers 0 and 1 serve overlays 0 and 1, buffers 2 and 3 the planar
// planes 6 and 7 of overlay 0. The callers of program_palette rely on this pairing.
constexpr uint32_t kPlaneKinds[kBclPaletteBuffers] = {1, 2, 6, 7};  // the palette buffers' planes
constexpr uint32_t kPlanarAlphaMax = 127;

// Any index other than 0 gives the second overlay's bit, so callers must pass only 0 or 1.
uint32_t overlay_bit(int32_t index) { return index == 0 ? kBclStateOverlay0 : kBclStateOverlay1; }

HWL_HANDLE overlay_handle(int32_t index) {
  BclChip* c = bcl::chip0();
  // On a chip with one overlay, index 1 gives null here, which the callers turn into an error or a
  // step left out.
  if (!c || index < 0 || static_cast<uint32_t>(index) >= c->overlayCount) return nullptr;
  return c->overlays[index];
}

HWL_HANDLE display_handle(int32_t index) {
  BclChip* c = bcl::chip0();
  if (!c || index < 0 || static_cast<uint32_t>(index) >= c->displayCount) return nullptr;
  return c->displays[index];
}

int32_t overlay_format(const BclSurfaceDescriptor* d) {
  // Stays negative unless the lookup supplies an overlay format; the callers test for that before
  // they cast it to unsigned.
  int32_t f = -1;
  bclFormatInfo(d->format, nullptr, nullptr, &f, nullptr);
  return f;
}

// A descriptor of this process or of the shared table by its handle.
BclSurfaceDescriptor* descriptor_of(uint32_t handle) {
  if (handle == 0) return nullptr;
  BclSharedGlobal* s = bcl::shared();
  // A shared handle has the shared tag in its top byte and the slot in its low 24 bits, so
  // kBclSharedId + 5 means slot 5. The slot's id must still equal the handle, which turns away
  // handles of surfaces that are gone. The lookup never imports a surface into this process.
  if ((handle & 0xFF000000u) == kBclSharedId && (handle & 0xFFFFFF) < kBclDescriptors) {
    BclSurfaceDescriptor* d = &s->descriptors[handle & 0xFFFFFF];
    return d->id == handle ? d : nullptr;
  }
  // Only private handles need the lists, which other threads may be changing.
  std::lock_guard<std::recursive_mutex> lists(bcl::list_lock());
  BclGlobal* g = bcl::global();
  auto find = [handle](BclSurfaceObject* o) -> BclSurfaceDescriptor* {
    for (; o; o = o->next) {
      if (o->handle == handle) return o->descriptor;
    }
    return nullptr;
  };
  for (BclContext* c = g->contexts; c; c = c->next) {
    if (BclSurfaceDescriptor* d = find(c->surfaces)) return d;
  }
  return find(g->pseudoSurfaces);
}

// The surface is shown on the overlay: marked and recorded; the one shown
// there before loses its mark.
void record_shown(BclSurfaceDescriptor* d, int32_t index) {
  BclSharedGlobal* s = bcl::shared();
  const uint32_t before = s->overlaySurface[index];
  // If A is on overlay 0 and B takes its place, A loses the bit, B gains it and overlaySurface[0]
  // becomes B. Showing A again where it already is skips the unmarking.
  if (before && before != d->id) {
    if (BclSurfaceDescriptor* old = descriptor_of(before)) old->state &= ~overlay_bit(index);
  }
  d->state |= overlay_bit(index);
  s->overlaySurface[index] = d->id;
}

void record_off(BclSurfaceDescriptor* d, int32_t index) {
  BclSharedGlobal* s = bcl::shared();
  d->state &= ~overlay_bit(index);
  // Another surface may have taken the overlay since, and its record must then stay.
  if (s->overlaySurface[index] == d->id) s->overlaySurface[index] = 0;
}

// Loads a 0x607 surface's palette into the plane's palette buffer (unless
// it is the one there) and points the plane at it.
void program_palette(const BclSurfaceDescriptor* d, uint32_t buffer, HWL_HANDLE overlay) {
  const BclPalette* p = bcl::palette_of(d);
  if (d->format != kBclIndexed8 || !p || !overlay) return;
  bcl::load_palette(buffer, p);
  // The plane is pointed at the buffer even when load_palette found the entries already there,
  // because the plane may have been using another buffer.
  HwlOvl_SetCLUTOffset(overlay, kPlaneKinds[buffer], bcl::shared()->paletteOffset[buffer], 1);
}

HWL_RECT rect_of(const uint32_t* r) {
  // The library's rectangles give the horizontal value first, while HWL_RECT takes the vertical
  // one first: {10, 20, 110, 70} becomes {20, 10, 70, 110}. Values are cut to 16 bits.
  return HWL_RECT{static_cast<uint16_t>(r[1]), static_cast<uint16_t>(r[0]), static_cast<uint16_t>(r[3]),
                  static_cast<uint16_t>(r[2])};
}

// The pitch is counted in pixels: 720 pixels of 32 bits make 2880 bytes.
uint32_t pitch_bytes(const BclSurfaceDescriptor* d) { return d->pitch * d->formatBits / 8; }

int planar_on(BclSurfaceDescriptor* d) {
  BclSharedGlobal* s = bcl::shared();
  HWL_HANDLE ov = overlay_handle(0);
  const int32_t f = overlay_format(d);
  if (!ov || f < 0) return kBclNotSupported;
  // The surface on planar plane 7 at its display rectangle.
  const uint32_t own[4] = {0, 0, d->width, d->height};
  // A display rectangle whose last two values are both 0 counts as not set, and the whole surface
  // is used instead.
  const HWL_RECT r7 = rect_of(d->displayRect[2] || d->displayRect[3] ? d->displayRect : own);
  if (HwlOvl_SetPlanarSurface(ov, kPlanarHigh, static_cast<uint32_t>(f), d->videoOffset, pitch_bytes(d)) != 0 ||
      HwlOvl_SetPlanarSurfaceLocation(ov, kPlanarHigh, &r7) != 0) {
    return kBclCannotCreate;
  }
  program_palette(d, 3, ov);
  // The surface shown on overlay 1 on planar plane 6 at the planar rectangle.
  if (BclSurfaceDescriptor* shown = descriptor_of(s->overlaySurface[0])) {
    const int32_t f6 = overlay_format(shown);
    const uint32_t whole[4] = {0, 0, shown->width, shown->height};
    // A last value of 0 means that no planar rectangle was given, which is how initialise_shared
    // leaves it.
    const HWL_RECT r6 = rect_of(s->planarRect[3] ? s->planarRect : whole);
    if (f6 >= 0) {
      HwlOvl_SetPlanarSurface(ov, kPlanarLow, static_cast<uint32_t>(f6), shown->videoOffset, pitch_bytes(shown));
      HwlOvl_SetPlanarSurfaceLocation(ov, kPlanarLow, &r6);
      program_palette(shown, 2, ov);
      HwlOvl_PlanarSurfaceEnable(ov, kPlanarLow, 1);
    }
  }
  HwlOvl_SetPlanarSurfaceAlpha(ov, kPlanarHigh, 1, 1, s->planarAlpha ? kPlanarAlphaMax : 0);
  HwlOvl_PlanarSurfaceEnable(ov, kPlanarHigh, 1);
  // Set only after plane 7 was accepted. From then on flips, planar rectangles and planar alpha
  // act on the planes at once.
  s->planarMode = 1;
  return kBclOk;
}

int planar_off() {
  BclSharedGlobal* s = bcl::shared();
  HWL_HANDLE ov = overlay_handle(0);
  if (!ov) return kBclNotSupported;
  HwlOvl_PlanarSurfaceEnable(ov, kPlanarLow, 0);
  HwlOvl_PlanarSurfaceEnable(ov, kPlanarHigh, 0);
  // Cleared even when no surface is recorded on overlay 0, in which case there is no source to put
  // back.
  s->planarMode = 0;
  // Plane 6 took the overlay's source: the surface it shows gets it back.
  if (BclSurfaceDescriptor* shown = descriptor_of(s->overlaySurface[0])) {
    HwlOvl_SetSrcOffset(ov, shown->videoOffset, 1);
    // Back to buffer 0, which belongs to overlay 0 itself; in planar mode this surface used buffer
    // 2.
    program_palette(shown, 0, ov);
  }
  return kBclOk;
}

int planar_alpha() {
  HWL_HANDLE ov = overlay_handle(0);
  if (!ov) return kBclNotSupported;
  // Sends the stored switch to plane 7. Outside planar mode the switch is only stored, and
  // planar_on applies it later.
  HwlOvl_SetPlanarSurfaceAlpha(ov, kPlanarHigh, 1, 1, bcl::shared()->planarAlpha ? kPlanarAlphaMax : 0);
  return kBclOk;
}

// Surface control 0x3E00017 by the chip's device id.
int overlay_flag(BclSurfaceDescriptor* d, uint32_t value) {
  // Chips with one overlay refuse the value 2. On 0x4873 and 0x4886 a surface that is not 8-bit
  // gets kBclOk with its flag unchanged, and so does any surface on an id not listed, so success
  // does not prove that the value was stored.
  switch (bcl::shared()->deviceId & 0xFFFF) {
    case 0x4845:
    case 0x486A:
    case 0x486B:
    case 0x487B:
      if (value == 2) return kBclNotSupported;
      d->overlayFlag = value;
      return kBclOk;
    case 0x4873:
    case 0x4886:
      if (d->format == kBclIndexed8) d->overlayFlag = value;
      return kBclOk;
    case 0x4855:
    case 0x4865: d->overlayFlag = value; return kBclOk;
    default: return kBclOk;
  }
}

int palette_use(BclSurfaceDescriptor* d, uint32_t value) {
  BclSharedGlobal* s = bcl::shared();
  if (d->format != kBclIndexed8) return kBclNotSupported;
  if (value == 0) {
    // Releases the buffers that hold this surface's palette. The entries stay in them, but other
    // surfaces may now replace them through a flip.
    for (uint32_t i = 0; i < kBclPaletteBuffers; ++i) {
      if (s->paletteCurrent[i] == d->id) s->paletteLoaded[i] = 0;
    }
    return kBclOk;
  }
  const BclPalette* p = bcl::palette_of(d);
  if (!p) return kBclNotSupported;
  for (uint32_t i = 0; i < kBclPaletteBuffers; ++i) {
    // Bits 0x4, 0x8, 0x10 and 0x20 choose buffers 0 to 3, so 0x14 loads buffers 0 and 2.
    if (!(value & (0x4u << i))) continue;
    bcl::load_palette(i, p);
    // Claims the buffer: bclFlipOverlay refuses another surface on that overlay while this is set.
    s->paletteLoaded[i] = 1;
  }
  return kBclOk;
}

// Palette buffers that hold the palette get its entries again.
void reload(const BclPalette* p) {
  BclSharedGlobal* s = bcl::shared();
  for (uint32_t i = 0; i < kBclPaletteBuffers; ++i) {
    if (s->paletteCurrent[i] != p->surface) continue;
    // Copies directly, because load_palette sees the same surface id in the buffer and would skip
    // the changed entries.
    if (uint32_t* buffer = bcl::palette_buffer(i)) std::memcpy(buffer, p->entries, sizeof p->entries);
    // Only buffer 1 belongs to overlay 1; the buffers of both planar planes are set through
    // overlay 0.
    if (HWL_HANDLE ov = overlay_handle(i == 1 ? 1 : 0))
      HwlOvl_SetCLUTOffset(ov, kPlaneKinds[i], s->paletteOffset[i], 1);
  }
}

// Finds the palette record of an 8-bit surface, making an empty one on first use. Null stands for
// an unknown handle, a composite, another format or no memory, and out is written only on success.
BclPalette* palette_for(uint32_t surface, BclSurfaceDescriptor** out) {
  BclSurfaceObject* o = bcl::lookup(surface);
  if (!o || o->composite) return nullptr;
  BclSurfaceDescriptor* d = o->descriptor;
  if (d->format != kBclIndexed8) return nullptr;
  BclPalette* p = bcl::palette_of(d);
  if (!p) {
    p = static_cast<BclPalette*>(VyrCore_MemAlloc(sizeof(BclPalette)));
    if (!p) return nullptr;
    std::memset(p, 0, sizeof *p);
    // The surface id is how the palette buffers recognise whose entries they hold.
    p->surface = d->id;
    bcl::set_palette(d, p);
  }
  *out = d;
  return p;
}

}  // namespace

namespace bcl {

int32_t overlay_index(uint32_t value) {
  switch (value) {
    case kBclOverlay0: return 0;
    case kBclOverlay1: return 1;
    default: return -1;
  }
}

void load_palette(uint32_t buffer, const BclPalette* p) {
  BclSharedGlobal* s = shared();
  if (buffer >= kBclPaletteBuffers || !p) return;
  // Compares surface ids, not entries, so a palette changed in place has to go through reload.
  if (s->paletteCurrent[buffer] == p->surface) return;
  // Copies the whole table, whatever the palette's count says.
  if (uint32_t* b = palette_buffer(buffer)) std::memcpy(b, p->entries, sizeof p->entries);
  s->palettePrevious[buffer] = s->paletteCurrent[buffer];
  s->paletteCurrent[buffer] = p->surface;
}

}  // namespace bcl

// Asks the overlays for their source offset instead of trusting the marks in the descriptor. The
// lower overlay wins when both show the surface, and 0 means neither.
uint32_t bclFindOverlay(BclSurfaceObject* surface) {
  BclChip* c = bcl::chip0();
  if (!surface || !c) return 0;
  for (uint32_t i = 0; i < c->overlayCount && i < 2; ++i) {
    uint32_t offset = 0, pitch = 0;
    if (c->overlays[i] && HwlOvl_GetSrcOffset(c->overlays[i], &offset, &pitch) == 0 &&
        offset == surface->descriptor->videoOffset) {
      return i == 0 ? kBclOverlay0 : kBclOverlay1;
    }
  }
  return 0;
}

// Changes only the source, and if program is set the palette, of an overlay that is already set
// up; it neither connects the overlay nor sets its window. The off values disable an overlay but
// leave it connected.
int bclFlipOverlay(BclSurfaceObject* surface, uint32_t value, uint32_t program) {
  if (!surface || !bcl::shared()) return kBclBadSurface;
  BclSurfaceDescriptor* d = surface->descriptor;
  if (value == (kBclOverlayOff | kBclOverlay0) || value == (kBclOverlayOff | kBclOverlay1) || value == kBclOverlayOff) {
    for (int32_t i = 0; i < 2; ++i) {
      // Plain off acts on the overlays this surface is marked on. Off combined with an overlay
      // acts on that one, whether the surface is marked there or not.
      const bool chosen = value == kBclOverlayOff ? (d->state & overlay_bit(i)) != 0
                                                  : (value & ~kBclOverlayOff) == (i == 0 ? kBclOverlay0 : kBclOverlay1);
      if (!chosen) continue;
      if (HWL_HANDLE ov = overlay_handle(i)) HwlOvl_Enable(ov, 0);
      record_off(d, i);
    }
    return kBclOk;
  }
  const int32_t index = bcl::overlay_index(value);
  if (index < 0) return kBclCannotCreate;
  HWL_HANDLE ov = overlay_handle(index);
  if (!ov) return kBclNotSupported;
  // The overlay must take the surface as it is set up.
  const int32_t format = overlay_format(d);
  uint32_t current = 0;
  uint16_t width = 0, height = 0;
  BclSharedGlobal* s = bcl::shared();
  // The surface must have the format the overlay has now and be at least as large as its source
  // window: a 1280x720 window takes 1280x720 or larger, but not 1279x720. An 8-bit surface needs a
  // palette record, and a palette buffer claimed by another surface blocks the flip.
  if (format < 0 || HwlOvl_GetSrcFormat(ov, &current) != 0 || current != static_cast<uint32_t>(format) ||
      HwlOvl_GetSrcWindowSize(ov, &width, &height) != 0 || d->width < width || d->height < height ||
      (d->format == kBclIndexed8 && !bcl::palette_of(d)) ||
      (s->paletteLoaded[index] && s->paletteCurrent[index] != d->id)) {
    return kBclNotSupported;
  }
  if (HwlOvl_SetSrcOffset(ov, d->videoOffset, 1) != 0) return kBclCannotCreate;
  if (program) program_palette(d, static_cast<uint32_t>(index), ov);
  HwlOvl_Enable(ov, 1);
  // Recorded only after the overlay took the new source, so a refused flip leaves the shared
  // record as it was.
  record_shown(d, index);
  return kBclOk;
}

// Does the full setup: connects the overlay to its display, sets window, format and size, then
// source and palette, and enables it last. Value 0 takes the surface off every overlay it is
// marked on and disconnects those, which a flip does not do.
int bclShowOnOverlay(BclSurfaceObject* surface, uint32_t value) {
  if (!surface || !bcl::shared()) return kBclBadSurface;
  BclSurfaceDescriptor* d = surface->descriptor;
  if (value == 0) {
    for (int32_t i = 0; i < 2; ++i) {
      if (!(d->state & overlay_bit(i))) continue;
      if (HWL_HANDLE ov = overlay_handle(i)) {
        HwlOvl_Enable(ov, 0);
        HwlOvl_Disconnect(ov, kDisplayComponent, display_handle(i));
      }
      record_off(d, i);
    }
    return kBclOk;
  }
  const int32_t index = bcl::overlay_index(value);
  if (index < 0) return kBclCannotCreate;
  HWL_HANDLE ov = overlay_handle(index);
  if (!ov) return -1;
  if (d->format == kBclIndexed8) {
    const BclPalette* p = bcl::palette_of(d);
    // Stricter than a flip, which accepts a palette record that was never filled as a whole.
    if (!p || !p->loaded) return kBclNotSupported;
  }
  const int32_t format = overlay_format(d);
  if (format < 0) return kBclCannotCreate;
  HWL_RECT window{};
  if (d->displayRect[2] || d->displayRect[3]) {
    window = rect_of(d->displayRect);
  } else {
    uint32_t mode = 0;
    if (HwlDisp_GetMode(display_handle(index), &mode) != 0) {
      graphics_console("PMCM Can't Get display mode\n");
      mode = 0;
    }
    const uint32_t word = DispModeWord(mode);
    // The mode word has the width in its low 12 bits and the height in the next 12. The mask drops
    // the lowest 4 bits of the width, so 1366 (0x556) comes out as 1360 (0x550) and is put right
    // in the next statement.
    const uint32_t w = word & 0xFF0;
    window = HWL_RECT{0, 0, static_cast<uint16_t>((word >> 12) & 0xFFF), static_cast<uint16_t>(w == 1360 ? 1366 : w)};
  }
  HwlOvl_Connect(ov, kDisplayComponent, display_handle(index));
  if (HwlOvl_SetDstWindow(ov, &window, 0) != 0) return kBclCannotCreate;
  uint32_t word = 0;
  if (HwlOvl_SetSrcFormat(ov, static_cast<uint32_t>(format), &word) != 0 ||
      HwlOvl_SetSrcWindowSize(ov, static_cast<uint16_t>(d->width), static_cast<uint16_t>(d->height), &word) != 0) {
    return kBclCannotCreate;
  }
  if (HwlOvl_SetSrcOffset(ov, d->videoOffset, 1) != 0) return -1;
  program_palette(d, static_cast<uint32_t>(index), ov);
  HwlOvl_Enable(ov, 1);
  // Reached only when every step above that is checked has succeeded, so the shared record does
  // not name a surface that failed to come up.
  record_shown(d, index);
  return kBclOk;
}

int bclSurfaceControl(uint32_t surface, uint32_t code, uint32_t value) {
  BclSurfaceObject* o = bcl::lookup(surface);
  if (!o) return kBclBadSurface;
  // For a composite this is one of its colour buffers, or null when none qualifies; codes that
  // need a buffer test for that themselves.
  BclSurfaceObject* b = bcl::display_buffer(o);
  BclSharedGlobal* s = bcl::shared();
  switch (code) {
    case kBclCtlUnsupported: return kBclNotSupported;
    case kBclCtlFlip:
      if (!b) return kBclNotSupported;
      // In planar mode a flip only switches plane 7 on or off; which overlay the value names does
      // not matter.
      if (s->planarMode) {
        HWL_HANDLE ov = overlay_handle(0);
        if (!ov) return kBclNotSupported;
        HwlOvl_PlanarSurfaceEnable(ov, kPlanarHigh, (value & kBclOverlayOff) ? 0 : 1);
        return kBclOk;
      }
      return bclFlipOverlay(b, value, 1);
    case kBclCtlShow:
      // A surface without the shown state is left alone, and the caller still gets kBclOk.
      if (!b || !(b->descriptor->state & kBclStateShown)) return kBclOk;
      return bclShowOnOverlay(b, value);
    case kBclCtlDisplayRect: {
      if (!b) return kBclNotSupported;
      // The value carries the address of four 32-bit numbers in this process. They are copied, so
      // the caller may reuse its array afterwards.
      const auto* r = reinterpret_cast<const uint32_t*>(static_cast<uintptr_t>(value));
      if (!r) return kBclBadAttribute;
      std::memcpy(b->descriptor->displayRect, r, sizeof b->descriptor->displayRect);
      // No overlay is touched here; the rectangle is used at the next bclShowOnOverlay or
      // planar_on.
      b->descriptor->displayRectSet = 1;
      return kBclOk;
    }
    case kBclCtlOverlayFlag: return b ? overlay_flag(b->descriptor, value) : kBclNotSupported;
    case kBclCtlPixelFormat: {
      if (!b) return kBclNotSupported;
      if (value != kBclArgb8888 && value != 0x3E0060E) return kBclNotSupported;
      uint32_t bits = 0, engine = 0;
      bclFormatInfo(value == kBclArgb8888 ? kBclArgb8888 : 0x60E, &bits, &engine, nullptr, nullptr);
      // Changes how the engine reads the pixels, not the pixels themselves. The descriptor's
      // format stays, so overlay_format still answers for the format it was created with.
      b->descriptor->formatBits = bits;
      b->descriptor->engineFormat = engine;
      b->descriptor->engine.format = engine;
      return kBclOk;
    }
    case kBclCtlPlanar:
      if (!b) return kBclNotSupported;
      // Switching off acts on overlay 0 as a whole, whichever surface the call names.
      return value == 1 ? planar_on(b->descriptor) : value == 0 ? planar_off() : kBclNotSupported;
    case kBclCtlPlanarRect: {
      if (!b) return kBclNotSupported;
      const auto* r = reinterpret_cast<const uint32_t*>(static_cast<uintptr_t>(value));
      if (!r) return kBclBadAttribute;
      const BclSurfaceDescriptor* d = b->descriptor;
      s->planarRect[0] = r[0];
      s->planarRect[1] = r[1];
      // The last two values are limited to the surface: 1920 asked of a surface 1280 wide is
      // stored as 1280. The first two are stored as given.
      s->planarRect[2] = r[2] < d->width ? r[2] : d->width;
      s->planarRect[3] = r[3] < d->height ? r[3] : d->height;
      if (s->planarMode) {
        if (HWL_HANDLE ov = overlay_handle(0)) {
          const HWL_RECT r6 = rect_of(s->planarRect);
          HwlOvl_SetPlanarSurfaceLocation(ov, kPlanarLow, &r6);
        }
      }
      return kBclOk;
    }
    case kBclCtlPaletteUse: return b ? palette_use(b->descriptor, value) : kBclNotSupported;
    case kBclCtlPlanarAlpha:
      // 1 turns the alpha on and 2 turns it off; 0 is refused, although it is the value stored for
      // off.
      if (value == 1) {
        s->planarAlpha = 1;
      } else if (value == 2) {
        s->planarAlpha = 0;
      } else {
        return kBclNotSupported;
      }
      return s->planarMode ? planar_alpha() : kBclOk;
    // Unknown codes succeed without effect, so kBclOk does not show that a code was understood.
    default: return kBclOk;
  }
}

int bclSetPalette(uint32_t surface, const uint32_t* entries, uint32_t count) {
  if (!entries || count > 256) return kBclBadAttribute;
  BclSurfaceDescriptor* d = nullptr;
  BclPalette* p = palette_for(surface, &d);
  if (!p) return kBclBadSurface;
  p->count = count;
  // Entries beyond count keep their earlier values, or zero in a new record.
  std::memcpy(p->entries, entries, count * sizeof(uint32_t));
  p->loaded = 1;
  // Refreshes only the buffers that already hold this palette. A palette not in any buffer gets
  // there through a show, a flip, planar mode or the palette use code.
  reload(p);
  return kBclOk;
}

int bclSetPaletteRange(uint32_t surface, uint32_t start, uint32_t end, const uint32_t* entries) {
  if (start > 255 || end > 256 || !entries) return kBclBadAttribute;
  BclSurfaceDescriptor* d = nullptr;
  BclPalette* p = palette_for(surface, &d);
  if (!p) return kBclBadSurface;
  // The end is exclusive and the source starts at its own first entry: start 16 and end 20 write
  // entries 16 to 19 from the source's 0 to 3. With start at or past end nothing is written.
  for (uint32_t i = start; i < end; ++i) p->entries[i] = entries[i - start];
  reload(p);
  return kBclOk;
}
