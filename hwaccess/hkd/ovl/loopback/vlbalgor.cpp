// Loopback pass planning.
#include "hwaccess/hkd/ovl/loopback/vlbalgor.h"

#include <algorithm>

#include "hwaccess/hkd/dbg/hkd_dbg.h"
#include "hwaccess/hkd/disp/disp.h"

namespace {

// Decides how many loopback passes a picture needs and how much each one shrinks it.
// LoopbackAlgorithm reduces a pan-and-scan result to a Sizes, picks the deinterlace or noise stage
// from it, then counts vertical and horizontal passes, and last applies chip limits and any
// requested reduction. The pass count goes to the overlay's shared state, the ratios and halvings
// to its LoopbackCntrl. It therefore has to run after the pan-and-scan result is filled and before
// anything that uses the plan.
constexpr char kFile[] = "hkd/ovl/vlbalgor";
constexpr uint32_t kTrace = 0x20000001;
constexpr uint32_t kNoDisplay = 0xFFFF;
constexpr uint32_t kOne = 0x10000, kTwo = 0x20000, kFour = 0x40000;

void fail(int line, const char* text) { hki_assert(HKD_PRINT_ASSERT, kFile, line, text); }

void trace(const VLB_Info* vlb) {
  const OvlhkiOverlayState& s = vlb_state(vlb);
  const LoopbackCntrl& c = vlb->LoopbackCntrl;
  hki_printf(kTrace,
             "VlbAlgor Mask = %d TotalNumOfPasses = %d  PreDwnScalePasses = %d ChosenFor: Adv=%d NRP=%d NRHD=%d "
             "HDMFD=%d EGAD=%d\n",
             static_cast<int>(s.LoopbackFeatureMask), static_cast<int>(s.TotalNumOfPasses),
             static_cast<int>(c.PreDwnScalePasses), static_cast<int>(c.ChosenForAdv), static_cast<int>(c.ChosenForNRP),
             static_cast<int>(c.ChosenForNRHD), static_cast<int>(c.ChosenForHDMFD), static_cast<int>(c.ChosenForEGAD));
}

// What the planner reads of one pan-and-scan result.
struct Sizes {
  bool supported = false;
  bool interlaced = false;
  uint32_t format = 0;
  uint32_t src_height = 0;  // doubled for an interlaced picture not in format 13
  uint32_t dst_height = 0;
  uint32_t width = 0;       // the picture's
  uint32_t raw_height = 0;  // the picture's own
  uint32_t height = 0;      // doubled like the source height
};

// Without a picture everything stays 0 and supported stays false, which keeps the later steps from
// planning passes. A first field code of 1 or 2 means a single field, whose heights are doubled to
// frame lines: a 540-line field counts as 1080, except in format 13.
Sizes sizes_of(const PanScanResult& r) {
  Sizes z;
  const tag_PICT_DESC* p = r.PictureDescriptor;
  if (!p) return z;
  z.format = ovl_lb_picture_format(p);
  z.supported = ovl_lb_format_supported(z.format);
  const uint32_t last = p->nFieldSequence & 3u;
  z.interlaced = last == 1 || last == 2;
  z.src_height = static_cast<uint32_t>(r.SrcBottom[0] - r.SrcTop[0]);
  // The destination's bottom is inclusive and the source's is exclusive, so only this height adds
  // 1.
  z.dst_height = static_cast<uint32_t>(r.DestBottom[0] - r.DestTop[0] + 1);
  z.width = p->coded_width;
  z.raw_height = p->coded_height;
  z.height = z.raw_height;
  if (z.interlaced && z.format != 13) {
    z.src_height *= 2;
    z.height *= 2;
  }
  return z;
}

}  // namespace

// At exactly 2.0 the width is rounded up to a multiple of four, halved, and given two more pixels:
// 1920 becomes 480 * 2 + 2 = 962. Other ratios are a plain 16.16 division, and a ratio of 0
// returns the width unchanged.
uint32_t ovl_lb_halve_width(uint32_t w, uint32_t h_ratio) {
  if (h_ratio == kTwo) return ((w + 3) >> 2) * 2 + 2;
  return h_ratio ? (w << 16) / h_ratio : w;
}

uint32_t ovl_lb_picture_format(const tag_PICT_DESC* p) {
  return p && p->surface ? static_cast<const VideoSurface*>(p->surface)->Format : 0;
}

bool ovl_lb_format_supported(uint32_t f) { return f == 11 || f == 12 || f == 13 || f == 16; }

bool ovl_lb_newer_chip(uint32_t device_word) {
  const uint16_t id = ovl_device_id(device_word);
  return id == vyr::kDevice4865 || id == vyr::kDeviceM423 || id == vyr::kDeviceM433;
}

void LoopbackAlgorithm(tag_HKD_DEVICE_INFO* info, VLB_Info* vlb, uint32_t overlay) {
  if (!info || !vlb || overlay >= OVL_UNITS) return;
  OvlhkiOverlayState& s = vlb_state(vlb);
  LoopbackCntrl& c = vlb->LoopbackCntrl;
  // 1. The plan's floor values.
  if (c.PassSet == 0) c.PassSet = 1;
  // Done before the manual plan returns, so even a fixed plan cannot keep a ratio below 1.0.
  if (c.VRatio <= 65535) c.VRatio = kOne;
  // 2. A manual plan stays.
  if (vlb->ManualPlan) return trace(vlb);

  // 3. The display, or the partner's.
  bool hd = false;
  // An overlay with no display of its own borrows its partner's. If neither has one, the function
  // returns with the previous pass count still in the state.
  uint32_t display = ovl_overlay_display[overlay];
  if (display == kNoDisplay) {
    if (!s.PartnerActive) return;
    display = s.PartnerOverlay < OVL_UNITS ? ovl_overlay_display[s.PartnerOverlay] : kNoDisplay;
    if (display == kNoDisplay) return;
    hd = overlay == 1;
  }
  const ModeInfo* mode = disp_mode_info(display);
  if (!mode) return;
  if (mode->ulModeIndex == kLbHdDisplayKind) hd = true;

  // 4.-8. The stage, from the partner's picture when it shows the same one.
  const VLB_Info* partner = s.PartnerActive ? ovl_vlb_info(s.PartnerOverlay) : nullptr;
  const bool use_partner = partner && vlb->PartnerSharesPicture && partner->PanScanResult.PictureDescriptor;
  Sizes z = sizes_of(use_partner ? partner->PanScanResult : vlb->PanScanResult);
  const uint32_t mask = s.LoopbackFeatureMask;
  const bool shares = vlb->PartnerSharesPicture != 0;
  // When both overlays show one picture, the basic pass belongs to overlay 1 and is withheld from
  // overlay 0, so the work is not planned twice.
  s.TotalNumOfPasses = s.LoopbackEnabled == 1 && z.supported &&
                               ((s.LoopbackMode == 1 && !(shares && overlay == 0)) || (shares && overlay == 1))
                           ? 1
                           : 0;
  c.PreDwnScalePasses = 0;
  // Any non-zero LoopbackEnabled admits the features below, whereas the basic pass above and the
  // scaling steps further down need exactly 1.
  const bool allowed = s.LoopbackEnabled != 0 && z.supported;
  const bool bypass = vlb->DeintBypass != 0;
  // Raises a count of 0 to 1 but never adds to it, so several chosen features share a single pass.
  auto choose = [&](bool on) -> uint32_t {
    if (on && s.TotalNumOfPasses == 0) s.TotalNumOfPasses = 1;
    return on ? 1 : 0;
  };
  c.ChosenForAdv =
      choose(allowed && (mask & kLbMaskAdv) && z.interlaced && z.width <= 768 && z.raw_height <= 576 && !bypass);
  c.ChosenForNRP =
      choose(allowed && (mask & kLbMaskNrp) && !z.interlaced && z.width <= 768 && z.raw_height <= 576 && !bypass);
  // An interlaced picture is judged by its doubled height, so a 1920 x 540 field passes as 1080
  // lines. A progressive one is held to 1280 x 720 unless the mask allows the larger size.
  const bool hd_size = z.interlaced ? (z.width <= 1920 && z.height <= 1088)
                                    : ((mask & kLbMaskHdProgressive) ? (z.width <= 1920 && z.height <= 1088)
                                                                     : (z.width <= 1280 && z.height <= 720));
  c.ChosenForNRHD =
      choose(allowed && (mask & kLbMaskNrhd) && hd && z.width >= 769 && z.raw_height >= 520 && hd_size && !bypass);
  c.ChosenForHDMFD =
      choose(allowed && (mask & kLbMaskHdmfd) && hd && z.interlaced && z.width >= 769 && z.width <= 1920 &&
             z.raw_height >= 520 && z.height <= 1088 && (z.format == 13 || z.format == 16) && !bypass);
  c.ChosenForEGAD = choose(allowed && (mask & kLbMaskEgad) && (mask & kLbMaskAdv) && z.interlaced && z.width >= 769 &&
                           !c.ChosenForAdv);
  // Clearing this makes step 11 cap the vertical passes at one.
  if (c.ChosenForEGAD) vlb->VertMultiPassEnable = 0;

  // 9. Back to the overlay's own picture.
  if (use_partner) z = sizes_of(vlb->PanScanResult);
  const PanScanResult& r = vlb->PanScanResult;

  // 10. The working sizes.
  const bool heights_differ = z.src_height != z.dst_height;
  uint32_t src_w = static_cast<uint32_t>(r.SrcRight[0] - r.SrcLeft[0]);
  const uint32_t src_right = static_cast<uint32_t>(r.SrcRight[0]);
  uint32_t dst_w = vlb->Anamorphic.AnamorphicEnable && vlb->Anamorphic.AnamorphicIncStep
                       ? vlb->Anamorphic.AnamorphicWidth
                       : static_cast<uint32_t>(r.DestRight[0] - r.DestLeft[0] + 1);
  if (mode->uwFmultNumerator == 0)
    return fail(__LINE__, "****LoopbackAlgorithm: ModeInfo->uwFmultNumerator is ZERO ****\n");
  uint32_t src_h = z.src_height, dst_h = z.dst_height;
  // The pass loop overwrites src_h, and the pass reduction in step 13 has to start again from the
  // full height.
  const uint32_t kept_src_h = src_h, kept_dst_h = dst_h;
  dst_w = dst_w * mode->uwFmultDenominator / mode->uwFmultNumerator;
  const bool wide = z.width > 1900;
  c.VRatio = c.FinalVRatio = c.HRatio = kTwo;
  const bool planned = s.LoopbackEnabled == 1 && z.supported;
  const bool early = ovl_early_chip(info->chip_id);
  // A reference into the device table: clearing it below also affects the planning of later
  // pictures.
  uint32_t& request = g_vlb_device.VertMultiPassRequest[overlay];

  // 11. The vertical passes.
  if (planned) {
    // Example: 1080 lines to 400. Half is 540, still above 400, so the count is set to 1 and 540
    // lines remain. With a fuzz of 200 the loop then accepts 540 < 800 and stretches the last
    // ratio to 2.0 * 540 / 400 = 2.7, which covers the whole reduction in that one pass.
    const uint32_t half = (src_h << 16) / c.VRatio;
    if (dst_h < half) {
      s.TotalNumOfPasses = 1;
      src_h = half;
    }
    // Half of the fuzz is the percentage by which the remaining height may exceed the destination
    // and still be absorbed by the last pass instead of costing another.
    const uint32_t fuzz = std::min(s.VertFuzzFactor, 200u);
    while (dst_h < src_h) {
      if (src_h * 100 < dst_h * (100 + fuzz / 2)) {
        if (dst_h == 0) return fail(__LINE__, "**** LoopbackAlgorithm: DestHeight is ZERO ****\n");
        c.FinalVRatio = c.VRatio * src_h / dst_h;
        break;
      }
      s.TotalNumOfPasses = static_cast<uint8_t>(s.TotalNumOfPasses + 1);
      src_h = (src_h << 16) / c.VRatio;
    }
    if (s.TotalNumOfPasses >= 2 && !vlb->VertMultiPassEnable) s.TotalNumOfPasses = 1;
  }

  // 12. A wide source with no other pass is halved once.
  if (s.TotalNumOfPasses == 0 && wide && heights_differ) {
    if (c.HRatio == 0) return fail(__LINE__, "**** LoopbackAlgorithm: VLB_Info->LoopbackCntrl.HRatio is ZERO ****\n");
    if (!(ovl_lb_newer_chip(info->chip_id) && z.supported)) {
      src_w = ovl_lb_halve_width(src_w, c.HRatio);
      c.PreDwnScalePasses = static_cast<uint8_t>(c.PreDwnScalePasses + 1);
    }
  }

  // 13. The horizontal passes and the limits.
  if (planned) {
    // A crop that loses less than a sixteenth of the width counts as uncropped: for 1920, anything
    // above 1800.
    if (z.width - src_w < (z.width >> 4)) src_w = z.width;
    // Example: 1920 to 400 goes 1920, 962, 484 and stops, since 400 is not below 242; that is two
    // halvings.
    while (dst_w < (src_w << 16) / c.HRatio) {
      src_w = ovl_lb_halve_width(src_w, c.HRatio);
      c.PreDwnScalePasses = static_cast<uint8_t>(c.PreDwnScalePasses + 1);
    }
    // Each halving needs a pass to run in, so the total is raised to match. The added passes also
    // shrink vertically, so the last one returns to the common ratio.
    if (c.PreDwnScalePasses >= 2 && s.TotalNumOfPasses < c.PreDwnScalePasses) {
      s.TotalNumOfPasses = c.PreDwnScalePasses;
      c.FinalVRatio = c.VRatio;
    }
    if (c.PreDwnScalePasses == 0 && wide) c.PreDwnScalePasses = 1;
    // 4.0 normally, 2.0 when DisplayInterlaced is 1.
    const uint32_t limit = kFour >> s.DisplayInterlaced;
    if (early && c.FinalVRatio > limit && z.interlaced && request) {
      c.FinalVRatio = limit;
      if (s.TotalNumOfPasses == 1) s.TotalNumOfPasses = 2;
    }
    if (c.PassReduction) {
      if (c.PassReduction < s.TotalNumOfPasses) {
        if (early && c.PassReduction + 1 == s.TotalNumOfPasses) {
          if (kept_dst_h == 0) return fail(__LINE__, "**** LoopbackAlgorithm: DestHeight1 is ZERO ****\n");
          // Only one pass would remain, and at a base ratio of 2.0 this is true once the source is
          // more than twice the destination height.
          if (static_cast<uint64_t>(c.VRatio) * kept_src_h / kept_dst_h > kFour) request = 0;
        }
        s.TotalNumOfPasses = static_cast<uint8_t>(s.TotalNumOfPasses - c.PassReduction);
      } else {
        // The reduction would leave nothing, so one pass is kept.
        s.TotalNumOfPasses = 1;
        request = 0;
        c.PassReduction = 1;
      }
      c.PreDwnScalePasses = std::min(c.PreDwnScalePasses, s.TotalNumOfPasses);
      if (s.TotalNumOfPasses >= 2) {
        // Every pass but the last uses VRatio, and the last takes what is left. For 1080 to 200
        // cut from three passes to two, the first gives 540 and the last gets 540 / 200 = 2.7. The
        // result is never below VRatio, and early chips stop at 4.0.
        uint32_t h = kept_src_h;
        for (uint32_t i = 0; i + 1 < s.TotalNumOfPasses && h > kept_dst_h; ++i) {
          if (c.VRatio == 0)
            return fail(__LINE__, "**** LoopbackAlgorithm: VLB_Info->LoopbackCntrl.VRatio is ZERO ****\n");
          h = (h << 16) / c.VRatio;
        }
        if (kept_dst_h < h) {
          if (kept_dst_h == 0) return fail(__LINE__, "**** LoopbackAlgorithm: DestHeight1 is ZERO ****\n");
          c.FinalVRatio = std::max(c.VRatio, (h << 16) / kept_dst_h);
          if (early) c.FinalVRatio = std::min(c.FinalVRatio, kFour);
        } else {
          c.FinalVRatio = c.VRatio;
        }
      }
    }
  }

  // 14. OV1 and OV2 pre-down-scale a wide source.
  if (overlay == 1 || overlay == 2) {
    if (ovl_lb_newer_chip(info->chip_id)) {
      // Tests the right edge rather than the width, so a narrow crop far to the right counts too.
      // Older chips take the halving whatever the source.
      if (src_right >= 961 && (!z.supported || vlb->VertMultiPassEnable || s.TotalNumOfPasses)) {
        c.PreDwnScalePasses = std::max<uint8_t>(c.PreDwnScalePasses, 1);
      }
    } else {
      c.PreDwnScalePasses = std::max<uint8_t>(c.PreDwnScalePasses, 1);
    }
  }
  // 15.
  trace(vlb);
}
