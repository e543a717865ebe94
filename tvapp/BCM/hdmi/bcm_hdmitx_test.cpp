// The HDMI transmitter driver against the EP936 model on I2C port 0: the
// bytes on the bus, the output control's read-modify-write of register
// 0x20, and the power-up with its reset pulse and start-up thread on the
// manual clock.
#include "tvapp/BCM/hdmi/bcm_hdmitx.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tvapp/BCM/testing/bcm_chip_testing.h"

namespace {

using bcmtest::kMs;
using Strings = std::vector<std::string>;

class HdmiTx : public bcmtest::ChipBoard {
 protected:
  Strings since(uint32_t from) const { return bcmtest::transactions(chip::ep936::transactions, from); }
  std::vector<uint8_t> control() const {
    uint8_t r[2] = {};
    chip::ep936::read_register(kEp936Control, r, 2);
    return {r[0], r[1]};
  }
};

TEST_F(HdmiTx, OutputControlIsAReadModifyWriteOfRegister0x20) {
  uint32_t at = bcmtest::ep936_count();
  bcm_hdmitx_OutputOff();
  // After the start condition: the address, the register, 0x00 and two bytes.
  EXPECT_EQ(since(at), (Strings{"72 20 00 02 03"}));
  EXPECT_EQ(control(), (std::vector<uint8_t>{0x02, 0x03}));
  // Muting while the outputs are off keeps bits 0-1.
  at = bcmtest::ep936_count();
  bcm_hdmitx_MuteOutput(0);
  EXPECT_EQ(since(at), (Strings{"72 20", "73 02 03", "72 20 00 02 03"}));
  // Unmuting clears bit 1 only.
  at = bcmtest::ep936_count();
  bcm_hdmitx_MuteOutput(1);
  EXPECT_EQ(since(at), (Strings{"72 20", "73 02 03", "72 20 00 02 01"}));
  uint8_t shadow[2] = {};
  bcm_hdmitx_GetShadow(shadow);
  EXPECT_EQ(shadow[1], 0x01);
  bcm_hdmitx_EnableOutput(1);
  EXPECT_EQ(control(), (std::vector<uint8_t>{0x02, 0x00}));
  bcm_hdmitx_EnableOutput(0);
  EXPECT_EQ(control(), (std::vector<uint8_t>{0x02, 0x03}));
  bcm_hdmitx_MuteOutput(0);
  bcm_hdmitx_EnableOutput(1);
  EXPECT_EQ(control(), (std::vector<uint8_t>{0x02, 0x00})) << "enabling clears the mute too";
}

TEST_F(HdmiTx, AFailedReadLeavesTheShadowAsItWas) {
  bcm_hdmitx_OutputOff();
  chip::ep936::fail_starts(1);
  const uint32_t at = bcmtest::ep936_count();
  bcm_hdmitx_EnableOutput(1);
  // The read did not happen (its register byte went unacknowledged); the
  // sequence goes on and writes what the shadow held, changed.
  EXPECT_EQ(since(at), (Strings{"72!", "72 20 00 02 00"}));
  EXPECT_EQ(chip::ep936::refused_starts(), 1u);
}

TEST_F(HdmiTx, APowerUpResetsTheChipSetsItUpAndTurnsTheOutputsOnFromItsThread) {
  const uint32_t at = bcmtest::ep936_count();
  bcmtest::Call<int> up([] {
    bcm_hdmitx_PowerUp();
    return 0;
  });
  ASSERT_TRUE(sleeping());
  // The LCD power off, the reset line low for 100 ms.
  EXPECT_TRUE(bcmtest::gpio14_driven(0x04));
  EXPECT_FALSE(bcmtest::gpio14_high(0x04));
  EXPECT_TRUE(bcmtest::gpio14_driven(0x10));
  EXPECT_FALSE(bcmtest::gpio14_high(0x10));
  pc::advance(99 * kMs);
  EXPECT_FALSE(bcmtest::gpio14_high(0x10));
  pc::advance(1 * kMs);
  // The line goes high once the thread runs on, before its 600 ms sleep.
  ASSERT_TRUE(sleeping());
  EXPECT_TRUE(bcmtest::gpio14_high(0x10)) << "high after 100 ms";
  pc::advance(599 * kMs);
  EXPECT_EQ(since(at), Strings{}) << "600 ms to wake before the first write";
  pc::advance(1 * kMs);
  ASSERT_TRUE(boardtest::eventually([&] { return up.done(); }));
  EXPECT_TRUE(tap_->has("==========EP936=============\n"));
  EXPECT_TRUE(tap_->has("Set IIC Address is 0x72\n"));
  // The start-up thread writes 0x20, powers the LCD and sets the chip up;
  // its 200 ms pause ends on the clock.
  ASSERT_TRUE(sleeping());
  EXPECT_TRUE(bcmtest::gpio14_high(0x04)) << "the LCD powered by the thread";
  pc::advance(200 * kMs);
  ASSERT_TRUE(bcm_hdmitx_HostJoin());
  EXPECT_EQ(since(at), (Strings{
                           "72 20 00 02 03", "72 22 00 14 00", "72 23 00 10", "72 25 00 43",  // the power-up
                           "72 20 00 00 20",                                                  // the thread
                           "72 20 00 00 20", "72 22 00 14 00", "72 23 00 10", "72 25 00 43",  // the set-up
                           "72 20", "73 00 20", "72 20 00 00 20",                             // outputs on
                       }));
}

TEST_F(HdmiTx, TwoPowerUpsInQuickSuccessionEachRunTheStartUp) {
  auto power_up = [] {
    bcmtest::Call<int> up([] {
      bcm_hdmitx_PowerUp();
      return 0;
    });
    // 100 and 600 ms of the reset pulse.
    for (uint64_t ms : {100, 600}) {
      EXPECT_TRUE(sleeping());
      pc::advance(ms * kMs);
    }
    EXPECT_TRUE(boardtest::eventually([&] { return up.done(); }));
  };
  const uint32_t at = bcmtest::ep936_count();
  power_up();
  ASSERT_TRUE(sleeping()) << "the first thread in its 200 ms";
  bcmtest::Call<int> second([] {
    bcm_hdmitx_PowerUp();
    return 0;
  });
  ASSERT_TRUE(sleeping(2));
  pc::advance(100 * kMs);  // the reset pulse; the first thread still waits
  ASSERT_TRUE(sleeping(2));
  pc::advance(100 * kMs);  // the first thread's pause ends
  ASSERT_TRUE(sleeping());
  pc::advance(500 * kMs);
  ASSERT_TRUE(boardtest::eventually([&] { return second.done(); }));
  // The first thread has ended and been reaped by now, so the second may
  // reuse its record: the set-ups counted below tell the two apart.
  EXPECT_NE(bcm_hdmitx_GetThread(), nullptr);
  ASSERT_TRUE(sleeping());
  pc::advance(200 * kMs);
  ASSERT_TRUE(bcm_hdmitx_HostJoin());
  const Strings all = since(at);
  size_t setups = 0;
  for (const std::string& t : all) setups += t == "72 25 00 43";
  EXPECT_EQ(setups, 4u) << "each power-up and each thread's set-up";
  EXPECT_EQ(all.back(), "72 20 00 00 20");
}

}  // namespace
