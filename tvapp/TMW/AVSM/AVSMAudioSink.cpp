// The stream manager's sound sinks: an instance's sound attached to the TV
// output (speakers, with S/PDIF when enabled) or to the line output and
// detached again, and the two composite releases the channel scan makes.
// A TV connection makes the instance's sound copies and wires the decode
// branch to the TV mixer; its disconnection unwires them by the TV sound
// recorded at the connection (an analogue input may have changed since).
#include "tvapp/BCM/base/bcm_records.h"
#include "tvapp/TMW/AVSM/AVSM.h"
#include "tvapp/TMW/AVSM/avsm_context.h"
#include "tvapp/TMW/AVSM/avsm_entry.h"
#include "tvapp/TMW/AVSM/avsm_ops.h"
#include "tvapp/chiplib/audio/ap.h"
#include "tvapp/chiplib/audio/i2si.h"
#include "tvapp/chiplib/audio/fw_audio.h"
#include "tvapp/chiplib/fw/hwl_context.h"
#include "tvapp/chiplib/os/os_sync.h"
#include "tvapp/chiplib/transport/si/hwl_si.h"
#include "tvapp/chiplib/transport/stc/hwl_stc.h"

namespace {

constexpr const char* kAvsmSource = "KOVA/TMW/AVSM/AVSMConnect";

constexpr uint32_t kDigitalAudioInput = 0x80000;  // DEFAULT_DIGITAL_AUDIO_INPUT
constexpr uint32_t kDigitalAudioOutput = 4096;    // DEFAULT_DIGITAL_AUDIO_OUTPUT
constexpr uint32_t kAnalogAudioInput = 0x800;     // DEFAULT_ANALOG_AUDIO_INPUT
constexpr uint32_t kAnalogAudioOutput = 4096;     // DEFAULT_ANALOG_AUDIO_OUTPUT
constexpr uint32_t kAudioMultiplier = 64;         // DEFAULT_ANALOG_AUDIO_MULTIPLIER
// Used for digital sound only; the analogue connection gives its container the SamplingFrequency
// of the instance's signal instead.
constexpr uint32_t kFollowStream = 0xFFFFFFFFu;   // the container's rate follows the stream
constexpr AVSM_AP_SETTINGS kDigitalSpdifSettings{0x400100, 0x800000, 1};
constexpr AVSM_AP_SETTINGS kAnalogSpdifSettings{1024, 1024, 0};

// Picks between the two ways analogue sound is wired. The connection asks it about the instance's
// present input, the TV disconnection about the recorded one, so both reach the same answer even
// if the input has changed in between.
bool compressed_hdmi(uint32_t inputType, const AudioSignalInfo& audio) {
  return inputType == BCM_INPUT_KIND_HDMI && audio.HdmiAudioFlag == 1;
}

// The containers take the port mode as a flag: every mode other than master gives 0.
uint32_t master(uint32_t portMode) { return portMode == BCM_I2S_PORT_MODE_MASTER ? 1u : 0u; }

// The copy lives on the heap and belongs to the instance's graph once it is stored in pcmPlayback.
// Each store is preceded by a delete of the old entry, which does nothing when the entry is null.
AVSM_AUDIO_OUTPUT_GRAPH* new_playback(uint32_t output) {
  auto* copy = new AVSM_AUDIO_OUTPUT_GRAPH(gpAVSM->audioOutput[output].graph);
  return copy;
}

// ---- TV sound, digital ----------------------------------------------------------------------

void connect_digital_tv(AVSM_INSTANCE_CONTEXT* ctx) {
  // Runs under the module mutex and only while pcmDecode is null: the assignment further down
  // doesn't free an earlier copy. The module's shared decode record is set up first and copied
  // afterwards, so the copy carries whatever these calls leave in it.
  AVSM_DIGITAL_GRAPH& g = ctx->graph.digital;
  AVSM_DIGITAL_AUDIO_DECODE& decode = gpAVSM->digitalAudioDecode[AVSM_AUDIO_DECODE_1];
  AVSM_TRY_AS("HwlAp_SetPcmRes(gpAVSM->digitalAudioDecode[AVSM_AUDIO_DECODE_1].hAp, HWL_DATA_RES_16_UNPACKED)",
              HwlAp_SetPcmRes(decode.hAp, HWL_DATA_RES_16_UNPACKED));
  AVSM_TRY_AS("HwlSi_SetDataTransform(gpAVSM->digitalAudioDecode[AVSM_AUDIO_DECODE_1].hSiOut, HWL_SI_TRANSFORM_NONE)",
              HwlSi_SetDataTransform(decode.hSiOut, HWL_SI_TRANSFORM_NONE));
  avsm_connect_pcm_decode(&decode, 0, gpAVSM->dmxHandle);
  AVSM_TRY_AS(
      "HwlStc_AudioAttachVideo(gpAVSM->digitalAudioDecode[AVSM_AUDIO_DECODE_1].hSTC, "
      "gpAVSM->digitalVideoDecode[AVSM_VIDEO_DECODE_1].hSTC)",
      HwlStc_AudioAttachVideo(decode.hSTC, gpAVSM->digitalVideoDecode[AVSM_VIDEO_DECODE_1].hSTC));
  g.pcmDecode = new AVSM_DIGITAL_AUDIO_DECODE(decode);
  g.pcmDecode->hAc = gpAVSM->audioContainer[AVSM_AUDIO_DECODE_1];
  delete g.pcmPlayback[AUDIOOUTPUT_TV];
  g.pcmPlayback[AUDIOOUTPUT_TV] = new_playback(AUDIOOUTPUT_TV);
  AVSM_TRY(HwlAp_Connect(g.pcmDecode->hAp, HWL_AM, g.pcmPlayback[AUDIOOUTPUT_TV]->hAudioMixer));
  AVSM_TRY(Hwl_AudioContainerBind(g.pcmDecode->hAc, kDigitalAudioInput, kDigitalAudioOutput));
  AVSM_TRY(Hwl_AudioContainerSetFs(g.pcmDecode->hAc, kFollowStream, kAudioMultiplier));
  // Connecting only wires the branch. The mark goes on the instance's copy; the module's own
  // record is not touched.
  g.pcmDecode->stopped = 1;
  // The PCM branch is complete here. S/PDIF is added only when it is enabled, and a S/PDIF decode
  // the graph already holds is kept with its wiring.
  if (ctx->spdifEnabled != 1 || g.spdifDecode) return;
  AVSM_SPDIF_DECODE& spdif = gpAVSM->spdifDecode;
  AVSM_TRY(HwlSi_SetDataTransform(spdif.hSi, HWL_SI_TRANSFORM_REVERSE));
  // Written into the module's record before the copy is made, so that the instance's copy holds
  // the same settings as the processor.
  spdif.apSettings = kDigitalSpdifSettings;
  avsm_config_audio_processor(spdif.hAp, &spdif.apSettings);
  avsm_connect_spdif_decode(&spdif, &decode.audioPidFilter, gpAVSM->dmxHandle);
  AVSM_TRY(HwlStc_Connect(decode.hSTC, HWL_AP, spdif.hAp));
  g.spdifDecode = new AVSM_SPDIF_DECODE(spdif);
  g.spdifDecode->stopped = 1;
  if (g.spdifPlayback) return;
  g.spdifPlayback = new AVSM_SPDIF_OUTPUT_GRAPH(gpAVSM->spdifOutput.graph);
  g.spdifPlayback->stopped = 1;
  avsm_set_spdif_channel_status(g.spdifPlayback, ctx->spdifMode, ctx->graphType);
  avsm_connect_digital_spdif(&g, ctx->spdifMode);
}

void disconnect_digital_tv(AVSM_INSTANCE_CONTEXT* ctx) {
  AVSM_DIGITAL_GRAPH& g = ctx->graph.digital;
  // The S/PDIF part below needs a clock handle and a PID filter even when the graph has no PCM
  // copy, hence the fallback to the module's record. Otherwise this refers to the copy itself and
  // must not be used once that is deleted at the end.
  const AVSM_DIGITAL_AUDIO_DECODE& decode =
      g.pcmDecode ? *g.pcmDecode : gpAVSM->digitalAudioDecode[AVSM_AUDIO_DECODE_1];
  // S/PDIF goes first because it hangs on the PCM decode's clock and PID filter, which are still
  // in place at this point.
  if (g.spdifDecode) {
    AVSM_TRY(HwlStc_Disconnect(decode.hSTC, HWL_AP, g.spdifDecode->hAp));
    if (g.spdifPlayback) {
      // Takes the whole graph, so both S/PDIF copies are still in it during the call and are
      // deleted only afterwards.
      avsm_disconnect_digital_spdif(&g, ctx->spdifMode);
      delete g.spdifPlayback;
      g.spdifPlayback = nullptr;
    }
    avsm_disconnect_spdif_decode(g.spdifDecode, &decode.audioPidFilter, gpAVSM->dmxHandle);
    delete g.spdifDecode;
    g.spdifDecode = nullptr;
  }
  // With no PCM copy there is nothing more to undo, which makes a second disconnection harmless.
  if (!g.pcmDecode) return;
  avsm_disconnect_pcm_decode(g.pcmDecode, gpAVSM->dmxHandle);
  if (g.pcmPlayback[AUDIOOUTPUT_TV]) {
    AVSM_TRY(HwlAp_Disconnect(g.pcmDecode->hAp, HWL_AM, g.pcmPlayback[AUDIOOUTPUT_TV]->hAudioMixer));
  }
  delete g.pcmPlayback[AUDIOOUTPUT_TV];
  g.pcmPlayback[AUDIOOUTPUT_TV] = nullptr;
  delete g.pcmDecode;
  // AVSM_AudioSink reads a null pcmDecode as "not connected"; without this reset the next
  // connection would be refused as already done.
  g.pcmDecode = nullptr;
}

// ---- TV sound, analogue ---------------------------------------------------------------------

void connect_analog_tv(AVSM_INSTANCE_CONTEXT* ctx) {
  AVSM_ANALOG_GRAPH& g = ctx->graph.analog;
  AVSM_ANALOG_AUDIO_DECODE& decode = gpAVSM->analogAudioDecode[AVSM_AUDIO_DECODE_1];
  const uint32_t input = ctx->InputConfig.InputKind;
  const AudioSignalInfo& audio = ctx->AudioSignalInfo;
  const bool compressed = compressed_hdmi(input, audio);
  if (compressed) {
    // The compressed branch takes the module's S/PDIF decode as well, whether or not the S/PDIF
    // output is enabled.
    avsm_connect_hdmi_ac3_decode(&decode, &gpAVSM->spdifDecode);
  } else {
    AVSM_TRY(HwlAp_SetPcmRes(decode.hAp, HWL_DATA_RES_16));
    AVSM_TRY(HwlSi_SetDataTransform(decode.hSiOut, HWL_SI_TRANSFORM_NONE));
    avsm_connect_analog_pcm_decode(&decode, ctx);
  }
  g.pcmDecode = new AVSM_ANALOG_AUDIO_DECODE(decode);
  g.pcmDecode->hAc = gpAVSM->audioContainer[AVSM_AUDIO_DECODE_1];
  delete g.pcmPlayback[AUDIOOUTPUT_TV];
  g.pcmPlayback[AUDIOOUTPUT_TV] = new_playback(AUDIOOUTPUT_TV);
  AVSM_TRY(HwlAp_Connect(g.pcmDecode->hAp, HWL_AM, g.pcmPlayback[AUDIOOUTPUT_TV]->hAudioMixer));
  const uint32_t isMaster = master(audio.PortMode);
  // Three ways to bind the container: the tuner and HDMI with AnalogAudio 0 each name their own
  // input bit, and everything else arrives through an I2S port. HDMI with a non-zero AnalogAudio
  // therefore takes the last branch, where port B selects HWL_I2SC and any other port HWL_I2SD.
  if (input == BCM_INPUT_KIND_TUNER) {
    AVSM_TRY(Hwl_AudioContainerBindEx1(g.pcmDecode->hAc, 1u << HWL_AADC, kAnalogAudioOutput, isMaster, decode.hAadc));
  } else if (input == BCM_INPUT_KIND_HDMI && audio.AnalogAudio == 0) {
    AVSM_TRY(Hwl_AudioContainerBindEx1(g.pcmDecode->hAc, 1u << HWL_HDMI, kAnalogAudioOutput, isMaster, decode.hAadc));
  } else {
    AVSM_TRY(HwlI2SI_SetPin(decode.hI2siConnected, audio.PortId == BCM_I2S_PORT_B ? HWL_I2SC : HWL_I2SD));
    AVSM_TRY(Hwl_AudioContainerBindEx(g.pcmDecode->hAc, kAnalogAudioInput, kAnalogAudioOutput, isMaster));
  }
  AVSM_TRY(Hwl_AudioContainerSetFsEx(g.pcmDecode->hAc, audio.SamplingFrequency, kAudioMultiplier));
  g.pcmDecode->stopped = 1;
  if (ctx->spdifEnabled != 1 || g.spdifDecode) return;
  AVSM_SPDIF_DECODE& spdif = gpAVSM->spdifDecode;
  if (compressed) {
    avsm_connect_hdmi_spdif_decode(&spdif);
  } else {
    AVSM_TRY(HwlSi_SetDataTransform(spdif.hSi, HWL_SI_TRANSFORM_NONE));
    spdif.apSettings = kAnalogSpdifSettings;
    avsm_config_audio_processor(spdif.hAp, &spdif.apSettings);
    avsm_connect_analog_spdif_decode(&spdif, &decode, ctx);
  }
  g.spdifDecode = new AVSM_SPDIF_DECODE(spdif);
  g.spdifDecode->stopped = 1;
  if (g.spdifPlayback) return;
  g.spdifPlayback = new AVSM_SPDIF_OUTPUT_GRAPH(gpAVSM->spdifOutput.graph);
  g.spdifPlayback->stopped = 1;
  if (compressed) {
    avsm_set_spdif_channel_status(g.spdifPlayback, ctx->spdifMode, ctx->graphType);
    avsm_connect_hdmi_spdif(&g, ctx->spdifMode);
  } else {
    // Uncompressed sound uses mode 0 whatever ctx->spdifMode says. The disconnection passes the
    // same 0, and the two must stay equal.
    avsm_set_spdif_channel_status(g.spdifPlayback, 0, ctx->graphType);
    avsm_connect_analog_spdif(&g, 0);
  }
}

void disconnect_analog_tv(AVSM_INSTANCE_CONTEXT* ctx) {
  AVSM_ANALOG_GRAPH& g = ctx->graph.analog;
  // Points into the module's record instead of copying the signal information, so the module mutex
  // has to stay held until the last use of tv.
  const AVSM_TV_AUDIO_RECORD tv{gpAVSM->tvAudioInputType, &gpAVSM->tvAudioSignalInfo};
  const bool compressed = compressed_hdmi(tv.inputType, gpAVSM->tvAudioSignalInfo);
  AVSM_ANALOG_AUDIO_DECODE* decode = g.pcmDecode ? g.pcmDecode : &gpAVSM->analogAudioDecode[AVSM_AUDIO_DECODE_1];
  if (g.spdifDecode) {
    if (g.spdifPlayback) {
      if (compressed) {
        avsm_disconnect_hdmi_spdif(&g, ctx->spdifMode);
      } else {
        avsm_disconnect_analog_spdif(&g, 0);
      }
      delete g.spdifPlayback;
      g.spdifPlayback = nullptr;
    }
    if (compressed) {
      avsm_disconnect_hdmi_spdif_decode(g.spdifDecode);
    } else {
      avsm_disconnect_analog_spdif_decode(g.spdifDecode, decode, &tv);
    }
    delete g.spdifDecode;
    g.spdifDecode = nullptr;
  }
  if (!g.pcmDecode) return;
  if (compressed) {
    // Hands back the same module S/PDIF decode that the connection passed in.
    avsm_disconnect_hdmi_ac3_decode(g.pcmDecode, &gpAVSM->spdifDecode, nullptr);
  } else {
    avsm_disconnect_analog_pcm_decode(g.pcmDecode, &tv);
  }
  if (g.pcmPlayback[AUDIOOUTPUT_TV]) {
    AVSM_TRY(HwlAp_Disconnect(g.pcmDecode->hAp, HWL_AM, g.pcmPlayback[AUDIOOUTPUT_TV]->hAudioMixer));
  }
  // An input mask of 0 takes the container off its inputs while its output stays named. It has to
  // come before the delete, since hAc is read from the copy.
  AVSM_TRY(Hwl_AudioContainerBindEx(g.pcmDecode->hAc, 0, kAnalogAudioOutput,
                                    master(ctx->InputConfig.I2sPortConfig.PortMode)));
  delete g.pcmPlayback[AUDIOOUTPUT_TV];
  g.pcmPlayback[AUDIOOUTPUT_TV] = nullptr;
  delete g.pcmDecode;
  g.pcmDecode = nullptr;
}

// ---- Line output --------------------------------------------------------------------------------

void connect_line_out(AVSM_INSTANCE_CONTEXT* ctx) {
  const bool digital = ctx->graphType == AVSM_GRAPH_DIGITAL;
  // Both graph kinds keep an array of playback copies, so from here on one pointer serves either
  // of them.
  AVSM_AUDIO_OUTPUT_GRAPH** playback = digital ? ctx->graph.digital.pcmPlayback : ctx->graph.analog.pcmPlayback;
  HWL_HANDLE si = 0;
  uint32_t resolution = HWL_DATA_RES_16_UNPACKED;
  if (digital) {
    // The line output taps the stream of the TV sound's decode copy. Without a TV connection
    // nothing is wired, and the caller still gets AVSM_SUCCESS.
    if (!ctx->graph.digital.pcmDecode) return;
    si = ctx->graph.digital.pcmDecode->hSi_Apr;
  } else {
    if (!ctx->graph.analog.pcmDecode) return;
    si = ctx->graph.analog.pcmDecode->hSi;
    // The resolution follows the one set for the TV branch: 16-bit for uncompressed analogue
    // input, unpacked 16-bit for digital. Compressed HDMI keeps the unpacked default too.
    if (!compressed_hdmi(ctx->InputConfig.InputKind, ctx->AudioSignalInfo)) resolution = HWL_DATA_RES_16;
  }
  delete playback[AUDIOOUTPUT_LINEOUT];
  AVSM_AUDIO_OUTPUT_GRAPH* out = playback[AUDIOOUTPUT_LINEOUT] = new_playback(AUDIOOUTPUT_LINEOUT);
  AVSM_TRY(HwlAp_SetPcmRes(out->hAp, resolution));
  AVSM_TRY(HwlSi_Connect(si, HWL_AP, out->hAp, HWL_AP_SECONDARY));
  AVSM_TRY(HwlAp_Connect(out->hAp, HWL_AM, out->hAudioMixer));
}

void disconnect_line_out(AVSM_INSTANCE_CONTEXT* ctx) {
  const bool digital = ctx->graphType == AVSM_GRAPH_DIGITAL;
  AVSM_AUDIO_OUTPUT_GRAPH** playback = digital ? ctx->graph.digital.pcmPlayback : ctx->graph.analog.pcmPlayback;
  HWL_HANDLE si = 0;
  if (digital) {
    if (!ctx->graph.digital.pcmDecode) return;
    si = ctx->graph.digital.pcmDecode->hSi_Apr;
  } else {
    if (!ctx->graph.analog.pcmDecode) return;
    si = ctx->graph.analog.pcmDecode->hSi;
  }
  AVSM_AUDIO_OUTPUT_GRAPH* out = playback[AUDIOOUTPUT_LINEOUT];
  if (!out) return;
  // Undone in the reverse order of the connection: first the mixer, then the stream that feeds the
  // processor.
  AVSM_TRY(HwlAp_Disconnect(out->hAp, HWL_AM, out->hAudioMixer));
  AVSM_TRY(HwlSi_Disconnect(si, HWL_AP, out->hAp));
  delete out;
  playback[AUDIOOUTPUT_LINEOUT] = nullptr;
}

}  // namespace

int32_t AVSM_AudioSink(uint32_t handle, uint32_t sink, int32_t record, uint32_t) {
  AVSM_INSTANCE_CONTEXT* ctx = avsm_entry_instance(handle);
  if (!ctx) return AVSM_ERROR_BAD_HANDLE;
  // Held until the function returns; the helpers above change shared module records and take no
  // lock themselves.
  VyrCoreMutexGuard hold(gpAVSM->mutex);
  const bool digital = ctx->graphType == AVSM_GRAPH_DIGITAL;
  switch (sink) {
    case AVSM_AUDIOSINK_CONNECT_TV: {
      // The PCM copy doubles as the connected flag. A repeated request leaves here before any
      // wiring and before the recorded TV sound could be overwritten.
      const bool connected = digital ? ctx->graph.digital.pcmDecode != nullptr : ctx->graph.analog.pcmDecode != nullptr;
      if (connected) return AVSM_ERROR_ALREADY_DONE;
      if (digital) {
        connect_digital_tv(ctx);
      } else {
        connect_analog_tv(ctx);
      }
      // Only a non-zero argument replaces the recorded TV sound; with 0 the earlier record stays,
      // and that is what disconnect_analog_tv will read. It is written under the same lock as the
      // wiring.
      if (record) {
        gpAVSM->tvAudioInputType = ctx->InputConfig.InputKind;
        gpAVSM->tvAudioSignalInfo = ctx->AudioSignalInfo;
      }
      return AVSM_SUCCESS;
    }
    case AVSM_AUDIOSINK_DISCONNECT_TV:
      if (digital) {
        disconnect_digital_tv(ctx);
      } else {
        disconnect_analog_tv(ctx);
      }
      return AVSM_SUCCESS;
    case AVSM_AUDIOSINK_CONNECT_LINEOUT: connect_line_out(ctx); return AVSM_SUCCESS;
    case AVSM_AUDIOSINK_DISCONNECT_LINEOUT: disconnect_line_out(ctx); return AVSM_SUCCESS;
    default: return AVSM_ERROR_UNKNOWN_CODE;
  }
}

// The scan borrowed instance 1 to show analogue channels. The line output
// goes before the TV sound: its disconnection needs the sound copy the TV
// disconnection frees, and would otherwise leave it wired to its mixer.
int32_t AVSM_ReleaseScanInstance() {
  constexpr uint32_t kScanInstance = 0x107;
  // The results are not looked at, so a step with nothing to undo does not keep the later ones
  // from running.
  AVSM_VideoSink(kScanInstance, AVSM_VIDEOSINK_DISCONNECT_PRIMARY, 0);
  AVSM_AudioSink(kScanInstance, AVSM_AUDIOSINK_DISCONNECT_LINEOUT, 0, 0);
  AVSM_AudioSink(kScanInstance, AVSM_AUDIOSINK_DISCONNECT_TV, 0, 0);
  return AVSM_SUCCESS;
}

// The scan stops the main digital instance before it probes a modulation.
int32_t AVSM_StopAndDisconnect() {
  constexpr uint32_t kMainInstance = 7;
  AVSM_Stop(kMainInstance, AVSM_STREAM_STOP_ALL);
  AVSM_VideoSink(kMainInstance, AVSM_VIDEOSINK_DISCONNECT_PRIMARY, 0);
  AVSM_AudioSink(kMainInstance, AVSM_AUDIOSINK_DISCONNECT_TV, 0, 0);
  // The sink call above has released the module mutex by now, so it is taken afresh. The video
  // callbacks and the monitor pass read this flag under the same mutex: once it is 0, frame
  // reports count towards an ordinary start again and no longer towards a scan preview.
  if (gpAVSM) {
    VyrCoreMutexGuard hold(gpAVSM->mutex);
    gpAVSM->playRequest.active = 0;
  }
  return AVSM_SUCCESS;
}
