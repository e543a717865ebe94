// Buddy-block memory pools.
#include "tvapp/TMW/ace/ace_pool.h"

#include <cstdio>

#include "tvapp/TMW/ace/tmw_console.h"
#include "tvapp/chiplib/os/os_console.h"
#include "tvapp/chiplib/os/os_memory.h"

namespace {

// Manages each pool through a byte map with one entry per 128-byte unit, so no bookkeeping is
// stored in the blocks themselves. Creation fills the map with whole free 4096-byte blocks.
// Allocation scans it for the tightest fit and halves that block, and freeing reads the block's
// class back from the map and merges upwards. Both change the map only under the pool's mutex.
// Once every block is back, the map equals its initial state byte for byte, and the pool check
// relies on this.
constexpr const char* kLockFailed = "\n***ERROR: ACE_MEMORY_POOL: Mutex lock failed\n";

uint8_t class_of(uint8_t entry) { return entry & ACE_POOL_CLASS_MASK; }
bool is_free_start(uint8_t entry) { return (entry & ACE_POOL_USED) == 0; }
uint32_t block_bytes(uint8_t c) { return 1u << c; }

// The largest class whose blocks may start at unit u.
uint8_t natural_class(uint32_t u) {
  // Starts from the largest class and steps down until u is a multiple of the block's units. For u
  // = 24 the masks 31 and 15 leave a remainder and 7 does not, giving class 10, or 1024 bytes.
  // Unit 0 passes at once as class 12.
  uint8_t c = ACE_POOL_CLASS_MAX;
  while (c > ACE_POOL_CLASS_MIN && (u & ((1u << (c - ACE_POOL_CLASS_MIN)) - 1)) != 0) --c;
  return c;
}

bool valid(const ACE_MEMORY_POOL* pool) { return pool && pool->magic == ACE_POOL_MAGIC; }

// The map byte a fresh pool has at unit u.
uint8_t fresh_entry(uint32_t u) {
  const uint8_t c = natural_class(u);
  // Only units at multiples of 32 start free. The others lie inside a 4096-byte block and carry
  // bit 7, so the search skips them.
  return c == ACE_POOL_CLASS_MAX ? c : static_cast<uint8_t>(c | ACE_POOL_USED);
}

// Locks the pool's mutex, printing the lock message when that fails.
bool lock_pool(ACE_MEMORY_POOL* pool) {
  if (Ace_LockMutex(&pool->mutex) == ACE_OK) return true;
  VyrCore_DebugPrint("%s", kLockFailed);
  return false;
}

}  // namespace

int Ace_CreateMemPool(ACE_MEMORY_POOL** pool, uint32_t owner_id, uint32_t size) {
  if (!pool) return ACE_ERROR_NULL_POINTER;
  *pool = nullptr;
  // Whole 4096-byte blocks keep every buddy index inside the map, because merging flips only unit
  // bits below 32.
  if (size == 0 || size % ACE_POOL_MAX_BLOCK != 0) return ACE_ERROR_NO_MEMORY;
  auto* p = static_cast<ACE_MEMORY_POOL*>(VyrCore_MemAlloc(sizeof(ACE_MEMORY_POOL)));
  if (!p) return ACE_ERROR_NO_MEMORY;
  p->unitCount = size / ACE_POOL_UNIT;
  p->memory = static_cast<uint8_t*>(VyrCore_MemAlloc(size));
  // A failed memory allocation leaves the map null as well, so the single test below covers both
  // failures.
  p->map = p->memory ? static_cast<uint8_t*>(VyrCore_MemAlloc(p->unitCount)) : nullptr;
  if (!p->map) {
    if (p->memory) VyrCore_MemFree(p->memory);
    VyrCore_MemFree(p);
    return ACE_ERROR_NO_MEMORY;
  }
  if (Ace_CreateMutex(&p->mutex) != ACE_OK) {
    VyrCore_MemFree(p->map);
    VyrCore_MemFree(p->memory);
    VyrCore_MemFree(p);
    return ACE_ERROR_POOL_MUTEX;
  }
  p->magic = ACE_POOL_MAGIC;
  p->ownerId = owner_id;
  p->size = size;
  for (uint32_t u = 0; u < p->unitCount; ++u) p->map[u] = fresh_entry(u);
  *pool = p;
  return ACE_OK;
}

int Ace_DeleteMemPool(ACE_MEMORY_POOL* pool) {
  if (!valid(pool)) return ACE_ERROR_BAD_HANDLE;
  Ace_DeleteMutex(&pool->mutex);
  pool->magic = ACE_POOL_DELETED;
  VyrCore_MemFree(pool->map);
  VyrCore_MemFree(pool->memory);
  VyrCore_MemFree(pool);
  return ACE_OK;
}

int Ace_MemAlloc(ACE_MEMORY_POOL* pool, void** block, uint32_t size) {
  if (!block) return ACE_ERROR_NULL_POINTER;
  *block = nullptr;
  if (!valid(pool)) return ACE_ERROR_BAD_HANDLE;
  if (!lock_pool(pool)) return ACE_ERROR_MUTEX_BUSY;

  // The smallest free block that fits, the lowest unit among equals; a
  // 128-byte one ends the search.
  int32_t best = -1;
  uint32_t best_bytes = 0;
  for (uint32_t u = 0; u < pool->unitCount; ++u) {
    const uint8_t entry = pool->map[u];
    if (!is_free_start(entry)) continue;
    const uint32_t bytes = block_bytes(class_of(entry));
    // A size of 0 passes here for any free block and ends up with a 128-byte one.
    if (bytes < size) continue;
    if (bytes == ACE_POOL_UNIT) {
      best = static_cast<int32_t>(u);
      best_bytes = bytes;
      break;
    }
    if (best < 0 || bytes < best_bytes) {
      best = static_cast<int32_t>(u);
      best_bytes = bytes;
    }
  }
  if (best < 0) {
    Ace_UnlockMutex(&pool->mutex);
    VyrCore_DebugPrint("\n***WARNING: Ace_MemAlloc: Out of memory...NOT fatal, but someone may be hogging the CPU\n");
    return ACE_ERROR_NO_MEMORY;
  }

  const uint32_t start = static_cast<uint32_t>(best);
  uint8_t c = class_of(pool->map[start]);
  pool->map[start] |= ACE_POOL_USED;
  // Halve while the half still serves the request: the upper half becomes a
  // free block (its natural class is already in its byte).
  while (block_bytes(c) > ACE_POOL_UNIT && block_bytes(c) / 2 >= size) {
    // Half the block, counted in units. A 300-byte request on a fresh pool frees units 16, 8 and 4
    // in turn and stops at class 9, since 256 bytes would be too small.
    const uint32_t upper = start + block_bytes(c) / (2 * ACE_POOL_UNIT);
    pool->map[upper] &= static_cast<uint8_t>(~ACE_POOL_USED);
    --c;
    pool->map[start] = static_cast<uint8_t>(c | ACE_POOL_USED);
  }
  *block = pool->memory + start * ACE_POOL_UNIT;
  if (Ace_UnlockMutex(&pool->mutex) != ACE_OK) return ACE_ERROR_MUTEX_BUSY;
  return ACE_OK;
}

int Ace_MemFree(ACE_MEMORY_POOL* pool, void* block) {
  if (!valid(pool)) return ACE_ERROR_BAD_HANDLE;
  const auto* p = static_cast<const uint8_t*>(block);
  // A null block falls below the pool's memory and is refused here too.
  if (p < pool->memory || p >= pool->memory + pool->size) return ACE_ERROR_OUTSIDE_POOL;
  if (!lock_pool(pool)) return ACE_ERROR_MUTEX_BUSY;
  uint32_t u = static_cast<uint32_t>(p - pool->memory) / ACE_POOL_UNIT;
  // The caller passes no size; the class left in the map at allocation gives it.
  uint8_t c = class_of(pool->map[u]);
  pool->map[u] = c;
  while (c < ACE_POOL_CLASS_MAX) {
    // Buddies differ in exactly one unit bit, so the XOR works from either half: at class 9 it
    // pairs unit 0 with unit 4.
    const uint32_t buddy = u ^ (1u << (c - ACE_POOL_CLASS_MIN));
    const uint8_t entry = pool->map[buddy];
    // A buddy that has itself been split shows a smaller class even when its first part is free,
    // so both tests are needed.
    if (!is_free_start(entry) || class_of(entry) != c) break;
    const uint32_t low = u < buddy ? u : buddy;
    const uint32_t high = u < buddy ? buddy : u;
    // The upper half's class is already its natural one, so setting bit 7 restores its fresh byte.
    // Only the lower unit takes the larger class.
    pool->map[high] |= ACE_POOL_USED;
    ++c;
    pool->map[low] = c;
    u = low;
  }
  if (Ace_UnlockMutex(&pool->mutex) != ACE_OK) return ACE_ERROR_MUTEX_BUSY;
  return ACE_OK;
}

void Ace_DumpMemPoolMap(ACE_MEMORY_POOL* pool) {
  if (!valid(pool)) return;
  for (uint32_t u = 0; u < pool->unitCount; ++u) {
    // Status is the masked bit itself, so it prints 128 or 0. No lock is taken here, as
    // Ace_CheckMemPool calls this while holding the mutex.
    tmw_console("dmx: Block %03d, Size %d, Status = %d\n", static_cast<int>(u), class_of(pool->map[u]),
                pool->map[u] & ACE_POOL_USED);
  }
}

int Ace_CheckMemPool(ACE_MEMORY_POOL* pool) {
  if (!valid(pool)) return ACE_ERROR_BAD_HANDLE;
  if (!lock_pool(pool)) return ACE_ERROR_MUTEX_BUSY;
  // Class by class from 4096 bytes down, the units whose natural class it
  // is: 0, 32, 64 ... for 4096; a / 128 and then every 2a / 128 for a
  // smaller block size a.
  for (uint8_t c = ACE_POOL_CLASS_MAX; c >= ACE_POOL_CLASS_MIN; --c) {
    const uint32_t units = block_bytes(c) / ACE_POOL_UNIT;
    const uint32_t first = c == ACE_POOL_CLASS_MAX ? 0 : units;
    // Stepping by two blocks skips units of a larger natural class. For class 9 the units are 4,
    // 12, 20 and so on, and 8 is left to class 10.
    const uint32_t step = c == ACE_POOL_CLASS_MAX ? units : 2 * units;
    for (uint32_t u = first; u < pool->unitCount; u += step) {
      const uint8_t entry = pool->map[u];
      bool bad = true;
      if (class_of(entry) != c) {
        tmw_console("dmx: block %d size does not match (%d != %d)\n", static_cast<int>(u), class_of(entry), c);
      } else if (c == ACE_POOL_CLASS_MAX && !is_free_start(entry)) {
        tmw_console("dmx: block %d, of size 4096 is not free\n", static_cast<int>(u));
      } else if (c != ACE_POOL_CLASS_MAX && is_free_start(entry)) {
        tmw_console("dmx: block %d, of size %d is free\n", static_cast<int>(u), c);
      } else {
        bad = false;
      }
      if (bad) {
        Ace_DumpMemPoolMap(pool);
        Ace_UnlockMutex(&pool->mutex);
        return ACE_ERROR_POOL_CHECK;
      }
    }
  }
  if (Ace_UnlockMutex(&pool->mutex) != ACE_OK) return ACE_ERROR_MUTEX_BUSY;
  return ACE_OK;
}
