// The loopback list generator.
#include "hwaccess/hkd/ovl/loopback/vlbgen.h"

#include <algorithm>
#include <cstring>

#include "hwaccess/hkd/dbg/hkd_dbg.h"
#include "hwaccess/hkd/ovl/bandwidth/calcbw.h"
#include "hwaccess/hkd/ovl/delay_line.h"
#include "hwaccess/hkd/ovl/filter/filter.h"
#include "hwaccess/hkd/ovl/loopback/vlbalgor.h"
#include "hwaccess/hkd/ovl/loopback/vlbop.h"
#include "hwaccess/hkd/frame/hkd_service_ops.h"
#include "hwaccess/hkd/ovl/ovl_device.h"
#include "hwaccess/hkd/ovl/ovl_setup.h"

// One table for all overlays, filled again for each field by the horizontal and then the vertical
// calculation. Entry p sizes pass p; the entry after the last pass gives the width the overlay
// reads from the display buffer. Its contents hold only until the next field is sized.
LbPassSize ScalingPassDesc[kScalingPassEntries];

namespace {

constexpr char kFile[] = "hkd/ovl/vlbgen";
constexpr uint32_t kTrace = 0x40002000;
constexpr uint32_t kMaxPasses = 7;
constexpr uint32_t kStageBits = 1u << 0 | 1u << 6 | 1u << 8 | 1u << 11;
// Differs from kStageBits in having bit 3 instead of bit 0. These bits select Sera3Deinterlace
// when no noise reducer is chosen, and double the pitch of a stage's output.
constexpr uint32_t kFrameStageBits = 1u << 3 | 1u << 6 | 1u << 8 | 1u << 11;

void fail(int line, const char* text) { hki_assert(HKD_PRINT_ASSERT, kFile, line, text); }

// The display link's source record for the pass sizing: its first 16-bit
// word is the picture's line pitch.
struct LinkSource {
  uint16_t pitch;
  uint16_t reserved;
};
// Static storage, one record per overlay, because DisplayLink[0] holds the holder's address after
// fill_link has returned. The path is link word, then holder, then record.
LinkSource g_link_source[OVL_UNITS];
const LinkSource* g_link_holder[OVL_UNITS];

// The read and write indices run from 0 to 255 and are reduced to a slot only when the table is
// accessed; this keeps a full list distinct from an empty one.
uint32_t slot(uint32_t index) { return index % VLB_RING_SLOTS; }
bool list_full(const OvlhkiOverlayState& s) {
  // The distance from read to write is taken modulo 256, and 128 or more reads as negative. Write
  // 3 and read 131 are 128 apart, so the list is full; write 130 and read 3 are 127 apart and
  // leave room.
  return static_cast<int8_t>(static_cast<uint8_t>(s.VLBTableWrite - s.VLBTableRead)) < 0;
}

// A new operation at the write position, cleared; null when the list is full.
LOOP_BACK_OP* append(VLB_Info* vlb) {
  // The write index does not move here: until commit() is called, the next append() returns the
  // same slot and clears it again. The operation and its side words are both cleared, since the
  // slots are reused.
  OvlhkiOverlayState& s = vlb_state(vlb);
  if (!s.VLB_Table) return nullptr;
  if (list_full(s)) {
    fail(__LINE__, "VLB_List is full, can't add new entries to it.");
    return nullptr;
  }
  LOOP_BACK_OP* op = &s.VLB_Table[slot(s.VLBTableWrite)];
  std::memset(op, 0, sizeof *op);
  vlb->OpWords[slot(s.VLBTableWrite)] = {};
  return op;
}
// The side words lie in an array parallel to the table and are found by the operation's position,
// so op has to point into this overlay's table and not at a copy.
LoopbackOpWords& words_of(VLB_Info* vlb, const LOOP_BACK_OP* op) {
  const OvlhkiOverlayState& s = vlb_state(vlb);
  return vlb->OpWords[static_cast<uint32_t>(op - s.VLB_Table) % VLB_RING_SLOTS];
}
// Completes append(): the operation now counts as queued, so its fields should be filled before
// this call.
void commit(VLB_Info* vlb) {
  OvlhkiOverlayState& s = vlb_state(vlb);
  s.VLBTableWrite = (s.VLBTableWrite + 1) & 0xFFu;
}

// The pitch is an odd multiple of 128.
bool odd_pitch(uint32_t pitch) { return (pitch >> 7 & 1u) != 0; }

// The pass's height cut to what the buffer holds.
void fit(LOOP_BACK_OP* op, uint32_t bytes, const char* text) {
  // A zero pitch is left for the caller to report and avoids the division. Otherwise whole lines
  // are kept: with a pitch of 1536 and 700000 bytes, a height of 480 is cut to 455.
  const uint32_t pitch = op->rv_VLBW_PITCH;
  if (pitch == 0) return;
  if (static_cast<uint64_t>(pitch) * op->rfv_VLBW_HEIGHT > bytes) {
    op->rfv_VLBW_HEIGHT = static_cast<uint16_t>(bytes / pitch);
    op->DestHeight = op->rfv_VLBW_HEIGHT;
    fail(__LINE__, text);
  }
}

// The source rectangle of field f in the display link, for the pass sizing
// (source lines of the field itself when the pass reads one field).
void fill_link(OvlhkiOverlayState& s, const PanScanResult& r, uint32_t f, uint32_t pitch, bool field_pass,
               uint32_t overlay) {
  g_link_source[overlay].pitch = static_cast<uint16_t>(pitch);
  g_link_holder[overlay] = &g_link_source[overlay];
  s.DisplayLink[0] = static_cast<uint32_t>(reinterpret_cast<uintptr_t>(&g_link_holder[overlay]));
  uint32_t* rect = s.DisplayLink + 1;
  const uint32_t top = static_cast<uint32_t>(r.SrcTop[f]), bottom = static_cast<uint32_t>(r.SrcBottom[f]);
  rect[LINK_SRC_LEFT] = static_cast<uint32_t>(r.SrcLeft[f]);
  rect[LINK_SRC_RIGHT] = static_cast<uint32_t>(r.SrcRight[f]);
  // For a field woven into a frame the rectangle is halved to the field's own lines: 0 to 1080
  // becomes 0 to 540. The destination is passed unchanged.
  rect[LINK_SRC_TOP] = field_pass ? top / 2 : top;
  rect[LINK_SRC_BOTTOM] = field_pass ? bottom / 2 : bottom;
  rect[LINK_DST_TOP] = static_cast<uint32_t>(r.DestTop[f]);
  rect[LINK_DST_BOTTOM] = static_cast<uint32_t>(r.DestBottom[f]);
}

// The delay line's newest field descriptors, k places old.
OvlFieldDescriptor* delayed(const OvlhkiOverlayState& s, uint32_t k) {
  return static_cast<OvlFieldDescriptor*>(dl_get_delayed(s.PhysicalOverlay, k));
}

}  // namespace

// The sequence packs two bits per field with the first field in the highest pair. With length 2
// and sequence 6 (binary 0110), index 0 shifts by 2 and gives 1, top; index 1 shifts by 0 and
// gives 2, bottom. Without a picture, or when no legal type is found, the answer is 3, a frame.
uint32_t DetermineFieldType(const tag_PICT_DESC* p, uint32_t index) {
  if (!p) return 3;
  if (index > 2) fail(__LINE__, "Illegal index passed (index must be 0 - 2");
  const uint32_t length = p->nFieldSequenceLength;
  const int32_t shift = 2 * (static_cast<int32_t>(length) - static_cast<int32_t>(index)) - 2;
  // A shift outside 0 to 7, from an index beyond the sequence or a length over four, is turned
  // into type 0 and so reported below instead of shifting by a negative count.
  const uint32_t type = shift >= 0 && shift < 8 ? (p->nFieldSequence >> shift) & 3u : 0;
  if (type == 0) {
    fail(__LINE__, " Illegal field type (must be 1=Top | 2=Botttom | 3=Frame)!");
    hki_printf(kTrace, "DetermineFieldType field#(%d) seq(%d) len(%d), field(%d)\n", static_cast<int>(index),
               static_cast<int>(p->nFieldSequence), static_cast<int>(length), static_cast<int>(type));
    return 3;
  }
  return type;
}

uint32_t ovl_lb_line_buffer_width(uint32_t device_word, uint32_t overlay) {
  uint32_t depth;
  switch (overlay) {
    case 0: depth = ovl_early_chip(device_word) ? 180 : 240; break;
    case 1: depth = ovl_device_id(device_word) == vyr::kDevice4855 ? 96 : 122; break;
    case 2: depth = 122; break;
    default:
      fail(__LINE__, "Unknown overlay block selected (it should be OV0, OV1 or OV2)!\n");
      depth = 96;
      break;
  }
  // The integer division drops a remainder: depths of 240, 180, 122 and 96 give widths of 1920,
  // 1440, 960 and 768.
  return depth / 4 * 32;
}

// Works out where the vertical scaler starts, for luma and chroma separately. The source start
// line, surface format, field type, vertical step and destination width must already be in the
// operation, so this runs at the end of FillOutUsingScalingPassDesc. Positions are in 1/4096 of a
// line and the results in 1/32.
void ComputeLBAccumInit(VLB_Info* vlb, LOOP_BACK_OP* op) {
  if (!vlb || !op) return;
  const OvlhkiOverlayState& st = vlb_state(vlb);
  LoopbackOpWords& w = words_of(vlb, op);
  // 1. The start line and the field's offset.
  int32_t s = op->rfv_OV0_SOURCE_Y_START, c = 0;
  // A top field starts a quarter line later (1024 of 4096) and a bottom field a quarter line
  // earlier. The bottom field's start line is first taken back by one, since for a woven format-13
  // picture it was set to the line after the top field's.
  if (w.PassFieldType == 1) {
    c = 1024;
  } else if (w.PassFieldType == 2) {
    s -= 1;
    c = -1024;
  }
  // 2. The chroma subsampling.
  const uint32_t format = op->rfv_SURFACE_FORMAT;
  // f is how many luma lines share one chroma line: 4 for format 9, 2 for formats 10, 13 and 14,
  // otherwise 1. Formats 3, 4 and 6 drop the field offset.
  int32_t f = 1;
  switch (format) {
    case 3:
    case 4:
    case 6: c = 0; break;
    case 9: f = 4; break;
    case 10:
    case 13:
    case 14: f = 2; break;
    default: break;
  }
  // 3. Luma.
  const uint32_t step = op->rfv_OV0_V_INC >> st.DisplayInterlaced;
  int32_t pre = 0;
  uint32_t phase = 0;
  FilterInit_Params p{s * 4096 + c,
                      static_cast<uint32_t>(std::max(s, 0)),
                      step,
                      1,
                      static_cast<uint8_t>(vlb->FilterPhaseOption ? 1 : 0),
                      4,
                      &pre,
                      &phase};
  FilterInit(&p);
  // Whole lines count 32 each, and the phase goes from 1/4096 to 1/32 by dividing by 128. Three
  // lines and a zero phase give 96, the value the dummy operation uses.
  const int32_t luma = pre * 32 + static_cast<int32_t>(phase / 128);
  // 4. Chroma's taps and siting.
  const bool planes = w.ChromaPlane || w.LumaPlane;
  uint8_t taps = 4;
  w.TwoTapChroma = 0;
  // A pass that handles luma and chroma together and is wider than the line buffer falls back to
  // two chroma taps. On overlay 2, whose width is 960, a 1280 wide pass does so.
  if (op->DestWidth > vlb->LineBufferWidth && !planes) {
    taps = 2;
    w.TwoTapChroma = 1;
  }
  const uint32_t chroma_step = planes ? 2 * step : step;
  int32_t siting = 0;
  // Moves the chroma start by its siting, in 1/4096 of a luma line: half a line (2048) for f = 2,
  // one and a half (6144) for f = 4 and nothing for f = 1. Siting 2 moves the other way.
  if (op->ChromaVertCoLocation == 1) siting = f * 2048 - 2048;
  if (op->ChromaVertCoLocation == 2) siting = -(f * 2048 - 2048);
  // 5. Chroma.
  int32_t cpre = 0;
  uint32_t cphase = 0;
  const int32_t cs = s / f;
  FilterInit_Params q{(s * 4096 + siting) / f + c,
                      static_cast<uint32_t>(std::max(cs, 0)),
                      chroma_step / f,
                      1,
                      static_cast<uint8_t>(vlb->FilterPhaseOption ? 1 : 0),
                      taps,
                      &cpre,
                      &cphase};
  FilterInit(&q);
  int32_t chroma = 0;
  // Only these formats get a chroma start of their own; for the others, packed format 11 among
  // them, it stays 0.
  if (format == 9 || format == 10 || format == 13 || format == 14 || format == 16) {
    chroma = cpre * 32 + static_cast<int32_t>(cphase / 128);
  }
  // 6. Up-scaling planar fields: chroma no later than luma.
  if (format == 13 && w.PassFieldType && op->rfv_OV0_V_INC < 4096) chroma = std::min(chroma, luma);
  // The targets are unsigned 16-bit fields, so a negative start becomes 0 instead of a huge value.
  op->rfv_OV0_P1_V_ACCUM_INIT = static_cast<uint16_t>(std::max(luma, 0));
  op->rfv_OV0_P23_V_ACCUM_INIT = static_cast<uint16_t>(std::max(chroma, 0));
  w.LumaAccumInit = op->rfv_OV0_P1_V_ACCUM_INIT;
  w.ChromaAccumInit = op->rfv_OV0_P23_V_ACCUM_INIT;
}

// Fits an already queued display pass to the field the interlaced display shows next. It returns 0
// only when the first field's type differs from the wanted parity, and 1 otherwise, also when
// there is nothing to adjust. The start values are changed in place, so a second call on the same
// operation can shift them again.
uint32_t CalcLBAccumInitForInterlacedDisp(OvlhkiOverlayState* state, LOOP_BACK_OP* op, uint32_t parity,
                                          uint32_t field_index) {
  if (!state || !op || !state->DisplayInterlaced || !op->Display_Read_Pntr) return 1;
  DisplayOutput* d = op->Display_Read_Pntr;
  bool top;
  uint32_t result;
  // A frame can serve either field, so it takes on the wanted parity and records it for the
  // display. A single field keeps its own type.
  if (d->LoopbackImageType == 3) {
    d->FieldPolarityOfDispBuffer = static_cast<uint8_t>(parity);
    top = parity == 1;
    result = 1;
  } else {
    top = d->LoopbackImageType == 1;
    result = field_index > 0 ? 1 : (d->LoopbackImageType == parity ? 1 : 0);
  }
  const bool even = (d->PHYSICAL_DestTop & 1u) == 0;
  // A top field belongs on an even first line and a bottom field on an odd one. If the
  // destination's first line disagrees, the start moves by half a vertical step.
  if (even != top) {
    const uint32_t v = op->rfv_OV0_V_INC;
    // With a step of 4096, half of it is 2048. That adds 16 to luma (half a line in 1/32, so 96
    // becomes 112) and 8 to chroma, because of the shift by 8.
    op->rfv_OV0_P1_V_ACCUM_INIT = static_cast<uint16_t>(((op->rfv_OV0_P1_V_ACCUM_INIT << 7) + v / 2) >> 7);
    op->rfv_OV0_P23_V_ACCUM_INIT = static_cast<uint16_t>(((op->rfv_OV0_P23_V_ACCUM_INIT << 8) + v / 2) >> 8);
  }
  return result;
}

// Copies a pass's sizes and ratios from the table and then computes the start phases from them.
// The operation's source has to be filled in before, as the phases depend on its start line and
// field type.
void FillOutUsingScalingPassDesc(VLB_Info* vlb, LOOP_BACK_OP* op, const LbPassSize* e) {
  if (!vlb || !op || !e) return;
  LoopbackOpWords& w = words_of(vlb, op);
  op->rv_VLBW_PITCH = e->DestPitch;
  op->DestWidth = e->DestWidth;
  uint32_t height = e->DestHeight;
  w.HeightParity = odd_pitch(e->DestPitch) ? 1 : 0;
  // When the pitch is an odd multiple of 128 the height is made even: with a pitch of 1152, 135
  // lines become 136. The height as it was is kept in UnroundedHeight.
  if (w.HeightParity) height += height & 1;
  op->rfv_VLBW_HEIGHT = static_cast<uint16_t>(height);
  op->DestHeight = static_cast<uint16_t>(height);
  w.UnroundedHeight = e->DestHeight;
  op->PassHRatio = e->HInc;
  op->rfv_OV0_V_INC = e->VInc;
  op->VRatio = e->VRatio;
  w.ChromaVRatio = e->VInc;
  ComputeLBAccumInit(vlb, op);
}

// Makes the picture's own surface the source of a first pass. The pan and scan rectangle has
// exclusive right and bottom edges, while the operation takes inclusive ones.
void FillOutUsingVideoSurface(VLB_Info* vlb, LOOP_BACK_OP* op, const tag_PICT_DESC* pic, uint32_t f, uint32_t type) {
  if (!vlb || !op || !pic || !pic->surface) return;
  const auto* sf = static_cast<const VideoSurface*>(pic->surface);
  const PanScanResult& r = vlb->PanScanResult;
  LoopbackOpWords& w = words_of(vlb, op);
  const uint32_t format = sf->Format;
  op->rfv_SURFACE_FORMAT = static_cast<uint8_t>(format == 16 ? 13 : format);
  op->rfv_SURFACES_ARE_TILED = static_cast<uint8_t>(sf->Tiled);
  op->rv_VID_BUF0_BASE_ADRS = sf->LumaBase;
  op->rv_VID_BUF1_BASE_ADRS = sf->ChromaBase;
  // Format 16 goes out as format 13 with a second pair of luma and chroma addresses, so the two
  // fields can lie in separate buffers.
  if (format == 16) {
    op->rv_VID_BUF2_BASE_ADRS = sf->LumaBase2;
    op->rv_VID_BUF3_BASE_ADRS = sf->ChromaBase2;
  }
  op->ChromaVertCoLocation = static_cast<uint8_t>(sf->ChromaVertSiting);
  const uint32_t top = static_cast<uint32_t>(std::max(r.SrcTop[f], 0));
  const uint32_t bottom = static_cast<uint32_t>(std::max(r.SrcBottom[f], 1));
  uint32_t first = top, last = bottom - 1;
  if (format == 13) {
    if (type == 2) {
      first = top + 1;
      last = bottom - 1;
    } else if (type == 1) {
      last = bottom >= 2 ? bottom - 2 : 0;
    }
  }
  op->rfv_OV0_SOURCE_Y_START = static_cast<uint16_t>(first);
  op->rfv_OV0_SOURCE_Y_END = static_cast<uint16_t>(last);
  op->rfv_OV0_SOURCE_X_START = static_cast<uint16_t>(std::max(r.SrcLeft[f], 0));
  op->rfv_OV0_SOURCE_X_END = static_cast<uint16_t>(std::max(r.SrcRight[f] - 1, 0));
  // When the fields of a format-16 surface are interleaved, the doubled pitch steps over the other
  // field's lines.
  op->SRC_PITCH_IN_BYTES =
      static_cast<uint16_t>(format == 16 && sf->FieldInterleaved ? 2 * sf->LumaPitch : sf->LumaPitch);
  // A frame is 0 in the operation but 3 in the side words, where the start phase calculation
  // treats types 1 and 2 as fields.
  op->VideoImageType = type == 3 ? 0 : type;
  w.PassFieldType = type;
}

// Makes the loopback buffer, which the pass before has written, the source of a later pass. The
// whole pass picture is read from its first column and line, and as a frame, since the field
// offset was dealt with in the first pass. The surface format is set by the caller.
void FillOutUsingTemporarySurface(VLB_Info* vlb, LOOP_BACK_OP* op, const LbPassSize* e) {
  if (!vlb || !op || !e) return;
  const VideoSurface& t = vlb->LoopbackBuffer;
  op->rv_VID_BUF0_BASE_ADRS = t.LumaBase;
  op->rv_VID_BUF1_BASE_ADRS = t.ChromaBase;
  op->SRC_PITCH_IN_BYTES = e->SrcPitch;
  op->rfv_OV0_SOURCE_X_START = 0;
  op->rfv_OV0_SOURCE_X_END = static_cast<uint16_t>(e->SrcWidth ? e->SrcWidth - 1 : 0);
  op->rfv_OV0_SOURCE_Y_START = 0;
  op->rfv_OV0_SOURCE_Y_END = static_cast<uint16_t>(e->SrcHeight ? e->SrcHeight - 1 : 0);
  op->VideoImageType = 0;
  words_of(vlb, op).PassFieldType = 3;
}

// Makes a stage's output the source of the first pass. The output is read as a frame even if the
// picture was a field, so no field offset is applied later. The rectangle still comes from the pan
// and scan result.
void FillOutUsingDeinterlacerOutput(VLB_Info* vlb, LOOP_BACK_OP* op, const DeintOutputDescriptor* out, uint32_t f) {
  if (!vlb || !op || !out) return;
  const OvlhkiOverlayState& s = vlb_state(vlb);
  const PanScanResult& r = vlb->PanScanResult;
  op->rfv_SURFACE_FORMAT = static_cast<uint8_t>(out->Format == 16 ? 13 : out->Format);
  op->rv_VID_BUF0_BASE_ADRS = out->YBase[0];
  op->rv_VID_BUF1_BASE_ADRS = out->UVBase[0];
  op->rv_VID_BUF2_BASE_ADRS = out->YBase[1];
  op->rv_VID_BUF3_BASE_ADRS = out->UVBase[1];
  const uint32_t pitch = out->Pitch;
  // With any of the frame stages' bits set the two fields' lines alternate, so the pitch is
  // doubled; the second pair of addresses is filled in either way.
  op->SRC_PITCH_IN_BYTES = static_cast<uint16_t>(s.LoopbackFeatureMask & kFrameStageBits ? 2 * pitch : pitch);
  op->rfv_OV0_SOURCE_X_START = static_cast<uint16_t>(std::max(r.SrcLeft[f], 0));
  op->rfv_OV0_SOURCE_X_END = static_cast<uint16_t>(std::max(r.SrcRight[f] - 1, 0));
  op->rfv_OV0_SOURCE_Y_START = static_cast<uint16_t>(std::max(r.SrcTop[f], 0));
  op->rfv_OV0_SOURCE_Y_END = static_cast<uint16_t>(std::max(r.SrcBottom[f] - 1, 0));
  op->rfv_LB_ADV_MODE_EN = static_cast<uint8_t>(out->LineBuffer[0]);
  op->VideoImageType = 0;
  words_of(vlb, op).PassFieldType = 3;
}

void AutoSetVLBWLineBuffer(VLB_Info* vlb, LOOP_BACK_OP* op, uint32_t overlay) {
  if (!vlb || !op) return;
  LoopbackOpWords& w = words_of(vlb, op);
  // The overlay's line buffer setup is reused by describing the pass in a scratch register set.
  // Both structures are static and shared by all overlays, so they are cleared on each call and
  // calls must not overlap.
  static OverlayRegFields scratch;
  static LineBufferRequest request;
  std::memset(&scratch, 0, sizeof scratch);
  std::memset(&request, 0, sizeof request);
  scratch.val_OV0_SURFACE_FORMAT = op->rfv_SURFACE_FORMAT;
  scratch.val_OV0_SURFACES_ARE_TILED = op->rfv_SURFACES_ARE_TILED;
  scratch.val_OV0_SOURCE_X_END = op->rfv_OV0_SOURCE_X_END;
  // A pass either halves the width (8192 is 2.0) or keeps it (4096 is 1.0). Another ratio is
  // reported and the setup goes on with the step fields at 0.
  if (op->PassHRatio == 8192) {
    scratch.val_OV0_P1_H_STEP_BY = scratch.val_OV0_P23_H_STEP_BY = 1;
    if (vlb->FilterOption2 == 0) scratch.val_OV0_P1_PREDWNSC = scratch.val_OV0_P23_PREDWNSC = 1;
  } else if (op->PassHRatio != 4096) {
    fail(__LINE__, "Pass H Ratio is not supported in this chip.");
  }
  request.Scaler = overlay;
  request.OverlayRegFields = &scratch;
  request.NoUVPlane = w.LumaPlane;
  request.NoYPlane = w.ChromaPlane;
  AutoSetOverlayLineBuffer(&request);
  op->rfv_LB_ADV_MODE_EN = static_cast<uint8_t>(scratch.LB_ADV_MODE_EN);
  op->rfv_P1_LB_LINE_LENGTH = static_cast<uint8_t>(scratch.P1_LB_LINE_LENGTH);
  op->rfv_P1_LB_WRAP_LENGTH = static_cast<uint8_t>(scratch.P1_LB_WRAP_LENGTH);
  op->rfv_P23_LB_LINE_LENGTH = static_cast<uint8_t>(scratch.P23_LB_LINE_LENGTH);
  op->rfv_P23_LB_WRAP_LENGTH = static_cast<uint8_t>(scratch.P23_LB_WRAP_LENGTH);
  w.LineBuffer[0] = op->rfv_LB_ADV_MODE_EN;
  w.LineBuffer[1] = op->rfv_P1_LB_LINE_LENGTH;
  w.LineBuffer[2] = op->rfv_P1_LB_WRAP_LENGTH;
  w.LineBuffer[3] = op->rfv_P23_LB_LINE_LENGTH;
  w.LineBuffer[4] = op->rfv_P23_LB_WRAP_LENGTH;
}

namespace {

// The common tail of every operation: its geometry, line buffer and words.
void finish_op(VLB_Info* vlb, LOOP_BACK_OP* op, uint32_t pass, uint32_t overlay, uint32_t tag, uint32_t remaining,
               bool new_picture) {
  // The order matters: the sizes bring in the horizontal ratio that the line buffer setup then
  // reads. The source of the pass must have been filled in before this call.
  FillOutUsingScalingPassDesc(vlb, op, &ScalingPassDesc[pass]);
  AutoSetVLBWLineBuffer(vlb, op, overlay);
  LoopbackOpWords& w = words_of(vlb, op);
  w.NewPicture = new_picture ? 1 : 0;
  w.RemainingFields = remaining;
  w.DummyRequest = vlb->DummyRequest;
  op->Tag = tag;
}

// The format-13 temporary pass's chroma operation, copied from its luma one.
void chroma_twin(VLB_Info* vlb, const LOOP_BACK_OP* luma, uint32_t bytes) {
  // The luma operation has to be committed already, otherwise append() would hand back its own
  // slot and clear it. Everything is copied from it, then the step, target, height and plane marks
  // are changed.
  LOOP_BACK_OP* op = append(vlb);
  if (!op) return;
  const LoopbackOpWords lw = words_of(vlb, luma);
  std::memcpy(op, luma, sizeof *op);
  LoopbackOpWords& w = words_of(vlb, op);
  w = lw;
  // Chroma gets half the lines with twice the step: a luma pass of 1080 lines at step 4096 becomes
  // a chroma pass of 540 lines at 8192.
  op->rfv_OV0_V_INC = luma->rfv_OV0_V_INC * 2;
  w.ChromaVRatio = lw.ChromaVRatio / 2;
  op->rv_VLBW_BUF_OFFSET = vlb->LoopbackBuffer.ChromaBase;
  const uint32_t h = luma->rfv_VLBW_HEIGHT;
  // For an odd pitch the half height is made even as well: 270 lines give 135, then 136, while 268
  // give 134.
  op->rfv_VLBW_HEIGHT = static_cast<uint16_t>(odd_pitch(luma->rv_VLBW_PITCH) ? (h / 2 + 1) & ~1u : h / 2);
  op->DestHeight = op->rfv_VLBW_HEIGHT;
  w.UnroundedHeight = static_cast<uint16_t>(lw.UnroundedHeight / 2);
  w.ChromaPlane = 1;
  w.LumaPlane = 0;
  // Luma and chroma belong to one picture. Without the mark, dropping later pictures can't cut the
  // list between the two.
  w.NewPicture = 0;
  fit(op, bytes, "Loopback temporary buffer is too small.");
  commit(vlb);
}

// One call's overlay, its picture, the fields it builds and the figures
// its steps hand on.
struct ListCall {
  tag_HKD_DEVICE_INFO* info;
  VLB_Info* vlb;
  uint32_t overlay;
  // References to the overlay's own state and control block, so the steps' changes take effect at
  // once. The pass count is a copy, fixed for the whole call.
  OvlhkiOverlayState& s;
  LoopbackCntrl& c;
  uint32_t passes;
  tag_PICT_DESC* pic = nullptr;
  uint32_t length = 0;
  OvlFieldDescriptor* stage_fd = nullptr;
  // The fields of this call and the formats of the stage and the temporary passes.
  uint32_t first = 0, end = 0;
  bool batch_call = false;
  uint32_t pic_format = 0, stage_format = 0, temp_format = 0;
  // True until the first operation of the call has been filled, so that only that one is marked as
  // the start of a picture.
  bool new_picture = true;
  uint32_t n = 0;
};

// One field's display record and stage.
struct ListField {
  uint32_t f;
  DisplayOutput* d = nullptr;
  const VideoSurface* sf = nullptr;
  uint32_t type = 0;
  bool last_field = false;
  DeintOutputDescriptor out{};
  bool staged = false;
};

// 4. Later pictures' queued operations dropped.
void drop_later_pictures(ListCall& l) {
  // Cuts the queue so that the picture built now follows sooner. Nothing happens without passes or
  // while the list is held, and with a command list only the pause counter runs down.
  VLB_Info* vlb = l.vlb;
  OvlhkiOverlayState& s = l.s;
  if (!l.passes || vlb->ListHold) return;
  if (vlb->PauseCount) vlb->PauseCount -= 1;
  if (s.CmdListEnabled) return;
  // Makes the display ring empty: buffers written but not yet read are given up.
  s.DisplayBufRead = s.DisplayBufWrite;
  // Entries before the first mark belong to a picture already begun and stay. With marks at 12 and
  // 16, queue mode 1 keeps one whole picture and cuts at 16; another mode cuts at 12.
  bool kept_one = vlb->QueueMode != 1;
  for (uint32_t i = s.VLBTableRead & 0xFFu; i != (s.VLBTableWrite & 0xFFu); i = (i + 1) & 0xFFu) {
    if (!vlb->OpWords[slot(i)].NewPicture) continue;
    if (!kept_one) {
      kept_one = true;
      continue;
    }
    s.VLBTableWrite = i;
    break;
  }
}

// 5. The fields of this call; the planar stage and temporary formats.
void fields_and_formats(ListCall& l, const OvlFieldDescriptor* fd, uint32_t batch) {
  l.first = fd ? fd->FieldIndex : 0;
  l.end = std::min<uint32_t>(l.length, kPanScanFields);
  // With a field descriptor the call builds only that descriptor's field; without one it builds
  // all fields of the picture.
  if (fd && l.first + 1 < l.end) l.end = l.first + 1;
  l.batch_call = l.end - l.first > 1 || batch;
  l.pic_format = ovl_lb_picture_format(l.pic);
  l.stage_format = l.temp_format = l.pic_format;
  if (!l.passes) return;
  switch (l.pic_format) {
    case 11:
    case 12: l.stage_format = l.temp_format = 11; break;
    case 13: l.stage_format = l.temp_format = 13; break;
    // The first pass can read a format-16 picture directly, but what it writes for the next pass
    // is packed format 11.
    case 16:
      l.stage_format = 16;
      l.temp_format = 11;
      break;
    default: fail(__LINE__, "Format not supported by loopback"); break;
  }
}

// 6.1 The display record: the delay line's next free one or the next
// display buffer's; none when there is no room.
DisplayOutput* display_record(const ListCall& l) {
  const OvlhkiOverlayState& s = l.s;
  const uint32_t n = l.n;
  if (s.DelayLineMode) return static_cast<DisplayOutput*>(dl_get_free(s.DelayLineHandle));
  if (n == 0) {
    fail(__LINE__, "NumOfDisplayBuffers must be not null");
    return nullptr;
  }
  // The indices run from 0 to 2n - 1, so a full ring differs from an empty one. With n = 3, write
  // 4 and read 1 are 3 apart and the ring is full; equal indices mean it is empty.
  if ((2 * n + s.DisplayBufWrite - s.DisplayBufRead) % (2 * n) >= n) {
    fail(__LINE__, "No room in DisplayBuf");
    return nullptr;
  }
  if (!s.DisplayOutputs) return nullptr;
  // The same slot number later selects the display buffer, so record i describes buffer i.
  return &s.DisplayOutputs[s.DisplayBufWrite % n];
}

// 6.1 The display record filled: the surface, the field, the pan and scan
// rectangles and the overlay's settings.
void fill_display_record(ListCall& l, ListField& x, const OvlFieldDescriptor* fd) {
  // Describes the picture as if the overlay read it directly. When the plan has passes,
  // display_pass() later replaces the surface, format and source rectangle with those of the
  // display buffer, while the destination stays.
  VLB_Info* vlb = l.vlb;
  OvlhkiOverlayState& s = l.s;
  const tag_PICT_DESC* pic = l.pic;
  DisplayOutput* d = x.d;
  const uint32_t f = x.f;
  std::memset(d, 0, sizeof *d);
  // Reported but not fatal: the surface's format and sizes are then recorded as 0.
  if (!pic->surface) fail(__LINE__, "VLB_Info->PanScanResult->PictureDescriptor->pSurface was NULL");
  const auto* sf = static_cast<const VideoSurface*>(pic->surface);
  x.sf = sf;
  const uint32_t type = DetermineFieldType(pic, f);
  x.type = type;
  const PanScanResult& r = vlb->PanScanResult;
  d->DisplaySurface = pic->surface;
  d->SURFACE_FORMAT = sf ? sf->Format : 0;
  d->SurfaceIsTiled = sf ? sf->Tiled : 0;
  // The surface's size bounds the scaler's source: its last column and line.
  d->SrcWidth = sf ? sf->Width : 0;
  d->SrcHeight = sf ? sf->Height : 0;
  if (sf && sf->Format == 13 && sf->Tiled) {
    // A decoder picture is read in its own buffer of the store; a buffer
    // pair's chroma lines are woven, the last of an odd count's are not.
    d->BufferNumber = pic->buffer_index;
    d->rfv_UV_PLANE_IS_WOVEN = pic->buffer_kind == 2 ? 0 : 1;
  }
  d->PictureTag = fd ? fd->Tag : 0;
  d->ListWords[0] = f;
  d->VideoImageType = type;
  d->LoopbackImageType = static_cast<uint8_t>(type);
  d->FieldPolarityOfDispBuffer = type == 3 ? 0 : type;
  d->PHYSICAL_Src16 = 1;
  // The rectangle is stored as 16.16 with exclusive edges, while the clip window below has whole,
  // inclusive ones: a right edge of 720 is 720 << 16 here and 719 there.
  d->PHYSICAL_Src16Left = static_cast<uint32_t>(r.SrcLeft[f]) << 16;
  d->PHYSICAL_Src16Right = static_cast<uint32_t>(r.SrcRight[f]) << 16;
  d->PHYSICAL_Src16Top = static_cast<uint32_t>(r.SrcTop[f]) << 16;
  d->PHYSICAL_Src16Bottom = static_cast<uint32_t>(r.SrcBottom[f]) << 16;
  d->SrcClipWindow = {static_cast<uint32_t>(r.SrcTop[f]), static_cast<uint32_t>(r.SrcBottom[f] - 1),
                      static_cast<uint32_t>(r.SrcLeft[f]), static_cast<uint32_t>(r.SrcRight[f] - 1)};
  d->PHYSICAL_DestLeft = static_cast<uint32_t>(r.DestLeft[f]);
  d->PHYSICAL_DestRight = static_cast<uint32_t>(r.DestRight[f]);
  d->PHYSICAL_DestTop = static_cast<uint32_t>(r.DestTop[f]);
  d->PHYSICAL_DestBottom = static_cast<uint32_t>(r.DestBottom[f]);
  d->SrcTopFrac = r.StartOffsetTop[f];
  d->SrcSpanFrac = r.StartOffsetBottom[f];
  d->HorzFuzzFactor = s.HorzFuzzFactor;
  d->VertFuzzFactor = s.VertFuzzFactor;
  d->OVERLAY_ENABLE = 1;
  d->DisplayInterlaced = s.DisplayInterlaced;
  d->PreDwnScalePasses = l.c.PreDwnScalePasses;
  d->SourceFormat = d->SURFACE_FORMAT;
  if (ColConSetting* setting = GetColConSetting(d, &s)) d->ColConReg = setting->Kind;
  // A new picture starts over; operations() sets the flag again once the last field's passes are
  // queued.
  if (f == 0) vlb->LastFieldReached = 0;
  x.last_field = f + 1 == l.length;
}

// 6.3-6.5 The stage (a noise reducer or deinterlacer's output) and the pass sizes.
void stage_and_pass_sizes(ListCall& l, ListField& x) {
  // Runs the chosen stage first, because its result decides whether the passes read a frame or a
  // field and with which pitch, and then sizes all passes of the field. The operations depend on
  // the table filled here.
  VLB_Info* vlb = l.vlb;
  OvlhkiOverlayState& s = l.s;
  const LoopbackCntrl& c = l.c;
  const uint32_t mask = s.LoopbackFeatureMask, type = x.type;
  if (!vlb->DeintBypass && (mask & kStageBits) && !(vlb->LoopbackTestWord & kLbTestNoStage)) {
    s.CurrentFieldDescriptor = l.stage_fd;
    s.DeintWords.CurrentField = l.stage_fd;
    // The first match wins: NRP, then NRHD or HDMFD, then the frame deinterlacer, and the
    // three-field one last. Adv therefore gets its own stage only when none of the frame stages'
    // bits is set.
    if (c.ChosenForNRP) {
      x.staged = NRProgressive(l.info, &s, &x.out) != 0;
    } else if (c.ChosenForNRHD || c.ChosenForHDMFD) {
      x.staged = NRHD(l.info, &s, &x.out) != 0;
    } else if (mask & kFrameStageBits) {
      x.staged = Sera3Deinterlace(l.info, &s, &x.out) != 0;
    } else if (c.ChosenForAdv) {
      x.staged = ThreeFieldDeinterlace(l.info, &s, &x.out) != 0;
    }
    // A stage without an output address counts as not run, and the first pass then reads the
    // picture itself.
    x.staged = x.staged && x.out.YBase[0] != 0;
  }
  const bool field_pass = !x.staged && (type == 1 || type == 2);
  // A planar picture holds both fields in one frame: the pass reads
  // every other of its lines; other formats hold the field alone.
  const bool woven = field_pass && l.pic_format == 13;
  s.LBPassCount = l.passes;
  s.LBHalvingPasses = c.PreDwnScalePasses;
  s.LBHorzImageFormat = l.temp_format;
  s.LBVertImageFormat = l.stage_format == 16 ? 16 : l.temp_format;
  s.LBFieldMode = static_cast<uint8_t>(field_pass ? type : 3);
  s.LBHalving = s.DisplayInterlaced;
  s.LBFirstPassHalving = 0;
  s.LBMaxVRatioFirstX16 = s.LBMaxVRatioLaterX16 = c.VRatio;
  if (!(vlb->LoopbackTestWord & kLbTestNoStage)) {
    if (s.DisplayLink) {
      // The calculations take the source rectangle from the link, so it has to be filled before
      // them. The pitch is that of the surface the first pass really reads: the stage's output or
      // the picture.
      fill_link(s, vlb->PanScanResult, x.f, x.staged ? x.out.Pitch : (x.sf ? x.sf->LumaPitch : 0), woven, l.overlay);
      HorzLoopBackCalc(&s, ScalingPassDesc, l.overlay, 0);
      VertLoopBackCalc(&s, ScalingPassDesc, 0);
    }
  }
}

// 6.6 A pass's source (the stage, the picture or the temporary surface),
// the buffer selection and the common tail.
void pass_source(ListCall& l, const ListField& x, LOOP_BACK_OP* op, uint32_t p, uint32_t remaining) {
  // The source must be known before finish_op(), which derives the phases and the line buffer from
  // it. Pass 0 reads the stage or the picture; each later pass reads what the one before left in
  // the loopback buffer.
  VLB_Info* vlb = l.vlb;
  op->rfv_SURFACE_FORMAT = static_cast<uint8_t>(p == 0 ? (l.stage_format == 16 ? 13 : l.stage_format) : l.temp_format);
  if (p == 0) {
    if (x.staged) {
      FillOutUsingDeinterlacerOutput(vlb, op, &x.out, x.f);
    } else {
      FillOutUsingVideoSurface(vlb, op, l.pic, x.f, x.type);
    }
  } else {
    op->rfv_SURFACE_FORMAT = static_cast<uint8_t>(l.temp_format);
    FillOutUsingTemporarySurface(vlb, op, &ScalingPassDesc[p]);
  }
  // The buffer selection: the newer chips read the addresses the
  // operation gives (software control; the two fields of a format-16
  // picture woven), the older ones choose the active buffer.
  if (!ovl_early_chip(l.info->chip_id)) {
    op->rfv_MPEG_BUF_WEAVE_ON = p == 0 && !x.staged && l.pic_format == 16 ? 1 : 0;
    op->rfv_MPEG_SW_CNTRL_MODE = 1;
    op->rfv_MPEG_CURR_FIELD_ODD = 0;
  } else {
    op->rfv_OV0_CHOOSE_BUF_ACTV = 1;
    op->rfv_OV0_EVEN_BUF_ACTV = 1;
  }
  finish_op(vlb, op, p, l.overlay, x.d->PictureTag, remaining, l.new_picture);
  l.new_picture = false;
  LoopbackOpWords& w = words_of(vlb, op);
  w.PictureFieldType = static_cast<uint8_t>(x.type);
  // Reported only; the operation still goes into the list, and fit() leaves its height alone since
  // it can't divide by the pitch.
  if (op->rv_VLBW_PITCH == 0) {
    fail(__LINE__, "The pitch of the loopback op must be not null.");
    fail(__LINE__, "**** LoopbackListGeneratorEx2: VLB_Table->rv_VLBW_PITCH is ZERO ****\n");
  }
}

// 6.6 A temporary pass into the loopback buffer (a planar one's chroma
// operation after it).
void temporary_pass(ListCall& l, const ListField& x, LOOP_BACK_OP* op, uint32_t p) {
  VLB_Info* vlb = l.vlb;
  LoopbackOpWords& w = words_of(vlb, op);
  op->rv_VLBW_BUF_OFFSET = vlb->LoopbackBuffer.LumaBase;
  // Valid display buffers are 0 to n - 1, so n says that this operation writes none of them.
  w.DisplayBuffer = l.n;
  // A planar pass may fill only the luma part; the chroma part behind it belongs to the second
  // operation.
  const uint32_t bytes = l.temp_format == 13 ? vlb->LoopbackBuffer.LumaSize : vlb->LoopbackBuffer.TotalSize;
  fit(op, bytes, "Loopback temporary buffer is too small.");
  if (x.last_field && p == 0 && l.temp_format != 13 && !vlb->LastFieldReached) vlb->DummyRequest = 1;
  if (l.temp_format == 13) {
    w.LumaPlane = 1;
    vlb->DummyRequest = 0;
    w.DummyRequest = 0;
    // Committed before the chroma operation is made, so that append() moves on to the next slot.
    // The luma operation can still be read through op afterwards.
    commit(vlb);
    chroma_twin(vlb, op, vlb->LoopbackBuffer.ChromaSize);
  } else {
    commit(vlb);
  }
}

// 6.6 The last pass writes the next display buffer, and the display record
// reads what it wrote; false without display buffers.
bool display_pass(ListCall& l, const ListField& x, LOOP_BACK_OP* op, uint32_t count) {
  VLB_Info* vlb = l.vlb;
  const OvlhkiOverlayState& s = l.s;
  DisplayOutput* d = x.d;
  const uint32_t n = l.n;
  if (n == 0) {
    fail(__LINE__, "**** LoopbackListGeneratorEx2: VLB_Info->LoopbackCntrl.NumofDisplayBuffers is ZERO ****\n");
    return false;
  }
  LoopbackOpWords& w = words_of(vlb, op);
  // The same index as the display record's, since the ring advances only after the field is done.
  const uint32_t b = s.DisplayBufWrite % n;
  const VideoSurface& buf = vlb->DisplayBufferSurface[b];
  op->rv_VLBW_BUF_OFFSET = buf.LumaBase;
  // May cut the height. The record below takes its height from the operation, so the overlay does
  // not read lines that were not written.
  fit(op, buf.TotalSize, "Loopback display buffer is too small.");
  // Ties the operation to its record, through which CalcLBAccumInitForInterlacedDisp later finds
  // the field type and the destination's first line.
  op->Display_Read_Pntr = d;
  op->FieldPolarityOfDispBuffer = static_cast<uint8_t>(d->FieldPolarityOfDispBuffer);
  w.DisplayBuffer = b;
  w.FirstField = x.f == 0 ? 1 : 0;
  if (x.last_field && !vlb->LastFieldReached) vlb->DummyRequest = 1;
  commit(vlb);
  // The display record reads what the pass wrote.
  const LbPassSize& final_size = ScalingPassDesc[count];
  const uint32_t fw = final_size.SrcWidth, fh = op->rfv_VLBW_HEIGHT;
  d->DisplaySurface = &vlb->DisplayBufferSurface[b];
  d->LoopbackBaseOffset = buf.LumaBase;
  d->BufferNumber = b;
  d->SURFACE_FORMAT = 11;
  d->SourceFormat = l.pic_format;
  // A progressive display shows the result as a frame; an interlaced one needs the field's type to
  // match it with its own fields.
  d->LoopbackImageType = static_cast<uint8_t>(s.DisplayInterlaced ? x.type : 3);
  d->SrcClipWindow = {0, fh ? fh - 1 : 0, 0, fw ? fw - 1 : 0};
  d->PHYSICAL_Src16Left = 0;
  d->PHYSICAL_Src16Right = fw << 16;
  d->PHYSICAL_Src16Top = 0;
  d->PHYSICAL_Src16Bottom = fh << 16;
  d->DirectRead = 0;
  return true;
}

// 6.6 The operations of the field's passes; false without display buffers.
bool operations(ListCall& l, const ListField& x) {
  VLB_Info* vlb = l.vlb;
  // A larger plan was reported at the start of the call; here it is cut to seven passes, so the
  // seventh writes the display buffer.
  const uint32_t count = std::min(l.passes, kMaxPasses);
  // How many fields of the picture follow this one: 2 for the first of three.
  const uint32_t remaining = l.length - 1 - x.f;
  for (uint32_t p = 0; p < count; ++p) {
    const bool last = p + 1 == count;
    LOOP_BACK_OP* op = append(vlb);
    // append() has already reported a full list; the pass is left out and the loop goes on.
    if (!op) continue;
    pass_source(l, x, op, p, remaining);
    if (!last) {
      temporary_pass(l, x, op, p);
      continue;
    }
    if (!display_pass(l, x, op, count)) return false;
  }
  if (x.last_field) vlb->LastFieldReached = 1;
  return true;
}

// 6.7 EGAD on the display record, where the three delayed fields are of one size.
void egad(ListCall& l, const ListField& x) {
  // Works on the display record, so it runs after the passes have filled it. It needs a single
  // field that no stage has processed, and the three newest fields of the delay line in equal
  // width and height, as it combines them.
  const OvlhkiOverlayState& s = l.s;
  if (x.staged || !l.c.ChosenForEGAD || !(x.type == 1 || x.type == 2)) return;
  const OvlFieldDescriptor* a = delayed(s, 0);
  const OvlFieldDescriptor* b = delayed(s, 1);
  const OvlFieldDescriptor* e = delayed(s, 2);
  if (a && b && e && a->Picture.coded_width == b->Picture.coded_width &&
      b->Picture.coded_width == e->Picture.coded_width && a->Picture.coded_height == b->Picture.coded_height &&
      b->Picture.coded_height == e->Picture.coded_height) {
    // A batch is reported but does not stop the deinterlacer.
    if (l.batch_call) fail(__LINE__, "The EGAD feature is not compatible with batch command-list preparation.");
    EGADDeinterlace(l.info, &l.s, x.d);
  }
}

// 6.8 The trace; the ring's write index; false without display buffers.
bool trace_and_advance(ListCall& l, const ListField& x) {
  OvlhkiOverlayState& s = l.s;
  const uint32_t n = l.n;
  hki_printf(kTrace,
             "VLBGen   (%d): Buf(%2d(%08x);%2d) <= VideoImageType(%d) FieldPolarityOfDisp(%d) "
             "CRTC_CRNT_FRAME_VLINE(%4d %4d) Tag(%d)\n",
             static_cast<int>(l.overlay), static_cast<int>(l.pic->buffer_index),
             static_cast<unsigned>(x.sf ? x.sf->LumaBase : 0), static_cast<int>(n ? s.DisplayBufWrite % n : 0),
             static_cast<int>(x.type), static_cast<int>(s.ShownPolarity), 0, 0, static_cast<int>(x.d->PictureTag));
  // Records from the delay line are managed there, so the ring index stays where it is.
  if (s.DelayLineMode) return true;
  if (n == 0) {
    fail(__LINE__, "**** LoopbackListGeneratorEx2: VLB_Info->LoopbackCntrl.NumOfDisplayBuffers is ZERO ****\n");
    return false;
  }
  // Last step of a field: the record and the display buffer were both chosen with the old index.
  // It wraps at 2n to match the room test in display_record().
  s.DisplayBufWrite = static_cast<uint8_t>((s.DisplayBufWrite + 1) % (2 * n));
  return true;
}

// 7. The dummy operation.
void dummy_operation(ListCall& l) {
  VLB_Info* vlb = l.vlb;
  const OvlhkiOverlayState& s = l.s;
  // If the list is full or command lists are in use the request stays pending for a later call; it
  // is cleared only after an attempt. Testing for a full list here also avoids the report append()
  // would make.
  if (!(vlb->DummyRequest && !s.CmdListEnabled && s.VLB_Table && !list_full(s))) return;
  LOOP_BACK_OP* op = append(vlb);
  if (op) {
    LoopbackOpWords& w = words_of(vlb, op);
    op->rfv_SURFACE_FORMAT = 13;
    op->rv_VLBW_BUF_OFFSET = vlb->LoopbackBuffer.LumaBase;
    // The pass covers 256 x 8 bytes, 2048 in all, which is the size of the smallest loopback
    // buffer a layout makes. It therefore fits under any plan and touches no display buffer.
    op->SRC_PITCH_IN_BYTES = 256;
    op->rfv_OV0_SOURCE_X_START = 0;
    op->rfv_OV0_SOURCE_X_END = 255;
    op->rfv_OV0_SOURCE_Y_START = 0;
    op->rfv_OV0_SOURCE_Y_END = 7;
    op->rv_VLBW_PITCH = 256;
    op->rfv_VLBW_HEIGHT = 8;
    op->DestHeight = 8;
    op->DestWidth = 256;
    op->PassHRatio = 4096;
    op->rfv_OV0_V_INC = 4096;
    op->rfv_OV0_P1_V_ACCUM_INIT = 96;
    op->rfv_OV0_P23_V_ACCUM_INIT = 96;
    w.PassFieldType = 3;
    w.ChromaVRatio = 4096;
    w.LumaPlane = 1;
    w.DisplayBuffer = l.n;
    w.DummyRequest = 1;
    commit(vlb);
  }
  vlb->DummyRequest = 0;
}

}  // namespace

// Builds the display records and pass operations of one field or of a whole picture. For each
// field the order is record, stage, pass sizes, operations, EGAD, ring advance, and each step uses
// the results of those before it. The result is 0 on every path, so failures show only in the
// reports and in what was queued.
uint32_t LoopbackListGeneratorEx2(tag_HKD_DEVICE_INFO* info, VLB_Info* vlb, uint32_t overlay, OvlFieldDescriptor* fd,
                                  OvlFieldDescriptor* partner_fd, OvlFieldDescriptor* fill_fd, uint32_t batch) {
  if (!info || !vlb || overlay >= OVL_UNITS) return 0;
  OvlhkiOverlayState& s = vlb_state(vlb);
  ListCall l{info, vlb, overlay, s, vlb->LoopbackCntrl, s.TotalNumOfPasses};
  // 1.
  if (l.passes > kMaxPasses) fail(__LINE__, "You must increase the number of elements in ScalingPassDesc");
  // Marked as not valid at once, so this holds on each way out below.
  if (fill_fd) fill_fd->Valid = -1;
  // 2. The fields and the picture.
  l.pic = fd ? &fd->Picture : vlb->PanScanResult.PictureDescriptor;
  if (!l.pic) return 0;
  l.length = l.pic->nFieldSequenceLength;
  // Reported without stopping. A length of 0 builds no field, and a long one is limited to the
  // fields the pan and scan result holds.
  if (l.length < 1 || l.length > 3) {
    fail(__LINE__, "VLB_Info->PanScanResult->PictureDescriptor->nFieldSequenceLength was out of legal range");
  }
  // 3. The line buffer's width; the partner's state.
  vlb->LineBufferWidth = ovl_lb_line_buffer_width(info->chip_id, overlay);
  VLB_Info* partner = s.PartnerActive ? ovl_vlb_info(s.PartnerOverlay) : nullptr;
  // OV1 sharing its partner's picture builds its stage from the partner's field.
  l.stage_fd = fd;
  if (overlay == 1 && partner && vlb->PartnerSharesPicture && ovlhki_fd_valid(partner_fd)) l.stage_fd = partner_fd;
  drop_later_pictures(l);
  // Taken after later pictures were dropped, because that can move the write index back. The two
  // values mark where this call's operations and display records begin.
  vlb->LatestListStart = s.VLBTableWrite;
  vlb->LatestRingWrite = s.DisplayBufWrite;
  fields_and_formats(l, fd, batch);
  l.n = s.NumOfDisplayBuffers;

  for (uint32_t f = l.first; f < l.end; ++f) {
    ListField x{f};
    x.d = display_record(l);
    // No free record ends the loop but not the call: the dummy operation and the analysis data
    // below still follow. A missing display buffer count, in contrast, returns at once.
    if (!x.d) break;
    fill_display_record(l, x, fd);
    if (l.passes == 0) {
      // 6.2 The overlay reads the picture itself.
      if (l.c.PreDwnScalePasses > 1) fail(__LINE__, "VLB_Info->LoopbackCntrl.PreDwnScalePasses must be 0 or 1 here.");
      x.d->DirectRead = 1;
    } else {
      stage_and_pass_sizes(l, x);
      // The operations are skipped when a test bit is set; the record is then still completed and
      // the ring still advances.
      if (!(vlb->LoopbackTestWord & (kLbTestNoOps | kLbTestNoStage)) && !operations(l, x)) return 0;
      egad(l, x);
    }
    if (!trace_and_advance(l, x)) return 0;
  }
  (void)partner;
  dummy_operation(l);
  // 8. The analysis data.
  hkd_service_ops()->ovl_ase_field(info);
  hkd_service_ops()->ovl_vsnr_field(info);
  return 0;
}

// Builds all fields of the picture in the pan and scan result, without a field descriptor and
// outside a batch.
uint32_t LoopbackListGeneratorEx(tag_HKD_DEVICE_INFO* info, VLB_Info* vlb, uint32_t overlay) {
  return LoopbackListGeneratorEx2(info, vlb, overlay, nullptr, nullptr, nullptr, 0);
}
