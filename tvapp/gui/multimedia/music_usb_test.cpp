// The music list and player on a real medium: MP3 files made by sox and
// lame, tagged by eyeD3 (one untagged), on a FAT32 stick mounted by board
// control's USB mass storage and scanned into the media database (the data
// layer's stick fixture); the list's rows come from the real middleware
// entries, OK on a row plays the song through the real media agent and MP3
// player, whose PCM the chip's audio path emits on S/PDIF; the player's poll
// shows the elapsed time and progress of the stepped board clock. The PCM
// heard is the decoder's own output of the file (decoded offline), and
// written as WAV it reads back as 44.1 kHz stereo.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <atomic>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "platform/chip/models/audio/audio_model.h"
#include "platform/clock/clock.h"
#include "tvapp/TMW/AVSM/AVSM.h"
#include "tvapp/TMW/AVSM/avsm_ops.h"
#include "tvapp/TMW/QE/api/tmw_api_media.h"
#include "tvapp/chiplib/fw/hwl_context.h"
#include "tvapp/chiplib/transport/si/hwl_si.h"
#include "tvapp/gui/app/gui_events.h"
#include "tvapp/gui/data/media_usb_testing.h"
#include "tvapp/gui/kit/kit_loop.h"
#include "tvapp/gui/multimedia/music_list.h"
#include "tvapp/gui/multimedia/multimedia_testing.h"
#include "tvapp/gui/multimedia/music_player.h"
#include "tvapp/media/mp3/mp3_player.h"
#include "tvapp/media/mp3/mp3_testing.h"

using MultiMedia::MusicList;
using MultiMedia::MusicPlayer;

namespace fs = std::filesystem;

namespace {

std::mutex g_sink_lock;
std::vector<uint8_t> g_heard;
void sink(chip::audio::Output, const uint32_t* frames, uint32_t count, uint32_t, void*) {
  std::lock_guard<std::mutex> g(g_sink_lock);
  const auto* b = reinterpret_cast<const uint8_t*>(frames);
  g_heard.insert(g_heard.end(), b, b + 4 * count);
}

using mediatest::ascii;

class MusicOnAStick : public guidatatest::MediaStick {
 protected:
  void SetUp() override {
    MediaStick::SetUp();
    if (HasFatalFailure()) return;
    {
      std::lock_guard<std::mutex> g(g_sink_lock);
      g_heard.clear();
    }
    chip::audio::set_output_sink(chip::audio::Output::kSpdif1, sink, nullptr);
    int32_t r = -1;
    call([&] { r = Hwl_Open(0, &chip_); });
    ASSERT_EQ(r, 0);
    call([&] { r = AVSM_InitMemory(1); });
    ASSERT_EQ(r, 0);
  }
  void TearDown() override {
    if (si_) HwlSi_Close(si_);
    call([] { mp3_Stop(); });
    call([] { mp3_Close(); });
    if (chip_) HwlClose(chip_);
    AVSM_ReleaseMemory();
    chip::audio::set_output_sink(chip::audio::Output::kSpdif1, nullptr, nullptr);
    MediaStick::TearDown();
  }
  // Runs f (which may sleep on the board clock) while the clock moves on in 1 ms steps.
  static void call(const std::function<void()>& f) { mp3test::call_on_stepped_clock(f); }
  // The clock moved on by `ms` in 10 ms steps, each followed by the feeder's refill of what the chip took.
  void run_for(uint32_t ms) {
    for (uint32_t t = 0; t < ms; t += 10) {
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
  }
  static bool sh(const std::string& command) { return std::system(command.c_str()) == 0; }

  HwlProcessContext* chip_ = nullptr;
  HWL_HANDLE si_ = nullptr;
};

TEST_F(MusicOnAStick, RowsFromTheMediumAndOkPlaysTheSongThroughTheRealPlayerWhileThePollFollowsTheClock) {
  const fs::path tree = dir_ / "tree";
  fs::create_directories(tree);
  const std::string cd = "cd '" + dir_.string() + "' && ";
  ASSERT_TRUE(sh(cd + "sox -R -q -n -r 44100 -c 2 -b 16 tone.wav synth 6 sine 300-3000 gain -12"));
  ASSERT_TRUE(sh(cd + "lame --quiet -t -b 128 tone.wav one.mp3 && cp one.mp3 two.mp3 && cp one.mp3 three.mp3"));
  ASSERT_TRUE(sh(cd + "convert -size 64x64 xc:'#C03020' cover.jpg"));
  ASSERT_TRUE(sh(cd + "eyeD3 -Q --title One --artist Alpha --album First --add-image cover.jpg:FRONT_COVER one.mp3 "
                      "> /dev/null 2>&1"));
  ASSERT_TRUE(sh(cd + "eyeD3 -Q --artist Beta three.mp3 > /dev/null 2>&1"));
  fs::copy_file(dir_ / "one.mp3", tree / "one.mp3");
  fs::copy_file(dir_ / "two.mp3", tree / "two.mp3");
  fs::copy_file(dir_ / "three.mp3", tree / "three.mp3");
  mount_and_scan(stick("music.img", tree, 40), DDM_SCAN_MP3S);
  if (HasFatalFailure()) return;

  // The list and the player as the browser binds them, on a group of the test's.
  auto* owner = static_cast<Core::Group*>(kit_new(&Core::GroupClass, nullptr));
  ASSERT_EQ(kit_add_root(owner), 0);
  auto* list = static_cast<MultiMedia::MusicList*>(kit_new(&MultiMedia::MusicListClass, owner));
  auto* player = static_cast<MultiMedia::MusicPlayer*>(kit_new(&MultiMedia::MusicPlayerClass, owner));
  ASSERT_TRUE(list && player);
  kit_group_add(owner, list);
  kit_group_add(owner, player);
  player->SetSelectionRef({list, MusicList::GetSelectedSong, MultiMedia::MusicList::SetSelectedSong});
  list->SetCurrentSongRef({player, MusicPlayer::GetCurrentSong, MultiMedia::MusicPlayer::SetCurrentSong});
  list->PlaySlot = kit_slot(player, MusicPlayer::PlaySelected);
  list->Reload();
  ASSERT_EQ(list->ItemCount, 3);
  std::vector<std::string> captions;
  for (int32_t i = 0; i < 3; ++i) {
    Structures::FileData* d = list->RowData(i);
    ASSERT_NE(d, nullptr);
    captions.push_back(ascii(d->Name));
    EXPECT_EQ(d->Checked, 1);
  }
  std::sort(captions.begin(), captions.end());
  EXPECT_EQ(captions[0], "One\nAlpha\nFirst") << "eyeD3's tags";
  // Without a title (no tag, or a tag without one) the tag reader names the song after its file.
  EXPECT_EQ(captions[1], "three\nBeta\n");
  EXPECT_EQ(captions[2], "two\n\n");

  // The tagged song chosen and played.
  int32_t one = -1;
  for (int32_t i = 0; i < 3; ++i) {
    if (ascii(list->RowData(i)->Name).rfind("One", 0) == 0) one = list->EntryId(i);
  }
  ASSERT_GE(one, 0);
  // The middleware finds eyeD3's cover picture in the tagged song and none in the others.
  int32_t rendered = -1, none = -1;
  call([&] { rendered = TMW_RenderMp3Picture(one, 11, 724, 120, 120); });
  call([&] { none = TMW_RenderMp3Picture(list->EntryId(one == list->EntryId(0) ? 1 : 0), 11, 724, 120, 120); });
  EXPECT_EQ(rendered, 0);
  EXPECT_EQ(none, TMW_NO_TAG_PICTURE);
  list->SelectedSong = one;
  call([&] { MusicPlayer::PlaySelected(player, list); });
  uint32_t exists = 0;
  ASSERT_EQ(HwlSi_Open(&si_, chip_, MP3_SI_RING, HWL_MODE_SHARED, &exists, HWL_SI_BUFFER_READ), 0);
  EXPECT_EQ(player->CurrentSong, one);
  for (int32_t i = 0; i < 3; ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(list->RowData(i)->Flag, list->EntryId(i) == one ? 1 : 0) << "the playing mark";
  }
  run_for(2500);
  uint32_t active = 0;
  ASSERT_EQ(HwlSi_IsActive(si_, &active), 0);
  EXPECT_EQ(active, 1u) << "stream interface 80 streams the PCM ring";
  MediaMp3Status s{};
  ASSERT_EQ(TMW_GetMp3PlaybackStatus(&s), 0);
  EXPECT_EQ(s.state, 0u) << "playing";
  EXPECT_EQ(s.track_id, one);
  EXPECT_GE(s.elapsed, 1u);
  MusicPlayer::PollStatus(player, player);
  EXPECT_EQ(ascii(player->UpperText->String), "Alpha");
  EXPECT_EQ(ascii(player->LowerText->String), "One");
  EXPECT_EQ(ascii(player->ElapsedText->String), ascii(MusicPlayer::TimeText(static_cast<int32_t>(s.elapsed))));
  EXPECT_EQ(ascii(player->RemainingText->String),
            "-" + ascii(MusicPlayer::TimeText(static_cast<int32_t>(s.duration - s.elapsed))));
  EXPECT_EQ(player->Progress->Value, static_cast<int32_t>(s.elapsed * 100 / s.duration));
  EXPECT_GT(player->Progress->Value, 0);

  // What S/PDIF emitted is the decoder's output of the file, from the song's first sound on.
  std::vector<uint8_t> heard;
  {
    std::lock_guard<std::mutex> g(g_sink_lock);
    heard = g_heard;
  }
  const mp3test::Decoded decoded = mp3test::decode_file((dir_ / "one.mp3").string());
  ASSERT_TRUE(decoded.ok);
  const std::vector<int16_t>& reference = decoded.pcm;
  ASSERT_GT(reference.size(), 44100u);
  std::vector<uint8_t> ref(reference.size() * 2);
  std::memcpy(ref.data(), reference.data(), ref.size());
  // The first non-silent frame of the reference, found in what was heard.
  size_t first = 0;
  while (first + 4 <= ref.size() && !(ref[first] | ref[first + 1] | ref[first + 2] | ref[first + 3])) first += 4;
  const std::vector<uint8_t> probe(ref.begin() + static_cast<long>(first),
                                   ref.begin() + static_cast<long>(first) + 256);
  const auto at = std::search(heard.begin(), heard.end(), probe.begin(), probe.end());
  ASSERT_NE(at, heard.end()) << "the song's sound on S/PDIF (" << heard.size() << " bytes heard)";
  const size_t n = std::min<size_t>(44100 * 4, static_cast<size_t>(heard.end() - at));
  EXPECT_GE(n, 44100u * 4) << "a second of sound";
  EXPECT_TRUE(std::equal(at, at + static_cast<long>(n), ref.begin() + static_cast<long>(first)));
  // Written as WAV, it is a second and more of 44.1 kHz stereo that sox reads back.
  mp3test::write_file((dir_ / "heard.raw").string(), std::vector<uint8_t>(at, heard.end()));
  ASSERT_TRUE(sh(cd + "sox -t raw -r 44100 -e signed -b 16 -c 2 heard.raw heard.wav"));
  auto soxi = [&](const char* option) {
    std::string out;
    if (FILE* f = popen((cd + "soxi " + option + " heard.wav").c_str(), "r")) {
      char b[128];
      while (size_t k = std::fread(b, 1, sizeof b, f)) out.append(b, k);
      pclose(f);
    }
    return out;
  };
  EXPECT_EQ(soxi("-r"), "44100\n");
  EXPECT_EQ(soxi("-c"), "2\n");
  EXPECT_GE(std::atof(soxi("-D").c_str()), 1.0);
  kit_remove_root(owner);
}

uint8_t g_shuffle = 1;
uint8_t shuffle_on(XObject*) { return g_shuffle; }

TEST_F(MusicOnAStick, WithShuffleOnOkPlaysTheFocusedSongAndTheStripNamesIt) {
  // Five untagged songs, each named after its file.
  const fs::path tree = dir_ / "shuffle-tree";
  fs::create_directories(tree);
  const std::string cd = "cd '" + dir_.string() + "' && ";
  ASSERT_TRUE(sh(cd + "sox -R -q -n -r 44100 -c 2 -b 16 tone.wav synth 3 sine 300-3000 gain -12"));
  ASSERT_TRUE(sh(cd + "lame --quiet -t -b 128 tone.wav song.mp3"));
  for (int i = 1; i <= 5; ++i) fs::copy_file(dir_ / "song.mp3", tree / ("s" + std::to_string(i) + ".mp3"));
  mount_and_scan(stick("shuffle.img", tree, 40), DDM_SCAN_MP3S);
  if (HasFatalFailure()) return;

  auto* owner = static_cast<Core::Group*>(kit_new(&Core::GroupClass, nullptr));
  ASSERT_EQ(kit_add_root(owner), 0);
  auto* list = static_cast<MultiMedia::MusicList*>(kit_new(&MultiMedia::MusicListClass, owner));
  auto* player = static_cast<MultiMedia::MusicPlayer*>(kit_new(&MultiMedia::MusicPlayerClass, owner));
  ASSERT_TRUE(list && player);
  kit_group_add(owner, list);
  kit_group_add(owner, player);
  player->SetSelectionRef({list, MusicList::GetSelectedSong, MultiMedia::MusicList::SetSelectedSong});
  list->SetCurrentSongRef({player, MusicPlayer::GetCurrentSong, MultiMedia::MusicPlayer::SetCurrentSong});
  g_shuffle = 1;
  player->SetShuffleRef({owner, shuffle_on, nullptr});
  list->PlaySlot = kit_slot(player, MusicPlayer::PlaySelected);
  list->Reload();
  call([] { kit_pass(); });
  ASSERT_EQ(list->ItemCount, 5);
  std::vector<std::string> shown;
  for (int32_t i = 0; i < 5; ++i) shown.push_back(ascii(list->RowData(i)->Name));

  // OK on the third row, then on the fifth and the first: each plays the
  // song the row shows, though every choice reshuffles the play order.
  for (int32_t row : {2, 4, 0}) {
    SCOPED_TRACE(row);
    const int32_t id = list->EntryId(row);
    ASSERT_GE(id, 0);
    auto* item = kit_as<SkinBin::FileItem>(kit_list_row(list, row - list->TopItem), SkinBin::FileItemClass);
    if (item) {
      call([&] { MusicList::OnItemActivated(list, item); });
    } else {
      list->SelectedSong = id;
      call([&] { MusicPlayer::PlaySelected(player, list); });
    }
    MediaMp3Status s{};
    ASSERT_EQ(TMW_GetMp3PlaybackStatus(&s), 0);
    EXPECT_EQ(s.track_id, id) << "the middleware plays the focused row's song";
    EXPECT_EQ(player->CurrentSong, id);
    MusicPlayer::PollStatus(player, player);
    const std::string title = shown[static_cast<size_t>(row)].substr(0, shown[static_cast<size_t>(row)].find('\n'));
    EXPECT_EQ(ascii(player->UpperText->String), title) << "the strip names the song that plays";
    for (int32_t i = 0; i < 5; ++i) {
      EXPECT_EQ(ascii(list->RowData(i)->Name), shown[static_cast<size_t>(i)]) << "the rows stay";
      EXPECT_EQ(list->RowData(i)->Flag, i == row ? 1 : 0) << "the playing mark, row " << i;
    }
  }
  kit_remove_root(owner);
}

TEST_F(MusicOnAStick, UnderShuffleAPassPlaysEverySongOnceFromTheChosenOneOrTheFirst) {
  // Eight untagged songs of a second each.
  const fs::path tree = dir_ / "pass-tree";
  fs::create_directories(tree);
  const std::string cd = "cd '" + dir_.string() + "' && ";
  ASSERT_TRUE(sh(cd + "sox -R -q -n -r 44100 -c 2 -b 16 tone.wav synth 1 sine 440 gain -12"));
  ASSERT_TRUE(sh(cd + "lame --quiet -t -b 128 tone.wav song.mp3"));
  for (int i = 1; i <= 8; ++i) fs::copy_file(dir_ / "song.mp3", tree / ("p" + std::to_string(i) + ".mp3"));
  mount_and_scan(stick("pass.img", tree, 40), DDM_SCAN_MP3S);
  if (HasFatalFailure()) return;

  auto* owner = static_cast<Core::Group*>(kit_new(&Core::GroupClass, nullptr));
  ASSERT_EQ(kit_add_root(owner), 0);
  auto* list = static_cast<MultiMedia::MusicList*>(kit_new(&MultiMedia::MusicListClass, owner));
  auto* player = static_cast<MultiMedia::MusicPlayer*>(kit_new(&MultiMedia::MusicPlayerClass, owner));
  ASSERT_TRUE(list && player);
  kit_group_add(owner, list);
  kit_group_add(owner, player);
  player->SetSelectionRef({list, MusicList::GetSelectedSong, MultiMedia::MusicList::SetSelectedSong});
  list->SetCurrentSongRef({player, MusicPlayer::GetCurrentSong, MultiMedia::MusicPlayer::SetCurrentSong});
  g_shuffle = 1;
  player->SetShuffleRef({owner, shuffle_on, nullptr});
  list->PlaySlot = kit_slot(player, MusicPlayer::PlaySelected);
  list->Reload();
  call([] { kit_pass(); });
  ASSERT_EQ(list->ItemCount, 8);
  std::vector<int32_t> all;
  for (int32_t i = 0; i < 8; ++i) all.push_back(list->EntryId(i));
  std::sort(all.begin(), all.end());

  struct Case {
    const char* name;
    int32_t row;  // OK on this row, or -1 for Play all
  };
  for (const Case& c : {Case{"OK on the third row", 2}, Case{"Play all", -1}, Case{"OK on the last row", 7}}) {
    SCOPED_TRACE(c.name);
    if (c.row >= 0) {
      list->SelectedSong = list->EntryId(c.row);
      call([&] { MusicPlayer::PlaySelected(player, list); });
      EXPECT_EQ(player->CurrentSong, list->EntryId(c.row)) << "the chosen song first";
    } else {
      call([&] { MusicPlayer::PlayAll(player, player); });
    }
    // Each song's end steps on to the next, until the pass ends.
    std::vector<int32_t> played;
    for (int guard = 0; player->CurrentSong != -1 && guard < 20; ++guard) {
      MediaMp3Status s{};
      ASSERT_EQ(TMW_GetMp3PlaybackStatus(&s), 0);
      EXPECT_EQ(s.track_id, player->CurrentSong) << "the middleware plays the player's song";
      played.push_back(player->CurrentSong);
      player->FinishedSong = player->CurrentSong;
      call([&] { MusicPlayer::PlayNextAfterGap(player, player); });
    }
    std::vector<int32_t> sorted = played;
    std::sort(sorted.begin(), sorted.end());
    EXPECT_EQ(sorted, all) << "each song once in " << played.size() << " songs played";
  }
  kit_remove_root(owner);
}

// The end of a song, broadcast over the browser as the active application does: the list takes it once and says so
// once (its rows take nothing of it; each handed it back to the list, which said it once a row).
TEST_F(MusicOnAStick, ASongsEndBroadcastOverTheListIsTakenAndSaidOnce) {
  const fs::path tree = dir_ / "end-tree";
  fs::create_directories(tree);
  const std::string cd = "cd '" + dir_.string() + "' && ";
  ASSERT_TRUE(sh(cd + "sox -R -q -n -r 44100 -c 2 -b 16 tone.wav synth 1 sine 440 gain -12"));
  ASSERT_TRUE(sh(cd + "lame --quiet -t -b 128 tone.wav song.mp3"));
  for (int i = 1; i <= 6; ++i) fs::copy_file(dir_ / "song.mp3", tree / ("e" + std::to_string(i) + ".mp3"));
  mount_and_scan(stick("end.img", tree, 40), DDM_SCAN_MP3S);
  if (HasFatalFailure()) return;
  auto* owner = static_cast<Core::Group*>(kit_new(&Core::GroupClass, nullptr));
  ASSERT_EQ(kit_add_root(owner), 0);
  auto* list = static_cast<MultiMedia::MusicList*>(kit_new(&MultiMedia::MusicListClass, owner));
  ASSERT_TRUE(list);
  kit_group_add(owner, list);
  list->Reload();
  call([] { kit_pass(); });
  ASSERT_EQ(list->ItemCount, 6);
  const int32_t id = list->EntryId(2);
  auto* done = static_cast<Events::MP3PlaybackDoneEvent*>(kit_new(&Events::MP3PlaybackDoneEventClass, nullptr));
  ASSERT_TRUE(done);
  done->FileId = static_cast<uint32_t>(id);
  testing::internal::CaptureStdout();
  call([&] { kit_broadcast(owner, done); });
  std::fflush(stdout);
  const std::string out = testing::internal::GetCapturedStdout();
  const std::string line = "trace: music list: song " + std::to_string(id) + " done\n";
  size_t said = 0;
  for (size_t at = out.find(line); at != std::string::npos; at = out.find(line, at + 1)) ++said;
  EXPECT_EQ(said, 1u) << out;
  kit_remove_root(owner);
}

}  // namespace
