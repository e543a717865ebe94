// GPIO pins and the backlight PWM through the device node, with claims and
// the backlight held by real processes.
#include <gtest/gtest.h>

#include "hwaccess/lld/bus/lld_bus_testing.h"
#include "hwaccess/lld/bus/lld_gpio.h"
#include "hwaccess/lld/bus/lld_pwm.h"
#include "hwaccess/testing/device_testing.h"
#include "platform/chip/chip.h"
#include "platform/chip/models/buses/gpio_model.h"

namespace {

using bustest::req20;
using bustest::word;
using vyrtest::TestMachine;

// Checks GPIO claims and the backlight PWM through the device node, reading the chip model's
// registers to see what the driver really did. Ownership is tested with forked processes, since
// claims and the backlight belong to the process that took them. Parent and child pass messages to
// keep their steps in order, and the parent reaps ended processes before it looks at what their
// release changed.
constexpr uint32_t kGpio = VYRHWIOC_GPIO;
constexpr uint32_t kPwm = VYRHWIOC_BLPWM;
// Group 0: direction 0x888, input 0x8A0, output 0x884, enable 0x88C.
constexpr uint32_t kDir0 = 0x888, kOut0 = 0x884, kEnable0 = 0x88C;

// Claims on chip 0 and returns the handle, or 0 when refused.
uint32_t claim(int fd, uint32_t group, uint32_t mask) {
  return static_cast<uint32_t>(req20(fd, kGpio, LLD_GPIO_OPEN, {0, group, mask}));
}

class Gpio : public vyrtest::DeviceTest {
 protected:
  void SetUp() override { boot(); }
};

// The rows depend on their order: a granted claim is never closed, so later rows meet the pins
// taken by earlier ones.
TEST_F(Gpio, ClaimsTakeUsablePinsThatNobodyHolds) {
  const struct {
    const char* what;
    uint32_t chip, group, mask;
    bool granted;
  } cases[] = {
      {"pin 15 of group 0 is not usable", 0, 0, 0x8000, false},
      {"pins 0-3 of group 0", 0, 0, 0xF, true},
      {"pins 0-3 again", 0, 0, 0xF, false},
      {"pin 3 again", 0, 0, 0x8, false},
      {"pin 4", 0, 0, 0x10, true},
      {"group 4 does not exist", 0, 4, 0x1, false},
      {"group 27 is out of range", 0, 27, 0x1, false},
      {"an empty mask", 0, 1, 0, false},
      {"another chip", 1, 1, 0x1, false},
  };
  for (const auto& c : cases) {
    uint32_t h = static_cast<uint32_t>(req20(fd_, kGpio, LLD_GPIO_OPEN, {c.chip, c.group, c.mask}));
    EXPECT_EQ(h != 0, c.granted) << c.what;
  }
  // The granted masks 0xF and 0x10 together make 0x1F.
  EXPECT_EQ(chip::reg_peek(kEnable0) & 0x1F, 0x1Fu) << "claimed pins are enabled";
}

TEST_F(Gpio, ReadWriteAndDirectionStayInsideTheClaim) {
  uint32_t h = claim(fd_, 0, 0xF0);
  ASSERT_EQ(h, 0x0001u) << "slot 0, group 0";
  // Pin 0 lies outside the claim 0xF0, so it must come through the writes below unchanged.
  chip::reg_poke(kOut0, 0x1);  // another user's pin
  // Pins 4 and 5 become outputs, pins 6 and 7 inputs.
  EXPECT_EQ(req20(fd_, kGpio, LLD_GPIO_SET_DIR, {h, 0x30, 0xF0}), 0);
  EXPECT_EQ(chip::reg_peek(kDir0), 0x30u);
  // 0xA0 under mask 0xF0 joins the 0x1 already there: 0xA1.
  EXPECT_EQ(req20(fd_, kGpio, LLD_GPIO_WRITE, {h, 0xA0, 0xF0}), 0);
  EXPECT_EQ(chip::reg_peek(kOut0), 0xA1u);
  // Pins 4-7 of this mask are claimed, but the extra pin refuses the whole write, as the unchanged
  // register shows.
  EXPECT_EQ(req20(fd_, kGpio, LLD_GPIO_WRITE, {h, 0xFF, 0x1F0}), 1) << "pin 8 is not the claim's";
  EXPECT_EQ(chip::reg_peek(kOut0), 0xA1u);
  EXPECT_EQ(req20(fd_, kGpio, LLD_GPIO_SET_DIR, {h, 0x1, 0x1}), 1);
  EXPECT_EQ(chip::reg_peek(kDir0), 0x30u);
  // Outputs read back what they drive, inputs the board's levels; only
  // usable pins count.
  chip::gpio::set_levels(0, 0xFFFF00C0);
  uint32_t value = 0;
  EXPECT_EQ(req20(fd_, kGpio, LLD_GPIO_READ, {h, word(&value)}), 0);
  // The outputs give 0xA1 & 0x30 = 0x20 and the inputs 0xC0, so 0xE0 is expected; levels above pin
  // 14 are cut off.
  EXPECT_EQ(value, (0xA1u & 0x30u) | (0xFFFF00C0u & ~0x30u & 0x7FFFu));
  EXPECT_EQ(req20(fd_, kGpio, LLD_GPIO_CLOSE, {h}), 0);
  // The first close emptied the slot, so the handle no longer matches a claim.
  EXPECT_EQ(req20(fd_, kGpio, LLD_GPIO_CLOSE, {h}), 1);
  EXPECT_EQ(chip::reg_peek(kEnable0) & 0xF0, 0u);
  EXPECT_EQ(req20(fd_, kGpio, 6, {h}), 1);
  // A handle naming another group than its claim's is refused.
  h = claim(fd_, 1, 0x1);
  // Turns 0x0101 into 0x0601. Group 6 exists, so it is the comparison with the claim's own group
  // that refuses the handle.
  EXPECT_EQ(req20(fd_, kGpio, LLD_GPIO_WRITE, {(h & ~0xFF00u) | 0x0600u, 0x1, 0x1}), 1);
}

TEST_F(Gpio, GroupTwoEnablesPinZeroByClearingIt) {
  // Sets the bit beforehand so that its clearing by the claim can be seen.
  chip::reg_poke(0x8F0, 0x1);
  // The mask holds pins 0 and 1, but only pin 0 touches the enable register.
  uint32_t h = claim(fd_, 2, 0x3);
  EXPECT_EQ(chip::reg_peek(0x8F0), 0x0u);
  EXPECT_EQ(req20(fd_, kGpio, LLD_GPIO_CLOSE, {h}), 0);
  EXPECT_EQ(chip::reg_peek(0x8F0), 0x1u);
}

TEST_F(Gpio, AnotherProcessCanNeitherClaimNorDriveNorCloseAClaimAndGetsItWhenTheClaimerEnds) {
  bustest::Forked claimer([](bustest::Forked& self) {
    int fd = bustest::open_device();
    uint32_t h = claim(fd, 0, 0xF);
    req20(fd, kGpio, LLD_GPIO_SET_DIR, {h, 0xF, 0xF});
    req20(fd, kGpio, LLD_GPIO_WRITE, {h, 0x5, 0xF});
    self.send(h);
    // Holds the claim until the parent has finished its checks.
    self.receive_or(0);
    return 0;  // ends without giving the pins back
  });
  ASSERT_TRUE(claimer.started());
  uint32_t h = claimer.receive_or(0);
  ASSERT_NE(h, 0u);
  // Each failing step ends the child with its own code, 1 to 5, so the exit status tells which one
  // went wrong.
  bustest::Forked other([h](bustest::Forked&) {
    int fd = bustest::open_device();
    if (claim(fd, 0, 0x1) != 0) return 1;
    // The handle is valid for the claimer; only the calling process differs.
    if (req20(fd, kGpio, LLD_GPIO_WRITE, {h, 0xA, 0xF}) != 1) return 2;
    if (req20(fd, kGpio, LLD_GPIO_SET_DIR, {h, 0x0, 0xF}) != 1) return 3;
    uint32_t v = 0;
    if (req20(fd, kGpio, LLD_GPIO_READ, {h, word(&v)}) != 1) return 4;
    if (req20(fd, kGpio, LLD_GPIO_CLOSE, {h}) != 1) return 5;
    return 0;
  });
  EXPECT_EQ(other.wait(), 0);
  EXPECT_EQ(chip::reg_peek(kOut0) & 0xF, 0x5u) << "the claimer's pins are as it drove them";
  EXPECT_EQ(chip::reg_peek(kDir0) & 0xF, 0xFu);
  // The test's own process is refused as well while the claimer lives.
  EXPECT_EQ(claim(fd_, 0, 0x1), 0u) << "still claimed";
  claimer.send(1);
  EXPECT_EQ(claimer.wait(), 0);
  // The claimer never closed its handle; its pins come back only when the ended process is reaped.
  hk_reap_dead_processes();
  EXPECT_NE(claim(fd_, 0, 0xF), 0u) << "free once the claimer has ended";
}

// ---- Backlight PWM ----

TEST_F(Gpio, BacklightDutyAndDivider) {
  // Duty is in percent and stops at 100: 150 programs 255 like 100 does, and 50 gives 127.5, cut
  // to 127.
  const struct {
    uint32_t duty, programmed;
  } duties[] = {{150, 255}, {100, 255}, {50, 127}, {0, 0}};
  for (const auto& d : duties) {
    EXPECT_EQ(req20(fd_, kPwm, LLD_BLPWM_CONFIGURE, {0, 20000, d.duty}), 0);
    EXPECT_EQ(chip::reg_peek(LLD_BLPWM_CONTROL) & 0xFF, d.programmed) << d.duty;
    EXPECT_EQ(chip::reg_peek(LLD_BLPWM_CONTROL) & (1u << 10), 0u) << "the change is over";
  }
  // 198 MHz / (20 kHz x 256) = 38.67.
  EXPECT_EQ(chip::reg_peek(LLD_BLPWM_DIVIDER), 38u);
  EXPECT_EQ(req20(fd_, kPwm, LLD_BLPWM_CONFIGURE, {0, 0, 40}), 1) << "no divider for no frequency";
  // The refused call left the earlier divider in place.
  EXPECT_EQ(chip::reg_peek(LLD_BLPWM_DIVIDER), 38u);
  // A non-zero start value makes the clearing by enable visible.
  chip::reg_poke(0x1758, 0x200);
  EXPECT_EQ(req20(fd_, kPwm, LLD_BLPWM_ENABLE, {0}), 0);
  EXPECT_EQ(chip::reg_peek(LLD_BLPWM_DIVIDER), 4352u) << "enabling overwrites the divider";
  EXPECT_EQ(chip::reg_peek(LLD_BLPWM_CONTROL) & 0x30855u, 0x30855u);
  EXPECT_EQ(chip::reg_peek(0x1758), 0u);
  EXPECT_EQ(req20(fd_, kPwm, LLD_BLPWM_DISABLE, {0}), 0);
  // 0x30800 covers bits 11, 16 and 17, which disabling has to clear.
  EXPECT_EQ(chip::reg_peek(LLD_BLPWM_CONTROL) & 0x30800u, 0u);
  EXPECT_EQ(req20(fd_, kPwm, LLD_BLPWM_ENABLE, {1}), 1) << "another chip";
  EXPECT_EQ(req20(fd_, kPwm, 4, {0}), 1);
}

TEST_F(Gpio, OnlyTheProcessThatSwitchedTheBacklightOnSwitchesItOffByEnding) {
  bustest::Forked enabler([](bustest::Forked& self) {
    int fd = bustest::open_device();
    req20(fd, kPwm, LLD_BLPWM_ENABLE, {0});
    self.send(1);
    self.receive_or(0);
    return 0;
  });
  ASSERT_EQ(enabler.receive_or(0), 1u);
  // Opens and closes the device without touching the backlight, so its end must change nothing.
  bustest::Forked passer_by([](bustest::Forked&) {
    int fd = bustest::open_device();
    hd::close(fd);
    return 0;
  });
  EXPECT_EQ(passer_by.wait(), 0);
  // Makes sure the passer-by's release has run before the backlight is checked.
  hk_reap_dead_processes();
  EXPECT_EQ(chip::reg_peek(LLD_BLPWM_CONTROL) & 0x30800u, 0x30800u) << "still on";
  enabler.send(1);
  EXPECT_EQ(enabler.wait(), 0);
  hk_reap_dead_processes();
  // The enabler never called disable, so it is its end that cleared these bits.
  EXPECT_EQ(chip::reg_peek(LLD_BLPWM_CONTROL) & 0x30800u, 0u) << "off with its process";
}

}  // namespace
