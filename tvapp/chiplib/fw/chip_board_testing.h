// The chip library's tests' board: a host machine with `hwaccess` loaded (on
// the options a fixture gives; manual_clock() for the manual clock), the chip
// library's sleeps going to the sleeper the fixture gives (by default each
// ends at once), and chip 0 opened in this process (context_). The tear-down
// closes every context of the process, stops and forgets the core services
// and the OS layer, gives the sleeps back to the real clock and powers the
// machine off.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>

#include "hwaccess/testing/device_testing.h"
#include "hwaccess/testing/test_machine.h"
#include "tvapp/chiplib/core/vyrcore_init.h"
#include "tvapp/chiplib/fw/hwl_context.h"
#include "tvapp/chiplib/os/os_device.h"
#include "tvapp/chiplib/os/os_sync.h"
#include "tvapp/chiplib/os/os_testing.h"
#include "tvapp/chiplib/overlay/ovl_gr.h"

namespace chiptest {

inline void no_sleep(uint32_t) {}

// Every context of this process closed.
inline void close_contexts() {
  while (HwlProcessContextTable[0]) HwlClose(HwlProcessContextTable[0]);
}

// The chip library's part of a board of this process ended: every context
// closed, the graphics planes' unwaited lists forgotten, the core services
// and the OS layer stopped and forgotten, the sleeps back on the real clock,
// and the machine off.
inline void end_chip(std::unique_ptr<vyrtest::TestMachine>& machine) {
  close_contexts();
  Ovl_GrHostForget();
  VyrCore_Terminate();
  Os_Initialize(0);
  VyrCore_HostForgetCore();
  VyrCore_HostSetSleeper(nullptr);
  machine.reset();
}

class ChipBoard : public ::testing::Test {
 protected:
  using Sleeper = void (*)(uint32_t microseconds);

  static vyrtest::MachineOptions manual_clock() { return vyrtest::manual_clock(); }
  // The machine on; the chip not open yet.
  void power_on(const vyrtest::MachineOptions& o, Sleeper sleeper = no_sleep) {
    VyrCore_HostSetSleeper(sleeper);
    vyrtest::power_on(m_, o);
  }
  // Chip 0 opened in this process; a failed open shows what the chip
  // library printed on `console`.
  void open_chip(const ostest::ConsoleCapture* console = nullptr) {
    ASSERT_EQ(Hwl_Open(0, &context_), 0) << (console ? console->text() : std::string());
  }
  // Both: the board as most tests stand on it.
  void start_board(const vyrtest::MachineOptions& o, Sleeper sleeper = no_sleep,
                   const ostest::ConsoleCapture* console = nullptr) {
    power_on(o, sleeper);
    if (!m_ || !m_->ok() || m_->load_result() != 0) return;
    open_chip(console);
  }
  // The board ended (nothing when the machine is not on).
  void end_board() {
    if (!m_) return;
    context_ = nullptr;
    end_chip(m_);
  }
  void TearDown() override { end_board(); }

  std::unique_ptr<vyrtest::TestMachine> m_;
  HwlProcessContext* context_ = nullptr;
};

}  // namespace chiptest
