// A loopback pass as the register table and the VLBW instruction carry it:
// the element's copy with the overlay's debug words and the extra flag,
// and the instruction fields with their splits, shifts and masks.
#include <gtest/gtest.h>

#include <cstring>

#include "hwaccess/hkd/ovl/loopback/testing/loopback_pass_testing.h"
#include "hwaccess/hkd/ovl/ovl_engine.h"

namespace {

using lbtest::test_pass;

// ---- The register-table element ------------------------------------------------

TEST(LoopbackElement, CarriesThePassFieldsUnchangedWithTheOverlaysDebugWords) {
  // Apart from its two debug words the state stays zeroed, and the pass gets other debug words
  // below. The four values differ, so the checks show which source the element's words came from.
  OvlhkiOverlayState s = {};
  s.LBDebugWord0 = 0x0BADF00D;
  s.LBDebugWord1 = 0x00C0FFEE;
  LOOP_BACK_OP p = test_pass();
  p.rfv_OVx_DEBUG = 0x11111111;
  p.rfv_OVx_DEBUG2 = 0x22222222;
  p.DATA_IS_COMPRESSED = 1;
  p.Tag = 77;
  // Wider than a byte on purpose: a copy through eight bits would leave 0x02 and fail the check
  // for 0x102.
  p.ReleaseDecoderWhenThisOpIsAccepted = 0x102;
  p.FORCE_OLD_PREDWNSCALER = 1;
  p.DeinterlaceAdaptiveAdj = 6;
  LOOP_BACK_REG_TABLE e = {};
  // Set before the copy and checked after it, so a copy that cleared the whole element first, or
  // took these fields over, would fail. A caller can therefore fill them in before or after the
  // copy.
  e.OpKind = LB_OP_KIND_LIST;
  e.NumInstSlots = 3;
  e.bFilled = 1;
  e.bHasCmdList = 1;
  e.CmdListAddr = 0x1234;
  e.PrevBufOffset = 0x5000;
  LoopbackRegTableFromPass(&e, &s, &p);

  EXPECT_EQ(e.DebugWord0, 0x0BADF00Du) << "the overlay's word, not the pass's";
  EXPECT_EQ(e.DebugWord1, 0x00C0FFEEu);
  // The fields named like the pass's hold its values unchanged (no masks).
  EXPECT_EQ(e.rfv_SURFACE_FORMAT, 0x1D);
  EXPECT_EQ(e.DATA_IS_COMPRESSED, 1);
  // The element keeps the address whole, including the low six and top four bits that the
  // instruction drops. From this same value the instruction gets page 0x11357 and unit 0x13.
  EXPECT_EQ(e.rv_VID_BUF1_BASE_ADRS, 0xF89ABCDEu);
  // Still in bytes here; the instruction counts in units of 64, so the same 0x1234 becomes 0x48
  // there.
  EXPECT_EQ(e.SRC_PITCH_IN_BYTES, 0x1234);
  // Bytes again, where the instruction holds units of 128: 0x2080 >> 7 is 0x41.
  EXPECT_EQ(e.rv_VLBW_PITCH, 0x2080);
  EXPECT_EQ(e.rfv_VLBW_HEIGHT, 0x9E7);
  // This value needs fourteen bits, one more than the thirteen that instruction word 0 has for the
  // source's Y start, so it shows that the element does not cut to the instruction's widths.
  EXPECT_EQ(e.rfv_OV0_SOURCE_Y_START, 0x2123);
  EXPECT_EQ(e.rfv_OV0_V_INC, 0x7ABCDu);
  EXPECT_EQ(e.rfv_OV0_DEINT_PAT, 0x6EE);
  EXPECT_EQ(e.VERT_PICK_NEAREST, 3u);
  EXPECT_EQ(e.FORCE_OLD_PREDWNSCALER, 1u);
  EXPECT_EQ(e.ReleaseDecoderWhenThisOpIsAccepted, 0x102u);
  EXPECT_EQ(e.rv_OV0_FOUR_TAP_COEF_4, 0xFD1313FDu);
  EXPECT_EQ(e.rv_PWLT_ZONE_INTERCEPT, 0x10203040u);
  EXPECT_EQ(e.DeinterlaceAdaptiveAdj, 6u);
  EXPECT_EQ(e.rfv_OV0_REQ_INTERVAL, 0x1A5u);
  EXPECT_EQ(e.rfv_VLBW_EXTRA_EOL_DELAY, 0x7AB);
  EXPECT_EQ(e.rfv_P23_LB_WRAP_LENGTH, 0x71);
  EXPECT_EQ(e.rfv_V1_PD_UV_MHM_PASS_SEL, 1);
  EXPECT_EQ(e.Tag, 77u);
  // The packer's fields are left to it.
  EXPECT_EQ(e.OpKind, LB_OP_KIND_LIST);
  EXPECT_EQ(e.NumInstSlots, 3u);
  EXPECT_EQ(e.bFilled, 1);
  EXPECT_EQ(e.CmdListAddr, 0x1234u);
  EXPECT_EQ(e.PrevBufOffset, 0x5000u);
}

// The third extra word is given a value too but has no check here; its effect on the instruction
// is tested with the second debug word further down.
TEST(LoopbackElement, TakesTheExtraWordsOnlyWithTheExtraFlag) {
  const OvlhkiOverlayState s = {};
  struct Case {
    // The pass's ExtraValid, a full word. The row with 2 shows that a non-zero value is not
    // enough: it gives flag 0 and no extra words, just as 0 does, while 1 gives flag 1 and both
    // words.
    uint32_t valid;
    uint32_t flag, extra0, extra1;
  };
  for (const Case& c : {Case{0, 0, 0, 0}, Case{1, 1, 0xA0, 0xB1}, Case{2, 0, 0, 0}}) {
    // The extra words are filled in whatever the flag says, so the zeros wanted for 0 and 2 come
    // from the flag and not from empty input.
    LOOP_BACK_OP p = test_pass();
    p.ExtraValid = c.valid;
    p.Extra[0] = 0xA0;
    p.Extra[1] = 0xB1;
    p.Extra[2] = 0xC2;
    LOOP_BACK_REG_TABLE e = {};
    LoopbackRegTableFromPass(&e, &s, &p);
    EXPECT_EQ(e.ExtraValid, c.flag) << "pass ExtraValid " << c.valid;
    EXPECT_EQ(e.Extra[0], c.extra0) << "pass ExtraValid " << c.valid;
    EXPECT_EQ(e.Extra[1], c.extra1) << "pass ExtraValid " << c.valid;
  }
}

// ---- The instruction fields ---------------------------------------------------

struct Fill {
  // The tests change nothing here but the chip id, which run sets. As the same object serves
  // several runs, whatever a test needs to vary must go in through run's arguments.
  tag_HKD_DEVICE_INFO info{};
  // Stays zeroed in these tests, so a non-zero value in the record comes from the pass, the chip
  // id, the link arguments or a constant of the fill itself.
  OvlhkiOverlayState state{};
  VLBW_INSTRUCTION_FIELDS f{};
  // Fills the one record held in this object and returns a reference to it. The next run
  // overwrites that record, so a result that must outlive the next call has to be copied, as the
  // link test does. The pass is not const because the fill also writes to it.
  VLBW_INSTRUCTION_FIELDS& run(uint32_t device, LOOP_BACK_OP* p, uint32_t linked = 0, uint32_t next = 0) {
    info.chip_id = device;
    // With 0xA5 in each byte beforehand, a member that the fill forgot would read as 0xA5A5... and
    // not as a plausible zero. This is what gives the checks of the zero members in the big table
    // their force.
    std::memset(&f, 0xA5, sizeof f);  // the fill clears what it does not set
    Fill_VLBW_InstructionFieldsStruct(&info, &f, &state, 1, p, linked, next);
    return f;
  }
};

// The page is bits 11-27, in steps of 2048 bytes, and the unit is bits 6-10, in steps of 64 bytes.
// For buffer 0, 0x01234567 >> 11 is 0x2468, and 0x01234567 >> 6 cut to five bits is 0x15. Buffer 2
// has both parts at their maximum, and buffer 3 has the highest unit of page 0, just below the
// carry into page 1.
TEST(VlbwInstructionFields, SplitTheSourceAddressesIntoPagesAndUnits) {
  Fill fill;
  LOOP_BACK_OP p = {};
  p.rv_VID_BUF0_BASE_ADRS = 0x01234567;
  p.rv_VID_BUF1_BASE_ADRS = 0xF000003F;  // only the lost bits
  p.rv_VID_BUF2_BASE_ADRS = 0x0FFFFFFF;
  p.rv_VID_BUF3_BASE_ADRS = 0x000007C0;
  const VLBW_INSTRUCTION_FIELDS& f = fill.run(0x14884, &p);
  EXPECT_EQ(f.val_VID_BUF0_BASE_ADRS, 0x2468u);
  EXPECT_EQ(f.val_VID_BUF0_BASE_OFS, 0x15);
  EXPECT_EQ(f.val_VID_BUF1_BASE_ADRS, 0u) << "bits 0-5 and 28-31 are lost";
  EXPECT_EQ(f.val_VID_BUF1_BASE_OFS, 0);
  EXPECT_EQ(f.val_VID_BUF2_BASE_ADRS, 0x1FFFFu);
  EXPECT_EQ(f.val_VID_BUF2_BASE_OFS, 0x1F);
  EXPECT_EQ(f.val_VID_BUF3_BASE_ADRS, 0u);
  EXPECT_EQ(f.val_VID_BUF3_BASE_OFS, 0x1F);
}

TEST(VlbwInstructionFields, PitchesInTheirUnits) {
  Fill fill;
  struct Case {
    uint16_t src, dst;
    // Source pitch in units of 64 bytes and destination pitch in units of 128, both kept as a
    // byte. So 0x780 gives 0x1E for the source and 0x0F for the destination.
    uint8_t src_units, dst_units;
  };
  // The second row gives the largest source pitch that fits its byte and the largest destination
  // pitch that fits the six bits of word 12. In the third row both shifts give 0x1FF, of which the
  // record keeps the low eight bits, 0xFF.
  for (const Case& c : {Case{0x780, 0x780, 0x1E, 0x0F}, Case{0x3FC0, 0x1F80, 0xFF, 0x3F},
                        Case{0x7FFF, 0xFFFF, 0xFF, 0xFF}, Case{0, 0, 0, 0}}) {
    LOOP_BACK_OP p = {};
    p.SRC_PITCH_IN_BYTES = c.src;
    p.rv_VLBW_PITCH = c.dst;
    // Shifted right by seven this is 0x01E1579B, 25 bits wide. The record keeps them all; it is
    // the packer that cuts the value to the 21 bits of word 12, leaving 0x1579B.
    p.rv_VLBW_BUF_OFFSET = 0xF0ABCD80;
    const VLBW_INSTRUCTION_FIELDS& f = fill.run(0x14884, &p);
    EXPECT_EQ(f.val_SRC_PITCH, c.src_units) << c.src;
    EXPECT_EQ(f.val_VLBW_PITCH, c.dst_units) << c.dst;
    EXPECT_EQ(f.val_VLBW_BUF_OFFSET, 0x01E1579Bu) << "shifted, not masked";
  }
}

// Each coefficient word gives four entries, least significant byte first, so word n fills entries
// 4n to 4n + 3. The bytes 0x87 and 0xFD have their top bit set and come out as 0x07 and 0x7D, the
// seven bits that the instruction has room for.
TEST(VlbwInstructionFields, CoefficientBytesLoseTheirTopBit) {
  Fill fill;
  LOOP_BACK_OP p = {};
  p.rv_OV0_FOUR_TAP_COEF_0 = 0x05090B07;
  p.rv_OV0_FOUR_TAP_COEF_1 = 0x00000087;
  p.rv_OV0_FOUR_TAP_COEF_4 = 0xFD1313FD;
  p.rv_VFIR_INPUT_CONST = 0x8899AABB;
  // Mantissa and exponent get the same word, so the two results show the different cuts: mantissas
  // are whole bytes (0xC4, 0xD3, ...), while exponents are the low four bits of those bytes (4, 3,
  // ...).
  p.rv_PWLT_ZONE_SLOPE_MANTISSA = 0xF1E2D3C4;
  p.rv_PWLT_ZONE_SLOPE_EXPONENT = 0xF1E2D3C4;
  p.rv_PWLT_ZONE_INTERCEPT = 0x80402010;
  const VLBW_INSTRUCTION_FIELDS& f = fill.run(0x14884, &p);
  // Entries 5 to 7 are the zero upper bytes of the second word; entries 8 to 15 belong to words 2
  // and 3, which the pass leaves at zero.
  const uint8_t want[20] = {0x07, 0x0B, 0x09, 0x05, 0x07, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0x7D, 0x13, 0x13, 0x7D};
  for (int i = 0; i < 20; ++i) EXPECT_EQ(f.val_OV_FOUR_TAP_COEF[i], want[i]) << "entry " << i;
  const uint8_t constant[4] = {0xBB, 0xAA, 0x99, 0x88};
  const uint8_t mantissa[4] = {0xC4, 0xD3, 0xE2, 0xF1};
  const uint8_t exponent[4] = {0x4, 0x3, 0x2, 0x1};
  const uint8_t intercept[4] = {0x10, 0x20, 0x40, 0x80};
  for (int j = 0; j < 4; ++j) {
    EXPECT_EQ(f.val_VFIR_INPUT_CONST[j], constant[j]) << "byte " << j << ", least significant first";
    EXPECT_EQ(f.val_PWLT_ZONE_SLOPE_MANTISSA[j], mantissa[j]) << "byte " << j;
    EXPECT_EQ(f.val_PWLT_ZONE_SLOPE_EXPONENT[j], exponent[j]) << "byte " << j << ", 4 bits";
    EXPECT_EQ(f.val_PWLT_ZONE_INTERCEPT[j], intercept[j]) << "byte " << j;
  }
}

// The second debug word depends on both the chip and the extra flag, operation 7 on the flag
// alone. The fill stores that mark in the caller's pass as well as in the record, so the pass must
// be writable and is changed after the call.
TEST(VlbwInstructionFields, TheExtraWordsGiveTheSecondDebugWordAndMarkOperation7) {
  Fill fill;
  struct Case {
    uint32_t device, extra_valid, debug2;
    uint8_t op7;
  };
  // Chips 0x34884 and 0x24886 give the pass's own debug word even with the extra words present.
  // The other two give 0x300 with them, and 0x14884 gives 0 without them. The last two rows turn
  // the flag off to show that operation 7 follows it on both kinds of chip.
  for (const Case& c : {Case{0x14884, 1, 0x300, 1}, Case{0x14865, 1, 0x300, 1}, Case{0x34884, 1, 0xDEB2, 1},
                        Case{0x24886, 1, 0xDEB2, 1}, Case{0x34884, 0, 0xDEB2, 0}, Case{0x14884, 0, 0, 0}}) {
    // Built anew for each row: the fill writes to the pass, and a reused one would bring the
    // previous row's operation 7 along.
    LOOP_BACK_OP p = {};
    p.ExtraValid = c.extra_valid;
    p.Extra[2] = 7;
    p.rfv_OVx_DEBUG = 0xDEB1;
    p.rfv_OVx_DEBUG2 = 0xDEB2;
    const VLBW_INSTRUCTION_FIELDS& f = fill.run(c.device, &p);
    EXPECT_EQ(f.val_OVx_DEBUG2, c.debug2) << std::hex << c.device << " extra " << c.extra_valid;
    EXPECT_EQ(f.val_OVx_DEBUG, 0xDEB1u);
    EXPECT_EQ(p.rfv_VLBW_DEINT_RES_OP7, c.op7) << "the pass itself";
    EXPECT_EQ(f.val_VLBW_DEINT_RES_OP7, c.op7) << "and its instruction";
  }
}

// The pass has two sets of these selects with similar names. The rv_ members are the source; the
// rfv_ ones are set to 3, a value wanted nowhere, so taking the wrong set fails on each chip.
TEST(VlbwInstructionFields, TheSecondInputSelectsOnlyOnTheChipsWithThem) {
  Fill fill;
  for (uint32_t d : {0x14884u, 0x34884u, 0x14872u, 0x14865u, 0x14845u, 0x24886u}) {
    LOOP_BACK_OP p = {};
    p.rv_OV_VFIR_TAP2_INPUT_SEL2 = 2;
    p.rv_OV_PWLT_INPUT_SEL2 = 1;
    p.rfv_VFIR_TAP2_INPUT_SEL2 = 3;  // the chart's copies are not taken
    p.rfv_PWLT_INPUT_SEL2 = 3;
    const VLBW_INSTRUCTION_FIELDS& f = fill.run(d, &p);
    // The low sixteen bits of the chip id decide, so 0x14884 and 0x34884 behave alike, while
    // 0x24886 does not have the selects. On chips without them the record must hold 0, not what
    // the pass asked for.
    const bool has = (d & 0xFFFF) == 0x4884 || (d & 0xFFFF) == 0x4872;
    EXPECT_EQ(f.val_OV_VFIR_TAP2_INPUT_SEL2, has ? 2 : 0) << std::hex << d;
    EXPECT_EQ(f.val_OV_PWLT_INPUT_SEL2, has ? 1 : 0) << std::hex << d;
  }
}

// Any non-zero link argument becomes the single bit 1, as shown with 5. The address is kept in
// units of 128 bytes, 0x00ABCD80 >> 7 being 0x1579B, and is stored only when linked, even though
// the unlinked run is given the same address.
TEST(VlbwInstructionFields, TheLinkToTheNextSlot) {
  Fill fill;
  LOOP_BACK_OP p = {};
  // A copy, unlike the references in the other tests, since the same record is filled a second
  // time below.
  VLBW_INSTRUCTION_FIELDS f = fill.run(0x14884, &p, 0, 0x00ABCD80);
  EXPECT_EQ(f.val_LinkNext, 0);
  EXPECT_EQ(f.val_NextInstAddr, 0u) << "unlinked: no address";
  f = fill.run(0x14884, &p, 5, 0x00ABCD80);
  EXPECT_EQ(f.val_LinkNext, 1);
  EXPECT_EQ(f.val_NextInstAddr, 0x1579Bu);
}

// Every field of the test pass, and the constants between them.
TEST(VlbwInstructionFields, EveryFieldOfAPass) {
  Fill fill;
  LOOP_BACK_OP p = test_pass();
  // Wider than the byte the record has for it: 0x105 arrives as 0x05. VERT_PICK_NEAREST below is
  // cut in the same way, from 0x101 to 0x01.
  p.DeinterlaceAdaptiveAdj = 0x105;
  p.rfv_OV_DEINT_NM_ENABLE = 1;
  p.rfv_OVx_DEBUG = 0x12345678;
  // Given a value although the record must show 0: this chip takes the second debug word from
  // neither the pass nor, with operation 7 unmarked, the extra words.
  p.rfv_OVx_DEBUG2 = 0x9ABCDEF0;
  p.VERT_PICK_NEAREST = 0x101;
  p.rv_OV_VFIR_TAP2_INPUT_SEL2 = 1;
  p.rv_OV_PWLT_INPUT_SEL2 = 1;
  // Linked, so the next address is stored: 0x1000 >> 7 is 0x20.
  const VLBW_INSTRUCTION_FIELDS& f = fill.run(0x14884, &p, 1, 0x00001000);
  struct Want {
    const char* name;
    // Both 32 bits wide, so one comparison serves members of different widths and a value is not
    // cut on its way into the table.
    uint32_t got, want;
  };
  // The wanted values are those of the record, before the packer cuts them to their fields. The
  // height, for example, is the whole 0x9E7 here, while word 13 has eleven bits for it. Members
  // with constant values are listed too, because the words are packed from them like any other.
  const Want table[] = {
      {"X start", f.val_OV_SOURCE_X_START, 0x1ABC},
      {"Y start", f.val_OV_SOURCE_Y_START, 0x2123},
      {"X end", f.val_OV_SOURCE_X_END, 0x1DEF},
      {"Y end", f.val_OV_SOURCE_Y_END, 0x3456},
      {"tiled", f.val_SURFACES_ARE_TILED, 1},
      {"checkerboard", f.val_FORCE_OPP_Y_UV_CHKBOARD, 1},
      {"luma step", f.val_OV_P1_H_STEP_BY, 0xD},
      {"luma pre-downscale", f.val_OV_P1_PREDWNSC, 1},
      {"chroma step", f.val_OV_P23_H_STEP_BY, 6},
      {"chroma pre-downscale", f.val_OV_P23_PREDWNSC, 0},
      {"new pre-downscaler", f.val_OV_NEW_PREDWNSC_EN, 1},
      {"zero", f.zero_after_predwnsc[0], 0},
      {"zero", f.zero_after_predwnsc[1], 0},
      {"vertical increment", f.val_OV_V_INC, 0x7ABCD},
      {"capture even", f.val_VC_EVEN_FLD_BUF_NO, 1},
      {"capture odd", f.val_VC_ODD_FLD_BUF_NO, 2},
      {"capture field odd", f.val_VC_CURR_FIELD_ODD, 1},
      {"capture weave", f.val_VC_BUF_WEAVE_ON, 0},
      {"capture software", f.val_VC_SW_CNTRL_MODE, 1},
      {"capture four fields", f.val_VC_WEAVE_FOUR_FIELDS, 1},
      {"most lines", f.val_P1_MAX_LN_IN_PER_LN_OUT, 3},
      {"luma phase", f.val_OV_P1_V_ACCUM_INIT, 0x0ACE},
      {"zero", f.zero_after_p1_accum, 0},
      {"chroma phase", f.val_OV_P23_V_ACCUM_INIT, 0x07BD},
      {"buffer 1 page", f.val_VID_BUF1_BASE_ADRS, 0x11357},
      {"buffer 1 unit", f.val_VID_BUF1_BASE_OFS, 0x13},
      {"buffer 2 page", f.val_VID_BUF2_BASE_ADRS, 0x48D1},
      {"buffer 2 unit", f.val_VID_BUF2_BASE_OFS, 0x0B},
      {"buffer 3 page", f.val_VID_BUF3_BASE_ADRS, 0x26AF},
      {"buffer 3 unit", f.val_VID_BUF3_BASE_OFS, 0x06},
      {"skip lines", f.val_OV_SKIP_LINES, 6},
      {"source pitch", f.val_SRC_PITCH, 0x48},
      {"zero", f.zero_after_pitch, 0},
      {"first line even", f.val_OV_P1_FIRST_LINE_EVEN, 1},
      {"pattern length", f.val_OV_DEINT_PAT_LEN_M1, 0xC},
      {"pattern", f.val_OV_DEINT_PAT, 0x6EE},
      {"adaptive adjustment, low byte", f.val_DeinterlaceAdaptiveAdj, 0x05},
      {"adaptive", f.val_OV_ADAPTIVE_DEINT, 1},
      {"BP offset", f.val_DeinterlaceAdaptiveBPOffset, 0xD},
      {"four-line offset", f.val_DeinterlaceAdaptive4LineOffset, 6},
      {"four-line mode", f.val_DeinterlaceAdaptive4LineEn, 1},
      {"zero", f.zero_after_adaptive, 0},
      {"one", f.one_after_adaptive, 1},
      {"luma plane off", f.val_VLBW_DISABLE_P1, 0},
      {"chroma planes off", f.val_VLBW_DISABLE_P23, 1},
      {"pack two lines", f.val_VLBW_PACK_TWO_LINES, 0},
      {"shuffle", f.val_VLBW_SHUFFLE_OP, 1},
      {"request interval, low byte", f.val_OV_REQ_INTERVAL, 0xA5},
      {"margin", f.val_OV_LB_RW_MARGIN, 0x5B},
      {"destination", f.val_VLBW_BUF_OFFSET, 0x01E1579B},
      {"destination pitch", f.val_VLBW_PITCH, 0x41},
      {"zero", f.zero_after_vlbw_pitch[0], 0},
      {"zero", f.zero_after_vlbw_pitch[2], 0},
      {"spacing sixteenths", f.val_VLBW_SPACING_M1_LSB, 0x1A},
      {"spacing", f.val_VLBW_SPACING_M1, 0x37},
      {"height", f.val_VLBW_HEIGHT, 0x9E7},
      {"debug", f.val_OVx_DEBUG, 0x12345678},
      {"debug 2 (neither extra words nor the debug chips)", f.val_OVx_DEBUG2, 0},
      {"even field buffer", f.val_EVEN_FLD_BUF_NO, 2},
      {"odd field buffer", f.val_ODD_FLD_BUF_NO, 3},
      {"even buffer active", f.val_OV_EVEN_BUF_ACTV, 0},
      {"choose buffer", f.val_OV_CHOOSE_BUF_ACTV, 1},
      {"woven", f.val_UV_PLANE_IS_WOVEN, 1},
      {"decoder weave", f.val_MPEG_BUF_WEAVE_ON, 1},
      {"decoder field odd", f.val_MPEG_CURR_FIELD_ODD, 0},
      {"hide scan", f.val_HIDE_DISP_SCAN_FROM_MPEG, 1},
      {"decoder software", f.val_MPEG_SW_CNTRL_MODE, 1},
      {"decoder spacing", f.val_MPEG_BUF_VERT_SPACING, 0x0ABC},
      {"pick nearest, low byte", f.val_VERT_PICK_NEAREST, 0x01},
      {"zero", f.zero_after_pick_nearest[4], 0},
      {"format", f.val_SURFACE_FORMAT, 0x1D},
      {"zero", f.zero_after_format, 0},
      {"two", f.two_after_format, 2},
      {"zero", f.zero_after_two, 0},
      {"divider", f.val_VFIR_DIVIDER, 3},
      {"alpha", f.val_VFIR_ALPHA_SEL, 1},
      {"precision", f.val_VFIR_PRECISION, 0},
      {"tap 0", f.val_VFIR_TAP0_INPUT_SEL, 1},
      {"tap 1", f.val_VFIR_TAP1_INPUT_SEL, 2},
      {"tap 2", f.val_VFIR_TAP2_INPUT_SEL, 3},
      {"tap 3", f.val_VFIR_TAP3_INPUT_SEL, 6},
      {"tap 2 second select", f.val_OV_VFIR_TAP2_INPUT_SEL2, 1},
      {"curve on", f.val_PWLT_EN, 1},
      {"average", f.val_USE_AVE_OF_AB, 1},
      {"curve input", f.val_PWLT_INPUT_SEL, 1},
      {"curve second select", f.val_OV_PWLT_INPUT_SEL2, 1},
      {"bypass", f.val_PWLT_BYPASS_SEL, 5},
      {"zone 1", f.val_PWLT_ZONE1_START, 0x40},
      {"zone 2", f.val_PWLT_ZONE2_START, 0x80},
      {"zone 3", f.val_PWLT_ZONE3_START, 0xC0},
      {"advanced line buffer", f.val_LB_ADV_MODE_EN, 1},
      {"luma line", f.val_P1_LB_LINE_LENGTH, 0x5A},
      {"luma wrap", f.val_P1_LB_WRAP_LENGTH, 0x3C},
      {"chroma line", f.val_P23_LB_LINE_LENGTH, 0x2D},
      {"chroma wrap", f.val_P23_LB_WRAP_LENGTH, 0x71},
      {"two-field slack", f.val_NEW_2FMOT_SLACK, 0xA},
      {"two-field gain", f.val_NEW_2FMOT_GAIN, 5},
      {"four-field slack", f.val_NEW_4FMOT_SLACK, 9},
      {"four-field gain", f.val_NEW_4FMOT_GAIN, 3},
      {"end-of-line delay", f.val_VLBW_EXTRA_EOL_DELAY, 0x7AB},
      {"op 1", f.val_VLBW_DEINT_RES_OP1, 1},
      {"op 2", f.val_VLBW_DEINT_RES_OP2, 0},
      {"op 3", f.val_VLBW_DEINT_RES_OP3, 1},
      {"op 4", f.val_VLBW_DEINT_RES_OP4, 1},
      {"op 5", f.val_VLBW_DEINT_RES_OP5, 0},
      {"op 6", f.val_VLBW_DEINT_RES_OP6, 1},
      {"op 7", f.val_VLBW_DEINT_RES_OP7, 0},
      {"op 8", f.val_VLBW_DEINT_RES_OP8, 1},
      {"noise measurement", f.val_OV_DEINT_NM_ENABLE, 1},
      {"pulldown counters", f.val_OV_PD_CNTS_EN, 1},
      {"luma accumulators", f.val_V1_PD_UPDATE_Y_ACCUM_REGS_EN, 1},
      {"chroma accumulators", f.val_V1_PD_UPDATE_UV_ACCUM_REGS_EN, 0},
      {"detector", f.val_V1_PD_ENABLE, 1},
      {"bottom field", f.val_V1_DEINT_BOTTOM_FLD, 1},
      {"luma pass", f.val_V1_PD_Y_MHM_PASS_SEL, 1},
      {"chroma pass", f.val_V1_PD_UV_MHM_PASS_SEL, 1},
      {"the packer's byte", f.packer_byte, 0},
      {"skip top and bottom", f.val_SR_SKIP_TOP_BOT_LINE, 2},
      {"skip the median", f.val_SR_CONF_NEEDED_TO_SKIP_MED5, 0xB},
      {"edge", f.val_SI_EDGE_OPTION, 2},
      {"zero", f.zero_after_edge, 0},
      {"SERA operation", f.val_SRA_OP_SEL, 0x1C},
      {"factor 1", f.val_VLBW_SR_CONF_THRESHOLD_FACT1, 9},
      {"factor 2", f.val_VLBW_SR_CONF_THRESHOLD_FACT2, 0xA},
      {"SAD 0", f.val_VLBW_CONFIDENCE_FOR_SAD_0, 5},
      {"zero confidence", f.val_VLBW_SR_ZERO_CONF, 1},
      {"linked", f.val_LinkNext, 1},
      {"finished interrupt", f.val_VLBW_GEN_INT_WHEN_FINISHED, 1},
      {"next instruction", f.val_NextInstAddr, 0x20},
  };
  // EXPECT and not ASSERT, so one run reports all the rows that differ. Several rows share the
  // name "zero"; their place in the table tells them apart.
  for (const Want& w : table) EXPECT_EQ(w.got, w.want) << w.name;
}

}  // namespace
