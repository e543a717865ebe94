// A loopback pass as the register table and the VLBW instruction carry it
// (see ovl_engine.h).
#include <cstring>

#include "hwaccess/hkd/ovl/ovl_engine.h"

// Converts one loopback pass into the two forms used to run it. LoopbackRegTableFromPass copies it
// into a register-table element nearly unchanged, with addresses and pitches still in bytes, while
// Fill_VLBW_InstructionFieldsStruct cuts the same values down to the units and widths of an
// instruction and adds the link to the next one. The list packer fills the instruction first and
// builds the element from the list's first pass afterwards, so a change the fill makes to that
// pass reaches the element too. Element members for the list address, the fill mark and the
// neighbouring buffers are left to the callers.
void LoopbackRegTableFromPass(LOOP_BACK_REG_TABLE* e, const OvlhkiOverlayState* s, const LOOP_BACK_OP* p) {
  e->rfv_SURFACE_FORMAT = p->rfv_SURFACE_FORMAT;
  e->rfv_SURFACES_ARE_TILED = p->rfv_SURFACES_ARE_TILED;
  e->rfv_UV_PLANE_IS_WOVEN = p->rfv_UV_PLANE_IS_WOVEN;
  e->DATA_IS_COMPRESSED = p->DATA_IS_COMPRESSED;
  e->rfv_EVEN_FLD_BUF_NO = p->rfv_EVEN_FLD_BUF_NO;
  e->rfv_ODD_FLD_BUF_NO = p->rfv_ODD_FLD_BUF_NO;
  // The four buffer addresses stay whole here; the instruction splits each into a page and a unit.
  e->rv_VID_BUF0_BASE_ADRS = p->rv_VID_BUF0_BASE_ADRS;
  e->rv_VID_BUF1_BASE_ADRS = p->rv_VID_BUF1_BASE_ADRS;
  e->rv_VID_BUF2_BASE_ADRS = p->rv_VID_BUF2_BASE_ADRS;
  e->rv_VID_BUF3_BASE_ADRS = p->rv_VID_BUF3_BASE_ADRS;
  // In bytes, where the instruction holds the same pitch in 64-byte units.
  e->SRC_PITCH_IN_BYTES = p->SRC_PITCH_IN_BYTES;
  e->rv_MPEG_BUF_VERT_SPACING = p->rv_MPEG_BUF_VERT_SPACING;
  e->rfv_MPEG_BUF_WEAVE_ON = p->rfv_MPEG_BUF_WEAVE_ON;
  e->rfv_MPEG_SW_CNTRL_MODE = p->rfv_MPEG_SW_CNTRL_MODE;
  e->rfv_MPEG_CURR_FIELD_ODD = p->rfv_MPEG_CURR_FIELD_ODD;
  e->rfv_HIDE_DISP_SCAN_FROM_MPEG = p->rfv_HIDE_DISP_SCAN_FROM_MPEG;
  e->rfv_VC_EVEN_FLD_BUF_NO = p->rfv_VC_EVEN_FLD_BUF_NO;
  e->rfv_VC_ODD_FLD_BUF_NO = p->rfv_VC_ODD_FLD_BUF_NO;
  e->rfv_VC_CURR_FIELD_ODD = p->rfv_VC_CURR_FIELD_ODD;
  e->rfv_VC_BUF_WEAVE_ON = p->rfv_VC_BUF_WEAVE_ON;
  e->rfv_VC_SW_CNTRL_MODE = p->rfv_VC_SW_CNTRL_MODE;
  e->rfv_VC_WEAVE_FOUR_FIELDS = p->rfv_VC_WEAVE_FOUR_FIELDS;
  // Offset and pitch of the written buffer are both in bytes here and in 128-byte units in the
  // instruction.
  e->rv_VLBW_BUF_OFFSET = p->rv_VLBW_BUF_OFFSET;
  e->rv_VLBW_PITCH = p->rv_VLBW_PITCH;
  e->rfv_VLBW_HEIGHT = p->rfv_VLBW_HEIGHT;
  e->rfv_VLBW_SPACING_M1 = p->rfv_VLBW_SPACING_M1;
  e->rfv_VLBW_SPACING_M1_LSB = p->rfv_VLBW_SPACING_M1_LSB;
  e->rfv_VLBW_DISABLE_P1 = p->rfv_VLBW_DISABLE_P1;
  e->rfv_VLBW_DISABLE_P23 = p->rfv_VLBW_DISABLE_P23;
  e->rfv_VLBW_DEINT_RES_OP1 = p->rfv_VLBW_DEINT_RES_OP1;
  e->rfv_VLBW_DEINT_RES_OP2 = p->rfv_VLBW_DEINT_RES_OP2;
  e->rfv_VLBW_DEINT_RES_OP3 = p->rfv_VLBW_DEINT_RES_OP3;
  e->rfv_VLBW_DEINT_RES_OP4 = p->rfv_VLBW_DEINT_RES_OP4;
  e->rfv_VLBW_PACK_TWO_LINES = p->rfv_VLBW_PACK_TWO_LINES;
  e->rfv_VLBW_SHUFFLE_OP = p->rfv_VLBW_SHUFFLE_OP;
  e->rfv_VLBW_INST_FETCH_IN_TWO_REQ = p->rfv_VLBW_INST_FETCH_IN_TWO_REQ;
  e->rfv_VLBW_DEINT_RES_OP5 = p->rfv_VLBW_DEINT_RES_OP5;
  e->rfv_VLBW_DEINT_RES_OP6 = p->rfv_VLBW_DEINT_RES_OP6;
  // On the list path this may already have been forced to 1 by Fill_VLBW_InstructionFieldsStruct,
  // which runs on the pass before the element is built. Without command lists that function is not
  // called, and the pass's own value is copied.
  e->rfv_VLBW_DEINT_RES_OP7 = p->rfv_VLBW_DEINT_RES_OP7;
  e->rfv_VLBW_DEINT_RES_OP8 = p->rfv_VLBW_DEINT_RES_OP8;
  e->rfv_OV0_SOURCE_X_START = p->rfv_OV0_SOURCE_X_START;
  e->rfv_OV0_SOURCE_X_END = p->rfv_OV0_SOURCE_X_END;
  e->rfv_OV0_SOURCE_Y_START = p->rfv_OV0_SOURCE_Y_START;
  e->rfv_OV0_SOURCE_Y_END = p->rfv_OV0_SOURCE_Y_END;
  e->rfv_OV0_VIRT_X_START = p->rfv_OV0_VIRT_X_START;
  e->rfv_OV0_VIRT_X_END = p->rfv_OV0_VIRT_X_END;
  e->rfv_OV0_VIRT_Y_START = p->rfv_OV0_VIRT_Y_START;
  e->rfv_OV0_VIRT_Y_END = p->rfv_OV0_VIRT_Y_END;
  e->rfv_OV0_V_INC = p->rfv_OV0_V_INC;
  e->rfv_OV0_P1_V_ACCUM_INIT = p->rfv_OV0_P1_V_ACCUM_INIT;
  e->rfv_OV0_P23_V_ACCUM_INIT = p->rfv_OV0_P23_V_ACCUM_INIT;
  e->rfv_OV0_SKIP_LINES = p->rfv_OV0_SKIP_LINES;
  e->rfv_OV0_CHOOSE_BUF_ACTV = p->rfv_OV0_CHOOSE_BUF_ACTV;
  e->rfv_OV0_EVEN_BUF_ACTV = p->rfv_OV0_EVEN_BUF_ACTV;
  e->rfv_OV0_P1_H_STEP_BY = p->rfv_OV0_P1_H_STEP_BY;
  e->rfv_OV0_P23_H_STEP_BY = p->rfv_OV0_P23_H_STEP_BY;
  e->rfv_FORCE_OPP_Y_UV_CHKBOARD = p->rfv_FORCE_OPP_Y_UV_CHKBOARD;
  e->rfv_OV0_P1_PREDWNSC = p->rfv_OV0_P1_PREDWNSC;
  e->rfv_OV0_P23_PREDWNSC = p->rfv_OV0_P23_PREDWNSC;
  e->rfv_OV0_NEW_PREDWNSC_EN = p->rfv_OV0_NEW_PREDWNSC_EN;
  e->rfv_OV0_LB_RW_MARGIN = p->rfv_OV0_LB_RW_MARGIN;
  e->rfv_OV0_P1_FIRST_LINE_EVEN = p->rfv_OV0_P1_FIRST_LINE_EVEN;
  e->rfv_OV0_ADAPTIVE_DEINT = p->rfv_OV0_ADAPTIVE_DEINT;
  e->rfv_OV0_DEINT_PAT = p->rfv_OV0_DEINT_PAT;
  e->rfv_OV0_DEINT_PAT_LEN_M1 = p->rfv_OV0_DEINT_PAT_LEN_M1;
  e->ReleaseDecoderWhenThisOpIsAccepted = p->ReleaseDecoderWhenThisOpIsAccepted;
  e->VERT_PICK_NEAREST = p->VERT_PICK_NEAREST;
  e->FORCE_OLD_PREDWNSCALER = p->FORCE_OLD_PREDWNSCALER;
  // The coefficient words are copied whole, four taps to a word; only the instruction form
  // separates and masks them.
  e->rv_OV0_FOUR_TAP_COEF_0 = p->rv_OV0_FOUR_TAP_COEF_0;
  e->rv_OV0_FOUR_TAP_COEF_1 = p->rv_OV0_FOUR_TAP_COEF_1;
  e->rv_OV0_FOUR_TAP_COEF_2 = p->rv_OV0_FOUR_TAP_COEF_2;
  e->rv_OV0_FOUR_TAP_COEF_3 = p->rv_OV0_FOUR_TAP_COEF_3;
  e->rv_OV0_FOUR_TAP_COEF_4 = p->rv_OV0_FOUR_TAP_COEF_4;
  e->rv_VFIR_INPUT_CONST = p->rv_VFIR_INPUT_CONST;
  e->rfv_VFIR_DIVIDER = p->rfv_VFIR_DIVIDER;
  e->rfv_VFIR_ALPHA_SEL = p->rfv_VFIR_ALPHA_SEL;
  e->rfv_VFIR_PRECISION = p->rfv_VFIR_PRECISION;
  e->rfv_VFIR_TAP0_INPUT_SEL = p->rfv_VFIR_TAP0_INPUT_SEL;
  e->rfv_VFIR_TAP1_INPUT_SEL = p->rfv_VFIR_TAP1_INPUT_SEL;
  e->rfv_VFIR_TAP2_INPUT_SEL = p->rfv_VFIR_TAP2_INPUT_SEL;
  e->rfv_VFIR_TAP3_INPUT_SEL = p->rfv_VFIR_TAP3_INPUT_SEL;
  e->rfv_PWLT_EN = p->rfv_PWLT_EN;
  e->rfv_PWLT_INPUT_SEL = p->rfv_PWLT_INPUT_SEL;
  e->rfv_PWLT_ZONE1_START = p->rfv_PWLT_ZONE1_START;
  e->rfv_PWLT_ZONE2_START = p->rfv_PWLT_ZONE2_START;
  e->rfv_PWLT_ZONE3_START = p->rfv_PWLT_ZONE3_START;
  // These words hold one byte per zone and stay packed here, while the instruction takes them
  // apart.
  e->rv_PWLT_ZONE_SLOPE_MANTISSA = p->rv_PWLT_ZONE_SLOPE_MANTISSA;
  e->rv_PWLT_ZONE_SLOPE_EXPONENT = p->rv_PWLT_ZONE_SLOPE_EXPONENT;
  e->rv_PWLT_ZONE_INTERCEPT = p->rv_PWLT_ZONE_INTERCEPT;
  e->DeinterlaceAdaptiveAdj = p->DeinterlaceAdaptiveAdj;
  e->DeinterlaceAdaptiveBPOffset = p->DeinterlaceAdaptiveBPOffset;
  e->DeinterlaceAdaptive4LineEn = p->DeinterlaceAdaptive4LineEn;
  e->DeinterlaceAdaptive4LineOffset = p->DeinterlaceAdaptive4LineOffset;
  e->rfv_OV0_REQ_INTERVAL = p->rfv_OV0_REQ_INTERVAL;
  e->rfv_SRA_OP_SEL = p->rfv_SRA_OP_SEL;
  e->rfv_VLBW_CONFIDENCE_FOR_SAD_0 = p->rfv_VLBW_CONFIDENCE_FOR_SAD_0;
  e->rfv_VLBW_SR_CONF_THRESHOLD_FACT1 = p->rfv_VLBW_SR_CONF_THRESHOLD_FACT1;
  e->rfv_VLBW_SR_CONF_THRESHOLD_FACT2 = p->rfv_VLBW_SR_CONF_THRESHOLD_FACT2;
  e->rfv_VLBW_SR_ZERO_CONF = p->rfv_VLBW_SR_ZERO_CONF;
  e->rfv_SI_EDGE_OPTION = p->rfv_SI_EDGE_OPTION;
  e->rfv_SR_CONF_NEEDED_TO_SKIP_MED5 = p->rfv_SR_CONF_NEEDED_TO_SKIP_MED5;
  e->rfv_P1_MAX_LN_IN_PER_LN_OUT = p->rfv_P1_MAX_LN_IN_PER_LN_OUT;
  e->rfv_PWLT_BYPASS_SEL = p->rfv_PWLT_BYPASS_SEL;
  e->rfv_VLBW_EXTRA_EOL_DELAY = p->rfv_VLBW_EXTRA_EOL_DELAY;
  e->rfv_NEW_2FMOT_SLACK = p->rfv_NEW_2FMOT_SLACK;
  e->rfv_NEW_2FMOT_GAIN = p->rfv_NEW_2FMOT_GAIN;
  e->rfv_NEW_4FMOT_SLACK = p->rfv_NEW_4FMOT_SLACK;
  e->rfv_NEW_4FMOT_GAIN = p->rfv_NEW_4FMOT_GAIN;
  e->rfv_USE_AVE_OF_AB = p->rfv_USE_AVE_OF_AB;
  e->rfv_SR_SKIP_TOP_BOT_LINE = p->rfv_SR_SKIP_TOP_BOT_LINE;
  e->rfv_VLBW_GEN_INT_WHEN_FINISHED = p->rfv_VLBW_GEN_INT_WHEN_FINISHED;
  e->rfv_LB_ADV_MODE_EN = p->rfv_LB_ADV_MODE_EN;
  e->rfv_P1_LB_LINE_LENGTH = p->rfv_P1_LB_LINE_LENGTH;
  e->rfv_P1_LB_WRAP_LENGTH = p->rfv_P1_LB_WRAP_LENGTH;
  e->rfv_P23_LB_LINE_LENGTH = p->rfv_P23_LB_LINE_LENGTH;
  e->rfv_P23_LB_WRAP_LENGTH = p->rfv_P23_LB_WRAP_LENGTH;
  e->rfv_OV_PD_CNTS_EN = p->rfv_OV_PD_CNTS_EN;
  // The debug words come from the overlay state and not from the pass, so they are the same for
  // each element built while the state is unchanged. The instruction takes its debug value from
  // the pass instead.
  e->DebugWord0 = s->LBDebugWord0;
  e->DebugWord1 = s->LBDebugWord1;
  e->rfv_V1_PD_ENABLE = p->rfv_V1_PD_ENABLE;
  e->rfv_V1_DEINT_BOTTOM_FLD = p->rfv_V1_DEINT_BOTTOM_FLD;
  e->rfv_V1_PD_UPDATE_Y_ACCUM_REGS_EN = p->rfv_V1_PD_UPDATE_Y_ACCUM_REGS_EN;
  e->rfv_V1_PD_UPDATE_UV_ACCUM_REGS_EN = p->rfv_V1_PD_UPDATE_UV_ACCUM_REGS_EN;
  e->rfv_V1_PD_Y_MHM_PASS_SEL = p->rfv_V1_PD_Y_MHM_PASS_SEL;
  e->rfv_V1_PD_UV_MHM_PASS_SEL = p->rfv_V1_PD_UV_MHM_PASS_SEL;
  // SubmitLoopbackRegList sets the tag and the decoder release again from the same pass, so a
  // change made only here would be overwritten with the pass's values.
  e->Tag = p->Tag;
  // Only the exact value 1 counts as valid. In the other case the words are zeroed, so the element
  // never shows leftovers from the pass. Extra[2] has no place in the element; it is used when the
  // instruction is filled.
  if (p->ExtraValid == 1) {
    e->ExtraValid = 1;
    e->Extra[0] = p->Extra[0];
    e->Extra[1] = p->Extra[1];
  } else {
    e->ExtraValid = 0;
    e->Extra[0] = 0;
    e->Extra[1] = 0;
  }
}

namespace {

// Byte j of a word, counted from the low end: byte 1 of 0x11223344 is 0x33. j must be 0 to 3, as a
// shift by 32 is undefined.
uint8_t byte_of(uint32_t word, uint32_t j) { return static_cast<uint8_t>(word >> (8 * j)); }

}  // namespace

// Fills the unpacked fields that WriteLBInstructionFields later turns into instruction words. The
// pass is not const because the extra words can change it. The overlay state and the unit are
// accepted but not used, and the chip id decides only the second debug word and the two extra
// input selectors.
void Fill_VLBW_InstructionFieldsStruct(tag_HKD_DEVICE_INFO* info, VLBW_INSTRUCTION_FIELDS* f, OvlhkiOverlayState*,
                                       uint32_t, LOOP_BACK_OP* p, uint32_t linked, uint32_t next_slot_address) {
  const uint32_t d = info->chip_id;
  // The packer reuses one record for every pass, so without this the conditional fields below
  // would keep the previous pass's link, debug word or selectors.
  std::memset(f, 0, sizeof *f);
  f->val_OV_SOURCE_X_START = p->rfv_OV0_SOURCE_X_START;
  f->val_OV_SOURCE_Y_START = p->rfv_OV0_SOURCE_Y_START;
  f->val_OV_SOURCE_X_END = p->rfv_OV0_SOURCE_X_END;
  f->val_OV_SOURCE_Y_END = p->rfv_OV0_SOURCE_Y_END;
  f->val_SURFACES_ARE_TILED = p->rfv_SURFACES_ARE_TILED;
  f->val_FORCE_OPP_Y_UV_CHKBOARD = p->rfv_FORCE_OPP_Y_UV_CHKBOARD;
  f->val_OV_P1_H_STEP_BY = p->rfv_OV0_P1_H_STEP_BY;
  f->val_OV_P1_PREDWNSC = p->rfv_OV0_P1_PREDWNSC;
  f->val_OV_P23_H_STEP_BY = p->rfv_OV0_P23_H_STEP_BY;
  f->val_OV_P23_PREDWNSC = p->rfv_OV0_P23_PREDWNSC;
  f->val_OV_NEW_PREDWNSC_EN = p->rfv_OV0_NEW_PREDWNSC_EN;
  f->val_OV_V_INC = p->rfv_OV0_V_INC;
  f->val_VC_EVEN_FLD_BUF_NO = p->rfv_VC_EVEN_FLD_BUF_NO;
  f->val_VC_ODD_FLD_BUF_NO = p->rfv_VC_ODD_FLD_BUF_NO;
  f->val_VC_CURR_FIELD_ODD = p->rfv_VC_CURR_FIELD_ODD;
  f->val_VC_BUF_WEAVE_ON = p->rfv_VC_BUF_WEAVE_ON;
  f->val_VC_SW_CNTRL_MODE = p->rfv_VC_SW_CNTRL_MODE;
  f->val_VC_WEAVE_FOUR_FIELDS = p->rfv_VC_WEAVE_FOUR_FIELDS;
  f->val_P1_MAX_LN_IN_PER_LN_OUT = p->rfv_P1_MAX_LN_IN_PER_LN_OUT;
  f->val_OV_P1_V_ACCUM_INIT = p->rfv_OV0_P1_V_ACCUM_INIT;
  f->val_OV_P23_V_ACCUM_INIT = p->rfv_OV0_P23_V_ACCUM_INIT;
  // A source address splits into its 2048-byte page and its 64-byte unit
  // within the page; bits 0-5 and 28-31 are not carried.
  const uint32_t buffers[4] = {p->rv_VID_BUF0_BASE_ADRS, p->rv_VID_BUF1_BASE_ADRS, p->rv_VID_BUF2_BASE_ADRS,
                               p->rv_VID_BUF3_BASE_ADRS};
  uint32_t* pages[4] = {&f->val_VID_BUF0_BASE_ADRS, &f->val_VID_BUF1_BASE_ADRS, &f->val_VID_BUF2_BASE_ADRS,
                        &f->val_VID_BUF3_BASE_ADRS};
  uint8_t* units[4] = {&f->val_VID_BUF0_BASE_OFS, &f->val_VID_BUF1_BASE_OFS, &f->val_VID_BUF2_BASE_OFS,
                       &f->val_VID_BUF3_BASE_OFS};
  // Address 0x00101840 gives page 0x203 and unit 1, since 0x203 * 2048 + 1 * 64 is the address
  // again. A buffer that is not 64-byte aligned is rounded down.
  for (int i = 0; i < 4; ++i) {
    *pages[i] = (buffers[i] >> 11) & 0x1FFFFu;
    *units[i] = static_cast<uint8_t>((buffers[i] >> 6) & 0x1Fu);
  }
  f->val_OV_SKIP_LINES = p->rfv_OV0_SKIP_LINES;
  // Pitch in 64-byte units, so 256 becomes 4. The byte holds pitches up to 255 * 64 = 16320, and a
  // remainder below 64 is lost.
  f->val_SRC_PITCH = static_cast<uint8_t>(p->SRC_PITCH_IN_BYTES >> 6);
  f->val_OV_P1_FIRST_LINE_EVEN = p->rfv_OV0_P1_FIRST_LINE_EVEN;
  f->val_OV_DEINT_PAT_LEN_M1 = p->rfv_OV0_DEINT_PAT_LEN_M1;
  f->val_OV_DEINT_PAT = p->rfv_OV0_DEINT_PAT;
  // The adaptive values are narrowed to their low byte, so a negative offset travels in two's
  // complement: -1 becomes 0xFF.
  f->val_DeinterlaceAdaptiveAdj = static_cast<uint8_t>(p->DeinterlaceAdaptiveAdj);
  f->val_OV_ADAPTIVE_DEINT = p->rfv_OV0_ADAPTIVE_DEINT;
  f->val_DeinterlaceAdaptiveBPOffset = static_cast<uint8_t>(p->DeinterlaceAdaptiveBPOffset);
  f->val_DeinterlaceAdaptive4LineOffset = static_cast<uint8_t>(p->DeinterlaceAdaptive4LineOffset);
  f->val_DeinterlaceAdaptive4LineEn = static_cast<uint8_t>(p->DeinterlaceAdaptive4LineEn);
  // A constant in every instruction, not taken from the pass.
  f->one_after_adaptive = 1;
  f->val_VLBW_DISABLE_P1 = p->rfv_VLBW_DISABLE_P1;
  f->val_VLBW_DISABLE_P23 = p->rfv_VLBW_DISABLE_P23;
  f->val_VLBW_PACK_TWO_LINES = p->rfv_VLBW_PACK_TWO_LINES;
  f->val_VLBW_SHUFFLE_OP = p->rfv_VLBW_SHUFFLE_OP;
  // Also narrowed to a byte, while the register-table element receives the value from the pass
  // without a cast.
  f->val_OV_REQ_INTERVAL = static_cast<uint8_t>(p->rfv_OV0_REQ_INTERVAL);
  f->val_OV_LB_RW_MARGIN = p->rfv_OV0_LB_RW_MARGIN;
  // The written buffer is addressed in 128-byte units, twice the source unit, so its offset must
  // be a multiple of 128 to arrive unchanged.
  f->val_VLBW_BUF_OFFSET = p->rv_VLBW_BUF_OFFSET >> 7;
  // A pitch of 256 becomes 2 here although the same source pitch becomes 4 above. The byte holds
  // up to 255 * 128 = 32640.
  f->val_VLBW_PITCH = static_cast<uint8_t>(p->rv_VLBW_PITCH >> 7);
  f->val_VLBW_SPACING_M1_LSB = p->rfv_VLBW_SPACING_M1_LSB;
  f->val_VLBW_SPACING_M1 = p->rfv_VLBW_SPACING_M1;
  f->val_VLBW_HEIGHT = p->rfv_VLBW_HEIGHT;
  // Per pass, unlike the element's debug words, which come from the overlay state.
  f->val_OVx_DEBUG = p->rfv_OVx_DEBUG;
  f->val_EVEN_FLD_BUF_NO = p->rfv_EVEN_FLD_BUF_NO;
  f->val_ODD_FLD_BUF_NO = p->rfv_ODD_FLD_BUF_NO;
  f->val_OV_EVEN_BUF_ACTV = p->rfv_OV0_EVEN_BUF_ACTV;
  f->val_OV_CHOOSE_BUF_ACTV = p->rfv_OV0_CHOOSE_BUF_ACTV;
  f->val_UV_PLANE_IS_WOVEN = p->rfv_UV_PLANE_IS_WOVEN;
  f->val_MPEG_BUF_WEAVE_ON = p->rfv_MPEG_BUF_WEAVE_ON;
  f->val_MPEG_CURR_FIELD_ODD = p->rfv_MPEG_CURR_FIELD_ODD;
  f->val_HIDE_DISP_SCAN_FROM_MPEG = p->rfv_HIDE_DISP_SCAN_FROM_MPEG;
  f->val_MPEG_SW_CNTRL_MODE = p->rfv_MPEG_SW_CNTRL_MODE;
  f->val_MPEG_BUF_VERT_SPACING = p->rv_MPEG_BUF_VERT_SPACING;
  f->val_VERT_PICK_NEAREST = static_cast<uint8_t>(p->VERT_PICK_NEAREST);
  f->val_SURFACE_FORMAT = p->rfv_SURFACE_FORMAT;
  // Fixed at 2 for every pass, whatever the surface format is.
  f->two_after_format = 2;
  // Five phases of four taps, 7 bits a tap.
  const uint32_t coef[5] = {p->rv_OV0_FOUR_TAP_COEF_0, p->rv_OV0_FOUR_TAP_COEF_1, p->rv_OV0_FOUR_TAP_COEF_2,
                            p->rv_OV0_FOUR_TAP_COEF_3, p->rv_OV0_FOUR_TAP_COEF_4};
  // Word k fills entries 4k to 4k + 3, low byte first, so byte 1 of the third word lands in entry
  // 9. The mask drops the top bit of each byte: 0x85 is stored as 0x05.
  for (uint32_t k = 0; k < 5; ++k) {
    for (uint32_t j = 0; j < 4; ++j) f->val_OV_FOUR_TAP_COEF[4 * k + j] = byte_of(coef[k], j) & 0x7Fu;
  }
  f->val_VFIR_DIVIDER = p->rfv_VFIR_DIVIDER;
  f->val_VFIR_ALPHA_SEL = p->rfv_VFIR_ALPHA_SEL;
  f->val_VFIR_PRECISION = p->rfv_VFIR_PRECISION;
  f->val_VFIR_TAP0_INPUT_SEL = p->rfv_VFIR_TAP0_INPUT_SEL;
  f->val_VFIR_TAP1_INPUT_SEL = p->rfv_VFIR_TAP1_INPUT_SEL;
  f->val_VFIR_TAP2_INPUT_SEL = p->rfv_VFIR_TAP2_INPUT_SEL;
  f->val_VFIR_TAP3_INPUT_SEL = p->rfv_VFIR_TAP3_INPUT_SEL;
  // Splits four packed words in step, entry j taking byte j of each. The exponent keeps only its
  // low four bits, so 0x1C is stored as 0x0C, while the other three keep the full byte.
  for (uint32_t j = 0; j < 4; ++j) {
    f->val_VFIR_INPUT_CONST[j] = byte_of(p->rv_VFIR_INPUT_CONST, j);
    f->val_PWLT_ZONE_SLOPE_MANTISSA[j] = byte_of(p->rv_PWLT_ZONE_SLOPE_MANTISSA, j);
    f->val_PWLT_ZONE_SLOPE_EXPONENT[j] = byte_of(p->rv_PWLT_ZONE_SLOPE_EXPONENT, j) & 0xFu;
    f->val_PWLT_ZONE_INTERCEPT[j] = byte_of(p->rv_PWLT_ZONE_INTERCEPT, j);
  }
  f->val_PWLT_EN = p->rfv_PWLT_EN;
  f->val_USE_AVE_OF_AB = p->rfv_USE_AVE_OF_AB;
  f->val_PWLT_INPUT_SEL = p->rfv_PWLT_INPUT_SEL;
  f->val_PWLT_BYPASS_SEL = p->rfv_PWLT_BYPASS_SEL;
  f->val_PWLT_ZONE1_START = p->rfv_PWLT_ZONE1_START;
  f->val_PWLT_ZONE2_START = p->rfv_PWLT_ZONE2_START;
  f->val_PWLT_ZONE3_START = p->rfv_PWLT_ZONE3_START;
  f->val_LB_ADV_MODE_EN = p->rfv_LB_ADV_MODE_EN;
  f->val_P1_LB_LINE_LENGTH = p->rfv_P1_LB_LINE_LENGTH;
  f->val_P1_LB_WRAP_LENGTH = p->rfv_P1_LB_WRAP_LENGTH;
  f->val_P23_LB_LINE_LENGTH = p->rfv_P23_LB_LINE_LENGTH;
  f->val_P23_LB_WRAP_LENGTH = p->rfv_P23_LB_WRAP_LENGTH;
  f->val_NEW_2FMOT_SLACK = p->rfv_NEW_2FMOT_SLACK;
  f->val_NEW_2FMOT_GAIN = p->rfv_NEW_2FMOT_GAIN;
  f->val_NEW_4FMOT_SLACK = p->rfv_NEW_4FMOT_SLACK;
  f->val_NEW_4FMOT_GAIN = p->rfv_NEW_4FMOT_GAIN;
  f->val_VLBW_EXTRA_EOL_DELAY = p->rfv_VLBW_EXTRA_EOL_DELAY;
  // The extra words mark result operation 7 in the pass itself, so the
  // instruction carries it too.
  if (p->ExtraValid == 1) {
    // The low two bits of the third extra word go to bits 8 and 9, so a value of 3 gives 0x300.
    f->val_OVx_DEBUG2 = (p->Extra[2] & 3u) << 8;
    // Has to stay ahead of the result-operation copies below, or this instruction would carry the
    // old value. The change remains in the pass after the call.
    p->rfv_VLBW_DEINT_RES_OP7 = 1;
  }
  // Placed after the extra words on purpose of order: on these chips the pass's own debug word
  // replaces whatever they set. On other chips without extra words the field stays 0 from the
  // clearing.
  if (ovl_debug2_chip(d)) f->val_OVx_DEBUG2 = p->rfv_OVx_DEBUG2;
  f->val_VLBW_DEINT_RES_OP1 = p->rfv_VLBW_DEINT_RES_OP1;
  f->val_VLBW_DEINT_RES_OP2 = p->rfv_VLBW_DEINT_RES_OP2;
  f->val_VLBW_DEINT_RES_OP3 = p->rfv_VLBW_DEINT_RES_OP3;
  f->val_VLBW_DEINT_RES_OP4 = p->rfv_VLBW_DEINT_RES_OP4;
  f->val_VLBW_DEINT_RES_OP5 = p->rfv_VLBW_DEINT_RES_OP5;
  f->val_VLBW_DEINT_RES_OP6 = p->rfv_VLBW_DEINT_RES_OP6;
  f->val_VLBW_DEINT_RES_OP7 = p->rfv_VLBW_DEINT_RES_OP7;
  f->val_VLBW_DEINT_RES_OP8 = p->rfv_VLBW_DEINT_RES_OP8;
  // Goes into the instruction only; LoopbackRegTableFromPass does not copy this member.
  f->val_OV_DEINT_NM_ENABLE = p->rfv_OV_DEINT_NM_ENABLE;
  f->val_OV_PD_CNTS_EN = p->rfv_OV_PD_CNTS_EN;
  f->val_V1_PD_UPDATE_Y_ACCUM_REGS_EN = p->rfv_V1_PD_UPDATE_Y_ACCUM_REGS_EN;
  f->val_V1_PD_UPDATE_UV_ACCUM_REGS_EN = p->rfv_V1_PD_UPDATE_UV_ACCUM_REGS_EN;
  f->val_V1_PD_ENABLE = p->rfv_V1_PD_ENABLE;
  f->val_V1_DEINT_BOTTOM_FLD = p->rfv_V1_DEINT_BOTTOM_FLD;
  f->val_V1_PD_Y_MHM_PASS_SEL = p->rfv_V1_PD_Y_MHM_PASS_SEL;
  f->val_V1_PD_UV_MHM_PASS_SEL = p->rfv_V1_PD_UV_MHM_PASS_SEL;
  f->val_SR_SKIP_TOP_BOT_LINE = p->rfv_SR_SKIP_TOP_BOT_LINE;
  f->val_SR_CONF_NEEDED_TO_SKIP_MED5 = p->rfv_SR_CONF_NEEDED_TO_SKIP_MED5;
  f->val_SI_EDGE_OPTION = p->rfv_SI_EDGE_OPTION;
  f->val_SRA_OP_SEL = p->rfv_SRA_OP_SEL;
  f->val_VLBW_SR_CONF_THRESHOLD_FACT1 = p->rfv_VLBW_SR_CONF_THRESHOLD_FACT1;
  f->val_VLBW_SR_CONF_THRESHOLD_FACT2 = p->rfv_VLBW_SR_CONF_THRESHOLD_FACT2;
  f->val_VLBW_CONFIDENCE_FOR_SAD_0 = p->rfv_VLBW_CONFIDENCE_FOR_SAD_0;
  f->val_VLBW_SR_ZERO_CONF = p->rfv_VLBW_SR_ZERO_CONF;
  f->val_VLBW_GEN_INT_WHEN_FINISHED = p->rfv_VLBW_GEN_INT_WHEN_FINISHED;
  // On chips that fail this test the two selectors stay 0, whatever the pass holds.
  if (ovl_sel2_chip(d)) {
    f->val_OV_VFIR_TAP2_INPUT_SEL2 = p->rv_OV_VFIR_TAP2_INPUT_SEL2;
    f->val_OV_PWLT_INPUT_SEL2 = p->rv_OV_PWLT_INPUT_SEL2;
  }
  // The address is stored in 128-byte units, so the next slot must be aligned to 128 bytes. For
  // the last pass of a list, or when no slot is free for the successor, the packer passes 0 for
  // both arguments and the cleared link fields remain, which leaves this instruction without a
  // successor.
  if (linked) {
    f->val_LinkNext = 1;
    f->val_NextInstAddr = next_slot_address >> 7;
  }
}
