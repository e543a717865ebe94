#include "hwaccess/testing/test_machine.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/prctl.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "hwaccess/hkd/module/hkd_module.h"
#include "platform/board/board.h"
#include "platform/clock/clock.h"
#include "platform/devnode/devnode.h"
#include "platform/kernel/hostkernel.h"
#include "platform/testing/wait.h"

extern char** environ;

namespace vyrtest {

TestMachine::TestMachine(const MachineOptions& opt) : scratch_(std::make_unique<board::ScratchRoot>("vyr-board")) {
  if (!scratch_->ok()) return;
  root_ = scratch_->path();
  board::Options bo;
  bo.root = root_.c_str();
  bo.chip = opt.chip;
  bo.kernel_log_echo = opt.echo_kernel_log;
  bo.tspf_microcode = opt.tspf_microcode;
  static const hk_module* const modules[] = {hwaccess_host_module()};
  bo.modules = modules;
  bo.module_count = 1;
  if (board::power_on(bo) != 0) return;
  hk_log_clear();
  if (opt.manual_clock) pc::use_manual();
  if (opt.before_load) opt.before_load();
  if (opt.load_hwaccess) {
    load_result_ = board::load_module_file("/KOVA/hwaccess.ko", opt.hwaccess_params);
    if (load_result_ != 0) load_result_ = -errno;
  }
  ok_ = true;
}

TestMachine::~TestMachine() {
  board::power_off();
  scratch_.reset();
}

int kio(int fd, uint32_t cmd, const void* arg) { return kio(fd, cmd, reinterpret_cast<unsigned long>(arg)); }

int kio(int fd, uint32_t cmd, unsigned long value) {
  errno = 0;
  int r = hd::ioctl(fd, cmd, value);
  return r == -1 && errno ? -errno : r;
}

namespace {

uint64_t mono_ms() {
  timespec ts;
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return static_cast<uint64_t>(ts.tv_sec) * 1000u + static_cast<uint64_t>(ts.tv_nsec) / 1000000u;
}

// The stacks of every thread of a process, from gdb when the host has it.
void print_stacks(pid_t pid) {
  std::string p = std::to_string(pid);
  const char* argv[] = {
      "timeout", "-k", "5", "60", "gdb", "-q", "-nx", "-batch", "-p", p.c_str(), "-ex", "thread apply all bt", nullptr};
  posix_spawn_file_actions_t fa;
  posix_spawn_file_actions_init(&fa);
  posix_spawn_file_actions_adddup2(&fa, 2, 1);
  posix_spawn_file_actions_addopen(&fa, 0, "/dev/null", O_RDONLY, 0);
  pid_t gdb = 0;
  int r = posix_spawnp(&gdb, "timeout", &fa, nullptr, const_cast<char* const*>(argv), environ);
  posix_spawn_file_actions_destroy(&fa);
  if (r != 0) {
    std::fprintf(stderr, "vyrtest: no stacks (cannot start gdb: %d)\n", r);
    return;
  }
  int status = 0;
  while (waitpid(gdb, &status, 0) < 0 && errno == EINTR) {
  }
}

}  // namespace

int wait_child(pid_t pid, int deadline_seconds) {
  if (deadline_seconds < vyrtest::wait_bound_seconds()) deadline_seconds = vyrtest::wait_bound_seconds();
  uint64_t deadline = mono_ms() + static_cast<uint64_t>(deadline_seconds) * 1000u;
#ifdef SYS_pidfd_open
  int pidfd = static_cast<int>(syscall(SYS_pidfd_open, pid, 0));
#else
  int pidfd = -1;
#endif
  int status = 0;
  int result = -2;
  while (result == -2) {
    pid_t r = waitpid(pid, &status, WNOHANG);
    if (r == pid) {
      result = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    } else if (r < 0 && errno != EINTR) {
      result = -1;
    } else if (mono_ms() >= deadline) {
      std::fprintf(stderr, "vyrtest: child %d still runs after %d s; its stacks:\n", static_cast<int>(pid),
                   deadline_seconds);
      print_stacks(pid);
      kill(pid, SIGKILL);
      while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
      }
      result = -1;
    } else if (pidfd >= 0) {
      pollfd p = {pidfd, POLLIN, 0};
      uint64_t left = deadline - mono_ms();
      poll(&p, 1, static_cast<int>(left < 1000 ? left + 1 : 1000));
    } else {
      timespec ts{0, 1000 * 1000};  // no process descriptors on this host: look again
      nanosleep(&ts, nullptr);
    }
  }
  if (pidfd >= 0) close(pidfd);
  return result;
}

int run_in_child(int (*child)(void* ctx), void* ctx, int deadline_seconds) {
  std::fflush(stdout);
  std::fflush(stderr);
  pid_t parent = getpid();
  pid_t pid = fork();
  if (pid < 0) return -1;
  if (pid == 0) {
    prctl(PR_SET_PDEATHSIG, SIGKILL);  // never outlives a test that dies
    if (getppid() != parent) _exit(126);
    _exit(child(ctx));
  }
  return wait_child(pid, deadline_seconds);
}

}  // namespace vyrtest
