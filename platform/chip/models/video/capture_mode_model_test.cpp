// The capture ports' mode-detection units: what they measure of an input a
// test sets, on the manual clock.
#include "platform/chip/models/chip_blocks.h"
#include "platform/chip/models/video/capture_mode_model.h"

#include <gtest/gtest.h>

#include <cmath>

#include "platform/chip/chip.h"
#include "platform/chip/models/video/capture_model.h"
#include "platform/clock/clock.h"
#include "platform/shared/shared.h"

namespace {

using namespace chip;
using namespace chip::capture_mode;
using namespace chip::capture;

// 1080i at 60 Hz: 2200 x 1125 at 74.25 MHz, positive syncs.
CaptureInput hd1080i() {
  CaptureInput in;
  in.h_total = 2200;
  in.v_total = 1125;
  in.h_start = 192;
  in.h_active = 1920;
  in.v_start = 20;
  in.v_active = 540;
  in.h_sync = 44;
  in.v_sync = 5;
  in.h_positive = in.v_positive = true;
  in.interlaced = true;
  in.pixel_hz = 74250000;
  return in;
}

class CaptureModeModel : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(hs::share_kernel_globals(), 0);
    ASSERT_EQ(hs::arena_init(16u << 20), 0);
    pc::power_on();
    pc::use_manual();
    ASSERT_EQ(chip::create(chip::Config()), 0);
  }
  void TearDown() override {
    chip::destroy();
    pc::use_real();
  }
  static uint32_t reg(uint32_t port, uint32_t off) { return reg_read(kModeDetectRegs[port] + off); }
  static void set(uint32_t port, uint32_t off, uint32_t v) { reg_write(kModeDetectRegs[port] + off, v); }
  static uint64_t field_ns(const CaptureInput& in) {
    return static_cast<uint64_t>(std::ceil(capture_mode::input_field_cycles(in) / kModeDetectClockHz * 1e9));
  }
};

TEST_F(CaptureModeModel, WithoutAnInputTheRegistersAreStorage) {
  for (uint32_t port : {0u, 1u}) {
    for (uint32_t off = 0; off <= 0x18; off += 4) {
      set(port, off, 0x5A5A0000u | off);
      EXPECT_EQ(reg(port, off), 0x5A5A0000u | off) << port << " " << off;
    }
  }
  // Removing an input makes them storage again.
  const CaptureInput in = hd1080i();
  capture_mode::set_input(0, &in);
  set(0, 0x8, 0x1234);
  EXPECT_NE(reg(0, 0x8), 0x1234u) << "measured";
  capture_mode::set_input(0, nullptr);
  set(0, 0x8, 0x1234);
  EXPECT_EQ(reg(0, 0x8), 0x1234u);
}

TEST_F(CaptureModeModel, AMeasurementIsReadyOneFieldAfterDetectionIsEnabled) {
  const CaptureInput in = hd1080i();
  capture_mode::set_input(1, &in);
  set(1, 0x0, 0x07000000u);  // n = 7, detection off
  EXPECT_EQ(reg(1, 0x0), 0x07000018u) << "the polarities show, interlaced, nothing measured";
  pc::advance(100'000'000);
  EXPECT_EQ(reg(1, 0x0) & 0x27u, 0u) << "detection off: no measurement";
  set(1, 0x0, 0x87000000u);
  const uint64_t field = field_ns(in);
  pc::advance(field - 1000);
  EXPECT_EQ(reg(1, 0x0) & 0x27u, 0u);
  pc::advance(1000);
  EXPECT_EQ(reg(1, 0x0), 0x87000018u | 0x27u);
  // Writing the ready bit as read keeps the measurement; writing it 0 takes
  // it, and the next one needs another field.
  set(1, 0x0, reg(1, 0x0) | 0x0F000000u);
  EXPECT_EQ(reg(1, 0x0) & 0x27u, 0x27u);
  set(1, 0x0, (reg(1, 0x0) & ~1u) & ~0x08000000u);
  EXPECT_EQ(reg(1, 0x0) & 0x27u, 0u);
  pc::advance(field);
  EXPECT_EQ(reg(1, 0x0) & 0x27u, 0x27u);
  // Port 0 has no input: storage.
  set(0, 0x0, 0x80000000u);
  EXPECT_EQ(reg(0, 0x0), 0x80000000u);
}

TEST_F(CaptureModeModel, PeriodsSyncWidthsAndWindowsAreMeasuredInCyclesOfTheMeasurementClock) {
  CaptureInput in = hd1080i();
  in.samples = 2200;
  capture_mode::set_input(0, &in);
  const double line = 2200 * 54.1e6 / 74.25e6;  // 1602.96 cycles
  for (uint32_t n : {6u, 7u}) {
    set(0, 0x0, n << 24);
    const uint32_t v = reg(0, 0x8);
    EXPECT_EQ(v & 0x1FFFFFu, static_cast<uint32_t>(std::llround(line * (1u << n)))) << n;
    EXPECT_EQ(v >> 21, static_cast<uint32_t>(std::llround(44 * 54.1e6 / 74.25e6 * (1u << n) / 128))) << n;
  }
  EXPECT_EQ(reg(0, 0xC), static_cast<uint32_t>(std::llround(line * 562.5)));
  EXPECT_EQ(reg(0, 0x10), 562u | 5u << 17);
  EXPECT_EQ(reg(0, 0x14), 192u | 1920u << 16);
  EXPECT_EQ(reg(0, 0x18), 20u | 540u << 16);
  // A negative sync: the high time is the rest of the line.
  in.h_positive = false;
  capture_mode::set_input(0, &in);
  set(0, 0x0, 7u << 24);
  EXPECT_EQ(reg(0, 0x8) >> 21, static_cast<uint32_t>(std::llround((line - 44 * 54.1e6 / 74.25e6) * 128 / 128)));
  // A 24 Hz progressive field is longer than the register holds: it wraps.
  CaptureInput p24 = hd1080i();
  p24.h_total = 2750;
  p24.interlaced = false;
  capture_mode::set_input(0, &p24);
  EXPECT_EQ(reg(0, 0xC), static_cast<uint32_t>(std::llround(54.1e6 / 24)) - (1u << 21));
  // The readback's measurement mode shows the captured samples minus one.
  in.samples = 1728;
  capture_mode::set_input(1, &in);
  reg_write(kCaptureLineRegs[1], 0x4000);
  EXPECT_EQ(reg_read(kCaptureLineRegs[1]) & 0xFFFu, 1727u);
  EXPECT_EQ(reg(1, 0x14), static_cast<uint32_t>(std::llround(192 * 1728 / 2200.0)) |
                              static_cast<uint32_t>(std::llround(1920 * 1728 / 2200.0)) << 16)
      << "the window in captured samples";
  // Without sync nothing is measured.
  in.sync = false;
  capture_mode::set_input(1, &in);
  set(1, 0x0, 0x87000000u);
  pc::advance(1'000'000'000);
  for (uint32_t off = 0x8; off <= 0x18; off += 4) EXPECT_EQ(reg(1, off), 0u) << off;
  EXPECT_EQ(reg(1, 0x0), 0x87000000u);
}

TEST_F(CaptureModeModel, RangeRequestsClearOnceTheExponentFitsTheMeasuredPeriod) {
  const CaptureInput in = hd1080i();
  for (uint32_t port : {0u, 1u}) {
    SCOPED_TRACE(port);
    capture_mode::set_input(port, &in);
    set(port, 0x0, 0x87000000u);
    set(port, 0x4, 0x8084u | 4u << 8);  // field exponent 4, line exponent 4, both requested
    EXPECT_EQ(reg(port, 0x4) & 0x8080u, 0x8080u) << "nothing measured yet";
    pc::advance(field_ns(in));
    // Field 902,000 cycles: / 4096 = 220 needs 7; / 1024 = 880 needs 9.
    // Line 205,179 (n = 7): / 4096 = 50 needs 5.
    const uint32_t field_exponent = port == 0 ? 7 : 9;
    EXPECT_EQ(reg(port, 0x4) & 0x8080u, 0x8080u);
    set(port, 0x4, (reg(port, 0x4) & ~0xFu) | field_exponent);
    EXPECT_EQ(reg(port, 0x4) & 0x8080u, 0x8000u) << "the field range fits";
    set(port, 0x4, (reg(port, 0x4) & ~0xF00u) | 5u << 8);
    EXPECT_EQ(reg(port, 0x4) & 0x8080u, 0u);
    set(port, 0x4, reg(port, 0x4) | 0x80u);
    EXPECT_EQ(reg(port, 0x4) & 0x80u, 0u) << "a request the exponent already fits clears at once";
  }
}

}  // namespace
