#include "platform/fs/boardfs.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <string>
#include <vector>

#include "platform/fs/crash_points.h"
#include "platform/fs/devices.h"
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

int open(const char* target_path, int flags, int mode) {
  file_op();
  char host[PATH_MAX];
  if (resolve(target_path, host, sizeof host) != 0) {
    errno = EACCES;
    return -1;
  }
  char device[PATH_MAX];
  if (device_at(host, device, sizeof device)) return ::open(device, flags, mode);
  return ::open(host, flags, mode);
}

FILE* fopen(const char* target_path, const char* mode) {
  file_op();
  char host[PATH_MAX];
  if (resolve(target_path, host, sizeof host) != 0) {
    errno = EACCES;
    return nullptr;
  }
  char device[PATH_MAX];
  if (device_at(host, device, sizeof device)) return std::fopen(device, mode);
  return std::fopen(host, mode);
}

int mkdirs(const char* target_path) {
  file_op();
  char host[PATH_MAX];
  if (resolve(target_path, host, sizeof host) != 0) return -1;
  size_t rl = std::strlen(g_root);
  for (char* p = host + rl + 1; *p; ++p) {
    if (*p != '/') continue;
    *p = 0;
    if (mkdir(host, 0755) != 0 && errno != EEXIST) return -1;
    *p = '/';
  }
  if (mkdir(host, 0755) != 0 && errno != EEXIST) return -1;
  return 0;
}

int remove(const char* target_path) {
  file_op();
  char host[PATH_MAX];
  if (resolve_entry(target_path, host, sizeof host) != 0) return -1;
  return std::remove(host);
}

int unlink(const char* target_path) {
  file_op();
  char host[PATH_MAX];
  if (resolve_entry(target_path, host, sizeof host) != 0) {
    errno = EACCES;
    return -1;
  }
  return ::unlink(host);
}

int rename(const char* from, const char* to) {
  file_op();
  char a[PATH_MAX];
  char b[PATH_MAX];
  if (resolve_entry(from, a, sizeof a) != 0 || resolve_entry(to, b, sizeof b) != 0) return -1;
  return std::rename(a, b);
}

bool exists(const char* target_path) {
  char host[PATH_MAX];
  struct stat st;
  return resolve(target_path, host, sizeof host) == 0 && stat(host, &st) == 0;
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
  char host[PATH_MAX];
  if (resolve_entry(target_path, host, sizeof host) != 0) {
    errno = EACCES;
    return -1;
  }
  std::string tmp = std::string(host) + ".new-" + std::to_string(getpid());
  int fd = ::open(tmp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644);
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
  ok = ok && std::rename(tmp.c_str(), host) == 0;
  if (!ok) {
    int e = errno;
    ::unlink(tmp.c_str());
    errno = e;
    return -1;
  }
  std::string folder(host, std::strrchr(host, '/') - host);
  int dfd = ::open(folder.empty() ? "/" : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dfd >= 0) {
    ::fsync(dfd);
    ::close(dfd);
  }
  return 0;
}

}  // namespace bfs
