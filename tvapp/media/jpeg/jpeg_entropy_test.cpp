// Entropy decoding: Huffman tables, the bit reader, block coding errors and
// restart markers.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <vector>

#include "tvapp/media/imaging/img_decode.h"
#include "tvapp/media/imaging/img_status.h"
#include "tvapp/media/imaging/img_testing.h"

namespace {

using namespace imgtest;

// A decoder context reading bytes held in memory.
class BitSource {
 public:
  explicit BitSource(std::vector<uint8_t> bytes) : bytes_(std::move(bytes)) {
    EXPECT_EQ(reader_create(kReaderPlain, -1, &reader_), 0);
    reader_->file = fmemopen(bytes_.data(), bytes_.size(), "rb");
    EXPECT_EQ(jpeg_open(&c, reader_, 0), 0);
    EXPECT_EQ(jpeg_start_bits(&c), 0);
  }
  ~BitSource() {
    jpeg_close(&c);
    reader_destroy(reader_);
  }
  uint32_t bits(int n) {
    uint32_t v = 0;
    EXPECT_EQ(jpeg_get_bits(&c, n, &v), 0);
    return v;
  }
  JpegDecoder c{};

 private:
  std::vector<uint8_t> bytes_;
  FileReader* reader_ = nullptr;
};

HuffmanTable table(const std::vector<int>& counts_by_length, int first_symbol = 0) {
  HuffmanTable t{};
  int n = 0;
  for (size_t l = 0; l < counts_by_length.size() && l < 16; ++l) {
    t.counts[l] = static_cast<uint8_t>(counts_by_length[l]);
    for (int k = 0; k < counts_by_length[l]; ++k, ++n) t.values[n] = static_cast<uint8_t>(first_symbol + n);
  }
  return t;
}

TEST(JpegEntropy, HuffmanTableChecks) {
  struct TableCase {
    const char* what;
    std::vector<int> counts;
    int status;
  };
  std::vector<int> tree_overflow(16, 0);
  tree_overflow[14] = 2;    // two codes of 15 bits
  tree_overflow[15] = 253;  // and 253 of 16: 261 tree nodes
  std::vector<int> tree_full(16, 0);
  tree_full[15] = 255;  // 255 codes of 16 bits fit
  const TableCase cases[] = {
      {"one code more than fits", {2}, IMG_INTERNAL_DEFECT},
      {"an all-ones code", {1, 2}, IMG_INTERNAL_DEFECT},
      {"a full prefix", {1, 1}, 0},
      {"no codes", {}, 0},
      {"a code of every length", {1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1}, 0},
      {"more nodes than the tree has", tree_overflow, IMG_INTERNAL_DEFECT},
      {"255 codes of 16 bits", tree_full, 0},
  };
  for (const TableCase& tc : cases) {
    SCOPED_TRACE(tc.what);
    HuffmanTable t = table(tc.counts);
    EXPECT_EQ(jpeg_build_huffman_table(&t), tc.status);
  }
  // A table that fails leaves the structures built before.
  HuffmanTable t = table({0, 3});
  ASSERT_EQ(jpeg_build_huffman_table(&t), 0);
  HuffmanTable before = t;
  std::memset(t.counts, 0, sizeof t.counts);
  t.counts[14] = 2;
  t.counts[15] = 253;
  EXPECT_EQ(jpeg_build_huffman_table(&t), IMG_INTERNAL_DEFECT);
  EXPECT_EQ(std::memcmp(t.lookup, before.lookup, sizeof t.lookup), 0);
  EXPECT_EQ(std::memcmp(t.code_length, before.code_length, sizeof t.code_length), 0);
}

TEST(JpegEntropy, ShortAndLongCodes) {
  // Symbol L has the code of L - 1 one bits and a zero, L = 1..16.
  HuffmanTable t = table({1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1}, 1);
  ASSERT_EQ(jpeg_build_huffman_table(&t), 0);
  EXPECT_EQ(t.code_length[16], 16);
  EXPECT_LT(t.lookup[0xFF], 0);  // a tree node
  JpegWriterForTests w;          // stuffs the 0xFF bytes
  w.put_bits(0xFFFE, 16);
  w.put_bits(0, 1);
  w.put_bits(0x1FE, 9);
  w.put_bits(0x6, 3);
  w.put_bits(0xFFFE, 16);
  w.put_bits(0, 32);
  BitSource s(w.bytes);
  for (int want : {16, 1, 9, 3, 16}) {
    uint8_t symbol = 0;
    ASSERT_EQ(jpeg_decode_huffman(&s.c, &t, &symbol), 0);
    EXPECT_EQ(symbol, want);
  }
}

// The lookahead tables against the code itself: the luminance AC table of
// the standard (codes of 2 to 16 bits), every symbol coded with value bits
// of its size after it, as the block loop reads them, in a random order.
TEST(JpegEntropy, LookaheadDecodesLikeTheCode) {
  const std::vector<int> counts = {0, 2, 1, 3, 3, 2, 4, 3, 5, 5, 4, 4, 0, 0, 1, 0x7d};
  const uint8_t values[] = {
      0x01, 0x02, 0x03, 0x00, 0x04, 0x11, 0x05, 0x12, 0x21, 0x31, 0x41, 0x06, 0x13, 0x51, 0x61, 0x07, 0x22, 0x71,
      0x14, 0x32, 0x81, 0x91, 0xa1, 0x08, 0x23, 0x42, 0xb1, 0xc1, 0x15, 0x52, 0xd1, 0xf0, 0x24, 0x33, 0x62, 0x72,
      0x82, 0x09, 0x0a, 0x16, 0x17, 0x18, 0x19, 0x1a, 0x25, 0x26, 0x27, 0x28, 0x29, 0x2a, 0x34, 0x35, 0x36, 0x37,
      0x38, 0x39, 0x3a, 0x43, 0x44, 0x45, 0x46, 0x47, 0x48, 0x49, 0x4a, 0x53, 0x54, 0x55, 0x56, 0x57, 0x58, 0x59,
      0x5a, 0x63, 0x64, 0x65, 0x66, 0x67, 0x68, 0x69, 0x6a, 0x73, 0x74, 0x75, 0x76, 0x77, 0x78, 0x79, 0x7a, 0x83,
      0x84, 0x85, 0x86, 0x87, 0x88, 0x89, 0x8a, 0x92, 0x93, 0x94, 0x95, 0x96, 0x97, 0x98, 0x99, 0x9a, 0xa2, 0xa3,
      0xa4, 0xa5, 0xa6, 0xa7, 0xa8, 0xa9, 0xaa, 0xb2, 0xb3, 0xb4, 0xb5, 0xb6, 0xb7, 0xb8, 0xb9, 0xba, 0xc2, 0xc3,
      0xc4, 0xc5, 0xc6, 0xc7, 0xc8, 0xc9, 0xca, 0xd2, 0xd3, 0xd4, 0xd5, 0xd6, 0xd7, 0xd8, 0xd9, 0xda, 0xe1, 0xe2,
      0xe3, 0xe4, 0xe5, 0xe6, 0xe7, 0xe8, 0xe9, 0xea, 0xf1, 0xf2, 0xf3, 0xf4, 0xf5, 0xf6, 0xf7, 0xf8, 0xf9, 0xfa};
  HuffmanTable t = table(counts);
  t.class_id = 0x10;  // an AC table
  std::memcpy(t.values, values, sizeof values);
  ASSERT_EQ(jpeg_build_huffman_table(&t), 0);
  // The canonical codes, as the standard assigns them.
  uint32_t code_of[256] = {}, code = 0;
  int length_of[256] = {}, k = 0;
  for (int len = 1; len <= 16; ++len, code <<= 1)
    for (int j = 0; j < counts[len - 1]; ++j, ++k) {
      code_of[values[k]] = code++;
      length_of[values[k]] = len;
    }
  uint32_t seed = 12345;
  auto next = [&seed] { return seed = seed * 1103515245u + 12345u, seed >> 8; };
  JpegWriterForTests w;
  std::vector<std::pair<uint8_t, uint32_t>> sent;
  for (int n = 0; n < 4000; ++n) {
    uint8_t symbol = values[next() % sizeof values];
    int size = symbol & 15;
    uint32_t bits = size ? next() & ((1u << size) - 1) : 0;
    w.put_bits(code_of[symbol], length_of[symbol]);
    if (size) w.put_bits(bits, size);
    sent.emplace_back(symbol, bits);
  }
  w.put_bits(0, 32);
  BitSource s(w.bytes);
  for (size_t n = 0; n < sent.size(); ++n) {
    uint8_t symbol = 0;
    ASSERT_EQ(jpeg_decode_huffman(&s.c, &t, &symbol), 0) << n;
    ASSERT_EQ(symbol, sent[n].first) << n;
    if (symbol & 15) {
      ASSERT_EQ(s.bits(symbol & 15), sent[n].second) << n;
    }
  }
  // Every lookahead entry with its value agrees with the code and the bits;
  // ZRL is a run of 15 and a zero, the end of block a run past the block.
  int ends = 0, zero_runs = 0;
  for (uint32_t p = 0; p < kJpegLookahead; ++p) {
    uint32_t e = t.fast_ac[p];
    if (!e) continue;
    uint8_t symbol = static_cast<uint8_t>(t.fast[p]);
    int length = length_of[symbol], size = symbol & 15;
    ASSERT_EQ(p >> (kJpegLookaheadBits - length), code_of[symbol]) << p;
    if (size == 0) {
      ASSERT_TRUE(symbol == 0x00 || symbol == 0xF0) << p;
      ASSERT_EQ(e, symbol ? (15u << 8 | length) : (kJpegFastAcEnd | length)) << p;
      (symbol ? zero_runs : ends) += 1;
      continue;
    }
    ASSERT_EQ(static_cast<int>(e & 0x1F), length + size) << p;
    ASSERT_EQ(static_cast<int>(e >> 8 & 15), symbol >> 4) << p;
    int32_t bits = static_cast<int32_t>((p >> (kJpegLookaheadBits - length - size)) & ((1u << size) - 1));
    int32_t value = bits < (1 << (size - 1)) ? bits - (1 << size) + 1 : bits;
    ASSERT_EQ(static_cast<int32_t>(e) >> 16, value) << p;
  }
  // Every entry for the code after a value code: a value code with its
  // value bits, or the end of block, read from the bits after the first.
  int seconds = 0;
  for (uint32_t p = 0; p < kJpegLookahead; ++p) {
    uint32_t e2 = t.fast_ac_next[p];
    if (!e2) continue;
    ++seconds;
    uint32_t e = t.fast_ac[p];
    ASSERT_NE(e, 0u) << p;
    ASSERT_NE(t.fast[p] & 15, 0) << p;
    int first = static_cast<int>(e & 0x1F), left = kJpegLookaheadBits - first;
    uint32_t rest = p & ((1u << left) - 1);  // the bits after the first code, on top of `left`
    int symbol = -1;
    for (int v : values)
      if (length_of[v] <= left && rest >> (left - length_of[v]) == code_of[v]) symbol = v;
    ASSERT_GE(symbol, 0) << p;
    int length = length_of[symbol], size = symbol & 15;
    ASSERT_EQ(static_cast<int>(e2 & 0x1F), first + length + size) << p;
    if (size == 0) {
      ASSERT_EQ(symbol, 0) << p;
      ASSERT_EQ(e2 & ~0x1Fu, kJpegFastAcEnd) << p;
      continue;
    }
    ASSERT_LE(length + size, left) << p;
    ASSERT_EQ(static_cast<int>(e2 >> 8 & 0x7F), symbol >> 4) << p;
    int32_t bits = static_cast<int32_t>((rest >> (left - length - size)) & ((1u << size) - 1));
    int32_t value = bits < (1 << (size - 1)) ? bits - (1 << size) + 1 : bits;
    ASSERT_EQ(static_cast<int32_t>(e2) >> 16, value) << p;
  }
  EXPECT_GT(seconds, 0);
  EXPECT_EQ(ends, 1 << (kJpegLookaheadBits - length_of[0x00]));
  EXPECT_EQ(zero_runs, length_of[0xF0] <= kJpegLookaheadBits ? 1 << (kJpegLookaheadBits - length_of[0xF0]) : 0);

  // Built without the table stepping over dropped codes: every other table
  // the same, that one all zero (the full one has entries).
  HuffmanTable u = table(counts);
  u.class_id = 0x10;
  std::memcpy(u.values, values, sizeof values);
  std::memset(u.skip_ac, 0xA5, sizeof u.skip_ac);
  ASSERT_EQ(jpeg_build_huffman_table(&u, false), 0);
  EXPECT_EQ(std::memcmp(u.lookup, t.lookup, sizeof t.lookup), 0);
  EXPECT_EQ(std::memcmp(u.tree, t.tree, sizeof t.tree), 0);
  EXPECT_EQ(std::memcmp(u.fast, t.fast, sizeof t.fast), 0);
  EXPECT_EQ(std::memcmp(u.fast_ac, t.fast_ac, sizeof t.fast_ac), 0);
  EXPECT_EQ(std::memcmp(u.fast_ac_next, t.fast_ac_next, sizeof t.fast_ac_next), 0);
  int skips = 0;
  for (uint32_t p = 0; p < kJpegSkip; ++p) {
    ASSERT_EQ(u.skip_ac[p], 0u) << p;
    skips += t.skip_ac[p] != 0;
  }
  EXPECT_GT(skips, 0);
}

TEST(JpegEntropy, UndefinedCodesDecodeAsSymbolZero) {
  HuffmanTable t = table({0, 3}, 5);  // 00, 01, 10 for symbols 5, 6, 7
  t.values[0] = 0;                    // symbol 0 has the code 00
  ASSERT_EQ(jpeg_build_huffman_table(&t), 0);
  BitSource s({0xC0, 0x00, 0x00, 0x00, 0x00});  // 11 is no code
  uint8_t symbol = 9;
  ASSERT_EQ(jpeg_decode_huffman(&s.c, &t, &symbol), 0);
  EXPECT_EQ(symbol, 0);
  EXPECT_EQ(s.bits(6), 0u);  // the two bits of symbol 0's code were taken

  HuffmanTable empty = table({});
  ASSERT_EQ(jpeg_build_huffman_table(&empty), 0);
  BitSource e({0xA5, 0x5A, 0x00, 0x00});
  ASSERT_EQ(jpeg_decode_huffman(&e.c, &empty, &symbol), 0);
  EXPECT_EQ(symbol, 0);
  EXPECT_EQ(e.bits(8), 0xA5u);  // nothing was taken
}

TEST(JpegEntropy, BitReader) {
  BitSource s({0x12, 0xFF, 0x00, 0x34, 0x56, 0x78, 0x9A, 0xBC, 0x00, 0x00, 0x00, 0x00});
  EXPECT_EQ(s.bits(4), 0x1u);
  EXPECT_EQ(s.bits(4), 0x2u);
  EXPECT_EQ(s.bits(8), 0xFFu);  // a stuffed zero makes one data byte
  EXPECT_EQ(s.bits(16), 0x3456u);
  EXPECT_EQ(s.bits(0), 0u);
  EXPECT_EQ(s.bits(3), 0x3u);
  EXPECT_EQ(s.bits(13), 0x189Au);

  // A marker stays pending and the data goes on as one bits; fill bytes
  // before it are passed.
  BitSource m({0xAB, 0xCD, 0xFF, 0xFF, 0xFF, 0xD3, 0x11, 0x22});
  EXPECT_EQ(m.bits(16), 0xABCDu);
  EXPECT_EQ(m.c.pending_marker, 0xD3);
  EXPECT_EQ(m.bits(16), 0xFFFFu);
  EXPECT_EQ(m.bits(12), 0xFFFu);

  // The stream ending inside the data gives "FileRead failed".
  BitSource end({0x01, 0x02, 0x03, 0x04});
  uint32_t v = 0;
  EXPECT_EQ(jpeg_get_bits(&end.c, 8, &v), 0);
  EXPECT_EQ(v, 0x01u);
  EXPECT_EQ(jpeg_get_bits(&end.c, 16, &v), IMG_FILE_READ_FAILED);
}

// Where no 0xFF is near, the reader takes bytes ahead, but after every read
// it holds what the reader taking two bytes whenever 16 or fewer bits are
// left holds: the same bits (nothing below them) and the same bytes read.
TEST(JpegEntropy, BitReaderReadsAheadOnlyInsideARead) {
  std::vector<uint8_t> bytes;
  for (int i = 0; i < 64; ++i) bytes.push_back(static_cast<uint8_t>(i * 37 + 5));
  bytes[40] = 0xFF;  // a stuffed zero: the bytes around it are taken one by one
  bytes.insert(bytes.begin() + 41, 0x00);
  std::vector<uint8_t> data(bytes);
  data.erase(data.begin() + 41);  // the stream's data bytes
  BitSource s(bytes);
  int held = 32, read = 4;
  size_t bit = 0;  // of the data
  auto data_bits = [&](int n) {
    uint32_t v = 0;
    for (int k = 0; k < n; ++k, ++bit) v = v << 1 | ((data[bit / 8] >> (7 - bit % 8)) & 1);
    return v;
  };
  for (int n :
       {4, 16, 9, 1, 16, 16, 3, 12, 15, 7, 16, 16, 16, 2, 9, 13, 16, 16, 8, 11, 5, 16, 4, 16, 9, 1, 16, 16, 3, 12}) {
    SCOPED_TRACE(bit);
    EXPECT_EQ(s.bits(n), data_bits(n));
    held -= n;
    if (held <= 16) {
      held += 16;
      read += read <= 40 && read + 2 > 40 ? 3 : 2;  // the pair with the 0xFF and its zero
    }
    EXPECT_EQ(s.c.bit_count, held);
    EXPECT_EQ(s.c.bit_buf & ~(~0u << (32 - held)), 0u);
    EXPECT_EQ(s.c.src->pos - s.c.src->buffer, read);
  }
}

// One grey 8x8 block whose coding `entropy` writes.
std::string one_block(const char* name, void (*entropy)(JpegWriterForTests& w)) {
  JpegWriterForTests w;
  w.soi();
  w.dqt(0, 1);
  w.dht_standard();
  w.sof0(8, 8, {0x11});
  w.sos(1);
  entropy(w);
  w.flush_bits();
  w.eoi();
  write_file(variants_dir() + "/" + name, w.bytes);
  return variant(name);
}

// The decode of a photo into a view of `size` x `size` (an 8x8 photo at
// scale size/8).
int decode_status(const std::string& target, uint32_t size = 8) {
  DecodeOptions o;
  o.kind = kImageViewThumbnail;
  o.view_width = size;
  o.view_height = size;
  return decode(target, o).result();
}

TEST(JpegEntropy, BlockCodingErrors) {
  struct BlockCase {
    const char* name;
    void (*entropy)(JpegWriterForTests& w);
    int status;
  };
  // clang-format off
  const BlockCase cases[] = {
      {"zrl48.jpg",
       [](JpegWriterForTests& w) {
         w.dc(0);
         for (int k = 1; k < 48; ++k) w.ac(0, 1);
         w.zrl();  // fills the rest of the block
       },
       0},
      {"zrl49.jpg",
       [](JpegWriterForTests& w) {
         w.dc(0);
         for (int k = 1; k < 49; ++k) w.ac(0, 1);
         w.zrl();
       },
       IMG_INTERNAL_DEFECT},
      {"run64.jpg",
       [](JpegWriterForTests& w) {
         w.dc(0);
         for (int k = 1; k < 63; ++k) w.ac(0, 1);
         w.ac(1, 1);  // lands on position 64
       },
       IMG_INTERNAL_DEFECT},
      {"full.jpg",
       [](JpegWriterForTests& w) {
         w.dc(-2047);
         for (int k = 1; k < 64; ++k) w.ac(0, k & 1 ? 1023 : -1023);
       },
       0},
      {"short63.jpg",  // short codes up to the last position, no end of block
       [](JpegWriterForTests& w) {
         w.dc(3);
         for (int k = 1; k < 64; ++k) w.ac(0, k & 1 ? 1 : -1);
       },
       0},
      {"zrl-run.jpg",
       [](JpegWriterForTests& w) {
         w.dc(0);
         w.ac(0, 1);
         w.zrl();
         w.zrl();
         w.ac(2, -1);
         w.ac(0, 1);
         w.eob();
       },
       0},
      {"short-run64.jpg",
       [](JpegWriterForTests& w) {
         w.dc(0);
         for (int k = 1; k < 60; ++k) w.ac(0, 1);
         w.ac(4, 1);  // lands on position 64
       },
       IMG_INTERNAL_DEFECT},
      {"dc11.jpg", [](JpegWriterForTests& w) { w.dc(2047); w.eob(); }, 0},
      {"dc12.jpg",
       [](JpegWriterForTests& w) {
         w.put_bits(12, 5);  // a DC category of 12
         w.put_bits(0xABC, 12);
         w.eob();
       },
       IMG_CORRUPT_IMAGE},
  };
  // clang-format on
  // Every scale finds the same: at 1/8, 2/8 and 4/8 the coefficients the
  // transform does not read are stepped over, not stored.
  for (const BlockCase& bc : cases) {
    std::string target = one_block(bc.name, bc.entropy);
    for (uint32_t size : {8u, 4u, 2u, 1u}) {
      SCOPED_TRACE(std::string(bc.name) + " at " + std::to_string(size) + "/8");
      EXPECT_EQ(decode_status(target, size), bc.status);
    }
  }
}

// Two blocks, the first coded with short codes up to its last position and
// no end of block: at 1/8 the stepping over its dropped coefficients stops
// there, and the second block's DC is read where it begins.
TEST(JpegEntropy, DroppedCoefficientsStopAtTheBlocksEnd) {
  JpegWriterForTests w;
  w.soi();
  w.dqt(0, 1);
  w.dht_standard();
  w.sof0(16, 8, {0x11});
  w.sos(1);
  w.dc(24);
  for (int k = 1; k < 64; ++k) w.ac(0, k & 1 ? 1 : -1);
  w.dc(-10);  // the difference (the second block's DC is 14), coded 101 0101: it begins with the AC end of block
  w.ac(0, 1);
  w.eob();
  w.flush_bits();
  w.eoi();
  write_file(variants_dir() + "/two-blocks.jpg", w.bytes);
  DecodeOptions o;
  o.kind = kImageViewThumbnail;
  o.view_width = 2;
  o.view_height = 1;
  Decoded d = decode(variant("two-blocks.jpg"), o);
  ASSERT_EQ(d.result(), 0);
  Image y = d.y();
  ASSERT_EQ(y.width, 2);
  EXPECT_EQ(y.at(0, 0), 128 + ((24 + 4) >> 3));
  EXPECT_EQ(y.at(1, 0), 128 + ((14 + 4) >> 3));
}

// A grey picture 10 MCUs wide and 2 high with a restart interval of 2 MCUs
// carries RST0..RST7 and RST0 again.
std::vector<uint8_t> restart_picture(uint16_t interval) {
  return craft_jpeg(CraftedImage{80, 16, {0x11}, interval, 1}, [](int, long b, int16_t* zz, void*) {
    zz[0] = static_cast<int16_t>(b * 50 % 300 - 150);
    zz[1] = static_cast<int16_t>(b % 3);
  });
}

std::vector<size_t> restart_positions(const std::vector<uint8_t>& bytes) {
  std::vector<size_t> at;
  for (size_t i = 0; i + 1 < bytes.size(); ++i)
    if (bytes[i] == 0xFF && bytes[i + 1] >= 0xD0 && bytes[i + 1] <= 0xD7) at.push_back(i);
  return at;
}

TEST(JpegEntropy, RestartMarkersInSequence) {
  std::vector<uint8_t> plain = restart_picture(0), with = restart_picture(2);
  std::vector<size_t> markers = restart_positions(with);
  ASSERT_EQ(markers.size(), 9u);
  EXPECT_EQ(with[markers[8] + 1], 0xD0);
  write_file(variants_dir() + "/rst_plain.jpg", plain);
  write_file(variants_dir() + "/rst_good.jpg", with);
  DecodeOptions o;
  Decoded a = decode(variant("rst_plain.jpg"), o), b = decode(variant("rst_good.jpg"), o);
  ASSERT_EQ(a.status, 0);
  ASSERT_EQ(b.status, 0);
  EXPECT_TRUE(a.picture == b.picture);

  std::vector<uint8_t> swapped = with;
  swapped[markers[1] + 1] = 0xD2;  // RST2 where RST1 is due
  write_file(variants_dir() + "/rst_swapped.jpg", swapped);
  EXPECT_EQ(decode(variant("rst_swapped.jpg"), o).status, IMG_CORRUPT_IMAGE);

  std::vector<uint8_t> missing = with;
  missing.erase(missing.begin() + static_cast<long>(markers[3]), missing.begin() + static_cast<long>(markers[3] + 2));
  write_file(variants_dir() + "/rst_missing.jpg", missing);
  EXPECT_EQ(decode(variant("rst_missing.jpg"), o).status, IMG_CORRUPT_IMAGE);
}

// Intervals of one byte each: the bit reader has already met the first
// restart marker when the seek above a region begins.
TEST(JpegEntropy, RestartSeekTakesAPendingMarker) {
  JpegWriterForTests w;
  w.soi();
  w.dqt(0, 1);
  std::vector<uint8_t> one_code = {0x00, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0x00};
  w.segment(0xC4, one_code);  // DC: symbol 0 is the code 0
  one_code[0] = 0x10;
  w.segment(0xC4, one_code);  // AC: end of block is the code 0
  w.sof0(16, 64, {0x11});
  w.dri(2);  // one MCU row
  w.sos(1);
  for (int row = 0; row < 8; ++row) {
    if (row) w.restart(row - 1);
    w.put_bits(0, 4);  // two blocks of DC 0 and end of block
  }
  w.flush_bits();
  w.eoi();
  write_file(variants_dir() + "/tiny_intervals.jpg", w.bytes);
  for (int top : {0, 8, 16, 40}) {
    SCOPED_TRACE(top);
    RenderRequest q{0, 0, 0, top, 0, 0, 0};
    DecodeOptions o;
    o.request = &q;
    Decoded d = decode(variant("tiny_intervals.jpg"), o);
    ASSERT_EQ(d.status, 0);
    ASSERT_EQ(d.height, 64u - static_cast<uint32_t>(top));
    Image y = d.y();
    for (uint8_t v : y.px) ASSERT_EQ(v, 128);
  }
}

// A scan component naming a table that does not exist, or a table number
// above 3, is refused before any data is decoded.
TEST(JpegEntropy, MissingTables) {
  struct TableCase {
    const char* name;
    uint8_t selectors;
    int status;
  };
  // clang-format off
  const TableCase cases[] = {{"sel00.jpg", 0x00, 0}, {"sel01.jpg", 0x01, IMG_CORRUPT_IMAGE},
                             {"sel50.jpg", 0x50, IMG_CORRUPT_IMAGE}, {"sel0f.jpg", 0x0F, IMG_CORRUPT_IMAGE}};
  // clang-format on
  for (const TableCase& tc : cases) {
    SCOPED_TRACE(tc.name);
    std::vector<uint8_t> bytes = craft_jpeg(CraftedImage{16, 16, {0x11}, 0, 1});
    for (size_t i = 0; i + 5 < bytes.size(); ++i) {
      if (bytes[i] == 0xFF && bytes[i + 1] == 0xDA) {
        bytes[i + 6] = tc.selectors;  // the first scan component's table selectors
        break;
      }
    }
    write_file(variants_dir() + "/" + tc.name, bytes);
    EXPECT_EQ(decode_status(variant(tc.name)), tc.status);
  }
}

}  // namespace
