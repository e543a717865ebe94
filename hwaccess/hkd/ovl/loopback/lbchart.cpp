// The loopback operation chart: on request, the passes just generated for
// an overlay printed as one column per pass and one row per field of the
// pass record (see dsptchlb.h).
#include <cstddef>
#include <cstdio>
#include <cstring>

#include "hwaccess/hkd/dbg/hkd_dbg.h"
#include "hwaccess/hkd/ovl/loopback/dsptchlb.h"
#include "hwaccess/hkd/ovl/ovl_debug.h"
#include "hwaccess/lld/lld_regs.h"

namespace {

// Prints loopback passes as a table, sixteen to a block, each row joined in one local buffer from
// fixed-width cells. PrintLoopbackOpsChart is the gate: it checks the chip id and a request bit in
// a register, clears that bit and gathers pointers to the passes between the caller's start index
// and the ring's write index. PrintLoopbackOpChart lays them out, reading members through a table
// of names, offsets and sizes, and adds rows for the display record where a pass has one. The
// pointers refer to the ring itself, so the passes must stay unchanged until printing ends.
constexpr uint32_t kLevel = 0xE0000001;
constexpr uint32_t kTrigger = 0x20;  // bit 28 + overlay requests one chart
// Passes per block; with kColumnWidth it sizes the row buffer, 16 * 9 + 1 = 145 characters.
constexpr uint32_t kColumns = 16;
// Every cell format below has to come out at this width: a number takes 8 + 1 characters and the
// name cell 2 + 4 + 3.
constexpr uint32_t kColumnWidth = 9;

// One printed row: where a member lies in LOOP_BACK_OP and how many bytes it has. The narrow types
// limit what can be listed to offsets below 65536 and sizes below 256.
struct ChartField {
  const char* name;
  uint16_t offset;
  uint8_t size;
};
// Label, offset and size all come from the one member name, so a row follows its member when the
// record's layout changes. A member added to the record still needs its own entry to be printed.
#define F(f) {#f, static_cast<uint16_t>(offsetof(LOOP_BACK_OP, f)), static_cast<uint8_t>(sizeof(LOOP_BACK_OP::f))}
// The record's fields in record order, from rfv_SURFACE_FORMAT to
// bLastSeraPass; the op-finished hook and what follows are not printed.
// clang-format off
constexpr ChartField kFields[] = {
    F(rfv_SURFACE_FORMAT), F(rfv_SURFACES_ARE_TILED), F(rfv_UV_PLANE_IS_WOVEN), F(DATA_IS_COMPRESSED),
    F(rfv_EVEN_FLD_BUF_NO), F(rfv_ODD_FLD_BUF_NO), F(rv_VID_BUF0_BASE_ADRS), F(rv_VID_BUF1_BASE_ADRS),
    F(rv_VID_BUF2_BASE_ADRS), F(rv_VID_BUF3_BASE_ADRS), F(SRC_PITCH_IN_BYTES), F(rv_MPEG_BUF_VERT_SPACING),
    F(rfv_MPEG_BUF_WEAVE_ON), F(rfv_MPEG_SW_CNTRL_MODE), F(rfv_MPEG_CURR_FIELD_ODD), F(rfv_HIDE_DISP_SCAN_FROM_MPEG),
    F(rfv_VC_EVEN_FLD_BUF_NO), F(rfv_VC_ODD_FLD_BUF_NO), F(rfv_VC_CURR_FIELD_ODD), F(rfv_VC_BUF_WEAVE_ON),
    F(rfv_VC_SW_CNTRL_MODE), F(rfv_VC_WEAVE_FOUR_FIELDS), F(rv_VLBW_BUF_OFFSET), F(rv_VLBW_PITCH), F(rfv_VLBW_HEIGHT),
    F(PassHRatio), F(HardCodedSpacingX16), F(rfv_VLBW_SPACING_M1), F(rfv_VLBW_SPACING_M1_LSB), F(rfv_VLBW_DISABLE_P1),
    F(rfv_VLBW_DISABLE_P23), F(rfv_VLBW_DEINT_RES_OP1), F(rfv_VLBW_DEINT_RES_OP2), F(rfv_VLBW_DEINT_RES_OP3),
    F(rfv_VLBW_DEINT_RES_OP4), F(rfv_VLBW_PACK_TWO_LINES), F(rfv_VLBW_SHUFFLE_OP), F(rfv_VLBW_INST_FETCH_IN_TWO_REQ),
    F(rfv_VLBW_DEINT_RES_OP5), F(rfv_VLBW_DEINT_RES_OP6), F(rfv_VLBW_DEINT_RES_OP7), F(rfv_VLBW_DEINT_RES_OP8),
    F(rfv_OV_DEINT_NM_ENABLE), F(rfv_OV0_SOURCE_X_START), F(rfv_OV0_SOURCE_X_END), F(rfv_OV0_SOURCE_Y_START),
    F(rfv_OV0_SOURCE_Y_END), F(rfv_OV0_VIRT_X_START), F(rfv_OV0_VIRT_X_END), F(rfv_OV0_VIRT_Y_START),
    F(rfv_OV0_VIRT_Y_END), F(rfv_OV0_V_INC), F(rfv_OV0_P1_V_ACCUM_INIT), F(rfv_OV0_P23_V_ACCUM_INIT),
    F(rfv_OV0_SKIP_LINES), F(rfv_OV0_CHOOSE_BUF_ACTV), F(rfv_OV0_EVEN_BUF_ACTV), F(rfv_OV0_P1_H_STEP_BY),
    F(rfv_OV0_P23_H_STEP_BY), F(rfv_FORCE_OPP_Y_UV_CHKBOARD), F(DestWidth), F(DestHeight), F(rfv_OV0_P1_PREDWNSC),
    F(rfv_OV0_P23_PREDWNSC), F(rfv_OV0_NEW_PREDWNSC_EN), F(rfv_OV0_LB_RW_MARGIN), F(rfv_OV0_P1_FIRST_LINE_EVEN),
    F(rfv_OV0_ADAPTIVE_DEINT), F(rfv_OV0_DEINT_PAT), F(rfv_OV0_DEINT_PAT_LEN_M1),
    F(ReleaseDecoderWhenThisOpIsAccepted), F(VideoImageType), F(FieldPolarityOfDispBuffer), F(VERT_PICK_NEAREST),
    F(FORCE_OLD_PREDWNSCALER), F(rv_OV0_FOUR_TAP_COEF_0), F(rv_OV0_FOUR_TAP_COEF_1), F(rv_OV0_FOUR_TAP_COEF_2),
    F(rv_OV0_FOUR_TAP_COEF_3), F(rv_OV0_FOUR_TAP_COEF_4), F(rv_VFIR_INPUT_CONST), F(rfv_VFIR_DIVIDER),
    F(rfv_VFIR_ALPHA_SEL), F(rfv_VFIR_PRECISION), F(rfv_VFIR_TAP0_INPUT_SEL), F(rfv_VFIR_TAP1_INPUT_SEL),
    F(rfv_VFIR_TAP2_INPUT_SEL), F(rfv_VFIR_TAP3_INPUT_SEL), F(rfv_VFIR_TAP2_INPUT_SEL2), F(rfv_PWLT_INPUT_SEL2),
    F(rfv_PWLT_EN), F(rfv_PWLT_INPUT_SEL), F(rfv_PWLT_ZONE1_START), F(rfv_PWLT_ZONE2_START), F(rfv_PWLT_ZONE3_START),
    F(rv_PWLT_ZONE_SLOPE_MANTISSA), F(rv_PWLT_ZONE_SLOPE_EXPONENT), F(rv_PWLT_ZONE_INTERCEPT),
    F(rv_OV_VFIR_TAP2_INPUT_SEL2), F(rv_OV_PWLT_INPUT_SEL2), F(bStartVblank), F(AdaptiveDeinterlaceActive),
    F(DeinterlaceAdaptiveAdj), F(DeinterlaceAdaptiveBPOffset), F(DeinterlaceAdaptive4LineEn),
    F(DeinterlaceAdaptive4LineOffset), F(RefreshIndex), F(bFirstDisplayOutput), F(LBBufferNumber),
    F(Display_Read_Pntr), F(UV_Y_Same_Height), F(VIncFifo), F(pOpAcceptedCount), F(ChromaVertCoLocation), F(VRatio),
    F(rfv_OV0_REQ_INTERVAL), F(rfv_SRA_OP_SEL), F(rfv_VLBW_CONFIDENCE_FOR_SAD_0), F(rfv_VLBW_SR_CONF_THRESHOLD_FACT1),
    F(rfv_VLBW_SR_CONF_THRESHOLD_FACT2), F(rfv_VLBW_SR_ZERO_CONF), F(rfv_SI_EDGE_OPTION),
    F(rfv_SR_CONF_NEEDED_TO_SKIP_MED5), F(rfv_P1_MAX_LN_IN_PER_LN_OUT), F(rfv_PWLT_BYPASS_SEL),
    F(rfv_VLBW_EXTRA_EOL_DELAY), F(rfv_NEW_2FMOT_SLACK), F(rfv_NEW_2FMOT_GAIN), F(rfv_NEW_4FMOT_SLACK),
    F(rfv_NEW_4FMOT_GAIN), F(rfv_USE_AVE_OF_AB), F(rfv_SR_SKIP_TOP_BOT_LINE), F(rfv_VLBW_GEN_INT_WHEN_FINISHED),
    F(rfv_LB_ADV_MODE_EN), F(rfv_P1_LB_LINE_LENGTH), F(rfv_P1_LB_WRAP_LENGTH), F(rfv_P23_LB_LINE_LENGTH),
    F(rfv_P23_LB_WRAP_LENGTH), F(rfv_OV_PD_CNTS_EN), F(rfv_OVx_DEBUG), F(rfv_OVx_DEBUG2), F(rfv_V1_PD_ENABLE),
    F(rfv_V1_DEINT_BOTTOM_FLD), F(rfv_V1_PD_UPDATE_Y_ACCUM_REGS_EN), F(rfv_V1_PD_UPDATE_UV_ACCUM_REGS_EN),
    F(rfv_V1_PD_Y_MHM_PASS_SEL), F(rfv_V1_PD_UV_MHM_PASS_SEL), F(bSplitCommandList), F(Tag), F(PrevBufOffset),
    F(PPrevBufOffset), F(NextBufOffset), F(LastPassOffset), F(LastPassOffset2), F(bCurrBufTop), F(bLastSeraPass),
};
// clang-format on
#undef F
// Stops the build when a row is added or dropped without LB_CHART_FIELDS being changed to match.
static_assert(sizeof(kFields) / sizeof(kFields[0]) == LB_CHART_FIELDS);

// Takes at most four bytes, and a shorter member leaves the upper bytes zero. On a little-endian
// host a one-byte 0xFF therefore prints as ff without sign extension, and an eight-byte pointer
// shows its low half.
uint32_t field_value(const LOOP_BACK_OP* p, const ChartField& f) {
  uint32_t v = 0;
  std::memcpy(&v, reinterpret_cast<const uint8_t*>(p) + f.offset, f.size < 4 ? f.size : 4);
  return v;
}

// Keeps 32 to 126 and turns the rest into a dot. A zero byte would otherwise end the row string
// early and hide the columns after it.
char printable(uint32_t byte) { return byte < 32 || byte >= 127 ? '.' : static_cast<char>(byte); }

const LOOP_BACK_OP* g_chart[VLB_RING_SLOTS];  // shared by the three overlays, which never print at once

}  // namespace

// Splits the passes into blocks, so 40 of them print as 16, 16 and 8. The result is 0 on every
// path; a count below 1 prints nothing.
uint32_t PrintLoopbackOpChart(const LOOP_BACK_OP* const* passes, int32_t count) {
  if (count < 1) return 0;
  char row[kColumns * kColumnWidth + 1];
  for (int32_t first = 0; first < count; first += kColumns) {
    const int32_t n = count - first < static_cast<int32_t>(kColumns) ? count - first : static_cast<int32_t>(kColumns);
    // Runs one cell printer over the block and leaves the joined text in row, which must be
    // printed before the next call overwrites it. snprintf returns the length it wanted to write,
    // so the offset stays in bounds because cells are nine wide: the sixteenth starts at 135 with
    // room for 10, its nine characters and the terminator.
    auto columns = [&](auto cell) {
      size_t at = 0;
      for (int32_t c = 0; c < n; ++c) at += cell(row + at, sizeof row - at, passes[first + c], first + c);
      row[at] = 0;
    };
    // The heads count through the whole chart, so the second block starts at 16.
    columns([](char* b, size_t room, const LOOP_BACK_OP*, int32_t k) {
      return static_cast<size_t>(std::snprintf(b, room, "%8d ", static_cast<int>(k)));
    });
    hki_printf(kLevel, " %-34s  = %s\n", " VLB_Table->", row);
    columns([](char* b, size_t room, const LOOP_BACK_OP* p, int32_t) {
      // Name packs four characters with the first in the top byte: 0x41424344 prints as ABCD.
      const uint32_t w = p->Name;
      return static_cast<size_t>(std::snprintf(b, room, "  %c%c%c%c   ", printable(w >> 24), printable(w >> 16 & 0xFF),
                                               printable(w >> 8 & 0xFF), printable(w & 0xFF)));
    });
    hki_printf(kLevel, "  %-34s = %s\n", "Name", row);
    for (const ChartField& f : kFields) {
      columns([&f](char* b, size_t room, const LOOP_BACK_OP* p, int32_t) {
        return static_cast<size_t>(std::snprintf(b, room, "%8x ", field_value(p, f)));
      });
      hki_printf(kLevel, "  %-34s = %s\n", f.name, row);
    }
    bool shown = false;
    // One pass with a display record is enough to print these rows for the block; with none, the
    // loop moves on to the next block.
    for (int32_t c = 0; c < n; ++c) shown = shown || passes[first + c]->Display_Read_Pntr;
    if (!shown) continue;
    columns([](char* b, size_t room, const LOOP_BACK_OP*, int32_t k) {
      return static_cast<size_t>(std::snprintf(b, room, "%8d ", static_cast<int>(k)));
    });
    hki_printf(kLevel, " %-34s  = %s\n", "  Display_Read_Pntr->", row);
    const OvlPrintedField* display = ovl_chart_display_fields();
    for (uint32_t k = 0; k < OVL_CHART_DISPLAY_FIELDS; ++k) {
      columns([&](char* b, size_t room, const LOOP_BACK_OP* p, int32_t) {
        // A pass without a record prints ffffffff, which keeps the later columns in place.
        const uint32_t v = p->Display_Read_Pntr ? ovl_printed_value(p->Display_Read_Pntr, display[k]) : 0xFFFFFFFFu;
        return static_cast<size_t>(std::snprintf(b, room, "%8x ", v));
      });
      hki_printf(kLevel, "   %-34s = %s\n", display[k].name, row);
    }
  }
  return 0;
}

void PrintLoopbackOpsChart(tag_HKD_DEVICE_INFO* info, OvlhkiOverlayState* s, uint32_t first) {
  const uint16_t id = static_cast<uint16_t>(info->chip_id & 0xFFFF);
  if (id != 0x4884 && id != 0x4872) return;
  // Overlay 0 tests bit 28 and overlay 2 bit 30. PhysicalOverlay must be below 4 for the shift to
  // be defined.
  const uint32_t bit = 1u << (28 + s->PhysicalOverlay);
  const uint32_t v = lld_rd32(info->regbase, kTrigger);
  if (!(v & bit)) return;
  // Cleared before printing, so one request gives one chart and not one per call; the other bits
  // go back as they were read.
  lld_wr32(info->regbase, kTrigger, v & ~bit);
  hkd_log_RegWriteEvent(info, kTrigger, v & ~bit);
  int32_t n = 0;
  // Indexes compare modulo 256: from 254 to a write index of 1 the loop takes 254, 255 and 256,
  // three passes. Slots stay consecutive across that wrap only while VLB_RING_SLOTS divides 256.
  // The limit on n keeps g_chart from overflowing, and equal indexes give a heading with no chart.
  for (uint32_t k = first; ((k - s->VLBTableWrite) & 0xFFu) != 0 && n < static_cast<int32_t>(VLB_RING_SLOTS); ++k)
    g_chart[n++] = &s->VLB_Table[k % VLB_RING_SLOTS];
  hki_printf(kLevel, "LoopbackOps (%d passes):\n", static_cast<int>(n));
  PrintLoopbackOpChart(g_chart, n);
}
