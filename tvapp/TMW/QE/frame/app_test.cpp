// The engine's frame on a host machine: the start with its workers and the
// agents' start, the routing of every engine event id, payloads freed by
// the workers, Pre Shutdown and Shutdown, a path whose queue cannot be
// opened, a failing agents' start, and the key filter with its debounced
// power toggle on the manual clock.
#include "platform/testing/standin.h"
#include "tvapp/TMW/QE/frame/app.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "hwaccess/lld/door/lld_kobj.h"
#include "hwaccess/testing/test_machine.h"
#include "platform/board/board_clock.h"
#include "platform/clock/clock.h"
#include "tvapp/TMW/QE/agents/agent_source.h"
#include "tvapp/TMW/QE/testing/qe_testing.h"
#include "tvapp/TMW/QE/api/tmw_api_mutex.h"
#include "tvapp/TMW/ace/ace_heap_testing.h"
#include "tvapp/TMW/ace/ace_queue.h"
#include "tvapp/chiplib/os/os_device.h"
#include "tvapp/chiplib/os/os_memory.h"
#include "tvapp/chiplib/os/os_testing.h"

// The agents' start as the tests make it fail (a stand-in of
// source_agent_init).
namespace {
// Exercises the engine in two fixtures, with the agents' calls recorded as steps that can be given
// answers. Engine starts the real application thread and workers, posts events and checks which
// handlers ran, with which words, and that no payload stays on the heap; its teardown has to end
// the workers before their queues are closed. KeyFilter runs the event agent alone and moves the
// manual clock by hand, each time after the filter thread has gone to sleep. The value below
// decides whether the agents' start fails.
int32_t g_failing_start = 0;
}  // namespace
// Any value but 0 is answered in place of the real start, so no agent behind it is initialised. It
// is called on the application thread, so tests set the value before they start the engine.
VYR_STANDIN(int32_t, source_agent_init, (const uint32_t* handles)) {
  return g_failing_start ? g_failing_start : VYR_REAL(source_agent_init)(handles);
}

namespace {

using qetest::eventually;
using qetest::recorded;

// One millisecond in nanoseconds, the unit in which the tests advance the clock.
constexpr uint64_t kMs = 1000000;
constexpr uint32_t kMain = qe_app_handle(APP_MAIN);   // 0x000E
constexpr uint32_t kPip = qe_app_handle(APP_PIPPOP);  // 0x010E

// One machine, on the manual clock, for the whole binary: the engine's
// queues, events and threads are the chip library's.
class MachineEnvironment : public ostest::MachineEnvironment {
 protected:
  void start() override {
    tmw_api_mutex();  // the API's first call creates it
  }
};
::testing::Environment* const g_machine = ::testing::AddGlobalTestEnvironment(new MachineEnvironment);

// Event handles count from 1 and the table from 0, so handle 1 is entry 0; a handle of 0 is not
// allowed. Tests wait for this before moving the clock, or the thread would begin its wait after
// the jump and sleep too long.
bool asleep_on_event(uint32_t event) { return lld_event_table()[event - 1].wq.sleepers == 1; }

// Narrows the recorded steps to the event handlers, so that steps from the agents' start do not
// show up in a comparison.
const std::vector<std::string> kHandlers = {
    "cc_agent_event_handler",  "channel_agent_event_handler", "edm_agent_update_xds",   "streaming_agent_event_handler",
    "pod_agent_event_handler", "psip_agent_event_handler",    "edm_agent_event_handler"};

class Engine : public ::testing::Test {
 protected:
  void SetUp() override {
    steps::clear();
    g_failing_start = 0;
    qetest::standard_board();
  }
  void TearDown() override {
    // The engine goes first: a worker still running could add steps after the clear and spoil the
    // next test.
    stop_engine();
    g_failing_start = 0;
    steps::clear();
  }

  // The engine's paths end on Shutdown, their queues are closed, and the
  // application thread is stopped.
  void stop_engine() {
    if (!started_) return;
    // Cleared before the work, so the call from TearDown does nothing after a test has already
    // stopped the engine itself.
    started_ = false;
    for (int32_t path = 0; path < APP_PATHS; ++path) {
      const QeWorkerRecord* record = qe_HostWorkerRecord(path);
      // A path without a worker is passed over, since nobody would take the Shutdown event and the
      // wait would fail.
      if (record->running) {
        ASSERT_EQ(Ace_PostEvent(ACE_EVENT_SHUTDOWN, qe_app_handle(path), 0, 0, nullptr, nullptr, 0), 0);
        // The worker must have left its loop before the queue it waits on is closed.
        ASSERT_TRUE(eventually([&] { return record->running == 0; }));
      }
      // Done for each path, worker or not; this also closes a queue that a test opened itself.
      Ace_CloseEventQueue(qe_app_handle(path));
    }
    // The result is not checked, as a test may have stopped the application thread already or
    // never had one running.
    tmw_terminate();
    event_agent_terminate();
  }
  // Starts the engine; the heap's blocks are counted afterwards (the queues
  // are the engine's own).
  int32_t start_engine() {
    // Set before the result is known: a failed start still leaves workers and open queues that
    // have to be cleared away.
    started_ = true;
    const int32_t r = tmw_initialize();
    heap_before_ = acetest::heap_live_count();
    return r;
  }

  // Posts an event with `length` bytes of payload (0: none).
  static void post(uint32_t handle, uint32_t event, uint32_t length = 8) {
    // The buffer has at least one byte, so data() is valid, and each byte holds the event id. It
    // dies when this helper returns; the worker frees the queue's own copy.
    std::vector<uint8_t> payload(length ? length : 1, static_cast<uint8_t>(event));
    ASSERT_EQ(Ace_PostEvent(event, handle, 0, length, length ? payload.data() : nullptr, nullptr, 0), 0);
  }
  // Waits until the worker has handed `n` events to the step.
  static bool handled(const char* step, uint64_t n = 1) {
    // Counts since the last clear. The step is recorded when the handler is called, so the payload
    // may still be on the heap when this answers true.
    return eventually([&] { return steps::count(step) >= n; });
  }

  bool started_ = false;
  size_t heap_before_ = 0;
};

// ---- Start and stop ---------------------------------------------------------------------------

TEST_F(Engine, StartOpensAQueueAndAWorkerPerPathAndStartsTheAgentsInStandby) {
  qetest::Reports reports;
  ASSERT_EQ(start_engine(), 0);
  EXPECT_EQ(APP_GET_APP_HANDLE(APP_MAIN), 0x000Eu);
  EXPECT_EQ(APP_GET_APP_HANDLE(APP_PIPPOP), 0x010Eu);
  for (int32_t path = 0; path < APP_PATHS; ++path) {
    const QeWorkerRecord* record = qe_HostWorkerRecord(path);
    EXPECT_EQ(record->running, 1u);
    EXPECT_EQ(record->preShutdown, 0u);
    EXPECT_NE(record->queueID, nullptr);
    uint32_t free = 0;
    EXPECT_EQ(Ace_GetQueueFreeCount(qe_app_handle(path), &free), 0);
    // 128 free places mean an empty queue.
    EXPECT_EQ(free, 128u);
    int priority = 0;
    EXPECT_EQ(VyrCore_HostTaskPriority(record->thread, &priority), 0);
    EXPECT_EQ(priority, 40);
  }
  // The application thread raised itself once the agents were started.
  auto* app = reinterpret_cast<VyrCore_TaskId>(static_cast<uintptr_t>(APP_GET_APP_HANDLE(APP_THREAD_SLOT)));
  int priority = 0;
  // Polled, because the application thread reports ready first and raises its priority afterwards.
  ASSERT_TRUE(eventually([&] { return VyrCore_HostTaskPriority(app, &priority) == 0 && priority == 90; }));
  // Standby first (the set starts in it), then the agents in the source
  // agent's order, each given the handle table or the main handle.
  EXPECT_EQ(recorded({"standby_agent_init", "channel_agent_init", "streaming_agent_init", "psip_agent_init",
                      "PMCM_Initialize", "cc_agent_init", "pod_agent_init", "edm_agent_init", "ddm_agent_init",
                      "ddm_agent_render_init", "streaming_agent_set_pll"}),
            (std::vector<std::string>{"standby_agent_init", "channel_agent_init", "streaming_agent_init",
                                      "psip_agent_init", "PMCM_Initialize", "PMCM_Initialize", "cc_agent_init",
                                      "pod_agent_init", "edm_agent_init", "ddm_agent_init", "ddm_agent_render_init",
                                      "streaming_agent_set_pll"}));
  EXPECT_EQ(qetest::last_words("standby_agent_init"), std::vector<uint32_t>{kMain});
  // The address of the table's first entry, as the single 32-bit word in which the step records
  // it.
  const uint32_t table = static_cast<uint32_t>(reinterpret_cast<uintptr_t>(&APP_GET_APP_HANDLE(APP_MAIN)));
  EXPECT_EQ(qetest::last_words("channel_agent_init"), std::vector<uint32_t>{table});
  EXPECT_EQ(qetest::last_words("psip_agent_init"), std::vector<uint32_t>{kMain});
  EXPECT_TRUE(reports.all().empty());

  // Stopping answers 0 once; with no engine left there is nothing to stop.
  EXPECT_EQ(tmw_terminate(), 0);
  // The first stop cleared the thread's table entry, so this one returns before it touches any
  // event.
  EXPECT_EQ(tmw_terminate(), QE_ERROR_OS);
}

TEST_F(Engine, APathWhoseQueueCannotBeOpenedGetsNoWorkerAndTheOtherPathWorks) {
  qetest::Reports reports;
  ASSERT_EQ(Ace_OpenEventQueue(kPip, nullptr), 0);  // taken: the engine's open fails with 48
  // A path that fails to open is reported but does not fail the start.
  ASSERT_EQ(start_engine(), 0);
  // start_path returns before it writes this word, so the 0 is the record's first value or the one
  // left when an earlier test's worker shut down.
  EXPECT_EQ(qe_HostWorkerRecord(APP_PIPPOP)->running, 0u);
  EXPECT_EQ(qe_HostWorkerRecord(APP_MAIN)->running, 1u);
  ASSERT_EQ(reports.all().size(), 1u);
  EXPECT_EQ(reports.all()[0].result, ACE_ERROR_QUEUE_OPEN);
  EXPECT_EQ(reports.all()[0].handle, kPip);
  EXPECT_EQ(reports.all()[0].file, "app");
  EXPECT_EQ(reports.all()[0].text, "Ace_OpenEventQueue( appHandle, & p_module[ path ].queueID )");

  post(kMain, ACE_EVENT_CM_CHANNEL_ACQUIRED, 16);
  ASSERT_TRUE(handled("channel_agent_event_handler"));
  // Word 0 of a handler's recorded arguments is the path, followed by id, length and payload.
  EXPECT_EQ(qetest::last_words("channel_agent_event_handler")[0], 0u) << "path 0";
}

TEST_F(Engine, AFailingAgentsStartEndsTheApplicationThreadAndTheStartAnswersTheFailure) {
  qetest::Reports reports;
  g_failing_start = -7;
  // The caller gets the general OS error; the agents' own -7 appears only in the error report.
  EXPECT_EQ(start_engine(), QE_ERROR_OS);  // and does not wait for ever
  EXPECT_EQ(reports.count("source_agent_init( &APP_GET_APP_HANDLE( APP_MAIN ) )"), 1u);
  EXPECT_EQ(reports.all().back().result, -7);
  EXPECT_EQ(APP_GET_APP_HANDLE(APP_THREAD_SLOT), 0u);
  EXPECT_EQ(tmw_terminate(), QE_ERROR_OS) << "no application thread to stop";
  // The workers had started before the agents: the paths still empty their
  // queues; a second start after the teardown works.
  EXPECT_EQ(qe_HostWorkerRecord(APP_MAIN)->running, 1u);
  // Needed before the second start: both queues are still open, and opening them again would fail.
  stop_engine();
  g_failing_start = 0;
  EXPECT_EQ(start_engine(), 0);
}

// ---- Dispatch ---------------------------------------------------------------------------------

// Which agents get each id, in order.
std::vector<std::string> expected_route(uint32_t id) {
  const std::string cc = "cc_agent_event_handler", channel = "channel_agent_event_handler",
                    xds = "edm_agent_update_xds", streaming = "streaming_agent_event_handler",
                    pod = "pod_agent_event_handler", psip = "psip_agent_event_handler",
                    guide = "edm_agent_event_handler";
  // A second statement of the routing, by number instead of by name, to hold against the switch in
  // qe_dispatch_event.
  if (id == 1 || id == 3 || id == 4) return {cc};
  if (id == 2 || (id >= 11 && id <= 20)) return {channel};
  if (id == 5) return {xds};
  // Must stand before the range 6 to 10, which contains 8 and would leave out the caption agent.
  // The test for 47 stands before 41 to 48 for the same reason.
  if (id == 8) return {cc, streaming};
  if (id >= 6 && id <= 10) return {streaming};
  if ((id >= 21 && id <= 23) || (id >= 26 && id <= 32) || (id >= 35 && id <= 39)) return {pod};
  if (id == 47) return {cc, psip};
  if (id >= 41 && id <= 48) return {psip};
  if (id == 51) return {guide};
  return {};  // 0, 24, 25, 33, 34, 40, 49, 50 and 52 on
}

// Calls the dispatch directly with no engine started, so no worker adds steps of its own.
TEST_F(Engine, EveryIdReachesItsAgentsWithThePathLengthAndPayload) {
  uint8_t payload[12] = {};
  // Runs past the last id, 54, so the shutdown ids and unknown ones are shown to reach nobody.
  for (uint32_t id = 0; id <= 60; ++id) {
    SCOPED_TRACE(id);
    steps::clear();
    // Gives one handler an answer other than 0. For id 47 the result must then be 41, from the
    // second handler, and not the caption agent's 0.
    steps::answer("psip_agent_event_handler", 41);
    const std::vector<std::string> route = expected_route(id);
    const bool psip = !route.empty() && route.back() == "psip_agent_event_handler";
    EXPECT_EQ(qe_dispatch_event(APP_PIPPOP, id, sizeof payload, payload), psip ? 41 : 0) << "the last handler's result";
    ASSERT_EQ(recorded(), route);
    const uint32_t words = static_cast<uint32_t>(reinterpret_cast<uintptr_t>(payload));
    for (const std::string& handler : route) {
      const std::vector<uint32_t> got = qetest::last_words(handler.c_str());
      if (handler == "edm_agent_update_xds") {
        // Handlers take three forms: path and payload here, path, length and payload for the
        // guide, and all four words for the others.
        EXPECT_EQ(got, (std::vector<uint32_t>{1, words}));
      } else if (handler == "edm_agent_event_handler") {
        EXPECT_EQ(got, (std::vector<uint32_t>{1, 12, words}));
      } else {
        EXPECT_EQ(got, (std::vector<uint32_t>{1, id, 12, words}));
      }
    }
  }
}

TEST_F(Engine, IdsOfNobodyAreTakenAndTheirPayloadsFreed) {
  ASSERT_EQ(start_engine(), 0);
  for (uint32_t id : {24u, 25u, 33u, 34u, 49u, 50u}) post(kMain, id, 40);
  // Events of one path are handled in order, so once this one arrives the six before it are
  // finished. It has no payload, which lets the heap be compared at once without polling.
  post(kMain, ACE_EVENT_AVSM_PICTURE_READY, 0);  // handled after all of them
  ASSERT_TRUE(handled("streaming_agent_event_handler"));
  EXPECT_EQ(recorded(kHandlers), std::vector<std::string>{"streaming_agent_event_handler"});
  EXPECT_EQ(acetest::heap_live_count(), heap_before_) << "every payload copy was freed";
  uint32_t free = 0;
  EXPECT_EQ(Ace_GetQueueFreeCount(kMain, &free), 0);
  EXPECT_EQ(free, 128u);
}

TEST_F(Engine, VideoPropertiesAndCaptionServicesReachCaptionsFirstEvenWhenTheyFail) {
  ASSERT_EQ(start_engine(), 0);
  // A failing caption agent: its 5 must neither stop the second handler nor change what that one
  // receives.
  steps::answer("cc_agent_event_handler", 5);
  post(kPip, ACE_EVENT_AVSM_VIDEO_PROPERTY_UPDATED, 56);
  post(kPip, ACE_EVENT_PSIP_CC_SERVICES_UPDATED, 12);
  // Waiting for this one handler is enough, as it is the last of the four calls that the two
  // events cause on the same worker.
  ASSERT_TRUE(handled("psip_agent_event_handler"));
  EXPECT_EQ(recorded(kHandlers), (std::vector<std::string>{"cc_agent_event_handler", "streaming_agent_event_handler",
                                                           "cc_agent_event_handler", "psip_agent_event_handler"}));
  EXPECT_EQ(qetest::last_words("streaming_agent_event_handler")[0], 1u) << "path 1";
  EXPECT_EQ(qetest::last_words("psip_agent_event_handler")[2], 12u);
  // The last payload is freed once its handler has returned.
  EXPECT_TRUE(eventually([&] { return acetest::heap_live_count() == heap_before_; }));
}

TEST_F(Engine, AfterPreShutdownEventsAreEmptiedUndispatchedAndShutdownEndsTheWorker) {
  ASSERT_EQ(start_engine(), 0);
  post(kMain, ACE_EVENT_PRE_SHUTDOWN, 0);
  // These three carry payloads that no handler will see; the worker still has to free them.
  post(kMain, ACE_EVENT_AVSM_PICTURE_READY, 32);
  post(kMain, ACE_EVENT_PSIP_PIDS_UPDATED, 100);
  post(kMain, ACE_EVENT_CM_CHANNEL_ACQUIRED, 16);
  post(kMain, ACE_EVENT_SHUTDOWN, 0);
  const QeWorkerRecord* record = qe_HostWorkerRecord(APP_MAIN);
  ASSERT_TRUE(eventually([&] { return record->running == 0; }));
  // The word keeps its value after the worker has ended. The next worker started for the path sets
  // it back to 0.
  EXPECT_EQ(record->preShutdown, 1u);
  EXPECT_TRUE(recorded(kHandlers).empty());
  // No polling is needed: running drops to 0 after the earlier payloads have been freed, and
  // Shutdown carries none.
  EXPECT_EQ(acetest::heap_live_count(), heap_before_);
  // The other path is not affected.
  post(kPip, ACE_EVENT_AVSM_PICTURE_READY, 32);
  ASSERT_TRUE(handled("streaming_agent_event_handler"));
  EXPECT_EQ(qetest::last_words("streaming_agent_event_handler")[0], 1u);
}

TEST_F(Engine, EventAndPathNamesAndTextCopies) {
  EXPECT_STREQ(qe_event_name(0), "Null Event");
  EXPECT_STREQ(qe_event_name(31), "POD MOdule Force Navigate");
  EXPECT_STREQ(qe_event_name(53), "Shutdown");
  EXPECT_STREQ(qe_event_name(54), "Max Event");
  // Ids up to 51 are gaps inside the name table, while 55 and 1000 lie past its end. Id 51 has no
  // name although it is dispatched.
  for (uint32_t id : {7u, 17u, 30u, 40u, 49u, 50u, 51u, 55u, 1000u}) EXPECT_EQ(qe_event_name(id), nullptr) << id;
  EXPECT_STREQ(qe_path_name(0), "Main");
  EXPECT_STREQ(qe_path_name(1), "Pip");
  EXPECT_STREQ(qe_path_name(2), "None");
  EXPECT_STREQ(qe_path_name(-1), "None");

  char* copy = qe_copy_text("KVYR-HD");
  ASSERT_NE(copy, nullptr);
  EXPECT_STREQ(copy, "KVYR-HD");
  // Shows that the copy lies on the chip library's heap, so VyrCore_MemFree is the right way to
  // release it.
  EXPECT_TRUE(acetest::heap_live(copy));
  EXPECT_EQ(VyrCore_MemFree(copy), 0);
  EXPECT_EQ(qe_copy_text(nullptr), nullptr);
}

// ---- The key filter -----------------------------------------------------------------------------

class KeyFilter : public ::testing::Test {
 protected:
  void SetUp() override {
    steps::clear();
    // Only the event agent is set up; no application thread or worker runs in these tests.
    event_ = event_agent_init(kMain);
    ASSERT_NE(event_, 0u);
    const int32_t standby = 1;
    // Writes 1 through the first argument of each such call. A power key that gets past the filter
    // therefore answers 1 however often standby is toggled.
    steps::output("standby_agent_is_standby", 0, &standby, sizeof standby);
  }
  void TearDown() override {
    tmw_api_lock();
    // Ends a filter thread that a test left sleeping, under the mutex as the function demands,
    // before the event is deleted.
    event_agent_ignore_keys(0);
    tmw_api_unlock();
    event_agent_terminate();
    steps::clear();
  }
  static int32_t power_key() {
    // Takes the mutex around the call, as event_agent_power_key requires of its callers.
    tmw_api_lock();
    const int32_t r = event_agent_power_key();
    tmw_api_unlock();
    return r;
  }
  uint32_t event_ = 0;
};

TEST_F(KeyFilter, TwoPowerKeysWithinTwoSecondsToggleStandbyOnceAndTheFilterEndsItself) {
  EXPECT_EQ(power_key(), 1) << "the set is in standby after the toggle";
  // The 0 means that the key was ignored, not that the set has left standby.
  EXPECT_EQ(power_key(), 0);
  EXPECT_EQ(steps::count("standby_agent_standby"), 1u);
  ASSERT_TRUE(eventually([&] { return asleep_on_event(event_); }));
  // 199 of the 200 ticks, so the filter must still be on.
  pc::advance(1990 * kMs);
  // An ignored key does not restart the period, which is why 10 ms more are enough below.
  EXPECT_EQ(power_key(), 0);
  EXPECT_EQ(steps::count("standby_agent_standby"), 1u);
  EXPECT_EQ(event_agent_HostIgnoringKeys(), 1);

  pc::advance(10 * kMs);  // two seconds
  // Both are polled because the thread clears the flag first and its stored id just after.
  ASSERT_TRUE(eventually([] { return event_agent_HostIgnoringKeys() == 0 && !event_agent_HostKeyThread(); }));
  EXPECT_EQ(power_key(), 1);
  EXPECT_EQ(steps::count("standby_agent_standby"), 2u);
}

TEST_F(KeyFilter, WhileTheApiMutexIsHeldTheFilterRetriesEvery100Milliseconds) {
  EXPECT_EQ(power_key(), 1);
  ASSERT_TRUE(eventually([&] { return asleep_on_event(event_); }));
  tmw_api_lock();  // an API call in progress
  // Ends the 2 s wait while the mutex is taken, so the thread goes on to its first try at the
  // lock.
  pc::advance(2000 * kMs);
  // The thread now sleeps on the clock inside the timed lock. Moving the clock earlier could miss
  // the start of that 100 ms.
  ASSERT_TRUE(eventually([] { return board::clock_sleepers() == 1; })) << "trying the mutex for 100 ms";
  pc::advance(100 * kMs);
  ASSERT_TRUE(eventually([&] { return asleep_on_event(event_); })) << "then waiting 100 ms";
  EXPECT_EQ(event_agent_HostIgnoringKeys(), 1);
  tmw_api_unlock();
  // Freeing the mutex does not wake the thread, which is in its pause between tries. After these
  // 100 ms it gets the lock, 2200 ms after the key.
  pc::advance(100 * kMs);
  ASSERT_TRUE(eventually([] { return event_agent_HostIgnoringKeys() == 0 && !event_agent_HostKeyThread(); }));
}

TEST_F(KeyFilter, SwitchingTheFilterOffEndsItsThreadAtOnce) {
  tmw_api_lock();
  EXPECT_EQ(event_agent_ignore_keys(1), 0);
  tmw_api_unlock();
  EXPECT_NE(event_agent_HostKeyThread(), nullptr);
  ASSERT_TRUE(eventually([&] { return asleep_on_event(event_); }));
  tmw_api_lock();
  EXPECT_EQ(event_agent_power_key(), 0) << "keys are ignored";
  // The clock stands still, so the thread can end only through the key event. The mutex is held
  // throughout, which a sleeping filter thread does not need in order to leave.
  EXPECT_EQ(event_agent_ignore_keys(0), 0);  // joins the thread without the clock moving
  tmw_api_unlock();
  EXPECT_EQ(event_agent_HostKeyThread(), nullptr);
  EXPECT_EQ(event_agent_HostIgnoringKeys(), 0);
  EXPECT_EQ(steps::count("standby_agent_standby"), 0u);
  // With the filter off, the next key goes through at once, without waiting for the rest of the 2
  // s.
  EXPECT_EQ(power_key(), 1);
}

}  // namespace
