// Key input: the key table and maps, hostlink texts, the IR thread on the
// receiver's FIFO and the keyboard thread on the console, driven on the
// manual clock.
#include "tvapp/BCM/input/bcm_hostlink.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "tvapp/BCM/input/bcm_input_testing.h"
#include "tvapp/BCM/input/bcm_keys.h"
#include "tvapp/BCM/input/bcm_sbm.h"

namespace {

using bcmtest::kMs;
using Keys = std::vector<BcmKeyEvent>;
namespace sim = board::sbm;

TEST(KeyTables, EveryKeyHasOneWordAndTheMapsGiveTheirCodes) {
  size_t named = 0;
  std::set<std::string> words;
  for (uint32_t code = 0; code < KOVA_KEY_COUNT; ++code) {
    const bcm_key_entry& k = bcm_key_table[code];
    EXPECT_EQ(k.length, std::strlen(k.word)) << code;
    EXPECT_EQ(k.name[0] == 0, k.word[0] == 0) << code;
    if (k.word[0] == 0) continue;
    ++named;
    EXPECT_TRUE(words.insert(k.word).second) << "a word names one key: " << k.word;
  }
  EXPECT_EQ(named, 85u);
  // The codes that share a name in older tables have their own words.
  EXPECT_STREQ(bcm_key_table[KOVA_KEY_BACKWARD].word, "backward");
  EXPECT_STREQ(bcm_key_table[KOVA_KEY_FORWARD].word, "kforward");
  EXPECT_STREQ(bcm_key_table[KOVA_KEY_PREV].word, "prev");
  EXPECT_STREQ(bcm_key_table[KOVA_KEY_NEXT].word, "next");
  EXPECT_STREQ(bcm_key_table[KOVA_KEY_COMPONENT].name, "KOVA_KEY_COMPONENT");

  size_t ir = 0;
  size_t fp = 0;
  for (int b = 0; b < 256; ++b) {
    ir += bcm_ir_keymap[b] != 0;
    fp += bcm_fp_keymap[b] != 0;
  }
  EXPECT_EQ(ir, 49u);
  EXPECT_EQ(fp, 18u);
  // clang-format off
  const std::pair<uint8_t, uint32_t> ir_rows[] = {{0x00, KOVA_KEY_INFO}, {0x0A, 48},  {0x32, KOVA_KEY_NEXT},
                                                  {0x8A, KOVA_KEY_FORWARD}, {0xB2, KOVA_KEY_PREV},
                                                  {0xD0, KOVA_KEY_POWER}, {0xE2, KOVA_KEY_VOLUME_UP},
                                                  {0xF8, KOVA_KEY_RIGHT}, {0x22, 0}};
  // clang-format on
  for (const auto& [byte, key] : ir_rows) EXPECT_EQ(bcm_ir_keymap[byte], key) << int{byte};
  // clang-format off
  const std::pair<uint8_t, uint32_t> fp_rows[] = {{0x01, KOVA_KEY_POWER}, {0x0F, KOVA_KEY_FACTORY},
                                                  {0x14, KOVA_KEY_POWER}, {0x15, 0},
                                                  {0x16, 70},             {0x19, KOVA_KEY_SWITCH_CHANGED}};
  // clang-format on
  for (const auto& [byte, key] : fp_rows) EXPECT_EQ(bcm_fp_keymap[byte], key) << int{byte};
  for (uint8_t c : {0xE2, 0xD2, 0xA2, 0x92, 0x98, 0x42, 0xB8, 0xF8, 0xF2, 0x72}) EXPECT_TRUE(bcm_ir_IsRepeatable(c));
  EXPECT_FALSE(bcm_ir_IsRepeatable(0x58));  // MENU
}

class Hostlink : public bcmtest::InputBoard {
 protected:
  // The IR thread waits in read() and has taken every code sent.
  bool ir_quiet() { return bcmtest::waiting_bytes(ir_path_) == 0 && bcmtest::reader_of(ir_path_) != 0; }
  // Sends a code `gap_ms` after the previous one and waits until it is handled.
  void ir(uint32_t code, uint64_t gap_ms = 110) {
    ASSERT_TRUE(ir_quiet());
    pc::advance(gap_ms * kMs);
    ASSERT_EQ(board::ir_send(code), 0);
    ASSERT_TRUE(boardtest::eventually([&] { return ir_quiet(); }));
  }
};

TEST_F(Hostlink, WordsBecomeKeysAndOtherTextsGoToTheConsoleThenAsBoardEvent2) {
  // Every key word gives its key from source 0, bare or after "m:".
  for (uint32_t code = 0; code < KOVA_KEY_COUNT; ++code) {
    const char* word = bcm_key_table[code].word;
    if (!word[0]) continue;
    ASSERT_EQ(bcm_hostlink_ProcessMessage(word, 1), 0) << word;
  }
  const Keys keys = rec_.keys();
  ASSERT_EQ(keys.size(), 85u);
  EXPECT_EQ(keys[0], (BcmKeyEvent{0, KOVA_KEY_INVALID})) << "the word \"null\"";
  EXPECT_EQ(keys[KOVA_KEY_VOLUME_UP], (BcmKeyEvent{0, KOVA_KEY_VOLUME_UP}));
  EXPECT_TRUE(tap_->has("@$ BCM:HOSTLINK: KOVA_KEY_VOLUME_UP $@\n"));
  rec_.clear();
  EXPECT_EQ(bcm_hostlink_ProcessMessage("m:vu", 0), 0);
  EXPECT_EQ(rec_.keys(), (Keys{{0, KOVA_KEY_VOLUME_UP}}));
  EXPECT_TRUE(tap_->has("@$ BCM:HOSTLINK[2]: vu $@\n"));

  // Not a key: the console does not know it either, so it is posted.
  EXPECT_EQ(bcm_hostlink_ProcessMessage("vux", 1), 1);
  const auto text = rec_.of(BCM_EVENT_USER_TEXT);
  ASSERT_EQ(text.size(), 1u);
  EXPECT_EQ(std::string(text[0].data.begin(), text[0].data.end()), "vux");
  EXPECT_EQ(text[0].length, 3u);
  EXPECT_TRUE(tap_->has("@$ BCM:HOSTLINK: Invalid message $@\n"));
  // A text the console takes is its answer and goes no further.
  EXPECT_EQ(bcm_hostlink_ProcessMessage("dbg fe_cb", 1), 0);
  EXPECT_NE(g_bcmDbg & BCM_DBG_FE_CB, 0u);
  EXPECT_EQ(bcm_hostlink_ProcessMessage("m:blue", 0), 0) << "the console's \"bl\", through the header";
  EXPECT_EQ(rec_.count(BCM_EVENT_USER_TEXT), 1u);

  // Without the header, or empty: not handled, nothing posted.
  EXPECT_EQ(bcm_hostlink_ProcessMessage("vu", 0), 1);
  EXPECT_TRUE(tap_->has("@$ BCM:HOSTLINK: Invalid message header $@\n"));
  EXPECT_EQ(bcm_hostlink_ProcessMessage("m:", 0), 1);
  EXPECT_EQ(bcm_hostlink_ProcessMessage("", 1), 1);
  EXPECT_EQ(rec_.count(BCM_EVENT_USER_TEXT), 1u);
  EXPECT_EQ(rec_.count(BCM_EVENT_KEY), 1u);

  // "reset" asks the standby micro-controller to reset the set.
  EXPECT_EQ(bcm_hostlink_ProcessMessage("reset", 1), 0);
  EXPECT_EQ(boardtest::sbm_power_change(), sim::kPowerReset);
}

TEST_F(Hostlink, AHeldKeyGivesTheKeyThreeSwallowedRepeatsThenOnePerRepeat) {
  ir(board::ir_code(0xE2));  // VOLUME_UP, 0x00FFE21D
  for (int i = 0; i < 5; ++i) ir(board::kIrRepeat);
  EXPECT_EQ(rec_.keys(), (Keys{{0, KOVA_KEY_VOLUME_UP}, {0, KOVA_KEY_VOLUME_UP}, {0, KOVA_KEY_VOLUME_UP}}));
  const auto k = rec_.of(BCM_EVENT_KEY);
  EXPECT_EQ(k[1].time_ns - k[0].time_ns, 4 * 110 * kMs) << "the fourth repeat";
  EXPECT_EQ(k[2].time_ns - k[1].time_ns, 110 * kMs);
  EXPECT_TRUE(tap_->has("@$ BCM:HOSTLINK: Scancode[0x00FFE21D], Key[0xE2] = KOVA_KEY_VOLUME_UP $@\n"));
  EXPECT_TRUE(tap_->has("@$ BCM:Scancode = 0x00FFE21D, 0 $@\n"));

  // MENU does not repeat; POWER never comes from the remote control.
  rec_.clear();
  ir(board::ir_code(0x58));
  for (int i = 0; i < 5; ++i) ir(board::kIrRepeat);
  ir(board::ir_code(0xD0));
  for (int i = 0; i < 5; ++i) ir(board::kIrRepeat);
  EXPECT_EQ(rec_.keys(), (Keys{{0, KOVA_KEY_MENU}}));
  EXPECT_TRUE(tap_->has("Key[0xD0] = KOVA_KEY_POWER $@\n"));

  // A repeat 600 ms late ends the hold: it and the repeats after it are dropped.
  rec_.clear();
  ir(board::ir_code(0xA2));  // CHANNEL_UP
  ir(board::kIrRepeat, 600);
  for (int i = 0; i < 6; ++i) ir(board::kIrRepeat);
  EXPECT_EQ(rec_.keys(), (Keys{{0, KOVA_KEY_CHANNEL_UP}}));
  ir(board::ir_code(0xA2));
  EXPECT_EQ(rec_.count(BCM_EVENT_KEY), 2u) << "a fresh code starts again";

  // Before the wake-up enables board events, keys are discarded.
  bcm_event_Enable(0);
  ir(board::ir_code(0xE2));
  EXPECT_TRUE(tap_->has("@$ BCM:bcm_event_Disptach:Disabled:Discarding event KEY $@\n"));
  EXPECT_EQ(rec_.count(BCM_EVENT_KEY), 2u);
}

TEST_F(Hostlink, CodesAreCheckedAndCodesThatPiledUpAreDropped) {
  ir(0x00FF22DD);  // command 0x22: no key
  ir(0x00FF00FF);  // command 0: a fresh code (INFO), not a repeat
  EXPECT_EQ(rec_.keys(), (Keys{{0, KOVA_KEY_INFO}}));
  ir(0x01FF00FF);
  EXPECT_TRUE(tap_->has("@$ BCM:IR: IR Remote device is NOT an QRD Remote control $@\n"));
  ir(0x00FFE21C);  // a wrong complement: the hold ends too
  EXPECT_TRUE(tap_->has("@$ BCM:IR: Command code verify failed $@\n"));
  for (int i = 0; i < 5; ++i) ir(board::kIrRepeat);
  EXPECT_EQ(rec_.count(BCM_EVENT_KEY), 1u);

  // Two codes at once: the second was waiting when its read began.
  ASSERT_TRUE(ir_quiet());
  pc::advance(110 * kMs);
  ASSERT_EQ(board::ir_send(board::ir_code(0x58)), 0);
  ASSERT_EQ(board::ir_send(board::ir_code(0xE2)), 0);
  ASSERT_TRUE(boardtest::eventually([&] { return ir_quiet(); }));
  EXPECT_EQ(rec_.keys().back(), (BcmKeyEvent{0, KOVA_KEY_MENU}));
  EXPECT_EQ(rec_.count(BCM_EVENT_KEY), 2u);
  EXPECT_TRUE(tap_->has("@$ BCM:irTask: Descarding any cached ir commands $@\n"));
}

TEST_F(Hostlink, ConsoleLinesAreHostlinkWordsAndTheEndOfTheConsoleEndsTheThreadOnce) {
  const size_t threads = input_threads();
  // A signal while the keyboard thread waits for a line does not end it.
  bcmtest::install_interrupting_signal();
  const std::string console = bcmtest::fd_target(0);
  ASSERT_TRUE(bcmtest::wait_reader(console));
  bcmtest::interrupt(bcmtest::reader_of(console));
  ASSERT_TRUE(bcmtest::wait_reader(console));
  ASSERT_EQ(console_.type("vu\nm:vd\n"), 0);
  ASSERT_TRUE(rec_.wait(BCM_EVENT_USER_TEXT, 1));
  EXPECT_EQ(rec_.keys(), (Keys{{0, KOVA_KEY_VOLUME_UP}}));
  const auto text = rec_.of(BCM_EVENT_USER_TEXT);
  EXPECT_EQ(std::string(text[0].data.begin(), text[0].data.end()), "m:vd") << "a bare word: no header is taken off";
  EXPECT_TRUE(tap_->wait_for("@$ BCM:kbTask:Input error! $@\n"));
  console_.close_input();
  EXPECT_TRUE(tap_->wait_for("@$ BCM:kbTask: end of input, stopped $@\n"));
  EXPECT_TRUE(boardtest::eventually([&] { return input_threads() == threads - 1; }));
  EXPECT_EQ(tap_->count("kbTask: end of input"), 1u);
}

class HostlinkWithoutIr : public bcmtest::InputBoard {
 protected:
  void SetUp() override {
    with_ir_ = false;
    InputBoard::SetUp();
  }
};

TEST_F(HostlinkWithoutIr, TheIrThreadSaysSoOnceAndEnds) {
  EXPECT_TRUE(tap_->wait_for("@$ BCM:irTask: cannot open /dev/uirt0: no remote control $@\n"));
  EXPECT_TRUE(boardtest::eventually([&] { return input_threads() == 3; })) << "the link, the port and the keyboard";
  EXPECT_EQ(tap_->count("cannot open /dev/uirt0"), 1u);
}

}  // namespace
