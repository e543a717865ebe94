// Threads of the chip library. Every thread of the program is created here:
// POSIX threads with a real-time FIFO priority chosen by a priority code.
//
// Priority codes: 0..255 name the priority itself; 0x10000 is 90, 0x100000
// 70, 0x400000 40, 0x800000 20, 0xFF0000 1, 0x2000000 99; any other code
// keeps the calling thread's current priority (40 when it cannot be read).
//
// On the host the mapped priority is recorded per thread and reported by
// VyrCore_HostTaskPriority; it is applied to the scheduler (SCHED_FIFO) only
// after VyrCore_HostSetRealTimeScheduling(true), because a busy FIFO thread
// of a privileged process can starve the host machine. Until then the
// thread gets the host nice value VyrCore_HostNiceOfPriority gives (0 for
// the lowest priority down to -9 for the highest, all after the machine's
// own threads, hs::kMachineNice), so that a busy host still runs the
// program's tasks in their order. The range check of the FIFO policy
// (1..99) applies in both modes, so a refused priority gives the same
// result either way.
//
// Suspending a thread pauses that thread alone (a stop signal would stop the
// whole process): the thread is asked with a real-time signal that it
// handles itself, and waits in the handler until it is resumed. A thread
// that is inside a call to the driver pauses as soon as the call returns,
// as a stopped thread on the set leaves the kernel before it stops.
#pragma once

#include <cstdint>

using VyrCore_TaskEntry = void (*)(void* arg);
using VyrCore_TaskId = void*;  // the POSIX thread id; null names the caller

// Priority codes with a fixed meaning.
inline constexpr uint32_t VYRCORE_PRIO_90 = 0x10000;
inline constexpr uint32_t VYRCORE_PRIO_70 = 0x100000;
inline constexpr uint32_t VYRCORE_PRIO_40 = 0x400000;
inline constexpr uint32_t VYRCORE_PRIO_20 = 0x800000;
inline constexpr uint32_t VYRCORE_PRIO_1 = 0xFF0000;
inline constexpr uint32_t VYRCORE_PRIO_99 = 0x2000000;
inline constexpr uint32_t VYRCORE_PRIO_CREATOR = 0x1000000;  // not in the table: the caller's priority

// The priority a code stands for, as seen from the calling thread.
int VyrCore_TaskPriorityOfCode(uint32_t code);

VyrCore_TaskId VyrCore_TaskCreate(VyrCore_TaskEntry entry, void* arg, uint32_t priority_code);
int VyrCore_TaskSetPriority(VyrCore_TaskId id, uint32_t priority_code);  // 0, or 2
int VyrCore_TaskSuspend(VyrCore_TaskId id);                              // 0, or 2
int VyrCore_TaskResume(VyrCore_TaskId id);                               // 0, or 2
int VyrCore_TaskGetId(VyrCore_TaskId* out);                              // 0
int VyrCore_TaskDelete(VyrCore_TaskId id);                               // 0; never returns for the caller itself
// Waits until a thread the layer created ends on its own (its owner asked
// it to, in its own way) and gives its record back: 0, or 2 for the caller
// itself. Unlike a deletion, it never cancels the thread, so the thread
// leaves nothing half done (a request to the firmware, a lock) behind.
int Os_TaskJoin(VyrCore_TaskId id);
// True when the id names the calling thread (null, or its own id), for
// callers that must finish their bookkeeping before deleting themselves.
bool VyrCore_TaskIsCaller(VyrCore_TaskId id);

// ---- Host settings and queries ------------------------------------------------

// Off by default: priorities are recorded but not given to the scheduler as
// real-time priorities, only as nice values.
void VyrCore_HostSetRealTimeScheduling(bool on);
// The host nice value that stands for a priority (1..99) while real-time
// scheduling is off.
int VyrCore_HostNiceOfPriority(int priority);
bool VyrCore_HostRealTimeScheduling();
// The priority last set for a thread (null: the caller): 0, or 2 when none
// was recorded.
int VyrCore_HostTaskPriority(VyrCore_TaskId id, int* priority);
// True while the thread is paused by VyrCore_TaskSuspend.
bool VyrCore_HostTaskPaused(VyrCore_TaskId id);
// The entry that a thread created here runs, from its creation until it
// has ended (returned, exited or been deleted); null for any other id.
VyrCore_TaskEntry VyrCore_HostTaskEntry(VyrCore_TaskId id);
// How many threads created here with this entry have not ended yet.
int VyrCore_HostTaskCount(VyrCore_TaskEntry entry);

// Bracket every call into the driver, so that a suspend that arrives during
// the call takes effect when it returns (used by the device access layer).
void Os_TaskEnterDriver();
void Os_TaskLeaveDriver();
