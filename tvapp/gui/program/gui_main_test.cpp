// The program's entry in forked children: with "/dev/nfs" on the kernel's
// command line the program runs in the first process; with any other line,
// or none, in a forked child while the first process only sleeps; when the
// fork fails, in the first process.
#include <linux/audit.h>
#include <linux/filter.h>
#include <linux/seccomp.h>
#include <sys/prctl.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "hwaccess/testing/test_machine.h"
#include "platform/fs/boardfs.h"
#include "platform/testing/standin.h"
#include "tvapp/chiplib/os/os_sync.h"
#include "tvapp/gui/program/gui_thread.h"

namespace {

// What each process did, as lines "<what> <pid>" on a pipe.
int g_report = -1;

// Makes every later process creation of the calling process fail with
// EAGAIN, as on a set out of processes or memory (a seccomp filter).
bool forks_fail() {
  constexpr uint32_t kArch = sizeof(void*) == 4 ? AUDIT_ARCH_I386 : AUDIT_ARCH_X86_64;
  const uint32_t fails = SECCOMP_RET_ERRNO | EAGAIN;
  sock_filter program[] = {
      BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, arch)),
      BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, kArch, 1, 0),
      BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW),
      BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, nr)),
      BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, SYS_clone, 4, 0),
      BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, SYS_clone3, 3, 0),
      BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, SYS_fork, 2, 0),
      BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, SYS_vfork, 1, 0),
      BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW),
      BPF_STMT(BPF_RET | BPF_K, fails),
  };
  const sock_fprog filter = {static_cast<unsigned short>(std::size(program)), program};
  return ::prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) == 0 && ::prctl(PR_SET_SECCOMP, SECCOMP_MODE_FILTER, &filter) == 0;
}

void report(const char* what) {
  const std::string line = std::string(what) + " " + std::to_string(getpid()) + "\n";
  if (::write(g_report, line.data(), line.size()) < 0) _exit(3);
}

}  // namespace

// The application main of this test: it says where it runs.
VYR_STANDIN(int, app_main, ()) {
  report("app_main");
  return 0;
}
// The first sleep of a process ends it: the entry never returns.
VYR_STANDIN(int, VyrCore_Sleep, (uint32_t milliseconds)) {
  report(milliseconds == 10000 ? "sleep" : "other-sleep");
  _exit(0);
}

namespace {

class Entry : public ::testing::Test {
 protected:
  void SetUp() override {
    char name[] = "/tmp/vyr-gui-entry-XXXXXX";
    root_ = mkdtemp(name);
    std::filesystem::create_directories(root_ + "/sys/KOVA");
    ASSERT_EQ(bfs::set_root(root_.c_str()), 0);
  }
  void TearDown() override { std::filesystem::remove_all(root_); }
  void cmdline(const std::string& text) const { std::ofstream(root_ + "/sys/KOVA/cmdline") << text << "\n"; }

  // Runs the entry in a child of its own; answers the lines the processes
  // reported, each pid named by its role ("first", "child").
  std::vector<std::string> run(bool no_fork = false) {
    int fds[2];
    EXPECT_EQ(::pipe(fds), 0);
    const pid_t first = ::fork();
    if (first == 0) {
      ::close(fds[0]);
      g_report = fds[1];
      if (no_fork && !forks_fail()) report("no-filter");
      char* argv[] = {const_cast<char*>("tvapp"), nullptr};
      gui_program_main(1, argv, nullptr);
    }
    ::close(fds[1]);
    std::string text;
    char buffer[256];
    for (ssize_t n; (n = ::read(fds[0], buffer, sizeof buffer)) > 0;) text.append(buffer, static_cast<size_t>(n));
    ::close(fds[0]);
    EXPECT_EQ(vyrtest::wait_child(first), 0);
    std::vector<std::string> lines;
    size_t at = 0;
    for (size_t end; (end = text.find('\n', at)) != std::string::npos; at = end + 1) {
      std::string line = text.substr(at, end - at);
      const size_t space = line.find(' ');
      const pid_t pid = static_cast<pid_t>(std::atoi(line.c_str() + space + 1));
      lines.push_back(line.substr(0, space) + (pid == first ? " first" : " child"));
    }
    return lines;
  }
  std::string root_;
};

TEST_F(Entry, ARootOnNfsRunsTheProgramInTheFirstProcess) {
  cmdline("root=/dev/nfs nfsroot=10.0.0.1:/srv/tv console=ttyS0,115200");
  EXPECT_EQ(run(), (std::vector<std::string>{"app_main first", "sleep first"}));
}

TEST_F(Entry, AnyOtherCommandLineOrNoneForksAndTheFirstProcessOnlySleeps) {
  const std::vector<std::string> lines_of[] = {{"root=/dev/mtdblock2 rootfstype=cramfs console=ttyS0,115200"},
                                               {""},
                                               // "/dev/nfs" beyond the 31 bytes read
                                               {"console=ttyS0,115200 quiet root=/dev/nfs"}};
  for (const auto& lines : lines_of) {
    SCOPED_TRACE(lines[0]);
    cmdline(lines[0]);
    std::vector<std::string> got = run();
    std::sort(got.begin(), got.end());
    EXPECT_EQ(got, (std::vector<std::string>{"app_main child", "sleep child", "sleep first"}));
  }
  std::filesystem::remove(root_ + "/sys/KOVA/cmdline");
  std::vector<std::string> got = run();
  std::sort(got.begin(), got.end());
  EXPECT_EQ(got, (std::vector<std::string>{"app_main child", "sleep child", "sleep first"})) << "no command line";
}

TEST_F(Entry, WhenTheForkFailsTheProgramRunsInTheFirstProcess) {
  cmdline("root=/dev/mtdblock2 rootfstype=cramfs console=ttyS0,115200");
  EXPECT_EQ(run(true), (std::vector<std::string>{"app_main first", "sleep first"}));
}

}  // namespace
