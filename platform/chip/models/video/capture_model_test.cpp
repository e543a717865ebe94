// The capture block of the chip model: storage, and the raster of a
// running unit moving with the manual clock.
#include "platform/chip/models/video/capture_model.h"

#include <gtest/gtest.h>

#include "platform/chip/chip.h"
#include "platform/chip/chip_model_testing.h"
#include "platform/clock/clock.h"
#include "platform/shared/shared.h"

namespace {

using namespace chip;
using namespace chip::capture;

// 63,556 ns times 262 lines is 16,651,672 ns.
constexpr uint64_t kField = kCaptureDefaultLineNs * kCaptureDefaultLines;

class CaptureModel : public chipmodeltest::ChipModelTest {
 protected:
  CaptureModel() : ChipModelTest(true) {}
  static uint32_t line(uint32_t unit) { return (reg_read(kCaptureLineRegs[unit]) >> 16) & 0xFFF; }
  static uint32_t status(uint32_t unit) { return reg_read(kCaptureStatusRegs[unit]); }
};

TEST_F(CaptureModel, TheBlockKeepsWhatIsWritten) {
  // These offsets avoid the start, status and line registers, whose hooks do more than store; the
  // first and last are the ends of the block.
  for (uint32_t off : {0x3B00u, 0x3B20u, 0x3B4Cu, 0x3B58u, 0x3C60u, 0x3D90u, 0x3E70u}) {
    reg_write(off, 0xA5A50000u | off);
    EXPECT_EQ(reg_read(off), 0xA5A50000u | off) << std::hex << off;
  }
  // The capture interrupt status stays the interrupt controller's.
  reg_write(0x3B0C, 0);
  EXPECT_EQ(reg_read(0x3B0C), 0u);
}

TEST_F(CaptureModel, AStoppedUnitsRasterStandsStill) {
  // 0x1000 lies outside the bits the status hook computes (0, 1, 4, 6 and 8), so it must read back
  // unchanged.
  reg_write(kCaptureStatusRegs[0], 0x1000);
  pc::advance(5 * kField);
  EXPECT_EQ(status(0), 0x1000u) << "the other bits are storage; slot, field and VBI buffer stay 0";
  EXPECT_EQ(line(0), 0u);
}

TEST_F(CaptureModel, ARunningUnitsSlotFieldVbiBufferAndLineFollowTheClock) {
  reg_write(kCaptureStartRegs[1], 0x10);  // unit 1 runs
  // 0x143 selects the slot (bits 0-1), the field bit 6 and the VBI bit 8, and leaves out the
  // last-field bit 4.
  EXPECT_EQ(status(1) & 0x143, 0u);
  pc::advance(100 * kCaptureDefaultLineNs + 10);
  EXPECT_EQ(line(1), 100u);
  EXPECT_EQ(line(0), 0u) << "unit 0 is not running";
  pc::advance(kField);  // one field on: slot 1, second field, VBI buffer 1, the same line
  EXPECT_EQ(status(1) & 0x143, 0x141u);
  EXPECT_EQ(line(1), 100u);
  pc::advance(kField);
  EXPECT_EQ(status(1) & 0x143, 0x002u);
  pc::advance(2 * kField);
  EXPECT_EQ(status(1) & 0x3u, 0u) << "four slots, then slot 0 again";
  EXPECT_EQ(capture::fields(1), 4u);
  // Stopped, the raster keeps its place; started again it goes on.
  reg_write(kCaptureStartRegs[1], 0);
  pc::advance(3 * kField + 7 * kCaptureDefaultLineNs);
  EXPECT_EQ(line(1), 100u);
  EXPECT_EQ(capture::fields(1), 4u);
  reg_write(kCaptureStartRegs[1], 0x11);
  pc::advance(kField);
  // The fifth field has begun after four: 5 & 3 is slot 1, and 5 is odd, so bits 6 and 8 are set.
  EXPECT_EQ(status(1) & 0x143, 0x141u);
  EXPECT_EQ(reg_read(kCaptureStartRegs[1]), 0x11u) << "the start register itself is storage";
}

TEST_F(CaptureModel, MeasurementModeShowsTheHorizontalDelayAndTimingIsSettable) {
  capture::set_hdelay(0, 0x123);
  reg_write(kCaptureLineRegs[0], 0x0000'0456);
  EXPECT_EQ(reg_read(kCaptureLineRegs[0]) & 0xFFF, 0x456u) << "outside measurement mode bits 0-11 are storage";
  reg_write(kCaptureLineRegs[0], 0x0000'4456);
  EXPECT_EQ(reg_read(kCaptureLineRegs[0]) & 0xFFFF, 0x4123u);
  // A 1 ms field of 10 lines.
  capture::set_timing(0, 100'000, 10);
  reg_write(kCaptureStartRegs[0], 0x10);
  pc::advance(350'000);
  EXPECT_EQ(line(0), 3u);
  pc::advance(1'000'000);
  EXPECT_EQ(status(0) & 0x3, 1u);
  EXPECT_EQ(line(0), 3u);
}

}  // namespace

namespace {

TEST_F(CaptureModel, EachFieldsEndRaisesItsSlotAndVbiBitsWhileThoseAreOn) {
  reg_write(0x3B58, 1u | 1u << 13);  // unit 0: video and VBI on
  reg_write(0x3BC8, 1u);             // unit 1: video only
  reg_write(kCaptureStartRegs[0], 0x10);
  reg_write(kCaptureStartRegs[1], 0x10);
  pc::advance(kField / 2);
  EXPECT_EQ(reg_read(0x3B0C), 0u) << "no field has ended";
  // The two halves add up to exactly one field because kField is even; the 10 ns carry the clock
  // past its end.
  pc::advance(kField / 2 + 10);
  EXPECT_EQ(reg_read(0x3B0C), 0x1u | 0x10u | 0x1u << 16) << "field 0: slot 0, even VBI; unit 1 slot 0";
  EXPECT_EQ(status(0) & 0x10u, 0u) << "the last field was even";
  // Clears the raised bits, so the next check sees only what the following field adds.
  reg_write(0x3B0C, 0xFFFFFFFFu);
  pc::advance(kField);
  EXPECT_EQ(reg_read(0x3B0C), 0x2u | 0x20u | 0x2u << 16) << "field 1: slot 1, odd VBI";
  EXPECT_EQ(status(0) & 0x10u, 0x10u);
  reg_write(0x3B0C, 0xFFFFFFFFu);
  // Stopped, the unit raises nothing; restarted, it goes on from its slot.
  reg_write(kCaptureStartRegs[0], 0);
  // Unit 1 keeps running, but with its video off it raises nothing, so the status must stay 0
  // while unit 0 is stopped.
  reg_write(0x3BC8, 0);
  pc::advance(3 * kField);
  EXPECT_EQ(reg_read(0x3B0C), 0u);
  reg_write(kCaptureStartRegs[0], 0x10);
  pc::advance(kField);
  // Two fields had ended before the stop, so the field ending now is number 2 and raises slot bit
  // 2. The mask leaves out the VBI bit, which is still enabled.
  EXPECT_NE(reg_read(0x3B0C) & 0xFu, 0u);
}

TEST_F(CaptureModel, TheSizeModeShowsTheMeasuredActiveSize) {
  capture::set_size(1, 720, 479);
  reg_write(kCaptureLineRegs[1], 0x2000);
  // The line count replaces the raster line in bits 16-27, and the mode bits stay as written.
  EXPECT_EQ(reg_read(kCaptureLineRegs[1]), 0x2000u | 479u << 16 | 720u);
  reg_write(kCaptureLineRegs[1], 0x4000);
  // No delay was set in this test, so the installed value 0 shows instead of the width 720.
  EXPECT_EQ(reg_read(kCaptureLineRegs[1]) & 0xFFF, 0u) << "the HV-delay mode shows the delay instead";
}

}  // namespace
