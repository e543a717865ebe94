// The front end's lock notification: the callback registration and the
// status thread of the process, which polls the started receiver's lock
// at its period and reports each change of lock state once.
#include <cstring>

#include "tvapp/chiplib/frontend/fe/fe_internal.h"
#include "tvapp/chiplib/os/os_sync.h"

using namespace fe;

namespace {

// The receiver's lock, read as the demodulator's status record (its
// third word is the lock word); a failed read counts as not locked.
bool receiver_locked(const char* op, SCD_HANDLE receiver, bool fdc) {
  uint32_t record[SCD_STATUS_FAT_SIZE / 4] = {};
  record[0] = 1;  // the lock field only
  const uint32_t r = fdc ? scdGetStatus(receiver, SCD_STATUS_FDC, record, SCD_STATUS_FDC_SIZE)
                         : scdGetStatus(receiver, SCD_STATUS_FAT, record, SCD_STATUS_FAT_SIZE);
  if (r) {
    Hwl_DebugPrint(
        kModule, 3,
        fdc ? "%s: sdcGetStatus for FDC returned error %d!\n" : "%s: scdGetStatus for FAT1 returned error %d!\n", op,
        static_cast<int>(r));
    return false;
  }
  return record[2] == 1;
}

// One check of a name's receiver, reported through that name's record;
// the last reported state is the thread handle's.
void check(const char* op, FeProcessInstance* thread_handle, FeProcessInstance* record, FeInstance* inst, bool fdc) {
  if (VyrCore_MutexLock(record->lock, -1) != 0) return;  // not to be had: skip this period
  const bool locked = receiver_locked(op, inst->receiver, fdc);
  if (locked) {
    if (thread_handle->last_lock != FE_LOCK_LOCKED && (record->event_mask & FE_EVENT_LOCKED) && record->callback) {
      record->callback(record->process, FE_EVENT_LOCKED, record->user);
      thread_handle->last_lock = FE_LOCK_LOCKED;
    }
  } else if (thread_handle->last_lock != FE_LOCK_UNLOCKED && (record->event_mask & FE_EVENT_UNLOCKED) &&
             record->callback) {
    HwlFeConfigCallback callback = record->callback;
    void* user = record->user;
    FeProcessContext* pc = record->process;
    unlock(record->lock);
    callback(pc, FE_EVENT_UNLOCKED, user);
    lock(record->lock);
    thread_handle->last_lock = FE_LOCK_UNLOCKED;
  }
  unlock(record->lock);
}

}  // namespace

void Fe_CallbackFreqThread_Scd(void* handle) {
  static constexpr char op[] = "Fe_CallbackFreqThread_Scd";
  Contexts c;
  if (!get_contexts(handle, &c)) {
    Hwl_DebugPrint(kModule, 3, "%s: Fe_GetContexts failed! (%d)", op, HWL_ERROR_INVALID_HANDLE);
    return;
  }
  FeProcessContext* pc = c.process;
  {
    VyrCoreMutexGuard l(c.process->lock);
    pc->ended = 0;
  }
  FeProcessInstance* self = c.handle;
  FeInstance* own = c.instance;
  for (;;) {
    if (!pc->running) {
      VyrCoreMutexGuard l(c.process->lock);
      pc->ended = 1;
      return;
    }
    VyrCore_Sleep(pc->period_ms);
    const bool started = own->state == FE_STATE_STARTED;
    FeProcessInstance* fdc = &pc->instance[1];
    if (fdc->callback && started && fdc->lock) check(op, self, fdc, &c.shared->instance[1], true);
    FeProcessInstance* fat = &pc->instance[0];
    if (fat->callback && started && fat->lock) check(op, self, fat, &c.shared->instance[0], false);
  }
}

void fe::status_stop_hook(void* process) {
  auto* pc = static_cast<FeProcessContext*>(process);
  if (!pc->thread) return;
  pc->running = 0;
  while (!pc->ended) VyrCore_Sleep(1);
  VyrCore_TaskDelete(pc->thread);
  pc->thread = nullptr;
}

int HwlFe_SetConfigCallback(HWL_HANDLE handle, uint32_t event_mask, HwlFeConfigCallback callback, void* user) {
  static constexpr char op[] = "HwlFe_SetConfigCallback";
  Hwl_DebugPrint(kModule, 5, "%s: (%08x, %08x, %08x, %08x)\n", op, hex(handle), event_mask,
                 static_cast<uint32_t>(reinterpret_cast<uintptr_t>(callback)), hex(user));
  Contexts c;
  if (!get_contexts(handle, &c)) return HWL_ERROR_INVALID_HANDLE;
  if (event_mask & ~0xFu) {
    Hwl_DebugPrint(kModule, 3, "%s: invalid eventSource!\n", op);
    return HWL_FE_ERROR_RANGE;
  }
  const int refused = check_state(op, c, kInitialisedRule, "%s: invalid feState!\n");
  if (refused) return refused;
  BothLocks locks(c);
  c.handle->event_mask = event_mask;
  c.handle->callback = callback;
  c.handle->user = user;
  FeProcessContext* pc = c.process;
  if (pc->thread) return HWL_OK;
  // The ended flag stays set until the thread has resolved this handle and
  // begun its loop (it clears the flag under the process lock).
  pc->running = 1;
  pc->ended = 1;
  pc->period_ms = 10;
  pc->thread = VyrCore_TaskCreate(Fe_CallbackFreqThread_Scd, handle, VYRCORE_PRIO_70);
  if (!pc->thread) {
    pc->running = 0;
    Hwl_DebugPrint(kModule, 3, "%s: could not create callback thread!\n", op);
    return HWL_ERROR_CORE_DRIVER;
  }
  Hwl_AddStopHook(c.context, status_stop_hook, pc);
  // The thread resolves its handle when it first runs. Were the handle
  // closed before that, the thread would end at once without a word: the
  // process would have a thread record but no thread (no notifications any
  // more), and its last close would wait for an ended flag that nothing
  // sets. So the registration returns only once the thread has taken the
  // handle up (or a close of the handle or of the process has come first).
  locks.release();
  while (pc->ended && pc->running && c.handle->type_word == kFeTypeWord) VyrCore_Sleep(0);
  return HWL_OK;
}

int HwlFe_SetCallbackFreq(HWL_HANDLE handle, uint32_t period_ms) {
  static constexpr char op[] = "HwlFe_SetCallbackFreq";
  Hwl_DebugPrint(kModule, 5, "%s: (%08x, %d)\n", op, hex(handle), static_cast<int>(period_ms));
  Contexts c;
  if (!get_contexts(handle, &c)) return HWL_ERROR_INVALID_HANDLE;
  VyrCoreMutexGuard l(c.process->lock);
  c.process->period_ms = period_ms;
  return HWL_OK;
}

int HwlFe_GetCallbackFreq(HWL_HANDLE handle, uint32_t* period_ms) {
  static constexpr char op[] = "HwlFe_GetCallbackFreq";
  Hwl_DebugPrint(kModule, 5, "%s: (%08x, %08x)\n", op, hex(handle), hex(period_ms));
  Contexts c;
  if (!get_contexts(handle, &c)) return HWL_ERROR_INVALID_HANDLE;
  if (!period_ms) {
    Hwl_DebugPrint(kModule, 3, "%s: NULL CallbackFreq!\n", op);
    return HWL_ERROR_NULL_POINTER;
  }
  *period_ms = c.process->period_ms;
  return HWL_OK;
}
