// The host kernel on its own: a small character device, interrupt lines and
// tasklets, sleeping, signals and the module loader.
#include <fcntl.h>
#include <poll.h>
#include <pthread.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <climits>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "platform/board/board.h"
#include "platform/board/board_keeper.h"
#include "platform/clock/clock.h"
#include "platform/devnode/devnode.h"
#include "platform/kernel/hostkernel.h"
#include "platform/kernel/kernel_internal.h"
#include "platform/shared/shared.h"
#include "platform/testing/wait.h"
#include "platform/testing/child.h"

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
int* g_toy_done = nullptr;  // calls 4 and 5 that came to their end
int toy_ioctl(hk_inode*, hk_file*, unsigned int cmd, unsigned long arg) {
  if (cmd == 3) return static_cast<int>(hk_sleep_on(g_toy_q, -1, false));
  if (cmd == 4 || cmd == 5) {
    // 4 sleeps until woken, 5 until woken or signalled.
    hk_sleep_on(g_toy_q, -1, cmd == 5);
    if (g_toy_done) ++*g_toy_done;
    return cmd == 5 && hk_signal_pending() ? -EINTR : 0;
  }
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
    scratch_ = std::make_unique<board::ScratchRoot>("vyr-kernel");
    ASSERT_TRUE(scratch_->ok());
    root_ = scratch_->path();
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
    scratch_.reset();
  }
  std::unique_ptr<board::ScratchRoot> scratch_;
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

// A record on the caller's own stack is copied directly; one that runs past
// the top of that stack into memory that is not mapped is refused as before.
TEST_F(HostKernel, ARecordPastTheTopOfTheCallersStackIsRefused) {
  ASSERT_EQ(board::load_module_file("/KOVA/toy.ko", ""), 0);
  int fd = hd::open("/dev/toy0", O_RDWR);
  ASSERT_GE(fd, 0);
  constexpr size_t kStack = 256 * 1024;
  const size_t page = static_cast<size_t>(sysconf(_SC_PAGESIZE));
  // The thread's stack, with a page that is not mapped right above it.
  auto* block =
      static_cast<uint8_t*>(mmap(nullptr, kStack + page, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0));
  ASSERT_NE(block, MAP_FAILED);
  ASSERT_EQ(munmap(block + kStack, page), 0);
  struct Call {
    int fd;
    uint8_t* top;
    int own = -2, own_errno = 0, straddling = -2, straddling_errno = 0;
    uint32_t word = 0;
  } call{fd, block + kStack};
  pthread_attr_t a;
  ASSERT_EQ(pthread_attr_init(&a), 0);
  ASSERT_EQ(pthread_attr_setstack(&a, block, kStack), 0);
  pthread_t t;
  ASSERT_EQ(pthread_create(
                &t, &a,
                [](void* arg) -> void* {
                  auto* c = static_cast<Call*>(arg);
                  uint32_t word = 6;  // on this thread's own stack
                  c->own = hd::ioctl(c->fd, 2, &word);
                  c->own_errno = errno;
                  c->word = word;
                  // Two bytes below the top: the rest of the word is not mapped.
                  c->straddling = hd::ioctl(c->fd, 2, c->top - 2);
                  c->straddling_errno = errno;
                  return nullptr;
                },
                &call),
            0);
  ASSERT_EQ(pthread_join(t, nullptr), 0);
  pthread_attr_destroy(&a);
  EXPECT_EQ(call.own, 0) << call.own_errno;
  EXPECT_EQ(call.word, 7u);
  EXPECT_EQ(call.straddling, -1);
  EXPECT_EQ(call.straddling_errno, EFAULT);
  munmap(block, kStack);
  EXPECT_EQ(hd::close(fd), 0);
}

// An address `depth` bytes below the frames of its caller: while the caller
// is in a system call, where the kernel's own frames lie on this host (or
// the stack beneath them).
__attribute__((noinline)) void* below_the_caller(uintptr_t depth) {
  volatile uint8_t here = 0;
  return reinterpret_cast<void*>(reinterpret_cast<uintptr_t>(&here) - depth);
}

// A user address in the kernel's frames is no user memory (a set's kernel
// runs on a stack of its own): refused, nothing of the kernel's frames read
// or written, while the caller's own record still goes through.
TEST_F(HostKernel, AnAddressInTheKernelsOwnFramesIsRefused) {
  ASSERT_EQ(board::load_module_file("/KOVA/toy.ko", ""), 0);
  int fd = hd::open("/dev/toy0", O_RDWR);
  ASSERT_GE(fd, 0);
  for (uintptr_t depth : {2048u, 4096u, 65536u}) {
    errno = 0;
    EXPECT_EQ(hd::ioctl(fd, 2, below_the_caller(depth)), -1) << depth << " bytes below the caller";
    EXPECT_EQ(errno, EFAULT) << depth << " bytes below the caller";
  }
  uint32_t word = 6;
  EXPECT_EQ(hd::ioctl(fd, 2, &word), 0);
  EXPECT_EQ(word, 7u);
  EXPECT_EQ(hd::close(fd), 0);
}

TEST_F(HostKernel, AProcessKilledAsleepInTheKernelIsTakenOffTheQueue) {
  ASSERT_EQ(board::load_module_file("/KOVA/toy.ko", ""), 0);
  pid_t child = vyrtest::start_child([&]() -> int {
    int fd = hd::open("/dev/toy0", O_RDWR);
    hd::ioctl(fd, 3, nullptr);  // sleeps until killed
    _exit(0);
  });
  const bool asleep =
      vyrtest::wait_until([] { return hk_waitqueue_active(g_toy_q); }, "the child asleep in the kernel");
  kill(child, SIGKILL);
  vyrtest::wait_child_status(child);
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
  ASSERT_TRUE(vyrtest::wait_until([] { return hk_waitqueue_active(g_toy_q); }, "the living sleeper on the queue"));
  hk_wake_up(g_toy_q);
  t.join();
  EXPECT_EQ(r.load(), 1);
}

// The kernel's watcher waits for the machine's processes to come and go, and reaps a dead one by itself: the
// sleeper a killed child left on a queue goes, and its file is released, without a reap of the test's own.
TEST_F(HostKernel, TheWatcherReapsAProcessWhenItEnds) {
  ASSERT_EQ(board::load_module_file("/KOVA/toy.ko", ""), 0);
  ASSERT_TRUE(vyrtest::wait_until([] { return hk_reaper_mode() == HK_REAPER_ON_EVENTS; },
                                  "the watcher waiting for processes to come and go"));
  pid_t child = vyrtest::start_child([&]() -> int {
    int fd = hd::open("/dev/toy0", O_RDWR);
    hd::ioctl(fd, 3, nullptr);  // sleeps until killed
    _exit(0);
  });
  ASSERT_TRUE(vyrtest::wait_until([] { return hk_waitqueue_active(g_toy_q); }, "the child asleep in the kernel"));
  kill(child, SIGKILL);
  vyrtest::wait_child_status(child);
  EXPECT_TRUE(vyrtest::wait_until([] { return !hk_waitqueue_active(g_toy_q) && g_releases == 1; },
                                  "the watcher's reap of the killed child"));
  EXPECT_TRUE(vyrtest::wait_until([] { return hk_reaper_mode() == HK_REAPER_ON_EVENTS; }, "the watcher waiting again"));
}

// As on the set, a process ends only once its threads have left the kernel:
// one that died there could leave a driver's lock taken for ever.
TEST_F(HostKernel, AnEndingProcessWaitsForItsThreadsInsideTheKernel) {
  ASSERT_EQ(board::load_module_file("/KOVA/toy.ko", ""), 0);
  g_toy_done = static_cast<int*>(hk_kmalloc(sizeof(int)));
  *g_toy_done = 0;
  int asleep[2];
  ASSERT_EQ(pipe(asleep), 0);
  pid_t child = vyrtest::start_child([&]() -> int {
    int fd = hd::open("/dev/toy0", O_RDWR);
    std::thread woken([fd] { hd::ioctl(fd, 4, nullptr); });
    std::thread signalled([fd] { hd::ioctl(fd, 5, nullptr); });
    if (!vyrtest::wait_until([] { return g_toy_q->sleepers >= 2; }, "both calls asleep")) _exit(1);
    const char both = 1;
    if (write(asleep[1], &both, 1) != 1) _exit(1);
    hk_process_exit(vyrtest::wait_bound_seconds() * 1000);  // the parent wakes the other sleeper
    _exit(0);
  });
  close(asleep[1]);
  char both = 0;
  ASSERT_EQ(read(asleep[0], &both, 1), 1) << "both calls asleep in the kernel";
  close(asleep[0]);
  // The end ends the sleep a signal can end; the other sleeper keeps the
  // process until it is woken.
  EXPECT_TRUE(vyrtest::wait_until([] { return g_toy_q->sleepers == 1; }, "one sleeper left",
                                  [] { return std::to_string(g_toy_q->sleepers); }));
  EXPECT_EQ(g_toy_q->sleepers, 1u);
  EXPECT_EQ(waitpid(child, nullptr, WNOHANG), 0) << "the process ended with a thread asleep in the kernel";
  hk_wake_up(g_toy_q);
  EXPECT_EQ(waitpid(child, nullptr, 0), child);
  EXPECT_EQ(*g_toy_done, 2) << "both calls came to their end";
  g_toy_done = nullptr;
}

// A thread still asleep in the kernel of a machine that was powered off
// and on again (a test binary's machines, one after another) finds its
// place given to a new sleeper: it gives up the sleep and leaves the new
// sleeper's place alone.
TEST_F(HostKernel, ASleepLeftInAnEarlierMachineLeavesTheNewSleepersPlaceAlone) {
  std::atomic<bool> back{false};
  std::thread old([&back] {
    HkCpu cpu;
    hk_sleep_on(g_toy_q, -1, false);
    back = true;
  });
  ASSERT_TRUE(vyrtest::wait_until([] { return hk_waitqueue_active(g_toy_q); }, "the old sleeper on the queue"));
  TearDown();
  SetUp();
  std::atomic<long> r{-1};
  std::thread now([&r] {
    HkCpu cpu;
    r = hk_sleep_on(g_toy_q, -1, false);
  });
  ASSERT_TRUE(vyrtest::wait_until([] { return hk_waitqueue_active(g_toy_q); }, "the new sleeper on the queue"));
  EXPECT_TRUE(vyrtest::wait_until([&] { return back.load(); }, "the old sleep's end"))
      << "the old sleep ended with its machine";
  EXPECT_TRUE(hk_waitqueue_active(g_toy_q)) << "the new sleeper is still on its queue";
  hk_wake_up(g_toy_q);
  now.join();
  EXPECT_EQ(r.load(), 1);
  if (!back) hk_wake_up(g_toy_q);
  old.join();
}

TEST_F(HostKernel, AForkedChildHoldsTheFilesItInherits) {
  ASSERT_EQ(board::load_module_file("/KOVA/toy.ko", ""), 0);
  g_shared_releases = static_cast<int*>(hk_kmalloc(sizeof(int)));
  *g_shared_releases = 0;
  int fd = hd::open("/dev/toy0", O_RDWR);
  ASSERT_GE(fd, 0);
  pid_t child = vyrtest::start_child([&]() -> int {
    uint32_t w = 1;
    int ok = hd::ioctl(fd, 2, &w) == 0 && w == 2;  // the inherited descriptor works
    hd::close(fd);                                 // drops only the child's hold
    _exit(ok && *g_shared_releases == 0 ? 0 : 1);
  });
  int status = vyrtest::wait_child_status(child);
  EXPECT_EQ(WEXITSTATUS(status), 0);
  EXPECT_EQ(*g_shared_releases, 0);
  // A child that still holds the file keeps it open after the parent closes.
  int go[2];
  ASSERT_EQ(pipe(go), 0);
  child = vyrtest::start_child([&]() -> int {
    char c;
    close(go[1]);
    _exit(read(go[0], &c, 1) == 0 ? 0 : 1);  // until the parent is done
  });
  close(go[0]);
  EXPECT_EQ(hd::close(fd), 0);
  EXPECT_EQ(*g_shared_releases, 0);
  close(go[1]);
  vyrtest::wait_child_status(child);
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
  ASSERT_TRUE(vyrtest::wait_until([] { return hk_waitqueue_active(q); }, "the sleeper on its queue"));
  {
    HkCpu cpu;  // we get the CPU while the other sleeps
    EXPECT_EQ(order.load(), 1);
    order = 2;
    hk_wake_up(q);
  }
  sleeper.join();
  EXPECT_EQ(order.load(), 3);
}

// ---- Every sleeper place taken ----

struct FullTable {
  hk_wait_queue_head* q;
  std::atomic<int> returned{0};
};

void* sleeps_once(void* p) {
  auto* t = static_cast<FullTable*>(p);
  {
    HkCpu cpu;
    hk_sleep_on(t->q, -1, false);
  }
  ++t->returned;
  return nullptr;
}

TEST_F(HostKernel, WhenEverySleeperPlaceIsTakenASleepWaitsForOne) {
  constexpr int kPlaces = 256;  // the kernel's sleeper table
  FullTable t;
  t.q = static_cast<hk_wait_queue_head*>(hk_kmalloc(sizeof(hk_wait_queue_head)));
  hk_init_waitqueue_head(t.q);
  pthread_attr_t attr;
  pthread_attr_init(&attr);
  pthread_attr_setstacksize(&attr, 256 * 1024);
  std::vector<pthread_t> threads(kPlaces + 1);
  for (int i = 0; i < kPlaces; ++i) ASSERT_EQ(pthread_create(&threads[i], &attr, sleeps_once, &t), 0);
  ASSERT_TRUE(vyrtest::eventually([&] { return t.q->sleepers == kPlaces; }));
  hk_log_clear();
  ASSERT_EQ(pthread_create(&threads[kPlaces], &attr, sleeps_once, &t), 0);
  ASSERT_TRUE(vyrtest::eventually([] { return hk_log_contains("sleeper places taken"); }));
  EXPECT_EQ(t.returned.load(), 0) << "no place is no sleep";
  hk_wake_up(t.q);  // one place comes free: the waiting sleep takes it
  EXPECT_TRUE(vyrtest::eventually([&] { return t.returned.load() == 1 && t.q->sleepers == kPlaces; }));
  for (int i = 0; i < kPlaces; ++i) {
    hk_wake_up(t.q);
    ASSERT_TRUE(vyrtest::eventually([&] { return t.returned.load() == i + 2; }));
  }
  for (pthread_t th : threads) pthread_join(th, nullptr);
  pthread_attr_destroy(&attr);
  EXPECT_EQ(t.q->sleepers, 0u);
  hk_kfree(t.q);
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
  ASSERT_TRUE(vyrtest::wait_until([] { return hk_waitqueue_active(q); }, "the sleeper on its queue"));
  hk_signal_post(getpid());
  usleep(20000);  // time for a sleep that wrongly heeds the signal to end (the right one never does)
  EXPECT_EQ(left.load(), -1);
  pc::advance(100000000ull);
  sleeper.join();
  EXPECT_EQ(left.load(), 0);
  EXPECT_TRUE(hk_signal_pending());
  hk_signal_clear(getpid());
  EXPECT_FALSE(hk_signal_pending());
}

// A woken sleeper runs at the moment it was woken: on the manual clock an
// advance returns only once the sleeper has left its queue, whether a
// wake-up or its deadline woke it.
TEST_F(HostKernel, TheManualClockMovesOnOnceAWokenSleeperHasLeftItsQueue) {
  pc::use_manual();
  static hk_wait_queue_head* q = static_cast<hk_wait_queue_head*>(hk_kmalloc(sizeof(hk_wait_queue_head)));
  hk_init_waitqueue_head(q);
  struct Case {
    const char* what;
    long timeout;         // jiffies, -1: none
    bool wake;            // woken by hk_wake_up before the advance
    uint64_t advance_ns;  // what the test advances
    long left;            // what the sleep answers: 0, or 1 for any jiffies left
  };
  const Case cases[] = {
      {"woken up", -1, true, 0, 1},
      {"woken up before its deadline", 50, true, 1000000, 1},
      {"at its deadline", 10, false, 500000000ull, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::atomic<long> left{-2};
    std::thread sleeper([&] {
      HkCpu cpu;
      left = hk_sleep_on(q, c.timeout, false);
    });
    ASSERT_TRUE(vyrtest::wait_until([] { return hk_waitqueue_active(q); }, "the sleeper on its queue"));
    if (c.wake) hk_wake_up(q);
    for (int i = 0; i < 3; ++i) {
      pc::advance(c.advance_ns);
      EXPECT_FALSE(hk_waitqueue_active(q)) << "the clock moved on with the sleeper still on its queue";
    }
    sleeper.join();
    if (c.left == 0) {
      EXPECT_EQ(left.load(), 0);
    } else {
      EXPECT_GE(left.load(), 1);
    }
  }
  pc::use_real();
}

// Work handed to a thread that was not asleep for it (a message queued for
// a reader still at the one before) holds the manual clock until it is
// taken, as a woken sleeper does, up to 100 ms of host time; handed in real
// time it holds nothing. A listener of the test's own with an event 1 ms on
// shows when the advance moved past the hold.
struct HeldEvent {
  uint64_t at_ns;
  std::atomic<int> asked{0};
  std::atomic<bool> fired{false};
  std::atomic<bool> taking{false};  // the work is being taken
  std::atomic<bool> taken_when_fired{false};
  std::atomic<uint64_t> fired_mono{0};
};
HeldEvent* g_held_event = nullptr;

TEST_F(HostKernel, TheManualClockMovesOnOnceHandedWorkIsTaken) {
  struct Case {
    const char* what;
    bool handed_on_manual;  // false: handed in real time, then the clock made manual
    bool taken;             // the reader takes it once the advance has looked a few times
  };
  const Case cases[] = {
      {"taken by its reader", true, true},
      {"never taken", true, false},
      {"handed in real time", false, false},
  };
  static const int token = 0;
  static HeldEvent event;
  g_held_event = &event;
  ASSERT_EQ(pc::add_listener({[](void*) -> uint64_t {
                                ++g_held_event->asked;
                                return g_held_event->fired ? UINT64_MAX : g_held_event->at_ns;
                              },
                              [](void*, uint64_t now) {
                                if (g_held_event->fired || now < g_held_event->at_ns) return;
                                g_held_event->taken_when_fired = g_held_event->taking.load();
                                g_held_event->fired_mono = hs::monotonic_ns();
                                g_held_event->fired = true;
                              },
                              nullptr}),
            0);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    pc::use_real();
    if (c.handed_on_manual) pc::use_manual();
    event.asked = 0;
    event.fired = false;
    event.taking = false;
    event.taken_when_fired = false;
    event.at_ns = pc::now_ns() + 1000000;
    hk_work_handed(&token);
    const uint64_t handed_mono = hs::monotonic_ns();
    pc::use_manual();
    std::atomic<bool> returned{false};
    std::atomic<uint64_t> advance_mono{0};
    std::thread advancer([&] {
      advance_mono = hs::monotonic_ns();
      pc::advance(10000000);
      returned = true;
    });
    if (c.taken) {
      // The advance looks at its listeners again and again while it holds.
      ASSERT_TRUE(vyrtest::wait_until([&] { return event.asked >= 5 || event.fired; }, "the advance holding"));
      event.taking = true;
      hk_work_taken(&token);
    }
    ASSERT_TRUE(vyrtest::wait_until([&] { return returned.load(); }, "the advance's end"));
    advancer.join();
    EXPECT_TRUE(event.fired.load());
    const uint64_t held_ns = event.fired_mono - handed_mono;
    if (!c.handed_on_manual) {
      EXPECT_LT(event.fired_mono - advance_mono, 100000000u) << "held by work handed in real time";
    } else if (c.taken) {
      // Past the hold only once taken, or once its bound of host time had gone by (a host too loaded to take it).
      EXPECT_TRUE(event.taken_when_fired || held_ns >= 100000000) << held_ns << " ns";
    } else {
      EXPECT_GE(held_ns, 100000000u) << "the clock moved past work nobody took before its bound";
    }
    hk_work_taken(&token);
  }
  pc::use_real();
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
    int r = b[1] == 4   ? hk_pci_read_config_dword(d, b[0], &v)
            : b[1] == 2 ? hk_pci_write_config_word(d, b[0], 1)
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
  {
    std::FILE* f = std::fopen((kova + "empty.ko").c_str(), "w");
    std::fclose(f);
  }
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
  {
    std::FILE* f = std::fopen((outside + "/m.ko").c_str(), "w");
    std::fputs("outside", f);
    std::fclose(f);
  }
  std::filesystem::create_directories(root + "/KOVA");
  std::string kova = root + "/KOVA/";
  ASSERT_EQ(::mkfifo((kova + "fifo.ko").c_str(), 0644), 0);
  ASSERT_EQ(::symlink("/dev/zero", (kova + "zero.ko").c_str()), 0);
  {
    std::FILE* f = std::fopen((kova + "empty.ko").c_str(), "w");
    std::fclose(f);
  }
  ASSERT_EQ(::symlink((outside + "/m.ko").c_str(), (kova + "out.ko").c_str()), 0);
  {
    std::FILE* f = std::fopen((kova + "good.ko").c_str(), "w");
    std::fputs("vyr-host-module good\n# kept\n", f);
    std::fclose(f);
  }
  // clang-format off
  static const hk_module kMods[] = {{"fifo", nullptr, nullptr, nullptr, 0}, {"zero", nullptr, nullptr, nullptr, 0},
                                    {"empty", nullptr, nullptr, nullptr, 0}, {"out", nullptr, nullptr, nullptr, 0},
                                    {"good", nullptr, nullptr, nullptr, 0}};
  // clang-format on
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

// ---- Deaths inside the kernel ----
//
// On the host a process leaving the kernel serves what is pending, so a
// process may die inside an interrupt handler or a tasklet. The kernel it
// leaves behind must go on serving lines and tasklets.

struct DeathCtl {
  int in_kernel[2];   // the child writes a byte once it is inside
  hk_tasklet* hang;   // a tasklet that never returns
  hk_tasklet* later;  // one that counts its runs
  int later_runs;
  int later_handled;
};
DeathCtl* g_death = nullptr;  // in kernel memory

[[noreturn]] void report_and_wait() {
  char c = 'k';
  if (write(g_death->in_kernel[1], &c, 1) != 1) _exit(3);
  for (;;) pause();  // killed here
}
hk_irqreturn_t hanging_handler(int, void*) { report_and_wait(); }
void hanging_tasklet(unsigned long) { report_and_wait(); }
hk_irqreturn_t counting_handler(int, void*) {
  ++g_death->later_handled;
  return HK_IRQ_HANDLED;
}
void counting_tasklet(unsigned long) { ++g_death->later_runs; }

// Forks a child that runs `inside` and is killed once it reports from
// inside the kernel. Answers true when it was.
bool kill_inside(void (*inside)()) {
  pid_t child = vyrtest::start_child([&]() -> int {
    inside();
    _exit(2);  // never reached
  });
  // The child reports from inside the kernel; a child that never gets there
  // fails the test instead of hanging it.
  char c = 0;
  const bool reported = vyrtest::wait_ready(g_death->in_kernel[0], POLLIN, "the child's report from the kernel") &&
                        read(g_death->in_kernel[0], &c, 1) == 1;
  kill(child, SIGKILL);
  vyrtest::wait_child_status(child);
  return reported;
}

class KernelDeaths : public HostKernel {
 protected:
  void SetUp() override {
    HostKernel::SetUp();
    g_death = static_cast<DeathCtl*>(hk_kmalloc(sizeof(DeathCtl)));
    std::memset(g_death, 0, sizeof *g_death);
    ASSERT_EQ(pipe(g_death->in_kernel), 0);
    g_death->hang = static_cast<hk_tasklet*>(hk_kmalloc(sizeof(hk_tasklet)));
    g_death->later = static_cast<hk_tasklet*>(hk_kmalloc(sizeof(hk_tasklet)));
    hk_tasklet_init(g_death->hang, hanging_tasklet, 0);
    hk_tasklet_init(g_death->later, counting_tasklet, 0);
    ASSERT_EQ(hk_request_irq(90, hanging_handler, 0, "hang", nullptr), 0);
    ASSERT_EQ(hk_request_irq(91, counting_handler, 0, "later", nullptr), 0);
  }
  void TearDown() override {
    close(g_death->in_kernel[0]);
    close(g_death->in_kernel[1]);
    HostKernel::TearDown();
  }
  // Lines and tasklets are served after the death as before it.
  void expect_serving() {
    hk_raise_irq(91);  // the first to take the CPU puts the dead one's state right
    EXPECT_EQ(g_death->later_handled, 1) << "a later line is served";
    EXPECT_FALSE(hk_in_interrupt());
    EXPECT_EQ(hk_status_read() & HK_ST_IE, HK_ST_IE);
    {
      HkCpu cpu;
      hk_tasklet_hi_schedule(g_death->later);
    }
    EXPECT_EQ(g_death->later_runs, 1) << "a later tasklet runs";
  }
};

TEST_F(KernelDeaths, AProcessKilledInsideAnInterruptHandler) {
  uint32_t recoveries = hk_cpu_recoveries();
  // Raised with the CPU held, the line is served by the child as it leaves
  // the kernel (raised from outside, whichever process leaves the kernel
  // first would serve it, the test's own threads included).
  ASSERT_TRUE(kill_inside([] {
    HkCpu cpu;
    hk_raise_irq(90);
  }));
  expect_serving();
  EXPECT_EQ(hk_cpu_recoveries(), recoveries + 1) << "the CPU was taken back once";
}

TEST_F(KernelDeaths, AProcessKilledInsideATasklet) {
  ASSERT_TRUE(kill_inside([] {
    HkCpu cpu;
    hk_tasklet_hi_schedule(g_death->hang);  // runs as the child leaves the kernel
  }));
  expect_serving();
  // The tasklet that was cut short can be scheduled again.
  {
    HkCpu cpu;
    hk_tasklet_kill(g_death->hang);
    hk_tasklet_init(g_death->hang, counting_tasklet, 0);
    hk_tasklet_hi_schedule(g_death->hang);
  }
  EXPECT_EQ(g_death->later_runs, 2);
}

TEST_F(KernelDeaths, KernelMemoryADeadHolderHadInHandIsFreed) {
  // The first page of the operating system's memory: its address is also a
  // number the kernel keeps (the boot loader's Linux start), which would
  // keep a run there as referred to.
  uint32_t first = hk_alloc_page_run(1);
  ASSERT_EQ(first, hk_boot_linux_start());
  // Kernel memory a living process took and has not written yet, where an
  // earlier holder had kept the number the run will have: no reference.
  void* unwritten = nullptr;
  {
    HkCpu cpu;
    void* earlier = hk_kmalloc(64);
    ASSERT_NE(earlier, nullptr);
    static_cast<uint32_t*>(earlier)[0] = first + HK_PAGE_SIZE;
    hk_kfree(earlier);
    unwritten = hk_kmalloc(64);
    ASSERT_EQ(unwritten, earlier) << "the same place again";
  }
  // The run the dying process will take (first fit: the place a run taken
  // and given back here had) at page numbers that no word of kernel data
  // holds. The scan is conservative: a word that merely equals a page's
  // number (a clock reading of the chip's first millisecond, say) keeps the
  // page, so runs some word names are set aside first.
  std::vector<uint32_t> set_aside;
  for (;;) {
    const uint32_t run = hk_alloc_page_run(3);
    ASSERT_NE(run, 0u);
    const auto view = reinterpret_cast<uintptr_t>(hk_phys_to_virt(run));
    const hs::RefRange range{view, view + 3 * HK_PAGE_SIZE, run, run + 3 * HK_PAGE_SIZE};
    bool named = false;
    hk_internal::find_named_pages(&range, 1, &named);
    if (!named) {
      hk_free_page_run(run, 3);
      break;
    }
    set_aside.push_back(run);
    ASSERT_LT(set_aside.size(), 16u) << "every run is named by some word of kernel data";
  }
  const size_t arena = hs::arena_bytes_in_use();
  const uint32_t pages = hk_nr_free_pages();
  ASSERT_TRUE(kill_inside([] {
    HkCpu cpu;
    void* block = hk_kmalloc(4096);
    uint32_t run = hk_alloc_page_run(3);
    if (!block || !run) _exit(4);
    // The run's number kept only in the block: both die together, and the
    // block refers to nothing once it is gone.
    static_cast<uint32_t*>(block)[0] = run;
    report_and_wait();  // dies with both in hand
  }));
  hk_raise_irq(91);  // takes the CPU back
  EXPECT_EQ(hk_nr_free_pages(), pages);
  EXPECT_EQ(hs::arena_bytes_in_use(), arena);
  hk_kfree(unwritten);
  hk_free_page_run(first, 1);
  for (uint32_t run : set_aside) hk_free_page_run(run, 3);
}

// ---- Fork fan-out ----

TEST_F(HostKernel, FortyChildrenForkedWithTheFileOpenLeaveTheParentsFileWorking) {
  ASSERT_EQ(board::load_module_file("/KOVA/toy.ko", ""), 0);
  g_shared_releases = static_cast<int*>(hk_kmalloc(sizeof(int)));
  *g_shared_releases = 0;
  int fd = hd::open("/dev/toy0", O_RDWR);
  ASSERT_GE(fd, 0);
  int ready[2], go[2];
  ASSERT_EQ(pipe(ready), 0);
  ASSERT_EQ(pipe(go), 0);
  constexpr int kChildren = 40;
  pid_t children[kChildren];
  for (pid_t& child : children) {
    child = vyrtest::start_child([&]() -> int {
      close(go[1]);
      uint32_t w = 7;
      char c = hd::ioctl(fd, 2, &w) == 0 && w == 8 ? 'y' : 'n';
      if (write(ready[1], &c, 1) != 1) _exit(3);
      _exit(read(go[0], &c, 1) == 0 ? 0 : 4);  // holds the file until let go
    });
    ASSERT_GT(child, 0);
  }
  close(go[0]);
  int working = 0;
  for (int i = 0; i < kChildren; ++i) {
    char c = 0;
    ASSERT_EQ(read(ready[0], &c, 1), 1);
    working += c == 'y' ? 1 : 0;
  }
  EXPECT_EQ(working, kChildren) << "every child's inherited descriptor works";
  uint32_t w = 1;
  EXPECT_EQ(hd::ioctl(fd, 2, &w), 0) << "the parent's file works with every child holding it";
  close(go[1]);
  for (pid_t child : children) {
    int status = vyrtest::wait_child_status(child);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  }
  hk_reap_dead_processes();
  EXPECT_EQ(*g_shared_releases, 0) << "the parent still holds it";
  w = 1;
  EXPECT_EQ(hd::ioctl(fd, 2, &w), 0);
  EXPECT_EQ(w, 2u);
  EXPECT_EQ(hd::close(fd), 0);
  EXPECT_EQ(*g_shared_releases, 1) << "the parent's close was the last hold";
  close(ready[0]);
  close(ready[1]);
  g_shared_releases = nullptr;
}

// When no hold can be kept for a child, the child does not inherit the
// file (its descriptor answers EBADF) and the parent's own hold is intact.
TEST_F(HostKernel, AHoldThatCannotBeKeptFailsVisiblyAndStealsNothing) {
  ASSERT_EQ(board::load_module_file("/KOVA/toy.ko", ""), 0);
  g_shared_releases = static_cast<int*>(hk_kmalloc(sizeof(int)));
  *g_shared_releases = 0;
  int fd = hd::open("/dev/toy0", O_RDWR);
  ASSERT_GE(fd, 0);
  hk_file* filler = nullptr;
  ASSERT_EQ(hk_vfs_open("toy", 0, 0, &filler), 0);
  uint32_t tokens = 0;
  while (hk_vfs_hold_for_child(filler, 1000 + tokens) == 0) ++tokens;  // every hold taken
  ASSERT_GT(tokens, 0u);
  hk_log_clear();
  pid_t child = vyrtest::start_child([&]() -> int {
    uint32_t w = 1;
    _exit(hd::ioctl(fd, 2, &w) == -1 && errno == EBADF ? 0 : 1);
  });
  int status = vyrtest::wait_child_status(child);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "the child's descriptor is not inherited";
  EXPECT_TRUE(hk_log_contains("no room to hold a file for a child"));
  for (uint32_t t = 0; t < tokens; ++t) hk_vfs_drop_child_holds(filler, 1000 + t);
  uint32_t w = 1;
  EXPECT_EQ(hd::ioctl(fd, 2, &w), 0) << "the parent's hold was not taken";
  EXPECT_EQ(hk_vfs_release(filler), 0);
  EXPECT_EQ(hd::close(fd), 0);
  EXPECT_EQ(*g_shared_releases, 2);
  g_shared_releases = nullptr;
}

// A process that cannot fork (no processes left to it) keeps no hold for
// the child that was never born: its close is the last hold.
int fork_fails_then_close(int fd) {
  if (geteuid() == 0 && (setgid(65534) != 0 || setuid(65534) != 0)) return 20;
  rlimit none = {0, 0};
  if (setrlimit(RLIMIT_NPROC, &none) != 0) return 20;
  pid_t pid = fork();
  if (pid == 0) _exit(0);
  if (pid > 0) {
    vyrtest::wait_child_status(pid);
    return 20;  // the host let it fork
  }
  return hd::close(fd) == 0 && *g_shared_releases == 1 ? 0 : 1;
}

TEST_F(HostKernel, AForkThatFailsLeavesNoExtraHold) {
  ASSERT_EQ(board::load_module_file("/KOVA/toy.ko", ""), 0);
  g_shared_releases = static_cast<int*>(hk_kmalloc(sizeof(int)));
  *g_shared_releases = 0;
  pid_t child = vyrtest::start_child([&]() -> int {
    int fd = hd::open("/dev/toy0", O_RDWR);  // the child's own file
    _exit(fd < 0 ? 10 : fork_fails_then_close(fd));
  });
  int status = vyrtest::wait_child_status(child);
  ASSERT_TRUE(WIFEXITED(status));
  if (WEXITSTATUS(status) == 20) GTEST_SKIP() << "this host does not let a fork be refused";
  EXPECT_EQ(WEXITSTATUS(status), 0);
  EXPECT_EQ(*g_shared_releases, 1);
  g_shared_releases = nullptr;
}

}  // namespace
