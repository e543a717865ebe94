// The tests' one wait: an event another thread brings about is seen, a
// bound shorter than the wait bound is raised to it, and a wait that times
// out says what it waited for and what it saw last.
#include "platform/testing/wait.h"

#include <stdlib.h>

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

}  // namespace
