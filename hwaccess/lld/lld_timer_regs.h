// The chip timers' registers: control, status, load and count of each timer,
// and the free-running time stamp counter the frame and the driver core read.
#pragma once

#include <cstdint>

inline constexpr uint32_t HKD_TIMER_CTRL_A = 0x2900;
inline constexpr uint32_t HKD_TIMER_CTRL_B = 0x2904;
inline constexpr uint32_t TIMER_INTRR_STATS_REG = 0x2920;
inline constexpr uint32_t HKD_TIMER_LOAD(int n) { return 0x2940u + 4u * static_cast<uint32_t>(n); }
inline constexpr uint32_t HKD_TIMER_COUNT(int n) { return 0x2960u + 4u * static_cast<uint32_t>(n); }
inline constexpr uint32_t HKD_TIMESTAMP_LOW = 0x296C;
inline constexpr uint32_t HKD_TIMESTAMP_HIGH = 0x2970;
inline constexpr uint32_t HKD_LATENCY_LOAD = 270000000;
