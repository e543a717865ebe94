// The middleware's OS services besides mutexes, queues and pools: start-up,
// module names and registration, the per-handle debug masks, the debug dump
// and the memory information.
#pragma once

#include <cstdint>

#include "tvapp/TMW/ace/ace_mutex.h"
#include "tvapp/TMW/ace/ace_types.h"

// One word per module id below 20 and instance below 8, indexed
// instance x 20 + module id; Ace_Init sets them all to 1.
extern uint32_t g_aceDebugMask[ACE_HANDLE_SLOTS];

// Serialises dumps. The clock's start-up creates it (Ace_CreateMutex); until
// then it is a plain, statically initialised mutex.
extern ACE_MUTEX g_aceDumpMutex;

// Prints "\nACE: Initializing...\n" through the core console print and sets
// every debug-mask word to 1; 0.
int Ace_Init();

// The per-module registration hook: does nothing.
void Ace_NullHook(uint32_t flag, uint32_t handle);

// The four-character name of the handle's module id (its low byte), or null
// for an id without a name.
const char* Ace_GetModuleName(uint32_t handle);

// A hexadecimal and character dump of `count` bytes at `data`, 16 bytes a
// line, through the core console print; only when `mask` shares a bit with
// the debug-mask word of the handle.
void Ace_DbgDump(uint32_t mask, uint32_t handle, const void* data, uint32_t count);

// Selector 1: the free memory of /sys/KOVA/meminfo in bytes (0 when the
// file cannot be read); any other selector stores 0. 0 (14 for a null
// out-pointer).
int Ace_GetMemInfo(uint32_t selector, uint32_t* value);
