// The motion noise-reduction mode control on a host machine with the CPU
// held: the still detector's states over scripted motion, the console's
// trace, the static curve offsets, the SECAM switch on the decoder's status
// bit and the scene-change tuning of the curves.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "hwaccess/hkd/ovl/deint/deint_params.h"
#include "hwaccess/hkd/ovl/msg/ovl_msg.h"
#include "hwaccess/hkd/ovl/ovl_engine.h"
#include "hwaccess/hkd/testing/kernel_board_testing.h"
#include "hwaccess/lld/lld_regs.h"
#include "platform/kernel/hostkernel.h"

namespace {

class StillNr : public hkdtest::KernelBoard {
 protected:
  void SetUp() override {
    KernelBoard::SetUp();
    // A fatal failure in the base leaves s_ null, which TearDown checks before clearing the unit.
    if (HasFatalFailure()) return;
    s_ = &g_ovlhki.unit[1];
    // Zeroing the unit also leaves StillState[1] at 0, so the tuning words are not read and the
    // default counts of 20 and 4 hold in these tests.
    std::memset(s_, 0, sizeof *s_);
    r_ = &s_->Deint;
    r_->State = s_;
    for (int32_t& w : r_->NrOverride) w = 0;
    r_->NrParam[nrp::CONTROL_MODE] = 1;
    std::memset(Still_NR, 0, sizeof Still_NR);
    MotionNrModeControlInit();
    r_->StillState[0] = 1;  // motion noise reduction on
    // Either 240 lines or the clear status word is enough to keep the source off the SECAM path;
    // the SECAM test has to change both.
    s_->DeintWords.SourceHeight = 240;
    lld_wr32(info()->regbase, 0xA860, 0);
    hk_log_clear();
  }
  void TearDown() override {
    if (s_) std::memset(s_, 0, sizeof *s_);
    std::memset(Still_NR, 0, sizeof Still_NR);
    KernelBoard::TearDown();
  }
  void call(bool moving) {
    s_->DeintWords.MotionIndicator = moving ? 1 : 0;
    MotionNrModeControl(info(), r_);
  }
  std::string console() {
    // The buffer starts as zeros, so the returned string ends where a log shorter than the buffer
    // ends.
    std::vector<char> buf(1 << 16);
    hk_log_read(buf.data(), buf.size());
    return buf.data();
  }
  // The first call: state 0 to 1 with the defaults; the trace then on.
  void start(bool with_trace) {
    call(true);
    ASSERT_EQ(Still_NR[STILL_STATE], 1);
    // Set after the first call because state 0 clears the trace flag.
    Still_NR[STILL_TRACE] = with_trace;
    hk_log_clear();
  }

  OvlhkiOverlayState* s_ = nullptr;
  DeintOpRecord* r_ = nullptr;
};

TEST_F(StillNr, TwentyStillCallsAfterTheFirstReachImageNoiseReduction) {
  start(true);
  call(false);
  EXPECT_EQ(Still_NR[STILL_STATE], 2);
  EXPECT_EQ(Still_NR[STILL_TO_STILL_COUNTER], 20);
  // The call above loaded the counter with 20; these 19 bring it down to 1, and the next one
  // reaches state 3.
  for (int k = 0; k < 19; ++k) call(false);
  EXPECT_EQ(Still_NR[STILL_STATE], 2) << "one call short";
  EXPECT_EQ(Still_NR[STILL_STATIC], 0);
  call(false);
  EXPECT_EQ(Still_NR[STILL_STATE], 3);
  EXPECT_EQ(Still_NR[STILL_STATIC], 1);
  const std::string c = console();
  const std::string head = "MotNR: MotionNR->ToStill, ToStill_counter=20\n";
  const size_t at = c.find(head);
  ASSERT_NE(at, std::string::npos) << c;
  const size_t image = c.find("MotNR: Still_ImageNR:\n");
  ASSERT_NE(image, std::string::npos);
  ASSERT_GT(image, at);
  // The dots, one a field, between the per-field "[Moving]" lines of a non-SECAM source.
  const std::string between = c.substr(at + head.size(), image - at - head.size());
  // The dot is printed at the decrement and the Still_ImageNR line at the state change after it,
  // so the twentieth dot still falls inside this range.
  EXPECT_EQ(std::count(between.begin(), between.end(), '.'), 20) << between;
}

TEST_F(StillNr, MotionReturnsToMotionNoiseReductionAndTheToMotionCountHoldsImageNr) {
  start(false);
  call(false);
  // Takes the counter to 19, so the moving call below interrupts a countdown already in progress.
  call(false);
  ASSERT_EQ(Still_NR[STILL_STATE], 2);
  call(true);
  EXPECT_EQ(Still_NR[STILL_STATE], 1) << "motion in state 2";
  // Reach state 3, then four moving calls after the first return to state 1.
  for (int k = 0; k < 21; ++k) call(false);
  ASSERT_EQ(Still_NR[STILL_STATE], 3);
  call(true);
  EXPECT_EQ(Still_NR[STILL_STATE], 4);
  // Spends one count before the still call, so the loop further down, which sees 3, 2 and 1 left,
  // shows that a new entry to state 4 reloads the full 4.
  call(true);
  call(false);
  EXPECT_EQ(Still_NR[STILL_STATE], 3) << "a still call goes back";
  call(true);
  for (int k = 0; k < 3; ++k) {
    call(true);
    EXPECT_EQ(Still_NR[STILL_STATE], 4);
  }
  call(true);
  EXPECT_EQ(Still_NR[STILL_STATE], 1);
  EXPECT_EQ(Still_NR[STILL_STATIC], 0);
}

TEST_F(StillNr, StaticOffsetsStopAtZeroAndAtTheirLimits) {
  start(false);
  // The state is planted directly to skip the countdown. Control mode 1 keeps reapply_override()
  // from acting, so the offset is what moves the parameter.
  Still_NR[STILL_STATE] = 3;
  Still_NR[STILL_STATIC] = 1;
  struct Case {
    uint32_t word, n;
    int32_t value, offset, want;
  };
  const Case cases[] = {
      {20, nrp::CURVE_MIN, 6, -10, 0},  {20, nrp::CURVE_MIN, 28, 10, 32},    {22, nrp::WORD9, 250, 10, 255},
      {18, nrp::CURVE_STEP, 17, 3, 20}, {27, nrp::UV_HIGH_BREAK, 90, 0, 90},
  };
  for (const Case& k : cases) {
    // Clearing the previous case's offset keeps its parameter where it was, which is why the
    // step's mirror still reads 20 after the last case.
    for (int32_t& w : r_->NrOverride) w = 0;
    r_->NrOverride[k.word] = k.offset;
    r_->NrParam[k.n] = k.value;
    call(false);
    EXPECT_EQ(r_->NrParam[k.n], k.want) << "parameter " << k.n << " offset " << k.offset;
  }
  EXPECT_EQ(NR_PARAM_CURVE_STEP_STATIC, 20) << "the step's mirror follows";
  EXPECT_NE(console().find("[Static]\n"), std::string::npos);
}

TEST_F(StillNr, ASecamSourceSwitchesTheControlModeWithTheStaticFlag) {
  start(false);
  lld_wr32(info()->regbase, 0xA860, 1u << 9);
  s_->DeintWords.SourceHeight = 288;
  // One call enters state 2 and twenty count down; the flag changes on the last of them, and the
  // control mode moves with it.
  for (int k = 0; k < 21; ++k) call(false);
  ASSERT_EQ(Still_NR[STILL_STATIC], 1);
  EXPECT_EQ(r_->NrParam[nrp::CONTROL_MODE], 3);
  std::string c = console();
  EXPECT_NE(c.find("[Static](SECAM) "), std::string::npos) << c;
  hk_log_clear();
  // Enters state 4 with a count of 4; the four calls after it use that up and clear the flag.
  call(true);
  for (int k = 0; k < 4; ++k) call(true);
  ASSERT_EQ(Still_NR[STILL_STATIC], 0);
  EXPECT_EQ(r_->NrParam[nrp::CONTROL_MODE], 1);
  c = console();
  EXPECT_NE(c.find("[Moving](SECAM) "), std::string::npos) << c;
  EXPECT_EQ(c.find("[Moving]\n"), std::string::npos) << "no per-field print for SECAM";
}

TEST_F(StillNr, SceneChangeTuningResetsHoldsAndScalesTheCurves) {
  int32_t* p = r_->NrParam;
  p[nrp::CONTROL_MODE] = 3;
  p[nrp::SCD_MODE] = 2;
  NR_PARAM_CURVE_MIN_STATIC = 16;
  NR_PARAM_CURVE_UV_MIN_STATIC = 16;
  NR_PARAM_CURVE_STEP_STATIC = 0;
  NR_PARAM_CURVE_UV_STEP_STATIC = 8;
  uint32_t hold = 0;
  // The flags are set by hand here, in place of control_mode(), which derives them from the
  // scene-change value.
  r_->ScdReset = 1;
  DeintScdTuning(r_, &hold);
  EXPECT_EQ(p[nrp::CURVE_MIN], 32);
  EXPECT_EQ(hold, 2u);
  r_->ScdReset = 0;
  r_->ScdProportional = 1;
  p[nrp::SCD_MIN] = 100;
  p[nrp::SCD_MAX] = 300;
  g_deint_scdvalue = 200;
  // Both calls are spent on the hold of 2 that the reset left, so they write 32 although the
  // proportional flag is set.
  DeintScdTuning(r_, &hold);
  DeintScdTuning(r_, &hold);
  EXPECT_EQ(hold, 0u);
  EXPECT_EQ(p[nrp::CURVE_MIN], 32) << "held";
  DeintScdTuning(r_, &hold);
  EXPECT_EQ(p[nrp::CURVE_MIN], 24) << "half way from 16 to 32";
  // Half way from 0 to 32 is 16, and half way from 8 to 32 is 20.
  EXPECT_EQ(p[nrp::CURVE_STEP], 16);
  EXPECT_EQ(p[nrp::UV_STEP], 20);
  // Equal bounds, and a minimum above the maximum (it used to wrap the divisor): the mirrors.
  for (int32_t lo : {300, 301, 1000}) {
    p[nrp::SCD_MIN] = lo;
    p[nrp::SCD_MAX] = 300;
    DeintScdTuning(r_, &hold);
    EXPECT_EQ(p[nrp::CURVE_MIN], 16) << lo;
    EXPECT_EQ(p[nrp::CURVE_STEP], 0) << lo;
    EXPECT_EQ(p[nrp::UV_STEP], 8) << lo;
  }
  r_->ScdProportional = 0;
  p[nrp::CURVE_MIN] = 5;
  DeintScdTuning(r_, &hold);
  EXPECT_EQ(p[nrp::CURVE_MIN], 16) << "neither flag restores the mirrors";
  p[nrp::SCD_MODE] = 0;
  p[nrp::CURVE_MIN] = 5;
  DeintScdTuning(r_, &hold);
  EXPECT_EQ(p[nrp::CURVE_MIN], 5) << "tuning off";
}

}  // namespace
