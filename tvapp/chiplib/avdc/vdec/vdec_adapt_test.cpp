// The adaptation pass: classification and the cases it applies, the debug
// control register, the override mask of code 79 and the control loops.
#include "tvapp/chiplib/avdc/vdec/vdec_testing.h"

namespace {

using namespace vdectest;

// Fixture for the adaptation tests. Each starts with a composite input already running, so a test
// that needs another standard switches with use_standard() and then steps the engine with pass(),
// one call per round.
class VdecAdapt : public VdecBoard {
 protected:
  void SetUp() override {
    VdecBoard::SetUp();
    run_composite();  // standard 2, running
  }
  // Programs `standard` and loads its adaptation table, as SET_STANDARD and START do.
  void use_standard(uint32_t standard) {
    // The standard is set directly in the state, so both calls below are needed: the first
    // programs the registers, the second loads the table that pass() works from. A failed ASSERT
    // leaves this helper but not the calling test.
    state().standard = standard;
    ASSERT_EQ(HfwVdec_ProgramStandard(&context_, &state()), HFW_VDEC_OK);
    HfwVdec_LoadAdaptTable(&context_, &state());
  }
  // Feeds the three measurements to the next pass. gmoop belongs in the upper half of 0xA4F0,
  // hence the shift; the other two sit in the low bits of their registers.
  static void measure(uint32_t ghp, uint32_t gmoop, uint32_t gmip) {
    poke(0xA6C8, ghp);
    poke(0xA4F0, gmoop << 16);
    poke(0xA4EC, gmip);
  }
  uint32_t pass() { return HfwVdec_Adapt(&context_, &state()); }
};

// Each row gives a standard and three measurements, then the case number expected in adaptState
// and one register field that the case must leave behind. Pairs such as 8320 and 8321 sit on both
// sides of a threshold and show that the threshold value itself still belongs to the lower class.
TEST_F(VdecAdapt, TheMeasurementsChooseTheCase) {
  struct Row {
    uint32_t standard, ghp, gmoop, gmip;
    int32_t adapt_state;
    uint32_t reg, lo, hi, value;  // a field the case leaves
  };
  // clang-format off
  const Row rows[] = {
      {1, 12801, 513, 1441, 1, 0xA4D0, 0, 7, 0xB4},      // PACK 63: case 1
      {2, 12801, 513, 1441, 0xFFFF, 0xA4D0, 0, 7, 0x74}, // case 1's list, then 0x74
      {5, 12801, 513, 1441, 0xFFFF, 0xA5CC, 0, 7, 0x68},
      {3, 0, 0, 0, 1, 0xA5CC, 0, 7, 0x68},
      {1, 8320, 0, 0, 1, 0xA5CC, 0, 7, 0x68},            // GHP on the threshold: HP 1, case 1
      {1, 8321, 0, 0, 2, 0xA5CC, 0, 7, 0xA0},            // HP 2: case 2
      {7, 3200, 0, 0, 0, 0xA5E4, 16, 23, 2},             // GHP on the threshold: HP 0
      {7, 3201, 0, 0, 1, 0xA5E4, 16, 23, 2},
      {7, 9000, 0, 9, 0xFFAB, 0xA620, 0, 15, 0x2008},
      {7, 9000, 0, 9, 0xFFAB, 0xA5E4, 16, 23, 11},      // IN is not 0
      {12, 9000, 0, 0, 1, 0xA5E4, 16, 23, 2},
      {7, 20000, 800, 4000, 0xFFFE, 0xA494, 16, 23, 0xE0},
      {15, 16385, 769, 3585, 0xFFFE, 0xA490, 16, 23, 0x35},
      {15, 16385, 769, 3585, 0xFFFE, 0xA480, 12, 15, 2},
      {16, 9601, 513, 1921, 0xFFFE, 0xA490, 16, 23, 0x50},
      {16, 0, 0, 0, 0, 0xA544, 0, 7, 0x20},
  };
  // clang-format on
  for (const Row& r : rows) {
    use_standard(r.standard);
    measure(r.ghp, r.gmoop, r.gmip);
    // 0x1234 matches no expected case, so a pass that failed to store its choice would be caught
    // here instead of passing on the previous row's value.
    state().adaptState = 0x1234;
    ASSERT_EQ(pass(), HFW_VDEC_OK);
    EXPECT_EQ(state().adaptState, r.adapt_state) << r.standard << " " << r.ghp;
    EXPECT_EQ(field(reg(r.reg), r.lo, r.hi), r.value) << r.standard << " " << r.ghp;
  }
  // These reads follow the last row, standard 16 with all measurements at zero, which is why the
  // remembered GHP is 0.
  EXPECT_EQ(reg(0xA710), 0u);
  EXPECT_EQ(reg(0xA69C), 0x86020u);
  EXPECT_EQ(vdecLastMeasurements.ghp, 0u);

  // Standard 16's case 0xFFFE leaves 0xA480 alone; standard 4 has no adaptation.
  use_standard(16);
  // Zero is a marker: standard 15 puts 2 in bits 12 to 15 of this register for the same case
  // number, so a case number does not name the same register list for each standard.
  poke(0xA480, 0);
  measure(9601, 513, 1921);
  ASSERT_EQ(pass(), HFW_VDEC_OK);
  EXPECT_EQ(reg(0xA480), 0u);
  use_standard(4);
  state().adaptState = 1;
  // The log starts after use_standard(), so the writes made by programming are not counted against
  // the pass.
  log_on();
  ASSERT_EQ(pass(), HFW_VDEC_OK);
  EXPECT_EQ(state().adaptState, 1);
  EXPECT_FALSE(wrote_any({0xA5CC, 0xA468, 0xA710, 0xA69C}));
  // Applying a case directly reports that standard 4 has none, while the full pass above treats
  // the same situation as success and keeps adaptState.
  EXPECT_EQ(HfwVdec_ApplyAdaptCase(&context_, &state()), HFW_VDEC_ERR_NOT_APPLICABLE);
}

// Bit 0 of 0xA634 freezes adaptation. The state starts at 2 and 0xA5CC at 0, so the 1 and the 0x68
// can come from nothing but the pass that first sees the freeze.
TEST_F(VdecAdapt, FreezingAppliesCaseOneOnce) {
  measure(0, 0, 0);
  poke(0xA634, 1);
  poke(0xA5CC, 0);
  state().adaptState = 2;
  ASSERT_EQ(pass(), HFW_VDEC_OK);
  EXPECT_EQ(state().adaptState, 1);
  EXPECT_EQ(field(reg(0xA5CC), 0, 7), 0x68u);
  log_on();
  ASSERT_EQ(pass(), HFW_VDEC_OK);
  ASSERT_EQ(pass(), HFW_VDEC_OK);
  EXPECT_FALSE(wrote_any({0xA5CC, 0xA468, 0xA710, 0xA69C})) << "frozen";
  // Thawed, the pass classifies again; frozen again, case 1 once more.
  poke(0xA634, 0);
  ASSERT_EQ(pass(), HFW_VDEC_OK);
  // The log still runs from before the two frozen passes, so the single write belongs to the
  // thawed pass.
  EXPECT_EQ(writes_to(0xA69C).size(), 1u);
  poke(0xA634, 1);
  poke(0xA5CC, 0);
  ASSERT_EQ(pass(), HFW_VDEC_OK);
  EXPECT_EQ(field(reg(0xA5CC), 0, 7), 0x68u);
}

// Bit 2 prints the dump on each pass, while bit 31 prints the version line once and clears itself.
// Two passes therefore give dump, version, dump. The measurements appear in hexadecimal: 12801 is
// 3201, 513 is 201 and 1441 is 5a1.
TEST_F(VdecAdapt, TheDebugRegisterPrintsRoutesAndSkips) {
  measure(12801, 513, 1441);
  poke(0xA688, 5u << 16);
  poke(0xA68C, 7u << 16 | 6u);
  poke(0xA634, (1u << 31) | (1u << 2));
  std::string out = stdout_of([&] {
    ASSERT_EQ(pass(), HFW_VDEC_OK);
    ASSERT_EQ(pass(), HFW_VDEC_OK);
  });
  const std::string dump = "HP=3, OUT=3 IN=3, PACK=3f CASE=ffff GHP=3201 GMOOP=201 GMIP=5a1 BW=5 color=7 Ncolor=6\n";
  EXPECT_EQ(out, dump + "VDEC FW VERSION:2009-03-16\n" + dump);
  EXPECT_EQ(reg(0xA634), 1u << 2) << "bit 31 cleared";

  // Bit 3 routes the test registers; bit 1 skips the loops.
  poke(0xA634, (1u << 3) | (1u << 1));
  log_on();
  ASSERT_EQ(pass(), HFW_VDEC_OK);
  EXPECT_EQ(reg(0x820), 0x2001u);
  EXPECT_EQ(reg(0x824), 0x7C7C00u);
  EXPECT_EQ(reg(0xAC8), 0x88000u);
  EXPECT_EQ(reg(0xACC), 0x2000040u);
  EXPECT_EQ(reg(0xAAC0), 0x80000000u);
  EXPECT_FALSE(wrote_any({0xA1F0, 0xA2D4, 0xA2BC, 0xA234, 0xA8C0}));
  // The same loops write again once the register is zero, which shows that the silence above came
  // from the debug bits and not from idle loops.
  poke(0xA634, 0);
  log_on();
  ASSERT_EQ(pass(), HFW_VDEC_OK);
  EXPECT_TRUE(wrote_any({0xA1F0, 0xA2D4, 0xA2BC, 0xA234}));
}

// Bit 0 of the mask selects all the groups. The pattern 0x12345678 differs from each parked field,
// so a changed field is visible and the untouched half still shows: 0xA2A0 becomes 0x12340100,
// with its upper half kept.
TEST_F(VdecAdapt, OverrideAllParksTwelveGroupsAndStopsTheLoops) {
  const uint32_t parked[] = {0xA2D4, 0xA278, 0xA2A0, 0xA29C, 0xA2BC, 0xA234, 0xA2D0,
                             0xA2C0, 0xA8C0, 0xA8EC, 0xA28C, 0xAC5C, 0xAA64, 0xA378};
  for (uint32_t r : parked) poke(r, 0x12345678u);
  state().combUpdated = 0;
  ASSERT_EQ(cmd(HFW_VDEC_CMD_SET_OVERRIDES, 1), HFW_VDEC_OK);
  EXPECT_EQ(field(reg(0xA2D4), 14, 15), 0u);
  EXPECT_EQ(field(reg(0xA2D4), 0, 7), 6u);
  EXPECT_EQ(field(reg(0xA278), 16, 23), 0xCCu);
  EXPECT_EQ(reg(0xA2A0), 0x12340100u);
  EXPECT_EQ(reg(0xA29C), 0x01005678u);
  EXPECT_EQ(field(reg(0xA2BC), 14, 15), 0u);
  EXPECT_EQ(reg(0xA234), 0u);
  EXPECT_EQ(field(reg(0xA2D0), 9, 9), 0u);
  EXPECT_EQ(field(reg(0xA2C0), 15, 15), 1u);
  EXPECT_EQ(reg(0xA8C0), 0x38000000u);
  // Worked through, 0x12345678 & 0xBFFF is 0x1678, and setting bit 8 gives 0x1778; the upper half
  // and bit 14 are dropped.
  EXPECT_EQ(reg(0xA8EC), (0x12345678u & 0xBFFFu) | 0x100u);
  EXPECT_EQ(reg(0xA28C), 0x19E72035u);
  EXPECT_EQ(state().combUpdated, 1u) << "the comb filter re-programmed";
  EXPECT_EQ(reg(0xAC5C), 0x0F1A8080u);
  EXPECT_EQ(field(reg(0xAA64), 20, 20), 0u);
  EXPECT_EQ(field(reg(0xA378), 14, 15), 0u);

  // Raises the status bits that the loops react to, so the missing writes below are due to the
  // mask and not to a lack of work.
  status(0xA110, 0xFFFFFFFFu);
  status(0xA0B4, 0xFFFFFFFFu);
  poke(0xA8EC, 1u << 15);
  status(0xAD8C, 1u << 8);
  log_on();
  for (int i = 0; i < 3; ++i) ASSERT_EQ(pass(), HFW_VDEC_OK);
  EXPECT_FALSE(wrote_any(
      {0xA2D4, 0xA278, 0xA2A0, 0xA29C, 0xA2BC, 0xA234, 0xA2D0, 0xA2C0, 0xA8C0, 0xA8AC, 0xA378, 0xAA64, 0xA868}));
  EXPECT_TRUE(wrote_any({0xA1F0})) << "the loops outside the mask run";

  // One bit parks and stops only its own loop; clearing it restores nothing.
  poke(0xA234, 7);
  ASSERT_EQ(cmd(HFW_VDEC_CMD_SET_OVERRIDES, 1u << 12), HFW_VDEC_OK);
  EXPECT_EQ(reg(0xA234), 7u);
  log_on();
  ASSERT_EQ(pass(), HFW_VDEC_OK);
  EXPECT_FALSE(wrote_any({0xAA64}));
  EXPECT_TRUE(wrote_any({0xA234, 0xA2D4}));
}

TEST_F(VdecAdapt, LoopsFollowTheStatusBits) {
  // 0xA108 loop (standard 2): engaged once on bit 1, released when it clears.
  status(0xA108, 1u << 1);
  poke(0xA500, 0);
  poke(0xA520, 0);
  ASSERT_EQ(pass(), HFW_VDEC_OK);
  EXPECT_EQ(reg(0xA500), 1u << 21);
  EXPECT_EQ(reg(0xA520), 1u << 23);
  log_on();
  ASSERT_EQ(pass(), HFW_VDEC_OK);
  EXPECT_FALSE(wrote_any({0xA500, 0xA520}));
  status(0xA108, 0);
  ASSERT_EQ(pass(), HFW_VDEC_OK);
  EXPECT_EQ(field(reg(0xA500), 16, 31), 0x7C00u);
  EXPECT_EQ(field(reg(0xA520), 16, 31), 0xFu);
  EXPECT_EQ(field(reg(0xA544), 24, 31), 0x8Fu);

  // Bit 13 loop: the difference of the two readouts is unsigned.
  chip::vdec::set_readout(8, 100);
  chip::vdec::set_readout(9, 200);
  poke(0xA378, 2u << 14);
  ASSERT_EQ(pass(), HFW_VDEC_OK);
  EXPECT_EQ(field(reg(0xA378), 14, 15), 0u) << "100 - 200 wraps above 625";
  chip::vdec::set_readout(8, 711);
  ASSERT_EQ(pass(), HFW_VDEC_OK);
  EXPECT_EQ(field(reg(0xA378), 14, 15), 2u) << "511 is below 512";
  chip::vdec::set_readout(8, 800);
  poke(0xA378, 1u << 14);
  ASSERT_EQ(pass(), HFW_VDEC_OK);
  EXPECT_EQ(field(reg(0xA378), 14, 15), 1u) << "600 leaves it";

  // Single status bits.
  status(0xA0B4, 1u << 31);
  status(0xA110, 1u << 0);
  ASSERT_EQ(pass(), HFW_VDEC_OK);
  EXPECT_EQ(field(reg(0xAA64), 20, 20), 1u);
  EXPECT_EQ(field(reg(0xA2D0), 9, 9), 0u);
  EXPECT_EQ(reg(0xA234), 0u) << "bit 31 of 0xA0B4 keeps it off";
  status(0xA0B4, 0);
  ASSERT_EQ(pass(), HFW_VDEC_OK);
  EXPECT_EQ(reg(0xA234), 0x02080000u);
  EXPECT_EQ(field(reg(0xA2D0), 9, 9), 1u);
  EXPECT_EQ(field(reg(0xA2C0), 15, 15), 1u);
  EXPECT_EQ(field(reg(0xA2D4), 14, 15), 0u);
  status(0xA110, 1u << 2);
  ASSERT_EQ(pass(), HFW_VDEC_OK);
  EXPECT_EQ(field(reg(0xA2D4), 14, 15), 2u);
  EXPECT_EQ(field(reg(0xA2A0), 0, 15), 0u);
  EXPECT_EQ(reg(0xA29C) >> 16, 0x0180u) << "standard 2 is not a P standard";
}

// The counter gives hysteresis. Seventeen passes with both bits set bring it to 17, and the
// eighteenth finds it there and sets bit 26. Counting down mirrors this: seventeen passes reach 0
// with the bit still set, and the next one clears it.
TEST_F(VdecAdapt, TheSingleInputLockCounterSetsOnTheEighteenthPass) {
  state().connector = kVdecConnectorSinglePin;
  poke(0xA8C0, 0);
  status(0xA0F0, (1u << 7) | (1u << 10));
  for (int n = 1; n <= 17; ++n) {
    ASSERT_EQ(pass(), HFW_VDEC_OK);
    ASSERT_EQ(field(reg(0xA8C0), 26, 26), 0u) << "pass " << n;
  }
  ASSERT_EQ(pass(), HFW_VDEC_OK);
  EXPECT_EQ(field(reg(0xA8C0), 26, 26), 1u);
  // One bit of the two changes nothing; both clear count down again.
  status(0xA0F0, 1u << 7);
  ASSERT_EQ(pass(), HFW_VDEC_OK);
  EXPECT_EQ(vdecA8c0SetCount, 17u);
  status(0xA0F0, 0);
  for (int n = 1; n <= 17; ++n) ASSERT_EQ(pass(), HFW_VDEC_OK);
  EXPECT_EQ(field(reg(0xA8C0), 26, 26), 1u);
  ASSERT_EQ(pass(), HFW_VDEC_OK);
  EXPECT_EQ(field(reg(0xA8C0), 26, 26), 0u);

  // Other inputs follow the lock test, writing only a change.
  state().connector = kVdecConnectorComposite;
  status(0xA0C4, 1u << 8);
  // Bit 26 is 0 from the countdown, so the first pass changes it and the second finds nothing to
  // write.
  log_on();
  ASSERT_EQ(pass(), HFW_VDEC_OK);
  ASSERT_EQ(pass(), HFW_VDEC_OK);
  EXPECT_EQ(writes_to(0xA8C0).size(), 1u);
  EXPECT_EQ(field(reg(0xA8C0), 26, 26), 1u);
}

TEST_F(VdecAdapt, TheScartSwitchSavesAndRestores) {
  // The flag must be clear here, since a set flag makes the pass drop the saved values, as the
  // second half of the test shows.
  state().combUpdated = 0;
  poke(0xA868, 0x1234);
  poke(0xA8EC, 0x8100);
  poke(0xA28C, 0xABCD1234);
  status(0xAD8C, 1u << 8);
  ASSERT_EQ(pass(), HFW_VDEC_OK);
  EXPECT_EQ(reg(0xA868), 0x1220u);
  EXPECT_EQ(reg(0xA8EC), 0xC000u);
  EXPECT_EQ(reg(0xA28C), 0x1234u);
  EXPECT_EQ(vdecScartSwitchActive, 1u);
  status(0xAD8C, 0);
  ASSERT_EQ(pass(), HFW_VDEC_OK);
  EXPECT_EQ(reg(0xA868), 0x1234u);
  EXPECT_EQ(reg(0xA8EC), 0x8100u);
  EXPECT_EQ(reg(0xA28C), 0xABCD1234u);

  // A programming in between: the switch is forgotten, nothing restored.
  status(0xAD8C, 1u << 8);
  ASSERT_EQ(pass(), HFW_VDEC_OK);
  // Stands in for a re-programming while the switch is active. The saved values are then stale,
  // and writing them back would overwrite the new settings, so the pass forgets them and consumes
  // the flag.
  state().combUpdated = 1;
  status(0xAD8C, 0);
  log_on();
  ASSERT_EQ(pass(), HFW_VDEC_OK);
  EXPECT_EQ(state().combUpdated, 0u);
  EXPECT_EQ(vdecScartSwitchActive, 0u);
  EXPECT_FALSE(wrote_any({0xA868, 0xA8EC, 0xA28C}));
}

TEST_F(VdecAdapt, DetectorChangesRestartTheMemoryBuffer) {
  state().autoDetect = 1;
  state().memBufferEnable = 1;
  log_on();
  ASSERT_EQ(pass(), HFW_VDEC_OK);
  EXPECT_TRUE(writes_to(0xA938).empty()) << "no change yet";
  // The changed detector status must trigger one restart, not one per pass: two passes give one
  // run of the three values, the same run that HfwVdec_Start writes.
  status(0xA114, 1u << 1);
  ASSERT_EQ(pass(), HFW_VDEC_OK);
  ASSERT_EQ(pass(), HFW_VDEC_OK);
  EXPECT_EQ(writes_to(0xA938), (std::vector<uint32_t>{0x80FF, 0xFF, 0x1FF}));
  EXPECT_EQ(vdecDetectStatusLast, 1u);
}

// The pulse is bit 5: 0x0F | 0x20 = 0x2F, then back to 0x0F. With the same status bit still set,
// standard 2 must not pulse.
TEST_F(VdecAdapt, ThePalGroupPulsesOnBitEleven) {
  use_standard(7);
  poke(0xA330, 0x0F);
  status(0xA110, 1u << 11);
  log_on();
  ASSERT_EQ(pass(), HFW_VDEC_OK);
  EXPECT_EQ(writes_to(0xA330), (std::vector<uint32_t>{0x2F, 0x0F}));
  use_standard(2);
  log_on();
  ASSERT_EQ(pass(), HFW_VDEC_OK);
  EXPECT_TRUE(writes_to(0xA330).empty());
}

}  // namespace
