// The caption decoder's lock wrappers: the decodeLock and the caption
// stream's serviceLock are mutexes of the chip library's OS layer, taken in
// bounded attempts so that a stuck holder makes the operation give up
// instead of hanging the path.
#include "tvapp/TMW/ADCC/decode/adccDecode.h"

#include "tvapp/chiplib/os/os_sync.h"

namespace {

constexpr int kAttempts = 10;
constexpr int32_t kAttemptTicks = 100;  // 1,000 ms in the OS layer's ticks of 10 ms
constexpr int kTimedOut = 1;

}  // namespace

uint32_t adcc_decode_mutex_create() { return VyrCore_MutexCreate(0); }

void adcc_decode_mutex_delete(uint32_t mutex) {
  if (mutex != 0) VyrCore_MutexDelete(mutex);
}

int32_t adcc_decode_lock(const void*, uint32_t mutex, const char*, const char*) {
  if (mutex == 0) return 0;
  for (int i = 0; i < kAttempts; ++i) {
    const int r = VyrCore_MutexLock(mutex, kAttemptTicks);
    if (r == 0) return 1;
    if (r != kTimedOut) return 0;
  }
  return 0;
}

int32_t adcc_decode_unlock(const void*, uint32_t mutex, const char*, const char*) {
  if (mutex == 0) return 0;
  return VyrCore_MutexUnlock(mutex) == 0 ? 1 : 0;
}
