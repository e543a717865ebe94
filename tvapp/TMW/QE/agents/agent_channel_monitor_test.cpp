// The signal monitor of the main path on the manual clock: the PC input
// without signal switches the backlight off after 10 s and asks for standby
// (reason 4) once after 60 s, a key restarts both times; a check of a
// locked digital channel sets its acquisition facts and starts the stream;
// a path re-tuned since the request stops polling; a scanning path drops
// requests.
#include <gtest/gtest.h>

#include "platform/board/board_clock.h"
#include "platform/clock/clock.h"
#include "tvapp/TMW/QE/agents/agent_channel.h"
#include "tvapp/TMW/QE/testing/engine_agents_testing.h"
#include "tvapp/TMW/QE/testing/qe_testing.h"
#include "tvapp/TMW/QE/testing/tmw_api_testing.h"

namespace {

using engine_agents_testing::calls;
using engine_agents_testing::Words;
using qetest::eventually;

constexpr uint64_t kMs = 1000000;
constexpr int32_t kTypeTuner = 1;
constexpr int32_t kTypePc = 6;

class SignalMonitor : public ::testing::Test {
 protected:
  void SetUp() override {
    steps::clear();
    engine_agents_testing::set_backlight(1);
    const int32_t source = 5;
    steps::output("source_agent_get_current_source", 1, &source, sizeof source);
    steps::answer("qe_get_current_transaction_id", 7);
    const uint32_t dpms = 1;
    steps::output("BCM_GetDPMS", 0, &dpms, sizeof dpms);
    steps::answer("BCM_GetProperty", 1);  // the timer properties are unset: 10 s and 60 s
    const int32_t analog = 1;
    steps::output("source_agent_is_current_source_analog", 1, &analog, sizeof analog);
    channel_agent_monitor_reset_paths();
    pc::advance(1000 * kMs);  // an activity time of 0 means none: the set has run a while
    ASSERT_EQ(channel_agent_monitor_start(0), 0);
  }
  void TearDown() override {
    channel_agent_monitor_end(0);
    steps::clear();
  }
  static void source_type(int32_t type) { steps::answer("source_agent_get_current_source_type", type); }
  static void lock(uint32_t locked) { steps::output("BCM_GetLockStatus", 1, &locked, sizeof locked); }
  // The monitor is back in its timed wait.
  static bool polling() { return engine_agents_testing::event_sleepers() == 1; }
  static size_t polls() { return steps::count("BCM_GetLockStatus"); }
  // The clock moves on in steps of the unlocked polling period (100 ms),
  // each step waiting until the monitor has looked again and sleeps.
  static void run_for(uint64_t ms) {
    for (uint64_t t = 0; t < ms; t += 100) {
      const size_t before = polls();
      pc::advance(100 * kMs);
      ASSERT_TRUE(eventually([&] { return polls() > before && polling(); })) << t;
    }
  }
};

TEST_F(SignalMonitor, PcInputWithoutSignalSwitchesTheBacklightOffThenAsksForStandbyOnce) {
  source_type(kTypePc);
  lock(0);
  ASSERT_EQ(channel_agent_signal_monitor(0, CHANNEL_MONITOR_START), 0);
  ASSERT_TRUE(eventually([] { return polls() == 1 && polling(); })) << "the check reads the lock";
  EXPECT_EQ(calls("qe_process_acquiring_event"), (std::vector<Words>{{0, static_cast<uint32_t>(-2)}}));
  run_for(9900);
  EXPECT_EQ(steps::count("BCM_SetDisplayBacklight"), 0u);
  run_for(200);  // 10.1 s without a key
  EXPECT_EQ(steps::count("BCM_SetDisplayBacklight"), 1u);
  EXPECT_EQ(qetest::last_words("BCM_SetDisplayBacklight"), (Words{0})) << "off";
  EXPECT_EQ(qetest::last_words("tmw_set_backlight_state"), (Words{0}));
  run_for(49800);
  EXPECT_EQ(steps::count("tmw_enter_standby"), 0u);
  run_for(200);  // 60.1 s
  EXPECT_EQ(steps::count("tmw_enter_standby"), 1u);
  EXPECT_EQ(qetest::last_words("tmw_enter_standby"), (Words{4})) << "the off timer";
  run_for(1000);
  EXPECT_EQ(steps::count("tmw_enter_standby"), 1u) << "asked once";
  EXPECT_EQ(steps::count("BCM_SetDisplayBacklight"), 1u);
}

TEST_F(SignalMonitor, AKeyRestartsBothTimes) {
  source_type(kTypePc);
  lock(0);
  ASSERT_EQ(channel_agent_signal_monitor(0, CHANNEL_MONITOR_START), 0);
  ASSERT_TRUE(eventually([] { return polls() == 1 && polling(); }));
  run_for(8000);
  channel_agent_note_key_activity();
  run_for(8000);  // 16 s after the check, 8 s after the key
  EXPECT_EQ(steps::count("BCM_SetDisplayBacklight"), 0u);
  run_for(2100);
  EXPECT_EQ(steps::count("BCM_SetDisplayBacklight"), 1u);
  run_for(49800);  // 59.9 s after the key
  EXPECT_EQ(steps::count("tmw_enter_standby"), 0u);
  run_for(200);
  EXPECT_EQ(steps::count("tmw_enter_standby"), 1u);
}

TEST_F(SignalMonitor, ALockedDigitalChannelIsAcquiredAndItsStreamStarted) {
  source_type(kTypeTuner);
  const int32_t digital = 0;
  steps::output("source_agent_is_current_source_analog", 1, &digital, sizeof digital);
  lock(1);
  ASSERT_EQ(channel_agent_signal_monitor(0, CHANNEL_MONITOR_START), 0);
  ASSERT_TRUE(eventually([] { return calls("streaming_agent_start").size() == 1 && polling(); }));
  EXPECT_EQ(calls("BCM_SetLockType"), (std::vector<Words>{{0, 3}}));
  EXPECT_EQ(calls("qe_process_acquiring_event"), (std::vector<Words>{{0, 64}, {0, 256}, {0, 512}, {0, 1}}));
  EXPECT_EQ(calls("BCM_ApplyPathProperties"), (std::vector<Words>{{0}}));
}

TEST_F(SignalMonitor, ARequestForAStaleTransactionStopsPolling) {
  source_type(kTypePc);
  lock(0);
  ASSERT_EQ(channel_agent_signal_monitor(0, CHANNEL_MONITOR_RESUME), 0);
  ASSERT_TRUE(eventually([] { return channel_agent_HostMonitorPeriod(0) == 200 && polling(); }))
      << "polling every 100 ms while unlocked";
  steps::answer("qe_get_current_transaction_id", 8);  // the path was tuned again
  pc::advance(100 * kMs);
  ASSERT_TRUE(eventually([] { return channel_agent_HostMonitorPeriod(0) == -1 && polling(); }))
      << "waiting for a request only";
  const size_t verified = calls("source_agent_get_current_source").size();
  pc::advance(10000 * kMs);
  EXPECT_EQ(calls("source_agent_get_current_source").size(), verified) << "no more polls";
  EXPECT_EQ(polls(), 0u);
}

TEST_F(SignalMonitor, RequestsAreDroppedWhileThePathScans) {
  source_type(kTypePc);
  ASSERT_EQ(channel_agent_set_monitor_mode(0, 1), 0);
  ASSERT_EQ(channel_agent_signal_monitor(0, CHANNEL_MONITOR_START), 0);
  ASSERT_EQ(channel_agent_set_monitor_mode(0, 0), 0);
  pc::advance(1000 * kMs);
  EXPECT_EQ(polls(), 0u);
  EXPECT_EQ(channel_agent_HostMonitorPeriod(0), -1);
  EXPECT_EQ(channel_agent_signal_monitor(0, CHANNEL_MONITOR_START), 0);
  EXPECT_TRUE(eventually([] { return polls() == 1; }));
}

}  // namespace
