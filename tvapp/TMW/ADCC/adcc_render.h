// The caption renderer as the caption state calls it: the window surface
// record (the composition manager's caption node, owned and laid out
// here), the render context and the renderer's entries (render/); every
// one runs with the stream's serviceLock held unless stated.
#pragma once

#include <cstddef>
#include <cstdint>

#include "tvapp/graphics/pmcm.h"

struct AdccInstance;
struct AdccService;
struct AdccWindow;
struct AdccPen;
struct AdccCell;
struct AdccRow;
struct AdccTextGrid;
struct AdccRenderContext;

inline constexpr uint32_t ADCC_ROW_BUFFERS = 16;

// The part of a window surface that the composition shows: {content width,
// content height, source x (0), source y (the smooth-scroll offset)}, then
// the renderer's auxiliary nodes.
struct AdccSurfaceSize {
  PmcmEnvArea area;
  void* aux;
};

// Where a justified row lies in the surface.
struct AdccRowRect {
  uint32_t width;
  uint32_t height;
  uint32_t src_x;
  uint32_t src_y;
};

// The surface of one caption window: a caption node of the composition
// (position, 2D surface, the area shown, visible, dirty, in the
// composition's list, the window's event, the display-list link), its
// allocated size, the size record, how the last rows were placed and the
// rows' rectangles.
struct AdccWindowSurface {
  PmcmEnvNode node;
  uint32_t width;  // allocated size of the 2D surface
  uint32_t height;
  AdccSurfaceSize size;
  uint32_t copy_mode;  // 0 left, 1 centre, 2 right
  AdccRowRect rows[ADCC_ROW_BUFFERS];
};
static_assert(offsetof(AdccWindowSurface, node) == 0, "a surface is its composition node");

inline AdccWindowSurface* adcc_surface_of(PmcmEnvNode* node) { return reinterpret_cast<AdccWindowSurface*>(node); }

// Drawable: visible, in the composition's list, with a non-empty area.
inline bool adcc_surface_drawable(const AdccWindowSurface* s) {
  return s && s->node.enabled && s->node.inEnvironment && s->node.area && s->node.area->width != 0 &&
         s->node.area->height != 0;
}

// ---- The render context ----------------------------------------------------------------------

struct BclContext;
struct BclConfig;

inline constexpr uint32_t ADCC_AREAS = 6;  // A, B narrow, B wide, C, D, sample
inline constexpr uint32_t ADCC_FONTS = 9;  // font styles 0-7 and the analogue font (8)
inline constexpr uint32_t ADCC_EDGE_TYPES = 6;
inline constexpr uint32_t ADCC_PEN_SIZES = 3;  // small, standard, large
inline constexpr uint32_t ADCC_ANALOGUE_FONT = 8;
inline constexpr uint16_t ADCC_NO_SIZE_YET = 4;  // a row buffer's largest pen size before it was drawn

enum : uint32_t { ADCC_AREA_A = 0, ADCC_AREA_B_NARROW, ADCC_AREA_B_WIDE, ADCC_AREA_C, ADCC_AREA_D, ADCC_AREA_SAMPLE };

// Font size and glyph width (the drawing engine's width control) per pen size.
struct AdccFontSize {
  uint8_t size[ADCC_PEN_SIZES];
  uint8_t glyph_width[ADCC_PEN_SIZES];
};

// One font of an area: the loaded font (shared by all areas), its file, the
// area's size table and the metrics per pen size.
struct AdccFontRecord {
  char* font;  // the drawing engine's font name, none before loading
  const char* file;
  const AdccFontSize (*sizes)[ADCC_FONTS];  // [edge type][font]
  uint8_t cell_width[ADCC_EDGE_TYPES][ADCC_PEN_SIZES];
  uint8_t fill_height[ADCC_PEN_SIZES];
  uint8_t baseline[ADCC_PEN_SIZES];
};

// The pen drawing state during a row.
struct AdccPenState {
  int32_t y;
  int32_t x;
  int32_t end_x;
  uint32_t row_background;  // 32-bit ARGB of the window fill
  uint32_t background;
  uint32_t foreground;
  int32_t underline_y;  // 0: none
  uint32_t font;
  uint32_t pen_size;
  uint32_t draw_text;
  uint32_t flash_phase;  // toggled by the render thread
  uint32_t largest_pen;  // the largest pen size the row's cells were drawn in
};

// The last italic width fitting: its inputs and the width found.
struct AdccItalicFit {
  uint32_t cell_width, font, font_size, glyph_width, edge, width;
  uint32_t valid;
};

// An upright pen's glyph width fitted to its font's cell (the ink of every
// caption character inside it), remembered with its inputs.
struct AdccWidthFit {
  uint32_t font, font_size, glyph_width, cell_width, edge, width;
};
inline constexpr uint32_t ADCC_WIDTH_FITS = 8;

struct AdccRenderContext {
  uint32_t instance_handle;
  uint32_t work_surface;  // 960 x twice the tallest row
  uint32_t work_height;
  uint32_t work_width;
  BclContext* context;  // renderer 0x3E00003
  BclConfig** window_format;
  uint32_t composition;  // 0: the caption node list of the composition manager
  AdccPenState pen;
  AdccFontRecord fonts[ADCC_AREAS][ADCC_FONTS];
  uint8_t rows[ADCC_AREAS][6];  // each area's row heights (the tables', fitted to the faces once they are loaded)
  uint32_t area;                // the current area: its fonts and row heights
  const uint8_t* row_heights;   // the current area's rows: line-21 pen sizes 0-2, digital pen sizes 0-2
  void* thread;                 // the render thread, or none
  void* previous_thread;        // an ended thread not joined yet
  volatile uint16_t stop;
  uint16_t digital;      // windows follow CEA-708 placement and pen sizes (1) or the line-21 layout (0)
  uint32_t column_unit;  // 16.16 pixels per anchor step
  uint32_t row_unit;
  uint16_t origin_x;
  uint16_t origin_y;
  uint16_t width;
  uint16_t height;
  AdccWindowSurface* spare;
  uint32_t fonts_loaded;
  uint32_t last_font;  // the font index last selected (placement of monospaced rows)
  AdccItalicFit italic;
  AdccWidthFit width_fits[ADCC_WIDTH_FITS];
  uint32_t width_fits_used;  // entries filled (the next one replaced in turn once all are)
};

// ---- Entries ---------------------------------------------------------------------------------

// The instance's render context (with the caption state), and its end.
int32_t adccRender_Init(AdccInstance* instance);
int32_t adccRender_Term(AdccInstance* instance);
// Chooses the caption area for the plane, source, picture and wide flag and
// refreshes the composition.
int32_t adccRender_SelectLayout(AdccInstance* instance);
// Gives the window a surface (window->surface); releases it (the spare is kept).
int32_t adccRender_CreateSurface(AdccInstance* instance, AdccWindow* window);
int32_t adccRender_ReleaseSurface(AdccInstance* instance, AdccWindow* window);
// Sizes and places the window's surface; the window's row height.
int32_t adccRender_PlaceWindow(AdccInstance* instance, AdccRenderContext* context, AdccWindow* window);
// Places the window (or every window of the service) for composition and
// refreshes it; 1 at the first window without a surface.
int32_t adccRender_UpdateWindow(AdccInstance* instance, AdccService* service, AdccWindow* window);
int32_t adccRender_UpdateWindows(AdccInstance* instance, AdccService* service);
// Ends the render thread and empties the caption composition (called
// without the serviceLock); empties it without touching the thread.
int32_t adccRender_StopThread(AdccInstance* instance);
int32_t adccRender_HideAll(AdccInstance* instance);
// Line-21 data have been found: the selected line-21 service is shown.
int32_t adccRender_ShowService(AdccInstance* instance);
// The steps of a row's drawing. SelectPen: the pen's colours (the row's
// background for a flashing background in its off phase), font, size,
// underline, edge and slant, and the glyph width fitted to the cell; the
// pen's size raises the largest pen size of `row` in the pen state (null:
// a pen that draws none of the row's text, a line-21 padding or empty
// cell). A padding cell, drawn without underline, clears the pen state's
// underline after the selection. DrawCell: the cell's code at the pen's x,
// its drawn width kept in the cell; with `advance_only` the cell is
// measured and passed, not drawn; a cell drawn as something else (a
// transparent space as an empty cell, a padding space) has its code
// replaced by the caller and restored afterwards. Glyph: the current
// font's glyph (its code point; every face here maps the caption
// characters alike) of a cell's character code, 0 for none (an empty
// cell: code 0 and the transparent spaces).
void adccRender_SelectPen(AdccRenderContext* context, const AdccPen* pen, const AdccRow* row, const AdccWindow* window);
void adccRender_DrawCell(AdccRenderContext* context, AdccCell* cell, const AdccWindow* window, bool advance_only);
uint32_t adccRender_Glyph(const AdccRenderContext* context, uint32_t code);
// Draws row buffer `row` of the window; redraws every row of the grid.
int32_t adccRender_DrawRow(AdccInstance* instance, AdccWindow* window, uint32_t row);
int32_t adccRender_RedrawRows(AdccInstance* instance, AdccTextGrid* grid);
// The smooth scroll of a window: started at a line end, finished at once.
int32_t adccRender_StartScroll(AdccInstance* instance, AdccService* service, AdccWindow* window);
int32_t adccRender_FinishScroll(AdccInstance* instance, AdccWindow* window);
// A surface of the active service's display list is still dirty.
int32_t adccRender_CompositionPending(AdccInstance* instance);
// The row positions of a window's row buffers, from their heights.
void adccRender_LayoutRows(AdccRenderContext* context, AdccWindow* window);
// Every row of a flashing window drawn again; 1 when its surface is drawable.
int32_t adccRender_RedrawFlashing(AdccRenderContext* context, AdccWindow* window);
// The style sample: its area (on 1) or the caption area again (0), its
// surface shown alone (1) or hidden (0), and its redraw after a preference
// change.
int32_t adccRender_SampleLayout(AdccInstance* instance, uint32_t on);
int32_t adccRender_ShowSample(AdccInstance* instance, uint32_t on);
int32_t adccRender_ResetSample(AdccInstance* instance);
