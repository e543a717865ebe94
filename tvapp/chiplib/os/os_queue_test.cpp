// Ring queues (full and empty, blocking receive, flush) and the software
// timers (period, table limit, deletion from another thread and from the
// timer's own callback).
#include "tvapp/chiplib/os/os_queue.h"

#include <time.h>

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <thread>

#include "hwaccess/testing/test_machine.h"
#include "platform/clock/clock.h"
#include "platform/testing/wait.h"
#include "tvapp/chiplib/os/os_device.h"
#include "tvapp/chiplib/os/os_sync.h"
#include "tvapp/chiplib/os/os_testing.h"

namespace {

// Each test boots the machine itself, because the timer tests need a manual clock and the queue
// tests run without one.
class OsQueue : public ::testing::Test {
 protected:
  void boot(bool manual_clock = false) {
    vyrtest::MachineOptions o;
    o.manual_clock = manual_clock;
    ASSERT_NO_FATAL_FAILURE(ostest::start_machine(m_, o));
  }
  void TearDown() override {
    // The sleeper is global to the process, so it is put back here or the next test would inherit
    // it.
    VyrCore_HostSetSleeper(nullptr);
    ostest::stop_machine(m_);
  }
  std::unique_ptr<vyrtest::TestMachine> m_;
};

// Sleeps 100 microseconds of real time, so it returns even while the manual clock stands still.
void nap() {
  timespec ts = {0, 100 * 1000};
  nanosleep(&ts, nullptr);
}

// Sleeps in manual time: returns once the test has moved the clock on.
void manual_sleeper(uint32_t microseconds) {
  // The deadline is in the time of the test's clock: for 100000 microseconds it lies 100,000,000
  // ns ahead, which takes ten of the 10 ms steps of advance_until.
  const uint64_t until = pc::now_ns() + static_cast<uint64_t>(microseconds) * 1000u;
  while (pc::now_ns() < until) nap();
}

// Moves the manual clock in 10 ms steps until `done`, bounded in board
// time (`max_steps` steps); after each step the woken threads get a few
// naps to run.
template <typename F>
bool advance_until(F done, int max_steps = 400) {
  // By default at most 400 steps of 10 ms, which is 4 seconds of clock time.
  for (int i = 0; i < max_steps && !done(); ++i) {
    pc::advance(10'000'000);
    // Up to 20 naps, about 2 ms of real time, for other threads to react before the clock moves
    // again.
    for (int k = 0; k < 20 && !done(); ++k) nap();
  }
  return done();
}

// For count 3 and 2 words, an entry has 8 bytes and the ring 32. In the second round the first
// post lands at offset 24 and the position wraps to 0.
TEST_F(OsQueue, AQueueOfCountNTakesNEntriesAndKeepsTheirOrder) {
  boot();
  struct Case {
    uint32_t count, words;
  } cases[] = {{1, 1}, {3, 2}, {8, 5}};
  for (const Case& k : cases) {
    SCOPED_TRACE(k.count);
    VyrCoreQueue* q = VyrCore_QueueCreate(0x51554555, k.count, k.words);
    ASSERT_NE(q, nullptr);
    EXPECT_EQ(q->id, 0x51554555u);
    EXPECT_EQ(q->entry, k.words * 4);
    EXPECT_EQ(q->size, (k.count + 1) * k.words * 4);
    EXPECT_EQ(q->ring, reinterpret_cast<uint8_t*>(q) + sizeof(VyrCoreQueue));
    uint32_t entry[8] = {};
    // Two rounds, so that the positions wrap round the ring.
    for (uint32_t round = 0; round < 2; ++round) {
      for (uint32_t i = 0; i < k.count; ++i) {
        entry[0] = round * 100 + i;
        // Marks the last word too, so that a copy that is too short shows up. With one word, first
        // and last are the same and the order number must survive.
        entry[k.words - 1] = k.words > 1 ? i ^ 0xFFu : entry[0];
        EXPECT_EQ(VyrCore_QueuePost(q, entry), kQueueOk) << i;
      }
      // Nothing receives meanwhile, so this post uses up all its attempts before it gives up.
      EXPECT_EQ(VyrCore_QueuePost(q, entry), kQueueFull) << "one entry stays spare";
      uint32_t out[8] = {};
      for (uint32_t i = 0; i < k.count; ++i) {
        ASSERT_EQ(VyrCore_QueueReceive(q, out, 0), kQueueOk);
        EXPECT_EQ(out[0], round * 100 + i);
        if (k.words > 1) {
          EXPECT_EQ(out[k.words - 1], i ^ 0xFFu);
        }
      }
      EXPECT_EQ(VyrCore_QueueReceive(q, out, 0), kQueueTimedOut) << "empty: time-out 0 answers at once";
    }
    EXPECT_EQ(VyrCore_QueueDelete(q), 0);
  }
  uint32_t e = 0;
  EXPECT_EQ(VyrCore_QueuePost(nullptr, &e), kQueueError);
  EXPECT_EQ(VyrCore_QueueReceive(nullptr, &e, 0), kQueueError);
  EXPECT_EQ(VyrCore_QueueDelete(nullptr), kQueueError);
  EXPECT_EQ(VyrCore_QueueCreate(1, 4, 0), nullptr);
}

TEST_F(OsQueue, AReceiverBlocksUntilAPostAndFlushEmpties) {
  boot();
  VyrCoreQueue* q = VyrCore_QueueCreate(7, 4, 1);
  ASSERT_NE(q, nullptr);
  std::atomic<uint32_t> got{0};
  std::atomic<int> result{-1};
  std::thread receiver([&] {
    uint32_t v = 0;
    result = VyrCore_QueueReceive(q, &v, -1);
    got = v;
  });
  // Gives the receiver a chance to block first. The test does not depend on it: if the post comes
  // first, the receive finds the entry at once.
  nap();
  uint32_t v = 0xFEED;
  EXPECT_EQ(VyrCore_QueuePost(q, &v), kQueueOk);
  // Joined before the checks, because the thread stores the value after the result.
  receiver.join();
  EXPECT_EQ(result.load(), kQueueOk);
  EXPECT_EQ(got.load(), 0xFEEDu);
  for (uint32_t i = 0; i < 3; ++i) VyrCore_QueuePost(q, &i);
  EXPECT_EQ(VyrCore_QueueFlush(q), 0);
  EXPECT_EQ(q->read, 0u);
  EXPECT_EQ(q->write, 0u);
  EXPECT_EQ(VyrCore_QueueReceive(q, &v, 0), kQueueTimedOut);
  EXPECT_EQ(VyrCore_QueueFlush(nullptr), kQueueError);
  EXPECT_EQ(VyrCore_QueueDelete(q), 0);
}

// ---- Timers ----

struct Ticks {
  std::atomic<int> calls{0};
  std::atomic<uint32_t> id{0};
  // Starts at 1, so that reading 0 later proves the callback stored its argument.
  std::atomic<uint32_t> zero{1};
  std::atomic<uint64_t> first_at{0};
  std::atomic<bool> hold{false};  // the callback waits while set
  std::atomic<bool> inside{false};
  std::atomic<bool> delete_self{false};
};

// The order matters to the tests: inside is set before the hold, and the call is counted only
// after it, so a held callback shows as inside with no call counted. The self-deletion comes last
// because it does not return.
void tick(uint32_t id, uint32_t zero, void* cookie) {
  auto* t = static_cast<Ticks*>(cookie);
  if (t->calls.load() == 0) t->first_at = pc::now_ns();
  t->id = id;
  t->zero = zero;
  t->inside = true;
  while (t->hold.load()) nap();
  t->calls.fetch_add(1);
  t->inside = false;
  if (t->delete_self.load()) VyrCore_TimerDelete(id);
}

TEST_F(OsQueue, ATimerCallsBackEveryPeriodUntilDeleted) {
  boot(true);
  VyrCore_HostSetSleeper(manual_sleeper);
  Ticks t;
  const uint64_t created = pc::now_ns();
  uint32_t id = VyrCore_TimerCreate(100, &t, tick);
  // The table is empty, and the search for a slot starts at the first one.
  ASSERT_EQ(id, kVyrTimerIdBase);
  ASSERT_TRUE(advance_until([&] { return t.calls.load() >= 3; }));
  EXPECT_GE(t.first_at.load() - created, 100'000'000u) << "the first call comes one period after creation";
  // Three calls need at least three periods of 100 ms.
  EXPECT_GE(pc::now_ns() - created, 300'000'000u);
  EXPECT_EQ(t.id.load(), id);
  EXPECT_EQ(t.zero.load(), 0u);
  EXPECT_EQ(VyrCore_TimerDelete(id), 0);
  EXPECT_EQ(VyrCore_HostTimersInUse(), 0);
  int calls = t.calls.load();
  // Moves the clock 300 ms on, three more periods in which a surviving timer would be due.
  for (int i = 0; i < 30; ++i) pc::advance(10'000'000);
  EXPECT_EQ(t.calls.load(), calls) << "no call after the deletion";
}

TEST_F(OsQueue, EightTimersAtMostAndForeignIdsAreIgnored) {
  boot(true);
  VyrCore_HostSetSleeper(manual_sleeper);
  Ticks t;
  uint32_t ids[kVyrTimers];
  for (int i = 0; i < kVyrTimers; ++i) {
    ids[i] = VyrCore_TimerCreate(1000, &t, tick);
    EXPECT_EQ(ids[i], kVyrTimerIdBase + static_cast<uint32_t>(i));
  }
  EXPECT_EQ(VyrCore_TimerCreate(1000, &t, tick), 0u) << "the ninth";
  // The first id past the table, whose last valid one is the base plus 7.
  EXPECT_EQ(VyrCore_TimerDelete(kVyrTimerIdBase + 8), 0);
  EXPECT_EQ(VyrCore_TimerDelete(0x12345678), 0);
  EXPECT_EQ(VyrCore_HostTimersInUse(), kVyrTimers);
  EXPECT_EQ(VyrCore_TimerDelete(ids[3]), 0);
  // Slot 3 is the only free one, so the new timer gets the same id, and the loop below deletes it
  // through the old array.
  EXPECT_EQ(VyrCore_TimerCreate(1000, &t, tick), ids[3]) << "the freed slot is taken again";
  for (uint32_t id : ids) VyrCore_TimerDelete(id);
  EXPECT_EQ(VyrCore_HostTimersInUse(), 0);
  // The clock was never moved, so no period of 1000 ms could pass.
  EXPECT_EQ(t.calls.load(), 0);
}

TEST_F(OsQueue, ATimerDeletedFromItsOwnCallbackFreesItsSlot) {
  boot(true);
  VyrCore_HostSetSleeper(manual_sleeper);
  Ticks t;
  t.delete_self = true;
  uint32_t id = VyrCore_TimerCreate(50, &t, tick);
  ASSERT_NE(id, 0u);
  // Both conditions are needed, as the callback counts its call before it deletes the timer.
  ASSERT_TRUE(advance_until([&] { return t.calls.load() == 1 && VyrCore_HostTimersInUse() == 0; }));
  // 200 ms, four periods of the deleted timer.
  for (int i = 0; i < 20; ++i) pc::advance(10'000'000);
  EXPECT_EQ(t.calls.load(), 1) << "the thread ended with its deletion";
  // Every slot can be had again.
  Ticks other;
  uint32_t ids[kVyrTimers];
  for (uint32_t& i : ids) EXPECT_NE(i = VyrCore_TimerCreate(1000, &other, tick), 0u);
  for (uint32_t i : ids) VyrCore_TimerDelete(i);
}

TEST_F(OsQueue, ADeletionWaitsForARunningCallback) {
  boot(true);
  VyrCore_HostSetSleeper(manual_sleeper);
  Ticks t;
  // Set before the timer exists, so that the very first callback is held.
  t.hold = true;
  uint32_t id = VyrCore_TimerCreate(20, &t, tick);
  ASSERT_TRUE(advance_until([&] { return t.inside.load(); }));
  std::atomic<bool> deleted{false};
  std::thread deleter([&] {
    VyrCore_TimerDelete(id);
    deleted = true;
  });
  // At least 5 ms of real time in which a deletion that did not wait would have returned.
  for (int i = 0; i < 50; ++i) nap();
  EXPECT_FALSE(deleted.load()) << "the callback is still running";
  t.hold = false;
  EXPECT_TRUE(vyrtest::wait_until([&] { return deleted.load(); }, "the timer's deletion"));
  deleter.join();
  // The call was counted only after the hold ended, so 1 shows that the deletion did not cut the
  // callback off.
  EXPECT_EQ(t.calls.load(), 1) << "the callback ran to its end";
  EXPECT_EQ(VyrCore_HostTimersInUse(), 0);
}

TEST_F(OsQueue, WithoutTheOsLayerNoTimerStarts) {
  boot();
  Os_Initialize(0);
  Ticks t;
  // Creation is refused while the id of the timers mutex is 0, the value Os_TimersEnd leaves.
  EXPECT_EQ(VyrCore_TimerCreate(10, &t, tick), 0u);
}

}  // namespace
