// Test support of the music view: a middleware music model (its songs,
// sub-folders, the playback state the calls leave and the elapsed time a
// test sets) whose entries stand in for the middleware's music calls
// (music_testing.cpp), and the browser fixture on it that opens the music
// view, plays, waits on the manual clock and ends songs.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "tvapp/TMW/QE/api/tmw_api_media.h"
#include "tvapp/gui/multimedia/media_settings.h"
#include "tvapp/gui/multimedia/multimedia_testing.h"
#include "tvapp/gui/multimedia/music_list.h"
#include "tvapp/gui/multimedia/music_player.h"

namespace musictest {

using mediatest::g_medium;

inline constexpr uint32_t kSongDone = 53;  // the middleware's MP3 playback-done event

struct Song {
  int32_t id;
  std::string path;
  std::string title;
  std::string artist;
  int32_t duration;
  int32_t marked = 0;
  bool picture = false;
  bool garbage = false;
  std::string album = "";
  int32_t year = 0;
  int32_t track = 0;
  uint32_t size = 0;
  uint32_t bitrate = 0;  // kbit/s x 1024
};

// The middleware's music side as the player sees it.
struct Music {
  std::vector<Song> songs;
  uint32_t state = 2;
  int32_t track = -1;
  int32_t elapsed = 0;
  int32_t duration = 0;
  std::vector<std::string> calls;
  // The sub-folders of the music folder (none: the middleware's own answers).
  std::vector<std::string> folders;
  const Song* find(int32_t id) const {
    for (const Song& s : songs) {
      if (s.id == id) return &s;
    }
    return nullptr;
  }
  int32_t walk(int32_t from, int32_t* out, uint32_t skip_marked, uint32_t wrap, int step) const {
    const int32_t n = static_cast<int32_t>(songs.size());
    int32_t at = -1;
    for (int32_t i = 0; i < n; ++i) {
      if (songs[i].id == from) at = i;
    }
    for (int32_t k = 1; k <= n; ++k) {
      int32_t i = at == -1 ? (step > 0 ? k - 1 : n - k) : at + step * k;
      if (i < 0 || i >= n) {
        if (!wrap) break;
        i = (i % n + n) % n;
      }
      if (skip_marked && songs[i].marked) continue;
      *out = songs[i].id;
      return 0;
    }
    *out = -1;
    return TMW_MUSIC_LIST_END;
  }
  void log(const std::string& line) { calls.push_back(line); }
  // The last playback call (the picture calls left out).
  std::string last() const {
    for (auto it = calls.rbegin(); it != calls.rend(); ++it) {
      if (it->rfind("picture", 0) != 0) return *it;
    }
    return "";
  }
  size_t count(const std::string& line) const { return std::count(calls.begin(), calls.end(), line); }
};
extern Music g_music;

template <typename Base>
class MusicTest : public mediatest::StandInMediumTest<Base> {
 protected:
  void SetUp() override {
    mediatest::StandInMediumTest<Base>::SetUp();
    g_music = {};
  }
  void TearDown() override {
    g_music = {};
    mediatest::StandInMediumTest<Base>::TearDown();
  }
  // The music view on a medium with the model's songs.
  MultiMedia::MusicPlayer* open_music(std::vector<Song> songs) {
    g_music.songs = std::move(songs);
    if (!this->start()) return nullptr;
    g_medium.present = 1;
    g_medium.songs = static_cast<int32_t>(g_music.songs.size());
    MultiMedia::MediaBrowser* b = this->open(kMediaTypeMusic);
    if (!b) return nullptr;
    return kit_as<MultiMedia::MusicPlayer>(b->Player, MultiMedia::MusicPlayerClass);
  }
  static std::vector<Song> three() {
    return {{0, "/mnt/usb1/a/one.mp3", "One", "Alpha", 30, 0, true},
            {1, "/mnt/usb1/b/two.mp3", "", "", 20},
            {2, "/mnt/usb1/three.mp3", "Three", "", 10}};
  }
  void play(MultiMedia::MusicPlayer* p, int32_t id) {
    auto* list = kit_as<MultiMedia::MusicList>(this->browser()->Content, MultiMedia::MusicListClass);
    ASSERT_NE(list, nullptr);
    list->SelectedSong = id;
    this->out_ = guitest::printed([&] {
      MultiMedia::MusicPlayer::PlaySelected(p, list);
      kit_pass();
    });
  }
  // The clock moved on by `ms` in steps of 100 ms, a pass after each.
  void wait(int64_t ms) {
    for (int64_t t = 0; t < ms; t += 100) this->pass_at(this->now_ms() + 100);
  }
  void settings(int32_t gap, int32_t repeat) {
    MultiMedia::MediaSettingsClass::SetMusicGap(MultiMedia::MediaSettingsClass::Get(), gap);
    MultiMedia::MediaSettingsClass::SetMusicRepeat(MultiMedia::MediaSettingsClass::Get(), repeat);
  }
  // A key the music panel hands on to the player (the panel has the focus).
  int32_t transport(uint16_t code) {
    kit_focus(this->browser()->Panel);
    return this->key(code);
  }
  void song_done(int32_t id) { this->event(kSongDone, {static_cast<uint32_t>(id)}); }
};

}  // namespace musictest
