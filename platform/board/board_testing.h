// A powered board for the board layer's tests: a temporary board root, the
// chip model and the host kernel without modules, and every board device.
#pragma once

#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>

#include <gtest/gtest.h>

#include "platform/board/board.h"
#include "platform/clock/clock.h"

namespace boardtest {

class Board : public ::testing::Test {
 protected:
  void SetUp() override {
    char tmpl[] = "/tmp/vyr-board-XXXXXX";
    root_ = mkdtemp(tmpl);
    ASSERT_EQ(power_on(), 0);
  }
  void TearDown() override {
    board::power_off();
    std::filesystem::remove_all(root_);
  }
  int power_on() {
    board::Options o;
    o.root = root_.c_str();
    o.kernel_log_echo = false;
    o.devices = devices_;
    return board::power_on(o);
  }
  std::string host(const std::string& target) const { return root_ + target; }

  std::string root_;
  board::DeviceOptions devices_;
};

// Waits in real time (bounded) until `done` holds; the bound only keeps a
// broken implementation from hanging the test.
template <typename F>
bool eventually(F done, int timeout_ms = 5000) {
  auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms);
  while (!done()) {
    if (std::chrono::steady_clock::now() > end) return false;
    std::this_thread::sleep_for(std::chrono::microseconds(200));
  }
  return true;
}

// Runs `child` in a forked process (which ends itself after 20 s at the
// latest) and answers its wait status.
template <typename F>
int in_child(F child) {
  std::fflush(stdout);
  std::fflush(stderr);
  pid_t pid = fork();
  if (pid == 0) {
    alarm(20);
    _exit(child());
  }
  int status = 0;
  if (pid < 0 || waitpid(pid, &status, 0) != pid) return -1;
  return status;
}

}  // namespace boardtest
