// The standby agent with the real PSIP and CableCARD agents behind it: the
// order in which the agents go to standby and wake, the remembered source
// (the null source, a media source without a medium), the wake-up channel of
// item 60, a remembered channel that left the map, and the CableCARD's
// homing that holds the re-tune back.
#include "tvapp/TMW/QE/agents/agent_standby.h"

#include <gtest/gtest.h>

#include "tvapp/TMW/QE/agents/agent_pod.h"
#include "tvapp/TMW/QE/agents/agent_profile.h"
#include "tvapp/TMW/QE/agents/agent_psip.h"
#include "tvapp/TMW/QE/testing/engine_agents_testing.h"
#include "tvapp/TMW/QE/testing/qe_testing.h"
#include "tvapp/TMW/ace/tmw_agent_nvs.h"
#include "tvapp/TMW/QE/api/tmw_api_mutex.h"
#include "tvapp/TMW/QE/testing/tmw_api_testing.h"
#include "tvapp/TMW/QE/frame/tmw_event.h"

namespace {

using engine_agents_testing::calls;
using engine_agents_testing::posted;
using engine_agents_testing::Words;
using qetest::recorded;

// The item whose word the tests set as the main path's source before a wake-up and read back after
// it.
constexpr uint32_t kMainSource = 57;
constexpr uint32_t kWakeChannel = 60;

// Each test begins in standby with 10-1 as the current channel, so its first toggle() is a wake-up
// and the second one goes back to standby.
class StandbyAgent : public ::testing::Test {
 protected:
  void SetUp() override {
    steps::clear();
    apitest::reset_settings();
    qetest::standard_board();
    const uint32_t psip = 0x0008;
    // This output has to be in place before psip_agent_init runs, since that is the call that
    // starts PSIP.
    steps::output("PSIP_Initialize", 0, &psip, sizeof psip);
    ASSERT_EQ(psip_agent_init(0x000E), 0);
    ASSERT_EQ(pod_agent_init(0x000E), 0);
    standby_agent_init(0x000E);
    // Drops the calls recorded while the three agents started, so the orders and counts the tests
    // check begin with their own first toggle.
    steps::clear();
    // With type 1 a wake-up goes on to tune a channel; the media test replaces the answer with 9
    // and expects no tune.
    steps::answer("source_agent_get_current_source_type", 1);
    current(10, 1);
  }
  void TearDown() override {
    // The agents end in the reverse order of their start, and the standby word is forgotten last,
    // so that the next test's init starts anew.
    EXPECT_EQ(pod_agent_terminate(), 0);
    EXPECT_EQ(psip_agent_terminate(), 0);
    standby_agent_HostForget();
    steps::clear();
  }
  // Scripts the channel that the engine reports as current; the key is written through the call's
  // argument 1.
  static void current(int32_t major, int32_t minor) {
    const CmChannelKey key{major, minor};
    steps::output("channel_agent_get_current_channel", 1, &key, sizeof key);
  }
  // Holds the API mutex for the whole toggle and releases it on return, so the checks that follow
  // run without it.
  static void toggle() {
    AceMutexGuard lock(tmw_api_mutex());
    standby_agent_standby();
  }
  static int32_t in_standby() {
    // Starts at -1 so that a call which writes nothing cannot pass for either answer.
    int32_t standby = -1;
    standby_agent_is_standby(&standby);
    return standby;
  }
  static void set_pair(uint32_t item, const int32_t pair[2]);
};

void StandbyAgent::set_pair(uint32_t item, const int32_t pair[2]) { nvs_agent_set_item(0x000E, item, pair); }

// One list serves both directions, because waking is expected to run through the agents in the
// same order as going to standby.
const std::vector<std::string> kOrder = {"channel_agent_standby", "streaming_agent_standby",  "PSIP_Standby",
                                         "cc_agent_standby",      "PODM_ReportStandbyStatus", "edm_agent_standby",
                                         "pmcm_agent_standby"};

TEST_F(StandbyAgent, AgentsWakeAndSleepInTheirOrder) {
  EXPECT_EQ(in_standby(), 1) << "the set starts in standby";
  toggle();
  EXPECT_EQ(in_standby(), 0);
  EXPECT_EQ(recorded(kOrder), kOrder);
  // Agents get 0 for waking and 1 for standby, as the pmcm_agent_standby check after the second
  // toggle shows.
  EXPECT_EQ(calls("channel_agent_standby"), (std::vector<Words>{{0}}));
  EXPECT_EQ(calls("channel_agent_tune"), (std::vector<Words>{{0, 10, 1, 0, 1}})) << "the re-tune at once";
  steps::clear();
  toggle();
  EXPECT_EQ(in_standby(), 1);
  EXPECT_EQ(recorded(kOrder), kOrder);
  EXPECT_EQ(calls("pmcm_agent_standby"), (std::vector<Words>{{1}}));
  EXPECT_EQ(calls("qe_new_transaction_id"), (std::vector<Words>{{0}}));
  EXPECT_EQ(calls("Ace_NvmFlush").size(), 1u);
}

TEST_F(StandbyAgent, AFailingAgentStopsTheStandbyAndTheSetStaysAwake) {
  // Wakes the set first, so that the scripted failure hits the way into standby.
  toggle();
  qetest::Reports reports;
  steps::answer_once("edm_agent_standby", 5);
  toggle();
  EXPECT_EQ(in_standby(), 0);
  EXPECT_EQ(reports.count("edm_agent_standby(1)"), 1u);
  // The composition agent comes after the event database in kOrder, so the failure keeps its call
  // with 1 from being made.
  EXPECT_EQ(calls("pmcm_agent_standby"), (std::vector<Words>{{0}})) << "only the wake-up's";
}

TEST_F(StandbyAgent, TheNullSourceWakesOnTheFirstTuner) {
  apitest::set_word(kMainSource, PROFILE_NULL_SOURCE);
  toggle();
  EXPECT_EQ(apitest::word(kMainSource), profile_agent_get_tuner_source());
}

TEST_F(StandbyAgent, AMediaSourceWithoutAMediumIsNotAcquired) {
  const int32_t media = profile_agent_get_media_source();
  apitest::set_word(kMainSource, media);
  steps::answer("source_agent_get_current_source_type", 9);
  toggle();
  const auto reports = posted(TMW_EVENT_SOURCE_NOT_ACQUIRED);
  ASSERT_EQ(reports.size(), 1u);
  // Words 3 to 5 of the posted event are the path, the source and the reason, here path 0, the
  // media source and 5.
  EXPECT_EQ((Words{reports[0][3], reports[0][4], reports[0][5]}), (Words{0, static_cast<uint32_t>(media), 5}));
  EXPECT_TRUE(calls("channel_agent_tune").empty());
  EXPECT_EQ(calls("BCM_MutePicture").size(), 1u);
}

TEST_F(StandbyAgent, TheWakeUpChannelIsTunedOnceAndCleared) {
  const int32_t wake[2] = {10, 3};
  set_pair(kWakeChannel, wake);
  const int32_t member = 1;
  steps::output("channel_agent_get_favorite_mask", 4, &member, sizeof member);
  toggle();
  EXPECT_EQ(calls("channel_agent_set_current_channel"), (std::vector<Words>{{0, 10, 3}}));
  EXPECT_EQ(calls("channel_agent_tune"), (std::vector<Words>{{0, 10, 3, 0, 1}}));
  int32_t cleared[2] = {};
  apitest::read_item(kWakeChannel, cleared);
  // A pair of -2 marks the item as used up, which is what makes the wake-up channel count only
  // once.
  EXPECT_EQ(cleared[0], -2);
  EXPECT_EQ(cleared[1], -2);
  const uint32_t before = static_cast<uint32_t>(calls("channel_agent_tune").size());
  // Into standby and awake again: the second wake-up finds the cleared item and so falls back to
  // 10-1, which SetUp still scripts as current.
  toggle();
  toggle();
  const auto tunes = calls("channel_agent_tune");
  ASSERT_EQ(tunes.size(), before + 1u);
  EXPECT_EQ(tunes.back(), (Words{0, 10, 1, 0, 1})) << "then the current channel";
}

TEST_F(StandbyAgent, AChannelNoLongerInTheMapTunesTheMapsFirst) {
  // Only the first tune fails, so the one for 10-1 is refused and the second, for the map's first
  // channel 10-4, goes through.
  steps::answer_once("channel_agent_tune", 26);
  steps::answer("channel_agent_get_first_channel", 1);
  const CmChannelKey first{10, 4};
  steps::output("channel_agent_get_first_channel", 1, &first, sizeof first);
  toggle();
  EXPECT_EQ(calls("channel_agent_tune"), (std::vector<Words>{{0, 10, 1, 0, 1}, {0, 10, 4, 0, 1}}));
}

TEST_F(StandbyAgent, HomingUnderWayHoldsTheReTuneBack) {
  apitest::set_word(21, 1);  // a card is present
  ASSERT_EQ(pod_agent_homing_response(0), 0);
  toggle();
  // The standby word changes to awake only with the re-tune, so a wake-up that homing holds back
  // still answers 1.
  EXPECT_EQ(in_standby(), 1) << "awake, but waiting for the re-tune";
  EXPECT_TRUE(calls("channel_agent_tune").empty());
  EXPECT_EQ(standby_agent_retune(0), 0);
  EXPECT_EQ(in_standby(), 0);
  EXPECT_EQ(calls("channel_agent_tune").size(), 1u);
  EXPECT_EQ(standby_agent_retune(0), 0) << "awake: nothing";
  EXPECT_EQ(calls("channel_agent_tune").size(), 1u);
}

}  // namespace
