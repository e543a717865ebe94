// Forks among the machine's threads: a fork waits until they rest, so that
// no lock one of them holds is copied held.
#include "platform/shared/fork_gate.h"

#include <semaphore.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <mutex>
#include <thread>
#include <vector>

#include "platform/shared/shared.h"
#include "platform/testing/wait.h"

namespace {

// A child's exit status, or -1 when it did not end within the wait bound
// (it is killed then).
int wait_for_child(pid_t child) {
  int status = 0;
  const bool ended = vyrtest::wait_until([&] { return waitpid(child, &status, WNOHANG) == child; }, "the child's end");
  if (!ended) {
    kill(child, SIGKILL);
    waitpid(child, &status, 0);
    return -1;
  }
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

std::mutex g_held;

// A machine thread holds a lock and goes on holding it a moment after a fork
// is asked for, then lets it go and rests: the fork waits for the rest, and
// the child finds the lock free.
TEST(ForkGate, AForkWaitsUntilAMachineThreadThatHoldsALockRests) {
  const int before = hs::threads_running();
  std::atomic<bool> holding{false}, asked{false}, forked{false};
  sem_t wake;
  sem_init(&wake, 0, 0);
  std::thread machine = hs::start_running([&] {
    {
      std::lock_guard<std::mutex> hold(g_held);
      holding = true;
      while (!asked.load()) std::this_thread::yield();
      // A plain fork would come now, with the lock held.
      for (int i = 0; i < 1000; ++i) std::this_thread::yield();
    }
    while (!forked.load()) hs::wake_wait(&wake, hs::monotonic_ns() + 1000000000ull);
  });
  ASSERT_TRUE(vyrtest::wait_until([&] { return holding.load(); }, "the machine thread's lock"));
  EXPECT_EQ(hs::threads_running(), before + 1);
  asked = true;
  const pid_t child = fork();
  if (child == 0) {
    if (!g_held.try_lock()) _exit(1);
    g_held.unlock();
    _exit(0);
  }
  forked = true;
  sem_post(&wake);
  machine.join();
  sem_destroy(&wake);
  ASSERT_GT(child, 0);
  EXPECT_EQ(wait_for_child(child), 0) << "1: the child found the lock held";
  EXPECT_EQ(hs::threads_running(), before);
}

// The count of running threads is the gate's, taken under its lock: machine
// threads that go in and out of rests all the while, as another thread
// asks for the count again and again, leave it where it was, and no answer
// lies outside what those threads can make it.
TEST(ForkGate, TheCountOfRunningThreadsHoldsWhileItIsAskedForAmongRests) {
  const int before = hs::threads_running();
  constexpr int kThreads = 4;
  constexpr int kRests = 300000;
  std::atomic<int> done{0};
  std::vector<std::thread> machine;
  for (int t = 0; t < kThreads; ++t) {
    machine.push_back(hs::start_running([&] {
      for (int i = 0; i < kRests; ++i) hs::Rest rest;
      ++done;
    }));
  }
  int outside = 0;
  while (done.load() < kThreads) {
    const int n = hs::threads_running();
    outside += n < before || n > before + kThreads;
  }
  for (std::thread& t : machine) t.join();
  EXPECT_EQ(outside, 0);
  EXPECT_EQ(hs::threads_running(), before);
}

// Allocations along many call paths: blocks of many sizes, stored stacks
// the sanitizer has not seen yet, blocks handed to its quarantine.
__attribute__((noinline)) void allocate_along(unsigned path, int depth, std::vector<void*>* kept) {
  if (depth > 0) {
    if (path & 1) {
      allocate_along(path >> 1, depth - 1, kept);
    } else {
      allocate_along(path >> 1, depth - 1, kept);
      kept->push_back(std::malloc(24));
    }
    return;
  }
  for (int i = 0; i < 32; ++i) kept->push_back(std::malloc(16 + (path * 37u + i * 131u) % 4000u));
}

void allocate_round(unsigned round) {
  std::vector<void*> kept;
  allocate_along(round * 2654435761u, 12, &kept);
  for (void* p : kept) std::free(p);
}

// A machine thread allocates without pause while the test forks again and
// again; each child allocates as much. A fork that copied the sanitizer's
// allocator or stack store held by that thread would leave its child hung
// for good; through the gate every child ends.
TEST(ForkGate, ChildrenForkedAmongAMachineThreadThatAllocatesAllEnd) {
  const int forks_among_running = hs::forks_among_running_threads();
  std::atomic<bool> stop{false};
  std::atomic<unsigned> rounds{0};
  std::thread machine = hs::start_running([&] {
    while (!stop.load()) {
      allocate_round(rounds.load());
      ++rounds;
      hs::fork_point();
    }
  });
  ASSERT_TRUE(vyrtest::wait_until([&] { return rounds.load() > 0; }, "the machine thread's first round"));
  constexpr int kForks = 200;
  int ended = 0, among = 0;
  for (int i = 0; i < kForks; ++i) {
    const unsigned seen = rounds.load();
    const pid_t child = fork();
    if (child == 0) {
      for (unsigned r = 0; r < 20; ++r) allocate_round(seen + 7919u * r);
      _exit(0);
    }
    if (child < 0) break;
    ended += wait_for_child(child) == 0;
    among += rounds.load() != seen;
  }
  stop = true;
  machine.join();
  EXPECT_EQ(ended, kForks);
  EXPECT_GT(among, 0) << "the thread allocated between the forks";
  EXPECT_EQ(hs::forks_among_running_threads(), forks_among_running) << "every fork found the thread at rest";
}

}  // namespace
