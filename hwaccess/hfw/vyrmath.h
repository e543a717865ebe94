// The integer helpers the video firmware library and the overlay engine
// share, and the two snapped floating-point roundings.
#pragma once

#include <cstdint>

// a when a >= 0, else -a; the most negative value stays as it is.
int32_t vyr_abs(int32_t a);

// a / b rounded down, up, or to nearest with halves away from zero. A
// divisor of 0 asserts and returns a.
int32_t vyr_int_div_floor(int32_t a, int32_t b);
int32_t vyr_int_div_ceil(int32_t a, int32_t b);
int32_t vyr_int_div_round(int32_t a, int32_t b);

// floor(x) and ceil(x), a value within 0.001 of its integer part (x
// truncated towards zero) taken as that integer.
int32_t vyr_floor(double x);
int32_t vyr_ceil(double x);
