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

namespace {

// What a shell command prints on its standard output (all of it; nothing when it cannot be run).
std::string command_stdout(const std::string& command) {
  std::string text;
  if (FILE* p = popen(command.c_str(), "r")) {
    char buffer[256];
    size_t n;
    while ((n = std::fread(buffer, 1, sizeof buffer, p)) > 0) text.append(buffer, n);
    pclose(p);
  }
  return text;
}
// What a shell command prints on its standard output and error.
std::string command_output(const std::string& command) { return command_stdout(command + " 2>&1"); }

std::string slurp(const std::string& path) {
  std::ifstream f(path, std::ios::binary);
  std::stringstream s;
  s << f.rdbuf();
  return s.str();
}

size_t count_of(const std::string& text, const std::string& what) {
  size_t n = 0;
  for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + what.size())) ++n;
  return n;
}

// Whether a thread of the process `pid` or of a process it forked (at any depth) waits in read() on a descriptor of
// the host file `path` right now (from /proc: the thread asleep in the read system call, its descriptor's target).
bool read_in(int pid, const std::string& path) {
  std::vector<int> processes{pid};
  for (size_t i = 0; i < processes.size(); ++i) {
    std::error_code ec;
    for (const auto& task :
         std::filesystem::directory_iterator("/proc/" + std::to_string(processes[i]) + "/task", ec)) {
      std::istringstream in(slurp(task.path().string() + "/children"));
      for (int child = 0; in >> child;) processes.push_back(child);
    }
  }
  for (int process : processes) {
    std::error_code ec;
    for (const auto& task : std::filesystem::directory_iterator("/proc/" + std::to_string(process) + "/task", ec)) {
      const std::string stat = slurp(task.path().string() + "/stat");
      const size_t name_end = stat.rfind(')');
      if (name_end == std::string::npos || name_end + 2 >= stat.size() || stat[name_end + 2] != 'S') continue;
      long call = -1;
      unsigned long fd = 0;
      if (std::sscanf(slurp(task.path().string() + "/syscall").c_str(), "%ld 0x%lx", &call, &fd) != 2 ||
          call != SYS_read)
        continue;
      char link[PATH_MAX];
      const std::string fd_path = "/proc/" + std::to_string(process) + "/fd/" + std::to_string(fd);
      const ssize_t n = ::readlink(fd_path.c_str(), link, sizeof link - 1);
      if (n > 0 && std::string(link, static_cast<size_t>(n)) == path) return true;
    }
  }
  return false;
}

using Clock = std::chrono::steady_clock;

// One run of tvapp: its standard output and error in files, the standard
// input empty. A run that hangs ends itself after a quarter of an hour (the
// SIGALRM), so that its test ends within its ctest bound however loaded the host.
// The run is a process group of its own (the set's process the GUI program
// forks among it), killed whole when the test leaves it running; its first
// process dies with the test binary (ctest's kill at its time-out), and the
// set's process then ends itself as it does whenever the first one goes.
class TvappRun {
 public:
  static constexpr unsigned kLimitSeconds = 900;
  TvappRun(const std::string& args, const std::string& scratch) : out_(scratch + "/out"), err_(scratch + "/err") {
    // The files are emptied before the run starts: a scratch folder serves
    // several runs, and what an earlier run wrote must not be read as this one's.
    const int out = ::open(out_.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    const int err = ::open(err_.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    const pid_t test = ::getpid();
    pid_ = fork();
    if (pid_ == 0) {
      ::setpgid(0, 0);
      // Dies with the thread that made it (every run is made on the test's main thread), or at once when that
      // went before this line.
      ::prctl(PR_SET_PDEATHSIG, SIGKILL);
      if (::getppid() != test) _exit(127);
      const int in = ::open("/dev/null", O_RDONLY);
      dup2(in, 0);
      dup2(out, 1);
      dup2(err, 2);
      alarm(kLimitSeconds);
      // As started from a terminal: a job in the background ignores SIGINT.
      ::signal(SIGINT, SIG_DFL);
      const std::string cmd = "exec " TVAPP_BINARY " " + args;
      execl("/bin/sh", "sh", "-c", cmd.c_str(), static_cast<char*>(nullptr));
      _exit(127);
    }
    if (pid_ > 0) ::setpgid(pid_, pid_);  // the group is there before the first kill, whichever side ran first
    ::close(out);
    ::close(err);
  }
  ~TvappRun() {
    if (pid_ > 0 && status_ == kRunning) kill_all();
    if (out_fd_ >= 0) ::close(out_fd_);
  }
  TvappRun(const TvappRun&) = delete;
  TvappRun& operator=(const TvappRun&) = delete;
  // What the run has printed on its standard output so far (read on from where the last look ended).
  std::string out() const { return printed(); }
  std::string err() const { return slurp(err_); }

  // Waits until the output holds the text `times` times, or the run ends: whether it does. The wait has the one
  // bound of the tests' waits; a longer one in seconds is kept for work long by nature (a whole scan).
  bool wait_for(const std::string& text, size_t times = 1, int seconds = 0) {
    size_t seen = 0, from = 0;
    bool ended_first = false;
    const std::string what = "\"" + text.substr(0, text.find('\n')) + "\" " + std::to_string(times) + " times";
    const bool came = vyrtest::wait_until(
        [&] {
          // Counted on from the last look: a text printed across two looks is found whole.
          const std::string& all = printed();
          for (size_t at = all.find(text, from); at != std::string::npos; at = all.find(text, at + text.size())) {
            ++seen;
            from = at + text.size();
          }
          if (all.size() >= text.size() && all.size() - text.size() + 1 > from) from = all.size() - text.size() + 1;
          if (seen >= times) return true;
          ended_first = ended();
          return ended_first;
        },
        what.c_str(), [&] { return std::to_string(seen) + " times, " + (ended_first ? "the run ended" : "running"); },
        seconds * 1000LL);
    if (ended_first && seen < times) {
      // A run that ends before what a test waits for says why on its standard error, kept only in the scratch folder.
      const std::string errors = err();
      std::fprintf(stderr, "tvapp: the run ended (status %d) before %s; the end of its standard error:\n%s\n", status_,
                   what.c_str(), errors.substr(errors.size() > 4000 ? errors.size() - 4000 : 0).c_str());
    }
    return came && seen >= times;
  }
  // The set is up (after its wake-up) as often as it started.
  bool up(size_t starts = 1) { return wait_for("picocom -b 115200 ", starts); }

  // The exit status (-1 for a run that did not end by itself within the tests' wait bound).
  int wait_exit(int seconds = 0) {
    if (!vyrtest::wait_until([&] { return ended(); }, "the run's end", seconds * 1000LL)) {
      kill_all();
      status_ = -1;
    }
    return status_;
  }
  // Whether a thread of the run's processes waits in read() on a descriptor of the host file `path` right now.
  bool reads(const std::string& path) const { return read_in(pid_, path); }
  void signal(int s) const { kill(pid_, s); }
  // The processes the run's first process has forked (from /proc).
  std::vector<int> children() const {
    std::vector<int> out;
    std::istringstream in(slurp("/proc/" + std::to_string(pid_) + "/task/" + std::to_string(pid_) + "/children"));
    for (int pid = 0; in >> pid;) out.push_back(pid);
    return out;
  }

 private:
  static constexpr int kRunning = -2;
  // Kills the run's process group, the set's process with it, and reaps the first process (not reaped before, so
  // the group's number is still the run's).
  void kill_all() {
    ::kill(-pid_, SIGKILL);
    ::kill(pid_, SIGKILL);
    waitpid(pid_, nullptr, 0);
  }
  bool ended() {
    if (status_ != kRunning) return true;
    int st = 0;
    if (waitpid(pid_, &st, WNOHANG) != pid_) return false;
    status_ = WIFEXITED(st) ? WEXITSTATUS(st) : -1;
    return true;
  }
  // The standard output read so far, read on from its end at each look.
  const std::string& printed() const {
    if (out_fd_ < 0) out_fd_ = ::open(out_.c_str(), O_RDONLY | O_CLOEXEC);
    if (out_fd_ >= 0) {
      char buffer[65536];
      ssize_t n;
      while ((n = ::read(out_fd_, buffer, sizeof buffer)) > 0) printed_.append(buffer, static_cast<size_t>(n));
    }
    return printed_;
  }
  std::string out_, err_;
  pid_t pid_ = -1;
  int status_ = kRunning;
  mutable int out_fd_ = -1;
  mutable std::string printed_;
};

// Types a line on the far end of the factory port, as a person does with picocom, and waits until the set has echoed
// it whole: true when it did. The port drops what comes before it opens (its thread opens it a second after the set
// starts, flushing what waits): empty lines, which the set takes for nothing, go first, one a second, until one is
// echoed. The line itself goes once: a second "power" would be a second key press.
bool type_line(const std::string& far_end, const std::string& text) {
  int fd = -1;
  if (!vyrtest::wait_until([&] { return (fd = ::open(far_end.c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC)) >= 0; },
                           "the factory port's far end"))
    return false;
  termios t{};
  tcgetattr(fd, &t);
  cfmakeraw(&t);
  tcsetattr(fd, TCSANOW, &t);
  std::string got;
  auto read_some = [&] {
    pollfd p{fd, POLLIN, 0};
    if (poll(&p, 1, 20) == 1) {
      char buf[256];
      const ssize_t n = ::read(fd, buf, sizeof buf);
      if (n > 0) got.append(buf, static_cast<size_t>(n));
    }
  };
  auto probed = Clock::now() - std::chrono::seconds(1);
  const bool open = vyrtest::wait_until(
      [&] {
        if (Clock::now() - probed >= std::chrono::seconds(1)) {
          if (::write(fd, "\r", 1) != 1) return false;
          probed = Clock::now();
        }
        read_some();
        return got.find("\r\n") != std::string::npos;
      },
      "the factory port's echo of an empty line");
  const std::string line = text + "\r", want = text + "\r\n";
  got.clear();
  // The echo may come with what the set prints next, in one read.
  const bool echoed = open && ::write(fd, line.data(), line.size()) == static_cast<ssize_t>(line.size()) &&
                      vyrtest::wait_until(
                          [&] {
                            read_some();
                            return got.find(want) != std::string::npos;
                          },
                          ("the echo of \"" + text + "\"").c_str(), [&] { return got; });
  ::close(fd);
  return echoed;
}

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

class Tvapp : public ::testing::Test {
 protected:
  void SetUp() override {
    char tmpl[] = "/tmp/vyr-tvapp-XXXXXX";
    dir_ = mkdtemp(tmpl);
  }
  void TearDown() override { std::filesystem::remove_all(dir_); }
  // A scratch folder of its own for one run's files.
  std::string scratch(const std::string& name) const {
    const std::string d = dir_ + "/" + name;
    std::filesystem::create_directories(d);
    return d;
  }
  std::string dir_;
};

struct Outcome {
  int status;
  std::string out, err;
};

// Standard error without the middleware's event traces ("{ TMW:" lines).
std::string without_traces(const std::string& err) {
  std::istringstream in(err);
  std::string kept;
  for (std::string line; std::getline(in, line);) {
    if (line.rfind("{ TMW:", 0) != 0) kept += line + "\n";
  }
  return kept;
}

// A run that starts the set and powers it off from the factory port.
Outcome powered_off_run(const std::string& args, const std::string& scratch, const std::string& root) {
  TvappRun r(args, scratch);
  bool up = r.up();
  bool typed = up && type_line(root + "/host/ttyS2", "power");
  Outcome o{r.wait_exit(), r.out(), without_traces(r.err())};
  if (!up) o.err += "[the set did not come up]";
  if (up && !typed) o.err += "[no echo on the factory port]";
  return o;
}

TEST_F(Tvapp, HostOptionsThatCannotWorkSaySo) {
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
  // A standard folder that leads out of the root is refused, by name.
  std::filesystem::remove_all(board + "/etc");
  ASSERT_EQ(::symlink(outside.c_str(), (board + "/etc").c_str()), 0);
  TvappRun refused(args, files);
  EXPECT_EQ(refused.wait_exit(), 1);
  EXPECT_NE(refused.err().find("board: /etc leads out of the board root: refused\n"), std::string::npos)
      << refused.err();
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(outside), std::filesystem::directory_iterator()), 1)
      << "the outside folder holds only what it held";
}

// What cannot be repaired is said, and not claimed as repaired: a /host
// that leads out of the root (a dangling link) leaves the serial lines
// without their links there, so the set names the terminals themselves and
// works through them; an empty folder in a module file's place gives way,
// one that holds a file is left and the board does not start.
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

  // A folder that holds a file: left as it is, the board refuses to start.
  std::filesystem::remove(board + "/KOVA/hwaccess.ko");
  std::filesystem::create_directories(board + "/KOVA/hwaccess.ko");
  {
    std::ofstream(board + "/KOVA/hwaccess.ko/notes") << "mine";
  }
  TvappRun refused("--board-root " + board, files);
  EXPECT_EQ(refused.wait_exit(), 1);
  const std::string err = refused.err();
  EXPECT_NE(err.find("board: /KOVA/hwaccess.ko is a folder that is not empty: not replaced\n"), std::string::npos)
      << err;
  EXPECT_EQ(err.find("written anew"), std::string::npos) << err;
  EXPECT_EQ(slurp(board + "/KOVA/hwaccess.ko/notes"), "mine");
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

uint32_t png_pixel(const std::string& png, int x, int y);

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

// The menu on the running set: MENU from the remote, through the IR
// receiver's FIFO, board control and the middleware to the main screen,
// which opens the menu manager on "Set Up": the screenshot shows the main
// page, the setup page in the left pane and the language page in the right
// one over the two panels, the focused row's amber fill
// composed at the pages' opacity 250; tesseract reads the main page's
// captions, in French after the stored menu language 2. DOWN highlights
// "Audio", whose right page sits 10 pixels nearer, at (550, 85).
struct KitBox {
  int x1, y1, x2, y2;  // a rectangle of the GUI's canvas
};

class MenuShot {
 public:
  // The panel's picture (1280 x 720 for the GUI's 960 x 540: 4/3).
  bool load(const std::string& png) {
    file_ = png;
    pixels_.clear();
    // Decoded here (libpng), not by a converter's process: a shot is looked at while the set's own timers run.
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&image, png.c_str())) return false;
    image.format = PNG_FORMAT_RGB;
    if (image.width != 1280u || image.height != 720u) {
      png_image_free(&image);
      return false;
    }
    pixels_.resize(PNG_IMAGE_SIZE(image));
    if (!png_image_finish_read(&image, nullptr, pixels_.data(), 0, nullptr)) {
      pixels_.clear();
      return false;
    }
    return pixels_.size() == 1280u * 720u * 3u;
  }
  // The same shot kept in the file `png` (a copy), read there from now on: the screenshot path is written again by the
  // next shot, and a test reads a kept shot after the steps that the set's own time-outs would not wait for.
  MenuShot kept_as(const std::string& png) const {
    MenuShot copy = *this;
    std::error_code ec;
    std::filesystem::copy_file(file_, png, std::filesystem::copy_options::overwrite_existing, ec);
    copy.file_ = png;
    return copy;
  }
  // The colour (0xRRGGBB) where the GUI's canvas point (x, y) lands.
  uint32_t at(int x, int y) const {
    const size_t i = (static_cast<size_t>(y * 4 / 3) * 1280 + static_cast<size_t>(x * 4 / 3)) * 3;
    return static_cast<uint32_t>(pixels_[i]) << 16 | static_cast<uint32_t>(pixels_[i + 1]) << 8 | pixels_[i + 2];
  }
  // How many canvas points of the box `b` have a colour `pick` accepts.
  template <typename Pick>
  int count(const KitBox& b, Pick pick) const {
    int n = 0;
    for (int y = b.y1; y < b.y2; ++y)
      for (int x = b.x1; x < b.x2; ++x) n += pick(at(x, y)) ? 1 : 0;
    return n;
  }
  // The leftmost canvas column of (x1..x2) x (y1..y2) holding a light pixel (text), or -1.
  int first_light_column(int x1, int y1, int x2, int y2) const {
    for (int x = x1; x < x2; ++x) {
      for (int y = y1; y < y2; ++y) {
        const uint32_t c = at(x, y);
        if ((c >> 16 & 0xFF) > 200 && (c >> 8 & 0xFF) > 200 && (c & 0xFF) > 200) return x;
      }
    }
    return -1;
  }
  // What tesseract reads of the canvas rectangle (one line), light text on dark made dark on light.
  // `keep` adds ImageMagick options after the grey conversion (a threshold keeps text over a picture alone).
  std::string read(int x1, int y1, int x2, int y2, bool light_text, const char* language, const std::string& scratch,
                   const std::string& keep = "") const {
    const std::string crop = std::to_string((x2 - x1) * 4 / 3) + "x" + std::to_string((y2 - y1) * 4 / 3) + "+" +
                             std::to_string(x1 * 4 / 3) + "+" + std::to_string(y1 * 4 / 3);
    const std::string out = scratch + "/read.png";
    if (std::system(("/usr/bin/convert " + file_ + " -crop " + crop + " -colorspace Gray " +
                     (light_text ? "-negate " : "") + keep + "-resize 200% " + out)
                        .c_str()) != 0)
      return "";
    return command_stdout("tesseract " + out + " - -l " + language + " --psm 7 2>/dev/null");
  }

  // What tesseract reads of one line of text drawn in `colour` (0xRRGGBB) over a translucent panel over the moving
  // picture, in the canvas rectangle: the text keyed by its colour against what lies beneath it. The background is
  // the shot's own with the strokes taken out (a morphological opening, a disk wider than a stroke); each point's
  // share of the text colour over that background, its three channels together, makes the point black (all text)
  // to white (none). The clean black-on-white line is enlarged, smoothed (the panel's 4:3 scaling leaves steps in a
  // small face's strokes that tesseract takes for letters: "Mar 1?" for "Mar 17", "09:45" for "05:45"), given a white
  // margin and read as one line; `options` are tesseract's.
  std::string read_keyed(const KitBox& b, uint32_t colour, const std::string& scratch,
                         const std::string& options = "") const {
    const std::string crop = std::to_string((b.x2 - b.x1) * 4 / 3) + "x" + std::to_string((b.y2 - b.y1) * 4 / 3) + "+" +
                             std::to_string(b.x1 * 4 / 3) + "+" + std::to_string(b.y1 * 4 / 3);
    char text_colour[96];
    std::snprintf(text_colour, sizeof text_colour, "tr=%.4f; tg=%.4f; tb=%.4f; ", (colour >> 16 & 0xFF) / 255.0,
                  (colour >> 8 & 0xFF) / 255.0, (colour & 0xFF) / 255.0);
    // u: the shot, v: its background; `share` the text's part of each point, 0 to 1.
    const std::string key = std::string(text_colour) +
                            "over=(u.r-v.r)+(u.g-v.g)+(u.b-v.b); span=(tr-v.r)+(tg-v.g)+(tb-v.b); "
                            "share=max(0, min(1, over / max(span, 0.05))); 1 - share";
    const std::string out = scratch + "/keyed.png";
    if (std::system(("/usr/bin/convert " + file_ + " -crop " + crop +
                     " +repage \\( +clone -morphology Open Disk:3 \\) " + "-fx '" + key +
                     "' -colorspace Gray -resize 300% -blur 0x2 -bordercolor white -border 20 " + out)
                        .c_str()) != 0)
      return "";
    return command_stdout("tesseract " + out + " - -l eng --psm 7 " + options + " 2>/dev/null");
  }

  // The panel's pixels, 8-bit RGB row by row (1280 x 720).
  const std::vector<unsigned char>& pixels() const { return pixels_; }

 private:
  std::string file_;
  std::vector<unsigned char> pixels_;
};

// A bitmap of the GUI's skin as the tree holds it (`skin` a path under tvapp/gui without ".png", e.g.
// "dialogs/skin/button_frame"): its size and its pixels, 8-bit RGBA row by row; empty when it cannot be read. The set
// packs the same pixels into its resources: a probe compares the panel with what the skin draws there, whatever that
// is.
struct SkinImage {
  int w = 0, h = 0;
  std::vector<unsigned char> rgba;
  // The pixel (x, y), 0xAARRGGBB; 0 outside.
  uint32_t at(int x, int y) const {
    if (x < 0 || y < 0 || x >= w || y >= h) return 0;
    const unsigned char* p =
        rgba.data() + (static_cast<size_t>(y) * static_cast<size_t>(w) + static_cast<size_t>(x)) * 4;
    return static_cast<uint32_t>(p[3]) << 24 | static_cast<uint32_t>(p[0]) << 16 | static_cast<uint32_t>(p[1]) << 8 |
           p[2];
  }
};
SkinImage skin_image(const std::string& skin) {
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_file(&image, (std::string(VYR_GUI_DIR) + "/" + skin + ".png").c_str())) return {};
  image.format = PNG_FORMAT_RGBA;
  SkinImage out;
  out.rgba.resize(PNG_IMAGE_SIZE(image));
  if (!png_image_finish_read(&image, nullptr, out.rgba.data(), 0, nullptr)) return {};
  out.w = static_cast<int>(image.width);
  out.h = static_cast<int>(image.height);
  return out;
}

// The pixel (x, y) of a bitmap of the GUI's skin (see SkinImage), 0xAARRGGBB; 0 outside it or when it cannot be read.
uint32_t skin_pixel(const std::string& skin, int x, int y) { return skin_image(skin).at(x, y); }

// What a skin bitmap laid as a nine-part frame over the canvas box `b` shows at canvas point (x, y), 0xAARRGGBB: the
// skin's own pixel at that place; 0 outside the box.
uint32_t frame_pixel(const SkinImage& frame, const KitBox& b, int x, int y) {
  if (x < b.x1 || x >= b.x2 || y < b.y1 || y >= b.y2) return 0;
  return frame.at(guitest::frame_source(frame.w, b.x2 - b.x1, x - b.x1),
                  guitest::frame_source(frame.h, b.y2 - b.y1, y - b.y1));
}

// A rectangle of the panel's 1280 x 720 pixels (right and bottom exclusive).
struct PanelBox {
  int x1, y1, x2, y2;
};

// The floor of a screenshot's picture against ffmpeg's decode (dB). The set shows 22.9-23.1 dB below the banner (32 dB
// on the static bars alone: the moving band and counter of the test pattern match no single frame of ffmpeg's, the shot
// coming between the pictures' updates, and the screen scales linearly); the same picture two columns off gives 19.6
// dB, four 16.5 dB, a dark plane about 5 dB.
constexpr double kPictureFloorDb = 20.0;

// The broadcast's 720 x 480 picture (3:2) on the 1280 x 720 panel: the full height, 1080 columns centred.
constexpr PanelBox kPanelPicture{100, 0, 1180, 720};

// The PSNR (dB) of the shot's part `part` of the picture area against the frame of `ts` that ffmpeg decodes closest
// to it (every frame scaled to the picture area as the screen scales it), and that frame's number in `frame`.
double broadcast_psnr(const MenuShot& shot, const std::string& ts, const PanelBox& part, int* frame = nullptr) {
  const int w = kPanelPicture.x2 - kPanelPicture.x1, h = kPanelPicture.y2 - kPanelPicture.y1;
  if (shot.pixels().size() != 1280u * 720u * 3u) return 0;
  const std::string cmd = "ffmpeg -v error -i " + ts + " -vf scale=" + std::to_string(w) + ":" + std::to_string(h) +
                          " -f rawvideo -pix_fmt rgb24 - 2>/dev/null";
  FILE* p = popen(cmd.c_str(), "r");
  if (!p) return 0;
  std::vector<unsigned char> f(static_cast<size_t>(w) * static_cast<size_t>(h) * 3u);
  double best = 0;
  for (int k = 0; std::fread(f.data(), 1, f.size(), p) == f.size(); ++k) {
    double squares = 0;
    size_t samples = 0;
    for (int y = part.y1; y < part.y2; ++y) {
      for (int x = part.x1; x < part.x2; ++x) {
        const size_t at = (static_cast<size_t>(y) * 1280u + static_cast<size_t>(x)) * 3u;
        const size_t in = (static_cast<size_t>(y - kPanelPicture.y1) * static_cast<size_t>(w) +
                           static_cast<size_t>(x - kPanelPicture.x1)) *
                          3u;
        for (size_t c = 0; c < 3; ++c) {
          const double d = static_cast<double>(shot.pixels()[at + c]) - static_cast<double>(f[in + c]);
          squares += d * d;
        }
        samples += 3;
      }
    }
    const double mse = samples ? squares / static_cast<double>(samples) : 0;
    const double db = mse > 0 ? 10.0 * std::log10(255.0 * 255.0 / mse) : 99.0;
    if (db > best) {
      best = db;
      if (frame) *frame = k;
    }
  }
  pclose(p);
  return best;
}

// One 4-byte scancode into the board's IR receiver (its FIFO).
bool ir_key(const std::string& root, uint8_t command) {
  const int fd = ::open((root + "/dev/uirt0").c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return false;
  const uint32_t code = 0x00FF0000u | static_cast<uint32_t>(command) << 8 | static_cast<uint8_t>(~command);
  unsigned char bytes[4] = {static_cast<unsigned char>(code), static_cast<unsigned char>(code >> 8),
                            static_cast<unsigned char>(code >> 16), static_cast<unsigned char>(code >> 24)};
  const bool sent = ::write(fd, bytes, sizeof bytes) == 4;
  ::close(fd);
  return sent;
}

// What the step after a key relies on: a bounded wait for the key's mark on the console or on the panel (a screenshot
// condition through `shoot_until`).
using KeyEffect = std::function<bool()>;

// The console's `line` once more than it was when the effect was made (before its key is sent): within the tests'
// wait bound, or the longer one of `seconds`.
KeyEffect console_line(TvappRun& r, const std::string& line, int seconds = 0) {
  const size_t before = count_of(r.out(), line);
  return [&r, line, before, seconds] { return r.wait_for(line, before + 1, seconds); };
}

// A remote key, then its effect: the code into the IR receiver (its FIFO, or `send`: the window's keyboard), then
// `effect` waited for. The IR thread drops a code that was already waiting when its read began, or that came within
// 5 ms of it: the code goes once the thread has waited in its read past that, and once only (a key sent again would
// be a second press). The GUI loop keeps only the newest of the keys still pending, so nothing goes on before the key
// has done what the next step relies on.
bool remote_key(TvappRun& r, const std::string& root, uint8_t command, const KeyEffect& effect,
                const std::function<bool()>& send = {}) {
  char scancode[40];
  std::snprintf(scancode, sizeof scancode, "HOSTLINK: Scancode[0x00FF%02X%02X]", command,
                static_cast<uint8_t>(~command));
  const size_t before = count_of(r.out(), scancode);
  if (!vyrtest::wait_until([&] { return r.reads(root + "/dev/uirt0"); }, "the IR thread's read of its receiver"))
    return false;
  // Past the read's first 5 ms: a pace, not a wait for an event (the thread's read began before it was seen).
  std::this_thread::sleep_for(std::chrono::milliseconds(10));
  if (!(send ? send() : ir_key(root, command))) return false;
  return r.wait_for(scancode, before + 1) && effect();
}

constexpr uint8_t kIrMenu = 0x58, kIrDown = 0x42;

// Screenshots until `ready` holds of one (the GUI's redraw reaches the panel a frame or two after the key's pass).
// Shots are taken one after another, within the tests' wait bound: a loaded host takes longer to draw, not more
// shots to show it.
bool shoot_until(TvappRun& r, const std::string& png, MenuShot& shot, size_t& taken,
                 const std::function<bool(const MenuShot&)>& ready) {
  bool written = true;
  return vyrtest::wait_until(
             [&] {
               r.signal(SIGUSR1);
               written = r.wait_for("tvapp: screenshot written to " + png + "\n", ++taken);
               return !written || (shot.load(png) && ready(shot));
             },
             "a screenshot that shows the step", [&] { return std::to_string(taken) + " shots taken"; }) &&
         written;
}

// The GUI's time-outs held (or running on again): SIGUSR2, waited for until the set's line says so.
bool timeouts_held(TvappRun& r, bool held) {
  const std::string line = held ? "tvapp: GUI time-outs held\n" : "tvapp: GUI time-outs running\n";
  const size_t before = count_of(r.out(), line);
  r.signal(SIGUSR2);
  return r.wait_for(line, before + 1);
}

// The set's GUI time-outs held still while `look` runs (SIGUSR2, its line waited for, and again after): a look at the
// panel that takes a loaded host seconds then races no pop-up's, menu's or dialog's own time-out. What `look`
// answered, false as well when the hold or its end was not confirmed.
bool holding_timeouts(TvappRun& r, const std::function<bool()>& look) {
  if (!timeouts_held(r, true)) return false;
  const bool seen = look();
  return timeouts_held(r, false) && seen;
}

// The running set's picture against ffmpeg's decode (`broadcast_psnr` of `part`), from `shot` and, while that stays
// below the floor, from up to ten more screenshots: a shot taken while the screen composes a picture's update (the
// test pattern's moving band and counter) matches no single frame, more often on a loaded machine. The best figure.
double running_picture_psnr(TvappRun& r, const std::string& png, size_t& taken, const MenuShot& shot,
                            const std::string& ts, const PanelBox& part, int* frame) {
  double best = broadcast_psnr(shot, ts, part, frame);
  MenuShot again;
  for (int tries = 0; best < kPictureFloorDb && tries < 10; ++tries) {
    r.signal(SIGUSR1);
    if (!r.wait_for("tvapp: screenshot written to " + png + "\n", ++taken) || !again.load(png)) break;
    int k = -1;
    const double db = broadcast_psnr(again, ts, part, &k);
    if (db > best) {
      best = db;
      if (frame) *frame = k;
    }
  }
  return best;
}

// Screenshots of the running set (SIGUSR1, each waited for) until `shown`
// holds of the last one, a tenth of a second apart, within the tests' wait bound: whether it did.
bool shown_until(TvappRun& r, const std::string& png, size_t& shots, const std::function<bool()>& shown) {
  bool written = true;
  return vyrtest::wait_until(
             [&] {
               r.signal(SIGUSR1);
               written = r.wait_for("tvapp: screenshot written to " + png + "\n", ++shots);
               if (!written || shown()) return true;
               std::this_thread::sleep_for(std::chrono::milliseconds(100));  // the next look, not a wait for it
               return false;
             },
             "a screenshot that shows the step", [&] { return std::to_string(shots) + " shots taken"; }) &&
         written;
}

bool near(uint32_t c, uint32_t want, int tolerance = 3) {
  for (int s : {16, 8, 0}) {
    if (std::abs(static_cast<int>(c >> s & 0xFF) - static_cast<int>(want >> s & 0xFF)) > tolerance) return false;
  }
  return true;
}

// Whether the shot shows at canvas point (x, y) the opaque pixel that the skin bitmap `frame`, laid as a frame over the
// canvas box `b`, has there, within `tolerance` a channel (the panel scales the canvas by 4/3).
bool shows_frame(const MenuShot& s, const SkinImage& frame, const KitBox& b, int x, int y, int tolerance = 12) {
  const uint32_t px = frame_pixel(frame, b, x, y);
  return px >> 24 == 0xFF && near(s.at(x, y), px & 0xFFFFFF, tolerance);
}

// The looks' focus colour, in which the skin draws the focus frame's ring and the navigator's arrows, and the
// darker rim it draws round a focused row's plate (scripts/draw_skin.py).
constexpr uint32_t kFocusAmber = 0xFFC200, kRowFocusRim = 0x8C6B00;
// How many canvas points within `reach` of (x, y), on every side, show a colour near `want`: the skin's thin rings
// and small glyphs are found round a point, whatever the screen's scaling makes of their edges.
int near_count(const MenuShot& s, int x, int y, int reach, uint32_t want, int tolerance = 16) {
  return s.count({x - reach, y - reach, x + reach + 1, y + reach + 1},
                 [&](uint32_t c) { return near(c, want, tolerance); });
}
// The focus frame's ring round (x, y), a point one or two pixels inside its corner.
bool focus_ring_at(const MenuShot& s, int x, int y) { return near_count(s, x, y, 3, kFocusAmber) >= 4; }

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
  // The picture row's amber fill, and the page's five captions where its rows stand (read from the shot kept, after
  // the keys: the menu's inactivity time-out runs while the test looks).
  ASSERT_TRUE(shoot_until(r, png, shot, taken, [](const MenuShot& s) { return near(s.at(253, 215), 0xFABE00); }))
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
  const std::string title = page.read(560, 75 + 17, 860, 75 + 43, true, "eng", files);
  EXPECT_NE(title.find("Picture Settings"), std::string::npos) << title;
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

// The panel's pixel at (x, y) of the PNG, as ImageMagick reads it: 0xRRGGBB.
uint32_t png_pixel(const std::string& png, int x, int y) {
  const std::string cmd = "/usr/bin/convert " + png + " -format '%[fx:int(255*p{" + std::to_string(x) + "," +
                          std::to_string(y) + "}.r)] %[fx:int(255*p{" + std::to_string(x) + "," + std::to_string(y) +
                          "}.g)] %[fx:int(255*p{" + std::to_string(x) + "," + std::to_string(y) + "}.b)]' info:";
  std::string text;
  if (FILE* p = popen(cmd.c_str(), "r")) {
    char buffer[128];
    size_t n;
    while ((n = std::fread(buffer, 1, sizeof buffer, p)) > 0) text.append(buffer, n);
    pclose(p);
  }
  unsigned r = 0, g = 0, b = 0;
  if (std::sscanf(text.c_str(), "%u %u %u", &r, &g, &b) != 3) return 0xFFFFFFFFu;
  return r << 16 | g << 8 | b;
}

// Each channel within 3 of `colour`'s scaled by `k`: a translucent colour
// over the dark picture.
bool scaled(uint32_t got, uint32_t colour, double k) {
  for (int shift : {0, 8, 16}) {
    const double want = static_cast<double>((colour >> shift) & 0xFF) * k;
    if (std::abs(static_cast<double>((got >> shift) & 0xFF) - want) > 3) return false;
  }
  return true;
}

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

// The channel entry's typed text at (60, 484)-(180, 509) of the canvas (above its cursor mark): its black points.
int channel_entry_text(const MenuShot& s) {
  return s.count({60, 484, 180, 509}, [](uint32_t c) { return c == 0; });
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
  // 4
  ASSERT_TRUE(remote_key(r, root, 0x30, console_line(r, "(APP:ActiveApp: key 14)\n"))) << r.out();
  MenuShot typed;
  // What follows reads this shot: without it the test ends here.
  ASSERT_TRUE(until_shown([&] { return inside() != 0u && typed.load(shot) && channel_entry_text(typed) > 0; }))
      << "the entry is drawn with its digit";
  EXPECT_EQ(beside(), 0u) << "the dark picture beside it";
  // 5, to the open entry: its field holds more of its black text (ENTER before it is drawn might overtake it).
  const int four = channel_entry_text(typed);
  ASSERT_TRUE(remote_key(
      r, root, 0xB0, [&] { return until_shown([&] { return typed.load(shot) && channel_entry_text(typed) > four; }); }))
      << four << " points of \"4\"";
  // ENTER
  ASSERT_TRUE(remote_key(r, root, 0x78, console_line(r, "(APP:ChannelEntry: major 45 minor -1)\n"))) << r.out();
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

// The virtual channels of the test stream's TVCT as dvbinfo reads them: "major.minor", and the programme each names.
struct TvctChannel {
  std::string number;
  int program;
};
std::vector<TvctChannel> dvbinfo_tvct(const std::string& ts) {
  std::vector<TvctChannel> out;
  FILE* p = popen(("dvbinfo -f " + ts + " -s table 2>/dev/null | grep -a 'number:'").c_str(), "r");
  if (!p) return out;
  char line[256];
  int major = -1;
  while (std::fgets(line, sizeof line, p)) {
    int n = 0;
    if (std::sscanf(line, " | Major number: %d", &n) == 1) major = n;
    if (std::sscanf(line, " | Minor number: %d", &n) == 1)
      out.push_back({std::to_string(major) + "." + std::to_string(n), -1});
    if (std::sscanf(line, " | Program number: %d", &n) == 1 && !out.empty()) out.back().program = n;
  }
  pclose(p);
  return out;
}
std::vector<std::string> dvbinfo_channels(const std::string& ts) {
  std::vector<std::string> out;
  for (const TvctChannel& c : dvbinfo_tvct(ts)) out.push_back(c.number);
  return out;
}
// The programmes the stream's PAT and PMTs carry, as ffprobe reads them.
std::vector<int> ffprobe_programs(const std::string& ts) {
  std::vector<int> out;
  FILE* p =
      popen(("ffprobe -v error -show_entries program=program_num -of csv=p=0 " + ts + " 2>/dev/null").c_str(), "r");
  if (!p) return out;
  char line[64];
  while (std::fgets(line, sizeof line, p)) {
    int n = 0;
    if (std::sscanf(line, "%d", &n) == 1) out.push_back(n);
  }
  pclose(p);
  return out;
}

// A run's file, copied as NAME into the folder VYR_SHOTS_DIR names when it is set, for a person to look through.
void keep_file(const std::string& path, const std::string& name) {
  const char* folder = std::getenv("VYR_SHOTS_DIR");
  if (!folder || !*folder) return;
  std::error_code ec;
  std::filesystem::create_directories(folder, ec);
  std::filesystem::copy_file(path, std::string(folder) + "/" + name, std::filesystem::copy_options::overwrite_existing,
                             ec);
}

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
// stereo frames, the left sample low). From the file's first loud frame on, the file is cut into half-second windows;
// a window matches when some frame of the decode starts a run that equals it, the right channel within 1 LSB and the
// left within `left_bound` (the path's gain is 1: the post-processing's chain is flat and the mixer passes the
// decoder on). The stream plays in a loop, so each window is looked up on its own; a window that holds the loop point
// (one in six) matches no one-pass decode: the AC-3 decoder fills zero-bit mantissas with dither drawn from a
// generator its whole history moves, and the loop's first block is overlapped with the end of the loop before.
struct SoundHeard {
  uint32_t rate = 0;
  size_t windows = 0, matched = 0;
  int worst_right = 0, worst_left = 0;  // over the matched windows
};
SoundHeard broadcast_heard(const std::string& wav, const std::vector<uint32_t>& want, int left_bound) {
  SoundHeard h;
  const std::string bytes = slurp(wav);
  if (bytes.size() <= 44 || bytes.compare(0, 4, "RIFF") != 0) return h;
  std::memcpy(&h.rate, bytes.data() + 24, 4);
  std::vector<uint32_t> heard((bytes.size() - 44) / 4);
  std::memcpy(heard.data(), bytes.data() + 44, heard.size() * 4);
  auto left = [](uint32_t f) { return static_cast<int>(static_cast<int16_t>(f & 0xFFFF)); };
  auto right = [](uint32_t f) { return static_cast<int>(static_cast<int16_t>(f >> 16)); };
  size_t loud = 0;
  while (loud < heard.size() && std::abs(right(heard[loud])) < 500) ++loud;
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

// The channel banner's colours as the panel shows them: the message's 0x00C2FF composed at the banner's opacity over
// its panel (blue and green high, red low); the number's 0x193EF4 (blue high, red and green low).
bool banner_message_blue(uint32_t c) { return (c & 0xFF) > 170 && (c >> 8 & 0xFF) > 120 && (c >> 16 & 0xFF) < 90; }
bool banner_number_blue(uint32_t c) { return (c & 0xFF) > 150 && (c >> 8 & 0xFF) < 110 && (c >> 16 & 0xFF) < 90; }

// Whether two shots show the same in the canvas box.
bool same_in(const MenuShot& a, const MenuShot& b, const KitBox& box) {
  if (a.pixels().size() != b.pixels().size()) return false;
  for (int y = box.y1; y < box.y2; ++y)
    for (int x = box.x1; x < box.x2; ++x)
      if (a.at(x, y) != b.at(x, y)) return false;
  return true;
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

  // The banner the key brings: the first "Show type" after the key.
  const std::string shown = "(APP:ChannelBanner: Show type ";
  ASSERT_TRUE(remote_key(r, root, kIrChannelUp, console_line(r, "(APP:ActiveApp: key 36)\n"))) << r.out();
  const size_t from = r.out().find("(APP:ActiveApp: key 36)\n");
  std::string out = r.out();
  while (out.find(shown, from) == std::string::npos && r.wait_for(shown, count_of(out, shown) + 1, 60)) out = r.out();
  const size_t at = out.find(shown, from);
  ASSERT_NE(at, std::string::npos) << out;
  const int type = std::atoi(out.c_str() + at + shown.size());
  ASSERT_GE(type, 0) << r.out();
  const std::string after_key = r.out().substr(from);
  if (!active) {
    EXPECT_EQ(type, 132) << "no channel passes the stepping filter: " << said_by_preview;
  } else {
    // The only active channel: CH+ wraps onto 10.1 and tunes it again; the recall channel is 10.1.
    EXPECT_NE(after_key.find("trace: recall major stored 10\n"), std::string::npos) << after_key;
    EXPECT_NE(after_key.find("trace: recall minor stored 1\n"), std::string::npos) << after_key;
    EXPECT_NE(after_key.find("(APP:ActiveApp: channel 10.1 acquired)\n"), std::string::npos) << after_key;
  }
  // What tesseract must read in the banner, and where: the message view at (15, 5)-(132, 35) of the banner (cut
  // at its right edge: "Programme L"), or the number view at (39, 5)-(81, 35) for the channel line.
  const KitBox message{50 + 15, 30 + 5, 50 + 132, 30 + 35}, number{50 + 39, 30 + 5, 50 + 81, 30 + 35};
  const KitBox name{50 + 140, 30 + 5, 50 + 202, 30 + 35};
  struct Expected {
    int type;
    KitBox box;
    const char* word;
  };
  const Expected table[] = {{132, message, "Programme"},
                            {2, message, "Channel"},
                            {130, message, "Channel"},
                            {3, message, "Searching"},
                            {0, number, "10.1"}};
  auto expected = [&](int t) {
    const Expected* want = nullptr;
    for (const Expected& e : table) want = e.type == t ? &e : want;
    return want;
  };
  ASSERT_NE(expected(type), nullptr) << "banner type " << type << " after CH+: " << after_key;
  auto message_blue = banner_message_blue;
  auto number_blue = banner_number_blue;
  // The banner's newest type as the set printed it.
  auto newest = [&] {
    const std::string now = r.out();
    const size_t last = now.rfind(shown);
    return last == std::string::npos || last < at ? type : std::atoi(now.c_str() + last + shown.size());
  };
  // Shots until one, taken while the banner's type stood still, reads that type's text. The key's banner may give
  // way to the next report of the tuned path (10.1 still without a picture: 3, whose message swaps in after 3 s).
  MenuShot shot;
  size_t taken = 0;
  std::string said;
  const Expected* read = nullptr;
  // The banner of a channel with a picture hides after its 3 s: when it has gone unread, CH+ again brings the next.
  const std::string closed = "(APP:ProgramManager: banner closed)\n";
  auto banner_gone = [&] {
    const std::string now = r.out();
    const size_t last_close = now.rfind(closed), last_show = now.rfind(shown);
    return last_close != std::string::npos && last_show != std::string::npos && last_close > last_show;
  };
  for (int tries = 0; tries < 200 && !read; ++tries) {
    if (banner_gone()) {
      ASSERT_TRUE(remote_key(r, root, kIrChannelUp, console_line(r, shown))) << r.out();
    }
    const int before = newest();
    r.signal(SIGUSR1);
    ASSERT_TRUE(r.wait_for("tvapp: screenshot written to " + png + "\n", ++taken)) << r.out();
    if (!shot.load(png) || newest() != before) continue;
    const Expected* want = expected(before);
    ASSERT_NE(want, nullptr) << "banner type " << before << ": " << r.out().substr(at);
    if (shot.count(want->box, want->type == 0 ? number_blue : message_blue) <= 20) continue;
    said = shot.read(want->box.x1, want->box.y1, want->box.x2, want->box.y2, true, "eng", files);
    if (said.find(want->word) != std::string::npos) read = want;
  }
  ASSERT_NE(read, nullptr) << "the key's type " << type << ", read: " << said << "\n" << r.out();
  RecordProperty("banner_text", said);
  RecordProperty("banner_type", read->type);
  const bool line = read->type == 0;
  if (line) {
    // The name's white over the translucent banner over the moving picture (whose bars of any colour may lie behind
    // a letter): the text keyed by its colour against what lies beneath it.
    const std::string channel_name = shot.read_keyed(name, 0xFFFFFF, files);
    EXPECT_NE(channel_name.find("KULX"), std::string::npos) << "the TVCT's short name of 10.1: " << channel_name;
  } else {
    // Round the banner lies the broadcast's picture (cyan and blue bars among its colours, checked below): the
    // message's colour is looked for only in the dark columns beside the picture (canvas x 16 to 75 and 885 on).
    EXPECT_EQ(shot.count({16, 0, 50, 540}, message_blue) + shot.count({50, 0, 75, 30}, message_blue) +
                  shot.count({50, 70, 75, 540}, message_blue) + shot.count({885, 0, 960, 540}, message_blue),
              0)
        << "nothing of it outside the banner";
  }
  // 10.1 plays from the scan's tune on: the video plane round the banner shows the broadcast's picture, below the
  // banner (panel lines 100 on) within the floor of ffmpeg's decode of the frame shown; the panel's columns beside
  // the picture stay dark.
  int frame = -1;
  const double db = running_picture_psnr(r, png, taken, shot, stream,
                                         {kPanelPicture.x1, 100, kPanelPicture.x2, kPanelPicture.y2}, &frame);
  RecordProperty("picture_psnr", std::to_string(db));
  EXPECT_GE(db, kPictureFloorDb) << "ffmpeg's frame " << frame << " (" << said_by_preview << ")";
  EXPECT_EQ(shot.at(40, 520), 0u) << "the dark panel beside the picture";
  // The banner's left end, from (50, 30) of the canvas, lies over those dark columns: the skin's dialog panel composed
  // over them at the background's and the banner's opacities, the panel's own pixel there (6, 7 of the frame) darkened
  // in the same measure in all three channels.
  const uint32_t skin = skin_pixel("widgets/skin/dialog_panel", 6, 7);
  ASSERT_EQ(skin >> 24, 0xFFu);
  const uint32_t panel = shot.at(50 + 6, 30 + 7);
  const double k = static_cast<double>(panel >> 16 & 0xFF) / static_cast<double>(skin >> 16 & 0xFF);
  EXPECT_TRUE(k > 0.1 && k < 1.0 && scaled(panel, skin & 0xFFFFFF, k)) << std::hex << panel << " for " << skin;
  // The speakers play 10.1's sound: host/speakers.wav holds, at 48 kHz, at least three seconds (six half-second
  // windows) of ffmpeg's decode of the stream's AC-3, both channels within 1 LSB: the decoder's input FIFO writes a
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
  for (int looks = 0; looks < 100 && (heard = broadcast_heard(speakers, sound, 1)).matched < 6; ++looks)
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

// The events of the guide stream, as its generator lists them ("start_gps length title" a line).
struct GuideEvent {
  uint32_t start, length;
  std::string title;
};
std::vector<GuideEvent> generator_events(const std::string& script) {
  std::vector<GuideEvent> out;
  FILE* p = popen((std::string(VYR_PYTHON3) + " " + script + " --list").c_str(), "r");
  if (!p) return out;
  char line[256];
  while (std::fgets(line, sizeof line, p)) {
    GuideEvent e{};
    int used = 0;
    if (std::sscanf(line, "%u %u %n", &e.start, &e.length, &used) != 2) continue;
    e.title = line + used;
    while (!e.title.empty() && (e.title.back() == '\n' || e.title.back() == ' ')) e.title.pop_back();
    out.push_back(e);
  }
  pclose(p);
  return out;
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

// "hh:mm" of a GPS second in the set's default time zone (Eastern, UTC-5; the stream's STT says daylight saving is
// off).
std::string eastern_clock(uint32_t gps) {
  const int64_t local = int64_t{gps} + 315964800 - 18 - 5 * 3600;
  char text[8];
  std::snprintf(text, sizeof text, "%02d:%02d", static_cast<int>(local % 86400 / 3600),
                static_cast<int>(local % 3600 / 60));
  return text;
}

// The guide's list on the panel: at (70, 80) of the GUI's canvas, twelve 32-pixel rows from y 98, each row's start
// time from x 8 of the list and its title from x 68.
constexpr int kGuideListX = 70, kGuideFirstRowY = 80 + 18, kGuideRowHeight = 32;
// The guide stream's time (its STT's GPS second): the guide lists every event not over by then.
constexpr uint32_t kGuideStreamTime = 1236854919;

// The events of the guide stream's generator not over at the stream's time, in start order: the guide's.
std::vector<GuideEvent> guide_events_due(const std::vector<GuideEvent>& made) {
  std::vector<GuideEvent> due;
  for (const GuideEvent& e : made) {
    if (e.start + e.length > kGuideStreamTime) due.push_back(e);
  }
  return due;
}

bool guide_light(uint32_t c) { return (c >> 16 & 0xFF) > 180 && (c >> 8 & 0xFF) > 180 && (c & 0xFF) > 180; }

// The guide's picture window (540, 80)-(860, 260) of the canvas, and whether a shot shows its white frame: most of
// the frame's left column white (the picture that takes the panel back after the guide has no such line there).
constexpr KitBox kGuideMicro{540, 80, 860, 260};
bool guide_frame_shown(const MenuShot& s) {
  int white = 0;
  for (int y = kGuideMicro.y1; y < kGuideMicro.y2; ++y) white += s.at(kGuideMicro.x1, y) == 0xFFFFFFu ? 1 : 0;
  return white >= (kGuideMicro.y2 - kGuideMicro.y1) / 2;
}

// The light points of the guide's row i (its title's place).
int guide_row_text(const MenuShot& s, int i) {
  const int y = kGuideFirstRowY + kGuideRowHeight * i;
  return s.count({kGuideListX + 72, y + 4, kGuideListX + 330, y + 28}, guide_light);
}

// GUIDE (0xC2, each taken by the receiver) until the guide opens with `want` events: the events the last opening found,
// -1 when a key or a screenshot failed. The opening's count is the "trace: Guide: events" line after its
// "(APP:EPGDialog: ShowChannel" line: the surf guide's own reads of the next two events print the same line. An
// opening that found fewer than every event is closed (GUIDE again, until the guide's close is traced and the
// screenshot shows its frame no more: the picture beneath may hold light points where the list was) and opened again
// once the middleware has reported a change of the guide (event 22) since it opened, within the tests' wait bound.
int open_guide_with(TvappRun& r, const std::string& root, const std::string& png, MenuShot& shot, size_t& taken,
                    int want) {
  constexpr uint8_t kIrGuide = 0xC2;
  const std::string opened = "(APP:EPGDialog: ShowChannel ", found = "trace: Guide: events ",
                    changed = "tvapp: middleware event 22 ";
  int events = -1;
  size_t changes = 0;
  vyrtest::WallBound bound("the guide opened with every event");
  while (events != want) {
    if (events >= 0) {
      if (!remote_key(r, root, kIrGuide, [&, closed = console_line(r, "(APP:EPGDialog: closed)\n")] {
            return closed() &&
                   shoot_until(r, png, shot, taken, [](const MenuShot& s) { return !guide_frame_shown(s); });
          }))
        return -1;
      if (!r.wait_for(changed, changes + 1) || bound.passed()) return events;
    }
    changes = count_of(r.out(), changed);
    if (!remote_key(r, root, kIrGuide, console_line(r, opened))) return -1;
    std::string out;
    size_t at = std::string::npos;
    if (!vyrtest::wait_until(
            [&] {
              out = r.out();
              at = out.find(found, out.rfind(opened));
              return at != std::string::npos;
            },
            "the opened guide's count of events"))
      return -1;
    events = std::atoi(out.c_str() + at + found.size());
  }
  return events;
}

// The guide's twelve rows as the screenshot shows them: light text in each, each row's start time (the set's zone)
// and title as tesseract reads them the due events', in start order; the thirteenth's place empty.
// The screenshot is kept as `kept` and read from there.
void expect_guide_rows(TvappRun& r, const std::string& png, const std::string& kept, MenuShot& shot, size_t& taken,
                       const std::vector<GuideEvent>& due, const std::string& files) {
  ASSERT_GE(due.size(), 12u);
  ASSERT_TRUE(shoot_until(r, png, shot, taken, [&](const MenuShot& s) {
    for (int i = 0; i < 12; ++i) {
      if (guide_row_text(s, i) < 15) return false;
    }
    return true;
  })) << r.out();
  std::filesystem::copy_file(png, kept, std::filesystem::copy_options::overwrite_existing);
  ASSERT_TRUE(shot.load(kept));
  EXPECT_EQ(shot.count({kGuideListX, kGuideFirstRowY + kGuideRowHeight * 12 + 2, kGuideListX + 330,
                        kGuideFirstRowY + kGuideRowHeight * 12 + 30},
                       guide_light),
            0)
      << "no thirteenth row";
  for (int i = 0; i < 12; ++i) {
    SCOPED_TRACE(due[static_cast<size_t>(i)].title);
    const int y = kGuideFirstRowY + kGuideRowHeight * i;
    // The start time keyed by the rows' text colour (0xEEEEEE, the focused row's white counting whole): the focused
    // row's mark lies behind its text in two colours, which a plain grey reading takes the colon and a 5 from.
    const std::string time = shot.read_keyed(KitBox{kGuideListX + 8, y + 2, kGuideListX + 70, y + 30}, 0xEEEEEE, files);
    const std::string title = shot.read(kGuideListX + 68, y + 2, kGuideListX + 338, y + 30, true, "eng", files);
    EXPECT_NE(time.find(eastern_clock(due[static_cast<size_t>(i)].start)), std::string::npos)
        << "row " << i << ": " << time;
    EXPECT_NE(title.find(due[static_cast<size_t>(i)].title), std::string::npos) << "row " << i << ": " << title;
  }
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

// The parental branch from the main screen through its PIN gate, its keys the factory port's key words (each
// reaches board control whole): MENU, DOWN to "Parental" (menu id 7) and RIGHT into the gate; then `typed`, a first
// PIN twice (a store without a PIN) or the stored PIN once, each digit once the one before shows as its cell's mask
// (each cell checked after its own digit). It ends on the parental page with "Change PIN" focused. The menu has not
// been open before in the run.
void open_parental_page(TvappRun& r, const std::string& port, const std::string& png, MenuShot& shot, size_t& taken,
                        const std::string& typed) {
  ASSERT_TRUE(type_line(port, "m"));
  ASSERT_TRUE(r.wait_for("MenuSystem detected highlight on6\n")) << r.out();
  for (int id : {5, 4, 3, 9, 7}) {
    ASSERT_TRUE(type_line(port, "d"));
    ASSERT_TRUE(r.wait_for("MenuSystem detected highlight on" + std::to_string(id) + "\n")) << r.out();
  }
  ASSERT_TRUE(type_line(port, "r"));
  ASSERT_TRUE(r.wait_for("MenuSystem detected action on7\n")) << r.out();
  // The gate's two entries in the left pane (265, 85): cells of 30 pixels every 40 from x 100 + 20 of the page, the
  // first entry's at y 110 + 20, the second's at 160 + 20; a typed cell shows the mask, black on the cell's grey.
  auto masked = [](const MenuShot& s, int entry, int cell) {
    const int x = 265 + 100 + 20 + 40 * cell, y = 85 + (entry == 0 ? 110 : 160) + 20;
    return s.count({x + 4, y + 4, x + 26, y + 26}, [](uint32_t c) { return c == 0u; }) > 0;
  };
  for (size_t i = 0; i < typed.size(); ++i) {
    SCOPED_TRACE(i);
    ASSERT_TRUE(type_line(port, typed.substr(i, 1)));
    const int entry = static_cast<int>(i / 4), cell = static_cast<int>(i % 4);
    if (i + 1 == typed.size()) break;  // the last digit completes the last entry: the gate goes
    ASSERT_TRUE(shoot_until(r, png, shot, taken, [&](const MenuShot& s) { return masked(s, entry, cell); })) << r.out();
    EXPECT_FALSE(masked(shot, entry, cell + 1)) << "one digit, one cell";
  }
  ASSERT_TRUE(r.wait_for("There are no dynamic ratings.\n")) << "the parental page: " << r.out();
  ASSERT_TRUE(r.wait_for("MenuSystem detected highlight on71\n")) << "\"Change PIN\" focused: " << r.out();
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
  ASSERT_TRUE(shoot_until(r, png, shot, taken, [&](const MenuShot& s) { return locked(s, 2) && locked(s, 5); }))
      << r.out();
  for (int row = 0; row < 6; ++row) {
    EXPECT_EQ(locked(shot, row), row >= 2) << "row " << row << ": " << std::hex << shot.at(665, lock_top(row) + 15);
  }
  EXPECT_EQ(count_of(r.out(), "UsMovieRating->TMW_GetUsMovieRating Get 1\n"), 4u) << "the levels read back" << r.out();
  const std::string caption =
      shot.read(560 + 80 + 45, lock_top(2) - 5, 560 + 199 + 20, lock_top(2) + 35, true, "eng", files);
  EXPECT_NE(caption.find("PG-13"), std::string::npos) << caption;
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
  // A focused row, the list's and the choice pages' alike, shows the sub-menu frame over its bounds: the probes
  // compare the shot with the skin's own pixels where the frame lies, beside the row's two ends.
  const SkinImage frame = skin_image("widgets/skin/submenu_frame");
  ASSERT_GT(frame.w, 0) << "the sub-menu frame's bitmap";
  auto page_row = [](int top, int k) { return KitBox{560 + 15, 85 + top + 30 * k, 560 + 265, 85 + top + 30 + 30 * k}; };
  auto framed = [&](const MenuShot& s, const KitBox& b, int x, int y) { return shows_frame(s, frame, b, x, y); };
  auto page_row_focused = [&](const MenuShot& s, int top, int k) {
    const KitBox b = page_row(top, k);
    return framed(s, b, b.x1 + 3, b.y1 + 15) && framed(s, b, b.x2 - 3, b.y1 + 15);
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
  ASSERT_TRUE(shoot_until(r, png, shot, taken, [&](const MenuShot& s) {
    const KitBox b = list_row(0), last = list_row(4);
    return framed(s, b, b.x1 + 3, b.y1 + 15) && !framed(s, last, last.x1 + 3, last.y1 + 15);
  })) << r.out();
  const std::string title = shot.read(560, 85 + 17, 850, 85 + 43, true, "eng", files);
  EXPECT_NE(title.find("Closed Caption"), std::string::npos) << title;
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

// The channel menu's manual scan page on the running set, driven by the
// remote: RF channel 2 typed, DOWN to Seek, OK scans it on the antenna
// (the test stream as 8-VSB at 57 MHz). While the scan runs Seek's caption
// is grey; its result fills the page's found list with the stream's
// virtual channels as dvbinfo reads its TVCT, whose short names tesseract
// reads on the list's rows, and Seek's caption is no longer grey. The page
// stands at (560, 85) of the canvas, its list at (70, 60) of the page, the
// rows 36 apart from (19, 29) of the list: number (8, 5)-(65, 28), name
// (62, 5)-(124, 28) of a row.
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
  // The entry focused again before the digit: the GUI keeps only the newest key still pending.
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
  ASSERT_TRUE(shoot_until(r, png, shot, taken, [&](const MenuShot& s) {
    for (int k = 0; k < 4; ++k)
      if (s.count(name_box(k), light) <= 10) return false;
    return s.count(seek, grey) == 0;
  })) << r.out();
  EXPECT_EQ(shot.count(name_box(4), light), 0) << "four rows only";
  EXPECT_EQ(shot.count(seek, grey), 0) << "Seek no longer grey";
  const char* names[] = {"KULX", "TelXito", "LightTV", "Quest"};
  for (int k = 0; k < 4; ++k) {
    SCOPED_TRACE(oracle[static_cast<size_t>(k)]);
    const KitBox n = name_box(k), m = number_box(k);
    const std::string name = shot.read(n.x1, n.y1, n.x2 + 40, n.y2, true, "eng", files);
    EXPECT_NE(name.find(names[k]), std::string::npos) << "row " << k << ": " << name;
    const std::string number = shot.read(m.x1, m.y1, m.x2, m.y2, true, "eng", files);
    EXPECT_NE(number.find(oracle[static_cast<size_t>(k)]), std::string::npos) << "row " << k << ": " << number;
  }
  ASSERT_TRUE(type_line(root + "/host/ttyS2", "power"));
  EXPECT_EQ(r.wait_exit(), 0) << r.out();
}

// Captions on the antenna's caption variant: the caption generator rewrites the test stream's video in place (each
// picture's user data gains a CEA-708 caption of service 1, window 0 defined and written again in place every 15
// pictures; PSIP, PAT/PMT, audio and PIDs as they were), which zvbi-atsc-cc reads. The running set scans it from the
// remote as the antenna's stream, plays 10.1, and the remote's CAPTION key opens the caption pop-up on "off";
// CAPTION again applies the next mode at once, captions on (no third key: the GUI keeps only the newest key waiting,
// and an ENTER that overtook it would apply the focused "off"). The caption decoder takes the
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

// ---- The panel's desktop window (tvapp --window) on a virtual X display ------------------------

// An environment variable set (or unset, for a null value) while the guard lives.
class ScopedEnv {
 public:
  ScopedEnv(const char* name, const char* value) : name_(name) {
    if (const char* old = std::getenv(name)) {
      had_ = true;
      old_ = old;
    }
    if (value) {
      setenv(name, value, 1);
    } else {
      unsetenv(name);
    }
  }
  ~ScopedEnv() {
    if (had_) {
      setenv(name_.c_str(), old_.c_str(), 1);
    } else {
      unsetenv(name_.c_str());
    }
  }

 private:
  std::string name_, old_;
  bool had_ = false;
};

// A virtual X display of its own (Xvfb, 1920 x 1080 at 24 bits): the server
// picks a free display number and writes it on a pipe once it takes clients.
class VirtualDisplay {
 public:
  explicit VirtualDisplay(const std::string& log) {
    int p[2];
    if (pipe(p) != 0) return;
    pid_ = fork();
    if (pid_ == 0) {
      ::close(p[0]);
      const int in = ::open("/dev/null", O_RDONLY);
      const int out = ::open(log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
      dup2(in, 0);
      dup2(out, 1);
      dup2(out, 2);
      const std::string fd = std::to_string(p[1]);
      execlp("Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-screen", "0", "1920x1080x24", "-nolisten", "tcp",
             static_cast<char*>(nullptr));
      _exit(127);
    }
    ::close(p[1]);
    std::string number;
    bool ended = false;
    vyrtest::wait_until(
        [&] {
          pollfd w{p[0], POLLIN, 0};
          if (pid_ <= 0 || poll(&w, 1, 100) != 1) return pid_ <= 0;
          char c[16];
          const ssize_t n = ::read(p[0], c, sizeof c);
          if (n <= 0) ended = true;
          if (n > 0) number.append(c, static_cast<size_t>(n));
          return ended || number.find('\n') != std::string::npos;
        },
        "the virtual display's number");
    ::close(p[0]);
    if (number.find('\n') != std::string::npos) name_ = ":" + number.substr(0, number.find('\n'));
  }
  ~VirtualDisplay() {
    if (pid_ > 0) {
      kill(pid_, SIGTERM);
      waitpid(pid_, nullptr, 0);
    }
  }
  // ":N", or empty when the server did not start.
  const std::string& name() const { return name_; }

 private:
  pid_t pid_ = -1;
  std::string name_;
};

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
  std::string id;
  for (int tries = 0; tries < 50 && id.empty(); ++tries) {
    std::istringstream found(command_output(x + "xdotool search --name '^Vyr TV$'"));
    found >> id;
  }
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

// ---- The viewer's evening on the USB and factory side (tests of this block run the set from outside only) ----

// A step's screenshot, copied as NAME.png into the folder VYR_SHOTS_DIR names when it is set, so that a run leaves
// the pictures of its steps for a person to look through.
void keep_shot(const std::string& png, const std::string& name) { keep_file(png, name + ".png"); }

// A 40 MiB FAT32 stick of three photos and a song, made in `dir`: copies of the tree's JPEG data, each given an Exif
// thumbnail of itself (the imaging engine draws a grid cell from the photo's Exif thumbnail), b_turned.jpg marked by
// exiftool with orientation 6 (turned a quarter clockwise to stand upright), and eight seconds of a sox sweep encoded
// by lame as song.mp3. The failing step's output in `log`.
bool usb_stick(const std::string& dir, std::string* image, std::string* log) {
  std::filesystem::create_directories(dir + "/tree");
  const std::string jpeg = std::string(VYR_DATA_DIR) + "/jpeg/", cd = "cd '" + dir + "' && ";
  const std::vector<std::string> steps = {
      "cp '" + jpeg + "testorig.jpg' tree/a_plain.jpg",
      "exiftool -q -q -n -Orientation=6 -o tree/b_turned.jpg '" + jpeg + "Landscape_0.jpg'",
      "cp '" + jpeg + "restarts.jpg' tree/c_plain.jpg",
      "for f in tree/*.jpg; do convert \"$f\" -thumbnail 160x120 ppm:- | cjpeg -quality 95 -baseline -outfile thumb.jpg"
      " && exiftool -q -q -overwrite_original '-ThumbnailImage<=thumb.jpg' \"$f\" || exit 1; done",
      "sox -R -q -n -r 44100 -c 2 -b 16 sweep.wav synth 8 sine 300-3000 gain -12",
      "lame --quiet -t -b 128 sweep.wav tree/song.mp3"};
  for (const std::string& step : steps) {
    if (!disktest::run(cd + step, log)) return false;
  }
  *image = dir + "/stick.img";
  return disktest::fat32_stick(*image, dir + "/tree", 40, log);
}

// mpg123's decode of an MP3 file: 16-bit stereo, interleaved.
std::vector<int16_t> mpg123_decode(const std::string& file) {
  std::vector<int16_t> pcm;
  if (FILE* p = popen(("mpg123 -q -s '" + file + "' 2>/dev/null").c_str(), "r")) {
    int16_t buffer[4096];
    size_t n;
    while ((n = std::fread(buffer, sizeof buffer[0], 4096, p)) > 0) pcm.insert(pcm.end(), buffer, buffer + n);
    pclose(p);
  }
  return pcm;
}

// What a WAVE file of the speakers holds of a song's decode: where the song starts in it, and over the first three
// seconds of the song's sound the least-squares gain from the decode to what was heard and the largest difference of
// a heard sample from the scaled decode's (enough: the file holds those three seconds).
struct SongHeard {
  uint32_t rate = 0;
  long offset = 0;
  double gain = 0;
  int max_difference = 0;
  size_t frames = 0;
  bool enough = false;
};

SongHeard song_heard(const std::string& wav, const std::vector<int16_t>& decoded) {
  SongHeard h;
  const std::string bytes = slurp(wav);
  if (bytes.size() <= 44 || bytes.compare(0, 4, "RIFF") != 0) return h;
  std::memcpy(&h.rate, bytes.data() + 24, 4);
  std::vector<int16_t> heard((bytes.size() - 44) / 4 * 2);
  std::memcpy(heard.data(), bytes.data() + 44, heard.size() * 2);
  const long n_heard = static_cast<long>(heard.size() / 2), n_song = static_cast<long>(decoded.size() / 2);
  auto first_loud = [](const std::vector<int16_t>& pcm, int level) {
    for (size_t i = 0; i < pcm.size(); ++i) {
      if (std::abs(pcm[i]) > level) return static_cast<long>(i / 2);
    }
    return -1L;
  };
  const long song_at = first_loud(decoded, 1000), heard_at = first_loud(heard, 500);
  constexpr long kWindow = 8192, kSearch = 3000;
  if (song_at < 0 || heard_at < 0 || song_at + 1000 + kWindow > n_song) return h;
  if (n_heard - heard_at < 3 * 44100 + kSearch) return h;  // not three seconds of sound yet
  // The offset whose least-squares fit leaves the least error over a window of the song's left channel.
  auto fit = [&](long offset, long from, long to, double* error) {
    double num = 0, den = 0;
    for (long k = from; k < to; ++k) {
      num += static_cast<double>(heard[2 * (k + offset)]) * decoded[2 * k];
      den += static_cast<double>(decoded[2 * k]) * decoded[2 * k];
    }
    const double g = den > 0 ? num / den : 0;
    if (error) {
      *error = 0;
      for (long k = from; k < to; ++k) {
        const double d = heard[2 * (k + offset)] - g * decoded[2 * k];
        *error += d * d;
      }
    }
    return g;
  };
  double best = -1;
  const long from = song_at + 1000;
  for (long offset = heard_at - song_at - kSearch; offset <= heard_at - song_at + kSearch; ++offset) {
    if (from + offset < 0 || from + kWindow + offset > n_heard) continue;
    double error = 0;
    fit(offset, from, from + kWindow, &error);
    if (best < 0 || error < best) best = error, h.offset = offset;
  }
  if (best < 0) return h;
  // The first three seconds of the song's sound (a real-time output starved later on would play silence).
  const long begin = song_at, end = song_at + 3 * 44100;
  h.enough = end <= n_song && begin + h.offset >= 0 && end + h.offset <= n_heard;
  if (!h.enough) return h;
  h.frames = static_cast<size_t>(end - begin);
  double num = 0, den = 0;
  for (long k = 2 * begin; k < 2 * end; ++k) {
    num += static_cast<double>(heard[k + 2 * h.offset]) * decoded[k];
    den += static_cast<double>(decoded[k]) * decoded[k];
  }
  h.gain = den > 0 ? num / den : 0;
  for (long k = 2 * begin; k < 2 * end; ++k) {
    const int d = std::abs(heard[k + 2 * h.offset] - static_cast<int>(std::lround(h.gain * decoded[k])));
    h.max_difference = std::max(h.max_difference, d);
  }
  return h;
}

// The panel's colour (0xRRGGBB) of a JPEG sample of full-range YCbCr (JFIF) of the colour `rgb` its decoder gives, as
// the screen's studio-range conversion of the video plane shows it (as the browser's real-medium tests reckon it).
uint32_t panel_colour_of_jpeg(uint32_t rgb) {
  const double r = (rgb >> 16) & 0xFF, g = (rgb >> 8) & 0xFF, b = rgb & 0xFF;
  const double y = 0.299 * r + 0.587 * g + 0.114 * b;
  const double u = -0.168736 * r - 0.331264 * g + 0.5 * b, v = 0.5 * r - 0.418688 * g - 0.081312 * b;
  const double l = 1.164383 * (y - 16);
  auto clamp8 = [](double c) { return static_cast<uint32_t>(c < 0 ? 0 : c > 255 ? 255 : static_cast<int>(c + 0.5)); };
  return clamp8(l + 1.596027 * v) << 16 | clamp8(l - 0.391762 * u - 0.812968 * v) << 8 | clamp8(l + 2.017232 * u);
}

// The smallest panel rectangle holding every lit pixel (channels summing above 3 x 24) of `within`: where a picture
// shows on the dark video plane; empty (x2 <= x1) when nothing is lit.
PanelBox lit_box(const MenuShot& shot, const PanelBox& within) {
  PanelBox b{within.x2, within.y2, within.x1, within.y1};
  for (int y = within.y1; y < within.y2; ++y) {
    for (int x = within.x1; x < within.x2; ++x) {
      const unsigned char* c = &shot.pixels()[(static_cast<size_t>(y) * 1280u + static_cast<size_t>(x)) * 3u];
      if (c[0] + c[1] + c[2] > 3 * 24) {
        b.x1 = std::min(b.x1, x), b.y1 = std::min(b.y1, y), b.x2 = std::max(b.x2, x + 1), b.y2 = std::max(b.y2, y + 1);
      }
    }
  }
  return b;
}

// The PSNR (dB) of the shot's rectangle `shown` against the picture the shell command `reference` writes (any format
// ImageMagick reads) scaled by ImageMagick to the rectangle, each sample through the screen's conversion of a JPEG's
// full-range YCbCr, the rectangle's outermost `inset` pixels left out (the screen's linear scaling blends a small
// picture's edge with the black round it); 0 when the rectangle is empty or the reference cannot be made.
double jpeg_psnr(const MenuShot& shot, const PanelBox& shown, const std::string& reference, int inset = 0) {
  const int w = shown.x2 - shown.x1, h = shown.y2 - shown.y1;
  if (w <= 2 * inset || h <= 2 * inset || shot.pixels().size() != 1280u * 720u * 3u) return 0;
  FILE* p = popen(("(" + reference + ") | convert - -resize " + std::to_string(w) + "x" + std::to_string(h) +
                   "! -depth 8 rgb:- 2>/dev/null")
                      .c_str(),
                  "r");
  if (!p) return 0;
  std::vector<unsigned char> ref(static_cast<size_t>(w) * static_cast<size_t>(h) * 3u);
  const size_t got = std::fread(ref.data(), 1, ref.size(), p);
  pclose(p);
  if (got != ref.size()) return 0;
  double squares = 0;
  for (int y = inset; y < h - inset; ++y) {
    for (int x = inset; x < w - inset; ++x) {
      const unsigned char* r = &ref[(static_cast<size_t>(y) * static_cast<size_t>(w) + static_cast<size_t>(x)) * 3u];
      const uint32_t want = panel_colour_of_jpeg(static_cast<uint32_t>(r[0] << 16 | r[1] << 8 | r[2]));
      const unsigned char* s =
          &shot.pixels()[(static_cast<size_t>(shown.y1 + y) * 1280u + static_cast<size_t>(shown.x1 + x)) * 3u];
      for (int c = 0; c < 3; ++c) {
        const double d = static_cast<double>(want >> (16 - 8 * c) & 0xFF) - static_cast<double>(s[c]);
        squares += d * d;
      }
    }
  }
  const double mse = squares / (3.0 * (w - 2 * inset) * (h - 2 * inset));
  return mse > 0 ? 10.0 * std::log10(255.0 * 255.0 / mse) : 99.0;
}

constexpr uint8_t kIrUp = 0x98, kIrRight = 0xF8, kIrEnter = 0x78, kIrPlay = 0x8A, kIrStop = 0xCA, kIrMusic = 0xA0;
// The floor of a grid cell's picture against djpeg's decode of its Exif thumbnail scaled to the lit rectangle (dB).
// Measured on the set: 33.1 (a_plain), 23.5 (b_turned), 40.6 (c_plain, a smooth gradient); the turned thumbnail loses
// most by its decode at 5/8 keeping whole pixel pairs, 66 of its 67 columns (against djpeg -scale 5/8 turned with its
// first column dropped its luma reaches 30.0 dB), the rest by the two scalings (the decode's and the screen's linear
// one). Wrong pictures fall far below: b_turned's cell against its thumbnail not turned 7.2, turned the other way 6.9,
// against a_plain's thumbnail 7.1, two columns off 15.5.
constexpr double kThumbnailFloorDb = 20.0;

// The stick plugged at start into a set whose setup is done, driven by the remote alone. Board control mounts it and
// the scan's dialog opens, "Close" focused; it counts the stick's files, photos and songs and shows its "Photos" and
// "Music" buttons (the panel shows a change a composed frame after the dialog's trace, so the counts are waited for).
// UP, UP and OK choose "Photos", which opens the browser on the photos: its grid shows the three photos' cells, the
// first focused, each cell's Exif thumbnail drawn by the media agent without an error, and
// the help line names the focused photo. RIGHT focuses the turned photo and PLAY shows it full screen (the viewer's
// render done) in a slide show that repeats, so it runs until STOP goes back to the grid; MUSIC shows the song in the
// music list and OK plays it on the speakers. The photos' pixels are on the panel: each cell's thumbnail (the turned
// photo's turned too) and the full-screen photo upright as its Exif orientation says, each against djpeg's decode.
TEST_F(Tvapp, AUsbStickIsScannedBrowsedShownFullScreenAndItsSongPlayed) {
  const std::string root = dir_ + "/board", files = scratch("run");
  std::string image, log;
  ASSERT_TRUE(usb_stick(dir_ + "/stick", &image, &log)) << log;
  ASSERT_EQ(powered_off_run("--board-root " + root, files, root).status, 0);
  {
    std::ofstream(root + "/mnt/nvram/APP_NVRAM.dat", std::ios::binary | std::ios::trunc)
        << "[SetupStep]=<9>\n[Language]=<1>\n[SlideshowShuffle]=<false>\n[SlideshowRepeat]=<true>\n";
  }
  const std::string png = files + "/usb.png";
  TvappRun r("--board-root " + root + " --usb " + image + " --screenshot " + png, files);
  ASSERT_TRUE(r.up()) << r.out();
  EXPECT_NE(r.out().find("tvapp: USB disk " + image + " plugged as SCSI host 0: /dev/sda\n"), std::string::npos);
  ASSERT_TRUE(r.wait_for("@$ BCM:MSD: /dev/sda1 is mounted sucessfully with file system type vfat on /mnt/sda1"))
      << r.out();
  ASSERT_TRUE(r.wait_for("(APP:ActiveApp: medium inserted)\n")) << r.out();
  ASSERT_TRUE(r.wait_for("trace: media scan status: scan done\n")) << r.out();
  MenuShot shot;
  size_t taken = 0;
  // The scan's dialog centred, its "Close" button focused at (505, 365)-(675, 415).
  ASSERT_TRUE(shoot_until(r, png, shot, taken, [](const MenuShot& s) { return focus_ring_at(s, 507, 368); }))
      << std::hex << shot.at(507, 368) << "\n"
      << r.out();
  keep_shot(png, "usb-1-scan-dialog");
  // The scan's counts at (270, 150)-(450, 270), one line each, and its "Photos" button at (510, 190)-(670, 230).
  std::string counts;
  const bool counted = shoot_until(r, png, shot, taken, [&](const MenuShot& s) {
    counts = s.read(270, 197, 450, 223, true, "eng", files);
    return counts.find("3 photos") != std::string::npos;
  });
  keep_shot(png, "usb-2-scanned");
  ASSERT_TRUE(counted) << counts << "\n" << r.out();
  counts = shot.read(270, 147, 450, 173, true, "eng", files);
  EXPECT_NE(counts.find("4 files scanned"), std::string::npos) << counts;
  counts = shot.read(270, 247, 450, 273, true, "eng", files);
  EXPECT_NE(counts.find("1 songs"), std::string::npos) << counts;
  const std::string photos_button = shot.read(510, 190, 670, 230, true, "eng", files);
  EXPECT_NE(photos_button.find("Photos"), std::string::npos) << photos_button;
  // UP focuses "Music" at (510, 240)-(670, 280), UP again "Photos"; OK makes the photos the main window's source,
  // which opens the browser.
  ASSERT_TRUE(remote_key(
      r, root, kIrUp,
      [&] { return shoot_until(r, png, shot, taken, [](const MenuShot& s) { return focus_ring_at(s, 507, 238); }); }))
      << std::hex << shot.at(507, 238) << "\n"
      << r.out();
  ASSERT_TRUE(remote_key(
      r, root, kIrUp,
      [&] { return shoot_until(r, png, shot, taken, [](const MenuShot& s) { return focus_ring_at(s, 507, 188); }); }))
      << std::hex << shot.at(507, 188) << "\n"
      << r.out();
  keep_shot(png, "usb-2b-photos-focused");
  const size_t chosen = r.out().size();
  ASSERT_TRUE(remote_key(r, root, kIrEnter, console_line(r, "trace: media scan status: source type 7 chosen\n")))
      << r.out();
  ASSERT_TRUE(r.wait_for("(APP:ActiveApp: media browser in mode 1)\n")) << r.out();
  // The grid's first cell focused at (405, 31)-(521, 147); the help line "1 of 3 - DATE -" over "/a_plain.jpg".
  ASSERT_TRUE(shoot_until(r, png, shot, taken, [](const MenuShot& s) { return focus_ring_at(s, 409, 35); }))
      << std::hex << shot.at(409, 35) << "\n"
      << r.out();
  keep_shot(png, "usb-3-browser");
  EXPECT_NE(shot.read(20, 383, 215, 405, true, "eng", files).find("1 of 3"), std::string::npos);
  EXPECT_NE(shot.read(20, 403, 200, 426, true, "eng", files).find("a_plain.jpg"), std::string::npos);
  std::string browsed = r.out().substr(chosen);
  EXPECT_EQ(browsed.find("returned error code"), std::string::npos) << "every cell's thumbnail drawn: " << browsed;
  // A cell whose thumbnail the media agent drew is open onto the video plane: no cell shows the no-thumbnail
  // picture (80 x 80, centred in the cell; a photo without an Exif thumbnail gets it): not its plate, its mountain
  // and its sun, each at its place.
  const int probes[][2] = {{8, 40}, {40, 55}, {56, 22}};
  for (int cell = 0; cell < 3; ++cell) {
    int alike = 0;
    for (const auto& [x, y] : probes) {
      const uint32_t skin = skin_pixel("multimedia/skin/no_thumbnail_small", x, y);
      ASSERT_EQ(skin >> 24, 0xFFu) << "an opaque pixel of the picture at " << x << ", " << y;
      alike += near(shot.at(423 + 136 * cell + x, 49 + y), skin & 0xFFFFFF, 6) ? 1 : 0;
    }
    EXPECT_LT(alike, 3) << "cell " << cell << " shows the no-thumbnail picture";
  }
  // Each cell not focused shows its photo's Exif thumbnail (turned as the photo's orientation says), centred in the
  // cell and scaled to fit it: the lit rectangle of the cell's frame (canvas (405 + 136 k, 31)-(521 + 136 k, 147))
  // against djpeg's decode of the thumbnail scaled to that rectangle. The focused cell's frame covers the picture's
  // sides, so cell 0 is measured once RIGHT has moved the focus on.
  const std::string tree = dir_ + "/stick/tree/";
  const std::array<std::string, 3> names = {"a_plain.jpg", "b_turned.jpg", "c_plain.jpg"};
  auto thumbnail_psnr = [&](const MenuShot& s, int cell, PanelBox* shown) {
    *shown = lit_box(s, {(405 + 136 * cell) * 4 / 3, 31 * 4 / 3, (522 + 136 * cell) * 4 / 3, 148 * 4 / 3});
    return jpeg_psnr(s, *shown,
                     "exiftool -b -ThumbnailImage '" + tree + names[cell] + "' | djpeg -dct int -ppm" +
                         (cell == 1 ? " | convert - -rotate 90 ppm:-" : ""),
                     1);
  };
  // The thumbnails' shapes (width over height, turned): testorig's 227 x 149 and restarts' 33 x 33 made 160 x 105 and
  // 120 x 120 by ImageMagick, Landscape_0's 1800 x 1200 made 160 x 107 and turned to stand.
  const std::array<double, 3> shapes = {160.0 / 105, 107.0 / 160, 1.0};
  auto expect_thumbnail = [&](const MenuShot& s, int cell) {
    PanelBox b{};
    const double db = thumbnail_psnr(s, cell, &b);
    const double shape = static_cast<double>(b.x2 - b.x1) / std::max(1, b.y2 - b.y1);
    EXPECT_NEAR(shape, shapes[cell], 0.03 * shapes[cell])
        << names[cell] << " shown " << b.x2 - b.x1 << " x " << b.y2 - b.y1;
    std::printf("cell %d %s: %.2f dB in (%d,%d)-(%d,%d)\n", cell, names[cell].c_str(), db, b.x1, b.y1, b.x2, b.y2);
    EXPECT_GE(db, kThumbnailFloorDb) << names[cell] << " in (" << b.x1 << "," << b.y1 << ")-(" << b.x2 << "," << b.y2
                                     << ")";
    RecordProperty("thumbnail_" + std::to_string(cell) + "_centi_db", static_cast<int>(db * 100));
  };
  expect_thumbnail(shot, 1);
  expect_thumbnail(shot, 2);

  // RIGHT: the turned photo; PLAY shows it full screen.
  ASSERT_TRUE(remote_key(
      r, root, kIrRight,
      [&] { return shoot_until(r, png, shot, taken, [](const MenuShot& s) { return focus_ring_at(s, 545, 35); }); }))
      << std::hex << shot.at(545, 35) << "\n"
      << r.out();
  EXPECT_NE(shot.read(20, 403, 200, 426, true, "eng", files).find("b_turned.jpg"), std::string::npos);
  expect_thumbnail(shot, 0);
  const size_t played = r.out().size();
  const std::string rendered = "trace: full-screen viewer: photo rendered ",
                    render_call = "Calling TMW_RenderPhoto for photo ";
  ASSERT_TRUE(remote_key(r, root, kIrPlay, console_line(r, rendered))) << r.out();
  const std::string viewed = r.out().substr(played);
  EXPECT_NE(viewed.find(render_call), std::string::npos) << viewed;
  EXPECT_NE(viewed.find("tvapp: middleware event 43 (8 bytes)\n"), std::string::npos) << "rendered without error";
  // The slide show moves on 2 s after a photo is rendered, and repeats: a shot shows the photo PLAY rendered when it
  // was asked for after that photo's render (the trace) and written before the show's next render began (the shots
  // and the renders print on one console). The viewer's GUI is transparent: the browser's panels are gone from the
  // panel. The shot is measured once STOP has closed the viewer.
  const size_t id_at = viewed.find(rendered) + rendered.size();
  const std::string photo_line = rendered + viewed.substr(id_at, viewed.find('\n', id_at) - id_at) + "\n";
  const std::string written = "tvapp: screenshot written to " + png + "\n";
  size_t shown_at = std::string::npos;
  const bool full_screen = vyrtest::wait_until(
      [&] {
        const std::string before = r.out();
        const size_t done = before.rfind(photo_line);
        if (done == std::string::npos || done < played || before.find(render_call, done) != std::string::npos)
          return false;  // the show is on another photo: it comes back to this one
        r.signal(SIGUSR1);
        if (!r.wait_for(written, ++taken) || !shot.load(png)) return false;
        const std::string after = r.out();
        const size_t next = after.find(render_call, done), at = after.rfind(written);
        shown_at = at;
        return at > done && (next == std::string::npos || next > at) && !near(shot.at(15, 450), 0x3D3D3D, 2);
      },
      "a full-screen shot of the photo PLAY rendered", [&] { return std::to_string(taken) + " shots taken"; });
  ASSERT_TRUE(full_screen) << r.out();
  keep_shot(png, "usb-4-full-screen");
  ASSERT_TRUE(remote_key(r, root, kIrStop, console_line(r, "trace: media viewer closed\n"))) << r.out();
  EXPECT_EQ(count_of(r.out().substr(shown_at), "trace: full-screen viewer: the slide show is over"), 0u)
      << "STOP closed the viewer, not the show's end";
  {
    // The photo upright as its orientation 6 says (the stored 1800 x 1200 picture turned a quarter clockwise), fitted
    // to the panel and centred: 480 x 720 at (400, 0). Against djpeg's decode turned by ImageMagick and scaled to it.
    const PanelBox upright{400, 0, 880, 720};
    const double db =
        jpeg_psnr(shot, upright, "djpeg -dct int -ppm '" + tree + "b_turned.jpg' | convert - -rotate 90 ppm:-");
    // The whole panel: only the photo is lit, the panel beside it dark (the bound master overlay OV1, which has no
    // display, shows nothing however its scaler runs).
    const PanelBox lit = lit_box(shot, {0, 0, 1280, 720});
    std::printf("full screen: %.2f dB; lit (%d,%d)-(%d,%d)\n", db, lit.x1, lit.y1, lit.x2, lit.y2);
    EXPECT_GE(db, 30.0);
    EXPECT_LE(std::abs(lit.x1 - upright.x1) + std::abs(lit.x2 - upright.x2), 2) << lit.x1 << ".." << lit.x2;
    EXPECT_EQ(lit.y2 - lit.y1, 720);
    RecordProperty("full_screen_centi_db", static_cast<int>(db * 100));
  }

  // MUSIC: the music list, its one song focused; OK plays it and the player's strip names it.
  ASSERT_TRUE(remote_key(r, root, kIrMusic, console_line(r, "(APP:ActiveApp: media browser in mode 2)\n"))) << r.out();
  std::string help;
  ASSERT_TRUE(shoot_until(r, png, shot, taken, [&](const MenuShot& s) {
    help = s.read(20, 375, 215, 396, true, "eng", files);
    return help.find("1 of 1") != std::string::npos;
  })) << help;
  EXPECT_NE(help.find("song"), std::string::npos) << help;
  keep_shot(png, "usb-5-music-list");
  ASSERT_TRUE(remote_key(r, root, kIrEnter, console_line(r, "trace: music play the chosen song "))) << r.out();
  std::string title;
  ASSERT_TRUE(shoot_until(r, png, shot, taken, [&](const MenuShot& s) {
    title = s.read(245, 35, 400, 62, true, "eng", files);
    return title.find("song") != std::string::npos;
  })) << title;
  keep_shot(png, "usb-6-playing");
  // What the speakers played (host/speakers.wav, 44.1 kHz from the song's rate on) is mpg123's decode of the song
  // times the path's gain, mixer 1's stream pair as the volume sets it: the first three seconds of its sound, every
  // sample within 2 of the scaled decode (1 for the decoders' rounding, 1 for the mixer's).
  const std::string speakers = root + "/host/speakers.wav";
  const std::vector<int16_t> decoded = mpg123_decode(dir_ + "/stick/tree/song.mp3");
  ASSERT_GT(decoded.size(), 2u * 44100 * 7) << "eight seconds";
  SongHeard heard;
  vyrtest::wait_until(
      [&] {
        if ((heard = song_heard(speakers, decoded)).enough) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(200));  // the next look, not a wait for it
        return false;
      },
      "three seconds of the song on the speakers");
  ASSERT_TRUE(heard.enough) << heard.frames << " frames of the song after " << heard.offset << " in " << speakers;
  EXPECT_EQ(heard.rate, 44100u);
  EXPECT_GT(heard.gain, 0.5);
  EXPECT_LE(heard.gain, 1.0);
  EXPECT_LE(heard.max_difference, 2) << "gain " << heard.gain << " over " << heard.frames << " frames";
  RecordProperty("speakers_gain_millionths", static_cast<int>(heard.gain * 1e6));
  RecordProperty("speakers_max_difference", heard.max_difference);
  r.signal(SIGTERM);
  EXPECT_EQ(r.wait_exit(), 255);
}

// The power-off while the music player plays a song: the GUI thread stops before anything of the program is
// destroyed, and the run ends 0 through board control's destructor with nothing read after its end (under the
// sanitizers, a read of a destroyed object ends the run with 1).
TEST_F(Tvapp, AUsbStickSongPlayingWhenThePowerGoesOffEndsTheRunCleanly) {
  const std::string root = dir_ + "/board", files = scratch("run");
  std::string image, log;
  ASSERT_TRUE(usb_stick(dir_ + "/stick", &image, &log)) << log;
  ASSERT_EQ(powered_off_run("--board-root " + root, files, root).status, 0);
  {
    std::ofstream(root + "/mnt/nvram/APP_NVRAM.dat", std::ios::binary | std::ios::trunc)
        << "[SetupStep]=<9>\n[Language]=<1>\n";
  }
  const std::string png = files + "/music.png";
  TvappRun r("--board-root " + root + " --usb " + image + " --screenshot " + png, files);
  ASSERT_TRUE(r.up()) << r.out();
  ASSERT_TRUE(r.wait_for("trace: media scan status: scan done\n")) << r.out();
  // The scan's dialog, "Close" focused; UP focuses "Music" and OK opens the music list, whose one song OK plays.
  MenuShot shot;
  size_t taken = 0;
  ASSERT_TRUE(shoot_until(r, png, shot, taken, [](const MenuShot& s) { return focus_ring_at(s, 507, 368); }))
      << r.out();
  ASSERT_TRUE(remote_key(r, root, kIrUp, [&] {
    return shoot_until(r, png, shot, taken, [](const MenuShot& s) { return focus_ring_at(s, 507, 238); });
  })) << r.out();
  ASSERT_TRUE(remote_key(r, root, kIrEnter, console_line(r, "(APP:ActiveApp: media browser in mode 2)\n"))) << r.out();
  std::string help;
  ASSERT_TRUE(shoot_until(r, png, shot, taken, [&](const MenuShot& s) {
    help = s.read(20, 375, 215, 396, true, "eng", files);
    return help.find("1 of 1") != std::string::npos;
  })) << help;
  ASSERT_TRUE(remote_key(r, root, kIrEnter, console_line(r, "trace: music play the chosen song "))) << r.out();
  ASSERT_TRUE(type_line(root + "/host/ttyS2", "power"));
  EXPECT_EQ(r.wait_exit(), 0) << r.err();
  EXPECT_NE(r.out().find("@$ BCM:#### Destructor #### $@\n"), std::string::npos) << r.out();
  EXPECT_EQ(r.err().find("Sanitizer"), std::string::npos) << r.err();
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
  // The page's frame and focus can reach the panel before its labels, and
  // the labels one after the other: a shot counts once the serial number's
  // label, the reset row and the next button are drawn too.
  std::string serial, reset, next;
  ASSERT_TRUE(shoot_until(r, png, shot, taken,
                          [&](const MenuShot& s) {
                            if (!exit_focused(s)) return false;
                            serial = s.read(382, 170, 548, 193, true, "eng", files);
                            reset = s.read(405, 206, 525, 231, true, "eng", files);
                            next = s.read(470, 465, 570, 495, true, "eng", files);
                            return serial.find("S/N") != std::string::npos &&
                                   reset.find("Reset All") != std::string::npos &&
                                   next.find("Next") != std::string::npos;
                          }))
      << std::hex << shot.at(360, 470) << " " << serial << " | " << reset << " | " << next << "\n"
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
  // Screenshots until tesseract reads `word` in the canvas box (light text, or dark with `light` false), the
  // picture kept as `step`.
  auto shows = [&](TvappRun& r, const KitBox& b, const std::string& word, const std::string& step, bool light = true) {
    std::string said;
    const bool read = shoot_until(r, png, shot, taken, [&](const MenuShot& s) {
      said = s.read(b.x1, b.y1, b.x2, b.y2, light, "eng", files);
      return said.find(word) != std::string::npos;
    });
    if (read) pictures.keep(png, step);
    return read ? word : "\"" + word + "\" not read, but: " + said;
  };
  // A key, then the set's own word for it (its console line once more than before the key).
  auto then = [&](TvappRun& r, uint8_t k, const std::string& line) {
    return remote_key(r, root, k, console_line(r, line));
  };
  // The channel banner's line of 10.1: its number in the banner's number view (its blue), its short name "KULX" in
  // white over the translucent banner over the picture, keyed by its colour against what lies beneath it.
  const KitBox banner_number{50 + 39, 30 + 5, 50 + 81, 30 + 35}, banner_name{50 + 140, 30 + 5, 50 + 202, 30 + 35};
  // The banner of a channel with a picture hides after its 3 s: one gone unread is brought back by CH+ (10.1 the one
  // active channel, CH+ wraps onto it).
  auto expect_banner_line = [&](TvappRun& r, const std::string& step) {
    const std::string closed = "(APP:ProgramManager: banner closed)\n", line = "(APP:ChannelBanner: Show type 0)\n";
    std::string said;
    bool read = false;
    for (int tries = 0; tries < 6 && !read; ++tries) {
      if (tries > 0) {
        ASSERT_TRUE(remote_key(r, root, kEveningChannelUp, console_line(r, line))) << r.out();
      }
      const size_t closes = count_of(r.out(), closed);
      // Tesseract's reads take a loaded host longer than the banner's 3 s: the GUI's time-outs are held meanwhile.
      ASSERT_TRUE(holding_timeouts(r, [&] {
        return shoot_until(r, png, shot, taken, [&](const MenuShot& s) {
          // The line over the picture: a line shown while the picture is still muted (no picture yet) is not it.
          if (s.count({0, 100, 960, 440}, [](uint32_t c) { return !near(c, 0, 0x40); }) < 1000)
            return count_of(r.out(), closed) > closes;
          said = s.read(banner_number.x1, banner_number.y1, banner_number.x2, banner_number.y2, true, "eng", files);
          read = said.find("10.1") != std::string::npos;
          return read || count_of(r.out(), closed) > closes;
        });
      })) << said;
    }
    ASSERT_TRUE(read) << "10.1's number in its banner: " << said << "\n" << r.out();
    pictures.keep(png, step);
    const std::string name = shot.read_keyed(banner_name, 0xFFFFFF, files);
    EXPECT_NE(name.find("KULX"), std::string::npos) << "the TVCT's short name of 10.1 in its banner: " << name;
    RecordProperty(step, name);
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
    EXPECT_EQ(shows(r, title, "Daylight", "daylight-saving"), "Daylight");
    ASSERT_TRUE(then(r, kEveningOk, "(APP:SetupWizard: step 4)\n")) << r.out();
    EXPECT_EQ(shows(r, title, "Antenna", "antenna-or-cable"), "Antenna");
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
    ASSERT_TRUE(shoot_until(r, png, shot, taken,
                            [&](const MenuShot& s) { return filled(s.at(375, 152)) && caption_changed(s); }))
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
      ASSERT_TRUE(r.wait_for("(APP:ActiveApp: channel 10.1 acquired)\n", 1)) << r.out();
      expect_banner_line(r, "setup-plays-10.1");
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
  // the channel button; the time banner (650, 30)-(840, 70).
  const KitBox guide_number{127, 452, 190, 482}, guide_name{192, 452, 292, 482}, programme{298, 455, 640, 480};
  // The number is drawn in the guide's blue over the dialog panel: read keyed by that colour, its box starting right
  // of the panel's light inner edge (canvas column 126), which the key would keep as a stroke.
  constexpr uint32_t kGuideNumberColour = 0x1743E8;
  auto number_read = [&](const MenuShot& s) { return s.read_keyed(guide_number, kGuideNumberColour, files); };
  const KitBox clock{655, 35, 838, 66};
  const KitBox message{50 + 15, 30 + 5, 50 + 132, 30 + 35};
  // The surf guide gone: none of its number in its place (tesseract), and the guide's own colours, as the shot of
  // the guide showed them at points of its panel, no longer there (the picture or the dark plane beneath instead).
  const std::array<std::pair<int, int>, 6> guide_points = {
      {{200, 525}, {130, 440}, {450, 532}, {700, 532}, {830, 440}, {830, 530}}};
  std::array<uint32_t, 6> guide_colours{};
  auto guide_seen = [&] {
    for (size_t i = 0; i < guide_points.size(); ++i)
      guide_colours[i] = shot.at(guide_points[i].first, guide_points[i].second);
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
  // for until the channel's acquisition (the set prints a line for each of its status reports). The one shot asked for
  // after the last key is the entry box's when it was written before the entry ended: the box at (50, 460), its field
  // at (60, 484)-(180, 509) of the canvas (above its cursor mark) holding black text, looked at once the channel is
  // tuned.
  auto tune = [&](TvappRun& r, int major, int minor) {
    const std::string number = std::to_string(major) + "." + std::to_string(minor);
    const std::string entered =
        "(APP:ChannelEntry: major " + std::to_string(major) + " minor " + std::to_string(minor) + ")\n";
    const size_t entries = count_of(r.out(), entered);
    // Counted before the keys: on a loaded host the entry and the channel's
    // acquisition may both come before the shot is written.
    const std::string acquired = "(APP:ActiveApp: channel " + number + " acquired)\n";
    const size_t acquisitions = count_of(r.out(), acquired);
    if (!type_channel(r, root, major, minor)) return false;
    const std::string written = "tvapp: screenshot written to " + png + "\n";
    r.signal(SIGUSR1);
    if (!r.wait_for(written, ++taken)) return false;
    const bool box_shot = count_of(r.out(), entered) == entries;
    MenuShot box;
    const bool loaded = box_shot && box.load(png);
    if (loaded) pictures.keep(png, "entry-" + number);
    if (!r.wait_for(entered, entries + 1) || !r.wait_for(acquired, acquisitions + 1)) return false;
    RecordProperty("entry-" + number, box_shot ? "shot" : "entered before the shot");
    if (box_shot) {
      EXPECT_TRUE(loaded) << png;
      EXPECT_NE(box.at(55, 470), 0u) << "the entry's box at (50, 460)";
      EXPECT_GT(channel_entry_text(box), 0) << "the number's black text in the entry's field";
    }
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
    EXPECT_NE(number_read(shot).find("10.1"), std::string::npos);
    const std::string name = shot.read(guide_name.x1, guide_name.y1, guide_name.x2, guide_name.y2, true, "eng", files);
    EXPECT_NE(name.find("KULX"), std::string::npos) << name;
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
    ASSERT_TRUE(timeouts_held(r, false)) << r.out();
    // LEFT closes the surf guide: 10.1's picture where it was; CH+ steps the active list.
    guide_seen();
    ASSERT_TRUE(remote_key(
        r, root, kEveningLeft,
        [&] { return shoot_until(r, png, shot, taken, [&](const MenuShot& s) { return guide_gone(s, "10.1"); }); }))
        << (pictures.keep(png, "guide-not-gone"), guide_left(shot)) << r.out();
    expect_picture(r, "picture-10.1");
    const std::string shown = "(APP:ChannelBanner: Show type ";
    const size_t from = r.out().size();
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
      EXPECT_EQ(shows(r, message, "Programme", "channel-up"), "Programme");
    }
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
    EXPECT_NE(number_read(shot).find("10.2"), std::string::npos);
    ASSERT_TRUE(timeouts_held(r, false)) << r.out();
    guide_seen();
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
    ASSERT_TRUE(timeouts_held(r, false)) << r.out();
    guide_seen();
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
    // A focused row shows the sub-menu frame over its bounds: the shot against the skin's own pixels beside its ends.
    const SkinImage frame = skin_image("widgets/skin/submenu_frame");
    ASSERT_GT(frame.w, 0) << "the sub-menu frame's bitmap";
    auto row_focused = [&](const MenuShot& s, int k) {
      const KitBox b{560 + 15, 85 + 68 + 30 * k, 560 + 265, 85 + 68 + 30 + 30 * k};
      return shows_frame(s, frame, b, b.x1 + 3, b.y1 + 15) && shows_frame(s, frame, b, b.x2 - 3, b.y1 + 15);
    };
    ASSERT_TRUE(shoot_until(r, png, shot, taken, [&](const MenuShot& s) { return row_focused(s, 0); })) << r.out();
    ASSERT_TRUE(type_line(port, "d"));
    ASSERT_TRUE(shoot_until(r, png, shot, taken, [&](const MenuShot& s) { return row_focused(s, 1); })) << r.out();
    pictures.keep(png, "unrated-off");
    ASSERT_TRUE(type_line(port, "ok"));
    ASSERT_TRUE(r.wait_for("TMW_SetUnratedContent return code =0\n")) << r.out();
    ASSERT_TRUE(r.wait_for("(APP:ProgramManager: status 5: PIN)\n", 1)) << "10.2's programme locked: " << r.out();
    // MENU closes the menu; the programme manager's next check opens the PIN dialog, centred: its title, and its
    // four cells from (405, 300) of the canvas, 40 apart, each typed one showing the mask.
    ASSERT_TRUE(type_line(port, "m"));
    ASSERT_TRUE(r.wait_for("(APP:ProgramManager: PIN dialog)\n", 1)) << r.out();
    EXPECT_EQ(shows(r, {384, 195, 568, 220}, "4-digit", "pin-asked"), "4-digit") << "the dialog's message";
    auto masked = [](const MenuShot& s, int cell) {
      const int x = 405 + 40 * cell;
      return s.count({x + 4, 304, x + 26, 324}, [](uint32_t c) { return c == 0u; }) > 0;
    };
    EXPECT_FALSE(masked(shot, 0)) << "nothing typed yet";
    for (int cell = 0; cell < 4; ++cell) {
      SCOPED_TRACE(cell);
      ASSERT_TRUE(type_line(port, pin.substr(static_cast<size_t>(cell), 1)));
      if (cell == 3) break;  // the fourth digit completes the PIN: the dialog goes
      ASSERT_TRUE(shoot_until(r, png, shot, taken, [&](const MenuShot& s) { return masked(s, cell); })) << r.out();
    }
    ASSERT_TRUE(r.wait_for("Turn off the Rating lock unit re-boot\n")) << "the PIN taken: " << r.out();
    EXPECT_EQ(shows(r, {305, 219, 625, 243}, "rating lock is off", "rating-lock-off"), "rating lock is off");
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
// taken from a screenshot by its colours and read back by tesseract from a copy; a banner that hid before its shot came
// is brought back by tuning 10.1 and 10.2 again.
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
  // Shots until `ready` holds of one, or the banner has closed since `closes`: the shot kept as `kept` when ready.
  auto catch_banner = [&](const std::function<bool(const MenuShot&)>& ready, size_t closes, const std::string& kept,
                          MenuShot* out) {
    bool seen = false;
    const bool came = shoot_until(r, png, shot, taken, [&](const MenuShot& s) {
      seen = ready(s);
      return seen || count_of(r.out(), closed) > closes;
    });
    if (came && seen) *out = shot.kept_as(files + "/" + kept);
    return came && seen;
  };
  MenuShot line, why;
  bool have_line = false, have_why = false;
  std::string read_number, read_name, read_why, type_after_entry;
  for (int tries = 0; tries < 3 && !(have_line && have_why); ++tries) {
    if (tries > 0) {
      ASSERT_TRUE(enter_channel(r, root, 10, 1)) << r.out();
      ASSERT_TRUE(r.wait_for(closed, count_of(r.out(), closed) + 1)) << r.out();
    }
    const size_t closes = count_of(r.out(), closed), entries = count_of(r.out(), kEntry102);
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
    type_after_entry = out.substr(banner + shown.size(), 4);
    // The channel line: the number view's blue, read as 10.2 (not the line of the channel before).
    have_line = have_line || catch_banner(
                                 [&](const MenuShot& s) {
                                   if (s.count(number, number_blue) <= 20) return false;
                                   read_number = s.read(number.x1, number.y1, number.x2, number.y2, true, "eng", files);
                                   return read_number.find("10.2") != std::string::npos;
                                 },
                                 closes, "line.png", &line);
    // Then the message in its colour, the channel line gone.
    have_why = have_why || catch_banner(
                               [&](const MenuShot& s) {
                                 if (s.count(message, message_blue) <= 20 || s.count(number, number_blue) > 0)
                                   return false;
                                 read_why = s.read(message.x1, message.y1, message.x2, message.y2, true, "eng", files);
                                 return read_why.find("Searching") != std::string::npos;
                               },
                               closes, "why.png", &why);
  }
  EXPECT_EQ(type_after_entry.substr(0, 2), "3)") << "no picture on 10.2: " << r.out();
  ASSERT_TRUE(have_line) << "10.2's channel line never read, last: " << read_number << "\n" << r.out();
  // The name view (62 pixels wide) may cut the name's end; tesseract may read a gap between its letters. The name's
  // light grey over the translucent banner is keyed by its colour (a threshold cuts the condensed face's thin strokes:
  // "Texte").
  read_name = line.read_keyed(name_box, 0xFFFFFF, files);
  std::string letters;
  for (char c : read_name) letters += c == ' ' ? "" : std::string(1, c);
  EXPECT_NE(letters.find(name.substr(0, 4)), std::string::npos) << "the TVCT's name of 10.2: " << read_name;
  RecordProperty("banner_number", read_number);
  RecordProperty("banner_name", read_name);
  ASSERT_TRUE(have_why) << "the banner's message never read, last: " << read_why << "\n" << r.out();
  RecordProperty("banner_message", read_why);
  // The muted picture below the banner: nothing lit.
  EXPECT_EQ(why.count({0, 100, 960, 540}, [](uint32_t c) { return !near(c, 0, 0x40); }), 0);
  keep_file(files + "/line.png", "no-streams-line.png");
  keep_file(files + "/why.png", "no-streams-why.png");
  ASSERT_TRUE(type_line(root + "/host/ttyS2", "power"));
  EXPECT_EQ(r.wait_exit(), 0) << r.out();
}

}  // namespace
