// Real streams through the decoder host: the ATSC fixture (MPEG-2 720 x 480
// at 29.97 Hz, I and P pictures) and a 23.976 Hz stream with B pictures that
// ffmpeg makes in the test's fixture step, played by the decoder model from
// the PES bytes in its FIFO. What reaches the display list is held against
// ffprobe. Two edge cases of the host's own logic script the decoder's
// registers from the tests' stream reader instead (a parser that has read
// past the next PES header, a speed change before a given picture).
#include <gtest/gtest.h>

#include <string>

#include "hwaccess/hkd/vdc/testing/vdc_testing.h"
#include "platform/testing/golden_files.h"

namespace vdctest {
namespace {

const std::string kAtsc = std::string(VYR_DATA_DIR) + "/ts/atsc-av-psip.ts";
const std::string kFilm = std::string(VYR_FIXTURE_DIR) + "/film-23976.ts";
constexpr uint32_t kAtscPid = 0x31;
constexpr uint32_t kFilmPid = 0x100;

class Streams : public Harness {};

TEST_F(Streams, TheAtscPicturesReachTheDisplayListInDisplayOrderWithTheirPts) {
  Stream stream;
  ASSERT_TRUE(load_stream(kAtsc, kAtscPid, &stream));
  ASSERT_EQ(stream.pictures.size(), 90u);
  // The bytes in the ring are the fixture's payload of the PID.
  const goldens::PesLines golden = goldens::pes_lines(std::string(VYR_DATA_DIR) + "/ts/atsc-av-psip.pes.tsv");
  const goldens::PesLines::Payload* payload = golden.payload(kAtscPid);
  ASSERT_NE(payload, nullptr);
  EXPECT_EQ(stream.pes.size(), payload->bytes);
  EXPECT_EQ(goldens::sha256_of(stream.pes), payload->sha256);
  play_model(stream.pes, 89, 90);
  expect_shown_as_ffprobe(stream, kAtsc, false);
  for (const Shown& s : shown()) {
    EXPECT_EQ(s.pattern, 15) << "a 29.97 Hz frame on two refreshes";
    EXPECT_EQ(s.times, 2);
    EXPECT_EQ(s.fields, 2);
  }
  EXPECT_EQ(hkdtest::tap_count("Skipping this picture"), 0u);
}

TEST_F(Streams, APtsLatchedFromTheNextPesHeaderWaitsForItsOwnPicture) {
  Stream stream;
  ASSERT_TRUE(load_stream(kAtsc, kAtscPid, &stream));
  PlayOptions o;
  o.past_next_pes = true;
  play(stream, o);
  expect_shown_as_ffprobe(stream, kAtsc, true);
}

TEST_F(Streams, TheFilmStreamShowsItsBPicturesInOrderAndAlternatesThreeAndTwoFields) {
  Stream stream;
  ASSERT_TRUE(load_stream(kFilm, kFilmPid, &stream)) << kFilm;
  ASSERT_EQ(stream.pictures[0].regs.sequence >> 4 & 0xFu, 1u) << "frame-rate code 1: 23.976 Hz";
  play_model(stream.pes, stream.pictures.size() - 1, static_cast<uint32_t>(stream.pictures.size()));
  expect_shown_as_ffprobe(stream, kFilm, false);
  const std::vector<Shown> got = shown();
  for (size_t i = 0; i < got.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(got[i].pattern, i % 2 == 0 ? 63 : 15);
    EXPECT_EQ(got[i].times, i % 2 == 0 ? 3 : 2);
    EXPECT_EQ(got[i].fields, got[i].times);
  }
}

TEST_F(Streams, WithTwoFrameBuffersEveryBPictureIsSkipped) {
  Stream stream;
  ASSERT_TRUE(load_stream(kFilm, kFilmPid, &stream));
  size_t b_pictures = 0;
  for (const Picture& p : stream.pictures) b_pictures += p.type == 3;
  ASSERT_GT(b_pictures, 30u);
  play_model(stream.pes, stream.pictures.size() - b_pictures - 1, static_cast<uint32_t>(stream.pictures.size()), 2);
  EXPECT_EQ(hkdtest::tap_count("Skip B frame due to 2-buffer mode"), b_pictures);
  EXPECT_EQ(hkdtest::tap_count("Skip B frame"), b_pictures) << "for no other reason";
  const std::vector<Shown> got = shown();
  ASSERT_EQ(got.size(), stream.pictures.size() - b_pictures - 1) << "all I and P pictures but the last";
  for (const Shown& s : got) EXPECT_NE(stream.pictures[s.decoded - 1].type, 3) << s.decoded;
}

TEST_F(Streams, FastPlayAtSpeedTwoAfterAGroupOfFourPAndTenBKeepsThreeBAndEveryP) {
  Stream stream;
  ASSERT_TRUE(load_stream(kFilm, kFilmPid, &stream));
  // The groups in decode order, from I picture to I picture.
  std::vector<size_t> groups;
  for (size_t k = 0; k < stream.pictures.size(); ++k) {
    if (stream.pictures[k].type == 1) groups.push_back(k);
  }
  ASSERT_GE(groups.size(), 4u);
  const size_t second = groups[1], third = groups[2], fourth = groups[3];
  size_t p = 0, b = 0;
  for (size_t k = second + 1; k < third; ++k) (stream.pictures[k].type == 2 ? p : b)++;
  ASSERT_EQ(p, 4u);
  ASSERT_EQ(b, 10u);
  PlayOptions o;
  o.message_before = static_cast<int>(third);
  o.message = vdc(VDC_SET_SPEED_FAST, 0, 1);  // speed 2
  play(stream, o);
  size_t kept_p = 0, kept_b = 0, group_b = 0, group_p = 0;
  for (size_t k = third + 1; k < fourth; ++k) (stream.pictures[k].type == 2 ? group_p : group_b)++;
  ASSERT_EQ(group_b, 10u);
  for (const Shown& s : shown()) {
    if (s.decoded <= third + 1 || s.decoded > fourth) continue;
    (stream.pictures[s.decoded - 1].type == 2 ? kept_p : kept_b)++;
  }
  EXPECT_EQ(kept_b, 3u) << "drop = 15 - (1 + 15) / 2 = 7 of 10";
  EXPECT_EQ(kept_p, group_p);
  EXPECT_GE(hkdtest::tap_count("for fast play"), 7u);
  EXPECT_EQ(hkdtest::tap_count("Skip P frame"), 0u);
}

}  // namespace
}  // namespace vdctest
