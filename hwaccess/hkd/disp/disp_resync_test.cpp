// Display resynchronisation: display 1 re-timed onto display 0 at display
// 0's vsync, display 0 re-timed to follow a latched event by a delay, and
// the retired reset of display 0; the chip model's rasters restart where
// the registers say.
#include <gtest/gtest.h>

#include "hwaccess/hkd/disp/testing/disp_fixture.h"
#include "hwaccess/hkd/ovl/msg/ovl_msg.h"
#include "platform/chip/chip.h"
#include "platform/chip/models/video/display_model.h"
#include "platform/chip/models/video/display_raster_model.h"
#include "platform/steps/step_journal.h"

namespace disptest {
namespace {

class DispResync : public DispBoard {
 protected:
  void SetUp() override {
    DispBoard::SetUp();
    enable_vblank(0);
    enable_vblank(1);
  }
  // Both displays 858 x 525 (display 0 interlaced or not, display 1
  // interlaced), first active lines y0 and y1; display 0 stands at line l0.
  void timings(bool interlaced0, uint32_t y0, uint32_t y1, uint32_t l0) {
    Timing t0;
    t0.interlaced = interlaced0;
    t0.y_start = y0;
    Timing t1;
    t1.interlaced = 1;
    t1.y_start = y1;
    t1.dclk = 13500000;
    program_raster(0, t0);
    program_raster(1, t1);
    ASSERT_EQ(send_timing(0, t0), 0u);
    ASSERT_EQ(send_timing(1, t1), 0u);
    chip::display::set_status(0x1028, l0 << 21);
  }
  uint32_t crtc1_line() { return chip::reg_peek(0x1838) >> 16 & 0x7FF; }
  uint32_t crtc1_field() { return chip::reg_peek(0x1838) >> 29 & 1u; }
  uint32_t sd1_line() { return chip::reg_peek(0x1C18) & 0x3FF; }
  uint32_t sd1_code() { return chip::reg_peek(0x1C18) >> 16 & 0xF; }
};

TEST_F(DispResync, On525LineInterlacedDisplay0TheTransferredLineIs20Later) {
  for (bool interlaced : {false, true}) {
    SCOPED_TRACE(interlaced);
    timings(interlaced, 20, 20, 120);
    chip::reg_poke(0x1D7C, 0xABCD1234);
    g_hkd_disp.display[0].resync_request = 1;
    ovl_genlock[1].vblank_settled = 1;
    raise(DISP_VSYNC_BIT[0]);
    // Line 120 of display 0, 100 after its first active line: display 1's
    // line 120, or 140 with the 20 lines of the 525-line interlaced output.
    const uint32_t n = interlaced ? 140 : 120;
    EXPECT_EQ(crtc1_field(), 0u);
    EXPECT_EQ(sd1_code(), 2u);
    EXPECT_EQ(sd1_line(), n >> 1);
    EXPECT_EQ(crtc1_line(), n + 1) << "the first field starts on an odd line";
    EXPECT_EQ(g_hkd_disp.display[0].resync_request, 0xFFFFu);
    EXPECT_EQ(chip::reg_peek(0x1C00) & 6u, 6u) << "SD1's resync and coarse-phase bits";
    EXPECT_EQ(chip::reg_peek(0x1D7C) & 0xFFFFu, 0x1234u) << "the calibration word restored";
    EXPECT_EQ(ovl_genlock[1].vblank_settled, 0u) << "the genlock records reset";
    // Display 1's raster restarted there.
    EXPECT_EQ(chip::display_raster::position(1).line, n);
  }
  EXPECT_NE(
      hkdtest::tap_text().find("Vsync:  SSVCountCurr = 120, CurrDisp0Field = 0, SSVCountNew = 140, NewDisp1Field = 0"),
      std::string::npos);
  EXPECT_NE(hkdtest::tap_text().find("Vsync ResetDisplay  reg = "), std::string::npos);
}

TEST_F(DispResync, ALinePastDisplay1sLastWrapsAndFlipsTheField) {
  timings(false, 0, 100, 500);
  g_hkd_disp.display[0].resync_request = 1;
  raise(DISP_VSYNC_BIT[0]);
  // 100 + 500 = 600, past 525 lines: line 75 of the next frame.
  EXPECT_EQ(crtc1_field(), 1u);
  EXPECT_EQ(sd1_code(), 3u);
  EXPECT_EQ(crtc1_line(), 75u);
  EXPECT_EQ(sd1_line(), (76u >> 1) + (524u >> 1));
  // A request other than 1 is only forgotten.
  g_hkd_disp.display[0].resync_request = 3;
  chip::reg_poke(0x1838, 0);
  raise(DISP_VSYNC_BIT[0]);
  EXPECT_EQ(crtc1_line(), 0u);
  EXPECT_EQ(g_hkd_disp.display[0].resync_request, 0xFFFFu);
}

TEST_F(DispResync, SetSyncRetimesDisplay0OnlyWithoutABoundOverlayOnDisplay1) {
  Timing t;
  t.vtotal = 1125;
  t.htotal = 2200;
  t.dclk = 148500000;
  t.y_start = 41;
  ASSERT_EQ(send_timing(0, t), 0u);
  chip::reg_poke(0x1000, 2199 | 1124u << 16);
  chip::reg_poke(0x1800, 857 | 524u << 16);
  EXPECT_EQ(parse(0, DISP_HKI_SET_SYNC, {10}), DISP_BAD) << "no overlay on the display";
  ovl_overlay_display[0] = 0;
  steps::answer("ovlhki_overlay_busy", 1);
  EXPECT_EQ(parse(0, DISP_HKI_SET_SYNC, {10}), 13u);
  steps::answer("ovlhki_overlay_busy", 0);
  // The snapshot latched line 300; the display stands at line 700; 10 ms
  // are 675 lines of its 60 Hz field of 16,666 us.
  g_hkd_disp.display[0].snapshot.kept.line = 300;
  chip::display::set_status(0x1028, 700u << 21);
  chip::reg_poke(0x1838, 0x12345);
  ASSERT_EQ(parse(0, DISP_HKI_SET_SYNC, {10}), 0u);
  ASSERT_EQ(disp_mode_info(0)->ulFieldPeriodUs, 16666u);
  const uint32_t k = 1125u * 1000 * 10 / 16666;
  ASSERT_EQ(k, 675u);
  // 400 - 675 is before the frame: line 850 of the previous one, made odd
  // for the first field.
  EXPECT_EQ(chip::reg_peek(0x1038) >> 16 & 0x7FF, 851u);
  EXPECT_EQ(chip::reg_peek(0x1038) >> 29 & 1u, 0u);
  EXPECT_EQ(chip::reg_peek(0x1838), 0x12345u) << "display 1 untouched";
  // Bound to an overlay shown on display 1: display 1 too.
  ovl_overlay_display[1] = 1;
  g_ovlhki.unit[0].PartnerActive = 1;
  g_ovlhki.unit[0].PartnerOverlay = 1;
  ASSERT_EQ(parse(0, DISP_HKI_SET_SYNC, {10}), 0u);
  g_ovlhki.unit[0].PartnerActive = 0;
  EXPECT_NE(chip::reg_peek(0x1838), 0x12345u);
  EXPECT_EQ(chip::reg_peek(0x50) & (1u << 20 | 1u << 16), 1u << 20 | 1u << 16) << "both restarted";
}

TEST_F(DispResync, WithoutTimingSetSyncRefusesRatherThanDivide) {
  ovl_overlay_display[0] = 0;
  EXPECT_EQ(parse(0, DISP_HKI_SET_SYNC, {10}), DISP_BAD);
}

TEST_F(DispResync, ARequestOf0AtDisplay1sVsyncRunsTheRetiredResetOfDisplay0) {
  Timing t;
  t.y_start = 20;
  ASSERT_EQ(send_timing(0, t), 0u);
  chip::reg_poke(0x1000, 857 | 524u << 16);
  chip::reg_poke(0x1800, 857 | 524u << 16);
  chip::display::set_status(0x1028, 220u << 21);
  g_hkd_disp.display[1].resync_request = 0;
  raise(DISP_VSYNC_BIT[1]);
  EXPECT_NE(hkdtest::tap_text().find("Reached deprecated Primary Display reset code."), std::string::npos);
  // 200 lines after the first active line, in steps of 2: start 302.
  EXPECT_EQ(chip::reg_peek(0x1038) >> 16 & 0x7FF, 302u & 0x7FEu);
  EXPECT_EQ(chip::reg_peek(0x1418) & 0x3FF, 151u);
  EXPECT_EQ(chip::reg_peek(0x1418) >> 16 & 0xF, 2u);
  EXPECT_EQ(g_hkd_disp.display[1].resync_request, 0xFFFFu);
}

}  // namespace
}  // namespace disptest
