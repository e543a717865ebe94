// The middleware's mutexes: POSIX mutexes with the recursive attribute,
// whose storage their owner declares and keeps (there is no separate
// handle). One thread may lock a mutex again and unlocks it as often.
//
// Results: 0, 5 invalid mutex (or another failure of the C library), 71
// busy, 90 time-out (ace_types.h).
#pragma once

#include <pthread.h>

#include <cstdint>

using ACE_MUTEX = pthread_mutex_t;

int Ace_CreateMutex(ACE_MUTEX* mutex);
int Ace_LockMutex(ACE_MUTEX* mutex);  // waits without limit
// A time-out of 0 waits without limit, as Ace_LockMutex; otherwise waits
// at most `timeout_ms` from the call: 0 locked, 90 time-out.
int Ace_LockMutexTimeout(ACE_MUTEX* mutex, uint32_t timeout_ms);
// Unlocking a mutex the caller does not hold is not reported.
int Ace_UnlockMutex(ACE_MUTEX* mutex);
int Ace_TryLockMutex(ACE_MUTEX* mutex);  // 0 locked (also by its holder again), 71 held by another thread
int Ace_DeleteMutex(ACE_MUTEX* mutex);   // 71 while locked (it then stays)

// One mutex watched (the middleware API mutex): each thread's holds of it
// through the calls above are counted, and `after_release` runs on a thread
// as it lets go of its last hold, with the mutex free. Work too long to hold
// the mutex over (a flush to flash) is noted under it and done then.
void Ace_WatchMutex(ACE_MUTEX* mutex, void (*after_release)());
bool Ace_HoldsWatchedMutex();  // whether the calling thread holds the watched mutex

// A middleware mutex held for a scope, locked without a time-out. A null
// mutex is not taken, nor one whose lock failed; unlock() lets go early.
class AceMutexGuard {
 public:
  explicit AceMutexGuard(ACE_MUTEX* mutex) : mutex_(mutex && Ace_LockMutex(mutex) == 0 ? mutex : nullptr) {}
  ~AceMutexGuard() { unlock(); }
  AceMutexGuard(const AceMutexGuard&) = delete;
  AceMutexGuard& operator=(const AceMutexGuard&) = delete;
  void unlock() {
    if (mutex_) Ace_UnlockMutex(mutex_);
    mutex_ = nullptr;
  }
  bool held() const { return mutex_ != nullptr; }

 private:
  ACE_MUTEX* mutex_;
};

// The one timed wait of the set's mutexes (the board's lock uses it too):
// waits for the mutex at most `timeout_ms` from now on the board's
// monotonic clock, so that setting the time of day neither stretches nor
// cuts a wait. Answers as pthread_mutex_timedlock does (0, ETIMEDOUT,
// EINVAL ...).
int ace_timed_lock(pthread_mutex_t* mutex, uint32_t timeout_ms);
