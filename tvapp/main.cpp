// tvapp on the host board.
//
// Brings up the host machine on a board root, with the standby-controller
// simulator at the far end of /dev/ttyS1, runs board control's constructor
// as before the set's main (mounts, the kernel modules from the board's
// KOVA folder, the signal handlers), then the set's own entry: the GUI
// program (tvapp/gui/app/gui_program.h), which forks unless the kernel's
// command line names /dev/nfs, starts the middleware on its GUI thread and
// runs the GUI loop; the middleware's events reach the GUI as event objects.
//
// The host keeps a console trace beside the GUI: it prints every board
// event and every middleware event, and once the GUI thread's start-up is
// done, where the board's devices are. The process that powered the board
// on keeps the board: the simulator, the serial lines' relays, the
// kernel's watcher. The set's process (the forked child, or this process
// on NFS) holds what board control started. The simulator's power-off ends
// the run with status 0; its reset starts tvapp again on the same board
// with the power-on reason 9; signals 2, 11 and 15 end the run with status
// 255 through board control's destructor, which runs in the set's process.
// When the set runs in a child, its end ends the run with its status, and
// the end of the first process (a signal) ends the child first.
//
// Host options (the set itself takes none):
//   --board-root DIR        the folder that stands for the target's file system
//   --hwaccess-debug N      debug level passed to hwaccess at load
//   --panel NAME            stores the flash variable "ptyp" (the panel type) first
//   --power-on-reason N     the power-on reason the simulator answers (0 to 255)
//   --usb IMAGE             a USB stick: the disk image (a host file) plugged in
//                           at start as the next SCSI host (repeatable); the
//                           lines "pull N" and "plug N" written into the FIFO
//                           <root>/host/usb take stick N (from 0) out and put
//                           it in again while the set runs
//   --network               the board has a network link (/sys/class/net): board
//                           control starts the tuning server on the host's
//                           loopback, UDP 28944 and TCP 6666
//   --tuning-ports UDP,TCP  the tuning server's ports in place of those (0: a
//                           free port the host chooses; the server's line
//                           "LOMA: UDP port %u, TCP port %u" names it)
//   --screenshot FILE       what the panel shows, written as a PNG to the host
//                           file on every SIGUSR1 and once more at the end of
//                           the run (tvapp/host_screen.h); SIGUSR2 holds the
//                           GUI's own time-outs still ("tvapp: GUI time-outs
//                           held"), the next lets them run on ("... running"),
//                           so that a test looks at the panel without racing them
//   --antenna FILE          the antenna input receives the transport stream in
//                           the host file (testdata/ts/atsc-av-psip.ts, say) as
//                           an 8-VSB broadcast on RF channel 2 (57 MHz), from
//                           power-on: a scan of the channel finds its channels;
//                           the file is on the air again and again, as a
//                           broadcast without end
//   --window                what the panel shows, live in a window of the host's
//                           display (SDL2), whose keys go to the IR receiver as
//                           the remote's (docs/REMOTE_KEYS.md, tvapp/host_window.h);
//                           without a display the run does not start
#include <fcntl.h>
#include <semaphore.h>
#include <sys/file.h>
#include <sys/wait.h>
#include <sys/stat.h>
#include <unistd.h>

#include <csignal>
#include <pthread.h>

#include <array>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <climits>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <mutex>
#include <new>
#include <string>
#include <vector>

#include "platform/board/block_devices.h"
#include "platform/board/board.h"
#include "platform/board/sbm_sim.h"
#include "platform/board/serial_line.h"
#include "platform/fs/boardfs.h"
#include "tvapp/fork_locks.h"
#include "tvapp/host_console.h"
#include "tvapp/BCM/bcm.h"
#include "tvapp/BCM/settings/bcm_dtt.h"
#include "tvapp/BCM/input/bcm_keys.h"
#include "tvapp/BCM/life/bcm_life.h"
#include "tvapp/BCM/base/bcm_records.h"
#include "tvapp/BCM/input/bcm_sbm.h"
#include "tvapp/BCM/nvm/bcm_sysinfo.h"
#include "tvapp/TMW/QE/api/tmw_api.h"
#include "tvapp/TMW/QE/api/tmw_api_settings.h"
#include "tvapp/TMW/QE/frame/tmw_event.h"
#include "tvapp/gui/program/gui_thread.h"
#include "tvapp/gui/kit/kit_timer.h"
#include "tvapp/gui/screen/active_app.h"
#include "tvapp/host_modules.h"
#include "tvapp/host_screen.h"
#include "tvapp/host_window.h"
#include "tvapp/tuning_server/loma.h"

namespace {

struct HostOptions {
  std::string root = VYR_DEFAULT_BOARD_ROOT;
  std::string hwaccess_debug;  // empty: not given
  std::string panel;
  bool panel_given = false;
  int power_on_reason = -1;      // -1: the simulator's own
  std::vector<std::string> usb;  // disk images plugged at start
  bool network = false;
  std::string tuning_ports;  // "UDP,TCP" as given; empty: the set's own
  uint16_t tuning_udp = kLomaUdpPort;
  uint16_t tuning_tcp = kLomaTcpPort;
  std::string screenshot;  // empty: none
  std::string antenna;     // the stream on the air (empty: nothing on the air)
  bool window = false;     // the panel's desktop window
};

// The antenna's broadcast: 8-VSB on RF channel 2, a clean signal.
constexpr uint32_t kAntennaHz = 57000000;
constexpr uint32_t kAntennaFormat = 2;
constexpr uint32_t kAntennaSnrTenthsDb = 300;
constexpr uint16_t kAntennaAgc = 0x4000;

// A decimal number from 0 up to `max`.
bool number(const char* text, long max, long* value) {
  if (!*text) return false;
  for (const char* p = text; *p; ++p) {
    if (*p < '0' || *p > '9') return false;
  }
  errno = 0;
  *value = std::strtol(text, nullptr, 10);
  return errno == 0 && *value <= max;
}

bool parse(int argc, char** argv, HostOptions* o) {
  for (int i = 1; i < argc; ++i) {
    std::string a = argv[i];
    long value = 0;
    if (a == "--board-root" && i + 1 < argc) {
      o->root = argv[++i];
    } else if (a == "--hwaccess-debug" && i + 1 < argc) {
      if (!number(argv[++i], INT_MAX, &value)) {
        std::fprintf(stderr,
                     "tvapp: --hwaccess-debug takes a debug level (a number from 0 up, 7 shows all), not \"%s\"\n",
                     argv[i]);
        return false;
      }
      o->hwaccess_debug = std::to_string(value);
    } else if (a == "--panel" && i + 1 < argc) {
      o->panel = argv[++i];
      o->panel_given = true;
    } else if (a == "--power-on-reason" && i + 1 < argc) {
      if (!number(argv[++i], 255, &value)) {
        std::fprintf(stderr, "tvapp: --power-on-reason takes a number from 0 to 255, not \"%s\"\n", argv[i]);
        return false;
      }
      o->power_on_reason = static_cast<int>(value);
    } else if (a == "--usb" && i + 1 < argc) {
      o->usb.push_back(argv[++i]);
    } else if (a == "--network") {
      o->network = true;
    } else if (a == "--tuning-ports" && i + 1 < argc) {
      const std::string ports = argv[++i];
      const size_t comma = ports.find(',');
      long tcp = 0;
      if (comma == std::string::npos || !number(ports.substr(0, comma).c_str(), 65535, &value) ||
          !number(ports.substr(comma + 1).c_str(), 65535, &tcp)) {
        std::fprintf(stderr, "tvapp: --tuning-ports takes two port numbers UDP,TCP (0: any free port), not \"%s\"\n",
                     argv[i]);
        return false;
      }
      o->tuning_ports = ports;
      o->tuning_udp = static_cast<uint16_t>(value);
      o->tuning_tcp = static_cast<uint16_t>(tcp);
    } else if (a == "--window") {
      o->window = true;
    } else if (a == "--screenshot" && i + 1 < argc) {
      // Made absolute now: the set changes its working folder as it starts.
      const std::string file = argv[++i];
      const size_t slash = file.rfind('/');
      const std::string folder = slash == std::string::npos ? "." : slash == 0 ? "/" : file.substr(0, slash);
      char* real = realpath(folder.c_str(), nullptr);
      struct stat st;
      const bool usable = real && stat(real, &st) == 0 && S_ISDIR(st.st_mode) && slash + 1 < file.size();
      if (usable) o->screenshot = std::string(real) + (std::strcmp(real, "/") == 0 ? "" : "/") + file.substr(slash + 1);
      std::free(real);
      if (!usable) {
        std::fprintf(stderr, "tvapp: --screenshot takes a file name in an existing folder, not \"%s\"\n", argv[i]);
        return false;
      }
    } else if (a == "--antenna" && i + 1 < argc) {
      // Made absolute now, like the screenshot's name; the stream must be a readable file.
      char* real = realpath(argv[++i], nullptr);
      struct stat st;
      const bool usable = real && stat(real, &st) == 0 && S_ISREG(st.st_mode) && access(real, R_OK) == 0 &&
                          std::strlen(real) < chip::rf::kTsFileChars;
      if (usable) o->antenna = real;
      std::free(real);
      if (!usable) {
        std::fprintf(stderr, "tvapp: --antenna takes a transport-stream file to read, not \"%s\"\n", argv[i]);
        return false;
      }
    } else {
      std::fprintf(
          stderr,
          "usage: %s [--board-root DIR] [--hwaccess-debug N] [--panel NAME] [--power-on-reason N] [--usb IMAGE]... "
          "[--network] [--tuning-ports UDP,TCP] [--screenshot FILE] [--antenna FILE] [--window]\n",
          argv[0]);
      return false;
    }
  }
  return true;
}

// The board root must be a folder of its own: it is created when missing,
// but its parent must exist, and it is never the host's "/".
bool board_root_usable(const std::string& root) {
  struct stat st;
  if (stat(root.c_str(), &st) == 0) {
    if (!S_ISDIR(st.st_mode)) {
      std::fprintf(stderr, "tvapp: the board root %s is not a folder\n", root.c_str());
      return false;
    }
    char* real = realpath(root.c_str(), nullptr);
    bool host_root = real && std::strcmp(real, "/") == 0;
    std::free(real);
    if (host_root) {
      std::fprintf(stderr, "tvapp: the board root must be a folder of its own, not the host's /\n");
      return false;
    }
    return true;
  }
  std::string parent = root;
  while (parent.size() > 1 && parent.back() == '/') parent.pop_back();
  size_t slash = parent.rfind('/');
  parent = slash == std::string::npos ? "." : slash == 0 ? "/" : parent.substr(0, slash);
  if (stat(parent.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) {
    std::fprintf(stderr, "tvapp: cannot create the board root %s: its parent folder %s does not exist\n", root.c_str(),
                 parent.c_str());
    return false;
  }
  return true;
}

// One run of the set per board root: two on one root would share its IR
// receiver, serial lines and stores, and one would take the other's factory
// port. The first process holds an exclusive lock of the root folder's own
// descriptor for the whole run (no entry beneath the root, which a folder or
// a link planted in its place would disable); a forked process drops its
// copy of the descriptor (the lock stays with the first process) and an
// exec, a reset's too, closes it.
int g_run_lock_fd = -1;

void drop_run_lock_in_child() {
  if (g_run_lock_fd >= 0) ::close(g_run_lock_fd);
  g_run_lock_fd = -1;
}

// False (with a line) when another run holds the root's lock.
bool lock_board_root(const std::string& root) {
  if (::mkdir(root.c_str(), 0755) != 0 && errno != EEXIST) {
    std::fprintf(stderr, "tvapp: cannot create the board root %s: %s\n", root.c_str(), std::strerror(errno));
    return false;
  }
  const int fd = ::open(root.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) {
    // Nothing to lock with: said, and the run goes on as it did before the lock.
    std::fprintf(stderr, "tvapp: cannot open the board root %s to lock it (%s): a second run on it is not refused\n",
                 root.c_str(), std::strerror(errno));
    return true;
  }
  if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
    const int e = errno;
    ::close(fd);
    if (e == EWOULDBLOCK) {
      std::fprintf(stderr,
                   "tvapp: the board root %s is in use by another run of the set (its folder is locked): refused\n",
                   root.c_str());
      return false;
    }
    std::fprintf(stderr, "tvapp: cannot lock the board root %s (%s): a second run on it is not refused\n", root.c_str(),
                 std::strerror(e));
    return true;
  }
  g_run_lock_fd = fd;
  pthread_atfork(nullptr, nullptr, drop_run_lock_in_child);
  return true;
}

// ---- The run: what the middleware will do, and what ends it -----------------------------------

struct Run {
  std::mutex lock;
  std::condition_variable changed;
  int power = board::sbm::kPowerRunning;  // what the simulator was asked
  bool child_ended = false;               // the set's child process has ended
  int child_status = 0;                   // and its exit status
};
// Never destroyed: the main thread may still wait on it while a signal's
// exit runs the destructors of the program's objects.
Run& g_run = *new Run;
std::mutex g_print_lock;

void on_power(int state, void*) {
  std::lock_guard<std::mutex> hold(g_run.lock);
  g_run.power = state;
  g_run.changed.notify_all();
}

std::string key_name(uint32_t key) {
  const char* name = bcm_key_Name(key);
  if (!*name) return std::to_string(key);
  return std::strncmp(name, "KOVA_KEY_", 9) == 0 ? name + 9 : name;
}

template <typename T>
T record_of(const void* payload) {
  T t{};
  std::memcpy(&t, payload, sizeof t);
  return t;
}

// One line per board event: "event <id> {<its payload>}".
std::string describe(uint32_t id, const void* payload, uint32_t length) {
  std::string s = "event " + std::to_string(id);
  if (!payload) return s;
  auto words = [&](const int32_t* w, size_t n) {
    s += " {";
    for (size_t i = 0; i < n; ++i) s += (i ? ", " : "") + std::to_string(w[i]);
    s += "}";
  };
  switch (id) {
    case BCM_EVENT_KEY: {
      const BcmKeyEvent k = record_of<BcmKeyEvent>(payload);
      s += " {" + std::to_string(k.source) + ", " + key_name(k.key) + "}";
      break;
    }
    case BCM_EVENT_USER_TEXT: s += " \"" + std::string(static_cast<const char*>(payload), length) + "\""; break;
    case BCM_EVENT_WAKEUP_TIMER:
    case BCM_EVENT_VGA_SYNC: {
      const int32_t w = record_of<int32_t>(payload);
      words(&w, 1);
      break;
    }
    case BCM_EVENT_SCART_CHANGED: {
      const BcmScartEvent e = record_of<BcmScartEvent>(payload);
      const int32_t w[2] = {e.source, e.state};
      words(w, 2);
      break;
    }
    case BCM_EVENT_MEDIA_STATUS_CHANGED: {
      const BcmMediaStatusInfo m = record_of<BcmMediaStatusInfo>(payload);
      const int32_t w[3] = {m.mediaType, m.mediaId, m.status};
      words(w, 3);
      s.pop_back();
      s += ", \"" + std::string(m.mountPoint, strnlen(m.mountPoint, sizeof m.mountPoint)) + "\"}";
      break;
    }
    case BCM_EVENT_HDMI_CEC: {
      const BcmCecMessage m = record_of<BcmCecMessage>(payload);
      std::vector<int32_t> w = {m.header, static_cast<int32_t>(m.opcode)};
      for (int i = 0; i + 1 < m.length && i < 15; ++i) w.push_back(m.operands[i]);
      words(w.data(), w.size());
      break;
    }
    case BCM_EVENT_FACTORY_COMMAND: {
      const BcmFactoryCommand c = record_of<BcmFactoryCommand>(payload);
      const int32_t w[7] = {c.origin, c.code, c.function, c.set, c.value, c.selector, c.result};
      words(w, 7);
      break;
    }
    case BCM_EVENT_SBM_NOTIFY:
    default: {
      const size_t n = id == BCM_EVENT_SBM_NOTIFY ? 8 : length;
      const uint8_t* b = static_cast<const uint8_t*>(payload);
      s += " {";
      for (size_t i = 0; i < n; ++i) {
        char hex[8];
        std::snprintf(hex, sizeof hex, "%s%02X", i ? " " : "", b[i]);
        s += hex;
      }
      s += "}";
      break;
    }
  }
  return s;
}

// Every board event is printed (board control calls its subscribers on
// the thread that produced the event).
int on_event(void*, uint32_t id, const void* payload, uint32_t length) {
  std::lock_guard<std::mutex> hold(g_print_lock);
  host_console("%s\n", describe(id, payload, length).c_str());
  std::fflush(stdout);
  return 0;
}

// The host's trace of the middleware's events, beside the GUI's subscriber.
void on_middleware_event(void*, uint32_t id, const void* payload, uint32_t length) {
  std::lock_guard<std::mutex> hold(g_print_lock);
  std::string s = "middleware event " + std::to_string(id);
  if (id == TMW_EVENT_KEY && payload && length >= sizeof(TmwKeyRecord)) {
    const TmwKeyRecord k = record_of<TmwKeyRecord>(payload);
    s += " {" + std::to_string(k.source) + ", " + key_name(k.key) + "}";
  } else if ((id == TMW_EVENT_WAKEUP || id == TMW_EVENT_STANDBY) && payload && length >= 4) {
    s += std::string(id == TMW_EVENT_WAKEUP ? " WAKEUP" : " STANDBY") + " {" +
         std::to_string(record_of<uint32_t>(payload)) + "}";
  } else if (length) {
    s += " (" + std::to_string(length) + " bytes)";
  }
  host_console("%s\n", s.c_str());
  std::fflush(stdout);
}

// ---- The set's process: this one, or the child the GUI program forks ----------------------------

pid_t g_host_pid = 0;               // the process that powered the board on
std::atomic<pid_t> g_set_child{0};  // the set's child, seen from the first process
bool g_in_set_child = false;        // this is the set's child
pthread_t g_main_thread;
bool g_set_fork_expected = false;  // the GUI program's fork is the next of the main thread
bool g_set_forking = false;
int g_end_pipe[2] = {-1, -1};  // first process -> child: the status to end with
int g_pid_pipe[2] = {-1, -1};  // child -> first process: its pid

// ---- Screenshots: on SIGUSR1 and at the end of the run -------------------------------------------

std::string g_screenshot;  // the host file; empty: none
std::mutex g_screenshot_lock;
bool g_screenshots_over = false;
sem_t g_screenshot_asked;

// The first process from the GUI program's fork on: the set's process is
// the child, whose pid may not be known yet.
std::atomic<bool> g_set_forked{false};
std::atomic<bool> g_screenshot_pending{false};  // asked for before the child's pid came
std::atomic<bool> g_hold_pending{false};        // a hold or its end, asked for before the child's pid came
std::atomic<int> g_holds_asked{0};              // holds or their ends for the screenshot thread

// The signal for a screenshot asked for while the child's pid was not known,
// once it is (from the signal's handler or from the thread that learns the
// pid, whichever comes last).
void hand_on_pending_screenshot() {
  const pid_t child = g_set_child.load();
  if (child > 0 && g_screenshot_pending.exchange(false)) kill(child, SIGUSR1);
  if (child > 0 && g_hold_pending.exchange(false)) kill(child, SIGUSR2);
}

// The GUI's time-outs held still, or running on again, as the line says.
void switch_hold() {
  if (g_set_forked.load()) {
    // Asked for before the fork and left to this process: the set's child holds its GUI.
    g_hold_pending = true;
    hand_on_pending_screenshot();
    return;
  }
  const int held = kit_timers_held() ? 0 : 1;
  kit_timers_hold(held);
  std::lock_guard<std::mutex> print(g_print_lock);
  host_console("GUI time-outs %s\n", held ? "held" : "running");
  std::fflush(stdout);
}

void take_screenshot() {
  std::lock_guard<std::mutex> hold(g_screenshot_lock);
  if (g_set_forked.load()) {
    // Asked for before the fork and left to this process: the set's child
    // takes it.
    g_screenshot_pending = true;
    hand_on_pending_screenshot();
    return;
  }
  if (g_screenshots_over) return;
  const int r = host_screenshot(g_screenshot.c_str());
  const int e = errno;
  std::lock_guard<std::mutex> print(g_print_lock);
  if (r == 0) {
    host_console("screenshot written to %s\n", g_screenshot.c_str());
  } else {
    host_console("cannot write the screenshot %s: %s\n", g_screenshot.c_str(), std::strerror(e));
  }
  std::fflush(stdout);
}

// A screenshot is taken in the set's process, which holds the display:
// the first process hands the signal on to its child.
void on_sigusr1(int) {
  const pid_t child = g_set_child.load();
  if (child > 0) {
    kill(child, SIGUSR1);
  } else if (g_set_forked.load()) {
    g_screenshot_pending = true;
    hand_on_pending_screenshot();
  } else {
    sem_post(&g_screenshot_asked);
  }
}

// The same in the process that holds the GUI; a hold for the GUI of a child is handed on as a screenshot is.
void on_sigusr2(int) {
  const pid_t child = g_set_child.load();
  if (child > 0) {
    kill(child, SIGUSR2);
  } else if (g_set_forked.load()) {
    g_hold_pending = true;
    hand_on_pending_screenshot();
  } else {
    g_holds_asked.fetch_add(1);
    sem_post(&g_screenshot_asked);
  }
}

// Each post is one request: a hold (or its end) when one is counted, else a screenshot.
void* screenshot_thread(void* started) {
  sem_post(static_cast<sem_t*>(started));
  for (;;) {
    while (sem_wait(&g_screenshot_asked) != 0 && errno == EINTR) {
    }
    int holds = g_holds_asked.load();
    while (holds > 0 && !g_holds_asked.compare_exchange_weak(holds, holds - 1)) {
    }
    if (holds > 0) {
      switch_hold();
    } else {
      take_screenshot();
    }
  }
  return nullptr;
}

// The thread runs before this returns, so that nothing forked later
// inherits a lock it holds.
void start_screenshot_thread() {
  sem_t started;
  sem_init(&started, 0, 0);
  pthread_t t;
  if (pthread_create(&t, nullptr, screenshot_thread, &started) != 0) {
    std::fprintf(stderr, "tvapp: no screenshots on SIGUSR1: the thread cannot start\n");
    sem_destroy(&started);
    return;
  }
  pthread_detach(t);
  while (sem_wait(&started) != 0 && errno == EINTR) {
  }
  sem_destroy(&started);
}

// SIGUSR1 asks for a screenshot from the start of the run; the first are
// taken once the board is on.
void ask_screenshots(const std::string& file) {
  g_screenshot = file;
  sem_init(&g_screenshot_asked, 0, 0);
  struct sigaction sa{};
  sa.sa_handler = on_sigusr1;
  sigemptyset(&sa.sa_mask);
  sa.sa_flags = SA_RESTART;
  sigaction(SIGUSR1, &sa, nullptr);
  sa.sa_handler = on_sigusr2;
  sigaction(SIGUSR2, &sa, nullptr);
}

// The last screenshot of the run, while the set's chip is still open.
void last_screenshot() {
  if (g_screenshot.empty()) return;
  take_screenshot();
  std::lock_guard<std::mutex> hold(g_screenshot_lock);
  g_screenshots_over = true;
}

// Asks the set's child to end with `status` and waits (bounded) until it
// has; a child that does not end is killed.
void end_child(int status) {
  if (g_set_child.load() <= 0) return;
  {
    std::lock_guard<std::mutex> hold(g_run.lock);
    if (g_run.child_ended) return;
  }
  const uint8_t byte = static_cast<uint8_t>(status);
  if (::write(g_end_pipe[1], &byte, 1) != 1) kill(g_set_child.load(), SIGTERM);
  std::unique_lock<std::mutex> hold(g_run.lock);
  if (!g_run.changed.wait_for(hold, std::chrono::seconds(60), [] { return g_run.child_ended; })) {
    kill(g_set_child.load(), SIGKILL);
    g_run.changed.wait(hold, [] { return g_run.child_ended; });
  }
}

// The host board's end, once, whoever comes first (the end of the run, a
// signal, a reset). The set's process: the last screenshot, board control's
// threads, its destructor. The first process: the set's child ended first,
// then the board's power.
std::mutex g_end_lock;
bool g_ended = false;
void end_host() {
  std::lock_guard<std::mutex> hold(g_end_lock);
  if (g_ended) return;
  g_ended = true;
  if (g_in_set_child) {
    host_window_stop();
    last_screenshot();
    bcm_HostShutdown();
    BCM_Destructor();
    std::fflush(stdout);
    std::fflush(stderr);
    return;
  }
  const bool forked = g_set_child.load() > 0;
  if (forked) {
    end_child(255);
  } else {
    host_window_stop();
    last_screenshot();
    bcm_HostShutdown();
    BCM_Destructor();
  }
  board::power_off();
  std::fflush(stdout);
  std::fflush(stderr);
}

// The end of a process of the run, with its exit status. Once the set runs
// in a child, each of the two processes ends here after its part: the leak
// check of a sanitizer build would take the threads the child was forked
// beside for its own, which it cannot stop.
void end_host_at_exit(int status, void*) {
  end_host();
  if (g_in_set_child || g_set_child.load() > 0) {
    board::end_process();
    _exit(status);
  }
}

// How long the end waits for the GUI thread's shut-down: less than a thread
// that faulted waits for the orderly end.
constexpr int32_t kGuiStopMs = 5000;

// The first end of the run, before exit destroys anything: the GUI thread
// stops (its timers read the program's objects) and the board ends while
// every object is whole. A process of a forked run then ends at once, as
// end_host_at_exit would: no thread of it runs while objects are destroyed.
void before_exit(int status) {
  if (gui_stop(kGuiStopMs) != 0) {
    std::lock_guard<std::mutex> hold(g_print_lock);
    host_console("the GUI thread did not stop within %d ms; ending without it\n", static_cast<int>(kGuiStopMs));
    std::fflush(stdout);
  }
  end_host_at_exit(status, nullptr);
}

// The set's child: a thread waits for the first process's end request (or
// its end: the pipe closes) and ends the child through its exit.
void* end_listener(void*) {
  uint8_t status = 255;
  ssize_t n;
  while ((n = ::read(g_end_pipe[0], &status, 1)) < 0 && errno == EINTR) {
  }
  bcm_HostExit(n == 1 ? status : 255);
}

// The first process: a thread waits for the set's child to end.
void* child_reaper(void*) {
  pid_t child = 0;
  ssize_t n;
  while ((n = ::read(g_pid_pipe[0], &child, sizeof child)) < 0 && errno == EINTR) {
  }
  if (n != sizeof child || child <= 0) return nullptr;
  g_set_child = child;
  hand_on_pending_screenshot();
  int st = 0;
  while (waitpid(child, &st, 0) < 0 && errno == EINTR) {
  }
  std::lock_guard<std::mutex> hold(g_run.lock);
  g_run.child_ended = true;
  g_run.child_status = WIFEXITED(st) ? WEXITSTATUS(st) : 255;
  g_run.changed.notify_all();
  return nullptr;
}

// A host thread, running before this returns: a fork meanwhile would give
// the child the locks a starting thread holds.
struct ThreadStart {
  void* (*entry)(void*);
  sem_t started;
};

void* thread_body(void* arg) {
  auto* start = static_cast<ThreadStart*>(arg);
  void* (*entry)(void*) = start->entry;
  sem_post(&start->started);
  return entry(nullptr);
}

void start_thread(void* (*entry)(void*)) {
  ThreadStart start{entry, {}};
  sem_init(&start.started, 0, 0);
  pthread_t t;
  if (pthread_create(&t, nullptr, thread_body, &start) == 0) {
    pthread_detach(t);
    while (sem_wait(&start.started) != 0 && errno == EINTR) {
    }
  }
  sem_destroy(&start.started);
}

// The host's locks that the threads beside the forking one take at any
// moment of start-up: a screenshot (SIGUSR1) being written, a board event
// being printed, the simulator's power request. The fork waits until they
// are free and the child starts with all of them free.
const std::array<std::mutex*, 3> kForkLocks = {&g_screenshot_lock, &g_print_lock, &g_run.lock};

// The GUI program's one fork (of the main thread): what was printed goes
// out first, so that the child does not print it again.
void before_fork() {
  g_set_forking = g_set_fork_expected && pthread_equal(pthread_self(), g_main_thread);
  if (!g_set_forking) return;
  g_set_forked = true;
  forklocks::take_before_fork(kForkLocks);
  std::fflush(stdout);
  std::fflush(stderr);
}

void after_fork_parent() {
  if (!g_set_forking) return;
  forklocks::release_after_fork(kForkLocks);
  g_set_fork_expected = g_set_forking = false;
  ::close(g_end_pipe[0]);
  ::close(g_pid_pipe[1]);
  // A child that ended just before its end request leaves the pipe without
  // a reader: the write fails instead of ending this process.
  std::signal(SIGPIPE, SIG_IGN);
  start_thread(child_reaper);
}

void after_fork_child() {
  if (!g_set_forking) return;
  forklocks::release_after_fork(kForkLocks);
  // The end of the run is not among the locks the fork waits for (it stops
  // board control, which may wait on the forking thread): should another
  // thread have begun it, the child has the lock free and the end done.
  new (&g_end_lock) std::mutex;
  g_set_fork_expected = g_set_forking = false;
  g_in_set_child = true;
  g_set_child = 0;
  g_set_forked = false;
  g_screenshot_pending = false;
  g_hold_pending = false;
  g_holds_asked = 0;
  ::close(g_end_pipe[1]);
  ::close(g_pid_pipe[0]);
  // The screenshot thread runs before the first process learns this one's
  // pid, from when it hands SIGUSR1 on; what was asked for before the fork
  // the first process hands on too, so it is not taken here twice.
  if (!g_screenshot.empty()) {
    sem_init(&g_screenshot_asked, 0, 0);
    start_screenshot_thread();
  }
  const pid_t self = getpid();
  if (::write(g_pid_pipe[1], &self, sizeof self) != sizeof self) {
    std::fprintf(stderr, "tvapp: the set's process cannot tell the first one its pid\n");
  }
  ::close(g_pid_pipe[1]);
  start_thread(end_listener);
}

// ---- The USB sticks pulled and plugged while the set runs ------------------------------------------

// The host files of the --usb sticks, by SCSI host; and the first process's
// hold on the FIFO /host/usb, so that a line written there waits for its
// reader however early it comes.
std::vector<std::string> g_usb_images;
int g_usb_fifo = -1;
constexpr const char* kUsbFifo = "/host/usb";

// The FIFO beneath the board root, made new (anything else there goes).
void make_usb_fifo() {
  for (int tries = 0; tries < 2 && g_usb_fifo < 0; ++tries) {
    g_usb_fifo = bfs::open(kUsbFifo, O_RDWR | O_NONBLOCK | O_NOFOLLOW | O_NOCTTY | O_CLOEXEC);
    struct stat st;
    if (g_usb_fifo >= 0 && ::fstat(g_usb_fifo, &st) == 0 && S_ISFIFO(st.st_mode)) return;
    if (g_usb_fifo >= 0) ::close(g_usb_fifo);
    g_usb_fifo = -1;
    bfs::remove(kUsbFifo);
    bfs::mkfifo(kUsbFifo, 0600);
  }
  std::fprintf(stderr, "tvapp: cannot make %s beneath the board root: the sticks stay as they are\n", kUsbFifo);
}

// One line of /host/usb: "pull N" takes the stick of SCSI host N out, "plug N" puts it in again.
void usb_line(const std::string& line) {
  char verb[8] = "";
  unsigned host = 0;
  char end = 0;
  const bool parsed = std::sscanf(line.c_str(), "%7s %u%c", verb, &host, &end) == 2 && host < g_usb_images.size();
  const std::string word = verb;
  std::lock_guard<std::mutex> hold(g_print_lock);
  if (parsed && word == "pull") {
    if (board::usb_unplug(static_cast<int>(host)) == 0) {
      host_console("USB disk %s pulled from SCSI host %u\n", g_usb_images[host].c_str(), host);
    } else {
      host_console("no USB disk is plugged as SCSI host %u\n", host);
    }
  } else if (parsed && word == "plug") {
    const int letter = board::usb_plug(g_usb_images[host].c_str(), static_cast<int>(host));
    if (letter >= 0) {
      host_console("USB disk %s plugged as SCSI host %u: /dev/sd%c\n", g_usb_images[host].c_str(), host, 'a' + letter);
    } else {
      host_console("the USB disk %s cannot be plugged as SCSI host %u\n", g_usb_images[host].c_str(), host);
    }
  } else {
    host_console("%s takes \"pull N\" or \"plug N\" for the stick of --usb number N (from 0), not \"%s\"\n", kUsbFifo,
                 line.c_str());
  }
  std::fflush(stdout);
}

// The set's process reads the lines (the disks are its own): a reader of its
// own on the FIFO, which never ends while the first process holds it.
void* usb_reader(void*) {
  const int fd = bfs::open(kUsbFifo, O_RDONLY | O_NOFOLLOW | O_NOCTTY | O_CLOEXEC);
  std::string pending;
  char buffer[256];
  for (ssize_t n; fd >= 0 && (n = ::read(fd, buffer, sizeof buffer)) != 0;) {
    if (n < 0) {
      if (errno == EINTR) continue;
      break;
    }
    pending.append(buffer, static_cast<size_t>(n));
    for (size_t at; (at = pending.find('\n')) != std::string::npos; pending.erase(0, at + 1)) {
      usb_line(pending.substr(0, at));
    }
  }
  if (fd >= 0) ::close(fd);
  return nullptr;
}

// A tuning server's port as the host's line gives it.
std::string port_text(uint16_t port) { return port ? std::to_string(port) : std::string("(any free port)"); }

void print_where(const HostOptions& opt) {
  const std::string& root = opt.root;
  if (board::serial_far_end(2)) {
    // The links under the root, or the terminals themselves when the root
    // could not hold the links.
    const bool linked = board::serial_far_ends_linked();
    const std::string sbm = linked ? root + "/host/ttyS1" : board::serial_far_end(1);
    const std::string port = linked ? root + "/host/ttyS2" : board::serial_far_end(2);
    host_console("the standby micro-controller (a simulator) is at the far end of /dev/ttyS1: %s\n", sbm.c_str());
    host_console("the factory port /dev/ttyS2: picocom -b 115200 %s\n", port.c_str());
  } else {
    host_console("no serial lines on this host: no standby micro-controller, no factory port\n");
  }
  host_console("the IR receiver /dev/uirt0 takes 4-byte scancodes: %s/dev/uirt0\n", root.c_str());
  host_console(
      "the console takes key words on the standard input (power, vu, vd, m for MENU, ok, u, d, l, r, "
      "cu, cd, 0 to 9 ...)\n");
  if (g_usb_fifo >= 0) {
    host_console(
        "the USB sticks are pulled and plugged again by lines \"pull N\" and \"plug N\" (N from 0) into %s%s\n",
        root.c_str(), kUsbFifo);
  }
  if (opt.network) {
    host_console("the tuning server is on 127.0.0.1, UDP %s and TCP %s: tvapp/tuning_server/loma_tool.py\n",
                 port_text(opt.tuning_udp).c_str(), port_text(opt.tuning_tcp).c_str());
  }
  if (!g_screenshot.empty()) {
    host_console("kill -USR1 %d writes what the panel shows to %s\n", static_cast<int>(g_host_pid),
                 g_screenshot.c_str());
  }
  std::fflush(stdout);
}

// The simulator's reset: the set starts again, with the reset as its reason.
[[noreturn]] void restart(const HostOptions& opt, const char* self) {
  host_console("reset: starting again\n");
  std::fflush(stdout);
  end_child(0);
  end_host();
  std::vector<std::string> args = {self, "--board-root", opt.root};
  if (!opt.hwaccess_debug.empty()) args.insert(args.end(), {"--hwaccess-debug", opt.hwaccess_debug});
  args.insert(args.end(), {"--power-on-reason", std::to_string(SBM_POWERONREASON_RESETHOST)});
  for (const std::string& image : opt.usb) args.insert(args.end(), {"--usb", image});
  if (opt.network) args.push_back("--network");
  if (!opt.tuning_ports.empty()) args.insert(args.end(), {"--tuning-ports", opt.tuning_ports});
  if (!opt.screenshot.empty()) args.insert(args.end(), {"--screenshot", opt.screenshot});
  if (!opt.antenna.empty()) args.insert(args.end(), {"--antenna", opt.antenna});
  if (opt.window) args.push_back("--window");
  std::vector<char*> argv;
  for (std::string& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  execv("/proc/self/exe", argv.data());
  std::fprintf(stderr, "tvapp: cannot start again: %s\n", std::strerror(errno));
  std::_Exit(1);
}

// The keeper of the run in the first process: the simulator's power-off
// and reset, and the end of the set's child.
HostOptions g_options;
const char* g_self = nullptr;

void* run_keeper(void*) {
  std::unique_lock<std::mutex> hold(g_run.lock);
  g_run.changed.wait(hold, [] { return g_run.power != board::sbm::kPowerRunning || g_run.child_ended; });
  const int power = g_run.power;
  hold.unlock();
  if (power == board::sbm::kPowerReset) restart(g_options, g_self);
  if (power == board::sbm::kPowerOff) end_child(0);
  hold.lock();
  const int status = g_run.child_ended ? g_run.child_status : 0;
  hold.unlock();
  bcm_HostExit(status);
}

// Closing the panel's window ends the run as Ctrl-C does.
void on_window_closed() { kill(g_host_pid, SIGINT); }

// The GUI thread's start-up is done: the set is up and listens; the panel's
// window opens in the set's process, which holds the display.
void on_gui_started() {
  print_where(g_options);
  static bool usb_started = false;
  if (g_usb_fifo >= 0 && !usb_started) {
    usb_started = true;
    start_thread(usb_reader);
  }
  static bool window_started = false;
  if (g_options.window && !window_started) {
    window_started = true;
    host_window_start(on_window_closed);
  }
}

}  // namespace

int main(int argc, char** argv, char** envp) {
  HostOptions opt;
  if (!parse(argc, argv, &opt)) return 2;
  if (!board_root_usable(opt.root)) return 1;
  if (!opt.screenshot.empty()) ask_screenshots(opt.screenshot);
  std::string no_window;
  if (opt.window && host_window_probe(&no_window) != 0) {
    std::fprintf(stderr, "tvapp: --window cannot open a window: %s\n", no_window.c_str());
    return 1;
  }
  if (!lock_board_root(opt.root)) return 1;
  // The set's process and the first one share the standard output: each
  // writes whole lines.
  setvbuf(stdout, nullptr, _IOLBF, 0);
  g_options = opt;
  g_self = argv[0];
  g_host_pid = getpid();

  board::Options bo;
  bo.root = opt.root.c_str();
  bo.modules = host_modules();
  bo.module_count = kHostModuleCount;
  bo.tspf_microcode = VYR_TSPF_MICROCODE;
  bo.default_tuning = VYR_TUNING_IMAGE;
  bo.devices.network = opt.network;
  LOMA_HostSetPorts(opt.tuning_udp, opt.tuning_tcp);
  bo.chip.tps_gate_7ad4 = 1;  // the set's board: the transport processor's interrupts reach the driver
  chip::rf::RfSource on_air{};
  if (!opt.antenna.empty()) {
    on_air.frequency_hz = kAntennaHz;
    on_air.format = kAntennaFormat;
    std::snprintf(on_air.ts_file, sizeof on_air.ts_file, "%s", opt.antenna.c_str());
    on_air.snr_tenths_db = kAntennaSnrTenthsDb;
    on_air.agc = kAntennaAgc;
    on_air.repeat = 1;  // on the air without end, as a broadcast is
    bo.antenna = &on_air;
    bo.antenna_count = 1;
  }
  if (int r = board::power_on(bo); r != 0) {
    std::fprintf(stderr, "tvapp: cannot start the host board in %s: %s\n", opt.root.c_str(), std::strerror(-r));
    return 1;
  }
  for (size_t host = 0; host < opt.usb.size(); ++host) {
    char* image = realpath(opt.usb[host].c_str(), nullptr);
    int letter = image ? board::usb_plug(image, static_cast<int>(host)) : -1;
    if (letter < 0) {
      std::fprintf(stderr, "tvapp: cannot plug the disk image %s\n", opt.usb[host].c_str());
    } else {
      host_console("USB disk %s plugged as SCSI host %zu: /dev/sd%c\n", image, host, 'a' + letter);
    }
    g_usb_images.push_back(image ? image : opt.usb[host]);
    std::free(image);
  }
  if (!opt.usb.empty()) make_usb_fifo();
  board::sbm::Config sim;
  sim.echo = stdout;
  if (opt.power_on_reason >= 0) sim.power_on_reason = static_cast<uint8_t>(opt.power_on_reason);
  if (board::serial_far_end(1) && board::sbm::start(sim) == 0) board::sbm::on_power(on_power, nullptr);
  if (opt.panel_given && bcm_sysinfo_Set("ptyp", opt.panel.c_str()) != 0) {
    std::fprintf(stderr, "tvapp: cannot store the panel type \"%s\" in the flash variables\n", opt.panel.c_str());
  }

  if (!opt.screenshot.empty()) start_screenshot_thread();

  // Board start-up, as before the set's main runs.
  if (!opt.hwaccess_debug.empty()) bcm_HostSetModuleParams("hwaccess.ko", ("debug=" + opt.hwaccess_debug).c_str());
  BCM_Constructor();
  on_exit(end_host_at_exit, nullptr);
  bcm_HostSetBeforeExit(before_exit);

  // The host's trace: every board event and every middleware event.
  for (uint32_t id = 1; id < BCM_EVENT_COUNT; ++id) BCM_SubscribeEvent(id, on_event, nullptr);
  tmw_event_Subscribe(on_middleware_event, nullptr);
  gui_started_notice = on_gui_started;

  // The GUI program's fork, should it come: the pipes between the two
  // processes, the keeper of the run here.
  if (pipe2(g_end_pipe, O_CLOEXEC) != 0 || pipe2(g_pid_pipe, O_CLOEXEC) != 0) {
    std::fprintf(stderr, "tvapp: no pipes to a forked set: %s\n", std::strerror(errno));
    bcm_HostExit(1);
  }
  g_main_thread = pthread_self();
  g_set_fork_expected = true;
  pthread_atfork(before_fork, after_fork_parent, after_fork_child);
  start_thread(run_keeper);
  MainScreen_Install();
  gui_program_main(argc, argv, envp);
}
