// Floating-point to integer conversion of the image-correction computations.
//
// The set's floating-point unit answers a conversion whose result does not
// fit (an infinite quotient, a huge value) with the largest integer of that
// sign, so the fields filled from it come out as all ones; the host's own
// conversion gives 0x80000000 for every such value and C++ leaves it
// undefined. Every conversion here therefore saturates explicitly.
#pragma once

#include <cmath>
#include <cstdint>

// Truncation toward zero, saturated to the 32-bit range; NaN gives the
// largest value, as the set's unit does.
inline int32_t IcTruncToInt32(double v) {
  if (std::isnan(v) || v >= 2147483648.0) return INT32_MAX;
  if (v <= -2147483649.0) return INT32_MIN;
  return static_cast<int32_t>(v);
}

// floor(v + 0.5) in double precision, saturated to lo..hi.
inline int32_t IcRoundToRange(double v, int32_t lo, int32_t hi) {
  const double r = std::floor(v + 0.5);
  if (std::isnan(r)) return hi;
  if (r < lo) return lo;
  if (r > hi) return hi;
  return static_cast<int32_t>(r);
}
