// The module frame: the core's load and unload, the character device's file
// operations and the /proc entry, a client's removal and the device's stop.
#pragma once

#include <cstdint>

#include "hwaccess/lld/lld_device.h"
#include "platform/kernel/hostkernel.h"

// The core's load and unload; the module's entry (hwaccess/hkd/module/hkd_module.h)
// registers the frame's and the PLL library's operations first.
int init_module_hwaccess();
void cleanup_module_hwaccess();

int hwaccess_open(hk_inode* inode, hk_file* file);
int hwaccess_release(hk_inode* inode, hk_file* file);
int hwaccess_mmap(hk_file* file, hk_vm_area* vma);
int hwaccess_read_proc(char* page, char** start, off_t off, int count, int* eof, void* data);
extern const hk_file_operations vyr_fops;

// Frame-buffer length from the memory-configuration registers 0x840, 0x848.
uint32_t lld_fb_length(uint32_t memcfg_840, uint32_t memcfg_848);

// Removes a client with what the rooms keep for it: answers 0 for a stranger.
int lld_client_remove(tag_HKD_DEVICE_INFO* info, hk_file* file);
// Removes every client, then stops the firmware device.
int lld_free_device(tag_HKD_DEVICE_INFO* info);
