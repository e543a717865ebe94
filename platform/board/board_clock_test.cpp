// The board clock: on the manual clock, sleeps, timed waits and the
// interval timer end exactly when the test has moved the clock past them,
// in this process and in forked children alike.
#include "platform/board/board_clock.h"

#include <signal.h>

#include <atomic>
#include <thread>
#include <vector>

#include "platform/board/board_testing.h"

namespace {

constexpr uint64_t kMs = 1000000ull;
constexpr uint64_t kSec = 1000 * kMs;

class BoardClock : public boardtest::Board {
 protected:
  void SetUp() override {
    Board::SetUp();
    pc::use_manual();
  }
};

TEST_F(BoardClock, AFiveSecondSleepEndsWhenTheTestAdvancesFiveSeconds) {
  const uint64_t start = pc::now_ns();
  std::atomic<uint64_t> woke{0};
  std::thread sleeper([&] {
    timespec five{5, 0};
    timespec rem{1, 1};
    EXPECT_EQ(board::nanosleep(&five, &rem), 0);
    EXPECT_EQ(rem.tv_sec, 0);
    EXPECT_EQ(rem.tv_nsec, 0);
    woke = pc::now_ns();
  });
  EXPECT_TRUE(boardtest::eventually([] { return board::clock_sleepers() == 1; }));
  pc::advance(5 * kSec - 1 * kMs);
  EXPECT_EQ(woke.load(), 0u);
  EXPECT_EQ(board::clock_sleepers(), 1);
  pc::advance(1 * kMs);
  EXPECT_TRUE(boardtest::eventually([&] { return woke.load() != 0; }));
  sleeper.join();
  EXPECT_EQ(woke.load(), start + 5 * kSec);
  EXPECT_EQ(board::clock_sleepers(), 0);
}

TEST_F(BoardClock, OneAdvanceStepsThroughEverySleepOnTheWayInEveryProcess) {
  // A thread sleeping in five pieces of a second, as the chip library
  // sleeps, and a child sleeping 2 s: one advance of 5 s takes each to its
  // own moments, the pieces one after the other.
  const uint64_t start = pc::now_ns();
  std::atomic<uint64_t> here{0};
  std::atomic<pid_t> tid{0};
  std::thread t([&] {
    tid = static_cast<pid_t>(::gettid());
    for (int i = 0; i < 5; ++i) board::sleep_piece_us(1000000);
    here = pc::now_ns();
  });
  int status = -1;
  std::thread parent([&] {
    status = vyrtest::run_in_child_status([start] {
      board::sleep(2);
      return pc::now_ns() == start + 2 * kSec ? 0 : 1;
    });
  });
  EXPECT_TRUE(boardtest::eventually([] { return board::clock_sleepers() == 2; }));
  // Of the two, the thread alone is this process's.
  EXPECT_EQ(board::clock_sleepers_here(), 1);
  EXPECT_TRUE(board::clock_thread_asleep(tid.load()));
  EXPECT_FALSE(board::clock_thread_asleep(static_cast<pid_t>(::gettid())));
  pc::advance(5 * kSec);
  t.join();
  parent.join();
  EXPECT_EQ(here.load(), start + 5 * kSec);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);
}

TEST_F(BoardClock, AFullTableOfSleepersWakesEachAtItsOwnMoment) {
  // 128 sleeps at once, every slot of the table: the i-th for i + 1 ms.
  constexpr int kSleepers = 128;
  const uint64_t start = pc::now_ns();
  std::atomic<uint64_t> woke[kSleepers] = {};
  std::vector<std::thread> threads;
  for (int i = 0; i < kSleepers; ++i) {
    threads.emplace_back([&, i] {
      board::sleep_piece_us(static_cast<uint32_t>(1000 * (i + 1)));
      woke[i] = pc::now_ns();
    });
  }
  ASSERT_TRUE(boardtest::eventually([] { return board::clock_sleepers() == kSleepers; }));
  pc::advance(kSleepers * kMs);
  for (std::thread& t : threads) t.join();
  for (int i = 0; i < kSleepers; ++i) EXPECT_EQ(woke[i].load(), start + (i + 1) * kMs) << "sleeper " << i;
}

TEST_F(BoardClock, TimeOfDayAndMonotonicTimeFollowTheClock) {
  timespec mono0{}, wall0{};
  ASSERT_EQ(board::clock_gettime(CLOCK_MONOTONIC, &mono0), 0);
  ASSERT_EQ(board::clock_gettime(CLOCK_REALTIME, &wall0), 0);
  hk_timeval tv0{};
  board::gettimeofday(&tv0);
  pc::advance(2500 * kMs);
  timespec mono1{}, wall1{};
  board::clock_gettime(CLOCK_MONOTONIC, &mono1);
  board::clock_gettime(CLOCK_REALTIME, &wall1);
  hk_timeval tv1{};
  board::gettimeofday(&tv1);
  auto ns = [](const timespec& t) { return uint64_t(t.tv_sec) * kSec + uint64_t(t.tv_nsec); };
  EXPECT_EQ(ns(mono1) - ns(mono0), 2500 * kMs);
  EXPECT_EQ(ns(wall1) - ns(wall0), 2500 * kMs);
  EXPECT_EQ((tv1.tv_sec - tv0.tv_sec) * 1000000 + (tv1.tv_usec - tv0.tv_usec), 2500000);
  // A time set on the board runs on from there with the clock.
  hk_timeval set{1234567890, 0};
  ASSERT_EQ(board::settimeofday(&set), 0);
  pc::advance(1 * kSec);
  board::clock_gettime(CLOCK_REALTIME, &wall1);
  EXPECT_EQ(wall1.tv_sec, 1234567891);
  EXPECT_EQ(board::clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &wall1), -1);
}

TEST_F(BoardClock, TimedWaitsLastTheirFullTimeOut) {
  pthread_mutex_t m = PTHREAD_MUTEX_INITIALIZER;
  pthread_mutex_lock(&m);
  std::atomic<int> lock_result{-1};
  std::atomic<int> wait_result{-1};
  pthread_mutex_t cm = PTHREAD_MUTEX_INITIALIZER;
  pthread_cond_t c = PTHREAD_COND_INITIALIZER;
  std::atomic<int> ready{0};  // deadlines taken: the clock may move
  std::thread locker([&] {
    timespec now{};
    board::clock_gettime(CLOCK_REALTIME, &now);
    // 200 ms from a wall-clock deadline, as board control's timed lock.
    timespec deadline{now.tv_sec, now.tv_nsec + 200000000L};
    if (deadline.tv_nsec >= 1000000000L) {
      deadline.tv_sec += 1;
      deadline.tv_nsec -= 1000000000L;
    }
    ++ready;
    lock_result = board::mutex_timedlock(&m, &deadline);
  });
  std::thread waiter([&] {
    timespec now{};
    board::clock_gettime(CLOCK_MONOTONIC, &now);
    timespec deadline{now.tv_sec + 1, now.tv_nsec};
    pthread_mutex_lock(&cm);
    ++ready;
    int r;
    do {
      r = board::cond_timedwait(&c, &cm, &deadline, CLOCK_MONOTONIC);
    } while (r == 0);
    pthread_mutex_unlock(&cm);
    wait_result = r;
  });
  EXPECT_TRUE(boardtest::eventually([&] { return ready.load() == 2; }));
  pc::advance(199 * kMs);
  EXPECT_EQ(lock_result.load(), -1);
  pc::advance(1 * kMs);
  EXPECT_TRUE(boardtest::eventually([&] { return lock_result.load() == ETIMEDOUT; }));
  EXPECT_EQ(wait_result.load(), -1);
  pc::advance(800 * kMs);
  EXPECT_TRUE(boardtest::eventually([&] { return wait_result.load() == ETIMEDOUT; }));
  // One long advance stops at a timed lock's deadline: the waiter sees the
  // clock at 200 ms, not at the end of the advance.
  std::atomic<uint64_t> gave_up{0};
  const uint64_t from = pc::now_ns();
  std::thread late([&] {
    timespec now{};
    board::clock_gettime(CLOCK_MONOTONIC, &now);
    timespec deadline{now.tv_sec, now.tv_nsec + 200000000L};
    if (deadline.tv_nsec >= 1000000000L) {
      deadline.tv_sec += 1;
      deadline.tv_nsec -= 1000000000L;
    }
    if (board::mutex_timedlock(&m, &deadline, CLOCK_MONOTONIC) == ETIMEDOUT) gave_up = pc::now_ns();
  });
  EXPECT_TRUE(boardtest::eventually([] { return board::clock_sleepers() == 1; }));
  pc::advance(3 * kSec);
  late.join();
  EXPECT_EQ(gave_up.load(), from + 200 * kMs);
  locker.join();
  waiter.join();
  pthread_mutex_unlock(&m);
  // A free mutex is taken at once, whatever the deadline.
  timespec past{0, 0};
  EXPECT_EQ(board::mutex_timedlock(&m, &past), 0);
  pthread_mutex_unlock(&m);
}

std::atomic<int> g_alarms{0};
void on_alarm(int) { ++g_alarms; }

TEST_F(BoardClock, TheIntervalTimerRaisesSigalrmOnTheBoardClock) {
  struct sigaction sa{};
  struct sigaction old{};
  sa.sa_handler = on_alarm;
  sigaction(SIGALRM, &sa, &old);
  g_alarms = 0;
  itimerval v{};
  v.it_value.tv_usec = 300000;  // a one-shot 300 ms tune alarm
  ASSERT_EQ(board::setitimer(ITIMER_REAL, &v, nullptr), 0);
  EXPECT_TRUE(boardtest::eventually([] { return board::clock_sleepers() == 1; }));
  pc::advance(100 * kMs);
  itimerval left{};
  ASSERT_EQ(board::setitimer(ITIMER_REAL, nullptr, &left), 0);
  EXPECT_EQ(left.it_value.tv_sec, 0);
  EXPECT_EQ(left.it_value.tv_usec, 200000);
  EXPECT_EQ(g_alarms.load(), 0);
  pc::advance(200 * kMs);
  EXPECT_TRUE(boardtest::eventually([] { return g_alarms.load() == 1; }));
  // Once fired it is disarmed; re-armed and cleared before its time it
  // never fires.
  ASSERT_EQ(board::setitimer(ITIMER_REAL, nullptr, &left), 0);
  EXPECT_EQ(left.it_value.tv_usec, 0);
  ASSERT_EQ(board::setitimer(ITIMER_REAL, &v, nullptr), 0);
  itimerval zero{};
  ASSERT_EQ(board::setitimer(ITIMER_REAL, &zero, nullptr), 0);
  EXPECT_TRUE(boardtest::eventually([] { return board::clock_sleepers() == 0; }));
  pc::advance(1 * kSec);
  EXPECT_EQ(g_alarms.load(), 1);
  EXPECT_EQ(board::setitimer(ITIMER_VIRTUAL, &v, nullptr), -1);
  sigaction(SIGALRM, &old, nullptr);
}

}  // namespace
