// The imaging engine's memory manager. Every heap block of the engine and its
// JPEG decoder is taken here with a label naming its use. Kind 1 passes blocks
// straight to the process heap; kind 2 counts, logs every allocation and
// release, prints a report and can make one chosen allocation fail.
#pragma once

#include <cstddef>
#include <cstdint>

inline constexpr int kMemPlain = 1;
inline constexpr int kMemCounting = 2;

// 0 (also when already running: the first kind stays), or 22 for another kind.
int mem_init(int kind);
void* mem_alloc(uint32_t size, const char* label);  // null when not running or out of memory
void mem_free(void* block);                         // nothing for null or when not running
// 1 for kind 1, 1 after printing the report for kind 2, 0 when not running.
int mem_report();
void mem_set_fail_at(int32_t number);  // -1: none
// Releases the photo buffer pool (its arrays and heap cache), resets the
// counters and the fail-at number and stops the manager.
void mem_shutdown();
// The pool's release, which mem_shutdown calls first; the pool names it when
// it is set up, so that the manager links nothing of the pool (a program that
// only decodes photos carries neither the pool nor the stream manager under it).
void mem_set_pool_release(void (*release)());

// The counting kind's totals (all 0 in kind 1 or when not running).
struct MemCounters {
  int32_t sequence;  // number of the last allocation
  int32_t fail_at;
  int32_t allocations;
  int32_t releases;
  int32_t in_use;  // bytes
  int32_t most_in_use;
  uint32_t largest;
};
MemCounters mem_counters();
int mem_kind();  // 0 when not running
