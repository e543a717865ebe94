// Tuning scripts on the chip model: the TD1636F's script going to the
// microcode when the receiver opens, the service-28 encoding of lists and
// parameter blocks, the walk's refusals, and events replayed with the
// built-in lists first.
#include <gtest/gtest.h>

#include <vector>

#include "tvapp/chiplib/frontend/demod/demod_testing.h"
#include "tvapp/chiplib/frontend/hal/hal_td1636.h"

namespace {

using namespace demodtest;
using Words = std::vector<int32_t>;

// The two helpers enter at different levels: send calls the encoder directly, load goes through
// the framework's item 7 down to the script walk. Both clear the logs first, so services_of(28)
// afterwards holds just what that one call sent.
class DemodScript : public DemodBoard {
 protected:
  // Sends one command; answers its result and what service 28 received.
  uint32_t send(Words words, Strings* sent) {
    // A list command reads pairs until it meets a negative word, so the terminator keeps the
    // encoder inside the vector. With {-20} it is the first word read, which gives a list of no
    // pairs.
    words.push_back(kScriptEnd);
    clear_logs();
    uint32_t r = chip_SendScriptCommand(0, chip(), words.data());
    *sent = services_of(28);
    return r;
  }
  // Loads a script through the framework's configuration item 7.
  uint32_t load(SCD_HANDLE handle, const Words& script) {
    // Item 7 carries the address of the script, so the value passed is the pointer itself. The
    // loader keeps pointers into the script for its event sections; a script with sections must
    // outlive their replay.
    const int32_t* p = script.data();
    clear_logs();
    return scdSetConfig(handle, SCD_CONFIG_TUNING_SCRIPT, &p, sizeof p);
  }
};

TEST_F(DemodScript, OpeningTheReceiverEmptiesListsAndSendsTheTd1636ListsAndBlock) {
  clear_logs();
  SCD_HANDLE fat = open_receiver();
  ASSERT_NE(fat, nullptr);
  Strings expected;
  // Opening an in-band receiver first sends each list from 12 to 24 with a pair count of 0, before
  // the script's own commands.
  for (int list = 12; list <= 24; ++list) {
    char t[16];
    std::snprintf(t, sizeof t, "28: %02X 00", list);
    expected.push_back(t);
  }
  // After the list code come the pair count and the pairs, each register as its one-byte code: C2
  // stands for 0xF102, since 0xF102 - 0xF040 = 0xC2. Seven pairs are the most a command takes: 2 +
  // 2 * 7 = 16 bytes.
  const std::string list29 = " 07 C2 60 D7 07 C8 22 D5 33 C6 35 CD 15 C3 04";  // 7 pairs: 16 bytes
  const std::string list30 = " 04 D5 00 C6 00 CD 00 C3 00";
  for (const char* s : {"28: 0C 01 C2 60", "28: 0D 01 C2 60", "28: 0E 01 C2 60"}) expected.push_back(s);
  expected.push_back("28: 1D" + list29);
  expected.push_back("28: 1E" + list30);
  expected.push_back("28: 0F 01 C2 60");
  expected.push_back("28: 1F" + list29);
  expected.push_back("28: 20" + list30);
  expected.push_back("28: 10 01 C2 60");
  expected.push_back("28: 21" + list29);
  expected.push_back("28: 22" + list30);
  // Parameter block 3 has a fixed length of 11 bytes, the code and ten words, and carries no
  // count.
  expected.push_back("28: 03 01 32 18 6A 18 6A 18 6A 18 6A");
  // These are lists 21, 20, 27 and 28. The last two lie beyond the sweep over 12 to 24, so it is
  // the script that empties them.
  for (const char* s : {"28: 15 00", "28: 14 00", "28: 1B 00", "28: 1C 00"}) expected.push_back(s);
  EXPECT_EQ(services_of(28), expected);

  const chip::demod::FirmwareList* l = chip::demod::firmware_list(29);
  ASSERT_NE(l, nullptr);
  EXPECT_EQ(l->pairs, 7) << "the microcode keeps the list";
  EXPECT_EQ(chip::demod::firmware_list(24)->sent, 1);
  EXPECT_EQ(chip::demod::firmware_list(24)->pairs, 0) << "emptied";

  // The sections are remembered, not written.
  EXPECT_TRUE(writes_in(0xF102, 0xF1FF).empty()) << "(0xF101 only by the power-down)";
  EXPECT_TRUE(writes_in(0xFB31, 0xFB39).empty());
  const ChipDriverState* s = chip_State(chip());
  // Event 200 + 100 * e sits at index e. The loader stores the address after the marker, so the
  // word before each pointer must be the negated event number, -600 for e = 4.
  for (uint32_t e = 0; e < 5; ++e) {
    ASSERT_NE(s->events[e], nullptr) << 200 + 100 * e;
    EXPECT_EQ(s->events[e][-1], -static_cast<int32_t>(200 + 100 * e)) << "points after its marker";
  }
  EXPECT_EQ(s->events[5], nullptr) << "no event 700 in this script";
  // The pointer refers into the script array itself; the section is not copied.
  EXPECT_GT(s->events[0], TD1636_AGC_SCRIPT);
}

// The first row takes both ends of the three register ranges: 0xF600 and 0xF60B become 00 and 0B,
// 0xF140 and 0xF1E2 become 10 and B2, 0xF100 and 0xF12A become C0 and EA. Its value 0x1FF is cut
// to FF. Registers 0xF12B, 0xF1E3 and 0xF60C each lie one past a range and are refused. The fifth
// word of block 7 picks its length: 15 sends 11 bytes, 16 sends 15.
TEST_F(DemodScript, ListsAndBlocksAreEncodedForService28) {
  open_chip();
  struct Case {
    Words words;
    uint32_t result;
    const char* sent;  // null: nothing sent
  };
  // clang-format off
  const Case cases[] = {
      {{-12, 0xF600, 1, 0xF60B, 2, 0xF140, 3, 0xF1E2, 4, 0xF100, 5, 0xF12A, 6, 0xF105, 0x1FF}, 0,
       "28: 0C 07 00 01 0B 02 10 03 B2 04 C0 05 EA 06 C5 FF"},
      {{-13, 0xF101, 1, 0xF101, 1, 0xF101, 1, 0xF101, 1, 0xF101, 1, 0xF101, 1, 0xF101, 1, 0xF101, 1}, 1, nullptr},
      {{-14, 0xF12B, 1}, 1, nullptr},
      {{-14, 0xF1E3, 1}, 1, nullptr},
      {{-14, 0xF60C, 1}, 1, nullptr},
      {{-34, 0xF12A, 9}, 0, "28: 22 01 EA 09"},
      {{-20}, 0, "28: 14 00"},
      {{-1, 7, 8}, 0, "28: 01 07 08"},
      {{-2, 0x107, 8}, 0, "28: 02 07 08"},
      {{-4, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10}, 0, "28: 04 01 02 03 04 05 06 07 08 09 0A"},
      {{-5, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11}, 0, "28: 05 01 02 03 04 05 06 07 08 09 0A 0B"},
      {{-7, 1, 2, 3, 4, 15, 6, 7, 8, 9, 10, 11, 12, 13, 14}, 0, "28: 07 01 02 03 04 0F 06 07 08 09 0A"},
      {{-7, 1, 2, 3, 4, 16, 6, 7, 8, 9, 10, 11, 12, 13, 14}, 0, "28: 07 01 02 03 04 10 06 07 08 09 0A 0B 0C 0D 0E"},
      {{-35, 1, 2, 3}, 0, "28: 23 01 02 03"},
      {{-36, 1, 2, 3}, 0, "28: 24 01 02 03"},
      {{-8}, 1, nullptr},
      {{-11}, 1, nullptr},
      {{-37}, 1, nullptr},
  };
  // clang-format on
  for (const Case& c : cases) {
    Strings sent;
    EXPECT_EQ(send(c.words, &sent), c.result) << c.words[0];
    // A refused command must leave the log empty: the encoder checks all pairs before it calls the
    // service, so no partial list goes out.
    EXPECT_EQ(sent, c.sent ? Strings{c.sent} : Strings{}) << c.words[0];
  }
}

TEST_F(DemodScript, LoadingWalksToTheEndAndStopsAtABadWord) {
  SCD_HANDLE fat = open_receiver();
  EXPECT_EQ(load(fat, {kScriptEnd}), 0u);
  EXPECT_EQ(services_of(28).size(), 13u) << "lists 12 to 24 emptied even for an empty script";
  // The chip handle is not of the in-band kind, so the sweep is skipped and the walk ends on its
  // first word.
  EXPECT_EQ(load(chip(), {kScriptEnd}), 0u);
  EXPECT_TRUE(services_of(28).empty()) << "only an in-band handle empties them";

  // An empty section, a section of its own, and a later script that
  // replaces only the events it names.
  const Words script = {-800, -900, 0xF300, 9, 0xF301, 10, kScriptEnd};  // outlives the references into it
  // Event 800 is left pointing at the -900 marker. Replay stops at the first word that is not
  // positive, so that section is empty.
  EXPECT_EQ(load(fat, script), 0u);
  const ChipDriverState* s = chip_State(chip());
  const int32_t* event200 = s->events[0];
  ASSERT_NE(event200, nullptr) << "the TD1636F's, loaded at open";
  clear_logs();
  EXPECT_EQ(chip_RunScript(0, chip(), 800), 0u);
  EXPECT_TRUE(writes().empty()) << "an empty section writes nothing";
  EXPECT_EQ(chip_RunScript(0, chip(), 900), 0u);
  EXPECT_EQ(writes(), (Writes{{0xF300, 9}, {0xF301, 10}}));
  EXPECT_EQ(s->last_event, 900u);
  EXPECT_EQ(s->events[0], event200);

  // Bad words end the walk with 1 after what came before was sent.
  EXPECT_EQ(load(fat, {-20, -150, -21, kScriptEnd}), 1u);
  // The word -150 ends the pairs of list 20, which is sent, and is then refused by the walk as
  // neither a command nor an event marker.
  EXPECT_EQ(services_of(28).back(), "28: 14 00") << "list 20 went out, list 21 did not";
  // The four scripts fail in different places: -99 lies between the commands and the markers,
  // -1000 is below the last marker, -9 is no known command code, and 0xF12B has no register code.
  EXPECT_EQ(load(fat, {-99, kScriptEnd}), 1u);
  EXPECT_EQ(load(fat, {-1000, kScriptEnd}), 1u);
  EXPECT_EQ(load(fat, {-9, kScriptEnd}), 1u);
  EXPECT_EQ(load(fat, {-12, 0xF12B, 1, kScriptEnd}), 1u);

  // Item 7 takes exactly the 4 bytes of a script address.
  const int32_t* none = nullptr;
  // The first call has the right size but a null script, the second a real script with the wrong
  // size.
  EXPECT_EQ(chip_SetConfig(chip(), fat, 7, &none, 4), 3u);
  const int32_t* some = TD1636_AGC_SCRIPT;
  EXPECT_EQ(chip_SetConfig(chip(), fat, 7, &some, 8), 3u);
}

TEST_F(DemodScript, AnEventWritesItsBuiltInListFirstThenTheScriptsSection) {
  open_receiver();
  const ChipDriverState* s = chip_State(chip());
  clear_logs();
  ASSERT_EQ(chip_RunScript(0, chip(), 600), 0u);
  const Writes w = writes();
  ASSERT_EQ(w.size(), 146u + 47u);
  const int32_t* builtin = chip_BuiltinList(600);
  for (uint32_t i = 0; i < 146; ++i) {
    EXPECT_EQ(w[i], std::make_pair(static_cast<uint32_t>(builtin[2 * i]), static_cast<uint32_t>(builtin[2 * i + 1])))
        << i;
  }
  for (uint32_t i = 0; i < 47; ++i) {
    const int32_t* pair = s->events[4] + 2 * i;
    // Replay writes the low byte of a script value, hence the mask. The built-in values above
    // already fit in a byte.
    EXPECT_EQ(w[146 + i], std::make_pair(static_cast<uint32_t>(pair[0]), static_cast<uint32_t>(pair[1] & 0xFF))) << i;
  }
  EXPECT_EQ(w.back(), std::make_pair(0xF101u, 4u));
  EXPECT_EQ(chip_BuiltinListPairs(500), 143u);
  EXPECT_EQ(chip_BuiltinListPairs(600), 146u);
  EXPECT_EQ(chip_BuiltinListPairs(700), 143u);

  clear_logs();
  // The pointer for event 700 is null, which replay treats as a section without pairs.
  ASSERT_EQ(chip_RunScript(0, chip(), 700), 0u);
  EXPECT_EQ(writes().size(), 143u) << "the built-in list; the TD1636F has no section for event 700";
  clear_logs();
  ASSERT_EQ(chip_RunScript(0, chip(), 200), 0u);
  EXPECT_EQ(writes().front(), std::make_pair(0xF101u, 0u));
  EXPECT_EQ(writes().size(), 10u);
  // The four refusals cover events below 200, one that is not a multiple of 100, and one above
  // 900.
  for (uint32_t bad : {0u, 100u, 250u, 1000u}) EXPECT_EQ(chip_RunScript(0, chip(), bad), 1u) << bad;
  EXPECT_EQ(chip_RunScript(9, chip(), 300), 9u) << "chained";
  // The event is stored before any check, so a failed call changes it too.
  EXPECT_EQ(s->last_event, 300u) << "recorded all the same";
}

}  // namespace
