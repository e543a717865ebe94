// The deinterlace operation record's pass template and its emission into
// the unit's pass ring: buffer numbers to bases, the woven format-13 split,
// line folding, the chroma twin of a two-plane pass and the extended fields.
#include "hwaccess/hkd/ovl/deint/deint_pass.h"

#include <cstring>

#include "hwaccess/hkd/dbg/hkd_dbg.h"
#include "hwaccess/hkd/ovl/ovl_setup.h"

namespace {
constexpr char kFile[] = "hkd/ovl/dintsera";
constexpr uint32_t kTrace = 0x2000;

// Room for one more record: fewer than 128 pending.
bool ring_has_room(const OvlhkiOverlayState* s) {
  // Both indices wrap at VLB_INDEX_MODULO and are reduced to a slot only on access, so a full ring
  // (difference VLB_RING_SLOTS) can be told from an empty one (difference 0). Wrapping them at the
  // slot count would make the two look alike.
  return ((s->VLBTableWrite - s->VLBTableRead) % VLB_INDEX_MODULO) < VLB_RING_SLOTS;
}

// The room check of an emission; false when nothing may be emitted.
bool may_emit(DeintOpRecord* r) {
  // A full ring latches DeiShutdown. Nothing in these functions clears it again, so later passes
  // are refused even after the ring has drained.
  if (!ring_has_room(r->State)) {
    hki_assert(HKD_PRINT_ASSERT, kFile, __LINE__, "VLB_List is full, can't add new entries to it.");
    // Must stay ahead of the assignment below: the flag is still clear on the first refusal, so
    // the shutdown is traced once and not for every later pass.
    if (!r->DeiShutdown) hki_printf(kTrace, "DEI SHUTDOWN @ %d\n", static_cast<int>(r->PassNo));
    r->DeiShutdown = 1;
    return false;
  }
  return r->DeiShutdown == 0;
}

// A buffer word as a base: a number into the table (entry 0 for one past
// it), or an address with CustomAddresses.
uint32_t buffer_base(const DeintOpRecord* r, uint32_t word, bool chroma) {
  // With CustomAddresses the chroma argument has no effect, which is why chroma_twin leaves the
  // copied bases alone in that mode.
  if (r->Tmpl.CustomAddresses) return word;
  // The count is capped at DEINT_BUFFERS so that a larger NumBuffers cannot widen the index range.
  // With NumBuffers 0 every word falls back to entry 0.
  const uint32_t n = r->NumBuffers < DEINT_BUFFERS ? r->NumBuffers : DEINT_BUFFERS;
  const DeintBufInfo& b = r->BufInfo[word < n ? word : 0];
  return chroma ? b.UVBase : b.YBase;
}

// Without a source surface each word reads as 0, and that 0 goes into the pitch or spacing field
// being filled. The index is not checked, so callers must pass one that lies within the surface
// record.
uint32_t surface_word(const OvlhkiOverlayState* s, uint32_t i) {
  const OvlSurfaceRecord* surface = s->DeintWords.SourceSurface;
  return surface ? surface->words[i] : 0;
}

// One of the bits 3, 6, 8 or 11 is enough. CreateDeintOp stops before extended_fields on other
// units; bit 11 is tested once more there for the request interval.
bool extended_unit(const OvlhkiOverlayState* s) {
  return (s->LoopbackFeatureMask & ((1u << 3) | (1u << 6) | (1u << 8) | (1u << 11))) != 0;
}
}  // namespace

// The template outlives a pass: CreateDeintOp reads it without resetting it, so a value set for
// one pass reaches the next until this runs. Fields not listed here, such as rfv_OV0_SKIP_LINES,
// rfv_PWLT_EN, AdaptiveDeint and the OpFinished hook, keep their values and must be changed by the
// caller.
uint32_t ResetRegToDefault(DeintOpRecord* record) {
  DeintPassTemplate& t = record->Tmpl;
  t.Name = 0;
  t.rfv_VC_WEAVE_FOUR_FIELDS = 0;
  // Zero is not "no buffer": buffer_base turns it into entry 0 of the table, or into address 0
  // with CustomAddresses.
  for (uint32_t& w : t.InBuf) w = 0;
  t.rfv_OV0_V_INC = 0;
  t.rfv_OV0_P1_V_ACCUM_INIT = t.rfv_OV0_P23_V_ACCUM_INIT = 0;
  t.rfv_OV0_P1_H_STEP_BY = 0;
  t.rfv_VLBW_EXTRA_EOL_DELAY = 0;
  t.OutBuf = 0;
  t.rfv_P1_MAX_LN_IN_PER_LN_OUT = 0;
  t.rfv_VLBW_DEINT_RES_OP3 = t.rfv_VLBW_DEINT_RES_OP4 = 0;
  t.rfv_SRA_OP_SEL = t.rfv_VLBW_CONFIDENCE_FOR_SAD_0 = t.rfv_VLBW_SR_CONF_THRESHOLD_FACT1 = 0;
  t.rfv_VLBW_SR_CONF_THRESHOLD_FACT2 = t.rfv_VLBW_SR_ZERO_CONF = t.rfv_SI_EDGE_OPTION = 0;
  t.rfv_SR_CONF_NEEDED_TO_SKIP_MED5 = 0;
  t.rfv_PWLT_BYPASS_SEL = 0;
  t.rfv_PWLT_INPUT_SEL = 0;
  t.rfv_NEW_2FMOT_SLACK = t.rfv_NEW_2FMOT_GAIN = t.rfv_NEW_4FMOT_SLACK = t.rfv_NEW_4FMOT_GAIN = 0;
  t.rfv_USE_AVE_OF_AB = t.rfv_SR_SKIP_TOP_BOT_LINE = 0;
  t.rfv_VFIR_TAP0_INPUT_SEL = t.rfv_VFIR_TAP1_INPUT_SEL = t.rfv_VFIR_TAP2_INPUT_SEL = t.rfv_VFIR_TAP3_INPUT_SEL = 0;
  t.rfv_VFIR_DIVIDER = t.rfv_VFIR_ALPHA_SEL = 0;
  t.rv_VFIR_INPUT_CONST = 0;
  t.FourTapCoef = 0;
  t.rfv_VLBW_GEN_INT_WHEN_FINISHED = 0;
  t.rfv_OV_PD_CNTS_EN = 0;
  t.rfv_V1_PD_ENABLE = t.rfv_V1_DEINT_BOTTOM_FLD = t.rfv_V1_PD_UPDATE_Y_ACCUM_REGS_EN = 0;
  t.rfv_V1_PD_UPDATE_UV_ACCUM_REGS_EN = t.rfv_V1_PD_Y_MHM_PASS_SEL = t.rfv_V1_PD_UV_MHM_PASS_SEL = 0;
  t.rfv_OVx_DEBUG[0] = t.rfv_OVx_DEBUG[1] = 0;
  t.rfv_PWLT_ZONE1_START = t.rfv_PWLT_ZONE2_START = t.rfv_PWLT_ZONE3_START = 0;
  t.rv_OV_PWLT_INPUT_SEL2 = t.rv_OV_VFIR_TAP2_INPUT_SEL2 = 0;
  t.OpSkew = 0;
  t.rfv_OV0_REQ_INTERVAL = 0;
  // Clearing this also turns off the full-picture form, which needs ExtraValid and Extra[2] both
  // equal to 1.
  t.ExtraValid = 0;
  t.Extra[0] = t.Extra[1] = t.Extra[2] = 0;
  t.rfv_VFIR_PRECISION = 1;
  return 1;
}

// The working records are static, so calls must not overlap. In an emission it has to run after
// geometry, which writes the final rfv_OV0_SOURCE_X_END back into the template read here.
uint32_t AutoSetLBLineBuffer(DeintOpRecord* record) {
  static OverlayRegFields scratch;
  static LineBufferRequest request;
  DeintPassTemplate& t = record->Tmpl;
  // Static storage keeps the previous call's values; without the clearing they would enter this
  // pass's split.
  std::memset(&scratch, 0, sizeof scratch);
  std::memset(&request, 0, sizeof request);
  // The pass's format, width and step-by on both planes; no pre-down-scaling.
  scratch.val_OV0_SURFACE_FORMAT = t.rfv_SURFACE_FORMAT;
  // The format comes from the template, not from the ring record: a woven format-13 pass that is
  // emitted as format 11 still has its line buffer split as 13.
  scratch.val_OV0_SURFACES_ARE_TILED = t.rfv_SURFACES_ARE_TILED;
  scratch.val_OV0_P1_H_STEP_BY = scratch.val_OV0_P23_H_STEP_BY = t.rfv_OV0_P1_H_STEP_BY;
  scratch.val_OV0_SOURCE_X_END = t.rfv_OV0_SOURCE_X_END;
  request.Scaler = 1;
  request.OverlayRegFields = &scratch;
  // These follow the template's PlaneSelect, not the plane woven_format derives. PlaneSelect 0 and
  // 1 both leave the two planes in the request.
  request.NoUVPlane = t.PlaneSelect == 2;
  request.NoYPlane = t.PlaneSelect == 3;
  AutoSetOverlayLineBuffer(&request);
  t.rfv_LB_ADV_MODE_EN = static_cast<uint8_t>(scratch.LB_ADV_MODE_EN);
  t.rfv_P1_LB_LINE_LENGTH = static_cast<uint8_t>(scratch.P1_LB_LINE_LENGTH);
  t.rfv_P1_LB_WRAP_LENGTH = static_cast<uint8_t>(scratch.P1_LB_WRAP_LENGTH);
  t.rfv_P23_LB_LINE_LENGTH = static_cast<uint8_t>(scratch.P23_LB_LINE_LENGTH);
  t.rfv_P23_LB_WRAP_LENGTH = static_cast<uint8_t>(scratch.P23_LB_WRAP_LENGTH);
  return t.rfv_P23_LB_WRAP_LENGTH;
}

// An index out of range gives 0, which a caller cannot tell from a parameter that is really 0.
int32_t DeintHdmfdParam(const OvlhkiOverlayState* state, uint32_t index) {
  return index < DEINT_HDMFD_WORDS ? state->Deint.Hdmfd[index] : 0;
}

namespace {

// One pass's record, its template, the ring's operation it fills and the
// figures the steps hand on.
struct Emission {
  DeintOpRecord* r;
  OvlhkiOverlayState* s;
  // A reference to the record's own template, so a step that writes through it changes the record
  // for later passes. A const Emission does not prevent this, nor writes through the pointers.
  DeintPassTemplate& t;
  LOOP_BACK_OP* p;
  // woven_format fills these except pitch, which geometry sets. The later steps must use them
  // instead of the template's values, because weaving can change plane, weave and format.
  uint32_t width = 0, plane = 0, weave = 0, fold = 0, format = 0, pitch = 0;
  uint8_t four_fields = 0;
  bool split = false;
};

// A woven format-13 pass: format 11 over the woven pair, or the two
// fields split into four inputs.
void woven_format(Emission& e) {
  DeintPassTemplate& t = e.t;
  LOOP_BACK_OP* p = e.p;
  uint32_t& width = e.width;
  uint32_t& plane = e.plane;
  width = t.SrcWidth;
  plane = t.PlaneSelect;
  e.weave = t.Weave;
  e.fold = t.LineFold;
  e.four_fields = t.rfv_VC_WEAVE_FOUR_FIELDS;
  // Other formats, and passes that are not woven, keep the template's values. For woven format 13,
  // WeaveSplit chooses between one format-11 pass and four separate inputs.
  if (t.Weave && t.rfv_SURFACE_FORMAT == 13) {
    if (!t.WeaveSplit) {
      p->rfv_SURFACE_FORMAT = 11;
      // Layouts 1 and 2 halve the width, 720 to 360, and use plane 0, which leaves both planes
      // enabled. Any other layout becomes the plane number itself. Neither path can give plane 1,
      // so this form has no chroma twin.
      if (t.ChromaLayout == 1 || t.ChromaLayout == 2) {
        width /= 2;
        plane = 0;
      } else {
        plane = t.ChromaLayout;
      }
    } else {
      // The split replaces weaving, so weave is switched off and four-field mode on. Folding is
      // off too, because geometry doubles the source pitch for the split and takes the buffer
      // distance from the unfolded pitch.
      e.split = true;
      e.four_fields = 1;
      e.fold = 0;
      e.weave = 0;
    }
  }
  // Read last so that it picks up the change to 11 above. CreateDeintOp must have stored the
  // template's format in the record beforehand.
  e.format = p->rfv_SURFACE_FORMAT;
}

// The tiling, the field buffers and the buffers' bases.
void buffer_bases(const Emission& e) {
  DeintOpRecord* r = e.r;
  DeintPassTemplate& t = e.t;
  LOOP_BACK_OP* p = e.p;
  p->rfv_SURFACES_ARE_TILED = t.rfv_SURFACES_ARE_TILED;
  p->rfv_UV_PLANE_IS_WOVEN = t.rfv_UV_PLANE_IS_WOVEN;
  p->rfv_EVEN_FLD_BUF_NO = p->rfv_VC_EVEN_FLD_BUF_NO = t.rfv_EVEN_FLD_BUF_NO;
  p->rfv_ODD_FLD_BUF_NO = p->rfv_VC_ODD_FLD_BUF_NO = t.rfv_ODD_FLD_BUF_NO;
  p->DATA_IS_COMPRESSED = 0;

  // These are the luma bases. A chroma twin replaces them with the UV bases, and a split pass has
  // buffers 2 and 3 replaced in geometry.
  p->rv_VID_BUF0_BASE_ADRS = buffer_base(r, t.InBuf[0], false);
  p->rv_VID_BUF1_BASE_ADRS = buffer_base(r, t.InBuf[1], false);
  p->rv_VID_BUF2_BASE_ADRS = buffer_base(r, t.InBuf[2], false);
  p->rv_VID_BUF3_BASE_ADRS = buffer_base(r, t.InBuf[3], false);
  p->rv_VLBW_BUF_OFFSET = buffer_base(r, t.OutBuf, false);
}

// Geometry, folded into longer lines where the line buffer takes them.
void geometry(Emission& e) {
  DeintOpRecord* r = e.r;
  OvlhkiOverlayState* s = e.s;
  DeintPassTemplate& t = e.t;
  LOOP_BACK_OP* p = e.p;
  e.pitch = t.SRC_PITCH_IN_BYTES;
  const uint32_t pitch = e.pitch, width = e.width, format = e.format;
  const uint32_t height = t.rfv_VLBW_HEIGHT;
  const uint32_t out_pitch = t.rv_VLBW_PITCH;
  const uint32_t lines = static_cast<uint32_t>(t.SrcLineScale) * t.SrcLines;
  // Folding joins neighbouring lines into one longer line. It needs a pitch within the line
  // buffer, no skipped lines, an even height and a doubled width of at most 2047: width 720 gives
  // 1440 and may fold, width 1024 gives 2048 and may not.
  const bool folding = e.fold && !(pitch > s->DeintWords.LineBufferLength || t.rfv_OV0_SKIP_LINES != 0 ||
                                   2 * width > 2047 || (height & 1));
  if (!folding) {
    p->SRC_PITCH_IN_BYTES = static_cast<uint16_t>(pitch);
    p->rv_MPEG_BUF_VERT_SPACING = static_cast<uint16_t>(surface_word(s, 0));
    p->rv_VLBW_PITCH = static_cast<uint16_t>(out_pitch);
    p->rfv_VLBW_HEIGHT = static_cast<uint16_t>(height);
    if (!t.ExplicitWindow) {
      // The window ends are inclusive, so width 720 ends at 719. The start fields keep the 0 from
      // the cleared record.
      p->rfv_OV0_SOURCE_X_END = static_cast<uint16_t>(width - 1);
      p->rfv_OV0_SOURCE_Y_END = static_cast<uint16_t>(lines - 1);
    } else {
      p->rfv_OV0_SOURCE_X_START = t.rfv_OV0_SOURCE_X_START;
      p->rfv_OV0_SOURCE_X_END = t.rfv_OV0_SOURCE_X_END;
      p->rfv_OV0_SOURCE_Y_START = t.rfv_OV0_SOURCE_Y_START;
      p->rfv_OV0_SOURCE_Y_END = t.rfv_OV0_SOURCE_Y_END;
    }
    // For an output pitch of 1440 the destination is 1440 wide in format 13 and 720 in the others.
    p->DestWidth = static_cast<uint16_t>(format == 13 ? out_pitch : out_pitch / 2);
    if (format == 13 && r->SrcPitchFromSurface == 1 && s->DeintWords.SurfacePitchFlag == 1)
      p->rv_VLBW_PITCH = static_cast<uint16_t>(surface_word(s, 10));
    p->DestHeight = static_cast<uint16_t>(height);
  } else {
    // A shift of 2 joins four lines, 1 joins two. Width below 512 keeps the fourfold width at 2044
    // or less, and the multiple of 4 keeps the shifted height exact. Width 400 and height 240 with
    // shift 2 give X_END 1599 and height 60.
    const uint32_t sh = (2 * pitch <= s->DeintWords.LineBufferLength && width < 512 && (height % 4) == 0) ? 2 : 1;
    p->SRC_PITCH_IN_BYTES = static_cast<uint16_t>(pitch << sh);
    p->rv_MPEG_BUF_VERT_SPACING = static_cast<uint16_t>((surface_word(s, 12) & 0xFFFF) >> sh);
    p->rv_VLBW_PITCH = static_cast<uint16_t>(out_pitch << sh);
    p->rfv_OV0_SOURCE_X_END = static_cast<uint16_t>((width << sh) - 1);
    p->rfv_VLBW_HEIGHT = static_cast<uint16_t>(height >> sh);
    p->rfv_OV0_SOURCE_Y_END = static_cast<uint16_t>((lines >> sh) - 1);
    // Other formats take half the folded pitch, hence one shift less; with sh 1 the output pitch
    // is used unchanged.
    p->DestWidth = static_cast<uint16_t>(format == 13 ? out_pitch << sh : out_pitch << (sh - 1));
    p->DestHeight = static_cast<uint16_t>(height >> sh);
  }
  // Handed back for AutoSetLBLineBuffer, which reads the end from the template and would otherwise
  // split the line buffer for a stale width.
  t.rfv_OV0_SOURCE_X_END = p->rfv_OV0_SOURCE_X_END;
  // Inputs 2 and 3 start one line below 0 and 1, and the doubled pitch makes each input step over
  // the other field's lines. With pitch 720, buffer 2 starts 720 bytes after buffer 0 and both
  // advance by 1440. This relies on buffer_bases having run.
  if (e.split) {
    p->rv_VID_BUF2_BASE_ADRS = p->rv_VID_BUF0_BASE_ADRS + pitch;
    p->rv_VID_BUF3_BASE_ADRS = p->rv_VID_BUF1_BASE_ADRS + pitch;
    p->SRC_PITCH_IN_BYTES = static_cast<uint16_t>(p->SRC_PITCH_IN_BYTES * 2);
  }
}

// The buffer control, the planes, the adaptive de-interlacing, the
// decoder release, the vertical blank and the filter taps.
void control_words(const Emission& e) {
  OvlhkiOverlayState* s = e.s;
  DeintPassTemplate& t = e.t;
  LOOP_BACK_OP* p = e.p;
  p->PassHRatio = 0x1000;
  p->rfv_OV0_CHOOSE_BUF_ACTV = 1;
  p->rfv_OV0_EVEN_BUF_ACTV = 1;
  p->rfv_MPEG_SW_CNTRL_MODE = 1;
  p->rfv_VC_SW_CNTRL_MODE = 1;
  p->Display_Read_Pntr = nullptr;
  p->LBBufferNumber = s->DeintWords.LineBufferNumber;
  // Plane 3 switches off P1, planes 1 and 2 switch off P23, and 0 leaves both on. For plane 1 the
  // chroma follows in the twin.
  p->rfv_VLBW_DISABLE_P1 = e.plane == 3;
  p->rfv_VLBW_DISABLE_P23 = e.plane == 1 || e.plane == 2;

  // Either a nonzero RES_OP6 or AdaptiveDeint selects the adaptive form; the field polarity is 2
  // without it and 1 with it.
  if (t.rfv_VLBW_DEINT_RES_OP6 == 0 && t.AdaptiveDeint == 0) {
    p->FieldPolarityOfDispBuffer = 2;
  } else {
    p->rfv_VLBW_DEINT_RES_OP6 = static_cast<uint8_t>(t.rfv_VLBW_DEINT_RES_OP6);
    p->FieldPolarityOfDispBuffer = 1;
    p->AdaptiveDeinterlaceActive = 1;
    p->DeinterlaceAdaptiveBPOffset = t.DeinterlaceAdaptiveBPOffset;
  }

  // The release and the vertical-blank start are one-shot requests: the first record written takes
  // them and the source is cleared, so later passes do not repeat them. A pass refused by may_emit
  // never gets here and leaves them pending. A null StartVblankFlag means no vertical-blank
  // request.
  p->ReleaseDecoderWhenThisOpIsAccepted = t.ReleaseDecoderWhenThisOpIsAccepted;
  t.ReleaseDecoderWhenThisOpIsAccepted = 0;
  if (t.StartVblankFlag) {
    p->bStartVblank = *t.StartVblankFlag;
    *t.StartVblankFlag = 0;
  }
  p->rv_OV0_FOUR_TAP_COEF_0 = p->rv_OV0_FOUR_TAP_COEF_1 = p->rv_OV0_FOUR_TAP_COEF_2 = t.FourTapCoef;
  p->rv_OV0_FOUR_TAP_COEF_3 = p->rv_OV0_FOUR_TAP_COEF_4 = t.FourTapCoef;
}

// The rest of the template as it stands.
void template_words(const Emission& e) {
  DeintOpRecord* r = e.r;
  DeintPassTemplate& t = e.t;
  LOOP_BACK_OP* p = e.p;
  p->rfv_OV0_SKIP_LINES = t.rfv_OV0_SKIP_LINES;
  p->rfv_OV0_V_INC = t.rfv_OV0_V_INC;
  p->VRatio = t.VRatio;
  p->rfv_OV0_P1_V_ACCUM_INIT = t.rfv_OV0_P1_V_ACCUM_INIT;
  p->rfv_OV0_P23_V_ACCUM_INIT = t.rfv_OV0_P23_V_ACCUM_INIT;
  p->rfv_OV0_P1_H_STEP_BY = p->rfv_OV0_P23_H_STEP_BY = t.rfv_OV0_P1_H_STEP_BY;
  // Weave and four_fields come from the emission, since a split pass turns the template's weave
  // off and four-field mode on.
  p->rfv_MPEG_BUF_WEAVE_ON = p->rfv_VC_BUF_WEAVE_ON = static_cast<uint8_t>(e.weave);
  p->VIncFifo = t.VIncFifo;
  p->UV_Y_Same_Height = t.UV_Y_Same_Height;
  p->rfv_HIDE_DISP_SCAN_FROM_MPEG = t.rfv_HIDE_DISP_SCAN_FROM_MPEG;
  p->rfv_VC_CURR_FIELD_ODD = t.rfv_VC_CURR_FIELD_ODD;
  p->rfv_VC_WEAVE_FOUR_FIELDS = e.four_fields;
  p->rfv_VLBW_DEINT_RES_OP1 = t.rfv_VLBW_DEINT_RES_OP1;
  p->rfv_VLBW_DEINT_RES_OP2 = t.rfv_VLBW_DEINT_RES_OP2;
  p->rfv_VLBW_DEINT_RES_OP3 = t.rfv_VLBW_DEINT_RES_OP3;
  p->rfv_VLBW_DEINT_RES_OP4 = t.rfv_VLBW_DEINT_RES_OP4;
  p->rfv_VLBW_DEINT_RES_OP5 = t.rfv_VLBW_DEINT_RES_OP5;
  p->rfv_VLBW_DEINT_RES_OP7 = t.rfv_VLBW_DEINT_RES_OP7;
  p->rfv_VLBW_DEINT_RES_OP8 = t.rfv_VLBW_DEINT_RES_OP8;
  p->rfv_VLBW_PACK_TWO_LINES = t.rfv_VLBW_PACK_TWO_LINES;
  p->rfv_VLBW_SHUFFLE_OP = t.rfv_VLBW_SHUFFLE_OP;
  p->rfv_VLBW_INST_FETCH_IN_TWO_REQ = t.rfv_VLBW_INST_FETCH_IN_TWO_REQ;
  p->rfv_OV_DEINT_NM_ENABLE = t.rfv_OV_DEINT_NM_ENABLE;
  p->rv_VFIR_INPUT_CONST = t.rv_VFIR_INPUT_CONST;
  p->rfv_VFIR_DIVIDER = t.rfv_VFIR_DIVIDER;
  p->rfv_VFIR_ALPHA_SEL = t.rfv_VFIR_ALPHA_SEL;
  p->rfv_VFIR_PRECISION = t.rfv_VFIR_PRECISION;
  p->rfv_VFIR_TAP0_INPUT_SEL = t.rfv_VFIR_TAP0_INPUT_SEL;
  p->rfv_VFIR_TAP1_INPUT_SEL = t.rfv_VFIR_TAP1_INPUT_SEL;
  p->rfv_VFIR_TAP2_INPUT_SEL = t.rfv_VFIR_TAP2_INPUT_SEL;
  p->rfv_VFIR_TAP3_INPUT_SEL = t.rfv_VFIR_TAP3_INPUT_SEL;
  p->rfv_PWLT_EN = t.rfv_PWLT_EN;
  p->rfv_PWLT_INPUT_SEL = t.rfv_PWLT_INPUT_SEL;
  p->rfv_PWLT_ZONE1_START = t.rfv_PWLT_ZONE1_START;
  p->rfv_PWLT_ZONE2_START = t.rfv_PWLT_ZONE2_START;
  p->rfv_PWLT_ZONE3_START = t.rfv_PWLT_ZONE3_START;
  p->rv_PWLT_ZONE_SLOPE_EXPONENT = t.rv_PWLT_ZONE_SLOPE_EXPONENT;
  p->rv_PWLT_ZONE_SLOPE_MANTISSA = t.rv_PWLT_ZONE_SLOPE_MANTISSA;
  p->rv_PWLT_ZONE_INTERCEPT = t.rv_PWLT_ZONE_INTERCEPT;
  p->rv_OV_PWLT_INPUT_SEL2 = t.rv_OV_PWLT_INPUT_SEL2;
  p->rv_OV_VFIR_TAP2_INPUT_SEL2 = t.rv_OV_VFIR_TAP2_INPUT_SEL2;
  p->rfv_OVx_DEBUG = t.rfv_OVx_DEBUG[0];
  p->rfv_OVx_DEBUG2 = t.rfv_OVx_DEBUG[1];
  // Replaces the spacing geometry stored, so this step has to follow it.
  if (e.split && e.format == 13) p->rv_MPEG_BUF_VERT_SPACING = 0;
  // The spacing is held in sixteenths of a line and stored as whole lines and remainder: 40
  // becomes 2 and 8. Without bit 7 both fields stay 0.
  if (r->Sera[4] & (1 << 7)) {
    p->rfv_VLBW_SPACING_M1 = static_cast<uint8_t>(t.VlbwSpacingX16 / 16);
    p->rfv_VLBW_SPACING_M1_LSB = static_cast<uint8_t>(t.VlbwSpacingX16 % 16);
  }
  // A chroma twin is copied from this record after this point, so it carries the same hook and
  // context.
  p->OpFinished.hook = t.OpFinished.hook;
  p->OpFinished.context = t.OpFinished.context;
}

// The full-picture form and the surface's own pitch.
void full_picture_pitch(const Emission& e) {
  DeintOpRecord* r = e.r;
  OvlhkiOverlayState* s = e.s;
  DeintPassTemplate& t = e.t;
  LOOP_BACK_OP* p = e.p;
  if (t.ExtraValid == 1 && t.Extra[2] == 1) {
    p->rfv_OV0_SKIP_LINES = 1;
    p->rfv_OV0_SOURCE_Y_END = static_cast<uint16_t>(4 * p->DestHeight - 1);
    p->SRC_PITCH_IN_BYTES = static_cast<uint16_t>(surface_word(s, 10));
  }
  // Overrides whatever pitch geometry chose, including a folded or doubled one.
  if (r->SrcPitchFromSurface == 1 && s->DeintWords.SurfacePitchFlag == 1)
    p->SRC_PITCH_IN_BYTES = static_cast<uint16_t>(surface_word(s, 10));
}

// The chroma twin of a two-plane pass: the operation the extended fields
// go to (the pass's own without a twin), none when the ring takes no more.
LOOP_BACK_OP* chroma_twin(const Emission& e) {
  DeintOpRecord* r = e.r;
  OvlhkiOverlayState* s = e.s;
  DeintPassTemplate& t = e.t;
  LOOP_BACK_OP* p = e.p;
  if (e.plane != 1) return p;
  // A two-plane pass uses two pass numbers, and the second is counted even when the ring refuses
  // the twin. The luma record is already in the ring by then and stays there.
  ++r->PassNo;
  if (!may_emit(r)) return nullptr;
  // CreateDeintOp has already advanced the write index, so this is the slot after the luma record.
  LOOP_BACK_OP* q = &s->VLB_Table[s->VLBTableWrite % VLB_RING_SLOTS];
  *q = *p;
  // The luma record carries both one-shot requests; leaving them in the copy would issue them
  // twice.
  q->ReleaseDecoderWhenThisOpIsAccepted = 0;
  q->bStartVblank = 0;
  if (!t.CustomAddresses) {
    q->rv_VID_BUF0_BASE_ADRS = buffer_base(r, t.InBuf[0], true);
    q->rv_VID_BUF1_BASE_ADRS = buffer_base(r, t.InBuf[1], true);
    q->rv_VID_BUF2_BASE_ADRS = buffer_base(r, t.InBuf[2], true);
    q->rv_VID_BUF3_BASE_ADRS = buffer_base(r, t.InBuf[3], true);
    q->rv_VLBW_BUF_OFFSET = buffer_base(r, t.OutBuf, true);
    // The loads above have just overwritten buffers 2 and 3, so the one-line offset is applied
    // again, now from the chroma bases. The doubled source pitch came along with the copy.
    if (e.split) {
      q->rv_VID_BUF2_BASE_ADRS = q->rv_VID_BUF0_BASE_ADRS + e.pitch;
      q->rv_VID_BUF3_BASE_ADRS = q->rv_VID_BUF1_BASE_ADRS + e.pitch;
    }
  }
  // In format 13 the twin runs through P1 alone; in other formats both planes are enabled.
  q->rfv_VLBW_DISABLE_P23 = e.format == 13;
  q->rfv_VLBW_DISABLE_P1 = 0;
  // UvHeightShift 1 turns height 240 into 120.
  q->rfv_VLBW_HEIGHT = static_cast<uint16_t>(p->rfv_VLBW_HEIGHT >> t.UvHeightShift);
  q->DestHeight = q->rfv_VLBW_HEIGHT;
  // The last line is inclusive, so it becomes a count before the shift: 479 gives 480, then 240,
  // then 239.
  q->rfv_OV0_SOURCE_Y_END = static_cast<uint16_t>(((p->rfv_OV0_SOURCE_Y_END + 1u) >> t.UvHeightShift) - 1);
  s->VLBTableWrite = (s->VLBTableWrite + 1) % VLB_INDEX_MODULO;
  return q;
}

// The extended units' SERA, motion, line-buffer and pulldown fields.
void extended_fields(const Emission& e, LOOP_BACK_OP* last) {
  // Only the last record of the pass gets these fields. With a chroma twin that is the twin, and
  // the luma record keeps zeros in them.
  DeintOpRecord* r = e.r;
  OvlhkiOverlayState* s = e.s;
  DeintPassTemplate& t = e.t;
  // One nonzero selector is enough to switch P23 off, whatever the plane selection decided
  // earlier.
  if (t.rfv_SRA_OP_SEL || t.rfv_PWLT_INPUT_SEL || t.rfv_PWLT_BYPASS_SEL) last->rfv_VLBW_DISABLE_P23 = 1;
  last->rfv_SRA_OP_SEL = t.rfv_SRA_OP_SEL;
  last->rfv_VLBW_CONFIDENCE_FOR_SAD_0 = t.rfv_VLBW_CONFIDENCE_FOR_SAD_0;
  last->rfv_VLBW_SR_CONF_THRESHOLD_FACT1 = t.rfv_VLBW_SR_CONF_THRESHOLD_FACT1;
  last->rfv_VLBW_SR_CONF_THRESHOLD_FACT2 = t.rfv_VLBW_SR_CONF_THRESHOLD_FACT2;
  last->rfv_VLBW_SR_ZERO_CONF = t.rfv_VLBW_SR_ZERO_CONF;
  last->rfv_SI_EDGE_OPTION = t.rfv_SI_EDGE_OPTION;
  last->rfv_SR_CONF_NEEDED_TO_SKIP_MED5 = t.rfv_SR_CONF_NEEDED_TO_SKIP_MED5;
  last->rfv_P1_MAX_LN_IN_PER_LN_OUT = t.rfv_P1_MAX_LN_IN_PER_LN_OUT;
  last->rfv_PWLT_BYPASS_SEL = t.rfv_PWLT_BYPASS_SEL;
  last->rfv_VLBW_EXTRA_EOL_DELAY = t.rfv_VLBW_EXTRA_EOL_DELAY;
  last->rfv_NEW_2FMOT_SLACK = t.rfv_NEW_2FMOT_SLACK;
  last->rfv_NEW_2FMOT_GAIN = t.rfv_NEW_2FMOT_GAIN;
  last->rfv_NEW_4FMOT_SLACK = t.rfv_NEW_4FMOT_SLACK;
  last->rfv_NEW_4FMOT_GAIN = t.rfv_NEW_4FMOT_GAIN;
  last->rfv_USE_AVE_OF_AB = t.rfv_USE_AVE_OF_AB;
  last->rfv_SR_SKIP_TOP_BOT_LINE = t.rfv_SR_SKIP_TOP_BOT_LINE;
  last->rfv_VLBW_GEN_INT_WHEN_FINISHED = t.rfv_VLBW_GEN_INT_WHEN_FINISHED;
  last->HardCodedSpacingX16 = t.HardCodedSpacingX16;
  last->rfv_OV_PD_CNTS_EN = t.rfv_OV_PD_CNTS_EN;
  last->rfv_V1_PD_ENABLE = t.rfv_V1_PD_ENABLE;
  last->rfv_V1_DEINT_BOTTOM_FLD = t.rfv_V1_DEINT_BOTTOM_FLD;
  last->rfv_V1_PD_UPDATE_Y_ACCUM_REGS_EN = t.rfv_V1_PD_UPDATE_Y_ACCUM_REGS_EN;
  last->rfv_V1_PD_UPDATE_UV_ACCUM_REGS_EN = t.rfv_V1_PD_UPDATE_UV_ACCUM_REGS_EN;
  last->rfv_V1_PD_Y_MHM_PASS_SEL = t.rfv_V1_PD_Y_MHM_PASS_SEL;
  last->rfv_V1_PD_UV_MHM_PASS_SEL = t.rfv_V1_PD_UV_MHM_PASS_SEL;
  last->OpSkew = t.OpSkew;
  // Refreshes the template's five line-buffer fields for this pass; the copies below would
  // otherwise carry the previous pass's split.
  AutoSetLBLineBuffer(r);
  last->rfv_LB_ADV_MODE_EN = t.rfv_LB_ADV_MODE_EN;
  last->rfv_P1_LB_LINE_LENGTH = t.rfv_P1_LB_LINE_LENGTH;
  last->rfv_P1_LB_WRAP_LENGTH = t.rfv_P1_LB_WRAP_LENGTH;
  last->rfv_P23_LB_LINE_LENGTH = t.rfv_P23_LB_LINE_LENGTH;
  last->rfv_P23_LB_WRAP_LENGTH = t.rfv_P23_LB_WRAP_LENGTH;
  last->PrevBufOffset = last->PPrevBufOffset = last->NextBufOffset = 0;
  last->bCurrBufTop = 0;
  last->bLastSeraPass = 0;
  last->LastPassOffset = last->LastPassOffset2 = 0;
  // Units without bit 11 keep 0 here from the cleared record.
  if (s->LoopbackFeatureMask & (1u << 11)) last->rfv_OV0_REQ_INTERVAL = t.rfv_OV0_REQ_INTERVAL;
}

}  // namespace

void CreateDeintOp(DeintOpRecord* record) {
  DeintOpRecord* r = record;
  OvlhkiOverlayState* s = r->State;
  DeintPassTemplate& t = r->Tmpl;
  // Counts attempts, not records: the number rises even when the pass is then refused.
  ++r->PassNo;
  if (r->Verbose) hki_printf(kTrace, "CreateDeintOp: PassNo %d\n", static_cast<int>(r->PassNo));
  // The missing ring is tested first, so such a unit returns without the assertion or the shutdown
  // that may_emit can raise.
  if (!s->VLB_Table || !may_emit(r)) return;  // a unit without a ring takes no pass

  LOOP_BACK_OP* p = &s->VLB_Table[s->VLBTableWrite % VLB_RING_SLOTS];
  // Slots are reused, and several steps write a field only under a condition, so they depend on
  // every other field being 0.
  std::memset(p, 0, sizeof *p);
  p->rfv_SURFACE_FORMAT = t.rfv_SURFACE_FORMAT;
  p->Name = t.Name;
  if (t.ExtraValid == 1) {
    p->ExtraValid = 1;
    for (uint32_t i = 0; i < 3; ++i) p->Extra[i] = t.Extra[i];
  }
  // The steps build on one another: woven_format settles width, plane and format, buffer_bases
  // sets the bases geometry adjusts for a split, and template_words overrides some of geometry's
  // results.
  Emission e{r, s, t, p};
  woven_format(e);
  buffer_bases(e);
  geometry(e);
  control_words(e);
  template_words(e);
  // Has to come before chroma_twin, whose room check must count this record and which would
  // otherwise overwrite its slot.
  s->VLBTableWrite = (s->VLBTableWrite + 1) % VLB_INDEX_MODULO;
  full_picture_pitch(e);
  LOOP_BACK_OP* last = chroma_twin(e);
  // The twin was refused, so the luma record stays in the ring without the extended fields.
  if (!last) return;
  if (!extended_unit(s)) return;
  extended_fields(e, last);
}
