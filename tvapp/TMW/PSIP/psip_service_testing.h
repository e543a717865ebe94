// Test support of the PSIP service (see psip_service_testing.cpp).
#pragma once

#include <atomic>
#include <cstdint>

namespace psiptest {
// The settings items as the service's tests keep them.
extern uint32_t g_items[64];
// VyrCore_MemAlloc fails for this size (0: none).
extern std::atomic<uint32_t> g_failing_size;
// Set once VyrCore_MemFree is given the block g_watched names.
extern std::atomic<void*> g_watched;
extern std::atomic<bool> g_watched_freed;
}  // namespace psiptest
