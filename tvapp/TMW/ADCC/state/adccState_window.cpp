// The caption window model: windows with their definitions and
// attributes, the pens they share with the cells written with them, the
// text grid and its rows, the predefined styles, and the effective values
// in which the user's caption preferences replace the broadcast's.
#include <cstring>

#include "tvapp/TMW/ADCC/state/adccState.h"
#include "tvapp/chiplib/os/os_memory.h"

namespace {

// The predefined window styles 1-7 as broadcast: justification, print and
// scroll direction, word wrap and fill opacity; colours, border and effects 0.
constexpr AdccWindowAttributes window_style(uint8_t justification, uint8_t print, uint8_t scroll, uint8_t wrap,
                                            uint8_t opacity) {
  // The values are positional, so their order must follow the field order of AdccWindowAttributes;
  // a reordered struct would silently shift every style.
  return AdccWindowAttributes{justification, print, scroll, wrap, 0, 0, 0, 0, 0, 0, opacity, 0, 0, 0, 0};
}
// clang-format off
constexpr AdccWindowAttributes kWindowStyles[ADCC_STYLES] = {
    window_style(0, 0, 3, 0, 0), window_style(0, 0, 3, 0, 3), window_style(2, 0, 3, 0, 0),
    window_style(0, 0, 3, 1, 0), window_style(0, 0, 3, 1, 3), window_style(2, 0, 3, 1, 0),
    window_style(0, 2, 1, 0, 0),
};
// clang-format on

// Standard size, normal offset; font styles 0-4, 3, 4; styles 6 and 7 with
// uniform edges.
constexpr AdccPenAttributes pen_style(uint8_t font, uint8_t edge) {
  return AdccPenAttributes{1, font, 0, 1, 0, 0, edge};
}

// Foreground (2, 2, 2) solid, black background (transparent for styles 6
// and 7), black edges.
constexpr AdccPenColor pen_color(uint8_t bg_opacity) { return AdccPenColor{2, 2, 2, 0, 0, 0, 0, bg_opacity, 0, 0, 0}; }

// These are the codes found in the broadcast's opacity fields and in the opacity preferences
// alike. Flash has no alpha of its own: it draws as solid, and the difference lives in separate
// flags such as fill_flashes.
constexpr uint32_t kOpacitySolid = 0, kOpacityFlash = 1, kOpacityTranslucent = 2, kOpacityTransparent = 3;

// The broadcast's value, or the preference's where the window takes the
// preferences and the item is set.
int32_t pref(bool takes, uint32_t item) { return takes ? adcc_preference(item) : ADCC_AS_BROADCAST; }

// The sample window (no service) always takes the preferences; a window of
// a stream showing line-21 services never takes items 0-12.
bool takes_preferences(const AdccWindow* w) {
  // The null tests come first because the last one reads through both pointers. A service without
  // a stream therefore counts as taking the preferences, like the sample window.
  return !w->service || !w->service->stream || w->service->stream->digital != 0;
}
// True exactly when the window has a service whose stream has digital equal to 0, so the service
// and stream pointers exist whenever this holds.
bool line21_window(const AdccWindow* w) { return !takes_preferences(w); }

// Holds a colour at full 8-bit depth, so that broadcast levels and preference colours meet in one
// form before argb() cuts them to 4 bits a channel.
struct Rgb {
  uint8_t r, g, b;  // 8-bit
};
// Converts broadcast levels 0-3, so (2, 2, 2) becomes (171, 171, 171).
Rgb levels(uint8_t r, uint8_t g, uint8_t b) { return {adcc_level_8bit(r), adcc_level_8bit(g), adcc_level_8bit(b)}; }
// Unpacks a preference colour laid out as 0xRRGGBB: 0x0000FF gives (0, 0, 255). The top byte is
// dropped, so callers must test for ADCC_AS_BROADCAST first; afterwards that value would look like
// a colour.
Rgb rgb_of(int32_t value) {
  const auto v = static_cast<uint32_t>(value);
  return {static_cast<uint8_t>(v >> 16), static_cast<uint8_t>(v >> 8), static_cast<uint8_t>(v)};
}
uint16_t argb(uint8_t alpha, Rgb c) { return adcc_argb4444(alpha, c.r, c.g, c.b); }

// The pen comes back zeroed, with no counts and not yet in the window's list; the caller links it.
// Its window pointer is set here because the evaluation of its effective values reads the
// preferences' scope through it.
AdccPen* new_pen(AdccWindow* window) {
  auto* pen = static_cast<AdccPen*>(VyrCore_MemAlloc(sizeof(AdccPen)));
  if (!pen) return nullptr;
  std::memset(pen, 0, sizeof *pen);
  pen->window = window;
  return pen;
}

// The pen of predefined style s (1-7), evaluated for the window.
void set_predefined(AdccPen* pen, uint32_t style) {
  // The broadcast values go in first because the two updates derive the effective size, font, edge
  // and colours from them. The style is used as an index less one, so a style of 0 must be
  // filtered out by the caller.
  pen->attributes = g_adcc_pen_styles[style - 1];
  pen->color = g_adcc_pen_style_colors[style - 1];
  adccPen_UpdateAttributes(pen);
  adccPen_UpdateColours(pen);
}

// Compares the broadcast values, not the effective ones, so a user preference does not make a pen
// look different from its style.
bool same_pen(const AdccPen* pen, uint32_t style) {
  return std::memcmp(&pen->attributes, &g_adcc_pen_styles[style - 1], sizeof pen->attributes) == 0 &&
         std::memcmp(&pen->color, &g_adcc_pen_style_colors[style - 1], sizeof pen->color) == 0;
}

// Derives how the cursor moves after a cell and after a row. With print direction 0 and scroll
// direction 3 both steps are +1; with scroll direction 2 the row step turns to -1, as new rows
// then come in at the top. Print directions 2 and 3 take the column step from the scroll direction
// instead.
void set_steps(AdccTextGrid* grid) {
  switch (grid->print_direction) {
    case 1:
      grid->column_step = -1;
      grid->row_step = grid->scroll_direction == 2 ? -1 : 1;
      break;
    case 2:
      grid->row_step = 1;
      grid->column_step = grid->scroll_direction == 0 ? -1 : 1;
      break;
    case 3:
      grid->row_step = -1;
      grid->column_step = grid->scroll_direction == 0 ? -1 : 1;
      break;
    default:  // 0 left to right
      grid->column_step = 1;
      grid->row_step = grid->scroll_direction == 2 ? -1 : 1;
      break;
  }
}

// The steps depend on both directions, so they are recomputed after the copy; changing a direction
// without this call would leave the cursor moving the old way.
void copy_attributes(AdccTextGrid* grid, const AdccWindowAttributes* a) {
  grid->justification = a->justification;
  grid->print_direction = a->print_direction;
  grid->scroll_direction = a->scroll_direction;
  grid->word_wrap = a->word_wrap;
  set_steps(grid);
}

// The fresh row already holds counts on the current pen, so it must leave through free_row, or the
// counts must be given back or reset some other way.
AdccRow* new_row(AdccWindow* window) {
  auto* row = static_cast<AdccRow*>(VyrCore_MemAlloc(sizeof(AdccRow)));
  if (row) adccGrid_InitRow(window, row);
  return row;
}

// A row that leaves the grid gives its cells' counts back.
void free_row(AdccWindow* window, AdccRow* row) {
  // Releasing the cells can free an older pen whose last text was in this row. A null row is
  // accepted, which lets callers pass unused slots.
  if (!row) return;
  for (AdccCell& c : row->cells) adccPen_Release(window, c.pen);
  VyrCore_MemFree(row);
}

// Anchor points 6, 7 and 8 are the bottom-left, bottom-centre and bottom-right ones. Resizing uses
// this to decide at which end rows are added or dropped.
bool bottom_anchored(const AdccWindow* w) { return w->definition.anchor_point >= 6 && w->definition.anchor_point <= 8; }

}  // namespace

// This copy is writable because adccWin_NormalizeStyles edits it in place, while kWindowStyles
// keeps the values as broadcast. Entry s - 1 holds style s.
AdccWindowAttributes g_adcc_window_styles[ADCC_STYLES] = {
    kWindowStyles[0], kWindowStyles[1], kWindowStyles[2], kWindowStyles[3],
    kWindowStyles[4], kWindowStyles[5], kWindowStyles[6],
};
const AdccPenAttributes g_adcc_pen_styles[ADCC_STYLES] = {pen_style(0, 0), pen_style(1, 0), pen_style(2, 0),
                                                          pen_style(3, 0), pen_style(4, 0), pen_style(3, 3),
                                                          pen_style(4, 3)};
const AdccPenColor g_adcc_pen_style_colors[ADCC_STYLES] = {
    pen_color(kOpacitySolid), pen_color(kOpacitySolid),       pen_color(kOpacitySolid),      pen_color(kOpacitySolid),
    pen_color(kOpacitySolid), pen_color(kOpacityTransparent), pen_color(kOpacityTransparent)};

// ---- Colours --------------------------------------------------------------------------------

uint8_t adcc_level_8bit(uint32_t level) {
  // The four levels are spread evenly over 0-255, and anything above 3 counts as 3.
  constexpr uint8_t kLevels[4] = {0, 85, 171, 255};
  return kLevels[level > 3 ? 3 : level];
}

uint8_t adcc_opacity_alpha(uint32_t opacity) {
  switch (opacity) {
    case kOpacityTranslucent: return 128;
    case kOpacityTransparent: return 0;
    default:  // solid, flash and anything else
      return 255;
  }
}

// Keeps the high four bits of each 8-bit channel. Alpha 128 with three channels of 171 (0xAB)
// gives 0x8AAA.
uint16_t adcc_argb4444(uint32_t alpha, uint32_t red, uint32_t green, uint32_t blue) {
  return static_cast<uint16_t>((alpha >> 4 & 0xF) << 12 | (red >> 4 & 0xF) << 8 | (green >> 4 & 0xF) << 4 |
                               (blue >> 4 & 0xF));
}

uint32_t adcc_argb32(uint16_t v) {
  // An alpha nibble of 15 becomes 255 rather than 240, so that solid stays fully opaque. The other
  // nibbles are multiplied by 16, so 0x8AAA becomes 0x80A0A0A0 and a white channel ends at 0xF0.
  const uint32_t a = v >= 0xF000 ? 255u : static_cast<uint32_t>(v >> 12 & 0xF) * 16;
  return a << 24 | static_cast<uint32_t>(v >> 8 & 0xF) * 16 << 16 | static_cast<uint32_t>(v >> 4 & 0xF) * 16 << 8 |
         static_cast<uint32_t>(v & 0xF) * 16;
}

// ---- Normalising received records ---------------------------------------------------------------

void adccWin_NormalizeStyles() {
  // The result is ignored on purpose of the loop: style 7 prints in direction 2 and would answer
  // false, yet it stays in the table. With word wrap cleared, styles 4-6 become equal to styles
  // 1-3.
  for (AdccWindowAttributes& s : g_adcc_window_styles) adccWin_NormalizeAttributes(&s);
}

uint32_t adccWin_ColumnLimit(const AdccInstance* instance) {
  // The wide limit needs both a wide picture and an instance that uses 708; a null instance gets
  // the narrow one.
  return instance && instance->current_wide && adcc_uses_708(instance) ? ADCC_COLUMNS_WIDE : ADCC_COLUMNS;
}

// Edits the record in place and answers whether its window style can be accepted. Columns and rows
// are compared here as real counts, not as counts less one. A null instance is treated as a narrow
// line-21 one.
bool adccWin_NormalizeDefinition(const AdccInstance* instance, AdccWindowDefinition* d) {
  if (d->priority > 7) d->priority = 7;
  if (d->id > 7) d->id = 7;
  if (d->anchor_point > 8) d->anchor_point = 0;
  const uint32_t columns = adccWin_ColumnLimit(instance);
  if (d->columns > columns) d->columns = static_cast<uint8_t>(columns);
  const uint32_t rows = instance && adcc_uses_708(instance) ? ADCC_ROWS_708 : ADCC_ROWS_608;
  if (d->rows > rows) d->rows = static_cast<uint8_t>(rows);
  // The locks are forced on whatever was received, so two normalised records cannot differ in them
  // when adccWin_Redefine compares definitions.
  d->row_lock = 1;
  d->column_lock = 1;
  // Styles beyond the seven predefined ones keep what the window has.
  if (d->window_style > ADCC_STYLES) d->window_style = 0;
  if (d->pen_style > ADCC_STYLES) d->pen_style = 0;
  if (d->relative) {
    // Percent of the area into its steps (at most the last step).
    const uint32_t v = d->anchor_v, h = d->anchor_h;
    // The horizontal area has 210 steps when wide and 160 otherwise. With integer division, v = 50
    // gives 150 / 4 = 37, and h = 50 gives 1071 / 10 - 1 = 106 when wide or 408 / 5 - 1 = 80 when
    // not. Values above 99 are caught by the limits below.
    const bool wide = instance && instance->current_wide;
    const uint32_t av = 3 * v / 4;
    const int32_t ah = wide ? static_cast<int32_t>(21 * (h + 1) / 10) - 1 : static_cast<int32_t>(8 * (h + 1) / 5) - 1;
    const int32_t last_h = wide ? 209 : 159;
    d->anchor_v = static_cast<uint8_t>(av > 74 ? 74 : av);
    d->anchor_h = static_cast<uint8_t>(ah > last_h ? last_h : ah);
    // Once converted, the anchor is in steps, so the flag must be cleared; a second pass would
    // otherwise scale it again.
    d->relative = 0;
  }
  // Style 7 is the one predefined style that does not print in direction 0 and scroll in direction
  // 3. Numbers above 7 have become 0 by now and are accepted.
  return d->window_style != 7;
}

// Switches off the display effect and word wrap, then answers whether the directions are print 0
// with scroll 3. The directions themselves are left as received, so the caller decides what to do
// with others.
bool adccWin_NormalizeAttributes(AdccWindowAttributes* a) {
  a->display_effect = 0;
  a->word_wrap = 0;
  return a->print_direction == 0 && a->scroll_direction == 3;
}

// Values out of range fall back to standard size, normal offset and no edge. Text tags 12-14
// become 0, while 15 is kept.
void adccWin_NormalizePen(AdccPenAttributes* p) {
  if (p->pen_size > 2) p->pen_size = 1;
  if (p->text_tag >= 12 && p->text_tag <= 14) p->text_tag = 0;
  if (p->offset > 2) p->offset = 1;
  if (p->edge_type > 5) p->edge_type = 0;
}

// ---- Effective values ------------------------------------------------------------------------

void adccWin_UpdateJustification(AdccWindow* w) {
  // The received value stays in attributes and the result goes to the window's own field, so the
  // broadcast's justification returns when the preference is withdrawn and this runs again.
  const int32_t j = pref(takes_preferences(w), ADCC_PREF_JUSTIFICATION);
  w->justification = j != ADCC_AS_BROADCAST ? static_cast<uint8_t>(j) : w->attributes.justification;
}

// Must run again whenever the attributes or a fill or border preference change, because drawing
// values are stored and not derived on use. The border has no opacity of its own and shares the
// fill's alpha: a translucent fill over a black border gives a border of 0x8000.
void adccWin_UpdateColours(AdccWindow* w) {
  const bool takes = takes_preferences(w);
  const AdccWindowAttributes& a = w->attributes;
  const int32_t fill = pref(takes, ADCC_PREF_FILL_COLOR);
  const int32_t opacity = pref(takes, ADCC_PREF_FILL_OPACITY);
  const int32_t border = pref(takes, ADCC_PREF_BORDER_COLOR);
  const int32_t border_type = pref(takes, ADCC_PREF_BORDER_TYPE);
  const uint32_t o = opacity != ADCC_AS_BROADCAST ? static_cast<uint32_t>(opacity) : a.fill_opacity;
  const uint8_t alpha = adcc_opacity_alpha(o);
  w->fill_flashes = o == kOpacityFlash ? 1 : 0;
  w->fill_color = argb(alpha, fill != ADCC_AS_BROADCAST ? rgb_of(fill) : levels(a.fill_r, a.fill_g, a.fill_b));
  w->border_color =
      argb(alpha, border != ADCC_AS_BROADCAST ? rgb_of(border) : levels(a.border_r, a.border_g, a.border_b));
  w->border_type = border_type != ADCC_AS_BROADCAST ? static_cast<uint8_t>(border_type) : a.border_type;
}

void adccWin_UpdateFlashing(AdccWindow* w) {
  // The flag is rebuilt from the whole list because adccPen_UpdateColours can raise it but not
  // lower it. Call this after pens were freed or re-evaluated, or a window may keep flashing with
  // nothing left that flashes.
  w->flashing_text = 0;
  for (const AdccPen* p = w->pens; p; p = p->next) {
    if (p->fg_flashes || p->bg_flashes) w->flashing_text = 1;
  }
}

// Writes the effective values beside the broadcast ones, which stay untouched, so the pen can be
// evaluated again after a preference changes.
void adccPen_UpdateAttributes(AdccPen* pen) {
  const bool takes = takes_preferences(pen->window);
  const int32_t size = pref(takes, ADCC_PREF_PEN_SIZE);
  const int32_t font = pref(takes, ADCC_PREF_FONT_STYLE);
  const int32_t edge = pref(takes, ADCC_PREF_EDGE_TYPE);
  pen->size = size != ADCC_AS_BROADCAST ? static_cast<uint8_t>(size) : pen->attributes.pen_size;
  pen->font_style = font != ADCC_AS_BROADCAST ? static_cast<uint8_t>(font) : pen->attributes.font_style;
  pen->edge_type = edge != ADCC_AS_BROADCAST ? static_cast<uint8_t>(edge) : pen->attributes.edge_type;
}

void adccPen_UpdateColours(AdccPen* pen) {
  AdccWindow* w = pen->window;
  const bool takes = takes_preferences(w);
  // For a line-21 window, takes is false, so its opacities and edge colour stay the broadcast's
  // even though its two colours may be replaced.
  const bool line21 = line21_window(w);
  const AdccPenColor& c = pen->color;
  // Line-21 windows take only their own two colour items.
  const int32_t fg = line21 ? adcc_preference(ADCC_PREF_LINE21_TEXT_COLOR) : pref(takes, ADCC_PREF_TEXT_COLOR);
  const int32_t bg =
      line21 ? adcc_preference(ADCC_PREF_LINE21_BACKGROUND_COLOR) : pref(takes, ADCC_PREF_BACKGROUND_COLOR);
  const int32_t fg_opacity = pref(takes, ADCC_PREF_TEXT_OPACITY);
  const int32_t bg_opacity = pref(takes, ADCC_PREF_BACKGROUND_OPACITY);
  const int32_t edge = pref(takes, ADCC_PREF_EDGE_COLOR);
  const uint32_t fo = fg_opacity != ADCC_AS_BROADCAST ? static_cast<uint32_t>(fg_opacity) : c.fg_opacity;
  const uint32_t bo = bg_opacity != ADCC_AS_BROADCAST ? static_cast<uint32_t>(bg_opacity) : c.bg_opacity;
  const uint8_t fg_alpha = adcc_opacity_alpha(fo);
  pen->fg = argb(fg_alpha, fg != ADCC_AS_BROADCAST ? rgb_of(fg) : levels(c.fg_r, c.fg_g, c.fg_b));
  pen->bg = argb(adcc_opacity_alpha(bo), bg != ADCC_AS_BROADCAST ? rgb_of(bg) : levels(c.bg_r, c.bg_g, c.bg_b));
  // The edge is drawn with the text's alpha, so transparent text has a transparent edge too.
  pen->edge = argb(fg_alpha, edge != ADCC_AS_BROADCAST ? rgb_of(edge) : levels(c.edge_r, c.edge_g, c.edge_b));
  pen->fg_flashes = fo == kOpacityFlash ? 1 : 0;
  pen->bg_flashes = bo == kOpacityFlash ? 1 : 0;
  if (w && (pen->fg_flashes || pen->bg_flashes)) w->flashing_text = 1;
}

// ---- Pens --------------------------------------------------------------------------------

AdccPen* adccPen_Push(AdccWindow* window, const AdccPen* pen) {
  AdccPen* copy = new_pen(window);
  if (!copy) return nullptr;
  copy->attributes = pen->attributes;
  copy->color = pen->color;
  copy->size = pen->size;
  copy->font_style = pen->font_style;
  copy->fg_flashes = pen->fg_flashes;
  copy->bg_flashes = pen->bg_flashes;
  copy->edge_type = pen->edge_type;
  copy->fg = pen->fg;
  copy->bg = pen->bg;
  copy->edge = pen->edge;
  copy->next = window->pens;
  window->pens = copy;
  return copy;
}

// Gives back one cell's count and frees the pen when it was the last. The head of the list is
// spared even at zero, because it is the current pen and the next cells will use it; this keeps
// window->pens non-null. After the call the pen may be gone.
void adccPen_Release(AdccWindow* window, AdccPen* pen) {
  if (!pen) return;
  if (pen->refs > 0) --pen->refs;
  if (pen->refs != 0 || pen == window->pens) return;
  for (AdccPen** link = &window->pens; *link; link = &(*link)->next) {
    if (*link == pen) {
      *link = pen->next;
      VyrCore_MemFree(pen);
      return;
    }
  }
}

// ---- Windows ---------------------------------------------------------------------------------

AdccWindow* adccWin_Create(AdccService* service, AdccWindowDefinition* d) {
  auto* w = static_cast<AdccWindow*>(VyrCore_MemAlloc(sizeof(AdccWindow)));
  if (!w) return nullptr;
  std::memset(w, 0, sizeof *w);
  w->service = service;
  // The defaults are written into the caller's record as well, so it names the styles really used.
  // Style 0 means "keep what the window has", which a new window cannot do.
  if (d->window_style == 0 || d->window_style > ADCC_STYLES) d->window_style = 1;
  if (d->pen_style == 0 || d->pen_style > ADCC_STYLES) d->pen_style = 1;
  w->definition = *d;
  w->attributes = g_adcc_window_styles[d->window_style - 1];
  adccWin_UpdateColours(w);
  adccWin_UpdateJustification(w);
  // The pen must exist before the grid, since each cell of a new row points to window->pens and is
  // counted there.
  w->pens = new_pen(w);
  if (w->pens) {
    set_predefined(w->pens, d->pen_style);
    w->grid = adccGrid_Create(w, d->columns, d->rows, &w->attributes);
  }
  if (!w->pens || !w->grid) {
    // Destroying a half-built window works because the memory was zeroed: a missing grid or pen
    // list is null and is skipped.
    adccWin_Destroy(w);
    return nullptr;
  }
  return w;
}

void adccWin_Destroy(AdccWindow* w) {
  if (!w) return;
  // The owner is found through the service and its stream, so both must exist before the call.
  if (w->surface && w->service && w->service->stream) adccRender_ReleaseSurface(adccStream_Owner(w->service), w);
  adccGrid_Free(w->grid);
  w->grid = nullptr;
  // The whole list goes, so the counts held by the cells need not be given back one by one.
  for (AdccPen* p = w->pens; p;) {
    AdccPen* next = p->next;
    VyrCore_MemFree(p);
    p = next;
  }
  VyrCore_MemFree(w);
}

// Answers what the caller has to redraw: 0 when rows for a larger grid could not be had, 1 for
// nothing, 2 for the same grid with a new look or place, 3 for a grid of another size. A changed
// pen style alone gives 1, as it concerns text still to be written.
int32_t adccWin_Redefine(AdccWindow* w, const AdccWindowDefinition* d) {
  int32_t r = 1;
  if (d->pen_style >= 1 && d->pen_style <= ADCC_STYLES && !same_pen(w->pens, d->pen_style)) {
    AdccPen* pen = w->pens;
    if (pen->refs > 0) {
      // Cells written with the current pen keep it; a copy that cannot be
      // had leaves the current pen itself to change.
      if (AdccPen* copy = adccPen_Push(w, pen)) pen = copy;
    }
    set_predefined(pen, d->pen_style);
  }
  if (d->window_style >= 1 && d->window_style <= ADCC_STYLES &&
      std::memcmp(&w->attributes, &g_adcc_window_styles[d->window_style - 1], sizeof w->attributes) != 0) {
    w->attributes = g_adcc_window_styles[d->window_style - 1];
    adccWin_UpdateJustification(w);
    // The style's fill and border hold at once.
    adccWin_UpdateColours(w);
    r = 2;
  }
  const AdccWindowDefinition& o = w->definition;
  // The style numbers are left out of the comparison, because style changes were handled above and
  // already show in r.
  const bool same = o.id == d->id && o.priority == d->priority && o.anchor_point == d->anchor_point &&
                    o.relative == d->relative && o.anchor_v == d->anchor_v && o.anchor_h == d->anchor_h &&
                    o.columns == d->columns && o.rows == d->rows && o.row_lock == d->row_lock &&
                    o.column_lock == d->column_lock && o.visible == d->visible;
  if (same) return r;
  // Both styles are read before the assignment below, since o refers to the very definition it
  // overwrites. A 0 in the new record keeps the old number.
  const uint8_t window_style = d->window_style ? d->window_style : o.window_style;
  const uint8_t pen_style = d->pen_style ? d->pen_style : o.pen_style;
  w->definition = *d;
  w->definition.window_style = window_style;
  w->definition.pen_style = pen_style;
  adccWin_UpdateColours(w);
  return adccGrid_Resize(w->grid, d->columns, d->rows, w);
}

void adccWin_Clear(AdccInstance* instance, AdccTextGrid* grid) {
  if (!grid) return;
  AdccWindow* w = grid->window;
  // The older pens can be freed at once although cells still point to them, because each row is
  // rewritten below before anything reads its cells. The current pen's count has to be zeroed
  // first: adccGrid_InitRow adds a full row of counts without releasing the old ones.
  AdccPen* current = w->pens;
  for (AdccPen* p = current->next; p;) {
    AdccPen* next = p->next;
    VyrCore_MemFree(p);
    p = next;
  }
  current->next = nullptr;
  current->refs = 0;
  for (uint32_t i = 0; i < grid->row_buffers; ++i) adccGrid_InitRow(w, grid->rows[i]);
  adccGrid_Home(grid);
  adccWin_UpdateFlashing(w);
  adccRender_RedrawRows(instance, grid);
}

// ---- The text grid -------------------------------------------------------------------------

AdccTextGrid* adccGrid_Create(AdccWindow* window, uint32_t columns, uint32_t rows, const AdccWindowAttributes* a) {
  auto* g = static_cast<AdccTextGrid*>(VyrCore_MemAlloc(sizeof(AdccTextGrid)));
  if (!g) return nullptr;
  std::memset(g, 0, sizeof *g);
  g->window = window;
  g->columns = static_cast<uint8_t>(columns > ADCC_COLUMNS_WIDE ? ADCC_COLUMNS_WIDE : columns);
  // One row more than the window shows is allocated, up to ADCC_ROW_BUFFERS, so a new line can be
  // written before the scroll makes room for it. A window of 4 rows gets 5 buffers.
  const uint32_t buffers = rows + 1 > ADCC_ROW_BUFFERS ? ADCC_ROW_BUFFERS : rows + 1;
  g->row_buffers = static_cast<uint8_t>(buffers);
  copy_attributes(g, a);
  for (uint32_t i = 0; i < buffers; ++i) {
    g->rows[i] = new_row(window);
    if (!g->rows[i]) {
      adccGrid_Free(g);
      return nullptr;
    }
  }
  return g;
}

// Frees the rows without giving the cells' counts back. That suits a window being destroyed; when
// the pens live on, the caller must release the cells first.
void adccGrid_Free(AdccTextGrid* g) {
  if (!g) return;
  for (AdccRow*& row : g->rows) {
    VyrCore_MemFree(row);
    row = nullptr;
  }
  VyrCore_MemFree(g);
}

// Fills the row with empty cells of the current pen and adds their counts. The old contents are
// not released, so it is meant for fresh memory or for after the counts were reset;
// adccGrid_ClearRow handles a row in use.
void adccGrid_InitRow(AdccWindow* window, AdccRow* row) {
  if (!row) return;
  AdccPen* pen = window->pens;
  for (AdccCell& c : row->cells) c = AdccCell{0, pen, ADCC_REDRAW, 0};
  if (pen) pen->refs = static_cast<uint16_t>(pen->refs + ADCC_ROW_CELLS);
  row->y = 0;
  row->height = 0;
  row->flags = 0;
  row->largest_pen = ADCC_NO_PEN_SIZE;
  row->drawn_width = 0;
}

// Rows have ADCC_ROW_CELLS cells whatever the width, so a new column count needs no allocation;
// just row buffers are added or dropped. Answers 0 on failure, 2 for the same size and 3 for a
// changed one.
int32_t adccGrid_Resize(AdccTextGrid* g, uint32_t columns, uint32_t rows, AdccWindow* w) {
  if (columns > ADCC_COLUMNS_WIDE) columns = ADCC_COLUMNS_WIDE;
  const uint32_t n = rows + 1 > ADCC_ROW_BUFFERS ? ADCC_ROW_BUFFERS : rows + 1;
  const uint32_t o = g->row_buffers;
  if (columns == g->columns && n == o) {
    // The size is the same but a new window style may have changed the directions, so these are
    // still taken over.
    copy_attributes(g, &w->attributes);
    return 2;
  }
  const bool bottom = bottom_anchored(w);
  if (n > o) {
    // All new rows are obtained before the grid is touched, so a failure leaves its rows and size
    // as they were.
    AdccRow* added[ADCC_ROW_BUFFERS] = {};
    for (uint32_t i = 0; i < n - o; ++i) {
      added[i] = new_row(w);
      if (!added[i]) {
        for (uint32_t k = 0; k < i; ++k) free_row(w, added[k]);
        return 0;
      }
    }
    if (bottom) {
      // The text stays at the bottom: the new rows come in at the top.
      for (uint32_t i = o; i-- > 0;) g->rows[i + (n - o)] = g->rows[i];
      for (uint32_t i = 0; i < n - o; ++i) g->rows[i] = added[i];
    } else {
      for (uint32_t i = 0; i < n - o; ++i) g->rows[o + i] = added[i];
    }
  } else if (n < o) {
    if (bottom) {
      // Dropping from 4 buffers to 3 frees row 0 and moves rows 1-3 to 0-2. The moved rows now
      // appear at other places, so their cells are marked for redrawing and their pen size is
      // measured anew.
      for (uint32_t i = 0; i < o - n; ++i) free_row(w, g->rows[i]);
      for (uint32_t i = 0; i < n; ++i) {
        AdccRow* row = g->rows[i + (o - n)];
        g->rows[i] = row;
        for (AdccCell& c : row->cells) c.flags |= ADCC_REDRAW;
        row->largest_pen = ADCC_NO_PEN_SIZE;
      }
    } else {
      for (uint32_t i = n; i < o; ++i) free_row(w, g->rows[i]);
    }
    // The slots past the new end hold freed rows or rows that now belong to a lower index.
    // adccGrid_Free walks every slot, so a pointer left here would be freed twice.
    for (uint32_t i = n; i < o; ++i) g->rows[i] = nullptr;
  }
  g->columns = static_cast<uint8_t>(columns);
  g->row_buffers = static_cast<uint8_t>(n);
  copy_attributes(g, &w->attributes);
  return 3;
}

void adccGrid_ClearRow(AdccTextGrid* g, uint32_t index) {
  if (index >= g->row_buffers || !g->rows[index]) return;
  AdccWindow* w = g->window;
  AdccRow* row = g->rows[index];
  AdccPen* current = w->pens;
  // Each old pen gets its count back before the cell is overwritten. The current pen may drop to
  // zero on the way but is not freed, and its counts for the whole row are added after the loop.
  for (AdccCell& c : row->cells) {
    adccPen_Release(w, c.pen);
    c = AdccCell{0, current, ADCC_REDRAW, 0};
  }
  current->refs = static_cast<uint16_t>(current->refs + ADCC_ROW_CELLS);
  row->largest_pen = ADCC_NO_PEN_SIZE;
  row->drawn_width = 0;
  row->flags = 0;
  row->y = 0;
  row->height = 0;
}

// Moves row pointers, not cells. In direction 3 the rows one, two, three become two, three and an
// empty one: the first is cleared and reused at the end. Direction 2 does the reverse, and other
// directions move nothing.
void adccGrid_Scroll(AdccTextGrid* g) {
  const uint32_t n = g->row_buffers;
  if (n > 0 && g->scroll_direction == 2) {
    adccGrid_ClearRow(g, n - 1);
    AdccRow* last = g->rows[n - 1];
    for (uint32_t i = n - 1; i > 0; --i) g->rows[i] = g->rows[i - 1];
    g->rows[0] = last;
  } else if (n > 0 && g->scroll_direction == 3) {
    adccGrid_ClearRow(g, 0);
    AdccRow* first = g->rows[0];
    for (uint32_t i = 0; i + 1 < n; ++i) g->rows[i] = g->rows[i + 1];
    g->rows[n - 1] = first;
  }
  g->scroll_base = 0;
  // Clearing the row may have freed the last flashing pen.
  adccWin_UpdateFlashing(g->window);
}

void adccGrid_Home(AdccTextGrid* g) {
  // Rows that are filled upwards start at the last buffer, the spare one included: a window of 3
  // rows has 4 buffers and starts at row 3. Printing from right to left starts in the last column.
  const bool last_row =
      g->print_direction == 3 || ((g->print_direction == 0 || g->print_direction == 1) && g->scroll_direction == 2);
  g->cursor_row = static_cast<int16_t>(last_row ? g->row_buffers - 1 : 0);
  g->cursor_column = static_cast<int16_t>(g->print_direction == 1 ? g->columns - 1 : 0);
}

AdccRow* adccGrid_CurrentRow(AdccTextGrid* g, uint32_t* index) {
  // While a scroll is pending, scroll_base shifts the cursor's row to the buffer really written.
  // The sum can leave the grid at either end, and null is returned then, with index left unset.
  const int32_t i = g->cursor_row + g->scroll_base;
  if (i < 0 || i >= g->row_buffers) return nullptr;
  if (index) *index = static_cast<uint32_t>(i);
  return g->rows[i];
}

AdccCell* adccGrid_CurrentCell(AdccTextGrid* g) {
  AdccRow* row = adccGrid_CurrentRow(g);
  // The test uses the grid's columns, not the row's capacity, so cells beyond the window's width
  // are not handed out.
  if (!row || g->cursor_column < 0 || g->cursor_column >= g->columns) return nullptr;
  return &row->cells[g->cursor_column];
}
