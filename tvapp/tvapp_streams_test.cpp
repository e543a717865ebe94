// tvapp's broadcast streams: the antenna's stream scanned and played, the
// guide's events and picture window, the manual scan and the caption variant.
#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cerrno>
#include <climits>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <mutex>
#include <random>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <tuple>
#include <vector>

#include <gtest/gtest.h>
#include <png.h>

#include "platform/board/disk_images_testing.h"
#include "platform/board/serial_line.h"
#include "platform/testing/wait.h"
#include "tvapp/gui/nine_part_testing.h"

#include "tvapp/tvapp_main_testing.h"

using namespace tvapp_testing;

namespace {

// The running set's channels from its antenna: with --antenna the board's RF
// environment broadcasts the test stream as 8-VSB on RF channel 2 (57 MHz).
// The remote's "2" and ENTER name no channel of the empty map, so the
// middleware scans RF channel 2, finds the stream's virtual channels as
// dvbinfo reads its TVCT, and tunes the first, 10.1. The TVCT names
// programmes 3 to 6, the stream carries programme 3 alone (10.1, as ffprobe
// reads its PAT): only 10.1 can play, so CH+ on 10.1 goes to a channel
// only when the scan's preview found 10.1's picture or sound. The channel
// banner at (50, 30)-(430, 70) of the GUI's surface then comes onto the
// panel's screenshot with the text its status gives, read by tesseract:
// none active (132) "Programme Locked"; 10.1 again, acquired (0) its
// number "10.1" and name, no picture yet (3) "Searching", not confirmed by
// the channel map (2) "No Channel". The picture round it is the broadcast's
// when the preview found it, else dark.
// What the speakers' WAVE file holds of a broadcast's sound: `want` is ffmpeg's decode of the stream's audio (16-bit
// stereo frames, the left sample low). From the file's first loud frame on (a quarter of the scaled decode's peak),
// the file is cut into half-second windows;
// a window matches when some frame of the decode starts a run that equals it, the right channel within 1 LSB and the
// left within `left_bound`, each sample of the decode first scaled by the speakers' volume as mixer 1 scales it (its
// gain word `gain` / 2^32, rounded; 0 is unity): the post-processing's chain is flat at the middle bass and treble,
// and the mixer passes the decoder on at the volume's gain. The stream plays in a loop, so each window is looked up on
// its own; a window that holds the loop point (one in six) matches no one-pass decode: the AC-3 decoder fills zero-bit
// mantissas with dither drawn from a generator its whole history moves, and the loop's first block is overlapped with
// the end of the loop before.
struct SoundHeard {
  uint32_t rate = 0;
  size_t windows = 0, matched = 0;
  int worst_right = 0, worst_left = 0;  // over the matched windows
};

// The mixer's gain word of the volume a fresh set plays at: its default volume's level on the volume curve of the
// board's default tuning file (/default/DTT_av.dat, words 13,813 and 13,815 + volume), over the mixer's full scale
// 1,150 (the chip library's AmGainWord); 0 when the file cannot be read.
uint32_t default_volume_gain(const std::string& root) {
  const int32_t level = fresh_volume_level(root);
  if (level < 0) return 0;
  if (level == 0) return 1;
  return static_cast<uint32_t>((static_cast<uint64_t>(level) << 32) / 1150);
}

SoundHeard broadcast_heard(const std::string& wav, std::vector<uint32_t> want, int left_bound, uint32_t gain) {
  SoundHeard h;
  if (gain != 0) {
    auto scaled = [gain](uint32_t f, int shift) {
      const int64_t v = static_cast<int16_t>(f >> shift & 0xFFFF);
      return static_cast<uint32_t>(static_cast<uint16_t>(static_cast<int16_t>((v * gain + (int64_t{1} << 31)) >> 32)));
    };
    for (uint32_t& f : want) f = scaled(f, 0) | scaled(f, 16) << 16;
  }
  const std::string bytes = slurp(wav);
  if (bytes.size() <= 44 || bytes.compare(0, 4, "RIFF") != 0) return h;
  std::memcpy(&h.rate, bytes.data() + 24, 4);
  std::vector<uint32_t> heard((bytes.size() - 44) / 4);
  std::memcpy(heard.data(), bytes.data() + 44, heard.size() * 4);
  auto left = [](uint32_t f) { return static_cast<int>(static_cast<int16_t>(f & 0xFFFF)); };
  auto right = [](uint32_t f) { return static_cast<int>(static_cast<int16_t>(f >> 16)); };
  int peak = 0;
  for (uint32_t f : want) peak = std::max(peak, std::abs(right(f)));
  size_t loud = 0;
  while (loud < heard.size() && std::abs(right(heard[loud])) < std::max(1, peak / 4)) ++loud;
  constexpr size_t kWindow = 24000, kProbe = 96;
  if (want.size() < kWindow) return h;
  for (size_t at = loud; at + kWindow <= heard.size(); at += kWindow) {
    ++h.windows;
    for (size_t o = 0; o + kWindow <= want.size(); ++o) {
      size_t i = 0;
      while (i < kProbe && std::abs(right(heard[at + i]) - right(want[o + i])) <= 1) ++i;
      if (i < kProbe) continue;
      int worst_r = 0, worst_l = 0;
      for (i = 0; i < kWindow; ++i) {
        worst_r = std::max(worst_r, std::abs(right(heard[at + i]) - right(want[o + i])));
        worst_l = std::max(worst_l, std::abs(left(heard[at + i]) - left(want[o + i])));
        if (worst_r > 1 || worst_l > left_bound) break;
      }
      if (i < kWindow) continue;
      ++h.matched;
      h.worst_right = std::max(h.worst_right, worst_r);
      h.worst_left = std::max(h.worst_left, worst_l);
      break;
    }
  }
  return h;
}

TEST_F(Tvapp, TheAntennasStreamScannedFromTheRemoteAndChannelUpOnItShowTheBanner) {
  const std::string root = dir_ + "/board", files = scratch("run"), png = files + "/banner.png";
  const std::string stream = std::string(VYR_DATA_DIR) + "/ts/atsc-av-psip.ts";
  const std::vector<std::string> oracle = dvbinfo_channels(stream);
  ASSERT_EQ(oracle, (std::vector<std::string>{"10.1", "10.2", "10.3", "10.4"})) << "dvbinfo's reading of the stream";
  std::vector<int> named;
  for (const TvctChannel& c : dvbinfo_tvct(stream)) named.push_back(c.program);
  ASSERT_EQ(named, (std::vector<int>{3, 4, 5, 6})) << "the TVCT's programme numbers";
  ASSERT_EQ(ffprobe_programs(stream), std::vector<int>{3}) << "the programmes the stream carries";
  ASSERT_EQ(powered_off_run("--board-root " + root, files, root).status, 0);
  {
    std::ofstream(root + "/mnt/nvram/APP_NVRAM.dat", std::ios::binary | std::ios::trunc)
        << "[SetupStep]=<9>\n[Language]=<1>\n";
  }
  TvappRun r("--board-root " + root + " --antenna " + stream + " --screenshot " + png, files);
  ASSERT_TRUE(r.up()) << r.out();
  ASSERT_TRUE(r.wait_for("(APP:ActiveApp: channel -2.-2 acquired)\n")) << "viewing, no channel yet: " << r.out();
  constexpr uint8_t kIrDigit2 = 0x90, kIrEnter = 0x78, kIrChannelUp = 0xA2;
  ASSERT_TRUE(remote_key(r, root, kIrDigit2, console_line(r, "(APP:ActiveApp: key 12)\n"))) << r.out();
  ASSERT_TRUE(remote_key(r, root, kIrEnter, console_line(r, "(APP:ChannelEntry: major 2 minor -1)\n"))) << r.out();
  ASSERT_TRUE(r.wait_for("frequency = 57000, demod = 8VSB", 1)) << r.out();
  // The GUI's time-outs held from the scan's tune on: the banner the tune brings stays as its first type drew it.
  ASSERT_TRUE(timeouts_held(r, true)) << r.out();
  ASSERT_TRUE(r.wait_for("(APP:ActiveApp: channel 10.1 acquired)\n", 1)) << r.out();
  const std::string scanned = r.out();
  for (const std::string& channel : oracle) {
    const std::string dot =
        "Major=" + channel.substr(0, channel.find('.')) + ", Minor=" + channel.substr(channel.find('.') + 1);
    EXPECT_EQ(count_of(scanned, "CMCU_AddChannel: virtual channel " + dot + "\n"), 1u) << channel << ": " << scanned;
  }
  // The scan previews the one channel whose programme plays (10.1): its verdict decides whether 10.1 is active.
  const size_t verdict = scanned.find("AVSM_Thread, videoPresent = ");
  ASSERT_NE(verdict, std::string::npos) << scanned;
  const std::string said_by_preview = scanned.substr(verdict, scanned.find('\n', verdict) - verdict);
  const bool picture = said_by_preview.find("videoPresent = TRUE") != std::string::npos;
  const bool active = picture || said_by_preview.find("audioPresent = TRUE") != std::string::npos;

  // A banner and its view, the whole line tesseract reads there, and where: the message view at (15, 5)-(132, 35)
  // of the banner (cut at its right edge: "Programme L"), or the number view at (39, 5)-(81, 35) for the channel
  // line, which a banner without a picture yet (3) shows until its message swaps in on its time-out, held here.
  const std::string shown = "(APP:ChannelBanner: Show type ", closed = "(APP:ProgramManager: banner closed)\n";
  const KitBox message{50 + 15, 30 + 5, 50 + 132, 30 + 35}, number{50 + 39, 30 + 5, 50 + 81, 30 + 35};
  const KitBox name{50 + 140, 30 + 5, 50 + 202, 30 + 35};
  // The types a banner of 10.1 may take: with it active, the channel line, 3 while its picture is yet to come and 0
  // once it has (never 2 or 130, a channel that cannot be had); with no active channel, 132 after CH+ (the stepping
  // filter's message).
  const bool line = active;
  const std::vector<int> allowed = active ? std::vector<int>{3, 0} : std::vector<int>{132};
  auto allowed_type = [&](int t) { return std::find(allowed.begin(), allowed.end(), t) != allowed.end(); };
  const KitBox& box = line ? number : message;
  const char* word = line ? "10.1" : "Programme L";
  auto message_blue = banner_message_blue;
  auto number_blue = banner_number_blue;
  auto types_since = [&](size_t from) {
    std::vector<int> types;
    const std::string now = r.out();
    for (size_t i = now.find(shown, from); i != std::string::npos; i = now.find(shown, i + 1))
      types.push_back(std::atoi(now.c_str() + i + shown.size()));
    return types;
  };
  MenuShot shot;
  size_t taken = 0;
  // The banner of the step's first type, `first`, read: the first shot that shows the expected view in its colour
  // while every type the set showed since `from` is still that one (a shot shows what was drawn before it was
  // looked at, so a later type cannot have drawn it), and the banner's first type is one the step may bring. On a
  // loaded host the first type can be followed by the next (3 by 0 as the picture comes) before any shot saw it:
  // then, and only when fewer than two shots were taken while the first type was the only one (a quiet host takes
  // several, which must show its view), a shot of the later type's view is read, every type since `from` being one
  // the step may bring.
  auto read_banner = [&](size_t from, int first, const char* step) {
    if (!allowed_type(first)) {
      ADD_FAILURE() << step << ": banner type " << first << ": " << r.out().substr(from);
      return std::string();
    }
    int shots_of_first = 0;
    EXPECT_TRUE(shoot_until(r, png, shot, taken,
                            [&](const MenuShot& s) {
                              const std::vector<int> types = types_since(from);
                              const bool coloured = s.count(box, line ? number_blue : message_blue) > 20;
                              if (std::all_of(types.begin(), types.end(), [&](int t) { return t == first; })) {
                                ++shots_of_first;
                                return coloured;
                              }
                              return shots_of_first < 2 && coloured &&
                                     std::all_of(types.begin(), types.end(), allowed_type);
                            }))
        << step << ": the view of banner type " << first << " in its colour (" << shots_of_first
        << " shots while it was the only type): " << r.out().substr(from);
    return trimmed(shot.read(box.x1, box.y1, box.x2, box.y2, true, "eng", files));
  };

  // The scan's banner, of 10.1 tuned: its first type is the channel line's without a picture (3) when 10.1 is
  // active and showed no picture to the scan's preview.
  const size_t tuned = scanned.rfind("(APP:ActiveApp: channel 10.1 acquired)\n");
  ASSERT_TRUE(r.wait_for(shown, count_of(scanned.substr(0, tuned), shown) + 1)) << r.out();
  const int scan_type = std::atoi(r.out().c_str() + r.out().find(shown, tuned) + shown.size());
  if (active) {
    if (!picture) {
      EXPECT_EQ(scan_type, 3) << "the scan's banner: " << r.out().substr(tuned);
    }
    EXPECT_EQ(read_banner(tuned, scan_type, "the scan's banner"), "10.1");
  }
  ASSERT_TRUE(timeouts_held(r, false)) << r.out();

  // The banner the key brings, and no other: the scan's own banner goes first, gone from the panel's pixels too (its
  // left end lies over a dark column beside the picture, black once it has gone), so that any banner a shot shows
  // later is one the key made. Then the GUI's time-outs are held until the banner is read: the banner of a channel
  // with a picture hides after its 3 s, which tesseract's reads on a loaded host outlast, and no message swaps in
  // meanwhile.
  ASSERT_TRUE(vyrtest::wait_until(
      [&] {
        const std::string now = r.out();
        const size_t last_shown = now.rfind(shown), last_closed = now.rfind(closed);
        return last_closed != std::string::npos && (last_shown == std::string::npos || last_closed > last_shown);
      },
      "the scan's banner closed"))
      << r.out();
  ASSERT_TRUE(shoot_until(r, png, shot, taken, [&](const MenuShot& s) { return s.at(50 + 6, 30 + 7) == 0; }))
      << "the scan's banner still on the panel: " << r.out();
  ASSERT_TRUE(timeouts_held(r, true)) << r.out();
  const size_t shows_before_key = count_of(r.out(), shown);
  ASSERT_TRUE(remote_key(r, root, kIrChannelUp, console_line(r, "(APP:ActiveApp: key 36)\n"))) << r.out();
  const size_t from = r.out().find("(APP:ActiveApp: key 36)\n");
  ASSERT_EQ(count_of(r.out().substr(0, from), shown), shows_before_key)
      << "a banner shown between the scan's and the key: " << r.out();
  ASSERT_TRUE(r.wait_for(shown, shows_before_key + 1)) << r.out();
  const size_t at = r.out().find(shown, from);
  const int type = std::atoi(r.out().c_str() + at + shown.size());
  const std::string after_key = r.out().substr(from);
  if (active) {
    // The only active channel: CH+ wraps onto 10.1 and tunes it again; the recall channel is 10.1.
    EXPECT_NE(after_key.find("trace: recall major stored 10\n"), std::string::npos) << after_key;
    EXPECT_NE(after_key.find("trace: recall minor stored 1\n"), std::string::npos) << after_key;
    EXPECT_NE(after_key.find("(APP:ActiveApp: channel 10.1 acquired)\n"), std::string::npos) << after_key;
  }
  const std::string said = read_banner(from, type, "after CH+");
  EXPECT_EQ(said, word) << "banner type " << type;
  RecordProperty("banner_text", said);
  RecordProperty("banner_type", type);
  if (line) {
    // The name's white over the translucent banner over the moving picture (whose bars of any colour may lie behind
    // a letter): the text keyed by its colour against what lies beneath it.
    EXPECT_EQ(trimmed(shot.read_keyed(name, 0xFFFFFF, files)), "KULX") << "the TVCT's short name of 10.1";
  } else {
    // Round the banner lies the broadcast's picture (cyan and blue bars among its colours, checked below): the
    // message's colour is looked for only in the dark columns beside the picture (canvas x 16 to 75 and 885 on).
    EXPECT_EQ(shot.count({16, 0, 50, 540}, message_blue) + shot.count({50, 0, 75, 30}, message_blue) +
                  shot.count({50, 70, 75, 540}, message_blue) + shot.count({885, 0, 960, 540}, message_blue),
              0)
        << "nothing of it outside the banner";
  }
  ASSERT_TRUE(timeouts_held(r, false)) << r.out();
  // 10.1 plays from the scan's tune on: the video plane round the banner shows the broadcast's picture, below the
  // banner (panel lines 100 on) within the floor of ffmpeg's decode of the frame shown; the panel's columns beside
  // the picture stay dark.
  int frame = -1;
  const double db = running_picture_psnr(r, png, taken, shot, stream,
                                         {kPanelPicture.x1, 100, kPanelPicture.x2, kPanelPicture.y2}, &frame);
  RecordProperty("picture_psnr", std::to_string(db));
  EXPECT_GE(db, kPictureFloorDb) << "ffmpeg's frame " << frame << " (" << said_by_preview << ")";
  EXPECT_EQ(shot.at(40, 520), 0u) << "the dark panel beside the picture";
  // The moving band is one picture in every shot (the screen shows the overlay as latched at the vertical sync): its
  // lower half matches the frame its upper half matches about as well as any frame, in each of five shots.
  for (int i = 0; i < 5; ++i) {
    MenuShot moving;
    r.signal(SIGUSR1);
    ASSERT_TRUE(r.wait_for("tvapp: screenshot written to " + png + "\n", ++taken) && moving.load(png)) << r.out();
    const BandMatch m = moving_band_match(moving, stream);
    RecordProperty("band_" + std::to_string(i), std::to_string(m.upper) + " " + std::to_string(m.lower) + " " +
                                                    std::to_string(m.lower_at_upper_db) + " " +
                                                    std::to_string(m.lower_db));
    EXPECT_GE(m.upper, 0) << "the band against ffmpeg's frames";
    EXPECT_LT(m.lower_db - m.lower_at_upper_db, 3.0)
        << "shot " << i << ": the band's upper half is frame " << m.upper << ", its lower half frame " << m.lower;
  }
  // The banner's left end, from (50, 30) of the canvas, lies over those dark columns: the skin's dialog panel composed
  // over them at the background's and the banner's opacities, the panel's own pixel there (6, 7 of the frame) darkened
  // in the same measure in all three channels.
  const uint32_t skin = skin_pixel("widgets/skin/dialog_panel", 6, 7);
  ASSERT_EQ(skin >> 24, 0xFFu);
  const uint32_t panel = shot.at(50 + 6, 30 + 7);
  const double k = static_cast<double>(panel >> 16 & 0xFF) / static_cast<double>(skin >> 16 & 0xFF);
  EXPECT_TRUE(k > 0.1 && k < 1.0 && scaled(panel, skin & 0xFFFFFF, k)) << std::hex << panel << " for " << skin;
  // The speakers play 10.1's sound: host/speakers.wav holds, at 48 kHz, at least three seconds (six half-second
  // windows) of ffmpeg's decode of the stream's AC-3 at the fresh set's volume, both channels within 1 LSB: the
  // decoder's input FIFO writes a
  // 32-bit word a sample, as its format says, the post-processing's chain reads them so, and the audio processor
  // reads them at its unpacked 16-bit resolution.
  std::vector<uint32_t> sound;
  {
    FILE* p =
        popen(("ffmpeg -nostdin -v error -i '" + stream + "' -map 0:a:0 -f s16le -ac 2 - 2>/dev/null").c_str(), "r");
    ASSERT_NE(p, nullptr);
    for (uint32_t f; std::fread(&f, 4, 1, p) == 1;) sound.push_back(f);
    pclose(p);
  }
  ASSERT_GT(sound.size(), 48000u * 29 / 10) << "ffmpeg: 3 s at 48 kHz";
  const std::string speakers = root + "/host/speakers.wav";
  SoundHeard heard;
  const uint32_t gain = default_volume_gain(root);
  ASSERT_NE(gain, 0u) << "the board's default tuning file";
  EXPECT_NE(gain, 1u) << "a fresh set's volume is not silent";
  for (int looks = 0; looks < 100 && (heard = broadcast_heard(speakers, sound, 1, gain)).matched < 6; ++looks)
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  keep_file(speakers, "antenna-speakers.wav");
  EXPECT_EQ(heard.rate, 48000u);
  EXPECT_GE(heard.matched, 6u) << heard.windows << " half-second windows of sound in " << speakers;
  RecordProperty("speakers_windows", static_cast<int>(heard.windows));
  RecordProperty("speakers_matched", static_cast<int>(heard.matched));
  RecordProperty("speakers_worst_right", heard.worst_right);
  RecordProperty("speakers_worst_left", heard.worst_left);
  ASSERT_TRUE(type_line(root + "/host/ttyS2", "power"));
  EXPECT_EQ(r.wait_exit(), 0) << r.out();
}

// The start and length of every event of source 1's EITs as dvbinfo reads the stream.
std::vector<std::pair<uint32_t, uint32_t>> dvbinfo_events(const std::string& ts) {
  std::vector<std::pair<uint32_t, uint32_t>> out;
  FILE* p = popen(("dvbinfo -f " + ts + " -s table 2>/dev/null").c_str(), "r");
  if (!p) return out;
  char line[512];
  bool eit = false, source1 = false;
  uint32_t start = 0;
  std::set<std::pair<uint32_t, uint32_t>> seen;
  while (std::fgets(line, sizeof line, p)) {
    uint32_t n = 0;
    if (std::strstr(line, "ATSC ")) eit = std::strstr(line, "ATSC EIT") != nullptr;
    if (eit && std::sscanf(line, " Source id : %u", &n) == 1) source1 = n == 1;
    if (eit && source1 && std::sscanf(line, " | Start time: %u", &n) == 1) start = n;
    if (eit && source1 && std::sscanf(line, " | Duration: %u", &n) == 1 && seen.insert({start, n}).second)
      out.emplace_back(start, n);
  }
  pclose(p);
  return out;
}

// The programme guide on the running set over the antenna's stream with a guide on the air (EIT-0, EIT-1 and ETT-0 of
// 10.1 made by testdata/ts/make_eit_stream.py): the remote's "2" ENTER scans RF channel 2 and tunes 10.1, the
// middleware's event database stores the stream's events as the broadcast repeats them (the guide of the watched
// channel changes: event 22), and the remote's GUIDE (0xC2) opens the guide on 10.1 with every event not yet over at
// the stream's time. The screenshot shows the list at (70, 80) of the GUI's canvas: twelve 32-pixel rows from y 98,
// each row's start time (the set's zone) and title as tesseract reads them the stored events', in start order, and
// the picture window (540, 80)-(860, 260) in its white frame with nothing of the GUI inside it.
TEST_F(Tvapp, TheAntennasGuideStreamShowsItsEventsInTheGuidesTwelveRows) {
  const std::string root = dir_ + "/board", files = scratch("run"), png = files + "/guide.png";
  const std::string folder = std::string(VYR_DATA_DIR) + "/ts/", stream = folder + "atsc-av-psip-eit.ts";
  // The stream in the tree is what its generator makes, and dvbinfo reads the events the generator lists.
  ASSERT_EQ(std::system((std::string(VYR_PYTHON3) + " " + folder + "make_eit_stream.py " + folder + "atsc-av-psip.ts " +
                         files + "/made.ts")
                            .c_str()),
            0);
  ASSERT_EQ(slurp(files + "/made.ts"), slurp(stream)) << "the generator's stream";
  const std::vector<GuideEvent> made = generator_events(folder + "make_eit_stream.py");
  ASSERT_EQ(made.size(), 14u);
  std::vector<std::pair<uint32_t, uint32_t>> listed;
  for (const GuideEvent& e : made) listed.emplace_back(e.start, e.length);
  ASSERT_EQ(dvbinfo_events(stream), listed) << "dvbinfo's reading of the stream's event tables";
  // The events not over at the stream's time (its STT), in start order: the guide's.
  const std::vector<GuideEvent> due = guide_events_due(made);
  ASSERT_GE(due.size(), 13u);

  ASSERT_EQ(powered_off_run("--board-root " + root, files, root).status, 0);
  {
    std::ofstream(root + "/mnt/nvram/APP_NVRAM.dat", std::ios::binary | std::ios::trunc)
        << "[SetupStep]=<9>\n[Language]=<1>\n";
  }
  TvappRun r("--board-root " + root + " --antenna " + stream + " --screenshot " + png, files);
  ASSERT_TRUE(r.up()) << r.out();
  ASSERT_TRUE(r.wait_for("(APP:ActiveApp: channel -2.-2 acquired)\n")) << "viewing, no channel yet: " << r.out();
  constexpr uint8_t kIrDigit2 = 0x90, kIrEnter = 0x78;
  ASSERT_TRUE(remote_key(r, root, kIrDigit2, console_line(r, "(APP:ActiveApp: key 12)\n"))) << r.out();
  ASSERT_TRUE(remote_key(r, root, kIrEnter, console_line(r, "(APP:ActiveApp: channel 10.1 acquired)\n"))) << r.out();
  ASSERT_TRUE(r.wait_for("tvapp: middleware event 22 (56 bytes)\n", 1)) << "10.1's guide changed: " << r.out();
  // The guide as it opens with every event, then its rows on the panel.
  MenuShot shot;
  size_t taken = 0;
  ASSERT_EQ(open_guide_with(r, root, png, shot, taken, static_cast<int>(due.size())), static_cast<int>(due.size()))
      << r.out();
  EXPECT_NE(r.out().find("(APP:EPGDialog: ShowChannel 10.1)\n"), std::string::npos) << r.out();
  expect_guide_rows(r, png, files + "/guide-open.png", shot, taken, due, files);
  if (HasFatalFailure()) return;
  // The picture window: its white frame, and inside it the video plane, nothing of the GUI: the broadcast's picture
  // (a test pattern: more than half of it lit, in many colours). The picture takes the window a few frames after the
  // guide opens (the path's property 63 moves it there): screenshots until it shows, at most 50.
  constexpr KitBox kMicro{540, 80, 860, 260};
  EXPECT_EQ(shot.at(kMicro.x1, (kMicro.y1 + kMicro.y2) / 2), 0xFFFFFFu);
  EXPECT_EQ(shot.at((kMicro.x1 + kMicro.x2) / 2, kMicro.y2 - 1), 0xFFFFFFu);
  const KitBox inside{kMicro.x1 + 3, kMicro.y1 + 3, kMicro.x2 - 3, kMicro.y2 - 3};
  std::set<uint32_t> colours;
  int lit = 0;
  const auto picture_shows = [&](const MenuShot& s) {
    colours.clear();
    lit = s.count(inside, [&](uint32_t c) {
      colours.insert(c);
      return c != 0;
    });
    return lit > (inside.x2 - inside.x1) * (inside.y2 - inside.y1) / 2 && colours.size() > 16u;
  };
  if (!picture_shows(shot)) shoot_until(r, png, shot, taken, picture_shows);
  RecordProperty("micro_window_colours", static_cast<int>(colours.size()));
  EXPECT_GT(lit, (inside.x2 - inside.x1) * (inside.y2 - inside.y1) / 2) << "the picture shows through";
  EXPECT_GT(colours.size(), 16u) << "a picture, not a fill";
  ASSERT_TRUE(type_line(root + "/host/ttyS2", "power"));
  EXPECT_EQ(r.wait_exit(), 0) << r.out();
}

// The picture keeps its box through the guide: 10.1 of the antenna's stream plays pillarboxed (the log's destination
// is the panel's picture area), the guide's picture window takes it while the guide is up, and when GUIDE closes the
// guide the picture is back in that box: the same destination in the log, the picture within the floor of ffmpeg's
// decode below the banner's lines (a picture scaled to the whole panel shows about 7 dB there), the panel's columns
// beside it dark.
TEST_F(Tvapp, TheGuidesPictureWindowGivesThePictureItsBoxBackOnClosing) {
  const std::string root = dir_ + "/board", files = scratch("run"), png = files + "/box.png";
  const std::string stream = std::string(VYR_DATA_DIR) + "/ts/atsc-av-psip.ts";
  ASSERT_EQ(powered_off_run("--board-root " + root, files, root).status, 0);
  {
    std::ofstream(root + "/mnt/nvram/APP_NVRAM.dat", std::ios::binary | std::ios::trunc)
        << "[SetupStep]=<9>\n[Language]=<1>\n";
  }
  TvappRun r("--board-root " + root + " --antenna " + stream + " --screenshot " + png, files);
  ASSERT_TRUE(r.up()) << r.out();
  ASSERT_TRUE(r.wait_for("(APP:ActiveApp: channel -2.-2 acquired)\n")) << "viewing, no channel yet: " << r.out();
  constexpr uint8_t kIrDigit2 = 0x90, kIrEnter = 0x78, kIrGuide = 0xC2;
  ASSERT_TRUE(remote_key(r, root, kIrDigit2, console_line(r, "(APP:ActiveApp: key 12)\n"))) << r.out();
  ASSERT_TRUE(remote_key(r, root, kIrEnter, console_line(r, "(APP:ActiveApp: channel 10.1 acquired)\n"))) << r.out();
  const std::string destination = "bcm_CalculateVideoRectangle: Destination[";
  auto last_destination = [&] {
    const std::string out = r.out();
    const size_t at = out.rfind(destination);
    return at == std::string::npos ? std::string() : out.substr(at, out.find(" $@", at) - at);
  };
  // The panel's picture area in the log's words (top, left, width, height).
  const std::string box = "Top(" + std::to_string(kPanelPicture.y1) + ") Left(" + std::to_string(kPanelPicture.x1) +
                          ") Width(" + std::to_string(kPanelPicture.x2 - kPanelPicture.x1) + ") Height(" +
                          std::to_string(kPanelPicture.y2 - kPanelPicture.y1) + ")";
  const PanelBox below_banner{kPanelPicture.x1, 100, kPanelPicture.x2, kPanelPicture.y2};
  // Canvas columns 5-70 lie beside the picture area (panel columns below 100).
  const KitBox beside{5, 150, 70, 530};
  auto lit = [](uint32_t c) { return c != 0; };
  MenuShot shot;
  size_t taken = 0;
  // The picture in its box before the guide (a shot before the stream's aspect has set the box shows the picture
  // across the columns beside it).
  ASSERT_TRUE(shoot_until(r, png, shot, taken, [&](const MenuShot& s) {
    return s.count({100, 150, 860, 530}, lit) > (860 - 100) * (530 - 150) / 2 && s.count(beside, lit) == 0;
  })) << r.out();
  const std::string before = last_destination();
  ASSERT_NE(before.find(box), std::string::npos) << "the pillarboxed destination: " << before;
  int frame = -1;
  const double db_before = running_picture_psnr(r, png, taken, shot, stream, below_banner, &frame);
  RecordProperty("picture_psnr_before", std::to_string(db_before));
  EXPECT_GE(db_before, kPictureFloorDb) << "ffmpeg's frame " << frame;
  EXPECT_EQ(shot.count(beside, lit), 0) << "the dark columns beside the picture";
  // The guide: the picture shows in its picture window (540, 80)-(860, 260).
  ASSERT_TRUE(remote_key(r, root, kIrGuide, console_line(r, "(APP:EPGDialog: ShowChannel 10.1)\n"))) << r.out();
  const KitBox inside{kGuideMicro.x1 + 3, kGuideMicro.y1 + 3, kGuideMicro.x2 - 3, kGuideMicro.y2 - 3};
  ASSERT_TRUE(shoot_until(r, png, shot, taken, [&](const MenuShot& s) {
    return guide_frame_shown(s) && s.count(inside, lit) > (inside.x2 - inside.x1) * (inside.y2 - inside.y1) / 2;
  })) << r.out();
  // GUIDE closes it; shots until its frame has left the panel.
  ASSERT_TRUE(remote_key(r, root, kIrGuide, console_line(r, "(APP:EPGDialog: closed)\n"))) << r.out();
  ASSERT_TRUE(shoot_until(r, png, shot, taken,
                          [&](const MenuShot& s) { return !guide_frame_shown(s) && s.count(beside, lit) == 0; }))
      << "the guide gone, the columns beside the picture dark: " << r.out();
  EXPECT_EQ(last_destination(), before) << "the destination after the guide";
  const double db_after = running_picture_psnr(r, png, taken, shot, stream, below_banner, &frame);
  RecordProperty("picture_psnr_after", std::to_string(db_after));
  EXPECT_GE(db_after, kPictureFloorDb) << "ffmpeg's frame " << frame;
  EXPECT_EQ(shot.count(beside, lit), 0) << "the dark columns beside the picture";
  std::filesystem::copy_file(png, files + "/after-guide.png", std::filesystem::copy_options::overwrite_existing);
  ASSERT_TRUE(type_line(root + "/host/ttyS2", "power"));
  EXPECT_EQ(r.wait_exit(), 0) << r.out();
}

// The form on top owns the keys, over 10.1 of the guide stream. Over the surf guide (DOWN) GUIDE is the surf guide's
// own key: the first shows its information, the second closes it. Over the channel banner (CH+) and once the surf
// guide has gone, GUIDE opens the programme guide, and the DOWN after it moves the guide's selection to its second
// event. The main screen sees none of those keys (a DOWN of its own would open the surf guide over the guide).
TEST_F(Tvapp, TheGuideKeyAndTheDownAfterItGoToTheFormOnTop) {
  const std::string root = dir_ + "/board", files = scratch("run"), png = files + "/keys.png";
  const std::string stream = std::string(VYR_DATA_DIR) + "/ts/atsc-av-psip-eit.ts";
  ASSERT_EQ(powered_off_run("--board-root " + root, files, root).status, 0);
  {
    std::ofstream(root + "/mnt/nvram/APP_NVRAM.dat", std::ios::binary | std::ios::trunc)
        << "[SetupStep]=<9>\n[Language]=<1>\n";
  }
  TvappRun r("--board-root " + root + " --antenna " + stream + " --screenshot " + png, files);
  ASSERT_TRUE(r.up()) << r.out();
  ASSERT_TRUE(r.wait_for("(APP:ActiveApp: channel -2.-2 acquired)\n")) << "viewing, no channel yet: " << r.out();
  constexpr uint8_t kIrDigit2 = 0x90, kIrEnter = 0x78, kIrChannelUp = 0xA2, kIrGuide = 0xC2;
  ASSERT_TRUE(remote_key(r, root, kIrDigit2, console_line(r, "(APP:ActiveApp: key 12)\n"))) << r.out();
  ASSERT_TRUE(remote_key(r, root, kIrEnter, console_line(r, "(APP:ActiveApp: channel 10.1 acquired)\n"))) << r.out();
  ASSERT_TRUE(r.wait_for("tvapp: middleware event 22 (56 bytes)\n", 1)) << "10.1's guide changed: " << r.out();
  const std::string main_down = "(APP:ActiveApp: key 5)\n", main_guide = "(APP:ActiveApp: key 66)\n";
  // GUIDE opens the programme guide; DOWN moves its selection and reaches nothing below it; GUIDE closes it.
  auto guide_takes_down = [&] {
    ASSERT_TRUE(remote_key(r, root, kIrGuide, console_line(r, "(APP:EPGDialog: ShowChannel 10.1)\n"))) << r.out();
    const size_t downs = count_of(r.out(), main_down), from = r.out().size();
    ASSERT_TRUE(remote_key(r, root, kIrDown, console_line(r, "(APP:EPGDialog: selection 1)\n")))
        << r.out().substr(from);
    EXPECT_EQ(count_of(r.out(), main_down), downs) << r.out().substr(from);
    ASSERT_TRUE(remote_key(r, root, kIrGuide, console_line(r, "(APP:EPGDialog: closed)\n"))) << r.out();
  };
  {
    SCOPED_TRACE("the surf guide");
    ASSERT_TRUE(remote_key(r, root, kIrDown, console_line(r, "(APP:SurfGuide: ShowChannel 10.1)\n"))) << r.out();
    const size_t guides = count_of(r.out(), main_guide), from = r.out().size();
    ASSERT_TRUE(remote_key(r, root, kIrGuide, console_line(r, "(APP:SurfGuide: information shown)\n")))
        << r.out().substr(from);
    ASSERT_TRUE(remote_key(r, root, kIrGuide, console_line(r, "(APP:SurfGuide: closed)\n"))) << r.out().substr(from);
    EXPECT_EQ(count_of(r.out(), main_guide), guides) << r.out().substr(from);
    guide_takes_down();
    if (HasFatalFailure()) return;
  }
  {
    SCOPED_TRACE("the channel banner");
    ASSERT_TRUE(remote_key(r, root, kIrChannelUp, console_line(r, "(APP:ChannelBanner: Show type "))) << r.out();
    guide_takes_down();
    if (HasFatalFailure()) return;
  }
  ASSERT_TRUE(type_line(root + "/host/ttyS2", "power"));
  EXPECT_EQ(r.wait_exit(), 0) << r.out();
}

// The channel menu's manual scan page on the running set, driven by the
// remote: RF channel 2 typed, DOWN to Seek, OK scans it on the antenna
// (the test stream as 8-VSB at 57 MHz). While the scan runs Seek's caption
// is grey; its result fills the page's found list with the stream's
// virtual channels as dvbinfo reads its TVCT, whose short names tesseract
// reads on the list's rows, and Seek's caption is no longer grey. The page
// stands at (560, 85) of the canvas, its list at (70, 60) of the page, the
// rows 36 apart from (19, 29) of the list: number (8, 5)-(65, 28), name
// (62, 5)-(124, 28) of a row; each row's signal meter shows the clean antenna's strong signal.
TEST_F(Tvapp, TheManualScanPageScansTheAntennasRfChannelAndListsWhatItFound) {
  const std::string root = dir_ + "/board", files = scratch("run"), png = files + "/manual_scan.png";
  const std::string stream = std::string(VYR_DATA_DIR) + "/ts/atsc-av-psip.ts";
  const std::vector<std::string> oracle = dvbinfo_channels(stream);
  ASSERT_EQ(oracle, (std::vector<std::string>{"10.1", "10.2", "10.3", "10.4"})) << "dvbinfo's reading of the stream";
  ASSERT_EQ(powered_off_run("--board-root " + root, files, root).status, 0);
  {
    std::ofstream(root + "/mnt/nvram/APP_NVRAM.dat", std::ios::binary | std::ios::trunc)
        << "[SetupStep]=<9>\n[Language]=<1>\n";
  }
  TvappRun r("--board-root " + root + " --antenna " + stream + " --screenshot " + png, files);
  ASSERT_TRUE(r.up()) << r.out();
  ASSERT_TRUE(r.wait_for("(APP:ActiveApp: channel -2.-2 acquired)\n")) << "viewing, no channel yet: " << r.out();
  constexpr uint8_t kIrRight = 0xF8, kIrOk = 0x78, kIrDigit2 = 0x90;
  const std::string highlight = "MenuSystem detected highlight on";
  ASSERT_TRUE(remote_key(r, root, kIrMenu, console_line(r, highlight + "6\n"))) << r.out();
  for (int row = 1; row <= 3; ++row) {  // down to Channel
    ASSERT_TRUE(remote_key(r, root, kIrDown, console_line(r, highlight))) << r.out();
  }
  ASSERT_TRUE(r.wait_for(highlight + "3\n")) << r.out();
  ASSERT_TRUE(remote_key(r, root, kIrRight, console_line(r, "MenuSystem detected action on3\n"))) << r.out();
  for (int id : {0x43, 0x53, 0x63}) {  // the additive, automatic and manual scan rows
    ASSERT_TRUE(remote_key(r, root, kIrDown, console_line(r, highlight + std::to_string(id) + "\n"))) << r.out();
  }
  ASSERT_TRUE(
      remote_key(r, root, kIrRight, console_line(r, "MenuSystem detected action on" + std::to_string(0x63) + "\n")))
      << r.out();
  MenuShot shot;
  size_t taken = 0;
  constexpr int kPageX = 560, kPageY = 85;
  const KitBox seek{kPageX + 14, kPageY + 276, kPageX + 82, kPageY + 304};
  auto grey = [](uint32_t c) { return near(c, 0x808080, 4); };
  // The page has the focus: the focus frame's amber ring 6 pixels round the entry (19, 86)-(79, 116), counted
  // between the two (whatever the entry's own fill).
  const KitBox frame{kPageX + 13, kPageY + 80, kPageX + 85, kPageY + 122};
  const KitBox entry_box{kPageX + 19, kPageY + 86, kPageX + 79, kPageY + 116};
  auto entry_focused = [&] {
    return shoot_until(r, png, shot, taken, [&](const MenuShot& s) {
      const auto amber = [](uint32_t c) { return near(c, kFocusAmber, 12); };
      return s.count(frame, amber) - s.count(entry_box, amber) > 100;
    });
  };
  ASSERT_TRUE(entry_focused()) << std::hex << shot.at(frame.x1 + 2, frame.y1 + 2) << "\n" << r.out();
  // Seek focused: its amber fill.
  auto seek_focused = [&] {
    return shoot_until(r, png, shot, taken, [&](const MenuShot& s) {
      return s.count(seek, [](uint32_t c) { return near(c, 0xFFC200, 12); }) > 100;
    });
  };
  // RF 70 is no antenna channel: the middleware refuses it (2), the page says so and empties the entry.
  constexpr uint8_t kIrDigit7 = 0x08, kIrDigit0 = 0xA8, kIrUp = 0x98;
  const std::string entry = "ChannelEntryButton: major ";
  ASSERT_TRUE(remote_key(r, root, kIrDigit7, console_line(r, entry + "7 minor 0\n"))) << r.out();
  ASSERT_TRUE(remote_key(r, root, kIrDigit0, console_line(r, entry + "70 minor 0\n"))) << r.out();
  ASSERT_TRUE(remote_key(r, root, kIrDown, seek_focused)) << std::hex << shot.at(seek.x1 + 10, seek.y1 + 5);
  ASSERT_TRUE(remote_key(r, root, kIrOk, console_line(r, "single scan error: 2\n"))) << r.out();
  EXPECT_EQ(r.out().find("frequency = 57000, demod = 8VSB"), std::string::npos) << "nothing tuned";
  // UP focuses the entry again, its frame seen before the digit goes, so that the digit lands in the entry.
  ASSERT_TRUE(remote_key(r, root, kIrUp, entry_focused)) << r.out();
  ASSERT_TRUE(remote_key(r, root, kIrDigit2, console_line(r, entry + "2 minor 0\n")))
      << "the emptied entry takes the 2: " << r.out();
  EXPECT_EQ(shot.count(seek, grey), 0) << "Seek is not grey before the scan";
  ASSERT_TRUE(remote_key(r, root, kIrDown, seek_focused)) << std::hex << shot.at(seek.x1 + 10, seek.y1 + 5) << "\n"
                                                          << r.out();
  const size_t before = r.out().size();
  ASSERT_TRUE(remote_key(r, root, kIrOk, console_line(r, "frequency = 57000, demod = 8VSB"))) << r.out();
  // While the scan runs (until the middleware's result reaches the page's list) Seek's caption is grey.
  const std::string completed = "ScanList: found " + oracle.back() + "\n";
  bool grey_seen = false;
  int scanning_shots = 0;
  for (; scanning_shots < 50 && !grey_seen && count_of(r.out().substr(before), completed) == 0; ++scanning_shots) {
    r.signal(SIGUSR1);
    ASSERT_TRUE(r.wait_for("tvapp: screenshot written to " + png + "\n", ++taken)) << r.out();
    // A shot taken after the result came shows the page unlocked already.
    grey_seen = shot.load(png) && shot.count(seek, grey) > 0;
  }
  ASSERT_TRUE(r.wait_for(completed, count_of(r.out().substr(0, before), completed) + 1, 120)) << r.out();
  const std::string scanned = r.out().substr(before);
  for (const std::string& channel : oracle) {
    const std::string dot =
        "Major=" + channel.substr(0, channel.find('.')) + ", Minor=" + channel.substr(channel.find('.') + 1);
    EXPECT_EQ(count_of(scanned, "CMCU_AddChannel: virtual channel " + dot + "\n"), 1u) << channel << ": " << scanned;
    EXPECT_EQ(count_of(scanned, "ScanList: found " + channel + "\n"), 1u) << "the found list loaded " << channel;
  }
  EXPECT_EQ(scanned.find("single scan error: "), std::string::npos) << scanned;
  // The scan takes seconds: only one that ended by the first shot may leave no grey Seek to see.
  EXPECT_TRUE(grey_seen || scanning_shots <= 1) << "no grey Seek in " << scanning_shots << " shots while scanning";
  RecordProperty("seek_grey_seen_while_scanning", grey_seen ? 1 : 0);
  // The found list's four rows: light text in each row's name place, none in the fifth row's.
  auto light = [](uint32_t c) { return (c >> 16 & 0xFF) > 150 && (c >> 8 & 0xFF) > 150 && (c & 0xFF) > 150; };
  auto name_box = [&](int k) {
    const int x = kPageX + 70 + 19, y = kPageY + 60 + 29 + 36 * k;
    return KitBox{x + 62, y + 5, x + 124, y + 28};
  };
  auto number_box = [&](int k) {
    const int x = kPageX + 70 + 19, y = kPageY + 60 + 29 + 36 * k;
    return KitBox{x + 8, y + 5, x + 65, y + 28};
  };
  // The shot once every row's name and number read (a loaded host may show the rows' light before all their text).
  const char* names[] = {"KULX", "TelXito", "LightTV", "Quest"};
  std::string read_names[4], read_numbers[4];
  auto rows_read = [&](const MenuShot& s) {
    for (int k = 0; k < 4; ++k) {
      const KitBox n = name_box(k), m = number_box(k);
      read_names[k] = s.read(n.x1, n.y1, n.x2 + 40, n.y2, true, "eng", files);
      read_numbers[k] = s.read(m.x1, m.y1, m.x2, m.y2, true, "eng", files);
      if (read_names[k].find(names[k]) == std::string::npos ||
          read_numbers[k].find(oracle[static_cast<size_t>(k)]) == std::string::npos)
        return false;
    }
    return true;
  };
  ASSERT_TRUE(shoot_until(r, png, shot, taken,
                          [&](const MenuShot& s) {
                            for (int k = 0; k < 4; ++k)
                              if (s.count(name_box(k), light) <= 10) return false;
                            return s.count(seek, grey) == 0 && rows_read(s);
                          }))
      << "rows read: " << read_names[0] << " " << read_numbers[0] << " | " << read_names[1] << " " << read_numbers[1]
      << " | " << read_names[2] << " " << read_numbers[2] << " | " << read_names[3] << " " << read_numbers[3] << "\n"
      << r.out();
  EXPECT_EQ(shot.count(name_box(4), light), 0) << "four rows only";
  for (int k = 0; k < 4; ++k) {
    SCOPED_TRACE(oracle[static_cast<size_t>(k)]);
    // The row's signal meter at (137, 6)-(191, 24) of the row, read off the screen: the antenna's clean signal
    // lights the strong meter's rising bars in its blue up to the meter's right end (one weak bar lights some 20
    // points at its left end, in the weak meter's amber), none in amber.
    const KitBox meter{kPageX + 70 + 19 + 137, kPageY + 60 + 29 + 36 * k + 6, kPageX + 70 + 19 + 191,
                       kPageY + 60 + 29 + 36 * k + 24};
    const auto strong = [](uint32_t c) { return near(c, 0x14C8F0, 24); };
    const int lit = shot.count(meter, strong);
    int right = -1;
    for (int x = meter.x1; x < meter.x2; ++x) {
      if (shot.count({x, meter.y1, x + 1, meter.y2}, strong) > 0) right = x;
    }
    EXPECT_GT(lit, 150) << "row " << k << ": the strong meter's bars";
    EXPECT_GE(right, meter.x1 + 40) << "row " << k << ": lit to the meter's right end";
    EXPECT_EQ(shot.count(meter, [](uint32_t c) { return near(c, kFocusAmber, 24); }), 0)
        << "row " << k << ": no weak meter";
  }
  ASSERT_TRUE(type_line(root + "/host/ttyS2", "power"));
  EXPECT_EQ(r.wait_exit(), 0) << r.out();
}

// Captions on the antenna's caption variant: the caption generator rewrites the test stream's video in place (each
// picture's user data gains a CEA-708 caption of service 1, window 0 defined and written again in place every 15
// pictures; PSIP, PAT/PMT, audio and PIDs as they were), which zvbi-atsc-cc reads. The running set scans it from the
// remote as the antenna's stream, plays 10.1, and the remote's CAPTION key opens the caption pop-up on "off";
// CAPTION again applies the next mode at once, captions on (no third key: the second CAPTION applies the mode itself,
// where an ENTER would apply the focused "off"). The caption decoder takes the
// user data with the video decoder's picture reports: the caption's two rows come onto the picture in the pen's
// white on its black background, where the window stands, and tesseract reads them.
TEST_F(Tvapp, TheCaptionVariantOfTheAntennasStreamShowsItsCaptionInThePicture) {
  const std::string root = dir_ + "/board", files = scratch("run"), png = files + "/captions.png";
  const std::string stream = files + "/atsc-av-psip-cc.ts";
  ASSERT_EQ(std::system((std::string(VYR_PYTHON3) + " " + VYR_CAPTION_GENERATOR + " " + VYR_DATA_DIR +
                         "/ts/atsc-av-psip.ts " + stream + " inplace")
                            .c_str()),
            0)
      << "the caption generator";
  ASSERT_EQ(dvbinfo_channels(stream), (std::vector<std::string>{"10.1", "10.2", "10.3", "10.4"})) << "its TVCT";
  ASSERT_EQ(ffprobe_programs(stream), std::vector<int>{3}) << "its programmes";
  {
    // Service 1 as Debian zvbi's zvbi-atsc-cc prints it (a window's rows each time it is cleared).
    std::ofstream(files + "/channels.conf") << "TEST:57028615:8VSB:49:52:3\n";
  }
  ASSERT_EQ(std::system(("zvbi-atsc-cc --atsc -T -e " + files + "/channels.conf -p -9 " + files + "/s1.txt TEST < " +
                         stream + " > /dev/null 2>&1")
                            .c_str()),
            0)
      << "zvbi-atsc-cc (Debian zvbi)";
  const std::string zvbi = slurp(files + "/s1.txt");
  EXPECT_GE(count_of(zvbi, "HELLO FROM SERVICE ONE"), 5u) << zvbi;
  EXPECT_GE(count_of(zvbi, "SECOND ROW OF ONE"), 5u) << zvbi;

  ASSERT_EQ(powered_off_run("--board-root " + root, files, root).status, 0);
  {
    std::ofstream(root + "/mnt/nvram/APP_NVRAM.dat", std::ios::binary | std::ios::trunc)
        << "[SetupStep]=<9>\n[Language]=<1>\n";
  }
  TvappRun r("--board-root " + root + " --antenna " + stream + " --screenshot " + png, files);
  ASSERT_TRUE(r.up()) << r.out();
  ASSERT_TRUE(r.wait_for("(APP:ActiveApp: channel -2.-2 acquired)\n")) << "viewing, no channel yet: " << r.out();
  constexpr uint8_t kIrDigit2 = 0x90, kIrEnter = 0x78, kIrCaption = 0x52;
  ASSERT_TRUE(remote_key(r, root, kIrDigit2, console_line(r, "(APP:ActiveApp: key 12)\n"))) << r.out();
  ASSERT_TRUE(remote_key(r, root, kIrEnter, console_line(r, "(APP:ChannelEntry: major 2 minor -1)\n"))) << r.out();
  ASSERT_TRUE(r.wait_for("(APP:ActiveApp: channel 10.1 acquired)\n", 1)) << r.out();
  ASSERT_TRUE(r.wait_for("(APP:ProgramManager: banner closed)\n", 1)) << r.out();
  // The caption window on the panel: (207, 167)-(1147, 241), its rows 37 lines high; on the GUI's canvas as below.
  const KitBox window{155, 125, 860, 181}, first_row{155, 125, 860, 153}, second_row{155, 153, 860, 181};
  const int area = (window.x2 - window.x1) * (window.y2 - window.y1);
  auto black = [](uint32_t c) { return (c >> 16 & 0xFF) < 40 && (c >> 8 & 0xFF) < 40 && (c & 0xFF) < 40; };
  MenuShot shot;
  size_t taken = 0;
  // Captions off (the settings' default): the picture's bars where the window will stand, once the picture shows.
  EXPECT_TRUE(shoot_until(r, png, shot, taken, [&](const MenuShot& s) { return s.count(window, black) < area / 5; }))
      << "the picture without a caption: " << shot.count(window, black) << " of " << area << " points black";
  ASSERT_TRUE(remote_key(r, root, kIrCaption, console_line(r, "(APP:ActiveApp: key 76)\n")))
      << "the pop-up opens: " << r.out();
  // The window's rows come with the pictures' user data (written again every half second): shots until one shows
  // both rows whole.
  std::string first, second;
  const bool read = remote_key(r, root, kIrCaption, [&] {
    return shoot_until(r, png, shot, taken, [&](const MenuShot& s) {
      first = s.read(first_row.x1, first_row.y1, first_row.x2, first_row.y2, true, "eng", files);
      second = s.read(second_row.x1, second_row.y1, second_row.x2, second_row.y2, true, "eng", files);
      return first.find("HELLO FROM SERVICE ONE") != std::string::npos &&
             second.find("SECOND ROW OF ONE") != std::string::npos;
    });
  });
  ASSERT_TRUE(read) << "read: " << first << " / " << second << "\n" << r.out();
  RecordProperty("caption_shots", static_cast<int>(taken));
  // The pen's black background fills the window round the text; the picture goes on round it and below it.
  EXPECT_GT(shot.count(window, black), area * 8 / 10) << "the caption's background";
  EXPECT_FALSE(black(shot.at(window.x1 + 300, window.y2 + 6))) << std::hex << shot.at(window.x1 + 300, window.y2 + 6);
  EXPECT_FALSE(black(shot.at(window.x1 + 300, window.y1 - 6))) << std::hex << shot.at(window.x1 + 300, window.y1 - 6);
  int frame = -1;
  const double db = running_picture_psnr(r, png, taken, shot, stream,
                                         {kPanelPicture.x1, 260, kPanelPicture.x2, kPanelPicture.y2}, &frame);
  RecordProperty("picture_psnr", std::to_string(db));
  EXPECT_GE(db, kPictureFloorDb) << "ffmpeg's frame " << frame;
  ASSERT_TRUE(type_line(root + "/host/ttyS2", "power"));
  EXPECT_EQ(r.wait_exit(), 0) << r.out();
}

// The owner's volume on 10.1's sound: the set starts at its default volume 30, and each of 20 VOL- (typed on the
// factory port) lowers the speakers' level step by step as the board's volume curve says (its tuning partition's
// /default/DTT_av.dat: the level over the one at 30, both channels within 0.6 %), each step by at least 0.3 dB and
// the 20 by at least 10 dB, as a viewer can hear; MUTE silences both channels and MUTE again brings the last level
// back.
TEST_F(Tvapp, TheSpeakersFollowTheVolumeKeysAndMuteOnTheBroadcastsSound) {
  const std::string root = dir_ + "/board", files = scratch("run");
  const std::string stream = std::string(VYR_DATA_DIR) + "/ts/atsc-av-psip.ts";
  ASSERT_EQ(powered_off_run("--board-root " + root, files, root).status, 0);
  {
    std::ofstream(root + "/mnt/nvram/APP_NVRAM.dat", std::ios::binary | std::ios::trunc)
        << "[SetupStep]=<9>\n[Language]=<1>\n";
  }
  TvappRun r("--board-root " + root + " --antenna " + stream, files);
  ASSERT_TRUE(r.up()) << r.out();
  ASSERT_TRUE(r.wait_for("(APP:ActiveApp: channel -2.-2 acquired)\n")) << r.out();
  const std::string port = root + "/host/ttyS2";
  ASSERT_TRUE(type_line(port, "2")) << r.out();
  ASSERT_TRUE(type_line(port, "ok")) << r.out();
  ASSERT_TRUE(r.wait_for("(APP:ActiveApp: channel 10.1 acquired)\n")) << r.out();
  const std::string tuning = slurp(root + "/default/DTT_av.dat");
  ASSERT_EQ(tuning.size(), 69384u);
  auto curve = [&](int volume) {
    int32_t v = 0;
    std::memcpy(&v, tuning.data() + 4 * (13815 + volume), 4);
    return static_cast<double>(v);
  };
  const std::string wav = root + "/host/speakers.wav";
  auto frames = [&] {
    std::error_code e;
    const uintmax_t bytes = std::filesystem::file_size(wav, e);
    return e || bytes < 44 ? size_t{0} : static_cast<size_t>((bytes - 44) / 4);
  };
  // The level a viewer hears now: of the twelve windows of 20 cycles of the stream's 1 kHz tone (960 frames) the
  // speakers play from now on, the left channel's median RMS; the loop's seam (the first AC-3 block after it overlaps
  // the loop's end) moves one or two windows at most. -1 when the recording does not grow by them.
  auto settled_level = [&] {
    constexpr size_t kWindow = 960, kWindows = 12;
    const size_t from = frames();
    if (!vyrtest::wait_until([&] { return frames() >= from + kWindow * kWindows; }, "twelve windows more")) return -1.0;
    const std::string bytes = slurp(wav);
    std::vector<double> rms;
    for (size_t w = 0; w < kWindows; ++w) {
      double sum = 0;
      for (size_t i = 0; i < kWindow; ++i) {
        int16_t left = 0;
        std::memcpy(&left, bytes.data() + 44 + 4 * (from + w * kWindow + i), 2);
        sum += static_cast<double>(left) * left;
      }
      rms.push_back(std::sqrt(sum / kWindow));
    }
    std::sort(rms.begin(), rms.end());
    return (rms[kWindows / 2 - 1] + rms[kWindows / 2]) / 2;
  };
  Level base;
  ASSERT_TRUE(vyrtest::wait_until(
      [&] {
        const Level a = speakers_level(wav);
        if (a.left < 20) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(300));  // the next look, not a wait for it
        base = speakers_level(wav);
        return std::abs(base.left - a.left) < 0.01 * a.left;
      },
      "10.1's sound steady on the speakers"));
  std::vector<double> heard = {settled_level()};
  auto near_level = [](const Level& l, double want_left, double want_right) {
    return std::abs(l.left - want_left) <= 0.006 * want_left + 2 &&
           std::abs(l.right - want_right) <= 0.006 * want_right + 2;
  };
  struct Step {
    const char* key;
    int volume;  // the level that follows, as a volume on the curve (-1 silence)
  };
  std::vector<Step> steps;
  for (int volume = 29; volume >= 10; --volume) steps.push_back({"vd", volume});
  steps.push_back({"mute", -1});
  steps.push_back({"mute", 10});
  double k_before = 1;
  for (const Step& s : steps) {
    const double k = s.volume < 0 ? 0 : curve(s.volume) / curve(30);
    Level now;
    ASSERT_TRUE(type_line(port, s.key)) << r.out();
    // The level the key brings: near the curve's, and nearer it than the level before (at a quiet level one step
    // lies within the bound's 2 LSB).
    EXPECT_TRUE(vyrtest::wait_until(
        [&] {
          now = speakers_level(wav);
          return near_level(now, k * base.left, k * base.right) &&
                 std::abs(now.left - k * base.left) < std::abs(now.left - k_before * base.left);
        },
        "the level after the key", [&] { return std::to_string(now.left) + " / " + std::to_string(now.right); }))
        << s.key << " to volume " << s.volume << ": " << now.left << ", " << now.right << " for " << k * base.left;
    // The level heard is that of the windows after the look that reached it (the quieter a level, the more of the
    // one before that look can still hold).
    heard.push_back(settled_level());
    k_before = k;
  }
  auto db = [](double a, double b) { return 20 * std::log10(a / b); };
  for (size_t i = 1; i <= 20; ++i) EXPECT_GE(db(heard[i - 1], heard[i]), 0.3) << "VOL- " << i;
  EXPECT_GE(db(heard[0], heard[20]), 10) << "20 VOL-";
  double least = 100;
  for (size_t i = 1; i <= 20; ++i) least = std::min(least, db(heard[i - 1], heard[i]));
  RecordProperty("twenty_steps_centi_db", static_cast<int>(100 * db(heard[0], heard[20])));
  RecordProperty("least_step_centi_db", static_cast<int>(100 * least));
  EXPECT_EQ(heard[21], 0.0) << "MUTE";
  EXPECT_NEAR(heard[22], heard[20], 0.012 * heard[20] + 4) << "MUTE again: the level before it (each within its bound)";
  ASSERT_TRUE(type_line(port, "power"));
  EXPECT_EQ(r.wait_exit(), 0) << r.out();
}

// The owner's balance from the audio menu (keys typed on the factory port, each waited for as the page's console line
// of its new value) on 10.1's sound: a fresh set is balanced, balance -50 silences the right channel and +50 the left,
// the other channel at the centre's level. (TruSurround is on on a fresh set, so the page offers balance alone.)
TEST_F(Tvapp, TheSpeakersFollowTheBalanceOfTheAudioMenu) {
  const std::string root = dir_ + "/board", files = scratch("run");
  const std::string stream = std::string(VYR_DATA_DIR) + "/ts/atsc-av-psip.ts";
  ASSERT_EQ(powered_off_run("--board-root " + root, files, root).status, 0);
  {
    std::ofstream(root + "/mnt/nvram/APP_NVRAM.dat", std::ios::binary | std::ios::trunc)
        << "[SetupStep]=<9>\n[Language]=<1>\n";
  }
  const std::string png = files + "/panel.png";
  TvappRun r("--board-root " + root + " --antenna " + stream + " --screenshot " + png, files);
  ASSERT_TRUE(r.up()) << r.out();
  ASSERT_TRUE(r.wait_for("(APP:ActiveApp: channel -2.-2 acquired)\n")) << r.out();
  const std::string port = root + "/host/ttyS2";
  ASSERT_TRUE(type_line(port, "2")) << r.out();
  ASSERT_TRUE(type_line(port, "ok")) << r.out();
  ASSERT_TRUE(r.wait_for("(APP:ActiveApp: channel 10.1 acquired)\n")) << r.out();
  // The acquisition's end (the acquired event, after the status updates of its steps): the sound settings are there.
  ASSERT_TRUE(r.wait_for("tvapp: middleware event 17 (12 bytes)\n")) << r.out();
  const std::string wav = root + "/host/speakers.wav";
  // The level once it holds still (two looks 0.3 s apart within 0.5 %).
  auto steady = [&](Level* l) {
    return vyrtest::wait_until(
        [&] {
          const Level a = speakers_level(wav);
          std::this_thread::sleep_for(std::chrono::milliseconds(300));  // the next look, not a wait for it
          *l = speakers_level(wav);
          return a.left >= 0 && std::abs(l->left - a.left) <= 0.005 * a.left + 2 &&
                 std::abs(l->right - a.right) <= 0.005 * a.right + 2;
        },
        "a steady level on the speakers");
  };
  Level base;
  ASSERT_TRUE(vyrtest::wait_until([&] { return speakers_level(wav).left > 20; }, "10.1's sound on the speakers"));
  ASSERT_TRUE(steady(&base));
  EXPECT_NEAR(base.left, base.right, 0.005 * base.left + 2) << "a fresh set is balanced";
  // A key, then its console line once more than before.
  auto key = [&](const std::string& k, const std::string& line) {
    const size_t before = count_of(r.out(), line);
    return type_line(port, k) && r.wait_for(line, before + 1);
  };
  // MENU (Setup), DOWN (Audio), RIGHT (its first row), OK into the sound page, OK to edit the balance. The GUI's
  // time-outs are held from here to the end: a menu page left alone closes the menu on its own time-out, which a
  // loaded host's keys and looks may outlast.
  ASSERT_TRUE(timeouts_held(r, true)) << r.out();
  ASSERT_TRUE(key("m", "MenuSystem detected highlight on6\n")) << r.out();
  ASSERT_TRUE(key("d", "MenuSystem detected highlight on5\n")) << r.out();
  ASSERT_TRUE(key("r", "MenuSystem detected highlight on21\n")) << r.out();
  ASSERT_TRUE(key("ok", "MenuSystem detected action on21\n")) << r.out();
  // The fresh set balanced on the screen too: the page's Balance row reads 0 (its range -50 to 50) and its bar's
  // blue fill ends in the column where the Bass row's ends at 50 of 0 to 100 (the page's refresh line: bass 50,
  // treble 50, balance 0), the middle of the bar (the fill grows from the left over the part of the range up to the
  // value). The focused Balance row's white value at (795, 222)-(832, 249) of the canvas, keyed by its colour against
  // the picture behind the translucent page; the bars' middle lines at y 167 (Bass) and 235 (Balance).
  EXPECT_NE(r.out().find("AudioSettingsMenu: 50500\n"), std::string::npos) << "the refresh of a fresh set's page";
  auto fill_end = [](const MenuShot& s, int y) {
    int end = -1;
    for (int x = 640; x < 800; ++x) {
      const uint32_t c = s.at(x, y);
      if ((c & 0xFF) > 150 && (c >> 16) < 90) end = x;
    }
    return end;
  };
  MenuShot page;
  size_t taken = 0;
  std::string balance;
  ASSERT_TRUE(shoot_until(r, png, page, taken, [&](const MenuShot& s) { return fill_end(s, 167) > 0; })) << r.out();
  balance =
      trimmed(page.read_keyed({795, 222, 832, 249}, 0xFFFFFF, files, "-c tessedit_char_whitelist=-0123456789", 0.5));
  keep_shot(png, "audio-settings-fresh");
  EXPECT_EQ(balance, "0") << "a fresh set's balance";
  EXPECT_GT(fill_end(page, 167), 0) << "the bass bar's fill";
  EXPECT_EQ(fill_end(page, 235), fill_end(page, 167)) << "the balance bar's fill ends in its middle";
  ASSERT_TRUE(type_line(port, "ok"));
  // LEFT or RIGHT until the page says the balance `last`, each key waited for as its line.
  auto shown = [&] {
    const std::string out = r.out();
    const size_t at = out.rfind("Balance: ");
    return at == std::string::npos ? std::string() : out.substr(at, out.find('\n', at) + 1 - at);
  };
  auto move = [&](const char* k, const std::string& last) {
    for (int i = 0; i < 110 && shown() != last; ++i) {
      if (!key(k, "Balance: ")) return false;
    }
    return shown() == last;
  };
  const struct {
    const char* key;
    const char* last;
    double left, right;  // over the centre's level
  } cases[] = {
      {"l", "Balance: -50\n", 1, 0},
      {"r", "Balance: 50\n", 0, 1},
  };
  for (const auto& c : cases) {
    ASSERT_TRUE(move(c.key, c.last)) << c.last << r.out().substr(r.out().size() - 2000);
    Level got;
    ASSERT_TRUE(steady(&got)) << c.last;
    EXPECT_NEAR(got.left, c.left * base.left, 0.01 * base.left + 2) << c.last;
    EXPECT_NEAR(got.right, c.right * base.right, 0.01 * base.right + 2) << c.last;
  }
  ASSERT_TRUE(timeouts_held(r, false)) << r.out();
  ASSERT_TRUE(type_line(port, "power"));
  EXPECT_EQ(r.wait_exit(), 0) << r.out();
}

// The test stream with its sound replaced: the AC-3 frames that ffmpeg encodes of the sound `source` (an aevalsrc
// expression, 48 kHz stereo) at the stream's own 192 kb/s take the places of the stream's 94 frames of 768 bytes in
// its audio PID's packets (52), byte for byte, so that every packet, PES header and time stamp stays as it was (its
// PSIP and picture too). The failing step's words in `log`.
bool stream_with_sound(const std::string& ts, const std::string& source, const std::string& out, std::string* log) {
  constexpr size_t kFrames = 94, kFrameBytes = 768;
  constexpr uint16_t kAudioPid = 52;
  const std::string ac3 = out + ".ac3";
  if (std::system(("ffmpeg -nostdin -v error -y -f lavfi -i 'aevalsrc=" + source +
                   ":s=48000:c=stereo:d=3.2' -c:a ac3 -b:a 192k -f ac3 '" + ac3 + "'")
                      .c_str()) != 0) {
    *log = "ffmpeg's AC-3 encoder";
    return false;
  }
  const std::string sound = slurp(ac3), stream = slurp(ts);
  if (sound.size() < kFrames * kFrameBytes || stream.size() % 188 != 0) {
    *log = std::to_string(sound.size()) + " bytes of AC-3, " + std::to_string(stream.size()) + " of stream";
    return false;
  }
  std::string made = stream;
  size_t taken = 0;
  for (size_t p = 0; p < made.size(); p += 188) {
    auto* b = reinterpret_cast<unsigned char*>(made.data() + p);
    if (b[0] != 0x47 || ((b[1] & 0x1F) << 8 | b[2]) != kAudioPid || !(b[3] & 0x10)) continue;
    size_t at = 4 + ((b[3] & 0x20) ? 1u + b[4] : 0u);
    if ((b[1] & 0x40) && at + 9 <= 188) at += 9u + b[at + 8];  // the PES header
    for (; at < 188 && taken < kFrames * kFrameBytes; ++at) b[at] = static_cast<unsigned char>(sound[taken++]);
    if (at < 188) {
      *log = "more audio in the stream than its 94 frames";
      return false;
    }
  }
  if (taken != kFrames * kFrameBytes) {
    *log = std::to_string(taken) + " bytes of audio in the stream";
    return false;
  }
  std::ofstream(out, std::ios::binary | std::ios::trunc) << made;
  return true;
}

// The owner's bass from the audio menu on the sound of 10.1 (the test stream's sound replaced by a low tone of 80 Hz
// and a high one of 8 kHz, each at a tenth of full scale). A fresh set plays TruSurround, which holds bass and
// treble: the Audio list's TruSurround page turns it off first (keys typed on the factory port, each waited for as
// its console line or, where it prints none, its look on the panel). Bass 100 (+15 dB on the bass curve of the board's
// default tuning file), bass 0 (-15 dB) and bass 50 again: the speakers' low tone follows by the shelf's gain against
// its level at the fresh 50, the high tone stays. The 400 Hz shelf (a first-order section whose corner moves with its
// gain) gives 80 Hz +14.6 and -14.6 dB and leaves 8 kHz within 0.4 dB.
TEST_F(Tvapp, TheSpeakersLowBandFollowsTheBassOfTheAudioMenu) {
  const std::string root = dir_ + "/board", files = scratch("run"), stream = files + "/tones.ts";
  std::string log;
  ASSERT_TRUE(stream_with_sound(std::string(VYR_DATA_DIR) + "/ts/atsc-av-psip.ts",
                                "0.1*sin(2*PI*80*t)+0.1*sin(2*PI*8000*t)", stream, &log))
      << log;
  ASSERT_EQ(ffprobe_programs(stream), std::vector<int>{3}) << "the stream's programmes";
  ASSERT_EQ(powered_off_run("--board-root " + root, files, root).status, 0);
  {
    std::ofstream(root + "/mnt/nvram/APP_NVRAM.dat", std::ios::binary | std::ios::trunc)
        << "[SetupStep]=<9>\n[Language]=<1>\n";
  }
  const std::string png = files + "/panel.png";
  TvappRun r("--board-root " + root + " --antenna " + stream + " --screenshot " + png, files);
  ASSERT_TRUE(r.up()) << r.out();
  ASSERT_TRUE(r.wait_for("(APP:ActiveApp: channel -2.-2 acquired)\n")) << r.out();
  const std::string port = root + "/host/ttyS2";
  ASSERT_TRUE(type_line(port, "2")) << r.out();
  ASSERT_TRUE(type_line(port, "ok")) << r.out();
  ASSERT_TRUE(r.wait_for("(APP:ActiveApp: channel 10.1 acquired)\n")) << r.out();
  ASSERT_TRUE(r.wait_for("tvapp: middleware event 17 (12 bytes)\n")) << r.out();
  bass_follows_the_audio_menu(r, port, png, root + "/host/speakers.wav");
  if (HasFatalFailure()) return;
  ASSERT_TRUE(type_line(port, "power"));
  EXPECT_EQ(r.wait_exit(), 0) << r.out();
}

// How the broadcast's picture looks on the panel, above the picture menu's slider bar: the mean luma and its spread
// (0.299 R + 0.587 G + 0.114 B), the mean chroma magnitude (the length of each pixel's BT.601 Cb, Cr) and the hue
// angle (degrees) of the mean Cb, Cr of the yellow bar (source columns 104 to 208: its middle on the panel).
struct Look {
  double mean = -1, spread = -1, chroma = -1, hue = 0;
};

Look picture_look(const MenuShot& shot) {
  Look l;
  const std::vector<unsigned char>& px = shot.pixels();
  if (px.size() != 1280u * 720u * 3u) return l;
  double sum = 0, squares = 0, chroma = 0, bar_cb = 0, bar_cr = 0;
  size_t n = 0;
  for (int y = kPanelPicture.y1; y < 520; ++y) {
    for (int x = kPanelPicture.x1; x < kPanelPicture.x2; ++x) {
      const size_t at = (static_cast<size_t>(y) * 1280u + static_cast<size_t>(x)) * 3u;
      const double r = px[at], g = px[at + 1], b = px[at + 2];
      const double v = 0.299 * r + 0.587 * g + 0.114 * b;
      const double cb = -0.168736 * r - 0.331264 * g + 0.5 * b, cr = 0.5 * r - 0.418688 * g - 0.081312 * b;
      sum += v;
      squares += v * v;
      chroma += std::hypot(cb, cr);
      if (x >= 275 && x < 395 && y >= 20 && y < 460) {
        bar_cb += cb;
        bar_cr += cr;
      }
      ++n;
    }
  }
  l.mean = sum / static_cast<double>(n);
  l.spread = std::sqrt(std::max(0.0, squares / static_cast<double>(n) - l.mean * l.mean));
  l.chroma = chroma / static_cast<double>(n);
  l.hue = std::atan2(bar_cr, bar_cb) * 180 / M_PI;
  return l;
}

// The owner's picture controls on a colour-bar picture whose colours lie between the panel's limits (10.1 of
// atsc-bars-psip.ts: 75 % bars): the picture menu's slider bar (keys typed on the factory port, each waited for as
// the bar's console line of its new value; UP and DOWN walk to the row above or below) sets each of Brightness,
// Contrast, Color and Tint away from its start. Each makes the picture on the screenshot visibly differ from the
// fresh set's (all at their middles, Tint 0) as it should: Brightness 10 and 90 darker and brighter (the mean luma by
// more than 10 of 255), Brightness 10 still a picture (its mean luma above 10), Contrast 90 brighter with a wider
// spread and 10 darker with a narrower one (by more than 5), Color 10 and 90 less and more chroma (by more than 8),
// Tint 30 and -30 the yellow bar's hue turned one way and the other (by more than 5 degrees); Brightness, Contrast and
// Color back at 50 give the fresh picture again. Every setting leaves a picture (a luma spread above 5), never a black
// panel. The values last set (Tint -30, then Contrast 10) survive a restart: the set comes back on 10.1 with that
// same picture.
TEST_F(Tvapp, ThePictureFollowsThePictureControlsOfThePictureMenu) {
  const std::string root = dir_ + "/board", files = scratch("run"), png = files + "/picture.png";
  const std::string stream = std::string(VYR_DATA_DIR) + "/ts/atsc-bars-psip.ts";
  ASSERT_EQ(powered_off_run("--board-root " + root, files, root).status, 0);
  {
    std::ofstream(root + "/mnt/nvram/APP_NVRAM.dat", std::ios::binary | std::ios::trunc)
        << "[SetupStep]=<9>\n[Language]=<1>\n";
  }
  const std::string args = "--board-root " + root + " --antenna " + stream + " --screenshot " + png;
  const std::string port = root + "/host/ttyS2";
  MenuShot shot;
  size_t taken = 0;
  Look base, last;
  // Two looks of one picture differ by less than kAlike in each figure (of 255, or degrees of hue): shots of the
  // still bars differ by hundredths, while one step of a control moves a figure by half a unit or more (Contrast's
  // spread about 0.48 a step above 50, Color's chroma 0.58, Tint's hue 0.6 degrees), so a look taken mid-change or
  // a value a step or two off is not alike. A picture is there when its bars stand apart: a spread of luma above
  // kPictureSpread (a black panel's is 0).
  constexpr double kAlike = 0.2, kPictureSpread = 5;
  // What a case asks of a look against the fresh picture's: each of the mean, the spread, the chroma and the hue
  // rises, falls, stays (within kAlike) or is not looked at.
  enum Way { kFalls = -1, kStays = 0, kRises = 1, kAny = 2 };
  auto moved = [](Way way, double d, double visibly) {
    return way == kAny || (way == kStays ? std::abs(d) < kAlike : d * static_cast<int>(way) > visibly);
  };
  // Hue angles apart, in (-180, 180].
  auto turned = [](double now, double before) {
    const double d = std::fmod(now - before + 540.0, 360.0) - 180.0;
    return d == -180.0 ? 180.0 : d;
  };
  auto looks = [&](const Look& now, Way mean, Way spread, Way chroma, Way hue) {
    return moved(mean, now.mean - base.mean, 10) && moved(spread, now.spread - base.spread, 5) &&
           moved(chroma, now.chroma - base.chroma, 8) && moved(hue, turned(now.hue, base.hue), 5);
  };
  auto alike = [&](const Look& a, const Look& b) {
    return std::abs(a.mean - b.mean) < kAlike && std::abs(a.spread - b.spread) < kAlike &&
           std::abs(a.chroma - b.chroma) < kAlike && std::abs(turned(a.hue, b.hue)) < kAlike;
  };
  {
    TvappRun r(args, files);
    ASSERT_TRUE(r.up()) << r.out();
    ASSERT_TRUE(r.wait_for("(APP:ActiveApp: channel -2.-2 acquired)\n")) << r.out();
    ASSERT_TRUE(type_line(port, "2")) << r.out();
    ASSERT_TRUE(type_line(port, "ok")) << r.out();
    // The tune is done once 10.1's picture has come (its banner of an acquired channel) and that banner has gone.
    ASSERT_TRUE(r.wait_for("(APP:ChannelBanner: Show type 0)\n")) << r.out();
    ASSERT_TRUE(vyrtest::wait_until(
        [&] {
          const std::string out = r.out();
          return out.find("(APP:ProgramManager: banner closed)\n", out.rfind("(APP:ChannelBanner: Show type 0)\n")) !=
                 std::string::npos;
        },
        "10.1's banner closed"))
        << r.out();
    // A key, then its console line once more than before.
    auto key = [&](const std::string& k, const std::string& line) {
      const size_t before = count_of(r.out(), line);
      return type_line(port, k) && r.wait_for(line, before + 1);
    };
    // MENU (Setup), DOWN (Audio), DOWN (Picture), RIGHT into its list, OK into the settings page (on its preset),
    // UP five times to Brightness; OK opens Brightness's slider bar, the menu hidden.
    ASSERT_TRUE(key("m", "MenuSystem detected highlight on6\n")) << r.out();
    ASSERT_TRUE(key("d", "MenuSystem detected highlight on5\n")) << r.out();
    ASSERT_TRUE(key("d", "MenuSystem detected highlight on4\n")) << r.out();
    ASSERT_TRUE(key("r", "MenuSystem detected action on4\n")) << r.out();
    ASSERT_TRUE(key("ok", "MenuSystem detected action on20\n")) << r.out();
    for (int row = 4; row >= 0; --row) {
      ASSERT_TRUE(key("u", "PictureSettingsMenu: focus on row " + std::to_string(row) + "\n")) << r.out();
    }
    ASSERT_TRUE(key("ok", "PictureSettingsMenu: slider bar open on row 0\n")) << r.out();
    // The picture at the fresh set's values, once the banner and the menu are gone: two shots alike.
    // The looks hold the GUI's time-outs (the bar's own would close it while a loaded host takes its shots).
    ASSERT_TRUE(holding_timeouts(r, [&] {
      return shoot_until(r, png, shot, taken, [&](const MenuShot& s) {
        const Look now = picture_look(s);
        const bool still = alike(now, base);
        base = now;
        return still;
      });
    })) << r.out();
    // LEFT or RIGHT until the bar says `value`, each key waited for as its line; a row not yet moved shows `start`.
    auto set = [&](const std::string& name, int start, int value) {
      auto shown = [&] {
        const std::string out = r.out();
        const size_t at = out.rfind("PopUpEditSetting: " + name + " ");
        return at == std::string::npos ? start : std::atoi(out.c_str() + at + 19 + name.size());
      };
      for (int i = 0; i < 110 && shown() != value; ++i) {
        if (!key(shown() > value ? "l" : "r", "PopUpEditSetting: " + name + " ")) return false;
      }
      return shown() == value;
    };
    struct Case {
      const char* name;
      int row, start, value;
      Way mean, spread, chroma, hue;
    };
    const Case cases[] = {
        {"Brightness", 0, 50, 10, kFalls, kAny, kAny, kAny},
        {"Brightness", 0, 50, 90, kRises, kAny, kAny, kAny},
        {"Brightness", 0, 50, 50, kStays, kStays, kStays, kStays},
        {"Contrast", 1, 50, 90, kRises, kRises, kAny, kAny},
        {"Contrast", 1, 50, 50, kStays, kStays, kStays, kStays},
        {"Color", 2, 50, 10, kAny, kAny, kFalls, kAny},
        {"Color", 2, 50, 90, kAny, kAny, kRises, kAny},
        {"Color", 2, 50, 50, kStays, kStays, kStays, kStays},
        {"Tint", 3, 0, 30, kAny, kAny, kAny, kRises},
        {"Tint", 3, 0, -30, kAny, kAny, kAny, kFalls},
        {"Contrast", 1, 50, 10, kFalls, kFalls, kAny, kFalls},
    };
    int bar = 0;
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(c.name) + " " + std::to_string(c.value));
      // DOWN or UP walks to the next row's bar.
      while (bar != c.row) {
        const bool down = c.row > bar;
        bar += down ? 1 : -1;
        ASSERT_TRUE(key(down ? "d" : "u", "PictureSettingsMenu: slider bar open on row " + std::to_string(bar) + "\n"))
            << r.out();
      }
      ASSERT_TRUE(set(c.name, c.start, c.value)) << r.out().substr(r.out().size() - 2000);
      // The bar's value is on the console before the panel has shown its last step: a case's look is taken once
      // two shots in a row show it, so that the last one is the picture a restart must give again.
      Look now, before;
      EXPECT_TRUE(holding_timeouts(r,
                                   [&] {
                                     return shoot_until(r, png, shot, taken, [&](const MenuShot& s) {
                                       const Look prev = before;
                                       now = before = picture_look(s);
                                       return alike(now, prev) && looks(now, c.mean, c.spread, c.chroma, c.hue) &&
                                              now.spread > kPictureSpread;
                                     });
                                   }))
          << "mean " << now.mean << " spread " << now.spread << " chroma " << now.chroma << " hue " << now.hue
          << " against " << base.mean << " " << base.spread << " " << base.chroma << " " << base.hue;
      if (std::string(c.name) == "Brightness" && c.value == 10) {
        EXPECT_GT(now.mean, 10) << "a picture is left";
      }
      RecordProperty(std::string(c.name) + "_" + std::to_string(c.value),
                     std::to_string(now.mean) + " " + std::to_string(now.spread) + " " + std::to_string(now.chroma) +
                         " " + std::to_string(now.hue));
      last = now;
    }
    ASSERT_TRUE(key("ok", "PictureSettingsMenu: slider bar closed")) << r.out();
    ASSERT_TRUE(type_line(port, "power"));
    EXPECT_EQ(r.wait_exit(), 0) << r.out();
  }
  // Restarted, the set shows 10.1 at Tint -30 and Contrast 10 again: the picture of the last case, not merely a darker
  // one (a picture not yet there is darker too).
  TvappRun r(args, files);
  ASSERT_TRUE(r.up()) << r.out();
  ASSERT_TRUE(r.wait_for("(APP:ActiveApp: channel 10.1 acquired)\n")) << r.out();
  Look now;
  taken = 0;
  EXPECT_TRUE(shoot_until(r, png, shot, taken,
                          [&](const MenuShot& s) {
                            now = picture_look(s);
                            return alike(now, last) && looks(now, kFalls, kFalls, kAny, kFalls);
                          }))
      << "mean " << now.mean << " spread " << now.spread << " chroma " << now.chroma << " hue " << now.hue
      << " against " << last.mean << " " << last.spread << " " << last.chroma << " " << last.hue;
  ASSERT_TRUE(type_line(port, "power"));
  EXPECT_EQ(r.wait_exit(), 0) << r.out();
}

}  // namespace
