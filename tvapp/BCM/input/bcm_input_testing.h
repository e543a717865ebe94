// Test helpers of board events and input: a host machine on the manual
// clock with board events enabled and a recording subscriber on every id,
// the board's lines on the standard output as they come, and what the
// threads of this process are doing, read from /proc (which thread waits
// in read() on which device), so that a test moves the clock or sends a
// signal only once a reader is where it must be.
#pragma once

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/syscall.h>
#include <termios.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <atomic>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "hwaccess/testing/test_machine.h"
#include "platform/board/board_clock.h"
#include "platform/board/console.h"
#include "platform/board/ir_fifo.h"
#include "platform/board/sbm_sim.h"
#include "platform/board/serial_line.h"
#include "platform/board/board_testing.h"
#include "platform/clock/clock.h"
#include "platform/fs/boardfs.h"
#include "platform/steps/step_journal.h"
#include "platform/testing/source_location.h"
#include "platform/testing/wait.h"
#include "tvapp/BCM/bcm.h"
#include "tvapp/BCM/base/bcm_dbg.h"
#include "tvapp/BCM/input/bcm_event.h"
#include "tvapp/BCM/console/bcm_factory.h"
#include "tvapp/BCM/input/bcm_hostlink.h"
#include "tvapp/BCM/input/bcm_sbm.h"
#include "tvapp/chiplib/core/vyrcore_init.h"
#include "tvapp/chiplib/os/os_device.h"
#include "tvapp/chiplib/os/os_sync.h"
#include "tvapp/chiplib/os/os_testing.h"

inline bool operator==(const BcmKeyEvent& a, const BcmKeyEvent& b) { return a.source == b.source && a.key == b.key; }
inline std::ostream& operator<<(std::ostream& o, const BcmKeyEvent& k) {
  return o << "{" << k.source << ", " << k.key << "}";
}

namespace bcmtest {

inline constexpr uint64_t kMs = 1000000ull;

// ---- What the subscriber saw ----------------------------------------------------------

struct Received {
  uint32_t id;
  uint32_t length;            // as passed
  std::vector<uint8_t> data;  // the payload's bytes (by the event's record size)
  void* cookie;
  uint64_t time_ns;  // board clock
};

// The bytes a payload of this event holds (several producers pass 0 as the length).
inline size_t payload_size(uint32_t id, uint32_t length) {
  switch (id) {
    case BCM_EVENT_KEY: return sizeof(BcmKeyEvent);
    case BCM_EVENT_WAKEUP_TIMER: return 4;
    case BCM_EVENT_SCART_CHANGED: return sizeof(BcmScartEvent);
    case BCM_EVENT_HDMI_CEC: return sizeof(BcmCecMessage);
    case BCM_EVENT_SBM_NOTIFY: return 8;
    case BCM_EVENT_FACTORY_COMMAND: return sizeof(BcmFactoryCommand);
    default: return length;
  }
}

class Recorder {
 public:
  static int callback(void* cookie, uint32_t id, const void* payload, uint32_t length) {
    Recorder* r = static_cast<Recorder*>(cookie);
    Received e{id, length, {}, cookie, board::monotonic_ns()};
    if (payload) {
      const uint8_t* p = static_cast<const uint8_t*>(payload);
      e.data.assign(p, p + payload_size(id, length));
    }
    std::lock_guard<std::mutex> hold(r->lock_);
    r->events_.push_back(std::move(e));
    return 0;
  }
  std::vector<Received> of(uint32_t id) const {
    std::lock_guard<std::mutex> hold(lock_);
    std::vector<Received> out;
    for (const Received& e : events_)
      if (e.id == id) out.push_back(e);
    return out;
  }
  size_t count(uint32_t id) const { return of(id).size(); }
  size_t total() const {
    std::lock_guard<std::mutex> hold(lock_);
    return events_.size();
  }
  // Waits until `n` events of `id` came.
  bool wait(uint32_t id, size_t n, vyrtest::source_location where = vyrtest::source_location::current()) const {
    return vyrtest::wait_until([&] { return count(id) >= n; }, "the board events",
                               [&] { return std::to_string(count(id)) + " of " + std::to_string(n); }, 0, where);
  }
  // The keys received, as {source, key} pairs.
  std::vector<BcmKeyEvent> keys() const {
    std::vector<BcmKeyEvent> out;
    for (const Received& e : of(BCM_EVENT_KEY)) {
      BcmKeyEvent k{};
      std::memcpy(&k, e.data.data(), sizeof k);
      out.push_back(k);
    }
    return out;
  }
  void clear() {
    std::lock_guard<std::mutex> hold(lock_);
    events_.clear();
  }

 private:
  mutable std::mutex lock_;
  std::vector<Received> events_;
};

template <typename T>
T record_of(const Received& e) {
  T t{};
  std::memcpy(&t, e.data.data(), e.data.size() < sizeof t ? e.data.size() : sizeof t);
  return t;
}

// ---- The standard output, as it comes --------------------------------------------------

// Sends the standard output to a file while in scope; text() reads what
// came so far. What a failing test printed meanwhile is shown at the end.
class StdoutTap {
 public:
  StdoutTap() {
    std::fflush(stdout);
    char name[] = "/tmp/vyr-stdout-XXXXXX";
    fd_ = mkstemp(name);
    if (fd_ < 0) return;
    ::unlink(name);
    saved_ = ::dup(STDOUT_FILENO);
    ::dup2(fd_, STDOUT_FILENO);
  }
  ~StdoutTap() {
    if (fd_ < 0) return;
    std::fflush(stdout);
    ::dup2(saved_, STDOUT_FILENO);
    ::close(saved_);
    if (::testing::Test::HasFailure()) std::printf("---- board lines of the test ----\n%s----\n", text().c_str());
    ::close(fd_);
  }
  StdoutTap(const StdoutTap&) = delete;
  StdoutTap& operator=(const StdoutTap&) = delete;

  std::string text() const {
    std::fflush(stdout);
    std::string s;
    char buf[4096];
    off_t at = 0;
    for (;;) {
      ssize_t n = ::pread(fd_, buf, sizeof buf, at);
      if (n <= 0) break;
      s.append(buf, static_cast<size_t>(n));
      at += n;
    }
    return s;
  }
  // Occurrences of the text since the start, or since mark().
  size_t count(const std::string& what) const {
    const std::string t = text().substr(mark_);
    size_t n = 0;
    for (size_t at = t.find(what); at != std::string::npos; at = t.find(what, at + what.size())) ++n;
    return n;
  }
  bool has(const std::string& what) const { return count(what) > 0; }
  // Waits until the text came, printing the text it waited for.
  bool wait_for(const std::string& what, vyrtest::source_location where = vyrtest::source_location::current()) const {
    return vyrtest::wait_until([&] { return has(what); }, ("the line \"" + what + "\"").c_str(), 0, where);
  }
  void mark() { mark_ = text().size(); }

 private:
  int fd_ = -1;
  int saved_ = -1;
  size_t mark_ = 0;
};

// ---- Threads of this process, from /proc ------------------------------------------------

inline constexpr long kSysRead = 3;  // the 32-bit system call numbers
inline constexpr long kSysFutex = 240;

inline pid_t gettid_now() { return static_cast<pid_t>(::syscall(SYS_gettid)); }

inline std::string read_proc(const std::string& path) {
  std::string s;
  if (FILE* f = std::fopen(path.c_str(), "r")) {
    char buf[512];
    size_t n = std::fread(buf, 1, sizeof buf - 1, f);
    s.assign(buf, n);
    std::fclose(f);
  }
  return s;
}

inline std::vector<pid_t> task_ids() {
  std::vector<pid_t> out;
  if (DIR* d = ::opendir("/proc/self/task")) {
    while (dirent* e = ::readdir(d))
      if (e->d_name[0] != '.') out.push_back(static_cast<pid_t>(std::atoi(e->d_name)));
    ::closedir(d);
  }
  return out;
}

// Blocked (not running) in a system call: its number and first argument.
inline bool blocked_in(pid_t tid, long* call, unsigned long* arg0) {
  const std::string base = "/proc/self/task/" + std::to_string(tid);
  const std::string stat = read_proc(base + "/stat");
  const size_t close = stat.rfind(')');
  if (close == std::string::npos || close + 2 >= stat.size() || stat[close + 2] != 'S') return false;
  const std::string sc = read_proc(base + "/syscall");
  return std::sscanf(sc.c_str(), "%ld 0x%lx", call, arg0) == 2;
}

inline std::string fd_target(unsigned long fd) {
  char path[64];
  std::snprintf(path, sizeof path, "/proc/self/fd/%lu", fd);
  char target[PATH_MAX];
  ssize_t n = ::readlink(path, target, sizeof target - 1);
  if (n <= 0) return "";
  target[n] = 0;
  return target;
}

// The thread waiting in read() on a descriptor of this host file, or 0.
inline pid_t reader_of(const std::string& host_path) {
  for (pid_t tid : task_ids()) {
    long call = -1;
    unsigned long fd = 0;
    if (blocked_in(tid, &call, &fd) && call == kSysRead && fd_target(fd) == host_path) return tid;
  }
  return 0;
}

inline bool wait_reader(const std::string& host_path,
                        vyrtest::source_location where = vyrtest::source_location::current()) {
  return vyrtest::wait_until([&] { return reader_of(host_path) != 0; }, ("a reader of " + host_path).c_str(), 0, where);
}

// Bytes waiting to be read on a host terminal or FIFO.
inline int waiting_bytes(const std::string& host_path) {
  int fd = ::open(host_path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY);
  if (fd < 0) return -1;
  int n = 0;
  if (::ioctl(fd, FIONREAD, &n) != 0) n = -1;
  ::close(fd);
  return n;
}

// Whether the thread waits in a lock or event of the kernel (a futex).
inline bool waits_in_kernel_object(pid_t tid) {
  long call = -1;
  unsigned long arg = 0;
  return blocked_in(tid, &call, &arg) && call == kSysFutex;
}

// A signal whose handler does nothing and does not restart the call it
// interrupts: the interrupted read answers EINTR.
inline void install_interrupting_signal() {
  struct sigaction sa = {};
  sa.sa_handler = [](int) {};
  sa.sa_flags = 0;
  sigemptyset(&sa.sa_mask);
  sigaction(SIGUSR1, &sa, nullptr);
}
inline void interrupt(pid_t tid) { ::syscall(SYS_tgkill, ::getpid(), tid, SIGUSR1); }

// A host terminal in raw mode (the far end of a serial line).
inline int open_raw(const char* host_path) {
  int fd = ::open(host_path, O_RDWR | O_NOCTTY);
  if (fd < 0) return -1;
  termios t{};
  tcgetattr(fd, &t);
  cfmakeraw(&t);
  cfsetspeed(&t, B115200);
  tcsetattr(fd, TCSANOW, &t);
  return fd;
}

// Reads exactly n bytes (or fewer when nothing more comes within the wait bound).
inline std::vector<uint8_t> read_n(int fd, size_t n,
                                   vyrtest::source_location where = vyrtest::source_location::current()) {
  std::vector<uint8_t> out;
  vyrtest::wait_until(
      [&] {
        uint8_t buf[64];
        int avail = 0;
        if (::ioctl(fd, FIONREAD, &avail) == 0 && avail > 0) {
          size_t want = n - out.size() < sizeof buf ? n - out.size() : sizeof buf;
          ssize_t got = ::read(fd, buf, want);
          if (got > 0) out.insert(out.end(), buf, buf + got);
        }
        return out.size() >= n;
      },
      "the bytes on the line", [&] { return std::to_string(out.size()) + " of " + std::to_string(n) + " bytes"; }, 0,
      where);
  return out;
}

// ---- The board -----------------------------------------------------------------------------

// A host machine with hwaccess loaded on the manual clock, the OS layer
// started, board events initialised and enabled and the recorder
// subscribed to every id. Board lines are on (always, warnings, information
// and details) and go to the tap.
class EventBoard : public ::testing::Test {
 protected:
  void SetUp() override {
    steps::clear();
    bcm_event_HostClear();
    ASSERT_NO_FATAL_FAILURE(ostest::start_machine(machine_, vyrtest::manual_clock()));
    tap_ = std::make_unique<StdoutTap>();
    g_bcmDbg = BCM_DBG_ALWAYS | BCM_DBG_WARN | BCM_DBG_INFO | BCM_DBG_DETAIL;
    bcm_event_Init();
    if (enable_) bcm_event_Enable(1);
    for (uint32_t id = 1; id < BCM_EVENT_COUNT; ++id) ASSERT_EQ(bcm_event_Subscribe(id, Recorder::callback, &rec_), 0);
  }
  void TearDown() override {
    bcm_event_Terminate();
    bcm_event_HostClear();
    g_bcmDbg = BCM_DBG_ALWAYS | BCM_DBG_WARN;
    tap_.reset();
    ostest::stop_machine(machine_);
  }

  std::string root() const { return machine_->root(); }
  std::string host(const char* target) const {
    char out[PATH_MAX];
    return bfs::resolve(target, out, sizeof out) == 0 ? std::string(out) : std::string();
  }

  bool enable_ = true;
  Recorder rec_;
  std::unique_ptr<StdoutTap> tap_;
  std::unique_ptr<vyrtest::TestMachine> machine_;
};

// The event board with the standby link up: the standby simulator started
// and the link's receive thread reading the board end of serial line 1.
// The tear-down ends the link and the simulator before the event board.
class LinkBoard : public EventBoard {
 protected:
  void SetUp() override {
    EventBoard::SetUp();
    ASSERT_EQ(board::sbm::start(), 0);
    board_end_ = board::serial_board_end(1);
    bcm_sbm_Init();
    ASSERT_TRUE(wait_reader(board_end_)) << "the receive thread reads the line";
  }
  void TearDown() override {
    bcm_sbm_Terminate();
    board::sbm::stop();
    EventBoard::TearDown();
  }

  std::string board_end_;
};

// Runs f on a thread of its own and keeps its result and the board clock
// at its return; tid() is the thread's id once it runs. A call still out
// when a failed test joins or leaves it (an assertion returned before the
// step that ends it) is released: the manual clock moves on a board second
// a look until the call returns, and one that never does (a lock nobody
// frees) ends the binary with the failure said, instead of a join that
// hangs until the test's time-out.
template <typename R>
class Call {
 public:
  template <typename F>
  explicit Call(F f)
      : thread_([this, f] {
          tid_ = gettid_now();
          R r = f();
          ended_ns_ = pc::now_ns();
          result_ = r;
          done_ = true;
        }) {}
  ~Call() { join(); }
  pid_t tid() {
    boardtest::eventually([&] { return tid_.load() != 0; });
    return tid_;
  }
  bool done() const { return done_; }
  R result() {
    join();
    return result_;
  }
  uint64_t ended_ns() {
    join();
    return ended_ns_;
  }
  // Waits until the call waits in a kernel lock or event.
  bool waiting() {
    pid_t t = tid();
    return boardtest::eventually([&] { return done_ || waits_in_kernel_object(t); });
  }

 private:
  void join() {
    if (!thread_.joinable()) return;
    if (!done_ && ::testing::Test::HasFailure()) release_after_failure();
    thread_.join();
  }
  void release_after_failure() {
    const bool returned = vyrtest::wait_until(
        [&] {
          if (!done_ && pc::is_manual()) pc::advance(1000 * kMs);
          return done_.load();
        },
        "a call the failed test left to return");
    if (returned) return;
    // The failures again on the standard error: the test's standard output may be a tap that is never read now.
    const ::testing::TestInfo* test = ::testing::UnitTest::GetInstance()->current_test_info();
    std::fprintf(stderr, "bcmtest: %s.%s failed with a call still out on thread %d, which never returned:\n",
                 test ? test->test_suite_name() : "?", test ? test->name() : "?", static_cast<int>(tid_.load()));
    if (test) {
      const ::testing::TestResult* result = test->result();
      for (int i = 0; i < result->total_part_count(); ++i) {
        const ::testing::TestPartResult& part = result->GetTestPartResult(i);
        if (part.failed())
          std::fprintf(stderr, "%s:%d: %s\n", part.file_name() ? part.file_name() : "?", part.line_number(),
                       part.message());
      }
    }
    std::fflush(stdout);
    std::fflush(stderr);
    std::_Exit(1);
  }

  std::atomic<pid_t> tid_{0};
  std::atomic<bool> done_{false};
  R result_{};
  uint64_t ended_ns_ = 0;
  std::thread thread_;
};

// The whole input side: the standby-controller simulator on ttyS1, a
// console on the standard input, the chip library's core (for the factory
// port's register), and bcm_hostlink_Init with its four reader threads,
// each waiting for input once SetUp is done (the factory port after its
// first second). The far end of the factory port is open raw in port_.
class InputBoard : public EventBoard {
 protected:
  void SetUp() override {
    EventBoard::SetUp();
    ASSERT_EQ(board::sbm::start(), 0);
    ASSERT_TRUE(console_.ok());
    // The core's start-up pauses pass at once (board control sleeps on the board clock).
    VyrCore_HostSetSleeper([](uint32_t) {});
    ASSERT_EQ(VyrCore_Initialize(), 0);
    VyrCore_HostSetSleeper(nullptr);
    bcm_factory_HostReset();
    ir_path_ = host(kIrDevice);
    sbm_path_ = board::serial_board_end(1);
    port_path_ = board::serial_board_end(2);
    port_ = open_raw(board::serial_far_end(2));
    ASSERT_GE(port_, 0);
    if (!with_ir_) {
      ASSERT_EQ(::unlink(ir_path_.c_str()), 0);
    }
    threads_before_ = task_ids().size();
    bcm_hostlink_Init();
    started_ = true;
    ASSERT_TRUE(wait_reader(sbm_path_));
    if (with_ir_) {
      ASSERT_TRUE(wait_reader(ir_path_));
    }
    // The factory port waits a second before it opens the line.
    ASSERT_TRUE(boardtest::eventually([] { return board::clock_sleepers() == 1; }));
    pc::advance(1000 * kMs);
    port_opening_ = true;
    ASSERT_TRUE(wait_reader(port_path_));
  }
  void TearDown() override {
    // The factory port ends only where it reads: after its first second.
    if (started_ && !port_opening_ && boardtest::eventually([] { return board::clock_sleepers() >= 1; }))
      pc::advance(1000 * kMs);
    if (started_) bcm_hostlink_terminate();
    bcm_factory_HostReset();
    if (port_ >= 0) ::close(port_);
    VyrCore_Terminate();
    VyrCore_HostForgetCore();
    board::sbm::stop();
    EventBoard::TearDown();
  }

  // Threads started by bcm_hostlink_Init that still run (from the count
  // of this process's threads).
  size_t input_threads() const { return task_ids().size() - threads_before_; }

  // Types on the factory port's far end.
  void type(const std::string& text) {
    ASSERT_EQ(::write(port_, text.data(), text.size()), static_cast<ssize_t>(text.size()));
  }
  // What the port sent back: exactly n bytes.
  std::string port_reads(size_t n) {
    const std::vector<uint8_t> b = read_n(port_, n);
    return std::string(b.begin(), b.end());
  }
  bool port_silent() {
    int n = 0;
    return ::ioctl(port_, FIONREAD, &n) == 0 && n == 0;
  }

  bool with_ir_ = true;
  bool started_ = false;
  bool port_opening_ = false;
  board::ConsoleInput console_;
  std::string ir_path_;
  std::string sbm_path_;
  std::string port_path_;
  int port_ = -1;
  size_t threads_before_ = 0;
};

}  // namespace bcmtest
