// The adaptation onto the graphics port.
#include "tvapp/gui/kit/kit_gfx.h"

#include <utility>
#include <vector>

#include "tvapp/gui/graphics_engine.h"

namespace {

std::vector<std::pair<const GenFontResource*, GenFontRecord*>> g_fonts;

void clip_words(const KitCanvas* canvas, int32_t (&clip)[4]) {
  clip[0] = canvas->clip.x1, clip[1] = canvas->clip.y1, clip[2] = canvas->clip.x2, clip[3] = canvas->clip.y2;
}

}  // namespace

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
  return GraphicsEngine_CopyFrame(canvas->bitmap, clip, bitmap, frame, x, y, 0, 0, bitmap->frameWidth,
                                  bitmap->frameHeight, 1, opacity);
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
  if (f) g_fonts.emplace_back(resource, f);
  return f;
}

void kit_fonts_release() {
  for (auto& entry : g_fonts) GenFont_Close(entry.second);
  g_fonts.clear();
}
