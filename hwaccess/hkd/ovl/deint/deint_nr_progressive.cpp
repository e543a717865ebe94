// The recursive noise reducer of progressive sources: eligibility, the four
// history rings advancing by frames, the copy of each frame into the
// filtered or raw history, the noise measurement, the motion map, the blend
// of the new frame with the previous filtered one, and the output
// descriptor, which shows the filtered previous frame (one frame late).
#include <cstring>

#include "hwaccess/hkd/dbg/hkd_dbg.h"
#include "hwaccess/hkd/ovl/deint/deint_history.h"

namespace {
constexpr uint32_t kTrace = 0x2000;

bool bit(uint32_t word, uint32_t n) { return (word >> n & 1u) != 0; }

#define VERBOSE(...)                                      \
  do {                                                    \
    if (r->Verbose == 1) hki_printf(kTrace, __VA_ARGS__); \
  } while (0)

DeintBufInfo& entry(DeintOpRecord* r, uint32_t b) { return r->BufInfo[b < DEINT_BUFFERS ? b : 0]; }

// The frame into its history (or raw history) slot.
void take_in_frame(DeintOpRecord* r, OvlhkiOverlayState* s, uint32_t format, const DeintWorkingSet& ws, bool raw_y,
                   bool raw_uv) {
  DeintPassTemplate& t = r->Tmpl;
  const DeintOverlayWords& in = s->DeintWords;
  const uint32_t ytgt = raw_y ? ws.RawY[0] : ws.Y[0];
  const uint32_t uvtgt = raw_uv ? ws.RawUV[0] : ws.UV[0];
  if (format == 16) {
    entry(r, ytgt).YBase = in.InLumaBase;
    entry(r, uvtgt).UVBase = in.InChromaBase;
    return;
  }
  DeintCopyTemplate(r, in, format, true);
  t.OutBuf = entry(r, ytgt).YBase;
  VERBOSE("Copy %d, HistoryOrder[%d]\n", static_cast<int>(t.PlaneSelect), static_cast<int>(r->HistoryIndex));
  CreateDeintOp(r);
  const uint16_t height = t.rfv_VLBW_HEIGHT;
  t.PlaneSelect = 3;
  t.rfv_VLBW_HEIGHT = static_cast<uint16_t>(height >> r->UVShift);
  t.Name = 0x20754350;
  t.OutBuf = entry(r, uvtgt).UVBase;
  if (format == 11 || format == 12) {
    t.rfv_OV0_V_INC = 4096;
    r->SlotChromaSeparate[r->UVHistoryIndex % DEINT_HISTORY_SLOTS] = 0;
  } else {
    t.rfv_OV0_V_INC <<= r->UVShift;
  }
  CreateDeintOp(r);
  t.rfv_VLBW_HEIGHT = height;
}

// One call's overlay, its noise reducer and the figures its steps hand on.
struct NrProgressiveCall {
  tag_HKD_DEVICE_INFO* info;
  OvlhkiOverlayState* s;
  DeintOpRecord* r;
  DeintPassTemplate& t;
  uint32_t chip;
  DeintWorkingSet ws{};
  uint32_t start_write = 0, format = 0, nr_map = 0, p0 = 0;
  bool restart = false, reset_due = false, nr = false, bypass = false, take_in = false;
  bool raw_y = false, raw_uv = false;
  // The motion map and the frame shown.
  uint32_t map = 0, curr = 0, curr_uv = 0;
};

bool valid(const NrProgressiveCall& c, uint32_t k) { return DeintSlotValid(c.r, k); }

// 1. - 3. Start; the scene change with the pass's own hold; the decoder's status.
void start_call(NrProgressiveCall& c) {
  DeintOpRecord* r = c.r;
  OvlhkiOverlayState* s = c.s;
  c.start_write = DeintStartCall(r, s);
  DeintScdTuning(r, &g_deint_module.ProgScdHold);
  DeintDecoderStatusTrace(c.info, r);
  c.format = DeintSourceFormat(s);
}

// 5. Eligibility, the geometry of whole frames and the buffers; false (the
// pass made inactive) when this call cannot run.
bool eligible(NrProgressiveCall& c) {
  DeintOpRecord* r = c.r;
  OvlhkiOverlayState* s = c.s;
  const uint32_t chip = c.chip, format = c.format;
  bool disabled = false;
  c.restart = DeintEligibilityStart(r, s->DeintWords, DEINT_KIND_NR_PROGRESSIVE);
  if (chip == 0x114865) r->SeraRevision = 1;
  if (DeintUnsupportedFormat(format, true, r->Verbose == 1, "NRProgressive")) disabled = true;
  r->OutFormat = 13;
  r->Is422 = 0;
  r->UVShift = format == 13 ? 1 : 0;
  r->PlanarCapture = format == 16;
  if (DeintOutsideCapabilities(r, r->Verbose == 1, "NRProgressive")) disabled = true;
  if (r->FieldType != 3) {
    VERBOSE("NRProgressive: Source is not progressive.\n");
    disabled = true;
  }
  disabled = DeintChipOrOverlayUnsupported(r, s, chip, disabled, "NRProgressive");
  if (!bit(s->LoopbackFeatureMask, 6)) {
    VERBOSE("NRProgressive: NR is disabled.\n");
    disabled = true;
  }
  if (DeintForcedOff(static_cast<uint32_t>(r->Sera[4]), r->Verbose == 1, "NRProgressive")) disabled = true;
  // Geometry of whole frames.
  if (DeintFieldGeometry(r, r->MaxHeight, "NRProgressive")) c.restart = true;
  DeintNewLayoutKind(r, c.restart);
  r->InPlace = format == 16;  // a planar frame is used where it was captured
  if (!disabled && DeintBufLayout(r, c.info, DEINT_KIND_NR_PROGRESSIVE) != 0) disabled = true;
  c.nr_map = r->ExtraMap[2];
  return DeintEligibilityEnd(r, s, disabled, "NRProgressive");
}

// 6., 7. Activation; taking in, or a pause.
void activate_and_choose_intake(NrProgressiveCall& c) {
  DeintOpRecord* r = c.r;
  if (DeintActivate(r, r->Verbose == 1, "NRProgressive")) c.restart = true;
  if (c.restart) DeintRingsRestart(r);
  c.reset_due = c.restart || !r->Primed;
  // 7. Taking in, or a pause.
  c.nr = bit(r->DeintFlags, 12);
  c.p0 = static_cast<uint32_t>(r->NrParam[0]);
  c.bypass = bit(c.p0, 0);
  c.take_in =
      c.reset_due || (!bit(static_cast<uint32_t>(r->Sera[4]), 0) && (!c.nr || (!bit(c.p0, 8) && r->NrParam[14] == 0)));
  if (!c.take_in && r->Verbose == 1) hki_printf(0x40002000, "Deint3F: Pausing.");
}

// 8., 9. The new frame into the rings and its history; false when the
// rings cannot advance.
bool take_in_new_frame(NrProgressiveCall& c) {
  DeintOpRecord* r = c.r;
  DeintWorkingSet& ws = c.ws;
  DeintPrime(r, r->Verbose == 1, "NRProgressive");
  if (!DeintAdvanceRings(r, "NRProgressive")) return false;
  DeintNewSlots(r);
  if (c.reset_due) {
    VERBOSE("NRProgressive: history reset.\n");
    DeintRingsReset(r);
    DeintResetBufferOrder(r);
  }
  DeintResolveWorkingSet(r, &ws);
  const bool raw_y = c.nr && !c.bypass && r->RawYEnable, raw_uv = c.nr && !c.bypass && r->RawUVEnable;
  take_in_frame(r, c.s, c.format, ws, raw_y, raw_uv);
  if (c.nr && c.bypass) DeintRawFromFiltered(r, ws, false);
  DeintMarkNewest(r);
  return true;
}

// 11. The working set and the program's template.
void working_set(NrProgressiveCall& c) {
  DeintOpRecord* r = c.r;
  DeintWorkingSet& ws = c.ws;
  DeintTraceBuffers(r, r->Verbose == 1, &g_deint_module.ProgTraceCalls);
  DeintResolveWorkingSet(r, &ws);
  DeintTraceHistory(r, ws);
  DeintProgramTemplate(r);
  r->MissingLinesBottom = 0;
  c.raw_y = c.nr && !c.bypass && r->RawYEnable;
  c.raw_uv = c.nr && !c.bypass && r->RawUVEnable;
}

// 12.1 The noise measurement, every so many calls.
void noise_measurement(const NrProgressiveCall& c) {
  DeintOpRecord* r = c.r;
  const int32_t* q = r->NrParam;
  const uint32_t* Y = c.ws.Y;
  if (c.nr && valid(c, 3)) {
    const int32_t period = q[64];
    if (period <= 0 || (++g_deint_module.ProgNmCalls % static_cast<uint32_t>(period)) == 0) {
      const uint32_t address = q[63] ? entry(r, Y[3]).YBase : entry(r, c.raw_y ? c.ws.RawY[3] : Y[3]).YBase;
      DeintScheduleNoiseJob(c.info, r, address, 1, c.s->DeintWords.SourceHeight, 1);
    }
  }
}

// 12.2 The motion map.
void motion_map(NrProgressiveCall& c) {
  DeintOpRecord* r = c.r;
  const DeintWorkingSet& ws = c.ws;
  const uint32_t* Y = ws.Y;
  const uint32_t p0 = c.p0;
  c.map = r->MotionMap[0];
  if (c.take_in && valid(c, 2)) {
    const bool nr_map_kind = bit(p0, 11);
    const bool filtered = nr_map_kind ? bit(p0, 12) : bit(p0, 9);
    uint32_t n = Y[0], p2 = Y[2], p4 = Y[4];
    if (c.raw_y) {
      n = ws.RawY[0];
      if (!filtered) {
        p2 = ws.RawY[2];
        p4 = ws.RawY[4];
      }
    }
    c.t.HardCodedSpacingX16 = 137;
    if (nr_map_kind) {
      c.map = c.nr_map;
      DeintOpFwUpdateNrMotionMap(c.info, r, c.map, n, p2, static_cast<int32_t>(p4));
    } else {
      DeintOpFwUpdateMotionMap(r, c.map, n, p2, p4, 0);
    }
  } else if (bit(p0, 11)) {
    c.map = c.nr_map;
  }
}

// 12.3 The blend of the new frame with the previous filtered one.
void blend(const NrProgressiveCall& c) {
  DeintOpRecord* r = c.r;
  const DeintWorkingSet& ws = c.ws;
  const uint32_t* Y = ws.Y;
  const int32_t* q = r->NrParam;
  const bool raw_y = c.raw_y, raw_uv = c.raw_uv;
  if (!c.nr || c.bypass) return;
  if (valid(c, 2)) {
    const bool map_compare = bit(c.p0, 6) || q[3] != 0;
    c.t.HardCodedSpacingX16 = 100;
    DeintOpFwNrDiffBlend(c.info, r, 2, Y[0], q[8], q[4], q[5], q[6], q[7], q[9], map_compare ? c.map : Y[1],
                         raw_y ? ws.RawY[0] : Y[0], Y[1], raw_y ? ws.RawY[1] : Y[1], map_compare ? 1 : 0, 0, 1);
    const uint32_t newest = raw_uv ? ws.RawUV[0] : ws.UV[0];
    if (bit(static_cast<uint32_t>(q[13]), 2))
      DeintOpFwNrDiffBlend(c.info, r, 3, ws.UV[0], q[67], q[65], q[66], q[10], q[11], q[12], newest, newest, newest,
                           newest, 0, 0, 1);
    else
      DeintOpFwNrDiffBlend(c.info, r, 3, ws.UV[0], q[67], q[65], q[66], q[10], q[11], q[12], ws.UV[1], newest, ws.UV[1],
                           raw_uv ? ws.RawUV[1] : ws.UV[1], 0, 0, 1);
  } else if (c.take_in) {
    if (r->RawYEnable) DeintOpFwCopy(r, Y[0], ws.RawY[0]);
    if (r->RawUVEnable) DeintOpFwCopyUV(r, ws.UV[0], ws.RawUV[0], 0);
  }
}

// 12.4 The raw frame shown instead.
void shown_frame(NrProgressiveCall& c) {
  const DeintOpRecord* r = c.r;
  const uint32_t p0 = c.p0, q13 = static_cast<uint32_t>(r->NrParam[13]);
  c.curr = c.ws.Y[1];
  c.curr_uv = c.ws.UV[1];
  if (c.nr && !c.bypass) {
    if (r->RawYEnable && (bit(p0, 7) || bit(q13, 0) || bit(q13, 1))) c.curr = c.ws.RawY[1];
    if (r->RawUVEnable && (bit(p0, 7) || bit(q13, 0) || bit(q13, 2))) c.curr_uv = c.ws.RawUV[1];
  }
}

// 13. The descriptor: the previous frame, filtered once it is valid.
void output_descriptor(const NrProgressiveCall& c, DeintOutputDescriptor* out) {
  DeintOpRecord* r = c.r;
  const DeintWorkingSet& ws = c.ws;
  std::memset(out, 0, sizeof *out);
  r->DeintOutputFieldPitch = r->DPitch;
  uint32_t y_shown, uv_shown;
  if (valid(c, 1) || !r->RawYEnable) {
    y_shown = entry(r, c.curr).YBase;
    uv_shown = entry(r, c.curr_uv).UVBase;
  } else {
    y_shown = entry(r, ws.RawY[1]).YBase;
    uv_shown = entry(r, ws.RawUV[1]).UVBase;
  }
  out->TopFirst = 1;
  out->YBase[0] = out->YBase[1] = out->YBase2[0] = out->YBase2[1] = y_shown;
  out->UVBase[0] = out->UVBase[1] = out->UVBase2[0] = out->UVBase2[1] = uv_shown;
  DeintDescriptorTail(r, out);
  out->ChromaFullHeight = c.format != 13;
  out->ChromaLayout = r->Is422;
}

}  // namespace

uint32_t NRProgressive(tag_HKD_DEVICE_INFO* info, OvlhkiOverlayState* s, DeintOutputDescriptor* out) {
  DeintOpRecord* r = &s->Deint;
  NrProgressiveCall c{info, s, r, r->Tmpl, info->chip_id};
  start_call(c);
  // 4. A repeated picture.
  if (s->DeintWords.RepeatOutput && r->Active) {
    if (r->FieldType != 3) return 0;
    VERBOSE("NRProgressive: Repeat output picture.");
    if (out) *out = g_deint_module.ProgLast;
    return 1;
  }
  if (!eligible(c)) return 0;
  activate_and_choose_intake(c);
  if (!c.take_in && r->Primed && !out) return 1;
  // 8., 9. The new frame.
  DeintPrepareTemplate(r);
  if (c.take_in && !take_in_new_frame(c)) return 0;
  // 10. Decoder release.
  if (r->ReleaseDecoderRequest) {
    c.t.ReleaseDecoderWhenThisOpIsAccepted = 1;
    if (r->PassesQueuedWord) *r->PassesQueuedWord = 1;
  }
  // 14. Without a descriptor: no blend ran for the newest frame.
  if (!out) {
    if (c.take_in && r->RawYEnable) r->HistoryValid[r->HistoryIndex % DEINT_HISTORY_SLOTS] = 0;
    return DeintFinishCall(r, "NRProgressive: Insufficient memory.", c.start_write) ? 1 : 0;
  }
  working_set(c);
  noise_measurement(c);
  motion_map(c);
  blend(c);
  shown_frame(c);
  output_descriptor(c, out);
  // 15. Statistics.
  if (!DeintFinishCall(r, "NRProgressive: Insufficient memory.", c.start_write)) return 0;
  g_deint_module.ProgLast = *out;
  return 1;
}
