// The viewer's evening on the broadcast side: from the first set-up on the
// antenna to standby and back, and a channel without streams.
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

// Whether two shots show the same in the canvas box.
bool same_in(const MenuShot& a, const MenuShot& b, const KitBox& box) {
  if (a.pixels().size() != b.pixels().size()) return false;
  for (int y = box.y1; y < box.y2; ++y)
    for (int x = box.x1; x < box.x2; ++x)
      if (a.at(x, y) != b.at(x, y)) return false;
  return true;
}

// ---- The viewer's evening on the broadcast side ----

// The evening's screenshots, one PNG a step, kept in order in a folder a person can look through after the run:
// `tvapp-evening` in the test's working folder (the build's tvapp folder under ctest).
class EveningPictures {
 public:
  EveningPictures() : folder_(std::filesystem::absolute("tvapp-evening").string()) {
    std::filesystem::remove_all(folder_);
    std::filesystem::create_directories(folder_);
  }
  // Copies the last screenshot as the next step's picture.
  void keep(const std::string& png, const std::string& step) {
    char name[16];
    std::snprintf(name, sizeof name, "%02d-", ++steps_);
    std::filesystem::copy_file(png, folder_ + "/" + name + step + ".png",
                               std::filesystem::copy_options::overwrite_existing);
  }
  const std::string& folder() const { return folder_; }

 private:
  std::string folder_;
  int steps_ = 0;
};

// The remote's keys of the evening (their command bytes).
constexpr uint8_t kEveningOk = 0x78, kEveningUp = 0x98, kEveningDown = 0x42, kEveningLeft = 0xB8, kEveningInfo = 0x00,
                  kEveningChannelUp = 0xA2, kEveningDot = 0x68, kEveningGuide = 0xC2;

constexpr uint8_t kEveningDigits[] = {0xA8, 0x10, 0x90};

// A channel's number typed on the remote into the channel entry: its digits and the dot, each waited for until the
// entry says what its field holds ("(APP:ChannelEntry: typed 10.2)").
bool type_channel(TvappRun& r, const std::string& root, int major, int minor) {
  const std::string number = std::to_string(major) + "." + std::to_string(minor);
  for (size_t i = 0; i < number.size(); ++i) {
    const char c = number[i];
    if (!remote_key(r, root, c == '.' ? kEveningDot : kEveningDigits[c - '0'],
                    console_line(r, "(APP:ChannelEntry: typed " + number.substr(0, i + 1) + ")\n")))
      return false;
  }
  return true;
}

// The stream's system time as dvbinfo reads its STT: the GPS second, the GPS-UTC offset, daylight saving.
struct SystemTime {
  bool read = false;
  uint32_t gps = 0, gps_utc_offset = 0;
  bool daylight_saving = false;
};

SystemTime dvbinfo_stt(const std::string& ts) {
  SystemTime t;
  FILE* p = popen(("dvbinfo -f " + ts + " -s table 2>/dev/null").c_str(), "r");
  if (!p) return t;
  char line[512];
  bool stt = false, gps = false, offset = false;
  while (std::fgets(line, sizeof line, p)) {
    if (std::strstr(line, "ATSC ")) stt = std::strstr(line, "ATSC STT") != nullptr;
    if (!stt) continue;
    uint32_t n = 0;
    if (std::sscanf(line, " System time (GPS): %u", &n) == 1) gps = (t.gps = n, true);
    if (std::sscanf(line, " GPS-UTC Offset : %u", &n) == 1) offset = (t.gps_utc_offset = n, true);
    if (std::strstr(line, "Daylight savings")) t.daylight_saving = std::strstr(line, ": off") == nullptr;
  }
  pclose(p);
  t.read = gps && offset;
  return t;
}

// "Sun Mar 17 5:48 AM": the time and date banner's line for a GPS second (less the GPS-UTC offset) in the Eastern
// zone without daylight saving.
std::string eastern_banner_line(uint32_t gps, uint32_t gps_utc_offset) {
  const time_t local = static_cast<time_t>(int64_t{gps} + 315964800 - int64_t{gps_utc_offset} - 5 * 3600);
  tm t{};
  gmtime_r(&local, &t);
  static const char* const kDays[] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
  static const char* const kMonths[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                        "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
  const int hour = t.tm_hour % 12 == 0 ? 12 : t.tm_hour % 12;
  char text[40];
  std::snprintf(text, sizeof text, "%s %s %d %d:%02d %s", kDays[t.tm_wday], kMonths[t.tm_mon], t.tm_mday, hour,
                t.tm_min, t.tm_hour < 12 ? "AM" : "PM");
  return text;
}

// The brightest sample of a screenshot as ImageMagick reads it ("0": black all over), or what it said.
std::string panel_brightest(const std::string& png) {
  return command_output("/usr/bin/identify -format '%[max]' " + png);
}

// The standby "power" asks for, as the run's console tells it: the middleware's standby, then the panel dark (its
// backlight off, then its LVDS signal and its power) before the power-off. The host panel follows those lines: the
// run's last screenshot `png`, taken after them, is black.
void expect_standby(const std::string& out, const std::string& png) {
  const size_t standby = out.find("tvapp: middleware event 3 STANDBY {1}\n");
  ASSERT_NE(standby, std::string::npos) << out;
  size_t at = standby;
  for (const char* line :
       {"bcm_enable_backlight: OFF", "bcm_enable_lvdspower: OFF", "bcm_enable_lcdpower: OFF", "Power Off!!!\n"}) {
    const size_t next = out.find(line, at);
    EXPECT_NE(next, std::string::npos) << line << " after the standby: " << out.substr(standby);
    if (next != std::string::npos) at = next;
  }
  EXPECT_EQ(panel_brightest(png), "0") << "the panel dark in standby: " << png;
}

// The viewer's evening on the broadcast side, the set driven only from outside (the remote's codes into the IR
// receiver's FIFO, key words on the factory port, the standby controller's simulator), a screenshot after each
// step kept in the evening's folder. The antenna carries the guide stream (atsc-av-psip.ts with EIT-0, EIT-1 and
// ETT-0 of 10.1) on RF channel 2.
//
// A new board root boots into the first-time setup wizard: OK keeps English, DOWN five times chooses Eastern, OK
// keeps "No" for daylight saving, UP and OK choose the antenna, and the scan dialog runs the middleware's antenna
// scan (RF 2 to 69, 8-VSB and NTSC: some three and a half minutes). Its result page lists the TVCT's four channels
// as dvbinfo reads them, 10.1 with its short name "KULX"; OK continues to the completion page, OK ends the setup.
// The finished setup tunes the first channel the map holds. The scan marks a channel active when its preview found
// its picture or its sound; 10.2 to 10.4, which the PAT does not carry (no programme, no streams), are inactive.
// Where the preview found 10.1's picture or sound, 10.1 is active and the finished setup plays it: its channel banner
// with "10.1" and "KULX" over the broadcast's picture (within the floor of ffmpeg's decode below the banner). Where
// the preview found nothing, no channel is active, the scan's end leaves the tuner path without a channel to show and
// the tune is refused: the main screen shows the no-channel banner. "power" on the factory port puts the set in
// standby: the panel goes dark, the run ends.
//
// The remote's POWER (power-on reason 1) wakes it on the map's current channel, 10.1: INFO brings the surf guide
// and the time banner, "10.1" and "KULX", the programme on the air by the EIT ("Garden Hour" at the STT's
// 10:48:21 UTC) and the STT's time in the chosen zone; once LEFT has closed the guide (its number and colours gone)
// 10.1's picture is there. CH+ steps over the active channels only: 10.2 is not one of
// them, so its banner is not CH+'s: with 10.1 active CH+ wraps onto 10.1 again (its channel line), without it no
// channel passes and the banner says so (132). The channel entry "10.2" tunes 10.2: the banner of its acquisition
// (no picture: "Searching") and the surf guide's "10.2" and "TelXito". Back on 10.1 GUIDE shows the stream's
// events in the guide's twelve rows. "power" on 10.2, and POWER wakes the set on 10.2. There a locked rating asks
// for the PIN: the stream's events carry no rating, so the parental page's "Unrated Show" set to "Off" locks them
// (status 5), and once the menu is closed the PIN dialog asks; the PIN lifts the rating lock (its notice).
TEST_F(Tvapp, TheViewersEveningFromTheFirstSetupOnTheAntennaToStandbyAndBack) {
  const std::string root = dir_ + "/board", files = scratch("run"), png = files + "/panel.png";
  const std::string folder = std::string(VYR_DATA_DIR) + "/ts/", stream = folder + "atsc-av-psip-eit.ts";
  const std::vector<std::string> oracle = dvbinfo_channels(stream);
  ASSERT_EQ(oracle, (std::vector<std::string>{"10.1", "10.2", "10.3", "10.4"})) << "dvbinfo's reading of the TVCT";
  const std::vector<GuideEvent> due = guide_events_due(generator_events(folder + "make_eit_stream.py"));
  ASSERT_GE(due.size(), 12u);
  const GuideEvent on_air = due.front();
  ASSERT_LE(on_air.start, kGuideStreamTime) << "an event on the air at the stream's time";
  EveningPictures pictures;
  RecordProperty("pictures", pictures.folder());
  MenuShot shot;
  size_t taken = 0;
  // Screenshots until tesseract reads `line` in the canvas box (light text, or dark with `light` false), the whole
  // line (trimmed: no more, no less), the picture kept as `step` (the last one as `step`-not-read when none showed
  // it). What was read last: `line` once it has been read.
  auto shows = [&](TvappRun& r, const KitBox& b, const std::string& line, const std::string& step, bool light = true) {
    std::string said;
    const bool read = shoot_until(r, png, shot, taken, [&](const MenuShot& s) {
      said = trimmed(s.read(b.x1, b.y1, b.x2, b.y2, light, "eng", files));
      return said == line;
    });
    pictures.keep(png, read ? step : step + "-not-read");
    return said;
  };
  // A key, then the set's own word for it (its console line once more than before the key).
  auto then = [&](TvappRun& r, uint8_t k, const std::string& line) {
    return remote_key(r, root, k, console_line(r, line));
  };
  // The channel banner's line of 10.1: its number in the banner's number view (its blue), its short name "KULX" in
  // white over the translucent banner over the picture, keyed by its colour against what lies beneath it.
  const KitBox banner_number{50 + 39, 30 + 5, 50 + 81, 30 + 35}, banner_name{50 + 140, 30 + 5, 50 + 202, 30 + 35};
  // The banner of a channel with a picture hides after its 3 s, which tesseract's reads on a loaded host outlast: the
  // GUI's time-outs are held from before the banner is brought until its line is read. The first shot that shows the
  // line over the picture (the number view's blue, the picture lit below the banner: a line shown while the picture
  // is still muted is not it) is the one read, its number and name each the whole line.
  auto expect_banner_line = [&](TvappRun& r, const std::string& step) {
    ASSERT_TRUE(shoot_until(r, png, shot, taken,
                            [&](const MenuShot& s) {
                              return s.count(banner_number, banner_number_blue) > 20 &&
                                     s.count({0, 100, 960, 440}, [](uint32_t c) { return !near(c, 0, 0x40); }) >= 1000;
                            }))
        << "10.1's channel line over its picture\n"
        << r.out();
    pictures.keep(png, step);
    const std::string number =
        trimmed(shot.read(banner_number.x1, banner_number.y1, banner_number.x2, banner_number.y2, true, "eng", files));
    EXPECT_EQ(number, "10.1") << "10.1's number in its banner";
    const std::string name = trimmed(shot.read_keyed(banner_name, 0xFFFFFF, files));
    EXPECT_EQ(name, "KULX") << "the TVCT's short name of 10.1 in its banner";
    RecordProperty(step, number + " " + name);
  };
  // 10.1's picture below the banners (panel lines 100 on): within the floor of ffmpeg's decode of the frame shown.
  // The shot may come between the pictures' updates: up to five shots, the best kept.
  auto expect_picture = [&](TvappRun& r, const std::string& step) {
    int frame = -1;
    const double best = running_picture_psnr(r, png, taken, shot, stream,
                                             {kPanelPicture.x1, 100, kPanelPicture.x2, kPanelPicture.y2}, &frame);
    pictures.keep(png, step);
    RecordProperty(step, std::to_string(best));
    EXPECT_GE(best, kPictureFloorDb) << "ffmpeg's frame " << frame;
  };

  // ---- the first-time setup ----
  bool active = false;  // the scan's preview found 10.1's picture or sound
  {
    TvappRun r("--board-root " + root + " --antenna " + stream + " --screenshot " + png, files);
    ASSERT_TRUE(r.up()) << r.out();
    ASSERT_TRUE(r.wait_for("(APP:SetupWizard: resumes at step 1)\n")) << r.out();
    const KitBox title{230, 112, 720, 142};  // a step dialog's title at (220, 105)
    EXPECT_EQ(shows(r, title, "Welcome", "language"), "Welcome");
    ASSERT_TRUE(then(r, kEveningOk, "(APP:SetupWizard: step 2)\n")) << r.out();
    EXPECT_EQ(shows(r, title, "Time Zone", "time-zone"), "Time Zone");
    for (int zone = 1; zone <= 5; ++zone) {
      ASSERT_TRUE(then(r, kEveningDown, "(APP:SetupWizard: time zone " + std::to_string(zone) + ")\n")) << r.out();
    }
    const KitBox eastern{515, 161, 705, 186};  // the list's first row: the chosen zone
    EXPECT_EQ(shows(r, eastern, "Eastern", "eastern"), "Eastern");
    ASSERT_TRUE(then(r, kEveningOk, "(APP:SetupWizard: step 3)\n")) << r.out();
    EXPECT_EQ(shows(r, title, "Daylight Saving Time", "daylight-saving"), "Daylight Saving Time");
    ASSERT_TRUE(then(r, kEveningOk, "(APP:SetupWizard: step 4)\n")) << r.out();
    EXPECT_EQ(shows(r, title, "Antenna or Cable", "antenna-or-cable"), "Antenna or Cable");
    // UP focuses "Antenna": the navigator's left arrow (the skin's amber glyph) moves from beside "Cable" at
    // (527, 270) of the canvas to beside "Antenna" at (527, 229); OK stores the input the focus names.
    ASSERT_TRUE(remote_key(r, root, kEveningUp,
                           [&] {
                             return shoot_until(r, png, shot, taken, [](const MenuShot& s) {
                               return near_count(s, 527, 229, 6, kFocusAmber) >= 6 &&
                                      near_count(s, 527, 270, 6, kFocusAmber) < 3;
                             });
                           }))
        << std::hex << shot.at(527, 229) << "\n"
        << r.out();
    pictures.keep(png, "antenna");
    ASSERT_TRUE(then(r, kEveningOk, "(APP:SetupWizard: input 0)\n")) << "the antenna: " << r.out();
    ASSERT_TRUE(r.wait_for("(APP:SetupWizard: step 5)\n")) << r.out();
    EXPECT_EQ(shows(r, {215, 77, 700, 108}, "Channel Scan", "scan"), "Channel Scan");
    const MenuShot scanning = shot;  // the button's caption while the scan runs ("Stop")
    ASSERT_TRUE(r.wait_for("frequency = 57000, demod = 8VSB", 1)) << r.out();
    ASSERT_TRUE(r.wait_for("Total scan time: ", 1, 420)) << r.out();
    ASSERT_TRUE(r.wait_for("tvapp: middleware event 13 (8 bytes)\n", 1)) << "the scan completed: " << r.out();
    const std::string scanned = r.out();
    for (const std::string& channel : oracle) {
      const std::string dot =
          "Major=" + channel.substr(0, channel.find('.')) + ", Minor=" + channel.substr(channel.find('.') + 1);
      EXPECT_EQ(count_of(scanned, "CMCU_AddChannel: virtual channel " + dot + "\n"), 1u) << channel;
    }
    // The result page, drawn once the bar is full (the skin's blue fill at its right end: blue over green over red,
    // as scripts/draw_skin.py draws it from its light top to its dark bottom) and the button at
    // (235, 390) no longer holds the running scan's caption. Its shot is kept and read after OK: the finished
    // dialog's inactivity time-out closes it 15 s after it is drawn, which tesseract's reads would not wait for on a
    // loaded host.
    const KitBox caption{240, 392, 372, 418};
    auto filled = [](uint32_t c) {
      const uint32_t red = c >> 16 & 0xFF, green = c >> 8 & 0xFF, blue = c & 0xFF;
      return blue > 0x80 && blue > red + 0x40 && blue > green && green > red;
    };
    auto caption_changed = [&](const MenuShot& s) {
      int changed = 0;
      for (int y = caption.y1; y < caption.y2; ++y)
        for (int x = caption.x1; x < caption.x2; ++x) changed += s.at(x, y) != scanning.at(x, y) ? 1 : 0;
      return changed > 20;
    };
    // The shot kept is one whose new caption stands (the same in two shots one after the other): the first to
    // differ from "Stop" may have caught the button between its caption's erasure and the new one's drawing.
    MenuShot previous;
    ASSERT_TRUE(shoot_until(r, png, shot, taken,
                            [&](const MenuShot& s) {
                              const bool stands =
                                  filled(s.at(375, 152)) && caption_changed(s) && same_in(s, previous, caption);
                              previous = s;
                              return stands;
                            }))
        << std::hex << shot.at(375, 152) << "\n"
        << r.out();
    pictures.keep(png, "scan-result");
    const MenuShot result = shot.kept_as(files + "/scan-result.png");
    const size_t verdict = scanned.find("AVSM_Thread, videoPresent = ");
    ASSERT_NE(verdict, std::string::npos) << "10.1 previewed: " << scanned;
    const std::string said_by_preview = scanned.substr(verdict, scanned.find('\n', verdict) - verdict);
    active = said_by_preview.find("TRUE") != std::string::npos;
    RecordProperty("preview", said_by_preview);
    EXPECT_EQ(count_of(scanned, "AVSM_Thread, videoPresent = "), 1u) << "10.2 to 10.4 carry no streams to preview";
    ASSERT_TRUE(then(r, kEveningOk, "(APP:SetupWizard: step 8)\n")) << r.out();
    // The completion page finishes the setup by itself 15 s after it is drawn: its shot is the first that stands on
    // the panel (its title box no longer the result page's, the dialog's box alike in two shots one after the other),
    // kept and read after OK like the result page's.
    const KitBox dialog{220, 105, 740, 435};
    MenuShot before;
    ASSERT_TRUE(shoot_until(r, png, shot, taken, [&](const MenuShot& s) {
      const bool stands = !same_in(s, result, title) && same_in(s, before, dialog);
      before = s;
      return stands;
    })) << r.out();
    pictures.keep(png, "setup-complete");
    const MenuShot completed = shot.kept_as(files + "/setup-complete.png");
    ASSERT_TRUE(then(r, kEveningOk, "(APP:Root: setup finished)\n")) << r.out();
    // The button's continue caption (dark on its fill), a row a channel at (409, 146 + 36 i) of the canvas, its
    // number and name as tesseract reads them: read from the kept shot at the end, as the last page closes itself too.
    auto read_setup_pages = [&] {
      const std::string complete = completed.read(title.x1, title.y1, title.x2, title.y2, true, "eng", files);
      EXPECT_NE(complete.find("Setup Complete"), std::string::npos) << "the completion page's title: " << complete;
      const std::string continues = result.read(caption.x1, caption.y1, caption.x2, caption.y2, false, "eng", files);
      EXPECT_NE(continues.find("Continue"), std::string::npos) << "the button: " << continues;
      EXPECT_EQ(result.first_light_column(409, 146 + 36 * 4, 634, 171 + 36 * 4), -1) << "no fifth row";
      for (size_t i = 0; i < oracle.size(); ++i) {
        const int y = 146 + 36 * static_cast<int>(i);
        const std::string row = result.read(409, y, 634, y + 25, true, "eng", files);
        EXPECT_NE(row.find(oracle[i]), std::string::npos) << "row " << i << ": " << row;
        if (i == 0) {
          EXPECT_NE(row.find("KULX"), std::string::npos) << "10.1's short name: " << row;
        }
      }
    };
    const KitBox message{50 + 15, 30 + 5, 50 + 132, 30 + 35};
    if (active) {
      // The finished setup plays 10.1: the channel banner's line (its number, the TVCT's short name "KULX") over the
      // broadcast's picture.
      ASSERT_TRUE(timeouts_held(r, true)) << r.out();
      EXPECT_EQ(count_of(r.out(), "(APP:ProgramManager: banner closed)\n"), 0u) << "the banner closed unread";
      ASSERT_TRUE(r.wait_for("(APP:ActiveApp: channel 10.1 acquired)\n", 1)) << r.out();
      expect_banner_line(r, "setup-plays-10.1");
      ASSERT_TRUE(timeouts_held(r, false)) << r.out();
      expect_picture(r, "setup-picture-10.1");
    } else {
      ASSERT_TRUE(r.wait_for("(APP:Root: no channel in the map)\n")) << said_by_preview << "\n" << r.out();
      EXPECT_EQ(shows(r, message, "No Channel", "no-active-channel"), "No Channel");
    }
    ASSERT_TRUE(type_line(root + "/host/ttyS2", "power"));
    EXPECT_EQ(r.wait_exit(), 0) << r.out();
    expect_standby(r.out(), png);
    pictures.keep(png, "standby");
    read_setup_pages();
  }

  // ---- the evening on the air ----
  // The surf guide (117, 426)-(854, 540) of the canvas: the channel's number and name, the programme on the air in
  // the channel button (inside the focus ring round it, whose left edge lies at canvas 296-299); the time banner
  // (650, 30)-(840, 70).
  const KitBox guide_number{125, 452, 168, 481}, guide_name{192, 452, 292, 482}, programme{301, 455, 640, 480};
  // The number is drawn in the guide's blue on its light number ground (canvas 123-169 x 451-481): read as dark text
  // on light, its box within the ground.
  auto number_read = [&](const MenuShot& s) {
    return s.read(guide_number.x1, guide_number.y1, guide_number.x2, guide_number.y2, false, "eng", files);
  };
  const KitBox clock{655, 35, 838, 66};
  const KitBox message{50 + 15, 30 + 5, 50 + 132, 30 + 35};
  // The surf guide gone: none of its number in its place (tesseract), and the guide's own colours, as the shot of
  // the guide showed them at points of its panel, no longer there (the picture or the dark plane beneath instead).
  const std::array<std::pair<int, int>, 6> guide_points = {
      {{200, 525}, {130, 440}, {450, 532}, {700, 532}, {830, 440}, {830, 530}}};
  std::array<uint32_t, 6> guide_colours{};
  // The guide's colours from a shot of its whole panel: each of its points lit (the panel's greys, not the dark plane
  // of a muted picture beneath), as a loaded host's shot may show a redraw of part of it under way. Taken while the
  // GUI's time-outs are held, before the guide may close by itself.
  auto guide_seen = [&](TvappRun& r) {
    const bool whole = shoot_until(r, png, shot, taken, [&](const MenuShot& s) {
      for (const auto& [x, y] : guide_points)
        if (near(s.at(x, y), 0, 0x20)) return false;
      return true;
    });
    for (size_t i = 0; i < guide_points.size(); ++i)
      guide_colours[i] = shot.at(guide_points[i].first, guide_points[i].second);
    return whole;
  };
  auto guide_gone = [&](const MenuShot& s, const std::string& number) {
    int kept = 0;
    for (size_t i = 0; i < guide_points.size(); ++i)
      kept += near(s.at(guide_points[i].first, guide_points[i].second), guide_colours[i], 12) ? 1 : 0;
    if (kept > 1) return false;
    const std::string said = number_read(s);
    return said.find(number) == std::string::npos;
  };
  // What a shot holds at the guide's points against the guide's own colours there, and in its number's place.
  auto guide_left = [&](const MenuShot& s) {
    std::string said;
    char text[64];
    for (size_t i = 0; i < guide_points.size(); ++i) {
      std::snprintf(text, sizeof text, "%06X/%06X ", s.at(guide_points[i].first, guide_points[i].second),
                    guide_colours[i]);
      said += text;
    }
    return said + number_read(s);
  };
  const std::string wake =
      "--board-root " + root + " --antenna " + stream + " --screenshot " + png + " --power-on-reason 1";
  // A channel typed on the remote (type_channel), with no look at the panel in between, as the entry enters what it
  // holds 3 s after its last key. It is that time-out that enters the number (ENTER after a look would race it), waited
  // for until the channel's acquisition (the set prints a line for each of its status reports). After the last key the
  // GUI's time-outs are held, the entry's among them, while screenshots look for the entry's box (the panel shows the
  // GUI's redraw a frame or more after the key, a loaded host's much later): the box at (50, 460), its field at
  // (60, 484)-(180, 509) of the canvas (above its cursor mark) holding black text. When the entry ended before the
  // hold, there is no box to look for.
  auto tune = [&](TvappRun& r, int major, int minor) {
    const std::string number = std::to_string(major) + "." + std::to_string(minor);
    const std::string entered =
        "(APP:ChannelEntry: major " + std::to_string(major) + " minor " + std::to_string(minor) + ")\n";
    const size_t entries = count_of(r.out(), entered);
    // Counted before the keys: on a loaded host the entry and the channel's
    // acquisition may both come before the shot is written.
    const std::string acquired = "(APP:ActiveApp: channel " + number + " acquired)\n";
    const size_t acquisitions = count_of(r.out(), acquired);
    if (!type_channel(r, root, major, minor) || !timeouts_held(r, true)) return false;
    bool ended = false;
    MenuShot box;
    const bool looked = shoot_until(r, png, box, taken, [&](const MenuShot& s) {
      ended = count_of(r.out(), entered) != entries;
      return ended || (s.at(55, 470) != 0u && channel_entry_text(s) > 0);
    });
    if (looked && !ended) pictures.keep(png, "entry-" + number);
    if (!timeouts_held(r, false)) return false;
    EXPECT_TRUE(looked) << "the entry's box at (50, 460), the number's black text in its field: " << std::hex
                        << box.at(55, 470) << " " << std::dec << channel_entry_text(box);
    if (!r.wait_for(entered, entries + 1) || !r.wait_for(acquired, acquisitions + 1)) return false;
    RecordProperty("entry-" + number, ended ? "entered before the shot" : "shot");
    return true;
  };
  {
    taken = 0;
    TvappRun r(wake, files);
    ASSERT_TRUE(r.up()) << r.out();
    EXPECT_NE(r.out().find("tvapp: middleware event 2 WAKEUP {1}\n"), std::string::npos) << "the remote's POWER";
    ASSERT_TRUE(r.wait_for("(APP:ActiveApp: channel 10.1 acquired)\n", 1)) << "woken on 10.1: " << r.out();
    EXPECT_EQ(r.out().find("(APP:SetupWizard:"), std::string::npos) << "the setup stays finished";
    ASSERT_TRUE(then(r, kEveningInfo, "(APP:SurfGuide: ShowChannel 10.1)\n")) << r.out();
    // The surf guide closes itself 20 s after its key, sooner than tesseract's reads of it end on a loaded host: the
    // GUI's time-outs are held until LEFT.
    ASSERT_TRUE(timeouts_held(r, true)) << r.out();
    EXPECT_EQ(shows(r, programme, on_air.title, "info-10.1"), on_air.title) << "the EIT's event on the air";
    EXPECT_NE(panel_brightest(png), "0") << "the wake lights the panel again";
    EXPECT_EQ(trimmed(number_read(shot)), "10.1");
    EXPECT_EQ(shows(r, guide_name, "KULX", "info-10.1-name"), "KULX") << "the TVCT's short name of 10.1";
    // The time banner's line: the STT's time as dvbinfo reads it from the stream, in the chosen zone, its minute or
    // (the set's clock running on from the STT, a shot may come after the minute's end) the next.
    const SystemTime stt = dvbinfo_stt(stream);
    ASSERT_TRUE(stt.read) << "dvbinfo's reading of the stream's STT";
    EXPECT_FALSE(stt.daylight_saving) << "the banner's line is made for a zone without daylight saving";
    const std::array<std::string, 2> lines = {eastern_banner_line(stt.gps, stt.gps_utc_offset),
                                              eastern_banner_line(stt.gps + 60, stt.gps_utc_offset)};
    // The banner is translucent over the moving picture: its text, in the banner's colour, is keyed against the
    // picture beneath before tesseract reads it. A shot whose moving picture still defeats the read is followed by
    // another, at most ten shots.
    constexpr uint32_t kTimeBannerColour = 0xEEEEEE;  // the time and date banner's text colour, as the GUI draws it
    std::string time;
    int time_shots = 1;
    auto reads_time = [&](const MenuShot& s) {
      // No sign the line cannot hold: tesseract takes the small condensed "7" of "Mar 17" for "?" or "/".
      time = s.read_keyed(clock, kTimeBannerColour, files, "-c 'tessedit_char_blacklist=?/|'");
      return time.find(lines[0]) != std::string::npos || time.find(lines[1]) != std::string::npos;
    };
    MenuShot again;
    bool read = reads_time(shot);
    for (; !read && time_shots < 10; ++time_shots) {
      r.signal(SIGUSR1);
      ASSERT_TRUE(r.wait_for("tvapp: screenshot written to " + png + "\n", ++taken)) << r.out();
      read = again.load(png) && reads_time(again);
    }
    if (read && time_shots > 1) pictures.keep(png, "info-10.1-time");
    EXPECT_TRUE(read) << "\"" << lines[0] << "\" or \"" << lines[1] << "\" in the time banner, read: " << time;
    RecordProperty("time_banner", time);
    RecordProperty("time_banner_shots", time_shots);
    ASSERT_TRUE(guide_seen(r)) << guide_left(shot) << r.out();
    ASSERT_TRUE(timeouts_held(r, false)) << r.out();
    // LEFT closes the surf guide: 10.1's picture where it was; CH+ steps the active list.
    ASSERT_TRUE(remote_key(
        r, root, kEveningLeft,
        [&] { return shoot_until(r, png, shot, taken, [&](const MenuShot& s) { return guide_gone(s, "10.1"); }); }))
        << (pictures.keep(png, "guide-not-gone"), guide_left(shot)) << r.out();
    expect_picture(r, "picture-10.1");
    const std::string shown = "(APP:ChannelBanner: Show type ";
    const size_t from = r.out().size();
    ASSERT_TRUE(timeouts_held(r, true)) << r.out();
    ASSERT_TRUE(remote_key(r, root, kEveningChannelUp, console_line(r, shown))) << r.out();
    std::string after = r.out().substr(from);
    const int type = std::atoi(after.c_str() + after.find(shown) + shown.size());
    RecordProperty("channel_up_banner", type);
    if (active) {
      // 10.1 active: CH+ wraps onto it again (the tune's first reports without a picture yet: "Searching"), and once
      // its picture is there the banner shows its channel line.
      const std::string acquired = "(APP:ActiveApp: channel 10.1 acquired)\n", channel_line = shown + "0)\n";
      ASSERT_TRUE(r.wait_for(acquired, count_of(r.out().substr(0, from), acquired) + 1)) << r.out();
      ASSERT_TRUE(r.wait_for(channel_line, count_of(r.out().substr(0, from), channel_line) + 1, 60)) << r.out();
      expect_banner_line(r, "channel-up");
    } else {
      EXPECT_EQ(type, 132) << "no channel active: none passes the stepping filter";
      EXPECT_EQ(shows(r, message, "Programme L", "channel-up"), "Programme L");
    }
    ASSERT_TRUE(timeouts_held(r, false)) << r.out();
    after = r.out().substr(from);
    EXPECT_EQ(after.find("channel 10.2 acquired"), std::string::npos) << "10.2 is not in the active list: " << after;
    // The navigator's status (none active) reaches the main screen once: one line, not one for each of its views.
    EXPECT_EQ(count_of(after, "(APP:ActiveApp: channel -2.-2 acquired)\n"), active ? 0u : 1u) << after;
    // The channel entry "10.2": its acquisition's banner (counted before the keys: it may show before the
    // acquisition's line), then INFO's surf guide on it.
    const size_t banners = count_of(r.out(), shown);
    ASSERT_TRUE(tune(r, 10, 2)) << r.out();
    EXPECT_NE(r.out().find("(APP:ChannelEntry: major 10 minor 2)\n"), std::string::npos) << r.out();
    ASSERT_TRUE(r.wait_for(shown, banners + 1)) << r.out();
    {
      const std::string out = r.out();
      const int t = std::atoi(out.c_str() + out.rfind(shown) + shown.size());
      EXPECT_EQ(t, 3) << "no picture on 10.2 (its programme is not on the air): " << out.substr(from);
      // The banner's message hides with the banner: its shot is the first with the message in its colour and the
      // channel line gone, read from a copy afterwards.
      const std::string closed = "(APP:ProgramManager: banner closed)\n";
      const size_t closes = count_of(out, closed);
      bool caught = false;
      ASSERT_TRUE(shoot_until(r, png, shot, taken, [&](const MenuShot& s) {
        caught = s.count(message, banner_message_blue) > 20 && s.count(banner_number, banner_number_blue) == 0;
        return caught || count_of(r.out(), closed) > closes;
      })) << r.out();
      ASSERT_TRUE(caught) << "10.2's banner hid before a shot showed its message: " << r.out();
      pictures.keep(png, "entry-10.2");
      const MenuShot why = shot.kept_as(files + "/searching.png");
      const std::string said = why.read(message.x1, message.y1, message.x2, message.y2, true, "eng", files);
      EXPECT_NE(said.find("Searching"), std::string::npos) << "the banner's message: " << said;
      // The tune muted the picture, which stays muted while 10.2 has none: below the banner the panel shows the
      // muted video plane (black), not 10.1's last picture.
      const int lit = why.count({0, 100, 960, 440}, [](uint32_t c) { return !near(c, 0, 0x40); });
      EXPECT_EQ(lit, 0) << "10.2's muted picture: " << lit << " points lit";
    }
    ASSERT_TRUE(then(r, kEveningInfo, "(APP:SurfGuide: ShowChannel 10.2)\n")) << r.out();
    ASSERT_TRUE(timeouts_held(r, true)) << r.out();  // until LEFT, as on 10.1
    EXPECT_EQ(shows(r, guide_name, "TelXito", "info-10.2"), "TelXito") << "the TVCT's name of 10.2";
    EXPECT_EQ(trimmed(number_read(shot)), "10.2");
    ASSERT_TRUE(guide_seen(r)) << guide_left(shot) << r.out();
    ASSERT_TRUE(timeouts_held(r, false)) << r.out();
    ASSERT_TRUE(remote_key(
        r, root, kEveningLeft,
        [&] { return shoot_until(r, png, shot, taken, [&](const MenuShot& s) { return guide_gone(s, "10.2"); }); }))
        << (pictures.keep(png, "guide-not-gone"), guide_left(shot)) << r.out();
    // Back on 10.1, the guide.
    ASSERT_TRUE(tune(r, 10, 1)) << r.out();
    ASSERT_EQ(open_guide_with(r, root, png, shot, taken, static_cast<int>(due.size())), static_cast<int>(due.size()))
        << r.out();
    expect_guide_rows(r, png, files + "/guide.png", shot, taken, due, files);
    if (HasFatalFailure()) return;
    pictures.keep(files + "/guide.png", "guide");
    // GUIDE closes it: the first row's title no longer read in its place (tesseract; the picture beneath may hold
    // light points there), and the guide's own colours, as its shot showed them round the list, gone.
    const std::array<std::pair<int, int>, 6> list_points = {
        {{75, 85}, {75, 300}, {75, 480}, {400, 90}, {400, 490}, {200, 500}}};
    std::array<uint32_t, 6> list_colours{};
    for (size_t i = 0; i < list_points.size(); ++i)
      list_colours[i] = shot.at(list_points[i].first, list_points[i].second);
    ASSERT_TRUE(remote_key(r, root, kEveningGuide, [&] {  // closes it
      return shoot_until(r, png, shot, taken, [&](const MenuShot& s) {
        int kept = 0;
        for (size_t i = 0; i < list_points.size(); ++i)
          kept += near(s.at(list_points[i].first, list_points[i].second), list_colours[i], 12) ? 1 : 0;
        if (kept > 1) return false;
        if (guide_row_text(s, 0) == 0) return true;
        const int y = kGuideFirstRowY;
        return s.read(kGuideListX + 68, y + 2, kGuideListX + 338, y + 30, true, "eng", files).find(due.front().title) ==
               std::string::npos;
      });
    })) << r.out();
    // Standby on 10.2.
    ASSERT_TRUE(tune(r, 10, 2)) << r.out();
    ASSERT_TRUE(type_line(root + "/host/ttyS2", "power"));
    EXPECT_EQ(r.wait_exit(), 0) << r.out();
    expect_standby(r.out(), png);
    pictures.keep(png, "standby-on-10.2");
  }
  {
    taken = 0;
    TvappRun r(wake, files);
    ASSERT_TRUE(r.up()) << r.out();
    ASSERT_TRUE(r.wait_for(" acquired)\n", 1)) << r.out();
    const std::string out = r.out();
    const size_t first = out.find("(APP:ActiveApp: channel ");
    ASSERT_NE(first, std::string::npos) << out;
    EXPECT_EQ(out.substr(first, out.find('\n', first) - first), "(APP:ActiveApp: channel 10.2 acquired)")
        << "woken on the channel of the standby";
    ASSERT_TRUE(then(r, kEveningInfo, "(APP:SurfGuide: ShowChannel 10.2)\n")) << r.out();
    ASSERT_TRUE(timeouts_held(r, true)) << r.out();  // until LEFT
    EXPECT_EQ(shows(r, guide_name, "TelXito", "woken-on-10.2"), "TelXito");
    EXPECT_NE(panel_brightest(png), "0") << "the wake lights the panel again";
    ASSERT_TRUE(guide_seen(r)) << guide_left(shot) << r.out();
    ASSERT_TRUE(timeouts_held(r, false)) << r.out();
    ASSERT_TRUE(remote_key(
        r, root, kEveningLeft,
        [&] { return shoot_until(r, png, shot, taken, [&](const MenuShot& s) { return guide_gone(s, "10.2"); }); }))
        << (pictures.keep(png, "guide-not-gone"), guide_left(shot)) << r.out();
    // A locked rating, on 10.1: the stream's events carry no rating, so the parental page's "Unrated Show" set to "Off"
    // (0x117, its choice page's second row at (575, 183) of the canvas, focused in the sub-menu frame) locks them.
    ASSERT_TRUE(tune(r, 10, 1)) << r.out();
    ASSERT_TRUE(r.wait_for("(APP:ProgramManager: banner closed)\n",
                           count_of(r.out(), "(APP:ProgramManager: banner closed)\n") + 1))
        << r.out();
    // The setup's store holds the settings' default PIN, 0000: the gate takes it once.
    const std::string port = root + "/host/ttyS2", pin = "0000";
    open_parental_page(r, port, png, shot, taken, pin);
    if (HasFatalFailure()) return;
    for (int id : {0x27, 0x117}) {
      ASSERT_TRUE(type_line(port, "d"));
      ASSERT_TRUE(r.wait_for("MenuSystem detected highlight on" + std::to_string(id) + "\n")) << r.out();
    }
    ASSERT_TRUE(type_line(port, "r"));
    ASSERT_TRUE(r.wait_for("MenuSystem detected action on" + std::to_string(0x117) + "\n")) << r.out();
    // A focused switch row shows the amber row frame over its bounds: the shot against the skin's own pixels on the
    // frame's face inside its ends.
    const SkinImage frame = skin_image("widgets/skin/row_focus_frame");
    ASSERT_GT(frame.w, 0) << "the row focus frame's bitmap";
    auto row_focused = [&](const MenuShot& s, int k) {
      const KitBox b{560 + 15, 85 + 68 + 30 * k, 560 + 265, 85 + 68 + 30 + 30 * k};
      return shows_frame(s, frame, b, b.x1 + 6, b.y1 + 15) && shows_frame(s, frame, b, b.x2 - 6, b.y1 + 15);
    };
    ASSERT_TRUE(shoot_until(r, png, shot, taken, [&](const MenuShot& s) { return row_focused(s, 0); })) << r.out();
    ASSERT_TRUE(type_line(port, "d"));
    ASSERT_TRUE(shoot_until(r, png, shot, taken, [&](const MenuShot& s) { return row_focused(s, 1); })) << r.out();
    pictures.keep(png, "unrated-off");
    ASSERT_TRUE(type_line(port, "ok"));
    ASSERT_TRUE(r.wait_for("TMW_SetUnratedContent return code =0\n")) << r.out();
    ASSERT_TRUE(r.wait_for("(APP:ProgramManager: status 5: PIN)\n", 1)) << "10.2's programme locked: " << r.out();
    // MENU closes the menu; the programme manager's next check opens the PIN dialog, centred: its title, and its
    // four cells of 30 x 30 from (405, 300) of the canvas, 40 apart, each typed one showing the mask, a light dot in
    // its middle.
    ASSERT_TRUE(type_line(port, "m"));
    ASSERT_TRUE(r.wait_for("(APP:ProgramManager: PIN dialog)\n", 1)) << r.out();
    EXPECT_EQ(shows(r, {384, 195, 568, 220}, "Enter your 4-digit parental", "pin-asked"), "Enter your 4-digit parental")
        << "the dialog's message, its first line";
    auto masked = [](const MenuShot& s, int cell) { return shows_pin_mark(s, 405 + 40 * cell, 300); };
    EXPECT_FALSE(masked(shot, 0)) << "nothing typed yet";
    for (int cell = 0; cell < 4; ++cell) {
      SCOPED_TRACE(cell);
      ASSERT_TRUE(type_line(port, pin.substr(static_cast<size_t>(cell), 1)));
      if (cell == 3) break;  // the fourth digit completes the PIN: the dialog goes
      ASSERT_TRUE(shoot_until(r, png, shot, taken, [&](const MenuShot& s) { return masked(s, cell); })) << r.out();
    }
    ASSERT_TRUE(r.wait_for("Turn off the Rating lock unit re-boot\n")) << "the PIN taken: " << r.out();
    // The notice's message, one line across its question view (310, 219)-(650, 243) of the centred dialog.
    const std::string lock_off = "The rating lock is off until the set is switched off.";
    EXPECT_EQ(shows(r, {305, 219, 655, 243}, lock_off, "rating-lock-off"), lock_off);
    ASSERT_TRUE(type_line(root + "/host/ttyS2", "power"));
    EXPECT_EQ(r.wait_exit(), 0) << r.out();
  }
}

// A channel typed on the remote into the channel entry (type_channel), then ENTER, waited for until the entry
// names the channel.
bool enter_channel(TvappRun& r, const std::string& root, int major, int minor) {
  if (!type_channel(r, root, major, minor)) return false;
  return remote_key(
      r, root, kEveningOk,
      console_line(r, "(APP:ChannelEntry: major " + std::to_string(major) + " minor " + std::to_string(minor) + ")\n"));
}

// The short name of a channel's TVCT record as the stream's bytes hold it: the seven UTF-16 code units just before
// the record's 24 bits of reserved ones, major and minor number (ATSC A/65), read as ASCII; empty when none is found.
std::string tvct_short_name(const std::string& ts, int major, int minor) {
  const std::string bytes = slurp(ts);
  const uint32_t word = 0xF00000u | static_cast<uint32_t>(major) << 10 | static_cast<uint32_t>(minor);
  const std::string key{static_cast<char>(word >> 16), static_cast<char>(word >> 8 & 0xFF),
                        static_cast<char>(word & 0xFF)};
  const size_t at = bytes.find(key);
  if (at == std::string::npos || at < 14) return "";
  std::string name;
  for (size_t i = at - 14; i < at; i += 2) {
    if (bytes[i] != 0 || bytes[i + 1] == 0) break;
    name += bytes[i + 1];
  }
  return name;
}

// A channel that cannot play: the antenna's stream names 10.2 in its TVCT (programme 4 as dvbinfo reads it, its short
// name from the record's bytes) but its PAT carries programme 3 alone (ffprobe), so 10.2 has no streams. The set on a
// finished setup scans RF channel 2 ("2" ENTER) and plays 10.1; the channel entry "10.2" tunes 10.2, whose acquisition
// reports no picture (banner type 3). The channel banner at (50, 30)-(430, 70) of the canvas then shows 10.2's channel
// line, its number in the number view's blue and its name, as after any channel change, and then the message that says
// why the picture is dark ("Searching" in the message view's colour); below it the muted picture is black. Each is
// taken from the first screenshot that shows it by its colours and read back whole by tesseract from a copy.
TEST_F(Tvapp, AChannelWithoutStreamsShowsItsNumberAndNameAndWhyItIsDark) {
  const std::string root = dir_ + "/board", files = scratch("run"), png = files + "/banner.png";
  const std::string stream = std::string(VYR_DATA_DIR) + "/ts/atsc-av-psip.ts";
  int program = -1;
  for (const TvctChannel& c : dvbinfo_tvct(stream)) program = c.number == "10.2" ? c.program : program;
  ASSERT_EQ(program, 4) << "dvbinfo's reading of the TVCT";
  const std::string name = tvct_short_name(stream, 10, 2);
  ASSERT_FALSE(name.empty()) << "10.2's record in the stream";
  ASSERT_EQ(ffprobe_programs(stream), std::vector<int>{3}) << "the programmes the stream carries";
  ASSERT_EQ(powered_off_run("--board-root " + root, files, root).status, 0);
  {
    std::ofstream(root + "/mnt/nvram/APP_NVRAM.dat", std::ios::binary | std::ios::trunc)
        << "[SetupStep]=<9>\n[Language]=<1>\n";
  }
  TvappRun r("--board-root " + root + " --antenna " + stream + " --screenshot " + png, files);
  ASSERT_TRUE(r.up()) << r.out();
  ASSERT_TRUE(r.wait_for("(APP:ActiveApp: channel -2.-2 acquired)\n")) << r.out();
  constexpr uint8_t kIrDigit2 = 0x90, kIrEnter = 0x78;
  ASSERT_TRUE(remote_key(r, root, kIrDigit2, console_line(r, "(APP:ActiveApp: key 12)\n"))) << r.out();
  ASSERT_TRUE(remote_key(r, root, kIrEnter, console_line(r, "(APP:ChannelEntry: major 2 minor -1)\n"))) << r.out();
  ASSERT_TRUE(r.wait_for("(APP:ActiveApp: channel 10.1 acquired)\n", 1)) << r.out();

  const KitBox number{50 + 39, 30 + 5, 50 + 81, 30 + 35}, name_box{50 + 140, 30 + 5, 50 + 202, 30 + 35};
  const KitBox message{50 + 15, 30 + 5, 50 + 132, 30 + 35};
  auto number_blue = banner_number_blue;
  auto message_blue = banner_message_blue;
  const std::string shown = "(APP:ChannelBanner: Show type ", closed = "(APP:ProgramManager: banner closed)\n";
  const std::string kEntry102 = "(APP:ChannelEntry: major 10 minor 2)\n";
  const std::string kAcquired102 = "(APP:ActiveApp: channel 10.2 acquired)\n";
  MenuShot shot;
  size_t taken = 0;
  // The channel line stands until its time-out swaps the message in: the GUI's time-outs are held from before 10.2 is
  // entered until the line's shot is taken, then run on to the swap.
  const size_t entries = count_of(r.out(), kEntry102);
  ASSERT_TRUE(timeouts_held(r, true)) << r.out();
  ASSERT_TRUE(enter_channel(r, root, 10, 2)) << r.out();
  // The banner 10.2's acquisition shows: 10.1's banner may show again while the number is typed.
  size_t banner = std::string::npos;
  std::string out;
  ASSERT_TRUE(vyrtest::wait_until(
      [&] {
        out = r.out();
        if (count_of(out, kEntry102) <= entries) return false;
        const size_t acquired = out.find(kAcquired102, out.rfind(kEntry102));
        banner = acquired == std::string::npos ? acquired : out.find(shown, acquired);
        return banner != std::string::npos;
      },
      "the banner after 10.2 was entered and acquired"))
      << r.out();
  const std::string type_after_entry = out.substr(banner + shown.size(), 4);
  // The channel line: the first shot with the number view's blue over the muted picture that stands on the panel
  // (its line alike in the shot before, both taken after the banner's line): the tune mutes the picture before the
  // banner is told, and the screen may still show 10.1's line when the banner's line comes.
  auto dark_below = [](const MenuShot& s) {
    return s.count({0, 100, 960, 540}, [](uint32_t c) { return !near(c, 0, 0x40); }) == 0;
  };
  const KitBox channel_line{number.x1, number.y1, name_box.x2, name_box.y2};
  MenuShot before;
  ASSERT_TRUE(shoot_until(r, png, shot, taken,
                          [&](const MenuShot& s) {
                            const bool stands =
                                s.count(number, number_blue) > 20 && dark_below(s) && same_in(s, before, channel_line);
                            before = s;
                            return stands;
                          }))
      << "10.2's channel line over the muted picture\n"
      << r.out();
  const MenuShot line = shot.kept_as(files + "/line.png");
  ASSERT_TRUE(timeouts_held(r, false)) << r.out();
  // Then the message in its colour, the channel line gone: the first shot that shows it, before the banner closes.
  const size_t closes = count_of(r.out(), closed);
  bool message_shown = false;
  ASSERT_TRUE(shoot_until(r, png, shot, taken, [&](const MenuShot& s) {
    message_shown = s.count(message, message_blue) > 20 && s.count(number, number_blue) == 0;
    return message_shown || count_of(r.out(), closed) > closes;
  })) << r.out();
  ASSERT_TRUE(message_shown) << "the banner closed before a shot showed its message\n" << r.out();
  const MenuShot why = shot.kept_as(files + "/why.png");
  EXPECT_EQ(type_after_entry.substr(0, 2), "3)") << "no picture on 10.2: " << r.out();
  // The number view's blue read as 10.2, the name's light grey over the translucent banner keyed by its colour (a
  // threshold cuts the condensed face's thin strokes: "Texte"), and the message.
  const std::string read_number = trimmed(line.read(number.x1, number.y1, number.x2, number.y2, true, "eng", files));
  const std::string read_name = trimmed(line.read_keyed(name_box, 0xFFFFFF, files));
  const std::string read_why = trimmed(why.read(message.x1, message.y1, message.x2, message.y2, true, "eng", files));
  EXPECT_EQ(read_number, "10.2") << "10.2's number in its channel line";
  EXPECT_EQ(read_name, name) << "the TVCT's short name of 10.2 in its channel line";
  EXPECT_EQ(read_why, "Searching") << "the banner's message";
  RecordProperty("banner_number", read_number);
  RecordProperty("banner_name", read_name);
  RecordProperty("banner_message", read_why);
  // The muted picture below the banner: nothing lit.
  EXPECT_EQ(why.count({0, 100, 960, 540}, [](uint32_t c) { return !near(c, 0, 0x40); }), 0);
  keep_file(files + "/line.png", "no-streams-line.png");
  keep_file(files + "/why.png", "no-streams-why.png");
  ASSERT_TRUE(type_line(root + "/host/ttyS2", "power"));
  EXPECT_EQ(r.wait_exit(), 0) << r.out();
}

}  // namespace
