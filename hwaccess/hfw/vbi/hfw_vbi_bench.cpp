// Benchmark: a field of VBI lines through the kernel's slicers beside
// libzvbi's raw decoder (vbi_raw_decode) on the same lines, in one run. The
// 625-line field holds teletext on lines 6-15 and 17-22, VPS on line 16 and
// WSS on line 23, with its second field's lines blank; the 525-line field
// captions on line 21 and XDS on line 284. Both sides slice every line of
// both images for the service configured on it (libzvbi tries each of its
// services on each line); the time per pair of fields and their ratio are
// printed. Both sides must find data on every line of the fields.
#include <chrono>
#include <cstdio>
#include <cstring>
#include <vector>

#include "hwaccess/hfw/vbi/hfw_vbi.h"
#include "hwaccess/hfw/vbi/vbi_lines_testing.h"
#include "platform/testing/bench_result.h"

namespace {

using Clock = std::chrono::steady_clock;
using vbitest::Service;
constexpr int kRounds = 2000;
constexpr int kLine = vbitest::kSamplesPerLine;

struct Image {
  vbitest::Field field;
  std::vector<Service> per_line;  // the service sliced on each line of the image (both fields)
};

// Slices every line of an image; the lines found.
int slice_image(const Image& im, std::vector<uint8_t>& scratch) {
  int found = 0;
  for (size_t l = 0; l < im.per_line.size(); ++l) {
    const uint8_t* line = im.field.image.data() + l * kLine;
    switch (im.per_line[l]) {
      case Service::kCaption525:
      case Service::kXds525: {
        std::memcpy(scratch.data(), line, kLine);  // the slicer filters the line in place
        uint32_t out = 0;
        found += HfwVBI_DualSliceCC_Data(HFW_VBI_CC_FILTERED, scratch.data(), nullptr, kLine, &out, 0) == 0;
        break;
      }
      case Service::kTeletextB: {
        uint8_t out[45] = {};
        found += HfwVBI_SliceTT_Data(0, line, nullptr, kLine, out, sizeof out) == 0;
        break;
      }
      case Service::kVps: {
        uint8_t out[13];
        found += HfwVBI_SliceVPS_Data(0, line, kLine, out) == 0;
        break;
      }
      case Service::kWss625: {
        uint32_t out = 0;
        found += HfwVBI_SliceWSS_Data(0, line, kLine, &out) == 0;
        break;
      }
    }
  }
  return found;
}

}  // namespace

int main() {
  // 625 lines: lines 6-23 of the first field.
  Image pal;
  std::vector<Service> services;
  std::vector<std::vector<uint8_t>> data;
  for (int line = 6; line <= 23; ++line) {
    const Service s = line == 16 ? Service::kVps : line == 23 ? Service::kWss625 : Service::kTeletextB;
    services.push_back(s);
    std::vector<uint8_t> d(vbitest::bytes_of(s));
    for (size_t i = 0; i < d.size(); ++i) d[i] = static_cast<uint8_t>(line * 31 + i * 7);
    if (s == Service::kVps) d[12] |= 1;
    if (s == Service::kWss625) d[1] &= 0x3F;
    data.push_back(d);
  }
  // One capture window for the field: 30 samples before teletext's run-in.
  if (!vbitest::render_field(625, 6, 244, services, data, &pal.field)) {
    std::fprintf(stderr, "libzvbi could not render the 625-line field\n");
    return 1;
  }
  pal.per_line = services;
  pal.per_line.insert(pal.per_line.end(), services.begin(), services.end());  // the blank second field
  // 525 lines: captions on line 21, XDS on line 284.
  Image ntsc;
  if (!vbitest::render_field(525, 21, 253, {Service::kCaption525}, {{0x94, 0x2C}}, &ntsc.field)) {
    std::fprintf(stderr, "libzvbi could not render the 525-line field\n");
    return 1;
  }
  {
    vbitest::Line xds;
    const uint8_t x[2] = {0x01, 0x83};
    if (!vbitest::render(Service::kXds525, x, 253, &xds)) return 1;
    std::memcpy(ntsc.field.image.data() + kLine, xds.samples.data(), kLine);
    ntsc.field.also = {Service::kXds525};
  }
  ntsc.per_line = {Service::kCaption525, Service::kXds525};

  std::vector<uint8_t> scratch(kLine);
  const int ours = slice_image(pal, scratch) + slice_image(ntsc, scratch);
  const int theirs = vbitest::zvbi_decode_field(pal.field, 1) + vbitest::zvbi_decode_field(ntsc.field, 1);
  std::printf("lines with data: slicers %d, vbi_raw_decode %d (of 20)\n", ours, theirs);

  auto t0 = Clock::now();
  int sink = 0;
  for (int r = 0; r < kRounds; ++r) sink += slice_image(pal, scratch) + slice_image(ntsc, scratch);
  const double our_us = std::chrono::duration<double, std::micro>(Clock::now() - t0).count() / kRounds;
  t0 = Clock::now();
  sink += vbitest::zvbi_decode_field(pal.field, kRounds) + vbitest::zvbi_decode_field(ntsc.field, kRounds);
  const double zvbi_us = std::chrono::duration<double, std::micro>(Clock::now() - t0).count() / kRounds;
  std::printf("slicers        %8.2f us per pair of fields\n", our_us);
  std::printf("vbi_raw_decode %8.2f us per pair of fields\n", zvbi_us);
  std::printf("ratio (slicers / libzvbi) %.2f  [%d]\n", our_us / zvbi_us, sink & 1);
  vyrbench::result("vbi_slicers_field_pair", our_us, zvbi_us, "us");
  return ours == 20 && theirs == 20 ? 0 : 1;
}
