// The middleware's event service: subscription limits, the order of
// delivery with its trace lines, key events and the media manager's key
// activity, the delivery switch, the two mutexes, and the scan record.
#include "tvapp/TMW/QE/frame/tmw_event.h"

#include "tvapp/TMW/QE/testing/qe_testing.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "platform/steps/step_journal.h"
#include "platform/testing/wait.h"
#include "tvapp/TMW/QE/api/tmw_api_mutex.h"
#include "tvapp/TMW/ace/ace_types.h"
#include "tvapp/chiplib/os/os_memory.h"
#include "tvapp/TMW/QE/agents/media/ddm_agent.h"

namespace {

struct Call {
  int subscriber;
  void* cookie;
  uint32_t event;
  const void* payload;
  uint32_t length;
};
std::mutex g_calls_lock;
std::vector<Call> g_calls;

template <int N>
void subscriber(void* cookie, uint32_t event, const void* payload, uint32_t length) {
  std::lock_guard<std::mutex> guard(g_calls_lock);
  g_calls.push_back({N, cookie, event, payload, length});
}

std::vector<Call> calls() {
  std::lock_guard<std::mutex> guard(g_calls_lock);
  return g_calls;
}

void* cookie(uintptr_t v) { return reinterpret_cast<void*>(v); }

// Whether a thread of this process is blocked (its state is not running).
bool blocked(pid_t tid) {
  char path[64];
  std::snprintf(path, sizeof path, "/proc/self/task/%d/stat", static_cast<int>(tid));
  FILE* f = std::fopen(path, "r");
  if (!f) return false;
  char text[512] = {};
  size_t n = std::fread(text, 1, sizeof text - 1, f);
  std::fclose(f);
  text[n] = 0;
  const char* close = std::strrchr(text, ')');
  return close && close[1] == ' ' && close[2] != 'R';
}

// A thread that runs `work`, with its id known once it has started.
class Worker {
 public:
  template <typename F>
  explicit Worker(F work)
      : thread_([this, work] {
          tid_ = static_cast<pid_t>(gettid());
          work();
          done_ = true;
        }) {
    EXPECT_TRUE(vyrtest::eventually([this] { return tid_.load() != 0; }));
  }
  ~Worker() { thread_.join(); }
  bool done() const { return done_; }
  // Blocked before it finished (waiting on a lock).
  bool stuck() {
    return vyrtest::eventually([this] { return blocked(tid_); }) && !done_;
  }
  bool finishes() {
    return vyrtest::eventually([this] { return done_.load(); });
  }

 private:
  std::atomic<pid_t> tid_{0};
  std::atomic<bool> done_{false};
  std::thread thread_;
};

class TmwEvent : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { ASSERT_EQ(tmw_event_Init(), ACE_OK); }
  void SetUp() override {
    g_tmwDebugMask = TMW_DEBUG_TRACE;
    tmw_event_Unsubscribe(nullptr, nullptr);
    testing::internal::CaptureStderr();
    tmw_events_Enable(1);
    testing::internal::GetCapturedStderr();
    std::lock_guard<std::mutex> guard(g_calls_lock);
    g_calls.clear();
    qetest::journal_api_reports();
    steps::clear();
  }
  void TearDown() override {
    g_tmwDebugMask = TMW_DEBUG_TRACE;
    tmw_event_Unsubscribe(nullptr, nullptr);
  }
  // What `f` prints on standard error.
  template <typename F>
  static std::string printed(F f) {
    testing::internal::CaptureStderr();
    f();
    return testing::internal::GetCapturedStderr();
  }
};

TEST_F(TmwEvent, FourSlotsOneEachCallbackAndNoNullCallback) {
  EXPECT_EQ(tmw_event_Subscribe(subscriber<0>, cookie(10)), 0);
  EXPECT_EQ(tmw_event_Subscribe(subscriber<0>, cookie(11)), 3);  // a second cookie
  EXPECT_EQ(tmw_event_Subscribe(subscriber<1>, cookie(0)), 0);
  EXPECT_EQ(tmw_event_Subscribe(subscriber<2>, cookie(0)), 0);
  EXPECT_EQ(tmw_event_Subscribe(subscriber<3>, cookie(0)), 0);
  EXPECT_EQ(tmw_event_Subscribe(subscriber<4>, cookie(0)), 3);  // a fifth
  EXPECT_EQ(tmw_event_Subscribe(nullptr, cookie(0)), 3);
  // With the default mask the refusals are silent; bit 1 names them.
  g_tmwDebugMask = TMW_DEBUG_TRACE | TMW_DEBUG_ERRORS;
  EXPECT_EQ(printed([] { tmw_event_Subscribe(subscriber<4>, cookie(0)); }),
            "{ TMW:tmw_event_Subscribe: No free slot }\n");
  EXPECT_EQ(printed([] { tmw_event_Subscribe(subscriber<1>, cookie(0)); }),
            "{ TMW:tmw_event_Subscribe: Callback already registered }\n");
  EXPECT_EQ(printed([] { tmw_event_Subscribe(nullptr, cookie(0)); }), "{ TMW:tmw_event_Subscribe: NULL callback }\n");
  EXPECT_EQ(printed([] { tmw_event_Unsubscribe(nullptr, nullptr); }),
            "{ TMW:tmw_event_Unsubscribe[NULL]: Unsubscribing all registered callbacks }\n");
  EXPECT_EQ(tmw_event_Subscribe(subscriber<4>, cookie(0)), 0);  // all slots were emptied
}

TEST_F(TmwEvent, UnsubscribingNeedsTheCallbackAndItsCookie) {
  ASSERT_EQ(tmw_event_Subscribe(subscriber<0>, cookie(7)), 0);
  EXPECT_EQ(tmw_event_Unsubscribe(subscriber<0>, cookie(8)), 0);
  tmw_event_Post(TMW_EVENT_MEDIA_INSERTED, nullptr, 0);
  ASSERT_EQ(calls().size(), 1u);  // still subscribed
  EXPECT_EQ(tmw_event_Unsubscribe(subscriber<0>, cookie(7)), 0);
  tmw_event_Post(TMW_EVENT_MEDIA_INSERTED, nullptr, 0);
  EXPECT_EQ(calls().size(), 1u);
  EXPECT_EQ(tmw_event_Subscribe(subscriber<0>, cookie(9)), 0);  // the slot is free again
}

TEST_F(TmwEvent, SubscribersAreCalledSlotBySlotWithOneTraceLineEach) {
  ASSERT_EQ(tmw_event_Subscribe(subscriber<0>, cookie(100)), 0);
  ASSERT_EQ(tmw_event_Subscribe(subscriber<1>, cookie(101)), 0);
  ASSERT_EQ(tmw_event_Subscribe(subscriber<2>, cookie(102)), 0);
  ASSERT_EQ(tmw_event_Unsubscribe(subscriber<1>, cookie(101)), 0);  // slots 0 and 2 remain
  const uint32_t payload[3] = {0, 7, 1};
  const std::string out = printed([&] { tmw_post_event(1, TMW_EVENT_CHANNEL_ACQUIRED, sizeof payload, payload); });
  EXPECT_EQ(out, "{ TMW:tmw_event_Disptach: CHANNEL_ACQUIRED }\n{ TMW:tmw_event_Disptach: CHANNEL_ACQUIRED }\n");
  const std::vector<Call> c = calls();
  ASSERT_EQ(c.size(), 2u);
  EXPECT_EQ(c[0].subscriber, 0);
  EXPECT_EQ(c[0].cookie, cookie(100));
  EXPECT_EQ(c[1].subscriber, 2);
  EXPECT_EQ(c[1].cookie, cookie(102));
  for (const Call& k : c) {
    EXPECT_EQ(k.event, TMW_EVENT_CHANNEL_ACQUIRED);
    EXPECT_EQ(k.payload, payload);  // the poster's own, not a copy
    EXPECT_EQ(k.length, 12u);
  }
  // The names of the table, and "(null)" for an id without one.
  struct Named {
    uint32_t event;
    const char* name;
  } names[] = {{1, nullptr},
               {6, "FULL_CHANNEL_SCAN_PROGRESS"},
               {23, "TMW_EVENT_VIDEO_RESOLUTION_CHANGED"},
               {24, "(null)"},
               {37, "PODM_CRITICAL_ERROR"},
               {41, "(null)"},
               {53, "MP3_PLAYBACK_DONE"},
               {58, "(null)"},
               {63, "(null)"},
               {64, "(null)"},
               {0, "NONE"}};
  ASSERT_EQ(tmw_event_Unsubscribe(subscriber<2>, cookie(102)), 0);
  for (const Named& n : names) {
    if (!n.name) continue;
    EXPECT_EQ(printed([&] { tmw_event_Post(n.event, nullptr, 0); }),
              std::string("{ TMW:tmw_event_Disptach: ") + n.name + " }\n");
  }
}

TEST_F(TmwEvent, AKeyEventSetsTheKeyActivityOncePerSubscriberCalled) {
  ddm_key_activity.store(0);
  ASSERT_EQ(tmw_event_Subscribe(subscriber<0>, cookie(0)), 0);
  ASSERT_EQ(tmw_event_Subscribe(subscriber<1>, cookie(0)), 0);
  ASSERT_EQ(tmw_event_Subscribe(subscriber<2>, cookie(0)), 0);
  const int32_t key[2] = {1, 0x2B};
  const std::string out = printed([&] { tmw_event_Post(TMW_EVENT_KEY, key, sizeof key); });
  EXPECT_EQ(out,
            "{ TMW:tmw_event_Disptach: Key[43] }\n{ TMW:tmw_event_Disptach: Key[43] }\n"
            "{ TMW:tmw_event_Disptach: Key[43] }\n");
  EXPECT_EQ(steps::count("ddm_agent_set_key_activity"), 3u);
  steps::Entry e;
  ASSERT_TRUE(steps::last("ddm_agent_set_key_activity", &e));
  ASSERT_EQ(e.count, 1u);
  EXPECT_EQ(e.words[0], 1u);
  EXPECT_EQ(ddm_key_activity.load(), 1u) << "the media manager's word holds the 1";
  EXPECT_EQ(calls().size(), 3u);
  // Other events leave it alone; without subscribers nobody is told.
  tmw_event_Post(TMW_EVENT_STANDBY, nullptr, 0);
  tmw_event_Unsubscribe(nullptr, nullptr);
  tmw_event_Post(TMW_EVENT_KEY, key, sizeof key);
  EXPECT_EQ(steps::count("ddm_agent_set_key_activity"), 3u);
}

TEST_F(TmwEvent, WithDeliveryOffNobodyIsCalledAndTheDefaultMaskPrintsNothing) {
  ASSERT_EQ(tmw_event_Subscribe(subscriber<0>, cookie(0)), 0);
  EXPECT_EQ(printed([] { tmw_events_Enable(0); }), "{ TMW:Events: Disabled }\n");
  EXPECT_EQ(printed([] { tmw_event_Post(TMW_EVENT_WAKEUP, nullptr, 0); }), "");
  g_tmwDebugMask = TMW_DEBUG_TRACE | TMW_DEBUG_ERRORS;
  EXPECT_EQ(printed([] { tmw_post_event(0, TMW_EVENT_WAKEUP, 0, nullptr); }),
            "{ TMW:tmw_event_Disptach:Disabled:Discarding event WAKEUP }\n");
  EXPECT_EQ(printed([] { tmw_event_Disptach(TMW_EVENT_STANDBY, nullptr, 0); }),
            "{ TMW:tmw_event_Disptach:Disabled:Discarding event STANDBY }\n");
  EXPECT_TRUE(calls().empty());
  EXPECT_EQ(printed([] { tmw_events_Enable(1); }), "{ TMW:Events: Enabled }\n");
  tmw_event_Post(TMW_EVENT_WAKEUP, nullptr, 0);
  EXPECT_EQ(calls().size(), 1u);
}

TEST_F(TmwEvent, TheEventMutexHoldsPostsOfOtherThreadsWhileTheHolderDispatchesItself) {
  ASSERT_EQ(tmw_event_Subscribe(subscriber<0>, cookie(0)), 0);
  std::atomic<bool> release{false};
  std::atomic<bool> locked{false};
  Worker holder([&] {
    tmw_event_Lock(1);
    tmw_event_Disptach(TMW_EVENT_KEY, nullptr, 0);  // as the key callback does in its direct mode
    locked = true;
    while (!release) std::this_thread::yield();
    tmw_event_Lock(0);
  });
  ASSERT_TRUE(vyrtest::eventually([&] { return locked.load(); }));
  EXPECT_EQ(calls().size(), 1u);
  Worker poster([] { tmw_event_Post(TMW_EVENT_STANDBY, nullptr, 0); });
  EXPECT_TRUE(poster.stuck());
  EXPECT_EQ(calls().size(), 1u);
  release = true;
  EXPECT_TRUE(poster.finishes());
  EXPECT_EQ(calls().size(), 2u);
}

TEST_F(TmwEvent, TheGuisSubscriptionRunsUnderTheApiMutexAndReportsItsRefusal) {
  std::atomic<bool> release{false};
  std::atomic<bool> held{false};
  Worker api([&] {
    tmw_api_lock();
    held = true;
    while (!release) std::this_thread::yield();
    tmw_api_unlock();
  });
  ASSERT_TRUE(vyrtest::eventually([&] { return held.load(); }));
  std::atomic<int> result{-1};
  Worker gui([&] { result = tmw_events_Subscribe(subscriber<0>, cookie(5)); });
  EXPECT_TRUE(gui.stuck());
  release = true;
  EXPECT_TRUE(gui.finishes());
  EXPECT_EQ(result.load(), 0);

  EXPECT_EQ(steps::count("tmw_report_error"), 0u);
  EXPECT_EQ(tmw_events_Subscribe(subscriber<0>, cookie(6)), 3);  // unmapped
  steps::Entry e;
  ASSERT_TRUE(steps::last("tmw_report_error", &e));
  ASSERT_EQ(e.count, 5u);
  EXPECT_EQ(e.words[0], 3u);
  EXPECT_EQ(e.words[1], TMW_MODULE_HANDLE);
  EXPECT_STREQ(reinterpret_cast<const char*>(e.words[2]), "tmw_callback");
  EXPECT_STREQ(reinterpret_cast<const char*>(e.words[4]), "tmw_events_Subscribe(OnEvent, Cookie)");
  EXPECT_EQ(tmw_events_Unsubscribe(subscriber<0>, cookie(5)), 0);
  EXPECT_EQ(tmw_events_Subscribe(subscriber<0>, cookie(6)), 0);
  EXPECT_EQ(steps::count("tmw_report_error"), 1u);
  // The API mutex is the same one for every caller, and recursive.
  EXPECT_EQ(tmw_api_mutex(), tmw_api_mutex());
  EXPECT_EQ(tmw_api_lock(), ACE_OK);
  EXPECT_EQ(tmw_events_Unsubscribe(subscriber<0>, cookie(6)), 0);
  EXPECT_EQ(tmw_api_unlock(), ACE_OK);
}

TEST(TmwScanRecord, ACountOfZeroHasNoEntriesAndALengthOf36) {
  uint32_t length = 0;
  TMW_SCAN_RECORD* r = tmw_scan_record_create(0, &length);
  ASSERT_NE(r, nullptr);
  EXPECT_EQ(length, 36u);
  EXPECT_EQ(r->count, 0u);
  EXPECT_EQ(r->entries, nullptr);
  EXPECT_EQ(VyrCore_MemFree(r), 0);

  r = tmw_scan_record_create(3, &length);
  ASSERT_NE(r, nullptr);
  EXPECT_EQ(length, 36u + 24u);
  EXPECT_EQ(r->count, 3u);
  EXPECT_EQ(reinterpret_cast<uint8_t*>(r->entries), reinterpret_cast<uint8_t*>(r) + 36);  // word 9
  for (uint32_t i = 0; i < 3; ++i) {
    EXPECT_EQ(r->entries[i].major, 0);
    EXPECT_EQ(r->entries[i].minor, 0);
  }
  EXPECT_EQ(r->percent, 0u);
  EXPECT_EQ(VyrCore_MemFree(r), 0);
}

TEST(TmwScanRecord, TheReportsCodesMapAsTheRecordCarriesThem) {
  const uint32_t kinds[][2] = {{1, 1}, {2, 3}, {3, 4}, {4, 2}, {7, 5}, {0, 0}, {5, 0}, {6, 0}, {8, 0}};
  for (const auto& k : kinds) EXPECT_EQ(tmw_scan_signal_kind(k[0]), k[1]) << k[0];
  const uint32_t codes[][2] = {{1, 1}, {3, 2}, {4, 3}, {5, 4}, {0, 0}, {2, 0}, {6, 0}};
  for (const auto& c : codes) EXPECT_EQ(tmw_scan_code(c[0]), c[1]) << c[0];
}

}  // namespace
