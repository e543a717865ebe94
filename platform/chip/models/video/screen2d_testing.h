// Test support of the 2D engine's and the screen's models: the chip model
// alone, with helpers that address its memory by physical address.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>

#include "platform/chip/chip.h"
#include "platform/chip/models/chip_blocks.h"
#include "platform/clock/clock.h"
#include "platform/shared/shared.h"

namespace screen2dtest {

class ChipOnly : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(hs::share_kernel_globals(), 0);
    ASSERT_EQ(hs::arena_init(16u << 20), 0);
    pc::power_on();
    ASSERT_EQ(chip::create(chip::Config()), 0);
  }
  void TearDown() override { chip::destroy(); }

  static uint32_t* words(uint32_t phys, uint32_t count) {
    return reinterpret_cast<uint32_t*>(chip::kernel_view(phys, count * 4));
  }
  static uint32_t word(uint32_t phys) {
    uint32_t v = 0;
    std::memcpy(&v, chip::kernel_view(phys, 4), 4);
    return v;
  }
  static void set_word(uint32_t phys, uint32_t v) { std::memcpy(chip::kernel_view(phys, 4), &v, 4); }
};

}  // namespace screen2dtest
