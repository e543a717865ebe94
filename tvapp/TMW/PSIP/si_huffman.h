// Expansion of the Huffman-compressed texts of ATSC PSIP tables: the two
// decode tables (program titles and program descriptions) and the decoder
// that walks them bit by bit.
#pragma once

#include <cstdint>

// A decode table: 128 big-endian tree-root offsets from the table's start,
// then the trees' node pairs.
struct SiHuffmanTable {
  const uint8_t* bytes;
  uint32_t size;
};

// The tables, made at build time from the data files.
extern const SiHuffmanTable si_title_table;        // compression type 1
extern const SiHuffmanTable si_description_table;  // compression type 2

// Decodes `count` bytes into `out`; *size holds the buffer's capacity
// (terminating zero included) and receives the characters stored. 0 at the
// end of the string; SI_ERR_BUFFER_TOO_SMALL when the capacity runs out,
// SI_ERR_FAILED when the bits run out (both leave the text so far,
// terminated); SI_ERR_BAD_ARGUMENT for null arguments, a count or capacity
// of 0 or less (nothing written).
uint32_t si_huffman_decode(const SiHuffmanTable* table, const uint8_t* bytes, int32_t count, uint8_t* out,
                           int32_t* size);
uint32_t si_decode_title(const uint8_t* bytes, int32_t count, uint8_t* out, int32_t* size);
uint32_t si_decode_description(const uint8_t* bytes, int32_t count, uint8_t* out, int32_t* size);
