// The music view of the browser on a real medium, on the panel: MP3 files
// made by sox and lame, one tagged by eyeD3 with a cover JPEG of one colour,
// on a FAT32 stick plugged through the host board and scanned by the media
// agent (multimedia_usb_testing.h). OK on the tagged song's row plays it
// through the real MP3 player; the media agent renders its cover and hands
// it to the stream manager, whose photo entry puts it on OV0 under the
// player's picture window: the screenshot shows the cover's colour there and
// the list's row with the playing mark.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "tvapp/TMW/QE/api/tmw_api_media.h"
#include "tvapp/gui/kit/kit_loop.h"
#include "tvapp/gui/multimedia/media_browser.h"
#include "tvapp/gui/multimedia/multimedia_usb_testing.h"
#include "tvapp/gui/multimedia/music_list.h"
#include "tvapp/gui/multimedia/music_player.h"
#include "tvapp/gui/widgets/widgets_testing.h"
#include "tvapp/media/mp3/mp3_player.h"
#include "tvapp/media/mp3/mp3_testing.h"

namespace fs = std::filesystem;

namespace {

using mediatest::ascii;

constexpr uint16_t kDown = 5, kOk = 1;
constexpr uint32_t kCover = 0xC03020;
constexpr uint32_t kPlayingMark = 0x2B373A;

class MusicOnThePanel : public widgettest::WidgetTest<mediatest::BrowserOnAStick> {
 protected:
  void TearDown() override {
    mp3test::call_on_stepped_clock([] { mp3_Stop(); });
    mp3test::call_on_stepped_clock([] { mp3_Close(); });
    widgettest::WidgetTest<mediatest::BrowserOnAStick>::TearDown();
  }
  static bool sh(const std::string& command) { return std::system(command.c_str()) == 0; }
  // A key through the root while the board clock runs (the player's graph waits on it).
  int32_t key_on_clock(uint16_t code) {
    int32_t handled = 0;
    mp3test::call_on_stepped_clock([&] { handled = key(code); });
    return handled;
  }
};

TEST_F(MusicOnThePanel, OkPlaysTheTaggedSongWhoseCoverShowsInThePlayersWindowBesideTheRowsPlayingMark) {
  const fs::path tree = scratch() / "tree";
  fs::create_directories(tree);
  const std::string cd = "cd '" + scratch().string() + "' && ";
  ASSERT_TRUE(sh(cd + "sox -R -q -n -r 44100 -c 2 -b 16 tone.wav synth 4 sine 440 gain -12"));
  ASSERT_TRUE(sh(cd + "lame --quiet -t -b 128 tone.wav a.mp3 && cp a.mp3 b.mp3"));
  ASSERT_TRUE(sh(cd + "convert -size 64x64 xc:'#C03020' cover.jpg"));
  ASSERT_TRUE(sh(cd + "eyeD3 -Q --title Bravo --artist Beta --add-image cover.jpg:FRONT_COVER b.mp3 > /dev/null 2>&1"));
  fs::copy_file(scratch() / "a.mp3", tree / "a.mp3");
  fs::copy_file(scratch() / "b.mp3", tree / "b.mp3");
  const std::string image = guidatatest::fat32_stick((scratch() / "music.img").string(), tree, 40);
  ASSERT_FALSE(HasFailure());
  ASSERT_NE(start(), nullptr);
  MultiMedia::MediaBrowser* b = open(kMediaTypeMusic);
  ASSERT_NE(b, nullptr);
  plug(image);
  ASSERT_EQ(next_event(), 38u) << "the medium inserted";
  uint32_t id = 0;
  while ((id = next_event()) == 46u) {
  }
  ASSERT_EQ(id, 47u) << "the scan done shows the content";
  auto* list = kit_as<MultiMedia::MusicList>(b->Content, MultiMedia::MusicListClass);
  auto* player = kit_as<MultiMedia::MusicPlayer>(b->Player, MultiMedia::MusicPlayerClass);
  ASSERT_NE(list, nullptr);
  ASSERT_NE(player, nullptr);
  ASSERT_EQ(list->ItemCount, 2);
  int32_t row = -1;
  for (int32_t i = 0; i < 2; ++i) {
    if (ascii(MusicList_RowData(list, i)->Name).rfind("Bravo", 0) == 0) row = i;
  }
  ASSERT_GE(row, 0) << "the tagged song's row";
  const int32_t song = MusicList_EntryId(list, row);

  // OK on the tagged song's row plays it through the real player.
  kit_focus(list);
  for (int32_t i = 0; i < row; ++i) key(kDown);
  ASSERT_EQ(list->SelectedSong, song);
  key_on_clock(kOk);
  EXPECT_EQ(player->CurrentSong, song);
  MediaMp3Status s{};
  ASSERT_EQ(TMW_GetMp3PlaybackStatus(&s), 0);
  EXPECT_EQ(s.state, 0u) << "playing";
  EXPECT_EQ(s.track_id, song);
  EXPECT_FALSE(kit_view_shown(player->Placeholder)) << "the song has a picture";
  for (int32_t i = 0; i < 2; ++i) {
    EXPECT_EQ(MusicList_RowData(list, i)->Flag, i == row ? 1 : 0) << "the playing mark of row " << i;
  }

  // The cover through the stream manager's photo entry onto OV0, inside the player's picture window.
  const HWL_RECT d = mediatest::video_destination();
  ASSERT_GT(d.width, 0u) << "the cover handed to the stream manager";
  mediatest::video_fields(4);
  key(kDown);  // the focus frame off the playing row
  const std::vector<uint32_t> shot = shoot("cover.png");
  const KitRect window = kit_view_screen(player->Placeholder);
  const uint32_t want = mediatest::panel_colour_of_jpeg(kCover);
  const int32_t cx = (window.x1 + window.x2) / 2, cy = (window.y1 + window.y2) / 2;
  for (auto [x, y] : {std::pair{cx, cy}, {window.x1 + 20, window.y1 + 20}, {window.x2 - 20, window.y2 - 20}}) {
    EXPECT_TRUE(widgettest::near(at(shot, x, y), want, 8))
        << "(" << x << ", " << y << ") " << std::hex << at(shot, x, y) << ", the cover " << want;
  }
  // Around the window the player's background covers the video plane.
  EXPECT_FALSE(widgettest::near(at(shot, window.x1 - 30, cy), want, 40)) << "left of the window";
  // The playing row's right end, clear of its texts: the playing mark.
  auto right_end = [&](int32_t i) {
    const Forms::Ctrl* r = kit_list_row(list, i);
    return at(shot, list->bounds.x1 + r->bounds.x2 - 8, list->bounds.y1 + (r->bounds.y1 + r->bounds.y2) / 2);
  };
  EXPECT_EQ(right_end(row), kPlayingMark) << "the playing mark";
  EXPECT_NE(right_end(1 - row), kPlayingMark) << "the other row, not playing";
}

}  // namespace
