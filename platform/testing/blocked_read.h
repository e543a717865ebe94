// Whether a process, or any process forked beneath it, has a thread asleep in
// a read of a given file: a test's sign that a reader it feeds (a FIFO, a
// device node) waits for its next bytes, so that what it writes now is what
// the reader's next read takes.
#pragma once

#include <limits.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <system_error>
#include <vector>

namespace vyrtest {

inline std::string proc_file(const std::string& path) {
  std::ifstream f(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>());
}

// A thread of `pid` or of its descendants sleeping (state S) in read(2) on a
// descriptor whose target is `path`.
inline bool blocked_in_read(int pid, const std::string& path) {
  std::vector<int> processes{pid};
  for (size_t i = 0; i < processes.size(); ++i) {
    std::error_code ec;
    for (const auto& task :
         std::filesystem::directory_iterator("/proc/" + std::to_string(processes[i]) + "/task", ec)) {
      std::istringstream in(proc_file(task.path().string() + "/children"));
      for (int child = 0; in >> child;) processes.push_back(child);
    }
  }
  for (int process : processes) {
    std::error_code ec;
    for (const auto& task : std::filesystem::directory_iterator("/proc/" + std::to_string(process) + "/task", ec)) {
      const std::string stat = proc_file(task.path().string() + "/stat");
      const size_t name_end = stat.rfind(')');
      if (name_end == std::string::npos || name_end + 2 >= stat.size() || stat[name_end + 2] != 'S') continue;
      long call = -1;
      unsigned long fd = 0;
      if (std::sscanf(proc_file(task.path().string() + "/syscall").c_str(), "%ld 0x%lx", &call, &fd) != 2 ||
          call != SYS_read)
        continue;
      char link[PATH_MAX];
      const std::string fd_path = "/proc/" + std::to_string(process) + "/fd/" + std::to_string(fd);
      const ssize_t n = ::readlink(fd_path.c_str(), link, sizeof link - 1);
      if (n > 0 && std::string(link, static_cast<size_t>(n)) == path) return true;
    }
  }
  return false;
}

}  // namespace vyrtest
