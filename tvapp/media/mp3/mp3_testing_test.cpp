// The MP3 tests' stepped clock: a call that starts a thread and gives it a
// second of board time to report in sees it report, however long the host
// leaves that thread ready but unrun.
#include <gtest/gtest.h>
#include <pthread.h>
#include <sched.h>

#include <atomic>
#include <thread>

#include "platform/board/board_clock.h"
#include "platform/clock/clock.h"
#include "tvapp/media/mp3/mp3_testing.h"

namespace {

class SteppedClock : public ::testing::Test {
 protected:
  void SetUp() override {
    pc::power_on();
    pc::clear_listeners();
    ASSERT_EQ(board::clock_power_on(), 0);
    pc::use_manual();
  }
  void TearDown() override {
    board::clock_power_off();
    pc::clear_listeners();
    pc::use_real();
  }
};

// The processors this process may run on.
cpu_set_t processors() {
  cpu_set_t set;
  CPU_ZERO(&set);
  if (sched_getaffinity(0, sizeof set, &set) != 0) CPU_ZERO(&set);
  return set;
}

int first(const cpu_set_t& set) {
  for (int cpu = 0; cpu < CPU_SETSIZE; ++cpu)
    if (CPU_ISSET(cpu, &set)) return cpu;
  return -1;
}

bool pin(pthread_t thread, const cpu_set_t& set) { return pthread_setaffinity_np(thread, sizeof set, &set) == 0; }

bool pin(pthread_t thread, int cpu) {
  cpu_set_t set;
  CPU_ZERO(&set);
  CPU_SET(cpu, &set);
  return pin(thread, set);
}

long long wall_ms() {
  timespec t{};
  ::clock_gettime(CLOCK_MONOTONIC, &t);
  return static_cast<long long>(t.tv_sec) * 1000 + t.tv_nsec / 1000000;
}

TEST_F(SteppedClock, AThreadTheHostLeavesUnrunReportsInBeforeTheCallsSecondIsUp) {
  // One processor for the reporter, the others for the clock's steps and
  // the call (on a host of one processor the steps wait with the reporter).
  const cpu_set_t all = processors();
  const int cpu = first(all);
  ASSERT_GE(cpu, 0);
  cpu_set_t others = all;
  if (CPU_COUNT(&all) > 1) CPU_CLR(cpu, &others);
  ASSERT_TRUE(pin(pthread_self(), others));
  std::atomic<bool> reported{false};
  bool in_time = false;
  uint64_t waited_ns = 0;
  mp3test::call_on_stepped_clock([&] {
    pthread_mutex_t lock = PTHREAD_MUTEX_INITIALIZER;
    pthread_cond_t cond = PTHREAD_COND_INITIALIZER;
    pin(pthread_self(), others);
    pthread_mutex_lock(&lock);
    // The thread that reports in, held by the lock until the call waits.
    std::thread reporter([&] {
      pthread_mutex_lock(&lock);
      reported = true;
      pthread_cond_broadcast(&cond);
      pthread_mutex_unlock(&lock);
    });
    const bool pinned = pin(reporter.native_handle(), cpu);
    // Its processor taken for a second of wall time by a thread above it
    // (a real-time one; where that is refused, the reporter goes below at
    // the idle priority): the host leaves the reporter ready but unrun.
    std::atomic<bool> hogging{false};
    std::thread hog([&] {
      sched_param fifo{};
      fifo.sched_priority = 1;
      if (!pin(pthread_self(), cpu) || pthread_setschedparam(pthread_self(), SCHED_FIFO, &fifo) != 0) {
        sched_param idle{};
        pthread_setschedparam(reporter.native_handle(), SCHED_IDLE, &idle);
      }
      hogging = true;
      for (const long long end = wall_ms() + 1000; wall_ms() < end;) {
      }
    });
    while (!hogging) {
    }
    const uint64_t from = pc::now_ns();
    timespec deadline{};
    board::clock_gettime(CLOCK_MONOTONIC, &deadline);
    deadline.tv_sec += 1;
    while (!reported && board::cond_timedwait(&cond, &lock, &deadline, CLOCK_MONOTONIC) != ETIMEDOUT) {
    }
    in_time = reported && pinned;
    waited_ns = pc::now_ns() - from;
    pthread_mutex_unlock(&lock);
    reporter.join();
    hog.join();
  });
  pin(pthread_self(), all);
  EXPECT_TRUE(in_time) << "reported after " << waited_ns / 1000000 << " ms of board time";
  EXPECT_LT(waited_ns, 1000000000u);
}

}  // namespace
