// Board start-up and life cycle.
#include "tvapp/BCM/hdmi/bcm_hdmi.h"
#include "tvapp/BCM/life/bcm_life.h"

#include <fcntl.h>
#include <pthread.h>
#include <semaphore.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <climits>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <mutex>
#include <string>
#include <vector>

#include "platform/board/board.h"
#include "platform/board/board_clock.h"
#include "platform/board/mounts.h"
#include "platform/board/shell.h"
#include "platform/fs/boardfs.h"
#include "platform/fs/workdir.h"
#include "tvapp/BCM/bcm.h"
#include "tvapp/BCM/console/bcm_console.h"
#include "tvapp/BCM/base/bcm_dbg.h"
#include "tvapp/BCM/input/bcm_event.h"
#include "tvapp/BCM/sources/bcm_fe.h"
#include "tvapp/BCM/sources/bcm_sources.h"
#include "tvapp/BCM/hdmi/bcm_hdmitx.h"
#include "tvapp/BCM/input/bcm_hostlink.h"
#include "tvapp/BCM/base/bcm_kernlog.h"
#include "tvapp/BCM/media/bcm_monitor.h"
#include "tvapp/BCM/nvm/bcm_nvm.h"
#include "tvapp/BCM/display/bcm_panel.h"
#include "tvapp/BCM/settings/bcm_dest.h"
#include "tvapp/BCM/settings/bcm_dtt.h"
#include "tvapp/BCM/base/bcm_pending.h"
#include "tvapp/BCM/settings/bcm_storage.h"
#include "tvapp/BCM/input/bcm_sbm.h"
#include "tvapp/BCM/nvm/bcm_sysinfo.h"
#include "tvapp/BCM/media/bcm_usb_msd.h"
#include "tvapp/BCM/audio/bcm_wm8593.h"
#include "tvapp/chiplib/core/vyrcore_init.h"
#include "tvapp/chiplib/fw/hwl_context.h"
#include "tvapp/tuning_server/loma.h"

namespace {

std::atomic<int32_t> g_state{-1};
HwlProcessContext* g_hwl = nullptr;
long g_start_seconds = 0;
long g_start_microseconds = 0;
std::atomic<bool> g_input_started{false};

// Module loading: files of at most 16 MiB, read into a buffer that starts
// at 16 KiB and doubles whenever it is full.
constexpr size_t kFirstModuleBuffer = 16 * 1024;
constexpr size_t kMaxModuleBytes = 16u << 20;

std::mutex g_params_lock;
std::vector<std::pair<std::string, std::string>> g_params;

// The signals that end the process, and the thread that ends it.
sem_t g_signal_posted;
std::atomic<bool> g_signal_waiter{false};
std::atomic<bool> g_exiting{false};
std::atomic<void (*)(int)> g_before_exit{nullptr};
// How long a thread that faulted waits for the orderly end before the
// process ends without it.
constexpr long kFaultGraceSeconds = 10;

const char* module_params(const char* path) {
  const char* slash = std::strrchr(path, '/');
  const std::string file = slash ? slash + 1 : path;
  std::lock_guard<std::mutex> hold(g_params_lock);
  for (const auto& p : g_params)
    if (p.first == file) return p.second.c_str();
  return "";
}

int refuse(const char* shown, const char* why) {
  std::fprintf(stderr, "tvapp: %s not loaded: %s\n", shown, why);
  return 1;
}

// Reads the whole of fd into a heap buffer: its size, or -1.
long read_whole(int fd, char** out) {
  size_t capacity = kFirstModuleBuffer;
  char* buffer = static_cast<char*>(std::malloc(capacity));
  if (!buffer) return -1;
  size_t size = 0;
  for (;;) {
    if (size == capacity) {
      if (capacity > kMaxModuleBytes) break;  // larger than a module can be
      char* bigger = static_cast<char*>(std::realloc(buffer, capacity * 2));
      if (!bigger) break;
      buffer = bigger;
      capacity *= 2;
    }
    const ssize_t n = ::read(fd, buffer + size, capacity - size);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) break;
    if (n == 0) {
      *out = buffer;
      return static_cast<long>(size);
    }
    size += static_cast<size_t>(n);
  }
  std::free(buffer);
  return -1;
}

void* signal_waiter(void* started) {
  sem_post(static_cast<sem_t*>(started));
  for (;;) {
    while (sem_wait(&g_signal_posted) != 0 && errno == EINTR) {
    }
    bcm_HostExit(-1);
  }
  return nullptr;
}

// The waiting thread runs before this returns, so that a process forked
// next cannot inherit a lock that the starting thread holds.
void start_signal_waiter() {
  sem_init(&g_signal_posted, 0, 0);
  sem_t started;
  sem_init(&started, 0, 0);
  pthread_t t;
  if (pthread_create(&t, nullptr, signal_waiter, &started) == 0) {
    pthread_detach(t);
    while (sem_wait(&started) != 0 && errno == EINTR) {
    }
  } else {
    g_signal_waiter = false;
  }
  sem_destroy(&started);
}

// A forked child has the handlers but not the parent's threads: it gets a
// waiting thread of its own, so that a signal still ends it through exit.
void signal_waiter_after_fork() {
  g_exiting = false;
  if (g_signal_waiter) start_signal_waiter();
}

void install_signal_handlers() {
  if (!g_signal_waiter.exchange(true)) {
    static std::once_flag at_fork;
    std::call_once(at_fork, [] { pthread_atfork(nullptr, nullptr, signal_waiter_after_fork); });
    start_signal_waiter();
  }
  for (int s : {SIGINT, SIGSEGV, SIGTERM}) {
    // A signal that was ignored (a job in the background) stays ignored.
    if (std::signal(s, bcm_signal_handler) == SIG_IGN) std::signal(s, SIG_IGN);
  }
}

const char* reason_name(uint8_t reason) {
  switch (reason) {
    case SBM_POWERONREASON_IR: return "SBM_POWERONREASON_IR";
    case SBM_POWERONREASON_FP: return "SBM_POWERONREASON_FP";
    case SBM_POWERONREASON_VSYNC: return "SBM_POWERONREASON_VSYNC";
    case SBM_POWERONREASON_TIMEREXPIRED: return "SBM_POWERONREASON_TIMEREXPIRED";
    case SBM_POWERONREASON_SCART0INSERT: return "SBM_POWERONREASON_SCART0INSERT";
    case SBM_POWERONREASON_SCART1INSERT: return "SBM_POWERONREASON_SCART1INSERT";
    case SBM_POWERONREASON_RESETHOST: return "SBM_POWERONREASON_RESETHOST";
    case SBM_POWERONREASON_CORVANEWATCHDOG: return "SBM_POWERONREASON_CORVANEWATCHDOG";
    case SBM_POWERONREASON_HDMICEC: return "SBM_POWERONREASON_HDMICEC";
    default: return nullptr;
  }
}

void power_key(uint32_t source) { BCM_DispatchKey(source, KOVA_KEY_POWER); }

void terminate_trace(int line) { bcm_dbg_Print(BCM_DBG_DETAIL, "%s:%d", "BCM_Terminate", line); }

}  // namespace

// ---- The constructor and the destructor -----------------------------------------------------

void BCM_Constructor() {
  hk_timeval now{};
  board::gettimeofday(&now);
  g_start_seconds = static_cast<long>(now.tv_sec);
  g_start_microseconds = static_cast<long>(now.tv_usec);
  board::mount("none", "/sys", "sysfs", 0, "");
  if (bcm_is_nfs_root()) {
    bcm_dbg_Raw("This is NFS path\n");
    bfs::remove("/usr/local/microcode");
    bfs::remove("/usr/local/lib");
    bfs::remove("/etc/m410_nvm.conf");
    board::system("ln -s `pwd` /usr/local/microcode");
    board::system("ln -s `pwd` /usr/local/lib");
    board::system("ln -s `pwd`/m410_nvm.conf /etc/m410_nvm.conf");
  } else {
    board::chdir("KOVA");
    board::mount("/dev/mtdblock3", "/mnt/nvram", "jffs2", 0, nullptr);
    board::mount("/dev/mtdblock4", "/mnt/factory", "jffs2", 0, nullptr);
    board::mount("/dev/mtdblock6", "/default", "cramfs", 0, nullptr);
  }
  bcm_remove_module("hwaccess");
  bcm_remove_module("kfloat");
  bcm_remove_module("fuse");
  board::system("pwd");
  if (bcm_load_module("./kfloat.ko") != 0) bcm_dbg_Raw("Cannot open kfloat.ko!\n");
  if (bcm_load_module("./hwaccess.ko") != 0) bcm_dbg_Raw("Cannot open hwaccess.ko!\n");
  if (bcm_load_module("./fuse.ko") != 0) {
    bcm_dbg_Raw("Cannot open fuse.ko");
  } else {
    bcm_dbg_Raw("Fuse loaded ");
  }
  bcm_dbg_Print(BCM_DBG_ENTRY, "%s:%d", "BCM_Constructor", 268);
  Hwl_ClearProcessContext();
  VyrCore_Initialize();
  bcm_dbg_Print(BCM_DBG_ALWAYS, "#### Constructor ####");
  int32_t never = -1;
  if (g_state.compare_exchange_strong(never, 0)) {
    bcm_signal_Install();
    usb_msd_Init();
  } else {
    bcm_dbg_Raw("\nBCM: Already constructed!");
  }
}

void BCM_Destructor() {
  bcm_dbg_Print(BCM_DBG_ENTRY, "%s:%d", "BCM_Destructor", 306);
  BCM_Terminate();
  usb_msd_Terminate();
  HwlClose(g_hwl);
  g_hwl = nullptr;
  VyrCore_Terminate();
  bcm_dbg_Print(BCM_DBG_ALWAYS, "#### Destructor ####");
}

// ---- The life cycle ---------------------------------------------------------------------------

int32_t BCM_Init() {
  bcm_dbg_Print(BCM_DBG_ENTRY, "%s:%d", "BCM_Init", 325);
  board::resume_mounts();  // the USB disks mount again (after a power-off's stop)
  bcm_SetKernLogLevel(4);
  HwlProcessContext* context = nullptr;
  if (Hwl_Open(0, &context) == 0) g_hwl = context;
  for (uint32_t module = 0; module < HWL_COMPONENT_MAX; ++module) Hwl_SetDebugLevel(g_hwl, module, 3, 0);
  g_state = 1;
  wm8593_InitHook();
  wm8593_Init();
  bcm_hostlink_Init();
  g_input_started = true;
  bcm_panel_Init();
  bcm_event_Init();
  bcm_NvmMount();
  bcm_MakeDir("/mnt/nvram/dtt");
  sources_Init();
  bcm_dest_Init();
  bcm_fe_open();
  bcm_dtt_init();
  bcm_storage_Init();
  bcm_headphone_Init();
  bcm_monitor_start();
  uint8_t run_in = 0;
  if (bcm_sbm_RequestRead(SBM_REQ_GET_RUN_IN, &run_in) && run_in == 1) {
    bcm_dbg_Raw("\r\n DEBUG: !!!!!!!!!!!!!!!! enter run in mode : %s, %d \r\n", BCM_SOURCE_FILE, __LINE__);
    bcm_runin_Start();
  }
  return BCM_SUCCESS;
}

int32_t BCM_Wakeup() {
  bcm_dbg_Print(BCM_DBG_ENTRY, "%s:%d", "BCM_Wakeup", 470);
  bcm_sbm_StorePowerOffReason(0);
  uint8_t reason = 0;
  uint8_t extra = 0;
  bcm_hostlink_GetPowerOnReason(&reason, &extra);
  bcm_event_Enable(1);
  char newver[32] = "";
  if (bcm_sysinfo_Get("newver", newver, sizeof newver) == 0 && newver[0] == '1') {
    bcm_event_Disptach(BCM_EVENT_NEW_VERSION, nullptr, 0);
    bcm_sysinfo_Set("newver", "0");
  }
  const char* name = reason_name(reason);
  switch (reason) {
    case SBM_POWERONREASON_IR:
    case SBM_POWERONREASON_HDMICEC:
      bcm_dbg_Print(BCM_DBG_ALWAYS, "BCM_Wakeup:%s", name);
      power_key(BCM_KEY_SOURCE_IR);
      break;
    case SBM_POWERONREASON_FP:
    case SBM_POWERONREASON_RESETHOST:
    case SBM_POWERONREASON_CORVANEWATCHDOG:
      bcm_dbg_Print(BCM_DBG_ALWAYS, "BCM_Wakeup:%s", name);
      power_key(BCM_KEY_SOURCE_FRONT_PANEL);
      break;
    case SBM_POWERONREASON_FORCEON:
      bcm_dbg_Print(BCM_DBG_ALWAYS, "BCM_Wakeup:SBM_POWERONREASON_FORCEON: Treating as SBM_POWERONREASON_FP");
      power_key(BCM_KEY_SOURCE_FRONT_PANEL);
      break;
    case SBM_POWERONREASON_VSYNC: {
      bcm_dbg_Print(BCM_DBG_ALWAYS, "BCM_Wakeup:%s", name);
      const uint32_t sync = 1;
      bcm_event_Disptach(BCM_EVENT_VGA_SYNC, &sync, sizeof sync);
      break;
    }
    case SBM_POWERONREASON_TIMEREXPIRED: {
      bcm_dbg_Print(BCM_DBG_ALWAYS, "BCM_Wakeup:%s", name);
      const uint32_t timer = extra;
      bcm_event_Disptach(BCM_EVENT_WAKEUP_TIMER, &timer, 0);
      break;
    }
    case SBM_POWERONREASON_SCART0INSERT:
    case SBM_POWERONREASON_SCART1INSERT: {
      bcm_dbg_Print(BCM_DBG_ALWAYS, "BCM_Wakeup:%s", name);
      const BcmScartEvent scart = {reason == SBM_POWERONREASON_SCART0INSERT ? 12 : 13, 1};
      bcm_event_Disptach(BCM_EVENT_SCART_CHANGED, &scart, sizeof scart);
      break;
    }
    default:
      bcm_dbg_Print(BCM_DBG_WARN, "BCM_Wakeup: reason[%d]. Doing nothing", reason);
      power_key(BCM_KEY_SOURCE_FRONT_PANEL);
      break;
  }
  bcm_sbm_Request08(1);
  return BCM_SUCCESS;
}

int32_t BCM_Standby() {
  bcm_dbg_Print(BCM_DBG_ENTRY, "%s:%d", "BCM_Standby", 602);
  bcm_dbg_Print(BCM_DBG_INFO, "BCM_STANDBY.....\n");
  board::sync();
  bcm_NvmUmount();
  bcm_sbm_Request(SBM_REQ_AUDIO_MUTE, 1);
  wm8593_StandbyHook();
  wm8593_Standby();
  bcm_sbm_Request08(0);
  bcm_dbg_Raw("Power Off!!!\n");
  bcm_sbm_Request(SBM_REQ_POWER_STATE, 0);
  board::usleep(600000);
  bcm_sbm_SendPowerOffReason();
  return BCM_SUCCESS;
}

int32_t BCM_Terminate() {
  bcm_dbg_Print(BCM_DBG_ENTRY, "%s:%d", "BCM_Terminate", 646);
  if (g_state.exchange(0) == 0) return BCM_SUCCESS;
  // A USB disk's mount under way ends first: the power-off waits for no copy of its files.
  board::stop_mounts();
  terminate_trace(655);
  bcm_panel_SetPower(0);
  terminate_trace(656);
  bcm_NvmUmount();
  terminate_trace(659);
  bcm_fe_close();
  terminate_trace(660);
  sources_Terminate();
  terminate_trace(661);
  bcm_storage_Save();
  terminate_trace(663);
  bcm_event_Terminate();
  terminate_trace(664);
  bcm_NvmUmount();
  bcm_panel_Terminate();
  bcm_runin_End();
  bcm_monitor_stop();
  wm8593_StandbyHook();
  wm8593_Standby();
  return BCM_SUCCESS;
}

// ---- The rest ---------------------------------------------------------------------------------

HwlProcessContext* bcm_GetHwlContext() { return g_hwl; }
void bcm_HostSetHwlContext(HwlProcessContext* context) { g_hwl = context; }

void bcm_signal_handler(int signal) {
  if (signal != SIGINT && signal != SIGSEGV && signal != SIGTERM) return;
  if (!g_signal_waiter) _exit(255);  // nobody to end the process in order
  sem_post(&g_signal_posted);
  if (signal != SIGSEGV) return;
  // The faulting instruction cannot be returned to: this thread waits
  // while the waiting thread ends the process, and ends it itself should
  // that not come.
  timespec grace = {kFaultGraceSeconds, 0};
  while (nanosleep(&grace, &grace) != 0 && errno == EINTR) {
  }
  _exit(255);
}

void bcm_signal_Install() { install_signal_handlers(); }

int bcm_load_module(const char* path) {
  if (!path) return 1;
  const bool from_stdin = std::strcmp(path, "-") == 0;
  char shown[PATH_MAX] = "the standard input";
  int fd = STDIN_FILENO;
  if (!from_stdin) {
    const char* named = std::strncmp(path, "./", 2) == 0 ? path + 2 : path;  // shown without the "./"
    if (bfs::absolute(named, shown, sizeof shown) != 0) std::snprintf(shown, sizeof shown, "%s", path);
    // Never blocks (a FIFO) and reads no more than a module can be.
    fd = bfs::open(path, O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return refuse(shown, std::strerror(errno));
    struct stat st;
    const char* why = nullptr;
    if (::fstat(fd, &st) != 0) {
      why = std::strerror(errno);
    } else if (!S_ISREG(st.st_mode)) {
      why = S_ISFIFO(st.st_mode) ? "it is a FIFO, not a regular file" : "it is not a regular file";
    } else if (static_cast<uint64_t>(st.st_size) > kMaxModuleBytes) {
      why = "it is larger than a module can be";
    }
    if (why) {
      ::close(fd);
      return refuse(shown, why);
    }
  }
  char* image = nullptr;
  const long size = read_whole(fd, &image);
  if (!from_stdin) ::close(fd);
  if (size < 0) return refuse(shown, "it could not be read whole");
  const int r = board::init_module(image, static_cast<unsigned long>(size), module_params(path));
  const int err = errno;
  std::free(image);
  if (r == 0) return 0;
  return refuse(shown, err == ENOEXEC  ? "it is not a module image"
                       : err == ENOENT ? "no such module, or a parameter it does not have"
                       : err == EINVAL ? "a malformed module parameter"
                       : err == EEXIST ? "the module is loaded already"
                                       : std::strerror(err));
}

int bcm_remove_module(const char* name) { return board::delete_module(name) == 0 ? 0 : 1; }

int32_t bcm_GetState() { return g_state; }

void bcm_GetStartTime(long* seconds, long* microseconds) {
  if (seconds) *seconds = g_start_seconds;
  if (microseconds) *microseconds = g_start_microseconds;
}

// ---- Host -----------------------------------------------------------------------------------------

void bcm_HostSetModuleParams(const char* file_name, const char* params) {
  std::lock_guard<std::mutex> hold(g_params_lock);
  if (!file_name) {
    g_params.clear();
    return;
  }
  for (auto& p : g_params) {
    if (p.first == file_name) {
      p.second = params ? params : "";
      return;
    }
  }
  g_params.emplace_back(file_name, params ? params : "");
}

void bcm_HostSetBeforeExit(void (*before_exit)(int status)) { g_before_exit.store(before_exit); }

void bcm_HostExit(int status) {
  if (!g_exiting.exchange(true)) {
    if (auto before = g_before_exit.load()) before(status);
    std::exit(status);
  }
  for (;;) pause();
}

void bcm_HostShutdown() {
  board::stop_mounts();  // before the threads that mount are joined
  if (g_input_started.exchange(false)) bcm_hostlink_terminate();
  wm8593_HostJoin();
  bcm_hdmitx_HostJoin();
  LOMA_HostStop();
  bcm_dtt_HostJoin();
  bcm_dtt_HostForget();
  bcm_monitor_HostEnd();
  bcm_console_HostEnd();
}

void bcm_HostForget() {
  g_state = -1;
  g_hwl = nullptr;
  g_input_started = false;
  bcm_fe_HostForget();
  bcm_hdmi_HostForget();
  bcm_monitor_HostForget();
}
