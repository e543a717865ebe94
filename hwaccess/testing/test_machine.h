// A host machine for tests: a temporary board root, the chip model, the host
// kernel and `hwaccess` loaded, all torn down again at the end of the scope.
// Tests that fork do so while a TestMachine is up; children open the device
// of the module their parent loaded. The board root goes even when the test
// process dies (see board::ScratchRoot).
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "platform/board/board_keeper.h"
#include "platform/chip/chip.h"
#include "platform/testing/child.h"

namespace vyrtest {

struct MachineOptions {
  chip::Config chip;
  const char* hwaccess_params = "";  // e.g. "debug=7"
  bool load_hwaccess = true;
  bool manual_clock = false;
  bool echo_kernel_log = false;
  // Called after power-on and before hwaccess loads (to reshape the bus...).
  void (*before_load)() = nullptr;
  // Installed as the board's /usr/local/microcode/mpeg2.mce (board.h).
  const char* tspf_microcode = nullptr;
};

class TestMachine {
 public:
  explicit TestMachine(const MachineOptions& opt = MachineOptions());
  ~TestMachine();
  TestMachine(const TestMachine&) = delete;
  TestMachine& operator=(const TestMachine&) = delete;

  bool ok() const { return ok_; }
  int load_result() const { return load_result_; }
  const std::string& root() const { return root_; }

 private:
  std::unique_ptr<board::ScratchRoot> scratch_;
  bool ok_ = false;
  int load_result_ = 0;
  std::string root_;
};

// An ioctl on the device node answering the kernel's result: the value, or
// -errno for an error (the call's -1).
int kio(int fd, uint32_t cmd, const void* arg);
int kio(int fd, uint32_t cmd, unsigned long value);

}  // namespace vyrtest
