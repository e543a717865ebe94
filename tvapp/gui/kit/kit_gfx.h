// The kit's graphics adaptation interface: what the views draw with, in
// canvas coordinates and cut to the canvas's clip, through the graphics
// port's drawing operations (graphics_engine.h). Blend 0 replaces the
// canvas's pixels, 1 composes over them.
#pragma once

#include <cstdint>

#include "tvapp/gui/kit/kit_view.h"

// A view's bounds on the canvas it is drawing into.
inline KitRect kit_gfx_place(const KitCanvas* canvas, const KitRect& bounds) {
  return kit_rect_move(bounds, canvas->ox, canvas->oy);
}
int kit_gfx_fill(KitCanvas* canvas, const KitRect& rect, uint32_t colour, uint32_t blend);
int kit_gfx_line(KitCanvas* canvas, int32_t x1, int32_t y1, int32_t x2, int32_t y2, uint32_t colour, uint32_t blend);
int kit_gfx_bitmap(KitCanvas* canvas, const GenBitmapRecord* bitmap, int32_t frame, int32_t x, int32_t y,
                   uint8_t opacity);
// The part (sx, sy, w, h) of a bitmap composed at (x, y) with `opacity`.
int kit_gfx_bitmap_part(KitCanvas* canvas, const GenBitmapRecord* bitmap, int32_t sx, int32_t sy, int32_t w, int32_t h,
                        int32_t x, int32_t y, uint8_t opacity);
// A whole bitmap (a layer) composed at (x, y) with `opacity`.
int kit_gfx_layer(KitCanvas* canvas, const GenBitmapRecord* layer, int32_t x, int32_t y, uint8_t opacity);
// A nine-part frame of `bitmap` over `rect`: the bitmap cut in thirds of its
// width and height, the corners copied, the sides and the centre tiled; the
// centre only when `centre` is set. Blend 0 replaces, 1 composes.
int kit_gfx_frame(KitCanvas* canvas, const GenBitmapRecord* bitmap, const KitRect& rect, uint8_t centre, uint32_t blend,
                  uint8_t opacity);
// Text whose baseline starts at (x, y).
int kit_gfx_text(KitCanvas* canvas, GenFontRecord* font, const uint16_t* text, int32_t x, int32_t y, uint32_t colour);

// The kit's open fonts: each stored font resource opened once (GenFont_Open)
// and kept until kit_fonts_release.
GenFontRecord* kit_font(const GenFontResource* resource);
void kit_fonts_release();
// The kit's stored bitmaps: each resource made into a bitmap once
// (GenBitmap_CreateFromResource) and kept until kit_bitmaps_release.
GenBitmapRecord* kit_bitmap(const GenBitmapResource* resource);
void kit_bitmaps_release();
