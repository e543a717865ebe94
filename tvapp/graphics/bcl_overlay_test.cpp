// Surfaces on graphics plane 1: connect and show, the flip of the plane's
// source between a composite's two buffers seen on the screen, the flips
// the overlay refuses, surface control, palettes and planar surfaces.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "tvapp/chiplib/display/base/hwl_disp.h"
#include "tvapp/chiplib/overlay/hwl_ovl.h"
#include "tvapp/chiplib/overlay/ovl_api.h"
#include "tvapp/graphics/bcl_2dm_context.h"
#include "tvapp/graphics/bcl_internal.h"
#include "tvapp/graphics/graphics_testing.h"

namespace {

using graphicstest::colour_format;
using graphicstest::GraphicsBoard;
using graphicstest::mixed_colour;
using graphicstest::size_attributes;

// The first test reads a plane window of 1920 x 1080 back under this mode, so a 960 x 540 surface
// is doubled both ways.
constexpr uint32_t kFullHdMode = 51;

// Starts from 0xDEAD so that a failed query doesn't pass for a plausible value. It uses EXPECT,
// not ASSERT, because gtest's fatal assertions need a function returning void.
uint32_t attribute(uint32_t surface, uint32_t code) {
  uint32_t v = 0xDEAD;
  EXPECT_EQ(bclGetSurfaceAttribute(surface, code, &v), 0) << std::hex << code;
  return v;
}

// The low 24 bits of a handle index the shared descriptor table and the top byte is dropped:
// 0x40000033 would reach entry 0x33. The pointer is to the live entry, so a later control call
// shows through it.
BclSurfaceDescriptor* slot(uint32_t handle) { return &bclGetGlobal()->shared->descriptors[handle & 0xFFFFFF]; }

// Scaled for 960 x 540: x = 959 gives red 255 and y = 539 gives green 255, so neither runs into
// the next field. Nearly every position differs from its neighbours some pixels away, which makes
// a shifted picture visible.
uint32_t gradient(uint32_t x, uint32_t y, uint32_t) {
  return 0xFF000000u | (x * 255 / 959) << 16 | (y * 255 / 539) << 8;
}
// Cells of 40 x 30 pixels: (0, 0) gives 0xFFE0C020, (40, 0) gives 0xFF2040E0 and (40, 30) the
// first colour again. Neither is white, so the bar drawn over them stands out.
uint32_t checks(uint32_t x, uint32_t y, uint32_t) { return ((x / 40 + y / 30) & 1) ? 0xFF2040E0u : 0xFFE0C020u; }

class BclOverlayTest : public GraphicsBoard {
 protected:
  // The order matters: the base board comes first, the display gets its mode before library()
  // runs, and plane_ is read from the global state only after that. A fatal failure here keeps
  // gtest from running the test body.
  void SetUp() override {
    GraphicsBoard::SetUp();
    display_ = open_display(1);
    forget_timestamp_timer();
    ASSERT_EQ(HwlDisp_SetMode(display_, kFullHdMode), 0) << console_.text();
    library();
    plane_ = bclGetGlobal()->chips->overlays[0];
  }
  // Asks the overlay layer for the plane's own source instead of trusting the surface descriptors,
  // so the tests can hold the two against each other. The pitch is fetched only because the call
  // returns both.
  uint32_t source_offset() const {
    uint32_t offset = 0, pitch = 0;
    EXPECT_EQ(HwlOvl_GetSrcOffset(plane_, &offset, &pitch), 0);
    return offset;
  }
  // Starts at 9, neither on nor off, so a query that leaves the variable alone fails a comparison
  // with 0 as well as one with 1.
  uint32_t enabled() const {
    uint32_t on = 9;
    EXPECT_EQ(HwlOvl_IsEnabled(plane_, &on), 0);
    return on;
  }
  // A 960 x 540 surface of the format made to be shown (its first colour
  // buffer is the display buffer).
  uint32_t shown(uint32_t format, uint32_t buffers = 1, uint32_t width = 960, uint32_t height = 540) {
    const std::vector<uint32_t> list = buffers > 1 ? mixed_colour(format, buffers) : colour_format(format);
    // Tests that need a surface without the display buffer attribute call new_bcl_surface
    // themselves.
    return new_bcl_surface(nullptr, list, size_attributes(width, height, 1, {kBclDisplayBuffer, 1}));
  }
  // Surface control as on a running display: a flip's register list is
  // taken at a vertical blank.
  static int control(uint32_t surface, uint32_t code, uint32_t value) {
    // No test expects -99, so a control call that never ran cannot be taken for a result.
    int r = -99;
    EXPECT_TRUE(ovltest::with_vblanks([&] { r = bclSurfaceControl(surface, code, value); })) << "stuck";
    return r;
  }
  static int palette(uint32_t surface, const uint32_t* entries, uint32_t count) {
    int r = -99;
    EXPECT_TRUE(ovltest::with_vblanks([&] { r = bclSetPalette(surface, entries, count); })) << "stuck";
    return r;
  }
  // The end is exclusive: start 10 and end 12 take two entries and write indices 10 and 11.
  static int palette_range(uint32_t surface, uint32_t start, uint32_t end, const uint32_t* entries) {
    int r = -99;
    EXPECT_TRUE(ovltest::with_vblanks([&] { r = bclSetPaletteRange(surface, start, end, entries); })) << "stuck";
    return r;
  }
  // Compares the screen with the surface's own pixels, read through its processor pointer; an
  // empty string means they agree. The surface must therefore hold its final contents before the
  // call.
  std::string screen_shows(uint32_t surface, const std::string& name) {
    return graphicstest::screen_differs(file(name), static_cast<const uint32_t*>(bclGetSurfacePointer(surface)),
                                        attribute(surface, kBclWidth), attribute(surface, kBclHeight),
                                        attribute(surface, kBclPitch));
  }

  HWL_HANDLE display_ = nullptr;
  HWL_HANDLE plane_ = nullptr;
};

TEST_F(BclOverlayTest, AFlipBetweenTheCompositesBuffersMovesThePlanesSourceAndTheScreenFollows) {
  const uint32_t k = shown(kBclArgb8888, 2);
  ASSERT_NE(k, 0u);
  // The composite has one handle and each colour buffer gets its own through a sub-surface view.
  // Show is given the composite, the flips below are given the views.
  const uint32_t v0 = bclGetSubSurface(nullptr, k, kBclKindColour, 0);
  const uint32_t v1 = bclGetSubSurface(nullptr, k, kBclKindColour, 1);
  ASSERT_NE(v0, 0u);
  ASSERT_NE(v1, 0u);
  // Buffer 0 by the processor, buffer 1 by the processor and the engine.
  graphicstest::fill(v0, gradient, 0);
  graphicstest::fill(v1, checks, 0);
  BclContext* c = new_context();
  // The engine draws into whatever is bound for drawing, so buffer 1 is bound before the fill and
  // released once it has finished.
  ASSERT_EQ(bclBindSurface(c, v1, kBclBindDraw, 0), 0);
  Bcl2dmState* e = bcl2dmContextOf(c)->engine;
  bcl2dmSetFillColor(e, 0xFFFFFFFF);
  const Bcl2dmRect bar{100, 200, 500, 60};
  ASSERT_EQ(bcl2dmFillRect(e, &bar, 0), 0);
  // Must come before the pixel is read by the processor, or the read could overtake the fill. At
  // (100, 200) the checks gave 100 / 40 + 200 / 30 = 2 + 6, an even sum and so 0xFFE0C020; white
  // there shows that the engine wrote it.
  ASSERT_EQ(bcl2dmFinish(e), 0);
  ASSERT_EQ(bclBindSurface(c, v1, kBclUnbind, 0), 0);
  EXPECT_EQ(graphicstest::pixel(v1, 100, 200), 0xFFFFFFFFu);

  // Connected and shown: the display buffer, buffer 0, on the whole mode.
  ASSERT_EQ(control(k, kBclCtlShow, kBclOverlay0), 0) << console_.text();
  const uint32_t o0 = attribute(v0, kBclVideoOffset), o1 = attribute(v1, kBclVideoOffset);
  EXPECT_EQ(source_offset(), o0);
  EXPECT_EQ(enabled(), 1u);
  HWL_RECT window{};
  ASSERT_EQ(HwlOvl_GetDstWindow(plane_, &window), 0);
  EXPECT_EQ(window.width, 1920);
  EXPECT_EQ(window.height, 1080);
  // The source window keeps the surface's size while the destination covers the mode, so the plane
  // does the scaling.
  uint16_t w = 0, h = 0;
  ASSERT_EQ(HwlOvl_GetSrcWindowSize(plane_, &w, &h), 0);
  EXPECT_EQ(w, 960);
  EXPECT_EQ(h, 540);
  // The marks land on the view of the buffer that is shown, and the exact comparison rules out
  // further state bits.
  EXPECT_EQ(slot(v0)->state, kBclStateDisplay | kBclStateOverlay0);
  // The recorded handle lacks the kBclViewId bits, so they are masked off the view before
  // comparing.
  EXPECT_EQ(bclGetOverlaySurface(), v0 & ~kBclViewId);
  EXPECT_EQ(screen_shows(v0, "before.png"), "") << "buffer 0 on the screen";

  // The flip onto buffer 1: the plane's source moves, the screen shows it.
  ASSERT_EQ(control(v1, kBclCtlFlip, kBclOverlay0), 0) << console_.text();
  EXPECT_EQ(source_offset(), o1);
  EXPECT_NE(o0, o1);
  EXPECT_EQ(slot(v1)->state & kBclStateOverlay0, kBclStateOverlay0);
  EXPECT_EQ(slot(v0)->state & kBclStateOverlay0, 0u) << "buffer 0 is no longer shown";
  EXPECT_EQ(bclGetOverlaySurface(), v1 & ~kBclViewId);
  // Finds the overlay from the surface object, a second way to the answer that must move along
  // with the state marks.
  EXPECT_EQ(bclFindOverlay(bcl::lookup(v1)), kBclOverlay0) << "the plane reads buffer 1";
  EXPECT_EQ(bclFindOverlay(bcl::lookup(v0)), 0u);
  EXPECT_EQ(screen_shows(v1, "after.png"), "") << "buffer 1 on the screen";

  // And back.
  ASSERT_EQ(control(v0, kBclCtlFlip, kBclOverlay0), 0);
  EXPECT_EQ(source_offset(), o0);
  EXPECT_EQ(screen_shows(v0, "back.png"), "");
}

TEST_F(BclOverlayTest, TheOverlayTakesAFlipOnlyAsItIsSetUp) {
  const uint32_t s = shown(kBclArgb8888);
  ASSERT_EQ(control(s, kBclCtlShow, kBclOverlay0), 0);
  // Kept so that the refused flips below can be shown to have left the plane's source alone.
  const uint32_t offset = source_offset();
  // An overlay that has a name but is absent from the chip gives 3074; a value that names no
  // overlay, such as 5, gives 3079.
  EXPECT_EQ(control(s, kBclCtlFlip, kBclOverlay1), 3074) << "the board's chip has one overlay";
  EXPECT_EQ(control(s, kBclCtlFlip, 5), 3079);
  const uint32_t small = new_bcl_surface(nullptr, colour_format(kBclArgb8888), size_attributes(480, 270, 1));
  EXPECT_EQ(control(small, kBclCtlFlip, kBclOverlay0), 3074) << "smaller than the plane's source";
  // Same size as the shown surface, so only the format can be the reason for the refusal.
  const uint32_t other = new_bcl_surface(nullptr, colour_format(0x603), size_attributes(960, 540, 1));
  EXPECT_EQ(control(other, kBclCtlFlip, kBclOverlay0), 3074) << "another source format";
  const uint32_t none = new_bcl_surface(nullptr, colour_format(0x601), size_attributes(960, 540, 1));
  EXPECT_EQ(control(none, kBclCtlFlip, kBclOverlay0), 3074) << "no overlay format";
  EXPECT_EQ(source_offset(), offset) << "nothing moved";
  // Made without the display buffer attribute, and still accepted: a plain surface needs only a
  // matching format and enough size for a flip.
  const uint32_t larger = new_bcl_surface(nullptr, colour_format(kBclArgb8888), size_attributes(1024, 600, 1));
  ASSERT_EQ(control(larger, kBclCtlFlip, kBclOverlay0), 0) << "at least as large";
  EXPECT_EQ(source_offset(), attribute(larger, kBclVideoOffset));
  EXPECT_EQ(slot(s)->state & kBclStateOverlay0, 0u);

  // Off: the plane disabled, mark and record cleared.
  ASSERT_EQ(control(larger, kBclCtlFlip, kBclOverlayOff | kBclOverlay0), 0);
  EXPECT_EQ(enabled(), 0u);
  EXPECT_EQ(slot(larger)->state & kBclStateOverlay0, 0u);
  EXPECT_EQ(bclGetOverlaySurface(), 0u);
  // A flip alone turns the plane on again after an off; no new show is needed.
  ASSERT_EQ(control(larger, kBclCtlFlip, kBclOverlay0), 0);
  EXPECT_EQ(enabled(), 1u);
  // With no overlay named, the marks on the surface decide which planes are switched off.
  ASSERT_EQ(control(larger, kBclCtlFlip, kBclOverlayOff), 0) << "both, as marked";
  EXPECT_EQ(enabled(), 0u);

  // The destroy that spares what an overlay shows.
  ASSERT_EQ(control(larger, kBclCtlFlip, kBclOverlay0), 0);
  EXPECT_EQ(bclDestroyUnshownSurface(larger), 3085);
  // The refused destroy must leave the surface usable, so its width still reads back.
  EXPECT_EQ(attribute(larger, kBclWidth), 1024u);
  EXPECT_EQ(bclDestroyUnshownSurface(small), 0) << "not shown";
  ASSERT_EQ(control(larger, kBclCtlFlip, kBclOverlayOff), 0);
  EXPECT_EQ(bclDestroyUnshownSurface(larger), 0);

  // A composite without a display buffer has nothing to flip or show.
  const uint32_t k = new_bcl_surface(nullptr, mixed_colour(kBclArgb8888, 2), size_attributes(960, 540, 1));
  // The two codes answer differently here: the flip is refused with 3074, while the show succeeds
  // and leaves the plane off.
  EXPECT_EQ(control(k, kBclCtlFlip, kBclOverlay0), 3074);
  EXPECT_EQ(control(k, kBclCtlShow, kBclOverlay0), 0);
  EXPECT_EQ(enabled(), 0u) << "shown nothing";
}

TEST_F(BclOverlayTest, ShowingTakesTheDisplayRectangleOrTheModeAndOffDisconnects) {
  const uint32_t s = shown(kBclArgb8888, 1, 640, 360);
  // Ordered left, top, width, height, as the window read back below shows. The control value
  // carries the array's address, so the array has to exist until the call returns.
  const uint32_t rect[4] = {100, 50, 640, 360};
  ASSERT_EQ(control(s, kBclCtlDisplayRect, static_cast<uint32_t>(reinterpret_cast<uintptr_t>(rect))), 0);
  EXPECT_EQ(slot(s)->displayRectSet, 1u);
  // Show reports the absent overlay as -1, where a flip gives 3074.
  EXPECT_EQ(control(s, kBclCtlShow, kBclOverlay1), -1) << "no second overlay on this chip";
  ASSERT_EQ(control(s, kBclCtlShow, kBclOverlay0), 0);
  HWL_RECT window{};
  ASSERT_EQ(HwlOvl_GetDstWindow(plane_, &window), 0);
  EXPECT_EQ(window.top, 50);
  EXPECT_EQ(window.left, 100);
  EXPECT_EQ(window.height, 360);
  EXPECT_EQ(window.width, 640);
  EXPECT_EQ(record(HWL_OVL_GR0)->out_connected, 1u);
  ASSERT_EQ(control(s, kBclCtlShow, 0), 0);
  EXPECT_EQ(enabled(), 0u);
  EXPECT_EQ(record(HWL_OVL_GR0)->out_connected, 0u) << "disconnected";
  // Only the overlay mark goes; the mark of a display buffer stays, so the surface can be shown
  // again.
  EXPECT_EQ(slot(s)->state, kBclStateDisplay);
  EXPECT_EQ(control(s, kBclCtlShow, 12), 3079) << "no overlay of that value";
  // The value stands for an address here, so 0 is a null rectangle and is refused with 3073.
  const uint32_t bad_rect = 0;
  EXPECT_EQ(control(s, kBclCtlDisplayRect, bad_rect), 3073);
  // A mode of a 1366 x 768 panel (its stored width 1360).
  ASSERT_EQ(control(s, kBclCtlShow, kBclOverlay0), 0);
  // A fresh surface with no display rectangle, unlike s, so the show has to fall back on the
  // mode's size.
  const uint32_t whole = shown(kBclArgb8888, 1, 960, 540);
  // Written straight into the display's state without setting a mode, so the show must look the
  // size up at the time of the call. The window has to come out 1366 wide, not the stored 1360.
  state(1)->mode_index = 95;
  ASSERT_EQ(control(whole, kBclCtlShow, kBclOverlay0), 0);
  ASSERT_EQ(HwlOvl_GetDstWindow(plane_, &window), 0);
  EXPECT_EQ(window.width, 1366);
  EXPECT_EQ(window.height, 768);
}

TEST_F(BclOverlayTest, SurfaceControlCodes) {
  const uint32_t s = shown(kBclArgb8888, 1, 64, 32);
  // A code known to be unsupported is an error, whereas an unknown one on the next line counts as
  // success.
  EXPECT_EQ(control(s, kBclCtlUnsupported, 0), 3074);
  EXPECT_EQ(control(s, 0x3E00099, 0), 0) << "other codes do nothing";
  EXPECT_EQ(control(0x40000033, kBclCtlFlip, 4), 3080);
  // One call has to bring several fields into step: the bit depth, the engine format and the copy
  // in the engine's own record. The engine number follows from a mapping, not from the low digit:
  // 0x60E gives 14 but 0x604 gives 6.
  ASSERT_EQ(control(s, kBclCtlPixelFormat, 0x3E0060E), 0);
  EXPECT_EQ(slot(s)->formatBits, 32u);
  EXPECT_EQ(slot(s)->engineFormat, 14u);
  EXPECT_EQ(slot(s)->engine.format, 14u);
  ASSERT_EQ(control(s, kBclCtlPixelFormat, 0x604), 0);
  EXPECT_EQ(slot(s)->engineFormat, 6u);
  EXPECT_EQ(control(s, kBclCtlPixelFormat, 0x605), 3074);
  // The per-surface flag word by the chip's device id.
  const uint32_t p = new_bcl_surface(nullptr, colour_format(kBclIndexed8), size_attributes(64, 32, 1));
  BclSharedGlobal* g = bclGetGlobal()->shared;
  // The rows depend on their order, since flag is what the surface holds after the row and carries
  // over. For s, value 2 is refused and leaves 0, value 1 stores 1, value 3 on 0x4886 returns 0
  // yet leaves 1, and value 5 on 0x4865 stores 5. For p, 3 is stored and the later refusal keeps
  // it.
  const struct {
    uint32_t device;
    uint32_t surface;
    uint32_t value;
    int result;
    uint32_t flag;
  } cases[] = {
      {0x4884, s, 1, 0, 0}, {0x4845, s, 2, 3074, 0}, {0x4845, s, 1, 0, 1},    {0x4886, s, 3, 0, 1},
      {0x4886, p, 3, 0, 3}, {0x4865, s, 5, 0, 5},    {0x486B, p, 2, 3074, 3},
  };
  for (const auto& k : cases) {
    // Overwriting the id in the shared state lets one board answer as several chips, so it has to
    // be set before each call.
    g->deviceId = k.device;
    EXPECT_EQ(control(k.surface, kBclCtlOverlayFlag, k.value), k.result) << std::hex << k.device;
    EXPECT_EQ(slot(k.surface)->overlayFlag, k.flag) << std::hex << k.device;
  }
  // Without this the calls below would run under 0x486B, the id of the last row.
  g->deviceId = 0x4884;
  ASSERT_EQ(control(s, kBclCtlPlanarAlpha, 1), 0);
  EXPECT_EQ(g->planarAlpha, 1u);
  // Value 2 switches the setting off and is stored as 0; it is not stored as given.
  ASSERT_EQ(control(s, kBclCtlPlanarAlpha, 2), 0);
  EXPECT_EQ(g->planarAlpha, 0u);
  EXPECT_EQ(control(s, kBclCtlPlanarAlpha, 3), 3074);
}

TEST_F(BclOverlayTest, APaletteSurfaceIsShownWithItsPaletteInThePlanesBuffer) {
  const uint32_t s = shown(kBclIndexed8);
  ASSERT_NE(s, 0u);
  // 960 / 128 is 7.5, taken up to 8, and 8 x 128 = 1024.
  EXPECT_EQ(attribute(s, kBclPitch), 1024u) << "rounded to 128 pixels";
  EXPECT_EQ(control(s, kBclCtlShow, kBclOverlay0), 3074) << "no palette yet";
  std::vector<uint32_t> entries(256);
  // All 256 entries differ, so a shifted or partial copy is noticed. Only i = 255 carries past 24
  // bits (0x10100FD), into an alpha bit that is already set.
  for (uint32_t i = 0; i < 256; ++i) entries[i] = 0xFF000000u | i * 0x010203u;
  ASSERT_EQ(palette(s, entries.data(), 256), 0);
  ASSERT_EQ(control(s, kBclCtlShow, kBclOverlay0), 0) << console_.text();
  BclSharedGlobal* g = bclGetGlobal()->shared;
  uint32_t format = 0;
  ASSERT_EQ(HwlOvl_GetSrcFormat(plane_, &format), 0);
  EXPECT_EQ(format, 7u);
  uint32_t clut = 0;
  ASSERT_EQ(HwlOvl_GetCLUTOffset(plane_, 1, &clut), 0);
  // Overlay 0 goes with palette buffer 0: the plane must point at that buffer's offset, and
  // paletteCurrent must name the surface whose entries are in it.
  EXPECT_EQ(clut, g->paletteOffset[0]);
  EXPECT_EQ(g->paletteCurrent[0], s);
  // The processor's view of the same buffer. It is read again after the range update and after the
  // flip, to see what reached the plane and not just the surface's own copy.
  const uint32_t* buffer = bclGetGlobal()->paletteAddress[0];
  ASSERT_NE(buffer, nullptr);
  EXPECT_EQ(std::vector<uint32_t>(buffer, buffer + 256), entries);
  // A range reaches the buffer that holds the palette.
  const uint32_t two[2] = {0xFF112233, 0xFF445566};
  ASSERT_EQ(palette_range(s, 10, 12, two), 0);
  EXPECT_EQ(buffer[10], 0xFF112233u);
  EXPECT_EQ(buffer[11], 0xFF445566u);
  EXPECT_EQ(buffer[12], entries[12]);
  // Valid indices end at 255, so a start of 256 is refused even for an empty range, and so is an
  // end of 257.
  EXPECT_EQ(palette_range(s, 256, 256, two), 3073);
  EXPECT_EQ(palette_range(s, 0, 257, two), 3073);
  EXPECT_EQ(palette(s, entries.data(), 257), 3073);
  const uint32_t argb = new_bcl_surface(nullptr, colour_format(kBclArgb8888), size_attributes(8, 8, 1));
  EXPECT_EQ(palette(argb, entries.data(), 4), 3080) << "not a palette format";
  EXPECT_EQ(control(argb, kBclCtlPaletteUse, 4), 3074);

  // Held through surface control: refused as another surface's flip, and
  // the surface cannot be destroyed meanwhile.
  ASSERT_EQ(control(s, kBclCtlPaletteUse, 0x4 | 0x8), 0);
  EXPECT_EQ(g->paletteLoaded[0], 1u);
  EXPECT_EQ(g->paletteLoaded[1], 1u);
  EXPECT_EQ(g->paletteCurrent[1], s);
  const uint32_t other = new_bcl_surface(nullptr, colour_format(kBclIndexed8), size_attributes(960, 540, 1));
  // Given a palette of its own first, so that the refusal below comes from the hold and not from a
  // missing palette.
  ASSERT_EQ(palette(other, entries.data(), 16), 0);
  EXPECT_EQ(control(other, kBclCtlFlip, kBclOverlay0), 3074) << "the plane's palette is held";
  EXPECT_EQ(bclDestroySurface(s), 3085);
  ASSERT_EQ(control(s, kBclCtlPaletteUse, 0), 0);
  EXPECT_EQ(g->paletteLoaded[0], 0u);
  ASSERT_EQ(control(other, kBclCtlFlip, kBclOverlay0), 0);
  EXPECT_EQ(g->paletteCurrent[0], other) << "its palette loaded with the flip";
  EXPECT_EQ(g->palettePrevious[0], s);
  EXPECT_EQ(buffer[15], entries[15]);
  ASSERT_EQ(bclDestroySurface(s), 0);
  EXPECT_EQ(g->paletteCurrent[1], 0u) << "the buffers forget the palette that went";
}

TEST_F(BclOverlayTest, PlanarModePutsTwoSurfacesOnThePlanarPlanesAndGivesTheSourceBack) {
  const uint32_t back = shown(kBclArgb8888);
  // The planar call further down names only front; back takes part as the surface the overlay is
  // already showing, so it is shown first.
  ASSERT_EQ(control(back, kBclCtlShow, kBclOverlay0), 0);
  const uint32_t front = shown(kBclArgb8888, 1, 320, 180);
  const uint32_t rect[4] = {100, 60, 320, 180};
  ASSERT_EQ(control(front, kBclCtlDisplayRect, static_cast<uint32_t>(reinterpret_cast<uintptr_t>(rect))), 0);
  // The width of 2000 exceeds the surface and is cut to 960, while the height of 100 fits and is
  // kept.
  const uint32_t planar[4] = {0, 0, 2000, 100};
  ASSERT_EQ(control(back, kBclCtlPlanarRect, static_cast<uint32_t>(reinterpret_cast<uintptr_t>(planar))), 0);
  BclSharedGlobal* g = bclGetGlobal()->shared;
  EXPECT_EQ(g->planarRect[2], 960u) << "cut to the surface";
  EXPECT_EQ(g->planarRect[3], 100u);
  // Set before planar mode starts: the value is stored in the shared state and reaches plane 7
  // when the planes come up, where it reads back as 127.
  ASSERT_EQ(control(back, kBclCtlPlanarAlpha, 1), 0);
  ASSERT_EQ(control(front, kBclCtlPlanar, 1), 0) << console_.text();
  EXPECT_EQ(g->planarMode, 1u);
  uint32_t on6 = 0, on7 = 0;
  ASSERT_EQ(HwlOvl_PlanarSurfaceIsEnabled(plane_, 6, &on6), 0);
  ASSERT_EQ(HwlOvl_PlanarSurfaceIsEnabled(plane_, 7, &on7), 0);
  EXPECT_EQ(on6, 1u);
  EXPECT_EQ(on7, 1u);
  HWL_RECT r7{}, r6{};
  // Plane 7 carries front at its display rectangle, hence top 60 and height 180; plane 6 takes the
  // height of 100 from the planar rectangle set through back.
  ASSERT_EQ(HwlOvl_GetPlanarSurfaceLocation(plane_, 7, &r7), 0);
  // (The plane's horizontal fields read back in its own coarser units.)
  EXPECT_EQ(r7.top, 60);
  EXPECT_EQ(r7.height, 180);
  ASSERT_EQ(HwlOvl_GetPlanarSurfaceLocation(plane_, 6, &r6), 0);
  EXPECT_EQ(r6.height, 100);
  uint32_t blend = 0, enable = 0, alpha = 0;
  ASSERT_EQ(HwlOvl_GetPlanarSurfaceAlpha(plane_, 7, &blend, &enable, &alpha), 0);
  EXPECT_EQ(enable, 1u);
  EXPECT_EQ(alpha, 127u) << "the planar alpha is set";
  // In planar mode a flip switches plane 7.
  ASSERT_EQ(control(front, kBclCtlFlip, kBclOverlayOff | kBclOverlay0), 0);
  ASSERT_EQ(HwlOvl_PlanarSurfaceIsEnabled(plane_, 7, &on7), 0);
  EXPECT_EQ(on7, 0u);
  ASSERT_EQ(control(front, kBclCtlFlip, kBclOverlay0), 0);
  ASSERT_EQ(HwlOvl_PlanarSurfaceIsEnabled(plane_, 7, &on7), 0);
  EXPECT_EQ(on7, 1u);
  // Given through back although plane 7 shows front: the setting belongs to the shared state, not
  // to a surface, and in planar mode it takes effect at once.
  ASSERT_EQ(control(back, kBclCtlPlanarAlpha, 2), 0);
  ASSERT_EQ(HwlOvl_GetPlanarSurfaceAlpha(plane_, 7, &blend, &enable, &alpha), 0);
  EXPECT_EQ(alpha, 0u) << "set again in planar mode";
  // Off: both planes go and the overlay shows its surface again.
  ASSERT_EQ(control(front, kBclCtlPlanar, 0), 0);
  EXPECT_EQ(g->planarMode, 0u);
  ASSERT_EQ(HwlOvl_PlanarSurfaceIsEnabled(plane_, 6, &on6), 0);
  ASSERT_EQ(HwlOvl_PlanarSurfaceIsEnabled(plane_, 7, &on7), 0);
  EXPECT_EQ(on6, 0u);
  EXPECT_EQ(on7, 0u);
  // Leaving planar mode must restore the source that back had, without a new show or flip.
  EXPECT_EQ(source_offset(), attribute(back, kBclVideoOffset));
  EXPECT_EQ(control(front, kBclCtlPlanar, 2), 3074);
}

}  // namespace
