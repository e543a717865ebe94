// The loopback readers' set-up and register writers.
#include "hwaccess/hkd/ovl/loopback/ovl_vlb0r.h"

#include <algorithm>
#include <initializer_list>

#include "hwaccess/hkd/dbg/hkd_dbg.h"
#include "hwaccess/hkd/disp/disp.h"
#include "hwaccess/hkd/ovl/filter/filter.h"
#include "hwaccess/hkd/ovl/filter/sethfilt.h"
#include "hwaccess/hfw/vyrmath.h"
#include "hwaccess/lld/lld_regs.h"
#include "hwaccess/uapi/vyr_chip_ids.h"

namespace {

constexpr char kFile[] = "hkd/ovl/setvlb0r";

// The one shared descriptor. Its contents last from one set-up to the next, so a register field
// that a run doesn't assign keeps its earlier value.
VLB0RDescriptor g_descriptor;
// Working storage for SetupVideoLB0R, shared with g_horz_filter by all readers. Both are zeroed on
// entry and reused for luma and then chroma, so two set-ups must not overlap.
FilterInit_Params g_filter_init;
HorzFilterParams g_horz_filter;

// Reporting doesn't change the flow here: a caller that has to stop does so with its own return,
// and the others go on with the value they reported.
void report(int line, const char* text) { hki_assert(HKD_PRINT_ASSERT, kFile, line, text); }

// A bit field of a register: its lowest bit, its width and the value to put there, not yet
// shifted.
struct Field {
  uint8_t low, width;
  uint32_t value;
};

// Changes the listed fields with one read and one write, so they take effect together and the
// other bits of the register keep their value. The log gets the complete word as written.
void write_fields(tag_HKD_DEVICE_INFO* info, uint32_t offset, std::initializer_list<Field> fields) {
  uint32_t reg = lld_rd32(info->regbase, offset);
  for (const Field& f : fields) {
    // Width 32 is handled apart because shifting a 32-bit one by 32 is undefined. Example: {16,
    // 11, v} gives 0x7FF << 16 = 0x07FF0000.
    const uint32_t mask = (f.width >= 32 ? 0xFFFFFFFFu : (1u << f.width) - 1) << f.low;
    // Bits of the value beyond the width are dropped without a report, so a negative number stored
    // as unsigned is cut to the field: -1 in 12 bits becomes 0xFFF.
    reg = (reg & ~mask) | ((f.value << f.low) & mask);
  }
  lld_wr32(info->regbase, offset, reg);
  hkd_log_RegWriteEvent(info, offset, reg);
}

// Decides whether reader 1 gets its non-linear registers, and whether reader 2 gets those, the
// automatic-end bit and the scaling bit in the format word.
bool lb1_group(uint32_t device) { return ovl_extended_chip(device); }

// The reader's block (reader + 0x1300 layout) and its scaler's four registers.
void write_reader_block(tag_HKD_DEVICE_INFO* info, uint32_t base, const VLB0RRegFields& r, bool auto_bit = true) {
  write_fields(info, base + 0x04, {{0, 14, r.rv_DEST_X_START}, {16, 11, r.rv_DEST_Y_START}});
  write_fields(info, base + 0x08, {{0, 14, r.rv_DEST_X_END}, {16, 11, r.rv_DEST_Y_END}});
  write_fields(info, base + 0x0C, {{0, 11, r.rv_WINDOW_A}, {16, 11, r.rv_WINDOW_B}});
  // The field counts 128-byte units but starts at bit 7, so the register reads as a byte offset:
  // 0x1000 is kept as 0x20 and written as 0x1000 again. The pitch works the same way, with six
  // bits for up to 63 * 128 = 8064 bytes.
  write_fields(info, base + 0x10, {{7, 21, r.rv_VIDEOLB_BASE}});
  write_fields(info, base + 0x14, {{7, 6, r.rv_VIDEOLB_PITCH}});
  write_fields(info, base + 0x3C, {{0, 12, r.rv_SOURCE_X_START}});
  if (auto_bit) {
    write_fields(info, base + 0x40,
                 {{0, 12, r.rv_SOURCE_X_END}, {16, 11, r.rv_SOURCE_Y_END}, {31, 1, r.rv_SOURCE_Y_END_AUTO}});
  } else {
    write_fields(info, base + 0x40, {{0, 12, r.rv_SOURCE_X_END}, {16, 11, r.rv_SOURCE_Y_END}});
  }
  write_fields(info, base + 0x44, {{0, 14, r.rv_P1_H_INC}, {16, 14, r.rv_P23_H_INC}});
  // The luma preshift has four bits and the chroma one at 0x4C only three.
  write_fields(info, base + 0x48, {{15, 5, r.rv_P1_H_ACCUM_INIT}, {28, 4, r.rv_P1_PRESHIFT}});
  write_fields(info, base + 0x4C, {{15, 5, r.rv_P23_H_ACCUM_INIT}, {28, 3, r.rv_P23_PRESHIFT}});
}
// With anamorphic_bit false, bit 8 keeps its value. Reader 1 relies on this and sets or clears the
// bit itself.
void write_format(tag_HKD_DEVICE_INFO* info, uint32_t offset, const VLB0RRegFields& r, bool anamorphic_bit) {
  if (anamorphic_bit) {
    write_fields(info, offset, {{0, 2, r.rv_VIDEOLB_FORMAT}, {8, 1, r.rv_VLB0R_ANAM_SCALE_EN}});
  } else {
    write_fields(info, offset, {{0, 2, r.rv_VIDEOLB_FORMAT}});
  }
}
// The scaler keeps its own copy of the increments and start phases that write_reader_block also
// writes, so both calls must get the same fields.
void write_scaler_block(tag_HKD_DEVICE_INFO* info, uint32_t base, const VLB0RRegFields& r) {
  write_fields(info, base + 0x20, {{2, 1, r.rv_HORZ_PICK_NEAREST}, {15, 1, r.rv_HORZ_TEN_TAP_MODE}});
  write_fields(info, base + 0x30, {{0, 14, r.rv_P1_H_INC}, {16, 14, r.rv_P23_H_INC}});
  write_fields(info, base + 0x38, {{15, 5, r.rv_P1_H_ACCUM_INIT}});
  write_fields(info, base + 0x3C, {{15, 5, r.rv_P23_H_ACCUM_INIT}});
}
// The non-linear block: the fractions word, the two increment pairs and
// the two delta words.
void write_nonlinear(tag_HKD_DEVICE_INFO* info, const uint32_t (&at)[5], const VLB0RRegFields& r) {
  write_fields(info, at[0],
               {{0, 8, r.rv_P1_H_INC_FRAC},
                {8, 8, r.rv_P23_H_INC_FRAC},
                {16, 14, r.rv_ANAM_WORD},
                {31, 1, r.rv_VLB0R_ANAM_SCALE_EN}});
  write_fields(info, at[1], {{0, 14, r.rv_INF1}, {16, 14, r.rv_INF2}});
  write_fields(info, at[2], {{0, 14, r.rv_INF3}, {16, 14, r.rv_INF4}});
  // The delta is sign and magnitude, 20 bits with the sign in bit 20, not two's complement.
  write_fields(info, at[3], {{0, 20, r.rv_P1_H_INC_DELTA}, {20, 1, r.rv_P1_H_INC_DELTA_NEG}, {24, 2, r.rv_ANAM_MODE}});
  write_fields(info, at[4], {{0, 20, r.rv_P23_H_INC_DELTA}, {20, 1, r.rv_P23_H_INC_DELTA_NEG}});
}

}  // namespace

// Gives out the shared object itself, so whatever the caller changes is still there at the next
// call.
VLB0RDescriptor& ovl_vlbr_descriptor() { return g_descriptor; }

// Turns the descriptor into register fields within the same descriptor; the reader's registers are
// written later by WriteVideoLBRegFields. Only the filters at the end go to the hardware from
// here, and only in ten-tap mode. The steps depend on their order: the increments feed the
// accumulators, and non-linear scaling replaces the increments afterwards. A null argument leaves
// everything untouched.
void SetupVideoLB0R(tag_HKD_DEVICE_INFO* info, VLB0RDescriptor* d, const ModeInfo* mode) {
  if (!info || !d || !mode) return;
  g_filter_init = {};
  g_horz_filter = {};
  // These group sizes stay in force for formats other than 0 and 1.
  uint32_t luma_group = 2, chroma_group = 2;
  VLB0RRegFields& r = d->VLB0RRegFields;
  // 1. The 16.16 edges.
  if (d->PHYSICAL_Src16 == 0) {
    d->PHYSICAL_Src16Left = static_cast<uint32_t>(static_cast<int32_t>(d->PHYSICAL_SrcLeft * 65536.0 + 0.5));
    d->PHYSICAL_Src16Right = static_cast<uint32_t>(static_cast<int32_t>(d->PHYSICAL_SrcRight * 65536.0 + 0.5));
    d->PHYSICAL_Src16Top = static_cast<uint32_t>(static_cast<int32_t>(d->PHYSICAL_SrcTop * 65536.0 + 0.5));
    d->PHYSICAL_Src16Bottom = static_cast<uint32_t>(static_cast<int32_t>(d->PHYSICAL_SrcBottom * 65536.0 + 0.5));
  }
  // 2. Enable, non-linear scaling, format.
  const bool m4845 = ovl_device_id(info->chip_id) == vyr::kDevice4845;
  r.rv_VIDEOLB_ENABLE = d->VIDEOLB_ENABLE;
  // Decided before the increments, since it also selects which destination width they are computed
  // from.
  r.rv_VLB0R_ANAM_SCALE_EN = m4845 ? 0 : d->VLB0R_ANAM_SCALE_EN;
  r.rv_VIDEOLB_FORMAT = d->VIDEOLB_FORMAT;
  if (d->PHYSICAL_DestTop < mode->uwYStart)
    report(__LINE__, "Top of destination window is out of Display Active window!");
  // 3. Base and pitch.
  if (d->VideoLBBaseOffset & 127) report(__LINE__, "VideoLBBaseOffset must be a multiple of 128 bytes");
  // The shift rounds a misaligned offset down: 0x1234 is reported and then stored as 0x24, which
  // is 0x1200 bytes.
  r.rv_VIDEOLB_BASE = d->VideoLBBaseOffset >> 7;
  if (d->VideoLBSourcePitch & 127) report(__LINE__, "VideoLBSourcePitch must be a multiple of 128 bytes");
  r.rv_VIDEOLB_PITCH = d->VideoLBSourcePitch >> 7;
  // 4. The edges' range.
  if (d->PHYSICAL_Src16Left >= 0x10000000u) report(__LINE__, "Illegal VLB0RDescriptor->PHYSICAL_Src16Left");
  if (d->PHYSICAL_Src16Right >= 0x10000000u) report(__LINE__, "Illegal VLB0RDescriptor->PHYSICAL_Src16Right");
  // 5. The source window.
  const auto left16 = static_cast<int32_t>(d->PHYSICAL_Src16Left);
  // Division truncates toward zero, so an edge at -0.5 pixels gives column 0.
  const int32_t l = left16 / 65536;
  r.rv_SOURCE_X_START = static_cast<uint32_t>(l);
  // Zero for a negative left edge, else the same as l. In the end column below, g and l then
  // cancel out unless the window starts left of the source.
  const int32_t g = left16 < 0 ? 0 : l;
  const auto right_px = static_cast<int32_t>((static_cast<uint64_t>(d->PHYSICAL_Src16Right) + 65535) / 65536);
  // The right edge is rounded up, limited to the source width and made inclusive. Left 0 and right
  // 719.25 in a 720-pixel source give 719. With left at -2 and right at 100, the result is 100 - 0
  // - 2 - 1 = 97.
  r.rv_SOURCE_X_END = static_cast<uint32_t>((std::min(right_px, static_cast<int32_t>(d->SrcWidth)) - g) + l - 1);
  if (d->PHYSICAL_Src16Top != 0) report(__LINE__, "VLB0RDescriptor->PHYSICAL_Src16Top must be zero");
  const uint32_t b = d->PHYSICAL_Src16Bottom / 65536;
  // The reader doesn't scale vertically, so the destination height, halved when interlaced, must
  // equal the source lines: 480 lines interlaced need a source of 240.
  if ((d->PHYSICAL_DestBottom - d->PHYSICAL_DestTop + 1) >> (d->CRTCInterlaceEnable & 1) != b) {
    report(__LINE__, "VLB0RDescriptor->PHYSICAL_Src16Top must set to achieve 1:1 vertical scaling");
  }
  // Inclusive last line. With no source lines this wraps, and the 11-bit register field then holds
  // 0x7FF.
  r.rv_SOURCE_Y_END = b - 1;
  r.rv_SOURCE_Y_END_AUTO = d->VLB0R_SOURCE_Y_END_MANUAL_EN ? 0 : 1;
  // 6. The destination, from an even line.
  r.rv_DEST_X_START = d->PHYSICAL_DestLeft;
  r.rv_DEST_X_END = d->PHYSICAL_DestRight;
  r.rv_DEST_Y_START = d->PHYSICAL_DestTop;
  r.rv_DEST_Y_END = d->PHYSICAL_DestBottom;
  if (d->PHYSICAL_DestTop & 1) {
    r.rv_DEST_Y_START -= 1;
    r.rv_DEST_Y_END -= 1;
  }
  // Copied for every reader, but only WriteVideoLB2RegFields writes them.
  r.rv_VIRT_X_START = d->PHYSICAL_VirtLeft;
  r.rv_VIRT_Y_START = d->PHYSICAL_VirtTop;
  r.rv_VIRT_X_END = d->PHYSICAL_VirtRight;
  r.rv_VIRT_Y_END = d->PHYSICAL_VirtBottom;
  // 7. The increments.
  const auto span = static_cast<int32_t>(d->PHYSICAL_Src16Right - d->PHYSICAL_Src16Left);
  // The right edge is inclusive, hence the + 1. With non-linear scaling the virtual width counts
  // instead.
  const int32_t dest = r.rv_VLB0R_ANAM_SCALE_EN
                           ? static_cast<int32_t>(d->Virt_Width)
                           : static_cast<int32_t>(d->PHYSICAL_DestRight - d->PHYSICAL_DestLeft + 1);
  switch (d->VIDEOLB_FORMAT) {
    case 0:
      // Dividing the 16.16 span by 16 leaves 12 fraction bits: 720 pixels onto 720 give 0x1000, a
      // step of one.
      r.rv_P1_H_INC = static_cast<uint32_t>(vyr_int_div_round(span, 16 * dest));
      r.rv_P23_H_INC = 0;
      luma_group = 8;
      chroma_group = 0;
      break;
    case 1:
      r.rv_P23_H_INC = static_cast<uint32_t>(vyr_int_div_round(span, 32 * dest));
      // Luma is taken from the rounded chroma step rather than computed by itself, so the two stay
      // exactly 2:1.
      r.rv_P1_H_INC = 2 * r.rv_P23_H_INC;
      luma_group = 4;
      chroma_group = 2;
      break;
    // This format, like any unknown one, keeps the increments already in the descriptor.
    case 2: report(__LINE__, "Format not yet supported"); break;
    default: break;
  }
  // 14 bits with 12 of fraction, so a step must stay below four source pixels. A larger one is
  // reported but kept, and the register write cuts off its high bits.
  if (r.rv_P1_H_INC >= 0x4000) report(__LINE__, "Calculated an illegal value for VLB0R_P1_H_INC");
  if (r.rv_P23_H_INC >= 0x4000) report(__LINE__, "Calculated an illegal value for VLB0R_P23_H_INC");
  // 8. The accumulators.
  const uint32_t step_shift = mode->ulPixelDoubling & 1;
  const uint8_t taps = d->HORZ_TEN_TAP_MODE ? 10 : 4;
  int32_t preshift = 0;
  uint32_t phase = 0;
  // left16 / 16 brings the edge to the same 12 fraction bits as the step. FilterInit returns its
  // results through the last two pointers, so they must be copied out before the chroma call
  // reuses them.
  g_filter_init = {left16 / 16,
                   0,
                   r.rv_P1_H_INC << step_shift,
                   static_cast<uint8_t>(luma_group),
                   static_cast<uint8_t>(d->HORZ_PICK_NEAREST),
                   taps,
                   &preshift,
                   &phase};
  FilterInit(&g_filter_init);
  r.rv_P1_PRESHIFT = static_cast<uint32_t>(preshift);
  // Drops the seven low bits to suit the five-bit field: a phase of 0xFFF becomes 31.
  r.rv_P1_H_ACCUM_INIT = phase >> 7;
  if (d->VIDEOLB_FORMAT == 1) {
    g_filter_init = {2048 + left16 / 16,
                     0,
                     r.rv_P23_H_INC << step_shift,
                     static_cast<uint8_t>(chroma_group),
                     static_cast<uint8_t>(d->HORZ_PICK_NEAREST),
                     taps,
                     &preshift,
                     &phase};
    FilterInit(&g_filter_init);
    r.rv_P23_PRESHIFT = static_cast<uint32_t>(preshift);
    r.rv_P23_H_ACCUM_INIT = phase >> 7;
  } else {
    // Clears what an earlier format 1 set-up may have left in the descriptor.
    r.rv_P23_PRESHIFT = r.rv_P23_H_ACCUM_INIT = 0;
  }
  r.rv_HORZ_PICK_NEAREST = d->HORZ_PICK_NEAREST;
  r.rv_HORZ_TEN_TAP_MODE = d->HORZ_TEN_TAP_MODE;
  // 9. Non-linear scaling.
  if (r.rv_VLB0R_ANAM_SCALE_EN) {
    r.rv_INF1 = d->Inf1;
    r.rv_INF2 = d->Inf2;
    r.rv_INF3 = d->Inf3;
    r.rv_INF4 = d->Inf4;
    // Limited to 31 because a 32-bit shift by 32 or more is undefined.
    const uint32_t k = std::min<uint32_t>(d->PreDwnScalePasses, 31);
    const uint32_t s = d->H_Inc_Start >> k;
    // The start value has eight more fraction bits than the increment: 0x123456 splits into 0x1234
    // and 0x56. Chroma does the same with half the start value.
    r.rv_P1_H_INC = s >> 8;
    r.rv_P1_H_INC_FRAC = s & 0xFF;
    r.rv_P1_H_INC_DELTA = d->H_Inc_Delta >> k;
    const uint32_t sc = (d->H_Inc_Start >> 1) >> k;
    r.rv_P23_H_INC = sc >> 8;
    r.rv_P23_H_INC_FRAC = sc & 0xFF;
    r.rv_P23_H_INC_DELTA = (d->H_Inc_Delta >> 1) >> k;
    r.rv_P1_H_INC_DELTA_NEG = r.rv_P23_H_INC_DELTA_NEG = d->bH_IncDeltaNegative != 0 ? 1 : 0;
    r.rv_ANAM_WORD = r.rv_ANAM_MODE = 0;
  }
  // 10. The filters.
  if (!d->HORZ_TEN_TAP_MODE) return;
  HorzFilterParams& f = g_horz_filter;
  f.bPlainUnityFilter = (mode->DisplayTypeMask & 0x1F406u) != 0 ? 1 : 0;
  const int32_t ws = d->PHYSICAL_Src16 ? static_cast<int32_t>(span / 65536)
                                       : static_cast<int32_t>(d->PHYSICAL_SrcRight - d->PHYSICAL_SrcLeft);
  if (mode->uwFmultNumerator == 0) {
    report(__LINE__, "**** SetupVideoLB0R: ModeInfo->uwFmultNumerator is ZERO ****\n");
    return;
  }
  // The destination width times denominator over numerator, multiplied in 64 bits so it can't
  // overflow: 720 at 1/2 gives 360.
  const auto wd = static_cast<uint32_t>(static_cast<uint64_t>(static_cast<uint32_t>(dest)) * mode->uwFmultDenominator /
                                        mode->uwFmultNumerator);
  // The default is stored in the descriptor, so it is still there at the next set-up.
  if (d->HorzFuzzFactor == 0) d->HorzFuzzFactor = 100;
  if (ws <= 0) {
    report(__LINE__, "**** SetupVideoLB0R: SourceWidth is ZERO ****\n");
    return;
  }
  constexpr uint32_t kLuma[3] = {HFILT_OV0_Y, HFILT_OV1_Y, HFILT_OV2_Y};
  // Must come before kLuma is indexed, as the table has three entries.
  if (d->VLB_SEL > 2) return;
  // Destination over source in percent, weighted by the fuzz factor: 1440 from 720 at 100 gives
  // 200.
  f.RatioPercent = static_cast<uint32_t>(static_cast<uint64_t>(d->HorzFuzzFactor) * wd / static_cast<uint32_t>(ws));
  f.FilterMode = d->HORZ_PICK_NEAREST;
  f.SharpnessY = f.SharpnessUV = -1;
  f.FilterTarget = kLuma[d->VLB_SEL];
  SetupTenTapVidFilter(info, &f);
  SetupSixTapVidFilter(info, &f);
  // Luma has to be written before the chroma part, which reuses f and overwrites its ratio and
  // target.
  WriteTenTapVidFilter(info, &f);
  WriteSixTapVidFilter(info, &f);
  uint32_t wc = wd;
  if ((mode->DisplayTypeMask & 0x1F303u) == 0 && (mode->DisplayTypeMask & 0xCFCu) != 0) {
    wc = wd / 2;
  } else if ((mode->DisplayTypeMask & 0x1F303u) == 0) {
    report(__LINE__, "Unknown display type.\n");
  }
  // Chroma has half the source width, at least 1 so that a one-pixel source doesn't divide by
  // zero. For 1440 from 720 the ratio is 400, or 200 when wc was halved.
  const uint32_t half = std::max<uint32_t>(static_cast<uint32_t>(ws) / 2, 1);
  f.RatioPercent = static_cast<uint32_t>(static_cast<uint64_t>(wc) * d->HorzFuzzFactor / half);
  // Relies on each reader's chroma target directly following its luma target in the HFILT
  // numbering.
  f.FilterTarget = kLuma[d->VLB_SEL] + 1;
  SetupTenTapVidFilter(info, &f);
  SetupSixTapVidFilter(info, &f);
  WriteTenTapVidFilter(info, &f);
  WriteSixTapVidFilter(info, &f);
}

// The enable bit is cleared first and set to its wanted value last, so the reader is off while its
// fields change. Device 4845 gets neither the scaling bit nor the non-linear block.
void WriteVideoLB0RegFields(tag_HKD_DEVICE_INFO* info, const VLB0RRegFields* p) {
  if (!info || !p) return;
  const VLB0RRegFields& r = *p;
  const bool m4845 = ovl_device_id(info->chip_id) == vyr::kDevice4845;
  write_fields(info, 0x1300, {{0, 1, 0}});
  write_reader_block(info, 0x1300, r);
  write_format(info, 0x1364, r, !m4845);
  write_scaler_block(info, 0x1200, r);
  if (!m4845) write_nonlinear(info, {0x1380, 0x1384, 0x1388, 0x138C, 0x1390}, r);
  write_fields(info, 0x1300, {{0, 1, r.rv_VIDEOLB_ENABLE}});
}

void WriteVideoLB1RegFields(tag_HKD_DEVICE_INFO* info, const VLB0RRegFields* p) {
  if (!info || !p) return;
  const VLB0RRegFields& r = *p;
  write_fields(info, 0x1B00, {{0, 1, 0}});
  write_reader_block(info, 0x1B00, r);
  write_format(info, 0x1B64, r, false);
  write_scaler_block(info, 0x1A00, r);
  write_fields(info, 0x1B00, {{0, 1, r.rv_VIDEOLB_ENABLE}});
  if (!lb1_group(info->chip_id)) return;
  // Scaling is enabled in two places, bit 8 of the format word and bit 31 of the fractions word.
  // Both are cleared here, and the other non-linear words can keep old values.
  if (!r.rv_VLB0R_ANAM_SCALE_EN) {
    write_fields(info, 0x1B64, {{8, 1, 0}});
    write_fields(info, 0x1B78, {{31, 1, 0}});
    return;
  }
  write_fields(info, 0x1B64, {{8, 1, 1}});
  write_nonlinear(info, {0x1B78, 0x1B7C, 0x1B80, 0x1B84, 0x1B88}, r);
}

void WriteVideoLB2RegFields(tag_HKD_DEVICE_INFO* info, const VLB0RRegFields* p) {
  if (!info || !p) return;
  const uint16_t id = ovl_device_id(info->chip_id);
  // Reader 2 is written on these three devices only; on others the call returns without touching a
  // register.
  if (id != vyr::kDevice4865 && id != vyr::kDeviceM423 && id != vyr::kDeviceM433) return;
  const VLB0RRegFields& r = *p;
  write_fields(info, 0x1F00, {{0, 1, 0}});
  write_reader_block(info, 0x1F00, r, lb1_group(info->chip_id));
  write_fields(info, 0x1F70, {{0, 14, r.rv_VIRT_X_START}, {16, 11, r.rv_VIRT_Y_START}});
  write_fields(info, 0x1F74, {{0, 14, r.rv_VIRT_X_END}, {16, 11, r.rv_VIRT_Y_END}});
  write_format(info, 0x1F64, r, lb1_group(info->chip_id));
  write_scaler_block(info, 0x1600, r);
  write_fields(info, 0x1F00, {{0, 1, r.rv_VIDEOLB_ENABLE}});
  if (lb1_group(info->chip_id)) write_nonlinear(info, {0x1FB0, 0x1FB4, 0x1FB8, 0x1F84, 0x1F88}, r);
}

// A reader number above 2 is ignored without a report.
void WriteVideoLBRegFields(tag_HKD_DEVICE_INFO* info, uint32_t reader, const VLB0RRegFields* fields) {
  switch (reader) {
    case 0: WriteVideoLB0RegFields(info, fields); break;
    case 1: WriteVideoLB1RegFields(info, fields); break;
    case 2: WriteVideoLB2RegFields(info, fields); break;
    default: break;
  }
}
