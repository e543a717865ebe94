// Shared kernel memory: the kernel section and the arena are seen by forked
// children; robust locks survive a holder that dies.
#include <linux/capability.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <atomic>
#include <cstdio>
#include <cstring>
#include <string>
#include <thread>

#include "platform/shared/shared.h"
#include "platform/testing/child.h"
#include "platform/testing/wait.h"

namespace {

int* g_arena_word = nullptr;
pthread_mutex_t* g_lock = nullptr;

TEST(SharedMemory, ArenaAllocatesAlignedBlocksAndCoalesces) {
  ASSERT_EQ(hs::share_kernel_globals(), 0);
  ASSERT_EQ(hs::arena_init(16u << 20), 0);
  size_t before = hs::arena_bytes_in_use();
  void* a = hs::arena_alloc(10);
  void* b = hs::arena_alloc(100);
  void* c = hs::arena_alloc(1000);
  ASSERT_TRUE(a && b && c);
  EXPECT_EQ(reinterpret_cast<uintptr_t>(b) % 16, 0u);
  EXPECT_TRUE(hs::in_kernel_memory(b, 4));
  hs::arena_free(b);
  hs::arena_free(a);
  hs::arena_free(c);
  hs::arena_free(c);  // a double free is ignored
  EXPECT_EQ(hs::arena_bytes_in_use(), before);
  void* big = hs::arena_alloc(8u << 20);  // one block again after coalescing
  EXPECT_NE(big, nullptr);
  hs::arena_free(big);
  EXPECT_EQ(hs::arena_alloc(64u << 20), nullptr);
}

TEST(SharedMemory, AChildWritesWhatTheParentReads) {
  ASSERT_EQ(hs::arena_init(16u << 20), 0);
  g_arena_word = static_cast<int*>(hs::arena_alloc(sizeof(int)));
  *g_arena_word = 1;
  ASSERT_EQ(vyrtest::run_in_child([] {
              *g_arena_word = 42;
              return 0;
            }),
            0);
  EXPECT_EQ(*g_arena_word, 42);
  hs::arena_free(g_arena_word);
}

// The kept process id is the process's own: in a forked child (and its
// child) and in a thread of it, as getpid answers.
TEST(SharedMemory, TheKeptProcessIdFollowsForks) {
  ASSERT_EQ(hs::self_pid(), getpid());
  ASSERT_EQ(vyrtest::run_in_child([] {
              if (hs::self_pid() != getpid()) return 1;
              if (vyrtest::run_in_child([] { return hs::self_pid() == getpid() ? 0 : 1; }) != 0) return 2;
              pid_t in_thread = 0;
              std::thread t([&in_thread] { in_thread = hs::self_pid(); });
              t.join();
              return in_thread == getpid() ? 0 : 3;
            }),
            0);
  EXPECT_EQ(hs::self_pid(), getpid());
}

TEST(SharedMemory, ALockWhoseHolderDiedIsRepaired) {
  ASSERT_EQ(hs::arena_init(16u << 20), 0);
  g_lock = static_cast<pthread_mutex_t*>(hs::arena_alloc(sizeof(pthread_mutex_t)));
  hs::mutex_init(g_lock);
  ASSERT_EQ(vyrtest::run_in_child([] {
              hs::mutex_lock(g_lock);
              return 0;
            }),
            0);  // dies holding it
  EXPECT_TRUE(hs::mutex_trylock(g_lock));
  hs::mutex_unlock(g_lock);
  hs::arena_free(g_lock);
}

// Whether the thread `tid` of this process sleeps (its state is "S").
bool thread_sleeps(pid_t tid) {
  char path[64];
  std::snprintf(path, sizeof path, "/proc/self/task/%d/stat", static_cast<int>(tid));
  FILE* f = std::fopen(path, "r");
  if (!f) return false;
  char text[512] = {};
  const size_t n = std::fread(text, 1, sizeof text - 1, f);
  std::fclose(f);
  const std::string stat(text, n);
  const size_t close = stat.rfind(')');
  return close != std::string::npos && close + 2 < stat.size() && stat[close + 2] == 'S';
}

// A released lock is handed to the thread asleep on it: the releaser, which
// asks again at once, finds it taken (no thread that comes later passes a
// waiter), and gets it once the waiter has let it go.
TEST(SharedMemory, AReleasedLockGoesToTheThreadAsleepOnIt) {
  ASSERT_EQ(hs::arena_init(16u << 20), 0);
  g_lock = static_cast<pthread_mutex_t*>(hs::arena_alloc(sizeof(pthread_mutex_t)));
  hs::mutex_init(g_lock);
  ASSERT_FALSE(hs::mutex_lock(g_lock));
  std::atomic<pid_t> waiter_tid{0};
  std::atomic<bool> waiter_holds{false}, let_go{false};
  std::thread waiter([&] {
    waiter_tid = static_cast<pid_t>(syscall(SYS_gettid));
    hs::mutex_lock(g_lock);
    waiter_holds = true;
    while (!let_go.load()) sched_yield();
    hs::mutex_unlock(g_lock);
  });
  ASSERT_TRUE(vyrtest::wait_until([&] { return waiter_tid.load() != 0 && thread_sleeps(waiter_tid.load()); },
                                  "the waiter asleep on the lock"));
  hs::mutex_unlock(g_lock);
  EXPECT_FALSE(hs::mutex_trylock(g_lock)) << "handed to the waiter, not taken back";
  ASSERT_TRUE(vyrtest::wait_until([&] { return waiter_holds.load(); }, "the waiter holding the lock"));
  let_go = true;
  waiter.join();
  EXPECT_FALSE(hs::mutex_lock(g_lock));
  hs::mutex_unlock(g_lock);
  hs::arena_free(g_lock);
}

// A thread asleep on a lock whose holder's process dies gets the lock,
// told that it repairs it.
TEST(SharedMemory, AWaiterGetsTheLockOfAHolderThatDies) {
  ASSERT_EQ(hs::arena_init(16u << 20), 0);
  g_lock = static_cast<pthread_mutex_t*>(hs::arena_alloc(sizeof(pthread_mutex_t)));
  hs::mutex_init(g_lock);
  int ready[2];
  ASSERT_EQ(pipe(ready), 0);
  const pid_t holder = vyrtest::start_child([&]() -> int {
    hs::mutex_lock(g_lock);
    const char c = 1;
    if (write(ready[1], &c, 1) != 1) return 1;
    for (;;) pause();
  });
  ASSERT_GT(holder, 0);
  char c = 0;
  ASSERT_EQ(read(ready[0], &c, 1), 1);
  std::atomic<pid_t> waiter_tid{0};
  std::atomic<int> repaired{-1};
  std::thread waiter([&] {
    waiter_tid = static_cast<pid_t>(syscall(SYS_gettid));
    repaired = hs::mutex_lock(g_lock) ? 1 : 0;
    hs::mutex_unlock(g_lock);
  });
  ASSERT_TRUE(vyrtest::wait_until([&] { return waiter_tid.load() != 0 && thread_sleeps(waiter_tid.load()); },
                                  "the waiter asleep on the lock"));
  EXPECT_EQ(repaired.load(), -1) << "the holder still holds it";
  kill(holder, SIGKILL);
  vyrtest::wait_child_status(holder);
  waiter.join();
  EXPECT_EQ(repaired.load(), 1);
  close(ready[0]);
  close(ready[1]);
  hs::arena_free(g_lock);
}

// Memory a dead process had in hand: its blocks that nothing in kernel data
// refers to go; one that a live block still refers to stays until it no
// longer does.
void** g_root = nullptr;  // a block of this process: kernel data
pid_t g_ended = 0;
bool ended(pid_t pid) { return pid == g_ended; }

TEST(SharedMemory, BlocksOfAnEndedProcessThatNothingRefersToAreReclaimed) {
  // The arena's list and count are kernel data: shared with the child only once the kernel's globals are.
  ASSERT_EQ(hs::share_kernel_globals(), 0);
  ASSERT_EQ(hs::arena_init(16u << 20), 0);
  g_root = static_cast<void**>(hs::arena_alloc(sizeof(void*)));
  *g_root = nullptr;
  size_t before = hs::arena_bytes_in_use();
  const pid_t child = vyrtest::start_child([] {
    *g_root = hs::arena_alloc(100, getpid());     // stored: referenced
    void* lost = hs::arena_alloc(200, getpid());  // in hand only
    return *g_root && lost ? 0 : 1;
  });
  ASSERT_EQ(vyrtest::wait_child(child), 0);
  g_ended = child;
  EXPECT_EQ(hs::arena_reclaim(ended), 208u) << "the block in hand only";
  EXPECT_EQ(hs::arena_bytes_in_use(), before + 112);
  EXPECT_EQ(hs::arena_reclaim(ended), 0u);
  *g_root = nullptr;
  EXPECT_EQ(hs::arena_reclaim(ended), 112u) << "nothing refers to it any more";
  EXPECT_EQ(hs::arena_bytes_in_use(), before);
  hs::arena_free(g_root);
}

// ---- The machine's threads' host priority ----

std::atomic<int> g_nice_of_thread{100};
void note_own_nice() { g_nice_of_thread = getpriority(PRIO_PROCESS, static_cast<id_t>(gettid())); }

// Both ways of starting a machine's thread give it nice -10, ten steps before
// a program's default; the thread that starts them keeps its own.
TEST(HostPriority, TheMachinesThreadsComeBeforeThePrograms) {
  const int own = getpriority(PRIO_PROCESS, static_cast<id_t>(gettid()));
  std::atomic<int> seen{100};
  std::thread t = hs::start_running([&] { seen = getpriority(PRIO_PROCESS, static_cast<id_t>(gettid())); });
  t.join();
  std::thread* u = hs::start_running_thread(note_own_nice);
  u->join();
  delete u;
  if (hs::host_refused_nice()) GTEST_SKIP() << "this host refuses raised priorities";
  EXPECT_EQ(seen.load(), -10);
  EXPECT_EQ(g_nice_of_thread.load(), -10);
  EXPECT_EQ(getpriority(PRIO_PROCESS, static_cast<id_t>(gettid())), own);
}

// Without CAP_SYS_NICE: one line says so, and the threads run on at the
// priority they had.
TEST(HostPriority, ARefusingHostIsToldInOneLineAndTheThreadsRunOn) {
  ASSERT_EQ(vyrtest::run_in_child([] {
              const bool told_before = hs::host_refused_nice();
              __user_cap_header_struct header = {_LINUX_CAPABILITY_VERSION_3, 0};
              __user_cap_data_struct data[2] = {};
              if (syscall(SYS_capget, &header, data) != 0) return 1;
              data[0].effective &= ~(1u << CAP_SYS_NICE);
              if (syscall(SYS_capset, &header, data) != 0) return 2;
              FILE* said = std::tmpfile();
              if (!said || dup2(fileno(said), 2) < 0) return 3;
              const int own = getpriority(PRIO_PROCESS, static_cast<id_t>(gettid()));
              if (hs::set_thread_nice(0, own - 5)) return 4;
              std::atomic<int> seen{100};
              for (int i = 0; i < 2; ++i) {
                std::thread t =
                    hs::start_running([&] { seen = getpriority(PRIO_PROCESS, static_cast<id_t>(gettid())); });
                t.join();
                if (seen.load() != own) return 5;
              }
              if (!hs::host_refused_nice()) return 6;
              std::fflush(stderr);
              std::rewind(said);
              int lines = 0, about = 0;
              char line[256];
              while (std::fgets(line, sizeof line, said)) {
                ++lines;
                about += std::strstr(line, "keep the host's own priority") != nullptr ? 1 : 0;
              }
              const int expected = told_before ? 0 : 1;
              return lines == expected && about == expected ? 0 : 7;
            }),
            0);
}

}  // namespace

#include "platform/clock/clock.h"

namespace {

TEST(SharedMemory, KernelGlobalsAreOneForEveryProcess) {
  ASSERT_EQ(hs::share_kernel_globals(), 0);
  pc::power_on();
  pc::use_manual();
  uint64_t t = pc::now_ns();
  // The clock's state is a kernel global: the child's advance moves it here.
  ASSERT_EQ(vyrtest::run_in_child([] {
              pc::advance(5000);
              return 0;
            }),
            0);
  EXPECT_EQ(pc::now_ns(), t + 5000);
  pc::use_real();
}

// A listener that ends its process in the middle of an advance.
uint64_t g_exit_at = 0;
uint64_t exit_next(void*) { return g_exit_at; }
void exit_on_time(void*, uint64_t now) {
  if (now >= g_exit_at) _exit(0);
}

TEST(SharedMemory, AProcessThatEndsWhileItAdvancesLeavesTheClockToTheOthers) {
  ASSERT_EQ(hs::share_kernel_globals(), 0);
  pc::power_on();
  pc::clear_listeners();
  pc::use_manual();
  g_exit_at = pc::now_ns() + 100;
  ASSERT_EQ(vyrtest::run_in_child([] {
              pc::add_listener({exit_next, exit_on_time, nullptr});
              pc::advance(1000);
              return 0;
            }),
            0);
  pc::clear_listeners();  // the child's listener is in the shared list
  // The next advance, here and in a child forked after, takes the lock the
  // child held when it ended (a hang here is the fault).
  const uint64_t t = pc::now_ns();
  pc::advance(50);
  EXPECT_EQ(pc::now_ns(), t + 50);
  ASSERT_EQ(vyrtest::run_in_child([] {
              pc::advance(50);
              return 0;
            }),
            0);
  EXPECT_EQ(pc::now_ns(), t + 100);
  pc::use_real();
}

}  // namespace
