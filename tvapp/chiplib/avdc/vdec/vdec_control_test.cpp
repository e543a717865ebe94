// Connector routing, start and stop, VBI lines, the lock, noise and status
// reads, the Y/C delay, auto-detection set-up and the simple register
// commands.
#include <tuple>

#include "tvapp/chiplib/avdc/vdec/vdec_testing.h"

namespace {

using namespace vdectest;

// Checks the decoder's command handlers on a board whose registers can be preset and read back.
// After the base set-up and INIT, a test presets registers with poke or status, sends a command
// with cmd, and then looks at the registers, at state() and at the answers left in frame_. A write
// log covers what final values cannot show: the order of writes, and refusals that must leave the
// registers untouched. Many presets hold the opposite of the expected bits, so that a missing
// write shows.
class VdecControl : public VdecBoard {
 protected:
  void SetUp() override {
    VdecBoard::SetUp();
    init();
  }
};

// ---- Connector routing ---------------------------------------------------------------------

TEST_F(VdecControl, CompositeInputRoutesItsAdcToSlotZero) {
  // Both words start with wrong routes: ADC 1's slot field in 0xA094 and slot 0's ADC field in
  // 0xA904 hold 3. The expected 0 and 1 must therefore come from the command, as must the cleared
  // bits 0, 16 and 17.
  poke(0xA094, 0xFF030001u);
  poke(0xA904, 0x03000000u);
  // Input numbers count five multiplexer positions per ADC, so 7 = 1 * 5 + 2 is ADC 1, position 2.
  ASSERT_EQ(cmd(HFW_VDEC_CMD_SET_CONNECTOR, kVdecConnectorComposite, 7), HFW_VDEC_OK);
  EXPECT_EQ(field(reg(0xA904), 24, 25), 1u) << "ADC 1";
  EXPECT_EQ(reg(0xA904) & 0x000F000Fu, 0x0002000Fu) << "ADC 1's enable bit and the route bits";
  EXPECT_EQ(field(reg(0xA094), 26, 27), 0u) << "ADC 1 feeds slot 0";
  EXPECT_EQ(reg(0xA094) & 0x00030001u, 0u);
  EXPECT_EQ(reg(0xBA4), 0x02A0C700u | 2u << 4 | 0x2000u | 1u << 18) << "multiplexer position 2";
  // The select register is one-hot: position 2 gives 1 << 2 = 4.
  EXPECT_EQ(reg(0xBA8), 4u);
  EXPECT_EQ(reg(0xA040) & 0x80008000u, 0u);
}

// A refused single input has already changed the mode registers and the stored inputs, while the
// ADC and routing registers stay untouched. A caller cannot take this error to mean that nothing
// happened.
TEST_F(VdecControl, InvalidSingleInputsAnswerRangeAfterTheModeWrites) {
  // 4 and 19 are position 4 of ADCs 0 and 3, which this connector refuses; 20 would be position 0
  // of an ADC 4.
  for (uint32_t input : {4u, 19u, 20u}) {
    log_on();
    EXPECT_EQ(cmd(HFW_VDEC_CMD_SET_CONNECTOR, kVdecConnectorSinglePin, input), HFW_VDEC_ERR_RANGE) << input;
    EXPECT_FALSE(wrote_adc_register()) << input;
    EXPECT_FALSE(wrote_any({0xA904, 0xA094, 0xA860})) << input;
    EXPECT_EQ(field(reg(0xAA24), 0, 5), 0x18u) << "written before the input was checked";
    EXPECT_EQ(field(reg(0xA1C8), 12, 15), 5u);
    EXPECT_EQ(state().inputs[0], input) << "the stored words stay";
  }
}

TEST_F(VdecControl, SvideoNeedsTwoAdcs) {
  log_on();
  EXPECT_EQ(cmd(HFW_VDEC_CMD_SET_CONNECTOR, kVdecConnectorSvideo, 0, 3), HFW_VDEC_ERR_RANGE);
  EXPECT_TRUE(writes().empty()) << "both inputs on ADC 0: nothing written";
  // Inputs 0 and 19 are on different ADCs, but 19 is position 4 of ADC 3 and is refused for that.
  EXPECT_EQ(cmd(HFW_VDEC_CMD_SET_CONNECTOR, kVdecConnectorSvideo, 0, 19), HFW_VDEC_ERR_RANGE);
  EXPECT_TRUE(writes().empty());
  ASSERT_EQ(cmd(HFW_VDEC_CMD_SET_CONNECTOR, kVdecConnectorSvideo, 0, 5), HFW_VDEC_OK);
  // 0xA904 is indexed by slot and holds ADC numbers; 0xA094 is indexed by ADC and holds slot
  // numbers. Both use two-bit fields from bit 24 up and must stay the inverse of each other.
  EXPECT_EQ(field(reg(0xA904), 24, 25), 0u);
  EXPECT_EQ(field(reg(0xA904), 26, 27), 1u);
  EXPECT_EQ(field(reg(0xA094), 24, 25), 0u) << "ADC 0 feeds slot 0";
  EXPECT_EQ(field(reg(0xA094), 26, 27), 1u) << "ADC 1 feeds slot 1";
  EXPECT_EQ(field(reg(0xA094), 18, 19), 1u);
  // The mask picks bits 2 and 5. Two ADCs give bit 5 alone, the IF input gives bit 2 alone.
  EXPECT_EQ(reg(0xA860) & 0x24u, 0x20u) << "two-ADC input";
}

TEST_F(VdecControl, ScartRoutesFourAdcs) {
  // Position 0 of each of ADCs 0 to 3, so no two inputs share an ADC.
  ASSERT_EQ(cmd(HFW_VDEC_CMD_SET_SCART_CONNECTOR, 0, 5, 10, 15), HFW_VDEC_OK);
  EXPECT_EQ(state().connector, kVdecConnectorScart);
  // Read in bit pairs from the low end, 0x87 is 3, 1, 0, 2 and 0x36 is 2, 1, 3, 0. One undoes the
  // other: slot 0 takes ADC 3, and ADC 3's field holds slot 0.
  EXPECT_EQ(reg(0xA904) >> 24, 0x87u) << "slots 0-3 take ADCs 3, 1, 0, 2";
  EXPECT_EQ(reg(0xA094) >> 24, 0x36u) << "ADCs 0-3 feed slots 2, 1, 3, 0";
  EXPECT_EQ(field(reg(0xA094), 16, 23), 0xE4u);
  EXPECT_EQ(field(reg(0xA094), 0, 3), 2u);
  EXPECT_EQ(reg(0xA904) & 0x000F000Fu, 0x000F000Fu);
  EXPECT_NE(reg(0xA8EC) & (1u << 15), 0u);
  ASSERT_EQ(cmd(HFW_VDEC_CMD_GET_SCART_CONNECTOR), HFW_VDEC_OK);
  EXPECT_EQ(frame_.param4, 15u);
  log_on();
  EXPECT_EQ(cmd(HFW_VDEC_CMD_SET_SCART_CONNECTOR, 0, 5, 10, 11), HFW_VDEC_ERR_RANGE) << "two on ADC 2";
  // Input 4 is position 4 of ADC 0, the ADC that input 0 already uses.
  EXPECT_EQ(cmd(HFW_VDEC_CMD_SET_SCART_CONNECTOR, 0, 5, 4, 15), HFW_VDEC_ERR_RANGE);
  EXPECT_TRUE(writes().empty());
}

TEST_F(VdecControl, TheIfInputWritesNoAdcRegister) {
  log_on();
  // 255 names no ADC position, yet it must be accepted: the range check of the ADC inputs does not
  // apply to this connector.
  ASSERT_EQ(cmd(HFW_VDEC_CMD_SET_CONNECTOR, kVdecConnectorIfDemod, 255), HFW_VDEC_OK);
  EXPECT_FALSE(wrote_adc_register());
  EXPECT_FALSE(wrote_any({0xA904, 0xA094}));
  EXPECT_EQ(reg(0xA040) & 0x80008000u, 0x80008000u);
  EXPECT_EQ(reg(0xA044) & 0x80008000u, 0x80008000u);
  EXPECT_EQ(reg(0xA860) & 0x24u, 0x04u);
  EXPECT_EQ(field(reg(0xA1C8), 12, 15), 5u);
}

TEST_F(VdecControl, ConnectorKindsOfTheOtherModuleAreRefused) {
  log_on();
  for (uint32_t kind : {0u, 3u, 4u, 8u})
    EXPECT_EQ(cmd(HFW_VDEC_CMD_SET_CONNECTOR, kind, 5), HFW_VDEC_ERR_NOT_APPLICABLE) << kind;
  EXPECT_TRUE(writes().empty());
  EXPECT_EQ(state().connector, 8u);
}

// ---- Start and stop -----------------------------------------------------------------------------

TEST_F(VdecControl, StartRunsTheDecoderAndStopHoldsIt) {
  ASSERT_EQ(cmd(HFW_VDEC_CMD_SET_MEMORY_BUFFER, 1, 0x200000), HFW_VDEC_OK);
  // The register takes the address divided by 32: 0x200000 / 32 = 0x10000.
  EXPECT_EQ(reg(0xAB68), 0x10000u);
  EXPECT_EQ(reg(0xA938), 0x1FFu);
  // This is the held pattern, bits 1 and 17, that STOP also leaves. START must exchange it for
  // bits 2 and 18.
  poke(0xA02C, 0x00020002u);
  // Bits 0, 4, 8, 10 and 16 are set beforehand; START must drop 8, 10 and 16.
  poke(0xAB50, 0x00010511u);
  poke(0xA71C, 0xFFFFFFFFu);
  log_on();
  ASSERT_EQ(cmd(HFW_VDEC_CMD_START), HFW_VDEC_OK);
  EXPECT_EQ(state().engineState, HFW_VDEC_STATE_RUNNING);
  EXPECT_EQ(reg(0xA02C), 0x00040004u);
  EXPECT_EQ(reg(0xAB50), 0x01000A11u) << "bits 9, 11, 24 set; 0 and 4 set again for the comb";
  EXPECT_EQ(reg(0xAA58), 0x8u);
  EXPECT_EQ(reg(0xA364), 0x1100u);
  EXPECT_EQ(reg(0xA270) & 0x80800000u, 0x80800000u);
  // Bits 0-2, 6 and 7 are compared, so the expected value is 0x86; bit 5 of 0xA6 falls outside the
  // mask.
  EXPECT_EQ(reg(0xAB20) & 0xC7u, 0xA6u & 0xC7u);
  EXPECT_EQ(writes_to(0xA938), (std::vector<uint32_t>{0, 0x80FF, 0xFF, 0x1FF})) << "memory buffer restarted last";
  EXPECT_EQ(reg(0xA71C), 0xFFFFFFFFu) << "composite without standard 18 allowed";
  std::vector<uint32_t> index_writes = writes_to(chip::vdec::kVdecVbiIndexReg);
  // The index register is written once per line for 32 lines, then once with 10, then 32 times
  // again. Element 32 is therefore the single 10.
  ASSERT_EQ(index_writes.size(), 33u + 32u) << "the clear, the 10 after it, the programming";
  EXPECT_EQ(index_writes[32], 10u);
  EXPECT_EQ(chip::vdec::vbi_line(0), 0u);
  EXPECT_EQ(chip::vdec::vbi_line(10), 0xFFCu) << "all lines carry VBI data after INIT";
  EXPECT_EQ(state().adaptTable[1][6].offset, 0x5CCu) << "standard 2's table";
  EXPECT_EQ(state().adaptTable[1][6].value, 0x68u);

  // STOP clears bit 0 first and bit 4 in a second write: 0xA13 becomes 0xA12, then 0xA02. Bit 1 is
  // preset to show that it is left alone.
  poke(0xAB50, 0x00000A13u);
  // A fresh log is needed here, because the exact lists below would otherwise contain START's
  // writes too.
  log_on();
  ASSERT_EQ(cmd(HFW_VDEC_CMD_STOP), HFW_VDEC_OK);
  // The held bits are added before the running bits are dropped, so the register goes from
  // 0x00040004 through both sets and is at no point without either.
  EXPECT_EQ(writes_to(0xA02C), (std::vector<uint32_t>{0x00060006u, 0x00020002u}));
  EXPECT_EQ(writes_to(0xAB50), (std::vector<uint32_t>{0x00000A12u, 0x00000A02u}));
  EXPECT_EQ(reg(0xA938), 0u);
  EXPECT_EQ(state().engineState, HFW_VDEC_STATE_IDLE);

  // Standard 4 starts without the 525-line set-up and without adaptation.
  state().standard = 4;
  // 0x99 and, below, 0x77 are markers. The first START wrote both places, so their survival shows
  // that the standard 2 steps were skipped.
  state().adaptTable[1][6].value = 0x99;
  poke(0xAA58, 0x77);
  ASSERT_EQ(cmd(HFW_VDEC_CMD_START), HFW_VDEC_OK);
  EXPECT_EQ(reg(0xAA58), 0x77u);
  EXPECT_EQ(state().adaptTable[1][6].value, 0x99u) << "the table left as it was";
}

// ---- VBI lines -----------------------------------------------------------------------------------

TEST_F(VdecControl, VbiLinesByStandardAndMask) {
  run_composite();
  ASSERT_EQ(cmd(HFW_VDEC_CMD_SET_VBI_PARAM, 0x00000300, 0), HFW_VDEC_OK);
  for (uint32_t i = 0; i < 32; ++i) {
    const uint32_t want = i < 4 ? 0 : i < 8 ? 0xFFF : i < 10 ? 0xFFC : i < 16 ? 0xFFF : 0;
    EXPECT_EQ(chip::vdec::vbi_line(i), want) << i;
  }
  // The field holds the last line in use minus the first: 15 - 4 = 11 here, 19 - 4 = 15 for
  // standard 17 and 17 - 0 = 17 for standard 10.
  EXPECT_EQ(field(reg(0xAB38), 0, 10), 11u);
  EXPECT_EQ(reg(0xAB34) & 0x17FFu, 0u);
  EXPECT_EQ(field(reg(0xAAD0), 16, 25), 0x200u);
  ASSERT_EQ(cmd(HFW_VDEC_CMD_GET_VBI_PARAM), HFW_VDEC_OK);
  EXPECT_EQ(frame_.param1, 0x300u);

  state().standard = 17;
  ASSERT_EQ(cmd(HFW_VDEC_CMD_SET_VBI_PARAM, 0, 1), HFW_VDEC_OK);
  for (uint32_t i = 0; i < 32; ++i) EXPECT_EQ(chip::vdec::vbi_line(i), i < 4 || i > 19 ? 12u : 0xFFFu) << i;
  EXPECT_EQ(field(reg(0xAB38), 0, 10), 15u);

  state().standard = 10;
  // Even a full mask marks just the lines the standard uses: 0 to 17 get 0xFFC, and those above
  // keep the filler 12.
  ASSERT_EQ(cmd(HFW_VDEC_CMD_SET_VBI_PARAM, 0xFFFFFFFF, 0), HFW_VDEC_OK);
  for (uint32_t i = 0; i < 32; ++i) EXPECT_EQ(chip::vdec::vbi_line(i), i > 17 ? 12u : 0xFFCu) << i;
  EXPECT_NE(reg(0xAB34) & (1u << 12), 0u);
  EXPECT_EQ(field(reg(0xAB38), 0, 10), 17u);

  log_on();
  for (uint32_t s : {0u, 6u, 27u}) {
    state().standard = s;
    EXPECT_EQ(cmd(HFW_VDEC_CMD_SET_VBI_PARAM, 0, 0), HFW_VDEC_ERR_NOT_APPLICABLE) << s;
  }
  EXPECT_TRUE(writes().empty());
}

// ---- Lock, noise, status -------------------------------------------------------------------------

TEST_F(VdecControl, SignalStatusReportsLockPhaseAndNoise) {
  run_composite();
  // The figure falls as the measurement m grows and has reached its floor of 57 by 703, which 4095
  // confirms. The row for 300 must stay last, because the check after the loop expects its 128 to
  // be kept.
  struct Case {
    uint32_t m;
    int32_t snr;
  } cases[] = {{0, 400}, {64, 202}, {191, 147}, {192, 146}, {703, 57}, {4095, 57}, {100, 176}, {300, 128}};
  for (const Case& c : cases) {
    status(0xA104, (1u << 16) | (1u << 24) | c.m);
    ASSERT_EQ(cmd(HFW_VDEC_CMD_GET_SIGNAL_STATUS), HFW_VDEC_OK);
    EXPECT_EQ(static_cast<int32_t>(frame_.param4), c.snr) << c.m;
  }
  // Bit 24 is missing, so the 5 must be ignored.
  status(0xA104, (1u << 16) | 5u);  // not a valid measurement
  ASSERT_EQ(cmd(HFW_VDEC_CMD_GET_SIGNAL_STATUS), HFW_VDEC_OK);
  EXPECT_EQ(frame_.param4, 128u) << "the last figure kept";

  status(0xA0F8, 1u << 29);
  status(0xA0B4, 1u << 31);
  poke(0x3B8C, 0x800);
  ASSERT_EQ(cmd(HFW_VDEC_CMD_GET_SIGNAL_STATUS), HFW_VDEC_OK);
  EXPECT_EQ(frame_.param1, 1u);
  EXPECT_EQ(frame_.param2, 2u);
  EXPECT_EQ(frame_.param3, 360u);
  EXPECT_EQ(state().lockAux, 1);
  EXPECT_EQ(state().lastLocked, 1u);
  // Bit 29 goes and bit 12 comes: line sync is reported, but the signal no longer counts as
  // locked. lockAux falls as well, although bit 31 of 0xA0B4 is still set.
  status(0xA0F8, 1u << 12);
  ASSERT_EQ(cmd(HFW_VDEC_CMD_GET_HSYNC_STATUS), HFW_VDEC_OK);
  EXPECT_EQ(frame_.param1, 1u);
  ASSERT_EQ(cmd(HFW_VDEC_CMD_GET_SIGNAL_STATUS), HFW_VDEC_OK);
  EXPECT_EQ(frame_.param1, 0u);
  EXPECT_EQ(state().lockAux, 0);
  ASSERT_EQ(cmd(HFW_VDEC_CMD_GET_PHASE), HFW_VDEC_OK);
  EXPECT_EQ(frame_.param1, 360u);
}

TEST_F(VdecControl, ChannelLockStatusFlagAndNoiseClass) {
  run_composite();
  // Bit 2 of 0xA0F0 raises the second answer alone; bit 7 of 0xA0F0 or bit 3 of 0xA108 raises
  // both.
  struct Case {
    uint32_t f0, a108, lock20, lock80;
  } cases[] = {{0, 0, 0, 0}, {1u << 2, 0, 0, 1}, {1u << 7, 0, 1, 1}, {0, 1u << 3, 1, 1}};
  for (const Case& c : cases) {
    status(0xA0F0, c.f0);
    status(0xA108, c.a108);
    ASSERT_EQ(cmd(HFW_VDEC_CMD_GET_CHANNEL_LOCK), HFW_VDEC_OK);
    EXPECT_EQ(frame_.param1, c.lock20) << c.f0 << " " << c.a108;
    EXPECT_EQ(frame_.param2, c.lock80) << c.f0 << " " << c.a108;
  }
  status(0xA0E0, 1u << 3);
  ASSERT_EQ(cmd(HFW_VDEC_CMD_GET_CHANNEL_LOCK), HFW_VDEC_OK);
  EXPECT_EQ(frame_.param3, 1u);
  // The flag is 1 while neither bit is set, and either one clears it. The first element spells out
  // std::tuple because the bare braces after it give the compiler no type to deduce.
  for (auto [a10c, a110, flag] : {std::tuple{0u, 0u, 1u}, {1u << 10, 0u, 0u}, {0u, 1u << 2, 0u}}) {
    status(0xA10C, a10c);
    status(0xA110, a110);
    ASSERT_EQ(cmd(HFW_VDEC_CMD_GET_STATUS_FLAG), HFW_VDEC_OK);
    EXPECT_EQ(frame_.param1, flag);
  }
  status(0xA858, 3u << 9);
  // Set again, since the last row of the loop left this register at 0.
  status(0xA10C, 1u << 10);
  ASSERT_EQ(cmd(HFW_VDEC_CMD_GET_SIGNAL_TO_NOISE), HFW_VDEC_OK);
  EXPECT_EQ(frame_.param1, 3u);
  EXPECT_EQ(frame_.param2, 1u);
}

// ---- Y/C delay ------------------------------------------------------------------------------------

TEST_F(VdecControl, YcDelaySelectorsClampAndReadBack) {
  // Selector 2 writes both halves of 0xAA44. A positive delay is doubled into the low bits (7
  // gives 0x0E); a negative one lowers the top digit from 0xD by two a step, so -6 gives 1 and
  // nothing lower fits. Selectors 1 and 4 use 0xAA40: positive delays in bits 0-3, 12 plus a
  // negative delay in bits 4-7, bit 8 for any delay but zero. There 20 is stored whole, but four
  // bits keep 20 - 16 = 4, which is what reads back.
  struct Case {
    uint32_t selector;
    int32_t set, stored, read;
    uint32_t aa44;       // 0: not checked
    uint32_t aa40_bits;  // bits 0-8 and 12 of 0xAA40 afterwards
  } cases[] = {
      {2, 9, 7, 7, 0xDD0EDD0E, 1u << 12},
      {2, -8, -6, -6, 0x1D001D00, 1u << 12},
      {2, 0, 0, 0, 0xDD00DD00, 0},
      {2, 3, 3, 3, 0xDD06DD06, 1u << 12},
      {1, 20, 20, 4, 0, 0x1C4},
      {1, -13, -12, -12, 0, 0x100},
      {4, 5, 5, 5, 0, 0x1C5},
      {1, 0, 0, 0, 0, 0x0C0},
  };
  for (const Case& c : cases) {
    // Cleared for each row, so that bit 12 or bit 8 cannot be left over from the row before.
    poke(0xAA40, 0);
    ASSERT_EQ(cmd(HFW_VDEC_CMD_SET_YC_DELAY, c.selector, static_cast<uint32_t>(c.set)), HFW_VDEC_OK);
    EXPECT_EQ(state().ycDelay, c.stored) << c.selector << " " << c.set;
    if (c.aa44) {
      EXPECT_EQ(reg(0xAA44), c.aa44) << c.selector << " " << c.set;
    }
    EXPECT_EQ(reg(0xAA40) & 0x11FFu, c.aa40_bits) << c.selector << " " << c.set;
    ASSERT_EQ(cmd(HFW_VDEC_CMD_GET_YC_DELAY, c.selector), HFW_VDEC_OK);
    EXPECT_EQ(static_cast<int32_t>(frame_.param2), c.read) << c.selector << " " << c.set;
  }
}

TEST_F(VdecControl, YcDelayHalves) {
  // The high half alone: the low half starts neutral when bit 12 was clear.
  poke(0xAA40, 0);
  // Leftover digits that must vanish from both halves: the high one becomes neutral 0xDD00 plus 2
  // * 2, the low one plain 0xDD00.
  poke(0xAA44, 0x12345678);
  ASSERT_EQ(cmd(HFW_VDEC_CMD_SET_YC_DELAY, 8, 2), HFW_VDEC_OK);
  EXPECT_EQ(reg(0xAA44), 0xDD04DD00u);
  // Then the low half: the high half is kept now.
  ASSERT_EQ(cmd(HFW_VDEC_CMD_SET_YC_DELAY, 16, static_cast<uint32_t>(-1)), HFW_VDEC_OK);
  // -1 lowers the top digit by two, from 0xD to 0xB.
  EXPECT_EQ(reg(0xAA44), 0xDD04BD00u);
  ASSERT_EQ(cmd(HFW_VDEC_CMD_GET_YC_DELAY, 16), HFW_VDEC_OK);
  EXPECT_EQ(static_cast<int32_t>(frame_.param2), -1);
  ASSERT_EQ(cmd(HFW_VDEC_CMD_GET_YC_DELAY, 8), HFW_VDEC_OK);
  EXPECT_EQ(frame_.param2, 2u);
  // Zero on one half leaves bit 12 and the other half.
  ASSERT_EQ(cmd(HFW_VDEC_CMD_SET_YC_DELAY, 8, 0), HFW_VDEC_OK);
  EXPECT_EQ(reg(0xAA44), 0xDD00BD00u);
  EXPECT_NE(reg(0xAA40) & (1u << 12), 0u);
  // Unknown selectors: a set writes nothing, a get answers 6.
  log_on();
  ASSERT_EQ(cmd(HFW_VDEC_CMD_SET_YC_DELAY, 3, 5), HFW_VDEC_OK);
  EXPECT_TRUE(writes().empty());
  EXPECT_EQ(cmd(HFW_VDEC_CMD_GET_YC_DELAY, 3), HFW_VDEC_ERR_RANGE);
}

// ---- Auto-detection set-up ----------------------------------------------------------------------

TEST_F(VdecControl, AutoDetectionSetUp) {
  run_composite();
  struct Case {
    uint32_t allowed, on;
    uint32_t auto_detect, a860_bit15, a940_field, acf0_bit14;  // a940_field 9: unchanged
  } cases[] = {
      {0x03, 1, 1, 1, 0, 0},   // bit 1 among them
      {0x01, 1, 0, 0, 1, 1},   // one standard: detection switched off
      {0x61, 1, 1, 1, 1, 0},   // the 625-line group and standard 1
      {0x60, 1, 1, 1, 3, 0},   // the 625-line group alone
      {0x101, 1, 0, 0, 1, 1},  // bit 8 does not count
      {0x03, 0, 0, 0, 1, 1},   // asked off
      {0x03, 2, 2, 0, 1, 1},   // neither 1 nor off
  };
  for (const Case& c : cases) {
    // Presets the field in bits 4-5 to 2, a value that no row expects, so a missing write fails.
    // Bit 4 matters later: it makes HfwVdec_AutoDetectStep read 0xA95C instead of 0xA114.
    poke(0xA940, 0x20u);
    ASSERT_EQ(cmd(HFW_VDEC_CMD_AUTO_DETECTION, 0, c.allowed, c.on), HFW_VDEC_OK) << c.allowed;
    EXPECT_EQ(state().autoDetect, c.auto_detect) << c.allowed << " " << c.on;
    EXPECT_EQ((reg(0xA860) >> 15) & 1u, c.a860_bit15) << c.allowed << " " << c.on;
    EXPECT_EQ(field(reg(0xA940), 4, 5), c.a940_field) << c.allowed << " " << c.on;
    EXPECT_EQ((reg(0xACF0) >> 14) & 1u, c.acf0_bit14) << c.allowed << " " << c.on;
    EXPECT_EQ(state().servicePeriodMs, 50u);
  }
  // The routing is applied again: ADC 1 back in slot 0.
  poke(0xA904, 0);
  ASSERT_EQ(cmd(HFW_VDEC_CMD_AUTO_DETECTION, 0, 0x03, 1), HFW_VDEC_OK);
  EXPECT_EQ(field(reg(0xA904), 24, 25), 1u);
}

// ---- The simple register commands ------------------------------------------------------------------

TEST_F(VdecControl, RegisterCommandsWriteTheirFieldsAndReadThemBack) {
  ASSERT_EQ(cmd(HFW_VDEC_CMD_SET_HSYNC_LINES, 1, 0x3FF), HFW_VDEC_OK);
  EXPECT_EQ(reg(0xA2BC) >> 31, 0u);
  EXPECT_EQ(field(reg(0xA2FC), 0, 9), 0x3FFu);
  // With 0 as the first argument the 7 is ignored and 0x20 goes in instead.
  ASSERT_EQ(cmd(HFW_VDEC_CMD_SET_HSYNC_LINES, 0, 7), HFW_VDEC_OK);
  EXPECT_EQ(reg(0xA2BC) >> 31, 1u);
  EXPECT_EQ(field(reg(0xA2FC), 0, 9), 0x20u);

  // The first and third values are cut to five bits: 0x21 becomes 1 and 0x3F becomes 0x1F. They
  // share 0xA390, the other two share 0xA38C.
  ASSERT_EQ(cmd(HFW_VDEC_CMD_SET_REG_A38C_A390, 0x21, 2, 0x3F, 4), HFW_VDEC_OK);
  EXPECT_EQ(reg(0xA38C), 0x0204u);
  EXPECT_EQ(reg(0xA390), 0x011Fu);
  ASSERT_EQ(cmd(HFW_VDEC_CMD_GET_REG_A38C_A390), HFW_VDEC_OK);
  EXPECT_TRUE(frame_.param1 == 1 && frame_.param2 == 2 && frame_.param3 == 0x1F && frame_.param4 == 4);

  ASSERT_EQ(cmd(HFW_VDEC_CMD_SET_CHROMA_THRESHOLDS, 2, 0x12345, 0xABC), HFW_VDEC_OK);
  // The third value goes to the upper half; 0x12345 loses its top digit, so it cannot spill into
  // that half.
  EXPECT_EQ(reg(0xA158), 0x0ABC2345u);
  poke(0xA15C, 0x00070008);
  ASSERT_EQ(cmd(HFW_VDEC_CMD_GET_CHROMA_THRESHOLDS, 3), HFW_VDEC_OK);
  EXPECT_EQ(frame_.param2, 8u);
  EXPECT_EQ(frame_.param3, 7u);

  ASSERT_EQ(cmd(HFW_VDEC_CMD_SET_IF_COEFFS, 1, 0xFFFFFFFF, 3), HFW_VDEC_OK);
  EXPECT_EQ(reg(0xA420), 0xFFFFFFFFu);
  ASSERT_EQ(cmd(HFW_VDEC_CMD_GET_IF_COEFFS), HFW_VDEC_OK);
  EXPECT_EQ(frame_.param2, 0x3FFFFu) << "18 bits";

  poke(0xA398, 0xFFFF0000u);
  // The 3 reads back as 1, so its low bit alone is kept.
  ASSERT_EQ(cmd(HFW_VDEC_CMD_SET_POST_FILTER, 3, 1), HFW_VDEC_OK);
  EXPECT_EQ(reg(0xA398), 0x8000u) << "bits 16-31 cleared";
  EXPECT_NE(reg(0xA868) & (1u << 11), 0u);
  ASSERT_EQ(cmd(HFW_VDEC_CMD_GET_POST_FILTER), HFW_VDEC_OK);
  EXPECT_TRUE(frame_.param1 == 1 && frame_.param2 == 1);

  poke(0xA40C, 0xFFFFFFFFu);
  ASSERT_EQ(cmd(HFW_VDEC_CMD_SET_MOTION_SPEED, 5), HFW_VDEC_OK);
  // 5 is binary 101, spread over bits 0, 4 and 8; its middle zero clears bit 4.
  EXPECT_EQ(reg(0xA40C), 0xFFEFu) << "bits 0 and 8 set, 4 clear, 16-31 cleared";
  ASSERT_EQ(cmd(HFW_VDEC_CMD_GET_MOTION_SPEED), HFW_VDEC_OK);
  EXPECT_EQ(frame_.param1, 5u);

  ASSERT_EQ(cmd(HFW_VDEC_CMD_SET_LUMA_CORING, 0), HFW_VDEC_OK);
  EXPECT_EQ(reg(0xA394), 0x0302u);
  ASSERT_EQ(cmd(HFW_VDEC_CMD_GET_LUMA_CORING), HFW_VDEC_OK);
  EXPECT_EQ(frame_.param1, 0u);

  ASSERT_EQ(cmd(HFW_VDEC_CMD_SET_TBC_TM_GAIN_ADJ, 0x1AB), HFW_VDEC_OK);
  EXPECT_EQ(state().tbcTmGainAdj, 0xABu) << "the low byte";
  EXPECT_EQ(reg(0xAA24), 0x0E6700ABu);
  ASSERT_EQ(cmd(HFW_VDEC_CMD_GET_TBC_TM_GAIN_ADJ), HFW_VDEC_OK);
  EXPECT_EQ(frame_.param1, 0xABu);

  ASSERT_EQ(cmd(HFW_VDEC_CMD_SET_REG_A2EC_A2F4, 0x7FF, 0x1C5), HFW_VDEC_OK);
  EXPECT_EQ(field(reg(0xA2EC), 0, 9), 0x3FFu);
  EXPECT_EQ(reg(0xA2F4) >> 16, 0xC5C5u) << "the low byte in bytes 2 and 3";
  ASSERT_EQ(cmd(HFW_VDEC_CMD_GET_REG_A2EC_A2F4), HFW_VDEC_OK);
  EXPECT_TRUE(frame_.param1 == 0x3FF && frame_.param2 == 0xC5);

  ASSERT_EQ(cmd(HFW_VDEC_CMD_SET_REGISTER, 0x3B8C, 0x1234), HFW_VDEC_OK);
  EXPECT_EQ(reg(0x3B8C), 0x1234u);
  ASSERT_EQ(cmd(HFW_VDEC_CMD_GET_REGISTER, 0x3B8C), HFW_VDEC_OK);
  EXPECT_EQ(frame_.param2, 0x1234u);

  ASSERT_EQ(cmd(HFW_VDEC_CMD_SET_NOISE_REDUCTION, 1, 2, 3), HFW_VDEC_OK);
  ASSERT_EQ(cmd(HFW_VDEC_CMD_GET_NOISE_REDUCTION), HFW_VDEC_OK);
  EXPECT_TRUE(frame_.param1 == 1 && frame_.param2 == 2 && frame_.param3 == 3);

  ASSERT_EQ(cmd(HFW_VDEC_CMD_SET_MEMORY_BUFFER, 0, 0x200000), HFW_VDEC_OK);
  EXPECT_EQ(reg(0xA938), 0u);
}

TEST_F(VdecControl, FastBlankingAndSmpteSwitchCommands) {
  ASSERT_EQ(cmd(HFW_VDEC_CMD_SET_SMPTE_FILTER_ENABLE, 3, 2), HFW_VDEC_OK);
  // The low bit of each argument counts: 3 gives 1, stored in bit 1, and 2 gives 0.
  EXPECT_EQ(reg(0xA458), 2u);
  ASSERT_EQ(cmd(HFW_VDEC_CMD_GET_SMPTE_FILTER_ENABLE), HFW_VDEC_OK);
  EXPECT_TRUE(frame_.param1 == 1 && frame_.param2 == 0);

  // 0x101 is taken as 1 while a plain 2 is refused below, so the upper bits are dropped before the
  // range check.
  ASSERT_EQ(cmd(HFW_VDEC_CMD_SET_SCART_FB_INPUT, 0x101), HFW_VDEC_OK);
  EXPECT_NE(reg(0xADB0) & 8u, 0u);
  ASSERT_EQ(cmd(HFW_VDEC_CMD_GET_SCART_FB_INPUT), HFW_VDEC_OK);
  EXPECT_EQ(frame_.param1, 1u);

  // The fixed mode saves the two registers and gives them back.
  ASSERT_EQ(cmd(HFW_VDEC_CMD_SET_SCART_FB_MODE, 1), HFW_VDEC_OK);
  EXPECT_EQ(reg(0xAD90), 0x80000000u | 0x02000400u);
  EXPECT_EQ(reg(0xAD94), 0x400u);
  // Changed in between, so that the 0x400 afterwards must come from the saved word.
  poke(0xAD94, 0x999);
  ASSERT_EQ(cmd(HFW_VDEC_CMD_SET_SCART_FB_MODE, 0), HFW_VDEC_OK);
  EXPECT_EQ(reg(0xAD90), 0x02003FFFu);
  EXPECT_EQ(reg(0xAD94), 0x400u);
  ASSERT_EQ(cmd(HFW_VDEC_CMD_GET_SCART_FB_MODE), HFW_VDEC_OK);
  EXPECT_EQ(frame_.param1, 0u);

  ASSERT_EQ(cmd(HFW_VDEC_CMD_SET_SCART_FB_LEVEL, 0xFFFF0400u), HFW_VDEC_OK);
  ASSERT_EQ(cmd(HFW_VDEC_CMD_GET_SCART_FB_LEVEL), HFW_VDEC_OK);
  EXPECT_EQ(frame_.param1, 1024u);
  ASSERT_EQ(cmd(HFW_VDEC_CMD_SET_SCART_FB_THRESH, 0x10F, 0x20A), HFW_VDEC_OK);
  // 0x10F and 0x20A are cut to 15 and 10, which land in bits 16-19 and 12-15.
  EXPECT_EQ(reg(0xADA8), 0x005FA000u);
  ASSERT_EQ(cmd(HFW_VDEC_CMD_GET_SCART_FB_THRESH), HFW_VDEC_OK);
  EXPECT_TRUE(frame_.param1 == 15 && frame_.param2 == 10);
  status(0xAD8C, (1u << 9) | (1u << 11));
  ASSERT_EQ(cmd(HFW_VDEC_CMD_GET_SCART_FB_STATUS), HFW_VDEC_OK);
  EXPECT_TRUE(frame_.param1 == 1 && frame_.param2 == 1);

  log_on();
  EXPECT_EQ(cmd(HFW_VDEC_CMD_SET_SCART_FB_INPUT, 2), HFW_VDEC_ERR_RANGE);
  EXPECT_EQ(cmd(HFW_VDEC_CMD_SET_SCART_FB_MODE, 2), HFW_VDEC_ERR_RANGE);
  // One past the limit: 1024 was accepted above. For the thresholds 15 is the highest value, and
  // each argument is checked.
  EXPECT_EQ(cmd(HFW_VDEC_CMD_SET_SCART_FB_LEVEL, 1025), HFW_VDEC_ERR_RANGE);
  EXPECT_EQ(cmd(HFW_VDEC_CMD_SET_SCART_FB_THRESH, 15, 16), HFW_VDEC_ERR_RANGE);
  EXPECT_EQ(cmd(HFW_VDEC_CMD_SET_SCART_FB_THRESH, 16, 0), HFW_VDEC_ERR_RANGE);
  EXPECT_TRUE(writes().empty());
}

}  // namespace
