// The stream manager's video sinks: an instance's decode branch attached to
// the main, PIP or VCR output and detached again. A connection makes the
// instance's working copies (its video decode copy once, the window's output
// copy each time) and links the decoder or the capture to the window's
// overlay, or the clock (digital) or the capture (analogue) to the VCR
// display; a disconnection unlinks them by the graph and input type the
// connection recorded and frees the copies, the decode copy with the last
// window.
#include "tvapp/BCM/bcm.h"
#include "tvapp/TMW/AVSM/AVSM.h"
#include "tvapp/TMW/AVSM/avsm_context.h"
#include "tvapp/TMW/AVSM/avsm_entry.h"
#include "tvapp/TMW/AVSM/avsm_ops.h"
#include "tvapp/chiplib/avdc/hwl_avdc.h"
#include "tvapp/chiplib/capture/hwl_vc.h"
#include "tvapp/chiplib/hdmi/hwl_hdmi.h"
#include "tvapp/chiplib/os/os_sync.h"
#include "tvapp/chiplib/transport/stc/hwl_stc.h"
#include "tvapp/chiplib/transport/vdc/hwl_vdc.h"

namespace {

constexpr const char* kAvsmSource = "KOVA/TMW/AVSM/AVSMConnect";
constexpr uint32_t kVcrWindow = AVSM_VIDEOSINK_CONNECT_VCR;

// The second decoder serves instances 2 and 3.
uint32_t decode_entry(const AVSM_INSTANCE_CONTEXT* ctx) {
  return ctx->instance >= 2 ? AVSM_VIDEO_DECODE_2 : AVSM_VIDEO_DECODE_1;
}

bool through_component_decoder(uint32_t input) {
  return input == BCM_INPUT_KIND_COMPONENT || input == BCM_INPUT_KIND_VGA;
}

template <typename Graph>
bool any_display(const Graph& g) {
  for (const AVSM_VIDEO_OUTPUT_GRAPH* d : g.videoDisplay) {
    if (d) return true;
  }
  return false;
}

void connect_digital(AVSM_INSTANCE_CONTEXT* ctx, uint32_t w) {
  AVSM_DIGITAL_GRAPH& g = ctx->graph.digital;
  if (!g.videoDecode) {
    g.videoDecode = new AVSM_DIGITAL_VIDEO_DECODE(gpAVSM->digitalVideoDecode[decode_entry(ctx)]);
    g.videoDecode->stopped = 1;
  }
  delete g.videoDisplay[w];
  g.videoDisplay[w] = new AVSM_VIDEO_OUTPUT_GRAPH(gpAVSM->videoOutput[w].graph);
  if (w != kVcrWindow) {
    AVSM_TRY_AS(
        "HwlVdc_Connect(gpAVSM->instanceContext[instance].graph.digital.videoDecode->hVdc, HWL_OVL, "
        "gpAVSM->instanceContext[instance].graph.digital.videoDisplay[window]->hVideooverlay)",
        HwlVdc_Connect(g.videoDecode->hVdc, HWL_OVL, g.videoDisplay[w]->hVideooverlay));
  }
  AVSM_TRY_AS(
      "HwlStc_Connect(gpAVSM->instanceContext[instance].graph.digital.videoDecode->hSTC, HWL_DISP, "
      "gpAVSM->instanceContext[instance].graph.digital.videoDisplay[window]->hVideodisplay)",
      HwlStc_Connect(g.videoDecode->hSTC, HWL_DISP, g.videoDisplay[w]->hVideodisplay));
}

void connect_analog(AVSM_INSTANCE_CONTEXT* ctx, uint32_t w) {
  AVSM_ANALOG_GRAPH& g = ctx->graph.analog;
  if (!g.videoDecode) {
    g.videoDecode = new AVSM_ANALOG_VIDEO_DECODE(gpAVSM->analogVideoDecode[decode_entry(ctx)]);
    g.videoDecode->stopped = 1;
  }
  delete g.videoDisplay[w];
  g.videoDisplay[w] = new AVSM_VIDEO_OUTPUT_GRAPH(gpAVSM->videoOutput[w].graph);
  AVSM_ANALOG_VIDEO_DECODE* v = g.videoDecode;
  v->hVcConnected = v->hVcLow;
  const uint32_t input = ctx->InputConfig.InputKind;
  if (w == kVcrWindow) {
    AVSM_TRY(HwlVc_Connect(v->hVcConnected, HWL_DISP, g.videoDisplay[w]->hVideodisplay));
    return;
  }
  if (through_component_decoder(input)) {
    AVSM_TRY(HwlAvdc_Connect(v->hAVDC_YPrPb, HWL_VC, v->hVcConnected));
    BCM_SetHWLHandle(ctx->SourcePath, 20, v->hVcConnected);
    AVSM_TRY(HwlVc_ModeDetectCallbackEnable(v->hVcConnected, VideoCaptureModeDetectCallback,
                                            reinterpret_cast<void*>(static_cast<uintptr_t>(ctx->SourcePath))));
  } else if (input == BCM_INPUT_KIND_HDMI) {
    AVSM_TRY(HwlHdmi_ConnectOutput(v->hHdmi, HWL_HDMI_OUTPUT_VIDEO, HWL_VC, v->hVcConnected));
  } else {
    AVSM_TRY(HwlAvdc_Connect(v->hAVDC_CVBS, HWL_VC, v->hVcConnected));
  }
  AVSM_TRY(HwlVc_Connect(v->hVcConnected, HWL_OVL, g.videoDisplay[w]->hVideooverlay));
}

// A window without its output copy is left alone: the unlinks need its handles.
void disconnect_digital(AVSM_INSTANCE_CONTEXT* ctx, uint32_t w) {
  AVSM_DIGITAL_GRAPH& g = ctx->graph.digital;
  if (!g.videoDecode || !g.videoDisplay[w]) return;
  if (w != kVcrWindow) AVSM_TRY(HwlVdc_Disconnect(g.videoDecode->hVdc, HWL_OVL, g.videoDisplay[w]->hVideooverlay));
  AVSM_TRY(HwlStc_Disconnect(g.videoDecode->hSTC, HWL_DISP, g.videoDisplay[w]->hVideodisplay));
  delete g.videoDisplay[w];
  g.videoDisplay[w] = nullptr;
  if (!any_display(g)) {
    delete g.videoDecode;
    g.videoDecode = nullptr;
  }
}

void disconnect_analog(AVSM_INSTANCE_CONTEXT* ctx, uint32_t w) {
  AVSM_ANALOG_GRAPH& g = ctx->graph.analog;
  if (!g.videoDecode || !g.videoDisplay[w]) return;
  AVSM_ANALOG_VIDEO_DECODE* v = g.videoDecode;
  if (w == kVcrWindow) {
    AVSM_TRY(HwlVc_Disconnect(v->hVcConnected, HWL_DISP, g.videoDisplay[w]->hVideodisplay));
  } else if (v->hVcConnected) {
    AVSM_TRY(HwlVc_Disconnect(v->hVcConnected, HWL_OVL, g.videoDisplay[w]->hVideooverlay));
    const uint32_t input = ctx->connectedInputType;
    if (through_component_decoder(input)) {
      AVSM_TRY(HwlVc_SetModeDetection(v->hVcConnected, 0));
      AVSM_TRY(HwlAvdc_Disconnect(v->hAVDC_YPrPb, HWL_VC, v->hVcConnected));
      AVSM_TRY(HwlVc_SetCapPortInpSrc(v->hVcConnected, HWL_VC_CAP_VIDEO_SRC_SEL_INTERNAL));
    } else if (input == BCM_INPUT_KIND_HDMI) {
      AVSM_TRY(HwlHdmi_DisconnectOutput(v->hHdmi, HWL_HDMI_OUTPUT_VIDEO, HWL_VC, v->hVcConnected));
    } else {
      AVSM_TRY(HwlAvdc_Disconnect(v->hAVDC_CVBS, HWL_VC, v->hVcConnected));
    }
  }
  delete g.videoDisplay[w];
  g.videoDisplay[w] = nullptr;
  if (!any_display(g)) {
    delete g.videoDecode;
    g.videoDecode = nullptr;
  }
}

}  // namespace

// The low four bits give the window, any of the high four a disconnection.
int32_t AVSM_VideoSink(uint32_t handle, uint32_t sink, uint32_t) {
  AVSM_INSTANCE_CONTEXT* ctx = avsm_entry_instance(handle);
  if (!ctx) return AVSM_ERROR_BAD_HANDLE;
  const uint32_t w = sink & 0x0F;
  if (w >= AVSM_VIDEOOUTPUTS) return AVSM_SUCCESS;
  VyrCoreMutexGuard hold(gpAVSM->mutex);
  AVSM_VIDEO_OUTPUT& out = gpAVSM->videoOutput[w];
  if (sink & 0xF0) {
    if (ctx->connectedGraphType == AVSM_GRAPH_DIGITAL) {
      disconnect_digital(ctx, w);
    } else {
      disconnect_analog(ctx, w);
    }
    out.connected = 0;
    out.connectedInstance = -1;
    return AVSM_SUCCESS;
  }
  if (ctx->graphType == AVSM_GRAPH_DIGITAL) {
    connect_digital(ctx, w);
  } else {
    connect_analog(ctx, w);
  }
  ctx->connectedGraphType = ctx->graphType;
  ctx->connectedInputType = ctx->InputConfig.InputKind;
  out.connected = 1;
  out.connectedInstance = static_cast<int32_t>(ctx->instance);
  return AVSM_SUCCESS;
}
