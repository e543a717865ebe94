// The loopback tests' pass: every field holds a value wider than its
// register field where it can, so what a writer or a conversion keeps of
// it shows.
#pragma once

#include "hwaccess/hkd/ovl/ovl_engine.h"

namespace lbtest {

// Fills two unrelated record types with the same set of values. The template needs no common base,
// only members of the same names, so a field added here must exist in both LOOP_BACK_OP and
// LOOP_BACK_REG_TABLE or the header stops compiling. The two makers below clear a record, run this
// over it and return it by value, so each test may alter its own copy. Because both start from
// equal common values, a record converted from one type to the other can be compared field by
// field.
template <class R>
void fill_common(R& r) {
  r.rfv_SURFACE_FORMAT = 0x1D;
  r.rfv_SURFACES_ARE_TILED = 1;
  r.rfv_UV_PLANE_IS_WOVEN = 1;
  // Even and odd get different numbers here (2 and 3) and in the VC pair further down (1 and 2),
  // so code that swaps the two, or reads one pair for the other, gives a visible difference.
  r.rfv_EVEN_FLD_BUF_NO = 2;
  r.rfv_ODD_FLD_BUF_NO = 3;
  // The four addresses differ and none is a multiple of 4, so a mixed-up buffer index or a dropped
  // low bit pair changes the result.
  r.rv_VID_BUF0_BASE_ADRS = 0x01234567;
  r.rv_VID_BUF1_BASE_ADRS = 0xF89ABCDE;
  r.rv_VID_BUF2_BASE_ADRS = 0x02468ACE;
  r.rv_VID_BUF3_BASE_ADRS = 0x013579BD;
  r.SRC_PITCH_IN_BYTES = 0x1234;
  r.rv_MPEG_BUF_VERT_SPACING = 0x0ABC;
  r.rfv_MPEG_BUF_WEAVE_ON = 1;
  r.rfv_MPEG_SW_CNTRL_MODE = 1;
  r.rfv_MPEG_CURR_FIELD_ODD = 0;
  r.rfv_HIDE_DISP_SCAN_FROM_MPEG = 1;
  r.rfv_VC_EVEN_FLD_BUF_NO = 1;
  r.rfv_VC_ODD_FLD_BUF_NO = 2;
  r.rfv_VC_CURR_FIELD_ODD = 1;
  r.rfv_VC_BUF_WEAVE_ON = 0;
  r.rfv_VC_SW_CNTRL_MODE = 1;
  r.rfv_VC_WEAVE_FOUR_FIELDS = 1;
  r.rv_VLBW_BUF_OFFSET = 0xF0ABCDEF;
  r.rv_VLBW_PITCH = 0x2080;
  r.rfv_VLBW_HEIGHT = 0x9E7;
  r.rfv_VLBW_SPACING_M1 = 0x37;
  r.rfv_VLBW_SPACING_M1_LSB = 0x1A;
  // P1 and P23 get opposite values, as with the pre-down-scalers below, so a swap shows even in
  // one-bit fields.
  r.rfv_VLBW_DISABLE_P1 = 0;
  r.rfv_VLBW_DISABLE_P23 = 1;
  r.rfv_VLBW_DEINT_RES_OP1 = 1;
  r.rfv_VLBW_DEINT_RES_OP2 = 0;
  r.rfv_VLBW_DEINT_RES_OP3 = 1;
  r.rfv_VLBW_DEINT_RES_OP4 = 1;
  r.rfv_VLBW_PACK_TWO_LINES = 0;
  r.rfv_VLBW_SHUFFLE_OP = 1;
  r.rfv_VLBW_INST_FETCH_IN_TWO_REQ = 1;
  r.rfv_VLBW_DEINT_RES_OP5 = 0;
  r.rfv_VLBW_DEINT_RES_OP6 = 1;
  r.rfv_VLBW_DEINT_RES_OP7 = 0;
  r.rfv_VLBW_DEINT_RES_OP8 = 1;
  r.rfv_OV0_SOURCE_X_START = 0x1ABC;
  r.rfv_OV0_SOURCE_X_END = 0x1DEF;
  r.rfv_OV0_SOURCE_Y_START = 0x2123;
  r.rfv_OV0_SOURCE_Y_END = 0x3456;
  r.rfv_OV0_VIRT_X_START = 0x5432;
  r.rfv_OV0_VIRT_X_END = 0x6789;
  // The start (0x0F21) lies above the end (0x0B65), so this pair is no usable window; a test that
  // subtracts them needs values of its own.
  r.rfv_OV0_VIRT_Y_START = 0x0F21;
  r.rfv_OV0_VIRT_Y_END = 0x0B65;
  r.rfv_OV0_V_INC = 0x7ABCD;
  r.rfv_OV0_P1_V_ACCUM_INIT = 0x0ACE;
  r.rfv_OV0_P23_V_ACCUM_INIT = 0x07BD;
  r.rfv_OV0_SKIP_LINES = 6;
  r.rfv_OV0_CHOOSE_BUF_ACTV = 1;
  r.rfv_OV0_EVEN_BUF_ACTV = 0;
  r.rfv_OV0_P1_H_STEP_BY = 0xD;
  r.rfv_OV0_P23_H_STEP_BY = 6;
  r.rfv_FORCE_OPP_Y_UV_CHKBOARD = 1;
  r.rfv_OV0_P1_PREDWNSC = 1;
  r.rfv_OV0_P23_PREDWNSC = 0;
  r.rfv_OV0_NEW_PREDWNSC_EN = 1;
  r.rfv_OV0_LB_RW_MARGIN = 0x5B;
  r.rfv_OV0_P1_FIRST_LINE_EVEN = 1;
  r.rfv_OV0_ADAPTIVE_DEINT = 1;
  r.rfv_OV0_DEINT_PAT = 0x6EE;
  r.rfv_OV0_DEINT_PAT_LEN_M1 = 0xC;
  r.VERT_PICK_NEAREST = 3;
  r.rv_OV0_FOUR_TAP_COEF_0 = 0x05090B07;
  r.rv_OV0_FOUR_TAP_COEF_1 = 0x01090F07;
  r.rv_OV0_FOUR_TAP_COEF_2 = 0xFE051805;
  r.rv_OV0_FOUR_TAP_COEF_3 = 0x00041EFE;
  r.rv_OV0_FOUR_TAP_COEF_4 = 0xFD1313FD;
  r.rv_VFIR_INPUT_CONST = 0x11223344;
  r.rfv_VFIR_DIVIDER = 3;
  r.rfv_VFIR_ALPHA_SEL = 1;
  r.rfv_VFIR_PRECISION = 0;
  r.rfv_VFIR_TAP0_INPUT_SEL = 1;
  r.rfv_VFIR_TAP1_INPUT_SEL = 2;
  r.rfv_VFIR_TAP2_INPUT_SEL = 3;
  r.rfv_VFIR_TAP3_INPUT_SEL = 6;
  r.rfv_PWLT_EN = 1;
  r.rfv_PWLT_INPUT_SEL = 1;
  r.rfv_PWLT_ZONE1_START = 0x40;
  r.rfv_PWLT_ZONE2_START = 0x80;
  r.rfv_PWLT_ZONE3_START = 0xC0;
  r.rv_PWLT_ZONE_SLOPE_MANTISSA = 0x0A0B0C0D;
  r.rv_PWLT_ZONE_SLOPE_EXPONENT = 0x01020304;
  r.rv_PWLT_ZONE_INTERCEPT = 0x10203040;
  r.DeinterlaceAdaptiveBPOffset = 0xD;
  r.DeinterlaceAdaptive4LineEn = 1;
  r.DeinterlaceAdaptive4LineOffset = 6;
  r.rfv_OV0_REQ_INTERVAL = 0x1A5;
  r.rfv_SRA_OP_SEL = 0x1C;
  r.rfv_VLBW_CONFIDENCE_FOR_SAD_0 = 5;
  r.rfv_VLBW_SR_CONF_THRESHOLD_FACT1 = 9;
  r.rfv_VLBW_SR_CONF_THRESHOLD_FACT2 = 0xA;
  r.rfv_VLBW_SR_ZERO_CONF = 1;
  r.rfv_SI_EDGE_OPTION = 2;
  r.rfv_SR_CONF_NEEDED_TO_SKIP_MED5 = 0xB;
  r.rfv_P1_MAX_LN_IN_PER_LN_OUT = 3;
  r.rfv_PWLT_BYPASS_SEL = 5;
  r.rfv_VLBW_EXTRA_EOL_DELAY = 0x7AB;
  r.rfv_NEW_2FMOT_SLACK = 0xA;
  r.rfv_NEW_2FMOT_GAIN = 5;
  r.rfv_NEW_4FMOT_SLACK = 9;
  r.rfv_NEW_4FMOT_GAIN = 3;
  r.rfv_USE_AVE_OF_AB = 1;
  r.rfv_SR_SKIP_TOP_BOT_LINE = 2;
  r.rfv_VLBW_GEN_INT_WHEN_FINISHED = 1;
  r.rfv_LB_ADV_MODE_EN = 1;
  // All four lengths differ, so exchanging line with wrap, or P1 with P23, cannot go unnoticed.
  r.rfv_P1_LB_LINE_LENGTH = 0x5A;
  r.rfv_P1_LB_WRAP_LENGTH = 0x3C;
  r.rfv_P23_LB_LINE_LENGTH = 0x2D;
  r.rfv_P23_LB_WRAP_LENGTH = 0x71;
  r.rfv_OV_PD_CNTS_EN = 1;
  r.rfv_V1_PD_ENABLE = 1;
  r.rfv_V1_DEINT_BOTTOM_FLD = 1;
  r.rfv_V1_PD_UPDATE_Y_ACCUM_REGS_EN = 1;
  r.rfv_V1_PD_UPDATE_UV_ACCUM_REGS_EN = 0;
  r.rfv_V1_PD_Y_MHM_PASS_SEL = 1;
  r.rfv_V1_PD_UV_MHM_PASS_SEL = 1;
}

// Members that fill_common does not name stay 0 from the initialiser, which keeps comparisons
// repeatable.
inline LOOP_BACK_OP test_pass() {
  LOOP_BACK_OP p = {};
  fill_common(p);
  return p;
}

// Sets the common values first, then the members that only the table element is given here: its
// flags, command list address, debug words and kind.
inline LOOP_BACK_REG_TABLE test_element() {
  LOOP_BACK_REG_TABLE e = {};
  fill_common(e);
  e.bFilled = 1;
  e.bHasCmdList = 1;
  e.CmdListAddr = 0x3ABCDE;
  e.DebugWord0 = 0x8765FFF7;
  e.DebugWord1 = 0x000080A5;
  e.OpKind = LB_OP_KIND_LIST;
  return e;
}

}  // namespace lbtest
