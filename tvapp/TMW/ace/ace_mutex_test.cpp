// Recursive mutexes: try-lock by the holder and by another thread, deletion
// of a locked mutex, and timed locks that end exactly at their time-out on
// the board's manual clock, whatever the time of day does meanwhile.
#include "tvapp/TMW/ace/ace_mutex.h"

#include <atomic>
#include <memory>
#include <thread>

#include "platform/board/board.h"
#include "platform/board/board_clock.h"
#include "platform/board/board_testing.h"
#include "tvapp/TMW/ace/ace_types.h"

namespace {

constexpr uint64_t kMs = 1000000ull;

// Holds a mutex on a thread of its own until released.
class Holder {
 public:
  explicit Holder(ACE_MUTEX* m)
      : thread_([this, m] {
          EXPECT_EQ(Ace_LockMutex(m), ACE_OK);
          held_ = true;
          while (!release_) std::this_thread::yield();
          EXPECT_EQ(Ace_UnlockMutex(m), ACE_OK);
        }) {
    EXPECT_TRUE(boardtest::eventually([this] { return held_.load(); }));
  }
  ~Holder() {
    release();
    thread_.join();
  }
  void release() { release_ = true; }

 private:
  std::atomic<bool> held_{false};
  std::atomic<bool> release_{false};
  std::thread thread_;
};

class AceMutex : public boardtest::Board {
 protected:
  void SetUp() override {
    Board::SetUp();
    ASSERT_EQ(Ace_CreateMutex(&m_), ACE_OK);
  }
  void TearDown() override {
    Ace_DeleteMutex(&m_);
    Board::TearDown();
  }
  ACE_MUTEX m_;
};

TEST_F(AceMutex, TheHolderLocksAgainAndAnotherThreadFindsItBusy) {
  ASSERT_EQ(Ace_LockMutex(&m_), ACE_OK);
  EXPECT_EQ(Ace_TryLockMutex(&m_), ACE_OK);
  EXPECT_EQ(Ace_LockMutexTimeout(&m_, 100), ACE_OK);  // the holder never waits
  int other = -1;
  std::thread([&] { other = Ace_TryLockMutex(&m_); }).join();
  EXPECT_EQ(other, ACE_ERROR_MUTEX_BUSY);
  // Three locks need three unlocks before another thread gets it.
  EXPECT_EQ(Ace_UnlockMutex(&m_), ACE_OK);
  EXPECT_EQ(Ace_UnlockMutex(&m_), ACE_OK);
  std::thread([&] { other = Ace_TryLockMutex(&m_); }).join();
  EXPECT_EQ(other, ACE_ERROR_MUTEX_BUSY);
  EXPECT_EQ(Ace_UnlockMutex(&m_), ACE_OK);
  std::thread([&] {
    other = Ace_TryLockMutex(&m_);
    Ace_UnlockMutex(&m_);
  }).join();
  EXPECT_EQ(other, ACE_OK);
  // Unlocking a mutex nobody holds is not reported.
  EXPECT_EQ(Ace_UnlockMutex(&m_), ACE_OK);
}

TEST_F(AceMutex, ALockedMutexIsNotDeletedAndStaysUsable) {
  ASSERT_EQ(Ace_LockMutex(&m_), ACE_OK);
  EXPECT_EQ(Ace_DeleteMutex(&m_), ACE_ERROR_MUTEX_BUSY);
  EXPECT_EQ(Ace_TryLockMutex(&m_), ACE_OK);
  EXPECT_EQ(Ace_UnlockMutex(&m_), ACE_OK);
  EXPECT_EQ(Ace_UnlockMutex(&m_), ACE_OK);
  EXPECT_EQ(Ace_DeleteMutex(&m_), ACE_OK);
  ASSERT_EQ(Ace_CreateMutex(&m_), ACE_OK);  // for the fixture's deletion
}

TEST_F(AceMutex, ATimedLockOnAHeldMutexGivesUpAtItsWholeTimeOut) {
  pc::use_manual();
  Holder holder(&m_);
  // Time-outs with and without whole seconds, started at a moment with a
  // fraction of a second: each ends exactly its time-out later.
  pc::advance(700 * kMs);
  for (uint32_t timeout : {1500u, 999u, 2000u}) {
    SCOPED_TRACE(timeout);
    const uint64_t start = pc::now_ns();
    std::atomic<int> result{-1};
    std::atomic<uint64_t> ended{0};
    std::thread waiter([&] {
      result = Ace_LockMutexTimeout(&m_, timeout);
      ended = pc::now_ns();
    });
    ASSERT_TRUE(boardtest::eventually([] { return board::clock_sleepers() == 1; }));
    pc::advance(timeout * kMs - 1 * kMs);
    EXPECT_EQ(result.load(), -1);
    pc::advance(1 * kMs);
    waiter.join();
    EXPECT_EQ(result.load(), ACE_ERROR_LOCK_TIMEOUT);
    EXPECT_EQ(ended.load(), start + timeout * kMs);
  }
}

TEST_F(AceMutex, SettingTheTimeOfDayDoesNotMoveATimedLocksEnd) {
  pc::use_manual();
  Holder holder(&m_);
  const uint64_t start = pc::now_ns();
  std::atomic<int> result{-1};
  std::thread waiter([&] { result = Ace_LockMutexTimeout(&m_, 1500); });
  ASSERT_TRUE(boardtest::eventually([] { return board::clock_sleepers() == 1; }));
  hk_timeval now{};
  board::gettimeofday(&now);
  hk_timeval earlier = now;
  earlier.tv_sec -= 3600;  // an hour back, as a broadcast time might set it
  ASSERT_EQ(board::settimeofday(&earlier), 0);
  pc::advance(1499 * kMs);
  EXPECT_EQ(result.load(), -1);
  pc::advance(1 * kMs);
  waiter.join();
  EXPECT_EQ(result.load(), ACE_ERROR_LOCK_TIMEOUT);
  EXPECT_EQ(pc::now_ns(), start + 1500 * kMs);
}

TEST_F(AceMutex, ATimedLockGetsTheMutexWhenReleasedInTimeAndZeroWaitsForEver) {
  pc::use_manual();
  for (uint32_t timeout : {1500u, 0u}) {
    SCOPED_TRACE(timeout);
    auto holder = std::make_unique<Holder>(&m_);
    std::atomic<int> result{-1};
    std::thread waiter([&] {
      result = Ace_LockMutexTimeout(&m_, timeout);
      if (result == ACE_OK) Ace_UnlockMutex(&m_);
    });
    if (timeout) {
      ASSERT_TRUE(boardtest::eventually([] { return board::clock_sleepers() == 1; }));
    }
    pc::advance(1000 * kMs * (timeout ? 1 : 60));  // a minute for the wait without limit
    EXPECT_EQ(result.load(), -1);
    holder.reset();  // released
    waiter.join();
    EXPECT_EQ(result.load(), ACE_OK);
  }
}

}  // namespace
