// The module's input, standard and timing programming: the ADC groups of a
// connector, the standard tables, graphics and user timings, start, the
// sample rate with its line timing, the output width, the line length of a
// graphics timing, relock, table saving and the line-rate tracking step.
#include "tvapp/chiplib/avdc/yprpb/yprpb_testing.h"

namespace {

using namespace yprpbtest;

using YprpbTiming = YprpbBoard;

// Short form for checking one register field, both ends included.
uint32_t bits(uint32_t v, uint32_t lo, uint32_t hi) { return Field(v, lo, hi); }

// Checks the fields that one sample rate command derives for standard 27. 108.2 MHz with both
// decimators gives 1717 samples per line, and the expected values follow from that count.
TEST_F(YprpbTiming, SampleRateOfTheWorkedExample) {
  component(27);
  // Puts both decimators out of use first, so the cleared bits checked below must come from the
  // command.
  poke(0x8914, 0x7E);
  ASSERT_EQ(cmd(HFW_VDEC_CMD_SET_ADC_SAMPLE_RATE, 108200000, 1, 1), HFW_YPRPB_OK);
  // 0x6B4 is 1716, the sample count less 1.
  EXPECT_EQ(reg(0x8980) & 0xFFF, 0x6B4u);
  EXPECT_EQ(bits(reg(0x8988), 8, 15), 174u);
  EXPECT_EQ(bits(reg(0x8988), 0, 7), 74u);
  // 1717 / 2 - 3, with the half rounded down.
  EXPECT_EQ(bits(reg(0x898C), 16, 27), 855u);
  EXPECT_EQ(bits(reg(0x898C), 0, 11), 122u);
  // 1716 less the 6 samples of cZ.
  EXPECT_EQ(bits(reg(0x89C4), 0, 11), 1710u);
  EXPECT_EQ(bits(reg(0x89C0), 0, 7), 122u);
  EXPECT_EQ(bits(reg(0x8AC8), 0, 11), 182u);
  EXPECT_EQ(bits(reg(0x8AC8), 16, 27), 1622u);
  // (74 + 3) / 4, which rounds up to steps of four.
  EXPECT_EQ(bits(reg(0x89AC), 0, 5), 19u);
  // (174 + 1) / 2 would be 87, so this shows the cap of the six-bit field.
  EXPECT_EQ(bits(reg(0x89AC), 8, 13), 63u);
  EXPECT_EQ(bits(reg(0x89AC), 16, 21), 0x18u);
  EXPECT_EQ(bits(reg(0x89B0), 0, 11), 9u);
  EXPECT_EQ(bits(reg(0x89B0), 16, 27), 34u);
  // (1717 + 1) / 4 = 429, and in the next field (1717 + 49) / 100 + 20 = 37.
  EXPECT_EQ(bits(reg(0x8A40), 0, 10), 429u);
  EXPECT_EQ(bits(reg(0x8A40), 16, 26), 37u);
  EXPECT_EQ(reg(0x8B10) & 0x3FFFFF, 0x200000u);
  EXPECT_EQ(reg(0x8B1C) & 0xFFF, 26u);
  EXPECT_EQ(reg(0x8914) & 0x7E, 0u) << "both decimators in use";
  EXPECT_EQ(reg(0x8B08), 0u) << "the reset pulse ends released";
  ASSERT_EQ(cmd(HFW_VDEC_CMD_GET_ADC_SAMPLE_RATE), HFW_YPRPB_OK);
  EXPECT_EQ(frame_.param1, 108200000u);
  EXPECT_EQ(frame_.param2, 1u);
  EXPECT_EQ(frame_.param3, 1u);

  // A graphics standard: stored, refused, nothing written.
  ASSERT_EQ(cmd(HFW_VDEC_CMD_SET_STANDARD, kYprpbGraphics, 4), HFW_YPRPB_OK);
  log_on();
  EXPECT_EQ(cmd(HFW_VDEC_CMD_SET_ADC_SAMPLE_RATE, 108200000, 1, 1), HFW_YPRPB_ERR_REFUSED);
  EXPECT_EQ(cmd(HFW_VDEC_CMD_GET_ADC_SAMPLE_RATE), HFW_YPRPB_ERR_REFUSED);
  // The graphics timing had set its own rate of 25.2 MHz, so this value shows that the refused
  // command still stored its parameter.
  EXPECT_EQ(state().sampleRate, 108200000u);
  EXPECT_TRUE(writes().empty());
}

// Uses channels 2, 8 and 19, which fall into three different groups and three different inputs, so
// a mixed-up index shows.
TEST_F(YprpbTiming, ConnectorProgramsTheAdcGroupsAndTheirPower) {
  init();
  // Starting from 0 lets the power register be compared as a whole value below.
  poke(0x0B80, 0);
  log_on();
  ASSERT_EQ(cmd(HFW_VDEC_CMD_SET_CONNECTOR, kYprpbConnectorComponent, 2, 8, 19), HFW_YPRPB_OK);
  // Channel 2: group 0, input 2.
  const uint32_t a0 = reg(0x0B9C);
  EXPECT_EQ(bits(a0, 4, 6), 2u);
  EXPECT_EQ(bits(a0, 8, 10), 1u);
  EXPECT_EQ(bits(a0, 13, 16), 1u);
  EXPECT_EQ(bits(a0, 18, 20), 0u);
  EXPECT_EQ(bits(a0, 23, 23), 1u);
  EXPECT_EQ(bits(reg(0x0BB4), 18, 20), 0u) << "every group takes the first channel's group";
  EXPECT_EQ(reg(0x0BA8) & 0x3F, 1u << 3) << "channel 8: group 1, input 3";
  EXPECT_EQ(reg(0x0BB8) & 0x3F, 1u << 4) << "channel 19: group 3, input 4";
  // The mask covers the fields the connector sets: value 1 in bits 0-2, bit 9 set and the
  // remaining ones cleared.
  EXPECT_EQ(reg(0x0B70) & 0x37FF, 0x201u);
  EXPECT_EQ(reg(0x8B30) & 0x1FFFFF, 0x24u + (1u << 8) + (2u << 12));
  std::vector<uint32_t> power;
  for (const chip::vdec::VdecAccess& a : adc_writes()) {
    if (a.offset == 0x0B80) power.push_back(a.value);
  }
  // Two writes are expected, the routing alone and then the same value with the groups switched
  // on.
  ASSERT_EQ(power.size(), 2u);
  EXPECT_EQ(power[0], (0u | 1u << 2 | 3u << 4) << 10);
  // Groups 0, 1 and 3 are switched on at bits 16, 18 and 22. Group 2 is not in use and stays off.
  EXPECT_EQ(power[1], power[0] | (1u | 1u << 2 | 1u << 6) << 16);

  // A channel of 20 or more names no group: stored, refused, nothing written.
  log_on();
  EXPECT_EQ(cmd(HFW_VDEC_CMD_SET_CONNECTOR, kYprpbConnectorComponent, 2, 20, 19), HFW_YPRPB_ERR_REFUSED);
  // The refused channel remains in the state, which is why start checks the channels again for
  // itself.
  EXPECT_EQ(state().adcInput[1], 20u);
  EXPECT_TRUE(adc_writes().empty());
  EXPECT_TRUE(writes().empty());
}

// Walks the exits of the standard command: a table load, a repeat that writes nothing, a held
// module and a number without a table.
TEST_F(YprpbTiming, ComponentStandardsWriteTheirTableOnceAndTheirSampleRate) {
  component(42);
  EXPECT_EQ(state().activeStandard, 42u);
  // The rate comes from the standard's slot, not from a sample rate command.
  EXPECT_EQ(state().sampleRate, 162300000u);
  EXPECT_EQ(reg(0x8AE4), 0x1F40A4A4u);
  EXPECT_EQ(reg(0x8980), TableValue(42, 0x8980));
  EXPECT_EQ(reg(0x8B10), 0x117CA3u);
  log_on();
  ASSERT_EQ(cmd(HFW_VDEC_CMD_SET_STANDARD, 42, 0), HFW_YPRPB_OK);
  EXPECT_TRUE(writes().empty()) << "the table is in place";
  ASSERT_EQ(cmd(HFW_VDEC_CMD_SET_STANDARD, 32, 0), HFW_YPRPB_OK);
  EXPECT_EQ(reg(0x8998), 0xD0053654u) << "0x8B14's line length is 2000";
  // Held by bit 31 of 0x8B4C: nothing at all.
  poke(0x8B4C, reg(0x8B4C) | 1u << 31);
  log_on();
  ASSERT_EQ(cmd(HFW_VDEC_CMD_SET_STANDARD, 28, 0), HFW_YPRPB_OK);
  // The held command returns OK, so the unchanged active standard is what shows that it did
  // nothing.
  EXPECT_EQ(state().activeStandard, 32u);
  EXPECT_TRUE(writes_to(0x8980).empty());
  // A standard without a table is refused.
  poke(0x8B4C, 0);
  EXPECT_EQ(cmd(HFW_VDEC_CMD_SET_STANDARD, 26, 0), HFW_YPRPB_ERR_REFUSED);
}

TEST_F(YprpbTiming, StandardZeroProgramsStandard32sTable) {
  // Begins on standard 28 so that the active standard is not already 0, which would make the
  // command return before it loads a table.
  component(28);
  log_on();
  ASSERT_EQ(cmd(HFW_VDEC_CMD_SET_STANDARD, 0, 0), HFW_YPRPB_OK);
  uint32_t count = 0;
  const RegPair* t32 = StandardTable(32, &count);
  const std::vector<chip::yprpb::YprpbWrite> w = writes();
  // Finds where the table starts in the log, so writes ahead of it do not matter. From there the
  // pairs must follow in order without gaps.
  size_t at = 0;
  while (at < w.size() && !(w[at].offset == t32[0].reg && w[at].value == t32[0].value)) ++at;
  // Stops the test if the table was not found whole, before the loop indexes past the log.
  ASSERT_LE(at + count, w.size());
  for (uint32_t i = 0; i < count; ++i) {
    EXPECT_EQ(w[at + i].offset, t32[i].reg) << i;
    EXPECT_EQ(w[at + i].value, t32[i].value) << i;
  }
  EXPECT_EQ(state().activeStandard, 0u);
  ASSERT_EQ(cmd(HFW_VDEC_CMD_START), HFW_YPRPB_OK);
  // Start works without a standard but reports its own running state.
  EXPECT_EQ(state().engineState, kYprpbRunningNoStandard);
}

TEST_F(YprpbTiming, GraphicsTimingsProgramTheLineAndFrame) {
  init();
  ASSERT_EQ(cmd(HFW_VDEC_CMD_SET_CONNECTOR, kYprpbConnectorGraphics, 0, 5, 10), HFW_YPRPB_OK);
  // Clears bit 30 so that finding it set afterwards proves the command set it.
  poke(0x8AE8, 0);
  ASSERT_EQ(cmd(HFW_VDEC_CMD_SET_STANDARD, kYprpbGraphics, 4), HFW_YPRPB_OK);  // 800 x 525 at 60 Hz
  EXPECT_EQ(state().hTotal, 800u);
  EXPECT_EQ(state().vTotal, 525u);
  EXPECT_EQ(state().hSyncWidth, 96u);
  // 25.2 MHz, the product of refresh, lines and line length.
  EXPECT_EQ(state().sampleRate, 60u * 525 * 800);
  EXPECT_EQ(reg(0x8914), 0x7Fu);
  EXPECT_EQ(reg(0x8AE8) >> 30 & 1, 1u) << "no measured line yet";
  EXPECT_EQ(reg(0x8AE4), 800u << 19 | 0xA4A1 | 2);
  EXPECT_EQ(reg(0x8980), 800u);
  EXPECT_EQ(reg(0x8984), 0x40000u);
  EXPECT_EQ(reg(0x89C0) & 0xFFF, 0xF0Cu) << "back porch (144 - 96) / 4";
  EXPECT_EQ(reg(0x89C4) & 0xFFFF, 0xF00Cu);
  // 1155, which is 2.2 times the 525 lines.
  EXPECT_EQ(reg(0x8A50) & 0xFFF, 11u * 525 / 5);
  EXPECT_EQ(bits(reg(0x8A60), 16, 27), 1050u);
  EXPECT_EQ(bits(reg(0x8A60), 29, 29), 1u);
  EXPECT_EQ(reg(0x8A60) & 0x1FFF, 0x1000u);
  EXPECT_EQ(reg(0x8B10) & 0x7FFFFF, 0x100000u);
  EXPECT_EQ(reg(0x8B1C), 22u);
  EXPECT_EQ(bits(reg(0x8B14), 12, 23), 799u);
  // 800 / 10 + 6 = 86.
  EXPECT_EQ(bits(reg(0x8B14), 0, 11), 86u);
  EXPECT_EQ(bits(reg(0x8AE0), 2, 3), 1u);

  // An interlaced timing counts the frame's lines once.
  chip::yprpb::set_status(0x8AEC, 4);
  poke(0x8AE8, 1u << 30);
  // With bit 31 of the measurement set, bit 1 is left out of the line length register.
  chip::yprpb::set_status(0x8B50, 1u << 31);
  ASSERT_EQ(cmd(HFW_VDEC_CMD_SET_STANDARD, kYprpbGraphics, 14), HFW_YPRPB_OK);
  EXPECT_EQ(bits(reg(0x8A60), 16, 27), 817u);
  EXPECT_EQ(reg(0x8AE8) >> 30 & 1, 0u) << "a valid measured line";
  EXPECT_EQ(reg(0x8AE4) & 2, 0u);

  // A number missing from the table: after the table pairs only 0x8AE0.
  log_on();
  EXPECT_EQ(cmd(HFW_VDEC_CMD_SET_STANDARD, kYprpbGraphics, 19), HFW_YPRPB_ERR_NO_TIMING);
  const std::vector<chip::yprpb::YprpbWrite> w = writes();
  // The exact count proves that an unknown timing returns before the first timing register is
  // written.
  ASSERT_EQ(w.size(), kGraphicsTablePairs + 1);
  uint32_t count = 0;
  const RegPair* g = StandardTable(kYprpbGraphics, &count);
  for (uint32_t i = 0; i < count; ++i) EXPECT_EQ(w[i].offset, g[i].reg) << i;
  EXPECT_EQ(w[count].offset, 0x8AE0u);
  EXPECT_EQ(w[count].stored, 0x4u) << "the table's 0xC with bits 2-3 := 1";
  // The number that was not found stays stored.
  EXPECT_EQ(state().graphicsMode, 19u);
}

TEST_F(YprpbTiming, UserTimingTakesTheMeasuredRefreshWhenTheLinesAgree) {
  init();
  ASSERT_EQ(cmd(HFW_VDEC_CMD_SET_CONNECTOR, kYprpbConnectorGraphics, 0, 5, 10), HFW_YPRPB_OK);
  // 75 Hz in millihertz from bit 12, and 806 lines for one period from bit 1.
  chip::yprpb::set_status(0x8B50, 75000u << 12 | 806u << 1);
  ASSERT_EQ(cmd(HFW_VDEC_CMD_SET_STANDARD_USER, 1328, 806, 136, 160), HFW_YPRPB_OK);
  EXPECT_EQ(state().standard, kYprpbGraphics);
  EXPECT_EQ(state().graphicsMode, 0u);
  EXPECT_EQ(state().sampleRate, 806u * 75 * 1328);
  // The user's back porch of 160 in steps of four samples.
  EXPECT_EQ(reg(0x89C0) & 0xFF, 40u);
  EXPECT_EQ(bits(reg(0x8A60), 16, 27), 2u * 806);
  chip::yprpb::set_status(0x8B50, 75000u << 12 | 805u << 1);
  ASSERT_EQ(cmd(HFW_VDEC_CMD_SET_STANDARD_USER, 1328, 806, 136, 160), HFW_YPRPB_OK);
  EXPECT_EQ(state().sampleRate, 806u * 60 * 1328) << "lines differ: 60 Hz";
}

// Starts each case from a fresh module and checks the channel codes chosen by standard or timing
// number, and the rate code chosen by the sample rate.
TEST_F(YprpbTiming, StartSetsTheChannelsByStandardAndLoadsBothBanks) {
  // b and s are the expected bits 0-2 and 12-13 of a group's third register. a and rate_code are
  // bits 26-29 and 21-23 of its first.
  struct Case {
    uint32_t standard, timing, b, s, a, rate_code;
  };
  // clang-format off
  const Case cases[] = {
      {28, 0, 2, 1, 6, 4}, {42, 0, 3, 2, 6, 5}, {33, 0, 3, 2, 7, 4}, {27, 0, 2, 0, 6, 4},
      {kYprpbGraphics, 4, 3, 2, 6, 4}, {kYprpbGraphics, 27, 1, 1, 6, 4}, {kYprpbGraphics, 32, 1, 1, 6, 5},
  };
  // clang-format on
  for (const Case& c : cases) {
    init();
    const uint32_t kind = c.standard == kYprpbGraphics ? kYprpbConnectorGraphics : kYprpbConnectorComponent;
    // Channels 1, 6 and 11 lie in groups 0, 1 and 2, which lets the loop below use the group
    // number directly.
    ASSERT_EQ(cmd(HFW_VDEC_CMD_SET_CONNECTOR, kind, 1, 6, 11), HFW_YPRPB_OK);
    ASSERT_EQ(cmd(HFW_VDEC_CMD_SET_STANDARD, c.standard, c.timing), HFW_YPRPB_OK);
    ASSERT_EQ(cmd(HFW_VDEC_CMD_START), HFW_YPRPB_OK) << c.standard;
    EXPECT_EQ(state().engineState, kYprpbRunning);
    for (uint32_t g = 0; g < 3; ++g) {
      const uint32_t cr = reg(kAdcGroups[g].c);
      const uint32_t ar = reg(kAdcGroups[g].a);
      EXPECT_EQ(bits(cr, 0, 2), c.b) << c.standard << "/" << c.timing << " group " << g;
      EXPECT_EQ(bits(cr, 12, 13), c.s) << c.standard << "/" << c.timing;
      EXPECT_EQ(bits(ar, 21, 23), c.rate_code) << c.standard << "/" << c.timing;
      EXPECT_EQ(bits(ar, 26, 29), c.a) << c.standard << "/" << c.timing;
      // A value of 1 over the two bits means that bit 30 is set and bit 31 is clear.
      EXPECT_EQ(bits(ar, 30, 31), 1u);
    }
    EXPECT_EQ(reg(0x8B08), 0u);
  }
  uint32_t words[3];
  // Samples one word from the middle of the first bank: phase 64, the second of its three words.
  ASSERT_TRUE(chip::yprpb::resampler(1, 64, words));
  EXPECT_EQ(words[1], DefaultResampler()[64][1]);
}

TEST_F(YprpbTiming, OutputWidthScalesTheRatioAndThePosition) {
  component(27);
  ASSERT_EQ(cmd(HFW_VDEC_CMD_SET_ADC_SAMPLE_RATE, 108200000, 1, 1), HFW_YPRPB_OK);  // 1716 + 1 samples
  log_on();
  // The register holds 1716, so 720 x 1716 / (858 x 720) is exactly 2.0, and the upper limit is
  // exclusive.
  EXPECT_EQ(cmd(HFW_VDEC_CMD_SET_OUTPUT_WIDTH, 720), HFW_YPRPB_ERR_REFUSED) << "ratio 2.0";
  // 720 x 1716 / (858 x 1500) = 0.96.
  EXPECT_EQ(cmd(HFW_VDEC_CMD_SET_OUTPUT_WIDTH, 1500), HFW_YPRPB_ERR_REFUSED) << "ratio below 1";
  EXPECT_EQ(cmd(HFW_VDEC_CMD_SET_OUTPUT_WIDTH, 0), HFW_YPRPB_ERR_REFUSED);
  EXPECT_TRUE(writes().empty());
  ASSERT_EQ(cmd(HFW_VDEC_CMD_SET_OUTPUT_WIDTH, 800), HFW_YPRPB_OK);
  EXPECT_EQ(reg(0x8B10) & 0x3FFFFF, 1887437u) << "round(1.8 x 2^20)";
  // Both fields grow by 800 / 720 and are cut down to whole numbers: 750 becomes 833 and 71
  // becomes 78.
  EXPECT_EQ(reg(0x8B14), (800u * 0x2EE / 720) << 12 | 800u * 0x47 / 720);
  // The state keeps the table's position of 71, not the scaled 78.
  EXPECT_EQ(state().hPosition, 0x47u);
  ASSERT_EQ(cmd(HFW_VDEC_CMD_GET_OUTPUT_WIDTH), HFW_YPRPB_OK);
  // The width is recomputed from the ratio and sample registers, so this checks that the two
  // commands invert each other.
  EXPECT_EQ(frame_.param1, 800u);

  // A ratio of 0 gives no width: refused, nothing changed.
  poke(0x8B10, 0);
  EXPECT_EQ(cmd(HFW_VDEC_CMD_GET_OUTPUT_WIDTH, 5), HFW_YPRPB_ERR_REFUSED);
  EXPECT_EQ(state().outputWidth, 800u);
  // The reply keeps the caller's 5, since a refused query must not hand out a width.
  EXPECT_EQ(frame_.param1, 5u);

  // Samples per line above twice the total refuse the active width too.
  poke(0x8980, 1800);
  EXPECT_EQ(cmd(HFW_VDEC_CMD_SET_OUTPUT_WIDTH, 720), HFW_YPRPB_ERR_REFUSED);
  ASSERT_EQ(cmd(HFW_VDEC_CMD_SET_CONNECTOR, kYprpbConnectorGraphics, 0, 5, 10), HFW_YPRPB_OK);
  EXPECT_EQ(cmd(HFW_VDEC_CMD_SET_OUTPUT_WIDTH, 800), HFW_YPRPB_ERR_REFUSED) << "component connector only";
}

// Running on standard 27 from its table (1718 samples, 535 = 525 + 10
// lines, both decimators in use) at 108.2 MHz.
class YprpbTracking : public YprpbBoard {
 protected:
  void SetUp() override {
    YprpbBoard::SetUp();
    component(27);
    ASSERT_EQ(cmd(HFW_VDEC_CMD_START), HFW_YPRPB_OK);
  }
  // From these numbers the tracking step computes 1718 samples, 1717 in the register.
  static constexpr uint32_t kAgreeing = 525u | 59979u << 12;  // 1718 samples of 525 lines at 59.979 Hz
  // Calls the step directly, so the tests do not depend on when the service would run it.
  uint32_t track() { return HfwYprpb_TrackLineRate(&context_, &state()); }
};

// Runs the service three times on a signal that matches the registers. The lock is reported once
// as a change and no register is written.
TEST_F(YprpbTracking, WritesNothingWhileTheMeasurementAgrees) {
  chip::yprpb::set_status(0x8B50, kAgreeing);
  chip::yprpb::set_status(0x89A8, 2);
  log_on();
  EXPECT_EQ(HfwYprpb_ProcessService(&context_, 1000), HFW_YPRPB_OK);
  EXPECT_EQ(HfwYprpb_ProcessService(&context_, 1021), HFW_YPRPB_LOCK_CHANGED);
  EXPECT_EQ(HfwYprpb_ProcessService(&context_, 1042), HFW_YPRPB_OK);
  EXPECT_TRUE(writes().empty());
}

TEST_F(YprpbTracking, FollowsADriftingLineRateFromTheTable) {
  // 525 lines match the table but the refresh is about 0.08 Hz lower. Being unlocked, the step
  // corrects even this small difference.
  chip::yprpb::set_status(0x8B50, 525u | 59900u << 12);  // unlocked, 59.9 Hz
  ASSERT_EQ(track(), HFW_YPRPB_OK);
  // 108.2 MHz x 2000 / (59900 x 525 x 4) is 1720 after truncation, less 1.
  const uint32_t l = 1719;
  const uint32_t t0 = TableValue(27, 0x8980);
  EXPECT_EQ(reg(0x8980), l);
  const uint32_t t898c = TableValue(27, 0x898C);
  EXPECT_EQ(reg(0x898C), ((l + 1) / 2 - 3) << 16 | (t898c & 0xF000F000) | (l * (t898c & 0xFFF) / t0));
  // 99.5 percent of the line, cut down to 1710.
  EXPECT_EQ(reg(0x89C4) & 0xFFF, l * 995 / 1000);
  EXPECT_EQ(reg(0x89C0) & 0xFF, (TableValue(27, 0x89C0) & 0xFF) * l / t0);
  EXPECT_EQ(bits(reg(0x8A40), 0, 10), l / 4);
  EXPECT_EQ(bits(reg(0x8A40), 16, 26), l / 100 + 20);
  EXPECT_EQ(reg(0x8A50), 535u);
  EXPECT_EQ(bits(reg(0x8A60), 16, 27), 525u);
  // Adding 429, half of 858, rounds the ratio to the nearest step.
  EXPECT_EQ(reg(0x8B10) & 0x3FFFFF, ((uint64_t{l} << 20) + 429) / 858);
  EXPECT_EQ(reg(0x8A64), 0x5355u);
  EXPECT_EQ(reg(0x8998), 0x50054753u);
  // The step holds reset while it writes and must release it again.
  EXPECT_EQ(reg(0x8B08), 0u);

  // Locked and within two lines and 201 mHz: left alone.
  chip::yprpb::set_status(0x8B50, 525u | 59900u << 12);
  reg(0);
  // 1717 differs from the computed 1719, so the early exit for equal registers does not apply. It
  // implies 60016 mHz, 116 away from the measurement and within the tolerance.
  poke(0x8980, 1717);
  chip::yprpb::set_status(0x89A8, 2);
  // The step looks at the stored lock flag, not at 0x89A8, so a status command has to pick up the
  // lock first.
  ASSERT_EQ(cmd(HFW_VDEC_CMD_GET_SIGNAL_STATUS), HFW_YPRPB_OK);
  log_on();
  ASSERT_EQ(track(), HFW_YPRPB_OK);
  EXPECT_TRUE(writes().empty());
}

TEST_F(YprpbTracking, ZeroedRegistersChangeNothing) {
  chip::yprpb::set_status(0x8B50, 525u | 59900u << 12);
  for (uint32_t r : {0x8980u, 0x8A50u}) {
    component(27);
    ASSERT_EQ(cmd(HFW_VDEC_CMD_START), HFW_YPRPB_OK);
    // A vertical total of 10 means no lines once the fixed 10 is taken off. Either register at
    // zero would otherwise become a divisor.
    poke(r, r == 0x8980 ? 0 : 10);  // a tuning item can write these
    log_on();
    EXPECT_EQ(track(), HFW_YPRPB_OK);
    EXPECT_TRUE(writes().empty()) << std::hex << r;
  }
  // Nothing is tracked on a graphics standard, without a measurement, or
  // while bit 30 of 0x8B4C holds it.
  chip::yprpb::set_status(0x8B50, 0);
  log_on();
  EXPECT_EQ(track(), HFW_YPRPB_OK);
  chip::yprpb::set_status(0x8B50, 600u | 50000u << 12);
  // The measurement is now present, and the hold bit is tested before it is looked at.
  poke(0x8B4C, 1u << 30);
  EXPECT_EQ(track(), HFW_YPRPB_OK);
  EXPECT_TRUE(writes().empty());
}

TEST_F(YprpbTracking, RelockProgramsItsDefaultsThenWaitsForLock) {
  chip::yprpb::set_status(0x89A8, 0);
  ASSERT_EQ(cmd(HFW_VDEC_CMD_AUTO_DETECTION), HFW_YPRPB_OK);
  EXPECT_EQ(reg(0x8980), 3206u);
  EXPECT_EQ(reg(0x8988), 0xFFFEu);
  EXPECT_EQ(reg(0x898C), 0x0640003Fu);
  EXPECT_EQ(reg(0x89CC), 0xE0460u);
  EXPECT_EQ(reg(0x8950), 0x10460u) << "then bits 16-27 := 1";
  EXPECT_EQ(reg(0x8A40) & 0x7FF, 0xD0u);
  // The mask covers bits 0-8 and 19, of which bit 0 alone stays set, so both decimators are in
  // use.
  EXPECT_EQ(reg(0x8914) & 0x801FF, 1u);
  EXPECT_EQ(reg(0x8998) >> 31, 1u);
  EXPECT_EQ(state().activeStandard, 0u);
  // Back at 0 although relock counts each call, because programming the defaults clears the count
  // before the restart.
  EXPECT_EQ(state().relockCount, 0u);
  EXPECT_EQ(state().engineState, kYprpbRunning) << "started again";

  // In place: counted up to 20, then the vertical total is reset.
  for (uint32_t n = 1; n <= 20; ++n) {
    ASSERT_EQ(cmd(HFW_VDEC_CMD_AUTO_DETECTION), HFW_YPRPB_OK);
    // The defaults are recognised by 0xFFFE in 0x8988, so these calls just count and do not
    // program them again.
    EXPECT_EQ(state().relockCount, n);
  }
  // The 21st call passes the limit of 20.
  ASSERT_EQ(cmd(HFW_VDEC_CMD_AUTO_DETECTION), HFW_YPRPB_OK);
  EXPECT_EQ(state().relockCount, 0u);
  EXPECT_EQ(reg(0x8A50), 512u);
  // Locked: the count restarts at 1.
  chip::yprpb::set_status(0x89A8, 2);
  ASSERT_EQ(cmd(HFW_VDEC_CMD_AUTO_DETECTION), HFW_YPRPB_OK);
  EXPECT_EQ(state().relockCount, 1u);
  // The next standard command programs the table again.
  log_on();
  // Relock cleared the active standard, so asking for the same standard 27 is not taken as a
  // repeat.
  ASSERT_EQ(cmd(HFW_VDEC_CMD_SET_STANDARD, 27, 0), HFW_YPRPB_OK);
  EXPECT_EQ(writes_to(0x8980), std::vector<uint32_t>{TableValue(27, 0x8980)});

  ASSERT_EQ(cmd(HFW_VDEC_CMD_STOP), HFW_YPRPB_OK);
  EXPECT_EQ(cmd(HFW_VDEC_CMD_AUTO_DETECTION), HFW_YPRPB_ERR_NOT_RUNNING);
}

TEST_F(YprpbTiming, LineLengthOfARunningGraphicsTiming) {
  graphics(4);
  EXPECT_EQ(cmd(HFW_VDEC_CMD_SET_STANDARD_HTOTAL, 1000), HFW_YPRPB_ERR_NOT_RUNNING) << "stopped";
  // The 7 is a filler: the reply has to replace it with 0 even though the command fails.
  frame_ = {HFW_VDEC_CMD_GET_STANDARD_HTOTAL, 7, 0, 0, 0};
  EXPECT_EQ(HfwEngine_HostCommand(&context_, &frame_, nullptr), HFW_YPRPB_ERR_NOT_RUNNING);
  EXPECT_EQ(frame_.param1, 0u);
  ASSERT_EQ(cmd(HFW_VDEC_CMD_START), HFW_YPRPB_OK);
  log_on();
  ASSERT_EQ(cmd(HFW_VDEC_CMD_SET_STANDARD_HTOTAL, 1000), HFW_YPRPB_OK);
  EXPECT_EQ(bits(reg(0x8AE4), 19, 30), 1000u);
  EXPECT_EQ(reg(0x8980), 1000u);
  EXPECT_EQ(bits(reg(0x8B14), 12, 23), 999u);
  // 1000 / 10 + 6 = 106.
  EXPECT_EQ(bits(reg(0x8B14), 0, 11), 106u);
  // The log holds one pulse, set and then released.
  EXPECT_EQ(writes_to(0x8B08), (std::vector<uint32_t>{1, 0}));
  // The register counts from 0, so 1055 reads back as a length of 1056.
  chip::yprpb::set_status(0x8AEC, 1055u << 16);
  ASSERT_EQ(cmd(HFW_VDEC_CMD_GET_STANDARD_HTOTAL), HFW_YPRPB_OK);
  EXPECT_EQ(frame_.param1, 1056u);
  // Changes the connector while the graphics timing is still running, so the refusal below comes
  // from the connector check and not from the running check.
  ASSERT_EQ(cmd(HFW_VDEC_CMD_SET_CONNECTOR, kYprpbConnectorComponent, 0, 5, 10), HFW_YPRPB_OK);
  EXPECT_EQ(cmd(HFW_VDEC_CMD_SET_STANDARD_HTOTAL, 1000), HFW_YPRPB_ERR_REFUSED) << "graphics connector only";
  // Differs from the 1000 above so that the final check can tell which command stored its value.
  ASSERT_EQ(cmd(HFW_VDEC_CMD_SET_STANDARD_HTOTAL, 1200), HFW_YPRPB_ERR_REFUSED);
  EXPECT_EQ(reg(0x8980), 1000u) << "nothing written";
  ASSERT_EQ(cmd(HFW_VDEC_CMD_SET_STANDARD, 28, 0), HFW_YPRPB_OK);
  ASSERT_EQ(cmd(HFW_VDEC_CMD_START), HFW_YPRPB_OK);
  EXPECT_EQ(cmd(HFW_VDEC_CMD_SET_STANDARD_HTOTAL, 1000), HFW_YPRPB_ERR_NOT_RUNNING) << "a component standard";
  EXPECT_EQ(state().hTotal, 1200u) << "stored by the refused 1200, not by this one";
}

TEST_F(YprpbTiming, SavedTablesAndSampleRatesAreProgrammedNextTime) {
  component(27);
  // The sample rate command does not write 0x8A44, so the marker is still there when the table is
  // saved.
  poke(0x8A44, 0x1234);
  ASSERT_EQ(cmd(HFW_VDEC_CMD_SET_ADC_SAMPLE_RATE, 100000000, 1, 1), HFW_YPRPB_OK);
  ASSERT_EQ(cmd(HFW_VDEC_CMD_SAVE_STANDARD_TABLE), HFW_YPRPB_OK);
  EXPECT_EQ(TableValue(27, 0x8A44), 0x1234u);
  EXPECT_EQ(state().standardSampleRate[0], 100000000u);
  // Moving to standard 28 replaces the registers and the rate, so what returns with standard 27
  // must come from the saved table and slot.
  ASSERT_EQ(cmd(HFW_VDEC_CMD_SET_STANDARD, 28, 0), HFW_YPRPB_OK);
  EXPECT_EQ(state().sampleRate, 108200000u);
  ASSERT_EQ(cmd(HFW_VDEC_CMD_SET_STANDARD, 27, 0), HFW_YPRPB_OK);
  EXPECT_EQ(reg(0x8A44), 0x1234u);
  EXPECT_EQ(state().sampleRate, 100000000u);

  ASSERT_EQ(cmd(HFW_VDEC_CMD_SET_STANDARD, 0, 0), HFW_YPRPB_OK);
  EXPECT_EQ(cmd(HFW_VDEC_CMD_SAVE_STANDARD_TABLE), HFW_YPRPB_ERR_REFUSED) << "standard 0 has no table of its own";
  EXPECT_EQ(state().activeStandard, 0u);
}

}  // namespace
