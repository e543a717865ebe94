// The sources and windows entries and the source switch, read as the
// journal of the agents' and the board's calls.
#include "tvapp/TMW/QE/api/tmw_api_sources.h"

#include <gtest/gtest.h>

#include <cstring>

#include "platform/clock/clock.h"
#include "tvapp/BCM/settings/bcm_props.h"
#include "tvapp/BCM/base/bcm_records.h"
#include "tvapp/TMW/CM/cm.h"
#include "tvapp/TMW/QE/agents/agent_source.h"
#include "tvapp/TMW/QE/testing/api_entry_testing.h"
#include "tvapp/TMW/QE/api/tmw_api.h"
#include "tvapp/TMW/QE/api/tmw_api_mutex.h"
#include "tvapp/TMW/QE/testing/tmw_api_testing.h"
#include "tvapp/TMW/QE/frame/tmw_event.h"

namespace {

using apitest::Words;
using Names = std::vector<std::string>;

constexpr int32_t kMedia = apitest::kMediaSource;
constexpr int32_t kAuxMedia = apitest::kAuxMediaSource;

// The scripted answers here are the defaults, which a test overrides before it calls an entry. In
// a loop rescript() starts a case afresh: the step counts begin again at zero, while the delivered
// events go on adding up, so such tests note events().size() first. In out(step, n, value) the n
// is the position of the out-parameter, counted from 0.
class Sources : public apitest::Entries {
 protected:
  // Ten board sources, path 0 on source 3, the media sources 9 and 10
  // (standing for board source 4).
  void script_answers() override {
    sources(10);
    current_source(3);
    steps::answer("profile_agent_map_source", 4);
  }
  // A second window is shown in picture-in-picture mode.
  static void dual_pip() {
    steps::answer("streaming_agent_is_pip_active", 1);
    out("streaming_agent_get_dual_window", 0, uint32_t{1});
  }
  // The steps of the journal among `names`, in order.
  Names among(const Names& names) const {
    // Walks the journal, not the names, so the result has the order and the repeats of the real
    // calls and the order of the argument doesn't matter. Comparing it with a list checks order
    // and count together. A name given twice would be added twice for one call.
    Names out;
    for (const std::string& n : journal()) {
      for (const std::string& m : names) {
        if (n == m) out.push_back(n);
      }
    }
    return out;
  }
  // The ids of the events delivered since the n-th.
  std::vector<uint32_t> event_ids(size_t n = 0) const {
    std::vector<uint32_t> ids;
    for (const apitest::Event& e : events_since(n)) ids.push_back(e.id);
    return ids;
  }
  // The payload is copied out as 32-bit words, since its bytes need not be aligned for them. A
  // payload of 12 bytes gives 3 words, and a remainder below 4 bytes is dropped. The index isn't
  // checked, so a test must first make sure that the event exists.
  Words event_words(size_t i) const {
    Words w(events()[i].payload.size() / 4);
    std::memcpy(w.data(), events()[i].payload.data(), w.size() * 4);
    return w;
  }
};

// Compares the whole journal, so one step added, lost or moved in the entry, the switch or the
// path stop fails here. A wanted change of the order has to be made in this list too.
TEST_F(Sources, TunerOnTheMainWindowRunsTheSwitchInOrder) {
  input_kind(BCM_INPUT_KIND_TUNER);
  // With the board input answered as 1 the path stop runs, the steps from
  // cc_agent_set_render_state to streaming_agent_stop in the list below.
  board_input(1);
  out("channel_agent_get_current_channel", 1, CmChannelKey{5, 1});
  // With this mask answered as 1 the current channel is tuned as it is and no channel search
  // appears in the journal. AFailedChannelSearchPostsChannelNotAcquired leaves the mask out and
  // does get the search.
  out("channel_agent_get_favorite_mask", 4, int32_t{1});
  // A known id is set so that the step to the next can be seen: the switch gives the path a new
  // transaction id, here 0x01000007 + 1 = 0x01000008.
  qe_HostSetTransactionId(APP_MAIN, 0x01000007);

  EXPECT_EQ(TMW_SetSource(0, 0), TMW_OK);

  EXPECT_EQ(
      journal(),
      (Names{// the paths' records, read once for the entry and the switch
             "source_agent_get_path_sources", "BCM_GetNumSources", "profile_agent_map_source", "BCM_IsSourceAllowed",
             // the switch
             "streaming_agent_get_dual_window", "profile_agent_get_media_source", "profile_agent_get_aux_source",
             // the path stop
             "cc_agent_set_render_state", "cc_agent_stop", "streaming_agent_mute_video", "streaming_agent_mute_audio",
             "streaming_agent_stop",
             // the tuner
             "profile_agent_get_media_source", "profile_agent_get_aux_source", "BCM_GetInputConfig",
             "source_agent_set_input_record", "source_agent_set_input_path", "source_agent_configure_path",
             "channel_agent_start", "channel_agent_get_current_channel", "channel_agent_get_favorite_mask",
             "channel_agent_set_path_flags", "channel_agent_set_path_state", "channel_agent_get_current_channel",
             "channel_agent_tune", "tmw_set_time_source"}));
  EXPECT_EQ(last_words("source_agent_set_input_record"), (Words{0, 0, BCM_INPUT_KIND_TUNER}));
  EXPECT_EQ(last_words("source_agent_set_input_path"), (Words{0, 5}));
  EXPECT_EQ(last_words("channel_agent_set_path_state"), (Words{0, 3, 0}));
  // The path, then the two fields of the channel key {5, 1} that the channel agent was scripted to
  // return.
  EXPECT_EQ(last_words("channel_agent_tune"), (Words{0, 5, 1, 0, 0}));
  EXPECT_EQ(last_words("tmw_set_time_source"), (Words{1}));
  EXPECT_EQ(qe_get_current_transaction_id(APP_MAIN), 0x01000008u);
  EXPECT_TRUE(events().empty());
}

TEST_F(Sources, BothTunerInputKindsTakeTheTunerBranch) {
  // Only kind 2 occurs on the set; kind 1 is a tuner all the same.
  for (uint32_t kind : {BCM_INPUT_KIND_TUNER_1, BCM_INPUT_KIND_TUNER, BCM_INPUT_KIND_COMPOSITE}) {
    SCOPED_TRACE(kind);
    rescript();
    input_kind(kind);
    out("channel_agent_get_favorite_mask", 4, int32_t{1});
    // Source 0 differs from the fixture's current source 3, so the entry doesn't return early and
    // each kind reaches the switch.
    EXPECT_EQ(TMW_SetSource(0, 0), TMW_OK);
    const bool tuner = kind != BCM_INPUT_KIND_COMPOSITE;
    EXPECT_EQ(steps::count("channel_agent_start"), tuner ? 1u : 0u);
    // Input path 5 belongs to the tuner and 2 to the other board inputs. The composite round is
    // the counter-check: it must neither start the channel agent nor take path 5.
    EXPECT_EQ(last_words("source_agent_set_input_path"), (Words{0, tuner ? 5u : 2u}));
  }
}

TEST_F(Sources, TheZapTraceCountsFromItsEntry) {
  testing::internal::CaptureStdout();
  EXPECT_EQ(TMW_SetSource(0, 3), TMW_OK);  // shown already: traced all the same
  // The clock is simulated: 1500000 ns pass between the two entries. The second trace line must
  // therefore show 1.500 ms since the line before and 0.000 ms since its own start.
  pc::advance(1500000);
  // The window is refused, yet a line is expected for it, so the trace has to be written ahead of
  // the guards.
  EXPECT_EQ(TMW_SetSource(2, 3), TMW_INVALID_ARGUMENT);
  const std::string text = testing::internal::GetCapturedStdout();
  // The entry's name is right-aligned in 40 columns. TMW_SetSource has 13 letters, which leaves 27
  // spaces before it.
  const std::string head = ">>>>" + std::string(40 - 13, ' ') + "TMW_SetSource:4917, \t[";
  ASSERT_EQ(text.compare(0, head.size(), head), 0) << text;
  // The search begins at 1 because the first line's head stands at 0 and would be found again.
  const size_t second = text.find(head, 1);
  ASSERT_NE(second, std::string::npos) << text;
  // The time since the previous line, and since this entry's own start.
  EXPECT_NE(text.find(" s][1.500 ms][0.000 ms]\n", second), std::string::npos) << text;
}

TEST_F(Sources, TheSourceShownAlreadyAnswersZeroAndDoesNothing) {
  current_source(5);
  EXPECT_EQ(TMW_SetSource(0, 5), TMW_OK);
  // The comparison with the current source comes before the permission check and the switch:
  // neither the board nor the dual-window mode is asked.
  EXPECT_EQ(steps::count("BCM_IsSourceAllowed"), 0u);
  EXPECT_EQ(steps::count("streaming_agent_get_dual_window"), 0u);
  EXPECT_TRUE(events().empty());
}

TEST_F(Sources, SetSourceGuards) {
  struct Case {
    const char* what;
    int32_t window;
    int32_t source;
    int32_t pip_active;
    uint32_t allowed;
    int32_t result;
    bool switched;
  };
  // Each refused row leaves the other guards satisfied, so its result can come from one guard
  // alone. The upper bound includes the count: with ten sources 10 passes and 11 is refused. Id 14
  // passes although it lies above the count, so the bound can't be turned into a plain comparison.
  const Case cases[] = {
      {"window 2", 2, 0, 1, 1, TMW_INVALID_ARGUMENT, false},
      {"window 1 without a second window", 1, 0, 0, 1, TMW_SECOND_WINDOW_NOT_SHOWN, false},
      {"window 1 with one", 1, 0, 1, 1, TMW_OK, true},
      {"above the count", 0, 11, 0, 1, TMW_INVALID_ARGUMENT, false},
      {"equal to the count", 0, 10, 0, 1, TMW_OK, true},
      {"id 14 above the count", 0, 14, 0, 1, TMW_OK, true},
      {"not allowed", 0, 1, 0, 0, TMW_SOURCE_NOT_ALLOWED, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    rescript();
    steps::answer("streaming_agent_is_pip_active", c.pip_active);
    apitest::allow_sources(c.allowed ? 0xFFFFFFFFu : 0u);
    EXPECT_EQ(TMW_SetSource(c.window, c.source), c.result);
    // Writing the input record is taken as the sign that the switch ran. A refusal has to leave
    // the path's record untouched, which the result alone wouldn't show.
    EXPECT_EQ(steps::count("source_agent_set_input_record") > 0, c.switched);
  }
}

TEST_F(Sources, AScanOnTheTunerAnswersSixBeforeTheSwitch) {
  scan_runs(1);
  EXPECT_EQ(TMW_SetSource(0, 2), TMW_SCAN_RUNNING);
  // The scan guard comes before the current source is read, so a running scan is answered even if
  // the wanted source is already shown.
  EXPECT_EQ(steps::count("source_agent_get_current_source"), 0u);
}

TEST_F(Sources, MediaPostsSourceAcquiredOnlyOnTheMainWindow) {
  struct Case {
    int32_t window;
    int32_t source;
    std::vector<uint32_t> events;
    const char* media_step;
  };
  const Case cases[] = {
      {0, kMedia, {TMW_EVENT_SOURCE_ACQUIRED}, "ddm_agent_set_render_path"},
      {1, kMedia, {}, "ddm_agent_set_render_path"},
      {0, kAuxMedia, {TMW_EVENT_SOURCE_ACQUIRED}, "media_agent_mp3_stop_all"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.window);
    rescript();
    // Events of the earlier rounds are still in the list, so this round's events are those from
    // this index on.
    const size_t seen = events().size();
    steps::answer("streaming_agent_is_pip_active", 1);
    // The board path is made equal to the window, so the expected calls below can use the window's
    // number for both.
    steps::answer("source_agent_get_path", c.window);
    // A medium with id 3 and status 2 counts as mounted, which the switch needs before it posts
    // that the source was acquired. The next test varies these two values.
    out("ddm_agent_get_active_media_id", 0, int32_t{3});
    out("BCM_GetMediaStatus", 1, uint32_t{2});
    EXPECT_EQ(TMW_SetSource(c.window, c.source), TMW_OK);
    EXPECT_EQ(event_ids(seen), c.events);
    if (!c.events.empty()) {
      EXPECT_EQ(event_words(seen), (Words{0, static_cast<uint32_t>(c.source)}));
    }
    EXPECT_EQ(steps::count(c.media_step), 1u);
    // Path 0 takes the main destinations and the external input path, path 1 the second window's.
    const std::vector<Words> dests = calls("source_agent_set_destination");
    // Three destination calls are expected and the last one sets the final state. The length is
    // asserted first because dests[2] would otherwise read past the end.
    ASSERT_EQ(dests.size(), 3u);
    EXPECT_EQ(dests[2], (Words{static_cast<uint32_t>(c.window), c.window == 0 ? 9u : 2u}));
    EXPECT_EQ(calls("source_agent_set_input_path").front(), (Words{static_cast<uint32_t>(c.window), 242}));
    EXPECT_EQ(last_words("BCM_ApplyPathProperty"), (Words{0, 38}));
    // The record keeps the API's own source number, 9 or 10, while the board is asked for its
    // input configuration with the mapped source 4. The two numberings must not be mixed.
    EXPECT_EQ(last_words("source_agent_set_input_record"),
              (Words{static_cast<uint32_t>(c.window), static_cast<uint32_t>(c.source), 0}));
    EXPECT_EQ(last_words("BCM_GetInputConfig")[0], 4u);  // the mapped source
  }
}

TEST_F(Sources, AnActiveMediumNotMountedPostsNotAcquiredWithReasonFive) {
  struct Case {
    int32_t selector;
    int32_t media_id;
    uint32_t board_status;
    uint32_t event;
  };
  // Acquired needs both a media id other than 0 and board status 2: {3, 1} fails on the status,
  // {0, 2} on the id, and {3, 2} passes. Selector -1 passes without either.
  const Case cases[] = {
      {0, 3, 1, TMW_EVENT_SOURCE_NOT_ACQUIRED},
      {0, 0, 2, TMW_EVENT_SOURCE_NOT_ACQUIRED},
      {0, 3, 2, TMW_EVENT_SOURCE_ACQUIRED},
      {-1, 0, 0, TMW_EVENT_SOURCE_ACQUIRED},  // no medium: nothing to mount
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.board_status);
    rescript();
    const size_t seen = events().size();
    out("ddm_agent_get_active_media_selector", 0, c.selector);
    out("ddm_agent_get_active_media_id", 0, c.media_id);
    out("BCM_GetMediaStatus", 1, c.board_status);
    // The entry answers OK even when the medium isn't mounted. A caller learns of that from the
    // event alone.
    EXPECT_EQ(TMW_SetSource(0, kMedia), TMW_OK);
    ASSERT_EQ(event_ids(seen), (std::vector<uint32_t>{c.event}));
    if (c.event == TMW_EVENT_SOURCE_NOT_ACQUIRED) {
      // The payload is the path, the source and the reason 5. The acquired event has just the
      // first two words.
      EXPECT_EQ(event_words(seen), (Words{0, kMedia, 5}));
      EXPECT_EQ(steps::count("ddm_agent_set_render_path"), 0u);
    }
    // Without a selected medium the board's media status isn't asked for at all, while an id of 0
    // doesn't save that call.
    EXPECT_EQ(steps::count("BCM_GetMediaStatus"), c.selector == -1 ? 0u : 1u);
    EXPECT_EQ(steps::count("BCM_MutePicture"), 1u);
  }
}

TEST_F(Sources, LeavingMediaReleasesItBeforeTheNewSource) {
  current_source(kMedia);
  input_kind(BCM_INPUT_KIND_COMPOSITE);
  EXPECT_EQ(TMW_SetSource(0, 2), TMW_OK);
  // Photo, imaging and music are stopped and the music's state is read before the destination and
  // the input record change, so the new source isn't set up while the media path is still in use.
  EXPECT_EQ(among({"streaming_agent_mute_picture", "ddm_agent_stop_render_photo", "ddm_agent_reset_imaging",
                   "media_agent_mp3_stop", "media_agent_mp3_is_playing", "source_agent_set_destination",
                   "source_agent_set_input_record"}),
            (Names{"streaming_agent_mute_picture", "ddm_agent_stop_render_photo", "ddm_agent_reset_imaging",
                   "media_agent_mp3_stop", "media_agent_mp3_is_playing", "source_agent_set_destination",
                   "source_agent_set_input_record"}));
  EXPECT_EQ(last_words("streaming_agent_mute_picture"), (Words{0, 1, 1}));
  EXPECT_EQ(calls("source_agent_set_destination").front(), (Words{0, 9}));
  EXPECT_EQ(steps::count("cc_agent_stop"), 0u);  // a media source is no board input: no path stop
}

TEST_F(Sources, ExternalInputsStartMonitoringAndTheSlowOnesWait) {
  // Source 2 switches without a wait and source 5 is one of the slow inputs. Everything else
  // expected of the two is the same.
  for (int32_t source : {2, 5}) {
    SCOPED_TRACE(source);
    rescript();
    input_kind(BCM_INPUT_KIND_HDMI);
    const uint64_t before = pc::now_ns();
    EXPECT_EQ(TMW_SetSource(0, source), TMW_OK);
    // VyrCore_Sleep counts in microseconds: 800000 of them move the simulated clock by 800000000
    // ns, that is 0.8 s.
    EXPECT_EQ(calls("VyrCore_Sleep"), source == 5 ? (std::vector<Words>{{800000}}) : std::vector<Words>{});
    EXPECT_EQ(pc::now_ns() - before, source == 5 ? 800000000u : 0u);
    // Signal monitoring has to be the last of these steps, after the input path, the wait, the
    // channel and the captions. Started earlier, it would watch a path that is still being set up.
    EXPECT_EQ(among({"source_agent_set_input_path", "source_agent_configure_path", "channel_agent_set_path_flags",
                     "channel_agent_set_path_state", "VyrCore_Sleep", "streaming_agent_set_channel", "cc_agent_start",
                     "channel_agent_signal_monitor"})
                  .back(),
              "channel_agent_signal_monitor");
    EXPECT_EQ(last_words("source_agent_set_input_path"), (Words{0, 2}));
    EXPECT_EQ(last_words("channel_agent_set_path_state"), (Words{0, 3, 0x360036}));
    // Both channel words are -2, seen here as unsigned. They stand where a tuner source would have
    // its channel.
    EXPECT_EQ(last_words("streaming_agent_set_channel"), (Words{0, 0xFFFFFFFE, 0xFFFFFFFE, 0}));
    EXPECT_EQ(last_words("channel_agent_signal_monitor"), (Words{0, 2}));
    EXPECT_EQ(steps::count("channel_agent_start"), 0u);
  }
}

TEST_F(Sources, AFailedChannelSearchPostsChannelNotAcquired) {
  input_kind(BCM_INPUT_KIND_TUNER);
  // No favorite mask is scripted here, and the switch goes on to the channel search, which is made
  // to fail with 8.
  out("channel_agent_get_current_channel", 1, CmChannelKey{7, 2});
  steps::answer("channel_agent_get_next_channel", 8);
  // tmw_switch_source doesn't lock by itself, so a test that calls it directly takes the API mutex
  // first, as its contract asks.
  AceMutexGuard lock(tmw_api_mutex());
  // The search's result comes back as it is, 8. A failing path stop's result goes through
  // tmw_map_result instead, as the next test shows.
  EXPECT_EQ(tmw_switch_source(APP_MAIN, 0), 8);
  // The fifth word is compared with itself, so any value passes there and the other seven are
  // checked.
  EXPECT_EQ(last_words("channel_agent_get_next_channel"),
            (Words{0, 0, 0xFFFFFFFF, 0xFFFFFFFF, last_words("channel_agent_get_next_channel")[4], 4, 0, 0}));
  // The path state ends at 0 here, while a successful switch leaves it at 3. Nothing is tuned, but
  // the time source is still set.
  EXPECT_EQ(last_words("channel_agent_set_path_state"), (Words{0, 0, 0}));
  EXPECT_EQ(steps::count("channel_agent_tune"), 0u);
  EXPECT_EQ(steps::count("tmw_set_time_source"), 1u);
  ASSERT_EQ(event_ids(), (std::vector<uint32_t>{TMW_EVENT_CHANNEL_NOT_ACQUIRED}));
  // The path, then the key {7, 2} of the channel that was current before the search, then a last
  // word of 2.
  EXPECT_EQ(event_words(0), (Words{0, 7, 2, 2}));
}

TEST_F(Sources, AFailedPathStopEndsTheSwitchWithTheOtherMonitorResumed) {
  // Two windows are shown, so a switch on path 0 has another path whose signal monitor it must
  // handle.
  dual_pip();
  board_input(1);
  steps::answer("cc_agent_stop", 3);
  AceMutexGuard lock(tmw_api_mutex());
  EXPECT_EQ(tmw_switch_source(APP_MAIN, 2), tmw_map_result(3));
  // Path 1 gets 0x20 before the switch and 0x40 to resume. The second call has to come on the
  // failure path as well, or the other window's monitor would stay paused.
  EXPECT_EQ(calls("channel_agent_signal_monitor"), (std::vector<Words>{{1, 0x20}, {1, 0x40}}));
  EXPECT_EQ(steps::count("source_agent_set_input_record"), 0u);
  EXPECT_EQ(qe_get_current_transaction_id(APP_MAIN), 0x01000001u);  // the id is new all the same
}

TEST_F(Sources, NoSourceClearsThePathAndInvalidatesItsTransaction) {
  dual_pip();
  AceMutexGuard lock(tmw_api_mutex());
  EXPECT_EQ(tmw_switch_source(APP_PIPPOP, -1), TMW_OK);
  // The input cleared, the path set to the external input and configured
  // for it, then its destinations dropped.
  EXPECT_EQ(among({"source_agent_set_input_record", "source_agent_set_input_path", "source_agent_configure_path",
                   "source_agent_set_destination"}),
            (Names{"source_agent_set_input_record", "source_agent_set_input_path", "source_agent_configure_path",
                   "source_agent_set_destination"}));
  EXPECT_EQ(last_words("source_agent_configure_path"), (Words{1}));
  // Source and input kind are both -1, which reads as 0xFFFFFFFF in the journal's unsigned words.
  EXPECT_EQ(last_words("source_agent_set_input_record"), (Words{1, 0xFFFFFFFF, 0xFFFFFFFF}));
  EXPECT_EQ(last_words("source_agent_set_input_path"), (Words{1, 2}));
  EXPECT_EQ(last_words("source_agent_set_destination")[1], 0u);
  EXPECT_EQ(qe_get_current_transaction_id(APP_PIPPOP), QE_TRANSACTION_INVALID);
  // The monitor calls go to the other path, so a switch on path 1 handles path 0, the mirror of
  // the test before.
  EXPECT_EQ(calls("channel_agent_signal_monitor"), (std::vector<Words>{{0, 0x20}, {0, 0x40}}));
}

TEST_F(Sources, ComponentBesideAnUnlockedSVideoPictureResetsTheOtherDecoder) {
  dual_pip();
  input_kind(BCM_INPUT_KIND_COMPONENT);
  // The wanted source is made type 4 and the source shown on the other path type 3, the pair this
  // special case looks for.
  steps::answer("source_agent_get_source_info", 4);
  steps::answer("source_agent_get_path_source_info", 3);
  // The board path 6 differs from both API paths, so the first word of BCM_SetFeCVBS below shows
  // that the board's number is passed and not the API's.
  steps::answer("source_agent_get_path", 6);
  current_source(3);
  AceMutexGuard lock(tmw_api_mutex());
  EXPECT_EQ(tmw_switch_source(APP_MAIN, 4), TMW_OK);
  // The first wait is 200000 microseconds, 0.2 s. Later waits of the switch aren't checked here.
  EXPECT_EQ(calls("VyrCore_Sleep").front(), (Words{200000}));
  EXPECT_EQ(last_words("BCM_SetFeCVBS"), (Words{6, 3}));
}

TEST_F(Sources, SetDualWindowOpensTheSecondWindowWithAnAllowedSource) {
  // Stored word 61 is the second window's source, 12 its position and 13 its size, the same ids as
  // in tmw_api_system.cpp.
  apitest::set_word(61, 5);
  apitest::set_word(12, 2);
  apitest::set_word(13, 1);
  steps::answer("streaming_agent_check_pip_signal", 1);
  input_kind(BCM_INPUT_KIND_COMPOSITE);
  // No source is allowed in the second window: 1, after the second window was hidden.
  apitest::allow_sources(0);
  EXPECT_EQ(TMW_SetDualWindow(1), TMW_ERROR);
  EXPECT_EQ(last_words("pmcm_agent_set_pip"), (Words{1, 0}));
  // The refusal comes before the layout is applied: the second window has been hidden, but its
  // options stay as they were.
  EXPECT_EQ(steps::count("streaming_agent_set_dual_window_option"), 0u);

  // The stored source 5 is no longer allowed; 2 is the lowest that is.
  rescript();
  steps::answer("streaming_agent_check_pip_signal", 1);
  input_kind(BCM_INPUT_KIND_COMPOSITE);
  // Bit n of the mask allows source n, so 0x44 allows 2 and 6. The stored source 5 has its bit
  // clear, and the search upward from the lowest stops at 2.
  apitest::allow_sources(1u << 2 | 1u << 6);
  out("source_agent_get_audio_destination", 1, uint32_t{0x10});
  EXPECT_EQ(TMW_SetDualWindow(1), TMW_OK);
  EXPECT_EQ(among({"pmcm_agent_set_pip", "streaming_agent_set_dual_window_option", "streaming_agent_set_dual_window",
                   "pmcm_agent_set_pip_position", "source_agent_set_destination", "source_agent_set_input_record"}),
            (Names{"pmcm_agent_set_pip", "streaming_agent_set_dual_window_option", "streaming_agent_set_dual_window",
                   "pmcm_agent_set_pip_position", "source_agent_set_destination", "source_agent_set_input_record",
                   "pmcm_agent_set_pip"}));
  // The stored position 2 and size 1 are expected here, and the position again in the call checked
  // next.
  EXPECT_EQ(last_words("streaming_agent_set_dual_window"), (Words{2, 1}));
  EXPECT_EQ(last_words("pmcm_agent_set_pip_position"), (Words{1, 2}));
  // The second window's picture destination 2 is joined with the audio destination 0x10 that its
  // path already had: 0x10 | 0x02 = 0x12. Setting 2 alone would drop the sound.
  EXPECT_EQ(calls("source_agent_set_destination").front()[1], 0x12u);
  EXPECT_EQ(last_words("source_agent_set_input_record"), (Words{1, 2, BCM_INPUT_KIND_COMPOSITE}));
  // The window is hidden first and shown last, so the layout and source changes in between happen
  // while it is off.
  EXPECT_EQ(last_words("pmcm_agent_set_pip"), (Words{1, 1}));
}

TEST_F(Sources, SetDualWindowRefusals) {
  // Zero while the second window's output is closed changes nothing.
  steps::answer("streaming_agent_check_pip_signal", 1);
  EXPECT_EQ(TMW_SetDualWindow(0), TMW_OK);
  EXPECT_EQ(steps::count("pmcm_agent_set_pip"), 0u);
  // The main picture shows media.
  steps::answer("source_agent_get_path_source_info", TMW_SOURCE_TYPE_MEDIA);
  EXPECT_EQ(TMW_SetDualWindow(1), TMW_NOT_AVAILABLE);
  // No second picture beside the main one, from one window.
  steps::answer("source_agent_get_path_source_info", 1);
  steps::answer("streaming_agent_check_pip_signal", 0);
  EXPECT_EQ(TMW_SetDualWindow(1), TMW_NOT_AVAILABLE);
  EXPECT_EQ(steps::count("pmcm_agent_set_pip"), 0u);
}

TEST_F(Sources, ClosingTheSecondWindowWhenThePipCannotStaySwitchesTheMainPictureThere) {
  // Mode 2 is side by side, so the close starts from a layout other than picture-in-picture.
  out("streaming_agent_get_dual_window", 0, uint32_t{2});
  steps::answer("streaming_agent_get_dual_state", 1);
  apitest::set_word(61, 3);
  current_source(6);
  EXPECT_EQ(TMW_SetDualWindow(0), TMW_OK);
  EXPECT_EQ(last_words("BCM_StopAnalogDecoder"), (Words{3}));
  EXPECT_EQ(steps::count("streaming_agent_reset_windows"), 1u);
  // The switches: path 1 to none, path 0 to source 1 and back to the main source.
  std::vector<Words> inputs = calls("source_agent_set_input_record");
  ASSERT_EQ(inputs.size(), 3u);
  EXPECT_EQ(inputs[0][0], 1u);
  // Path and source are compared and the input kind in the third word is left out. The order
  // matters: the second path must be cleared before the main path is switched.
  EXPECT_EQ((Words{inputs[1][0], inputs[1][1]}), (Words{0, 1}));
  EXPECT_EQ((Words{inputs[2][0], inputs[2][1]}), (Words{0, 6}));
}

TEST_F(Sources, SetPip) {
  steps::answer("streaming_agent_check_pip_signal", 1);
  apitest::set_word(61, 2);
  input_kind(BCM_INPUT_KIND_COMPOSITE);
  EXPECT_EQ(TMW_SetPip(0), TMW_OK);  // not shown: nothing to hide
  EXPECT_EQ(steps::count("source_agent_set_input_record"), 0u);
  EXPECT_EQ(TMW_SetPip(1), TMW_OK);
  // No audio destination is scripted, so the second window's destination is the plain 2, against
  // 0x12 in the dual-window test.
  EXPECT_EQ(calls("source_agent_set_destination").front()[1], 2u);
  EXPECT_EQ(last_words("source_agent_set_input_record"), (Words{1, 2, BCM_INPUT_KIND_COMPOSITE}));
  EXPECT_EQ(last_words("pmcm_agent_set_pip"), (Words{1, 1}));
  steps::answer("streaming_agent_is_pip_active", 1);
  EXPECT_EQ(TMW_SetPip(1), TMW_OK);  // shown already
  // The count is still the 1 of the first SetPip(1), so asking for a window that is already shown
  // repeats no step.
  EXPECT_EQ(steps::count("pmcm_agent_set_pip"), 1u);
  EXPECT_EQ(TMW_SetPip(0), TMW_OK);
  EXPECT_EQ(last_words("pmcm_agent_set_pip"), (Words{1, 0}));
  // Hiding the window also switches its path to no source, -1 in the record, so the path doesn't
  // go on running unseen.
  EXPECT_EQ(last_words("source_agent_set_input_record")[1], 0xFFFFFFFFu);
  steps::answer("streaming_agent_check_pip_signal", 0);
  // The window is still answered as shown, yet the call is refused: the signal check comes before
  // the test for a window shown already.
  EXPECT_EQ(TMW_SetPip(1), TMW_NOT_AVAILABLE);
}

TEST_F(Sources, SourceCountAndTypes) {
  steps::answer("profile_agent_get_num_sources", 6);
  steps::answer("source_agent_get_source_info", 5);
  uint32_t n = 0, type = 0;
  EXPECT_EQ(TMW_GetNumSources(&n), TMW_OK);
  EXPECT_EQ(n, 6u);
  EXPECT_EQ(TMW_GetSourceType(5, &type), TMW_OK);
  EXPECT_EQ(type, 5u);
  // The bound leaves out the count: of six sources 5 is the last valid index and 6 is refused.
  // TMW_SetSource, in contrast, accepts an id equal to its count.
  EXPECT_EQ(TMW_GetSourceType(6, &type), TMW_INVALID_ARGUMENT);
  EXPECT_EQ(TMW_GetSourceType(0, nullptr), TMW_INVALID_ARGUMENT);
  int32_t source = 0;
  EXPECT_EQ(TMW_GetCurrentSource(1, &source), TMW_SECOND_WINDOW_NOT_SHOWN);
  EXPECT_EQ(TMW_GetCurrentSource(0, &source), TMW_OK);
  EXPECT_EQ(source, 3);
}

TEST_F(Sources, AdvancedAudioFromTruSurroundAndBbe) {
  struct Case {
    int32_t trusurround, bbe;
    uint32_t mode;
  };
  // TruSurround alone gives mode 1 and BBE alone gives 2. Both together give 0, the same as
  // neither, so the mode can't tell these two states apart.
  for (const Case& c : {Case{1, 0, 1}, Case{0, 1, 2}, Case{1, 1, 0}, Case{0, 0, 0}}) {
    SCOPED_TRACE(c.trusurround * 2 + c.bbe);
    apitest::set_path_property(KOVA_PROP_AUDIO_TRUSURROUND, c.trusurround);
    apitest::set_path_property(KOVA_PROP_AUDIO_BBE, c.bbe);
    // The start value 9 is none of the expected modes, so an entry that left the out-value
    // unwritten would fail.
    uint32_t mode = 9;
    EXPECT_EQ(TMW_GetAdvancedAudio(&mode), TMW_OK);
    EXPECT_EQ(mode, c.mode);
  }
}

TEST_F(Sources, EqualizerPresetAppliesToneOrThePresetByWhatTheMainPictureShows) {
  struct Case {
    int32_t preset_word;
    int32_t main_type;
    std::vector<std::string> steps;
  };
  // With a sound preset other than 0 there is one board write if the main picture shows media and
  // none otherwise. With 0, bass and treble are applied: through the stream manager for an
  // ordinary source, or as two board writes for the media types.
  const Case cases[] = {
      {1, TMW_SOURCE_TYPE_MEDIA, {"BCM_SetPathProperty"}},
      {1, 1, {}},
      {0, 1, {"streaming_agent_set_bass", "streaming_agent_set_treble"}},
      {0, TMW_SOURCE_TYPE_AUX_MEDIA, {"BCM_SetPathProperty", "BCM_SetPathProperty"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.preset_word * 10 + c.main_type);
    rescript();
    steps::answer("streaming_agent_get_sound_preset", c.preset_word);
    steps::answer("source_agent_get_path_source_info", c.main_type);
    apitest::set_path_property(KOVA_PROP_AUDIO_BASS, -3);
    apitest::set_path_property(KOVA_PROP_AUDIO_TREBLE, 4);
    EXPECT_EQ(TMW_SetEqualizerPreset(2), TMW_OK);
    EXPECT_EQ(among({"BCM_SetPathProperty", "streaming_agent_set_bass", "streaming_agent_set_treble"}), c.steps);
    if (c.preset_word == 0 && c.main_type == 1) {
      // The bass of -3 read from the path property arrives as 0xFFFFFFFD, its 32-bit two's
      // complement form, so the sign must survive the call.
      EXPECT_EQ(last_words("streaming_agent_set_bass"), (Words{0xFFFFFFFD}));
      EXPECT_EQ(last_words("streaming_agent_set_treble"), (Words{4}));
    }
  }
  rescript();
  // The preset call itself now fails. The caller gets the mapped result, and the report carries
  // the text of the failing call.
  steps::answer("streaming_agent_set_equalizer_preset", 3);
  EXPECT_EQ(TMW_SetEqualizerPreset(2), tmw_map_result(3));
  EXPECT_EQ(reports().back().text, "streaming_agent_set_equalizer_preset(EqualizerPreset)");
}

TEST_F(Sources, SubwooferIsStoredWhateverTheStreamManagerSays) {
  EXPECT_EQ(TMW_SetSubwoofer(1), TMW_OK);
  EXPECT_EQ(last_words("streaming_agent_set_subwoofer"), (Words{1}));
  // The setter keeps the value in stored word 2 besides passing it to the stream manager, and the
  // getter returns 1 afterwards.
  EXPECT_EQ(apitest::word(2), 1);
  uint32_t on = 0;
  EXPECT_EQ(TMW_GetSubwoofer(&on), TMW_OK);
  EXPECT_EQ(on, 1u);
}

TEST_F(Sources, PictureExtrasReadTheMainPath) {
  steps::answer("source_agent_get_path", 3);
  apitest::set_path_property(KOVA_PROP_VIDEO_FLESH_TONE, 1);
  int32_t blue = 0, flesh = 0, contrast = 0;
  EXPECT_EQ(TMW_GetBlueStretch(&blue), TMW_OK);
  EXPECT_EQ(TMW_GetFleshToneCorrection(&flesh), TMW_OK);
  EXPECT_EQ(blue, 1);
  EXPECT_EQ(flesh, 1);
  // Both getters read the same board property, so the flesh tone value of 1 scripted above comes
  // back from the blue stretch getter too.
  EXPECT_EQ(calls("BCM_GetPathProperty")[0][1], calls("BCM_GetPathProperty")[1][1]);
  // From here on the board's read fails. The entry must answer that the value isn't available and
  // report the property by name, and a null pointer is still refused as a bad argument.
  steps::answer("BCM_GetPathProperty", 2);
  EXPECT_EQ(TMW_GetDynamicContrast(&contrast), TMW_NOT_AVAILABLE);
  ASSERT_FALSE(reports().empty());
  EXPECT_NE(reports().back().text.find("KOVA_PROP_VIDEO_DYNAMIC_CONTRAST"), std::string::npos);
  EXPECT_EQ(TMW_GetDynamicContrast(nullptr), TMW_INVALID_ARGUMENT);
  scan_runs(2);
  EXPECT_EQ(TMW_GetDynamicContrast(&contrast), TMW_SCAN_RUNNING);
}

TEST_F(Sources, AdvancedAudioWaitsAndMapsTheStreamManagersAnswer) {
  // Two answers of the stream manager become errors, 7 and 114, while 5 is answered as OK. The
  // wait of 200000000 ns, 0.2 s, is expected in all three cases, the refused ones included.
  for (auto [answer, result] : {std::pair{7, TMW_INVALID_ARGUMENT}, {114, TMW_NOT_AVAILABLE}, {5, TMW_OK}}) {
    steps::answer("streaming_agent_set_advanced_audio", answer);
    const uint64_t before = pc::now_ns();
    EXPECT_EQ(TMW_SetAdvancedAudio(2), result);
    EXPECT_EQ(pc::now_ns() - before, 200000000u);
  }
}

}  // namespace
