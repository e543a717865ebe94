// Where a picture goes on the panel and which part of it shows: the
// overlay's destination window, user options and crop for the instance's
// signal (board control computes the visible source and the destination
// for the window's scaling mode and the panel's aspect), the aspect-keeping
// fit of a window from its source alone, blanking and unblanking of the
// windows (black background and picture mute) also across a format change,
// the board's anamorphic rules and the VCR encoder's analogue protection;
// the scaling rule of a source in a window by scaling mode, a picture in
// video memory on a window's overlay, the output configurations (scaling,
// motion/film detection, crop, S/PDIF modes), the PIP output, the exchange
// of the two scalers and picture blanking.
#include <cmath>
#include <cstring>

#include "tvapp/BCM/bcm.h"
#include "tvapp/BCM/settings/bcm_props.h"
#include "tvapp/TMW/AVSM/avsm_context.h"
#include "tvapp/TMW/AVSM/avsm_ops.h"
#include "tvapp/chiplib/capture/hwl_vc.h"
#include "tvapp/chiplib/core/vyrcore_regs.h"
#include "tvapp/chiplib/display/base/hwl_disp.h"
#include "tvapp/chiplib/display/hwl_disp_control.h"
#include "tvapp/chiplib/display/periphery/disp_vbi.h"
#include "tvapp/chiplib/ic/hwl_ic.h"
#include "tvapp/chiplib/os/os_sync.h"
#include "tvapp/chiplib/overlay/hwl_ovl.h"
#include "tvapp/chiplib/overlay/ovl_api.h"
#include "tvapp/chiplib/overlay/ovl_gr.h"

namespace {

constexpr const char* kAvsmSource = "KOVA/TMW/AVSM/AVSMConfig";
// The failure line's text of the adjusted destination window.
constexpr const char* kSetDstWindowText =
    "HwlOvl_SetDstWindow(graph->hVideooverlay, &modified_dst_rect, graph->config.preserveAspectRatio)";

constexpr int kChip = 0;
constexpr int kVideoMemoryAperture = 1;
constexpr uint32_t kClearedOptions = 0xFE7DFFFF;  // 0x01000000, 0x00800000 and 0x00020000 off
constexpr uint32_t kFittedOptions = 0xDE7DFFFF;   // and 0x20000000 off as well
constexpr uint32_t kBlankSleepMs = 10;
constexpr uint32_t kDisplayAspect16x9 = 3;
constexpr uint8_t kBlack[3] = {0, 0, 0};

// Null means that gpAVSM is not set up or the number is past the last instance. The window
// functions that call this take null as nothing to do and return success, so a caller cannot tell
// that case from a finished job.
AVSM_INSTANCE_CONTEXT* context_of(uint32_t instance) {
  return gpAVSM && instance < AVSM_INSTANCES ? &gpAVSM->instanceContext[instance] : nullptr;
}

// Whatever is not an analogue graph is read as a digital one. A caller that may meet an instance
// with neither graph has to check graphType first, as avsm_blank_windows does.
AVSM_VIDEO_OUTPUT_GRAPH* const* displays_of(AVSM_INSTANCE_CONTEXT* ctx) {
  return ctx->graphType == AVSM_GRAPH_ANALOG ? ctx->graph.analog.videoDisplay : ctx->graph.digital.videoDisplay;
}

bool shown_in_pip(AVSM_INSTANCE_CONTEXT* ctx) { return displays_of(ctx)[AVSM_VIDEOOUTPUT_PIP] != nullptr; }

// The steps through int64 and uint32 make a negative value wrap instead of being undefined, as a
// direct conversion from float to uint16 would be. For example -8.0 becomes 65528.
uint16_t trunc16(float v) { return static_cast<uint16_t>(static_cast<uint32_t>(static_cast<int64_t>(v)) & 0xFFFF); }
uint16_t round16(float v) {
  return static_cast<uint16_t>(static_cast<uint32_t>(static_cast<int64_t>(std::round(v))) & 0xFFFF);
}

// The crop window of the visible part of a source W x H shown in a
// destination: in sixteenths of a pixel (half a pixel less high) or whole
// pixels.
HWL_RECT crop_of(uint32_t W, uint32_t H, const HWL_RECT& visible, const HWL_RECT& dst, bool sixteenths) {
  // The scales are destination pixels per source pixel, so the crop is in destination coordinates
  // and not in source pixels. A 720 wide source in a 1440 wide window at left 0 has xs = 2; a
  // visible part at left 8 and 704 wide gives crop left 16 and width 1408. With the whole source
  // visible the crop equals the destination, apart from float rounding.
  const float ys = static_cast<float>(dst.height) / static_cast<float>(H);
  const float xs = static_cast<float>(dst.width) / static_cast<float>(W);
  HWL_RECT crop{};
  if (sixteenths) {
    crop.top = trunc16((static_cast<float>(dst.top) + static_cast<float>(visible.top) * ys) * 16.0f);
    crop.left = trunc16((static_cast<float>(dst.left) + static_cast<float>(visible.left) * xs) * 16.0f);
    // Eight sixteenths are the half pixel taken off the height: 900 lines at scale 1 give 900 * 16
    // - 8 = 14392. Sixteen bits hold positions and sizes below 4096 pixels in this unit.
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
  // The offset is checked before the subtraction, so size - offset cannot wrap, and the length is
  // compared with what remains because offset + bytes could overflow 32 bits.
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
  // Format 2 has only the bottom lines of each buffer cleared, format 1 has both planes cleared
  // whole, and other formats are left alone.
  if (analog->pixelFormat == 2) {
    uint32_t buffers[16] = {}, count = 0, pitch = 0;
    AVSM_TRY(HwlVc_GetVideoBuffers(vc, buffers, &count, &pitch));
    int32_t lines = 0;
    // The number of lines comes from the path's vertical position property. If it cannot be read,
    // or is zero or negative, nothing is cleared; the sign test must come before the cast to
    // unsigned below.
    if (BCM_GetPathProperty(ctx->SourcePath, KOVA_PROP_VIDEO_VERTICAL_POSITION, &lines) != 0 || lines <= 0) return;
    // More lines than the picture has clear the whole picture, no more.
    const uint32_t n = static_cast<uint32_t>(lines) < height ? static_cast<uint32_t>(lines) : height;
    // Only the first eight offsets are used, which also keeps the loop inside the array whatever
    // count was returned.
    if (count > 8) count = 8;
    // The cleared area is the last n lines of the picture. With height 768, 10 lines and a pitch
    // of 2048 it starts 758 * 2048 = 1552384 bytes into the buffer and is 20480 bytes long.
    // fill_video_memory drops a range that leaves the mapped memory, so one bad offset does not
    // stop the other buffers.
    for (uint32_t i = 0; i < count; ++i) fill_video_memory(buffers[i] + (height - n) * pitch, n * pitch, 0);
  } else if (analog->pixelFormat == 1) {
    uint32_t o1 = 0, o2 = 0, s1 = 0, s2 = 0, p1 = 0, p2 = 0, n = 0, lines = 0;
    if (AVSM_TRY(HwlVc_GetPlanarBuffers(vc, HWL_VC_VIDEO_BUFFER, &o1, &o2, &s1, &s2, &p1, &p2, &n, &lines)) == 0) {
      fill_video_memory(o1, s1, 0);
      // The second plane takes 0x80 and not 0: in a luma and chroma pair, zero luma with chroma at
      // its midpoint is black, while zero chroma would show a colour cast.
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
  // The signal is copied, so all steps below work from one set of values even if the context's
  // record changes meanwhile.
  const VideoSignalInfo signal = ctx->VideoSignalInfo;
  AVSM_VIDEO_CONFIG& config = graph->config;
  uint32_t mode = config.scalingMode;
  // Without a signal size the rectangles stay as the last call left them, and only the crop and
  // mode options at the end are brought up to date.
  if (signal.VideoWindow.width != 0 && signal.VideoWindow.height != 0) {
    if (ctx->InputConfig.InputKind == BCM_INPUT_KIND_VGA) clear_stale_lines(ctx);

    const uint32_t W = signal.VideoWindow.width;
    // Frame type 3 counts the window's height twice, so a height of 240 is treated as 480 source
    // lines, both in the recorded source and in the crop scale.
    const uint32_t H = signal.FrameType == 3 ? 2u * signal.VideoWindow.height : signal.VideoWindow.height;
    const HWL_RECT whole{0, 0, static_cast<uint16_t>(H), static_cast<uint16_t>(W)};
    HWL_RECT src = whole;
    config.sourceRect = whole;
    // The work is done on a copy of the configured window. videoSizePosition itself is not
    // changed, so repeated calls start from the same rectangle and do not shrink it step by step.
    HWL_RECT dst = config.videoSizePosition;

    uint32_t aspect = 0;
    AVSM_TRY(HwlDisp_GetAspectRatio(graph->hVideodisplay, &aspect));
    // The visible source, the destination and the mode are passed by address and may come back
    // changed. From here on the local mode counts, while config.scalingMode keeps the one that was
    // asked for.
    AVSM_TRY(BCM_CalculateVideoRectangle(ctx->SourcePath, 1, &src, signal.VideoAspectRatio, &dst, aspect, &mode));

    uint32_t options = 0;
    AVSM_TRY(HwlOvl_GetUserOptions(graph->hVideooverlay, &options));
    options = (options & kClearedOptions) | AVSM_OVL_OPTION_ALWAYS;
    // Each case sets preserveAspectRatio before HwlOvl_SetDstWindow below, which takes it as an
    // argument. Modes 1, 3 and 4 drop the MODE option, mode 2 replaces it with ANAMORPHIC and is
    // the only one to ask for the aspect to be kept, and other modes touch neither option here.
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
    AVSM_TRY_AS(kSetDstWindowText, HwlOvl_SetDstWindow(graph->hVideooverlay, &dst, config.preserveAspectRatio));
    config.destinationRect = dst;
    config.userOptions = options;
    AVSM_TRY(HwlOvl_SetUserOptions(graph->hVideooverlay, options));
    if (mode == 2) avsm_apply_anamorphic_rules(instance);

    // A visible part that fails the test sets no new crop, and the overlay keeps the one it has.
    if (avsm_rect_within(&whole, &src)) {
      // Only a 1440 x 900 source gets its crop in sixteenths of a pixel. The unit passed to the
      // overlay must match the one crop_of used, so both hang on this flag.
      const bool sixteenths = W == 1440 && H == 900;
      const HWL_RECT crop = crop_of(W, H, src, dst, sixteenths);
      AVSM_TRY(
          HwlOvl_SetCropWindow(graph->hVideooverlay, sixteenths ? HWL_OVL_CROP_SRC_FIXED_PT : HWL_OVL_CROP_SRC, &crop));
    }
    // The crop is read back in whole pixels, even when it was set in sixteenths or not set at all,
    // because the comparison below needs it in the same unit as destinationRect.
    AVSM_TRY(HwlOvl_GetCropWindow(graph->hVideooverlay, HWL_OVL_CROP_SRC, &config.cropRect));
  }

  uint32_t options = 0;
  AVSM_TRY(HwlOvl_GetUserOptions(graph->hVideooverlay, &options));
  const bool pip = shown_in_pip(ctx);
  // The CROP option is needed only when the crop differs from the destination. A 1440 wide window
  // whose crop is left 16 and width 1408 turns it on; a fully visible source gives equal
  // rectangles and turns it off. An instance shown in the PIP window never gets it.
  if (std::memcmp(&config.destinationRect, &config.cropRect, sizeof(HWL_RECT)) != 0 && !pip) {
    options |= AVSM_OVL_OPTION_CROP;
  } else {
    options &= ~AVSM_OVL_OPTION_CROP;
  }
  // This is the mode after the board's calculation, if there was one. Mode 0 does not touch the
  // MODE option in the switch above, so for PIP it is removed here.
  if (mode == 0 && pip) options &= ~AVSM_OVL_OPTION_MODE;
  config.userOptions = options;
  AVSM_TRY(HwlOvl_SetUserOptions(graph->hVideooverlay, options));
  return AVSM_SUCCESS;
}

// The fit needs no signal: it uses the source rectangle recorded by an earlier
// avsm_apply_video_window or avsm_set_overlay_source, and shrinks the configured window by equal
// bars on two opposite sides.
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
  // A source wider than the display gets bars above and below. With 1920 x 1080 on a 4:3 display
  // in a 1024 x 768 window, d / c is 0.75, so m = 0.5 * 0.25 * 768 = 96 and the picture is 576
  // lines high, starting 96 lines down.
  if (d < c) {
    const uint32_t m = static_cast<uint32_t>(std::round(0.5 * (1.0 - d / c) * dst.height));
    dst.top = static_cast<uint16_t>(dst.top + m);
    dst.height = static_cast<uint16_t>(dst.height - 2 * m);
  } else {
    // A narrower source gets bars left and right; equal ratios also come here and give b = 0. With
    // 720 x 480 (1.5) on a 16:9 display in a 1920 x 1080 window, b = 0.5 * 0.15625 * 1920 = 150,
    // which leaves a width of 1620.
    const uint32_t b = static_cast<uint32_t>(std::round(0.5 * (1.0 - c / d) * dst.width));
    dst.left = static_cast<uint16_t>(dst.left + b);
    dst.width = static_cast<uint16_t>(dst.width - 2 * b);
  }

  uint32_t options = 0;
  AVSM_TRY(HwlOvl_GetUserOptions(graph->hVideooverlay, &options));
  options = (options & kFittedOptions) | AVSM_OVL_OPTION_ALWAYS;
  // The bars are already part of the rectangle, so the overlay is not asked to keep the aspect a
  // second time.
  config.preserveAspectRatio = 0;
  AVSM_TRY_AS(kSetDstWindowText, HwlOvl_SetDstWindow(graph->hVideooverlay, &dst, config.preserveAspectRatio));
  config.destinationRect = dst;
  config.userOptions = options;
  AVSM_TRY(HwlOvl_SetUserOptions(graph->hVideooverlay, options));

  // The whole source is passed as the visible part, so the crop comes out as the destination
  // again. It is stored as calculated, not read back as in avsm_apply_video_window.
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
  // The order of mute and background differs by window and has to be kept case by case. On
  // unblanking, the mute is lifted last, so the picture does not return before the other steps are
  // done.
  switch (window) {
    case AVSM_VIDEOOUTPUT_PRIMARY:
      if (blank) {
        // The picture is muted before the background turns black; unblanking goes the other way
        // round.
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
        // Unblanking PIP leaves the background alone; only the mute is lifted.
        mute(w, FALSE);
      }
      break;
    default:
      if (blank) {
        // VBI pass-through stops before the picture is blanked, so no more VBI data goes through
        // from the source while the window is black.
        AVSM_TRY(HwlDisp_SetVbiPassthru(w->hVideodisplay, FALSE, vbiFormat));
        // With dual window mode on, the background is painted first and through the Ex call;
        // otherwise the mute comes first.
        if (gpAVSM->dualWindowMode != 0) {
          background_ex(w);
          mute(w, TRUE);
        } else {
          mute(w, TRUE);
          background(w);
        }
      } else {
        // The queue is emptied before pass-through starts again, otherwise VBI data left from
        // before the blanking would go out with the new picture.
        AVSM_TRY(HwlDisp_FlushVbiQueue(w->hVideodisplay, HWL_DISP_VBI_ALL));
        AVSM_TRY(HwlDisp_SetVbiPassthru(w->hVideodisplay, TRUE, vbiFormat));
        background_ex(w);
        mute(w, FALSE);
      }
      break;
  }
}

void blank_digital(uint32_t window, const AVSM_VIDEO_OUTPUT_GRAPH* w, bool blank) {
  // A digital graph has no VBI steps here. On unblanking, only the main window's background is set
  // again, and in every window the mute is lifted last.
  if (!blank) {
    if (window == AVSM_VIDEOOUTPUT_PRIMARY) background_ex(w);
    mute(w, FALSE);
    return;
  }
  // Only the main window outside dual window mode is muted first. The others turn the background
  // black first and mute afterwards.
  if (window == AVSM_VIDEOOUTPUT_PRIMARY && gpAVSM->dualWindowMode == 0) {
    mute(w, TRUE);
    background(w);
  } else {
    background_ex(w);
    mute(w, TRUE);
  }
}

}  // namespace

// Bit n of the mask stands for window n, so 5 means windows 0 and 2. A window that the instance
// does not drive has a null display and is skipped, whatever the mask says.
int32_t avsm_blank_windows(uint32_t instance, uint32_t mask, uint32_t blank) {
  AVSM_INSTANCE_CONTEXT* ctx = context_of(instance);
  if (!ctx) return AVSM_SUCCESS;
  // displays_of would read an instance without a graph as a digital one, so both types are tested
  // by name first.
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
  // The pause comes once after all windows, not once for each, and also when the mask matched
  // none. Callers that hold a lock hold it for these 10 ms too.
  VyrCore_Sleep(kBlankSleepMs);
  return AVSM_SUCCESS;
}

int32_t avsm_blank_for_format_change(uint32_t instance, uint32_t on) {
  AVSM_INSTANCE_CONTEXT* ctx = context_of(instance);
  if (!ctx || ctx->SourcePath >= AVSM_PATHS) return AVSM_SUCCESS;
  // The mark belongs to the source path, not to the instance. SourcePath is used as an index here,
  // which is why it was checked against AVSM_PATHS above.
  uint32_t& flags = gpAVSM->pathState[ctx->SourcePath].flags;
  const bool pip = shown_in_pip(ctx);
  if (on) {
    flags |= AVSM_PATH_FORMAT_BLANK;
    // 6 is PIP and VCR, 5 is the main window and VCR. The mark is a single bit, so several calls
    // with on set are ended by one call with it clear.
    return avsm_blank_windows(instance, pip ? 6 : 5, 1);
  }
  // The separate result tells the caller that no format blanking was pending. Without this test a
  // stray call could bring back windows that were blanked for another reason.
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
  // With every window blanked by the user the mask is 0, and the call returns without touching the
  // hardware and without the pause. If only the main window is blanked by the user, the mask is 4
  // and the VCR output alone comes back.
  return mask ? avsm_blank_windows(instance, mask, 0) : AVSM_SUCCESS;
}

// ---- Analogue protection of the VCR output ------------------------------------------------------------

namespace {

// The encoder's parameter blocks by level: the first three leave the
// protection pulses off, the fourth switches them on.
constexpr uint8_t kProtectionBlocks[4][AVSM_PROTECTION_BLOCK_BYTES] = {
    {}, {}, {}, {1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}};

}  // namespace

// Any level from 3 up uses the last block, which keeps the index inside the table. The pointer
// leads to static data that the caller must not free.
const uint8_t* avsm_protection_block(uint32_t level) { return kProtectionBlocks[level < 3 ? level : 3]; }

int32_t avsm_set_analog_protection(HWL_HANDLE display, uint32_t level) {
  AVSM_TRY(HwlDisp_SetMacrovisionCps(display, avsm_protection_block(level)));
  // Levels 0, 1 and 2 share the same block contents and differ only in this control value. Level 2
  // and those above share the control value and differ in the block.
  const uint32_t control = level == 0 ? 0 : level == 1 ? 54 : 62;
  AVSM_TRY(HwlDisp_SetMacrovisionCpc(display, control));
  return AVSM_SUCCESS;
}

// ---- Scaling, pictures and the output entries ----------------------------------------------------------

uint32_t g_avsmMfdEnable = 0;

namespace {

constexpr uint32_t kPictureOptions = 0xDE7DFFFF;  // 0x20000000, 0x01000000, 0x00800000 and 0x00020000 off
constexpr uint32_t kPictureSourceFollowsMode = 2;
constexpr uint32_t kPipFormatYvyu422 = 12;
constexpr uint16_t kPipSourceWidth = 720;
constexpr uint16_t kPipSourceHeight = 480;
constexpr uint32_t kPipLineBufferSleepMs = 100;
constexpr uint32_t kMuteSleepMs = 20;
constexpr uint32_t kMfdMode = 2;
constexpr uint32_t kMfdFeatures = 1;
constexpr uint32_t kSpdifMask = AVSM_STOP_SPDIF;
constexpr uint32_t kSpdifCompressedMode = 2;

// A result that is not null also proves that gpAVSM is set. The entry points rely on this when
// they take gpAVSM->mutex right after their handle check.
AVSM_INSTANCE_CONTEXT* handle_context(uint32_t handle) {
  if (!avsm_is_module_handle(handle) || !gpAVSM) return nullptr;
  return context_of(avsm_instance_of(handle));
}

AVSM_VIDEO_OUTPUT_GRAPH* displays_slot(AVSM_INSTANCE_CONTEXT* ctx, uint32_t slot) {
  return ctx->graphType == AVSM_GRAPH_ANALOG ? ctx->graph.analog.videoDisplay[slot]
                                             : ctx->graph.digital.videoDisplay[slot];
}

// Halves round away from zero, so 2.5 becomes 3. The value passes through int32 because converting
// a negative double straight to uint16 is undefined.
uint16_t round_away(double v) { return static_cast<uint16_t>(static_cast<int32_t>(std::round(v)) & 0xFFFF); }

// The scaling rule on a destination and a display ratio.
void scale_into(uint16_t width, uint16_t height, HWL_RECT destination, float display, uint32_t mode, HWL_RECT* crop,
                HWL_RECT* out) {
  // A source without a size has no ratio; the destination is then passed on unchanged and the
  // division by zero is avoided.
  if (width != 0 && height != 0) {
    const float ratio = static_cast<float>(width) / static_cast<float>(height);
    float h = 0.0f, v = 0.0f;
    // v is the share of the height and h the share of the width that stays empty. At most one of
    // them is above zero, so a fit puts bars on one pair of sides only.
    if (display < ratio) {
      v = 1.0f - display / ratio;
    } else {
      h = 1.0f - ratio / display;
    }
    // A native-size picture that exceeds the window in either direction is fitted instead. This
    // also keeps the subtractions in the native branch from going below zero.
    const bool larger = width > destination.width || height > destination.height;
    if (mode == AVSM_SCALING_FIT || (mode == AVSM_SCALING_NATIVE && larger)) {
      // Half of the empty share goes to each side. For 1440 x 1080 on a 16:9 display in a 1920 x
      // 1080 window, h = 0.25 and hb = 0.5 * 0.25 * 1920 = 240, so the picture starts at 240 and
      // is 1440 wide. Modes other than fit and native leave the window full.
      const uint16_t hb = round_away(0.5 * static_cast<double>(h) * destination.width);
      const uint16_t vb = round_away(0.5 * static_cast<double>(v) * destination.height);
      destination.top = static_cast<uint16_t>(destination.top + vb);
      destination.left = static_cast<uint16_t>(destination.left + hb);
      destination.height = static_cast<uint16_t>(destination.height - 2 * vb);
      destination.width = static_cast<uint16_t>(destination.width - 2 * hb);
    } else if (mode == AVSM_SCALING_NATIVE) {
      destination.top = static_cast<uint16_t>((destination.height - height) / 2);
      destination.left = static_cast<uint16_t>((destination.width - width) / 2);
      destination.height = height;
      destination.width = width;
    }
  }
  // Both results are optional. The source size times the scale gives the destination size again,
  // so the crop covers the whole picture; for a source without a size the crop's height or width
  // is 0.
  if (crop) {
    // A source without a size maps onto nothing.
    const float vs = height ? static_cast<float>(destination.height) / static_cast<float>(height) : 0.0f;
    const float hs = width ? static_cast<float>(destination.width) / static_cast<float>(width) : 0.0f;
    crop->top = trunc16(static_cast<float>(destination.top) + 0.0f * vs);
    crop->left = trunc16(static_cast<float>(destination.left) + 0.0f * hs);
    crop->height = round16(static_cast<float>(height) * vs);
    crop->width = round16(static_cast<float>(width) * hs);
  }
  if (out) *out = destination;
}

float display_ratio(AVSM_VIDEO_OUTPUT_GRAPH* graph) {
  uint32_t disp_aspectratio = 0;
  AVSM_TRY_AS("HwlDisp_GetAspectRatio (graph->hVideodisplay, &disp_aspectratio)",
              HwlDisp_GetAspectRatio(graph->hVideodisplay, &disp_aspectratio));
  // Every value but the 16:9 one counts as 4:3, including the 0 that stays when the call fills
  // nothing in.
  return disp_aspectratio == kDisplayAspect16x9 ? 16.0f / 9.0f : 4.0f / 3.0f;
}

// PIP wins when both window bits are set, unlike in configure_video, where the main window's bit
// is tested first.
uint32_t window_of_flags(uint32_t flags) { return (flags & 2) ? AVSM_VIDEOOUTPUT_PIP : AVSM_VIDEOOUTPUT_PRIMARY; }

}  // namespace

int32_t avsm_compute_video_scaling(uint16_t width, uint16_t height, uint32_t window, uint32_t mode, HWL_RECT* crop,
                                   HWL_RECT* destination) {
  // On this early return the caller's rectangles are not written although the result is success,
  // so they should hold usable values beforehand.
  if (!gpAVSM || window >= AVSM_VIDEOOUTPUTS) return AVSM_SUCCESS;
  AVSM_VIDEO_OUTPUT_GRAPH* graph = &gpAVSM->videoOutput[window].graph;
  const float display = display_ratio(graph);
  // AVSM_SCALING_WINDOW stands for the window's own configured mode and is replaced before the
  // rule is applied; scale_into itself does not know it.
  if (mode == AVSM_SCALING_WINDOW) mode = graph->config.scalingMode;
  scale_into(width, height, graph->config.videoSizePosition, display, mode, crop, destination);
  return AVSM_SUCCESS;
}

int32_t avsm_compute_video_scaling(uint32_t source_size, uint32_t destination_size, HWL_RECT* source_window,
                                   HWL_RECT* destination_window) {
  // Sizes are packed with the width in the low half and the height in the high half: 0x02D00500 is
  // 1280 x 720.
  const uint16_t width = static_cast<uint16_t>(source_size & 0xFFFF);
  const uint16_t height = static_cast<uint16_t>(source_size >> 16);
  const HWL_RECT whole{0, 0, static_cast<uint16_t>(destination_size >> 16),
                       static_cast<uint16_t>(destination_size & 0xFFFF)};
  // The sum works before gpAVSM is set up as well, and then assumes a 16:9 display. This overload
  // always fits, whatever mode the main window has.
  const float display = gpAVSM ? display_ratio(&gpAVSM->videoOutput[AVSM_VIDEOOUTPUT_PRIMARY].graph) : 16.0f / 9.0f;
  if (source_window) *source_window = HWL_RECT{0, 0, height, width};
  scale_into(width, height, whole, display, AVSM_SCALING_FIT, nullptr, destination_window);
  return AVSM_SUCCESS;
}

int32_t avsm_set_overlay_source(uint32_t, uint32_t, uint32_t flags, const void* source, uint32_t source_position,
                                uint32_t source_size, uint32_t destination_position, uint32_t destination_size) {
  if (!gpAVSM || !source) return AVSM_SUCCESS;
  const auto* pConfig = static_cast<const AvsmPictureConfig*>(source);
  AVSM_VIDEO_OUTPUT_GRAPH* graph = &gpAVSM->videoOutput[window_of_flags(flags)].graph;
  const uint32_t cropWords[2] = {source_position, source_size};
  const uint32_t dstWords[2] = {destination_position, destination_size};
  HWL_RECT cropRect{}, dstRect{};
  // The two words are copied as raw bytes, so their halves land in the order of the rectangle's
  // fields. On a little-endian processor the low half of a size word is therefore the height,
  // unlike the packed sizes in avsm_compute_video_scaling.
  std::memcpy(&cropRect, cropWords, sizeof cropRect);
  std::memcpy(&dstRect, dstWords, sizeof dstRect);

  // The overlay reads the picture in video memory: one that lies outside it is not shown.
  const uintptr_t base = reinterpret_cast<uintptr_t>(VyrCore_GetAperVirtBaseAddr(kChip, kVideoMemoryAperture));
  const uintptr_t address = reinterpret_cast<uintptr_t>(pConfig->address);
  const uint32_t size = VyrCore_GetAperSize(kChip, kVideoMemoryAperture);
  // The address is compared with the base before subtracting, so the difference cannot wrap and
  // fits the 32-bit offset below. A picture that starts elsewhere leaves the overlay and the
  // window's configuration as they were, and the call still reports success.
  if (!base || address < base || address - base >= size) return AVSM_SUCCESS;
  const uint32_t offset = static_cast<uint32_t>(address - base);
  uint32_t Alignment = 0, Pitch = 0;
  AVSM_TRY_AS("HwlOvl_SetSrcFormat (graph->hVideooverlay, pConfig->DataFormat, &Alignment)",
              HwlOvl_SetSrcFormat(graph->hVideooverlay, pConfig->DataFormat, &Alignment));
  AVSM_TRY_AS("HwlOvl_SetSrcWindowSize (graph->hVideooverlay, pConfig->ImageWidth, pConfig->ImageHeight, &Pitch)",
              HwlOvl_SetSrcWindowSize(graph->hVideooverlay, pConfig->ImageWidth, pConfig->ImageHeight, &Pitch));
  AVSM_TRY_AS("HwlOvl_SetSrcOffset (graph->hVideooverlay, offset, TRUE)",
              HwlOvl_SetSrcOffset(graph->hVideooverlay, offset, TRUE));
  // The selector and the source size are kept for AVSM_Configure: its image scaling code fits the
  // picture again later only when the selector is 2, and takes the size from sourceRect.
  graph->pictureSourceKind = pConfig->scalingSelector;
  graph->config.sourceRect = HWL_RECT{0, 0, pConfig->ImageHeight, pConfig->ImageWidth};
  uint32_t userOptions = 0;
  AVSM_TRY_AS("HwlOvl_GetUserOptions (graph->hVideooverlay, &userOptions)",
              HwlOvl_GetUserOptions(graph->hVideooverlay, &userOptions));
  userOptions = (userOptions & kPictureOptions) | AVSM_OVL_OPTION_ALWAYS;
  graph->config.userOptions = userOptions;
  // The caller supplies finished destination and crop rectangles, so the overlay gets them without
  // an aspect correction of its own.
  graph->config.preserveAspectRatio = 0;
  AVSM_TRY_AS("HwlOvl_SetUserOptions (graph->hVideooverlay, userOptions)",
              HwlOvl_SetUserOptions(graph->hVideooverlay, userOptions));
  AVSM_TRY_AS("HwlOvl_SetDstWindow (graph->hVideooverlay, &dstRect, FALSE)",
              HwlOvl_SetDstWindow(graph->hVideooverlay, &dstRect, FALSE));
  HwlOvl_SetCropWindow(graph->hVideooverlay, HWL_OVL_CROP_SRC, &cropRect);
  return AVSM_SUCCESS;
}

int32_t avsm_set_primary_mfd(uint32_t, uint32_t enable) {
  if (!gpAVSM) return AVSM_SUCCESS;
  // The setting is recorded before the line buffer is checked, so it is kept even when the main
  // window has none open yet.
  g_avsmMfdEnable = enable;
  AVSM_VIDEO_OUTPUT_GRAPH* graph = &gpAVSM->videoOutput[AVSM_VIDEOOUTPUT_PRIMARY].graph;
  if (!graph->hLb) return AVSM_SUCCESS;
  OvlLBBuffer& lb = graph->LbOptions;
  if (enable) {
    lb.mode1 = kMfdMode;
    lb.enable = 1;
    lb.features = kMfdFeatures;
  } else {
    // Switching off clears only the enable field. The mode and features stay in LbOptions, the
    // record that pip_off writes back to the main line buffer.
    lb.enable = 0;
  }
  AVSM_TRY(HwlOvl_LBSetBuffer(graph->hLb, &lb));
  return AVSM_SUCCESS;
}

int32_t AVSM_MutePicture(uint32_t, uint32_t select, int32_t mute) {
  if (!gpAVSM) return AVSM_SUCCESS;
  const uint32_t window = window_of_flags(select);
  const uint32_t blank = mute ? 1u : 0u;
  VyrCoreMutexGuard hold(gpAVSM->mutex);
  // The choice is stored as well as applied, because avsm_blank_for_format_change reads it to
  // leave a window blank that the user blanked. The guard is held through the pause below, so
  // other entries that take this mutex wait up to 20 ms longer.
  gpAVSM->pictureBlanked[window] = blank;
  AVSM_TRY_AS("HwlIc_PcMutePicture(gpAVSM->videoOutput[window].graph.hIC, blank)",
              HwlIc_PcMutePicture(gpAVSM->videoOutput[window].graph.hIC, blank));
  VyrCore_Sleep(kMuteSleepMs);
  return AVSM_SUCCESS;
}

int32_t AVSM_GetScalingMode(uint32_t handle, uint32_t* mode) {
  if (!handle_context(handle)) return AVSM_ERROR_BAD_HANDLE;
  VyrCoreMutexGuard hold(gpAVSM->mutex);
  // The handle is only checked; the mode is the main window's whichever instance asks. A null
  // pointer is accepted and nothing is written.
  if (mode) *mode = gpAVSM->videoOutput[AVSM_VIDEOOUTPUT_PRIMARY].graph.config.scalingMode;
  return AVSM_SUCCESS;
}

namespace {

// A window's new scaling mode applied to what it shows.
void apply_scaling(AVSM_INSTANCE_CONTEXT* ctx, uint32_t window, uint32_t mode) {
  AVSM_VIDEO_OUTPUT& output = gpAVSM->videoOutput[window];
  // The mode is recorded even when the window is not connected, so a later avsm_apply_video_window
  // on it finds the new value.
  output.graph.config.scalingMode = mode;
  if (!output.connected) return;
  avsm_apply_video_window(ctx->instance, &output.graph);
  // A digital graph reaches its display through its own pointer, so the mode is written there too.
  if (ctx->graphType == AVSM_GRAPH_DIGITAL && ctx->graph.digital.videoDisplay[window])
    ctx->graph.digital.videoDisplay[window]->config.scalingMode = mode;
}

void configure_video(AVSM_INSTANCE_CONTEXT* ctx, uint32_t code, uint32_t* values) {
  // The parameter is the second word of the array, so a caller that passes an array must give at
  // least two words. No array counts as 0.
  const uint32_t value = values ? values[1] : 0;
  AVSM_VIDEO_OUTPUT_GRAPH* primary = &gpAVSM->videoOutput[AVSM_VIDEOOUTPUT_PRIMARY].graph;
  // These two codes differ only in the lowest bit, which is the switch itself: the even one turns
  // detection off, the odd one on.
  if ((code & ~1u) == AVSM_VIDEOOUTPUT_PRIMARY_MFD) {
    avsm_set_primary_mfd(ctx->handle, code & 1u);
    return;
  }
  switch (code) {
    case AVSM_VIDEOOUTPUT_PRIMARY_SCALING: {
      // The main window has priority when both bits are set and is also the choice when neither
      // is.
      const uint32_t window = (ctx->windowFlags & 1)   ? AVSM_VIDEOOUTPUT_PRIMARY
                              : (ctx->windowFlags & 2) ? AVSM_VIDEOOUTPUT_PIP
                                                       : AVSM_VIDEOOUTPUT_PRIMARY;
      apply_scaling(ctx, window, value);
      break;
    }
    case AVSM_VIDEOOUTPUT_VCR_SCALING: {
      // The VCR output accepts only mode 0. Any other request is overwritten in the caller's array
      // too, so the caller can see what was applied.
      if (values) values[1] = 0;
      AVSM_VIDEO_OUTPUT& vcr = gpAVSM->videoOutput[AVSM_VIDEOOUTPUT_VCR];
      vcr.graph.config.scalingMode = 0;
      if (vcr.connected && vcr.graph.displayConnected) apply_scaling(ctx, AVSM_VIDEOOUTPUT_VCR, 0);
      break;
    }
    case AVSM_VIDEOOUTPUT_PRIMARY_CROP: {
      AVSM_VIDEO_OUTPUT_GRAPH* displayGraph = primary;
      // No new crop comes from the caller: the rectangle stored by the last window calculation is
      // sent to the overlay again.
      const HWL_RECT cropRect = displayGraph->config.cropRect;
      AVSM_TRY_AS("HwlOvl_SetCropWindow(displayGraph->hVideooverlay,HWL_OVL_CROP_SRC,&cropRect)",
                  HwlOvl_SetCropWindow(displayGraph->hVideooverlay, HWL_OVL_CROP_SRC, &cropRect));
      break;
    }
    case AVSM_VIDEOOUTPUT_PRIMARY_SET_SCALING_PARAM:
      if (value == 2) avsm_apply_anamorphic_rules(ctx->instance);
      break;
    case AVSM_VIDEOOUTPUT_PRIMARY_IMAGESCALING: {
      primary->config.scalingMode = value;
      // The new mode is recorded in any case, but the picture is fitted again only if its source
      // was set with selector 2.
      if (primary->pictureSourceKind != kPictureSourceFollowsMode) break;
      const HWL_RECT source = primary->config.sourceRect;
      HWL_RECT crop{}, dst{};
      // AVSM_SCALING_WINDOW makes the calculation read scalingMode from the configuration, so the
      // new value has to be stored before this call.
      avsm_compute_video_scaling(source.width, source.height, AVSM_VIDEOOUTPUT_PRIMARY, AVSM_SCALING_WINDOW, &crop,
                                 &dst);
      AVSM_TRY(HwlOvl_SetDstWindow(primary->hVideooverlay, &dst, primary->config.preserveAspectRatio));
      AVSM_TRY(HwlOvl_SetCropWindow(primary->hVideooverlay, HWL_OVL_CROP_SRC, &crop));
      break;
    }
    default: break;
  }
}

bool running(const AVSM_INSTANCE_CONTEXT* ctx) {
  // A stream that runs with audio only counts as running too, so switch_spdif stops and restarts
  // it like a full one.
  return ctx->streamState == AVSM_STREAM_RUNNING || ctx->streamState == AVSM_STREAM_RUNNING_AUDIO_ONLY;
}

// The S/PDIF mode is the same on instances 0, 1 and 3; instance 2 keeps its own.
void record_spdif_mode(uint32_t mode) {
  for (const uint32_t i : {0u, 1u, 3u}) gpAVSM->instanceContext[i].spdifMode = mode;
}

bool compressed_hdmi(const AVSM_INSTANCE_CONTEXT* ctx) {
  return ctx->InputConfig.InputKind == BCM_INPUT_KIND_HDMI && ctx->AudioSignalInfo.HdmiAudioFlag == 1;
}

// The S/PDIF output switched between compressed pass-through (mode 2) and
// PCM (0). Without the TV sound's S/PDIF copies only the mode is recorded.
void switch_spdif(AVSM_INSTANCE_CONTEXT* ctx, uint32_t to) {
  // There are only two modes, so the one to leave is the opposite of the one asked for. An
  // instance already in the new mode returns below without interrupting its sound.
  const uint32_t from = to == kSpdifCompressedMode ? 0 : kSpdifCompressedMode;
  if (ctx->spdifEnabled != 1) {
    record_spdif_mode(to);
    return;
  }
  if (ctx->spdifMode != from) return;
  const bool digital = ctx->graphType == AVSM_GRAPH_DIGITAL;
  AVSM_SPDIF_OUTPUT_GRAPH* playback = digital ? ctx->graph.digital.spdifPlayback : ctx->graph.analog.spdifPlayback;
  const bool hdmi = !digital && compressed_hdmi(ctx);
  // An analogue graph whose input is not compressed HDMI has nothing to pass through, so a switch
  // to compressed is only recorded. A switch to PCM goes on, though, and renews the channel status
  // without wiring anything.
  if (!playback || (!digital && !hdmi && to == kSpdifCompressedMode)) {
    record_spdif_mode(to);
    return;
  }
  // The state is read before the stop, which may change it. A stream that was not running is
  // rewired but not started.
  const bool was_running = running(ctx);
  if (was_running) digital ? avsm_stop_digital(ctx, kSpdifMask) : avsm_stop_analog(ctx, kSpdifMask);
  // The old wiring is undone with the old mode and the new one made with the new mode. The channel
  // status is set in between, so the output does not run in one mode while announcing the other.
  if (digital) {
    avsm_disconnect_digital_spdif(&ctx->graph.digital, from);
  } else if (hdmi) {
    avsm_disconnect_hdmi_spdif(&ctx->graph.analog, from);
  }
  record_spdif_mode(to);
  avsm_set_spdif_channel_status(playback, to, ctx->graphType);
  if (digital) {
    avsm_connect_digital_spdif(&ctx->graph.digital, to);
  } else if (hdmi) {
    avsm_connect_hdmi_spdif(&ctx->graph.analog, to);
  }
  if (was_running) digital ? avsm_start_digital(ctx) : avsm_start_analog(ctx);
}

void configure_audio(AVSM_INSTANCE_CONTEXT* ctx, uint32_t code) {
  switch (code) {
    case AVSM_AUDIOOUTPUT_SPDIF_COMPRESSED: switch_spdif(ctx, kSpdifCompressedMode); break;
    case AVSM_AUDIOOUTPUT_SPDIF_PCM: switch_spdif(ctx, 0); break;
    // These two codes choose device setting 0 or 1 and work on a digital graph only; on an
    // analogue one they do nothing and still report success.
    case AVSM_AUDIOOUTPUT_SPDIF_COMPRESSED + 2:
    case AVSM_AUDIOOUTPUT_SPDIF_COMPRESSED + 3: {
      AVSM_SPDIF_OUTPUT_GRAPH* playback =
          ctx->graphType == AVSM_GRAPH_DIGITAL ? ctx->graph.digital.spdifPlayback : nullptr;
      if (!playback) break;
      playback->config.deviceConfig = code == AVSM_AUDIOOUTPUT_SPDIF_COMPRESSED + 2 ? 0u : 1u;
      AVSM_TRY_AS(
          "HwlSPDIF_SetConfig(gpAVSM->instanceContext[instance].graph.digital.spdifPlayback->hSpdif, "
          "&(gpAVSM->instanceContext[instance].graph.digital.spdifPlayback->config.deviceConfig))",
          HwlSPDIF_SetConfig(playback->hSpdif, &playback->config.deviceConfig));
      break;
    }
    default: break;
  }
}

}  // namespace

int32_t AVSM_Configure(uint32_t handle, uint32_t what, uint32_t code, uint32_t* values) {
  AVSM_INSTANCE_CONTEXT* ctx = handle_context(handle);
  if (!ctx) return AVSM_ERROR_BAD_HANDLE;
  // The helpers in this file take no lock of their own and count on the entry point holding it, so
  // a new caller of configure_video or configure_audio has to lock first. Unknown kinds and codes
  // are ignored with success.
  VyrCoreMutexGuard hold(gpAVSM->mutex);
  if (what == AVSM_VIDEOOUTPUT_CONFIGURE) {
    configure_video(ctx, code, values);
  } else if (what == AVSM_AUDIOOUTPUT_CONFIGURE) {
    configure_audio(ctx, code);
  }
  return AVSM_SUCCESS;
}

namespace {

void pip_on() {
  AVSM_VIDEO_OUTPUT_GRAPH* primary = &gpAVSM->videoOutput[AVSM_VIDEOOUTPUT_PRIMARY].graph;
  AVSM_VIDEO_OUTPUT_GRAPH* pip = &gpAVSM->videoOutput[AVSM_VIDEOOUTPUT_PIP].graph;
  // The main window's line buffer settings are read before it is turned off, because pip_off
  // writes them back from LbOptions.
  AVSM_TRY(HwlOvl_LBGetBuffer(primary->hLb, &primary->LbOptions));
  primary->lbSuspended = 1;
  BCM_SetLoopbackState(1);
  // State 2 means that the overlays are already separated, and pip_off leaves 3. A repeated
  // switch-on therefore skips turning the line buffer off and unbinding.
  if (gpAVSM->pipOutputState == 0 || gpAVSM->pipOutputState == 3) {
    // A copy is turned off, so the saved settings in LbOptions stay intact.
    OvlLBBuffer off = primary->LbOptions;
    off.enable = 0;
    off.features = 0;
    AVSM_TRY(HwlOvl_LBSetBuffer(primary->hLb, &off));
    // The line buffer gets 100 ms to stop before the overlay is unbound from it.
    VyrCore_Sleep(kPipLineBufferSleepMs);
    AVSM_TRY(HwlOvl_Bind(primary->hVideooverlay, nullptr));
    gpAVSM->pipOutputState = 2;
  }
  AVSM_TRY(HwlOvl_SetOverlayMode(pip->hVideooverlay, HWL_OVL_MODE_NEW));
  // A second switch-on keeps the line buffer the first opened.
  if (!pip->hLb) avsm_open_output_line_buffer(pip, gpAVSM->globalContext.chipHandle);
  avsm_connect_video_display(pip);
  pip->config.preserveAspectRatio = 0;
  AVSM_TRY(HwlOvl_SetDstWindow(pip->hVideooverlay, &pip->config.videoSizePosition, pip->config.preserveAspectRatio));
  // PIP uses its configured window as it stands, without an aspect fit, and records it as the
  // destination so that later comparisons with the crop see what the overlay was given.
  pip->config.destinationRect = pip->config.videoSizePosition;
  uint32_t options = 0;
  AVSM_TRY(HwlOvl_GetUserOptions(pip->hVideooverlay, &options));
  options = (options & kClearedOptions) | AVSM_OVL_OPTION_ALWAYS;
  pip->config.userOptions = options;
  AVSM_TRY(HwlOvl_SetUserOptions(pip->hVideooverlay, options));
  // PIP is named before the main overlay here, and pip_off names them the other way round. Null
  // ends the list.
  AVSM_TRY(HwlOvl_SetZOrder(pip->hVideooverlay, primary->hVideooverlay, nullptr));
  uint32_t alignment = 0, pitch = 0;
  AVSM_TRY(HwlOvl_SetSrcFormat(pip->hVideooverlay, kPipFormatYvyu422, &alignment));
  AVSM_TRY(HwlOvl_SetSrcWindowSize(pip->hVideooverlay, kPipSourceWidth, kPipSourceHeight, &pitch));
  // Without a video memory record the overlay starts at offset 0.
  const uint32_t offset = gpAVSM->videoMemoryInfo ? gpAVSM->videoMemoryInfo->vdcFrameBufferOffset0 : 0;
  AVSM_TRY(HwlOvl_SetSrcOffset(pip->hVideooverlay, offset, FALSE));
  AVSM_TRY(HwlOvl_Enable(pip->hVideooverlay, TRUE));
  // The overlay is enabled but muted, so PIP shows no picture until the mute is lifted elsewhere.
  // pictureBlanked is not changed, so this mute does not count as the user's choice.
  AVSM_TRY(HwlIc_PcMutePicture(pip->hIC, TRUE));
  VyrCore_Sleep(kMuteSleepMs);
}

void pip_off() {
  AVSM_VIDEO_OUTPUT_GRAPH* primary = &gpAVSM->videoOutput[AVSM_VIDEOOUTPUT_PRIMARY].graph;
  AVSM_VIDEO_OUTPUT_GRAPH* pip = &gpAVSM->videoOutput[AVSM_VIDEOOUTPUT_PIP].graph;
  OvlLBBuffer off = primary->LbOptions;
  off.enable = 0;
  off.features = 0;
  // The PIP line buffer is turned off before the display is disconnected and closed only
  // afterwards. The handle is tested because PIP can be switched off without having been on.
  if (pip->hLb) AVSM_TRY(HwlOvl_LBSetBuffer(pip->hLb, &off));
  avsm_disconnect_video_display(pip);
  if (pip->hLb) {
    AVSM_TRY(HwlOvl_LBClose(pip->hLb));
    // A closed line buffer is not wired again.
    pip->hLb = nullptr;
  }
  // This undoes the unbinding in pip_on and comes before the main line buffer gets its saved
  // settings back.
  AVSM_TRY(HwlOvl_Bind(primary->hVideooverlay, pip->hVideooverlay));
  primary->lbSuspended = 0;
  BCM_SetLoopbackState(0);
  AVSM_TRY(HwlOvl_LBSetBuffer(primary->hLb, &primary->LbOptions));
  gpAVSM->pipOutputState = 3;
  // A main window with no instance connected has no path to apply.
  const AVSM_VIDEO_OUTPUT& main = gpAVSM->videoOutput[AVSM_VIDEOOUTPUT_PRIMARY];
  const int32_t shown = main.connectedInstance;
  if (main.connected && shown >= 0 && static_cast<uint32_t>(shown) < AVSM_INSTANCES)
    BCM_ApplyPathProperties(gpAVSM->instanceContext[shown].SourcePath);
  uint32_t options = 0;
  AVSM_TRY(HwlOvl_GetUserOptions(pip->hVideooverlay, &options));
  // pip_on sets the ALWAYS option, so it is taken away again here.
  options &= ~AVSM_OVL_OPTION_ALWAYS;
  pip->config.userOptions = options;
  AVSM_TRY(HwlOvl_SetUserOptions(pip->hVideooverlay, options));
  AVSM_TRY(HwlOvl_SetZOrder(primary->hVideooverlay, pip->hVideooverlay, nullptr));
}

}  // namespace

int32_t AVSM_SetVideoOutput(uint32_t handle, uint32_t output, int32_t on) {
  if (!handle_context(handle)) return AVSM_ERROR_BAD_HANDLE;
  // Only the PIP output can be switched here; a request for another one succeeds without doing
  // anything.
  if (output != AVSM_VIDEOOUTPUT_PIP) return AVSM_SUCCESS;
  VyrCoreMutexGuard hold(gpAVSM->mutex);
  on ? pip_on() : pip_off();
  return AVSM_SUCCESS;
}

namespace {

// The handle belongs to the capture unit for an analogue graph and to the digital decoder
// otherwise. A caller must choose HwlVc or HwlVdc calls by the same graph type.
HWL_HANDLE decoder_of(AVSM_INSTANCE_CONTEXT* ctx) {
  if (ctx->graphType == AVSM_GRAPH_ANALOG) {
    return ctx->graph.analog.videoDecode ? ctx->graph.analog.videoDecode->hVcConnected : nullptr;
  }
  return ctx->graph.digital.videoDecode ? ctx->graph.digital.videoDecode->hVdc : nullptr;
}

void set_slot(AVSM_INSTANCE_CONTEXT* ctx, uint32_t slot, AVSM_VIDEO_OUTPUT_GRAPH* copy) {
  if (ctx->graphType == AVSM_GRAPH_ANALOG) {
    ctx->graph.analog.videoDisplay[slot] = copy;
  } else {
    ctx->graph.digital.videoDisplay[slot] = copy;
  }
}

void reconfigure_source(AVSM_INSTANCE_CONTEXT* ctx) {
  if (ctx->graphType == AVSM_GRAPH_DIGITAL) {
    // A digital source is set up again from the size it last decoded, an analogue one from its
    // signal record.
    const AVSM_PICTURE_SIZE size{static_cast<uint16_t>(ctx->lastDecodedFormat[1]),
                                 static_cast<uint16_t>(ctx->lastDecodedFormat[2])};
    avsm_config_digital_video_buffers(ctx->handle, &size);
  } else {
    ConfigVideoCaptureProperties(ctx->handle, &ctx->VideoSignalInfo);
  }
}

}  // namespace

int32_t AVSM_SwapVideoScalers(uint32_t main_handle, uint32_t pip_handle) {
  AVSM_INSTANCE_CONTEXT* c1 = handle_context(main_handle);
  AVSM_INSTANCE_CONTEXT* c2 = handle_context(pip_handle);
  if (!c1 || !c2) return AVSM_ERROR_BAD_HANDLE;
  VyrCoreMutexGuard hold(gpAVSM->mutex);
  // The window each source is in comes from its flags and not from the order of the arguments, so
  // the caller may pass the two handles either way round.
  const uint32_t s1 = (c1->windowFlags & 1) ? AVSM_VIDEOOUTPUT_PRIMARY : AVSM_VIDEOOUTPUT_PIP;
  const uint32_t s2 = (c2->windowFlags & 1) ? AVSM_VIDEOOUTPUT_PRIMARY : AVSM_VIDEOOUTPUT_PIP;
  AVSM_VIDEO_OUTPUT_GRAPH* d1 = displays_slot(c1, s1);
  AVSM_VIDEO_OUTPUT_GRAPH* d2 = displays_slot(c2, s2);
  HWL_HANDLE hSource1 = decoder_of(c1);
  HWL_HANDLE hSource2 = decoder_of(c2);
  // Two sources that are not both shown, or that share a scaler, have nothing to exchange.
  if (c1 == c2 || s1 == s2 || !d1 || !d2 || !hSource1 || !hSource2) return AVSM_SUCCESS;
  // The overlay handles are taken before the display slots change hands, because the connects
  // below still need both.
  HWL_HANDLE hVideoScaler1 = d1->hVideooverlay;
  HWL_HANDLE hVideoScaler2 = d2->hVideooverlay;
  const bool analog1 = c1->graphType == AVSM_GRAPH_ANALOG;
  const bool analog2 = c2->graphType == AVSM_GRAPH_ANALOG;
  // Both sources are disconnected before either is connected again, otherwise one scaler would
  // have two sources for a moment.
  if (analog1) {
    AVSM_TRY_AS("HwlVc_Disconnect(hSource1,HWL_OVL,hVideoScaler1)", HwlVc_Disconnect(hSource1, HWL_OVL, hVideoScaler1));
  } else {
    AVSM_TRY_AS("HwlVdc_Disconnect(hSource1,HWL_OVL,hVideoScaler1)",
                HwlVdc_Disconnect(hSource1, HWL_OVL, hVideoScaler1));
  }
  if (analog2) {
    AVSM_TRY_AS("HwlVc_Disconnect(hSource2,HWL_OVL,hVideoScaler2)", HwlVc_Disconnect(hSource2, HWL_OVL, hVideoScaler2));
  } else {
    AVSM_TRY_AS("HwlVdc_Disconnect(hSource2,HWL_OVL,hVideoScaler2)",
                HwlVdc_Disconnect(hSource2, HWL_OVL, hVideoScaler2));
  }
  // Line buffer settings made for the previous source are not carried over to the new one.
  d1->LbOptions = OvlLBBuffer{};
  d2->LbOptions = OvlLBBuffer{};
  // A display stays in the slot of its own window and only its owner changes. With c1 in slot 0
  // and c2 in slot 1, c1 ends with slot 0 empty and d2 in slot 1, and c2 with d1 in slot 0 and
  // slot 1 empty.
  set_slot(c1, s1, nullptr);
  set_slot(c2, s2, nullptr);
  set_slot(c1, s2, d2);
  set_slot(c2, s1, d1);
  if (analog1) {
    AVSM_TRY_AS("HwlVc_Connect(hSource1,HWL_OVL,hVideoScaler2)", HwlVc_Connect(hSource1, HWL_OVL, hVideoScaler2));
  } else {
    AVSM_TRY_AS("HwlVdc_Connect(hSource1,HWL_OVL,hVideoScaler2)", HwlVdc_Connect(hSource1, HWL_OVL, hVideoScaler2));
  }
  if (analog2) {
    AVSM_TRY_AS("HwlVc_Connect(hSource2,HWL_OVL,hVideoScaler1)", HwlVc_Connect(hSource2, HWL_OVL, hVideoScaler1));
  } else {
    AVSM_TRY_AS("HwlVdc_Connect(hSource2,HWL_OVL,hVideoScaler1)", HwlVdc_Connect(hSource2, HWL_OVL, hVideoScaler1));
  }
  // The connected instance must follow the exchange, as pip_off uses it to find the path whose
  // properties it applies to the main window.
  gpAVSM->videoOutput[s1].connectedInstance = static_cast<int32_t>(c2->instance);
  gpAVSM->videoOutput[s2].connectedInstance = static_cast<int32_t>(c1->instance);
  // The flags are exchanged before the sources are set up again, so that step already finds each
  // source assigned to its new window.
  const uint32_t flags1 = c1->windowFlags;
  c1->windowFlags = c2->windowFlags;
  c2->windowFlags = flags1;
  // flags1 still holds the old flags of c1. If c1 was not in the main window it is now, so it goes
  // first; otherwise c2 does. Either way the source now in the main window is set up before the
  // other.
  if ((flags1 & 1) == 0) {
    reconfigure_source(c1);
    reconfigure_source(c2);
  } else {
    reconfigure_source(c2);
    reconfigure_source(c1);
  }
  return AVSM_SUCCESS;
}
