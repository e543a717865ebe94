#include "platform/devnode/devnode.h"

#include <fcntl.h>
#include <pthread.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>

#include "platform/kernel/hostkernel.h"

namespace hd {
namespace {

// Descriptors of device nodes start high so that they never look like the
// process's ordinary files.
constexpr int kFirstFd = 0x4000;
constexpr int kMaxFds = 64;

hk_file* g_fds[kMaxFds];
std::mutex g_lock;

hk_file* file_of(int fd) {
  int i = fd - kFirstFd;
  if (i < 0 || i >= kMaxFds) return nullptr;
  std::lock_guard<std::mutex> guard(g_lock);
  return g_fds[i];
}

// A child forked while descriptors are open inherits them, as with real
// files. Before the fork the parent keeps a hold on each file for the child
// (marked with the fork's token); the child makes those holds its own. The
// parent then waits until the child has done so, or is gone, or was never
// born (the fork failed), and drops the holds the child did not take, so
// that no fork leaves an extra hold behind. A descriptor whose file could
// not be held for the child is closed in the child (and the kernel logs why).
struct ForkHolds {
  uint32_t token;
  pid_t parent;
  int done_r, done_w;  // the child closes its copy of done_w when it is done
  hk_file* kept[kMaxFds];
};
ForkHolds g_fork;
uint32_t g_fork_count = 0;

void before_fork() {
  g_lock.lock();  // given back on both sides of the fork
  std::memset(&g_fork, 0, sizeof g_fork);
  g_fork.done_r = g_fork.done_w = -1;
  bool any = false;
  for (hk_file* f : g_fds) any = any || f;
  int done[2];
  if (!any || pipe2(done, O_CLOEXEC) != 0) return;
  g_fork.done_r = done[0];
  g_fork.done_w = done[1];
  g_fork.parent = getpid();
  g_fork.token = ++g_fork_count;
  if (g_fork.token == 0) g_fork.token = ++g_fork_count;
  for (int i = 0; i < kMaxFds; ++i) {
    if (g_fds[i] && hk_vfs_hold_for_child(g_fds[i], g_fork.token) == 0) g_fork.kept[i] = g_fds[i];
  }
}

void in_child_after_fork() {
  for (int i = 0; i < kMaxFds; ++i) {
    if (!g_fds[i]) continue;
    if (g_fork.kept[i] && hk_vfs_take_hold_from(g_fork.kept[i], g_fork.parent, g_fork.token) == 0) continue;
    g_fds[i] = nullptr;
    char line[80];
    int n = std::snprintf(line, sizeof line, "devnode: descriptor %d is not inherited by pid %d\n", kFirstFd + i,
                          static_cast<int>(getpid()));
    if (n > 0 && ::write(2, line, static_cast<size_t>(n)) < 0) {
    }
  }
  if (g_fork.done_w >= 0) {
    ::close(g_fork.done_w);
    ::close(g_fork.done_r);
  }
  g_lock.unlock();
}

void in_parent_after_fork() {
  if (g_fork.done_r >= 0) {
    ::close(g_fork.done_w);
    char c;
    while (::read(g_fork.done_r, &c, 1) < 0 && errno == EINTR) {
    }
    ::close(g_fork.done_r);
    for (hk_file* f : g_fork.kept) {
      if (f) hk_vfs_drop_child_holds(f, g_fork.token);
    }
  }
  g_lock.unlock();
}

void watch_forks() {
  static std::once_flag once;
  std::call_once(once, [] { pthread_atfork(before_fork, in_parent_after_fork, in_child_after_fork); });
}

int fail(int err) {
  errno = err;
  return -1;
}

}  // namespace

int open(const char* path, int flags) {
  static constexpr char kDev[] = "/dev/";
  if (!path || std::strncmp(path, kDev, sizeof kDev - 1) != 0) return fail(ENOENT);
  const char* name = path + sizeof kDev - 1;
  size_t n = std::strlen(name);
  size_t digits = 0;
  while (digits < n && name[n - 1 - digits] >= '0' && name[n - 1 - digits] <= '9') ++digits;
  if (digits == 0 || digits == n || n - digits >= 32) return fail(ENOENT);
  char dev[32];
  std::memcpy(dev, name, n - digits);
  dev[n - digits] = 0;
  int minor = std::atoi(name + n - digits);
  if (!hk_kernel_running()) return fail(ENODEV);
  watch_forks();
  hk_file* f = nullptr;
  int r = hk_vfs_open(dev, minor, static_cast<unsigned int>(flags), &f);
  if (r < 0) return fail(-r);
  std::lock_guard<std::mutex> guard(g_lock);
  for (int i = 0; i < kMaxFds; ++i) {
    if (!g_fds[i]) {
      g_fds[i] = f;
      return kFirstFd + i;
    }
  }
  hk_vfs_release(f);
  return fail(EMFILE);
}

int close(int fd) {
  hk_file* f = file_of(fd);
  if (!f) return fail(EBADF);
  {
    std::lock_guard<std::mutex> guard(g_lock);
    g_fds[fd - kFirstFd] = nullptr;
  }
  int r = hk_vfs_release(f);
  return r < 0 ? fail(-r) : 0;
}

int ioctl(int fd, unsigned long request, unsigned long arg) {
  hk_file* f = file_of(fd);
  if (!f) return fail(EBADF);
  int r = hk_vfs_ioctl(f, static_cast<unsigned int>(request), arg);
  // Back in user space a pending signal is delivered (it stops being
  // pending), and a call it interrupted answers EINTR.
  if (hk_signal_pending()) hk_signal_clear(getpid());
  if (r == -512) r = -EINTR;
  // As the system call does: only -4095..-1 are errors; other values (such
  // as a user address above 2 GiB) are results.
  return r < 0 && r >= -4095 ? fail(-r) : r;
}

void* mmap(void* addr, size_t len, int prot, int flags, int fd, off_t offset) {
  (void)addr;
  (void)flags;
  hk_file* f = file_of(fd);
  if (!f) {
    errno = EBADF;
    return MAP_FAILED;
  }
  if ((offset & (HK_PAGE_SIZE - 1)) != 0) {
    errno = EINVAL;
    return MAP_FAILED;
  }
  void* out = nullptr;
  int r = hk_vfs_mmap(f, static_cast<uint32_t>(len), prot, static_cast<uint32_t>(offset) >> HK_PAGE_SHIFT, &out);
  if (r < 0) {
    errno = -r;
    return MAP_FAILED;
  }
  return out;
}

int munmap(void* addr, size_t len) {
  (void)len;
  int r = hk_vfs_munmap(addr);
  return r < 0 ? fail(-r) : 0;
}

}  // namespace hd
