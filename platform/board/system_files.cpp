#include "platform/board/system_files.h"

#include <netinet/in.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "platform/fs/boardfs.h"
#include "platform/kernel/hostkernel.h"

namespace board {
namespace {

constexpr int kCtlKern = 1;
constexpr int kKernPrintk = 6;
constexpr const char* kPrintk = "/proc/sys/kernel/printk";

// A system file is the board's own: written only as a regular file of one
// link, never through a link, a hard link to another file or a FIFO put in
// its place (which would block the power-on). Such an entry is replaced by
// the file, with a line that says so; a folder there is set aside whole.
int write_text(const char* path, const char* text) {
  const size_t n = std::strlen(text);
  if (bfs::write_plain_file(path, text, n) == 0) return 0;
  const int e = errno;
  const char* what = e == ELOOP    ? "a link"
                     : e == EMLINK ? "a file of several links"
                     : e == ENXIO  ? "a FIFO"
                     : e == EINVAL ? "no regular file"
                     : e == EISDIR ? "a folder"
                                   : nullptr;
  if (!what) {
    std::fprintf(stderr, "board: cannot write %s: %s\n", path, std::strerror(e));
    return -1;
  }
  std::fprintf(stderr, "board: %s was %s: written anew\n", path, what);
  if (bfs::replace_file(path, text, n) != 0) {
    std::fprintf(stderr, "board: cannot write %s: %s\n", path, std::strerror(errno));
    return -1;
  }
  return 0;
}

bool read_levels(int levels[4]) {
  char text[64] = "";
  long n = bfs::read_file(kPrintk, text, sizeof text - 1);
  if (n < 0) return false;
  text[n] = 0;
  return std::sscanf(text, "%d %d %d %d", &levels[0], &levels[1], &levels[2], &levels[3]) == 4;
}

int write_levels(const int levels[4]) {
  char text[64];
  std::snprintf(text, sizeof text, "%d\t%d\t%d\t%d\n", levels[0], levels[1], levels[2], levels[3]);
  return write_text(kPrintk, text);
}

}  // namespace

int sysctl(const int* name, int nlen, void* oldval, size_t* oldlenp, const void* newval, size_t newlen) {
  if (!name || nlen != 2) {
    errno = name ? ENOTDIR : EFAULT;
    return -1;
  }
  if (name[0] != kCtlKern || name[1] != kKernPrintk) {
    errno = ENOTDIR;
    return -1;
  }
  int levels[4];
  if (!read_levels(levels)) {
    errno = EIO;
    return -1;
  }
  if (oldval) {
    if (!oldlenp) {
      errno = EFAULT;
      return -1;
    }
    size_t n = *oldlenp < sizeof levels ? *oldlenp : sizeof levels;
    std::memcpy(oldval, levels, n);
    *oldlenp = n;
  }
  if (newval) {
    if (newlen > sizeof levels || newlen % sizeof(int)) {
      errno = EINVAL;
      return -1;
    }
    std::memcpy(levels, newval, newlen);
    if (write_levels(levels) != 0) {
      errno = EIO;
      return -1;
    }
  }
  return 0;
}

uint32_t network_address() { return INADDR_LOOPBACK; }

int system_files_power_on(const char* cmdline, bool network) {
  if (bfs::claim_folder("/sys/KOVA") != 0 || bfs::claim_folder("/proc/sys/kernel") != 0 ||
      bfs::claim_folder("/usr/local") != 0) {
    return -1;
  }
  // The network link of an earlier power-on goes when this one has none.
  if (network) {
    if (bfs::mkdirs("/sys/class/net/lo") != 0) return -1;
  } else {
    bfs::rmdir("/sys/class/net/lo");
    bfs::rmdir("/sys/class/net");
  }
  char line[1024];
  std::snprintf(line, sizeof line, "%s\n", cmdline ? cmdline : "");
  if (write_text("/sys/KOVA/cmdline", line) != 0) return -1;

  // The operating system's memory: what the boot loader gives Linux; free
  // is what the kernel's page allocator has.
  unsigned long total = (static_cast<unsigned long>(hk_boot_memory_mb()) << 20) - hk_boot_linux_start();
  unsigned long free_bytes = static_cast<unsigned long>(hk_nr_free_pages()) * HK_PAGE_SIZE;
  if (free_bytes > total) free_bytes = total;
  char meminfo[512];
  std::snprintf(meminfo, sizeof meminfo,
                "        total:    used:    free:  shared: buffers:  cached:\n"
                "Mem:  %8lu %8lu %8lu %8lu %8lu %8lu\n"
                "Swap: %8lu %8lu %8lu\n"
                "MemTotal:     %8lu kB\n"
                "MemFree:      %8lu kB\n",
                total, total - free_bytes, free_bytes, 0ul, 0ul, 0ul, 0ul, 0ul, 0ul, total >> 10, free_bytes >> 10);
  if (write_text("/sys/KOVA/meminfo", meminfo) != 0) return -1;
  const int levels[4] = {7, 4, 1, 7};  // the kernel's defaults
  return write_levels(levels);
}

}  // namespace board
