// The stream manager's streams: a digital instance's video, line-out,
// S/PDIF and main-audio parts started and stopped with their PIDs, its
// decoder's frame reports, an analogue instance's capture, composite
// decoder and sound (analogue, I2S, HDMI PCM or compressed HDMI) started
// and stopped, and an instance's picture switched on and off at the
// display and the overlay.
//
// A part starts only when its working copy is present and stopped, and
// stops only when the mask selects it and it runs (the line out whenever
// it is selected); the stopped words and streamState change as if every
// call had worked. The caller holds the module mutex; a video start takes
// the path's monitor record's mutex inside it.
#include <cstdio>

#include "tvapp/BCM/bcm.h"
#include "tvapp/TMW/AVSM/avsm_context.h"
#include "tvapp/TMW/AVSM/avsm_ops.h"
#include "tvapp/TMW/DMX/dmx.h"
#include "tvapp/TMW/ace/tmw_console.h"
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
#include "tvapp/chiplib/display/base/hwl_disp.h"
#include "tvapp/chiplib/display/hwl_disp_control.h"
#include "tvapp/chiplib/hdmi/hwl_hdmi.h"
#include "tvapp/chiplib/os/os_sync.h"
#include "tvapp/chiplib/overlay/hwl_ovl.h"
#include "tvapp/chiplib/overlay/ovl_api.h"
#include "tvapp/chiplib/transport/si/hwl_si.h"
#include "tvapp/chiplib/transport/stc/hwl_stc.h"
#include "tvapp/chiplib/transport/vdc/hwl_vdc.h"

namespace {

constexpr const char* kAvsmSource = "KOVA/TMW/AVSM/AVSMStart";

constexpr uint32_t kDrainTimeoutMs = 1000;
constexpr uint32_t kVcBoth = HWL_VC_CAP_VIDEO | HWL_VC_CAP_VBI;
constexpr uint32_t kPtsOffsetHold = 0x7FFFFFFF;  // holds the decoder while its FIFO drains
constexpr uint32_t kSpdifNotifyStop = 2;
constexpr uint32_t kUsbSource = 8;
constexpr int32_t kForever = -1;

// Input types of an analogue instance (the first word of its InputConfig).
constexpr uint32_t kInputTuner = BCM_INPUT_KIND_TUNER;
constexpr uint32_t kInputHdmi = BCM_INPUT_KIND_HDMI;

// The tuner, composite and S-video inputs come through the composite decoder.
bool through_composite_decoder(uint32_t input) {
  return input == BCM_INPUT_KIND_TUNER || input == BCM_INPUT_KIND_COMPOSITE || input == BCM_INPUT_KIND_SVIDEO;
}

// The window of the instance's video: bit 1 of windowFlags selects the PIP window.
uint32_t video_window(const AVSM_INSTANCE_CONTEXT* avsm) {
  return (avsm->windowFlags & 2) ? AVSM_VIDEOOUTPUT_PIP : AVSM_VIDEOOUTPUT_PRIMARY;
}

AVSM_VIDEO_OUTPUT_GRAPH* const* displays_of(const AVSM_INSTANCE_CONTEXT* avsm) {
  return avsm->graphType == AVSM_GRAPH_ANALOG ? avsm->graph.analog.videoDisplay : avsm->graph.digital.videoDisplay;
}

// The window's line buffer set again from its saved options, unless the
// window's buffer is suspended (PIP shown) or the instance is not shown there.
void restore_line_buffer(const AVSM_INSTANCE_CONTEXT* avsm) {
  const uint32_t window = video_window(avsm);
  AVSM_VIDEO_OUTPUT_GRAPH* entry = &gpAVSM->videoOutput[window].graph;
  if (!displays_of(avsm)[window] || entry->lbSuspended) return;
  AVSM_TRY(HwlOvl_LBSetBuffer(entry->hLb, &entry->LbOptions));
}

// The window's line buffer released: its options saved, then set with the
// loopback and its features off. When the options cannot be read nothing
// is saved or set: the saved ones stay those of the last good stop.
void release_line_buffer(const AVSM_INSTANCE_CONTEXT* avsm) {
  const uint32_t window = video_window(avsm);
  AVSM_VIDEO_OUTPUT_GRAPH* entry = &gpAVSM->videoOutput[window].graph;
  if (!displays_of(avsm)[window] || entry->lbSuspended) return;
  OvlLBBuffer options{};
  if (AVSM_TRY(HwlOvl_LBGetBuffer(entry->hLb, &options)) != 0) return;
  entry->LbOptions = options;
  options.enable = 0;
  options.features = 0;
  AVSM_TRY(HwlOvl_LBSetBuffer(entry->hLb, &options));
}

void count_start(const AVSM_INSTANCE_CONTEXT* avsm) {
  if (avsm->SourcePath < AVSM_PATHS) ++gpAVSM->pathState[avsm->SourcePath].startCounter;
}

// The path's monitor record takes the start and its thread is woken.
void arm_monitor(const AVSM_INSTANCE_CONTEXT* avsm) {
  if (avsm->SourcePath >= AVSM_MONITORS) return;
  AVSM_MONITOR* monitor = &g_avsmMonitor[avsm->SourcePath];
  if (!monitor->mutex) return;
  VyrCore_MutexLock(monitor->mutex, kForever);
  monitor->monitorState = AVSM_MONITOR_WAITING;
  monitor->audioPid = avsm->audioPid;
  monitor->videoPid = avsm->videoPid;
  monitor->pcrPid = avsm->pcrPid;
  monitor->transactionId = avsm->transactionId;
  monitor->channelMajor = avsm->channelMajor;
  monitor->channelMinor = avsm->channelMinor;
  monitor->handle = avsm->handle;
  monitor->startCounter = avsm->SourcePath < AVSM_PATHS ? gpAVSM->pathState[avsm->SourcePath].startCounter : 0;
  VyrCore_EventSet(monitor->event);
  VyrCore_MutexUnlock(monitor->mutex);
}

}  // namespace

// ---- Digital -------------------------------------------------------------------------------

int32_t avsm_drain_fifo(HWL_HANDLE, uint32_t) { return AVSM_SUCCESS; }

void PCMSyncLogADCComponent(HWL_HANDLE, uint32_t, void* instance) {
  static uint32_t notifications = 0;
  if (++notifications % 10 != 0) return;
  auto* avsm = static_cast<AVSM_INSTANCE_CONTEXT*>(instance);
  if (!avsm || avsm->graphType != AVSM_GRAPH_DIGITAL || !avsm->graph.digital.pcmDecode) return;
  uint32_t pts[2] = {};
  uint32_t header[3] = {};
  HwlAdc_GetCurrentPts(avsm->graph.digital.pcmDecode->hAdc, pts);
  HwlAdc_GetFrameHeader(avsm->graph.digital.pcmDecode->hAdc, header);
  if (AVSM_SPDIF_DECODE* spdif = avsm->graph.digital.spdifDecode) {
    uint32_t status = 0;
    HwlAp_GetSyncStatus(spdif->hAp, &status);
  }
}

int32_t avsm_enable_frame_reports(AVSM_INSTANCE_CONTEXT* avsm) {
  AVSM_DIGITAL_VIDEO_DECODE* video = avsm->graph.digital.videoDecode;
  if (!video) return AVSM_SUCCESS;
  AVSM_TRY(HwlVdc_EnableFrameCompletionReports(video->hVdc, VideoDecoderFrameCompleteCallback, avsm));
  return AVSM_SUCCESS;
}

int32_t avsm_disable_frame_reports(AVSM_INSTANCE_CONTEXT* avsm) {
  if (avsm->streamState != AVSM_STREAM_RUNNING) return AVSM_SUCCESS;
  AVSM_DIGITAL_VIDEO_DECODE* video = avsm->graph.digital.videoDecode;
  if (video) AVSM_TRY(HwlVdc_DisableFrameCompletionReports(video->hVdc));
  avsm->frameReports = 0;
  return AVSM_SUCCESS;
}

int32_t avsm_set_pids(AVSM_INSTANCE_CONTEXT* avsm, const AvsmSelectedPids* pids) {
  AVSM_DIGITAL_GRAPH* digital = &avsm->graph.digital;
  const uint32_t dmx = gpAVSM->dmxHandle;
  avsm->noVideo = pids->video_pid == AVSM_NO_PID ? AVSM_NO_VIDEO : 0;
  avsm->videoPid = pids->video_pid;
  if (digital->videoDecode) DMX_SetPidFilter(dmx, digital->videoDecode->videoPidFilter, avsm->videoPid, nullptr);
  avsm->audioPid = pids->audio_pid;
  if (digital->pcmDecode) DMX_SetPidFilter(dmx, digital->pcmDecode->audioPidFilter, avsm->audioPid, nullptr);
  avsm->pcrPid = pids->pcr_pid;
  if (digital->videoDecode) {
    DMX_SetPidFilter(dmx, digital->videoDecode->pcrPidFilter, avsm->pcrPid, digital->videoDecode->hSTC);
  }
  if (digital->spdifDecode) DMX_SetPidFilter(dmx, digital->spdifDecode->spdifPidFilter, avsm->audioPid, nullptr);
  return AVSM_SUCCESS;
}

int32_t avsm_set_audio_pid(AVSM_INSTANCE_CONTEXT* avsm, uint32_t audioPid) {
  AVSM_DIGITAL_GRAPH* digital = &avsm->graph.digital;
  const uint32_t dmx = gpAVSM->dmxHandle;
  avsm->audioPid = audioPid;
  if (digital->pcmDecode) DMX_SetPidFilter(dmx, digital->pcmDecode->audioPidFilter, audioPid, nullptr);
  if (digital->spdifDecode) DMX_SetPidFilter(dmx, digital->spdifDecode->spdifPidFilter, audioPid, nullptr);
  return AVSM_SUCCESS;
}

namespace {

void start_digital_video(AVSM_INSTANCE_CONTEXT* avsm) {
  AVSM_DIGITAL_GRAPH* digital = &avsm->graph.digital;
  AVSM_DIGITAL_VIDEO_DECODE* v = digital->videoDecode;
  const uint32_t dmx = gpAVSM->dmxHandle;
  for (AVSM_VIDEO_OUTPUT_GRAPH* display : digital->videoDisplay) {
    if (display) AVSM_TRY(HwlOvl_Enable(display->hVideooverlay, TRUE));
  }
  AVSM_TRY(HwlVdc_PlayFast(v->hVdc, 1));
  AVSM_TRY(HwlVdc_SelectFrames(v->hVdc, HWL_VDC_ALL_FRAMES));
  AVSM_TRY(HwlVdc_SynchronizeVideo(v->hVdc, TRUE));
  const uint32_t behind = digital->videoDisplay[AVSM_VIDEOOUTPUT_PIP] ? FALSE : TRUE;
  AVSM_TRY(HwlVdc_SetDecodeOption(v->hVdc, HWL_VDC_DECODE_BEHIND_SCAN, behind));
  if (avsm->noVideo != AVSM_NO_VIDEO) avsm_enable_frame_reports(avsm);
  AVSM_TRY(HwlVdc_EnableDecodeErrorReportsX(v->hVdc, VideoDecoderErrorCallback, avsm));
  AVSM_TRY(HwlVdc_EnableResolutionChangeReportsY(v->hVdc, VideoDecoderResolutionChangeCallback, avsm));
  AVSM_TRY_AS("HwlVdc_Start(digital->videoDecode->hVdc, HWL_VDC_IMMEDIATE)", HwlVdc_Start(v->hVdc, HWL_VDC_IMMEDIATE));
  AVSM_TRY(HwlSi_Start(v->hSi));
  DMX_SetPidFilter(dmx, v->videoPidFilter, avsm->videoPid, nullptr);
  DMX_SetPidFilter(dmx, v->pcrPidFilter, avsm->pcrPid, v->hSTC);
  DMX_StartPipe(dmx, v->videoPidFilter);
  DMX_StartPipe(dmx, v->pcrPidFilter);
  AVSM_TRY(HwlStc_Resume(v->hSTC));
  AVSM_TRY(HwlStc_ForceLoadPcr(v->hSTC));
  restore_line_buffer(avsm);
  v->stopped = 0;
  avsm->streamState = avsm->noVideo == AVSM_NO_VIDEO ? AVSM_STREAM_RUNNING_AUDIO_ONLY : AVSM_STREAM_RUNNING;
  count_start(avsm);
  arm_monitor(avsm);
  avsm_start_video_delay(avsm->instance);
}

void start_line_out(AVSM_AUDIO_OUTPUT_GRAPH* lineOut) {
  AVSM_TRY(HwlI2SO_StartStream(lineOut->hI2so));
  AVSM_TRY(HwlAm_Start(lineOut->hAudioMixer));
  AVSM_TRY(HwlAp_Start(lineOut->hAp));
  lineOut->stopped = 0;
}

void stop_line_out(AVSM_AUDIO_OUTPUT_GRAPH* lineOut, uint32_t reset) {
  AVSM_TRY(HwlAp_Stop(lineOut->hAp));
  AVSM_TRY(HwlAm_Stop(lineOut->hAudioMixer, reset));
  AVSM_TRY(HwlI2SO_StopStream(lineOut->hI2so));
  lineOut->stopped = 1;
}

int32_t pts_offset_of(uint32_t delayMs) { return -AVSM_PTS_TICKS_PER_MS * static_cast<int32_t>(delayMs); }

void start_digital_spdif(AVSM_INSTANCE_CONTEXT* avsm) {
  AVSM_DIGITAL_GRAPH* digital = &avsm->graph.digital;
  AVSM_SPDIF_DECODE* s = digital->spdifDecode;
  HWL_HANDLE hSpdif = digital->spdifPlayback ? digital->spdifPlayback->hSpdif : nullptr;
  if (avsm->OvlDelay.Delay_ms != 0 && avsm->spdifMode == 2 && digital->pcmDecode) {
    AVSM_TRY(HwlAp_SetPtsOffset(digital->pcmDecode->hAp, pts_offset_of(avsm->OvlDelay.Delay_ms)));
  }
  if (avsm->spdifMode == 2) {
    AVSM_TRY(HwlSPDIF_StartStream(hSpdif));
    AVSM_TRY(HwlAp_SetSyncControl(s->hAp, TRUE));
    AVSM_TRY(HwlAp_Start(s->hAp));
    AVSM_TRY(HwlSi_Start(s->hSi));
    DMX_SetPidFilter(gpAVSM->dmxHandle, s->spdifPidFilter, avsm->audioPid, nullptr);
    DMX_StartPipe(gpAVSM->dmxHandle, s->spdifPidFilter);
  } else {
    AVSM_TRY(HwlSPDIF_StartStream(hSpdif));
    AVSM_TRY(HwlSi_Start(s->hSi));
  }
  s->stopped = 0;
}

void start_digital_audio(AVSM_INSTANCE_CONTEXT* avsm) {
  AVSM_DIGITAL_GRAPH* digital = &avsm->graph.digital;
  AVSM_DIGITAL_AUDIO_DECODE* a = digital->pcmDecode;
  if (avsm->OvlDelay.Delay_ms != 0) {
    AVSM_TRY(HwlAdc_SetPtsOffset(a->hAdc, static_cast<uint32_t>(pts_offset_of(avsm->OvlDelay.Delay_ms))));
  }
  AVSM_TRY(HwlStc_SetRecoveryMode(a->hSTC, DEFAULT_STC_AUDIO_RECOVERY_MODE));
  AVSM_TRY(HwlStc_Resume(a->hSTC));
  AVSM_TRY(HwlStc_ForceLoadPcr(a->hSTC));
  if (AVSM_AUDIO_OUTPUT_GRAPH* tv = digital->pcmPlayback[AUDIOOUTPUT_TV]) {
    AVSM_TRY(HwlI2SO_StartStream(tv->hI2so));
    AVSM_TRY(HwlI2SO_StartStream(tv->hI2soTert));
    AVSM_TRY(HwlAm_Start(tv->hAudioMixer));
  }
  AVSM_TRY(HwlAp_Start(a->hAp));
  AVSM_TRY(HwlSi_Start(a->hSiOut));
  AVSM_TRY(HwlApr_Start(a->hApr));
  AVSM_TRY(HwlSi_Start(a->hSi_Apr));
  avsm_set_audio_decoder_format(avsm, avsm->audioType);
  AVSM_TRY(HwlAdc_EventNotify(a->hAdc, HWL_ADC_PTS_EXTRACTED, PCMSyncLogADCComponent, avsm));
  AVSM_TRY(HwlAdc_SetSyncControl(a->hAdc, TRUE));
  AVSM_TRY(HwlAdc_Start(a->hAdc));
  AVSM_TRY(HwlSi_Start(a->hSi));
  DMX_SetPidFilter(gpAVSM->dmxHandle, a->audioPidFilter, avsm->audioPid, nullptr);
  DMX_StartPipe(gpAVSM->dmxHandle, a->audioPidFilter);
  a->stopped = 0;
}

void stop_digital_video(AVSM_INSTANCE_CONTEXT* avsm) {
  AVSM_DIGITAL_VIDEO_DECODE* v = avsm->graph.digital.videoDecode;
  const uint32_t dmx = gpAVSM->dmxHandle;
  avsm_stop_video_delay(avsm->instance);
  DMX_SetPidFilter(dmx, v->videoPidFilter, AVSM_NO_PID, nullptr);
  DMX_SetPidFilter(dmx, v->pcrPidFilter, AVSM_NO_PID, v->hSTC);
  DMX_StopPipe(dmx, v->videoPidFilter);
  DMX_StopPipe(dmx, v->pcrPidFilter);
  AVSM_TRY(HwlStc_Stop(v->hSTC));
  AVSM_TRY(HwlVdc_SelectFrames(v->hVdc, HWL_VDC_PARSE_ONLY));
  avsm_drain_fifo(v->hSi, kDrainTimeoutMs);
  AVSM_TRY(HwlSi_Notify(v->hSi, nullptr, 0));
  AVSM_TRY(HwlSi_Stop(v->hSi));
  avsm_disable_frame_reports(avsm);
  AVSM_TRY(HwlVdc_DisableDecodeErrorReports(v->hVdc));
  AVSM_TRY(HwlVdc_DisableResolutionChangeReports(v->hVdc));
  if (v->restoreConceal) {
    AVSM_TRY(HwlVdc_SetDecodeOption(v->hVdc, HWL_VDC_ERROR_CONCEALMENT, v->errorConcealVal));
    v->restoreConceal = 0;
  }
  AVSM_TRY(HwlVdc_Stop(v->hVdc));
  release_line_buffer(avsm);
  v->stopped = 1;
}

void stop_digital_audio(AVSM_INSTANCE_CONTEXT* avsm) {
  AVSM_DIGITAL_GRAPH* digital = &avsm->graph.digital;
  AVSM_DIGITAL_AUDIO_DECODE* a = digital->pcmDecode;
  AVSM_TRY(HwlStc_SetRecoveryMode(a->hSTC, HWL_STC_RM_NONE));
  AVSM_TRY(HwlStc_Stop(a->hSTC));
  DMX_SetPidFilter(gpAVSM->dmxHandle, a->audioPidFilter, AVSM_NO_PID, nullptr);
  DMX_StopPipe(gpAVSM->dmxHandle, a->audioPidFilter);
  AVSM_TRY(HwlAdc_SetPtsOffset(a->hAdc, kPtsOffsetHold));
  avsm_drain_fifo(a->hSi, kDrainTimeoutMs);
  AVSM_TRY(HwlAdc_SetPtsOffset(a->hAdc, static_cast<uint32_t>(-static_cast<int32_t>(g_avsmRateParameter))));
  AVSM_TRY(HwlSi_Notify(a->hSi, nullptr, 0));
  AVSM_TRY(HwlSi_Stop(a->hSi));
  AVSM_TRY(HwlAdc_EventNotify(a->hAdc, HWL_ADC_PTS_EXTRACTED, nullptr, nullptr));
  AVSM_TRY(HwlAdc_Stop(a->hAdc));
  AVSM_TRY(HwlSi_Stop(a->hSi_Apr));
  AVSM_TRY(HwlApr_Stop(a->hApr));
  AVSM_TRY(HwlSi_Stop(a->hSiOut));
  AVSM_TRY(HwlAp_Stop(a->hAp));
  if (AVSM_AUDIO_OUTPUT_GRAPH* tv = digital->pcmPlayback[AUDIOOUTPUT_TV]) {
    AVSM_TRY(HwlAm_Stop(tv->hAudioMixer, TRUE));
    AVSM_TRY(HwlI2SO_StopStream(tv->hI2soTert));
    AVSM_TRY(HwlI2SO_StopStream(tv->hI2so));
  }
  a->stopped = 1;
}

void stop_digital_spdif(AVSM_INSTANCE_CONTEXT* avsm) {
  AVSM_DIGITAL_GRAPH* digital = &avsm->graph.digital;
  AVSM_SPDIF_DECODE* s = digital->spdifDecode;
  HWL_HANDLE hSpdif = digital->spdifPlayback ? digital->spdifPlayback->hSpdif : nullptr;
  if (avsm->spdifMode == 2) {
    DMX_SetPidFilter(gpAVSM->dmxHandle, s->spdifPidFilter, AVSM_NO_PID, nullptr);
    DMX_StopPipe(gpAVSM->dmxHandle, s->spdifPidFilter);
    AVSM_TRY(HwlAp_SetPtsOffset(s->hAp, static_cast<int32_t>(kPtsOffsetHold)));
    avsm_drain_fifo(s->hSi, kDrainTimeoutMs);
    AVSM_TRY(HwlAp_SetPtsOffset(s->hAp, 0));
    AVSM_TRY(HwlSi_Notify(s->hSi, nullptr, kSpdifNotifyStop));
    AVSM_TRY(HwlSi_Stop(s->hSi));
    AVSM_TRY(HwlAp_Stop(s->hAp));
    AVSM_TRY(HwlSPDIF_StopStream(hSpdif));
  } else {
    AVSM_TRY(HwlSi_Stop(s->hSi));
    AVSM_TRY(HwlSPDIF_StopStream(hSpdif));
  }
  s->stopped = 1;
}

}  // namespace

int32_t avsm_start_digital(AVSM_INSTANCE_CONTEXT* avsm) {
  AVSM_DIGITAL_GRAPH* digital = &avsm->graph.digital;
  if (digital->videoDecode && digital->videoDecode->stopped) start_digital_video(avsm);
  AVSM_AUDIO_OUTPUT_GRAPH* lineOut = digital->pcmPlayback[AUDIOOUTPUT_LINEOUT];
  if (lineOut && lineOut->stopped) start_line_out(lineOut);
  if (digital->spdifDecode && digital->spdifDecode->stopped) start_digital_spdif(avsm);
  if (digital->pcmDecode && digital->pcmDecode->stopped) start_digital_audio(avsm);
  return AVSM_SUCCESS;
}

int32_t avsm_stop_digital(AVSM_INSTANCE_CONTEXT* avsm, uint32_t mask) {
  AVSM_DIGITAL_GRAPH* digital = &avsm->graph.digital;
  if ((mask & AVSM_STOP_VIDEO) && digital->videoDecode && !digital->videoDecode->stopped) stop_digital_video(avsm);
  if ((mask & AVSM_STOP_MAIN_AUDIO) && digital->pcmDecode && !digital->pcmDecode->stopped) stop_digital_audio(avsm);
  AVSM_AUDIO_OUTPUT_GRAPH* lineOut = digital->pcmPlayback[AUDIOOUTPUT_LINEOUT];
  if ((mask & AVSM_STOP_LINE_OUT) && lineOut) stop_line_out(lineOut, TRUE);
  if ((mask & AVSM_STOP_SPDIF) && digital->spdifDecode && !digital->spdifDecode->stopped) stop_digital_spdif(avsm);
  if (mask == AVSM_STREAM_STOP_ALL) avsm->streamState = AVSM_STREAM_STOPPED;
  return AVSM_SUCCESS;
}

// ---- Analogue ------------------------------------------------------------------------------

namespace {

void start_analog_video(AVSM_INSTANCE_CONTEXT* avsm) {
  AVSM_ANALOG_VIDEO_DECODE* v = avsm->graph.analog.videoDecode;
  restore_line_buffer(avsm);
  avsm_enable_field_callback(avsm->instance);
  AVSM_TRY_AS("HwlVc_Start( analog->videoDecode->hVcConnected, HWL_VC_CAP_VIDEO | HWL_VC_CAP_VBI)",
              HwlVc_Start(v->hVcConnected, kVcBoth));
  if (through_composite_decoder(avsm->InputConfig.InputKind)) AVSM_TRY(HwlAvdc_Start(v->hAVDC_CVBS));
  count_start(avsm);
  v->stopped = 0;
  avsm->streamState = AVSM_STREAM_RUNNING;
  avsm_start_video_delay(avsm->instance);
  arm_monitor(avsm);
}

void start_tv_playback(AVSM_AUDIO_OUTPUT_GRAPH* tv) {
  if (!tv) return;
  AVSM_TRY(HwlI2SO_StartStream(tv->hI2so));
  AVSM_TRY(HwlI2SO_StartStream(tv->hI2soTert));
  AVSM_TRY(HwlAm_Start(tv->hAudioMixer));
}

void start_analog_compressed_hdmi(AVSM_INSTANCE_CONTEXT* avsm) {
  AVSM_ANALOG_GRAPH* analog = &avsm->graph.analog;
  AVSM_AUDIO_OUTPUT_GRAPH* lineOut = analog->pcmPlayback[AUDIOOUTPUT_LINEOUT];
  if (lineOut && lineOut->stopped) start_line_out(lineOut);
  if (analog->spdifPlayback && analog->spdifDecode && analog->spdifDecode->stopped) {
    AVSM_TRY(HwlSPDIF_StartStream(analog->spdifPlayback->hSpdif));
    AVSM_TRY(HwlAp_Start(analog->spdifDecode->hAp));
    analog->spdifPlayback->stopped = 0;
    analog->spdifDecode->stopped = 0;
  }
  AVSM_ANALOG_AUDIO_DECODE* a = analog->pcmDecode;
  if (!a || !a->stopped) return;
  if (avsm->OvlDelay.Delay_ms != 0) avsm_set_fifo_lag(avsm->instance, avsm->OvlDelay.Delay_ms, 1);
  start_tv_playback(analog->pcmPlayback[AUDIOOUTPUT_TV]);
  AVSM_TRY(HwlAp_Start(a->hAp));
  AVSM_TRY(HwlSi_Start(a->hSiOut));
  AVSM_TRY(HwlApr_Start(a->hApr));
  AVSM_TRY(HwlSi_Start(a->hSi));
  AVSM_TRY(HwlAdc_Start(a->hAdc));
  AVSM_TRY(HwlSi_Start(a->hSiOutAc3PreProc));
  AVSM_TRY(HwlApr_Start(a->hAprPreProc));
  AVSM_TRY(HwlSi_Start(gpAVSM->spdifDecode.hSi));
  AVSM_TRY(HwlHdmi_EnableOutput(a->hHmdi, HWL_HDMI_OUTPUT_AUDIO, TRUE));
  a->stopped = 0;
}

void start_analog_sound(AVSM_INSTANCE_CONTEXT* avsm) {
  AVSM_ANALOG_GRAPH* analog = &avsm->graph.analog;
  const uint32_t input = avsm->InputConfig.InputKind;
  AVSM_AUDIO_OUTPUT_GRAPH* lineOut = analog->pcmPlayback[AUDIOOUTPUT_LINEOUT];
  if (lineOut && lineOut->stopped) start_line_out(lineOut);
  if (analog->spdifPlayback && analog->spdifDecode) {
    if (analog->spdifPlayback->stopped) {
      AVSM_TRY(HwlSPDIF_StartStream(analog->spdifPlayback->hSpdif));
      analog->spdifPlayback->stopped = 0;
    }
    if (analog->spdifDecode->stopped) {
      if (avsm->OvlDelay.Delay_ms != 0) avsm_set_fifo_lag(avsm->instance, avsm->OvlDelay.Delay_ms, 2);
      AVSM_TRY(HwlAp_Start(analog->spdifDecode->hAp));
      AVSM_TRY(HwlSi_Start(analog->spdifDecode->hSi));
      analog->spdifDecode->stopped = 0;
    }
  }
  AVSM_ANALOG_AUDIO_DECODE* a = analog->pcmDecode;
  if (!a || !a->stopped) return;
  if (avsm->OvlDelay.Delay_ms != 0) avsm_set_fifo_lag(avsm->instance, avsm->OvlDelay.Delay_ms, 1);
  start_tv_playback(analog->pcmPlayback[AUDIOOUTPUT_TV]);
  AVSM_TRY(HwlAp_SetSyncControl(a->hAp, FALSE));
  AVSM_TRY(HwlAp_Start(a->hAp));
  AVSM_TRY(HwlSi_Start(a->hSiOut));
  AVSM_TRY(HwlApr_Start(a->hApr));
  AVSM_TRY(HwlSi_Start(a->hSi));
  if (avsm->AudioSignalInfo.AnalogAudio == 1 || input != kInputHdmi) {
    AVSM_TRY(HwlI2SI_StartStream(a->hI2siConnected));
  } else {
    AVSM_TRY(HwlHdmi_EnableOutput(a->hHmdi, HWL_HDMI_OUTPUT_AUDIO, TRUE));
  }
  if (input == kInputTuner) AVSM_TRY(HwlAadc_StartTransfer(a->hAadc, HWL_AADC_HW_AUDIO_DEMOD_TO_I2S));
  a->stopped = 0;
}

void stop_analog_video(AVSM_INSTANCE_CONTEXT* avsm) {
  AVSM_ANALOG_VIDEO_DECODE* v = avsm->graph.analog.videoDecode;
  avsm_disable_field_callback(avsm->instance);
  avsm_stop_video_delay(avsm->instance);
  if (through_composite_decoder(avsm->InputConfig.InputKind)) AVSM_TRY(HwlAvdc_Stop(v->hAVDC_CVBS));
  AVSM_TRY_AS("HwlVc_Stop( analog->videoDecode->hVcConnected, HWL_VC_CAP_VIDEO | HWL_VC_CAP_VBI)",
              HwlVc_Stop(v->hVcConnected, kVcBoth));
  release_line_buffer(avsm);
  v->stopped = 1;
}

void stop_tv_playback(AVSM_AUDIO_OUTPUT_GRAPH* tv, bool tertFirst) {
  if (!tv) return;
  AVSM_TRY(HwlAm_Stop(tv->hAudioMixer, TRUE));
  if (tertFirst) {
    AVSM_TRY(HwlI2SO_StopStream(tv->hI2soTert));
    AVSM_TRY(HwlI2SO_StopStream(tv->hI2so));
  } else {
    AVSM_TRY(HwlI2SO_StopStream(tv->hI2so));
    AVSM_TRY(HwlI2SO_StopStream(tv->hI2soTert));
  }
}

void stop_analog_compressed_hdmi(AVSM_INSTANCE_CONTEXT* avsm, uint32_t mask) {
  AVSM_ANALOG_GRAPH* analog = &avsm->graph.analog;
  if ((mask & AVSM_STOP_MAIN_AUDIO) && analog->pcmDecode) {
    AVSM_ANALOG_AUDIO_DECODE* a = analog->pcmDecode;
    AVSM_TRY(HwlHdmi_EnableOutput(a->hHmdi, HWL_HDMI_OUTPUT_AUDIO, FALSE));
    AVSM_TRY(HwlSi_SetFifoLag(gpAVSM->spdifDecode.hSi, 0));
    AVSM_TRY(HwlSi_Stop(gpAVSM->spdifDecode.hSi));
    AVSM_TRY(HwlApr_Stop(a->hAprPreProc));
    AVSM_TRY(HwlSi_Stop(a->hSiOutAc3PreProc));
    AVSM_TRY(HwlAdc_Stop(a->hAdc));
    AVSM_TRY(HwlSi_Stop(a->hSi));
    AVSM_TRY(HwlApr_Stop(a->hApr));
    AVSM_TRY(HwlSi_Stop(a->hSiOut));
    AVSM_TRY(HwlAp_Stop(a->hAp));
    stop_tv_playback(analog->pcmPlayback[AUDIOOUTPUT_TV], true);
    a->stopped = 1;
  }
  AVSM_AUDIO_OUTPUT_GRAPH* lineOut = analog->pcmPlayback[AUDIOOUTPUT_LINEOUT];
  if ((mask & AVSM_STOP_LINE_OUT) && lineOut) stop_line_out(lineOut, FALSE);
  if ((mask & AVSM_STOP_SPDIF) && analog->spdifPlayback && analog->spdifDecode) {
    AVSM_TRY(HwlAp_Stop(analog->spdifDecode->hAp));
    AVSM_TRY(HwlSPDIF_StopStream(analog->spdifPlayback->hSpdif));
    analog->spdifDecode->stopped = 1;
    analog->spdifPlayback->stopped = 1;
  }
}

void stop_analog_sound(AVSM_INSTANCE_CONTEXT* avsm, uint32_t mask) {
  AVSM_ANALOG_GRAPH* analog = &avsm->graph.analog;
  const uint32_t input = gpAVSM->tvAudioInputType;
  AVSM_ANALOG_AUDIO_DECODE* a = analog->pcmDecode;
  if ((mask & AVSM_STOP_MAIN_AUDIO) && a && !a->stopped) {
    if (input == kInputTuner) AVSM_TRY(HwlAadc_StopTransfer(a->hAadc, HWL_AADC_HW_AUDIO_DEMOD_TO_I2S));
    if (gpAVSM->tvAudioSignalInfo.AnalogAudio == 1 || input != kInputHdmi) {
      AVSM_TRY(HwlI2SI_StopStream(a->hI2siConnected));
    } else {
      AVSM_TRY(HwlHdmi_EnableOutput(a->hHmdi, HWL_HDMI_OUTPUT_AUDIO, FALSE));
    }
    AVSM_TRY(HwlSi_SetFifoLag(a->hSi, 0));
    avsm_drain_fifo(a->hSi, kDrainTimeoutMs);
    AVSM_TRY(HwlSi_Notify(a->hSi, nullptr, 0));
    AVSM_TRY(HwlSi_Stop(a->hSi));
    AVSM_TRY(HwlApr_Stop(a->hApr));
    AVSM_TRY(HwlSi_Stop(a->hSiOut));
    AVSM_TRY(HwlAp_Stop(a->hAp));
    stop_tv_playback(analog->pcmPlayback[AUDIOOUTPUT_TV], false);
    a->stopped = 1;
  }
  AVSM_AUDIO_OUTPUT_GRAPH* lineOut = analog->pcmPlayback[AUDIOOUTPUT_LINEOUT];
  if ((mask & AVSM_STOP_LINE_OUT) && lineOut) stop_line_out(lineOut, FALSE);
  if (analog->spdifPlayback && analog->spdifDecode && (mask & AVSM_STOP_SPDIF)) {
    if (!analog->spdifDecode->stopped) {
      AVSM_TRY(HwlSi_SetFifoLag(analog->spdifDecode->hSi, 0));
      AVSM_TRY(HwlSi_Stop(analog->spdifDecode->hSi));
      AVSM_TRY(HwlAp_Stop(analog->spdifDecode->hAp));
      analog->spdifDecode->stopped = 1;
    }
    if (!analog->spdifPlayback->stopped) {
      AVSM_TRY(HwlSPDIF_StopStream(analog->spdifPlayback->hSpdif));
      analog->spdifPlayback->stopped = 1;
    }
  }
}

}  // namespace

int32_t avsm_start_analog(AVSM_INSTANCE_CONTEXT* avsm) {
  AVSM_ANALOG_GRAPH* analog = &avsm->graph.analog;
  if (analog->videoDecode && analog->videoDecode->stopped) start_analog_video(avsm);
  if (avsm->InputConfig.InputKind == kInputHdmi && avsm->AudioSignalInfo.HdmiAudioFlag == 1) {
    start_analog_compressed_hdmi(avsm);
  } else {
    start_analog_sound(avsm);
  }
  return AVSM_SUCCESS;
}

int32_t avsm_stop_analog(AVSM_INSTANCE_CONTEXT* avsm, uint32_t mask) {
  AVSM_ANALOG_GRAPH* analog = &avsm->graph.analog;
  if ((mask & AVSM_STOP_VIDEO) && analog->videoDecode && !analog->videoDecode->stopped) stop_analog_video(avsm);
  if (gpAVSM->tvAudioInputType == kInputHdmi && gpAVSM->tvAudioSignalInfo.HdmiAudioFlag == 1) {
    stop_analog_compressed_hdmi(avsm, mask);
  } else {
    stop_analog_sound(avsm, mask);
  }
  if (mask == AVSM_STREAM_STOP_ALL) avsm->streamState = AVSM_STREAM_STOPPED;
  return AVSM_SUCCESS;
}

// ---- Picture enable ------------------------------------------------------------------------

namespace {

// A failed query leaves the state unknown: the setter is called then, so
// that the picture ends in the state asked for.
void switch_display(HWL_HANDLE hdisplay, uint32_t on) {
  uint32_t enable = on ? 0 : 1;
  if (on) {
    if (AVSM_TRY(HwlDisp_GetEnable(hdisplay, &enable)) != 0) enable = 0;
    if (!enable) AVSM_TRY(HwlDisp_SetEnable(hdisplay, TRUE));
  } else {
    if (AVSM_TRY(HwlDisp_GetEnable(hdisplay, &enable)) != 0) enable = 1;
    if (enable == 1) AVSM_TRY(HwlDisp_SetEnable(hdisplay, FALSE));
  }
}

void switch_overlay(HWL_HANDLE hoverlay, uint32_t on) {
  uint32_t enable = on ? 0 : 1;
  if (on) {
    if (AVSM_TRY(HwlOvl_IsEnabled(hoverlay, &enable)) != 0) enable = 0;
    if (!enable) AVSM_TRY(HwlOvl_Enable(hoverlay, TRUE));
  } else {
    if (AVSM_TRY(HwlOvl_IsEnabled(hoverlay, &enable)) != 0) enable = 1;
    if (enable == 1) AVSM_TRY(HwlOvl_Enable(hoverlay, FALSE));
  }
}

}  // namespace

int32_t avsm_enable_picture(AVSM_INSTANCE_CONTEXT* avsm) {
  const AVSM_VIDEO_OUTPUT_GRAPH* primary = &gpAVSM->videoOutput[AVSM_VIDEOOUTPUT_PRIMARY].graph;
  if (avsm->graphType == AVSM_GRAPH_DIGITAL) {
    const AVSM_VIDEO_OUTPUT_GRAPH* slot = avsm->graph.digital.videoDisplay[AVSM_VIDEOOUTPUT_PRIMARY];
    if (!slot) return AVSM_SUCCESS;
    switch_display(slot->hVideodisplay, TRUE);
    switch_overlay(slot->hVideooverlay, TRUE);
  } else if (avsm->graphType == AVSM_GRAPH_ANALOG) {
    const AVSM_VIDEO_OUTPUT_GRAPH* slot = avsm->graph.analog.videoDisplay[AVSM_VIDEOOUTPUT_PRIMARY];
    if (slot) {
      switch_display(primary->hVideodisplay, TRUE);
      switch_overlay(slot->hVideooverlay, TRUE);
      return AVSM_SUCCESS;
    }
    int32_t source = -1;
    uint32_t index = 0;
    BCM_GetSource(static_cast<int32_t>(avsm->SourcePath), &source, &index);
    if (source != static_cast<int32_t>(kUsbSource)) return AVSM_SUCCESS;
    tmw_console("AVSM: Line = %d     File = %s     Start DISPLAY at USB source\n", __LINE__, kAvsmSource);
    switch_display(primary->hVideodisplay, TRUE);
    switch_overlay(primary->hVideooverlay, TRUE);
  }
  return AVSM_SUCCESS;
}

int32_t avsm_disable_picture(AVSM_INSTANCE_CONTEXT* avsm) {
  if (avsm->graphType != AVSM_GRAPH_DIGITAL && avsm->graphType != AVSM_GRAPH_ANALOG) return AVSM_SUCCESS;
  AVSM_VIDEO_OUTPUT_GRAPH* const* slots = displays_of(avsm);
  for (uint32_t window = 0; window < AVSM_VIDEOOUTPUTS; ++window) {
    const AVSM_VIDEO_OUTPUT_GRAPH* slot = slots[window];
    if (!slot) continue;
    switch_display(slot->hVideodisplay, FALSE);
    switch_overlay(slot->hVideooverlay, FALSE);
  }
  return AVSM_SUCCESS;
}
