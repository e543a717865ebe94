// The chip models' real-time driver: its start, its period and the step's own waits, sleeps until woken and the
// wakes that end them (from this process or a forked one, at once or by a moment), stops twice, before a start,
// while a step runs, from the step itself and from a destructor, and a forked process that sees the driver started
// but neither stops nor joins its thread.
#include "platform/chip/models/system/realtime_driver.h"

#include <gtest/gtest.h>

#include <pthread.h>
#include <sys/mman.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <atomic>
#include <cstdint>
#include <new>
#include <thread>
#include <vector>

#include "platform/testing/wait.h"
#include "platform/testing/child.h"

namespace {

using chip::RealtimeDriver;

constexpr uint64_t kMs = 1000000;

uint64_t mono_ns() {
  timespec ts{};
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return static_cast<uint64_t>(ts.tv_sec) * 1000000000ull + static_cast<uint64_t>(ts.tv_nsec);
}

using vyrtest::eventually;

// What a test's step saw: the moments of its steps, the period it was given; it answers `answer` (or the period
// when that is kPeriod) and, at step `stop_at`, asks its own driver to stop or answers kDone.
struct Steps {
  static constexpr uint64_t kPeriod = UINT64_MAX - 7;  // none of the driver's own answers
  std::atomic<int> count{0};
  std::atomic<uint64_t> period_seen{0};
  uint64_t answer = kPeriod;
  int stop_at = 0;  // the step that calls its driver's stop (0: none)
  int done_at = 0;  // the step that answers kDone (0: none)
  int max_moments = 64;
  uint64_t moments[64] = {};
  RealtimeDriver* driver = nullptr;
};

uint64_t record_step(void* context, uint64_t period_ns) {
  Steps* s = static_cast<Steps*>(context);
  const int n = s->count.load() + 1;
  if (n <= s->max_moments) s->moments[n - 1] = mono_ns();
  s->period_seen = period_ns;
  s->count = n;
  if (n == s->stop_at) s->driver->stop();
  if (n == s->done_at) return RealtimeDriver::kDone;
  return s->answer == Steps::kPeriod ? period_ns : s->answer;
}

TEST(RealtimeDriver, StartsOnceInThisProcessAndRunsItsStepUntilStopped) {
  RealtimeDriver d;
  Steps s;
  EXPECT_FALSE(d.started());
  EXPECT_FALSE(d.ours());
  EXPECT_EQ(d.process(), 0);
  ASSERT_TRUE(d.start(kMs, record_step, &s));
  EXPECT_TRUE(d.started());
  EXPECT_TRUE(d.ours());
  EXPECT_EQ(d.process(), getpid());
  EXPECT_EQ(d.period_ns(), kMs);
  EXPECT_FALSE(d.start(kMs, record_step, &s)) << "one thread at a time";
  ASSERT_TRUE(eventually([&] { return s.count.load() >= 3; }));
  EXPECT_EQ(s.period_seen.load(), kMs) << "each step is given the period";
  d.stop();
  EXPECT_FALSE(d.started());
  EXPECT_FALSE(d.ours());
  EXPECT_EQ(d.process(), 0);
  EXPECT_TRUE(d.stopping());
  const int after_stop = s.count.load();
  // The thread is joined: nothing runs the step any more, and a new start runs it again.
  ASSERT_TRUE(d.start(kMs, record_step, &s));
  EXPECT_FALSE(d.stopping());
  ASSERT_TRUE(eventually([&] { return s.count.load() > after_stop; }));
  d.stop();
}

TEST(RealtimeDriver, RefusesAStartWithoutAStep) {
  RealtimeDriver d;
  EXPECT_FALSE(d.start(kMs, nullptr, nullptr));
  EXPECT_FALSE(d.started());
  d.stop();
}

// The wait between two steps is what the step answers: the period, a shorter wait, or none at all (a step that
// answers less than a long period never waits that period).
TEST(RealtimeDriver, WaitsWhatTheStepAnswersBeforeTheNextStep) {
  struct Case {
    uint64_t period_ns;
    uint64_t answer;
    int steps;
    uint64_t min_gap_ns;
  };
  // clang-format off
  const Case cases[] = {
      {20 * kMs,   Steps::kPeriod, 4,  20 * kMs},  // the period
      {1500 * kMs, 5 * kMs,        4,  5 * kMs},   // a shorter wait the step asks for
      {1500 * kMs, 0,              40, 0},         // at once
  };
  // clang-format on
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "period " << c.period_ns << " answer " << c.answer);
    RealtimeDriver d;
    Steps s;
    s.answer = c.answer;
    ASSERT_TRUE(d.start(c.period_ns, record_step, &s));
    ASSERT_TRUE(eventually([&] { return s.count.load() >= c.steps; }));
    d.stop();
    for (int i = 1; i < c.steps; ++i) EXPECT_GE(s.moments[i] - s.moments[i - 1], c.min_gap_ns) << "step " << i;
    if (c.answer != Steps::kPeriod) {
      EXPECT_LT(s.moments[c.steps - 1] - s.moments[0], c.period_ns) << "a step waited the period";
    }
  }
}

TEST(RealtimeDriver, StopsTwiceAndBeforeAnyStart) {
  RealtimeDriver d;
  d.stop();
  d.stop();
  EXPECT_FALSE(d.started());
  Steps s;
  ASSERT_TRUE(d.start(kMs, record_step, &s));
  ASSERT_TRUE(eventually([&] { return s.count.load() >= 1; }));
  d.stop();
  const int after = s.count.load();
  d.stop();
  EXPECT_FALSE(d.started());
  EXPECT_EQ(s.count.load(), after);
}

// A stop waits for the step that runs: the step sees the stop asked, and the stop returns only after the step
// has returned and the thread has ended.
struct HeldStep {
  RealtimeDriver* driver = nullptr;
  std::atomic<int> in_step{0};
  std::atomic<int> saw_stop{0};
  std::atomic<int> stop_returned{0};
  std::atomic<int> stop_returned_before_step_end{-1};
  std::atomic<int> step_ended{0};
};

uint64_t held_step(void* context, uint64_t period_ns) {
  HeldStep* h = static_cast<HeldStep*>(context);
  h->in_step = 1;
  h->saw_stop = eventually([h] { return h->driver->stopping(); }) ? 1 : 0;
  h->stop_returned_before_step_end = h->stop_returned.load();
  h->step_ended = 1;
  return period_ns;
}

TEST(RealtimeDriver, AStopWaitsForTheStepThatRuns) {
  RealtimeDriver d;
  HeldStep h;
  h.driver = &d;
  ASSERT_TRUE(d.start(kMs, held_step, &h));
  ASSERT_TRUE(eventually([&] { return h.in_step.load() == 1; }));
  std::thread stopper([&] {
    d.stop();
    h.stop_returned = 1;
  });
  stopper.join();
  EXPECT_EQ(h.saw_stop.load(), 1);
  EXPECT_EQ(h.stop_returned_before_step_end.load(), 0) << "the stop returned while its step ran";
  EXPECT_EQ(h.step_ended.load(), 1);
  EXPECT_FALSE(d.started());
}

// A step that stops its own driver only asks: its thread ends once the step returns (no further step), and the
// record keeps the thread until the owner's stop joins it. A step that answers kDone ends it the same way.
TEST(RealtimeDriver, AStepEndsItsOwnThreadByStopOrByDone) {
  for (const bool by_stop : {true, false}) {
    SCOPED_TRACE(by_stop ? "the step's stop" : "the step's kDone");
    RealtimeDriver d;
    Steps s;
    s.driver = &d;
    (by_stop ? s.stop_at : s.done_at) = 3;
    ASSERT_TRUE(d.start(kMs, record_step, &s));
    ASSERT_TRUE(eventually([&] { return s.count.load() >= 3; }));
    EXPECT_TRUE(d.started()) << "the record keeps the thread for its owner's join";
    EXPECT_EQ(d.stopping(), by_stop);
    d.stop();
    EXPECT_EQ(s.count.load(), 3);
    EXPECT_FALSE(d.started());
  }
}

// An owner that stops its driver in its destructor: the thread is joined before the step's context goes (the
// sanitizer would see a step that ran on in freed memory).
struct Owner {
  Steps steps;
  RealtimeDriver driver;
  ~Owner() { driver.stop(); }
};

TEST(RealtimeDriver, AnOwnersDestructorStopsIt) {
  auto* o = new Owner;
  ASSERT_TRUE(o->driver.start(kMs, record_step, &o->steps));
  ASSERT_TRUE(eventually([&] { return o->steps.count.load() >= 2; }));
  delete o;
  // Stopped once already by its owner: a second owner that never started stops nothing.
  Owner idle;
}

// The record in memory shared with a forked process, as the models' globals are: the child sees the driver
// started by its parent but neither stops nor joins its thread, which goes on in the parent.
TEST(RealtimeDriver, AForkedProcessSeesTheDriverButLeavesItsThreadAlone) {
  struct Shared {
    RealtimeDriver driver;
    Steps steps;
  };
  void* mem = mmap(nullptr, sizeof(Shared), PROT_READ | PROT_WRITE, MAP_SHARED | MAP_ANONYMOUS, -1, 0);
  ASSERT_NE(mem, MAP_FAILED);
  auto* shared = new (mem) Shared;
  RealtimeDriver* d = &shared->driver;
  Steps* s = &shared->steps;
  ASSERT_TRUE(d->start(kMs, record_step, s));
  ASSERT_TRUE(eventually([&] { return s->count.load() >= 1; }));
  const pid_t parent = getpid();
  const pid_t child = vyrtest::start_child([&]() -> int {
    int fault = 0;
    if (!d->started() || d->ours() || d->process() != parent) fault |= 1;
    d->stop();
    d->stop();
    if (!d->started() || d->stopping() || d->process() != parent) fault |= 2;
    if (d->start(kMs, record_step, s)) fault |= 4;
    _exit(fault);
  });
  ASSERT_GE(child, 0);
  int status = vyrtest::wait_child_status(child);
  ASSERT_NE(status, -1);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0) << "1: not seen as the parent's, 2: stopped there, 4: started there";
  EXPECT_FALSE(d->stopping());
  const int seen = s->count.load();
  EXPECT_TRUE(eventually([&] { return s->count.load() > seen; })) << "the parent's thread goes on";
  d->stop();
  EXPECT_FALSE(d->started());
  shared->~Shared();
  munmap(mem, sizeof(Shared));
}

// A step with no event sleeps until a wake: none comes by itself, a wake runs the next step at once, and a stop
// ends the sleep.
TEST(RealtimeDriver, AStepWithoutAnEventSleepsUntilWoken) {
  RealtimeDriver d;
  Steps s;
  s.answer = RealtimeDriver::kUntilWoken;
  ASSERT_TRUE(d.start(kMs, record_step, &s));
  ASSERT_TRUE(eventually([&] { return d.asleep_until() == UINT64_MAX; }));
  EXPECT_EQ(s.count.load(), 1) << "a step ran without a wake";
  for (int n = 2; n <= 4; ++n) {
    d.wake();
    ASSERT_TRUE(eventually([&] { return s.count.load() == n && d.asleep_until() == UINT64_MAX; })) << n;
  }
  d.stop();
  EXPECT_FALSE(d.started());
  EXPECT_EQ(s.count.load(), 4);
}

// A wake by a moment ends a sleep that would last past it, and leaves one that ends sooner alone.
TEST(RealtimeDriver, AWakeByAMomentEndsOnlyALongerSleep) {
  constexpr uint64_t kHour = 3600ull * 1000 * kMs;
  RealtimeDriver d;
  Steps s;
  s.answer = kHour;
  ASSERT_TRUE(d.start(kMs, record_step, &s));
  ASSERT_TRUE(eventually([&] { return d.asleep_until() != 0; }));
  const uint64_t until = d.asleep_until();
  EXPECT_NE(until, UINT64_MAX);
  d.wake_by(until);
  d.wake_by(until + kHour);
  EXPECT_EQ(d.asleep_until(), until) << "a wake by a later moment ended the sleep";
  EXPECT_EQ(s.count.load(), 1);
  d.wake_by(until - kHour / 2);
  ASSERT_TRUE(eventually([&] { return s.count.load() == 2 && d.asleep_until() != 0; }));
  EXPECT_GT(d.asleep_until(), until) << "the second step's sleep";
  d.stop();
}

// A wake that comes while a step runs is not lost: the step runs again at once, though it answered that it has no
// event (what it looked at may have changed after it looked).
struct WokenInStep {
  RealtimeDriver* driver = nullptr;
  std::atomic<int> count{0};
  std::atomic<int> release{0};
};

uint64_t step_held_for_a_wake(void* context, uint64_t) {
  WokenInStep* w = static_cast<WokenInStep*>(context);
  if (++w->count == 1) eventually([w] { return w->release.load() == 1; });
  return RealtimeDriver::kUntilWoken;
}

TEST(RealtimeDriver, AWakeWhileAStepRunsRunsTheStepAgain) {
  RealtimeDriver d;
  WokenInStep w;
  w.driver = &d;
  ASSERT_TRUE(d.start(kMs, step_held_for_a_wake, &w));
  ASSERT_TRUE(eventually([&] { return w.count.load() == 1; }));
  EXPECT_EQ(d.asleep_until(), 0u) << "a step runs";
  d.wake();
  w.release = 1;
  ASSERT_TRUE(eventually([&] { return w.count.load() == 2 && d.asleep_until() == UINT64_MAX; }));
  d.stop();
  EXPECT_EQ(w.count.load(), 2);
}

// A forked process wakes the thread its parent started, through the record they share.
TEST(RealtimeDriver, AForkedProcessWakesTheParentsThread) {
  struct Shared {
    RealtimeDriver driver;
    Steps steps;
  };
  void* mem = mmap(nullptr, sizeof(Shared), PROT_READ | PROT_WRITE, MAP_SHARED | MAP_ANONYMOUS, -1, 0);
  ASSERT_NE(mem, MAP_FAILED);
  auto* shared = new (mem) Shared;
  shared->steps.answer = RealtimeDriver::kUntilWoken;
  ASSERT_TRUE(shared->driver.start(kMs, record_step, &shared->steps));
  ASSERT_TRUE(eventually([&] { return shared->driver.asleep_until() == UINT64_MAX; }));
  const pid_t child = vyrtest::start_child([&]() -> int {
    shared->driver.wake();
    _exit(0);
  });
  ASSERT_GE(child, 0);
  int status = vyrtest::wait_child_status(child);
  ASSERT_NE(status, -1);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_TRUE(eventually([&] { return shared->steps.count.load() == 2; })) << "the child's wake";
  shared->driver.stop();
  shared->~Shared();
  munmap(mem, sizeof(Shared));
}

// The thread bears the name it was started with, for the host's tools.
struct NameSeen {
  std::atomic<int> seen{0};
  char name[16] = {};
};

uint64_t record_name(void* context, uint64_t) {
  NameSeen* n = static_cast<NameSeen*>(context);
  pthread_getname_np(pthread_self(), n->name, sizeof n->name);
  n->seen = 1;
  return RealtimeDriver::kUntilWoken;
}

TEST(RealtimeDriver, TheThreadBearsItsName) {
  RealtimeDriver d;
  NameSeen n;
  ASSERT_TRUE(d.start(kMs, record_name, &n, "chip-test-name"));
  ASSERT_TRUE(eventually([&] { return n.seen.load() == 1; }));
  d.stop();
  EXPECT_STREQ(n.name, "chip-test-name");
}

TEST(RealtimeDriver, TheWaitForAnEventIsTheTimeUntilIt) {
  struct Case {
    uint64_t next, now, wait;
  };
  // clang-format off
  const Case cases[] = {
      {UINT64_MAX, 100, RealtimeDriver::kUntilWoken},  // no event
      {50,         100, 0},                            // past
      {100,        100, 0},                            // now
      {400,        100, 300},
      {UINT64_MAX - 2, 0, UINT64_MAX - 2},             // far away, yet a moment
  };
  // clang-format on
  for (const Case& c : cases) EXPECT_EQ(chip::wait_for_event(c.next, c.now), c.wait) << c.next;
}

TEST(RealtimeDriver, WaitBeforeTheNextMomentIsAtMostThePeriod) {
  struct Case {
    uint64_t next, now, period, wait;
  };
  // clang-format off
  const Case cases[] = {
      {UINT64_MAX, 100, 1000, 1000},  // no moment: the period
      {50,         100, 1000, 1000},  // past
      {100,        100, 1000, 1000},  // now
      {400,        100, 1000, 300},   // sooner than a period
      {1100,       100, 1000, 1000},  // exactly a period away
      {5000,       100, 1000, 1000},  // further
  };
  // clang-format on
  for (const Case& c : cases) EXPECT_EQ(chip::wait_before(c.next, c.now, c.period), c.wait) << c.next;
}

}  // namespace
