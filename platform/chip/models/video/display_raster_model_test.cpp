// The display rasters on the manual clock: timing from the programmed
// totals, PLL and DTO, field and encoder positions, interrupts, snapshots
// with their STC, CRC validity, VBI sends, and a position a test holds.
#include "platform/chip/models/chip_blocks.h"
#include "platform/chip/models/video/display_raster_model.h"

#include <gtest/gtest.h>

#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <cmath>

#include "platform/chip/chip.h"
#include "platform/chip/models/video/display_model.h"
#include "platform/chip/models/system/pll_model.h"
#include "platform/chip/models/transport/tps_model.h"
#include "platform/clock/clock.h"
#include "platform/shared/shared.h"
#include "platform/testing/wait.h"
#include "platform/testing/child.h"

namespace {

constexpr uint32_t kGenIntStatus = 0x44;

class DisplayRaster : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(hs::share_kernel_globals(), 0);
    ASSERT_EQ(hs::arena_init(16u << 20), 0);
    pc::power_on();
    pc::clear_listeners();
    pc::use_manual();
    ASSERT_EQ(chip::create(chip::Config()), 0);
  }
  void TearDown() override {
    chip::destroy();
    pc::clear_listeners();
    pc::use_real();
  }
  static void pll_write(uint32_t index, uint32_t value) {
    chip::reg_write(chip::pll::kIndexReg, index);
    chip::reg_write(chip::pll::kDataReg, value);
  }
  // Display d: H x V dots at the DTO's ratio of the pixel PLL (148.5 MHz
  // out of reset), interlaced or not; the active window ends at
  // `active_end`, the sync starts at `sync`; running.
  static void program(uint32_t d, uint32_t h, uint32_t v, bool interlaced, uint32_t den, uint32_t inc, uint32_t corr,
                      uint32_t active_end = 0, uint32_t sync = 0) {
    const uint32_t b = d ? 0x800 : 0;
    chip::reg_write(0x1000 + b, (h - 1) | (v - 1) << 16);
    chip::reg_write(0x1008 + b, active_end << 16);
    chip::reg_write(0x1020 + b, sync);
    chip::reg_write(0x1060 + b, den);
    chip::reg_write(0x1064 + b, inc);
    chip::reg_write(0x1068 + b, corr);
    const uint32_t interlace = d ? 1u << 8 : 1u;
    const uint32_t enable = d ? 1u << 20 : 1u << 16;
    uint32_t gen = chip::reg_read(0x50) & ~(interlace | enable);
    if (interlaced) gen |= interlace;
    chip::reg_write(0x50, gen);
    chip::reg_write(0x50, gen | enable);
  }
  static uint32_t line(uint32_t d) { return chip::reg_read(d ? 0x1828 : 0x1028) >> 21; }
  static uint32_t frame(uint32_t d) { return chip::reg_read(d ? 0x1828 : 0x1028) & 0x1FFFFF; }
  // Nanoseconds of n dots at f Hz.
  static uint64_t ns(double dots, double hz) { return static_cast<uint64_t>(std::llround(dots * 1e9 / hz)); }
  static uint32_t take_status() {
    const uint32_t v = chip::reg_read(kGenIntStatus);
    chip::reg_write(kGenIntStatus, v);
    return v;
  }
};

TEST_F(DisplayRaster, TheDotClockIsThePixelPllThroughTheDto) {
  EXPECT_DOUBLE_EQ(chip::display_raster::pll_hz(1), 148500000.0) << "out of reset";
  program(0, 858, 525, false, 10, 429496729, 6);  // 2/11 of 148.5 MHz
  EXPECT_DOUBLE_EQ(chip::display_raster::dot_hz(0), 27000000.0);
  // PLL 1 to 27 MHz: M 44, N 2, P 11 and the internal divider by 4;
  // the DTO passes it through (ratio 1).
  pll_write(4, 44 | 4u << 16 | 11u << 27);
  chip::reg_write(0x1060, 0);
  chip::reg_write(0x1068, 0x80000000u);
  EXPECT_DOUBLE_EQ(chip::display_raster::pll_hz(1), 27000000.0);
  EXPECT_DOUBLE_EQ(chip::display_raster::dot_hz(0), 27000000.0);
  // Taps 2-4 divided by 2 halve what the display's tap shows.
  pll_write(129, 2 | 2 << 5 | 2 << 10);
  EXPECT_DOUBLE_EQ(chip::display_raster::dot_hz(0), 13500000.0);
  // Delta-sigma: (10 M - slip) x 65536 - fraction, in 1/655360.
  pll_write(129, 0);
  pll_write(9, 3u << 20);
  pll_write(97, 1u << 28 | 32768);
  EXPECT_NEAR(chip::display_raster::dot_hz(0), 27000000.0 * (440 - 3 - 0.5) / 440.0, 1e-6);
}

TEST_F(DisplayRaster, AProgressiveRasterCountsLinesAndFramesAtItsClock) {
  const double hz = 27000000.0;
  program(0, 858, 525, false, 10, 429496729, 6);
  EXPECT_EQ(line(0), 0u);
  pc::advance(ns(858.0 * 100, hz));
  EXPECT_EQ(line(0), 100u);
  EXPECT_EQ(chip::reg_read(0x140C) & 0x1FFF, 0u);
  pc::advance(ns(858.0 * 425 + 17, hz));
  EXPECT_EQ(line(0), 0u);
  EXPECT_EQ(frame(0), 1u);
  EXPECT_EQ(chip::reg_read(0x140C) & 0x1FFF, 17u) << "the dot";
  EXPECT_EQ(chip::reg_read(0x5C) & 8u, 0u) << "one field";
  // Stopped, the raster stands; started again it restarts at the back
  // end's line, and the frame count goes on.
  chip::reg_write(0x50, chip::reg_read(0x50) & ~(1u << 16));
  pc::advance(ns(858.0 * 50, hz));
  EXPECT_EQ(line(0), 0u);
  chip::reg_write(0x1038, 300u << 16);
  chip::reg_write(0x50, chip::reg_read(0x50) | 1u << 16);
  EXPECT_EQ(line(0), 300u);
  EXPECT_EQ(frame(0), 1u);
  EXPECT_EQ(line(1), 0u) << "display 1 is not programmed";
}

TEST_F(DisplayRaster, AnInterlacedRasterInterleavesItsFieldsAndItsEncoderCountsThemInOrder) {
  const double hz = 13500000.0;
  program(1, 858, 525, true, 10, 214748364, 8);  // 1/11 of 148.5 MHz
  EXPECT_NEAR(chip::display_raster::dot_hz(1), hz, 1e-6);
  pc::advance(ns(858.0 * 10, hz));
  EXPECT_EQ(line(1), 20u) << "scan line 10 of the first field";
  EXPECT_EQ(chip::reg_read(0x5C) & (1u << 19), 0u);
  EXPECT_EQ(chip::reg_read(0x1C10) & 0x3FF, 10u);
  pc::advance(ns(858.0 * (263 - 10 + 5), hz));
  EXPECT_EQ(line(1), 11u) << "scan line 5 of the second field";
  EXPECT_NE(chip::reg_read(0x5C) & (1u << 19), 0u);
  EXPECT_EQ(chip::reg_read(0x1C10) & 0x3FF, 263u + 5);
  EXPECT_EQ((chip::reg_read(0x1C10) >> 16) & 0xF, 1u) << "fields counted";
  pc::advance(ns(858.0 * (262 - 5), hz));
  EXPECT_EQ(line(1), 0u);
  EXPECT_EQ(frame(1), 1u);
  EXPECT_EQ((chip::reg_read(0x1C10) >> 16) & 0xF, 2u);
}

TEST_F(DisplayRaster, EnabledInterruptsComeOncePerFieldAtTheirLines) {
  const double hz = 27000000.0;
  program(0, 858, 525, false, 10, 429496729, 6, 500, 510);
  chip::reg_write(0x1004, 40u << 16);
  EXPECT_EQ(take_status() & 0xF, 0u);
  chip::reg_write(0xA28, 0x1);  // vertical blank only
  pc::advance(ns(858.0 * 500, hz));
  EXPECT_EQ(take_status() & 0xF, 0u) << "at line 500";
  pc::advance(ns(858.0, hz));
  EXPECT_EQ(take_status() & 0xF, 1u) << "the line after the active window";
  chip::reg_write(0xA28, 0x7);
  pc::advance(ns(858.0 * 9, hz));
  EXPECT_EQ(take_status() & 0xF, 4u) << "the vertical sync at line 510";
  pc::advance(ns(858.0 * (525 - 510 + 40), hz));
  EXPECT_EQ(take_status() & 0xF, 2u) << "the vertical line at the window's first line";
  int vblanks = 0;
  for (int i = 0; i < 10; ++i) {
    pc::advance(ns(858.0 * 525, hz));
    vblanks += take_status() & 1;
  }
  EXPECT_EQ(vblanks, 10);
  // Display 1's bits, and nothing while its interrupts are off.
  program(1, 858, 525, false, 10, 429496729, 6, 500, 510);
  pc::advance(ns(858.0 * 525, hz));
  EXPECT_EQ(take_status() & 0x2E000000u, 0u);
  chip::reg_write(0xA28, 0xE000000u);
  pc::advance(ns(858.0 * 525, hz));
  EXPECT_EQ(take_status() & 0x2E000000u, 0xE000000u);
}

// In real time a raster runs on its own, nobody reading its position, also when it is started in a process forked
// after the chip was made (the running set's): its vertical blanks come there.
TEST_F(DisplayRaster, InRealTimeARasterStartedInAForkedProcessRaisesItsVerticalBlanksOnItsOwn) {
  pc::use_real();
  const pid_t child = vyrtest::start_child([&]() -> int {
    chip::reg_write(0xA28, 0x1);  // vertical blank only
    program(0, 858, 525, false, 10, 429496729, 6, 500, 510);
    _exit(vyrtest::wait_until([] { return (chip::reg_peek(kGenIntStatus) & 1u) != 0; }, "a vertical blank") ? 0 : 1);
  });
  ASSERT_GE(child, 0);
  int status = vyrtest::wait_child_status(child);
  ASSERT_NE(status, -1);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0) << "no vertical blank";
}

// In real time a raster with no interrupt enabled has no event: its thread sleeps until a write wakes it. Enabling the
// vertical blank in either enable register, here or in a forked process, brings the next one.
TEST_F(DisplayRaster, InRealTimeAnEnableWrittenWakesTheSleepingRaster) {
  struct Case {
    uint32_t enable_reg;
    bool from_child;
  };
  const Case cases[] = {{0xA28, false}, {0x40, false}, {0xA28, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << std::hex << "enable 0x" << c.enable_reg << (c.from_child ? " in a child" : ""));
    chip::destroy();
    pc::clear_listeners();
    pc::use_real();
    ASSERT_EQ(chip::create(chip::Config()), 0);
    program(0, 858, 525, false, 10, 429496729, 6, 500, 510);
    ASSERT_TRUE(vyrtest::wait_until([] { return chip::display_raster::driver_asleep_until() == UINT64_MAX; },
                                    "the raster's thread asleep without an event"));
    EXPECT_EQ(take_status() & 1u, 0u);
    if (c.from_child) {
      const pid_t child = vyrtest::start_child([&]() -> int {
        chip::reg_write(c.enable_reg, chip::reg_read(c.enable_reg) | 1u);
        _exit(0);
      });
      ASSERT_GE(child, 0);
      ASSERT_NE(vyrtest::wait_child_status(child), -1);
    } else {
      chip::reg_write(c.enable_reg, chip::reg_read(c.enable_reg) | 1u);
    }
    EXPECT_TRUE(vyrtest::wait_until([] { return (chip::reg_peek(kGenIntStatus) & 1u) != 0; }, "a vertical blank"));
  }
}

TEST_F(DisplayRaster, SnapshotsLatchThePositionAndTheSelectedStc) {
  const double hz = 27000000.0;
  program(0, 858, 525, false, 10, 429496729, 6);
  chip::tps::set_stc(5, 27000000ull * 100 + 123);  // unit 1, group 1
  chip::reg_write(0x711C, 1u << 26 | 1u << 28);
  pc::advance(ns(858.0 * 33 + 4, hz));
  chip::reg_write(0x105C, 1u << 25);
  EXPECT_EQ(chip::reg_read(0x1050), 4u | 33u << 16);
  EXPECT_EQ(chip::reg_read(0x1054), 0u);
  const uint64_t stc = chip::tps::stc_now(5);
  EXPECT_EQ(chip::reg_read(0x7110), chip::tps::base_reg_of(stc));
  const uint32_t ext = chip::tps::ext_reg_of(stc);
  EXPECT_EQ(chip::reg_read(0x711C) & 0x81FF, (ext & 1) << 15 | ((ext >> 7) & 0x1FF));
  EXPECT_EQ(chip::reg_read(0x105C) & (1u << 24), 0u) << "no trigger latch";
  // A trigger at line 2 latches every field, with the snapshot interrupt.
  chip::reg_write(0xA28, 0x8);
  chip::reg_write(0x1058, 0x80000002u);
  pc::advance(ns(858.0 * 525, hz));
  EXPECT_EQ(take_status() & 0xF, 8u);
  EXPECT_EQ(chip::reg_read(0x1050), 2u << 16);
  EXPECT_EQ(chip::reg_read(0x1054), 1u);
  EXPECT_NE(chip::reg_read(0x105C) & (1u << 24), 0u);
  chip::reg_write(0x105C, 0);
  EXPECT_EQ(chip::reg_read(0x105C) & (1u << 24), 0u) << "cleared by software";
}

TEST_F(DisplayRaster, APositionATestSetsHoldsUntilItLetsItRun) {
  const double hz = 27000000.0;
  program(0, 858, 525, false, 10, 429496729, 6, 500);
  chip::reg_write(0xA28, 0x1);
  chip::display::set_status(0x1028, 100u << 21 | 7);
  pc::advance(ns(858.0 * 525 * 3, hz));
  EXPECT_EQ(chip::reg_read(0x1028), 100u << 21 | 7);
  EXPECT_EQ(take_status() & 1, 0u) << "no vertical blank while held";
  chip::reg_write(0x105C, 1u << 25);
  EXPECT_EQ(chip::reg_read(0x1050), 100u << 16) << "a snapshot latches the held line";
  chip::display_raster::run(0);
  pc::advance(ns(858.0 * 10, hz));
  EXPECT_EQ(line(0), 110u);
  EXPECT_EQ(frame(0), 7u);
  pc::advance(ns(858.0 * 400, hz));
  EXPECT_EQ(take_status() & 1, 1u);
}

TEST_F(DisplayRaster, ThePllAndTheDtoMoveTheRateFromWhereTheRasterStands) {
  program(0, 1000, 1000, false, 0, 0, 1000000);  // corr / 2^31 of 148.5 MHz
  const double hz0 = chip::display_raster::dot_hz(0);
  EXPECT_NEAR(hz0, 148500000.0 * 1000000 / 2147483648.0, 1e-6);
  pc::advance(1000000000);  // one second
  const chip::display_raster::RasterPosition a = chip::display_raster::position(0);
  const double at_a = static_cast<double>(a.frame) * 1e6 + a.scan * 1000.0 + a.dot;
  EXPECT_NEAR(at_a, hz0, 1.0);
  // 10 ppm slower from here on.
  chip::reg_write(0x1068, 999990);
  EXPECT_NEAR(chip::display_raster::dot_hz(0) / hz0, 1.0 - 10e-6, 1e-12);
  pc::advance(1000000000);
  const chip::display_raster::RasterPosition b = chip::display_raster::position(0);
  const double at_b = static_cast<double>(b.frame) * 1e6 + b.scan * 1000.0 + b.dot;
  EXPECT_NEAR(at_b - at_a, hz0 * (1.0 - 10e-6), 1.0);
}

TEST_F(DisplayRaster, ACrcIsValidOnceAVerticalBlankPassedSinceItWasArmed) {
  const double hz = 27000000.0;
  program(1, 858, 525, false, 10, 429496729, 6, 480);
  chip::display_raster::set_crc(1, 0x12345678, 0x2AB);
  chip::reg_write(0x1874, 1u << 31);
  EXPECT_EQ(chip::reg_read(0x1874) & (1u << 16), 0u);
  pc::advance(ns(858.0 * 480, hz));
  EXPECT_EQ(chip::reg_read(0x1874) & (1u << 16), 0u);
  pc::advance(ns(858.0 * 2, hz));
  EXPECT_EQ(chip::reg_read(0x1874) & ((1u << 16) | 0x3FF), (1u << 16) | 0x2ABu);
  EXPECT_EQ(chip::reg_read(0x1870), 0x12345678u & 0x3FFFFFFFu);
  chip::reg_write(0x1874, 0);
  EXPECT_EQ(chip::reg_read(0x1874) & (1u << 16), 0u) << "disarmed";
}

TEST_F(DisplayRaster, AVbiValueIsSentAsTheRasterPassesItsLine) {
  const double hz = 13500000.0;
  program(1, 858, 525, true, 10, 214748364, 8);
  pc::advance(ns(858.0 * 100, hz));  // past line 21 of the first field
  // Load (bit 24 from clear with the on bit): not sent yet.
  chip::reg_write(0x1CD0, 1u << 31 | 0x4142);
  chip::reg_write(0x1CD0, 1u << 31 | 1u << 24 | 0x4142);
  EXPECT_EQ(chip::reg_read(0x1CD0) & (1u << 25), 0u);
  pc::advance(ns(858.0 * 200, hz));  // the second field begins: not its line
  EXPECT_EQ(chip::reg_read(0x1CD0) & (1u << 25), 0u);
  EXPECT_EQ(chip::display_raster::vbi_sent(1, 0, nullptr), 0u);
  pc::advance(ns(858.0 * 263, hz));  // line 21 of the next first field
  EXPECT_NE(chip::reg_read(0x1CD0) & (1u << 25), 0u);
  uint32_t last = 0;
  EXPECT_EQ(chip::display_raster::vbi_sent(1, 0, &last), 1u);
  EXPECT_EQ(last, 0x4142u);
  // The field-2 caption goes out at line 21 of the second field; a held
  // raster sends nothing.
  chip::reg_write(0x1CD4, 1u << 31 | 0x1010);
  chip::reg_write(0x1CD4, 1u << 31 | 1u << 24 | 0x1010);
  chip::display_raster::hold(1);
  pc::advance(ns(858.0 * 525 * 2, hz));
  EXPECT_EQ(chip::reg_read(0x1CD4) & (1u << 25), 0u);
  chip::display_raster::run(1);
  pc::advance(ns(858.0 * 525, hz));
  EXPECT_NE(chip::reg_read(0x1CD4) & (1u << 25), 0u);
  // A clear (bit 24 already set) is done at once.
  chip::reg_write(0x1CD0, chip::reg_read(0x1CD0) | 1u << 24);
  EXPECT_NE(chip::reg_read(0x1CD0) & (1u << 25), 0u);
}

}  // namespace
