// The VLBW instruction packer: the instruction-fields record into the 32
// words of one loopback command, word by word through WC_SETVLBW_Function.
#include <cstddef>
#include <initializer_list>

#include "hwaccess/hkd/dbg/hkd_dbg.h"
#include "hwaccess/hkd/ovl/loopback/dsptchlb.h"
#include "hwaccess/hkd/ovl/ovl_regfields.h"

namespace {

using F = VLBW_INSTRUCTION_FIELDS;

// Handed to hki_assert as the file name in place of __FILE__.
constexpr char kFile[] = "hkd/ovl/wvlbwfld";

// One field of a word: its lowest bit, its width and the member it takes.
struct Field {
  // low + width must not pass 32, and the range should lie inside the word's mask, since bits
  // outside the mask do not reach the image.
  uint8_t low, width;
  // A plain function pointer and not a pointer to member, so that it can read an array element as
  // easily as a scalar and widen either to 32 bits.
  uint32_t (*member)(const F&);
};

struct Word {
  // May cover more than the listed fields. Words 5 to 8 also let through bits 17-23 and 29, which
  // no field fills and which are added after packing.
  uint32_t mask;      // the word mask WC_SETVLBW_Function stores through
  // Put in before the fields and passed through the mask with them, so its bits must lie inside
  // the mask and outside the fields' ranges: 0xA00 in word 2 is bits 9 and 11, between the luma
  // step and the pre-downscale bit.
  uint32_t constant;  // fixed bits
  // An initializer_list only refers to its elements. This is sound for a table initialised in
  // place with braces, where the elements live as long as the table; a list assigned to a Word
  // later would be left pointing at elements that are gone.
  std::initializer_list<Field> fields;
};

// Makes a reader for one member. The lambda captures nothing, which is what lets it convert to the
// function pointer in Field. The argument is pasted after "f.", so an indexed name such as
// zero_after_predwnsc[0] works too.
#define M(m) [](const F& f) -> uint32_t { return f.m; }

// Each word's fields by bit range, from the record's members. Word 15 takes
// the second debug word, the pulldown detector's six flags and the
// packer's byte; words 29 and 30 the end-of-line delay, the result
// operations, the motion, SERA and noise-measurement fields. The advanced
// line-buffer enable and the four line-buffer lengths have no field: the
// list writers program them (0x020 bit 31, 0x054) from the element.
// clang-format off
const Word kWords[LB_INSTRUCTION_WORDS] = {
  /* 0 */ {0x1FFF1FFF, 0, {{0, 13, M(val_OV_SOURCE_X_START)}, {16, 13, M(val_OV_SOURCE_Y_START)}}},
  /* 1 */ {0x1FFF1FFF, 0, {{0, 13, M(val_OV_SOURCE_X_END)}, {16, 13, M(val_OV_SOURCE_Y_END)}}},
  /* 2 */ {0x76072F73, 0xA00, {{0, 1, M(val_SURFACES_ARE_TILED)}, {1, 1, M(val_FORCE_OPP_Y_UV_CHKBOARD)},
                               {4, 3, M(val_OV_P1_H_STEP_BY)}, {13, 1, M(val_OV_P1_PREDWNSC)},
                               {16, 3, M(val_OV_P23_H_STEP_BY)}, {25, 1, M(val_OV_P23_PREDWNSC)},
                               {26, 1, M(val_OV_NEW_PREDWNSC_EN)}, {28, 1, M(zero_after_predwnsc[0])},
                               {29, 1, M(zero_after_predwnsc[1])}, {30, 1, M(word2_bit30)}}},
  /* 3 */ {0xF333FFFF, 0, {{0, 18, M(val_OV_V_INC)}, {20, 2, M(val_VC_EVEN_FLD_BUF_NO)},
                           {24, 2, M(val_VC_ODD_FLD_BUF_NO)}, {28, 1, M(val_VC_CURR_FIELD_ODD)},
                           {29, 1, M(val_VC_BUF_WEAVE_ON)}, {30, 1, M(val_VC_SW_CNTRL_MODE)},
                           {31, 1, M(val_VC_WEAVE_FOUR_FIELDS)}}},
  /* 4 */ {0x3FF37FF3, 0, {{0, 2, M(val_P1_MAX_LN_IN_PER_LN_OUT)}, {4, 11, M(val_OV_P1_V_ACCUM_INIT)},
                           {16, 2, M(zero_after_p1_accum)}, {20, 10, M(val_OV_P23_V_ACCUM_INIT)}}},
  /* 5 */ {0x3FFFFFFF, 0, {{0, 17, M(val_VID_BUF0_BASE_ADRS)}, {24, 5, M(val_VID_BUF0_BASE_OFS)}}},
  /* 6 */ {0x3FFFFFFF, 0, {{0, 17, M(val_VID_BUF1_BASE_ADRS)}, {24, 5, M(val_VID_BUF1_BASE_OFS)}}},
  /* 7 */ {0x3FFFFFFF, 0, {{0, 17, M(val_VID_BUF2_BASE_ADRS)}, {24, 5, M(val_VID_BUF2_BASE_OFS)}}},
  /* 8 */ {0x3FFFFFFF, 0, {{0, 17, M(val_VID_BUF3_BASE_ADRS)}, {24, 5, M(val_VID_BUF3_BASE_OFS)}}},
  /* 9 */ {0x0730FF03, 0, {{0, 2, M(val_OV_SKIP_LINES)}, {8, 8, M(val_SRC_PITCH)}, {20, 1, M(zero_after_pitch)},
                           {21, 1, M(val_OV_P1_FIRST_LINE_EVEN)}, {24, 3, M(val_OV_DEINT_PAT_LEN_M1)}}},
  /* 10 */ {0x3770F3FF, 0, {{0, 10, M(val_OV_DEINT_PAT)}, {12, 3, M(val_DeinterlaceAdaptiveAdj)},
                            {15, 1, M(val_OV_ADAPTIVE_DEINT)}, {20, 3, M(val_DeinterlaceAdaptiveBPOffset)},
                            {24, 3, M(val_DeinterlaceAdaptive4LineOffset)}, {28, 1, M(val_DeinterlaceAdaptive4LineEn)},
                            {29, 1, M(zero_after_adaptive)}}},
  /* 11 */ {0x3F0FF331, 0, {{0, 1, M(one_after_adaptive)}, {4, 1, M(val_VLBW_DISABLE_P1)},
                            {5, 1, M(val_VLBW_DISABLE_P23)}, {8, 1, M(val_VLBW_PACK_TWO_LINES)},
                            {9, 1, M(val_VLBW_SHUFFLE_OP)}, {12, 8, M(val_OV_REQ_INTERVAL)},
                            {24, 6, M(val_OV_LB_RW_MARGIN)}}},
  /* 12 */ {0x3F1FFFFF, 0, {{0, 21, M(val_VLBW_BUF_OFFSET)}, {24, 6, M(val_VLBW_PITCH)}}},
  /* 13 */ {0x7FF0FFF7, 0, {{0, 1, M(zero_after_vlbw_pitch[0])}, {1, 1, M(zero_after_vlbw_pitch[1])},
                            {2, 1, M(zero_after_vlbw_pitch[2])}, {4, 4, M(val_VLBW_SPACING_M1_LSB)},
                            {8, 8, M(val_VLBW_SPACING_M1)}, {20, 11, M(val_VLBW_HEIGHT)}}},
  /* 14 */ {0xFFFFFFFF, 0, {{0, 32, M(val_OVx_DEBUG)}}},
  /* 15 */ {0x00FFFFFF, 0, {{0, 16, M(val_OVx_DEBUG2)}, {16, 1, M(val_V1_PD_UPDATE_Y_ACCUM_REGS_EN)},
                            {17, 1, M(val_V1_PD_UPDATE_UV_ACCUM_REGS_EN)}, {18, 1, M(val_V1_PD_ENABLE)},
                            {19, 1, M(val_V1_DEINT_BOTTOM_FLD)}, {20, 1, M(val_V1_PD_Y_MHM_PASS_SEL)},
                            {21, 1, M(val_V1_PD_UV_MHM_PASS_SEL)}, {22, 2, M(packer_byte)}}},
  /* 16 */ {0x7FF07F33, 0, {{0, 2, M(val_EVEN_FLD_BUF_NO)}, {4, 2, M(val_ODD_FLD_BUF_NO)},
                            {8, 1, M(val_OV_EVEN_BUF_ACTV)}, {9, 1, M(val_OV_CHOOSE_BUF_ACTV)},
                            {10, 1, M(val_UV_PLANE_IS_WOVEN)}, {11, 1, M(val_MPEG_BUF_WEAVE_ON)},
                            {12, 1, M(val_MPEG_CURR_FIELD_ODD)}, {13, 1, M(val_HIDE_DISP_SCAN_FROM_MPEG)},
                            {14, 1, M(val_MPEG_SW_CNTRL_MODE)}, {20, 11, M(val_MPEG_BUF_VERT_SPACING)}}},
  /* 17 */ {0x01330F7F, 0, {{1, 1, M(val_VERT_PICK_NEAREST)}, {2, 1, M(zero_after_pick_nearest[0])},
                            {3, 1, M(zero_after_pick_nearest[1])}, {4, 1, M(zero_after_pick_nearest[2])},
                            {5, 1, M(zero_after_pick_nearest[3])}, {6, 1, M(zero_after_pick_nearest[4])},
                            {8, 4, M(val_SURFACE_FORMAT)}, {16, 2, M(zero_after_format)},
                            {20, 2, M(two_after_format)}, {24, 1, M(zero_after_two)}}},
  /* 18 */ {0x7F7F7F7F, 0, {{0, 7, M(val_OV_FOUR_TAP_COEF[0])}, {8, 7, M(val_OV_FOUR_TAP_COEF[1])},
                            {16, 7, M(val_OV_FOUR_TAP_COEF[2])}, {24, 7, M(val_OV_FOUR_TAP_COEF[3])}}},
  /* 19 */ {0x7F7F7F7F, 0, {{0, 7, M(val_OV_FOUR_TAP_COEF[4])}, {8, 7, M(val_OV_FOUR_TAP_COEF[5])},
                            {16, 7, M(val_OV_FOUR_TAP_COEF[6])}, {24, 7, M(val_OV_FOUR_TAP_COEF[7])}}},
  /* 20 */ {0x7F7F7F7F, 0, {{0, 7, M(val_OV_FOUR_TAP_COEF[8])}, {8, 7, M(val_OV_FOUR_TAP_COEF[9])},
                            {16, 7, M(val_OV_FOUR_TAP_COEF[10])}, {24, 7, M(val_OV_FOUR_TAP_COEF[11])}}},
  /* 21 */ {0x7F7F7F7F, 0, {{0, 7, M(val_OV_FOUR_TAP_COEF[12])}, {8, 7, M(val_OV_FOUR_TAP_COEF[13])},
                            {16, 7, M(val_OV_FOUR_TAP_COEF[14])}, {24, 7, M(val_OV_FOUR_TAP_COEF[15])}}},
  /* 22 */ {0x7F7F7F7F, 0, {{0, 7, M(val_OV_FOUR_TAP_COEF[16])}, {8, 7, M(val_OV_FOUR_TAP_COEF[17])},
                            {16, 7, M(val_OV_FOUR_TAP_COEF[18])}, {24, 7, M(val_OV_FOUR_TAP_COEF[19])}}},
  /* 23 */ {0x3F330113, 0, {{0, 2, M(val_VFIR_DIVIDER)}, {4, 1, M(val_VFIR_ALPHA_SEL)}, {8, 1, M(val_VFIR_PRECISION)},
                            {16, 2, M(val_VFIR_TAP0_INPUT_SEL)}, {20, 2, M(val_VFIR_TAP1_INPUT_SEL)},
                            {24, 2, M(val_VFIR_TAP2_INPUT_SEL)}, {26, 2, M(val_VFIR_TAP3_INPUT_SEL)},
                            {28, 2, M(val_OV_VFIR_TAP2_INPUT_SEL2)}}},
  /* 24 */ {0xFFFFFFFF, 0, {{0, 8, M(val_VFIR_INPUT_CONST[0])}, {8, 8, M(val_VFIR_INPUT_CONST[1])},
                            {16, 8, M(val_VFIR_INPUT_CONST[2])}, {24, 8, M(val_VFIR_INPUT_CONST[3])}}},
  /* 25 */ {0xFFFFFF77, 0, {{0, 1, M(val_PWLT_EN)}, {1, 1, M(val_USE_AVE_OF_AB)}, {2, 1, M(val_PWLT_INPUT_SEL)},
                            {4, 3, M(val_PWLT_BYPASS_SEL)}, {8, 8, M(val_PWLT_ZONE1_START)},
                            {16, 8, M(val_PWLT_ZONE2_START)}, {24, 8, M(val_PWLT_ZONE3_START)}}},
  /* 26 */ {0xFFFFFFFF, 0, {{0, 8, M(val_PWLT_ZONE_SLOPE_MANTISSA[0])}, {8, 8, M(val_PWLT_ZONE_SLOPE_MANTISSA[1])},
                            {16, 8, M(val_PWLT_ZONE_SLOPE_MANTISSA[2])}, {24, 8, M(val_PWLT_ZONE_SLOPE_MANTISSA[3])}}},
  /* 27 */ {0xCF0F0F0F, 0, {{0, 4, M(val_PWLT_ZONE_SLOPE_EXPONENT[0])}, {8, 4, M(val_PWLT_ZONE_SLOPE_EXPONENT[1])},
                            {16, 4, M(val_PWLT_ZONE_SLOPE_EXPONENT[2])}, {24, 4, M(val_PWLT_ZONE_SLOPE_EXPONENT[3])},
                            {30, 2, M(val_OV_PWLT_INPUT_SEL2)}}},
  /* 28 */ {0xFFFFFFFF, 0, {{0, 8, M(val_PWLT_ZONE_INTERCEPT[0])}, {8, 8, M(val_PWLT_ZONE_INTERCEPT[1])},
                            {16, 8, M(val_PWLT_ZONE_INTERCEPT[2])}, {24, 8, M(val_PWLT_ZONE_INTERCEPT[3])}}},
  /* 29 */ {0xFFFFD3FF, 0, {{0, 10, M(val_VLBW_EXTRA_EOL_DELAY)}, {12, 1, M(val_OV_PD_CNTS_EN)},
                            {14, 2, M(val_SR_SKIP_TOP_BOT_LINE)}, {16, 1, M(val_VLBW_DEINT_RES_OP1)},
                            {17, 1, M(val_VLBW_DEINT_RES_OP2)}, {18, 1, M(val_VLBW_DEINT_RES_OP3)},
                            {19, 1, M(val_VLBW_DEINT_RES_OP4)}, {20, 1, M(val_VLBW_DEINT_RES_OP5)},
                            {21, 1, M(val_VLBW_DEINT_RES_OP6)}, {22, 1, M(val_VLBW_DEINT_RES_OP7)},
                            {23, 1, M(val_VLBW_DEINT_RES_OP8)}, {24, 1, M(val_OV_DEINT_NM_ENABLE)},
                            {25, 4, M(val_SR_CONF_NEEDED_TO_SKIP_MED5)}, {29, 2, M(val_SI_EDGE_OPTION)},
                            {31, 1, M(zero_after_edge)}}},
  /* 30 */ {0xFFFF7F7F, 0, {{0, 4, M(val_NEW_2FMOT_SLACK)}, {4, 3, M(val_NEW_2FMOT_GAIN)},
                            {8, 4, M(val_NEW_4FMOT_SLACK)}, {12, 3, M(val_NEW_4FMOT_GAIN)},
                            {16, 4, M(val_SRA_OP_SEL)}, {20, 4, M(val_VLBW_SR_CONF_THRESHOLD_FACT1)},
                            {24, 4, M(val_VLBW_SR_CONF_THRESHOLD_FACT2)}, {28, 3, M(val_VLBW_CONFIDENCE_FOR_SAD_0)},
                            {31, 1, M(val_VLBW_SR_ZERO_CONF)}}},
  /* 31 */ {0x1FFFFFF3, 0x50, {{0, 1, M(val_LinkNext)}, {1, 1, M(val_VLBW_GEN_INT_WHEN_FINISHED)},
                               {8, 21, M(val_NextInstAddr)}}},
};
// clang-format on

#undef M

// Indexed by word number together with kWords, so the order must match. Too few names would still
// compile and leave null pointers at the end.
constexpr const char* kNames[LB_INSTRUCTION_WORDS] = {
    "VLBW_INST_0",  "VLBW_INST_1",  "VLBW_INST_2",  "VLBW_INST_3",  "VLBW_INST_4",  "VLBW_INST_5",  "VLBW_INST_6",
    "VLBW_INST_7",  "VLBW_INST_8",  "VLBW_INST_9",  "VLBW_INST_10", "VLBW_INST_11", "VLBW_INST_12", "VLBW_INST_13",
    "VLBW_INST_14", "VLBW_INST_15", "VLBW_INST_16", "VLBW_INST_17", "VLBW_INST_18", "VLBW_INST_19", "VLBW_INST_20",
    "VLBW_INST_21", "VLBW_INST_22", "VLBW_INST_23", "VLBW_INST_24", "VLBW_INST_25", "VLBW_INST_26", "VLBW_INST_27",
    "VLBW_INST_28", "VLBW_INST_29", "VLBW_INST_30", "VLBW_INST_31"};

// The mask of a field in place: bits(24, 5) is 0x1F000000.
constexpr uint32_t bits(uint32_t low, uint32_t width) {
  // A shift by 32 is undefined for a 32-bit value, hence the separate case for full words. It
  // ignores low, which is right for word 14, the one user, whose field starts at bit 0.
  return width >= 32 ? 0xFFFFFFFFu : ((1u << width) - 1u) << low;
}

// The byte a word carries in bits 17-23 (its low 7 bits) and 29 (its 8th).
constexpr uint32_t upper_bits(uint8_t b) { return (uint32_t{b} & 0x7Fu) << 17 | (uint32_t{b} >> 7 & 1u) << 29; }

// Builds a word without touching the image. For word 6 with page 0x11357 and unit 0x13 the result
// is 0x13011357. For word 31 with the link and interrupt bits set and next address 0x20 it is
// 0x2000 | 0x50 | 3, or 0x2053.
uint32_t pack(const Word& w, const F& f) {
  uint32_t v = w.constant;
  // The cut comes after the shift, so a value too wide for its field loses its high bits and
  // cannot spill into the neighbour. A height of 0x9E7 goes into the eleven bits of word 13 as
  // 0x1E7. Fields are joined by OR, so two that overlapped would mix.
  for (const Field& x : w.fields) v |= (x.member(f) << x.low) & bits(x.low, x.width);
  return v;
}

}  // namespace

// Turns a filled record into one command in the image. The record must be filled beforehand,
// constants and zero members included, because nothing is defaulted here. The unit affects just
// the column checks; the chip decides whether the upper bytes are added. The image needs room for
// 32 words, the last of them at offset 124.
void WriteLBInstructionFields(tag_HKD_DEVICE_INFO* info, VLBW_INSTRUCTION_FIELDS* fields, uint32_t* image,
                              uint32_t unit) {
  // A missing record or image ends the call with no write and no report, so the caller cannot tell
  // from here that nothing was packed. A null info is allowed and costs only the upper bytes.
  if (fields == nullptr || image == nullptr) return;
  const F& f = *fields;
  // Unit 0 skips the checks, as it can use the full thirteen bits of the column fields.
  if (unit != 0) {
    // Units 1 and 2 take 12-bit columns.
    if (f.val_OV_SOURCE_X_START > 4095) {
      // Reports the value but does not clamp it: 4096 still fits the thirteen-bit field, and pack
      // treats it the same for any unit.
      hki_assert(HKD_PRINT_ASSERT, kFile, __LINE__, "wvlbwstrct->val_OV_SOURCE_X_START value too large for mask");
    }
    if (f.val_OV_SOURCE_X_END > 4095) {
      hki_assert(HKD_PRINT_ASSERT, kFile, __LINE__, "wvlbwstrct->val_OV_SOURCE_X_END value too large for mask");
    }
  }
  // Found once before the loop. Without device information the chip counts as one that has no
  // upper bytes, and the words keep just their fields.
  const bool upper = info != nullptr && ovl_sel2_chip(info->chip_id);
  // Words go out in ascending order, each built complete in v before it is stored.
  for (uint32_t i = 0; i < LB_INSTRUCTION_WORDS; ++i) {
    uint32_t v = pack(kWords[i], f);
    if (upper && i >= 4 && i <= 8) {
      if (i >= 6) {
        // Words 6, 7 and 8 take entries 1, 2 and 3. A byte of 0x85 adds 0x200A0000: its low seven
        // bits from bit 17 and its top bit at 29. In these words the page ends at bit 16 and the
        // unit covers bits 24-28, so the OR disturbs neither.
        v |= upper_bits(f.upper[i - 5]);
      } else if (f.upper_extended) {
        v |= upper_bits(f.upper[0]);
      }
    }
    // Words 29 and 30 are stored twice through the same mask, zero first and then the value. The
    // order matters: with the zero last, the packed fields would be wiped out.
    if (i == 29 || i == 30) {
      // A named constant because the store takes its value by address.
      const uint32_t zero = 0;
      WC_SETVLBW_Function(image, 4 * i, kWords[i].mask, kNames[i], &zero);
    }
    // The store receives the word's byte offset, so word 6 goes to 24, and applies the word's mask
    // to the finished value. Additions to v therefore have to be made before this point and within
    // the mask.
    WC_SETVLBW_Function(image, 4 * i, kWords[i].mask, kNames[i], &v);
  }
}
