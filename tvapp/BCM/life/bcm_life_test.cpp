// Board start-up and life cycle on a host board that carries the three
// kernel modules (kfloat, hwaccess, fuse, each noting its loads and
// removals): the constructor's mounts, module removals and loads, the
// network root, module files read whole; BCM_Init's order and its requests
// to the standby controller (its simulator), BCM_Wakeup's replay of every
// power-on reason, BCM_Standby's power-off, BCM_Terminate once; and the
// signals, each ending a child process through a thread of its own.
#include "tvapp/BCM/life/bcm_life.h"

#include <fcntl.h>
#include <pthread.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "hwaccess/hkd/module/hkd_module.h"
#include "platform/board/board.h"
#include "platform/board/board_keeper.h"
#include "platform/board/block_devices.h"
#include "platform/board/board_testing.h"
#include "platform/board/console.h"
#include "platform/board/disk_images_testing.h"
#include "platform/board/sbm_sim.h"
#include "platform/chip/chip.h"
#include "platform/fs/boardfs.h"
#include "platform/fs/workdir.h"
#include "platform/steps/step_journal.h"
#include "tvapp/BCM/bcm.h"
#include "tvapp/BCM/base/bcm_dbg.h"
#include "tvapp/BCM/settings/bcm_dest.h"
#include "tvapp/BCM/settings/bcm_dtt.h"
#include "tvapp/BCM/input/bcm_event.h"
#include "tvapp/BCM/console/bcm_factory.h"
#include "tvapp/BCM/sources/bcm_fe.h"
#include "tvapp/BCM/hdmi/bcm_hdmi.h"
#include "tvapp/BCM/hdmi/bcm_hdmitx.h"
#include "tvapp/BCM/input/bcm_input_testing.h"
#include "tvapp/BCM/media/bcm_usb_msd.h"
#include "tvapp/BCM/base/bcm_kernlog.h"
#include "tvapp/BCM/display/bcm_panel.h"
#include "tvapp/BCM/input/bcm_sbm.h"
#include "tvapp/BCM/nvm/bcm_sysinfo.h"
#include "tvapp/BCM/audio/bcm_wm8593.h"
#include "tvapp/chiplib/core/vyrcore_init.h"
#include "tvapp/chiplib/fw/hwl_context.h"
#include "tvapp/chiplib/os/os_sync.h"

namespace {

namespace sim = board::sbm;

// ---- Modules that note what happens to them (kernel data: a fixed text) ----

char g_module_log[256];
void note(const char* what) { std::strncat(g_module_log, what, sizeof g_module_log - std::strlen(g_module_log) - 1); }
int kfloat_init() { return note("+kfloat "), 0; }
void kfloat_exit() { note("-kfloat "); }
int fuse_init() { return note("+fuse "), 0; }
void fuse_exit() { note("-fuse "); }
int hwaccess_init() {
  note("+hwaccess ");
  return hwaccess_host_module()->init();
}
void hwaccess_exit() {
  note("-hwaccess ");
  hwaccess_host_module()->cleanup();
}
const hk_module kKfloat = {"kfloat", kfloat_init, kfloat_exit, nullptr, 0};
const hk_module kFuse = {"fuse", fuse_init, fuse_exit, nullptr, 0};
hk_module g_hwaccess;

std::string module_log() { return g_module_log; }

// The order in which events reach a subscriber.
std::vector<uint32_t> g_order;
int note_order(void*, uint32_t id, const void*, uint32_t) {
  g_order.push_back(id);
  return 0;
}
void clear_module_log() { g_module_log[0] = 0; }

std::vector<std::string> step_names(uint64_t after = 0) {
  std::vector<steps::Entry> all(steps::kMaxEntries);
  all.resize(steps::entries(all.data(), all.size(), after));
  std::vector<std::string> out;
  for (const steps::Entry& e : all) out.push_back(e.name);
  return out;
}

uint64_t last_seq() {
  std::vector<steps::Entry> all(steps::kMaxEntries);
  const size_t n = steps::entries(all.data(), all.size());
  return n ? all[n - 1].seq : 0;
}

// The board: a scratch root with the three module files, every board
// device, the real clock; board lines (with detail traces) on a tap.
class LifeBoard : public ::testing::Test {
 protected:
  void SetUp() override {
    steps::clear();
    bcm_event_HostClear();
    bcm_factory_HostReset();
    bcm_sysinfo_HostForget();
    bcm_HostForget();
    clear_module_log();
    g_hwaccess = *hwaccess_host_module();
    g_hwaccess.init = hwaccess_init;
    g_hwaccess.cleanup = hwaccess_exit;
    for (int s : {SIGINT, SIGSEGV, SIGTERM}) sigaction(s, nullptr, &saved_[s]);
    scratch_ = std::make_unique<board::ScratchRoot>("vyr-board");
    ASSERT_TRUE(scratch_->ok());
    board::Options o;
    o.root = scratch_->path().c_str();
    o.kernel_log_echo = false;
    o.devices.cmdline = cmdline_;
    static const hk_module* modules[3];
    modules[0] = &kKfloat;
    modules[1] = &g_hwaccess;
    modules[2] = &kFuse;
    o.modules = modules;
    o.module_count = 3;
    ASSERT_EQ(board::power_on(o), 0);
    powered_ = true;
    tap_ = std::make_unique<bcmtest::StdoutTap>();
    g_bcmDbg = BCM_DBG_ALWAYS | BCM_DBG_WARN | BCM_DBG_INFO | BCM_DBG_DETAIL;
    // The simulator answers on a thread of its own, on the real clock: on a
    // busy host its answer may take longer than the link's 200 ms, and the
    // answers are what these tests look at.
    bcm_sbm_HostSetReplyTimeout(1000);
  }
  void TearDown() override {
    if (constructed_) {
      bcm_HostShutdown();
      BCM_Destructor();
    }
    sim::stop();
    bcm_sbm_HostSetReplyTimeout(0);
    g_bcmDbg = BCM_DBG_ALWAYS | BCM_DBG_WARN;
    tap_.reset();
    bcm_event_HostClear();
    bcm_factory_HostReset();
    bcm_panel_HostForget();
    bcm_hdmitx_HostForget();
    wm8593_HostForget();
    bcm_sysinfo_HostForget();
    bcm_HostForget();
    VyrCore_HostForgetCore();
    Hwl_HostForgetContexts();
    if (powered_) board::power_off();
    scratch_.reset();
    // The test runner keeps its own signal handlers.
    for (int s : {SIGINT, SIGSEGV, SIGTERM}) sigaction(s, &saved_[s], nullptr);
  }

  // The constructor, its chip-library start-up pauses passing at once.
  void construct() {
    VyrCore_HostSetSleeper([](uint32_t) {});
    BCM_Constructor();
    VyrCore_HostSetSleeper(nullptr);
    constructed_ = true;
  }
  std::string host(const std::string& target) const {
    char out[PATH_MAX];
    return bfs::resolve_entry(target.c_str(), out, sizeof out) == 0 ? std::string(out) : std::string();
  }
  std::string mounts() const {
    char buf[4096] = {};
    const long n = bfs::read_file("/sys/KOVA/mounts", buf, sizeof buf - 1);
    return n > 0 ? std::string(buf, static_cast<size_t>(n)) : std::string();
  }
  std::string cwd() const {
    char buf[PATH_MAX];
    return bfs::getcwd(buf, sizeof buf) ? buf : "";
  }

  const char* cmdline_ = "root=/dev/mtdblock2 rootfstype=cramfs console=ttyS0,115200";
  bool powered_ = false;
  bool constructed_ = false;
  std::unique_ptr<board::ScratchRoot> scratch_;
  std::unique_ptr<bcmtest::StdoutTap> tap_;
  struct sigaction saved_[NSIG] = {};
};

// ---- The constructor ----------------------------------------------------------------------

TEST_F(LifeBoard, TheConstructorMountsReplacesTheModulesAndInstallsTheHandlers) {
  for (const char* f : {"/KOVA/kfloat.ko", "/KOVA/hwaccess.ko", "/KOVA/fuse.ko"})
    ASSERT_EQ(board::load_module_file(f, ""), 0);
  clear_module_log();
  EXPECT_EQ(bcm_GetState(), -1);
  construct();
  // The loaded modules removed, hwaccess first; then loaded from the KOVA folder.
  EXPECT_EQ(module_log(), "-hwaccess -kfloat -fuse +kfloat +hwaccess +fuse ");
  const std::string m = mounts();
  const size_t sys = m.find("none /sys sysfs");
  const size_t nvram = m.find("/dev/mtdblock3 /mnt/nvram jffs2");
  const size_t factory = m.find("/dev/mtdblock4 /mnt/factory jffs2");
  const size_t defaults = m.find("/dev/mtdblock6 /default cramfs");
  EXPECT_NE(sys, std::string::npos) << m;
  EXPECT_LT(sys, nvram);
  EXPECT_LT(nvram, factory);
  EXPECT_LT(factory, defaults);
  EXPECT_NE(defaults, std::string::npos) << m;
  EXPECT_EQ(cwd(), "/KOVA");
  const std::string out = tap_->text();
  EXPECT_NE(out.find("/KOVA\n"), std::string::npos) << "pwd";
  EXPECT_NE(out.find("Fuse loaded @$ BCM:#### Constructor #### $@\n"), std::string::npos) << out;
  EXPECT_EQ(out.find("Cannot open"), std::string::npos);
  EXPECT_EQ(bcm_GetState(), 0);
  EXPECT_NE(chip::reg_peek(0xAC8) & (1u << 29), 0u) << "USB storage's control bit";
  struct sigaction now{};
  for (int s : {SIGINT, SIGSEGV, SIGTERM}) {
    sigaction(s, nullptr, &now);
    EXPECT_EQ(now.sa_handler, bcm_signal_handler) << s;
  }
  long seconds = 0, microseconds = -1;
  bcm_GetStartTime(&seconds, &microseconds);
  EXPECT_GT(seconds, 0);
  EXPECT_GE(microseconds, 0);
  // A second construction does its one-time work no more.
  tap_->mark();
  construct();
  EXPECT_EQ(tap_->count("\nBCM: Already constructed!"), 1u);
  EXPECT_EQ(bcm_GetState(), 0);
}

TEST_F(LifeBoard, WithoutFuseKoStartUpGoesOn) {
  ASSERT_EQ(bfs::unlink("/KOVA/fuse.ko"), 0);
  testing::internal::CaptureStderr();
  construct();
  const std::string err = testing::internal::GetCapturedStderr();
  EXPECT_EQ(module_log(), "+kfloat +hwaccess ");
  const std::string out = tap_->text();
  const size_t at = out.find("Cannot open fuse.ko");
  ASSERT_NE(at, std::string::npos) << out;
  EXPECT_EQ(out.substr(at, 20), "Cannot open fuse.ko@") << "no line end";
  EXPECT_NE(out.find("@$ BCM:#### Constructor #### $@\n"), std::string::npos);
  EXPECT_NE(err.find("tvapp: /KOVA/fuse.ko not loaded: No such file or directory\n"), std::string::npos) << err;
  EXPECT_EQ(bcm_GetState(), 0);
}

class NfsBoard : public LifeBoard {
 protected:
  void SetUp() override {
    cmdline_ = "root=/dev/nfs nfsroot=10.0.0.1:/srv/tv console=ttyS0,115200";
    LifeBoard::SetUp();
  }
};

TEST_F(NfsBoard, ANetworkRootMountsNoPartitionAndLinksTheWorkingFolder) {
  // Started from the folder that holds the modules; stale entries in the way.
  ASSERT_EQ(bfs::mkdirs("/usr/local"), 0);
  ASSERT_EQ(bfs::write_file("/usr/local/lib", "old", 3), 0);
  ASSERT_EQ(bfs::write_file("/etc/m410_nvm.conf", "old", 3), 0);
  ASSERT_EQ(bfs::chdir("/KOVA"), 0);
  construct();
  EXPECT_TRUE(tap_->has("This is NFS path\n"));
  EXPECT_EQ(cwd(), "/KOVA") << "left as it was";
  const std::string m = mounts();
  EXPECT_NE(m.find("none /sys sysfs"), std::string::npos);
  EXPECT_EQ(m.find("mtdblock"), std::string::npos) << m;
  auto link = [&](const char* target) {
    char to[PATH_MAX] = "";
    ssize_t n = readlink(host(target).c_str(), to, sizeof to - 1);
    return n > 0 ? std::string(to, static_cast<size_t>(n)) : std::string();
  };
  EXPECT_EQ(link("/usr/local/microcode"), "../../KOVA");
  EXPECT_EQ(link("/usr/local/lib"), "../../KOVA");
  EXPECT_EQ(link("/etc/m410_nvm.conf"), "../KOVA/m410_nvm.conf");
  EXPECT_EQ(module_log(), "+kfloat +hwaccess +fuse ");
}

TEST_F(LifeBoard, ModuleFilesAreReadWholeFromAFileOrTheStandardInput) {
  char image[64];
  const int n = hk_module_image("kfloat", image, sizeof image);
  ASSERT_GT(n, 0);
  // 40 KiB: past the first buffer of 16 KiB, which doubles.
  std::string big(image, static_cast<size_t>(n));
  big.resize(40 * 1024, '\0');
  ASSERT_EQ(bfs::write_file("/KOVA/big.ko", big.data(), big.size()), 0);
  EXPECT_EQ(bcm_load_module("/KOVA/big.ko"), 0);
  EXPECT_EQ(module_log(), "+kfloat ");
  // "-" reads the standard input to its end.
  {
    board::ConsoleInput in;
    ASSERT_TRUE(in.ok());
    const int m = hk_module_image("fuse", image, sizeof image);
    ASSERT_EQ(in.type(std::string(image, static_cast<size_t>(m)).c_str()), 0);
    in.close_input();
    EXPECT_EQ(bcm_load_module("-"), 0);
  }
  EXPECT_EQ(module_log(), "+kfloat +fuse ");
  EXPECT_EQ(bcm_remove_module("fuse"), 0);
  EXPECT_NE(bcm_remove_module("fuse"), 0) << "not loaded any more";
  // What is refused, and why.
  ASSERT_EQ(::mkfifo(host("/KOVA/fifo.ko").c_str(), 0644), 0);
  ASSERT_EQ(bfs::write_file("/KOVA/text.ko", "text", 4), 0);
  const int huge = ::open(host("/KOVA/huge.ko").c_str(), O_WRONLY | O_CREAT, 0644);
  ASSERT_GE(huge, 0);
  ASSERT_EQ(::ftruncate(huge, (16 << 20) + 1), 0);
  ::close(huge);
  struct Case {
    const char* path;
    const char* why;
  } cases[] = {
      {"/KOVA/fifo.ko", "it is a FIFO, not a regular file"},  {"/KOVA", "it is not a regular file"},
      {"/KOVA/huge.ko", "it is larger than a module can be"}, {"/KOVA/text.ko", "it is not a module image"},
      {"/KOVA/none.ko", "No such file or directory"},         {"/KOVA/kfloat.ko", "the module is loaded already"},
  };
  for (const Case& c : cases) {
    testing::internal::CaptureStderr();
    EXPECT_EQ(bcm_load_module(c.path), 1) << c.path;
    EXPECT_EQ(testing::internal::GetCapturedStderr(), std::string("tvapp: ") + c.path + " not loaded: " + c.why + "\n");
  }
  EXPECT_EQ(bcm_load_module(nullptr), 1);
}

// ---- The life cycle ----------------------------------------------------------------------------

class Running : public LifeBoard {
 protected:
  void SetUp() override {
    LifeBoard::SetUp();
    if (HasFatalFailure()) return;
    sim::Config c;
    c.run_in = run_in_;
    ASSERT_EQ(sim::start(c), 0);
    ASSERT_TRUE(console_.ok());
    construct();
    for (uint32_t id = 1; id < BCM_EVENT_COUNT; ++id)
      ASSERT_EQ(BCM_SubscribeEvent(id, bcmtest::Recorder::callback, &rec_), 0);
  }
  // The simulator's log as "type/value" words, from entry `from` on, once
  // it holds `count` entries from there (within the wait bound): the
  // simulator logs a request when its thread reads it off the line, which
  // under load may be after the board's wait for the answer has given up.
  std::vector<std::string> requests(size_t from, size_t count) const {
    boardtest::sbm_log_holds(from + count);
    std::vector<sim::LogEntry> l(sim::log_size() + 16);
    l.resize(sim::log(l.data(), l.size(), from));
    std::vector<std::string> out;
    for (const sim::LogEntry& e : l) out.push_back(std::to_string(e.type()) + "/" + std::to_string(e.value()));
    return out;
  }
  std::vector<sim::LogEntry> entries(size_t from) const {
    std::vector<sim::LogEntry> l(sim::log_size() + 16);
    l.resize(sim::log(l.data(), l.size(), from));
    return l;
  }

  uint8_t run_in_ = 0;
  board::ConsoleInput console_;
  bcmtest::Recorder rec_;
};

TEST_F(Running, InitStartsBoardControlInItsOrderAndWakeupReplaysThePowerOnReason) {
  ASSERT_EQ(bcm_sysinfo_Set("newver", "1"), 0);
  g_order.clear();
  for (uint32_t id : {BCM_EVENT_NEW_VERSION, BCM_EVENT_KEY}) ASSERT_EQ(BCM_SubscribeEvent(id, note_order, nullptr), 0);
  const uint64_t before = last_seq();
  ASSERT_EQ(BCM_Init(), 0);
  EXPECT_EQ(bcm_GetState(), 1);
  // The later owners' steps, in their order, each once (the chip
  // library's own steps of its open come between them).
  const std::vector<std::string> later = {"DTT_Initialize"};
  std::vector<std::string> seen;
  for (const std::string& name : step_names(before))
    if (std::find(later.begin(), later.end(), name) != later.end() || name.rfind("bcm_", 0) == 0) seen.push_back(name);
  EXPECT_EQ(seen, later);
  EXPECT_TRUE(boardtest::eventually([&] { return tap_->has("@$ BCM:Monitor Task: Started...... $@\n"); }));
  // The destinations, the tuning data and the property storage are up: an
  // empty board took the settings defaults and wrote them.
  uint32_t destinations = 0;
  EXPECT_EQ(bcm_dest_GetDestination(0, &destinations), 0);
  EXPECT_EQ(destinations, BCM_DEST_MAIN_VIDEO | BCM_DEST_AUDIO_I2S_0);
  EXPECT_TRUE(tap_->has("@$ BCM:Property storage: settings record unusable, defaults taken $@\n"));
  std::vector<uint8_t> record(20000);
  EXPECT_EQ(bfs::read_file("/mnt/nvram/BCM_NVRAM.dat", record.data(), record.size()), 12004);
  EXPECT_NE(bcm_GetHdmiReceiver(), nullptr) << "the HDMI receiver opened";
  EXPECT_TRUE(tap_->has("@$ BCM:Headphone is ")) << "the headphone jack looked at";
  EXPECT_TRUE(tap_->has("\n Start  HwlFe_Open  BOOTSTAGE34:")) << "the front end opened";
  EXPECT_NE(bcm_GetFrontEnd(), nullptr);
  EXPECT_EQ(requests(0, 4), (std::vector<std::string>{"34/0", "34/1", "34/2", "75/0"}))
      << "the HDMI ports' lines low at the receiver's open, then the run mode";
  EXPECT_FALSE(tap_->has("enter run in mode"));
  int32_t level = 0;
  EXPECT_EQ(bcm_GetKernLogLevel(&level), 0);
  EXPECT_EQ(level, 4);
  HwlProcessContext* context = bcm_GetHwlContext();
  ASSERT_TRUE(Hwl_ContextValid(context));
  for (int32_t l : context->frame->print_level) EXPECT_EQ(l, 3);
  EXPECT_TRUE(bfs::exists("/mnt/nvram/dtt"));
  EXPECT_TRUE(tap_->has("@$ BCM:Events: Disabled $@\n"));
  EXPECT_EQ(bcm_panel_IsBacklightOn(), 0u) << "the set starts dark";

  // Wake-up: events on, "newver" first, the reason's POWER key, request 8 five times.
  ASSERT_EQ(BCM_Wakeup(), 0);
  for (uint32_t id : {BCM_EVENT_NEW_VERSION, BCM_EVENT_KEY}) BCM_UnsubscribeEvent(id, note_order);
  EXPECT_EQ(requests(4, 6), (std::vector<std::string>{"17/0", "8/1", "8/1", "8/1", "8/1", "8/1"}));
  ASSERT_EQ(rec_.total(), 2u);
  EXPECT_EQ(rec_.count(BCM_EVENT_NEW_VERSION), 1u);
  EXPECT_EQ(rec_.keys(), (std::vector<BcmKeyEvent>{{BCM_KEY_SOURCE_FRONT_PANEL, KOVA_KEY_POWER}}));
  EXPECT_EQ(g_order, (std::vector<uint32_t>{BCM_EVENT_NEW_VERSION, BCM_EVENT_KEY}));
  char newver[32] = "";
  EXPECT_EQ(bcm_sysinfo_Get("newver", newver, sizeof newver), 0);
  EXPECT_STREQ(newver, "0");
  EXPECT_TRUE(tap_->has("@$ BCM:BCM_Wakeup:SBM_POWERONREASON_FP $@\n"));

  // Every reason.
  struct Case {
    uint8_t reason, extra;
    uint32_t event;
    std::vector<uint8_t> payload;  // the key's source, or the payload's bytes
    uint32_t length;
    const char* line;
  } cases[] = {
      {1, 0, BCM_EVENT_KEY, {0}, 8, "@$ BCM:BCM_Wakeup:SBM_POWERONREASON_IR $@\n"},
      {3, 0, BCM_EVENT_VGA_SYNC, {1, 0, 0, 0}, 4, "@$ BCM:BCM_Wakeup:SBM_POWERONREASON_VSYNC $@\n"},
      {4, 2, BCM_EVENT_WAKEUP_TIMER, {2, 0, 0, 0}, 0, "@$ BCM:BCM_Wakeup:SBM_POWERONREASON_TIMEREXPIRED $@\n"},
      {5,
       0,
       BCM_EVENT_KEY,
       {1},
       8,
       "@$ BCM:BCM_Wakeup:SBM_POWERONREASON_FORCEON: Treating as SBM_POWERONREASON_FP $@\n"},
      {6, 0, BCM_EVENT_KEY, {1}, 8, "@$ BCM:BCM_Wakeup: reason[6]. Doing nothing $@\n"},
      {7,
       0,
       BCM_EVENT_SCART_CHANGED,
       {12, 0, 0, 0, 1, 0, 0, 0},
       8,
       "@$ BCM:BCM_Wakeup:SBM_POWERONREASON_SCART0INSERT $@\n"},
      {8,
       0,
       BCM_EVENT_SCART_CHANGED,
       {13, 0, 0, 0, 1, 0, 0, 0},
       8,
       "@$ BCM:BCM_Wakeup:SBM_POWERONREASON_SCART1INSERT $@\n"},
      {9, 0, BCM_EVENT_KEY, {1}, 8, "@$ BCM:BCM_Wakeup:SBM_POWERONREASON_RESETHOST $@\n"},
      {10, 0, BCM_EVENT_KEY, {1}, 8, "@$ BCM:BCM_Wakeup:SBM_POWERONREASON_CORVANEWATCHDOG $@\n"},
      {11, 0, BCM_EVENT_KEY, {0}, 8, "@$ BCM:BCM_Wakeup:SBM_POWERONREASON_HDMICEC $@\n"},
      {0, 0, BCM_EVENT_KEY, {1}, 8, "@$ BCM:BCM_Wakeup: reason[0]. Doing nothing $@\n"},
      {200, 0, BCM_EVENT_KEY, {1}, 8, "@$ BCM:BCM_Wakeup: reason[200]. Doing nothing $@\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.reason));
    sim::set_power_on_reason(c.reason, c.extra);
    rec_.clear();
    tap_->mark();
    const size_t at = sim::log_size();
    ASSERT_EQ(BCM_Wakeup(), 0);
    EXPECT_EQ(tap_->count(c.line), 1u) << tap_->text();
    ASSERT_EQ(rec_.total(), 1u);
    const bcmtest::Received e = rec_.of(c.event).at(0);
    EXPECT_EQ(e.length, c.length);
    if (c.event == BCM_EVENT_KEY) {
      EXPECT_EQ(rec_.keys()[0], (BcmKeyEvent{c.payload[0], KOVA_KEY_POWER}));
    } else {
      EXPECT_EQ(e.data, c.payload);
    }
    EXPECT_EQ(requests(at, 6), (std::vector<std::string>{"17/0", "8/1", "8/1", "8/1", "8/1", "8/1"}));
  }
  // No answer to the reason (after the link's own wait): the set counts as forced on.
  sim::set_reply(SBM_REQ_GET_POWER_ON_REASON, sim::Reply::kNever);
  rec_.clear();
  const size_t unanswered = sim::log_size();
  bcm_sbm_HostSetReplyTimeout(0);
  ASSERT_EQ(BCM_Wakeup(), 0);
  bcm_sbm_HostSetReplyTimeout(1000);
  EXPECT_EQ(requests(unanswered, 6), (std::vector<std::string>{"17/0", "8/1", "8/1", "8/1", "8/1", "8/1"}));
  EXPECT_TRUE(tap_->has("SBM_POWERONREASON_FORCEON: Treating as SBM_POWERONREASON_FP"));
  EXPECT_EQ(rec_.keys(), (std::vector<BcmKeyEvent>{{BCM_KEY_SOURCE_FRONT_PANEL, KOVA_KEY_POWER}}));
  sim::set_reply(SBM_REQ_GET_POWER_ON_REASON, sim::Reply::kAck);

  // Standby: the NVM partitions go, the codec is muted and powered down,
  // and the controller gets its requests, the reason 600 ms after the power-off.
  BCM_SetPowerOffReason(9);
  ASSERT_TRUE(wm8593_HostJoin()) << "the codec loaded";
  const size_t at = sim::log_size();
  tap_->mark();
  ASSERT_EQ(BCM_Standby(), 0);
  EXPECT_EQ(requests(at, 8), (std::vector<std::string>{"32/1", "8/0", "8/0", "8/0", "8/0", "8/0", "0/0", "128/9"}));
  const std::vector<sim::LogEntry> l = entries(at);
  EXPECT_GE(l[7].time_ns - l[6].time_ns, 600000000ull);
  EXPECT_EQ(sim::power_state(), sim::kPowerOff);
  EXPECT_FALSE(board::is_mounted("/mnt/nvram"));
  EXPECT_FALSE(board::is_mounted("/mnt/factory"));
  EXPECT_EQ(chip::reg_peek(0xA78) & 0x0Cu, 0x08u) << "the codec muted and powered down";
  EXPECT_TRUE(tap_->has("Power Off!!!\n"));
  EXPECT_TRUE(tap_->has("@$ BCM:BCM_STANDBY.....\n $@\n"));
  // The next wake-up clears the stored power-off reason.
  ASSERT_EQ(BCM_Wakeup(), 0);
  const size_t again = sim::log_size();
  ASSERT_EQ(bcm_sbm_SendPowerOffReason(), 1);
  EXPECT_EQ(requests(again, 1), (std::vector<std::string>{"128/0"}));
}

TEST_F(Running, TerminateUndoesInitOnce) {
  ASSERT_EQ(BCM_Init(), 0);
  g_bcmDbg |= BCM_DBG_DETAIL;
  const uint64_t before = last_seq();
  tap_->mark();
  ASSERT_EQ(BCM_Terminate(), 0);
  EXPECT_EQ(bcm_GetState(), 0);
  std::vector<std::string> ended;
  for (const std::string& name : step_names(before))
    if (name.rfind("bcm_", 0) == 0) ended.push_back(name);
  EXPECT_TRUE(ended.empty());
  EXPECT_TRUE(tap_->has("@$ BCM:Monitor Task: Ended...... $@\n")) << "the monitor thread ended";
  EXPECT_EQ(bcm_GetHdmiReceiver(), nullptr) << "the HDMI receiver closed";
  EXPECT_EQ(bcm_GetFrontEnd(), nullptr) << "the front end closed";
  size_t at = 0;
  for (int line : {655, 656, 659, 660, 661, 663, 664}) {
    const std::string t = "@$ BCM:BCM_Terminate:" + std::to_string(line) + " $@\n";
    EXPECT_EQ(tap_->count(t), 1u) << t;
    const size_t next = tap_->text().find(t, at);
    EXPECT_NE(next, std::string::npos) << t << " in its order";
    at = next == std::string::npos ? at : next;
  }
  EXPECT_FALSE(board::is_mounted("/mnt/nvram"));
  EXPECT_FALSE(bcm_event_IsEnabled());
  // A second terminate does nothing.
  const uint64_t after = last_seq();
  tap_->mark();
  ASSERT_EQ(BCM_Terminate(), 0);
  EXPECT_TRUE(step_names(after).empty());
  EXPECT_EQ(tap_->count("@$ BCM:BCM_Terminate:655 $@\n"), 0u);
  // The destructor: terminate (nothing left), USB handling, the context, the core.
  tap_->mark();
  bcm_HostShutdown();
  BCM_Destructor();
  constructed_ = false;
  EXPECT_EQ(tap_->count("@$ BCM:#### Destructor #### $@\n"), 1u);
  EXPECT_EQ(bcm_GetHwlContext(), nullptr);
}

// The set's power-off ends a USB disk's mount under way (the scan's, on a
// thread of its own): its copy goes no further, the stick is not mounted, and
// the power-off waits for no copy of its files.
TEST_F(Running, TerminateEndsAUsbMountUnderWay) {
  namespace fs = std::filesystem;
  const fs::path dir = fs::temp_directory_path() / ("vyr-life-usb-" + std::to_string(::getpid()));
  constexpr int kPhotos = 48;
  const std::string image = (dir / "photos.img").string();
  ASSERT_TRUE(disktest::big_photos_stick(image, (dir / "tree").string(), kPhotos));
  ASSERT_EQ(BCM_Init(), 0);
  ASSERT_EQ(board::usb_plug(image.c_str(), 0), 0);
  // The photos staged, looked at while the scan mounts: the power-off comes long before the last.
  auto staged = [&] { return disktest::staged_files(scratch_->path(), "Photos"); };
  std::atomic<bool> scanned{false};
  std::atomic<long> most{0};
  std::thread scan([&] {
    scan_scsi_dev();
    scanned.store(true);
  });
  std::thread watcher([&] {
    while (!scanned.load()) most.store(std::max(most.load(), staged()));
  });
  const bool under_way = boardtest::eventually([&] { return staged() >= 2; });
  ASSERT_EQ(BCM_Terminate(), 0);
  EXPECT_TRUE(boardtest::eventually([&] { return scanned.load(); })) << "the scan ended";
  scan.join();
  watcher.join();
  EXPECT_TRUE(under_way);
  EXPECT_FALSE(board::is_mounted("/mnt/sda1"));
  EXPECT_LT(most.load(), kPhotos) << "the copy went on to its end";
  EXPECT_TRUE(boardtest::eventually([&] { return !fs::exists(host("/host/stage")); })) << "the copy removed meanwhile";
  board::usb_unplug_all();
  fs::remove_all(dir);
}

class RunIn : public Running {
 protected:
  void SetUp() override {
    run_in_ = 1;
    Running::SetUp();
  }
};

TEST_F(RunIn, ARunInAnswerStartsTheRunInPicture) {
  ASSERT_EQ(BCM_Init(), 0);
  EXPECT_TRUE(tap_->has("\r\n DEBUG: !!!!!!!!!!!!!!!! enter run in mode : bcm_life.cpp, "));
  EXPECT_TRUE(boardtest::eventually([] { return steps::count("bcm_runin_task") == 1; }));
  EXPECT_TRUE(bcm_runin_IsActive());
}

TEST_F(RunIn, TerminateEndsTheRunInPicture) {
  ASSERT_EQ(BCM_Init(), 0);
  ASSERT_TRUE(boardtest::eventually([] { return steps::count("bcm_runin_task") == 1; }));
  ASSERT_EQ(BCM_Terminate(), 0);
  EXPECT_FALSE(bcm_runin_IsActive()) << "no picture thread outlives the board's end";
}

// ---- Signals -----------------------------------------------------------------------------------

int g_exit_pipe = -1;
pid_t g_main_tid = 0;
bool g_in_child = false;

pid_t tid() { return static_cast<pid_t>(syscall(SYS_gettid)); }

// In the child: notes on the pipe whether exit ran on the thread that got
// the signal.
void note_exit() {
  const char c = tid() == g_main_tid ? 'm' : 'w';
  if (::write(g_exit_pipe, &c, 1) != 1) _exit(99);
}

// Runs f in a child and answers its exit status and what it noted.
template <typename F>
std::pair<int, std::string> child(F f) {
  int p[2];
  if (pipe(p) != 0) return {-1, ""};
  const int status = vyrtest::run_in_child_status([&] {
    ::close(p[0]);
    g_in_child = true;
    g_exit_pipe = p[1];
    g_main_tid = tid();
    std::atexit(note_exit);
    std::exit(f());
    return 0;
  });
  ::close(p[1]);
  char buf[8] = {};
  const ssize_t n = ::read(p[0], buf, sizeof buf);
  ::close(p[0]);
  return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, std::string(buf, n > 0 ? static_cast<size_t>(n) : 0)};
}

TEST(BoardSignals, SignalsTwoElevenAndFifteenEndTheProcessWithStatusMinusOneFromAnotherThread) {
  for (int s : {SIGINT, SIGSEGV, SIGTERM}) {
    SCOPED_TRACE(s);
    const auto r = child([s] {
      bcm_signal_Install();
      raise(s);  // the handler only posts the signal
      for (;;) pause();
      return 0;
    });
    EXPECT_EQ(r.first, 255);
    EXPECT_EQ(r.second, "w") << "exit ran on the waiting thread, not in the handler";
  }
}

TEST(BoardSignals, AChildForkedAfterTheInstallEndsThroughItsOwnWaitingThread) {
  const auto r = child([] {
    bcm_signal_Install();
    const int status = vyrtest::run_in_child_status([] {
      g_main_tid = tid();
      raise(SIGTERM);
      for (;;) pause();
      return 0;
    });
    return WIFEXITED(status) ? WEXITSTATUS(status) : 0;
  });
  EXPECT_EQ(r.first, 255);
  EXPECT_EQ(r.second.substr(0, 1), "w") << "the grandchild's exit ran on its waiting thread";
}

TEST(BoardSignals, AnIgnoredSignalStaysIgnoredAndOtherSignalsAreIgnored) {
  const auto ignored = child([] {
    signal(SIGTERM, SIG_IGN);
    bcm_signal_Install();
    raise(SIGTERM);
    bcm_signal_handler(SIGUSR1);
    bcm_signal_handler(SIGHUP);
    return 7;
  });
  EXPECT_EQ(ignored.first, 7);
  EXPECT_EQ(ignored.second, "m") << "the child ended by itself";
}

}  // namespace

// A child ends through exit, with the memory its parent's threads held:
// no leak check there.
extern "C" int __lsan_is_turned_off() { return g_in_child ? 1 : 0; }
