// The property, window-layout and system entries and the window exchange,
// read as the journal of the agents' and the board's calls.
#include "tvapp/TMW/QE/api/tmw_api_system.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>

#include "platform/clock/clock.h"
#include "tvapp/BCM/settings/bcm_props.h"
#include "tvapp/TMW/QE/agents/agent_standby.h"
#include "tvapp/TMW/QE/agents/agent_streaming.h"
#include "tvapp/TMW/QE/testing/api_entry_testing.h"
#include "tvapp/TMW/QE/api/tmw_api.h"
#include "tvapp/TMW/QE/api/tmw_api_sources.h"
#include "tvapp/TMW/QE/testing/tmw_api_testing.h"
#include "platform/testing/standin.h"

namespace {

// The flash variable block as far as these tests read it: one variable.
std::string g_service_code;
bool g_service_code_set = false;

}  // namespace

VYR_STANDIN(int32_t, BCM_GetSysInfo, (const char* name, char* buffer, uint32_t size)) {
  steps::step("BCM_GetSysInfo");
  // The size test comes before the copy because size is unsigned: with 0, size - 1 would wrap
  // round to a huge count. The buffer is left untouched on each of these refusals.
  if (!g_service_code_set || std::strcmp(name, kTmwServiceCodeVariable) != 0 || size == 0) return 2;
  std::strncpy(buffer, g_service_code.c_str(), size - 1);
  // strncpy adds no 0 when the text fills the count: "2468" into a buffer of 3 copies '2' and '4',
  // and this line ends the text at index 2.
  buffer[size - 1] = 0;
  return 0;
}

namespace {

using apitest::Words;
using Names = std::vector<std::string>;

class System : public apitest::Entries {
 protected:
  static void dual_mode(uint32_t mode) { out("streaming_agent_get_dual_window", 0, mode); }
};

// Mode 2 is refused before an agent or the settings are touched, which the unchanged item 13
// shows; mode 1 is let through.
TEST_F(System, PipSizeOnlyInPictureInPicture) {
  dual_mode(2);
  EXPECT_EQ(TMW_SetPipSize(3), TMW_SECOND_WINDOW_NOT_SHOWN);
  EXPECT_EQ(steps::count("streaming_agent_set_pip_size"), 0u);
  EXPECT_EQ(apitest::word(13), 0);
  dual_mode(1);
  // Item 12 is the stored position. It is set to 4 here so that the position sent after the size
  // change can be told from the size, 3.
  apitest::set_word(12, 4);
  EXPECT_EQ(TMW_SetPipSize(3), TMW_OK);
  // The journal runs on from the refused call, so the first of the two mode reads belongs to that
  // call. The accepted one puts the size and the position between two pmcm_agent_set_pip calls,
  // {1, 0} and then {1, 1}, and stores the size before the position goes out.
  EXPECT_EQ(journal(),
            (Names{"streaming_agent_get_dual_window", "streaming_agent_get_dual_window", "pmcm_agent_set_pip",
                   "streaming_agent_set_pip_size", "nvs_agent_set_item", "streaming_agent_set_pip_position",
                   "pmcm_agent_set_pip_position", "pmcm_agent_set_pip"}));
  EXPECT_EQ(calls("pmcm_agent_set_pip"), (std::vector<Words>{{1, 0}, {1, 1}}));
  EXPECT_EQ(last_words("streaming_agent_set_pip_position"), (Words{4}));
  EXPECT_EQ(last_words("pmcm_agent_set_pip_position"), (Words{1, 4}));
  EXPECT_EQ(apitest::word(13), 3);
}

// Mode 0 is refused here as mode 2 is for the size. The accepted position is checked twice, in
// item 12 itself and through the getter, so that both entries are held to the same item.
TEST_F(System, PipPositionStoresAfterTheAgents) {
  dual_mode(0);
  EXPECT_EQ(TMW_SetPipPosition(2), TMW_SECOND_WINDOW_NOT_SHOWN);
  dual_mode(1);
  EXPECT_EQ(TMW_SetPipPosition(2), TMW_OK);
  EXPECT_EQ(apitest::word(12), 2);
  uint32_t position = 0;
  EXPECT_EQ(TMW_GetPipPosition(&position), TMW_OK);
  EXPECT_EQ(position, 2u);
}

TEST_F(System, AudioSwap) {
  // The value already stored does nothing further.
  EXPECT_EQ(TMW_SetAudioSwap(0), TMW_OK);
  // Item 11 starts at 0, so setting 0 must neither write the settings nor ask whether the second
  // window is shown.
  EXPECT_EQ(steps::count("nvs_agent_set_item"), 0u);
  EXPECT_EQ(steps::count("streaming_agent_is_pip_active"), 0u);
  // The second window hidden: stored, the audio not moved.
  EXPECT_EQ(TMW_SetAudioSwap(1), TMW_OK);
  EXPECT_EQ(apitest::word(11), 1);
  EXPECT_EQ(steps::count("streaming_agent_connect_audio"), 0u);
  // From here on the second window counts as shown, so each change of the value also moves the
  // sound: 0 connects path 0 and 1 connects path 1.
  steps::answer("streaming_agent_is_pip_active", 1);
  EXPECT_EQ(TMW_SetAudioSwap(0), TMW_OK);
  EXPECT_EQ(last_words("streaming_agent_connect_audio"), (Words{0}));
  EXPECT_EQ(TMW_SetAudioSwap(1), TMW_OK);
  EXPECT_EQ(last_words("streaming_agent_connect_audio"), (Words{1}));
  uint32_t value = 0;
  EXPECT_EQ(TMW_GetAudioSwap(&value), TMW_OK);
  EXPECT_EQ(value, 1u);
  EXPECT_EQ(TMW_GetAudioSwap(nullptr), TMW_INVALID_ARGUMENT);
}

TEST_F(System, SwapWithoutASecondWindowAnswers14BeforeTheScanTest) {
  // A scan is reported as running from the start, so both refusals apply to the first call and its
  // answer shows which one is tested first. Once the second window is shown, the same call gets as
  // far as the scan.
  out("channel_agent_get_scan_status", 0, uint32_t{1});
  EXPECT_EQ(TMW_SwapWindows(), TMW_SECOND_WINDOW_NOT_SHOWN);
  EXPECT_EQ(steps::count("channel_agent_get_scan_status"), 0u);
  steps::answer("streaming_agent_is_pip_active", 1);
  EXPECT_EQ(TMW_SwapWindows(), TMW_SCAN_RUNNING);
}

TEST_F(System, SwapRunsItsThirteenStepsInOrder) {
  steps::answer("streaming_agent_is_pip_active", 1);
  // The focus on path 1 makes the second window the first to be stopped; the argument lists
  // checked below, {1, ...} before {0, ...}, depend on it.
  steps::answer("streaming_agent_get_audio_focus", 1);
  out("streaming_agent_is_stream_running", 1, int32_t{1});
  // The state has bit 3 (8) set besides a high bit. The event mask expected below, 0xFFFFFFF7, is
  // the 32-bit pattern with just that bit clear.
  out("channel_agent_get_path_state", 1, uint32_t{0x80008});
  out("source_agent_get_current_source", 1, int32_t{6});
  // The two ids differ in the top byte as well as in the low one, so the final checks show that
  // whole ids change places and not just their counters.
  qe_HostSetTransactionId(APP_MAIN, 0x01000005);
  qe_HostSetTransactionId(APP_PIPPOP, 0x02000009);
  EXPECT_EQ(TMW_SwapWindows(), TMW_OK);
  EXPECT_EQ(
      journal(),
      (Names{// 1: the board paths and their destinations
             "streaming_agent_is_pip_active", "source_agent_get_path", "source_agent_get_path",
             "source_agent_get_audio_destination", "source_agent_get_audio_destination",
             // 2, 3: captions off, the second window's destination cleared
             "cc_agent_stop", "cc_agent_stop", "source_agent_set_destination",
             // 4, 5: the audio-focus path, then the other: running, showing, stopped
             "streaming_agent_get_audio_focus", "streaming_agent_is_stream_running", "channel_agent_get_path_state",
             "streaming_agent_is_stream_running", "channel_agent_get_path_state", "qe_process_acquiring_event",
             "streaming_agent_stop", "qe_process_acquiring_event", "streaming_agent_stop",
             // 7: destinations exchanged
             "source_agent_set_destination", "source_agent_set_destination",
             // 8: every agent's main and second
             "streaming_agent_swap_windows", "channel_agent_swap_paths", "psip_agent_swap_paths",
             "edm_agent_swap_paths", "source_agent_swap_paths", "channel_agent_swap_monitor_paths",
             // 10, 11: streams, outputs, captions
             "streaming_agent_start", "streaming_agent_start", "streaming_agent_configure_output",
             "streaming_agent_configure_output", "cc_agent_start", "cc_agent_start",
             // 12: the sources stored
             "source_agent_get_current_source", "nvs_agent_set_item", "source_agent_get_current_source",
             "nvs_agent_set_item",
             // 13
             "channel_agent_swap", "channel_agent_swap", "streaming_agent_swap_audio_focus"}));
  // Captions and streams are stopped with path 1 first, while the streams start again with path 0
  // first. The journal holds names alone, so the order of the paths has to be checked through the
  // arguments.
  EXPECT_EQ(calls("cc_agent_stop"), (std::vector<Words>{{1}, {0}}));
  EXPECT_EQ(calls("qe_process_acquiring_event"), (std::vector<Words>{{1, 0xFFFFFFF7}, {0, 0xFFFFFFF7}}));
  EXPECT_EQ(calls("streaming_agent_start"), (std::vector<Words>{{0}, {1}}));
  EXPECT_EQ(last_words("streaming_agent_swap_audio_focus"), (Words{1}));
  EXPECT_EQ(apitest::word(57), 6);
  EXPECT_EQ(apitest::word(61), 6);
  // 6, 8, 9: the ids exchanged and valid again.
  EXPECT_EQ(qe_get_current_transaction_id(APP_MAIN), 0x02000009u);
  EXPECT_EQ(qe_get_current_transaction_id(APP_PIPPOP), 0x01000005u);
}

// A wait is expected just where the path is locked and the property is the volume: 100000 before
// the write and 200000 after it. The other two cases each lack one of these conditions and must
// write at once.
TEST_F(System, VolumePropertyWaitsAroundTheWriteOnALockedPath) {
  struct Case {
    uint32_t locked;
    uint32_t property;
    std::vector<Words> sleeps;
  };
  const Case cases[] = {
      {0, KOVA_PROP_AUDIO_TUREVOL, {}},
      {1, KOVA_PROP_AUDIO_TUREVOL, {{100000}, {200000}}},
      {1, KOVA_PROP_AUDIO_BASS, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.locked * 100 + c.property);
    restart();
    out("BCM_GetLockStatus", 1, c.locked);
    const uint64_t before = pc::now_ns();
    EXPECT_EQ(TMW_SetPathProperty(0, c.property, 40), TMW_OK);
    EXPECT_EQ(calls("VyrCore_Sleep"), c.sleeps);
    // The sleeps are in microseconds and the clock in nanoseconds: (100000 + 200000) * 1000 =
    // 300000000. The exact match works because time moves on by the sleeps alone.
    EXPECT_EQ(pc::now_ns() - before, c.sleeps.empty() ? 0u : 300000000u);
    EXPECT_EQ(last_words("BCM_SetPathProperty"), (Words{0, c.property, 40}));
  }
  // restart() empties the journal, so this count covers the last case of the loop, the bass
  // property.
  EXPECT_EQ(steps::count("streaming_agent_mute_audio"), 0u);  // not the volume
  restart();
  out("BCM_GetLockStatus", 1, uint32_t{1});
  EXPECT_EQ(TMW_SetPathProperty(1, KOVA_PROP_AUDIO_TUREVOL, 40), TMW_OK);
  // The mute has to be in place before the first wait and the write, and is lifted after the
  // second wait. The lock is read a second time after the write, and that reading decides on the
  // second wait.
  EXPECT_EQ(journal(), (Names{"source_agent_get_path", "BCM_GetLockStatus", "streaming_agent_get_temp_mute",
                              "streaming_agent_mute_audio", "VyrCore_Sleep", "BCM_SetPathProperty", "BCM_GetLockStatus",
                              "VyrCore_Sleep", "streaming_agent_mute_audio"}));
  EXPECT_EQ(calls("streaming_agent_mute_audio"), (std::vector<Words>{{1, 3, 0, 1}, {1, 3, 0, 0}}));
  // A refused write lifts the temporary mute before it answers.
  restart();
  out("BCM_GetLockStatus", 1, uint32_t{1});
  steps::answer("BCM_SetPathProperty", 2);
  EXPECT_EQ(TMW_SetPathProperty(0, KOVA_PROP_AUDIO_TUREVOL, 40), TMW_NOT_AVAILABLE);
  EXPECT_EQ(calls("streaming_agent_mute_audio"), (std::vector<Words>{{0, 3, 0, 1}, {0, 3, 0, 0}}));
  // Just the wait before the write took place: the refusal skips the one after it, but not the
  // lifting of the mute.
  EXPECT_EQ(calls("VyrCore_Sleep").size(), 1u);
}

// Board control's lock read can wait out the tuner's retries (over a second on a lost signal) and the entry holds the
// API mutex every key's dispatch waits for: a property other than the volume, the guide's window among them, writes
// without reading the lock at all.
TEST_F(System, OnlyTheVolumePropertyReadsTheLock) {
  struct Case {
    uint32_t property;
    int32_t value;
    // The volume needs two reads, one before the write and one after it; the lock is reported as
    // held in each case, so a 0 shows that it was not asked for.
    size_t reads;
  };
  const Case cases[] = {{KOVA_PROP_VIDEO_SET_WINDOW, 0, 0},
                        {KOVA_PROP_VIDEO_SET_WINDOW, 1, 0},
                        {KOVA_PROP_AUDIO_BASS, 40, 0},
                        {KOVA_PROP_AUDIO_TUREVOL, 40, 2}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.property * 10 + static_cast<uint32_t>(c.value));
    restart();
    out("BCM_GetLockStatus", 1, uint32_t{1});
    EXPECT_EQ(TMW_SetPathProperty(0, c.property, c.value), TMW_OK);
    EXPECT_EQ(last_words("BCM_SetPathProperty"), (Words{0, c.property, static_cast<uint32_t>(c.value)}));
    EXPECT_EQ(steps::count("BCM_GetLockStatus"), c.reads);
  }
}

// The guide's picture window ends (property 63 to anything but 1): after board control's write the main window is
// applied again from the stream manager's own rectangle, unless the viewer's custom window (view mode 6) is the one
// board control has just put back; the preview itself and the second window's path leave the windows alone.
TEST_F(System, TheEndOfTheGuidesPreviewPutsTheMainWindowBackOutsideTheCustomMode) {
  struct Case {
    int32_t window, value, view_mode;
    bool applied;
  };
  // The first two cases end the preview, with 0 and with another value than 1. The last three each
  // break one condition: the value is 1, the view mode is 6, or the window is the second one.
  const Case cases[] = {{0, 0, 0, true}, {0, 2, 1, true}, {0, 1, 0, false}, {0, 0, 6, false}, {1, 0, 0, false}};
  const HWL_RECT main{0, 0, 720, 1280};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.window * 1000 + c.value * 10 + c.view_mode);
    restart();
    apitest::set_path_property(KOVA_PROP_VIDEO_VIEW_MODE, c.view_mode);
    out("streaming_agent_get_window_rect", 2, main);
    EXPECT_EQ(TMW_SetPathProperty(c.window, KOVA_PROP_VIDEO_SET_WINDOW, c.value), TMW_OK);
    const Names j = journal();
    const auto write = std::find(j.begin(), j.end(), "BCM_SetPathProperty");
    ASSERT_NE(write, j.end());
    // The search starts at the board write, so a rectangle applied before it would not count: the
    // order is part of what is tested.
    EXPECT_EQ(std::find(write, j.end(), "streaming_agent_set_window_rect") != j.end(), c.applied);
    if (!c.applied) continue;
    EXPECT_EQ(calls("streaming_agent_get_window_rect").size(), 1u);
    // The rectangle arrives as two words with two 16-bit members in each, the earlier one in the
    // low half: 720 | 1280 << 16 is 0x050002D0.
    EXPECT_EQ(last_words("streaming_agent_set_window_rect"),
              (Words{APP_MAIN, AVSM_VIDEOOUTPUT_PRIMARY, 0u, 720u | 1280u << 16}));
  }
}

TEST_F(System, GettersRefuseANullOutValue) {
  EXPECT_EQ(TMW_GetProperty(3, nullptr), TMW_INVALID_ARGUMENT);
  EXPECT_EQ(TMW_GetPathProperty(0, 3, nullptr), TMW_INVALID_ARGUMENT);
  // The null test has to come before the board call, or board control would be handed the null
  // pointer.
  EXPECT_EQ(steps::count("BCM_GetProperty") + steps::count("BCM_GetPathProperty"), 0u);
  out("BCM_GetProperty", 1, int32_t{12});
  int32_t value = 0;
  EXPECT_EQ(TMW_GetProperty(3, &value), TMW_OK);
  EXPECT_EQ(value, 12);
  steps::answer("BCM_SetProperty", 1);
  // The board's raw answer 1 is not passed on but goes through tmw_map_bcm_result, and the failure
  // is reported with the text of the call.
  EXPECT_EQ(TMW_SetProperty(3, 1), tmw_map_bcm_result(1));
  EXPECT_EQ(reports().back().text, "BCM_SetProperty(Property, Value)");
}

// Region 1 is answered with TMW_OK although nothing is done, so a caller can't tell from the
// result whether the request had an effect. Region 5 restores the stored defaults before the table
// update is asked for.
TEST_F(System, RatingRegionControlsActOnlyOnTheDownloadableRegion) {
  EXPECT_EQ(TMW_RequestRatingRegion(1), TMW_OK);
  EXPECT_EQ(TMW_SetRatingRegionFlag(1, 1), TMW_OK);
  EXPECT_TRUE(journal().empty());
  EXPECT_EQ(TMW_RequestRatingRegion(5), TMW_OK);
  EXPECT_EQ(journal(), (Names{"nvs_agent_rrt_default", "psip_agent_update_rrt"}));
  EXPECT_EQ(last_words("psip_agent_update_rrt"), (Words{5}));
  EXPECT_EQ(TMW_SetRatingRegionFlag(5, 1), TMW_OK);
  EXPECT_EQ(apitest::word(42), 1);
}

TEST_F(System, SourceAvailabilityAsksTheSecondMediaSourceAsTheOneBelow) {
  uint32_t allowed = 9;
  EXPECT_EQ(TMW_GetSourceAvailability(1, 2, &allowed), TMW_SECOND_WINDOW_NOT_SHOWN);
  // Bit 9 allows source 9 alone. The entry is asked about kAuxMediaSource, yet board control must
  // be asked about 9, and the starting value 9 of allowed shows that the 1 was really written.
  apitest::allow_sources(1u << 9);
  EXPECT_EQ(TMW_GetSourceAvailability(0, apitest::kAuxMediaSource, &allowed), TMW_OK);
  EXPECT_EQ(last_words("BCM_IsSourceAllowed")[1], 9u);
  EXPECT_EQ(allowed, 1u);
}

TEST_F(System, FirmwareVersionNeedsNoReadiness) {
  // Standby makes the middleware not ready. TMW_IsPipActive at the end proves that the state
  // holds, since it is refused while the version is still answered.
  standby_agent_standby();
  char text[32] = "x";
  EXPECT_EQ(TMW_GetFirmwareVersion(text), TMW_OK);
  EXPECT_EQ(steps::count("BCM_GetFirmwareVersion"), 1u);
  EXPECT_EQ(TMW_GetFirmwareVersion(nullptr), TMW_INVALID_ARGUMENT);
  uint32_t active = 0;
  EXPECT_EQ(TMW_IsPipActive(&active), TMW_NOT_READY);
}

TEST_F(System, TheServiceCodeIsTheFlashVariableOrItsDefault) {
  char code[8] = "x";
  g_service_code_set = false;
  EXPECT_EQ(TMW_GetServiceCode(code, sizeof code), TMW_OK);
  EXPECT_STREQ(code, kTmwDefaultServiceCode) << "absent";
  g_service_code_set = true;
  g_service_code = "";
  EXPECT_EQ(TMW_GetServiceCode(code, sizeof code), TMW_OK);
  EXPECT_STREQ(code, kTmwDefaultServiceCode) << "empty";
  g_service_code = "2468";
  EXPECT_EQ(TMW_GetServiceCode(code, sizeof code), TMW_OK);
  EXPECT_STREQ(code, "2468");
  // Room for two characters and the closing 0, so the four-character code must come back as "24"
  // and still with TMW_OK.
  char small[3];
  EXPECT_EQ(TMW_GetServiceCode(small, sizeof small), TMW_OK);
  EXPECT_STREQ(small, "24") << "cut to the buffer";
  EXPECT_EQ(TMW_GetServiceCode(nullptr, 8), TMW_INVALID_ARGUMENT);
  EXPECT_EQ(TMW_GetServiceCode(code, 0), TMW_INVALID_ARGUMENT);
  // Puts the variable back to absent for whatever test runs next in this process.
  g_service_code_set = false;
}

}  // namespace
