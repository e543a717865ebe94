// The stream manager's capture configuration and video memory: the two
// regions of its pool (region 1 serves the primary window and region 2 the
// PIP window; each is filled from the bottom and emptied all at once; a
// layout of the primary window may run on into region 2 while the PIP
// window is unused, but no block passes the end of the pool), a signal
// turned into the capture's port, clocks, colour conversion, scaler,
// rectangles and buffer layouts with the output's line buffer, the digital
// decoder's FIFO and frame stores, the signal checks, and the capture's
// field reports and the overlay's video-delay measurement switched on and
// off.
#include <cstdio>
#include <cstring>

#include "tvapp/BCM/bcm.h"
#include "tvapp/TMW/AVSM/avsm_context.h"
#include "tvapp/TMW/AVSM/avsm_entry.h"
#include "tvapp/TMW/AVSM/avsm_ops.h"
#include "tvapp/TMW/ace/tmw_console.h"
#include "tvapp/chiplib/avdc/hwl_avdc.h"
#include "tvapp/chiplib/capture/hwl_vc.h"
#include "tvapp/chiplib/core/vyrcore_regs.h"
#include "tvapp/chiplib/overlay/hwl_ovl.h"
#include "tvapp/chiplib/overlay/ovl_api.h"
#include "tvapp/chiplib/overlay/ovl_lb.h"
#include "tvapp/chiplib/transport/si/hwl_si.h"
#include "tvapp/chiplib/transport/vdc/hwl_vdc.h"

namespace {

constexpr const char* kAvsmSource = "KOVA/TMW/AVSM/AVSMConfig";

constexpr int kChip = 0;
constexpr int kVideoMemoryAperture = 1;
constexpr uint32_t kVcBoth = HWL_VC_VIDEO | HWL_VC_VBI;
// Line buffer blocks start on 4096-byte boundaries in either region, so up to 4095 bytes of
// padding can precede one.
constexpr uint32_t kLbAlignment = 4096;
constexpr uint32_t kVbiAlignment = 128;
constexpr uint32_t kFifoAlignment = 128;
constexpr uint32_t kPixelRateLimit = 66708480;  // above it a second window gets the reduced capture
constexpr uint32_t kSystemPropertyRgbRange = 16;

}  // namespace

// Shared by every instance and both windows. After an allocation, a reset or avsm_vmem_set_used,
// each next equals its base plus its used count; a new function that moves one must move the
// other. The bases change only in avsm_vmem_init.
AVSM_VMEM_REGIONS g_avsmRegions;

void avsm_vmem_init(uint32_t poolOffset) {
  AVSM_VMEM_REGIONS& r = g_avsmRegions;
  r.base1 = r.next1 = poolOffset;
  // Region 2 begins exactly where region 1 ends, so a primary layout that outgrows its region
  // continues straight into region 2.
  r.base2 = r.next2 = poolOffset + AVSM_REGION1_BYTES;
  // The region sizes stand in the used words until the first reset.
  r.used1 = AVSM_REGION1_BYTES;
  // Because this count is not zero, avsm_vmem_set_used refuses to move region 1 until region 2 has
  // been reset or its count set to 0.
  r.used2 = AVSM_REGION2_BYTES;
}

// Hands out the next aligned piece of a region by moving its top up; a single block can't be given
// back. Both outputs are optional. With base 0, next 1000, alignment 128 and size 256, the block
// starts at 1024, next becomes 1280 and used 1280.
int32_t avsm_vmem_alloc(uint32_t* offset, void** address, uint32_t size, uint32_t alignment, uint32_t region) {
  AVSM_VMEM_REGIONS& r = g_avsmRegions;
  if (region != 1 && region != 2) return AVSM_VMEM_BAD_REGION;
  uint32_t& next = region == 1 ? r.next1 : r.next2;
  const uint32_t base = region == 1 ? r.base1 : r.base2;
  uint32_t& used = region == 1 ? r.used1 : r.used2;
  // Counted in 64 bits so that a large size or a high offset can't wrap round and slip past the
  // limit test below.
  uint64_t at = next;
  // An alignment of 0 means none and must be tested first, as the remainder would divide by zero.
  if (alignment != 0 && at % alignment != 0) at += alignment - at % alignment;
  // The limit is the end of the whole pool for both regions, not the end of region 1. A refusal
  // returns before anything is changed: next, used and the caller's outputs keep their values.
  if (at + size > uint64_t{r.base1} + AVSM_POOL_BYTES) return AVSM_ERROR_NO_VIDEO_MEMORY;
  next = static_cast<uint32_t>(at);
  if (offset) *offset = next;
  if (address) {
    // The address is derived from the mapped aperture. Without a mapping the caller gets null, yet
    // the block is reserved and the call still succeeds.
    auto* aperture = static_cast<uint8_t*>(VyrCore_GetAperVirtBaseAddr(kChip, kVideoMemoryAperture));
    *address = aperture ? aperture + next : nullptr;
  }
  next += size;
  // Measured from the base to the new top, so alignment padding counts as used too.
  used = next - base;
  return AVSM_SUCCESS;
}

// Takes the top back to the base without touching the memory or telling the hardware. Offsets
// handed out before now overlap the next layout, so whoever uses them has to be given new buffers
// afterwards.
int32_t avsm_vmem_reset(uint32_t region) {
  AVSM_VMEM_REGIONS& r = g_avsmRegions;
  if (region == 1) {
    r.next1 = r.base1;
    r.used1 = 0;
  } else if (region == 2) {
    r.next2 = r.base2;
    r.used2 = 0;
  } else {
    return AVSM_VMEM_BAD_REGION;
  }
  return AVSM_SUCCESS;
}

uint32_t avsm_vmem_base() { return g_avsmRegions.base1; }

// For an unknown region the answer is the error code turned into an unsigned number, which must
// not be read as a byte count.
uint32_t avsm_vmem_used(uint32_t region) {
  if (region == 1) return g_avsmRegions.used1;
  if (region == 2) return g_avsmRegions.used2;
  return static_cast<uint32_t>(AVSM_VMEM_BAD_REGION);
}

// Puts the top of a region at a given number of bytes above its base, as if blocks of that total
// had been allocated; the next allocation starts from there.
int32_t avsm_vmem_set_used(uint32_t region, uint32_t bytes) {
  AVSM_VMEM_REGIONS& r = g_avsmRegions;
  if (region == 1) {
    // Region 1 may reach over region 2, so its top is moved this way only while region 2 holds
    // nothing.
    if (r.used2 != 0) return AVSM_VMEM_REGION2_IN_USE;
    r.used1 = bytes;
    r.next1 = r.base1 + bytes;
  } else if (region == 2) {
    r.used2 = bytes;
    r.next2 = r.base2 + bytes;
  } else {
    return AVSM_VMEM_BAD_REGION;
  }
  return AVSM_SUCCESS;
}

// ---- Capture configuration ------------------------------------------------------------------------

namespace {

// Null before the module exists or for an index out of range. capture_of accepts that null, which
// lets callers chain the two and test only the last result.
AVSM_INSTANCE_CONTEXT* context_of(uint32_t instance) {
  return gpAVSM && instance < AVSM_INSTANCES ? &gpAVSM->instanceContext[instance] : nullptr;
}

// The analogue video copy of an instance (null for a digital instance,
// whose graph has no such copy, or before its video sink is connected).
AVSM_ANALOG_VIDEO_DECODE* capture_of(AVSM_INSTANCE_CONTEXT* ctx) {
  if (!ctx || ctx->graphType != AVSM_GRAPH_ANALOG) return nullptr;
  return ctx->graph.analog.videoDecode;
}

// Both graph types keep an array indexed by output, with a null entry where the instance is not
// shown. The context must not be null.
AVSM_VIDEO_OUTPUT_GRAPH* const* displays_of(AVSM_INSTANCE_CONTEXT* ctx) {
  return ctx->graphType == AVSM_GRAPH_ANALOG ? ctx->graph.analog.videoDisplay : ctx->graph.digital.videoDisplay;
}

// Reads gpAVSM unchecked, so it may be called only once the module exists.
bool dual_window() { return gpAVSM->videoOutput[AVSM_VIDEOOUTPUT_PIP].connected != 0; }

bool shown_in_pip(AVSM_INSTANCE_CONTEXT* ctx) { return displays_of(ctx)[AVSM_VIDEOOUTPUT_PIP] != nullptr; }

// The low three bits serve both as window number and as pool region: 1 is the primary window, 2
// the PIP window. With any other value the pool refuses the blocks and the layout stops there.
uint32_t window_of(const AVSM_INSTANCE_CONTEXT* ctx) { return ctx->windowFlags & 7; }

// Any window number other than 1 leads to the PIP output.
AVSM_VIDEO_OUTPUT_GRAPH* output_of_window(uint32_t window) {
  return &gpAVSM->videoOutput[window == 1 ? AVSM_VIDEOOUTPUT_PRIMARY : AVSM_VIDEOOUTPUT_PIP].graph;
}

// The width after the capture's horizontal down-scaling (a factor of 0 is
// taken as 1.0).
uint32_t scaled_width(uint32_t width, uint32_t factor) {
  // The factor is fixed point with 20 fraction bits, so a factor of 1.5 (1572864) turns 1920 into
  // 1280; the division rounds down. The 64-bit step matters because a width of 4096 shifted by 20
  // no longer fits 32 bits.
  if (factor == 0) factor = AVSM_SCALE_ONE;
  return static_cast<uint32_t>((uint64_t{width} << 20) / factor);
}

// Rounded up to a multiple of the alignment (an alignment of 0 asks none).
uint32_t round_up(uint32_t value, uint32_t alignment) {
  // For example, 1300 with an alignment of 64 leaves a remainder of 20 and becomes 1344, while
  // 1408 with 128 stays as it is.
  if (alignment == 0 || value % alignment == 0) return value;
  return value + (alignment - value % alignment);
}

// One block of a region; a refused block is traced and answers false.
bool alloc_block(uint32_t* offset, uint32_t size, uint32_t alignment, uint32_t region) {
  // No address is asked for, since the hardware is programmed with pool offsets and the processor
  // does not touch these blocks here.
  return AVSM_TRY(avsm_vmem_alloc(offset, nullptr, size, alignment, region)) == AVSM_SUCCESS;
}

bool is_size(const HWL_RECT& r, uint32_t width, uint32_t height) { return r.width == width && r.height == height; }

uint32_t capture_source(uint32_t instance, const InputConfig& input) {
  // Only instances 1 and 3 look at the port of the input; the others take the internal source
  // whatever port is configured.
  if (instance != 1 && instance != 3) return HWL_VC_CAP_VIDEO_SRC_SEL_INTERNAL;
  switch (input.UdvPortConfig.CapturePort) {
    case 6: return 5;
    case 5: return 4;
    case 12: return 6;
    default: return 1;
  }
}

void set_scaler_ratio(HWL_HANDLE hVC, const AVSM_INSTANCE_CONTEXT* ctx, uint32_t width) {
  // Takes the width before scaling and works out the output width itself. vcScaleFactor must
  // already be chosen for the current signal, or the capture gets the ratio of the previous one.
  const uint32_t out = scaled_width(width, ctx->vcScaleFactor);
  AVSM_TRY(HwlVc_SetScalerRatioCoeff(hVC, TRUE, ctx->vcScaleFactor, out, nullptr, nullptr));
}

// The capture's layout (planar or packed) and the alignments the overlay
// needs of its pitch and buffers (0 when the capture does not say).
void set_capture_mode(HWL_HANDLE hVC, uint32_t planar, uint32_t* pitch, uint32_t* buffer) {
  const HwlVcCaptureMode CapMode{1, planar, 0, 0, 0};
  AVSM_TRY(HwlVc_SetCaptureMode(hVC, &CapMode));
  // Starting from 0 means that a query that writes nothing is read later as no alignment, by
  // round_up as well as by the pool.
  uint32_t pitchAlignment = 0, bufferAlignment = 0;
  AVSM_TRY(HwlVc_GetDataAlignment(hVC, HWL_OVL, HWL_VC_DATA_TYPE_VIDEO_PITCH, &pitchAlignment));
  AVSM_TRY(HwlVc_GetDataAlignment(hVC, HWL_OVL, HWL_VC_DATA_TYPE_VIDEO_BUFF, &bufferAlignment));
  *pitch = pitchAlignment;
  *buffer = bufferAlignment;
}

// The output's line buffer switched off for a packed layout.
void switch_line_buffer_off(AVSM_VIDEO_OUTPUT_GRAPH* graph, uint32_t window) {
  // The settings are changed in the graph's own copy, so it goes on matching what the overlay was
  // last told. The old size and address stay in it, without effect on the pool.
  graph->LbOptions.mode1 = 0;
  graph->LbOptions.enable = 0;
  graph->LbOptions.features = 0;
  if (window == 1) {
    AVSM_TRY(HwlOvl_LBSetBuffer(graph->hLb, &graph->LbOptions));
  } else {
    HwlOvl_LBSetBuffer(graph->hLb, &graph->LbOptions);
  }
}

// The packed video buffers (each padded to the buffer alignment) and their
// VBI blocks (each padded to 4 bytes) of a region, their offsets.
bool packed_blocks(uint32_t region, uint32_t count, uint32_t bufferBytes, uint32_t bufferAlignment, uint32_t vbiBytes,
                   uint32_t* video, uint32_t* vbi) {
  // The size is padded rather than the start, so the buffers are aligned as long as the first one
  // is. Callers reset the region just before, which puts the first buffer at the region's base.
  // After a refusal the earlier blocks stay taken until the next reset.
  for (uint32_t i = 0; i < count; ++i) {
    if (!alloc_block(&video[i], round_up(bufferBytes, bufferAlignment), 0, region)) return false;
  }
  // The VBI blocks follow after the last video buffer. With vbiBytes 0 they take no room and all
  // get the same offset.
  for (uint32_t i = 0; i < count; ++i) {
    if (!alloc_block(&vbi[i], round_up(vbiBytes, 4), 4, region)) return false;
  }
  return true;
}

}  // namespace

// Sends the signal through the scaler and colour conversion so that it arrives as 4:2:2 for the
// planar layout. The capture is stopped here and not started again, so the caller has to do that.
// A digital instance or a null signal changes nothing and counts as success.
int32_t avsm_config_capture_scaler(uint32_t handle, const VideoSignalInfo* info) {
  AVSM_INSTANCE_CONTEXT* ctx = avsm_entry_instance(handle);
  if (!ctx) return AVSM_ERROR_BAD_HANDLE;
  AVSM_ANALOG_VIDEO_DECODE* analog = capture_of(ctx);
  if (!analog || !info) return AVSM_SUCCESS;
  HWL_HANDLE hVC = analog->hVcConnected;
  // Both video and VBI are halted before the format changes, so no field is captured with half of
  // the new settings.
  AVSM_TRY(HwlVc_Stop(hVC, kVcBoth));
  AVSM_TRY(HwlVc_SetCaptureHVSyncPolarity(hVC, info->hSyncPolarity, info->vSyncPolarity));
  // These three defaults, YUV in 4:2:2, stand when none of the cases below matches the signal.
  VcColorConvMode conversion{0, 3, 3};
  uint32_t space = HWL_VC_CAP_VIDEO_COLOR_YUV;
  uint32_t format = HWL_VC_CAP_VIDEO_FORMAT422;
  const uint32_t csf = info->ColorSpaceFormat;
  if (csf == 1) {
    int32_t rgbRange = 0;
    // The range starts as 0, so a property that can't be read gives the same conversion as one set
    // to 0.
    BCM_GetProperty(kSystemPropertyRgbRange, &rgbRange);
    space = HWL_VC_CAP_VIDEO_COLOR_RGB;
    format = HWL_VC_CAP_VIDEO_FORMAT444;
    conversion = VcColorConvMode{0, 1, rgbRange != 0 ? 1u : 3u};
  } else if ((csf == 2 || csf == 3) && info->PixelFormat == 2) {
    // Here the last conversion field follows the signal's colour space: a ColorSpaceFormat of 2
    // gives 0, 5, 2 and one of 3 gives 0, 5, 3.
    format = HWL_VC_CAP_VIDEO_FORMAT444;
    conversion = VcColorConvMode{0, 5, csf};
  } else if ((csf == 2 || csf == 3) && info->PixelFormat == 1) {
    conversion = VcColorConvMode{0, csf, csf};
  }
  AVSM_TRY(HwlVc_SetInputColorSpace(hVC, space));
  AVSM_TRY(HwlVc_SetPixelColorFormat(hVC, format));
  const uint32_t scalerOn[1] = {1};
  AVSM_TRY(HwlVc_SetHScalerMode(hVC, scalerOn));
  AVSM_TRY(HwlVc_SetColorConvMode(hVC, &conversion));
  set_scaler_ratio(hVC, ctx, info->VideoWindow.width);
  // After this set-up the capture delivers 4:2:2 into the planar layout.
  analog->pixelFormat = 1;
  return AVSM_SUCCESS;
}

// Sets up the capture for a new signal in a fixed order: scale factor, port and clock,
// input-dependent colour path, rectangles, then the buffer layout. Later steps read what earlier
// ones stored in the context. Failed hardware calls are traced but not returned, so success does
// not mean that every setting was taken.
int32_t ConfigVideoCaptureProperties(uint32_t handle, const VideoSignalInfo* info) {
  AVSM_INSTANCE_CONTEXT* ctx = avsm_entry_instance(handle);
  if (!ctx) return AVSM_ERROR_BAD_HANDLE;
  if (!info) return AVSM_ERROR_UNKNOWN_CODE;
  AVSM_ANALOG_VIDEO_DECODE* analog = capture_of(ctx);
  if (!analog) return AVSM_SUCCESS;
  const InputConfig input = ctx->InputConfig;
  const HWL_RECT& window = info->VideoWindow;
  // A signal without a picture size leaves the capture, the context and the buffers of the
  // previous signal as they are.
  if (window.width == 0 || window.height == 0) return AVSM_SUCCESS;
  const uint32_t instance = ctx->instance;
  const uint32_t type = input.InputKind;
  HWL_HANDLE hVC = analog->hVcConnected;

  const uint32_t source = capture_source(instance, input);
  if (type == BCM_INPUT_KIND_COMPONENT || type == BCM_INPUT_KIND_VGA) {
    AVSM_TRY(HwlAvdc_SetConfig(analog->hAVDC_YPrPb, HWL_AVDC_CONFIG_OPTION_HACTIVE, 1920));
  }

  // The horizontal down-scaling: 1920-wide fields to 1408 in a single
  // window, to 1280 in the PIP window.
  const bool field1920 = window.width == 1920 && (window.height == 540 || window.height == 544);
  if (field1920 && !dual_window()) {
    if (type == BCM_INPUT_KIND_HDMI || type == BCM_INPUT_KIND_COMPONENT) {
      ctx->vcScaleFactor = AVSM_SCALE_1920_TO_1408;
      ctx->vcScaleRatio = AVSM_SCALE_ONE;
    }
  } else if (shown_in_pip(ctx) && is_size(window, 1920, 540)) {
    ctx->vcScaleFactor = AVSM_SCALE_PIP_1920;
    ctx->vcScaleRatio = AVSM_SCALE_ONE;
  } else {
    ctx->vcScaleFactor = AVSM_SCALE_ONE;
    ctx->vcScaleRatio = AVSM_SCALE_ONE;
  }

  AVSM_TRY(HwlVc_SetCapPortInpSrc(hVC, source));
  AVSM_TRY(HwlVc_SetCapClk(hVC, input.UdvPortConfig.ClockId));
  const uint32_t scalerOff[1] = {0};
  // The scaler starts switched off. avsm_config_capture_scaler switches it on again for signals
  // that take that path; the direct RGB and VGA paths do not call it.
  AVSM_TRY(HwlVc_SetHScalerMode(hVC, scalerOff));
  // Back to 1X first, so that the decimation of an earlier HDMI signal does not carry over to this
  // one.
  AVSM_TRY(HwlVc_SetCapDownScaleRatio(hVC, HWL_VC_SCALE_1X, HWL_VC_SCALE_1X));
  // Begins with the format of the signal and becomes 1 if avsm_config_capture_scaler runs. The
  // value left at the end decides between the planar and the packed layout.
  analog->pixelFormat = info->PixelFormat;

  if (type == BCM_INPUT_KIND_HDMI) {
    AVSM_TRY(HwlVc_SetCapPortWidth(hVC, HWL_VC_CAP_PORT_WIDTH16));
    const bool slow1080 = is_size(window, 1920, 1080) && (info->FrameRateCode == 1 || info->FrameRateCode == 2);
    const bool dual720 = is_size(window, 1280, 720) && dual_window();
    // Only RGB frames shown outside the PIP window stay RGB, and not 1920x1080 at frame rate codes
    // 1 and 2. A 1280x720 RGB picture goes direct in a single window, but through the 4:2:2
    // conversion once the PIP output is connected.
    if (!shown_in_pip(ctx) && info->FrameType == 5 && !slow1080 && info->ColorSpaceFormat == 1 && !dual720) {
      AVSM_TRY(HwlVc_SetInputColorSpace(hVC, HWL_VC_CAP_VIDEO_COLOR_RGB));
      AVSM_TRY(HwlVc_SetPixelColorFormat(hVC, HWL_VC_CAP_VIDEO_FORMAT444));
      const VcColorConvMode direct{0, 1, 1};
      AVSM_TRY(HwlVc_SetColorConvMode(hVC, &direct));
      set_scaler_ratio(hVC, ctx, window.width);
    } else {
      avsm_config_capture_scaler(handle, info);
    }
    // The field holds one less than the ratio: 1 asks for 2X and 3 for 4X. Any other value keeps
    // the 1X set above.
    if (info->HorizontalDecimation == 1) AVSM_TRY(HwlVc_SetCapDownScaleRatio(hVC, HWL_VC_SCALE_2X, HWL_VC_SCALE_1X));
    if (info->HorizontalDecimation == 3) AVSM_TRY(HwlVc_SetCapDownScaleRatio(hVC, HWL_VC_SCALE_4X, HWL_VC_SCALE_1X));
    // The direct path above has not set the polarity, so it is set here for both paths.
    AVSM_TRY(HwlVc_SetCaptureHVSyncPolarity(hVC, info->hSyncPolarity, info->vSyncPolarity));
  } else if (type == BCM_INPUT_KIND_VGA) {
    // In the PIP window VGA is converted to 4:2:2 like the other inputs; in the primary window it
    // keeps its own pixel format and with it the choice of layout.
    if (shown_in_pip(ctx)) {
      avsm_config_capture_scaler(handle, info);
    } else {
      const VcColorConvMode direct{0, 1, 1};
      AVSM_TRY(HwlVc_SetColorConvMode(hVC, &direct));
      set_scaler_ratio(hVC, ctx, window.width);
    }
    AVSM_TRY(HwlVc_SetVGAPhaseDetectMode(hVC, HWL_VC_VGA_DET_INTERNAL, 32));
    AVSM_TRY(HwlVc_SetCaptureHVSyncPolarity(hVC, info->hSyncPolarity, info->vSyncPolarity));
  } else {
    // This comes first because the port settings below replace part of what it programs.
    avsm_config_capture_scaler(handle, info);
    const BcmUdvPortConfig& port = input.UdvPortConfig;
    AVSM_TRY(HwlVc_SetCapBusUsed(hVC, port.PortBus));
    AVSM_TRY(HwlVc_SetStreamFormat(hVC, port.StreamFormat));
    AVSM_TRY(HwlVc_CapDeAvailable(hVC, port.DeSyncAvailable == 1 ? TRUE : FALSE));
    AVSM_TRY(HwlVc_SetVideoFormat(hVC, port.DataFormat));
    AVSM_TRY(HwlVc_SetColorConvTransferCharacteristics(hVC, info->ColorSpaceFormat));
    // Replaces the sampling that avsm_config_capture_scaler has just programmed.
    // analog->pixelFormat remains 1, so the buffers are still laid out as planes.
    AVSM_TRY(HwlVc_SetPixelColorFormat(hVC, info->PixelFormat));
  }

  AVSM_TRY(HwlVc_SetCaptureType(hVC, info->FrameType));
  AVSM_TRY(HwlVc_SetFieldPolarityInvert(hVC, info->FrameInverted));
  AVSM_TRY(HwlVc_SetVbiFormat(hVC, input.UdvPortConfig.VBIFormat));
  if (type == BCM_INPUT_KIND_COMPONENT) {
    const HwlVcWindow ccXds{10, 2};
    AVSM_TRY(HwlVc_SetCcXdsWindow(hVC, ccXds));
  }

  // The picture starts below the VBI lines of the analogue inputs.
  HWL_RECT rect = window;
  // The range test relies on the order of the input kinds: the analogue ones must stay between
  // TUNER and VGA, with HDMI taken out by name.
  if (type >= BCM_INPUT_KIND_TUNER && type <= BCM_INPUT_KIND_VGA && type != BCM_INPUT_KIND_HDMI) {
    const uint32_t below = uint32_t{info->AuxWindow.top} + info->AuxWindow.height;
    if (rect.top < below) rect.top = static_cast<uint16_t>(below);
    if (type == BCM_INPUT_KIND_VGA) tmw_console("%s : Applying VGA auto-sync offset\n", "ConfigVideoCaptureProperties");
  }
  AVSM_TRY(HwlVc_SetVideoRectangle(hVC, rect));

  // Built from the signal's own window, not from the moved rectangle, so the shift below the VBI
  // lines does not show here.
  HWL_RECT active = window;
  if (type == BCM_INPUT_KIND_VGA) {
    active.top = 0;
    active.left = 0;
  }
  // The active window describes the picture after down-scaling, so its width has to shrink by the
  // same factor the scaler was given.
  active.width = static_cast<uint16_t>(scaled_width(window.width, ctx->vcScaleFactor));
  AVSM_TRY(HwlVc_SetActiveWindow(hVC, active));
  if (input.UdvPortConfig.StreamFormat == 3) {
    AVSM_TRY(HwlVC_SetFirstFieldDetectRange(hVC, 0, window.width == 1920 ? 800 : 64, TRUE));
  }

  // Must come before the layouts below, which read the picture size, frame type and VBI window
  // from the context and not from the argument.
  ctx->VideoSignalInfo = *info;

  // The reduced layout is tested first, whatever the pixel format. It also replaces the video
  // rectangle set above, so the layouts can't be moved ahead of that step.
  if (avsm_use_full_capture(instance, info) == 0) {
    ResetPIPPackedCaptureBuffers(instance);
  } else if (analog->pixelFormat == 1) {
    avsm_reset_planar_capture_buffers(instance);
  } else {
    avsm_reset_packed_capture_buffers(instance);
  }

  AVSM_TRY(HwlVc_SetVideoBuffSwitchMode(hVC, HWL_VC_BUFF_DOUBLE));
  AVSM_TRY(HwlVc_SetAspectRatio(hVC, info->VideoAspectRatio));
  if (type == BCM_INPUT_KIND_COMPONENT) AVSM_TRY(HwlVc_SetCapPortInpSrc(hVC, source));
  return AVSM_SUCCESS;
}

// Answers 1 for a full-size layout and 0 for the reduced one. In a single window only the
// Unsupported mark counts; with the PIP output connected, lock, size and pixel rate are weighed as
// well. An unknown instance or a null signal gets 1.
int32_t avsm_use_full_capture(uint32_t instance, const VideoSignalInfo* info) {
  AVSM_INSTANCE_CONTEXT* ctx = context_of(instance);
  if (!ctx || !info) return 1;
  const int32_t byUsability = info->Unsupported == 1 ? 0 : 1;
  if (!dual_window()) return byUsability;
  uint32_t locked = 0;
  // Without a lock the full layout is kept, even for a signal marked as unsupported. locked starts
  // at 0, so a query that writes nothing counts as no lock.
  BCM_GetLockStatus(static_cast<int32_t>(ctx->SourcePath), &locked);
  if (!locked) return 1;
  const uint32_t type = ctx->InputConfig.InputKind;
  if (info->VideoWindow.width >= 1920 && info->VideoWindow.height >= 1080 &&
      (type == BCM_INPUT_KIND_COMPONENT || type == BCM_INPUT_KIND_HDMI)) {
    return 0;
  }
  // avsm_is_standard_resolution accepts every signal that is not RGB, so only VGA and RGB pictures
  // of unlisted sizes go on to the pixel rate test.
  if (avsm_is_standard_resolution(info) && type != BCM_INPUT_KIND_VGA) return byUsability;
  // The limit itself still passes: a rate of 65000000 keeps the full layout, while 78750000 gets
  // the reduced one.
  if (info->PixelRate > kPixelRateLimit) return 0;
  return byUsability;
}

// Lays out two planes, the VBI blocks and the line buffer, in that order, in the region of the
// instance's window. When a block is refused it returns at once with AVSM_SUCCESS, and the
// hardware settings that would follow are not made.
int32_t avsm_reset_planar_capture_buffers(uint32_t instance) {
  AVSM_INSTANCE_CONTEXT* ctx = context_of(instance);
  AVSM_ANALOG_VIDEO_DECODE* analog = capture_of(ctx);
  if (!analog) return AVSM_SUCCESS;
  HWL_HANDLE hVC = analog->hVcConnected;
  const VideoSignalInfo& info = ctx->VideoSignalInfo;
  const HWL_RECT& window = info.VideoWindow;
  const uint32_t w = window_of(ctx);
  AVSM_VIDEO_OUTPUT_GRAPH* graph = output_of_window(w);
  const bool fields = info.FrameType == 3;

  // For fields the signal gives the lines of one field, so 540 becomes a frame of 1080 lines.
  const uint32_t frameHeight = fields ? 2u * window.height : window.height;
  // Large frames and a second window get fewer buffers to save memory. A 720x240 field gets 8
  // buffers alone and 6 beside a PIP window, a 1920x540 field 8 and 4, a 1920x1080 frame 4 in both
  // cases. The count must not exceed 8, the size of the vbi array below.
  uint32_t count = 8;
  if (!fields && is_size(window, 1920, 1080)) {
    count = 4;
  } else if (!fields && is_size(window, 1920, 1200)) {
    count = 3;
  } else if (dual_window()) {
    count = fields && window.height <= 288 ? 6 : 4;
  }

  const uint32_t width = scaled_width(window.width, ctx->vcScaleFactor);
  // Drops everything the window held, including its line buffer, which is why that one is
  // allocated again further down.
  avsm_vmem_reset(w);
  uint32_t pitchAlignment = 0, bufferAlignment = 0;
  set_capture_mode(hVC, 1, &pitchAlignment, &bufferAlignment);

  const uint32_t pitch = round_up(width, pitchAlignment);
  // Each plane is a single block holding the buffers one after another, at one byte per pixel.
  // Eight buffers with a pitch of 1408 and 540 lines make 6082560 bytes for each plane.
  const uint32_t planeBytes = count * pitch * window.height;
  uint32_t plane1 = 0, plane2 = 0;
  // The planes start on four times the alignment of a buffer. If the capture reported 0, the
  // product is 0 as well and the pool applies no alignment.
  if (!alloc_block(&plane1, planeBytes, 4 * bufferAlignment, w) ||
      !alloc_block(&plane2, planeBytes, 4 * bufferAlignment, w)) {
    return AVSM_SUCCESS;
  }
  AVSM_TRY(HwlVc_SetPlanarBuffers(hVC, HWL_VC_VIDEO_BUFFER, plane1, plane2, planeBytes, planeBytes, pitch, pitch, count,
                                  window.height));

  uint32_t vbiLines = info.AuxWindow.height;
  // Only the blocks grow by 5 lines; the rectangle set at the end keeps the signal's height. A VBI
  // window of 12 lines gets room for 17.
  if (ctx->InputConfig.InputKind == BCM_INPUT_KIND_COMPONENT) vbiLines += 5;
  uint32_t vbi[8] = {};
  for (uint32_t i = 0; i < count; ++i) {
    if (!alloc_block(&vbi[i], vbiLines * info.AuxWindow.width, kVbiAlignment, w)) return AVSM_SUCCESS;
  }
  // Passes the width before scaling and the height of the whole frame; for fields
  // avsm_set_line_buffer halves that height again.
  avsm_set_line_buffer(AVSM_LB_SOURCE_CAPTURE, w, graph, window.width, frameHeight, fields ? 1 : 0);
  AVSM_TRY(HwlVc_SetVbiBuffers(hVC, vbi, count));
  AVSM_TRY(HwlVc_SetVbiRectangle(hVC, info.AuxWindow));
  return AVSM_SUCCESS;
}

// Lays out separate packed buffers of 4 bytes per pixel and runs without a line buffer. As in the
// planar layout, a refused block ends the work early with AVSM_SUCCESS.
int32_t avsm_reset_packed_capture_buffers(uint32_t instance) {
  AVSM_INSTANCE_CONTEXT* ctx = context_of(instance);
  AVSM_ANALOG_VIDEO_DECODE* analog = capture_of(ctx);
  if (!analog) return AVSM_SUCCESS;
  HWL_HANDLE hVC = analog->hVcConnected;
  const VideoSignalInfo& info = ctx->VideoSignalInfo;
  const HWL_RECT& window = info.VideoWindow;
  const uint32_t w = window_of(ctx);
  AVSM_VIDEO_OUTPUT_GRAPH* graph = output_of_window(w);

  const uint32_t width = scaled_width(window.width, ctx->vcScaleFactor);
  uint32_t pitchAlignment = 0, bufferAlignment = 0;
  set_capture_mode(hVC, 0, &pitchAlignment, &bufferAlignment);
  uint32_t count = 3;
  uint32_t height = window.height;
  if (info.FrameType == 3) {
    count = 4;
    height = window.height / 2;
  }
  // A 1280-pixel line takes 5120 bytes before rounding; at 720 lines that is 3686400 bytes for one
  // buffer.
  const uint32_t pitch = round_up(4 * width, pitchAlignment);

  avsm_vmem_reset(w);
  uint32_t video[4] = {}, vbi[4] = {};
  if (!packed_blocks(w, count, pitch * height, bufferAlignment, info.AuxWindow.width * info.AuxWindow.height, video,
                     vbi)) {
    return AVSM_SUCCESS;
  }
  // Done only after the blocks were granted, so a refused layout leaves the line buffer setting
  // alone.
  switch_line_buffer_off(graph, w);
  AVSM_TRY(HwlVc_SetVideoBuffers(hVC, video, count, pitch));
  // The chip register gets the offset of the first buffer as well, so it has to be rewritten
  // whenever the buffers move.
  VyrCore_WriteReg32(kChip, AVSM_PACKED_BUFFER_REG, video[0]);
  AVSM_TRY(HwlVc_SetVbiBuffers(hVC, vbi, count));
  AVSM_TRY(HwlVc_SetVbiRectangle(hVC, info.AuxWindow));
  return AVSM_SUCCESS;
}

// Uses a fixed 640x480 picture in four packed buffers, whatever the size of the signal, so its
// memory need does not grow with the input. VBI is not captured in this layout.
int32_t ResetPIPPackedCaptureBuffers(uint32_t instance) {
  AVSM_INSTANCE_CONTEXT* ctx = context_of(instance);
  AVSM_ANALOG_VIDEO_DECODE* analog = capture_of(ctx);
  if (!analog) return AVSM_SUCCESS;
  tmw_console("\n\n\n=======\n\nResetPIPPackedCaptureBuffers\n\n========\n\n");
  HWL_HANDLE hVC = analog->hVcConnected;
  const uint32_t w = window_of(ctx);
  AVSM_VIDEO_OUTPUT_GRAPH* graph = output_of_window(w);
  constexpr uint32_t kCount = 4, kLines = 480;

  const uint32_t width = scaled_width(640, ctx->vcScaleFactor);
  uint32_t pitchAlignment = 0, bufferAlignment = 0;
  set_capture_mode(hVC, 0, &pitchAlignment, &bufferAlignment);
  const uint32_t pitch = round_up(4 * width, pitchAlignment);

  avsm_vmem_reset(w);
  uint32_t video[kCount] = {}, vbi[kCount] = {};
  // With 0 VBI bytes the four VBI offsets are equal and no memory stands behind them. The empty
  // VBI rectangle below goes with that and must stay empty.
  if (!packed_blocks(w, kCount, pitch * kLines, bufferAlignment, 0, video, vbi)) return AVSM_SUCCESS;
  switch_line_buffer_off(graph, w);
  AVSM_TRY(HwlVc_SetVideoBuffers(hVC, video, kCount, pitch));
  AVSM_TRY(HwlVc_SetVbiBuffers(hVC, vbi, kCount));
  const HWL_RECT none{0, 0, 0, 0};
  AVSM_TRY(HwlVc_SetVbiRectangle(hVC, none));
  // Takes the place of the rectangle that ConfigVideoCaptureProperties set from the signal. The
  // width is the scaled one and matches the pitch.
  const HWL_RECT reduced{0, 0, kLines, static_cast<uint16_t>(width)};
  AVSM_TRY(HwlVc_SetVideoRectangle(hVC, reduced));
  return AVSM_SUCCESS;
}

// Picks a size from the graph's lbSize table by picture height and source, reserves it and tells
// the overlay. Call it after the window's region was reset and its picture buffers were allocated,
// since it takes its block from the same region. A null graph is accepted and changes nothing.
int32_t avsm_set_line_buffer(uint32_t kind, uint32_t window, AVSM_VIDEO_OUTPUT_GRAPH* graph, uint32_t width,
                             uint32_t height, uint32_t field) {
  if (!graph) return AVSM_SUCCESS;
  // The height given is that of the frame, so a 1080-line interlaced picture is looked up as 540.
  const uint32_t h = field ? height / 2 : height;
  OvlLBBuffer& lb = graph->LbOptions;
  if (window == 2) {
    uint32_t offset = 0;
    // The PIP buffer has one fixed size and always comes from region 2. It is reserved even in the
    // window modes that leave it switched off.
    if (!alloc_block(&offset, graph->lbSize[0], kLbAlignment, 2)) return AVSM_SUCCESS;
    lb.mode1 = 0;
    lb.features = 0;
    lb.enable = gpAVSM->dualWindowMode == 2 || gpAVSM->dualWindowMode == 3 ? 0 : 1;
    lb.mode2 = graph->lbSize[0];
    lb.address = offset;
    AVSM_TRY(HwlOvl_LBSetBuffer(graph->hLb, &lb));
    return AVSM_SUCCESS;
  }

  const bool capture = kind == AVSM_LB_SOURCE_CAPTURE;
  // Stays at -1 if no case matches, which switches the line buffer off; the variable is signed for
  // that reason.
  int32_t size = -1;
  uint32_t features = 0;
  // The first match wins, so the order counts. A captured 640x480 frame matches nothing and runs
  // without a line buffer, while a decoded picture of 480 lines gets lbSize[1] at any width. A
  // decoded picture always ends with some size, because of the catch-all case further down.
  if (h == 240) {
    size = static_cast<int32_t>(graph->lbSize[0]);
    features = AVSM_LB_SD_FIELD_FEATURES;
  } else if ((capture && width == 720 && h == 480) || (!capture && h == 480)) {
    size = static_cast<int32_t>(graph->lbSize[1]);
  } else if (width == 1280 && h == 720) {
    size = static_cast<int32_t>(graph->lbSize[2]);
  } else if (h == 540 || h == 544) {
    size = static_cast<int32_t>(capture ? graph->lbSize[3] : graph->lbSize[2]);
  } else if (!capture) {
    size = static_cast<int32_t>(graph->lbSize[2]);
  } else if (width == 1920 && h == 1080) {
    size = static_cast<int32_t>(graph->lbSize[3]);
  }
  if (size < 0) {
    lb.mode1 = 0;
    lb.enable = 0;
    lb.features = 0;
  } else {
    uint32_t offset = 0;
    // A refused block returns before the overlay is told anything, so its previous setting stays
    // in force.
    if (!alloc_block(&offset, static_cast<uint32_t>(size), kLbAlignment, 1)) return AVSM_SUCCESS;
    lb.mode1 = 1;
    lb.enable = 1;
    lb.mode2 = static_cast<uint32_t>(size);
    lb.address = offset;
    lb.features = features;
  }
  if (dual_window()) {
    // The buffer stays reserved but idle while the PIP window shows.
    OvlLBBuffer idle{};
    idle.mode1 = 1;
    // Only the overlay sees the idle setting; the graph's LbOptions keep the full one with the
    // reserved block.
    AVSM_TRY(HwlOvl_LBSetBuffer(graph->hLb, &idle));
  } else {
    AVSM_TRY(HwlOvl_LBSetBuffer(graph->hLb, &lb));
  }
  return AVSM_SUCCESS;
}

// Rebuilds the memory of a digital instance: stream FIFO, frame stores, then line buffer. A
// refused FIFO does not stop the frame stores from being tried. An analogue instance or a null
// size changes nothing.
int32_t avsm_config_digital_video_buffers(uint32_t handle, const AVSM_PICTURE_SIZE* size) {
  AVSM_INSTANCE_CONTEXT* ctx = avsm_entry_instance(handle);
  if (!ctx) return AVSM_ERROR_BAD_HANDLE;
  if (!size || ctx->graphType != AVSM_GRAPH_DIGITAL) return AVSM_SUCCESS;
  const uint32_t w = window_of(ctx);
  AVSM_DIGITAL_VIDEO_DECODE* kept =
      &gpAVSM->digitalVideoDecode[ctx->instance == 0 ? AVSM_VIDEO_DECODE_1 : AVSM_VIDEO_DECODE_2];
  // The instance's own copy holds the handles it decodes with.
  const AVSM_DIGITAL_VIDEO_DECODE* decode = ctx->graph.digital.videoDecode ? ctx->graph.digital.videoDecode : kept;
  // A reference into the module's own record, so the base and size filled in below are kept there,
  // even when the handles come from the instance's copy.
  HwlVdcPictureBuffers& config = kept->pictureBuffers;
  // Any height other than 480 gets the large stores, so 720 lines take them too. Their 1088 lines
  // are 1080 rounded up to whole 16-line macroblocks.
  if (size->height == 480) {
    config = HwlVdcPictureBuffers{6, 720, 480, 720, 480, 0, 0};
    ctx->pictureBufferClass = 1;
  } else {
    config = HwlVdcPictureBuffers{4, 1920, 1088, 1920, 1088, 0, 0};
    ctx->pictureBufferClass = 2;
  }

  avsm_vmem_reset(w);
  uint32_t chained = 0;
  // The first call only counts the buffers still chained. The second one fetches the first of
  // them, from which the whole chain is removed; otherwise the new FIFO would be appended behind
  // buffers whose memory has already been released.
  if (HwlSi_GetBufferChain(decode->hSi, &chained, nullptr) == HWL_OK && chained > 0) {
    HWL_SI_BUFFER_INFO first{};
    uint32_t one = 1;
    if (AVSM_TRY(HwlSi_GetBufferChain(decode->hSi, &one, &first)) == HWL_OK) {
      AVSM_TRY(HwlSi_RemoveBuffer(decode->hSi, chained, &first));
    }
  }

  uint32_t fifo = 0;
  if (alloc_block(&fifo, AVSM_VDC_FIFO_BYTES, kFifoAlignment, w)) {
    AVSM_TRY(HwlSi_SetMemoryType(decode->hSi, HWL_SI_MEMORY_VIDEO));
    const HWL_SI_BUFFER_INFO buffer{fifo, AVSM_VDC_FIFO_BYTES, 1, 1, AVSM_VDC_FIFO_BYTES - 1};
    AVSM_TRY(HwlSi_AppendBuffer(decode->hSi, 1, &buffer));
    AVSM_TRY(HwlSi_SetDataTransform(decode->hSi, HWL_SI_TRANSFORM_REVERSE));
    AVSM_TRY(HwlSi_SetFifoLag(decode->hSi, DEFAULT_SI_FIFOLAG));
    // Linking the one block to itself turns it into a ring, so the stream goes on at its start
    // when the end is reached.
    AVSM_TRY(HwlSi_LinkBuffer(decode->hSi, &buffer, &buffer));
  }

  uint32_t bytes = 0, alignment = 0;
  // The decoder itself says how much room this configuration needs and how it must be aligned, so
  // config has to be filled in before this call.
  AVSM_TRY(HwlVdc_GetFrameStoreSize(decode->hVdc, &config, &bytes, &alignment));
  uint32_t stores = 0;
  if (alloc_block(&stores, bytes, alignment, w)) {
    config.base = stores;
    config.size = bytes;
    AVSM_TRY(HwlVdc_SetPictureBuffersConfig(decode->hVdc, &config));
  }
  avsm_set_line_buffer(AVSM_LB_SOURCE_DECODER, w, output_of_window(w), size->width, size->height,
                       ctx->VideoSignalInfo.FrameType == 3 ? 1 : 0);
  return AVSM_SUCCESS;
}

// ---- Signal checks ----------------------------------------------------------------------------------

bool avsm_is_standard_resolution(const VideoSignalInfo* info) {
  if (!info) return false;
  // The size matters only for RGB signals; every other colour space counts as standard.
  if (info->ColorSpaceFormat != 1) return true;
  const HWL_RECT& r = info->VideoWindow;
  if (info->FrameType == 5) return is_size(r, 720, 480) || is_size(r, 1280, 720) || is_size(r, 1920, 1080);
  // These are field sizes, such as 240 lines for a 480-line picture.
  return is_size(r, 720, 240) || is_size(r, 720, 288) || is_size(r, 1920, 540) || is_size(r, 1920, 544);
}

bool avsm_is_supported_video_format(const VideoSignalInfo* info) {
  if (!info) return false;
  const HWL_RECT& r = info->VideoWindow;
  if (info->FrameType != 5) {
    return is_size(r, 720, 240) || is_size(r, 720, 288) || is_size(r, 1920, 540) || is_size(r, 1920, 544);
  }
  // Stricter than avsm_is_standard_resolution: a 1280x720 RGB frame is standard but not supported
  // here, while RGB fields of the listed sizes pass above.
  if (info->ColorSpaceFormat == 1) return false;
  if (is_size(r, 1280, 720) || is_size(r, 1920, 1080)) return true;
  // Frames of 480 lines need one of the three widths and frame rate code 9.
  return r.height == 480 && (r.width == 640 || r.width == 720 || r.width == 1440) && info->FrameRateCode == 9;
}

bool avsm_is_large_picture(const VideoSignalInfo* info) {
  // A picture of exactly 720x480, or 345600 pixels, is not large, but one 1920x540 field is. Null
  // answers false. The width is widened first so that the product is unsigned.
  return info && uint32_t{info->VideoWindow.width} * info->VideoWindow.height > 720u * 480u;
}

int32_t AVSM_IsStandardResolution(const AvsmVideoSignalInfo* info) {
  // The middleware's record is the stream manager's signal information.
  static_assert(sizeof(AvsmVideoSignalInfo) >= sizeof(VideoSignalInfo));
  // The assertions guard only the size and the place of the picture window; other fields that move
  // in one structure have to be moved in the other by hand.
  static_assert(offsetof(AvsmVideoSignalInfo, capture[AVSM_CAPTURE_POSITION]) ==
                offsetof(VideoSignalInfo, VideoWindow));
  if (!info) return 0;
  VideoSignalInfo signal;
  // Copied into a real VideoSignalInfo instead of being read through a cast pointer, which keeps
  // clear of aliasing trouble between the two types.
  std::memcpy(&signal, info, sizeof signal);
  return avsm_is_standard_resolution(&signal) ? 1 : 0;
}

// ---- Field reports and the video-delay measurement --------------------------------------------------

int32_t avsm_enable_field_callback(uint32_t instance) {
  AVSM_INSTANCE_CONTEXT* ctx = context_of(instance);
  AVSM_ANALOG_VIDEO_DECODE* analog = capture_of(ctx);
  if (!analog) return AVSM_SUCCESS;
  // The context itself is the callback's argument, so it must stay in place for as long as the
  // reports are on.
  AVSM_TRY(HwlVc_vidCallbackEnable(analog->hVcConnected, VideoCaptureFieldCompleteCallback, ctx));
  return AVSM_SUCCESS;
}

int32_t avsm_disable_field_callback(uint32_t instance) {
  AVSM_INSTANCE_CONTEXT* ctx = context_of(instance);
  AVSM_ANALOG_VIDEO_DECODE* analog = capture_of(ctx);
  if (!analog) return AVSM_SUCCESS;
  AVSM_TRY(HwlVc_vidCallbackDisable(analog->hVcConnected));
  // Both report words are cleared after the callback has been switched off, so that the next start
  // begins from zero.
  ctx->fieldReports = 0;
  ctx->captureReportWord = 0;
  return AVSM_SUCCESS;
}

namespace {

// The window index of the instance's delay measurement and the overlay of
// its display in that window.
uint32_t delay_window(const AVSM_INSTANCE_CONTEXT* ctx) { return (ctx->windowFlags & 1) ? 0 : 1; }

// Null when the instance is not shown in that window. The start and stop functions pass this on to
// the overlay without a test.
HWL_HANDLE delay_overlay(AVSM_INSTANCE_CONTEXT* ctx) {
  const AVSM_VIDEO_OUTPUT_GRAPH* display = displays_of(ctx)[delay_window(ctx)];
  return display ? display->hVideooverlay : nullptr;
}

// The index travels inside the pointer value; it is not an address and must never be dereferenced.
void* window_cookie(uint32_t window) { return reinterpret_cast<void*>(static_cast<uintptr_t>(window)); }

}  // namespace

int32_t avsm_start_video_delay(uint32_t instance) {
  AVSM_INSTANCE_CONTEXT* ctx = context_of(instance);
  if (!ctx) return AVSM_SUCCESS;
  // Emptied before the collection starts, so that no values of an earlier run mix with the new
  // ones.
  ctx->OvlDelay = AVSM_OVL_DELAY{};
  AVSM_TRY(HwlOvl_CollectVideoDelay(delay_overlay(ctx), VideoDelayCallback, window_cookie(delay_window(ctx)), 1));
  return AVSM_SUCCESS;
}

int32_t avsm_stop_video_delay(uint32_t instance) {
  AVSM_INSTANCE_CONTEXT* ctx = context_of(instance);
  if (!ctx) return AVSM_SUCCESS;
  // The null callback is what ends the measurement. Overlay and window are worked out again from
  // the context, so the window flags must not change between start and stop. The values in
  // OvlDelay stay readable.
  AVSM_TRY(HwlOvl_CollectVideoDelay(delay_overlay(ctx), nullptr, window_cookie(delay_window(ctx)), 25));
  return AVSM_SUCCESS;
}
