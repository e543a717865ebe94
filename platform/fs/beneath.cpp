#include "platform/fs/beneath.h"

#include <fcntl.h>
#include <linux/openat2.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstring>
#include <deque>
#include <string>
#include <vector>

#include "platform/fs/boardfs.h"

namespace bfs {
namespace {

constexpr int kMaxLinks = 40;  // as the kernel allows in one lookup

void split_into(const char* path, std::deque<std::string>* todo) {
  std::deque<std::string> parts;
  for (const char* p = path; *p;) {
    while (*p == '/') ++p;
    if (!*p) break;
    const char* end = std::strchr(p, '/');
    const size_t n = end ? static_cast<size_t>(end - p) : std::strlen(p);
    parts.emplace_back(p, n);
    p += n;
  }
  todo->insert(todo->begin(), parts.begin(), parts.end());
}

// The folders a walk has entered below its start, each by the descriptor it
// was opened as; the start itself is not closed.
struct Folders {
  int start;
  std::vector<int> kept;
  ~Folders() { clear(); }
  int top() const { return kept.empty() ? start : kept.back(); }
  void clear() {
    for (int fd : kept) ::close(fd);
    kept.clear();
  }
};

// The text of the link the descriptor (of the link itself) or `name` in
// `dirfd` is; false when it is none.
bool read_link(int dirfd, const char* name, std::string* out) {
  char text[PATH_MAX];
  const ssize_t n = ::readlinkat(dirfd, name, text, sizeof text - 1);
  if (n < 0) return false;
  out->assign(text, static_cast<size_t>(n));
  return true;
}

}  // namespace

int openat2_beneath(int dirfd, const char* path, int flags, int mode) {
#ifdef SYS_openat2
  open_how how{};
  how.flags = static_cast<uint64_t>(static_cast<unsigned>(flags));
  // The kernel refuses a mode with an open that creates nothing.
  how.mode = (flags & O_CREAT) || (flags & O_TMPFILE) == O_TMPFILE ? static_cast<uint64_t>(mode) : 0;
  how.resolve = RESOLVE_BENEATH | RESOLVE_NO_MAGICLINKS;
  const long fd = ::syscall(SYS_openat2, dirfd, path, &how, sizeof how);
  return static_cast<int>(fd);
#else
  (void)dirfd, (void)path, (void)flags, (void)mode;
  errno = ENOSYS;
  return -1;
#endif
}

int walk_beneath(int dirfd, const char* dir_path, const char* path, int flags, int mode) {
  const size_t dir_length = std::strlen(dir_path);
  Folders folders{dirfd, {}};
  std::deque<std::string> todo;
  split_into(path, &todo);
  int links = 0;
  // A link's text walked in its place; false (errno set) where it leads out.
  auto follow = [&](const std::string& text) {
    if (++links > kMaxLinks) {
      errno = ELOOP;
      return false;
    }
    if (text.empty()) {
      errno = ENOENT;
      return false;
    }
    if (text[0] == '/') {
      if (!lies_beneath(text.c_str(), dir_path)) {
        errno = EXDEV;
        return false;
      }
      folders.clear();
      split_into(text.c_str() + dir_length, &todo);
      return true;
    }
    split_into(text.c_str(), &todo);
    return true;
  };
  for (;;) {
    if (todo.empty()) return ::openat(folders.top(), ".", flags, mode);  // the folder itself
    const std::string c = std::move(todo.front());
    todo.pop_front();
    if (c == ".") continue;
    if (c == "..") {
      if (folders.kept.empty()) {
        errno = EXDEV;
        return -1;
      }
      ::close(folders.kept.back());
      folders.kept.pop_back();
      continue;
    }
    if (!todo.empty()) {
      // A folder on the way: entered by its descriptor, or a link read.
      const int fd = ::openat(folders.top(), c.c_str(), O_PATH | O_NOFOLLOW | O_CLOEXEC);
      if (fd < 0) return -1;
      struct stat st;
      if (::fstat(fd, &st) != 0) {
        const int e = errno;
        ::close(fd);
        errno = e;
        return -1;
      }
      if (S_ISDIR(st.st_mode)) {
        folders.kept.push_back(fd);
        continue;
      }
      std::string text;
      const bool link = S_ISLNK(st.st_mode) && read_link(fd, "", &text);
      ::close(fd);
      if (!link) {
        errno = ENOTDIR;
        return -1;
      }
      if (!follow(text)) return -1;
      continue;
    }
    // The last component, never followed by the open itself.
    const int fd = ::openat(folders.top(), c.c_str(), flags | O_NOFOLLOW, mode);
    if (fd >= 0 && (flags & O_PATH) && !(flags & O_NOFOLLOW)) {
      // O_PATH | O_NOFOLLOW opens a link itself: walked in its place.
      struct stat st;
      if (::fstat(fd, &st) == 0 && S_ISLNK(st.st_mode)) {
        std::string text;
        const bool read = read_link(fd, "", &text);
        ::close(fd);
        if (!read) {
          errno = ELOOP;
          return -1;
        }
        if (!follow(text)) return -1;
        continue;
      }
    }
    if (fd >= 0) return fd;
    // A link there fails the open with ELOOP (ENOTDIR with O_DIRECTORY).
    const int e = errno;
    if ((e != ELOOP && e != ENOTDIR) || (flags & O_NOFOLLOW)) return -1;
    std::string text;
    if (!read_link(folders.top(), c.c_str(), &text)) {
      errno = e;
      return -1;
    }
    if (!follow(text)) return -1;
  }
}

}  // namespace bfs
