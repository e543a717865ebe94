/*
 * Keeps one working folder for all threads, as a target path guarded by a mutex: chdir stores it
 * once the host confirms a folder, and absolute puts it before relative paths.
 */
#include "platform/fs/workdir.h"

#include <sys/stat.h>

#include <cerrno>
#include <climits>
#include <cstring>
#include <mutex>

#include "platform/fs/boardfs.h"

namespace bfs {
namespace {

std::mutex g_lock;
char g_cwd[PATH_MAX] = "/";

}  // namespace

int absolute(const char* target_path, char* out, size_t size) {
  if (!target_path) return -1;
  size_t tl = std::strlen(target_path);
  if (target_path[0] == '/') {
    if (tl + 1 > size) return -1;
    std::memcpy(out, target_path, tl + 1);
    return 0;
  }
  std::lock_guard<std::mutex> g(g_lock);
  size_t cl = std::strlen(g_cwd);
  bool slash = cl > 0 && g_cwd[cl - 1] == '/';
  // "/data" and "a" need 5 + 1 + 1 + 1 = 8 bytes, terminator included; "/" gets no second slash.
  // On failure out is untouched.
  if (cl + (slash ? 0 : 1) + tl + 1 > size) return -1;
  std::memcpy(out, g_cwd, cl);
  if (!slash) out[cl++] = '/';
  std::memcpy(out + cl, target_path, tl + 1);
  return 0;
}

int chdir(const char* target_path) {
  char host[PATH_MAX];
  if (!target_path || resolve(target_path, host, sizeof host) != 0) {
    errno = EACCES;
    return -1;
  }
  struct stat st;
  if (::stat(host, &st) != 0) return -1;
  if (!S_ISDIR(st.st_mode)) {
    errno = ENOTDIR;
    return -1;
  }
  // The resolved path is the root followed by the normalised target path.
  const char* target = host + std::strlen(root());
  std::lock_guard<std::mutex> g(g_lock);
  // The root itself leaves an empty tail, stored as "/".
  if (!target[0]) target = "/";
  // Cannot overflow: target is a tail of host, an array as large as g_cwd.
  std::memcpy(g_cwd, target, std::strlen(target) + 1);
  return 0;
}

char* getcwd(char* buf, size_t size) {
  std::lock_guard<std::mutex> g(g_lock);
  size_t n = std::strlen(g_cwd);
  if (!buf || n + 1 > size) {
    errno = ERANGE;
    return nullptr;
  }
  std::memcpy(buf, g_cwd, n + 1);
  return buf;
}

}  // namespace bfs
