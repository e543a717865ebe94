/*
 * Computes floor, ceiling and nearest integer quotients through one shared 64-bit helper that
 * corrects C++'s truncating division, and rounds doubles with a small tolerance. The public
 * divisions must turn away a zero divisor first, because the helper divides without checking.
 */
#include "hwaccess/hfw/vyrmath.h"

#include "hwaccess/hfw/hfw_debug.h"

namespace {

constexpr char kFile[] = "hfw/vyrmath";

enum class Rounding { Floor, Ceil, Round };

// The divisions run in 64 bits, so that the corrections near the ends of
// the 32-bit range (and a divisor of INT32_MIN negated) cannot overflow;
// the result is taken back to 32 bits.
int32_t divide(int32_t a32, int32_t b32, Rounding r) {
  int64_t a = a32;
  int64_t b = b32;
  if (b < 0) {
    // With the sign moved to the dividend, the corrections below depend on the sign of a alone.
    a = -a;
    b = -b;
  }
  int64_t q = 0;
  switch (r) {
    // For -7 / 2 this is (-7 - 2 + 1) / 2 = -4, where plain division gives -3.
    case Rounding::Floor: q = a >= 0 ? a / b : (a - b + 1) / b; break;
    case Rounding::Ceil: q = a >= 0 ? (a + b - 1) / b : a / b; break;
    case Rounding::Round: q = a >= 0 ? (a + b / 2) / b : (a - b / 2) / b; break;
  }
  // INT32_MIN / -1 gives 2^31, which wraps back to INT32_MIN here.
  return static_cast<int32_t>(static_cast<uint32_t>(static_cast<uint64_t>(q)));
}

bool snapped(double x, double n) { return (n - 0.001) < x && (n + 0.001) > x; }

}  // namespace

int32_t vyr_abs(int32_t a) { return a >= 0 ? a : static_cast<int32_t>(0u - static_cast<uint32_t>(a)); }

int32_t vyr_int_div_floor(int32_t a, int32_t b) {
  if (b == 0) {
    hki_assert(HKD_PRINT_ASSERT, kFile, __LINE__, "Attempt to divide by zero in vyr_int_div_floor()!");
    return a;
  }
  return divide(a, b, Rounding::Floor);
}

int32_t vyr_int_div_ceil(int32_t a, int32_t b) {
  if (b == 0) {
    hki_assert(HKD_PRINT_ASSERT, kFile, __LINE__, "Attempt to divide by zero in vyr_int_div_ceil()!");
    return a;
  }
  return divide(a, b, Rounding::Ceil);
}

int32_t vyr_int_div_round(int32_t a, int32_t b) {
  if (b == 0) {
    hki_assert(HKD_PRINT_ASSERT, kFile, __LINE__, "Attempt to divide by zero in vyr_int_div_round()!");
    return a;
  }
  return divide(a, b, Rounding::Round);
}

int32_t vyr_floor(double x) {
  // The truncated x must fit in 32 bits, otherwise the conversion is undefined.
  const auto n = static_cast<int32_t>(x);
  if (snapped(x, n)) return n;
  return x > 0 ? n : n - 1;
}

int32_t vyr_ceil(double x) {
  const auto n = static_cast<int32_t>(x);
  if (snapped(x, n)) return n;
  return x > 0 ? n + 1 : n;
}
