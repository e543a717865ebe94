// The adaptation onto the graphics port.
#include "tvapp/gui/kit/kit_gfx.h"

#include <algorithm>
#include <utility>
#include <vector>

#include "tvapp/gui/graphics_engine.h"

namespace {

// Checks a canvas and its arguments, copies the canvas's clip into four words and hands both to a
// GraphicsEngine operation, whose result goes back to the caller. Coordinates are passed on as
// canvas coordinates, so a view places its bounds first. Two file-wide lists keep the fonts and
// bitmaps made from stored resources, keyed by the resource's address and filled on first use. The
// release functions end every record in their list, so a pointer obtained earlier must not be used
// afterwards.
std::vector<std::pair<const GenFontResource*, GenFontRecord*>> g_fonts;
std::vector<std::pair<const GenBitmapResource*, GenBitmapRecord*>> g_bitmaps;

// The order left, top, right, bottom is what each drawing call below passes on. Taking the array
// by reference fixes its length at four when compiling.
void clip_words(const KitCanvas* canvas, int32_t (&clip)[4]) {
  clip[0] = canvas->clip.x1, clip[1] = canvas->clip.y1, clip[2] = canvas->clip.x2, clip[3] = canvas->clip.y2;
}

}  // namespace

// A missing target gives -1, while a rectangle wholly outside the clip is a success with nothing
// to draw and gives 0. For example (0, 0)-(100, 50) under the clip (20, 10)-(60, 80) is filled as
// (20, 10)-(60, 50).
int kit_gfx_fill(KitCanvas* canvas, const KitRect& rect, uint32_t colour, uint32_t blend) {
  if (!canvas || !canvas->bitmap) return -1;
  const KitRect r = kit_rect_intersect(rect, canvas->clip);
  if (kit_rect_empty(r)) return 0;
  int32_t clip[4];
  clip_words(canvas, clip);
  return GraphicsEngine_FillRect(canvas->bitmap, clip, colour, r.x1, r.y1, r.x2, r.y2, blend);
}

int kit_gfx_line(KitCanvas* canvas, int32_t x1, int32_t y1, int32_t x2, int32_t y2, uint32_t colour, uint32_t blend) {
  if (!canvas || !canvas->bitmap) return -1;
  int32_t clip[4];
  clip_words(canvas, clip);
  return GraphicsEngine_DrawLine(canvas->bitmap, clip, colour, x1, y1, x2, y2, blend);
}

int kit_gfx_bitmap(KitCanvas* canvas, const GenBitmapRecord* bitmap, int32_t frame, int32_t x, int32_t y,
                   uint8_t opacity) {
  if (!canvas || !canvas->bitmap || !bitmap) return -1;
  int32_t clip[4];
  clip_words(canvas, clip);
  // Source offset 0, 0 with the frame's own size takes one whole frame; kit_gfx_layer passes the
  // full width and height instead.
  return GraphicsEngine_CopyFrame(canvas->bitmap, clip, bitmap, frame, x, y, 0, 0, bitmap->frameWidth,
                                  bitmap->frameHeight, 1, opacity);
}

int kit_gfx_bitmap_part(KitCanvas* canvas, const GenBitmapRecord* bitmap, int32_t sx, int32_t sy, int32_t w, int32_t h,
                        int32_t x, int32_t y, uint8_t opacity) {
  if (!canvas || !canvas->bitmap || !bitmap || w <= 0 || h <= 0) return -1;
  int32_t clip[4];
  clip_words(canvas, clip);
  return GraphicsEngine_CopyBitmap(canvas->bitmap, clip, bitmap, x, y, sx, sy, w, h, 1, opacity);
}

int kit_gfx_layer(KitCanvas* canvas, const GenBitmapRecord* layer, int32_t x, int32_t y, uint8_t opacity) {
  if (!canvas || !canvas->bitmap || !layer) return -1;
  int32_t clip[4];
  clip_words(canvas, clip);
  return GraphicsEngine_CopyBitmap(canvas->bitmap, clip, layer, x, y, 0, 0, layer->width, layer->height, 1, opacity);
}

int kit_gfx_frame(KitCanvas* canvas, const GenBitmapRecord* bitmap, const KitRect& rect, uint8_t centre, uint32_t blend,
                  uint8_t opacity) {
  if (!canvas || !canvas->bitmap || !bitmap || kit_rect_empty(rect)) return -1;
  const int32_t bw = bitmap->frameWidth, bh = bitmap->frameHeight;
  const int32_t cw = bw / 3, ch = bh / 3;
  // A bitmap less than 3 pixels wide or high has no corner after the division, so it is refused.
  if (cw <= 0 || ch <= 0) return -1;
  const int32_t w = rect.x2 - rect.x1, h = rect.y2 - rect.y1;
  // Columns and rows of the target: the corners keep their size (cut to half
  // of a smaller frame), the middle takes the rest.
  const int32_t lw = std::min(cw, w / 2), rw = std::min(cw, w - lw);
  // The second corner takes what the first left, so an odd size has no gap: with h 7 and ch 10, th
  // is 3 and bh2 is 4.
  const int32_t th = std::min(ch, h / 2), bh2 = std::min(ch, h - th);
  const int32_t xs[3] = {rect.x1, rect.x1 + lw, rect.x2 - rw}, ws[3] = {lw, w - lw - rw, rw};
  const int32_t ys[3] = {rect.y1, rect.y1 + th, rect.y2 - bh2}, hs[3] = {th, h - th - bh2, bh2};
  // The middle third absorbs the remainder of the division: bw 32 gives cw 10, offsets 0, 10, 22
  // and widths 10, 12, 10.
  const int32_t sxs[3] = {0, cw, bw - cw}, sws[3] = {cw, bw - 2 * cw, cw};
  const int32_t sys[3] = {0, ch, bh - ch}, shs[3] = {ch, bh - 2 * ch, ch};
  int32_t clip[4];
  clip_words(canvas, clip);
  int result = 0;
  for (int row = 0; row < 3; ++row) {
    for (int col = 0; col < 3; ++col) {
      if (row == 1 && col == 1 && !centre) continue;
      // A target no larger than its two corners has a middle of size 0, which is skipped.
      if (ws[col] <= 0 || hs[row] <= 0 || sws[col] <= 0 || shs[row] <= 0) continue;
      result |= GraphicsEngine_TileFrame(canvas->bitmap, clip, bitmap, 0, xs[col], ys[row], sxs[col], sys[row], ws[col],
                                         hs[row], sws[col], shs[row], blend, opacity);
    }
  }
  return result;
}

int kit_gfx_text(KitCanvas* canvas, GenFontRecord* font, const uint16_t* text, int32_t x, int32_t y, uint32_t colour) {
  if (!canvas || !canvas->bitmap || !font || !text) return -1;
  int32_t clip[4];
  clip_words(canvas, clip);
  return GraphicsEngine_DrawText(canvas->bitmap, clip, x, y, font, text, 0, 0, colour, 1);
}

GenFontRecord* kit_font(const GenFontResource* resource) {
  if (!resource) return nullptr;
  for (auto& [r, f] : g_fonts) {
    if (r == resource) return f;
  }
  GenFontRecord* f = GenFont_Open(resource);
  // A failed open is not stored, so the next call tries again.
  if (f) g_fonts.emplace_back(resource, f);
  return f;
}

GenBitmapRecord* kit_bitmap(const GenBitmapResource* resource) {
  if (!resource) return nullptr;
  for (auto& [r, b] : g_bitmaps) {
    if (r == resource) return b;
  }
  GenBitmapRecord* b = GenBitmap_CreateFromResource(resource);
  if (b) g_bitmaps.emplace_back(resource, b);
  return b;
}

void kit_bitmaps_release() {
  for (auto& entry : g_bitmaps) GenBitmap_Destroy(entry.second);
  // Without the clear, kit_bitmap would go on returning destroyed records; with it, the next
  // request makes a new one.
  g_bitmaps.clear();
}

void kit_fonts_release() {
  for (auto& entry : g_fonts) GenFont_Close(entry.second);
  g_fonts.clear();
}
