// Interrupt notification queues: queue records, client tables and the
// retrieval threads that turn the driver's interrupt records into callbacks.
#include "tvapp/chiplib/fw/fw_irq.h"

#include <atomic>
#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "hwaccess/uapi/hwaccess_ioctl.h"
#include "tvapp/chiplib/core/vyrcore_board.h"
#include "tvapp/chiplib/os/os_sync.h"
#include "tvapp/chiplib/os/os_thread.h"

namespace {

constexpr uint32_t kModule = 0;           // the framework's print module
constexpr int32_t kSyncTicks = 100;       // 1000 ms in kernel ticks
constexpr uint32_t kFailurePauseMs = 10;  // between failed waits of a thread

std::atomic<FwIrqBinder> g_binder{nullptr};

int bind(HwlProcessContext* context, FwIrqBinding* b) {
  *b = FwIrqBinding{};
  FwIrqBinder binder = g_binder.load();
  if (!context || !binder || binder(context, b) != 0 || !b->irq || !b->tables) return 3;
  return 0;
}

void log(const FwIrqBinding& b, uint32_t level, const char* format, ...) __attribute__((format(printf, 3, 4)));
void log(const FwIrqBinding& b, uint32_t level, const char* format, ...) {
  if (!b.print || (b.shows && !b.shows(kModule, level))) return;
  char text[256];
  va_list ap;
  va_start(ap, format);
  std::vsnprintf(text, sizeof text, format, ap);
  va_end(ap);
  b.print(kModule, level, text);
}

// Words shared with another thread of the process (the retrieval thread) or
// with other processes (the client tables of the frame block).
uint32_t load(const uint32_t& word) { return __atomic_load_n(&word, __ATOMIC_ACQUIRE); }
void store(uint32_t& word, uint32_t value) { __atomic_store_n(&word, value, __ATOMIC_RELEASE); }
bool claim(uint32_t& word, uint32_t value) {
  uint32_t expected = 0;
  return __atomic_compare_exchange_n(&word, &expected, value, false, __ATOMIC_ACQ_REL, __ATOMIC_ACQUIRE);
}

// The running record of a queue handle (optionally of an owner too).
FwIrqQueueRecord* find_record(const FwIrqBinding& b, uint32_t queue, const uint32_t* owner = nullptr) {
  if (queue == 0) return nullptr;
  for (FwIrqQueueRecord& r : b.irq->record) {
    if (load(r.queue) == queue && (!owner || r.owner == *owner)) return &r;
  }
  return nullptr;
}

void free_entry(FwIrqClient& e) { store(e.queue, 0); }

bool same_source(const FwIrqClient& e, uint32_t block, uint32_t status_reg) {
  return e.block == block && e.status_reg == status_reg;
}

// The two callback forms share the entry's word; `void (*)()` is the
// neutral function type between them.
template <typename To, typename From>
To callback_cast(From f) {
  return reinterpret_cast<To>(reinterpret_cast<void (*)()>(f));
}

// Undoes what a failing create made after it took the record.
void abandon(FwIrqQueueRecord& r, bool queue_deleted = false) {
  if (r.startup_mutex) VyrCore_MutexDelete(r.startup_mutex);
  if (r.queue_mutex) VyrCore_MutexDelete(r.queue_mutex);
  const uint32_t queue = load(r.queue);
  if (queue && !queue_deleted) VyrCore_NotificationQueueDelete(queue);
  r.startup_mutex = 0;
  r.queue_mutex = 0;
  r.thread = nullptr;
  r.owner = 0;
  r.client_count = 0;
  r.clients = nullptr;
  r.context = nullptr;
  store(r.run, 0);
  store(r.queue, 0);
}

int create_queue(const FwIrqBinding& b, HwlProcessContext* context, uint32_t owner, uint32_t* out) {
  FwIrqQueueRecord* r = nullptr;
  int index = -1;
  {
    VyrCoreMutexGuard hold(b.irq->irq_mutex);
    for (int i = 0; i < kFwIrqQueues; ++i) {
      if (load(b.irq->record[i].queue) == 0) {
        index = i;
        r = &b.irq->record[i];
        break;
      }
    }
    if (!r) {
      log(b, 3, "FwIrq_QueueCreate: out of empty IRQ queue resources\r\n");
      return 9;
    }
    const uint32_t queue = VyrCore_NotificationQueueCreate(b.chip, VYR_MSG_TYPE_INTERRUPT_OCCURRED);
    if (queue == 0) {
      log(b, 3, "FwIrq_QueueCreate: fails to creare notification messages queue\r\n");
      return 13;
    }
    store(r->queue, queue);  // takes the record
  }
  const uint32_t queue = load(r->queue);
  FwIrqClientTable* clients = &b.tables->table[index];
  // Entries that still name this handle were left by a process that ended
  // without closing; the driver gives the handle out afresh, so they go.
  for (FwIrqClient& e : clients->entry) {
    if (load(e.queue) == queue) free_entry(e);
  }

  r->queue_mutex = VyrCore_MutexCreate(0);
  if (r->queue_mutex == 0) {
    log(b, 3, "FwIrq_QueueCreate: fails to creare shared mutex 0x%x\r\n", 0u);
    abandon(*r);
    return 13;
  }
  r->startup_mutex = VyrCore_MutexCreate(0);
  if (r->startup_mutex == 0) {
    log(b, 3, "FwIrq_QueueCreate: fails to creare non-shared mutex\r\n");
    abandon(*r);
    return 13;
  }
  if (VyrCore_MutexLock(r->startup_mutex, kSyncTicks) != 0) {
    log(b, 3, "FwIrq_QueueCreate: fails to lock synchronization mutex\r\n");
    abandon(*r);
    return 13;
  }
  store(r->run, 1);
  r->context = context;
  r->owner = owner;
  r->clients = clients;
  r->client_count = 0;
  r->thread = VyrCore_TaskCreate(FwIrqRetrievalThread, r, kFwIrqThreadPriority);
  if (!r->thread) {
    log(b, 3, "FwIrq_QueueCreate: fails to start IRQ retrieval thread\r\n");
    abandon(*r);
    return 13;
  }
  if (VyrCore_MutexLock(r->startup_mutex, kSyncTicks) != 0) {
    log(b, 3, "FwIrq_QueueCreate: fails to synchronize with IRQ retrieval thread\r\n");
    // The thread is stopped before its record goes: the flag, then the
    // queue it waits on.
    store(r->run, 0);
    VyrCore_NotificationQueueDelete(queue);
    VyrCore_TaskDelete(r->thread);
    abandon(*r, true);
    return 13;
  }
  log(b, 5, "FwIrq_QueueCreate: Thread Synchronization Mutex %d passed\r\n", static_cast<int>(r->startup_mutex));
  VyrCore_MutexDelete(r->startup_mutex);
  r->startup_mutex = 0;
  *out = queue;
  return 0;
}

// The first active entry of this queue for the source whose mask shares a
// bit with `bits`, copied under the queue mutex (a join may be rewriting an
// entry). False when there is none.
bool next_client(const FwIrqQueueRecord& r, uint32_t queue, const vyrhw_irq_note& note, uint32_t bits,
                 FwIrqClient* out) {
  VyrCoreMutexGuard hold(r.queue_mutex);
  for (const FwIrqClient& e : r.clients->entry) {
    if (load(e.queue) != queue || !same_source(e, note.block, note.status_reg) || (e.mask & bits) == 0) continue;
    *out = e;
    return true;
  }
  return false;
}

void deliver(const FwIrqBinding& b, const FwIrqQueueRecord& r, uint32_t queue, const vyrhw_irq_note& note) {
  uint32_t bits = note.status_bits;
  const uint64_t time = static_cast<uint64_t>(note.time_high) << 32 | note.time_low;
  while (bits != 0) {
    FwIrqClient e;
    if (!next_client(r, queue, note, bits, &e)) {
      log(b, 6, "IrqRetrievalThread: No IRQ notification entry found\r\n");
      log(b, 6, "Not found: SubDeviceId = %d, StatusRegister = 0x%x, StatusBits = 0x%x\r\n",
          static_cast<int>(note.block), note.status_reg, bits);
      return;
    }
    // No lock is held here: a callback may join or leave.
    if (e.time_flag == 1) {
      callback_cast<FwIrqTimedCallback>(e.callback)(e.user_data, note.block, note.status_reg, bits & e.mask, note.flag,
                                                    time);
    } else {
      e.callback(e.user_data, note.block, note.status_reg, bits & e.mask, note.flag);
    }
    bits &= ~e.mask;
  }
}

}  // namespace

void FwIrq_SetBinder(FwIrqBinder binder) { g_binder.store(binder); }

// ---- Queues -------------------------------------------------------------------------------

int FwIrq_QueueCreate(HwlProcessContext* context, uint32_t owner, uint32_t* queue) {
  FwIrqBinding b;
  if (bind(context, &b) != 0) return 3;
  if (!queue) return 1;
  *queue = 0;
  const int result = create_queue(b, context, owner, queue);
  if (result != 0) {
    *queue = 0;
    log(b, 3, "FwIrq_QueueCreate() fails with error 0x%lx\r\n", static_cast<unsigned long>(result));
  }
  return result;
}

void FwIrqRetrievalThread(void* arg) {
  auto* r = static_cast<FwIrqQueueRecord*>(arg);
  FwIrqBinding b;
  bind(r->context, &b);  // for the prints only
  const uint32_t queue = load(r->queue);
  log(b, 5, "FwIrqRetrievalThread (Queue entry 0x%lx) started, Synchronization Mutex released\r\n",
      static_cast<unsigned long>(queue));
  const int activated = VyrCore_NotificationMsgActivate(queue, VYR_MSG_TYPE_INTERRUPT_OCCURRED, 0, 0);
  log(b, 6, "VyrCore_NotificationMsgActivate(%d, VYR_MSG_TYPE_INTERRUPT_OCCURRED) returns 0x%x\r\n",
      static_cast<int>(queue), static_cast<unsigned>(activated));
  VyrCore_MutexUnlock(load(r->startup_mutex));

  while (load(r->run)) {
    vyrhw_msg msg{};
    const int w = VyrCore_NotificationMsgWait(queue, &msg);
    if (w != 0) {
      if (w != 2) log(b, 6, "IrqRetrievalThread core result =%08lX\r\n", static_cast<unsigned long>(w));
      // A failure that lasts (the device gone) must not spin the thread.
      if (load(r->run)) VyrCore_Sleep(kFailurePauseMs);
      continue;
    }
    log(b, 6, "IrqRetrievalThread: VyrCore_NotificationMsgWait() returns a message (%d, %d)\r\n",
        static_cast<int>(msg.kind), static_cast<int>(msg.count));
    if (msg.kind != VYR_MSG_TYPE_INTERRUPT_OCCURRED || msg.count < sizeof(vyrhw_irq_note)) continue;
    // The records follow the count; a count beyond the record is cut to it.
    constexpr uint32_t kRoom = sizeof msg - offsetof(vyrhw_msg, word);
    const uint32_t n = (msg.count < kRoom ? msg.count : kRoom) / sizeof(vyrhw_irq_note);
    const auto* bytes = reinterpret_cast<const uint8_t*>(&msg.word);
    for (uint32_t i = 0; i < n; ++i) {
      vyrhw_irq_note note;
      std::memcpy(&note, bytes + i * sizeof note, sizeof note);
      deliver(b, *r, queue, note);
    }
  }
  log(b, 5, "IrqRetrievalThread (queue 0x%lx) terminating, Synchronization Mutex is released\r\n",
      static_cast<unsigned long>(queue));
  VyrCore_MutexUnlock(load(r->startup_mutex));
}

int FwIrq_QueueDestroy(HwlProcessContext* context, uint32_t owner, uint32_t queue) {
  FwIrqBinding b;
  if (bind(context, &b) != 0) return 3;
  FwIrqQueueRecord* r = find_record(b, queue, &owner);
  if (!r) {
    log(b, 3, "FwIrq_QueueDestroy: didn't find IRQ queue %d\r\n", static_cast<int>(queue));
    return 7;
  }
  const uint32_t sync = VyrCore_MutexCreate(0);
  if (sync == 0) {
    log(b, 3, "FwIrq_QueueDestroy: fails to creare non-shared mutex\r\n");
    return 13;
  }
  if (VyrCore_MutexLock(sync, kSyncTicks) != 0) {
    log(b, 3, "FwIrq_QueueDestroy: fails to lock the synchronization mutex 0x%lx\r\n",
        static_cast<unsigned long>(sync));
    VyrCore_MutexDelete(sync);
    return 13;
  }
  int result = 0;
  store(r->startup_mutex, sync);  // the thread releases it as it ends
  log(b, 5, "FwIrq_QueueDestroy(0x%lx): Setting the thread termination\r\n", static_cast<unsigned long>(queue));
  store(r->run, 0);
  // Deleting the driver queue ends the thread's wait. The record keeps the
  // handle (stays taken) until its mutexes are gone, below.
  VyrCore_NotificationQueueDelete(queue);
  if (r->thread) {
    if (VyrCore_MutexLock(sync, kSyncTicks) != 0) {
      log(b, 3, "FwIrq_QueueDestroy: fails to synchronize with thread\r\n");
      result = 13;
    } else {
      log(b, 5, "FwIrq_QueueDestroy(0x%lx): Synchronization Mutex passed\r\n", static_cast<unsigned long>(queue));
    }
    // Stopped in any case: the record must not be reused under a live thread.
    if (VyrCore_TaskDelete(r->thread) != 0) {
      log(b, 3, "FwIrq_QueueDestroy: fails to delete task 0x%lx\r\n",
          static_cast<unsigned long>(reinterpret_cast<uintptr_t>(r->thread)));
      result = 13;
    }
  }
  r->thread = nullptr;
  {
    VyrCoreMutexGuard hold(b.irq->irq_mutex);
    VyrCore_MutexDelete(sync);
    r->startup_mutex = 0;
    {
      VyrCoreMutexGuard table(r->queue_mutex);
      uint32_t left = 0;
      for (FwIrqClient& e : r->clients->entry) {
        if (load(e.queue) != queue) continue;
        log(b, 4, "FwIrq_QueueDestroy: Owner %d left pending IRQ client %d:0x%x:0x%x\r\n", static_cast<int>(owner),
            static_cast<int>(e.block), e.status_reg, e.mask);
        free_entry(e);
        ++left;
      }
      if (left) {
        log(b, 3, "FwIrq_QueueDestroy: Owner %d left %d pending IRQ clients\r\n", static_cast<int>(owner),
            static_cast<int>(left));
      }
    }
    VyrCore_MutexDelete(r->queue_mutex);
    r->queue_mutex = 0;
    r->owner = 0;
    r->client_count = 0;
    r->clients = nullptr;
    r->context = nullptr;
    store(r->queue, 0);
  }
  return result;
}

// ---- Subscriptions -----------------------------------------------------------------------

int FwIrq_QueueJoin(HwlProcessContext* context, uint32_t queue, uint32_t block, uint32_t status_reg, uint32_t mask,
                    FwIrqTimedCallback callback, void* user_data) {
  return FwIrq_QueueJoinPrivate(context, queue, block, status_reg, mask, callback_cast<FwIrqCallback>(callback),
                                user_data, 1);
}

int FwIrq_QueueJoinPrivate(HwlProcessContext* context, uint32_t queue, uint32_t block, uint32_t status_reg,
                           uint32_t mask, FwIrqCallback callback, void* user_data, uint32_t time_flag) {
  if (!callback) return 1;
  FwIrqBinding b;
  if (bind(context, &b) != 0) return 3;
  FwIrqQueueRecord* r = find_record(b, queue);
  if (!r) {
    log(b, 3, "FwIrq_QueueDestroy: didn't find IRQ queue %d\r\n", static_cast<int>(queue));
    return 7;
  }
  int activated = 0;
  {
    VyrCoreMutexGuard hold(r->queue_mutex);
    FwIrqClient* entry = nullptr;
    for (FwIrqClient& e : r->clients->entry) {
      if (load(e.queue) == queue && same_source(e, block, status_reg) && (e.mask & mask) != 0) {
        log(b, 4, "FwIrqInsertNewEntry: Duplicated active IRQ notification entry\r\n");
        entry = &e;  // the last duplicate is reused
      }
    }
    // The same source and bits joined again (a filter started anew): the
    // entry takes the new callback and stays one subscription, which one
    // leave ends. Enabling the bits again would count them twice in the
    // driver (still enabled after the leave) and acknowledge an interrupt
    // of theirs that is waiting to be served.
    if (entry && entry->mask == mask) {
      entry->callback = callback;
      entry->user_data = user_data;
      entry->time_flag = time_flag;
      return 0;
    }
    if (!entry) {
      // Processes whose queues have this index share the table: a free
      // entry is claimed atomically, then filled (this queue's thread reads
      // it only under the queue mutex, held here).
      for (FwIrqClient& e : r->clients->entry) {
        if (load(e.queue) == 0 && claim(e.queue, queue)) {
          entry = &e;
          break;
        }
      }
    }
    if (!entry) {
      log(b, 3, "!!!Error: FwIrq_QueueJoinPrivate(%d, 0x%x, 0x%x) fails for queue %d\r\n", static_cast<int>(block),
          status_reg, mask, static_cast<int>(queue));
      return 24;
    }
    entry->block = block;
    entry->status_reg = status_reg;
    entry->mask = mask;
    entry->callback = callback;
    entry->user_data = user_data;
    entry->time_flag = time_flag;
    store(entry->queue, queue);
    activated = VyrCore_InterruptMsgActivate(queue, block, status_reg, mask);
    ++r->client_count;  // counted under the mutex: a callback may join meanwhile
  }
  if (activated != 0) {
    log(b, 3, "!!!Core Error 0x%x: VyrCore_InterruptMsgActivate(%d) fails\r\n", static_cast<unsigned>(activated),
        static_cast<int>(queue));
    return 13;
  }
  return 0;
}

int FwIrq_QueueLeave(HwlProcessContext* context, uint32_t queue, uint32_t block, uint32_t status_reg, uint32_t mask) {
  FwIrqBinding b;
  if (bind(context, &b) != 0) return 3;
  FwIrqQueueRecord* r = find_record(b, queue);
  if (!r) {
    log(b, 3, "FwIrq_QueueDestroy: didn't find IRQ queue %d\r\n", static_cast<int>(queue));
    return 7;
  }
  if (r->client_count == 0) {
    log(b, 4, "FwIrq_QueueLeave: removing a phony client %d:0x%x:0x%x\r\n", static_cast<int>(block), status_reg, mask);
    return 0;
  }
  bool found = false;
  bool foreign = false;
  int deactivated = 0;
  {
    VyrCoreMutexGuard hold(r->queue_mutex);
    for (FwIrqClient& e : r->clients->entry) {
      const uint32_t owner_queue = load(e.queue);
      if (owner_queue == 0 || !same_source(e, block, status_reg) || e.mask != mask) continue;
      if (owner_queue != queue) {
        foreign = true;  // another process's entry
        continue;
      }
      deactivated = VyrCore_InterruptMsgDeactivate(queue, block, status_reg, mask);
      free_entry(e);
      --r->client_count;
      found = true;
      break;
    }
  }
  if (found) {
    if (deactivated != 0) {
      log(b, 3, "!!!Core Error 0x%x: VyrCore_InterruptMsgDeactivate() fails\r\n", static_cast<unsigned>(deactivated));
    }
    return 0;
  }
  if (foreign) {
    log(b, 3, "!!!Error: FwIrq_NotifyDisable(%d:0x%x:0x%x) confused for queue %d\r\n", static_cast<int>(block),
        status_reg, mask, static_cast<int>(queue));
    return 24;
  }
  log(b, 4, "!!!Error: FwIrq_QueueLeave(%d:0x%x:0x%x) fails for queue %d\r\n", static_cast<int>(block), status_reg,
      mask, static_cast<int>(queue));
  return 10;
}

// ---- The own queue -------------------------------------------------------------------------

int FwIrq_NotifyEnable(HwlProcessContext* context, uint32_t block, uint32_t status_reg, uint32_t mask,
                       FwIrqCallback callback, void* user_data) {
  return FwIrq_NotifyEnablePrivate(context, block, status_reg, mask, callback, user_data, 0);
}

int FwIrq_NotifyEnableEx(HwlProcessContext* context, uint32_t block, uint32_t status_reg, uint32_t mask,
                         FwIrqTimedCallback callback, void* user_data) {
  return FwIrq_NotifyEnablePrivate(context, block, status_reg, mask, callback_cast<FwIrqCallback>(callback), user_data,
                                   1);
}

int FwIrq_NotifyEnablePrivate(HwlProcessContext* context, uint32_t block, uint32_t status_reg, uint32_t mask,
                              FwIrqCallback callback, void* user_data, uint32_t time_flag) {
  FwIrqBinding b;
  if (bind(context, &b) != 0) return 3;
  if (Os_MutexLock(b.irq->context_mutex) != 0) return 13;
  const int r =
      FwIrq_QueueJoinPrivate(context, b.irq->own_queue, block, status_reg, mask, callback, user_data, time_flag);
  if (r == 0) ++b.irq->own_clients;
  Os_MutexUnlock(b.irq->context_mutex);
  return r;
}

int FwIrq_NotifyDisablePrivate(HwlProcessContext* context, uint32_t block, uint32_t status_reg, uint32_t mask) {
  FwIrqBinding b;
  if (bind(context, &b) != 0) return 3;
  if (b.irq->own_clients == 0) {
    log(b, 7, "FwIrq_NotifyDisablePrivate: removing a phony client %d:0x%x:0x%x\r\n", static_cast<int>(block),
        status_reg, mask);
    return 0;
  }
  if (Os_MutexLock(b.irq->context_mutex) != 0) return 13;
  const int r = FwIrq_QueueLeave(context, b.irq->own_queue, block, status_reg, mask);
  if (r == 0) --b.irq->own_clients;
  Os_MutexUnlock(b.irq->context_mutex);
  return r == 10 ? 0 : r;
}

// ---- Start and end ---------------------------------------------------------------------------

int FwIrqInit(HwlProcessContext* context) {
  FwIrqBinding b;
  if (bind(context, &b) != 0) return 3;
  const uint32_t key = kFwIrqMutexKey | b.chip;
  b.irq->irq_mutex = VyrCore_MutexCreate(key);
  if (b.irq->irq_mutex == 0) {
    log(b, 3, "FwIrqInit: unable to create IRQ mutex with name 0x%lx\r\n", static_cast<unsigned long>(key));
    return 13;
  }
  uint32_t own = 0;
  int r = FwIrq_QueueCreate(context, kFwIrqOwnOwner, &own);
  if (r == 0 && own == 0) r = 13;
  if (r != 0) {
    log(b, 3, "FwIrqInit: FwIrq_QueueCreate() fails with 0x%x\r\n", static_cast<unsigned>(r));
    return r;
  }
  b.irq->own_queue = own;
  b.irq->own_clients = 0;
  return 0;
}

void FwIrqCleanup(HwlProcessContext* context) {
  FwIrqBinding b;
  if (bind(context, &b) != 0) return;
  if (b.irq->own_queue != 0) {
    const int r = FwIrq_QueueDestroy(context, kFwIrqOwnOwner, b.irq->own_queue);
    if (r != 0) log(b, 3, "FwIrqCleanup: FwIrq_QueueDestroy() fails with 0x%x\r\n", static_cast<unsigned>(r));
    b.irq->own_queue = 0;
    b.irq->own_clients = 0;
  }
  // Queues that components left running: their threads must not outlive the
  // context they serve.
  for (FwIrqQueueRecord& q : b.irq->record) {
    const uint32_t queue = load(q.queue);
    if (queue == 0) continue;
    const int r = FwIrq_QueueDestroy(context, q.owner, queue);
    if (r != 0) log(b, 3, "FwIrqCleanup: FwIrq_QueueDestroy() fails with 0x%x\r\n", static_cast<unsigned>(r));
  }
  if (b.irq->irq_mutex != 0) {
    const int r = VyrCore_MutexDelete(b.irq->irq_mutex);
    if (r != 0) {
      log(b, 3, "FwIrqCleanup: VyrCore_MutexDelete(0x%lx) fails with 0x%x\r\n",
          static_cast<unsigned long>(b.irq->irq_mutex), static_cast<unsigned>(r));
    }
    b.irq->irq_mutex = 0;
  }
}
