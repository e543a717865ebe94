// The music view of the browser on a real medium, on the panel: MP3 files
// made by sox and lame, one tagged by eyeD3 with a cover JPEG of one colour,
// on a FAT32 stick plugged through the host board and scanned by the media
// agent (multimedia_usb_testing.h). OK on the tagged song's row plays it
// through the real MP3 player; the media agent renders its cover and hands
// it to the stream manager, whose photo entry puts it on OV0 under the
// player's picture window: the screenshot shows the cover's colour there and
// the list's row with the playing mark. A song played to its end on the
// real stack: the player's end event goes through the middleware's event
// service and the GUI's bridge to the main screen and the browser, and with
// a gap of 2 s the next song starts 2000 ms of the board clock later.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "platform/clock/clock.h"
#include "platform/testing/wait.h"
#include "tvapp/TMW/QE/api/tmw_api_media.h"
#include "tvapp/chiplib/transport/si/hwl_si.h"
#include "tvapp/gui/app/gui_bridge.h"
#include "tvapp/gui/app/gui_keys.h"
#include "tvapp/gui/data/gui_data_testing.h"
#include "tvapp/gui/kit/kit_loop.h"
#include "tvapp/gui/multimedia/media_browser.h"
#include "tvapp/gui/multimedia/media_settings.h"
#include "tvapp/gui/multimedia/multimedia_usb_testing.h"
#include "tvapp/gui/multimedia/music_list.h"
#include "tvapp/gui/multimedia/music_player.h"
#include "tvapp/gui/widgets/base/widgets_testing.h"
#include "tvapp/media/mp3/mp3_player.h"
#include "tvapp/media/mp3/mp3_testing.h"

using MultiMedia::MediaSettingsClass;

namespace fs = std::filesystem;

namespace {

using mediatest::ascii;

constexpr uint32_t kCover = 0xC03020;
constexpr uint32_t kPlayingMark = 0x2B373A;
constexpr uint32_t kMusicSourceType = 8;

class MusicOnThePanel : public widgettest::WidgetTest<mediatest::BrowserOnAStick> {
 protected:
  void TearDown() override {
    if (si_) HwlSi_Close(si_);
    si_ = nullptr;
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
  // Two songs of `seconds` made by sox and lame, one tagged by eyeD3 with a cover of kCover, on a stick plugged and
  // scanned; the browser's music view showing them (null on a failure).
  MultiMedia::MediaBrowser* music_on_a_stick(int seconds, const std::string& settings = "[SetupStep]=<9>\n") {
    const fs::path tree = scratch() / "tree";
    fs::create_directories(tree);
    const std::string cd = "cd '" + scratch().string() + "' && ";
    EXPECT_TRUE(
        sh(cd + "sox -R -q -n -r 44100 -c 2 -b 16 tone.wav synth " + std::to_string(seconds) + " sine 440 gain -12"));
    EXPECT_TRUE(sh(cd + "lame --quiet -t -b 128 tone.wav a.mp3 && cp a.mp3 b.mp3"));
    EXPECT_TRUE(sh(cd + "convert -size 64x64 xc:'#C03020' cover.jpg"));
    EXPECT_TRUE(
        sh(cd + "eyeD3 -Q --title Bravo --artist Beta --add-image cover.jpg:FRONT_COVER b.mp3 > /dev/null 2>&1"));
    fs::copy_file(scratch() / "a.mp3", tree / "a.mp3");
    fs::copy_file(scratch() / "b.mp3", tree / "b.mp3");
    const std::string image = guidatatest::fat32_stick((scratch() / "music.img").string(), tree, 40);
    if (HasFailure() || !start(settings)) return nullptr;
    // The main window on the music source, as choosing it in the source list leaves it.
    const auto& types = guidatatest::g_mw.source_types;
    const auto music = std::find(types.begin(), types.end(), kMusicSourceType);
    EXPECT_NE(music, types.end());
    guidatatest::g_mw.source[0] = static_cast<int32_t>(music - types.begin());
    MultiMedia::MediaBrowser* b = open(kMediaTypeMusic);
    if (!b) return nullptr;
    plug(image);
    // The scan's end reorders the list, which stops the player: its stop waits on the board clock.
    EXPECT_EQ(deliver_queued(nullptr, true), 38u) << "the medium inserted";
    uint32_t id = 0;
    while ((id = deliver_queued(nullptr, true)) == 46u) {
    }
    EXPECT_EQ(id, 47u) << "the scan done shows the content";
    return HasFailure() ? nullptr : b;
  }
  // The board clock moved on 10 ms, then the feeder's refill of what the chip took.
  void step_10ms() {
    pc::advance(10000000);
    int32_t before = -1;
    for (int i = 0, still = 0; si_ && i < 400 && still < 40; ++i) {
      uint32_t index = 0;
      int32_t completed = 0;
      if (HwlSi_GetStreamingStatus(si_, &index, &completed) != 0 || completed == 0) break;
      still = completed == before ? still + 1 : 0;
      before = completed;
      std::this_thread::sleep_for(std::chrono::microseconds(500));
    }
  }
  // A message the bridge queued (with `wait`, waiting for one within the wait bound), handed to the GUI's dispatcher as
  // the GUI loop does (the board clock running meanwhile: the player's entries wait on it), then a pass: its event id,
  // 0 when none came.
  uint32_t deliver_queued(std::vector<uint32_t>* words = nullptr, bool wait = false) {
    GuiMessage* m = nullptr;
    const auto take = [&] {
      if (gui_take_event(&m, 0) != 0) m = nullptr;
      return m != nullptr;
    };
    if (wait) {
      vyrtest::wait_until(take, "a message the bridge queued");
    } else {
      take();
    }
    if (!m) return 0;
    const uint32_t id = m->event;
    if (words) {
      words->assign(m->size / 4, 0);
      if (m->size >= 4) std::memcpy(words->data(), m->params, words->size() * 4);
    }
    mp3test::call_on_stepped_clock([&] {
      out_ = guitest::printed([&] {
        ew_tmwEventCallback(m->cookie, m->event, m->size, m->params);
        gui_message_free(m);
        kit_pass();
      });
    });
    return id;
  }
  // The row of the song whose caption begins with `title`, -1 when none.
  static int32_t row_of(MultiMedia::MusicList* list, const std::string& title) {
    for (int32_t i = 0; i < list->ItemCount; ++i) {
      if (ascii(list->RowData(i)->Name).rfind(title, 0) == 0) return i;
    }
    return -1;
  }

  HWL_HANDLE si_ = nullptr;
};

TEST_F(MusicOnThePanel, OkPlaysTheTaggedSongWhoseCoverShowsInThePlayersWindowBesideTheRowsPlayingMark) {
  MultiMedia::MediaBrowser* b = music_on_a_stick(4);
  ASSERT_NE(b, nullptr);
  auto* list = kit_as<MultiMedia::MusicList>(b->Content, MultiMedia::MusicListClass);
  auto* player = kit_as<MultiMedia::MusicPlayer>(b->Player, MultiMedia::MusicPlayerClass);
  ASSERT_NE(list, nullptr);
  ASSERT_NE(player, nullptr);
  ASSERT_EQ(list->ItemCount, 2);
  const int32_t row = row_of(list, "Bravo");
  ASSERT_GE(row, 0) << "the tagged song's row";
  const int32_t song = list->EntryId(row);

  // OK on the tagged song's row plays it through the real player.
  kit_focus(list);
  for (int32_t i = 0; i < row; ++i) key(kKeyDown);
  ASSERT_EQ(list->SelectedSong, song);
  key_on_clock(kKeyEnter);
  EXPECT_EQ(player->CurrentSong, song);
  MediaMp3Status s{};
  ASSERT_EQ(TMW_GetMp3PlaybackStatus(&s), 0);
  EXPECT_EQ(s.state, 0u) << "playing";
  EXPECT_EQ(s.track_id, song);
  EXPECT_FALSE(kit_view_shown(player->Placeholder)) << "the song has a picture";
  for (int32_t i = 0; i < 2; ++i) {
    EXPECT_EQ(list->RowData(i)->Flag, i == row ? 1 : 0) << "the playing mark of row " << i;
  }

  // The cover through the stream manager's photo entry onto OV0, inside the player's picture window.
  const HWL_RECT d = mediatest::video_destination();
  ASSERT_GT(d.width, 0u) << "the cover handed to the stream manager";
  mediatest::video_fields(4);
  key(kKeyDown);  // the focus frame off the playing row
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

// The first row's song (one second) played to its end through the real player; its end event reaches the player,
// which stops and, with the gap of 2 s, starts the next song 2000 ms after the end was handled, not a millisecond
// sooner.
TEST_F(MusicOnThePanel, ASongPlayedToItsEndStartsTheNextTwoSecondsLaterWithAGapOfTwo) {
  MultiMedia::MediaBrowser* b =
      music_on_a_stick(1, "[SetupStep]=<9>\n[MusicGap]=<2>\n[MusicRepeat]=<0>\n[MusicShuffle]=<false>\n");
  ASSERT_NE(b, nullptr);
  auto* list = kit_as<MultiMedia::MusicList>(b->Content, MultiMedia::MusicListClass);
  auto* player = kit_as<MultiMedia::MusicPlayer>(b->Player, MultiMedia::MusicPlayerClass);
  ASSERT_NE(list, nullptr);
  ASSERT_NE(player, nullptr);
  ASSERT_EQ(list->ItemCount, 2);
  ASSERT_EQ(MediaSettingsClass::GetMusicGap(MediaSettingsClass::Get()), 2);
  ASSERT_EQ(MediaSettingsClass::GetMusicShuffle(MediaSettingsClass::Get()), 0) << "the list's order";
  const int32_t first = list->EntryId(0), second = list->EntryId(1);
  kit_focus(list);
  key_on_clock(kKeyEnter);
  ASSERT_EQ(player->CurrentSong, first);
  uint32_t exists = 0;
  ASSERT_EQ(HwlSi_Open(&si_, context_, MP3_SI_RING, HWL_MODE_SHARED, &exists, HWL_SI_BUFFER_READ), 0);

  // Played on until the end event comes through the bridge (within 10 s of the board clock).
  std::vector<uint32_t> words;
  uint32_t id = 0;
  uint64_t handled_from = 0, handled_to = 0;
  for (int ms = 0; ms < 10000 && id != 53u; ms += 10) {
    step_10ms();
    kit_pass();
    handled_from = pc::now_ns();
    id = deliver_queued(&words);
    handled_to = pc::now_ns();
  }
  ASSERT_EQ(id, 53u) << "the song's end (MP3_PLAYBACK_DONE) reached the GUI";
  ASSERT_EQ(words.size(), 1u);
  EXPECT_EQ(static_cast<int32_t>(words[0]), first) << "the ended song";
  EXPECT_EQ(player->FinishedSong, first);
  MediaMp3Status s{};
  ASSERT_EQ(TMW_GetMp3PlaybackStatus(&s), 0);
  EXPECT_NE(s.state, 0u) << "stopped in the gap";
  ASSERT_TRUE(player->GapTimer->enabled) << "the gap counts";
  const uint64_t due = player->GapTimer->due_ns;
  EXPECT_GE(due, handled_from + 2000 * kittest::kMs);
  EXPECT_LE(due, handled_to + 2000 * kittest::kMs) << "2000 ms from the end's handling";

  // A millisecond before the gap ends nothing plays; at its end the next song does.
  pc::advance(due - kittest::kMs - pc::now_ns());
  kit_pass();
  ASSERT_EQ(TMW_GetMp3PlaybackStatus(&s), 0);
  EXPECT_NE(s.state, 0u) << "still in the gap";
  EXPECT_EQ(player->CurrentSong, first);
  // The clock reaches the gap's end before the GUI's pass looks at its timers (a pass begun while the clock still
  // stood a millisecond short would find the timer not yet due); the pass then runs on a stepped clock, as the
  // next song's start waits on the board clock.
  pc::advance(kittest::kMs);
  mp3test::call_on_stepped_clock([&] { kit_pass(); });
  ASSERT_LE(due, pc::now_ns());
  EXPECT_EQ(player->CurrentSong, second) << "the next song after the gap";
  ASSERT_EQ(TMW_GetMp3PlaybackStatus(&s), 0);
  EXPECT_EQ(s.state, 0u) << "playing";
  EXPECT_EQ(s.track_id, second);
  EXPECT_EQ(list->RowData(1)->Flag, 1) << "the playing mark moved on";
  EXPECT_EQ(list->RowData(0)->Flag, 0);
}

}  // namespace
