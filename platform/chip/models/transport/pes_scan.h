// The program-stream and PES byte scans that the decoder models' PES
// layers share (the MPEG video engine's and the audio decoder's).
#pragma once

#include <cstdint>

namespace chip {

// The offset in `p` of the first packet or system start code (00 00 01 and
// a stream id of 0xB9 or above) whose four bytes lie within `avail`; when
// there is none, all but the last three bytes (which may begin one), so
// that a start code is found when `offset + 3 < avail`.
inline uint32_t pes_start_code_at(const uint8_t* p, uint32_t avail) {
  uint32_t i = 0;
  while (i + 3 < avail && !(p[i] == 0 && p[i + 1] == 0 && p[i + 2] == 1 && p[i + 3] >= 0xB9)) ++i;
  return i;
}

// The 33-bit time stamp of a PES header's five PTS (or DTS) bytes.
inline uint64_t pes_time_stamp(const uint8_t* b) {
  return (uint64_t{b[0]} >> 1 & 7) << 30 | uint64_t{b[1]} << 22 | (uint64_t{b[2]} >> 1) << 15 | uint64_t{b[3]} << 7 |
         uint64_t{b[4]} >> 1;
}

}  // namespace chip
