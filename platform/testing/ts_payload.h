// Test support: the payload bytes of one PID of a transport-stream file,
// after each packet's adaptation field, from the PID's first payload-unit
// start on (the PES packets, as a PID filter of type 1 passes them on).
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

}  // namespace tsdata
