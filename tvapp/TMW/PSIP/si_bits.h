// A most-significant-bit-first reader of section bytes. Every read is
// bounded by the given length: bits past the end read as 0 and are never
// taken from outside the data, and the reader remembers that it ran over
// (si_bits_overrun), so that a parser can refuse what a field announced.
#pragma once

#include <cstddef>
#include <cstdint>

struct SiBitReader {
  const uint8_t* start;
  uint32_t length;         // bytes
  const uint8_t* current;  // the current byte
  uint32_t bit;            // 0..7, from the most significant bit
};
static_assert(sizeof(SiBitReader) == 16 && offsetof(SiBitReader, current) == 8 && offsetof(SiBitReader, bit) == 12);

// A reader at the first bit, or null when no memory is left.
SiBitReader* si_bits_open(const uint8_t* data, uint32_t length);
// Frees the reader; answers the data start.
const uint8_t* si_bits_close(SiBitReader* reader);

uint32_t si_bits_read(SiBitReader* reader, uint32_t n);  // n = 1..32
uint32_t si_bits_peek(const SiBitReader* reader, uint32_t n);
void si_bits_skip(SiBitReader* reader, uint32_t n);
void si_bits_rewind(SiBitReader* reader);
const uint8_t* si_bits_position(const SiBitReader* reader);
uint32_t si_bits_tell(const SiBitReader* reader);        // bits consumed
uint32_t si_bits_bytes_used(const SiBitReader* reader);  // whole bytes consumed
// True once the reader has been moved past the end of its data.
bool si_bits_overrun(const SiBitReader* reader);
