#include "platform/devnode/devnode.h"

#include <pthread.h>
#include <unistd.h>
#include <sys/mman.h>

#include <cerrno>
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
// files: the parent takes a hold for it before the fork, the child makes it
// its own.
void hold_for_child() {
  for (hk_file* f : g_fds) {
    if (f) hk_vfs_hold(f);
  }
}

void take_inherited() {
  pid_t parent = getppid();
  for (hk_file* f : g_fds) {
    if (f) hk_vfs_take_hold_from(f, parent);
  }
}

void watch_forks() {
  static std::once_flag once;
  std::call_once(once, [] { pthread_atfork(hold_for_child, nullptr, take_inherited); });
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
