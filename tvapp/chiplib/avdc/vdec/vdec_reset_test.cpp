// INIT's reset-default programming: the reset state, the ADC reset
// pulses, the register list with its telling values and read-modify-write
// steps, and a decoder ready for composite input and standard 2.
#include "tvapp/chiplib/avdc/vdec/vdec_testing.h"

namespace {

using namespace vdectest;

using VdecReset = VdecBoard;

struct Telling {
  uint32_t reg, value;
};
// The decoder's telling reset values, as they stand after INIT (the
// registers INIT's later steps program again are those steps' values).
// clang-format off
constexpr Telling kTelling[] = {
    {0xA860, 0x00004080}, {0xA38C, 0x00001C1A}, {0xA390, 0x00000516}, {0xA394, 0x00008302},
    {0xA398, 0x00008070}, {0xA40C, 0x00000011}, {0xA41C, 0},          {0xA420, 0},
    {0xA424, 0x00001000}, {0xA430, 0},          {0xA434, 0},          {0xA438, 0x00220000},
    {0xA43C, 0xFFB9FFD6}, {0xA440, 0xFF6E00F0}, {0xA444, 0x037AFE6E}, {0xA448, 0xF88BFEF2},
    {0xA44C, 0x296211DF}, {0xA500, 0x7C0081BE}, {0xA520, 0x000F0000}, {0xA544, 0x8F781058},
    {0xAAD0, 0x02000200}, {0xAAD8, 0x02000200}, {0xAAE0, 0x02000200}, {0xAAD4, 0},
    {0xAADC, 0},          {0xAAE4, 0},          {0xA634, 0},          {0xA71C, 0},
    {0xA938, 0},          {0xA96C, 0},          {0xA940, 0x00000020}, {0xACF0, 0x03008740},
    {0xAD90, 0x02003FFF}, {0xAD94, 0x00000400}, {0xADA8, 0x00533000}, {0xADB0, 0x107000F0},
    // INIT's last step.
    {0xA8CC, 0x406E3080}, {0xAA24, 0x0E67001C}, {0xA2F0, 0x87200640},
    // The comb buffers and the blue switch's mode and fill.
    {0xAB60, 0}, {0xAB64, 0}, {0xAB70, 0}, {0xAB3C, 0x22}, {0xAB44, 0x1B2F806B},
};
// clang-format on

TEST_F(VdecReset, TellingValuesAndTheResetState) {
  for (uint32_t r = 0xA000; r <= 0xADFC; r += 4) poke(r, 0xFFFFFFFFu);
  init();
  for (const Telling& t : kTelling) EXPECT_EQ(reg(t.reg), t.value) << std::hex << t.reg;
  const HfwVdecState& s = state();
  EXPECT_EQ(s.standard, 2u);
  EXPECT_EQ(s.connector, kVdecConnectorComposite);
  EXPECT_EQ(s.inputs[0], 5u);
  EXPECT_EQ(s.vbiLineMask, 0xFFFFFFFFu);
  EXPECT_EQ(s.servicePeriodMs, 50u);
  EXPECT_EQ(s.adaptState, 1);
  EXPECT_EQ(s.combFilterMode, 0u);
  EXPECT_EQ(s.engineState, HFW_VDEC_STATE_IDLE);
  EXPECT_EQ(s.brightness, 128u);
  EXPECT_EQ(s.tint, 128u);
  EXPECT_EQ(s.combUpdated, 1u) << "the comb filter was programmed";
  EXPECT_EQ(s.scartFbSaved[0], 0x02003FFFu);
  EXPECT_EQ(s.scartFbSaved[1], 0x00000400u);
  // The SMPTE coefficients as read back from 0xA430-0xA44C, two per word.
  const uint16_t smpte[16] = {0,      0,      0,      0,      0,      0x0022, 0xFFD6, 0xFFB9,
                              0x00F0, 0xFF6E, 0xFE6E, 0x037A, 0xFEF2, 0xF88B, 0x11DF, 0x2962};
  for (int k = 0; k < 16; ++k) EXPECT_EQ(s.smpteCoeffs[k], smpte[k]) << k;
  // A register the engine never touches carries its placeholder.
  EXPECT_EQ(reg(0xA470), 0xDEC0A470u);
  EXPECT_EQ(reg(0xA150), 0xDEC0A150u);
}

TEST_F(VdecReset, TheSmpteWordsAreReadFromTheRegistersAfterTheList) {
  log_on();
  init();
  const std::vector<VdecAccess> l = log();
  size_t last_write = 0;
  for (size_t i = 0; i < l.size(); ++i) {
    if (l[i].kind == 'W') last_write = i;
  }
  std::vector<uint32_t> reads_after;
  for (size_t i = last_write + 1; i < l.size(); ++i) reads_after.push_back(l[i].offset);
  EXPECT_EQ(reads_after, (std::vector<uint32_t>{0xA430, 0xA434, 0xA438, 0xA43C, 0xA440, 0xA444, 0xA448, 0xA44C}));
}

TEST_F(VdecReset, AdcResetPulsesInOrder) {
  log_on();
  init();
  // The writes of 0xADB8, and the reads of it between them (a field
  // assignment reads first, so each run counts one read more).
  std::vector<uint32_t> seen;
  uint32_t reads = 0;
  for (const VdecAccess& a : log()) {
    if (a.offset != 0xADB8) continue;
    if (a.kind == 'R') {
      ++reads;
    } else {
      seen.push_back(reads);
      seen.push_back(a.value);
      reads = 0;
    }
  }
  seen.push_back(reads);
  EXPECT_EQ(seen, (std::vector<uint32_t>{1, 0x1, 1, 0x1001, 13, 0x0001, 2, 0x1001, 13, 0x0001, 1}));
  EXPECT_EQ(writes_to(0xA904).front(), 0u) << "no ADC routed before the pulses";
}

TEST_F(VdecReset, TheListInItsOrderWithTheSixReadModifyWriteSteps) {
  poke(0xA010, 0xFFFFFFFFu);
  poke(0xA018, 0);
  poke(0xA05C, 0xFFFFFFFFu);
  poke(0xA040, 0xFFFFFFFFu);
  log_on();
  init();
  EXPECT_EQ(reg(0xA904), 0xE400100Fu) << "from the 0 written before the pulses";
  EXPECT_EQ(reg(0xA010), 0xFFFFFEAAu);
  EXPECT_EQ(reg(0xA018), 0x00020000u);
  EXPECT_EQ(reg(0xA05C), 0xFFFAFFFFu);
  EXPECT_EQ(reg(0xA040), 0x01000100u);
  EXPECT_EQ(reg(0xA044), 0x01000100u);

  uint32_t count = 0;
  const VdecResetEntry* list = VdecResetList(&count);
  EXPECT_GT(count, 450u);
  // The whole-register writes in the list's order: each register once.
  std::vector<uint32_t> order;
  for (const VdecAccess& a : writes()) order.push_back(a.offset);
  auto at = std::find(order.begin(), order.end(), 0xA860u);
  ASSERT_NE(at, order.end());
  for (uint32_t i = 0; i < count; ++i, ++at) {
    ASSERT_NE(at, order.end());
    EXPECT_EQ(*at, list[i].reg) << i;
  }
  EXPECT_EQ(list[0].reg, 0xA860u);
  EXPECT_EQ(list[1].reg, 0xA144u) << "interleaved with the front end's group";
  EXPECT_EQ(list[2].reg, 0xA864u);
  EXPECT_EQ(list[count - 1].reg, 0xADB0u);
  const uint32_t rmw[6] = {0xA904, 0xA010, 0xA018, 0xA05C, 0xA040, 0xA044};
  uint32_t first_rmw = 0;
  while (first_rmw < count && list[first_rmw].reg != 0xA904) ++first_rmw;
  for (uint32_t k = 0; k < 6; ++k) EXPECT_EQ(list[first_rmw + k].reg, rmw[k]);
  EXPECT_EQ(list[first_rmw - 1].reg, 0xACF4u) << "after the 0xAC1C-0xACF4 group";
  EXPECT_EQ(list[first_rmw + 6].reg, 0xAD04u) << "before the last group";
  for (uint32_t i = 0; i < count; ++i) {
    EXPECT_TRUE(list[i].reg >= 0xA010 && list[i].reg <= 0xADB0) << std::hex << list[i].reg;
    for (uint32_t j = 0; j < i; ++j)
      ASSERT_NE(list[i].reg, list[j].reg) << "written twice: " << std::hex << list[i].reg;
  }
}

TEST_F(VdecReset, StatusRegistersAndTheLineTableAreNotWritten) {
  log_on();
  init();
  for (uint32_t r : chip::vdec::kVdecStatusRegs) EXPECT_TRUE(writes_to(r).empty()) << std::hex << r;
  EXPECT_TRUE(writes_to(chip::vdec::kVdecVbiIndexReg).empty());
  EXPECT_TRUE(writes_to(chip::vdec::kVdecVbiDataReg).empty());
  EXPECT_FALSE(wrote_adc_register()) << "INIT routes no ADC";
}

TEST_F(VdecReset, CompositeInputAndStandardTwoRunFromTheResetState) {
  init();
  // The reset state's connector, selected as the decoder component does.
  ASSERT_EQ(cmd(HFW_VDEC_CMD_SET_CONNECTOR, state().connector, state().inputs[0]), HFW_VDEC_OK);
  EXPECT_EQ(field(reg(0xA904), 24, 25), 1u) << "input 5: ADC 1 in slot 0";
  EXPECT_EQ(field(reg(0xA094), 26, 27), 0u);
  EXPECT_EQ(reg(0xBA4), 0x02A0C700u | 0x2000u | 1u << 18);
  EXPECT_EQ(reg(0xA8EC) & (1u << 15), 0u) << "no four-input route";
  EXPECT_EQ(reg(0xA860) & ((1u << 2) | (1u << 5) | (1u << 15)), 0u) << "one ADC, no IF, no auto-detection";
  EXPECT_EQ(field(reg(0xAA24), 0, 5), 0x1Cu);
  EXPECT_EQ(field(reg(0xA1C8), 12, 15), 0u);
  ASSERT_EQ(cmd(HFW_VDEC_CMD_START), HFW_VDEC_OK);
  EXPECT_EQ(state().engineState, HFW_VDEC_STATE_RUNNING);
  EXPECT_EQ(state().adaptTable[0][0].offset, 0x468u) << "standard 2 adapts";
  status(0xA0C4, 1u << 8);
  status(0xA104, (1u << 16) | (1u << 24) | 64u);
  ASSERT_EQ(cmd(HFW_VDEC_CMD_GET_SIGNAL_STATUS), HFW_VDEC_OK);
  EXPECT_EQ(frame_.param1, 1u);
  EXPECT_EQ(frame_.param2, 2u);
  EXPECT_EQ(frame_.param4, 202u);
  // The reset's picture is neutral and its comb filter mode 0.
  ASSERT_EQ(cmd(HFW_VDEC_CMD_GET_CONTRAST), HFW_VDEC_OK);
  EXPECT_EQ(frame_.param1, 128u);
  ASSERT_EQ(cmd(HFW_VDEC_CMD_GET_TINT), HFW_VDEC_OK);
  EXPECT_EQ(frame_.param1, 128u);
  ASSERT_EQ(cmd(HFW_VDEC_CMD_GET_COMB_FILTER), HFW_VDEC_OK);
  EXPECT_EQ(frame_.param1, 0u);
  ASSERT_EQ(cmd(HFW_VDEC_CMD_GET_YC_DELAY, 2, 5), HFW_VDEC_OK);
  EXPECT_EQ(frame_.param2, 0u);
}

}  // namespace
