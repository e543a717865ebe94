// The SERA3 deinterlacer of the chips with the SERA engine: the motion NR
// mode control and the pulldown detector's words, eligibility, the four
// history rings, the copy of each new field into the filtered or raw
// history, and the program: noise measurement, motion maps, the recursive
// noise-reduction blend, slope information with the pulldown window, slope
// filtering, max difference, slope interpolation or bob, the temporal mix,
// the chroma paths, the output choice and the output descriptor.
#include <cstring>

#include "hwaccess/hfw/pulldown/hfw_pulldown.h"
#include "hwaccess/hkd/dbg/hkd_dbg.h"
#include "hwaccess/hkd/ovl/deint/deint_history.h"
#include "platform/kernel/hostkernel.h"

namespace {
constexpr char kFile[] = "hkd/ovl/dintsera";
constexpr uint32_t kTrace = 0x2000;
constexpr uint32_t kAlways = 0x80002000;
constexpr uint32_t kSuppressed = 0xFFFF;

bool bit(uint32_t word, uint32_t n) { return (word >> n & 1u) != 0; }

#define VERBOSE(...)                                 \
  do {                                               \
    if (r->Verbose) hki_printf(kTrace, __VA_ARGS__); \
  } while (0)

const DeintBufInfo& entry(const DeintOpRecord* r, uint32_t b) { return r->BufInfo[b < DEINT_BUFFERS ? b : 0]; }
uint32_t Yb(const DeintOpRecord* r, uint32_t b) { return entry(r, b).YBase; }
uint32_t UVb(const DeintOpRecord* r, uint32_t b) { return entry(r, b).UVBase; }
uint32_t UV2b(const DeintOpRecord* r, uint32_t b) { return entry(r, b).UV2Base; }

// The pulldown detector's words around the mode control.
void exchange_pulldown_words(OvlhkiOverlayState* s) {
  const uint32_t high = s->PulldownState.high_motion;
  if (high != g_deint_module.HighMotion && Still_NR[STILL_TRACE]) hk_printk("%c", high == 1 ? 'm' : 's');
  g_deint_module.HighMotion = high;
  const uint32_t w = static_cast<uint32_t>(g_nm_sd.Tuning[49]);
  s->PulldownState.motion_threshold = (w * w) >> 3;
}

// The copy of the new field into its history (or raw history) slot; false
// when a planar capture would need one.
bool take_in_field(DeintOpRecord* r, OvlhkiOverlayState* s, uint32_t format, const DeintWorkingSet& ws, bool raw_y,
                   bool raw_uv) {
  DeintPassTemplate& t = r->Tmpl;
  const DeintOverlayWords& in = s->DeintWords;
  const bool bottom = r->FieldType == 2;
  const uint32_t ytgt = raw_y ? ws.RawY[0] : ws.Y[0];
  const uint32_t uvtgt = raw_uv ? ws.RawUV[0] : ws.UV[0];
  if (r->InPlace) {
    r->BufInfo[ytgt < DEINT_BUFFERS ? ytgt : 0].YBase = in.InLumaBase;
    r->BufInfo[uvtgt < DEINT_BUFFERS ? uvtgt : 0].UVBase = in.InChromaBase;
    return true;
  }
  if (r->PlanarCapture) {
    hki_assert(HKD_PRINT_ASSERT, kFile, __LINE__,
               "Sera3Deinterlace: Copy passes are not supported with Planar Capture. VC pitch must match SERA pitch "
               "(768).");
    return false;
  }
  // The luma, as the three-field pass copies it; format 16 is read as 13.
  DeintCopyTemplate(r, in, format == 16 ? 13 : format, false);
  t.OutBuf = Yb(r, ytgt);
  t.VlbwSpacingX16 = static_cast<uint16_t>(in.CopySpacing);
  VERBOSE("Copy %d, HistoryOrder[%d]\n", static_cast<int>(t.PlaneSelect), static_cast<int>(r->HistoryIndex));
  CreateDeintOp(r);

  const uint16_t height = t.rfv_VLBW_HEIGHT;
  const uint8_t skip = t.rfv_OV0_SKIP_LINES;
  const uint16_t y0 = t.rfv_OV0_SOURCE_Y_START, y1 = t.rfv_OV0_SOURCE_Y_END;
  t.rfv_VLBW_HEIGHT = static_cast<uint16_t>(height >> r->UVShift);
  if (format == 11 || format == 12) {
    t.PlaneSelect = 3;
    t.rfv_OV0_V_INC = 4096;
    if (bit(r->DeintFlags, 16)) {
      t.OutBuf = UVb(r, uvtgt);
      CreateDeintOp(r);
    } else {
      // Every other chroma line: the field's first line into the chroma
      // area, the line below into the second chroma area.
      t.rfv_OV0_SKIP_LINES = 1;
      t.Name = 0x75435065;
      t.OutBuf = UVb(r, uvtgt);
      CreateDeintOp(r);
      t.Name = 0x7543506F;
      t.rfv_OV0_SOURCE_Y_START = static_cast<uint16_t>(y0 + 1);
      t.rfv_OV0_SOURCE_Y_END = static_cast<uint16_t>(y1 + 1);
      t.OutBuf = UV2b(r, uvtgt);
      CreateDeintOp(r);
      r->SlotChromaSeparate[r->UVHistoryIndex % DEINT_HISTORY_SLOTS] = bottom ? 1 : 0;
    }
  } else {
    t.PlaneSelect = 3;
    t.rfv_OV0_V_INC <<= r->UVShift;
    t.Name = 0x20754350;
    t.OutBuf = UVb(r, uvtgt);
    CreateDeintOp(r);
  }
  t.rfv_VLBW_HEIGHT = height;
  t.rfv_OV0_SKIP_LINES = skip;
  t.rfv_OV0_SOURCE_Y_START = y0;
  t.rfv_OV0_SOURCE_Y_END = y1;
  return true;
}

// The max-difference, slope-filter and slope-interpolation passes' common start.
void sera_pass(DeintOpRecord* r, uint32_t name, uint8_t op) {
  DeintPassTemplate& t = r->Tmpl;
  ResetRegToDefault(r);
  t.Name = name;
  t.rfv_SRA_OP_SEL = op;
  t.Weave = 0;
  t.WeaveSplit = 0;
}

// One call's overlay, its deinterlacer and the figures its steps hand on.
struct Sera3Call {
  tag_HKD_DEVICE_INFO* info;
  OvlhkiOverlayState* s;
  DeintOpRecord* r;
  DeintPassTemplate& t;
  uint32_t chip, options;
  DeintWorkingSet ws{};
  uint32_t start_write = 0, format = 0;
  // What brings the new field in.
  bool restart = false, reset_due = false, nr = false, bypass = false, take_in = true;
  uint32_t p0 = 0;
  bool raw_y = false, raw_uv = false, second_uv = false;
  // The fields' parity and the motion maps.
  uint32_t curr_bot = 0, next_bot = 0, m = 0, pitch = 0, method = 0;
  uint32_t UVn = 0, UVc = 0, UVp2 = 0, UVp4 = 0, sera_map = 0, nr_map = 0;
  bool update = false;
  // The fields deinterlaced from and the program's buffers.
  uint32_t next = 0, curr = 0, prev = 0, prm2 = 0;
  uint32_t slope = 0, filtered = 0, spatial_buf = 0, spatial = 0, M = 0, maxdiff = 0;
  uint32_t output = 0, bv = kSuppressed, chroma_out = 0, chroma_bob = kSuppressed;
  // The output's top and bottom halves.
  uint32_t top = 0, bottom = 0;
};

bool valid(const Sera3Call& c, uint32_t k) { return DeintSlotValid(c.r, k); }

// 1. - 4. The start, the motion NR mode control, the global motion, the
// scene change, the planar capture and the decoder's status.
void start_call(Sera3Call& c) {
  DeintOpRecord* r = c.r;
  OvlhkiOverlayState* s = c.s;
  c.start_write = DeintStartCall(r, s);
  exchange_pulldown_words(s);
  MotionNrModeControl(c.info, r);
  if (r->GlobalMotionAdaptive) GlobalMotionAdaptiveDEISettings(c.info, r, s);
  DeintScdTuning(r, &r->SeraScdHold);
  c.format = DeintSourceFormat(s);
  r->PlanarCapture = (c.format == 13 || c.format == 16) && s->DeintWords.InPlanarCapture;
  DeintDecoderStatusTrace(c.info, r);
}

// 6. Eligibility, the field layout and the history's buffers; false (the
// deinterlacer made inactive) when this call cannot deinterlace.
bool eligible(Sera3Call& c) {
  DeintOpRecord* r = c.r;
  OvlhkiOverlayState* s = c.s;
  const uint32_t chip = c.chip, format = c.format;
  bool disabled = false;
  c.restart = DeintEligibilityStart(r, s->DeintWords, DEINT_KIND_SERA3);
  if (DeintUnsupportedFormat(format, true, r->Verbose != 0, "Sera3Deinterlace")) disabled = true;
  if (chip == 0x114865) r->SeraRevision = 1;
  r->OutFormat = 13;
  if (format == 11 || format == 12) {
    r->Is422 = bit(r->DeintFlags, 16) ? 0 : 1;
    r->UVShift = bit(r->DeintFlags, 16) ? 0 : 1;
  } else {
    r->Is422 = 0;
    r->UVShift = r->PlanarCapture ? 0 : 1;
  }
  if (DeintOutsideCapabilities(r, r->Verbose != 0, "Sera3Deinterlace")) disabled = true;
  if (r->FieldType == 3) {
    VERBOSE("Sera3Deinterlace: Source is already progressive.\n");
    disabled = true;
  }
  disabled = DeintChipOrOverlayUnsupported(r, s, chip, disabled, "Sera3Deinterlace");
  if (!bit(s->LoopbackFeatureMask, 3)) {
    VERBOSE("Sera3Deinterlace: SERA3 Deinterlacing is disabled.\n");
    disabled = true;
  }
  if (DeintForcedOff(c.options, r->Verbose != 0, "Sera3Deinterlace")) disabled = true;
  if (format == 16 && s->DeintWords.InPitch != 768) {
    VERBOSE("Sera3Deinterlace: Fmt 16 and pitch not 768!\n");
    disabled = true;
  }
  if (DeintFieldGeometry(r, r->MaxHeight / 2, "Sera3Deinterlace")) c.restart = true;
  DeintNewLayoutKind(r, c.restart);
  // A planar field of the history's pitch is used where it was captured.
  r->InPlace = format == 16 && s->DeintWords.InPitch == r->DPitch && !r->SrcIsFrame && !bit(r->DeintFlags, 2);
  if (!disabled && DeintBufLayout(r, c.info, DEINT_KIND_SERA3) != 0) disabled = true;
  for (uint32_t p = 0; p < 2; ++p) r->NrMotionMap[p] = bit(r->DeintFlags, 11) ? r->ExtraMap[2 + p] : r->MotionMap[p];
  return DeintEligibilityEnd(r, s, disabled, "Sera3Deinterlace");
}

// 7. Activation: a new start restarts the rings and resets the history.
void activate(Sera3Call& c) {
  DeintOpRecord* r = c.r;
  if (DeintActivate(r, r->Verbose != 0, "Sera3Deinterlace")) c.restart = true;
  if (c.restart) {
    DeintRingsRestart(r);
    c.reset_due = true;
  }
  if (!r->Primed) c.reset_due = true;
}

// Whether the new field is taken in, or the history paused.
void choose_intake(Sera3Call& c) {
  DeintOpRecord* r = c.r;
  c.nr = bit(r->DeintFlags, 11);
  c.p0 = static_cast<uint32_t>(r->NrParam[0]);
  c.bypass = bit(c.p0, 0);
  if (!c.reset_due && (bit(c.options, 0) || (c.nr && (bit(c.p0, 8) || r->NrParam[14] != 0)))) {
    if (r->Verbose) hki_printf(0x40002000, "Deint3F: Pausing.");
    c.take_in = false;
  }
}

// 9. - 11. The new field into the rings and its history; false (the
// deinterlacer made inactive where the copy failed) when it cannot be.
bool take_in_new_field(Sera3Call& c) {
  DeintOpRecord* r = c.r;
  DeintWorkingSet& ws = c.ws;
  DeintPrime(r, r->Verbose != 0, "Sera3Deinterlace");
  r->CadenceCounter = (r->CadenceCounter + 1) % 5;
  r->CadencePhase = (r->CadenceOffset + r->CadenceCounter) % 5;
  const bool odd = (r->HistoryIndex & 1) != 0;
  if ((r->FieldType == 1 && odd) || (r->FieldType == 2 && !odd)) {
    if (!DeintAdvanceRings(r, "Sera3Deinterlace")) return false;
  } else if (!c.reset_due) {
    hki_printf(kAlways, "Sera3Deinterlace: Warning: Input-to-buffer resynchronization.\n");
  }
  DeintIntoNewSlots(r, c.reset_due, r->Verbose != 0, "Sera3Deinterlace", &ws);
  const bool raw_y = c.nr && !c.bypass && r->RawYEnable, raw_uv = c.nr && !c.bypass && r->RawUVEnable;
  const bool copied = take_in_field(r, c.s, c.format, ws, raw_y, raw_uv);
  return DeintIntakeDone(r, c.s, copied, c.start_write, c.nr && c.bypass, ws);
}

// 12. The decoder's release, the working set and the template's program.
void release_and_program(Sera3Call& c) {
  DeintOpRecord* r = c.r;
  DeintReleaseAndProgram(r, &c.ws);
  c.raw_y = c.nr && !c.bypass && r->RawYEnable;
  c.raw_uv = c.nr && !c.bypass && r->RawUVEnable;
  c.second_uv = c.format != 13 && c.format != 16 && !bit(r->DeintFlags, 16);
}

// The raw field brought into the filtered history where no blend runs.
void raw_to_filtered(const Sera3Call& c) { DeintRawToFiltered(c.r, c.ws, c.raw_y, c.raw_uv, c.second_uv); }

// 13. The history's trace, the fields' parity and the motion maps' choice.
void history_and_parity(Sera3Call& c) {
  DeintOpRecord* r = c.r;
  const DeintWorkingSet& ws = c.ws;
  DeintTraceBuffers(r, r->Verbose != 0, &g_deint_module.SeraTraceCalls);
  DeintTraceHistory(r, ws);
  hki_printf(kTrace, "HistoryUV_   %d    %d    %d          %d\n", r->HistoryUV_[ws.UVSlot[0]],
             r->HistoryUV_[ws.UVSlot[1]], r->HistoryUV_[ws.UVSlot[2]], r->HistoryUV_[ws.UVSlot[4]]);
  hki_printf(kTrace, "UVBuf        %d    %d    %d          %d\n", static_cast<int>(ws.UV[0]),
             static_cast<int>(ws.UV[1]), static_cast<int>(ws.UV[2]), static_cast<int>(ws.UV[4]));
  const uint32_t curr_type = r->HistoryType[ws.Slot[1]], next_type = r->HistoryType[ws.Slot[0]];
  c.curr_bot = curr_type != 1;
  c.next_bot = next_type != 1;
  c.m = curr_type == 1;
  r->NextType = static_cast<uint8_t>(next_type);
  r->CurrType = static_cast<uint8_t>(curr_type);
  r->MissingLinesBottom = c.m;
  VERBOSE("Sera3Deinterlace: CurrImageIsBot(%d) NextImageIsBot(%d) MissingImageIsBot(%d)\n",
          static_cast<int>(c.curr_bot), static_cast<int>(c.next_bot), static_cast<int>(c.m));

  c.pitch = r->DPitch;
  c.method = c.s->DeintWords.DeintMethod;
  c.UVn = ws.UV[0];
  c.UVc = ws.UV[1];
  c.UVp2 = ws.UV[2];
  c.UVp4 = ws.UV[4];
  c.sera_map = r->MotionMap[c.m];
  c.nr_map = c.sera_map;
}

// 1. The noise measurement, every so many calls.
void noise_measurement(const Sera3Call& c) {
  DeintOpRecord* r = c.r;
  const uint32_t* Y = c.ws.Y;
  if (c.nr && valid(c, 3)) {
    const int32_t period = r->NrParam[64];
    if (period <= 0 || (++g_deint_module.SeraNmCalls % static_cast<uint32_t>(period)) == 0) {
      const uint32_t address = r->NrParam[63] ? Yb(r, Y[3]) : Yb(r, c.raw_y ? c.ws.RawY[3] : Y[3]);
      DeintScheduleNoiseJob(c.info, r, address, 0, r->FieldLines, 0);
    }
  }
}

// A motion map's inputs: the newest field and the two and four before it,
// raw where the raw history is kept (the older ones filtered if asked).
void map_inputs(const Sera3Call& c, bool filtered, uint32_t* n, uint32_t* p2, uint32_t* p4) {
  *n = c.ws.Y[0];
  *p2 = c.ws.Y[2];
  *p4 = c.ws.Y[4];
  if (c.raw_y) {
    *n = c.ws.RawY[0];
    if (!filtered) {
      *p2 = c.ws.RawY[2];
      *p4 = c.ws.RawY[4];
    }
  }
}

// 2. The motion maps.
void motion_maps(Sera3Call& c) {
  DeintOpRecord* r = c.r;
  DeintPassTemplate& t = c.t;
  c.update = c.take_in && valid(c, 2);
  uint32_t n, p2, p4;
  if (bit(c.p0, 11)) {
    c.nr_map = r->NrMotionMap[c.m];
    if (c.update) {
      map_inputs(c, bit(c.p0, 12), &n, &p2, &p4);
      t.HardCodedSpacingX16 = 137;
      DeintOpFwUpdateNrMotionMap(c.info, r, c.nr_map, n, p2, static_cast<int32_t>(p4));
      if (c.nr) {
        map_inputs(c, bit(c.p0, 9), &n, &p2, &p4);
        t.HardCodedSpacingX16 = 137;
        DeintOpFwUpdateMotionMap(r, c.sera_map, n, p2, p4, 0);
      }
    }
  } else if (c.update) {
    map_inputs(c, bit(c.p0, 9), &n, &p2, &p4);
    t.HardCodedSpacingX16 = 137;
    DeintOpFwUpdateMotionMap(r, c.sera_map, n, p2, p4, 0);
  }
}

// 3. The recursive noise reduction.
void noise_reduction(const Sera3Call& c) {
  DeintOpRecord* r = c.r;
  DeintPassTemplate& t = c.t;
  const DeintWorkingSet& ws = c.ws;
  const uint32_t* Y = ws.Y;
  const uint32_t chip = c.chip, UVn = c.UVn, UVc = c.UVc, UVp2 = c.UVp2;
  if (!c.nr || c.bypass) return;
  if (valid(c, 2)) {
    const int32_t* q = r->NrParam;
    const bool map_compare = bit(c.p0, 6) || q[3] != 0;
    t.HardCodedSpacingX16 = 100;
    DeintOpFwNrDiffBlend(c.info, r, t.PlaneSelect, Y[0], q[8], q[4], q[5], q[6], q[7], q[9],
                         map_compare ? c.nr_map : Y[2], c.raw_y ? ws.RawY[0] : Y[0], chip == 0x34884 ? Y[1] : Y[2],
                         c.raw_y ? ws.RawY[2] : Y[2], map_compare ? 1 : 0, 0, 0);
    if (t.PlaneSelect == 2) {
      const uint32_t newest = c.raw_uv ? ws.RawUV[0] : UVn;
      if (bit(static_cast<uint32_t>(q[13]), 2))
        DeintOpFwNrDiffBlend(c.info, r, 3, UVn, q[67], q[65], q[66], q[10], q[11], q[12], newest, newest, newest,
                             newest, 0, c.second_uv ? 1 : 0, 0);
      else
        DeintOpFwNrDiffBlend(c.info, r, 3, UVn, q[67], q[65], q[66], q[10], q[11], q[12], UVp2, newest,
                             chip == 0x34884 ? UVc : UVp2, c.raw_uv ? ws.RawUV[2] : UVp2, 0, c.second_uv ? 1 : 0, 0);
    }
  } else if (c.take_in) {
    raw_to_filtered(c);
  }
}

// 4. The slope information and the pulldown window.
void slope_information(Sera3Call& c) {
  DeintOpRecord* r = c.r;
  const DeintWorkingSet& ws = c.ws;
  const uint32_t* Y = ws.Y;
  const bool raw_slopes = c.raw_y && !bit(c.p0, 10);
  c.t.HardCodedSpacingX16 = 123;
  const uint32_t slope_buf = DeintBufAlloc(r, 1);
  c.slope = raw_slopes ? DeintOpFwGenSlopeInfo(r, slope_buf, ws.RawY[1], ws.RawY[2], ws.RawY[0])
                       : DeintOpFwGenSlopeInfo(r, slope_buf, Y[1], Y[2], Y[0]);
  const HFW_PD_WINDOW window = {0, c.s->DeintWords.SourceHeight <= 240 ? 478u : 574u, 714, 0};
  if (SetPulldownWindow(c.info, 1, &window) != 0) hki_printf(0x80000001, "LbPdDetct: ERROR in SetPulldownWindow\n");
}

// 5. The fields deinterlaced from: raw ones where asked.
void deinterlaced_fields(Sera3Call& c) {
  DeintWorkingSet& ws = c.ws;
  uint32_t* Y = ws.Y;
  const uint32_t q13 = static_cast<uint32_t>(c.r->NrParam[13]);
  if (c.raw_y && (bit(c.p0, 7) || bit(q13, 0) || bit(q13, 1)))
    for (uint32_t k = 0; k < 10; ++k) Y[k] = ws.RawY[k < 4 ? k : 4];
  if (c.raw_uv && (bit(c.p0, 7) || bit(q13, 0) || bit(q13, 2))) {
    c.UVn = ws.RawUV[0];
    c.UVc = ws.RawUV[1];
    c.UVp2 = ws.RawUV[2];
    c.UVp4 = ws.RawUV[4];
  }
  c.next = Y[0];
  c.curr = Y[1];
  c.prev = Y[2];
  c.prm2 = Y[4];
}

// 6. The slope filter, its passes in place.
void slope_filter(Sera3Call& c) {
  DeintOpRecord* r = c.r;
  DeintPassTemplate& t = c.t;
  c.filtered = c.slope;
  if (c.method == 3) return;
  for (uint32_t i = 0; i < c.s->DeintWords.SlopeFilterPasses; ++i) {
    if (c.options & ((1u << 16) | (1u << 17) | (1u << 20))) {
      c.filtered = kSuppressed;
      continue;
    }
    VERBOSE("DeintOpFwFiltSlopeInfo: out:%d, in:%d\n", static_cast<int>(c.filtered), static_cast<int>(c.filtered));
    t.HardCodedSpacingX16 = 100;
    sera_pass(r, 0x46536C49, 2);
    t.InBuf[0] = Yb(r, c.filtered);
    t.OutBuf = Yb(r, c.filtered);
    t.rfv_OV0_V_INC = 4096;
    t.rfv_OV0_P1_V_ACCUM_INIT = 96;
    t.rfv_SR_CONF_NEEDED_TO_SKIP_MED5 = static_cast<uint8_t>(c.s->DeintWords.ConfNeededToSkipMed5);
    CreateDeintOp(r);
  }
}

// 7. This call's spatial output buffer.
void spatial_output_buffer(Sera3Call& c) {
  DeintOpRecord* r = c.r;
  r->SpatialSelect ^= 1;
  c.spatial_buf = r->ExtraMap[r->SpatialSelect & 1];
  c.spatial = c.spatial_buf;
}

// 8. The max difference.
void max_difference(Sera3Call& c) {
  DeintOpRecord* r = c.r;
  DeintPassTemplate& t = c.t;
  const uint32_t m = c.m, pitch = c.pitch;
  c.M = c.curr == c.next ? c.sera_map : r->MotionMap[1 - m];
  c.maxdiff = c.spatial;
  if (!valid(c, 3)) return;
  if (c.options & (0xFu << 16)) {
    c.maxdiff = kSuppressed;
    return;
  }
  t.HardCodedSpacingX16 = 123;
  sera_pass(r, 0x20204D44, 3);
  t.rfv_VLBW_DEINT_RES_OP3 = 1;
  t.rfv_P1_MAX_LN_IN_PER_LN_OUT = 3;
  t.rfv_VC_WEAVE_FOUR_FIELDS = 1;
  t.rfv_OV0_V_INC = 0x4000;
  t.rfv_OV0_P1_V_ACCUM_INIT = 128;
  const uint32_t mode = c.s->DeintWords.TuningMode;
  t.FourTapCoef = static_cast<uint32_t>(r->Sera[mode == 0   ? serap::MAXDIFF_TAPS[0]
                                                : mode == 1 ? serap::MAXDIFF_TAPS[1]
                                                            : serap::MAXDIFF_TAPS[2]]) &
                  0xFF;
  t.InBuf[0] = Yb(r, c.M);
  t.InBuf[1] = m ? Yb(r, c.M) + pitch : Yb(r, c.M);
  t.InBuf[2] = Yb(r, c.sera_map);
  t.InBuf[3] = Yb(r, c.filtered);
  t.rfv_SR_SKIP_TOP_BOT_LINE = m ? 1 : 2;
  c.maxdiff = DeintBufAlloc(r, 1);
  t.OutBuf = Yb(r, c.maxdiff);
  CreateDeintOp(r);
}

// 9. The spatial interpolation: a bob, or the slope interpolation.
void spatial_interpolation(Sera3Call& c) {
  DeintOpRecord* r = c.r;
  DeintPassTemplate& t = c.t;
  const uint32_t m = c.m, pitch = c.pitch;
  if (c.method == 1 || c.method == 5) {
    t.HardCodedSpacingX16 = 0;
    DeintOpFwBob(c.info, r, c.spatial, c.curr, c.curr_bot, 0);
    return;
  }
  if (c.filtered != kSuppressed) DeintBufFree(r, c.filtered);
  if (c.options & ((1u << 16) | (1u << 17) | (1u << 18) | (1u << 20))) {
    c.spatial = kSuppressed;
    return;
  }
  t.HardCodedSpacingX16 = 100;
  sera_pass(r, 0x20205349, 4);
  t.rfv_P1_MAX_LN_IN_PER_LN_OUT = 2;
  t.rfv_VLBW_DEINT_RES_OP3 = 1;
  t.rfv_SI_EDGE_OPTION = static_cast<uint8_t>(c.s->DeintWords.SiEdgeOption);
  t.rfv_VC_WEAVE_FOUR_FIELDS = 1;
  t.rfv_OV0_V_INC = 0x4000;
  t.rfv_OV0_P1_V_ACCUM_INIT = 128;
  const uint32_t yc = Yb(r, c.curr);
  t.InBuf[0] = yc;
  t.InBuf[1] = m ? yc + pitch : yc;
  t.InBuf[2] = m ? yc + 2 * pitch : yc + pitch;
  t.InBuf[3] = Yb(r, c.filtered);
  t.rfv_SR_SKIP_TOP_BOT_LINE = m ? 1 : 2;
  t.OutBuf = Yb(r, c.spatial);
  CreateDeintOp(r);
}

// 10. The temporal mix.
void temporal_mix(Sera3Call& c) {
  DeintOpRecord* r = c.r;
  DeintPassTemplate& t = c.t;
  c.output = c.spatial;
  c.bv = kSuppressed;
  if ((c.method == 0 || c.method == 5) && valid(c, 3)) {
    t.HardCodedSpacingX16 = 137;
    c.bv = DeintOpFwBV(r, DeintBufAlloc(r, 1), c.next, c.prev, c.prm2, c.spatial, 0);
    if (c.bv != kSuppressed) DeintBufFree(r, c.bv);
    if (c.maxdiff != kSuppressed && c.maxdiff != c.spatial) DeintBufFree(r, c.maxdiff);
    t.HardCodedSpacingX16 = 114;
    c.output = DeintOpFwMF(r, c.spatial_buf, -1, c.bv, c.maxdiff, c.spatial, 0);
  }
}

// 11. The chroma of its own plane: its motion map, bob and temporal mix;
// false (the deinterlacer made inactive) where the chip has no chroma mix.
bool separate_chroma(Sera3Call& c) {
  DeintOpRecord* r = c.r;
  DeintPassTemplate& t = c.t;
  const uint16_t height = t.rfv_VLBW_HEIGHT, lines = t.SrcLines;
  t.rfv_VLBW_HEIGHT = static_cast<uint16_t>(height >> t.UvHeightShift);
  t.SrcLines = static_cast<uint16_t>(lines >> t.UvHeightShift);
  if (c.update) {
    t.HardCodedSpacingX16 = 137;
    DeintOpFwUpdateMotionMap(r, c.sera_map, c.UVn, c.UVp2, c.UVp4, 1);
  }
  t.HardCodedSpacingX16 = 0;
  const uint32_t cspatial = DeintOpFwBob(c.info, r, c.spatial_buf, c.UVc, c.curr_bot, 1);
  c.chroma_out = cspatial;
  if (valid(c, 3)) {
    if (c.chip == 0x14873) {
      hki_assert(HKD_PRINT_ASSERT, kFile, __LINE__,
                 "Sera3Deinterlace: M434 A11 does not support UV MFD: MaxDiff fSI buffer needs to be filled with "
                 "constant value.");
      r->Active = 0;
      c.s->VLBTableWrite = c.start_write;
      return false;
    }
    t.HardCodedSpacingX16 = 123;
    const uint32_t cmd = DeintOpFwMD(c.info, r, DeintBufAlloc(r, 1), c.M, c.sera_map, -1, 1);
    t.HardCodedSpacingX16 = 137;
    const uint32_t cbv = DeintOpFwBV(r, DeintBufAlloc(r, 1), c.UVn, c.UVp2, c.UVp4, cspatial, 1);
    if (c.method == 0 || c.method == 5) {
      t.HardCodedSpacingX16 = 114;
      c.chroma_out = DeintOpFwMF(r, c.spatial_buf, -1, cbv, cmd, cspatial, 1);
    }
    if (cmd != kSuppressed) DeintBufFree(r, cmd);
    if (cbv != kSuppressed) DeintBufFree(r, cbv);
  }
  t.rfv_VLBW_HEIGHT = height;
  t.SrcLines = lines;
  return true;
}

// 11. The planar chroma's bob, and the fill colour into the second chroma
// area of the current chroma.
void planar_chroma_bob(Sera3Call& c) {
  DeintOpRecord* r = c.r;
  DeintPassTemplate& t = c.t;
  c.chroma_bob = DeintBufAlloc(r, 1);
  VERBOSE("Bob %d\n", static_cast<int>(c.chroma_bob));
  ResetRegToDefault(r);
  t.Name = 0x75426F62;
  t.PlaneSelect = 3;
  t.ExplicitWindow = 1;
  t.rfv_OV0_SOURCE_X_START = 0;
  t.rfv_OV0_SOURCE_X_END = static_cast<uint16_t>(r->FieldLinePixels - 1);
  t.rfv_OV0_SOURCE_Y_START = 0;
  t.rfv_OV0_SOURCE_Y_END = static_cast<uint16_t>((r->FieldLines >> r->UVShift) - 1);
  t.SRC_PITCH_IN_BYTES = static_cast<uint16_t>(r->DPitch);
  t.InBuf[0] = t.InBuf[1] = UVb(r, c.UVc);  // the chroma plane, whichever input the engine reads it from
  t.rfv_OV0_V_INC = 4096u << r->UVShift;
  t.rfv_OV0_P1_V_ACCUM_INIT = 64;
  t.rfv_OV0_P23_V_ACCUM_INIT = c.curr_bot ? 48 : 80;
  t.OutBuf = Yb(r, c.chroma_bob);
  CreateDeintOp(r);
  ResetRegToDefault(r);
  t.rfv_OVx_DEBUG[0] = 0x80000000u;
  t.rfv_PWLT_ZONE1_START = static_cast<uint8_t>(r->FillColour[0]);
  t.rfv_PWLT_ZONE2_START = static_cast<uint8_t>(r->FillColour[1]);
  t.rfv_PWLT_ZONE3_START = static_cast<uint8_t>(r->FillColour[2]);
  t.OutBuf = UV2b(r, c.UVc);
  CreateDeintOp(r);
  t.PlaneSelect = 2;
  t.ExplicitWindow = 0;
  c.chroma_out = c.chroma_bob;
}

// 11. The chroma paths; false when the chroma cannot be deinterlaced.
bool chroma_paths(Sera3Call& c) {
  c.chroma_out = c.UVc;
  c.chroma_bob = kSuppressed;
  if (bit(c.r->DeintFlags, 16)) return separate_chroma(c);
  if (c.format == 13) planar_chroma_bob(c);
  return true;
}

// The output choice: the missing and present halves, by the method, the
// debug view and the options, and the buffers no longer needed freed.
void output_choice(Sera3Call& c) {
  DeintOpRecord* r = c.r;
  const uint32_t options = c.options, m = c.m;
  uint32_t missing = c.output, present = c.curr;
  if (c.method == 2) {
    missing = c.next;
  } else if (c.method != 1 && c.method != 3 && c.method != 4) {
    const uint32_t view = c.s->DeintWords.DebugView;
    if (view == 2) {
      missing = r->MotionMap[m];
      present = r->MotionMap[1 - m];
    } else if (view == 4) {
      missing = c.curr;
    } else if (const uint32_t h = c.s->DeintWords.DebugBufferSelect; h != 0) {
      if (h <= r->NumBuffers) {
        missing = present = h - 1;
      } else {
        const uint32_t k = h - r->NumBuffers;
        if (k >= 2 && k <= 9) {
          present = c.ws.Y[k];
        } else if (k == 10) {
          present = missing;
        } else if (k == 11) {
          missing = present;
        } else if (k != 1) {
          present = c.next;
        }
      }
    }
  }
  if (bit(options, 17)) {
    missing = c.slope;
  } else if (bit(options, 18)) {
    missing = c.filtered;
  } else if (bit(options, 19)) {
    missing = c.spatial;
  } else if (bit(options, 16)) {
    missing = c.next;
  } else if (bit(options, 21)) {
    missing = c.maxdiff;
  } else if (bit(options, 22)) {
    missing = c.bv;
  }
  if (c.chroma_bob != kSuppressed) DeintBufFree(r, c.chroma_bob);
  if (c.slope != kSuppressed) DeintBufFree(r, c.slope);
  c.top = m ? present : missing;
  c.bottom = m ? missing : present;
}

// The output descriptor: the halves, the chroma pair by the halves' parity,
// the neighbouring fields and the layout.
void output_descriptor(const Sera3Call& c, DeintOutputDescriptor* out) {
  DeintOpRecord* r = c.r;
  const uint32_t m = c.m, format = c.format, UVc = c.UVc;
  uint32_t uv_missing, uv_present;
  uint32_t layout = r->Is422;
  if (c.method == 2 && (format == 16 || format == 13 || bit(r->DeintFlags, 16))) {
    uv_missing = UVb(r, c.UVn);
    uv_present = UVb(r, UVc);
  } else if (bit(r->DeintFlags, 16)) {
    uv_missing = UVb(r, c.chroma_out);
    uv_present = UVb(r, UVc);
  } else if (format == 16) {
    uv_missing = uv_present = UVb(r, UVc);
    if (c.curr_bot) layout = 2;
  } else if (format == 13) {
    uv_missing = Yb(r, c.chroma_out);
    uv_present = UVb(r, UVc);
  } else {
    // 4:2:2 input: the current chroma's two areas.
    uv_missing = m ? UV2b(r, UVc) : UVb(r, UVc);
    uv_present = m ? UVb(r, UVc) : UV2b(r, UVc);
  }
  std::memset(out, 0, sizeof *out);
  r->DeintOutputFieldPitch = r->DPitch;
  out->TopFirst = 1;
  out->YBase[0] = out->YBase2[0] = Yb(r, c.top);
  out->YBase[1] = out->YBase2[1] = Yb(r, c.bottom);
  out->UVBase[0] = out->UVBase2[0] = m ? uv_present : uv_missing;
  out->UVBase[1] = out->UVBase2[1] = m ? uv_missing : uv_present;
  out->PrevY = Yb(r, c.prev);
  out->Prm1Y = Yb(r, c.ws.Y[3]);
  out->NextY = Yb(r, c.next);
  out->NextIsBot = c.next_bot;
  hki_printf(kTrace, "DOutFrame %08x %08x %08x %08x\n", static_cast<unsigned>(out->YBase[0]),
             static_cast<unsigned>(out->YBase[1]), static_cast<unsigned>(out->UVBase[0]),
             static_cast<unsigned>(out->UVBase[1]));
  DeintDescriptorTail(r, out);
  out->ChromaLayout = r->SlotChromaSeparate[r->UVHistoryIndex % DEINT_HISTORY_SLOTS] ? 2 : layout;
}

}  // namespace

uint32_t Sera3Deinterlace(tag_HKD_DEVICE_INFO* info, OvlhkiOverlayState* s, DeintOutputDescriptor* out) {
  DeintOpRecord* r = &s->Deint;
  Sera3Call c{info, s, r, r->Tmpl, info->chip_id, static_cast<uint32_t>(r->Sera[4])};
  start_call(c);
  // 5. A repeated picture shows the last output again.
  if (s->DeintWords.RepeatOutput && r->Active) {
    if (r->FieldType == 3) return 0;
    VERBOSE("Sera3Deinterlace: Repeat output picture.");
    if (out) *out = g_deint_module.SeraLast;
    return 1;
  }
  if (!eligible(c)) return 0;
  activate(c);
  if (r->Primed && !out) return 1;
  choose_intake(c);
  // 8. The template.
  DeintPrepareTemplate(r);
  c.t.rfv_V1_PD_ENABLE = 0;
  if (c.take_in && !take_in_new_field(c)) return 0;
  release_and_program(c);
  // 14. Without a descriptor the filtered history keeps up.
  if (!out) {
    if (c.take_in && c.nr && !c.bypass) raw_to_filtered(c);
    return DeintFinishCall(r, "Sera3Deinterlace: Insufficient memory.", c.start_write) ? 1 : 0;
  }
  // 13. The program.
  history_and_parity(c);
  noise_measurement(c);
  motion_maps(c);
  noise_reduction(c);
  slope_information(c);
  deinterlaced_fields(c);
  slope_filter(c);
  spatial_output_buffer(c);
  max_difference(c);
  spatial_interpolation(c);
  temporal_mix(c);
  if (!chroma_paths(c)) return 0;
  output_choice(c);
  output_descriptor(c, out);
  // 15. Statistics.
  if (!DeintFinishCall(r, "Sera3Deinterlace: Insufficient memory.", c.start_write)) return 0;
  g_deint_module.SeraLast = *out;
  return 1;
}
