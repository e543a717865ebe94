// The composition manager's entries that the middleware's composition
// agent calls: per viewing path one composition instance, which stacks the
// registered render surfaces (the GUI's drawing surface first) and the
// emergency ticker onto the graphics overlay plane.
//
// Handles are the instance number times 256 plus 12 (the composition
// manager's module id). Every entry answers 0 unless stated.
#pragma once

#include <cstddef>
#include <cstdint>

#include "tvapp/chiplib/fw/hwl_context.h"  // HWL_RECT

// Instances: the composition agent opens PMCM_INSTANCE_1 + path.
inline constexpr uint32_t PMCM_INSTANCE_1 = 0;

// The answer of an entry refused for its handle or slot key.
inline constexpr int32_t PMCM_REFUSED = 1;

// Ticker modes of PMCM_Scroll.
inline constexpr uint32_t PMCM_SCROLL_STOP = 0;
inline constexpr uint32_t PMCM_SCROLL_FINISH = 1;  // after the current pass
inline constexpr uint32_t PMCM_SCROLL = 2;         // starts a ticker text (at most 45 characters)

// A dirty rectangle of a render surface, chained.
struct PmcmDirtyRect {
  uint32_t width;
  uint32_t height;
  uint32_t x;
  uint32_t y;
  PmcmDirtyRect* next;
};
static_assert(sizeof(PmcmDirtyRect) == 20);

// A render surface: the owner's record, lent to the composition manager.
struct PmcmSurface {
  uint32_t width;  // pixels
  uint32_t height;
  uint32_t x;  // position on the on-screen display
  uint32_t y;
  uint32_t surface;           // the 2D library's surface holding the pixels (32-bit ARGB)
  PmcmDirtyRect* dirtyRects;  // or none
  uint32_t visible;           // 1: to be shown
  uint32_t dirty;             // set by the owner when it has drawn; composing clears it
  PmcmSurface* next;          // the manager's list link
  uint32_t lock;              // the manager's mutex of the surface
  uint32_t index;             // the surface's slot key, set at registration
  uint32_t priority;          // 0 to 255, the list is kept in descending priority
  uint32_t copyMode;          // 0 to its own position, 1 to the same place, 2 and up not composed
};
static_assert(offsetof(PmcmSurface, visible) == 24 && offsetof(PmcmSurface, dirty) == 28);
static_assert(offsetof(PmcmSurface, index) == 40 && sizeof(PmcmSurface) == 52);

// The caption environment: the caption renderer's window surfaces, laid
// out and owned by the renderer, composed each frame in list order (the
// head first) over the render surfaces. The composition reads and writes
// only these fields.
struct PmcmEnvArea {
  uint32_t width;  // the part of the surface shown; nothing for a width or height of 0
  uint32_t height;
  uint32_t srcX;
  uint32_t srcY;
};
static_assert(sizeof(PmcmEnvArea) == 16);
struct PmcmEnvNode {
  uint32_t x;  // position on the on-screen display
  uint32_t y;
  uint32_t surface;        // the 2D library's surface holding the pixels
  PmcmEnvArea* area;       // or none
  uint32_t enabled;        // 0: not drawn
  uint32_t dirty;          // cleared once drawn
  uint32_t inEnvironment;  // 1 while the node is in the environment's list
  uint32_t drawnEvent;     // a chip-library event signalled after the node was drawn, or 0
  PmcmEnvNode* next;       // the environment's list link
};
static_assert(offsetof(PmcmEnvNode, enabled) == 16 && offsetof(PmcmEnvNode, next) == 32 && sizeof(PmcmEnvNode) == 36);

// Creates a composition instance with the main and second windows'
// rectangles; the first call also sets up the graphics and overlay
// resources and starts the composition thread.
int32_t PMCM_Initialize(uint32_t instance, uint32_t* handle, HWL_RECT primary_rect, HWL_RECT pip_rect);
// Drops an instance; the last one ends the composition thread.
int32_t PMCM_Terminate(uint32_t handle);
int32_t PMCM_Start(uint32_t handle);
int32_t PMCM_Stop(uint32_t handle);
// Registers the surface (or gives it the new priority); a fifth surface
// is refused, as four slots exist.
int32_t PMCM_SetRendSurface(uint32_t handle, PmcmSurface* surface, uint32_t priority);
// Unlinks a registered surface, deletes its mutex and frees its slot.
int32_t PMCM_RemoveRendSurface(uint32_t handle, PmcmSurface* surface);
// The visibility kept for a surface's slot (the low 16 bits of its key,
// 0 to 3; any other is refused, and the out-value cleared).
int32_t PMCM_SetSurfaceVisibleState(uint32_t handle, uint32_t index, uint32_t visible);
int32_t PMCM_GetSurfaceVisibleState(uint32_t handle, uint32_t index, uint32_t* visible);
// Takes (1) or releases (0) the instance's composition mutex; the mutex
// call's result.
int32_t PMCM_LockCompEnv(uint32_t handle, uint32_t lock);
// Takes (1) or releases (0) the render surfaces' mutex.
int32_t PMCM_LockRendSurface(uint32_t handle, PmcmSurface* surface, uint32_t lock);
// Wakes the composition thread to compose the next frame.
int32_t PMCM_Refresh();
// The chip-library event PMCM_Refresh signals (0 before the first instance):
// still signalled while the composition thread has not taken the last refresh.
uint32_t PMCM_GetRefreshEvent();
// Sets the overlay's destination window for the output's aspect ratio.
int32_t PMCM_Reset(uint32_t handle, uint32_t aspect_ratio);
// Ticker control (PMCM_SCROLL_*); the text stays the caller's.
int32_t PMCM_Scroll(uint32_t handle, uint32_t mode, const char* text);
// Whether a second (PIP) window is shown, and where.
int32_t PMCM_SetPIP(uint32_t handle, uint32_t on);
int32_t PMCM_SetPIPposition(uint32_t handle, uint32_t position, HWL_RECT pip_rect);
// Takes (1, waiting without limit) or releases (0) the caption
// environment's lock; the handle is not used.
int32_t PMCM_LockCaptionEnv(uint32_t handle, uint32_t lock);
// Replaces the environment's list of caption nodes (none empties it): the
// old nodes leave it (inEnvironment 0), the new ones join (1). Handle bits
// 8-15 select the environment (refused for an instance above 2).
int32_t PMCM_SetCompEnv(uint32_t handle, PmcmEnvNode* first);
// The environment's list (none when empty).
int32_t PMCM_GetCompEnv(uint32_t handle, PmcmEnvNode** first);
// Composes one frame at once; the handle is not used.
int32_t PMCM_ComposeNow(uint32_t handle);
