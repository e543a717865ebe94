// The composition manager's frame: the render surfaces by their dirty
// rectangles, the caption windows with the restore of their old areas, the
// PIP frame and the ticker band drawn into the back buffer, the frame
// counter in its first pixel, the flip, and the same dirty areas replayed
// into the buffer taken off the screen; and the ticker's control.
#include <algorithm>
#include <array>
#include <cstdio>
#include <cstring>

#include "tvapp/chiplib/os/os_sync.h"
#include "tvapp/chiplib/overlay/hwl_ovl.h"
#include "tvapp/chiplib/overlay/ovl_api.h"
#include "tvapp/graphics/bcl_2dm.h"
#include "tvapp/graphics/bcl_2dm_context.h"
#include "tvapp/graphics/bcl_draw.h"
#include "tvapp/graphics/drawing_engine.h"
#include "tvapp/graphics/graphics_console.h"
#include "tvapp/graphics/pmcm_internal.h"

namespace {

constexpr uint32_t kBlend = 0;  // the blending capability
constexpr uint32_t kTickerChars = 45;
// The text starts 6 pixels below the band's top, and fill_band adds 12 to the text height, which
// leaves 6 pixels below as well: a text 30 pixels high takes rows 55 to 84 of a band that runs
// from row 49 to row 90.
constexpr int32_t kBandTop = 49;
constexpr int32_t kTextTop = 55;
constexpr uint32_t kPipColour = 0xFFAAAAAA;

// The source by its alpha, the destination ignored. A render surface holds the
// GUI port's blend, whose colours are already weighed by their alpha, and the
// engine weighs the alpha channel too: a translucent pixel reaches the back
// buffer at its alpha squared (a panel drawn at 200 covers the video at 157).
void blend_surface(BclContext* c) {
  bclBlendFunc(c, 4, 7);
  bclEnable(c, kBlend);
}
void blend_under(BclContext* c) {  // behind what the destination's alpha already covers
  bclBlendFunc(c, 7, 3);
  bclEnable(c, kBlend);
}

// Copies an area of `source` at the same size into the bound draw surface.
void copy_from(BclContext* c, uint32_t source, int32_t sx, int32_t sy, int32_t w, int32_t h, int32_t dx, int32_t dy) {
  const int bound = bclBindSurface(c, source, kBclBindRead, 0);
  const int copied = bclCopyRect(c, sx, sy, w, h, dx, dy, w, h);
  // Unbound after a failed copy too, so the next source is bound with none left over; the failure
  // is reported and the frame goes on.
  bclBindSurface(c, source, kBclUnbind, 0);
  if (bound != 0 || copied != 0) {
    graphics_console("PMCM copy of surface 0x%lX failed (%d, %d)\n", static_cast<unsigned long>(source), bound, copied);
  }
}

// Runs twice per finished frame, once for each buffer. The first pass leaves the rectangles as
// they are, because the second still has to copy the same areas into the other buffer; only that
// one passes `consume`. A surface without a rectangle list is copied whole in both passes.
void pmcm_ComposeRenderSurfaces(PmcmGlobal& g, bool consume) {
  BclContext* c = g.context;
  for (PmcmSurface* s = g.instances[0].surfaces; s != nullptr; s = s->next) {
    blend_surface(c);
    if (s->dirtyRects != nullptr) {
      for (PmcmDirtyRect* r = s->dirtyRects; r != nullptr; r = r->next) {
        if (r->width != 0 && r->height != 0 && s->copyMode < 2) {
          // Mode 0 puts the area at the surface's own position, mode 1 at the rectangle's
          // coordinates: a rectangle at (100, 50) of a surface at (0, 0) lands at (0, 0) in mode 0
          // and at (100, 50) in mode 1. Higher modes copy nothing, but their flags and rectangles
          // are still cleared below.
          const int32_t dx = static_cast<int32_t>(s->copyMode == 0 ? s->x : r->x);
          const int32_t dy = static_cast<int32_t>(s->copyMode == 0 ? s->y : r->y);
          copy_from(c, s->surface, static_cast<int32_t>(r->x), static_cast<int32_t>(r->y),
                    static_cast<int32_t>(r->width), static_cast<int32_t>(r->height), dx, dy);
        }
        s->dirty = 0;
        // An empty rectangle is skipped by the test above, so the node can stay in its owner's
        // list until it is filled again.
        if (consume) r->width = r->height = 0;
      }
    } else {
      if (s->copyMode < 2 && s->width != 0 && s->height != 0) {
        bclSetColor(c, 0);
        copy_from(c, s->surface, 0, 0, static_cast<int32_t>(s->width), static_cast<int32_t>(s->height),
                  static_cast<int32_t>(s->x), static_cast<int32_t>(s->y));
      }
      s->dirty = 0;
    }
    bclDisable(c, kBlend);
  }
}

// Works in two steps: the GUI is put back where this buffer last held captions, then the enabled
// windows are drawn and their areas noted for the next time this buffer is the back one. The areas
// are kept per buffer because the two buffers hold different frames.
void pmcm_ComposeCaptionWindows(PmcmGlobal& g) {
  BclContext* c = g.context;
  PmcmInstance& in = g.instances[0];
  const uint32_t back = pmcm_back(g);
  const PmcmSurface* gui = in.surfaces;
  if (gui != nullptr) {
    bclBindSurface(c, gui->surface, kBclBindRead, 0);
    for (auto& rects : in.captionRects) {
      PmcmRect& r = rects[back];
      if (r.width == 0 || r.height == 0) continue;
      blend_surface(c);
      bclCopyRect(c, static_cast<int32_t>(r.x), static_cast<int32_t>(r.y), static_cast<int32_t>(r.width),
                  static_cast<int32_t>(r.height), static_cast<int32_t>(r.x), static_cast<int32_t>(r.y),
                  static_cast<int32_t>(r.width), static_cast<int32_t>(r.height));
      bclDisable(c, kBlend);
      // Emptied once restored; a window that is still enabled enters its area again below.
      r = {};
    }
    bclBindSurface(c, gui->surface, kBclUnbind, 0);
  } else {
    // With no GUI surface to restore from, the whole buffer is cleared, which removes old captions
    // wherever they were.
    bclClear(c, 0);
  }

  VyrCore_MutexLock(g.captionEnvLock, -1);
  uint32_t i = 0;
  // Windows that are disabled or have no area do not use up an entry, so the limit of eight counts
  // drawn windows only.
  for (PmcmEnvNode* n = in.environment; n != nullptr && i < kPmcmCaptionRects; n = n->next) {
    if (!n->enabled || n->area == nullptr || n->area->width == 0 || n->area->height == 0) continue;
    const PmcmEnvArea& a = *n->area;
    const int32_t x = static_cast<int32_t>(n->x), y = static_cast<int32_t>(n->y);
    const int32_t w = static_cast<int32_t>(a.width), h = static_cast<int32_t>(a.height);
    // A plain copy, with blending off, gives the buffer the GUI's own alpha here. The caption
    // blended next shows only as far as that alpha leaves room: an opaque GUI pixel hides it, a
    // clear one lets it through.
    if (gui != nullptr) copy_from(c, gui->surface, x, y, w, h, x, y);
    blend_under(c);
    n->dirty = 0;
    copy_from(c, n->surface, static_cast<int32_t>(a.srcX), static_cast<int32_t>(a.srcY), w, h, x, y);
    in.captionRects[i][back] = {a.width, a.height, n->x, n->y};
    ++i;
    if (n->drawnEvent != 0) VyrCore_EventSet(n->drawnEvent);
    bclDisable(c, kBlend);
  }
  VyrCore_MutexUnlock(g.captionEnvLock);
}

// The lines lie just outside the PIP area and are blended under the GUI, so an opaque menu covers
// them. The rectangle is noted for this buffer first, since pmcm_RestorePipFrame needs it to wipe
// the lines when the buffer comes off the screen.
void pmcm_DrawPipFrame(PmcmGlobal& g) {
  if (!g.pipOn) return;
  PmcmFrameRect f{};
  if (!pmcm_PipFrameRect(g, &f)) return;
  g.pipFrame[pmcm_back(g)] = f;
  BclContext* c = g.context;
  blend_under(c);
  bclSetColor(c, kPipColour);
  bclLineStipple(c, 0xFFFFFFFF);
  bclLineWidth(c, 2);
  const int32_t x = f.x, y = f.y, w = f.width, h = f.height;
  bclDrawLine(c, x - 1, y + 1, x - 1, y + h);
  bclDrawLine(c, x - 1, y + h - 1, x + w - 1, y + h - 1);
  bclDrawLine(c, x + w - 1, y - 1, x + w - 1, y + h + 1);
  bclDrawLine(c, x - 1, y - 1, x + w - 1, y - 1);
  bclDisable(c, kBlend);
}

// Copies the GUI over the area of the frame last drawn into this buffer, widened by 2 pixels on
// each side for the lines: x 100 and width 200 give columns 98 to 301. Near the left or top edge
// the start is held at 0, and the size is cut where it would pass the OSD's far edge.
void pmcm_RestorePipFrame(PmcmGlobal& g) {
  const PmcmFrameRect& f = g.pipFrame[pmcm_back(g)];
  const int32_t x0 = f.x >= 3 ? f.x - 2 : 0, y0 = f.y >= 3 ? f.y - 2 : 0;
  const int32_t w = x0 + f.width + 4 > g.osdWidth ? g.osdWidth - x0 : f.width + 4;
  const int32_t h = y0 + f.height + 4 > g.osdHeight ? g.osdHeight - y0 : f.height + 4;
  const PmcmSurface* gui = g.instances[0].surfaces;
  if (gui == nullptr) return;
  BclContext* c = g.context;
  bclBindSurface(c, gui->surface, kBclBindRead, 0);
  blend_surface(c);
  bclCopyRect(c, x0, y0, w, h, x0, y0, w, h);
  bclDisable(c, kBlend);
  bclBindSurface(c, gui->surface, kBclUnbind, 0);
}

void fill_band(PmcmGlobal& g, uint32_t colour) {
  bclSetColor(g.context, colour);
  bclFillRect(g.context, 0, kBandTop, g.osdWidth, static_cast<int32_t>(g.tickerTextHeight) + 12);
}

void pmcm_ClearTickerBand(PmcmGlobal& g) { fill_band(g, 0); }

// Renders the 45 characters that begin at the left edge of the screen. The scrolled distance is
// split into whole characters, which move charOffset, and a rest in pixels, which the caller
// scrolls on from: with 22 pixels per character, a tickerSrcX of 40 moves one character on and
// leaves 18. At the start tickerSrcX is 0 and nothing moves.
void pmcm_RenderTickerText(PmcmGlobal& g) {
  const uint32_t length = static_cast<uint32_t>(std::strlen(g.tickerText));
  const uint32_t q = g.tickerSrcX / g.tickerCharStep, r = g.tickerSrcX % g.tickerCharStep;
  g.charOffset += q;
  g.pixelRemainder = static_cast<uint16_t>(r);
  // The text's first character has come round to the left edge again, which counts as one pass of
  // a long text.
  if (length != 0 && g.charOffset >= length) {
    ++g.tickerPasses;
    g.charOffset -= length;
  }
  char window[kTickerChars + 1] = {};
  pmcm_TickerWindow(g.tickerText, g.charOffset, window);
  BclContext* c = g.context;
  const uint32_t back = g.buffers[pmcm_back(g)];
  // The back buffer is the draw surface during a frame, so it gives way to the ticker's surface
  // here and must be bound again before returning, or the rest of the frame would go into the
  // ticker's surface.
  bclBindSurface(c, back, kBclUnbind, 0);
  bclBindSurface(c, g.tickerSurface, kBclBindDraw, 0);
  bclClear(c, 0xFF000000);
  bclSetColor(c, 0xFFFFFFFF);
  bclSetBackColor(c, 0xFF000000);
  drawingEngineDrawString(c, 0, 0, window, 1);
  bclBindSurface(c, g.tickerSurface, kBclUnbind, 0);
  bclBindSurface(c, back, kBclBindDraw, 0);
}

// Carries out the state requests of PMCM_Scroll inside the frame, so the ticker's surface is
// rendered, used and destroyed under compLock. While the ticker runs, each frame moves it one step
// and redraws the whole band, as the text's old position has to go.
void pmcm_ScrollTicker(PmcmGlobal& g) {
  uint32_t state = pmcm_load(g.tickerState);
  if (state == kTickerIdle) return;
  if (state == kTickerStart) {
    pmcm_RenderTickerText(g);
    pmcm_store(g.tickerState, kTickerRunning);
    state = kTickerRunning;
  }
  // After a request to finish, the ticker runs on until a pass has been counted; if one already
  // has, it ends with this frame.
  if (state == kTickerStopNow || (state == kTickerStopAfterPass && g.tickerPasses != 0)) {
    pmcm_store(g.tickerState, kTickerIdle);
    pmcm_ClearTickerBand(g);
    if (g.tickerSurface != 0) bclDestroySurface(g.tickerSurface);
    g.tickerSurface = 0;
    return;
  }
  pmcm_TickerAdvance(g);
  BclContext* c = g.context;
  fill_band(g, 0xFF000000);
  if (g.tickerCopyWidth > 0) {
    copy_from(c, g.tickerSurface, static_cast<int32_t>(g.tickerSrcX), static_cast<int32_t>(g.tickerSrcY),
              g.tickerCopyWidth, static_cast<int32_t>(g.tickerTextHeight), g.tickerDstX, kTextTop);
  }
  // A long text is only rendered 45 characters at a time. When the rest of the rendered window no
  // longer fills the screen, the next window is rendered from the character at the left edge, and
  // the source starts at the pixel remainder so the text does not jump. With a window of 1000
  // pixels on a 960-pixel OSD this happens once tickerSrcX reaches 40.
  if (std::strlen(g.tickerText) > kTickerChars && g.tickerSrcX + g.osdWidth >= g.tickerTextWidth) {
    pmcm_RenderTickerText(g);
    g.tickerCopyWidth = g.osdWidth;
    g.tickerDstX = 0;
    g.tickerSrcX = g.pixelRemainder;
  }
}

}  // namespace

// `window` is zeroed over all 46 bytes and at most 45 are filled, so it ends in a null. An offset
// past the end wraps round, and an empty text returns before the modulo could divide by zero. For
// a text of 50 characters and offset 40, the last 10 come first and then 35 from the start.
void pmcm_TickerWindow(const char* text, uint32_t offset, char* window) {
  const uint32_t length = static_cast<uint32_t>(std::strlen(text));
  std::memset(window, 0, kTickerChars + 1);
  if (length == 0) return;
  offset %= length;
  uint32_t n = std::min(length - offset, kTickerChars);
  std::memcpy(window, text + offset, n);
  // A text longer than the window goes on from its start (it repeats).
  while (length > kTickerChars && n < kTickerChars) {
    const uint32_t more = std::min(length, kTickerChars - n);
    std::memcpy(window + n, text, more);
    n += more;
  }
}

// Scales the PIP window from main window to OSD pixels. With a main window 1920 wide and an OSD of
// 960, left 1440 and width 480 become x 720 and width 240; as 720 + 240 reaches the edge, the
// width is cut to 960 - 720 - 2 = 238.
bool pmcm_PipFrameRect(const PmcmGlobal& g, PmcmFrameRect* frame) {
  const uint32_t main_w = g.primaryRect.width, main_h = g.primaryRect.height;
  if (main_w == 0 || main_h == 0) return false;  // no main window to map the PIP window by
  uint32_t x = g.pipRect.left * g.osdWidth / main_w;
  uint32_t y = g.pipRect.top * g.osdHeight / main_h;
  // The frame's left and top lines are drawn at x - 1 and y - 1, which must not fall below 0.
  if (x == 0) x = 1;
  if (y == 0) y = 1;
  uint32_t w = g.pipRect.width * g.osdWidth / main_w;
  uint32_t h = g.pipRect.height * g.osdHeight / main_h;
  if (!(x + w < g.osdWidth)) w = g.osdWidth > x + 2 ? g.osdWidth - x - 2 : 0;
  if (!(y + h < g.osdHeight)) h = g.osdHeight > y + 2 ? g.osdHeight - y - 2 : 0;
  *frame = {static_cast<uint16_t>(y), static_cast<uint16_t>(x), static_cast<uint16_t>(w), static_cast<uint16_t>(h)};
  return true;
}

// First the text slides left from a quarter of the screen: on a 960-pixel OSD with step 5,
// tickerDstX goes from 240 to 0 in 48 frames while the visible width grows. After that the source
// moves instead. Once the source plus the visible width would pass the text's end, the width
// shrinks by a step per frame, and at 0 the pass is counted and the text comes in again at the
// quarter.
void pmcm_TickerAdvance(PmcmGlobal& g) {
  const int32_t step = g.tickerStep;
  if (g.tickerDstX - step >= 0) {
    g.tickerDstX = static_cast<int16_t>(g.tickerDstX - step);
    g.tickerCopyWidth = std::min<int32_t>(g.tickerCopyWidth + step, g.tickerTextWidth);
    return;
  }
  if (static_cast<int32_t>(g.tickerSrcX) + step + g.tickerCopyWidth > g.tickerTextWidth) g.tickerCopyWidth -= step;
  if (g.tickerCopyWidth <= 0) {
    g.tickerSrcX = 0;
    g.tickerCopyWidth = g.osdWidth - g.osdWidth / 4;
    g.tickerDstX = static_cast<int16_t>(g.osdWidth / 4);
    ++g.tickerPasses;
  } else {
    g.tickerSrcX += static_cast<uint32_t>(step);
    g.tickerDstX = 0;
  }
}

void ComposeEnvironments() {
  PmcmGlobal& g = pmcm_global();
  BclContext* c = g.context;
  if (c == nullptr) return;
  PmcmInstance& in = g.instances[0];
  uint32_t back = g.buffers[pmcm_back(g)];
  bclBindSurface(c, back, kBclBindDraw, 0);
  VyrCore_MutexLock(g.surfaceLock, -1);
  // The surfaces whose dirty flag the first pass takes: a frame the engine
  // does not finish gives it back.
  std::array<PmcmSurface*, kPmcmSlots> taken{};
  size_t count = 0;
  for (PmcmSurface* s = in.surfaces; s != nullptr && count < taken.size(); s = s->next) {
    if (s->dirty != 0) taken[count++] = s;
  }
  // The GUI goes first because captions and PIP lines are blended behind the alpha it leaves; the
  // ticker band comes last and covers what is there.
  pmcm_ComposeRenderSurfaces(g, false);
  pmcm_ComposeCaptionWindows(g);
  pmcm_DrawPipFrame(g);
  pmcm_ScrollTicker(g);

  // Blending has to be off for the counter to arrive unchanged in the pixel that is read back
  // below. Its 24 bits also leave the pixel's alpha byte at 0; after 0xFFFFFF it starts again at
  // 0.
  bclDisable(c, kBlend);
  g.frameCounter = g.frameCounter + 1 > 0xFFFFFF ? 0 : g.frameCounter + 1;
  bclSetColor(c, g.frameCounter);
  bclFillRect(c, 0, 0, 1, 1);
  bclBindSurface(c, back, kBclUnbind, 0);

  // The engine has drawn the frame once the counter is in the first pixel:
  // waited for by a fence with a time-out, so a stuck engine cannot keep the
  // locks for ever. An unfinished frame is not shown: its surfaces are dirty
  // again, their dirty areas stay, and the next frame is asked for, since
  // nothing else may draw (and refresh) for a long time.
  uint32_t offset = 0, address = 0;
  bclGetSurfaceAttribute(back, kBclVideoOffset, &offset);
  bclGetSurfaceAttribute(back, kBclCpuAddress, &address);
  const int finished = bcl2dmFinish(bcl2dmContextOf(c)->engine);
  const volatile uint32_t* first = reinterpret_cast<const volatile uint32_t*>(static_cast<uintptr_t>(address));
  if (finished != 0 || first == nullptr || (*first & 0xFFFFFF) != g.frameCounter) {
    graphics_console("PMCM frame %lu not drawn by the 2D engine (%d), not shown\n",
                     static_cast<unsigned long>(g.frameCounter), finished);
    for (size_t i = 0; i < count; ++i) taken[i]->dirty = 1;
    // Returning before frontIndex changes leaves the same buffer as the back buffer, so the retry
    // draws over the unfinished frame.
    pmcm_store(g.frameUndrawn, 1);
    VyrCore_MutexUnlock(g.surfaceLock);
    return;
  }
  pmcm_store(g.frameUndrawn, 0);

  if (const int r = HwlOvl_SetSrcOffset(g.overlay, offset, 1); r != 0) {
    graphics_console("\nHwlOvl_SetSrcOffset() returned an error = 0x%X line %d of %s\n", static_cast<unsigned>(r), 270,
                     "ComposeEnvironments");
  }
  // The head of the list is the surface of highest priority, and it alone decides whether the
  // plane is enabled here.
  if (in.surfaces != nullptr && in.surfaces->visible == 1) {
    if (const int r = HwlOvl_Enable(g.overlay, 1); r != 0) {
      graphics_console("\nHwlOvl_Enable() returned an error = 0x%X line %d of %s\n", static_cast<unsigned>(r), 281,
                       "ComposeEnvironments");
    }
  }

  // From here pmcm_back names the buffer that was on the screen. It gets the areas the shown frame
  // got, so that the next frame can again copy only what has changed.
  g.frontIndex = g.frontIndex ? 0 : 1;
  back = g.buffers[pmcm_back(g)];
  bclBindSurface(c, back, kBclBindDraw, 0);
  pmcm_ComposeRenderSurfaces(g, true);
  pmcm_RestorePipFrame(g);
  // While the ticker is active either buffer may hold a band. On the frame that ends it,
  // pmcm_ScrollTicker has cleared the buffer now shown, and this clears the other. The state is
  // read again afterwards, since a new start may have been stored meanwhile.
  if (pmcm_load(g.tickerState) != kTickerIdle) {
    g.bandFlag = 1;
  } else if (g.bandFlag) {
    pmcm_ClearTickerBand(g);
    g.bandFlag = pmcm_load(g.tickerState) != kTickerIdle ? 1 : 0;
  }
  bclBindSurface(c, back, kBclUnbind, 0);
  VyrCore_MutexUnlock(g.surfaceLock);
}

// ---- The ticker's control ------------------------------------------------------------

namespace {

// Returns once a frame has set the ticker idle, so the caller must not hold compLock, which that
// frame needs. The request is stored again in each round because pmcm_ScrollTicker may write
// kTickerRunning over it while starting.
void ticker_stop(PmcmGlobal& g, uint32_t request) {
  pmcm_wait_while_paused();
  while (pmcm_load(g.tickerState) != kTickerIdle) {
    pmcm_store(g.tickerState, request);
    VyrCore_EventSet(g.refreshEvent);
    VyrCore_Sleep(33);
  }
}

}  // namespace

int32_t PMCM_Scroll(uint32_t /*handle*/, uint32_t mode, const char* text) {
  PmcmGlobal& g = pmcm_global();
  if (g.userCount == 0) return 0;
  if (mode != PMCM_SCROLL) {
    ticker_stop(g, mode == PMCM_SCROLL_FINISH ? kTickerStopAfterPass : kTickerStopNow);
    return 0;
  }
  if (text == nullptr) return PMCM_REFUSED;
  if (pmcm_load(g.tickerState) == kTickerRunning) ticker_stop(g, kTickerStopNow);

  // The context is the frame's too: measured and made under compLock.
  VyrCore_MutexLock(g.compLock, -1);
  g.tickerWindow = {};
  std::strncpy(g.tickerWindow.data(), text, kTickerChars);
  g.charOffset = 0;
  uint32_t w = 0, h = 0;
  int32_t top = 0;
  drawingEngineMeasureString(g.context, &w, &h, &top, g.tickerWindow.data());
  // An existing surface is kept only if it is larger than the text in both directions. New ones
  // get 2 pixels more in width and 33 more in height, so the same text fits again.
  if (g.tickerSurface != 0) {
    uint32_t sw = 0, sh = 0;
    bclGetSurfaceAttribute(g.tickerSurface, kBclWidth, &sw);
    bclGetSurfaceAttribute(g.tickerSurface, kBclHeight, &sh);
    if (!(h < sh && w < sw)) {
      bclDestroySurface(g.tickerSurface);
      g.tickerSurface = 0;
    }
  }
  if (g.tickerSurface == 0) {
    const uint32_t format[] = {kBclSearch,   0,           kBclGroup, kBclKindColour, kBclFormat,
                               kBclArgb8888, kBclBuffers, 1,         kBclEnd};
    uint32_t count = 0;
    BclConfig** configs = bclChooseFormat(format, &count);
    const uint32_t attributes[] = {kBclHeight,        h + 33, kBclWidth, w + 2, kBclShareable, 0,
                                   kBclDisplayBuffer, 0,      kBclEnd};
    if (configs != nullptr && count != 0) bclCreateSurface(g.context, configs[0], attributes, &g.tickerSurface);
    if (configs != nullptr) bclDestroyFormat(configs);
  }
  if (g.tickerSurface == 0) {
    VyrCore_MutexUnlock(g.compLock);
    graphics_console("PMCM_Scroll surface failed");
    return 0;
  }
  g.tickerTextWidth = static_cast<uint16_t>(w);
  // Only the pointer is kept, and the frames read the text through it: the caller's string has to
  // stay valid and unchanged until the ticker is idle.
  g.tickerText = text;
  g.tickerCopyWidth = g.osdWidth - g.osdWidth / 4;
  g.tickerTextHeight = h;
  g.tickerDstX = static_cast<int16_t>(g.osdWidth / 4);
  g.tickerSrcX = g.tickerSrcY = 0;
  // A text narrower than 45 pixels would step 0 pixels per character.
  g.tickerCharStep = static_cast<uint16_t>(std::max<uint32_t>(w / kTickerChars, 1));
  VyrCore_MutexUnlock(g.compLock);
  pmcm_wait_while_paused();
  g.tickerPasses = 0;
  // Stored last, because a frame that sees kTickerStart renders at once from the fields set above.
  pmcm_store(g.tickerState, kTickerStart);
  VyrCore_EventSet(g.refreshEvent);
  return 0;
}
