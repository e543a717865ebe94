// The caption renderer as the caption state calls it: the window surface
// record (the composition manager's caption node, owned and laid out
// here) and the renderer's entries. The entries are empty steps of
// adcc_pending.cpp until the renderer is built; every one runs with the
// stream's serviceLock held unless stated.
#pragma once

#include <cstddef>
#include <cstdint>

#include "tvapp/graphics/pmcm.h"

struct AdccInstance;
struct AdccService;
struct AdccWindow;
struct AdccTextGrid;
struct AdccRenderContext;

inline constexpr uint32_t ADCC_ROW_BUFFERS = 16;

// The part of a window surface that the composition shows: {content width,
// content height, source x (0), source y (the smooth-scroll offset)}, then
// the renderer's auxiliary nodes.
struct AdccSurfaceSize {
  PmcmEnvArea area;
  void* aux;
};

// Where a justified row lies in the surface.
struct AdccRowRect {
  uint32_t width;
  uint32_t height;
  uint32_t src_x;
  uint32_t src_y;
};

// The surface of one caption window: a caption node of the composition
// (position, 2D surface, the area shown, visible, dirty, in the
// composition's list, the window's event, the display-list link), its
// allocated size, the size record, how the last rows were placed and the
// rows' rectangles.
struct AdccWindowSurface {
  PmcmEnvNode node;
  uint32_t width;  // allocated size of the 2D surface
  uint32_t height;
  AdccSurfaceSize size;
  uint32_t copy_mode;  // 0 left, 1 centre, 2 right
  AdccRowRect rows[ADCC_ROW_BUFFERS];
};
static_assert(offsetof(AdccWindowSurface, node) == 0, "a surface is its composition node");

inline AdccWindowSurface* adcc_surface_of(PmcmEnvNode* node) { return reinterpret_cast<AdccWindowSurface*>(node); }

// Drawable: visible, in the composition's list, with a non-empty area.
inline bool adcc_surface_drawable(const AdccWindowSurface* s) {
  return s && s->node.enabled && s->node.inEnvironment && s->node.area && s->node.area->width != 0 &&
         s->node.area->height != 0;
}

// ---- Entries ---------------------------------------------------------------------------------

// The instance's render context (with the caption state), and its end.
int32_t adccRender_Init(AdccInstance* instance);
int32_t adccRender_Term(AdccInstance* instance);
// Chooses the caption area for the plane, source, picture and wide flag and
// refreshes the composition.
int32_t adccRender_SelectLayout(AdccInstance* instance);
// Gives the window a surface (window->surface); releases it (the spare is kept).
int32_t adccRender_CreateSurface(AdccInstance* instance, AdccWindow* window);
int32_t adccRender_ReleaseSurface(AdccInstance* instance, AdccWindow* window);
// Sizes and places the window's surface; the window's row height.
int32_t adccRender_PlaceWindow(AdccInstance* instance, AdccRenderContext* context, AdccWindow* window);
// Places the window (or every window of the service) for composition and
// refreshes it; 1 at the first window without a surface.
int32_t adccRender_UpdateWindow(AdccInstance* instance, AdccService* service, AdccWindow* window);
int32_t adccRender_UpdateWindows(AdccInstance* instance, AdccService* service);
// Ends the render thread and empties the caption composition (called
// without the serviceLock); empties it without touching the thread.
int32_t adccRender_StopThread(AdccInstance* instance);
int32_t adccRender_HideAll(AdccInstance* instance);
// Line-21 data have been found: the selected line-21 service is shown.
int32_t adccRender_ShowService(AdccInstance* instance);
// Draws row buffer `row` of the window; redraws every row of the grid.
int32_t adccRender_DrawRow(AdccInstance* instance, AdccWindow* window, uint32_t row);
int32_t adccRender_RedrawRows(AdccInstance* instance, AdccTextGrid* grid);
// The smooth scroll of a window: started at a line end, finished at once.
int32_t adccRender_StartScroll(AdccInstance* instance, AdccService* service, AdccWindow* window);
int32_t adccRender_FinishScroll(AdccInstance* instance, AdccWindow* window);
// The style sample: its area (on 1) or the caption area again (0), its
// surface shown alone (1) or hidden (0), and its redraw after a preference
// change.
int32_t adccRender_SampleLayout(AdccInstance* instance, uint32_t on);
int32_t adccRender_ShowSample(AdccInstance* instance, uint32_t on);
int32_t adccRender_ResetSample(AdccInstance* instance);
