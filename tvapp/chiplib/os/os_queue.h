// Two small services of the OS layer built from its own threads, mutexes,
// events and heap: an in-process ring queue of fixed-size entries with a
// blocking receive, and eight periodic software timers, each driven by a
// thread of its own.
#pragma once

#include <cstddef>
#include <cstdint>

#include "tvapp/chiplib/os/os_thread.h"

// A queue: one heap block, this header followed by the ring. The ring holds
// one entry more than asked, so that full and empty differ (empty: read ==
// write).
struct VyrCoreQueue {
  uint32_t id;     // the caller's value, kept
  uint32_t size;   // ring bytes: (count + 1) x entry
  uint32_t entry;  // entry bytes: words x 4
  uint32_t read;   // byte offset of the next entry to take
  uint32_t write;  // byte offset of the next free entry
  uint32_t mutex;  // unnamed mutex guarding the header
  uint32_t event;  // unnamed event: set when an entry is posted
  uint8_t* ring;   // just after the header
};
static_assert(sizeof(VyrCoreQueue) == 32, "the queue header is eight words");
static_assert(offsetof(VyrCoreQueue, mutex) == 20 && offsetof(VyrCoreQueue, ring) == 28);

inline constexpr int kQueuePostAttempts = 11;
inline constexpr uint32_t kQueuePostRetryUs = 100;

// Results of the queue calls.
inline constexpr int kQueueOk = 0;
inline constexpr int kQueueTimedOut = 1;
inline constexpr int kQueueError = 2;
inline constexpr int kQueueFull = 4;

// Null when memory, the mutex or the event cannot be had.
VyrCoreQueue* VyrCore_QueueCreate(uint32_t id, uint32_t count, uint32_t words_per_entry);
int VyrCore_QueuePost(VyrCoreQueue* queue, const void* entry);  // 0, 4 full, 2 null
// 0 with an entry, 1 when the time-out (kernel ticks; -1 for ever, 0 only
// looks) passed, 2 on an error.
int VyrCore_QueueReceive(VyrCoreQueue* queue, void* entry, int32_t timeout);
int VyrCore_QueueFlush(VyrCoreQueue* queue);   // 0 (2 for null)
int VyrCore_QueueDelete(VyrCoreQueue* queue);  // 0, or 2 for null

// Started and ended with the OS layer (1 success, 0 failure).
int Os_QueueServiceInit();  // nothing to prepare: always 1
int Os_QueueServiceEnd();

// ---- Software timers ---------------------------------------------------------------

inline constexpr int kVyrTimers = 8;
inline constexpr uint32_t kVyrTimerIdBase = 0xAABB0000;

// Called on the timer's own thread as (timer id, 0, cookie).
using VyrCore_TimerCallback = void (*)(uint32_t timer_id, uint32_t zero, void* cookie);

struct VyrCoreTimerSlot {
  VyrCore_TimerCallback callback;  // null: the slot is free
  void* cookie;
  uint32_t period;  // milliseconds
  volatile int active;
  VyrCore_TaskId thread;
};

// Creates the timers mutex and clears the table / deletes the mutex.
int Os_TimersInit();
int Os_TimersEnd();

// The timer id, or 0 when all 8 slots are used or its thread cannot start.
// The first call comes one period after creation.
uint32_t VyrCore_TimerCreate(uint32_t period_ms, void* cookie, VyrCore_TimerCallback callback);
// Stops the timer and frees its slot (also from its own callback); ids
// outside 0xAABB0000..0xAABB0007 are ignored. 0.
int VyrCore_TimerDelete(uint32_t timer_id);
// For tests: the number of slots in use.
int VyrCore_HostTimersInUse();
