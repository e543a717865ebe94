// A test's code in a forked child process, and the wait for its end.
//
// The child goes on from the fork rather than exec'ing itself: it shares the
// parent's machine and what the parent set up for it (descriptors, the
// objects its body captures). It ends with _exit, never returning into the
// test runner, and is killed should the test process die. The fork passes
// the machine's fork gate (platform/shared/fork_gate.h), as every fork of the
// process does: the board's threads are at rest, so the child finds none of
// their locks held (the sanitizer's allocator's, which a child's first
// allocation takes).
//
// A child still running at its deadline is stopped, after the stacks of its
// threads went to standard error where the host allows it (gdb), so that a
// stuck child fails the test instead of hanging it. The deadline is the
// tests' wait bound (wait.h), or a longer `deadline_seconds` when a child's
// work is longer by nature.
#pragma once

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
#include <cstdint>
#include <cstdio>
#include <string>

#include "platform/testing/wait.h"

extern char** environ;

namespace vyrtest {

namespace child_detail {

inline uint64_t mono_ms() {
  timespec ts;
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return static_cast<uint64_t>(ts.tv_sec) * 1000u + static_cast<uint64_t>(ts.tv_nsec) / 1000000u;
}

// The stacks of every thread of a process, from gdb when the host has it.
inline void print_stacks(pid_t pid) {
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

}  // namespace child_detail

// Forks a child that runs `body` (an int() callable: the child's exit
// status) and answers its pid, or -1 when the fork failed.
template <typename F>
pid_t start_child(F&& body) {
  std::fflush(stdout);
  std::fflush(stderr);
  const pid_t parent = getpid();
  const pid_t pid = fork();
  if (pid == 0) {
    prctl(PR_SET_PDEATHSIG, SIGKILL);  // never outlives a test that dies
    if (getppid() != parent) _exit(126);
    _exit(body());
  }
  return pid;
}

// Waits for a child process: its wait status (as waitpid gives it), or -1
// when there is no such child or it did not end by the deadline (it is
// stopped then).
inline int wait_child_status(pid_t pid, int deadline_seconds = 0) {
  if (pid <= 0) return -1;
  if (deadline_seconds < wait_bound_seconds()) deadline_seconds = wait_bound_seconds();
  const uint64_t deadline = child_detail::mono_ms() + static_cast<uint64_t>(deadline_seconds) * 1000u;
#ifdef SYS_pidfd_open
  const int pidfd = static_cast<int>(syscall(SYS_pidfd_open, pid, 0));
#else
  const int pidfd = -1;
#endif
  int status = 0;
  int result = -2;
  while (result == -2) {
    const pid_t r = waitpid(pid, &status, WNOHANG);
    if (r == pid) {
      result = status;
    } else if (r < 0 && errno != EINTR) {
      result = -1;
    } else if (child_detail::mono_ms() >= deadline) {
      std::fprintf(stderr, "vyrtest: child %d still runs after %d s; its stacks:\n", static_cast<int>(pid),
                   deadline_seconds);
      child_detail::print_stacks(pid);
      kill(pid, SIGKILL);
      while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
      }
      result = -1;
    } else if (pidfd >= 0) {
      pollfd p = {pidfd, POLLIN, 0};
      const uint64_t left = deadline - child_detail::mono_ms();
      poll(&p, 1, static_cast<int>(left < 1000 ? left + 1 : 1000));
    } else {
      timespec ts{0, 1000 * 1000};  // no process descriptors on this host: look again
      nanosleep(&ts, nullptr);
    }
  }
  if (pidfd >= 0) close(pidfd);
  return result;
}

// Waits for a child process: its exit status, or -1 when it did not end by
// itself or by the deadline.
inline int wait_child(pid_t pid, int deadline_seconds = 0) {
  const int status = wait_child_status(pid, deadline_seconds);
  return status >= 0 && WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// Runs `body` in a child and answers its exit status, or -1 when it did not
// end by itself.
template <typename F>
int run_in_child(F&& body, int deadline_seconds = 0) {
  return wait_child(start_child(body), deadline_seconds);
}
inline int run_in_child(int (*child)(void* ctx), void* ctx, int deadline_seconds = 0) {
  return run_in_child([child, ctx] { return child(ctx); }, deadline_seconds);
}

// Runs `body` in a child and answers its wait status (a test of a child that
// a signal ends), or -1 when it did not end by the deadline.
template <typename F>
int run_in_child_status(F&& body, int deadline_seconds = 0) {
  return wait_child_status(start_child(body), deadline_seconds);
}

}  // namespace vyrtest
