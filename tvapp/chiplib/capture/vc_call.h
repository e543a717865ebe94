// What every operation of the capture component does on entry: the
// instance behind a handle with its process, shared records, chip and
// unit, and the component's two locks held for a scope (the shared lock is
// always taken before the process lock).
#pragma once

#include <cstdint>
#include <mutex>

#include "tvapp/chiplib/capture/vc_state.h"
#include "tvapp/chiplib/os/os_sync.h"

// The process's two lock handles are made and deleted under one
// process-local mutex, and only when no other thread of the process is in
// an operation that may use them (VcLockUse counts those).
inline std::mutex& Vc_LockLife() {
  static std::mutex m;
  return m;
}

class VcLockUse {
 public:
  explicit VcLockUse(VcProcessData* pd) : pd_(pd) {
    std::lock_guard<std::mutex> g(Vc_LockLife());
    ++pd_->LockUsers;
  }
  ~VcLockUse() {
    std::lock_guard<std::mutex> g(Vc_LockLife());
    --pd_->LockUsers;
  }
  VcLockUse(const VcLockUse&) = delete;
  VcLockUse& operator=(const VcLockUse&) = delete;

 private:
  VcProcessData* pd_;
};

// The records of one call.
struct VcCall {
  VcInstance* in = nullptr;
  HwlProcessContext* context = nullptr;
  VcProcessData* pd = nullptr;
  VcUnitShare* us = nullptr;
  uint32_t chip = 0;
  uint32_t unit = 0;
};

// Fills the call's records for a valid handle (one carrying the type
// word); false for an invalid one, which the caller answers with 3.
inline bool Vc_Enter(HWL_HANDLE handle, VcCall* call) {
  VcInstance* in = Vc_Instance(handle);
  return in && Vc_GetContexts(in, &call->in, &call->context, &call->pd, nullptr, &call->us, &call->chip, &call->unit) ==
                   HWL_OK;
}

// The component's locks of one operation, released in reverse order.
class VcLocks {
 public:
  // shared: take the shared lock (first); process: then the process lock.
  VcLocks(VcProcessData* pd, bool shared, bool process) : use_(pd) {
    if (shared) shared_.take(pd->SharedLockHandle);
    if (process) process_.take(pd->ProcessLock);
  }
  void release() {
    process_.release();
    shared_.release();
  }

 private:
  VcLockUse use_;
  VyrCoreMutexGuard shared_;
  VyrCoreMutexGuard process_;
};

// A data callback of the instance as its enable and disable entries handle it: where the callback and its cookie
// are kept, the notification that calls it (through its trampoline), the messages that switch it on and off, and
// the texts printed for an invalid handle.
struct VcCallbackService {
  VcDataCallback VcInstance::* callback;
  void* VcInstance::* cookie;
  uint32_t notification;
  uint32_t enable;
  uint32_t disable;
  HwlCollectCallback trampoline;
  const char* enable_name;
  const char* disable_name;
};

// "Error: VC must be stopped to call %s.\r\n" at level 3.
void Vc_PrintStoppedError(const char* operation);
