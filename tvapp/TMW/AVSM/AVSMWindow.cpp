// Where a picture goes on the panel and which part of it shows: the
// overlay's destination window, user options and crop for the instance's
// signal (board control computes the visible source and the destination
// for the window's scaling mode and the panel's aspect), the aspect-keeping
// fit of a window from its source alone, blanking and unblanking of the
// windows (black background and picture mute) also across a format change,
// the board's anamorphic rules and the VCR encoder's analogue protection.
#include <cmath>
#include <cstring>

#include "tvapp/BCM/bcm.h"
#include "tvapp/BCM/settings/bcm_props.h"
#include "tvapp/TMW/AVSM/avsm_context.h"
#include "tvapp/TMW/AVSM/avsm_ops.h"
#include "tvapp/chiplib/capture/hwl_vc.h"
#include "tvapp/chiplib/core/vyrcore_regs.h"
#include "tvapp/chiplib/display/disp_vbi.h"
#include "tvapp/chiplib/display/hwl_disp.h"
#include "tvapp/chiplib/display/hwl_disp_control.h"
#include "tvapp/chiplib/ic/hwl_ic.h"
#include "tvapp/chiplib/os/os_sync.h"
#include "tvapp/chiplib/overlay/hwl_ovl.h"
#include "tvapp/chiplib/overlay/ovl_api.h"
#include "tvapp/chiplib/overlay/ovl_gr.h"

namespace {

constexpr const char* kAvsmSource = "KOVA/TMW/AVSM/AVSMConfig";

constexpr int kChip = 0;
constexpr int kVideoMemoryAperture = 1;
constexpr uint32_t kClearedOptions = 0xFE7DFFFF;  // 0x01000000, 0x00800000 and 0x00020000 off
constexpr uint32_t kFittedOptions = 0xDE7DFFFF;   // and 0x20000000 off as well
constexpr uint32_t kBlankSleepMs = 10;
constexpr uint32_t kDisplayAspect16x9 = 3;
constexpr uint8_t kBlack[3] = {0, 0, 0};

AVSM_INSTANCE_CONTEXT* context_of(uint32_t instance) {
  return gpAVSM && instance < AVSM_INSTANCES ? &gpAVSM->instanceContext[instance] : nullptr;
}

AVSM_VIDEO_OUTPUT_GRAPH* const* displays_of(AVSM_INSTANCE_CONTEXT* ctx) {
  return ctx->graphType == AVSM_GRAPH_ANALOG ? ctx->graph.analog.videoDisplay : ctx->graph.digital.videoDisplay;
}

bool shown_in_pip(AVSM_INSTANCE_CONTEXT* ctx) { return displays_of(ctx)[AVSM_VIDEOOUTPUT_PIP] != nullptr; }

uint16_t trunc16(float v) { return static_cast<uint16_t>(static_cast<uint32_t>(static_cast<int64_t>(v)) & 0xFFFF); }
uint16_t round16(float v) {
  return static_cast<uint16_t>(static_cast<uint32_t>(static_cast<int64_t>(std::round(v))) & 0xFFFF);
}

// The crop window of the visible part of a source W x H shown in a
// destination: in sixteenths of a pixel (half a pixel less high) or whole
// pixels.
HWL_RECT crop_of(uint32_t W, uint32_t H, const HWL_RECT& visible, const HWL_RECT& dst, bool sixteenths) {
  const float ys = static_cast<float>(dst.height) / static_cast<float>(H);
  const float xs = static_cast<float>(dst.width) / static_cast<float>(W);
  HWL_RECT crop{};
  if (sixteenths) {
    crop.top = trunc16((static_cast<float>(dst.top) + static_cast<float>(visible.top) * ys) * 16.0f);
    crop.left = trunc16((static_cast<float>(dst.left) + static_cast<float>(visible.left) * xs) * 16.0f);
    crop.height = trunc16(static_cast<float>(visible.height) * ys * 16.0f - 8.0f);
    crop.width = trunc16(static_cast<float>(visible.width) * xs * 16.0f);
  } else {
    crop.top = trunc16(static_cast<float>(dst.top) + static_cast<float>(visible.top) * ys);
    crop.left = trunc16(static_cast<float>(dst.left) + static_cast<float>(visible.left) * xs);
    crop.height = round16(static_cast<float>(visible.height) * ys);
    crop.width = round16(static_cast<float>(visible.width) * xs);
  }
  return crop;
}

// Fills `bytes` bytes of video memory at an offset, when they lie inside
// the mapped video memory; false when they do not (nothing is written).
bool fill_video_memory(uint32_t offset, uint32_t bytes, uint8_t value) {
  auto* base = static_cast<uint8_t*>(VyrCore_GetAperVirtBaseAddr(kChip, kVideoMemoryAperture));
  const uint32_t size = VyrCore_GetAperSize(kChip, kVideoMemoryAperture);
  if (!base || offset > size || bytes > size - offset) return false;
  std::memset(base + offset, value, bytes);
  return true;
}

// A VGA picture leaves no stale lines of an earlier window in its buffers.
void clear_stale_lines(AVSM_INSTANCE_CONTEXT* ctx) {
  AVSM_ANALOG_VIDEO_DECODE* analog = ctx->graphType == AVSM_GRAPH_ANALOG ? ctx->graph.analog.videoDecode : nullptr;
  if (!analog) return;
  HWL_HANDLE vc = analog->hVcConnected;
  const uint32_t height = ctx->VideoSignalInfo.VideoWindow.height;
  if (analog->pixelFormat == 2) {
    uint32_t buffers[16] = {}, count = 0, pitch = 0;
    AVSM_TRY(HwlVc_GetVideoBuffers(vc, buffers, &count, &pitch));
    int32_t lines = 0;
    if (BCM_GetPathProperty(ctx->SourcePath, KOVA_PROP_VIDEO_VERTICAL_POSITION, &lines) != 0 || lines <= 0) return;
    // More lines than the picture has clear the whole picture, no more.
    const uint32_t n = static_cast<uint32_t>(lines) < height ? static_cast<uint32_t>(lines) : height;
    if (count > 8) count = 8;
    for (uint32_t i = 0; i < count; ++i) fill_video_memory(buffers[i] + (height - n) * pitch, n * pitch, 0);
  } else if (analog->pixelFormat == 1) {
    uint32_t o1 = 0, o2 = 0, s1 = 0, s2 = 0, p1 = 0, p2 = 0, n = 0, lines = 0;
    if (AVSM_TRY(HwlVc_GetPlanarBuffers(vc, HWL_VC_VIDEO_BUFFER, &o1, &o2, &s1, &s2, &p1, &p2, &n, &lines)) == 0) {
      fill_video_memory(o1, s1, 0);
      fill_video_memory(o2, s2, 0x80);
    }
  }
}

}  // namespace

bool avsm_rect_within(const HWL_RECT* outer, const HWL_RECT* inner) {
  return inner->top >= outer->top && inner->left >= outer->left && inner->width <= outer->width &&
         inner->height <= outer->height;
}

int32_t avsm_apply_anamorphic_rules(uint32_t instance) {
  AVSM_INSTANCE_CONTEXT* ctx = context_of(instance);
  if (!ctx) return AVSM_SUCCESS;
  return BCM_ApplyAnamorphicScalingRules(ctx->SourcePath, ctx->VideoSignalInfo.VideoAspectRatio);
}

int32_t avsm_apply_video_window(uint32_t instance, AVSM_VIDEO_OUTPUT_GRAPH* graph) {
  AVSM_INSTANCE_CONTEXT* ctx = context_of(instance);
  if (!ctx || !graph) return AVSM_SUCCESS;
  const VideoSignalInfo signal = ctx->VideoSignalInfo;
  AVSM_VIDEO_CONFIG& config = graph->config;
  uint32_t mode = config.scalingMode;
  if (signal.VideoWindow.width != 0 && signal.VideoWindow.height != 0) {
    if (ctx->InputConfig.InputKind == BCM_INPUT_KIND_VGA) clear_stale_lines(ctx);

    const uint32_t W = signal.VideoWindow.width;
    const uint32_t H = signal.FrameType == 3 ? 2u * signal.VideoWindow.height : signal.VideoWindow.height;
    const HWL_RECT whole{0, 0, static_cast<uint16_t>(H), static_cast<uint16_t>(W)};
    HWL_RECT src = whole;
    config.sourceRect = whole;
    HWL_RECT dst = config.videoSizePosition;

    uint32_t aspect = 0;
    AVSM_TRY(HwlDisp_GetAspectRatio(graph->hVideodisplay, &aspect));
    AVSM_TRY(BCM_CalculateVideoRectangle(ctx->SourcePath, 1, &src, signal.VideoAspectRatio, &dst, aspect, &mode));

    uint32_t options = 0;
    AVSM_TRY(HwlOvl_GetUserOptions(graph->hVideooverlay, &options));
    options = (options & kClearedOptions) | AVSM_OVL_OPTION_ALWAYS;
    switch (mode) {
      case 1:
      case 3:
      case 4:
        options &= ~AVSM_OVL_OPTION_MODE;
        config.preserveAspectRatio = 0;
        break;
      case 2:
        options = (options & ~AVSM_OVL_OPTION_MODE) | AVSM_OVL_OPTION_ANAMORPHIC;
        config.preserveAspectRatio = 1;
        break;
      default: config.preserveAspectRatio = 0; break;
    }
    AVSM_TRY(HwlOvl_SetDstWindow(graph->hVideooverlay, &dst, config.preserveAspectRatio));
    config.destinationRect = dst;
    config.userOptions = options;
    AVSM_TRY(HwlOvl_SetUserOptions(graph->hVideooverlay, options));
    if (mode == 2) avsm_apply_anamorphic_rules(instance);

    if (avsm_rect_within(&whole, &src)) {
      const bool sixteenths = W == 1440 && H == 900;
      const HWL_RECT crop = crop_of(W, H, src, dst, sixteenths);
      AVSM_TRY(
          HwlOvl_SetCropWindow(graph->hVideooverlay, sixteenths ? HWL_OVL_CROP_SRC_FIXED_PT : HWL_OVL_CROP_SRC, &crop));
    }
    AVSM_TRY(HwlOvl_GetCropWindow(graph->hVideooverlay, HWL_OVL_CROP_SRC, &config.cropRect));
  }

  uint32_t options = 0;
  AVSM_TRY(HwlOvl_GetUserOptions(graph->hVideooverlay, &options));
  const bool pip = shown_in_pip(ctx);
  if (std::memcmp(&config.destinationRect, &config.cropRect, sizeof(HWL_RECT)) != 0 && !pip) {
    options |= AVSM_OVL_OPTION_CROP;
  } else {
    options &= ~AVSM_OVL_OPTION_CROP;
  }
  if (mode == 0 && pip) options &= ~AVSM_OVL_OPTION_MODE;
  config.userOptions = options;
  AVSM_TRY(HwlOvl_SetUserOptions(graph->hVideooverlay, options));
  return AVSM_SUCCESS;
}

int32_t avsm_fit_window_to_aspect(AVSM_VIDEO_OUTPUT_GRAPH* graph) {
  if (!graph) return AVSM_SUCCESS;
  AVSM_VIDEO_CONFIG& config = graph->config;
  const HWL_RECT source = config.sourceRect;
  // A window that has never had a source has no aspect to keep.
  if (source.width == 0 || source.height == 0) return AVSM_SUCCESS;
  const double c = static_cast<double>(source.width) / static_cast<double>(source.height);
  uint32_t aspect = 0;
  AVSM_TRY(HwlDisp_GetAspectRatio(graph->hVideodisplay, &aspect));
  const double d = aspect == kDisplayAspect16x9 ? 16.0 / 9.0 : 4.0 / 3.0;
  HWL_RECT dst = config.videoSizePosition;
  if (d < c) {
    const uint32_t m = static_cast<uint32_t>(std::round(0.5 * (1.0 - d / c) * dst.height));
    dst.top = static_cast<uint16_t>(dst.top + m);
    dst.height = static_cast<uint16_t>(dst.height - 2 * m);
  } else {
    const uint32_t b = static_cast<uint32_t>(std::round(0.5 * (1.0 - c / d) * dst.width));
    dst.left = static_cast<uint16_t>(dst.left + b);
    dst.width = static_cast<uint16_t>(dst.width - 2 * b);
  }

  uint32_t options = 0;
  AVSM_TRY(HwlOvl_GetUserOptions(graph->hVideooverlay, &options));
  options = (options & kFittedOptions) | AVSM_OVL_OPTION_ALWAYS;
  config.preserveAspectRatio = 0;
  AVSM_TRY(HwlOvl_SetDstWindow(graph->hVideooverlay, &dst, config.preserveAspectRatio));
  config.destinationRect = dst;
  config.userOptions = options;
  AVSM_TRY(HwlOvl_SetUserOptions(graph->hVideooverlay, options));

  const HWL_RECT crop = crop_of(source.width, source.height, source, dst, false);
  AVSM_TRY(HwlOvl_SetCropWindow(graph->hVideooverlay, HWL_OVL_CROP_SRC, &crop));
  config.cropRect = crop;
  return AVSM_SUCCESS;
}

// ---- Blanking ----------------------------------------------------------------------------------------

namespace {

void background(const AVSM_VIDEO_OUTPUT_GRAPH* w) { AVSM_TRY(HwlDisp_SetBackgroundColour(w->hVideodisplay, kBlack)); }
void background_ex(const AVSM_VIDEO_OUTPUT_GRAPH* w) {
  AVSM_TRY(HwlDisp_SetBackgroundColourEx(w->hVideodisplay, kBlack, FALSE, FALSE));
}
void mute(const AVSM_VIDEO_OUTPUT_GRAPH* w, uint32_t on) { AVSM_TRY(HwlIc_PcMutePicture(w->hIC, on)); }

void blank_analog(AVSM_INSTANCE_CONTEXT* ctx, uint32_t window, const AVSM_VIDEO_OUTPUT_GRAPH* w, bool blank) {
  const uint32_t vbiFormat = ctx->InputConfig.UdvPortConfig.VBIFormat;
  switch (window) {
    case AVSM_VIDEOOUTPUT_PRIMARY:
      if (blank) {
        mute(w, TRUE);
        background(w);
      } else {
        background_ex(w);
        mute(w, FALSE);
      }
      break;
    case AVSM_VIDEOOUTPUT_PIP:
      if (blank) {
        background(w);
        mute(w, TRUE);
      } else {
        mute(w, FALSE);
      }
      break;
    default:
      if (blank) {
        AVSM_TRY(HwlDisp_SetVbiPassthru(w->hVideodisplay, FALSE, vbiFormat));
        if (gpAVSM->dualWindowMode != 0) {
          background_ex(w);
          mute(w, TRUE);
        } else {
          mute(w, TRUE);
          background(w);
        }
      } else {
        AVSM_TRY(HwlDisp_FlushVbiQueue(w->hVideodisplay, HWL_DISP_VBI_ALL));
        AVSM_TRY(HwlDisp_SetVbiPassthru(w->hVideodisplay, TRUE, vbiFormat));
        background_ex(w);
        mute(w, FALSE);
      }
      break;
  }
}

void blank_digital(uint32_t window, const AVSM_VIDEO_OUTPUT_GRAPH* w, bool blank) {
  if (!blank) {
    if (window == AVSM_VIDEOOUTPUT_PRIMARY) background_ex(w);
    mute(w, FALSE);
    return;
  }
  if (window == AVSM_VIDEOOUTPUT_PRIMARY && gpAVSM->dualWindowMode == 0) {
    mute(w, TRUE);
    background(w);
  } else {
    background_ex(w);
    mute(w, TRUE);
  }
}

}  // namespace

int32_t avsm_blank_windows(uint32_t instance, uint32_t mask, uint32_t blank) {
  AVSM_INSTANCE_CONTEXT* ctx = context_of(instance);
  if (!ctx) return AVSM_SUCCESS;
  if (ctx->graphType == AVSM_GRAPH_ANALOG || ctx->graphType == AVSM_GRAPH_DIGITAL) {
    AVSM_VIDEO_OUTPUT_GRAPH* const* displays = displays_of(ctx);
    for (uint32_t window = 0; window < AVSM_VIDEOOUTPUTS; ++window) {
      const AVSM_VIDEO_OUTPUT_GRAPH* w = displays[window];
      if (!(mask & (1u << window)) || !w) continue;
      if (ctx->graphType == AVSM_GRAPH_ANALOG) {
        blank_analog(ctx, window, w, blank != 0);
      } else {
        blank_digital(window, w, blank != 0);
      }
    }
  }
  VyrCore_Sleep(kBlankSleepMs);
  return AVSM_SUCCESS;
}

int32_t avsm_blank_for_format_change(uint32_t instance, uint32_t on) {
  AVSM_INSTANCE_CONTEXT* ctx = context_of(instance);
  if (!ctx || ctx->SourcePath >= AVSM_PATHS) return AVSM_SUCCESS;
  uint32_t& flags = gpAVSM->pathState[ctx->SourcePath].flags;
  const bool pip = shown_in_pip(ctx);
  if (on) {
    flags |= AVSM_PATH_FORMAT_BLANK;
    return avsm_blank_windows(instance, pip ? 6 : 5, 1);
  }
  if (!(flags & AVSM_PATH_FORMAT_BLANK)) return AVSM_NOT_BLANKED;
  flags &= ~AVSM_PATH_FORMAT_BLANK;
  // The windows the user blanked stay blanked.
  uint32_t mask = 0;
  if (pip) {
    if (gpAVSM->pictureBlanked[AVSM_VIDEOOUTPUT_PIP] == 0) mask |= 2;
  } else if (gpAVSM->pictureBlanked[AVSM_VIDEOOUTPUT_PRIMARY] == 0) {
    mask |= 1;
  }
  if (gpAVSM->pictureBlanked[AVSM_VIDEOOUTPUT_VCR] == 0) mask |= 4;
  return mask ? avsm_blank_windows(instance, mask, 0) : AVSM_SUCCESS;
}

// ---- Analogue protection of the VCR output ------------------------------------------------------------

namespace {

// The encoder's parameter blocks by level: the first three leave the
// protection pulses off, the fourth switches them on.
constexpr uint8_t kProtectionBlocks[4][AVSM_PROTECTION_BLOCK_BYTES] = {
    {}, {}, {}, {1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}};

}  // namespace

const uint8_t* avsm_protection_block(uint32_t level) { return kProtectionBlocks[level < 3 ? level : 3]; }

int32_t avsm_set_analog_protection(HWL_HANDLE display, uint32_t level) {
  AVSM_TRY(HwlDisp_SetMacrovisionCps(display, avsm_protection_block(level)));
  const uint32_t control = level == 0 ? 0 : level == 1 ? 54 : 62;
  AVSM_TRY(HwlDisp_SetMacrovisionCpc(display, control));
  return AVSM_SUCCESS;
}
