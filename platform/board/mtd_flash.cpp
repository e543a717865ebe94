#include "platform/board/mtd_flash.h"

#include <fcntl.h>
#include <mtd/mtd-user.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstring>
#include <mutex>
#include <vector>

#include "platform/fs/boardfs.h"
#include "platform/fs/crash_points.h"

static_assert(sizeof(mtd_info_user) == 32);
static_assert(sizeof(erase_info_user) == 8);

namespace board {
namespace {

constexpr const char* kMtdDevice = "/dev/mtd5";

struct Failure {
  uint32_t block;
  int times;  // -1: always
};

std::mutex g_lock;
bool g_present = false;
MtdGeometry g_geometry;
dev_t g_dev = 0;
ino_t g_ino = 0;
std::vector<Failure> g_erase_failures;
std::vector<Failure> g_short_writes;

bool is_flash(int fd) {
  struct stat st;
  return g_present && ::fstat(fd, &st) == 0 && st.st_dev == g_dev && st.st_ino == g_ino;
}

uint32_t flash_size() { return g_geometry.blocks * g_geometry.erase_size; }

// Takes one use of an injected failure of the block; true when it fails.
bool take(std::vector<Failure>& list, uint32_t block) {
  for (Failure& f : list) {
    if (f.block != block || f.times == 0) continue;
    if (f.times > 0) --f.times;
    return true;
  }
  return false;
}

bool fill(int fd, uint32_t offset, uint32_t size) {
  std::vector<uint8_t> ones(g_geometry.erase_size, 0xFF);
  while (size > 0) {
    uint32_t n = size < ones.size() ? size : static_cast<uint32_t>(ones.size());
    if (::pwrite(fd, ones.data(), n, offset) != static_cast<ssize_t>(n)) return false;
    offset += n;
    size -= n;
  }
  return true;
}

int erase(int fd, const erase_info_user* e) {
  if (!e) return -EFAULT;
  const uint32_t es = g_geometry.erase_size;
  if (e->length == 0 || e->start % es || e->length % es || e->start > flash_size() ||
      e->length > flash_size() - e->start) {
    return -EINVAL;
  }
  for (uint32_t b = e->start / es; b < (e->start + e->length) / es; ++b) {
    bfs::file_op();
    std::lock_guard<std::mutex> g(g_lock);
    if (take(g_erase_failures, b)) return -EIO;
    if (!fill(fd, b * es, es)) return -EIO;
  }
  return 0;
}

ssize_t program(int fd, const void* data, size_t size) {
  off_t pos = ::lseek(fd, 0, SEEK_CUR);
  if (pos < 0) return -1;
  if (static_cast<uint64_t>(pos) + size > flash_size()) {
    errno = ENOSPC;
    return -1;
  }
  if (size == 0) return 0;
  const uint32_t es = g_geometry.erase_size;
  size_t n = size;
  {
    std::lock_guard<std::mutex> g(g_lock);
    for (uint32_t b = static_cast<uint32_t>(pos) / es; b <= static_cast<uint32_t>(pos + size - 1) / es; ++b) {
      if (take(g_short_writes, b)) {
        n = size / 2;
        break;
      }
    }
  }
  // NOR programming: a bit once 0 stays 0 until the block is erased.
  std::vector<uint8_t> cells(n);
  if (n > 0 && ::pread(fd, cells.data(), n, pos) != static_cast<ssize_t>(n)) return -1;
  const uint8_t* in = static_cast<const uint8_t*>(data);
  for (size_t i = 0; i < n; ++i) cells[i] &= in[i];
  if (n > 0 && ::pwrite(fd, cells.data(), n, pos) != static_cast<ssize_t>(n)) return -1;
  ::lseek(fd, pos + static_cast<off_t>(n), SEEK_SET);
  return static_cast<ssize_t>(n);
}

}  // namespace

int ioctl(int fd, unsigned long request, void* arg) {
  if (!is_flash(fd)) return ::ioctl(fd, request, arg);
  int r;
  switch (request) {
    case MEMGETINFO: {
      if (!arg) {
        r = -EFAULT;
        break;
      }
      mtd_info_user info{};
      info.type = MTD_NORFLASH;
      info.flags = MTD_CAP_NORFLASH;
      info.size = flash_size();
      info.erasesize = g_geometry.erase_size;
      info.writesize = 1;
      std::memcpy(arg, &info, sizeof info);
      r = 0;
      break;
    }
    case MEMERASE: r = erase(fd, static_cast<const erase_info_user*>(arg)); break;
    default: r = -ENOTTY; break;
  }
  if (r < 0) {
    errno = -r;
    return -1;
  }
  return 0;
}

ssize_t write(int fd, const void* data, size_t size) {
  bfs::file_op();
  if (!is_flash(fd)) return ::write(fd, data, size);
  return program(fd, data, size);
}

void mtd_fail_erase(uint32_t block, int times) {
  std::lock_guard<std::mutex> g(g_lock);
  g_erase_failures.push_back({block, times});
}

void mtd_short_write(uint32_t block, int times) {
  std::lock_guard<std::mutex> g(g_lock);
  g_short_writes.push_back({block, times});
}

void mtd_clear_failures() {
  std::lock_guard<std::mutex> g(g_lock);
  g_erase_failures.clear();
  g_short_writes.clear();
}

int mtd_power_on(const MtdGeometry& geometry) {
  mtd_power_off();
  if (geometry.blocks == 0 || geometry.erase_size == 0 || geometry.erase_size % 512 ||
      static_cast<uint64_t>(geometry.blocks) * geometry.erase_size > (64u << 20)) {
    return -1;
  }
  g_geometry = geometry;
  // A partition of another size (or no partition, or anything but a plain
  // file of its own) starts erased. The file is opened and made beneath
  // the board root, never by its host path; a new one is made fresh and
  // takes the entry's place (a folder there is set aside with a line).
  struct stat st{};
  int fd = bfs::open(kMtdDevice, O_RDWR | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  const bool fresh = fd < 0 || ::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || st.st_nlink != 1 ||
                     st.st_size != static_cast<off_t>(flash_size());
  if (fresh) {
    if (fd >= 0) ::close(fd);
    fd = bfs::open(kMtdDevice, O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0) return -1;
    const bool ok = fill(fd, 0, flash_size()) && ::fsync(fd) == 0 && ::fstat(fd, &st) == 0;
    ::close(fd);
    if (!ok) return -1;
  } else {
    ::close(fd);
  }
  std::lock_guard<std::mutex> g(g_lock);
  g_dev = st.st_dev;
  g_ino = st.st_ino;
  g_present = true;
  return 0;
}

void mtd_power_off() {
  std::lock_guard<std::mutex> g(g_lock);
  g_present = false;
  g_erase_failures.clear();
  g_short_writes.clear();
}

}  // namespace board
