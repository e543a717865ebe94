// The conformance streams against their references: the Q31 samples
// rounded to 16 bits meet the full accuracy of the standard's compliance
// test, the player's truncated 16-bit output the limited accuracy.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tvapp/media/mp3/mp3_testing.h"

namespace {

using mp3test::Accuracy;
using mp3test::Decoded;

constexpr double kFullRms = 0.28867513459481287;   // 2^-15 / sqrt(12) of full scale, in 16-bit steps
constexpr double kLimitedRms = 4.618802153517006;  // 2^-11 / sqrt(12)
constexpr double kMaxError = 2.0;                  // 2^-14

struct Stream {
  const char* name;
  uint32_t frames;   // in the stream
  int skip_samples;  // per channel, decoded before the reference begins
};

// The first two frames of l3-sin1k0db reach back before the stream into the
// reservoir: they decode as silence and the reference starts after them.
// clang-format off
const Stream kStreams[] = {
    {"l1-fl1", 49, 0},       {"l1-fl2", 49, 0},          {"l1-fl3", 49, 0},
    {"l1-fl4", 49, 0},       {"l1-fl5", 49, 0},          {"l1-fl6", 49, 0},
    {"l1-fl7", 63, 0},       {"l1-fl8", 49, 0},          {"l2-fl10", 49, 0},
    {"l2-fl11", 49, 0},      {"l2-fl12", 49, 0},         {"l2-fl13", 49, 0},
    {"l2-fl14", 16, 0},      {"l2-fl15", 16, 0},         {"l2-fl16", 63, 0},
    {"l2-test32", 63, 0},    {"l3-compl", 216, 0},       {"l3-he_32khz", 150, 0},
    {"l3-he_44khz", 410, 0}, {"l3-he_free", 68, 0},      {"l3-he_mode", 128, 0},
    {"l3-hecommon", 30, 0},  {"l3-si", 118, 0},          {"l3-si_block", 64, 0},
    {"l3-si_huff", 75, 0},   {"l3-sin1k0db", 317, 2304}, {"l3-test46", 250, 0},
    {"M2L3_bitrate_16_all", 476, 0}, {"M2L3_bitrate_24_all", 476, 0},
    {"M2L3_compl24", 212, 0}, {"M2L3_noise", 386, 0},
};
// clang-format on

// Our samples in the reference's layout: stereo units interleaved, mono
// units as one channel.
void layout(const Decoded& d, int skip, std::vector<double>* rounded, std::vector<double>* truncated) {
  size_t at = 0;
  for (const mp3test::Unit& u : d.units) {
    for (int i = 0; i < u.samples; ++i, ++at) {
      if (skip > 0) {
        --skip;
        continue;
      }
      for (int c = 0; c < u.channels; ++c) {
        rounded->push_back(mp3test::round16(d.q31[c][at]));
        truncated->push_back(d.pcm[2 * at + c]);
      }
    }
  }
}

class Conformance : public ::testing::TestWithParam<Stream> {};

TEST_P(Conformance, MeetsFullAccuracyAndTheOutputLimitedAccuracy) {
  const Stream& s = GetParam();
  Decoded d = mp3test::decode_file(mp3test::vector_path(std::string(s.name) + ".bit"));
  ASSERT_TRUE(d.ok);
  EXPECT_TRUE(d.end_code == kMpaEndOfFileSearching || d.end_code == kMpaEndOfFileInFrame) << int(d.end_code);
  std::vector<int16_t> ref16 = mp3test::read_pcm16(mp3test::vector_path(std::string(s.name) + ".pcm"));
  std::vector<double> ref(ref16.begin(), ref16.end()), rounded, truncated;
  layout(d, s.skip_samples, &rounded, &truncated);
  // Every frame is decoded, the last one too (two streams end with a
  // further header that no frame follows); the comparison runs over the
  // shorter length (the Layer I and II references are padded).
  EXPECT_EQ(d.frames, s.frames) << s.name;
  // The last frame gives its units as every other frame does.
  ASSERT_GE(d.frame_units.size(), 2u);
  const size_t per_frame = d.frame_units[1] - d.frame_units[0];
  EXPECT_EQ(d.units.size(), d.frame_units.back() + per_frame) << s.name;
  ASSERT_FALSE(rounded.empty());
  Accuracy full = mp3test::compare(rounded, ref);
  Accuracy limited = mp3test::compare(truncated, ref);
  EXPECT_LT(full.rms, kFullRms) << s.name << " over " << full.count;
  EXPECT_LE(full.max, kMaxError) << s.name;
  EXPECT_LT(limited.rms, kLimitedRms) << s.name;
  EXPECT_LE(limited.max, kMaxError) << s.name;
  RecordProperty("full_rms", std::to_string(full.rms));
  std::printf("%-22s full rms %.4f max %.0f, output rms %.4f max %.0f, %zu samples\n", s.name, full.rms, full.max,
              limited.rms, limited.max, full.count);
}

// Cut inside its last frame (inside its header, and half way through its
// data), a stream decodes every frame before it as the whole stream does
// and ends with the end of the file inside a frame.
TEST_P(Conformance, CutInsideTheLastFrameEndsCleanlyAfterTheFramesBefore) {
  const Stream& s = GetParam();
  const std::string path = mp3test::vector_path(std::string(s.name) + ".bit");
  const Decoded whole = mp3test::decode_file(path);
  ASSERT_EQ(whole.frames, s.frames);
  const std::vector<uint8_t> bytes = mp3test::read_file(path);
  const uint32_t last = whole.frame_starts.back();
  for (size_t cut : {size_t{last} + 2, last + (bytes.size() - last) / 2}) {
    SCOPED_TRACE(std::string(s.name) + " cut at " + std::to_string(cut));
    const Decoded d =
        mp3test::decode_bytes(std::vector<uint8_t>(bytes.begin(), bytes.begin() + static_cast<long>(cut)));
    ASSERT_TRUE(d.ok);
    EXPECT_EQ(d.end_code, kMpaEndOfFileInFrame);
    EXPECT_EQ(d.frames, s.frames - 1);
    ASSERT_EQ(d.units.size(), whole.frame_units.back());
    for (int c = 0; c < 2; ++c)
      EXPECT_TRUE(mp3test::unit_range(d, c, 0, d.units.size()) == mp3test::unit_range(whole, c, 0, d.units.size()));
  }
}

INSTANTIATE_TEST_SUITE_P(Streams, Conformance, ::testing::ValuesIn(kStreams),
                         [](const ::testing::TestParamInfo<Stream>& i) {
                           std::string n = i.param.name;
                           for (char& ch : n)
                             if (ch == '-') ch = '_';
                           return n;
                         });

}  // namespace
