// The port's drawing operations on its bitmaps: pixels, lines, outlines
// and fills, bitmap copies with opacity, frames and tiles of multi-frame
// bitmaps, indexed bitmaps through their palettes, text with the glyph
// cache, and the text measurements and line breaking the kit lays text out
// with. Rectangles, lines and copies go to the 2D library through the port
// context; text and indexed bitmaps are drawn by the processor.
//
// A clip is four values x1, y1, x2, y2 (x2, y2 exclusive) or none for the
// whole bitmap. Blend mode 0 replaces, 1 composes over the destination,
// any other draws nothing. Strings are zero-terminated 16-bit codes taken
// from `start`: a count of 0 runs to the terminating 0 (at most 65,535),
// any other stops after that many or at the 0.
#pragma once

#include <cstdint>

#include "tvapp/gui/gen_port.h"

int GraphicsEngine_DrawPixel(GenBitmapRecord* bitmap, const int32_t* clip, uint32_t colour, int32_t x, int32_t y,
                             uint32_t blend);
int GraphicsEngine_DrawLine(GenBitmapRecord* bitmap, const int32_t* clip, uint32_t colour, int32_t x1, int32_t y1,
                            int32_t x2, int32_t y2, uint32_t blend);
int GraphicsEngine_DrawOutline(GenBitmapRecord* bitmap, const int32_t* clip, uint32_t colour, int32_t x1, int32_t y1,
                               int32_t x2, int32_t y2, uint32_t blend);
int GraphicsEngine_FillRect(GenBitmapRecord* bitmap, const int32_t* clip, uint32_t colour, int32_t x1, int32_t y1,
                            int32_t x2, int32_t y2, uint32_t blend);
int GraphicsEngine_CopyBitmap(GenBitmapRecord* bitmap, const int32_t* clip, const GenBitmapRecord* source, int32_t dx,
                              int32_t dy, int32_t sx, int32_t sy, int32_t width, int32_t height, uint32_t blend,
                              uint8_t opacity);
int GraphicsEngine_CopyFrame(GenBitmapRecord* bitmap, const int32_t* clip, const GenBitmapRecord* source, int32_t frame,
                             int32_t dx, int32_t dy, int32_t sx, int32_t sy, int32_t width, int32_t height,
                             uint32_t blend, uint8_t opacity);
int GraphicsEngine_TileFrame(GenBitmapRecord* bitmap, const int32_t* clip, const GenBitmapRecord* source, int32_t frame,
                             int32_t dx, int32_t dy, int32_t sx, int32_t sy, int32_t area_width, int32_t area_height,
                             int32_t tile_width, int32_t tile_height, uint32_t blend, uint8_t opacity);
int GraphicsEngine_CopyIndexed(GenBitmapRecord* bitmap, const int32_t* clip, GenIndexedBitmap* source, int32_t dx,
                               int32_t dy, int32_t sx, int32_t sy, int32_t width, int32_t height, uint32_t blend,
                               uint8_t opacity);
int GraphicsEngine_DrawText(GenBitmapRecord* bitmap, const int32_t* clip, int32_t x, int32_t y, GenFontRecord* font,
                            const uint16_t* string, int32_t start, int32_t count, uint32_t colour, uint32_t blend);
int GraphicsEngine_DrawTextJustified(GenBitmapRecord* bitmap, const int32_t* clip, int32_t x, int32_t y, int32_t width,
                                     GenFontRecord* font, const uint16_t* string, int32_t start, int32_t count,
                                     uint32_t colour, uint32_t blend);
int32_t GraphicsEngine_TextAdvance(GenFontRecord* font, const uint16_t* string, int32_t start, int32_t count);
// The ink box (left, top, right, bottom) relative to the first pen position,
// into `rect` when given (65,535, 65,535, -65,535, -65,535 for no ink);
// 0, or 1 for a missing font or string.
int32_t GraphicsEngine_TextExtent(GenFontRecord* font, const uint16_t* string, int32_t start, int32_t count,
                                  int32_t* rect);
// The lines of the string from `start` (GenWrappedText: the line count,
// then per line {length including these two values, characters consumed,
// the characters, a newline when the line ended at one}, then a 0).
uint16_t* GraphicsEngine_WrapText(GenFontRecord* font, const uint16_t* string, int32_t start, int32_t max_width,
                                  int32_t max_height);
void GraphicsEngine_FreeWrappedText(uint16_t* wrapped);
