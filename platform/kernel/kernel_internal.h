// Shared between the host kernel's source files.
#pragma once

#include "platform/kernel/hostkernel.h"

namespace hk_internal {

void vfs_reset();
void pci_build();
void modules_unload_all();
void proc_reset();
void log_reset();
// Makes every page of the operating system's memory free again.
void pages_reset();
// Drops everything the kernel's tables keep for a process that ended.
void forget_process(pid_t pid);
void forget_signals(pid_t pid);
void forget_sleepers(pid_t pid);
// The distinct processes with sleepers on any queue (at most max).
int sleeper_pids(pid_t* out, int max);

// Kernel memory that the thread holding the CPU allocates and frees: a
// holder that dies before it gives the CPU up leaves what it had in hand
// and nothing refers to (see cpu.cpp).
void note_held_block(void* block);
void note_held_pages(uint32_t phys, uint32_t count);
void forget_held(const void* block, uint32_t phys);

}  // namespace hk_internal
