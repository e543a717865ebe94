// Test support of the caption decoder: user-data records as the video
// decoder writes them (12-byte header, payload in groups of four in
// reverse order), A/53 cc_data and SCTE 20 payloads, DTVCC packets and
// service blocks by their published byte rules, the decoder's passes
// run with its lock taken, and the user data of an MPEG-2 video stream.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "tvapp/TMW/ADCC/decode/adccDecode.h"
#include "tvapp/TMW/ADCC/decode/adccDecode_state.h"

namespace adcctest {

// Picture flags of a record's second word.
struct Picture {
  uint32_t number = 0;
  uint32_t structure = 3;  // 3 frame picture, 1 or 2 a field
  uint32_t repeat_first_field = 0;
  uint32_t top_field_first = 0;
};

inline uint32_t picture_word(const Picture& p) {
  return (p.number & 0x3FFu) | (p.structure & 3u) << 15 | (p.repeat_first_field & 1u) << 18 |
         (p.top_field_first & 1u) << 19;
}

// A record of the payload, its padding bytes and picture, whole words.
inline std::vector<uint8_t> user_data_record(const std::vector<uint8_t>& payload, uint32_t pts, const Picture& pic = {},
                                             uint32_t padding = 0) {
  const uint32_t extent = (ADCC_RECORD_HEADER + padding + static_cast<uint32_t>(payload.size()) + 3u) & ~3u;
  std::vector<uint8_t> r(extent, 0);
  auto put = [&r](uint32_t at, uint32_t v) {
    for (uint32_t i = 0; i < 4; ++i) r[at + i] = static_cast<uint8_t>(v >> (8 * i));
  };
  put(0, (static_cast<uint32_t>(payload.size()) & 0x7FFu) | (padding & 3u) << 23);
  put(4, picture_word(pic));
  put(8, pts);
  for (uint32_t i = 0; i < payload.size(); ++i) r[(ADCC_RECORD_HEADER + padding + i) ^ 3u] = payload[i];
  return r;
}

// One cc_data entry: marker bits, cc_valid, cc_type, the two bytes.
struct CcEntry {
  uint8_t type;
  uint8_t byte1;
  uint8_t byte2;
  uint8_t valid = 1;
  uint8_t marker = 0x1F;
};

// ATSC A/53 caption data (GA94, type 3) with its cc_count (the entries'
// number unless given) and process_cc_data_flag.
inline std::vector<uint8_t> a53_payload(const std::vector<CcEntry>& entries, int cc_count = -1, uint32_t process = 1) {
  const uint32_t count = cc_count < 0 ? static_cast<uint32_t>(entries.size()) : static_cast<uint32_t>(cc_count);
  std::vector<uint8_t> p = {0x47, 0x41, 0x39, 0x34, 0x03};
  p.push_back(static_cast<uint8_t>(0x80 | (process & 1u) << 6 | (count & 0x1Fu)));
  p.push_back(0xFF);  // em_data
  for (const CcEntry& e : entries) {
    p.push_back(static_cast<uint8_t>((e.marker & 0x1Fu) << 3 | (e.valid & 1u) << 2 | (e.type & 3u)));
    p.push_back(e.byte1);
    p.push_back(e.byte2);
  }
  p.push_back(0xFF);  // marker_bits
  return p;
}

inline uint8_t reverse_bits(uint8_t b) {
  uint8_t r = 0;
  for (int i = 0; i < 8; ++i) r = static_cast<uint8_t>(r << 1 | ((b >> i) & 1u));
  return r;
}

// SCTE 20 caption data: (field_number, byte 1, byte 2) pairs, the bytes
// sent least significant bit first.
struct Scte20Pair {
  uint8_t field_number;
  uint8_t byte1;
  uint8_t byte2;
};
inline std::vector<uint8_t> scte20_payload(const std::vector<Scte20Pair>& pairs) {
  std::vector<uint8_t> bits;
  auto put = [&bits](uint32_t v, uint32_t n) {
    for (uint32_t i = n; i-- > 0;) bits.push_back(static_cast<uint8_t>((v >> i) & 1u));
  };
  put(0x03, 8);
  put(0, 7);
  put(1, 1);  // vbi_data_flag
  put(static_cast<uint32_t>(pairs.size()), 5);
  for (const Scte20Pair& p : pairs) {
    put(0, 2);
    put(p.field_number, 2);
    put(0x15, 5);
    put(reverse_bits(p.byte1), 8);
    put(reverse_bits(p.byte2), 8);
    put(1, 1);
  }
  while (bits.size() % 8) bits.push_back(0);
  std::vector<uint8_t> out(bits.size() / 8, 0);
  for (size_t i = 0; i < bits.size(); ++i) out[i / 8] = static_cast<uint8_t>(out[i / 8] | bits[i] << (7 - i % 8));
  return out;
}

// A service block: header (service 1-6) and its bytes.
inline std::vector<uint8_t> service_block(uint32_t service, const std::vector<uint8_t>& bytes) {
  std::vector<uint8_t> b = {static_cast<uint8_t>(service << 5 | (bytes.size() & 0x1Fu))};
  b.insert(b.end(), bytes.begin(), bytes.end());
  return b;
}

// A DTVCC packet's cc_data entries: cc_type 3 with the header byte
// (sequence, size code), then cc_type 2 pairs; padded with zeros to the
// packet's size.
inline std::vector<CcEntry> dtvcc_entries(uint32_t sequence, const std::vector<uint8_t>& data) {
  std::vector<uint8_t> bytes = data;
  if (bytes.size() % 2 == 0) bytes.push_back(0);  // header byte + data is even
  const uint32_t size_code = static_cast<uint32_t>(bytes.size() + 1) / 2;
  std::vector<CcEntry> e;
  e.push_back({3, static_cast<uint8_t>((sequence & 3u) << 6 | (size_code & 0x3Fu)), bytes[0]});
  for (size_t i = 1; i < bytes.size(); i += 2) e.push_back({2, bytes[i], bytes[i + 1]});
  return e;
}

// Runs one pass of the decoder thread's body with the decodeLock taken.
inline void decoder_pass(AdccInstance* inst) {
  ASSERT_TRUE(adcc_decode_take(inst->decode));
  adcc_decoder_pass(inst);
  adcc_decode_give(inst->decode);
}

// Each picture's user data (the bytes after 00 00 01 B2 up to the next
// start code, between the picture header and its first slice), in stream order.
inline std::vector<std::vector<uint8_t>> picture_user_data(const std::vector<uint8_t>& es) {
  std::vector<size_t> starts;
  for (size_t i = 0; i + 3 < es.size(); ++i) {
    if (es[i] == 0 && es[i + 1] == 0 && es[i + 2] == 1) starts.push_back(i);
  }
  std::vector<std::vector<uint8_t>> out;
  bool in_picture = false;
  for (size_t k = 0; k < starts.size(); ++k) {
    const uint8_t code = es[starts[k] + 3];
    if (code == 0x00) {
      out.emplace_back();
      in_picture = true;
    } else if (code >= 0x01 && code <= 0xAF) {
      in_picture = false;
    } else if (code == 0xB2 && in_picture) {
      const size_t end = k + 1 < starts.size() ? starts[k + 1] : es.size();
      out.back().assign(es.begin() + static_cast<long>(starts[k] + 4), es.begin() + static_cast<long>(end));
    }
  }
  return out;
}

}  // namespace adcctest
