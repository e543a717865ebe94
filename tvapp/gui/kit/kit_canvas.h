// The kit's off-screen canvas: a bitmap of its own that a view is drawn
// into (a snapshot), shown by an image view (kit_image_set_canvas) and
// freed with the canvas.
#pragma once

#include <cstdint>

#include "tvapp/gui/kit/kit_view.h"

namespace Graphics {

struct Canvas : XObject {
  GenBitmapRecord* Bitmap;  // cleared to transparent when made or resized
  int32_t Width;
  int32_t Height;
};
extern KitClass CanvasClass;

}  // namespace Graphics

// A canvas of `width` x `height` (at least 1 x 1); null when memory runs out.
Graphics::Canvas* kit_canvas(int32_t width, int32_t height);
// Makes the canvas's bitmap anew at the size (at least 1 x 1); -1 when it cannot be made.
int kit_canvas_resize(Graphics::Canvas* canvas, int32_t width, int32_t height);
// Draws the view and its children into the canvas, its top-left corner at the canvas's (0, 0).
void kit_canvas_draw_view(Graphics::Canvas* canvas, Core::View* view);
