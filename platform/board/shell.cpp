/*
 * Carries out a tiny set of shell commands inside the process, against the board root, without
 * starting a shell. The command line is split into words, and the first word picks the action or a
 * "not found" status. For a link, both paths are first normalised against the root, then the
 * target is rewritten relative to the link's folder. The working folder is held by the file layer,
 * not here.
 */
#include "platform/board/shell.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "platform/fs/boardfs.h"
#include "platform/fs/workdir.h"

namespace board {
namespace {

constexpr int kFailed = 1 << 8;
constexpr int kUnknown = 127 << 8;

std::string cwd() {
  char buf[PATH_MAX];
  return bfs::getcwd(buf, sizeof buf) ? std::string(buf) : std::string("/");
}

std::vector<std::string> words(const char* command) {
  std::vector<std::string> out;
  const std::string here = cwd();
  std::string w;
  auto flush = [&] {
    if (w.empty()) return;
    // Expanded after the split, so a working folder with a space in its name stays within one
    // word.
    for (size_t at; (at = w.find("`pwd`")) != std::string::npos;) w.replace(at, 5, here);
    out.push_back(w);
    w.clear();
  };
  for (const char* p = command; *p; ++p) {
    if (*p == ' ' || *p == '\t' || *p == '\n') {
      flush();
    } else {
      w += *p;
    }
  }
  flush();
  return out;
}

// A target path made absolute and normalised ("" when it leaves the root).
std::string normalised(const std::string& target) {
  char host[PATH_MAX];
  if (bfs::resolve(target.c_str(), host, sizeof host) != 0) return "";
  // Cuts the root's own prefix off the host path; the root itself leaves nothing and becomes "/".
  std::string t = host + std::strlen(bfs::root());
  return t.empty() ? "/" : t;
}

std::vector<std::string> parts(const std::string& path) {
  std::vector<std::string> out;
  size_t i = 0;
  while (i < path.size()) {
    size_t j = path.find('/', i);
    if (j == std::string::npos) j = path.size();
    // Empty pieces are skipped, so "/" gives an empty list.
    if (j > i) out.push_back(path.substr(i, j - i));
    i = j + 1;
  }
  return out;
}

// The contents of a link at `link` that reaches `target` from the link's
// folder (both normalised).
std::string relative(const std::string& target, const std::string& link) {
  std::vector<std::string> from = parts(link);
  // Needs at least one part: ln_s refuses "/" as the link before it calls this.
  from.pop_back();  // the link's folder
  std::vector<std::string> to = parts(target);
  size_t common = 0;
  while (common < from.size() && common < to.size() && from[common] == to[common]) ++common;
  std::string out;
  // One ".." for each folder below the shared part: target /usr/local/a and link /usr/bin/b share
  // "usr", giving "../local/a".
  for (size_t i = common; i < from.size(); ++i) out += out.empty() ? ".." : "/..";
  for (size_t i = common; i < to.size(); ++i) out += (out.empty() ? "" : "/") + to[i];
  // Nothing is left when the target is the link's own folder, as with /a for link /a/b.
  return out.empty() ? "." : out;
}

int fail(const char* format, const std::string& a, const char* reason) {
  std::fprintf(stderr, format, a.c_str(), reason);
  return kFailed;
}

int ln_s(const std::string& from, const std::string& to) {
  std::string target = normalised(from);
  std::string link = normalised(to);
  if (target.empty() || link.empty() || link == "/") {
    return fail("ln: failed to create symbolic link '%s': %s\n", to, "Permission denied");
  }
  struct stat st;
  char host[PATH_MAX];
  if (bfs::resolve(link.c_str(), host, sizeof host) == 0 && ::stat(host, &st) == 0 && S_ISDIR(st.st_mode)) {
    std::vector<std::string> t = parts(target);
    // An existing folder as TO takes the link inside it, named after the target's last part; "/"
    // has none, hence "root".
    link += '/';
    link += t.empty() ? std::string("root") : t.back();
  }
  if (bfs::resolve(link.c_str(), host, sizeof host) != 0) {
    return fail("ln: failed to create symbolic link '%s': %s\n", to, "Permission denied");
  }
  if (bfs::symlink(relative(target, link).c_str(), link.c_str()) != 0) {
    return fail("ln: failed to create symbolic link '%s': %s\n", to, std::strerror(errno));
  }
  return 0;
}

}  // namespace

int system(const char* command) {
  if (!command) {
    errno = EINVAL;
    return -1;
  }
  std::vector<std::string> w = words(command);
  if (w.empty()) return 0;
  if (w[0] == "pwd" && w.size() == 1) {
    std::printf("%s\n", cwd().c_str());
    // Flushed now, as a real child's output would be out before system() returned.
    std::fflush(stdout);
    return 0;
  }
  if (w[0] == "ln" && w.size() == 4 && w[1] == "-s") return ln_s(w[2], w[3]);
  if (w[0] == "ln") {
    std::fprintf(stderr, "ln: only \"ln -s FROM TO\" is known on this board\n");
    return kFailed;
  }
  std::fprintf(stderr, "sh: %s: not found\n", w[0].c_str());
  return kUnknown;
}

int chdir(const char* target_path) { return bfs::chdir(target_path); }

char* getcwd(char* buf, size_t size) { return bfs::getcwd(buf, size); }

}  // namespace board
