// The firmware's tests' fixture: a host machine with `hwaccess` loaded on the
// manual clock, the test holding the CPU as kernel code does, the
// firmware's print lines going to the trace tap (trace_tap_testing.h) and
// the journal of steps cleared; the tear-down lets the CPU go and powers
// the machine off.
#pragma once

#include <gtest/gtest.h>

#include <memory>

#include "hwaccess/hkd/testing/trace_tap_testing.h"
#include "hwaccess/testing/device_testing.h"
#include "hwaccess/testing/test_machine.h"
#include "platform/kernel/hostkernel.h"
#include "platform/steps/step_journal.h"

namespace hkdtest {

class KernelBoard : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_NO_FATAL_FAILURE(vyrtest::power_on(machine_, vyrtest::manual_clock()));
    cpu_ = std::make_unique<HkCpu>();
    tap_start();
    steps::clear();
  }
  void TearDown() override {
    cpu_.reset();
    machine_.reset();
  }
  tag_HKD_DEVICE_INFO* info() { return &vyr_dev.info; }

  std::unique_ptr<vyrtest::TestMachine> machine_;
  std::unique_ptr<HkCpu> cpu_;
};

}  // namespace hkdtest
