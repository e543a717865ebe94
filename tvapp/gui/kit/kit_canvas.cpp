// The kit's off-screen canvas.
#include "tvapp/gui/kit/kit_canvas.h"

#include <algorithm>

namespace {

// Gives each canvas a bitmap that it owns: making and resizing both go through kit_canvas_resize,
// drawing paints a view into the current bitmap, and the class's Done destroys it.
void canvas_done(XObject* self) {
  auto* c = static_cast<Graphics::Canvas*>(self);
  if (c->Bitmap) GenBitmap_Destroy(c->Bitmap);
  c->Bitmap = nullptr;
}

}  // namespace

namespace Graphics {
KitClass CanvasClass = widget_class<KitClass>("Graphics::Canvas", &XObjectClass, sizeof(Canvas),
                                              [](KitClass& c) { c.Done = canvas_done; });
}  // namespace Graphics

int kit_canvas_resize(Graphics::Canvas* canvas, int32_t width, int32_t height) {
  if (!canvas) return -1;
  width = std::max<int32_t>(width, 1);
  height = std::max<int32_t>(height, 1);
  // The new bitmap is made before the old one is destroyed, so a failed resize leaves the canvas
  // with its former bitmap, width and height.
  GenBitmapRecord* b = GenBitmap_Create(width, height, 0);
  if (!b) return -1;
  if (canvas->Bitmap) GenBitmap_Destroy(canvas->Bitmap);
  canvas->Bitmap = b;
  canvas->Width = width;
  canvas->Height = height;
  return 0;
}

Graphics::Canvas* kit_canvas(int32_t width, int32_t height) {
  auto* c = static_cast<Graphics::Canvas*>(kit_new(&Graphics::CanvasClass, nullptr));
  if (c && kit_canvas_resize(c, width, height) != 0) return nullptr;
  return c;
}

void kit_canvas_draw_view(Graphics::Canvas* canvas, Core::View* view) {
  if (canvas) kit_view_paint(view, canvas->Bitmap);
}
