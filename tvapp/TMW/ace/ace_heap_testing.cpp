// The wrappers behind ace_heap_testing.h.
#include "tvapp/TMW/ace/ace_heap_testing.h"

#include <cstdint>
#include <mutex>
#include <set>

#include "platform/testing/standin.h"

namespace {

// Created on first use, so an allocation made during another file's static initialization already
// finds the lock; heap_blocks() works the same way.
std::mutex& heap_lock() {
  static std::mutex m;
  return m;
}
std::set<const void*>& heap_blocks() {
  static std::set<const void*> blocks;
  return blocks;
}

}  // namespace

VYR_STANDIN(void*, VyrCore_MemAlloc, (uint32_t size)) {
  void* block = VYR_REAL(VyrCore_MemAlloc)(size);
  if (block) {
    std::lock_guard<std::mutex> guard(heap_lock());
    heap_blocks().insert(block);
  }
  return block;
}

VYR_STANDIN(int, VyrCore_MemFree, (void* block)) {
  if (block) {
    std::lock_guard<std::mutex> guard(heap_lock());
    // Erased before the real free: once the block is released, another thread may be given the
    // same address, and a later erase would remove that new entry.
    heap_blocks().erase(block);
  }
  return VYR_REAL(VyrCore_MemFree)(block);
}

namespace acetest {

bool heap_live(const void* block) {
  std::lock_guard<std::mutex> guard(heap_lock());
  return heap_blocks().count(block) != 0;
}

size_t heap_live_count() {
  std::lock_guard<std::mutex> guard(heap_lock());
  return heap_blocks().size();
}

}  // namespace acetest
