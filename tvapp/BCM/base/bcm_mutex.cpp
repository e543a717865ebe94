// Board control's mutex layer.
#include "tvapp/BCM/base/bcm_mutex.h"

#include <cerrno>
#include <ctime>

#include "platform/board/board_clock.h"
#include "tvapp/BCM/bcm.h"

int32_t bcm_mutex_Init(BCM_MUTEX* mutex) {
  if (!mutex) return BCM_ERR_MUTEX_INVALID;
  pthread_mutexattr_t attr;
  pthread_mutexattr_init(&attr);
  // Recursive, so the holder can lock again without deadlock, but each successful lock needs its
  // own unlock before another thread gets in.
  pthread_mutexattr_settype(&attr, PTHREAD_MUTEX_RECURSIVE);
  const int r = pthread_mutex_init(mutex, &attr);
  // The attributes matter only while the mutex is being made, so they go whether or not that
  // worked.
  pthread_mutexattr_destroy(&attr);
  return r == 0 ? BCM_SUCCESS : BCM_ERR_MUTEX_INVALID;
}

int32_t bcm_mutex_TimedLock(BCM_MUTEX* mutex, uint32_t ms) {
  // Comes before the null check because bcm_mutex_Lock makes its own.
  if (ms == 0) return bcm_mutex_Lock(mutex);
  if (!mutex) return BCM_ERR_MUTEX_INVALID;
  // The whole time-out from this moment, milliseconds included, on the
  // monotonic clock: setting the time of day neither cuts nor stretches it.
  timespec deadline{};
  if (board::clock_gettime(CLOCK_MONOTONIC, &deadline) != 0) return BCM_ERR_MUTEX_INVALID;
  // The milliseconds may carry into the seconds, and tv_nsec has to stay below 1000000000 for a
  // valid deadline. With 700000000 ns on the clock and 1500 ms, nsec is 1200000000: tv_sec grows
  // by 1 + 1 and tv_nsec becomes 200000000.
  const uint64_t nsec = static_cast<uint64_t>(deadline.tv_nsec) + static_cast<uint64_t>(ms % 1000u) * 1000000u;
  deadline.tv_sec += static_cast<time_t>(ms / 1000u + nsec / 1000000000u);
  deadline.tv_nsec = static_cast<long>(nsec % 1000000000u);
  switch (board::mutex_timedlock(mutex, &deadline, CLOCK_MONOTONIC)) {
    case 0: return BCM_SUCCESS;
    case ETIMEDOUT:
    case EBUSY: return BCM_ERR_BUSY;
    default: return BCM_ERR_MUTEX_INVALID;
  }
}

int32_t bcm_mutex_Lock(BCM_MUTEX* mutex) {
  if (!mutex || pthread_mutex_lock(mutex) != 0) return BCM_ERR_MUTEX_INVALID;
  return BCM_SUCCESS;
}

int32_t bcm_mutex_Unlock(BCM_MUTEX* mutex) {
  if (!mutex || pthread_mutex_unlock(mutex) == EINVAL) return BCM_ERR_MUTEX_INVALID;
  return BCM_SUCCESS;
}

int32_t bcm_mutex_TryLock(BCM_MUTEX* mutex) {
  if (!mutex) return BCM_ERR_MUTEX_INVALID;
  // Success for the holder raises the lock count, so it too must be unlocked.
  switch (pthread_mutex_trylock(mutex)) {
    case 0: return BCM_SUCCESS;
    case EBUSY: return BCM_ERR_BUSY;
    default: return BCM_ERR_MUTEX_INVALID;
  }
}

int32_t bcm_mutex_Destroy(BCM_MUTEX* mutex) {
  if (!mutex) return BCM_ERR_MUTEX_INVALID;
  return pthread_mutex_destroy(mutex) == EBUSY ? BCM_ERR_BUSY : BCM_SUCCESS;
}
