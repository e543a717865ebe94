// The window model: colour coding, the predefined styles, received records
// normalised (relative anchors, limits), the grid's row buffers, home and
// steps, growing and shrinking with the anchor, scrolling, pens shared
// with the text written with them, and the effective values in which the
// caption preferences replace the broadcast's (digital windows and the
// sample window take them, line-21 windows only their two colours).
#include <gtest/gtest.h>

#include <cstring>

#include "tvapp/TMW/ADCC/adcc_testing.h"

namespace {

using adcctest::Captions;
using adcctest::definition;
using adcctest::rows_of;

// Each test gets one digital and one line-21 instance, started afresh, so that the same step can
// be compared on both kinds of window.
class Model : public Captions {
 protected:
  void SetUp() override {
    Captions::SetUp();
    digital_ = instance(open(0, 0));
    analog_ = instance(open(1, 1));
    ASSERT_EQ(start(digital_->handle, 0), 0);
    ASSERT_EQ(start(analog_->handle, 1), 0);
  }
  // A window defined on the shown service (counts as they are, not - 1),
  // its current window afterwards.
  AdccWindow* window(AdccInstance* inst, uint8_t id, uint8_t columns, uint8_t rows, uint8_t anchor = 0) {
    // The record carries counts less one and defining adds it back: 4 rows go in as 3 and give a
    // grid of 5 buffers. Calling this again with the same id redefines the window. EXPECT is used
    // since ASSERT cannot stand in a function that returns a value.
    AdccWindowDefinition d =
        definition(id, static_cast<uint8_t>(columns - 1), static_cast<uint8_t>(rows - 1), 0, anchor);
    EXPECT_EQ(adccState_Lock(inst), 0);
    EXPECT_EQ(adccState_DefineWindow(inst, inst->stream->active_slot, &d), 0);
    EXPECT_EQ(adccState_Unlock(inst), 0);
    return adccState_GetCurrentWindow(inst, inst->stream->active_slot);
  }
  // Text goes to the service being shown, under the instance's lock. A "\r" in it starts the next
  // row.
  void write(AdccInstance* inst, const std::string& text) {
    ASSERT_EQ(adccState_Lock(inst), 0);
    adccState_WriteText(inst, inst->stream->active_slot, reinterpret_cast<const uint8_t*>(text.data()),
                        static_cast<uint32_t>(text.size()), 0);
    ASSERT_EQ(adccState_Unlock(inst), 0);
  }
  AdccInstance* digital_ = nullptr;
  AdccInstance* analog_ = nullptr;
};

TEST(AdccColours, LevelsAndOpacitiesCode) {
  struct Case {
    uint32_t level, opacity;
    uint16_t argb4444;
    uint32_t argb32;
  };
  // The first case traced: level 2 is 171 and opacity 2 is alpha 128; their high nibbles give
  // 0x8AAA, and each nibble times 16 gives 0x80A0A0A0.
  const Case cases[] = {
      {2, 2, 0x8AAA, 0x80A0A0A0},  // translucent grey
      {3, 0, 0xFFFF, 0xFFF0F0F0},  // solid white: alpha 255 from 0xF000 up
      {1, 1, 0xF555, 0xFF505050},  // flashing counts as solid
      {0, 3, 0x0000, 0x00000000},  // transparent
      {3, 7, 0xFFFF, 0xFFF0F0F0},  // another opacity: solid
  };
  for (const Case& c : cases) {
    // One level feeds all three channels, so each case is a grey.
    const uint8_t v = adcc_level_8bit(c.level);
    const uint16_t argb = adcc_argb4444(adcc_opacity_alpha(c.opacity), v, v, v);
    EXPECT_EQ(argb, c.argb4444) << c.level << "/" << c.opacity;
    EXPECT_EQ(adcc_argb32(argb), c.argb32) << c.level << "/" << c.opacity;
  }
  EXPECT_EQ(adcc_level_8bit(1), 85);
  EXPECT_EQ(adcc_level_8bit(2), 171);
  // An alpha nibble of 14 lies just below the special case for solid and gives 0xE0.
  EXPECT_EQ(adcc_argb32(0xEFFF), 0xE0F0F0F0u);
}

TEST_F(Model, AFillOfGreyTranslucentGivesItsColours) {
  AdccWindow* w = window(digital_, 0, 10, 2);
  ASSERT_NE(w, nullptr);
  // Starts from the window's own attributes so that just the fill differs.
  AdccWindowAttributes a = w->attributes;
  a.fill_r = a.fill_g = a.fill_b = 2;
  a.fill_opacity = 2;
  ASSERT_EQ(adccState_Lock(digital_), 0);
  ASSERT_EQ(adccState_SetWindowAttributes(digital_, 1, &a), 0);
  ASSERT_EQ(adccState_Unlock(digital_), 0);
  EXPECT_EQ(w->fill_color, 0x8AAA);
  EXPECT_EQ(adcc_argb32(w->fill_color), 0x80A0A0A0u);
  EXPECT_EQ(w->border_color, 0x8000) << "black border with the fill's alpha";
  EXPECT_EQ(w->fill_flashes, 0);
  // Opacity 1 has the alpha of solid, so the flag is what tells a flashing fill from a steady one.
  a.fill_opacity = 1;
  ASSERT_EQ(adccState_Lock(digital_), 0);
  ASSERT_EQ(adccState_SetWindowAttributes(digital_, 1, &a), 0);
  ASSERT_EQ(adccState_Unlock(digital_), 0);
  EXPECT_EQ(w->fill_flashes, 1);
}

TEST_F(Model, PredefinedStylesAreNormalised) {
  // Styles 4-6 differ from 1-3 in word wrap alone, so once normalised each pair must agree.
  for (uint32_t s = 0; s < 3; ++s) {
    EXPECT_EQ(g_adcc_window_styles[s + 3].word_wrap, 0) << "style " << s + 4;
    EXPECT_EQ(g_adcc_window_styles[s + 3].justification, g_adcc_window_styles[s].justification);
    EXPECT_EQ(g_adcc_window_styles[s + 3].fill_opacity, g_adcc_window_styles[s].fill_opacity);
  }
  EXPECT_EQ(g_adcc_window_styles[1].fill_opacity, 3) << "style 2 transparent";
  EXPECT_EQ(g_adcc_window_styles[2].justification, 2) << "style 3 centred";
  EXPECT_EQ(g_adcc_window_styles[6].print_direction, 2);
  EXPECT_EQ(g_adcc_window_styles[6].scroll_direction, 1);
  for (uint32_t p = 0; p < ADCC_STYLES; ++p) {
    // Indexes 5 and 6 are styles 6 and 7, the ones with uniform edges and a transparent
    // background.
    const bool edged = p >= 5;
    EXPECT_EQ(g_adcc_pen_styles[p].pen_size, 1);
    EXPECT_EQ(g_adcc_pen_styles[p].edge_type, edged ? 3 : 0) << "pen style " << p + 1;
    EXPECT_EQ(g_adcc_pen_style_colors[p].bg_opacity, edged ? 3 : 0) << "pen style " << p + 1;
    EXPECT_EQ(g_adcc_pen_style_colors[p].fg_r, 2);
  }
  EXPECT_EQ(g_adcc_pen_styles[5].font_style, 3);
  EXPECT_EQ(g_adcc_pen_styles[6].font_style, 4);
  EXPECT_EQ(g_adcc_pen_styles[4].font_style, 4);
}

TEST_F(Model, DefinitionsAreNormalised) {
  struct Case {
    bool wide, digital;
    AdccWindowDefinition in;
    AdccWindowDefinition out;
    bool acceptable;
  };
  // Fields follow the order of AdccWindowDefinition. The third case, (99, 99), reaches the last
  // steps exactly: 297 / 4 = 74 and 800 / 5 - 1 = 159. The fourth overshoots, with 150 and 526,
  // and is held at 74 and 209. Both locks change from 0 to 1 throughout.
  const Case cases[] = {
      // Relative (50, 50): vertical 37; horizontal 106 on a wide service, 80 on a 4:3 one.
      {true, true, {1, 2, 3, 1, 50, 50, 10, 2, 0, 0, 1, 1, 1}, {1, 2, 3, 0, 37, 106, 10, 2, 1, 1, 1, 1, 1}, true},
      {false, true, {1, 2, 3, 1, 50, 50, 10, 2, 0, 0, 1, 1, 1}, {1, 2, 3, 0, 37, 80, 10, 2, 1, 1, 1, 1, 1}, true},
      {false, true, {1, 0, 0, 1, 99, 99, 10, 2, 0, 0, 1, 1, 1}, {1, 0, 0, 0, 74, 159, 10, 2, 1, 1, 1, 1, 1}, true},
      {true, true, {1, 0, 0, 1, 200, 250, 10, 2, 0, 0, 1, 1, 1}, {1, 0, 0, 0, 74, 209, 10, 2, 1, 1, 1, 1, 1}, true},
      // Limits: priority, id, anchor point, 42 columns (wide digital service) or 32, 15 rows (digital) or 8.
      {true, true, {9, 8, 9, 0, 5, 6, 50, 20, 0, 0, 1, 0, 0}, {7, 7, 0, 0, 5, 6, 42, 15, 1, 1, 1, 0, 0}, true},
      {false, true, {9, 8, 9, 0, 5, 6, 40, 20, 0, 0, 1, 0, 0}, {7, 7, 0, 0, 5, 6, 32, 15, 1, 1, 1, 0, 0}, true},
      {true, false, {0, 0, 0, 0, 5, 6, 40, 2, 0, 0, 1, 1, 1}, {0, 0, 0, 0, 5, 6, 32, 2, 1, 1, 1, 1, 1}, true},
      {true, false, {0, 0, 8, 0, 5, 6, 32, 9, 0, 0, 1, 2, 3}, {0, 0, 8, 0, 5, 6, 32, 8, 1, 1, 1, 2, 3}, true},
      {true, true, {0, 0, 0, 0, 0, 0, 4, 1, 0, 0, 1, 7, 1}, {0, 0, 0, 0, 0, 0, 4, 1, 1, 1, 1, 7, 1}, false},
      {true, true, {0, 0, 0, 0, 0, 0, 4, 1, 0, 0, 1, 9, 12}, {0, 0, 0, 0, 0, 0, 4, 1, 1, 1, 1, 0, 0}, true},
  };
  for (const Case& c : cases) {
    AdccInstance* inst = c.digital ? digital_ : analog_;
    // The width is set directly on the instance, so both limits can be tried without sending a
    // picture format. On the line-21 instance the wide flag must not raise the columns above 32.
    inst->current_wide = c.wide ? 1 : 0;
    // The cases are const and the record is edited in place, so a copy is passed.
    AdccWindowDefinition d = c.in;
    EXPECT_EQ(adccWin_NormalizeDefinition(inst, &d), c.acceptable);
    // Comparing the whole record also catches changes to fields that should pass through, such as
    // the pen style.
    EXPECT_EQ(std::memcmp(&d, &c.out, sizeof d), 0)
        << "anchor " << int(d.anchor_v) << "/" << int(d.anchor_h) << " columns " << int(d.columns) << " rows "
        << int(d.rows) << " ids " << int(d.id) << "/" << int(d.priority);
  }
}

TEST_F(Model, RowLimitsAre15ForDigitalServicesAnd8ForLineTwentyOne) {
  // Asking for 16 rows exceeds both limits, so each window ends at its own maximum, and its grid
  // has one buffer more than that.
  AdccWindow* d = window(digital_, 0, 32, 16);
  AdccWindow* a = window(analog_, 0, 32, 16);
  ASSERT_TRUE(d && a);
  EXPECT_EQ(d->definition.rows, 15);
  EXPECT_EQ(d->grid->row_buffers, 16);
  EXPECT_EQ(a->definition.rows, 8);
  EXPECT_EQ(a->grid->row_buffers, 9);
}

TEST_F(Model, AGridHasASpareRowBufferThatTheCursorDoesNotReach) {
  AdccWindow* w = window(digital_, 0, 32, 4);
  ASSERT_NE(w, nullptr);
  EXPECT_EQ(w->grid->columns, 32);
  EXPECT_EQ(w->grid->row_buffers, 5);
  ASSERT_EQ(adccState_Lock(digital_), 0);
  // Row 3 comes before 4 and 9, so ending at 3 shows that neither the spare row nor one far
  // outside moved the cursor.
  for (int8_t row : {0, 3, 4, 9}) {
    const AdccPenLocation at{row, 1};
    ASSERT_EQ(adccState_SetPenLocation(digital_, 1, &at), 0);
  }
  EXPECT_EQ(w->grid->cursor_row, 3) << "rows 0-3 only";
  ASSERT_EQ(adccState_Unlock(digital_), 0);
}

TEST_F(Model, HomeAndStepsFollowTheDirections) {
  AdccWindow* w = window(digital_, 0, 10, 3);
  ASSERT_NE(w, nullptr);
  struct Case {
    uint8_t print, scroll;
    int8_t row_step, column_step;
    int16_t home_row, home_column;
  };
  // With 3 rows there are 4 buffers, so a home at the end is row 3, and with 10 columns a home at
  // the right is column 9. The pairs cover each print direction with two scroll directions.
  const Case cases[] = {
      {0, 3, 1, 1, 0, 0}, {0, 2, -1, 1, 3, 0}, {1, 3, 1, -1, 0, 9}, {1, 2, -1, -1, 3, 9},
      {2, 1, 1, 1, 0, 0}, {2, 0, 1, -1, 0, 0}, {3, 1, -1, 1, 3, 0}, {3, 0, -1, -1, 3, 0},
  };
  for (const Case& c : cases) {
    AdccWindowAttributes a = w->attributes;
    a.print_direction = c.print;
    a.scroll_direction = c.scroll;
    // This grid is not attached to the window, but its cells count on the window's current pen.
    AdccTextGrid* g = adccGrid_Create(w, 10, 3, &a);
    ASSERT_NE(g, nullptr);
    adccGrid_Home(g);
    EXPECT_EQ(g->row_step, c.row_step) << int(c.print) << "/" << int(c.scroll);
    EXPECT_EQ(g->column_step, c.column_step) << int(c.print) << "/" << int(c.scroll);
    EXPECT_EQ(g->cursor_row, c.home_row) << int(c.print) << "/" << int(c.scroll);
    EXPECT_EQ(g->cursor_column, c.home_column) << int(c.print) << "/" << int(c.scroll);
    // adccGrid_Free does not return counts, so they are given back here; otherwise the pen's count
    // would grow with each case and outlive the grid.
    for (uint32_t i = 0; i < g->row_buffers; ++i) {
      for (AdccCell& cell : g->rows[i]->cells) adccPen_Release(w, cell.pen);
    }
    adccGrid_Free(g);
  }
}

TEST_F(Model, AGrownBottomAnchoredWindowKeepsItsTextAtTheBottom) {
  struct Case {
    uint8_t anchor;
    uint8_t from, to;
    std::vector<std::string> rows;
  };
  // clang-format off
  const Case cases[] = {
      {6, 2, 4, {"", "", "one", "two"}},  // bottom-left grows at the top
      {8, 2, 4, {"", "", "one", "two"}},
      {0, 2, 4, {"one", "two", "", ""}},  // top-left grows at the end
      {7, 3, 2, {"two", "three"}},        // bottom-centre loses its top rows
      {3, 3, 2, {"one", "two"}},          // middle-left loses its last rows
  };
  // clang-format on
  for (const Case& c : cases) {
    AdccWindow* w = window(digital_, 1, 10, c.from, c.anchor);
    ASSERT_NE(w, nullptr);
    write(digital_, c.from == 2 ? "one\rtwo" : "one\rtwo\rthree");
    // The same id with another row count goes through redefinition, so the text must survive.
    w = window(digital_, 1, 10, c.to, c.anchor);
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(rows_of(w), c.rows) << "anchor " << int(c.anchor) << " " << int(c.from) << " to " << int(c.to);
    EXPECT_EQ(w->grid->row_buffers, c.to + 1);
    // The window is deleted so that the next case creates a new one instead of resizing this one
    // with its old text.
    ASSERT_EQ(adccState_Lock(digital_), 0);
    ASSERT_EQ(adccState_DeleteWindows(digital_, 1, 0xFF), 0);
    ASSERT_EQ(adccState_Unlock(digital_), 0);
  }
}

TEST_F(Model, APenChangeLeavesOldTextInItsOldColour) {
  AdccWindow* w = window(digital_, 0, 10, 1);
  ASSERT_NE(w, nullptr);
  AdccPen* first = w->pens;
  AdccPenColor blue = first->color;
  blue.fg_r = 0;
  blue.fg_g = 0;
  blue.fg_b = 3;
  // Every cell, empty or not, holds a count on its pen.
  EXPECT_EQ(first->refs, 2 * ADCC_ROW_CELLS) << "two row buffers of empty cells";
  write(digital_, "ab");
  // Writing with the current pen replaces cells that already counted on it, so the total stays the
  // same.
  EXPECT_EQ(first->refs, 2 * ADCC_ROW_CELLS);
  ASSERT_EQ(adccState_Lock(digital_), 0);
  ASSERT_EQ(adccState_SetPenColor(digital_, 1, &blue), 0);
  ASSERT_EQ(adccState_Unlock(digital_), 0);
  write(digital_, "cd");
  // Columns 0 and 2 lie on either side of the colour change: "ab" keeps the old pen and "cd" has
  // the new one.
  const AdccPen* old_pen = adcctest::pen_at(w, 0, 0);
  const AdccPen* new_pen = adcctest::pen_at(w, 0, 2);
  ASSERT_NE(old_pen, new_pen);
  EXPECT_EQ(old_pen->fg, 0xFAAA) << "grey, solid";
  EXPECT_EQ(new_pen->fg, 0xF00F) << "blue";
  EXPECT_EQ(w->pens, new_pen) << "the current pen";
  EXPECT_EQ(adcctest::pen_at(w, 0, 1), old_pen);
  EXPECT_EQ(rows_of(w), (std::vector<std::string>{"abcd"}));

  // The same colour again takes no new pen; attributes change the same way.
  ASSERT_EQ(adccState_Lock(digital_), 0);
  ASSERT_EQ(adccState_SetPenColor(digital_, 1, &blue), 0);
  // Setting a colour the pen already has must not push another pen, or repeated commands would
  // lengthen the list.
  EXPECT_EQ(w->pens, new_pen);
  AdccPenAttributes italic = new_pen->attributes;
  italic.italics = 1;
  ASSERT_EQ(adccState_SetPenAttributes(digital_, 1, &italic), 0);
  EXPECT_NE(w->pens, new_pen);
  EXPECT_EQ(adcctest::pen_at(w, 0, 2)->attributes.italics, 0) << "the text already written is not changed";
  // A clear keeps only the current pen.
  adccWin_Clear(digital_, w->grid);
  // The italic pen was current, so it alone remains and takes the counts of both row buffers. The
  // pens behind first, old_pen and new_pen are freed by the clear and must not be read from here
  // on.
  EXPECT_EQ(w->pens->next, nullptr);
  EXPECT_EQ(w->pens->refs, 2 * ADCC_ROW_CELLS);
  ASSERT_EQ(adccState_Unlock(digital_), 0);
}

TEST_F(Model, PenSizeAndColourPreferencesHoldForDigitalWindowsOnly) {
  AdccWindow* d = window(digital_, 0, 10, 1);
  AdccWindow* a = window(analog_, 0, 10, 1);
  ASSERT_TRUE(d && a);
  // The windows exist already, so this also checks that setting a preference re-evaluates the pens
  // of open windows.
  ASSERT_EQ(ADCC_SetUserPreferences(ADCC_PREF_PEN_SIZE, 2), 0);
  EXPECT_EQ(d->pens->size, 2) << "all pens of digital services large";
  EXPECT_EQ(a->pens->size, 1) << "a line-21 window keeps its size";
  ASSERT_EQ(ADCC_SetUserPreferences(ADCC_PREF_TEXT_COLOR, 0x0000FF), 0);
  // Both colour items are set to different values, so each window shows which one it took: 0xF00F
  // is blue on the digital one, 0xFF00 red on the line-21 one. The flashing opacity set next
  // leaves the alpha at 15.
  ASSERT_EQ(ADCC_SetUserPreferences(ADCC_PREF_LINE21_TEXT_COLOR, 0xFF0000), 0);
  ASSERT_EQ(ADCC_SetUserPreferences(ADCC_PREF_TEXT_OPACITY, 1), 0);
  EXPECT_EQ(d->pens->fg, 0xF00F);
  EXPECT_EQ(a->pens->fg, 0xFF00);
  EXPECT_EQ(d->pens->fg_flashes, 1);
  EXPECT_EQ(d->flashing_text, 1);
  EXPECT_EQ(a->pens->fg_flashes, 0) << "opacity items are not the line-21 windows'";
  ASSERT_EQ(ADCC_SetUserPreferences(ADCC_PREF_JUSTIFICATION, 2), 0);
  EXPECT_EQ(d->justification, 2);
  EXPECT_EQ(a->justification, 0);
  // A value of -1 withdraws the item, and the broadcast's opacity applies again. Evaluating the
  // pen alone could not lower flashing_text, so the window's flag must have been rebuilt too.
  ASSERT_EQ(ADCC_SetUserPreferences(ADCC_PREF_TEXT_OPACITY, -1), 0);
  EXPECT_EQ(d->flashing_text, 0) << "re-evaluated after the change";

  // The sample window (no service) always takes them.
  AdccWindow* sample = digital_->sample_window;
  ASSERT_NE(sample, nullptr);
  ASSERT_EQ(ADCC_SetUserPreferences(ADCC_PREF_FILL_COLOR, 0x00FF00), 0);
  // The sample window is evaluated by hand here. The preference gives the green, and the alpha
  // still comes from the window's own opacity.
  adccWin_UpdateColours(sample);
  EXPECT_EQ(sample->fill_color, 0xF0F0);
}

TEST_F(Model, TheGridScrollsItsFirstRowToTheEnd) {
  // A window of a service not shown has no surface: its grid scrolls at once.
  ASSERT_EQ(adccState_Lock(analog_), 0);
  // Columns 9 and rows 1 are counts less one, so the window has 10 columns, 2 rows and 3 buffers.
  const AdccWindowDefinition d = definition(0, 9, 1);
  ASSERT_EQ(adccState_DefineWindow(analog_, 3, &d), 0);
  AdccWindow* w = adccState_GetCurrentWindow(analog_, 3);
  ASSERT_NE(w, nullptr);
  EXPECT_EQ(w->surface, nullptr);
  const std::string text = "one\rtwo\rthree";
  ASSERT_EQ(adccState_WriteText(analog_, 3, reinterpret_cast<const uint8_t*>(text.data()),
                                static_cast<uint32_t>(text.size()), 0),
            0);
  ASSERT_EQ(adccState_Unlock(analog_), 0);
  // The third line goes into the spare buffer and the scroll brings it up: one, two, three becomes
  // two, three and a cleared row. The cursor then stands on the last visible row with no scroll
  // pending.
  EXPECT_EQ(rows_of(w), (std::vector<std::string>{"two", "three"}));
  EXPECT_EQ(w->grid->cursor_row, 1);
  EXPECT_EQ(w->grid->scroll_base, 0);
  EXPECT_EQ(adcctest::code_at(w, 2, 0), 0u) << "the spare buffer was cleared";
}

TEST_F(Model, RedefiningAnswersWhatToRedraw) {
  AdccWindow* w = window(digital_, 0, 10, 2);
  ASSERT_NE(w, nullptr);
  // A style of 0 means "keep", so this record asks for no change at all.
  AdccWindowDefinition same = w->definition;
  same.window_style = 0;
  same.pen_style = 0;
  EXPECT_EQ(adccWin_Redefine(w, &same), 1) << "nothing to redraw";
  AdccWindowDefinition styled = w->definition;
  styled.window_style = 2;  // transparent
  EXPECT_EQ(adccWin_Redefine(w, &styled), 2);
  EXPECT_EQ(w->fill_color & 0xF000, 0) << "the style's fill at once";
  AdccWindowDefinition moved = w->definition;
  // Moving the window changes the definition but not the grid, whose resize then answers 2 for an
  // equal size.
  moved.anchor_h = 40;
  EXPECT_EQ(adccWin_Redefine(w, &moved), 2) << "same size";
  AdccWindowDefinition bigger = w->definition;
  // The row buffers stay the same, so the new column count alone has to give 3.
  bigger.columns = 20;
  EXPECT_EQ(adccWin_Redefine(w, &bigger), 3);
  EXPECT_EQ(w->grid->columns, 20);
  // A pen style while cells use the current pen pushes a copy.
  AdccPen* before = w->pens;
  // Only the pen style differs, so the answer is 1: existing text keeps its pen and need not be
  // redrawn. The empty cells hold counts too, which is why a copy is pushed and the earlier pen
  // follows it in the list.
  AdccWindowDefinition pen = w->definition;
  pen.pen_style = 6;
  EXPECT_EQ(adccWin_Redefine(w, &pen), 1);
  EXPECT_NE(w->pens, before);
  EXPECT_EQ(w->pens->attributes.edge_type, 3);
  EXPECT_EQ(w->pens->next, before);
}

}  // namespace
