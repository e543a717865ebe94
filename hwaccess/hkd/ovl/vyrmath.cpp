/*
 * Integer absolute value, negated as unsigned so INT32_MIN cannot overflow.
 */
#include "hwaccess/hkd/ovl/vyrmath.h"

int32_t vyr_abs(int32_t a) { return a >= 0 ? a : static_cast<int32_t>(0u - static_cast<uint32_t>(a)); }
