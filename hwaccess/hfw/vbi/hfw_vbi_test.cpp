// The VBI slicers on lines Debian's libzvbi renders (vbi_raw_vbi_image at
// 27 MHz), compared with what libzvbi's own raw decoder (vbi_raw_decode)
// finds in them; GemStar lines, which libzvbi does not render, are drawn
// here. Each line is a heap buffer of exactly its samples, so a read outside
// it stops the test under AddressSanitizer.
#include "hwaccess/hfw/vbi/hfw_vbi.h"

#include <gtest/gtest.h>
#include <libzvbi.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <random>
#include <vector>

#include "hwaccess/hfw/vbi/vbi_lines_testing.h"

namespace {

using vbitest::Line;
using vbitest::Service;

// Where each service's signal starts after 0H at 27 MHz (libzvbi's timing),
// and the leads (samples of blank before it) the slicers are shown to take.
struct Window {
  Service service;
  int signal;      // samples from 0H
  int lead_first;  // capture window leads
  int lead_last;
};
constexpr Window kWindows[] = {{Service::kCaption525, 273, 5, 50},
                               {Service::kXds525, 273, 5, 50},
                               {Service::kTeletextB, 274, 5, 60},
                               {Service::kVps, 336, 40, 120},
                               {Service::kWss625, 295, 5, 60}};

uint8_t odd(uint8_t b) { return GetParity(b & 0x7F) ? (b & 0x7F) : (b | 0x80); }

// The line a slicer receives: exactly its samples.
std::vector<uint8_t> exact(const Line& l) { return l.samples; }

// Slices a line with the service's slicer: the result and the bytes.
int slice(Service s, const Line& l, std::vector<uint8_t>* bytes, uint32_t port = 0) {
  std::vector<uint8_t> x = exact(l);
  int r = -1;
  switch (s) {
    case Service::kCaption525:
    case Service::kXds525: {
      uint32_t out = 0;
      r = HfwVBI_DualSliceCC_Data(HFW_VBI_CC_FILTERED, x.data(), nullptr, static_cast<uint32_t>(x.size()), &out, port);
      *bytes = {static_cast<uint8_t>(out >> 16), static_cast<uint8_t>(out >> 24)};
      if (r == HFW_VBI_OK || r == HFW_VBI_PARITY) {
        EXPECT_EQ(out & 0xFFFFu, HFW_VBI_CC_LOW_WORD);
      } else {
        bytes->clear();
      }
      break;
    }
    case Service::kTeletextB:
      bytes->assign(45, 0);
      r = HfwVBI_SliceTT_Data(0, x.data(), nullptr, static_cast<uint32_t>(x.size()), bytes->data(), 45);
      bytes->resize(42);
      break;
    case Service::kVps:
      bytes->assign(13, 0);
      r = HfwVBI_SliceVPS_Data(0, x.data(), static_cast<uint32_t>(x.size()), bytes->data());
      break;
    case Service::kWss625: {
      uint32_t out = 0;
      r = HfwVBI_SliceWSS_Data(0, x.data(), static_cast<uint32_t>(x.size()), &out);
      *bytes = {static_cast<uint8_t>(out), static_cast<uint8_t>(out >> 8)};
      EXPECT_EQ(out >> 14, 0u);
      break;
    }
  }
  return r;
}

std::vector<uint8_t> payload(Service s, std::mt19937& rng) {
  std::vector<uint8_t> d(vbitest::bytes_of(s));
  for (auto& b : d) b = static_cast<uint8_t>(rng());
  if (s == Service::kCaption525 || s == Service::kXds525) {
    for (auto& b : d) b = odd(b);
  }
  if (s == Service::kWss625) d[1] &= 0x3F;
  // libzvbi's image of a VPS line ends half a bit early: a last bit of 0
  // lacks its second half, which the slicer's biphase check reads.
  if (s == Service::kVps) d[12] |= 1;
  return d;
}

TEST(VbiSlicers, LibzvbiLinesSliceToTheBytesItsDecoderFinds) {
  std::mt19937 rng(110);
  for (const Window& w : kWindows) {
    uint32_t lines = 0;
    for (int lead = w.lead_first; lead <= w.lead_last; lead += 3) {
      for (int rep = 0; rep < 3; ++rep) {
        const std::vector<uint8_t> data = payload(w.service, rng);
        Line l;
        ASSERT_TRUE(vbitest::render(w.service, data.data(), w.signal - lead, &l));
        SCOPED_TRACE(testing::Message() << "service " << static_cast<int>(w.service) << " lead " << lead);
        const std::vector<uint8_t> zvbi = vbitest::zvbi_slice(l);
        ASSERT_EQ(zvbi, data) << "libzvbi's decoder finds the line";
        std::vector<uint8_t> got;
        ASSERT_EQ(slice(w.service, l, &got), HFW_VBI_OK);
        EXPECT_EQ(got, zvbi);
        ++lines;
      }
    }
    EXPECT_GT(lines, 40u);
  }
}

TEST(VbiSlicers, CaptionsOfInterleavedPairs) {
  // A line sampled at 13.5 MHz, each luma sample the odd byte of a pair.
  const uint8_t data[2] = {odd(0x45), odd(0x61)};
  for (int lead = 3; lead <= 24; lead += 3) {
    Line l;
    ASSERT_TRUE(
        vbitest::render(Service::kCaption525, data, 273 / 2 - lead, &l, vbitest::kBlank, vbitest::kWhite, 13500000));
    std::vector<uint8_t> x(2 * 900);
    for (size_t i = 0; i < 900; ++i) {
      x[2 * i] = 128;
      x[2 * i + 1] = l.samples[i];
    }
    uint32_t out = 0;
    ASSERT_EQ(
        HfwVBI_DualSliceCC_Data(HFW_VBI_CC_INTERLEAVED, x.data(), nullptr, static_cast<uint32_t>(x.size()), &out, 1),
        HFW_VBI_OK)
        << lead;
    EXPECT_EQ(out, static_cast<uint32_t>(data[1]) << 24 | static_cast<uint32_t>(data[0]) << 16 | 0x027Fu);
    EXPECT_EQ(x[0], x[1]) << "every even byte took its odd neighbour";
  }
}

TEST(VbiSlicers, ACaptionByteOfEvenParityGives5WithItsBits) {
  const uint8_t data[2] = {0x03, odd(0x20)};  // 0x03: two one bits
  Line l;
  ASSERT_TRUE(vbitest::render(Service::kCaption525, data, 273 - 20, &l));
  std::vector<uint8_t> x = exact(l);
  uint32_t out = 0;
  EXPECT_EQ(HfwVBI_DualSliceCC_Data(1, x.data(), nullptr, static_cast<uint32_t>(x.size()), &out, 0), HFW_VBI_PARITY);
  EXPECT_EQ(out, static_cast<uint32_t>(data[1]) << 24 | 0x03u << 16 | 0x027Fu) << "all 16 bits delivered";
  // The second byte too.
  const uint8_t second[2] = {odd(0x20), 0x81};
  ASSERT_TRUE(vbitest::render(Service::kCaption525, second, 273 - 20, &l));
  x = exact(l);
  EXPECT_EQ(HfwVBI_DualSliceCC_Data(1, x.data(), nullptr, static_cast<uint32_t>(x.size()), &out, 0), HFW_VBI_PARITY);
  EXPECT_EQ(out >> 16, 0x8100u | second[0]);
}

TEST(VbiSlicers, ALineWithoutTheCaptionRunInGives1BeforeAnyWork) {
  const uint8_t tt[42] = {0x55};
  Line l;
  ASSERT_TRUE(vbitest::render(Service::kTeletextB, tt, 274 - 20, &l));
  std::vector<std::vector<uint8_t>> lines = {std::vector<uint8_t>(1716, vbitest::kBlank), exact(l)};
  // A caption line whose run-in is blanked.
  const uint8_t cc[2] = {odd(0x14), odd(0x2C)};
  ASSERT_TRUE(vbitest::render(Service::kCaption525, cc, 273 - 20, &l));
  std::vector<uint8_t> no_run_in = exact(l);
  std::memset(no_run_in.data(), vbitest::kBlank, 400);
  lines.push_back(no_run_in);
  for (auto& x : lines) {
    const std::vector<uint8_t> before = x;
    uint32_t out = 0xDEADBEEF;
    EXPECT_EQ(locSineDetection(x.data()), 0);
    EXPECT_EQ(HfwVBI_DualSliceCC_Data(1, x.data(), nullptr, static_cast<uint32_t>(x.size()), &out, 0),
              HFW_VBI_NO_RUN_IN);
    EXPECT_EQ(x, before) << "not even filtered";
    EXPECT_EQ(out, 0xDEADBEEFu);
  }
  // A line too short for the run-in test.
  std::vector<uint8_t> shortline(HFW_VBI_CC_MIN_SAMPLES - 1, 100);
  uint32_t out = 0;
  EXPECT_EQ(HfwVBI_DualSliceCC_Data(1, shortline.data(), nullptr, static_cast<uint32_t>(shortline.size()), &out, 0),
            HFW_VBI_NO_RUN_IN);
  EXPECT_EQ(locSineDetection(exact(l).data()), 1);
}

TEST(VbiSlicers, ACaptionLineThatEndsBeforeItsLastBitGives4) {
  const uint8_t cc[2] = {odd(0x14), odd(0x2C)};
  Line l;
  ASSERT_TRUE(vbitest::render(Service::kCaption525, cc, 273 - 20, &l));
  std::vector<uint8_t> x(l.samples.begin(), l.samples.begin() + 1200);
  uint32_t out = 0;
  EXPECT_EQ(HfwVBI_DualSliceCC_Data(1, x.data(), nullptr, 1200, &out, 0), HFW_VBI_LINE_ENDS);
  EXPECT_EQ(HfwVBI_DualSliceCC_Data(1, x.data(), nullptr, 1200, &out, 2), HFW_VBI_BAD_PORT);
}

// ---- GemStar ------------------------------------------------------------------------------------

// A line of two-level elements drawn at 27 MHz: `period` samples an
// element, raised-cosine edges `width` elements wide, from sample `start`.
std::vector<uint8_t> element_line(const std::vector<int>& elements, double period, double start, size_t samples,
                                  int high, double width = 0.25) {
  auto edge = [width](double u) {
    return u <= -width / 2 ? 0.0 : u >= width / 2 ? 1.0 : 0.5 - 0.5 * std::cos((u + width / 2) / width * M_PI);
  };
  std::vector<uint8_t> x(samples, vbitest::kBlank);
  for (size_t i = 0; i < x.size(); ++i) {
    const double t = (i - start) / period;
    double level = 0;
    for (int k = 0; k < static_cast<int>(elements.size()); ++k) {
      if (elements[k]) level += edge(t - k) - edge(t - k - 1);
    }
    x[i] = static_cast<uint8_t>(vbitest::kBlank + std::lround(level * (high - vbitest::kBlank)));
  }
  return x;
}

// A GemStar line: 26.8125 samples a bit, bits in transmission order.
std::vector<uint8_t> gemstar_line(const std::vector<int>& bits, double start) {
  return element_line(bits, 429.0 / 16, start, HFW_VBI_GEMSTAR_SAMPLES, 126);
}

std::vector<int> gemstar_bits(uint32_t word, int run_in = 10) {
  std::vector<int> bits;
  for (int i = 0; i < run_in; ++i) bits.push_back(i % 2 == 0);
  for (int b : {0, 1, 1, 1, 0, 1, 1, 0, 1}) bits.push_back(b);
  for (int i = 0; i < 32; ++i) bits.push_back((word >> i) & 1);
  return bits;
}

uint32_t odd_word(uint32_t w) {
  uint32_t out = 0;
  for (int b = 0; b < 4; ++b) out |= static_cast<uint32_t>(odd(static_cast<uint8_t>(w >> (8 * b)))) << (8 * b);
  return out;
}

TEST(VbiSlicers, GemStarWordsAndTheirFramingTolerance) {
  std::memset(g_VBI_GEMSTAR_START, 0, sizeof g_VBI_GEMSTAR_START);
  g_VBI_GEMSTAR_SINGLE_START = 0;
  const uint32_t word = odd_word(0x5A3C0F81);
  for (double start : {30.0, 45.5, 60.25}) {
    const std::vector<uint8_t> x = gemstar_line(gemstar_bits(word), start);
    uint32_t out = 0;
    g_VBI_GEMSTAR_START[1] = 0;
    ASSERT_EQ(HfwVBI_DualSliceGEMSTAR_Data(0, x.data(), &out, 1), HFW_VBI_OK) << start;
    EXPECT_EQ(out, word);
    EXPECT_GT(g_VBI_GEMSTAR_START[1], 0u) << "the next search starts before this line's first crest";
    EXPECT_EQ(g_VBI_GEMSTAR_START[0], 0u) << "per port";
    g_VBI_GEMSTAR_SINGLE_START = 0;
    ASSERT_EQ(HfwVBI_SliceGEMSTAR_Data(0, x.data(), &out), HFW_VBI_OK);
    EXPECT_EQ(out, word);
  }
  // Framing bits wrong: two pass, three give 8 with the word 0.
  const std::vector<int> good = gemstar_bits(word);
  for (int wrong = 1; wrong <= 4; ++wrong) {
    std::vector<int> bits = good;
    for (int i = 0; i < wrong; ++i) bits[11 + i * 2] ^= 1;  // framing code bits 11, 13, 15, 17
    const std::vector<uint8_t> x = gemstar_line(bits, 40);
    uint32_t out = 0x1234;
    g_VBI_GEMSTAR_START[0] = 0;
    const int r = HfwVBI_DualSliceGEMSTAR_Data(0, x.data(), &out, 0);
    if (wrong <= 2) {
      EXPECT_EQ(r, HFW_VBI_OK) << wrong;
      EXPECT_EQ(out, word);
      EXPECT_EQ(g_VBI_GEMSTAR_START[0], 0u) << "not every pattern bit counted";
    } else {
      EXPECT_EQ(r, HFW_VBI_FRAMING_BITS) << wrong;
      EXPECT_EQ(out, 0u);
    }
  }
  // A byte of even parity: 5, the word delivered.
  const uint32_t even = word ^ 0x00010000u;
  const std::vector<uint8_t> x = gemstar_line(gemstar_bits(even), 40);
  uint32_t out = 0;
  g_VBI_GEMSTAR_START[0] = 0;
  EXPECT_EQ(HfwVBI_DualSliceGEMSTAR_Data(0, x.data(), &out, 0), HFW_VBI_PARITY);
  EXPECT_EQ(out, even);
  EXPECT_EQ(HfwVBI_DualSliceGEMSTAR_Data(0, x.data(), &out, 2), HFW_VBI_BAD_PORT);
}

// The run-in search ends at sample 349: a run-in placed late leaves only
// its first events inside it.
TEST(VbiSlicers, GemStarRunInsOfTwoAndThreeEvents) {
  const uint32_t word = odd_word(0x11223344);
  const std::vector<int> bits = gemstar_bits(word);
  int found2 = -1, found3 = -1;
  for (int start = 150; start <= 300 && (found2 < 0 || found3 < 0); ++start) {
    const std::vector<uint8_t> x = gemstar_line(bits, start);
    const int count = locGemstarRunIn(x.data(), 0, nullptr, nullptr);
    if (count == 2 && found2 < 0) found2 = start;
    if (count == 3 && found3 < 0) found3 = start;
  }
  ASSERT_GE(found2, 0);
  ASSERT_GE(found3, 0);
  uint32_t out = 0;
  g_VBI_GEMSTAR_SINGLE_START = 0;
  std::vector<uint8_t> x = gemstar_line(bits, found2);
  EXPECT_EQ(HfwVBI_SliceGEMSTAR_Data(0, x.data(), &out), HFW_VBI_NO_RUN_IN) << "a crest and a trough only";
  // Crest, trough and crest: the framing is checked from index 3, the last
  // event being the crest of the run-in's bit 2.
  x = gemstar_line(bits, found3);
  int32_t reference = 0, last = 0;
  ASSERT_EQ(locGemstarRunIn(x.data(), 0, &reference, &last), 3);
  EXPECT_NEAR(last, found3 + 2.5 * 429 / 16, 3) << "the centre of bit 2";
  g_VBI_GEMSTAR_SINGLE_START = 0;
  EXPECT_EQ(HfwVBI_SliceGEMSTAR_Data(0, x.data(), &out), HFW_VBI_OK);
  EXPECT_EQ(out, word);
  // A full run-in counts four events.
  x = gemstar_line(bits, 40);
  EXPECT_EQ(locGemstarRunIn(x.data(), 0, nullptr, nullptr), 4);
}

TEST(VbiSlicers, AGemStarTroughBelowTheFloorForOneSampleLiesThere) {
  // The 28-sample sum S rises to 2800 (samples 100 to 127: a crest at 113),
  // falls by 30 a sample to 1960 and by 70 twice to 1820, below the floor
  // 2800 - 2800 / 3 = 1867 only at sample 157 (a trough at 143), then rises
  // again to 2800 at sample 185 (a crest at 171). The trough lies 30 samples
  // after the crest, the second crest 28 after the trough: all three count.
  std::vector<uint8_t> x(400, 0);
  for (int i = 100; i < 128; ++i) x[i] = 100;
  for (int i = 128; i < 156; ++i) x[i] = 70;
  for (int i = 158; i < 186; ++i) x[i] = 100;
  int32_t reference = 0, last = 0;
  EXPECT_EQ(locGemstarRunIn(x.data(), 0, &reference, &last), 3);
  EXPECT_EQ(reference, 113) << "the first crest; the second is not lower";
  EXPECT_EQ(last, 171);
}

// ---- Teletext ----------------------------------------------------------------------------------

TEST(VbiSlicers, TeletextOnlySetsBitsAndNeedsItsBuffer) {
  uint8_t data[42];
  for (int i = 0; i < 42; ++i) data[i] = static_cast<uint8_t>(i * 37 + 1);
  Line l;
  ASSERT_TRUE(vbitest::render(Service::kTeletextB, data, 274 - 20, &l));
  std::vector<uint8_t> x = exact(l);
  std::vector<uint8_t> out(42, 0x80);
  ASSERT_EQ(HfwVBI_SliceTT_Data(0, x.data(), nullptr, static_cast<uint32_t>(x.size()), out.data(), 42), HFW_VBI_OK);
  for (int i = 0; i < 42; ++i) EXPECT_EQ(out[i], data[i] | 0x80) << i;
  // A buffer that cannot hold the packet: refused, nothing written.
  std::vector<uint8_t> small(41, 0);
  EXPECT_EQ(HfwVBI_SliceTT_Data(0, x.data(), nullptr, static_cast<uint32_t>(x.size()), small.data(), 41),
            HFW_VBI_LINE_ENDS);
  EXPECT_EQ(small, std::vector<uint8_t>(41, 0));
  // A line that ends before the last bit: 4, nothing written.
  std::vector<uint8_t> cut(x.begin(), x.begin() + 1200);
  out.assign(42, 0);
  EXPECT_EQ(HfwVBI_SliceTT_Data(0, cut.data(), nullptr, 1200, out.data(), 42), HFW_VBI_LINE_ENDS);
  EXPECT_EQ(out, std::vector<uint8_t>(42, 0));
  // Bad framing: the framing code's bits flipped.
  const int start = vbitest::signal_start(l);
  for (int i = 0; i < 20; ++i) x[start + 16 * 3.89 + 12 + i] = vbitest::kBlank;
  out.assign(42, 0);
  EXPECT_EQ(HfwVBI_SliceTT_Data(0, x.data(), nullptr, static_cast<uint32_t>(x.size()), out.data(), 42),
            HFW_VBI_NO_FRAMING);
}

// Without a reference crest the level would be taken around the line's
// first sample, partly before it: such a line has no run-in, and nothing
// is read outside it.
TEST(VbiSlicers, ATeletextLineWithoutACrestReadsNothingOutsideIt) {
  std::vector<std::vector<uint8_t>> lines;
  lines.push_back(std::vector<uint8_t>(1500, 0));  // flat: no crest at all
  std::vector<uint8_t> falling(1500, 0);
  falling[0] = 200;  // only falling from the first sample: no crest
  lines.push_back(falling);
  std::vector<uint8_t> edge(1500, 0);
  edge[1] = 200;  // one crest, at position -1 (before the line)
  lines.push_back(edge);
  for (const auto& line : lines) {
    std::vector<uint8_t> x = line;  // exactly the line, on the heap
    std::vector<uint8_t> out(45, 0);
    EXPECT_EQ(HfwVBI_SliceTT_Data(0, x.data(), nullptr, static_cast<uint32_t>(x.size()), out.data(), 45),
              HFW_VBI_NO_RUN_IN);
    EXPECT_EQ(out, std::vector<uint8_t>(45, 0));
  }
  // A line shorter than the run-in search.
  std::vector<uint8_t> tiny(20, 0);
  tiny[5] = 200;
  std::vector<uint8_t> out(45, 0);
  EXPECT_NE(HfwVBI_SliceTT_Data(0, tiny.data(), nullptr, 20, out.data(), 45), HFW_VBI_OK);
  EXPECT_EQ(out, std::vector<uint8_t>(45, 0));
}

// ---- VPS and WSS --------------------------------------------------------------------------------

// The samples of VPS element e (5 MHz) of a line whose signal starts at s.
std::pair<int, int> element_samples(int s, int e, double period) {
  return {static_cast<int>(std::ceil(s + e * period)), static_cast<int>(std::floor(s + (e + 1) * period))};
}

TEST(VbiSlicers, AVpsBitWithEqualHalvesGives10) {
  uint8_t data[13];
  for (int i = 0; i < 13; ++i) data[i] = static_cast<uint8_t>(i * 29 + 7);
  Line l;
  ASSERT_TRUE(vbitest::render(Service::kVps, data, 336 - 70, &l));
  const int s = vbitest::signal_start(l);
  std::vector<uint8_t> x = exact(l);
  // Data bit 20's second half-bit made a copy of its first.
  const auto first = element_samples(s, 32 + 40, 5.4), second = element_samples(s, 32 + 41, 5.4);
  for (int i = 0; i <= second.second - second.first; ++i) x[second.first + i] = x[first.first + i];
  std::vector<uint8_t> out(13, 0);
  EXPECT_EQ(HfwVBI_SliceVPS_Data(0, x.data(), static_cast<uint32_t>(x.size()), out.data()), HFW_VBI_BIPHASE);
  // No start code: 3; the line ending in the data: 4.
  x = exact(l);
  const auto code = element_samples(s, 17, 5.4);
  for (int i = code.first; i < code.first + 30; ++i) x[i] = vbitest::kBlank;
  EXPECT_EQ(HfwVBI_SliceVPS_Data(0, x.data(), static_cast<uint32_t>(x.size()), out.data()), HFW_VBI_NO_FRAMING);
  x = exact(l);
  std::vector<uint8_t> cut(x.begin(), x.begin() + s + 600);
  EXPECT_EQ(HfwVBI_SliceVPS_Data(0, cut.data(), static_cast<uint32_t>(cut.size()), out.data()), HFW_VBI_LINE_ENDS);
}

// WSS elements: the run-in, the start code and 14 biphase bits (1 is
// 111000, 0 is 000111).
std::vector<int> wss_elements(uint32_t bits) {
  std::vector<int> e;
  for (int i = 28; i >= 0; --i) e.push_back((0x1F1C71C7u >> i) & 1);
  for (int i = 23; i >= 0; --i) e.push_back((0x1E3C1Fu >> i) & 1);
  for (int b = 0; b < 14; ++b) {
    const int v = (bits >> b) & 1;
    for (int k = 0; k < 6; ++k) e.push_back(k < 3 ? v : !v);
  }
  return e;
}

TEST(VbiSlicers, AWssRunInWithFiveWrongElementsIsAccepted) {
  const std::vector<int> good = wss_elements(0x235A);
  auto slice_of = [](const std::vector<int>& e, uint32_t* out) {
    const std::vector<uint8_t> x = element_line(e, 5.4, 20.3, 900, 172, 1.25);
    return HfwVBI_SliceWSS_Data(0, x.data(), static_cast<uint32_t>(x.size()), out);
  };
  uint32_t out = 0;
  ASSERT_EQ(slice_of(good, &out), HFW_VBI_OK);
  EXPECT_EQ(out, 0x235Au);
  // Wrong run-in elements that leave its five-element crest the longest.
  constexpr int kRunInFlips[6] = {9, 15, 21, 27, 6, 12};
  for (int wrong = 1; wrong <= 6; ++wrong) {
    std::vector<int> e = good;
    for (int i = 0; i < wrong; ++i) e[kRunInFlips[i]] ^= 1;
    out = 0;
    const int r = slice_of(e, &out);
    if (wrong <= 5) {
      EXPECT_EQ(r, HFW_VBI_OK) << wrong;
      EXPECT_EQ(out, 0x235Au) << wrong;
    } else {
      EXPECT_EQ(r, HFW_VBI_NO_RUN_IN) << wrong;
    }
  }
  // Five wrong elements of the start code pass, six give 3 (each moves the
  // edge of a run).
  constexpr int kCodeFlips[6] = {29, 31, 36, 43, 52, 47};
  for (int wrong : {5, 6}) {
    std::vector<int> e = good;
    for (int i = 0; i < wrong; ++i) e[kCodeFlips[i]] ^= 1;
    EXPECT_EQ(slice_of(e, &out), wrong == 5 ? HFW_VBI_OK : HFW_VBI_NO_FRAMING) << wrong;
  }
  // A bit whose halves agree: 10.
  std::vector<int> e = good;
  for (int k = 3; k < 6; ++k) e[53 + 6 * 4 + k] = e[53 + 6 * 4];
  EXPECT_EQ(slice_of(e, &out), HFW_VBI_BIPHASE);
  // A line that ends in the data: 4.
  const std::vector<uint8_t> x = element_line(good, 5.4, 20.3, 500, 172, 1.25);
  EXPECT_EQ(HfwVBI_SliceWSS_Data(0, x.data(), 500, &out), HFW_VBI_LINE_ENDS);
}

// ---- Helpers ------------------------------------------------------------------------------------

TEST(VbiSlicers, HammingAgreesWithLibzvbiOnEveryByteItCorrects) {
  uint32_t corrected = 0, clean = 0, double_errors = 0;
  for (uint32_t v = 0; v < 256; ++v) {
    uint8_t out = 0;
    const int r = Hamming8_4(static_cast<uint8_t>(v), &out);
    const int zvbi = vbi_unham8(v);
    SCOPED_TRACE(v);
    if (r == 2) {
      EXPECT_EQ(zvbi, -1);
      EXPECT_EQ(out, v);
      ++double_errors;
      continue;
    }
    ASSERT_NE(zvbi, -1);
    const int data = ((out >> 1) & 1) | ((out >> 3) & 1) << 1 | ((out >> 5) & 1) << 2 | ((out >> 7) & 1) << 3;
    EXPECT_EQ(data, zvbi);
    EXPECT_EQ(vbi_unham8(out), zvbi);
    EXPECT_EQ(Hamming8_4(out, &out), 0) << "the corrected byte passes";
    if (r == 0) {
      EXPECT_EQ(out, v);
      ++clean;
    } else {
      EXPECT_EQ(__builtin_popcount(out ^ v), 1);
      ++corrected;
    }
  }
  EXPECT_EQ(clean, 16u);
  EXPECT_EQ(corrected, 128u);
  EXPECT_EQ(double_errors, 112u);
}

TEST(VbiSlicers, ParityCordicAndTheRunInTables) {
  for (uint32_t v = 0; v < 256; ++v) EXPECT_EQ(GetParity(static_cast<uint8_t>(v)), __builtin_popcount(v) & 1);
  for (int k = 0; k < 166; ++k) {
    const double arg = 2 * 3.1416 * k / 26.8125;
    EXPECT_EQ(dft_table_sine[k], static_cast<int>(1024 * std::sin(arg))) << k;
    EXPECT_EQ(dft_table_cos[k], static_cast<int>(1024 * std::cos(arg))) << k;
    EXPECT_NEAR(dft_table_sine[k], 1024 * std::sin(2 * M_PI * k / 26.8125), 2.0);
  }
  EXPECT_EQ(dft_table_cos[102], 342);
  for (int deg = -179; deg <= 180; deg += 7) {
    const double a = deg * M_PI / 180;
    const int32_t x = static_cast<int32_t>(std::lround(300000 * std::cos(a)));
    const int32_t y = static_cast<int32_t>(std::lround(300000 * std::sin(a)));
    EXPECT_NEAR(locCordicArctan(y, x), std::atan2(y, x) * 1048576.0, 40.0) << deg;
    // The phase in 1/1024 half turn, folded by the sign of the first.
    double folded = std::atan2(y, x);
    if (x < 0) folded += folded > 0 ? -M_PI : M_PI;
    EXPECT_NEAR(locConvertToPhase(x, y), folded / M_PI * 1024, 2.0) << deg;
  }
  EXPECT_EQ(locConvertToPhase(0, 0), 0);
}

}  // namespace
