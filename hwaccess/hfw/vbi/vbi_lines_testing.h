// VBI lines as Debian's libzvbi renders and slices them: the oracle of the
// slicer tests and of their benchmark. A line is rendered at 27 MHz, 8-bit
// luma, from `offset` samples after its 0H (the capture window's start).
#pragma once

#include <cstdint>
#include <vector>

namespace vbitest {

enum class Service { kCaption525, kXds525, kTeletextB, kVps, kWss625 };

// The line's samples and its ITU-R line number.
struct Line {
  Service service;
  uint32_t number;
  int offset;
  std::vector<uint8_t> samples;
};

inline constexpr int kSamplesPerLine = 1800;
inline constexpr int kBlank = 16;  // capture levels of 8-bit luma
inline constexpr int kWhite = 235;

// Renders `data` (2 caption bytes, 42 teletext bytes, 13 VPS bytes, or the
// 14 WSS bits in two bytes) on a line of the service; false when libzvbi
// refuses.
// `rate` is the sampling rate (13.5 MHz for a line of interleaved pairs).
bool render(Service service, const uint8_t* data, int offset, Line* line, int blank = kBlank, int white = kWhite,
            int rate = 27000000);
// What libzvbi's raw decoder slices from the line: its bytes (as many as
// the service carries), or none.
std::vector<uint8_t> zvbi_slice(const Line& line);
// The sample where the line's signal leaves the blank level.
int signal_start(const Line& line);

// A field of lines for the benchmark: `count` lines rendered into one
// image of consecutive lines (start at `first`), each of its service, and
// libzvbi's decoder set up for them.
struct Field {
  int scanning;
  int first;
  int offset;
  std::vector<Service> services;  // per line
  std::vector<Service> also;      // services of the second field's lines the decoder looks for too
  std::vector<uint8_t> image;     // lines one after another, then the second field's (blank)
};
bool render_field(int scanning, int first, int offset, const std::vector<Service>& services,
                  const std::vector<std::vector<uint8_t>>& data, Field* field);
// Slices the whole field with libzvbi's vbi_raw_decode `repeat` times; the
// lines it found in the last pass.
int zvbi_decode_field(const Field& field, int repeat);

uint32_t bytes_of(Service service);

}  // namespace vbitest
