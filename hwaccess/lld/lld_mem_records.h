// The kernel memory records the device record keeps: the control blocks of
// contiguous blocks and of named shared blocks, and their tables. The
// services over them are the memory room's (hwaccess/lld/mem/lld_osmem.h).
#pragma once

#include <cstdint>

#include "hwaccess/uapi/vyr_mem_records.h"
#include "platform/kernel/hostkernel.h"

inline constexpr int LLD_DMA_CBS = 256;
inline constexpr int LLD_SHM_CBS = 64;
inline constexpr int LLD_SHM_CLIENTS = 32;
inline constexpr uint32_t LLD_DMA_MARKER = 0x4F4C4548;  // "HELO" in memory order
inline constexpr uint32_t LLD_SHM_SLACK = 8192;         // extra bytes of every named block

// Kind of a contiguous block.
inline constexpr int LLD_MEM_KERNEL = 0;
inline constexpr int LLD_MEM_USER = 1;

// Control block of a contiguous block.
struct DMA_CB {
  hk_file* client;
  int32_t kind;
  int32_t in_use;
  uint32_t size;
  uint32_t alloc_size;  // 4096 << order
  uint32_t order;
  uint8_t* kernel_address;  // the kernel's direct view of the pages
  uint32_t user_address;
  uint32_t bus_address;  // physical address of the first page
  // DMA users of the block (bus-master transfers, stream elements): a held
  // block is not freed by its owner's free.
  int32_t holds;
  // Its client is gone while it was held: no lookup finds it, and the last
  // hold given back frees it.
  int32_t orphaned;
};

struct SHM_CLIENT_CB {
  hk_file* client;
  int32_t in_use;
  uint32_t user_address;
};

// A named shared block.
struct SHM_CB {
  SHM_CLIENT_CB clients[LLD_SHM_CLIENTS];
  char name[VYRHW_SHM_NAME_LEN];
  int32_t in_use;
  uint32_t size;
  uint8_t* raw_area;   // size + 8192 bytes of kernel memory
  uint32_t map_limit;  // size + 8192, the largest mapping accepted
  uint8_t* area;       // raw_area rounded up to a page
  uint32_t raw_phys;   // physical pages behind raw_area
  uint32_t raw_pages;
};

// The tables the device record keeps.
struct lld_osmem_tables {
  DMA_CB dma_cbs[LLD_DMA_CBS];
  SHM_CB shm_cbs[LLD_SHM_CBS];
  SHM_CB* shm_mapping;  // the block mapped by the current request
  void* cleanup_block;  // kernel address of the registered clean-up block, or null
};
