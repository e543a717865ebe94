// Streams made at test time by Debian's encoders (lame for MPEG-2.5 Layer
// III and protected Layer III, twolame for Layer II with every allocation
// table and free format) decode as mpg123 decodes them, to the full
// accuracy of the standard's compliance test; a damaged protected frame is
// one silent unit.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "tvapp/media/mp3/mp3_tag.h"
#include "tvapp/media/mp3/mp3_testing.h"

namespace {

using mp3test::Decoded;

constexpr double kFullRms = 1.0 / 32768 / 3.4641016151377544;  // 2^-15 / sqrt(12) of full scale
constexpr double kMaxError = 1.0 / 16384;                      // 2^-14

struct Made {
  const char* name;
  const char* command;  // makes the file from in<rate>.wav in the scratch folder
  bool mpg123_oracle = true;
};

// Every Layer II allocation table: B.2a (48 kHz 96 kbit/s per channel and
// 44.1 kHz 64), B.2b (44.1 kHz 96), B.2c (48 kHz 48), B.2d (32 kHz 32), the
// lower sampling frequencies' table, and free format at 48 and 44.1 kHz.
const Made kMade[] = {
    {"mpeg25-8k.mp3", "lame --quiet -t --resample 8 -b 24 -m j in44100.wav mpeg25-8k.mp3"},
    {"mpeg25-11k.mp3", "lame --quiet -t --resample 11.025 -b 32 in44100.wav mpeg25-11k.mp3"},
    {"mpeg25-12k.mp3", "lame --quiet -t --resample 12 -b 40 -m m in44100.wav mpeg25-12k.mp3"},
    {"l2-b2a-48k.mp2", "twolame --quiet -b 192 -m s in48000.wav l2-b2a-48k.mp2"},
    {"l2-b2a-44k.mp2", "twolame --quiet -b 128 -m j in44100.wav l2-b2a-44k.mp2"},
    {"l2-b2b-44k.mp2", "twolame --quiet -p -b 192 -m s in44100.wav l2-b2b-44k.mp2"},
    {"l2-b2c-48k.mp2", "twolame --quiet -b 48 -m m -a in48000.wav l2-b2c-48k.mp2"},
    {"l2-b2d-32k.mp2", "twolame --quiet -b 32 -m m -a in32000.wav l2-b2d-32k.mp2"},
    {"l2-lsf-24k.mp2", "twolame --quiet -p -b 64 -m j in24000.wav l2-lsf-24k.mp2"},
    {"l2-lsf-16k.mp2", "twolame --quiet -b 32 -m m -a in16000.wav l2-lsf-16k.mp2"},
    {"l2-free-48k.mp2", "twolame --quiet --freeformat -b 200 -m s in48000.wav l2-free-48k.mp2"},
    // mpg123 takes another table for free format at 44.1 kHz (its decode is
    // noise); ours is checked against the fixed-rate encoding below.
    {"l2-free-44k.mp2", "twolame --quiet --freeformat -b 200 -m s in44100.wav l2-free-44k.mp2", false},
    {"l3-crc-22k.mp3", "lame --quiet -t -p --resample 22.05 -b 64 -m j in44100.wav l3-crc-22k.mp3"},
};

// lame's defaults: an Info frame with a LAME header first (gapless), and
// the same without (-t), MPEG-1 and MPEG-2.
const char* const kGapless[] = {
    "lame --quiet -b 192 in44100.wav gapless-44k.mp3",
    "lame --quiet -t -b 192 in44100.wav plain-44k.mp3",
    "lame --quiet -b 64 in24000.wav gapless-24k.mp3",
    "lame --quiet -t -b 64 in24000.wav plain-24k.mp3",
};

class PeerStreams : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    dir_ = new mp3test::ScratchDir;
    std::string cd = "cd '" + dir_->path() + "' && ";
    // Two seconds of a sweep and noise (the same on every run), different in
    // each channel, low enough that no decoder's output passes full scale
    // (ours saturates there, mpg123's float output does not).
    ok_ = mp3test::run(cd + "sox -R -q -n -r 44100 -c 2 -b 16 in44100.wav synth 2 sine 100-8000 pinknoise gain -10");
    for (int rate : {48000, 32000, 24000, 16000})
      ok_ = ok_ && mp3test::run(cd + "sox -R -q in44100.wav -r " + std::to_string(rate) + " in" + std::to_string(rate) +
                                ".wav");
    for (const Made& m : kMade) ok_ = ok_ && mp3test::run(cd + m.command);
    for (const char* command : kGapless) ok_ = ok_ && mp3test::run(cd + command);
  }
  static void TearDownTestSuite() {
    delete dir_;
    dir_ = nullptr;
  }
  void SetUp() override {
    ASSERT_TRUE(ok_) << "sox, lame or twolame failed";
    std::memset(&g_mp3_replay_gain, 0, sizeof g_mp3_replay_gain);
  }
  static std::string path(const char* name) { return dir_->file(name); }

  static mp3test::ScratchDir* dir_;
  static bool ok_;
};
mp3test::ScratchDir* PeerStreams::dir_ = nullptr;
bool PeerStreams::ok_ = false;

// Our samples in mpg123's layout (stereo interleaved, mono as one channel).
std::vector<double> samples(const Decoded& d) {
  std::vector<double> out;
  size_t at = 0;
  for (const mp3test::Unit& u : d.units)
    for (int i = 0; i < u.samples; ++i, ++at)
      for (int c = 0; c < u.channels; ++c) out.push_back(d.q31[c][at] / 2147483648.0);
  return out;
}

std::vector<double> mpg123_decode(const std::string& file, const std::string& out) {
  if (!mp3test::run("mpg123 -q -e f32 --no-gapless -s '" + file + "' > '" + out + "'")) return {};
  std::vector<float> v = mp3test::read_f32(out);
  return std::vector<double>(v.begin(), v.end());
}

TEST_F(PeerStreams, DecodeAsMpg123DoesInFullAccuracy) {
  for (const Made& m : kMade) {
    if (!m.mpg123_oracle) continue;
    Decoded d = mp3test::decode_file(path(m.name));
    ASSERT_TRUE(d.ok) << m.name;
    ASSERT_GT(d.frames, 10u) << m.name;
    EXPECT_EQ(d.search_bytes, 0u) << m.name;
    std::vector<double> theirs = mpg123_decode(path(m.name), path("peer.f32"));
    ASSERT_FALSE(theirs.empty()) << m.name;
    mp3test::Accuracy a = mp3test::compare(samples(d), theirs);
    // All but the last frame, which no successor confirms.
    EXPECT_GE(a.count + 1152 * 2, theirs.size()) << m.name;
    EXPECT_LT(a.rms, kFullRms) << m.name;
    EXPECT_LE(a.max, kMaxError) << m.name;
    std::printf("%-18s %u frames, rms %.2e max %.2e (full scale)\n", m.name, d.frames, a.rms, a.max);
  }
}

TEST_F(PeerStreams, FreeFormatLayer2At44kHzDecodesItsSignal) {
  // The same signal at 200 kbit/s free format and at 192 kbit/s: the two
  // decodes differ by the coding noise only (the signal is at about 0.17).
  Decoded d = mp3test::decode_file(path("l2-free-44k.mp2"));
  ASSERT_GT(d.frames, 50u);
  EXPECT_EQ(d.search_bytes, 0u);
  std::vector<double> fixed = mpg123_decode(path("l2-b2b-44k.mp2"), path("peer.f32"));
  mp3test::Accuracy a = mp3test::compare(samples(d), fixed);
  EXPECT_GT(a.count, 100000u);
  EXPECT_LT(a.rms * 32768, 0.02 * 32768);
}

TEST_F(PeerStreams, AFlippedByteInAProtectedFrameGivesOneSilentUnit) {
  // MPEG-2 Layer III: one granule, one unit per frame. A byte of frame k's
  // side information is flipped: its CRC fails and unit k is silent; unit
  // k + 1 decodes (without frame k's overlap), and from the second unit on
  // the decode is the clean one again once the filter bank's 15 slots of
  // history are the new units' (its first 480 samples carry unit k + 1's).
  std::vector<uint8_t> bytes = mp3test::read_file(path("l3-crc-22k.mp3"));
  Decoded clean = mp3test::decode_bytes(bytes);
  ASSERT_GT(clean.frames, 50u);
  for (size_t u = 10; u < 50; ++u) ASSERT_FALSE(mp3test::silent(clean, u)) << "every CRC checks";
  size_t k = 30;
  bytes[clean.frame_starts[k] + 4 + 2 + 3] ^= 0x5A;  // header, CRC word, then side information
  Decoded d = mp3test::decode_bytes(bytes);
  ASSERT_EQ(d.frames, clean.frames);
  for (int c = 0; c < 2; ++c) {
    EXPECT_TRUE(mp3test::unit_range(d, c, 0, k) == mp3test::unit_range(clean, c, 0, k));
    std::vector<int32_t> a = mp3test::unit_range(clean, c, k + 2, clean.units.size());
    std::vector<int32_t> b = mp3test::unit_range(d, c, k + 2, d.units.size());
    ASSERT_EQ(a.size(), b.size());
    EXPECT_TRUE(std::equal(a.begin() + 480, a.end(), b.begin() + 480));
  }
  EXPECT_TRUE(mp3test::silent(d, k));
  EXPECT_FALSE(mp3test::silent(d, k + 1));
  EXPECT_FALSE(mp3test::silent(d, k + 2));
}

// mpg123's 16-bit output, interleaved; mono files as one channel.
std::vector<int16_t> mpg123_pcm16(const std::string& file, const std::string& out, const char* options) {
  if (!mp3test::run(std::string("mpg123 -q ") + options + " -s '" + file + "' > '" + out + "'")) return {};
  return mp3test::read_pcm16(out);
}

TEST_F(PeerStreams, LameFilesDecodeGaplessToMpg123sSamples) {
  // With the LAME header the Info frame is not played and the encoder's
  // delay and padding are trimmed: exactly the samples of mpg123's gapless
  // decode, which are the input's count, each within one step. Without
  // it every frame is played, the last included, as mpg123 plays them.
  for (const char* name : {"gapless-44k.mp3", "plain-44k.mp3", "gapless-24k.mp3", "plain-24k.mp3"}) {
    SCOPED_TRACE(name);
    Decoded d = mp3test::decode_file(path(name));
    ASSERT_TRUE(d.ok);
    std::vector<int16_t> theirs = mpg123_pcm16(path(name), path("peer.raw"), "");
    ASSERT_FALSE(theirs.empty());
    ASSERT_EQ(d.pcm.size(), theirs.size());
    int worst = 0;
    for (size_t i = 0; i < theirs.size(); ++i) worst = std::max(worst, std::abs(d.pcm[i] - theirs[i]));
    EXPECT_LE(worst, 1);
    if (name[0] == 'g') {
      EXPECT_EQ(d.pcm.size(), 2u * 2 * (name[8] == '4' ? 44100 : 24000));  // the input's 2 s of stereo
    } else {
      EXPECT_EQ(d.pcm.size() / 2, d.units.size() * d.units[0].samples);  // every unit of every frame
    }
  }
}

TEST_F(PeerStreams, AnInfoFrameWithoutLameHeaderIsSkippedAndNothingTrimmed) {
  std::vector<uint8_t> bytes = mp3test::read_file(path("gapless-44k.mp3"));
  Decoded tagged = mp3test::decode_bytes(bytes);
  for (size_t i = 0; i + 4 < bytes.size() && i < 1000; ++i)
    if (!std::memcmp(&bytes[i], "LAME", 4)) std::memcpy(&bytes[i], "XXXX", 4);
  Decoded d = mp3test::decode_bytes(bytes);
  ASSERT_EQ(d.frames, tagged.frames);
  EXPECT_EQ(d.pcm.size() / 2, (d.frames - 1) * 1152u);  // all but the Info frame
  // The gapless decode is this one without its first delay + 529 samples.
  size_t skip = 2 * (576 + kMpaDecoderDelay);
  ASSERT_GT(d.pcm.size(), tagged.pcm.size() + skip);
  EXPECT_TRUE(std::equal(tagged.pcm.begin(), tagged.pcm.end(), d.pcm.begin() + static_cast<long>(skip)));
}

}  // namespace
