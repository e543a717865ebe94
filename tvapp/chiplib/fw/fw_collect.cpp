// Unsolicited firmware messages and firmware traces (see fw_collect.h).
#include "tvapp/chiplib/fw/fw_collect.h"

#include "hwaccess/uapi/hwaccess_ioctl.h"
#include "tvapp/chiplib/core/vyrcore_board.h"
#include "tvapp/chiplib/core/vyrcore_regs.h"
#include "tvapp/chiplib/fw/fw_hkd.h"
#include "tvapp/chiplib/os/os_memory.h"
#include "tvapp/chiplib/os/os_pending.h"
#include "tvapp/chiplib/os/os_sync.h"
#include "tvapp/chiplib/os/os_thread.h"

namespace {

constexpr int32_t kStartupTicks = 100;  // 1000 ms
constexpr int32_t kEndOfTracesTicks = 3000;
constexpr uint32_t kTraceInfoCommand = 0x4328;
constexpr uint32_t kTraceInfoLastCommand = 0x4329;

// The collect entry for a message word: the first active entry of this
// process that matches it; when only another process's entry matches,
// *foreign is set. A process never stops at another process's entry, so
// processes that collect different words keep apart in the shared table.
HwlCollectEntry* find_recipient(HwlProcessContext* ctx, uint32_t word, uint32_t queue, bool* foreign) {
  *foreign = false;
  for (HwlCollectEntry& e : ctx->frame->collect) {
    if (!e.queue || (e.word & e.mask) != (word & 0x07FFFFFFu & e.mask)) continue;
    if (e.queue == queue) return &e;
    *foreign = true;
  }
  return nullptr;
}

void HkiCollectingThread(void* arg) {
  auto* ctx = static_cast<HwlProcessContext*>(arg);
  const uint32_t queue = ctx->collect_queue;
  Hwl_DebugPrint(0, 5, "FwHkiCollectingThread started, Synchronization Semaphore released\r\n");
  int r = VyrCore_NotificationMsgActivate(queue, VYR_MSG_TYPE_FROM_HKD_UNSOLICITED, 0, 0);
  Hwl_DebugPrint(0, 6, "VyrCore_NotificationMsgActivate(VYR_MSG_TYPE_FROM_HKD_UNSOLICITED) returns 0x%x\r\n", r);
  VyrCore_SemUnlock(ctx->collect_startup_sem);
  while (ctx->collect_run) {
    vyrhw_msg msg{};
    if (VyrCore_NotificationMsgWait(queue, &msg) != 0) continue;
    Hwl_DebugPrint(0, 6, "HkiCollectingThread: VyrCore_NotificationMsgWait() returns a message %d of length %d\r\n",
                   static_cast<int>(msg.kind), static_cast<int>(msg.count));
    if (msg.kind != VYR_MSG_TYPE_FROM_HKD_UNSOLICITED || msg.count < 4 || HkdMsgSlot(msg.word) != 0) continue;
    const uint32_t word = msg.word;
    const bool has_payload = (word & kHkdPayloadFlag) != 0;
    if ((has_payload && msg.count <= 4) || (!has_payload && msg.count != 4) || msg.count > 4 + sizeof msg.payload) {
      Hwl_DebugPrint(0, 3, "HkiCollectingThread: Payload Vialation Message = 0x%x, Length = %d\r\n", word,
                     static_cast<int>(msg.count) - 4);
      continue;
    }
    HwlCollectCallback callback = nullptr;
    void* user_data = nullptr;
    bool foreign = false;
    {
      VyrCoreSemGuard lock(ctx->collect_sem);
      if (HwlCollectEntry* e = find_recipient(ctx, word, queue, &foreign)) {
        callback = e->callback;
        user_data = e->user_data;
      }
    }
    if (callback) {
      callback(user_data, word, msg.payload);
    } else if (foreign) {
      Hwl_DebugPrint(0, 6, "HkiCollectingThread: HKI Notification belongs to other process\r\n");
    } else {
      Hwl_DebugPrint(0, 6, "HkiCollectingThread: No HKI message recepient found for message 0x%x\r\n", word);
    }
  }
  Hwl_DebugPrint(0, 5, "HkiCollectingThread terminating, Synchronization Semaphore is released\r\n");
  VyrCore_SemUnlock(ctx->collect_startup_sem);
}

uint8_t* video_memory(HwlProcessContext* ctx) {
  return static_cast<uint8_t*>(VyrCore_GetAperVirtBaseAddr(static_cast<int>(ctx->chip_info.chip), kAperVideoMemory));
}

int send_logged(HwlProcessContext* ctx, uint32_t word, uint32_t value) {
  int r = FwHki_Send(ctx, word, &value);
  if (r != 0) Hwl_DebugPrint(0, 3, "!!!Error: FwHki_Send(0x%x) fails\r\n", word);
  return r;
}

// The firmware's trace reports: {offset, size} of a filled block, or
// {-1, -1} at the end of a flush.
void HkdTracesCollection(void* user_data, uint32_t word, uint32_t* payload) {
  auto* ctx = static_cast<HwlProcessContext*>(user_data);
  if (!Hwl_ContextValid(ctx) || !ctx->trace_consumer) return;
  if (!payload) {
    Hwl_DebugPrint(0, 3, "HkdTracesCollection: Received message with NULL payload\r\n");
    return;
  }
  const uint32_t command = HkdMsgCommand(word);
  if (command != kTraceInfoCommand && command != kTraceInfoLastCommand) {
    Hwl_DebugPrint(0, 3, "HkdTracesCollection: Received message 0x%x of a wrong type\r\n", word);
    return;
  }
  if (payload[0] == 0xFFFFFFFFu && payload[1] == 0xFFFFFFFFu) {
    if (ctx->trace_end_event) {
      Hwl_DebugPrint(0, 6, "HkdTracesCollection: EndOfTraces Event signal\r\n");
      VyrCore_EventSet(ctx->trace_end_event);
    }
    return;
  }
  if (HkdMsgLength(word) != 2) {
    Hwl_DebugPrint(0, 3, "HkdTracesCollection: Received message 0x%x of a wrong length\r\n", word);
    return;
  }
  const uint32_t offset = payload[0];
  const uint32_t size = payload[1];
  if (size == 0) return;
  const uint32_t start = ctx->frame->trace_offset;
  const uint32_t length = ctx->frame->trace_size;
  if (offset < start || offset - start >= length || size > length) {
    Hwl_DebugPrint(0, 3, "HkdTracesCollection: HKD Trace info (0x%x, 0x%x) has invalid parameter\r\n", offset, size);
    return;
  }
  Hwl_DebugPrint(0, 5, "HkdTracesCollection: HKD Trace info (0x%x, 0x%x)\r\n", offset, size);
  if (const uint8_t* base = video_memory(ctx)) {
    const uint32_t to_end = start + length - offset;
    if (size > to_end) {
      ctx->trace_consumer(ctx->trace_user_data, base + offset, to_end);
      ctx->trace_consumer(ctx->trace_user_data, base + start, size - to_end);
    } else {
      ctx->trace_consumer(ctx->trace_user_data, base + offset, size);
    }
  }
  send_logged(ctx, FRAMEHKD_TRACE_CONSUMED_WORD, size);
}

int debug_send(HwlProcessContext* ctx, uint32_t word, uint32_t value) {
  int r = FwHki_Send(ctx, word, &value);
  if (r != 0) {
    Hwl_DebugPrint(0, 3, "FwDbg_HKDSetDebugLevel: FwHki_Send(0x%lx) fails with error 0x%lx\r\n",
                   static_cast<unsigned long>(word), static_cast<unsigned long>(r));
  }
  return r;
}

}  // namespace

int FwHki_CollectEnable(HwlProcessContext* context, uint32_t word, uint32_t mask, HwlCollectCallback callback,
                        void* user_data) {
  if (!Hwl_ContextValid(context) || !context->frame) return HWL_ERROR_INVALID_HANDLE;
  if (!callback) return HWL_ERROR_NULL_POINTER;
  if (!context->collect_enable_mutex) {
    context->collect_enable_mutex = VyrCore_MutexCreate(HkiCollectEnableMutexKey(context->chip_info.chip));
    if (!context->collect_enable_mutex) {
      Hwl_DebugPrint(0, 3, "FwHkiCollectInit: Invalid process context mutex ID\n");
      return HWL_ERROR_CORE_DRIVER;
    }
  }
  if (context->collect_enable_count == 0) {
    if (VyrCore_MutexLock(context->collect_enable_mutex, -1) != 0) {
      Hwl_DebugPrint(0, 3, "FwHki_CollectEnable: VyrCore_MutexLock() failed, ERROR!\n");
      return HWL_ERROR_CORE_DRIVER;
    }
    int r = context->collect_thread ? HWL_OK : FwHkiCollectInit(context);
    if (VyrCore_MutexUnlock(context->collect_enable_mutex) != 0) {
      Hwl_DebugPrint(0, 3, "FwHki_CollectEnable: VyrCore_MutexUnlock() failed, ERROR!\n");
      r = HWL_ERROR_CORE_DRIVER;
    }
    if (r != HWL_OK) {
      FwCollectCleanup(context);
      return r;
    }
  }
  VyrCoreSemGuard lock(context->collect_sem);
  HWLFramex* f = context->frame;
  HwlCollectEntry* chosen = nullptr;
  HwlCollectEntry* duplicate = nullptr;
  for (HwlCollectEntry& e : f->collect) {
    if (e.queue && e.word == word) duplicate = &e;
    if (!e.queue && !chosen) chosen = &e;
  }
  if (duplicate) {
    Hwl_DebugPrint(0, 4, "FwHkiCollectInsertNewEntry: Duplicated active COLLECT notification entry\r\n");
    chosen = duplicate;
  }
  if (!chosen) {
    Hwl_DebugPrint(0, 3, "!!!Error: FwHki_CollectEnable(0x%x, 0x%x) fails\r\n", word, mask);
    return HWL_ERROR_NOT_SHARED;
  }
  chosen->word = word;
  chosen->mask = mask;
  chosen->user_data = user_data;
  chosen->callback = callback;
  chosen->queue = context->collect_queue;
  ++context->collect_enable_count;
  return HWL_OK;
}

int FwHki_CollectDisable(HwlProcessContext* context, uint32_t word) {
  if (!Hwl_ContextValid(context) || !context->frame) return HWL_ERROR_INVALID_HANDLE;
  if (!context->collect_sem) {
    Hwl_DebugPrint(0, 3, "!!!Error: FwHki_CollectDisable(0x%x) fails\r\n", word);
    return HWL_ERROR_BAD_PARAMETER;
  }
  bool stop = false;
  {
    VyrCoreSemGuard lock(context->collect_sem);
    HwlCollectEntry* found = nullptr;
    for (HwlCollectEntry& e : context->frame->collect) {
      if (e.queue && e.word == word) {
        found = &e;
        break;
      }
    }
    if (!found) {
      Hwl_DebugPrint(0, 3, "!!!Error: FwHki_CollectDisable(0x%x) fails\r\n", word);
      return HWL_ERROR_BAD_PARAMETER;
    }
    if (found->queue != context->collect_queue) {
      Hwl_DebugPrint(0, 3, "!!!Error: FwHki_CollectDisable(0x%x) confused\r\n", word);
      return HWL_ERROR_NOT_SHARED;
    }
    *found = {};
    if (context->collect_enable_count > 0) --context->collect_enable_count;
    stop = context->collect_enable_count == 0;
  }
  if (stop) FwCollectCleanup(context);
  return HWL_OK;
}

int FwHkiCollectInit(HwlProcessContext* context) {
  const uint32_t chip = context->chip_info.chip;
  bool ok = false;
  context->collect_queue = VyrCore_NotificationQueueCreate(chip, VYR_MSG_TYPE_FROM_HKD_UNSOLICITED);
  context->collect_sem = VyrCore_SemCreate(HkiCollectSemKey(chip), 1);
  context->collect_startup_sem = VyrCore_SemCreate(0, 1);
  if (context->collect_queue && context->collect_sem && context->collect_startup_sem &&
      VyrCore_SemLock(context->collect_startup_sem, kStartupTicks) == 0) {
    context->collect_run = 1;
    context->collect_thread = VyrCore_TaskCreate(HkiCollectingThread, context, VYRCORE_PRIO_CREATOR);
    if (!context->collect_thread) {
      context->collect_run = 0;
    } else if (VyrCore_SemLock(context->collect_startup_sem, kStartupTicks) == 0) {
      Hwl_DebugPrint(0, 5, "FwHkiCollectInit: Thread Synchronization Semaphore %d passed\r\n",
                     static_cast<int>(context->collect_startup_sem));
      ok = true;
    }
  }
  if (context->collect_startup_sem) VyrCore_SemDelete(context->collect_startup_sem);
  context->collect_startup_sem = 0;
  if (ok) return HWL_OK;
  Hwl_DebugPrint(0, 3, "FwHkiCollectInit() fails\r\n");
  return HWL_ERROR_CORE_DRIVER;
}

void FwCollectCleanup(HwlProcessContext* context) {
  const uint32_t sem = VyrCore_SemCreate(0, 1);
  if (sem == 0) return;
  context->collect_startup_sem = sem;
  if (VyrCore_SemLock(sem, kStartupTicks) == 0) {
    Hwl_DebugPrint(0, 5, "FwCollectCleanup: Setting the thread termination\r\n");
    context->collect_run = 0;
    if (context->collect_queue) VyrCore_NotificationQueueDelete(context->collect_queue);
    if (context->collect_thread) {
      VyrCore_SemLock(sem, kStartupTicks);
      Hwl_DebugPrint(0, 5, "FwCollectCleanup: Synchronization Semaphore passed\r\n");
      VyrCore_TaskDelete(context->collect_thread);
    }
  }
  context->collect_thread = nullptr;
  context->collect_startup_sem = 0;
  VyrCore_SemDelete(sem);
  const uint32_t old_queue = context->collect_queue;
  context->collect_queue = 0;
  if (context->collect_sem) {
    int n = 0;
    {
      VyrCoreSemGuard lock(context->collect_sem);
      for (HwlCollectEntry& e : context->frame->collect) {
        if (old_queue && e.queue == old_queue) {
          e = {};
          ++n;
        }
      }
    }
    Hwl_DebugPrint(0, 4, "FwCollectCleanup: %d pending HKI messages notification clients\r\n", n);
    VyrCore_SemDelete(context->collect_sem);
    context->collect_sem = 0;
  }
  context->collect_enable_count = 0;
}

void FwHkiCollectReleaseAll(HwlProcessContext* context) {
  HWLFramex* f = context->frame;
  bool listed = false;
  for (const HwlCollectEntry& e : f->collect) {
    if (!e.queue) continue;
    if (!listed) {
      Hwl_DebugPrint(0, 0, "FwHki Message call backs left active by application:\n");
      Hwl_DebugPrint(0, 0, " Message  Mask     Context  MQueID\n");
      listed = true;
    }
    Hwl_DebugPrint(
        0, 0, " %08lx %08lx %08lx %08lx  \n", static_cast<unsigned long>(e.word), static_cast<unsigned long>(e.mask),
        static_cast<unsigned long>(reinterpret_cast<uintptr_t>(e.user_data)), static_cast<unsigned long>(e.queue));
  }
  if (!listed) return;
  FwCollectCleanup(context);
  for (HwlCollectEntry& e : f->collect) e = {};
  VyrCore_Sleep(200);
}

// ---- Traces ----------------------------------------------------------------------------------

int Hwl_HKDTraceEnable(HwlProcessContext* context, uint32_t size, HwlTraceConsumer consumer, void* user_data) {
  if (!Hwl_ContextValid(context) || !context->frame) return HWL_ERROR_INVALID_HANDLE;
  if (!consumer) return HWL_ERROR_NULL_POINTER;
  HWLFramex* f = context->frame;
  if (f->trace_offset) return HWL_ERROR_NOT_SHARED;
  uint32_t channel = f->channel;
  uint32_t offset = 0;
  void* buffer = VyrCore_VideoMemAlloc(static_cast<int>(context->chip_info.chip), &channel, size, 4, &offset, 3);
  if (!buffer) return HWL_ERROR_OUT_OF_RESOURCE;
  VyrCore_VideoMemSetName(buffer, "HKD Trace buffer");
  Hwl_DebugPrint(0, 5, "FwHki_CollectEnable(0x%lx, 0x%lx)\r\n", static_cast<unsigned long>(offset),
                 static_cast<unsigned long>(size));
  f->trace_offset = offset;
  f->trace_size = size;
  int r = FwHki_CollectEnable(context, kHkdTraceInfoWord, kHkdTraceInfoMask, HkdTracesCollection, context);
  if (r != 0) {
    Hwl_DebugPrint(0, 3, "!!!Error: FwHki_CollectEnable(0x%x, 0x%x) fails\r\n", kHkdTraceInfoWord, kHkdTraceInfoMask);
  } else {
    context->trace_consumer = consumer;
    context->trace_user_data = user_data;
    const uint32_t config[4] = {kHkdConfigTraceBuffer, offset, size, kHkdTraceBlockBytes};
    r = FwHki_Send(context, FRAMEHKD_CONFIG_SET_TRACE_WORD, config);
    if (r != 0) {
      Hwl_DebugPrint(0, 3, "!!!Error: FwHki_Send(0x%x) fails\r\n", FRAMEHKD_CONFIG_SET_TRACE_WORD);
    } else {
      const uint32_t print = kHkdConfigPrintToTrace;
      r = FwHki_Send(context, FRAMEHKD_CONFIG_SET_WORD, &print);
      if (r != 0) {
        VyrCore_DebugPrint("!!!Error 0x%x: FwHki_Send(0x%lx) fails\r\n", static_cast<unsigned>(r),
                           static_cast<unsigned long>(FRAMEHKD_CONFIG_SET_WORD));
      }
    }
  }
  if (r != 0) CleanupHKDTracing(context);
  return r;
}

int CleanupHKDTracing(HwlProcessContext* context) {
  int result = HWL_OK;
  context->trace_end_event = VyrCore_EventCreate(kHkdEndOfTracesEventKey, 0);
  if (!context->trace_end_event)
    Hwl_DebugPrint(0, 3, "!!!Error: VyrCore_EventCreate(0x%x) fails\r\n", kHkdEndOfTracesEventKey);
  FwDbg_HKDSetDebugLevel(context, 0);
  send_logged(context, FRAMEHKD_CONFIG_CLEAR_WORD, kHkdConfigPrintToTrace);
  // The firmware reports what is left of the buffer, then {-1, -1}.
  send_logged(context, FRAMEHKD_CONFIG_CLEAR_WORD, kHkdConfigTraceBuffer);
  if (context->trace_end_event) {
    int r = VyrCore_EventWait(context->trace_end_event, 1, kEndOfTracesTicks);
    if (r != 0) Hwl_DebugPrint(0, 3, "!!!Error %d: CleanupHKDTracing: lost EndOfTraces signal\r\n", r);
    const uint32_t event = context->trace_end_event;
    context->trace_end_event = 0;
    VyrCore_EventDelete(event);
  }
  if (context->trace_consumer) {
    if (FwHki_CollectDisable(context, kHkdTraceInfoWord) != 0) {
      Hwl_DebugPrint(0, 3, "!!!Error: FwHki_CollectDisable(0x%x) fails\r\n", kHkdTraceInfoWord);
    }
    context->trace_consumer = nullptr;
    context->trace_user_data = nullptr;
  }
  HWLFramex* f = context->frame;
  if (f->trace_offset) {
    uint8_t* base = video_memory(context);
    if (!base || VyrCore_VideoMemFree(static_cast<int>(context->chip_info.chip), base + f->trace_offset) != 0) {
      Hwl_DebugPrint(0, 3, "!!!Error: VyrCore_VideoMemFree(0x%x, 0x%x) fails\r\n", f->trace_offset, f->trace_size);
      result = HWL_ERROR_CORE_DRIVER;
    }
    f->trace_offset = 0;
    f->trace_size = 0;
  }
  return result;
}

int Hwl_HKDTraceDisable(HwlProcessContext* context) {
  if (!Hwl_ContextValid(context) || !context->frame) return HWL_ERROR_INVALID_HANDLE;
  if (!context->frame->trace_offset) return HWL_OK;
  return CleanupHKDTracing(context);
}

int FwDbg_HKDTraceFlush(HwlProcessContext* context) {
  if (!Hwl_ContextValid(context) || !context->frame) return HWL_ERROR_INVALID_HANDLE;
  if (!context->frame->trace_offset) return HWL_OK;
  return send_logged(context, FRAMEHKD_TRACE_CONSUMED_WORD, 0xFFFFFFFFu);
}

int Hwl_HKDTraceFlush(HwlProcessContext* context) { return FwDbg_HKDTraceFlush(context); }

// ---- Firmware debug controls ---------------------------------------------------------------------

int FwDbg_HKDSetDebugLevel(HwlProcessContext* context, uint32_t debug_word) {
  return debug_send(context, FRAMEHKD_DEBUG_LEVEL_WORD, debug_word);
}

int Hwl_HKDSetDebugLevel(HwlProcessContext* context, uint32_t debug_word) {
  return FwDbg_HKDSetDebugLevel(context, debug_word | kHkdDebugWordOpen);
}

int FwDbg_HKDToggleDebugFlag(HwlProcessContext* context, uint32_t bit, uint32_t kind) {
  static constexpr uint32_t kWords[4] = {FRAMEHKD_EXEC_MASK_WORD, FRAMEHKD_STACK_MASK_WORD, FRAMEHKD_LATENCY_MASK_WORD,
                                         FRAMEHKD_HITMISS_MASK_WORD};
  if (kind >= 4) return HWL_ERROR_BAD_ARGUMENT;
  return debug_send(context, kWords[kind], bit);
}

int Hwl_HKDToggleDebugFlag(HwlProcessContext* context, uint32_t bit, uint32_t kind) {
  return FwDbg_HKDToggleDebugFlag(context, bit, kind);
}
