// The wrappers behind ace_heap_testing.h.
#include "tvapp/TMW/ace/ace_heap_testing.h"

#include <cstdint>
#include <mutex>
#include <set>


extern "C" void* __real__Z16VyrCore_MemAllocj(uint32_t size);
extern "C" int __real__Z15VyrCore_MemFreePv(void* block);

namespace {

std::mutex& heap_lock() {
  static std::mutex m;
  return m;
}
std::set<const void*>& heap_blocks() {
  static std::set<const void*> blocks;
  return blocks;
}

}  // namespace

extern "C" void* __wrap__Z16VyrCore_MemAllocj(uint32_t size) {
  void* block = __real__Z16VyrCore_MemAllocj(size);
  if (block) {
    std::lock_guard<std::mutex> guard(heap_lock());
    heap_blocks().insert(block);
  }
  return block;
}

extern "C" int __wrap__Z15VyrCore_MemFreePv(void* block) {
  if (block) {
    std::lock_guard<std::mutex> guard(heap_lock());
    heap_blocks().erase(block);
  }
  return __real__Z15VyrCore_MemFreePv(block);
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
