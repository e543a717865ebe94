// Picture and sound kept together: the overlay's scaler and deinterlacer
// delay the picture, the overlay reports the delay, and the sound is
// delayed by as much: a digital instance's by the presentation-time offset
// of its audio decoder (and of the S/PDIF processor in compressed
// pass-through), an analogue instance's, whose sound has no time stamps, by
// the lag of the stream-interface FIFO in front of its post-processing. A
// growing lag is applied to a running FIFO at once; a shrinking one needs
// the stream interface stopped so that the surplus is dropped.
#include <cstring>

#include "tvapp/BCM/bcm.h"
#include "tvapp/TMW/AVSM/avsm_context.h"
#include "tvapp/TMW/AVSM/avsm_ops.h"
#include "tvapp/chiplib/audio/adc.h"
#include "tvapp/chiplib/audio/ap.h"
#include "tvapp/chiplib/audio/apr.h"
#include "tvapp/chiplib/audio/i2so.h"
#include "tvapp/chiplib/os/os_sync.h"
#include "tvapp/chiplib/transport/si/hwl_si.h"

namespace {

constexpr const char* kAvsmSource = "KOVA/TMW/AVSM/AVSMCallback";

constexpr int32_t kForever = -1;
constexpr uint32_t kWordLength24 = 3;

// Bytes per sample of the sound's word-length code: 3 for 24 bits, else 2.
uint32_t sample_bytes(const AudioSignalInfo& audio) { return audio.AudioWord5 == kWordLength24 ? 3 : 2; }

// The board's audio delay in whole milliseconds.
uint32_t output_delay_ms() {
  float delay = 0;
  std::memcpy(&delay, &gpAVSM->OutputConfig.Audio[AVSM_AUDIO_DELAY_WORD], sizeof delay);
  const float ms = delay / 1000.0f;
  return ms > 0 ? static_cast<uint32_t>(ms) : 0;
}

}  // namespace

uint32_t avsm_fifo_lag_bytes(const AVSM_INSTANCE_CONTEXT* ctx, uint32_t delayMs) {
  const AudioSignalInfo& audio = ctx->AudioSignalInfo;
  const uint32_t lag = audio.SamplingFrequency * (delayMs + output_delay_ms()) * sample_bytes(audio) * 2 / 1000;
  return lag < AVSM_MAX_FIFO_LAG ? lag : AVSM_MAX_FIFO_LAG;
}

int32_t avsm_set_fifo_lag(uint32_t instance, uint32_t delayMs, uint32_t mask) {
  if (!gpAVSM || instance >= AVSM_INSTANCES) return AVSM_SUCCESS;
  AVSM_INSTANCE_CONTEXT* ctx = &gpAVSM->instanceContext[instance];
  if (ctx->graphType != AVSM_GRAPH_ANALOG) return AVSM_SUCCESS;
  const uint32_t uiBytesToLag = avsm_fifo_lag_bytes(ctx, delayMs);
  AVSM_ANALOG_GRAPH* analog = &ctx->graph.analog;
  const bool shrinking = delayMs < ctx->OvlDelay.Delay_ms;

  if (ctx->AudioSignalInfo.HdmiAudioFlag == 1 && ctx->InputConfig.InputKind == BCM_INPUT_KIND_HDMI) {
    // Compressed HDMI sound: its FIFO is the module's S/PDIF stream interface.
    if ((mask & 1) && analog->pcmDecode) {
      if (shrinking && analog->pcmDecode->stopped == 0) {
        AVSM_TRY_AS("HwlSi_Stop(gpAVSM->spdifDecode.hSi)", HwlSi_Stop(gpAVSM->spdifDecode.hSi));
        AVSM_TRY_AS("HwlApr_Stop(analog->pcmDecode->hAprPreProc)", HwlApr_Stop(analog->pcmDecode->hAprPreProc));
        AVSM_TRY_AS("HwlSi_Stop(analog->pcmDecode->hSiOut)", HwlSi_Stop(analog->pcmDecode->hSiOut));
        AVSM_TRY_AS("HwlSi_SetFIFOLag ( gpAVSM->spdifDecode.hSi, uiBytesToLag )",
                    HwlSi_SetFifoLag(gpAVSM->spdifDecode.hSi, uiBytesToLag));
        AVSM_TRY_AS("HwlSi_Start(analog->pcmDecode->hSiOut)", HwlSi_Start(analog->pcmDecode->hSiOut));
        AVSM_TRY_AS("HwlApr_Start(analog->pcmDecode->hAprPreProc)", HwlApr_Start(analog->pcmDecode->hAprPreProc));
        AVSM_TRY_AS("HwlSi_Start(gpAVSM->spdifDecode.hSi)", HwlSi_Start(gpAVSM->spdifDecode.hSi));
      } else {
        AVSM_TRY_AS("HwlSi_SetFIFOLag ( gpAVSM->spdifDecode.hSi, uiBytesToLag )",
                    HwlSi_SetFifoLag(gpAVSM->spdifDecode.hSi, uiBytesToLag));
      }
    }
    ctx->OvlDelay.fifoLag = uiBytesToLag;
    return AVSM_SUCCESS;
  }

  if ((mask & 1) && analog->pcmDecode) {
    AVSM_ANALOG_AUDIO_DECODE* pcm = analog->pcmDecode;
    if (pcm->stopped) {
      AVSM_TRY_AS("HwlSi_SetFIFOLag ( analog->pcmDecode->hSi, uiBytesToLag )",
                  HwlSi_SetFifoLag(pcm->hSi, uiBytesToLag));
    } else {
      AVSM_TRY_AS("HwlSi_Stop(analog->pcmDecode->hSi)", HwlSi_Stop(pcm->hSi));
      AVSM_TRY_AS("HwlApr_Stop(analog->pcmDecode->hApr)", HwlApr_Stop(pcm->hApr));
      AVSM_TRY_AS("HwlSi_Stop(analog->pcmDecode->hSiOut)", HwlSi_Stop(pcm->hSiOut));
      AVSM_TRY_AS("HwlSi_SetFIFOLag ( analog->pcmDecode->hSi, uiBytesToLag )",
                  HwlSi_SetFifoLag(pcm->hSi, uiBytesToLag));
      AVSM_TRY_AS("HwlSi_Start(analog->pcmDecode->hSiOut)", HwlSi_Start(pcm->hSiOut));
      AVSM_TRY_AS("HwlApr_Start(analog->pcmDecode->hApr)", HwlApr_Start(pcm->hApr));
      AVSM_TRY_AS("HwlSi_Start(analog->pcmDecode->hSi)", HwlSi_Start(pcm->hSi));
    }
  }
  if ((mask & 2) && analog->spdifDecode) {
    AVSM_SPDIF_DECODE* spdif = analog->spdifDecode;
    if (shrinking && spdif->stopped == 0) {
      AVSM_TRY_AS("HwlSi_Stop(analog->spdifDecode->hSi)", HwlSi_Stop(spdif->hSi));
      AVSM_TRY_AS("HwlSi_SetFIFOLag ( gpAVSM->spdifDecode.hSi, uiBytesToLag )",
                  HwlSi_SetFifoLag(gpAVSM->spdifDecode.hSi, uiBytesToLag));
      AVSM_TRY_AS("HwlSi_Start(analog->spdifDecode->hSi)", HwlSi_Start(spdif->hSi));
    } else {
      AVSM_TRY_AS("HwlSi_SetFIFOLag ( gpAVSM->spdifDecode.hSi, uiBytesToLag )",
                  HwlSi_SetFifoLag(gpAVSM->spdifDecode.hSi, uiBytesToLag));
    }
  }
  ctx->OvlDelay.fifoLag = uiBytesToLag;
  return AVSM_SUCCESS;
}

void VideoDelayCallback(void* window, const uint32_t* delay, uint32_t, uint32_t) {
  if (!gpAVSM || !delay) return;
  const uint32_t index = static_cast<uint32_t>(reinterpret_cast<uintptr_t>(window));
  if (index >= AVSM_VIDEOOUTPUTS) return;
  VyrCore_MutexLock(gpAVSM->mutex, kForever);
  const AVSM_VIDEO_OUTPUT& output = gpAVSM->videoOutput[index];
  const uint32_t delayMs = delay[1];
  const int32_t instance = output.connectedInstance;
  if (output.connected && delayMs <= AVSM_MAX_VIDEO_DELAY_MS && instance >= 0 &&
      instance < static_cast<int32_t>(AVSM_INSTANCES)) {
    AVSM_INSTANCE_CONTEXT* ctx = &gpAVSM->instanceContext[instance];
    uint32_t locked = 0;
    BCM_GetCachedLockStatus(static_cast<int32_t>(ctx->SourcePath), &locked);
    if (locked) {
      if (ctx->graphType == AVSM_GRAPH_ANALOG) {
        avsm_set_fifo_lag(static_cast<uint32_t>(instance), delayMs, 0xFF);
      } else if (AVSM_DIGITAL_GRAPH* pAVSM = &ctx->graph.digital; pAVSM->pcmDecode) {
        // Negative: the sound is presented later, in 90 kHz ticks.
        const int32_t offset = static_cast<int32_t>(delayMs) * -AVSM_PTS_TICKS_PER_MS;
        AVSM_TRY_AS("HwlAdc_SetPtsOffset (pAVSM->graph.digital.pcmDecode->hAdc, offset)",
                    HwlAdc_SetPtsOffset(pAVSM->pcmDecode->hAdc, static_cast<uint32_t>(offset)));
        if (ctx->spdifMode == 2 && pAVSM->spdifDecode) {
          AVSM_TRY_AS("HwlAp_SetPtsOffset (pAVSM->graph.digital.spdifDecode->hAp, offset)",
                      HwlAp_SetPtsOffset(pAVSM->spdifDecode->hAp, offset));
        }
      }
      ctx->OvlDelay.Delay_ms = delayMs;
      ctx->OvlDelay.word = delay[0];
    }
  }
  VyrCore_MutexUnlock(gpAVSM->mutex);
}

void avsm_reset_i2so_irq_counter(HWL_HANDLE i2so) {
  AVSM_TRY_AS("HwlI2SO_ResetIRQCounter( Instance )", HwlI2SO_ResetIRQCounter(i2so));
}
