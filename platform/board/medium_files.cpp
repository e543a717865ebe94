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
#include <cstdlib>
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
// The files of a medium copied side by side.
constexpr size_t kCopiesAtOnce = 4;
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

// A tool of the host under way: its process and its standard output, ours to read.
struct Tool {
  pid_t pid = -1;
  int out = -1;
  int idle_ms = 0;  // since it last wrote
};

// Starts a tool of the host (found on the path) with the medium as its
// descriptor 3 and its standard output into a pipe. Nothing comes on its
// input, its complaints go nowhere. False when it cannot start.
bool spawn_tool(const MediumCopy& m, const std::vector<std::string>& args, const std::vector<std::string>* env,
                Tool* t) {
  std::vector<char*> argv;
  for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  std::vector<char*> envp;
  if (env) {
    for (const std::string& e : *env) envp.push_back(const_cast<char*>(e.c_str()));
    envp.push_back(nullptr);
  }
  int out[2];
  if (::pipe2(out, O_CLOEXEC) != 0) return false;
  // The medium at a descriptor of its own above 2, so that the dup to 3 clears its close-on-exec.
  const int medium = ::fcntl(m.image, F_DUPFD_CLOEXEC, 10);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_adddup2(&actions, out[1], 1);
  posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
  if (medium >= 0) posix_spawn_file_actions_adddup2(&actions, medium, 3);
  const bool started =
      medium >= 0 && posix_spawnp(&t->pid, argv[0], &actions, nullptr, argv.data(), env ? envp.data() : environ) == 0;
  posix_spawn_file_actions_destroy(&actions);
  if (medium >= 0) ::close(medium);
  ::close(out[1]);
  if (!started) {
    ::close(out[0]);
    return false;
  }
  t->out = out[0];
  return true;
}

// The end of a tool: killed unless it `ran` to its end, and waited for. How
// it ended: done only when it also exited 0.
Ran end_tool(Tool* t, Ran ran) {
  ::close(t->out);
  if (ran != Ran::kDone) ::kill(t->pid, SIGKILL);
  int status = 0;
  while (::waitpid(t->pid, &status, 0) < 0 && errno == EINTR) {
  }
  if (ran == Ran::kDone && !(WIFEXITED(status) && WEXITSTATUS(status) == 0)) ran = Ran::kFailed;
  return ran;
}

// Reads one chunk of a tool's output that poll found ready: false at its end.
ssize_t read_chunk(int fd, std::vector<char>* chunk) {
  for (;;) {
    const ssize_t n = ::read(fd, chunk->data(), chunk->size());
    if (n >= 0 || errno != EINTR) return n;
  }
}

// Runs a tool with its standard output into `sink`, which answers false to
// refuse more (the tool is killed then).
Ran run_tool(const MediumCopy& m, const std::vector<std::string>& args, const std::vector<std::string>* env,
             const std::function<bool(const char*, size_t)>& sink) {
  if (stopped(m)) return Ran::kStopped;
  Tool t;
  if (!spawn_tool(m, args, env, &t)) return Ran::kFailed;
  std::vector<char> chunk(65536);
  for (;;) {
    if (stopped(m)) return end_tool(&t, Ran::kStopped);
    pollfd p{t.out, POLLIN, 0};
    const int r = ::poll(&p, 1, kPollMs);
    if (r < 0 && errno != EINTR) return end_tool(&t, Ran::kFailed);
    if (r <= 0) {
      t.idle_ms += kPollMs;
      if (t.idle_ms >= kToolIdleMs) return end_tool(&t, Ran::kFailed);
      continue;
    }
    t.idle_ms = 0;
    const ssize_t n = read_chunk(t.out, &chunk);
    if (n <= 0) return end_tool(&t, Ran::kDone);
    if (!sink(chunk.data(), static_cast<size_t>(n))) return end_tool(&t, Ran::kRefused);
  }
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

  explicit Walk(const MediumCopy& medium) : m(medium), left(medium.size) {}
  bool ended() const { return full || crowded || stop; }
};

// One entry of a folder's listing.
struct Listed {
  std::string name;
  bool folder = false;
  bool twin = false;      // a file and a folder of the listing have its name
  long long record = -1;  // NTFS: its file record
  size_t at = 0;          // its place in the listing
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

// The copies of files under way, a few side by side (a stick of thousands
// of photos mounts in seconds, not minutes): each a tool that writes one file
// on its standard output into a file made new in a held folder, within what
// is left of the medium's size (taken as the bytes come, given back for a
// file left out). Runs of zeros are skipped: the file is sparse. A file shown
// is read-only; what kept one out is counted.
class Copies {
 public:
  explicit Copies(Walk& w) : w_(w), chunk_(65536) {}
  ~Copies() { finish(); }

  void start(int dir, const std::string& name, const std::vector<std::string>& args,
             const std::vector<std::string>* env) {
    while (jobs_.size() >= kCopiesAtOnce && !w_.ended()) pump();
    if (w_.ended()) return;
    Job j;
    j.file = bfs::create_file_at(dir, name.c_str(), 0, 0644);
    if (j.file < 0) {
      if (errno != EEXIST) ++w_.unwritten;  // the board's disk refuses it
      return;
    }
    j.dir = ::fcntl(dir, F_DUPFD_CLOEXEC, 0);
    j.name = name;
    if (!spawn_tool(w_.m, args, env, &j.tool)) {
      j.error = EIO;
      end(j, Ran::kFailed, false);
      return;
    }
    jobs_.push_back(std::move(j));
  }
  // Runs until every copy under way has ended.
  void finish() {
    while (!jobs_.empty()) pump();
  }

 private:
  struct Job {
    Tool tool;
    int file = -1;
    int dir = -1;
    std::string name;
    uint64_t written = 0;
    bool over = false;  // it would pass the medium's size
    int error = 0;      // the board's disk refused a write
  };

  void pump() {
    if (stopped(w_.m)) w_.stop = true;
    if (w_.stop) {
      for (Job& j : jobs_) end(j, Ran::kStopped, true);
      jobs_.clear();
      return;
    }
    std::vector<pollfd> polled;
    for (const Job& j : jobs_) polled.push_back({j.tool.out, POLLIN, 0});
    const int r = ::poll(polled.data(), polled.size(), kPollMs);
    std::vector<Job> going;
    for (size_t i = 0; i < jobs_.size(); ++i) {
      Job& j = jobs_[i];
      bool ended = false;
      Ran ran = Ran::kDone;
      if (r > 0 && polled[i].revents) {
        j.tool.idle_ms = 0;
        const ssize_t n = read_chunk(j.tool.out, &chunk_);
        if (n <= 0) {
          ended = true;
        } else if (!put(j, chunk_.data(), static_cast<size_t>(n))) {
          ended = true;
          ran = Ran::kRefused;
        }
      } else if (r == 0 && (j.tool.idle_ms += kPollMs) >= kToolIdleMs) {
        ended = true;
        ran = Ran::kFailed;
      }
      if (ended) {
        end(j, ran, true);
      } else {
        going.push_back(std::move(j));
      }
    }
    jobs_ = std::move(going);
  }

  bool put(Job& j, const char* p, size_t n) {
    if (n > w_.left) {
      j.over = true;
      return false;
    }
    static const std::vector<char> zeros(65536, 0);
    if (std::memcmp(p, zeros.data(), n) != 0) {
      for (size_t done = 0; done < n;) {
        const ssize_t k = ::pwrite(j.file, p + done, n - done, static_cast<off_t>(j.written + done));
        if (k < 0 && errno == EINTR) continue;
        if (k <= 0) {
          j.error = k < 0 ? errno : EIO;
          return false;
        }
        done += static_cast<size_t>(k);
      }
    }
    w_.left -= n;
    j.written += n;
    return true;
  }

  void end(Job& j, Ran ran, bool spawned) {
    if (spawned) ran = end_tool(&j.tool, ran);
    const bool shown =
        ran == Ran::kDone && ::ftruncate(j.file, static_cast<off_t>(j.written)) == 0 && ::fchmod(j.file, 0444) == 0;
    if (ran == Ran::kDone && !shown) j.error = errno;
    ::close(j.file);
    if (!shown) {
      bfs::remove_all_at(j.dir, j.name.c_str());
      w_.left += j.written;
      if (ran == Ran::kStopped) {
        w_.stop = true;
      } else if (j.over) {
        w_.full = true;
      } else if (j.error) {
        ++w_.unwritten;
      } else {
        ++w_.absent;  // the medium holds no such file
      }
    }
    ::close(j.dir);
  }

  Walk& w_;
  std::vector<Job> jobs_;
  std::vector<char> chunk_;
};

// A tool's output as its lines.
std::vector<std::string> lines_of(const std::string& text) {
  std::vector<std::string> lines;
  for (size_t at = 0; at < text.size();) {
    size_t end = text.find('\n', at);
    if (end == std::string::npos) end = text.size();
    lines.push_back(text.substr(at, end - at));
    at = end + 1;
  }
  return lines;
}

// A tool's listing of one folder, a line an entry ("/" after a folder's name),
// each read by `parse`, which answers false for a line that is none: the rest
// of the name before it, which held a line feed. Both are left out.
std::vector<Listed> listing_of(Walk& w, const std::string& text,
                               const std::function<bool(const std::string& line, Listed* e)>& parse) {
  std::vector<Listed> out;
  bool last_whole = false;
  for (const std::string& line : lines_of(text)) {
    Listed e;
    if (!parse(line, &e)) {
      if (last_whole) {
        out.pop_back();
        ++w.control;
      }
      last_whole = false;
      continue;
    }
    e.folder = !e.name.empty() && e.name.back() == '/';
    if (e.folder) e.name.pop_back();
    e.at = out.size();
    out.push_back(std::move(e));
    last_whole = true;
  }
  return out;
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

// mdir's bare listing of one folder, a line "::<folder>/<name>" an entry.
std::vector<Listed> fat_listing(Walk& w, const std::string& text, const std::string& path) {
  const std::string prefix = "::" + path + "/";
  return listing_of(w, text, [&](const std::string& line, Listed* e) {
    if (line.compare(0, prefix.size(), prefix) != 0) return false;
    e->name = line.substr(prefix.size());
    return true;
  });
}

// The sizes of one folder's entries in the order of its bare listing, read
// from mdir's long listing ("NAME EXT size date time  long name", after
// "Directory for" and a blank line, to a line of the bytes of all its files):
// false unless the two agree entry for entry (its name, a folder or a file)
// and the sizes add up to that total.
bool fat_sizes(const MediumCopy& m, const std::string& image, const std::vector<std::string>& env,
               const std::string& path, const std::vector<Listed>& listing, std::vector<uint64_t>* sizes) {
  std::string text;
  if (tool_text(m, {"mdir", "-a", "-i", image, fat_path(path)}, &env, &text) != Ran::kDone) return false;
  sizes->assign(listing.size(), 0);
  size_t k = 0;
  uint64_t sum = 0;
  bool entries = false;
  std::string last;
  for (const std::string& line : lines_of(text)) {
    if (!entries) {
      entries = last.rfind("Directory for ", 0) == 0 && line.empty();
      last = line;
      continue;
    }
    // Its words, each with where it ends.
    std::vector<std::pair<std::string, size_t>> words;
    for (size_t w = line.find_first_not_of(' '); w != std::string::npos; w = line.find_first_not_of(' ', w)) {
      const size_t e = std::min(line.find(' ', w), line.size());
      words.emplace_back(line.substr(w, e - w), e);
      w = e;
    }
    auto digits = [](const std::string& t) {
      return !t.empty() && t.find_first_not_of("0123456789") == std::string::npos;
    };
    if (words.size() >= 3 && (words[1].first == "files" || words[1].first == "file") && words.back().first == "bytes") {
      std::string total;
      for (size_t i = 2; i + 1 < words.size(); ++i) total += words[i].first;
      return digits(total) && std::to_string(sum) == total && k == listing.size();
    }
    size_t date = 0;
    while (date < words.size() && !(words[date].first.size() == 10 && words[date].first[4] == '-')) ++date;
    if (date < 2 || date > 3 || date + 1 >= words.size()) return false;
    const std::string& size = words[date - 1].first;
    const size_t after_time = words[date + 1].second;
    std::string name = line.size() > after_time + 2 ? line.substr(after_time + 2) : std::string();
    if (name.empty()) name = words[0].first + (date == 3 ? "." + words[1].first : "");
    if (size == "<DIR>" && (name == "." || name == "..")) continue;
    if (k >= listing.size() || name != listing[k].name || (size == "<DIR>") != listing[k].folder) return false;
    if (size != "<DIR>") {
      if (!digits(size) || size.size() > 10) return false;
      (*sizes)[k] = std::strtoull(size.c_str(), nullptr, 10);
      sum += (*sizes)[k];
    }
    ++k;
  }
  return false;
}

// The next bytes of a tool's output (at most `want`), waiting for them within
// the tool's idle bound: 0 at its end, when it failed or the stop came
// (`ran` says which).
size_t next_bytes(const MediumCopy& m, Tool* t, std::vector<char>* buf, size_t want, Ran* ran) {
  for (;;) {
    if (stopped(m)) {
      *ran = Ran::kStopped;
      return 0;
    }
    pollfd p{t->out, POLLIN, 0};
    const int r = ::poll(&p, 1, kPollMs);
    if (r < 0 && errno != EINTR) break;
    if (r <= 0) {
      if ((t->idle_ms += kPollMs) >= kToolIdleMs) break;
      continue;
    }
    t->idle_ms = 0;
    const ssize_t n = ::read(t->out, buf->data(), std::min(want, buf->size()));
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) break;
    *ran = Ran::kDone;
    return static_cast<size_t>(n);
  }
  *ran = Ran::kFailed;
  return 0;
}

// The files `wanted` of one folder (their places in its listing) copied from
// one mtype of all its files, whose output holds each file's bytes in the
// listing's order, as many as its size: a folder of thousands of photos in one
// run of a tool rather than thousands. Each file is made new in the held
// folder, within what is left of the medium's size, sparse, read-only. False
// when the output does not agree with the sizes: the files it made are gone
// then. The places of the files shown in `shown`.
bool fat_files_at_once(Walk& w, int dir, const std::string& image, const std::vector<std::string>& env,
                       const std::string& path, const std::vector<Listed>& listing, const std::vector<uint64_t>& sizes,
                       const std::vector<size_t>& wanted, std::vector<size_t>* shown) {
  Tool t;
  if (!spawn_tool(w.m, {"mtype", "-i", image, (path.empty() ? std::string("::") : fat_path(path)) + "/*"}, &env, &t))
    return false;
  std::vector<char> buf(65536);
  static const std::vector<char> zeros(65536, 0);
  std::set<size_t> want(wanted.begin(), wanted.end());
  uint64_t taken = 0;  // of the medium's size, by the files shown here
  Ran ran = Ran::kDone;
  for (size_t i = 0; ran == Ran::kDone && i < listing.size(); ++i) {
    if (listing[i].folder) continue;
    if (stopped(w.m)) {
      ran = Ran::kStopped;
      break;
    }
    int fd = -1;
    if (want.count(i)) {
      if (sizes[i] > w.left) {
        w.full = true;
        break;
      }
      fd = bfs::create_file_at(dir, listing[i].name.c_str(), 0, 0644);
      if (fd < 0 && errno != EEXIST) ++w.unwritten;
    }
    bool written = true;
    for (uint64_t done = 0; done < sizes[i];) {
      const size_t n =
          next_bytes(w.m, &t, &buf, static_cast<size_t>(std::min<uint64_t>(buf.size(), sizes[i] - done)), &ran);
      if (n == 0) {  // the output ended short, the tool failed, or the stop came
        if (ran == Ran::kDone) ran = Ran::kFailed;
        written = false;
        break;
      }
      if (fd >= 0 && written && std::memcmp(buf.data(), zeros.data(), n) != 0 &&
          ::pwrite(fd, buf.data(), n, static_cast<off_t>(done)) != static_cast<ssize_t>(n)) {
        ++w.unwritten;
        written = false;
      }
      done += n;
    }
    if (fd < 0) continue;
    written = written && ::ftruncate(fd, static_cast<off_t>(sizes[i])) == 0 && ::fchmod(fd, 0444) == 0;
    ::close(fd);
    if (!written) {
      bfs::remove_all_at(dir, listing[i].name.c_str());
      continue;
    }
    w.left -= sizes[i];
    taken += sizes[i];
    shown->push_back(i);
  }
  // Nothing more in the output than the sizes say.
  if (ran == Ran::kDone && !w.full) {
    Ran last = Ran::kDone;
    if (next_bytes(w.m, &t, &buf, buf.size(), &last) != 0 || last != Ran::kDone)
      ran = last == Ran::kStopped ? Ran::kStopped : Ran::kFailed;
  }
  const Ran ended = end_tool(&t, ran == Ran::kDone && !w.full ? Ran::kDone : Ran::kStopped);
  if (ran == Ran::kStopped) w.stop = true;
  if (w.stop || w.full || (ran == Ran::kDone && ended == Ran::kDone)) return true;
  for (size_t i : *shown) bfs::remove_all_at(dir, listing[i].name.c_str());
  shown->clear();
  w.left += taken;
  return false;
}

}  // namespace

int copy_fat_files(const MediumCopy& m, int into) {
  Walk w(m);
  Copies copies(w);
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
    const std::vector<Listed> listing = fat_listing(w, text, path);
    std::vector<uint64_t> sizes;
    const bool sized = fat_sizes(m, image, env, path, listing, &sizes);
    std::vector<size_t> files;  // the places of the files to show
    for (const Listed& e : checked(w, listing)) {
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
      files.push_back(e.at);
    }
    std::vector<size_t> shown;
    if (!w.stop && !files.empty() &&
        !(sized && fat_files_at_once(w, dir, image, env, path, listing, sizes, files, &shown))) {
      // One run of mcopy a file, each into a pipe.
      for (size_t i : files) {
        if (w.ended()) break;
        copies.start(dir, listing[i].name, {"mcopy", "-i", image, fat_path(path + "/" + listing[i].name), "-"}, &env);
      }
      copies.finish();
    }
    if (!path.empty()) ::fchmod(dir, 0555);  // shown read-only, once its entries are made
    ::close(dir);
  }
  copies.finish();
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
// an entry; the folder's own entries ("." and "..") are no entries of it.
std::vector<Listed> ntfs_listing(Walk& w, const std::string& text) {
  std::vector<Listed> out = listing_of(w, text, [](const std::string& line, Listed* e) {
    const size_t p = line.find_first_not_of(' ');
    const size_t digits = p == std::string::npos ? p : line.find_first_not_of("0123456789", p);
    if (digits == std::string::npos || digits == p || line[digits] != ' ') return false;
    e->record = std::strtoll(line.c_str() + p, nullptr, 10);
    e->name = line.substr(digits + 1);
    return true;
  });
  out.erase(std::remove_if(out.begin(), out.end(), [](const Listed& e) { return e.name == "." || e.name == ".."; }),
            out.end());
  for (size_t i = 0; i < out.size(); ++i) out[i].at = i;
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
  Walk w(medium);
  Copies copies(w);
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
      copies.start(dir, e.name, {"ntfscat", "-f", device, sub}, nullptr);
    }
    copies.finish();
    if (!f.path.empty()) ::fchmod(dir, 0555);  // shown read-only, once its entries are made
    ::close(dir);
  }
  copies.finish();
  if (staged >= 0) ::close(staged);
  return walk_end(w);
}

}  // namespace board
