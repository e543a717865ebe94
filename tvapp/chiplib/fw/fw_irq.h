// Interrupt notification queues of the chip library: chip components react
// to hardware interrupts in user space through callbacks.
//
// A component subscribes a callback to an interrupt source (block, status
// register, status bits). The driver then queues one interrupt record
// (message class 1) per event into a notification queue of the process, and
// the queue's retrieval thread calls every subscribed callback whose bits are
// among the event's bits. A process has up to 10 queues: its own queue,
// created by FwIrqInit (owner 28) and served by FwIrq_NotifyEnable, and the
// queues that components create with FwIrq_QueueCreate.
//
// The queue records live in the process context; the client tables, one per
// queue index, live in the chip's shared frame block, so the processes whose
// queues have the same index share a table. Every entry names its queue,
// and a process only ever serves, reuses or removes the entries of its own
// queues (queue handles are unique across the processes of a chip).
//
// Results: 0 success, 1 null callback (or null result pointer), 3 bad
// context, 7 unknown queue or owner, 9 no free queue record, 10 no such
// subscription, 13 a kernel object, the thread or the driver failed, 24 no
// room in the client table, or the entry belongs to another queue.
#pragma once

#include <cstddef>
#include <cstdint>

#include "hwaccess/uapi/hwl_framex.h"

struct HwlProcessContext;  // the process context of a chip (the library frame)

inline constexpr uint32_t kFwIrqOwnOwner = 28;              // the own queue's owner (HWL_COMPONENT_MAX)
inline constexpr uint32_t kFwIrqMutexKey = 0x68776C02;      // OR chip
inline constexpr uint32_t kFwIrqThreadPriority = 0x400000;  // priority 40

// The callback forms and the client tables (FwIrqCallback,
// FwIrqTimedCallback, FwIrqClient, FwIrqClientTables) are records of the
// frame block: hwaccess/uapi/hwl_framex.h.

// One interrupt queue of the process (handle 0: the record is free).
struct FwIrqQueueRecord {
  uint32_t queue;          // the driver's notification queue
  uint32_t client_count;   // subscriptions joined and not yet left
  uint32_t owner;          // the number given at creation
  uint32_t queue_mutex;    // guards the client table
  uint32_t startup_mutex;  // only while the thread starts or stops
  void* thread;            // retrieval-thread id
  uint32_t run;            // run flag of the thread
  FwIrqClientTable* clients;
  HwlProcessContext* context;
};
static_assert(sizeof(FwIrqQueueRecord) == 36, "queue records are 9 words");
static_assert(offsetof(FwIrqQueueRecord, thread) == 20 && offsetof(FwIrqQueueRecord, context) == 32);

// The fields of the process context that serve the interrupt queues, in the
// context's order: the interrupt mutex (guards the allocation of records),
// the context mutex (an unnamed mutex of the OS layer, created by the
// frame; serialises the own queue's counters), the 10 queue records, the own
// queue's handle and the number of clients joined through it.
struct FwIrqContext {
  uint32_t irq_mutex;
  uint32_t context_mutex;
  FwIrqQueueRecord record[kFwIrqQueues];
  uint32_t own_queue;
  uint32_t own_clients;
};
static_assert(sizeof(FwIrqContext) == 8 + 10 * 36 + 8);

// What the interrupt queues need to know of a process context: the fields
// above inside it, the chip's client tables inside its frame block, the
// chip index and the library's print routine, which shows a formed line of
// a module at a level as the module's print level allows (null: silent),
// and whether that level shows at all (null: every line is formed and
// handed to the print routine), so that a line nobody sees is not formed.
struct FwIrqBinding {
  FwIrqContext* irq;
  FwIrqClientTables* tables;
  uint32_t chip;
  void (*print)(uint32_t module, uint32_t level, const char* text);
  bool (*shows)(uint32_t module, uint32_t level) = nullptr;
};
// The frame's side: answers 0 and fills the binding for a valid context, or
// 3 (null context or a wrong magic word). The frame installs it before its
// first FwIrqInit; without one every entry answers 3.
using FwIrqBinder = int (*)(HwlProcessContext* context, FwIrqBinding* out);
void FwIrq_SetBinder(FwIrqBinder binder);

int FwIrq_QueueCreate(HwlProcessContext* context, uint32_t owner, uint32_t* queue);
int FwIrq_QueueDestroy(HwlProcessContext* context, uint32_t owner, uint32_t queue);
// Subscribes with the time flag set. The same source and mask joined again
// take the new callback and stay one subscription, which one leave ends.
int FwIrq_QueueJoin(HwlProcessContext* context, uint32_t queue, uint32_t block, uint32_t status_reg, uint32_t mask,
                    FwIrqTimedCallback callback, void* user_data);
int FwIrq_QueueJoinPrivate(HwlProcessContext* context, uint32_t queue, uint32_t block, uint32_t status_reg,
                           uint32_t mask, FwIrqCallback callback, void* user_data, uint32_t time_flag);
int FwIrq_QueueLeave(HwlProcessContext* context, uint32_t queue, uint32_t block, uint32_t status_reg, uint32_t mask);

// The process's own queue.
int FwIrq_NotifyEnable(HwlProcessContext* context, uint32_t block, uint32_t status_reg, uint32_t mask,
                       FwIrqCallback callback, void* user_data);
int FwIrq_NotifyEnableEx(HwlProcessContext* context, uint32_t block, uint32_t status_reg, uint32_t mask,
                         FwIrqTimedCallback callback, void* user_data);
int FwIrq_NotifyEnablePrivate(HwlProcessContext* context, uint32_t block, uint32_t status_reg, uint32_t mask,
                              FwIrqCallback callback, void* user_data, uint32_t time_flag);
int FwIrq_NotifyDisablePrivate(HwlProcessContext* context, uint32_t block, uint32_t status_reg, uint32_t mask);

// Start and end of the interrupt queues of a process (HwlOpen, HwlClose).
int FwIrqInit(HwlProcessContext* context);
void FwIrqCleanup(HwlProcessContext* context);

// The retrieval thread of one queue (argument: its FwIrqQueueRecord).
void FwIrqRetrievalThread(void* record);
