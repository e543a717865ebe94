// tvapp itself on a host board: its host options, the board roots it
// meets, and the running set: it stays up until the standby controller
// powers it off (status 0) or a signal ends it (status 255 through board
// control's destructor), and a reset starts it again. Each run is the
// program as it is, driven through the factory port's far end.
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

TEST_F(Tvapp, HostOptionsThatCannotWorkSaySo) {
  {
    std::ofstream(dir_ + "/plain") << "a file, no folder";
  }
  struct Case {
    std::string args;
    int status;
    std::string said;
  } cases[] = {
      {"--board-root " + dir_ + "/no/board", 1,
       "tvapp: cannot create the board root " + dir_ + "/no/board: its parent folder " + dir_ + "/no does not exist\n"},
      {"--board-root " + dir_ + "/b --hwaccess-debug seven", 2,
       "tvapp: --hwaccess-debug takes a debug level (a number from 0 up, 7 shows all), not \"seven\"\n"},
      {"--board-root " + dir_ + "/b --hwaccess-debug -1", 2,
       "tvapp: --hwaccess-debug takes a debug level (a number from 0 up, 7 shows all), not \"-1\"\n"},
      {"--board-root " + dir_ + "/b --hwaccess-debug 99999999999", 2,
       "tvapp: --hwaccess-debug takes a debug level (a number from 0 up, 7 shows all), not \"99999999999\"\n"},
      {"--board-root " + dir_ + "/b --power-on-reason 256", 2,
       "tvapp: --power-on-reason takes a number from 0 to 255, not \"256\"\n"},
      {"--board-root /", 1, "tvapp: the board root must be a folder of its own, not the host's /\n"},
      {"--board-root " + dir_ + "/plain", 1, "tvapp: the board root " + dir_ + "/plain is not a folder\n"},
      {"--board-root " + dir_ + "/b --screenshot " + dir_ + "/no/such/shot.png", 2,
       "tvapp: --screenshot takes a file name in an existing folder, not \"" + dir_ + "/no/such/shot.png\"\n"},
      {"--board-root " + dir_ + "/b --antenna " + dir_ + "/no/stream.ts", 2,
       "tvapp: --antenna takes a transport-stream file to read, not \"" + dir_ + "/no/stream.ts\"\n"},
      {"--board-root " + dir_ + "/b --antenna " + dir_, 2,
       "tvapp: --antenna takes a transport-stream file to read, not \"" + dir_ + "\"\n"},
      {"--board-root " + dir_ + "/b --tuning-ports 0,65536", 2,
       "tvapp: --tuning-ports takes two port numbers UDP,TCP (0: any free port), not \"0,65536\"\n"},
  };
  for (const Case& c : cases) {
    TvappRun r(c.args, dir_);
    EXPECT_EQ(r.wait_exit(), c.status) << c.args;
    EXPECT_EQ(r.err(), c.said) << c.args;
    EXPECT_EQ(r.out().find("Cannot open"), std::string::npos) << "no module file is blamed: " << c.args;
  }
  EXPECT_FALSE(std::filesystem::exists(dir_ + "/b")) << "nothing made for a refused command line";
}

TEST_F(Tvapp, ADamagedBoardRootIsRepairedAndTheNextRunStarts) {
  const std::string board = dir_ + "/board", outside = dir_ + "/outside", files = scratch("run");
  std::filesystem::create_directories(board + "/KOVA");
  std::filesystem::create_directories(outside);
  {
    std::ofstream(outside + "/fuse.ko") << "outside";
  }
  ASSERT_EQ(::mkfifo((board + "/KOVA/hwaccess.ko").c_str(), 0644), 0);
  ASSERT_EQ(::symlink("/dev/zero", (board + "/KOVA/kfloat.ko").c_str()), 0);
  ASSERT_EQ(::symlink((outside + "/fuse.ko").c_str(), (board + "/KOVA/fuse.ko").c_str()), 0);
  const std::string args = "--board-root " + board + " --hwaccess-debug 6";
  Outcome first = powered_off_run(args, files, board);
  EXPECT_EQ(first.status, 0) << first.err;
  EXPECT_NE(first.err.find("board: /KOVA/hwaccess.ko was a FIFO: written anew\n"), std::string::npos) << first.err;
  EXPECT_NE(first.err.find("board: /KOVA/kfloat.ko was a symbolic link: written anew\n"), std::string::npos);
  EXPECT_NE(first.err.find("board: /KOVA/fuse.ko was a symbolic link: written anew\n"), std::string::npos);
  EXPECT_NE(first.out.find("hwaccess: chip_id = 0x14884"), std::string::npos) << first.out;
  EXPECT_EQ(first.out.find("Cannot open"), std::string::npos) << first.out;
  EXPECT_EQ(slurp(outside + "/fuse.ko"), "outside") << "nothing written outside the root";
  // A first power-on killed half-way leaves an empty module file.
  {
    std::ofstream(board + "/KOVA/hwaccess.ko", std::ios::trunc);
  }
  Outcome second = powered_off_run(args, files, board);
  EXPECT_EQ(second.status, 0);
  EXPECT_EQ(second.err, "board: /KOVA/hwaccess.ko was empty: written anew\n");
  EXPECT_NE(second.out.find("hwaccess: chip_id = 0x14884"), std::string::npos);
  Outcome third = powered_off_run(args, files, board);
  EXPECT_EQ(third.status, 0);
  EXPECT_EQ(third.err, "") << "nothing left to repair";
  // A standard folder that leads out of the root, or is a file: the entry is set aside beneath the root with a
  // line, the folder made, and the set starts.
  std::filesystem::remove_all(board + "/etc");
  ASSERT_EQ(::symlink(outside.c_str(), (board + "/etc").c_str()), 0);
  std::filesystem::remove_all(board + "/mnt/factory");
  std::ofstream(board + "/mnt/factory") << "in the way";
  Outcome aside = powered_off_run(args, files, board);
  EXPECT_EQ(aside.status, 0) << aside.err;
  EXPECT_NE(aside.err.find("board: /etc was a link: set aside as /etc.aside-1\n"), std::string::npos) << aside.err;
  EXPECT_NE(aside.err.find("board: /mnt/factory was a file: set aside as /mnt/factory.aside-1\n"), std::string::npos)
      << aside.err;
  EXPECT_TRUE(std::filesystem::is_directory(std::filesystem::symlink_status(board + "/etc")));
  EXPECT_TRUE(std::filesystem::is_directory(std::filesystem::symlink_status(board + "/mnt/factory")));
  EXPECT_TRUE(std::filesystem::is_symlink(board + "/etc.aside-1"));
  EXPECT_EQ(slurp(board + "/mnt/factory.aside-1"), "in the way");
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(outside), std::filesystem::directory_iterator()), 1)
      << "the outside folder holds only what it held";
}

// What cannot be repaired is said, and not claimed as repaired: a /host
// that leads out of the root (a dangling link) leaves the serial lines
// without their links there, so the set names the terminals themselves and
// works through them; an empty folder in a module file's place gives way,
// one that holds a file is set aside whole and the board starts.
TEST_F(Tvapp, ADamagedBoardRootSaysWhatItCannotRepair) {
  const std::string board = dir_ + "/board", files = scratch("run");
  std::filesystem::create_directories(board + "/KOVA/hwaccess.ko");
  ASSERT_EQ(::symlink((dir_ + "/gone/host").c_str(), (board + "/host").c_str()), 0);
  {
    TvappRun r("--board-root " + board, files);
    ASSERT_TRUE(r.up()) << r.out() << r.err();
    const std::string out = r.out(), err = without_traces(r.err());
    EXPECT_NE(err.find("board: /host leads out of the board root: the serial lines' far ends are not linked there\n"),
              std::string::npos)
        << err;
    EXPECT_NE(err.find("board: /KOVA/hwaccess.ko was an empty folder: written anew\n"), std::string::npos) << err;
    EXPECT_NE(err.find("board: /host leads out of the board root: the speakers are not recorded\n"), std::string::npos)
        << err;
    EXPECT_EQ(out.find(board + "/host/"), std::string::npos) << "no path that does not work is shown";
    const std::string said = "tvapp: the factory port /dev/ttyS2: picocom -b 115200 ";
    const size_t at = out.find(said);
    ASSERT_NE(at, std::string::npos) << out;
    const std::string port = out.substr(at + said.size(), out.find('\n', at) - at - said.size());
    EXPECT_EQ(port.rfind("/dev/pts/", 0), 0u) << port;
    ASSERT_TRUE(type_line(port, "power")) << "the terminal shown is the port";
    EXPECT_EQ(r.wait_exit(), 0) << r.out();
  }
  EXPECT_FALSE(std::filesystem::exists(dir_ + "/gone")) << "nothing made outside the root";
  EXPECT_TRUE(std::filesystem::is_symlink(board + "/host")) << "the link is left as it was";
  EXPECT_TRUE(std::filesystem::is_regular_file(board + "/KOVA/hwaccess.ko"));

  // A folder that holds a file: set aside whole beneath the root, the module written anew, the board starts (its
  // factory port where the board links it: /host a folder again).
  std::filesystem::remove(board + "/host");
  std::filesystem::remove(board + "/KOVA/hwaccess.ko");
  std::filesystem::create_directories(board + "/KOVA/hwaccess.ko");
  {
    std::ofstream(board + "/KOVA/hwaccess.ko/notes") << "mine";
  }
  Outcome aside = powered_off_run("--board-root " + board, files, board);
  EXPECT_EQ(aside.status, 0) << aside.err;
  EXPECT_NE(aside.err.find("board: /KOVA/hwaccess.ko was a folder: written anew\n"), std::string::npos) << aside.err;
  EXPECT_NE(aside.err.find("board: /KOVA/hwaccess.ko was a folder: set aside as /KOVA/hwaccess.ko.aside-1\n"),
            std::string::npos)
      << aside.err;
  EXPECT_TRUE(std::filesystem::is_regular_file(board + "/KOVA/hwaccess.ko"));
  EXPECT_EQ(slurp(board + "/KOVA/hwaccess.ko.aside-1/notes"), "mine");
}

// The SBM echo line of a request: its board-clock time in ms, or -1.
long request_ms(const std::string& out, const std::string& request, size_t from, size_t* at) {
  const size_t p = out.find("] " + request + " ", from);
  if (p == std::string::npos) return -1;
  const size_t open = out.rfind('[', p);
  *at = p + 1;
  return std::lround(std::stod(out.substr(open + 1, p - open - 1)) * 1000);
}

TEST_F(Tvapp, TheSetRunsUntilTheStandbyControllerPowersItOff) {
  const std::string root = dir_ + "/board";
  TvappRun r("--board-root " + root + " --hwaccess-debug 6", scratch("run"));
  ASSERT_TRUE(r.up()) << r.out();
  const std::string started = r.out();
  for (const char* line :
       {"Fuse loaded ", "@$ BCM:#### Constructor #### $@\n", "BOOTSTAGE30:", "hwaccess: chip_id = 0x14884",
        "NVRAM is already mounted at /mnt/nvram", "@$ BCM:BCM_Wakeup:SBM_POWERONREASON_FP $@\n",
        "tvapp: event 1 {1, POWER}\n", "tvapp: middleware event 2 WAKEUP {1}\n", "/host/ttyS2\n"})
    EXPECT_NE(started.find(line), std::string::npos) << line;
  // The middleware's start, stage by stage, around board control's.
  size_t stage_at = 0;
  for (const char* stage :
       {"(APP:main(): Starting)\n", "\n APP  BOOTSTAGE31:", "(APP:ew_task: Started)\n",
        "\n START TMW_Init  BOOTSTAGE32:", "\n Start BCM_Init BOOTSTAGE33:", "BOOTSTAGE34:", "BOOTSTAGE35:",
        "\n End BCM_Init BOOTSTAGE36:", "\n Start  tmw_initialize  BOOTSTAGE37:",
        "\n End  tmw_initialize  BOOTSTAGE38:", "\n Start BCM_Wakeup  BOOTSTAGE39:",
        "tvapp: middleware event 2 WAKEUP {1}", "\n End BCM_Wakeup  BOOTSTAGE40:", "\n END TMW_Init  BOOTSTAGE41:"}) {
    const size_t next = started.find(stage, stage_at);
    ASSERT_NE(next, std::string::npos) << stage << "\n" << started;
    stage_at = next;
  }
  EXPECT_EQ(count_of(started, "] 8/1 ack"), 5u) << started;
  // The board's command line names no NFS root: the set runs in a forked
  // child of the first process, which only keeps the board.
  const std::vector<int> children = r.children();
  ASSERT_EQ(children.size(), 1u) << "the set's process";
  EXPECT_NE(slurp("/proc/" + std::to_string(children[0]) + "/cmdline").find("tvapp"), std::string::npos);
  // A key word on the factory port is a key; it does not end the run.
  ASSERT_TRUE(type_line(root + "/host/ttyS2", "vu"));
  EXPECT_TRUE(r.wait_for("tvapp: event 1 {0, VOLUME_UP}\n")) << r.out();
  EXPECT_TRUE(r.wait_for("tvapp: middleware event 1 {0, VOLUME_UP}\n")) << "routed to the GUI: " << r.out();
  ASSERT_TRUE(type_line(root + "/host/ttyS2", "power"));
  EXPECT_EQ(r.wait_exit(), 0) << r.out();
  const std::string out = r.out();
  // Standard error holds only the middleware's event traces.
  EXPECT_EQ(without_traces(r.err()), "") << r.err();
  // The standby's requests in their order, 600 ms between power-off and the reason.
  size_t at = out.find("tvapp: event 1 {0, POWER}");
  ASSERT_NE(at, std::string::npos) << out;
  ASSERT_GE(request_ms(out, "32/1", at, &at), 0) << out;
  for (int i = 0; i < 5; ++i) ASSERT_GE(request_ms(out, "8/0", at, &at), 0) << i;
  const long off = request_ms(out, "0/0", at, &at);
  const long reason = request_ms(out, "128/0", at, &at);
  ASSERT_GE(off, 0);
  EXPECT_GE(reason - off, 600) << out;
  // POWER asks for standby; the GUI's root answers with TMW_Standby, which
  // ends with the board's standby.
  const size_t standby = out.find("tvapp: middleware event 3 STANDBY {1}\n");
  EXPECT_NE(standby, std::string::npos) << out;
  EXPECT_LT(standby, out.find("Power Off!!!\n"));
  const size_t power_off = out.find("Power Off!!!\n");
  const size_t destructor = out.find("@$ BCM:#### Destructor #### $@\n");
  EXPECT_NE(power_off, std::string::npos);
  EXPECT_NE(destructor, std::string::npos);
  EXPECT_LT(power_off, destructor);
}

TEST_F(Tvapp, SignalsEndTheRunWith255ThroughTheDestructor) {
  struct Case {
    int signal;
    std::string name;
  } cases[] = {{SIGINT, "int"}, {SIGTERM, "term"}};
  std::vector<std::unique_ptr<TvappRun>> runs;
  for (const Case& c : cases)
    runs.push_back(std::make_unique<TvappRun>("--board-root " + dir_ + "/" + c.name, scratch(c.name + "-files")));
  for (size_t i = 0; i < runs.size(); ++i) {
    SCOPED_TRACE(cases[i].name);
    ASSERT_TRUE(runs[i]->up()) << runs[i]->out();
    runs[i]->signal(cases[i].signal);
  }
  for (size_t i = 0; i < runs.size(); ++i) {
    SCOPED_TRACE(cases[i].name);
    EXPECT_EQ(runs[i]->wait_exit(), 255);
    const std::string out = runs[i]->out();
    EXPECT_NE(out.find("@$ BCM:#### Destructor #### $@\n"), std::string::npos) << out;
    EXPECT_EQ(out.find("Power Off!!!"), std::string::npos);
  }
}

TEST_F(Tvapp, AScreenshotIsWrittenOnSigusr1AndAtTheEndOfTheRun) {
  // The stream manager programs the main output from board control's output
  // record: the board's output mode 1 is timing 13 of kind 1, display mode 54,
  // 1280 x 720. The panel is dark, or shows the new board's first screen once
  // it has come (its vertical blanks run from start-up: the setup wizard's
  // "Welcome" dialog, its blue-graphite title bar right of the title, dark
  // round it).
  // The shots come at moments the test does not choose (a signal during
  // start-up, the end of the run), and the dialog's views reach the panel over
  // a frame or more: a shot may hold the dialog in part, its title bar not yet
  // drawn, but never anything round it.
  const std::string shot = dir_ + "/shot.png";
  auto looks = [&shot] { return command_output("/usr/bin/identify -format '%w %h %[max]' " + shot); };
  auto expect_dark_or_welcome = [&](const char* which) {
    SCOPED_TRACE(which);
    const std::string seen = looks();
    if (seen == "1280 720 0") return;
    EXPECT_EQ(seen.rfind("1280 720 ", 0), 0u) << seen;
    // The title bar as scripts/draw_skin.py draws it: blue over green over red everywhere, from 0x0A0E14 to
    // 0x6A7C94.
    const uint32_t title_bar = png_pixel(shot, 900, 170);
    const uint32_t red = title_bar >> 16 & 0xFF, green = title_bar >> 8 & 0xFF, blue = title_bar & 0xFF;
    EXPECT_TRUE(title_bar == 0u || (blue > green && green > red && blue >= 0x14 && blue <= 0x94))
        << std::hex << title_bar << ": the wizard's title bar";
    EXPECT_EQ(png_pixel(shot, 100, 100), 0u) << "dark round the dialog";
  };
  // A relative name is the starting folder's, however the set moves.
  TvappRun r("--board-root " + dir_ + "/board --screenshot " + std::filesystem::relative(shot).string(),
             scratch("run"));
  ASSERT_TRUE(r.up()) << r.out();
  EXPECT_FALSE(std::filesystem::exists(shot)) << "none before it is asked for";
  EXPECT_NE(r.out().find("writes what the panel shows to " + shot + "\n"), std::string::npos) << r.out();
  for (size_t n = 1; n <= 2; ++n) {
    r.signal(SIGUSR1);
    ASSERT_TRUE(r.wait_for("tvapp: screenshot written to " + shot + "\n", n)) << r.out();
    expect_dark_or_welcome("a shot on SIGUSR1");
    std::filesystem::remove(shot);
  }
  r.signal(SIGTERM);
  EXPECT_EQ(r.wait_exit(), 255);
  EXPECT_EQ(count_of(r.out(), "tvapp: screenshot written to " + shot + "\n"), 3u) << r.out();
  expect_dark_or_welcome("the last one at the end of the run");
  EXPECT_FALSE(std::filesystem::exists(shot + ".part"));
}

// SIGUSR1 again and again through start-up, over the GUI program's fork: a
// screenshot being written or a line being printed at the fork must not stay
// locked in the set's process. A few boots side by side, each signalled at
// random moments from board control's start until the set is up; then a
// screenshot still comes and "power" ends the run with 0.
TEST_F(Tvapp, AScreenshotAskedForAgainAndAgainThroughStartUpWedgesNothing) {
  constexpr int kBoots = 3;
  struct Boot {
    std::string root, shot;
    std::unique_ptr<TvappRun> run;
    std::atomic<bool> up{false};
    std::atomic<int> signals{0};
    std::thread asker;
    ~Boot() {
      up = true;
      if (asker.joinable()) asker.join();
    }
  };
  std::array<Boot, kBoots> boots;
  for (int i = 0; i < kBoots; ++i) {
    Boot& b = boots[i];
    b.root = dir_ + "/board" + std::to_string(i);
    b.shot = dir_ + "/shot" + std::to_string(i) + ".png";
    b.run = std::make_unique<TvappRun>("--board-root " + b.root + " --screenshot " + b.shot,
                                       scratch("run" + std::to_string(i)));
  }
  for (int i = 0; i < kBoots; ++i) {
    Boot& b = boots[i];
    // The handler is there from before the board's start: the constructor's line comes after it.
    ASSERT_TRUE(b.run->wait_for("@$ BCM:#### Constructor #### $@\n")) << b.run->out();
    // A stream of signals at random gaps (up to 20 ms), so that some come while the GUI program forks.
    b.asker = std::thread([&b, i] {
      std::mt19937 random(static_cast<unsigned>(i) * 7919u + 1u);
      while (!b.up) {
        b.run->signal(SIGUSR1);
        ++b.signals;
        std::this_thread::sleep_for(std::chrono::microseconds(random() % 20000));
      }
    });
  }
  for (int i = 0; i < kBoots; ++i) {
    Boot& b = boots[i];
    SCOPED_TRACE("boot " + std::to_string(i));
    const bool up = b.run->up();
    b.up = true;
    b.asker.join();
    ASSERT_TRUE(up) << b.run->out();
    EXPECT_GT(b.signals.load(), 0);
  }
  for (int i = 0; i < kBoots; ++i) {
    Boot& b = boots[i];
    SCOPED_TRACE("boot " + std::to_string(i));
    const std::string written = "tvapp: screenshot written to " + b.shot + "\n";
    const size_t before = count_of(b.run->out(), written);
    b.run->signal(SIGUSR1);
    EXPECT_TRUE(b.run->wait_for(written, before + 1)) << "a screenshot after start-up: " << b.run->out();
    ASSERT_TRUE(type_line(b.root + "/host/ttyS2", "power")) << b.run->out();
    EXPECT_EQ(b.run->wait_exit(), 0) << b.run->out();
    EXPECT_GT(count_of(b.run->out(), written), before) << "the last one at the end";
    EXPECT_EQ(b.run->out().find("cannot write the screenshot"), std::string::npos) << b.run->out();
  }
}

TEST_F(Tvapp, AResetStartsTheSetAgainWithTheResetAsItsReason) {
  const std::string root = dir_ + "/board";
  TvappRun r("--board-root " + root + " --panel LG_42_120", scratch("run"));
  ASSERT_TRUE(r.up()) << r.out();
  ASSERT_TRUE(type_line(root + "/host/ttyS2", "reset"));
  ASSERT_TRUE(r.up(2)) << r.out();
  ASSERT_TRUE(type_line(root + "/host/ttyS2", "power")) << r.out();
  EXPECT_EQ(r.wait_exit(), 0) << r.out();
  const std::string out = r.out();
  EXPECT_NE(out.find("] 129/1 ack"), std::string::npos) << out;
  const size_t again = out.find("@$ BCM:BCM_Wakeup:SBM_POWERONREASON_RESETHOST $@\n");
  ASSERT_NE(again, std::string::npos) << out;
  EXPECT_EQ(count_of(out, "@$ BCM:#### Destructor #### $@\n"), 2u) << "once per start";
  // The panel type stored by the first start stays: the LG 120 Hz panel
  // starts with its LVDS signal, then the LCD power.
  const size_t lvds = out.find("bcm_enable_lvdspower: ON", again);
  const size_t lcd = out.find("Enabling LCD power...", again);
  EXPECT_NE(lvds, std::string::npos);
  EXPECT_LT(lvds, lcd);
}

// One run per board root: a second start on a root whose set runs is
// refused before it touches the board (its IR receiver, serial lines and
// stores), with a line and status 1; the first run keeps its factory port.
// The lock is the root folder's own: a folder and a link where a lock file
// could be (an older run's tvapp.lock) change nothing.
TEST_F(Tvapp, ASecondRunOnTheSameBoardRootIsRefused) {
  const std::string root = dir_ + "/board";
  std::filesystem::create_directories(root + "/tvapp.lock/inside");
  ASSERT_EQ(::symlink("tvapp.lock", (root + "/run.lock").c_str()), 0);
  TvappRun first("--board-root " + root, scratch("first"));
  ASSERT_TRUE(first.up()) << first.out();
  TvappRun second("--board-root " + root, scratch("second"));
  EXPECT_EQ(second.wait_exit(), 1);
  EXPECT_EQ(second.err(),
            "tvapp: the board root " + root + " is in use by another run of the set (its folder is locked): refused\n");
  EXPECT_EQ(second.out(), "") << "nothing of a board started";
  ASSERT_TRUE(type_line(root + "/host/ttyS2", "power")) << "the first run's factory port: " << first.out();
  EXPECT_EQ(first.wait_exit(), 0) << first.out();
}

// The GUI's root on the real middleware: a board without GUI settings is a
// first start, whose empty store resets the middleware's settings and opens
// the setup wizard at step 1; a store whose setup is finished on a board
// without channels tells the main screen that there is no channel (129).
TEST_F(Tvapp, TheRootStartsTheWizardOnAnEmptyStoreAndViewingOnAFinishedSetup) {
  const std::string root = dir_ + "/board", files = scratch("run");
  Outcome first = powered_off_run("--board-root " + root, files, root);
  ASSERT_EQ(first.status, 0) << first.err;
  for (const char* line : {"(APP:Root: setup not finished: the middleware's settings are reset)\n",
                           "(APP:SetupWizard: resumes at step 1)\n"})
    EXPECT_NE(first.out.find(line), std::string::npos) << line << first.out;
  EXPECT_EQ(first.out.find("(APP:Root: no channel in the map)"), std::string::npos) << first.out;
  const std::string settings = root + "/mnt/nvram/APP_NVRAM.dat";
  EXPECT_NE(slurp(settings).find("[SetupStep]=<"), std::string::npos) << "the store wrote its defaults";
  {
    std::ofstream(settings, std::ios::binary | std::ios::trunc) << "[SetupStep]=<9>\n[Language]=<1>\n";
  }
  Outcome second = powered_off_run("--board-root " + root, files, root);
  ASSERT_EQ(second.status, 0) << second.err;
  EXPECT_EQ(second.out.find("(APP:Root: setup not finished"), std::string::npos) << second.out;
  EXPECT_EQ(second.out.find("(APP:SetupWizard:"), std::string::npos) << second.out;
  EXPECT_NE(second.out.find("(APP:Root: no channel in the map)\n"), std::string::npos) << second.out;
  // The main screen records the root's no-channel event and tells board control.
  EXPECT_NE(second.out.find("(APP:ActiveApp: channel -2.-2 acquired)\n"), std::string::npos) << second.out;
  EXPECT_NE(second.out.find("*********  Display message No Channel  *******\n"), std::string::npos) << second.out;
  EXPECT_NE(slurp(settings).find("[SetupStep]=<9>\n"), std::string::npos) << "the stored settings stay";
}

// The power-on reason replayed by the wake-up wakes the middleware, which
// tells its subscriber why: 2 for the on-timer, 1 for the remote's POWER.
TEST_F(Tvapp, ATimerPowerOnWakesTheSetWithItsReason) {
  struct Case {
    int reason;
    std::string board_line, wakeup;
  } cases[] = {{4, "@$ BCM:BCM_Wakeup:SBM_POWERONREASON_TIMEREXPIRED $@\ntvapp: event 5 {0}\n",
                "tvapp: middleware event 2 WAKEUP {2}\n"},
               {1, "tvapp: event 1 {0, POWER}\n", "tvapp: middleware event 2 WAKEUP {1}\n"}};
  std::vector<std::unique_ptr<TvappRun>> runs;
  for (const Case& c : cases) {
    const std::string name = "reason" + std::to_string(c.reason);
    runs.push_back(std::make_unique<TvappRun>(
        "--board-root " + dir_ + "/" + name + " --power-on-reason " + std::to_string(c.reason),
        scratch(name + "-files")));
  }
  for (size_t i = 0; i < runs.size(); ++i) {
    SCOPED_TRACE(cases[i].reason);
    ASSERT_TRUE(runs[i]->up()) << runs[i]->out();
    const std::string out = runs[i]->out();
    EXPECT_NE(out.find(cases[i].board_line), std::string::npos) << out;
    EXPECT_NE(out.find(cases[i].wakeup), std::string::npos) << out;
    EXPECT_TRUE(runs[i]->wait_for("==========EP936=============")) << "the display is on: " << out;
    const std::string name = "reason" + std::to_string(cases[i].reason);
    ASSERT_TRUE(type_line(dir_ + "/" + name + "/host/ttyS2", "power"));
  }
  for (size_t i = 0; i < runs.size(); ++i) {
    SCOPED_TRACE(cases[i].reason);
    EXPECT_EQ(runs[i]->wait_exit(), 0) << runs[i]->out();
    EXPECT_NE(runs[i]->out().find("tvapp: middleware event 3 STANDBY {1}\n"), std::string::npos);
  }
}

}  // namespace
