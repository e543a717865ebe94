// The host kernel on its own: a small character device, interrupt lines and
// tasklets, sleeping, signals and the module loader.
#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <climits>
#include <cstring>
#include <filesystem>
#include <string>
#include <thread>

#include <gtest/gtest.h>

#include "platform/board/board.h"
#include "platform/clock/clock.h"
#include "platform/devnode/devnode.h"
#include "platform/kernel/hostkernel.h"

namespace {

// A toy driver: ioctl 1 answers the calling pid's parity, ioctl 2 copies a
// word in and back incremented; every open and release is counted.
int g_opens = 0;
int g_releases = 0;
int* g_shared_releases = nullptr;  // in kernel memory: counts in every process
int toy_open(hk_inode*, hk_file*) {
  ++g_opens;
  return 0;
}
int toy_release(hk_inode*, hk_file*) {
  ++g_releases;
  if (g_shared_releases) ++*g_shared_releases;
  return 0;
}
// Kernel data lives in kernel memory, shared by every process (a global of
// this test file would be each process's own).
hk_wait_queue_head* g_toy_q = nullptr;
int toy_ioctl(hk_inode*, hk_file*, unsigned int cmd, unsigned long arg) {
  if (cmd == 3) return static_cast<int>(hk_sleep_on(g_toy_q, -1, false));
  if (cmd != 2) return -EINVAL;
  uint32_t v = 0;
  if (hk_copy_from_user(&v, reinterpret_cast<void*>(arg), 4)) return -EFAULT;
  ++v;
  if (hk_copy_to_user(reinterpret_cast<void*>(arg), &v, 4)) return -EFAULT;
  return 0;
}
int toy_mmap(hk_file*, hk_vm_area* vma) {
  return hk_remap_pfn_range(vma, vma->vm_start, vma->vm_pgoff, vma->vm_end - vma->vm_start, vma->vm_page_prot);
}
const hk_file_operations kToyOps = {toy_open, toy_release, toy_ioctl, toy_mmap};

int g_param = 0;
int g_inits = 0;
int toy_init() {
  ++g_inits;
  int major = hk_register_chrdev(0, "toy", &kToyOps);
  return major < 0 ? major : 0;
}
void toy_exit() { hk_unregister_chrdev(254, "toy"); }
const hk_module_param kToyParams[] = {{"level", &g_param}};
const hk_module kToy = {"toy", toy_init, toy_exit, kToyParams, 1};

class HostKernel : public ::testing::Test {
 protected:
  void SetUp() override {
    char tmpl[] = "/tmp/vyr-kernel-XXXXXX";
    root_ = mkdtemp(tmpl);
    board::Options o;
    o.root = root_.c_str();
    o.kernel_log_echo = false;
    static const hk_module* const mods[] = {&kToy};
    o.modules = mods;
    o.module_count = 1;
    ASSERT_EQ(board::power_on(o), 0);
    g_opens = g_releases = g_inits = 0;
    g_toy_q = static_cast<hk_wait_queue_head*>(hk_kmalloc(sizeof(hk_wait_queue_head)));
    hk_init_waitqueue_head(g_toy_q);
  }
  void TearDown() override {
    board::power_off();
    std::filesystem::remove_all(root_);
  }
  std::string root_;
};

TEST_F(HostKernel, ModulesLoadFromTheirFilesWithParameters) {
  EXPECT_TRUE(std::filesystem::exists(root_ + "/KOVA/toy.ko"));
  EXPECT_EQ(board::load_module_file("/KOVA/toy.ko", "level=0x10"), 0);
  EXPECT_EQ(g_param, 16);
  EXPECT_TRUE(hk_module_loaded("toy"));
  EXPECT_EQ(board::load_module_file("/KOVA/toy.ko", ""), -1);
  EXPECT_EQ(errno, EEXIST);
  EXPECT_EQ(board::delete_module("toy"), 0);
  EXPECT_EQ(board::load_module_file("/KOVA/toy.ko", "nosuch=1"), -1);
  EXPECT_EQ(errno, ENOENT);
  EXPECT_EQ(board::load_module_file("/KOVA/toy.ko", "level=x"), -1);
  EXPECT_EQ(errno, EINVAL);
  EXPECT_EQ(board::init_module("not a module", 12, ""), -1);
  EXPECT_EQ(errno, ENOEXEC);
  EXPECT_EQ(board::load_module_file("/KOVA/missing.ko", ""), -1);
}

TEST_F(HostKernel, DeviceNodeReachesTheDriver) {
  ASSERT_EQ(board::load_module_file("/KOVA/toy.ko", ""), 0);
  EXPECT_LT(hd::open("/dev/nothing0", O_RDWR), 0);
  EXPECT_EQ(errno, ENXIO);
  EXPECT_LT(hd::open("/tmp/toy0", O_RDWR), 0);
  int fd = hd::open("/dev/toy0", O_RDWR);
  ASSERT_GE(fd, 0);
  EXPECT_EQ(g_opens, 1);
  uint32_t word = 41;
  EXPECT_EQ(hd::ioctl(fd, 2, &word), 0);
  EXPECT_EQ(word, 42u);
  EXPECT_EQ(hd::ioctl(fd, 2, reinterpret_cast<void*>(8)), -1);
  EXPECT_EQ(errno, EFAULT);
  EXPECT_EQ(hd::ioctl(fd + 1, 2, &word), -1);
  EXPECT_EQ(errno, EBADF);
  void* p = hd::mmap(nullptr, 4096, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0x1000);
  ASSERT_NE(p, MAP_FAILED);
  static_cast<volatile uint8_t*>(p)[5] = 9;
  EXPECT_EQ(chip::kernel_view(0x1000, 8)[5], 9);
  EXPECT_EQ(hd::close(fd), 0);
  EXPECT_EQ(g_releases, 1);
  EXPECT_EQ(hd::close(fd), -1);
}

TEST_F(HostKernel, AProcessKilledAsleepInTheKernelIsTakenOffTheQueue) {
  ASSERT_EQ(board::load_module_file("/KOVA/toy.ko", ""), 0);
  pid_t child = fork();
  if (child == 0) {
    int fd = hd::open("/dev/toy0", O_RDWR);
    hd::ioctl(fd, 3, nullptr);  // sleeps until killed
    _exit(0);
  }
  for (int i = 0; i < 500 && !hk_waitqueue_active(g_toy_q); ++i) usleep(2000);
  bool asleep = hk_waitqueue_active(g_toy_q);
  kill(child, SIGKILL);
  waitpid(child, nullptr, 0);
  ASSERT_TRUE(asleep);
  hk_reap_dead_processes();
  EXPECT_FALSE(hk_waitqueue_active(g_toy_q));
  EXPECT_EQ(g_releases, 1) << "its file was released";
  // A living sleeper gets the next wake-up.
  std::atomic<long> r{-1};
  std::thread t([&] {
    HkCpu cpu;
    r = hk_sleep_on(g_toy_q, -1, false);
  });
  while (!hk_waitqueue_active(g_toy_q)) usleep(1000);
  hk_wake_up(g_toy_q);
  t.join();
  EXPECT_EQ(r.load(), 1);
}

TEST_F(HostKernel, AForkedChildHoldsTheFilesItInherits) {
  ASSERT_EQ(board::load_module_file("/KOVA/toy.ko", ""), 0);
  g_shared_releases = static_cast<int*>(hk_kmalloc(sizeof(int)));
  *g_shared_releases = 0;
  int fd = hd::open("/dev/toy0", O_RDWR);
  ASSERT_GE(fd, 0);
  pid_t child = fork();
  if (child == 0) {
    uint32_t w = 1;
    int ok = hd::ioctl(fd, 2, &w) == 0 && w == 2;  // the inherited descriptor works
    hd::close(fd);                                 // drops only the child's hold
    _exit(ok && *g_shared_releases == 0 ? 0 : 1);
  }
  int status = -1;
  waitpid(child, &status, 0);
  EXPECT_EQ(WEXITSTATUS(status), 0);
  EXPECT_EQ(*g_shared_releases, 0);
  // A child that still holds the file keeps it open after the parent closes.
  child = fork();
  if (child == 0) {
    usleep(50000);
    _exit(0);
  }
  EXPECT_EQ(hd::close(fd), 0);
  EXPECT_EQ(*g_shared_releases, 0);
  waitpid(child, nullptr, 0);
  hk_reap_dead_processes();
  EXPECT_EQ(*g_shared_releases, 1) << "released when its last holder ended";
  g_shared_releases = nullptr;
}

int g_handled = 0;
int g_tasklet_runs = 0;
int g_handled_before_tasklet = -1;
hk_tasklet g_tasklet;
void tasklet_fn(unsigned long) {
  ++g_tasklet_runs;
  g_handled_before_tasklet = g_handled;
}
hk_irqreturn_t handler(int, void*) {
  ++g_handled;
  hk_tasklet_hi_schedule(&g_tasklet);
  hk_tasklet_hi_schedule(&g_tasklet);  // queued once
  return HK_IRQ_HANDLED;
}

TEST_F(HostKernel, TaskletsRunOnceAfterTheHandler) {
  hk_tasklet_init(&g_tasklet, tasklet_fn, 0);
  g_handled = g_tasklet_runs = 0;
  ASSERT_EQ(hk_request_irq(77, handler, 0, "t", nullptr), 0);
  EXPECT_EQ(hk_request_irq(77, handler, HK_IRQF_SHARED, "t2", &g_handled), -EBUSY) << "not a shared line";
  hk_raise_irq(77);
  EXPECT_EQ(g_handled, 1);
  EXPECT_EQ(g_tasklet_runs, 1);
  EXPECT_EQ(g_handled_before_tasklet, 1);
  EXPECT_EQ(hk_irq_count(77), 1u);
  hk_raise_irq(78);  // nobody listens: dropped
  hk_free_irq(77, nullptr);
  hk_raise_irq(77);
  EXPECT_EQ(g_handled, 1);
}

TEST_F(HostKernel, ASleepLetsOtherCallersRun) {
  static hk_wait_queue_head* q = static_cast<hk_wait_queue_head*>(hk_kmalloc(sizeof(hk_wait_queue_head)));
  hk_init_waitqueue_head(q);
  std::atomic<int> order{0};
  std::thread sleeper([&] {
    HkCpu cpu;
    order = 1;
    hk_sleep_on(q, -1, false);  // gives up the CPU
    order = order.load() == 2 ? 3 : 99;
  });
  while (!hk_waitqueue_active(q)) usleep(1000);
  {
    HkCpu cpu;  // we get the CPU while the other sleeps
    EXPECT_EQ(order.load(), 1);
    order = 2;
    hk_wake_up(q);
  }
  sleeper.join();
  EXPECT_EQ(order.load(), 3);
}

TEST_F(HostKernel, AnUninterruptibleSleepIgnoresSignals) {
  pc::use_manual();
  static hk_wait_queue_head* q = static_cast<hk_wait_queue_head*>(hk_kmalloc(sizeof(hk_wait_queue_head)));
  hk_init_waitqueue_head(q);
  std::atomic<long> left{-1};
  std::thread sleeper([&] {
    HkCpu cpu;
    left = hk_sleep_on(q, 10, false);
  });
  while (!hk_waitqueue_active(q)) usleep(1000);
  hk_signal_post(getpid());
  usleep(20000);
  EXPECT_EQ(left.load(), -1);
  pc::advance(100000000ull);
  sleeper.join();
  EXPECT_EQ(left.load(), 0);
  EXPECT_TRUE(hk_signal_pending());
  hk_signal_clear(getpid());
  EXPECT_FALSE(hk_signal_pending());
}

TEST_F(HostKernel, MountsAndTheSystemTimeStayOnTheBoard) {
  EXPECT_EQ(board::mount("/dev/mtdblock3", "/mnt/nvram", "jffs2", 0, nullptr), 0);
  EXPECT_TRUE(board::is_mounted("/mnt/nvram"));
  EXPECT_EQ(board::mount("/dev/mtdblock3", "/mnt/nvram", "jffs2", 0, nullptr), -1);
  EXPECT_EQ(errno, EBUSY);
  EXPECT_EQ(board::umount("/mnt/nvram"), 0);
  EXPECT_EQ(board::umount("/mnt/nvram"), -1);
  hk_timeval set{1000000000, 250000};  // 2001
  ASSERT_EQ(board::settimeofday(&set), 0);
  hk_timeval now{};
  ASSERT_EQ(board::gettimeofday(&now), 0);
  EXPECT_GE(now.tv_sec, set.tv_sec);
  EXPECT_LE(now.tv_sec, set.tv_sec + 2);
  hk_timeval bad{0, 2000000};
  EXPECT_EQ(board::settimeofday(&bad), -1);
}

TEST_F(HostKernel, PciConfigurationAccessIsCheckedAgainstTheSpace) {
  hk_pci_dev* d = hk_pci_get_next(nullptr);
  ASSERT_NE(d, nullptr);
  uint32_t v = 0;
  EXPECT_EQ(hk_pci_read_config_dword(d, 252, &v), 0);
  // {offset, width}: past the end, negative, and sums that a 32-bit int cannot hold.
  const int bad[][2] = {{253, 4}, {255, 2}, {256, 1}, {-1, 1}, {INT_MAX, 1}, {INT_MAX - 2, 4}, {INT_MIN, 4}};
  for (const auto& b : bad) {
    v = 0xA5A5A5A5;
    int r = b[1] == 4 ? hk_pci_read_config_dword(d, b[0], &v) : b[1] == 2 ? hk_pci_write_config_word(d, b[0], 1)
                                                                          : hk_pci_write_config_byte(d, b[0], 1);
    EXPECT_EQ(r, -EINVAL) << b[0] << " width " << b[1];
    EXPECT_EQ(hk_pci_write_config_dword(d, b[0], 0), -EINVAL) << b[0];
  }
}

TEST_F(HostKernel, ModuleFilesAreReadOnlyWhenRegularAndBounded) {
  std::string kova = root_ + "/KOVA/";
  ASSERT_EQ(::mkfifo((kova + "fifo.ko").c_str(), 0644), 0);
  ASSERT_EQ(::symlink("/dev/zero", (kova + "zero.ko").c_str()), 0);
  ASSERT_EQ(::symlink((root_ + "/dev").c_str(), (kova + "folder.ko").c_str()), 0);
  { std::FILE* f = std::fopen((kova + "empty.ko").c_str(), "w"); std::fclose(f); }
  ASSERT_EQ(::truncate((kova + "toy.ko").c_str(), 17 << 20), 0) << "a sparse 17 MiB file";
  struct Case {
    const char* file;
    int err;
    const char* why;
  } cases[] = {
      {"/KOVA/fifo.ko", EINVAL, "it is a FIFO, not a regular file"},
      {"/KOVA/zero.ko", EACCES, "it leads out of the board root"},
      {"/KOVA/folder.ko", EINVAL, "it is not a regular file"},
      {"/KOVA/empty.ko", ENOEXEC, "it is empty"},
      {"/KOVA/toy.ko", EFBIG, "it is larger than a module can be"},
      {"/KOVA/missing.ko", ENOENT, "No such file or directory"},
  };
  for (const Case& c : cases) {
    char why[128] = "";
    errno = 0;
    EXPECT_EQ(board::load_module_file(c.file, "", why, sizeof why), -1) << c.file;
    EXPECT_EQ(errno, c.err) << c.file;
    EXPECT_STREQ(why, c.why) << c.file;
  }
  EXPECT_FALSE(hk_module_loaded("toy"));
}

// A board root damaged by a first power-on killed half-way, or by hand, is
// repaired at the next power-on, and nothing outside it is touched.
TEST(Board, DamagedModuleFilesAreWrittenAnewAndTheBoardStarts) {
  char tmpl[] = "/tmp/vyr-board-XXXXXX";
  std::string root = mkdtemp(tmpl);
  char out_tmpl[] = "/tmp/vyr-board-out-XXXXXX";
  std::string outside = mkdtemp(out_tmpl);
  { std::FILE* f = std::fopen((outside + "/m.ko").c_str(), "w"); std::fputs("outside", f); std::fclose(f); }
  std::filesystem::create_directories(root + "/KOVA");
  std::string kova = root + "/KOVA/";
  ASSERT_EQ(::mkfifo((kova + "fifo.ko").c_str(), 0644), 0);
  ASSERT_EQ(::symlink("/dev/zero", (kova + "zero.ko").c_str()), 0);
  { std::FILE* f = std::fopen((kova + "empty.ko").c_str(), "w"); std::fclose(f); }
  ASSERT_EQ(::symlink((outside + "/m.ko").c_str(), (kova + "out.ko").c_str()), 0);
  { std::FILE* f = std::fopen((kova + "good.ko").c_str(), "w"); std::fputs("vyr-host-module good\n# kept\n", f); std::fclose(f); }
  static const hk_module kMods[] = {{"fifo", nullptr, nullptr, nullptr, 0}, {"zero", nullptr, nullptr, nullptr, 0},
                                    {"empty", nullptr, nullptr, nullptr, 0}, {"out", nullptr, nullptr, nullptr, 0},
                                    {"good", nullptr, nullptr, nullptr, 0}};
  static const hk_module* const mods[] = {&kMods[0], &kMods[1], &kMods[2], &kMods[3], &kMods[4]};
  board::Options o;
  o.root = root.c_str();
  o.kernel_log_echo = false;
  o.modules = mods;
  o.module_count = 5;
  for (int run = 0; run < 2; ++run) {
    testing::internal::CaptureStderr();
    ASSERT_EQ(board::power_on(o), 0) << "run " << run;
    std::string said = testing::internal::GetCapturedStderr();
    if (run == 0) {
      EXPECT_NE(said.find("board: /KOVA/fifo.ko was a FIFO: written anew"), std::string::npos) << said;
      EXPECT_NE(said.find("board: /KOVA/zero.ko was a symbolic link: written anew"), std::string::npos) << said;
      EXPECT_NE(said.find("board: /KOVA/empty.ko was empty: written anew"), std::string::npos) << said;
      EXPECT_NE(said.find("board: /KOVA/out.ko was a symbolic link: written anew"), std::string::npos) << said;
      EXPECT_EQ(said.find("good.ko"), std::string::npos) << "a sound file is kept";
    } else {
      EXPECT_EQ(said, "") << "the next run finds nothing to repair";
    }
    for (const char* name : {"fifo", "zero", "empty", "out", "good"}) {
      EXPECT_EQ(board::load_module_file((std::string("/KOVA/") + name + ".ko").c_str(), ""), 0) << name;
    }
    board::power_off();
  }
  char text[16] = {};
  std::FILE* f = std::fopen((outside + "/m.ko").c_str(), "r");
  ASSERT_TRUE(f);
  EXPECT_EQ(std::fread(text, 1, sizeof text, f), 7u);
  std::fclose(f);
  EXPECT_STREQ(text, "outside") << "nothing written outside the root";
  std::filesystem::remove_all(root);
  std::filesystem::remove_all(outside);
}

TEST_F(HostKernel, JiffiesFollowTheClock) {
  pc::use_manual();
  unsigned long j = hk_jiffies();
  pc::advance(25ull * 10000000ull);
  EXPECT_EQ(hk_jiffies(), j + 25);
}

}  // namespace
