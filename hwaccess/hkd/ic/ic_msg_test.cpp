// The image-correction component's parser on the kernel board: the colour
// converter's tables by source format with the picture mute, the
// dynamic-contrast enable state machine, overlay checks, the analysis
// set-up's remap both ways, curves and read-backs through video memory.
#include <gtest/gtest.h>

#include <cstring>

#include "hwaccess/hfw/ic/hfw_icim.h"
#include "hwaccess/hkd/ic/testing/ic_kernel_testing.h"
#include "platform/chip/chip.h"

namespace {

using ictest::IcKernel;
using ictest::sent;

// Every word depends on both seed and position, such as 0x200, 0x201 for seed 2, so a wrong table
// or a shifted word shows up in a comparison.
HFW_ICIM_ENTRY converter(uint32_t seed) {
  HFW_ICIM_ENTRY e;
  for (uint32_t i = 0; i < HFW_ICIM_WORDS; ++i) e.w[i] = seed * 0x100 + i;
  return e;
}
std::vector<uint32_t> col_con(uint32_t format, uint32_t table, const HFW_ICIM_ENTRY& e) {
  std::vector<uint32_t> p = {format, table};
  p.insert(p.end(), e.w, e.w + HFW_ICIM_WORDS);
  return p;
}
// Reads the converter back from the chip's registers, not from the stored tables, so it shows what
// was really applied. The argument counts from 0: 1 reads the second converter.
HFW_ICIM_ENTRY programmed(uint32_t ic = 0) {
  HFW_ICIM_ENTRY e;
  for (uint32_t i = 0; i < HFW_ICIM_WORDS; ++i)
    e.w[i] = chip::reg_peek(HFW_ICIM_REG[i] + (ic ? HFW_ICIM_IC1_OFFSET : 0));
  return e;
}
bool same(const HFW_ICIM_ENTRY& a, const HFW_ICIM_ENTRY& b) { return std::memcmp(&a, &b, sizeof a) == 0; }

TEST_F(IcKernel, AColourTableForTheFormatInUseReprogramsAtOnceOneForAnotherOnlyStores) {
  ASSERT_EQ(send(HKI_IC_PC_RESET, 0, 1), 0u);
  EXPECT_EQ(g_hki_ic.unit[0].source_format, 9u);
  // The reset leaves format 9, so the format in use has to be set before a table for it can take
  // effect.
  ASSERT_EQ(HkiIc_ProgramColourConverter(info(), 1, 5, 0), 0u);  // the overlay shows a picture of format 5
  const HFW_ICIM_ENTRY in_use = converter(1), other = converter(2);
  ASSERT_EQ(send(HKI_IC_PC_COL_CON, 0, 1, col_con(5, 3, in_use)), 0u);
  EXPECT_TRUE(same(programmed(), in_use));
  EXPECT_EQ(g_hki_ic.unit[0].table_id, 3u);
  ASSERT_EQ(send(HKI_IC_PC_COL_CON, 0, 1, col_con(4, 3, other)), 0u);
  EXPECT_TRUE(same(programmed(), in_use)) << "another format only stores its table";
  HFW_ICIM_ENTRY stored;
  ASSERT_EQ(HfwIcim_GetRegTable(info(), 0, 4, 3, &stored), 0);
  EXPECT_TRUE(same(stored, other));
  EXPECT_EQ(hkdtest::tap_count("HKI_IC_PC_COL_CON for IC1 (OVL0)"), 2u);
  // One line comes from the direct call and one from the table for format 5. The table for format
  // 4 adds none, which shows it was not programmed.
  EXPECT_EQ(hkdtest::tap_count("HkiIc_ProgramColourConverter(IC1; OVL0, SrcFormat 5, bMute 0)"), 2u);
  // The second unit drives overlay 1's converter.
  ASSERT_EQ(HkiIc_ProgramColourConverter(info(), 2, 5, 0), 0u);
  ASSERT_EQ(send(HKI_IC_PC_COL_CON, 1, 2, col_con(5, 1, other)), 0u);
  EXPECT_TRUE(same(programmed(1), other));
}

TEST_F(IcKernel, AMutedPictureTakesTheMuteTableOfFormat8AndNothingElse) {
  ASSERT_EQ(send(HKI_IC_PC_RESET, 0, 1), 0u);
  ASSERT_EQ(HkiIc_ProgramColourConverter(info(), 1, 5, 0), 0u);
  const HFW_ICIM_ENTRY mute = converter(8), normal = converter(9);
  // Format 8 is not in use and nothing is muted yet, so this only stores the table for the mute to
  // find.
  ASSERT_EQ(send(HKI_IC_PC_COL_CON, 0, 1, col_con(8, 1, mute)), 0u);
  sent().clear();
  ASSERT_EQ(send(HKI_IC_PC_MUTE, 0, 1, {1}), 0u);
  ASSERT_EQ(sent().size(), 1u);
  EXPECT_EQ(sent()[0].payload, std::vector<uint32_t>{1});
  EXPECT_EQ(sent()[0].word, (ictest::ic_word(HKI_IC_PC_MUTE, 0, 1, 1, true)));
  EXPECT_TRUE(same(programmed(), mute));
  // Stored now and not shown; the last step of this test relies on it being there.
  ASSERT_EQ(send(HKI_IC_PC_COL_CON, 0, 1, col_con(5, 1, normal)), 0u);
  EXPECT_TRUE(same(programmed(), mute)) << "the format in use waits while muted";
  const HFW_ICIM_ENTRY mute2 = converter(7);
  ASSERT_EQ(send(HKI_IC_PC_COL_CON, 0, 1, col_con(8, 1, mute2)), 0u);
  EXPECT_TRUE(same(programmed(), mute2));
  sent().clear();
  ASSERT_EQ(send(HKI_IC_IS_PC_MUTED, 0, 1), 0u);
  EXPECT_EQ(last_reply(), std::vector<uint32_t>{1});
  // Unmuted, the converter returns to the format in use.
  ASSERT_EQ(send(HKI_IC_PC_MUTE, 0, 1, {0}), 0u);
  // Unmuting does not program anything by itself. This call does, and it finds the table that
  // arrived during the mute.
  ASSERT_EQ(HkiIc_ProgramColourConverter(info(), 1, 5, 0), 0u);
  EXPECT_TRUE(same(programmed(), normal));
}

// Covers the early return of the suspend request: register and state are sampled after switching
// off and must be the same afterwards, while the request itself is remembered.
TEST_F(IcKernel, EnableTwoOnADisabledEngineOnlyRecordsTheRequest) {
  ASSERT_EQ(send(HKI_IC_DC_RESET, 0, 1), 0u);
  // The last argument sets the length field, which carries the enable value for this opcode; there
  // is no payload.
  ASSERT_EQ(send(HKI_IC_DC_ENABLE, 0, 1, {}, 0), 0u);
  const uint32_t reg = chip::reg_peek(HFW_ICDC_ENABLE_REG);
  const uint32_t state = g_hki_ic.dc_state;
  ASSERT_EQ(send(HKI_IC_DC_ENABLE, 0, 1, {}, 2), 0u);
  EXPECT_EQ(chip::reg_peek(HFW_ICDC_ENABLE_REG), reg);
  EXPECT_EQ(g_hki_ic.dc_state, state);
  sent().clear();
  ASSERT_EQ(send(HKI_IC_GET_DC_ENABLE_STATE, 0, 1), 0u);
  EXPECT_EQ(last_reply(), std::vector<uint32_t>{2});
  ASSERT_EQ(send(HKI_IC_IS_DC_ENABLED, 0, 1), 0u);
  EXPECT_EQ(last_reply(), std::vector<uint32_t>{0});
  // Two different opcodes were sent, but they share one entry text in the name table, so both are
  // counted here.
  EXPECT_EQ(hkdtest::tap_count("HKI_IC_IS_DC_ENABLED for IC1 (OVL0)"), 2u);
}

TEST_F(IcKernel, EnablingRunsTheStandardEngineAndSuspendingSwitchesItOff) {
  ASSERT_EQ(send(HKI_IC_DC_ENABLE, 0, 1, {}, 1), 0u);
  EXPECT_EQ(g_hki_ic.dc_state, 2u);
  EXPECT_EQ(g_hki_ic.unit[0].dc_enabled, 1u);
  EXPECT_EQ(g_hki_ic.unit[0].analysed_curve_mode, 1u);
  uint32_t on = 0;
  ASSERT_EQ(HfwIcdc_IsEnabled(info(), 0, &on), 0);
  EXPECT_EQ(on, 1u);
  ASSERT_EQ(send(HKI_IC_DC_ENABLE, 0, 1, {}, 2), 0u);
  // Suspending clears bit 1 of dc_state: 2 becomes 0, as the custom algorithm was not selected.
  EXPECT_EQ(g_hki_ic.dc_state, 0u);
  EXPECT_EQ(g_hki_ic.unit[0].dc_enabled, 0u);
  ASSERT_EQ(HfwIcdc_IsEnabled(info(), 0, &on), 0);
  EXPECT_EQ(on, 0u);
}

TEST_F(IcKernel, ReadCurveWithoutACurveLeavesTheBufferAndStillReplies) {
  // A recognisable pattern, so that any write to the block would be noticed.
  for (uint32_t i = 0; i < 32; ++i) block()[i] = 0xEE00 + i;
  sent().clear();
  ASSERT_EQ(send(HKI_IC_DC_READ_CURVE, 0, 1, {kBlock}), 0u);
  EXPECT_EQ(last_reply(), std::vector<uint32_t>{kBlock});
  for (uint32_t i = 0; i < 32; ++i) EXPECT_EQ(block()[i], 0xEE00 + i);
  EXPECT_EQ(hkdtest::tap_count("IC HKI: No valid curve"), 1u);
  // A written user curve is read back while the user curve is selected.
  for (uint32_t i = 0; i < 32; ++i) block(0x1000)[i] = 100 + i;
  ASSERT_EQ(send(HKI_IC_DC_WRITE_CURVE, 0, 1, {kBlock + 0x1000}), 0u);
  // Clearing the block proves that the curve was copied when written and is not fetched from video
  // memory later.
  for (uint32_t i = 0; i < 32; ++i) block(0x1000)[i] = 0;  // the sender frees its block at once
  // Length 1 selects the user's curve.
  ASSERT_EQ(send(HKI_IC_DC_ENABLE_USER_CURVE, 0, 1, {}, 1), 0u);
  ASSERT_EQ(send(HKI_IC_DC_READ_CURVE, 0, 1, {kBlock}), 0u);
  for (uint32_t i = 0; i < 32; ++i) EXPECT_EQ(block()[i], 100 + i);
}

TEST_F(IcKernel, OverlayZeroOpcodesForOverlayOneAnswer13AndLeaveTheUnit) {
  for (uint32_t op : {16u, 17u, 18u, 19u, 20u, 21u, 22u, 23u, 24u, 31u}) {
    HkiIcState before = g_hki_ic;
    // The parser stores the message's overlay before refusing it, so this one field is expected to
    // change. Everything else must match byte for byte.
    before.unit[0].overlay = 1;
    sent().clear();
    EXPECT_EQ(send(op, 1, 1, {kBlock}), kHkiIcBadOverlay) << op;
    EXPECT_EQ(std::memcmp(&before, &g_hki_ic, sizeof before), 0) << op;
    EXPECT_TRUE(sent().empty()) << op;
  }
  // One line for each of the ten opcodes in the loop.
  EXPECT_EQ(hkdtest::tap_count("IC HKI: Overlay index error"), 10u);
  // Those that refuse only overlay 1 serve overlay 2.
  EXPECT_EQ(send(HKI_IC_DC_READBACK_HIST, 1, 1, {kBlock}), kHkiIcBadOverlay);
  EXPECT_EQ(send(HKI_IC_DC_READBACK_HIST, 2, 1, {kBlock}), 0u);
}

TEST_F(IcKernel, AnotherIcNumberOrAnUnknownOpcodeIsRefusedAndTouchesNoUnit) {
  const HkiIcState before = g_hki_ic;
  // Overlay 3 is used so that a stray write to a unit's overlay would show in the comparison
  // below.
  EXPECT_EQ(send(HKI_IC_PC_MUTE, 3, 3, {1}), 11u);
  EXPECT_EQ(send(HKI_IC_PC_MUTE, 3, 0, {1}), 11u);
  EXPECT_EQ(std::memcmp(&before, &g_hki_ic, sizeof before), 0);
  // Opcode 2 has an empty entry in the name table and 39 lies just past its end; both must end as
  // undefined.
  EXPECT_EQ(send(2, 0, 1), 11u);
  EXPECT_EQ(send(39, 0, 1), 11u);
  EXPECT_EQ(hkdtest::tap_count("IC HKI: Message undefined"), 2u);
  EXPECT_TRUE(sent().empty());
}

// Follows the words in both directions: first the library's own copy is checked at the positions
// that are not in plain order, then the set-up is read back and compared whole.
TEST_F(IcKernel, TheAnalysisSetUpRoundTripsThroughTheLibraryLayout) {
  uint32_t user[kHkiIcUserSetupWords];
  for (uint32_t i = 0; i < 40; ++i) user[i] = 1000 + i;
  user[0] = 0x05010101;  // the enables and a time constant of 5
  user[7] = 10;          // the black level cap below the white level floor (word 8)
  user[8] = 900;
  user[40] = 0;
  std::vector<uint32_t> lut(16);
  for (uint32_t i = 0; i < 16; ++i) lut[i] = 0x20 + i;
  // Sent first because the table waits in the unit until the set-up message takes it to the
  // library.
  ASSERT_EQ(send(HKI_IC_DC_SET_ANALYSISSETUP_CHROMA_LUT, 0, 1, lut), 0u);
  std::memcpy(block(), user, sizeof user);
  ASSERT_EQ(send(HKI_IC_DC_SET_ANALYSISSETUP, 0, 1, {kBlock}), 0u);
  std::memset(block(), 0, sizeof user);  // freed by the sender right after the send

  uint32_t lib[kHkiIcSetupWords];
  ASSERT_EQ(HfwIcdc_GetAnalysisSetup(info(), 0, reinterpret_cast<HFW_IC_DC_SETUP*>(lib)), 0);
  // User words 12 to 15 are the ones that change order: they land at 14, 12, 15 and 13.
  EXPECT_EQ(lib[14], user[12]);
  EXPECT_EQ(lib[12], user[13]);
  EXPECT_EQ(lib[15], user[14]);
  EXPECT_EQ(lib[13], user[15]);
  EXPECT_EQ(lib[36], user[20]);
  EXPECT_EQ(lib[44], user[28]);
  EXPECT_EQ(lib[51], user[29]);
  EXPECT_EQ(lib[45], user[30]);
  EXPECT_EQ(lib[55], user[39]);
  for (uint32_t i = 0; i < 16; ++i) EXPECT_EQ(lib[20 + i], lut[i]);

  sent().clear();
  // Another block is used, so the result cannot be left over from the one written earlier.
  ASSERT_EQ(send(HKI_IC_DC_GET_ANALYSISSETUP, 0, 1, {kBlock + 0x400}), 0u);
  EXPECT_EQ(last_reply(), std::vector<uint32_t>{0});
  // Word 11 compares equal because word 12 is 1012; were it zero, the saved chroma value would be
  // returned in its place.
  EXPECT_EQ(std::memcmp(block(0x400), user, sizeof user), 0);
  ASSERT_EQ(send(HKI_IC_DC_GET_ANALYSISSETUP_CHROMA_LUT, 0, 1), 0u);
  EXPECT_EQ(last_reply(), lut);

  // An inconsistent set-up is the library's failure.
  user[7] = 900;
  std::memcpy(block(), user, sizeof user);
  EXPECT_EQ(send(HKI_IC_DC_SET_ANALYSISSETUP, 0, 1, {kBlock}), kHkiIcFailed);
  // A set-up outside video memory is refused.
  EXPECT_EQ(send(HKI_IC_DC_SET_ANALYSISSETUP, 0, 1, {0xFFFFFF00u}), 11u);
}

TEST_F(IcKernel, TheCustomFlagMovesTheEngineBetweenStandardAndCustom) {
  uint32_t user[kHkiIcUserSetupWords] = {};
  // Word 7 is zero here, so word 8 must be above zero for the library to accept the set-up.
  user[8] = 1;
  ASSERT_EQ(send(HKI_IC_DC_ENABLE, 0, 1, {}, 1), 0u);
  ASSERT_EQ(g_hki_ic.dc_state, 2u);
  user[40] = 1;
  std::memcpy(block(), user, sizeof user);
  ASSERT_EQ(send(HKI_IC_DC_SET_ANALYSISSETUP, 0, 1, {kBlock}), 0u);
  // Bit 0 joins the running bit, 2 to 3; clearing the flag below brings it back to 2.
  EXPECT_EQ(g_hki_ic.dc_state, 3u);
  user[40] = 0;
  std::memcpy(block(), user, sizeof user);
  ASSERT_EQ(send(HKI_IC_DC_SET_ANALYSISSETUP, 0, 1, {kBlock}), 0u);
  EXPECT_EQ(g_hki_ic.dc_state, 2u);
  uint32_t on = 0;
  // Confirms that the standard engine was switched on again, not merely that dc_state says so.
  ASSERT_EQ(HfwIcdc_IsEnabled(info(), 0, &on), 0);
  EXPECT_EQ(on, 1u);
}

TEST_F(IcKernel, WindowContrastUserParametersAndReadBacksAnswerTheirWords) {
  ASSERT_EQ(send(HKI_IC_DC_SET_HISTOGRAMSETUP, 0, 1, {100 | 200u << 16, 9000 | 9100u << 16}), 0u);
  ASSERT_EQ(send(HKI_IC_DC_GET_HISTOGRAMSETUP, 0, 1), 0u);
  EXPECT_EQ(last_reply(), (std::vector<uint32_t>{100 | 200u << 16, 9000 | 9100u << 16}));
  ASSERT_EQ(send(HKI_IC_DC_SET_CONTRAST, 0, 1, {0x1FF, 0x00030201, 77}), 0u);
  ASSERT_EQ(send(HKI_IC_DC_GET_CONTRAST, 0, 1), 0u);
  EXPECT_EQ(last_reply(), (std::vector<uint32_t>{0x1FF, 0x00030201, 77}));
  std::vector<uint32_t> params(31);
  // All 31 words are filled, the most a message can carry, and none is zero.
  for (uint32_t i = 0; i < 31; ++i) params[i] = 3 * i + 1;
  ASSERT_EQ(send(HKI_IC_DC_SET_USER_DYNAMIC_CONTRAST_PARAMS, 2, 1, params), 0u);
  ASSERT_EQ(send(HKI_IC_DC_GET_USER_DYNAMIC_CONTRAST_PARAMS, 2, 1), 0u);
  EXPECT_EQ(last_reply(), params);
  // Checks the payload flag and a full length field of 31 in the reply's word.
  EXPECT_EQ(sent().back().word & 0x8000001Fu, 0x8000001Fu);
  // Overlay 0 has a record of its own, which the write for overlay 2 must have left at zero.
  ASSERT_EQ(send(HKI_IC_DC_GET_USER_DYNAMIC_CONTRAST_PARAMS, 0, 1), 0u);
  EXPECT_EQ(last_reply(), std::vector<uint32_t>(31, 0));
  ASSERT_EQ(send(HKI_IC_DC_CUSTOM_ALGORITHM_USED, 0, 1), 0u);
  EXPECT_EQ(last_reply(), std::vector<uint32_t>(12, 0));
  // The histogram read-back: the bin control kept, the last histograms after it.
  g_hki_ic.unit[0].last[1].bins[5] = 1234;
  block()[0] = 2;
  ASSERT_EQ(send(HKI_IC_DC_READBACK_HIST, 0, 1, {kBlock}), 0u);
  EXPECT_EQ(last_reply(), std::vector<uint32_t>{kBlock});
  EXPECT_EQ(g_hki_ic.unit[0].readback, 2u);
  EXPECT_EQ(block()[0], 2u);
  // Word 52 is made up of the control word, the 39 words of the first histogram record, 7 words
  // ahead of the bins in the second, and bin 5.
  EXPECT_EQ(block()[1 + 39 + 7 + 5], 1234u);
  ASSERT_EQ(send(HKI_IC_DC_READBACK_HIST_ANALYSIS, 0, 1), 0u);
  EXPECT_EQ(last_reply().size(), 9u);
  // A log-only query whose sender waits is answered empty.
  sent().clear();
  // The opcode has a name but no handler, so it reaches the parser's closing step, which answers
  // with no words.
  ASSERT_EQ(send(HKI_IC_GET_INFO, 0, 1), 0u);
  ASSERT_EQ(sent().size(), 1u);
  EXPECT_TRUE(sent()[0].payload.empty());
}

}  // namespace
