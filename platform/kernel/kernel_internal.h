// Shared between the host kernel's source files.
#pragma once

#include "platform/kernel/hostkernel.h"
#include "platform/shared/shared.h"

namespace hk_internal {

void vfs_reset();
void pci_build();
void modules_unload_all();
void proc_reset();
void log_reset();
// Makes every page of the operating system's memory free again.
void pages_reset();
// Counts the free pages again from the page map (after a dead holder).
void pages_recount();
// Drops everything the kernel's tables keep for a process that ended.
void forget_process(pid_t pid);
void forget_signals(pid_t pid);
void forget_sleepers(pid_t pid);
// The task of a process that has ended, and the processes that have one.
void forget_task(pid_t pid);
int task_pids(pid_t* out, int max);
// The distinct processes with sleepers on any queue (at most max).
int sleeper_pids(pid_t* out, int max);

// Pages that the thread holding the CPU allocates and frees: a holder that
// dies before it gives the CPU up leaves the pages it had in hand and that
// nothing refers to (see cpu.cpp).
void note_held_pages(uint32_t phys, uint32_t count);
void forget_held_pages(uint32_t phys);
// Marks which of the runs some word of kernel data names, by address or by
// number (the list of pages in hand aside): the runs a dead holder's end
// keeps. The scan is conservative, so a word that merely equals a number
// names its run too.
void find_named_pages(const hs::RefRange* runs, int count, bool* named);
// False once the process has ended (a zombie has ended too).
bool process_alive(pid_t pid);

// The frame of the system call by which the calling thread entered the
// kernel, 0 outside one; answers the one before. The kernel's own frames
// lie below it on the caller's stack, and no user copy may reach them.
uintptr_t enter_system_call(uintptr_t frame);

}  // namespace hk_internal
