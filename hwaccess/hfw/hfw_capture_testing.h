// The capture-input libraries' tests: a host machine with hwaccess loaded on
// the manual clock, the CPU held, the firmware event log started, the
// libraries called as the kernel capture service will call them.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <vector>

#include "hwaccess/hkd/testing/event_tap.h"
#include "hwaccess/testing/test_machine.h"
#include "platform/chip/chip.h"
#include "platform/clock/clock.h"
#include "platform/kernel/hostkernel.h"

namespace hfwtest {

// The logged writes of one register (values read back), oldest first.
inline std::vector<uint32_t> logged(uint32_t offset) {
  std::vector<uint32_t> out;
  for (const auto& e : hkdtest::event_tap_register_writes(offset, offset)) out.push_back(e.value);
  return out;
}

class CaptureInputMachine : public ::testing::Test {
 protected:
  void SetUp() override {
    vyrtest::MachineOptions o;
    o.manual_clock = true;
    machine_ = std::make_unique<vyrtest::TestMachine>(o);
    ASSERT_TRUE(machine_->ok());
    cpu_ = std::make_unique<HkCpu>();
    hkdtest::event_tap_start();
  }
  void TearDown() override {
    cpu_.reset();
    machine_.reset();
  }

  static tag_HKD_DEVICE_INFO* dev() { return &vyr_dev.info; }
  static uint32_t reg(uint32_t offset) { return chip::reg_peek(offset); }
  static void poke(uint32_t offset, uint32_t value) { chip::reg_poke(offset, value); }
  std::unique_ptr<vyrtest::TestMachine> machine_;
  std::unique_ptr<HkCpu> cpu_;
};

}  // namespace hfwtest
