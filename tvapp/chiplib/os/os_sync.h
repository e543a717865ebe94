// Semaphores, mutexes and events of the chip library: named kernel objects
// of `hwaccess`, shared by every process that uses the same 32-bit key (a
// key of 0 makes a fresh, unnamed object). A mutex is a semaphore of the
// kind -16. Handles are the kernel's ids 1..128; 0 means failure.
//
// Time-outs go to the kernel unchanged: -1 waits for ever, 0 only tries,
// other values count the kernel's ticks (100 per second).
//
// Results: 0 success, 1 timed out, 2 error (the error is printed through
// the core's console print).
#pragma once

#include <cstdint>

uint32_t VyrCore_SemCreate(uint32_t key, int32_t initial_value);  // 0..255
int VyrCore_SemLock(uint32_t id, int32_t timeout);
int VyrCore_SemUnlock(uint32_t id);
int VyrCore_SemDelete(uint32_t id);

// A semaphore of the layer (one made with the value 1) held as a lock for a
// scope: taken without a time-out, given back at the end. A semaphore has
// no owner, unlike a mutex: the one who gives it back need not have taken it.
class VyrCoreSemGuard {
 public:
  explicit VyrCoreSemGuard(uint32_t id) : id_(id) { VyrCore_SemLock(id_, -1); }
  ~VyrCoreSemGuard() { VyrCore_SemUnlock(id_); }
  VyrCoreSemGuard(const VyrCoreSemGuard&) = delete;
  VyrCoreSemGuard& operator=(const VyrCoreSemGuard&) = delete;

 private:
  uint32_t id_;
};

uint32_t VyrCore_MutexCreate(uint32_t key);
int VyrCore_MutexLock(uint32_t id, int32_t timeout);
int VyrCore_MutexUnlock(uint32_t id);
int VyrCore_MutexDelete(uint32_t id);

// The mutex kept in `*slot`, made with `key` on first use (0 while it cannot
// be made): a mutex a process or a component makes only when it needs it.
inline uint32_t VyrCore_MutexMadeOnce(uint32_t* slot, uint32_t key) {
  if (*slot == 0) *slot = VyrCore_MutexCreate(key);
  return *slot;
}

// A mutex of the layer held for a scope, taken without a time-out. An id of
// 0 is not taken, nor is a mutex whose lock failed; release() lets go
// early and take() locks again, releasing what it held first.
class VyrCoreMutexGuard {
 public:
  VyrCoreMutexGuard() = default;
  explicit VyrCoreMutexGuard(uint32_t id) { take(id); }
  ~VyrCoreMutexGuard() { release(); }
  VyrCoreMutexGuard(const VyrCoreMutexGuard&) = delete;
  VyrCoreMutexGuard& operator=(const VyrCoreMutexGuard&) = delete;
  // 0 (also for an id of 0), else the lock's result.
  int take(uint32_t id) {
    release();
    if (!id) return 0;
    const int r = VyrCore_MutexLock(id, -1);
    if (r == 0) id_ = id;
    return r;
  }
  void release() {
    if (id_) VyrCore_MutexUnlock(id_);
    id_ = 0;
  }
  bool held() const { return id_ != 0; }

 private:
  uint32_t id_ = 0;
};

// A named mutex of a transient step (a chip's open or close among its
// processes): made and locked for a scope, then unlocked and deleted. A
// mutex that does not lock is deleted at once. forget() leaves nothing to
// give back (the device that held it was closed, and took it with it).
class VyrCoreStepMutexGuard {
 public:
  explicit VyrCoreStepMutexGuard(uint32_t key) : id_(VyrCore_MutexCreate(key)) {
    if (!id_) {
      status_ = 1;
    } else if (VyrCore_MutexLock(id_, -1) != 0) {
      VyrCore_MutexDelete(id_);
      id_ = 0;
      status_ = 2;
    }
  }
  ~VyrCoreStepMutexGuard() {
    if (id_) {
      VyrCore_MutexUnlock(id_);
      VyrCore_MutexDelete(id_);
    }
  }
  VyrCoreStepMutexGuard(const VyrCoreStepMutexGuard&) = delete;
  VyrCoreStepMutexGuard& operator=(const VyrCoreStepMutexGuard&) = delete;
  // 0 held, 1 not made, 2 not locked.
  int status() const { return status_; }
  bool held() const { return id_ != 0; }
  void forget() { id_ = 0; }

 private:
  uint32_t id_;
  int status_ = 0;
};

uint32_t VyrCore_EventCreate(uint32_t key, int32_t initial_state);  // non-zero: set
int VyrCore_EventSet(uint32_t id);
int VyrCore_EventReset(uint32_t id);
int VyrCore_EventWait(uint32_t id, int32_t auto_reset, int32_t timeout);
int VyrCore_EventDelete(uint32_t id);

// Unnamed mutexes of the OS layer: a fresh mutex, locked without time-out.
uint32_t Os_MutexCreate();
int Os_MutexLock(uint32_t id);
int Os_MutexUnlock(uint32_t id);
int Os_MutexDelete(uint32_t id);

// Sleeps; no single sleep is longer than one second. Both answer 0.
int VyrCore_Sleep(uint32_t milliseconds);
int VyrCore_SleepUs(uint32_t microseconds);

// Host: replaces the sleep of one piece (microseconds, at most 1,000,000);
// null restores the real sleep.
void VyrCore_HostSetSleeper(void (*sleeper)(uint32_t microseconds));
