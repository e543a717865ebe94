// Compile-time arithmetic for the decoder's constant tables: sine, cosine,
// square and cube roots and powers of two in extended precision, so that
// every table is computed from its formula by the compiler and lives in
// read-only data.
#pragma once

#include <cstdint>

namespace mpa_math {

inline constexpr long double kPi = 3.14159265358979323846264338327950288L;
inline constexpr long double kLn2 = 0.693147180559945309417232121458176568L;
inline constexpr long double kLog2Of10 = 3.32192809488736234787031942948939018L;

constexpr long double sin(long double x) {
  // Reduce to [-pi, pi], then the Taylor series (converges to well below
  // the precision of the type within 40 terms).
  long double two_pi = 2 * kPi;
  long double k = x / two_pi;
  long double whole = static_cast<long double>(static_cast<int64_t>(k < 0 ? k - 0.5L : k + 0.5L));
  x -= whole * two_pi;
  long double term = x, sum = x;
  for (int n = 1; n < 40; ++n) {
    term *= -x * x / ((2 * n) * (2 * n + 1));
    sum += term;
  }
  return sum;
}

constexpr long double cos(long double x) { return sin(x + kPi / 2); }

constexpr long double sqrt(long double x) {
  if (x <= 0) return 0;
  long double y = x > 1 ? x : 1;
  for (int i = 0; i < 200; ++i) {
    long double next = (y + x / y) / 2;
    if (next == y) break;
    y = next;
  }
  return y;
}

// 2^x for any real x.
constexpr long double exp2(long double x) {
  long double whole = static_cast<long double>(static_cast<int64_t>(x < 0 ? x - 1 : x));
  if (whole > x) whole -= 1;
  long double frac = (x - whole) * kLn2;  // e^frac, frac in [0, ln 2)
  long double term = 1, sum = 1;
  for (int n = 1; n < 30; ++n) {
    term *= frac / n;
    sum += term;
  }
  int64_t w = static_cast<int64_t>(whole);
  for (; w > 0; --w) sum *= 2;
  for (; w < 0; ++w) sum /= 2;
  return sum;
}

constexpr long double cbrt(long double x) {
  if (x == 0) return 0;
  // Newton's steps from 2^k with 8^k >= x, at most twice the root: from
  // above they descend to it in a few steps.
  long double y = 1;
  for (long double c = 1; c < x; c *= 8) y *= 2;
  for (int i = 0; i < 300; ++i) {
    long double next = (2 * y + x / (y * y)) / 3;
    if (next == y) break;
    y = next;
  }
  return y;
}

constexpr int64_t round(long double x) {
  return x >= 0 ? static_cast<int64_t>(x + 0.5L) : -static_cast<int64_t>(-x + 0.5L);
}

// A fraction as a Q-format integer with `bits` fraction bits, rounded.
constexpr int32_t q(long double x, int bits) {
  long double scale = 1;
  for (int i = 0; i < bits; ++i) scale *= 2;
  return static_cast<int32_t>(round(x * scale));
}
constexpr uint32_t uq(long double x, int bits) {
  long double scale = 1;
  for (int i = 0; i < bits; ++i) scale *= 2;
  int64_t v = round(x * scale);
  return v > 0xFFFFFFFFLL ? 0xFFFFFFFFu : static_cast<uint32_t>(v);
}

}  // namespace mpa_math
