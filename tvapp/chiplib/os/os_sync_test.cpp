// Kernel semaphores, mutexes and events from the user side, between threads
// and between processes; the layer's sleeps.
#include "tvapp/chiplib/os/os_sync.h"

#include <gtest/gtest.h>

#include <memory>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <cstring>
#include <chrono>
#include <functional>
#include <thread>
#include <vector>

#include "hwaccess/lld/door/lld_kobj.h"
#include "hwaccess/testing/test_machine.h"
#include "platform/clock/clock.h"
#include "platform/kernel/hostkernel.h"
#include "platform/testing/wait.h"
#include "tvapp/chiplib/os/os_device.h"
#include "tvapp/chiplib/os/os_testing.h"
#include "tvapp/chiplib/os/os_thread.h"

namespace {

using namespace std::chrono_literals;

constexpr int32_t kForever = -1;

vyrtest::MachineOptions manual() {
  vyrtest::MachineOptions o;
  o.manual_clock = true;
  return o;
}

using OsSync = ostest::MachineTest;

// Moves the manual clock in 10 ms steps until `done`, bounded in board
// time (`max_steps` steps).
template <typename F>
bool advance_until(F done, int max_steps = 300) {
  for (int i = 0; i < max_steps && !done(); ++i) {
    pc::advance(10'000'000);
    std::this_thread::sleep_for(200us);  // off the processor: the woken thread runs
  }
  return done();
}

using vyrtest::eventually;

// Waits until `n` threads sleep in the kernel on a
// semaphore's or an event's queue.
bool asleep_on(const lld_wait_q& q, uint32_t n = 1) {
  return eventually([&] { return q.sleepers == n; });
}
const lld_wait_q& sem_queue(uint32_t id) { return lld_sem_table()[id - 1].wq; }
const lld_wait_q& event_queue(uint32_t id) { return lld_event_table()[id - 1].wq; }

// A thread of a test, joined on every way out of the test: a failed
// assertion first lets it go with `unblock`.
class Waiter {
 public:
  Waiter(std::function<void()> body, std::function<void()> unblock)
      : unblock_(std::move(unblock)), thread_(std::move(body)) {}
  ~Waiter() {
    if (!thread_.joinable()) return;
    if (unblock_) unblock_();
    thread_.join();
  }
  void join() { thread_.join(); }

 private:
  std::function<void()> unblock_;
  std::thread thread_;
};

TEST_F(OsSync, AMutexKeyNamesOneMutexAndRefusesAnotherKind) {
  boot();
  ostest::ConsoleCapture console;
  uint32_t a = VyrCore_MutexCreate(0x6D757478);
  ASSERT_NE(a, 0u);
  EXPECT_EQ(VyrCore_MutexCreate(0x6D757478), a);
  EXPECT_EQ(VyrCore_SemCreate(0x6D757478, 3), 0u);
  EXPECT_TRUE(console.contains("\n*** Semaphore create error 8 ***\n")) << console.text();
  EXPECT_NE(Os_MutexCreate(), Os_MutexCreate()) << "unnamed mutexes are fresh";
  EXPECT_EQ(VyrCore_MutexDelete(a), 0);
  EXPECT_EQ(VyrCore_MutexDelete(a), 0);
  console.clear();
  EXPECT_EQ(VyrCore_MutexDelete(a), 2) << "no longer a member";
  EXPECT_TRUE(console.contains("\n*** Semaphore delete error 2 ***\n")) << console.text();
}

TEST_F(OsSync, TryingATakenMutexReturnsAtOnce) {
  boot(manual());
  uint32_t mx = Os_MutexCreate();
  ASSERT_NE(mx, 0u);
  EXPECT_EQ(Os_MutexLock(mx), 0);
  EXPECT_EQ(VyrCore_SemLock(mx, 0), 1);
  EXPECT_EQ(VyrCore_MutexUnlock(mx), 0);
  EXPECT_EQ(VyrCore_MutexLock(mx, 0), 0);
  EXPECT_EQ(Os_MutexUnlock(mx), 0);
  EXPECT_EQ(Os_MutexDelete(mx), 0);
}

TEST_F(OsSync, ALockTimesOutAfterItsTicksAndAnUnlockWakesAWaiter) {
  boot(manual());
  uint32_t mx = VyrCore_MutexCreate(0x4C4F434B);
  ASSERT_EQ(VyrCore_MutexLock(mx, kForever), 0);
  std::atomic<int> result{-1};
  Waiter t([&] { result = VyrCore_MutexLock(mx, 50); }, [] { pc::advance(1'000'000'000); });  // half a second
  ASSERT_TRUE(asleep_on(sem_queue(mx)));
  pc::advance(400'000'000);
  std::this_thread::sleep_for(5ms);  // time for a lock that wrongly times out early to return
  EXPECT_EQ(result.load(), -1) << "still waiting before its time-out";
  EXPECT_TRUE(advance_until([&] { return result.load() != -1; }));
  t.join();
  EXPECT_EQ(result.load(), 1);

  result = -1;
  Waiter t2([&] { result = VyrCore_MutexLock(mx, kForever); }, [&] { VyrCore_MutexUnlock(mx); });
  ASSERT_TRUE(asleep_on(sem_queue(mx)));
  EXPECT_EQ(result.load(), -1);
  EXPECT_EQ(VyrCore_MutexUnlock(mx), 0);
  t2.join();
  EXPECT_EQ(result.load(), 0);
  EXPECT_EQ(VyrCore_SemDelete(mx), 0);
}

TEST_F(OsSync, AnEventSetByOneThreadWakesAnotherAndAutoResetConsumesIt) {
  boot(manual());
  uint32_t ev = VyrCore_EventCreate(0x45564E54, 0);
  ASSERT_NE(ev, 0u);
  EXPECT_EQ(VyrCore_EventWait(ev, 1, 0), 1) << "not set";
  std::atomic<int> result{-1};
  Waiter t([&] { result = VyrCore_EventWait(ev, 1, kForever); }, [&] { VyrCore_EventSet(ev); });
  ASSERT_TRUE(asleep_on(event_queue(ev)));
  EXPECT_EQ(result.load(), -1);
  EXPECT_EQ(VyrCore_EventSet(ev), 0);
  t.join();
  EXPECT_EQ(result.load(), 0);
  EXPECT_EQ(VyrCore_EventWait(ev, 0, 0), 1) << "the auto-reset wait consumed the set state";
  EXPECT_EQ(VyrCore_EventSet(ev), 0);
  EXPECT_EQ(VyrCore_EventWait(ev, 0, 0), 0);
  EXPECT_EQ(VyrCore_EventWait(ev, 0, 0), 0) << "a wait without auto-reset leaves it set";
  EXPECT_EQ(VyrCore_EventReset(ev), 0);
  EXPECT_EQ(VyrCore_EventWait(ev, 0, 0), 1);
  EXPECT_EQ(VyrCore_EventDelete(ev), 0);
}

TEST_F(OsSync, FailuresPrintTheirTextAndAFailingResetReadsAsASet) {
  boot();
  ostest::ConsoleCapture console;
  struct Case {
    int (*call)(uint32_t);
    const char* text;
  };
  const Case cases[] = {
      {VyrCore_EventSet, "\n*** Event set error 2 ***\n"},
      {VyrCore_EventReset, "\n*** Event set error 2 ***\n"},
      {VyrCore_EventDelete, "\n*** Event delete error 2 ***\n"},
      {VyrCore_SemUnlock, "\n*** Semaphore unlock error 2 ***\n"},
  };
  for (const Case& c : cases) {
    console.clear();
    EXPECT_EQ(c.call(77), 2) << c.text;
    EXPECT_EQ(console.text(), c.text);
  }
  console.clear();
  EXPECT_EQ(VyrCore_SemLock(77, 0), 2);
  EXPECT_EQ(console.text(), "\n*** Semaphore lock error 2 ***\n");
  console.clear();
  EXPECT_EQ(VyrCore_EventWait(77, 1, 0), 2);
  EXPECT_EQ(console.text(), "\n*** Event wait error 2 ***\n");
  console.clear();
  EXPECT_EQ(VyrCore_SemCreate(0, 300), 0u);
  EXPECT_EQ(console.text(), "\n*** Semaphore create error 2 ***\n");
}

// The signal is delivered to the process when the interrupted call returns
// to it: the test's console sink takes it away when the message shows.
void sink_that_takes_the_signal(const char* text) {
  ostest::console_sink(text);
  if (std::strstr(text, "Signal Received")) hk_signal_clear(getpid());
}

TEST_F(OsSync, ASignalDuringAWaitIsReportedAndTheWaitGoesOn) {
  boot(manual());
  ostest::ConsoleCapture console;
  VyrCore_HostSetConsoleSink(sink_that_takes_the_signal);
  uint32_t ev = VyrCore_EventCreate(0, 0);
  ASSERT_NE(ev, 0u);
  std::atomic<int> result{-1};
  // However the test ends, the wait runs out of time and the thread is joined.
  Waiter t([&] { result = VyrCore_EventWait(ev, 1, 100); },  // one second
           [] { advance_until([] { return false; }, 200); });
  ASSERT_TRUE(asleep_on(event_queue(ev)));
  pc::advance(300'000'000);
  hk_signal_post(getpid());
  // The signal ends the kernel's wait at once, without time moving.
  ASSERT_TRUE(eventually([&] { return console.contains("\n*** Event Signal Received ***\n"); }));
  ASSERT_TRUE(asleep_on(event_queue(ev))) << "waiting again";
  pc::advance(500'000'000);
  std::this_thread::sleep_for(5ms);  // time for a wait that wrongly times out early to return
  EXPECT_EQ(result.load(), -1) << "the wait continues with the time that was left";
  EXPECT_TRUE(advance_until([&] { return result.load() != -1; }));
  t.join();
  EXPECT_EQ(result.load(), 1);
  VyrCore_EventDelete(ev);
}

// ---- Threads deleted while they wait ----

void waits_for_ever(void* sem) { VyrCore_SemLock(*static_cast<uint32_t*>(sem), kForever); }

// More deletions than the kernel has places for sleepers: each deleted
// waiter must give its place back. Runs in a child, so that a kernel that
// stops serving fails the test at the child's deadline instead of hanging.
int deletes_three_hundred_waiters(void*) {
  Os_HostForgetDevice();
  uint32_t sem = VyrCore_SemCreate(0, 0);
  if (sem == 0) return 10;
  const lld_wait_q& q = sem_queue(sem);
  for (int i = 0; i < 300; ++i) {
    VyrCore_TaskId waiter = VyrCore_TaskCreate(waits_for_ever, &sem, VYRCORE_PRIO_40);
    if (!waiter) return 11;
    if (!asleep_on(q)) {
      std::fprintf(stderr, "waiter %d: %u asleep on the semaphore, %d in the kernel\n", i, q.sleepers,
                   hk_sleepers_in_use());
      return 12;
    }
    if (VyrCore_TaskDelete(waiter) != 0) return 13;
    if (q.sleepers != 0) return 14;
  }
  // The kernel still serves: a waiter is woken by an unlock.
  std::atomic<int> result{-1};
  std::thread t([&] { result = VyrCore_SemLock(sem, kForever); });
  bool slept = asleep_on(q);
  VyrCore_SemUnlock(sem);
  t.join();
  if (!slept) return 15;
  if (result.load() != 0) return 16;
  return VyrCore_SemDelete(sem) == 0 ? 0 : 17;
}

TEST_F(OsSync, ThreadsDeletedInsideASemaphoreWaitLeaveTheKernelServing) {
  boot();
  EXPECT_EQ(vyrtest::run_in_child(deletes_three_hundred_waiters, nullptr), 0);
}

// ---- Between processes ----

constexpr uint32_t kSharedMutex = 0x50524F43;
constexpr uint32_t kSharedEvent = 0x50455654;

int child_tries_the_mutex(void*) {
  Os_HostForgetDevice();
  uint32_t mx = VyrCore_MutexCreate(kSharedMutex);
  if (mx == 0) return 10;
  return VyrCore_MutexLock(mx, 0);  // 1: the parent holds it
}

int child_sets_the_event(void*) {
  Os_HostForgetDevice();
  uint32_t ev = VyrCore_EventCreate(kSharedEvent, 0);
  if (ev == 0) return 10;
  return VyrCore_EventSet(ev);
}

int child_dies_holding_the_mutex(void*) {
  Os_HostForgetDevice();
  uint32_t mx = VyrCore_MutexCreate(kSharedMutex);
  if (mx == 0 || VyrCore_MutexLock(mx, 0) != 0) return 10;
  return 0;  // ends without unlocking
}

TEST_F(OsSync, ProcessesShareObjectsByKey) {
  boot();
  uint32_t mx = VyrCore_MutexCreate(kSharedMutex);
  uint32_t ev = VyrCore_EventCreate(kSharedEvent, 0);
  ASSERT_NE(mx, 0u);
  ASSERT_NE(ev, 0u);
  ASSERT_EQ(VyrCore_MutexLock(mx, kForever), 0);
  EXPECT_EQ(vyrtest::run_in_child(child_tries_the_mutex, nullptr), 1) << "taken by this process";
  EXPECT_EQ(VyrCore_MutexUnlock(mx), 0);
  EXPECT_EQ(vyrtest::run_in_child(child_sets_the_event, nullptr), 0);
  hk_reap_dead_processes();
  EXPECT_EQ(VyrCore_EventWait(ev, 1, 0), 0) << "set by the child";

  EXPECT_EQ(vyrtest::run_in_child(child_dies_holding_the_mutex, nullptr), 0);
  hk_reap_dead_processes();
  EXPECT_EQ(VyrCore_MutexLock(mx, 0), 0) << "given back when its files were released";
}

TEST_F(OsSync, TheKernelObjectListingShowsLiveObjects) {
  boot();
  ostest::ConsoleCapture console;
  uint32_t s = VyrCore_SemCreate(0x53454D31, 2);
  uint32_t e = VyrCore_EventCreate(0x45565431, 1);
  ASSERT_NE(s, 0u);
  ASSERT_NE(e, 0u);
  Os_ListKernelObjects();
  std::string text = console.text();
  size_t sems = text.find("\nList of semaphores still in the system:");
  size_t events = text.find("\n\nList of evenst still in the system:");
  ASSERT_NE(sems, std::string::npos);
  ASSERT_NE(events, std::string::npos);
  size_t sem_name = text.find("\nName       = 53454d31");
  size_t event_name = text.find("\nName       = 45565431");
  EXPECT_TRUE(sem_name > sems && sem_name < events) << text;
  EXPECT_TRUE(event_name != std::string::npos && event_name > events) << text;
  EXPECT_NE(text.find("\n\nVideo memory allocation:\n"), std::string::npos);
}

// ---- Sleeps ----

std::vector<uint32_t> g_pieces;
void record_piece(uint32_t us) { g_pieces.push_back(us); }

TEST(OsSleep, NoSinglePieceIsLongerThanOneSecond) {
  VyrCore_HostSetSleeper(record_piece);
  struct Case {
    bool in_us;
    uint32_t amount;
    std::vector<uint32_t> pieces;
  };
  // clang-format off
  const Case cases[] = {
      {false, 2500, {500000, 1000000, 1000000}},
      {false, 999, {999000}},
      {false, 1000, {0, 1000000}},
      {true, 2500000, {500000, 1000000, 1000000}},
      {true, 150, {150}},
  };
  // clang-format on
  for (const Case& c : cases) {
    g_pieces.clear();
    EXPECT_EQ(c.in_us ? VyrCore_SleepUs(c.amount) : VyrCore_Sleep(c.amount), 0);
    EXPECT_EQ(g_pieces, c.pieces) << c.amount;
  }
  VyrCore_HostSetSleeper(nullptr);
  auto start = std::chrono::steady_clock::now();
  VyrCore_Sleep(3);
  EXPECT_GE(std::chrono::steady_clock::now() - start, 3ms);
}

}  // namespace
