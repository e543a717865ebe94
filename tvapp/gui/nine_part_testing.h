// The kit's nine-part rule for tests, with no dependency of its own: the
// GUI's screen tests and the running set's tests both find a frame's pixels
// by it.
#pragma once

#include <algorithm>
#include <cstdint>

namespace guitest {

// One axis of the kit's nine-part frame: the bitmap's column (or row) that a
// frame `size` pixels long, cut in thirds of the bitmap's `length`, shows at
// `t` pixels from its start (corners copied, cut to half of a smaller frame;
// the middle tiled from its start).
inline int32_t frame_source(int32_t length, int32_t size, int32_t t) {
  const int32_t c = length / 3, lead = std::min(c, size / 2), trail = std::min(c, size - lead);
  if (t < lead) return t;
  if (t >= size - trail) return length - c + (t - (size - trail));
  return c + (t - lead) % (length - 2 * c);
}

}  // namespace guitest
