// The channel number entry on the main screen's board (channels_testing.h):
// digits through the root's dispatch open the main screen's entry, which
// tunes or scans what was typed after OK or 3,000 ms of silence; the jump
// box's text reaches the list pages (channel_lists_test.cpp).
#include "tvapp/gui/channels/channel_entry.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tvapp/gui/app/gui_keys.h"
#include "tvapp/gui/channels/channels_testing.h"
#include "tvapp/gui/data/gui_data_testing.h"
#include "tvapp/gui/screen/active_app.h"

namespace {

using channelstest::g_answers;
using channelstest::str;
using guidatatest::calls;
using guidatatest::g_mw;

// The digit keys have consecutive codes from 10, so digit(0) is 10 and digit(7) is 17.
constexpr uint16_t digit(int d) { return static_cast<uint16_t>(10 + d); }

// The defaulted comparison lets a test check major and minor in one EXPECT_EQ.
struct Tuned {
  int32_t major, minor;
  bool operator==(const Tuned&) const = default;
};

class ChannelEntryTest : public channelstest::ChannelsBoard {
 protected:
  MainApp::ActiveApp* a_ = nullptr;
  void SetUp() override {
    channelstest::ChannelsBoard::SetUp();
    // A fatal assertion in the base SetUp returns only from that function, so it is checked here
    // before the screen is opened.
    if (HasFatalFailure()) return;
    a_ = open_screen();
    ASSERT_NE(a_, nullptr);
  }
  // The keys, each a pass apart; answers the entry they went to.
  ChannelEntry::ChannelEntry* type(const std::vector<uint16_t>& codes) {
    for (uint16_t c : codes) key(c);
    // Read after the last key, so the answer is useful only while the keys leave the entry open;
    // tests that end with OK look at a_->channelEntry instead.
    return kit_as<ChannelEntry::ChannelEntry>(a_->channelEntry, ChannelEntry::ChannelEntryClass);
  }
  Tuned current() const { return {g_mw.current[0][0], g_mw.current[0][1]}; }
};

// Starts on 10.3 so that reaching 10.1 proves a tune took place.
TEST_F(ChannelEntryTest, OneZeroOkTunesTenOneOnceDirectly) {
  g_mw.current[0][0] = 10;
  g_mw.current[0][1] = 3;
  ChannelEntry::ChannelEntry* e = type({digit(1), digit(0)});
  ASSERT_NE(e, nullptr);
  EXPECT_EQ(e->bounds.x1, 50);
  EXPECT_EQ(e->bounds.y2, 520);
  EXPECT_EQ(str(e->Field->Caption), "10_") << "the typed digits and the field's mark";
  EXPECT_EQ(e->Navigator, a_->navigator);
  key(kKeyEnter);
  EXPECT_EQ(a_->channelEntry, nullptr) << "closed and forgotten";
  EXPECT_EQ(current(), (Tuned{10, 1}));
  EXPECT_EQ(calls("TMW_SetChannel"), 1) << "the first channel of major 10, and no second tune by the navigator";
  EXPECT_EQ(g_answers.scanned.size(), 0u);
  EXPECT_TRUE(g_answers.unfreed.empty());
}

// Each row ends with OK and names the channel, the scans and the number of TMW_SetChannel calls
// expected. As each row starts on 10.1, a tuned value of {10, 1} means that the channel was left
// alone.
TEST_F(ChannelEntryTest, TheTuningDecisionByWhatWasTypedAndWhatTheMapHolds) {
  struct Case {
    const char* name;
    std::vector<uint16_t> keys;
    std::vector<guidatatest::Channel> map;
    std::vector<CmChannelKey> rf;  // what RF channel `rf_number` carries
    // Zero registers no RF answer for the row.
    uint32_t rf_number;
    Tuned tuned;
    std::vector<uint32_t> scanned;
    int set_channel_calls;
  };
  // The rows follow the order of TuneEntered. For 30, the map has no major 30, so the first
  // channel carried on RF 30, 10.3, is tuned. In the empty map row RF 45 does carry 7.1, yet the
  // missing map forces a scan.
  const Case cases[] = {
      {"12 OK: the first channel of major 12, once",
       {digit(1), digit(2), kKeyEnter},
       {{12, 1, "A"}, {12, 2, "B"}},
       {},
       12,
       {12, 1},
       {},
       1},
      {"12. OK: as without the dot",
       {digit(1), digit(2), kKeyDot, kKeyEnter},
       {{12, 1, "A"}, {12, 2, "B"}},
       {},
       12,
       {12, 1},
       {},
       1},
      {"7.3 OK: the navigator tunes 7.3",
       {digit(7), kKeyDot, digit(3), kKeyEnter},
       {{7, 1, "A"}, {7, 3, "B"}},
       {},
       7,
       {7, 3},
       {},
       1},
      {"45 OK, nothing on RF 45: a scan of RF 45",
       {digit(4), digit(5), kKeyEnter},
       {{7, 1, "A"}},
       {},
       45,
       {10, 1},
       {45},
       0},
      {"45 OK, RF 45 carries 7.1 and 7.2: 7.1",
       {digit(4), digit(5), kKeyEnter},
       {{7, 1, "A"}, {7, 2, "B"}},
       {{7, 1}, {7, 2}},
       45,
       {7, 1},
       {},
       1},
      {"30 OK, RF 30 carries one channel: it is tuned",
       {digit(3), digit(0), kKeyEnter},
       {{10, 1, "A"}, {10, 3, "C"}},
       {{10, 3}},
       30,
       {10, 3},
       {},
       1},
      {"an empty map: 45 scans", {digit(4), digit(5), kKeyEnter}, {}, {{7, 1}}, 45, {10, 1}, {45}, 0},
      {"OK alone: nothing", {kKeyEnter}, {{10, 1, "A"}}, {}, 0, {10, 1}, {}, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    guidatatest::set_map(c.map);
    g_mw.current[0][0] = 10;
    g_mw.current[0][1] = 1;
    // The call log adds up across rows, so it is emptied to make the count below that of one row.
    g_mw.calls.clear();
    channelstest::reset();
    // Set after the reset, which could otherwise wipe it.
    if (c.rf_number) g_answers.rf[c.rf_number] = c.rf;
    type(c.keys);
    // OK has to leave no entry open, or the next row's digits would be added to this one's.
    EXPECT_EQ(a_->channelEntry, nullptr);
    EXPECT_EQ(current(), c.tuned);
    EXPECT_EQ(calls("TMW_SetChannel"), c.set_channel_calls);
    EXPECT_EQ(g_answers.scanned, c.scanned);
    EXPECT_TRUE(g_answers.unfreed.empty()) << "the RF channel's array is freed";
  }
}

// Any non-zero answer from the scan call counts as a failure to start; 7 is just one such value,
// and TuneEntered then calls the abort once.
TEST_F(ChannelEntryTest, AScanThatCannotStartIsAborted) {
  g_answers.scan_answer = 7;
  type({digit(9), digit(9), kKeyEnter});
  EXPECT_EQ(g_answers.scanned, std::vector<uint32_t>{99});
  EXPECT_EQ(calls("TMW_AbortSingleChannelScan"), 1);
}

// The second digit comes 2,000 ms after the first. At about 4,900 ms the entry is still open,
// which a time-out counted from the first key would have ended at 3,000; by about 5,100 ms it has
// closed and tuned.
TEST_F(ChannelEntryTest, TheTimeOutCountsThreeSecondsFromTheLastKey) {
  g_mw.current[0][1] = 4;
  ChannelEntry::ChannelEntry* e = type({digit(1)});
  ASSERT_NE(e, nullptr);
  run_ms(2000);
  key(digit(0));
  run_ms(2900);
  EXPECT_EQ(a_->channelEntry, e) << "2.9 s after the last key";
  run_ms(200);
  EXPECT_EQ(a_->channelEntry, nullptr);
  EXPECT_EQ(current(), (Tuned{10, 1})) << "the time-out enters what was typed";
  // A digit after the entry finished opens a new one.
  type({digit(5)});
  EXPECT_NE(a_->channelEntry, nullptr);
}

// Menu is not one of the keys HandleEvent gives to the field, so it reaches the dialog base and
// the box closes without raising OnEntered. The channel therefore stays at 10.4.
TEST_F(ChannelEntryTest, MenuClosesTheEntryWithoutTuningAndOpensTheMenu) {
  g_mw.current[0][1] = 4;
  ASSERT_NE(type({digit(1), digit(0)}), nullptr);
  key(kKeyMenu);
  // OnClose posts OnClosed, so one more pass lets posted work run before the checks.
  kit_pass();
  EXPECT_EQ(a_->channelEntry, nullptr);
  EXPECT_NE(a_->menuSystem, nullptr);
  EXPECT_EQ(current(), (Tuned{10, 4}));
  EXPECT_EQ(calls("TMW_SetChannel"), 0);
}

// Eight digits fit because ChannelEntry::Init raises the box's limit of six. The ninth is neither
// ignored nor appended: it replaces the whole text.
TEST_F(ChannelEntryTest, ANinthDigitStartsTheEntryAgain) {
  ChannelEntry::ChannelEntry* e =
      type({digit(1), digit(2), digit(3), digit(4), digit(5), digit(6), digit(7), digit(8)});
  ASSERT_NE(e, nullptr);
  EXPECT_EQ(str(e->Field->Entry()), "12345678");
  key(digit(9));
  EXPECT_EQ(str(e->Field->Entry()), "9");
}

// "7_" shows that a trailing field mark does no harm, while "_7" gives 0 because reading stops at
// its first character. "999999" reaches 99999 at the fifth digit, is cut to 32767, and is cut
// again after the sixth; the sign is applied only at the end, so the negative limit is -32767.
TEST_F(ChannelEntryTest, ParseNumberReadsASignAndDigitsUpToTheFirstOtherCharacter) {
  struct Case {
    const char* text;
    int32_t value;
  } const cases[] = {{"", 0},      {"12", 12},        {"-7", -7},          {"7_", 7},
                     {"12a4", 12}, {"999999", 32767}, {"-999999", -32767}, {"_7", 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(ChannelEntry::ParseNumber(kit_string_c(c.text)), c.value);
  }
}

}  // namespace
