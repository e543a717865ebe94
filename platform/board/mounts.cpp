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
#include <fstream>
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
constexpr const char* kStageFolder = "/host/stage";
constexpr const char* kTrashFolder = "/host/trash";
// Folders of a medium shown below its mount point: deeper ones (a hostile
// medium's index may lead back to a folder above) are left out.
constexpr int kMaxNtfsDepth = 32;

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

// The end of a ramfs mount or a medium's: its files go, the hidden content
// comes back. The mount's folder goes aside by one rename (into the trash
// folder, beneath the board root) and a fresh one takes its place, so that
// the caller removes a big medium's files after it has let go of the mount
// table (remove_aside); "" when nothing went aside (the files went in place).
std::string restore(const std::string& target, const std::string& stash) {
  std::string host = host_of(target);
  std::string aside;
  std::error_code ec;
  struct stat st;
  if (!host.empty() && ::lstat(host.c_str(), &st) == 0 && S_ISDIR(st.st_mode) && bfs::mkdirs(kTrashFolder) == 0) {
    static unsigned serial = 0;
    std::string trash = host_of(kTrashFolder);
    std::string name = trash.empty() ? "" : trash + "/" + std::to_string(::getpid()) + "-" + std::to_string(serial++);
    if (!name.empty() && ::rename(host.c_str(), name.c_str()) == 0) {
      if (::mkdir(host.c_str(), st.st_mode & 07777) != 0) {
        // No fresh folder: the files come back and go in place.
        ::rename(name.c_str(), host.c_str());
      } else {
        ::chmod(host.c_str(), st.st_mode & 07777);
        aside = name;
      }
    }
  }
  if (!host.empty() && fs::is_directory(host, ec)) {
    if (aside.empty()) {
      make_writable(host);
      remove_entries(host);
    }
    move_entries(stash + "/under", host);
  }
  fs::remove_all(stash, ec);
  return aside;
}

// Removes what a restore put aside (outside the mount table's lock), or a
// mount's staging, and their folder when nothing else is left there: the
// board's folders stay as its power-on found them.
void remove_aside(const std::string& aside) {
  if (aside.empty()) return;
  std::error_code ec;
  make_writable(aside);
  fs::remove_all(aside, ec);
  ::rmdir(fs::path(aside).parent_path().c_str());
}

// The entries of a board folder, host paths ("" folder: none).
std::vector<fs::path> entries_of(const char* target) {
  std::string folder = host_of(target);
  std::vector<fs::path> entries;
  std::error_code ec;
  if (folder.empty()) return entries;
  for (const fs::directory_entry& e : fs::directory_iterator(folder, ec)) entries.push_back(e.path());
  return entries;
}

// Ramfs and medium mounts that no process of this board holds any more (a
// process that ended without unmounting, the set's process before a power-off
// in the first), staging left by a mount cut short and what a restore put
// aside: the folders come back as they were before the mounts. Answers
// whether there was anything to do.
bool restore_left_over() {
  std::error_code ec;
  bool any = false;
  for (const fs::path& s : entries_of(kStashFolder)) {
    any = true;
    char target[PATH_MAX] = "";
    if (FILE* f = std::fopen((s / "target").c_str(), "r")) {
      if (!std::fgets(target, sizeof target, f)) target[0] = 0;
      std::fclose(f);
    }
    if (target[0] == '/') {
      remove_aside(restore(target, s.string()));
    } else {
      fs::remove_all(s, ec);
    }
  }
  for (const char* folder : {kStageFolder, kTrashFolder}) {
    for (const fs::path& e : entries_of(folder)) {
      any = true;
      remove_aside(e.string());
    }
  }
  return any;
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
// descriptor `out` (-1: /dev/null); false when it could not run or failed.
bool run_tool(const std::vector<std::string>& args, int out) {
  std::vector<char*> argv;
  for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  if (out >= 0) {
    posix_spawn_file_actions_adddup2(&actions, out, 1);
  } else {
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  }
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

// The staging folder of a mount's work (a disk's copy, a listing): beneath
// the board root, never in the host's temporary folder, and removed when the
// mount is done or, when the set died in the middle, at the next power-on.
std::string stage_of(const std::string& target) {
  std::string name = target;
  for (char& c : name) {
    if (c == '/') c = '_';
  }
  return host_of(std::string(kStageFolder) + "/" + name);
}

// A name read from a medium that may be shown as one entry of a folder: a
// single component (no '/', not "." or ".."), no control characters (a line
// feed could pose as another line of a listing), and short enough for the host.
bool showable_name(const std::string& name) {
  if (!bfs::is_entry_name(name.c_str()) || name.size() > NAME_MAX) return false;
  return std::none_of(name.begin(), name.end(), [](char c) {
    const auto u = static_cast<unsigned char>(c);
    return u < 0x20 || u == 0x7f;
  });
}

// The names ntfsls lists of one folder of the medium (a folder's name ends
// in "/"); false when the folder cannot be listed.
bool ntfs_list(const std::string& copy, const std::string& path, const std::string& list,
               std::vector<std::string>* names) {
  names->clear();
  const int fd = ::open(list.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0600);
  if (fd < 0) return false;
  const bool listed = run_tool({"ntfsls", "-f", "-F", "-p", path, copy}, fd);
  ::close(fd);
  std::ifstream in(list);
  for (std::string line; listed && std::getline(in, line);) {
    if (!line.empty()) names->push_back(line);
  }
  return listed;
}

// An NTFS medium's files into the mount point's folder, by ntfs-3g's
// ntfsls and ntfscat on a copy of the file system's bytes (sparse), staged
// beneath the board root. Each folder of the medium is listed on its own, so
// a name never poses as a folder's heading; a name is data: a line that is no
// showable name is left out with a line on the console, and one that is (a
// part of a longer name may look like one) is shown only when the medium has
// it: ntfscat copies a file by its path and fails for a name it does not hold,
// and a folder is one only when ntfscat finds its index. Every output is
// opened here, beneath the mount's folder, as a new entry (never one that is
// there, never through a link) before a tool writes into it.
void show_ntfs_files(const BlockExtent& extent, const std::string& target, const std::string& folder) {
  const std::string work = stage_of(target);
  std::error_code ec;
  if (!work.empty()) fs::remove_all(work, ec);
  if (work.empty() || bfs::mkdirs(kStageFolder) != 0 || !fs::create_directories(work, ec)) {
    std::fprintf(stderr, "board: cannot stage the medium of %s beneath the board root: its files are not shown\n",
                 target.c_str());
    return;
  }
  const std::string copy = work + "/fs";
  const std::string list = work + "/list";
  int in = ::open(extent.image.c_str(), O_RDONLY | O_CLOEXEC);
  int out = ::open(copy.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0600);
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
  // The folders still to list: their path on the medium ("" the root) and depth.
  std::vector<std::pair<std::string, int>> todo;
  if (copied) todo.emplace_back("", 0);
  int refused = 0;
  std::vector<std::string> names;
  while (!todo.empty()) {
    const auto [at, depth] = todo.back();
    todo.pop_back();
    if (!ntfs_list(copy, at.empty() ? "/" : at, list, &names)) continue;
    for (std::string name : names) {
      const bool is_folder = name.back() == '/';
      if (is_folder) name.pop_back();
      if (name == "." || name == "..") continue;  // the folder's own entries (a name of them is not shown either)
      const std::string path = at + "/" + name;
      const std::string host = folder + path;
      if (!showable_name(name) || !beneath(host, folder)) {
        ++refused;
        continue;
      }
      if (is_folder) {
        if (depth + 1 >= kMaxNtfsDepth) {
          ++refused;
          continue;
        }
        // A folder of the medium (its index is there), shown once.
        if (run_tool({"ntfscat", "-f", "-a", "0x90", copy, path}, -1) && ::mkdir(host.c_str(), 0755) == 0)
          todo.emplace_back(path, depth + 1);
        continue;
      }
      const int fd = ::open(host.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644);
      if (fd < 0) {
        if (errno != EEXIST) ++refused;
        continue;
      }
      const bool shown = run_tool({"ntfscat", "-f", copy, path}, fd);
      ::close(fd);
      if (!shown) ::unlink(host.c_str());
    }
  }
  if (refused > 0)
    std::fprintf(stderr, "board: %d names of the medium of %s are no names this board can show: left out\n", refused,
                 target.c_str());
  remove_aside(work);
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
      show_ntfs_files(extent, t, host_of(t));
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
  std::string aside;
  {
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
    if (m->fstype == "ramfs" || m->medium) aside = restore(t, stash_of(t));
    g_mounts.erase(g_mounts.begin() + (m - g_mounts.data()));
    write_list();
  }
  // A big medium's files go while the mount table is free for others.
  remove_aside(aside);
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
  if (restore_left_over())
    std::fprintf(stderr, "board: the last run left mounts or their copies on the board: the folders are restored\n");
  write_list();
  return 0;
}

void mounts_power_off() {
  std::lock_guard<std::recursive_mutex> g(g_lock);
  for (const Mount& m : g_mounts) {
    if (m.fstype == "ramfs" || m.medium) remove_aside(restore(m.target, stash_of(m.target)));
  }
  // Those of the board's other processes (the set's, which has ended): the
  // board is left as its power-on found it.
  restore_left_over();
  g_mounts.clear();
  g_shares.clear();
  g_failures.clear();
  write_list();
}

}  // namespace board
