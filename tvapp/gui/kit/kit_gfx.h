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
// Text whose baseline starts at (x, y).
int kit_gfx_text(KitCanvas* canvas, GenFontRecord* font, const uint16_t* text, int32_t x, int32_t y, uint32_t colour);

// The kit's open fonts: each stored font resource opened once (GenFont_Open)
// and kept until kit_fonts_release.
GenFontRecord* kit_font(const GenFontResource* resource);
void kit_fonts_release();
