// The media player agent over the player's empty steps and the real tag
// reader: playing a known and an unknown file, the status translation, and
// the tag of a conformance stream under the board root.
#include "tvapp/TMW/QE/agents/agent_media.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "platform/board/board_testing.h"
#include "tvapp/TMW/QE/testing/qe_testing.h"
#include "tvapp/media/mp3/mp3_player.h"

namespace {

using qetest::last_words;

// Canned answers and recorded calls are shared by the whole program, so they are cleared on both
// sides of each test and none leaks into the next.
class MediaAgent : public ::testing::Test {
 protected:
  void SetUp() override { steps::clear(); }
  void TearDown() override { steps::clear(); }
};

TEST_F(MediaAgent, PlayingLooksTheFileUpFirst) {
  EXPECT_EQ(media_agent_init(0x000E), 0);
  // Used up by the first look-up, so the second one further down succeeds without a reset.
  steps::answer_once("ddm_agent_get_mp3_info", 94);
  EXPECT_EQ(media_agent_mp3_play(4000, 0), 94) << "not in the media database";
  EXPECT_EQ(steps::count("mp3_Play"), 0u);

  DdmMp3Record found{};
  found.id = 12;
  found.size = 123456;
  // Argument 1, counted from 0, is the record that the agent passes to be filled.
  steps::output("ddm_agent_get_mp3_info", 1, &found, sizeof found);
  steps::answer("mp3_Play", 5);
  EXPECT_EQ(media_agent_mp3_play(12, 30), 5);
  // The recorded words are the call's three arguments in order: id, address of the record, start.
  const std::vector<uint32_t> play = last_words("mp3_Play");
  ASSERT_EQ(play.size(), 3u);
  EXPECT_EQ(play[0], 12u);
  // Only the address can be checked: the record was a local of media_agent_mp3_play and is gone by
  // now.
  EXPECT_NE(play[1], 0u) << "the record the database filled";
  EXPECT_EQ(play[2], 30u);
}

TEST_F(MediaAgent, ThePlayersStatesAsTheApiCountsThem) {
  struct Case {
    uint32_t player, api;
  };
  // Besides the two states that are translated, 0, 3 and 77 show that any other value comes out as
  // 2.
  for (const Case& c : {Case{0, 2}, Case{1, 1}, Case{2, 0}, Case{3, 2}, Case{77, 2}}) {
    SCOPED_TRACE(c.player);
    // Three different numbers after the state, so that two swapped fields would show.
    const Mp3PlaybackStatus player{c.player, 12, 95, 215};
    steps::output("mp3_GetStatus", 0, &player, sizeof player);
    MediaMp3Status status{};
    EXPECT_EQ(media_agent_mp3_get_status(&status), 0);
    EXPECT_EQ(status.state, c.api);
    EXPECT_EQ(status.track_id, 12);
    EXPECT_EQ(status.elapsed, 95u);
    EXPECT_EQ(status.duration, 215u);
  }
  steps::answer("mp3_GetStatus", 5);
  MediaMp3Status status{};
  EXPECT_EQ(media_agent_mp3_get_status(&status), 5) << "the player's result";
  // The agent's own null check answers 14; the player's canned 5 would show if it were asked
  // first.
  EXPECT_EQ(media_agent_mp3_get_status(nullptr), 14);
}

TEST_F(MediaAgent, TheControlsAreThePlayers) {
  steps::answer("mp3_Pause", 5);
  EXPECT_EQ(media_agent_mp3_pause(), 5);
  EXPECT_EQ(media_agent_mp3_resume(), 0);
  EXPECT_EQ(media_agent_mp3_stop(), 0);
  EXPECT_EQ(media_agent_mp3_close(), 0);
  steps::answer("mp3_IsPlaying", 1);
  EXPECT_EQ(media_agent_mp3_is_playing(), 1);
  steps::answer("mp3_StopAll", 5);
  EXPECT_EQ(media_agent_mp3_stop_all(), 0) << "always 0";
  // The complete list in order: each control makes exactly one player call and nothing besides.
  EXPECT_EQ(qetest::recorded(), (std::vector<std::string>{"mp3_Pause", "mp3_Resume", "mp3_Stop", "mp3_Close",
                                                          "mp3_IsPlaying", "mp3_StopAll"}));
}

// The board fixture supplies the root under which host() places a board path such as /mnt/usb.
class MediaAgentTag : public boardtest::Board {};

TEST_F(MediaAgentTag, TheTagComesFromTheTagReader) {
  const std::string song = "/mnt/usb/song.mp3";
  std::filesystem::create_directories(host("/mnt/usb"));
  std::filesystem::copy_file(std::string(VYR_DATA_DIR) + "/mpeg-audio/vectors/l3-nonstandard-id3v2.bit", host(song));
  // A writable copy, as the record takes a non-const pointer; it has to outlive the call that
  // reads the file.
  std::string path = song;
  Mp3TrackInfo record{};
  record.path = path.data();
  record.size = static_cast<uint32_t>(std::filesystem::file_size(host(song)));
  uint16_t rate = 1;
  // The tag fields are filled although the result is 0, so 0 does not mean that the record is
  // empty.
  EXPECT_EQ(media_agent_mp3_get_tag(&record, &rate), 0) << "a single frame confirms nothing";
  EXPECT_STREQ(record.title, "test title");
  EXPECT_EQ(record.audio_start, 1856u);
  // A null record gives the tag reader's 0, not the 14 that the status call answers.
  EXPECT_EQ(media_agent_mp3_get_tag(nullptr, &rate), 0);
}

}  // namespace
