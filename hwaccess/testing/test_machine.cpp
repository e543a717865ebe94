#include "hwaccess/testing/test_machine.h"

#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <filesystem>

#include "hwaccess/lld/lld_device.h"
#include "platform/board/board.h"
#include "platform/clock/clock.h"
#include "platform/devnode/devnode.h"

namespace vyrtest {

TestMachine::TestMachine(const MachineOptions& opt) {
  char tmpl[] = "/tmp/vyr-board-XXXXXX";
  char* dir = mkdtemp(tmpl);
  if (!dir) return;
  root_ = dir;
  board::Options bo;
  bo.root = root_.c_str();
  bo.chip = opt.chip;
  bo.kernel_log_echo = opt.echo_kernel_log;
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
  if (!root_.empty()) {
    std::error_code ec;
    std::filesystem::remove_all(root_, ec);
  }
}

int kio(int fd, uint32_t cmd, const void* arg) { return kio(fd, cmd, reinterpret_cast<unsigned long>(arg)); }

int kio(int fd, uint32_t cmd, unsigned long value) {
  errno = 0;
  int r = hd::ioctl(fd, cmd, value);
  return r == -1 && errno ? -errno : r;
}

int run_in_child(int (*child)(void* ctx), void* ctx) {
  std::fflush(stdout);
  std::fflush(stderr);
  pid_t pid = fork();
  if (pid < 0) return -1;
  if (pid == 0) _exit(child(ctx));
  int status = 0;
  if (waitpid(pid, &status, 0) != pid) return -1;
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

}  // namespace vyrtest
