/*
 * Brings a test host up in a fixed order (scratch root, board, clock, hook, module) and tears it
 * down in reverse. A failed root or board ends construction early with ok() false; kio() folds
 * errno into the result.
 */
#include "hwaccess/testing/test_machine.h"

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
  // Reached even when the module load failed, so callers check load_result() as well.
  ok_ = true;
}

TestMachine::~TestMachine() {
  // Powered off before the scratch directory its root lies in is released.
  board::power_off();
  scratch_.reset();
}

int kio(int fd, uint32_t cmd, const void* arg) { return kio(fd, cmd, reinterpret_cast<unsigned long>(arg)); }

int kio(int fd, uint32_t cmd, unsigned long value) {
  // Cleared so a stale errno can't turn a returned -1 into an error: -1 with errno 22 gives -22,
  // with errno 0 stays -1.
  errno = 0;
  int r = hd::ioctl(fd, cmd, value);
  return r == -1 && errno ? -errno : r;
}

}  // namespace vyrtest
