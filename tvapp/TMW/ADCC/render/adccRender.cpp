// The caption renderer's context, caption areas, fonts and window
// surfaces: one 2D surface per window, sized and placed from the window's
// anchor in the caption area chosen for the plane, the source, the picture
// and the service's wide flag, handed to the composition manager's caption
// list. Rows are drawn in adccRender_row.cpp; the render thread, the
// smooth scroll and the style sample are adccRender_thread.cpp's.
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>

#include "tvapp/TMW/ADCC/render/adccRender_internal.h"
#include "tvapp/TMW/ADCC/state/adccState.h"
#include "tvapp/chiplib/os/os_memory.h"
#include "tvapp/chiplib/os/os_sync.h"
#include "tvapp/graphics/bcl.h"
#include "tvapp/graphics/bcl_2dm_context.h"
#include "tvapp/graphics/bcl_draw.h"
#include "tvapp/graphics/drawing_engine.h"
#include "tvapp/graphics/pmcm.h"

using namespace adccrender;

namespace {

constexpr uint32_t kRenderer = 0x3E00003;
constexpr uint32_t kWorkFormat = 0x604;
// Window surfaces are 32-bit as the work surface is (the 2D engine's
// fills of 16-bit ARGB surfaces leave them empty on this host).
constexpr uint32_t kWindowFormat = 0x604;
constexpr uint32_t kWorkWidth = 960;
constexpr uint32_t kNoEdge = 0x3E01101;       // the drawing engine's edge modes: none
constexpr uint32_t kUniformEdge = 0x3E01106;  // and uniform

// Builds an attribute list of key and value pairs closed by kBclEnd. The caller owns the returned
// array and releases it with bclDestroyFormat; a null result means that no format matched.
BclConfig** choose(uint32_t format) {
  const uint32_t attributes[] = {kBclSearch, 0, kBclGroup, kBclKindColour, kBclFormat, format, kBclBuffers, 1, kBclEnd};
  uint32_t count = 0;
  BclConfig** configs = bclChooseFormat(attributes, &count);
  // An array without entries is released here, so a non-null result holds at least one format and
  // new_surface can take format[0] unchecked.
  if (configs && count == 0) {
    bclDestroyFormat(configs);
    return nullptr;
  }
  return configs;
}

// Returns 0 as "no surface" for a missing format, an empty size or a failed creation. Callers can
// therefore pass the result of choose straight in and test just the handle.
uint32_t new_surface(BclContext* c, BclConfig** format, uint32_t width, uint32_t height) {
  if (!format || width == 0 || height == 0) return 0;
  const uint32_t attributes[] = {kBclHeight, height, kBclWidth, width, kBclShareable, 1, kBclDisplayBuffer, 0, kBclEnd};
  uint32_t surface = 0;
  return bclCreateSurface(c, format[0], attributes, &surface) == 0 ? surface : 0;
}

// Loads the table values for one area. The six row heights are laid out as line-21 sizes 0-2
// followed by digital sizes 0-2, which is why digital lookups elsewhere add 3. These are starting
// values: fit_metrics may raise them once the faces are loaded.
void fill_area_fonts(AdccRenderContext* r, uint32_t area) {
  const MetricSource& m = kMetrics[area];
  for (uint32_t p = 0; p < ADCC_PEN_SIZES; ++p) {
    r->rows[area][p] = m.line21_row;
    r->rows[area][3 + p] = m.digital_rows[p];
  }
  for (uint32_t f = 0; f < ADCC_FONTS; ++f) {
    AdccFontRecord& rec = r->fonts[area][f];
    rec.file = kFontFiles[f];
    rec.sizes = kSizes.t[area];
    if (f == ADCC_ANALOGUE_FONT) {
      for (uint32_t p = 0; p < ADCC_PEN_SIZES; ++p) {
        rec.fill_height[p] = m.analogue_fill;
        rec.baseline[p] = m.analogue_baseline;
        for (auto& edge : rec.cell_width) edge[p] = m.analogue_cell;
      }
      continue;
    }
    const Metrics& s = m.styles[f == 0 ? 0 : f - 1];  // style 0 takes style 1's metrics
    for (uint32_t p = 0; p < ADCC_PEN_SIZES; ++p) {
      rec.fill_height[p] = s.fill[p];
      rec.baseline[p] = s.baseline[p];
      for (auto& edge : rec.cell_width) edge[p] = s.cell[p];
    }
  }
}

// 16.16 to the nearest pixel.
int32_t round16(uint64_t v) { return static_cast<int32_t>((v + 0x8000u) >> 16); }

AdccRenderContext* context_of(AdccInstance* inst) { return inst ? inst->render : nullptr; }

// Switches the current area and derives the anchor units from it; no window is moved until its
// next adccRender_PlaceWindow.
void set_area(AdccRenderContext* r, uint32_t area, uint32_t wide) {
  const Area& a = kAreas[area];
  r->area = area;
  // A pointer into the context's own table, not a copy, so heights that fit_metrics raises later
  // are seen without selecting the area again.
  r->row_heights = r->rows[area];
  r->origin_x = a.x;
  r->origin_y = a.y;
  r->width = a.width;
  r->height = a.height;
  if (area == ADCC_AREA_SAMPLE) {
    r->column_unit = kSampleColumnUnit;
    r->row_unit = kSampleRowUnit;
  } else {
    // 16.16 pixels per anchor step. Positions run 0-159, or 0-209 when wide, and 0-74 down, so the
    // last one falls on the far edge. An 800-pixel narrow area gives 329740, about 5.03 pixels;
    // anchor 80 then rounds to pixel 403 and anchor 159 to 800.
    r->column_unit = static_cast<uint32_t>((uint64_t{a.width} << 16) / (wide ? 209u : 159u));
    r->row_unit = static_cast<uint32_t>((uint64_t{a.height} << 16) / 74u);
  }
}

// The window's surface takes its visible flag and is marked dirty; a
// drawable one waits for its next composition.
void mark_for_composition(AdccInstance* inst, AdccWindow* w, bool reset_event) {
  AdccWindowSurface* s = w->surface;
  s->node.enabled = w->definition.visible;
  s->node.dirty = 1;
  if (reset_event && adcc_surface_drawable(s) && s->node.drawnEvent) VyrCore_EventReset(s->node.drawnEvent);
  (void)inst;
}

// The extent above and below the baseline of the caption characters in
// one face at one size (uniform edges, the widest upright ones, included).
struct Extent {
  // Compared by address, not by text. Fonts 0, 1 and the analogue font share one handle, so they
  // also share a measurement at equal sizes.
  const char* font;
  uint32_t size;
  int32_t above, below;
};

// Every area's baselines, fill heights and row heights fitted to the loaded
// faces: a baseline lies at least as far down as the tallest caption
// character reaches above it, a fill and a row reach at least as far as the
// deepest one below it; the tables' values stay where they are larger.
void fit_metrics(AdccRenderContext* r) {
  // One slot for each area, font and pen size, the most the loops below can ask for, so the array
  // cannot overflow and the pointers handed out stay valid.
  Extent extents[ADCC_AREAS * ADCC_FONTS * ADCC_PEN_SIZES];
  uint32_t known = 0;
  auto extent_of = [&](const char* face, uint32_t size) -> const Extent* {
    for (uint32_t i = 0; i < known; ++i) {
      if (extents[i].font == face && extents[i].size == size) return &extents[i];
    }
    // A face that cannot be selected or measured is not remembered and yields null; the caller
    // then leaves the table's values for that size as they are.
    if (drawingEngineSetFont(r->context, face) != 0) return nullptr;
    drawingEngineSetFontSize(r->context, size);
    drawingEngineSetWidthOverride(r->context, size);
    DrawingEngineInk ink{};
    if (drawingEngineMeasureInk(r->context, caption_characters(), 0, &ink) != 0) return nullptr;
    extents[known] = Extent{face, size, ink.above, ink.below};
    return &extents[known++];
  };
  drawingEngineSetFontStyle(r->context, 0);
  drawingEngineSetSlant(r->context, 0);
  // Measured with the uniform edge on because it widens the ink: metrics that hold edged
  // characters hold plain ones too.
  drawingEngineSetEffect(r->context, kUniformEdge);
  for (uint32_t a = 0; a < ADCC_AREAS; ++a) {
    uint32_t digital[ADCC_PEN_SIZES] = {}, line21 = 0;
    for (uint32_t f = 0; f < ADCC_FONTS; ++f) {
      AdccFontRecord& rec = r->fonts[a][f];
      // A font that failed to load has a null handle and keeps its table metrics.
      if (!rec.font) continue;
      for (uint32_t p = 0; p < ADCC_PEN_SIZES; ++p) {
        const Extent* e = extent_of(rec.font, rec.sizes[0][f].size[p]);
        if (!e) continue;
        // The baseline is raised first because the bottom is counted from it. With a table
        // baseline of 30 and fill of 38, ink reaching 33 above and 8 below gives baseline 33,
        // bottom 41 and fill 41, and the row becomes at least 41 high.
        rec.baseline[p] = static_cast<uint8_t>(std::max<int32_t>(rec.baseline[p], e->above));
        const uint32_t bottom = static_cast<uint32_t>(rec.baseline[p] + std::max(0, e->below));
        rec.fill_height[p] = static_cast<uint8_t>(std::max<uint32_t>(rec.fill_height[p], bottom));
        if (f == ADCC_ANALOGUE_FONT) {
          line21 = std::max(line21, bottom);
        } else {
          digital[p] = std::max(digital[p], bottom);
        }
      }
    }
    // The three line-21 heights are raised to one common value, the deepest bottom of the analogue
    // font at any size, while each digital size has its own.
    for (uint32_t p = 0; p < ADCC_PEN_SIZES; ++p) {
      r->rows[a][p] = static_cast<uint8_t>(std::max<uint32_t>(r->rows[a][p], line21));
      r->rows[a][3 + p] = static_cast<uint8_t>(std::max<uint32_t>(r->rows[a][3 + p], digital[p]));
    }
  }
  // The edge mode and width override belong to the shared drawing context, so the measuring values
  // are taken off again before rows are drawn.
  drawingEngineSetEffect(r->context, kNoEdge);
  drawingEngineSetWidthOverride(r->context, 0);
  // Rows are drawn in the work surface first: it holds the tallest.
  uint32_t tallest = 0;
  for (const auto& area : r->rows) tallest = std::max<uint32_t>(tallest, *std::max_element(area, area + 6));
  // The work surface is kept at twice the tallest row and only grows: a tallest row of 50 needs
  // 100 lines, and the surface is replaced if it has fewer.
  if (2 * tallest > r->work_height) {
    if (r->work_surface) bclDestroySurface(r->work_surface);
    BclConfig** work = choose(kWorkFormat);
    r->work_height = 2 * tallest;
    r->work_surface = new_surface(r->context, work, r->work_width, r->work_height);
    if (work) bclDestroyFormat(work);
  }
}

}  // namespace

namespace adccrender {

// Serves the unfitted table heights, built once on the first call and independent of any context,
// so they can be smaller than the rows of a context whose fonts are loaded. An area out of range
// gets those of ADCC_AREA_D.
const uint8_t* row_height_table(uint32_t area) {
  static const auto tables = [] {
    struct T {
      uint8_t h[ADCC_AREAS][6];
    } t{};
    for (uint32_t a = 0; a < ADCC_AREAS; ++a) {
      const MetricSource& m = kMetrics[a];
      for (uint32_t p = 0; p < ADCC_PEN_SIZES; ++p) {
        t.h[a][p] = m.line21_row;
        t.h[a][3 + p] = m.digital_rows[p];
      }
    }
    return t;
  }();
  return tables.h[area < ADCC_AREAS ? area : ADCC_AREA_D];
}

// The wide flag matters in just one case, a digital source on a 4:3 plane whose picture is not
// 4:3. An analogue source is treated like a 4:3 picture on either plane.
uint32_t choose_area(uint32_t plane_16_9, bool analogue, uint32_t video_aspect, uint32_t wide) {
  const bool picture_4_3 = video_aspect == ADCC_ASPECT_4_3;
  if (plane_16_9) return analogue || picture_4_3 ? ADCC_AREA_C : ADCC_AREA_D;
  if (analogue || picture_4_3) return ADCC_AREA_A;
  return wide ? ADCC_AREA_B_WIDE : ADCC_AREA_B_NARROW;
}

uint32_t row_height(const AdccRenderContext* r, uint32_t largest_pen) {
  if (r->digital) {
    return r->row_heights[3 + (largest_pen < ADCC_PEN_SIZES ? largest_pen : 1u)];
  }
  return r->row_heights[largest_pen < ADCC_PEN_SIZES ? largest_pen : 1u];
}

const AdccFontRecord& font(const AdccRenderContext* r, uint32_t index) {
  return r->fonts[r->area][index < ADCC_FONTS ? index : 0];
}

// Out-of-range arguments fall back instead of indexing past the record: font and edge to 0, pen
// size to 1.
uint32_t cell_width(const AdccRenderContext* r, uint32_t font_index, uint32_t pen_size, uint32_t edge) {
  return font(r, font_index).cell_width[edge < ADCC_EDGE_TYPES ? edge : 0][pen_size < ADCC_PEN_SIZES ? pen_size : 1];
}

uint32_t column_scale(const AdccRenderContext* r, const AdccWindow* w) {
  constexpr uint32_t kOne = 1u << 16;
  if (!r || !r->digital || !w || !w->grid || !w->pens) return kOne;
  const AdccPen* pen = w->pens;
  // Measured at pen size 1 whatever size the pen has, so changing the pen's size alone does not
  // change the window's scale.
  const uint32_t standard = cell_width(r, std::min<uint32_t>(pen->font_style, 7), 1, pen->edge_type);
  const uint32_t need = uint32_t{w->grid->columns} * standard;
  if (need == 0 || need <= r->width) return kOne;
  // In an 800-pixel area, 42 columns of 25 need 1050, which gives 49931, about 0.76. scaled then
  // turns 25 into 19, and 42 * 19 = 798 fits; both divisions round down, so the sum cannot pass
  // the area's width unless the minimum of 1 pixel applies.
  return static_cast<uint32_t>((uint64_t{r->width} << 16) / need);
}

uint32_t scaled(const AdccRenderContext* r, const AdccWindow* w, uint32_t width) {
  const uint32_t scale = column_scale(r, w);
  if (scale >= (1u << 16)) return width;
  return std::max<uint32_t>(1, static_cast<uint32_t>((uint64_t{width} * scale) >> 16));
}

void submit(AdccRenderContext* r) {
  if (Bcl2dmContext* c = r && r->context ? bcl2dmContextOf(r->context) : nullptr) bcl2dmFlush(c->engine);
}

// Built on the first call and kept for the life of the program, so callers must not free it. Each
// code point follows a space in hexadecimal, 0x41 as " 41"; fit_to_cell in the row file parses
// this form and skips the seven letters of "unicode".
const char* caption_characters() {
  static const std::string text = [] {
    std::string t = "unicode";
    for (uint32_t code = 0x20; code < 0x200; ++code) {
      const uint32_t cp = code_point(code);
      // Codes that map to no character, or to the replacement character, would distort the
      // measured extents.
      if (cp == 0 || cp == 0xFFFD) continue;
      char hex[12];
      std::snprintf(hex, sizeof hex, " %X", static_cast<unsigned>(cp));
      t += hex;
    }
    return t;
  }();
  return text.c_str();
}

void load_fonts(AdccRenderContext* r) {
  if (r->fonts_loaded) return;
  // Set before loading, so a face that fails is not tried again on each placement or pen
  // selection.
  r->fonts_loaded = 1;
  char* handles[ADCC_FONTS] = {};
  for (uint32_t f = 1; f <= 7; ++f) {
    if (drawingEngineLoadFont(r->context, kFontFiles[f], &handles[f]) != 0) handles[f] = nullptr;
  }
  // Shared handles, not further loads: adccRender_Term unloads fonts 1-7 only, so that font 1's
  // handle is released once.
  handles[0] = handles[ADCC_ANALOGUE_FONT] = handles[1];
  for (auto& area : r->fonts) {
    for (uint32_t f = 0; f < ADCC_FONTS; ++f) area[f].font = handles[f];
  }
  fit_metrics(r);
}

}  // namespace adccrender

// ---- The context ---------------------------------------------------------------------------------

int32_t adccRender_Init(AdccInstance* inst) {
  if (!inst) return 1;
  auto* r = static_cast<AdccRenderContext*>(VyrCore_MemAlloc(sizeof(AdccRenderContext)));
  if (!r) return 6;
  // The zeroes carry meaning: no fonts loaded, no spare surface, no thread and no remembered glyph
  // fits.
  std::memset(r, 0, sizeof *r);
  inst->render = r;
  r->instance_handle = inst->handle;
  bclInitialize();
  bclCreateContext(&r->context, kRenderer);
  for (uint32_t a = 0; a < ADCC_AREAS; ++a) fill_area_fonts(r, a);
  // A first estimate from the tables, as no face is loaded yet; fit_metrics replaces the surface
  // if the fitted rows turn out taller.
  const uint32_t tallest = std::max(kMetrics[ADCC_AREA_D].digital_rows[2], kMetrics[ADCC_AREA_SAMPLE].digital_rows[2]);
  BclConfig** work = choose(kWorkFormat);
  r->work_width = kWorkWidth;
  r->work_height = 2u * tallest;
  r->work_surface = new_surface(r->context, work, r->work_width, r->work_height);
  if (work) bclDestroyFormat(work);
  // Kept until adccRender_Term because adccRender_CreateSurface needs it for new window surfaces,
  // unlike the work format, which is released after use.
  r->window_format = choose(kWindowFormat);
  r->pen.font = 0;
  set_area(r, ADCC_AREA_D, 0);
  r->digital = 1;
  return 0;
}

int32_t adccRender_Term(AdccInstance* inst) {
  AdccRenderContext* r = context_of(inst);
  if (!r) return 0;
  // The thread draws with this context, so it is stopped before anything it uses is released.
  adccRender_StopThread(inst);
  if (r->previous_thread) VyrCore_TaskDelete(r->previous_thread);
  if (r->spare) {
    if (r->spare->node.surface) bclDestroySurface(r->spare->node.surface);
    VyrCore_MemFree(r->spare);
  }
  // Each area holds the same handles, so area 0 is enough. Unloading needs the context and
  // therefore comes before its destruction.
  for (char* name : {r->fonts[0][1].font, r->fonts[0][2].font, r->fonts[0][3].font, r->fonts[0][4].font,
                     r->fonts[0][5].font, r->fonts[0][6].font, r->fonts[0][7].font}) {
    if (name) drawingEngineUnloadFont(r->context, name);
  }
  if (r->work_surface) bclDestroySurface(r->work_surface);
  if (r->context) bclDestroyContext(r->context);
  // The renderer never took a use of the composition manager (the
  // composition agent did): dropping one here would end the composition
  // under the GUI, so none is dropped.
  if (r->window_format) bclDestroyFormat(r->window_format);
  VyrCore_MemFree(r);
  inst->render = nullptr;
  bclTerminate();
  return 0;
}

int32_t adccRender_SelectLayout(AdccInstance* inst) {
  AdccRenderContext* r = context_of(inst);
  if (!r) return 0;
  const bool analogue = inst->analog_source != 0;
  // The area follows the analogue flag alone, whereas digital drawing also needs a source that is
  // not analogue-only and a 708 service in use.
  set_area(r, choose_area(adcc_aspect_flag(), analogue, inst->video_aspect, inst->current_wide), inst->current_wide);
  r->digital = inst->source_kind != ADCC_SOURCE_ANALOG_ONLY && !analogue && inst->in_use_708 ? 1 : 0;
  if (r->digital) {
    r->pen.font = 0;
    r->instance_handle = inst->handle;
  } else {
    r->pen.font = ADCC_ANALOGUE_FONT;
  }
  PMCM_Refresh();
  return 0;
}

// Switching the sample on forces digital drawing in the sample area; switching it off stops the
// render thread and derives the layout again from the instance's current source.
int32_t adccRender_SampleLayout(AdccInstance* inst, uint32_t on) {
  AdccRenderContext* r = context_of(inst);
  if (!r) return 0;
  if (!on) {
    adccRender_StopThread(inst);
    return adccRender_SelectLayout(inst);
  }
  set_area(r, ADCC_AREA_SAMPLE, 0);
  r->digital = 1;
  r->pen.font = 0;
  return 0;
}

// ---- Surfaces ------------------------------------------------------------------------------------

int32_t adccRender_PlaceWindow(AdccInstance* inst, AdccRenderContext* r, AdccWindow* w) {
  // Sizes a window and positions its surface, returning the standard row height. The surface's
  // width and height are filled in only while they are 0; later calls change just the visible
  // content's size and the position. Without a surface only the row height is worked out.
  if (!r || !w || !w->grid) return 0;
  load_fonts(r);  // the row heights fitted to the faces size the surface
  AdccWindowSurface* s = w->surface;
  AdccTextGrid* g = w->grid;
  const AdccWindowDefinition& d = w->definition;
  uint32_t content = s ? s->size.area.width : 0;
  uint32_t h = 0;
  uint32_t column_unit = r->column_unit, row_unit = r->row_unit;
  if (!r->digital) {
    r->pen.font = ADCC_ANALOGUE_FONT;
    h = r->row_heights[1];
    const uint32_t c = cell_width(r, ADCC_ANALOGUE_FONT, 1, 0);
    if (s && (s->width == 0 || s->height == 0)) {
      // Two cells more than the grid, for the padding spaces that line-21 rows draw before the
      // first and after the last column: 32 columns of 20 pixels make 680.
      s->width = (g->columns + 2u) * c;
      s->height = g->row_buffers * h;
    }
    uint32_t widest = 0;
    // The last row buffer is left out here and in the sums below: it lies beneath the visible
    // rows.
    for (uint32_t i = 0; i + 1 < g->row_buffers; ++i) widest = std::max<uint32_t>(widest, g->rows[i]->drawn_width);
    const uint32_t full = (g->columns + 2u) * c;
    const uint32_t number = w->service ? w->service->number : 0;
    if (content == 0) {
      content = full;
    } else if (number >= 1 && number <= 4) {
      content = widest ? std::min(widest, full) : full;  // caption services follow their widest row
    } else {
      content = std::max(content, widest);  // text services only grow
    }
    // Line-21 anchors count character cells and rows, so whole cells replace the area's fractional
    // units.
    column_unit = c << 16;
    row_unit = h << 16;
  } else {
    const AdccPen* pen = w->pens;
    const uint32_t size = pen ? std::min<uint32_t>(pen->size, 2) : 1;
    h = r->row_heights[3 + size];
    if (s && (s->width == 0 || s->height == 0)) {
      s->width = r->width;
      // Reserves the height of the largest pen size for each buffer, so a later change of pen size
      // needs no new surface.
      s->height = g->row_buffers * r->row_heights[5];
    }
    uint32_t widest = 0;
    for (uint32_t i = 0; i + 1 < g->row_buffers; ++i) widest = std::max<uint32_t>(widest, g->rows[i]->drawn_width);
    const uint32_t f = pen ? pen->font_style : 0;
    const uint32_t minimum =
        g->columns * scaled(r, w, cell_width(r, f, size, pen ? pen->edge_type : 0)) + (f == 6 ? 3u : 0u);
    // last_font is the font of the pen selected last, by any window. Fixed-width fonts take
    // exactly the widest drawn row, others at least the grid's nominal width.
    const bool monospaced = r->last_font == 0 || r->last_font == 1 || r->last_font == 3;
    content = monospaced && widest ? widest : std::max(widest, minimum);
    if (s) content = std::min(content, s->width);
  }
  uint32_t visible = 0;
  // Rows not yet laid out have height 0 and count with the standard height.
  for (uint32_t i = 0; i + 1 < g->row_buffers; ++i) visible += g->rows[i]->height ? g->rows[i]->height : h;
  if (!s) return static_cast<int32_t>(h);
  s->size.area.width = content;
  const uint32_t content_height = s->size.area.height ? s->size.area.height : visible;
  const int32_t a = round16(uint64_t{d.anchor_h} * column_unit);
  int32_t b = round16(uint64_t{d.anchor_v} * row_unit);
  // This anchor names the row whose bottom edge the window stands on, hence one more row. With
  // rows of 20, anchor 14 gives 300, and a window 40 high starts at 260, covering rows 13 and 14.
  if (!r->digital && d.anchor_point == 6) b = round16(uint64_t{d.anchor_v + 1u} * row_unit);
  const int32_t cw = static_cast<int32_t>(content), ch = static_cast<int32_t>(content_height);
  int32_t x = r->origin_x, y = r->origin_y;
  // The anchor point numbers a 3 by 3 grid: the remainder picks left, centre or right, the
  // quotient top, middle or bottom. Point 7 is bottom centre; with a = 400 and a width of 300 the
  // window starts 250 into the area.
  switch (d.anchor_point % 3) {
    case 0: x += a; break;
    case 1: x += std::max(0, a - cw / 2); break;
    default: x += std::max(0, a - cw); break;
  }
  switch (d.anchor_point / 3) {
    case 0: y += b; break;
    case 1: y += std::max(0, b - ch / 2); break;
    default: y += std::max(0, b - ch); break;
  }
  // Centres a block of 34 cells in the area: at 800 pixels and cells of 20, (800 - 680) / 2 moves
  // the window 60 right.
  if (!r->digital) x += (static_cast<int32_t>(r->width) - 34 * static_cast<int32_t>(column_unit >> 16)) / 2;
  // Pulled back inside the right and bottom edges after centring, which could have pushed it out.
  // The clamp to 0 comes last because the node's coordinates are unsigned.
  if (x + cw > r->origin_x + r->width) x = r->origin_x + r->width - cw;
  const int32_t bottom = r->origin_y + r->height;
  if (y + static_cast<int32_t>(visible) > bottom) y -= y + static_cast<int32_t>(visible) - bottom;
  s->node.x = static_cast<uint32_t>(std::max(0, x));
  s->node.y = static_cast<uint32_t>(std::max(0, y));
  (void)inst;
  return static_cast<int32_t>(h);
}

int32_t adccRender_CreateSurface(AdccInstance* inst, AdccWindow* w) {
  AdccRenderContext* r = context_of(inst);
  if (!w) return 1;
  if (!r || !w->grid) return 2;
  AdccWindowSurface* s = nullptr;
  if (r->spare) {
    // The window's size first, into a scratch record.
    AdccWindowSurface probe{};
    // A zeroed record makes adccRender_PlaceWindow compute the surface size afresh. The window
    // points at this local only until the real record replaces it below.
    w->surface = &probe;
    adccRender_PlaceWindow(inst, r, w);
    s = r->spare;
    r->spare = nullptr;
    // Pixels are reused when the size matches; otherwise the old surface goes and its handle is
    // zeroed, which makes the shared code below create a new one.
    if (probe.width != s->width || probe.height != s->height) {
      if (s->node.surface) bclDestroySurface(s->node.surface);
      s->node.surface = 0;
      s->width = probe.width;
      s->height = probe.height;
    }
    s->node.enabled = 0;
    s->node.drawnEvent = 0;
  } else {
    s = static_cast<AdccWindowSurface*>(VyrCore_MemAlloc(sizeof(AdccWindowSurface)));
    if (!s) {
      w->surface = nullptr;
      return 6;
    }
    std::memset(s, 0, sizeof *s);
  }
  w->surface = s;
  s->node.area = &s->size.area;
  // A content size of 0 makes the placement start from the full width and the standard row
  // heights, not from what a previous window left in the record.
  s->size.area.width = 0;
  s->size.area.height = 0;
  const uint32_t h = static_cast<uint32_t>(adccRender_PlaceWindow(inst, r, w));
  s->size.area.srcX = 0;
  s->size.area.srcY = 0;
  s->size.aux = nullptr;
  if (!s->node.surface) s->node.surface = new_surface(r->context, r->window_format, s->width, s->height);
  // The record is freed and detached on failure, including one that came from the spare slot,
  // which was already emptied.
  if (!s->node.surface) {
    VyrCore_MemFree(s);
    w->surface = nullptr;
    return 2;
  }
  s->copy_mode = 0;
  std::memset(s->rows, 0, sizeof s->rows);
  AdccTextGrid* g = w->grid;
  for (uint32_t i = 0; i < g->row_buffers; ++i) {
    // Rows start evenly spaced, at 0, 40 and 80 for a height of 40. ADCC_NO_SIZE_YET differs from
    // any drawn pen size, so the first drawing of a row triggers a new layout.
    g->rows[i]->y = static_cast<uint16_t>(i * h);
    g->rows[i]->height = static_cast<uint16_t>(h);
    g->rows[i]->drawn_width = 0;
    g->rows[i]->largest_pen = ADCC_NO_SIZE_YET;
  }
  s->node.enabled = 0;
  s->node.dirty = 0;
  s->node.next = nullptr;
  if (w->definition.id < ADCC_WINDOWS) s->node.drawnEvent = inst->window_events[w->definition.id];
  // Reused pixels still show the previous window, so the surface is cleared and the clear
  // submitted before a composition can read it.
  bclBindSurface(r->context, s->node.surface, kBclBindDraw, 0);
  bclClear(r->context, 0);
  bclBindSurface(r->context, s->node.surface, kBclUnbind, 0);
  submit(r);
  return 0;
}

int32_t adccRender_ReleaseSurface(AdccInstance* inst, AdccWindow* w) {
  AdccRenderContext* r = context_of(inst);
  if (!w || !w->surface) return 0;
  AdccWindowSurface* s = w->surface;
  // The window lets go first, then the record either becomes the single spare, pixels included,
  // for the next adccRender_CreateSurface, or is freed when a spare already exists.
  w->surface = nullptr;
  s->node.enabled = 0;
  s->size.aux = nullptr;
  if (r && !r->spare) {
    s->node.dirty = 0;
    r->spare = s;
    return 0;
  }
  if (s->node.surface) bclDestroySurface(s->node.surface);
  VyrCore_MemFree(s);
  return 0;
}

// ---- The composition -----------------------------------------------------------------------------

int32_t adccRender_UpdateWindow(AdccInstance* inst, AdccService* service, AdccWindow* w) {
  AdccRenderContext* r = context_of(inst);
  if (!w || !w->surface) return 1;
  // Position, content size and flags change together under the caption lock, so a composition
  // holding it does not see half of an update. The refresh is requested after the release.
  PMCM_LockCaptionEnv(0, 1);
  adccRender_PlaceWindow(inst, r, w);
  mark_for_composition(inst, w, !w->scroll_active);
  PMCM_LockCaptionEnv(0, 0);
  // While the window scrolls, neither the event is reset nor a composition requested here.
  if (!w->scroll_active) PMCM_Refresh();
  (void)service;
  return 0;
}

int32_t adccRender_UpdateWindows(AdccInstance* inst, AdccService* service) {
  AdccRenderContext* r = context_of(inst);
  if (!service) return 0;
  PMCM_LockCaptionEnv(0, 1);
  for (AdccWindow* w : service->windows) {
    if (!w) continue;
    if (!w->surface) {
      // This early return has to release the lock too. Windows already handled keep their new
      // placement, but no refresh is requested.
      PMCM_LockCaptionEnv(0, 0);
      return 1;
    }
    adccRender_PlaceWindow(inst, r, w);
    mark_for_composition(inst, w, true);
  }
  PMCM_LockCaptionEnv(0, 0);
  PMCM_Refresh();
  return 0;
}

// Detaches the display list and leaves the windows and their surfaces as they are, so
// adccRender_ShowService can attach it again.
int32_t adccRender_HideAll(AdccInstance* inst) {
  (void)inst;
  PMCM_LockCaptionEnv(0, 1);
  PMCM_SetCompEnv(0, nullptr);
  PMCM_LockCaptionEnv(0, 0);
  PMCM_Refresh();
  return 0;
}

int32_t adccRender_ShowService(AdccInstance* inst) {
  AdccService* service = adccStream_GetActiveService(inst);
  PMCM_LockCaptionEnv(0, 1);
  // Without an active service the list becomes null, which has the same effect as
  // adccRender_HideAll.
  PMCM_SetCompEnv(0, service ? service->display_list : nullptr);
  for (PmcmEnvNode* n = service ? service->display_list : nullptr; n; n = n->next) {
    // Signals from earlier compositions are withdrawn while the lock is held, so a waiter is not
    // released by one that preceded this list.
    if (adcc_surface_drawable(adcc_surface_of(n)) && n->drawnEvent) VyrCore_EventReset(n->drawnEvent);
  }
  PMCM_LockCaptionEnv(0, 0);
  PMCM_Refresh();
  return 0;
}

int32_t adccRender_CompositionPending(AdccInstance* inst) { return adccStream_CompositionPending(inst) ? 1 : 0; }
