// The MP3 player on a host board: its twelve components on the real chip
// library, the ring at the start of the stream manager's media window, the
// tracks (made at test time by sox, lame and twolame) on a FAT stick that
// board control's USB mass storage mounts. The chip model plays the graph on
// the manual clock: audio processor 2 reads the ring's stream element
// through the stream controller's read client, the buffers' notification
// points reach the player through the chip library, its feeder refills the
// ring, and S/PDIF output 1 emits what the processor read at the output's
// rate, which the test hears through the audio model's output sink. The
// player's host is the test's: its event post is recorded, the sound is not
// muted.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstring>
#include <deque>
#include <filesystem>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "platform/board/block_devices.h"
#include "platform/board/board_clock.h"
#include "platform/board/board_testing.h"
#include "platform/board/speakers.h"
#include "platform/chip/chip.h"
#include "platform/chip/models/audio/audio_model.h"
#include "platform/clock/clock.h"
#include "platform/testing/standin.h"
#include "platform/testing/wait.h"
#include "tvapp/BCM/bcm.h"
#include "tvapp/BCM/media/bcm_usb_msd.h"
#include "tvapp/BCM/testing/bcm_chip_testing.h"
#include "tvapp/TMW/AVSM/AVSM.h"
#include "tvapp/TMW/AVSM/avsm_ops.h"
#include "tvapp/chiplib/audio/adc.h"
#include "tvapp/chiplib/audio/apr.h"
#include "tvapp/chiplib/core/vyrcore_regs.h"
#include "tvapp/chiplib/audio/fw_audio.h"
#include "tvapp/chiplib/fw/hwl_context.h"
#include "tvapp/chiplib/transport/si/hwl_si.h"
#include "tvapp/media/ddm_stick_testing.h"
#include "tvapp/media/mp3/mp3_clock.h"
#include "tvapp/media/mp3/mp3_player.h"
#include "tvapp/media/mp3/mp3_tag.h"
#include "tvapp/media/mp3/mp3_testing.h"

namespace fs = std::filesystem;

namespace {

std::mutex g_lock;
std::vector<std::pair<uint32_t, int32_t>> g_posted;  // (event, first payload word)

size_t done_events(int32_t id) {
  std::lock_guard<std::mutex> g(g_lock);
  return static_cast<size_t>(std::count(g_posted.begin(), g_posted.end(), std::make_pair(MP3_PLAYBACK_DONE, id)));
}
size_t all_events() {
  std::lock_guard<std::mutex> g(g_lock);
  return g_posted.size();
}

void post_event(uint32_t window, uint32_t event, uint32_t length, const void* payload) {
  (void)window;
  int32_t word = 0;
  if (payload && length >= 4) std::memcpy(&word, payload, 4);
  std::lock_guard<std::mutex> g(g_lock);
  g_posted.emplace_back(event, word);
}

constexpr Mp3PlayerHost kHost{post_event, nullptr, nullptr};

std::mutex g_sink_lock;
std::vector<uint8_t> g_heard[4];
void sink(chip::audio::Output output, const uint32_t* frames, uint32_t count, uint32_t, void*) {
  std::lock_guard<std::mutex> g(g_sink_lock);
  auto& v = g_heard[static_cast<uint32_t>(output)];
  const auto* b = reinterpret_cast<const uint8_t*>(frames);
  v.insert(v.end(), b, b + 4 * count);
}

constexpr uint32_t kMixer1Mute = 0x245C;  // bits 25 and 26
constexpr uint32_t kMixer2Mute = 0x25EC;  // bit 3
constexpr uint32_t kRouting = 0x276C;

uint32_t reg(uint32_t off) { return VyrCore_ReadReg32(0, off); }

// The tracks: each made once per run in a scratch folder and put on one stick.
struct Track {
  const char* name;
  const char* command;  // run in the scratch folder
};
const Track kTracks[] = {
    {"tone10.mp3", "lame --quiet -t -b 128 in10.wav tone10.mp3"},
    {"short.mp3", "lame --quiet -t -b 128 in02.wav short.mp3"},
    {"l2-48k.mp2", "twolame --quiet -b 192 -m s in48.wav l2-48k.mp2"},
    {"garbage.mp3", "head -c 60000 /dev/urandom > garbage.mp3"},
    {"cut.mp3", "head -c 70001 tone10.mp3 > cut.mp3"},
    {"gain.mp3", "cp tone10.mp3 gain.mp3"},
};

class Player : public bcmtest::ChipBoard {
 protected:
  static void SetUpTestSuite() { make_stick({}); }
  // The tracks, and `more` songs of mp3test's kinds, on one stick.
  static void make_stick(const std::vector<mp3test::SongKind>& more) {
    dir_ = new mp3test::ScratchDir;
    const std::string cd = "cd '" + dir_->path() + "' && ";
    ok_ = mp3test::run(cd + "sox -R -q -n -r 44100 -c 2 -b 16 in10.wav synth 10 sine 200-6000 pinknoise gain -12") &&
          mp3test::run(cd + "sox -R -q -n -r 44100 -c 2 -b 16 in02.wav synth 0.2 sine 440 gain -12") &&
          mp3test::run(cd + "sox -R -q -n -r 48000 -c 2 -b 16 in48.wav synth 3 sine 300-5000 gain -12");
    for (const Track& t : kTracks) ok_ = ok_ && mp3test::run(cd + t.command);
    // A track whose tag carries an RGAD frame of -6.0 dB (radio, set by the user).
    ok_ = ok_ && add_rgad(dir_->file("gain.mp3"), 0x2000 | 0x0C00 | 0x0200 | 60);
    fs::create_directories(dir_->file("tree/Music"));
    for (const Track& t : kTracks)
      if (ok_) fs::copy_file(dir_->file(t.name), dir_->file(std::string("tree/Music/") + t.name));
    ok_ = ok_ && mp3test::make_songs(dir_->path(), more);
    for (const mp3test::SongKind& k : more)
      if (ok_) fs::copy_file(dir_->file(k.name), dir_->file("tree/Music/" + k.name));
    if (ok_) image_ = ddmtest::fat_stick(dir_->file("music.img"), dir_->file("tree"), 40);
  }
  static void TearDownTestSuite() {
    delete dir_;
    dir_ = nullptr;
  }

  // Puts an ID3v2.3 tag holding one RGAD frame in front of the file.
  static bool add_rgad(const std::string& path, uint16_t radio) {
    std::vector<uint8_t> body = mp3test::read_file(path);
    if (body.empty()) return false;
    std::vector<uint8_t> tag = {'I', 'D', '3', 3, 0, 0, 0, 0, 0, 18};
    const uint8_t frame[] = {'R',
                             'G',
                             'A',
                             'D',
                             0,
                             0,
                             0,
                             8,
                             0,
                             0,
                             0x3F,
                             0x80,
                             0,
                             0,
                             static_cast<uint8_t>(radio >> 8),
                             static_cast<uint8_t>(radio),
                             0,
                             0};
    tag.insert(tag.end(), frame, frame + sizeof frame);
    tag.insert(tag.end(), body.begin(), body.end());
    mp3test::write_file(path, tag);
    return true;
  }

  void SetUp() override {
    ChipBoard::SetUp();
    if (HasFatalFailure()) return;
    ASSERT_TRUE(ok_) << "sox, lame, twolame or the stick failed";
    {
      std::lock_guard<std::mutex> g(g_lock);
      g_posted.clear();
    }
    mp3_SetHost(&kHost);
    forget_heard();
    chip::audio::set_output_sink(chip::audio::Output::kSpdif1, sink, nullptr);
    ASSERT_EQ(usb_msd_Init(), 0);
    ASSERT_EQ(board::usb_plug(image_.c_str(), 0), 0);
    scan_scsi_dev();
    uint32_t status = 0;
    ASSERT_EQ(BCM_GetMediaStatus(1, &status), 0);
    ASSERT_EQ(status, 2u) << "mounted";
    char mount_point[80] = {};
    ASSERT_EQ(BCM_GetMediaMountPoint(1, mount_point), 0);
    mount_ = mount_point;
    // The chip as board control keeps it open (its first open sets the
    // clocks, on the board clock), then the stream manager's memory.
    int32_t r = -1;
    call([&] { r = Hwl_Open(0, &chip_); });
    ASSERT_EQ(r, 0);
    call([&] { r = AVSM_InitMemory(1); });  // the chip's first open sets its clocks on the board clock
    ASSERT_EQ(r, 0);
    ASSERT_EQ(AVSM_GetVideoMemory(reinterpret_cast<void**>(&window_), &window_bytes_), 0);
    ASSERT_NE(window_, nullptr);
  }
  void TearDown() override {
    if (si_) HwlSi_Close(si_);
    si_ = nullptr;
    call([] { mp3_Stop(); });
    call([] { mp3_Close(); });
    if (chip_) HwlClose(chip_);
    chip_ = nullptr;
    AVSM_ReleaseMemory();
    chip::audio::set_output_sink(chip::audio::Output::kSpdif1, nullptr, nullptr);
    usb_msd_Terminate();
    board::usb_unplug_all();
    ChipBoard::TearDown();
  }

  // Runs f (a player entry that may sleep on the board clock) while the
  // clock moves on in 1 ms steps.
  static void call(const std::function<void()>& f) { mp3test::call_on_stepped_clock(f); }

  // The record the media manager keeps of a track on the stick.
  Mp3TrackInfo track(const char* name) {
    paths_.push_back(mount_ + "/Music/" + name);
    Mp3TrackInfo t{};
    t.path = paths_.back().data();
    t.size = static_cast<uint32_t>(fs::file_size(dir_->file(name)));
    uint16_t rate = 0;
    mp3_GetTag(&t, &rate);
    return t;
  }

  int32_t play(int32_t id, const Mp3TrackInfo& t, uint32_t start = 0) {
    int32_t r = -1;
    call([&] { r = mp3_Play(id, &t, start); });
    if (!si_) {
      uint32_t exists = 0;
      EXPECT_EQ(HwlSi_Open(&si_, chip_, MP3_SI_RING, HWL_MODE_SHARED, &exists, HWL_SI_BUFFER_READ), 0);
    }
    return r;
  }

  // Moves the clock on by `ms` in 10 ms steps; after each step the feeder
  // has refilled what the processor took (bounded), so the ring never runs
  // dry because the host was slow.
  void run_for(uint32_t ms) {
    for (uint32_t t = 0; t < ms; t += 10) {
      pc::advance(10000000);
      // Waits while the feeder works on what was taken: until nothing is
      // left to refill, or nothing has changed for 20 ms (the track's end
      // leaves its last buffers unqueued).
      int32_t before = -1;
      for (int i = 0, still = 0; i < 400 && still < 40; ++i) {
        uint32_t index = 0;
        int32_t completed = 0;
        if (HwlSi_GetStreamingStatus(si_, &index, &completed) != 0 || completed == 0 || ended_) break;
        still = completed == before ? still + 1 : 0;
        before = completed;
        std::this_thread::sleep_for(std::chrono::microseconds(500));
      }
    }
  }

  // Plays until the end event of `id` has come, and half a second more. The
  // bound is the wait's wall time, not a count of the clock's steps: before
  // the player's thread has queued its first buffer a step waits for
  // nothing, and a loaded host may start that thread late.
  void to_the_end(int32_t id) {
    ended_ = false;
    vyrtest::wait_until(
        [&] {
          if (done_events(id) != 0) return true;
          run_for(100);
          return false;
        },
        "the track's end event");
    ended_ = true;
    run_for(500);
  }

  // What S/PDIF output 1 emitted since the last clear, from its first sound.
  static std::vector<uint8_t> heard() {
    std::lock_guard<std::mutex> g(g_sink_lock);
    return from_sound(g_heard[static_cast<uint32_t>(chip::audio::Output::kSpdif1)]);
  }
  static void forget_heard() {
    std::lock_guard<std::mutex> g(g_sink_lock);
    for (auto& v : g_heard) v.clear();
  }
  // The bytes from the first frame that is not silent.
  static std::vector<uint8_t> from_sound(const std::vector<uint8_t>& b) {
    size_t i = 0;
    while (i + 4 <= b.size() && !(b[i] | b[i + 1] | b[i + 2] | b[i + 3])) i += 4;
    return std::vector<uint8_t>(b.begin() + static_cast<long>(i), b.end());
  }
  static size_t silence_before_sound(const std::vector<uint8_t>& b) { return b.size() - from_sound(b).size(); }
  static bool all_zero(const std::vector<uint8_t>& b, size_t from) {
    return std::all_of(b.begin() + static_cast<long>(std::min(from, b.size())), b.end(),
                       [](uint8_t v) { return v == 0; });
  }
  // What was heard from where a new track's sound begins (what the
  // processor still held of the track before may come first).
  static std::vector<uint8_t> from_track(const std::vector<uint8_t>& played, const std::vector<uint8_t>& expected) {
    for (size_t at = 0; at + 256 <= played.size() && expected.size() >= 256; at += 4)
      if (std::equal(expected.begin(), expected.begin() + 256, played.begin() + static_cast<long>(at)))
        return std::vector<uint8_t>(played.begin() + static_cast<long>(at), played.end());
    return {};
  }
  static bool starts_with(const std::vector<uint8_t>& b, const std::vector<uint8_t>& prefix, size_t n) {
    return b.size() >= n && prefix.size() >= n &&
           std::equal(prefix.begin(), prefix.begin() + static_cast<long>(n), b.begin());
  }

  static std::vector<uint8_t> bytes_of(const std::vector<int16_t>& pcm) {
    std::vector<uint8_t> b(pcm.size() * 2);
    std::memcpy(b.data(), pcm.data(), b.size());
    return b;
  }

  static mp3test::ScratchDir* dir_;
  static bool ok_;
  static std::string image_;
  std::string mount_;
  std::deque<std::string> paths_;  // the records point into them
  uint8_t* window_ = nullptr;
  uint32_t window_bytes_ = 0;
  HwlProcessContext* chip_ = nullptr;
  HWL_HANDLE si_ = nullptr;
  bool ended_ = false;
};
mp3test::ScratchDir* Player::dir_ = nullptr;
bool Player::ok_ = false;
std::string Player::image_;

// ---- Playing a track ----------------------------------------------------------------------

TEST_F(Player, TheRingPlaysTheDecodersOutputAndTheEndComesOnceAfterTheLastBuffer) {
  ASSERT_EQ(mp3_Init(), 0);
  const Mp3TrackInfo t = track("tone10.mp3");
  EXPECT_EQ(t.duration, 10u);
  const mp3test::Decoded offline = mp3test::decode_file(dir_->file("tone10.mp3"));
  ASSERT_TRUE(offline.ok);
  const std::vector<uint8_t> all = bytes_of(offline.pcm);
  const size_t lead = silence_before_sound(all);
  const std::vector<uint8_t> expected = from_sound(all);
  ASSERT_EQ(play(7, t), 0);
  Mp3PlaybackStatus s{};
  ASSERT_EQ(mp3_GetStatus(&s), 0);
  EXPECT_EQ(s.state, MP3_STATE_PLAYING);
  EXPECT_EQ(s.track_id, 7);
  ended_ = false;
  // The status is asked for as the music player asks, every 100 ms.
  for (int round = 0; round < 400 && done_events(7) == 0; ++round) {
    run_for(100);
    ASSERT_EQ(mp3_GetStatus(&s), 0);
  }
  ASSERT_EQ(done_events(7), 1u);
  // The processor reads ahead of the output (at most its FIFO's 32 KiB): when
  // the end comes the last buffer has been taken whole.
  EXPECT_GE(heard().size() + 32768 + 4096, expected.size()) << "the end comes after the last samples";
  ended_ = true;
  for (int round = 0; round < 5; ++round) {
    run_for(100);
    ASSERT_EQ(mp3_GetStatus(&s), 0);
  }
  EXPECT_EQ(done_events(7), 1u) << "once";
  EXPECT_EQ(all_events(), 1u);
  const std::vector<uint8_t> played = heard();
  ASSERT_GE(played.size(), expected.size());
  EXPECT_TRUE(starts_with(played, expected, expected.size())) << "byte for byte";
  EXPECT_TRUE(all_zero(played, expected.size())) << "the last buffer's tail and the drained ring are silent";
  // mpg123's decode of the same file, from the same sample on.
  ASSERT_TRUE(mp3test::run("mpg123 -q --no-gapless -e s16 -s '" + dir_->file("tone10.mp3") + "' > '" +
                           dir_->file("ref.s16") + "'"));
  const std::vector<int16_t> reference = mp3test::read_pcm16(dir_->file("ref.s16"));
  ASSERT_GT(reference.size(), 2 * 44100 * 9u);
  std::vector<double> ours, theirs;
  for (size_t i = 0; 2 * i < expected.size() && lead / 2 + i < reference.size(); ++i) {
    int16_t v;
    std::memcpy(&v, played.data() + 2 * i, 2);
    ours.push_back(v / 32768.0);
    theirs.push_back(reference[lead / 2 + i] / 32768.0);
  }
  const mp3test::Accuracy a = mp3test::compare(ours, theirs);
  EXPECT_GT(a.count, 2 * 44100 * 9u);
  EXPECT_LT(a.rms, 4.62);
  EXPECT_LE(a.max, 2.0);
  // The track stays "playing" with the ring drained, at its whole length.
  ASSERT_EQ(mp3_GetStatus(&s), 0);
  EXPECT_EQ(s.state, MP3_STATE_PLAYING);
  EXPECT_EQ(s.elapsed, 10u);
  EXPECT_EQ(s.duration, 10u);
}

TEST_F(Player, AShortTrackEndsInThePrefillAndIdMinusOnePostsNothing) {
  ASSERT_EQ(mp3_Init(), 0);
  const Mp3TrackInfo t = track("short.mp3");
  const mp3test::Decoded offline = mp3test::decode_file(dir_->file("short.mp3"));
  ASSERT_LT(offline.pcm.size() * 2, MP3_RING_BUFFER_BYTES) << "ends inside the first buffer";
  ASSERT_EQ(play(3, t), 0);
  to_the_end(3);
  EXPECT_EQ(done_events(3), 1u);
  const std::vector<uint8_t> expected = from_sound(bytes_of(offline.pcm));
  const std::vector<uint8_t> played = heard();
  EXPECT_TRUE(starts_with(played, expected, expected.size()));
  EXPECT_TRUE(all_zero(played, expected.size()));
  // Again as the track no list names.
  forget_heard();
  ASSERT_EQ(play(-1, t), 0);
  ended_ = false;
  run_for(1500);
  EXPECT_TRUE(starts_with(from_track(heard(), expected), expected, expected.size())) << "it plays";
  EXPECT_EQ(all_events(), 1u) << "no event for id -1";
}

TEST_F(Player, WithoutAHostATrackPlaysAndPostsNothing) {
  mp3_SetHost(nullptr);
  ASSERT_EQ(mp3_Init(), 0);
  const Mp3TrackInfo t = track("short.mp3");
  const mp3test::Decoded offline = mp3test::decode_file(dir_->file("short.mp3"));
  const std::vector<uint8_t> expected = from_sound(bytes_of(offline.pcm));
  ASSERT_EQ(play(3, t), 0);
  ended_ = false;
  run_for(1500);
  EXPECT_TRUE(starts_with(heard(), expected, expected.size())) << "it plays, unmuted";
  EXPECT_EQ(all_events(), 0u) << "no host, no post";
}

TEST_F(Player, ALayerIIFileAt48kHzKeepsToTheSixBuffers) {
  ASSERT_EQ(mp3_Init(), 0);
  const Mp3TrackInfo t = track("l2-48k.mp2");
  // Marks beyond the six buffers, where the window goes on.
  const uint32_t six = MP3_RING_BYTES + 2 * MP3_RING_BUFFER_BYTES;
  std::memset(window_ + six, 0xA5, 65536);
  const mp3test::Decoded offline = mp3test::decode_file(dir_->file("l2-48k.mp2"));
  ASSERT_TRUE(offline.ok);
  ASSERT_EQ(play(11, t), 0);
  to_the_end(11);
  EXPECT_EQ(done_events(11), 1u);
  const std::vector<uint8_t> expected = from_sound(bytes_of(offline.pcm));
  const std::vector<uint8_t> played = heard();
  ASSERT_GE(played.size(), expected.size());
  EXPECT_TRUE(starts_with(played, expected, expected.size())) << "a frame that overran a buffer went on in the next";
  EXPECT_TRUE(std::all_of(window_ + six, window_ + six + 65536, [](uint8_t b) { return b == 0xA5; }));
}

// ---- Time ---------------------------------------------------------------------------------------

TEST_F(Player, ElapsedMovesPerBufferAndTwoQueriesNeverDifferByMoreThanASecond) {
  ASSERT_EQ(mp3_Init(), 0);
  const Mp3TrackInfo t = track("tone10.mp3");
  ASSERT_EQ(play(1, t), 0);
  uint32_t last = 0;
  for (int step = 0; step < 300; ++step) {
    run_for(20);
    Mp3PlaybackStatus a{}, c{};
    ASSERT_EQ(mp3_GetStatus(&a), 0);
    ASSERT_EQ(mp3_GetStatus(&c), 0);
    EXPECT_LE(c.elapsed - a.elapsed, 1u);
    EXPECT_LE(a.elapsed - last, 1u);
    EXPECT_GE(a.elapsed, last);
    last = a.elapsed;
    // The clock counts whole buffers of 17,856 sample frames (0.405 s at 44.1 kHz).
    const uint64_t frames =
        uint64_t{static_cast<uint32_t>(mp3_elapsed_clock.seconds)} * 44100 + mp3_elapsed_clock.frames;
    EXPECT_EQ(frames % 17856, 0u) << "step " << step;
  }
  EXPECT_GE(last, 4u);
}

TEST_F(Player, AStartPositionSeeksIntoTheAudioAndBeyondTheFileStops) {
  ASSERT_EQ(mp3_Init(), 0);
  Mp3TrackInfo t = track("tone10.mp3");
  ASSERT_EQ(t.duration, 10u);
  // 5 s into a 10 s constant-rate file: half way through the audio bytes.
  const uint32_t at = t.audio_start + (t.size - t.audio_start) / 2;
  std::vector<uint8_t> all = mp3test::read_file(dir_->file("tone10.mp3"));
  const mp3test::Decoded tail = mp3test::decode_bytes(std::vector<uint8_t>(all.begin() + at, all.end()));
  ASSERT_EQ(play(2, t, 5), 0);
  Mp3PlaybackStatus s{};
  ASSERT_EQ(mp3_GetStatus(&s), 0);
  EXPECT_EQ(s.elapsed, 5u);
  run_for(800);
  EXPECT_TRUE(starts_with(heard(), from_sound(bytes_of(tail.pcm)), 65536)) << "from the start byte";
  // Duration 0: from the file's start whatever the start seconds.
  const mp3test::Decoded whole = mp3test::decode_file(dir_->file("tone10.mp3"));
  Mp3TrackInfo no_duration = t;
  no_duration.duration = 0;
  forget_heard();
  ASSERT_EQ(play(4, no_duration, 7), 0);
  ASSERT_EQ(mp3_GetStatus(&s), 0);
  EXPECT_EQ(s.elapsed, 0u);
  run_for(800);
  const std::vector<uint8_t> from_start = from_sound(bytes_of(whole.pcm));
  EXPECT_TRUE(starts_with(from_track(heard(), from_start), from_start, 65536));
  // Beyond the file: stopped, 0.
  ASSERT_EQ(play(5, t, 25), 0);
  ASSERT_EQ(mp3_GetStatus(&s), 0);
  EXPECT_EQ(s.state, MP3_STATE_STOPPED);
  EXPECT_EQ(mp3_IsPlaying(), 0);
}

// ---- The graph ----------------------------------------------------------------------------------

TEST_F(Player, PauseResumeStopAndCloseLeaveTheGraphAsOrdered) {
  ASSERT_EQ(mp3_Init(), 0);
  // The post-processing's subwoofer is on, and the routing bits are set.
  HWL_HANDLE apr = nullptr;
  uint32_t exists = 0;
  ASSERT_EQ(HwlApr_Open(&apr, chip_, 1, HWL_MODE_SHARED, &exists), 0);
  int32_t sub[4] = {};
  ASSERT_EQ(HwlApr_GetSubwoofer(apr, sub), 0);
  int32_t on[4] = {1, sub[1], sub[2], sub[3]};
  ASSERT_EQ(HwlApr_SetSubwoofer(apr, on), 0);
  VyrCore_WriteReg32(0, kRouting, VyrCore_ReadReg32(0, kRouting) | (7u << 26));
  const Mp3TrackInfo t = track("tone10.mp3");
  ASSERT_EQ(play(9, t), 0);
  EXPECT_EQ(reg(kRouting) & (7u << 26), 0u) << "bits 26-28 cleared";
  ASSERT_EQ(HwlApr_GetSubwoofer(apr, sub), 0);
  EXPECT_EQ(sub[0], 0) << "the subwoofer is off while the player's buffers stand";
  uint32_t active = 0;
  ASSERT_EQ(HwlSi_IsActive(si_, &active), 0);
  EXPECT_EQ(active, 1u);
  run_for(500);
  EXPECT_GT(heard().size(), 0u);
  // Pause: the status keeps its values.
  call([] { EXPECT_EQ(mp3_Pause(), 0); });
  Mp3PlaybackStatus s{};
  ASSERT_EQ(mp3_GetStatus(&s), 0);
  EXPECT_EQ(s.state, MP3_STATE_PAUSED);
  EXPECT_EQ(s.track_id, 9);
  call([] { EXPECT_EQ(mp3_Pause(), 0); });  // again: nothing changes
  ASSERT_EQ(mp3_GetStatus(&s), 0);
  EXPECT_EQ(s.state, MP3_STATE_PAUSED);
  EXPECT_EQ(mp3_Resume(), 0);
  ASSERT_EQ(mp3_GetStatus(&s), 0);
  EXPECT_EQ(s.state, MP3_STATE_PLAYING);
  EXPECT_EQ(mp3_Resume(), 0);  // while playing: nothing changes
  ASSERT_EQ(mp3_GetStatus(&s), 0);
  EXPECT_EQ(s.state, MP3_STATE_PLAYING);
  // Stop: mixers muted, streams stopped, the links gone.
  call([] { EXPECT_EQ(mp3_Stop(), 0); });
  EXPECT_EQ(reg(kMixer1Mute) & (3u << 25), 3u << 25) << "mixer 1, masks 3 and 12";
  EXPECT_NE(reg(kMixer2Mute) & 8u, 0u) << "mixer 2, mask 12";
  ASSERT_EQ(HwlSi_IsActive(si_, &active), 0);
  EXPECT_EQ(active, 0u);
  uint32_t speakers = 0;
  ASSERT_EQ(BCM_IsMuted(0, BCM_DEST_AUDIO_I2S_0, &speakers), 0);
  EXPECT_EQ(speakers, 1u);
  ASSERT_EQ(mp3_GetStatus(&s), 0);
  EXPECT_EQ(s.state, MP3_STATE_STOPPED);
  EXPECT_EQ(s.track_id, 9);
  EXPECT_EQ(s.elapsed, 0u);
  // Close: every component closed (an exclusive open now succeeds), the subwoofer back.
  HwlSi_Close(si_);
  si_ = nullptr;
  call([] { EXPECT_EQ(mp3_Close(), 0); });
  ASSERT_EQ(HwlApr_GetSubwoofer(apr, sub), 0);
  EXPECT_EQ(sub[0], 1) << "restored";
  EXPECT_EQ(HwlApr_Close(apr), 0);
  for (uint32_t name : {MP3_SI_RING, MP3_SI_LOOP_1, MP3_SI_LOOP_2}) {
    HWL_HANDLE h = nullptr;
    EXPECT_EQ(HwlSi_Open(&h, chip_, name, 1, &exists, name == MP3_SI_LOOP_1 ? HWL_SI_BUFFER_FIFO : HWL_SI_BUFFER_READ),
              0)
        << name;
    if (h) {
      EXPECT_EQ(HwlSi_Close(h), 0);
    }
  }
  // Closed: every entry answers 5, and a stop still mutes first.
  ASSERT_EQ(BCM_UnmuteDestination(0, BCM_DEST_AUDIO_I2S_0), 0);
  int32_t r = 0;
  call([&] { r = mp3_Stop(); });
  EXPECT_EQ(r, 5);
  ASSERT_EQ(BCM_IsMuted(0, BCM_DEST_AUDIO_I2S_0, &speakers), 0);
  EXPECT_EQ(speakers, 1u) << "muted before the answer";
  EXPECT_EQ(mp3_Play(1, &t, 0), 5);
  EXPECT_EQ(mp3_Pause(), 5);
  EXPECT_EQ(mp3_Resume(), 5);
  EXPECT_EQ(mp3_SetMute(0), 5);
  EXPECT_EQ(mp3_GetStatus(&s), 5);
  EXPECT_EQ(mp3_ReleaseBuffers(), 5);
  EXPECT_EQ(mp3_IsPlaying(), 5);
  EXPECT_EQ(mp3_Close(), 5);
  ASSERT_EQ(mp3_Init(), 0);
  EXPECT_EQ(mp3_GetStatus(nullptr), 14);
}

// ---- Faults and bad input ---------------------------------------------------------------------

TEST_F(Player, OnlyTheGainOfTheTrackBeingPlayedIsApplied) {
  ASSERT_EQ(mp3_Init(), 0);
  const Mp3TrackInfo plain = track("tone10.mp3");
  const Mp3TrackInfo gained = track("gain.mp3");  // the scan's last file: its gain is the tag reader's now
  ASSERT_TRUE(g_mp3_replay_gain.present);
  g_mp3_replay_gain.present = 0;
  const std::vector<uint8_t> expected = from_sound(bytes_of(mp3test::decode_file(dir_->file("tone10.mp3")).pcm));
  g_mp3_replay_gain.present = 1;
  // The track with the frame plays at its -6 dB (the same audio after its tag).
  ASSERT_EQ(play(2, gained), 0);
  run_for(800);
  const std::vector<uint8_t> played = from_sound(heard());
  ASSERT_GE(played.size(), 65536u);
  double ours = 0, plain_energy = 0;
  for (size_t i = 0; i < 32768; ++i) {
    int16_t a, b;
    std::memcpy(&a, played.data() + 2 * i, 2);
    std::memcpy(&b, expected.data() + 2 * i, 2);
    ours += static_cast<double>(a) * a;
    plain_energy += static_cast<double>(b) * b;
  }
  EXPECT_NEAR(10 * std::log10(ours / plain_energy), -6.0, 0.1);
  // The plain track (the tag reader's last gain is still the other file's)
  // plays as decoded.
  forget_heard();
  ASSERT_EQ(play(1, plain), 0);
  run_for(800);
  EXPECT_TRUE(starts_with(from_track(heard(), expected), expected, 65536)) << "another file's gain is not applied";
}

TEST_F(Player, AFileThatCannotBeOpenedIsAnEmptyTrack) {
  ASSERT_EQ(mp3_Init(), 0);
  Mp3TrackInfo gone = track("tone10.mp3");
  paths_.push_back(mount_ + "/Music/missing.mp3");
  gone.path = paths_.back().data();
  ASSERT_EQ(play(21, gone), 0);
  to_the_end(21);
  EXPECT_EQ(done_events(21), 1u) << "one silent buffer, then the end, once";
  std::lock_guard<std::mutex> g(g_sink_lock);
  const std::vector<uint8_t>& out = g_heard[static_cast<uint32_t>(chip::audio::Output::kSpdif1)];
  EXPECT_GE(out.size(), MP3_RING_BUFFER_BYTES);
  EXPECT_TRUE(all_zero(out, 0)) << "of silence";
}

TEST_F(Player, GarbageACutFileAndAPulledMediumEachEndOnce) {
  ASSERT_EQ(mp3_Init(), 0);
  struct Case {
    const char* name;
    int32_t id;
  };
  for (const Case& c : {Case{"garbage.mp3", 31}, Case{"cut.mp3", 32}}) {
    SCOPED_TRACE(c.name);
    const Mp3TrackInfo t = track(c.name);
    ASSERT_EQ(play(c.id, t), 0);
    to_the_end(c.id);
    EXPECT_EQ(done_events(c.id), 1u);
  }
  // The medium goes while the track plays.
  const Mp3TrackInfo t = track("tone10.mp3");
  forget_heard();
  ASSERT_EQ(play(33, t), 0);
  run_for(500);
  EXPECT_GT(heard().size(), 0u);
  board::usb_unplug(0);
  scan_scsi_dev();
  to_the_end(33);
  EXPECT_EQ(done_events(33), 1u);
}

// ---- The speakers ------------------------------------------------------------------------------

HWL_HANDLE g_container = nullptr;

}  // namespace

// The stream manager's audio container, which the player gives each track's
// rate: the one the speakers' tests open as the stream manager opens it.
VYR_STANDIN(int32_t, AVSM_GetAudioContainer, (HWL_HANDLE* container)) {
  if (container) *container = g_container;
  return 0;
}

namespace {

// What the speakers played: host/speakers.wav and the files it kept at each
// change of the output's rate, in order.
struct Heard {
  uint32_t rate;
  std::vector<int16_t> pcm;  // stereo
};

// The play list of the speakers' tests: the songs of every kind, then a 44.1,
// a 48 and a 22.05 kHz song and a file whose rate changes from 44.1 to 48 kHz
// after 1.2 s (two lame files one after the other, the first ending in 0.2 s
// of silence).
std::vector<mp3test::SongKind> speakers_songs() {
  std::vector<mp3test::SongKind> songs = mp3test::every_kind();
  songs.push_back({"list-44k.mp3",
                   "sox -R -q -n -r 44100 -c 2 -b 16 list-44k.wav synth 1 sine 300-900 gain -9 && "
                   "lame --quiet -t -b 128 list-44k.wav list-44k.mp3",
                   44100, 2});
  songs.push_back({"list-48k.mp3",
                   "sox -R -q -n -r 48000 -c 2 -b 16 list-48k.wav synth 1 sine 900-300 gain -9 && "
                   "lame --quiet -t -b 128 list-48k.wav list-48k.mp3",
                   48000, 2});
  songs.push_back({"list-22k.mp3",
                   "sox -R -q -n -r 22050 -c 1 -b 16 list-22k.wav synth 1 sine 500 gain -9 && "
                   "lame --quiet -t -b 64 list-22k.wav list-22k.mp3",
                   22050, 1});
  songs.push_back(
      {"change.mp3",
       "sox -R -q -n -r 44100 -c 2 -b 16 change-a.wav synth 1 sine 400-4000 gain -9 pad 0 0.2 && "
       "sox -R -q -n -r 48000 -c 2 -b 16 change-b.wav synth 1 sine 4000-400 gain -9 && "
       "lame --quiet -t -b 128 change-a.wav change-a.mp3 && lame --quiet -t -b 160 change-b.wav change-b.mp3 "
       "&& cat change-a.mp3 change-b.mp3 > change.mp3",
       44100, 2});
  return songs;
}

class Speakers : public Player {
 protected:
  static void SetUpTestSuite() { make_stick(speakers_songs()); }
  void SetUp() override {
    Player::SetUp();
    if (HasFatalFailure()) return;
    ASSERT_EQ(Hwl_AudioContainerOpen(chip_, 0x10001, &g_container, 0, 256), 0);
    ASSERT_EQ(mp3_Init(), 0);
    uint32_t exists = 0;
    ASSERT_EQ(HwlSi_Open(&si_, chip_, MP3_SI_RING, HWL_MODE_SHARED, &exists, HWL_SI_BUFFER_READ), 0);
  }
  void TearDown() override {
    if (g_container) Hwl_AudioContainerClose(g_container);
    g_container = nullptr;
    Player::TearDown();
  }

  // The clock moved on by `ms` in 10 ms steps; after each, while the track
  // is decoded, the notification has counted every completed buffer and the
  // feeder has refilled it (the clock moving on 1 ms at a time while one of
  // them waits on it).
  void pump(uint32_t ms) {
    const int asleep = board::clock_sleepers();
    for (uint32_t t = 0; t < ms; t += 10) {
      pc::advance(10000000);
      ASSERT_TRUE(boardtest::eventually(
          [&] {
            uint32_t index = 0;
            int32_t completed = 0;
            if (!mp3_IsDecoding() || (HwlSi_GetStreamingStatus(si_, &index, &completed) == 0 && completed == 0))
              return true;
            if (board::clock_sleepers() > asleep) pc::advance(1000000);
            return false;
          },
          60000))
          << "the feeder never refilled the ring";
    }
  }
  // Plays a track from the start to its end event and stops it there, as
  // the music player does: every output has played the whole track by then.
  void play_through(int32_t id, const Mp3TrackInfo& t) {
    ASSERT_NO_FATAL_FAILURE(start(id, t));
    for (int round = 0; round < 60000 && done_events(id) == 0; ++round) {
      pump(10);
      if (HasFatalFailure()) return;
    }
    ASSERT_EQ(done_events(id), 1u) << "track " << id << " never ended";
    call([] { mp3_Stop(); });
  }
  // mp3_Play on a thread of its own, the clock moving on 1 ms at a time only
  // while a thread sleeps on it (the clocks' set-up waits for the PLLs), so
  // that the graph starts at one moment of the clock and the pump counts
  // every buffer played from there.
  void start(int32_t id, const Mp3TrackInfo& t) {
    std::atomic<bool> done{false};
    int32_t r = -1;
    const int asleep = board::clock_sleepers();
    std::thread call([&] {
      r = mp3_Play(id, &t, 0);
      done = true;
    });
    const bool returned = boardtest::eventually(
        [&] {
          if (done) return true;
          if (board::clock_sleepers() > asleep) pc::advance(1000000);
          return false;
        },
        60000);
    while (!done) pc::advance(1000000);  // a call stuck elsewhere still ends, for the join
    call.join();
    ASSERT_TRUE(returned) << "mp3_Play waited on something else than the clock";
    ASSERT_EQ(r, 0);
  }
  // Every recording of the speakers since power-on.
  static std::vector<Heard> recordings() {
    std::vector<Heard> out;
    const std::string wav = board::speakers_file();
    std::vector<std::string> files;
    for (int n = 1;; ++n) {
      const std::string kept = wav.substr(0, wav.size() - 4) + "-" + std::to_string(n) + ".wav";
      if (!fs::exists(kept)) break;
      files.push_back(kept);
    }
    files.push_back(wav);
    for (const std::string& f : files) {
      Heard h{};
      h.pcm = mp3test::read_wav_stereo(f, &h.rate);
      out.push_back(std::move(h));
    }
    return out;
  }

  // Where the speakers played a decode: the recording and the frame at which
  // it begins (the recordings are searched from `*at` on, in order), the
  // decode's frame n being the recording's frame begin + factor x n +
  // factor - 1 at `factor` times its rate; its gain, and the samples of the
  // whole decode more than 2 off the scaled decode.
  struct Found {
    bool found = false;
    size_t recording = 0;
    long begin = 0;
    uint32_t factor = 1;
    double gain = 0;
    size_t off = 0;
    size_t frames = 0;
  };
  static Found find_played(const std::vector<Heard>& heard, const std::vector<int16_t>& ref, uint32_t rate,
                           std::pair<size_t, long>* at) {
    Found f;
    const uint32_t out_rate = mp3_OutputRate(rate);
    f.factor = out_rate / rate;
    const long n = static_cast<long>(ref.size() / 2), k = f.factor;
    long loud = 0;
    while (loud < n && std::max(std::abs(ref[2 * loud]), std::abs(ref[2 * loud + 1])) < 2000) ++loud;
    if (loud + 256 > n) return f;
    for (size_t r = at->first; r < heard.size() && !f.found; ++r) {
      if (heard[r].rate != out_rate) continue;
      const std::vector<int16_t>& h = heard[r].pcm;
      const long frames = static_cast<long>(h.size() / 2);
      long from = r == at->first ? at->second : 0;
      while (from < frames && std::abs(h[2 * from]) < 500 && std::abs(h[2 * from + 1]) < 500) ++from;
      if (from >= frames) continue;
      // The offset whose fit over 256 frames of the decode's sound leaves the least error.
      double best = -1;
      for (long begin = from - k * loud - 4000; begin <= from - k * loud + 4000; ++begin) {
        if (begin < 0 || begin + k * n > frames) continue;
        double num = 0, den = 0;
        for (long i = loud; i < loud + 256; ++i) {
          for (int c = 0; c < 2; ++c) {
            num += static_cast<double>(h[2 * (begin + k * i + k - 1) + c]) * ref[2 * i + c];
            den += static_cast<double>(ref[2 * i + c]) * ref[2 * i + c];
          }
        }
        const double g = den > 0 ? num / den : 0;
        if (g < 0.3) continue;  // silence, or another sound
        double e = 0;
        for (long i = loud; i < loud + 256; ++i) {
          for (int c = 0; c < 2; ++c) {
            const double d = h[2 * (begin + k * i + k - 1) + c] - g * ref[2 * i + c];
            e += d * d;
          }
        }
        if (best < 0 || e < best) best = e, f.begin = begin;
      }
      if (best < 0 || best > 256.0 * 2 * 4) continue;  // no fit within 2 a sample
      f.found = true;
      f.recording = r;
      double num = 0, den = 0;
      for (long i = 0; i < n; ++i) {
        for (int c = 0; c < 2; ++c) {
          num += static_cast<double>(h[2 * (f.begin + k * i + k - 1) + c]) * ref[2 * i + c];
          den += static_cast<double>(ref[2 * i + c]) * ref[2 * i + c];
        }
      }
      f.gain = den > 0 ? num / den : 0;
      for (long i = 0; i < n; ++i) {
        for (int c = 0; c < 2; ++c) {
          const long want = std::lround(f.gain * ref[2 * i + c]);
          if (std::abs(h[2 * (f.begin + k * i + k - 1) + c] - want) > 2) ++f.off;
        }
      }
      f.frames = static_cast<size_t>(n);
      *at = {r, f.begin + k * n};
    }
    return f;
  }
};

TEST_F(Speakers, EverySongPlaysOnTheSpeakersAtItsOwnRateAsMpg123DecodesItFirstAndLastFramesIncluded) {
  // Every kind, one after the other: each plays at its own rate (a rate below
  // 32 kHz at twice or four times it, every second or fourth frame its own),
  // every frame of mpg123's decode times the path's gain.
  const std::vector<mp3test::SongKind> kinds = mp3test::every_kind();
  int32_t id = 0;
  for (const mp3test::SongKind& k : kinds) {
    SCOPED_TRACE(k.name);
    const Mp3TrackInfo t = track(k.name.c_str());
    play_through(id++, t);
    if (HasFatalFailure()) return;
  }
  const std::vector<Heard> heard = recordings();
  std::pair<size_t, long> at{0, 0};
  for (const mp3test::SongKind& k : kinds) {
    SCOPED_TRACE(k.name);
    uint32_t rate = 0;
    const std::vector<int16_t> ref = mp3test::mpg123_decode(dir_->file(k.name), &rate);
    ASSERT_EQ(rate, k.rate);
    ASSERT_GT(ref.size(), 2u * rate / 4) << "a quarter second and more";
    const Found f = find_played(heard, ref, rate, &at);
    ASSERT_TRUE(f.found) << "not heard at " << mp3_OutputRate(rate) << " Hz after recording " << at.first;
    EXPECT_EQ(heard[f.recording].rate, mp3_OutputRate(k.rate));
    EXPECT_EQ(f.factor, k.rate < 16000 ? 4u : k.rate < 32000 ? 2u : 1u);
    EXPECT_GT(f.gain, 0.5);
    EXPECT_LE(f.gain, 1.0);
    EXPECT_EQ(f.off, 0u) << "of " << f.frames << " frames at gain " << f.gain;
  }
}

TEST_F(Speakers, APlayListOfThreeRatesAndAFileThatChangesRatePlaysEachPartAtItsOwnRateAndLength) {
  const char* names[] = {"list-44k.mp3", "list-48k.mp3", "list-22k.mp3", "change.mp3"};
  int32_t id = 100;
  for (const char* name : names) {
    SCOPED_TRACE(name);
    play_through(id++, track(name));
    if (HasFatalFailure()) return;
  }
  const std::vector<Heard> heard = recordings();
  struct Part {
    const char* decoded;
    uint32_t rate;
  } parts[] = {{"list-44k.mp3", 44100},
               {"list-48k.mp3", 48000},
               {"list-22k.mp3", 22050},
               {"change-a.mp3", 44100},
               {"change-b.mp3", 48000}};
  std::pair<size_t, long> at{0, 0};
  std::vector<uint32_t> rates;
  for (const Part& p : parts) {
    SCOPED_TRACE(p.decoded);
    uint32_t rate = 0;
    const std::vector<int16_t> ref = mp3test::mpg123_decode(dir_->file(p.decoded), &rate);
    ASSERT_EQ(rate, p.rate);
    const std::pair<size_t, long> before = at;
    const Found f = find_played(heard, ref, rate, &at);
    ASSERT_TRUE(f.found);
    EXPECT_EQ(heard[f.recording].rate, mp3_OutputRate(p.rate));
    EXPECT_EQ(f.off, 0u) << "of " << f.frames << " frames at gain " << f.gain;
    // Its length: nothing but silence between the part before and this one.
    if (f.recording == before.first) {
      const std::vector<int16_t>& h = heard[f.recording].pcm;
      EXPECT_TRUE(
          std::all_of(h.begin() + 2 * before.second, h.begin() + 2 * f.begin, [](int16_t v) { return v == 0; }));
    }
    rates.push_back(heard[f.recording].rate);
  }
  EXPECT_EQ(rates, (std::vector<uint32_t>{44100, 48000, 44100, 44100, 48000}));
  // The file's part at 48 kHz is in a recording of its own after its 44.1 kHz part.
  EXPECT_EQ(at.first + 1, heard.size());
}

// After TV (the outputs following the broadcast decoder, at its 48 kHz), a list of a 32, a 22.05 and a 48 kHz song
// played through in both orders, each started the moment the one before ended: the TV decoder's rate report, which
// its interrupt thread may deliver after the player's start, comes just after each song's start. Every song is heard
// whole at its own output rate (the 22.05 kHz one at 44.1), in a recording of its own: the outputs changed rate
// before its first sample, and the report did not move them.
TEST_F(Speakers, AfterTvEverySongOfAListPlaysAtItsOwnRateWhateverTheBroadcastDecoderReports) {
  HWL_HANDLE adc = nullptr;
  uint32_t exists = 0;
  ASSERT_EQ(HwlAdc_Open(&adc, chip_, 1, 0, &exists), 0);
  auto tv_reports_48k = [&] {
    chip::reg_poke(kAdcRateReg, 1u << 12);
    Adc_InterruptCallback(adc, 0, kAdcIrqReg, 0x20000, 0);
  };
  // TV sound: the container follows the stream, and the decoder's report sets the outputs to 48 kHz.
  int follows = -1;
  call([&] { follows = Hwl_AudioContainerSetFs(g_container, 0xFFFFFFFF, 64); });
  ASSERT_EQ(follows, 0);
  tv_reports_48k();
  const char* forward[] = {"l3-32000-stereo-cbr.mp3", "l3-22050-stereo-cbr.mp3", "l3-48000-stereo-cbr.mp3"};
  std::vector<const char*> order(std::begin(forward), std::end(forward));
  for (const char* name : std::vector<const char*>(order.rbegin(), order.rend())) order.push_back(name);
  int32_t id = 200;
  for (const char* name : order) {
    SCOPED_TRACE(name);
    const Mp3TrackInfo t = track(name);
    ASSERT_NO_FATAL_FAILURE(start(id, t));
    tv_reports_48k();
    for (int round = 0; round < 60000 && done_events(id) == 0; ++round) {
      pump(10);
      if (HasFatalFailure()) return;
    }
    ASSERT_EQ(done_events(id), 1u) << "track " << id << " never ended";
    call([] { mp3_Stop(); });
    ++id;
  }
  ASSERT_EQ(HwlAdc_Close(adc), 0);
  const std::vector<Heard> heard = recordings();
  std::pair<size_t, long> at{0, 0};
  for (const char* name : order) {
    SCOPED_TRACE(name);
    uint32_t rate = 0;
    const std::vector<int16_t> ref = mp3test::mpg123_decode(dir_->file(name), &rate);
    const size_t before = at.first;
    const Found f = find_played(heard, ref, rate, &at);
    ASSERT_TRUE(f.found) << "not heard at " << mp3_OutputRate(rate) << " Hz after recording " << before;
    EXPECT_EQ(heard[f.recording].rate, mp3_OutputRate(rate));
    EXPECT_EQ(f.off, 0u) << "of " << f.frames << " frames at gain " << f.gain;
  }
  // One recording a song (none at the broadcast's rate between them), but the two 48 kHz songs that follow each
  // other in the middle, which share one.
  std::vector<uint32_t> rates;
  for (const Heard& h : heard) rates.push_back(h.rate);
  const std::vector<uint32_t> want = {32000, 44100, 48000, 44100, 32000};
  ASSERT_GE(rates.size(), want.size());
  EXPECT_EQ(std::vector<uint32_t>(rates.end() - static_cast<long>(want.size()), rates.end()), want);
}

// A song started while another plays (the player's NEXT and PREV): a 32, a 22.05, a 48, a 22.05 kHz song each cut
// short after 200 ms by the next one's start, the last, at 32 kHz, played to its end. Each plays in a recording of
// its own (the output's rate changes at each), which must begin with the song's own sound: nothing loud before the
// place where mpg123's decode of the song begins in it (for the last, found sample for sample), nothing of the song
// cut short played on at the new rate.
TEST_F(Speakers, ASongStartedWhileAnotherPlaysBeginsWithItsOwnSoundAtItsOwnRate) {
  const char* names[] = {"l3-32000-stereo-cbr.mp3", "l3-22050-stereo-cbr.mp3", "l3-48000-stereo-cbr.mp3",
                         "l3-22050-stereo-cbr.mp3", "l3-32000-stereo-cbr.mp3"};
  int32_t id = 300;
  for (size_t i = 0; i < std::size(names); ++i) {
    SCOPED_TRACE(names[i]);
    if (i + 1 < std::size(names)) {
      ASSERT_NO_FATAL_FAILURE(start(id++, track(names[i])));
      pump(200);
      if (HasFatalFailure()) return;
      call([] { mp3_Stop(); });
    } else {
      play_through(id++, track(names[i]));
      if (HasFatalFailure()) return;
    }
  }
  const std::vector<Heard> heard = recordings();
  ASSERT_GE(heard.size(), std::size(names));
  const size_t first = heard.size() - std::size(names);
  for (size_t i = 0; i < std::size(names); ++i) {
    SCOPED_TRACE(std::string(names[i]) + " " + std::to_string(i));
    const Heard& h = heard[first + i];
    uint32_t rate = 0;
    const std::vector<int16_t> ref = mp3test::mpg123_decode(dir_->file(names[i]), &rate);
    EXPECT_EQ(h.rate, mp3_OutputRate(rate));
    // The recording's first loud sample and the decode's, at the output's rate.
    auto loud_at = [](const std::vector<int16_t>& pcm) {
      for (size_t k = 0; k < pcm.size(); ++k)
        if (std::abs(pcm[k]) >= 300) return static_cast<long>(k / 2);
      return -1L;
    };
    const long heard_loud = loud_at(h.pcm), song_loud = loud_at(ref);
    ASSERT_GE(song_loud, 0);
    ASSERT_GE(heard_loud, 0) << "the song sounds";
    if (i + 1 < std::size(names)) {
      // Cut short: at least the decode's silent lead at its start (its first loud frame comes no sooner).
      EXPECT_GE(heard_loud, song_loud * static_cast<long>(h.rate / rate)) << "sound before the song's own";
    } else {
      std::pair<size_t, long> at{0, 0};
      const std::vector<Heard> one = {h};
      const Found f = find_played(one, ref, rate, &at);
      ASSERT_TRUE(f.found);
      EXPECT_EQ(f.off, 0u);
      EXPECT_GE(heard_loud, f.begin + song_loud) << "sound before the song's own";
    }
  }
}

}  // namespace
