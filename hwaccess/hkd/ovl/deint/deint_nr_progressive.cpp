// The recursive noise reducer of progressive sources: eligibility, the four
// history rings advancing by frames, the copy of each frame into the
// filtered or raw history, the noise measurement, the motion map, the blend
// of the new frame with the previous filtered one, and the output
// descriptor, which shows the filtered previous frame (one frame late).
#include <cstring>

#include "hwaccess/hkd/dbg/hkd_dbg.h"
#include "hwaccess/hkd/ovl/deint/deint_history.h"

namespace {
constexpr char kFile[] = "hkd/ovl/dintsera";
constexpr uint32_t kTrace = 0x2000;

bool bit(uint32_t word, uint32_t n) { return (word >> n & 1u) != 0; }

#define VERBOSE(...)                                      \
  do {                                                    \
    if (r->Verbose == 1) hki_printf(kTrace, __VA_ARGS__); \
  } while (0)

uint32_t surface_format(const OvlhkiOverlayState* s) {
  return s->DeintWords.SourceSurface ? s->DeintWords.SourceSurface->words[3] : 0;
}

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
}  // namespace

uint32_t NRProgressive(tag_HKD_DEVICE_INFO* info, OvlhkiOverlayState* s, DeintOutputDescriptor* out) {
  DeintOpRecord* r = &s->Deint;
  DeintPassTemplate& t = r->Tmpl;
  const uint32_t chip = info->chip_id;
  // 1. Start.
  DeintWorkingSet ws{};
  r->DeiShutdown = 0;
  r->PassNo = 0;
  if (r->PassesQueuedWord) *r->PassesQueuedWord = 0;
  s->DeintWords.PulldownPassQueued = 0;
  const uint32_t start_write = s->VLBTableWrite;
  // 2., 3. The scene change with the pass's own hold; the decoder's status.
  DeintScdTuning(r, &g_deint_module.ProgScdHold);
  DeintDecoderStatusTrace(info, r);
  const uint32_t format = surface_format(s);
  // 4. A repeated picture.
  if (s->DeintWords.RepeatOutput && r->Active) {
    if (r->FieldType != 3) return 0;
    VERBOSE("NRProgressive: Repeat output picture.");
    if (out) *out = g_deint_module.ProgLast;
    return 1;
  }
  // 5. Eligibility.
  bool disabled = false;
  if (s->DeintWords.CurrentField)
    DeintFieldSetup(r, &s->DeintWords.CurrentField->Picture, s->DeintWords.CurrentField->FieldIndex);
  bool restart = DeintUpdateModeFlags(r, DEINT_KIND_NR_PROGRESSIVE) != 0;
  if (chip == 0x114865) r->SeraRevision = 1;
  if (format != 11 && format != 12 && format != 13 && format != 16) {
    VERBOSE("NRProgressive: Unsupported surface format.\n");
    disabled = true;
  }
  r->OutFormat = 13;
  r->Is422 = 0;
  r->UVShift = format == 13 ? 1 : 0;
  r->PlanarCapture = format == 16;
  DeintClipSourceWindow(r);
  if (r->WinWidth > r->MaxWidth || r->WinHeight > r->MaxHeight) {
    VERBOSE("NRProgressive: Outside capabilities.\n");
    disabled = true;
  }
  if (r->FieldType != 3) {
    VERBOSE("NRProgressive: Source is not progressive.\n");
    disabled = true;
  }
  if (ovl_early_chip(chip) || chip == 0x14865 || chip == 0x24865) {
    if (!disabled) hki_assert(HKD_PRINT_ASSERT, kFile, __LINE__, "NRProgressive: Unsupported chip.\n");
    disabled = true;
  }
  if (s->PhysicalOverlay == 0 && !bit(r->DeintFlags, 0)) {
    if (!disabled) hki_assert(HKD_PRINT_ASSERT, kFile, __LINE__, "NRProgressive: Unsupported overlay.\n");
    disabled = true;
  }
  if (!bit(s->LoopbackFeatureMask, 6)) {
    VERBOSE("NRProgressive: NR is disabled.\n");
    disabled = true;
  }
  if (bit(static_cast<uint32_t>(r->Sera[4]), 3)) {
    VERBOSE("NRProgressive: Force disable.\n");
    disabled = true;
  }
  // Geometry of whole frames.
  r->DPitch = (r->MaxWidth + 127) & ~127u;
  r->FieldLinePixels = r->DPitch;
  r->FieldLines = r->MaxHeight;
  r->FieldYSize = r->FieldLinePixels * r->MaxHeight;
  r->FieldUVSize = r->FieldYSize >> r->UVShift;
  const uint32_t total = r->FieldYSize + r->FieldUVSize;
  if (total != r->FieldTotalSize) restart = true;
  r->FieldTotalSize = total;
  if (r->FieldUVSize % 128)
    hki_assert(HKD_PRINT_ASSERT, kFile, __LINE__,
               "NRProgressive: Unsupported resolution; FieldUVSize is not a multiple of 128.");
  const uint8_t kind = r->FieldType == 3 ? 2 : 1;
  if (restart || kind != r->LayoutKind || !r->Active) {
    std::memset(r->BufInfo, 0, sizeof r->BufInfo);
    r->LayoutKind = kind;
  }
  r->InPlace = format == 16;  // a planar frame is used where it was captured
  if (!disabled && DeintBufLayout(r, info, DEINT_KIND_NR_PROGRESSIVE) != 0) disabled = true;
  const uint32_t nr_map = r->ExtraMap[2];
  if (!s->CmdListEnabled && !bit(r->DeintFlags, 0)) {
    if (!disabled)
      hki_assert(HKD_PRINT_ASSERT, kFile, __LINE__,
                 "NRProgressive: Command-list hardware does not exist or is not available.\n");
    r->Active = 0;
    return 0;
  }
  if (disabled) {
    r->Active = 0;
    return 0;
  }
  // 6. Activation.
  if (!r->Active) {
    r->Active = 1;
    VERBOSE("NRProgressive: Newly Activated.");
    restart = true;
  }
  if (restart) DeintRingsRestart(r);
  const bool reset_due = restart || !r->Primed;
  // 7. Taking in, or a pause.
  const bool nr = bit(r->DeintFlags, 12);
  const uint32_t p0 = static_cast<uint32_t>(r->NrParam[0]);
  const bool bypass = bit(p0, 0);
  const bool take_in =
      reset_due || (!bit(static_cast<uint32_t>(r->Sera[4]), 0) && (!nr || (!bit(p0, 8) && r->NrParam[14] == 0)));
  if (!take_in) {
    if (r->Verbose == 1) hki_printf(0x40002000, "Deint3F: Pausing.");
    if (r->Primed && !out) return 1;
  }
  // 8., 9. The new frame.
  DeintPrepareTemplate(r);
  if (take_in) {
    if (!r->Primed) VERBOSE("NRProgressive: Primed.\n");
    r->Primed = 1;
    if (!DeintAdvanceRings(r, "NRProgressive")) return 0;
    DeintNewSlots(r);
    if (reset_due) {
      VERBOSE("NRProgressive: history reset.\n");
      DeintRingsReset(r);
      DeintResetBufferOrder(r);
    }
    DeintResolveWorkingSet(r, &ws);
    const bool raw_y = nr && !bypass && r->RawYEnable, raw_uv = nr && !bypass && r->RawUVEnable;
    take_in_frame(r, s, format, ws, raw_y, raw_uv);
    if (nr && bypass) {
      if (r->RawYEnable) entry(r, ws.RawY[0]).YBase = entry(r, ws.Y[0]).YBase;
      if (r->RawUVEnable) entry(r, ws.RawUV[0]).UVBase = entry(r, ws.UV[0]).UVBase;
    }
    r->HistoryValid[r->HistoryIndex % DEINT_HISTORY_SLOTS] = 1;
    r->HistoryType[r->HistoryIndex % DEINT_HISTORY_SLOTS] = r->FieldType;
  }
  // 10. Decoder release.
  if (r->ReleaseDecoderRequest) {
    t.ReleaseDecoderWhenThisOpIsAccepted = 1;
    if (r->PassesQueuedWord) *r->PassesQueuedWord = 1;
  }
  // 14. Without a descriptor: no blend ran for the newest frame.
  if (!out) {
    if (take_in && r->RawYEnable) r->HistoryValid[r->HistoryIndex % DEINT_HISTORY_SLOTS] = 0;
    return DeintFinishCall(r, "NRProgressive: Insufficient memory.", start_write) ? 1 : 0;
  }
  // 11. The working set and the program's template.
  if (r->Verbose == 1 && (g_deint_module.ProgTraceCalls++ % 8) == 0)
    for (uint32_t b = 0; b < DEINT_BUFFERS; ++b)
      hki_printf(kTrace, "BufInfo[%2d].YBase = %08x  UVBase = %08x  UV2Base = %08x %s\n", static_cast<int>(b),
                 static_cast<unsigned>(r->BufInfo[b].YBase), static_cast<unsigned>(r->BufInfo[b].UVBase),
                 static_cast<unsigned>(r->BufInfo[b].UV2Base), bit(r->LockedMask, b) ? "(locked)" : "");
  DeintResolveWorkingSet(r, &ws);
  uint32_t* Y = ws.Y;
  hki_printf(kTrace, "History:    next curr prev prm1 prm2 prm3 prm4 prm5 prm6 prm7\n");
  hki_printf(kTrace, "History_     %d    %d    %d    %d    %d    %d    %d    %d    %d    %d\n", r->History_[ws.Slot[0]],
             r->History_[ws.Slot[1]], r->History_[ws.Slot[2]], r->History_[ws.Slot[3]], r->History_[ws.Slot[4]],
             r->History_[ws.Slot[5]], r->History_[ws.Slot[6]], r->History_[ws.Slot[7]], r->History_[ws.Slot[8]],
             r->History_[ws.Slot[9]]);
  hki_printf(kTrace, "RefBuffers[] %d    %d    %d    %d    %d    %d    %d    %d    %d    %d\n", static_cast<int>(Y[0]),
             static_cast<int>(Y[1]), static_cast<int>(Y[2]), static_cast<int>(Y[3]), static_cast<int>(Y[4]),
             static_cast<int>(Y[5]), static_cast<int>(Y[6]), static_cast<int>(Y[7]), static_cast<int>(Y[8]),
             static_cast<int>(Y[9]));
  DeintProgramTemplate(r);
  r->MissingLinesBottom = 0;
  const bool raw_y = nr && !bypass && r->RawYEnable, raw_uv = nr && !bypass && r->RawUVEnable;
  auto valid = [&](uint32_t k) { return DeintSlotValid(r, k); };
  const int32_t* q = r->NrParam;
  // 12.1 The noise measurement.
  if (nr && valid(3)) {
    const int32_t period = q[64];
    if (period <= 0 || (++g_deint_module.ProgNmCalls % static_cast<uint32_t>(period)) == 0) {
      const uint32_t address = q[63] ? entry(r, Y[3]).YBase : entry(r, raw_y ? ws.RawY[3] : Y[3]).YBase;
      DeintScheduleNoiseJob(info, r, address, 1, s->DeintWords.SourceHeight, 1);
    }
  }
  // 12.2 The motion map.
  uint32_t map = r->MotionMap[0];
  if (take_in && valid(2)) {
    const bool nr_map_kind = bit(p0, 11);
    const bool filtered = nr_map_kind ? bit(p0, 12) : bit(p0, 9);
    uint32_t n = Y[0], p2 = Y[2], p4 = Y[4];
    if (raw_y) {
      n = ws.RawY[0];
      if (!filtered) {
        p2 = ws.RawY[2];
        p4 = ws.RawY[4];
      }
    }
    t.HardCodedSpacingX16 = 137;
    if (nr_map_kind) {
      map = nr_map;
      DeintOpFwUpdateNrMotionMap(info, r, map, n, p2, static_cast<int32_t>(p4));
    } else {
      DeintOpFwUpdateMotionMap(r, map, n, p2, p4, 0);
    }
  } else if (bit(p0, 11)) {
    map = nr_map;
  }
  // 12.3 The blend of the new frame with the previous filtered one.
  if (nr && !bypass) {
    if (valid(2)) {
      const bool map_compare = bit(p0, 6) || q[3] != 0;
      t.HardCodedSpacingX16 = 100;
      DeintOpFwNrDiffBlend(info, r, 2, Y[0], q[8], q[4], q[5], q[6], q[7], q[9], map_compare ? map : Y[1],
                           raw_y ? ws.RawY[0] : Y[0], Y[1], raw_y ? ws.RawY[1] : Y[1], map_compare ? 1 : 0, 0, 1);
      const uint32_t newest = raw_uv ? ws.RawUV[0] : ws.UV[0];
      if (bit(static_cast<uint32_t>(q[13]), 2))
        DeintOpFwNrDiffBlend(info, r, 3, ws.UV[0], q[67], q[65], q[66], q[10], q[11], q[12], newest, newest, newest,
                             newest, 0, 0, 1);
      else
        DeintOpFwNrDiffBlend(info, r, 3, ws.UV[0], q[67], q[65], q[66], q[10], q[11], q[12], ws.UV[1], newest, ws.UV[1],
                             raw_uv ? ws.RawUV[1] : ws.UV[1], 0, 0, 1);
    } else if (take_in) {
      if (r->RawYEnable) DeintOpFwCopy(r, Y[0], ws.RawY[0]);
      if (r->RawUVEnable) DeintOpFwCopyUV(r, ws.UV[0], ws.RawUV[0], 0);
    }
  }
  // 12.4 The raw frame shown instead.
  uint32_t curr = Y[1], curr_uv = ws.UV[1];
  const uint32_t q13 = static_cast<uint32_t>(q[13]);
  if (nr && !bypass) {
    if (r->RawYEnable && (bit(p0, 7) || bit(q13, 0) || bit(q13, 1))) curr = ws.RawY[1];
    if (r->RawUVEnable && (bit(p0, 7) || bit(q13, 0) || bit(q13, 2))) curr_uv = ws.RawUV[1];
  }
  // 13. The descriptor: the previous frame, filtered once it is valid.
  std::memset(out, 0, sizeof *out);
  r->DeintOutputFieldPitch = r->DPitch;
  uint32_t y_shown, uv_shown;
  if (valid(1) || !r->RawYEnable) {
    y_shown = entry(r, curr).YBase;
    uv_shown = entry(r, curr_uv).UVBase;
  } else {
    y_shown = entry(r, ws.RawY[1]).YBase;
    uv_shown = entry(r, ws.RawUV[1]).UVBase;
  }
  out->TopFirst = 1;
  out->YBase[0] = out->YBase[1] = out->YBase2[0] = out->YBase2[1] = y_shown;
  out->UVBase[0] = out->UVBase[1] = out->UVBase2[0] = out->UVBase2[1] = uv_shown;
  DeintDescriptorTail(r, out);
  out->ChromaFullHeight = format != 13;
  out->ChromaLayout = r->Is422;
  // 15. Statistics.
  if (!DeintFinishCall(r, "NRProgressive: Insufficient memory.", start_write)) return 0;
  g_deint_module.ProgLast = *out;
  return 1;
}
