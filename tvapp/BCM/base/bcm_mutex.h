// Board control's mutexes: recursive POSIX mutexes whose storage their
// owner keeps. Results: 0 success, 1 invalid mutex, 6 busy or timed out.
#pragma once

#include <pthread.h>

#include <cstdint>

using BCM_MUTEX = pthread_mutex_t;

// Makes a recursive mutex: 0 (1 for none).
int32_t bcm_mutex_Init(BCM_MUTEX* mutex);
// 0 ms waits without a time-out (1 only for an invalid mutex); otherwise
// waits at most `ms` from now, on the board's monotonic clock, and answers
// 0, 6 when the time-out passed, or 1 for any other failure.
int32_t bcm_mutex_TimedLock(BCM_MUTEX* mutex, uint32_t ms);
int32_t bcm_mutex_Lock(BCM_MUTEX* mutex);     // 0, or 1
int32_t bcm_mutex_Unlock(BCM_MUTEX* mutex);   // 0, or 1
int32_t bcm_mutex_TryLock(BCM_MUTEX* mutex);  // 0 locked (also again by its holder), 6 busy, 1 invalid
int32_t bcm_mutex_Destroy(BCM_MUTEX* mutex);  // 6 while locked (it then stays), else 0

// A board control mutex held for a scope, locked without a time-out. A null
// mutex is not taken, nor one whose lock failed.
class BcmMutexGuard {
 public:
  explicit BcmMutexGuard(BCM_MUTEX* mutex) : mutex_(mutex && bcm_mutex_Lock(mutex) == 0 ? mutex : nullptr) {}
  ~BcmMutexGuard() {
    if (mutex_) bcm_mutex_Unlock(mutex_);
  }
  BcmMutexGuard(const BcmMutexGuard&) = delete;
  BcmMutexGuard& operator=(const BcmMutexGuard&) = delete;

 private:
  BCM_MUTEX* mutex_;
};
