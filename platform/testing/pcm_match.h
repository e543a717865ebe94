// Test support for sound held against an oracle's decode: 16-bit stereo
// frames (left in the low half) compared sample for sample, and the place
// where an oracle's sound begins in what an output played. Header only.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

namespace pcmtest {

// The largest difference of any sample of `count` frames, `a` from `at` on
// against `b` from its start.
inline int max_difference(const std::vector<uint32_t>& a, size_t at, const std::vector<uint32_t>& b, size_t count) {
  int worst = 0;
  for (size_t i = 0; i < count && at + i < a.size() && i < b.size(); ++i) {
    for (int c = 0; c < 2; ++c) {
      const int x = static_cast<int16_t>(a[at + i] >> (16 * c)), y = static_cast<int16_t>(b[i] >> (16 * c));
      const int d = std::abs(x - y);
      if (d > worst) worst = d;
    }
  }
  return worst;
}

// Where `want` begins in `heard` (silence before it may be anything the
// oracle starts with): the place where 4096 frames of `want` from its first
// loud one (a sample of 1000 or more) line up within 1 LSB, searched within
// `window` frames; SIZE_MAX when none does.
inline size_t start_of(const std::vector<uint32_t>& heard, const std::vector<uint32_t>& want, size_t window = 30000) {
  size_t loud = 0;
  while (loud < want.size() && std::abs(static_cast<int16_t>(want[loud])) < 1000) ++loud;
  if (loud + 4096 > want.size()) return SIZE_MAX;
  const std::vector<uint32_t> piece(want.begin() + static_cast<std::ptrdiff_t>(loud),
                                    want.begin() + static_cast<std::ptrdiff_t>(loud + 4096));
  for (size_t at = loud; at < window + loud && at + 4096 <= heard.size(); ++at) {
    if (max_difference(heard, at, piece, 4096) <= 1) return at - loud;
  }
  return SIZE_MAX;
}

}  // namespace pcmtest
