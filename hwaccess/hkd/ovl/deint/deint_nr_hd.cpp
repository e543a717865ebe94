// The HD noise reducer of the chips with HD noise reduction or the HD
// multi-field deinterlacer: fields and frames through the four history
// rings, the measurement window that walks the picture (raster or free),
// the partial chip measurement pass, the blend, the HD deinterlacer's
// motion map, max difference, bob and mix, the in-place reading of
// format-13 fields on the set's own chips, and the output descriptor.
#include <cstring>

#include "hwaccess/hkd/dbg/hkd_dbg.h"
#include "hwaccess/hkd/ovl/deint/deint_history.h"

namespace {
constexpr char kFile[] = "hkd/ovl/dintsera";
constexpr uint32_t kTrace = 0x2000;
constexpr uint32_t kAlways = 0x80002000;

// n must stay below 32, since shifting a 32-bit word by its full width or more is undefined.
bool bit(uint32_t word, uint32_t n) { return (word >> n & 1u) != 0; }

// Expects a DeintOpRecord pointer named r in the calling scope; the do/while wrapper lets the
// macro stand as one statement under an if or else.
#define VERBOSE(...)                                 \
  do {                                               \
    if (r->Verbose) hki_printf(kTrace, __VA_ARGS__); \
  } while (0)

// Returns a reference, so callers repoint a buffer by assigning to its YBase or UVBase. A number
// outside the table lands on entry 0 instead of on memory behind the array.
DeintBufInfo& entry(DeintOpRecord* r, uint32_t b) { return r->BufInfo[b < DEINT_BUFFERS ? b : 0]; }

// The set's own chips, which read format-13 fields in place.
bool own_chip(uint32_t chip) { return chip == 0x14884 || chip == 0x34884 || chip == 0x14886 || chip == 0x24886; }

// The tuning is signed and comes back unsigned, so a negative entry turns into a very large number
// in the window arithmetic.
uint32_t hd_word(const DeintOpRecord* r, uint32_t n) { return static_cast<uint32_t>(r->NmTuningHD.Tuning[n]); }

// The measurement window of this field: its size, the area's origin, its
// place by raster or free placement, the position on a 128-pixel grid.
void place_window(tag_HKD_DEVICE_INFO* info, DeintOpRecord* r, const OvlhkiOverlayState* s) {
  const uint32_t W = s->DeintWords.SourceWidth, H = s->DeintWords.SourceHeight;
  // The area's edges are percentages of the source, rounded down: a width of 1920 with LEFT 25 and
  // RIGHT 75 gives x0 = 480 and x1 = 1440. Crossed edges give an area of 0 below rather than a
  // wrapped unsigned difference.
  const uint32_t x0 = W * hd_word(r, nmhd::LEFT) / 100, x1 = W * hd_word(r, nmhd::RIGHT) / 100;
  const uint32_t y0 = H * hd_word(r, nmhd::TOP) / 100, y1 = H * hd_word(r, nmhd::BOTTOM) / 100;
  const uint32_t area_w = x1 > x0 ? x1 - x0 : 0, area_h = y1 > y0 ? y1 - y0 : 0;
  // A tuned size of 0 means a quarter of the area, so an area 960 wide gives a window 240 wide.
  const uint32_t w = hd_word(r, nmhd::WIDTH) ? hd_word(r, nmhd::WIDTH) : area_w >> 2;
  const uint32_t h = hd_word(r, nmhd::HEIGHT) ? hd_word(r, nmhd::HEIGHT) : area_h >> 2;
  // The low half holds this call's size and the high half the previous call's, so readers must
  // mask with 0xFFFF. A width of 0xF0 followed by one of 0x100 leaves 0x00F00100.
  r->HdNmWidth = ((r->HdNmWidth & 0xFFFF) << 16) | (w & 0xFFFF);
  r->HdNmHeight = ((r->HdNmHeight & 0xFFFF) << 16) | (h & 0xFFFF);
  const uint32_t ox = s->DeintWords.WindowX + x0, oy = s->DeintWords.WindowY + y0;
  uint32_t x, y;
  // Raster placement goes left to right, then down, one window a call. An area of 960x540 with a
  // 240x180 window has 4 columns and 3 rows; counter 6 gives row 1, column 2, hence x = ox + 480
  // and y = oy + 180. The zero checks keep a window of no size, or one larger than the area, from
  // dividing by zero; it then sits at the area's origin.
  if (hd_word(r, nmhd::MODE) == 0) {
    const uint32_t columns = w ? area_w / w : 0, rows = h ? area_h / h : 0;
    uint32_t& counter = g_deint_module.HdRaster;
    // Checked before use and not after the increment, because the tuning or the source size may
    // have shrunk the grid since the last call.
    if (counter >= columns * rows) counter = 0;
    const uint32_t row = columns ? counter / columns : 0, column = columns ? counter % columns : 0;
    ++counter;
    x = ox + column * w;
    y = oy + row * h;
  } else if (hd_word(r, nmhd::X) || hd_word(r, nmhd::Y)) {
    // A tuned position is taken as it is, without adding the area's origin ox, oy.
    x = hd_word(r, nmhd::X);
    y = hd_word(r, nmhd::Y);
  } else {
    // The range handed over is at least 1 even where the window fills or exceeds the area, which
    // also keeps the unsigned subtraction from wrapping.
    x = ox + DeintRandom(info, area_w > w ? area_w - w : 1);
    y = oy + DeintRandom(info, area_h > h ? area_h - h : 1);
  }
  // x goes down to a multiple of 128, or up to the first multiple at or right of ox if that would
  // leave the area on the left. With ox = 100, x = 300 gives 256, while x = 120 would give 0 and
  // so becomes 128.
  uint32_t grid = x & ~127u;
  if (grid < ox) grid = (ox + 127) & ~127u;
  r->HdNmX = grid;
  r->HdNmY = y;
  // Sized for the window's full height h, although partial_measurement halves the height for
  // separate fields; the size recorded here therefore does not depend on the field type.
  uint32_t pitch = 0, lines = 0;
  DeintHdSizes(&pitch, &lines, 0, w, h);
  r->HdNmPixels = w * h;
  r->NrHdSize = pitch * lines;
}

// The partial chip measurement over the window into its target.
void partial_measurement(DeintOpRecord* r, OvlhkiOverlayState* s, uint32_t source, uint32_t target) {
  DeintPassTemplate& t = r->Tmpl;
  VERBOSE("DeintOpPartialHwNm %d to %d\n", static_cast<int>(source), static_cast<int>(target));
  // The copy has to be taken before the reset, because the template is shared with the call's
  // later passes and the history's pitch and height are put back from it.
  const DeintPassTemplate kept = t;
  ResetRegToDefault(r);
  t.Name = 0x20704E4D;
  // take_in raises this flag when the newest luma entry points into the decoder's frame store, so
  // the measurement must carry the same extra words to read that picture.
  if (s->DeintWords.ExtraWordFlag) {
    t.ExtraValid = 1;
    t.Extra[0] = s->DeintWords.ExtraWords[0];
    t.Extra[1] = s->DeintWords.ExtraWords[1];
  }
  t.InBuf[0] = entry(r, source).YBase;
  t.OutBuf = entry(r, target).YBase;
  t.rfv_OV0_P1_H_STEP_BY = 1;
  t.rfv_OV0_P1_V_ACCUM_INIT = 64;
  t.rfv_OV0_V_INC = 4096;
  t.ExplicitWindow = 1;
  const uint32_t w = r->HdNmWidth & 0xFFFF;
  uint32_t h = r->HdNmHeight & 0xFFFF;
  // A separate field holds half of the window's lines, so a height of 180 becomes 90; frames, and
  // fields lying inside a frame, keep the full height.
  if (r->FieldType != 3 && !r->SrcIsFrame) h /= 2;
  t.rfv_OV0_SOURCE_X_START = static_cast<uint16_t>(r->HdNmX);
  // The window's ends are inclusive, hence the - 1: HdNmX = 256 with w = 240 ends at 495.
  t.rfv_OV0_SOURCE_X_END = static_cast<uint16_t>(r->HdNmX + w - 1);
  // A bottom field starts one line further down.
  const uint32_t top = r->HdNmY + (r->FieldType == 2 ? 1u : 0u);
  t.rfv_OV0_SOURCE_Y_START = static_cast<uint16_t>(top);
  t.rfv_OV0_SOURCE_Y_END = static_cast<uint16_t>(top + h - 1);
  uint32_t pitch = 0, lines = 0;
  DeintHdSizes(&pitch, &lines, 0, w, h);
  t.rv_VLBW_PITCH = static_cast<uint16_t>(pitch);
  t.rfv_VLBW_HEIGHT = static_cast<uint16_t>(lines);
  t.rfv_OV_DEINT_NM_ENABLE = 1;
  CreateDeintOp(r);
  // The template's window, pitch and height as they were.
  t.ExplicitWindow = kept.ExplicitWindow;
  t.rfv_OV0_SOURCE_X_START = kept.rfv_OV0_SOURCE_X_START;
  t.rfv_OV0_SOURCE_X_END = kept.rfv_OV0_SOURCE_X_END;
  t.rfv_OV0_SOURCE_Y_START = kept.rfv_OV0_SOURCE_Y_START;
  t.rfv_OV0_SOURCE_Y_END = kept.rfv_OV0_SOURCE_Y_END;
  t.rv_VLBW_PITCH = kept.rv_VLBW_PITCH;
  t.rfv_VLBW_HEIGHT = kept.rfv_VLBW_HEIGHT;
  // The two enables are cleared rather than restored, so that later passes do not measure or carry
  // the extra words. Name, InBuf[0], OutBuf and the step registers stay as this pass left them.
  t.rfv_OV_DEINT_NM_ENABLE = 0;
  t.ExtraValid = 0;
}

// The field or frame into its history (or raw history) slot; false when a
// planar source would need a local copy.
bool take_in(tag_HKD_DEVICE_INFO* info, DeintOpRecord* r, OvlhkiOverlayState* s, uint32_t format,
             const DeintWorkingSet& ws, bool raw_y, bool raw_uv) {
  // Three ways in: the decoder's frame store read in place, a matching source read in place, or a
  // copy into the slot's own memory. In place means that just the table's base addresses change
  // and no pass is queued, so the history then refers to the source picture itself.
  DeintPassTemplate& t = r->Tmpl;
  DeintOverlayWords& in = s->DeintWords;
  const uint32_t chip = info->chip_id;
  const bool frame = r->FieldType == 3, bottom = r->FieldType == 2;
  const bool own_field13 = own_chip(chip) && format == 13 && !frame;
  // With a raw ring in use the new field goes there, which leaves the filtered slot free as the
  // target of blend.
  const uint32_t ytgt = raw_y ? ws.RawY[0] : ws.Y[0];
  const uint32_t uvtgt = raw_uv ? ws.RawUV[0] : ws.UV[0];
  const uint32_t index = in.CurrentField ? in.CurrentField->FieldIndex : in.InFieldIndex[0];
  if (own_field13 && in.ChosenHdMFD && in.HdFieldPair) {
    // The decoder's frame store read in place.
    in.ExtraWordFlag = 1;
    in.ExtraWords[0] = 1;
    in.ExtraWords[1] = bottom ? 1 : 0;
    in.ExtraWords[2] = index % 4;
    entry(r, ytgt).YBase = in.InLumaBase;
    entry(r, uvtgt).UVBase = in.InChromaBase;
  } else if ((format == r->OutFormat || format == 16) && in.InPitch == r->DPitch && !(r->SrcIsFrame && !frame) &&
             !bit(r->DeintFlags, 2)) {
    // Reading in place needs an equal layout and pitch, and a field must not lie inside a frame,
    // because later passes read the slot with the history's own pitch and line order.
    entry(r, ytgt).YBase = in.InLumaBase;
    entry(r, uvtgt).UVBase = in.InChromaBase;
  } else {
    if (r->PlanarCapture) {
      hki_assert(HKD_PRINT_ASSERT, kFile, __LINE__,
                 "NRHD: This planar source is not compatible and we cannot afford to make local copies.");
      hki_printf(0x20002000,
                 "NRHD: InFmt=%d OutFmt=%d SrcIsFrame=%d ChosenHdMFD=%d SrcPitch=%d DPitch=%d SrcWidth=%d\n",
                 static_cast<int>(format), static_cast<int>(r->OutFormat), static_cast<int>(r->SrcIsFrame),
                 static_cast<int>(in.ChosenHdMFD), static_cast<int>(in.InPitch), static_cast<int>(r->DPitch),
                 static_cast<int>(r->WinWidth));
      return false;
    }
    DeintCopyTemplate(r, in, format, frame);
    t.OutBuf = entry(r, ytgt).YBase;
    VERBOSE("Copy %d, HistoryOrder[%d]\n", static_cast<int>(t.PlaneSelect), static_cast<int>(r->HistoryIndex));
    CreateDeintOp(r);
    if (own_field13) {
      entry(r, uvtgt).UVBase = in.InChromaBase;
    } else {
      // The chroma copy reuses the luma copy's template, so the height is saved here, shifted for
      // chroma (540 lines become 270 with UVShift 1) and put back afterwards.
      const uint16_t height = t.rfv_VLBW_HEIGHT;
      t.rfv_VLBW_HEIGHT = static_cast<uint16_t>(height >> r->UVShift);
      t.Name = 0x20754350;
      if (format == 13 || format == 16) {
        t.PlaneSelect = r->PlanarCapture ? 2 : 3;
        if (r->PlanarCapture) t.InBuf[0] = in.InChromaBase;
        // Doubling the vertical step where UVShift is 1 lets half as many output lines span the
        // same source height.
        t.rfv_OV0_V_INC <<= r->UVShift;
      } else {
        t.PlaneSelect = 3;
        // Remembered per chroma slot, because output_descriptor looks it up later to choose the
        // chroma layout, possibly in a paused call that copies nothing.
        r->SlotChromaSeparate[r->UVHistoryIndex % DEINT_HISTORY_SLOTS] = bottom ? 1 : 0;
      }
      t.OutBuf = entry(r, uvtgt).UVBase;
      CreateDeintOp(r);
      t.rfv_VLBW_HEIGHT = height;
    }
  }
  if (own_field13) {
    // The pitch of the decoder's picture and its field pairing.
    for (uint32_t& f : in.SurfacePitchFlags) f = 1;
    in.SurfacePitchFlag = 1;
    // Bit 0 is the field index's parity and bit 1 marks a bottom field: index 5 in a bottom field
    // gives 1 | 2 = 3.
    uint32_t code = (index & 1u) | (bottom ? 2u : 0u);
    const uint32_t n = r->NumHistoryBuf;
    // Adding n - 1 steps back one slot without going below zero: with n = 10 and HistoryIndex 0 it
    // looks at slot 9. Testing n first avoids a modulo by zero.
    const bool previous_valid = n && r->HistoryValid[(r->HistoryIndex + n - 1) % n % DEINT_HISTORY_SLOTS];
    // With the HD deinterlacer the present field is Y[1], one field behind the newest, so the code
    // saved by the previous call is handed on. It must be read before the next line replaces it.
    if (in.ChosenHdMFD && previous_valid) code = g_deint_module.HdPairCode;
    g_deint_module.HdPairCode = (index & 1u) | (bottom ? 2u : 0u);
    in.FieldPairCode = code;
    // Where the raw chroma ring is in use, uvtgt was the raw entry, so the filtered entry is
    // pointed at the decoder's chroma here as well.
    entry(r, ws.UV[0]).UVBase = in.InChromaBase;
  }
  return true;
}

// One call's overlay, its noise reducer and the figures its steps hand on.
struct NrHdCall {
  // The first six members are filled by position in NRHD, so their order must match that
  // initializer. t and words are references into the overlay's state: a step that writes them
  // changes the shared template and words, not a copy.
  tag_HKD_DEVICE_INFO* info;
  OvlhkiOverlayState* s;
  DeintOpRecord* r;
  DeintPassTemplate& t;
  DeintOverlayWords& words;
  uint32_t chip;
  DeintWorkingSet ws{};
  uint32_t start_write = 0, format = 0, features = 0, p0 = 0;
  // Fields or frames, and what the call does with them.
  bool restart = false, frame = false, own_field13 = false, nr = false, bypass = false, measure = false;
  bool reset_due = false, taking = true, hdmfd = false;
  bool raw_y = false, raw_uv = false, second_uv = false;
  // The working set's parity and the program's buffers.
  uint32_t curr_bot = 0, next_bot = 0, m = 0, method = 0, spatial = 0;
  // These are numbers in the buffer table, not addresses. shown_fields fills them, so
  // hd_deinterlacer and output_descriptor have to run after it.
  uint32_t uv_next = 0, uv_curr = 0, next = 0, curr = 0, prev = 0;
  bool hd_program = false, raw_display = false;
};

bool valid(const NrHdCall& c, uint32_t k) { return DeintSlotValid(c.r, k); }

// 1., 2. Start: the per-call words the passes set; the scene change with
// the pass's own hold; the decoder's status.
void start_call(NrHdCall& c) {
  DeintOpRecord* r = c.r;
  DeintOverlayWords& words = c.words;
  // The write position is kept so that a failed copy or an allocation failure can take the
  // line-buffer table back to where the call began.
  c.start_write = DeintStartCall(r, c.s);
  // take_in sets these words just for the sources that need them, so they are cleared up front;
  // otherwise a value from an earlier field would carry over.
  for (uint32_t& f : words.SurfacePitchFlags) f = 0;
  words.FieldPairCode = 0;
  words.ExtraWordFlag = 0;
  DeintScdTuning(r, &g_deint_module.HdScdHold);
  DeintDecoderStatusTrace(c.info, r);
}

// 4. Eligibility; true when this call cannot run.
bool ineligible(NrHdCall& c) {
  DeintOpRecord* r = c.r;
  DeintOverlayWords& words = c.words;
  const uint32_t chip = c.chip;
  c.format = DeintSourceFormat(c.s);
  const uint32_t format = c.format;
  // A refusal is collected instead of returned at once, because field_geometry and buffer_layout
  // still run and rely on the formats and shifts set further down.
  bool disabled = false;
  c.restart = DeintEligibilityStart(r, words, DEINT_KIND_NR_HD);
  if (DeintUnsupportedFormat(format, true, r->Verbose != 0, "NRHD")) disabled = true;
  r->OutFormat = 13;
  r->Is422 = 0;
  r->UVShift = format == 13 ? 1 : 0;
  r->PlanarCapture = format == 16;
  if (DeintOutsideCapabilities(r, r->Verbose != 0, "NRHD")) disabled = true;
  // A plain assignment is enough, since the state so far goes in and the combined state comes
  // back.
  disabled = DeintChipOrOverlayUnsupported(r, c.s, chip, disabled, "NRHD");
  c.features = c.s->LoopbackFeatureMask;
  // Either feature keeps the pass alive; it is refused when both are missing.
  if (!bit(c.features, 8) && !bit(c.features, 11)) {
    VERBOSE("%s: NR and MFD disabled.\n", "NRHD");
    disabled = true;
  }
  if (DeintForcedOff(static_cast<uint32_t>(r->Sera[4]), r->Verbose != 0, "NRHD")) disabled = true;
  return disabled;
}

// Geometry of fields or frames; a format-13 field on the set's own chips
// keeps its picture's pitch. Then whether noise reduction and its
// measurement run.
void field_geometry(NrHdCall& c) {
  DeintOpRecord* r = c.r;
  c.frame = r->FieldType == 3;
  c.own_field13 = own_chip(c.chip) && c.format == 13 && !c.frame;
  r->FieldLines = c.frame ? r->MaxHeight : r->MaxHeight / 2;
  // Otherwise the pitch is the width rounded up to 128: 1900 gives 1920. Taking the picture's own
  // pitch for own_field13 is what allows the slots to refer to the decoder's memory.
  r->DPitch = c.own_field13 ? c.words.InPitch : (r->MaxWidth + 127) & ~127u;
  r->FieldLinePixels = r->DPitch;
  r->FieldYSize = r->FieldLinePixels * r->FieldLines;
  // For a pitch of 1920 and 540 field lines the luma takes 1036800 bytes, and the chroma 518400
  // with UVShift 1 or as much as the luma with UVShift 0.
  r->FieldUVSize = r->FieldLinePixels * (r->FieldLines >> r->UVShift);  // plane mode 2
  // A changed size makes the stored fields useless for comparison, so it forces a restart; an
  // unchanged size must not clear a restart asked for earlier.
  if (DeintFieldTotal(r, "NRHD")) c.restart = true;
  c.nr = bit(r->DeintFlags, 13);
  c.p0 = static_cast<uint32_t>(r->NrParam[0]);
  c.bypass = bit(c.p0, 0);
  c.measure = hd_word(r, nmhd::ENABLE) != 0 && c.nr && !c.bypass;
}

// 6. The layout; false (the pass made inactive) when this call cannot run.
bool buffer_layout(NrHdCall& c, bool disabled) {
  DeintOpRecord* r = c.r;
  // Comes before DeintBufLayout, so that a cleared table is laid out again within this same call.
  DeintNewLayoutKind(r, c.restart);
  r->InPlace = r->PlanarCapture;
  if (!disabled && DeintBufLayout(r, c.info, DEINT_KIND_NR_HD) != 0) disabled = true;
  // Maps 2 and 3 are the motion maps, one for each parity of missing lines; maps 0 and 1 are the
  // spatial outputs between which NRHD alternates.
  for (uint32_t p = 0; p < 2; ++p) r->NrMotionMap[p] = r->ExtraMap[2 + p];
  r->HdNmTarget = r->NrHdBuf;
  return DeintEligibilityEnd(r, c.s, disabled, "NRHD");
}

// 7. Activation: a new start restarts the rings and resets the history.
void activate(NrHdCall& c) {
  DeintOpRecord* r = c.r;
  if (DeintActivate(r, r->Verbose != 0, "NRHD")) c.restart = true;
  if (c.restart) DeintRingsRestart(r);
  // A reset is also due without a restart while the history is not primed. It is latched here
  // because take_in_new primes the history before it uses the flag.
  c.reset_due = c.restart || !r->Primed;
}

// Whether the new field or frame is taken in, or the history paused.
void choose_intake(NrHdCall& c) {
  DeintOpRecord* r = c.r;
  // No pause while a reset is due, since there would be no usable history to go on with. Bit 0 of
  // the SERA options pauses regardless, while the NrParam conditions count just with noise
  // reduction on. A paused call leaves the rings where they are and works on the fields already
  // there.
  if (!c.reset_due && (bit(static_cast<uint32_t>(r->Sera[4]), 0) || (c.nr && (bit(c.p0, 8) || r->NrParam[14] != 0)))) {
    if (r->Verbose) hki_printf(0x40002000, "NRHD: Pausing.");
    c.taking = false;
  }
}

// 8., 9. The new field or frame into the rings and its history; false (the
// pass made inactive where the copy failed) when it cannot be.
bool take_in_new(NrHdCall& c) {
  DeintOpRecord* r = c.r;
  DeintWorkingSet& ws = c.ws;
  DeintPrime(r, r->Verbose != 0, "NRHD");
  const uint32_t newest = r->HistoryIndex % DEINT_HISTORY_SLOTS;
  // With the HD deinterlacer on, a second field of the same type as the newest overwrites that
  // slot instead of advancing, so top and bottom keep alternating in the ring. A frame, a due
  // reset or a call without that deinterlacer takes a new slot.
  if (r->FieldType != r->HistoryType[newest] || c.frame || c.reset_due || !c.hdmfd) {
    if (!DeintAdvanceRings(r, "NRHD")) return false;
  } else {
    hki_printf(kAlways, "NRHD: Warning: Input-to-buffer resynchronization.\n");
  }
  // Has to follow the advance, because it resolves ws and index 0 must mean the slot now being
  // filled.
  DeintIntoNewSlots(r, c.reset_due, r->Verbose != 0, "NRHD", &ws);
  const bool raw_y = c.nr && !c.bypass && r->RawYEnable, raw_uv = c.nr && !c.bypass && r->RawUVEnable;
  const bool copied = take_in(c.info, r, c.s, c.format, ws, raw_y, raw_uv);
  return DeintIntakeDone(r, c.s, copied, c.start_write, c.nr && c.bypass, ws);
}

// The decoder's release, the working set and the template's program.
void release_and_program(NrHdCall& c) {
  DeintOpRecord* r = c.r;
  // Runs for paused calls too, which skipped take_in_new and so have no working set yet.
  DeintReleaseAndProgram(r, &c.ws);
  c.raw_y = c.nr && !c.bypass && r->RawYEnable;
  c.raw_uv = c.nr && !c.bypass && r->RawUVEnable;
  c.second_uv = c.format != 13 && c.format != 16 && !bit(r->DeintFlags, 16);
}

// The raw field brought into the filtered history where no blend runs.
void raw_to_filtered(const NrHdCall& c) { DeintRawToFiltered(c.r, c.ws, c.raw_y, c.raw_uv, c.second_uv); }

// 10. The working set: its trace and the fields' parity.
void working_set(NrHdCall& c) {
  DeintOpRecord* r = c.r;
  const DeintWorkingSet& ws = c.ws;
  DeintTraceHistory(r, ws);
  const uint32_t curr_type = r->HistoryType[ws.Slot[1]], next_type = r->HistoryType[ws.Slot[0]];
  c.curr_bot = curr_type != 1;
  c.next_bot = next_type != 1;
  // The missing lines have the opposite parity of the current field: type 1 gives curr_bot = 0 and
  // m = 1, type 2 gives curr_bot = 1 and m = 0.
  c.m = curr_type == 1;
  r->NextType = static_cast<uint8_t>(next_type);
  r->CurrType = static_cast<uint8_t>(curr_type);
  r->MissingLinesBottom = c.m;
  VERBOSE("NRHD: CurrImageIsBot(%d) NextImageIsBot(%d) MissingImageIsBot(%d)\n", static_cast<int>(c.curr_bot),
          static_cast<int>(c.next_bot), static_cast<int>(c.m));
  c.method = c.words.DeintMethod;
  // Format 13 gets no deinterlacing passes here; output_descriptor hands its tuning on in
  // HdDisplayWords.
  c.hd_program = c.hdmfd && c.format != 13;
}

// 12.1 The noise measurement, every so many calls.
void noise_measurement(const NrHdCall& c) {
  DeintOpRecord* r = c.r;
  const int32_t* q = r->NrParam;
  const uint32_t* Y = c.ws.Y;
  if (c.nr && valid(c, 3)) {
    const int32_t period = q[64];
    // A period of 4 measures on every fourth eligible call; zero or less measures on each one and,
    // by the short circuit, leaves the counter alone.
    if (period <= 0 || (++g_deint_module.HdNmCalls % static_cast<uint32_t>(period)) == 0) {
      // A non-zero q[63] picks the filtered field; otherwise the raw one is measured where a raw
      // ring is in use.
      const uint32_t address = q[63] ? entry(r, Y[3]).YBase : entry(r, c.raw_y ? c.ws.RawY[3] : Y[3]).YBase;
      DeintScheduleNoiseJob(c.info, r, address, c.frame ? 1 : 0, r->FieldLines, 1);
    }
  }
}

// 12.4 The HD motion map of the missing lines.
void hd_motion_map(const NrHdCall& c) {
  DeintOpRecord* r = c.r;
  const DeintWorkingSet& ws = c.ws;
  const uint32_t* Y = ws.Y;
  const uint32_t chip = c.chip;
  if (!c.hd_program) return;
  c.t.HardCodedSpacingX16 = 137;
  if (c.taking && valid(c, 2) && r->Hdmfd[19]) {
    const bool pair = (chip == 0x34884 || chip == 0x24886) && c.words.HdFieldPair;
    const uint32_t n = c.raw_y ? ws.RawY[0] : Y[0], p2 = c.raw_y ? ws.RawY[2] : Y[2];
    // -1 stands for no buffer four fields back, as for a decoder field pair on these two chips.
    const int32_t p4 = pair ? -1 : static_cast<int32_t>(c.raw_y ? ws.RawY[4] : Y[4]);
    // Just the map for the missing parity is updated; the other one dates from an earlier field,
    // and hd_deinterlacer uses both.
    DeintOpFwUpdateNrMotionMap(c.info, r, r->NrMotionMap[c.m], n, p2, p4);
  }
}

// 12.5 The blend of luma and chroma.
void blend(NrHdCall& c) {
  DeintOpRecord* r = c.r;
  const DeintWorkingSet& ws = c.ws;
  const uint32_t* Y = ws.Y;
  const int32_t* q = r->NrParam;
  const uint32_t chip = c.chip, q13 = static_cast<uint32_t>(q[13]);
  const bool frame = c.frame, raw_y = c.raw_y, raw_uv = c.raw_uv;
  c.raw_display = bit(c.p0, 7) || bit(q13, 0) || bit(q13, 1);
  // If the raw picture is to be shown but there is no raw ring, the blend is skipped: the field
  // was taken straight into Y[0], and filtering would overwrite the only copy.
  if (!(c.nr && !c.bypass && !(c.raw_display && !r->RawYEnable))) return;
  const bool runs = c.hdmfd ? (valid(c, 2) || (valid(c, 1) && c.format == 13 && own_chip(chip))) : valid(c, 1);
  if (!runs) {
    // Without enough history the filtered slot would stay unwritten, as the field went to the raw
    // ring. A paused call brought in no new field and needs no copy.
    if (c.taking) raw_to_filtered(c);
    return;
  }
  if ((bit(c.p0, 1) || q[15] != 0) && !r->RawYEnable)
    hki_assert(HKD_PRINT_ASSERT, kFile, __LINE__,
               "NRHD: NR debug map shows corrupt data without Raw History buffers enabled.");
  c.t.HardCodedSpacingX16 = 100;
  if (r->Hdmfd[18]) {
    // Frames compare with the previous frame, fields with the one two back, which has the same
    // parity.
    const uint32_t compare = frame ? Y[1] : Y[2];
    const uint32_t old = frame || chip == 0x34884 ? Y[1] : Y[2];
    const uint32_t alt = frame ? (raw_y ? ws.RawY[1] : Y[1]) : (raw_y ? ws.RawY[2] : Y[2]);
    DeintOpFwNrDiffBlend(c.info, r, 2, Y[0], q[8], q[4], q[5], q[6], q[7], q[9], compare, raw_y ? ws.RawY[0] : Y[0],
                         old, alt, 0, 0, 2);
  }
  if (bit(r->DeintFlags, 17)) {
    const uint32_t newest = raw_uv ? ws.RawUV[0] : ws.UV[0];
    // With this bit set the newest chroma stands in for the older inputs too, so nothing from an
    // earlier field is mixed in; otherwise the chroma two slots back is used.
    if (bit(q13, 2))
      DeintOpFwNrDiffBlend(c.info, r, 3, ws.UV[0], q[67], q[65], q[66], q[10], q[11], q[12], newest, newest, newest,
                           newest, 0, 0, 2);
    else
      DeintOpFwNrDiffBlend(c.info, r, 3, ws.UV[0], q[67], q[65], q[66], q[10], q[11], q[12], ws.UV[2], newest, ws.UV[2],
                           raw_uv ? ws.RawUV[2] : ws.UV[2], 0, 0, 2);
  }
}

// 12.6 The raw fields shown instead.
void shown_fields(NrHdCall& c) {
  DeintWorkingSet& ws = c.ws;
  uint32_t* Y = ws.Y;
  const uint32_t q13 = static_cast<uint32_t>(c.r->NrParam[13]);
  // The raw ring is resolved 5 deep against 10 for the luma, so Y[5] to Y[9] repeat RawY[4]. This
  // overwrites ws and must therefore follow the blend, which still needs the filtered numbers.
  if (c.raw_y && c.raw_display)
    for (uint32_t k = 0; k < 10; ++k) Y[k] = ws.RawY[k < 4 ? k : 4];
  c.uv_next = ws.UV[0];
  c.uv_curr = ws.UV[1];
  if (c.raw_uv && (bit(c.p0, 7) || bit(q13, 0) || bit(q13, 2))) {
    c.uv_next = ws.RawUV[0];
    c.uv_curr = ws.RawUV[1];
  }
  c.next = Y[0];
  c.curr = Y[1];
  c.prev = Y[2];
}

// 12.7 The HD multi-field deinterlacer: max difference, bob and mix, or a bob.
void hd_deinterlacer(NrHdCall& c) {
  DeintOpRecord* r = c.r;
  DeintPassTemplate& t = c.t;
  const int32_t* hp = r->Hdmfd;
  const uint32_t chip = c.chip, features = c.features, m = c.m, method = c.method, curr = c.curr;
  if (!c.hd_program) return;
  if ((method == 0 || method == 5) && valid(c, 2)) {
    t.HardCodedSpacingX16 = 123;
    // The present parity's motion map serves as the difference input unless hp[17] asks for a max
    // difference pass, whose result then replaces it.
    uint32_t maxdiff = r->NrMotionMap[1 - m];
    if (hp[17]) {
      const uint32_t o = hp[10] ? r->HdmfdBuf : c.spatial;
      const int32_t cm = chip == 0x14873 || hp[16] ? static_cast<int32_t>(r->NrDebugMap) : -1;
      maxdiff = DeintOpFwMD(c.info, r, o, r->NrMotionMap[1 - m], r->NrMotionMap[m], cm, 0);
    }
    // The mix gets the current field itself unless both feature bits are set, in which case it
    // gets a bobbed picture made from it.
    uint32_t bob = curr;
    if (bit(features, 11) && bit(features, 16)) bob = DeintOpFwBob(c.info, r, r->ExtraMapOne, curr, c.curr_bot, 0);
    if (hp[15]) {
      t.HardCodedSpacingX16 = 114;
      const int32_t a = (chip == 0x34884 || chip == 0x24886) && bit(features, 11) && !bit(features, 16)
                            ? static_cast<int32_t>(curr)
                            : -1;
      // The pass returns the number of the buffer holding its result, and that is what
      // output_descriptor shows for the missing lines.
      c.spatial = DeintOpFwMF(r, c.spatial, a, hp[13] ? c.prev : c.next, maxdiff, bob, 0);
    }
  } else if (method != 0 && method != 5) {
    t.HardCodedSpacingX16 = 0;
    // The other methods rebuild the missing lines from the current field alone.
    DeintOpFwBob(c.info, r, c.spatial, curr, c.curr_bot, 0);
  }
}

// 13. The output descriptor: the filtered newest picture, or the
// deinterlaced halves.
void output_descriptor(const NrHdCall& c, DeintOutputDescriptor* out) {
  DeintOpRecord* r = c.r;
  DeintOverlayWords& words = c.words;
  const int32_t* hp = r->Hdmfd;
  const uint32_t m = c.m, method = c.method, format = c.format;
  std::memset(out, 0, sizeof *out);
  r->DeintOutputFieldPitch = r->DPitch;
  auto Yb = [&](uint32_t b) { return entry(r, b).YBase; };
  auto UVb = [&](uint32_t b) { return entry(r, b).UVBase; };
  if (!c.hdmfd) {
    // The filtered newest picture itself; the display deinterlaces it.
    uint32_t shown = c.next;
    if (c.measure && hp[7] != 0) shown = hp[7] == 1 ? r->HdNmTarget : c.spatial;
    out->YBase[0] = out->YBase[1] = out->YBase2[0] = out->YBase2[1] = Yb(shown);
    out->UVBase[0] = out->UVBase[1] = out->UVBase2[0] = out->UVBase2[1] = UVb(c.uv_next);
    out->SourceIsField = !c.frame;
    out->SourceIsFrame = c.frame;
  } else {
    // Format 13 and method 2 take the missing lines from the next field, a weave; otherwise they
    // come from the spatial output.
    uint32_t missing = format == 13 || method == 2 ? c.next : c.spatial, present = c.curr;
    if ((method == 0 || method == 5) && words.DebugView == 2) {
      missing = r->NrMotionMap[m];
      present = r->NrMotionMap[1 - m];
    }
    const uint32_t uv_missing = method == 2 || format == 13 ? UVb(c.uv_next) : UVb(c.uv_curr);
    // m decides which half is real: for a current field of type 1, m = 1, so the top is curr and
    // the bottom is the rebuilt or woven picture.
    const uint32_t top = m ? present : missing, bottom = m ? missing : present;
    out->YBase[0] = out->YBase2[0] = Yb(top);
    out->YBase[1] = out->YBase2[1] = Yb(bottom);
    out->UVBase[0] = out->UVBase2[0] = m ? UVb(c.uv_curr) : uv_missing;
    out->UVBase[1] = out->UVBase2[1] = m ? uv_missing : UVb(c.uv_curr);
    if (format == 13) {
      out->MissingTop = m == 0;
      words.HdDisplayWords[0] = static_cast<uint32_t>(hp[11]);
      words.HdDisplayWords[1] = static_cast<uint32_t>(hp[5]);
      words.HdDisplayWords[2] = static_cast<uint32_t>(hp[8]);
      words.HdDisplayWords[3] = static_cast<uint32_t>(hp[31]);
    }
  }
  out->TopFirst = 1;
  out->PrevY = Yb(c.prev);
  out->Prm1Y = Yb(c.ws.Y[3]);
  out->NextY = Yb(c.next);
  out->NextIsBot = c.next_bot;
  if (c.own_field13) {
    r->DeintOutputFieldPitch = words.InPitch;
    words.SurfacePitchFlag = 1;
  }
  DeintDescriptorTail(r, out);
  // A slot whose chroma was marked separate by take_in reports layout 2; the others report Is422,
  // which ineligible set to 0.
  out->ChromaLayout = r->SlotChromaSeparate[r->UVHistoryIndex % DEINT_HISTORY_SLOTS] ? 2 : r->Is422;
}

}  // namespace

// Runs one call and returns 1 when it succeeded, 0 when the pass could not run or its passes were
// dropped. With out null it still takes a field into the history where needed but produces no
// picture. The steps share c and depend on their order: geometry before layout, layout before the
// rings move, intake before the working set, and the blend before the deinterlacer.
uint32_t NRHD(tag_HKD_DEVICE_INFO* info, OvlhkiOverlayState* s, DeintOutputDescriptor* out) {
  DeintOpRecord* r = &s->Deint;
  NrHdCall c{info, s, r, r->Tmpl, s->DeintWords, info->chip_id};
  start_call(c);
  // 3. A repeated picture.
  if (c.words.RepeatOutput && r->Active) {
    VERBOSE("NRHD: Repeat output picture.");
    // The previous descriptor is handed out again and no field is taken in, so the rings stay as
    // they were.
    if (out) *out = g_deint_module.HdLast;
    return 1;
  }
  const bool disabled = ineligible(c);
  field_geometry(c);
  // 5. The measurement window.
  if (out && c.measure && !disabled) place_window(info, r, s);
  if (!buffer_layout(c, disabled)) return 0;
  activate(c);
  // A primed history needs no further work when no picture is asked for; after a restart or before
  // the first field the call goes on and takes the field in.
  if (r->Primed && !out) return 1;
  choose_intake(c);
  DeintPrepareTemplate(r);
  c.hdmfd = c.words.ChosenHdMFD != 0;
  if (c.taking && !take_in_new(c)) return 0;
  release_and_program(c);
  // 11. Without a descriptor.
  if (!out) {
    if (c.taking && c.nr && !c.bypass) {
      // No blend follows on this path. Without the HD deinterlacer the slot is marked invalid
      // again so that later calls do not filter against it; with it, the raw field is copied so
      // that the filtered slot has content.
      if (!c.hdmfd) r->HistoryValid[r->HistoryIndex % DEINT_HISTORY_SLOTS] = 0;
      else raw_to_filtered(c);
    }
    return DeintFinishCall(r, "NRHD: Insufficient memory.", c.start_write) ? 1 : 0;
  }
  working_set(c);
  noise_measurement(c);
  // 12.2 This call's spatial output buffer.
  r->SpatialSelect ^= 1;
  // The toggle just above alternates between two buffers, so this call does not write into the
  // spatial output the previous call handed out.
  c.spatial = r->ExtraMap[r->SpatialSelect & 1];
  // 12.3 The partial chip measurement.
  if (c.taking && c.measure)
    partial_measurement(r, s, c.raw_y ? c.ws.RawY[0] : c.ws.Y[0], c.hd_program ? c.spatial : r->HdNmTarget);
  hd_motion_map(c);
  blend(c);
  shown_fields(c);
  hd_deinterlacer(c);
  output_descriptor(c, out);
  // 14. Statistics.
  if (!DeintFinishCall(r, "NRHD: Insufficient memory.", c.start_write)) return 0;
  // Stored after the statistics succeed, so a repeated picture never gets the descriptor of a call
  // whose passes were dropped.
  g_deint_module.HdLast = *out;
  return 1;
}
