// The tests' one wait: an event another thread brings about is seen, a
// bound shorter than the wait bound is raised to it, and a wait that times
// out says what it waited for and what it saw last; a loop's wall bound; a
// wait on a clock another thread moves, bounded in that clock's time and
// ended by a clock that stands still.
#include "platform/testing/wait.h"

#include <poll.h>
#include <stdlib.h>
#include <unistd.h>

#include <atomic>
#include <string>
#include <thread>

#include <gtest/gtest.h>

namespace {

TEST(Wait, AnEventAnotherThreadBringsAboutIsSeen) {
  std::atomic<int> step{0};
  std::thread t([&] {
    while (step.load() == 0) std::this_thread::yield();
    step = 2;
  });
  step = 1;
  EXPECT_TRUE(vyrtest::wait_until([&] { return step.load() == 2; }, "the thread's step"));
  t.join();
}

TEST(Wait, AShortBoundIsTheWaitBoundAndATimedOutWaitSaysWhatItSaw) {
  ASSERT_EQ(::setenv("VYR_WAIT_SECONDS", "1", 1), 0);
  const long long start = vyrtest::wait_clock_ns();
  testing::internal::CaptureStderr();
  // 10 ms asked: the bound of a second holds.
  const bool seen =
      vyrtest::wait_until([] { return false; }, "a flag nobody sets", [] { return std::string("0"); }, 10);
  const std::string said = testing::internal::GetCapturedStderr();
  const long long waited_ms = (vyrtest::wait_clock_ns() - start) / 1000000;
  ::unsetenv("VYR_WAIT_SECONDS");
  EXPECT_FALSE(seen);
  EXPECT_GE(waited_ms, 1000);
  EXPECT_NE(said.find("wait_test.cpp:"), std::string::npos) << said;
  EXPECT_NE(said.find("waited 1 s for a flag nobody sets"), std::string::npos) << said;
  EXPECT_NE(said.find("last seen: 0"), std::string::npos) << said;
  // A wait long by nature keeps its own, longer bound.
  ASSERT_EQ(::setenv("VYR_WAIT_SECONDS", "1", 1), 0);
  const long long again = vyrtest::wait_clock_ns();
  testing::internal::CaptureStderr();
  EXPECT_FALSE(vyrtest::eventually([] { return false; }, 1500));
  testing::internal::GetCapturedStderr();
  ::unsetenv("VYR_WAIT_SECONDS");
  EXPECT_GE((vyrtest::wait_clock_ns() - again) / 1000000, 1500);
  EXPECT_EQ(vyrtest::wait_bound_seconds(), 120);
}

TEST(Wait, ALoopsWallBoundPassesOnceTheWaitBoundHasGoneAndSaysSoOnce) {
  ASSERT_EQ(::setenv("VYR_WAIT_SECONDS", "1", 1), 0);
  const long long start = vyrtest::wait_clock_ns();
  testing::internal::CaptureStderr();
  vyrtest::WallBound bound("the loop's step", 10);
  EXPECT_FALSE(bound.passed());
  int steps = 0;
  while (!bound.passed()) ++steps;
  EXPECT_TRUE(bound.passed());
  EXPECT_TRUE(bound.over());
  const std::string said = testing::internal::GetCapturedStderr();
  ::unsetenv("VYR_WAIT_SECONDS");
  EXPECT_GE((vyrtest::wait_clock_ns() - start) / 1000000, 1000);
  EXPECT_GT(steps, 0);
  EXPECT_NE(said.find("wait_test.cpp:"), std::string::npos) << said;
  EXPECT_NE(said.find("waited 1 s for the loop's step"), std::string::npos) << said;
  EXPECT_EQ(said.find("never came"), said.rfind("never came")) << "said once: " << said;
}

TEST(Wait, AWaitOnAClockAnotherThreadMovesIsBoundedInThatClocksTime) {
  std::atomic<unsigned long long> clock{0};
  std::atomic<bool> pumping{true};
  std::thread pump([&] {
    while (pumping.load()) {
      clock += 1000000;
      std::this_thread::yield();
    }
  });
  const auto now = [&] { return clock.load(); };
  // The event at 50 ms of the clock, well within its bound of a second.
  EXPECT_TRUE(vyrtest::wait_on_clock([&] { return clock.load() >= 50000000; }, "50 ms", now, 1000000000));
  // A condition that never holds ends as soon as the clock has moved past the bound, long before the wall bound.
  const long long start = vyrtest::wait_clock_ns();
  testing::internal::CaptureStderr();
  EXPECT_FALSE(vyrtest::wait_on_clock([] { return false; }, "a flag nobody sets", now, 200000000));
  const std::string said = testing::internal::GetCapturedStderr();
  EXPECT_LT((vyrtest::wait_clock_ns() - start) / 1000000000, vyrtest::wait_bound_seconds());
  EXPECT_NE(said.find("waited 200 ms of its clock for a flag nobody sets"), std::string::npos) << said;
  pumping = false;
  pump.join();
}

TEST(Wait, AWaitOnAClockThatStandsStillEndsAfterTheWaitBound) {
  ASSERT_EQ(::setenv("VYR_WAIT_SECONDS", "1", 1), 0);
  const long long start = vyrtest::wait_clock_ns();
  testing::internal::CaptureStderr();
  EXPECT_FALSE(vyrtest::wait_on_clock([] { return false; }, "a pump nobody runs", [] { return 7ull; }, 1000000));
  const std::string said = testing::internal::GetCapturedStderr();
  ::unsetenv("VYR_WAIT_SECONDS");
  EXPECT_GE((vyrtest::wait_clock_ns() - start) / 1000000, 1000);
  EXPECT_NE(said.find("waited 1 s for a pump nobody runs"), std::string::npos) << said;
  EXPECT_NE(said.find("its clock stood still at 7 ns"), std::string::npos) << said;
}

TEST(Wait, ADescriptorIsWaitedForUntilItIsReady) {
  int p[2];
  ASSERT_EQ(::pipe(p), 0);
  std::thread writer([&] { EXPECT_EQ(::write(p[1], "x", 1), 1); });
  EXPECT_TRUE(vyrtest::wait_ready(p[0], POLLIN, "the writer's byte"));
  writer.join();
  char c = 0;
  EXPECT_EQ(::read(p[0], &c, 1), 1);
  EXPECT_EQ(c, 'x');
  // Nothing more comes: the wait ends with the bound and says so.
  ASSERT_EQ(::setenv("VYR_WAIT_SECONDS", "1", 1), 0);
  testing::internal::CaptureStderr();
  EXPECT_FALSE(vyrtest::wait_ready(p[0], POLLIN, "a second byte"));
  const std::string said = testing::internal::GetCapturedStderr();
  ::unsetenv("VYR_WAIT_SECONDS");
  EXPECT_NE(said.find("waited 1 s for a second byte"), std::string::npos) << said;
  ::close(p[1]);
  EXPECT_TRUE(vyrtest::wait_ready(p[0], POLLIN, "the writer's end")) << "a hang-up is an answer too";
  ::close(p[0]);
}

}  // namespace
