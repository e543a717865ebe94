// CEA-708 service rings and the interpreter: command lengths, Delay,
// DelayCancel and Reset at append time, the overflow's DeleteWindows, a
// command split over two blocks, and what reaches the caption state's
// windows of service 1.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tvapp/TMW/ADCC/adcc_testing.h"
#include "tvapp/TMW/ADCC/decode/adccDecode_testing.h"

namespace {

using Bytes = std::vector<uint8_t>;

// DefineWindow 0: visible, row and column lock, 2 rows of 10 columns, styles 1.
const Bytes kDefine = {0x98, 0x38, 0x00, 0x00, 0x01, 0x09, 0x09};

class Cea708 : public adcctest::Captions {
 protected:
  void SetUp() override {
    Captions::SetUp();
    handle_ = open(0, 0);
    inst_ = instance(handle_);
    ASSERT_NE(inst_, nullptr);
    ASSERT_EQ(start(handle_, 0), 0);
    ASSERT_EQ(adcc_decode_render_on(inst_), 0);
    d_ = inst_->decode;
  }
  void append(const Bytes& block, uint32_t service = 1) {
    cea708_service_append(inst_, service, block.data(), static_cast<uint32_t>(block.size()));
  }
  void run() { ASSERT_EQ(cea708_run_services(inst_), 0); }
  AdccWindow* window(uint32_t id = 0, uint32_t service = 1) {
    AdccService* s = adccStream_GetService(inst_, service);
    return s ? s->windows[id] : nullptr;
  }
  std::string row0() {
    AdccWindow* w = window();
    return w ? adcctest::rows_of(w).at(0) : std::string("<none>");
  }
  uint32_t pending(uint32_t service = 1) const {
    const Cea708Service* s = d_->services[service];
    return s ? static_cast<uint8_t>(s->write - s->read) : 0;
  }

  uint32_t handle_ = 0;
  AdccInstance* inst_ = nullptr;
  AdccDecodeState* d_ = nullptr;
};

TEST(Cea708Units, LengthsFollowTheCodeTables) {
  struct Case {
    Bytes bytes;
    uint32_t length;
  };
  // clang-format off
  const Case cases[] = {
      {{'A', 'B', 'C', 0x80}, 3},        {{0x0D, 'x', 0x7F, 0xA0}, 4},   {{0x10, 0x25}, 2},
      {{0x10, 0x0A, 1}, 3},              {{0x10, 0x12, 1, 2}, 4},        {{0x10, 0x1A, 1, 2, 3}, 5},
      {{0x10, 0x85, 1, 2, 3, 4}, 6},     {{0x10, 0x8A, 1, 2, 3, 4, 5}, 7}, {{0x10, 0x90, 0x02, 1, 2}, 5},
      {{0x11, 1}, 2},                    {{0x18, 1, 2}, 3},              {{0x83}, 1},
      {{0x8E}, 1},                       {{0x95}, 1},                    {{0x88, 0xFF}, 2},
      {{0x8D, 5}, 2},                    {{0x90, 1, 2}, 3},              {{0x92, 1, 2}, 3},
      {{0x91, 1, 2, 3}, 4},              {{0x97, 1, 2, 3, 4}, 5},        {{0x9F, 1, 2, 3, 4, 5, 6}, 7},
      {{0x91, 1, 2}, 0},                 {{0x10}, 0},                    {{0x10, 0x90}, 0},
      {{0x98, 1, 2, 3, 4, 5}, 0},        {{0x10, 0x93, 0x3F, 1}, 0},
  };
  // clang-format on
  for (const Case& c : cases) {
    Cea708Service s{};
    for (size_t i = 0; i < c.bytes.size(); ++i) s.ring[(250 + i) & 0xFF] = c.bytes[i];  // across the wrap
    EXPECT_EQ(cea708_unit_length(&s, 250, static_cast<uint32_t>(c.bytes.size())), c.length)
        << "first byte 0x" << std::hex << int(c.bytes[0]) << ", " << std::dec << c.bytes.size() << " bytes";
  }
}

TEST_F(Cea708, TextReachesTheDefinedWindow) {
  append(kDefine);
  append({'H', 'i', 0x7F, 0x10, 0x25});
  run();
  EXPECT_EQ(row0(), "Hi\x7F#");
  EXPECT_EQ(adcctest::code_at(window(), 0, 2), 0x7Fu);
  EXPECT_EQ(pending(), 0u);
}

// Each C2 and C3 code (EXT1, the code, its parameters) is passed over whole: its parameters, all printable here,
// never reach the window, and the text after it lands there unchanged.
TEST_F(Cea708, TextAfterEachExtendedCodeLandsUnchanged) {
  struct Case {
    uint8_t code;
    Bytes parameters;
  };
  // clang-format off
  const Case cases[] = {
      {0x00, {}},                        {0x07, {}},                          // C2, 2 bytes
      {0x08, {'x'}},                     {0x0F, {'x'}},                       // 3
      {0x10, {'x', 'x'}},                {0x17, {'x', 'x'}},                  // 4
      {0x18, {'x', 'x', 'x'}},           {0x1F, {'x', 'x', 'x'}},             // 5
      {0x80, {'x', 'x', 'x', 'x'}},      {0x87, {'x', 'x', 'x', 'x'}},        // C3, 6
      {0x88, {'x', 'x', 'x', 'x', 'x'}}, {0x8F, {'x', 'x', 'x', 'x', 'x'}},   // 7
      {0x90, {0x42, 'x', 'x'}},          {0x9F, {0x00}},                      // header: 3 + its low six bits
      {0x95, {0xC3, 'x', 'x', 'x'}},
  };
  // clang-format on
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "EXT1 0x" << std::hex << int{c.code});
    append({0x8C, 0xFF});  // DeleteWindows: each case starts on a new window
    append(kDefine);
    Bytes unit = {0x10, c.code};
    unit.insert(unit.end(), c.parameters.begin(), c.parameters.end());
    unit.insert(unit.end(), {'O', 'K', 0x10, 0x39});  // text, then a G2 character
    append(unit);
    run();
    EXPECT_EQ(row0(), "OK#");
    EXPECT_EQ(pending(), 0u);
  }
}

TEST_F(Cea708, ADelayHoldsTextUntilADelayCancelArrives) {
  append(kDefine);
  append({0x8D, 5, 'A', 'B'});
  run();
  EXPECT_EQ(row0(), "") << "held by the Delay";
  append({0x8E});
  run();
  EXPECT_EQ(row0(), "AB");
}

TEST_F(Cea708, ADelayCancelReleasesOnlyTheFirstDelay) {
  append(kDefine);
  append({0x8D, 5, 'A', 0x8D, 5, 'B'});
  append({0x8E});
  run();
  EXPECT_EQ(row0(), "A") << "the second Delay still holds B";
}

TEST_F(Cea708, AResetDropsWhatIsPendingAndResetsTheServiceOnce) {
  append(kDefine);
  run();
  ASSERT_NE(window(), nullptr);
  append({0x8D, 9});
  Bytes text(31, 'x');
  for (int i = 0; i < 3; ++i) append(text);
  append(Bytes(5, 'y'));  // 2 + 93 + 5 = 100 pending
  ASSERT_EQ(pending(), 100u);
  append({0x8F, 'Z'});
  EXPECT_EQ(pending(), 1u) << "only what follows the Reset";
  EXPECT_EQ(window(), nullptr) << "the service slot was reset";
  run();
  EXPECT_EQ(window(), nullptr) << "no x or y was interpreted";
}

TEST_F(Cea708, AnOverflowReplacesThePendingCommandsByDeleteWindows) {
  append(kDefine);
  run();
  append({'Q'});
  run();
  ASSERT_EQ(row0(), "Q");
  append({0x8D, 9});
  Bytes text(31, 'x');
  while (pending() + 31 <= 240) append(text);
  append(Bytes(240 - pending(), 'x'));
  ASSERT_EQ(pending(), 240u);
  Bytes block(30, 'w');
  block[0] = kDefine[0];
  std::copy(kDefine.begin(), kDefine.end(), block.begin());
  append(block);
  const Cea708Service* s = d_->services[1];
  EXPECT_EQ(pending(), 32u);
  EXPECT_EQ(s->ring[s->read], 0x8C);
  EXPECT_EQ(s->ring[static_cast<uint8_t>(s->read + 1)], 0xFF);
  EXPECT_EQ(s->ring[static_cast<uint8_t>(s->read + 2)], 0x98) << "the new block follows";
  run();
  EXPECT_EQ(row0(), "wwwwwwwwww") << "the old window deleted, the new one written; no x";
}

TEST_F(Cea708, ABacklogBehindADelayIsReleased) {
  append(kDefine);
  run();
  append({0x8D, 9});
  Bytes text(31, 'x');
  while (pending() < 128) append(text);
  append({'!'});
  EXPECT_EQ(d_->services[1]->ring[static_cast<uint8_t>(d_->services[1]->read + 1)], 0) << "the Delay's count";
  run();
  EXPECT_EQ(row0(), "xxxxxxxxxx");
}

TEST_F(Cea708, ASetPenColorSplitOverTwoBlocksWaitsForItsLastByte) {
  append(kDefine);
  run();
  append({0x91, 0x30, 0x00});  // foreground red, solid; background black, solid
  run();
  EXPECT_EQ(pending(), 3u) << "the command waits";
  append({0x00, 'R'});
  run();
  EXPECT_EQ(pending(), 0u);
  EXPECT_EQ(row0(), "R");
  const AdccPen* pen = adcctest::pen_at(window(), 0, 0);
  ASSERT_NE(pen, nullptr);
  EXPECT_EQ(pen->color.fg_r, 3u);
  EXPECT_EQ(pen->color.fg_g, 0u);
}

TEST_F(Cea708, VisibilityCommandsWithAnEmptyBitmapDoNothing) {
  append(kDefine);
  append({'T', 0x88, 0x00, 0x8C, 0x00, 0x8A, 0x00});
  run();
  ASSERT_NE(window(), nullptr);
  EXPECT_EQ(row0(), "T");
  EXPECT_EQ(window()->definition.visible, 1u);
  append({0x8A, 0x01});
  run();
  EXPECT_EQ(window()->definition.visible, 0u) << "HideWindows of window 0";
}

TEST_F(Cea708, OtherServicesKeepTheirOwnRings) {
  append(kDefine, 1);
  append({'a'}, 1);
  append({0x8D, 7, 'b'}, 2);
  run();
  EXPECT_EQ(row0(), "a");
  EXPECT_EQ(pending(2), 3u) << "service 2 is held by its own Delay";
  cea708_free_services(d_);
  EXPECT_EQ(d_->services[1], nullptr);
  EXPECT_EQ(d_->services[2], nullptr);
}

// SetWindowAttributes as CEA-708 lays it out: byte 1 fill opacity (bits 6-7) and red, green, blue (4-5, 2-3,
// 0-1); byte 2 border type's low bits (6-7) and border red, green, blue; byte 3 border type's bit 2 (7), word wrap
// (6), print direction (4-5), scroll direction (2-3), justify (0-1); byte 4 effect speed (4-7), effect direction
// (2-3), display effect (0-1). Every field here has its own value; word wrap and the display effect are cleared.
TEST_F(Cea708, SetWindowAttributesReadsEachFieldFromItsBits) {
  append(kDefine);
  append({0x97, 0x9C, 0x63, 0xCE, 0x99, 'H', 'i'});
  run();
  ASSERT_NE(window(), nullptr) << "print left to right, scroll bottom to top: the window stays";
  const AdccWindowAttributes& a = window()->attributes;
  EXPECT_EQ(a.justification, 2u);
  EXPECT_EQ(a.print_direction, 0u);
  EXPECT_EQ(a.scroll_direction, 3u);
  EXPECT_EQ(a.word_wrap, 0u);
  EXPECT_EQ(a.display_effect, 0u);
  EXPECT_EQ(a.effect_direction, 2u);
  EXPECT_EQ(a.effect_speed, 9u);
  EXPECT_EQ(a.fill_opacity, 2u);
  EXPECT_EQ(a.fill_r, 1u);
  EXPECT_EQ(a.fill_g, 3u);
  EXPECT_EQ(a.fill_b, 0u);
  EXPECT_EQ(a.border_type, 5u);
  EXPECT_EQ(a.border_r, 2u);
  EXPECT_EQ(a.border_g, 0u);
  EXPECT_EQ(a.border_b, 3u);
  EXPECT_EQ(row0(), "Hi");
}

// Only text printed left to right that scrolls up is shown: any other pair of directions deletes the window, so
// the text after it lands nowhere. Byte 3 carries print direction in bits 4-5 and scroll direction in bits 2-3.
TEST_F(Cea708, OnlyLeftToRightPrintScrollingUpKeepsTheWindow) {
  struct Case {
    uint8_t print, scroll;
    bool kept;
  };
  // clang-format off
  const Case cases[] = {
      {0, 3, true},  {3, 0, false}, {0, 0, false}, {0, 1, false}, {0, 2, false},
      {1, 3, false}, {2, 3, false}, {3, 3, false}, {2, 1, false},
  };
  // clang-format on
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "print " << int{c.print} << ", scroll " << int{c.scroll});
    append({0x8C, 0xFF});
    append(kDefine);
    append({0x97, 0x00, 0x00, static_cast<uint8_t>(c.print << 4 | c.scroll << 2), 0x00, 'O', 'K'});
    run();
    if (c.kept) {
      ASSERT_NE(window(), nullptr);
      EXPECT_EQ(window()->attributes.print_direction, c.print);
      EXPECT_EQ(window()->attributes.scroll_direction, c.scroll);
      EXPECT_EQ(row0(), "OK");
    } else {
      EXPECT_EQ(window(), nullptr);
    }
    EXPECT_EQ(pending(), 0u);
  }
}

}  // namespace
