// Services of the chip library that the OS layer calls and that are built
// in their own source files as they come. Until then each is an empty step,
// all of them kept together in os_pending.cpp so that none is scattered or
// forgotten: building a service means moving its entry from there into its
// own file (and its declaration into that file's header). Each step records
// its call in the journal of empty steps (platform/steps/step_journal.h).
#pragma once

#include <cstdint>

// Clock set-up of the software timers (derives a prescaler from XCLK): an
// empty step that records its call and answers what a test scripted, else 1.
int Os_TimerClockInit();

// Built: the console print (os_console.h); named shared memory, the contiguous pool and video memory
// (os_memory.h); queues and software timers (os_queue.h).
#include "tvapp/chiplib/os/os_console.h"
#include "tvapp/chiplib/os/os_memory.h"
#include "tvapp/chiplib/os/os_queue.h"
