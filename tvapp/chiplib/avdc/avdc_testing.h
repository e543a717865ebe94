// Test support of the analogue decoder component: a host board with the
// chip open in this process, and everything the component does on its way
// out recorded in one ordered log: the decoder messages the kernel side
// receives (its parser replaced by a recording responder), the engine's
// host commands (the real engine runs them unless a test scripts a
// failure), the video-memory allocations and frees, the block-power and
// PLL requests; the capture unit's decoder link is recorded in the journal.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <vector>

#include "hwaccess/testing/test_machine.h"
#include "tvapp/chiplib/avdc/avdc_state.h"
#include "tvapp/chiplib/fw/chip_board_testing.h"
#include "tvapp/chiplib/os/os_testing.h"

namespace avdctest {

enum class Kind { Kernel, Host, Alloc, Free, Power, Pll };

struct Entry {
  Kind kind;
  uint32_t word;  // kernel: the message word; host: the command; power: 1 down / 0 up
  uint32_t
      p[20];  // kernel: payload; host: the frame's input words 1-4; alloc: size, offset; power: masks; pll: settings
  uint32_t module;    // host: the engine module
  int32_t result;     // host: what the engine answered
  const void* block;  // alloc / free: the CPU address
  uint32_t kernel_command() const { return word >> 5 & 0xFF; }
};

std::vector<Entry> log();
std::vector<Entry> of(Kind kind);
std::vector<Entry> host(uint32_t cmd);        // host commands with that code
std::vector<Entry> kernel(uint32_t command);  // kernel messages with that command
void clear();
// Every later host command with the code, after the first `after` of them,
// answers `result` without reaching the engine.
void fail_host(uint32_t cmd, uint32_t result, uint32_t after = 0);
void clear_failures();
// The kernel side's clock service of the component path: the last rate it
// was asked for (0 when none), as it answers the read request.
uint32_t kernel_sample_rate();
// True while a request of this process waits for the kernel side's reply.
bool reply_waiter_asleep();

class AvdcBoard : public chiptest::ChipBoard {
 protected:
  void SetUp() override;
  // Opens a name shared and checks the result.
  HWL_HANDLE open(uint32_t name, uint32_t* exists = nullptr);
  AvdcContext* shared() const { return Avdc_FrameContext(context_->frame); }
  AvdcProcessContext* process() const { return Avdc_ProcessData(context_); }
  static AvdcProcessInstance* pi(HWL_HANDLE h) { return static_cast<AvdcProcessInstance*>(h); }
  AvdcInstance* instance(HWL_HANDLE h) const { return &shared()->instance[pi(h)->HwInstance]; }

  // The chip's device word (revision << 16 | device id); 0: the set's main chip.
  uint32_t device_word_ = 0;
  ostest::ConsoleCapture console_;
};

}  // namespace avdctest
