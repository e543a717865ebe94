// Engine event queues on the chip library's queues: opening and closing,
// posting with payload copies and stamps, waiting, the free count, handles
// out of range, and posts at a full queue that retry, give up and free
// their copy while other posts go on.
#include "tvapp/TMW/ace/ace_queue.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "hwaccess/testing/test_machine.h"
#include "platform/testing/wait.h"
#include "tvapp/TMW/ace/ace_heap_testing.h"
#include "tvapp/chiplib/os/os_device.h"
#include "tvapp/chiplib/os/os_memory.h"
#include "tvapp/chiplib/os/os_sync.h"
#include "tvapp/chiplib/os/os_testing.h"

namespace {

// One machine for the whole binary, on the real clock: the queues' mutex
// lives as long as the process, as on the set.
class MachineEnvironment : public ostest::MachineEnvironment {
 public:
  MachineEnvironment() : ostest::MachineEnvironment(vyrtest::MachineOptions()) {}
};
::testing::Environment* const g_machine = ::testing::AddGlobalTestEnvironment(new MachineEnvironment);

constexpr uint32_t kMain = ACE_MAKE_HANDLE(ACE_MODULE_TMW, 0);  // 0x000E
constexpr uint32_t kPip = ACE_MAKE_HANDLE(ACE_MODULE_TMW, 1);   // 0x010E
constexpr uint32_t kLast = ACE_MAKE_HANDLE(19, 7);

// The copies a copy function made, in order.
std::mutex g_copies_lock;
std::vector<void*> g_copies;

void recording_copy(uint32_t, uint32_t length, const void* payload, void** copy) {
  *copy = VyrCore_MemAlloc(length);
  std::memcpy(*copy, payload, length);
  std::lock_guard<std::mutex> guard(g_copies_lock);
  g_copies.push_back(*copy);
}

void failing_copy(uint32_t, uint32_t, const void*, void** copy) { *copy = nullptr; }

// The chip library's sleeps as the tests see them: the OS queue's 100 us
// pauses pass at once; a post's 1 ms pause between attempts is counted
// and, while `hold` is set, waits until the test lets it go.
struct Sleeps {
  std::mutex lock;
  std::condition_variable changed;
  bool hold = false;
  int retry_pauses = 0;  // 1 ms
  int queue_pauses = 0;  // the OS queue's own
} g_sleeps;

void test_sleeper(uint32_t microseconds) {
  std::unique_lock<std::mutex> l(g_sleeps.lock);
  if (microseconds != 1000) {
    ++g_sleeps.queue_pauses;
    return;
  }
  ++g_sleeps.retry_pauses;
  g_sleeps.changed.notify_all();
  g_sleeps.changed.wait(l, [] { return !g_sleeps.hold; });
}

class AceQueue : public ::testing::Test {
 protected:
  void SetUp() override {
    {
      std::lock_guard<std::mutex> guard(g_copies_lock);
      g_copies.clear();
    }
    g_sleeps.hold = false;
    g_sleeps.retry_pauses = g_sleeps.queue_pauses = 0;
    VyrCore_HostSetSleeper(test_sleeper);
    live_ = acetest::heap_live_count();
  }
  void TearDown() override {
    for (uint32_t h : {kMain, kPip, kLast}) Ace_CloseEventQueue(h);
    Ace_HostSetPostAttempts(0);
    VyrCore_HostSetSleeper(nullptr);
    // Every copy and every queue went back to the heap.
    EXPECT_EQ(acetest::heap_live_count(), live_);
  }
  static uint32_t free_count(uint32_t handle) {
    uint32_t n = 0xDEAD;
    EXPECT_EQ(Ace_GetQueueFreeCount(handle, &n), ACE_OK);
    return n;
  }
  struct Received {
    int result = -1;
    uint32_t stamp = 0, event = 0, length = 0;
    void* payload = reinterpret_cast<void*>(1);
  };
  static Received wait(uint32_t handle, int32_t timeout = 0) {
    Received r;
    r.result = Ace_WaitForEvent(handle, &r.stamp, &r.event, &r.length, &r.payload, timeout);
    return r;
  }
  size_t live_ = 0;
};

TEST_F(AceQueue, ASecondOpenAnswers48AndKeepsTheFirstQueue) {
  VyrCoreQueue* first = nullptr;
  ASSERT_EQ(Ace_OpenEventQueue(kMain, &first), ACE_OK);
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(first->id, kMain);  // named by its handle
  EXPECT_EQ(free_count(kMain), 128u);
  VyrCoreQueue* second = reinterpret_cast<VyrCoreQueue*>(1);
  EXPECT_EQ(Ace_OpenEventQueue(kMain, &second), ACE_ERROR_QUEUE_OPEN);
  EXPECT_EQ(second, reinterpret_cast<VyrCoreQueue*>(1));
  // The first queue still carries events.
  EXPECT_EQ(Ace_PostEvent(ACE_EVENT_SHUTDOWN, kMain, 1, 0, nullptr, nullptr, 1), ACE_OK);
  Received r = wait(kMain);
  EXPECT_EQ(r.result, ACE_OK);
  EXPECT_EQ(r.event, ACE_EVENT_SHUTDOWN);
  EXPECT_EQ(r.length, 0u);
  EXPECT_EQ(r.payload, nullptr);
  EXPECT_EQ(Ace_CloseEventQueue(kMain), ACE_OK);
  EXPECT_EQ(Ace_CloseEventQueue(kMain), ACE_ERROR_QUEUE_NOT_OPEN);
  EXPECT_EQ(Ace_OpenEventQueue(kMain, nullptr), ACE_OK);  // open again after the close
}

TEST_F(AceQueue, TheWaiterGetsACopyOfThePayloadAndEachPostsStamp) {
  ASSERT_EQ(Ace_OpenEventQueue(kPip, nullptr), ACE_OK);
  uint32_t record[3] = {0x02000001, 7, 9};
  ASSERT_EQ(Ace_PostEvent(ACE_EVENT_CM_CHANNEL_ACQUIRED, kPip, 1, sizeof record, record, nullptr, 1), ACE_OK);
  record[1] = 8;  // the poster may reuse its record at once
  ASSERT_EQ(Ace_PostEvent(ACE_EVENT_PSIP_PIDS_UPDATED, kPip, 1, sizeof record, record, recording_copy, 1), ACE_OK);
  ASSERT_EQ(g_copies.size(), 1u);

  Received a = wait(kPip, -1);
  Received b = wait(kPip, -1);
  ASSERT_EQ(a.result, ACE_OK);
  ASSERT_EQ(b.result, ACE_OK);
  EXPECT_EQ(a.event, ACE_EVENT_CM_CHANNEL_ACQUIRED);
  EXPECT_EQ(a.length, 12u);
  EXPECT_NE(a.payload, record);
  EXPECT_EQ(static_cast<uint32_t*>(a.payload)[1], 7u);
  EXPECT_EQ(b.event, ACE_EVENT_PSIP_PIDS_UPDATED);
  EXPECT_EQ(b.payload, g_copies[0]);  // the copy function's block
  EXPECT_EQ(static_cast<uint32_t*>(b.payload)[1], 8u);
  EXPECT_EQ(b.stamp, a.stamp + 1);
  // The waiter owns the copies.
  EXPECT_TRUE(acetest::heap_live(a.payload));
  EXPECT_EQ(VyrCore_MemFree(a.payload), 0);
  EXPECT_EQ(VyrCore_MemFree(b.payload), 0);
}

TEST_F(AceQueue, OnlyIdsOneTo53WithTheirPayloadsArePostedAndNothingIsCopiedOtherwise) {
  ASSERT_EQ(Ace_OpenEventQueue(kMain, nullptr), ACE_OK);
  const uint32_t record[3] = {1, 2, 3};
  const size_t before = acetest::heap_live_count();
  struct Case {
    uint32_t event, handle, length;
    const void* payload;
    ACE_EVENT_COPY_FUNC copy;
  } refused[] = {
      {ACE_EVENT_NULL, kMain, 12, record, recording_copy},
      {ACE_EVENT_MAX, kMain, 12, record, recording_copy},
      {0xFFFFFFFF, kMain, 0, nullptr, nullptr},
      {ACE_EVENT_PSIP_NOTICE, kMain, 12, nullptr, recording_copy},  // a length without a payload
      {ACE_EVENT_PSIP_NOTICE, kPip, 12, record, recording_copy},    // no queue
      {ACE_EVENT_PSIP_NOTICE, kMain, 12, record, failing_copy},     // no copy to post
  };
  for (const Case& c : refused) {
    EXPECT_EQ(Ace_PostEvent(c.event, c.handle, 1, c.length, c.payload, c.copy, 1), ACE_ERROR_POST) << c.event;
  }
  EXPECT_TRUE(g_copies.empty());
  EXPECT_EQ(acetest::heap_live_count(), before);
  EXPECT_EQ(free_count(kMain), 128u);
  EXPECT_EQ(wait(kMain).result, ACE_ERROR_WAIT_TIMEOUT);
  // The edges of the range pass.
  EXPECT_EQ(Ace_PostEvent(1, kMain, 1, 0, nullptr, nullptr, 1), ACE_OK);
  EXPECT_EQ(Ace_PostEvent(53, kMain, 1, 0, nullptr, nullptr, 1), ACE_OK);
  EXPECT_EQ(free_count(kMain), 126u);
}

TEST_F(AceQueue, HundredTwentyEightPostsLeaveNoFreeEntryAndOneWaitFreesOne) {
  ASSERT_EQ(Ace_OpenEventQueue(kMain, nullptr), ACE_OK);
  for (uint32_t i = 0; i < 128; ++i) {
    ASSERT_EQ(Ace_PostEvent(ACE_EVENT_AVSM_PICTURE_READY, kMain, 1, 4, &i, nullptr, 1), ACE_OK) << i;
  }
  EXPECT_EQ(free_count(kMain), 0u);
  Ace_HostSetPostAttempts(2);
  EXPECT_EQ(Ace_PostEvent(ACE_EVENT_AVSM_PICTURE_READY, kMain, 1, 0, nullptr, nullptr, 0), ACE_ERROR_POST);
  EXPECT_EQ(free_count(kMain), 0u);
  Received r = wait(kMain);
  ASSERT_EQ(r.result, ACE_OK);
  EXPECT_EQ(*static_cast<uint32_t*>(r.payload), 0u);  // the oldest first
  VyrCore_MemFree(r.payload);
  EXPECT_EQ(free_count(kMain), 1u);
  EXPECT_EQ(Ace_PostEvent(ACE_EVENT_AVSM_PICTURE_READY, kMain, 1, 0, nullptr, nullptr, 0), ACE_OK);
  EXPECT_EQ(free_count(kMain), 0u);
}

TEST_F(AceQueue, AWaitWithTimeOutZeroOnAnEmptyQueueAnswers53AndWithoutAQueue51) {
  EXPECT_EQ(wait(kMain).result, ACE_ERROR_WAIT);
  ASSERT_EQ(Ace_OpenEventQueue(kMain, nullptr), ACE_OK);
  Received r = wait(kMain, 0);
  EXPECT_EQ(r.result, ACE_ERROR_WAIT_TIMEOUT);
  EXPECT_EQ(r.payload, reinterpret_cast<void*>(1));  // nothing delivered
  uint32_t w = 0;
  void* p = nullptr;
  EXPECT_EQ(Ace_WaitForEvent(kMain, &w, &w, nullptr, &p, 0), ACE_ERROR_NULL_POINTER);
}

TEST_F(AceQueue, AWaitWithoutLimitEndsWithThePostOfAnotherThread) {
  ASSERT_EQ(Ace_OpenEventQueue(kMain, nullptr), ACE_OK);
  Received r;
  std::thread waiter([&] { r = wait(kMain, -1); });
  const uint32_t word = 0x1234;
  ASSERT_EQ(Ace_PostEvent(ACE_EVENT_EDM_GUIDE_UPDATED, kMain, 1, 4, &word, nullptr, 1), ACE_OK);
  waiter.join();
  EXPECT_EQ(r.result, ACE_OK);
  EXPECT_EQ(r.event, ACE_EVENT_EDM_GUIDE_UPDATED);
  VyrCore_MemFree(r.payload);
}

TEST_F(AceQueue, ClosingAQueueWithThreePayloadsFreesAllThree) {
  ASSERT_EQ(Ace_OpenEventQueue(kLast, nullptr), ACE_OK);
  const uint32_t record[2] = {5, 6};
  for (uint32_t event : {11u, 12u, 13u}) {
    ASSERT_EQ(Ace_PostEvent(event, kLast, 1, sizeof record, record, recording_copy, 1), ACE_OK);
  }
  ASSERT_EQ(Ace_PostEvent(ACE_EVENT_PRE_SHUTDOWN, kLast, 1, 0, nullptr, nullptr, 1), ACE_OK);
  ASSERT_EQ(g_copies.size(), 3u);
  for (void* copy : g_copies) EXPECT_TRUE(acetest::heap_live(copy));
  EXPECT_EQ(Ace_CloseEventQueue(kLast), ACE_OK);
  for (void* copy : g_copies) EXPECT_FALSE(acetest::heap_live(copy));
  EXPECT_EQ(Ace_PostEvent(11, kLast, 1, sizeof record, record, nullptr, 1), ACE_ERROR_POST);
  EXPECT_EQ(wait(kLast).result, ACE_ERROR_WAIT);
}

TEST_F(AceQueue, HandlesBeyondTheTableAnswer4) {
  const uint32_t record = 1;
  uint32_t n = 0;
  for (uint32_t h : {ACE_MAKE_HANDLE(20, 0), ACE_MAKE_HANDLE(0xFF, 0), ACE_MAKE_HANDLE(0, 8), ACE_MAKE_HANDLE(14, 9)}) {
    SCOPED_TRACE(h);
    EXPECT_EQ(Ace_OpenEventQueue(h, nullptr), ACE_ERROR_BAD_HANDLE);
    EXPECT_EQ(Ace_PostEvent(11, h, 1, 4, &record, nullptr, 1), ACE_ERROR_BAD_HANDLE);
    EXPECT_EQ(wait(h).result, ACE_ERROR_BAD_HANDLE);
    EXPECT_EQ(Ace_GetQueueFreeCount(h, &n), ACE_ERROR_BAD_HANDLE);
    EXPECT_EQ(Ace_CloseEventQueue(h), ACE_ERROR_BAD_HANDLE);
  }
  // The wait and the free count also refuse every handle from 2048 on.
  EXPECT_EQ(wait(0x1000E).result, ACE_ERROR_BAD_HANDLE);
  EXPECT_EQ(Ace_GetQueueFreeCount(0x1000E, &n), ACE_ERROR_BAD_HANDLE);
  // The last handle of the table is an ordinary one.
  EXPECT_EQ(Ace_OpenEventQueue(kLast, nullptr), ACE_OK);
  EXPECT_EQ(free_count(kLast), 128u);
}

TEST_F(AceQueue, AFailingPostFreesItsCopyAndOtherPostersGoOnMeanwhile) {
  ASSERT_EQ(Ace_OpenEventQueue(kMain, nullptr), ACE_OK);
  ASSERT_EQ(Ace_OpenEventQueue(kPip, nullptr), ACE_OK);
  for (uint32_t i = 0; i < 128; ++i) ASSERT_EQ(Ace_PostEvent(12, kMain, 1, 0, nullptr, nullptr, 1), ACE_OK);
  Ace_HostSetPostAttempts(8);

  // A poster at the full queue stops in its first pause between attempts.
  g_sleeps.hold = true;
  const uint32_t record[4] = {1, 2, 3, 4};
  std::atomic<int> stuck{-1};
  std::thread poster([&] { stuck = Ace_PostEvent(13, kMain, 1, sizeof record, record, recording_copy, 1); });
  EXPECT_TRUE(vyrtest::wait_until(
      [] {
        std::lock_guard<std::mutex> l(g_sleeps.lock);
        return g_sleeps.retry_pauses == 1;
      },
      "the poster's first pause"));
  ASSERT_EQ(g_copies.size(), 1u);
  void* copy = g_copies[0];
  EXPECT_TRUE(acetest::heap_live(copy));

  // Meanwhile another post reaches the other queue.
  std::atomic<int> other{-1};
  std::thread second([&] { other = Ace_PostEvent(11, kPip, 1, 0, nullptr, nullptr, 1); });
  EXPECT_TRUE(vyrtest::eventually([&] { return other.load() != -1; }));
  EXPECT_EQ(other.load(), ACE_OK);
  EXPECT_EQ(stuck.load(), -1);
  EXPECT_EQ(free_count(kPip), 127u);

  {
    std::lock_guard<std::mutex> l(g_sleeps.lock);
    g_sleeps.hold = false;
    g_sleeps.changed.notify_all();
  }
  poster.join();
  second.join();
  EXPECT_EQ(stuck.load(), ACE_ERROR_POST);
  EXPECT_FALSE(acetest::heap_live(copy));
  EXPECT_EQ(free_count(kMain), 0u);
  // Eight attempts, each with the OS queue's ten pauses, and a 1 ms pause
  // between two attempts. Without the sleep flag there is no such pause.
  EXPECT_EQ(g_sleeps.retry_pauses, 7);
  EXPECT_EQ(g_sleeps.queue_pauses, 8 * 10);
  g_sleeps.retry_pauses = 0;
  EXPECT_EQ(Ace_PostEvent(13, kMain, 1, sizeof record, record, nullptr, 0), ACE_ERROR_POST);
  EXPECT_EQ(g_sleeps.retry_pauses, 0);
  EXPECT_EQ(g_copies.size(), 1u);
}

TEST(AceQueueAttempts, APostTriesAFullQueue65536Times) { EXPECT_EQ(ACE_POST_ATTEMPTS, 65536u); }

}  // namespace
