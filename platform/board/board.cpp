#include "platform/board/board.h"

#include <sys/stat.h>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstring>
#include <vector>

#include "platform/board/board_keeper.h"
#include "platform/clock/clock.h"
#include "platform/fs/boardfs.h"
#include "platform/shared/shared.h"

namespace board {
namespace {

// Kernel memory: generous for the host, bounded so that a leak shows.
constexpr size_t kKernelArenaBytes = 64u << 20;

bool g_powered = false;
time_t g_powered_at = 0;

constexpr int kMaxMounts = 16;
struct Mount {
  char target[128];
  char source[64];
  char fstype[16];
};
Mount g_mounts[kMaxMounts];

Mount* find_mount(const char* target) {
  for (Mount& m : g_mounts) {
    if (m.target[0] && std::strcmp(m.target, target) == 0) return &m;
  }
  return nullptr;
}

// The target folders every board has.
constexpr const char* kFolders[] = {
    "/KOVA", "/mnt/nvram", "/mnt/factory", "/default", "/fonts", "/etc", "/sys/KOVA",
    "/var/tmp", "/var/log", "/dev", "/proc",
};

}  // namespace

int prepare_root(const hk_module* const* modules, int count) {
  for (const char* f : kFolders) {
    if (bfs::mkdirs(f) != 0) return -1;
  }
  for (int i = 0; i < count; ++i) {
    char path[64];
    std::snprintf(path, sizeof path, "/KOVA/%s.ko", modules[i]->name);
    if (bfs::exists(path)) continue;
    char image[64];
    int n = hk_module_image(modules[i]->name, image, sizeof image);
    if (n < 0 || bfs::write_file(path, image, static_cast<size_t>(n)) != 0) return -1;
  }
  return 0;
}

int power_on(const Options& opt) {
  if (g_powered) return -EBUSY;
  if (!opt.root) return -EINVAL;
  mkdir(opt.root, 0755);
  if (bfs::set_root(opt.root) != 0) return -ENOENT;
  int r = hs::share_kernel_globals();
  if (r < 0) return r;
  r = hs::arena_init(kKernelArenaBytes);
  if (r < 0) return r;
  pc::power_on();
  if (chip::create(opt.chip) != 0) return -ENOMEM;
  hk_log_echo(opt.kernel_log_echo);
  const chip::Config& c = opt.chip;
  hk_set_boot_info({opt.boot_memory_mb, c.ref_freq_hz, opt.boot_linux_start, 0});
  r = hk_kernel_start();
  if (r < 0) return r;
  for (int i = 0; i < opt.module_count; ++i) hk_module_register(opt.modules[i]);
  if (prepare_root(opt.modules, opt.module_count) != 0) return -EIO;
  std::memset(g_mounts, 0, sizeof g_mounts);
  g_powered_at = time(nullptr);
  g_powered = true;
  return 0;
}

void power_off() {
  if (!g_powered) return;
  hk_kernel_stop();
  chip::destroy();
  // System V segments do not outlive the machine, as on the set.
  remove_segments(bfs::root(), g_powered_at);
  g_powered = false;
}

bool powered() { return g_powered; }

int init_module(const void* image, unsigned long len, const char* params) {
  int r = hk_init_module(image, len, params);
  if (r < 0) {
    errno = -r;
    return -1;
  }
  return 0;
}

int delete_module(const char* name) {
  int r = hk_delete_module(name);
  if (r < 0) {
    errno = -r;
    return -1;
  }
  return 0;
}

int load_module_file(const char* target_path, const char* params) {
  FILE* f = bfs::fopen(target_path, "rb");
  if (!f) return -1;
  std::vector<char> image;
  char buf[4096];
  size_t n;
  while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) image.insert(image.end(), buf, buf + n);
  std::fclose(f);
  return init_module(image.data(), image.size(), params);
}

int mount(const char* source, const char* target, const char* fstype, unsigned long, const void*) {
  if (!target || std::strlen(target) >= sizeof g_mounts[0].target) {
    errno = EINVAL;
    return -1;
  }
  if (find_mount(target)) {
    errno = EBUSY;
    return -1;
  }
  if (bfs::mkdirs(target) != 0) {
    errno = EACCES;
    return -1;
  }
  for (Mount& m : g_mounts) {
    if (m.target[0]) continue;
    std::snprintf(m.target, sizeof m.target, "%s", target);
    std::snprintf(m.source, sizeof m.source, "%s", source ? source : "");
    std::snprintf(m.fstype, sizeof m.fstype, "%s", fstype ? fstype : "");
    return 0;
  }
  errno = ENOMEM;
  return -1;
}

int umount(const char* target) {
  Mount* m = target ? find_mount(target) : nullptr;
  if (!m) {
    errno = EINVAL;
    return -1;
  }
  m->target[0] = 0;
  return 0;
}

bool is_mounted(const char* target) { return target && find_mount(target); }

int settimeofday(const hk_timeval* tv) {
  if (!tv || tv->tv_usec < 0 || tv->tv_usec >= 1000000) {
    errno = EINVAL;
    return -1;
  }
  hk_do_settimeofday(tv);
  return 0;
}

int gettimeofday(hk_timeval* tv) {
  if (!tv) {
    errno = EFAULT;
    return -1;
  }
  hk_do_gettimeofday(tv);
  return 0;
}

}  // namespace board
