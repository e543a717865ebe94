// The defined state every opened graph starts in: display modes, formats,
// aspect ratios and backgrounds from the board's output configuration, the
// overlays' modes and options with the pictures muted, the I2S outputs'
// modes and the mixers' volume scales, the S/PDIF transmitter muted with
// its channel status, the decoders' stream types, FIFOs and clock recovery
// and the analogue TV-sound decoder on BTSC stereo. The same operations
// serve later for the S/PDIF channel status, the audio decoder's format at
// every digital start and the primary output after an output change.
#include <cstdio>
#include <cstring>

#include "tvapp/BCM/bcm.h"
#include "tvapp/TMW/AVSM/avsm_context.h"
#include "tvapp/TMW/AVSM/avsm_ops.h"
#include "tvapp/TMW/ace/tmw_console.h"
#include "tvapp/chiplib/audio/aadc.h"
#include "tvapp/chiplib/audio/adc.h"
#include "tvapp/chiplib/audio/am.h"
#include "tvapp/chiplib/audio/ap.h"
#include "tvapp/chiplib/audio/i2si.h"
#include "tvapp/chiplib/audio/i2so.h"
#include "tvapp/chiplib/audio/spdif.h"
#include "tvapp/chiplib/capture/hwl_vc.h"
#include "tvapp/chiplib/display/base/hwl_disp.h"
#include "tvapp/chiplib/display/hwl_disp_control.h"
#include "tvapp/chiplib/display/base/disp_mode_table.h"
#include "tvapp/chiplib/hdmi/hwl_hdmi.h"
#include "tvapp/chiplib/ic/hwl_ic.h"
#include "tvapp/chiplib/overlay/hwl_ovl.h"
#include "tvapp/chiplib/overlay/ovl_api.h"
#include "tvapp/chiplib/transport/si/hwl_si.h"
#include "tvapp/chiplib/transport/stc/hwl_stc.h"
#include "tvapp/chiplib/transport/vdc/hwl_vdc.h"

namespace {

// Fills the settings records held in the graphs and hands them to components that are already
// open. On the video side, one board configuration becomes a format, an aspect ratio, a display
// mode and a picture rectangle in graph->config, and avsm_init_video_output then applies that
// record, so the fields must be filled before it runs. The primary path also takes its panel words
// from gpAVSM->OutputConfig, which must match the configuration the fields came from. The decode
// side picks its graphs by digitalInstance and analogInstance and gives each stream interface its
// ring of memory before any stream runs. The int32_t functions here return AVSM_SUCCESS on each
// path.
constexpr const char* kAvsmSource = "KOVA/TMW/AVSM/AVSMInit";

constexpr uint8_t kBlack[3] = {0, 0, 0};
constexpr uint32_t kAadcVolumeRampingOn = 1;
constexpr uint32_t kHdmiUnmuteOutputs = 1;
constexpr uint32_t kHdmiUnmuteMode = 1;
constexpr uint32_t kSpdifStatusChannels = 2;
constexpr int32_t kBoardSources = 9;       // board sources are 0 to 8
constexpr uint32_t kSpdifNonPcm = 0x02;    // channel-status byte 0
constexpr uint32_t kSpdifCopyFree = 0x04;  // byte 0: copying permitted
constexpr uint32_t kSpdif48kHz = 0x02;     // byte 3
// The three category values go into channel-status byte 1; avsm_set_spdif_channel_status picks one
// by the kind of the current input.
constexpr uint8_t kCategoryGeneral = 1;
constexpr uint8_t kCategoryDigitalBroadcast = 100;
constexpr uint8_t kCategoryDvd = 0xE4;
// The one mode value treated as compressed by avsm_set_spdif_channel_status; any other mode takes
// the PCM path.
constexpr uint32_t kSpdifCompressed = 2;

// A FIFO of the memory table as one ring buffer of a stream interface.
void si_fifo(HWL_HANDLE hSi, const AVSM_FIFO& fifo, bool transform, uint32_t transformValue, bool lag) {
  // The record covers the whole FIFO, and its last field is the size less one: 4096 bytes give
  // 4095. The size must not be 0, since the field would then become -1.
  HWL_SI_BUFFER_INFO buffer{fifo.offset, fifo.size, 1, 1, static_cast<int32_t>(fifo.size - 1)};
  AVSM_TRY(HwlSi_SetMemoryType(hSi, HWL_SI_MEMORY_VIDEO));
  AVSM_TRY(HwlSi_AppendBuffer(hSi, 1, &buffer));
  // Without the flag the interface keeps whatever transform it already has, as for the S/PDIF
  // input.
  if (transform) AVSM_TRY(HwlSi_SetDataTransform(hSi, transformValue));
  if (lag) AVSM_TRY(HwlSi_SetFifoLag(hSi, DEFAULT_SI_FIFOLAG));
  // First and last are the same record, so the end of the buffer leads back to its own start. It
  // has to be appended before it can be linked.
  AVSM_TRY(HwlSi_LinkBuffer(hSi, &buffer, &buffer));
}

// The primary output's display settings from one output configuration.
void apply_primary(AVSM_VIDEO_OUTPUT_GRAPH* graph, const BcmOutputConfig* config) {
  graph->config.outputFormat = avsm_output_format(config);
  graph->config.aspectRatio = avsm_output_aspect_ratio(config);
  // Must be set before avsm_display_format_size, which finds the height and width by this mode.
  graph->config.videoResolution = avsm_output_display_mode(config);
  std::memcpy(graph->config.backgroundColour, kBlack, sizeof kBlack);
  avsm_display_format_size(graph, config);
  graph->config.videoSizePosition.top = 0;
  graph->config.videoSizePosition.left = 0;
  // This call reads the panel words from gpAVSM->OutputConfig and not from config, so a changed
  // copy passed in here affects just the fields computed above.
  avsm_init_video_output(graph, AVSM_VIDEOOUTPUT_PRIMARY);
}

// The board's panel table, as the display takes it.
DispPanelTableRequest panel_table(const BcmOutputConfig* config) {
  const uint32_t* w = config->Panel + AVSM_PANEL_TABLE_WORD;
  DispPanelTableRequest r{};
  // Word 0 holds an address as a 32-bit number, widened through uintptr_t to pointer size. Zero
  // means there is no table and becomes null. The request borrows the table and does not copy it.
  r.table = w[0] ? reinterpret_cast<const uint8_t*>(static_cast<uintptr_t>(w[0])) : nullptr;
  r.link_word = w[1];
  r.selector = w[2];
  r.link_format = w[3];
  r.reserved[0] = w[4];
  r.reserved[1] = w[5];
  r.reserved[2] = w[6];
  r.option_a = w[7];
  r.option_b = w[8];
  return r;
}

}  // namespace

// ---- Display settings from the output configuration -----------------------------------------

uint32_t avsm_output_format(const BcmOutputConfig* config) {
  // Kinds 1 and 8 share format 16, and a kind without a case gets 8, the same as kind 2. Kind 6
  // gives 258, which is 256 + 2; the other results are single bits.
  switch (config->OutputKind) {
    case 1:
    case 8: return 16;
    case 2: return 8;
    case 6: return 258;
    case 7: return 8192;
    case 9: return 4096;
    case 10: return 16384;
    default: return 8;
  }
}

// A configured 2 stays 2; every other value, 0 included, becomes 3.
uint32_t avsm_output_aspect_ratio(const BcmOutputConfig* config) { return config->AspectRatio == 2 ? 2 : 3; }

// Chooses the mode by timing number, and for most timings the output kind then decides between two
// modes: timing 6 gives 20 for kinds 6 to 10 and 46 for the others. A new result also needs a case
// in avsm_display_format_size, or the graph keeps the rectangle of the previous mode.
uint32_t avsm_output_display_mode(const BcmOutputConfig* config) {
  const uint32_t kind = config->OutputKind;
  const bool dvi = kind >= 6 && kind <= 10;
  switch (config->TimingNumber) {
    case 1: return dvi ? 133 : 128;
    case 2: return dvi ? 131 : 128;
    case 6:
    case 7: return dvi ? 20 : 46;
    case 11:
    case 12: return dvi ? 15 : 40;
    case 13:
    // The one timing pair where kind 1 differs from the other kinds outside 6 to 10: it gets 54,
    // kinds 6 to 10 get 14 and the rest 38.
    case 14: return kind == 1 ? 54 : dvi ? 14 : 38;
    case 15: return dvi ? 124 : 49;
    case 16:
    case 17:
    case 19:
    case 20: return dvi ? 101 : 49;
    case 21:
    case 22: return dvi ? 19 : 46;
    case 23: return dvi ? 136 : 49;
    case 25:
    case 26:
    case 27:
    // These timings give the same mode for every kind. The mode number says nothing about the
    // timing itself, so avsm_init_video_output takes that from the panel words.
    case 28: return HWL_VIDEO_FMT_DVI_XXXXxXXXXP;
    default: return dvi ? 23 : 49;
  }
}

// Finds height, width and size class for the mode already stored in the graph. The results stay in
// locals until the end, so a mode without a case returns early and leaves the old rectangle and
// class together. Mode 46, for example, stores height 720, width 1280 and class 2. The
// configuration is consulted just for the panel-timed mode.
void avsm_display_format_size(AVSM_VIDEO_OUTPUT_GRAPH* graph, const BcmOutputConfig* config) {
  uint16_t height = 0, width = 0;
  uint32_t sizeClass = 0;
  switch (graph->config.videoResolution) {
    case 1:
    case 13: height = 480, width = 640, sizeClass = 6; break;
    case 2:
    case 14:
    case 15:
    case 29:
    case 32:
    case 38:
    case 39:
    case 40:
    case 41:
    case 54: height = 480, width = 720, sizeClass = 1; break;
    case 4:
    case 16:
    case 17: height = 576, width = 720, sizeClass = 5; break;
    case 5: height = 600, width = 800, sizeClass = 4; break;
    case 6:
    case 19: height = 768, width = 1024, sizeClass = 3; break;
    case 7:
    case 20:
    case 46:
    case 48: height = 720, width = 1280, sizeClass = 2; break;
    case 10:
    case 23:
    case 37:
    case 49:
    case 51:
    case 128:
    case 131:
    case 133: height = 1080, width = 1920, sizeClass = 0; break;
    // The class can't be worked out from the dimensions: 1366 by 768 is class 7 for mode 95, but
    // class 8 for mode 101 and for timing 25.
    case 95: height = 768, width = 1366, sizeClass = 7; break;
    case 101: height = 768, width = 1366, sizeClass = 8; break;
    case 124:
    case 136: height = 900, width = 1440, sizeClass = 9; break;
    case HWL_VIDEO_FMT_DVI_XXXXxXXXXP:
      // The panel-timed mode has no size of its own, so the timing number decides: 26 gives 1680
      // by 1050. A timing without a case leaves the graph as it was.
      switch (config->TimingNumber) {
        case 26: height = 1050, width = 1680, sizeClass = 10; break;
        case 25: height = 768, width = 1366, sizeClass = 8; break;
        case 27: height = 1080, width = 1920, sizeClass = 0; break;
        default: return;
      }
      break;
    default: return;
  }
  graph->config.videoSizePosition.height = height;
  graph->config.videoSizePosition.width = width;
  graph->outputSizeClass = sizeClass;
}

// Divides the pixel clock by the pixels in one frame, the totals being stored one less than their
// real count. With totals 2199 and 1124 and a clock of 148500000, the divisor is 2200 * 1125 =
// 2475000 and the rate 60.0.
double avsm_panel_refresh_rate(const uint32_t* timing) {
  uint32_t divisor = (timing[AVSM_TIMING_HTOTAL] + 1) * (timing[AVSM_TIMING_VTOTAL] + 1);
  // The halved scan doubles the divisor: the same numbers give 148500000 / 4950000 = 30.0.
  if (timing[AVSM_TIMING_SCAN] == AVSM_TIMING_SCAN_HALVED) divisor *= 2;
  // The arithmetic is unsigned, so a total of 0xFFFFFFFF wraps to 0 when 1 is added. The test
  // keeps that from becoming a division by zero.
  if (divisor == 0) return 0.0;
  return static_cast<double>(timing[AVSM_TIMING_PIXEL_CLOCK]) / static_cast<double>(divisor);
}

// ---- Outputs ---------------------------------------------------------------------------------------

int32_t avsm_init_video_output(AVSM_VIDEO_OUTPUT_GRAPH* graph, uint32_t selector) {
  // The VCR output gets its display settings and returns here. avsm_open_video_output opens no hIC
  // for it, so it must not reach the picture mute at the end.
  if (selector >= AVSM_VIDEOOUTPUT_VCR) {
    AVSM_TRY(HwlDisp_SetMode(graph->hVideodisplay, graph->config.videoResolution));
    AVSM_TRY(HwlDisp_SetEnable(graph->hVideodisplay, FALSE));
    AVSM_TRY(HwlDisp_SetOutput(graph->hVideodisplay, graph->config.outputFormat));
    AVSM_TRY(HwlDisp_SetAspectRatio(graph->hVideodisplay, graph->config.aspectRatio));
    return AVSM_SUCCESS;
  }
  if (selector == AVSM_VIDEOOUTPUT_PRIMARY) {
    // The panel words come from the module's stored configuration, so callers have to update that
    // before calling with new settings.
    const BcmOutputConfig* output = &gpAVSM->OutputConfig;
    if (graph->config.videoResolution == HWL_VIDEO_FMT_DVI_XXXXxXXXXP) {
      DispModeRequest timing{};
      // The length is that of the request's timing array, so the panel block must hold that many
      // bytes from AVSM_PANEL_TIMING_WORD on.
      std::memcpy(timing.timing_dvi, output->Panel + AVSM_PANEL_TIMING_WORD, sizeof timing.timing_dvi);
      AVSM_TRY(HwlDisp_SetModeEx1(graph->hVideodisplay, HWL_VIDEO_FMT_DVI_XXXXxXXXXP, &timing, 0));
      tmw_console("\n Display Refresh Rate = %.2f \n", avsm_panel_refresh_rate(timing.timing_dvi));
    } else {
      // The table request is built afresh on each call, so it follows the configuration stored at
      // that moment, and it goes to the display before the mode is set.
      const DispPanelTableRequest table = panel_table(output);
      HwlDisp_SetPanelTable(graph->hVideodisplay, &table);
      AVSM_TRY(HwlDisp_SetMode(graph->hVideodisplay, graph->config.videoResolution));
    }
    AVSM_TRY(HwlDisp_SetBackgroundColour(graph->hVideodisplay, kBlack));
    AVSM_TRY(HwlDisp_SetEnable(graph->hVideodisplay, FALSE));
    // The graph is marked enabled although the display has just been switched off, so this field
    // does not tell the hardware's state here. avsm_reinit_primary_output switches the display on
    // itself.
    graph->config.enable = 1;
    AVSM_TRY(HwlDisp_SetOutput(graph->hVideodisplay, graph->config.outputFormat));
    AVSM_TRY(HwlDisp_SetAspectRatio(graph->hVideodisplay, graph->config.aspectRatio));
    AVSM_TRY(HwlOvl_SetOverlayMode(graph->hVideooverlay, HWL_OVL_MODE_NEW));
  } else {
    // The PIP graph's display handle is opened on HWL_DISPLAY_0, as the primary's is. Mode, format
    // and aspect ratio are therefore left to the primary branch, and just the overlay is set up.
    AVSM_TRY(HwlOvl_SetOverlayMode(graph->hVideooverlay, HWL_OVL_MODE_NEW));
  }
  uint32_t options = 0;
  AVSM_TRY(HwlOvl_GetUserOptions(graph->hVideooverlay, &options));
  // Bits outside the two masks keep the value read from the overlay. Clearing comes first, so a
  // bit present in both masks ends up set.
  options &= ~AVSM_OVL_OPTIONS_CLEARED;
  options |= AVSM_OVL_OPTIONS_SET;
  AVSM_TRY(HwlOvl_SetUserOptions(graph->hVideooverlay, options));
  // The graph keeps the same word that was written to the overlay.
  graph->config.userOptions = options;
  AVSM_TRY(HwlIc_PcMutePicture(graph->hIC, TRUE));
  return AVSM_SUCCESS;
}

// Reads the main output's configuration again and takes an open primary graph through the full
// initialisation. Unlike apply_primary it leaves the stored background colour alone, and it ends
// with the display switched on. The initialisation mutes the picture and nothing here lifts that.
int32_t avsm_reinit_primary_output(AVSM_VIDEO_OUTPUT_GRAPH* graph) {
  BcmOutputConfig config{};
  BCM_GetOutputConfig(BCM_DEST_MAIN_VIDEO, &config);
  graph->config.outputFormat = avsm_output_format(&config);
  graph->config.aspectRatio = avsm_output_aspect_ratio(&config);
  graph->config.videoResolution = avsm_output_display_mode(&config);
  avsm_display_format_size(graph, &config);
  graph->config.videoSizePosition.top = 0;
  graph->config.videoSizePosition.left = 0;
  // Has to come before avsm_init_video_output, which reads the panel timing and table from here.
  // Otherwise the new mode would be applied with the old panel words.
  gpAVSM->OutputConfig = config;
  avsm_init_video_output(graph, AVSM_VIDEOOUTPUT_PRIMARY);
  // Needed because the initialisation above leaves the display disabled.
  AVSM_TRY(HwlDisp_SetEnable(graph->hVideodisplay, TRUE));
  return AVSM_SUCCESS;
}

int32_t avsm_config_audio_processor(HWL_HANDLE hAp, const AVSM_AP_SETTINGS* settings) {
  AVSM_TRY(HwlAp_SetStreamType(hAp, settings->inputStreamType, settings->outputStreamType));
  AVSM_TRY(HwlAp_SetSyncControl(hAp, settings->syncEnabled));
  // The 16-bit PCM resolution is set for output types other than PCM. The settings built in
  // avsm_init_audio_output and avsm_init_decode_graphs have PCM output and skip it.
  if (settings->outputStreamType != AVSM_AP_STREAM_PCM) AVSM_TRY(HwlAp_SetPcmRes(hAp, HWL_DATA_RES_16));
  return AVSM_SUCCESS;
}

// The caller fills config.deviceMode and config.deviceConfig first, since they go straight to the
// I2S output. A nonzero lineout also sets up the audio processor, which avsm_open_audio_output
// opens for the line output and not for the TV output.
int32_t avsm_init_audio_output(AVSM_AUDIO_OUTPUT_GRAPH* graph, uint32_t lineout, const uint32_t* audio) {
  graph->stopped = 1;
  if (lineout) {
    graph->apSettings = {AVSM_AP_STREAM_PCM, AVSM_AP_STREAM_PCM, FALSE};
    avsm_config_audio_processor(graph->hAp, &graph->apSettings);
    AVSM_TRY(HwlAm_SetVolumeConfig(graph->hAudioMixer, DEFAULT_AM_MAXVOLUMELEVEL, DEFAULT_AM_VOLUME_STEP,
                                   DEFAULT_AM_MAXVOLUMELEVEL - 2, HWL_AM_STREAM_CHANNEL));
    AVSM_TRY(HwlAm_SetVolume(graph->hAudioMixer, HWL_AM_STREAM_CHANNEL, DEFAULT_AM_MAXVOLUMELEVEL));
  } else {
    // The TV output gets its volume scale here but no level; avsm_init_outputs then adds the scale
    // and level of its secondary channel.
    AVSM_TRY(HwlAm_SetVolumeConfig(graph->hAudioMixer, DEFAULT_AM_MAXVOLUMELEVEL, DEFAULT_AM_VOLUME_STEP,
                                   DEFAULT_AM_MAXVOLUMELEVEL - 2, DEFAULT_AM_CHANNEL));
  }
  AVSM_TRY(HwlI2SO_SetMode(graph->hI2so, &graph->config.deviceMode));
  AVSM_TRY(HwlI2SO_SetConfig(graph->hI2so, &graph->config.deviceConfig));
  // A null audio pointer counts as no internal DAC, the same as a zero word, and selects the I2S
  // output.
  const bool dac = audio && audio[AVSM_AUDIO_INTERNAL_DAC_WORD] != 0;
  AVSM_TRY(HwlI2SO_SetI2SOutputMode(graph->hI2so, dac ? HWL_I2SO_USE_DAC : HWL_I2SO_USE_I2SO));
  return AVSM_SUCCESS;
}

// Sets the transmitter's mode, then builds the status bytes from the mode, the input that
// BCM_GetSource reports and the graph type. Compressed sound from a tuner on the digital graph
// gives byte 0 = 0x02 | 0x04 = 0x06, byte 1 = 100 and byte 3 = 0x02. PCM from HDMI that is not DVI
// gives 0x00, 0xE4 and 0x02.
int32_t avsm_set_spdif_channel_status(AVSM_SPDIF_OUTPUT_GRAPH* graph, uint32_t mode, uint32_t graphType) {
  graph->stopped = 1;
  const bool compressed = mode == kSpdifCompressed;
  graph->config.deviceMode = compressed ? HwlSPDIFDeviceMode{1, 0, 0} : HwlSPDIFDeviceMode{0, 0, 0};
  graph->config.status = kSpdifStatusChannels;
  AVSM_TRY(HwlSPDIF_SetMode(graph->hSpdif, &graph->config.deviceMode));
  AVSM_TRY(HwlSPDIF_SetConfig(graph->hSpdif, &graph->config.deviceConfig));

  uint8_t status[kSpdifStatusBytes] = {};
  if (compressed) {
    status[0] = kSpdifNonPcm;
  } else {
    status[3] = kSpdif48kHz;
  }
  // Starts outside the valid range, so if no source is reported the block below is skipped and the
  // status keeps just its non-PCM or 48 kHz mark.
  int32_t source = -1;
  uint32_t index = 0;
  BCM_GetSource(0, &source, &index);
  if (source >= 0 && source < kBoardSources) {
    InputConfig input{};
    BCM_GetInputConfig(source, index, &input);
    const uint32_t type = input.InputKind;
    if (type == BCM_INPUT_KIND_HDMI) {
      const bool dvi = BCM_IsHdmiDvi() != 0;
      // Compressed sound over HDMI proper is the one HDMI case with the general category; PCM, and
      // anything on a DVI connection, gets the DVD value.
      status[1] = !compressed || dvi ? kCategoryDvd : kCategoryGeneral;
      if (dvi) {
        status[0] |= kSpdifCopyFree;
      } else {
        status[0] &= static_cast<uint8_t>(~kSpdifCopyFree);
      }
    } else {
      if (type == BCM_INPUT_KIND_TUNER && graphType == AVSM_GRAPH_DIGITAL) {
        status[1] = kCategoryDigitalBroadcast;
        // The PCM path has set the 48 kHz mark already; compressed sound gets it just here, for
        // digital tuner broadcasts.
        if (compressed) status[3] = kSpdif48kHz;
      } else {
        status[1] = kCategoryGeneral;
      }
      status[0] |= kSpdifCopyFree;
    }
  }
  AVSM_TRY(HwlSPDIF_SetChannelStatus(graph->hSpdif, graph->config.status, status));
  return AVSM_SUCCESS;
}

// Needs the handles from avsm_open_output_graphs. The VCR, the primary, the two audio outputs and
// S/PDIF are set up in turn, and each graph's config is filled before the function that applies it
// is called.
int32_t avsm_init_outputs(AVSM_MODULE* avsm) {
  AVSM_VIDEO_OUTPUT_GRAPH* primary = &avsm->videoOutput[AVSM_VIDEOOUTPUT_PRIMARY].graph;
  AVSM_VIDEO_OUTPUT_GRAPH* pip = &avsm->videoOutput[AVSM_VIDEOOUTPUT_PIP].graph;
  AVSM_VIDEO_OUTPUT_GRAPH* vcr = &avsm->videoOutput[AVSM_VIDEOOUTPUT_VCR].graph;
  AVSM_TRY(HwlOvl_SetZOrder(pip->hVideooverlay, primary->hVideooverlay, nullptr));
  BcmOutputConfig config = avsm->OutputConfig;

  // The VCR's settings are fixed and do not come from the board. They don't pass through
  // avsm_display_format_size, so the rectangle is written by hand; it matches the 480 and 720
  // which that function gives for mode 54.
  vcr->config.videoResolution = 54;
  vcr->config.outputFormat = 16;
  vcr->config.scalingMode = 5;
  vcr->config.aspectRatio = 2;
  vcr->config.videoSizePosition = HWL_RECT{0, 0, 480, 720};
  for (AVSM_VIDEO_OUTPUT& v : avsm->videoOutput) v.connected = 0;
  avsm->audioOutput[AUDIOOUTPUT_TV].connected = 0;
  avsm_init_video_output(vcr, AVSM_VIDEOOUTPUT_VCR);

  primary->config.scalingMode = 0;
  if (config.OutputKind == 1) {
    // An output of kind 1 is brought up as kind 2 with format 6 first.
    BcmOutputConfig first = config;
    first.OutputKind = 2;
    // Kind 2 with timing 6 resolves to format 8 and mode 46, so the display goes through 1280 by
    // 720 before its real settings.
    first.TimingNumber = 6;
    apply_primary(primary, &first);
  }
  // For kind 1 this is the second full pass, and it overwrites every setting the first one stored
  // in the graph.
  apply_primary(primary, &config);

  AVSM_AUDIO_OUTPUT_GRAPH* tv = &avsm->audioOutput[AUDIOOUTPUT_TV].graph;
  tv->config.deviceMode = {AVSM_AP_STREAM_PCM, 1, 0};
  tv->config.deviceConfig = {0, 0, 0, 0};
  avsm_init_audio_output(tv, 0, config.Audio);
  // The call above scaled just the default channel. The secondary channel gets the same scale
  // here, and its level is set to the maximum.
  AVSM_TRY(HwlAm_SetVolumeConfig(tv->hAudioMixer, DEFAULT_AM_MAXVOLUMELEVEL, DEFAULT_AM_VOLUME_STEP,
                                 DEFAULT_AM_MAXVOLUMELEVEL - 2, HWL_AM_STREAM_SECONDARY_CHANNEL));
  AVSM_TRY(HwlAm_SetVolume(tv->hAudioMixer, HWL_AM_STREAM_SECONDARY_CHANNEL, DEFAULT_AM_MAXVOLUMELEVEL));
  AVSM_TRY(HwlI2SO_SetMode(tv->hI2soTert, &tv->config.deviceMode));
  AVSM_TRY(HwlI2SO_SetConfig(tv->hI2soTert, &tv->config.deviceConfig));
  // The tertiary output shares the mode and configuration of the first, but stays on I2S whatever
  // the board's internal-DAC word says.
  AVSM_TRY(HwlI2SO_SetI2SOutputMode(tv->hI2soTert, HWL_I2SO_USE_I2SO));

  AVSM_AUDIO_OUTPUT_GRAPH* line = &avsm->audioOutput[AUDIOOUTPUT_LINEOUT].graph;
  line->config.deviceMode = {AVSM_AP_STREAM_PCM, 1, 0};
  line->config.deviceConfig = {0, 1, 0, 0};
  avsm_init_audio_output(line, 1, config.Audio);

  // Muted before the mode and status change, so that neither is heard.
  AVSM_TRY(HwlSPDIF_Mute(avsm->spdifOutput.graph.hSpdif, TRUE));
  // Mode 0 selects PCM. With the analogue graph type a tuner input gets the general category until
  // a later call passes the digital type.
  avsm_set_spdif_channel_status(&avsm->spdifOutput.graph, 0, AVSM_GRAPH_ANALOG);
  return AVSM_SUCCESS;
}

// ---- Decoders ------------------------------------------------------------------------------------------

int32_t avsm_config_audio_decoder(HWL_HANDLE hAdc, const AVSM_ADC_SETTINGS* settings) {
  // A bit test, so any stream type carrying the AC-3 flag gets its compression mode, and the mode
  // is set before the input format. For other types ac3CompressionMode is not read.
  if (settings->streamType & AVSM_ADC_AC3_FLAG) AVSM_TRY(HwlAdc_SetAc3CompMode(hAdc, settings->ac3CompressionMode));
  AVSM_TRY(HwlAdc_SetInputFormat(hAdc, settings->streamType));
  AVSM_TRY(HwlAdc_SetAudioMode(hAdc, settings->outputMode));
  AVSM_TRY(HwlAdc_SetSpdifMode(hAdc, FALSE));
  AVSM_TRY(HwlAdc_SetSyncThreshold(hAdc, DEFAULT_AUDIO_SYNC_THRESHOLD));
  return AVSM_SUCCESS;
}

// Type 3 selects AC-3, and types 1 and 2 select MPEG. Any other type returns with the decoder and
// its stored settings unchanged, and so does an instance with no PCM decoder attached.
int32_t avsm_set_audio_decoder_format(AVSM_INSTANCE_CONTEXT* avsm, uint32_t audioType) {
  AVSM_DIGITAL_AUDIO_DECODE* pcm = avsm->graph.digital.pcmDecode;
  if (!pcm) return AVSM_SUCCESS;
  if (audioType == 3) {
    pcm->adcSettings.streamType = AVSM_ADC_STREAM_AC3;
    pcm->adcSettings.ac3CompressionMode = HWL_ADC_COMP_LINE;
  } else if (audioType == 1 || audioType == 2) {
    pcm->adcSettings.streamType = AVSM_ADC_STREAM_MPEG;
  } else {
    return AVSM_SUCCESS;
  }
  pcm->adcSettings.outputMode = 0;
  avsm_config_audio_decoder(pcm->hAdc, &pcm->adcSettings);
  return AVSM_SUCCESS;
}

// Used for either digital video decoder. The clock's source and recovery mode are set before PCR
// extraction is switched on, so the first PCR already meets the intended settings.
int32_t avsm_init_video_decode(AVSM_DIGITAL_VIDEO_DECODE* videoDecode) {
  videoDecode->streamType = AVSM_VDC_STREAM_TYPE;
  AVSM_TRY(HwlVdc_SetStreamType(videoDecode->hVdc, videoDecode->streamType));
  // Kept in the graph and not passed on here. The height is 1088 because MPEG codes pictures in
  // 16-line macroblocks, and 1080 rounds up to 68 * 16.
  videoDecode->pictureBuffers = HwlVdcPictureBuffers{6, 1920, 1088, 1920, 1088, 0, 0};
  videoDecode->stopped = 1;
  videoDecode->restoreConceal = 0;
  videoDecode->errorConcealVal = AVSM_VDC_ERROR_CONCEAL;
  AVSM_TRY(HwlVdc_SynchronizeVideo(videoDecode->hVdc, TRUE));
  AVSM_TRY(HwlStc_SetPrimary(videoDecode->hSTC));
  AVSM_TRY(HwlStc_SetClkSource(videoDecode->hSTC, DEFAULT_STC_VIDEOCLKSRC));
  AVSM_TRY(HwlStc_SetRecoveryMode(videoDecode->hSTC, DEFAULT_STC_VIDEO_RECOVERY_MODE));
  AVSM_TRY(HwlStc_ExtractPcr(videoDecode->hSTC, TRUE));
  return AVSM_SUCCESS;
}

// kinds is a bit mask, so one call can set up both graphs; avsm_open_decode_graphs, by contrast,
// compares its kind for equality. An instance number without a branch here sets nothing up.
int32_t avsm_init_decode_graphs(AVSM_MODULE* avsm, uint32_t kinds) {
  const AVSM_MEMORY_INFO* memory = avsm->videoMemoryInfo;
  if (kinds & AVSM_GRAPH_DIGITAL) {
    if (avsm->digitalInstance == 0) {
      avsm_init_video_decode(&avsm->digitalVideoDecode[AVSM_VIDEO_DECODE_1]);
      AVSM_DIGITAL_AUDIO_DECODE* a = &avsm->digitalAudioDecode[AVSM_AUDIO_DECODE_1];
      a->stopped = 1;
      si_fifo(a->hSi, memory->adcInput, true, HWL_SI_TRANSFORM_REVERSE, true);
      AVSM_TRY(HwlStc_SetClkSource(a->hSTC, DEFAULT_STC_AUDIOCLKSRC));
      si_fifo(a->hSi_Apr, memory->aprInput, true, HWL_SI_TRANSFORM_NONE, true);
      // This interface is opened as HWL_SI_BUFFER_READ, unlike the two FIFO inputs above, and it
      // is given no FIFO lag.
      si_fifo(a->hSiOut, memory->aprOutput1, true, HWL_SI_TRANSFORM_NONE, false);
      a->apSettings = {AVSM_AP_STREAM_PCM, AVSM_AP_STREAM_PCM, FALSE};
      avsm_config_audio_processor(a->hAp, &a->apSettings);
      AVSM_SPDIF_DECODE* s = &avsm->spdifDecode;
      s->stopped = 1;
      si_fifo(s->hSi, memory->spdifInput, false, 0, true);
    } else if (avsm->digitalInstance == 2) {
      // The second digital decoder has video alone here; audio and S/PDIF belong to instance 0.
      avsm_init_video_decode(&avsm->digitalVideoDecode[AVSM_VIDEO_DECODE_2]);
    }
  }
  if (kinds & AVSM_GRAPH_ANALOG) {
    const void* vgaTable = nullptr;
    uint32_t vgaLength = 0;
    BCM_GetVgaModeTable(&vgaTable, &vgaLength);
    const uint32_t length = static_cast<uint16_t>(vgaLength);
    if (avsm->analogInstance == 1) {
      avsm->analogVideoDecode[AVSM_VIDEO_DECODE_1].stopped = 1;
      AVSM_ANALOG_AUDIO_DECODE* a = &avsm->analogAudioDecode[AVSM_AUDIO_DECODE_1];
      a->stopped = 1;
      a->i2siMode = HwlI2SIMode{1, 0, 0, 0};
      a->i2siPin = HWL_I2SC;
      AVSM_TRY(HwlAadc_SetInput(a->hAadc, HWL_AADC_INPUT_IF));
      AVSM_TRY(HwlAadc_SetStandard(a->hAadc, HWL_AADC_STANDARD_BTSC_NORTH_AMERICA));
      AVSM_TRY(HwlAadc_SetSamplingRate(a->hAadc, HWL_AADC_SAMPLING_RATE_48_00_KHZ, AVSM_AADC_CLOCK_MULTIPLE_256));
      AVSM_TRY(HwlAadc_SetConfig(a->hAadc, HWL_AADC_CONFIG_OPTION_VOLUME_RAMPING, kAadcVolumeRampingOn));
      AVSM_TRY(HwlAadc_SetVolumeRamping(a->hAadc, DEFAULT_AADC_RAMPING_PERIOD));
      AVSM_TRY(HwlAadc_SetMode(a->hAadc, HWL_AADC_MODE_STEREO));
      AVSM_TRY(HwlI2SI_SetMode(a->hI2si, &a->i2siMode));
      AVSM_TRY(HwlI2SI_SetPin(a->hI2si, a->i2siPin));
      HwlHdmi_SetUnmuteMode(a->hHmdi, kHdmiUnmuteOutputs, kHdmiUnmuteMode);
      // The compressed HDMI sound's pre-processing output: a ring of 16 blocks.
      AVSM_TRY(HwlSi_SetMemoryType(a->hSiOutAc3PreProc, HWL_SI_MEMORY_VIDEO));
      HWL_SI_BUFFER_INFO ring[APR_PREPROC_NUMBEROF_DESTINATION_BUFFERS];
      for (uint32_t i = 0; i < APR_PREPROC_NUMBEROF_DESTINATION_BUFFERS; ++i) {
        const uint32_t size = memory->aprOutput2.size[i];
        // Same form as in si_fifo, size less one in the last field, but the fourth field is 0
        // where si_fifo passes 1.
        ring[i] = HWL_SI_BUFFER_INFO{memory->aprOutput2.offset[i], size, 1, 0, static_cast<int32_t>(size - 1)};
        AVSM_TRY(HwlSi_AppendBuffer(a->hSiOutAc3PreProc, 1, &ring[i]));
      }
      // Linking the last block to the first closes the ring. All blocks have to be appended by
      // then.
      AVSM_TRY(HwlSi_LinkBuffer(a->hSiOutAc3PreProc, &ring[APR_PREPROC_NUMBEROF_DESTINATION_BUFFERS - 1], &ring[0]));
      AVSM_TRY(HwlSi_SetDataTransform(a->hSiOutAc3PreProc, HWL_SI_TRANSFORM_REVERSE));
      // Both analogue decoders load the same table; the last argument is 0 for the first and 1 for
      // the second.
      HwlVc_ModeDetectLoadVgaLUT(avsm->analogVideoDecode[AVSM_VIDEO_DECODE_1].hVcHigh, vgaTable, length, 0);
    } else if (avsm->analogInstance == 3) {
      avsm->analogVideoDecode[AVSM_VIDEO_DECODE_2].stopped = 1;
      HwlVc_ModeDetectLoadVgaLUT(avsm->analogVideoDecode[AVSM_VIDEO_DECODE_2].hVcHigh, vgaTable, length, 1);
    }
  }
  return AVSM_SUCCESS;
}
