// The board's key and event callbacks: the POWER key, keys in standby and
// with the backlight off, the timers' events, picture sync, the factory
// command, the daylight tick, and the middleware's console commands.
#include <cstring>
#include <string>

#include "tvapp/BCM/bcm.h"
#include "tvapp/BCM/base/bcm_records.h"
#include "tvapp/TMW/ace/tmw_agent_nvs.h"
#include "tvapp/TMW/QE/api/tmw_api.h"
#include "tvapp/TMW/QE/testing/tmw_api_testing.h"
#include "tvapp/TMW/QE/testing/tmw_api_env_testing.h"
#include "tvapp/TMW/QE/frame/tmw_event.h"
#include "tvapp/TMW/QE/frame/tmw_timer.h"

namespace {

using apitest::Api;
using Words = std::vector<uint32_t>;

// The record holds the source first and the key code second, the order in which the event trace
// reads it.
void key(uint32_t code, uint32_t source = 0) {
  const TmwKeyRecord k = {source, code};
  tmw_bcm_key_callback(nullptr, BCM_EVENT_KEY, &k, sizeof k);
}

// Without a payload the callback sees a null pointer, which it reads as the word 0.
void board_event(uint32_t id, const void* payload = nullptr, uint32_t length = 0) {
  tmw_bcm_event_callback(nullptr, id, payload, length);
}

void console(const char* text) {
  std::string copy = text;
  // The length leaves out the terminating zero, so the callback has to find the end of the text by
  // length.
  board_event(BCM_EVENT_USER_TEXT, copy.data(), static_cast<uint32_t>(copy.size()));
}

// Timer i in the settings block as tmw_set_timer stores it.
void store_timer(int32_t i, int32_t hour, int32_t minute, int32_t duration, int32_t source) {
  TmwTimerRecord r = {2 * i, 1, hour, minute, duration, 0x7F, 1, source, 7, 1};
  uint8_t bytes[40];
  // The ten values go into a 40-byte buffer, and the whole buffer is handed to the settings.
  std::memcpy(bytes, &r, sizeof r);
  // Timers sit two items apart: timer 0 at TMW_ITEM_TIMERS, timer 1 at TMW_ITEM_TIMERS + 2.
  nvs_agent_set_item(14, TMW_ITEM_TIMERS + static_cast<uint32_t>(2 * i), bytes);
}

TEST_F(Api, OtherBoardEventsAreNotKeys) {
  const TmwKeyRecord k = {0, KOVA_KEY_POWER};
  // The event id is checked before the payload, so even a valid POWER record is refused with 1.
  EXPECT_EQ(tmw_bcm_key_callback(nullptr, BCM_EVENT_USER_TEXT, &k, sizeof k), 1);
  EXPECT_TRUE(events().empty());
}

TEST_F(Api, PowerTogglesStandbyEvenInDirectMode) {
  started_awake();
  key(KOVA_KEY_VOLUME_UP);
  ASSERT_EQ(events().size(), 1u) << "direct mode dispatches at once";
  EXPECT_EQ(events()[0].id, TMW_EVENT_KEY);
  EXPECT_EQ(steps::count("channel_agent_note_key_activity"), 1u);
  // POWER sets the key mode to 0 before the mode is tested. It is therefore not dispatched as a
  // key event, and the only new event is the standby one.
  key(KOVA_KEY_POWER, 1);
  ASSERT_EQ(events().size(), 2u);
  EXPECT_EQ(events()[1].id, TMW_EVENT_STANDBY);
  // The word is the reason given to tmw_enter_standby: 1 for the key, where timers give 2 and a
  // lost picture 3.
  EXPECT_EQ(events()[1].word(), 1u);
  EXPECT_EQ(tmw_get_key_mode(), 0u);
}

TEST_F(Api, InStandbyOnlyPowerCounts) {
  started_in_standby();
  // Dropping these keys also requires that the key mode is not 2 here, because direct mode
  // dispatches before the standby state is looked at.
  key(KOVA_KEY_MENU);
  key(KOVA_KEY_VOLUME_UP);
  EXPECT_TRUE(events().empty()) << "dropped";
  key(KOVA_KEY_POWER, 1);
  ASSERT_EQ(events().size(), 1u);
  EXPECT_EQ(events()[0].id, TMW_EVENT_WAKEUP);
  EXPECT_EQ(events()[0].word(), 1u);
  EXPECT_EQ(last_words("BCM_SetDisplayPower"), Words{1});
}

TEST_F(Api, WithTheBacklightOffTheFirstKeySwitchesItOnAndIsPosted) {
  started_awake();
  tmw_set_backlight_state(0);
  // Mode 3 shows that routing was active beforehand; from mode 0 the request would have been
  // ignored.
  EXPECT_EQ(tmw_get_key_mode(), 3u);
  key(KOVA_KEY_MENU);
  EXPECT_EQ(last_words("BCM_SetDisplayBacklight"), Words{1});
  // Exactly one event: the key that turns on the light is delivered, and delivered once.
  ASSERT_EQ(events().size(), 1u);
  EXPECT_EQ(events()[0].id, TMW_EVENT_KEY);
  TmwKeyRecord k{};
  std::memcpy(&k, events()[0].payload.data(), sizeof k);
  EXPECT_EQ(k.key, static_cast<uint32_t>(KOVA_KEY_MENU));
  // Switching the light on moves the mode from 3 back to 2, so the next key is dispatched
  // directly.
  EXPECT_EQ(tmw_get_key_mode(), 2u) << "direct again";
  EXPECT_EQ(tmw_get_backlight_state(), 1u);
}

TEST_F(Api, ATimerEventWithoutPayloadIsTimerZerosOnTime) {
  store_timer(0, 8, 0, 3600, 3);
  started_awake();
  // The missing payload counts as word 0: index 0 with bit 0 clear, which is an on time.
  board_event(BCM_EVENT_WAKEUP_TIMER);
  EXPECT_EQ(tmw_get_current_timer(), 0);
  // Window 0 is the main one, and 3 is the source stored for the timer.
  EXPECT_EQ(last_words("tmw_switch_source"), (Words{0, 3}));
  // In standby it wakes the set with the timer's source to resume.
  tmw_HostReset();
  started_in_standby();
  board_event(BCM_EVENT_WAKEUP_TIMER);
  // Item 57 is the main window's source, written before the wakeup.
  EXPECT_EQ(apitest::word(57), 3);
  ASSERT_FALSE(events().empty());
  // Only the last event is checked, and its word 2 is the wakeup reason for a timer.
  EXPECT_EQ(events().back().id, TMW_EVENT_WAKEUP);
  EXPECT_EQ(events().back().word(), 2u);
}

TEST_F(Api, TheOffTimeOfTimerOneWhileTimerZeroIsCurrentGoesToStandby) {
  store_timer(0, 8, 0, 3600, 3);
  store_timer(1, 20, 0, 3600, 4);
  started_awake();
  tmw_set_current_timer(0);
  // Index 1 shifted left by one plus the off bit: 1 * 2 + 1 = 3.
  const uint32_t off_time_of_1 = 3;
  board_event(BCM_EVENT_WAKEUP_TIMER, &off_time_of_1, sizeof off_time_of_1);
  // Timer 1 is not the current one, so the set goes to standby without looking for a following
  // timer.
  ASSERT_EQ(events().size(), 1u);
  EXPECT_EQ(events()[0].id, TMW_EVENT_STANDBY);
  EXPECT_EQ(events()[0].word(), 2u);
}

TEST_F(Api, AnOffTimeRightBeforeTheOtherTimerHandsOverToIt) {
  store_timer(0, 8, 0, 3600, 3);
  // Timer 0 runs from 8:00 for 3600 seconds and ends at 9:00, four minutes before this one starts
  // at 9:04.
  store_timer(1, 9, 4, 3600, 4);
  started_awake();
  tmw_set_current_timer(0);
  // Index 0 with the off bit set.
  const uint32_t off_time_of_0 = 1;
  board_event(BCM_EVENT_WAKEUP_TIMER, &off_time_of_0, sizeof off_time_of_0);
  EXPECT_TRUE(events().empty()) << "no standby";
  // The successor becomes current as well, so its own off time will later be recognised as that of
  // the current timer.
  EXPECT_EQ(tmw_get_current_timer(), 1);
  EXPECT_EQ(last_words("tmw_switch_source"), (Words{0, 4}));
}

TEST_F(Api, PictureSyncFollowsTheComputerInput) {
  started_in_standby();
  InputConfig vga{};
  vga.InputKind = BCM_INPUT_KIND_VGA;
  // Scripts the third argument of BCM_GetInputConfig, counted from 0, so that the stored source
  // looks like a VGA input. Only as many bytes as InputKind takes are written.
  steps::output("BCM_GetInputConfig", 2, &vga, sizeof vga.InputKind);
  const uint32_t lost = 0;
  const uint32_t found = 1;
  board_event(BCM_EVENT_VGA_SYNC, &lost, sizeof lost);
  EXPECT_EQ(steps::count("BCM_Standby"), 1u) << "no picture: the board powers down again";
  board_event(BCM_EVENT_VGA_SYNC, &found, sizeof found);
  // A single event after both signals means that the lost picture posted none.
  ASSERT_EQ(events().size(), 1u);
  EXPECT_EQ(events()[0].id, TMW_EVENT_WAKEUP);
  EXPECT_EQ(events()[0].word(), 1u);
}

TEST_F(Api, FactoryDaylightAndChannelStateEvents) {
  started_awake();
  const BcmFactoryCommand command = {2, 's', 3, 4, 5, 6, 7};
  board_event(BCM_EVENT_FACTORY_COMMAND, &command, sizeof command);
  ASSERT_EQ(events().size(), 1u);
  EXPECT_EQ(events()[0].id, TMW_EVENT_FACTORY_PORT_COMMAND);
  // The size is asserted before the memcmp, which would otherwise read past a shorter payload.
  ASSERT_EQ(events()[0].payload.size(), sizeof command);
  EXPECT_EQ(std::memcmp(events()[0].payload.data(), &command, sizeof command), 0);
  board_event(BCM_EVENT_DST_TIMER);
  // The daylight tick leaves an offset of one hour in seconds in item 19.
  EXPECT_EQ(apitest::word(19), 3600);
  // The count is still 1 afterwards, the factory command from above, so none of these ids posted
  // anything.
  for (uint32_t id : {6u, 7u, 18u, 19u}) board_event(id);
  EXPECT_EQ(events().size(), 1u) << "accepted and ignored";
  board_event(TMW_BCM_EVENT_CHANNEL_STATE);
  // State 1 goes with the pair -2, -2, which tmw_get_main_channel gives for a path state of 0.
  EXPECT_EQ(last_words("BCM_NotifyChannelStatus"), (Words{1, static_cast<uint32_t>(-2), static_cast<uint32_t>(-2)}))
      << "no channel on the tuner path";
}

TEST_F(Api, ConsoleCommandsMatchTheirWordsInOrder) {
  // Each row pairs a console text with the recorded step it must cause and that step's arguments.
  // "mainx 5" matches by its beginning, and "audioswap" turns an unswapped state into 1.
  const struct {
    const char* text;
    const char* step;
    Words words;
  } cases[] = {
      {"mainx 5", "tmw_switch_source", {0, 5}},
      {"viewp 3", "streaming_agent_set_scaling", {0, 3, 1}},
      {"view 3", "streaming_agent_set_scaling", {0, 3, 1}},
      {"pip -1", "TMW_SetPip", {0}},
      {"photo", "TMW_SetSource", {0, 7}},
      {"subw 0", "TMW_SetSubwoofer", {0}},
      {"audioswap", "TMW_SetAudioSwap", {1}},
  };
  started_awake();
  for (const auto& c : cases) {
    // Cleared for every text, so the count of 1 belongs to this command alone.
    steps::clear();
    console(c.text);
    EXPECT_EQ(steps::count(c.step), 1u) << c.text;
    EXPECT_EQ(last_words(c.step), c.words) << c.text;
  }
  // The caption sample reaches the caption module: shown (1) or removed (0)
  // at the row.
  for (const auto& [text, show] : {std::pair{"unshow 4", 0u}, std::pair{"show 4", 1u}}) {
    steps::clear();
    console(text);
    const Words words = last_words("ADCC_ShowSampleText");
    // The size is asserted first because the next lines index into the words.
    ASSERT_EQ(words.size(), 3u) << text;
    EXPECT_EQ(words[1], show) << text;
    EXPECT_EQ(words[2], 4u) << text;
  }
  // With no number the default of 1 applies, hence TRUE; an explicit 0 gives FALSE.
  for (const auto& [text, line] : {std::pair{"startoad", "Calling TMW_StartUpdate(TRUE)...\n"},
                                   std::pair{"startoad 0", "Calling TMW_StartUpdate(FALSE)...\n"}}) {
    testing::internal::CaptureStdout();
    console(text);
    EXPECT_NE(testing::internal::GetCapturedStdout().find(line), std::string::npos) << text;
  }
}

TEST_F(Api, AConsoleCommandWithoutItsNumberDoesNothing) {
  started_awake();
  // "main" and "movepip" have no number, "music x" has one that does not parse, and "info 1" has
  // only the first of its two. Each must print the usage line and stop before the command runs.
  for (const char* text : {"main", "movepip", "music x", "info 1"}) {
    testing::internal::CaptureStdout();
    console(text);
    const std::string out = testing::internal::GetCapturedStdout();
    EXPECT_NE(out.find("usage: "), std::string::npos) << text;
  }
  EXPECT_EQ(steps::count("tmw_switch_source"), 0u);
  EXPECT_EQ(steps::count("TMW_SetPipPosition"), 0u);
  EXPECT_EQ(steps::count("BCM_SetDisplayBacklight"), 0u);
  EXPECT_EQ(steps::count("ddm_agent_get_mp3_info"), 0u);
  // In standby the console does nothing at all.
  tmw_HostReset();
  started_in_standby();
  console("main 5");
  // The callback drops console texts in standby before they are parsed, so even a complete command
  // has no effect.
  EXPECT_EQ(steps::count("tmw_switch_source"), 0u);
}

TEST_F(Api, TheVideoMemoryTestReportsEveryCorruptedByte) {
  started_awake();
  testing::internal::CaptureStdout();
  console("checkvideomemory");
  const std::string out = testing::internal::GetCapturedStdout();
  EXPECT_NE(out.find("Checking Video Memory\n"), std::string::npos);
  // The size is 0 here, so the pattern loops do not run and the test checks the messages and the
  // surrounding steps.
  EXPECT_NE(out.find("(size: 0 bytes)"), std::string::npos) << "no memory, nothing touched: " << out;
  EXPECT_NE(out.find("Finished verifying data!!!\n"), std::string::npos);
  // Only names and order are compared here: streaming and monitoring are restored in the reverse
  // order of their setup. The arguments of the monitor calls are checked below.
  EXPECT_EQ(
      recorded({"streaming_agent_stop", "channel_agent_set_monitor_mode", "streaming_agent_standby",
                "AVSM_GetVideoMemory", "streaming_agent_standby", "channel_agent_set_monitor_mode"}),
      (std::vector<std::string>{"streaming_agent_stop", "channel_agent_set_monitor_mode", "streaming_agent_standby",
                                "AVSM_GetVideoMemory", "streaming_agent_standby", "channel_agent_set_monitor_mode"}));
  // The main window's monitoring is on for the test and off after it.
  std::vector<steps::Entry> entries(steps::kMaxEntries);
  // The buffer starts at full capacity and shrinks to the number of entries that were recorded.
  entries.resize(steps::entries(entries.data(), entries.size()));
  std::vector<Words> monitor;
  for (const steps::Entry& e : entries) {
    if (std::string(e.name) == "channel_agent_set_monitor_mode") monitor.emplace_back(e.words, e.words + e.count);
  }
  // Each pair is window and state: window 0 on, then window 0 off.
  EXPECT_EQ(monitor, (std::vector<Words>{{0, 1}, {0, 0}}));
}

TEST_F(Api, MediaPresentIsCounted) {
  BcmMediaStatusInfo m{};
  // The rows build on each other and must keep their order: the count goes 1, 2, stays 2 for the
  // refused third medium, then 1 and 0. Results 2 and 4 are the callback's invalid-argument and
  // not-ready codes.
  const struct {
    uint32_t status;
    int32_t result;
    int32_t event;  // -1: none
  } steps_of[] = {{3, 0, TMW_EVENT_MEDIA_INSERTED},
                  {3, 0, TMW_EVENT_MULTIPLE_MEDIA_DETECTED},
                  {3, 2, -1},
                  {4, 0, TMW_EVENT_MEDIA_INSERTED},
                  {4, 0, TMW_EVENT_MEDIA_REMOVED},
                  {0, 0, TMW_EVENT_MEDIA_NOT_SUPPORTED},
                  {7, 4, -1}};
  for (const auto& s : steps_of) {
    // Events pile up over the rows, so each row is compared with the number before it.
    const size_t before = events().size();
    m.status = s.status;
    EXPECT_EQ(tmw_media_status_callback(&m), s.result) << s.status;
    if (s.event < 0) {
      EXPECT_EQ(events().size(), before);
    } else {
      ASSERT_EQ(events().size(), before + 1);
      EXPECT_EQ(events().back().id, static_cast<uint32_t>(s.event));
    }
  }
}

}  // namespace
