// The factory command executor: each command through the API's own
// entries, the success flag in the record handed back for the reply, the
// calibration records, the white pattern's pause on the manual clock, the
// commands without a row; and the display-mode step.
#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <thread>

#include "platform/clock/clock.h"
#include "platform/steps/step_journal.h"
#include "platform/testing/wait.h"
#include "tvapp/BCM/settings/bcm_props.h"
#include "tvapp/TMW/QE/testing/qe_testing.h"
#include "tvapp/TMW/QE/testing/settings_api_board_testing.h"
#include "tvapp/TMW/QE/api/tmw_api.h"
#include "tvapp/TMW/QE/api/tmw_api_mutex.h"
#include "tvapp/TMW/QE/api/tmw_api_settings.h"
#include "tvapp/TMW/QE/testing/tmw_api_testing.h"
#include "tvapp/TMW/QE/testing/tmw_api_env_testing.h"
#include "tvapp/TMW/QE/frame/tmw_event.h"
#include "tvapp/chiplib/os/os_sync.h"

namespace {

using qetest::last_words;
using Words = std::vector<uint32_t>;

class FactoryApi : public apitest::Api {
 protected:
  void SetUp() override {
    Api::SetUp();
    settingstest::reset();
    started_awake();
  }
  // Runs a command from the factory port; the executor's answer.
  static int32_t run(int32_t function, int32_t set, int32_t value, int32_t selector = 0) {
    BcmFactoryCommand c{FACTORY_ORIGIN_PORT, 's', function, set, value, selector, 7};
    return TMW_ProcessFactoryCommand(FACTORY_ORIGIN_PORT, &c);
  }
  static int32_t stored(uint32_t id) {
    int32_t v = -999;
    settingstest::stored_property(0, id, &v);
    return v;
  }
  // The main window's current source is `source`, of source type `type`.
  static void main_source(int32_t source, uint32_t type) {
    steps::output("TMW_GetCurrentSource", 1, &source, sizeof source);
    steps::output("TMW_GetSourceType", 1, &type, sizeof type);
  }
};

TEST_F(FactoryApi, TheSuccessFlagFollowsTheResultAndEveryCommandIsRepliedTo) {
  const struct {
    int32_t function, set, value;
    int32_t result;
  } cases[] = {{1, 1, 6, TMW_NOT_AVAILABLE},    {1, 1, 2, TMW_OK},
               {2, 1, 7, TMW_NOT_AVAILABLE},    {4, 1, 3, TMW_NOT_AVAILABLE},
               {0, 1, 0, TMW_NOT_AVAILABLE},    {15, 0, 0, TMW_NOT_AVAILABLE},
               {37, 1, 1, TMW_NOT_AVAILABLE},   {29, 1, 4, TMW_NOT_AVAILABLE},
               {22, 1, 2, TMW_INVALID_ARGUMENT}};
  for (const auto& c : cases) {
    steps::clear();
    EXPECT_EQ(run(c.function, c.set, c.value), c.result) << c.function << " " << c.value;
    ASSERT_EQ(steps::count("BCM_FactoryReply"), 1u) << c.function;
    EXPECT_EQ(last_words("BCM_FactoryReply")[0], FACTORY_ORIGIN_PORT) << "the context goes back";
    const BcmFactoryCommand reply = settingstest::last_reply();
    EXPECT_EQ(reply.result, c.result == TMW_OK ? 1 : 0) << c.function << " " << c.value;
    EXPECT_EQ(reply.function, c.function);
  }
  EXPECT_EQ(stored(KOVA_PROP_VIDEO_PRESET), 2);
}

TEST_F(FactoryApi, PictureSetsSwitchToPresetFourFirstAndGetsDoNot) {
  settingstest::set_property(0, KOVA_PROP_VIDEO_BRIGHTNESS, 61);
  BcmFactoryCommand get{FACTORY_ORIGIN_REMOTE, 0, 5, 0, 0, 0, 0};
  ASSERT_EQ(TMW_ProcessFactoryCommand(3, &get), TMW_OK);
  EXPECT_EQ(get.value, 61);
  EXPECT_EQ(get.result, 1);
  EXPECT_EQ(steps::count("BCM_SetPathProperty"), 0u) << "no preset switch on a get";
  ASSERT_EQ(run(5, 1, 44), TMW_OK);
  ASSERT_EQ(run(4, 1, 1), TMW_OK);
  std::vector<uint32_t> written;
  std::vector<steps::Entry> all(steps::kMaxEntries);
  all.resize(steps::entries(all.data(), all.size()));
  for (const steps::Entry& e : all) {
    if (std::string(e.name) == "BCM_SetPathProperty") written.insert(written.end(), {e.words[1], e.words[2]});
  }
  EXPECT_EQ(written, (Words{KOVA_PROP_VIDEO_PRESET, 4, KOVA_PROP_VIDEO_BRIGHTNESS, 44, KOVA_PROP_VIDEO_PRESET, 4,
                            KOVA_PROP_VIDEO_COLOR_TEMP_PRESET, 1}));
  // A get whose entry fails leaves the value as it came.
  steps::answer_once("BCM_GetPathProperty", 3);
  BcmFactoryCommand failing{FACTORY_ORIGIN_PORT, 0, 6, 0, 1234, 0, 0};
  EXPECT_EQ(TMW_ProcessFactoryCommand(2, &failing), TMW_NOT_AVAILABLE);
  EXPECT_EQ(failing.value, 1234);
  EXPECT_EQ(failing.result, 0);
}

TEST_F(FactoryApi, TheSourceCommandSwitchesAndItsCalibrationFormSetsThePictureUp) {
  ASSERT_EQ(run(3, 0, 4), TMW_OK);
  EXPECT_EQ(last_words("TMW_SetSource"), (Words{0, 4}));
  EXPECT_EQ(steps::count("BCM_SetPathProperty"), 0u);
  EXPECT_EQ(run(3, 0, 10), TMW_NOT_AVAILABLE);
  ASSERT_EQ(run(3, 0, 2, 2), TMW_OK);
  EXPECT_EQ(stored(KOVA_PROP_VIDEO_PRESET), 4);
  EXPECT_EQ(stored(KOVA_PROP_VIDEO_BRIGHTNESS), 50);
  EXPECT_EQ(stored(KOVA_PROP_VIDEO_CONTRAST), 50);
  EXPECT_EQ(stored(KOVA_PROP_VIDEO_BACKLIGHT), 80);
  steps::answer_once("TMW_SetSource", 16);
  EXPECT_EQ(run(3, 0, 1), 16) << "the switch's own result";
}

TEST_F(FactoryApi, AdcElementsNeedAComponentOrComputerInputAndACalibratedRecord) {
  main_source(8, 5);  // HDMI
  EXPECT_EQ(run(8, 1, 300, 1), TMW_NOT_AVAILABLE);
  EXPECT_EQ(steps::count("BCM_GetAdcCalibration"), 0u);
  main_source(3, 6);
  settingstest::set_adc({0xFFFF, 1, 2, 3, 4, 5});
  EXPECT_EQ(run(8, 1, 300, 1), TMW_NOT_AVAILABLE) << "not calibrated";
  settingstest::set_adc({10, 11, 12, 20, 21, 22});
  ASSERT_EQ(run(8, 1, 300, 1), TMW_OK);
  ASSERT_EQ(run(9, 1, -4, 2), TMW_OK);
  const int32_t* adc = settingstest::adc();
  EXPECT_EQ(std::vector<int32_t>(adc, adc + 6), (std::vector<int32_t>{10, 300, 12, 20, 21, -4}));
  BcmFactoryCommand get{FACTORY_ORIGIN_PORT, 0, 9, 0, 0, 0, 0};
  ASSERT_EQ(TMW_ProcessFactoryCommand(2, &get), TMW_OK);
  EXPECT_EQ(get.value, 20);
  EXPECT_EQ(run(9, 1, 5, 3), TMW_NOT_AVAILABLE) << "an element beyond the record";
  EXPECT_EQ(std::vector<int32_t>(adc, adc + 6), (std::vector<int32_t>{10, 300, 12, 20, 21, -4}));
  // White balance has no source or calibration test.
  settingstest::set_white_balance({1, 2, 3, 4, 5, 6});
  ASSERT_EQ(run(14, 1, 99, 0), TMW_OK);
  EXPECT_EQ(settingstest::white_balance()[3], 99);
}

TEST_F(FactoryApi, TheFactoryResetDoneCommandPostsItsEvent) {
  ASSERT_EQ(run(26, 1, 0), TMW_OK);
  ASSERT_EQ(events().size(), 1u);
  EXPECT_EQ(events()[0].id, static_cast<uint32_t>(TMW_EVENT_FACTORY_RESET));
  EXPECT_TRUE(events()[0].payload.empty());
  EXPECT_EQ(settingstest::last_reply().result, 1);
}

// The white pattern's pause on the manual clock: each sleep advances it by
// what was asked and notes what had been done by then.
struct PatternSleep {
  uint64_t slept_us = 0;
  uint64_t sources_before = 0;
  uint64_t properties_before = 0;
} g_pattern;
void pattern_sleeper(uint32_t microseconds) {
  if (microseconds == 0) return;
  if (g_pattern.slept_us == 0) {
    g_pattern.sources_before = steps::count("TMW_SetSource");
    g_pattern.properties_before = steps::count("TMW_SetProperty");
  }
  g_pattern.slept_us += microseconds;
  pc::advance(static_cast<uint64_t>(microseconds) * 1000u);
}

TEST_F(FactoryApi, TheWhitePatternShowsItsSourceForThreeSecondsBeforeThePattern) {
  g_pattern = {};
  VyrCore_HostSetSleeper(pattern_sleeper);
  const uint64_t start = pc::now_ns();
  testing::internal::CaptureStdout();
  const int32_t r = run(16, 1, 200);
  const std::string out = testing::internal::GetCapturedStdout();
  VyrCore_HostSetSleeper(nullptr);
  ASSERT_EQ(r, TMW_OK);
  EXPECT_NE(out.find("\r\n DEBUG: open white pattern : "), std::string::npos);
  EXPECT_EQ(g_pattern.slept_us, 3000000u);
  EXPECT_EQ(pc::now_ns() - start, 3000000000u);
  EXPECT_EQ(g_pattern.sources_before, 1u) << "source 14 was on screen during the pause";
  EXPECT_EQ(g_pattern.properties_before, 1u) << "only the 255 before the pause";
  EXPECT_EQ(last_words("TMW_SetSource"), (Words{0, 14}));
  EXPECT_EQ(recorded({"TMW_SetProperty", "TMW_SetSource"}),
            (std::vector<std::string>{"TMW_SetProperty", "TMW_SetSource", "TMW_SetProperty"}));
  EXPECT_EQ(last_words("TMW_SetProperty"), (Words{16, 200}));
  // Clearing it goes back to source 7 at once.
  testing::internal::CaptureStdout();
  ASSERT_EQ(run(16, 0, 0), TMW_OK);
  testing::internal::GetCapturedStdout();
  EXPECT_EQ(last_words("TMW_SetSource"), (Words{0, 7}));
  EXPECT_EQ(g_pattern.slept_us, 3000000u);
}

TEST_F(FactoryApi, SoundModeOrAudioServiceGoesByTheChannelsKind) {
  EXPECT_EQ(run(35, 1, 1), TMW_OK) << "the unscripted lookup finds an analogue channel (type 0)";
  EXPECT_EQ(last_words("TMW_SetAudioDecodeMode"), (Words{0, 1}));
  run(35, 1, 7);
  EXPECT_EQ(last_words("TMW_SetAudioDecodeMode"), (Words{0, 1})) << "any other value is mode 1";
  uint32_t mode = 3;
  steps::output("TMW_GetAudioDecodeMode", 1, &mode, sizeof mode);
  EXPECT_EQ(run(35, 0, 0), TMW_NOT_AVAILABLE) << "a mode above 2";
  TMW_CHANNEL_INFO digital{};
  digital.type = TMW_CHANNEL_TYPE_DIGITAL_TV;
  steps::output("TMW_GetChannelInfo", 2, &digital, sizeof digital);
  EXPECT_EQ(run(35, 1, 3), TMW_NOT_AVAILABLE);
  ASSERT_EQ(run(35, 1, 2), TMW_OK);
  EXPECT_EQ(last_words("TMW_SelectAudioService"), (Words{0, 2}));
  steps::answer("TMW_GetChannelInfo", 8);
  EXPECT_EQ(run(35, 0, 0), TMW_NOT_AVAILABLE) << "no channel";
}

TEST_F(FactoryApi, CaptionServicesTurnTheDisplayOnOrOff) {
  ASSERT_EQ(run(31, 1, 0x0103), TMW_OK);
  EXPECT_EQ(last_words("TMW_SetCaptionDisplay"), (Words{0, 1}));
  EXPECT_EQ(last_words("TMW_SetCaptionService"), (Words{0, 1, 3}));
  ASSERT_EQ(run(31, 1, 0x0100), TMW_OK);
  EXPECT_EQ(last_words("TMW_SetCaptionDisplay"), (Words{0, 0}));
  EXPECT_EQ(steps::count("TMW_SetCaptionService"), 1u);
}

TEST_F(FactoryApi, TheDisplayModeStepsThroughOneToFive) {
  const struct {
    int32_t read;  // -1: the read fails
    uint32_t written;
  } cases[] = {{5, 1}, {1, 2}, {4, 5}, {-1, 4}};
  for (const auto& c : cases) {
    steps::clear();
    if (c.read < 0) {
      steps::answer_once("TMW_GetPathProperty", 3);
    } else {
      steps::output("TMW_GetPathProperty", 2, &c.read, sizeof c.read);
    }
    ASSERT_EQ(TMW_NextDisplayMode(), TMW_OK);
    EXPECT_EQ(last_words("TMW_SetPathProperty"), (Words{0, KOVA_PROP_VIDEO_OUTPUTMODE, c.written})) << c.read;
    EXPECT_EQ(recorded({"TMW_SetPathProperty", "bcm_hdmitx_Disable", "bcm_hdmitx_SendOutputFormat",
                        "streaming_agent_set_display_mode", "bcm_hdmitx_Restart"}),
              (std::vector<std::string>{"TMW_SetPathProperty", "bcm_hdmitx_Disable", "bcm_hdmitx_SendOutputFormat",
                                        "streaming_agent_set_display_mode", "bcm_hdmitx_Restart"}));
  }
}

TEST_F(FactoryApi, ServiceEntriesPassBoardResultsAsTheyAre) {
  steps::answer_once("BCM_SetPathProperty", 2);
  EXPECT_EQ(TMW_SetGameMode(1), 2) << "unmapped";
  uint32_t locked = 5;
  uint32_t yes = 1;
  steps::output("BCM_GetLockStatus", 1, &yes, sizeof yes);
  EXPECT_EQ(TMW_GetLockStatus(0, &locked), TMW_OK);
  EXPECT_EQ(locked, 1u);
  steps::answer_once("BCM_GetLockStatus", 3);
  EXPECT_EQ(TMW_GetLockStatus(0, &locked), TMW_ERROR);
  EXPECT_EQ(TMW_GetSrsVirtualization(nullptr), TMW_INVALID_ARGUMENT);
  ASSERT_EQ(TMW_StorePipSettings(2, 1, 1), TMW_OK);
  EXPECT_EQ(apitest::word(12), 2);
  EXPECT_EQ(apitest::word(13), 1);
  EXPECT_EQ(apitest::word(11), 1);
  uint32_t a = 9, b = 9;
  EXPECT_EQ(tmw_get_tuner_status(&a, &b), TMW_OK);
  EXPECT_EQ(a + b, 0u) << "the main window is not on the tuner";
  EXPECT_EQ(steps::count("psip_agent_get_status"), 0u);
}

TEST_F(FactoryApi, MaintenanceEntriesWaitForTheApiMutexAndFeaturesNotHereAnswerThree) {
  for (int32_t (*entry)() :
       {TMW_ServiceMaintenance1, TMW_ServiceMaintenance2, TMW_ServiceMaintenance3, TMW_ServiceMaintenance4}) {
    // Held by another thread, the mutex keeps the entry waiting until it
    // is given back; afterwards the entry has given it back too.
    std::atomic<bool> held{false}, release{false};
    std::thread holder([&] {
      AceMutexGuard lock(tmw_api_mutex());
      held = true;
      while (!release) std::this_thread::yield();
    });
    EXPECT_TRUE(vyrtest::wait_until([&] { return held.load(); }, "the mutex held by the other thread"));
    std::atomic<int32_t> result{-1};
    std::thread caller([&] { result = entry(); });
    EXPECT_EQ(result.load(), -1);
    release = true;
    holder.join();
    caller.join();
    EXPECT_EQ(result.load(), TMW_OK);
    std::thread([] {
      EXPECT_EQ(Ace_TryLockMutex(tmw_api_mutex()), 0);
      Ace_UnlockMutex(tmw_api_mutex());
    }).join();
  }
  for (int32_t (*entry)() :
       {TMW_ServiceUnavailable1, TMW_ServiceUnavailable2, TMW_ServiceUnavailable3, TMW_ServiceUnavailable4,
        TMW_ServiceUnavailable5, TMW_ServiceUnavailable6, TMW_ServiceUnavailable7})
    EXPECT_EQ(entry(), TMW_NOT_AVAILABLE);
}

}  // namespace

namespace {

TEST_F(FactoryApi, KeyModeRequestsTwoAndThreeActOnlyOutsideNormalMode) {
  tmw_set_key_mode(0);
  const struct {
    uint32_t request;
    uint32_t mode;
  } steps_of[] = {{3, 0}, {2, 0}, {1, 2}, {3, 3}, {2, 2}, {5, 2}, {0, 0}};
  for (const auto& s : steps_of) {
    tmw_set_key_mode(s.request);
    EXPECT_EQ(tmw_get_key_mode(), s.mode) << "request " << s.request;
  }
  tmw_set_backlight_state(0);
  EXPECT_EQ(tmw_get_key_mode(), 0u) << "the backlight leaves normal mode alone";
  EXPECT_EQ(tmw_get_backlight_state(), 0u);
  tmw_set_key_mode(1);
  tmw_set_backlight_state(0);
  EXPECT_EQ(tmw_get_key_mode(), 3u);
  tmw_set_backlight_state(1);
  EXPECT_EQ(tmw_get_key_mode(), 2u);
}

}  // namespace
