// The overlay-to-display programming and the colour control.
#include "hwaccess/hkd/ovl/engine/ovl_program.h"

#include <algorithm>
#include <cstring>

#include "hwaccess/hkd/dbg/hkd_dbg.h"
#include "hwaccess/hkd/disp/disp.h"
#include "hwaccess/hkd/ovl/ovl_device.h"
#include "hwaccess/hkd/ovl/ovl_regfields.h"
#include "hwaccess/hkd/ovl/engine/setovr.h"
#include "hwaccess/lld/lld_regs.h"
#include "hwaccess/uapi/vyr_chip_ids.h"

namespace {

// Turns one display buffer description into register writes for one of three overlay scalers.
// ProgramOverlayToDisplay clears the shared descriptor and call record, then runs its steps in a
// fixed order, because later steps read what earlier ones left in the descriptor or in Program.
// SetupOverlay is then handed both records, and write_registers sends the register record to the
// scaler. The records are file-wide, so two calls must not overlap. SetColConRegister stands
// apart: it writes colour coefficients and control straight to the registers and uses none of
// these records.
constexpr char kFile[] = "hkd/ovl/parstbl";
constexpr char kIllegalBlock[] = "Illegal value for OverlayBlockNum";

// One descriptor, call record and register record for every scaler; the
// firmware frame serialises the callers.
OverlayDescriptor g_descriptor;
SetupOverlay_Params g_params;
// Nothing here clears this record between ordinary programmings; only the flag 0x80 reset zeroes
// it. A field that no step sets therefore keeps its last value, even one left by another scaler's
// programming.
OverlayRegFields g_regs;

void report(int line, const char* text) { hki_assert(HKD_PRINT_ASSERT, kFile, line, text); }

void store(tag_HKD_DEVICE_INFO* info, uint32_t offset, uint32_t value) {
  lld_wr32(info->regbase, offset, value);
  hkd_log_RegWriteEvent(info, offset, value);
}
// Bits `clear` cleared and `set` set in one read-modify-write, logged.
void modify(tag_HKD_DEVICE_INFO* info, uint32_t offset, uint32_t clear, uint32_t set) {
  // The clear comes before the set, so a bit named in both ends up set. write_registers relies on
  // this for bit 19, which it always clears and sets again only from the surface's Chroma422.
  store(info, offset, (lld_rd32(info->regbase, offset) & ~clear) | set);
}

bool newer_deint_chip(uint32_t device) {
  const uint16_t id = ovl_device_id(device);
  return id == vyr::kDevice4865 || id == vyr::kDeviceM433 || id == vyr::kDeviceM423;
}

void write_scaler(tag_HKD_DEVICE_INFO* info, uint32_t scaler, OverlayRegFields* r) {
  switch (scaler) {
    case 0: WriteOverlayFields_OV0(info, r); break;
    case 1: WriteOverlayFields_OV1(info, r); break;
    case 2: WriteOverlayFields_OV2(info, r); break;
    default: break;
  }
}

// The de-interlace control register of a scaler, or 0 with the report.
uint32_t deint_control(uint32_t scaler) {
  // The answer 0 also means "no register": decoder_deint_words tests for it before reading, so a
  // bad scaler number never leads to a read of offset 0.
  switch (scaler) {
    case 0: return 0x125C;
    case 1: return 0x1A5C;
    case 2: return 0x165C;
    default: report(__LINE__, kIllegalBlock); return 0;
  }
}

// One programming's display record, mode, surface and the figures its
// steps hand on.
struct Program {
  tag_HKD_DEVICE_INFO* info;
  const DisplayOutput* out;
  const ModeInfo* mode;
  const VideoSurface& s;
  // This and the next member refer to the file-wide records, not to copies, so what a step writes
  // here is what SetupOverlay and the register writer get.
  OverlayDescriptor& d;
  OverlayRegFields& r;
  uint32_t n, device;
  // Format and walk_weave are filled by adaptive_deinterlacing and height by
  // source_and_destination; until those have run they hold 0 and must not be relied on.
  uint32_t format = 0, height = 0, walk_weave = 0;
  bool decoder_format = false;
};

// 1. The auxiliary region and the register mode.
void aux_region(OverlayRegFields& r, const DisplayOutput* out) {
  // Cleared first because the register record outlives the call: an auxiliary region of the last
  // buffer would otherwise stay on. A null display record is allowed here, since this runs before
  // the caller's null check. Flags of 2 give B19 = 1 and B20 = 0.
  r.val_OV0_126C_EN_A = r.val_OV0_126C_EN_B = r.val_OV0_126C_B19 = r.val_OV0_126C_B20 = 0;
  if (out && out->AuxRegionEnable == 1) {
    r.val_OV0_126C_EN_A = out->AuxRegionA;
    r.val_OV0_126C_EN_B = out->AuxRegionB;
    r.val_OV0_126C_B19 = (out->AuxRegionFlags >> 1) & 1;
    r.val_OV0_126C_B20 = out->AuxRegionFlags & 1;
  }
  r.Skip = g_ovlhki.RegisterMode;
}

// 2. The descriptor and the call record.
void call_record(uint32_t n, const DisplayOutput* out, ModeInfo* mode) {
  // Starting from zero matters to the later steps: several only write the "on" value, such as
  // AdaptiveDeintActive = 1, and count on 0 being there otherwise.
  g_descriptor = {};
  g_params = {};
  g_params.OverlayBlockNum = n;
  g_params.ModeInfo = mode;
  g_params.OverlayDescriptor = &g_descriptor;
  g_params.OverlayRegFields = &g_regs;
  // The display record's OvlScalerCoef serves only as a yes or no; the table handed on is the
  // engine's own for this unit. The range test is needed because n can be as high as 127.
  g_params.OvlScalerCoef = (out && out->OvlScalerCoef && n < OVL_UNITS) ? g_ovl_scaler_filters[n] : nullptr;
  g_regs.Force = 1;
}

// 3., 4. The fixed words and the copies of the display record and the surface.
void fixed_words_and_copies(const Program& p) {
  OverlayDescriptor& d = p.d;
  const DisplayOutput* out = p.out;
  const VideoSurface& s = p.s;
  d.bLoopbackInput = 0;
  d.SourceEnable = 1;
  d.DeintWordA = 2;
  d.DeintWordB = 682;
  d.DeintWordC = 4;
  d.P1_MAX_LN_IN_PER_LN_OUT = d.P23_MAX_LN_IN_PER_LN_OUT = 4;
  d.NEW_PREDWNSC_EN = 0;

  // 4. The copies.
  d.CRTCInterlaceEnable = p.mode->uwInterlaceEn;
  d.OVERLAY_ENABLE = out->OVERLAY_ENABLE;
  d.HORZ_PICK_NEAREST = out->HORZ_PICK_NEAREST;
  d.VERT_PICK_NEAREST = out->VERT_PICK_NEAREST;
  d.HORZ_TEN_TAP_MODE = out->HORZ_TEN_TAP_MODE;
  d.FORCE_OLD_PREDWNSCALER = out->FORCE_OLD_PREDWNSCALER;
  d.VideoImageType = out->VideoImageType;
  d.LossyAlgorithmNumber = out->LossyAlgorithmNumber;
  d.SrcHeight = out->SrcHeight;
  d.SrcWidth = out->SrcWidth;
  d.FieldPairSource = out->FieldPairSource;
  d.HalveRequestInterval = out->HalveRequestInterval;
  d.DeinterlaceAdaptiveAdj = out->DeinterlaceAdaptiveAdj;
  d.DeinterlaceAdaptiveBPOffset = out->DeinterlaceAdaptiveBPOffset;
  d.DeinterlaceAdaptive4LineOffset = out->DeinterlaceAdaptive4LineOffset;
  // Only the exact value 1 turns this on; any other non-zero value is taken as off.
  d.DeinterlaceAdaptive4LineEn = out->DeinterlaceAdaptive4LineEn == 1 ? 1 : 0;
  d.PHYSICAL_VirtLeft = out->PHYSICAL_VirtLeft;
  d.PHYSICAL_VirtRight = out->PHYSICAL_VirtRight;
  d.PHYSICAL_VirtTop = out->PHYSICAL_VirtTop;
  d.PHYSICAL_VirtBottom = out->PHYSICAL_VirtBottom;
  d.VIRT_WIN_EN = out->VIRT_WIN_EN;
  d.BACKGND_COLOR_ENAB = out->BACKGND_COLOR_ENAB;
  d.BACKGND_COLOR_Y = out->BACKGND_COLOR_Y;
  d.BACKGND_COLOR_U = out->BACKGND_COLOR_U;
  d.BACKGND_COLOR_V = out->BACKGND_COLOR_V;
  d.BACKGND_COLOR_CNTL = out->BACKGND_COLOR_CNTL;
  d.bIgnore10TapFilter = out->bIgnore10TapFilter;
  d.bIgnore4TapFilter = out->bIgnore4TapFilter;
  d.bLoadedHCoeffEnable = out->bLoadedHCoeffEnable;
  d.bLoadedVCoeffEnable = out->bLoadedVCoeffEnable;
  d.Virt_Width = out->Virt_Width;
  d.H_Inc_Start = out->H_Inc_Start;
  d.H_Inc_Delta = out->H_Inc_Delta;
  d.bH_IncDeltaNegative = out->bH_IncDeltaNegative;
  // A fuzz factor of 0 counts as not given and becomes 100, here and for the vertical one.
  d.HorzFuzzFactor = out->HorzFuzzFactor ? out->HorzFuzzFactor : 100;
  d.VertFuzzFactor = out->VertFuzzFactor ? out->VertFuzzFactor : 100;
  d.bAnamorphicScaling = out->AnamorphicEnable;
  // The first increment is floored, so 0 and 1 both give 0, while 5 gives 3. The other three are
  // lowered by 2 with no floor.
  d.Inf1 = out->AnamorphicInc[0] < 2 ? 0 : out->AnamorphicInc[0] - 2;
  d.Inf2 = out->AnamorphicInc[1] - 2;
  d.Inf3 = out->AnamorphicInc[2] - 2;
  d.Inf4 = out->AnamorphicInc[3] - 2;
  d.SrcTopFrac = out->SrcTopFrac;
  d.SrcSpanFrac = out->SrcSpanFrac;
  // With interleaved fields the next line of the same field lies two surface lines on, so the
  // pitch doubles: 2048 becomes 4096.
  d.SurfacePitch = s.FieldInterleaved ? 2 * s.LumaPitch : s.LumaPitch;
  d.SurfaceIsTiled = s.Tiled;
  d.ChromaVertCoLocation = s.ChromaVertSiting;
  d.SURFACE_FORMAT = s.Format;
  d.MpegBufVertSpacing = s.LumaHeight;
  d.Chroma422 = s.Chroma422;
}

// 5. The source rectangle and the destination on the display.
void source_and_destination(Program& p) {
  OverlayDescriptor& d = p.d;
  const DisplayOutput* out = p.out;
  d.PHYSICAL_SrcLeft = out->PHYSICAL_SrcLeft;
  d.PHYSICAL_SrcRight = out->PHYSICAL_SrcRight;
  d.PHYSICAL_SrcTop = out->PHYSICAL_SrcTop;
  d.PHYSICAL_SrcBottom = out->PHYSICAL_SrcBottom;
  d.PHYSICAL_Src16 = out->PHYSICAL_Src16;
  d.PHYSICAL_Src16Left = static_cast<int32_t>(out->PHYSICAL_Src16Left);
  d.PHYSICAL_Src16Right = static_cast<int32_t>(out->PHYSICAL_Src16Right);
  d.PHYSICAL_Src16Top = static_cast<int32_t>(out->PHYSICAL_Src16Top);
  d.PHYSICAL_Src16Bottom = static_cast<int32_t>(out->PHYSICAL_Src16Bottom);
  // Each field of a pair has half the lines, so the vertical edges are halved in both notations: a
  // bottom edge of 480 becomes 240. The horizontal edges stay as they are.
  if (out->FieldPairSource) {
    d.PHYSICAL_SrcTop /= 2;
    d.PHYSICAL_SrcBottom /= 2;
    d.PHYSICAL_Src16Top /= 2;
    d.PHYSICAL_Src16Bottom /= 2;
  }
  // Edges are inclusive, hence the + 1 here and the - 1 below: left 0 and right 1919 make a width
  // of 1920, and with ulHStart at 100 the window runs from 100 to 2019.
  const uint32_t width = out->PHYSICAL_DestRight - out->PHYSICAL_DestLeft + 1;
  p.height = out->PHYSICAL_DestBottom - out->PHYSICAL_DestTop + 1;
  d.PHYSICAL_DestLeft = p.mode->ulHStart + out->PHYSICAL_DestLeft;
  d.PHYSICAL_DestRight = d.PHYSICAL_DestLeft + width - 1;
  d.PHYSICAL_DestTop = p.mode->uwYStart + out->PHYSICAL_DestTop;
  d.PHYSICAL_DestBottom = d.PHYSICAL_DestTop + p.height - 1;
}

// 6. Adaptive de-interlacing: on where the vertical scale allows it.
void adaptive_deinterlacing(Program& p) {
  OverlayDescriptor& d = p.d;
  const DisplayOutput* out = p.out;
  const ModeInfo* mode = p.mode;
  const uint32_t height = p.height;
  p.format = p.s.Format;
  p.decoder_format = p.format == 13 || p.format == 16;
  // The source height in whole lines: the 16.16 difference is cut down, the plain one rounded to
  // nearest. It uses the descriptor's edges, so a field pair's halving is already in it.
  uint32_t lines = out->PHYSICAL_Src16
                       ? static_cast<uint32_t>((d.PHYSICAL_Src16Bottom - d.PHYSICAL_Src16Top) / 65536)
                       : static_cast<uint32_t>(static_cast<int32_t>(d.PHYSICAL_SrcBottom - d.PHYSICAL_SrcTop + 0.5));
  // Limits and the scale g are in thousandths of source lines per output line, so 4000 is four to
  // one. Formats other than 13 and 16 count their lines twice and get the lower limit.
  uint32_t limit = 4000;
  if (!p.decoder_format) {
    lines *= 2;
    limit = 3360;
  }
  // An interlaced display doubles the record's limit, and the format's limit still caps it: 2000
  // becomes 4000, then 3360 for a packed format.
  const uint32_t v = out->MaxAdaptiveDeintVscale << (mode->uwInterlaceEn ? 1 : 0);
  const uint32_t m = std::min(limit, v);
  if (out->AdaptiveDeinterlaceActive == 1) {
    d.AdaptiveDeintActive = 1;
    // A height of 0 gives a scale of 0 instead of a division by zero.
    uint32_t g = height ? lines * 1000 / height : 0;
    if (out->AdaptiveDeinterlacingWeaveOnly) {
      d.AdaptiveDeintWeaveOnly = 1;
    } else if (mode->uwInterlaceEn) {
      g *= 2;
      if (height == lines) d.AdaptiveDeintActive = 0;
    }
    // Reaching the limit is already too much. With m at 4000 on a progressive display, 1080 lines
    // shown on 270 give 4000 and switch it off; shown on 540 they give 2000 and leave it on.
    if (g >= m) d.AdaptiveDeintActive = 0;
  }
  if (d.AdaptiveDeintActive == 1) {
    // Only the descriptor's type changes. The display record still says 1 or 2 for the field
    // shown, which is why the later steps test out->VideoImageType and not this one.
    d.VideoImageType = 3;
    p.walk_weave = out->WalkWeaveDeintEn;
  }
}

// 7. Buffer numbers, pre-down-scaling and decimation.
void buffers_and_decimation(const Program& p) {
  OverlayDescriptor& d = p.d;
  const DisplayOutput* out = p.out;
  // All three start from the same buffer. The decoder steps may later give the even and odd
  // numbers other values, but ProgramF keeps this one.
  d.EvenBufferNumber = d.OddBufferNumber = d.ProgramF = out->BufferNumber;
  if (out->PreDownScale) {
    d.ForcePreDownScale = 1;
  } else {
    d.AllowPreDownScale = 1;
  }
  // A base-2 logarithm, so 1 takes every second line of a frame when one field is shown. The
  // packed formats, unless FieldSplitOff is set, and format 16 put it back to 0 later.
  d.LOG_V_DECIMATION_FACT = ((out->VideoImageType == 1 || out->VideoImageType == 2) && !out->FieldPairSource) ? 1 : 0;
}

// 8. The packed formats.
void packed_formats(const Program& p) {
  OverlayDescriptor& d = p.d;
  const DisplayOutput* out = p.out;
  if (ovl_early_chip(p.device)) report(__LINE__, "M410 and M415 are obsolete and unsupported.");
  d.ExtFieldG = 1;
  d.ExtFieldC = 0;
  d.ExtFieldD = 1;
  for (uint32_t i = 0; i < 4; ++i) d.BaseOffsetOfSurface[i] = p.s.LumaBase;
  if (!out->FieldSplitOff) {
    // With a first de-interlace step, one of the four addresses moves to that step's buffer: entry
    // 0 for type 1, entry 1 for type 2. The others stay on the surface.
    if (d.AdaptiveDeintActive == 1 && out->FirstStepDeinterlace) {
      d.ExtFieldF = 1;
      if (out->VideoImageType == 1) {
        d.ExtFieldE = 1;
        d.BaseOffsetOfSurface[0] = out->FirstStepBufferOffset;
      } else if (out->VideoImageType == 2) {
        d.ExtFieldE = 0;
        d.BaseOffsetOfSurface[1] = out->FirstStepBufferOffset;
      }
      // The source is now counted in frame lines, so 240 field lines become 480. The 16.16 edges
      // are always doubled, the plain ones only when they are the notation in use.
      d.SrcHeight = 2 * out->SrcHeight;
      d.PHYSICAL_Src16Top *= 2;
      d.PHYSICAL_Src16Bottom *= 2;
      if (!out->PHYSICAL_Src16) {
        d.PHYSICAL_SrcTop *= 2;
        d.PHYSICAL_SrcBottom *= 2;
      }
    } else {
      d.ExtFieldF = 0;
    }
    d.LOG_V_DECIMATION_FACT = 0;
  }
  d.rfv_UV_PLANE_IS_WOVEN = 0;
}

// 9. The decoder formats' addresses: a planar pair's seven, the decoder's
// own buffer control, or the buffer of a store of five or more.
void decoder_addresses(Program& p) {
  OverlayDescriptor& d = p.d;
  const DisplayOutput* out = p.out;
  const VideoSurface& s = p.s;
  // Here both luma addresses come first and then both chroma ones, unlike the branches below,
  // which alternate them. Entries 5 and 6 take the further addresses 2 and 1, in that crossed
  // order.
  if (p.format == 16) {
    d.BaseOffsetOfSurface[0] = s.LumaBase;
    d.BaseOffsetOfSurface[1] = s.LumaBase2;
    d.BaseOffsetOfSurface[2] = s.ChromaBase;
    d.BaseOffsetOfSurface[3] = s.ChromaBase2;
    d.BaseOffsetOfSurface[4] = s.FurtherBase[0];
    d.BaseOffsetOfSurface[5] = s.FurtherBase[2];
    d.BaseOffsetOfSurface[6] = s.FurtherBase[1];
    d.PartnerFieldByte = s.PartnerFieldByte;
  } else if (out->DecoderBufferCtrl) {
    d.BaseOffsetOfSurface[0] = d.BaseOffsetOfSurface[2] = s.LumaBase;
    d.BaseOffsetOfSurface[1] = d.BaseOffsetOfSurface[3] = s.ChromaBase;
    d.EvenBufferNumber = out->DecoderEvenBuffer;
    d.OddBufferNumber = out->DecoderOddBuffer;
    d.DecoderFieldWord = out->DecoderFieldWord;
  } else {
    uint32_t luma = s.LumaBase, chroma = s.ChromaBase;
    // Only the low two bits go out as the buffer number; the rest moves the base by groups of four
    // buffers. Buffer 6 becomes number 2 with f = 1, and at a pitch of 2048 and 1088 lines the
    // luma base moves by 8912896. Walk-weave is dropped, or decoder_deint_words would put an
    // unreduced buffer number over this one.
    if (s.BufferCount >= 5) {
      p.walk_weave = 0;
      d.EvenBufferNumber = d.OddBufferNumber = out->BufferNumber & 3;
      const uint32_t f = out->BufferNumber >> 2;
      luma += 4 * f * s.LumaPitch * s.LumaHeight;
      chroma += 4 * f * s.ChromaPitch * s.ChromaHeight;
    }
    d.BaseOffsetOfSurface[0] = d.BaseOffsetOfSurface[2] = luma;
    d.BaseOffsetOfSurface[1] = d.BaseOffsetOfSurface[3] = chroma;
  }
}

// 9. The decoder formats' de-interlace words, by the field shown.
void decoder_deint_words(const Program& p) {
  OverlayDescriptor& d = p.d;
  const DisplayOutput* out = p.out;
  const uint32_t control = deint_control(p.n);
  // The opposite of bit 6 as the register holds it now: a set bit gives 0. Without a register for
  // the scaler the word is 1.
  const uint32_t not_bit6 = control ? ((lld_rd32(p.info->regbase, control) >> 6) & 1) ^ 1 : 1;
  const bool newer = newer_deint_chip(p.device);
  if (out->VideoImageType == 1) {
    if (p.walk_weave) d.EvenBufferNumber = out->EvenBufferNumber;
    d.DeintWordF = not_bit6;
    d.DeintWordE = 0;
    if (newer) d.ExtFieldB = 0;
  } else if (out->VideoImageType == 2) {
    d.DeintWordE = 1;
    if (p.walk_weave) d.OddBufferNumber = out->OddBufferNumber;
    d.DeintWordF = not_bit6;
    if (newer) d.ExtFieldB = 1;
  }
  // These replace the 682 and 4 that fixed_words_and_copies wrote, but only for a decoder format
  // with adaptive de-interlacing on.
  d.DeintWordB = 750;
  d.DeintWordC = 0;
  if (newer) {
    d.ExtFieldA = d.DeintWordH = 1;
  } else {
    d.ExtFieldA = d.ExtFieldB = d.DeintWordH = 0;
  }
}

// 9. The decoder formats.
void decoder_formats(Program& p) {
  OverlayDescriptor& d = p.d;
  const DisplayOutput* out = p.out;
  decoder_addresses(p);
  d.rfv_UV_PLANE_IS_WOVEN = out->rfv_UV_PLANE_IS_WOVEN;
  if (d.AdaptiveDeintActive == 1) decoder_deint_words(p);
  // This and the decoder buffer control below must follow decoder_deint_words, which clears
  // ExtFieldA, ExtFieldB and DeintWordH on the older chips and would undo them.
  if (p.format == 16) {
    d.ExtFieldA = d.DeintWordH = d.ExtFieldH = 1;
    d.LOG_V_DECIMATION_FACT = 0;
    d.ExtFieldB = out->FieldIsOdd;
  }
  if (out->DecoderBufferCtrl) d.bDecoderBufferControlled = d.ExtFieldA = d.DeintWordH = 1;
}

// 11. The registers, and the loopback reader off.
void write_registers(const Program& p) {
  tag_HKD_DEVICE_INFO* info = p.info;
  OverlayRegFields& r = p.r;
  const uint32_t device = p.device;
  const uint32_t chroma_bit = (p.s.Chroma422 & 1u) << 19;
  // The record goes out first and the single bits are changed after it, so these changes have the
  // last word. OV2 leaves bit 19 alone, and the word at 0x1364 or 0x1B64 is touched only on chips
  // that pass the test beside it.
  switch (p.n) {
    case 0:
      WriteOverlayFields_OV0(info, &r);
      modify(info, 0x1300, 3, 0);
      modify(info, 0x1324, 1u << 19 | 1u << 23 | 1u << 24, chroma_bit);
      if (ovl_device_id(device) != vyr::kDevice4845) modify(info, 0x1364, 1u << 8, 0);
      break;
    case 1:
      WriteOverlayFields_OV1(info, &r);
      modify(info, 0x1B00, 3, 0);
      modify(info, 0x1B24, 1u << 19 | 1u << 23 | 1u << 24, chroma_bit);
      if (ovl_extended_chip(device)) modify(info, 0x1B64, 1u << 8, 0);
      break;
    case 2:
      WriteOverlayFields_OV2(info, &r);
      modify(info, 0x1F00, 3, 0);
      modify(info, 0x1F24, 1u << 23 | 1u << 24, 0);
      modify(info, 0x1F64, 1u << 8, 0);
      break;
    default: report(__LINE__, kIllegalBlock); break;
  }
}

}  // namespace

OverlayRegFields* ovl_program_regfields() { return &g_regs; }
// Points at the live record, so the next programming overwrites what the caller sees.
const OverlayDescriptor* ovl_program_descriptor() { return &g_descriptor; }

uint32_t ProgramOverlayToDisplay(tag_HKD_DEVICE_INFO* info, uint32_t flags, DisplayOutput* out, ModeInfo* mode) {
  if (!info) return 1;
  // The reset needs neither a display record nor a mode. Bit 1 wins over bit 0, so 0x83 resets
  // OV2.
  if (flags & 0x80) {
    std::memset(&g_regs, 0, sizeof g_regs);
    g_regs.Force = 1;
    write_scaler(info, (flags & 2) ? 2 : (flags & 1) ? 1 : 0, &g_regs);
    return 1;
  }
  const uint32_t n = flags & 0x7F;
  aux_region(g_regs, out);
  call_record(n, out, mode);
  // Without a buffer, surface or mode no register is written, yet the auxiliary fields and the
  // cleared records above have already taken effect.
  if (!out || !out->DisplaySurface || !mode) return 1;
  Program p{info,         out,    mode, *static_cast<const VideoSurface*>(out->DisplaySurface),
            g_descriptor, g_regs, n,    info->chip_id};
  fixed_words_and_copies(p);
  source_and_destination(p);
  adaptive_deinterlacing(p);
  buffers_and_decimation(p);
  if (!p.decoder_format) {
    packed_formats(p);
  } else {
    decoder_formats(p);
  }
  p.d.ProgramA[0] = p.walk_weave;  // the walk-weave enable the programming keeps (SetupOverlay reads none of it)

  // 10. The set-up.
  p.d.ForceHStepBy = n < OVL_UNITS ? (g_ovlhki.words[n].UserOptions >> 27) & 1 : 0;
  // Cleared before the set-up so that an interval from the last programming cannot carry over.
  g_regs.val_OV0_REQ_INTERVAL = 0;
  SetupOverlay(info, &g_params);
  // Cleared after the set-up and before the write, so this bit goes out as 0 whatever SetupOverlay
  // left in it.
  g_regs.val_OV0_12FC_B29 = 0;
  write_registers(p);
  return 1;
}

void SetColConRegister(tag_HKD_DEVICE_INFO* info, const ColConSetting* c, uint32_t scaler) {
  if (!info || !c || c->Kind == 0 || scaler > 2) return;
  constexpr uint32_t kCoef[3] = {0x12C0, 0x1AC0, 0x16C0};
  constexpr uint32_t kControl[3] = {0x1278, 0x1A78, 0x1678};
  uint32_t words[6];
  // A copy, because kind 7 may swap the coefficients while the caller's setting must stay
  // unchanged.
  std::memcpy(words, c->Coef, sizeof words);
  if (c->Kind == 7) {
    // Applies to OV1 and OV2 on the 4865 only. Bit 30 is read from OV1's control word for both
    // scalers, while the bit in 0x1044 that must be clear is 0 for OV1 and 7 for OV2. This case
    // goes before the user option, which sets all coefficients to 0.
    const bool bypass_4865 = scaler != 0 && info->chip_id == vyr::kDevice4865 &&
                             ((lld_rd32(info->regbase, 0x1A78) >> 30) & 1) &&
                             !((lld_rd32(info->regbase, 0x1044) >> (scaler == 1 ? 0 : 7)) & 1);
    if (bypass_4865) {
      constexpr uint32_t kBypass[6] = {0, 0x1D0000, 0, 0x1000000, 0, 0x1000000};
      std::memcpy(words, kBypass, sizeof words);
    } else if ((g_ovlhki.words[scaler].UserOptions >> 21) & 1) {
      std::fill(words, words + 6, 0u);
    }
  }
  for (uint32_t i = 0; i < 6; ++i) store(info, kCoef[scaler] + 4 * i, words[i]);
  // Kind 7 changes the coefficients alone and leaves the control word as it was.
  if (c->Kind == 7) return;
  // Bits 24 to 30 are kept, the low three bytes replaced and bit 31 set: an old 0x45000000 with
  // controls 0x10, 0x20 and 0x30 becomes 0xC5302010.
  const uint32_t control = (lld_rd32(info->regbase, kControl[scaler]) & (0x7Fu << 24)) | (c->Control[0] & 0xFF) |
                           (c->Control[1] & 0xFF) << 8 | (c->Control[2] & 0xFF) << 16 | 1u << 31;
  store(info, kControl[scaler], control);
}
