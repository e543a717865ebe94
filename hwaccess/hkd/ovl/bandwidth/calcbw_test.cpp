// The request interval of loopback passes and display reads, and the
// line-buffer width factor.
#include "hwaccess/hkd/ovl/bandwidth/calcbw.h"

#include <gtest/gtest.h>

#include "hwaccess/hkd/testing/kernel_board_testing.h"
#include "platform/steps/step_journal.h"

namespace {

class RequestInterval : public hkdtest::KernelBoard {
 protected:
  // A loopback read of format 12, pixels 0 to 719 (768 pixels, 48 requests
  // of 32 bytes), VInc 0x1800 (two lines per output line: RW 96, RA 72),
  // line cost E = 100, spacing 20, both clocks 10 MHz.
  static OvlReqIntervalParams loopback() {
    OvlReqIntervalParams p{};
    p.bLoopback = 1;
    p.ulXClockHz = 10000000;
    p.ulPClockHz = 10000000;
    p.ulVInc = 0x1800;
    p.ulSurfaceFormat = 12;
    p.ulSrcXEnd = 719;
    p.uwExtraEolDelay = 97;
    p.ulSpacingX16 = 320;
    p.ulWidthFactorX100 = 100;
    p.ulReqInterval = 0xAAAA;
    return p;
  }
};

TEST_F(RequestInterval, TheLoopbackLimitsAndTheWidthMultiplier) {
  // Worst case (320 x (E x M / 100 - 16) >> 4) - 470 over RW 96; average
  // (320 x 84 >> 4) over RA 72; margin (320 x 90 >> 4) over RA.
  const struct {
    uint32_t width_factor, interval;
  } cases[] = {
      {100, 1210 / 96},  // M 100: the worst case decides
      {120, 1210 / 96},  // (120 x 75 - 9375) / 100 + 100 = 97 keeps M at 100
      {200, 1680 / 72},  // M 156: worst case 2330 / 96 = 24, the average 23 decides
  };
  for (const auto& c : cases) {
    OvlReqIntervalParams p = loopback();
    p.ulWidthFactorX100 = c.width_factor;
    ovlhki_CalculateRequestInterval(&p);
    EXPECT_EQ(p.ulReqInterval, c.interval) << "width factor " << c.width_factor;
  }
  EXPECT_EQ(hkdtest::tap_count("ASSERT:"), 0u);
}

TEST_F(RequestInterval, LargeRequestsAddTwoPerLineAndRaiseTheMaximum) {
  OvlReqIntervalParams p = loopback();
  p.ulSpacingX16 = 16 * 4000;
  ovlhki_CalculateRequestInterval(&p);
  EXPECT_EQ(p.ulReqInterval, 255u);
  p.bLargeRequest = 1;
  ovlhki_CalculateRequestInterval(&p);
  EXPECT_EQ(p.ulReqInterval, 2047u);
  // 1536 / 128 + 2 = 14 requests a line: RW 28, RA 21.
  p.ulSpacingX16 = 320;
  ovlhki_CalculateRequestInterval(&p);
  EXPECT_EQ(p.ulReqInterval, std::min(1210u / 28, 1800u / 21));
  ovlhki_CalculateRequestInterval(nullptr);
  EXPECT_EQ(hkdtest::tap_count("ASSERT:"), 0u);
}

TEST_F(RequestInterval, AZeroDivisorAssertsAndLeavesTheResult) {
  const struct {
    void (*make)(OvlReqIntervalParams&);
    const char* text;
  } cases[] = {
      {[](OvlReqIntervalParams& p) { p.ulVInc = 0; }, "LinesReqPerDestLineWorstCase = 0, div. by zero!!"},
      {[](OvlReqIntervalParams& p) { p.ulPClockHz = 4999; }, "PCLKInTensOfKHz = 0, div. by zero!!"},
      {[](OvlReqIntervalParams& p) { p.ulVInc = 1; }, "RequestsPerLineAvg = 0, div. by zero!!"},
      {[](OvlReqIntervalParams& p) {
         p.bLoopback = 0;
         p.uwDispHTotal = 0;
       },
       "Param->uwDispHTotal = 0, div. by zero!!"},
      {[](OvlReqIntervalParams& p) { p.ulSraOpSel = 5; }, "Unhandled case."},
  };
  for (const auto& c : cases) {
    hkdtest::tap_start();
    OvlReqIntervalParams p = loopback();
    c.make(p);
    ovlhki_CalculateRequestInterval(&p);
    EXPECT_EQ(hkdtest::tap_count("ASSERT:calcbw:"), 1u) << c.text;
    EXPECT_EQ(hkdtest::tap_count(c.text), 1u) << c.text;
    if (p.ulSraOpSel == 5) {
      EXPECT_EQ(p.ulReqInterval, 1210u / 96) << "an unknown SRA selector costs 3 like 0";
    } else {
      EXPECT_EQ(p.ulReqInterval, 0xAAAAu) << c.text;
    }
  }
}

TEST_F(RequestInterval, ADisplayReadOfNoDestinationLinesStillHasOneActiveLine) {
  // One source line of 720 pixels (768 read, 48 requests) on a 858 x 525
  // display at 27 MHz (refresh 5995 hundredths), memory at 200 MHz, a
  // destination of no lines: (0 + 1000) / 525 gives one active line.
  OvlReqIntervalParams p{};
  p.ulDispClockHz = 27000000;
  p.ulXClockHz = 200000000;
  p.ulVInc = 0x1000;
  p.ulPrefetchWeight0 = 1;
  p.ulPrefetchWeight1 = 1;
  p.uwDispHTotal = 858;
  p.uwDispVTotal = 525;
  p.ulSurfaceFormat = 12;
  p.ulSrcXEnd = 719;
  p.ulDstXEnd = 1919;
  p.ulDstYStart = 100;
  p.ulDstYEnd = 100;
  ovlhki_CalculateRequestInterval(&p);
  EXPECT_EQ(hkdtest::tap_count("ASSERT:"), 0u);
  // Active time 1 x 10000 / 5995 = 1, 1536 bytes: 153600 a millisecond;
  // bandwidth limit 1302 x 32 x 9 / 10000 = 37 below the line limit
  // (233100 x 2778 / 31473 - 1000) / 48 = 407 and the prefetch limit
  // (200000000 / 10491 - 2000) / 96 = 177.
  EXPECT_EQ(p.ulReqInterval, 37u);
  // A display of zero lines asserts and leaves the result.
  p.uwDispVTotal = 0;
  ovlhki_CalculateRequestInterval(&p);
  EXPECT_EQ(p.ulReqInterval, 37u);
  EXPECT_EQ(hkdtest::tap_count("RefreshRateX100 = 0, div. by zero!!"), 1u);
}

TEST_F(RequestInterval, APassIntervalOfZeroOrAbove255IsStoredAndReported) {
  const OvlDisplayMode mode{10000000, 27000000, 10000000, 857, 524, 1};
  OvlhkiOverlayState state{};
  LOOP_BACK_OP pass{};
  pass.rfv_SURFACE_FORMAT = 12;
  pass.rfv_OV0_SOURCE_X_END = 719;
  pass.rfv_OV0_V_INC = 0x1800;
  pass.rfv_VLBW_EXTRA_EOL_DELAY = 97;
  pass.rfv_VLBW_SPACING_M1 = 19;
  AutoSetVideoScalerLBRequestInterval(&state, &pass, &mode);
  EXPECT_EQ(pass.rfv_OV0_REQ_INTERVAL, 1210u / 96);
  EXPECT_EQ(hkdtest::tap_count("ASSERT:"), 0u);
  // A line cost of 3 leaves no average time: 0, stored and reported.
  pass.rfv_OV0_REQ_INTERVAL = 0;
  pass.rfv_VLBW_EXTRA_EOL_DELAY = 0;
  AutoSetVideoScalerLBRequestInterval(&state, &pass, &mode);
  EXPECT_EQ(pass.rfv_OV0_REQ_INTERVAL, 0u);
  EXPECT_EQ(hkdtest::tap_count("OVx_REQ_INTERVAL doesn't seem to be reasonable"), 1u);
  // An interval already set is kept, and 300 is reported.
  pass.rfv_OV0_REQ_INTERVAL = 300;
  AutoSetVideoScalerLBRequestInterval(&state, &pass, &mode);
  EXPECT_EQ(pass.rfv_OV0_REQ_INTERVAL, 300u);
  EXPECT_EQ(hkdtest::tap_count("OVx_REQ_INTERVAL doesn't seem to be reasonable"), 2u);
}

TEST_F(RequestInterval, TheWidthFactorFollowsTheLineBufferWrap) {
  LOOP_BACK_OP pass{};
  EXPECT_EQ(ovlhki_calcbw_width_factor(&pass, 100), 100u) << "no advanced mode";
  pass.rfv_LB_ADV_MODE_EN = 1;
  pass.rfv_P1_LB_LINE_LENGTH = 40;
  pass.rfv_P1_LB_WRAP_LENGTH = 80;
  pass.rfv_P23_LB_LINE_LENGTH = 40;
  pass.rfv_P23_LB_WRAP_LENGTH = 30;
  EXPECT_EQ(ovlhki_calcbw_width_factor(&pass, 100), 200u);
  pass.rfv_SURFACE_FORMAT = 13;
  pass.rfv_VLBW_DISABLE_P1 = 1;
  EXPECT_EQ(ovlhki_calcbw_width_factor(&pass, 100), 150u) << "the chroma planes decide";
  EXPECT_EQ(hkdtest::tap_count("ASSERT:"), 0u);
  pass.rfv_VLBW_DISABLE_P1 = 0;
  pass.rfv_P1_LB_LINE_LENGTH = 0;
  EXPECT_EQ(ovlhki_calcbw_width_factor(&pass, 100), 100u);
  EXPECT_EQ(hkdtest::tap_count("Pass->rfv_P1_LB_LINE_LENGTH is ZERO"), 1u);
}

TEST_F(RequestInterval, TheAccumulatorStartMovesByHalfAStepForTheOtherFieldOfAnInterlacedDisplay) {
  OvlhkiOverlayState state{};
  LOOP_BACK_OP pass{};
  DisplayOutput record{};
  pass.rfv_OV0_V_INC = 0x2000;
  pass.rfv_OV0_P1_V_ACCUM_INIT = 104;
  pass.rfv_OV0_P23_V_ACCUM_INIT = 72;
  // A progressive display, or no display record: 1 and nothing changed.
  pass.Display_Read_Pntr = &record;
  EXPECT_EQ(CalcLBAccumInitForInterlacedDisp(&state, &pass, 2, 0), 1u);
  state.DisplayInterlaced = 1;
  pass.Display_Read_Pntr = nullptr;
  EXPECT_EQ(CalcLBAccumInitForInterlacedDisp(&state, &pass, 2, 0), 1u);
  EXPECT_EQ(pass.rfv_OV0_P1_V_ACCUM_INIT, 104u);
  // A bottom field shown from an even destination line: half a step later.
  pass.Display_Read_Pntr = &record;
  record.LoopbackImageType = 2;
  record.PHYSICAL_DestTop = 0;
  EXPECT_EQ(CalcLBAccumInitForInterlacedDisp(&state, &pass, 1, 0), 0u) << "the field is not the display's";
  EXPECT_EQ(pass.rfv_OV0_P1_V_ACCUM_INIT, 104u + 0x2000 / 256);
  EXPECT_EQ(pass.rfv_OV0_P23_V_ACCUM_INIT, 72u + 0x2000 / 512);
  EXPECT_EQ(CalcLBAccumInitForInterlacedDisp(&state, &pass, 1, 1), 1u) << "a later field";
  // A top field from an even line: unchanged, and its polarity matches.
  pass.rfv_OV0_P1_V_ACCUM_INIT = 104;
  record.LoopbackImageType = 1;
  EXPECT_EQ(CalcLBAccumInitForInterlacedDisp(&state, &pass, 1, 0), 1u);
  EXPECT_EQ(pass.rfv_OV0_P1_V_ACCUM_INIT, 104u);
  // A frame takes the display's polarity.
  record.LoopbackImageType = 3;
  EXPECT_EQ(CalcLBAccumInitForInterlacedDisp(&state, &pass, 2, 0), 1u);
  EXPECT_EQ(record.FieldPolarityOfDispBuffer, 2u);
  EXPECT_EQ(pass.rfv_OV0_P1_V_ACCUM_INIT, 104u + 0x2000 / 256);
}

}  // namespace
