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

// Clock set-up of the software timers (derives a prescaler from XCLK); 1.
int Os_TimerClockInit();

// Built: named shared memory, the contiguous pool and video memory
// (os_memory.h); queues and software timers (os_queue.h).
#include "tvapp/chiplib/os/os_memory.h"
#include "tvapp/chiplib/os/os_queue.h"
