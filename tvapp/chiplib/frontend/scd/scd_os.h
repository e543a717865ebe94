// The framework's OS adapter over the chip library's core services, and its
// one message reporter. Adapter calls answer 0 for success and 1 for
// failure.
#pragma once

#include <cstdint>

// A lock is a counting kernel semaphore of one unit named by `key`; an
// `initial` value above 1 is refused.
uint32_t scd_os_mutex_create(uint32_t key, uint32_t initial, uint32_t* lock);
// `timeout` counts tenths of a millisecond (the framework's 1000 is 100 ms);
// 0 waits for ever. The kernel counts in ticks of 10 ms, so a time-out is
// rounded up to whole ticks.
uint32_t scd_os_mutex_lock(uint32_t lock, uint32_t timeout);
uint32_t scd_os_mutex_unlock(uint32_t lock);
uint32_t scd_os_mutex_delete(uint32_t lock);

// Threads by the framework's priority level: 0 the creator's priority,
// 1 priority 1, 2 priority 20, 3 priority 40, 4 priority 70, 5 priority 90,
// 6 priority 99; a level above 6 is refused.
using ScdTaskEntry = void (*)(void* argument);
uint32_t scd_os_task_create(ScdTaskEntry entry, void* argument, uint32_t level, void** thread);
uint32_t scd_os_task_set_priority(void* thread, uint32_t level);
uint32_t scd_os_task_delete(void* thread);

// Formats the message onto the standard output, without level or prefix;
// answers 0.
uint32_t scdReportError(const char* format, ...) __attribute__((format(printf, 1, 2)));

// Host: a sink that receives every reported line instead of the standard
// output (null restores it).
void scdHostSetReportSink(void (*sink)(const char* text));
