// The chip library's sleeps on the board clock (its sleeper hook set to
// the board's): on the manual clock a sleep ends when the test has moved
// the clock by its length, however it is cut into pieces.
#include <atomic>
#include <thread>

#include <gtest/gtest.h>

#include "hwaccess/testing/test_machine.h"
#include "platform/board/board_clock.h"
#include "platform/clock/clock.h"
#include "platform/testing/wait.h"
#include "tvapp/chiplib/os/os_sync.h"

namespace {

constexpr uint64_t kMs = 1000000ull;

using vyrtest::eventually;

// The sleeper hook: the board's, counting the pieces of a second begun.
std::atomic<int> g_long_pieces{0};
void counted_piece(uint32_t microseconds) {
  if (microseconds > 0) ++g_long_pieces;
  board::sleep_piece_us(microseconds);
}

// The sleeping thread sits in a piece that ends later than now: its first
// piece (0 ms) is over once a piece of a second has begun, and that piece
// counts among the clock's sleepers from its start, before any advance.
bool asleep_in_a_piece_ahead() {
  return eventually([] { return g_long_pieces.load() == 1 && board::clock_sleepers() == 1; });
}

TEST(OsBoardSleep, AFiveSecondSleepEndsWhenTheTestAdvancesFiveSeconds) {
  vyrtest::MachineOptions o;
  o.manual_clock = true;
  o.load_hwaccess = false;
  vyrtest::TestMachine m(o);
  ASSERT_TRUE(m.ok());
  g_long_pieces = 0;
  VyrCore_HostSetSleeper(counted_piece);
  const uint64_t start = pc::now_ns();
  std::atomic<uint64_t> woke{0};
  std::thread sleeper([&] {
    VyrCore_Sleep(5000);  // six pieces: 0 ms, then five of a second
    woke = pc::now_ns();
  });
  const bool asleep = asleep_in_a_piece_ahead();
  EXPECT_TRUE(asleep) << "the sleeper went to sleep";
  if (asleep) {
    EXPECT_EQ(pc::now_ns(), start) << "the clock has not moved";
    pc::advance(4999 * kMs);
    EXPECT_EQ(woke.load(), 0u);
    pc::advance(1 * kMs);
    EXPECT_TRUE(eventually([&] { return woke.load() != 0; }));
  }
  // Whatever failed, the sleeper ends, and the test with it.
  EXPECT_TRUE(eventually([&] {
    if (woke.load() != 0) return true;
    pc::advance(1000 * kMs);
    return false;
  }));
  sleeper.join();
  EXPECT_EQ(woke.load(), start + 5000 * kMs);
  VyrCore_HostSetSleeper(nullptr);
}

}  // namespace
