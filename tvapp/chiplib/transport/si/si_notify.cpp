// Stream-interface notifications (the elements' interrupts reach the
// caller's callback, one per buffer passed, in ring order), the hardware
// throttling of a FIFO instance by a transport-stream pipe, and the power
// query.
#include "tvapp/chiplib/core/vyrcore_regs.h"
#include "tvapp/chiplib/core/vyrcore_stream.h"
#include "tvapp/chiplib/fw/fw_irq.h"
#include "tvapp/chiplib/os/os_sync.h"
#include "tvapp/chiplib/transport/si/si_internal.h"

// Turns the interrupts of stream elements into calls of the caller's callback. notify() stores the
// callback in the instance and joins the process's interrupt queue once per element; the queue
// then enters through timed_callback into NotificationCallback, which finds the buffer whose turn
// it is and reports a running count. Callback, user data and count are shared with that dispatcher
// under this one mutex, which serves all instances and is created at the first enabling. For a
// conversion, the producer's callback is set aside for the conversion thread instead. Throttling
// and the two queries work directly on the records of the handle.
uint32_t g_SiNotificationMutex = 0;

namespace {

// Elements share the status registers 32 at a time: element 37 has its bit in the second register,
// 4 bytes after the first, as bit 5 (0x20).
constexpr uint32_t status_reg(uint32_t element) { return VYR_SI_INT_STATUS0 + 4 * (element / 32); }
constexpr uint32_t status_bit(uint32_t element) { return 1u << (element % 32); }

// The caller's callback runs while the notification mutex is held, so a slow one delays the
// notifications of other instances too. An instance without a context, or with an assigned name of
// 128 or more, has no object to look up and gets no call.
void NotificationCallback(void* data, uint32_t status_bits) {
  auto* in = static_cast<SiInstance*>(data);
  if (VyrCore_MutexLock(g_SiNotificationMutex, -1) != 0)
    SI_PRINT(3, "NotificationCallback(SI): VyrCore_MutexLock() failed, ERROR!\n");
  HwlProcessContext* c = in->context;
  if (c && c->frame && in->assigned_name < 128) {
    SiStreamObject* o = &Si_ChipBlock(c->frame)->object[in->assigned_name];
    const uint32_t n = o->data_count;
    uint32_t side = o->buffer_type;
    // Both elements of a FIFO lead to the same callback, so the interrupt bit has to tell them
    // apart: side 2 if the first element's bit is set, otherwise 1. For other types the side is
    // the buffer type itself.
    if (o->buffer_type == HWL_SI_BUFFER_FIFO) side = (status_bits & status_bit(o->element[0])) ? 2 : 1;
    if (o->transform == HWL_SI_TRANSFORM_SRC && in->callback) {
      // A conversion's ring: every transform buffer passed counts.
      ++in->notification_count;
      in->callback(in->callback_handle, side, in->notification_count, in->callback_user);
    } else if (n && in->data_chain && in->callback) {
      // The buffer whose turn it is; buffers without a position give their
      // turn to the next one that has one.
      SiBufferEntry* e = in->data_chain;
      // The count modulo the number of buffers gives the turn. With 4 buffers and a count of 5 the
      // walk stops at index 1; if that buffer has no position, the count goes to 6 and index 2 is
      // taken, and the callback then receives 7.
      for (uint32_t i = 0; e && i < in->notification_count % n; ++i) e = e->next;
      uint32_t looked = 0;
      // At most one round is searched. If no buffer has a position, the count has grown by exactly
      // n, so the turn stays where it was and no call is made.
      while (e && e->info.notify_position < 0 && looked < n) {
        e = e->next ? e->next : in->data_chain;
        ++looked;
        ++in->notification_count;
      }
      if (e && e->info.notify_position >= 0) {
        ++in->notification_count;
        in->callback(in->callback_handle, side, in->notification_count, in->callback_user);
      }
    }
    SI_PRINT(7, "NotificationCallback(SI): Name %d StreamElementIndex %d %d Count %d\n", static_cast<int>(o->name),
             static_cast<int>(o->element[0]), static_cast<int>(o->element[1]),
             static_cast<int>(in->notification_count));
  }
  VyrCore_MutexUnlock(g_SiNotificationMutex);
}

void timed_callback(void* data, uint32_t, uint32_t, uint32_t bits, uint32_t, uint64_t) {
  NotificationCallback(data, bits);
}

}  // namespace

static int notify(HWL_HANDLE si, HwlSiNotifyCallback callback, uint32_t user_data, bool producer);

int HwlSi_Notify(HWL_HANDLE si, HwlSiNotifyCallback callback, uint32_t user_data) {
  return notify(si, callback, user_data, true);
}

int Si_NotifyElement(HWL_HANDLE si, HwlSiNotifyCallback callback, uint32_t user_data) {
  return notify(si, callback, user_data, false);
}

// Shared body of both entries. The producer flag matters only for a conversion: with it the
// callback is merely recorded, without it the element's own interrupt is joined or left.
static int notify(HWL_HANDLE si, HwlSiNotifyCallback callback, uint32_t user_data, bool producer) {
  SiRecords r;
  if (int e = Si_GetContexts(si, "HwlSi_Notify", &r)) return e;
  SiInstance* in = r.instance;
  SiStreamObject* o = r.object;
  if (o->data_count == 0) {
    SI_PRINT(3, "HwlSi_Notify: No buffers attached, ERROR!\n");
    return HWL_SI_ERROR_NO_BUFFERS;
  }
  const uint32_t n = SiElementCount(o->buffer_type);
  // Enabling requires a party in the slot of each element in use, so a FIFO with only its source
  // connected is refused. Disabling skips this test and still works after a party has gone.
  if (callback) {
    for (uint32_t k = 0; k < n; ++k) {
      if (!o->party[k] && (k == 0 || o->buffer_type == HWL_SI_BUFFER_FIFO)) {
        SI_PRINT(3, "HwlSi_Notify:  StreamElementIndex %d is not connected, ERROR!\n", static_cast<int>(o->element[k]));
        return HWL_ERROR_NOT_CONNECTED;
      }
    }
  } else if (!g_SiNotificationMutex || !in->callback) {
    // Disabling an instance that has no callback counts as success and leaves the interrupt queue
    // alone.
    SI_PRINT(6, "HwlSi_Notify: SI notification is disabled\n");
    return HWL_OK;
  }
  // A conversion's producer wants to hear about its data buffers, while the element's interrupt
  // reports transform buffers. Its callback is therefore kept apart and called by the conversion
  // thread after each data buffer it has gone through.
  if (producer && o->transform == HWL_SI_TRANSFORM_SRC) {
    in->src_callback = callback;
    in->src_handle = si;
    in->src_user = user_data;
    return HWL_OK;
  }
  if (callback) {
    // The dispatcher reads the callback and its user data under the
    // notification mutex: both change together, never one without the other.
    if (!g_SiNotificationMutex) g_SiNotificationMutex = VyrCore_MutexCreate(0);
    if (g_SiNotificationMutex && VyrCore_MutexLock(g_SiNotificationMutex, -1) == 0) {
      in->callback_handle = si;
      in->callback_user = user_data;
      in->callback = callback;
      VyrCore_MutexUnlock(g_SiNotificationMutex);
    }
    // The queue is joined after the callback is stored, so an interrupt that arrives right after
    // the join already finds whom to call. The instance is the queue's data pointer and must
    // outlive the membership.
    for (uint32_t k = 0; k < n; ++k) {
      const uint32_t e = o->element[k];
      int failed = !g_SiNotificationMutex;
      if (failed) {
        SI_PRINT(3, "InitNotificationQueue(SI): VyrCore_MutexCreate() failed, ERROR!\n");
      } else if (FwIrq_QueueJoin(r.context, r.process->irq_queue_id, 0, status_reg(e), status_bit(e), timed_callback,
                                 in) != 0) {
        SI_PRINT(3,
                 "InitNotificationQueue(SI): FwIrq_QueueJoin() StreamElementIndex %d Reg 0x%08X Bits 0x%08X failed, "
                 "ERROR!\n",
                 static_cast<int>(e), status_reg(e), status_bit(e));
        failed = 1;
      }
      if (failed) {
        SI_PRINT(3,
                 "Notify(SI): InitNotificationQueue() for Name %d AssignedName %d IrqQueueId 0x%08X StreamElementIndex "
                 "%d failed, ERROR!\n",
                 static_cast<int>(o->name), static_cast<int>(o->assigned_name), r.process->irq_queue_id,
                 static_cast<int>(e));
        SI_PRINT(3, "HwlSi_Notify: Cannot enable/disable notification, ERROR!\n");
        return HWL_ERROR_INTERNAL;
      }
    }
    return HWL_OK;
  }
  // The elements leave the queue before the callback is cleared. If one cannot leave, the function
  // returns early and the callback stays set, so a later disabling is not taken for an already
  // disabled instance.
  for (uint32_t k = 0; k < n; ++k) {
    const uint32_t e = o->element[k];
    if (FwIrq_QueueLeave(r.context, r.process->irq_queue_id, 0, status_reg(e), status_bit(e)) != 0) {
      SI_PRINT(3,
               "DeleteNotificationQueue(SI): FwIrq_QueueLeave() StreamElementIndex %d Reg 0x%04X Bits 0x%08X failed, "
               "ERROR!\n",
               static_cast<int>(e), status_reg(e), status_bit(e));
      SI_PRINT(
          3,
          "Notify(SI): Si_DeleteNoficationQueue() for Name %d AssignedName %d StreamElementIndex %d failed, ERROR!\n",
          static_cast<int>(o->name), static_cast<int>(o->assigned_name), static_cast<int>(e));
      SI_PRINT(3, "HwlSi_Notify: Cannot enable/disable notification, ERROR!\n");
      return HWL_ERROR_INTERNAL;
    }
    SI_PRINT(6, "Notify(SI): Name %d AssignedName %d StreamElementIndex %d is disabled\n", static_cast<int>(o->name),
             static_cast<int>(o->assigned_name), static_cast<int>(e));
  }
  // Taking the mutex lets a dispatch in progress finish with a consistent callback and user data.
  // The count returns to 0, so the next enabling starts again at the head of the data chain.
  if (VyrCore_MutexLock(g_SiNotificationMutex, -1) == 0) {
    in->callback = nullptr;
    in->callback_user = user_data;
    in->notification_count = 0;
    VyrCore_MutexUnlock(g_SiNotificationMutex);
  }
  return HWL_OK;
}

// Polls the status bit instead of waiting for the callback. It looks at the first element alone,
// also for a FIFO, and reads the register without writing it back.
int HwlSi_CheckNotificationPoint(HWL_HANDLE si, HWL_SI_BUFFER_INFO buffer, uint32_t* reached) {
  SiRecords r;
  if (int e = Si_GetContexts(si, "HwlSi_CheckNotificationPoint", &r)) return e;
  if (int e = Si_ValidateSiBufferInfo(si, 1, &buffer, 0)) {
    SI_PRINT(3, "HwlSi_CheckNotificationPoint: ValidateSiBufferInfo() failed, ERROR!\n");
    return e;
  }
  if (!reached) return HWL_ERROR_NULL_POINTER;
  const uint32_t e = r.object->element[0];
  *reached = (VyrCore_ReadReg32(r.chip, status_reg(e)) & status_bit(e)) ? 1 : 0;
  return HWL_OK;
}

int Si_ResetNotificationPosition(HWL_HANDLE si, uint32_t position) {
  SiRecords r;
  if (int e = Si_GetContexts(si, "Si_ResetNotificationPosition", &r)) return e;
  if (VyrCore_StreamControlElementResetInterruptPoint(r.chip, r.object->element[0], 0, position) != 0) {
    SI_PRINT(3, "Si_ResetNotificationPosition: VyrCore_StreamControlElementResetInterruptPoint() failed, ERROR!\n");
    return HWL_ERROR_CORE_DRIVER;
  }
  return HWL_OK;
}

namespace {
// Initialised elements get the setting at once, both of them for a FIFO. Before that there is no
// element to program, so the values are kept in the instance's configuration.
void set_throttling(const SiRecords& r, uint32_t on, uint32_t pipe, uint32_t threshold) {
  if (r.object->elements_initialised) {
    for (uint32_t k = 0; k < SiElementCount(r.object->buffer_type); ++k)
      VyrCore_StreamControlElementResetThrottling(r.chip, r.object->element[k], on, pipe, threshold);
    return;
  }
  r.instance->config.throttle_on = on;
  r.instance->config.throttle_pipe = pipe;
  r.instance->config.throttle_threshold = threshold;
}
}  // namespace

int Si_EnableThrottling(void* si, uint32_t buffer_index, uint32_t threshold, uint32_t) {
  SiRecords r;
  if (int e = Si_GetContexts(si, "Si_EnableThrottling", &r)) return e;
  if (threshold == 0) {
    SI_PRINT(3, "Si_EnableThrottling: Invalid threshold depth, ERROR!\n");
    return HWL_ERROR_BAD_PARAMETER;
  }
  if (r.object->buffer_type != HWL_SI_BUFFER_FIFO) {
    SI_PRINT(3, "Si_EnableThrottling: Invalid buffer type, ERROR!\n");
    return HWL_SI_ERROR_BUFFER_TYPE;
  }
  uint32_t info = 0;
  if (VyrCore_StreamGetChipInfo(r.chip, &info) != 0) {
    SI_PRINT(3, "Si_EnableThrottling: VyrCore_StreamGetChipInfo() failed, ERROR!\n");
    return HWL_ERROR_CORE_DRIVER;
  }
  SI_PRINT(6, "Si_EnableThrottling: M415  Index %d  ThresholdDepth 0x%08X\n", static_cast<int>(buffer_index),
           threshold);
  // The index is handed on as the throttling pipe; 0 to 127 are accepted.
  if (buffer_index >= 128) {
    SI_PRINT(3, "EnableThrottling_M415(SI): Invalid buffer index, ERROR!\n");
    return HWL_ERROR_BAD_PARAMETER;
  }
  set_throttling(r, 1, buffer_index, threshold);
  return HWL_OK;
}

// Takes the same route as enabling, but does not check the buffer type: an instance that is not a
// FIFO has its single element reset.
int Si_DisableThrottling(HWL_HANDLE si) {
  SiRecords r;
  if (int e = Si_GetContexts(si, "Si_DisableThrottling", &r)) return e;
  set_throttling(r, 0, 0, 0xFFFFFF);
  return HWL_OK;
}

// Changes nothing: it only answers whether the instance is idle, with an error while the object is
// active.
int Si_PMControl(HWL_HANDLE si) {
  SiRecords r;
  if (int e = Si_GetContexts(si, "Si_PMControl", &r)) return e;
  return r.object->active ? HWL_ERROR_STILL_STREAMING : HWL_OK;
}
