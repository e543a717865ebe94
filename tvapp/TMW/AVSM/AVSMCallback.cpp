// The stream manager's callbacks: the display's genlock events, which need
// nothing, and the monitor thread of each board output, which waits on
// its record's event for a video start and handles what the start left in
// the record under the module mutex and then the record's own.
#include "tvapp/TMW/AVSM/avsm_context.h"
#include "tvapp/TMW/AVSM/avsm_ops.h"
#include "tvapp/chiplib/os/os_sync.h"

namespace {

constexpr int32_t kForever = -1;

}  // namespace

void DisplayGenLockCallback(HWL_HANDLE, const uint32_t*) {}

void avsm_thread(void* record) {
  auto* monitor = static_cast<AVSM_MONITOR*>(record);
  int32_t wait = kForever;
  for (;;) {
    const int32_t signalled = VyrCore_EventWait(monitor->event, 1, wait) == 0 ? 1 : 0;
    VyrCore_MutexLock(gpAVSM->mutex, kForever);
    VyrCore_MutexLock(monitor->mutex, kForever);
    wait = avsm_monitor_pass(monitor, signalled, wait);
    // A signal given during the pass is handled by it.
    VyrCore_EventWait(monitor->event, 1, 0);
    VyrCore_MutexUnlock(monitor->mutex);
    VyrCore_MutexUnlock(gpAVSM->mutex);
  }
}
