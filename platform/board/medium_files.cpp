// Built with 64-bit file offsets: a medium's file may pass 2 GiB.
#include "platform/board/medium_files.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstring>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include "platform/fs/held_folders.h"

extern char** environ;

namespace board {
namespace {

// The most entries (folders and files) one mount shows: more than a stick of
// a viewer's photos and songs holds, and where a hostile medium's fan of
// folders ends.
constexpr int kMaxEntries = 16384;
// The levels of an NTFS medium's folders shown below its mount point: deeper
// ones (a hostile medium's index may lead back to a folder above) are left out.
constexpr int kMaxNtfsDepth = 32;
// The most one folder's listing holds (16,384 names of up to 255 bytes and a
// record number each fit).
constexpr size_t kMaxListingBytes = 8u << 20;
// A tool that writes nothing for this long reads a medium that leads it round
// in circles: it is stopped.
constexpr int kToolIdleMs = 30000;
constexpr int kPollMs = 100;
constexpr long long kNtfsRootRecord = 5;

bool stopped(const MediumCopy& m) { return m.stop && m.stop->load(); }

// ---- The tools ---------------------------------------------------------------------------------

enum class Ran { kDone, kFailed, kStopped, kRefused };

// The environment of mtools: its messages untranslated, its names in the
// locale, and no geometry check of an image.
std::vector<std::string> mtools_environment() {
  std::vector<std::string> env = {"MTOOLS_SKIP_CHECK=1", "LANGUAGE=C"};
  for (char** e = environ; e && *e; ++e) {
    if (std::strncmp(*e, "MTOOLS", 6) != 0 && std::strncmp(*e, "LANGUAGE=", 9) != 0) env.emplace_back(*e);
  }
  return env;
}

// Runs a tool of the host (found on the path) with the medium as its
// descriptor 3 and its standard output into `sink`, which answers false to
// refuse more (the tool is killed then). Nothing comes on its input, its
// complaints go nowhere.
Ran run_tool(const MediumCopy& m, const std::vector<std::string>& args, const std::vector<std::string>* env,
             const std::function<bool(const char*, size_t)>& sink) {
  if (stopped(m)) return Ran::kStopped;
  std::vector<char*> argv;
  for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  std::vector<char*> envp;
  if (env) {
    for (const std::string& e : *env) envp.push_back(const_cast<char*>(e.c_str()));
    envp.push_back(nullptr);
  }
  int out[2];
  if (::pipe2(out, O_CLOEXEC) != 0) return Ran::kFailed;
  // The medium at a descriptor of its own above 2, so that the dup to 3 clears its close-on-exec.
  const int medium = ::fcntl(m.image, F_DUPFD_CLOEXEC, 10);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_adddup2(&actions, out[1], 1);
  posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
  if (medium >= 0) posix_spawn_file_actions_adddup2(&actions, medium, 3);
  pid_t pid = -1;
  const bool started =
      medium >= 0 && posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), env ? envp.data() : environ) == 0;
  posix_spawn_file_actions_destroy(&actions);
  if (medium >= 0) ::close(medium);
  ::close(out[1]);
  if (!started) {
    ::close(out[0]);
    return Ran::kFailed;
  }
  Ran ran = Ran::kDone;
  std::vector<char> chunk(65536);
  int idle_ms = 0;
  for (;;) {
    if (stopped(m)) {
      ran = Ran::kStopped;
      break;
    }
    pollfd p{out[0], POLLIN, 0};
    const int r = ::poll(&p, 1, kPollMs);
    if (r < 0 && errno != EINTR) break;
    if (r <= 0) {
      idle_ms += kPollMs;
      if (idle_ms >= kToolIdleMs) {
        ran = Ran::kFailed;
        break;
      }
      continue;
    }
    idle_ms = 0;
    const ssize_t n = ::read(out[0], chunk.data(), chunk.size());
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    if (!sink(chunk.data(), static_cast<size_t>(n))) {
      ran = Ran::kRefused;
      break;
    }
  }
  ::close(out[0]);
  if (ran != Ran::kDone) ::kill(pid, SIGKILL);
  int status = 0;
  while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  if (ran == Ran::kDone && !(WIFEXITED(status) && WEXITSTATUS(status) == 0)) ran = Ran::kFailed;
  return ran;
}

// A tool's whole output as text (at most kMaxListingBytes): false when it failed,
// stopped or said more.
Ran tool_text(const MediumCopy& m, const std::vector<std::string>& args, const std::vector<std::string>* env,
              std::string* text) {
  text->clear();
  return run_tool(m, args, env, [&](const char* p, size_t n) {
    if (text->size() + n > kMaxListingBytes) return false;
    text->append(p, n);
    return true;
  });
}

// ---- The walk of a medium ------------------------------------------------------------------------

// What a walk left out, by kind, and where it ended.
struct Walk {
  MediumCopy m;
  int into;
  uint64_t left;  // of the medium's size, for the files still to come
  int entries = 0;
  int control = 0;        // names with a control character (a line feed among them)
  int not_entry = 0;      // a '/', ".", ".." or nothing
  int too_long = 0;       // more than a host name takes
  int deep_path = 0;      // deeper than a host path can be
  int deep_level = 0;     // more levels down than a medium is shown
  int twins = 0;          // names of a file and a folder at once
  int absent = 0;         // names listed that the medium does not hold so
  int listed = 0;         // folders listed already
  int unwritten = 0;      // files the board's disk does not take
  bool unlisted = false;  // its top folder could not be listed
  bool full = false;      // the files passed the medium's size
  bool crowded = false;
  bool stop = false;

  Walk(const MediumCopy& medium, int folder) : m(medium), into(folder), left(medium.size) {}
  bool ended() const { return full || crowded || stop; }
};

// One entry of a folder's listing.
struct Listed {
  std::string name;
  bool folder = false;
  bool twin = false;      // a file and a folder of the listing have its name
  long long record = -1;  // NTFS: its file record
};

// Whether a name may be one entry of a board folder; else counts why not.
bool showable(Walk& w, const std::string& name) {
  const bool control = std::any_of(name.begin(), name.end(), [](char c) {
    const auto u = static_cast<unsigned char>(c);
    return u < 0x20 || u == 0x7f;
  });
  if (control) {
    ++w.control;
  } else if (name.empty() || name.find('/') != std::string::npos || name == "." || name == "..") {
    ++w.not_entry;
  } else if (name.size() > NAME_MAX) {
    ++w.too_long;
  } else {
    return true;
  }
  return false;
}

// Whether the entry at `path` (its medium path, from "/") fits a host path
// beneath the board root's mount point.
bool fits_host_path(Walk& w, const std::string& path) {
  if (w.m.root_length + w.m.target.size() + path.size() < PATH_MAX) return true;
  ++w.deep_path;
  return false;
}

bool take_entry(Walk& w) {
  if (w.entries >= kMaxEntries) {
    w.crowded = true;
    return false;
  }
  ++w.entries;
  return true;
}

// The staged folder of a medium path ("" the top), opened one component at a
// time below the held top folder, never through a link: -1 when it is gone.
int open_staged(int top, const std::string& path) {
  int fd = ::fcntl(top, F_DUPFD_CLOEXEC, 0);
  for (size_t at = 1; fd >= 0 && at < path.size();) {
    size_t end = path.find('/', at);
    if (end == std::string::npos) end = path.size();
    const int next = bfs::open_folder_at(fd, path.substr(at, end - at).c_str());
    ::close(fd);
    fd = next;
    at = end + 1;
  }
  return fd;
}

// Copies one file a tool writes on its standard output into `name` of the
// held folder `dir`, made new, within what is left of the medium's size;
// runs of zeros are skipped (the file is sparse). Shown read-only. Answers
// whether it was shown; what kept it out is counted.
bool copy_file(Walk& w, int dir, const std::string& name, const std::vector<std::string>& args,
               const std::vector<std::string>* env) {
  const int fd = bfs::create_file_at(dir, name.c_str(), 0, 0644);
  if (fd < 0) {
    if (errno != EEXIST) ++w.unwritten;  // the board's disk refuses it
    return false;
  }
  static const std::vector<char> zeros(65536, 0);
  uint64_t written = 0;
  bool over = false;
  int error = 0;
  const Ran ran = run_tool(w.m, args, env, [&](const char* p, size_t n) {
    if (n > w.left || written > w.left - n) {
      over = true;
      return false;
    }
    if (std::memcmp(p, zeros.data(), n) != 0) {
      for (size_t done = 0; done < n;) {
        const ssize_t k = ::pwrite(fd, p + done, n - done, static_cast<off_t>(written + done));
        if (k < 0 && errno == EINTR) continue;
        if (k <= 0) {
          error = k < 0 ? errno : EIO;
          return false;
        }
        done += static_cast<size_t>(k);
      }
    }
    written += n;
    return true;
  });
  bool shown = ran == Ran::kDone && ::ftruncate(fd, static_cast<off_t>(written)) == 0 && ::fchmod(fd, 0444) == 0;
  if (ran == Ran::kDone && !shown) error = errno;
  ::close(fd);
  if (!shown) {
    bfs::remove_all_at(dir, name.c_str());
    if (ran == Ran::kStopped) {
      w.stop = true;
    } else if (over) {
      w.full = true;
    } else if (error) {
      ++w.unwritten;
    } else {
      ++w.absent;
    }
    return false;
  }
  w.left -= written;
  return true;
}

// The folders and files of one listing, checked: names that cannot be shown
// are counted and left out, and a name both a file and a folder of the
// listing hold is marked in both.
std::vector<Listed> checked(Walk& w, std::vector<Listed> listing) {
  std::set<std::string> folders, files;
  for (const Listed& e : listing) (e.folder ? folders : files).insert(e.name);
  std::vector<Listed> out;
  for (Listed& e : listing) {
    if (!showable(w, e.name)) continue;
    e.twin = (e.folder ? files : folders).count(e.name) > 0;
    out.push_back(std::move(e));
  }
  // Folders first: their names are taken before a file's.
  std::stable_partition(out.begin(), out.end(), [](const Listed& e) { return e.folder; });
  return out;
}

void say(const Walk& w) {
  const char* t = w.m.target.c_str();
  auto line = [](int count, const char* format, const char* target) {
    if (count > 0) std::fprintf(stderr, format, count, target);
  };
  line(w.control, "board: %d names of the medium of %s hold a line feed or another control character: left out\n", t);
  line(w.not_entry, "board: %d names of the medium of %s are no name of one entry (a '/', '.' or '..'): left out\n", t);
  line(w.too_long, "board: %d names of the medium of %s are longer than a host name can be (255 bytes): left out\n", t);
  if (w.deep_path > 0) {
    std::fprintf(stderr, "board: %d entries of %s lie deeper than a host path can be (%d bytes): not shown\n",
                 w.deep_path, w.m.image_name.c_str(), PATH_MAX);
  }
  if (w.deep_level > 0) {
    std::fprintf(stderr, "board: %d folders of the medium of %s lie more than %d levels down: not shown\n",
                 w.deep_level, t, kMaxNtfsDepth);
  }
  line(w.twins,
       "board: %d names of the medium of %s are a file's and a folder's at once: only what the name leads to is "
       "shown\n",
       t);
  line(w.absent, "board: %d names listed of the medium of %s are not on it so (a part of a longer name): left out\n",
       t);
  line(w.listed,
       "board: %d folders of the medium of %s are folders listed already (one that holds itself or one above it): "
       "left out\n",
       t);
  line(w.unwritten, "board: %d files of the medium of %s cannot be written on the board's disk: left out\n", t);
  if (w.unlisted) std::fprintf(stderr, "board: the files of the medium of %s cannot be listed: none are shown\n", t);
  if (w.full) {
    std::fprintf(stderr, "board: the files of the medium of %s pass its size (%llu bytes): the rest are not shown\n", t,
                 static_cast<unsigned long long>(w.m.size));
  }
  if (w.crowded) {
    std::fprintf(stderr, "board: the medium of %s holds more than %d entries: the rest are not shown\n", t,
                 kMaxEntries);
  }
}

int walk_end(const Walk& w) {
  if (w.stop) {
    errno = EINTR;
    return -1;
  }
  say(w);
  return 0;
}

// ---- FAT -----------------------------------------------------------------------------------------

// A medium path for mtools, its pattern characters taken as they are.
std::string fat_path(const std::string& path) {
  std::string out = "::";
  for (char c : path.empty() ? std::string("/") : path) {
    if (c == '*' || c == '?' || c == '[' || c == ']' || c == '\\') out += '\\';
    out += c;
  }
  return out;
}

// The first cluster of a folder, what tells one folder from another: 0 the
// top folder, -1 when mshowfat does not say.
long long fat_cluster(const MediumCopy& m, const std::string& image, const std::vector<std::string>& env,
                      const std::string& path) {
  std::string text;
  if (tool_text(m, {"mshowfat", "-i", image, fat_path(path)}, &env, &text) != Ran::kDone) return -1;
  const std::string shown = "::" + path;
  if (text.compare(0, shown.size(), shown) != 0) return -1;
  const char* p = text.c_str() + shown.size();
  if (std::strncmp(p, " Root directory", 15) == 0) return 0;
  if (std::strncmp(p, " <", 2) != 0) return -1;
  char* end = nullptr;
  const long long cluster = std::strtoll(p + 2, &end, 10);
  return end != p + 2 ? cluster : -1;
}

// mdir's bare listing of one folder, a line "::<folder>/<name>" an entry ("/"
// after a folder's name). A line without the folder's prefix is the rest of
// the name before it, which held a line feed: both are left out.
std::vector<Listed> fat_listing(Walk& w, const std::string& text, const std::string& path) {
  const std::string prefix = "::" + path + "/";
  std::vector<Listed> out;
  bool last_whole = false;
  for (size_t at = 0; at < text.size();) {
    size_t end = text.find('\n', at);
    if (end == std::string::npos) end = text.size();
    const std::string line = text.substr(at, end - at);
    at = end + 1;
    if (line.compare(0, prefix.size(), prefix) != 0) {
      if (last_whole) {
        out.pop_back();
        ++w.control;
      }
      last_whole = false;
      continue;
    }
    Listed e;
    e.name = line.substr(prefix.size());
    e.folder = !e.name.empty() && e.name.back() == '/';
    if (e.folder) e.name.pop_back();
    out.push_back(std::move(e));
    last_whole = true;
  }
  return out;
}

}  // namespace

int copy_fat_files(const MediumCopy& m, int into) {
  Walk w(m, into);
  const std::vector<std::string> env = mtools_environment();
  const std::string image = "/dev/fd/3@@" + std::to_string(m.offset);
  std::set<long long> clusters = {0};
  std::vector<std::string> todo = {""};  // medium paths of the folders still to list ("" the top)
  while (!todo.empty() && !w.ended()) {
    const std::string path = todo.back();
    todo.pop_back();
    std::string text;
    const Ran ran = tool_text(m, {"mdir", "-a", "-b", "-i", image, fat_path(path)}, &env, &text);
    if (ran == Ran::kStopped) {
      w.stop = true;
      break;
    }
    if (ran != Ran::kDone) {
      if (path.empty()) {
        w.unlisted = true;
      } else {
        ++w.absent;  // a part of a longer name posing as a folder
      }
      continue;
    }
    const int dir = open_staged(into, path);
    if (dir < 0) continue;
    for (const Listed& e : checked(w, fat_listing(w, text, path))) {
      if (w.ended()) break;
      const std::string sub = path + "/" + e.name;
      if (!fits_host_path(w, sub)) continue;
      if (e.folder) {
        const long long cluster = fat_cluster(m, image, env, sub);
        if (stopped(m)) {
          w.stop = true;
          break;
        }
        if (cluster >= 0 && !clusters.insert(cluster).second) {
          ++w.listed;
          continue;
        }
        if (!take_entry(w)) break;
        const int made = bfs::make_folder_at(dir, e.name.c_str(), 0755);
        if (made >= 0) {
          ::close(made);
          todo.push_back(sub);
        }
        continue;
      }
      if (e.twin) {
        ++w.twins;  // the folder of its name is shown
        continue;
      }
      if (!take_entry(w)) break;
      copy_file(w, dir, e.name, {"mcopy", "-i", image, fat_path(sub), "-"}, &env);
    }
    ::close(dir);
  }
  return walk_end(w);
}

// ---- NTFS ----------------------------------------------------------------------------------------

namespace {

// The file system's bytes from the image into a new file of the held folder
// (sparse: only what holds data is written), for tools that read a file
// system from its first byte. The file's descriptor, or -1.
int stage_ntfs(const MediumCopy& m, int work, bool* stop) {
  const int out = bfs::create_file_at(work, "fs", 0, 0600);
  if (out < 0) return -1;
  bool copied = ::ftruncate(out, static_cast<off_t>(m.size)) == 0;
  std::vector<char> chunk(1 << 20);
  static const std::vector<char> zeros(1 << 20, 0);
  const uint64_t end = m.offset + m.size;
  for (uint64_t at = m.offset; copied && at < end;) {
    if (stopped(m)) {
      *stop = true;
      copied = false;
      break;
    }
    // Only the image's data, its holes passed by.
    const off_t data = ::lseek(m.image, static_cast<off_t>(at), SEEK_DATA);
    if (data < 0 && errno == ENXIO) break;  // nothing but a hole to the end
    if (data > 0 && static_cast<uint64_t>(data) > at) at = static_cast<uint64_t>(data);
    if (at >= end) break;
    const size_t want = static_cast<size_t>(std::min<uint64_t>(chunk.size(), end - at));
    const ssize_t n = ::pread(m.image, chunk.data(), want, static_cast<off_t>(at));
    if (n <= 0) break;
    if (std::memcmp(chunk.data(), zeros.data(), static_cast<size_t>(n)) != 0 &&
        ::pwrite(out, chunk.data(), static_cast<size_t>(n), static_cast<off_t>(at - m.offset)) != n) {
      copied = false;
    }
    at += static_cast<uint64_t>(n);
  }
  if (!copied) {
    ::close(out);
    return -1;
  }
  return out;
}

// ntfsls's listing of one folder with record numbers, a line "<record> <name>"
// an entry ("/" after a folder's name). A line that does not begin so is the
// rest of the name before it, which held a line feed: both are left out.
std::vector<Listed> ntfs_listing(Walk& w, const std::string& text) {
  std::vector<Listed> out;
  bool last_whole = false;
  for (size_t at = 0; at < text.size();) {
    size_t end = text.find('\n', at);
    if (end == std::string::npos) end = text.size();
    const std::string line = text.substr(at, end - at);
    at = end + 1;
    size_t p = line.find_first_not_of(' ');
    const size_t digits = p == std::string::npos ? p : line.find_first_not_of("0123456789", p);
    if (digits == std::string::npos || digits == p || line[digits] != ' ') {
      if (last_whole) {
        out.pop_back();
        ++w.control;
      }
      last_whole = false;
      continue;
    }
    Listed e;
    e.record = std::strtoll(line.c_str() + p, nullptr, 10);
    e.name = line.substr(digits + 1);
    e.folder = !e.name.empty() && e.name.back() == '/';
    if (e.folder) e.name.pop_back();
    if (e.name == "." || e.name == "..") continue;  // the folder's own entries
    out.push_back(std::move(e));
    last_whole = true;
  }
  return out;
}

}  // namespace

int copy_ntfs_files(const MediumCopy& m, int into, int work) {
  // The tools read a file system from the first byte of what they are given.
  MediumCopy medium = m;
  int staged = -1;
  if (m.offset != 0) {
    bool stop = false;
    staged = stage_ntfs(m, work, &stop);
    if (staged < 0) {
      if (stop) {
        errno = EINTR;
        return -1;
      }
      std::fprintf(stderr, "board: cannot stage the medium of %s beneath the board root: its files are not shown\n",
                   m.target.c_str());
      return 0;
    }
    medium.image = staged;
    medium.offset = 0;
  }
  Walk w(medium, into);
  const std::string device = "/dev/fd/3";
  std::set<long long> records = {kNtfsRootRecord};
  struct Folder {
    std::string path;  // its medium path ("" the top)
    int depth;
  };
  std::vector<Folder> todo = {{"", 0}};
  while (!todo.empty() && !w.ended()) {
    const Folder f = todo.back();
    todo.pop_back();
    std::string text;
    const Ran ran =
        tool_text(w.m, {"ntfsls", "-f", "-F", "-i", "-p", f.path.empty() ? "/" : f.path, device}, nullptr, &text);
    if (ran == Ran::kStopped) {
      w.stop = true;
      break;
    }
    if (ran != Ran::kDone) {
      if (f.path.empty()) w.unlisted = true;
      continue;
    }
    const int dir = open_staged(into, f.path);
    if (dir < 0) continue;
    std::set<std::string> as_file;  // names of a file and a folder that lead to the file
    for (const Listed& e : checked(w, ntfs_listing(w, text))) {
      if (w.ended()) break;
      const std::string sub = f.path + "/" + e.name;
      if (!fits_host_path(w, sub)) continue;
      if (e.folder) {
        if (f.depth + 1 > kMaxNtfsDepth) {
          ++w.deep_level;
          continue;
        }
        if (!records.insert(e.record).second) {
          ++w.listed;
          continue;
        }
        // A folder of the medium: its index is there.
        std::string index;
        const Ran is_folder = tool_text(w.m, {"ntfscat", "-f", "-a", "0x90", device, sub}, nullptr, &index);
        if (is_folder == Ran::kStopped) {
          w.stop = true;
          break;
        }
        if (is_folder != Ran::kDone) {
          if (e.twin) {
            ++w.twins;  // the name leads to the file
            as_file.insert(e.name);
          } else {
            ++w.absent;
          }
          continue;
        }
        if (!take_entry(w)) break;
        const int made = bfs::make_folder_at(dir, e.name.c_str(), 0755);
        if (made >= 0) {
          ::close(made);
          todo.push_back({sub, f.depth + 1});
        }
        continue;
      }
      if (e.twin && !as_file.count(e.name)) {
        ++w.twins;  // the name leads to the folder
        continue;
      }
      if (!take_entry(w)) break;
      // By its path, so that a name is shown only when the medium holds it.
      copy_file(w, dir, e.name, {"ntfscat", "-f", device, sub}, nullptr);
    }
    ::close(dir);
  }
  if (staged >= 0) ::close(staged);
  return walk_end(w);
}

}  // namespace board
