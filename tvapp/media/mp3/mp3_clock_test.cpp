// The MP3 playback clock: bytes played turn into sample frames and whole
// seconds at the decoder's sample rate, one second at most per call.
#include "tvapp/media/mp3/mp3_clock.h"

#include <gtest/gtest.h>

#include "tvapp/media/mp3/mpeg_audio.h"

namespace {

constexpr uint32_t kBuffer = 71424;  // a stream buffer: 17,856 sample frames

struct ClockCase {
  uint32_t rate;
  std::vector<uint32_t> calls;  // bytes per call
  int32_t seconds;
  uint32_t frames;
};

TEST(Mp3Clock, BuffersTurnIntoSecondsAndCarriedFrames) {
  // clang-format off
  const ClockCase cases[] = {
      {44100, {kBuffer}, 0, 17856},
      {44100, {kBuffer, kBuffer}, 0, 35712},
      {44100, {kBuffer, kBuffer, kBuffer}, 1, 9468},
      {32000, {kBuffer, kBuffer}, 1, 3712},
      {48000, {kBuffer, kBuffer, kBuffer}, 1, 5568},
      // 100,000 frames in one call: one second, the second one not counted.
      {44100, {400000}, 1, 11800},
      {44100, {3}, 0, 0},  // less than a frame
      {0, {kBuffer, kBuffer, kBuffer, 400000}, 0, 153568},
  };
  // clang-format on
  for (const ClockCase& c : cases) {
    SCOPED_TRACE(testing::Message() << c.rate << " Hz, " << c.calls.size() << " calls");
    MpegAudioContext* decoder = new MpegAudioContext{};
    decoder->header.sample_rate = c.rate;
    mp3_elapsed_clock = {};
    int32_t seconds = -1;
    for (uint32_t bytes : c.calls) seconds = mp3_elapsed_seconds(bytes, decoder);
    EXPECT_EQ(seconds, c.seconds);
    EXPECT_EQ(mp3_elapsed_clock.seconds, c.seconds);
    EXPECT_EQ(mp3_elapsed_clock.frames, c.frames);
    delete decoder;
  }
  mp3_elapsed_clock = {};
}

TEST(Mp3Clock, ThePlayersSecondsAfterASeekCountOn) {
  Mp3ElapsedClock clock{90, 0};  // the player set 90 s after a seek
  EXPECT_EQ(mp3_elapsed_advance(&clock, kBuffer, 44100), 90);
  EXPECT_EQ(mp3_elapsed_advance(&clock, kBuffer, 44100), 90);
  EXPECT_EQ(mp3_elapsed_advance(&clock, kBuffer, 44100), 91);
  // Without a decoder the rate is 0: nothing is added.
  mp3_elapsed_clock = {5, 0};
  EXPECT_EQ(mp3_elapsed_seconds(1000000, nullptr), 5);
  mp3_elapsed_clock = {};
}

}  // namespace
