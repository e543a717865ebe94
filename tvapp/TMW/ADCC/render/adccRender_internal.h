// What the caption renderer's files share: the tables, the area choice,
// the row heights and fonts of the current area.
#pragma once

#include <cstdint>

#include "tvapp/TMW/ADCC/adcc_render.h"
#include "tvapp/TMW/ADCC/render/adccRender_tables.h"

namespace adccrender {

// The six row heights of an area: line-21 pen sizes 0-2, digital 0-2.
const uint8_t* row_height_table(uint32_t area);
// The caption area for the plane (1: 16:9), the source, the picture's
// aspect code and the service's wide flag.
uint32_t choose_area(uint32_t plane_16_9, bool analogue, uint32_t video_aspect, uint32_t wide);
// The height of a row whose largest pen size is given (a size beyond 2,
// a row not drawn yet, takes the standard one).
uint32_t row_height(const AdccRenderContext* r, uint32_t largest_pen);
const AdccFontRecord& font(const AdccRenderContext* r, uint32_t index);
uint32_t cell_width(const AdccRenderContext* r, uint32_t font_index, uint32_t pen_size, uint32_t edge);
// The 16.16 factor that narrows a window's cells and glyph widths so that its
// columns in its current pen's standard cells fit the caption area: 1.0 for
// every window the area holds at the tables' widths (32 columns always), less
// for the 42 columns of a wide service's window. Line-21 windows keep 1.0.
uint32_t column_scale(const AdccRenderContext* r, const AdccWindow* window);
// A table width (cell or glyph width) narrowed by the window's column scale.
uint32_t scaled(const AdccRenderContext* r, const AdccWindow* window, uint32_t width);
// Fonts 1-7 loaded once for all areas (0 and the analogue font take 1's),
// and every area's baselines, fill heights and row heights fitted to them.
void load_fonts(AdccRenderContext* r);
// The caption character set (G0, G1, G2 and the caption icon) as the
// drawing engine's "unicode" string of code points.
const char* caption_characters();
// Submits what the context drew, so that a composition after it finds it.
void submit(AdccRenderContext* r);
// Starts the render thread when none runs.
void start_thread(AdccInstance* instance);

}  // namespace adccrender

// The render thread's body (its argument the AdccInstance): a pass every
// 22 ms (the flash phase every 15th, the smooth scroll), until it is stopped.
void adcc_render_thread(void* instance);
