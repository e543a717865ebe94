// Entropy decoding of the JPEG decoder: the bit reader, the Huffman decode
// tables, MCU rows of a region with the MCUs around it skipped, restart
// markers, and the marker scan that jumps restart intervals above a region.
#include <bit>
#include <cstring>

#include "tvapp/media/imaging/img_status.h"
#include "tvapp/media/jpeg/jpeg_decoder.h"

#define JPEG_TRY(expr)        \
  do {                        \
    int st_ = (expr);         \
    if (st_ != 0) return st_; \
  } while (0)

// Zig-zag order to natural order; the 16 entries after the block keep a
// run past the end inside it.
// clang-format off
const uint8_t kJpegZigzag[80] = {
    0,  1,  8,  16, 9,  2,  3,  10, 17, 24, 32, 25, 18, 11, 4,  5,  12, 19, 26, 33, 40, 48, 41, 34, 27, 20, 13,
    6,  7,  14, 21, 28, 35, 42, 49, 56, 57, 50, 43, 36, 29, 22, 15, 23, 30, 37, 44, 51, 58, 59, 52, 45, 38, 31,
    39, 46, 53, 60, 61, 54, 47, 55, 62, 63, 63, 63, 63, 63, 63, 63, 63, 63, 63, 63, 63, 63, 63, 63, 63, 63};
// clang-format on

namespace {

constexpr int kMaxDcCategory = 11;  // 8-bit samples

// The next byte of entropy-coded data. A 0xFF is followed by a stuffed zero
// (a data byte 0xFF) or, after any fill bytes, by a marker, which then stays
// pending: no further byte is read and the data goes on as one bits.
inline int fetch_byte(JpegDecoder* c, uint32_t* value) {
  if (c->pending_marker) {
    *value = 0xFF;
    return IMG_SUCCESS;
  }
  uint8_t b = 0;
  JPEG_TRY(databuf_byte(c->src, &b));
  if (b == 0xFF) {
    uint8_t next = 0;
    do {
      JPEG_TRY(databuf_byte(c->src, &next));
    } while (next == 0xFF);
    if (next != 0x00) c->pending_marker = next;
  }
  *value = b;
  return IMG_SUCCESS;
}

// The DCT value of `s` (1..16) magnitude bits v, without a branch.
inline int32_t extend(uint32_t v, int s) {
  uint32_t negative = static_cast<uint32_t>(static_cast<int32_t>(v - (1u << (s - 1))) >> 31);
  return static_cast<int32_t>(v + (negative & (1u - (1u << s))));
}

// The bit reader's state, held in registers across an MCU row, with the
// data buffer's read position and the end of the bytes that may be taken
// directly (the read position itself while a marker is pending). The next
// bits of the stream are the top `count` bits of hi:lo, the rest zero.
//
// Where the next six bytes hold no 0xFF, a reload takes all six at once
// (up to 64 bits held). The byte pairs the byte-wise reader would not yet
// have read are given back to the data buffer when the state is stored, so
// the stream is read at the same points as before and a truncated file
// fails where it did: a pair counts as read once 32 (the second) or 16
// (the third) or fewer bits are left.
struct Bits {
  uint32_t hi;  // next bits of the stream, first bit on top
  uint32_t lo;  // the 32 bits after hi
  int count;    // valid bits in hi:lo
  const uint8_t* pos;
  const uint8_t* end;
};

inline void point_at_buffer(const JpegDecoder* c, Bits& b) {
  const DataBufMgr* m = c->src;
  b.pos = m->pos;
  b.end = c->pending_marker ? m->pos : m->pos + m->left;
}

inline Bits load_bits(const JpegDecoder* c) {
  Bits b{c->bit_buf, 0, c->bit_count, nullptr, nullptr};
  point_at_buffer(c, b);
  return b;
}

// Gives the bytes taken directly back to the data buffer.
inline void sync_buffer(JpegDecoder* c, const Bits& b) {
  DataBufMgr* m = c->src;
  m->left -= static_cast<uint32_t>(b.pos - m->pos);
  m->pos = const_cast<uint8_t*>(b.pos);
}

inline void store_bits(JpegDecoder* c, Bits b) {
  if (b.count > 32) {  // pairs taken ahead of the byte-wise reader go back
    int pairs = b.count > 48 ? 2 : 1;
    b.count -= 16 * pairs;
    b.pos -= 2 * pairs;
    b.hi &= ~0u << (32 - b.count);
  }
  sync_buffer(c, b);
  c->bit_buf = b.hi;
  c->bit_count = static_cast<int8_t>(b.count);
}

// Nonzero where a byte of the word is 0xFF.
inline uint32_t has_ff(uint32_t w) { return (~w - 0x01010101u) & w & 0x80808080u; }

inline uint32_t big_endian_word(const uint8_t* p) {
  uint32_t w;
  std::memcpy(&w, p, 4);
  if constexpr (std::endian::native == std::endian::little) w = __builtin_bswap32(w);
  return w;
}

// Loads the next six bytes, else the next two, under the `count` (1..16)
// valid bits.
inline int refill(JpegDecoder* c, Bits& b) {
  if (b.end - b.pos >= 6) {
    uint32_t first = big_endian_word(b.pos), last = big_endian_word(b.pos + 2);
    if (!has_ff(first) && !has_ff(last)) {
      int n = b.count;
      b.hi |= first >> n;
      b.lo = first << 1 << (31 - n) | (last & 0xFFFF) << (16 - n);
      b.count = n + 48;
      b.pos += 6;
      return IMG_SUCCESS;
    }
  }
  uint32_t word;
  if (b.end - b.pos >= 2 && b.pos[0] != 0xFF && b.pos[1] != 0xFF) {
    word = static_cast<uint32_t>(b.pos[0]) << 8 | b.pos[1];
    b.pos += 2;
  } else {
    sync_buffer(c, b);
    uint32_t b1 = 0, b2 = 0;
    int st = fetch_byte(c, &b1);
    if (st == IMG_SUCCESS) st = fetch_byte(c, &b2);
    point_at_buffer(c, b);
    if (st != IMG_SUCCESS) return st;
    word = b1 << 8 | b2;
  }
  b.hi |= word << (16 - b.count);
  b.count += 16;
  return IMG_SUCCESS;
}

// Drops n (0..16) bits; reloads once 16 or fewer are left.
inline int take(JpegDecoder* c, Bits& b, int n) {
#if defined(__i386__) || defined(__x86_64__)
  // The double shift the portable form below computes, in two instructions.
  asm("shldl %%cl, %[lo], %[hi]\n\tshll %%cl, %[lo]" : [hi] "+r"(b.hi), [lo] "+r"(b.lo) : "c"(n) : "cc");
#else
  b.hi = b.hi << n | b.lo >> 1 >> (31 - n);
  b.lo <<= n;
#endif
  b.count -= n;
  return b.count <= 16 ? refill(c, b) : IMG_SUCCESS;
}

// The next n (1..16) bits as a number, taken.
inline int read_bits(JpegDecoder* c, Bits& b, int n, uint32_t* value) {
  *value = b.hi >> (32 - n);
  return take(c, b, n);
}

// One Huffman symbol: the lookahead, or for a longer code the tree
// below the 8-bit lookup, walked over the bits the buffer already holds.
inline int read_symbol(JpegDecoder* c, Bits& b, const HuffmanTable* t, uint32_t* symbol) {
  uint32_t e = t->fast[b.hi >> (32 - kJpegLookaheadBits)];
  if (e) {
    *symbol = e & 0xFF;
    return take(c, b, static_cast<int>(e >> 8 & 0x1F));
  }
  int entry = t->lookup[b.hi >> 24];
  int length = 8;
  if (entry >= 0) {
    length = t->code_length[entry];
  } else {
    while (entry < 0 && length < 16) {
      uint32_t bit = (b.hi >> (31 - length)) & 1;
      length += 1;
      int k = (-entry - 1) / 2;
      entry = t->tree[2 * k + (bit ? 0 : 1)];
    }
    if (entry < 0) entry = 0;
  }
  *symbol = static_cast<uint32_t>(entry);
  return take(c, b, length);
}

inline int get_bits(JpegDecoder* c, int n, uint32_t* value) {
  Bits b = load_bits(c);
  if (value) *value = n ? b.hi >> (32 - n) : 0;
  int st = take(c, b, n);
  store_bits(c, b);
  return st;
}

inline int decode_symbol(JpegDecoder* c, const HuffmanTable* t, uint8_t* symbol) {
  Bits b = load_bits(c);
  uint32_t s = 0;
  int st = read_symbol(c, b, t, &s);
  *symbol = static_cast<uint8_t>(s);
  store_bits(c, b);
  return st;
}

constexpr int kEndOfBlock = -1;  // no engine status

// One AC code from position i on, its coefficient dropped; answers
// kEndOfBlock, 0 to go on, or a status.
[[gnu::always_inline]] inline int ac_code(JpegDecoder* c, Bits& b, const HuffmanTable* ac, int& i) {
  if (uint32_t e = ac->fast_ac[b.hi >> (32 - kJpegLookaheadBits)]) {  // a code and its value in the lookahead
    if (e & kJpegFastAcEnd) {
      JPEG_TRY(take(c, b, static_cast<int>(e & 0x1F)));
      return kEndOfBlock;
    }
    i += static_cast<int>(e >> 8 & 0x7F);
    if (i > 63) return IMG_INTERNAL_DEFECT;
    i += 1;
    return take(c, b, static_cast<int>(e & 0x1F));
  }
  uint32_t rs = 0;
  JPEG_TRY(read_symbol(c, b, ac, &rs));
  int r = static_cast<int>(rs >> 4), size = static_cast<int>(rs & 15);
  if (size) {
    i += r;
    if (i > 63) return IMG_INTERNAL_DEFECT;
    uint32_t bits = 0;
    JPEG_TRY(read_bits(c, b, size, &bits));
    i += 1;
    return 0;
  }
  if (r == 15) {
    if (i + 15 >= 64) return IMG_INTERNAL_DEFECT;
    i += 16;
    return 0;
  }
  return kEndOfBlock;
}

// Per zig-zag position of a component: its quantisation value << 8 | its
// natural position (the value's low 24 bits, whose low 16 make the product), so that the block loop stores a
// coefficient through one table.
using Dequant = uint32_t[64];

void build_dequant(const JpegDecoder* c, const JpegComponent& k, Dequant& d) {
  const int16_t* q = c->quant[k.tq].values;
  for (int i = 0; i < 64; ++i) d[i] = static_cast<uint32_t>(q[i]) << 8 | kJpegZigzag[i];
}

// One block: DC difference and AC run/size codes, dequantised into block
// (natural order) unless kStore is false (a skipped MCU). Coefficients past
// zig-zag position `last` (0..63), which the block's transform does not
// read, are decoded and dropped.
template <bool kStore>
[[gnu::always_inline]] inline int block_codes(JpegDecoder* c, Bits& b, const HuffmanTable* dc, const HuffmanTable* ac,
                                              int16_t& dc_pred, const uint32_t* dq, int16_t* block, int last) {
  int32_t diff = 0;
  // The DC table's lookahead holds a category with its value bits as an AC
  // code of run 0 (category 0 as an end of block of run 0); a symbol with a
  // run is no category, and the code-by-code path refuses it.
  if (uint32_t e = dc->fast_ac[b.hi >> (32 - kJpegLookaheadBits)]; e && (e & 0x3F00) == 0) {
    diff = static_cast<int32_t>(e) >> 16;
    JPEG_TRY(take(c, b, static_cast<int>(e & 0x1F)));
  } else {
    uint32_t s = 0;
    JPEG_TRY(read_symbol(c, b, dc, &s));
    if (s > kMaxDcCategory) return IMG_CORRUPT_IMAGE;
    if (s) {
      uint32_t bits = 0;
      JPEG_TRY(read_bits(c, b, static_cast<int>(s), &bits));
      diff = extend(bits, static_cast<int>(s));
    }
  }
  dc_pred = static_cast<int16_t>(dc_pred + diff);
  int i = 1;
  if (kStore) {
    block[0] = static_cast<int16_t>(dc_pred * (static_cast<int32_t>(dq[0]) >> 8));
    while (i <= last) {
      uint32_t p = b.hi >> (32 - kJpegLookaheadBits);
      if (uint32_t e = ac->fast_ac[p]) {  // a code and its value in the lookahead
        i += static_cast<int>(e >> 8 & 0x7F);
        if (i > last) {  // dropped, a run past the block's end, or the end of block
          if (e & kJpegFastAcEnd) return take(c, b, static_cast<int>(e & 0x1F));
          if (i > 63) return IMG_INTERNAL_DEFECT;
          i += 1;
          JPEG_TRY(take(c, b, static_cast<int>(e & 0x1F)));
          break;
        }
        uint32_t d = dq[i];
        block[d & 0xFF] = static_cast<int16_t>((static_cast<int32_t>(e) >> 16) * (static_cast<int32_t>(d) >> 8));
        i += 1;
        if (uint32_t e2 = ac->fast_ac_next[p]) {  // the next code too
          int j = i + static_cast<int>(e2 >> 8 & 0x7F);
          if (j <= last) {
            d = dq[j];
            block[d & 0xFF] = static_cast<int16_t>((static_cast<int32_t>(e2) >> 16) * (static_cast<int32_t>(d) >> 8));
            i = j + 1;
            JPEG_TRY(take(c, b, static_cast<int>(e2 & 0x1F)));
            continue;
          }
          // The end of block (none follows a block's last position), or a
          // dropped coefficient, whose code the next turn takes.
          if ((e2 & kJpegFastAcEnd) && i < 64) return take(c, b, static_cast<int>(e2 & 0x1F));
        }
        JPEG_TRY(take(c, b, static_cast<int>(e & 0x1F)));
        continue;
      }
      uint32_t rs = 0;
      JPEG_TRY(read_symbol(c, b, ac, &rs));
      int r = static_cast<int>(rs >> 4), size = static_cast<int>(rs & 15);
      if (size) {
        i += r;
        if (i > 63) return IMG_INTERNAL_DEFECT;
        uint32_t bits = 0;
        JPEG_TRY(read_bits(c, b, size, &bits));
        if (i <= last) {
          uint32_t d = dq[i];
          block[d & 0xFF] = static_cast<int16_t>(extend(bits, size) * (static_cast<int32_t>(d) >> 8));
        }
        i += 1;
      } else if (r == 15) {
        if (i + 15 >= 64) return IMG_INTERNAL_DEFECT;
        i += 16;
      } else {
        return IMG_SUCCESS;  // end of block
      }
    }
  }
  while (i < 64) {
    // Dropped coefficients: whole codes a lookup at a time, while they end
    // before the last position (where the loop stops).
    uint32_t e = ac->skip_ac[b.hi >> (32 - kJpegSkipBits)];
    if (e && i + static_cast<int>(e >> 8 & 0xFF) < 64) {
      i += static_cast<int>(e >> 8 & 0xFF);
      JPEG_TRY(take(c, b, static_cast<int>(e & 0x1F)));
      if (e >> 16) return IMG_SUCCESS;
      continue;
    }
    int st = ac_code(c, b, ac, i);
    if (st) return st == kEndOfBlock ? IMG_SUCCESS : st;
  }
  return IMG_SUCCESS;
}

// The last zig-zag position whose coefficient the transform of a block of
// `code` (W << 8 | H) reads: those of the first min(W, 8) columns and
// min(H, 8) rows; all of them for a block without a size.
int last_coefficient(uint16_t code) {
  int cols = code >> 8 < 8 ? code >> 8 : 8, rows = (code & 0xFF) < 8 ? code & 0xFF : 8;
  if (cols == 0 || rows == 0) return 63;
  for (int z = 63; z > 0; --z)
    if (kJpegZigzag[z] % 8 < cols && kJpegZigzag[z] / 8 < rows) return z;
  return 0;
}

template <bool kStore>
int decode_block(JpegDecoder* c, JpegComponent& k, const uint32_t* dq, int16_t* block, int last = 63) {
  Bits b = load_bits(c);
  int st = block_codes<kStore>(c, b, c->dc_table[k.selectors >> 4], c->ac_table[k.selectors & 0x0F], k.dc_pred, dq,
                               block, last);
  store_bits(c, b);
  return st;
}

inline int restart_check(JpegDecoder* c) {
  if (c->restart_interval != 0 && c->mcus_since_restart == c->restart_interval) return jpeg_process_restart(c);
  return IMG_SUCCESS;
}

// Drops what the bit buffer holds and loads the four bytes after a marker.
int reload_after_marker(JpegDecoder* c) {
  c->pending_marker = 0;
  JPEG_TRY(get_bits(c, c->bit_count - 16, nullptr));
  return get_bits(c, 16, nullptr);
}

}  // namespace

int jpeg_get_bits(JpegDecoder* c, int n, uint32_t* value) { return get_bits(c, n, value); }

int jpeg_start_bits(JpegDecoder* c) {
  c->bit_buf = 0;
  c->bit_count = 32;  // zeros, replaced by the stream's first four bytes
  c->pending_marker = 0;
  JPEG_TRY(jpeg_get_bits(c, 16, nullptr));
  return jpeg_get_bits(c, 16, nullptr);
}

int jpeg_build_huffman_table(HuffmanTable* t, bool skip_table) {
  uint8_t lengths[256];
  uint16_t codes[256];
  int total = 0;
  for (int len = 1; len <= 16; ++len) {
    for (int j = 0; j < t->counts[len - 1]; ++j) {
      if (total == 256) return IMG_INTERNAL_DEFECT;
      lengths[total++] = static_cast<uint8_t>(len);
    }
  }
  uint32_t code = 0;
  for (int i = 0, len = 1; len <= 16; ++len) {
    for (int j = 0; j < t->counts[len - 1]; ++j) codes[i++] = static_cast<uint16_t>(code++);
    if (code >= (1u << len)) return IMG_INTERNAL_DEFECT;  // over-full, or an all-ones code
    code <<= 1;
  }

  // Built aside, so that a table too big for the tree leaves the old one.
  uint8_t code_length[256] = {};
  int16_t lookup[256] = {};
  int16_t tree[512] = {};
  int nodes = 0;
  for (int i = 0; i < total; ++i) {
    uint8_t symbol = t->values[i];
    int len = lengths[i];
    uint32_t cd = codes[i];
    code_length[symbol] = static_cast<uint8_t>(len);
    if (len <= 8) {
      uint32_t first = cd << (8 - len);
      for (uint32_t e = 0; e < (1u << (8 - len)); ++e) lookup[first + e] = symbol;
      continue;
    }
    int16_t* entry = &lookup[cd >> (len - 8)];
    for (int b = len - 9; b >= 0; --b) {
      if (*entry == 0) {
        if (nodes == 256) return IMG_INTERNAL_DEFECT;  // the tree has 256 nodes
        *entry = static_cast<int16_t>(-(2 * nodes + 1));
        ++nodes;
      } else if (*entry > 0) {
        return IMG_INTERNAL_DEFECT;
      }
      int k = (-*entry - 1) / 2;
      entry = &tree[2 * k + (((cd >> b) & 1) ? 0 : 1)];
    }
    *entry = symbol;
  }
  std::memcpy(t->code_length, code_length, sizeof code_length);
  std::memcpy(t->lookup, lookup, sizeof lookup);
  std::memcpy(t->tree, tree, sizeof tree);
  // The lookahead settles every symbol the lookup and the tree levels below
  // it give within its bits (an undefined code, symbol 0, with the bits the
  // tree walk takes for it).
  constexpr int kL = kJpegLookaheadBits;
  for (uint32_t p = 0; p < kJpegLookahead; ++p) {
    int entry = lookup[p >> (kL - 8)], length = 8;
    if (entry >= 0) {
      length = code_length[entry];
    } else {
      while (entry < 0 && length < kL) {
        int k = (-entry - 1) / 2;
        entry = tree[2 * k + (((p >> (kL - 1 - length)) & 1) ? 0 : 1)];
        length += 1;
      }
    }
    t->fast[p] = entry >= 0 ? static_cast<uint16_t>(0x8000 | length << 8 | entry) : 0;
  }
  for (uint32_t p = 0; p < kJpegLookahead; ++p) {
    uint32_t e = t->fast[p];
    t->fast_ac[p] = 0;
    if (!e) continue;
    int length = e >> 8 & 0x1F, run = e >> 4 & 0x0F, size = e & 0x0F;
    if (size == 0) {  // ZRL: sixteen zeros; any other code without value bits ends the block (its run kept)
      t->fast_ac[p] = run == 15 ? static_cast<uint32_t>(15 << 8 | length) : kJpegFastAcEnd | run << 8 | length;
      continue;
    }
    if (length + size > kL) continue;
    uint32_t bits = (p >> (kL - length - size)) & ((1u << size) - 1);
    t->fast_ac[p] = static_cast<uint32_t>(extend(bits, size)) << 16 | static_cast<uint32_t>(run << 8 | (length + size));
  }
  // The tables for AC codes alone are left empty in a DC table (which
  // then still decodes as an AC table would, code by code).
  if ((t->class_id >> 4) == 0) {
    std::memset(t->fast_ac_next, 0, sizeof t->fast_ac_next);
    std::memset(t->skip_ac, 0, sizeof t->skip_ac);
    return IMG_SUCCESS;
  }
  // Symbol 0's own codes (a table may list a symbol more than once).
  uint32_t zero_code[256], zero_length[256];
  int zeros = 0;
  for (int i = 0; i < total; ++i) {
    if (t->values[i] != 0) continue;
    zero_code[zeros] = codes[i];
    zero_length[zeros++] = lengths[i];
  }
  // The code after a value code, where the lookahead holds it whole: a
  // value code with its value bits, or symbol 0's own code (an undefined
  // code, which also decodes as symbol 0, may be decided by bits past the
  // lookahead).
  for (uint32_t p = 0; p < kJpegLookahead; ++p) {
    uint32_t e = t->fast_ac[p], f = t->fast[p];
    t->fast_ac_next[p] = 0;
    if (!e || (f & 0x0F) == 0) continue;
    uint32_t taken = e & 0x1F, left = kL - taken;
    if (left == 0) continue;
    uint32_t q = (p << taken) & (kJpegLookahead - 1);
    uint32_t e2 = t->fast_ac[q], f2 = t->fast[q];
    if (!e2 || (e2 & 0x1F) > left) continue;
    if ((f2 & 0x0F) != 0) {
      t->fast_ac_next[p] = (e2 & ~0x1Fu) | (taken + (e2 & 0x1F));
    } else if ((f2 & 0xFF) == 0) {
      for (int i = 0; i < zeros; ++i) {
        uint32_t len = zero_length[i];
        if (len <= left && q >> (kL - len) == zero_code[i]) t->fast_ac_next[p] = kJpegFastAcEnd | (taken + len);
      }
    }
  }
  if (!skip_table) {
    std::memset(t->skip_ac, 0, sizeof t->skip_ac);
    return IMG_SUCCESS;
  }
  // Runs of whole codes as the block loop steps through them one by one: a
  // value code advances run + 1 positions, ZRL 16, any other code without
  // value bits ends the block. Symbol 0 also stands for an undefined code,
  // which the bits past the lookahead may decide otherwise: after the first
  // code it is taken only where the bits hold one of symbol 0's own codes.
  // The codes are read from the skip table's wider bits through the
  // lookahead tables: an entry of no more bits than are left depends on
  // those bits only.
  constexpr int kS = kJpegSkipBits;
  static_assert(kS >= kL);
  auto own_code_of_zero = [&](uint32_t q, uint32_t left) {
    for (int i = 0; i < zeros; ++i) {
      uint32_t len = zero_length[i];
      if (len <= left && q >> (kS - len) == zero_code[i]) return true;
    }
    return false;
  };
  for (uint32_t p = 0; p < kJpegSkip; ++p) {
    uint32_t taken = 0, advance = 0, end = 0;
    bool any = false;
    while (taken < static_cast<uint32_t>(kS)) {
      uint32_t q = (p << taken) & (kJpegSkip - 1), left = kS - taken;
      uint32_t e = t->fast_ac[q >> (kS - kL)], f = t->fast[q >> (kS - kL)];
      if (e && (f & 0x0F) != 0 && (e & 0x1F) <= left) {  // a value code with its value bits
        advance += (e >> 8 & 0x0F) + 1;
        taken += e & 0x1F;
      } else if (f && (f & 0x0F) == 0 && (f >> 8 & 0x1F) <= left &&
                 (taken == 0 || (f & 0xFF) != 0 || own_code_of_zero(q, left))) {
        taken += f >> 8 & 0x1F;
        if ((f & 0xF0) != 0xF0) {
          end = 1;
          any = true;
          break;
        }
        advance += 16;
      } else {
        break;
      }
      any = true;
    }
    t->skip_ac[p] = any ? end << 16 | advance << 8 | taken : 0;
  }
  return IMG_SUCCESS;
}

int jpeg_decode_huffman(JpegDecoder* c, const HuffmanTable* t, uint8_t* symbol) { return decode_symbol(c, t, symbol); }

int jpeg_skip_mcu(JpegDecoder* c) {
  JPEG_TRY(restart_check(c));
  for (int b = 0; b < c->blocks_per_mcu; ++b)
    JPEG_TRY(decode_block<false>(c, c->comp[c->block_comp[b]], nullptr, nullptr));
  c->mcus_since_restart += 1;
  return IMG_SUCCESS;
}

int jpeg_skip_mcu_row(JpegDecoder* c) {
  for (int m = 0; m < c->mcus_per_row; ++m) JPEG_TRY(jpeg_skip_mcu(c));
  return IMG_SUCCESS;
}

int jpeg_decode_mcu_row(JpegDecoder* c) {
  // The coefficients the transforms read are zero here: the decode driver
  // clears the buffer once and each transform clears them after use.
  for (int m = 0; m < c->mcus_left; ++m) JPEG_TRY(jpeg_skip_mcu(c));
  // What each block of an MCU is decoded with, looked up once a row.
  struct Plan {
    const HuffmanTable* dc;
    const HuffmanTable* ac;
    int16_t* dc_pred;
    const uint32_t* dq;
    int last;
  } plan[kMaxBlocksPerMcu];
  Dequant dequant[4];
  bool built[4] = {};
  const int blocks = c->blocks_per_mcu;
  for (int b = 0; b < blocks; ++b) {
    int ci = c->block_comp[b];
    JpegComponent& k = c->comp[ci];
    if (!built[ci]) build_dequant(c, k, dequant[ci]);
    built[ci] = true;
    plan[b] = {c->dc_table[k.selectors >> 4], c->ac_table[k.selectors & 0x0F], &k.dc_pred, dequant[ci],
               last_coefficient(k.block_code)};
  }
  int16_t* block = c->coef;
  Bits bits = load_bits(c);  // held across the region's MCUs
  for (int m = 0; m < c->mcus_in_region; ++m) {
    if (c->restart_interval != 0 && c->mcus_since_restart == c->restart_interval) {
      store_bits(c, bits);
      JPEG_TRY(jpeg_process_restart(c));
      bits = load_bits(c);
    }
    for (const Plan* p = plan; p != plan + blocks; ++p, block += 64) {
      int st = block_codes<true>(c, bits, p->dc, p->ac, *p->dc_pred, p->dq, block, p->last);
      if (st != IMG_SUCCESS) {
        store_bits(c, bits);
        return st;
      }
    }
    c->mcus_since_restart += 1;
  }
  store_bits(c, bits);
  for (int m = 0; m < c->mcus_right; ++m) JPEG_TRY(jpeg_skip_mcu(c));
  return IMG_SUCCESS;
}

int jpeg_process_restart(JpegDecoder* c) {
  if (c->pending_marker != 0xD0 + c->expected_rst) return IMG_CORRUPT_IMAGE;
  JPEG_TRY(reload_after_marker(c));
  for (int i = 0; i < c->ns; ++i) c->comp[c->scan_comp[i]].dc_pred = 0;
  c->mcus_since_restart = 0;
  c->expected_rst = static_cast<uint8_t>((c->expected_rst + 1) & 7);
  return IMG_SUCCESS;
}

int jpeg_seek_restart_rows(JpegDecoder* c, uint16_t* rows_skipped) {
  *rows_skipped = 0;
  if (c->mcus_per_row == 0 || c->restart_interval % c->mcus_per_row != 0) return IMG_CORRUPT_IMAGE;
  uint32_t rows_per_interval = c->restart_interval / c->mcus_per_row;
  uint32_t intervals = c->rows_above / rows_per_interval;
  if (intervals == 0) return IMG_SUCCESS;
  for (uint32_t i = 0; i < intervals; ++i) {
    uint8_t want = static_cast<uint8_t>(0xD0 + (i & 7)), code = 0;
    do {
      // The bit reader may already hold the first interval's marker.
      if (c->pending_marker) {
        code = c->pending_marker;
        c->pending_marker = 0;
      } else {
        JPEG_TRY(jpeg_next_marker(c->src, &code));
      }
    } while (code != want);
  }
  c->expected_rst = static_cast<uint8_t>(intervals & 7);
  JPEG_TRY(reload_after_marker(c));
  for (int i = 0; i < c->ns; ++i) c->comp[c->scan_comp[i]].dc_pred = 0;
  c->mcus_since_restart = 0;
  *rows_skipped = static_cast<uint16_t>(intervals * rows_per_interval);
  return IMG_SUCCESS;
}
