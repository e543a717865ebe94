// The window commands and text writing, as tables of command scripts run
// on a service of a running digital instance: each script's window is read
// back as grid text, with its size, cursor and cell codes. Then the smooth
// scroll at a line end, the visibility commands, deletions with the
// composition, the refresh modes and bad input that must leave every other
// window unchanged.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "tvapp/TMW/ADCC/adcc_testing.h"

namespace {

using adcctest::Captions;
using adcctest::code_at;
using adcctest::definition;
using adcctest::rows_of;

constexpr uint32_t kShown = 1;   // the active service
constexpr uint32_t kHidden = 3;  // a service not shown: its windows have no surface

// A command script on one service; every command's result is kept.
struct Script {
  AdccInstance* inst;
  uint32_t service;
  // The results are kept in call order and are not checked here, so a chain never stops halfway
  // and the test checks them afterwards in one loop.
  std::vector<int32_t> results;

  // The column and row arguments are field values, one less than the count: columns_field 9 and
  // rows_field 1 ask for 10 x 2. Priority is fixed at 0, so windows made here differ only by id.
  Script& define(uint8_t id, uint8_t columns_field, uint8_t rows_field, uint8_t anchor = 0, uint8_t style = 1) {
    const AdccWindowDefinition d = definition(id, columns_field, rows_field, 0, anchor, style);
    results.push_back(adccState_DefineWindow(inst, service, &d));
    return *this;
  }
  Script& current(uint32_t id) {
    results.push_back(adccState_SetCurrentWindow(inst, service, id));
    return *this;
  }
  // The length comes from the string's size, so control bytes such as \r or \x0E reach the parser
  // like any other byte. The last argument 0 is the refresh mode.
  Script& text(const std::string& t) {
    results.push_back(adccState_WriteText(inst, service, reinterpret_cast<const uint8_t*>(t.data()),
                                          static_cast<uint32_t>(t.size()), 0));
    return *this;
  }
  Script& bytes(const std::vector<uint8_t>& b) {
    results.push_back(adccState_WriteText(inst, service, b.data(), static_cast<uint32_t>(b.size()), 0));
    return *this;
  }
  // A null pointer with length 0 is a valid call here: it returns 0 and moves the cursor one
  // column without storing a character.
  Script& empty_cell() {
    results.push_back(adccState_WriteText(inst, service, nullptr, 0, 0));
    return *this;
  }
  Script& at(int8_t row, int8_t column) {
    const AdccPenLocation l{row, column};
    results.push_back(adccState_SetPenLocation(inst, service, &l));
    return *this;
  }
  // Window attributes of style 1 with the justification and directions.
  Script& attributes(uint8_t justification, uint8_t print = 0, uint8_t scroll = 3) {
    // A local copy of the first table entry, so the changes below never reach the shared style
    // table. The default scroll value 3 is one the window survives; the value 2 makes the command
    // delete it.
    AdccWindowAttributes a = g_adcc_window_styles[0];
    a.justification = justification;
    a.print_direction = print;
    a.scroll_direction = scroll;
    results.push_back(adccState_SetWindowAttributes(inst, service, &a));
    return *this;
  }
  Script& tag(uint8_t text_tag) {
    AdccPenAttributes p = g_adcc_pen_styles[0];
    p.text_tag = text_tag;
    results.push_back(adccState_SetPenAttributes(inst, service, &p));
    return *this;
  }
  // The switch takes no instance, so it outlives the script that set it. A case whose outcome
  // depends on tag 11 therefore sets it at the start of its own chain.
  Script& expletives(int32_t show) {
    results.push_back(ADCC_ShowExpletives(show));
    return *this;
  }
  // The service shown is a 16:9 (wide) one or a 4:3 one.
  Script& wide(bool on) {
    // This writes the instance field directly and adds no result. The value stays for the cases
    // that follow; those after the 42-column case ask for at most 32 columns, so the wide setting
    // left behind does not change their size.
    inst->current_wide = on ? 1 : 0;
    return *this;
  }
};

// Fixture with one started digital instance whose serviceLock is held for the whole test body, so
// the tests call the window commands directly. The shown service is asserted to be kShown, because
// the tests on surfaces, refresh and composition depend on it.
class Commands : public Captions {
 protected:
  void SetUp() override {
    Captions::SetUp();
    handle_ = open(0, 0);
    ASSERT_EQ(start(handle_, 0), 0);
    inst_ = instance(handle_);
    ASSERT_EQ(inst_->stream->active_slot, kShown);
    ASSERT_EQ(adccState_Lock(inst_), 0);
  }
  void TearDown() override {
    // Unlocking reads the instance's stream, so it comes before the base class tears down.
    adccState_Unlock(inst_);
    Captions::TearDown();
  }
  Script script(uint32_t service = kShown) { return Script{inst_, service, {}}; }
  // Looks the window up afresh on each call, so a deleted window reads as null instead of through
  // an old pointer. GetService creates a missing service, so asking for a window of an unused
  // valid service leaves an empty service behind. An id outside the window table gives null.
  AdccWindow* window(uint32_t id, uint32_t service = kShown) {
    AdccService* s = adccStream_GetService(inst_, service);
    return s && id < ADCC_WINDOWS ? s->windows[id] : nullptr;
  }
  uint32_t handle_ = 0;
  AdccInstance* inst_ = nullptr;
};

struct Case {
  const char* what;
  uint32_t service;
  // A std::function, because some of the scripts capture the letters string of the test.
  std::function<void(Script&)> run;
  uint32_t id;  // the window read back
  uint32_t columns, rows;
  // One string per visible row. A dot stands for an empty cell before later text, and empty cells
  // at the end of a row are left out, so an empty row reads as "".
  std::vector<std::string> text;
  // The column may lie beyond the last cell, since characters that no longer fit still advance it:
  // 34 characters into 32 columns leave it at 34.
  int16_t cursor_row, cursor_column;
};

// The cases run one after another on the same instance, so each must leave no window behind.
// Worked example: 49 in the column field asks for 50 columns and a wide service gives 42; the
// script writes 36 + 8 = 44 characters, the row keeps the first 42 and the cursor stands at 44. In
// "abc\x0Ex" the hex escape ends before the x, which is no hex digit; a letter from a to f there
// would become part of the escape.
TEST_F(Commands, ScriptsLeaveTheirWindowsText) {
  // clang-format off
  const std::string letters = "abcdefghijklmnopqrstuvwxyz0123456789";  // 36
  const Case cases[] = {
      {"column field 31, row field 2: 32 x 3", kShown, [](Script& s) { s.define(0, 31, 2); }, 0, 32, 3, {"", "", ""}, 0,
       0},
      {"column field 32 of a 4:3 service, row field 1: 32 x 2 (rows are always the field + 1)", kShown,
       [](Script& s) { s.wide(false).define(0, 32, 1).text("ab\rcd"); }, 0, 32, 2, {"ab", "cd"}, 1, 2},
      {"40 columns of a 4:3 service: 32", kShown, [](Script& s) { s.wide(false).define(0, 39, 0); }, 0, 32, 1, {""}, 0,
       0},
      {"34 characters into 32 columns: 32 stored", kShown,
       [&](Script& s) { s.define(0, 31, 0).text(letters.substr(0, 34)); }, 0, 32, 1, {letters.substr(0, 32)}, 0, 34},
      {"50 columns of a wide service: 42, every one written", kShown,
       [&](Script& s) { s.wide(true).define(0, 49, 0).text(letters + "ABCDEFGH"); }, 0, 42, 1, {letters + "ABCDEF"}, 0,
       44},
      {"a line end moves to the next row's start", kHidden, [](Script& s) { s.define(1, 9, 2).text("one\rtwo\rsix"); }, 1,
       10, 3, {"one", "two", "six"}, 2, 3},
      {"a line end on the last row scrolls at once without a surface", kHidden,
       [](Script& s) { s.define(1, 9, 1).text("one\rtwo\rthree"); }, 1, 10, 2, {"two", "three"}, 1, 5},
      {"HCR clears the row", kShown, [](Script& s) { s.define(0, 9, 0).text("abc\x0Ex"); }, 0, 10, 1, {"x"}, 0, 1},
      {"FF clears the window", kShown, [](Script& s) { s.define(0, 9, 1).text("abc\rdef\x0C"); }, 0, 10, 2, {"", ""}, 0,
       0},
      {"BS empties the cell before", kShown, [](Script& s) { s.define(0, 9, 0).text("abc\x08"); }, 0, 10, 1, {"ab"}, 0,
       2},
      {"BS at column 0 of a left-justified row", kShown, [](Script& s) { s.define(0, 9, 0).text("abc").at(0, 0).text("\x08"); },
       0, 10, 1, {".bc"}, 0, 0},
      {"BS in a centred row that is marked clears it", kShown,
       [](Script& s) { s.define(0, 9, 0).attributes(2).text("abc\x03\x08"); }, 0, 10, 1, {""}, 0, 0},
      {"an empty cell steps one column", kShown, [](Script& s) { s.define(0, 9, 0).empty_cell().text("b"); }, 0, 10, 1,
       {".b"}, 0, 2},
      {"a pen location with left justification", kShown, [](Script& s) { s.define(0, 9, 3).at(2, 5).text("x"); }, 0, 10,
       4, {"", "", ".....x", ""}, 2, 6},
      {"a centred row starts in column 0", kShown, [](Script& s) { s.define(0, 31, 4).attributes(2).at(3, 10); }, 0, 32,
       5, {"", "", "", "", ""}, 3, 0},
      {"a location outside the window is ignored", kShown,
       [](Script& s) { s.define(0, 9, 1).at(1, 3).at(2, 0).at(0, 10).text("x"); }, 0, 10, 2, {"", "...x"}, 1, 4},
      {"text tagged 15 is never stored", kShown, [](Script& s) { s.define(0, 9, 0).tag(15).text("hidden"); }, 0, 10, 1,
       {""}, 0, 0},
      {"text tagged 11 is dropped without expletives", kShown,
       [](Script& s) { s.expletives(0).define(0, 9, 0).tag(11).text("bad").tag(0).text("ok"); }, 0, 10, 1, {"ok"}, 0,
       2},
      {"text tagged 11 is stored with expletives", kShown,
       [](Script& s) { s.expletives(1).define(0, 9, 0).tag(11).text("bad"); }, 0, 10, 1, {"bad"}, 0, 3},
      {"tags 12-14 are normalised to 0", kShown, [](Script& s) { s.define(0, 9, 0).tag(13).text("ok"); }, 0, 10, 1,
       {"ok"}, 0, 2},
      {"a redefinition keeps the text", kShown, [](Script& s) { s.define(0, 9, 0).text("abc").define(0, 19, 0); }, 0, 20,
       1, {"abc"}, 0, 3},
  };
  // clang-format on
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Script s = script(c.service);
    c.run(s);
    // Ignored input counts as success too: the locations outside the window and the text with a
    // dropped tag also return 0.
    for (int32_t r : s.results) EXPECT_EQ(r, 0);
    AdccWindow* w = window(c.id, c.service);
    // Fatal, because the checks below dereference the window. It ends the whole test, so later
    // cases do not run after it.
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(w->grid->columns, c.columns);
    EXPECT_EQ(w->definition.columns, c.columns);
    EXPECT_EQ(w->definition.rows, c.rows);
    // There is one row buffer more than there are visible rows. The spare one takes the new row
    // during a smooth scroll, so a window of 2 rows has buffers 0 to 2.
    EXPECT_EQ(w->grid->row_buffers, c.rows + 1);
    EXPECT_EQ(rows_of(w), c.text);
    EXPECT_EQ(w->grid->cursor_row, c.cursor_row);
    EXPECT_EQ(w->grid->cursor_column, c.cursor_column);
    // The mask 0xFF covers all eight window ids. Without this the next case would redefine an
    // existing window, and a redefinition keeps the old text.
    ASSERT_EQ(adccState_DeleteWindows(inst_, c.service, 0xFF), 0);
  }
}

// A byte after the prefix 0x10 gives the cell code 0x100 plus that byte when the character is
// known, so 0x10 0x25 becomes 0x125. Unknown ones such as 0x10 0x50 become a plain space, 0x20,
// and still fill one cell.
TEST_F(Commands, CaptionBytesBecomeCellCodes) {
  struct Code {
    std::vector<uint8_t> bytes;
    uint32_t code;
  };
  // clang-format off
  const Code codes[] = {
      {{0x10, 0x25}, 0x125},  // ellipsis
      {{0x10, 0x50}, 0x20},   // no such character: a space
      {{0x10, 0x20}, 0x120},  // transparent space
      {{0x10, 0x21}, 0x121},  // non-breaking transparent space
      {{0x10, 0x30}, 0x130}, {{0x10, 0x3F}, 0x13F}, {{0x10, 0x36}, 0x20}, {{0x10, 0x7F}, 0x17F},
      {{0x10, 0x76}, 0x176}, {{0x10, 0x75}, 0x20},  {{0x10, 0xA0}, 0x1A0},  // the caption icon
      {{0x10, 0x05}, 0x20},  {{0x10, 0xC0}, 0x20},  {{0x12, 0x41}, 0x20},  // a two-byte code
      {{0x1A, 0x41, 0x42}, 0x20},                                          // a three-byte code
      {{0x7F}, 0x7F},        {{0xE9}, 0xE9},        {{0x41}, 0x41},
  };
  // clang-format on
  for (const Code& c : codes) {
    Script s = script();
    // The z shows where the unit ended. If the parser took too few bytes of 0x1A 0x41 0x42, a
    // leftover letter would stand in cell 1; if it took too many, the z would be missing.
    s.define(0, 9, 0).bytes(c.bytes).text("z");
    AdccWindow* w = window(0);
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(code_at(w, 0, 0), c.code) << std::hex << int(c.bytes[0]) << " " << int(c.bytes.back());
    EXPECT_EQ(code_at(w, 0, 1), uint32_t{'z'}) << "one cell per unit";
    ASSERT_EQ(adccState_DeleteWindows(inst_, kShown, 1), 0);
  }
  // A unit cut short at the end is dropped.
  Script s = script();
  // The prefix 0x10 is the last byte of the call and has no second byte, so only the a is stored.
  s.define(0, 9, 0).bytes({'a', 0x10});
  EXPECT_EQ(rows_of(window(0)), (std::vector<std::string>{"a"}));
  // The b lands directly after the a, so the cut prefix was not carried over from the call before;
  // otherwise 0x10 and b would have formed one unit. The 0x18 has just one byte after it and is
  // dropped together with that byte.
  s.bytes({'b', 0x18, 0x41});
  EXPECT_EQ(rows_of(window(0)), (std::vector<std::string>{"ab"}));
}

// These commands remove the window and still return 0, so a caller learns of the deletion only by
// looking the window up or by the result 2 of a later write.
TEST_F(Commands, WindowStyleSevenAndUnsupportedDirectionsDeleteTheWindow) {
  Script s = script();
  s.define(0, 9, 0).text("abc").define(0, 9, 0, 0, 7);
  EXPECT_EQ(window(0), nullptr) << "style 7 deletes";
  // The service still names window 0 as current, but its slot is empty. This call bypasses the
  // script, so its result 2 does not reach the check that all results are 0.
  EXPECT_EQ(adccState_WriteText(inst_, kShown, reinterpret_cast<const uint8_t*>("x"), 1, 0), 2) << "current, but gone";
  s.define(2, 9, 0, 0, 7);
  EXPECT_EQ(window(2), nullptr) << "a new id only becomes current";
  EXPECT_EQ(adccStream_GetService(inst_, kShown)->current_window, 2);
  s.define(3, 9, 0).attributes(0, 1);
  EXPECT_EQ(window(3), nullptr) << "print direction 1";
  // The window was deleted just above, so id 3 is defined anew before the next direction is tried.
  s.define(3, 9, 0).attributes(0, 0, 2);
  EXPECT_EQ(window(3), nullptr) << "scroll direction 2";
  for (int32_t r : s.results) EXPECT_EQ(r, 0);
  // Deletion must free the surfaces and also unlink their nodes from the composition.
  EXPECT_EQ(adcctest::live_surfaces(), 0u);
  EXPECT_TRUE(adcctest::composition_list().empty());
}

// With a surface, a line end on the last row starts a scroll and moves the base at once; the
// animation follows. Without a surface the text just moves up, as the scripts on the hidden
// service show.
TEST_F(Commands, ALineEndOnTheLastRowScrollsSmoothly) {
  Script s = script();
  s.define(0, 9, 1).text("one\rtwo");
  AdccWindow* w = window(0);
  ASSERT_TRUE(w && w->surface);
  // Calls are counted from here, so the steps taken by the definition and the first text do not
  // matter.
  const uint64_t starts = steps::count("adccRender_StartScroll");
  s.text("\r");
  EXPECT_EQ(steps::count("adccRender_StartScroll"), starts + 1);
  EXPECT_EQ(last_words("adccRender_DrawRow")[2], 2u) << "the spare row comes into view";
  // The window shows buffers 1 and 2 from now on. The cursor row counts from the base, so cursor
  // row 1 with base 1 means buffer 2, the former spare.
  EXPECT_EQ(w->grid->scroll_base, 1);
  EXPECT_EQ(w->grid->cursor_row, 1);
  s.text("three");
  EXPECT_EQ(code_at(w, 2, 0), uint32_t{'t'}) << "text goes into the spare buffer while it scrolls";
  EXPECT_EQ(steps::count("adccRender_FinishScroll"), 0u);
  // A second line end while the first scroll runs finishes it at once.
  w->scroll_active = 1;
  // The flag set by hand stands for a scroll in progress. The new line end must finish that scroll
  // before it starts its own, so both counters go up by one.
  s.text("\r");
  EXPECT_EQ(steps::count("adccRender_FinishScroll"), 1u);
  EXPECT_EQ(steps::count("adccRender_StartScroll"), starts + 2);
}

// Each command takes a bit mask of window ids and composes at most once, and only if a window of
// the shown service really changed.
TEST_F(Commands, VisibilityCommandsComposeTheShownService) {
  Script s = script();
  s.define(0, 9, 0).define(1, 9, 0);
  // Taken after the definitions, so only the visibility commands count below.
  const uint64_t before = steps::count("adccRender_UpdateWindows");
  // Bits 0 and 1 hide both windows with a single composition. The surface stays; only its node is
  // disabled.
  ASSERT_EQ(adccState_HideWindows(inst_, kShown, 0x03), 0);
  EXPECT_EQ(window(0)->definition.visible, 0);
  EXPECT_EQ(window(1)->surface->node.enabled, 0u);
  ASSERT_EQ(adccState_HideWindows(inst_, kShown, 0x03), 0);
  EXPECT_EQ(steps::count("adccRender_UpdateWindows"), before + 1) << "no change, no composition";
  ASSERT_EQ(adccState_ToggleWindows(inst_, kShown, 0x01), 0);
  EXPECT_EQ(window(0)->definition.visible, 1);
  EXPECT_EQ(window(1)->definition.visible, 0);
  // Window 0 is already visible and ids 2 to 7 do not exist, so only window 1 changes. With the
  // hide and the toggle before it, that makes three compositions.
  ASSERT_EQ(adccState_DisplayWindows(inst_, kShown, 0xFF), 0);
  EXPECT_EQ(window(1)->definition.visible, 1);
  EXPECT_EQ(steps::count("adccRender_UpdateWindows"), before + 3);
  ASSERT_EQ(adccState_ToggleWindows(inst_, kShown, 0x80), 0);
  EXPECT_EQ(steps::count("adccRender_UpdateWindows"), before + 3) << "no such window";

  // A service not shown changes its model only.
  Script h = script(kHidden);
  h.define(0, 9, 0);
  ASSERT_EQ(adccState_HideWindows(inst_, kHidden, 0x01), 0);
  EXPECT_EQ(window(0, kHidden)->definition.visible, 0);
  EXPECT_EQ(steps::count("adccRender_UpdateWindows"), before + 3);
}

// Bit n of the mask stands for window n: 0x05 is binary 101 and takes windows 0 and 2, while
// window 1 between them must keep its text, its surface and its place in the composition.
TEST_F(Commands, ClearingAndDeletingTakeTheirSets) {
  Script s = script();
  s.define(0, 9, 0).text("zero").define(1, 9, 0).text("one").define(2, 9, 0).text("two");
  ASSERT_EQ(adccState_ClearWindows(inst_, kShown, 0x05), 0);
  EXPECT_EQ(rows_of(window(0)), (std::vector<std::string>{""}));
  EXPECT_EQ(rows_of(window(1)), (std::vector<std::string>{"one"}));
  EXPECT_EQ(rows_of(window(2)), (std::vector<std::string>{""}));
  // Remembered before the deletion, so the list can be compared with exactly this surface.
  AdccWindowSurface* kept = window(1)->surface;
  ASSERT_EQ(adccState_DeleteWindows(inst_, kShown, 0x05), 0);
  EXPECT_EQ(window(0), nullptr);
  EXPECT_EQ(window(2), nullptr);
  EXPECT_EQ(adcctest::live_surfaces(), 1u);
  EXPECT_EQ(adcctest::composition_list(), (std::vector<PmcmEnvNode*>{&kept->node}));
  EXPECT_EQ(kept->node.inEnvironment, 1u);
}

TEST_F(Commands, RefreshModesPlaceAndCompose) {
  Script s = script();
  s.define(0, 9, 0);
  AdccWindow* w = window(0);
  const auto* t = reinterpret_cast<const uint8_t*>("ab");
  ASSERT_EQ(adccState_WriteText(inst_, kShown, t, 2, 1), 0);
  // The step log holds 32-bit words, so the pointer is cut to its low 32 bits in the same way
  // before the comparison.
  EXPECT_EQ(last_words("adccRender_UpdateWindow")[2], static_cast<uint32_t>(reinterpret_cast<uintptr_t>(w)));
  EXPECT_EQ(adccState_Refresh(inst_, kShown, w, 0), 1);
  // Mode 4 is outside the known range and is refused with 3. The accepted modes return 1 here.
  EXPECT_EQ(adccState_Refresh(inst_, kShown, w, 4), 3);
  EXPECT_EQ(adccState_Refresh(inst_, kShown, w, 2), 1);
  EXPECT_EQ(adccState_Refresh(inst_, kShown, w, 3), 1) << "drawable: in the list, visible, with an area";
  // These totals cover all the refresh calls so far: together they place the window once and
  // compose once.
  EXPECT_EQ(steps::count("adccRender_PlaceWindow"), 1u);
  EXPECT_EQ(steps::count("PMCM_ComposeNow"), 1u);
  ASSERT_EQ(adccState_HideWindows(inst_, kShown, 1), 0);
  EXPECT_EQ(adccState_Refresh(inst_, kShown, w, 3), 0) << "not drawable";
  // Mode 3 also works without a window: it returns 1 and places nothing. The totals below confirm
  // one more composition and no further placement.
  EXPECT_EQ(adccState_Refresh(inst_, kShown, nullptr, 3), 1);
  EXPECT_EQ(steps::count("PMCM_ComposeNow"), 2u);
  EXPECT_EQ(steps::count("adccRender_PlaceWindow"), 1u);
  // Text into a service not shown is not refreshed.
  Script h = script(kHidden);
  h.define(0, 9, 0);
  // Counted after the definition, so only the write below could change it. That write asks for
  // mode 1, which updated the window on the shown service.
  const uint64_t updates = steps::count("adccRender_UpdateWindow");
  ASSERT_EQ(adccState_WriteText(inst_, kHidden, t, 2, 1), 0);
  EXPECT_EQ(steps::count("adccRender_UpdateWindow"), updates);
}

// The calls run in table order and depend on it: selecting window 9 or the undefined window 5
// succeeds with 0, and the commands after it then fail with 2 because no such window exists. The
// entry "back to window 0" restores a valid target, so the null arguments after it are refused for
// their own sake.
TEST_F(Commands, BadInputLeavesEveryOtherWindowUnchanged) {
  Script s = script();
  s.define(0, 9, 1).text("zero\rrow").define(1, 9, 0).text("one");
  // Snapshots by value; both windows are compared with them after every bad call, so a failure
  // names the call that caused it.
  const std::vector<std::string> zero = rows_of(window(0)), one = rows_of(window(1));
  const AdccPenAttributes pen = window(0)->pens->attributes;
  const AdccWindowDefinition d = definition(2, 9, 0);
  AdccWindowDefinition nine = d;
  nine.id = 9;
  const AdccWindowAttributes a = g_adcc_window_styles[0];
  const AdccPenColor color = g_adcc_pen_style_colors[0];
  // Row 1 exists in window 0, but column 40 lies beyond its 10 columns, so the location must be
  // ignored as a whole.
  const AdccPenLocation far{1, 40};
  const auto* t = reinterpret_cast<const uint8_t*>("x");
  struct Bad {
    const char* what;
    std::function<int32_t()> call;
    int32_t result;
  };
  const Bad bad[] = {
      {"window id 9", [&] { return adccState_DefineWindow(inst_, kShown, &nine); }, 2},
      {"no definition", [&] { return adccState_DefineWindow(inst_, kShown, nullptr); }, 2},
      {"service 0", [&] { return adccState_DefineWindow(inst_, 0, &d); }, 2},
      {"service 9", [&] { return adccState_WriteText(inst_, 9, t, 1, 0); }, 2},
      {"current window 9", [&] { return adccState_SetCurrentWindow(inst_, kShown, 9); }, 0},
      {"text to window 9", [&] { return adccState_WriteText(inst_, kShown, t, 1, 0); }, 2},
      {"attributes of window 9", [&] { return adccState_SetWindowAttributes(inst_, kShown, &a); }, 2},
      {"pen of window 9", [&] { return adccState_SetPenAttributes(inst_, kShown, &pen); }, 2},
      {"pen colour of window 9", [&] { return adccState_SetPenColor(inst_, kShown, &color); }, 2},
      {"location in window 9", [&] { return adccState_SetPenLocation(inst_, kShown, &far); }, 2},
      {"current window 5, undefined", [&] { return adccState_SetCurrentWindow(inst_, kShown, 5); }, 0},
      {"text to window 5", [&] { return adccState_WriteText(inst_, kShown, t, 1, 3); }, 2},
      {"attributes of window 5", [&] { return adccState_SetWindowAttributes(inst_, kShown, &a); }, 2},
      {"clear window 5", [&] { return adccState_ClearWindows(inst_, kShown, 1u << 5); }, 0},
      {"delete window 5", [&] { return adccState_DeleteWindows(inst_, kShown, 1u << 5); }, 0},
      {"show window 6", [&] { return adccState_DisplayWindows(inst_, kShown, 1u << 6); }, 0},
      {"back to window 0", [&] { return adccState_SetCurrentWindow(inst_, kShown, 0); }, 0},
      {"no attributes", [&] { return adccState_SetWindowAttributes(inst_, kShown, nullptr); }, 2},
      {"no pen", [&] { return adccState_SetPenAttributes(inst_, kShown, nullptr); }, 2},
      {"no colour", [&] { return adccState_SetPenColor(inst_, kShown, nullptr); }, 2},
      {"no location", [&] { return adccState_SetPenLocation(inst_, kShown, nullptr); }, 2},
      {"a location beyond the columns", [&] { return adccState_SetPenLocation(inst_, kShown, &far); }, 0},
  };
  for (const Bad& b : bad) {
    EXPECT_EQ(b.call(), b.result) << b.what;
    EXPECT_EQ(rows_of(window(0)), zero) << b.what;
    EXPECT_EQ(rows_of(window(1)), one) << b.what;
  }
  // The text "zero\rrow" left the cursor in row 1 after three letters. An accepted row or column
  // would show here.
  EXPECT_EQ(window(0)->grid->cursor_row, 1) << "the location was ignored";
  EXPECT_EQ(window(0)->grid->cursor_column, 3);
  // No refused or ignored call may have created a window, not even the definition of id 2 that was
  // sent to service 0.
  for (uint32_t id = 2; id < ADCC_WINDOWS; ++id) EXPECT_EQ(window(id), nullptr) << id;
  EXPECT_EQ(std::memcmp(&window(0)->pens->attributes, &pen, sizeof pen), 0);

  // Pen attributes out of range are normalised, not refused.
  AdccPenAttributes odd{7, 2, 13, 9, 0, 1, 9};
  // The table left window 0 current, so this command reaches it. The stored values differ from
  // those given: tag 13, for example, becomes 0.
  ASSERT_EQ(adccState_SetPenAttributes(inst_, kShown, &odd), 0);
  const AdccPenAttributes& p = window(0)->pens->attributes;
  EXPECT_EQ(p.pen_size, 1);
  EXPECT_EQ(p.text_tag, 0);
  EXPECT_EQ(p.offset, 1);
  EXPECT_EQ(p.edge_type, 0);
  EXPECT_EQ(p.underline, 1);
  EXPECT_EQ(rows_of(window(1)), one);
}

}  // namespace
