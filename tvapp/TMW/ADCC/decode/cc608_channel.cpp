// The line-21 caption and text channels: pop-on, paint-on, roll-up and
// text modes of one service record, drawn through the caption window
// model. Pop-on and paint-on rows are one-row windows at their screen
// rows; roll-up and text use one window of 2-8 rows; each of the two
// caption memories owns four window ids. Characters become 708 codes.
#include <cstring>

#include "tvapp/TMW/ADCC/decode/cc608.h"

namespace {

// Red, green and blue levels from 0 to 3, indexed by the three colour bits of a code. Entry 7 is
// black for backgrounds and for the black foreground codes; in a PAC or mid-row code the value 7
// means italics and does not reach this table.
constexpr uint8_t kColours[8][3] = {{3, 3, 3}, {0, 3, 0}, {0, 0, 3}, {0, 3, 3},
                                    {3, 0, 0}, {3, 3, 0}, {3, 0, 3}, {0, 0, 0}};
// The white, not underlined PAC of each screen row, 0 to 14. A rolled-up row takes its attribute
// from here, so each entry must decode through kPacRow to its own index: 0x1560 gives 4 + 1 = 5.
constexpr uint16_t kPlainPac[15] = {0x1140, 0x1160, 0x1240, 0x1260, 0x1540, 0x1560, 0x1640, 0x1660,
                                    0x1740, 0x1760, 0x1040, 0x1340, 0x1360, 0x1440, 0x1460};
// Indexed by the low three bits of a PAC's first byte, this gives the upper row of a pair; bit
// 0x20 of the second byte selects the row below it. The value for 0 is the single row 10.
constexpr uint8_t kPacRow[8] = {10, 0, 2, 11, 13, 4, 6, 8};
// 708 codes for 0x1130 to 0x113F. Here and in the two tables below, a value of 0x1000 or more
// stands for two bytes, 0x10 and then the low byte.
constexpr uint16_t kSpecial[16] = {0xAE, 0xB0,   0xBD, 0xBF, 0x1039, 0xA2, 0xA3, 0x7F,
                                   0xE0, 0x1020, 0xE8, 0xE2, 0xEA,   0xEE, 0xF4, 0xFB};
constexpr uint16_t kExtended12[32] = {0xC1, 0xC9,   0xD3,   0xDA,   0xDC,   0xFC, 0x1031, 0xA1, 0x2A, 0x27, 0x107D,
                                      0xA9, 0x103D, 0x1035, 0x1033, 0x1034, 0xC0, 0xC2,   0xC7, 0xC8, 0xCA, 0xCB,
                                      0xEB, 0xCE,   0xCF,   0xEF,   0xD4,   0xD9, 0xF9,   0xDB, 0xAB, 0xBB};
constexpr uint16_t kExtended13[32] = {0xC3, 0xE3,   0xCD, 0xCC,   0xEC, 0xD2, 0xF2,   0xD5,   0xF5,   0x7B,  0x7D,
                                      0x5C, 0x5E,   0x5F, 0x107A, 0x7E, 0xC4, 0xE4,   0xD6,   0xF6,   0xDF,  0xA5,
                                      0xA4, 0x107A, 0xC5, 0xE5,   0xD8, 0xF8, 0x107F, 0x107B, 0x107C, 0x107E};

// Character cells of the 0x11, 0x12 and 0x13 sets have low bytes below 0x40, so a PAC kept in a
// cell cannot be mistaken for one of them.
bool is_pac(uint16_t c) { return c >= 0x1000 && c <= 0x17FF && (c & 0xFF) >= 0x40; }
bool is_bg_fg(uint16_t c) { return (c >= 0x1020 && c <= 0x102F) || (c >= 0x172D && c <= 0x172F); }
// These codes take up a column like a character but are drawn as a space. Replacing or removing
// one changes the look of the text to its right, which is why callers test for it before and after
// an edit.
bool is_attribute_cell(uint16_t c) { return is_bg_fg(c) || (c >= 0x1120 && c <= 0x112F) || c == 0x1428 || is_pac(c); }

// Pop-on edits the hidden memory, and the other modes the displayed one. The result depends on the
// mode at the time of the call, so it must be fetched again after a mode change.
Cc608Memory& editing(Cc608Record* r) { return r->memory[r->mode == CC608_POP_ON ? 1 - r->displayed : r->displayed]; }
// Base row 14 with depth 3 gives 12. The depth must not exceed base_row + 1, or the unsigned
// result wraps; set_roll_up and cc608_pac raise the base row to keep this true.
uint8_t top_row(const Cc608Record* r) { return static_cast<uint8_t>(r->base_row + 1 - r->depth); }

void send_pen(AdccInstance* inst, Cc608Record* r) {
  adccState_SetPenAttributes(inst, r->service, &r->pen);
  adccState_SetPenColor(inst, r->service, &r->color);
}

void locate(AdccInstance* inst, Cc608Record* r, uint32_t column) {
  const AdccPenLocation at{static_cast<int8_t>(r->pen_row), static_cast<int8_t>(column)};
  adccState_SetPenLocation(inst, r->service, &at);
  r->pen_column = static_cast<uint8_t>(column);
}

void write_bytes(AdccInstance* inst, Cc608Record* r, const uint8_t* bytes, uint32_t n) {
  adccState_WriteText(inst, r->service, bytes, n, 1);
}

// The record remembers the current window to save repeated commands. Whoever deletes that window
// must set r->window to CC608_NO_WINDOW, or a later call here would be skipped wrongly.
void set_current(AdccInstance* inst, Cc608Record* r, uint8_t window) {
  if (r->window == window) return;
  adccState_SetCurrentWindow(inst, r->service, window);
  r->window = window;
}

// With the default anchor 6, the lower left corner, `row` is the window's bottom row; with anchor
// 0, the upper left, it is the top row. Columns and rows are sent as the count less one, so 31
// means 32 columns.
void define_window(AdccInstance* inst, Cc608Record* r, uint8_t id, uint32_t row, uint32_t rows, uint8_t visible,
                   uint8_t anchor = 6) {
  AdccWindowDefinition w{};
  w.id = id;
  w.anchor_point = anchor;
  w.anchor_v = static_cast<uint8_t>(row);
  w.columns = 31;
  w.rows = static_cast<uint8_t>(rows - 1);
  w.row_lock = 1;
  w.column_lock = 1;
  w.visible = visible;
  w.window_style = rows > 4 ? 1 : 2;
  adccState_DefineWindow(inst, r->service, &w);
  r->window = id;  // a definition makes the window current
}

// Pen state of one attribute code.
void apply(Cc608Record* r, uint16_t code) {
  const uint32_t b2 = code & 0xFFu;
  // Bits 1 to 3 hold the colour and bit 0 the underline, or the translucency of a background. For
  // 0x144E the colour bits are 7: a white italic row without underline.
  const uint32_t colour = (b2 >> 1) & 7u;
  auto fg = [&](uint32_t c) {
    r->color.fg_r = kColours[c][0];
    r->color.fg_g = kColours[c][1];
    r->color.fg_b = kColours[c][2];
  };
  if (is_pac(code)) {
    // A PAC with bit 0x10 carries an indent in place of a colour, so it is white. A PAC sets the
    // whole pen, background included, which is what lets rewrite_row start from it.
    fg((b2 & 0x10u) || colour == 7 ? 0 : colour);
    r->color.fg_opacity = 0;
    r->color.bg_r = r->color.bg_g = r->color.bg_b = 0;
    r->color.bg_opacity = 0;
    r->pen.underline = b2 & 1u;
    r->pen.italics = (colour == 7 && !(b2 & 0x10u)) ? 1 : 0;
  } else if (code >= 0x1120 && code <= 0x112F) {
    // A mid-row colour ends italics, while the italics code keeps the colour in force. Both return
    // the foreground to solid and so end a flash.
    if (colour < 7) {
      fg(colour);
      r->pen.italics = 0;
    } else {
      r->pen.italics = 1;
    }
    r->color.fg_opacity = 0;
    r->pen.underline = b2 & 1u;
  } else if (code == 0x1428) {
    r->color.fg_opacity = 1;
  } else if (code >= 0x1020 && code <= 0x102F) {
    r->color.bg_r = kColours[colour][0];
    r->color.bg_g = kColours[colour][1];
    r->color.bg_b = kColours[colour][2];
    r->color.bg_opacity = (b2 & 1u) ? 2 : 0;
  } else if (code == 0x172D) {
    r->color.bg_opacity = 3;
  } else if (code == 0x172E || code == 0x172F) {
    fg(7);
    r->pen.underline = code == 0x172F ? 1 : 0;
  }
}

Cc608Row* row_at(Cc608Record* r, Cc608Memory& m, uint32_t screen_row) {
  if (screen_row >= CC608_ROWS) return nullptr;
  const int8_t i = m.slot[screen_row];
  return i < 0 ? nullptr : &r->rows[i];
}

// The rest moves down by one, so the list stays in order of age, which cursor_row needs to find
// the oldest row. An index that is not in the list changes nothing.
void unlink_used(Cc608Memory& m, int8_t index) {
  for (uint32_t i = 0; i < m.used_count; ++i) {
    if (m.used[i] != index) continue;
    std::memmove(&m.used[i], &m.used[i + 1], m.used_count - i - 1);
    --m.used_count;
    return;
  }
}

// A row back to its memory's free list (outside roll-up its window goes).
void release_slot(AdccInstance* inst, Cc608Record* r, Cc608Memory& m, uint32_t screen_row, bool delete_window) {
  const int8_t i = m.slot[screen_row];
  if (i < 0) return;
  m.slot[screen_row] = CC608_NO_ROW;
  unlink_used(m, i);
  // In roll-up all rows share one window, so deleting it for one row would remove the others too.
  // The test reads the present mode, so callers that want the windows gone must release the rows
  // before they switch to roll-up.
  if (delete_window && r->mode != CC608_ROLL_UP) {
    adccState_DeleteWindows(inst, r->service, 1u << r->rows[i].window);
    if (r->window == r->rows[i].window) r->window = CC608_NO_WINDOW;
  }
  r->rows[i].next = m.free_head;
  m.free_head = i;
}

void release_all(AdccInstance* inst, Cc608Record* r, Cc608Memory& m, bool delete_window) {
  for (uint32_t row = 0; row < CC608_ROWS; ++row) release_slot(inst, r, m, row, delete_window);
}

// Moves the memory's row slots by delta rows (rows pushed out are released).
void move_slots(AdccInstance* inst, Cc608Record* r, Cc608Memory& m, int32_t delta) {
  if (delta == 0) return;
  // The new places are collected in a second array, since moving within m.slot could overwrite a
  // row not yet visited. With delta -2, row 14 goes to 12 and the records of rows 0 and 1 return
  // to the free list.
  int8_t moved[CC608_ROWS];
  std::memset(moved, CC608_NO_ROW, sizeof moved);
  for (int32_t row = 0; row < static_cast<int32_t>(CC608_ROWS); ++row) {
    const int32_t to = row + delta;
    if (m.slot[row] < 0) continue;
    if (to < 0 || to >= static_cast<int32_t>(CC608_ROWS)) {
      release_slot(inst, r, m, static_cast<uint32_t>(row), false);
    } else {
      moved[to] = m.slot[row];
    }
  }
  std::memcpy(m.slot, moved, sizeof moved);
}

// The row record at the cursor row of the memory edited (taken when empty).
Cc608Row* cursor_row(AdccInstance* inst, Cc608Record* r) {
  Cc608Memory& m = editing(r);
  if (r->cursor_row >= CC608_ROWS) r->cursor_row = CC608_ROWS - 1;
  if (Cc608Row* row = row_at(r, m, r->cursor_row)) return row;
  // After init each memory has four row records. When a fifth row is needed, the one taken first
  // is given up with its window and its record is used again.
  if (m.free_head < 0) {
    if (m.used_count == 0) return nullptr;
    const int8_t oldest = m.used[0];
    for (uint32_t s = 0; s < CC608_ROWS; ++s) {
      if (m.slot[s] == oldest) release_slot(inst, r, m, s, true);
    }
    if (m.free_head < 0) return nullptr;
  }
  const int8_t i = m.free_head;
  Cc608Row* row = &r->rows[i];
  m.free_head = row->next;
  row->next = CC608_NO_ROW;
  std::memset(row->cells, 0, sizeof row->cells);
  row->start_attribute = r->attribute;
  m.slot[r->cursor_row] = i;
  m.used[m.used_count++] = i;
  if (r->mode == CC608_ROLL_UP) {
    // Roll-up rows live in the window already defined for them. In the other modes the row gets
    // its own one-row window, shown or hidden as its memory is.
    row->window = m.base_window;
  } else {
    define_window(inst, r, row->window, r->cursor_row, 1, m.visible);
    // A one-row window has just row 0. The pen is marked pending so that the column is sent before
    // the first character is written.
    r->pen_row = 0;
    r->flags |= CC608_PEN_PENDING;
  }
  return row;
}

void write_code(AdccInstance* inst, Cc608Record* r, uint16_t code) {
  if (is_attribute_cell(code)) {
    const uint8_t space = 0x20;
    // A background or foreground code changes the pen before its space is drawn, so the space
    // already has the new colours. The remaining codes draw the space first, without italics or
    // underline, and change the pen for what follows.
    if (is_bg_fg(code)) {
      apply(r, code);
      send_pen(inst, r);
      write_bytes(inst, r, &space, 1);
    } else {
      const uint8_t italics = r->pen.italics, underline = r->pen.underline;
      r->pen.italics = r->pen.underline = 0;
      send_pen(inst, r);
      write_bytes(inst, r, &space, 1);
      // The two values are put back before apply because the flash code 0x1428 sets neither and
      // must leave them as they were.
      r->pen.italics = italics;
      r->pen.underline = underline;
      apply(r, code);
      send_pen(inst, r);
    }
    return;
  }
  uint8_t bytes[2];
  write_bytes(inst, r, bytes, cc608_translate(code, bytes));
}

// Redraws a row from column `from` after an attribute has changed. The caller must have made the
// row's window current and set pen_row. The pen is rebuilt by replaying the start attribute and
// the attribute cells to the left.
void rewrite_row(AdccInstance* inst, Cc608Record* r, Cc608Row* row, uint32_t from) {
  apply(r, row->start_attribute);
  for (uint32_t c = 0; c < from && c < CC608_COLUMNS; ++c) {
    if (is_attribute_cell(row->cells[c])) apply(r, row->cells[c]);
  }
  send_pen(inst, r);
  locate(inst, r, from);
  bool placed = true;
  for (uint32_t c = from; c < CC608_COLUMNS; ++c) {
    // Empty cells are stepped over, not cleared. After a gap the pen has to be placed again: with
    // text in columns 0 and 2, it is located at 0 and then at 2.
    if (row->cells[c] == 0) {
      placed = false;
      continue;
    }
    if (!placed) locate(inst, r, c);
    placed = true;
    write_code(inst, r, row->cells[c]);
  }
  // The loop leaves the pen as at the end of the row. The attributes are replayed up to the
  // cursor, so that the next character is drawn as its place in the row requires.
  apply(r, row->start_attribute);
  for (uint32_t c = 0; c < r->cursor_column && c < CC608_COLUMNS; ++c) {
    if (is_attribute_cell(row->cells[c])) apply(r, row->cells[c]);
  }
  send_pen(inst, r);
  locate(inst, r, r->cursor_column);
  adccState_Refresh(inst, r->service, adccState_GetCurrentWindow(inst, r->service), 3);
}

bool rest_empty(const Cc608Row* row, uint32_t after) {
  for (uint32_t c = after + 1; c < CC608_COLUMNS; ++c) {
    if (row->cells[c]) return false;
  }
  return true;
}

bool row_empty(const Cc608Row* row) {
  for (uint16_t c : row->cells) {
    if (c) return false;
  }
  return true;
}

// The window's pen at a column of the cursor's row (the row within the
// window in roll-up); a pending pen position is sent with it.
void place_pen(AdccInstance* inst, Cc608Record* r, uint32_t column) {
  if (r->mode == CC608_ROLL_UP) r->pen_row = static_cast<uint8_t>(r->cursor_row - top_row(r));
  locate(inst, r, column);
  r->flags &= static_cast<uint8_t>(~CC608_PEN_PENDING);
}

// Empties the window's cells of the cursor's row from `from` to the last
// column and leaves the window's pen at `from`. A 708 backspace empties the
// cell left of the pen, so the last cell is emptied in place (an empty cell
// written there) and the others by backspaces from it.
void erase_to_end(AdccInstance* inst, Cc608Record* r, uint32_t from) {
  constexpr uint32_t kLast = CC608_COLUMNS - 1;
  place_pen(inst, r, kLast);
  adccState_WriteText(inst, r->service, nullptr, 0, from < kLast ? 0 : 1);
  locate(inst, r, kLast);
  if (from >= kLast) return;
  // Sized for the longest case, from column 0, which needs 31 backspaces. From column 28 three are
  // sent and empty columns 30, 29 and 28, leaving the pen at 28.
  uint8_t bs[kLast];
  std::memset(bs, 0x08, sizeof bs);
  write_bytes(inst, r, bs, kLast - from);
  r->pen_column = static_cast<uint8_t>(from);
}

// The backspace: implicit (before a replacing code) or the 0x21 code. The
// window's cells follow the row's: its pen is placed before the edit.
void backspace(AdccInstance* inst, Cc608Record* r, bool code) {
  Cc608Memory& m = editing(r);
  Cc608Row* row = row_at(r, m, r->cursor_row);
  const uint32_t c = r->cursor_column;
  // At column 0 there is nothing to the left, and without a row there is nothing to erase; neither
  // case moves the cursor.
  if (!row || c == 0) return;
  set_current(inst, r, row->window);
  bool attribute = false;
  // The cursor does not go past column 31, so after a character was written there it still stands
  // on it. The implicit backspace must then empty cell 31 itself and leave the cursor; if the cell
  // is empty, the general case below empties cell 30.
  if (c >= CC608_COLUMNS - 1 && !code && row->cells[31] != 0) {
    attribute = is_attribute_cell(row->cells[31]);
    row->cells[31] = 0;
    erase_to_end(inst, r, 31);
  } else if (c >= CC608_COLUMNS - 1 && code) {
    attribute = is_attribute_cell(row->cells[30]) || is_attribute_cell(row->cells[31]);
    row->cells[30] = row->cells[31] = 0;
    erase_to_end(inst, r, 30);
    r->cursor_column = 30;
  } else {
    // The usual case: with the cursor at 5, cell 4 is emptied, the pen is placed at 5 so that the
    // window's backspace hits the same cell, and the cursor becomes 4.
    attribute = is_attribute_cell(row->cells[c - 1]);
    row->cells[c - 1] = 0;
    place_pen(inst, r, c);
    const uint8_t bs = 0x08;
    write_bytes(inst, r, &bs, 1);
    r->cursor_column = static_cast<uint8_t>(c - 1);
  }
  r->pen_column = r->cursor_column;
  // Text to the right was drawn under the attribute just removed and has to be drawn again without
  // it.
  if (attribute) rewrite_row(inst, r, row, r->cursor_column);
  // An emptied row gives back its record and window after an explicit backspace. After an implicit
  // one it is kept, because the replacing code is written to it next.
  if (code && r->mode != CC608_ROLL_UP && row_empty(row)) release_slot(inst, r, m, r->cursor_row, true);
}

void erase_displayed(AdccInstance* inst, Cc608Record* r) {
  Cc608Memory& m = r->memory[r->displayed];
  if (r->mode == CC608_ROLL_UP) {
    // In roll-up the window stays and is cleared in one command, while the row records go back to
    // the free list. Writing then starts again at the left of the base row, the window's row depth
    // - 1.
    release_all(inst, r, m, false);
    adccState_ClearWindows(inst, r->service, 1u << m.base_window);
    r->cursor_row = r->base_row;
    r->cursor_column = 0;
    r->pen_row = static_cast<uint8_t>(r->depth - 1);
    r->flags |= CC608_PEN_PENDING;
    return;
  }
  // The mask must be built while the slots still name their rows, as release_all empties them and
  // deletes the windows.
  uint32_t windows = 0;
  for (uint32_t s = 0; s < CC608_ROWS; ++s) {
    if (m.slot[s] >= 0) windows |= 1u << r->rows[m.slot[s]].window;
  }
  if (windows) adccState_WaitShown(inst, r->service, windows, 2, 1);
  release_all(inst, r, m, true);
}

// Splits the shared roll-up window into one-row windows, so that its text stays on screen when
// another mode begins. In any other mode it does nothing, so mode codes call it without a test,
// but they must do so before setting the new mode.
void leave_roll_up(AdccInstance* inst, Cc608Record* r) {
  if (r->mode != CC608_ROLL_UP) return;
  Cc608Memory& m = r->memory[r->displayed];
  const uint8_t base = r->base_row, top = top_row(r);
  adccState_DeleteWindows(inst, r->service, 1u << m.base_window);
  r->window = CC608_NO_WINDOW;
  r->mode = CC608_PAINT_ON;  // rows are one-row windows from here
  // Ids are handed out from the memory's base and wrap at 8: base 4 with eight rows gives 4, 5, 6,
  // 7, 0, 1, 2, 3. No two records of the memory share a window afterwards.
  uint8_t id = m.base_window;
  for (int32_t row = base; row >= top; --row) {
    Cc608Row* rec = row_at(r, m, static_cast<uint32_t>(row));
    if (!rec) continue;
    rec->window = id++ & 7u;
    define_window(inst, r, rec->window, static_cast<uint32_t>(row), 1, m.visible);
    r->pen_row = 0;
    // rewrite_row ends by placing the pen at the cursor column, so the cursor is held at 0 while
    // the rows are redrawn and put back after each.
    const uint8_t keep = r->cursor_column;
    r->cursor_column = 0;
    rewrite_row(inst, r, rec, 0);
    r->cursor_column = keep;
  }
  // The free rows take the following ids.
  for (int8_t i = m.free_head; i >= 0; i = r->rows[i].next) r->rows[i].window = id++ & 7u;
  if (Cc608Row* bottom = row_at(r, m, base)) set_current(inst, r, bottom->window);
  r->pen_row = 0;
  r->flags |= CC608_PEN_PENDING;
}

// Used for a first definition and for each change of base row or depth, as it sends the same
// window id with the values now in the record.
void roll_up_window(AdccInstance* inst, Cc608Record* r) {
  define_window(inst, r, r->memory[r->displayed].base_window, r->base_row, r->depth, 1);
}

void set_roll_up(AdccInstance* inst, Cc608Record* r, uint8_t depth) {
  if (r->mode == CC608_ROLL_UP && r->depth == depth) return;
  if (r->mode != CC608_ROLL_UP) {
    // Both memories are emptied while the old mode still holds, because release_slot deletes no
    // windows once the mode is roll-up.
    erase_displayed(inst, r);
    release_all(inst, r, r->memory[1 - r->displayed], true);
    Cc608Memory& m = r->memory[r->displayed];
    for (Cc608Row& row : r->rows) row.window = m.base_window;
    r->mode = CC608_ROLL_UP;
    r->depth = depth;
    r->base_row = static_cast<uint8_t>(depth - 1 > 14 ? depth - 1 : 14);
    roll_up_window(inst, r);
    r->cursor_row = r->base_row;
    r->cursor_column = 0;
    r->pen_row = static_cast<uint8_t>(depth - 1);
    r->flags |= CC608_PEN_PENDING;
    return;
  }
  Cc608Memory& m = r->memory[r->displayed];
  // The base row goes down if the new depth would not fit above it: depth 4 with base row 2 gives
  // base row 3.
  uint8_t base = r->base_row < depth - 1 ? static_cast<uint8_t>(depth - 1) : r->base_row;
  if (depth < r->depth) {
    // Shrinking drops the rows above the new top. With base row 14 and depth 2, rows 0 to 12 are
    // released and 13 and 14 are kept.
    for (uint32_t row = 0; row + depth <= base && row < CC608_ROWS; ++row) release_slot(inst, r, m, row, false);
  } else if (base != r->base_row) {
    define_window(inst, r, m.base_window, base + 1u - depth, depth, 1, 0);
  }
  if (base != r->base_row && depth < r->depth) {
    move_slots(inst, r, m, base - r->base_row);
    const int32_t to = r->cursor_row + base - r->base_row;
    r->cursor_row = static_cast<uint8_t>(to < 0 ? 0 : to);
  }
  r->base_row = base;
  r->depth = depth;
  roll_up_window(inst, r);
  // The cursor keeps its screen row, so its row within the window is worked out again from the new
  // top, and is 0 if the cursor lies above it.
  r->pen_row = static_cast<uint8_t>(r->cursor_row >= top_row(r) ? r->cursor_row - top_row(r) : 0);
  r->flags |= CC608_PEN_PENDING;
}

void text_mode(AdccInstance* inst, Cc608Record* r) {
  release_all(inst, r, r->memory[1 - r->displayed], true);
  release_all(inst, r, r->memory[r->displayed], false);
  Cc608Memory& m = r->memory[r->displayed];
  Cc608Memory& other = r->memory[1 - r->displayed];
  // Text needs eight rows, so all the row records go to the displayed memory and the other one is
  // left without any.
  other.free_head = CC608_NO_ROW;
  m.free_head = CC608_NO_ROW;
  // Linking from 7 down to 0 puts record 0 at the head of the list. Both memories must have been
  // released before this, or a record in use would be linked as free.
  for (int8_t i = CC608_ROW_RECORDS; i-- > 0;) {
    r->rows[i].window = m.base_window;
    r->rows[i].next = m.free_head;
    m.free_head = i;
  }
  r->mode = CC608_ROLL_UP;
  r->depth = 8;
  r->base_row = 14;
  roll_up_window(inst, r);
  eia746_reset(r);
  // Row 7 is the top of the window, 14 + 1 - 8, so text fills the window from the top and rolls
  // only after reaching the base row.
  r->cursor_row = 7;
  r->cursor_column = 0;
  r->pen_row = 0;
  r->flags |= CC608_PEN_PENDING;
}

void carriage_return(AdccInstance* inst, Cc608Record* r) {
  r->flags |= CC608_PEN_PENDING;
  if (r->mode != CC608_ROLL_UP) return;
  Cc608Memory& m = r->memory[r->displayed];
  const uint8_t crlf[2] = {0x0D, 0x03};
  set_current(inst, r, m.base_window);
  if (r->cursor_row >= r->base_row) {
    // The top row must be released before the slots move up, or its record would be in neither
    // list. With base row 14 and depth 3, row 12 is released, 13 becomes 12, 14 becomes 13, and 14
    // is empty.
    release_slot(inst, r, m, top_row(r), false);
    for (uint32_t row = top_row(r); row < r->base_row; ++row) m.slot[row] = m.slot[row + 1];
    m.slot[r->base_row] = CC608_NO_ROW;
    write_bytes(inst, r, crlf, 2);
    r->cursor_column = r->pen_column = 0;
    r->attribute = kPlainPac[r->base_row];
  } else {
    // Above the base row nothing scrolls; the cursor and the window's pen both go down one row, as
    // happens when text has not yet filled its window.
    ++r->cursor_row;
    ++r->pen_row;
    r->cursor_column = r->pen_column = 0;
    write_bytes(inst, r, crlf, 2);
  }
  // The carriage return has already moved the window's own pen to the start of the line, so no
  // position needs to be sent before the next character.
  r->flags &= static_cast<uint8_t>(~CC608_PEN_PENDING);
}

}  // namespace

uint32_t cc608_translate(uint16_t code, uint8_t out[2]) {
  // A code that matches no range below is shown as a space.
  uint16_t v = 0x20;
  // 0x8000 to 0x80FF carry a finished 708 byte in the low half, which bypasses the line-21
  // character set: 0x80E9 gives 0xE9.
  if (code >= CC608_LITERAL && code <= CC608_LITERAL + 0xFF) {
    v = code & 0xFFu;
  } else if (code >= 0x20 && code <= 0x7F) {
    // In these places the line-21 set differs from ASCII; 0x5C, for example, is an accented e and
    // not a backslash. The solid block 0x7F needs the two-byte form.
    switch (code) {
      case 0x2A: v = 0xE1; break;
      case 0x5C: v = 0xE9; break;
      case 0x5E: v = 0xED; break;
      case 0x5F: v = 0xF3; break;
      case 0x60: v = 0xFA; break;
      case 0x7B: v = 0xE7; break;
      case 0x7C: v = 0xF7; break;
      case 0x7D: v = 0xD1; break;
      case 0x7E: v = 0xF1; break;
      case 0x7F: v = 0x1030; break;
      default: v = code;
    }
  } else if (code >= 0x1130 && code <= 0x113F) {
    v = kSpecial[code - 0x1130];
  } else if (code >= 0x1220 && code <= 0x123F) {
    v = kExtended12[code - 0x1220];
  } else if (code >= 0x1320 && code <= 0x133F) {
    v = kExtended13[code - 0x1320];
  }
  if (v >= 0x1000) {
    out[0] = 0x10;
    out[1] = static_cast<uint8_t>(v & 0xFF);
    return 2;
  }
  out[0] = static_cast<uint8_t>(v);
  return 1;
}

void cc608_channel_init(Cc608Record* r, uint32_t service) {
  std::memset(r, 0, sizeof *r);
  // Until a control code selects a mode, characters and attributes are ignored.
  r->mode = CC608_MODE_NONE;
  r->service = static_cast<uint8_t>(service);
  r->window = CC608_NO_WINDOW;
  r->attribute = 0x1460;
  r->cursor_row = 14;
  r->pen_row = 14;
  r->depth = 1;
  r->base_row = 14;
  for (uint32_t k = 0; k < 2; ++k) {
    Cc608Memory& m = r->memory[k];
    std::memset(m.slot, CC608_NO_ROW, sizeof m.slot);
    // Memory 0 has windows and records 0 to 3 and starts displayed; memory 1 has 4 to 7 and starts
    // hidden. The inner loop counts down, so the lowest record is the first to be taken.
    m.base_window = static_cast<uint8_t>(4 * k);
    m.visible = k == 0 ? 1 : 0;
    m.free_head = CC608_NO_ROW;
    for (int8_t i = 4; i-- > 0;) {
      const int8_t index = static_cast<int8_t>(4 * k + i);
      r->rows[index].window = static_cast<uint8_t>(4 * k + i);
      r->rows[index].next = m.free_head;
      m.free_head = index;
    }
  }
  r->pen = {1, 0, 0, 1, 0, 0, 0};
  r->color = {3, 3, 3, 0, 0, 0, 0, 0, 0, 0, 0};
  r->article_page = 1;
}

void cc608_put_cell(AdccInstance* inst, Cc608Record* r, uint16_t code) {
  if (r->mode == CC608_MODE_NONE) return;
  if (r->cursor_column >= CC608_COLUMNS) {
    r->cursor_column = CC608_COLUMNS - 1;
    if (r->mode != CC608_ROLL_UP) r->pen_row = 0;
  }
  // This may take a new row and define its window, so it has to run before the window is selected
  // and before the pen is placed.
  Cc608Row* row = cursor_row(inst, r);
  if (!row) return;
  set_current(inst, r, row->window);
  if (r->mode == CC608_ROLL_UP) r->pen_row = static_cast<uint8_t>(r->cursor_row - top_row(r));
  if (r->flags & CC608_PEN_PENDING) {
    locate(inst, r, r->cursor_column);
    r->flags &= static_cast<uint8_t>(~CC608_PEN_PENDING);
  }
  const uint32_t c = r->cursor_column;
  int32_t rewrite = -1;
  // In column 0 there is no cell to the left to hold the PAC, so it is stored as the row's start
  // attribute.
  if (c == 0) {
    row->start_attribute = r->attribute;
    if (r->flags & CC608_ATTR_PENDING) {
      apply(r, r->attribute);
      send_pen(inst, r);
    }
  } else if (r->flags & CC608_ATTR_PENDING) {
    // The PAC is stored in the empty cell left of the text, where later replays will find it. With
    // an indent of 8 it goes into cell 7. If text already stands to the right, the row is redrawn
    // from there.
    if (row->cells[c - 1] == 0) {
      row->cells[c - 1] = r->attribute;
      if (rest_empty(row, c)) {
        apply(r, r->attribute);
        send_pen(inst, r);
      } else {
        rewrite = static_cast<int32_t>(c - 1);
      }
    } else {
      apply(r, r->attribute);
      send_pen(inst, r);
    }
  }
  r->flags &= static_cast<uint8_t>(~CC608_ATTR_PENDING);
  const uint16_t old = row->cells[c];
  row->cells[c] = code;
  // An attribute put in or overwritten ahead of existing text changes how that text looks. A
  // rewrite already chosen starts one cell earlier and covers this one too, so it is kept.
  if ((is_attribute_cell(old) || is_attribute_cell(code)) && !rest_empty(row, c) && rewrite < 0) {
    rewrite = static_cast<int32_t>(c);
  }
  if (rewrite >= 0) {
    // The cursor moves first because rewrite_row leaves the pen at the cursor column. In the last
    // column it stays, so the next character overwrites this one.
    if (c < CC608_COLUMNS - 1) ++r->cursor_column;
    rewrite_row(inst, r, row, static_cast<uint32_t>(rewrite));
  } else {
    write_code(inst, r, code);
    if (c < CC608_COLUMNS - 1) {
      ++r->cursor_column;
    } else {
      r->flags |= CC608_PEN_PENDING;  // the window's own cursor went on
    }
  }
  r->pen_column = r->cursor_column;
}

void cc608_misc_control(AdccInstance* inst, Cc608Record* r, uint32_t code) {
  switch (code) {
    case 0x20:
      // Must come before the mode is set, since leave_roll_up acts only when the record is still
      // in roll-up.
      leave_roll_up(inst, r);
      r->mode = CC608_POP_ON;
      r->pen_row = 0;
      break;
    case 0x21: backspace(inst, r, true); break;
    case 0x24: {
      Cc608Memory& m = editing(r);
      Cc608Row* row = row_at(r, m, r->cursor_row);
      if (!row) break;
      set_current(inst, r, row->window);
      // Nothing is left to the right of the cursor, so no redrawing is needed even if attribute
      // cells were among those erased.
      for (uint32_t c = r->cursor_column; c < CC608_COLUMNS; ++c) row->cells[c] = 0;
      erase_to_end(inst, r, r->cursor_column);
      if (r->mode != CC608_ROLL_UP && row_empty(row)) release_slot(inst, r, m, r->cursor_row, true);
      break;
    }
    case 0x25:
    case 0x26:
    // Codes 0x25, 0x26 and 0x27 give depths 2, 3 and 4.
    case 0x27: set_roll_up(inst, r, static_cast<uint8_t>(code - 0x23)); break;
    case 0x28: cc608_put_cell(inst, r, 0x1428); break;
    case 0x29:
      leave_roll_up(inst, r);
      r->mode = CC608_PAINT_ON;
      r->pen_row = 0;
      break;
    case 0x2A:
      if (r->mode == CC608_ROLL_UP) adccState_ClearWindows(inst, r->service, 1u << r->memory[r->displayed].base_window);
      text_mode(inst, r);
      break;
    case 0x2B:
      // Text that is already running keeps its contents and cursor; the window is set up afresh
      // only when coming from another mode.
      if (r->mode != CC608_ROLL_UP) text_mode(inst, r);
      break;
    case 0x2C: erase_displayed(inst, r); break;
    case 0x2D: carriage_return(inst, r); break;
    case 0x2E: release_all(inst, r, r->memory[1 - r->displayed], true); break;
    case 0x2F:
      leave_roll_up(inst, r);
      // The visible flags change along with the windows, so that rows defined later appear or stay
      // hidden with the rest of their memory. After the swap, pop-on edits the memory that was on
      // screen until now.
      r->memory[0].visible ^= 1;
      r->memory[1].visible ^= 1;
      r->displayed ^= 1;
      r->mode = CC608_POP_ON;
      r->pen_row = 0;
      adccState_ToggleWindows(inst, r->service, 0xFF);
      break;
    default: break;
  }
}

void cc608_pac(AdccInstance* inst, Cc608Record* r, uint32_t byte1, uint32_t byte2) {
  // Row 10 is the only row of first byte 0x10, so the second half of its range names no row and is
  // ignored.
  if (byte1 == 0x10 && byte2 >= 0x60) return;
  r->attribute = static_cast<uint16_t>(byte1 << 8 | byte2);
  // For bytes 0x15 and 0x74 the row is 4 + 1 = 5 and the indent 4 * 2 = 8 columns.
  uint32_t row = kPacRow[byte1 & 7u] + ((byte2 & 0x20u) ? 1u : 0u);
  if (row >= CC608_ROWS) row = CC608_ROWS - 1;
  const uint8_t indent = (byte2 & 0x10u) ? static_cast<uint8_t>(4 * ((byte2 >> 1) & 7u)) : 0;
  if (r->mode != CC608_ROLL_UP) {
    r->cursor_row = static_cast<uint8_t>(row);
    r->cursor_column = indent;
    // Nothing is sent to the window here. The position and the attribute wait for the next cell
    // written, so several PACs in a row cost no drawing.
    r->flags |= CC608_PEN_PENDING | CC608_ATTR_PENDING;
    return;
  }
  // In roll-up the PAC moves the whole window. The base row is held low enough for all rows to
  // fit: with depth 4, a PAC for row 1 gives base row 3.
  const uint8_t base = row < r->depth - 1u ? static_cast<uint8_t>(r->depth - 1) : static_cast<uint8_t>(row);
  if (base != r->base_row) {
    Cc608Memory& m = r->memory[r->displayed];
    const int32_t delta = base - r->base_row;
    // Row records and cursor shift by the same distance as the window, so each keeps its place in
    // it. From base row 14 to 10, a cursor in row 14 goes to 10.
    move_slots(inst, r, m, delta);
    const int32_t to = r->cursor_row + delta;
    r->cursor_row = static_cast<uint8_t>(to < 0 ? 0 : (to > 14 ? 14 : to));
    r->base_row = base;
    roll_up_window(inst, r);
  }
  r->pen_row = static_cast<uint8_t>(r->cursor_row >= top_row(r) ? r->cursor_row - top_row(r) : 0);
  r->cursor_column = indent;
  r->flags |= CC608_PEN_PENDING | CC608_ATTR_PENDING;
}

void cc608_text_pac(AdccInstance*, Cc608Record* r, uint32_t byte1, uint32_t byte2) {
  if (byte1 == 0x10 && byte2 >= 0x60) return;
  // Text mode takes just the indent from a PAC; its row, colour and underline are ignored.
  r->cursor_column = (byte2 & 0x10u) ? static_cast<uint8_t>(4 * ((byte2 >> 1) & 7u)) : 0;
  r->flags |= CC608_PEN_PENDING;
}

void cc608_tab_offset(AdccInstance*, Cc608Record* r, uint32_t byte2) {
  // Moves by one to three columns and stops at 31. The cells passed over are left as they are.
  const uint32_t c = r->cursor_column + (byte2 & 3u);
  r->cursor_column = static_cast<uint8_t>(c > 31 ? 31 : c);
  r->flags |= CC608_PEN_PENDING;
}

void cc608_attribute(AdccInstance* inst, Cc608Record* r, uint32_t, uint32_t byte2) {
  const auto code = static_cast<uint16_t>(0x1100 | byte2);
  // The code takes a cell and also stays as the record's attribute, so a row begun later starts
  // with it.
  r->attribute = code;
  cc608_put_cell(inst, r, code);
}

namespace {
// Background and foreground codes replace the cell left of the cursor; a
// code already there after a space moves into the space.
void replacing_code(AdccInstance* inst, Cc608Record* r, uint16_t code) {
  if (r->mode == CC608_MODE_NONE) return;
  Cc608Row* row = row_at(r, editing(r), r->cursor_row);
  const uint32_t c = r->cursor_column;
  // With a space in cell 4, a code in cell 5 and the cursor at 6, the earlier code moves to cell 4
  // and the new one takes cell 5. The cursor is at 6 again and both codes are kept, where a plain
  // backspace would erase the earlier one.
  if (row && c >= 2 && c < CC608_COLUMNS && is_bg_fg(row->cells[c - 1]) && row->cells[c - 2] == 0x20) {
    const uint16_t earlier = row->cells[c - 1];
    backspace(inst, r, false);
    backspace(inst, r, false);
    cc608_put_cell(inst, r, earlier);
    cc608_put_cell(inst, r, code);
    return;
  }
  backspace(inst, r, false);
  cc608_put_cell(inst, r, code);
}
}  // namespace

void cc608_background(AdccInstance* inst, Cc608Record* r, uint32_t byte2) {
  replacing_code(inst, r, static_cast<uint16_t>(0x1000 | byte2));
}

void cc608_foreground(AdccInstance* inst, Cc608Record* r, uint32_t byte2) {
  replacing_code(inst, r, static_cast<uint16_t>(0x1700 | byte2));
}

void cc608_extended_char(AdccInstance* inst, Cc608Record* r, uint32_t byte1, uint32_t byte2) {
  if (r->mode == CC608_MODE_NONE) return;
  // Characters of the 0x11 set are added like ordinary ones. Those of the 0x12 and 0x13 sets
  // follow a simpler substitute character, which the implicit backspace removes first.
  if (byte1 == 0x11) {
    cc608_put_cell(inst, r, static_cast<uint16_t>(0x1100 | byte2));
    return;
  }
  backspace(inst, r, false);
  cc608_put_cell(inst, r, static_cast<uint16_t>(byte1 << 8 | byte2));
}

void cc608_chars(AdccInstance* inst, Cc608Record* r, uint32_t byte1, uint32_t byte2) {
  cc608_put_cell(inst, r, static_cast<uint16_t>(byte1));
  // A second byte below 0x20 is filler and takes no cell. The first byte is written without a
  // test, so the caller must pass a character there.
  if (byte2 >= 0x20) cc608_put_cell(inst, r, static_cast<uint16_t>(byte2));
}
