#include "platform/fs/boardfs.h"

#include <dirent.h>
#include <fcntl.h>
#include <stdio.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <deque>
#include <functional>
#include <string>
#include <vector>

#include "platform/fs/beneath.h"
#include "platform/fs/crash_points.h"
#include "platform/fs/devices.h"
#include "platform/fs/held_folders.h"
#include "platform/fs/workdir.h"
#include "platform/fs/write_record.h"

namespace bfs {
namespace {

char g_root[PATH_MAX] = "";
constexpr int kMaxLinks = 40;  // as the kernel allows in one lookup

// The components of a path, in order ("", "." and ".." kept for the walk).
std::deque<std::string> components(const char* path) {
  std::deque<std::string> out;
  const char* p = path;
  while (*p) {
    while (*p == '/') ++p;
    if (!*p) break;
    const char* end = std::strchr(p, '/');
    size_t n = end ? static_cast<size_t>(end - p) : std::strlen(p);
    out.emplace_back(p, n);
    p += n;
  }
  return out;
}

std::string host_path(const std::vector<std::string>& done) {
  size_t n = std::strlen(g_root);
  for (const std::string& c : done) n += 1 + c.size();
  std::string h;
  h.reserve(n);  // one allocation, whatever the depth
  h = g_root;
  for (const std::string& c : done) {
    h += '/';
    h += c;
  }
  return h;
}

// Walks a target path beneath the root, component by component. ".."
// never climbs above the root; a symbolic link is followed and where it
// leads must lie beneath the root too (an absolute link names a host path
// and must begin with the root). With `follow_last` false the last
// component is not followed, but a link there must still lead beneath the
// root. Components that do not exist are taken as they stand.
bool walk(std::deque<std::string> todo, bool follow_last, std::vector<std::string>* done, int* links) {
  const size_t rl = std::strlen(g_root);
  while (!todo.empty()) {
    std::string c = std::move(todo.front());
    todo.pop_front();
    if (c.empty() || c == ".") continue;
    if (c == "..") {
      if (done->empty()) return false;
      done->pop_back();
      continue;
    }
    const bool last = todo.empty();
    done->push_back(c);
    std::string h = host_path(*done);
    struct stat st;
    if (lstat(h.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) continue;
    if (++*links > kMaxLinks) return false;
    char target[PATH_MAX];
    ssize_t n = readlink(h.c_str(), target, sizeof target - 1);
    if (n < 0) return false;
    target[n] = 0;
    done->pop_back();
    std::vector<std::string> from = *done;  // where a relative link starts
    if (target[0] == '/') {
      if (!lies_beneath(target, g_root)) return false;
      from.clear();
    }
    std::deque<std::string> rest = components(target[0] == '/' ? target + rl : target);
    if (last && !follow_last) {
      // The link stays the entry named; where it leads is only checked.
      if (!walk(rest, true, &from, links)) return false;
      done->push_back(c);
      continue;
    }
    *done = from;
    for (auto it = rest.rbegin(); it != rest.rend(); ++it) todo.push_front(*it);
  }
  return true;
}

int resolve_beneath(const char* target_path, bool follow_last, char* out, size_t size) {
  if (!target_path || !g_root[0]) return -1;
  char absolute_path[PATH_MAX];
  if (absolute(target_path, absolute_path, sizeof absolute_path) != 0) return -1;
  target_path = absolute_path;
  std::vector<std::string> done;
  int links = 0;
  if (!walk(components(target_path), follow_last, &done, &links)) return -1;
  std::string h = host_path(done);
  if (h.size() + 1 > size) return -1;
  std::memcpy(out, h.c_str(), h.size() + 1);
  return 0;
}

}  // namespace

int set_root(const char* host_dir) {
  struct stat st;
  if (!host_dir || stat(host_dir, &st) != 0 || !S_ISDIR(st.st_mode)) return -1;
  char* real = realpath(host_dir, nullptr);
  if (!real) return -1;
  size_t n = std::strlen(real);
  // The host's own root would make every target path a host path.
  bool ok = n < sizeof g_root && std::strcmp(real, "/") != 0;
  if (ok) std::memcpy(g_root, real, n + 1);
  free(real);
  return ok ? 0 : -1;
}

const char* root() { return g_root; }

bool is_entry_name(const char* name) {
  return name && *name && !std::strchr(name, '/') && std::strcmp(name, ".") != 0 && std::strcmp(name, "..") != 0;
}

bool lies_beneath(const char* path, const char* folder) {
  if (!path || !folder || path[0] != '/') return false;
  if (std::strcmp(folder, "/") == 0) return true;
  const size_t n = std::strlen(folder);
  return std::strncmp(path, folder, n) == 0 && (path[n] == 0 || path[n] == '/');
}

int resolve(const char* target_path, char* out, size_t size) { return resolve_beneath(target_path, false, out, size); }

int resolve_entry(const char* target_path, char* out, size_t size) {
  if (!target_path || !g_root[0]) return -1;
  char absolute_path[PATH_MAX];
  if (absolute(target_path, absolute_path, sizeof absolute_path) != 0) return -1;
  target_path = absolute_path;
  // The folder is resolved beneath the root; the last name is not looked at.
  std::deque<std::string> parts = components(target_path);
  while (!parts.empty() && (parts.back().empty() || parts.back() == ".")) parts.pop_back();
  if (parts.empty() || parts.back() == "..") return resolve_beneath(target_path, true, out, size);
  std::string name = parts.back();
  parts.pop_back();
  std::vector<std::string> done;
  int links = 0;
  if (!walk(parts, true, &done, &links)) return -1;
  done.push_back(name);
  std::string h = host_path(done);
  if (h.size() + 1 > size) return -1;
  std::memcpy(out, h.c_str(), h.size() + 1);
  return 0;
}

// ---- Opens beneath the root's descriptor ----

namespace {

// Whether the kernel has openat2: 1 yes, 0 no (it answered ENOSYS, or a
// filter of the host refuses it with EPERM), -1 not asked yet.
std::atomic<int> g_openat2{-1};

bool kernel_has_openat2(int root_fd) {
  int known = g_openat2.load(std::memory_order_relaxed);
  if (known >= 0) return known == 1;
  const int fd = openat2_beneath(root_fd, ".", O_PATH | O_DIRECTORY | O_CLOEXEC, 0);
  known = fd >= 0 || (errno != ENOSYS && errno != EPERM) ? 1 : 0;
  if (fd >= 0) ::close(fd);
  g_openat2.store(known, std::memory_order_relaxed);
  return known == 1;
}

// Opens `relative` (a path relative to the root) beneath the root's
// descriptor: the kernel's openat2, else (no openat2, an absolute link of
// the board, a rename racing a "..") the walk that keeps its descriptors.
// A path that leads out answers EACCES.
int open_relative(const std::string& relative, int flags, int mode) {
  const int root_fd = ::open(g_root, O_PATH | O_DIRECTORY | O_CLOEXEC);
  if (root_fd < 0) return -1;
  const char* path = relative.empty() ? "." : relative.c_str();
  int fd = -1;
  errno = ENOSYS;
  if (kernel_has_openat2(root_fd)) {
    fd = openat2_beneath(root_fd, path, flags, mode);
    if (fd < 0 && errno == ENOSYS) g_openat2.store(0, std::memory_order_relaxed);
  }
  if (fd < 0 && (errno == ENOSYS || errno == EXDEV || errno == EAGAIN))
    fd = walk_beneath(root_fd, g_root, path, flags, mode);
  const int e = errno;
  ::close(root_fd);
  errno = fd < 0 && e == EXDEV ? EACCES : e;
  return fd;
}

// A target path as a path relative to the root (its components as written).
bool relative_of(const char* target_path, std::string* out) {
  char absolute_path[PATH_MAX];
  if (!target_path || !g_root[0] || absolute(target_path, absolute_path, sizeof absolute_path) != 0) {
    errno = target_path && g_root[0] ? ENAMETOOLONG : EACCES;
    return false;
  }
  const char* p = absolute_path;
  while (*p == '/') ++p;
  out->assign(p);
  return true;
}

int open_beneath(const char* target_path, int flags, int mode) {
  std::string relative;
  if (!relative_of(target_path, &relative)) return -1;
  return open_relative(relative, flags, mode);
}

// The folder that holds the entry a target path names, opened beneath the
// root (O_PATH), and the entry's name in it: for the calls on an entry
// itself (make, remove, rename), which never follow the entry.
int open_parent(const char* target_path, std::string* name) {
  std::string relative;
  if (!relative_of(target_path, &relative)) return -1;
  std::deque<std::string> parts = components(relative.c_str());
  while (!parts.empty() && parts.back() == ".") parts.pop_back();
  if (parts.empty() || parts.back() == "..") {
    errno = EINVAL;  // the root, or a folder named by ".."
    return -1;
  }
  *name = parts.back();
  parts.pop_back();
  std::string folder;
  for (const std::string& c : parts) folder += (folder.empty() ? "" : "/") + c;
  return open_relative(folder, O_PATH | O_DIRECTORY | O_CLOEXEC, 0);
}

struct FdCloser {
  int fd;
  ~FdCloser() {
    if (fd >= 0) ::close(fd);
  }
};

// fopen's mode as open's flags; false for a mode fopen refuses.
bool open_flags(const char* mode, int* flags) {
  int access = 0;
  switch (mode ? mode[0] : 0) {
    case 'r': access = O_RDONLY; break;
    case 'w': access = O_WRONLY | O_CREAT | O_TRUNC; break;
    case 'a': access = O_WRONLY | O_CREAT | O_APPEND; break;
    default: return false;
  }
  int extra = 0;
  for (const char* m = mode + 1; *m; ++m) {
    if (*m == '+') access = (access & ~O_ACCMODE) | O_RDWR;
    if (*m == 'x') extra |= O_EXCL;
    if (*m == 'e') extra |= O_CLOEXEC;
  }
  *flags = access | extra;
  return true;
}

// The device behind a placeholder the path names, if it is one.
bool device_of(const char* target_path, char* device, size_t size) {
  char host[PATH_MAX];
  return any_device() && resolve(target_path, host, sizeof host) == 0 && device_at(host, device, size);
}

// ---- Files made fresh ----

// What a write finds in its way is never written through: a file the set
// creates or rewrites is made under a unique name in its folder (O_CREAT |
// O_EXCL | O_NOFOLLOW on the folder's descriptor), written, and renamed over
// the entry, so that a hard link to another file, a link, a FIFO or a device
// there only loses its name; a folder there is set aside beside it first.

constexpr int kFreshTries = 32;       // unique names tried before a write gives up
constexpr int kMaxAside = 1000;       // "<name>.aside-1" to "<name>.aside-1000"
constexpr size_t kMaxSideBase = 200;  // of a long name, what its side files keep (NAME_MAX is 255)

// The name a side file of `name` starts with: "<name>.new".
std::string side_base(const std::string& name) {
  return (name.size() > kMaxSideBase ? name.substr(0, kMaxSideBase) : name) + ".new";
}

// A fresh name beside `name`: "<name>.new-" and eight random hex digits.
std::string fresh_name(const std::string& name) {
  static std::atomic<uint32_t> count{0};
  uint32_t r = 0;
  if (::getrandom(&r, sizeof r, GRND_NONBLOCK) != static_cast<ssize_t>(sizeof r)) {
    r = static_cast<uint32_t>(::getpid()) * 2654435761u ^ count.fetch_add(1) * 40503u ^
        static_cast<uint32_t>(std::time(nullptr));
  }
  char suffix[16];
  std::snprintf(suffix, sizeof suffix, "-%08x", static_cast<unsigned>(r));
  return side_base(name) + suffix;
}

// The target path of the entry `name` of the folder that holds `target_path`.
std::string beside(const char* target_path, const std::string& name) {
  char absolute_path[PATH_MAX];
  if (absolute(target_path, absolute_path, sizeof absolute_path) != 0) return name;
  std::string p = absolute_path;
  while (p.size() > 1 && p.back() == '/') p.pop_back();
  const size_t slash = p.rfind('/');
  return (slash == std::string::npos || slash == 0 ? "/" : p.substr(0, slash + 1)) + name;
}

// A new file under a unique name in `folder`, opened with `flags` (its
// access and status flags): the descriptor, and the name in `temp`.
int create_fresh(int folder, const std::string& name, int flags, int mode, std::string* temp) {
  for (int i = 0; i < kFreshTries; ++i) {
    *temp = fresh_name(name);
    const int fd = ::openat(folder, temp->c_str(), flags | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, mode);
    if (fd >= 0 || errno != EEXIST) return fd;
  }
  return -1;
}

}  // namespace

bool set_aside_at(int folder, const std::string& name, std::string* aside) {
  const std::string base = name.size() > kMaxSideBase ? name.substr(0, kMaxSideBase) : name;
  for (int k = 1; k <= kMaxAside; ++k) {
    *aside = base + ".aside-" + std::to_string(k);
    if (::renameat2(folder, name.c_str(), folder, aside->c_str(), RENAME_NOREPLACE) == 0) return true;
    if (errno == EEXIST) continue;
    if (errno != EINVAL) return false;
    // A file system without RENAME_NOREPLACE: a free name, looked at first.
    struct stat st;
    if (::fstatat(folder, aside->c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0) continue;
    return errno == ENOENT && ::renameat(folder, name.c_str(), folder, aside->c_str()) == 0;
  }
  errno = EEXIST;
  return false;
}

namespace {

// Renames the fresh file `temp` over the entry `name`: what is there loses its
// name (a file, a link, a FIFO); a folder is set aside first, with a line.
bool commit_fresh(int folder, const std::string& temp, const std::string& name, const char* target_path) {
  if (::renameat(folder, temp.c_str(), folder, name.c_str()) == 0) return true;
  if (errno != EISDIR && errno != ENOTEMPTY && errno != EEXIST) return false;
  std::string aside;
  if (!set_aside_at(folder, name, &aside)) return false;
  std::fprintf(stderr, "board: %s was a folder: set aside as %s\n", beside(target_path, name).c_str(),
               beside(target_path, aside).c_str());
  return ::renameat(folder, temp.c_str(), folder, name.c_str()) == 0;
}

// Whether a write may go to the path: it does not lead out of the root, by a
// link as its last component either.
bool stays_beneath(const char* target_path) {
  char host[PATH_MAX];
  if (resolve(target_path, host, sizeof host) == 0) return true;
  errno = EACCES;
  return false;
}

// The path as written in the record of writes: absolute, "." and ".." and
// doubled slashes taken out, a line feed and a backslash escaped.
std::string recorded_path(const char* target_path) {
  char absolute_path[PATH_MAX];
  if (absolute(target_path, absolute_path, sizeof absolute_path) != 0) return "";
  std::vector<std::string> kept;
  for (const std::string& c : components(absolute_path)) {
    if (c.empty() || c == ".") continue;
    if (c == "..") {
      if (!kept.empty()) kept.pop_back();
      continue;
    }
    kept.push_back(c);
  }
  std::string line;
  for (const std::string& c : kept) {
    line += '/';
    for (char ch : c) line += ch == '\n' ? std::string("\\n") : ch == '\\' ? std::string("\\\\") : std::string(1, ch);
  }
  return line.empty() ? "/" : line;
}

// The record's descriptor (VYR_RECORD_WRITES_FD), or -1 when no test asks.
int record_fd() {
  const char* v = std::getenv("VYR_RECORD_WRITES_FD");
  if (!v || !*v) return -1;
  char* end = nullptr;
  const long fd = std::strtol(v, &end, 10);
  return *end == 0 && fd >= 0 && fd < INT_MAX ? static_cast<int>(fd) : -1;
}

// One line of the record, in one write() (the descriptor appends), so that
// the lines of every process stay whole.
void record_line(int fd, bool exclusive, const std::string& path) {
  const int saved = errno;
  const std::string line = (exclusive ? "+ " : "= ") + path + "\n";
  ssize_t n;
  do {
    n = ::write(fd, line.data(), line.size());
  } while (n < 0 && errno == EINTR);
  errno = saved;
}

}  // namespace

void record_write(const char* target_path, bool exclusive) {
  const int fd = record_fd();
  if (fd >= 0) record_line(fd, exclusive, recorded_path(target_path));
}

std::string target_path_at(int dirfd, const char* name) {
  const int saved = errno;
  // The held folder's host path now, beneath the root: its target path.
  char link[PATH_MAX];
  const std::string proc = "/proc/self/fd/" + std::to_string(dirfd);
  const ssize_t n = ::readlink(proc.c_str(), link, sizeof link - 1);
  errno = saved;
  if (n <= 0) return "";
  link[n] = 0;
  if (!lies_beneath(link, g_root)) return "";
  return std::string(link + std::strlen(g_root)) + "/" + name;
}

void record_write_at(int dirfd, const char* name, bool exclusive) {
  const int fd = record_fd();
  if (fd < 0) return;
  const std::string path = target_path_at(dirfd, name);
  if (!path.empty()) record_line(fd, exclusive, recorded_path(path.c_str()));
}

namespace {

// Why a descriptor is not the set's own file, a regular file of one link: 0
// when it is, else the error (EMLINK: another name would have its bytes
// changed too).
int not_own_file(int fd) {
  struct stat st;
  if (::fstat(fd, &st) != 0) return errno;
  if (!S_ISREG(st.st_mode)) return EINVAL;
  return st.st_nlink == 1 ? 0 : EMLINK;
}

// What a write does with what it finds at its entry.
enum class Found {
  kEmptied,   // a new empty file in its place, whatever was there
  kKept,      // the set's own file kept (a regular file of one link), else a new empty one
  kRequired,  // the set's own file only: anything else is refused
};

// Opens the file a write names beneath the root (`flags`: its access and
// status flags), as `found` says, never through a link, a hard link or a
// FIFO and never blocking on one: the descriptor, or -1 with errno.
int open_written(const char* target_path, int flags, int mode, Found found) {
  if (!stays_beneath(target_path)) return -1;
  std::string name;
  const int folder = open_parent(target_path, &name);
  if (folder < 0) return -1;
  FdCloser closer{folder};
  const int status = flags & (O_ACCMODE | O_APPEND | O_SYNC | O_DSYNC | O_NONBLOCK);
  if (found != Found::kEmptied) {
    const int fd =
        ::openat(folder, name.c_str(), (status & ~O_APPEND) | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd >= 0) {
      int refused = not_own_file(fd);
      if (!refused && ::fcntl(fd, F_SETFL, status & (O_APPEND | O_NONBLOCK | O_SYNC | O_DSYNC)) != 0) refused = errno;
      if (!refused) {
        record_write(target_path);
        return fd;
      }
      ::close(fd);
      if (found == Found::kRequired) {
        errno = refused;
        return -1;
      }
    } else if (found == Found::kRequired) {
      return -1;
    }
  }
  std::string temp;
  const int fd = create_fresh(folder, name, status, mode, &temp);
  if (fd < 0) return -1;
  if (!commit_fresh(folder, temp, name, target_path)) {
    const int e = errno;
    ::close(fd);
    ::unlinkat(folder, temp.c_str(), 0);
    errno = e;
    return -1;
  }
  record_write(target_path);
  return fd;
}

// A new file made where nothing is (O_CREAT | O_EXCL), in its folder.
int open_exclusive(const char* target_path, int flags, int mode) {
  std::string name;
  const int folder = open_parent(target_path, &name);
  if (folder < 0) return -1;
  FdCloser closer{folder};
  const int fd = ::openat(folder, name.c_str(), flags | O_NOFOLLOW, mode);
  if (fd >= 0) record_write(target_path, true);
  return fd;
}

// Writes a whole file made fresh and renamed over the entry; `durable`
// flushes it and its folder to the disk, and counts each of its steps as a
// file operation (the new file made, each write, the flush, the close, the
// rename), so that a crash point can cut the power between any two. 0 or -1
// with errno.
int write_fresh(const char* target_path, const void* data, size_t size, bool durable) {
  std::string name;
  const int folder = open_parent(target_path, &name);
  if (folder < 0) return -1;
  FdCloser closer{folder};
  std::string temp;
  if (durable) file_op();
  const int fd = create_fresh(folder, name, O_WRONLY, 0644, &temp);
  if (fd < 0) return -1;
  const char* p = static_cast<const char*>(data);
  size_t left = size;
  bool ok = true;
  while (ok && left > 0) {
    const ssize_t n = durable ? bfs::write(fd, p, left) : ::write(fd, p, left);
    if (n < 0 && errno == EINTR) continue;
    ok = n > 0;
    if (n == 0) errno = EIO;
    if (ok) {
      p += n;
      left -= static_cast<size_t>(n);
    }
  }
  ok = ok && (!durable || bfs::fsync(fd) == 0);
  ok = (durable ? bfs::close(fd) : ::close(fd)) == 0 && ok;
  if (ok && durable) file_op();
  ok = ok && commit_fresh(folder, temp, name, target_path);
  if (!ok) {
    const int e = errno;
    ::unlinkat(folder, temp.c_str(), 0);
    errno = e;
    return -1;
  }
  record_write(target_path);
  if (durable) {
    const int dfd = ::openat(folder, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dfd >= 0) {
      ::fsync(dfd);
      ::close(dfd);
    }
  }
  return 0;
}

}  // namespace

int open(const char* target_path, int flags, int mode) {
  file_op();
  char device[PATH_MAX];
  // A device's host file may pass 2 GiB (a USB disk's image).
  if (device_of(target_path, device, sizeof device)) return ::open(device, flags | O_LARGEFILE, mode);
  const bool writes = (flags & O_ACCMODE) != O_RDONLY;
  if ((flags & O_CREAT) && (flags & O_EXCL)) return open_exclusive(target_path, flags, mode);
  if ((flags & O_CREAT) && writes) {
    const int fd = open_written(target_path, flags, mode, flags & O_TRUNC ? Found::kEmptied : Found::kKept);
    if (fd >= 0 && (flags & O_CLOEXEC) == 0) ::fcntl(fd, F_SETFD, 0);
    return fd;
  }
  if ((flags & O_TRUNC) && writes) {
    const int fd = open_written(target_path, flags, mode, Found::kRequired);
    if (fd >= 0 && ::ftruncate(fd, 0) != 0) {
      const int e = errno;
      ::close(fd);
      errno = e;
      return -1;
    }
    if (fd >= 0 && (flags & O_CLOEXEC) == 0) ::fcntl(fd, F_SETFD, 0);
    return fd;
  }
  return open_beneath(target_path, flags, mode);
}

FILE* fopen(const char* target_path, const char* mode) {
  file_op();
  char device[PATH_MAX];
  if (device_of(target_path, device, sizeof device)) return std::fopen(device, mode);
  int flags = 0;
  if (!open_flags(mode, &flags)) {
    errno = EINVAL;
    return nullptr;
  }
  const int access = flags & O_ACCMODE;
  int fd;
  if (access == O_RDONLY) {
    fd = open_beneath(target_path, flags, 0666);
  } else if (flags & O_EXCL) {
    fd = open_exclusive(target_path, flags, 0666);
  } else {
    const Found found = flags & O_TRUNC ? Found::kEmptied : flags & O_CREAT ? Found::kKept : Found::kRequired;
    fd = open_written(target_path, flags, 0666, found);
  }
  if (fd < 0) return nullptr;
  // The stream takes the open's access; what made the file is done.
  const char* stream_mode = access == O_RDONLY ? "r" : access == O_RDWR ? "r+" : "w";
  if (flags & O_APPEND) stream_mode = access == O_RDWR ? "a+" : "a";
  FILE* f = ::fdopen(fd, stream_mode);
  if (!f) {
    const int e = errno;
    ::close(fd);
    errno = e;
  }
  return f;
}

DIR* opendir(const char* target_path) {
  const int fd = open_beneath(target_path, O_RDONLY | O_DIRECTORY | O_CLOEXEC, 0);
  if (fd < 0) return nullptr;
  DIR* d = ::fdopendir(fd);
  if (!d) {
    const int e = errno;
    ::close(fd);
    errno = e;
  }
  return d;
}

int open_plain_file(const char* target_path, int flags, int mode) {
  file_op();
  // The open neither follows a link there, nor blocks on a FIFO, nor
  // empties anything before the file is known to be the set's own.
  const int fd = open_beneath(target_path, (flags & ~O_TRUNC) | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY, mode);
  if (fd < 0) return -1;
  int refused = not_own_file(fd);
  if (!refused && !(flags & O_NONBLOCK) && ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK) != 0)
    refused = errno;
  if (!refused && (flags & O_TRUNC) && ::ftruncate(fd, 0) != 0) refused = errno;
  if (refused) {
    ::close(fd);
    errno = refused;
    return -1;
  }
  if ((flags & O_ACCMODE) != O_RDONLY) record_write(target_path);
  return fd;
}

int write_plain_file(const char* target_path, const void* data, size_t size) {
  const int fd = open_plain_file(target_path, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC);
  if (fd < 0) return -1;
  const char* p = static_cast<const char*>(data);
  size_t left = size;
  while (left > 0) {
    const ssize_t n = ::write(fd, p, left);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      const int e = n < 0 ? errno : EIO;
      ::close(fd);
      errno = e;
      return -1;
    }
    p += n;
    left -= static_cast<size_t>(n);
  }
  return ::close(fd) == 0 ? 0 : -1;
}

int mkdirs(const char* target_path) {
  file_op();
  std::string relative;
  if (!relative_of(target_path, &relative)) return -1;
  // Each folder is made in the one before it, held by its descriptor, and
  // entered beneath the root (a link there only where it stays beneath).
  int folder = open_relative("", O_PATH | O_DIRECTORY | O_CLOEXEC, 0);
  std::string walked;
  for (const std::string& c : components(relative.c_str())) {
    if (folder < 0) return -1;
    if (c.empty() || c == ".") continue;
    if (c != ".." && ::mkdirat(folder, c.c_str(), 0755) != 0 && errno != EEXIST) {
      const int e = errno;
      ::close(folder);
      errno = e;
      return -1;
    }
    walked += (walked.empty() ? "" : "/") + c;
    ::close(folder);
    folder = open_relative(walked, O_PATH | O_DIRECTORY | O_CLOEXEC, 0);
  }
  if (folder < 0) return -1;
  ::close(folder);
  return 0;
}

namespace {

const char* kind_of(const struct stat& st) {
  return S_ISREG(st.st_mode)    ? "a file"
         : S_ISDIR(st.st_mode)  ? "a folder"
         : S_ISLNK(st.st_mode)  ? "a link"
         : S_ISFIFO(st.st_mode) ? "a FIFO"
         : S_ISSOCK(st.st_mode) ? "a socket"
                                : "a device";
}

}  // namespace

int claim_folder(const char* target_path) {
  file_op();
  std::string relative;
  if (!relative_of(target_path, &relative)) return -1;
  std::string walked;  // the folders so far, relative to the root
  for (const std::string& c : components(relative.c_str())) {
    if (c.empty() || c == ".") continue;
    if (c == "..") {
      const size_t slash = walked.rfind('/');
      walked = slash == std::string::npos ? "" : walked.substr(0, slash);
      continue;
    }
    walked += (walked.empty() ? "" : "/") + c;
    // A folder, or a link to one beneath the root, is what belongs there.
    const int folder = open_relative(walked, O_PATH | O_DIRECTORY | O_CLOEXEC, 0);
    if (folder >= 0) {
      ::close(folder);
      continue;
    }
    const int entry = open_relative(walked, O_PATH | O_NOFOLLOW | O_CLOEXEC, 0);
    if (entry < 0) continue;  // missing: made below
    struct stat st;
    const bool known = ::fstat(entry, &st) == 0;
    ::close(entry);
    const std::string target = "/" + walked;
    char aside[PATH_MAX];
    if (!known || set_aside(target.c_str(), aside, sizeof aside) != 0) return -1;
    std::fprintf(stderr, "board: %s was %s: set aside as %s\n", target.c_str(), kind_of(st), aside);
  }
  return mkdirs(target_path);
}

int mkfifo(const char* target_path, int mode) {
  file_op();
  std::string name;
  const int folder = open_parent(target_path, &name);
  if (folder < 0) return -1;
  FdCloser closer{folder};
  return ::mkfifoat(folder, name.c_str(), static_cast<mode_t>(mode));
}

int remove(const char* target_path) {
  file_op();
  std::string name;
  const int folder = open_parent(target_path, &name);
  if (folder < 0) return -1;
  FdCloser closer{folder};
  if (::unlinkat(folder, name.c_str(), 0) == 0) return 0;
  if (errno != EISDIR && errno != EPERM) return -1;
  return ::unlinkat(folder, name.c_str(), AT_REMOVEDIR);
}

int unlink(const char* target_path) {
  file_op();
  std::string name;
  const int folder = open_parent(target_path, &name);
  if (folder < 0) return -1;
  FdCloser closer{folder};
  return ::unlinkat(folder, name.c_str(), 0);
}

int rename(const char* from, const char* to) {
  file_op();
  std::string from_name, to_name;
  const int from_folder = open_parent(from, &from_name);
  if (from_folder < 0) return -1;
  FdCloser from_closer{from_folder};
  const int to_folder = open_parent(to, &to_name);
  if (to_folder < 0) return -1;
  FdCloser to_closer{to_folder};
  if (::renameat(from_folder, from_name.c_str(), to_folder, to_name.c_str()) != 0) {
    // A file moving onto a folder's name: the folder is set aside, as a write sets it aside.
    struct stat st;
    if ((errno != EISDIR && errno != ENOTEMPTY && errno != EEXIST) ||
        ::fstatat(from_folder, from_name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0 || S_ISDIR(st.st_mode)) {
      return -1;
    }
    std::string aside;
    if (!set_aside_at(to_folder, to_name, &aside)) return -1;
    std::fprintf(stderr, "board: %s was a folder: set aside as %s\n", beside(to, to_name).c_str(),
                 beside(to, aside).c_str());
    if (::renameat(from_folder, from_name.c_str(), to_folder, to_name.c_str()) != 0) return -1;
  }
  record_write(to);
  return 0;
}

int symlink(const char* text, const char* target_path) {
  file_op();
  std::string name;
  const int folder = open_parent(target_path, &name);
  if (folder < 0) return -1;
  FdCloser closer{folder};
  return ::symlinkat(text, folder, name.c_str());
}

int rmdir(const char* target_path) {
  file_op();
  std::string name;
  const int folder = open_parent(target_path, &name);
  if (folder < 0) return -1;
  FdCloser closer{folder};
  return ::unlinkat(folder, name.c_str(), AT_REMOVEDIR);
}

namespace {

constexpr int kMaxTreeDepth = 256;  // folders below the one removed

// Removes `name` of the folder `folder`: a folder by its descriptor, opened
// without following a link, emptied first. A `go_on` is asked before each
// entry: false ends the removal there (EINTR), what is left staying.
bool remove_tree(int folder, const char* name, int depth, const std::function<bool()>* go_on = nullptr) {
  if (go_on && !(*go_on)()) {
    errno = EINTR;
    return false;
  }
  if (::unlinkat(folder, name, 0) == 0 || errno == ENOENT) return true;
  if (errno != EISDIR && errno != EPERM) return false;
  if (depth > kMaxTreeDepth) {
    errno = ELOOP;
    return false;
  }
  const int fd = ::openat(folder, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0) return false;
  FdCloser closer{fd};
  // A folder shown read-only (a medium's) is given write permission to be emptied.
  struct stat st;
  if (::fstat(fd, &st) == 0 && (st.st_mode & S_IRWXU) != S_IRWXU) ::fchmod(fd, (st.st_mode & 07777) | S_IRWXU);
  std::vector<std::string> names;
  {
    const int listing = ::dup(fd);
    DIR* d = listing >= 0 ? ::fdopendir(listing) : nullptr;
    if (!d) {
      if (listing >= 0) ::close(listing);
      return false;
    }
    while (dirent* e = ::readdir(d)) {
      if (std::strcmp(e->d_name, ".") != 0 && std::strcmp(e->d_name, "..") != 0) names.emplace_back(e->d_name);
    }
    ::closedir(d);
  }
  for (const std::string& n : names) {
    if (!remove_tree(fd, n.c_str(), depth + 1, go_on)) return false;
  }
  return ::unlinkat(folder, name, AT_REMOVEDIR) == 0 || errno == ENOENT;
}

}  // namespace

int remove_all(const char* target_path) {
  file_op();
  std::string name;
  const int folder = open_parent(target_path, &name);
  if (folder < 0) return errno == ENOENT ? 0 : -1;
  FdCloser closer{folder};
  return remove_tree(folder, name.c_str(), 0) ? 0 : -1;
}

int remove_all_at(int dirfd, const char* name) {
  file_op();
  if (!is_entry_name(name)) {
    errno = EINVAL;
    return -1;
  }
  return remove_tree(dirfd, name, 0) ? 0 : -1;
}

int remove_all_at(int dirfd, const char* name, const std::function<bool()>& go_on) {
  file_op();
  if (!is_entry_name(name)) {
    errno = EINVAL;
    return -1;
  }
  return remove_tree(dirfd, name, 0, &go_on) ? 0 : -1;
}

bool exists(const char* target_path) {
  const int fd = open_beneath(target_path, O_PATH | O_CLOEXEC, 0);
  if (fd < 0) return false;
  ::close(fd);
  return true;
}

long read_file(const char* target_path, void* buf, size_t size) {
  FILE* f = fopen(target_path, "rb");
  if (!f) return -1;
  size_t n = std::fread(buf, 1, size, f);
  std::fclose(f);
  return static_cast<long>(n);
}

int write_file(const char* target_path, const void* data, size_t size) {
  file_op();
  if (!stays_beneath(target_path)) return -1;
  return write_fresh(target_path, data, size, false);
}

int replace_file(const char* target_path, const void* data, size_t size) {
  return write_fresh(target_path, data, size, true);
}

int link_file(const char* host_file, const char* target_path) {
  file_op();
  if (!stays_beneath(target_path)) return -1;
  std::string name;
  const int folder = open_parent(target_path, &name);
  if (folder < 0) return -1;
  FdCloser closer{folder};
  for (int i = 0; i < kFreshTries; ++i) {
    const std::string temp = fresh_name(name);
    if (::linkat(AT_FDCWD, host_file, folder, temp.c_str(), 0) != 0) {
      if (errno == EEXIST) continue;
      return -1;
    }
    if (!commit_fresh(folder, temp, name, target_path)) {
      const int e = errno;
      ::unlinkat(folder, temp.c_str(), 0);
      errno = e;
      return -1;
    }
    record_write(target_path);
    return 0;
  }
  errno = EEXIST;
  return -1;
}

int set_aside(const char* target_path, char* out, size_t size) {
  file_op();
  std::string name;
  const int folder = open_parent(target_path, &name);
  if (folder < 0) return -1;
  FdCloser closer{folder};
  std::string aside;
  if (!set_aside_at(folder, name, &aside)) return -1;
  const std::string target = beside(target_path, aside);
  if (out && size) std::snprintf(out, size, "%s", target.c_str());
  return 0;
}

int remove_side_files(const char* target_path) {
  file_op();
  std::string name;
  const int folder = open_parent(target_path, &name);
  if (folder < 0) return errno == ENOENT ? 0 : -1;
  FdCloser closer{folder};
  const std::string base = side_base(name);
  std::vector<std::string> stale;
  {
    const int listing = ::openat(folder, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    DIR* d = listing >= 0 ? ::fdopendir(listing) : nullptr;
    if (!d) {
      if (listing >= 0) ::close(listing);
      return -1;
    }
    while (dirent* e = ::readdir(d)) {
      const std::string n = e->d_name;
      if (n == base || (n.size() > base.size() + 1 && n.compare(0, base.size() + 1, base + "-") == 0)) {
        stale.push_back(n);
      }
    }
    ::closedir(d);
  }
  int removed = 0;
  for (const std::string& n : stale) {
    if (!remove_tree(folder, n.c_str(), 0)) return -1;
    ++removed;
  }
  return removed;
}

}  // namespace bfs
