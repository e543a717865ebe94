// tvapp's factory and tuning ports: factory commands answered on the port,
// a flood on it, the connect line, the tuning tool and tuning files.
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

// Sends one factory command line on the far end of the factory port (the port is open: a line has been echoed
// before) and collects what comes back: the echo, then the reply bytes (all of them, or what came within the tests'
// wait bound).
std::string factory_command(const std::string& far_end, const std::string& text, size_t reply_bytes) {
  const int fd = ::open(far_end.c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) return "";
  termios t{};
  tcgetattr(fd, &t);
  cfmakeraw(&t);
  tcsetattr(fd, TCSANOW, &t);
  const std::string line = text + "\r";
  std::string got;
  if (::write(fd, line.data(), line.size()) == static_cast<ssize_t>(line.size())) {
    const size_t want = text.size() + 2 + reply_bytes;
    vyrtest::wait_until(
        [&] {
          pollfd p{fd, POLLIN, 0};
          if (poll(&p, 1, 20) == 1) {
            char buf[64];
            const ssize_t n = ::read(fd, buf, sizeof buf);
            if (n > 0) got.append(buf, static_cast<size_t>(n));
          }
          return got.size() >= want;
        },
        ("the reply to \"" + text + "\"").c_str(), [&] { return std::to_string(got.size()) + " bytes"; });
  }
  ::close(fd);
  return got;
}

// Writes the text whole on a descriptor that may not take it at once.
bool write_all(int fd, const std::string& text) {
  size_t sent = 0;
  bool failed = false;
  vyrtest::wait_until(
      [&] {
        const ssize_t n = ::write(fd, text.data() + sent, text.size() - sent);
        if (n > 0) {
          sent += static_cast<size_t>(n);
        } else if (n < 0 && errno != EAGAIN && errno != EINTR) {
          failed = true;
        } else {
          pollfd p{fd, POLLOUT, 0};
          poll(&p, 1, 50);
        }
        return failed || sent == text.size();
      },
      "a descriptor to take a text", [&] { return std::to_string(sent) + " of " + std::to_string(text.size()); });
  return !failed && sent == text.size();
}

// A writer on the far end of the factory port that never reads: it sends
// what it can of `x` bytes for the time given (no line end, so the port's
// line buffer wraps), then `after` whole; its end stays open while the
// object lives. The bytes it got out are counted.
class Flood {
 public:
  Flood(const std::string& far_end, int seconds, const std::string& after) {
    fd_ = ::open(far_end.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK);
    if (fd_ < 0) return;
    termios t{};
    tcgetattr(fd_, &t);
    cfmakeraw(&t);
    tcsetattr(fd_, TCSANOW, &t);
    thread_ = std::thread([this, seconds, after] {
      const std::string block(4096, 'x');
      const auto end = Clock::now() + std::chrono::seconds(seconds);
      while (Clock::now() < end) {
        const ssize_t n = ::write(fd_, block.data(), block.size());
        if (n > 0) {
          sent_ += static_cast<size_t>(n);
        } else {
          pollfd p{fd_, POLLOUT, 0};
          poll(&p, 1, 50);
        }
      }
      after_at_ = Clock::now();
      after_sent_ = write_all(fd_, after);
      done_ = true;
    });
  }
  ~Flood() {
    if (thread_.joinable()) thread_.join();
    if (fd_ >= 0) ::close(fd_);
  }
  bool open() const { return fd_ >= 0; }
  // Waits for the flood's end; true when `after` went out whole.
  bool finish() {
    if (thread_.joinable()) thread_.join();
    return done_ && after_sent_;
  }
  size_t sent() const { return sent_; }
  Clock::time_point after_at() const { return after_at_; }

 private:
  int fd_ = -1;
  std::thread thread_;
  std::atomic<size_t> sent_{0};
  std::atomic<bool> done_{false};
  bool after_sent_ = false;
  Clock::time_point after_at_{};
};

TEST_F(Tvapp, AFactoryCommandIsCarriedOutByTheMiddlewareAndAnsweredOnThePort) {
  const std::string root = dir_ + "/board";
  TvappRun r("--board-root " + root, scratch("run"));
  ASSERT_TRUE(r.up()) << r.out();
  ASSERT_TRUE(type_line(root + "/host/ttyS2", "vu")) << "the port is open";
  // "fs5": function 3, the source 4 (the fifth), as a get: five reply bytes.
  const std::string got = factory_command(root + "/host/ttyS2", "fs5", 5);
  ASSERT_EQ(got.size(), 10u) << r.out();
  EXPECT_EQ(got.substr(0, 5), "fs5\r\n");
  const auto byte = [&](size_t i) { return static_cast<uint8_t>(got[5 + i]); };
  EXPECT_EQ(byte(0), 0xC2) << "the first acknowledge byte";
  EXPECT_EQ(byte(1), static_cast<uint8_t>(~byte(0))) << "then its complement";
  EXPECT_EQ(byte(2), 2);
  EXPECT_EQ(byte(3) << 8 | byte(4), 4) << "the value";
  // The GUI's dispatcher hands the command to the middleware, which carries
  // it out (the main window switches to source 4) and answers from within.
  ASSERT_TRUE(r.wait_for("source_agent_set_input_path: set input source to 4.\n")) << r.out();
  const std::string out = r.out();
  const size_t board_event = out.find("tvapp: event 20 {2, 115, 3, 0, 4, 0, 0}\n");
  const size_t middleware_event = out.find("tvapp: middleware event 58 (28 bytes)\n");
  ASSERT_NE(board_event, std::string::npos) << out;
  ASSERT_NE(middleware_event, std::string::npos) << out;
  EXPECT_LT(board_event, middleware_event);
  const size_t switched = out.find("source_agent_set_input_path: set input source to 4.\n", middleware_event);
  EXPECT_NE(switched, std::string::npos) << "switched after the GUI got the command: " << out;
  // "fc": an ADC gain, refused off the component and computer inputs: the
  // refusal byte of the next reply.
  const std::string refused = factory_command(root + "/host/ttyS2", "fc", 5);
  ASSERT_EQ(refused.size(), 9u) << r.out();
  EXPECT_EQ(static_cast<uint8_t>(refused[4]), 0x86);
  EXPECT_EQ(static_cast<uint8_t>(refused[5]), static_cast<uint8_t>(~0x86));
  EXPECT_TRUE(r.wait_for("tvapp: middleware event 58 (28 bytes)\n", 2)) << r.out();
  // "fr": the factory reset is done: middleware event 62, acknowledged.
  const std::string done = factory_command(root + "/host/ttyS2", "fr", 5);
  ASSERT_EQ(done.size(), 9u) << r.out();
  EXPECT_EQ(static_cast<uint8_t>(done[4]), 0xCB);
  EXPECT_TRUE(r.wait_for("tvapp: middleware event 62\n")) << r.out();
  ASSERT_TRUE(type_line(root + "/host/ttyS2", "power"));
  EXPECT_EQ(r.wait_exit(), 0) << r.out();
}

// A writer that floods the factory port for a minute and never reads its
// echoes does not stop the port: the board's echoes go out (and are lost)
// as from a UART, its commands keep running. In one set the flood's
// "power" is obeyed within a second; in another a reader who comes after
// the flood gets its echo and a factory command's reply. The board's
// per-character trace is switched off first ("dbg none"), so that the log
// stays small. VYR_FLOOD_SECONDS sets the flood's length (60).
TEST_F(Tvapp, AFloodOnTheFactoryPortLeavesItWorking) {
  const char* env = std::getenv("VYR_FLOOD_SECONDS");
  const int seconds = env && std::atoi(env) > 0 ? std::atoi(env) : 60;
  const std::string power_root = dir_ + "/power", reader_root = dir_ + "/reader";
  TvappRun power_run("--board-root " + power_root, scratch("power-files"));
  TvappRun reader_run("--board-root " + reader_root, scratch("reader-files"));
  for (TvappRun* r : {&power_run, &reader_run}) ASSERT_TRUE(r->up()) << r->out();
  for (const std::string& root : {power_root, reader_root}) {
    ASSERT_TRUE(type_line(root + "/host/ttyS2", "vu")) << "the port is open";
    ASSERT_TRUE(type_line(root + "/host/ttyS2", "dbg none"));
  }
  Flood to_power(power_root + "/host/ttyS2", seconds, "\rpower\r");
  Flood to_reader(reader_root + "/host/ttyS2", seconds, "\rvu\r");
  ASSERT_TRUE(to_power.open() && to_reader.open());

  // The power after the flood, then the standby. How long the set took to work through what the line still held is
  // printed, not bounded: on a loaded host it is the host's pace, not the port's.
  ASSERT_TRUE(to_power.finish()) << "the port took the flood and the power";
  ASSERT_TRUE(power_run.wait_for("tvapp: event 1 {0, POWER}\n")) << power_run.out();
  const auto obeyed = Clock::now();
  std::printf(
      "flood of %zu bytes; the power obeyed %ld ms after it\n", to_power.sent(),
      static_cast<long>(std::chrono::duration_cast<std::chrono::milliseconds>(obeyed - to_power.after_at()).count()));
  EXPECT_GT(to_power.sent(), 64u * 1024u) << "more than the old port took before it froze";
  EXPECT_EQ(power_run.wait_exit(), 0) << power_run.out();

  // The reader after the flood (the flooder still there, still not
  // reading). The relay keeps what the board echoed while nobody read, up
  // to its queue's size, and an echo made while that queue is full is lost,
  // as from a UART: so the reader takes what waits first (the flood's own
  // echoes fill the queue unless the flood was shorter), and types once
  // the flood's last "vu" shows the backlog worked through. Then its line's
  // echo and a command's reply come whole.
  ASSERT_TRUE(to_reader.finish());
  EXPECT_GT(to_reader.sent(), 64u * 1024u);
  {
    const int fd = ::open((reader_root + "/host/ttyS2").c_str(), O_RDWR | O_NOCTTY);
    ASSERT_GE(fd, 0);
    termios t{};
    tcgetattr(fd, &t);
    cfmakeraw(&t);
    tcsetattr(fd, TCSANOW, &t);
    std::mutex got_lock;
    std::string got;
    std::atomic<bool> stop{false};
    std::thread drain([&] {
      while (!stop) {
        pollfd p{fd, POLLIN, 0};
        if (poll(&p, 1, 50) != 1) continue;
        char buf[65536];
        const ssize_t n = ::read(fd, buf, sizeof buf);
        if (n <= 0) continue;
        std::lock_guard<std::mutex> g(got_lock);
        got.append(buf, static_cast<size_t>(n));
      }
    });
    // The first "vu" was typed before the flood; the second ends it.
    EXPECT_TRUE(reader_run.wait_for("tvapp: event 1 {0, VOLUME_UP}\n", 2)) << reader_run.out();
    const size_t waiting = std::min(board::kSerialFarQueueBytes, to_reader.sent());
    EXPECT_TRUE(vyrtest::wait_until(
        [&] {
          std::lock_guard<std::mutex> g(got_lock);
          return got.size() >= waiting;
        },
        "what waited on the line"));
    size_t before = 0;
    {
      std::lock_guard<std::mutex> g(got_lock);
      before = got.size();
    }
    EXPECT_TRUE(write_all(fd, "fc\r"));
    size_t at = std::string::npos, size = 0;
    vyrtest::wait_until(
        [&] {
          std::lock_guard<std::mutex> g(got_lock);
          at = got.find("fc\r\n", before);
          size = got.size();
          return at != std::string::npos && size >= at + 4 + 5;
        },
        "the echo of \"fc\" and its reply after the backlog");
    stop = true;
    drain.join();
    ::close(fd);
    if (at == std::string::npos) {
      const std::string printed = reader_run.out();
      ADD_FAILURE() << "the set printed, at its end: "
                    << printed.substr(printed.size() > 3000 ? printed.size() - 3000 : 0);
    }
    ASSERT_NE(at, std::string::npos) << size << " bytes came, " << before << " before the command";
    ASSERT_EQ(got.size(), at + 4 + 5) << "the echo and the reply";
    EXPECT_EQ(static_cast<uint8_t>(got[at + 4]), 0x81) << "the first reply: a refusal (no ADC gain here)";
    EXPECT_EQ(static_cast<uint8_t>(got[at + 5]), static_cast<uint8_t>(~0x81));
  }
  EXPECT_TRUE(reader_run.wait_for("tvapp: middleware event 58 (28 bytes)\n")) << reader_run.out();
  ASSERT_TRUE(type_line(reader_root + "/host/ttyS2", "power"));
  EXPECT_EQ(reader_run.wait_exit(), 0) << reader_run.out();
}

// The factory port's "cn" line (the CONNECT key word through the hostlink
// interpreter) is GUI key 81: the factory menu opens centred on the panel,
// its exit button focused at GUI (355, 465); a second "cn" is consumed by
// the open menu, which the main screen never sees, and Right moves the
// focus to the next button.
TEST_F(Tvapp, TheFactoryPortsConnectLineOpensTheFactoryMenuOnThePanel) {
  const std::string root = dir_ + "/board", files = scratch("run"), shot = dir_ + "/factory.png";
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
  // GUI (360, 470): inside the focused exit button's frame, 5 pixels in from its corner: the skin's pixel (5, 5)
  // of the dialogs' focused button frame; (470, 470) the next button's, of the plain frame. The two differ. Panel
  // coordinates are 4/3 of the GUI's.
  auto exit_button = [&] { return png_pixel(shot, 480, 627); };
  auto next_button = [&] { return png_pixel(shot, 627, 627); };
  const uint32_t focused = skin_pixel("dialogs/skin/button_frame_focused", 5, 5) & 0xFFFFFF,
                 plain = skin_pixel("dialogs/skin/button_frame", 5, 5) & 0xFFFFFF;
  ASSERT_FALSE(near(focused, plain, 24)) << std::hex << focused << " " << plain;
  EXPECT_FALSE(near(exit_button(), focused, 6)) << "no menu yet";
  ASSERT_TRUE(type_line(root + "/host/ttyS2", "cn")) << r.out();
  ASSERT_TRUE(r.wait_for("(APP:ActiveApp: key 81)\n")) << r.out();
  EXPECT_TRUE(until_shown([&] { return near(exit_button(), focused, 6); })) << std::hex << exit_button();
  EXPECT_TRUE(near(next_button(), plain, 6)) << std::hex << next_button();
  // A second "cn", then "r" (Right, the port's key word): once the focus shows on
  // the next button, the GUI has handled both in their order.
  ASSERT_TRUE(type_line(root + "/host/ttyS2", "cn"));
  ASSERT_TRUE(type_line(root + "/host/ttyS2", "r"));
  EXPECT_TRUE(until_shown([&] { return near(next_button(), focused, 6); })) << std::hex << next_button();
  EXPECT_TRUE(near(exit_button(), plain, 6)) << std::hex << exit_button();
  EXPECT_EQ(count_of(r.out(), "(APP:ActiveApp: key 81)\n"), 1u) << "the open menu consumed the second: " << r.out();
  ASSERT_TRUE(type_line(root + "/host/ttyS2", "power"));
  EXPECT_EQ(r.wait_exit(), 0) << r.out();
}

// The tuning server of a run started with "--tuning-ports 0,0": the tool's
// options for the ports its line names once it listens (empty: no line).
std::string tuning_ports(TvappRun& r) {
  const std::string mark = "LOMA: UDP port ";
  if (!r.wait_for(mark)) return "";
  const std::string out = r.out();
  unsigned udp = 0, tcp = 0;
  if (std::sscanf(out.c_str() + out.find(mark), "LOMA: UDP port %u, TCP port %u", &udp, &tcp) != 2) return "";
  return "--udp " + std::to_string(udp) + " --tcp " + std::to_string(tcp);
}

// The tuning tool (Python 3, as its user runs it) with its commands on
// its standard input, on the ports `ports` (tuning_ports): its answer lines, the first "ready".
std::vector<std::string> tuning_tool(const std::string& scratch, const std::string& ports,
                                     const std::vector<std::string>& commands) {
  const std::string in = scratch + "/tool.in", out = scratch + "/tool.out";
  {
    std::ofstream f(in);
    for (const std::string& c : commands) f << c << "\n";
  }
  const std::string cmd =
      std::string(VYR_PYTHON3) + " " + VYR_LOMA_TOOL + " " + ports + " < " + in + " > " + out + " 2>&1";
  if (std::system(cmd.c_str()) != 0) return {"[the tool failed] " + slurp(out)};
  std::vector<std::string> lines;
  std::istringstream text(slurp(out));
  for (std::string line; std::getline(text, line);) lines.push_back(line);
  return lines;
}

TEST_F(Tvapp, ATuningToolReachesTheServerOfASetWithANetworkLink) {
  const std::string root = dir_ + "/board", files = scratch("run");
  TvappRun r("--board-root " + root + " --network --tuning-ports 0,0", files);
  ASSERT_TRUE(r.up()) << r.out();
  EXPECT_TRUE(std::filesystem::is_directory(root + "/sys/class/net/lo"));
  EXPECT_NE(r.out().find("Init Tuning Modules \n"), std::string::npos) << r.out();
  EXPECT_NE(r.out().find("tvapp: the tuning server is on 127.0.0.1, UDP (any free port) and TCP (any free port)"),
            std::string::npos);
  const std::string ports = tuning_ports(r);
  ASSERT_FALSE(ports.empty()) << r.out();
  // A register field read by UDP, the version by TCP, then the stop: the
  // server ends, the set goes on.
  const std::vector<std::string> answers =
      tuning_tool(files, ports,
                  {"udp call DTT_GetParameter 1 5:r:0x1758,0,32,0 0:v:0 1:v:29 2:v:0 3:v:12 4:v:4",
                   "tcp call DTT_GetVersion 1", "tcp control 0 0", "tcp connect?"});
  ASSERT_EQ(answers.size(), 5u) << (answers.empty() ? "" : answers[0]);
  EXPECT_EQ(answers[1].rfind("bytes=120 status=0 result=0 ", 0), 0u) << answers[1];
  EXPECT_EQ(answers[2].rfind("bytes=96 status=0 ", 0), 0u) << answers[2];
  EXPECT_EQ(answers[3].rfind("bytes=96 status=0 ", 0), 0u) << answers[3];
  EXPECT_EQ(answers[4], "refused");
  EXPECT_TRUE(r.wait_for("Server: connect from host 0100007f, port ")) << r.out();
  ASSERT_TRUE(type_line(root + "/host/ttyS2", "power"));
  EXPECT_EQ(r.wait_exit(), 0) << r.out();
  // The next start without the option has no network link.
  Outcome again = powered_off_run("--board-root " + root, files, root);
  EXPECT_EQ(again.status, 0);
  EXPECT_FALSE(std::filesystem::exists(root + "/sys/class/net"));
  EXPECT_NE(again.out.find("NOTE:Network is unsupported, Loma can not start!"), std::string::npos);
  // Powered off while the server serves: board control's end stops it.
  Outcome serving = powered_off_run("--board-root " + root + " --network --tuning-ports 0,0", files, root);
  EXPECT_EQ(serving.status, 0) << serving.err;
  EXPECT_NE(serving.out.find("Failed to open Serail port -1 !\n"), std::string::npos) << "the server ran";
  EXPECT_NE(serving.out.find("#### Destructor ####"), std::string::npos);
}

// A tuning file (DTT_av.dat, 69384 bytes) as the tuning tool leaves it in
// the user copy: its header, the picture presets and sound defaults board
// control also builds in, the words given (word number, value) and the
// PPP frame check of everything before it in its last two bytes.
std::string tuning_file(const std::vector<std::pair<uint32_t, int32_t>>& words) {
  std::string b(69384, '\0');
  b.replace(0, 14, "COMMON.D03.T00");
  const auto put = [&b](uint32_t n, int32_t v) {
    for (int i = 0; i < 4; ++i) b[4 * n + i] = static_cast<char>(static_cast<uint32_t>(v) >> (8 * i));
  };
  const int32_t preset[12] = {1, 50, 50, 50, 0, 50, 50, 1, 2, 0, 0, 1};
  for (uint32_t p = 0; p < 6; ++p)
    for (uint32_t w = 0; w < 12; ++w) put(13701 + 12 * p + w, preset[w]);
  // clang-format off
  const std::vector<std::pair<uint32_t, int32_t>> sound = {{13813, 30}, {13814, 0}, {13920, 50}, {14027, 50},
                                                           {14134, 50}};
  // clang-format on
  for (const auto& [n, v] : sound) put(n, v);
  for (const auto& [n, v] : words) put(n, v);
  uint16_t fcs = 0xFFFF;
  for (size_t i = 0; i + 2 < b.size(); ++i) {
    fcs ^= static_cast<uint8_t>(b[i]);
    for (int k = 0; k < 8; ++k) fcs = static_cast<uint16_t>((fcs & 1) ? (fcs >> 1) ^ 0x8408 : fcs >> 1);
  }
  fcs ^= 0xFFFF;
  b[b.size() - 2] = static_cast<char>(fcs & 0xFF);
  b[b.size() - 1] = static_cast<char>(fcs >> 8);
  return b;
}

// The values of a tool's answer line ("... words=head,count,v0,v1,...").
std::vector<int32_t> answer_values(const std::string& line) {
  std::vector<int32_t> out;
  const size_t at = line.find("words=");
  if (at == std::string::npos) return out;
  std::istringstream in(line.substr(at + 6));
  for (std::string w; std::getline(in, w, ',');) out.push_back(static_cast<int32_t>(std::stoul(w, nullptr, 0)));
  return out.size() >= 2 ? std::vector<int32_t>(out.begin() + 2, out.end()) : std::vector<int32_t>{};
}

// A get of the tuning server as the tool sends it: handle 0, so that the
// core opens the instance of the index itself, next to board control's.
std::string parameter_get(uint32_t module, uint32_t index, uint32_t opcode, const std::vector<int32_t>& values) {
  std::string list;
  for (int32_t v : values) list += (list.empty() ? "" : ",") + std::to_string(v);
  return "udp call DTT_GetParameter 1 5:r:" + list + " 0:v:0 1:v:" + std::to_string(module) +
         " 2:v:" + std::to_string(index) + " 3:v:" + std::to_string(opcode) + " 4:v:" + std::to_string(values.size());
}

TEST_F(Tvapp, ATuningFileTunesTheDecoderAtStartUpAndThePictureAtASourceChange) {
  const std::string root = dir_ + "/board", files = scratch("run");
  Outcome made = powered_off_run("--board-root " + root, files, root);
  ASSERT_EQ(made.status, 0) << made.err;
  // The front end's records 0 (standards 514, 516) and 1 (521, 524), each of
  // 27 words from word 4: the enable, then the decoder's rows; record 1 is
  // the last one sent. The flesh-tone record of a source without a colour
  // group (word 484: enable, colour management on, five colour records of
  // 27 words and their limits from word 621) and the six colour-temperature
  // records (word 13105, 8 words each: enable, RGB gains, RGB offsets, gamma).
  std::vector<std::pair<uint32_t, int32_t>> words;
  // clang-format off
  const std::vector<std::vector<std::pair<uint32_t, int32_t>>> front_end = {
      {{0, 1}, {1, 1}, {3, 1}, {4, 0}, {5, 1}, {6, 0}, {11, 3}, {12, 2}, {13, 1}, {14, 2}, {19, 0x123}, {20, 1900},
       {21, 300}, {22, 2100}, {23, 400}, {24, 1990}},
      {{0, 1}, {1, 0}, {3, 0}, {4, 1}, {5, 0}, {6, 1}, {11, 1}, {12, 3}, {13, 2}, {14, 3}, {19, 0x234}, {20, 2200},
       {21, 350}, {22, 1800}, {23, 450}, {24, 2300}}};
  // clang-format on
  for (uint32_t r = 0; r < 2; ++r)
    for (const auto& [k, v] : front_end[r]) words.push_back({4 + 27 * r + k, v});
  words.push_back({484, 1});
  words.push_back({485, 1});
  for (uint32_t r = 0; r < 5; ++r) {
    for (const auto& [k, v] : std::vector<std::pair<uint32_t, int32_t>>{{4, 10000}, {7, 10000}, {10, 5000}, {14, 3000}})
      words.push_back({484 + 27 * r + k, v});
    for (uint32_t t = 0; t < 20; ++t) words.push_back({484 + 137 + 20 * r + t, static_cast<int32_t>(100 + 10 * r + t)});
  }
  const int32_t colour_temperature[8] = {1, 7500, 5000, 12500, 1250, 625, -1250, 1};
  for (uint32_t p = 0; p < 6; ++p)
    for (uint32_t k = 0; k < 8; ++k) words.push_back({13105 + 8 * p + k, colour_temperature[k]});
  {
    std::ofstream(root + "/mnt/nvram/dtt/DTT_av.dat", std::ios::binary) << tuning_file(words);
  }

  TvappRun r("--board-root " + root + " --network --tuning-ports 0,0", files);
  ASSERT_TRUE(r.up()) << r.out();
  const std::string ports = tuning_ports(r);
  ASSERT_FALSE(ports.empty()) << r.out();
  EXPECT_NE(r.out().find("[DTT] WARNING!!! DTT file ID:10 initialized from usr NVRAM, for debug only.\n"),
            std::string::npos)
      << r.out();
  // Start-up: the YPrPb decoder (index 3) holds record 1's rows, read back
  // by the tool over UDP through the core's own handle of the instance.
  struct Row {
    uint32_t opcode;
    std::vector<int32_t> want;
    const char* what;
  };
  // clang-format off
  const std::vector<Row> decoder = {
      {13, {2200}, "offset (word 20)"},          {12, {350, 450}, "Cr/Cb gains (words 21, 23)"},
      {14, {1800, 2300}, "Cr/Cb offsets (words 22, 24)"}, {11, {0x234}, "option 14 (word 19)"},
      {8, {3}, "option 6 (word 14)"},             {9, {1, 2, 3}, "option 5 (words 11, 13, 12)"},
      {3, {0}, "option 1 flag 0 (word 3)"},       {4, {1}, "option 1 flag 1 (word 4)"},
      {5, {0}, "decimator 0 (word 5)"},           {6, {1}, "decimator 1 (word 6)"}};
  // clang-format on
  std::vector<std::string> asks;
  for (const Row& row : decoder) asks.push_back(parameter_get(8, 3, row.opcode, std::vector<int32_t>(row.want.size())));
  std::vector<std::string> answers = tuning_tool(files, ports, asks);
  ASSERT_EQ(answers.size(), asks.size() + 1) << (answers.empty() ? "" : answers[0]);
  for (size_t i = 0; i < decoder.size(); ++i) {
    EXPECT_EQ(answers[i + 1].rfind("bytes=", 0), 0u) << answers[i + 1];
    EXPECT_NE(answers[i + 1].find(" result=0 "), std::string::npos) << decoder[i].what << ": " << answers[i + 1];
    EXPECT_EQ(answer_values(answers[i + 1]), decoder[i].want) << decoder[i].what;
  }

  // The source change: "fs9" shows the USB source (always locked) on the
  // main path; board control applies its picture settings before the
  // factory command is answered.
  ASSERT_TRUE(type_line(root + "/host/ttyS2", "vu")) << "the port is open";
  const std::string got = factory_command(root + "/host/ttyS2", "fs9", 5);
  ASSERT_EQ(got.size(), 10u) << r.out();
  ASSERT_TRUE(r.wait_for("SetSource[2]: Tuner -> USB")) << r.out();
  // Image correction 1 (the main path): the colour temperature's gains and
  // offsets as picture control holds them, colour management on with the
  // five colour records of the flesh-tone rows, dynamic contrast off (a
  // source without a colour group).
  asks = {parameter_get(10, 1, 44, {0, 0, 0}), parameter_get(10, 1, 45, {0, 0, 0}), parameter_get(10, 1, 1, {0}),
          parameter_get(10, 1, 10, {0})};
  for (int32_t type = 0; type < 5; ++type) {
    std::vector<int32_t> record(34, 0);
    record[0] = type;
    record[1] = type == 4 ? 2 : 7;
    asks.push_back(parameter_get(10, 1, 2, record));
  }
  answers = tuning_tool(files, ports, asks);
  ASSERT_EQ(answers.size(), asks.size() + 1) << (answers.empty() ? "" : answers[0]);
  EXPECT_EQ(answer_values(answers[1]), (std::vector<int32_t>{7500, 5000, 12500})) << answers[1];
  EXPECT_EQ(answer_values(answers[2]), (std::vector<int32_t>{1250, 625, -1250})) << answers[2];
  EXPECT_EQ(answer_values(answers[3]), std::vector<int32_t>{1}) << answers[3];
  EXPECT_EQ(answer_values(answers[4]), std::vector<int32_t>{0}) << answers[4];
  for (int32_t type = 0; type < 5; ++type) {
    const std::vector<int32_t> v = answer_values(answers[5 + type]);
    ASSERT_EQ(v.size(), 34u) << answers[5 + type];
    EXPECT_EQ(v[0], type);
    EXPECT_EQ(v[1], type == 4 ? 2 : 7) << "the colour control";
    // Blue stretch (type 4) is sent for adding only, with the luma and
    // magnitude limits (mask 9): its boost and other limits stay 0.
    const bool blue = type == 4;
    EXPECT_EQ(v[2], blue ? 0 : 1) << "boost criteria: the flag words of words 7 to 9 (switch word 4 on)";
    EXPECT_EQ(v[3], blue ? 0 : 50) << "boost stretch: word 10 / 100";
    EXPECT_EQ(v[5], 30) << "add stretch: word 14 / 100";
    EXPECT_EQ(v[13], 31) << "the get reads every limit set";
    for (int32_t t = 0; t < 20; ++t) {
      const bool sent = !blue || t / 4 == 0 || t / 4 == 3;
      EXPECT_EQ(v[14 + t], sent ? 100 + 10 * type + t : 0) << "type " << type << ", limit " << t;
    }
  }

  ASSERT_TRUE(type_line(root + "/host/ttyS2", "power"));
  EXPECT_EQ(r.wait_exit(), 0) << r.out();
  // Every decoder and image-correction call of start-up and the source
  // change succeeded: no module reported a failed call or a missing handle.
  const std::string out = r.out();
  EXPECT_EQ(out.find("failed. (code="), std::string::npos) << out;
  EXPECT_EQ(out.find("Cannot get handle"), std::string::npos) << out;
}

TEST_F(Tvapp, ATuningPortInUseEndsTheSetWithStatusOne) {
  const int s = ::socket(AF_INET, SOCK_DGRAM, 0);
  ASSERT_GE(s, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  ASSERT_EQ(::bind(s, reinterpret_cast<sockaddr*>(&a), sizeof a), 0);
  socklen_t size = sizeof a;
  ASSERT_EQ(::getsockname(s, reinterpret_cast<sockaddr*>(&a), &size), 0);
  TvappRun r("--board-root " + dir_ + "/board --network --tuning-ports " + std::to_string(ntohs(a.sin_port)) + ",0",
             scratch("run"));
  EXPECT_EQ(r.wait_exit(), 1) << r.out();
  EXPECT_NE(r.err().find("bind: Address already in use\n"), std::string::npos) << r.err();
  EXPECT_NE(r.out().find("#### Destructor ####"), std::string::npos) << "ended through board control";
  ::close(s);
}

// The factory menu by the CONNECT key word on the factory port (the remote's command bytes hold no CONNECT key): its
// first page shows the serial number and "Reset All" over the exit and next buttons, exit focused. A factory command
// typed while it is open is carried out and answered: "fs5" switches the main window to source 4, acknowledged with
// the value.
TEST_F(Tvapp, TheFactoryMenuOpensByItsKeyAndAFactoryCommandIsAnsweredWhileItIsOpen) {
  const std::string root = dir_ + "/board", files = scratch("run");
  ASSERT_EQ(powered_off_run("--board-root " + root, files, root).status, 0);
  {
    std::ofstream(root + "/mnt/nvram/APP_NVRAM.dat", std::ios::binary | std::ios::trunc)
        << "[SetupStep]=<9>\n[Language]=<1>\n";
  }
  const std::string png = files + "/factory.png";
  TvappRun r("--board-root " + root + " --screenshot " + png, files);
  ASSERT_TRUE(r.up()) << r.out();
  ASSERT_TRUE(r.wait_for("(APP:ActiveApp: channel -2.-2 acquired)\n")) << "viewing: " << r.out();
  MenuShot shot;
  size_t taken = 0;
  // The exit button's frame at (355, 465)-(465, 495): the skin's pixel (5, 5) of the dialogs' focused button frame.
  const uint32_t focused = skin_pixel("dialogs/skin/button_frame_focused", 5, 5) & 0xFFFFFF;
  auto exit_focused = [&](const MenuShot& s) { return near(s.at(360, 470), focused, 6); };
  ASSERT_TRUE(type_line(root + "/host/ttyS2", "cn")) << r.out();
  ASSERT_TRUE(r.wait_for("(APP:ActiveApp: key 81)\n")) << r.out();
  std::string read;
  ASSERT_TRUE(
      shoot_until(r, png, shot, taken, [&](const MenuShot& s) { return factory_first_page_shown(s, files, &read); }))
      << std::hex << shot.at(360, 470) << " " << read << "\n"
      << r.out();
  keep_shot(png, "factory-1-menu");

  const std::string got = factory_command(root + "/host/ttyS2", "fs5", 5);
  ASSERT_EQ(got.size(), 10u) << r.out();
  EXPECT_EQ(got.substr(0, 5), "fs5\r\n");
  const auto byte = [&](size_t i) { return static_cast<uint8_t>(got[5 + i]); };
  EXPECT_EQ(byte(0), 0xC2);
  EXPECT_EQ(byte(1), static_cast<uint8_t>(~byte(0)));
  EXPECT_EQ(byte(3) << 8 | byte(4), 4) << "the value";
  ASSERT_TRUE(r.wait_for("source_agent_set_input_path: set input source to 4.\n")) << r.out();
  ASSERT_TRUE(shoot_until(r, png, shot, taken, exit_focused)) << "the menu stays open: " << r.out();
  keep_shot(png, "factory-2-command-answered");
  ASSERT_TRUE(type_line(root + "/host/ttyS2", "power"));
  EXPECT_EQ(r.wait_exit(), 0) << r.out();
}

}  // namespace
