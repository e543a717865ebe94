// The chip model alone, for its own tests and its blocks': the kernel's
// globals shared and its arena made, the machine powered on (on the manual
// clock where the fixture asks for it) and the chip created with the default
// configuration; the tear-down destroys the chip, drops the clock's
// listeners and goes back to the real clock.
#pragma once

#include <gtest/gtest.h>

#include "platform/chip/chip.h"
#include "platform/chip/models/chip_blocks.h"
#include "platform/clock/clock.h"
#include "platform/shared/shared.h"

namespace chipmodeltest {

class ChipModelTest : public ::testing::Test {
 protected:
  explicit ChipModelTest(bool manual_clock = false) : manual_clock_(manual_clock) {}
  void SetUp() override {
    ASSERT_EQ(hs::share_kernel_globals(), 0);
    ASSERT_EQ(hs::arena_init(16u << 20), 0);
    pc::power_on();
    if (manual_clock_) pc::use_manual();
    ASSERT_EQ(chip::create(chip::Config()), 0);
  }
  void TearDown() override {
    chip::destroy();
    pc::clear_listeners();
    pc::use_real();
  }

 private:
  bool manual_clock_;
};

}  // namespace chipmodeltest
