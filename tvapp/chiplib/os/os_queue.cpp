// In-process ring queues and periodic software timers of the OS layer.
#include "tvapp/chiplib/os/os_queue.h"

#include <pthread.h>

#include <cstring>

#include "tvapp/chiplib/os/os_memory.h"
#include "tvapp/chiplib/os/os_sync.h"

namespace {

// Bytes free between the write and the read position.
uint32_t free_bytes(const VyrCoreQueue* q) {
  // The subtraction may wrap below zero, and adding the ring size wraps it back. With 8-byte
  // entries and a 32-byte ring, an empty queue (read 0, write 0) gives 32. After three posts
  // (write 24) it gives 8, the spare entry.
  uint32_t space = q->read - q->write;
  if (q->write >= q->read) space += q->size;
  return space;
}

// Positions move by whole entries and the ring is a whole number of entries, so an entry is never
// split at the end: in a 32-byte ring, 24 + 8 goes back to 0.
uint32_t advance(const VyrCoreQueue* q, uint32_t at) {
  at += q->entry;
  return at >= q->size ? 0 : at;
}

// ---- Timers ----

uint32_t g_timers_mutex = 0;
// The index of a slot is also the low part of its timer id. A slot counts as taken while its
// callback is set, even after its thread field was cleared.
VyrCoreTimerSlot g_timers[kVyrTimers];

// The argument is the slot number itself, cast to a pointer, not an address.
void timer_thread(void* arg) {
  const int slot = static_cast<int>(reinterpret_cast<uintptr_t>(arg));
  VyrCoreTimerSlot& t = g_timers[slot];
  const uint32_t id = kVyrTimerIdBase + static_cast<uint32_t>(slot);
  while (t.active) {
    VyrCore_Sleep(t.period);  // a deletion from another thread ends the timer here
    // Gives a pending cancellation a place to act even if the sleep in use returned without
    // noticing it.
    pthread_testcancel();
    if (!t.active) break;
    // The callback runs to its end: a deletion waits for it rather than
    // cutting it off inside the driver or with a lock held.
    int state = 0;
    pthread_setcancelstate(PTHREAD_CANCEL_DISABLE, &state);
    t.callback(id, 0, t.cookie);
    // Makes the thread cancellable again, so that a deletion can end it during the next sleep.
    pthread_setcancelstate(state, nullptr);
  }
}

}  // namespace

// ---- Queues ----

VyrCoreQueue* VyrCore_QueueCreate(uint32_t id, uint32_t count, uint32_t words_per_entry) {
  // A count of 0 passes, but such a queue has room for the spare entry only, so each post to it
  // ends as full.
  if (words_per_entry == 0 || words_per_entry > 0x10000u || count > 0x10000u) return nullptr;
  const uint32_t entry = words_per_entry * 4u;
  // Computed in 64 bits because the largest accepted values, 65537 entries of 262144 bytes, do not
  // fit in 32.
  const uint64_t ring = static_cast<uint64_t>(count + 1u) * entry;
  if (ring + sizeof(VyrCoreQueue) > 0x7FFFFFFFu) return nullptr;
  auto* q = static_cast<VyrCoreQueue*>(VyrCore_MemAlloc(static_cast<uint32_t>(ring + sizeof(VyrCoreQueue))));
  if (!q) return nullptr;
  std::memset(q, 0, sizeof *q);
  q->mutex = Os_MutexCreate();
  q->event = q->mutex ? VyrCore_EventCreate(0, 0) : 0;
  // The event is tried only once the mutex exists, so on failure the mutex is the only handle that
  // may need giving back.
  if (!q->mutex || !q->event) {
    if (q->mutex) Os_MutexDelete(q->mutex);
    VyrCore_MemFree(q);
    return nullptr;
  }
  Os_MutexLock(q->mutex);
  q->id = id;
  q->size = static_cast<uint32_t>(ring);
  q->entry = entry;
  q->read = q->write = 0;
  q->ring = reinterpret_cast<uint8_t*>(q + 1);
  Os_MutexUnlock(q->mutex);
  return q;
}

// Waits for room by trying 11 times with 10 sleeps of 100 microseconds between, so a full queue
// holds the caller for about a millisecond before it answers full.
int VyrCore_QueuePost(VyrCoreQueue* queue, const void* entry) {
  if (!queue || !entry) return kQueueError;
  for (int attempt = 1;; ++attempt) {
    Os_MutexLock(queue->mutex);
    // Room for two entries is needed: one for the new entry and one that stays spare. Filling the
    // last one would make write equal read, which means empty.
    if (free_bytes(queue) >= 2 * queue->entry) {
      std::memcpy(queue->ring + queue->write, entry, queue->entry);
      queue->write = advance(queue, queue->write);
      VyrCore_EventSet(queue->event);
      Os_MutexUnlock(queue->mutex);
      return kQueueOk;
    }
    // Released before the sleep, since a receiver needs the mutex to make room.
    Os_MutexUnlock(queue->mutex);
    if (attempt == kQueuePostAttempts) return kQueueFull;
    VyrCore_SleepUs(kQueuePostRetryUs);
  }
}

int VyrCore_QueueReceive(VyrCoreQueue* queue, void* entry, int32_t timeout) {
  if (!queue || !entry) return kQueueError;
  for (;;) {
    if (Os_MutexLock(queue->mutex) != 0) return kQueueError;
    if (queue->read != queue->write) {
      std::memcpy(entry, queue->ring + queue->read, queue->entry);
      queue->read = advance(queue, queue->read);
      // Entries may remain after this. The next receive still finds them, because it compares the
      // positions before it waits on the event.
      VyrCore_EventReset(queue->event);
      Os_MutexUnlock(queue->mutex);
      return kQueueOk;
    }
    Os_MutexUnlock(queue->mutex);
    int r = VyrCore_EventWait(queue->event, 1, timeout);
    if (r != 0) return r == 1 ? kQueueTimedOut : kQueueError;
  }
}

int VyrCore_QueueFlush(VyrCoreQueue* queue) {
  if (!queue) return kQueueError;
  Os_MutexLock(queue->mutex);
  // The old bytes stay in the ring; equal positions alone make it empty.
  queue->read = queue->write = 0;
  VyrCore_EventReset(queue->event);
  Os_MutexUnlock(queue->mutex);
  return kQueueOk;
}

int VyrCore_QueueDelete(VyrCoreQueue* queue) {
  if (!queue) return kQueueError;
  // Copied out because the header holding the id is freed before the unlock and the deletion
  // below.
  const uint32_t mutex = queue->mutex;
  Os_MutexLock(mutex);
  VyrCore_EventDelete(queue->event);
  VyrCore_MemFree(queue);
  Os_MutexUnlock(mutex);
  Os_MutexDelete(mutex);
  return kQueueOk;
}

int Os_QueueServiceInit() { return 1; }
int Os_QueueServiceEnd() { return 1; }

// ---- Timers ----

int Os_TimersInit() {
  std::memset(g_timers, 0, sizeof g_timers);
  g_timers_mutex = Os_MutexCreate();
  return g_timers_mutex ? 1 : 0;
}

int Os_TimersEnd() {
  if (!g_timers_mutex) return 1;  // not started: nothing to end
  int r = Os_MutexDelete(g_timers_mutex) == 0 ? 1 : 0;
  // Cleared even when the deletion failed; from then on creating a timer answers 0.
  g_timers_mutex = 0;
  return r;
}

uint32_t VyrCore_TimerCreate(uint32_t period_ms, void* cookie, VyrCore_TimerCallback callback) {
  if (!callback || !g_timers_mutex) return 0;
  Os_MutexLock(g_timers_mutex);
  int slot = 0;
  while (slot < kVyrTimers && g_timers[slot].callback) ++slot;
  if (slot == kVyrTimers) {
    Os_MutexUnlock(g_timers_mutex);
    return 0;
  }
  VyrCoreTimerSlot& t = g_timers[slot];
  // Filled before the thread starts, because the thread reads the slot at once and would leave its
  // loop if active were still 0.
  t = {callback, cookie, period_ms, 1, nullptr};
  t.thread =
      VyrCore_TaskCreate(timer_thread, reinterpret_cast<void*>(static_cast<uintptr_t>(slot)), VYRCORE_PRIO_CREATOR);
  if (!t.thread) t = {};
  Os_MutexUnlock(g_timers_mutex);
  return t.callback ? kVyrTimerIdBase + static_cast<uint32_t>(slot) : 0;
}

int VyrCore_TimerDelete(uint32_t timer_id) {
  if (timer_id < kVyrTimerIdBase || timer_id >= kVyrTimerIdBase + kVyrTimers || !g_timers_mutex) return 0;
  VyrCoreTimerSlot& t = g_timers[timer_id - kVyrTimerIdBase];
  Os_MutexLock(g_timers_mutex);
  VyrCore_TaskId thread = t.thread;
  if (!t.callback || !thread) {  // free, or already being deleted
    Os_MutexUnlock(g_timers_mutex);
    return 0;
  }
  t.active = 0;
  if (VyrCore_TaskIsCaller(thread)) {
    // Deleted from its own callback: the thread ends here and never comes
    // back, so the slot is freed first.
    t = {};
    Os_MutexUnlock(g_timers_mutex);
    VyrCore_TaskDelete(thread);
    return 0;
  }
  // The callback stays set, so no new timer can take the slot while the old thread may still use
  // it.
  t.thread = nullptr;  // marks the slot as being deleted
  Os_MutexUnlock(g_timers_mutex);
  // Called without the mutex: a running callback may itself create or delete a timer, and would
  // otherwise block on the mutex while this call waits for it.
  VyrCore_TaskDelete(thread);  // waits for a running callback to end
  Os_MutexLock(g_timers_mutex);
  t = {};
  Os_MutexUnlock(g_timers_mutex);
  return 0;
}

int VyrCore_HostTimersInUse() {
  int n = 0;
  // A slot whose deletion is still under way counts as in use.
  for (const VyrCoreTimerSlot& t : g_timers) n += t.callback ? 1 : 0;
  return n;
}
