// A virtual X display for the tests of a window, and the environment
// variable that points a program at it.
#pragma once

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <string>

#include "platform/testing/wait.h"

namespace vyrtest {

// An environment variable set (or unset, for a null value) while the guard lives.
class ScopedEnv {
 public:
  ScopedEnv(const char* name, const char* value) : name_(name) {
    if (const char* old = std::getenv(name)) {
      had_ = true;
      old_ = old;
    }
    if (value) {
      setenv(name, value, 1);
    } else {
      unsetenv(name);
    }
  }
  ~ScopedEnv() {
    if (had_) {
      setenv(name_.c_str(), old_.c_str(), 1);
    } else {
      unsetenv(name_.c_str());
    }
  }
  ScopedEnv(const ScopedEnv&) = delete;
  ScopedEnv& operator=(const ScopedEnv&) = delete;

 private:
  std::string name_, old_;
  bool had_ = false;
};

// A virtual X display of its own (Xvfb, 1920 x 1080 at 24 bits): the server
// picks a free display number and writes it on a pipe once it takes clients.
class VirtualDisplay {
 public:
  explicit VirtualDisplay(const std::string& log) {
    int p[2];
    if (pipe(p) != 0) return;
    pid_ = fork();
    if (pid_ == 0) {
      ::close(p[0]);
      const int in = ::open("/dev/null", O_RDONLY);
      const int out = ::open(log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
      dup2(in, 0);
      dup2(out, 1);
      dup2(out, 2);
      const std::string fd = std::to_string(p[1]);
      execlp("Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-screen", "0", "1920x1080x24", "-nolisten", "tcp",
             static_cast<char*>(nullptr));
      _exit(127);
    }
    ::close(p[1]);
    std::string number;
    bool ended = false;
    vyrtest::wait_until(
        [&] {
          pollfd w{p[0], POLLIN, 0};
          if (pid_ <= 0 || poll(&w, 1, 100) != 1) return pid_ <= 0;
          char c[16];
          const ssize_t n = ::read(p[0], c, sizeof c);
          if (n <= 0) ended = true;
          if (n > 0) number.append(c, static_cast<size_t>(n));
          return ended || number.find('\n') != std::string::npos;
        },
        "the virtual display's number");
    ::close(p[0]);
    if (number.find('\n') != std::string::npos) name_ = ":" + number.substr(0, number.find('\n'));
  }
  ~VirtualDisplay() {
    if (pid_ > 0) {
      kill(pid_, SIGTERM);
      waitpid(pid_, nullptr, 0);
    }
  }
  VirtualDisplay(const VirtualDisplay&) = delete;
  VirtualDisplay& operator=(const VirtualDisplay&) = delete;
  // ":N", or empty when the server did not start.
  const std::string& name() const { return name_; }

 private:
  pid_t pid_ = -1;
  std::string name_;
};

}  // namespace vyrtest
