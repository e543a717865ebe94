// The caption agent over the caption module's recorded stand-ins
// (ADCC/adcc_steps_testing.h): instances, decoding per tune, render and
// display modes, services and style items, the line-21 rating verdict and
// its conversion, the line-21 time of day and the analogue programme
// record. The other agents, board control and the clock's entry are
// recorded stand-ins (link-time wrappers, QE/testing/cc_agent_surroundings_testing.cpp
// and QE/testing/psip_ratings_testing.h); the rating tables are the PSIP agent's
// own; the settings block is in memory.
#include <gtest/gtest.h>

#include <ctime>
#include <cstring>
#include <vector>

#include "platform/steps/step_journal.h"
#include "platform/steps/step_outputs.h"
#include "platform/testing/standin.h"
#include "tvapp/BCM/base/bcm_records.h"
#include "tvapp/TMW/ADCC/adcc.h"
#include "tvapp/TMW/ADCC/adcc_steps_testing.h"
#include "tvapp/TMW/CM/cm.h"
#include "tvapp/TMW/QE/agents/agent_cc.h"
#include "tvapp/TMW/QE/agents/agent_psip.h"
#include "tvapp/TMW/QE/testing/psip_ratings_testing.h"
#include "tvapp/TMW/ace/tmw_agent_nvs.h"
#include "tvapp/TMW/QE/testing/tmw_api_testing.h"
#include "tvapp/TMW/QE/api/tmw_api_types.h"
#include "tvapp/TMW/QE/frame/tmw_time.h"
#include "tvapp/chiplib/os/os_memory.h"

namespace {

// Gives the words of the newest journal entry of that name, so an earlier call of the same step is
// hidden by a later one. A step with no entry gives an empty vector, which makes a comparison with
// the expected words fail.
std::vector<uint32_t> words_of(const char* name) {
  steps::Entry e{};
  if (!steps::last(name, &e)) return {};
  return std::vector<uint32_t>(e.words, e.words + e.count);
}

template <typename T>
void out(const char* name, uint32_t word, T value) {
  steps::output(name, word, &value, sizeof value);
}

class CaptionAgent : public ::testing::Test {
 protected:
  // The settings words must be in place before cc_agent_init, because start-up already reads them
  // and sends them to the module. The empty programme replaces one that an earlier test may have
  // set.
  void SetUp() override {
    ratingstest::reset();
    adcctest::set_program({});
    apitest::set_word(31, 2);  // edge style 2
    apitest::set_word(26, 3);
    apitest::set_word(25, 1);
    ASSERT_EQ(cc_agent_init(0x000E), 0);
  }
  void TearDown() override { cc_agent_terminate(); }

  // Engine event 1 for the path's transaction.
  void rating_event(uint32_t word) {
    const uint32_t payload[2] = {0x77, word};
    ASSERT_EQ(cc_agent_event_handler(0, 1, sizeof payload, payload), 0);
  }
  // Sends one rating and returns the allowed word handed to channel_agent_rating. Exactly one new
  // report is required, since otherwise the words read back could belong to an earlier event. The
  // result -1 matches neither 0 nor 1. EXPECT is used because gtest's ASSERT macros need a
  // function returning void.
  int32_t verdict(uint32_t word) {
    const uint64_t before = steps::count("channel_agent_rating");
    rating_event(word);
    EXPECT_EQ(steps::count("channel_agent_rating"), before + 1) << std::hex << word;
    const auto w = words_of("channel_agent_rating");
    return w.size() == 2 ? static_cast<int32_t>(w[1]) : -1;
  }
};

TEST_F(CaptionAgent, StartUpOpensAnInstancePerPathAndRestoresTheSettings) {
  steps::Entry e[64];
  // The journal is copied before anything else runs, so both loops over e look at the calls made
  // by start-up in SetUp.
  const size_t n = steps::entries(e, 64);
  std::vector<std::vector<uint32_t>> inits;
  for (size_t i = 0; i < n; ++i) {
    if (std::strcmp(e[i].name, "ADCC_Initialize") == 0) inits.emplace_back(e[i].words, e[i].words + 7);
  }
  ASSERT_EQ(inits.size(), 2u);
  // The two instances are opened with the same words except the fourth and fifth, which are 0 and
  // 1 for the main path and 1 and 0 for the second.
  EXPECT_EQ(inits[0], (std::vector<uint32_t>{0, 1, 0, 0, 1, 1, 0}));
  EXPECT_EQ(inits[1], (std::vector<uint32_t>{0, 1, 0, 1, 0, 1, 0}));
  // These handles identify the path in the other tests: 0x0009 in a recorded call means path 0,
  // 0x0109 means path 1.
  EXPECT_EQ(cc_agent_get_handle(0), 0x0009u);
  EXPECT_EQ(cc_agent_get_handle(1), 0x0109u);
  EXPECT_EQ(cc_agent_get_handle(2), 0u);
  int32_t path = -1;
  EXPECT_EQ(cc_agent_handle_to_path(0x0109, &path), 0);
  EXPECT_EQ(path, 1);
  EXPECT_EQ(cc_agent_handle_to_path(0x0209, &path), 4);
  EXPECT_EQ(words_of("ADCC_SetCaptionAspectRatio"), std::vector<uint32_t>{3}) << "a 16:9 panel";

  // The style items of the settings: item 31 holds edge style 2, sent as 1.
  bool edge = false;
  for (size_t i = 0; i < n; ++i) {
    if (std::strcmp(e[i].name, "ADCC_SetUserPreferences") == 0 && e[i].words[0] == 6) {
      edge = true;
      EXPECT_EQ(e[i].words[1], 1u);
    }
  }
  EXPECT_TRUE(edge);
  // Both instances get their services from items 26 and 25.
  EXPECT_EQ(words_of("ADCC_SetActiveService"), (std::vector<uint32_t>{0x0109, 0, 1, 0}));

  // A 4:3 panel.
  cc_agent_terminate();
  // The agent is ended first and the output configuration scripted before the new init, because
  // the aspect-ratio code is sent during start-up. TearDown then ends this second run.
  BcmOutputConfig config{};
  config.AspectRatio = 2;
  steps::output("BCM_GetOutputConfig", 1, &config, sizeof config);
  ASSERT_EQ(cc_agent_init(0x000E), 0);
  EXPECT_EQ(words_of("ADCC_SetCaptionAspectRatio"), std::vector<uint32_t>{2});
}

// Wanting captions and showing them are separate: cc_agent_set_render_state gives the wish, while
// the display mode and the mute state decide whether the module is told to draw.
TEST_F(CaptionAgent, DisplayModeTwoShowsCaptionsOnlyWhileMuted) {
  ASSERT_EQ(cc_agent_update_render_state(0, 2), 0);
  const uint64_t sets = steps::count("ADCC_SetRenderState");
  ASSERT_EQ(cc_agent_set_render_state(0, 1), 0);
  EXPECT_EQ(steps::count("ADCC_SetRenderState"), sets) << "not shown while the sound plays";

  out("streaming_agent_get_mute_state", 0, int32_t{1});
  ASSERT_EQ(cc_agent_update_render_state(0, 2), 0);
  EXPECT_EQ(words_of("ADCC_SetRenderState"), (std::vector<uint32_t>{0x0009, 1})) << "muted: shown";

  out("streaming_agent_get_mute_state", 0, int32_t{0});
  // From here on the module's reported render state is scripted to the opposite of the expected
  // one before each update, so that the expected ADCC_SetRenderState call is a real change.
  out("ADCC_GetRenderState", 1, uint32_t{1});
  ASSERT_EQ(cc_agent_update_render_state(0, 2), 0);
  EXPECT_EQ(words_of("ADCC_SetRenderState"), (std::vector<uint32_t>{0x0009, 0})) << "un-muted: hidden";

  // Mode 1 shows the wanted state, mode 0 hides it; another mode answers 76.
  out("ADCC_GetRenderState", 1, uint32_t{0});
  ASSERT_EQ(cc_agent_update_render_state(0, 1), 0);
  EXPECT_EQ(words_of("ADCC_SetRenderState"), (std::vector<uint32_t>{0x0009, 1}));
  out("ADCC_GetRenderState", 1, uint32_t{1});
  ASSERT_EQ(cc_agent_update_render_state(0, 0), 0);
  EXPECT_EQ(words_of("ADCC_SetRenderState"), (std::vector<uint32_t>{0x0009, 0}));
  EXPECT_EQ(cc_agent_update_render_state(0, 3), 76);

  // While the caption menu's sample is shown, the main path's captions stay off.
  out("ADCC_GetSampleTextDisplayStatus", 1, uint32_t{1});
  // One request that goes through adds two ADCC_Set708RenderState calls. Two requests are made, so
  // a rise of two means that the request to show captions ended early, although it still returned
  // 0.
  const uint64_t restores = steps::count("ADCC_Set708RenderState");
  EXPECT_EQ(cc_agent_set_render_state(0, 0), 0);
  EXPECT_EQ(cc_agent_set_render_state(0, 1), 0);
  EXPECT_EQ(steps::count("ADCC_Set708RenderState"), restores + 2) << "only the switch-off went on";
}

TEST_F(CaptionAgent, StyleItemsAreSentAndReadInTheModulesValues) {
  // Item 6 is renumbered for the module, so value 0 goes out as 3 and 2 as 1, and the unlisted
  // value 9 becomes -1. In the other items particular values turn into -1, such as 4 for item 0 or
  // 0xFF000000 for items 1 and 13. The remaining rows pass through unchanged.
  struct Set {
    uint32_t item;
    int32_t value, sent;
  };
  // clang-format off
  const Set sets[] = {{6, 0, 3},  {6, 1, 4},  {6, 2, 1},  {6, 3, 2},  {6, 4, 6},    {6, 5, 5},
                      {6, 6, 7},  {6, 9, -1}, {0, 4, -1}, {2, 2, 2},  {1, static_cast<int32_t>(0xFF000000u), -1},
                      {5, 3, -1}, {12, 6, -1}, {13, static_cast<int32_t>(0xFF000000u), -1}, {3, 4, 4}, {15, 4, 4}};
  // clang-format on
  for (const Set& s : sets) {
    ASSERT_EQ(cc_agent_set_user_preferences(s.item, s.value), 0);
    EXPECT_EQ(words_of("ADCC_SetUserPreferences"), (std::vector<uint32_t>{s.item, static_cast<uint32_t>(s.sent)}))
        << "item " << s.item << " value " << s.value;
  }
  // Reading does not undo the renumbering of item 6: setting 0 sends 3, but a 3 from the module is
  // answered as 3. Just -1 is translated, to a value that depends on the item, and for items 4 and
  // 13 it stays -1.
  struct Get {
    uint32_t item;
    int32_t module, answer;
  };
  // clang-format off
  const Get gets[] = {{0, -1, 4}, {7, -1, static_cast<int32_t>(0xFF000000u)}, {5, -1, 3}, {6, -1, 7},
                      {12, -1, 6}, {13, -1, -1}, {4, -1, -1}, {6, 3, 3}};
  // clang-format on
  for (const Get& g : gets) {
    out("ADCC_GetUserPreferences", 1, g.module);
    // No expected answer is 0, so a call that leaves the value unwritten fails the comparison.
    int32_t value = 0;
    ASSERT_EQ(cc_agent_get_user_preferences(g.item, &value), 0);
    EXPECT_EQ(value, g.answer) << "item " << g.item;
  }
}

TEST_F(CaptionAgent, LineTwentyOneRatingsAreJudgedByTheRatingTables) {
  // These four calls block single ratings in the PSIP agent's tables. Their numbers are the API's,
  // not line-21 levels: R is 5 here but level 4 in a line-21 word, and TV-14 is 4 here but level 5
  // there.
  ASSERT_EQ(psip_agent_set_us_movie_rating(5, 1, 0), 0);                // R
  ASSERT_EQ(psip_agent_set_us_tv_youth_rating(2, 0x1000000, 1, 0), 0);  // TV-Y7 FV
  ASSERT_EQ(psip_agent_set_us_tv_rating(4, 0x10000, 1, 0), 0);          // TV-14 V
  ASSERT_EQ(psip_agent_set_canada_level(0, 4, 1, 0), 0);                // English 14+
  steps::answer("source_agent_get_current_source_type", 1);
  out("source_agent_is_current_source_analog", 1, int32_t{1});
  // Packs a line-21 rating word: system from bit 16, level from bit 8, flags below. TV-Y7 with FV
  // is word(2, 2, 0x2), which is 0x020202.
  auto word = [](uint32_t system, uint32_t level, uint32_t flags) { return system << 16 | level << 8 | flags; };
  struct Case {
    const char* what;
    uint32_t word;
    int32_t allowed;
  };
  const Case cases[] = {
      {"movie level 4 is R", word(1, 4, 0), 0},
      {"movie level 3 is PG-13", word(1, 3, 0), 1},
      {"movie level 7 counts as unrated", word(1, 7, 0), 1},
      {"TV-Y7 with FV", word(2, 2, 0x2), 0},
      {"TV-Y7 without FV", word(2, 2, 0), 1},
      {"TV-14 (level 5) with V", word(2, 5, 0x1), 0},
      {"TV-14 with L only", word(2, 5, 0x8), 1},
      {"Canadian English level 4", word(3, 4, 0), 0},
      {"Canadian French level 4", word(4, 4, 0), 1},
      {"an unknown rating system blocks", word(9, 1, 0), 0},
      {"no rating, unrated allowed", 0, 1},
  };
  for (const Case& c : cases) EXPECT_EQ(verdict(c.word), c.allowed) << c.what;

  // With unrated programmes blocked, both the empty word and a TV word of level 0 must change to
  // 0. The case table above ran with the block off, where the empty word was allowed.
  ASSERT_EQ(psip_agent_set_unrated_block(1), 0);
  EXPECT_EQ(verdict(0), 0) << "a word of 0 follows the unrated block";
  EXPECT_EQ(verdict(word(2, 0, 0)), 0) << "US TV level 0 is unrated";

  // Media sources are always allowed; a stop forgets the programme's rating.
  steps::answer("source_agent_get_current_source_type", 5);
  // The same word was blocked on the tuner in the table above, so the changed source type alone
  // accounts for the 1.
  EXPECT_EQ(verdict(word(9, 1, 0)), 1);
  // Both start at 1 so that the zeros below must have been written. System 9 converts to no rating
  // in either word.
  uint32_t us = 1, ca = 1;
  cc_agent_get_analog_rating(0, &us, &ca);
  EXPECT_EQ(us, 0u);
  EXPECT_EQ(ca, 0u);
  steps::answer("source_agent_get_current_source_type", 1);
  rating_event(word(1, 3, 0));
  cc_agent_get_analog_rating(0, &us, &ca);
  // Movie level 3 is kept as 4, the API's number for it. This shows that a rating was held before
  // the stop, so the 0 after it means something.
  EXPECT_EQ(us, 4u);
  ASSERT_EQ(cc_agent_stop(0), 0);
  cc_agent_get_analog_rating(0, &us, &ca);
  EXPECT_EQ(us, 0u);

  // An event of no current transaction is dropped.
  steps::answer("channel_agent_path_of_transaction", -1);
  const uint64_t before = steps::count("channel_agent_rating");
  // This word would be blocked if it were judged. The event handler still answers 0 for a dropped
  // event, so only the unchanged count shows that nothing was reported.
  rating_event(word(9, 1, 0));
  EXPECT_EQ(steps::count("channel_agent_rating"), before);
}

// On a digital channel the line-21 rating is a fallback: it is judged and passed to
// edm_agent_update_xds_ratings only when the current event has no rating of its own.
TEST_F(CaptionAgent, OnADigitalChannelTheBroadcastsRatingHolds) {
  steps::answer("source_agent_get_current_source_type", 1);
  out("source_agent_is_current_source_analog", 1, int32_t{0});
  const CmChannelKey key{10, 1};
  steps::output("channel_agent_get_current_channel", 1, &key, sizeof key);
  steps::answer("qe_get_current_transaction_id", 5);

  // The 5 must equal the scripted current transaction id above, as the ratings are looked up under
  // it.
  ratingstest::script_ratings(5, {{1, 0, 3}});
  const uint64_t before = steps::count("channel_agent_rating");
  rating_event(2 << 16 | 6 << 8);
  EXPECT_EQ(steps::count("channel_agent_rating"), before) << "the event carries a rating";
  EXPECT_EQ(steps::count("edm_agent_update_xds_ratings"), 0u);

  ratingstest::script_ratings(5, {});
  rating_event(2 << 16 | 6 << 8);
  EXPECT_EQ(steps::count("channel_agent_rating"), before + 1);
  // The update carries the channel key 10, 1 and the line-21 word as received, 0x020600, not the
  // converted API words.
  EXPECT_EQ(words_of("edm_agent_update_xds_ratings"), (std::vector<uint32_t>{0, 10, 1, 2 << 16 | 6 << 8}));
}

// TV-Y7 with FV gives 528, which is 2 << 8 plus 0x10. Canadian ratings share one byte: English
// level 6 gives 246 (0xF6, level in the low half) and French level 5 gives 95 (0x5F, level in the
// high half). Levels past the end of a system, such as movie 8 or Canadian English 7, give 0 in
// both words.
TEST_F(CaptionAgent, RatingWordsConvertForTheApi) {
  auto word = [](uint32_t system, uint32_t level, uint32_t flags) { return system << 16 | level << 8 | flags; };
  struct Case {
    uint32_t word, us, canadian;
  };
  const Case cases[] = {
      {0, 0, 0},
      {word(2, 2, 0x2), 528, 0},
      {word(2, 2, 0), 512, 0},
      {word(2, 1, 0), 256, 0},
      {word(2, 0, 0), 0x10000000, 0},
      {word(2, 5, 0x1D), 0x41110000 | 0x1000, 0},  // V, S, L, D
      {word(2, 7, 0), 0, 0},
      {word(1, 3, 0), 4, 0},
      {word(1, 8, 0), 0, 0},
      {word(3, 6, 0), 0, 246},
      {word(3, 7, 0), 0, 0},
      {word(4, 5, 0), 0, 95},
      {word(9, 1, 0), 0, 0},
  };
  for (const Case& c : cases) {
    uint32_t us = 1, ca = 1;
    cc_agent_convert_rating(c.word, &us, &ca);
    EXPECT_EQ(us, c.us) << std::hex << c.word;
    EXPECT_EQ(ca, c.canadian) << std::hex << c.word;
  }
  // Bits foreign to the word's level are removed: 0x215 loses its 5 and becomes 0x210, and
  // 0x20000300 loses the 0x300. Words that already fit, such as 0x305 or 0x60000001, must come
  // back unchanged.
  struct Mask {
    uint32_t in, out;
  };
  const Mask masks[] = {{0x60000001, 0x60000001}, {0x00000215, 0x00000210}, {0x00000103, 0x00000100},
                        {0x00000007, 0x00000007}, {0x00000305, 0x00000305}, {0x20000300, 0x20000000},
                        {0x40101234, 0x40101000}, {0x51111234, 0x50111000}};
  for (const Mask& m : masks) EXPECT_EQ(tmw_normalize_xds_rating(m.in), m.out) << std::hex << m.in;
}

TEST_F(CaptionAgent, LineTwentyOneTimeReachesTheClockOnAnAnalogueTuner) {
  steps::answer("source_agent_get_current_source_type", 1);
  out("source_agent_is_current_source_analog", 1, int32_t{1});
  // 2019-03-17 10:48 UTC, a Sunday; bit 5 of the hour byte set.
  uint8_t payload[12] = {0x77, 0, 0, 0, 48, 10 | 0x20, 17, 3, 0, 29, 0, 0};
  // The time fields start at byte 4, after the transaction: minute, hour, day and month. The hour
  // byte is 42 and must be masked to 10. Byte 9 counts years from 1990, so 29 means 2019.
  ASSERT_EQ(cc_agent_event_handler(0, 4, sizeof payload, payload), 0);
  struct tm t{};
  t.tm_year = 119;
  t.tm_mon = 2;
  t.tm_mday = 17;
  t.tm_hour = 10;
  t.tm_min = 48;
  // The clock takes seconds since the GPS epoch, 6 January 1980, which is 315964800 in Unix time.
  // timegm reads the fields as UTC, so the result does not depend on the machine's time zone. No
  // leap seconds are added.
  const uint32_t gps = static_cast<uint32_t>(timegm(&t) - 315964800);
  EXPECT_EQ(words_of("tmw_set_system_time"), (std::vector<uint32_t>{gps, 0, 0}));
  EXPECT_EQ(tmw_get_time_request(), 1u);

  // Not from a digital channel, nor from another input.
  const uint64_t before = steps::count("tmw_set_system_time");
  // Each of the two refusals changes one condition and keeps the other valid, so both the analogue
  // check and the source type check are tested on their own.
  out("source_agent_is_current_source_analog", 1, int32_t{0});
  ASSERT_EQ(cc_agent_event_handler(0, 4, sizeof payload, payload), 0);
  out("source_agent_is_current_source_analog", 1, int32_t{1});
  steps::answer("source_agent_get_current_source_type", 2);
  ASSERT_EQ(cc_agent_event_handler(0, 4, sizeof payload, payload), 0);
  EXPECT_EQ(steps::count("tmw_set_system_time"), before);
}

TEST_F(CaptionAgent, DecodingFollowsThePathsSource) {
  steps::answer("qe_get_current_transaction_id", 0x31);
  // Source type 3 is configured as analogue even though the analogue answer is 0. On type 1 that
  // answer decides the flag, and an analogue instance of 0 leaves the flag at 1 but turns enable
  // off. Type 5 gets no configuration call at all.
  struct Case {
    int32_t type, analog, instance;
    bool configured;
    uint32_t analog_flag, enable;
  };
  // clang-format off
  const Case cases[] = {{1, 1, 1, true, 1, 1}, {1, 0, 1, true, 0, 0}, {1, 1, 0, true, 1, 0},
                        {3, 0, 1, true, 1, 1}, {5, 0, 1, false, 0, 0}};
  // clang-format on
  for (const Case& c : cases) {
    steps::answer("source_agent_get_current_source_type", c.type);
    out("source_agent_is_current_source_analog", 1, c.analog);
    out("streaming_agent_get_analog_instance", 1, c.instance);
    const uint64_t before = steps::count("ADCC_SetDecodeConfig");
    ASSERT_EQ(cc_agent_start(1), 0);
    // This must stop the test on failure: words_of returns the last recorded call, so after a
    // missing one the check below would compare the words of an earlier case.
    ASSERT_EQ(steps::count("ADCC_SetDecodeConfig"), before + (c.configured ? 1 : 0)) << "type " << c.type;
    if (c.configured) {
      EXPECT_EQ(words_of("ADCC_SetDecodeConfig"), (std::vector<uint32_t>{0x0109, 0x31, c.analog_flag, c.enable, 0}))
          << "type " << c.type;
    }
  }

  // Standby stops the second path first when dual view is on.
  steps::answer("streaming_agent_is_pip_active", 1);
  ASSERT_EQ(cc_agent_standby(1), 0);
  std::vector<steps::Entry> e(steps::kMaxEntries);
  e.resize(steps::entries(e.data(), e.size()));
  std::vector<uint32_t> stops;
  for (const steps::Entry& x : e) {
    // Stops recorded before the latest dual-view query are thrown away, leaving those made by the
    // standby itself. This relies on the agent asking about dual view before it stops any path.
    if (std::strcmp(x.name, "streaming_agent_is_pip_active") == 0) stops.clear();
    if (std::strcmp(x.name, "ADCC_StopDecode") == 0) stops.push_back(x.words[0]);
  }
  EXPECT_EQ(stops, (std::vector<uint32_t>{0x0109, 0x0009}));

  // Events 8 and 47 go to the path's instance.
  const uint32_t properties[8] = {720, 480};
  ASSERT_EQ(cc_agent_event_handler(1, 8, sizeof properties, properties), 0);
  EXPECT_EQ(words_of("ADCC_SetVideoProperties")[0], 0x0109u);
  ASSERT_EQ(cc_agent_event_handler(0, 47, sizeof properties, properties), 0);
  EXPECT_EQ(words_of("ADCC_SetCaptionDescriptors")[0], 0x0009u);
}

TEST_F(CaptionAgent, ServicesAreSelectedAndStored) {
  ASSERT_EQ(APP_CC_SERVICE_SET(0, 1, 4, 1), 0);
  EXPECT_EQ(words_of("ADCC_SetActiveService"), (std::vector<uint32_t>{0x0009, 1, 4, 1}));
  EXPECT_EQ(apitest::word(26), 4);
  const uint64_t before = steps::count("ADCC_SetActiveService");
  // Service 64 is still written to item 25, so the choice of no service survives in the settings
  // while the module receives no call.
  ASSERT_EQ(APP_CC_SERVICE_SET(0, 0, 64, 1), 0);
  EXPECT_EQ(steps::count("ADCC_SetActiveService"), before) << "64 selects none";
  EXPECT_EQ(apitest::word(25), 64);
  uint32_t service = 0;
  ASSERT_EQ(APP_CC_SERVICE_GET(0, 1, &service, 1), 0);
  EXPECT_EQ(service, 4u);
  // The module reports 2 while item 26 holds 4, so the two reads show which source the stored
  // argument picks.
  out("ADCC_GetActiveService", 2, uint32_t{2});
  ASSERT_EQ(APP_CC_SERVICE_GET(0, 1, &service, 0), 0);
  EXPECT_EQ(service, 2u);
  // A non-zero answer from the blocked check is returned to the caller as it is.
  steps::answer("channel_agent_is_blocked", 9);
  EXPECT_EQ(APP_CC_SERVICE_SET(0, 1, 4, 0), 9);

  struct Mode {
    uint32_t module;
    int32_t result;
    uint32_t mode;
  };
  // 2 (the module chooses the services) comes through; another value is refused.
  for (const Mode& m : {Mode{0, 0, 0}, Mode{1, 0, 1}, Mode{2, 0, 2}, Mode{3, 15, 0}}) {
    out("ADCC_GetCurrentRenderState", 1, m.module);
    // The 9 is no valid mode, so a success that leaves the output unwritten is caught. For the
    // refused value just the result is checked.
    uint32_t mode = 9;
    EXPECT_EQ(cc_agent_get_current_decode_mode(0, &mode), m.result);
    if (m.result == 0) {
      EXPECT_EQ(mode, m.mode);
    }
  }
  ASSERT_EQ(cc_agent_set_decode_mode(1, 5), 0);
  EXPECT_EQ(words_of("ADCC_Set708RenderState"), (std::vector<uint32_t>{0x0109, 0}));
}

// The start fields are copied as they are, so month 7 stays 7 in tm_mon. The length of 1 hour 15
// minutes becomes 75 * 60 = 4500 seconds.
TEST_F(CaptionAgent, TheAnalogueProgrammeRecordIsOneBlock) {
  ADCC_PROGRAM_INFO g_program{};
  g_program.start_minute = 30;
  g_program.start_hour = 20;
  g_program.start_day = 4;
  g_program.start_month = 7;
  g_program.length_minutes = 15;
  g_program.length_hours = 1;
  std::strcpy(g_program.title, "News");
  std::strcpy(g_program.description[0], "Line one. ");
  std::strcpy(g_program.description[1], "Line two.");
  std::strcpy(g_program.description[3], "after an empty line");
  g_program.rating = 2 << 16 | 2 << 8 | 0x2;
  g_program.captions = 1;
  adcctest::set_program(g_program);
  TMW_EVENT_INFO* info = nullptr;
  ASSERT_EQ(cc_agent_get_current_event_info(0, &info), 0);
  ASSERT_NE(info, nullptr);
  EXPECT_EQ(info->StartTime.tm_min, 30);
  EXPECT_EQ(info->StartTime.tm_hour, 20);
  EXPECT_EQ(info->StartTime.tm_mday, 4);
  EXPECT_EQ(info->StartTime.tm_mon, 7);
  EXPECT_EQ(info->Duration, 4500u);
  ASSERT_NE(info->Title, nullptr);
  EXPECT_EQ(std::string(info->Title, info->TitleLength), "News");
  EXPECT_STREQ(info->Description, "Line one. Line two.");
  EXPECT_EQ(info->DescriptionLength, 19);
  EXPECT_EQ(info->Rating1, 528u);
  EXPECT_EQ(info->Rating2, 0u);
  EXPECT_EQ(info->HasCaptions, 1u);
  // One call releases the record together with its title and description, so none of the three may
  // be read afterwards. It has to come before the next request, which overwrites the pointer.
  VyrCore_MemFree(info);

  adcctest::set_program({});
  ASSERT_EQ(cc_agent_get_current_event_info(0, &info), 0);
  EXPECT_EQ(info->Title, nullptr);
  EXPECT_EQ(info->Description, nullptr);
  VyrCore_MemFree(info);
  steps::answer("ADCC_GetCurrentEventInfo", 3);
  EXPECT_EQ(cc_agent_get_current_event_info(0, &info), 3);
}

// The sample is shown again with the row the module reports, 12, even though source type 5 starts
// no decoding.
TEST_F(CaptionAgent, TheSampleTextComesBackAfterATuneAndFailuresAreReturned) {
  out("ADCC_GetSampleTextDisplayStatus", 1, uint32_t{1});
  out("ADCC_GetSampleTextRowNum", 1, uint32_t{12});
  steps::answer("source_agent_get_current_source_type", 5);
  ASSERT_EQ(cc_agent_start(0), 0);
  EXPECT_EQ(words_of("ADCC_ShowSampleText"), (std::vector<uint32_t>{0x0009, 1, 12}));

  ASSERT_EQ(cc_agent_show_expletives(1), 0);
  // The expletives setting carries no handle, so it applies to the module and not to one path.
  EXPECT_EQ(words_of("ADCC_ShowExpletives"), std::vector<uint32_t>{1});
  steps::answer("ADCC_ShowExpletives", 21);
  EXPECT_EQ(cc_agent_show_expletives(0), 21);

  // The first failing instance's result; every handle is given up.
  steps::answer_once("ADCC_Terminate", 8);
  EXPECT_EQ(cc_agent_terminate(), 8);
  EXPECT_EQ(steps::count("ADCC_Terminate"), 2u);
  EXPECT_EQ(cc_agent_get_handle(0), 0u);
  EXPECT_EQ(cc_agent_get_handle(1), 0u);
}

}  // namespace
