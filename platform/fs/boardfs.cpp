#include "platform/fs/boardfs.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <functional>
#include <string>
#include <vector>

#include "platform/fs/beneath.h"
#include "platform/fs/crash_points.h"
#include "platform/fs/devices.h"
#include "platform/fs/held_folders.h"
#include "platform/fs/workdir.h"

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

}  // namespace

int open(const char* target_path, int flags, int mode) {
  file_op();
  char device[PATH_MAX];
  // A device's host file may pass 2 GiB (a USB disk's image).
  if (device_of(target_path, device, sizeof device)) return ::open(device, flags | O_LARGEFILE, mode);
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
  const int fd = open_beneath(target_path, flags, 0666);
  if (fd < 0) return nullptr;
  // The stream takes the open's access; what made the file is done.
  const int access = flags & O_ACCMODE;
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
  struct stat st;
  int refused = 0;
  if (::fstat(fd, &st) != 0) {
    refused = errno;
  } else if (!S_ISREG(st.st_mode)) {
    refused = EINVAL;
  } else if (st.st_nlink != 1) {
    refused = EMLINK;  // another name would have its bytes changed too
  } else if (!(flags & O_NONBLOCK) && ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK) != 0) {
    refused = errno;
  } else if ((flags & O_TRUNC) && ::ftruncate(fd, 0) != 0) {
    refused = errno;
  }
  if (refused) {
    ::close(fd);
    errno = refused;
    return -1;
  }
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
  return ::renameat(from_folder, from_name.c_str(), to_folder, to_name.c_str());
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
  FILE* f = fopen(target_path, "wb");
  if (!f) return -1;
  size_t n = std::fwrite(data, 1, size, f);
  int r = std::fclose(f);
  return n == size && r == 0 ? 0 : -1;
}

int replace_file(const char* target_path, const void* data, size_t size) {
  std::string name;
  const int folder = open_parent(target_path, &name);
  if (folder < 0) return -1;
  FdCloser closer{folder};
  const std::string tmp = name + ".new-" + std::to_string(getpid());
  int fd = ::openat(folder, tmp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644);
  if (fd < 0) return -1;
  const char* p = static_cast<const char*>(data);
  size_t left = size;
  bool ok = true;
  while (ok && left > 0) {
    ssize_t n = ::write(fd, p, left);
    if (n < 0 && errno == EINTR) continue;
    ok = n > 0;
    if (ok) {
      p += n;
      left -= static_cast<size_t>(n);
    }
  }
  ok = ok && ::fsync(fd) == 0;
  ok = ::close(fd) == 0 && ok;
  // The rename replaces the entry itself (a file, a link, a FIFO), never
  // what a link points to.
  ok = ok && ::renameat(folder, tmp.c_str(), folder, name.c_str()) == 0;
  if (!ok) {
    int e = errno;
    ::unlinkat(folder, tmp.c_str(), 0);
    errno = e;
    return -1;
  }
  const int dfd = ::openat(folder, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dfd >= 0) {
    ::fsync(dfd);
    ::close(dfd);
  }
  return 0;
}

}  // namespace bfs
