// The clock settings' guards and zone numbers, the settings reset's steps
// in their order with what the set is left with, and the error callback.
#include <gtest/gtest.h>

#include <ctime>

#include "platform/steps/step_journal.h"
#include "tvapp/BCM/settings/bcm_props.h"
#include "tvapp/TMW/QE/testing/qe_testing.h"
#include "tvapp/TMW/QE/testing/settings_api_board_testing.h"
#include "tvapp/TMW/QE/api/tmw_api.h"
#include "tvapp/TMW/QE/api/tmw_api_settings.h"
#include "tvapp/TMW/QE/testing/tmw_api_testing.h"
#include "tvapp/TMW/QE/testing/tmw_api_env_testing.h"
#include "tvapp/TMW/QE/frame/tmw_time.h"

namespace {

using qetest::last_words;
using Words = std::vector<uint32_t>;

// Checks the clock entries, the full settings reset and the error callback against recorded agent
// and board steps. Before each test the set-up runs in a fixed order: the base fixture, the
// settings test state, a set started awake, then the clock. A test chooses what the agents hand
// out or answer, calls an entry, and looks at the recorded steps or at what the getters return. A
// scan is simulated through the state word of channel_agent_get_scan_status, where 0 means that
// none is running.
class ResetApi : public apitest::Api {
 protected:
  void SetUp() override {
    Api::SetUp();
    settingstest::reset();
    started_awake();
    tmw_time_start();
  }
  static void scan_running(uint32_t state) { steps::output("channel_agent_get_scan_status", 0, &state, sizeof state); }
};

// The getter gives the zone that is stood for, not the number passed in: 9 reads back as 5 and 10
// as 3. The refused 11 must leave that 3 in place.
TEST_F(ResetApi, ZonesNineAndTenStandForFiveAndThreeAndAboveTenAreRefused) {
  ASSERT_EQ(TMW_SetTimeZone(9, 1), TMW_OK);
  uint32_t index = 0, daylight = 0;
  ASSERT_EQ(TMW_GetTimeZone(&index, &daylight), TMW_OK);
  EXPECT_EQ(index, 5u);
  EXPECT_EQ(daylight, 1u);
  ASSERT_EQ(TMW_SetTimeZone(10, 0), TMW_OK);
  TMW_GetTimeZone(&index, &daylight);
  EXPECT_EQ(index, 3u);
  EXPECT_EQ(daylight, 0u);
  EXPECT_EQ(TMW_SetTimeZone(11, 0), TMW_INVALID_ARGUMENT);
  TMW_GetTimeZone(&index, &daylight);
  EXPECT_EQ(index, 3u) << "unchanged";
  EXPECT_EQ(TMW_GetTimeZone(&index, nullptr), TMW_INVALID_ARGUMENT);
}

TEST_F(ResetApi, TheManualClockIsGuardedByAnyScanAndAutomaticTimeOnlyByOneOnTheTuner) {
  scan_running(1);
  // This is 3 January 2010: tm_year counts from 1900 and the zeroed tm_mon is January. The pointer
  // and date are good, so the refusal below comes from the scan.
  struct tm t{};
  t.tm_year = 110;
  t.tm_mday = 3;
  EXPECT_EQ(TMW_SetLocalTime(&t), TMW_SCAN_RUNNING) << "a scan on no shown path";
  EXPECT_EQ(TMW_SetAutoTimeUpdate(0), TMW_OK);
  // Putting the second path on the tuner is the only change between the accepted call above and
  // the refused one below.
  settingstest::set_source_type(1, 1);
  EXPECT_EQ(TMW_SetAutoTimeUpdate(1), TMW_SCAN_RUNNING);
  scan_running(0);
  // The 0 comes from the accepted call, so the refused 1 was not kept; starting at 9 shows that
  // the getter wrote the word.
  uint32_t on = 9;
  ASSERT_EQ(TMW_GetAutoTimeUpdate(&on), TMW_OK);
  EXPECT_EQ(on, 0u);
  EXPECT_EQ(TMW_SetLocalTime(nullptr), TMW_INVALID_ARGUMENT);
}

TEST_F(ResetApi, TheResetRunsItsStepsInOrderAndLeavesTheSetAtItsDefaults) {
  // Mute and DPMS start away from their defaults, so the zeros read near the end are the reset's
  // work.
  ASSERT_EQ(TMW_SetMute(1), TMW_OK);
  ASSERT_EQ(TMW_setDPMS(1), TMW_OK);
  // Drops the records of the two calls above, since the order check must see the reset's own steps
  // alone.
  steps::clear();
  settingstest::set_pip_active(1);
  // Scan type 2 stands for a loaded vendor map, which is what brings channel_agent_prepare_scan
  // into the reset.
  uint32_t vendor_map = 2, side_by_side = 2;
  steps::output("channel_agent_get_scan_type", 0, &vendor_map, sizeof vendor_map);
  steps::output("streaming_agent_get_dual_window", 0, &side_by_side, sizeof side_by_side);
  // Input 3 is the number that the last source switch and path-state step must carry.
  steps::answer("profile_agent_get_tuner_source", 3);
  // These words are expected again in the later steps: lock mode 2 becomes blocking 1, while BTSC
  // 2, S/PDIF 1 and corner 3 reach the streaming agent unchanged.
  apitest::set_word(41, 2);  // lock mode
  apitest::set_word(5, 2);   // BTSC stereo
  apitest::set_word(4, 1);   // S/PDIF
  apitest::set_word(12, 3);  // PIP corner
  steps::answer("nvs_agent_reset_all", 7);

  EXPECT_EQ(TMW_ResetAllSettings(), 7) << "the settings block's own failure, unmapped; the steps still run";
  // clang-format off
  const std::vector<std::string> order = {
      "source_agent_get_current_source", "channel_agent_set_path_state", "streaming_agent_stop",
      "channel_agent_prepare_scan", "channel_agent_map_clear", "edm_agent_clear_database", "nvs_agent_reset_all",
      "channel_agent_reset_current_channels", "streaming_agent_set_btsc_mode", "channel_agent_update_blocking",
      "psip_agent_reapply_ratings", "channel_agent_reset_ratings", "psip_agent_rrt_stub", "BCM_SetDPMS",
      "cc_agent_restore_settings", "BCM_ResetStoredProperties", "pmcm_agent_set_pip", "tmw_switch_source",
      "streaming_agent_set_dual_window_option", "streaming_agent_reset_windows", "streaming_agent_set_spdif_mode",
      "streaming_agent_set_pip_position", "streaming_agent_set_pip_size"};
  // clang-format on
  std::vector<std::string> expected = order;
  // Two steps occur a second time. The first tmw_switch_source follows the closing of the second
  // window; this last pair moves the main path to the tuner.
  expected.push_back("channel_agent_set_path_state");
  expected.push_back("tmw_switch_source");
  // Only the steps named in the list are compared, in the order they ran: a missing, repeated or
  // swapped one fails here, while a step outside the list goes unnoticed.
  EXPECT_EQ(recorded(order), expected);
  EXPECT_EQ(last_words("channel_agent_prepare_scan"), (Words{0, 0, 0, 0})) << "the vendor map goes";
  EXPECT_EQ(last_words("edm_agent_clear_database"), (Words{0}));
  EXPECT_EQ(last_words("channel_agent_update_blocking"), (Words{0, 1}));
  EXPECT_EQ(last_words("streaming_agent_set_btsc_mode"), (Words{0, 2}));
  EXPECT_EQ(last_words("streaming_agent_set_spdif_mode"), (Words{0, 1}));
  EXPECT_EQ(last_words("streaming_agent_set_pip_position"), (Words{3}));
  EXPECT_EQ(last_words("streaming_agent_set_dual_window_option"), (Words{0}));
  EXPECT_EQ(last_words("tmw_switch_source"), (Words{0, 3})) << "the main window on the first tuner input";
  EXPECT_EQ(last_words("channel_agent_set_path_state"), (Words{0, 3, 0})) << "the main path was not on the tuner";
  // The second window was closed before the main path moved.
  EXPECT_EQ(last_words("pmcm_agent_set_pip"), (Words{1, 0}));
  EXPECT_EQ(recorded({"tmw_switch_source"}).size(), 2u);

  // Sound unmuted as the user's mute, DPMS off, the view mode through 6 to 0.
  EXPECT_EQ(last_words("streaming_agent_mute_audio"), (Words{0, 3, 1, 0}));
  uint32_t mute = 1, dpms = 1;
  EXPECT_EQ(TMW_GetMute(&mute), TMW_OK);
  EXPECT_EQ(mute, 0u);
  EXPECT_EQ(TMW_getDPMS(&dpms), TMW_OK);
  EXPECT_EQ(dpms, 0u);
  // -1 cannot be mistaken for the expected mode 0.
  int32_t view = -1;
  ASSERT_TRUE(settingstest::stored_property(0, KOVA_PROP_VIDEO_VIEW_MODE, &view));
  EXPECT_EQ(view, 0);
  // The clock reads Monday 1 January 2007, 00:00:00.
  struct tm now{};
  ASSERT_EQ(TMW_GetLocalTime(&now), TMW_OK);
  // 107 years after 1900 is 2007. Months count from 0 and weekdays from Sunday as 0, so weekday 1
  // is Monday.
  EXPECT_EQ(now.tm_year, 107);
  EXPECT_EQ(now.tm_mon, 0);
  EXPECT_EQ(now.tm_mday, 1);
  EXPECT_EQ(now.tm_hour, 0);
  EXPECT_EQ(now.tm_min, 0);
  EXPECT_EQ(now.tm_wday, 1);
}

TEST_F(ResetApi, AMediaInputKeepsTheBtscModeAndNoSecondWindowIsLeftAlone) {
  const int32_t media = 7;
  steps::output("source_agent_get_current_source", 1, &media, sizeof media);
  ASSERT_EQ(TMW_ResetAllSettings(), TMW_OK);
  EXPECT_EQ(steps::count("streaming_agent_set_btsc_mode"), 0u);
  // With no second window active, the dual-window state is not even asked for.
  EXPECT_EQ(steps::count("pmcm_agent_set_pip") + steps::count("streaming_agent_get_dual_window"), 0u);
  EXPECT_EQ(steps::count("channel_agent_prepare_scan"), 0u) << "no vendor map loaded";
  // The one switch is the main window's; the full reset above had another for the second window.
  EXPECT_EQ(recorded({"tmw_switch_source"}).size(), 1u);
}

TEST_F(ResetApi, TheResetIsGuarded) {
  // State 2 counts as running just as 1 does, and this test puts no path on the tuner, so the
  // reset is held back by a scan on no shown path too.
  scan_running(2);
  EXPECT_EQ(TMW_ResetAllSettings(), TMW_SCAN_RUNNING);
  // The refusal comes before the settings block is touched.
  EXPECT_EQ(steps::count("nvs_agent_reset_all"), 0u);
  tmw_HostReset();
  EXPECT_EQ(TMW_ResetAllSettings(), TMW_NOT_READY);
}

// The callback is a plain function pointer and can carry no state, so the code it receives is kept
// at namespace scope.
int32_t g_code = 0;
void keep_code(int32_t code) { g_code = code; }

TEST_F(ResetApi, TheErrorCallbackIsReplacedAndRestored) {
  ASSERT_EQ(TMW_SetErrorCallback(keep_code), TMW_OK);
  tmw_call_error_callback(-65531);
  EXPECT_EQ(g_code, -65531);
  EXPECT_EQ(TMW_ResetErrorCallback(), TMW_OK);
}

}  // namespace
