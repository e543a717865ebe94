// Caption row drawing: a row is drawn cell by cell into the render
// context's work surface from its first marked cell on and the changed
// part copied into the window's surface. Digital rows (CEA-708 windows and
// the style sample) are placed by the window's justification; line-21
// rows frame each run of characters with a padding space in the run's
// background.
#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "tvapp/TMW/ADCC/render/adccRender_internal.h"
#include "tvapp/TMW/ADCC/state/adccState.h"
#include "tvapp/graphics/bcl.h"
#include "tvapp/graphics/bcl_draw.h"
#include "tvapp/graphics/drawing_engine.h"

using namespace adccrender;

namespace {

constexpr uint32_t kSlant = 0x3E01002;
constexpr uint32_t kUpright = 0x3E01003;
constexpr uint32_t kEdgeMode = 0x3E01004;
constexpr uint32_t kEdgeColour = 0x3E01005;
constexpr uint32_t kShadowColour = 0x3E01006;
constexpr uint32_t kGlyphWidth = 0x3E01007;
constexpr uint32_t kEdgeModes[ADCC_EDGE_TYPES] = {0x3E01101, 0x3E01102, 0x3E01103, 0x3E01106, 0x3E01104, 0x3E01105};
constexpr uint32_t kItalicSlant = 10;
constexpr uint32_t kTransparentSpace = 0x120;
constexpr uint32_t kTransparentNbsp = 0x121;
constexpr uint32_t kLooseSpacing = 4;  // pixels a casual or cursive glyph takes beyond its width

bool phase_off(const AdccRenderContext* r) { return r->pen.flash_phase != 0; }

// The edge type, pen size of the window's current pen (the cell widths
// and sizes follow it).
uint32_t window_edge(const AdccWindow* w) { return w->pens ? std::min<uint32_t>(w->pens->edge_type, 5) : 0; }
uint32_t window_size(const AdccWindow* w) { return w->pens ? std::min<uint32_t>(w->pens->size, 2) : 1; }

uint32_t fill_of(const AdccRenderContext* r, const AdccWindow* w) {
  uint32_t c = adcc_argb32(w->fill_color);
  if (w->fill_flashes && phase_off(r)) c &= 0x00FFFFFFu;
  return c;
}

// A glyph's ink in the current pen; all 0 when it cannot be measured.
DrawingEngineInk glyph_ink(AdccRenderContext* r, uint32_t code_point) {
  DrawingEngineInk ink{};
  if (drawingEngineMeasureInk(r->context, nullptr, code_point, &ink) != 0) ink = DrawingEngineInk{};
  return ink;
}

// The width a glyph's cell needs to hold its ink, drawn that far right of
// the cell's start (a glyph whose ink starts left of its pen moves right).
struct Placement {
  uint32_t width;
  int32_t shift;
};
Placement place(const DrawingEngineInk& ink) {
  const int32_t shift = std::max(0, -ink.left);
  return {static_cast<uint32_t>(shift + std::max(ink.advance, ink.right)), shift};
}

// The glyph width at which an upright pen's caption characters fit the
// font's cell c: the table's width g, or the widest narrower one (at least
// 5) at which every character's ink keeps inside c (a monospaced face, whose
// cells are all c), or at which the characters' cells are c on average (a
// proportional face, whose cells are its glyphs' own, so that a window's
// columns of text take about its columns of cells). Remembered with its
// inputs.
uint32_t fit_to_cell(AdccRenderContext* r, uint32_t font_index, uint32_t font_size, uint32_t g, uint32_t c,
                     uint32_t edge, bool proportional) {
  for (uint32_t i = 0; i < r->width_fits_used && i < ADCC_WIDTH_FITS; ++i) {
    const AdccWidthFit& f = r->width_fits[i];
    if (f.font == font_index && f.font_size == font_size && f.glyph_width == g && f.cell_width == c && f.edge == edge) {
      return f.width;
    }
  }
  // The cell the caption characters need at a glyph width: the widest, or
  // the mean.
  auto needed = [&](uint32_t width) {
    drawingEngineSetWidthOverride(r->context, width);
    uint32_t most = 0, sum = 0, count = 0;
    const char* p = caption_characters() + 7;  // after "unicode"
    while (*p == ' ') {
      char* end = nullptr;
      const auto cp = static_cast<uint32_t>(std::strtoul(p + 1, &end, 16));
      const uint32_t w = place(glyph_ink(r, cp)).width;
      most = std::max(most, w);
      sum += w;
      ++count;
      p = end;
    }
    return proportional && count ? (sum + count - 1) / count : most;
  };
  uint32_t width = g;
  const uint32_t need = needed(g);
  if (need > c) {
    width = std::max<uint32_t>(5, g * c / need);
    while (width > 5 && needed(width) > c) --width;
  }
  r->width_fits[r->width_fits_used % ADCC_WIDTH_FITS] = {font_index, font_size, g, c, edge, width};
  ++r->width_fits_used;
  return width;
}

}  // namespace

void adccRender_SelectPen(AdccRenderContext* r, const AdccPen* pen, const AdccRow* row, const AdccWindow* w) {
  if (!r || !pen || !w) return;
  load_fonts(r);
  AdccPenState& s = r->pen;
  s.foreground = adcc_argb32(pen->fg);
  s.background = adcc_argb32(pen->bg);
  if (pen->bg_flashes && phase_off(r)) s.background = s.row_background;
  s.draw_text = pen->fg_flashes && phase_off(r) ? 0 : 1;
  s.font = r->digital ? std::min<uint32_t>(pen->font_style, 7) : ADCC_ANALOGUE_FONT;
  r->last_font = s.font;
  const AdccFontRecord& f = font(r, s.font);
  drawingEngineSetFont(r->context, f.font);
  drawingEngineSetFontStyle(r->context, 0);
  s.pen_size = std::min<uint32_t>(pen->size, 2);
  if (row) s.largest_pen = std::max(s.largest_pen, s.pen_size);
  const uint32_t edge = window_edge(w);
  const AdccFontSize& size = f.sizes[edge][s.font];
  drawingEngineSetFontSize(r->context, size.size[s.pen_size]);
  s.underline_y = pen->attributes.underline ? f.baseline[s.pen_size] + 2 : 0;
  const uint32_t pen_edge = std::min<uint32_t>(pen->edge_type, 5);
  const uint32_t edge_colour = adcc_argb32(pen->edge);
  if (pen_edge >= 1 && pen_edge <= 3) bclContextControl(r->context, kEdgeColour, edge_colour);
  if (pen_edge >= 4) bclContextControl(r->context, kShadowColour, edge_colour);
  bclContextControl(r->context, kEdgeMode, kEdgeModes[pen_edge]);
  const uint32_t g = scaled(r, w, size.glyph_width[s.pen_size]);
  if (!pen->attributes.italics) {
    bclContextControl(r->context, kSlant, 0);
    bclContextControl(r->context, kUpright, 0);
    uint32_t c = r->digital ? scaled(r, w, cell_width(r, s.font, window_size(w), edge))
                            : cell_width(r, ADCC_ANALOGUE_FONT, 1, 0);
    // Casual and cursive glyphs take 4 pixels more than they need (below).
    if (r->digital && (s.font == 5 || s.font == 6) && c > 2 * kLooseSpacing) c -= kLooseSpacing;
    const bool proportional = r->digital && s.font != 0 && s.font != 1 && s.font != 3 && s.font != 7;
    bclContextControl(r->context, kGlyphWidth,
                      fit_to_cell(r, s.font, size.size[s.pen_size], g, c, pen_edge, proportional));
    return;
  }
  bclContextControl(r->context, kSlant, kItalicSlant);
  const uint32_t c = scaled(r, w, cell_width(r, s.font, window_size(w), edge));
  const uint32_t font_size = size.size[s.pen_size];
  AdccItalicFit& fit = r->italic;
  if (fit.valid && fit.cell_width == c && fit.font == s.font && fit.font_size == font_size && fit.glyph_width == g &&
      fit.edge == pen_edge) {
    bclContextControl(r->context, kGlyphWidth, fit.width);
    return;
  }
  // The widths g, g - 4, g - 6, g - 8, g - 10 until an italic "W" fits.
  static constexpr uint32_t kSteps[] = {0, 4, 6, 8, 10};
  uint32_t width = g;
  for (uint32_t k = 0; k < 5; ++k) {
    if (kSteps[k] > g || g - kSteps[k] < 5) break;
    width = g - kSteps[k];
    bclContextControl(r->context, kGlyphWidth, width);
    uint32_t advance = 0, height = 0;
    int32_t top = 0;
    drawingEngineMeasureString(r->context, &advance, &height, &top, "W");
    if (advance <= c) break;
  }
  fit = {c, s.font, font_size, g, pen_edge, width, 1};
}

namespace {

// The cell's height in the work surface.
uint32_t cell_height(const AdccRenderContext* r) { return r->digital ? r->row_heights[5] : r->row_heights[1]; }

}  // namespace

// Draws (or with advance only measures) one cell at the pen's x.
void adccRender_DrawCell(AdccRenderContext* r, AdccCell* cell, const AdccWindow* w, bool advance_only) {
  if (!r || !cell || !w) return;
  AdccPenState& s = r->pen;
  const uint32_t cp = adccRender_Glyph(r, cell->code);
  const uint32_t c = r->digital ? scaled(r, w, cell_width(r, s.font, window_size(w), window_edge(w)))
                                : cell_width(r, ADCC_ANALOGUE_FONT, 1, 0);
  uint32_t width = 0;
  if (cp != 0) {
    const DrawingEngineInk ink = glyph_ink(r, cp);
    const Placement at = place(ink);
    width = at.width;
    if (r->digital) {
      if (width < c && s.font < 7) {
        if (s.font == 0 || s.font == 1 || s.font == 3) width = c;
        if (s.font == 5 || s.font == 6) width += kLooseSpacing;
      }
    } else {
      width = c;
    }
    if (!advance_only) {
      bclSetColor(r->context, s.background);
      bclFillRect(r->context, s.x, 0, static_cast<int32_t>(width), static_cast<int32_t>(cell_height(r)));
      if (s.draw_text) {
        const int32_t baseline = font(r, s.font).baseline[s.pen_size];
        bclSetColor(r->context, s.foreground);
        bclSetBackColor(r->context, s.background);
        drawingEngineDrawChar(r->context, s.x + at.shift, s.y + std::max(0, baseline - ink.above), cp, 1);
        if (s.underline_y) {
          bclSetColor(r->context, s.foreground);
          bclFillRect(r->context, s.x, s.underline_y + 2, static_cast<int32_t>(width), 1);
        }
      }
    }
    s.x += static_cast<int32_t>(width);
    s.end_x = s.x;
  } else {
    if (r->digital) {
      width = std::max(static_cast<uint32_t>(std::max(0, glyph_ink(r, ' ').advance)), c);
    } else {
      width = c;
    }
    if (!advance_only) {
      bclSetColor(r->context, s.row_background);
      bclFillRect(r->context, s.x, 0, static_cast<int32_t>(width), font(r, s.font).fill_height[s.pen_size]);
    }
    s.x += static_cast<int32_t>(width);
  }
  cell->width = static_cast<uint16_t>(width);
}

namespace {

// The row's height, its largest pen size and the window's content height.
void finish_row(AdccRenderContext* r, AdccWindow* w, AdccRow* row, uint32_t largest, uint32_t h) {
  const bool changed = row->largest_pen != largest;
  row->largest_pen = static_cast<uint16_t>(largest);
  row->height = static_cast<uint16_t>(h);
  if (changed) adccRender_LayoutRows(r, w);
  AdccTextGrid* g = w->grid;
  const AdccRow* last = g->rows[g->row_buffers - 1];
  w->surface->size.area.height = last->y;
}

void begin_row(AdccRenderContext* r, const AdccWindow* w) {
  AdccPenState& s = r->pen;
  s.x = s.end_x = s.y = 0;
  s.largest_pen = 0;
  s.row_background = fill_of(r, w);
  bclBindSurface(r->context, r->work_surface, kBclBindDraw, 0);
  bclSetColor(r->context, s.row_background);
  bclFillRect(r->context, 0, 0, static_cast<int32_t>(r->work_width), static_cast<int32_t>(r->work_height));
}

// The work surface's rectangle into the window's surface.
void copy_to_window(AdccRenderContext* r, AdccWindowSurface* s, int32_t sx, int32_t width, int32_t h, int32_t dx,
                    int32_t dy) {
  if (width <= 0 || h <= 0) return;
  bclBindSurface(r->context, r->work_surface, kBclBindRead, 0);
  bclBindSurface(r->context, s->node.surface, kBclBindDraw, 0);
  bclCopyRect(r->context, sx, 0, width, h, dx, dy, width, h);
}

void draw_digital_row(AdccRenderContext* r, AdccWindow* w, uint32_t index) {
  AdccWindowSurface* S = w->surface;
  AdccRow* row = w->grid->rows[index];
  AdccPenState& s = r->pen;
  begin_row(r, w);
  // A row placed by its justification is taken back from the surface first.
  const AdccRowRect& rect = S->rows[index];
  if (S->copy_mode != 0 && rect.width && rect.height) {
    bclBindSurface(r->context, S->node.surface, kBclBindRead, 0);
    bclCopyRect(r->context, static_cast<int32_t>(rect.src_x), static_cast<int32_t>(rect.src_y),
                static_cast<int32_t>(rect.width), static_cast<int32_t>(rect.height), 0, 0,
                static_cast<int32_t>(rect.width), static_cast<int32_t>(rect.height));
    bclBindSurface(r->context, r->work_surface, kBclBindDraw, 0);
  }
  int32_t first_changed = -1;
  const AdccPen* current = nullptr;
  for (uint32_t col = 0; col < w->grid->columns; ++col) {
    AdccCell& cell = row->cells[col];
    if (first_changed < 0 && (cell.flags & ADCC_REDRAW)) first_changed = s.x;
    if (cell.pen && cell.pen != current) {
      current = cell.pen;
      adccRender_SelectPen(r, current, row, w);
    }
    // A transparent space is drawn as an empty cell.
    const uint32_t code = cell.code;
    if (code == kTransparentSpace || code == kTransparentNbsp) cell.code = 0;
    adccRender_DrawCell(r, &cell, w, first_changed < 0);
    cell.code = code;
    cell.flags = static_cast<uint16_t>(cell.flags & ~ADCC_REDRAW);
  }
  const uint32_t largest = s.largest_pen;
  const uint32_t h = r->row_heights[3 + largest];
  const int32_t sw = static_cast<int32_t>(S->width);
  s.x = std::min(s.x, sw);
  s.end_x = std::min(s.end_x, sw);
  row->drawn_width = static_cast<uint16_t>(s.x);
  const uint32_t fill = adcc_argb32(w->fill_color);
  if (first_changed >= 0 && first_changed < sw) {
    const int32_t content = static_cast<int32_t>(S->size.area.width);
    const uint32_t justification = w->justification;
    bclBindSurface(r->context, S->node.surface, kBclBindDraw, 0);
    bclSetColor(r->context, fill);
    if (justification == 1 || justification == 2) {
      const int32_t place = justification == 1 ? std::max(0, content - s.end_x) : std::max(0, (content - s.end_x) / 2);
      bclFillRect(r->context, 0, row->y, sw, static_cast<int32_t>(h));
      copy_to_window(r, S, 0, s.end_x, static_cast<int32_t>(h), place, row->y);
      S->copy_mode = justification == 1 ? 2 : 1;
      S->rows[index] = {static_cast<uint32_t>(s.end_x), h, static_cast<uint32_t>(place), row->y};
    } else {
      bclFillRect(r->context, first_changed, row->y, sw - first_changed, static_cast<int32_t>(h));
      copy_to_window(r, S, first_changed, s.end_x - first_changed, static_cast<int32_t>(h), first_changed, row->y);
      S->copy_mode = 0;
    }
  }
  bclBindSurface(r->context, S->node.surface, kBclUnbind, 0);
  finish_row(r, w, row, largest, h);
}

bool holds_character(const AdccCell& c) { return c.code != 0 && c.code != kTransparentSpace; }

// A padding space in `pen` (none: an empty cell), drawn without underline.
void draw_pad(AdccRenderContext* r, const AdccWindow* w, AdccCell* cell, const AdccPen* pen, bool advance_only) {
  const uint32_t code = cell->code;
  if (pen) {
    adccRender_SelectPen(r, pen, nullptr, w);
    r->pen.underline_y = 0;
    cell->code = ' ';
  } else {
    cell->code = 0;
  }
  adccRender_DrawCell(r, cell, w, advance_only);
  cell->code = code;
}

void draw_line21_row(AdccRenderContext* r, AdccWindow* w, uint32_t index) {
  AdccWindowSurface* S = w->surface;
  AdccRow* row = w->grid->rows[index];
  AdccPenState& s = r->pen;
  const uint32_t columns = w->grid->columns;
  begin_row(r, w);
  int32_t first_changed = -1;
  bool drawing = false;
  bool any_character = false;
  // The padding cells before column 0 and after the last one.
  auto pad = [&](const AdccPen* pen, bool draw) {
    AdccCell outside{0, nullptr, 0, 0};
    if (pen && draw && first_changed < 0) first_changed = s.x;
    draw_pad(r, w, &outside, pen, !(pen && draw));
  };
  AdccCell& first = row->cells[0];
  const bool lead = holds_character(first) && (first.flags & ADCC_REDRAW);
  if (lead) drawing = true;
  pad(first.pen, lead);
  for (uint32_t col = 0; col < columns; ++col) {
    AdccCell& cell = row->cells[col];
    if (drawing) cell.flags |= ADCC_REDRAW;
    const bool marked = (cell.flags & ADCC_REDRAW) != 0;
    if (holds_character(cell)) {
      any_character = true;
      if (marked && first_changed < 0) first_changed = s.x;
      if (marked) drawing = true;
      if (cell.pen) adccRender_SelectPen(r, cell.pen, row, w);
      adccRender_DrawCell(r, &cell, w, !marked);
    } else {
      const AdccCell* before = col > 0 ? &row->cells[col - 1] : nullptr;
      const AdccCell* after = col + 1 < columns ? &row->cells[col + 1] : nullptr;
      const bool trailing = before && holds_character(*before) && ((before->flags & ADCC_REDRAW) || marked);
      const bool leading = after && holds_character(*after) && (drawing || (after->flags & ADCC_REDRAW));
      if (trailing || leading) {
        const AdccPen* pen = trailing ? before->pen : after->pen;
        if (first_changed < 0) first_changed = s.x;
        drawing = true;
        if (pen) {
          draw_pad(r, w, &cell, pen, false);
        } else {
          // No pen to draw the space in: the space in the current one.
          const uint32_t code = cell.code;
          cell.code = ' ';
          adccRender_DrawCell(r, &cell, w, false);
          cell.code = code;
        }
      } else {
        if (marked && first_changed < 0) first_changed = s.x;
        if (cell.pen) adccRender_SelectPen(r, cell.pen, nullptr, w);
        // A transparent space is drawn as an empty cell.
        const uint32_t code = cell.code;
        cell.code = 0;
        adccRender_DrawCell(r, &cell, w, !marked);
        cell.code = code;
      }
    }
    cell.flags = static_cast<uint16_t>(cell.flags & ~ADCC_REDRAW);
  }
  const AdccCell& last = row->cells[columns - 1];
  pad(last.pen, drawing && holds_character(last));
  const uint32_t largest = s.largest_pen;
  const uint32_t h = r->row_heights[largest];
  const int32_t sw = static_cast<int32_t>(S->width);
  s.x = std::min(s.x, sw);
  s.end_x = std::min(s.end_x, sw);
  row->drawn_width = static_cast<uint16_t>(s.x);
  if (first_changed >= 0) {
    const int32_t from = any_character ? first_changed : 0;
    const int32_t to = any_character ? s.x : sw;
    bclBindSurface(r->context, S->node.surface, kBclBindDraw, 0);
    bclSetColor(r->context, s.row_background);
    bclFillRect(r->context, from, row->y, to - from, static_cast<int32_t>(h));
    if (any_character) copy_to_window(r, S, from, to - from, static_cast<int32_t>(h), from, row->y);
    bclBindSurface(r->context, S->node.surface, kBclUnbind, 0);
  }
  finish_row(r, w, row, largest, h);
}

}  // namespace

uint32_t adccRender_Glyph(const AdccRenderContext*, uint32_t code) { return code_point(code); }

void adccRender_LayoutRows(AdccRenderContext* r, AdccWindow* w) {
  if (!r || !w || !w->grid) return;
  uint32_t y = 0;
  AdccTextGrid* g = w->grid;
  for (uint32_t i = 0; i < g->row_buffers; ++i) {
    AdccRow* row = g->rows[i];
    row->y = static_cast<uint16_t>(y);
    row->height = static_cast<uint16_t>(row_height(r, row->largest_pen));
    y += row->height;
  }
}

int32_t adccRender_DrawRow(AdccInstance* inst, AdccWindow* w, uint32_t index) {
  AdccRenderContext* r = inst ? inst->render : nullptr;
  if (!r || !w || !w->surface || !w->grid || index >= w->grid->row_buffers) return 0;
  const bool sample = w == inst->sample_window;
  const uint16_t digital = r->digital;
  if (sample) r->digital = 1;
  if (r->digital) {
    draw_digital_row(r, w, index);
  } else {
    draw_line21_row(r, w, index);
  }
  r->digital = digital;
  submit(r);
  w->surface->node.dirty = 1;
  if ((w->fill_flashes || w->flashing_text) && !r->thread) start_thread(inst);
  return 0;
}

int32_t adccRender_RedrawRows(AdccInstance* inst, AdccTextGrid* g) {
  if (!inst || !g || !g->window || !g->window->surface || g->print_direction > 1) return 0;
  for (uint32_t i = 0; i < g->row_buffers; ++i) {
    for (AdccCell& c : g->rows[i]->cells) c.flags |= ADCC_REDRAW;
    adccRender_DrawRow(inst, g->window, i);
  }
  g->written = 0;
  return 0;
}

int32_t adccRender_RedrawFlashing(AdccRenderContext* r, AdccWindow* w) {
  if (!r || !w || !w->surface || !w->grid) return 0;
  AdccTextGrid* g = w->grid;
  for (uint32_t i = 0; i < g->row_buffers; ++i) {
    for (AdccCell& c : g->rows[i]->cells) c.flags |= ADCC_REDRAW;
    if (r->digital) {
      draw_digital_row(r, w, i);
    } else {
      draw_line21_row(r, w, i);
    }
  }
  submit(r);
  w->surface->node.dirty = 1;
  return adcc_surface_drawable(w->surface) ? 1 : 0;
}
