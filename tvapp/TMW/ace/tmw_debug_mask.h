// The middleware's debug mask and its bits: the engine keeps the mask
// (QE/frame/tmw_event.cpp); the modules below the engine read it to decide
// whether they trace.
#pragma once

#include <cstdint>

// The middleware debug mask (1: dispatch traces on).
inline constexpr uint32_t TMW_DEBUG_TRACE = 0x1;
inline constexpr uint32_t TMW_DEBUG_ERRORS = 0x2;
inline constexpr uint32_t TMW_DEBUG_SIGNAL_MONITOR = 0x4;
extern uint32_t g_tmwDebugMask;
