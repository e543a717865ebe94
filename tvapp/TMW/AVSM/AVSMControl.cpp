// The stream manager's picture controls: blanking per window (remembered
// while a format change holds the picture blanked), the VCR output's
// analogue protection, the dynamic-contrast and flesh-tone switches, the
// windows' destination rectangles with the PIP line buffer by dual-window
// mode, the dual-window mode itself, and picture freeze.
//
// Every entry that takes a handle checks it first (4 when the low byte is
// not the module's or the instance byte is above 3); the window entries
// also take 0, meaning no instance.
#include <cstdint>

#include "tvapp/BCM/bcm.h"
#include "tvapp/BCM/settings/bcm_props.h"
#include "tvapp/TMW/AVSM/AVSM.h"
#include "tvapp/TMW/AVSM/avsm_context.h"
#include "tvapp/TMW/AVSM/avsm_entry.h"
#include "tvapp/TMW/AVSM/avsm_ops.h"
#include "tvapp/chiplib/capture/hwl_vc.h"
#include "tvapp/chiplib/display/hwl_disp_control.h"
#include "tvapp/chiplib/display/periphery/disp_vbi.h"
#include "tvapp/chiplib/overlay/ovl_lb.h"
#include "tvapp/chiplib/transport/vdc/hwl_vdc.h"
#include "tvapp/chiplib/os/os_sync.h"

namespace {

constexpr const char* kAvsmSource = "KOVA/TMW/AVSM/AVSM";
constexpr uint32_t kFreezeFailed = 1;
constexpr uint32_t kCaptureFlags = 1;

uint32_t instance_number(const AVSM_INSTANCE_CONTEXT* ctx) {
  return static_cast<uint32_t>(ctx - gpAVSM->instanceContext);
}

// The PIP line buffer on or off as the dual-window mode has it: the
// side-by-side layouts need the loopback idle, picture-in-picture running.
void set_pip_line_buffer(AVSM_VIDEO_OUTPUT_GRAPH* graph, uint8_t enable) {
  OvlLBBuffer lb{};
  AVSM_TRY_AS("HwlOvl_LBGetBuffer(graph->hLb, &lb)", HwlOvl_LBGetBuffer(graph->hLb, &lb));
  lb.enable = enable;
  graph->LbOptions.enable = enable;
  AVSM_TRY_AS("HwlOvl_LBSetBuffer(graph->hLb, &lb)", HwlOvl_LBSetBuffer(graph->hLb, &lb));
}

}  // namespace

// ---- Blanking --------------------------------------------------------------------------------

int32_t AVSM_BlankVideo(uint32_t handle, uint32_t targets, int32_t enable) {
  AVSM_INSTANCE_CONTEXT* ctx = avsm_entry_instance(handle);
  if (!ctx) return AVSM_ERROR_BAD_HANDLE;
  VyrCoreMutexGuard hold(gpAVSM->mutex);
  const uint32_t on = static_cast<uint32_t>(enable);
  AVSM_VIDEO_OUTPUT_GRAPH** displays = avsm_entry_displays(ctx);
  const bool pip = displays && displays[AVSM_VIDEOOUTPUT_PIP];
  const bool format_blank =
      ctx->SourcePath < AVSM_PATHS && (gpAVSM->pathState[ctx->SourcePath].flags & AVSM_PATH_FORMAT_BLANK) != 0;
  uint32_t select = targets;
  // While a format change holds the picture blanked the request is only
  // remembered; the end of that blank applies it.
  if (select & AVSM_BLANKVIDEO_MAIN) {
    gpAVSM->pictureBlanked[AVSM_VIDEOOUTPUT_PRIMARY] = on;
    if (format_blank && !pip) select &= ~AVSM_BLANKVIDEO_MAIN;
  }
  if (select & AVSM_BLANKVIDEO_PIP) {
    gpAVSM->pictureBlanked[AVSM_VIDEOOUTPUT_PIP] = on;
    if (format_blank && pip) select &= ~AVSM_BLANKVIDEO_PIP;
  }
  if (select & AVSM_BLANKVIDEO_VCR) {
    gpAVSM->pictureBlanked[AVSM_VIDEOOUTPUT_VCR] = on;
    if (format_blank) select &= ~AVSM_BLANKVIDEO_VCR;
  }
  if (select) avsm_blank_windows(instance_number(ctx), select, on);
  return AVSM_SUCCESS;
}

// ---- The VCR output's analogue protection ----------------------------------------------------------

int32_t AVSM_EnableMacrovision(uint32_t handle, uint32_t level) {
  AVSM_INSTANCE_CONTEXT* ctx = avsm_entry_instance(handle);
  if (!ctx) return AVSM_ERROR_BAD_HANDLE;
  VyrCoreMutexGuard hold(gpAVSM->mutex);
  ctx->macrovisionLevel = level;
  AVSM_VIDEO_OUTPUT_GRAPH** displays = avsm_entry_displays(ctx);
  if (displays && displays[AVSM_VIDEOOUTPUT_VCR])
    avsm_set_analog_protection(displays[AVSM_VIDEOOUTPUT_VCR]->hVideodisplay, level);
  return AVSM_SUCCESS;
}

int32_t AVSM_SetMacrovisionCpc(uint32_t handle, uint32_t cpc) {
  AVSM_INSTANCE_CONTEXT* ctx = avsm_entry_instance(handle);
  if (!ctx) return AVSM_ERROR_BAD_HANDLE;
  VyrCoreMutexGuard hold(gpAVSM->mutex);
  if (ctx->graphType == AVSM_GRAPH_DIGITAL && ctx->graph.digital.videoDisplay[AVSM_VIDEOOUTPUT_VCR]) {
    AVSM_TRY_AS(
        "HwlDisp_SetMacrovisionCpc(gpAVSM->instanceContext[instance].graph.digital.videoDisplay[AVSM_VIDEOOUTPUT_VCR]->"
        "hVideodisplay, cpc)",
        HwlDisp_SetMacrovisionCpc(ctx->graph.digital.videoDisplay[AVSM_VIDEOOUTPUT_VCR]->hVideodisplay, cpc));
  } else if (ctx->graphType == AVSM_GRAPH_ANALOG && ctx->graph.analog.videoDisplay[AVSM_VIDEOOUTPUT_VCR]) {
    AVSM_TRY_AS(
        "HwlDisp_SetMacrovisionCpc(gpAVSM->instanceContext[instance].graph.analog.videoDisplay[AVSM_VIDEOOUTPUT_VCR]->"
        "hVideodisplay, cpc)",
        HwlDisp_SetMacrovisionCpc(ctx->graph.analog.videoDisplay[AVSM_VIDEOOUTPUT_VCR]->hVideodisplay, cpc));
  }
  return AVSM_SUCCESS;
}

// ---- Dynamic contrast and flesh tone -----------------------------------------------------------------

// Both colour-management features switch the flesh-tone property; the
// feature record is not looked at.
int32_t AVSM_SetDNC3(uint32_t handle, uint32_t block, uint32_t operation, const uint32_t*) {
  AVSM_INSTANCE_CONTEXT* ctx = avsm_entry_instance(handle);
  if (!ctx) return AVSM_ERROR_BAD_HANDLE;
  uint32_t path = 0;
  {
    VyrCoreMutexGuard hold(gpAVSM->mutex);
    path = ctx->SourcePath;
  }
  if (operation != AVSM_DNC3_ON && operation != AVSM_DNC3_OFF) return AVSM_SUCCESS;
  const int32_t value = operation == AVSM_DNC3_ON ? 1 : 0;
  if (block == AVSM_DNC3_CM) {
    BCM_SetPathProperty(path, KOVA_PROP_VIDEO_FLESH_TONE, value);
  } else if (block == AVSM_DNC3_DC) {
    BCM_SetPathProperty(path, KOVA_PROP_VIDEO_DYNAMIC_CONTRAST, value);
  }
  return AVSM_SUCCESS;
}

// ---- Windows -------------------------------------------------------------------------------------------

namespace {

// A window entry's instance: none for handle 0; false for a bad handle.
bool window_instance(uint32_t handle, AVSM_INSTANCE_CONTEXT** ctx) {
  *ctx = nullptr;
  if (handle == 0) return gpAVSM != nullptr;
  *ctx = avsm_entry_instance(handle);
  return *ctx != nullptr;
}

// The instance's copy of a window's output graph, else the window's own.
AVSM_VIDEO_OUTPUT_GRAPH* window_graph(AVSM_INSTANCE_CONTEXT* ctx, uint32_t window) {
  AVSM_VIDEO_OUTPUT_GRAPH** displays = ctx ? avsm_entry_displays(ctx) : nullptr;
  if (displays && displays[window]) return displays[window];
  return &gpAVSM->videoOutput[window].graph;
}

}  // namespace

int32_t AVSM_SetVideoOutputWindow(uint32_t handle, uint32_t window, const HWL_RECT* rect) {
  AVSM_INSTANCE_CONTEXT* ctx = nullptr;
  if (!window_instance(handle, &ctx)) return AVSM_ERROR_BAD_HANDLE;
  if (window >= AVSM_VIDEOOUTPUTS || !rect) return AVSM_ERROR_UNKNOWN_CODE;
  VyrCoreMutexGuard hold(gpAVSM->mutex);
  AVSM_VIDEO_OUTPUT& output = gpAVSM->videoOutput[window];
  output.graph.config.videoSizePosition = *rect;
  if (!ctx || output.connected != 1) return AVSM_SUCCESS;
  AVSM_VIDEO_OUTPUT_GRAPH* graph = window_graph(ctx, window);
  graph->config.videoSizePosition = *rect;
  graph->config.destinationRect = *rect;
  avsm_apply_video_window(instance_number(ctx), graph);
  if (graph != &output.graph) output.graph.config.destinationRect = graph->config.destinationRect;
  if (window == AVSM_VIDEOOUTPUT_PIP) {
    if (gpAVSM->dualWindowMode == 2 || gpAVSM->dualWindowMode == 3) {
      set_pip_line_buffer(graph, 0);
    } else if (gpAVSM->dualWindowMode == 1) {
      set_pip_line_buffer(graph, 1);
    }
  }
  return AVSM_SUCCESS;
}

int32_t AVSM_GetVideoOutputWindow(uint32_t handle, uint32_t window, HWL_RECT* rect) {
  AVSM_INSTANCE_CONTEXT* ctx = nullptr;
  if (!window_instance(handle, &ctx)) return AVSM_ERROR_BAD_HANDLE;
  if (window >= AVSM_VIDEOOUTPUTS || !rect) return AVSM_ERROR_UNKNOWN_CODE;
  VyrCoreMutexGuard hold(gpAVSM->mutex);
  *rect = gpAVSM->videoOutput[window].graph.config.videoSizePosition;
  return AVSM_SUCCESS;
}

int32_t AVSM_GetDestnationWindow(uint32_t handle, uint32_t window, HWL_RECT* rect) {
  AVSM_INSTANCE_CONTEXT* ctx = nullptr;
  if (!window_instance(handle, &ctx)) return AVSM_ERROR_BAD_HANDLE;
  if (window >= AVSM_VIDEOOUTPUTS || !rect) return AVSM_ERROR_UNKNOWN_CODE;
  VyrCoreMutexGuard hold(gpAVSM->mutex);
  *rect = window_graph(ctx, window)->config.destinationRect;
  return AVSM_SUCCESS;
}

int32_t AVSM_SetOutputOption(uint32_t option) {
  if (!gpAVSM) return AVSM_SUCCESS;
  VyrCoreMutexGuard hold(gpAVSM->mutex);
  gpAVSM->dualWindowMode = option;
  return AVSM_SUCCESS;
}

int32_t AVSM_GetOutputOption(uint32_t* option) {
  if (!gpAVSM || !option) return AVSM_SUCCESS;
  VyrCoreMutexGuard hold(gpAVSM->mutex);
  *option = gpAVSM->dualWindowMode;
  return AVSM_SUCCESS;
}

// ---- Freeze ---------------------------------------------------------------------------------------------

// The decoder parses only up to frame boundaries (frozen) or every frame; a
// capture pauses and resumes. An instance that is neither (a digital one
// whose input is not the tuner, as the media source) is refused with 1.
int32_t AVSM_SetVideoFreeze(uint32_t handle, int32_t freeze) {
  AVSM_INSTANCE_CONTEXT* ctx = avsm_entry_instance(handle);
  if (!ctx) return AVSM_ERROR_BAD_HANDLE;
  VyrCoreMutexGuard hold(gpAVSM->mutex);
  const uint32_t frozen = freeze ? 1 : 0;
  if (frozen == gpAVSM->videoFrozen) return AVSM_SUCCESS;
  int32_t rc = -1;
  if (ctx->InputConfig.InputKind == BCM_INPUT_KIND_TUNER && ctx->graphType == AVSM_GRAPH_DIGITAL) {
    if (ctx->graph.digital.videoDecode) {
      rc = HwlVdc_SelectFrames(ctx->graph.digital.videoDecode->hVdc,
                               frozen ? HWL_VDC_PARSE_ONLY_ON_FRAME_BOUNDARY : HWL_VDC_ALL_FRAMES);
    }
  } else if (ctx->graphType == AVSM_GRAPH_ANALOG) {
    if (ctx->graph.analog.videoDecode) {
      HWL_HANDLE vc = ctx->graph.analog.videoDecode->hVcConnected;
      rc = frozen ? HwlVc_Pause(vc, kCaptureFlags) : HwlVc_Resume(vc, kCaptureFlags);
    }
  }
  if (rc != 0) return kFreezeFailed;
  gpAVSM->videoFrozen = frozen;
  return AVSM_SUCCESS;
}

int32_t AVSM_GetVideoFreeze(uint32_t, int32_t* freeze) {
  if (!freeze) return AVSM_ERROR_UNKNOWN_CODE;
  *freeze = 0;
  if (!gpAVSM) return AVSM_SUCCESS;
  VyrCoreMutexGuard hold(gpAVSM->mutex);
  *freeze = static_cast<int32_t>(gpAVSM->videoFrozen);
  return AVSM_SUCCESS;
}
