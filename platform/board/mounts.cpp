#include "platform/board/mounts.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <mutex>
#include <string>
#include <vector>

#include <spawn.h>
#include <sys/wait.h>

#include "platform/board/block_devices.h"
#include "platform/board/board.h"
#include "platform/fs/boardfs.h"

extern char** environ;

namespace board {
namespace {

constexpr int kMaxMounts = 16;
constexpr uint32_t kBlockSize = 4096;
constexpr uint32_t kJffs2Blocks = 1024;    // 4 MiB partitions
constexpr uint32_t kOtherBlocks = 262144;  // 1 GiB (USB media)
constexpr uint32_t kRamfsMagic = 0x858458f6;
constexpr uint32_t kJffs2Magic = 0x72b6;
constexpr uint32_t kCramfsMagic = 0x28cd3d45;
constexpr uint32_t kSysfsMagic = 0x62656572;
constexpr uint32_t kMsdosMagic = 0x4d44;
constexpr uint32_t kProcMagic = 0x9fa0;
constexpr const char* kMountList = "/sys/KOVA/mounts";
constexpr const char* kMountListNew = "/sys/KOVA/.mounts.new";
constexpr const char* kStashFolder = "/host/ramfs";

struct Mount {
  std::string target;  // normalised target path
  std::string source;
  std::string fstype;
  unsigned long flags = 0;
  std::string options;  // the mount's data text
  bool medium = false;  // a disk's file system: its files shown, read-only
};

struct Share {
  std::string target;
  int percent;
};

struct Failure {
  std::string target;
  int error;
  int times;
};

std::recursive_mutex g_lock;
std::vector<Mount> g_mounts;
std::vector<Share> g_shares;
std::vector<Failure> g_failures;

namespace fs = std::filesystem;

// The normalised target path ("/" for the root), or "" when it leaves it.
std::string normalised(const char* target) {
  char host[PATH_MAX];
  if (!target || bfs::resolve(target, host, sizeof host) != 0) return "";
  std::string t = host + std::strlen(bfs::root());
  return t.empty() ? "/" : t;
}

std::string host_of(const std::string& target) {
  char host[PATH_MAX];
  return bfs::resolve(target.c_str(), host, sizeof host) == 0 ? std::string(host) : std::string();
}

std::string stash_of(const std::string& target) {
  std::string name = target;
  for (char& c : name) {
    if (c == '/') c = '_';
  }
  return host_of(std::string(kStashFolder) + "/" + name);
}

Mount* find(const std::string& target) {
  for (Mount& m : g_mounts) {
    if (m.target == target) return &m;
  }
  return nullptr;
}

bool beneath(const std::string& path, const std::string& folder) {
  return bfs::lies_beneath(path.c_str(), folder.c_str());
}

// Moves every entry of one folder into another (same file system).
bool move_entries(const std::string& from, const std::string& to) {
  std::error_code ec;
  for (const fs::directory_entry& e : fs::directory_iterator(from, ec)) {
    fs::rename(e.path(), fs::path(to) / e.path().filename(), ec);
    if (ec) return false;
  }
  return !ec;
}

void remove_entries(const std::string& folder) {
  std::error_code ec;
  std::vector<fs::path> entries;
  for (const fs::directory_entry& e : fs::directory_iterator(folder, ec)) entries.push_back(e.path());
  for (const fs::path& p : entries) fs::remove_all(p, ec);
}

// A ramfs mount: the folder's content goes aside and the folder is empty.
bool hide(const std::string& target) {
  std::string stash = stash_of(target);
  std::error_code ec;
  fs::create_directories(stash + "/under", ec);
  FILE* f = std::fopen((stash + "/target").c_str(), "w");
  if (!f) return false;
  std::fputs(target.c_str(), f);
  std::fclose(f);
  return move_entries(host_of(target), stash + "/under");
}

// Write permission back on a folder's tree (a medium's files are shown
// read-only), so that they can go.
void make_writable(const std::string& folder) {
  std::error_code ec;
  for (fs::recursive_directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
    if (!it->is_symlink(ec)) fs::permissions(it->path(), fs::perms::owner_write, fs::perm_options::add, ec);
  }
}

void make_read_only(const std::string& folder) {
  std::error_code ec;
  std::vector<fs::path> entries;
  for (fs::recursive_directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
    if (!it->is_symlink(ec)) entries.push_back(it->path());
  }
  for (const fs::path& p : entries) {
    fs::permissions(p, fs::perms::owner_write | fs::perms::group_write | fs::perms::others_write,
                    fs::perm_options::remove, ec);
  }
}

// The end of a ramfs mount: its files go, the hidden content comes back.
void restore(const std::string& target, const std::string& stash) {
  std::string host = host_of(target);
  std::error_code ec;
  if (!host.empty() && fs::is_directory(host, ec)) {
    make_writable(host);
    remove_entries(host);
    move_entries(stash + "/under", host);
  }
  fs::remove_all(stash, ec);
}

// Ramfs mounts of a process that ended without powering the board off.
void restore_left_over() {
  std::string folder = host_of(kStashFolder);
  std::error_code ec;
  std::vector<fs::path> stashes;
  for (const fs::directory_entry& e : fs::directory_iterator(folder, ec)) stashes.push_back(e.path());
  for (const fs::path& s : stashes) {
    char target[PATH_MAX] = "";
    if (FILE* f = std::fopen((s / "target").c_str(), "r")) {
      if (!std::fgets(target, sizeof target, f)) target[0] = 0;
      std::fclose(f);
    }
    if (target[0] == '/') {
      restore(target, s.string());
    } else {
      fs::remove_all(s, ec);
    }
  }
}

void write_list() {
  std::string text = "rootfs / rootfs rw 0 0\n/dev/root / cramfs ro 0 0\nproc /proc proc rw 0 0\n";
  for (const Mount& m : g_mounts) {
    std::string options = (m.flags & MS_RDONLY) || m.fstype == "cramfs" ? "ro" : "rw";
    if (m.flags & MS_NOSUID) options += ",nosuid";
    if (m.flags & MS_NODEV) options += ",nodev";
    if (m.flags & MS_NOEXEC) options += ",noexec";
    if (!m.options.empty()) options += "," + m.options;
    text += m.source + " " + m.target + " " + m.fstype + " " + options + " 0 0\n";
  }
  // Whole or not at all, for a reader at any moment.
  bfs::mkdirs("/sys/KOVA");
  if (bfs::write_file(kMountListNew, text.data(), text.size()) == 0) bfs::rename(kMountListNew, kMountList);
}

bool busy(const std::string& target) {
  std::string host = host_of(target);
  DIR* d = ::opendir("/proc/self/fd");
  if (!d) return false;
  bool found = false;
  while (dirent* e = ::readdir(d)) {
    if (e->d_name[0] == '.' || std::atoi(e->d_name) == dirfd(d)) continue;
    char link[PATH_MAX];
    char path[300];
    std::snprintf(path, sizeof path, "/proc/self/fd/%s", e->d_name);
    ssize_t n = ::readlink(path, link, sizeof link - 1);
    if (n <= 0) continue;
    link[n] = 0;
    if (beneath(link, host)) found = true;
  }
  ::closedir(d);
  return found;
}

uint16_t le16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | p[1] << 8); }

bool power_of_two(unsigned v) { return v && !(v & (v - 1)); }

// The boot sector check of the disk file systems: a FAT boot sector with a
// sound parameter block for vfat, the "NTFS    " name for ntfs. 0, or -1
// with errno (ENOTBLK not a block node, ENXIO no medium, EIO unreadable,
// EINVAL not that file system).
int check_medium(const char* source, const std::string& fstype, BlockExtent* extent) {
  if (block_extent(source, extent) != 0) return -1;
  uint8_t boot[512];
  int fd = ::open(extent->image.c_str(), O_RDONLY | O_CLOEXEC);
  ssize_t n = fd >= 0 ? ::pread(fd, boot, sizeof boot, static_cast<off_t>(extent->offset)) : -1;
  if (fd >= 0) ::close(fd);
  if (n != static_cast<ssize_t>(sizeof boot) || extent->size < sizeof boot) {
    errno = EIO;
    return -1;
  }
  bool ok = false;
  if (fstype == "ntfs") {
    ok = std::memcmp(boot + 3, "NTFS    ", 8) == 0;
  } else {
    unsigned sector = le16(boot + 11);
    ok = (sector == 512 || sector == 1024 || sector == 2048 || sector == 4096) && power_of_two(boot[13]) &&
         le16(boot + 14) != 0 && boot[16] != 0 &&
         (std::memcmp(boot + 54, "FAT", 3) == 0 || std::memcmp(boot + 82, "FAT", 3) == 0);
  }
  if (!ok) errno = EINVAL;
  return ok ? 0 : -1;
}

// A FAT medium's files into the mount point's folder, by Debian's mcopy
// reading the image at the file system's offset (nothing to copy from an
// empty file system).
void show_fat_files(const BlockExtent& extent, const std::string& folder) {
  std::string image = extent.image + "@@" + std::to_string(extent.offset);
  std::string into = folder + "/";
  const char* argv[] = {"mcopy", "-s", "-n", "-p", "-m", "-i", image.c_str(), "::*", into.c_str(), nullptr};
  // Its messages untranslated (they are read below), its names in the locale.
  std::vector<std::string> env_text = {"MTOOLS_SKIP_CHECK=1", "LANGUAGE=C"};
  for (char** e = environ; e && *e; ++e) {
    if (std::strncmp(*e, "MTOOLS", 6) != 0 && std::strncmp(*e, "LANGUAGE=", 9) != 0) env_text.emplace_back(*e);
  }
  std::vector<char*> env;
  for (std::string& e : env_text) env.push_back(e.data());
  env.push_back(nullptr);
  // Its complaints come back on a pipe: a folder deeper than a host path
  // can be (the board root's folder, the mount point and the stick's path
  // in PATH_MAX bytes) is not copied, and the board says so.
  int complaints[2] = {-1, -1};
  if (::pipe2(complaints, O_CLOEXEC) != 0) complaints[0] = complaints[1] = -1;
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  if (complaints[1] >= 0) {
    posix_spawn_file_actions_adddup2(&actions, complaints[1], 2);
  } else {
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
  }
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  pid_t pid = -1;
  const bool started = posix_spawnp(&pid, "mcopy", &actions, nullptr, const_cast<char* const*>(argv), env.data()) == 0;
  posix_spawn_file_actions_destroy(&actions);
  if (complaints[1] >= 0) ::close(complaints[1]);
  if (!started) {
    if (complaints[0] >= 0) ::close(complaints[0]);
    std::fprintf(stderr, "board: no mcopy on this host: the files of %s are not shown\n", extent.image.c_str());
    return;
  }
  // Read to its end as it comes (a full pipe would stop mcopy): lines
  // counted, never kept whole.
  int too_long = 0;
  if (complaints[0] >= 0) {
    std::string line;
    char chunk[4096];
    for (;;) {
      const ssize_t n = ::read(complaints[0], chunk, sizeof chunk);
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) break;
      for (ssize_t i = 0; i < n; ++i) {
        if (chunk[i] != '\n') {
          if (line.size() < 256) line += chunk[i];
          continue;
        }
        if (line.find("too long") != std::string::npos) ++too_long;
        line.clear();
      }
    }
    ::close(complaints[0]);
  }
  int status = 0;
  while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  if (too_long > 0) {
    std::fprintf(stderr, "board: %d entries of %s lie deeper than a host path can be (%d bytes): not shown\n", too_long,
                 extent.image.c_str(), PATH_MAX);
  }
}

// Runs a program (found on the path) with its standard output into the
// file `out` (or /dev/null); false when it could not run or failed.
bool run_tool(const std::vector<std::string>& args, const std::string& out) {
  std::vector<char*> argv;
  for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 1, out.empty() ? "/dev/null" : out.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                   0644);
  posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
  pid_t pid = -1;
  int status = -1;
  if (posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ) == 0) {
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
  }
  posix_spawn_file_actions_destroy(&actions);
  return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// An NTFS medium's files into the mount point's folder, by ntfs-3g's
// ntfsls and ntfscat on a copy of the file system's bytes (sparse).
void show_ntfs_files(const BlockExtent& extent, const std::string& folder) {
  char work[] = "/tmp/vyr-ntfs-XXXXXX";
  if (!::mkdtemp(work)) return;
  const std::string copy = std::string(work) + "/fs";
  const std::string list = std::string(work) + "/list";
  int in = ::open(extent.image.c_str(), O_RDONLY | O_CLOEXEC);
  int out = ::open(copy.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  bool copied = in >= 0 && out >= 0 && ::ftruncate(out, static_cast<off_t>(extent.size)) == 0;
  std::vector<char> chunk(65536);
  for (uint64_t at = 0; copied && at < extent.size; at += chunk.size()) {
    size_t want = static_cast<size_t>(std::min<uint64_t>(chunk.size(), extent.size - at));
    ssize_t n = ::pread(in, chunk.data(), want, static_cast<off_t>(extent.offset + at));
    if (n <= 0) break;
    bool zero = std::all_of(chunk.begin(), chunk.begin() + n, [](char c) { return c == 0; });
    if (!zero && ::pwrite(out, chunk.data(), static_cast<size_t>(n), static_cast<off_t>(at)) != n) copied = false;
  }
  if (in >= 0) ::close(in);
  if (out >= 0) ::close(out);
  if (copied && run_tool({"ntfsls", "-f", "-R", "-F", copy}, list)) {
    // "/folder:" heads each folder's names; a folder's name ends in "/".
    std::string at = "/";
    FILE* f = std::fopen(list.c_str(), "r");
    char line[1024];
    while (f && std::fgets(line, sizeof line, f)) {
      std::string name = line;
      while (!name.empty() && (name.back() == '\n' || name.back() == '\r')) name.pop_back();
      if (name.empty()) continue;
      if (name[0] == '/' && name.back() == ':') {
        at = name.substr(0, name.size() - 1);
        if (at.back() != '/') at += "/";
        continue;
      }
      if (name.find("/") != std::string::npos && name.back() != '/') continue;  // no such names on NTFS
      std::error_code ec;
      if (name.back() == '/') {
        fs::create_directories(folder + at + name, ec);
      } else {
        fs::create_directories(folder + at, ec);
        run_tool({"ntfscat", "-f", copy, at + name}, folder + at + name);
      }
    }
    if (f) std::fclose(f);
  }
  std::error_code ec;
  fs::remove_all(work, ec);
}

uint64_t used_blocks(const std::string& host) {
  uint64_t blocks = 0;
  std::error_code ec;
  for (fs::recursive_directory_iterator it(host, ec), end; !ec && it != end; it.increment(ec)) {
    if (it->is_regular_file(ec)) blocks += (it->file_size(ec) + kBlockSize - 1) / kBlockSize;
    ++blocks;  // the entry itself (its node)
  }
  return blocks;
}

}  // namespace

int mount(const char* source, const char* target, const char* fstype, unsigned long flags, const void* data) {
  std::lock_guard<std::recursive_mutex> g(g_lock);
  std::string t = normalised(target);
  if (t.empty() || t.size() >= 128) {
    errno = EINVAL;
    return -1;
  }
  for (Failure& f : g_failures) {
    if (f.target != t || f.times == 0) continue;
    if (f.times > 0) --f.times;
    errno = f.error;
    return -1;
  }
  if (find(t)) {
    errno = EBUSY;
    return -1;
  }
  if (g_mounts.size() >= kMaxMounts) {
    errno = ENOMEM;
    return -1;
  }
  std::string type = fstype ? fstype : "";
  bool medium = type == "vfat" || type == "msdos" || type == "ntfs";
  BlockExtent extent;
  if (medium && check_medium(source, type, &extent) != 0) return -1;
  if (bfs::mkdirs(t.c_str()) != 0) {
    errno = EACCES;
    return -1;
  }
  Mount m;
  m.target = t;
  m.source = source && source[0] ? source : "none";
  m.fstype = fstype ? fstype : "";
  m.flags = flags;
  m.medium = medium;
  if (data && medium) m.options = static_cast<const char*>(data);
  // What the folder held is hidden under the mount, as under a ramfs.
  if ((m.fstype == "ramfs" || medium) && !hide(t)) {
    errno = EIO;
    return -1;
  }
  if (medium) {
    if (m.fstype == "ntfs") {
      show_ntfs_files(extent, host_of(t));
    } else {
      show_fat_files(extent, host_of(t));
    }
    make_read_only(host_of(t));
  }
  g_mounts.push_back(m);
  write_list();
  return 0;
}

int umount(const char* target) { return umount2(target, 0); }

int umount2(const char* target, int flags) {
  std::lock_guard<std::recursive_mutex> g(g_lock);
  std::string t = normalised(target);
  Mount* m = t.empty() ? nullptr : find(t);
  if (!m) {
    errno = EINVAL;
    return -1;
  }
  if (!(flags & (MNT_FORCE | MNT_DETACH)) && busy(t)) {
    errno = EBUSY;
    return -1;
  }
  if (m->fstype == "ramfs" || m->medium) restore(t, stash_of(t));
  g_mounts.erase(g_mounts.begin() + (m - g_mounts.data()));
  write_list();
  return 0;
}

bool is_mounted(const char* target) {
  std::lock_guard<std::recursive_mutex> g(g_lock);
  std::string t = normalised(target);
  return !t.empty() && find(t);
}

void sync() {
  int fd = ::open(bfs::root(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return;
  ::syncfs(fd);
  ::close(fd);
}

int statfs(const char* target_path, struct statfs* out) {
  if (!out) {
    errno = EFAULT;
    return -1;
  }
  std::lock_guard<std::recursive_mutex> g(g_lock);
  std::string t = normalised(target_path);
  struct stat st;
  if (t.empty() || ::stat(host_of(t).c_str(), &st) != 0) {
    errno = ENOENT;
    return -1;
  }
  // The file system the path lies on: the longest mount point above it.
  const Mount* on = nullptr;
  for (const Mount& m : g_mounts) {
    if (beneath(t, m.target) && (!on || m.target.size() > on->target.size())) on = &m;
  }
  std::string type = on ? on->fstype : "cramfs";
  std::string top = on ? on->target : "/";
  std::memset(out, 0, sizeof *out);
  out->f_bsize = kBlockSize;
  out->f_frsize = kBlockSize;
  out->f_namelen = 255;
  uint64_t blocks = 0;
  uint64_t used = used_blocks(host_of(top));
  if (type == "ramfs") {
    out->f_type = kRamfsMagic;
  } else if (type == "cramfs") {
    out->f_type = kCramfsMagic;
    blocks = used;
  } else {
    out->f_type = type == "jffs2"   ? kJffs2Magic
                  : type == "sysfs" ? kSysfsMagic
                  : type == "proc"  ? kProcMagic
                                    : kMsdosMagic;
    blocks = type == "jffs2" ? kJffs2Blocks : kOtherBlocks;
    if (type == "sysfs" || type == "proc") blocks = 0;
  }
  uint64_t free_blocks = blocks > used ? blocks - used : 0;
  if (type == "cramfs") free_blocks = 0;
  for (const Share& s : g_shares) {
    // At least the share: the set's own arithmetic truncates.
    if (s.target == top && blocks > 0) free_blocks = (blocks * static_cast<uint64_t>(s.percent) + 99) / 100;
  }
  out->f_blocks = static_cast<decltype(out->f_blocks)>(blocks);
  out->f_bfree = static_cast<decltype(out->f_bfree)>(free_blocks);
  out->f_bavail = out->f_bfree;
  out->f_files = out->f_blocks;
  out->f_ffree = out->f_bfree;
  return 0;
}

void set_free_share(const char* target, int percent) {
  std::lock_guard<std::recursive_mutex> g(g_lock);
  std::string t = normalised(target);
  for (size_t i = 0; i < g_shares.size(); ++i) {
    if (g_shares[i].target == t) g_shares.erase(g_shares.begin() + static_cast<long>(i));
  }
  if (percent >= 0 && !t.empty()) g_shares.push_back({t, percent > 100 ? 100 : percent});
}

void fail_mount(const char* target, int error, int times) {
  std::lock_guard<std::recursive_mutex> g(g_lock);
  g_failures.push_back({normalised(target), error, times});
}

void clear_mount_failures() {
  std::lock_guard<std::recursive_mutex> g(g_lock);
  g_failures.clear();
}

int mounts_power_on() {
  std::lock_guard<std::recursive_mutex> g(g_lock);
  g_mounts.clear();
  g_shares.clear();
  g_failures.clear();
  restore_left_over();
  write_list();
  return 0;
}

void mounts_power_off() {
  std::lock_guard<std::recursive_mutex> g(g_lock);
  for (const Mount& m : g_mounts) {
    if (m.fstype == "ramfs" || m.medium) restore(m.target, stash_of(m.target));
  }
  g_mounts.clear();
  g_shares.clear();
  g_failures.clear();
  write_list();
}

}  // namespace board
