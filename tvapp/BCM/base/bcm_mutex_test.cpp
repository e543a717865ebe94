// Board control's mutex layer on the manual clock: recursive, busy from
// another thread, and a timed lock that waits its whole time-out.
#include "tvapp/BCM/base/bcm_mutex.h"

#include <gtest/gtest.h>

#include "tvapp/BCM/bcm.h"
#include "tvapp/BCM/testing/bcm_chip_testing.h"

namespace {

using bcmtest::kMs;

class BoardMutex : public bcmtest::ChipBoard {
 protected:
  void SetUp() override {
    bcmtest::ChipBoard::SetUp();
    ASSERT_EQ(bcm_mutex_Init(&m_), BCM_SUCCESS);
  }
  void TearDown() override {
    // A test that failed before its release still ends the holder.
    if (holder_.joinable()) release();
    bcm_mutex_Destroy(&m_);
    bcmtest::ChipBoard::TearDown();
  }
  // Holds the mutex on a thread of its own until released.
  void hold_elsewhere() {
    holder_ = std::thread([this] {
      bcm_mutex_Lock(&m_);
      held_ = true;
      while (!release_) std::this_thread::sleep_for(std::chrono::microseconds(200));
      bcm_mutex_Unlock(&m_);
    });
    ASSERT_TRUE(boardtest::eventually([this] { return held_.load(); }));
  }
  void release() {
    release_ = true;
    holder_.join();
  }
  BCM_MUTEX m_;
  std::thread holder_;
  std::atomic<bool> held_{false};
  std::atomic<bool> release_{false};
};

TEST_F(BoardMutex, OneThreadTakesItAgainAndAnotherFindsItBusy) {
  EXPECT_EQ(bcm_mutex_Lock(&m_), 0);
  EXPECT_EQ(bcm_mutex_TryLock(&m_), 0) << "recursive";
  EXPECT_EQ(bcm_mutex_TimedLock(&m_, 50), 0);
  EXPECT_EQ(bcm_mutex_Destroy(&m_), BCM_ERR_BUSY) << "still locked: it stays";
  for (int i = 0; i < 3; ++i) EXPECT_EQ(bcm_mutex_Unlock(&m_), 0);
  hold_elsewhere();
  EXPECT_EQ(bcm_mutex_TryLock(&m_), BCM_ERR_BUSY);
  release();
  EXPECT_EQ(bcm_mutex_TryLock(&m_), 0);
  EXPECT_EQ(bcm_mutex_Unlock(&m_), 0);
  for (auto* f : {bcm_mutex_Init, bcm_mutex_Lock, bcm_mutex_Unlock, bcm_mutex_TryLock, bcm_mutex_Destroy})
    EXPECT_EQ(f(nullptr), BCM_ERR_MUTEX_INVALID);
  EXPECT_EQ(bcm_mutex_TimedLock(nullptr, 0), BCM_ERR_MUTEX_INVALID);
  EXPECT_EQ(bcm_mutex_TimedLock(nullptr, 10), BCM_ERR_MUTEX_INVALID);
}

TEST_F(BoardMutex, ATimedLockWaitsItsWholeTimeOut) {
  hold_elsewhere();
  // 200 ms, not the rest of a whole second of the wall clock: it ends
  // exactly when the clock has moved 200 ms, and setting the time of day
  // meanwhile does not move its end.
  bcmtest::Call<int32_t> wait([this] { return bcm_mutex_TimedLock(&m_, 200); });
  ASSERT_TRUE(sleeping());
  hk_timeval later{};
  board::gettimeofday(&later);
  later.tv_sec += 3600;
  board::settimeofday(&later);
  pc::advance(199 * kMs);
  EXPECT_FALSE(wait.done());
  const uint64_t start = pc::now_ns() - 199 * kMs;
  pc::advance(1 * kMs);
  EXPECT_EQ(wait.result(), BCM_ERR_BUSY);
  EXPECT_EQ(wait.ended_ns() - start, 200 * kMs);
  // 1500 ms: the seconds and the rest.
  bcmtest::Call<int32_t> longer([this] { return bcm_mutex_TimedLock(&m_, 1500); });
  ASSERT_TRUE(sleeping());
  pc::advance(1499 * kMs);
  EXPECT_FALSE(longer.done());
  pc::advance(1 * kMs);
  EXPECT_EQ(longer.result(), BCM_ERR_BUSY);
  // Freed while a timed lock waits: it gets the mutex.
  bcmtest::Call<int32_t> gets([this] {
    const int32_t r = bcm_mutex_TimedLock(&m_, 200);
    if (r == 0) bcm_mutex_Unlock(&m_);
    return r;
  });
  ASSERT_TRUE(sleeping());
  release();
  pc::advance(1 * kMs);
  EXPECT_EQ(gets.result(), 0);
}

TEST_F(BoardMutex, AZeroTimeOutWaitsUntilTheMutexIsFree) {
  hold_elsewhere();
  bcmtest::Call<int32_t> wait([this] {
    const int32_t r = bcm_mutex_TimedLock(&m_, 0);
    bcm_mutex_Unlock(&m_);
    return r;
  });
  ASSERT_TRUE(wait.waiting());
  pc::advance(10000 * kMs);
  EXPECT_TRUE(wait.waiting());
  EXPECT_FALSE(wait.done()) << "no time-out";
  release();
  EXPECT_EQ(wait.result(), 0);
}

}  // namespace
