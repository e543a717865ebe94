// The memory requests of the device "/dev/hwaccess%d" as the kernel module
// and the chip library read them: contiguous blocks (0x04, 0x05), named
// shared blocks (0x20, 0x21) and the video-memory operations (0x25). They
// have the sizes of the generic records of hwaccess_ioctl.h.
#pragma once

#include <cstddef>
#include <cstdint>

// 0x04 allocate / 0x05 free a physically contiguous block.
struct vyrhw_mem_req {
  uint32_t size;         // bytes (allocate)
  uint32_t address;      // out (allocate) / in (free): the user address
  uint32_t bus_address;  // out: physical address of the first page
};
static_assert(sizeof(vyrhw_mem_req) == 12);

inline constexpr int VYRHW_SHM_NAME_LEN = 80;

// 0x20 map (creating it when new) / 0x21 unmap a named shared block.
struct vyrhw_shm_named_req {
  uint32_t size;
  char name[VYRHW_SHM_NAME_LEN];  // NUL-padded
  uint32_t address;               // out (0x20) / in (0x21): the user address
  uint32_t existed;               // out: 1 the block existed, 0 this call created it
};
static_assert(sizeof(vyrhw_shm_named_req) == 92);
static_assert(offsetof(vyrhw_shm_named_req, name) == 4);
static_assert(offsetof(vyrhw_shm_named_req, address) == 84);
static_assert(offsetof(vyrhw_shm_named_req, existed) == 88);

// 0x25 video-memory operation.
struct vyrhw_vidmem_op {
  uint32_t op;    // VYRHW_VIDMEM_*
  uint32_t chip;  // 0
  uint32_t a;
  uint32_t b;
  uint32_t c;
  uint32_t d;
  uint32_t e;
  uint32_t unused[2];
  uint32_t result;
};
static_assert(sizeof(vyrhw_vidmem_op) == 40);
static_assert(offsetof(vyrhw_vidmem_op, a) == 8 && offsetof(vyrhw_vidmem_op, e) == 24);
static_assert(offsetof(vyrhw_vidmem_op, result) == 36);

inline constexpr uint32_t VYRHW_VIDMEM_INIT = 1;   // a total, b regions, c boundary, d kept, e GUI window size
inline constexpr uint32_t VYRHW_VIDMEM_EXIT = 2;   // the caller's blocks go
inline constexpr uint32_t VYRHW_VIDMEM_ALLOC = 3;  // a region word (in/out), b size, c alignment, d out offset, e flags
inline constexpr uint32_t VYRHW_VIDMEM_SHARE = 4;  // a offset
inline constexpr uint32_t VYRHW_VIDMEM_FREE = 5;   // a address, b address of offset 0
inline constexpr uint32_t VYRHW_VIDMEM_DUMP = 6;   // a row buffer, b rows; out c GUI start, d GUI end

// Placement flags: one allocation class (1, 2, 3) per nibble from bit 0.
inline constexpr uint32_t VYRHW_VIDMEM_WIDE = 0x10000;  // wide variant of classes 1 and 3
inline constexpr uint32_t VYRHW_VIDMEM_KEEP = 0x20000;  // kept past the process's exit

// A dump row.
struct vyrhw_vidmem_row {
  uint32_t start;  // bit 31: allocated
  uint32_t size;   // bits 28..31: owners when allocated
  uint32_t alloc_offset;
};
static_assert(sizeof(vyrhw_vidmem_row) == 12);
inline constexpr uint32_t VYRHW_VIDMEM_MAX_ROWS = 1024;
