// Services of the chip library that the OS layer calls and that are built
// in their own source files as they come. Until then each is an empty step,
// all of them kept together in os_pending.cpp so that none is scattered or
// forgotten: building a service means moving its entry from there into its
// own file (and its declaration into that file's header).
#pragma once

#include <cstdint>

// Core console print: formats the text into a 256-byte buffer and emits
// nothing. On the host a sink set by VyrCore_HostSetConsoleSink sees every
// formed text (tests read the messages there).
int VyrCore_DebugPrint(const char* format, ...) __attribute__((format(printf, 1, 2)));
void VyrCore_HostSetConsoleSink(void (*sink)(const char* text));

// Named shared memory kept by the driver.
void* VyrCore_MemSharedAlloc(const char* name, uint32_t size, int* existed);
int VyrCore_MemSharedFree(const char* name, void* address);

// Physically contiguous memory pool: created and ended with the OS layer
// (1 success, 0 failure).
int Os_PhysMemPoolCreate();
int Os_PhysMemPoolDestroy();

// In-process queues and software timers: started and ended with the OS
// layer (1 success, 0 failure; the queue service always starts).
int Os_QueueServiceInit();
int Os_QueueServiceEnd();
int Os_TimersInit();  // creates the timers mutex and clears the timer table
int Os_TimersEnd();   // deletes the timers mutex

// Video memory: prints the allocation table of the chip.
void VyrCore_VideoMemDump(int chip);
