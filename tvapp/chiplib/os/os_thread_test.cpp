// Threads: priority codes, per-thread suspend and resume, deletion.
#include "tvapp/chiplib/os/os_thread.h"

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "platform/shared/shared.h"
#include "platform/testing/wait.h"

namespace {

using namespace std::chrono_literals;

using vyrtest::eventually;

struct Gate {
  std::atomic<bool> release{false};
  std::atomic<bool> entered{false};
  std::atomic<bool> done{false};
  std::atomic<int> reported{-1};
  std::atomic<uint32_t> child_code{0};
  std::atomic<void*> child{nullptr};
};

void wait_for_release(void* p) {
  Gate* g = static_cast<Gate*>(p);
  while (!g->release.load()) std::this_thread::sleep_for(200us);
  g->done = true;
}

struct CodeCase {
  uint32_t code;
  int priority;
};

TEST(OsThread, EachPriorityCodeIsRecordedAsItsPriority) {
  // clang-format off
  const CodeCase cases[] = {{1, 1},       {5, 5},        {99, 99},     {0x10000, 90}, {0x100000, 70},
                            {0x400000, 40}, {0x800000, 20}, {0xFF0000, 1}, {0x2000000, 99}};
  // clang-format on
  ASSERT_FALSE(VyrCore_HostRealTimeScheduling()) << "real-time scheduling is off by default";
  for (const CodeCase& c : cases) {
    Gate g;
    VyrCore_TaskId id = VyrCore_TaskCreate(wait_for_release, &g, c.code);
    ASSERT_NE(id, nullptr);
    int prio = -1;
    EXPECT_EQ(VyrCore_HostTaskPriority(id, &prio), 0) << std::hex << c.code;
    EXPECT_EQ(prio, c.priority) << std::hex << c.code;
    g.release = true;
    EXPECT_EQ(VyrCore_TaskDelete(id), 0);
  }
}

struct HostNiceGate {
  std::atomic<pid_t> host_tid{0};
  std::atomic<bool> release{false};
};

void note_host_tid(void* p) {
  HostNiceGate* g = static_cast<HostNiceGate*>(p);
  g->host_tid = gettid();
  while (!g->release.load()) std::this_thread::sleep_for(200us);
}

int host_nice_of(pid_t tid) { return getpriority(PRIO_PROCESS, static_cast<id_t>(tid)); }

// With real-time scheduling off, the host's scheduler orders the tasks by
// nice values: 0 for the lowest priority, one step higher per 11 priority
// steps, -9 at the top (still after the machine's own threads at -10), from
// the creation on and after a later change.
TEST(OsThread, EachPriorityGetsItsHostNiceWithoutRealTimeScheduling) {
  // clang-format off
  const CodeCase cases[] = {{0x2000000, -9}, {0x10000, -8}, {0x100000, -6}, {0x400000, -3}, {0x800000, -1},
                            {0xFF0000, 0},   {10, 0},       {11, -1},       {55, -5},       {98, -8}};
  // clang-format on
  ASSERT_FALSE(VyrCore_HostRealTimeScheduling());
  for (const CodeCase& c : cases) {
    HostNiceGate g;
    VyrCore_TaskId id = VyrCore_TaskCreate(note_host_tid, &g, c.code);
    ASSERT_NE(id, nullptr);
    ASSERT_TRUE(eventually([&] { return g.host_tid.load() != 0; }));
    if (hs::host_refused_nice()) {
      g.release = true;
      VyrCore_TaskDelete(id);
      GTEST_SKIP() << "this host refuses raised priorities";
    }
    EXPECT_EQ(host_nice_of(g.host_tid), c.priority) << std::hex << c.code;
    EXPECT_EQ(VyrCore_TaskSetPriority(id, VYRCORE_PRIO_70), 0);
    EXPECT_EQ(host_nice_of(g.host_tid), -6) << "changed after " << std::hex << c.code;
    g.release = true;
    EXPECT_EQ(VyrCore_TaskDelete(id), 0);
  }
}

TEST(OsThread, PrioritiesOutsideTheFifoRangeAreRefusedButTheThreadRuns) {
  for (uint32_t code : {0u, 255u}) {
    Gate g;
    VyrCore_TaskId id = VyrCore_TaskCreate(wait_for_release, &g, code);
    ASSERT_NE(id, nullptr) << code;
    int prio = -1;
    EXPECT_EQ(VyrCore_HostTaskPriority(id, &prio), 2) << "nothing recorded for " << code;
    EXPECT_EQ(VyrCore_TaskSetPriority(id, code), 2) << code;
    EXPECT_EQ(VyrCore_TaskPriorityOfCode(code), static_cast<int>(code)) << "not clamped";
    g.release = true;
    EXPECT_TRUE(eventually([&] { return g.done.load(); }));
    VyrCore_TaskDelete(id);
  }
}

// A thread at priority 70 creates one with the creator's code.
void creator(void* p) {
  Gate* g = static_cast<Gate*>(p);
  VyrCore_TaskSetPriority(nullptr, VYRCORE_PRIO_70);
  g->reported = VyrCore_TaskPriorityOfCode(g->child_code.load());
  g->child = VyrCore_TaskCreate(wait_for_release, g, g->child_code.load());
}

TEST(OsThread, CodesOutsideTheTableTakeTheCreatorsPriority) {
  for (uint32_t code : {VYRCORE_PRIO_CREATOR, 0x12345678u}) {
    Gate g;
    g.child_code = code;
    VyrCore_TaskId parent = VyrCore_TaskCreate(creator, &g, VYRCORE_PRIO_40);
    ASSERT_TRUE(eventually([&] { return g.child.load() != nullptr; }));
    EXPECT_EQ(g.reported.load(), 70);
    int prio = -1;
    EXPECT_EQ(VyrCore_HostTaskPriority(g.child.load(), &prio), 0);
    EXPECT_EQ(prio, 70);
    g.release = true;
    VyrCore_TaskDelete(g.child.load());
    VyrCore_TaskDelete(parent);
  }
}

struct Counter {
  std::atomic<bool> stop{false};
  std::atomic<uint64_t> count{0};
};

void count_up(void* p) {
  Counter* c = static_cast<Counter*>(p);
  while (!c->stop.load()) {
    c->count.fetch_add(1);
    std::this_thread::sleep_for(50us);  // the count's pace
  }
}

bool advances(const Counter& c) {
  uint64_t before = c.count.load();
  return eventually([&] { return c.count.load() > before + 3; });
}

TEST(OsThread, SuspendPausesThatThreadAloneAndResumeLetsItGoOn) {
  Counter a, b;
  VyrCore_TaskId ta = VyrCore_TaskCreate(count_up, &a, VYRCORE_PRIO_40);
  VyrCore_TaskId tb = VyrCore_TaskCreate(count_up, &b, VYRCORE_PRIO_40);
  ASSERT_TRUE(advances(a));
  ASSERT_EQ(VyrCore_TaskSuspend(ta), 0);
  EXPECT_TRUE(VyrCore_HostTaskPaused(ta));
  uint64_t frozen = a.count.load();
  EXPECT_TRUE(advances(b)) << "the other thread keeps running";
  std::this_thread::sleep_for(20ms);  // the caller keeps running too
  EXPECT_EQ(a.count.load(), frozen);
  EXPECT_EQ(VyrCore_TaskSuspend(ta), 0) << "a second suspend changes nothing";
  ASSERT_EQ(VyrCore_TaskResume(ta), 0);
  EXPECT_FALSE(VyrCore_HostTaskPaused(ta));
  EXPECT_TRUE(advances(a));
  a.stop = b.stop = true;
  VyrCore_TaskDelete(ta);
  VyrCore_TaskDelete(tb);
}

void suspend_self(void* p) {
  Gate* g = static_cast<Gate*>(p);
  g->reported = VyrCore_TaskSuspend(nullptr);
  g->done = true;
}

TEST(OsThread, AThreadCanSuspendItselfUntilResumed) {
  Gate g;
  VyrCore_TaskId id = VyrCore_TaskCreate(suspend_self, &g, VYRCORE_PRIO_40);
  ASSERT_TRUE(eventually([&] { return VyrCore_HostTaskPaused(id); }));
  std::this_thread::sleep_for(5ms);  // time for a thread that wrongly runs on to end
  EXPECT_FALSE(g.done.load());
  ASSERT_EQ(VyrCore_TaskResume(id), 0);
  ASSERT_TRUE(eventually([&] { return g.done.load(); }));
  EXPECT_EQ(g.reported.load(), 0);
  VyrCore_TaskDelete(id);
}

// Stands for a thread inside a driver call until released.
void in_driver(void* p) {
  Gate* g = static_cast<Gate*>(p);
  Os_TaskEnterDriver();
  g->entered = true;
  while (!g->release.load()) std::this_thread::sleep_for(100us);
  Os_TaskLeaveDriver();
  g->done = true;
}

TEST(OsThread, ASuspendDuringADriverCallTakesEffectWhenTheCallReturns) {
  Gate g;
  VyrCore_TaskId id = VyrCore_TaskCreate(in_driver, &g, VYRCORE_PRIO_40);
  ASSERT_TRUE(eventually([&] { return g.entered.load(); })) << "inside the driver call";
  ASSERT_EQ(VyrCore_TaskSuspend(id), 0);
  EXPECT_FALSE(VyrCore_HostTaskPaused(id)) << "not inside the driver";
  g.release = true;
  ASSERT_TRUE(eventually([&] { return VyrCore_HostTaskPaused(id); }));
  std::this_thread::sleep_for(5ms);  // time for a thread that wrongly runs on to end
  EXPECT_FALSE(g.done.load());
  VyrCore_TaskResume(id);
  EXPECT_TRUE(eventually([&] { return g.done.load(); }));
  VyrCore_TaskDelete(id);
}

void delete_self(void* p) {
  Gate* g = static_cast<Gate*>(p);
  VyrCore_TaskSetPriority(nullptr, 33);
  g->child = VyrCore_TaskIsCaller(nullptr) ? p : nullptr;
  VyrCore_TaskDelete(nullptr);
  g->done = true;  // never reached
}

TEST(OsThread, DeletingTheCallingThreadDoesNotReturn) {
  Gate g;
  VyrCore_TaskId id = VyrCore_TaskCreate(delete_self, &g, VYRCORE_PRIO_40);
  ASSERT_NE(id, nullptr);
  int prio = 0;
  // The thread's record goes when it has ended.
  ASSERT_TRUE(eventually([&] { return g.child.load() && VyrCore_HostTaskPriority(id, &prio) == 2; }));
  std::this_thread::sleep_for(2ms);  // time for a delete that wrongly returns to come back
  EXPECT_FALSE(g.done.load());
}

TEST(OsThread, DeletingAnotherThreadCancelsItEvenWhenPaused) {
  Counter a;
  VyrCore_TaskId id = VyrCore_TaskCreate(count_up, &a, VYRCORE_PRIO_40);
  ASSERT_TRUE(advances(a));
  ASSERT_EQ(VyrCore_TaskSuspend(id), 0);
  EXPECT_EQ(VyrCore_TaskDelete(id), 0);
  uint64_t after = a.count.load();
  std::this_thread::sleep_for(5ms);  // time for a thread that wrongly lives on to count
  EXPECT_EQ(a.count.load(), after) << "the thread is gone";
}

// A join never cancels: it lets a paused thread go on and waits until it
// has ended on its own.
TEST(OsThread, AJoinWaitsForTheThreadToEndOnItsOwnEvenWhenPaused) {
  Gate g;
  VyrCore_TaskId id = VyrCore_TaskCreate(wait_for_release, &g, VYRCORE_PRIO_40);
  ASSERT_NE(id, nullptr);
  ASSERT_EQ(VyrCore_TaskSuspend(id), 0);
  ASSERT_TRUE(eventually([&] { return VyrCore_HostTaskPaused(id); }));
  g.release = true;
  EXPECT_EQ(Os_TaskJoin(id), 0);
  EXPECT_TRUE(g.done.load()) << "the thread ran to its end";
  int prio = 0;
  EXPECT_EQ(VyrCore_HostTaskPriority(id, &prio), 2) << "its record is given back";
  EXPECT_EQ(Os_TaskJoin(nullptr), 2) << "the caller cannot wait for itself";
}

TEST(OsThread, GetIdNamesTheCallingThread) {
  struct Ids {
    std::atomic<void*> own{nullptr};
  } ids;
  VyrCore_TaskId id = VyrCore_TaskCreate(
      [](void* p) {
        VyrCore_TaskId me = nullptr;
        VyrCore_TaskGetId(&me);
        static_cast<Ids*>(p)->own = me;
      },
      &ids, VYRCORE_PRIO_40);
  ASSERT_TRUE(eventually([&] { return ids.own.load() != nullptr; }));
  EXPECT_EQ(ids.own.load(), id);
  EXPECT_FALSE(VyrCore_TaskIsCaller(id));
  EXPECT_EQ(VyrCore_TaskGetId(nullptr), 2);
  VyrCore_TaskDelete(id);
}

}  // namespace

namespace {

void hold_until_released(void* p) {
  auto* release = static_cast<std::atomic<bool>*>(p);
  while (!release->load()) std::this_thread::sleep_for(200us);
}

}  // namespace

TEST(OsThread, TheTaskTableKnowsALiveThreadByItsEntryUntilItHasEnded) {
  std::atomic<bool> release_a{false}, release_b{false};
  VyrCore_TaskId a = VyrCore_TaskCreate(hold_until_released, &release_a, VYRCORE_PRIO_40);
  VyrCore_TaskId b = VyrCore_TaskCreate(hold_until_released, &release_b, VYRCORE_PRIO_40);
  ASSERT_TRUE(a && b);
  EXPECT_EQ(VyrCore_HostTaskEntry(a), &hold_until_released);
  EXPECT_EQ(VyrCore_HostTaskCount(hold_until_released), 2);
  EXPECT_EQ(VyrCore_HostTaskEntry(nullptr), nullptr) << "the caller was not created here";
  EXPECT_EQ(VyrCore_HostTaskCount(nullptr), 0);

  // Deleted: gone from the table when the deletion returns.
  EXPECT_EQ(VyrCore_TaskDelete(a), 0);
  EXPECT_EQ(VyrCore_HostTaskCount(hold_until_released), 1);
  // Returned by itself: gone once it has ended.
  release_b = true;
  EXPECT_TRUE(vyrtest::wait_until([&] { return VyrCore_HostTaskCount(hold_until_released) == 0; },
                                  "the released thread's end"));
  EXPECT_EQ(VyrCore_HostTaskEntry(b), nullptr);
  VyrCore_TaskDelete(b);
}
