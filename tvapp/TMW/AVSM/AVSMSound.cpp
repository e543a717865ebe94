// The stream manager's sound controls. Mutes and the TV-sound (BTSC) mode
// go straight to the mixer, the S/PDIF transmitter and the analogue
// TV-sound decoder; volume, tone, balance, equaliser, enhancement and
// levelling are board control's path properties of the instance's path,
// which board control applies itself.
//
// Every entry checks its handle first (4 when the low byte is not the
// module's or the instance byte is above 3).
#include <cstdint>

#include "tvapp/BCM/bcm.h"
#include "tvapp/BCM/settings/bcm_props.h"
#include "tvapp/TMW/AVSM/AVSM.h"
#include "tvapp/TMW/AVSM/avsm_context.h"
#include "tvapp/TMW/AVSM/avsm_entry.h"
#include "tvapp/TMW/AVSM/avsm_ops.h"
#include "tvapp/chiplib/audio/aadc.h"
#include "tvapp/chiplib/audio/am.h"
#include "tvapp/chiplib/audio/spdif.h"
#include "tvapp/chiplib/os/os_sync.h"

namespace {

constexpr const char* kAvsmSource = "KOVA/TMW/AVSM/AVSM";
constexpr uint32_t kMainPath = 0;
constexpr uint32_t kSpdifPassThrough = 2;
constexpr uint32_t kSpdifUnmuteWaitMs = 1100;

// The TV-sound decoder's mode for a BTSC mode value (any other is mono).
uint32_t aadc_mode_of(uint32_t mode) {
  switch (mode) {
    case AVSM_BTSC_STEREO: return 3;
    case AVSM_BTSC_SAP: return 1;
    default: return 0;
  }
}

void mute_destination(uint32_t path, uint32_t destination, uint32_t mute) {
  if (mute) {
    BCM_MuteDestination(path, destination);
  } else {
    BCM_UnmuteDestination(path, destination);
  }
}

// The instance's path under the module mutex, then released.
uint32_t path_of(AVSM_INSTANCE_CONTEXT* ctx) {
  VyrCoreMutexGuard hold(gpAVSM->mutex);
  return ctx->SourcePath;
}

}  // namespace

int32_t AVSM_MuteAudio(uint32_t handle, uint32_t select, int32_t mute) {
  AVSM_INSTANCE_CONTEXT* ctx = avsm_entry_instance(handle);
  if (!ctx) return AVSM_ERROR_BAD_HANDLE;
  VyrCoreMutexGuard hold(gpAVSM->mutex);
  AVSM_AUDIO_OUTPUT_GRAPH** playback = avsm_entry_playbacks(ctx);
  if (!playback) return AVSM_SUCCESS;
  const uint32_t on = mute ? 1 : 0;
  const bool digital = ctx->graphType == AVSM_GRAPH_DIGITAL;
  AVSM_AUDIO_OUTPUT& tv = gpAVSM->audioOutput[AUDIOOUTPUT_TV];
  AVSM_AUDIO_OUTPUT& line = gpAVSM->audioOutput[AUDIOOUTPUT_LINEOUT];
  if ((select & AVSM_AUDIO_MAIN) && playback[AUDIOOUTPUT_TV]) {
    mute_destination(kMainPath, BCM_DEST_AUDIO_I2S_0, on);
    HWL_HANDLE mixer = playback[AUDIOOUTPUT_TV]->hAudioMixer;
    AVSM_TRY_AS("HwlAm_VolumeMute(mixer, DEFAULT_AM_CHANNEL, mute)", HwlAm_VolumeMute(mixer, DEFAULT_AM_CHANNEL, on));
    tv.muted = on;
  }
  AVSM_SPDIF_OUTPUT_GRAPH* spdif = digital ? ctx->graph.digital.spdifPlayback : ctx->graph.analog.spdifPlayback;
  if ((select & AVSM_AUDIO_SPDIF) && spdif) {
    if (digital) {
      // Compressed pass-through: the receiver needs the transmitter's
      // silence to end only once the new stream has settled.
      if (!on && ctx->spdifMode == kSpdifPassThrough) VyrCore_Sleep(kSpdifUnmuteWaitMs);
      AVSM_TRY_AS("HwlSPDIF_Mute(gpAVSM->instanceContext[instance].graph.digital.spdifPlayback->hSpdif, mute)",
                  HwlSPDIF_Mute(spdif->hSpdif, on));
    } else {
      AVSM_TRY_AS("HwlSPDIF_Mute(gpAVSM->instanceContext[instance].graph.analog.spdifPlayback->hSpdif, mute)",
                  HwlSPDIF_Mute(spdif->hSpdif, on));
    }
  }
  if ((select & AVSM_AUDIO_SECONDARY) && playback[AUDIOOUTPUT_LINEOUT]) {
    mute_destination(kMainPath, BCM_DEST_AUDIO_I2S_1, on);
    HWL_HANDLE mixer = playback[AUDIOOUTPUT_LINEOUT]->hAudioMixer;
    AVSM_TRY_AS("HwlAm_VolumeMute(mixer, HWL_AM_STREAM_CHANNEL, mute)",
                HwlAm_VolumeMute(mixer, HWL_AM_STREAM_CHANNEL, on));
    line.muted = on;
  }
  if ((select & AVSM_AUDIO_SUBWOOFER) && playback[AUDIOOUTPUT_TV]) {
    mute_destination(ctx->SourcePath, AVSM_AUDIO_DESTINATION_40, on);
    tv.destination40Muted = on;
  }
  return AVSM_SUCCESS;
}

int32_t AVSM_GetMute(uint32_t handle, uint32_t* muted) {
  if (!avsm_entry_instance(handle)) return AVSM_ERROR_BAD_HANDLE;
  VyrCoreMutexGuard hold(gpAVSM->mutex);
  if (muted) *muted = gpAVSM->audioOutput[AUDIOOUTPUT_TV].muted;
  return AVSM_SUCCESS;
}

int32_t AVSM_SetVolume(uint32_t handle, uint32_t select, int32_t volume) {
  AVSM_INSTANCE_CONTEXT* ctx = avsm_entry_instance(handle);
  if (!ctx) return AVSM_ERROR_BAD_HANDLE;
  VyrCoreMutexGuard hold(gpAVSM->mutex);
  gpAVSM->audioOutput[AUDIOOUTPUT_TV].volume = volume;
  if (select & AVSM_AUDIO_MAIN) BCM_SetPathProperty(ctx->SourcePath, KOVA_PROP_AUDIO_VOLUME, volume);
  return AVSM_SUCCESS;
}

int32_t AVSM_GetVolume(uint32_t handle, int32_t* volume) {
  if (!avsm_entry_instance(handle)) return AVSM_ERROR_BAD_HANDLE;
  VyrCoreMutexGuard hold(gpAVSM->mutex);
  if (volume) *volume = gpAVSM->audioOutput[AUDIOOUTPUT_TV].volume;
  return AVSM_SUCCESS;
}

namespace {

// Bass and treble are refused (1) while an equaliser preset is in force.
int32_t set_tone(uint32_t handle, uint32_t property, int32_t value) {
  AVSM_INSTANCE_CONTEXT* ctx = avsm_entry_instance(handle);
  if (!ctx) return AVSM_ERROR_BAD_HANDLE;
  int32_t preset = 0;
  BCM_GetPathProperty(ctx->SourcePath, KOVA_PROP_AUDIO_EQUALIZER_PRESET, &preset);
  if (preset != 0) return 1;
  BCM_SetPathProperty(path_of(ctx), property, value);
  return AVSM_SUCCESS;
}

int32_t set_property(uint32_t handle, uint32_t property, int32_t value) {
  AVSM_INSTANCE_CONTEXT* ctx = avsm_entry_instance(handle);
  if (!ctx) return AVSM_ERROR_BAD_HANDLE;
  BCM_SetPathProperty(path_of(ctx), property, value);
  return AVSM_SUCCESS;
}

}  // namespace

int32_t AVSM_SetBass(uint32_t handle, int32_t value) { return set_tone(handle, KOVA_PROP_AUDIO_BASS, value); }
int32_t AVSM_SetTreble(uint32_t handle, int32_t value) { return set_tone(handle, KOVA_PROP_AUDIO_TREBLE, value); }
int32_t AVSM_SetBalance(uint32_t handle, int32_t value) { return set_property(handle, KOVA_PROP_AUDIO_BALANCE, value); }
int32_t AVSM_SetEqualizerPreset(uint32_t handle, uint32_t preset) {
  return set_property(handle, KOVA_PROP_AUDIO_EQUALIZER_PRESET, static_cast<int32_t>(preset));
}
int32_t AVSM_SetVolumeLevelling(uint32_t handle, int32_t enable) {
  return set_property(handle, KOVA_PROP_AUDIO_AUTOLEVEL, enable ? 1 : 0);
}

// The two enhancements exclude each other: the one switched off is written first.
int32_t AVSM_SetAdvancedAudio(uint32_t handle, int32_t enable) {
  AVSM_INSTANCE_CONTEXT* ctx = avsm_entry_instance(handle);
  if (!ctx) return AVSM_ERROR_BAD_HANDLE;
  const uint32_t path = path_of(ctx);
  if (enable == AVSM_ADVANCED_AUDIO_SURROUND) {
    BCM_SetPathProperty(path, KOVA_PROP_AUDIO_BBE, 0);
    BCM_SetPathProperty(path, KOVA_PROP_AUDIO_TRUSURROUND, 1);
  } else if (enable == AVSM_ADVANCED_AUDIO_BBE) {
    BCM_SetPathProperty(path, KOVA_PROP_AUDIO_TRUSURROUND, 0);
    BCM_SetPathProperty(path, KOVA_PROP_AUDIO_BBE, 1);
  } else {
    BCM_SetPathProperty(path, KOVA_PROP_AUDIO_BBE, 0);
    BCM_SetPathProperty(path, KOVA_PROP_AUDIO_TRUSURROUND, 0);
  }
  return AVSM_SUCCESS;
}

// Kept for the audio sink, which reads it when it builds the S/PDIF branch.
int32_t AVSM_EnableSPDIF(uint32_t handle, int32_t enable) {
  AVSM_INSTANCE_CONTEXT* ctx = avsm_entry_instance(handle);
  if (!ctx) return AVSM_ERROR_BAD_HANDLE;
  VyrCoreMutexGuard hold(gpAVSM->mutex);
  ctx->spdifEnabled = static_cast<uint32_t>(enable);
  return AVSM_SUCCESS;
}

// The first setting never mutes; every later change of value switches the
// decoder's mode behind its mute.
int32_t AVSM_SetBtscMode(uint32_t handle, uint32_t mode) {
  AVSM_INSTANCE_CONTEXT* ctx = avsm_entry_instance(handle);
  if (!ctx) return AVSM_ERROR_BAD_HANDLE;
  VyrCoreMutexGuard hold(gpAVSM->mutex);
  if (ctx->graphType != AVSM_GRAPH_ANALOG || !ctx->graph.analog.pcmDecode) return AVSM_SUCCESS;
  HWL_HANDLE aadc = ctx->graph.analog.pcmDecode->hAadc;
  const uint32_t aadcMode = aadc_mode_of(mode);
  uint32_t& stored = gpAVSM->audioOutput[AUDIOOUTPUT_TV].btscMode;
  if (stored != 0 && stored != mode) {
    AVSM_TRY(HwlAadc_Mute(aadc, TRUE, HWL_AADC_MUTE_ON));
    AVSM_TRY(HwlAadc_SetMode(aadc, aadcMode));
    AVSM_TRY(HwlAadc_Mute(aadc, FALSE, HWL_AADC_MUTE_OFF));
  } else {
    AVSM_TRY(HwlAadc_SetMode(aadc, aadcMode));
  }
  stored = mode;
  return AVSM_SUCCESS;
}

// The flag word is mono (1) before anything else; then the decoder's four
// detections: no first carrier mono, second carrier and pilot stereo, both
// carriers and SAP a second programme as well.
int32_t AVSM_GetBtscMode(uint32_t handle, uint32_t* status) {
  if (status) *status = AVSM_BTSC_MONO;
  AVSM_INSTANCE_CONTEXT* ctx = avsm_entry_instance(handle);
  if (!ctx) return AVSM_ERROR_BAD_HANDLE;
  if (!status) return AVSM_ERROR_UNKNOWN_CODE;
  HWL_HANDLE aadc = nullptr;
  {
    VyrCoreMutexGuard hold(gpAVSM->mutex);
    if (ctx->graphType != AVSM_GRAPH_ANALOG) return AVSM_ERROR_GRAPH_KIND;
    if (ctx->graph.analog.pcmDecode) aadc = ctx->graph.analog.pcmDecode->hAadc;
  }
  // Indexes as the decoder's record keeps them: SAP 0, pilot 1, SC2 2, SC1 3.
  uint32_t aadcConfigOption[4] = {};
  if (AVSM_TRY(HwlAadc_GetConfig(aadc, HWL_AADC_CONFIG_OPTION_SC1, &aadcConfigOption[3])) != 0) aadcConfigOption[3] = 0;
  if (AVSM_TRY(HwlAadc_GetConfig(aadc, HWL_AADC_CONFIG_OPTION_SC2, &aadcConfigOption[2])) != 0) aadcConfigOption[2] = 0;
  if (AVSM_TRY(HwlAadc_GetConfig(aadc, HWL_AADC_CONFIG_OPTION_PILOT, &aadcConfigOption[1])) != 0)
    aadcConfigOption[1] = 0;
  if (AVSM_TRY(HwlAadc_GetConfig(aadc, HWL_AADC_CONFIG_OPTION_SAP, &aadcConfigOption[0])) != 0) aadcConfigOption[0] = 0;
  const bool sc1 = aadcConfigOption[3] != 0, sc2 = aadcConfigOption[2] != 0;
  const bool pilot = aadcConfigOption[1] != 0, sap = aadcConfigOption[0] != 0;
  if (!sc1) return AVSM_SUCCESS;
  if (sc2 && pilot) *status = (*status & ~AVSM_BTSC_MONO) | AVSM_BTSC_STEREO;
  if (sc2 && sap) *status |= AVSM_BTSC_SAP;
  return AVSM_SUCCESS;
}
