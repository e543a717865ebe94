// Clock frequencies and PLL register access of the driver.
#include <gtest/gtest.h>

#include "hwaccess/hfw/pll/hfw_pll.h"
#include "hwaccess/lld/clock/lld_clock.h"
#include "hwaccess/lld/lld_device.h"
#include "hwaccess/testing/test_machine.h"
#include "platform/chip/models/system/pll_model.h"

namespace {

class Clocks : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(m_.ok()); }
  tag_HKD_DEVICE_INFO* info() { return &vyr_dev.info; }
  // A failed ASSERT leaves only this helper: the test is marked as failed but runs on with the old
  // setting.
  void mux(uint32_t id, uint32_t v) { ASSERT_EQ(HfwPll_setClockMux(info(), id, v), HFW_PLL_OK); }
  vyrtest::TestMachine m_;
};

TEST_F(Clocks, PllRegisterAccessThroughTheIndexRegister) {
  EXPECT_EQ(chip::pll::peek(126), 15u) << "written at module load";
  EXPECT_EQ(lld_pllr(info(), 126), 15u);
  // Fills the upper 24 bits with a known value; writing index 200 (0xC8) may then change only the
  // low byte.
  chip::reg_poke(0x8, 0xABCDEF00u);
  EXPECT_EQ(lld_pllw(info(), 200, 0x12345678u), 0);
  EXPECT_EQ(chip::pll::peek(200), 0x12345678u);
  EXPECT_EQ(chip::reg_peek(0x8), 0xABCDEFC8u) << "the index register keeps its upper bits";
  EXPECT_EQ(lld_pllr(info(), 200), 0x12345678u);
}

TEST_F(Clocks, DefaultBoardClocks) {
  EXPECT_EQ(lld_GetMClock(info()), 198000000u);
  EXPECT_EQ(lld_GetMipsPllFreq(info()), 297000000u);
  EXPECT_EQ(lld_GetXClock(info()), 202500000u);
  EXPECT_EQ(lld_get_bsp_version(), 0x14000000u);
}

TEST_F(Clocks, FollowTheProgrammedDividersAndMultiplexers) {
  // PLL 6 reprogrammed: 54 MHz x 40 / 2 = 1080 MHz; taps 25, 26 = 3, 2.
  HFW_PLL_INFO desc = {};
  HFW_PLL_INIT init = {};
  init.dwRefFrequency = 54000000;
  init.ePll = 6;
  init.dwRefDivider = 2;
  init.dwPostSel = 3;
  init.dwFeedbackDivider = 40;
  init.dwTap = 25;
  ASSERT_EQ(HfwPll_initPLL(info(), &desc, &init), HFW_PLL_OK);
  // Tap 25 gives 1080 / 3 = 360 MHz, halved by post divider 29. The MIPS clock below comes from
  // tap 26: 1080 / 2 = 540 MHz, halved to 270.
  EXPECT_EQ(lld_GetMClock(info()), 180000000u);
  EXPECT_EQ(lld_GetMipsPllFreq(info()), 270000000u);
  struct Case {
    uint32_t mux7, post29, mux78, mux54, expect;
  } cases[] = {
      {2, 0, 0, 0, 180000000},                            // base divider 2 with post 29 reading 0 (as 1)
      {3, 1, 0, 0, 90000000},                             // divide by 4
      {1, 2, 1, 1, 135000000},                            // PLL 5 tap 35 (270 MHz) / 2
      {1, 2, 1, 2, 90000000},                             // PLL 5 tap 36 (180 MHz) / 2
      {5, 2, 0, 0, 202500000},                            // XCLK
      {6, 2, 0, 0, 0xFFFFFFFFu}, {0, 2, 0, 0, 54000000},  // the board reference
  };
  // Each case sets all four values, so none depends on the case before. With multiplexer 7 at 0, 5
  // or 6 the other columns have no effect.
  for (const Case& k : cases) {
    mux(7, k.mux7);
    // Post divider 29 is the five-bit field at bit 20 of PLL register 15; the register's other
    // bits are kept.
    chip::pll::poke(15, (chip::pll::peek(15) & ~(0x1Fu << 20)) | k.post29 << 20);
    mux(78, k.mux78);
    mux(54, k.mux54);
    EXPECT_EQ(lld_GetMClock(info()), k.expect) << "mux 7 = " << k.mux7 << ", mux 78 = " << k.mux78;
  }
  mux(7, 1);
  mux(78, 0);
  mux(2, 2);
  // Multiplexer 2 at 2 picks neither PLL 6 nor the board reference, and that answers 0, not the
  // 0xFFFFFFFF of a failed PLL read.
  EXPECT_EQ(lld_GetMClock(info()), 0u) << "no source";
  mux(2, 0);
  // MIPS from PLL 5 (multiplexer 61 = 3), tap 35, post 28 = 2.
  mux(61, 3);
  mux(87, 0);
  mux(53, 1);
  EXPECT_EQ(lld_GetMipsPllFreq(info()), 135000000u);
  // XCLK is passed on as it is, without post divider 28, which halved the 270 MHz of tap 35 just
  // above.
  mux(61, 2);
  EXPECT_EQ(lld_GetMipsPllFreq(info()), 202500000u);
}

TEST_F(Clocks, StrapsOverrideTheBoardReference) {
  // With multiplexer 7 at 0 the memory clock is the board reference itself, undivided, so the
  // straps show directly in the result.
  HfwPll_setClockMux(info(), 7, 0);
  chip::reg_poke(0x48, 1u << 6);
  EXPECT_EQ(lld_GetMClock(info()), 33000000u);
  chip::reg_poke(0x48, 1u << 6 | 1u << 15);
  EXPECT_EQ(lld_GetMClock(info()), 66000000u);
  // Bit 14 counts only together with bit 6; alone it leaves the boot loader's 54 MHz.
  chip::reg_poke(0x48, 1u << 14);
  EXPECT_EQ(lld_GetMClock(info()), 54000000u);
}

TEST_F(Clocks, FailingPllQueries) {
  // Without a reference frequency no PLL can be read.
  hk_boot_info b = {hk_boot_memory_mb(), 0, hk_boot_linux_start(), hk_boot_splash()};
  // Keeps the real reference frequency to put back at the end, as `b` carries 0 in its place.
  hk_boot_info old = b;
  old.ref_freq_hz = hk_boot_ref_freq();
  hk_set_boot_info(b);
  // The same failure reads as 0 for XCLK but as 0xFFFFFFFF for the other two clocks.
  EXPECT_EQ(lld_GetXClock(info()), 0u);
  EXPECT_EQ(lld_GetMClock(info()), 0xFFFFFFFFu);
  EXPECT_EQ(lld_GetMipsPllFreq(info()), 0xFFFFFFFFu);
  hk_set_boot_info(old);
  EXPECT_EQ(lld_GetXClock(info()), 202500000u);
}

}  // namespace
