// The ATSC text decoder: vectors encoded with the tables' own trees (every
// leaf of every tree reached) decode back exactly under both tables; a
// natural title and description; escapes, raw contexts, a full buffer, cut
// input and bad arguments.
#include "tvapp/TMW/PSIP/si_huffman.h"

#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>
#include <vector>

#include "tvapp/TMW/PSIP/si_dal.h"

namespace {

using Bits = std::vector<int>;
using Text = std::vector<uint8_t>;

constexpr uint8_t kEscape = 27;

// The codes of one table, read from its trees: for each prior character
// its leaves and their bit paths.
struct Codes {
  explicit Codes(const SiHuffmanTable& t) {
    for (uint32_t p = 0; p < 128; ++p) {
      const uint32_t root = (uint32_t{t.bytes[2 * p]} << 8) | t.bytes[2 * p + 1];
      walk(t, p, root, 0, {});
    }
  }
  void walk(const SiHuffmanTable& t, uint32_t p, uint32_t root, uint32_t node, Bits path) {
    for (int b = 0; b < 2; ++b) {
      Bits here = path;
      here.push_back(b);
      const uint8_t v = t.bytes[root + 2 * node + b];
      if (v < 128) {
        walk(t, p, root, v, here);
      } else {
        const uint8_t c = v & 0x7F;
        leaves[p].push_back({c, here});
        if (!code[p].count(c)) code[p][c] = here;
      }
    }
  }
  struct Leaf {
    uint8_t c;
    Bits path;
  };
  std::map<uint8_t, Bits> code[128];
  std::vector<Leaf> leaves[128];
};

// Encodes a text as the decoder reads it: a leaf where the prior
// character's tree has one, else an escape and the raw byte; raw after a
// prior character of 128 or above. The string ends with the end leaf where
// the tree has one, else with an escape and a zero byte (which the decoder
// stores). `used` collects the (prior, path) pairs sent.
struct Encoded {
  std::vector<uint8_t> bytes;
  Text decoded;  // what the decoder must give back
};
Encoded encode(const Codes& codes, const Text& text, std::set<std::pair<uint32_t, Bits>>* used) {
  Bits bits;
  Encoded e;
  auto raw = [&](uint8_t c) {
    for (int i = 7; i >= 0; --i) bits.push_back((c >> i) & 1);
  };
  auto send = [&](uint32_t prior, const Bits& path) {
    bits.insert(bits.end(), path.begin(), path.end());
    if (used) used->insert({prior, path});
  };
  uint32_t prior = 0;
  for (uint8_t c : text) {
    if (prior >= 128) {
      raw(c);
    } else if (c != 0 && c != kEscape && codes.code[prior].count(c)) {
      send(prior, codes.code[prior].at(c));
    } else {
      send(prior, codes.code[prior].at(kEscape));
      raw(c);
    }
    e.decoded.push_back(c);
    prior = c;
  }
  if (prior >= 128) {
    raw(0);
    e.decoded.push_back(0);
  } else if (codes.code[prior].count(0)) {
    send(prior, codes.code[prior].at(0));
  } else {
    send(prior, codes.code[prior].at(kEscape));
    raw(0);
    e.decoded.push_back(0);
  }
  while (bits.size() % 8) bits.push_back(0);
  for (size_t i = 0; i < bits.size(); i += 8) {
    uint8_t b = 0;
    for (int k = 0; k < 8; ++k) b = static_cast<uint8_t>((b << 1) | bits[i + k]);
    e.bytes.push_back(b);
  }
  return e;
}

struct Decoded {
  uint32_t result;
  Text text;
  int32_t size;
};
Decoded decode(const SiHuffmanTable& t, const std::vector<uint8_t>& bytes, int32_t capacity = 4096) {
  std::vector<uint8_t> out(capacity + 1, 0xEE);
  int32_t size = capacity;
  Decoded d{si_huffman_decode(&t, bytes.data(), static_cast<int32_t>(bytes.size()), out.data(), &size), {}, size};
  if (size >= 0 && size < static_cast<int32_t>(out.size())) {
    d.text.assign(out.begin(), out.begin() + size);
    EXPECT_EQ(out[size], 0) << "terminated";
  }
  return d;
}

Text text_of(const std::string& s) { return Text(s.begin(), s.end()); }

struct TableCase {
  const char* name;
  const SiHuffmanTable* table;
  uint32_t leaves;  // as the data's README counts them
};

class EveryLeaf : public ::testing::TestWithParam<TableCase> {};

TEST_P(EveryLeaf, VectorsOfEveryLeafDecodeBack) {
  const SiHuffmanTable& t = *GetParam().table;
  const Codes codes(t);
  uint32_t leaves = 0;
  for (const auto& l : codes.leaves) leaves += static_cast<uint32_t>(l.size());
  ASSERT_EQ(leaves, GetParam().leaves);

  std::vector<Text> texts;
  for (uint32_t p = 0; p < 128; ++p) {
    for (const Codes::Leaf& l : codes.leaves[p]) {
      // The leaf's character after p (context 0 only at a string's start);
      // an escape leaf is sent for a character the tree lacks (a control
      // character none of the trees holds); the end leaf by ending there.
      Text prefix;
      if (p != 0) prefix.push_back(static_cast<uint8_t>(p));
      Text s = prefix;
      if (l.c == kEscape) {
        s.push_back(1);
      } else if (l.c != 0) {
        s.push_back(l.c);
      }
      texts.push_back(s);
    }
  }
  std::set<std::pair<uint32_t, Bits>> used;
  for (const Text& s : texts) {
    const Encoded e = encode(codes, s, &used);
    const Decoded d = decode(t, e.bytes);
    ASSERT_EQ(d.result, SI_OK);
    ASSERT_EQ(d.text, e.decoded);
  }
  size_t distinct = 0;
  for (uint32_t p = 0; p < 128; ++p) {
    std::set<Bits> paths;
    for (const Codes::Leaf& l : codes.leaves[p]) paths.insert(l.path);
    for (const Bits& b : paths) {
      if (used.count({p, b})) {
        ++distinct;
      } else {
        // The one-pair escape trees: both leaves are the escape; the
        // encoder sends the first, so reach the second by hand.
        ASSERT_EQ(codes.leaves[p].size(), 2u) << "prior " << p;
        Text s{static_cast<uint8_t>(p), 1};
        Bits path = b;
        std::vector<uint8_t> bytes;
        Bits bits;
        auto raw = [&](uint8_t c) {
          for (int i = 7; i >= 0; --i) bits.push_back((c >> i) & 1);
        };
        // p through tree 0's escape, then the second escape leaf of tree p
        // with the raw 0x01, then tree 1's escape and a raw 0 to end.
        bits = codes.code[0].at(kEscape);
        raw(static_cast<uint8_t>(p));
        bits.insert(bits.end(), path.begin(), path.end());
        raw(1);
        const Bits& end = codes.code[1].at(kEscape);
        bits.insert(bits.end(), end.begin(), end.end());
        raw(0);
        while (bits.size() % 8) bits.push_back(0);
        for (size_t i = 0; i < bits.size(); i += 8) {
          uint8_t v = 0;
          for (int k = 0; k < 8; ++k) v = static_cast<uint8_t>((v << 1) | bits[i + k]);
          bytes.push_back(v);
        }
        const Decoded d = decode(t, bytes);
        ASSERT_EQ(d.result, SI_OK);
        EXPECT_EQ(d.text, (Text{static_cast<uint8_t>(p), 1, 0}));
        ++distinct;
      }
    }
  }
  EXPECT_EQ(distinct, leaves) << "every leaf of every tree was reached";
}

INSTANTIATE_TEST_SUITE_P(Tables, EveryLeaf,
                         ::testing::Values(TableCase{"title", &si_title_table, 970},
                                           TableCase{"description", &si_description_table, 891}),
                         [](const ::testing::TestParamInfo<TableCase>& p) { return std::string(p.param.name); });

TEST(SiHuffman, ATitleAndADescriptionDecodeBackAndTheTablesDiffer) {
  const Codes title(si_title_table), description(si_description_table);
  const Encoded t = encode(title, text_of("The Late Show with Guests, Part 2?"), nullptr);
  const Decoded dt = decode(si_title_table, t.bytes);
  ASSERT_EQ(dt.result, SI_OK);
  EXPECT_EQ(std::string(dt.text.begin(), dt.text.end()), "The Late Show with Guests, Part 2?");

  const Encoded d = encode(description, text_of("News, weather and sports from \"Channel 7\"."), nullptr);
  int32_t size = 200;
  uint8_t out[200];
  ASSERT_EQ(si_decode_description(d.bytes.data(), static_cast<int32_t>(d.bytes.size()), out, &size), SI_OK);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(out), size), "News, weather and sports from \"Channel 7\".");

  // The title's bytes under the description table are another text.
  const Decoded other = decode(si_description_table, t.bytes);
  EXPECT_NE(other.text, dt.text);
  size = 200;
  ASSERT_EQ(si_decode_title(t.bytes.data(), static_cast<int32_t>(t.bytes.size()), out, &size), SI_OK);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(out), size), "The Late Show with Guests, Part 2?");
}

TEST(SiHuffman, EscapesRawContextsFullBuffersAndCutInput) {
  const Codes codes(si_title_table);
  const Bits esc0 = codes.code[0].at(kEscape);
  auto pack = [](Bits bits) {
    while (bits.size() % 8) bits.push_back(0);
    std::vector<uint8_t> v;
    for (size_t i = 0; i < bits.size(); i += 8) {
      uint8_t b = 0;
      for (int k = 0; k < 8; ++k) b = static_cast<uint8_t>((b << 1) | bits[i + k]);
      v.push_back(b);
    }
    return v;
  };
  auto raw = [](Bits b, uint8_t c) {
    for (int i = 7; i >= 0; --i) b.push_back((c >> i) & 1);
    return b;
  };

  // Escape and eight zero bits: the zero is stored and counted.
  Decoded d = decode(si_title_table, pack(raw(esc0, 0)));
  EXPECT_EQ(d.result, SI_OK);
  EXPECT_EQ(d.text, (Text{0}));
  EXPECT_EQ(d.size, 1);

  // Escape and 0xE9, then 'x' read directly (its context is above 127),
  // then the end code of x's tree.
  Bits bits = raw(raw(esc0, 0xE9), 'x');
  const Bits& end = codes.code[uint8_t{'x'}].at(0);
  bits.insert(bits.end(), end.begin(), end.end());
  d = decode(si_title_table, pack(bits));
  EXPECT_EQ(d.result, SI_OK);
  EXPECT_EQ(d.text, (Text{0xE9, 'x'}));

  // A capacity of 1: only the terminator, size 0.
  const Encoded e = encode(codes, text_of("Hello"), nullptr);
  d = decode(si_title_table, e.bytes, 1);
  EXPECT_EQ(d.result, SI_ERR_BUFFER_TOO_SMALL);
  EXPECT_EQ(d.size, 0);
  // Room for three characters and the terminator.
  d = decode(si_title_table, e.bytes, 4);
  EXPECT_EQ(d.result, SI_ERR_BUFFER_TOO_SMALL);
  EXPECT_EQ(d.text, text_of("Hel"));

  // Cut in the middle of a code: the characters so far.
  const Encoded longer = encode(codes, text_of("Weather Report"), nullptr);
  std::vector<uint8_t> cut(longer.bytes.begin(), longer.bytes.begin() + 3);
  d = decode(si_title_table, cut);
  EXPECT_EQ(d.result, SI_ERR_FAILED);
  ASSERT_FALSE(d.text.empty());
  EXPECT_EQ(d.text, Text(longer.decoded.begin(), longer.decoded.begin() + d.text.size()));

  // Bad arguments write nothing.
  uint8_t out[8] = {0x55, 0x55};
  int32_t size = 8;
  const uint8_t one = 0;
  struct Bad {
    const SiHuffmanTable* t;
    const uint8_t* in;
    int32_t count;
    uint8_t* out;
    int32_t* size;
    int32_t capacity;
  };
  for (const Bad& b : {Bad{nullptr, &one, 1, out, &size, 8}, Bad{&si_title_table, nullptr, 1, out, &size, 8},
                       Bad{&si_title_table, &one, 0, out, &size, 8}, Bad{&si_title_table, &one, 1, nullptr, &size, 8},
                       Bad{&si_title_table, &one, 1, out, nullptr, 8}, Bad{&si_title_table, &one, 1, out, &size, 0}}) {
    size = b.capacity;
    EXPECT_EQ(si_huffman_decode(b.t, b.in, b.count, b.out, b.size), SI_ERR_BAD_ARGUMENT);
    EXPECT_EQ(out[0], 0x55);
  }
}

}  // namespace
