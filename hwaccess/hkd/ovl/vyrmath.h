// The overlay engine's integer helpers that the video firmware library
// shares.
#pragma once

#include <cstdint>

// a when a >= 0, else -a; the most negative value stays as it is.
int32_t vyr_abs(int32_t a);
