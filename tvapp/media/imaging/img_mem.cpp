/*
 * Routes allocations and releases through a pair of function pointers that mem_init sets for the
 * chosen kind and mem_shutdown clears. One static state holds the kind, the pointers and the
 * totals; kind 0 means stopped, so mem_alloc and mem_free test it before they use a pointer. The
 * counting kind puts a header before each block, from which the release learns the size and
 * number.
 */
#include "tvapp/media/imaging/img_mem.h"

#include <cstdio>
#include <cstdlib>

#include "tvapp/media/imaging/img_status.h"
#include "tvapp/media/media_console.h"

namespace {

// A counting block's header in front of the caller's bytes.
struct CountHeader {
  int32_t sequence;
  uint32_t size;
  uint32_t unused[2];
};
// Sixteen bytes keep the caller's pointer on a 16-byte boundary whenever malloc's block starts on
// one.
static_assert(sizeof(CountHeader) == 16);

struct MemState {
  int kind = 0;
  void* (*alloc)(uint32_t size, const char* label) = nullptr;
  void (*release)(void* block) = nullptr;
  MemCounters counters{0, -1, 0, 0, 0, 0, 0};
};
MemState g_mem;
void (*g_pool_release)() = nullptr;  // kept across a shutdown

void* plain_alloc(uint32_t size, const char*) { return std::malloc(size); }
void plain_free(void* block) { std::free(block); }

void* counting_alloc(uint32_t size, const char* label) {
  MemCounters& c = g_mem.counters;
  media_console("EDE Alloc %7lu bytes for %s", static_cast<unsigned long>(size), label ? label : "");
  c.sequence += 1;
  // The number is used up before this test, so a failed request keeps its number and leaves the
  // other totals alone. Numbers start at 1, so a fail-at of -1 matches none.
  if (c.sequence == c.fail_at) return nullptr;
  media_console(" (#%li)\n", static_cast<long>(c.sequence));
  auto* header = static_cast<CountHeader*>(std::malloc(size + sizeof(CountHeader)));
  if (!header) return nullptr;
  c.allocations += 1;
  // The peak is taken with the new block included: 100 bytes held plus 300 asked gives 400.
  if (c.in_use + static_cast<int32_t>(size) > c.most_in_use) c.most_in_use = c.in_use + static_cast<int32_t>(size);
  if (size > c.largest) c.largest = size;
  c.in_use += static_cast<int32_t>(size);
  *header = CountHeader{c.sequence, size, {0, 0}};
  return header + 1;
}

void counting_free(void* block) {
  if (!block) return;
  // Steps back over the header, so the block must come from counting_alloc.
  CountHeader* header = static_cast<CountHeader*>(block) - 1;
  MemCounters& c = g_mem.counters;
  c.in_use -= static_cast<int32_t>(header->size);
  c.releases += 1;
  media_console("Free  %7li bytes (#%li)\n", static_cast<long>(header->size), static_cast<long>(header->sequence));
  std::free(header);
}

}  // namespace

int mem_init(int kind) {
  if (g_mem.kind != 0) return IMG_SUCCESS;
  if (kind == kMemPlain) {
    g_mem.alloc = plain_alloc;
    g_mem.release = plain_free;
  } else if (kind == kMemCounting) {
    g_mem.alloc = counting_alloc;
    g_mem.release = counting_free;
    // A fail-at number set before the start survives the clearing of the totals.
    int32_t fail_at = g_mem.counters.fail_at;
    g_mem.counters = MemCounters{0, fail_at, 0, 0, 0, 0, 0};
  } else {
    return IMG_INVALID_PARAMETER;
  }
  g_mem.kind = kind;
  return IMG_SUCCESS;
}

void* mem_alloc(uint32_t size, const char* label) {
  if (g_mem.kind == 0) return nullptr;
  return g_mem.alloc(size, label);
}

void mem_free(void* block) {
  if (g_mem.kind == 0) return;
  g_mem.release(block);
}

int mem_report() {
  if (g_mem.kind == 0) return 0;
  if (g_mem.kind == kMemCounting) {
    const MemCounters& c = g_mem.counters;
    media_console("---MEMORY REPORT---\n");
    media_console("Total Allocs: %li\n", static_cast<long>(c.allocations));
    media_console("Total Frees:  %li\n", static_cast<long>(c.releases));
    media_console("Memory still in use: %li bytes\n\n", static_cast<long>(c.in_use));
    media_console("Maximum memory used: %li bytes\n", static_cast<long>(c.most_in_use));
    media_console("Largest alloc: %lu bytes\n", static_cast<unsigned long>(c.largest));
  }
  return 1;
}

void mem_set_fail_at(int32_t number) { g_mem.counters.fail_at = number; }

void mem_shutdown() {
  // The photo buffer pool's arrays and heap cache go back first, through
  // the kind that gave them.
  if (g_pool_release) g_pool_release();
  // The kind is cleared after the pool's release, since mem_free does nothing at kind 0. Other
  // blocks have to be freed before the shutdown for the same reason.
  g_mem.counters = MemCounters{0, -1, 0, 0, 0, 0, 0};
  g_mem.kind = 0;
  g_mem.alloc = nullptr;
  g_mem.release = nullptr;
}

void mem_set_pool_release(void (*release)()) { g_pool_release = release; }

MemCounters mem_counters() { return g_mem.counters; }

int mem_kind() { return g_mem.kind; }
