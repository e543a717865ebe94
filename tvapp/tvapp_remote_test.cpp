// tvapp's remote: its keys and digits through the infrared FIFO opening
// the aspect pop-up, the channel entry, the source list and the favourites.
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

// The remote's command bytes through the infrared receiver's FIFO, as the
// receiver's NEC words (0x00FF0000 | command << 8 | its complement): VIEW
// (0x80) opens the aspect pop-up at (50, 90) of the GUI's 960 x 540 surface,
// which the panel's 1280 x 720 shows scaled by 4/3: its panel frame and its
// focused row's amber fill translucent over the dark picture. A
// second VIEW steps the view mode and keeps it open; LEFT closes it; VOL+
// shows the volume bar. The pop-up closes on its own 5 s after its last key:
// the keys go as soon as the panel shows it, and the shot that showed it is
// measured from its kept copy afterwards.
TEST_F(Tvapp, RemoteKeysThroughTheInfraredFifoOpenTheAspectPopUpOnThePanel) {
  const std::string root = dir_ + "/board", files = scratch("run"), shot = dir_ + "/popup.png";
  Outcome made = powered_off_run("--board-root " + root, files, root);
  ASSERT_EQ(made.status, 0) << made.err;
  {
    std::ofstream(root + "/mnt/nvram/APP_NVRAM.dat", std::ios::binary | std::ios::trunc)
        << "[SetupStep]=<9>\n[Language]=<1>\n";
  }
  TvappRun r("--board-root " + root + " --screenshot " + shot, files);
  ASSERT_TRUE(r.up()) << r.out();
  ASSERT_TRUE(r.wait_for("(APP:ActiveApp: channel -2.-2 acquired)\n")) << "viewing: " << r.out();
  // Screenshots until one shows the step (the GUI draws once it has handled the key), each looked at in memory.
  MenuShot seen;
  size_t shots = 0;
  auto until_shown = [&](const std::function<bool(const MenuShot&)>& shown) {
    return shoot_until(r, shot, seen, shots, shown);
  };
  // The panel's pixel at (x, y) of a shot (panel coordinates are 4/3 of the GUI's); white for a shot not read.
  auto panel = [](const MenuShot& s, int x, int y) {
    if (s.pixels().size() != 1280u * 720u * 3u) return 0xFFFFFFFFu;
    const size_t i = (static_cast<size_t>(y) * 1280u + static_cast<size_t>(x)) * 3u;
    return static_cast<uint32_t>(s.pixels()[i]) << 16 | static_cast<uint32_t>(s.pixels()[i + 1]) << 8 |
           s.pixels()[i + 2];
  };
  // GUI (56, 96): the pop-up's panel frame; (76, 116): its first row's fill;
  // (40, 80): outside it.
  auto row = [&](const MenuShot& s) { return panel(s, 101, 155); };
  // VIEW. The pop-up closes itself 5 s after its last key, the volume bar after its own few: their time-outs are held
  // while the shots look for them.
  ASSERT_TRUE(remote_key(r, root, 0x80, console_line(r, "(APP:ActiveApp: key 77)\n"))) << r.out();
  const bool opened =
      holding_timeouts(r, [&] { return until_shown([&](const MenuShot& s) { return (row(s) >> 16) > 0x40; }); });
  const std::string popup = dir_ + "/popup-opened.png";
  seen.kept_as(popup);
  // VIEW again: the next mode, applied, the pop-up kept
  ASSERT_TRUE(remote_key(r, root, 0x80, console_line(r, "trace: AspectPopUp: view mode 1\n"))) << r.out();
  EXPECT_EQ(count_of(r.out(), "(APP:ActiveApp: key 77)\n"), 1u) << "the pop-up handled it";
  // LEFT closes it (the pop-up takes the key: the main screen never sees it)
  ASSERT_TRUE(remote_key(r, root, 0xB8, [&] { return until_shown([&](const MenuShot& s) { return row(s) == 0u; }); }))
      << "closed: " << std::hex << row(seen);
  EXPECT_EQ(count_of(r.out(), "(APP:ActiveApp: key 6)\n"), 0u) << "the pop-up handled it";
  // The opened pop-up's opacity 240 shows its colours over the dark picture,
  // all scaled by one factor below 1: the first row's amber (0xFFC200) and
  // the panel's frame (the skin's pixel (6, 6) of it), neither drawn opaque.
  EXPECT_TRUE(opened) << std::hex << png_pixel(popup, 101, 155);
  const double k = static_cast<double>(png_pixel(popup, 101, 155) >> 16) / 0xFF;
  EXPECT_GT(k, 0.7);
  EXPECT_LT(k, 240.0 / 255);
  EXPECT_TRUE(scaled(png_pixel(popup, 101, 155), 0xFFC200, k)) << std::hex << png_pixel(popup, 101, 155) << " " << k;
  const uint32_t frame = skin_pixel("dialogs/skin/popup_panel", 6, 6);
  EXPECT_EQ(frame >> 24, 0xFFu);
  EXPECT_TRUE(scaled(png_pixel(popup, 75, 128), frame & 0xFFFFFF, k))
      << std::hex << png_pixel(popup, 75, 128) << " for " << frame << " " << k;
  EXPECT_EQ(png_pixel(popup, 53, 107), 0u) << "the dark picture beside it";
  // VOL+ (0xE2): the volume bar's strip at (50, 460)-(910, 525), its slider's
  // track right of the fill at GUI (810, 504), in the middle of the track's
  // height (494-516), where scripts/draw_skin.py draws its face 0x262626.
  auto track = [&](const MenuShot& s) { return panel(s, 1080, 672); };
  EXPECT_EQ(track(seen), 0u) << "no bar yet";
  ASSERT_TRUE(remote_key(r, root, 0xE2, console_line(r, "(APP:ActiveApp: key 46)\n"))) << r.out();
  EXPECT_TRUE(holding_timeouts(
      r, [&] { return until_shown([&](const MenuShot& s) { return scaled(track(s), 0x262626, 1.0); }); }))
      << std::hex << track(seen);
  ASSERT_TRUE(type_line(root + "/host/ttyS2", "power"));
  EXPECT_EQ(r.wait_exit(), 0) << r.out();
}

// The remote's digits open the channel entry at (50, 460)-(190, 520) of the
// GUI's surface (panel coordinates 4/3 of them): 4 and 5 are typed into it,
// ENTER (0x78) enters 45, which names no channel of the empty map, so the
// entry closes and the middleware scans RF channel 45.
TEST_F(Tvapp, RemoteDigitsOpenTheChannelEntryOnThePanel) {
  const std::string root = dir_ + "/board", files = scratch("run"), shot = dir_ + "/entry.png";
  Outcome made = powered_off_run("--board-root " + root, files, root);
  ASSERT_EQ(made.status, 0) << made.err;
  {
    std::ofstream(root + "/mnt/nvram/APP_NVRAM.dat", std::ios::binary | std::ios::trunc)
        << "[SetupStep]=<9>\n[Language]=<1>\n";
  }
  TvappRun r("--board-root " + root + " --screenshot " + shot, files);
  ASSERT_TRUE(r.up()) << r.out();
  ASSERT_TRUE(r.wait_for("(APP:ActiveApp: channel -2.-2 acquired)\n")) << "viewing: " << r.out();
  size_t shots = 0;
  auto until_shown = [&](const std::function<bool()>& shown) { return shown_until(r, shot, shots, shown); };
  // GUI (120, 500), inside the entry's number field; (40, 500) left of the entry.
  auto inside = [&] { return png_pixel(shot, 160, 667); };
  auto beside = [&] { return png_pixel(shot, 53, 667); };
  EXPECT_TRUE(until_shown([&] { return inside() == 0u; })) << "no entry yet: " << std::hex << inside();
  // 4, 5 and ENTER with the set's time-outs held: the entry enters what it holds on its own 3 s after a key, which
  // the screenshots between the keys can outlast on a loaded host.
  MenuShot typed;
  const bool entered = holding_timeouts(r, [&] {
    // 4: the entry drawn with its digit, its field's black points alike in two shots in a row (a loaded host's shot
    // may show the box half drawn, the dark picture still in part of its field).
    if (!remote_key(r, root, 0x30, console_line(r, "(APP:ActiveApp: key 14)\n"))) return false;
    int four = -1;
    if (!until_shown([&] {
          if (inside() == 0u || !typed.load(shot)) return false;
          const int points = channel_entry_text(typed);
          const bool alike = points > 0 && points == four;
          four = points;
          return alike;
        })) {
      ADD_FAILURE() << "the entry is drawn with its digit";
      return false;
    }
    EXPECT_EQ(beside(), 0u) << "the dark picture beside it";
    // 5, to the open entry: its field holds more of its black text (ENTER before it is drawn might overtake it).
    if (!remote_key(r, root, 0xB0, [&] {
          return until_shown([&] { return typed.load(shot) && channel_entry_text(typed) > four; });
        })) {
      ADD_FAILURE() << four << " points of \"4\"";
      return false;
    }
    // ENTER
    return remote_key(r, root, 0x78, console_line(r, "(APP:ChannelEntry: major 45 minor -1)\n"));
  });
  ASSERT_TRUE(entered) << r.out();
  EXPECT_EQ(count_of(r.out(), "(APP:ActiveApp: key 15)\n"), 0u) << "the entry had the second digit";
  EXPECT_TRUE(until_shown([&] { return inside() == 0u; })) << "closed: " << std::hex << inside();
  // The middleware scans RF channel 45 (656-662 MHz: nothing there) and reports the end of the channel discovery.
  EXPECT_TRUE(r.wait_for("frequency = 659000", 1)) << r.out();
  EXPECT_TRUE(r.wait_for("tvapp: middleware event 15 (36 bytes)\n", 1)) << r.out();
  ASSERT_TRUE(type_line(root + "/host/ttyS2", "power"));
  EXPECT_EQ(r.wait_exit(), 0) << r.out();
}

// INPUT (0x38) opens the source list at (50, 50), 40 pixels a row and 20
// more high, and FAV 1 (0xDA) over it the favourites pop-up at (50, 90),
// whose list panel (the dialogs' fav_list_panel) ends 30 x n + 60 pixels lower
// for its n entries (the channel on air only, on this set without a channel
// map): both on the panel's screenshot at 4/3 of the GUI's coordinates,
// translucent over the dark picture. LEFT closes the favourites. The tuner's
// stored label holds "]", ">", "<" and "[" and is read and kept whole across
// the run. The keys go once the no-channel banner at (50, 30)-(430, 70), over
// the source list's top, has gone; the pop-ups' own 5 s time-outs are held
// from INPUT until the favourites have closed, so that only the keys open and
// close them however long a loaded host takes to show and read each shot.
TEST_F(Tvapp, RemoteKeysInputAndFavOpenTheSourceListAndTheFavouritesOnThePanel) {
  const std::string root = dir_ + "/board", files = scratch("run"), shot = dir_ + "/popups.png";
  ASSERT_EQ(powered_off_run("--board-root " + root, files, root).status, 0);
  {
    std::ofstream(root + "/mnt/nvram/APP_NVRAM.dat", std::ios::binary | std::ios::trunc)
        << "[Source1Label]=<Game\\]>Box<[>\n[SetupStep]=<9>\n[Language]=<1>\n";
  }
  TvappRun r("--board-root " + root + " --screenshot " + shot, files);
  ASSERT_TRUE(r.up()) << r.out();
  ASSERT_TRUE(r.wait_for("(APP:ActiveApp: channel -2.-2 acquired)\n")) << "viewing: " << r.out();
  ASSERT_TRUE(r.wait_for("(APP:ProgramManager: banner closed)\n")) << r.out();
  size_t shots = 0;
  auto until_shown = [&](const std::function<bool()>& shown) { return shown_until(r, shot, shots, shown); };
  auto panel = [&](int gx, int gy) { return png_pixel(shot, gx * 4 / 3, gy * 4 / 3); };
  // A translucent colour: one factor below 1 for all three channels.
  auto tinted = [](uint32_t got, uint32_t colour) {
    const double k = static_cast<double>(got >> 16) / static_cast<double>(colour >> 16);
    return k > 0.6 && k < 240.0 / 255 + 0.01 && scaled(got, colour, k);
  };
  // The skin's pixels the probes meet: the source list's panel frame at (6, 6) and (6, 29) of its 33 x 33 (its top
  // left and 4 above its bottom), the favourites' list panel at (10, 5) and 4 above the list's end.
  auto skin = [](const char* name, int x, int y) {
    const uint32_t px = skin_pixel(name, x, y);
    EXPECT_EQ(px >> 24, 0xFFu) << name << " " << x << ", " << y;
    return px & 0xFFFFFF;
  };
  const uint32_t list_top = skin("dialogs/skin/popup_panel", 6, 6),
                 list_bottom = skin("dialogs/skin/popup_panel", 6, 29);
  ASSERT_TRUE(timeouts_held(r, true)) << r.out();
  // INPUT. A pop-up's views reach the panel over a frame or more, and the one it replaces leaves it so: the shots go
  // on until the list's first and last rows are both on it (its rows are traced as it is filled, before it is drawn).
  ASSERT_TRUE(remote_key(r, root, 0x38, console_line(r, "(APP:ActiveApp: key 83)\n"))) << r.out();
  size_t rows = 0;
  auto bottom = [&] { return 50 + 40 * static_cast<int>(rows) + 20; };
  EXPECT_TRUE(until_shown([&] {
    rows = count_of(r.out(), "trace: InputPopUp: row ");
    return rows > 0 && tinted(panel(56, 56), list_top) && tinted(panel(56, bottom() - 4), list_bottom);
  })) << rows
      << " rows: " << std::hex << panel(56, 56) << " " << panel(56, bottom() - 4);
  ASSERT_GT(rows, 0u) << r.out();
  EXPECT_EQ(panel(56, bottom() + 3), 0u) << "the dark picture below its " << std::dec << rows << " rows";
  EXPECT_EQ(panel(45, 60), 0u) << "left of it";
  // FAV 1: the source list goes, the favourites come. The entries the list shows: the channel on air (none tuned
  // here) and the list's members, traced as it is filled.
  ASSERT_TRUE(remote_key(r, root, 0xDA, console_line(r, "(APP:ActiveApp: key 20)\n"))) << r.out();
  ASSERT_TRUE(r.wait_for("trace: FavoritePopupList: entries ")) << r.out();
  const std::string out = r.out();
  const size_t at = out.rfind("trace: FavoritePopupList: entries ");
  ASSERT_NE(at, std::string::npos) << out;
  const int n = std::atoi(out.c_str() + at + std::strlen("trace: FavoritePopupList: entries "));
  ASSERT_LT(n, 9);
  const int end = 90 + 30 * n + 60;
  const uint32_t fav_top = skin("dialogs/skin/fav_list_panel", 10, 5),
                 fav_end = skin("dialogs/skin/fav_list_panel", 10, end - 4 - 90);
  EXPECT_TRUE(until_shown([&] {
    return tinted(panel(60, 95), fav_top) && tinted(panel(60, end - 4), fav_end) && panel(56, 56) == 0u;
  })) << n
      << " entries: " << std::hex << panel(60, 95) << " " << panel(60, end - 4) << ", the source list's "
      << panel(56, 56);
  EXPECT_EQ(panel(60, end + 3), 0u) << "the panel ends 30 x " << std::dec << n << " + 60 lower";
  // LEFT closes it
  EXPECT_TRUE(remote_key(r, root, 0xB8,
                         [&] { return until_shown([&] { return panel(60, 95) == 0u && panel(60, end - 4) == 0u; }); }))
      << "closed: " << std::hex << panel(60, 95) << " " << panel(60, end - 4);
  EXPECT_TRUE(timeouts_held(r, false)) << r.out();
  EXPECT_NE(r.out().find("trace: InputPopUp: row  0\n"), std::string::npos) << "the labelled tuner listed";
  ASSERT_TRUE(type_line(root + "/host/ttyS2", "power"));
  EXPECT_EQ(r.wait_exit(), 0) << r.out();
  // The label holding "]", ">", "<" and "[" was read whole (else the lines after it, the finished setup among them,
  // were lost and the wizard had run) and is still stored whole.
  std::ifstream stored(root + "/mnt/nvram/APP_NVRAM.dat", std::ios::binary);
  const std::string file((std::istreambuf_iterator<char>(stored)), std::istreambuf_iterator<char>());
  EXPECT_NE(file.find("[Source1Label]=<Game\\]>Box<[>\n"), std::string::npos) << file.substr(0, 400);
}

}  // namespace
