// The section bit reader (see si_bits.h).
#include "tvapp/TMW/PSIP/si_bits.h"

#include "tvapp/TMW/PSIP/si_dal.h"

namespace {

constexpr uint32_t mask_of(uint32_t n) { return n >= 32 ? 0xFFFFFFFFu : (1u << n) - 1u; }

// The byte at `offset` from the start, 0 outside the data.
uint32_t byte_at(const SiBitReader* r, uint64_t offset) { return offset < r->length ? r->start[offset] : 0u; }

uint64_t consumed(const SiBitReader* r) { return uint64_t(r->current - r->start) * 8 + r->bit; }

}  // namespace

SiBitReader* si_bits_open(const uint8_t* data, uint32_t length) {
  void* p = nullptr;
  if (dal_alloc(&p, sizeof(SiBitReader)) != SI_OK) return nullptr;
  auto* r = static_cast<SiBitReader*>(p);
  *r = {data, length, data, 0};
  return r;
}

const uint8_t* si_bits_close(SiBitReader* reader) {
  const uint8_t* start = reader->start;
  dal_free(reader);
  return start;
}

uint32_t si_bits_peek(const SiBitReader* r, uint32_t n) {
  if (n == 0) return 0;
  if (n > 32) n = 32;
  const uint64_t at = uint64_t(r->current - r->start);
  const uint32_t a = 8 - r->bit;  // bits left in the current byte
  const uint32_t cur = byte_at(r, at);
  if (n <= a) return (cur >> (a - n)) & mask_of(n);
  const uint32_t w =
      (byte_at(r, at + 1) << 24) | (byte_at(r, at + 2) << 16) | (byte_at(r, at + 3) << 8) | byte_at(r, at + 4);
  const uint32_t hi = a == 0 ? 0u : cur << (32 - a);
  return ((hi | ((w >> a) & mask_of(32 - a))) >> (32 - n)) & mask_of(n);
}

void si_bits_skip(SiBitReader* r, uint32_t n) {
  const uint64_t total = consumed(r) + n;
  // Past the end the reader rests one bit after the data, so its pointer
  // never leaves it (and the overrun stays visible).
  const uint64_t limit = uint64_t(r->length) * 8 + 1;
  const uint64_t bounded = total < limit ? total : limit;
  r->current = r->start + (bounded >> 3);
  r->bit = static_cast<uint32_t>(bounded & 7);
}

uint32_t si_bits_read(SiBitReader* r, uint32_t n) {
  const uint32_t v = si_bits_peek(r, n);
  si_bits_skip(r, n);
  return v;
}

void si_bits_rewind(SiBitReader* r) {
  r->current = r->start;
  r->bit = 0;
}

const uint8_t* si_bits_position(const SiBitReader* r) { return r->current; }
uint32_t si_bits_tell(const SiBitReader* r) { return static_cast<uint32_t>(consumed(r)); }
uint32_t si_bits_bytes_used(const SiBitReader* r) { return static_cast<uint32_t>(r->current - r->start); }
bool si_bits_overrun(const SiBitReader* r) { return consumed(r) > uint64_t(r->length) * 8; }
