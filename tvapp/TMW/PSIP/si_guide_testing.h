// Test support of the guide tests: event and extended text tables built to
// order (A/65 layouts; titles plain or in the title table's compressed
// code), and the transport packets that carry a section on a PID.
#pragma once

#include <cstdint>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "platform/chip/models/transport/section_model.h"
#include "tvapp/TMW/PSIP/si_huffman.h"

namespace guidetest {

using Bytes = std::vector<uint8_t>;

// Keeps only the low 16 bits, high byte first; eit relies on this to drop the upper bits of an
// event length it has already written.
inline void put16(Bytes& b, uint32_t v) {
  b.push_back(static_cast<uint8_t>(v >> 8));
  b.push_back(static_cast<uint8_t>(v));
}
inline void put32(Bytes& b, uint32_t v) {
  put16(b, v >> 16);
  put16(b, v);
}

// Bytes 1 and 2 stay zero until the body is in, because the length depends on it. The CRC comes
// last since it covers the patched length too.
inline Bytes section(uint8_t table, uint16_t extension, uint8_t version, uint8_t number, uint8_t last,
                     const Bytes& body) {
  // The version sits in bits 1 to 5 above a set current/next bit, so version 5 gives 0xCB.
  Bytes s = {table,
             0,
             0,
             static_cast<uint8_t>(extension >> 8),
             static_cast<uint8_t>(extension),
             static_cast<uint8_t>(0xC1 | (version & 0x1F) << 1),
             number,
             last};
  s.insert(s.end(), body.begin(), body.end());
  // Counts the 4 CRC bytes still to come but not the first 3 bytes: an empty body gives 8 + 4 - 3
  // = 9.
  const uint32_t length = static_cast<uint32_t>(s.size() + 4 - 3);
  s[1] = static_cast<uint8_t>(0xF0 | (length >> 8));
  s[2] = static_cast<uint8_t>(length);
  const uint32_t crc = chip::section::crc32(s.data(), static_cast<uint32_t>(s.size()));
  for (int i = 3; i >= 0; --i) s.push_back(static_cast<uint8_t>(crc >> (8 * i)));
  return s;
}

// The title table's code of a text (the decoder's own tree read backwards:
// a leaf where the prior character's tree has one, else an escape and the
// raw byte), ended with the end leaf.
inline Bytes title_compressed(const std::string& text) {
  const SiHuffmanTable& t = si_title_table;
  std::vector<int> bits;
  // Depth-first search for c from node 0, each stacked node carrying the bits that lead to it.
  // When the tree has no such leaf, *out is left alone. The prior must be below 128, as there are
  // only 128 roots.
  const auto path_of = [&](uint32_t prior, uint8_t c, std::vector<int>* out) {
    const uint32_t root = (uint32_t{t.bytes[2 * prior]} << 8) | t.bytes[2 * prior + 1];
    std::vector<std::pair<uint32_t, std::vector<int>>> stack = {{0, {}}};
    while (!stack.empty()) {
      auto [node, path] = stack.back();
      stack.pop_back();
      for (int b = 0; b < 2; ++b) {
        std::vector<int> here = path;
        here.push_back(b);
        const uint8_t v = t.bytes[root + 2 * node + b];
        // A value below 128 is the index of a child node; the high bit marks a leaf, so 0xC1 is
        // the leaf of 'A'.
        if (v < 128) {
          stack.push_back({v, here});
        } else if ((v & 0x7F) == c) {
          *out = here;
          return true;
        }
      }
    }
    return false;
  };
  uint32_t prior = 0;
  // The extra pass at i == text.size() sends the zero that ends the string, coded in the last
  // character's tree.
  for (size_t i = 0; i <= text.size(); ++i) {
    const uint8_t c = i < text.size() ? static_cast<uint8_t>(text[i]) : 0;
    std::vector<int> path;
    if (path_of(prior, c, &path)) {
      bits.insert(bits.end(), path.begin(), path.end());
    } else {
      path_of(prior, 27, &path);
      bits.insert(bits.end(), path.begin(), path.end());
      for (int k = 7; k >= 0; --k) bits.push_back((c >> k) & 1);
    }
    prior = c;
  }
  while (bits.size() % 8) bits.push_back(0);
  Bytes out;
  for (size_t i = 0; i < bits.size(); i += 8) {
    uint8_t b = 0;
    for (int k = 0; k < 8; ++k) b = static_cast<uint8_t>(b << 1 | bits[i + k]);
    out.push_back(b);
  }
  return out;
}

// A multiple string structure of one English string in one segment.
inline Bytes mss(const std::string& text, bool compressed = false) {
  const Bytes bytes = compressed ? title_compressed(text) : Bytes(text.begin(), text.end());
  // Eight bytes precede the text, so a plain "Drama" makes 13. The last of them is a one-byte
  // count, which limits the coded text to 255 bytes.
  Bytes m = {1, 'e', 'n', 'g', 1, static_cast<uint8_t>(compressed ? 1 : 0), 0, static_cast<uint8_t>(bytes.size())};
  m.insert(m.end(), bytes.begin(), bytes.end());
  return m;
}

struct Event {
  uint16_t id;
  uint32_t start;
  uint32_t length;
  uint8_t etm;  // ETM_location
  std::string title;
  bool compressed = false;
};

inline Bytes eit(uint8_t version, const std::vector<Event>& events, uint8_t number = 0, uint8_t last = 0) {
  Bytes body = {0, static_cast<uint8_t>(events.size())};
  for (const Event& e : events) {
    put16(body, 0xC000 | e.id);
    put32(body, e.start);
    // Two reserved bits, two of ETM_location, then the top four of a 20-bit length: etm 1 and 1800
    // seconds give D0 07 08.
    body.push_back(static_cast<uint8_t>(0xC0 | e.etm << 4 | (e.length >> 16)));
    put16(body, e.length);
    // An untitled event gets a title length of 0 and no string structure at all.
    const Bytes title = e.title.empty() ? Bytes{} : mss(e.title, e.compressed);
    body.push_back(static_cast<uint8_t>(title.size()));
    body.insert(body.end(), title.begin(), title.end());
    put16(body, 0xF000);
  }
  return section(0xCB, 1, version, number, last, body);
}

inline Bytes ett(uint8_t version, uint32_t etm_id, const std::string& text) {
  Bytes body = {0};
  put32(body, etm_id);
  const Bytes m = mss(text);
  body.insert(body.end(), m.begin(), m.end());
  return section(0xCC, 0, version, 0, 0, body);
}

// Source 1 in the upper half, the event id above two type bits, where 2 marks an event's text:
// 0x102 gives 0x0001040A.
inline uint32_t etm_of(uint16_t event_id) { return 1u << 16 | uint32_t{event_id} << 2 | 2; }

// The packets of one section on a PID.
inline std::vector<uint8_t> packets(uint16_t pid, const Bytes& s, uint8_t* cc) {
  std::vector<uint8_t> out;
  size_t at = 0;
  bool first = true;
  while (at < s.size()) {
    uint8_t p[188];
    std::memset(p, 0xFF, sizeof p);
    p[0] = 0x47;
    p[1] = static_cast<uint8_t>((first ? 0x40 : 0) | pid >> 8);
    p[2] = static_cast<uint8_t>(pid);
    // The caller keeps the counter per PID, so continuity runs on from section to section.
    // Wrapping at 256 does no harm, 256 being a multiple of 16.
    p[3] = static_cast<uint8_t>(0x10 | ((*cc)++ & 0x0F));
    size_t k = 4;
    if (first) p[k++] = 0;  // pointer_field
    // The first packet holds 183 section bytes, later ones 184: a 200-byte section splits into 183
    // and 17, and the rest stays 0xFF stuffing.
    const size_t n = std::min(s.size() - at, sizeof p - k);
    std::memcpy(p + k, s.data() + at, n);
    at += n;
    first = false;
    out.insert(out.end(), p, p + sizeof p);
  }
  return out;
}

}  // namespace guidetest
