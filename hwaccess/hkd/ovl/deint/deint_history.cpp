// The history rings, working set, noise-measurement hand-over, template
// preparation, descriptor tail and statistics that the SERA3 deinterlacer
// and the HD and progressive noise reducers share.
#include "hwaccess/hkd/ovl/deint/deint_history.h"

#include <cstdio>
#include <cstring>
#include <initializer_list>

#include "hwaccess/hkd/dbg/hkd_dbg.h"
#include "hwaccess/hkd/frame/hkd_frame.h"
#include "hwaccess/lld/lld_os.h"
#include "hwaccess/lld/lld_regs.h"

namespace {
constexpr char kFile[] = "hkd/ovl/dintsera";
constexpr uint32_t kTrace = 0x2000;

bool bit(uint32_t word, uint32_t n) { return (word >> n & 1u) != 0; }

// Steps k slots back in a ring. Adding ten ring lengths first keeps the unsigned subtraction from
// wrapping below zero, so k may reach 10 * size. Index 1, size 4, k 3 gives (1 + 40 - 3) % 4 = 2.
// An empty ring yields 0 instead of dividing by zero.
uint32_t back(uint32_t index, uint32_t size, uint32_t k) { return size ? (index + 10 * size - k) % size : 0; }
}  // namespace

// Here k is an age, with 0 the newest field. Ages the ring cannot hold are refused, because the
// modulo would fold them onto a newer slot: age 4 in a ring of 4 would answer for age 0.
bool DeintSlotValid(const DeintOpRecord* r, uint32_t k) {
  const uint32_t n = r->NumHistoryBuf;
  if (n == 0 || k >= n || n > DEINT_HISTORY_SLOTS) return false;
  return r->HistoryValid[back(r->HistoryIndex, n, k)] != 0;
}

// Translates ages into buffer numbers, entry 0 being the newest. Ages beyond a ring's length wrap,
// so in a luma ring of 4 entry Y[4] equals Y[0]. The result says nothing about validity;
// DeintSlotValid answers that.
void DeintResolveWorkingSet(const DeintOpRecord* r, DeintWorkingSet* ws) {
  const uint32_t ny = r->NumHistoryBuf, nuv = r->NumHistoryUVBuf;
  for (uint32_t k = 0; k < 10; ++k) {
    ws->Slot[k] = back(r->HistoryIndex, ny, k);
    ws->Y[k] = r->HistoryOrder[ws->Slot[k] % DEINT_HISTORY_SLOTS];
  }
  for (uint32_t k = 0; k < 5; ++k) {
    ws->UVSlot[k] = back(r->UVHistoryIndex, nuv, k) % DEINT_HISTORY_SLOTS;
    ws->UV[k] = r->UVOrder[ws->UVSlot[k]];
    // With the raw ring off, the raw entry names the filtered buffer, so users of the working set
    // need no separate case.
    ws->RawY[k] = r->RawYEnable ? r->RawYOrder[back(r->RawYHistoryIndex, r->NumHistoryRawYBuf, k) % DEINT_HISTORY_SLOTS]
                                : ws->Y[k];
    ws->RawUV[k] = r->RawUVEnable
                       ? r->RawUVOrder[back(r->RawUVHistoryIndex, r->NumHistoryRawUVBuf, k) % DEINT_HISTORY_SLOTS]
                       : ws->UV[k];
  }
}

bool DeintAdvanceRings(DeintOpRecord* r, const char* name) {
  struct Ring {
    uint32_t size;
    uint32_t* index;
    bool exists;
    const char* what;
  };
  // The index members point into the record, so advancing a ring through this table changes the
  // record itself. Raw rings take part only while enabled, and their sizes are not checked
  // otherwise.
  const Ring rings[4] = {{r->NumHistoryBuf, &r->HistoryIndex, true, "NumHistoryBuf"},
                         {r->NumHistoryUVBuf, &r->UVHistoryIndex, true, "NumHistoryUVBuf"},
                         {r->NumHistoryRawYBuf, &r->RawYHistoryIndex, r->RawYEnable != 0, "NumHistoryRawYBuf"},
                         {r->NumHistoryRawUVBuf, &r->RawUVHistoryIndex, r->RawUVEnable != 0, "NumHistoryRawUVBuf"}};
  for (const Ring& g : rings) {
    if (!g.exists) continue;
    if (g.size == 0 || g.size > DEINT_HISTORY_SLOTS) {
      char text[96];
      std::snprintf(text, sizeof text, "%s: %s = 0, div. by zero!!", name, g.what);
      hki_assert(HKD_PRINT_ASSERT, kFile, __LINE__, text);
      return false;
    }
  }
  // Moves the indexes only after every ring in use has passed its check, so a failed call leaves
  // all of them where they were and the rings stay in step. Index 3 in a ring of 4 goes to 0.
  for (const Ring& g : rings)
    if (g.exists) *g.index = (*g.index + 1) % g.size;
  return true;
}

// Stamps the slots the indexes name at this moment, so the rings must be advanced beforehand if a
// new field is to get its own slots.
void DeintNewSlots(DeintOpRecord* r) {
  const uint32_t h = r->HistoryIndex % DEINT_HISTORY_SLOTS, u = r->UVHistoryIndex % DEINT_HISTORY_SLOTS;
  r->History_[h] = static_cast<uint8_t>(r->HistoryIndex);
  r->HistoryUV_[u] = static_cast<uint8_t>(r->UVHistoryIndex);
  if (r->RawYEnable)
    r->HistoryRawY_[r->RawYHistoryIndex % DEINT_HISTORY_SLOTS] = static_cast<uint8_t>(r->RawYHistoryIndex);
  if (r->RawUVEnable)
    r->HistoryRawUV_[r->RawUVHistoryIndex % DEINT_HISTORY_SLOTS] = static_cast<uint8_t>(r->RawUVHistoryIndex);
  r->SlotChromaSeparate[u] = 0;
}

// Goes from slot to buffer number through the order tables, then writes that slot's address into
// the buffer's entry. A buffer number outside the table is skipped. Raw planes come last, so they
// win if a raw and a filtered slot name the same buffer.
void DeintPointNewestAtSlots(DeintOpRecord* r) {
  auto entry = [&](uint32_t b) -> DeintBufInfo* { return b < DEINT_BUFFERS ? &r->BufInfo[b] : nullptr; };
  const uint32_t h = r->HistoryIndex % DEINT_HISTORY_SLOTS, u = r->UVHistoryIndex % DEINT_HISTORY_SLOTS;
  if (DeintBufInfo* e = entry(r->HistoryOrder[h])) e->YBase = r->SlotY[h];
  if (DeintBufInfo* e = entry(r->UVOrder[u])) {
    e->UVBase = r->SlotUV[u];
    e->UV2Base = r->SlotUV2[u];
  }
  if (r->RawYEnable) {
    const uint32_t k = r->RawYHistoryIndex % DEINT_HISTORY_SLOTS;
    if (DeintBufInfo* e = entry(r->RawYOrder[k])) e->YBase = r->SlotRawY[k];
  }
  if (r->RawUVEnable) {
    const uint32_t k = r->RawUVHistoryIndex % DEINT_HISTORY_SLOTS;
    if (DeintBufInfo* e = entry(r->RawUVOrder[k])) {
      e->UVBase = r->SlotRawUV[k];
      // The raw ring keeps one chroma address per slot; the second plane is taken to follow the
      // first by FieldUVSize bytes.
      e->UV2Base = r->SlotRawUV[k] + r->FieldUVSize;
    }
  }
}

// Once the flags are cleared, DeintSlotValid refuses every age until DeintMarkNewest admits a
// field again.
void DeintRingsReset(DeintOpRecord* r) {
  DeintResetHistory(r);
  for (uint8_t& v : r->HistoryValid) v = 0;
}

// Rewinds the indexes and the motion map and priming state, but leaves HistoryValid alone.
// Dropping the old fields as well takes DeintRingsReset.
void DeintRingsRestart(DeintOpRecord* r) {
  r->HistoryIndex = r->UVHistoryIndex = r->RawYHistoryIndex = r->RawUVHistoryIndex = 0;
  r->MotionMapInit[0] = r->MotionMapInit[1] = 0;
  r->NrMotionMapInit[0] = r->NrMotionMapInit[1] = 0;
  r->Primed = 0;
}

// ResetRegToDefault comes first so that nothing it writes can replace the values set here. Pitch,
// width and line count are cut to 16 bits and must therefore stay below 65536.
void DeintPrepareTemplate(DeintOpRecord* r) {
  DeintPassTemplate& t = r->Tmpl;
  ResetRegToDefault(r);
  t.UvHeightShift = r->UVShift;
  t.SrcLines = static_cast<uint16_t>(r->FieldLines);
  t.StartVblankFlag = r->StartVblankWord;
  t.SrcWidth = static_cast<uint16_t>(r->FieldLinePixels);
  t.rv_VLBW_PITCH = static_cast<uint16_t>(r->DPitch);
  t.rfv_VLBW_HEIGHT = static_cast<uint16_t>(r->FieldLines);
  t.VRatio = 4096;
  t.rfv_OV0_P1_H_STEP_BY = 0;
  t.ReleaseDecoderWhenThisOpIsAccepted = 0;
}

// Sets the template up for untiled, field-sized buffers with addresses given by the pass. It also
// ends the state left by DeintCopyWindow: the explicit window, the horizontal step and line
// skipping are all switched off again.
void DeintProgramTemplate(DeintOpRecord* r) {
  DeintPassTemplate& t = r->Tmpl;
  t.SRC_PITCH_IN_BYTES = static_cast<uint16_t>(r->DPitch);
  t.PlaneSelect = 2;
  t.rfv_VLBW_HEIGHT = static_cast<uint16_t>(r->FieldLines);
  t.SrcWidth = static_cast<uint16_t>(r->FieldLinePixels);
  t.rfv_VFIR_PRECISION = 1;
  t.rfv_SURFACE_FORMAT = 13;
  t.rfv_ODD_FLD_BUF_NO = 1;
  t.rfv_EVEN_FLD_BUF_NO = 0;
  t.rfv_SURFACES_ARE_TILED = 0;
  t.rfv_UV_PLANE_IS_WOVEN = 0;
  t.rfv_OV0_P23_V_ACCUM_INIT = 0;
  t.CustomAddresses = 1;
  t.ExplicitWindow = 0;
  t.rfv_OV0_P1_H_STEP_BY = 0;
  t.rfv_OV0_SKIP_LINES = 0;
  t.VRatio = 0;
}

// Makes the template read the incoming surface through the record's window. The window members are
// used as they stand, so any clipping has to happen earlier.
void DeintCopyWindow(DeintOpRecord* r, const DeintOverlayWords& in, uint32_t format, bool whole_frame) {
  DeintPassTemplate& t = r->Tmpl;
  t.CustomAddresses = 1;
  uint32_t luma = in.InLumaBase;
  // Format 13 selects a field buffer by its number modulo 4, so higher indexes move the base by
  // whole groups of four. Index 6 with pitch 1024 and 32 lines adds 4 * 1024 * 32 = 131072 bytes,
  // and a field index of 6 then selects buffer 2.
  if (format == 13 && in.InFrameIndex > 3) luma += in.InFrameIndex / 4 * 4 * in.InPitch * in.InLines;
  t.InBuf[0] = luma;
  t.InBuf[1] = in.InChromaBase;
  t.InBuf[2] = t.InBuf[3] = 0;
  t.rfv_SURFACE_FORMAT = static_cast<uint8_t>(format);
  t.rfv_SURFACES_ARE_TILED = static_cast<uint8_t>(in.InTiled);
  // Chroma kinds 1 and 2 force woven and not woven; other kinds follow InWoven.
  t.rfv_UV_PLANE_IS_WOVEN = static_cast<uint8_t>(in.InChromaKind == 1 ? 1 : in.InChromaKind == 2 ? 0 : in.InWoven);
  t.rfv_EVEN_FLD_BUF_NO = static_cast<uint8_t>(format == 13 ? in.InFieldIndex[0] % 4 : 0);
  t.rfv_ODD_FLD_BUF_NO = static_cast<uint8_t>(format == 13 ? in.InFieldIndex[1] % 4 : 0);
  t.rfv_OV0_P1_H_STEP_BY = 1;
  t.SRC_PITCH_IN_BYTES = static_cast<uint16_t>(in.InPitch);
  t.rfv_OV0_P1_V_ACCUM_INIT = t.rfv_OV0_P23_V_ACCUM_INIT = 64;
  t.rfv_OV0_V_INC = 4096;
  t.ExplicitWindow = 1;
  t.rfv_OV0_SOURCE_X_START = r->WinLeft;
  t.rfv_OV0_SOURCE_X_END = static_cast<uint16_t>(r->WinLeft + r->WinWidth - 1);
  // Field type 2 begins one line further down in frame coordinates.
  const uint32_t first = r->WinTop + (r->FieldType == 2 ? 1u : 0u);
  if (whole_frame) {
    t.rfv_OV0_SOURCE_Y_START = r->WinTop;
    t.rfv_OV0_SOURCE_Y_END = static_cast<uint16_t>(r->WinTop + r->WinHeight - 1);
    t.rfv_OV0_SKIP_LINES = 0;
  } else if (r->SrcIsFrame) {
    t.rfv_OV0_SOURCE_Y_START = static_cast<uint16_t>(first);
    t.rfv_OV0_SOURCE_Y_END = static_cast<uint16_t>(first + r->WinHeight - 2);
    t.rfv_OV0_SKIP_LINES = 1;
  } else {
    // The source holds a single field, so frame coordinates are halved. The same window of 480
    // lines becomes 0 to 239 for either field type.
    t.rfv_OV0_SOURCE_Y_START = static_cast<uint16_t>(first / 2);
    t.rfv_OV0_SOURCE_Y_END = static_cast<uint16_t>((first + r->WinHeight - 2) / 2);
    t.rfv_OV0_SKIP_LINES = 0;
  }
  t.PlaneSelect = 2;
  t.LineFold = 0;
}

void DeintCopyTemplate(DeintOpRecord* r, const DeintOverlayWords& in, uint32_t format, bool whole_frame) {
  DeintCopyWindow(r, in, format, whole_frame);
  r->Tmpl.Name = 0x20794350;
  r->Tmpl.HardCodedSpacingX16 = 100;
}

// Copies the tuning values at call time, so later changes to NrParam do not reach this job. There
// is one argument block for all callers: a second call replaces the first one's values. The device
// and record are kept as pointers and must outlive the job's use of them.
void DeintScheduleNoiseJob(tag_HKD_DEVICE_INFO* info, DeintOpRecord* r, uint32_t address, uint32_t frame,
                           uint32_t lines, uint32_t tasklet) {
  const int32_t* p = r->NrParam;
  // Interrupts stay off while the block is filled, so no interrupt handler on this processor sees
  // a mix of old and new arguments. The tasklet is scheduled only once the block is complete.
  const uint32_t flags = lld_os_disable_ints();
  NmTaskletArgs& a = g_nm_args;
  a.info = info;
  a.record = r;
  // Drops bit 29 of the address: 0x20100000 becomes 0x00100000.
  a.field = address & ~(1u << 29);
  a.lines = lines;
  a.window = static_cast<uint32_t>(p[1]);
  a.block_width = static_cast<uint32_t>(p[2]);
  a.width = static_cast<uint32_t>(p[42]);
  a.block_rows = static_cast<uint32_t>(p[43]);
  a.luma_low = static_cast<uint32_t>(p[18]);
  a.luma_high = static_cast<uint32_t>(p[19]);
  a.flatness = static_cast<uint32_t>(p[22]);
  a.spare[0] = static_cast<uint32_t>(p[23]);
  a.spare[1] = frame;
  a.spare[2] = 3;
  lld_os_restore_ints(flags);
  lld_hkdtasklet_hi_schedule(tasklet);
}

// Counts the field as produced on each call, so it should run once per output field;
// DeintFinishCall reports the lead over FieldsAccepted as the skew.
void DeintDescriptorTail(DeintOpRecord* r, DeintOutputDescriptor* out) {
  DeintPassTemplate& t = r->Tmpl;
  OvlhkiOverlayState* s = r->State;
  ++r->FieldsProduced;
  out->Format = r->OutFormat;
  out->Pitch = r->DeintOutputFieldPitch;
  out->FieldDistance = 0;
  out->ChromaFullHeight = r->UVShift == 0;
  out->NotFrame = !r->SrcIsFrame;
  out->Is422 = r->Is422;
  // Splits a spacing in sixteenths into whole and remainder: 100 gives 6 and 4. With the option
  // bit clear, the descriptor keeps whatever spacing it already had.
  if (bit(static_cast<uint32_t>(r->Sera[4]), 7)) {
    out->Spacing[0] = t.VlbwSpacingX16 / 16u;
    out->Spacing[1] = t.VlbwSpacingX16 % 16u;
  }
  out->Counter = s->DeintWords.OutputCounter;
  out->CadenceOffset = r->CadenceOffset;
  // This is a pointer into the record, not a copy, so the record has to live as long as the
  // descriptor is used.
  out->AcceptedFields = &r->FieldsAccepted;
  out->Hundred = 100;
  out->Two = 2;
  // The output's line buffer, the first value replaced by DeintOptions bit 15.
  AutoSetLBLineBuffer(r);
  out->LineBuffer[0] = bit(static_cast<uint32_t>(r->Sera[4]), 15);
  // The lengths are read after AutoSetLBLineBuffer so that they show what that call left in the
  // template.
  out->LineBuffer[1] = t.rfv_P1_LB_LINE_LENGTH;
  out->LineBuffer[2] = t.rfv_P1_LB_WRAP_LENGTH;
  out->LineBuffer[3] = t.rfv_P23_LB_LINE_LENGTH;
  out->LineBuffer[4] = t.rfv_P23_LB_WRAP_LENGTH;
}

// Closes a call opened by DeintStartCall, whose return value belongs in start_write. False means
// that the call's output was withdrawn.
bool DeintFinishCall(DeintOpRecord* r, const char* memory_message, uint32_t start_write) {
  r->TouchedMaskTotal |= r->TouchedMask;
  r->MemoryOverrunsTotal += r->MemoryOverruns;
  // With no buffer touched this stays 0, and the loop below still looks at buffer 0.
  uint32_t highest = 0;
  for (uint32_t b = 0; b < DEINT_BUFFERS; ++b)
    if (bit(r->TouchedMask, b)) highest = b;
  // Starting from LayoutStart keeps the difference from going below zero. A start of 0x100000 and
  // a highest end of 0x180000 report 0x80000 bytes; entries whose YBase is all ones do not count.
  uint32_t end = r->LayoutStart;
  for (uint32_t b = 0; b <= highest; ++b) {
    const DeintBufInfo& e = r->BufInfo[b];
    if (e.YBase == 0xFFFFFFFF) continue;
    for (uint32_t v : {e.YEnd, e.UVEnd, e.UV2End})
      if (v > end) end = v;
  }
  r->MemoryUsed = end - r->LayoutStart;
  if (r->Verbose)
    hki_printf(kTrace, "BuffersTouched=%08x(%08x), MemoryUsed=%d bytes, MemoryOverruns(+%d=%d), VLBOp_Skew=%d fields\n",
               static_cast<unsigned>(r->TouchedMask), static_cast<unsigned>(r->TouchedMaskTotal),
               static_cast<int>(r->MemoryUsed), static_cast<int>(r->MemoryOverruns),
               static_cast<int>(r->MemoryOverrunsTotal), static_cast<int>(r->FieldsProduced - r->FieldsAccepted));
  // Bit 31 makes the option word temporary: the whole word, including the trace bit tested in
  // DeintDecoderStatusTrace, is cleared at the end of a call that finds NrCycle at 0.
  if (bit(static_cast<uint32_t>(r->NrParam[31]), 31) && r->NrCycle == 0) r->NrParam[31] = 0;
  if (r->MemoryOverruns) {
    r->Active = 0;
    hki_assert(HKD_PRINT_ASSERT, kFile, __LINE__, memory_message);
    // Putting the write position back discards the table entries added since the call began.
    // Active is cleared as well, so the next accepted call counts as a new activation.
    r->State->VLBTableWrite = start_write;
    return false;
  }
  return true;
}

void DeintDecoderStatusTrace(tag_HKD_DEVICE_INFO* info, DeintOpRecord* r) {
  const int32_t period = r->NrParam[30];
  // A period of 3 runs 1, 2, 0 and so traces every third call. A zero or negative period holds the
  // counter at 0, which traces each call while bit 4 is set.
  r->NrCycle = period > 0 ? (r->NrCycle + 1) % static_cast<uint32_t>(period) : 0;
  if (r->NrCycle == 0 && bit(static_cast<uint32_t>(r->NrParam[31]), 4)) {
    const uint32_t v = lld_rd32(info->regbase, 0x8458);
    hki_printf(0xE0002000, "nr vdec: NOISE=%d STATUS=%d BURST=%d VER=%02x\n", static_cast<int>(v >> 9 & 3),
               static_cast<int>(v >> 12 & 3), static_cast<int>(v >> 8 & 1), static_cast<unsigned>(v & 0xFF));
  }
}

DeintModuleStatics g_deint_module;

// Clears what the previous call left behind and returns the table's write position. Keep that
// value: DeintIntakeDone and DeintFinishCall need it to undo a failed call.
uint32_t DeintStartCall(DeintOpRecord* r, OvlhkiOverlayState* s) {
  r->DeiShutdown = 0;
  r->PassNo = 0;
  if (r->PassesQueuedWord) *r->PassesQueuedWord = 0;
  s->DeintWords.PulldownPassQueued = 0;
  return s->VLBTableWrite;
}

// The field is set up before the mode flags are worked out. Without a current field, the record
// keeps the field setup it already had.
bool DeintEligibilityStart(DeintOpRecord* r, const DeintOverlayWords& words, uint32_t kind) {
  if (words.CurrentField) DeintFieldSetup(r, &words.CurrentField->Picture, words.CurrentField->FieldIndex);
  return DeintUpdateModeFlags(r, kind) != 0;
}

namespace {
// An assertion whose message begins with the pass's name.
void assert_named(int line, const char* name, const char* what) {
  // The caller passes its own line so that the assertion points at the failed check. Text beyond
  // 127 characters is cut off.
  char text[128];
  std::snprintf(text, sizeof text, "%s: %s", name, what);
  hki_assert(HKD_PRINT_ASSERT, kFile, line, text);
}
}  // namespace

// True means reject. Format 16 passes only for callers that accept planar surfaces.
bool DeintUnsupportedFormat(uint32_t format, bool planar, bool verbose, const char* name) {
  if (format == 11 || format == 12 || format == 13 || (planar && format == 16)) return false;
  if (verbose) hki_printf(kTrace, "%s: Unsupported surface format.\n", name);
  return true;
}

bool DeintOutsideCapabilities(DeintOpRecord* r, bool verbose, const char* name) {
  // Clipping comes first so that the limits are tested against the visible window. The clipped
  // window stays in the record even when the answer is a refusal.
  DeintClipSourceWindow(r);
  if (r->WinWidth <= r->MaxWidth && r->WinHeight <= r->MaxHeight) return false;
  if (verbose) hki_printf(kTrace, "%s: Outside capabilities.\n", name);
  return true;
}

bool DeintForcedOff(uint32_t options, bool verbose, const char* name) {
  if (!bit(options, 3)) return false;
  if (verbose) hki_printf(kTrace, "%s: Force disable.\n", name);
  return true;
}

// Carries the refusal through a chain of checks: an assertion is raised only while nothing has
// refused yet, so just the first reason is reported. Bit 0 of DeintFlags lifts the demand for an
// overlay other than 0.
bool DeintChipOrOverlayUnsupported(DeintOpRecord* r, const OvlhkiOverlayState* s, uint32_t chip, bool disabled,
                                   const char* name) {
  if (ovl_early_chip(chip) || chip == 0x14865 || chip == 0x24865) {
    if (!disabled) assert_named(__LINE__, name, "Unsupported chip.\n");
    disabled = true;
  }
  if (s->PhysicalOverlay == 0 && !bit(r->DeintFlags, 0)) {
    if (!disabled) assert_named(__LINE__, name, "Unsupported overlay.\n");
    disabled = true;
  }
  return disabled;
}

bool DeintFieldGeometry(DeintOpRecord* r, uint32_t lines, const char* name) {
  // Rounds the width up to a multiple of 128, so 720 becomes 768. With 240 lines and a UVShift of
  // 1, luma takes 184320 bytes, chroma 92160 and the field 276480.
  r->DPitch = (r->MaxWidth + 127) & ~127u;
  r->FieldLinePixels = r->DPitch;
  r->FieldLines = lines;
  r->FieldYSize = r->FieldLinePixels * lines;
  r->FieldUVSize = r->FieldYSize >> r->UVShift;
  return DeintFieldTotal(r, name);
}

// Returns true when the field size differs from the last one, which tells the caller that
// addresses based on the old size no longer fit. Misaligned chroma only raises an assertion and
// does not change the result: pitch 128, 241 lines and a shift of 1 give 15424 bytes, 64 over a
// multiple.
bool DeintFieldTotal(DeintOpRecord* r, const char* name) {
  const uint32_t total = r->FieldYSize + r->FieldUVSize;
  const bool changed = total != r->FieldTotalSize;
  r->FieldTotalSize = total;
  if (r->FieldUVSize % 128)
    assert_named(__LINE__, name, "Unsupported resolution; FieldUVSize is not a multiple of 128.");
  return changed;
}

void DeintNewLayoutKind(DeintOpRecord* r, bool restart) {
  const uint8_t kind = r->FieldType == 3 ? 2 : 1;
  // Buffer entries hold addresses of one layout, so they are wiped when the kind changes, on a
  // restart, or when the pass was inactive. Otherwise they carry over from field to field.
  if (restart || kind != r->LayoutKind || !r->Active) {
    std::memset(r->BufInfo, 0, sizeof r->BufInfo);
    r->LayoutKind = kind;
  }
}

// Last step of the eligibility chain. Either refusal clears Active, so DeintActivate sees a fresh
// start when the pass is next accepted. Bit 0 of DeintFlags also lifts the need for a command
// list.
bool DeintEligibilityEnd(DeintOpRecord* r, const OvlhkiOverlayState* s, bool disabled, const char* name) {
  if (!s->CmdListEnabled && !bit(r->DeintFlags, 0)) {
    if (!disabled) assert_named(__LINE__, name, "Command-list hardware does not exist or is not available.\n");
    r->Active = 0;
    return false;
  }
  if (disabled) {
    r->Active = 0;
    return false;
  }
  return true;
}

// True only on the change from inactive to active, which lets a caller tie one-time setup to it.
bool DeintActivate(DeintOpRecord* r, bool verbose, const char* name) {
  if (r->Active) return false;
  r->Active = 1;
  if (verbose) hki_printf(kTrace, "%s: Newly Activated.", name);
  return true;
}

void DeintPrime(DeintOpRecord* r, bool verbose, const char* name) {
  // Traced once per priming; DeintRingsRestart clears the flag and so allows the message again.
  if (!r->Primed && verbose) hki_printf(kTrace, "%s: Primed.\n", name);
  r->Primed = 1;
}

// The order matters: the reset comes before the addresses are assigned, and the working set is
// resolved last so that it reflects whatever the reset did to the rings.
void DeintIntoNewSlots(DeintOpRecord* r, bool reset_due, bool verbose, const char* name, DeintWorkingSet* ws) {
  DeintNewSlots(r);
  if (reset_due) {
    if (verbose) hki_printf(kTrace, "%s: history reset.\n", name);
    DeintRingsReset(r);
  }
  DeintPointNewestAtSlots(r);
  DeintResolveWorkingSet(r, ws);
}

void DeintTraceBuffers(const DeintOpRecord* r, bool verbose, uint32_t* calls) {
  // Prints on the first call and each eighth one after it. The counter belongs to the caller and
  // stands still while verbose is off.
  if (!verbose || ((*calls)++ % 8) != 0) return;
  for (uint32_t b = 0; b < DEINT_BUFFERS; ++b)
    hki_printf(kTrace, "BufInfo[%2d].YBase = %08x  UVBase = %08x  UV2Base = %08x %s\n", static_cast<int>(b),
               static_cast<unsigned>(r->BufInfo[b].YBase), static_cast<unsigned>(r->BufInfo[b].UVBase),
               static_cast<unsigned>(r->BufInfo[b].UV2Base), bit(r->LockedMask, b) ? "(locked)" : "");
}

// Column 0 is the newest field, labelled next, and column 1 the current one. Columns past the
// ring's length repeat earlier slots.
void DeintTraceHistory(const DeintOpRecord* r, const DeintWorkingSet& ws) {
  const uint32_t* Y = ws.Y;
  hki_printf(kTrace, "History:    next curr prev prm1 prm2 prm3 prm4 prm5 prm6 prm7\n");
  hki_printf(kTrace, "History_     %d    %d    %d    %d    %d    %d    %d    %d    %d    %d\n", r->History_[ws.Slot[0]],
             r->History_[ws.Slot[1]], r->History_[ws.Slot[2]], r->History_[ws.Slot[3]], r->History_[ws.Slot[4]],
             r->History_[ws.Slot[5]], r->History_[ws.Slot[6]], r->History_[ws.Slot[7]], r->History_[ws.Slot[8]],
             r->History_[ws.Slot[9]]);
  hki_printf(kTrace, "RefBuffers[] %d    %d    %d    %d    %d    %d    %d    %d    %d    %d\n", static_cast<int>(Y[0]),
             static_cast<int>(Y[1]), static_cast<int>(Y[2]), static_cast<int>(Y[3]), static_cast<int>(Y[4]),
             static_cast<int>(Y[5]), static_cast<int>(Y[6]), static_cast<int>(Y[7]), static_cast<int>(Y[8]),
             static_cast<int>(Y[9]));
}

// With a raw ring disabled, both buffer arguments are the same number, so the flags should ask
// only for planes that have a raw ring.
void DeintRawToFiltered(DeintOpRecord* r, const DeintWorkingSet& ws, bool raw_y, bool raw_uv, bool second_uv) {
  if (raw_y) DeintOpFwCopy(r, ws.Y[0], ws.RawY[0]);
  if (raw_uv) DeintOpFwCopyUV(r, ws.UV[0], ws.RawUV[0], second_uv ? 1 : 0);
}

// From here on DeintSlotValid accepts the newest slot, so call this only once the field's intake
// has succeeded.
void DeintMarkNewest(DeintOpRecord* r) {
  r->HistoryValid[r->HistoryIndex % DEINT_HISTORY_SLOTS] = 1;
  r->HistoryType[r->HistoryIndex % DEINT_HISTORY_SLOTS] = r->FieldType;
}

// Used when intake was bypassed: the raw entries take over the filtered addresses, so both names
// reach the same memory without a copy. Buffer numbers out of range fall back to entry 0.
void DeintRawFromFiltered(DeintOpRecord* r, const DeintWorkingSet& ws, bool with_uv2) {
  DeintBufInfo* table = r->BufInfo;
  auto entry = [table](uint32_t b) -> DeintBufInfo& { return table[b < DEINT_BUFFERS ? b : 0]; };
  if (r->RawYEnable) entry(ws.RawY[0]).YBase = entry(ws.Y[0]).YBase;
  if (r->RawUVEnable) {
    entry(ws.RawUV[0]).UVBase = entry(ws.UV[0]).UVBase;
    if (with_uv2) entry(ws.RawUV[0]).UV2Base = entry(ws.UV[0]).UV2Base;
  }
}

bool DeintIntakeDone(DeintOpRecord* r, OvlhkiOverlayState* s, bool copied, uint32_t start_write, bool bypassed,
                     const DeintWorkingSet& ws) {
  // A failed copy withdraws its table entries and deactivates the pass, and the newest slot is not
  // marked valid.
  if (!copied) {
    r->Active = 0;
    s->VLBTableWrite = start_write;
    return false;
  }
  if (bypassed) DeintRawFromFiltered(r, ws, true);
  DeintMarkNewest(r);
  return true;
}

// Asks for the decoder's release through the pass that uses this template next.
// DeintPrepareTemplate clears the template flag and DeintStartCall the queued word, so the request
// does not carry over by itself.
void DeintReleaseDecoder(DeintOpRecord* r) {
  if (!r->ReleaseDecoderRequest) return;
  r->Tmpl.ReleaseDecoderWhenThisOpIsAccepted = 1;
  if (r->PassesQueuedWord) *r->PassesQueuedWord = 1;
}

// The release flag survives because DeintProgramTemplate does not write it. Resolving again picks
// up any index or order changes made since the last working set.
void DeintReleaseAndProgram(DeintOpRecord* r, DeintWorkingSet* ws) {
  DeintReleaseDecoder(r);
  DeintResolveWorkingSet(r, ws);
  DeintProgramTemplate(r);
}

void DeintHistoryModuleInit() { std::memset(&g_deint_module, 0, sizeof g_deint_module); }
