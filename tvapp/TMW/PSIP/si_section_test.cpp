// Reading section contents: the bit reader (bounded by its data) and the
// multiple string structure parsed into a text record, copied, and refused
// when its counts reach past the given bytes or the record's capacity.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "tvapp/TMW/PSIP/si_bits.h"
#include "tvapp/TMW/PSIP/si_dal.h"
#include "tvapp/TMW/PSIP/si_huffman.h"
#include "tvapp/TMW/PSIP/si_mss.h"

namespace {

struct ReaderDeleter {
  void operator()(SiBitReader* r) const { si_bits_close(r); }
};
using Reader = std::unique_ptr<SiBitReader, ReaderDeleter>;

TEST(SiBits, ReadsPeeksAndSkipsMostSignificantBitFirst) {
  const uint8_t data[] = {0xAB, 0xCD, 0xEF, 0x12, 0x34, 0x56, 0x78};
  Reader r(si_bits_open(data, sizeof data));
  ASSERT_TRUE(r);
  struct Step {
    uint32_t skip;
    uint32_t n;
    uint32_t value;
  };
  // From the start each time: skip, then read n bits.
  for (const Step s : {Step{4, 12, 0xBCD}, Step{0, 8, 0xAB}, Step{0, 3, 0x5}, Step{3, 32, 0x5E6F7891},
                       Step{0, 32, 0xABCDEF12}, Step{12, 1, 1}, Step{7, 9, 0x1CD}, Step{20, 20, 0xF1234}}) {
    SCOPED_TRACE(std::to_string(s.skip) + "+" + std::to_string(s.n));
    si_bits_rewind(r.get());
    si_bits_skip(r.get(), s.skip);
    EXPECT_EQ(si_bits_peek(r.get(), s.n), s.value);
    EXPECT_EQ(si_bits_tell(r.get()), s.skip) << "peek does not move";
    EXPECT_EQ(si_bits_read(r.get(), s.n), s.value);
    EXPECT_EQ(si_bits_tell(r.get()), s.skip + s.n);
    EXPECT_EQ(si_bits_bytes_used(r.get()), (s.skip + s.n) / 8);
    EXPECT_EQ(si_bits_position(r.get()), data + (s.skip + s.n) / 8);
    EXPECT_FALSE(si_bits_overrun(r.get()));
  }
}

TEST(SiBits, NothingOutsideTheDataIsRead) {
  // Exactly three bytes of their own allocation: ASan sees any read beyond.
  auto data = std::make_unique<uint8_t[]>(3);
  data[0] = 0xAB;
  data[1] = 0xCD;
  data[2] = 0xEF;
  Reader r(si_bits_open(data.get(), 3));
  si_bits_skip(r.get(), 4);
  EXPECT_EQ(si_bits_read(r.get(), 12), 0xBCDu) << "the word after the current byte is not read past the end";
  EXPECT_EQ(si_bits_read(r.get(), 8), 0xEFu);
  EXPECT_FALSE(si_bits_overrun(r.get()));
  EXPECT_EQ(si_bits_read(r.get(), 16), 0u) << "past the end reads 0";
  EXPECT_TRUE(si_bits_overrun(r.get()));
  EXPECT_LE(si_bits_position(r.get()), data.get() + 3);
  EXPECT_EQ(si_bits_close(r.release()), data.get());
}

// A multiple_string_structure built from strings of segments.
struct Segment {
  uint8_t compression;
  uint8_t mode;
  std::vector<uint8_t> bytes;
};
struct String {
  const char* language;
  std::vector<Segment> segments;
};
std::vector<uint8_t> mss(const std::vector<String>& strings) {
  std::vector<uint8_t> v{static_cast<uint8_t>(strings.size())};
  for (const String& s : strings) {
    v.insert(v.end(), s.language, s.language + 3);
    v.push_back(static_cast<uint8_t>(s.segments.size()));
    for (const Segment& g : s.segments) {
      v.push_back(g.compression);
      v.push_back(g.mode);
      v.push_back(static_cast<uint8_t>(g.bytes.size()));
      v.insert(v.end(), g.bytes.begin(), g.bytes.end());
    }
  }
  return v;
}
std::vector<uint8_t> bytes_of(const std::string& s) { return {s.begin(), s.end()}; }

struct Parsed {
  uint32_t result;
  uint32_t used;
  std::vector<uint32_t> words;  // the record (moved, so its pointers stay good)
  const SiTextRecord* record() const { return reinterpret_cast<const SiTextRecord*>(words.data()); }
};
// Parses into a record of `capacity` bytes (aligned) on the heap.
Parsed parse(const std::vector<uint8_t>& in, uint32_t capacity, uint32_t count = UINT32_MAX) {
  static uint8_t decompress[SI_DECOMPRESS_BUFFER];
  // The input in its own allocation of exactly its size.
  auto copy = std::make_unique<uint8_t[]>(in.size() ? in.size() : 1);
  if (!in.empty()) std::memcpy(copy.get(), in.data(), in.size());
  std::vector<uint32_t> words((capacity + 3) / 4 + 1);
  uint32_t cap = capacity;
  Parsed p{si_mss_parse_into(decompress, copy.get(), count == UINT32_MAX ? static_cast<uint32_t>(in.size()) : count,
                             reinterpret_cast<SiTextRecord*>(words.data()), &cap),
           cap,
           {}};
  p.words = std::move(words);
  return p;
}

std::string text_of(const SiTextRecord* r, uint32_t s, uint32_t g) {
  const SiTextSegment& seg = r->string[s].segment[g];
  return std::string(reinterpret_cast<const char*>(seg.data), seg.bytes);
}

TEST(SiMss, ParsesStringsAndSegmentsIntoOneRecord) {
  const std::vector<uint8_t> in =
      mss({{"eng", {{0, 0, bytes_of("News")}, {0, 0x3F, {0x00, 0x41}}}}, {"spa", {{0, 0, bytes_of("Noticias")}}}});
  std::vector<uint32_t> words(64);
  auto* rec = reinterpret_cast<SiTextRecord*>(words.data());
  uint32_t cap = 256;
  static uint8_t decompress[SI_DECOMPRESS_BUFFER];
  ASSERT_EQ(si_mss_parse_into(decompress, in.data(), static_cast<uint32_t>(in.size()), rec, &cap), SI_OK);
  const uint32_t expected = 12 + 2 * 12 + 2 * 12 + 4 + 2 + 2 + 12 + 8;  // two bytes align the second string
  EXPECT_EQ(cap, expected);
  EXPECT_EQ(rec->unused, expected);
  ASSERT_EQ(rec->strings, 2u);
  EXPECT_STREQ(rec->string[0].language, "eng");
  EXPECT_STREQ(rec->string[1].language, "spa");
  ASSERT_EQ(rec->string[0].segments, 2u);
  EXPECT_EQ(text_of(rec, 0, 0), "News");
  EXPECT_EQ(rec->string[0].segment[1].mode, 0x3F);
  EXPECT_EQ(text_of(rec, 1, 0), "Noticias");
  const auto* base = reinterpret_cast<const uint8_t*>(rec);
  EXPECT_EQ(reinterpret_cast<const uint8_t*>(rec->string[1].segment[0].data), base + expected - 8)
      << "texts follow their string's segment entries";

  // The middleware's text helper reads the record.
  char text[32];
  uint32_t length = sizeof text;
  char language[4];
  ASSERT_EQ(Ace_MssGetString(rec, "eng", text, &length, language), 0);
  EXPECT_STREQ(text, "NewsA");

  // A copy rebuilds every pointer into its own buffer.
  std::vector<uint32_t> other(64, 0xA5A5A5A5);
  auto* copy = reinterpret_cast<SiTextRecord*>(other.data());
  ASSERT_EQ(si_mss_copy(rec, copy, 256), SI_OK);
  std::fill(words.begin(), words.end(), 0);  // the source is gone
  EXPECT_EQ(copy->unused, expected);
  EXPECT_EQ(text_of(copy, 0, 0), "News");
  EXPECT_EQ(text_of(copy, 1, 0), "Noticias");
  EXPECT_EQ(reinterpret_cast<const uint8_t*>(copy->string), reinterpret_cast<const uint8_t*>(copy) + 12);
  EXPECT_EQ(si_mss_copy(copy, rec, expected - 1), SI_ERR_BUFFER_TOO_SMALL);
}

TEST(SiMss, DecompressesWithTheTitleTable) {
  // "A" in the title table: tree 0's escape, then 'A' raw... encoded by
  // hand: an escape-coded 'A' needs tree 0's escape path; use a raw
  // character followed by the direct context instead: escape + 0xC1, then
  // 0x00 read directly ends the string.
  // Find tree 0's escape path by walking the table.
  const SiHuffmanTable& t = si_title_table;
  std::vector<int> path;
  std::function<bool(uint32_t, std::vector<int>&)> find = [&](uint32_t node, std::vector<int>& p) {
    for (int b = 0; b < 2; ++b) {
      const uint8_t v = t.bytes[256 + 2 * node + b];
      p.push_back(b);
      if (v < 128 ? find(v, p) : (v & 0x7F) == 27) return true;
      p.pop_back();
    }
    return false;
  };
  ASSERT_TRUE(find(0, path));
  std::vector<int> bits = path;
  for (uint8_t c : {uint8_t{0xC1}, uint8_t{0x00}}) {
    for (int i = 7; i >= 0; --i) bits.push_back((c >> i) & 1);
  }
  while (bits.size() % 8) bits.push_back(0);
  std::vector<uint8_t> code;
  for (size_t i = 0; i < bits.size(); i += 8) {
    uint8_t b = 0;
    for (int k = 0; k < 8; ++k) b = static_cast<uint8_t>((b << 1) | bits[i + k]);
    code.push_back(b);
  }
  const Parsed p = parse(mss({{"eng", {{1, 0, code}}}}), 64);
  ASSERT_EQ(p.result, SI_OK);
  const SiTextRecord* rec = p.record();
  ASSERT_EQ(rec->string[0].segment[0].bytes, 2u) << "the raw zero that ends it is counted";
  EXPECT_EQ(rec->string[0].segment[0].data[0], 0xC1);
  EXPECT_EQ(rec->string[0].segment[0].data[1], 0x00);
}

TEST(SiMss, RefusalsAndLimits) {
  const std::vector<uint8_t> one = mss({{"eng", {{0, 0, bytes_of("Hi")}}}});
  struct Case {
    const char* what;
    std::vector<uint8_t> in;
    uint32_t capacity;
    uint32_t count;
    uint32_t result;
  };
  std::vector<uint8_t> long_count = one;
  long_count[7] = 200;  // number_bytes past the end
  std::vector<uint8_t> many_strings = one;
  many_strings[0] = 3;  // a second string that is not there
  std::vector<uint8_t> many_segments = one;
  many_segments[4] = 2;
  const std::vector<Case> cases = {
      {"0 strings", {0}, 12, UINT32_MAX, SI_OK},
      {"capacity 11, before anything is read", {}, 11, 0, SI_ERR_BUFFER_TOO_SMALL},
      {"compression 3", mss({{"eng", {{3, 0, bytes_of("x")}}}}), 64, UINT32_MAX, SI_ERR_FAILED},
      {"number_bytes past the end", long_count, 64, UINT32_MAX, SI_ERR_FAILED},
      {"strings past the end", many_strings, 256, UINT32_MAX, SI_ERR_FAILED},
      {"segments past the end", many_segments, 256, UINT32_MAX, SI_ERR_FAILED},
      {"a count shorter than the structure", one, 64, 5, SI_ERR_FAILED},
      {"no room for the string entries", one, 23, UINT32_MAX, SI_ERR_BUFFER_TOO_SMALL},
      {"no room for the segment entries", one, 35, UINT32_MAX, SI_ERR_BUFFER_TOO_SMALL},
      {"no room for the text", one, 37, UINT32_MAX, SI_ERR_BUFFER_TOO_SMALL},
      {"just room", one, 38, UINT32_MAX, SI_OK},
      {"empty input", {}, 64, UINT32_MAX, SI_ERR_FAILED},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const Parsed p = parse(c.in, c.capacity, c.count);
    EXPECT_EQ(p.result, c.result);
    if (c.result == SI_OK) {
      EXPECT_EQ(p.used, c.in.size() == 1 ? 12u : 38u);
    }
  }
}

}  // namespace
