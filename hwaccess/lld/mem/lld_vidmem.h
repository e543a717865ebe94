// The video memory manager: the one allocator of the chip's video memory,
// handing out blocks by offset, placed by allocation class and memory
// region, shared by up to 8 owners and reclaimed when processes end.
#pragma once

#include <cstdint>

#include "hwaccess/lld/lld_device.h"
#include "hwaccess/uapi/vyr_mem_records.h"

inline constexpr int VIDMEM_MCB_COUNT = 1024;
inline constexpr int VIDMEM_OWNERS = 8;
inline constexpr int32_t VIDMEM_KERNEL_OWNER = -16;
inline constexpr uint32_t VIDMEM_ALLOCATED = 0x1;
inline constexpr uint32_t VIDMEM_KEPT = 0x2;
inline constexpr uint32_t VIDMEM_MIN_SPLIT = 512;

struct VIDMEM_MCB {
  int32_t next;
  int32_t prev;
  uint32_t alloc_offset;
  uint32_t start;
  uint32_t size;
  uint32_t flags;
  int32_t owners[VIDMEM_OWNERS];
};
static_assert(sizeof(VIDMEM_MCB) == 56);

struct VIDMEM_POOL {
  uint32_t total_size;
  uint32_t region_count;
  uint32_t region_boundary;
  uint32_t kept_value;
  int32_t head;
  int32_t tail;
  int32_t spare;
  VIDMEM_MCB mcbs[VIDMEM_MCB_COUNT];
  uint32_t gui_window_size;
};

// Module frame: remembers the device, marks the pool for (re)building.
void VidMemInit(vyr_device* dev);
// The device's release: the closing client's blocks (all user blocks when
// it is the last client).
void VidMemProcessExit(hk_file* client, int last_client);
// ioctl 0x25 on the kernel copy of the record; answers 0.
int VidMemOperation(vyrhw_vidmem_op* op);

// Exported to kernel code (owner -16).
void* lld_video_mem_alloc(tag_HKD_DEVICE_INFO* info, uint32_t* region, uint32_t size, uint32_t alignment,
                          uint32_t* offset, uint32_t flags);
int lld_video_mem_free(tag_HKD_DEVICE_INFO* info, void* address);
void* lld_video_mem_share(tag_HKD_DEVICE_INFO* info, uint32_t offset);
int lld_get_mcbs_info(tag_HKD_DEVICE_INFO* info, vyrhw_vidmem_row* rows, uint32_t max_rows);

// Video decoder buffers (ioctl 0x2E, 0x4E): offset in video memory.
int lld_vdc_emergency_buff(tag_HKD_DEVICE_INFO* info, uint32_t offset);
int lld_vdc_inputflush_buff(tag_HKD_DEVICE_INFO* info, uint32_t offset);

// For tests and dumps: the pool and the GUI window bounds.
const VIDMEM_POOL* lld_vidmem_pool();
