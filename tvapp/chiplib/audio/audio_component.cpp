// The audio components' mutexes: the component mutex shared by every
// process of the chip and the handles' private mutexes, each made on first
// use and taken without a time-out.
#include "tvapp/chiplib/audio/audio_component.h"

#include "tvapp/chiplib/os/os_sync.h"

namespace {

bool lock_slot(uint32_t* slot, uint32_t key, uint32_t* id) {
  if (*slot == 0) *slot = VyrCore_MutexCreate(key);
  *id = *slot;
  return *id != 0 && VyrCore_MutexLock(*id, -1) == 0;
}

}  // namespace

HwlAudioLock::HwlAudioLock(uint32_t* slot, uint32_t key) { locked_ = lock_slot(slot, key, &id_); }

void HwlAudioLock::unlock() {
  if (locked_) VyrCore_MutexUnlock(id_);
  locked_ = false;
}

HwlAudioHandleLock::HwlAudioHandleLock(uint32_t* slot) { locked_ = lock_slot(slot, 0, &id_); }

void HwlAudioHandleLock::unlock() {
  if (locked_) VyrCore_MutexUnlock(id_);
  locked_ = false;
}

void HwlAudioMutexForget(uint32_t* slot) {
  if (*slot) VyrCore_MutexDelete(*slot);
  *slot = 0;
}
