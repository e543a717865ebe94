// The core services on the kernel's atomic register access: the board
// straps, the chip revision index, the microsecond delay and STC 1's
// increment.
#include "tvapp/chiplib/core/vyrcore_atomic.h"

#include <gtest/gtest.h>

#include <cstdint>

#include "hwaccess/testing/test_machine.h"
#include "platform/chip/chip.h"
#include "tvapp/chiplib/core/vyrcore_clock.h"
#include "tvapp/chiplib/os/os_sync.h"
#include "tvapp/chiplib/os/os_testing.h"

namespace {

using CoreAtomic = ostest::MachineTest;

// Both ends are included: bits(v, 2, 4) shifts by 2 and masks with 7. The width must stay below
// 32, or the shift is undefined.
uint32_t bits(uint32_t v, int lo, int hi) { return (v >> lo) & ((1u << (hi - lo + 1)) - 1); }

TEST_F(CoreAtomic, BoardStrapFields) {
  boot();
  struct Case {
    uint32_t straps, variant, option;
  } cases[] = {
      {0, 0, 0},
      {3u << 9, 0, 0},  // below 4
      {4u << 9, 4, 0},
      {7u << 9 | 2u << 5, 0, 2},  // 7 is no variant
      {8u << 9 | 1u << 5, 8, 1},
      {0xFFFFFFFFu, 15, 3},  // the fields only
      {~(0xFu << 9) | 5u << 9, 5, 3},
  };
  // The last two rows also set the bits around the fields, so a mask that is too wide would show
  // in the result.
  for (const Case& k : cases) {
    SCOPED_TRACE(testing::Message() << std::hex << k.straps);
    chip::reg_poke(kOsStrapReg, k.straps);
    EXPECT_EQ(VyrCore_GetBoardVariant(), k.variant);
    EXPECT_EQ(VyrCore_GetBoardOption(), k.option);
  }
  EXPECT_EQ(VyrCore_GetChipRevisionIndex(), -1) << "the core services are not started";
}

uint32_t g_sleep_us = 0;
void count_sleep(uint32_t us) { g_sleep_us += us; }

TEST_F(CoreAtomic, MicrosecondDelaySleepsWholeMilliseconds) {
  ASSERT_LE(VyrCore_GetTicksPerSecond(), 1000u);
  VyrCore_HostSetSleeper(count_sleep);
  // Delays round up to whole milliseconds: 1001 gives (1001 + 999) / 1000 = 2, so 2000
  // microseconds reach the sleeper. The ASSERT above makes sure the sleeping branch is taken, not
  // the busy wait.
  struct Case {
    uint32_t us, slept;
  } cases[] = {{0, 0}, {1, 1000}, {999, 1000}, {1000, 1000}, {1001, 2000}, {2500000, 2500000}};
  for (const Case& k : cases) {
    g_sleep_us = 0;
    EXPECT_EQ(VyrCore_DelayUs(k.us), 0);
    EXPECT_EQ(g_sleep_us, k.slept) << k.us;
  }
  VyrCore_HostSetSleeper(nullptr);
}

// Writes of the PCR configuration register, in order.
uint32_t g_pcr_writes[16];
int g_pcr_count = 0;
// This stands in for the register's plain write, so it must store the merged value itself: the
// next masked write builds on it.
void record_pcr(void*, uint32_t, uint32_t* stored, uint32_t value, uint32_t mask) {
  *stored = chip::merge(*stored, value, mask);
  if (g_pcr_count < 16) g_pcr_writes[g_pcr_count++] = *stored;
}

TEST_F(CoreAtomic, StcIncrementFollowsTheXclk) {
  boot();
  const uint32_t xclk = VyrCore_GetXClk();
  ASSERT_GT(xclk, 27000000u) << "an XCLK above 27 MHz: the advance is a fraction of a count";
  // Each field starts at a value the call has to change: enables 3, clock type 1, bit 14 set. The
  // register goes from 0x80004067 to 0x8000003B, with bits 31, 1 and 0 kept.
  chip::reg_poke(kOsPcrConfig1Reg, 0x80004003u | 3u << 5 | 1u << 2);
  chip::reg_poke(kOsStcIncrement1Reg, 0xDEADBEEF);
  g_pcr_count = 0;
  ASSERT_GE(chip::set_behaviour(chip::kRegWindowPhys + kOsPcrConfig1Reg, nullptr, record_pcr, nullptr), 0);
  EXPECT_EQ(VyrCore_ProgramStcIncrement(), 0);
  chip::clear_behaviour(chip::kRegWindowPhys + kOsPcrConfig1Reg);
  const uint32_t expected = static_cast<uint32_t>(27000000.0 / xclk * 67108864.0);
  EXPECT_EQ(chip::reg_peek(kOsStcIncrement1Reg), expected);
  EXPECT_NE(expected, 0u);
  // Five of the request's six operations go to this register; the other writes the increment.
  ASSERT_EQ(g_pcr_count, 5);
  EXPECT_EQ(g_pcr_writes[0] & 0x80u, 0x80u) << "bit 7 pulsed";
  EXPECT_EQ(g_pcr_writes[1] & 0x80u, 0u);
  EXPECT_EQ(bits(g_pcr_writes[2], 2, 4), 6u) << "clock type";
  EXPECT_EQ(bits(g_pcr_writes[3], 5, 6), 1u) << "enables";
  EXPECT_EQ(g_pcr_writes[4], 0x80000003u | 1u << 5 | 6u << 2) << "bit 14 cleared, the rest kept";
}

TEST_F(CoreAtomic, StcIncrementNeedsTheXclk) {
  vyrtest::MachineOptions o;
  o.load_hwaccess = false;
  boot(o);
  // With the kernel module not loaded the request fails. The STC call reports that as 2, but a
  // failed strap read gives variant 0, the same answer as straps below 4.
  EXPECT_EQ(VyrCore_ProgramStcIncrement(), 2);
  EXPECT_EQ(VyrCore_GetBoardVariant(), 0u);
}

}  // namespace
