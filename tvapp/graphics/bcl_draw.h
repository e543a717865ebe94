// The 2D library's drawing interface for contexts of the engine renderer:
// the rendering state (blending, logic operation, colour compare, clip,
// colours, line width and stipple, draw mode, pattern surface, stretch and
// compositing modes) and the drawing calls that write the context's draw
// surface with it (pixel upload and read-back, copies and stretches,
// clears, fills by draw mode, tiling, lines, polygons, circles and
// ellipses, single pixels, buffer swaps), with the fixed-point
// trigonometry the shapes use.
//
// Every call takes the context first and answers 0 or a library code:
// 3072 a value out of range, 3073 a bad argument, 3074 not supported in
// this state or for this surface, 3077 out of memory, 3078 null context,
// 3080 a needed surface is not bound.
#pragma once

#include <cstdint>

#include "tvapp/graphics/bcl.h"

// ---- Capabilities (bclEnable, bclDisable) ----------------------------------------------------------

inline constexpr uint32_t kBclCapBlend = 0;
inline constexpr uint32_t kBclCapLogicOp = 1;
inline constexpr uint32_t kBclCapStored = 2;
inline constexpr uint32_t kBclCapDrawModes = 3;
inline constexpr uint32_t kBclCapCompare = 4;
inline constexpr uint32_t kBclCapClip = 5;
inline constexpr uint32_t kBclCapAlphaPlane = 6;
inline constexpr uint32_t kBclCapComposite = 7;

// Draw modes.
inline constexpr uint32_t kBclDrawSolid = 0, kBclDrawPattern = 1, kBclDrawNothing = 2, kBclDrawOutline = 3,
                          kBclDrawFrameInside = 4, kBclDrawFrameOutside = 5;

// Large surfaces: one engine pass spans at most 32 MiB; a larger draw
// surface cannot take shapes.
inline constexpr uint32_t kBclEngineSpan = 0x2000000;
inline constexpr uint32_t kBclLargeCopy = 0xAFE000;
inline constexpr uint32_t kBclLargeDestinationSpan = 0x7FC000;

struct BclRect {
  int32_t x, y, width, height;
};
struct BclPoint {
  int32_t x, y;
};

// ---- State -----------------------------------------------------------------------------------------

int bclBlendFunc(BclContext* context, uint32_t source, uint32_t destination);
int bclGetBlendFunc(BclContext* context, uint32_t* source, uint32_t* destination);
int bclLogicOp(BclContext* context, uint32_t op);
int bclGetLogicOp(BclContext* context, uint32_t* op);
int bclCompareFunc(BclContext* context, uint32_t mode, uint32_t key);
int bclGetCompareFunc(BclContext* context, uint32_t* mode, uint32_t* key);
int bclEnable(BclContext* context, uint32_t capability);
int bclDisable(BclContext* context, uint32_t capability);
int bclSetColor(BclContext* context, uint32_t colour);
int bclGetColor(BclContext* context, uint32_t* colour);
int bclSetBackColor(BclContext* context, uint32_t colour);
int bclGetBackColor(BclContext* context, uint32_t* colour);
int bclLineWidth(BclContext* context, uint32_t width);
int bclGetLineWidth(BclContext* context, uint32_t* width);
int bclLineStipple(BclContext* context, uint32_t pattern);
int bclGetLineStipple(BclContext* context, uint32_t* pattern);
int bclSetDrawMode(BclContext* context, uint32_t mode);
int bclGetDrawMode(BclContext* context, uint32_t* mode);
int bclBindSourceSlot(BclContext* context, uint32_t patternMode, uint32_t surface);
// Inclusive corners.
int bclSetClipRect(BclContext* context, int32_t x0, int32_t y0, int32_t x1, int32_t y1);
int bclSetStretchMode(BclContext* context, uint32_t mode);
int bclGetStretchMode(BclContext* context, uint32_t* mode);
int bclSetCompositeMode(BclContext* context, uint32_t mode, uint32_t alpha);
int bclGetCompositeMode(BclContext* context, uint32_t* mode, uint32_t* alpha);
int bclSetOrigin(BclContext* context, const int32_t* origin);

// ---- Drawing ---------------------------------------------------------------------------------------

int bclDrawPixels(BclContext* context, int32_t x, int32_t y, int32_t width, int32_t height, const void* pixels);
int bclReadPixels(BclContext* context, int32_t x, int32_t y, int32_t width, int32_t height, void* buffer);
int bclCopyRect(BclContext* context, int32_t sx, int32_t sy, int32_t swidth, int32_t sheight, int32_t dx, int32_t dy,
                int32_t dwidth, int32_t dheight);
int bclClear(BclContext* context, uint32_t colour);
int bclFillRect(BclContext* context, int32_t x, int32_t y, int32_t width, int32_t height);
int bclFillRects(BclContext* context, uint32_t count, const BclRect* rects);
int bclDrawLine(BclContext* context, int32_t x0, int32_t y0, int32_t x1, int32_t y1);
int bclDrawPolygon(BclContext* context, uint32_t count, const BclPoint* points);
int bclDrawCircle(BclContext* context, int32_t cx, int32_t cy, int32_t radius, uint32_t filled);
int bclDrawEllipse(BclContext* context, int32_t cx, int32_t cy, int32_t a, int32_t b, int32_t degrees, uint32_t filled);
int bclGetPixel(BclContext* context, uint32_t surface, int32_t x, int32_t y, uint32_t* pixel);
int bclPutPixel(BclContext* context, uint32_t surface, int32_t x, int32_t y, uint32_t colour);
int bclSwapBuffers(BclContext* context, int32_t drawIndex, int32_t displayIndex);
// The same with blending, logic op and compare off for the call.
int bclDrawPixelsRaw(BclContext* context, int32_t x, int32_t y, int32_t width, int32_t height, const void* pixels);
int bclReadPixelsRaw(BclContext* context, int32_t x, int32_t y, int32_t width, int32_t height, void* buffer);
int bclCopyRectRaw(BclContext* context, int32_t sx, int32_t sy, int32_t swidth, int32_t sheight, int32_t dx, int32_t dy,
                   int32_t dwidth, int32_t dheight);
int bclClearRaw(BclContext* context, uint32_t colour);

// Tiles the area of the draw surface with the tile (a rectangle of the pattern surface).
int bclTileFill(BclContext* context, uint32_t pattern, const BclRect* tile, const BclRect* area);

// ---- Text support (the drawing engine) -------------------------------------------------------------

// Copies a block of the scratch surface to (x, y) of the draw surface,
// blended source-over unless opaque.
int bclBlitFromScratch(BclContext* context, int32_t sx, int32_t sy, int32_t width, int32_t height, int32_t x, int32_t y,
                       uint32_t opaque);
// A scratch surface at least as large as the draw surface.
int bclEnsureScratch(BclContext* context);
// Fills the whole scratch surface with the engine in its default state.
int bclClearScratch(BclContext* context, uint32_t colour);
// A pixel value of an engine format code as 32-bit ARGB.
uint32_t bclExpandColor(uint32_t value, uint32_t engineFormat);

// ---- Fixed point -----------------------------------------------------------------------------------

int32_t bclFixedSin(int32_t r, int32_t degrees);
int32_t bclFixedCos(int32_t r, int32_t degrees);
int32_t bclFixedSinSq(int32_t r, int32_t degrees);
int32_t bclFixedSinCos(int32_t r, int32_t degrees);
int32_t bclFixedCosSq(int32_t r, int32_t degrees);
int32_t bclFixedTan(int32_t r, int32_t degrees);
uint32_t bclIntSqrt(uint32_t n);
