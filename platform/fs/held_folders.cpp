#include "platform/fs/held_folders.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>

#include "platform/fs/boardfs.h"
#include "platform/fs/crash_points.h"
#include "platform/fs/write_record.h"

namespace bfs {
namespace {

// Keeps errno across the closes of a failed call.
void close_keeping_errno(int fd) {
  const int e = errno;
  ::close(fd);
  errno = e;
}

bool write_all(int fd, const void* data, size_t size) {
  const char* p = static_cast<const char*>(data);
  while (size > 0) {
    const ssize_t n = ::write(fd, p, size);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      if (n == 0) errno = EIO;
      return false;
    }
    p += n;
    size -= static_cast<size_t>(n);
  }
  return true;
}

}  // namespace

int open_folder(const char* target_path) { return open(target_path, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC); }

int open_folder_at(int dirfd, const char* name) {
  if (!is_entry_name(name)) {
    errno = EINVAL;
    return -1;
  }
  return ::openat(dirfd, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
}

int make_folder_at(int dirfd, const char* name, int mode) {
  file_op();
  if (!is_entry_name(name)) {
    errno = EINVAL;
    return -1;
  }
  if (::mkdirat(dirfd, name, static_cast<mode_t>(mode)) != 0) return -1;
  // Ours since the mkdir; a folder exchanged for a link since is not followed.
  return open_folder_at(dirfd, name);
}

int create_file_at(int dirfd, const char* name, int flags, int mode) {
  file_op();
  if (!is_entry_name(name)) {
    errno = EINVAL;
    return -1;
  }
  const int fd = ::openat(dirfd, name, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_LARGEFILE | O_CLOEXEC | flags,
                          static_cast<mode_t>(mode));
  if (fd >= 0) record_write_at(dirfd, name, true);
  return fd;
}

int list_folder_at(int dirfd, std::vector<std::string>* names) {
  names->clear();
  // A descriptor of its own for the listing, which closes it; read from the start.
  const int fd = ::openat(dirfd, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return -1;
  DIR* d = ::fdopendir(fd);
  if (!d) {
    close_keeping_errno(fd);
    return -1;
  }
  errno = 0;
  while (dirent64* e = ::readdir64(d)) {
    if (std::strcmp(e->d_name, ".") != 0 && std::strcmp(e->d_name, "..") != 0) names->emplace_back(e->d_name);
  }
  const int e = errno;
  ::closedir(d);
  errno = e;
  return e == 0 ? 0 : -1;
}

int move_entries_at(int from, int to, bool replacing) {
  std::vector<std::string> names;
  if (list_folder_at(from, &names) != 0) return -1;
  for (const std::string& n : names) {
    file_op();
    int moved = ::renameat2(from, n.c_str(), to, n.c_str(), RENAME_NOREPLACE);
    const bool in_the_way = moved != 0 && errno == EEXIST && replacing;
    if (in_the_way && remove_all_at(to, n.c_str()) == 0)
      moved = ::renameat2(from, n.c_str(), to, n.c_str(), RENAME_NOREPLACE);
    if (moved == 0) record_write_at(to, n.c_str(), !in_the_way);
    if (moved != 0 && errno != ENOENT) return -1;
  }
  return 0;
}

int empty_folder_at(int dirfd) {
  std::vector<std::string> names;
  if (list_folder_at(dirfd, &names) != 0) return -1;
  int result = 0;
  for (const std::string& n : names) {
    if (remove_all_at(dirfd, n.c_str()) != 0) result = -1;
  }
  return result;
}

int replace_file_at(int dirfd, const char* name, const void* data, size_t size) {
  file_op();
  if (!is_entry_name(name)) {
    errno = EINVAL;
    return -1;
  }
  // A name of its own: one planted in its place (of any type) is passed by.
  static std::atomic<unsigned> serial{0};
  std::string tmp;
  int fd = -1;
  for (int tries = 0; fd < 0 && tries < 64; ++tries) {
    tmp = std::string(".") + name + ".new-" + std::to_string(::getpid()) + "-" + std::to_string(serial++);
    if (tmp.size() > 255) tmp = ".new-" + std::to_string(::getpid()) + "-" + std::to_string(serial++);
    fd = ::openat(dirfd, tmp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644);
    if (fd < 0 && errno != EEXIST) return -1;
  }
  if (fd < 0) return -1;
  bool ok = write_all(fd, data, size) && ::fsync(fd) == 0;
  ok = ::close(fd) == 0 && ok;
  // The rename replaces the entry itself, never what a link there names; a
  // folder in the way is set aside, as the board's other writes do.
  bool renamed = ok && ::renameat(dirfd, tmp.c_str(), dirfd, name) == 0;
  std::string aside;
  if (ok && !renamed && (errno == EISDIR || errno == ENOTEMPTY || errno == EEXIST) &&
      set_aside_at(dirfd, name, &aside)) {
    std::fprintf(stderr, "board: %s was a folder: set aside as %s\n", target_path_at(dirfd, name).c_str(),
                 target_path_at(dirfd, aside.c_str()).c_str());
    renamed = ::renameat(dirfd, tmp.c_str(), dirfd, name) == 0;
  }
  ok = renamed;
  if (!ok) {
    const int e = errno;
    ::unlinkat(dirfd, tmp.c_str(), 0);
    errno = e;
    return -1;
  }
  record_write_at(dirfd, name, false);
  return 0;
}

long read_file_at(int dirfd, const char* name, void* buf, size_t size) {
  if (!is_entry_name(name)) {
    errno = EINVAL;
    return -1;
  }
  const int fd = ::openat(dirfd, name, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) return -1;
  struct stat st;
  const int refused = ::fstat(fd, &st) != 0 ? errno : !S_ISREG(st.st_mode) ? EINVAL : 0;
  if (refused) {
    ::close(fd);
    errno = refused;
    return -1;
  }
  size_t got = 0;
  while (got < size) {
    const ssize_t n = ::read(fd, static_cast<char*>(buf) + got, size - got);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      close_keeping_errno(fd);
      return -1;
    }
    if (n == 0) break;
    got += static_cast<size_t>(n);
  }
  ::close(fd);
  return static_cast<long>(got);
}

namespace {

int walk_folder(int folder, int depth, int max_depth, const std::function<void(const TreeEntry&)>& visit) {
  std::vector<std::string> names;
  int result = list_folder_at(folder, &names);
  for (const std::string& n : names) {
    struct stat64 st;
    if (::fstatat64(folder, n.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) continue;
    const TreeEntry e{S_ISDIR(st.st_mode), S_ISREG(st.st_mode), static_cast<uint64_t>(st.st_size)};
    visit(e);
    if (!e.folder || depth + 1 >= max_depth) continue;
    const int sub = open_folder_at(folder, n.c_str());
    if (sub < 0 || walk_folder(sub, depth + 1, max_depth, visit) != 0) result = -1;
    if (sub >= 0) ::close(sub);
  }
  return result;
}

}  // namespace

int walk_tree_at(int dirfd, int max_depth, const std::function<void(const TreeEntry&)>& visit) {
  return walk_folder(dirfd, 0, max_depth, visit);
}

}  // namespace bfs
