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
