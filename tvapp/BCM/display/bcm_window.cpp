// The video window and its aspect-ratio rules (see bcm_window.h).
#include "tvapp/BCM/display/bcm_window.h"

#include "tvapp/BCM/base/bcm_dbg.h"
#include "tvapp/BCM/settings/bcm_dest.h"
#include "tvapp/BCM/settings/bcm_property.h"
#include "tvapp/BCM/settings/bcm_props.h"
#include "tvapp/BCM/settings/bcm_storage.h"
#include "tvapp/BCM/base/bcm_records.h"
#include "tvapp/BCM/sources/bcm_sources.h"

namespace {

constexpr float kRatio16x9 = 16.0f / 9.0f;
constexpr float kRatio4x3 = 4.0f / 3.0f;
constexpr double kResolveCode1 = 1.6;
constexpr float kZoom185 = 1.85f;
constexpr float kZoom133 = 1.33f;
constexpr float kZoom235 = 2.35f;
constexpr float kCompositeTopCut = 0.0021f;
constexpr float kCompositeBottomCut = 0.0083f;

// Rounds half away from zero and keeps the low 16 bits.
uint16_t round16(double x) {
  // Adding or taking 0.5 before the truncating cast does the rounding: 170.75 becomes 171. Zero
  // takes the second branch and still ends as 0. A negative result wraps in 16 bits, so -3 comes
  // out as 65533.
  const double r = x > 0 ? x + 0.5 : x - 0.5;
  return static_cast<uint16_t>(static_cast<int32_t>(r));
}

const char* display_word(uint32_t code) { return code == BCM_AR_16X9 ? "16x9 Display" : "4x3 Display"; }
const char* final_name(uint32_t code) { return code == BCM_AR_16X9 ? "16x9" : "4x3"; }

}  // namespace

float bcm_GetAspectRatioValue(uint32_t code, const HWL_RECT* rect) {
  switch (code) {
    case BCM_AR_1X1: {
      // The one code that reads the rectangle. A zero height under a non-zero width divides to
      // infinity, which the cap turns into 16:9.
      const float r = static_cast<float>(rect->width) / static_cast<float>(rect->height);
      return static_cast<double>(r) > 16.0 / 9.0 ? kRatio16x9 : r;
    }
    case BCM_AR_4X3: return kRatio4x3;
    case BCM_AR_16X9: return kRatio16x9;
    case BCM_AR_5X4: return 1.25f;
    default: bcm_dbg_Print(BCM_DBG_DETAIL, "BCM UNSUPPORTED ASPECT RATIO"); return kRatio4x3;
  }
}

const char* bcm_GetAspectRatioName(uint32_t code) {
  switch (code) {
    case BCM_AR_1X1: return "1x1";
    case BCM_AR_4X3: return "4x3";
    case BCM_AR_16X9: return "16x9";
    case BCM_AR_5X4: return "5x4";
    default: return "unknown AR";
  }
}

void bcm_CropRectangle(HWL_RECT* rect, float h, float v) {
  const double x = static_cast<double>(h) * 0.5 * static_cast<double>(static_cast<float>(rect->width));
  const double y = static_cast<double>(v) * 0.5 * static_cast<double>(static_cast<float>(rect->height));
  // Each side's share is rounded once and used for both sides, so the rest stays centred and the
  // size drops by an even number. With h = 0.25 on a width of 1366, 170.75 rounds to 171: left
  // moves by 171 and 1024 remain.
  const uint16_t ch = round16(x);
  const uint16_t cv = round16(y);
  rect->top = static_cast<uint16_t>(rect->top + cv);
  rect->left = static_cast<uint16_t>(rect->left + ch);
  rect->height = static_cast<uint16_t>(rect->height - 2 * cv);
  rect->width = static_cast<uint16_t>(rect->width - 2 * ch);
}

// For one pair of ratios at most one of the two cuts is above 0. Passing the same pair to both
// therefore trims either the sides or the top and bottom: a = 16:9 and b = 4:3 give 0 here and
// 0.25 from bcm_CutWider.
float bcm_CutNarrower(float a, float b) { return a < b ? 1.0f - a / b : 0.0f; }
float bcm_CutWider(float a, float b) { return a > b ? 1.0f - b / a : 0.0f; }

int32_t bcm_CalculateVideoRectangle(uint32_t path, uint32_t, HWL_RECT* src, uint32_t src_code, HWL_RECT* dst,
                                    uint32_t dst_code, const uint32_t* view_mode) {
  bcm_dbg_Print(BCM_DBG_INFO, "bcm_CalculateVideoRectangle: Source[%s]: Top(%d) Left(%d) Width(%d) Height(%d)",
                bcm_GetAspectRatioName(src_code), src->top, src->left, src->width, src->height);
  bcm_dbg_Print(BCM_DBG_INFO, "bcm_CalculateVideoRectangle: Desitnation[%s]: Top(%d) Left(%d) Width(%d) Height(%d)",
                bcm_GetAspectRatioName(dst_code), dst->top, dst->left, dst->width, dst->height);

  int32_t output_mode = 0;
  // The setting is path 0's whichever path is being calculated, and a failed read counts as mode
  // 0.
  if (bcm_path_storage_Get(0, KOVA_PROP_VIDEO_OUTPUTMODE, &output_mode) != 0) output_mode = 0;
  // Must come before d is worked out, since the cuts and the closing traces all follow the
  // replaced code.
  if (output_mode == 1 || output_mode == 2) dst_code = BCM_AR_4X3;

  float s = bcm_GetAspectRatioValue(src_code, src);
  const float d = bcm_GetAspectRatioValue(dst_code, dst);

  int32_t source = BCM_SOURCE_NONE;
  uint32_t index = 0;
  InputConfig config{};
  sources_GetSource(path, &source, &index);
  if (sources_GetInputConfig(source, &config) != 0) config.InputKind = 0;

  switch (*view_mode) {
    case BCM_VIEW_NORMAL:
      bcm_dbg_Print(BCM_DBG_DETAIL, "BCM NORMAL mode for Desitnation[%s] ", display_word(dst_code));
      // Shrinks the destination to the picture's ratio and leaves the source whole. A 16:9 picture
      // on a 1024 x 768 display of 4:3 loses a quarter of the height: 96 lines at the top and
      // bottom, 576 left.
      bcm_CropRectangle(dst, bcm_CutWider(d, s), bcm_CutNarrower(d, s));
      break;
    case BCM_VIEW_FULL: break;
    case BCM_VIEW_PANORAMIC:
      bcm_dbg_Print(BCM_DBG_DETAIL, "BCM PANORAMIC mode for Desitnation[%s] ", display_word(dst_code));
      break;
    case BCM_VIEW_ZOOM_185:
      // The cuts below know 4:3 and 16:9 sources, so a measured ratio is first settled as one of
      // them: 720 x 480 is 1.5, under 1.6, and becomes 4:3. A 5:4 source matches neither and stays
      // uncut.
      if (src_code == BCM_AR_1X1) {
        if (static_cast<double>(s) < kResolveCode1) {
          s = kRatio4x3;
          src_code = BCM_AR_4X3;
        } else {
          s = kRatio16x9;
          src_code = BCM_AR_16X9;
        }
      }
      if (src_code == BCM_AR_4X3) {
        // Both directions can be cut here, as the two calls compare different pairs. For 720 x 480
        // on a 16:9 display, 14 columns go at each side and 67 lines at the top and bottom,
        // leaving 692 x 346.
        bcm_CropRectangle(src, bcm_CutWider(kZoom185, d), bcm_CutNarrower(s, kZoom185));
      } else if (src_code == BCM_AR_16X9) {
        // On a 16:9 display both fractions are about 0.252, so 1920 x 1080 shrinks to 1436 x 808.
        bcm_CropRectangle(src, bcm_CutWider(s, kZoom133), bcm_CutNarrower(kZoom133, d));
      }
      break;
    // No settling of code 1 here: s keeps the measured ratio. A 4:3 source of 720 x 480 on a 16:9
    // display becomes 544 x 272.
    case BCM_VIEW_ZOOM_235: bcm_CropRectangle(src, bcm_CutWider(kZoom235, d), bcm_CutNarrower(s, kZoom235)); break;
    case BCM_VIEW_DIRECT:
      bcm_dbg_Print(BCM_DBG_DETAIL, "BCM DIRECT mode for Desitnation[%s] ", display_word(dst_code));
      if (dst->width >= src->width && dst->height >= src->height) {
        // The offsets need the old destination size, so they come before width and height are
        // overwritten. They replace left and top rather than add to them: 720 in 1366 gives 323
        // even if left was 20.
        dst->left = static_cast<uint16_t>((dst->width - src->width) / 2);
        dst->top = static_cast<uint16_t>((dst->height - src->height) / 2);
        dst->width = src->width;
        dst->height = src->height;
      } else if (path == bcm_dest_GetMainVideoPath()) {
        bcm_CropRectangle(dst, bcm_CutWider(d, s), bcm_CutNarrower(d, s));
      }
      // Trims the source after the destination has been placed, so the destination keeps its full
      // height. At 480 lines, 1 goes from the top and 4 from the bottom, leaving 475.
      if (config.InputKind == BCM_INPUT_KIND_COMPOSITE || config.InputKind == BCM_INPUT_KIND_SVIDEO) {
        const float height = static_cast<float>(src->height);
        const uint16_t t = round16(static_cast<double>(height * kCompositeTopCut));
        const uint16_t b = round16(static_cast<double>(height * kCompositeBottomCut));
        src->top = static_cast<uint16_t>(src->top + t);
        src->height = static_cast<uint16_t>(src->height - (t + b));
      }
      break;
    // An unknown mode leaves both rectangles alone and still ends in the return of 0.
    default: bcm_dbg_Print(BCM_DBG_INFO, "Unsupported view modes"); break;
  }

  // final_name knows two words, so a code 1 or 5:4 that was not replaced above is printed as 4x3.
  bcm_dbg_Print(BCM_DBG_WARN, "bcm_CalculateVideoRectangle: Source[%s]: Top(%d) Left(%d) Width(%d) Height(%d)",
                final_name(src_code), src->top, src->left, src->width, src->height);
  bcm_dbg_Print(BCM_DBG_WARN, "bcm_CalculateVideoRectangle: Destination[%s]: Top(%d) Left(%d) Width(%d) Height(%d)",
                final_name(dst_code), dst->top, dst->left, dst->width, dst->height);
  bcm_dbg_Print(BCM_DBG_INFO, "    adjusted : src %d %d %d %d - ar %s", src->left, src->top, src->width, src->height,
                final_name(src_code));
  bcm_dbg_Print(BCM_DBG_INFO, "    adjusted : dst %d %d %d %d - ar %s", dst->left, dst->top, dst->width, dst->height,
                final_name(dst_code));
  return 0;
}
