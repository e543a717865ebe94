// Bus-master DMA transfers: a process describes a transfer once (its buffer
// is locked and a descriptor list built), starts it any number of times and
// collects the completions; the engine runs one transfer at a time from a
// device-wide queue and interrupts at the end of each list. Served to user
// space by ioctl 0x09 to 0x0D, 0x4F and 0x50.
#pragma once

#include <cstdint>

#include "hwaccess/lld/lld_device.h"
#include "hwaccess/lld/mem/lld_osmem.h"
#include "hwaccess/uapi/hwaccess_ioctl.h"

// Transfer states.
enum : int32_t { LLD_BM_NONE = 0, LLD_BM_IDLE = 1, LLD_BM_QUEUED = 2, LLD_BM_ACTIVE = 3, LLD_BM_COMPLETED = 4 };

inline constexpr uint32_t LLD_BM_DESCRIPTOR_BYTES = 16;
inline constexpr uint32_t LLD_BM_PIECE = 4096;             // bytes of one descriptor at most
inline constexpr uint32_t LLD_BM_LAST = 0x80000000u;       // on the list's last descriptor
inline constexpr uint32_t LLD_BM_FILL = 0x50000000u;       // on every descriptor in fill mode
inline constexpr uint32_t LLD_BM_MAX_DESCRIPTORS = 65536;  // longest list a transfer may need

// A transfer.
struct BM_TRANSFER {
  hk_file* client;
  vyrhw_bm_req req;           // the request as last opened or submitted
  OSMEM_SGLIST_ENTRY* pages;  // the locked buffer, bus addresses in bus_address
  uint32_t page_count;
  int32_t own_list;         // the page list is the one entry made here
  int32_t window_slots;     // its pages' bus addresses are process window slots it took
  uint32_t held_block;      // bus address of the contiguous block it holds, or 0
  pid_t locked_by;          // the process whose memory was locked
  uint32_t locked_address;  // the locked window
  uint32_t locked_length;
  uint8_t* descriptors;      // the list, in its contiguous block (kind 0)
  vyrhw_mem_req list_block;  // {size, kernel address, bus address} of that block
  uint32_t list_capacity;    // descriptors the block holds
  uint32_t list_count;
  int32_t state;
  BM_TRANSFER* next;
};

void BmInit(vyr_device* dev);

// 1 done, 0 failed.
int lld_bm_init(tag_HKD_DEVICE_INFO* info, hk_file* client);
int lld_bm_terminate(tag_HKD_DEVICE_INFO* info, hk_file* client);
int lld_bm_open(tag_HKD_DEVICE_INFO* info, hk_file* client, vyrhw_bm_req* req);
int lld_bm_submit(tag_HKD_DEVICE_INFO* info, hk_file* client, vyrhw_bm_req* req);
int lld_bm_cancel(tag_HKD_DEVICE_INFO* info, hk_file* client, vyrhw_bm_req* req);
int lld_bm_close(tag_HKD_DEVICE_INFO* info, hk_file* client, vyrhw_bm_req* req);
// 0 for an unknown client or one without transfers; else waits (interruptibly)
// until the client's bus-master semaphore is free and answers 1.
int lld_bm_client_valid(tag_HKD_DEVICE_INFO* info, hk_file* client);
int lld_bm_any_completed(tag_HKD_DEVICE_INFO* info, hk_file* client);
// Moves the client's first completed transfer back to idle and answers its
// request copy, or null.
vyrhw_bm_req* lld_bm_get_completed(tag_HKD_DEVICE_INFO* info, hk_file* client);
void lld_bm_local_close_all(tag_HKD_DEVICE_INFO* info, hk_file* client);
// At interrupt level, for GEN_INT_STATUS bit 16: 1 when a completion is to
// be reported.
uint32_t lld_bm_transfer_complete_isr(tag_HKD_DEVICE_INFO* info);
