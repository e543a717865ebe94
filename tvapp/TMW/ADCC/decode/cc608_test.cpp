// The line-21 decoder on one host machine (manual clock): parity, routing
// into services, doubled control codes, 608 presence, the 708 to 608
// fallback, the caption channel's modes drawn into the window model, the
// second text service's links and the pair description.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "platform/testing/standin.h"
#include "tvapp/TMW/ADCC/adcc_testing.h"
#include "tvapp/TMW/ADCC/decode/adccDecode.h"
#include "tvapp/TMW/ADCC/decode/adccDecode_testing.h"
#include "tvapp/TMW/ADCC/decode/adccDecode_state.h"
#include "tvapp/TMW/ADCC/decode/adccLine21.h"
#include "tvapp/TMW/ADCC/decode/cc608.h"
#include "tvapp/chiplib/os/os_sync.h"

namespace {
uint32_t g_erases = 0;  // erase-displayed codes executed
}  // namespace

namespace {
uint32_t g_backspaces = 0;  // 708 backspaces written
}  // namespace

VYR_STANDIN(int32_t, adccState_WriteText,
            (AdccInstance* instance, uint32_t service, const uint8_t* bytes, uint32_t count, uint32_t refresh)) {
  for (uint32_t i = 0; i < count; ++i) g_backspaces += bytes[i] == 0x08 ? 1 : 0;
  return VYR_REAL(adccState_WriteText)(instance, service, bytes, count, refresh);
}

// Called before and after each miscellaneous control code (none: nothing);
// the stream test reads the captions there.
void (*g_misc_hook)(const Cc608Record* record, uint32_t code, bool after) = nullptr;

VYR_STANDIN(void, cc608_misc_control, (AdccInstance* instance, Cc608Record* record, uint32_t code)) {
  if (code == 0x2C) ++g_erases;
  if (g_misc_hook) g_misc_hook(record, code, false);
  VYR_REAL(cc608_misc_control)(instance, record, code);
  if (g_misc_hook) g_misc_hook(record, code, true);
}

namespace {

// A byte with its odd-parity bit.
uint32_t odd(uint32_t b) {
  b &= 0x7F;
  return cc608_odd_parity(b) ? b : b | 0x80;
}

// The text of a window's visible rows (cursor rows, scroll base included).
std::vector<std::string> text_of(const AdccWindow* w) {
  std::vector<std::string> rows;
  if (!w || !w->grid) return rows;
  const AdccTextGrid* g = w->grid;
  for (uint32_t r = 0; r + 1 < g->row_buffers; ++r) {
    const AdccRow* row = g->rows[(r + g->scroll_base) % g->row_buffers];
    std::string text;
    for (uint32_t c = 0; c < g->columns; ++c) {
      const uint32_t code = row->cells[c].code;
      text += code == 0 ? '.' : code < 0x80 ? static_cast<char>(code) : '#';
    }
    while (!text.empty() && text.back() == '.') text.pop_back();
    rows.push_back(text);
  }
  return rows;
}

class Line21 : public adcctest::Captions {
 protected:
  void SetUp() override {
    Captions::SetUp();
    // A digital instance showing its line-21 services (the capture
    // slicers of an analogue one need the capture firmware).
    handle_ = open(0, 0);
    inst_ = instance(handle_);
    ASSERT_NE(inst_, nullptr);
    ASSERT_EQ(start(handle_, 0), 0);
    ASSERT_EQ(adcc_decode_set_708(inst_, 0), 0);
    ASSERT_EQ(adcc_decode_render_on(inst_), 0);
    adcc_decoder_thread_pause(inst_->decode);  // the test runs the time-outs itself
    d_ = inst_->decode;
    st_ = &d_->line21;
    steps::clear();
  }
  // One pair (parity added), as the input thread hands it over.
  int32_t pair(uint32_t field, uint32_t b1, uint32_t b2) { return raw(field, odd(b1), odd(b2)); }
  int32_t raw(uint32_t field, uint32_t b1, uint32_t b2) {
    if (!adcc_decode_take(d_)) return -1;
    const int32_t r = adcc_line21_decode(inst_, field, b1, b2);
    adcc_decode_give(d_);
    return r;
  }
  void text(const std::string& s, uint32_t field = 1) {
    for (size_t i = 0; i < s.size(); i += 2) pair(field, s[i], i + 1 < s.size() ? s[i + 1] : 0);
  }
  AdccWindow* window(uint32_t id, uint32_t service = 1) {
    AdccService* s = adccStream_GetService(inst_, service);
    return s ? s->windows[id] : nullptr;
  }
  std::string row(uint32_t id, uint32_t service = 1, uint32_t r = 0) {
    const std::vector<std::string> rows = text_of(window(id, service));
    return r < rows.size() ? rows[r] : std::string("<none>");
  }
  Cc608Record& caption(uint32_t channel = 0) { return st_->channels[channel].caption; }
  // The text of a record's row at a screen row of a memory ("<none>" without one).
  std::string screen_row(Cc608Record& r, uint32_t screen = 14, uint32_t memory = 0) {
    const int8_t slot = r.memory[memory].slot[screen];
    return slot < 0 ? std::string("<none>") : row(r.rows[slot].window, r.service);
  }
  // A screen row of the memory being edited as the record holds it and as
  // the window grid the renderer draws from holds it, all 32 cells: '.' an
  // empty cell, ' ' a space (an attribute cell shows as one), '#' any code
  // beyond 0x7F. A row the record does not hold is empty in both.
  Cc608Memory& edited(Cc608Record& r) { return r.memory[r.mode == CC608_POP_ON ? 1 - r.displayed : r.displayed]; }
  std::string model_row(Cc608Record& r, uint32_t screen = 14) {
    const int8_t slot = edited(r).slot[screen];
    if (slot < 0) return std::string(CC608_COLUMNS, '.');
    std::string text;
    for (uint16_t c : r.rows[slot].cells) {
      uint8_t bytes[2];
      const bool attribute =
          (c >= 0x1020 && c <= 0x102F) || (c >= 0x1120 && c <= 0x112F) || c == 0x1428 || (c >= 0x172D && c <= 0x172F);
      text += c == 0 ? '.' : attribute ? ' ' : cc608_translate(c, bytes) == 1 && bytes[0] < 0x80 ? bytes[0] : '#';
    }
    return text;
  }
  std::string grid_row(Cc608Record& r, uint32_t screen = 14) {
    const int8_t slot = edited(r).slot[screen];
    if (slot < 0) return std::string(CC608_COLUMNS, '.');
    const bool roll_up = r.mode == CC608_ROLL_UP;
    const AdccWindow* w = window(roll_up ? edited(r).base_window : r.rows[slot].window, r.service);
    if (!w || !w->grid) return "<no window>";
    const AdccTextGrid* g = w->grid;
    const uint32_t index = (roll_up ? screen + r.depth - 1u - r.base_row : 0u) + g->scroll_base;
    std::string text;
    for (uint32_t c = 0; c < g->columns; ++c) {
      const uint32_t code = g->rows[index]->cells[c].code;
      text += code == 0 ? '.' : code < 0x80 ? static_cast<char>(code) : '#';
    }
    return text;
  }

  uint32_t handle_ = 0;
  AdccInstance* inst_ = nullptr;
  AdccDecodeState* d_ = nullptr;
  Cc608Decoder* st_ = nullptr;
};

// ---- Routing --------------------------------------------------------------------------------

TEST(Line21Parity, OddParityByTheNibbleTable) {
  EXPECT_TRUE(cc608_odd_parity(0x94));
  EXPECT_TRUE(cc608_odd_parity(0x2C));
  EXPECT_FALSE(cc608_odd_parity(0x14));
  EXPECT_TRUE(cc608_odd_parity(0x01));
  EXPECT_FALSE(cc608_odd_parity(0x00));
  EXPECT_TRUE(cc608_odd_parity(0xC1));
}

TEST_F(Line21, BadParityIsDroppedWithoutCountingOrTiming) {
  EXPECT_EQ(raw(1, 0x14, 0x2F), 0);
  EXPECT_EQ(d_->valid_608_ms, 0u) << "no pair time";
  EXPECT_EQ(d_->presence_608, ADCC_PRESENCE_COUNT);
  EXPECT_EQ(st_->channels[0].kind, CC608_KIND_NONE);
}

TEST_F(Line21, DoubledEraseRunsOnceAndATripleTwice) {
  pair(1, 0x14, 0x29);  // paint-on on CC1
  g_erases = 0;
  raw(1, 0x94, 0x2C);
  raw(1, 0x94, 0x2C);
  EXPECT_EQ(g_erases, 1u) << "twice: one erase";
  text("AB");
  g_erases = 0;
  raw(1, 0x94, 0x2C);
  raw(1, 0x94, 0x2C);
  raw(1, 0x94, 0x2C);
  EXPECT_EQ(g_erases, 2u) << "three times: the third executes again";
  g_erases = 0;
  raw(1, 0x94, 0xA8);  // flash on, doubled: the last pair stays
  raw(1, 0x94, 0xA8);
  raw(1, 0x94, 0xA8);
  raw(1, 0x94, 0x2C);
  EXPECT_EQ(g_erases, 1u);
}

TEST_F(Line21, DoubledCharactersAreWrittenTwice) {
  pair(1, 0x14, 0x29);
  pair(1, 0x14, 0x70);
  text("AB");
  text("AB");
  EXPECT_EQ(screen_row(caption()), "ABAB");
}

TEST_F(Line21, TwelvePairsAtMost50msApartDeclarePresence) {
  for (int i = 0; i < 11; ++i) {
    pair(1, 0x80, 0x80);
    VyrCore_Sleep(40);
  }
  EXPECT_EQ(d_->present_608, 0u) << "eleven pairs";
  pair(1, 0x80, 0x80);
  EXPECT_EQ(d_->present_608, 1u) << "the twelfth";
  EXPECT_EQ(steps::count("adccRender_ShowService"), 1u);
}

TEST_F(Line21, AGapOf60msRestartsThePresenceCount) {
  for (int i = 0; i < 6; ++i) {
    pair(1, 0x80, 0x80);
    VyrCore_Sleep(40);
  }
  VyrCore_Sleep(20);  // 60 ms since the last
  pair(1, 0x80, 0x80);
  EXPECT_EQ(d_->presence_608, ADCC_PRESENCE_COUNT);
  for (int i = 0; i < 11; ++i) {
    VyrCore_Sleep(40);
    pair(1, 0x80, 0x80);
  }
  EXPECT_EQ(d_->present_608, 0u);
  VyrCore_Sleep(40);
  pair(1, 0x80, 0x80);
  EXPECT_EQ(d_->present_608, 1u);
}

TEST_F(Line21, WrongFieldControlCodesChangeNothing) {
  pair(1, 0x15, 0x2C);
  EXPECT_EQ(st_->channels[0].kind, CC608_KIND_NONE);
  EXPECT_EQ(st_->channels[1].kind, CC608_KIND_NONE);
  pair(1, 0x1C, 0x20);  // field 1, channel 2
  EXPECT_EQ(st_->channels[1].kind, CC608_KIND_CAPTION);
  EXPECT_EQ(st_->fields[0].channel, 1u);
}

TEST_F(Line21, ALowFirstByteOnField1IsOneCharacter) {
  pair(1, 0x14, 0x29);
  pair(1, 0x14, 0x70);
  raw(1, 0x01, 0xC1);
  EXPECT_EQ(screen_row(caption()), "A");
}

TEST_F(Line21, XdsPairsNeverReachCc3) {
  inst_->selected_608 = 3;
  pair(2, 0x15, 0x29);  // paint-on on CC3
  pair(2, 0x14, 0x70);  // row 15
  text("AB", 2);
  pair(2, 0x01, 0x03);  // an XDS packet starts
  text("XY", 2);
  EXPECT_EQ(st_->fields[1].xds_mode, 1u);
  pair(2, 0x15, 0x20);  // ends it
  EXPECT_EQ(st_->fields[1].xds_mode, 0u);
  pair(2, 0x15, 0x29);
  text("CD", 2);
  Cc608Record& r = st_->channels[2].caption;
  EXPECT_EQ(screen_row(r), "ABCD");
}

TEST_F(Line21, TextOfT1IsNotDecodedWhileCc1IsSelected) {
  pair(1, 0x14, 0x2A);  // text restart: channel 1 is text
  text("TEXT");
  EXPECT_EQ(window(0, 5), nullptr) << "no window of T1";
  EXPECT_EQ(st_->channels[0].text.mode, CC608_MODE_NONE);
  inst_->selected_608 = 5;
  pair(1, 0x14, 0x2A);
  text("TEXT");
  EXPECT_EQ(row(0, 5, 0), "TEXT");
}

TEST(Line21Fallback, SilentDigitalServiceGivesWayToCc1After5s) {
  struct Case {
    bool data_708;
    uint32_t in_use_after;
  };
  for (const Case c : {Case{false, 0}, Case{true, 1}}) {
    SCOPED_TRACE(c.data_708 ? "708 data came" : "no 708 data");
    struct Fixture : adcctest::Captions {
      void TestBody() override {}
      using Captions::instance;
      using Captions::open;
      using Captions::SetUp;
      using Captions::start;
      using Captions::TearDown;
    } f;
    f.SetUp();
    const uint32_t h = f.open(0, ADCC_SOURCE_DIGITAL_ONLY);
    AdccInstance* inst = f.instance(h);
    ASSERT_EQ(f.start(h, 0), 0);
    ASSERT_EQ(adcc_decode_render_on(inst), 0);
    ASSERT_EQ(inst->in_use_708, 1u);
    adcc_decoder_thread_pause(inst->decode);
    if (c.data_708) {
      const uint8_t block[] = {'x'};
      ASSERT_TRUE(adcc_decode_take(inst->decode));
      cea708_service_append(inst, 1, block, 1);
      cea708_run_services(inst);
      adcc_decode_give(inst->decode);
    }
    auto feed = [&](uint32_t b1, uint32_t b2) {
      ASSERT_TRUE(adcc_decode_take(inst->decode));
      adcc_line21_decode(inst, 1, odd(b1), odd(b2));
      adcc_decode_give(inst->decode);
    };
    feed(0x14, 0x20);
    feed('A', 'B');
    EXPECT_EQ(inst->in_use_708, 1u) << "before 5 s";
    VyrCore_Sleep(5100);
    feed(0x14, 0x20);
    feed('A', 'B');
    EXPECT_EQ(inst->in_use_708, c.in_use_after);
    f.TearDown();
  }
}

// ---- The caption channel ---------------------------------------------------------------------

TEST_F(Line21, PopOnStaysHiddenUntilEndOfCaption) {
  pair(1, 0x14, 0x20);  // resume caption loading
  pair(1, 0x14, 0x70);  // row 15
  text("HELLO");
  Cc608Record& r = caption();
  const int8_t s = r.memory[1].slot[14];
  ASSERT_NE(s, CC608_NO_ROW) << "loaded into the non-displayed memory";
  const uint8_t id = r.rows[s].window;
  ASSERT_NE(window(id), nullptr);
  EXPECT_EQ(window(id)->definition.visible, 0u);
  EXPECT_EQ(row(id), "HELLO");
  pair(1, 0x14, 0x2F);
  EXPECT_EQ(window(id)->definition.visible, 1u) << "shown at end of caption";
  pair(1, 0x14, 0x20);  // (not a doubled end of caption)
  pair(1, 0x14, 0x2F);
  EXPECT_EQ(window(id)->definition.visible, 0u) << "a second end of caption hides it again";
}

// A pop-on caption sent once in each 3-second loop of a digital stream:
// RCL, ENM, PAC, the text and EOC (each control code doubled, as encoders
// send them), one pair a picture at 30 pictures a second, and invalid
// line-21 padding in every other picture's cc_data; the presentation time
// starts again with each loop. The caption stays on the screen from its
// first end of caption on (ENM erases only the memory being loaded, each
// EOC shows the same text again), through the padding and the loop's jump.
TEST_F(Line21, APopOnCaptionRepeatedEachLoopStaysUpThroughThePaddingAndTheLoop) {
  d_->frame_rate = 30;
  std::vector<std::pair<uint8_t, uint8_t>> script;
  for (const uint8_t code : {0x20, 0x2E}) script.insert(script.end(), 2, {0x14, code});  // RCL, ENM
  script.insert(script.end(), 2, {0x14, 0x70});                                          // PAC row 15
  const std::string words = "HELLO VIEWERS";
  for (size_t i = 0; i < words.size(); i += 2) {
    script.push_back({static_cast<uint8_t>(words[i]), static_cast<uint8_t>(i + 1 < words.size() ? words[i + 1] : 0)});
  }
  script.insert(script.end(), 2, {0x14, 0x2F});  // EOC
  auto shown = [&]() -> std::string {
    Cc608Record& r = caption();
    const int8_t slot = r.memory[r.displayed].slot[14];
    if (slot < 0) return "";
    const AdccWindow* w = window(r.rows[slot].window);
    return w && w->definition.visible ? row(r.rows[slot].window) : "";
  };
  std::vector<std::vector<uint8_t>> records;
  uint32_t up = 0, down = 0;
  bool first_shown = false;
  for (uint32_t loop = 0; loop < 3; ++loop) {
    for (uint32_t k = 0; k < 90; ++k) {
      const uint32_t pts = 90000 + k * 3000;  // the same times in every loop
      std::vector<adcctest::CcEntry> cc;
      if (k < script.size()) {
        cc.push_back({0, static_cast<uint8_t>(odd(script[k].first)), static_cast<uint8_t>(odd(script[k].second))});
      } else {
        cc.push_back({0, 0x80, 0x80, 0});  // invalid padding of field 1
      }
      cc.push_back({1, 0x80, 0x80, 0});  // and of field 2
      records.push_back(adcctest::user_data_record(adcctest::a53_payload(cc), pts, {k, 3, 0, 1}));
      adcc_queue_record(inst_, records.back().data(), static_cast<uint32_t>(records.back().size()), true);
      d_->user_data_ms = adcc_now_ms();      // the chip's report of the picture's user data
      adcc_user_data_notice(inst_, 1, pts);  // the picture is shown
      for (int tick = 0; tick < 3; ++tick) {
        VyrCore_Sleep(11);  // the manual clock
        ASSERT_TRUE(adcc_decode_take(d_));
        adcc_decoder_pass(inst_);
        adcc_decode_give(d_);
      }
      first_shown = first_shown || shown() == words;
      if (!first_shown) continue;
      (shown() == words ? up : down) += 1;
    }
  }
  EXPECT_TRUE(first_shown);
  EXPECT_EQ(down, 0u) << "pictures without the caption, of " << up + down;
}

TEST_F(Line21, AFifthRowReusesTheOldest) {
  pair(1, 0x14, 0x20);
  const uint32_t pacs[5][2] = {{0x11, 0x40}, {0x11, 0x60}, {0x12, 0x40}, {0x12, 0x60}, {0x15, 0x40}};
  for (const auto& p : pacs) {
    pair(1, p[0], p[1]);
    text("R");
  }
  Cc608Memory& m = caption().memory[1];
  EXPECT_EQ(m.slot[0], CC608_NO_ROW) << "the oldest row (row 1) was released";
  EXPECT_NE(m.slot[4], CC608_NO_ROW);
  EXPECT_EQ(m.used_count, 4u);
}

TEST_F(Line21, RollUp3WithPacRow1PutsTheBaseAtRow2) {
  pair(1, 0x14, 0x26);
  EXPECT_EQ(caption().base_row, 14u);
  pair(1, 0x11, 0x40);  // row 1 (0-based 0)
  EXPECT_EQ(caption().base_row, 2u);
  pair(1, 0x11, 0x60);  // row 2 (0-based 1)
  EXPECT_EQ(caption().base_row, 2u) << "the lowest base row that holds 3 rows";
  text("ROLL");
  pair(1, 0x14, 0x2D);
  text("UP");
  const std::vector<std::string> rows = text_of(window(0));
  ASSERT_EQ(rows.size(), 3u);
  EXPECT_EQ(rows[1], "ROLL");
  EXPECT_EQ(rows[2], "UP");
}

TEST_F(Line21, RollUp4AfterRollUp2KeepsTheRowsAndAddsRoomAbove) {
  pair(1, 0x14, 0x25);
  text("ONE");
  pair(1, 0x14, 0x2D);
  text("TWO");
  EXPECT_EQ(text_of(window(0)), (std::vector<std::string>{"ONE", "TWO"}));
  pair(1, 0x14, 0x27);
  Cc608Record& r = caption();
  EXPECT_EQ(r.depth, 4u);
  EXPECT_EQ(r.base_row, 14u);
  EXPECT_NE(r.memory[0].slot[13], CC608_NO_ROW) << "the upper row kept";
  EXPECT_NE(r.memory[0].slot[14], CC608_NO_ROW);
  const std::vector<std::string> rows = text_of(window(0));
  ASSERT_EQ(rows.size(), 4u);
  EXPECT_EQ(rows[2], "ONE");
  EXPECT_EQ(rows[3], "TWO");
}

TEST_F(Line21, RollUpScrollsAtTheBaseRow) {
  pair(1, 0x14, 0x25);
  for (const char* line : {"L1", "L2", "L3"}) {
    pair(1, 0x14, 0x2D);
    text(line);
  }
  // (The window's own scroll is the renderer's, a stand-in here: the
  // decoder's rows show what the window holds.)
  Cc608Record& r = caption();
  auto cells = [&](uint32_t screen) {
    const int8_t slot = r.memory[0].slot[screen];
    if (slot < 0) return std::string("<none>");
    std::string t;
    for (uint16_t c : r.rows[slot].cells) {
      if (c) t += static_cast<char>(c);
    }
    return t;
  };
  EXPECT_EQ(cells(13), "L2");
  EXPECT_EQ(cells(14), "L3");
  EXPECT_EQ(r.memory[0].used_count, 2u) << "L1 left the window";
  EXPECT_EQ(r.attribute, 0x1460u) << "the plain preamble code of the base row";
}

TEST_F(Line21, BackspaceAtColumn31ClearsTwoCells) {
  pair(1, 0x14, 0x29);
  pair(1, 0x14, 0x70);
  text("ABCDEFGHIJKLMNOPQRSTUVWXYZ012345");  // 32 characters
  Cc608Record& r = caption();
  EXPECT_EQ(r.cursor_column, 31u);
  Cc608Row& cells = r.rows[r.memory[0].slot[14]];
  pair(1, 0x14, 0x21);
  EXPECT_EQ(r.cursor_column, 30u);
  EXPECT_EQ(cells.cells[30], 0u);
  EXPECT_EQ(cells.cells[31], 0u);
  EXPECT_EQ(cells.cells[29], '3');
  EXPECT_EQ(grid_row(r), model_row(r)) << "the window's grid";
}

TEST_F(Line21, ExtendedCharacterReplacesTheCellLeftOfTheCursor) {
  pair(1, 0x14, 0x29);
  pair(1, 0x14, 0x70);
  text("E");
  pair(1, 0x12, 0x20);
  Cc608Record& r = caption();
  EXPECT_EQ(r.rows[r.memory[0].slot[14]].cells[0], 0x1220u);
  EXPECT_EQ(adcctest::code_at(window(r.rows[r.memory[0].slot[14]].window), 0, 0), 0xC1u);
  EXPECT_EQ(r.cursor_column, 1u);
  EXPECT_EQ(grid_row(r), model_row(r)) << "the window's grid";
}

TEST_F(Line21, DeleteToEndOfRowWritesOneBackspacePerColumnLeft) {
  pair(1, 0x14, 0x29);
  pair(1, 0x14, 0x70);
  text("ABCDEFGHIJKLMNOPQRST");
  pair(1, 0x14, 0x70);  // back to column 0 of row 15
  text("0123456789");   // over columns 0-9: the cursor at 10
  Cc608Record& r = caption();
  ASSERT_EQ(r.cursor_column, 10u);
  g_backspaces = 0;
  pair(1, 0x14, 0x24);
  EXPECT_EQ(g_backspaces, 21u) << "from column 31 back to 10";
  Cc608Row& cells = r.rows[r.memory[0].slot[14]];
  for (uint32_t c = 10; c < 32; ++c) EXPECT_EQ(cells.cells[c], 0u) << c;
  EXPECT_EQ(row(cells.window), "0123456789");
  EXPECT_EQ(r.cursor_column, 10u);
  EXPECT_EQ(grid_row(r), model_row(r)) << "the window's grid";
}

// A row with one cell changed.
std::string put(std::string row, uint32_t at, char c) { return row.replace(at, 1, 1, c); }

// Edits at the columns a row begins and ends with, on a row whose 32 cells
// are all written, in the three caption modes: the cursor is placed by a
// preamble's indent and tab offsets, the edit made, then one character
// typed where the cursor stands; the row is what the edit makes it, and
// the window's grid holds it cell for cell after the edit and after the
// character.
TEST_F(Line21, EditsAtColumns0130And31ReachTheWindowAsTheRowHoldsThem) {
  const std::string full = "ABCDEFGHIJKLMNOPQRSTUVWXYZ012345";
  struct Edit {
    const char* name;
    uint32_t b1, b2;
    std::string (*row)(const std::string& full, uint32_t column);  // the row after the edit
    uint32_t (*cursor)(uint32_t column);                           // where the next character goes
  };
  const Edit edits[] = {
      {"delete to end of row", 0x14, 0x24,
       [](const std::string& f, uint32_t c) { return f.substr(0, c) + std::string(32 - c, '.'); },
       [](uint32_t c) { return c; }},
      {"backspace", 0x14, 0x21,
       [](const std::string& f, uint32_t c) {
         return c == 0 ? f : c == 31 ? f.substr(0, 30) + ".." : put(f, c - 1, '.');
       },
       [](uint32_t c) { return c == 0 ? 0 : c - 1; }},
      {"mid-row code", 0x11, 0x22, [](const std::string& f, uint32_t c) { return put(f, c, ' '); },
       [](uint32_t c) { return c == 31 ? 31 : c + 1; }},
      {"character", 'x', 0, [](const std::string& f, uint32_t c) { return put(f, c, 'x'); },
       [](uint32_t c) { return c == 31 ? 31 : c + 1; }},
  };
  const struct {
    const char* name;
    uint32_t code;
  } modes[] = {{"paint-on", 0x29}, {"pop-on", 0x20}, {"roll-up", 0x25}};
  Cc608Record& r = caption();
  for (const auto& mode : modes) {
    for (const Edit& e : edits) {
      for (const uint32_t column : {0u, 1u, 30u, 31u}) {
        SCOPED_TRACE(std::string(mode.name) + ", " + e.name + " at column " + std::to_string(column));
        pair(1, 0x14, 0x2C);  // erase both memories
        pair(1, 0x14, 0x2E);
        pair(1, 0x14, mode.code);
        pair(1, 0x14, 0x70);  // row 15, column 0
        text(full);
        pair(1, 0x14, 0x70 | (column / 4) << 1);           // row 15, indented to 0 or 28
        if (column % 4) pair(1, 0x17, 0x20 + column % 4);  // tab offset 1, 2 or 3
        ASSERT_EQ(r.cursor_column, column);
        ASSERT_EQ(model_row(r), full);
        pair(1, e.b1, e.b2);
        EXPECT_EQ(model_row(r), e.row(full, column));
        EXPECT_EQ(grid_row(r), model_row(r)) << "the window's grid";
        text("z");
        EXPECT_EQ(model_row(r), put(e.row(full, column), e.cursor(column), 'z'));
        EXPECT_EQ(grid_row(r), model_row(r)) << "the window's grid after one more character";
      }
    }
  }
}

// A backspace at column 31 with that column still empty (the pen standing
// there after a character in column 30) clears columns 30 and 31 on screen
// as in the row.
TEST_F(Line21, BackspaceAtAnEmptyColumn31ClearsColumn30OnScreen) {
  pair(1, 0x14, 0x29);
  pair(1, 0x14, 0x70);
  text("ABCDEFGHIJKLMNOPQRSTUVWXYZ01234");  // 31 characters
  Cc608Record& r = caption();
  ASSERT_EQ(r.cursor_column, 31u);
  pair(1, 0x14, 0x21);
  EXPECT_EQ(model_row(r), "ABCDEFGHIJKLMNOPQRSTUVWXYZ0123..");
  EXPECT_EQ(grid_row(r), model_row(r)) << "the window's grid";
}

namespace {

// What a viewer sees of the 708 bytes a 608 code becomes: G0 (ASCII, 0x7F the music note), G1 (Latin-1) and
// EXT1 followed by a G2 code.
std::string glyph_708(const uint8_t* b, uint32_t n) {
  if (n == 2 && b[0] == 0x10) {
    // clang-format off
    static const std::pair<uint8_t, const char*> kG2[] = {
      {0x20, "TSP"}, {0x21, "NBTSP"}, {0x25, "…"}, {0x2A, "Š"}, {0x2C, "Œ"}, {0x30, "█"}, {0x31, "‘"}, {0x32, "’"},
      {0x33, "“"}, {0x34, "”"}, {0x35, "•"}, {0x39, "™"}, {0x3A, "š"}, {0x3C, "œ"}, {0x3D, "℠"}, {0x3F, "Ÿ"},
      {0x76, "⅛"}, {0x77, "⅜"}, {0x78, "⅝"}, {0x79, "⅞"}, {0x7A, "│"}, {0x7B, "┐"}, {0x7C, "└"}, {0x7D, "─"},
      {0x7E, "┘"}, {0x7F, "┌"},
    };
    // clang-format on
    for (const auto& [code, text] : kG2) {
      if (code == b[1]) return text;
    }
    return "G2?";
  }
  if (n != 1) return "?";
  if (b[0] == 0x7F) return "♪";
  if (b[0] >= 0x20 && b[0] < 0x7F) return std::string(1, static_cast<char>(b[0]));
  if (b[0] >= 0xA0) {  // Latin-1 as UTF-8
    return {static_cast<char>(0xC0 | b[0] >> 6), static_cast<char>(0x80 | (b[0] & 0x3F))};
  }
  return "C?";
}

}  // namespace

// Every character of the line-21 sets (the standard characters, the special characters 0x11 0x30-0x3F and the
// extended characters 0x12/0x13 0x20-0x3F) as CEA-608 draws it. 708 has no em dash, vertical bar or broken bar
// of its own: those are drawn with its box lines.
TEST_F(Line21, EveryCharacterCodeTranslatesTo708) {
  struct Set {
    uint16_t first;
    std::vector<std::string> glyphs;
  };
  // clang-format off
  const Set sets[] = {
    {0x20, {" ", "!", "\"", "#", "$", "%", "&", "'", "(", ")", "á", "+", ",", "-", ".", "/",
            "0", "1", "2", "3", "4", "5", "6", "7", "8", "9", ":", ";", "<", "=", ">", "?",
            "@", "A", "B", "C", "D", "E", "F", "G", "H", "I", "J", "K", "L", "M", "N", "O",
            "P", "Q", "R", "S", "T", "U", "V", "W", "X", "Y", "Z", "[", "é", "]", "í", "ó",
            "ú", "a", "b", "c", "d", "e", "f", "g", "h", "i", "j", "k", "l", "m", "n", "o",
            "p", "q", "r", "s", "t", "u", "v", "w", "x", "y", "z", "ç", "÷", "Ñ", "ñ", "█"}},
    {0x1130, {"®", "°", "½", "¿", "™", "¢", "£", "♪", "à", "TSP", "è", "â", "ê", "î", "ô", "û"}},
    {0x1220, {"Á", "É", "Ó", "Ú", "Ü", "ü", "‘", "¡", "*", "'", "─", "©", "℠", "•", "“", "”",
              "À", "Â", "Ç", "È", "Ê", "Ë", "ë", "Î", "Ï", "ï", "Ô", "Ù", "ù", "Û", "«", "»"}},
    {0x1320, {"Ã", "ã", "Í", "Ì", "ì", "Ò", "ò", "Õ", "õ", "{", "}", "\\", "^", "_", "│", "~",
              "Ä", "ä", "Ö", "ö", "ß", "¥", "¤", "│", "Å", "å", "Ø", "ø", "┌", "┐", "└", "┘"}},
  };
  // clang-format on
  for (const Set& set : sets) {
    for (uint32_t i = 0; i < set.glyphs.size(); ++i) {
      const uint16_t code = static_cast<uint16_t>(set.first + i);
      uint8_t out[2] = {};
      const uint32_t n = cc608_translate(code, out);
      EXPECT_EQ(glyph_708(out, n), set.glyphs[i]) << "code 0x" << std::hex << code;
    }
  }
  uint8_t out[2];
  EXPECT_EQ(cc608_translate(CC608_LITERAL + '~', out), 1u);
  EXPECT_EQ(out[0], '~');
  for (uint16_t other : {0x1140, 0x1240, 0x131F, 0x10}) {
    EXPECT_EQ(cc608_translate(other, out), 1u);
    EXPECT_EQ(out[0], ' ') << "any other code is a space: 0x" << std::hex << other;
  }
}

TEST_F(Line21, BackgroundCodesReplaceTheSpaceBeforeThem) {
  pair(1, 0x14, 0x29);
  pair(1, 0x14, 0x70);
  text("A  ");
  pair(1, 0x10, 0x20);
  pair(1, 0x17, 0x2D);
  Cc608Record& r = caption();
  Cc608Row& cells = r.rows[r.memory[0].slot[14]];
  EXPECT_EQ(cells.cells[0], 'A');
  EXPECT_EQ(cells.cells[1], 0x1020u);
  EXPECT_EQ(cells.cells[2], 0x172Du);
  EXPECT_EQ(r.cursor_column, 3u);
  EXPECT_EQ(grid_row(r), model_row(r)) << "the window's grid";
}

TEST_F(Line21, ThirtyThreeCharactersStayInTheRow) {
  pair(1, 0x14, 0x29);
  pair(1, 0x14, 0x70);
  text("ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456");
  Cc608Record& r = caption();
  EXPECT_EQ(r.cursor_column, 31u);
  EXPECT_EQ(r.rows[r.memory[0].slot[14]].cells[31], '6');
  EXPECT_EQ(screen_row(r),
            "ABCDEFGHIJKLMNOPQRSTUVWXYZ01234"
            "6");
  EXPECT_EQ(grid_row(r), model_row(r)) << "the window's grid";
}

TEST_F(Line21, CarriageReturnInPaintOnShowsNothing) {
  pair(1, 0x14, 0x29);
  pair(1, 0x14, 0x70);
  text("AB");
  pair(1, 0x14, 0x2D);
  text("C");
  Cc608Record& r = caption();
  EXPECT_EQ(screen_row(r), "ABC");
}

TEST_F(Line21, RandomPairStreamsStayInBounds) {
  uint32_t seed = 12345;
  auto next = [&] {
    seed = seed * 1103515245u + 12345u;
    return (seed >> 16) & 0xFFu;
  };
  for (uint32_t service : {1u, 3u, 5u, 6u}) {
    inst_->selected_608 = static_cast<uint8_t>(service);
    for (int i = 0; i < 6000; ++i) {
      const uint32_t field = 1 + (next() & 1u);
      uint32_t b1 = next(), b2 = next();
      if (i % 3 == 0) b1 = 0x10 | (b1 & 0x0F);  // plenty of control codes
      EXPECT_EQ(raw(field, i % 2 ? odd(b1) : b1, odd(b2)), 0);
    }
  }
  for (const Cc608Channel& ch : st_->channels) {
    for (const Cc608Record* r : {&ch.caption, &ch.text}) {
      EXPECT_LT(r->cursor_row, CC608_ROWS);
      EXPECT_LT(r->cursor_column, CC608_COLUMNS);
      EXPECT_LE(r->memory[0].used_count + r->memory[1].used_count, CC608_ROW_RECORDS);
    }
  }
}

// ---- Links of the second text service -------------------------------------------------------

class Links : public Line21 {
 protected:
  void SetUp() override {
    Line21::SetUp();
    inst_->selected_608 = 6;
    pair(1, 0x1C, 0x2A);  // text restart on channel 2
  }
  std::string shown() { return row(0, 6, 0); }
};

TEST_F(Links, UrlAndTypeAttributeShownChecksumHidden) {
  text("<http://x.tv>[t:p][1A2F]");
  EXPECT_EQ(shown(), "<http://x.tv>[t:p]");
  text("<a>");
  EXPECT_EQ(shown(), "<http://x.tv>[t:p]<a>") << "a link starts again after a checksum";
}

TEST_F(Links, UnknownKeysAreSwallowed) {
  text("<u>[s:x.js][zz:1][t:q][n:N]");
  EXPECT_EQ(shown(), "<u>[s:x.js][n:N]");
}

TEST_F(Links, ThirtyOneCharactersFlushTheLink) {
  text("<abcdefghijklmnopqrstuvwxyz1234");  // 31 with "<"
  EXPECT_EQ(shown(), "<abcdefghijklmnopqrstuvwxyz1234");
  EXPECT_EQ(st_->channels[1].text.link.state, 4u);
}

TEST_F(Links, EscapesTildesAndPercentSigns) {
  text("<%41~>");
  EXPECT_EQ(shown(), "<A~>");
  Cc608Record& r = st_->channels[1].text;
  text(" ~%");
  EXPECT_EQ(shown(), "<A~> #") << "outside a link ~ is the 608 character and % shows nothing";
  EXPECT_EQ(r.link.state, 4u);
}

TEST_F(Links, LessThanInsideAWordIsText) {
  text("a<b>");
  EXPECT_EQ(shown(), "a<b>");
}

// ---- The pair description ---------------------------------------------------------------

TEST(Line21Describe, Texts) {
  struct Case {
    uint32_t b1, b2;
    const char* text;
  };
  const Case cases[] = {
      {0x41, 0x00, "Text: A "},
      {0x41, 0x0D, "Text: A[0x D]"},
      {0x41, 0x42, "Text: AB"},
      {0x14, 0x2F, "End of Caption (Flip Memories)"},
      {0x14, 0x25, "Roll-Up Caption, 2 rows."},
      {0x13, 0x7F, "PAC: Row: 13, Indent: 28, White, UL."},
      {0x14, 0x60, "PAC: Row: 15, White."},
      {0x14, 0x70, "PAC: Row: 15, Indent: 0, White."},
      {0x11, 0x4E, "PAC: Row: 1, White, Italics."},
      {0x11, 0x2F, "Mid Row Code: Italics, UL."},
      {0x11, 0x24, "Mid Row Code: Blue."},
      {0x10, 0x70, "Invalid data1/data2"},
      {0x18, 0x20, "Invalid data1/data2 pair"},
      {0x17, 0x22, "Tab Offset Code: offset 2."},
      {0x10, 0x21, "Background Code: White, Semi-transparent."},
      {0x10, 0x2E, "Background Code: Black, Opaque."},
      {0x17, 0x2F, "Foreground Code: Foreground Black UL."},
      {0x12, 0x20, "Extended Text: 0x12, 0x20"},
      {0x16, 0x25, "Article Page 6"},
  };
  for (const Case& c : cases) EXPECT_STREQ(cc608_describe_pair(c.b1, c.b2), c.text) << std::hex << c.b1 << " " << c.b2;
}

}  // namespace
