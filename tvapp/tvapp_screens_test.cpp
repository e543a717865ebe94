// tvapp's screens and menus: the menu over its panels, the picture and
// date pages, the parental gate, the caption pages and the desktop window.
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
#include "platform/testing/virtual_display.h"
#include "platform/testing/wait.h"
#include "tvapp/gui/nine_part_testing.h"

#include "tvapp/tvapp_main_testing.h"

using namespace tvapp_testing;

namespace {

// The menu on the running set: MENU from the remote, through the IR
// receiver's FIFO, board control and the middleware to the main screen,
// which opens the menu manager on "Set Up": the screenshot shows the main
// page, the setup page in the left pane and the language page in the right
// one over the two panels, the focused row's amber fill
// composed at the pages' opacity 250; tesseract reads the main page's
// captions, in French after the stored menu language 2. DOWN highlights
// "Audio", whose right page sits 10 pixels nearer, at (550, 85).
TEST_F(Tvapp, AMenuKeyFromTheRemoteOpensTheMenuOnSetUpOverItsPanels) {
  const std::string root = dir_ + "/board", files = scratch("run");
  ASSERT_EQ(powered_off_run("--board-root " + root, files, root).status, 0);
  for (const char* language : {"1", "2"}) {
    SCOPED_TRACE(language);
    {
      std::ofstream(root + "/mnt/nvram/APP_NVRAM.dat", std::ios::binary | std::ios::trunc)
          << "[SetupStep]=<9>\n[Language]=<" << language << ">\n";
    }
    const std::string png = files + "/menu.png";
    TvappRun r("--board-root " + root + " --screenshot " + png, files);
    ASSERT_TRUE(r.up()) << r.out();
    ASSERT_TRUE(r.wait_for("(APP:ActiveApp: channel -2.-2 acquired)\n")) << "the main screen is up: " << r.out();
    // The empty map's no-channel banner at (50, 30)-(430, 70) goes after its few seconds.
    ASSERT_TRUE(r.wait_for("(APP:ProgramManager: banner closed)\n")) << r.out();
    ASSERT_TRUE(remote_key(r, root, kIrMenu, console_line(r, "Menu key received by MenuSystem\n"))) << r.out();
    ASSERT_TRUE(r.wait_for("MenuSystem detected highlight on6\n")) << "\"Set Up\" highlighted: " << r.out();
    MenuShot shot;
    size_t taken = 0;
    // The focused "Set Up" row's amber fill, composed at 250: (250, 190, 0), not the row's own 0xFFC200.
    ASSERT_TRUE(shoot_until(r, png, shot, taken, [](const MenuShot& s) { return near(s.at(253, 115), 0xFABE00); }))
        << std::hex << shot.at(253, 115) << "\n"
        << r.out();
    // The outer panel (80, 45)-(880, 485) and the inner one (275, 85)-(555, 445) with their fills.
    EXPECT_EQ(shot.at(60, 30), 0u) << "the picture outside the panels";
    for (auto [x, y] : {std::pair{78, 300}, {882, 300}, {300, 43}, {300, 487}})
      EXPECT_EQ(shot.at(x, y), 0u) << x << "," << y;
    for (auto [x, y] : {std::pair{82, 300}, {878, 300}, {300, 47}, {300, 483}})
      EXPECT_NE(shot.at(x, y), 0u) << x << "," << y;
    const uint32_t outer = shot.at(600, 400), inner = shot.at(400, 300);
    EXPECT_TRUE(near(outer, 0x323232, 6)) << std::hex << outer << ": 0xF03B3B3B over the dark picture";
    EXPECT_TRUE(near(inner, 0x121212, 4)) << std::hex << inner << ": 0xF8141414";
    EXPECT_TRUE(near(shot.at(272, 300), outer, 2)) << "left of the inner panel: the outer fill";
    EXPECT_FALSE(near(shot.at(277, 300), outer, 2)) << "the inner panel's frame";
    // The two pages at their panes: the left page's first caption at 265 + 15 + 10, its first letter's ink within
    // a few pixels of it by the face's side bearing (291 in DejaVu Sans Bold, 286 in Roboto Condensed Bold); the
    // right one, the language page, has its title centred over its 290 pixels from x 560, on rows 85 + 17 to 85 + 43.
    const int left = shot.first_light_column(276, 97, 550, 123), right = shot.first_light_column(556, 102, 880, 128);
    EXPECT_NEAR(left, 289, 4);
    int right_end = -1;
    for (int x = 879; x > right && right_end < 0; --x) {
      if (shot.first_light_column(x, 102, x + 1, 128) == x) right_end = x;
    }
    ASSERT_GE(right, 0) << "the language page's title";
    EXPECT_NEAR((right + right_end) / 2, 560 + 145, 4) << right << ".." << right_end;
    // The main page's captions are read once the menu's steps are done (their reads would outlast its time-out on a
    // loaded host): the shot is kept.
    const MenuShot opened = shot.kept_as(files + "/menu-opened.png");
    // DOWN: "Audio", whose right page, the sound settings, sits at (550, 85), 10 pixels nearer.
    // The focus can reach the panel a frame or more before the new page's labels: the shots go on until the title's
    // rows (85 + 15 to 85 + 45) no longer hold the language page's title where it stood.
    auto title_extent = [](const MenuShot& s) {
      const int from = s.first_light_column(556, 100, 880, 130);
      int to = -1;
      for (int x = 879; x > from && to < 0; --x) {
        if (s.first_light_column(x, 100, x + 1, 130) == x) to = x;
      }
      return std::pair{from, to};
    };
    const std::pair<int, int> language_title = title_extent(opened);
    auto title_changed = [&](const MenuShot& s) {
      const std::pair<int, int> t = title_extent(s);
      return t.first >= 0 && t != language_title;
    };
    ASSERT_TRUE(remote_key(r, root, kIrDown, console_line(r, "MenuSystem detected highlight on5\n"))) << r.out();
    ASSERT_TRUE(shoot_until(r, png, shot, taken, [&](const MenuShot& s) {
      return near(s.at(253, 165), 0xFABE00) && title_changed(s);
    })) << "the amber fill on \"Audio\" and the sound page's title";
    // Its title is centred over the page's 290 pixels from x 550, on rows 85 + 17 to 85 + 43.
    const int first = shot.first_light_column(556, 100, 880, 130);
    int last = -1;
    for (int x = 879; x > first && last < 0; --x) {
      if (shot.first_light_column(x, 100, x + 1, 130) == x) last = x;
    }
    ASSERT_GE(first, 0) << "the page's title";
    EXPECT_NEAR((first + last) / 2, 550 + 145, 4)
        << first << ".." << last << " (the language page's title from " << right << ")";
    EXPECT_EQ(shot.first_light_column(545, 97, 575, 123), -1) << "nothing left of the page's title";
    r.signal(SIGTERM);
    EXPECT_EQ(r.wait_exit(), 255);
    // The main page's captions as the menu opened, row by row (the focused one dark on its amber fill); the last one
    // is cut with "..." to the 98 pixels right of its icon.
    const std::vector<std::string> captions =
        language[0] == '1'
            ? std::vector<std::string>{"Set Up", "Audio", "Picture", "Channel", "Caption", "Parental", "Multi"}
            : std::vector<std::string>{"Install", "Audio", "Image", "Manche", "Légende", "Parental", "Multi"};
    for (size_t i = 0; i < captions.size(); ++i) {
      const int top = 85 + 10 + 50 * static_cast<int>(i);
      const std::string text =
          opened.read(170, top + 2, 272, top + 38, i != 0, language[0] == '1' ? "eng" : "fra", files);
      EXPECT_NE(text.find(captions[i]), std::string::npos) << captions[i] << " in: " << text;
    }
  }
}

// The picture category on the running set: DOWN twice from "Set Up" highlights "Picture", whose settings page
// stands at (560, 75) with its five slider rows (their captions at 560 + 20 + 10, 32 pixels apart from y 75 + 64).
// The host's tuner shows no picture, so RIGHT and OK into the page bring the alert over it, 10 pixels right of the
// page, its focused button in the skin's focused frame; LEFT closes only the alert and the focus goes back to the
// category list.
TEST_F(Tvapp, ThePictureSettingsPageStandsAtItsPaneAndWithoutAPictureShowsTheAlert) {
  constexpr uint8_t kIrRight = 0xF8, kIrOk = 0x78, kIrLeft = 0xB8;
  const std::string root = dir_ + "/board", files = scratch("run");
  ASSERT_EQ(powered_off_run("--board-root " + root, files, root).status, 0);
  {
    std::ofstream(root + "/mnt/nvram/APP_NVRAM.dat", std::ios::binary | std::ios::trunc) << "[SetupStep]=<9>\n";
  }
  const std::string png = files + "/picture.png";
  TvappRun r("--board-root " + root + " --screenshot " + png, files);
  ASSERT_TRUE(r.up()) << r.out();
  ASSERT_TRUE(r.wait_for("(APP:ActiveApp: channel -2.-2 acquired)\n")) << "the main screen is up: " << r.out();
  MenuShot shot;
  size_t taken = 0;
  ASSERT_TRUE(remote_key(r, root, kIrMenu, console_line(r, "MenuSystem detected highlight on6\n"))) << r.out();
  ASSERT_TRUE(remote_key(r, root, kIrDown, console_line(r, "MenuSystem detected highlight on5\n"))) << r.out();
  ASSERT_TRUE(remote_key(r, root, kIrDown, console_line(r, "MenuSystem detected highlight on4\n"))) << r.out();
  // The picture row's amber fill and the page's title drawn, and the page's five captions where its rows stand (read
  // from the shot kept, after the keys: the menu's inactivity time-out runs while the test looks).
  std::string title;
  ASSERT_TRUE(shoot_until(r, png, shot, taken,
                          [&](const MenuShot& s) {
                            if (!near(s.at(253, 215), 0xFABE00)) return false;
                            title = s.read(560, 75 + 17, 860, 75 + 43, true, "eng", files);
                            return title.find("Picture Settings") != std::string::npos;
                          }))
      << title << "\n"
      << r.out();
  const MenuShot page = shot.kept_as(files + "/picture-page.png");
  // Into the page: the alert over it, its button (82, 232)-(196, 262) focused (the row focus frame's rim seen on its
  // left edge: the bar behind the caption fills the rest).
  ASSERT_TRUE(remote_key(r, root, kIrRight, console_line(r, "MenuSystem detected action on4\n"))) << r.out();
  ASSERT_TRUE(remote_key(r, root, kIrOk, console_line(r, "MenuSystem detected action on20\n"))) << r.out();
  for (int i = 0; i < 5; ++i) {
    const int top = 75 + 64 + 32 * i;
    EXPECT_NEAR(page.first_light_column(566, top + 4, 640, top + 26), 590, 4) << "row " << i;
  }
  EXPECT_EQ(page.first_light_column(556, 75 + 64, 586, 75 + 64 + 5 * 32), -1) << "nothing left of the captions";
  // The caption is cut at the row's slider.
  const std::string brightness = page.read(580, 75 + 64, 690, 75 + 94, true, "eng", files);
  EXPECT_NE(brightness.find("Bright"), std::string::npos) << brightness;
  ASSERT_TRUE(
      shoot_until(r, png, shot, taken,
                  [](const MenuShot& s) { return near_count(s, 570 + 83, 75 + 247, 2, kRowFocusRim, 10) >= 3; }))
      << std::hex << shot.at(570 + 83, 75 + 247) << "\n"
      << r.out();
  for (int i : {0, 3, 4}) {  // rows 1 and 2 lie behind the alert's message
    const int top = 75 + 64 + 32 * i;
    EXPECT_EQ(shot.first_light_column(566, top + 4, 640, top + 26), -1) << "row " << i << " under the alert";
  }
  EXPECT_NE(shot.first_light_column(600, 75 + 90, 830, 75 + 159), -1) << "the alert's message";
  EXPECT_TRUE(near(shot.at(565, 300), 0x323232, 8)) << std::hex << shot.at(565, 300) << ": the page beside it";
  // LEFT closes only the alert; the category list has the focus again and the page shows again (a shot may fall
  // between the alert's going and the page's first row drawn again).
  ASSERT_TRUE(remote_key(r, root, kIrLeft, [&] {
    return shoot_until(r, png, shot, taken, [](const MenuShot& s) {
      return near_count(s, 570 + 83, 75 + 247, 2, kRowFocusRim, 10) == 0 &&
             std::abs(s.first_light_column(566, 75 + 64 + 4, 640, 75 + 64 + 26) - 590) <= 4;
    });
  })) << r.out();
  EXPECT_EQ(r.out().find("Left key received by MenuSystem"), std::string::npos) << "LEFT was the alert's";
  r.signal(SIGTERM);
  EXPECT_EQ(r.wait_exit(), 255);
}

// The date and time page on the running set: MENU, RIGHT into the Setup
// list and DOWN to its sixth row (menu id 0x76) build the page in the right
// pane on the real middleware's clock; ENTER focuses it. The screenshot shows
// its title at the pane and the zone button's frame composed at 250.
TEST_F(Tvapp, AMenuPathReachesTheDateAndTimePageOnTheMiddlewaresClock) {
  const std::string root = dir_ + "/board", files = scratch("run");
  ASSERT_EQ(powered_off_run("--board-root " + root, files, root).status, 0);
  {
    std::ofstream(root + "/mnt/nvram/APP_NVRAM.dat", std::ios::binary | std::ios::trunc) << "[SetupStep]=<9>\n";
  }
  const std::string png = files + "/date_time.png";
  TvappRun r("--board-root " + root + " --screenshot " + png, files);
  ASSERT_TRUE(r.up()) << r.out();
  ASSERT_TRUE(r.wait_for("(APP:ActiveApp: channel -2.-2 acquired)\n")) << "the main screen is up: " << r.out();
  ASSERT_TRUE(remote_key(r, root, kIrMenu, console_line(r, "MenuSystem detected highlight on6\n"))) << r.out();
  constexpr uint8_t kIrRight = 0xF8, kIrEnter = 0x78;
  ASSERT_TRUE(remote_key(r, root, kIrRight, console_line(r, "MenuSystem detected action on6\n"))) << r.out();
  // The host's tuner shows no picture: DOWN skips "Scale Window" (0x216), which is not offered then.
  for (int id : {0x116, 0x46, 0x56, 0x76}) {
    ASSERT_TRUE(
        remote_key(r, root, kIrDown, console_line(r, "MenuSystem detected highlight on" + std::to_string(id) + "\n")))
        << r.out();
  }
  EXPECT_EQ(r.out().find("MenuSystem detected highlight on" + std::to_string(0x216) + "\n"), std::string::npos);
  ASSERT_TRUE(r.wait_for("Calling TMW_GetTimeZone\n")) << "the page read the middleware's clock: " << r.out();
  ASSERT_TRUE(remote_key(r, root, kIrEnter, console_line(r, "MenuSystem detected action on118\n"))) << r.out();
  MenuShot shot;
  size_t taken = 0;
  // The zone button (580, 265)-(770, 295): the dialogs' button frame at 250 over the outer panel, within 5 a
  // channel of the skin's own pixel (3, 3) of it, on the frame's face outside the bar behind the caption.
  // The frame is the dialogs' one, which the page before shows too: the shot counts once the title is the new
  // page's.
  const uint32_t zone = skin_pixel("dialogs/skin/button_frame", 3, 3);
  ASSERT_EQ(zone >> 24, 0xFFu);
  std::string title;
  ASSERT_TRUE(shoot_until(r, png, shot, taken,
                          [&](const MenuShot& s) {
                            if (!near(s.at(583, 268), zone & 0xFFFFFF, 8)) return false;
                            title = s.read(560, 85 + 17, 850, 85 + 43, true, "eng", files);
                            return title.find("Date") != std::string::npos;
                          }))
      << std::hex << shot.at(583, 268) << " for " << zone << ", title " << title << "\n"
      << r.out();
  EXPECT_NE(title.find("Time"), std::string::npos) << title;
  r.signal(SIGTERM);
  EXPECT_EQ(r.wait_exit(), 255);
}

// The hidden service sequence on the running set, every key from the
// remote through the IR receiver's FIFO (whose command bytes hold no
// CONNECT key): MENU, then 7, 3, 5 and ENTER on the main page close the
// menu and open the factory menu on its first page, as CONNECT does. On the
// panel's screenshot the menu's outer panel at (80, 45)-(880, 485) is gone
// left of the factory menu at (215, 35)-(745, 505).
TEST_F(Tvapp, AMenuKeyThenSevenThreeFiveAndEnterFromTheRemoteOpenTheFactoryMenu) {
  const std::string root = dir_ + "/board", files = scratch("run");
  ASSERT_EQ(powered_off_run("--board-root " + root, files, root).status, 0);
  {
    std::ofstream(root + "/mnt/nvram/APP_NVRAM.dat", std::ios::binary | std::ios::trunc)
        << "[SetupStep]=<9>\n[Language]=<1>\n";
  }
  const std::string png = files + "/sequence.png";
  TvappRun r("--board-root " + root + " --screenshot " + png, files);
  ASSERT_TRUE(r.up()) << r.out();
  ASSERT_TRUE(r.wait_for("(APP:ActiveApp: channel -2.-2 acquired)\n")) << "the main screen is up: " << r.out();
  // The no-channel banner goes first: a view that leaves while the menu is open takes the menu's focus with it.
  ASSERT_TRUE(r.wait_for("(APP:ProgramManager: banner closed)\n")) << r.out();
  MenuShot shot;
  size_t taken = 0;
  // GUI (82, 300): the menu's outer panel over the dark picture.
  auto menu_shown = [](const MenuShot& s) { return s.at(82, 300) != 0u; };
  // The menu's time-out is held while the keys go: the sequence's keys are the main screen's and do not restart it.
  const bool typed = holding_timeouts(r, [&] {
    if (!remote_key(r, root, kIrMenu, console_line(r, "MenuSystem detected highlight on6\n"))) return false;
    if (!shoot_until(r, png, shot, taken, menu_shown)) return false;
    constexpr std::pair<uint8_t, int> kDigits[] = {{0x08, 17}, {0x50, 13}, {0xB0, 15}};  // 7, 3, 5
    for (auto [command, code] : kDigits) {
      if (!remote_key(r, root, command, console_line(r, "(APP:ActiveApp: key " + std::to_string(code) + ")\n")))
        return false;
    }
    return remote_key(r, root, 0x78, console_line(r, "(APP:ActiveApp: service sequence)\n"));
  });
  ASSERT_TRUE(typed) << r.out();
  std::string read;
  ASSERT_TRUE(
      shoot_until(r, png, shot, taken,
                  [&](const MenuShot& s) { return !menu_shown(s) && factory_first_page_shown(s, files, &read); }))
      << std::hex << shot.at(82, 300) << " " << shot.at(360, 470) << " " << read << "\n"
      << r.out();
  r.signal(SIGTERM);
  EXPECT_EQ(r.wait_exit(), 255);
}

// The parental branch on the running set, its keys the factory port's key
// words (each reaches board control whole): MENU, DOWN to "Parental" (menu
// id 7) and RIGHT into the PIN gate; a first PIN, 1234 typed twice, each
// digit once the one before shows as its cell's mask (each cell checked
// after its own digit). Then the parental page: DOWN to "US
// Movie" (0x2217), RIGHT into its page in the right pane, DOWN twice to PG-13
// and OK: the middleware blocks PG-13 and every level above it, and the page
// reads every level back. The screenshot shows the lock's colour on exactly
// the four blocked rows, and tesseract reads "PG-13".
TEST_F(Tvapp, TheParentalGateTakesThePinDigitByDigitAndTheUsMoviePageShowsTheBlocks) {
  const std::string root = dir_ + "/board", files = scratch("run"), png = files + "/parental.png";
  ASSERT_EQ(powered_off_run("--board-root " + root, files, root).status, 0);
  {
    std::ofstream(root + "/mnt/nvram/APP_NVRAM.dat", std::ios::binary | std::ios::trunc)
        << "[SetupStep]=<9>\n[Language]=<1>\n";
  }
  TvappRun r("--board-root " + root + " --screenshot " + png, files);
  ASSERT_TRUE(r.up()) << r.out();
  ASSERT_TRUE(r.wait_for("(APP:ActiveApp: channel -2.-2 acquired)\n")) << r.out();
  // The no-channel banner goes first: a view that leaves while the menu is open takes the menu's focus with it.
  ASSERT_TRUE(r.wait_for("(APP:ProgramManager: banner closed)\n")) << r.out();
  const std::string port = root + "/host/ttyS2";
  MenuShot shot;
  size_t taken = 0;
  open_parental_page(r, port, png, shot, taken, "12341234");
  if (HasFatalFailure()) return;
  for (int id : {0x27, 0x117, 0x2217}) {
    ASSERT_TRUE(type_line(port, "d"));
    ASSERT_TRUE(r.wait_for("MenuSystem detected highlight on" + std::to_string(id) + "\n")) << r.out();
  }
  ASSERT_TRUE(type_line(port, "r"));
  ASSERT_TRUE(r.wait_for("MenuSystem detected action on" + std::to_string(0x2217) + "\n")) << r.out();
  // The page in the right pane (560, 85): row i's lock is the 30-pixel cell at (80 + 10, y_i + 10) of the page
  // (y 70, 110, 150 ... 40 apart); the focus frame's amber ring stands round the focused row's lock. Each DOWN is
  // typed once the one before has moved the frame.
  auto lock_top = [](int row) { return 85 + 70 + 40 * row + 10; };
  auto focused = [&](const MenuShot& s, int row) {  // the frame's left side, beside the middle of the lock
    const int y = lock_top(row);
    return s.count({560 + 90 - 7, y + 8, 560 + 90, y + 22}, [](uint32_t c) { return near(c, kFocusAmber, 16); }) > 10;
  };
  ASSERT_TRUE(shoot_until(r, png, shot, taken, [&](const MenuShot& s) { return focused(s, 0); })) << "on G";
  for (int row : {1, 2}) {
    ASSERT_TRUE(type_line(port, "d"));
    ASSERT_TRUE(shoot_until(r, png, shot, taken, [&](const MenuShot& s) { return focused(s, row); })) << row;
  }
  // OK on PG-13: the middleware blocks it and every level above; the page reads the six levels back.
  ASSERT_TRUE(type_line(port, "ok"));
  auto locked = [&](const MenuShot& s, int row) {
    const uint32_t c = s.at(560 + 90 + 15, lock_top(row) + 15);
    return (c >> 16 & 0xFF) > 150 && (c >> 8 & 0xFF) > 100 && (c & 0xFF) < 110 && (c >> 16 & 0xFF) > (c >> 8 & 0xFF);
  };
  // The shot once the locks are drawn and the third row's caption reads.
  std::string caption;
  ASSERT_TRUE(shoot_until(r, png, shot, taken,
                          [&](const MenuShot& s) {
                            if (!locked(s, 2) || !locked(s, 5)) return false;
                            caption = s.read(560 + 80 + 45, lock_top(2) - 5, 560 + 199 + 20, lock_top(2) + 35, true,
                                             "eng", files);
                            return caption.find("PG-13") != std::string::npos;
                          }))
      << caption << "\n"
      << r.out();
  for (int row = 0; row < 6; ++row) {
    EXPECT_EQ(locked(shot, row), row >= 2) << "row " << row << ": " << std::hex << shot.at(665, lock_top(row) + 15);
  }
  EXPECT_EQ(count_of(r.out(), "UsMovieRating->TMW_GetUsMovieRating Get 1\n"), 4u) << "the levels read back" << r.out();
  r.signal(SIGTERM);
  EXPECT_EQ(r.wait_exit(), 255);
}

// Keys typed while the parental page is being built are not lost: the stored PIN's last digit, DOWN at once and OK
// half a second later (an owner's pace) open Channel Locks, the parental page's second row, never Change PIN.
TEST_F(Tvapp, TheParentalGateTakesDownAndOkTypedAsThePinIsAcceptedIntoChannelLocks) {
  const std::string root = dir_ + "/board", files = scratch("run"), png = files + "/parental.png";
  ASSERT_EQ(powered_off_run("--board-root " + root, files, root).status, 0);
  {
    std::ofstream(root + "/mnt/nvram/APP_NVRAM.dat", std::ios::binary | std::ios::trunc)
        << "[SetupStep]=<9>\n[Language]=<1>\n[PINString]=<0000>\n";
  }
  TvappRun r("--board-root " + root + " --screenshot " + png, files);
  ASSERT_TRUE(r.up()) << r.out();
  ASSERT_TRUE(r.wait_for("(APP:ActiveApp: channel -2.-2 acquired)\n")) << r.out();
  ASSERT_TRUE(r.wait_for("(APP:ProgramManager: banner closed)\n")) << r.out();
  const std::string port = root + "/host/ttyS2";
  ASSERT_NO_FATAL_FAILURE(open_parental_gate(r, port));
  for (const char* digit : {"0", "0", "0", "0"}) ASSERT_TRUE(type_line(port, digit));
  ASSERT_TRUE(type_line(port, "d"));
  // The owner's pace between the two keys, not a wait for an event.
  std::this_thread::sleep_for(std::chrono::milliseconds(500));
  ASSERT_TRUE(type_line(port, "ok"));
  ASSERT_TRUE(r.wait_for("MenuSystem detected action on" + std::to_string(0x27) + "\n"))
      << "Channel Locks: " << r.out();
  const std::string out = r.out();
  EXPECT_NE(out.find("ChangePIN::EnterPIN.DoneSlot:Good PIN\n"), std::string::npos) << "the PIN accepted";
  EXPECT_EQ(out.find("MenuSystem detected action on" + std::to_string(0x47) + "\n"), std::string::npos)
      << "OK on Change PIN: the DOWN was lost";
  r.signal(SIGTERM);
  EXPECT_EQ(r.wait_exit(), 255);
}

// The caption category on the running set: the factory port's key words walk the menu to "Caption", into its
// list and each choice page; OK on a row writes the middleware's caption setting ("Off", "Text 1",
// "Adv. CS3" and "Basic", the console echoing each service and mode written), LEFT goes back to the list, whose
// rows read the middleware again at their focus gain. Back on "CC Mode" the caption page stands beside the caption
// display page: tesseract reads each row's value where the row draws it, and the focused row's fill covers it.
TEST_F(Tvapp, AMenuWalkThroughTheCaptionPagesShowsEachValueAsTheMiddlewareHoldsIt) {
  const std::string root = dir_ + "/board", files = scratch("run"), png = files + "/caption.png";
  ASSERT_EQ(powered_off_run("--board-root " + root, files, root).status, 0);
  {
    std::ofstream(root + "/mnt/nvram/APP_NVRAM.dat", std::ios::binary | std::ios::trunc)
        << "[SetupStep]=<9>\n[Language]=<1>\n";
  }
  TvappRun r("--board-root " + root + " --screenshot " + png, files);
  ASSERT_TRUE(r.up()) << r.out();
  ASSERT_TRUE(r.wait_for("(APP:ActiveApp: channel -2.-2 acquired)\n")) << r.out();
  ASSERT_TRUE(r.wait_for("(APP:ProgramManager: banner closed)\n")) << r.out();
  const std::string port = root + "/host/ttyS2";
  // A key word, then the console line it brings (one more of it than before the key).
  auto press = [&](const char* word, const std::string& line) {
    const size_t before = count_of(r.out(), line);
    return type_line(port, word) && r.wait_for(line, before + 1);
  };
  auto highlight = [](int id) { return "MenuSystem detected highlight on" + std::to_string(id) + "\n"; };
  auto action = [](int id) { return "MenuSystem detected action on" + std::to_string(id) + "\n"; };
  ASSERT_TRUE(press("m", highlight(6))) << r.out();
  for (int id : {5, 4, 3, 9}) ASSERT_TRUE(press("d", highlight(id))) << r.out();
  ASSERT_TRUE(press("r", action(9))) << r.out();
  ASSERT_TRUE(r.wait_for(highlight(0x0126))) << r.out();
  MenuShot shot;
  size_t taken = 0;
  // The caption page in the left pane (265, 85): row i at (12, 10 + 30 i)-(288, 40 + 30 i), its value in the
  // right 96 pixels; a choice page in the right pane (560, 85): row k at (15, top + 30 k)-(265, top + 30 + 30 k).
  auto list_row = [](int i) { return KitBox{265 + 12, 85 + 10 + 30 * i, 265 + 288, 85 + 40 + 30 * i}; };
  // A focused row, the list's state rows and the choice pages' switch rows alike, shows the amber row frame over its
  // bounds: the probes compare the shot with the skin's own pixels on the frame's face, inside the row's two ends.
  const SkinImage frame = skin_image("widgets/skin/row_focus_frame");
  ASSERT_GT(frame.w, 0) << "the row focus frame's bitmap";
  auto page_row = [](int top, int k) { return KitBox{560 + 15, 85 + top + 30 * k, 560 + 265, 85 + top + 30 + 30 * k}; };
  auto framed = [&](const MenuShot& s, const KitBox& b, int x, int y) { return shows_frame(s, frame, b, x, y); };
  auto page_row_focused = [&](const MenuShot& s, int top, int k) {
    const KitBox b = page_row(top, k);
    return framed(s, b, b.x1 + 6, b.y1 + 15) && framed(s, b, b.x2 - 6, b.y1 + 15);
  };
  // A value is read short of the row's last 9 pixels, where the list's frame lies over an unfocused row (tesseract
  // takes its edge for letters and the narrow space of "Text 1" for none).
  auto value = [&](const MenuShot& s, int i, bool focused) {
    const KitBox b = list_row(i);
    return s.read(b.x2 - 96, b.y1 + 2, b.x2 - 9, b.y2 - 2, !focused, "eng", files);
  };
  struct Choice {
    int id;            // the list row's choice page
    int top;           // its first row's y
    int row;           // the page row chosen
    const char* echo;  // the console line of the write ("": none)
  };
  const Choice choices[] = {{0x0126, 68, 1, ""},
                            {0x0226, 65, 4, "Save CC Basic Selection setting5\n"},
                            {0x0326, 65, 2, "Save CC Advanced Selection setting3\n"},
                            {0x0526, 65, 0, "Save CC Preference setting0\n"}};
  const int list_rows[] = {0, 1, 2, 4};
  for (size_t c = 0; c < std::size(choices); ++c) {
    const Choice& ch = choices[c];
    SCOPED_TRACE(ch.id);
    ASSERT_TRUE(press("r", action(ch.id))) << r.out();
    const bool first_focused =
        shoot_until(r, png, shot, taken, [&](const MenuShot& s) { return page_row_focused(s, ch.top, 0); });
    ASSERT_TRUE(first_focused) << "the page's first row focused: " << r.out();
    for (int k = 1; k <= ch.row; ++k) {
      ASSERT_TRUE(type_line(port, "d"));
      ASSERT_TRUE(shoot_until(r, png, shot, taken, [&](const MenuShot& s) { return page_row_focused(s, ch.top, k); }))
          << k;
    }
    ASSERT_TRUE(type_line(port, "ok"));
    if (*ch.echo) {
      ASSERT_TRUE(r.wait_for(ch.echo)) << r.out();
    } else {
      // The caption display page prints nothing: its list row follows the write. Tesseract's reads of the shots
      // take a loaded host longer than the menu's own time-outs wait: those are held while it reads.
      ASSERT_TRUE(holding_timeouts(r, [&] {
        return shoot_until(r, png, shot, taken, [&](const MenuShot& s) {
          return value(s, list_rows[c], false).find("Off") != std::string::npos;
        });
      })) << r.out();
    }
    ASSERT_TRUE(press("l", "Left key received by MenuSystem")) << r.out();
    if (c + 1 < std::size(choices)) {
      for (int id : c == 2 ? std::vector<int>{0x0426, 0x0526} : std::vector<int>{choices[c + 1].id})
        ASSERT_TRUE(press("d", highlight(id))) << r.out();
    }
  }
  // Up to "CC Mode": the caption display page beside the list.
  for (int id : {0x0426, 0x0326, 0x0226, 0x0126}) ASSERT_TRUE(press("u", highlight(id))) << r.out();
  // The shot once the first row is framed and the page's title reads.
  std::string title;
  ASSERT_TRUE(shoot_until(r, png, shot, taken,
                          [&](const MenuShot& s) {
                            const KitBox b = list_row(0), last = list_row(4);
                            if (!framed(s, b, b.x1 + 6, b.y1 + 15) || framed(s, last, last.x1 + 6, last.y1 + 15))
                              return false;
                            title = s.read(560, 85 + 17, 850, 85 + 43, true, "eng", files);
                            return title.find("Closed Caption") != std::string::npos;
                          }))
      << title << "\n"
      << r.out();
  // What the middleware holds, as each row can show it: the state field is the row's last 96 pixels ("Adv. CS3"
  // is matched by its start).
  const char* const values[] = {"Off", "Text 1", "Adv. C", "", "Basic"};
  for (int i : {0, 1, 2, 4}) {
    const std::string text = value(shot, i, i == 0);
    EXPECT_NE(text.find(values[i]), std::string::npos) << "row " << i << ": " << text;
  }
  // The focused row's frame fills its bounds (the caption and value drawn dark on it) and stops at them: beyond
  // each side the shot no longer shows the frame's pixel of that side's inside.
  const KitBox b = list_row(0);
  int inside = 0;
  for (int y = b.y1 + 2; y < b.y2 - 2; ++y)
    for (int x = b.x1 + 2; x < b.x2 - 2; ++x) inside += framed(shot, b, x, y) ? 1 : 0;
  EXPECT_GT(inside, (b.x2 - b.x1 - 4) * (b.y2 - b.y1 - 4) * 7 / 10) << "the frame's points of the row";
  for (auto [x, y] : {std::pair{b.x1 + 2, b.y1 + 2}, {b.x2 - 3, b.y1 + 2}, {b.x1 + 2, b.y2 - 3}, {b.x2 - 3, b.y2 - 3}})
    EXPECT_TRUE(framed(shot, b, x, y)) << x << "," << y << ": " << std::hex << shot.at(x, y) << " for "
                                       << frame_pixel(frame, b, x, y);
  struct Beyond {
    int x, y, in_x, in_y;  // a point outside the row, and the row's point nearest it
  };
  for (const Beyond& o :
       {Beyond{b.x1 - 3, b.y1 + 15, b.x1 + 2, b.y1 + 15}, Beyond{b.x2 + 3, b.y1 + 15, b.x2 - 3, b.y1 + 15},
        Beyond{b.x1 + 100, b.y2 + 3, b.x1 + 100, b.y2 - 3}}) {
    const uint32_t own = frame_pixel(frame, b, o.in_x, o.in_y) & 0xFFFFFF;
    EXPECT_FALSE(near(shot.at(o.x, o.y), own, 12))
        << o.x << "," << o.y << ": " << std::hex << shot.at(o.x, o.y) << " for " << own;
  }
  r.signal(SIGTERM);
  EXPECT_EQ(r.wait_exit(), 255);
}

// ---- The panel's desktop window (tvapp --window) on a virtual X display ------------------------

using vyrtest::ScopedEnv;
using vyrtest::VirtualDisplay;

// The id of the panel's window on the display `x` ("DISPLAY=:N "), asked of xdotool up to 50 times; empty when none.
std::string window_id(const std::string& x) {
  std::string id;
  for (int tries = 0; tries < 50 && id.empty(); ++tries) {
    std::istringstream found(command_output(x + "xdotool search --name '^Vyr TV$'"));
    found >> id;
  }
  return id;
}

// The panel's window on the running set: under a virtual X display,
// `--window` opens a window of the panel's 1280 x 720 whose frames are the
// screenshots' (ImageMagick's `import` of the window and the PNG of the same
// moment differ in no pixel: the window shows the frame the screenshot path
// composes, pixel for pixel, on a 24-bit display), and xdotool's keys reach
// the IR receiver as the remote's codes: M is MENU (the menu opens with "Set
// Up" focused, its amber fill at (253, 115) of the GUI's canvas), Down is
// DOWN (the fill moves to "Audio" at (253, 165)). The window refreshes at
// most every 40 ms, so a grab may show the frame before the screenshot's:
// each comparison takes screenshot and grab again until they agree, at most
// 20 times, and the grab's focused row is checked on the grab itself.
TEST_F(Tvapp, TheWindowShowsTheScreenshotsFramesAndItsKeysMoveTheMenusFocus) {
  const std::string root = dir_ + "/board", files = scratch("run");
  ASSERT_EQ(powered_off_run("--board-root " + root, files, root).status, 0);
  {
    std::ofstream(root + "/mnt/nvram/APP_NVRAM.dat", std::ios::binary | std::ios::trunc) << "[SetupStep]=<9>\n";
  }
  VirtualDisplay display(files + "/xvfb.log");
  ASSERT_FALSE(display.name().empty()) << "Xvfb did not start: " << slurp(files + "/xvfb.log");
  const std::string x = "DISPLAY=" + display.name() + " ";
  ScopedEnv on_display("DISPLAY", display.name().c_str());
  const std::string png = files + "/panel.png", grab = files + "/window.png";
  TvappRun r("--board-root " + root + " --screenshot " + png + " --window", files);
  ASSERT_TRUE(r.up()) << r.out();
  ASSERT_TRUE(r.wait_for("tvapp: the panel's window is open on the display " + display.name() +
                         " (1280 x 720); its keys are the remote's (docs/REMOTE_KEYS.md)\n"))
      << r.out();
  ASSERT_TRUE(r.wait_for("(APP:ActiveApp: channel -2.-2 acquired)\n")) << "the main screen is up: " << r.out();
  // The empty map's no-channel banner goes after its few seconds.
  ASSERT_TRUE(r.wait_for("(APP:ProgramManager: banner closed)\n")) << r.out();
  const std::string id = window_id(x);
  ASSERT_FALSE(id.empty()) << "no window named \"Vyr TV\"";
  const std::string geometry = command_output(x + "xdotool getwindowgeometry " + id);
  EXPECT_NE(geometry.find("Geometry: 1280x720\n"), std::string::npos) << geometry;
  size_t taken = 0;
  // Screenshots and grabs until a grab equals the screenshot before it; the grab's pixels in `shot`.
  auto same_frames = [&](MenuShot& shot, std::string* last) {
    for (int tries = 0; tries < 20; ++tries) {
      r.signal(SIGUSR1);
      if (!r.wait_for("tvapp: screenshot written to " + png + "\n", ++taken)) return false;
      command_output(x + "import -window " + id + " " + grab);
      *last = command_output("compare -metric AE " + png + " " + grab + " null:");
      if (*last == "0" && shot.load(grab)) return true;
    }
    return false;
  };
  MenuShot shot;
  std::string differ;
  ASSERT_TRUE(same_frames(shot, &differ)) << "pixels that differ: " << differ;
  EXPECT_FALSE(near(shot.at(253, 115), 0xFABE00)) << "no menu yet";
  ASSERT_EQ(command_output(x + "xdotool windowfocus --sync " + id), "");
  // M is the remote's MENU (0x58), Down its DOWN (0x42), each typed again while the board has not taken it.
  auto typed = [&](const char* key) { return [&x, key] { return command_output(x + "xdotool key " + key).empty(); }; };
  ASSERT_TRUE(remote_key(r, root, 0x58, console_line(r, "Menu key received by MenuSystem\n"), typed("m"))) << r.out();
  ASSERT_TRUE(r.wait_for("MenuSystem detected highlight on6\n")) << "\"Set Up\" highlighted: " << r.out();
  EXPECT_NE(r.out().find("@$ BCM:HOSTLINK: Scancode[0x00FF58A7], Key[0x58] = KOVA_KEY_MENU $@\n"), std::string::npos)
      << "M went in as the remote's MENU: " << r.out();
  auto focused = [&](int y) {
    for (int tries = 0; tries < 10; ++tries) {
      if (!same_frames(shot, &differ)) return false;
      if (near(shot.at(253, y), 0xFABE00)) return true;
    }
    return false;
  };
  ASSERT_TRUE(focused(115)) << "the amber fill on \"Set Up\" in the window; pixels that differ: " << differ;
  ASSERT_TRUE(remote_key(r, root, 0x42, console_line(r, "MenuSystem detected highlight on5\n"), typed("Down")))
      << r.out();
  EXPECT_NE(r.out().find("@$ BCM:HOSTLINK: Scancode[0x00FF42BD], Key[0x42] = KOVA_KEY_DOWN $@\n"), std::string::npos)
      << r.out();
  ASSERT_TRUE(focused(165)) << "the amber fill on \"Audio\" in the window; pixels that differ: " << differ;
  EXPECT_FALSE(near(shot.at(253, 115), 0xFABE00)) << "\"Set Up\" no longer focused";
  // Down held: the remote's repeat code every 108 ms, of which the IR thread swallows three and then gives a DOWN
  // for each (the line of the repeat code, 0). A repeat that reaches the receiver late ends the hold there, as on
  // the set: the key is pressed anew, at most three times.
  const std::string repeat = "@$ BCM:HOSTLINK: Scancode[0x00000000], Key[0x42] = KOVA_KEY_DOWN $@\n";
  bool repeated = false;
  for (int hold = 0; hold < 3 && !repeated; ++hold) {
    ASSERT_EQ(command_output(x + "xdotool keydown Down"), "");
    repeated = r.wait_for(repeat);
    ASSERT_EQ(command_output(x + "xdotool keyup Down"), "");
  }
  EXPECT_TRUE(repeated) << r.out();
  r.signal(SIGTERM);
  EXPECT_EQ(r.wait_exit(), 255);
}

// The parental gate through the panel's window, the remote's own path: the PIN's first three digits typed on the
// window's keyboard one by one, then its last digit and DOWN handed to the window together, as the desktop hands
// over keys pressed while the window composes a frame (a window held to one processor takes half a second for a
// frame), and OK half a second later. Board control's IR thread drops a code that comes while it still handles the
// one before; the window sends one code a frame, as the remote does, so each key reaches the set: the PIN is
// accepted, DOWN moves the focus from "Change PIN" (0x47) to "Channel Locks" (0x27) and OK opens Channel Locks.
TEST_F(Tvapp, TheWindowSendsThePinThenDownAndOkHalfASecondApartIntoChannelLocks) {
  const std::string root = dir_ + "/board", files = scratch("run");
  ASSERT_EQ(powered_off_run("--board-root " + root, files, root).status, 0);
  {
    std::ofstream(root + "/mnt/nvram/APP_NVRAM.dat", std::ios::binary | std::ios::trunc)
        << "[SetupStep]=<9>\n[Language]=<1>\n[PINString]=<0000>\n";
  }
  VirtualDisplay display(files + "/xvfb.log");
  ASSERT_FALSE(display.name().empty()) << "Xvfb did not start: " << slurp(files + "/xvfb.log");
  const std::string x = "DISPLAY=" + display.name() + " ";
  ScopedEnv on_display("DISPLAY", display.name().c_str());
  TvappRun r("--board-root " + root + " --screenshot " + files + "/panel.png --window", files);
  ASSERT_TRUE(r.up()) << r.out();
  ASSERT_TRUE(r.wait_for("tvapp: the panel's window is open on the display " + display.name())) << r.out();
  ASSERT_TRUE(r.wait_for("(APP:ActiveApp: channel -2.-2 acquired)\n")) << r.out();
  ASSERT_TRUE(r.wait_for("(APP:ProgramManager: banner closed)\n")) << r.out();
  const std::string id = window_id(x);
  ASSERT_FALSE(id.empty()) << "no window named \"Vyr TV\"";
  ASSERT_EQ(command_output(x + "xdotool windowfocus --sync " + id), "");
  ASSERT_NO_FATAL_FAILURE(open_parental_gate(r, root + "/host/ttyS2"));
  constexpr uint8_t kIrDigit0 = 0xA8;
  for (int i = 0; i < 3; ++i) {
    ASSERT_TRUE(remote_key(
        r, root, kIrDigit0, [] { return true; }, [&x] { return command_output(x + "xdotool key 0").empty(); }))
        << "digit " << i << ": " << r.out();
  }
  const std::string action = "MenuSystem detected action on";
  const size_t actions = count_of(r.out(), action);
  ASSERT_EQ(command_output(x + "xdotool key --delay 0 0 Down"), "");
  // The owner's pace between the two keys, not a wait for an event.
  std::this_thread::sleep_for(std::chrono::milliseconds(500));
  ASSERT_EQ(command_output(x + "xdotool key Return"), "");
  ASSERT_TRUE(r.wait_for(action, actions + 1)) << "OK's page: " << r.out();
  const std::string out = r.out();
  EXPECT_NE(out.find("ChangePIN::EnterPIN.DoneSlot:Good PIN\n"), std::string::npos) << "the PIN accepted: " << out;
  EXPECT_NE(out.find("@$ BCM:HOSTLINK: Scancode[0x00FF42BD], Key[0x42] = KOVA_KEY_DOWN $@\n"), std::string::npos)
      << "DOWN taken by the IR thread: " << out;
  EXPECT_NE(out.find("MenuSystem detected highlight on" + std::to_string(0x27) + "\n"), std::string::npos)
      << "Channel Locks focused: " << out;
  EXPECT_NE(out.find(action + std::to_string(0x27) + "\n"), std::string::npos) << "Channel Locks opened: " << out;
  EXPECT_EQ(out.find(action + std::to_string(0x47) + "\n"), std::string::npos) << "OK on Change PIN: " << out;
  r.signal(SIGTERM);
  EXPECT_EQ(r.wait_exit(), 255);
}

// Without a display: `--window` says why it cannot open a window and the run
// does not start (no board root is made); without `--window` the set runs as
// ever and nothing of the window is tried.
TEST_F(Tvapp, TheWindowWithoutADisplaySaysWhyAndTheSetWithoutItRuns) {
  const std::string root = dir_ + "/board", files = scratch("run");
  {
    ScopedEnv no_display("DISPLAY", nullptr);
    ScopedEnv no_wayland("WAYLAND_DISPLAY", nullptr);
    TvappRun r("--board-root " + root + " --window", files);
    EXPECT_EQ(r.wait_exit(), 1);
    EXPECT_EQ(without_traces(r.err()),
              "tvapp: --window cannot open a window: there is no display (DISPLAY is not set)\n");
    EXPECT_FALSE(std::filesystem::exists(root)) << "the board did not start";
  }
  {
    // A display no server answers: the X11 driver cannot open it.
    ScopedEnv no_server("DISPLAY", ":64999");
    ScopedEnv no_wayland("WAYLAND_DISPLAY", nullptr);
    TvappRun r("--board-root " + root + " --window", files);
    EXPECT_EQ(r.wait_exit(), 1);
    EXPECT_EQ(without_traces(r.err()).rfind(
                  "tvapp: --window cannot open a window: the display :64999 cannot be opened (SDL: ", 0),
              0u)
        << r.err();
    EXPECT_FALSE(std::filesystem::exists(root));
  }
  ScopedEnv no_display("DISPLAY", nullptr);
  Outcome plain = powered_off_run("--board-root " + root, files, root);
  EXPECT_EQ(plain.status, 0) << plain.err;
  EXPECT_EQ(plain.out.find("window"), std::string::npos) << plain.out;
  EXPECT_EQ(plain.err.find("window"), std::string::npos) << plain.err;
}

}  // namespace
