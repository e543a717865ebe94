// The register fields of a graphics plane: scale increments, fill counts,
// pitch and start address, enables, the second fetch path and the memory
// request interval, with the plane's three scaler filters designed again
// and sent when the caller asks for it.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>

#include "tvapp/chiplib/core/vyrcore_clock.h"
#include "tvapp/chiplib/core/vyrcore_regs.h"
#include "tvapp/chiplib/os/os_memory.h"
#include "tvapp/chiplib/overlay/ovl_grplane.h"

namespace {

// Turns a plane's state into register words, and optionally into designed filters that are sent at
// once. CalcGraphicsRegFields drives the flow: it fills the block in place, hands one zeroed heap
// record to regenerate_filters, and finishes with CalculateGrRequestInterval. That last step reads
// back words written earlier in the same call, so the order of the writes matters.
// CalcCLUTLoadRegFields is a separate entry that shares words 36 to 43 with the full-HD path, so
// whichever of the two runs later decides those words. No locks are taken here.
constexpr uint32_t kPlane1 = 1;
constexpr uint32_t kPlane2 = 2;
constexpr uint32_t kDefaultHKind = 2;
constexpr uint32_t kDefaultVKind = 3;
constexpr uint32_t kDefaultGainShift = 4;
constexpr uint32_t k2DGainShift = 1;
constexpr double kHGain = 512.0;

// The sharpness factor of a sharpness word: its low byte in per cent, 0
// meaning 100.
double sharpness_of(uint32_t word) {
  const uint32_t percent = word & 0xFF;
  return percent == 0 ? 1.0 : percent / 100.0;
}

// Everything above the low byte is the kind, so 0x0350 gives kind 3 with sharpness 0.8, while
// 0x0050 gives the default kind with the same sharpness.
uint32_t kind_of(uint32_t word, uint32_t default_kind) {
  const uint32_t kind = word >> 8;
  return kind == 0 ? default_kind : kind;
}

// The work record of the filters: zero-filled, from the heap, freed with
// the call.
struct WorkRecord {
  ScalerFilterParams* params;
  WorkRecord() : params(static_cast<ScalerFilterParams*>(VyrCore_MemAlloc(sizeof(ScalerFilterParams)))) {
    if (params) std::memset(params, 0, sizeof *params);
  }
  ~WorkRecord() {
    if (params) VyrCore_MemFree(params);
  }
  // Copying is barred because two records holding the same pointer would free it twice.
  WorkRecord(const WorkRecord&) = delete;
  WorkRecord& operator=(const WorkRecord&) = delete;
};

void send_filter(HWL_HANDLE ovl, uint32_t plane_id, const ScalerFilterParams* params) {
  if (plane_id == kPlane1) {
    WriteIndirectGr0Filter(ovl, params);
  } else if (plane_id == kPlane2) {
    WriteIndirectGr1Filter(ovl, params);
  }
}

// The direction values of the plane, worked out once per call.
struct Directions {
  double h_sharpness, v_sharpness;
  uint32_t h_kind, v_kind;
  uint32_t h_nearest, v_nearest;  // the no-interpolation flags
};

// Designs and sends three filters through the one record p. Each send comes before the next design
// overwrites p, and settings not assigned again carry over from one filter to the next.
// StrongVUpscale must already be set by the caller, since it chooses the vertical tap count.
void regenerate_filters(HWL_HANDLE ovl, GrPlaneState* plane, ScalerFilterParams* p, const Directions& d, double rv) {
  uint32_t* w = plane->RegFields.word;
  const uint32_t plane_id = w[kGrWPlaneId];
  const uint32_t dst_width = plane->DstRight - plane->DstLeft + 1;
  const double rh = static_cast<double>(plane->SrcWidth) / static_cast<double>(dst_width);
  const auto common = [&] {
    p->CustomSets = plane->CustomCoeffSets;
    p->CustomHActive = plane->CustomHActive;
    p->CustomVActive = plane->CustomVActive;
  };

  // Vertical: the six-tap (or, strongly enlarged, two-tap) polyphase
  // filter, or plane 1's two-dimensional filter.
  common();
  const bool two_d = plane->Use2DFilter != 0;
  uint32_t gain_shift;
  if (!two_d) {
    p->Type = T6_TAP;
    p->Phases = kGrVPhases;
    p->Taps = p->StrongVUpscale ? kGrVTapsStrong : kGrVTaps;
    w[kGrWSixTapVertical] = 1;
    // The plane's own shift counts only when it is non-zero and the vertical direction
    // interpolates; otherwise 4 is used, giving a gain of 2^6 = 64. The two-dimensional filter's
    // shift of 1 gives 512, the same as the horizontal gain.
    gain_shift = plane->VGainShift == 0 || d.v_nearest ? kDefaultGainShift : plane->VGainShift;
  } else {
    p->Type = T2D;
    p->RowGroups2D = kGr2DRowGroups;
    p->Columns2D = kGr2DColumns;
    p->Phases2D = kGr2DPhases;
    p->Rows2D = kGr2DRows;
    w[kGrWSixTapVertical] = 0;
    gain_shift = k2DGainShift;
  }
  w[kGrWVGainShift] = gain_shift;
  // G = 2^(10 - B); the shift is a three-bit register field.
  p->Gain = std::ldexp(1.0, static_cast<int>(std::clamp<int64_t>(10 - int64_t{gain_shift}, -64, 64)));
  p->Mode = plane->LinearInterpolation ? kGrModeLinear : d.v_nearest;
  p->VRatio = rv;
  p->SecondaryRatio2D[0] = p->SecondaryRatio2D[1] = 1.0;
  p->VKind = d.v_kind;
  p->VSharpness = d.v_sharpness;
  if (!two_d) {
    p->Ratio = rv;
    p->Sharpness = d.v_sharpness;
    p->Kind = d.v_kind;
  } else {
    // The two-dimensional filter takes the horizontal ratio as its main one and the vertical ratio
    // through VRatio. The horizontal filters below are then designed at ratio 1.0, so the
    // horizontal scaling is not applied twice.
    p->Ratio = rh;
    p->Sharpness = d.h_sharpness;
    p->Kind = d.h_kind;
  }
  GenerateScalerFilter(p);
  send_filter(ovl, plane_id, p);

  // Luma horizontal.
  common();
  p->Type = T10_TAP_Y;
  // Later assignments win: a non-zero HFilterOverride beats linear interpolation, which beats the
  // nearest flag.
  p->Mode = d.h_nearest;
  if (plane->LinearInterpolation) p->Mode = kGrModeLinear;
  if (plane->HFilterOverride) p->Mode = plane->HFilterOverride;
  p->FixedTable = plane->FixedHFilter;
  p->Gain = kHGain;
  p->Phases = kGrHPhases;
  p->Taps = kGrHTaps;
  p->Ratio = two_d ? 1.0 : rh;
  p->VRatio = 1.0;
  p->Sharpness = d.h_sharpness;
  p->Kind = d.h_kind;
  p->VKind = d.v_kind;
  GenerateScalerFilter(p);
  send_filter(ovl, plane_id, p);

  // Chroma horizontal: its own filter at twice the ratio, or the luma
  // filter on displays with the chroma-as-luma formats.
  common();
  p->Type = T10_TAP_UV;
  // When the display has one of these format bits nothing is designed here: p still holds the luma
  // result, and only its changed Type makes it go out as chroma.
  if ((plane->DisplayFormatBits & kGrChromaAsLumaFormats) == 0) {
    p->Phases = kGrHPhases;
    p->Taps = kGrHTaps;
    p->Gain = kHGain;
    p->Ratio = two_d ? 1.0 : 2 * rh;
    p->VRatio = 1.0;
    // A zero word keeps the luma sharpness and kind left in p. A non-zero word replaces both, and
    // if its kind bits are 0 the default kind applies, not the luma one: 0x0050 gives 0.8 and kind
    // 2.
    if (plane->ChromaHSharpness != 0) {
      p->Sharpness = sharpness_of(plane->ChromaHSharpness);
      p->Kind = plane->ChromaHSharpness >> 8;
    }
    if (p->Kind == 0) p->Kind = kDefaultHKind;
    GenerateScalerFilter(p);
  }
  send_filter(ovl, plane_id, p);
}

}  // namespace

GrScalerInitPhase CalcScalerInitPhase(uint32_t offset, float ratio, uint32_t taps) {
  // The first output sample is centred on source position X + S/2; the
  // count runs from the window start to the last tap of that sample.
  const double x = offset;
  const double centre = std::floor(x + static_cast<double>(ratio) / 2);
  const int64_t k = taps;
  // The offset cancels out, leaving floor(S/2) + k/2 + 1 for an even k. With offset 0, ratio 1.5
  // and 10 taps: 0 - 5 + 1 - 0 + 10 = 6.
  const int64_t fill = static_cast<int64_t>(centre) - k / 2 + 1 - static_cast<int64_t>(offset) + k;
  return {static_cast<int32_t>(fill), 0.0f};
}

// Takes the smallest of three limits: average picture bandwidth, the worst single line, and the
// prefetch before the first line. The size, format, vertical increment and vertical fill count
// words must already be written. An empty source stores 0, while a zero intermediate divisor
// leaves the word alone.
uint32_t CalculateGrRequestInterval(GrPlaneState* plane) {
  uint32_t* word = plane->RegFields.word;
  const uint32_t w = word[kGrWSrcWidth];
  const uint32_t h = word[kGrWSrcHeight];
  if (w == 0 || h == 0) return word[kGrWRequestInterval] = 0;
  const uint32_t b = word[kGrWPixelFormat] <= 1 ? 4 : 2;
  // Rounds the line up to whole 128-byte requests, counted in pixels: 1000 pixels of 4 bytes
  // become 32 requests, or 1024 pixels.
  const uint32_t pixels_per_line = ((b * (w - 1) + 127) / 128) * 128 / b;
  const uint32_t picture_bytes = h * pixels_per_line * b;
  const uint32_t uwDispHTotal = plane->DispHTotalM1 + 1;
  const uint32_t v_total = plane->DispVTotalM1 + 1;
  const uint32_t i = plane->Interlaced ? 1 : 0;
  // A timing that would divide by zero leaves the interval as it is.
  const uint32_t unchanged = word[kGrWRequestInterval];
  if (uwDispHTotal == 0 || v_total == 0) return unchanged;
  // Hundredths of a hertz, doubled for interlaced timing. A clock of 148500000 with totals 2200 by
  // 1125 gives 67502 lines, then 6000. LineTimeInHz below shifts the doubling out again.
  const uint32_t RefreshRateX100 = (100 * ((plane->DispClock + 5000) / uwDispHTotal) / v_total) << i;
  if (RefreshRateX100 == 0) return unchanged;
  const uint32_t dst_height = plane->DstBottom - plane->DstTop + 1;
  const uint32_t TimeActiveX100000 = 10000 * ((1000 * dst_height) / v_total) / RefreshRateX100;
  if (TimeActiveX100000 == 0) return unchanged;
  const uint32_t BytesPerMilliSec = 100 * picture_bytes / TimeActiveX100000;
  if (BytesPerMilliSec == 0) return unchanged;
  const uint32_t x = VyrCore_GetXClk();
  // The cap keeps the 32-bit product from overflowing: 128 * 1000000 * 9 still fits, but a
  // quotient above about 3.7 million would not.
  const uint32_t limit1 = 128 * std::min(x / BytesPerMilliSec, 1000000u) * 9 / 10000;
  const uint32_t LineTimeInHz = (v_total * RefreshRateX100 / 100) >> i;
  if (LineTimeInHz == 0) return unchanged;
  const uint32_t q = b * pixels_per_line / 128 + 2;
  const uint32_t vinc = (word[kGrWVIncInteger] << 12) | word[kGrWVIncFraction];
  // Rounds the 12-bit fixed-point step up to whole source lines per output line: 0x1000 gives 1,
  // 0x1800 gives 2.
  const uint32_t LinesReqPerDestLineWorstCase = (vinc + 4095) >> 12;
  const uint32_t RequestsPerLineWorstCase = q * LinesReqPerDestLineWorstCase;
  if (RequestsPerLineWorstCase == 0) return unchanged;
  // A limit whose budget is already used up by the fixed overhead is the
  // tightest interval, 0 (the subtraction would wrap and not limit at all).
  const uint32_t dst_width = plane->DstRight - plane->DstLeft + 1;
  const uint32_t line_budget = (x / uwDispHTotal) * (uwDispHTotal + dst_width) / LineTimeInHz;
  const uint32_t limit2 = line_budget < 1000 ? 0 : (line_budget - 1000) / RequestsPerLineWorstCase;
  const uint32_t TimeInPreFetch = LineTimeInHz / 3;
  if (TimeInPreFetch == 0) return unchanged;
  const uint32_t prefetch_requests = word[kGrWVFillCount] * q;
  if (prefetch_requests == 0) return unchanged;
  const uint32_t prefetch_budget = x / TimeInPreFetch;
  const uint32_t limit3 = prefetch_budget < 2000 ? 0 : (prefetch_budget - 2000) / prefetch_requests;
  // The final cap matches the 11 bits of the register field. Example: a 1920x1080 32-bit source
  // shown 1:1 on the timing above, with x = 400000000 and a vertical fill count of 4, gives limits
  // 88, 162 and 63, so 63 is stored.
  return word[kGrWRequestInterval] = std::min({limit1, limit2, limit3, kGrMaxRequestInterval});
}

// Type 1 sets up the second fetch path and then falls into the common table load. Types 1, 2 and 6
// change word 36 on plane 1 only, type 7 on either plane. An unknown type returns before anything
// is written.
int CalcCLUTLoadRegFields(GrPlaneState* plane, uint32_t* load) {
  if (!plane || !load) return HWL_ERROR_NULL_POINTER;
  uint32_t* w = plane->RegFields.word;
  const uint32_t type = load[0];
  switch (type) {
    case 1:
      // The second fetch path carries the indexed source.
      w[38] = plane->SecondPathFormat;
      // Stored as the count of 32-pixel units less one: 1920 gives 59.
      w[42] = (plane->SrcWidth - 1) >> 5;
      w[43] = plane->SrcHeight - 1;
      w[37] = plane->Enabled;
      w[39] = 0;
      w[40] = 0;
      w[41] = 1;
      [[fallthrough]];
    case 2:
    case 6:
      if (w[kGrWPlaneId] == kPlane1) w[36] = plane->CLUTEnable;
      load[4] = load[1];
      load[5] = load[2];
      // The address is stored in 128-byte units, so its low seven bits are dropped and the table
      // has to be aligned to 128.
      load[6] = load[3] >> 7;
      return 0;
    case 7:
      w[36] = plane->CLUTEnable;
      load[7] = load[1];
      load[8] = load[2];
      load[9] = load[3] >> 7;
      return 0;
    default: return HWL_ERROR_BAD_PARAMETER;
  }
}

void CalcGraphicsRegFields(HWL_HANDLE ovl, GrPlaneState* plane, uint32_t keepFilters) {
  if (!plane) return;
  uint32_t* w = plane->RegFields.word;
  const uint32_t plane_id = w[kGrWPlaneId];
  WorkRecord work;  // without it the filters cannot be designed; the fields still are

  // Destination edges are inclusive, so 0 to 1919 is 1920 pixels. Both sizes must be at least 1,
  // as they are integer divisors further down.
  const uint32_t dst_width = plane->DstRight - plane->DstLeft + 1;
  const uint32_t dst_height = plane->DstBottom - plane->DstTop + 1;
  const double rv = static_cast<double>(plane->SrcHeight) / static_cast<double>(dst_height);
  const uint32_t vk = (plane->LumaVSharpness >> 8) & 0xFF;
  // The kind is tested as given, without the default. A 480-line source on 1080 lines has ratio
  // 0.44 and qualifies if its kind is 7, 8 or 9. The result also picks the tap count for the
  // vertical fill count below.
  const bool strong = rv < kGrStrongVUpscaleRatio && (vk == 7 || vk == 8 || vk == 9) && plane->Use2DFilter == 0;
  if (strong && work.params) work.params->StrongVUpscale = 1;

  if (plane->Enabled && (plane_id == kPlane1 || plane_id == kPlane2)) VyrCore_ReadReg32(0, kGrRegDisplayStatus);

  w[kGrWSrcHeight] = plane->SrcHeight;
  w[kGrWSrcWidth] = plane->SrcWidth;
  w[kGrWDstLeft] = plane->DstLeft;
  w[kGrWDstTop] = plane->DstTop;
  w[kGrWDstRight] = plane->DstRight;
  w[kGrWDstBottom] = plane->DstBottom;
  w[kGrWFetchFlag] = plane->FetchFlag;
  if (plane_id == kPlane2) {
    // Plane 2 always gets format 0, which the interval calculation counts as 4 bytes per pixel.
    // Its window right and bottom are exclusive, unlike the destination edges.
    w[kGrWPixelFormat] = 0;
    w[kGrWWindowRight] = plane->SrcX + plane->SrcWidth;
    w[kGrWWindowBottom] = plane->SrcY + plane->SrcHeight;
    w[kGrWWindowLeft] = plane->SrcX;
  } else {
    w[kGrWPixelFormat] = plane->PixelFormat;
  }
  w[kGrWEnable] = plane->Enabled;

  // The second fetch path serves full-HD sources.
  if (plane->SrcWidth == 1920 && plane->SrcHeight == 1080) {
    // The eight values land in words 36 to 43 in this order; for other source sizes those words
    // keep what they held.
    const uint32_t path[8] = {1, plane->Enabled, plane->PixelFormat, plane->SrcX, plane->SrcY, 1, 1920, 1080};
    std::memcpy(&w[kGrWSecondPath], path, sizeof path);
  }

  Directions d;
  d.h_sharpness = sharpness_of(plane->LumaHSharpness);
  d.h_kind = kind_of(plane->LumaHSharpness, kDefaultHKind);
  d.v_sharpness = sharpness_of(plane->LumaVSharpness);
  d.v_kind = kind_of(plane->LumaVSharpness, kDefaultVKind);
  d.v_nearest = d.v_kind == kGrKindNearest ? 1 : plane->NoVInterpolation;
  d.h_nearest = d.h_kind == kGrKindNearest ? 1 : plane->NoHInterpolation;
  if (work.params) {
    work.params->Sharpness = d.h_sharpness;
    work.params->Kind = d.h_kind;
    work.params->VSharpness = d.v_sharpness;
    work.params->VKind = d.v_kind;
  }

  if (plane->Enabled && !keepFilters && work.params) regenerate_filters(ovl, plane, work.params, d, rv);

  w[kGrWPlaneAlphaEnable] = plane->PlaneAlphaEnable;
  w[kGrWHPickNearest] = d.h_nearest;
  w[kGrWVPickNearest] = d.v_nearest;
  w[kGrWGlobalAlpha] = plane->GlobalAlpha;
  w[kGrWBlendFlag] = plane->BlendFlag;

  // A 12-bit fixed-point step: 1920 to 1280 gives 0x1800, split into integer 1 and fraction 0x800.
  const uint32_t hinc = (plane->SrcWidth << 12) / dst_width;
  if (plane_id == kPlane1) {
    VyrCore_ReadReg32(0, kGrRegPlane1HScale);
  } else if (plane_id == kPlane2) {
    VyrCore_ReadReg32(0, kGrRegPlane2HScale);
  }
  w[kGrWHIncFraction] = hinc & 0xFFF;
  w[kGrWHIncInteger] = hinc >> 12;

  const float sh = static_cast<float>(plane->SrcWidth) / static_cast<float>(dst_width);
  const GrScalerInitPhase hphase = CalcScalerInitPhase(plane->SrcX, sh, kGrHTaps);
  w[kGrWHInitPhase] = static_cast<uint32_t>(hphase.phase * 4096);
  w[kGrWHFillCount] = static_cast<uint32_t>(hphase.fill_count);

  // Interlaced output doubles the vertical step, so 1080 to 1080 lines gives 0x2000. Dividing by
  // the same shift for sv cancels the doubling, and the fill count is worked out from the plain
  // ratio.
  const uint32_t shift = plane->Interlaced ? 13 : 12;
  const uint32_t vinc = (plane->SrcHeight << shift) / dst_height;
  // An exact half step, such as 540 to 1080 lines, is lowered by one unit for the line-doubling
  // kind. Only the fraction word changes; the ratio below still uses the exact vinc.
  w[kGrWVIncFraction] = vk == kGrKindLineDouble && vinc == 0x800 ? 0x7FF : vinc & 0xFFF;
  w[kGrWVIncInteger] = vinc >> 12;

  const float sv = static_cast<float>(vinc) / static_cast<float>(1u << shift);
  const GrScalerInitPhase vphase = CalcScalerInitPhase(plane->SrcY, sv, strong ? kGrVTapsStrong : kGrVTaps);
  w[kGrWVInitPhase] = static_cast<uint32_t>(vphase.phase * 4096);
  w[kGrWVFillCount] = static_cast<uint32_t>(vphase.fill_count);

  w[kGrWPitch] = plane->Pitch >> 7;
  w[kGrWStartAddress] = plane->FetchStart >> 7;
  w[kGrWCleared26] = 0;
  // Plane 1's control register is consulted for both planes; while it is non-zero, word 27 keeps
  // its value.
  if (VyrCore_ReadReg32(0, kGrRegPlane1Control) == 0) w[kGrWCleared27] = 0;
  w[kGrWCleared29] = 0;
  w[kGrWCleared30] = 0;

  // Runs last because it reads the increment and fill count words stored above. With keepFilters
  // set or the plane disabled, word 15 keeps its previous interval.
  if (plane->Enabled && !keepFilters) CalculateGrRequestInterval(plane);
}
