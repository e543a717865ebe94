// The primary display's format changed at run time: the display mode, its
// PLL, and the output switch (aspect ratio, or output format with the
// digital graph stopped, unwired, set up, rewired and started again); the
// names of the display formats, the panel format chosen from the board's
// output configuration, and the primary display switched on.
//
// The three entries hold the module mutex: they rewire graphs that the
// decoder's and capture's callbacks and the monitor threads touch under it.
#include <cstdio>

#include "tvapp/BCM/bcm.h"
#include "tvapp/TMW/AVSM/AVSM.h"
#include "tvapp/TMW/AVSM/avsm_context.h"
#include "tvapp/TMW/AVSM/avsm_ops.h"
#include "tvapp/chiplib/display/base/hwl_disp.h"
#include "tvapp/chiplib/display/hwl_disp_control.h"
#include "tvapp/chiplib/os/os_sync.h"
#include "tvapp/chiplib/overlay/hwl_ovl.h"

namespace {

// Turns format codes into display-layer calls on the outputs held in gpAVSM, and keeps the chosen
// values in each output's graph.config. A platform switch is split into window and kind. A
// connected output is changed at once with its overlay muted, an unconnected one just has the
// value stored. For an output format, the config must be written before the init calls, because it
// is their source for the new format. The panel choice writes videoResolution and leaves the
// hardware alone.
constexpr const char* kAvsmSource = "KOVA/TMW/AVSM/AVSM";

// The kinds are compared in place, after masking with 0xF0 and without a shift, so a new kind must
// be a multiple of 0x10 no larger than 0xF0.
constexpr uint32_t kKindAspectRatio = 0x10;
constexpr uint32_t kKindOutputFormat = 0x20;
constexpr uint32_t kPanelOutput = 1;

// The calls as the failure lines name them.
constexpr const char* kMuteText = "HwlOvl_Mute(gpAVSM->videoOutput[window].graph.hVideooverlay,TRUE)";
constexpr const char* kUnmuteText = "HwlOvl_Mute(gpAVSM->videoOutput[window].graph.hVideooverlay,FALSE)";
constexpr const char* kAspectText =
    "HwlDisp_SetAspectRatio(gpAVSM->videoOutput[window].graph.hVideodisplay, "
    "gpAVSM->videoOutput[window].graph.config.aspectRatio)";

// One row of the name table. A code may occur in several rows, so the order of the rows matters.
struct FormatName {
  uint32_t code;
  const char* name;
};

// The formats the module knows by name; the first entry of a code is its name.
constexpr FormatName kFormatNames[] = {
    {0, "HWL_VIDEO_FMT_UNKNOWN"},
    {1, "HWL_VIDEO_FMT_PS2_640x480"},
    {2, "HWL_VIDEO_FMT_PS2_720x480"},
    {4, "HWL_VIDEO_FMT_PS2_720x576"},
    {5, "HWL_VIDEO_FMT_PS2_800x600"},
    {6, "HWL_VIDEO_FMT_PS2_1024x768"},
    {7, "HWL_VIDEO_FMT_PS2_1280x720"},
    {10, "HWL_VIDEO_FMT_PS2_1920x1080"},
    {13, "HWL_VIDEO_FMT_DVI_640x480P"},
    {14, "HWL_VIDEO_FMT_DVI_720x480I"},
    {15, "HWL_VIDEO_FMT_DVI_720x480P"},
    {16, "HWL_VIDEO_FMT_DVI_720x576I"},
    {17, "HWL_VIDEO_FMT_DVI_720x576P"},
    {19, "HWL_VIDEO_FMT_DVI_1024x768P"},
    {20, "HWL_VIDEO_FMT_DVI_1280x720P"},
    {95, "HWL_VIDEO_FMT_DVI_1366x768P_60HZ"},
    {95, "HWL_VIDEO_FMT_DVI_1366x768P_59HZ"},
    {23, "HWL_VIDEO_FMT_DVI_1920x1080I"},
    {29, "HWL_VIDEO_FMT_656_480I"},
    {32, "HWL_VIDEO_FMT_656"},
    {32, "HWL_VIDEO_FMT_656_480P"},
    {35, "HWL_VIDEO_FMT_656_720P"},
    {37, "HWL_VIDEO_FMT_656_1080I"},
    {38, "HWL_VIDEO_FMT_HD_480I"},
    {39, "HWL_VIDEO_FMT_HD_480I_60HZ"},
    {40, "HWL_VIDEO_FMT_HD_480P"},
    {41, "HWL_VIDEO_FMT_HD_480P_60HZ"},
    {42, "HWL_VIDEO_FMT_HD_540P"},
    {46, "HWL_VIDEO_FMT_HD_720P"},
    {48, "HWL_VIDEO_FMT_HD_720P_60HZ"},
    {49, "HWL_VIDEO_FMT_HD_1080I"},
    {51, "HWL_VIDEO_FMT_HD_1080I_60HZ"},
    {54, "HWL_VIDEO_FMT_NTSC_M"},
    {55, "HWL_VIDEO_FMT_NTSC_N"},
    {56, "HWL_VIDEO_FMT_NTSC_J"},
    {57, "HWL_VIDEO_FMT_NTSC_443"},
};
// Adding or removing a row breaks the build until this count is changed with it.
static_assert(sizeof kFormatNames / sizeof kFormatNames[0] == 36);

// The formats the run-time switch sets: 480 interlaced and progressive,
// 720 progressive, 1080 interlaced and progressive.
bool dynamic_format(uint32_t format) {
  // The 576-line codes 16 and 17 are refused although they have names, while 131 and 133 are
  // accepted although kFormatNames has no row for them.
  switch (format) {
    case 14:
    case 38:
    case 39:
    case 54:
    case 15:
    case 40:
    case 41:
    case 20:
    case 46:
    case 48:
    case 23:
    case 49:
    case 51:
    case 131:
    case 133: return true;
    default: return false;
  }
}

// Runs with the mutex already held by AVSM_SwitchSetPlatform, which has also checked handle and
// window; nothing is checked again here.
void switch_output_format(uint32_t handle, uint32_t window, uint32_t format) {
  AVSM_VIDEO_OUTPUT* output = &gpAVSM->videoOutput[window];
  AVSM_INSTANCE_CONTEXT* avsm = &gpAVSM->instanceContext[avsm_instance_of(handle)];
  const bool analog = avsm->graphType == AVSM_GRAPH_ANALOG;
  if (!analog) AVSM_TRY_AS(kMuteText, HwlOvl_Mute(output->graph.hVideooverlay, TRUE));
  // An instance in any other state is not stopped here.
  if (!analog && (avsm->streamState == AVSM_STREAM_RUNNING_AUDIO_ONLY || avsm->streamState == AVSM_STREAM_RUNNING)) {
    avsm_stop_digital(avsm, AVSM_STREAM_STOP_ALL);
  }
  // Written for an analogue instance too, and ahead of avsm_start_digital, which is handed nothing
  // but the instance.
  avsm->streamState = AVSM_STREAM_RUNNING_AUDIO_ONLY;
  if (!analog) avsm_disconnect_video_display(&output->graph);
  // The init calls below take no format argument, so it has to be in the config before they run.
  output->graph.config.outputFormat = format;
  if (window == AVSM_VIDEOOUTPUT_PRIMARY) {
    avsm_reinit_primary_output(&output->graph);
  } else {
    avsm_init_video_output(&output->graph, window);
  }
  // An analogue graph was neither muted, stopped nor unwired above, so there is nothing to undo.
  if (analog) return;
  // The steps mirror the teardown: wire the display, start the graph, and unmute last so that the
  // picture stays hidden until then.
  avsm_connect_video_display(&output->graph);
  avsm_start_digital(avsm);
  AVSM_TRY_AS(kUnmuteText, HwlOvl_Mute(output->graph.hVideooverlay, FALSE));
}

}  // namespace

const char* avsm_video_format_name(uint32_t format) {
  // The first match wins: 95 gives the 60HZ name and 32 gives HWL_VIDEO_FMT_656. A code without a
  // row, such as 131, gives the fallback text, so the result is never null.
  for (const FormatName& f : kFormatNames) {
    if (f.code == format) return f.name;
  }
  return "who knows";
}

int32_t AVSM_DynSetDisplayMode(uint32_t, uint32_t, uint32_t resolution) {
  // Tested before the module pointer, so an unsupported format is an error even when there is no
  // module, while a supported one then returns success with nothing done.
  if (!dynamic_format(resolution)) return AVSM_ERROR_GRAPH_KIND;
  if (!gpAVSM) return AVSM_SUCCESS;
  VyrCoreMutexGuard hold(gpAVSM->mutex);
  HWL_HANDLE hDisp = gpAVSM->videoOutput[AVSM_VIDEOOUTPUT_PRIMARY].graph.hVideodisplay;
  AVSM_TRY_AS("HwlDisp_SetMode (hDisp, resolution)", HwlDisp_SetMode(hDisp, resolution));
  return AVSM_SUCCESS;
}

int32_t AVSM_SetPLL(uint32_t, uint32_t window, uint32_t resolution) {
  // The pointer is tested before the guard because the mutex lives inside the module. Unlike
  // AVSM_DynSetDisplayMode, the resolution is passed on unfiltered.
  if (!gpAVSM || window >= AVSM_VIDEOOUTPUTS) return AVSM_SUCCESS;
  VyrCoreMutexGuard hold(gpAVSM->mutex);
  HWL_HANDLE hDisp = gpAVSM->videoOutput[window].graph.hVideodisplay;
  AVSM_TRY_AS("HwlDisp_SetPLL (hDisp, resolution)", HwlDisp_SetPLL(hDisp, resolution));
  return AVSM_SUCCESS;
}

int32_t AVSM_SwitchSetPlatform(uint32_t handle, uint32_t zero, uint32_t code, const uint32_t* values) {
  if (!avsm_is_module_handle(handle) || avsm_instance_of(handle) >= AVSM_INSTANCES || !gpAVSM) {
    return AVSM_ERROR_BAD_HANDLE;
  }
  // The low four bits pick the window, the next four the kind: 0x21 is window 1 with kind 0x20,
  // the output format. Higher bits are ignored.
  const uint32_t window = code & 0x0F;
  const uint32_t kind = code & 0xF0;
  if (zero != 0 || window >= AVSM_VIDEOOUTPUTS || !values) return AVSM_ERROR_UNKNOWN_CODE;
  if (kind != kKindAspectRatio && kind != kKindOutputFormat) return AVSM_ERROR_UNKNOWN_CODE;
  VyrCoreMutexGuard hold(gpAVSM->mutex);
  AVSM_VIDEO_OUTPUT* output = &gpAVSM->videoOutput[window];
  if (kind == kKindAspectRatio) {
    if (!output->connected) {
      // The aspect ratio is read from values[0] but the output format from values[1], so a caller
      // setting the format must pass at least two words.
      output->graph.config.aspectRatio = values[0];
      return AVSM_SUCCESS;
    }
    AVSM_TRY_AS(kMuteText, HwlOvl_Mute(output->graph.hVideooverlay, TRUE));
    output->graph.config.aspectRatio = values[0];
    AVSM_TRY_AS(kAspectText, HwlDisp_SetAspectRatio(output->graph.hVideodisplay, output->graph.config.aspectRatio));
    AVSM_TRY_AS(kUnmuteText, HwlOvl_Mute(output->graph.hVideooverlay, FALSE));
    return AVSM_SUCCESS;
  }
  if (!output->connected) {
    output->graph.config.outputFormat = values[1];
    return AVSM_SUCCESS;
  }
  switch_output_format(handle, window, values[1]);
  return AVSM_SUCCESS;
}

int32_t avsm_select_panel_format() {
  // Zeroed first: if the call fills in nothing, kind 0 and timing 0 lead to family 2 and format
  // 49.
  BcmOutputConfig config{};
  BCM_GetOutputConfig(kPanelOutput, &config);
  const uint32_t kind = config.OutputKind;
  // Family 0 mostly picks the 656 formats, family 1 the DVI ones and family 2 the HD ones. Kind 6
  // with timing 12 is family 1 and gives 15, HWL_VIDEO_FMT_DVI_720x480P.
  const int family = kind == 8 ? 0 : (kind == 6 || kind == 7 || kind == 9) ? 1 : 2;
  uint32_t format = 0;
  switch (config.TimingNumber) {
    case 4:
    case 5: format = family == 0 ? 37 : family == 1 ? 23 : 49; break;
    case 6:
    case 7: format = family == 0 ? 35 : family == 1 ? 20 : 46; break;
    case 11:
    case 12: format = family == 0 ? 32 : family == 1 ? 15 : 40; break;
    case 13:
    // Within family 2, kind 1 alone gets 54, the NTSC_M format, instead of 38.
    case 14: format = family == 0 ? 29 : family == 1 ? 14 : (kind == 1 ? 54 : 38); break;
    case 16:
    case 17:
    case 19:
    // From here on families 0 and 1 share a format, so kind 8 also ends up with a DVI code.
    case 20: format = family == 2 ? 49 : 95; break;
    case 21:
    case 22: format = family == 2 ? 6 : 19; break;
    default: format = family == 2 ? 49 : 23; break;
  }
  // Only stored, and without a null test: gpAVSM must be set before this is called.
  gpAVSM->videoOutput[AVSM_VIDEOOUTPUT_PRIMARY].graph.config.videoResolution = format;
  return AVSM_SUCCESS;
}

void avsm_enable_primary_display() {
  AVSM_TRY(HwlDisp_SetEnable(gpAVSM->videoOutput[AVSM_VIDEOOUTPUT_PRIMARY].graph.hVideodisplay, TRUE));
}
