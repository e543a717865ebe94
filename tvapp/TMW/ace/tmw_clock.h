// The middleware's microsecond clock: a free-running count of
// microseconds that runs from 0 to 79,536,431 and then starts again at 0,
// as the SoC's free-running counter gives it. Callers use differences.
// It follows the board's monotonic clock, so that on the manual clock it
// moves only when a test moves time.
#pragma once

#include <cstdint>

inline constexpr uint32_t TMW_TIME_US_WRAP = 79536432;  // 2^31 / 27, rounded up

uint32_t tmw_get_time_us();

// Microseconds from `before` to `after`, across one wrap of the count.
inline uint32_t tmw_time_us_between(uint32_t before, uint32_t after) {
  return after >= before ? after - before : after + TMW_TIME_US_WRAP - before;
}
