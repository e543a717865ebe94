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

}  // namespace hk_internal
