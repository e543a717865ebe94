// Recursive mutexes with time-outs.
#include "tvapp/TMW/ace/ace_mutex.h"

#include <cerrno>
#include <ctime>

#include "platform/board/board_clock.h"
#include "tvapp/TMW/ace/ace_types.h"

namespace {
// Compared by address; while it is null nothing is counted, because the lock calls refuse a null
// mutex first.
ACE_MUTEX* g_watched = nullptr;
void (*g_after_release)() = nullptr;
thread_local int t_watched_holds = 0;  // the calling thread's holds of the watched mutex

// Passes a lock's result through and adds a hold when it succeeded on the watched mutex; a failed
// or timed-out lock leaves the count alone.
int counted(ACE_MUTEX* mutex, int result) {
  if (result == ACE_OK && mutex == g_watched) ++t_watched_holds;
  return result;
}
}  // namespace

// Holds taken before the mutex is watched are missing from the count, so watch it before its first
// lock.
void Ace_WatchMutex(ACE_MUTEX* mutex, void (*after_release)()) {
  g_watched = mutex;
  g_after_release = after_release;
}

bool Ace_HoldsWatchedMutex() { return t_watched_holds > 0; }

int ace_timed_lock(pthread_mutex_t* mutex, uint32_t timeout_ms) {
  timespec deadline{};
  if (board::clock_gettime(CLOCK_MONOTONIC, &deadline) != 0) return EINVAL;
  // The whole time-out, milliseconds included, from this moment.
  uint64_t nsec = static_cast<uint64_t>(deadline.tv_nsec) + static_cast<uint64_t>(timeout_ms % 1000u) * 1000000u;
  // At 10.7 s with a time-out of 1500 ms, nsec is 1,200,000,000 and the deadline becomes 12 s and
  // 200,000,000 ns. Without the carry the nanoseconds would reach a full second, which a timed
  // lock rejects.
  deadline.tv_sec += static_cast<time_t>(timeout_ms / 1000u + nsec / 1000000000u);
  deadline.tv_nsec = static_cast<long>(nsec % 1000000000u);
  return board::mutex_timedlock(mutex, &deadline, CLOCK_MONOTONIC);
}

int Ace_CreateMutex(ACE_MUTEX* mutex) {
  if (!mutex) return ACE_ERROR_MUTEX;
  pthread_mutexattr_t attr;
  if (pthread_mutexattr_init(&attr) != 0) return ACE_ERROR_MUTEX;
  int r = pthread_mutexattr_settype(&attr, PTHREAD_MUTEX_RECURSIVE);
  if (r == 0) r = pthread_mutex_init(mutex, &attr);
  pthread_mutexattr_destroy(&attr);
  return r == 0 ? ACE_OK : ACE_ERROR_MUTEX;
}

int Ace_LockMutex(ACE_MUTEX* mutex) {
  if (!mutex) return ACE_ERROR_MUTEX;
  return counted(mutex, pthread_mutex_lock(mutex) == 0 ? ACE_OK : ACE_ERROR_MUTEX);
}

int Ace_LockMutexTimeout(ACE_MUTEX* mutex, uint32_t timeout_ms) {
  if (timeout_ms == 0) return Ace_LockMutex(mutex);
  if (!mutex) return ACE_ERROR_MUTEX;
  switch (ace_timed_lock(mutex, timeout_ms)) {
    case 0: return counted(mutex, ACE_OK);
    case ETIMEDOUT:
    case EBUSY: return ACE_ERROR_LOCK_TIMEOUT;
    default: return ACE_ERROR_MUTEX;
  }
}

int Ace_UnlockMutex(ACE_MUTEX* mutex) {
  if (!mutex) return ACE_ERROR_MUTEX;
  // EPERM, the answer when the caller does not hold the recursive mutex, also becomes ACE_OK.
  const int r = pthread_mutex_unlock(mutex) == EINVAL ? ACE_ERROR_MUTEX : ACE_OK;
  // The test for holds above zero keeps such an unlock from taking the count negative. After three
  // locks the third unlock reaches 0 and runs the hook; Ace_HoldsWatchedMutex is false by then, so
  // a flush made there is carried out, not noted again.
  if (r == ACE_OK && mutex == g_watched && t_watched_holds > 0 && --t_watched_holds == 0 && g_after_release) {
    g_after_release();
  }
  return r;
}

int Ace_TryLockMutex(ACE_MUTEX* mutex) {
  if (!mutex) return ACE_ERROR_MUTEX;
  switch (pthread_mutex_trylock(mutex)) {
    case 0: return counted(mutex, ACE_OK);
    case EBUSY: return ACE_ERROR_MUTEX_BUSY;
    default: return ACE_ERROR_MUTEX;
  }
}

int Ace_DeleteMutex(ACE_MUTEX* mutex) {
  if (!mutex) return ACE_ERROR_MUTEX;
  int r = pthread_mutex_destroy(mutex);
  if (r == EBUSY) return ACE_ERROR_MUTEX_BUSY;
  return r == 0 ? ACE_OK : ACE_ERROR_MUTEX;
}
