// Test support: the payload bytes of one PID of a transport-stream file,
// after each packet's adaptation field, from the PID's first payload-unit
// start on (the PES packets, as a PID filter of type 1 passes them on);
// the video elementary stream of such PES packets and its picture units.
// Header only.
#pragma once

#include <cstdint>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace tsdata {

inline std::vector<uint8_t> ts_payload(const std::string& path, uint32_t pid) {
  std::ifstream f(path, std::ios::binary);
  const std::vector<uint8_t> ts((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
  std::vector<uint8_t> out;
  bool started = false;
  for (size_t i = 0; i + 188 <= ts.size(); i += 188) {
    const uint8_t* p = &ts[i];
    if (p[0] != 0x47 || ((p[1] & 0x1Fu) << 8 | p[2]) != pid) continue;
    const uint32_t afc = (p[3] >> 4) & 3u;
    if (afc == 2) continue;
    if (p[1] & 0x40u) started = true;
    const size_t k = afc == 3 ? 5u + p[4] : 4u;
    if (started && k < 188) out.insert(out.end(), p + k, p + 188);
  }
  return out;
}

// The elementary stream of video PES packets of unbounded length: the data
// after each packet's header.
inline std::vector<uint8_t> video_es(const std::vector<uint8_t>& b) {
  std::vector<uint8_t> es;
  for (size_t i = 0; i + 9 <= b.size();) {
    const size_t data = i + 9 + b[i + 8];
    size_t end = data;
    while (end + 4 <= b.size() && !(b[end] == 0 && b[end + 1] == 0 && b[end + 2] == 1 && b[end + 3] == 0xE0)) ++end;
    if (end + 4 > b.size()) end = b.size();
    if (data < end)
      es.insert(es.end(), b.begin() + static_cast<std::ptrdiff_t>(data), b.begin() + static_cast<std::ptrdiff_t>(end));
    i = end;
  }
  return es;
}

// The picture units of a video elementary stream as a decoder is handed
// them, each from the headers after a picture's slices to the end of its
// own slices: the cut offsets, from 0 to the stream's size.
inline std::vector<size_t> picture_units(const std::vector<uint8_t>& es) {
  std::vector<size_t> cuts{0};
  bool slices = false;
  for (size_t i = 0; i + 4 <= es.size(); ++i) {
    if (es[i] || es[i + 1] || es[i + 2] != 1) continue;
    const uint8_t c = es[i + 3];
    if (c >= 1 && c <= 0xAF) {
      slices = true;
    } else {
      if (slices) cuts.push_back(i);
      slices = false;
    }
  }
  cuts.push_back(es.size());
  return cuts;
}

}  // namespace tsdata
