// The caption state: every caption of an instance, digital or line-21, in
// one window model. A caption stream holds up to eight services (numbers
// 1-8), one of them active (its windows are on screen); a service holds up
// to eight windows; a window has its definition, attributes, pens and a
// grid of character cells, each cell remembering the pen it was written
// with. The decoders change captions only through the window commands
// (adccState_api.cpp), always with the stream's serviceLock held; the
// renderer draws from the same records.
//
// Files: adccState_stream.cpp the stream, services, lock, service choice,
// display list and whole-stream operations; adccState_window.cpp the
// window, pen and grid model with the predefined styles and the effective
// values; adccState_api.cpp the window and pen commands and text writing.
#pragma once

#include <cstddef>
#include <cstdint>

#include "tvapp/TMW/ADCC/adcc_instance.h"
#include "tvapp/TMW/ADCC/adcc_render.h"

// ---- Parameter records (as the commands carry them) ------------------------------------------

// The definition of a window (DefineWindow's parameters and the first part
// of every window). Anchor vertical counts 75 steps of the caption area's
// height, anchor horizontal 210 steps (wide service) or 160. In a stored
// window the column and row counts are the real numbers.
struct AdccWindowDefinition {
  uint8_t id;            // 0-7
  uint8_t priority;      // 0-7, 0 highest
  uint8_t anchor_point;  // 0 top-left ... 8 bottom-right
  uint8_t relative;      // anchor given in percent
  uint8_t anchor_v;
  uint8_t anchor_h;
  uint8_t columns;
  uint8_t rows;
  uint8_t row_lock;
  uint8_t column_lock;
  uint8_t visible;
  uint8_t window_style;  // 0 keep, 1-7 predefined
  uint8_t pen_style;     // 0 keep, 1-7 predefined
};
static_assert(sizeof(AdccWindowDefinition) == 13);

// Directions: 0 left to right, 1 right to left, 2 top to bottom, 3 bottom
// to top. Colours are levels 0-3; opacities 0 solid, 1 flash, 2
// translucent, 3 transparent.
struct AdccWindowAttributes {
  uint8_t justification;  // 0 left, 1 right, 2 centre, 3 full
  uint8_t print_direction;
  uint8_t scroll_direction;
  uint8_t word_wrap;
  uint8_t display_effect;
  uint8_t effect_direction;
  uint8_t effect_speed;
  uint8_t fill_r;
  uint8_t fill_g;
  uint8_t fill_b;
  uint8_t fill_opacity;
  uint8_t border_type;  // 0-5
  uint8_t border_r;
  uint8_t border_g;
  uint8_t border_b;
};
static_assert(sizeof(AdccWindowAttributes) == 15);

struct AdccPenAttributes {
  uint8_t pen_size;    // 0 small, 1 standard, 2 large
  uint8_t font_style;  // 0-7
  uint8_t text_tag;    // 0-15; 11 expletive, 15 not displayable
  uint8_t offset;      // 0 subscript, 1 normal, 2 superscript
  uint8_t italics;
  uint8_t underline;
  uint8_t edge_type;  // 0 none, 1 raised, 2 depressed, 3 uniform, 4 left and 5 right drop shadow
};
static_assert(sizeof(AdccPenAttributes) == 7);

struct AdccPenColor {
  uint8_t fg_r;
  uint8_t fg_g;
  uint8_t fg_b;
  uint8_t fg_opacity;
  uint8_t bg_r;
  uint8_t bg_g;
  uint8_t bg_b;
  uint8_t bg_opacity;
  uint8_t edge_r;
  uint8_t edge_g;
  uint8_t edge_b;
};
static_assert(sizeof(AdccPenColor) == 11);

struct AdccPenLocation {
  int8_t row;
  int8_t column;
};
static_assert(sizeof(AdccPenLocation) == 2);

// ---- The model -------------------------------------------------------------------------------

inline constexpr uint32_t ADCC_COLUMNS = 32;       // columns of a window of a 4:3 service at most
inline constexpr uint32_t ADCC_COLUMNS_WIDE = 42;  // of a 16:9 (wide) service's window
inline constexpr uint32_t ADCC_ROW_CELLS = ADCC_COLUMNS_WIDE;
inline constexpr uint32_t ADCC_ROWS_708 = 15;  // visible rows of a digital service's window
inline constexpr uint32_t ADCC_ROWS_608 = 8;
inline constexpr uint8_t ADCC_NO_WINDOW = 8;
inline constexpr uint16_t ADCC_NO_PEN_SIZE = 255;
inline constexpr uint16_t ADCC_REDRAW = 1;  // flag bit of a row and of a cell
inline constexpr uint32_t ADCC_STYLES = 7;

struct AdccService;
struct AdccWindow;

// A pen node: the pen of a window as it was when text was written with it.
// The window's list head is its current pen; every cell holds one count on
// the node it points to.
struct AdccPen {
  AdccPen* next;
  AdccWindow* window;
  AdccPenAttributes attributes;
  AdccPenColor color;
  uint8_t size;  // effective values (broadcast or preference)
  uint8_t font_style;
  uint8_t fg_flashes;
  uint8_t bg_flashes;
  uint8_t edge_type;
  uint16_t fg;  // ARGB 4-4-4-4
  uint16_t bg;
  uint16_t edge;
  uint16_t refs;
};

// Character codes: 0 empty, 0x20-0x7F and 0xA0-0xFF as received, 0x120-0x17F
// the G2 set, 0x1A0 the caption icon.
struct AdccCell {
  uint32_t code;
  AdccPen* pen;
  uint16_t flags;  // ADCC_REDRAW
  uint16_t width;  // drawn, in pixels
};

struct AdccRow {
  AdccCell cells[ADCC_ROW_CELLS];  // every cell holds a count on its pen; the grid's columns are shown
  uint16_t y;                      // in the window surface
  uint16_t height;
  uint16_t flags;        // ADCC_REDRAW
  uint16_t largest_pen;  // largest pen size drawn; ADCC_NO_PEN_SIZE none
  uint16_t drawn_width;
};

// The text grid: visible rows plus one spare row buffer for the smooth
// scroll. The row addressed as cursor row r is row buffer r + scroll base.
struct AdccTextGrid {
  AdccWindow* window;
  uint8_t columns;        // 1-32, 1-42 on a wide service
  uint8_t row_buffers;    // visible rows + 1
  uint8_t justification;  // copies of the attributes
  uint8_t print_direction;
  uint8_t scroll_direction;
  uint8_t word_wrap;
  uint8_t written;  // a character was stored since the current row was last drawn
  int8_t row_step;
  int8_t column_step;
  uint8_t scroll_base;
  int16_t cursor_row;
  int16_t cursor_column;
  AdccRow* rows[ADCC_ROW_BUFFERS];
};

struct AdccWindow {
  AdccService* service;  // none for the style sample
  AdccWindowDefinition definition;
  AdccWindowAttributes attributes;
  uint16_t fill_color;  // effective, ARGB 4-4-4-4
  uint16_t border_color;
  uint8_t fill_flashes;
  uint8_t flashing_text;  // some pen of the window flashes
  uint8_t border_type;    // effective
  uint8_t justification;  // effective
  AdccPen* pens;          // the head is the current pen
  AdccTextGrid* grid;
  AdccWindowSurface* surface;  // none until the window is drawn
  uint8_t scroll_active;
  uint8_t scroll_step;  // pixels per pass
  uint16_t scroll_distance;
  uint32_t delay_done;  // used by the wait for composition
};

struct AdccStream;

struct AdccService {
  AdccStream* stream;
  AdccWindow* windows[ADCC_WINDOWS];
  PmcmEnvNode* display_list;  // the windows' surfaces in composition order
  uint8_t current_window;     // the window that commands address; ADCC_NO_WINDOW none
  uint8_t number;             // 1-8
};

inline constexpr uint32_t ADCC_SERVICE_SLOTS = 9;  // slot 0 is never used

struct AdccStream {
  AdccInstance* owner;
  AdccService* services[ADCC_SERVICE_SLOTS];
  uint32_t digital;  // the active slot holds a digital service (1) or a line-21 one (0)
  uint32_t serviceLock;
  uint8_t active_slot;  // the service whose windows are shown (0 at creation)
};

// The predefined window and pen styles 1-7 (index 0 is style 1).
extern AdccWindowAttributes g_adcc_window_styles[ADCC_STYLES];
extern const AdccPenAttributes g_adcc_pen_styles[ADCC_STYLES];
extern const AdccPenColor g_adcc_pen_style_colors[ADCC_STYLES];

// ---- The stream (adccState_stream.cpp) -----------------------------------------------------------

// Lock results: 0, or 5 (no stream, or the lock could not be had).
int32_t adccState_Open(AdccInstance* instance);
int32_t adccState_Close(AdccInstance* instance);
int32_t adccState_Lock(AdccInstance* instance);
int32_t adccState_Unlock(AdccInstance* instance);
// The services to show: the digital ones when the instance uses them, else
// the line-21 ones; then the caption area again.
int32_t adccState_SelectService(AdccInstance* instance);
// Another active slot: the service of the old one is gone for good.
int32_t adccState_SetActiveSlot(AdccInstance* instance, uint32_t service);
int32_t adccState_GetActiveSlot(AdccInstance* instance, uint32_t* service);
int32_t adccState_ResetService(AdccInstance* instance);
int32_t adccState_Stop(AdccInstance* instance);
// The digital Reset of a service (the caller holds the lock).
int32_t adccState_ResetServiceSlot(AdccInstance* instance, uint32_t service);
// Every window of both instances against the preferences.
int32_t adccState_ApplyPreferences();
// Every window of the active service rebuilt at the current layout.
int32_t adccState_RedrawAll(AdccInstance* instance);
// The current window of the service (created when missing), or none.
AdccWindow* adccState_GetCurrentWindow(AdccInstance* instance, uint32_t service);

AdccService* adccStream_GetService(AdccInstance* instance, uint32_t service);
AdccService* adccStream_GetActiveService(AdccInstance* instance);
bool adccStream_IsActive(const AdccService* service);
void adccStream_DestroyService(AdccService* service);
void adccStream_BuildDisplayList(AdccService* service);
// A surface of the active service's display list is still dirty.
bool adccStream_CompositionPending(AdccInstance* instance);
// The instance of a service's stream.
inline AdccInstance* adccStream_Owner(const AdccService* service) { return service->stream->owner; }

// ---- The window model (adccState_window.cpp) -------------------------------------------------

// The predefined window styles lose word wrap and display effect.
void adccWin_NormalizeStyles();
AdccWindow* adccWin_Create(AdccService* service, AdccWindowDefinition* definition);
void adccWin_Destroy(AdccWindow* window);
// 0 failure, 1 nothing to redraw, 2 redraw, 3 rebuild the surface.
int32_t adccWin_Redefine(AdccWindow* window, const AdccWindowDefinition* definition);
void adccWin_Clear(AdccInstance* instance, AdccTextGrid* grid);
// The columns a window may have: 42 while the instance shows a wide digital
// service, else 32.
uint32_t adccWin_ColumnLimit(const AdccInstance* instance);
// Each answers whether the record is acceptable.
bool adccWin_NormalizeDefinition(const AdccInstance* instance, AdccWindowDefinition* definition);
bool adccWin_NormalizeAttributes(AdccWindowAttributes* attributes);
void adccWin_NormalizePen(AdccPenAttributes* attributes);
void adccWin_UpdateColours(AdccWindow* window);
void adccWin_UpdateJustification(AdccWindow* window);
void adccWin_UpdateFlashing(AdccWindow* window);
void adccPen_UpdateAttributes(AdccPen* pen);
void adccPen_UpdateColours(AdccPen* pen);
// A copy of the pen becomes the window's current pen; none when out of memory.
AdccPen* adccPen_Push(AdccWindow* window, const AdccPen* pen);
// Drops a cell's count on the pen; a pen left unused that is not the
// current one is freed.
void adccPen_Release(AdccWindow* window, AdccPen* pen);

AdccTextGrid* adccGrid_Create(AdccWindow* window, uint32_t columns, uint32_t rows,
                              const AdccWindowAttributes* attributes);
// 0 failure, 2 same size, 3 size changed.
int32_t adccGrid_Resize(AdccTextGrid* grid, uint32_t columns, uint32_t rows, AdccWindow* window);
void adccGrid_InitRow(AdccWindow* window, AdccRow* row);
void adccGrid_ClearRow(AdccTextGrid* grid, uint32_t index);
void adccGrid_Scroll(AdccTextGrid* grid);
void adccGrid_Home(AdccTextGrid* grid);
// The row buffer the cursor addresses (its index in *index), or none.
AdccRow* adccGrid_CurrentRow(AdccTextGrid* grid, uint32_t* index = nullptr);
AdccCell* adccGrid_CurrentCell(AdccTextGrid* grid);
void adccGrid_Free(AdccTextGrid* grid);
// Writes caption bytes at the cursor (none: one empty cell).
void adccGrid_Write(AdccInstance* instance, AdccWindow* window, const uint8_t* bytes, uint32_t count);

// Colours: levels 0-3 and opacities as 8-bit values, the 16-bit form and
// its 32-bit ARGB widening for drawing.
uint8_t adcc_level_8bit(uint32_t level);
uint8_t adcc_opacity_alpha(uint32_t opacity);
uint16_t adcc_argb4444(uint32_t alpha, uint32_t red, uint32_t green, uint32_t blue);
uint32_t adcc_argb32(uint16_t argb4444);

// ---- Window commands (adccState_api.cpp) -----------------------------------------------------

// Each takes the instance and a service number, with the serviceLock held;
// 0, or 2 when the service cannot be had or the command needs a current
// window or a record that is missing.
int32_t adccState_SetCurrentWindow(AdccInstance* instance, uint32_t service, uint32_t window);
int32_t adccState_DefineWindow(AdccInstance* instance, uint32_t service, const AdccWindowDefinition* definition);
int32_t adccState_ClearWindows(AdccInstance* instance, uint32_t service, uint32_t windows);
int32_t adccState_DeleteWindows(AdccInstance* instance, uint32_t service, uint32_t windows);
int32_t adccState_DisplayWindows(AdccInstance* instance, uint32_t service, uint32_t windows);
int32_t adccState_HideWindows(AdccInstance* instance, uint32_t service, uint32_t windows);
int32_t adccState_ToggleWindows(AdccInstance* instance, uint32_t service, uint32_t windows);
int32_t adccState_SetWindowAttributes(AdccInstance* instance, uint32_t service, const AdccWindowAttributes* attributes);
int32_t adccState_SetPenAttributes(AdccInstance* instance, uint32_t service, const AdccPenAttributes* attributes);
int32_t adccState_SetPenColor(AdccInstance* instance, uint32_t service, const AdccPenColor* color);
int32_t adccState_SetPenLocation(AdccInstance* instance, uint32_t service, const AdccPenLocation* location);
// Refresh modes: 0 none, 1 place and compose the window, 2 as 1 and wait
// up to 100 ms until it was composed, 3 place it and compose at once.
int32_t adccState_WriteText(AdccInstance* instance, uint32_t service, const uint8_t* bytes, uint32_t count,
                            uint32_t refresh);
int32_t adccState_Refresh(AdccInstance* instance, uint32_t service, AdccWindow* window, uint32_t mode);
// Waits (tenths of 100 ms each) until each drawable window of the set has
// been composed; with once, a window is waited for only the first time.
int32_t adccState_WaitShown(AdccInstance* instance, uint32_t service, uint32_t windows, uint32_t tenths, uint32_t once);
