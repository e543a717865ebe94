#include "platform/board/board.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "platform/board/board_keeper.h"
#include "platform/chip/models/audio/audio_model.h"
#include "platform/chip/models/chip_blocks.h"
#include "platform/chip/models/frontend/ts_wiring_model.h"
#include "platform/clock/clock.h"
#include "platform/fonts/shipped_fonts.h"
#include "platform/fs/boardfs.h"
#include "platform/shared/shared.h"

namespace board {
namespace {

// Kernel memory: generous for the host, bounded so that a leak shows.
constexpr size_t kKernelArenaBytes = 64u << 20;
// The largest module file read (the set's modules are a few MiB).
constexpr uint64_t kMaxModuleBytes = 16u << 20;

struct FdCloser {
  int fd;
  ~FdCloser() { ::close(fd); }
};

bool g_powered = false;
time_t g_powered_at = 0;

// The target folders every board has.
// clang-format off
constexpr const char* kFolders[] = {
    "/KOVA", "/mnt/nvram", "/mnt/factory", "/default", "/fonts", "/etc", "/sys/KOVA",
    "/var/tmp", "/var/log", "/dev", "/proc",
};
// clang-format on

// What is wrong with a module file of the board, or null when it holds
// its module's image (a file that begins with it is kept as it is). Looked
// at through a descriptor opened beneath the root, never following a link
// or waiting on a FIFO.
const char* module_file_damage(const char* path, const char* image, size_t image_len) {
  const int fd = bfs::open(path, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) return errno == ENOENT ? "missing" : errno == ELOOP ? "a symbolic link" : "unreadable";
  FdCloser closer{fd};
  struct stat st;
  if (::fstat(fd, &st) != 0) return "unreadable";
  if (S_ISFIFO(st.st_mode)) return "a FIFO";
  if (S_ISDIR(st.st_mode)) return "a folder";
  if (!S_ISREG(st.st_mode)) return "not a regular file";
  if (st.st_size == 0) return "empty";
  if (static_cast<uint64_t>(st.st_size) < image_len) return "truncated";
  char head[64];
  if (image_len > sizeof head) return "not its module's image";
  size_t n = 0;
  while (n < image_len) {
    const ssize_t got = ::read(fd, head + n, image_len - n);
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) break;
    n += static_cast<size_t>(got);
  }
  return n == image_len && std::memcmp(head, image, image_len) == 0 ? nullptr : "not its module's image";
}

// The board's fonts: copies of Debian's faces, written when missing or of
// another size. A face the host lacks is said so; the board starts without it.
// Where VYR_FONT_STORE names a folder (the test build's, which every test
// board of a run shares), each face is one read-only copy there and a board's
// face a hard link to it; where the link cannot be made (another file
// system), the board gets a copy of its own.
int install_font(const fonts::ShippedFont& f);

// `store`/<the face's file name>, made when missing or of another size than
// the host's face (a temporary file renamed into place, so that boards made
// side by side see the whole copy or none). 0 with its path, or -1.
int store_font(const char* store, const fonts::ShippedFont& f, const struct stat& host_st, char* out, size_t size) {
  const char* name = std::strrchr(f.host, '/');
  name = name ? name + 1 : f.host;
  if (std::snprintf(out, size, "%s/%s", store, name) >= static_cast<int>(size)) return -1;
  struct stat st;
  if (::stat(out, &st) == 0 && S_ISREG(st.st_mode) && st.st_size == host_st.st_size) return 0;
  if (::mkdir(store, 0755) != 0 && errno != EEXIST) return -1;
  char tmp[PATH_MAX];
  if (std::snprintf(tmp, sizeof tmp, "%s.new-%d", out, static_cast<int>(::getpid())) >= static_cast<int>(sizeof tmp)) {
    return -1;
  }
  FILE* in = std::fopen(f.host, "rb");
  if (!in) return -1;
  std::vector<char> bytes(static_cast<size_t>(host_st.st_size));
  const bool read_ok = std::fread(bytes.data(), 1, bytes.size(), in) == bytes.size();
  std::fclose(in);
  const int fd = ::open(tmp, O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0444);
  if (fd < 0) return -1;
  bool ok = read_ok;
  for (size_t done = 0; ok && done < bytes.size();) {
    const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
    if (n < 0 && errno == EINTR) continue;
    ok = n > 0;
    if (ok) done += static_cast<size_t>(n);
  }
  ok = ::close(fd) == 0 && ok;
  ok = ok && ::rename(tmp, out) == 0;
  if (!ok) ::unlink(tmp);
  return ok ? 0 : -1;
}

int install_fonts() {
  for (const fonts::ShippedFont& f : fonts::kShippedFonts) {
    if (install_font(f) != 0) return -1;
  }
  for (const fonts::ShippedFont& f : fonts::kCaptionFonts) {
    if (install_font(f) != 0) return -1;
  }
  return 0;
}

int install_font(const fonts::ShippedFont& f) {
  struct stat host_st, board_st;
  if (::stat(f.host, &host_st) != 0) {
    std::fprintf(stderr, "board: %s is missing on this host (scripts/install-deps.sh): no %s\n", f.host, f.target);
    return 0;
  }
  // The board's face as it stands (a link itself, never what it names).
  const int face = bfs::open(f.target, O_PATH | O_NOFOLLOW | O_CLOEXEC);
  const bool kept =
      face >= 0 && ::fstat(face, &board_st) == 0 && S_ISREG(board_st.st_mode) && board_st.st_size == host_st.st_size;
  if (face >= 0) ::close(face);
  if (kept) return 0;
  const char* store = std::getenv("VYR_FONT_STORE");
  char stored[PATH_MAX];
  if (store && *store && bfs::mkdirs("/KOVA/fonts") == 0 && store_font(store, f, host_st, stored, sizeof stored) == 0 &&
      bfs::link_file(stored, f.target) == 0) {
    return 0;
  }
  FILE* in = std::fopen(f.host, "rb");
  if (!in) return -1;
  std::vector<char> bytes(static_cast<size_t>(host_st.st_size));
  const bool read_ok = std::fread(bytes.data(), 1, bytes.size(), in) == bytes.size();
  std::fclose(in);
  if (!read_ok || bfs::mkdirs("/KOVA/fonts") != 0 || bfs::replace_file(f.target, bytes.data(), bytes.size()) != 0) {
    std::fprintf(stderr, "board: cannot write %s: %s\n", f.target, std::strerror(errno));
    return -1;
  }
  return 0;
}

}  // namespace

int prepare_root(const hk_module* const* modules, int count) {
  for (const char* f : kFolders) {
    // An entry in the way (a file, a FIFO, a link out of the root or to no
    // folder) is set aside with a line, and the board starts.
    if (bfs::claim_folder(f) != 0) {
      std::fprintf(stderr, "board: cannot make the folder %s: %s\n", f, std::strerror(errno));
      return -1;
    }
  }
  // A module file that is missing or damaged (a first power-on that was
  // killed half-way, a FIFO, a link, a folder) is written anew, atomically,
  // so that the board starts again; a sound one is kept.
  for (int i = 0; i < count; ++i) {
    char path[64];
    std::snprintf(path, sizeof path, "/KOVA/%s.ko", modules[i]->name);
    char image[64];
    int n = hk_module_image(modules[i]->name, image, sizeof image);
    char host[PATH_MAX];
    if (n < 0 || bfs::resolve_entry(path, host, sizeof host) != 0) return -1;
    const char* damage = module_file_damage(path, image, static_cast<size_t>(n));
    if (!damage) continue;
    // An empty folder gives way; one that holds anything is set aside
    // whole by the write (with its line).
    if (std::strcmp(damage, "a folder") == 0 && bfs::rmdir(path) == 0) damage = "an empty folder";
    if (std::strcmp(damage, "missing") != 0) std::fprintf(stderr, "board: %s was %s: written anew\n", path, damage);
    if (bfs::replace_file(path, image, static_cast<size_t>(n)) != 0) {
      std::fprintf(stderr, "board: cannot write %s: %s\n", path, std::strerror(errno));
      return -1;
    }
  }
  return install_fonts();
}

// A host file installed on the board as `target` in `folder`: the
// transport-stream microcode the set carries in /usr/local/microcode, the
// default tuning file of its tuning partition.
static int install_file(const char* host_file, const char* folder, const char* target) {
  FILE* in = std::fopen(host_file, "rb");
  if (!in) return -1;
  std::vector<char> bytes;
  char chunk[4096];
  size_t n = 0;
  while ((n = std::fread(chunk, 1, sizeof chunk, in)) > 0) bytes.insert(bytes.end(), chunk, chunk + n);
  const bool read_ok = !std::ferror(in);
  std::fclose(in);
  if (!read_ok || bfs::mkdirs(folder) != 0) return -1;
  return bfs::write_file(target, bytes.data(), bytes.size());
}

int power_on(const Options& opt) {
  if (g_powered) return -EBUSY;
  if (!opt.root) return -EINVAL;
  if (opt.antenna_count < 0 || opt.antenna_count > static_cast<int>(chip::rf::kMaxSources) ||
      (opt.antenna_count > 0 && !opt.antenna))
    return -EINVAL;
  mkdir(opt.root, 0755);
  if (bfs::set_root(opt.root) != 0) return -ENOENT;
  int r = hs::share_kernel_globals();
  if (r < 0) return r;
  r = hs::arena_init(kKernelArenaBytes);
  if (r < 0) return r;
  pc::power_on();
  if (chip::create(opt.chip) != 0) return -ENOMEM;
  for (int i = 0; i < opt.antenna_count; ++i) chip::rf::add_source(opt.antenna[i]);
  // In real time nothing else looks at the wire from the demodulator to the transport input.
  if (opt.antenna_count > 0) chip::ts_wiring::watch();
  // Nor does anything run the audio block's outputs while host PCM plays through a processor.
  chip::audio::tick_in_real_time();
  hk_log_echo(opt.kernel_log_echo);
  const chip::Config& c = opt.chip;
  hk_set_boot_info({opt.boot_memory_mb, c.ref_freq_hz, opt.boot_linux_start, 0});
  r = hk_kernel_start();
  if (r < 0) return r;
  for (int i = 0; i < opt.module_count; ++i) hk_module_register(opt.modules[i]);
  if (prepare_root(opt.modules, opt.module_count) != 0) return -EIO;
  if (devices_power_on(opt.devices) != 0) return -EIO;
  if (opt.tspf_microcode &&
      install_file(opt.tspf_microcode, "/usr/local/microcode", "/usr/local/microcode/mpeg2.mce") != 0)
    return -EIO;
  if (opt.default_tuning && install_file(opt.default_tuning, "/default", "/default/DTT_av.dat") != 0) return -EIO;
  g_powered_at = time(nullptr);
  g_powered = true;
  return 0;
}

void power_off() {
  if (!g_powered) return;
  devices_power_off();
  hk_kernel_stop();
  chip::destroy();
  // System V segments do not outlive the machine, as on the set.
  remove_segments(bfs::root(), g_powered_at);
  g_powered = false;
}

bool powered() { return g_powered; }

void end_process() {
  // Long enough for a driver call waiting on the firmware; a thread asleep
  // for good inside the kernel does not keep the process.
  constexpr int kWaitMs = 5000;
  hk_process_exit(kWaitMs);
}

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

int load_module_file(const char* target_path, const char* params, char* why, size_t why_size) {
  auto refuse = [&](int err, const char* reason) {
    if (why && why_size) std::snprintf(why, why_size, "%s", reason);
    errno = err;
    return -1;
  };
  char host[PATH_MAX];
  if (bfs::resolve(target_path, host, sizeof host) != 0) return refuse(EACCES, "it leads out of the board root");
  // Never blocks (a FIFO) and reads no more than a module can be (a link to
  // a device that never ends); opened beneath the root, not by the host
  // path just resolved.
  int fd = bfs::open(target_path, O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) {
    int e = errno;
    return refuse(e, std::strerror(e));
  }
  FdCloser closer{fd};
  struct stat st;
  if (fstat(fd, &st) != 0) {
    int e = errno;
    return refuse(e, std::strerror(e));
  }
  if (!S_ISREG(st.st_mode))
    return refuse(EINVAL, S_ISFIFO(st.st_mode) ? "it is a FIFO, not a regular file" : "it is not a regular file");
  if (st.st_size == 0) return refuse(ENOEXEC, "it is empty");
  if (static_cast<uint64_t>(st.st_size) > kMaxModuleBytes) return refuse(EFBIG, "it is larger than a module can be");
  std::vector<char> image(static_cast<size_t>(st.st_size) + 1);
  size_t got = 0;
  while (got < image.size()) {
    ssize_t n = ::read(fd, image.data() + got, image.size() - got);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      int e = errno;
      return refuse(e, std::strerror(e));
    }
    if (n == 0) break;
    got += static_cast<size_t>(n);
  }
  if (got > static_cast<size_t>(st.st_size)) return refuse(EFBIG, "it grew while it was read");
  int r = init_module(image.data(), got, params);
  if (r != 0 && why && why_size) {
    const char* reason = errno == ENOEXEC  ? "it is not a module image"
                         : errno == ENOENT ? "no such module, or a parameter it does not have"
                         : errno == EINVAL ? "a malformed module parameter"
                         : errno == EEXIST ? "the module is loaded already"
                                           : std::strerror(errno);
    std::snprintf(why, why_size, "%s", reason);
  }
  return r;
}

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
