// Decoder of the Huffman-compressed PSIP texts (see si_huffman.h).
#include "tvapp/TMW/PSIP/si_huffman.h"

#include "tvapp/TMW/PSIP/si_dal.h"

namespace {

// Compared with a leaf's value after its high bit is stripped, so the table holds it as 0x9B.
constexpr uint8_t kEscape = 27;

// Bits of the compressed bytes, most significant first.
struct BitSource {
  const uint8_t* bytes;
  int32_t count;
  int32_t bit = 0;  // bits taken

  bool next(uint32_t* b) {
    if (bit >= count * 8) return false;
    *b = (bytes[bit >> 3] >> (7 - (bit & 7))) & 1u;
    ++bit;
    return true;
  }
  // Eight bits from any position, not byte aligned; *v is set only if all eight were there.
  bool byte(uint32_t* v) {
    uint32_t r = 0;
    for (int i = 0; i < 8; ++i) {
      uint32_t b = 0;
      if (!next(&b)) return false;
      r = (r << 1) | b;
    }
    *v = r;
    return true;
  }
};

}  // namespace

uint32_t si_huffman_decode(const SiHuffmanTable* table, const uint8_t* bytes, int32_t count, uint8_t* out,
                           int32_t* size) {
  if (!table || !table->bytes || !bytes || !out || !size || count <= 0 || *size <= 0) return SI_ERR_BAD_ARGUMENT;
  BitSource in{bytes, count};
  int32_t capacity = *size;
  int32_t stored = 0;
  uint32_t previous = 0;
  // Every exit after the argument check passes here, so the text so far is terminated and counted.
  auto finish = [&](uint32_t result) {
    out[stored] = 0;
    *size = stored;
    return result;
  };
  for (;;) {
    // Asks for room for a character and the terminator before taking any bit: capacity 4 stores
    // three characters, then stops here.
    if (capacity < 2) return finish(SI_ERR_BUFFER_TOO_SMALL);
    uint32_t c = 0;
    bool raw = false;
    // Only contexts 0 to 127 have a tree, so the character after a higher one comes as eight plain
    // bits.
    if (previous >= 128) {
      if (!in.byte(&c)) return finish(SI_ERR_FAILED);
      raw = true;
    } else {
      const uint32_t root = (uint32_t{table->bytes[2 * previous]} << 8) | table->bytes[2 * previous + 1];
      uint32_t node = 0;
      for (;;) {
        uint32_t b = 0;
        if (!in.next(&b)) return finish(SI_ERR_FAILED);
        // Each node is two bytes, one per bit value: node 3 with bit 1 is root + 7.
        const uint32_t at = root + 2 * node + b;
        // A table is constant data checked at build time; a walk that would
        // leave it is still stopped here rather than read past it.
        if (at >= table->size) return finish(SI_ERR_FAILED);
        const uint8_t v = table->bytes[at];
        if (v < 128) {
          node = v;
          continue;
        }
        c = v & 0x7F;
        break;
      }
      // An end leaf is not stored, whereas a raw zero skips this test, is stored and counted, and
      // ends the loop below.
      if (c == 0) return finish(SI_OK);
      if (c == kEscape) {
        if (!in.byte(&c)) return finish(SI_ERR_FAILED);
        raw = true;
      }
    }
    out[stored++] = static_cast<uint8_t>(c);
    --capacity;
    // The character just stored, raw or coded, picks the tree for the next one.
    previous = c;
    if (raw && c == 0) return finish(SI_OK);
  }
}

uint32_t si_decode_title(const uint8_t* bytes, int32_t count, uint8_t* out, int32_t* size) {
  return si_huffman_decode(&si_title_table, bytes, count, out, size);
}

uint32_t si_decode_description(const uint8_t* bytes, int32_t count, uint8_t* out, int32_t* size) {
  return si_huffman_decode(&si_description_table, bytes, count, out, size);
}
