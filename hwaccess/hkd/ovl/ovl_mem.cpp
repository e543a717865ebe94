// The loopback command memory's copies: whole words in, bytes out, each
// refused when it would reach past its target.
#include <cstdint>

#include "hwaccess/hkd/ovl/ovl_regfields.h"

void MemWr(const MemTarget* target, const uint32_t* words, uint32_t offset, uint32_t count) {
  if (target == nullptr || target->base == nullptr || words == nullptr) return;
  const uint64_t end = uint64_t{offset} + count / 4 * 4;
  if (end > target->size) return;
  for (uint32_t i = 0; i < count / 4; ++i) {
    *reinterpret_cast<volatile uint32_t*>(target->base + offset + 4 * i) = words[i];
  }
}

void MemRd(const MemTarget* target, uint8_t* bytes, uint32_t offset, uint32_t count) {
  if (target == nullptr || target->base == nullptr || bytes == nullptr) return;
  if (uint64_t{offset} + count > target->size) return;
  for (uint32_t i = 0; i < count; ++i) bytes[i] = target->base[offset + i];
}
