// What the board API's source entries keep for the rest of board control:
// the lock words that the dynamic backlight reads (single-word reads, no
// lock).
#pragma once

#include <cstdint>

// The answer of the last lock-status entry (polled or cached), any path.
uint32_t bcm_api_GetLastLockStatus();
// The answer of the last polled lock status of the main path (path 0).
uint32_t bcm_api_GetMainPathLockStatus();
