// Memory pools: a fixed block of memory handed out in power-of-two blocks
// of 128 to 4,096 bytes by the buddy scheme. A block is split in halves to
// serve a small request and merged with its free buddy when it returns, so
// that a pool serves bounded buffers without touching the heap after its
// creation.
//
// The block map keeps one byte per 128-byte unit: bits 0-6 a size class c
// (the block is 2^c bytes, 7 to 12), bit 7 clear where a free block starts,
// set where an allocated block starts or inside a larger block. Every unit
// that does not start a block keeps its natural class, the largest c for
// which the unit number is a multiple of 2^(c-7).
#pragma once

#include <cstddef>
#include <cstdint>

#include "tvapp/TMW/ace/ace_mutex.h"
#include "tvapp/TMW/ace/ace_types.h"

inline constexpr uint32_t ACE_POOL_MAGIC = 0xD1E4AD00;
inline constexpr uint32_t ACE_POOL_DELETED = 0xFFFFFFFF;
inline constexpr uint32_t ACE_POOL_UNIT = 128;
inline constexpr uint32_t ACE_POOL_MAX_BLOCK = 4096;
inline constexpr uint8_t ACE_POOL_CLASS_MIN = 7;   // 128 bytes
inline constexpr uint8_t ACE_POOL_CLASS_MAX = 12;  // 4096 bytes
inline constexpr uint8_t ACE_POOL_USED = 0x80;     // map bit 7
inline constexpr uint8_t ACE_POOL_CLASS_MASK = 0x7F;

struct ACE_MEMORY_POOL {
  uint32_t magic;      // ACE_POOL_MAGIC while valid, ACE_POOL_DELETED after deletion
  uint32_t ownerId;    // the creator's value
  ACE_MUTEX mutex;     // guards the map
  uint8_t* memory;     // `size` bytes
  uint32_t size;       // a multiple of 4096
  uint32_t unitCount;  // size / 128
  uint8_t* map;        // one byte per unit
};
static_assert(sizeof(ACE_MUTEX) == 24, "the ILP32 POSIX mutex");
static_assert(sizeof(ACE_MEMORY_POOL) == 48 && offsetof(ACE_MEMORY_POOL, mutex) == 8 &&
              offsetof(ACE_MEMORY_POOL, memory) == 32 && offsetof(ACE_MEMORY_POOL, size) == 36 &&
              offsetof(ACE_MEMORY_POOL, unitCount) == 40 && offsetof(ACE_MEMORY_POOL, map) == 44);

// A pool of `size` bytes (a non-zero multiple of 4096), all of it free
// blocks of 4096 bytes. 0; 6 when header, memory or map cannot be had or
// the size is not a multiple of 4096; 81 when the mutex cannot be made; 14
// for a null out-pointer. *pool is null on failure.
int Ace_CreateMemPool(ACE_MEMORY_POOL** pool, uint32_t owner_id, uint32_t size);
// 0; 4 wrong magic. Blocks still out are not checked.
int Ace_DeleteMemPool(ACE_MEMORY_POOL* pool);

// The smallest free block of at least `size` bytes (the lowest among
// equals), split down as far as the request allows. 0; 4 wrong magic; 6
// no block large enough; 71 mutex failure; 14 null out-pointer. *block is
// null on failure.
int Ace_MemAlloc(ACE_MEMORY_POOL* pool, void** block, uint32_t size);
// Returns a block, merging it with its free buddies. 0; 4 wrong magic; 9
// outside the pool's memory; 71 mutex failure.
int Ace_MemFree(ACE_MEMORY_POOL* pool, void* block);

// Debugging (standard output): 0 when every block has been returned, else
// 2 after naming the first unit that differs from a fresh map and printing
// the map; 4 wrong magic; 71 mutex failure.
int Ace_CheckMemPool(ACE_MEMORY_POOL* pool);
void Ace_DumpMemPoolMap(ACE_MEMORY_POOL* pool);
