// Opening and closing the chip-library components of the stream manager's
// graphs: the three video outputs, the two audio outputs and S/PDIF, the
// loopback line buffers with their buffer sizes, the decode components of
// the digital and the analogue graph and the primary audio container.
// Every instance is opened shared on the module's chip handle; the flag
// that says whether it existed before is not used.
#include <algorithm>

#include "tvapp/TMW/AVSM/avsm_context.h"
#include "tvapp/TMW/AVSM/avsm_ops.h"
#include "tvapp/TMW/DMX/dmx.h"
#include "tvapp/chiplib/audio/aadc.h"
#include "tvapp/chiplib/audio/adc.h"
#include "tvapp/chiplib/audio/am.h"
#include "tvapp/chiplib/audio/ap.h"
#include "tvapp/chiplib/audio/apr.h"
#include "tvapp/chiplib/audio/i2si.h"
#include "tvapp/chiplib/audio/i2so.h"
#include "tvapp/chiplib/audio/spdif.h"
#include "tvapp/chiplib/avdc/hwl_avdc.h"
#include "tvapp/chiplib/capture/hwl_vc.h"
#include "tvapp/chiplib/capture/vc_state.h"
#include "tvapp/chiplib/display/base/hwl_disp.h"
#include "tvapp/chiplib/audio/fw_audio.h"
#include "tvapp/chiplib/hdmi/hwl_hdmi.h"
#include "tvapp/chiplib/ic/hwl_ic.h"
#include "tvapp/chiplib/overlay/hwl_ovl.h"
#include "tvapp/chiplib/overlay/ovl_lb.h"
#include "tvapp/chiplib/transport/si/hwl_si.h"
#include "tvapp/chiplib/transport/stc/hwl_stc.h"
#include "tvapp/chiplib/transport/vdc/hwl_vdc.h"

namespace {

// Opens the handles that the graphs keep and closes them again, choosing the components by output
// number or by graph kind and instance. One handle in each output, digital decoder and S/PDIF
// graph doubles as its open mark: the close function returns or skips when it is null and clears
// it at the end, so a repeated close does nothing. The analogue decode graph has no such mark.
// Overlays must be open before their line buffers. The digital and the analogue graph open several
// of the same audio instances, and each closes its own handles.
constexpr const char* kAvsmSource = "KOVA/TMW/AVSM/AVSMOpen";
// The failure line's text of the line-buffer opens.
constexpr const char* kLineBufferOpenText = "HwlOvl_LBOpen( graph->hVideooverlay, &graph->hLb )";

// Each capture is opened for video and VBI together. The bits are combined with vcName and a bus
// bit, so the name must leave them free.
constexpr uint32_t kVcPorts = HWL_VC_VIDEO | HWL_VC_VBI;

// The size the line buffer needs for one picture, from its query record.
uint32_t line_buffer_size(HWL_HANDLE lb, uint32_t srcWidth, uint32_t srcHeight, int32_t dstWidth, int32_t dstHeight,
                          int32_t format, uint32_t features) {
  // The record carries the question and the answer: the call reads the picture sizes and writes
  // the result to size. That field starts at 0, so 0 comes back if the call writes nothing.
  OvlLBBufRequest query{};
  query.src_width = srcWidth;
  query.src_height = srcHeight;
  query.out_width = dstWidth;
  query.out_height = dstHeight;
  query.layout = format;
  query.planar = 1;
  query.progressive = 1;
  query.size = 0;
  query.features = features;
  query.four_buffer = 1;
  query.buffers = 0;
  query.reserved = 0;
  AVSM_TRY(HwlOvl_LBCalcBufSize(lb, &query));
  return query.size;
}

// The largest of the PIP window's sizes.
uint32_t pip_line_buffer_size(HWL_HANDLE lb) {
  // Each window is measured from a 1920 by 1088 source and the largest need wins, so one buffer
  // serves all three window sizes.
  constexpr int32_t kWindows[3][2] = {{426, 240}, {455, 256}, {640, 360}};
  uint32_t largest = 0;
  for (const auto& w : kWindows) {
    largest = std::max(largest, line_buffer_size(lb, 1920, 1088, w[0], w[1], AVSM_LB_FORMAT_PACKED, 0));
  }
  return largest;
}

}  // namespace

// ---- Outputs ---------------------------------------------------------------------------------------

int32_t avsm_open_video_output(AVSM_VIDEO_OUTPUT_GRAPH* graph, HwlProcessContext* chip, uint32_t output) {
  uint32_t bExist = 0;
  // The number picks the components and must belong to the graph passed in; nothing here checks
  // that the two match.
  switch (output) {
    case AVSM_VIDEOOUTPUT_PRIMARY:
      AVSM_TRY(HwlDisp_Open(&graph->hVideodisplay, chip, HWL_DISPLAY_0, HWL_MODE_SHARED, &bExist));
      AVSM_TRY(HwlIc_Open(&graph->hIC, chip, HWL_PRI_IC1, HWL_MODE_SHARED, &bExist));
      AVSM_TRY(HwlOvl_Open(&graph->hVideooverlay, chip, HWL_OVL_V0SCALE, HWL_MODE_SHARED, &bExist));
      break;
    case AVSM_VIDEOOUTPUT_PIP:
      // The same display instance as the primary output. The PIP graph differs from it in its
      // overlay and its hIC.
      AVSM_TRY(HwlDisp_Open(&graph->hVideodisplay, chip, HWL_DISPLAY_0, HWL_MODE_SHARED, &bExist));
      AVSM_TRY(HwlIc_Open(&graph->hIC, chip, HWL_SEC_IC, HWL_MODE_SHARED, &bExist));
      AVSM_TRY(HwlOvl_Open(&graph->hVideooverlay, chip, HWL_OVL_V1SCALE, HWL_MODE_SHARED, &bExist));
      break;
    case AVSM_VIDEOOUTPUT_VCR:
      // The VCR has a display of its own but opens the same overlay instance as the PIP output. It
      // gets no hIC, so its initialisation and its close leave that handle out.
      AVSM_TRY(HwlDisp_Open(&graph->hVideodisplay, chip, HWL_DISPLAY_1, HWL_MODE_SHARED, &bExist));
      AVSM_TRY(HwlOvl_Open(&graph->hVideooverlay, chip, HWL_OVL_V1SCALE, HWL_MODE_SHARED, &bExist));
      break;
    // An unknown output opens nothing and still reports success.
    default: break;
  }
  return AVSM_SUCCESS;
}

int32_t avsm_open_audio_output(AVSM_AUDIO_OUTPUT_GRAPH* graph, HwlProcessContext* chip, uint32_t output) {
  uint32_t bExist = 0;
  // The TV output has a mixer and two I2S outputs but no audio processor; any other number gets a
  // processor, a mixer and one I2S output. Initialisation and close depend on the same split.
  if (output == AUDIOOUTPUT_TV) {
    AVSM_TRY(HwlAm_Open(&graph->hAudioMixer, chip, HWL_AM_PRIMARY, HWL_MODE_SHARED, &bExist));
    AVSM_TRY(HwlI2SO_Open(&graph->hI2so, chip, HWL_I2SO_PRIMARY, HWL_MODE_SHARED, &bExist));
    AVSM_TRY(HwlI2SO_Open(&graph->hI2soTert, chip, HWL_I2SO_TERTIARY, HWL_MODE_SHARED, &bExist));
  } else {
    AVSM_TRY(HwlAp_Open(&graph->hAp, chip, HWL_AP_SECONDARY, HWL_MODE_SHARED, &bExist));
    AVSM_TRY(HwlAm_Open(&graph->hAudioMixer, chip, HWL_AM_SECONDARY, HWL_MODE_SHARED, &bExist));
    AVSM_TRY(HwlI2SO_Open(&graph->hI2so, chip, HWL_I2SO_SECONDARY, HWL_MODE_SHARED, &bExist));
  }
  return AVSM_SUCCESS;
}

// Recognises the graph by comparing its address with the module's own, so gpAVSM must be set, and
// any graph but the primary and the PIP is left alone. The line buffer is opened from the overlay
// and needs no chip handle, but the overlay must be open already.
int32_t avsm_open_output_line_buffer(AVSM_VIDEO_OUTPUT_GRAPH* graph, HwlProcessContext*) {
  if (graph == &gpAVSM->videoOutput[AVSM_VIDEOOUTPUT_PRIMARY].graph) {
    AVSM_TRY_AS(kLineBufferOpenText, HwlOvl_LBOpen(graph->hVideooverlay, &graph->hLb));
  } else if (graph == &gpAVSM->videoOutput[AVSM_VIDEOOUTPUT_PIP].graph) {
    AVSM_TRY_AS(kLineBufferOpenText, HwlOvl_LBOpen(graph->hVideooverlay, &graph->hLb));
    // The PIP needs a single size, worked out here. The primary's four sizes are computed in
    // avsm_open_primary_line_buffer.
    graph->lbSize[0] = pip_line_buffer_size(graph->hLb);
  }
  return AVSM_SUCCESS;
}

// Opens the primary's line buffer and stores the size needed for each of four cases, index 0 to 3.
// Code that picks a buffer by index depends on this order.
int32_t avsm_open_primary_line_buffer(AVSM_VIDEO_OUTPUT_GRAPH* graph) {
  AVSM_TRY_AS(kLineBufferOpenText, HwlOvl_LBOpen(graph->hVideooverlay, &graph->hLb));
  HWL_HANDLE lb = graph->hLb;
  // Entries 0 and 1 both scale 720 by 480 up to 1920 by 1080 and differ just in the feature word,
  // 0x429 against 0x40.
  graph->lbSize[0] = line_buffer_size(lb, 720, 480, 1920, 1080, AVSM_LB_FORMAT_PACKED, 0x429);
  graph->lbSize[1] = line_buffer_size(lb, 720, 480, 1920, 1080, AVSM_LB_FORMAT_PACKED, 0x40);
  const uint32_t packed = line_buffer_size(lb, 1920, 1080, 1920, 1080, AVSM_LB_FORMAT_PACKED, 0x100);
  const uint32_t planar = line_buffer_size(lb, 1920, 1080, 1920, 1080, AVSM_LB_FORMAT_PLANAR, 0x100);
  // The larger of the two layouts is kept, so a buffer of this size holds a full picture either
  // way.
  graph->lbSize[2] = std::max(packed, planar);
  graph->lbSize[3] = line_buffer_size(lb, 1408, 1080, 1920, 1080, AVSM_LB_FORMAT_PACKED, 0x20900);
  return AVSM_SUCCESS;
}

int32_t avsm_open_output_graphs(AVSM_MODULE* avsm) {
  HwlProcessContext* chip = avsm->globalContext.chipHandle;
  avsm_open_video_output(&avsm->videoOutput[AVSM_VIDEOOUTPUT_PRIMARY].graph, chip, AVSM_VIDEOOUTPUT_PRIMARY);
  avsm_open_video_output(&avsm->videoOutput[AVSM_VIDEOOUTPUT_VCR].graph, chip, AVSM_VIDEOOUTPUT_VCR);
  avsm_open_video_output(&avsm->videoOutput[AVSM_VIDEOOUTPUT_PIP].graph, chip, AVSM_VIDEOOUTPUT_PIP);
  // Has to follow the opening of the primary output, because the line buffer is opened from that
  // graph's overlay handle.
  avsm_open_output_line_buffer(&avsm->videoOutput[AVSM_VIDEOOUTPUT_PRIMARY].graph, chip);
  avsm_open_audio_output(&avsm->audioOutput[AUDIOOUTPUT_TV].graph, chip, AUDIOOUTPUT_TV);
  avsm_open_audio_output(&avsm->audioOutput[AUDIOOUTPUT_LINEOUT].graph, chip, AUDIOOUTPUT_LINEOUT);
  uint32_t bExist = 0;
  AVSM_TRY(HwlSPDIF_Open(&avsm->spdifOutput.graph.hSpdif, chip, HWL_SPDIF_PRIMARY, HWL_MODE_SHARED, &bExist));
  return AVSM_SUCCESS;
}

int32_t avsm_close_video_output(AVSM_VIDEO_OUTPUT_GRAPH* graph, HwlProcessContext*, uint32_t output) {
  // The display handle is the open mark for the whole graph; null means the output was not opened
  // or is closed already.
  if (!graph->hVideodisplay) return AVSM_SUCCESS;
  switch (output) {
    case AVSM_VIDEOOUTPUT_PRIMARY:
      AVSM_TRY(HwlDisp_Close(graph->hVideodisplay));
      // The line buffer is switched off and closed before the overlay it was opened from.
      graph->LbOptions.enable = 0;
      AVSM_TRY(HwlOvl_LBSetBuffer(graph->hLb, &graph->LbOptions));
      AVSM_TRY(HwlOvl_LBClose(graph->hLb));
      AVSM_TRY(HwlIc_Close(graph->hIC));
      AVSM_TRY(HwlOvl_Close(graph->hVideooverlay));
      break;
    case AVSM_VIDEOOUTPUT_PIP:
      AVSM_TRY(HwlDisp_Close(graph->hVideodisplay));
      AVSM_TRY(HwlIc_Close(graph->hIC));
      AVSM_TRY(HwlOvl_Close(graph->hVideooverlay));
      break;
    case AVSM_VIDEOOUTPUT_VCR:
      AVSM_TRY(HwlDisp_Close(graph->hVideodisplay));
      AVSM_TRY(HwlOvl_Close(graph->hVideooverlay));
      break;
    default: break;
  }
  // Just this handle is cleared. The overlay and hIC handles keep their old values after a close,
  // so they can't be used to tell whether the output is open.
  graph->hVideodisplay = nullptr;
  return AVSM_SUCCESS;
}

int32_t avsm_close_audio_output(AVSM_AUDIO_OUTPUT_GRAPH* graph, HwlProcessContext*, uint32_t output) {
  // The mixer is opened for every audio output, so its handle serves as the open mark.
  if (!graph->hAudioMixer) return AVSM_SUCCESS;
  // The number must be the one used for opening: hI2soTert is opened just for the TV output and
  // hAp just for the others.
  if (output == AUDIOOUTPUT_TV) {
    AVSM_TRY(HwlAm_Close(graph->hAudioMixer));
    AVSM_TRY(HwlI2SO_Close(graph->hI2so));
    AVSM_TRY(HwlI2SO_Close(graph->hI2soTert));
  } else {
    AVSM_TRY(HwlAp_Close(graph->hAp));
    AVSM_TRY(HwlAm_Close(graph->hAudioMixer));
    AVSM_TRY(HwlI2SO_Close(graph->hI2so));
  }
  graph->hAudioMixer = nullptr;
  return AVSM_SUCCESS;
}

// Each output is guarded by its own mark, so this also works when some were not opened and when it
// is called twice. The S/PDIF transmitter has no close function of its own here and gets the same
// test and reset inline.
int32_t avsm_close_output_graphs(AVSM_MODULE* avsm) {
  HwlProcessContext* chip = avsm->globalContext.chipHandle;
  avsm_close_video_output(&avsm->videoOutput[AVSM_VIDEOOUTPUT_PRIMARY].graph, chip, AVSM_VIDEOOUTPUT_PRIMARY);
  avsm_close_video_output(&avsm->videoOutput[AVSM_VIDEOOUTPUT_PIP].graph, chip, AVSM_VIDEOOUTPUT_PIP);
  avsm_close_video_output(&avsm->videoOutput[AVSM_VIDEOOUTPUT_VCR].graph, chip, AVSM_VIDEOOUTPUT_VCR);
  avsm_close_audio_output(&avsm->audioOutput[AUDIOOUTPUT_TV].graph, chip, AUDIOOUTPUT_TV);
  avsm_close_audio_output(&avsm->audioOutput[AUDIOOUTPUT_LINEOUT].graph, chip, AUDIOOUTPUT_LINEOUT);
  if (avsm->spdifOutput.graph.hSpdif) {
    AVSM_TRY(HwlSPDIF_Close(avsm->spdifOutput.graph.hSpdif));
    avsm->spdifOutput.graph.hSpdif = nullptr;
  }
  return AVSM_SUCCESS;
}

// ---- Decode components ----------------------------------------------------------------------------

namespace {

// Opens the first digital decoder's video, audio and S/PDIF parts, with the demultiplexer's PID
// filters in between. avsm->dmxHandle must therefore be valid as well as the chip handle. The name
// of the video decoder is the caller's choice; the other instances are fixed.
void open_digital(AVSM_MODULE* avsm, HwlProcessContext* chip, uint32_t vdcName) {
  uint32_t bExist = 0;
  int vdcExists = 0;
  // The descrambler call returns two filters. For the PCR just the first is wanted, and the second
  // lands here and is dropped.
  HWL_HANDLE unusedCa = nullptr;
  AVSM_DIGITAL_VIDEO_DECODE* v = &avsm->digitalVideoDecode[AVSM_VIDEO_DECODE_1];
  AVSM_TRY(HwlVdc_Open(&v->hVdc, chip, vdcName, HWL_MODE_SHARED, &vdcExists));
  AVSM_TRY(
      HwlSi_Open(&v->hSi, chip, AVSM_DIGITAL_INSTANCE1_PRIMARY_VIDEO_SI, HWL_MODE_SHARED, &bExist, HWL_SI_BUFFER_FIFO));
  DMX_OpenDescrambler(avsm->dmxHandle, 0, 0, AVSM_DMX_PCR_FILTER, &v->pcrPidFilter, &unusedCa);
  DMX_OpenDescrambler(avsm->dmxHandle, 0, 0, AVSM_DMX_PES_FILTER, &v->videoPidFilter, &v->caPidFilter);
  AVSM_TRY(HwlStc_Open(&v->hSTC, chip, AVSM_DIGITAL_INSTANCE1_VIDEO_STC, HWL_MODE_SHARED, &bExist));

  AVSM_DIGITAL_AUDIO_DECODE* a = &avsm->digitalAudioDecode[AVSM_AUDIO_DECODE_1];
  // The parser, the two APR stream interfaces, the speaker APR and the audio decoder are the same
  // instances that open_analog_audio opens, which works because both use shared mode.
  AVSM_TRY(HwlAp_Open(&a->hAp, chip, DEFAULT_ANALOG_PRIMARY_PARSER, HWL_MODE_SHARED, &bExist));
  AVSM_TRY(HwlSi_Open(&a->hSiOut, chip, AVSM_ANALOG_DIGITAL_PRIMARY_AUDIO_SI_APR_DEST, HWL_MODE_SHARED, &bExist,
                      HWL_SI_BUFFER_READ));
  AVSM_TRY(HwlApr_Open(&a->hApr, chip, HWL_APR_INST_SPEAKER, HWL_MODE_SHARED, &bExist));
  AVSM_TRY(HwlSi_Open(&a->hSi_Apr, chip, AVSM_ANALOG_DIGITAL_PRIMARY_AUDIO_SI_APR_SRC, HWL_MODE_SHARED, &bExist,
                      HWL_SI_BUFFER_FIFO));
  AVSM_TRY(HwlAdc_Open(&a->hAdc, chip, DEFAULT_PRIMARY_AUDIO_DECODER, HWL_MODE_SHARED, &bExist));
  AVSM_TRY(
      HwlSi_Open(&a->hSi, chip, AVSM_DIGITAL_INSTANCE1_PRIMARY_AUDIO_SI, HWL_MODE_SHARED, &bExist, HWL_SI_BUFFER_FIFO));
  DMX_OpenDescrambler(avsm->dmxHandle, 0, 0, AVSM_DMX_PES_FILTER, &a->audioPidFilter, &a->caPidFilter);
  AVSM_TRY(HwlStc_Open(&a->hSTC, chip, AVSM_DIGITAL_INSTANCE1_PRIMARY_AUDIO_STC, HWL_MODE_SHARED, &bExist));

  AVSM_SPDIF_DECODE* s = &avsm->spdifDecode;
  // This handle is the S/PDIF graph's open mark, tested by avsm_close_decode_graphs.
  AVSM_TRY(HwlAp_Open(&s->hAp, chip, HWL_AP_SPDIF, HWL_MODE_SHARED, &bExist));
  AVSM_TRY(
      HwlSi_Open(&s->hSi, chip, AVSM_DIGITAL_INSTANCE1_PRIMARY_SPDIF_SI, HWL_MODE_SHARED, &bExist, HWL_SI_BUFFER_FIFO));
}

// Opens the TV-sound decoder and I2S input, the pre-processing pair for compressed HDMI sound, and
// then the decoder and output path that the digital graph also uses.
void open_analog_audio(AVSM_ANALOG_AUDIO_DECODE* a, HwlProcessContext* chip) {
  uint32_t bExist = 0;
  // Value-initialised, so the decoder is opened with the structure's default or zero values.
  const AadcInitParams initParamsAadc{};
  AVSM_TRY(HwlAadc_Open(&a->hAadc, chip, HWL_AADC_0, HWL_MODE_SHARED, &bExist, &initParamsAadc));
  AVSM_TRY(HwlI2SI_Open(&a->hI2si, chip, HWL_I2SI_0, HWL_MODE_SHARED, &bExist));
  AVSM_TRY(HwlApr_Open(&a->hAprPreProc, chip, HWL_APR_INST_PREPROC, HWL_MODE_SHARED, &bExist));
  AVSM_TRY(
      HwlSi_Open(&a->hSiOutAc3PreProc, chip, AVSM_HDMI_AC3_APREPROC_SI, HWL_MODE_SHARED, &bExist, HWL_SI_BUFFER_READ));
  AVSM_TRY(HwlAdc_Open(&a->hAdc, chip, DEFAULT_PRIMARY_AUDIO_DECODER, HWL_MODE_SHARED, &bExist));
  // This graph's hSi is the instance that the digital graph keeps in hSi_Apr, not the one in the
  // digital hSi. The field names don't correspond between the two structures.
  AVSM_TRY(HwlSi_Open(&a->hSi, chip, AVSM_ANALOG_DIGITAL_PRIMARY_AUDIO_SI_APR_SRC, HWL_MODE_SHARED, &bExist,
                      HWL_SI_BUFFER_FIFO));
  AVSM_TRY(HwlApr_Open(&a->hApr, chip, HWL_APR_INST_SPEAKER, HWL_MODE_SHARED, &bExist));
  AVSM_TRY(HwlSi_Open(&a->hSiOut, chip, AVSM_ANALOG_DIGITAL_PRIMARY_AUDIO_SI_APR_DEST, HWL_MODE_SHARED, &bExist,
                      HWL_SI_BUFFER_READ));
  AVSM_TRY(HwlAp_Open(&a->hAp, chip, DEFAULT_ANALOG_PRIMARY_PARSER, HWL_MODE_SHARED, &bExist));
  // A second handle on the HDMI instance that the video part opens as hHdmi. Each is closed
  // separately.
  AVSM_TRY(HwlHdmi_Open(&a->hHmdi, chip, HWL_HDMI_NAME_0, HWL_MODE_SHARED, &bExist));
}

}  // namespace

// kind is compared as a whole value and not as a mask, so each graph needs its own call. vdcName
// is used for the digital graph and vcName for the analogue one. An instance number without a
// branch opens nothing and still returns success.
int32_t avsm_open_decode_graphs(AVSM_MODULE* avsm, uint32_t kind, uint32_t vdcName, uint32_t vcName) {
  HwlProcessContext* chip = avsm->globalContext.chipHandle;
  uint32_t bExist = 0;
  if (kind == AVSM_GRAPH_DIGITAL) {
    if (avsm->digitalInstance == 0) open_digital(avsm, chip, vdcName);
    return AVSM_SUCCESS;
  }
  if (kind != AVSM_GRAPH_ANALOG) return AVSM_SUCCESS;
  if (avsm->analogInstance == 1) {
    AVSM_ANALOG_VIDEO_DECODE* v = &avsm->analogVideoDecode[AVSM_VIDEO_DECODE_1];
    // The two captures' results are not looked at.
    HwlVc_Open(&v->hVcHigh, chip, vcName | kVcPorts | HWL_VC_PORT_HBUS, HWL_MODE_SHARED, &bExist);
    HwlVc_Open(&v->hVcLow, chip, vcName | kVcPorts | HWL_VC_PORT_LBUS, HWL_MODE_SHARED, &bExist);
    AVSM_TRY(HwlAvdc_Open(&v->hAVDC_CVBS, chip, HWL_AVDC_M430_VDEC, HWL_MODE_SHARED, &bExist));
    AVSM_TRY(HwlAvdc_Open(&v->hAVDC_YPrPb, chip, HWL_AVDC_M430_YPRPB, HWL_MODE_SHARED, &bExist));
    AVSM_TRY(HwlHdmi_Open(&v->hHdmi, chip, HWL_HDMI_NAME_0, HWL_MODE_SHARED, &bExist));
    open_analog_audio(&avsm->analogAudioDecode[AVSM_AUDIO_DECODE_1], chip);
  } else if (avsm->analogInstance == 3) {
    AVSM_ANALOG_VIDEO_DECODE* v = &avsm->analogVideoDecode[AVSM_VIDEO_DECODE_2];
    // Instance 3 opens the same five kinds of component as instance 1, but no audio; that belongs
    // to the first analogue decoder.
    AVSM_TRY(HwlVc_Open(&v->hVcHigh, chip, vcName | kVcPorts | HWL_VC_PORT_HBUS, HWL_MODE_SHARED, &bExist));
    AVSM_TRY(HwlVc_Open(&v->hVcLow, chip, vcName | kVcPorts | HWL_VC_PORT_LBUS, HWL_MODE_SHARED, &bExist));
    AVSM_TRY(HwlHdmi_Open(&v->hHdmi, chip, HWL_HDMI_NAME_0, HWL_MODE_SHARED, &bExist));
    AVSM_TRY(HwlAvdc_Open(&v->hAVDC_CVBS, chip, HWL_AVDC_M430_VDEC, HWL_MODE_SHARED, &bExist));
    AVSM_TRY(HwlAvdc_Open(&v->hAVDC_YPrPb, chip, HWL_AVDC_M430_YPRPB, HWL_MODE_SHARED, &bExist));
  }
  return AVSM_SUCCESS;
}

// Fills just the first container slot. avsm_close_audio_containers goes through both and skips the
// empty one.
int32_t avsm_open_audio_container(AVSM_MODULE* avsm) {
  AVSM_TRY(Hwl_AudioContainerOpen(avsm->globalContext.chipHandle, AVSM_PRIMARY_AUDIO_CONTAINER,
                                  &avsm->audioContainer[AVSM_AUDIO_DECODE_1], FALSE, AVSM_AUDIO_CONTAINER_MULTIPLIER));
  return AVSM_SUCCESS;
}

// Closes one digital audio decoder, with hAdc as its open mark. It does nothing unless
// digitalInstance is 0.
int32_t avsm_close_digital_audio_decode(AVSM_MODULE* avsm, uint32_t which) {
  // The upper limit is tested before which is used as an array index.
  if (avsm->digitalInstance != 0 || which > AVSM_AUDIO_DECODE_2) return AVSM_SUCCESS;
  AVSM_DIGITAL_AUDIO_DECODE* a = &avsm->digitalAudioDecode[which];
  if (!a->hAdc) return AVSM_SUCCESS;
  if (which == AVSM_AUDIO_DECODE_1) {
    AVSM_TRY(HwlAp_Close(a->hAp));
    AVSM_TRY(HwlSi_Close(a->hSiOut));
    AVSM_TRY(HwlApr_Close(a->hApr));
    AVSM_TRY(HwlSi_Close(a->hSi_Apr));
    AVSM_TRY(HwlAdc_Close(a->hAdc));
    AVSM_TRY(HwlSi_Close(a->hSi));
    DMX_ClosePidFilters(avsm->dmxHandle, a->audioPidFilter);
    AVSM_TRY(HwlStc_Close(a->hSTC));
  } else {
    // The second decoder is closed without a parser, an APR or the APR's stream interfaces; those
    // handles are closed for the first decoder alone.
    AVSM_TRY(HwlAdc_Close(a->hAdc));
    AVSM_TRY(HwlSi_Close(a->hSi));
    DMX_ClosePidFilters(avsm->dmxHandle, a->audioPidFilter);
    AVSM_TRY(HwlStc_Close(a->hSTC));
  }
  a->hAdc = nullptr;
  return AVSM_SUCCESS;
}

int32_t avsm_close_decode_graphs(AVSM_MODULE* avsm, uint32_t kind) {
  if (kind == AVSM_GRAPH_DIGITAL) {
    AVSM_DIGITAL_VIDEO_DECODE* v = &avsm->digitalVideoDecode[AVSM_VIDEO_DECODE_1];
    // hVdc marks the video part as open. Video, audio and S/PDIF are tested separately, so a graph
    // that is partly open is closed as far as it goes.
    if (avsm->digitalInstance == 0 && v->hVdc) {
      AVSM_TRY(HwlVdc_Close(v->hVdc));
      AVSM_TRY(HwlSi_Close(v->hSi));
      DMX_ClosePidFilters(avsm->dmxHandle, v->pcrPidFilter);
      DMX_ClosePidFilters(avsm->dmxHandle, v->videoPidFilter);
      AVSM_TRY(HwlStc_Close(v->hSTC));
      v->hVdc = nullptr;
    }
    // Both decoders are tried; one that is not open is left out by the hAdc test.
    avsm_close_digital_audio_decode(avsm, AVSM_AUDIO_DECODE_1);
    avsm_close_digital_audio_decode(avsm, AVSM_AUDIO_DECODE_2);
    AVSM_SPDIF_DECODE* s = &avsm->spdifDecode;
    if (avsm->digitalInstance == 0 && s->hAp) {
      AVSM_TRY(HwlAp_Close(s->hAp));
      AVSM_TRY(HwlSi_Close(s->hSi));
      s->hAp = nullptr;
    }
    return AVSM_SUCCESS;
  }
  if (kind != AVSM_GRAPH_ANALOG) return AVSM_SUCCESS;
  // Unlike the digital part, nothing here tests or clears a handle. The graph must have been
  // opened under the same analogInstance, and one open allows one close.
  if (avsm->analogInstance == 1) {
    AVSM_ANALOG_VIDEO_DECODE* v = &avsm->analogVideoDecode[AVSM_VIDEO_DECODE_1];
    AVSM_TRY(HwlAvdc_Close(v->hAVDC_CVBS));
    AVSM_TRY(HwlAvdc_Close(v->hAVDC_YPrPb));
    AVSM_TRY(HwlVc_Close(v->hVcLow));
    AVSM_TRY(HwlVc_Close(v->hVcHigh));
    AVSM_TRY(HwlHdmi_Close(v->hHdmi));
    AVSM_ANALOG_AUDIO_DECODE* a = &avsm->analogAudioDecode[AVSM_AUDIO_DECODE_1];
    AVSM_TRY(HwlAadc_Close(a->hAadc));
    AVSM_TRY(HwlI2SI_Close(a->hI2si));
    AVSM_TRY(HwlApr_Close(a->hAprPreProc));
    AVSM_TRY(HwlSi_Close(a->hSiOutAc3PreProc));
    AVSM_TRY(HwlAdc_Close(a->hAdc));
    AVSM_TRY(HwlSi_Close(a->hSi));
    AVSM_TRY(HwlApr_Close(a->hApr));
    AVSM_TRY(HwlSi_Close(a->hSiOut));
    AVSM_TRY(HwlAp_Close(a->hAp));
    // The audio part's own handle on the HDMI instance, separate from the video part's handle
    // closed above.
    AVSM_TRY(HwlHdmi_Close(a->hHmdi));
  } else if (avsm->analogInstance == 3) {
    AVSM_ANALOG_VIDEO_DECODE* v = &avsm->analogVideoDecode[AVSM_VIDEO_DECODE_2];
    AVSM_TRY(HwlAvdc_Close(v->hAVDC_CVBS));
    AVSM_TRY(HwlAvdc_Close(v->hAVDC_YPrPb));
    AVSM_TRY(HwlVc_Close(v->hVcHigh));
    AVSM_TRY(HwlVc_Close(v->hVcLow));
    AVSM_TRY(HwlHdmi_Close(v->hHdmi));
  }
  return AVSM_SUCCESS;
}

// Both slots are visited, as the loop includes AVSM_AUDIO_DECODE_2. An empty slot is skipped and a
// closed one set to null, so a second call finds nothing to close.
int32_t avsm_close_audio_containers(AVSM_MODULE* avsm) {
  for (uint32_t i = AVSM_AUDIO_DECODE_1; i <= AVSM_AUDIO_DECODE_2; ++i) {
    if (!avsm->audioContainer[i]) continue;
    AVSM_TRY(Hwl_AudioContainerClose(avsm->audioContainer[i]));
    avsm->audioContainer[i] = nullptr;
  }
  return AVSM_SUCCESS;
}
