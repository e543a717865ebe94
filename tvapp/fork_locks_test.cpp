#include "tvapp/fork_locks.h"

#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <thread>

#include <gtest/gtest.h>

#include "platform/testing/wait.h"

namespace {

std::mutex g_a, g_b, g_c;
const std::array<std::mutex*, 3> kLocks = {&g_a, &g_b, &g_c};

// In a forked child: 0 when every lock is free there, else 1 + the index of the first one held.
int child_sees_locks_free() {
  for (size_t i = 0; i < kLocks.size(); ++i) {
    if (!kLocks[i]->try_lock()) return static_cast<int>(i) + 1;
    kLocks[i]->unlock();
  }
  return 0;
}

// Forks a child that checks the locks and ends with what it found.
int fork_and_check(bool take_locks) {
  if (take_locks) forklocks::take_before_fork(kLocks);
  const pid_t child = ::fork();
  if (child == 0) {
    if (take_locks) forklocks::release_after_fork(kLocks);
    _exit(child_sees_locks_free());
  }
  if (take_locks) forklocks::release_after_fork(kLocks);
  if (child < 0) return -1;
  int st = 0;
  while (waitpid(child, &st, 0) < 0 && errno == EINTR) {
  }
  return WIFEXITED(st) ? WEXITSTATUS(st) : -1;
}

// Another thread holds the second lock while the fork is asked for. A plain
// fork copies it held; taken before the fork, the fork waits for it and the
// child has every lock free.
TEST(ForkLocks, ALockAnotherThreadHoldsAtTheForkIsFreeInTheChildOnlyWhenTakenBeforeTheFork) {
  struct Case {
    bool take_locks;
    int child_finds;  // 0: all free; 2: the second lock held
  } cases[] = {{false, 2}, {true, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.take_locks ? "taken before the fork" : "a plain fork");
    std::atomic<bool> holding{false}, asked{false}, forked{false};
    std::thread holder([&] {
      std::lock_guard<std::mutex> hold(g_b);
      holding = true;
      // A plain fork comes while the lock is held. Taking the locks first
      // waits for this one: it is let go once the fork is asked for.
      if (c.take_locks) {
        vyrtest::wait_until([&] { return asked.load(); }, "the fork asked for");
      } else {
        vyrtest::wait_until([&] { return forked.load(); }, "the plain fork");
      }
    });
    ASSERT_TRUE(vyrtest::wait_until([&] { return holding.load(); }, "the holder's lock"));
    asked = true;
    const int found = fork_and_check(c.take_locks);
    forked = true;
    holder.join();
    EXPECT_EQ(found, c.child_finds);
    // The parent has every lock back free in both cases.
    EXPECT_EQ(child_sees_locks_free(), 0);
  }
}

// Threads that take two of the locks each, in the order opposite to the
// list's (the last first: a plain lock of the list in its order would
// deadlock against them), round after round, while the main thread forks:
// no deadlock, and every child has them free.
// The takers run a bounded number of rounds, so that a fork that waits long
// for a moment with all of them free still ends.
TEST(ForkLocks, ForksAmongThreadsTakingTheLocksInTheOppositeOrderNeverDeadlockAndLeaveThemFree) {
  constexpr long kRounds = 3000;
  std::atomic<int> running{0};
  auto taker = [&](std::mutex& first, std::mutex& second) {
    ++running;
    for (long i = 0; i < kRounds; ++i) {
      {
        std::lock_guard<std::mutex> one(first);
        std::lock_guard<std::mutex> two(second);
      }
      std::this_thread::yield();
    }
    --running;
  };
  std::thread t1(taker, std::ref(g_c), std::ref(g_b));
  std::thread t2(taker, std::ref(g_b), std::ref(g_a));
  std::thread t3(taker, std::ref(g_c), std::ref(g_a));
  ASSERT_TRUE(vyrtest::wait_until([&] { return running.load() > 0; }, "the takers' start"));
  constexpr int kForks = 30;
  int clean = 0, among = 0;
  for (int i = 0; i < kForks; ++i) {
    among += running.load() > 0;
    clean += fork_and_check(true) == 0;
  }
  t1.join();
  t2.join();
  t3.join();
  EXPECT_EQ(clean, kForks);
  RecordProperty("forks_among_takers", among);
}

}  // namespace
