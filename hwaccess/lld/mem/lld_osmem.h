// Kernel memory services: physically contiguous blocks mapped into the
// requesting process (DMA), locked user buffers described as page lists,
// and named shared blocks that several processes map.
#pragma once

#include <cstdint>

#include "hwaccess/lld/lld_mem_records.h"
#include "hwaccess/uapi/vyr_mem_records.h"
#include "platform/kernel/hostkernel.h"

struct tag_HKD_DEVICE_INFO;

// A piece of a locked buffer, as DMA code sees it.
struct OSMEM_SGLIST_ENTRY {
  uint32_t length;
  uint32_t address;
  uint32_t bus_address;
};
static_assert(sizeof(OSMEM_SGLIST_ENTRY) == 12);

uint32_t lld_osmem_alloc_contiguous(tag_HKD_DEVICE_INFO* info, hk_file* client, vyrhw_mem_req* req, int kind);
int lld_osmem_free_contiguous(tag_HKD_DEVICE_INFO* info, hk_file* client, vyrhw_mem_req* req, int kind);
void lld_osmem_free_all_contiguous(tag_HKD_DEVICE_INFO* info, hk_file* client);
int lld_osmem_get_bus_address(tag_HKD_DEVICE_INFO* info, hk_file* client, vyrhw_mem_req* req, int kind);
// The same lookup for a DMA user that keeps the block's bus address: the
// block is held until lld_osmem_release_contiguous with that bus address.
// A held block is not freed by lld_osmem_free_contiguous (0, as for a block
// not found); its client's removal takes its mapping and leaves its pages to
// the last hold, so that the engine never reaches freed memory.
int lld_osmem_hold_contiguous(tag_HKD_DEVICE_INFO* info, hk_file* client, vyrhw_mem_req* req, int kind);
void lld_osmem_release_contiguous(tag_HKD_DEVICE_INFO* info, uint32_t bus_address);
// 1 when the client's block at the request's address is held (its free was
// refused for that), else 0.
int lld_osmem_contiguous_held(tag_HKD_DEVICE_INFO* info, hk_file* client, const vyrhw_mem_req* req, int kind);

OSMEM_SGLIST_ENTRY* lld_osmem_lock(tag_HKD_DEVICE_INFO* info, hk_file* client, void* user_address, uint32_t count,
                                   uint32_t* entries);
OSMEM_SGLIST_ENTRY* lld_osmem_bm_lock(tag_HKD_DEVICE_INFO* info, hk_file* client, void* user_address, uint32_t count,
                                      uint32_t* entries);
int lld_osmem_unlock(tag_HKD_DEVICE_INFO* info, hk_file* client, void* user_address, uint32_t count,
                     OSMEM_SGLIST_ENTRY* list, uint32_t entries);

int lld_osmem_alloc_shared(tag_HKD_DEVICE_INFO* info, hk_file* client, vyrhw_shm_named_req* req);
int lld_osmem_unmap_shared(tag_HKD_DEVICE_INFO* info, hk_file* client, vyrhw_shm_named_req* req);
void lld_osmem_unmap_all_shared(tag_HKD_DEVICE_INFO* info, hk_file* client);
void lld_osmem_free_all_shared(tag_HKD_DEVICE_INFO* info, hk_file* client);

int lld_hw_set_cleanup(hk_file* client, const char* name);
// The registered clean-up block (the chip library's frame block), or null,
// and the size its owner asked for (0 when none is registered).
void* lld_hw_cleanup_block();
uint32_t lld_hw_cleanup_block_size();

void* virt_to_kseg(const void* kernel_address);
