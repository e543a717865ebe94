// printf arguments for 32-bit words. Both sides print words with the set's
// %ld and %lX formats, which take a long and an unsigned long; a file takes
// the short names with `using vyr::L;` and `using vyr::U;`.
#pragma once
#include <cstdint>

namespace vyr {

inline long L(uint32_t v) { return static_cast<long>(v); }
inline unsigned long U(uint32_t v) { return static_cast<unsigned long>(v); }

}  // namespace vyr
