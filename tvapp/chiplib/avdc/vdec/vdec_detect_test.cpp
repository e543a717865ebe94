// The detection steps of the engine's service: the input-signal scan and
// the standard auto-detection step.
#include "tvapp/chiplib/avdc/vdec/vdec_testing.h"

namespace {

using namespace vdectest;

// Runs the two detection steps that the service would run, calling them directly so that a test
// decides when each pass happens. The scan tests start a scan by command, set a measured level and
// call step(), which judges the input selected before it and selects the next. The auto-detection
// tests preset the detector's status registers, call detect() and look at activeStandard. All of
// them start from a running composite set-up, which the scan has to bring back at its end.
class VdecDetect : public VdecBoard {
 protected:
  void SetUp() override {
    VdecBoard::SetUp();
    run_composite();
  }
  uint32_t step() { return HfwVdec_InputScanStep(&context_, &state()); }
  uint32_t detect() { return HfwVdec_AutoDetectStep(&context_, &state()); }
  // The scan reads the level from bits 16-27 and counts 3 or more as a signal.
  static void level(uint32_t value) { status(0xA000, value << 16); }
};

// ---- Input-signal scan -------------------------------------------------------------------------

TEST_F(VdecDetect, AScanMeasuresTheListedInputsAndRestoresTheAdcs) {
  uint32_t adc_before[8];
  // Each register gets its own value, so a restore that mixes up ADCs or swaps the two registers
  // of a pair shows.
  for (uint32_t n = 0; n < 4; ++n) {
    poke(kVdecAdcRegs[n].control, 0x100 + n);
    poke(kVdecAdcRegs[n].select, 0x200 + n);
  }
  for (uint32_t n = 0; n < 4; ++n) {
    adc_before[2 * n] = reg(kVdecAdcRegs[n].control);
    adc_before[2 * n + 1] = reg(kVdecAdcRegs[n].select);
  }
  ASSERT_EQ(cmd(HFW_VDEC_CMD_DETECT_INPUT_START, 3, 255, 12, 255), HFW_VDEC_OK);
  EXPECT_EQ(state().engineState, HFW_VDEC_STATE_INPUT_SCAN);
  // HfwVdec_InputScanStart itself sets 100; the command must end with 50.
  EXPECT_EQ(state().servicePeriodMs, 50u);
  EXPECT_EQ(state().inputDetectIndex, 0u);
  EXPECT_EQ(reg(0xAD00), 0xC0u);
  EXPECT_EQ(reg(0xAD14), 0xA0008000u);
  EXPECT_EQ(field(reg(0xA904), 28, 29), 0u) << "input 3: ADC 0 in slot 2";
  EXPECT_EQ(field(reg(0xA094), 24, 25), 2u);
  EXPECT_EQ(reg(0xBA0), 1u << 3);

  // The first step measures input 3 (a signal) and selects input 12.
  level(3);
  ASSERT_EQ(step(), HFW_VDEC_OK);
  // Position 1 holds 255 and is skipped, so the index goes from 0 to 2. Result bits follow the
  // list position, not the input number: input 3 at position 0 gives bit 0.
  EXPECT_EQ(state().inputDetectIndex, 2u);
  EXPECT_EQ(state().inputDetectResult, 1u);
  EXPECT_EQ(field(reg(0xA904), 28, 29), 2u) << "input 12: ADC 2";
  EXPECT_EQ(reg(0xBB0), 1u << 2);

  // The second measures input 12 (no signal), finds nothing after it and ends.
  level(2);
  log_on();
  ASSERT_EQ(step(), HFW_VDEC_OK);
  EXPECT_EQ(state().inputDetectIndex, kVdecScanDone);
  EXPECT_EQ(state().inputDetectResult, 1u);
  EXPECT_EQ(reg(0xAD00), 0u);
  EXPECT_EQ(reg(0xAD14), 0xAD808000u);
  EXPECT_EQ(field(reg(0xA904), 24, 25), 1u) << "the composite routing again";
  // The last step applies the connector first and writes the saved words after it, so these also
  // win over what the connector routing put into its own ADC.
  for (uint32_t n = 0; n < 4; ++n) {
    EXPECT_EQ(reg(kVdecAdcRegs[n].control), adc_before[2 * n]) << n;
    EXPECT_EQ(reg(kVdecAdcRegs[n].select), adc_before[2 * n + 1]) << n;
  }
  ASSERT_EQ(cmd(HFW_VDEC_CMD_DETECT_INPUT_RESULT), HFW_VDEC_OK);
  EXPECT_TRUE(frame_.param1 == 1 && frame_.param2 == 0 && frame_.param3 == 0 && frame_.param4 == 0);
}

TEST_F(VdecDetect, AScanOfNoInputLeavesTheAdcsAsTheyWere) {
  // The connector's ADC set-up: INIT has left the saved words at 0.
  const uint32_t control = reg(0xBA4), select = reg(0xBA8);
  // The saved words are 0, so the comparison below proves something just when the live register is
  // not.
  ASSERT_NE(control, 0u);
  log_on();
  ASSERT_EQ(cmd(HFW_VDEC_CMD_DETECT_INPUT_START, 255, 255, 255, 255), HFW_VDEC_OK);
  EXPECT_EQ(state().inputDetectIndex, kVdecScanDone);
  EXPECT_EQ(state().servicePeriodMs, 50u);
  EXPECT_EQ(state().engineState, HFW_VDEC_STATE_INPUT_SCAN);
  EXPECT_FALSE(wrote_any({0xAD00, 0xAD14})) << "no measurement started";
  ASSERT_EQ(step(), HFW_VDEC_OK);
  EXPECT_EQ(reg(0xBA4), control) << "the saved zeros are not written back";
  EXPECT_EQ(reg(0xBA8), select);
  // The log is searched too, since a zero written and then overwritten would not show in the final
  // values.
  for (uint32_t n = 0; n < 4; ++n) {
    for (uint32_t v : writes_to(kVdecAdcRegs[n].control)) EXPECT_NE(v, 0u) << n;
    for (uint32_t v : writes_to(kVdecAdcRegs[n].select)) EXPECT_NE(v, 0u) << n;
  }
  // The 9s must be replaced by the result, even when it is zero.
  ASSERT_EQ(cmd(HFW_VDEC_CMD_DETECT_INPUT_RESULT, 9, 9, 9, 9), HFW_VDEC_OK);
  EXPECT_TRUE(frame_.param1 == 0 && frame_.param2 == 0 && frame_.param3 == 0 && frame_.param4 == 0);
}

TEST_F(VdecDetect, AScanStartsInAnyStateAndSelectsOnlyRealInputs) {
  ASSERT_EQ(cmd(HFW_VDEC_CMD_STOP), HFW_VDEC_OK);
  ASSERT_EQ(cmd(HFW_VDEC_CMD_DETECT_INPUT_START, 255, 7, 255, 255), HFW_VDEC_OK);
  EXPECT_EQ(state().engineState, HFW_VDEC_STATE_INPUT_SCAN);
  EXPECT_EQ(state().inputDetectIndex, 1u);
  log_on();
  EXPECT_EQ(HfwVdec_InputScanSelect(255), HFW_VDEC_ERR_RANGE);
  EXPECT_EQ(HfwVdec_InputScanSelect(20), HFW_VDEC_ERR_RANGE) << "no ADC 4";
  EXPECT_EQ(HfwVdec_InputScanSelect(200), HFW_VDEC_ERR_RANGE);
  EXPECT_TRUE(writes().empty());
  // The scan measures input 7 and ends at the 255s after it.
  level(5);
  ASSERT_EQ(step(), HFW_VDEC_OK);
  EXPECT_EQ(state().inputDetectIndex, kVdecScanDone);
  // Input 7 sits at position 1, hence 1 << 1 = 2.
  EXPECT_EQ(state().inputDetectResult, 2u);
}

// ---- Standard auto-detection step -----------------------------------------------------------------

TEST_F(VdecDetect, ASettlingColourSignalHoldsTheDetectorForNinePasses) {
  state().standard = 2;
  state().allowedStandards = 0xFF;
  // Bit 13 says the detector is settling, bit 15 that its result may be used. With colour present,
  // bit 13 starts the hold.
  status(0xA134, (1u << 13) | (1u << 15));
  status(0xA10C, 0);  // colour present
  poke(0xA940, 0);    // the 0xA114 path
  status(0xA114, 1u << 1);
  // The counter goes from 1 to 9 here and each pass returns early; the tenth reaches 10 and goes
  // on. The counter belongs to the process, not to the state, so this count relies on it starting
  // at 0.
  for (int pass = 1; pass <= 9; ++pass) {
    EXPECT_EQ(detect(), HFW_VDEC_ERR_NOT_DETECTED) << pass;
    EXPECT_EQ(state().activeStandard, 0u);
  }
  EXPECT_EQ(detect(), HFW_VDEC_OK) << "the tenth pass evaluates the detector";
  EXPECT_EQ(state().activeStandard, 7u);
  // Without colour the counter starts again.
  state().activeStandard = 0;
  status(0xA10C, 1u << 10);
  status(0xA114, 1u << 0);
  EXPECT_EQ(detect(), HFW_VDEC_ERR_NOT_DETECTED) << "candidate 1 is what standard 2 covers";
  status(0xA10C, 0);
  EXPECT_EQ(detect(), HFW_VDEC_ERR_NOT_DETECTED) << "held again";
}

TEST_F(VdecDetect, CandidatesTheStandardCoversOrTheMaskRefuses) {
  // Bit 13 stays clear, so no row is held and each is judged on its first pass.
  status(0xA134, 1u << 15);
  status(0xA10C, 0);
  struct Case {
    uint32_t standard, allowed, a940, a95c, a114, ac44, result, detected;
  } cases[] = {
      {14, 0x02, 0, 0, 1u << 1, 0, HFW_VDEC_OK, 7},                       // 7 over 14
      {10, 0x02, 0, 0, 1u << 1, 0, HFW_VDEC_ERR_NOT_DETECTED, 0},         // 7-13 cover 7
      {16, 0x01, 0, 0, 1u << 0, 0, HFW_VDEC_ERR_NOT_DETECTED, 0},         // 16 covers 1 here
      {16, 0x01, 1u << 4, 1u << 28, 0, 0, HFW_VDEC_OK, 1},                // but not on 0xA95C's path
      {2, 0x04, 0, 0, (1u << 1) | (1u << 6), 1u << 23, HFW_VDEC_OK, 18},  // 18 needs X, S and colour
      {20, 0x04, 0, 0, (1u << 1) | (1u << 6), 1u << 23, HFW_VDEC_ERR_NOT_DETECTED, 0},
      {2, 0xFB, 0, 0, (1u << 1) | (1u << 6), 1u << 23, HFW_VDEC_ERR_NOT_DETECTED, 0},  // bit 2 not allowed
      {2, 0xFF, 1u << 4, 1u << 31, 0, 0, HFW_VDEC_OK, 16},
      {2, 0xFF, 1u << 4, 1u << 29, 0, 0, HFW_VDEC_OK, 14},
      {2, 0xFF, 0, 0, 1u << 3, 0, HFW_VDEC_OK, 4},
      {2, 0xFF, 0, 0, 0, 0, HFW_VDEC_ERR_NOT_DETECTED, 0},
  };
  for (const Case& c : cases) {
    state().standard = c.standard;
    state().allowedStandards = c.allowed;
    // A refused candidate leaves activeStandard alone, so an earlier row's result would otherwise
    // remain.
    state().activeStandard = 0;
    poke(0xA940, c.a940);
    status(0xA95C, c.a95c);
    status(0xA114, c.a114);
    status(0xAC44, c.ac44);
    EXPECT_EQ(detect(), c.result) << c.standard << " " << std::hex << c.a114 << " " << c.a95c;
    EXPECT_EQ(state().activeStandard, c.detected) << c.standard;
  }
  // On the 0xA114 path bit 14 of 0xACF0 follows S.
  poke(0xA940, 0);
  status(0xA114, 0);
  (void)detect();
  // The bit is written before a candidate is chosen, so it changes although neither call detects
  // anything.
  EXPECT_NE(reg(0xACF0) & (1u << 14), 0u);
  status(0xA114, 1u << 6);
  (void)detect();
  EXPECT_EQ(reg(0xACF0) & (1u << 14), 0u);
  // Without V nothing is evaluated.
  status(0xA134, 0);
  // Bit 3 gave standard 4 in the table above with the same mask, so the refusal comes from the
  // missing V.
  status(0xA114, 1u << 3);
  state().standard = 2;
  EXPECT_EQ(detect(), HFW_VDEC_ERR_NOT_DETECTED);
}

}  // namespace
