// Framework notifications (see fw_notify.h).
#include "tvapp/chiplib/fw/fw_notify.h"

#include <cstring>

#include "tvapp/chiplib/fw/fw_collect.h"
#include "tvapp/chiplib/fw/fw_hkd.h"
#include "tvapp/chiplib/os/os_pending.h"
#include "tvapp/chiplib/os/os_sync.h"
#include "tvapp/chiplib/os/os_thread.h"

namespace {

VyrCore_TaskId current_thread() {
  VyrCore_TaskId id = nullptr;
  VyrCore_TaskGetId(&id);
  return id;
}

uint32_t collector_word(const HwlProcessContext* ctx) { return FwNotifyCollectorWord(ctx->process_index); }

int send_collector(HwlProcessContext* ctx, HwlNotifyRecord* rec, uint32_t operation) {
  FwNotifyCollectorMsg msg = {operation, &rec->mutex_b, &rec->completion_sem, FwNotifyMutexKey(rec->instance_id), ctx};
  uint32_t words[5];
  static_assert(sizeof words == sizeof msg);
  std::memcpy(words, &msg, sizeof words);
  return FwHki_Send(ctx, collector_word(ctx), words);
}

uint32_t active_mask_of(const HwlNotifyRecord* rec) {
  uint32_t mask = 0;
  for (int i = 0; i < kHwlNotifySlots; ++i) {
    if (rec->slots[i].callback) mask |= 1u << i;
  }
  return mask;
}

void delete_mutex_b(HwlNotifyRecord* rec) {
  if (rec->mutex_b) VyrCore_MutexDelete(rec->mutex_b);
  rec->mutex_b = 0;
}

// Releases a record: mutex A goes at once, mutex B on the collecting
// thread after every report queued before the round trip.
int fwNotify_Close(HwlProcessContext* ctx, HwlNotifyRecord* rec) {
  rec->registering_thread = nullptr;
  if (rec->mutex_a) VyrCore_MutexDelete(rec->mutex_a);
  rec->mutex_a = 0;
  if (!ctx->collect_thread) {
    // No collecting thread runs in this process: nothing is queued to
    // wait for, and no one would answer the round trip.
    delete_mutex_b(rec);
    return HWL_OK;
  }
  rec->completion_sem = VyrCore_SemCreate(0, 1);
  if (!rec->completion_sem) return HWL_ERROR_CORE_DRIVER;
  VyrCore_SemLock(rec->completion_sem, -1);
  int r = send_collector(ctx, rec, 0);
  if (r == HWL_OK) VyrCore_SemLock(rec->completion_sem, -1);
  VyrCore_SemDelete(rec->completion_sem);
  rec->completion_sem = 0;
  return r;
}

}  // namespace

int FwNotify_OnHwlOpen(HwlProcessContext* context) {
  Hwl_DebugPrint(0, 5, "FwNotify_OnHwlOpen(%p)\n", static_cast<void*>(context));
  if (!Hwl_ContextValid(context)) return HWL_ERROR_INVALID_HANDLE;
  const uint32_t p = context->process_index;
  if (p > kFwNotifyMaxProcessIndex) {
    VyrCore_DebugPrint("WARNING --  process index is to large for collector range (%d, %d)", static_cast<int>(p),
                       static_cast<int>(kFwNotifyMaxProcessIndex));
    return HWL_ERROR_OUT_OF_RESOURCE;
  }
  const uint32_t word = (0x4400u + p) << 5;
  FwHki_CollectEnable(context, word, kFwNotifyCollectorMask, FwNotify_HkdControlCallback, context);
  Hwl_DebugPrint(0, 5, "FwNotify_OnHwlOpen: CollectEnable(%08x/%08x)\n", word, kFwNotifyCollectorMask);
  return HWL_OK;
}

int FwNotify_OnHwlClose(HwlProcessContext* context) {
  Hwl_DebugPrint(0, 5, "FwNotify_OnHwlClose(%p)\n", static_cast<void*>(context));
  if (!Hwl_ContextValid(context)) return HWL_ERROR_INVALID_HANDLE;
  if (context->process_index <= kFwNotifyMaxProcessIndex) {
    FwHki_CollectDisable(context, (0x4400u + context->process_index) << 5);
  }
  return HWL_OK;
}

int FwNotify_OnComponentOpen(HwlProcessContext* context, HwlNotifyRecord* record, uint32_t component, uint32_t sub_kind,
                             uint32_t instance) {
  Hwl_DebugPrint(0, 5, "FwNotify_OnComponentOpen(%p,%p,%d,%d,%d)\n", static_cast<void*>(context),
                 static_cast<void*>(record), static_cast<int>(component), static_cast<int>(sub_kind),
                 static_cast<int>(instance));
  if (component == HWL_FRAMEWORK) return HWL_ERROR_BAD_PARAMETER;
  if (!record) return HWL_ERROR_NULL_POINTER;
  std::memset(record, 0, sizeof *record);
  record->instance_id = (instance & 0xFFFF) | sub_kind << 16;
  return HWL_OK;
}

int FwNotify_OnComponentInfoNotify(HwlProcessContext* context, HwlNotifyRecord* record, uint32_t event_mask,
                                   HwlNotifyCallback callback, void* user_data, uint32_t* first_bit,
                                   uint32_t* active_mask) {
  Hwl_DebugPrint(0, 5, "FwNotify_OnComponentInfoNotify(%p, 0x%08x, %p, %p)\n", static_cast<void*>(record), event_mask,
                 reinterpret_cast<void*>(callback), user_data);
  if (!record || !first_bit || !active_mask) return HWL_ERROR_NULL_POINTER;
  if (!Hwl_ContextValid(context)) return HWL_ERROR_INVALID_HANDLE;
  const VyrCore_TaskId caller = current_thread();
  const uint32_t before = active_mask_of(record);
  *first_bit = before ? before & (~before + 1) : 0;
  *active_mask = before;
  if (event_mask == 0) return HWL_OK;
  if (before == 0) {
    if (!callback) return HWL_OK;
    record->registering_thread = caller;
    Hwl_DebugPrint(0, 5, "fwNotify_Open(%p %p)\n", static_cast<void*>(context), static_cast<void*>(record));
    record->in_callback = 0;
    record->mutex_a = VyrCore_MutexCreate(FwNotifyMutexKey(record->instance_id));
    int r = send_collector(context, record, 1);
    if (r != HWL_OK) return r;
  } else if (record->registering_thread != caller) {
    VyrCore_DebugPrint("WARNING - InfoNotify should not be called from multiple threads for the same component");
  }
  const bool inside = record->in_callback != 0;
  if (inside) {
    VyrCore_DebugPrint("WARNING - Attempt to change callback from within a callback!  This is unsafe!!");
  } else if (VyrCore_MutexLock(record->mutex_a, -1) != 0) {
    return HWL_ERROR_CORE_DRIVER;
  }
  for (int i = 0; i < kHwlNotifySlots; ++i) {
    if (event_mask & (1u << i)) record->slots[i] = {callback, user_data};
  }
  if (!inside) VyrCore_MutexUnlock(record->mutex_a);
  *active_mask = active_mask_of(record);
  if (*active_mask == 0 && before != 0) return fwNotify_Close(context, record);
  return HWL_OK;
}

int FwNotify_OnEvent(HwlNotifyRecord* record, uint32_t event_mask, void* event_data) {
  Hwl_DebugPrint(0, 6, "FwNotify_OnEvent (%p, %08x)\n", static_cast<void*>(record), event_mask);
  if (!record) return HWL_ERROR_NULL_POINTER;
  if (VyrCore_MutexLock(record->mutex_b, -1) != 0) {
    Hwl_DebugPrint(0, 5, "FwNotify_OnEvent - Mutex lock failure! (pInfoContext = %p, hMutex =%ld)\n",
                   static_cast<void*>(record), static_cast<long>(record->mutex_b));
    return HWL_ERROR_START_FAILED;
  }
  for (int i = 0; i < kHwlNotifySlots; ++i) {
    if (!(event_mask & (1u << i))) continue;
    const HwlNotifySlot slot = record->slots[i];
    Hwl_DebugPrint(0, 6, "FwNotify_OnEvent match (%d, %p)\n", i, slot.user_data);
    Hwl_DebugPrint(0, 6, "Calling Callback (%p)\n", reinterpret_cast<void*>(slot.callback));
    if (slot.callback) {
      record->in_callback = 1;
      slot.callback(slot.user_data, record->instance_id, 1u << i, event_data);
      record->in_callback = 0;
    }
  }
  VyrCore_MutexUnlock(record->mutex_b);
  return HWL_OK;
}

int FwNotify_OnComponentClose(HwlProcessContext* context, HwlNotifyRecord* record) {
  Hwl_DebugPrint(0, 5, "FwNotify_OnComponentClose(%p,%p)\n", static_cast<void*>(context), static_cast<void*>(record));
  if (!record || !record->registering_thread) return HWL_OK;
  if (!Hwl_ContextValid(context)) return HWL_ERROR_INVALID_HANDLE;
  VyrCore_DebugPrint("WARNING - Application did not clear all events before closing!");
  if (record->registering_thread != current_thread()) {
    VyrCore_DebugPrint("WARNING - Resource Leak -- mutex resource will not be freed!");
  }
  return fwNotify_Close(context, record);
}

int FwNotify_OnComponentInfoFilter() {
  VyrCore_DebugPrint("WARNING - FwNotify_OnComponentInfoFilter not implemented\n");
  return HWL_OK;
}

void FwNotify_HkdControlCallback(void* user_data, uint32_t word, uint32_t* payload) {
  auto* ctx = static_cast<HwlProcessContext*>(user_data);
  if (!payload || HkdMsgLength(word) < 5) return;
  FwNotifyCollectorMsg msg;
  std::memcpy(&msg, payload, sizeof msg);
  // The addresses mean something only to the process that sent them: a
  // message that does not name this process's context is not followed.
  if (msg.context != ctx || !msg.mutex_b) return;
  if (msg.operation == 1) {
    *msg.mutex_b = VyrCore_MutexCreate(msg.name);
    Hwl_DebugPrint(0, 5, "FwNotify_HkdControlCallback - creating mutex (%p, %ld)\n", static_cast<void*>(msg.mutex_b),
                   static_cast<long>(*msg.mutex_b));
  } else if (msg.operation == 0) {
    Hwl_DebugPrint(0, 5, "FwNotify_HkdControlCallback - deleting mutex (%p)\n", static_cast<void*>(msg.mutex_b));
    if (*msg.mutex_b) VyrCore_MutexDelete(*msg.mutex_b);
    *msg.mutex_b = 0;
    if (msg.completion_sem && *msg.completion_sem) VyrCore_SemUnlock(*msg.completion_sem);
  }
}
