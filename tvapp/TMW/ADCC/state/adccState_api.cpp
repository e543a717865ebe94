// The window and pen commands and text writing: the only way the decoders
// change captions. Each runs with the stream's serviceLock held and
// addresses a service of the instance by number (created on first use).
// Changes to a service that is not the active one stay in the model;
// changes to the active one are drawn as they come: a row when a line ends
// and at the end of each text call, windows placed and composed after
// window commands.
#include <cstring>

#include "tvapp/TMW/ADCC/state/adccState.h"
#include "tvapp/chiplib/os/os_sync.h"

namespace {

constexpr int32_t kOk = 0;
constexpr int32_t kMissing = 2;
constexpr uint32_t kDeleteWaitTenths = 2;
constexpr uint32_t kRefreshWaitTenths = 1;
constexpr uint32_t kForeverTenths = 42949672;  // beyond it the wait has no limit
constexpr uint8_t kTagExpletive = 11, kTagHidden = 15;

bool has(uint32_t set, uint32_t id) { return (set >> id & 1) != 0; }

AdccWindow* current_window(AdccService* service) {
  return service->current_window < ADCC_WINDOWS ? service->windows[service->current_window] : nullptr;
}

void mark_row(AdccTextGrid* grid) {
  if (AdccRow* row = adccGrid_CurrentRow(grid)) row->flags |= ADCC_REDRAW;
}

// The service's current window, when it exists, gets its cursor row marked.
void mark_current_row(AdccService* service) {
  if (AdccWindow* w = current_window(service)) mark_row(w->grid);
}

void delete_window(AdccService* service, uint32_t id) {
  AdccWindow* w = service->windows[id];
  service->windows[id] = nullptr;
  adccStream_BuildDisplayList(service);
  adccWin_Destroy(w);
}

// A new surface for the window: it takes the instance's event of the
// window's id (signalled for a new window) and joins the display list.
void new_surface(AdccInstance* inst, AdccService* service, AdccWindow* w, bool signal) {
  adccRender_CreateSurface(inst, w);
  if (w->surface) {
    const uint32_t event = inst->window_events[w->definition.id & 7];
    w->surface->node.drawnEvent = event;
    if (signal && event != 0) VyrCore_EventSet(event);
  }
  adccStream_BuildDisplayList(service);
}

// Sets, clears or inverts (op 0, 1, 2) the visible flag of the set's windows.
int32_t visibility(AdccInstance* inst, uint32_t number, uint32_t set, int op) {
  AdccService* service = adccStream_GetService(inst, number);
  if (!service) return kMissing;
  mark_current_row(service);
  bool changed = false;
  for (uint32_t i = 0; i < ADCC_WINDOWS; ++i) {
    AdccWindow* w = service->windows[i];
    if (!w || !has(set, i)) continue;
    const uint8_t before = w->definition.visible;
    w->definition.visible = op == 0 ? 1 : op == 1 ? 0 : static_cast<uint8_t>(before ? 0 : 1);
    changed = changed || op == 2 || before != w->definition.visible;
  }
  if (changed && adccStream_IsActive(service)) adccRender_UpdateWindows(inst, service);
  return kOk;
}

// The current pen for a change: the head when no cell uses it, else a
// copy pushed over it (the head itself when no copy can be had), so that
// text already written keeps its look.
AdccPen* pen_to_change(AdccWindow* w) {
  AdccPen* pen = w->pens;
  if (pen->refs == 0) return pen;
  AdccPen* copy = adccPen_Push(w, pen);
  return copy ? copy : pen;
}

// ---- Text -------------------------------------------------------------------------------

// One unit of caption bytes: its character (0x10 and up) or control code,
// and its length; 0 for a unit cut short.
struct Unit {
  uint32_t code;
  uint32_t length;
};

uint32_t g2(uint8_t d) {
  switch (d) {
    case 0x20:
    case 0x21:
    case 0x25:
    case 0x2A:
    case 0x2C:
    case 0x30:
    case 0x31:
    case 0x32:
    case 0x33:
    case 0x34:
    case 0x35:
    case 0x39:
    case 0x3A:
    case 0x3C:
    case 0x3D:
    case 0x3F: return 0x100u + d;
    default: break;
  }
  if (d >= 0x76 && d <= 0x7F) return 0x100u + d;
  if (d == 0xA0) return 0x1A0;
  return 0x20;  // below 0x20, the G2 gaps, 0x40-0x75 and the rest: a space
}

Unit next_unit(const uint8_t* b, uint32_t left) {
  const uint8_t c = b[0];
  if (c == 0x10) return left >= 2 ? Unit{g2(b[1]), 2} : Unit{0, 0};
  if (c >= 0x11 && c <= 0x17) return left >= 2 ? Unit{0x20, 2} : Unit{0, 0};
  if (c >= 0x18 && c <= 0x1F) return left >= 3 ? Unit{0x20, 3} : Unit{0, 0};
  return Unit{c, 1};
}

bool inside(const AdccTextGrid* g) {
  const int32_t row = g->cursor_row + g->scroll_base;
  return row >= 0 && row < g->row_buffers && g->cursor_column >= 0 && g->cursor_column < g->columns;
}

// The cell at the cursor takes the current pen and the code.
void store(AdccTextGrid* g, uint32_t code) {
  if (!inside(g)) return;
  AdccCell* cell = adccGrid_CurrentCell(g);
  AdccWindow* w = g->window;
  adccPen_Release(w, cell->pen);
  cell->pen = w->pens;
  ++cell->pen->refs;
  cell->code = code;
  cell->flags |= ADCC_REDRAW;
  g->written = 1;
}

void home_column(AdccTextGrid* g) {
  g->cursor_column = static_cast<int16_t>(g->print_direction == 1 ? g->columns - 1 : 0);
}

void draw_current_row(AdccInstance* inst, AdccWindow* w) {
  uint32_t index = 0;
  if (adccGrid_CurrentRow(w->grid, &index)) adccRender_DrawRow(inst, w, index);
}

// A line end beyond the last visible row: the grid scrolls at once
// without a surface, else smoothly (the renderer moves it).
void scroll(AdccInstance* inst, AdccWindow* w) {
  AdccTextGrid* g = w->grid;
  if (!w->surface) {
    adccGrid_Scroll(g);
  } else {
    if (w->scroll_active) adccRender_FinishScroll(inst, w);
    // The row that comes into view.
    adccRender_DrawRow(inst, w, g->scroll_direction == 2 ? 0u : static_cast<uint32_t>(g->row_buffers - 1));
    adccRender_StartScroll(inst, w->service, w);
    g->scroll_base = g->row_step > 0 ? 1 : 0;
  }
  g->cursor_row = static_cast<int16_t>(g->cursor_row - g->row_step);
}

void control(AdccInstance* inst, AdccWindow* w, uint32_t code) {
  AdccTextGrid* g = w->grid;
  switch (code) {
    case 0x03:  // ETX
      mark_row(g);
      break;
    case 0x0D: {  // CR
      mark_row(g);
      if (g->written) {
        draw_current_row(inst, w);
        g->written = 0;
      }
      home_column(g);
      g->cursor_row = static_cast<int16_t>(g->cursor_row + g->row_step);
      if (g->cursor_row < 0 || g->cursor_row >= g->row_buffers - 1) scroll(inst, w);
      break;
    }
    case 0x0E: {  // HCR
      uint32_t index = 0;
      if (AdccRow* row = adccGrid_CurrentRow(g, &index)) {
        const uint16_t y = row->y;
        adccGrid_ClearRow(g, index);
        row->y = y;
      }
      home_column(g);
      break;
    }
    case 0x08: {  // BS
      uint32_t index = 0;
      AdccRow* row = adccGrid_CurrentRow(g, &index);
      if (w->attributes.justification != 0 && row && (row->flags & ADCC_REDRAW)) {
        adccGrid_ClearRow(g, index);
        home_column(g);
        break;
      }
      g->cursor_column = static_cast<int16_t>(g->cursor_column - g->column_step);
      if (g->cursor_column < 0 || g->cursor_column >= g->columns) home_column(g);
      store(g, 0);
      break;
    }
    case 0x0C:  // FF
      adccWin_Clear(inst, g);
      break;
    default: break;
  }
}

}  // namespace

// ---- Writing text ----------------------------------------------------------------------------

void adccGrid_Write(AdccInstance* inst, AdccWindow* w, const uint8_t* bytes, uint32_t count) {
  AdccTextGrid* g = w->grid;
  if (!bytes || count == 0) {
    // One empty cell, stepped over as a character would be.
    store(g, 0);
    g->written = 1;
    g->cursor_column = static_cast<int16_t>(g->cursor_column + g->column_step);
  } else {
    for (uint32_t at = 0; at < count;) {
      const Unit u = next_unit(bytes + at, count - at);
      if (u.length == 0) break;
      at += u.length;
      if (u.code >= 0x10) {
        store(g, u.code);
        g->cursor_column = static_cast<int16_t>(g->cursor_column + g->column_step);
      } else {
        control(inst, w, u.code);
      }
    }
  }
  if (g->written && w->surface) {
    draw_current_row(inst, w);
    g->written = 0;
  }
}

int32_t adccState_WriteText(AdccInstance* inst, uint32_t number, const uint8_t* bytes, uint32_t count,
                            uint32_t refresh) {
  AdccService* service = adccStream_GetService(inst, number);
  AdccWindow* w = service ? current_window(service) : nullptr;
  if (!w) return kMissing;
  const uint8_t tag = w->pens->attributes.text_tag;
  if (tag == kTagHidden || (tag == kTagExpletive && !inst->show_expletives)) return kOk;
  adccGrid_Write(inst, w, bytes, count);
  if (refresh != 0 && adccStream_IsActive(service)) adccState_Refresh(inst, number, w, refresh);
  return kOk;
}

int32_t adccState_Refresh(AdccInstance* inst, uint32_t number, AdccWindow* w, uint32_t mode) {
  AdccService* service = adccStream_GetService(inst, number);
  switch (mode) {
    case 0: return 1;
    case 1:
    case 2:
      if (!service || !w) return 0;
      adccRender_UpdateWindow(inst, service, w);
      if (mode == 2) adccState_WaitShown(inst, number, 1u << (w->definition.id & 7), kRefreshWaitTenths, 0);
      return 1;
    case 3:
      if (w) {
        if (!adcc_surface_drawable(w->surface)) return 0;
        PMCM_LockCaptionEnv(0, 1);
        adccRender_PlaceWindow(inst, inst->render, w);
        PMCM_LockCaptionEnv(0, 0);
      }
      PMCM_ComposeNow(0);
      return 1;
    default: return 3;
  }
}

int32_t adccState_WaitShown(AdccInstance* inst, uint32_t number, uint32_t set, uint32_t tenths, uint32_t once) {
  AdccService* service = adccStream_GetService(inst, number);
  if (!service || !adccStream_IsActive(service)) return kOk;
  const int32_t timeout = tenths > kForeverTenths ? -1 : static_cast<int32_t>(tenths * 10);  // ticks of 10 ms
  for (uint32_t i = 0; i < ADCC_WINDOWS; ++i) {
    AdccWindow* w = service->windows[i];
    if (!w || !has(set, i) || w->delay_done || !adcc_surface_drawable(w->surface)) continue;
    if (w->surface->node.drawnEvent == 0) continue;
    VyrCore_EventWait(w->surface->node.drawnEvent, 0, timeout);
    if (once) w->delay_done = 1;
  }
  return kOk;
}

// ---- Window commands -------------------------------------------------------------------------

int32_t adccState_SetCurrentWindow(AdccInstance* inst, uint32_t number, uint32_t id) {
  AdccService* service = adccStream_GetService(inst, number);
  if (!service) return kMissing;
  service->current_window = static_cast<uint8_t>(id > 0xFF ? 0xFF : id);
  mark_current_row(service);
  return kOk;
}

int32_t adccState_DefineWindow(AdccInstance* inst, uint32_t number, const AdccWindowDefinition* given) {
  AdccService* service = adccStream_GetService(inst, number);
  if (!service || !given || given->id >= 9) return kMissing;
  AdccWindowDefinition d = *given;
  // The counts come as count - 1; a window has at most 15 rows and the
  // columns its service's aspect allows (normalised below).
  const uint32_t columns = uint32_t{d.columns} + 1, rows = uint32_t{d.rows} + 1;
  d.columns = static_cast<uint8_t>(columns > ADCC_COLUMNS_WIDE ? ADCC_COLUMNS_WIDE : columns);
  d.rows = static_cast<uint8_t>(rows >= 16 ? 15 : rows);
  const bool acceptable = adccWin_NormalizeDefinition(inst, &d);
  const bool active = adccStream_IsActive(service);
  if (AdccWindow* w = service->windows[d.id]) {
    if (!acceptable) {
      delete_window(service, d.id);
    } else {
      mark_row(w->grid);
      const int32_t r = adccWin_Redefine(w, &d);
      if (r == 0) {
        delete_window(service, d.id);
      } else if (active && r == 3) {
        AdccWindowSurface* old = w->surface;
        w->surface = nullptr;
        new_surface(inst, service, w, false);
        if (old) {
          AdccWindowSurface* fresh = w->surface;
          w->surface = old;
          adccRender_ReleaseSurface(inst, w);
          w->surface = fresh;
        }
        adccRender_RedrawRows(inst, w->grid);
        adccRender_UpdateWindow(inst, service, w);
      } else if (active && r == 2) {
        adccRender_RedrawRows(inst, w->grid);
        adccRender_UpdateWindow(inst, service, w);
        adccStream_BuildDisplayList(service);
      }
    }
  } else if (acceptable) {
    AdccWindow* created = adccWin_Create(service, &d);
    if (!created) return kMissing;
    service->windows[d.id] = created;
    created->delay_done = 0;
    if (active) {
      new_surface(inst, service, created, true);
      adccRender_RedrawRows(inst, created->grid);
      adccRender_UpdateWindow(inst, service, created);
    }
  }
  service->current_window = d.id;
  return kOk;
}

int32_t adccState_ClearWindows(AdccInstance* inst, uint32_t number, uint32_t set) {
  AdccService* service = adccStream_GetService(inst, number);
  if (!service) return kMissing;
  mark_current_row(service);
  bool cleared = false;
  for (uint32_t i = 0; i < ADCC_WINDOWS; ++i) {
    if (service->windows[i] && has(set, i)) {
      adccWin_Clear(inst, service->windows[i]->grid);
      cleared = true;
    }
  }
  if (cleared && adccStream_IsActive(service)) adccRender_UpdateWindows(inst, service);
  return kOk;
}

int32_t adccState_DeleteWindows(AdccInstance* inst, uint32_t number, uint32_t set) {
  AdccService* service = adccStream_GetService(inst, number);
  if (!service) return kMissing;
  mark_current_row(service);
  uint32_t collected = 0;
  for (uint32_t i = 0; i < ADCC_WINDOWS; ++i) {
    if (service->windows[i] && has(set, i)) collected |= 1u << i;
  }
  if (collected == 0) return kOk;
  AdccWindow* gone[ADCC_WINDOWS] = {};
  if (adccStream_IsActive(service)) {
    // What was last drawn is composed before the windows go.
    adccState_WaitShown(inst, number, collected, kDeleteWaitTenths, 0);
    for (uint32_t i = 0; i < ADCC_WINDOWS; ++i) {
      if (!has(collected, i)) continue;
      gone[i] = service->windows[i];
      service->windows[i] = nullptr;
    }
    adccStream_BuildDisplayList(service);
    adccRender_UpdateWindows(inst, service);
  } else {
    for (uint32_t i = 0; i < ADCC_WINDOWS; ++i) {
      if (!has(collected, i)) continue;
      gone[i] = service->windows[i];
      service->windows[i] = nullptr;
    }
  }
  for (AdccWindow* w : gone) adccWin_Destroy(w);
  return kOk;
}

int32_t adccState_DisplayWindows(AdccInstance* inst, uint32_t number, uint32_t set) {
  return visibility(inst, number, set, 0);
}
int32_t adccState_HideWindows(AdccInstance* inst, uint32_t number, uint32_t set) {
  return visibility(inst, number, set, 1);
}
int32_t adccState_ToggleWindows(AdccInstance* inst, uint32_t number, uint32_t set) {
  return visibility(inst, number, set, 2);
}

int32_t adccState_SetWindowAttributes(AdccInstance* inst, uint32_t number, const AdccWindowAttributes* given) {
  AdccService* service = adccStream_GetService(inst, number);
  AdccWindow* w = service ? current_window(service) : nullptr;
  if (!w || !given) return kMissing;
  mark_row(w->grid);
  if (std::memcmp(given, &w->attributes, sizeof *given) == 0) return kOk;
  AdccWindowAttributes a = *given;
  if (!adccWin_NormalizeAttributes(&a)) {
    delete_window(service, w->definition.id);
    return kOk;
  }
  if (a.print_direction != w->attributes.print_direction || a.scroll_direction != w->attributes.scroll_direction ||
      a.justification != w->attributes.justification) {
    adccWin_Clear(inst, w->grid);
  }
  w->attributes = a;
  adccWin_UpdateJustification(w);
  adccWin_UpdateColours(w);
  adccGrid_Resize(w->grid, w->definition.columns, w->definition.rows, w);
  if (adccStream_IsActive(service)) {
    adccRender_RedrawRows(inst, w->grid);
    adccRender_UpdateWindow(inst, service, w);
  }
  return kOk;
}

int32_t adccState_SetPenAttributes(AdccInstance* inst, uint32_t number, const AdccPenAttributes* given) {
  AdccService* service = adccStream_GetService(inst, number);
  AdccWindow* w = service ? current_window(service) : nullptr;
  if (!w || !given) return kMissing;
  AdccPenAttributes a = *given;
  adccWin_NormalizePen(&a);
  if (std::memcmp(&a, &w->pens->attributes, sizeof a) == 0) return kOk;
  AdccPen* pen = pen_to_change(w);
  pen->attributes = a;
  adccPen_UpdateAttributes(pen);
  return kOk;
}

int32_t adccState_SetPenColor(AdccInstance* inst, uint32_t number, const AdccPenColor* given) {
  AdccService* service = adccStream_GetService(inst, number);
  AdccWindow* w = service ? current_window(service) : nullptr;
  if (!w || !given) return kMissing;
  if (std::memcmp(given, &w->pens->color, sizeof *given) == 0) return kOk;
  AdccPen* pen = pen_to_change(w);
  pen->color = *given;
  adccPen_UpdateColours(pen);
  return kOk;
}

int32_t adccState_SetPenLocation(AdccInstance* inst, uint32_t number, const AdccPenLocation* location) {
  AdccService* service = adccStream_GetService(inst, number);
  AdccWindow* w = service ? current_window(service) : nullptr;
  if (!w || !location) return kMissing;
  AdccTextGrid* g = w->grid;
  const int32_t row = location->row, column = location->column;
  if (column >= w->definition.columns || row >= w->definition.rows) return kOk;
  if (row != g->cursor_row) mark_row(g);
  if (w->attributes.justification == 0) {
    g->cursor_row = static_cast<int16_t>(row);
    g->cursor_column = static_cast<int16_t>(column);
  } else if (g->print_direction <= 1) {
    // A right, centred or full row starts in column 0 and is placed whole.
    g->cursor_row = static_cast<int16_t>(row);
    g->cursor_column = 0;
  } else {
    g->cursor_column = static_cast<int16_t>(column);
  }
  return kOk;
}
