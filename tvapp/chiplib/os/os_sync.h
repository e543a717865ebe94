// Semaphores, mutexes and events of the chip library: named kernel objects
// of `hwaccess`, shared by every process that uses the same 32-bit key (a
// key of 0 makes a fresh, unnamed object). A mutex is a semaphore of the
// kind -16. Handles are the kernel's ids 1..128; 0 means failure.
//
// Time-outs go to the kernel unchanged: -1 waits for ever, 0 only tries,
// other values count the kernel's ticks (100 per second).
//
// Results: 0 success, 1 timed out, 2 error (the error is printed through
// the core's console print).
#pragma once

#include <cstdint>

uint32_t VyrCore_SemCreate(uint32_t key, int32_t initial_value);  // 0..255
int VyrCore_SemLock(uint32_t id, int32_t timeout);
int VyrCore_SemUnlock(uint32_t id);
int VyrCore_SemDelete(uint32_t id);

uint32_t VyrCore_MutexCreate(uint32_t key);
int VyrCore_MutexLock(uint32_t id, int32_t timeout);
int VyrCore_MutexUnlock(uint32_t id);
int VyrCore_MutexDelete(uint32_t id);

uint32_t VyrCore_EventCreate(uint32_t key, int32_t initial_state);  // non-zero: set
int VyrCore_EventSet(uint32_t id);
int VyrCore_EventReset(uint32_t id);
int VyrCore_EventWait(uint32_t id, int32_t auto_reset, int32_t timeout);
int VyrCore_EventDelete(uint32_t id);

// Unnamed mutexes of the OS layer: a fresh mutex, locked without time-out.
uint32_t Os_MutexCreate();
int Os_MutexLock(uint32_t id);
int Os_MutexUnlock(uint32_t id);
int Os_MutexDelete(uint32_t id);

// Sleeps; no single sleep is longer than one second. Both answer 0.
int VyrCore_Sleep(uint32_t milliseconds);
int VyrCore_SleepUs(uint32_t microseconds);

// Host: replaces the sleep of one piece (microseconds, at most 1,000,000);
// null restores the real sleep.
void VyrCore_HostSetSleeper(void (*sleeper)(uint32_t microseconds));
