// The three-field motion-adaptive deinterlacer of the chips without the
// SERA engine: eligibility, its own buffer layout in the deinterlacers'
// window, the field history with its parity, the copy of each new field,
// the motion maps and the bob / average / clamp / median program, the debug
// views, the output descriptor and the undo of a call that ran out of work
// buffers.
#include "hwaccess/hkd/dbg/hkd_dbg.h"
#include "hwaccess/hkd/ovl/deint/deint_history.h"
#include "hwaccess/hkd/ovl/deint/deint_pass.h"

#include <cstring>

namespace {
// Builds a full picture from the field before the newest one by making up its absent lines from
// that field and its neighbours in time. ThreeFieldDeinterlace carries one ThreeFieldCall through
// eligibility and layout, activation, intake of the new field, history lookup, the passes, the
// debug views and the output descriptor, and that order matters because later steps use the
// buffers and parities set by earlier ones. A pass is described in the record's single template
// and handed to CreateDeintOp, so a setting stays for the next pass unless it is put back.
constexpr char kFile[] = "hkd/ovl/dintsera";
constexpr uint32_t kTrace = 0x2000;
constexpr uint32_t kAlways = 0x80002000;

bool bit(uint32_t word, uint32_t n) { return (word >> n & 1u) != 0; }

// Needs a deinterlacer record named r in the calling scope.
#define VERBOSE(...)                                 \
  do {                                               \
    if (r->Verbose) hki_printf(kTrace, __VA_ARGS__); \
  } while (0)

// The layout of this pass; false when the window is too small.
bool layout(DeintOpRecord* r, const OvlhkiOverlayState* s) {
  std::memset(r->LockCount, 0, sizeof r->LockCount);
  std::memset(r->BufInfo, 0, sizeof r->BufInfo);
  r->TouchedMask = r->BusyMask = r->LockedMask = 0;
  r->MemoryOverruns = 0;
  // Rounds to an even number, so that a slot keeps its parity when the index wraps: distances 2
  // and 3 both give 4 slots, distance 4 gives 6.
  r->NumHistoryBuf = (r->HistoryDistance + 2u) & ~1u;
  r->NumBuffers = DEINT_BUFFERS;
  const uint32_t nh = r->NumHistoryBuf;
  const uint32_t Y = r->FieldYSize, U = r->FieldUVSize;
  uint32_t start = s->LoopbackBufferOffset + s->LoopbackBufferSize;
  // Starting at least one DPitch up lets output_descriptor step a base back by that pitch without
  // passing zero.
  if (start < r->DPitch) start = r->DPitch;
  start = (start + 127) & ~127u;
  r->LayoutStart = start;
  uint32_t S = start;
  auto luma = [&](uint32_t b) {
    r->BufInfo[b].YBase = S;
    S += Y;
    r->BufInfo[b].YEnd = S;
  };
  auto chroma = [&](uint32_t b) {
    r->BufInfo[b].UVBase = r->BufInfo[b].UV2Base = S;
    S += U;
    r->BufInfo[b].UVEnd = r->BufInfo[b].UV2End = S;
  };
  uint32_t next;
  if (r->TemporalAverage) {
    // With the temporal average a history slot has its own luma and chroma and slot n is simply
    // buffer n. The two outputs follow, luma first and then chroma, so that both planes have
    // evenly spaced fields.
    for (uint32_t n = 0; n < nh; ++n) {
      luma(n);
      chroma(n);
      r->HistoryOrder[n] = static_cast<uint8_t>(n);
    }
    luma(nh);
    luma(nh + 1);
    chroma(nh);
    chroma(nh + 1);
    // Chroma-only buffers, which take a bottom field's split chroma. Their luma range is set to
    // the same bytes.
    for (uint32_t b = nh + 2; b < nh + 4; ++b) {
      r->BufInfo[b].YBase = S;
      chroma(b);
      r->BufInfo[b].YEnd = S;
    }
    next = nh + 4;
  } else {
    // Without the temporal average four chroma buffers serve all slots: 0 and 1 for a top field, 2
    // and 3 for a bottom one.
    for (uint32_t b = 0; b < 4; ++b) chroma(b);
    for (uint32_t k = 0; k < nh; ++k) {
      luma(2 * k);
      luma(2 * k + 1);
      // A slot owns a pair of luma buffers, one for its field and one for the lines to be made.
      // Top fields take the lower and bottom fields the upper, so slots 0 to 3 use buffers 0, 3, 4
      // and 7, and top lines come first in memory.
      r->HistoryOrder[k] = static_cast<uint8_t>((k & 1) ? 2 * k + 1 : 2 * k);
    }
    next = 2 * nh;
  }
  const uint32_t maps = bit(static_cast<uint32_t>(r->Sera[4]), 8) ? 6 : 2;
  // The remaining buffers carry luma only; their chroma range is empty and sits at their end.
  for (uint32_t b = next; b < DEINT_BUFFERS; ++b) {
    luma(b);
    r->BufInfo[b].UVBase = r->BufInfo[b].UV2Base = r->BufInfo[b].UVEnd = r->BufInfo[b].UV2End = S;
  }
  r->MotionMap[0] = next;
  r->MotionMap[1] = next + 1;
  for (uint32_t i = 0; i < 4; ++i) r->ExtraMap[i] = maps == 6 ? next + 2 + i : 0;
  const uint32_t window_end = s->DeintWords.WindowBase + s->DeintWords.WindowSize;
  // The window must reach the end of the second motion map. Work buffers beyond the maps may fall
  // outside and are taken out of use below.
  const uint32_t needed = r->BufInfo[r->MotionMap[1]].YEnd;
  if (window_end < needed) {
    hki_printf(kAlways, "Deint3f: Insufficient memory; %ld / %ld.\n", static_cast<long>(window_end - start),
               static_cast<long>(needed - start));
    return false;
  }
  // Maps, outputs and history hold data that several passes need, so they are locked apart from
  // the work buffers the passes borrow.
  for (uint32_t b = next; b < next + maps; ++b) BufLock(r, b);
  if (r->TemporalAverage)
    for (uint32_t b = nh; b < nh + 4; ++b) BufLock(r, b);
  for (uint32_t b = next + maps; b < DEINT_BUFFERS; ++b) {
    DeintBufInfo& e = r->BufInfo[b];
    if (e.YEnd > window_end || e.UVEnd > window_end) {
      // This base marks a buffer without memory, and statistics skips it by that value.
      e.YBase = e.UVBase = e.UV2Base = 0xFFFFFFFF;
      r->LockedMask |= 1u << b;
    }
  }
  for (uint32_t k = 0; k < nh; ++k) BufLock(r, r->HistoryOrder[k]);
  r->LayoutEnd = S;
  return true;
}

// The copy of the new field into its history slot, luma then chroma.
void take_in_field(DeintOpRecord* r, OvlhkiOverlayState* s, uint32_t format) {
  DeintPassTemplate& t = r->Tmpl;
  const DeintOverlayWords& in = s->DeintWords;
  const uint32_t h = r->HistoryIndex;
  const bool bottom = r->FieldType == 2;
  const uint32_t nh = r->NumHistoryBuf;
  DeintCopyWindow(r, in, format, false);
  // The layout may map a slot to a buffer of another number, so the address is looked up through
  // HistoryOrder.
  t.OutBuf = r->BufInfo[r->HistoryOrder[h]].YBase;
  VERBOSE("Copy %d, HistoryOrder[%d]\n", static_cast<int>(t.PlaneSelect), static_cast<int>(h));
  CreateDeintOp(r);

  // Kept because the chroma passes change the template's height; it is put back at the end.
  const uint16_t height = t.rfv_VLBW_HEIGHT;
  if (format == 11 || format == 12) {
    // The field's chroma split into its even and odd lines.
    t.rfv_SURFACE_FORMAT = format == 11 ? 12 : 11;
    t.PlaneSelect = 2;
    t.rfv_VLBW_HEIGHT = static_cast<uint16_t>(height >> r->UVShift);
    // Skipping one line after each line read makes one pass collect every second line.
    t.rfv_OV0_SKIP_LINES = 1;
    t.rfv_OV0_V_INC = 4096;
    // The even lines go to buffer a and the odd ones to a + 1. output_descriptor picks the same
    // pair by the current field's parity, so both places must agree.
    const uint32_t a = r->TemporalAverage ? (bottom ? nh + 2 : nh) : (bottom ? 2 : 0);
    const uint16_t y0 = t.rfv_OV0_SOURCE_Y_START, y1 = t.rfv_OV0_SOURCE_Y_END;
    t.OutBuf = r->BufInfo[a].UVBase;
    t.rfv_OV0_SOURCE_Y_END = static_cast<uint16_t>(y1 - 1);
    CreateDeintOp(r);
    t.OutBuf = r->BufInfo[a + 1].UVBase;
    t.rfv_OV0_SOURCE_Y_START = static_cast<uint16_t>(y0 + 1);
    t.rfv_OV0_SOURCE_Y_END = y1;
    CreateDeintOp(r);
    // Records the parity whose pair was written; output_descriptor turns it into the chroma
    // layout.
    r->ChromaOrder[bottom ? 1 : 0] = bottom ? 1 : 0;
  } else {
    t.PlaneSelect = 3;
    // Chroma has fewer lines than luma, so the step grows as the height shrinks: with a shift of 1
    // a step of 4096 becomes 8192.
    t.rfv_OV0_V_INC <<= r->UVShift;
    t.rfv_VLBW_HEIGHT = static_cast<uint16_t>(height >> r->UVShift);
    if (r->TemporalAverage) {
      t.OutBuf = r->BufInfo[r->HistoryOrder[h]].UVBase;
      CreateDeintOp(r);
    } else {
      // The field's own chroma goes to 0 for top or 3 for bottom, and the other line set is
      // interpolated into 1 or 2. The lower buffer of a pair thus holds the top lines.
      t.OutBuf = r->BufInfo[bottom ? 3 : 0].UVBase;
      VERBOSE("Copy %d\n", static_cast<int>(t.PlaneSelect));
      CreateDeintOp(r);
      // The start moves by 16 in opposite directions for the two parities, because the lines to be
      // made lie on opposite sides of the field's own.
      t.rfv_OV0_P23_V_ACCUM_INIT = static_cast<uint16_t>(t.rfv_OV0_P23_V_ACCUM_INIT + (bottom ? -16 : 16));
      t.OutBuf = r->BufInfo[bottom ? 2 : 1].UVBase;
      VERBOSE("Bob %d\n", static_cast<int>(t.PlaneSelect));
      CreateDeintOp(r);
    }
  }
  t.rfv_VLBW_HEIGHT = height;
  r->HistoryType[h] = r->FieldType;
}

// One call's overlay, its deinterlacer and the figures its steps hand on.
struct ThreeFieldCall {
  tag_HKD_DEVICE_INFO* info;
  OvlhkiOverlayState* s;
  DeintOpRecord* r;
  // The record's own template and not a copy, so the helpers that take the record see what is set
  // through it.
  DeintPassTemplate& t;
  // Where the pass table stood on entry, which is what lets a failed call be undone.
  uint32_t start_write = 0, format = 0;
  // Whether the program is built and the new field taken in.
  bool build = true, take_in = true;
  bool restart = false, reset_422 = false, reset_due = false;
  // The history around the output and the fields' parity.
  uint32_t nh = 0, slot[10] = {}, ref[10] = {};
  // The output belongs to curr, one field behind the newest, next. A bottom field gives 1 in
  // curr_bot and next_bot, and m is the parity of the lines to be made: 1 when curr is a top
  // field.
  uint32_t next = 0, curr = 0, prev = 0, curr_bot = 0, next_bot = 0, m = 0, missing_out = 0;
  bool ta = false;
  // What each line set shows, and the halves after the debug views.
  uint32_t half[2] = {};
  uint32_t missing = 0, present = 0;
};

// 3. - 6. Eligibility, the geometry sized for the capability and the
// buffers; false (the deinterlacer made inactive) when this call cannot
// deinterlace.
bool eligible(ThreeFieldCall& c) {
  DeintOpRecord* r = c.r;
  OvlhkiOverlayState* s = c.s;
  const uint32_t format = c.format, chip = c.info->chip_id;
  // Reasons are gathered instead of returning at the first, so they can all be traced and the
  // geometry and layout are still worked out.
  bool disabled = false;
  c.restart = DeintEligibilityStart(r, s->DeintWords, DEINT_KIND_NR_PROGRESSIVE);
  if (DeintUnsupportedFormat(format, false, r->Verbose != 0, "Deint3f")) disabled = true;
  r->OutFormat = 13;
  const uint32_t is422 = format == 11 || format == 12;
  r->UVShift = 1;
  // Compared with the last call's value before that is replaced on the next line.
  c.reset_422 = is422 != r->Is422;
  r->Is422 = is422;
  if (DeintOutsideCapabilities(r, r->Verbose != 0, "Deint3f")) disabled = true;
  if (r->FieldType == 3) {
    VERBOSE("Deint3f: Source is already progressive.\n");
    disabled = true;
  }
  if (ovl_early_chip(chip)) {
    VERBOSE("Deint3f: Unsupported chip.\n");
    disabled = true;
  } else if (chip == 0x14865 && !(s->PhysicalOverlay == 1 && bit(r->DeintFlags, 0))) {
    // Reported only if nothing above has already ruled the call out.
    if (!disabled) hki_assert(HKD_PRINT_ASSERT, kFile, __LINE__, "Multi-Field Deinterlacing: Unsupported overlay.\n");
    disabled = true;
  }
  if (!bit(s->DeintWords.CapabilityFlags, 0)) {
    VERBOSE("Deint3f: Advanced-Deinterlacing is disabled.\n");
    disabled = true;
  }
  // Field geometry is sized from half of MaxHeight and not from the present source, since a field
  // has half the lines of a frame.
  if (DeintForcedOff(static_cast<uint32_t>(r->Sera[4]), r->Verbose != 0, "Deint3f")) disabled = true;
  // 4. Geometry, sized for the capability.
  if (DeintFieldGeometry(r, r->MaxHeight / 2, "Deint3F")) c.restart = true;
  // 5. Buffers.
  if (!layout(r, s)) disabled = true;
  // 6. Activation.
  return DeintEligibilityEnd(r, s, disabled, "Multi-Field Deinterlacing");
}

// 6. Activation: a new start or a new layout restarts the history, a change
// of 4:2:2 primes it again.
void activate(ThreeFieldCall& c) {
  DeintOpRecord* r = c.r;
  if (DeintActivate(r, r->Verbose != 0, "Deint3F")) c.restart = true;
  if (c.restart) {
    r->HistoryIndex = 0;
    // A cleared flag makes update_motion_map overwrite the map instead of adding to what it holds.
    r->MotionMapInit[0] = r->MotionMapInit[1] = 0;
    r->Primed = 0;
    c.reset_due = true;
  } else if (c.reset_422) {
    // The index and the motion maps are kept here; a change of chroma format only empties the
    // history.
    r->Primed = 0;
    c.reset_due = true;
  }
  if (!r->Primed) c.reset_due = true;
}

// Whether the new field is taken in, or the history paused.
void choose_intake(ThreeFieldCall& c) {
  DeintOpRecord* r = c.r;
  // A pause is ignored while a reset is due, because an empty history has nothing to go on
  // showing.
  if (bit(static_cast<uint32_t>(r->Sera[4]), 0) && !c.reset_due) {
    VERBOSE("Deint3F: Pausing.");
    c.take_in = false;
  }
}

// 8. The new field into the history; false when the history has no slots.
bool take_in_new_field(ThreeFieldCall& c) {
  DeintOpRecord* r = c.r;
  DeintPrime(r, r->Verbose != 0, "ThreeFieldDeinterlace");
  r->CadenceCounter = (r->CadenceCounter + 1) % 5;
  // The phase runs from 0 to 4: an offset of 3 with a counter of 4 gives 2. line_set uses it to
  // choose between the newer and the older field.
  r->CadencePhase = (r->CadenceOffset + r->CadenceCounter) % 5;
  if (r->NumHistoryBuf == 0) {
    hki_assert(HKD_PRINT_ASSERT, kFile, __LINE__, "ThreeFieldDeinterlace: NumHistoryBuf = 0, div. by zero!!");
    return false;
  }
  // A due reset starts the history at slot 0 before the field takes its
  // slot; the layout's slot-to-buffer order stays.
  if (c.reset_due) {
    // The layout has just assigned and locked buffers by this order, so it has to survive the two
    // resets.
    uint8_t order[DEINT_HISTORY_SLOTS];
    std::memcpy(order, r->HistoryOrder, sizeof order);
    DeintResetHistory(r);
    DeintResetBufferOrder(r);
    std::memcpy(r->HistoryOrder, order, sizeof order);
    VERBOSE("Deint3F: History Reset.");
  }
  // Top fields live in even slots and bottom fields in odd ones. At index 3 of 4 a top field wraps
  // to slot 0. A second field of the same parity does not advance: it overwrites its slot, with a
  // warning unless a reset explains it.
  const bool odd = (r->HistoryIndex & 1) != 0;
  if ((r->FieldType == 1 && odd) || (r->FieldType == 2 && !odd)) {
    r->HistoryIndex = (r->HistoryIndex + 1) % r->NumHistoryBuf;
  } else if (!c.reset_due) {
    hki_printf(kAlways, "Deint3F: Warning: Input-to-buffer resynchronization.\n");
  }
  r->History_[r->HistoryIndex] = static_cast<uint8_t>(r->HistoryIndex);
  r->SlotChromaSeparate[r->HistoryIndex] = 0;
  take_in_field(r, c.s, c.format);
  return true;
}

// 10. The history around the output: its slots and buffers, the fields'
// parity, the missing field's buffer and what each line set shows; false
// when the history has no slots.
bool history_around_output(ThreeFieldCall& c) {
  DeintOpRecord* r = c.r;
  c.nh = r->NumHistoryBuf;
  const uint32_t nh = c.nh;
  uint32_t* slot = c.slot;
  uint32_t* ref = c.ref;
  if (r->Verbose) {
    for (uint32_t b = 0; b < DEINT_BUFFERS; ++b)
      hki_printf(kTrace, "BufInfo[%2d].YBase = %08x  UVBase = %08x %s\n", static_cast<int>(b),
                 static_cast<unsigned>(r->BufInfo[b].YBase), static_cast<unsigned>(r->BufInfo[b].UVBase),
                 bit(r->LockedMask, b) ? "(locked)" : "");
  }
  if (nh == 0) {
    hki_assert(HKD_PRINT_ASSERT, kFile, __LINE__, "ThreeFieldDeinterlace: NumHistoryBuf = 0, div. by zero!!");
    return false;
  }
  for (uint32_t k = 0; k < 10; ++k) {
    // Adding 10 * nh keeps the difference from going below zero: index 0 of 4 slots with k = 9
    // gives 31 % 4 = 3. With fewer than ten slots the list repeats.
    slot[k] = (r->HistoryIndex + 10 * nh - k) % nh;
    ref[k] = r->HistoryOrder[slot[k]];
  }
  VERBOSE("History:    next curr prev prm1 prm2 prm3 prm4 prm5 prm6 prm7\n");
  VERBOSE("History_     %d    %d    %d    %d    %d    %d    %d    %d    %d    %d\n", r->History_[slot[0]],
          r->History_[slot[1]], r->History_[slot[2]], r->History_[slot[3]], r->History_[slot[4]], r->History_[slot[5]],
          r->History_[slot[6]], r->History_[slot[7]], r->History_[slot[8]], r->History_[slot[9]]);
  VERBOSE("RefBuffers[] %d    %d    %d    %d    %d    %d    %d    %d    %d    %d\n", static_cast<int>(ref[0]),
          static_cast<int>(ref[1]), static_cast<int>(ref[2]), static_cast<int>(ref[3]), static_cast<int>(ref[4]),
          static_cast<int>(ref[5]), static_cast<int>(ref[6]), static_cast<int>(ref[7]), static_cast<int>(ref[8]),
          static_cast<int>(ref[9]));
  c.next = ref[0];
  c.curr = ref[1];
  c.prev = ref[2];
  c.curr_bot = r->HistoryType[slot[1]] != 1;
  c.next_bot = r->HistoryType[slot[0]] != 1;
  // The opposite of curr_bot: a top field lacks the bottom lines, so m is 1.
  c.m = r->HistoryType[slot[1]] == 1;
  r->NextType = r->HistoryType[slot[0]];
  r->CurrType = r->HistoryType[slot[1]];
  c.ta = r->TemporalAverage != 0;
  // The other buffer of the current slot's pair, for example 1 beside 0 and 2 beside 3. It is used
  // only without the temporal average.
  c.missing_out = c.curr ^ 1u;
  if (!c.ta) {
    // The partner of curr receives this picture's lines and that of prev holds those of the field
    // before, so neither may be lent out as a work buffer.
    BufLock(r, c.missing_out);
    BufLock(r, c.prev ^ 1u);
  }
  VERBOSE("Deint3F: CurrImageIsBot(%d) NextImageIsBot(%d) MissingImageIsBot(%d) History_Curr(%d) MissingFieldBu(%d)\n",
          static_cast<int>(c.curr_bot), static_cast<int>(c.next_bot), static_cast<int>(c.m),
          static_cast<int>(r->History_[slot[1]]), static_cast<int>(c.missing_out));

  // What each line set shows: the program's outputs (a repeated picture shows them again).
  const uint32_t m = c.m;
  // Set here and not just in line_set, because a repeated picture runs no passes and still needs
  // to know where its lines are.
  c.half[m] = c.ta ? nh + m : c.missing_out;
  c.half[1 - m] = c.ta ? nh + 1 - m : c.curr;
  return true;
}

// The deinterlacing passes' template.
void program_template(ThreeFieldCall& c) {
  DeintProgramTemplate(c.r);  // c.t is the record's own template
  c.t.CustomAddresses = 0;
}

// The motion map of the newest field's parity, decayed and raised by the
// new field's difference from the field before it (or a farther one).
void update_motion_map(ThreeFieldCall& c, uint32_t A) {
  DeintOpRecord* r = c.r;
  DeintPassTemplate& t = c.t;
  const uint32_t next = c.next, prev = c.prev;
  // Lowers the map in place. A weight of 32 leaves values unscaled, as in the plain copies of
  // line_set, so the decay is the only change.
  DeintOpScaleOffset(r, A, A, 32, -static_cast<int32_t>(r->MotionDecay));
  int32_t offset = 0, weight = 32;
  // On first use, or in debug view 1, the old content gets weight 0 and the offset is 63, so
  // nothing stale in the buffer counts.
  if (!(r->MotionMapInit[c.next_bot] && c.s->DeintWords.DebugView != 1)) {
    r->MotionMapInit[c.next_bot] = 1;
    offset = 63;
    weight = 0;
  }
  // The lookup holds ten entries, so a longer distance uses the oldest of them.
  const uint32_t far = c.ref[r->HistoryDistance < 10 ? r->HistoryDistance : 9];
  if (bit(r->DeintFlags, 6) && bit(r->DeintFlags, 7)) {
    const uint32_t w = DeintOpAbsDiffScale(r, DeintBufAlloc(r, 1), next, far, 0, 32);
    const uint32_t u =
        DeintOpAbsDiffScale(r, DeintBufAlloc(r, 1), next, prev, -static_cast<int32_t>(r->MotionThreshold), 32);
    // Both buffers are given back before the pass that reads them, so no allocation may be put in
    // between.
    DeintBufFree(r, w);
    DeintBufFree(r, u);
    DeintOpSelectSumOffset(r, A, '>', w, u, static_cast<int32_t>(A), offset, weight);
    return;
  }
  // Flag 6 without flag 7 compares with the field just before the current one; otherwise the field
  // at the history distance is used.
  const uint32_t b = bit(r->DeintFlags, 6) ? prev : far;
  VERBOSE("DeintOpAbsDiffSumOff: inA:%d, inB:%d, out:%d, addIn:%d, off:%d\n", static_cast<int>(next),
          static_cast<int>(b), static_cast<int>(A), static_cast<int>(A), static_cast<int>(offset));
  t.VlbwSpacingX16 = r->VlbwSpacing[DEINT_SP_SELECT_SUM];
  t.InBuf[0] = next;
  t.InBuf[1] = b;
  t.InBuf[2] = next;
  t.InBuf[3] = A;
  t.OutBuf = A;
  // Lines of four buffers are interleaved, so one output line moves four input lines on: 0x4000 is
  // four times the bob's 4096.
  t.rfv_OV0_V_INC = 0x4000;
  t.rfv_OV0_P1_V_ACCUM_INIT = 128;
  // The top byte is the weight of the old map: 32 gives 0x20202000 and 0 gives 0x00202000.
  t.FourTapCoef = (static_cast<uint32_t>(weight) << 24) + 0x202000;
  t.rv_VFIR_INPUT_CONST = static_cast<uint32_t>(offset) << 16;
  t.rfv_VFIR_TAP0_INPUT_SEL = 2;
  t.rfv_VFIR_TAP1_INPUT_SEL = 1;
  t.rfv_VFIR_TAP2_INPUT_SEL = 2;
  t.rfv_VFIR_TAP3_INPUT_SEL = 0;
  t.rfv_PWLT_INPUT_SEL = 1;
  t.SrcLineScale = 4;
  t.Weave = 0;
  t.WeaveSplit = 0;
  t.rfv_VC_WEAVE_FOUR_FIELDS = 1;
  t.LineFold = 1;
  CreateDeintOp(r);
}

// The bob of the current field into d.
void bob_pass(ThreeFieldCall& c, uint32_t d) {
  DeintOpRecord* r = c.r;
  DeintPassTemplate& t = c.t;
  VERBOSE("DeintOpBob: in:%d, out:%d\n", static_cast<int>(c.curr), static_cast<int>(d));
  t.VlbwSpacingX16 = r->VlbwSpacing[DEINT_SP_BOB];
  t.InBuf[0] = c.curr;
  // The template may still describe a pass with four inputs, so the unused inputs and the
  // four-field weave are cleared here.
  t.InBuf[1] = t.InBuf[2] = t.InBuf[3] = 0;
  t.OutBuf = d;
  t.FourTapCoef = 0xFD1313FD;
  t.rv_VFIR_INPUT_CONST = 0;
  t.rfv_OV0_V_INC = 4096;
  // The start depends on which line set is being made: 96 for the bottom lines and 64 for the top.
  t.rfv_OV0_P1_V_ACCUM_INIT = c.m == 1 ? 96 : 64;
  t.SrcLineScale = 1;
  t.Weave = 0;
  t.rfv_VC_WEAVE_FOUR_FIELDS = 0;
  t.rfv_VFIR_TAP0_INPUT_SEL = t.rfv_VFIR_TAP1_INPUT_SEL = t.rfv_VFIR_TAP2_INPUT_SEL = 0;
  t.rfv_VFIR_TAP3_INPUT_SEL = 0;
  t.rfv_PWLT_EN = 0;
  t.rfv_PWLT_INPUT_SEL = 0;
  t.LineFold = 0;
  t.WeaveSplit = 1;
  CreateDeintOp(r);
  t.WeaveSplit = 0;
}

// The median of the clamp's low bound, the interpolation and the high bound into output.
void median_pass(ThreeFieldCall& c, uint32_t lo, uint32_t d, uint32_t hi, uint32_t output) {
  DeintOpRecord* r = c.r;
  DeintPassTemplate& t = c.t;
  VERBOSE("DeintOpRangeClip\n");
  VERBOSE("DeintOpMedian: inA:%d, inB:%d, inC:%d, out:%d\n", static_cast<int>(lo), static_cast<int>(d),
          static_cast<int>(hi), static_cast<int>(output));
  t.VlbwSpacingX16 = r->VlbwSpacing[DEINT_SP_MEDIAN];
  t.InBuf[0] = lo;
  t.InBuf[1] = d;
  t.InBuf[2] = hi;
  // The weave takes four inputs while the median needs three, so the high bound is given twice.
  t.InBuf[3] = hi;
  t.OutBuf = output;
  t.FourTapCoef = 0x2000;
  t.rfv_VFIR_TAP0_INPUT_SEL = t.rfv_VFIR_TAP1_INPUT_SEL = t.rfv_VFIR_TAP2_INPUT_SEL = 0;
  t.rfv_VFIR_TAP3_INPUT_SEL = 0;
  t.rfv_OV0_V_INC = 0x4000;
  t.rfv_OV0_P1_V_ACCUM_INIT = 128;
  t.SrcLineScale = 4;
  t.Weave = 0;
  t.WeaveSplit = 0;
  t.rfv_VC_WEAVE_FOUR_FIELDS = 1;
  // Switched on for this pass alone and off again after it, or the passes that follow would
  // inherit it.
  t.rfv_VLBW_DEINT_RES_OP6 = 1;
  t.LineFold = 1;
  CreateDeintOp(r);
  t.rfv_VLBW_DEINT_RES_OP6 = 0;
}

// One line set j of the output: the missing lines by bob, the present ones
// (with the temporal average) from the current field; then the method's
// copy, or the motion-adaptive clamp and median.
void line_set(ThreeFieldCall& c, uint32_t j, uint32_t S) {
  DeintOpRecord* r = c.r;
  const uint32_t m = c.m, next = c.next, prev = c.prev, curr = c.curr;
  const uint32_t* ref = c.ref;
  const bool ta = c.ta;
  // No path takes more than five of these: the reference, the bob or the neighbouring motion, the
  // motion and the two bounds.
  uint32_t temps[6];
  uint32_t nt = 0;
  auto alloc = [&]() {
    const uint32_t b = DeintBufAlloc(r, 1);
    temps[nt++] = b;
    return b;
  };
  uint32_t b, d;
  if (j == m) {
    // The reference for the absent lines is the newest field, which has the other parity, or its
    // average with an older field.
    b = ta ? DeintOpAvg(r, alloc(), next, ref[r->HistoryDistance / 2]) : next;
    d = alloc();
    bob_pass(c, d);
  } else {
    // Leaves before anything is allocated; half[j] already names the current field's buffer.
    if (!ta) return;  // the current field's own lines
    b = DeintOpAvg(r, alloc(), curr, ref[r->HistoryDistance / 2 + 1]);
    d = curr;
  }
  const uint32_t output = ta ? c.nh + j : c.missing_out;
  c.half[j] = output;
  const uint32_t method = c.s->DeintWords.DeintMethod;
  if (method == 1) {
    DeintOpScaleOffset(r, output, d, 32, 0);
  } else if (method == 2) {
    uint32_t w = b;
    // With this bit set the lines come from one neighbour unaveraged: the newer one in phases 1
    // and 4, the older in the others.
    if (bit(static_cast<uint32_t>(r->Sera[4]), 8)) w = (r->CadencePhase == 1 || r->CadencePhase == 4) ? next : prev;
    DeintOpScaleOffset(r, output, w, 32, 0);
  } else {
    uint32_t v;
    if (j == m) {
      v = DeintOpSelect(r, alloc(), '>', S, r->MotionMap[j]);
    } else {
      const uint32_t around = DeintOpSelectAboveBelow(r, alloc(), '<', r->MotionMap[1 - j], j);
      v = DeintOpSelect(r, alloc(), '>', around, r->MotionMap[j]);
    }
    // View 3 shows the motion value itself in place of the picture.
    if (c.s->DeintWords.DebugView != 3) {
      // The bounds are the reference plus and minus the motion, and the median holds the bob
      // between them. With a reference of 100 and a bob of 130, motion 4 gives 104 and motion 40
      // gives 130: still areas keep the detail in time, moving ones the bob.
      const uint32_t hi = DeintOpClampVOffset(r, alloc(), b, '+', v, 0, 0);
      const uint32_t lo = DeintOpClampVOffset(r, alloc(), b, '-', v, 0, 0);
      median_pass(c, lo, d, hi, output);
    } else {
      DeintOpScaleOffset(r, output, v, 32, 0);
    }
  }
  // Given back only now, since the median still reads several of them.
  for (uint32_t i = 0; i < nt; ++i) DeintBufFree(r, temps[i]);
}

// 10. The program: the template, the motion maps and both line sets.
void deinterlacing_program(ThreeFieldCall& c) {
  DeintOpRecord* r = c.r;
  const uint32_t m = c.m;
  program_template(c);
  const uint32_t A = r->MotionMap[c.next_bot];
  uint32_t S = DeintOpSelectAboveBelow(r, DeintBufAlloc(r, 1), '<', r->MotionMap[1 - m], m);
  // Taken before update_motion_map, so map m enters as earlier calls left it, without the newest
  // field's difference.
  if (bit(r->DeintFlags, 8)) S = DeintOpSelect(r, S, '>', r->MotionMap[m], S);
  // A paused history has no new field, and adding the old difference again would raise the map in
  // still areas.
  if (c.take_in) update_motion_map(c, A);
  for (uint32_t j = 0; j < 2; ++j) line_set(c, j, S);
  DeintBufFree(r, S);
}

// 11. Debug views.
void debug_views(ThreeFieldCall& c) {
  DeintOpRecord* r = c.r;
  const uint32_t m = c.m;
  uint32_t& missing = c.missing;
  uint32_t& present = c.present;
  missing = c.half[m];
  present = c.half[1 - m];
  if (!c.ta) present = c.curr;
  const uint32_t view = c.s->DeintWords.DebugView;
  // Shows the motion maps in place of the line sets, each at its own parity.
  if (view == 1 || view == 2 || view == 5 || view == 7) {
    missing = r->MotionMap[m];
    present = r->MotionMap[1 - m];
  } else if (view == 4) {
    missing = present = c.curr;
  } else if (view == 0 || view >= 8) {
    const uint32_t hsel = c.s->DeintWords.DebugBufferSelect;
    // Values 1 to 24 show buffers 0 to 23 for both line sets. Values 25 to 34 replace only the
    // present lines with a history entry: 27 shows ref[2], the field before the current one.
    if (hsel >= 1 && hsel <= 24) {
      missing = present = hsel - 1;
    } else if (hsel >= 25 && hsel <= 34) {
      present = c.ref[hsel - 25];
    } else if (hsel == 35) {
      present = missing;
    } else if (hsel == 36) {
      missing = present;
    } else if (hsel > 36) {
      present = c.next;
    }
  }
}

// A buffer number out of range, which a debug selection could bring, falls back to buffer 0.
uint32_t base(const DeintOpRecord* r, uint32_t b, bool uv) {
  const DeintBufInfo& e = r->BufInfo[b < DEINT_BUFFERS ? b : 0];
  return uv ? e.UVBase : e.YBase;
}

// 12. The output descriptor: the two fields woven, top or bottom first;
// false when the output has no field pitch.
bool output_descriptor(const ThreeFieldCall& c, DeintOutputDescriptor* out) {
  DeintOpRecord* r = c.r;
  const uint32_t m = c.m, nh = c.nh, missing = c.missing, present = c.present;
  std::memset(out, 0, sizeof *out);
  const uint32_t top = m == 0 ? missing : present;
  const uint32_t bottom = m == 0 ? present : missing;
  r->DeintOutputFieldPitch = r->DPitch / 2;
  const bool curr_top = !c.curr_bot;
  // Must match the pairs take_in_field writes. When fields alternate, the newest one has filled
  // the other parity's pair and this one is still whole.
  const uint32_t uv_first = c.ta ? (curr_top ? nh : nh + 2) : (curr_top ? 0 : 2);
  uint32_t y_top = base(r, top, false), y_bot = base(r, bottom, false);
  uint32_t uv_top = base(r, uv_first, true), uv_bot = base(r, uv_first + 1, true);
  const uint32_t pitch = r->DPitch;
  if (y_bot < y_top) {
    hki_printf(0x60002000, "Deint3F: Cannot weave two fields with BottomBase < TopYBase\n");
    hki_printf(0x60002000, "   for this reason the first picture has wrong UV\n");
    out->BottomFirst = 1;
    y_bot -= pitch;
    uv_bot -= pitch >> r->UVShift;
  } else {
    out->TopFirst = 1;
    // Equal bases mean that a debug view shows one buffer for both line sets, and then no step
    // back is taken.
    if (y_bot > y_top) {
      y_bot -= pitch;
      uv_bot -= pitch >> r->UVShift;
    }
  }
  // Signed and wider than the bases, because the bottom field may lie below the top one.
  const int64_t luma_gap = static_cast<int64_t>(y_bot) - y_top;
  const int64_t chroma_gap = static_cast<int64_t>(uv_bot) - uv_top;
  // One field distance describes both planes, so the chroma gap has to be half the luma gap. A
  // mismatch is reported and the descriptor is still filled in.
  if (chroma_gap * 2 != luma_gap) {
    hki_printf(0x80002000,
               "Deint3F: Output buffer configuration YTop=%d(%08x) YBot=%d(%08x) UVTop=%d(%08x) UVBot=%d(%08x).\n",
               static_cast<int>(top), static_cast<unsigned>(y_top), static_cast<int>(bottom),
               static_cast<unsigned>(y_bot), static_cast<int>(uv_first), static_cast<unsigned>(uv_top),
               static_cast<int>(uv_first + 1), static_cast<unsigned>(uv_bot));
    hki_printf(0x60002000, "Deint3F: Unsupported output buffer configuration !!!");
  }
  // Reached when DPitch is below 2; the division for the field distance comes after it.
  if (r->DeintOutputFieldPitch == 0) {
    hki_assert(HKD_PRINT_ASSERT, kFile, __LINE__, "ThreeFieldDeinterlace: DeintOutputFieldPitch = 0, div. by zero!!");
    return false;
  }
  out->Format = r->OutFormat;
  out->YBase[0] = y_top;
  out->YBase[1] = y_bot;
  out->UVBase[0] = uv_top;
  out->UVBase[1] = uv_bot;
  // Counted in field pitches. With DPitch 1024 and luma fields of 245760 bytes the gap is 244736,
  // and over 512 that is 478. A gap of 0 is given as 1.
  out->FieldDistance = luma_gap == 0 ? 1 : static_cast<uint32_t>(luma_gap / r->DeintOutputFieldPitch);
  out->Pitch = r->DeintOutputFieldPitch;
  out->ChromaFullHeight = r->UVShift == 0;
  out->NotFrame = !r->SrcIsFrame;
  out->Is422 = r->Is422;
  if (bit(static_cast<uint32_t>(r->Sera[4]), 7)) {
    // The template still holds the spacing of the last pass set up in it; 40 is split into 2 whole
    // and 8 sixteenths.
    out->Spacing[0] = c.t.VlbwSpacingX16 / 16u;
    out->Spacing[1] = c.t.VlbwSpacingX16 % 16u;
  }
  out->Counter = c.s->DeintWords.OutputCounter;
  out->CadenceOffset = r->CadenceOffset;
  // The address of the live counter and not its value, so the descriptor relies on the overlay
  // state staying in place.
  out->AcceptedFields = &r->FieldsAccepted;
  out->ChromaLayout = r->ChromaOrder[curr_top ? 0 : 1] ? 2 : r->Is422;
  out->Two = 2;
  ++r->FieldsProduced;
  return true;
}

// 13. Statistics: the buffers touched and the memory they used.
void statistics(DeintOpRecord* r) {
  r->TouchedMaskTotal |= r->TouchedMask;
  r->MemoryOverrunsTotal += r->MemoryOverruns;
  uint32_t highest = 0;
  // Finds the highest touched buffer; those below it count as used even if no pass touched them.
  for (uint32_t b = 0; b < DEINT_BUFFERS; ++b)
    if (bit(r->TouchedMask, b)) highest = b;
  uint32_t end = r->LayoutStart;
  for (uint32_t b = 0; b <= highest; ++b) {
    // Buffers taken out of use keep an end offset past the window, so they are left out by their
    // base.
    if (r->BufInfo[b].YEnd > end && r->BufInfo[b].YBase != 0xFFFFFFFF) end = r->BufInfo[b].YEnd;
    if (r->BufInfo[b].UVEnd > end && r->BufInfo[b].UVBase != 0xFFFFFFFF) end = r->BufInfo[b].UVEnd;
  }
  r->MemoryUsed = end - r->LayoutStart;
  VERBOSE("BuffersTouched=%08x(%08x), MemoryUsed=%d bytes, MemoryOverruns(+%d=%d), VLBOp_Skew=%d fields\n",
          static_cast<unsigned>(r->TouchedMask), static_cast<unsigned>(r->TouchedMaskTotal),
          static_cast<int>(r->MemoryUsed), static_cast<int>(r->MemoryOverruns),
          static_cast<int>(r->MemoryOverrunsTotal), static_cast<int>(r->FieldsProduced - r->FieldsAccepted));
}
}  // namespace

// Returns 1 when the call can deinterlace and 0 when it cannot or has failed. A null out is
// allowed: the call then stops after activation, without taking in a field or building passes.
uint32_t ThreeFieldDeinterlace(tag_HKD_DEVICE_INFO* info, OvlhkiOverlayState* s, DeintOutputDescriptor* out) {
  DeintOpRecord* r = &s->Deint;
  ThreeFieldCall c{info, s, r, r->Tmpl};
  // 1. Start.
  r->DeiShutdown = 0;
  r->PassNo = 0;
  if (r->PassesQueuedWord) *r->PassesQueuedWord = 0;
  c.start_write = s->VLBTableWrite;
  c.format = DeintSourceFormat(s);

  // A repeat needs a picture from an earlier call, so an inactive deinterlacer takes the normal
  // path. The layout, locks and history are left as they were.
  if (s->DeintWords.RepeatOutput && r->Active) {
    VERBOSE("Deint3F: Repeat output picture.");
    c.build = false;
    c.take_in = false;
  } else {
    if (!eligible(c)) return 0;
    activate(c);
    if (!out) return 1;
    choose_intake(c);
    DeintPrepareTemplate(r);  // 7. The template.
    if (c.take_in && !take_in_new_field(c)) return 0;
    DeintReleaseDecoder(r);  // 9. The decoder's release.
  }
  if (!out) return 1;

  // 10. Output.
  if (!history_around_output(c)) return 0;
  // For a repeat the buffers named by history_around_output already hold the picture.
  if (c.build) deinterlacing_program(c);
  debug_views(c);
  if (!output_descriptor(c, out)) return 0;
  statistics(r);
  // 14. A call short of work buffers is undone.
  if (r->MemoryOverruns) {
    // Also keeps a later repeat request from showing this unfinished picture.
    r->Active = 0;
    hki_assert(HKD_PRINT_ASSERT, kFile, __LINE__, "Multi-Field Deinterlacing: Insufficient memory.");
    // Puts the table's write position back to its place on entry, which drops the passes of this
    // call. The descriptor has been filled by now, so the caller must go by the return value.
    s->VLBTableWrite = c.start_write;
    return 0;
  }
  return 1;
}
