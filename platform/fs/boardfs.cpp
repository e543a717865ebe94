#include "platform/fs/boardfs.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>

#include "platform/fs/crash_points.h"
#include "platform/fs/devices.h"
#include "platform/fs/workdir.h"

namespace bfs {
namespace {

char g_root[PATH_MAX] = "";

// Normalises a target path lexically: drops "." and empty parts and applies
// ".."; fails when ".." would climb above "/".
bool normalise(const char* in, char* out, size_t size) {
  size_t len = 0;
  const char* p = in;
  while (*p) {
    while (*p == '/') ++p;
    if (!*p) break;
    const char* end = std::strchr(p, '/');
    size_t n = end ? static_cast<size_t>(end - p) : std::strlen(p);
    if (n == 1 && p[0] == '.') {
      // nothing
    } else if (n == 2 && p[0] == '.' && p[1] == '.') {
      if (len == 0) return false;
      while (len > 0 && out[len - 1] != '/') --len;
      if (len > 0) --len;  // the slash
    } else {
      if (len + 1 + n + 1 > size) return false;
      out[len++] = '/';
      std::memcpy(out + len, p, n);
      len += n;
    }
    p += n;
  }
  if (len + 1 > size) return false;
  out[len] = 0;
  return true;
}

}  // namespace

int set_root(const char* host_dir) {
  struct stat st;
  if (!host_dir || stat(host_dir, &st) != 0 || !S_ISDIR(st.st_mode)) return -1;
  char* real = realpath(host_dir, nullptr);
  if (!real) return -1;
  size_t n = std::strlen(real);
  bool ok = n < sizeof g_root;
  if (ok) std::memcpy(g_root, real, n + 1);
  free(real);
  return ok ? 0 : -1;
}

const char* root() { return g_root; }

int resolve(const char* target_path, char* out, size_t size) {
  if (!target_path || !g_root[0]) return -1;
  char absolute_path[PATH_MAX];
  if (absolute(target_path, absolute_path, sizeof absolute_path) != 0) return -1;
  target_path = absolute_path;
  char norm[PATH_MAX];
  if (!normalise(target_path, norm, sizeof norm)) return -1;
  size_t rl = std::strlen(g_root);
  size_t nl = std::strlen(norm);
  if (rl + nl + 1 > size) return -1;
  std::memcpy(out, g_root, rl);
  std::memcpy(out + rl, norm, nl + 1);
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
  if (resolve(target_path, host, sizeof host) != 0) return -1;
  return std::remove(host);
}

int rename(const char* from, const char* to) {
  file_op();
  char a[PATH_MAX];
  char b[PATH_MAX];
  if (resolve(from, a, sizeof a) != 0 || resolve(to, b, sizeof b) != 0) return -1;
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

}  // namespace bfs
