// Test support of the PSIP service (see psip_service_testing.cpp).
#pragma once

#include <atomic>
#include <cstdint>

namespace psiptest {
// The settings items as the service's tests keep them.
extern uint32_t g_items[64];
// VyrCore_MemAlloc fails for this size (0: none).
extern std::atomic<uint32_t> g_failing_size;
}  // namespace psiptest
