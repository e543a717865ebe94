// The API frame (result maps, windows, transaction ids, the video mute and
// the path stop), the middleware's start with its boot stages, standby and
// wake-up.
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <thread>

#include "platform/testing/wait.h"
#include "tvapp/BCM/base/bcm_records.h"
#include "tvapp/TMW/QE/agents/agent_standby.h"
#include "tvapp/TMW/QE/api/tmw_api.h"
#include "tvapp/TMW/QE/api/tmw_api_frame.h"
#include "tvapp/TMW/QE/api/tmw_api_mutex.h"
#include "tvapp/TMW/QE/testing/tmw_api_testing.h"
#include "tvapp/TMW/QE/testing/tmw_api_env_testing.h"
#include "tvapp/TMW/QE/frame/tmw_event.h"
#include "tvapp/TMW/ace/ace_mutex.h"
#include "platform/testing/child.h"

namespace {

using apitest::Api;
using Words = std::vector<uint32_t>;

// Builds the expected codes apart from the table under test: Neg(2) is 0xFFFF0002, or -65534 when
// signed.
constexpr int32_t Neg(uint32_t small) { return static_cast<int32_t>(0xFFFF0000u + small); }

// Another thread can take the API mutex: nobody holds it.
bool api_mutex_free() {
  // Starts as a failure, so only a successful try counts as free. The try runs on its own thread
  // because a recursive mutex would let its owner in again and hide a lock that is still held.
  int r = -1;
  std::thread t([&] {
    r = Ace_TryLockMutex(tmw_api_mutex());
    // The thread that took the mutex must also give it back, before it ends.
    if (r == 0) Ace_UnlockMutex(tmw_api_mutex());
  });
  // The join makes the thread's write to r visible here.
  t.join();
  return r == 0;
}

TEST(ApiResults, InternalAndBoardResultsMapByTheirTables) {
  const struct {
    uint32_t code;
    int32_t api;
  } internal[] = {{0, 0},          {1, 1},          {2, 1},          {4, 2},          {77, 2},         {42, 6},
                  {16, 8},         {87, 8},         {6, Neg(0)},     {82, Neg(0)},    {3, Neg(1)},     {8, Neg(1)},
                  {5, Neg(2)},     {60, Neg(2)},    {21, Neg(4)},    {10, Neg(5)},    {86, Neg(5)},    {15, Neg(6)},
                  {53, Neg(8)},    {65, Neg(9)},    {22, Neg(0x19)}, {13, Neg(0x1A)}, {55, Neg(0x1A)}, {37, Neg(0x1B)},
                  {17, Neg(0x1C)}, {18, Neg(0x1D)}, {45, Neg(0x1E)}, {88, Neg(0x1E)}, {25, Neg(0x1F)}, {43, Neg(0x1F)},
                  {24, Neg(0x23)}, {41, Neg(0x26)}, {47, Neg(0x29)}, {79, Neg(0x34)}, {12, Neg(0x44)}, {30, Neg(0x45)},
                  {66, Neg(0x4D)}, {69, Neg(0x4D)}, {89, 1},         {0xFFFFFFFF, 1}};
  // The rows take codes from every group, 2 as a code without a row, and 89 as the first one past
  // the table.
  for (const auto& c : internal) EXPECT_EQ(tmw_map_result(c.code), c.api) << c.code;
  const struct {
    uint32_t code;
    // The board's codes have their own short table: 1 becomes Neg(2), 2 and 3 share the answer 3,
    // and everything from 4 up is 1.
    int32_t api;
  } board[] = {{0, 0}, {1, Neg(2)}, {2, 3}, {3, 3}, {4, 1}, {0xFFFFFFFF, 1}};
  for (const auto& c : board) EXPECT_EQ(tmw_map_bcm_result(c.code), c.api) << c.code;
}

TEST(ApiWindows, OnlyWindowsZeroAndOneNameAPath) {
  const struct {
    int32_t window;
    int32_t path;
    int32_t check;  // on a set whose profile has no second path
  } cases[] = {{0, 0, 0}, {1, 1, 2}, {2, -1, 2}, {-1, -1, 2}, {1000, -1, 2}};
  // Window 1 shows that the two calls differ: it names path 1, yet the check refuses it with 2
  // because the profile here has fewer than two paths.
  for (const auto& c : cases) {
    EXPECT_EQ(tmw_window_to_path(c.window), c.path) << c.window;
    EXPECT_EQ(tmw_check_window(c.window), c.check) << c.window;
  }
  EXPECT_EQ(tmw_window_index(0), 0);
  // The index never fails: a path other than 0, even one that does not exist, counts as 1.
  EXPECT_EQ(tmw_window_index(5), 1);
}

TEST_F(Api, TransactionIdsCountInTheLowBitsAndKeepTheirPath) {
  EXPECT_EQ(qe_get_current_transaction_id(0), 0x01000000u);
  EXPECT_EQ(qe_get_current_transaction_id(1), 0x02000000u);
  // The last count of path 0: the next id must fall back to 0x01000000 and not spill over into
  // 0x02000000.
  qe_HostSetTransactionId(0, 0x01FFFFFF);
  qe_new_transaction_id(0);
  EXPECT_EQ(qe_get_current_transaction_id(0), 0x01000000u);
  qe_new_transaction_id(1);
  // Path 1 has just counted to 0x02000001. State 0 hides that id behind the invalid answer but
  // does not clear it.
  qe_set_transaction_state(1, 0);
  EXPECT_EQ(qe_get_current_transaction_id(1), 0xFF000000u);
  // Swapped while path 1 is still marked invalid. Path 0 shows 0x02000001 at once, since its own
  // word stayed 1, and path 1 needs its state set again before it shows 0x01000000.
  qe_swap_transaction_ids();
  qe_set_transaction_state(1, 1);
  EXPECT_EQ(qe_get_current_transaction_id(0), 0x02000001u);
  EXPECT_EQ(qe_get_current_transaction_id(1), 0x01000000u);
}

TEST_F(Api, VideoMuteChecksItsStateFirstAndNeedsAReadySet) {
  EXPECT_EQ(TMW_SetVideoMute(0, 2), 2);
  // A count of zero proves that the state is judged before the mutex and the readiness test.
  EXPECT_EQ(steps::count(), 0u) << "nothing asked, nothing locked";
  EXPECT_EQ(TMW_SetVideoMute(0, 1), 4) << "before TMW_Init";
  EXPECT_EQ(steps::count("streaming_agent_mute_video"), 0u);
  started_awake();
  EXPECT_EQ(TMW_SetVideoMute(0, 1), 0);
  // The words are path 0, both outputs together as 3, and the state 1.
  EXPECT_EQ(last_words("streaming_agent_mute_video"), (Words{0, 3, 1}));
  // Code 48 sits in the table's N(0) row, so the caller sees Neg(0).
  steps::answer("streaming_agent_mute_video", 48);
  EXPECT_EQ(TMW_SetVideoMute(0, 0), Neg(0));
  ASSERT_EQ(reports().size(), 1u);
  EXPECT_EQ(reports()[0].text, "streaming_agent_mute_video( focus, OUTPUT_PRIMARY|OUTPUT_SECONDARY, State )");
  // The failing return must have released the mutex too.
  EXPECT_TRUE(api_mutex_free());
}

TEST_F(Api, ThePathStopEndsAtItsFirstFailingStep) {
  const std::vector<std::string> stop = {"psip_agent_stop",
                                         "cc_agent_set_render_state",
                                         "cc_agent_stop",
                                         "streaming_agent_mute_video",
                                         "streaming_agent_mute_audio",
                                         "streaming_agent_stop",
                                         "channel_agent_stop"};
  // In this fixture path 0 does not show the tuner, so the first and last names in the list must
  // be missing from the record.
  EXPECT_EQ(tmw_stop_path(0), 0);
  EXPECT_EQ(recorded(stop),
            (std::vector<std::string>{"cc_agent_set_render_state", "cc_agent_stop", "streaming_agent_mute_video",
                                      "streaming_agent_mute_audio", "streaming_agent_stop"}))
      << "a path without the tuner stops neither the PSIP nor the channel agent";
  EXPECT_EQ(last_words("streaming_agent_mute_audio"), (Words{0, 3, 0, 1}));
  // Drops the steps of the good run, so the next record holds the failing run alone.
  steps::clear();
  steps::answer("streaming_agent_mute_video", 5);
  // The test holds the API mutex as a real caller may, to show that the stop neither takes nor
  // releases it.
  tmw_api_lock();
  // The agent's 5 comes back mapped, as Neg(2).
  EXPECT_EQ(tmw_stop_path(0), Neg(2));
  EXPECT_FALSE(api_mutex_free()) << "the caller's lock stays";
  tmw_api_unlock();
  // The record ends with the failing mute itself: the audio mute and the stream stop were never
  // reached.
  EXPECT_EQ(recorded(stop),
            (std::vector<std::string>{"cc_agent_set_render_state", "cc_agent_stop", "streaming_agent_mute_video"}));
  ASSERT_EQ(reports().size(), 1u);
  EXPECT_EQ(reports()[0].text, "streaming_agent_mute_video( path , OUTPUT_PRIMARY|OUTPUT_SECONDARY, TRUE )");
  EXPECT_EQ(reports()[0].file, "tmw_api");
}

TEST_F(Api, TheStartRunsItsStepsBetweenBootStages32And41) {
  // The boot stages are printed to standard output, so it is captured around the start.
  testing::internal::CaptureStdout();
  ASSERT_EQ(TMW_Init(), 0);
  const std::string out = testing::internal::GetCapturedStdout();
  size_t at = 0;
  const char* lines[] = {"\n START TMW_Init  BOOTSTAGE32:",      "\n Start BCM_Init BOOTSTAGE33:",
                         "\n End BCM_Init BOOTSTAGE36:",         "\n Start  tmw_initialize  BOOTSTAGE37:",
                         "\n End  tmw_initialize  BOOTSTAGE38:", "\n Start BCM_Wakeup  BOOTSTAGE39:",
                         "\n End BCM_Wakeup  BOOTSTAGE40:",      "\n END TMW_Init  BOOTSTAGE41:"};
  for (const char* line : lines) {
    // Each search starts where the last line was found, so the lines must appear in this order and
    // not merely be present.
    const size_t next = out.find(line, at);
    ASSERT_NE(next, std::string::npos) << line << " after " << at << " in " << out;
    at = next;
  }
  // The clock is read and the profile loaded after the settings store has started and before the
  // engine does.
  EXPECT_EQ(
      recorded({"BCM_Init", "nvs_agent_init", "BCM_GetRtcTime", "profile_agent_init", "tmw_initialize", "BCM_Wakeup"}),
      (std::vector<std::string>{"BCM_Init", "nvs_agent_init", "BCM_GetRtcTime", "profile_agent_init", "tmw_initialize",
                                "BCM_Wakeup"}));
  EXPECT_EQ(last_words("nvs_agent_init"), Words{14});
  EXPECT_EQ(tmw_is_initialized(), 1);
  EXPECT_TRUE(api_mutex_free());
}

TEST_F(Api, AFailingBoardStartIsAnsweredAndTheMutexReleased) {
  // The board's first step fails, so neither the settings store nor the initialised flag may be
  // touched.
  steps::answer("BCM_Init", 3);
  testing::internal::CaptureStdout();
  EXPECT_EQ(TMW_Init(), 3);
  // Ends the capture; the text itself is not needed here.
  testing::internal::GetCapturedStdout();
  EXPECT_EQ(steps::count("nvs_agent_init"), 0u);
  EXPECT_EQ(tmw_is_initialized(), 0);
  ASSERT_EQ(reports().size(), 1u);
  EXPECT_EQ(reports()[0].text, "BCM_Init()");
  EXPECT_TRUE(api_mutex_free());
}

// A second start and a failing engine step end the process through the
// default error callback, with the code as exit status.
TEST_F(Api, ASecondStartAndAFailingEngineStepEndTheProcess) {
  const struct {
    bool twice;
    const char* failing;
    // An exit status keeps only the low byte, so the error state is masked to match what the
    // parent can see.
    int status;
  } cases[] = {{true, nullptr, TMW_ERROR_STATE & 0xFF}, {false, "nvs_agent_init", 7}, {false, "tmw_initialize", 9}};
  for (const auto& c : cases) {
    // The default callback calls exit, so each case runs in a child process and the test itself
    // lives on.
    const pid_t pid = vyrtest::start_child([&]() -> int {
      // The exit path's handlers run: the last one registered, first, ends
      // the child with the status exit was given (the test machine's own
      // teardown belongs to the parent).
      on_exit([](int code, void*) { _exit(code & 0xFF); }, nullptr);
      if (c.failing) steps::answer(c.failing, c.status);
      // Sets the flag by hand, so the single TMW_Init below already counts as the second start.
      if (c.twice) tmw_set_initialized();
      TMW_Init();
      // Reached only if TMW_Init returns. The 100 matches none of the expected codes 7 and 9 and
      // so shows up as a failure.
      _exit(100);
    });
    int status = vyrtest::wait_child_status(pid);
    ASSERT_NE(status, -1);
    // The child must have exited by itself; a death by signal carries no exit status to compare.
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), c.status) << (c.failing ? c.failing : "twice");
  }
}

TEST_F(Api, StandbyInStandbyAnswers4AndChangesNothing) {
  started_in_standby();
  // The same 4 that the video mute answers before the start: a set in standby counts as not ready.
  EXPECT_EQ(TMW_Standby(), 4);
  EXPECT_EQ(steps::count("bcm_panel_SetPower"), 0u);
  EXPECT_EQ(steps::count("BCM_Standby"), 0u);
  EXPECT_TRUE(api_mutex_free());
}

TEST_F(Api, StandbyPowersThePanelDownAndEndsWithTheBoardsStandby) {
  started_awake();
  EXPECT_EQ(TMW_Standby(), 0);
  // Panel power goes first and the board's standby last, with the agent's state changed in
  // between.
  EXPECT_EQ(recorded({"bcm_panel_SetPower", "streaming_agent_mute_video", "BCM_SetDisplayBacklight",
                      "standby_agent_standby", "BCM_Standby"}),
            (std::vector<std::string>{"bcm_panel_SetPower", "streaming_agent_mute_video", "BCM_SetDisplayBacklight",
                                      "standby_agent_standby", "BCM_Standby"}));
  EXPECT_EQ(last_words("bcm_panel_SetPower"), Words{0});
  EXPECT_EQ(last_words("BCM_SetDisplayBacklight"), Words{0});
  int32_t standby = 0;
  standby_agent_is_standby(&standby);
  EXPECT_EQ(standby, 1);
  steps::answer("BCM_Standby", 3);
  // Called a second time, the agent's call brings the set out of standby again. Otherwise
  // TMW_Standby would answer 4 and never reach the board's 3.
  standby_agent_standby();
  EXPECT_EQ(TMW_Standby(), 3) << "the board's result, unmapped";
  EXPECT_TRUE(api_mutex_free());
}

TEST_F(Api, TheWakeUpWakesTheAgentsOnlyFromStandby) {
  started_awake();
  // On a set that is awake the call must end after its readiness test, with no event posted.
  tmw_wakeup(1);
  EXPECT_TRUE(events().empty());
  EXPECT_EQ(steps::count(), 1u) << "only the readiness test";
  started_in_standby();
  // Word 41 holds the lock mode. It is set before the wake-up, which is expected to move it from 1
  // to 2.
  apitest::set_word(41, 1);
  tmw_wakeup(2);
  EXPECT_EQ(apitest::word(41), 2) << "lock mode 1 becomes 2";
  EXPECT_EQ(recorded({"channel_agent_update_blocking", "streaming_agent_mute_video", "standby_agent_standby",
                      "BCM_SetDisplayPower"}),
            (std::vector<std::string>{"channel_agent_update_blocking", "streaming_agent_mute_video",
                                      "standby_agent_standby", "BCM_SetDisplayPower"}));
  EXPECT_EQ(last_words("channel_agent_update_blocking"), (Words{0, 1}));
  // The main picture stays blank until its path has a picture again.
  EXPECT_EQ(last_words("streaming_agent_mute_video"),
            (Words{static_cast<uint32_t>(tmw_window_to_path(0)), OUTPUT_PRIMARY | OUTPUT_SECONDARY, 1}));
  // Exactly one event comes out of the two wake-up calls, and it carries the 2 of the second one.
  ASSERT_EQ(events().size(), 1u);
  EXPECT_EQ(events()[0].id, TMW_EVENT_WAKEUP);
  EXPECT_EQ(events()[0].word(), 2u);
  EXPECT_EQ(tmw_get_key_mode(), 2u);
  EXPECT_EQ(tmw_is_ready(), 1);
}

TEST_F(Api, TheCaptionsAspectFollowsThePanel) {
  for (uint32_t aspect : {3u, 2u, 0u}) {
    started_in_standby();
    BcmOutputConfig output{};
    output.AspectRatio = aspect;
    steps::output("BCM_GetOutputConfig", 1, &output, 12);
    EXPECT_EQ(tmw_wakeup_agents(), 0);
    // Only an aspect of 3 reaches the captions as 3; both 2 and 0 arrive as 2.
    EXPECT_EQ(last_words("cc_agent_set_aspect_ratio"), Words{aspect == 3 ? 3u : 2u}) << aspect;
    EXPECT_EQ(tmw_wakeup_agents(), 5) << "awake now";
    // The set is awake at this point, so the agent's state is dropped before the next round puts
    // it in standby again.
    standby_agent_HostForget();
  }
}

TEST_F(Api, TheStandbyRequestPostsItsReason) {
  started_awake();
  for (uint32_t reason : {1u, 4u}) {
    tmw_enter_standby(reason);
    // Reason 4 is stored as 1 and reason 1 as 0, while the event below still carries the reason as
    // it was given.
    EXPECT_EQ(last_words("BCM_SetPowerOffReason"), Words{reason == 4 ? 1u : 0u});
    // Has to stop the test on an empty list, because back() on one is undefined.
    ASSERT_FALSE(events().empty());
    EXPECT_EQ(events().back().id, TMW_EVENT_STANDBY);
    EXPECT_EQ(events().back().word(), reason);
    EXPECT_EQ(tmw_get_key_mode(), 0u);
  }
}

TEST(ApiTraceTime, MicrosecondsStayWithinASecond) {
  const struct {
    TmwTraceTime t;
    int32_t s, us;
    TmwTraceTime want;
  } cases[] = {{{10, 500000}, 3, 0, {13, 500000}},
               {{10, 500000}, 0, -600000, {9, 900000}},
               {{10, 500000}, 0, 700000, {11, 200000}}};
  for (const auto& c : cases) {
    const TmwTraceTime got = tmw_trace_time_add(c.t, c.s, c.us);
    EXPECT_EQ(got.seconds, c.want.seconds);
    EXPECT_EQ(got.microseconds, c.want.microseconds);
  }
}

}  // namespace
