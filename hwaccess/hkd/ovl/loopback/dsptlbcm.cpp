// The loopback writers (see dsptlbcm.h).
//
// The pass record and the register-table element name their fields alike,
// so the groups both kinds of writer program are written once, for either.
#include "hwaccess/hkd/ovl/loopback/dsptlbcm.h"

#include "hwaccess/hkd/dbg/hkd_dbg.h"
#include "hwaccess/hkd/ovl/loopback/vlbop.h"
#include "hwaccess/lld/lld_regs.h"

namespace {

// Turns one loopback pass into register writes for a writer unit and submits it to that unit. The
// public functions hand a unit number to write_plain or write_list, which build a Unit and run the
// field groups in an order set by unit and chip. Groups share registers, so they work by
// read-modify-write, and a whole-register write has to come before the bit writes to the same
// register. The submit follows the groups, except that the plain writers program their extended
// group after the handshake. A failed handshake disables the unit and clears VLBWEnabled in the
// overlay state.
constexpr char kFile[] = "hkd/ovl/dsptlbcm";
constexpr uint32_t kCounterLow = 0x296C;  // the free-running counter, read inverted

// One unit's registers.
class Unit {
 public:
  // Keeps the device pointer without owning it. n indexes the three-entry block and name tables
  // without a range test, so it has to be 0, 1 or 2.
  Unit(tag_HKD_DEVICE_INFO* info, uint32_t n) : info_(info), n_(n) {}

  uint32_t n() const { return n_; }
  uint32_t device() const { return info_->chip_id; }
  tag_HKD_DEVICE_INFO* info() const { return info_; }

  // lbw_register picks the unit's lower or upper block: +0x124 is 0x1324 on VLB0W and 0x1F24 on
  // VLB2W. rd_at takes an absolute offset instead, as the shared registers need.
  uint32_t rd(uint32_t rel) const { return rd_at(lbw_register(n_, rel)); }
  uint32_t rd_at(uint32_t offset) const { return lld_rd32(info_->regbase, offset); }

  // A field: read, clear, or in the value masked to the width, write.
  void field(uint32_t rel, uint32_t lo, uint32_t width, uint32_t value) {
    field_at(lbw_register(n_, rel), lo, width, value);
  }
  void bit(uint32_t rel, uint32_t b, uint32_t value) { field(rel, b, 1, value); }
  void set(uint32_t rel, uint32_t b) { field(rel, b, 1, 1); }
  void clear(uint32_t rel, uint32_t b) { field(rel, b, 1, 0); }
  // A whole register, written without reading it first.
  void whole(uint32_t rel, uint32_t value) { write(lbw_register(n_, rel), value); }

  // Bits outside the field keep the value just read, which lets several groups share a register.
  // With lo 16, width 13 and value 0x0123 the mask is 0x1FFF0000 and 0x01230000 goes in; value
  // bits above the width are dropped without a report.
  void field_at(uint32_t offset, uint32_t lo, uint32_t width, uint32_t value) {
    // Width 32 has its own branch because shifting a 32-bit 1 by 32 is undefined in C++.
    const uint32_t mask = (width >= 32 ? 0xFFFFFFFFu : (1u << width) - 1u) << lo;
    write(offset, (rd_at(offset) & ~mask) | ((value << lo) & mask));
  }
  void whole_at(uint32_t offset, uint32_t value) { write(offset, value); }

 private:
  // Every write is read back and the read-back value logged.
  void write(uint32_t offset, uint32_t value) {
    lld_wr32(info_->regbase, offset, value);
    // The read-back can differ from the value written where the unit owns bits: setting the submit
    // request may already log the acknowledge bit beside it.
    hkd_log_RegWriteEvent(info_, offset, lld_rd32(info_->regbase, offset));
  }

  tag_HKD_DEVICE_INFO* info_;
  uint32_t n_;
};

const char* const kUnitName[LBW_UNITS] = {"VLB0W", "VLB1W", "VLB2W"};

// line comes from the caller, so the assertion points at the place where the condition was found.
void report(Unit& u, int line, const char* what) {
  hki_assert(HKD_PRINT_ASSERT, kFile, line, hki_format("%s %s", kUnitName[u.n()], what));
}

// ---- Groups of fields --------------------------------------------------------

template <class R>
void source_window(Unit& u, const R& r) {
  // VLB0W takes 13 bits of X and the other two units 12: a start of 0x1ABC stays whole on VLB0W
  // and becomes 0xABC on VLB1W.
  const uint32_t x_bits = u.n() == 0 ? 13 : 12;
  u.field(0x000, 0, x_bits, r.rfv_OV0_SOURCE_X_START);
  u.field(0x000, 16, 13, r.rfv_OV0_SOURCE_Y_START);
  u.field(0x004, 0, x_bits, r.rfv_OV0_SOURCE_X_END);
  u.field(0x004, 16, 13, r.rfv_OV0_SOURCE_Y_END);
}

// The vertical increment and phases; max_lines goes to +0x028 bits 0-1.
template <class R>
void vertical_scale(Unit& u, const R& r, uint32_t max_lines) {
  u.field(0x024, 8, 18, r.rfv_OV0_V_INC);
  u.field(0x028, 0, 2, max_lines);
  u.field(0x02C, 0, 2, 0);
  u.field(0x028, 15, 11, r.rfv_OV0_P1_V_ACCUM_INIT);
  u.field(0x02C, 15, 10, r.rfv_OV0_P23_V_ACCUM_INIT);
}

// The margin sits in bits 1-6 of +0x0FC. request_interval_and_status later clears bits 0, 7 and
// 8-23 of that register and leaves the margin intact.
template <class R>
void predownscale(Unit& u, const R& r) {
  u.field(0x034, 0, 3, r.rfv_OV0_P1_H_STEP_BY);
  u.field(0x034, 8, 3, r.rfv_OV0_P23_H_STEP_BY);
  u.bit(0x034, 4, r.rfv_OV0_P1_PREDWNSC);
  u.bit(0x034, 12, r.rfv_OV0_P23_PREDWNSC);
  u.bit(0x034, 16, r.rfv_OV0_NEW_PREDWNSC_EN);
  u.field(0x0FC, 1, 6, r.rfv_OV0_LB_RW_MARGIN);
}

// bit6 is 1 except from VLB1W's list writer with valid extra words, which passes 0.
template <class R>
void surface(Unit& u, const R& r, uint32_t bit6) {
  u.bit(0x020, 6, bit6);
  u.bit(0x020, 3, r.VERT_PICK_NEAREST);
  u.bit(0x020, 7, r.rfv_SURFACES_ARE_TILED);
  u.field(0x020, 8, 4, r.rfv_SURFACE_FORMAT);
  u.clear(0x020, 12);
}

// Buffers 0 and 1 of the early chips: address bits 11-27.
template <class R>
void early_buffers(Unit& u, const R& r) {
  // The shift lines the address up with the field and drops its low 11 bits: 0x01234567 becomes
  // 0x2468 and stands in the register as 0x01234000. Bits above 27 are masked off, so 0xF89ABCDE
  // leaves 0x089AB800.
  u.field(0x040, 11, 17, r.rv_VID_BUF0_BASE_ADRS >> 11);
  u.field(0x044, 11, 17, r.rv_VID_BUF1_BASE_ADRS >> 11);
}

// Early chips get these bits of +0x050 alone on VLB0W and VLB1W; decoder_and_capture calls this
// first and then adds bits 11, 24, 25 and 31.
template <class R>
void buffer_select(Unit& u, const R& r) {
  u.bit(0x050, 9, r.rfv_OV0_CHOOSE_BUF_ACTV);
  u.bit(0x050, 8, r.rfv_OV0_EVEN_BUF_ACTV);
  u.field(0x050, 0, 2, r.rfv_EVEN_FLD_BUF_NO);
  u.field(0x050, 4, 2, r.rfv_ODD_FLD_BUF_NO);
  u.bit(0x050, 10, r.rfv_UV_PLANE_IS_WOVEN);
  u.field(0x050, 12, 11, r.rv_MPEG_BUF_VERT_SPACING);
}

template <class R>
void destination(Unit& u, const R& r) {
  // The destination counts in steps of 128 bytes: 0xF0ABCDEF shifted by 7 and cut to 21 bits is
  // 0x01579B, which stands in the register as 0x00ABCD80.
  u.field(0x11C, 7, 21, r.rv_VLBW_BUF_OFFSET >> 7);
}

template <class R>
void virtual_window(Unit& u, const R& r) {
  u.field(0x0B0, 0, 14, r.rfv_OV0_VIRT_X_START);
  u.field(0x0B0, 16, 11, r.rfv_OV0_VIRT_Y_START);
  u.field(0x0B4, 0, 14, r.rfv_OV0_VIRT_X_END);
  u.field(0x0B4, 16, 11, r.rfv_OV0_VIRT_Y_END);
  u.bit(0x020, 20, r.rfv_FORCE_OPP_Y_UV_CHKBOARD);
}

template <class R>
void vertical_filter(Unit& u, const R& r) {
  u.field(0x074, 0, 2, r.rfv_VFIR_DIVIDER);
  u.bit(0x074, 4, r.rfv_VFIR_ALPHA_SEL);
  u.bit(0x074, 8, r.rfv_VFIR_PRECISION);
  u.field(0x074, 16, 2, r.rfv_VFIR_TAP0_INPUT_SEL);
  u.field(0x074, 20, 2, r.rfv_VFIR_TAP1_INPUT_SEL);
  u.field(0x074, 24, 2, r.rfv_VFIR_TAP2_INPUT_SEL);
  u.field(0x074, 28, 2, r.rfv_VFIR_TAP3_INPUT_SEL);
  u.whole(0x07C, r.rv_VFIR_INPUT_CONST);
}

// The transfer curve; the list writers of VLB1W and VLB2W put the debug
// word in between and leave the intercepts out.
template <class R>
void transfer_curve(Unit& u, const R& r, const uint32_t* debug_word0, bool intercept) {
  u.bit(0x1A0, 0, r.rfv_PWLT_EN);
  u.bit(0x1A0, 4, r.rfv_PWLT_INPUT_SEL);
  u.field(0x1A0, 8, 8, r.rfv_PWLT_ZONE1_START);
  u.field(0x1A0, 16, 8, r.rfv_PWLT_ZONE2_START);
  u.field(0x1A0, 24, 8, r.rfv_PWLT_ZONE3_START);
  // Replaces all of +0x0F0, so request_interval_and_status, which forces bits 1-15 there, has to
  // run later: 0x8765FFF7 ends as 0x87650009. A null pointer leaves the register alone.
  if (debug_word0) u.whole(0x0F0, *debug_word0);
  u.whole(0x1A4, r.rv_PWLT_ZONE_SLOPE_MANTISSA);
  u.whole(0x1A8, r.rv_PWLT_ZONE_SLOPE_EXPONENT);
  if (intercept) u.whole(0x1AC, r.rv_PWLT_ZONE_INTERCEPT);
}

// The 32-bit addresses go in whole and unshifted, unlike in early_buffers.
template <class R>
void buffers(Unit& u, const R& r) {
  u.whole(0x040, r.rv_VID_BUF0_BASE_ADRS);
  u.whole(0x044, r.rv_VID_BUF1_BASE_ADRS);
  u.whole(0x048, r.rv_VID_BUF2_BASE_ADRS);
  u.whole(0x04C, r.rv_VID_BUF3_BASE_ADRS);
}

template <class R>
void decoder_and_capture(Unit& u, const R& r) {
  buffer_select(u, r);
  u.bit(0x050, 11, r.rfv_MPEG_BUF_WEAVE_ON);
  u.bit(0x050, 24, r.rfv_MPEG_SW_CNTRL_MODE);
  u.bit(0x050, 25, r.rfv_MPEG_CURR_FIELD_ODD);
  u.bit(0x050, 31, r.rfv_HIDE_DISP_SCAN_FROM_MPEG);
  u.field(0x064, 0, 2, r.rfv_VC_EVEN_FLD_BUF_NO);
  u.field(0x064, 4, 2, r.rfv_VC_ODD_FLD_BUF_NO);
  u.bit(0x064, 8, r.rfv_VC_CURR_FIELD_ODD);
  u.bit(0x064, 12, r.rfv_VC_BUF_WEAVE_ON);
  u.bit(0x064, 13, r.rfv_VC_SW_CNTRL_MODE);
  u.bit(0x064, 16, r.rfv_VC_WEAVE_FOUR_FIELDS);
}

// The list writers' instruction fetch: the finished interrupt, the fetch
// and the list's address.
void fetch(Unit& u, const LOOP_BACK_REG_TABLE& e) {
  u.bit(0x194, 1, e.rfv_VLBW_GEN_INT_WHEN_FINISHED);
  u.bit(0x194, 0, e.bHasCmdList);
  // Not shifted right as the destination is: the low 21 bits land in bits 7-27 as they stand, so
  // 0x1ABCDE is programmed as 0x0D5E6F00.
  u.field(0x194, 7, 21, e.CmdListAddr);
}

template <class R>
void eol_delay(Unit& u, const R& r) {
  u.field(0x120, 16, 10, r.rfv_VLBW_EXTRA_EOL_DELAY);
}

template <class R>
void result_operations(Unit& u, const R& r) {
  // +0x124 also holds the submit request, acknowledge and illegal-submit bits (8-10). The fields
  // here and in spacing stay off them, so programming the register does not raise a request.
  u.field(0x124, 12, 4, r.rfv_VLBW_SPACING_M1_LSB);
  u.bit(0x124, 16, r.rfv_VLBW_DEINT_RES_OP1);
  u.bit(0x124, 17, r.rfv_VLBW_DEINT_RES_OP2);
  u.bit(0x124, 18, r.rfv_VLBW_DEINT_RES_OP3);
  u.bit(0x124, 19, r.rfv_VLBW_DEINT_RES_OP4);
  u.bit(0x124, 20, r.rfv_VLBW_PACK_TWO_LINES);
  u.bit(0x124, 21, r.rfv_VLBW_SHUFFLE_OP);
  u.bit(0x124, 22, r.rfv_VLBW_INST_FETCH_IN_TWO_REQ);
  u.bit(0x124, 28, r.rfv_VLBW_DEINT_RES_OP5);
  u.bit(0x124, 29, r.rfv_VLBW_DEINT_RES_OP6);
  u.bit(0x124, 30, r.rfv_VLBW_DEINT_RES_OP7);
  u.bit(0x124, 31, r.rfv_VLBW_DEINT_RES_OP8);
}

template <class R>
void lines_and_pattern(Unit& u, const R& r) {
  u.field(0x058, 0, 2, r.rfv_OV0_SKIP_LINES);
  // The pitch counts in steps of 64 bytes, rounded down: 0x1234 >> 6 is 0x48, which stands in bits
  // 6-13 as 0x1200.
  u.field(0x058, 6, 8, static_cast<uint32_t>(r.SRC_PITCH_IN_BYTES) >> 6);
  u.field(0x05C, 8, 2, 2);
  u.bit(0x05C, 16, r.rfv_OV0_P1_FIRST_LINE_EVEN);
  u.field(0x060, 16, 3, r.DeinterlaceAdaptiveBPOffset);
  u.field(0x060, 20, 3, r.DeinterlaceAdaptive4LineOffset);
  u.bit(0x060, 19, r.DeinterlaceAdaptive4LineEn);
  u.field(0x060, 0, 10, r.rfv_OV0_DEINT_PAT);
  u.field(0x060, 28, 3, r.rfv_OV0_DEINT_PAT_LEN_M1);
  u.bit(0x060, 15, r.rfv_OV0_ADAPTIVE_DEINT);
  u.clear(0x070, 2);
  u.clear(0x070, 3);
}

// The background rectangle and its enable (the enable alone for the plain
// writers, VLB0W and VLB2W).
void background_rectangle(Unit& u, const OvlhkiOverlayState& s) {
  // Horizontal edges keep 14 bits and vertical ones 11, so a left edge of 0x4ABC is programmed as
  // 0x0ABC and a top of 0x0F12 as 0x712.
  u.field(0x170, 0, 14, s.BgWindowLeft);
  u.field(0x170, 16, 11, s.BgWindowTop);
  u.field(0x174, 0, 14, s.BgWindowRight);
  u.field(0x174, 16, 11, s.BgWindowBottom);
}
void background_enable(Unit& u, const OvlhkiOverlayState& s) { u.bit(0x078, 25, s.BgWindowEnable); }

template <class R>
void coefficients(Unit& u, const R& r) {
  u.whole(0x080, r.rv_OV0_FOUR_TAP_COEF_0);
  u.whole(0x084, r.rv_OV0_FOUR_TAP_COEF_1);
  u.whole(0x088, r.rv_OV0_FOUR_TAP_COEF_2);
  u.whole(0x08C, r.rv_OV0_FOUR_TAP_COEF_3);
  u.whole(0x090, r.rv_OV0_FOUR_TAP_COEF_4);
}

template <class R>
void request_interval_and_status(Unit& u, const R& r) {
  u.field(0x0EC, 0, 8, r.rfv_OV0_REQ_INTERVAL & 0xFFu);
  u.clear(0x0EC, 8);
  u.set(0x0FC, 29);
  u.clear(0x0F0, 1);
  u.clear(0x0F0, 2);
  u.set(0x0F0, 3);
  // One logged write per bit, twelve in all; merging them would change the register-write log.
  for (uint32_t b = 4; b <= 15; ++b) u.clear(0x0F0, b);
  u.clear(0x0FC, 0);
  u.clear(0x0FC, 7);
  u.field(0x0FC, 8, 8, 0);
  u.field(0x0FC, 16, 8, 0);
}

void start_unit(Unit& u) {
  u.set(0x100, 1);
  u.field_at(LBW_SHARED_ENABLE, LBW_UNIT_BIT[u.n()], 1, 1);
}

template <class R>
void spacing(Unit& u, const R& r) {
  u.field(0x124, 0, 8, r.rfv_VLBW_SPACING_M1);
  u.bit(0x124, 23, r.rfv_VLBW_DISABLE_P1);
  u.bit(0x124, 24, r.rfv_VLBW_DISABLE_P23);
}

template <class R>
void height_and_pitch(Unit& u, const R& r) {
  u.field(0x118, 0, 11, r.rfv_VLBW_HEIGHT);
  // The pitch counts in steps of 128 bytes and keeps six bits: 0x2080 >> 7 is 0x41, of which 0x01
  // survives and stands as 0x80. eol_delay uses bits 16-25 of the same register.
  u.field(0x120, 7, 6, static_cast<uint32_t>(r.rv_VLBW_PITCH) >> 7);
}

template <class R>
void sera(Unit& u, const R& r) {
  u.field(0x018, 0, 4, r.rfv_SRA_OP_SEL);
  u.field(0x018, 4, 3, r.rfv_VLBW_CONFIDENCE_FOR_SAD_0);
  u.field(0x018, 8, 4, r.rfv_VLBW_SR_CONF_THRESHOLD_FACT1);
  u.field(0x018, 12, 4, r.rfv_VLBW_SR_CONF_THRESHOLD_FACT2);
  u.bit(0x018, 20, r.rfv_VLBW_SR_ZERO_CONF);
  u.field(0x018, 22, 2, r.rfv_SI_EDGE_OPTION);
  u.field(0x018, 28, 4, r.rfv_SR_CONF_NEEDED_TO_SKIP_MED5);
  u.field(0x018, 24, 2, r.rfv_SR_SKIP_TOP_BOT_LINE);
}

// The curve's bypass, the motion detector, the advanced line buffer.
template <class R>
void motion_and_line_buffer(Unit& u, const R& r) {
  // Adds bits 1 and 5-7 to the curve register that transfer_curve set up. On VLB2W +0x1B0 below
  // resolves to LBW_VLB2W_MOTION, outside the regular upper block.
  u.field(0x1A0, 5, 3, r.rfv_PWLT_BYPASS_SEL);
  u.bit(0x1A0, 1, r.rfv_USE_AVE_OF_AB);
  u.field(0x1B0, 0, 4, r.rfv_NEW_2FMOT_SLACK);
  u.field(0x1B0, 8, 3, r.rfv_NEW_2FMOT_GAIN);
  u.field(0x1B0, 16, 4, r.rfv_NEW_4FMOT_SLACK);
  u.field(0x1B0, 24, 3, r.rfv_NEW_4FMOT_GAIN);
  u.bit(0x020, 31, r.rfv_LB_ADV_MODE_EN);
  u.field(0x054, 0, 7, r.rfv_P1_LB_LINE_LENGTH);
  u.field(0x054, 8, 7, r.rfv_P1_LB_WRAP_LENGTH);
  u.field(0x054, 16, 7, r.rfv_P23_LB_LINE_LENGTH);
  u.field(0x054, 24, 7, r.rfv_P23_LB_WRAP_LENGTH);
}

template <class R>
void pulldown_counters(Unit& u, const R& r) {
  u.bit(0x1BC, 0, r.rfv_OV_PD_CNTS_EN);
}

// Overlay 1's pulldown detector, in the list writer's order.
void pulldown_detector_list(Unit& u, const LOOP_BACK_REG_TABLE& e) {
  u.field_at(LBW_PD_CONTROL, 15, 1, e.rfv_V1_DEINT_BOTTOM_FLD);
  u.field_at(LBW_PD_CONTROL, 30, 1, e.rfv_V1_PD_UPDATE_Y_ACCUM_REGS_EN);
  u.field_at(LBW_PD_CONTROL, 31, 1, e.rfv_V1_PD_UPDATE_UV_ACCUM_REGS_EN);
  u.field_at(LBW_PD_PASS_SELECT, 24, 1, e.rfv_V1_PD_Y_MHM_PASS_SEL);
  u.field_at(LBW_PD_PASS_SELECT, 25, 1, e.rfv_V1_PD_UV_MHM_PASS_SEL);
  u.field_at(LBW_PD_CONTROL, 0, 1, e.rfv_V1_PD_ENABLE);
}

// The same in the plain writer's order.
void pulldown_detector_plain(Unit& u, const LOOP_BACK_OP& p) {
  u.field_at(LBW_PD_CONTROL, 30, 1, p.rfv_V1_PD_UPDATE_Y_ACCUM_REGS_EN);
  u.field_at(LBW_PD_CONTROL, 15, 1, p.rfv_V1_DEINT_BOTTOM_FLD);
  u.field_at(LBW_PD_CONTROL, 31, 1, p.rfv_V1_PD_UPDATE_UV_ACCUM_REGS_EN);
  u.field_at(LBW_PD_PASS_SELECT, 24, 1, p.rfv_V1_PD_Y_MHM_PASS_SEL);
  u.field_at(LBW_PD_PASS_SELECT, 25, 1, p.rfv_V1_PD_UV_MHM_PASS_SEL);
  u.field_at(LBW_PD_CONTROL, 0, 1, p.rfv_V1_PD_ENABLE);
}

// The extended group of the list writers (VLB1W with overlay 1's detector).
void extended_list(Unit& u, const LOOP_BACK_REG_TABLE& e) {
  sera(u, e);
  motion_and_line_buffer(u, e);
  if (u.n() == 1) pulldown_detector_list(u, e);
  pulldown_counters(u, e);
}

// The extended group of the plain writers, after the submit; the finished
// interrupt is asked for a SERA or curve-bypass pass.
void extended_plain(Unit& u, const LOOP_BACK_OP& p) {
  sera(u, p);
  eol_delay(u, p);
  motion_and_line_buffer(u, p);
  pulldown_counters(u, p);
  if (u.n() == 1) pulldown_detector_plain(u, p);
  // SERA operation 1 or a nonzero bypass asks for the interrupt; operation 2 with bypass 0 leaves
  // the bit as it was.
  if (p.rfv_SRA_OP_SEL == 1 || p.rfv_PWLT_BYPASS_SEL != 0) u.set(0x194, 1);
}

// The list writers' look at the unit's error bits before the submit, and
// their acknowledgement.
void error_checks(Unit& u, OvlhkiOverlayState* s) {
  // Saved as 0 or 1 before the clear below wipes the error bit.
  s->ResetCheckRequest = (u.rd(LBW_FETCH_STATUS) >> 28) & 1u;
  if (u.rd(LBW_LB_STATUS) & (1u << 28)) report(u, __LINE__, "'Bandwidth' error.");
  if (s->ResetCheckRequest == 1) report(u, __LINE__, "'Instruction fetch' error.");
  if (u.rd(LBW_SUBMIT) & (1u << 10)) report(u, __LINE__, "'Illegal submit' error.");
  // Written whether or not an error was found: the fetch error is cleared, then bit 31 of the same
  // register goes up and down again.
  u.set(0x16C, 31);
  u.clear(LBW_FETCH_STATUS, 28);
  u.set(LBW_FETCH_STATUS, 31);
  u.clear(LBW_FETCH_STATUS, 31);
}

// Polls the acknowledge until it reads `level`: at most LBW_SUBMIT_POLLS
// polls, each with a read of the free-running counter, and no longer than
// LBW_SUBMIT_TICKS by it.
bool acknowledge_reads(Unit& u, uint32_t level) {
  // Unsigned subtraction carries the elapsed time across a wrap: from an inverted reading of
  // 0xFFFFFFEF to one of 0x0000000F is 0x20 ticks.
  const uint32_t start = ~u.rd_at(kCounterLow);
  for (uint32_t poll = 0; poll < LBW_SUBMIT_POLLS; ++poll) {
    if (((u.rd(LBW_SUBMIT) >> 9) & 1u) == level) return true;
    if (static_cast<uint32_t>(~u.rd_at(kCounterLow) - start) > LBW_SUBMIT_TICKS) break;
  }
  // One last read, since the acknowledge may have changed between the final poll and the time
  // check.
  return ((u.rd(LBW_SUBMIT) >> 9) & 1u) == level;
}

// The unit did not answer its submit: reported, the request withdrawn and
// the writer left disabled.
void abandon(Unit& u, OvlhkiOverlayState* s, int line, const char* what) {
  // After a failed first wait the request is still set and has to be withdrawn; after a failed
  // second wait submit has already cleared it.
  if (u.rd(LBW_SUBMIT) & (1u << 8)) u.clear(LBW_SUBMIT, 8);
  report(u, line, what);
  ovlhki_disable_vlbw(u.info(), u.n());
  s->VLBWEnabled = 0;
}

// The submit handshake: request, acknowledge, request withdrawn,
// acknowledge gone. False when the unit did not answer.
bool submit(Unit& u, OvlhkiOverlayState* s) {
  // Each wait has its own bound, so the two together can last about twice LBW_SUBMIT_TICKS.
  u.set(LBW_SUBMIT, 8);
  if (!acknowledge_reads(u, 1)) {
    abandon(u, s, __LINE__, "submit not acknowledged, writer disabled.");
    return false;
  }
  u.clear(LBW_SUBMIT, 8);
  if (!acknowledge_reads(u, 0)) {
    abandon(u, s, __LINE__, "submit acknowledge held, writer disabled.");
    return false;
  }
  return true;
}

// ---- The list writers --------------------------------------------------------

void write_list(tag_HKD_DEVICE_INFO* info, OvlhkiOverlayState* s, const LOOP_BACK_REG_TABLE& e, uint32_t n) {
  Unit u(info, n);
  const uint32_t d = u.device();
  const bool early = ovl_early_chip(d);
  // An ExtraValid other than exactly 1 counts as no extra words.
  const uint32_t extra = e.ExtraValid == 1 ? 1u : 0u;
  if (n == 1) source_window(u, e);
  vertical_scale(u, e, e.rfv_P1_MAX_LN_IN_PER_LN_OUT);
  // VLB2W gets the filter, the curve and four whole buffer addresses on early chips too; for the
  // other units these groups depend on the chip.
  if (n == 2) {
    surface(u, e, 1);
    source_window(u, e);
    virtual_window(u, e);
    vertical_filter(u, e);
    transfer_curve(u, e, &e.DebugWord0, false);
    predownscale(u, e);
    buffers(u, e);
    decoder_and_capture(u, e);
  } else {
    predownscale(u, e);
    surface(u, e, n == 1 ? 1u - extra : 1u);
    if (early) {
      if (n == 0) source_window(u, e);
      early_buffers(u, e);
      buffer_select(u, e);
      destination(u, e);
    } else {
      if (n == 0) source_window(u, e);
      virtual_window(u, e);
      vertical_filter(u, e);
      transfer_curve(u, e, n == 1 ? &e.DebugWord0 : nullptr, n == 0);
      buffers(u, e);
      // DebugWord1 has to go in first, or it would undo the bits forced after it. Bit 6 of +0x020,
      // set by surface, is cleared again here.
      if (n == 1 && ovl_debug2_chip(d)) {
        u.whole(0x06C, e.DebugWord1);
        u.set(0x06C, 28);
        u.whole_at(LBW_VLB1W_DEBUG, 0);
        u.set(0x06C, 14);
        u.clear(0x06C, 15);
        u.clear(0x020, 6);
        u.clear(0x020, 17);
        u.set(0x06C, 8);
        u.set(0x06C, 9);
      }
      // Has to follow the DebugWord1 write, which would overwrite bits 16 and 17 on chips that
      // take it.
      if (n == 1 && extra) {
        u.set(0x06C, 16);
        u.bit(0x06C, 17, e.Extra[1] & 1u);
      }
      decoder_and_capture(u, e);
      u.field_at(LBW_SHARED_ENABLE, LBW_LIST_BIT[n], 1, e.bFilled);
      fetch(u, e);
      eol_delay(u, e);
      destination(u, e);
      result_operations(u, e);
    }
  }
  lines_and_pattern(u, e);
  if (n == 1) u.set(0x078, 31);
  if (n == 1 && ovl_bg_window_chip(d)) background_rectangle(u, *s);
  if (n == 2 || ovl_bg_window_chip(d)) background_enable(u, *s);
  coefficients(u, e);
  request_interval_and_status(u, e);
  if (n == 2) {
    u.set(0x100, 1);
    u.field_at(LBW_SHARED_ENABLE, LBW_UNIT_BIT[2], 1, 1);
    u.field_at(LBW_SHARED_ENABLE, LBW_LIST_BIT[2], 1, e.bFilled);
    fetch(u, e);
    height_and_pitch(u, e);
    eol_delay(u, e);
    destination(u, e);
    result_operations(u, e);
    spacing(u, e);
  } else {
    start_unit(u);
    height_and_pitch(u, e);
    spacing(u, e);
  }
  if (n != 0 && ovl_extended_chip(d)) extended_list(u, e);
  if (!early) error_checks(u, s);
  // The result is not needed: nothing is programmed after this, and abandon has already dealt with
  // a failure.
  submit(u, s);
}

// ---- The plain writers -------------------------------------------------------

void write_plain(tag_HKD_DEVICE_INFO* info, OvlhkiOverlayState* s, const LOOP_BACK_OP& p, uint32_t n) {
  Unit u(info, n);
  const uint32_t d = u.device();
  if (n == 1) source_window(u, p);
  // VLB0W's plain writer programs 0 here in place of the record's value, unlike its list writer.
  vertical_scale(u, p, n == 0 ? 0u : p.rfv_P1_MAX_LN_IN_PER_LN_OUT);
  if (n == 2) {
    surface(u, p, 1);
    source_window(u, p);
    virtual_window(u, p);
    vertical_filter(u, p);
    transfer_curve(u, p, nullptr, true);
    predownscale(u, p);
    buffers(u, p);
    decoder_and_capture(u, p);
  } else {
    predownscale(u, p);
    surface(u, p, 1);
    if (n == 0) source_window(u, p);
    if (ovl_early_chip(d)) {
      early_buffers(u, p);
      buffer_select(u, p);
    } else {
      virtual_window(u, p);
      vertical_filter(u, p);
      transfer_curve(u, p, nullptr, true);
      buffers(u, p);
      decoder_and_capture(u, p);
    }
  }
  lines_and_pattern(u, p);
  if (n == 2 || ovl_bg_window_chip(d)) background_enable(u, *s);
  coefficients(u, p);
  request_interval_and_status(u, p);
  start_unit(u);
  height_and_pitch(u, p);
  destination(u, p);
  result_operations(u, p);
  spacing(u, p);
  // Turns off a fetch that an earlier list pass may have left on, before the submit.
  u.clear(0x194, 0);
  // A failed submit has disabled the writer, so the extended group is skipped.
  if (!submit(u, s)) return;
  if (n != 0 && ovl_extended_chip(d)) extended_plain(u, p);
}

}  // namespace

// The record is dereferenced without a null test and is not changed; the last argument picks the
// unit.
void WriteVLB0WRegs(tag_HKD_DEVICE_INFO* info, OvlhkiOverlayState* state, LOOP_BACK_OP* pass) {
  write_plain(info, state, *pass, 0);
}
void WriteVLB1WRegs(tag_HKD_DEVICE_INFO* info, OvlhkiOverlayState* state, LOOP_BACK_OP* pass) {
  write_plain(info, state, *pass, 1);
}
void WriteVLB2WRegs(tag_HKD_DEVICE_INFO* info, OvlhkiOverlayState* state, LOOP_BACK_OP* pass) {
  write_plain(info, state, *pass, 2);
}
void WriteVLB0WRegsEx(tag_HKD_DEVICE_INFO* info, OvlhkiOverlayState* state, LOOP_BACK_REG_TABLE* element) {
  write_list(info, state, *element, 0);
}
void WriteVLB1WRegsEx(tag_HKD_DEVICE_INFO* info, OvlhkiOverlayState* state, LOOP_BACK_REG_TABLE* element) {
  write_list(info, state, *element, 1);
}
void WriteVLB2WRegsEx(tag_HKD_DEVICE_INFO* info, OvlhkiOverlayState* state, LOOP_BACK_REG_TABLE* element) {
  write_list(info, state, *element, 2);
}
