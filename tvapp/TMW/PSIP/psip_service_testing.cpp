// The PSIP service's tests link these in place of the engine's handle
// mapping and the settings block's items (stand-ins,
// platform/testing/standin.h): a PSIP handle's path is its instance,
// and the path's modules are the channel map 0x0005, the PSIP service
// instance << 8 | 8, the event database
// (instance + 1) << 8 | 13 and the path's engine queue instance << 8 | 14.
// Settings items are words the test sets; every write is a recorded step.
// An allocation of the size a test names fails; the freeing of a block a
// test watches is seen.
#include <atomic>
#include <cstdint>
#include <cstring>

#include "platform/steps/step_journal.h"
#include "platform/testing/standin.h"
#include "tvapp/TMW/PSIP/psip_service_testing.h"

namespace psiptest {
uint32_t g_items[64];
std::atomic<uint32_t> g_failing_size{0};
std::atomic<void*> g_watched{nullptr};
std::atomic<bool> g_watched_freed{false};
}  // namespace psiptest

// An allocation of the failing size fails.
VYR_STANDIN(void*, VyrCore_MemAlloc, (uint32_t size)) {
  return size == psiptest::g_failing_size.load() ? nullptr : VYR_REAL(VyrCore_MemAlloc)(size);
}

VYR_STANDIN(int, VyrCore_MemFree, (void* block)) {
  if (block && block == psiptest::g_watched.load()) psiptest::g_watched_freed = true;
  return VYR_REAL(VyrCore_MemFree)(block);
}

VYR_STANDIN(uint32_t, handle_2_instance, (uint32_t handle, uint32_t which)) {
  uint32_t path = (handle >> 8) & 0xFF;
  if ((handle & 0xFF) == 13 && path > 0) --path;  // the event database of path p is instance p + 1
  switch (which) {
    case 5: return 0x0005;
    case 6: return path << 8 | 6;
    case 8: return path << 8 | 8;
    case 13: return (path + 1) << 8 | 13;
    case 14: return path << 8 | 14;
    default: return 7;
  }
}

VYR_STANDIN(int32_t, nvs_agent_get_item, (uint32_t, uint32_t item, void* dest)) {
  if (item >= 64 || !dest) return -65513;
  std::memcpy(dest, &psiptest::g_items[item], 4);
  return 0;
}

VYR_STANDIN(void, nvs_agent_set_item, (uint32_t handle, uint32_t item, const void* value)) {
  uint32_t word = 0;
  if (value) std::memcpy(&word, value, 4);
  if (item < 64) psiptest::g_items[item] = word;
  steps::step("nvs_agent_set_item", handle, item, word);
}
