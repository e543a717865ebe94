// The conversion's resampler on its own: the filter table, equal rates in
// filter mode, the input widths, the packing, and a tone converted from
// 48 kHz to 44.1 kHz against Debian's sox converting the same input.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "tvapp/chiplib/transport/si/si_src.h"

namespace {

// Settings for one conversion, prepared for data buffers of `frames`.
struct Converter {
  SiSrcSettings s{};
  Converter(uint32_t in_rate, uint32_t out_rate, uint32_t frames, uint32_t width = 16, bool linear = false,
            uint32_t channels = 2) {
    s.channels = channels;
    s.interpolate = 1;
    s.filter = linear ? 0 : 1;
    s.linear = linear ? 1 : 0;
    s.input_width = width;
    s.output_width = s.rounding_width = 16;
    s.input_rate = in_rate;
    s.output_rate = out_rate;
    s.factor = static_cast<double>(out_rate) / in_rate;
    EXPECT_EQ(SiSrc_Prepare(&s, frames * channels * width / 8, 4096), 0);
  }
  ~Converter() { SiSrc_Release(&s); }
  // Converts interleaved 16-bit frames block by block; packed output.
  std::vector<int16_t> run(const std::vector<int16_t>& pcm) {
    std::vector<int16_t> out;
    const uint32_t block = s.block_length * s.channels;
    std::vector<uint32_t> packed(s.output_room + 4);
    for (size_t at = 0; at + block <= pcm.size(); at += block) {
      const int n = SiSrc_Resample(&s, reinterpret_cast<const uint32_t*>(pcm.data() + at));
      EXPECT_GE(n, 0);
      const uint32_t words = SiSrc_Pack(&s, 0, static_cast<uint32_t>(n), packed.data());
      const auto* p = reinterpret_cast<const int16_t*>(packed.data());
      out.insert(out.end(), p, p + words * 2);
    }
    return out;
  }
};

std::vector<int16_t> sine(double hz, double rate, size_t frames, double amplitude) {
  std::vector<int16_t> v(frames * 2);
  for (size_t i = 0; i < frames; ++i)
    v[2 * i] = v[2 * i + 1] = static_cast<int16_t>(std::lround(amplitude * std::sin(2 * M_PI * hz * i / rate)));
  return v;
}

// The tone's frequency (from the zero crossings) and RMS of the left channel
// over frames [from, to).
struct Tone {
  double hz, rms;
};
Tone measure(const std::vector<int16_t>& v, double rate, size_t from, size_t to) {
  double sum = 0;
  int crossings = 0;
  size_t first = 0, last = 0;
  for (size_t i = from; i < to; ++i) {
    sum += double(v[2 * i]) * v[2 * i];
    if (i > from && v[2 * (i - 1)] < 0 && v[2 * i] >= 0) {
      if (!crossings) first = i;
      last = i;
      ++crossings;
    }
  }
  return {crossings > 1 ? (crossings - 1) * rate / double(last - first) : 0, std::sqrt(sum / double(to - from))};
}

TEST(SiSrcResampler, FilterTableHasItsTellingRows) {
  const int16_t* c = SiSrc_Coefficients();
  const int16_t* d = SiSrc_Differences();
  EXPECT_EQ(c[0], 32767);
  EXPECT_EQ(c[1], 32766);
  EXPECT_EQ(c[256], 3180);
  EXPECT_NEAR(c[512], -2096, 1) << "the last unit of a coefficient is the design's own rounding";
  EXPECT_EQ(c[1535], -1);
  for (uint32_t i = 0; i + 1 < kSrcTableLength; ++i) ASSERT_EQ(d[i], c[i + 1] - c[i]) << i;
  EXPECT_EQ(d[1535], -c[1535]);
}

TEST(SiSrcResampler, EqualRatesInFilterModeGiveABlockPerBlockDelayedByTheHistory) {
  Converter cv(48000, 48000, 256);
  EXPECT_EQ(SiSrc_HistoryOffset(cv.s), 17);
  const std::vector<int16_t> in = sine(200, 48000, 256 * 4, 12000);
  std::vector<uint32_t> packed(cv.s.output_room + 4);
  std::vector<int16_t> out;
  for (int b = 0; b < 4; ++b) {
    const int n = SiSrc_Resample(&cv.s, reinterpret_cast<const uint32_t*>(in.data() + b * 512));
    ASSERT_EQ(n, 256) << "block " << b;
    SiSrc_Pack(&cv.s, 0, 256, packed.data());
    const auto* p = reinterpret_cast<const int16_t*>(packed.data());
    out.insert(out.end(), p, p + 512);
  }
  // A slow tone passes the low-pass: the output follows the input 17 frames
  // late, at the filter's fixed gain.
  double gain = 0;
  for (size_t i = 300; i < 1000; ++i) gain += double(out[2 * i]) * in[2 * (i - 17)];
  double power = 0;
  for (size_t i = 300; i < 1000; ++i) power += double(in[2 * (i - 17)]) * in[2 * (i - 17)];
  gain /= power;
  EXPECT_GT(gain, 0.5);
  for (size_t i = 300; i < 1000; ++i) ASSERT_NEAR(out[2 * i], gain * in[2 * (i - 17)], 40) << i;
  // The filter's right wing reaches 6 frames ahead: before it meets the
  // first input frame the zero history gives silence.
  for (size_t i = 0; i < 17 - 6; ++i) EXPECT_EQ(out[2 * i], 0) << i;
  EXPECT_NE(out[2 * 16], 0);
}

TEST(SiSrcResampler, InputWidthsBecomeSixteenBitSamples) {
  struct Case {
    uint32_t width;
    int32_t sample;
    int16_t expect;
  } cases[] = {{8, 0x12, 0x1200},        {8, -3, -768},           {16, -12345, -12345}, {24, 0x123456, 0x1234},
               {24, -0x123456, -0x1235}, {32, 0x7FFF0000, 0x7FFF}};
  for (const Case& k : cases) {
    Converter cv(48000, 48000, 64, k.width);
    // A bit stream of 64 stereo frames of the one sample, channel 2 negated.
    std::vector<uint32_t> words(64 * 2 * k.width / 32 + 1, 0);
    uint32_t bit = 0;
    for (int i = 0; i < 128; ++i) {
      const uint64_t v =
          static_cast<uint32_t>(i % 2 ? -k.sample : k.sample) & (k.width == 32 ? ~0u : (1u << k.width) - 1);
      words[bit / 32] |= static_cast<uint32_t>(v << (bit % 32));
      if (bit % 32 + k.width > 32) words[bit / 32 + 1] |= static_cast<uint32_t>(v >> (32 - bit % 32));
      bit += k.width;
    }
    ASSERT_EQ(SiSrc_Resample(&cv.s, words.data()), 64) << k.width;
    // After a block the arrays start with its last 2 x 17 input frames.
    EXPECT_EQ(cv.s.input[0][33], k.expect) << k.width;
    if (k.width == 24 || k.width == 8) {
      EXPECT_EQ(cv.s.input[1][33], static_cast<int16_t>(k.width == 8 ? (-k.sample) * 256 : (-k.sample) >> 8))
          << k.width;
    }
  }
}

TEST(SiSrcResampler, PackingRoundsAndPacksMonoContinuously) {
  int32_t left[4] = {(3 << 13) + (1 << 12), (3 << 13) + (1 << 12) - 1, -(5 << 13), 0};
  int32_t right[4] = {1 << 13, -(1 << 13), 2 << 13, 0};
  SiSrcSettings s{};
  s.channels = 2;
  s.output_width = 16;
  s.output[0] = left;
  s.output[1] = right;
  uint32_t out[4] = {};
  EXPECT_EQ(SiSrc_Pack(&s, 0, 3, out), 3u);
  EXPECT_EQ(out[0], 4u | 1u << 16) << "half rounds up";
  EXPECT_EQ(out[1], 3u | 0xFFFFu << 16);
  EXPECT_EQ(out[2], 0xFFFBu | 2u << 16);
  // Mono: 16-bit samples one after the other, a run continuing mid-word.
  s.channels = 1;
  uint32_t mono[2] = {0xAAAAAAAA, 0xAAAAAAAA};
  EXPECT_EQ(SiSrc_Pack(&s, 0, 1, mono), 1u);
  EXPECT_EQ(s.output_bit, 16u);
  EXPECT_EQ(SiSrc_Pack(&s, 2, 2, mono), 2u) << "continues in the upper half, then the next word";
  EXPECT_EQ(mono[0], 4u | 0xFFFBu << 16);
  EXPECT_EQ(mono[1] & 0xFFFF, 0u);
  // Linear mode carries 15 fraction bits.
  s.channels = 2;
  s.linear = 1;
  s.output_bit = 0;
  int32_t l2[1] = {7 << 15}, r2[1] = {-(1 << 15)};
  s.output[0] = l2;
  s.output[1] = r2;
  EXPECT_EQ(SiSrc_Pack(&s, 0, 1, out), 1u);
  EXPECT_EQ(out[0], 7u | 0xFFFFu << 16);
}

#ifdef VYR_SOX
TEST(SiSrcResampler, ToneAt44100AgreesWithSox) {
  char dir[] = "/tmp/si_src_XXXXXX";
  ASSERT_NE(mkdtemp(dir), nullptr);
  const std::string in_path = std::string(dir) + "/in.raw", out_path = std::string(dir) + "/out.raw";
  const std::vector<int16_t> in = sine(1000, 48000, 4096 * 12, 16000);
  FILE* f = fopen(in_path.c_str(), "wb");
  ASSERT_NE(f, nullptr);
  fwrite(in.data(), 2, in.size(), f);
  fclose(f);
  const std::string cmd = std::string(VYR_SOX) + " -t raw -r 48000 -b 16 -c 2 -e signed-integer " + in_path +
                          " -t raw -r 44100 -b 16 -c 2 -e signed-integer " + out_path + " 2>/dev/null";
  ASSERT_EQ(std::system(cmd.c_str()), 0);
  std::vector<int16_t> peer(in.size());
  f = fopen(out_path.c_str(), "rb");
  ASSERT_NE(f, nullptr);
  peer.resize(fread(peer.data(), 2, peer.size(), f));
  fclose(f);
  unlink(in_path.c_str());
  unlink(out_path.c_str());
  rmdir(dir);

  for (bool linear : {false, true}) {
    Converter cv(48000, 44100, 4096, 16, linear);
    const std::vector<int16_t> ours = cv.run(in);
    ASSERT_GT(ours.size(), 2u * 40000) << linear;
    const Tone a = measure(ours, 44100, 2000, 40000), b = measure(peer, 44100, 2000, 40000);
    // The tone's frequency within 0.1 % of sox's. Its level: linear mode
    // within 0.2 dB of sox's; the filter's fixed gain scale puts filter mode
    // 1.46 dB below (0.845 of sox's level), here within 0.25 dB of that.
    EXPECT_NEAR(a.hz, b.hz, 1.0) << linear;
    EXPECT_NEAR(b.hz, 1000.0, 1.0);
    EXPECT_NEAR(20 * std::log10(a.rms / b.rms), linear ? 0.0 : -1.46, linear ? 0.2 : 0.25)
        << linear << " " << a.rms << " " << b.rms;
  }
}
#endif

}  // namespace
