// The links of every graph, made and unmade in their order: PID filters
// into stream interfaces and clocks, stream interfaces into decoders and
// processors, decoders and processors into the outputs, the display chain
// of a window and the mixers into their I2S outputs. A link that fails is
// traced and the next one is made all the same; nothing here checks that
// a handle is open.
#include "tvapp/TMW/AVSM/avsm_context.h"
#include "tvapp/TMW/AVSM/avsm_ops.h"
#include "tvapp/TMW/DMX/dmx.h"
#include "tvapp/chiplib/audio/aadc.h"
#include "tvapp/chiplib/audio/adc.h"
#include "tvapp/chiplib/audio/am.h"
#include "tvapp/chiplib/audio/ap.h"
#include "tvapp/chiplib/audio/apr.h"
#include "tvapp/chiplib/audio/i2si.h"
#include "tvapp/chiplib/hdmi/hwl_hdmi.h"
#include "tvapp/chiplib/ic/hwl_ic.h"
#include "tvapp/chiplib/overlay/hwl_ovl.h"
#include "tvapp/chiplib/transport/si/hwl_si.h"
#include "tvapp/chiplib/transport/stc/hwl_stc.h"

namespace {

constexpr const char* kAvsmSource = "KOVA/TMW/AVSM/AVSMConnect";

// The only mode value the functions below test for; any other mode is handled as uncompressed
// sound.
constexpr uint32_t kSpdifCompressed = 2;

// The sound of the input comes over the I2S input (not the HDMI receiver's
// audio output).
bool sound_over_i2s(uint32_t inputType, const AudioSignalInfo* audio) {
  // HDMI uses the I2S input only if its signal information reports analogue sound; without that
  // information the receiver's output is taken. Other inputs always use I2S. Making and unmaking a
  // link must get the same answer here, or the wrong source is disconnected.
  return inputType != BCM_INPUT_KIND_HDMI || (audio && audio->AnalogAudio != 0);
}

}  // namespace

// ---- Digital video -------------------------------------------------------------------------------

int32_t avsm_connect_video_decode(AVSM_DIGITAL_VIDEO_DECODE* videoDecode, uint32_t dmxHandle) {
  // Two paths end in the decoder: the video filter through the stream interface, and the PCR
  // filter through the clock. In each, the link to the decoder is made before the filter, so data
  // that arrives already has somewhere to go.
  AVSM_TRY(HwlSi_Connect(videoDecode->hSi, HWL_VDC, videoDecode->hVdc, 0));
  DMX_ConnectPidFilter(dmxHandle, videoDecode->videoPidFilter, AVSM_DMX_CONNECT_SI, videoDecode->hSi);
  AVSM_TRY(HwlStc_Connect(videoDecode->hSTC, HWL_VDC, videoDecode->hVdc));
  DMX_ConnectPidFilter(dmxHandle, videoDecode->pcrPidFilter, AVSM_DMX_CONNECT_STC, videoDecode->hSTC);
  return AVSM_SUCCESS;
}

// Takes the same handles as the connection and goes through the links in the same order, each link
// to the decoder before its filter.
int32_t avsm_disconnect_video_decode(AVSM_DIGITAL_VIDEO_DECODE* videoDecode, uint32_t dmxHandle) {
  AVSM_TRY(HwlSi_Disconnect(videoDecode->hSi, HWL_VDC, videoDecode->hVdc));
  DMX_DisconnectPidFilter(dmxHandle, videoDecode->videoPidFilter, AVSM_DMX_CONNECT_SI, videoDecode->hSi);
  AVSM_TRY(HwlStc_Disconnect(videoDecode->hSTC, HWL_VDC, videoDecode->hVdc));
  DMX_DisconnectPidFilter(dmxHandle, videoDecode->pcrPidFilter, AVSM_DMX_CONNECT_STC, videoDecode->hSTC);
  return AVSM_SUCCESS;
}

// Only instance 0 has default links, and only while its graph is digital; they run over the
// module's first video decoder. Other cases count as success with nothing done.
int32_t avsm_connect_default_video_decode(AVSM_MODULE* avsm, uint32_t instance) {
  if (instance != 0 || avsm->instanceContext[0].graphType != AVSM_GRAPH_DIGITAL) return AVSM_SUCCESS;
  return avsm_connect_video_decode(&avsm->digitalVideoDecode[AVSM_VIDEO_DECODE_1], avsm->dmxHandle);
}

// Looks at the graph type again, so it has to run before instance 0 is changed to an analogue
// graph; afterwards it would leave the links in place.
int32_t avsm_disconnect_default_video_decode(AVSM_MODULE* avsm, uint32_t instance) {
  if (instance != 0 || avsm->instanceContext[0].graphType != AVSM_GRAPH_DIGITAL) return AVSM_SUCCESS;
  return avsm_disconnect_video_decode(&avsm->digitalVideoDecode[AVSM_VIDEO_DECODE_1], avsm->dmxHandle);
}

// ---- Display chain and audio playback -----------------------------------------------------------------

int32_t avsm_connect_video_display(AVSM_VIDEO_OUTPUT_GRAPH* videoDisplay) {
  // With a line buffer the picture passes through it, so the line buffer handle takes the
  // overlay's place as the source of the link.
  if (videoDisplay->hLb) {
    AVSM_TRY(HwlOvl_Connect(videoDisplay->hLb, HWL_IC, videoDisplay->hIC));
  } else {
    AVSM_TRY(HwlOvl_Connect(videoDisplay->hVideooverlay, HWL_IC, videoDisplay->hIC));
  }
  // Set whatever the result of the links, so it says that a connection was attempted, not that it
  // worked.
  videoDisplay->displayConnected = 1;
  AVSM_TRY(HwlIc_Connect(videoDisplay->hIC, HWL_DISP, videoDisplay->hVideodisplay));
  return AVSM_SUCCESS;
}

int32_t avsm_disconnect_video_display(AVSM_VIDEO_OUTPUT_GRAPH* videoDisplay) {
  // The source is chosen by the same test as in the connection, so hLb must not be opened or
  // closed while the chain is linked.
  if (videoDisplay->hLb) {
    AVSM_TRY(HwlOvl_Disconnect(videoDisplay->hLb, HWL_IC, videoDisplay->hIC));
  } else {
    AVSM_TRY(HwlOvl_Disconnect(videoDisplay->hVideooverlay, HWL_IC, videoDisplay->hIC));
  }
  videoDisplay->displayConnected = 0;
  AVSM_TRY(HwlIc_Disconnect(videoDisplay->hIC, HWL_DISP, videoDisplay->hVideodisplay));
  return AVSM_SUCCESS;
}

int32_t avsm_connect_audio_playback(AVSM_AUDIO_OUTPUT_GRAPH* audioPlayback) {
  AVSM_TRY(HwlAm_Connect(audioPlayback->hAudioMixer, HWL_I2SO, audioPlayback->hI2so));
  return AVSM_SUCCESS;
}

int32_t avsm_disconnect_audio_playback(AVSM_AUDIO_OUTPUT_GRAPH* audioPlayback) {
  AVSM_TRY(HwlAm_Disconnect(audioPlayback->hAudioMixer, HWL_I2SO, audioPlayback->hI2so));
  return AVSM_SUCCESS;
}

// ---- Digital sound and S/PDIF --------------------------------------------------------------------------

int32_t avsm_connect_pcm_decode(AVSM_DIGITAL_AUDIO_DECODE* pcmDecode, uint32_t selector, uint32_t dmxHandle) {
  if (selector == 0) {
    // Selector 0 builds the whole path to the speakers: stream interface, decoder, a second stream
    // interface, audio processor stage, output interface and the primary input of the playback
    // processor.
    AVSM_TRY(HwlSi_Connect(pcmDecode->hSi, HWL_ADC, pcmDecode->hAdc, DEFAULT_PRIMARY_AUDIO_DECODER));
    DMX_ConnectPidFilter(dmxHandle, pcmDecode->audioPidFilter, AVSM_DMX_CONNECT_DECODER_SI, pcmDecode->hSi);
    AVSM_TRY(HwlStc_Connect(pcmDecode->hSTC, HWL_ADC, pcmDecode->hAdc));
    AVSM_TRY(HwlAdc_Connect(pcmDecode->hAdc, HWL_SI, pcmDecode->hSi_Apr));
    AVSM_TRY(HwlSi_Connect(pcmDecode->hSi_Apr, HWL_APR, pcmDecode->hApr, 0));
    AVSM_TRY(HwlApr_Connect(pcmDecode->hApr, HWL_SI, pcmDecode->hSiOut));
    AVSM_TRY(HwlSi_Connect(pcmDecode->hSiOut, HWL_AP, pcmDecode->hAp, HWL_AP_PRIMARY));
  } else if (selector == 1) {
    // Selector 1 ends at the decoder: the stream is decoded against its clock, but no link leads
    // on to playback. Any other selector makes no links and still succeeds.
    AVSM_TRY(HwlSi_Connect(pcmDecode->hSi, HWL_ADC, pcmDecode->hAdc, DEFAULT_SECONDARY_AUDIO_DECODER));
    DMX_ConnectPidFilter(dmxHandle, pcmDecode->audioPidFilter, AVSM_DMX_CONNECT_SI, pcmDecode->hSi);
    AVSM_TRY(HwlStc_Connect(pcmDecode->hSTC, HWL_ADC, pcmDecode->hAdc));
  }
  return AVSM_SUCCESS;
}

// Works from the playback end back to the source, with the filter and the clock last. It is not
// told the selector, so it also tries the playback links that selector 1 never made.
int32_t avsm_disconnect_pcm_decode(AVSM_DIGITAL_AUDIO_DECODE* pcmDecode, uint32_t dmxHandle) {
  AVSM_TRY(HwlSi_Disconnect(pcmDecode->hSiOut, HWL_AP, pcmDecode->hAp));
  AVSM_TRY(HwlApr_Disconnect(pcmDecode->hApr, HWL_SI, pcmDecode->hSiOut));
  AVSM_TRY(HwlSi_Disconnect(pcmDecode->hSi_Apr, HWL_APR, pcmDecode->hApr));
  AVSM_TRY(HwlAdc_Disconnect(pcmDecode->hAdc, HWL_SI, pcmDecode->hSi_Apr));
  AVSM_TRY(HwlSi_Disconnect(pcmDecode->hSi, HWL_ADC, pcmDecode->hAdc));
  DMX_DisconnectPidFilter(dmxHandle, pcmDecode->audioPidFilter, AVSM_DMX_CONNECT_SI, pcmDecode->hSi);
  AVSM_TRY(HwlStc_Disconnect(pcmDecode->hSTC, HWL_ADC, pcmDecode->hAdc));
  return AVSM_SUCCESS;
}

// Carries the coded stream past the decoder, straight to the S/PDIF input of the processor. The
// PID filter belongs to the caller and is only read through the pointer.
int32_t avsm_connect_spdif_decode(AVSM_SPDIF_DECODE* spdifDecode, const HWL_HANDLE* pidFilter, uint32_t dmxHandle) {
  AVSM_TRY(HwlSi_Connect(spdifDecode->hSi, HWL_AP, spdifDecode->hAp, HWL_AP_SPDIF));
  DMX_ConnectPidFilter(dmxHandle, *pidFilter, AVSM_DMX_CONNECT_SPDIF_SI, spdifDecode->hSi);
  return AVSM_SUCCESS;
}

// The pointer must lead to the same filter that was connected, since the handle is read afresh
// here.
int32_t avsm_disconnect_spdif_decode(AVSM_SPDIF_DECODE* spdifDecode, const HWL_HANDLE* pidFilter, uint32_t dmxHandle) {
  AVSM_TRY(HwlSi_Disconnect(spdifDecode->hSi, HWL_AP, spdifDecode->hAp));
  DMX_DisconnectPidFilter(dmxHandle, *pidFilter, AVSM_DMX_CONNECT_SI, spdifDecode->hSi);
  return AVSM_SUCCESS;
}

// Compressed sound reaches the S/PDIF output from the processor of the S/PDIF path; in any other
// mode the output is fed by the PCM decoder.
int32_t avsm_connect_digital_spdif(AVSM_DIGITAL_GRAPH* graph, uint32_t spdifMode) {
  if (spdifMode == kSpdifCompressed) {
    AVSM_TRY(HwlAp_Connect(graph->spdifDecode->hAp, HWL_SPDIF, graph->spdifPlayback->hSpdif));
  } else {
    AVSM_TRY(HwlAdc_Connect(graph->pcmDecode->hAdc, HWL_SPDIF, graph->spdifPlayback->hSpdif));
  }
  return AVSM_SUCCESS;
}

// Needs the mode that was used to connect. With another one it would try to undo a link that was
// never made and leave the real one standing.
int32_t avsm_disconnect_digital_spdif(AVSM_DIGITAL_GRAPH* graph, uint32_t spdifMode) {
  if (spdifMode == kSpdifCompressed) {
    AVSM_TRY(HwlAp_Disconnect(graph->spdifDecode->hAp, HWL_SPDIF, graph->spdifPlayback->hSpdif));
  } else {
    AVSM_TRY(HwlAdc_Disconnect(graph->pcmDecode->hAdc, HWL_SPDIF, graph->spdifPlayback->hSpdif));
  }
  return AVSM_SUCCESS;
}

// Analogue sound has no decoder in this path, so the processor feeds the output, and in compressed
// mode there is nothing to link.
int32_t avsm_connect_analog_spdif(AVSM_ANALOG_GRAPH* graph, uint32_t spdifMode) {
  if (spdifMode != kSpdifCompressed) {
    AVSM_TRY(HwlAp_Connect(graph->spdifDecode->hAp, HWL_SPDIF, graph->spdifPlayback->hSpdif));
  }
  return AVSM_SUCCESS;
}

// Also does nothing in compressed mode, so a mode changed between the two calls would leave the
// link standing.
int32_t avsm_disconnect_analog_spdif(AVSM_ANALOG_GRAPH* graph, uint32_t spdifMode) {
  if (spdifMode != kSpdifCompressed) {
    AVSM_TRY(HwlAp_Disconnect(graph->spdifDecode->hAp, HWL_SPDIF, graph->spdifPlayback->hSpdif));
  }
  return AVSM_SUCCESS;
}

// Splits by mode like avsm_connect_digital_spdif, but takes its decoder from the analogue graph,
// which HDMI inputs use as well.
int32_t avsm_connect_hdmi_spdif(AVSM_ANALOG_GRAPH* graph, uint32_t spdifMode) {
  if (spdifMode == kSpdifCompressed) {
    AVSM_TRY(HwlAp_Connect(graph->spdifDecode->hAp, HWL_SPDIF, graph->spdifPlayback->hSpdif));
  } else {
    AVSM_TRY(HwlAdc_Connect(graph->pcmDecode->hAdc, HWL_SPDIF, graph->spdifPlayback->hSpdif));
  }
  return AVSM_SUCCESS;
}

// As with the digital graph, the mode must still be the one used to connect.
int32_t avsm_disconnect_hdmi_spdif(AVSM_ANALOG_GRAPH* graph, uint32_t spdifMode) {
  if (spdifMode == kSpdifCompressed) {
    AVSM_TRY(HwlAp_Disconnect(graph->spdifDecode->hAp, HWL_SPDIF, graph->spdifPlayback->hSpdif));
  } else {
    AVSM_TRY(HwlAdc_Disconnect(graph->pcmDecode->hAdc, HWL_SPDIF, graph->spdifPlayback->hSpdif));
  }
  return AVSM_SUCCESS;
}

// ---- Analogue and HDMI sound ---------------------------------------------------------------------------

int32_t avsm_connect_analog_pcm_decode(AVSM_ANALOG_AUDIO_DECODE* pcmDecode, const AVSM_INSTANCE_CONTEXT* avsm) {
  const uint32_t inputType = avsm->InputConfig.InputKind;
  // Tuner sound has to pass through the analogue decoder before it reaches the I2S input; other
  // inputs skip this stage.
  if (inputType == BCM_INPUT_KIND_TUNER) AVSM_TRY(HwlAadc_Connect(pcmDecode->hAadc, HWL_I2SI, pcmDecode->hI2si));
  if (sound_over_i2s(inputType, &avsm->AudioSignalInfo)) {
    AVSM_TRY(HwlI2SI_Connect(pcmDecode->hI2si, HWL_SI, pcmDecode->hSi));
    // Kept even when the link failed: the disconnection addresses the same input.
    pcmDecode->hI2siConnected = pcmDecode->hI2si;
  } else {
    AVSM_TRY(HwlHdmi_ConnectOutput(pcmDecode->hHmdi, HWL_HDMI_OUTPUT_AUDIO, HWL_SI, pcmDecode->hSi));
  }
  // From here on the path is the same for all inputs, whichever source now fills hSi.
  AVSM_TRY(HwlSi_Connect(pcmDecode->hSi, HWL_APR, pcmDecode->hApr, 0));
  AVSM_TRY(HwlApr_Connect(pcmDecode->hApr, HWL_SI, pcmDecode->hSiOut));
  AVSM_TRY(HwlSi_Connect(pcmDecode->hSiOut, HWL_AP, pcmDecode->hAp, HWL_AP_PRIMARY));
  return AVSM_SUCCESS;
}

// Takes the input type and signal from a record rather than from the instance, whose input may
// have changed by now. The record must describe the input the links were made for. The links are
// undone from the playback end back to the source.
int32_t avsm_disconnect_analog_pcm_decode(AVSM_ANALOG_AUDIO_DECODE* pcmDecode, const AVSM_TV_AUDIO_RECORD* tvAudio) {
  AVSM_TRY(HwlSi_Disconnect(pcmDecode->hSiOut, HWL_AP, pcmDecode->hAp));
  AVSM_TRY(HwlApr_Disconnect(pcmDecode->hApr, HWL_SI, pcmDecode->hSiOut));
  AVSM_TRY(HwlSi_Disconnect(pcmDecode->hSi, HWL_APR, pcmDecode->hApr));
  if (sound_over_i2s(tvAudio->inputType, tvAudio->signalInfo)) {
    AVSM_TRY(HwlI2SI_Disconnect(pcmDecode->hI2siConnected, HWL_SI, pcmDecode->hSi));
  } else {
    AVSM_TRY(HwlHdmi_DisconnectOutput(pcmDecode->hHmdi, HWL_HDMI_OUTPUT_AUDIO, HWL_SI, pcmDecode->hSi));
  }
  // Tuner sound always comes over I2S, so the connection has stored hI2siConnected by the time it
  // is needed here.
  if (tvAudio->inputType == BCM_INPUT_KIND_TUNER) {
    AVSM_TRY(HwlAadc_Disconnect(pcmDecode->hAadc, HWL_I2SI, pcmDecode->hI2siConnected));
  }
  return AVSM_SUCCESS;
}

int32_t avsm_connect_analog_spdif_decode(AVSM_SPDIF_DECODE* spdifDecode, AVSM_ANALOG_AUDIO_DECODE* pcmDecode,
                                         const AVSM_INSTANCE_CONTEXT* avsm) {
  // Branches off the same source as the PCM path. hI2siConnected is filled in by
  // avsm_connect_analog_pcm_decode, so that function has to run first.
  if (sound_over_i2s(avsm->InputConfig.InputKind, &avsm->AudioSignalInfo)) {
    AVSM_TRY(HwlI2SI_Connect(pcmDecode->hI2siConnected, HWL_SI, spdifDecode->hSi));
  } else {
    AVSM_TRY(HwlHdmi_ConnectOutput(pcmDecode->hHmdi, HWL_HDMI_OUTPUT_AUDIO, HWL_SI, spdifDecode->hSi));
  }
  AVSM_TRY(HwlSi_Connect(spdifDecode->hSi, HWL_AP, spdifDecode->hAp, HWL_AP_SPDIF));
  return AVSM_SUCCESS;
}

// Takes away only the S/PDIF branch; the PCM path keeps its own link to the shared source. The
// record has to match the one the branch was made for.
int32_t avsm_disconnect_analog_spdif_decode(AVSM_SPDIF_DECODE* spdifDecode, AVSM_ANALOG_AUDIO_DECODE* pcmDecode,
                                            const AVSM_TV_AUDIO_RECORD* tvAudio) {
  AVSM_TRY(HwlSi_Disconnect(spdifDecode->hSi, HWL_AP, spdifDecode->hAp));
  if (sound_over_i2s(tvAudio->inputType, tvAudio->signalInfo)) {
    AVSM_TRY(HwlI2SI_Disconnect(pcmDecode->hI2siConnected, HWL_SI, spdifDecode->hSi));
  } else {
    AVSM_TRY(HwlHdmi_DisconnectOutput(pcmDecode->hHmdi, HWL_HDMI_OUTPUT_AUDIO, HWL_SI, spdifDecode->hSi));
  }
  return AVSM_SUCCESS;
}

// AC-3 from the HDMI receiver passes a preparing stage and the decoder before it joins the usual
// playback path. The settings come first, so that the first data already meets the right format.
int32_t avsm_connect_hdmi_ac3_decode(AVSM_ANALOG_AUDIO_DECODE* pcmDecode, AVSM_SPDIF_DECODE* spdifDecode) {
  AVSM_TRY(HwlSi_SetDataTransform(spdifDecode->hSi, HWL_SI_TRANSFORM_NONE));
  AVSM_TRY(HwlAdc_SetInputFormat(pcmDecode->hAdc, AVSM_ADC_STREAM_AC3_ES));
  AVSM_TRY(HwlAdc_SetAc3CompMode(pcmDecode->hAdc, HWL_ADC_COMP_LINE));
  AVSM_TRY(HwlAdc_SetSyncControl(pcmDecode->hAdc, FALSE));
  AVSM_TRY(HwlAp_SetPcmRes(pcmDecode->hAp, HWL_DATA_RES_16_UNPACKED));
  // The stream enters through the S/PDIF path's interface, not through pcmDecode->hSi. This leaves
  // the coded data there for avsm_connect_hdmi_spdif_decode to pass on.
  AVSM_TRY(HwlHdmi_ConnectOutput(pcmDecode->hHmdi, HWL_HDMI_OUTPUT_AUDIO, HWL_SI, spdifDecode->hSi));
  AVSM_TRY(HwlSi_Connect(spdifDecode->hSi, HWL_APR, pcmDecode->hAprPreProc, 0));
  AVSM_TRY(HwlApr_Connect(pcmDecode->hAprPreProc, HWL_SI, pcmDecode->hSiOutAc3PreProc));
  AVSM_TRY(HwlSi_Connect(pcmDecode->hSiOutAc3PreProc, HWL_ADC, pcmDecode->hAdc, DEFAULT_PRIMARY_AUDIO_DECODER));
  // Here pcmDecode->hSi carries the output of the decoder. In the PCM path of
  // avsm_connect_analog_pcm_decode the same interface receives the sound directly from the input.
  AVSM_TRY(HwlAdc_Connect(pcmDecode->hAdc, HWL_SI, pcmDecode->hSi));
  AVSM_TRY(HwlSi_Connect(pcmDecode->hSi, HWL_APR, pcmDecode->hApr, 0));
  AVSM_TRY(HwlApr_Connect(pcmDecode->hApr, HWL_SI, pcmDecode->hSiOut));
  AVSM_TRY(HwlSi_Connect(pcmDecode->hSiOut, HWL_AP, pcmDecode->hAp, HWL_AP_PRIMARY));
  return AVSM_SUCCESS;
}

// Undoes the eight links in exactly the reverse order. The decoder and processor settings made on
// connecting are left as they are, and the last argument is not used.
int32_t avsm_disconnect_hdmi_ac3_decode(AVSM_ANALOG_AUDIO_DECODE* pcmDecode, AVSM_SPDIF_DECODE* spdifDecode,
                                        const void*) {
  AVSM_TRY(HwlSi_Disconnect(pcmDecode->hSiOut, HWL_AP, pcmDecode->hAp));
  AVSM_TRY(HwlApr_Disconnect(pcmDecode->hApr, HWL_SI, pcmDecode->hSiOut));
  AVSM_TRY(HwlSi_Disconnect(pcmDecode->hSi, HWL_APR, pcmDecode->hApr));
  AVSM_TRY(HwlAdc_Disconnect(pcmDecode->hAdc, HWL_SI, pcmDecode->hSi));
  AVSM_TRY(HwlSi_Disconnect(pcmDecode->hSiOutAc3PreProc, HWL_ADC, pcmDecode->hAdc));
  AVSM_TRY(HwlApr_Disconnect(pcmDecode->hAprPreProc, HWL_SI, pcmDecode->hSiOutAc3PreProc));
  AVSM_TRY(HwlSi_Disconnect(spdifDecode->hSi, HWL_APR, pcmDecode->hAprPreProc));
  AVSM_TRY(HwlHdmi_DisconnectOutput(pcmDecode->hHmdi, HWL_HDMI_OUTPUT_AUDIO, HWL_SI, spdifDecode->hSi));
  return AVSM_SUCCESS;
}

// Adds only the step from the interface to the processor. The link that fills the interface from
// the HDMI receiver is made in avsm_connect_hdmi_ac3_decode.
int32_t avsm_connect_hdmi_spdif_decode(AVSM_SPDIF_DECODE* spdifDecode) {
  spdifDecode->apSettings = {AVSM_AP_STREAM_PCM, AVSM_AP_STREAM_PCM, FALSE};
  // The processor is configured before data can reach it. The settings are kept in the structure,
  // so they can be read again later.
  avsm_config_audio_processor(spdifDecode->hAp, &spdifDecode->apSettings);
  AVSM_TRY(HwlSi_Connect(spdifDecode->hSi, HWL_AP, spdifDecode->hAp, HWL_AP_SPDIF));
  return AVSM_SUCCESS;
}

// Leaves the HDMI side of the interface connected; avsm_disconnect_hdmi_ac3_decode takes that link
// away.
int32_t avsm_disconnect_hdmi_spdif_decode(AVSM_SPDIF_DECODE* spdifDecode) {
  AVSM_TRY(HwlSi_Disconnect(spdifDecode->hSi, HWL_AP, spdifDecode->hAp));
  return AVSM_SUCCESS;
}
