// The chip library's sleeps on the board clock (its sleeper hook set to
// the board's): on the manual clock a sleep ends when the test has moved
// the clock by its length, however it is cut into pieces.
#include <atomic>
#include <chrono>
#include <thread>

#include <gtest/gtest.h>

#include "hwaccess/testing/test_machine.h"
#include "platform/board/board_clock.h"
#include "platform/clock/clock.h"
#include "tvapp/chiplib/os/os_sync.h"

namespace {

constexpr uint64_t kMs = 1000000ull;

template <typename F>
bool eventually(F done) {
  auto end = std::chrono::steady_clock::now() + std::chrono::seconds(5);
  while (!done() && std::chrono::steady_clock::now() < end) std::this_thread::sleep_for(std::chrono::microseconds(200));
  return done();
}

TEST(OsBoardSleep, AFiveSecondSleepEndsWhenTheTestAdvancesFiveSeconds) {
  vyrtest::MachineOptions o;
  o.manual_clock = true;
  o.load_hwaccess = false;
  vyrtest::TestMachine m(o);
  ASSERT_TRUE(m.ok());
  VyrCore_HostSetSleeper(board::sleep_piece_us);
  const uint64_t start = pc::now_ns();
  std::atomic<uint64_t> woke{0};
  std::thread sleeper([&] {
    VyrCore_Sleep(5000);  // six pieces: 0 ms, then five of a second
    woke = pc::now_ns();
  });
  EXPECT_TRUE(eventually([] { return board::clock_sleepers() == 1; }));
  pc::advance(4999 * kMs);
  EXPECT_EQ(woke.load(), 0u);
  pc::advance(1 * kMs);
  EXPECT_TRUE(eventually([&] { return woke.load() != 0; }));
  sleeper.join();
  EXPECT_EQ(woke.load(), start + 5000 * kMs);
  VyrCore_HostSetSleeper(nullptr);
}

}  // namespace
