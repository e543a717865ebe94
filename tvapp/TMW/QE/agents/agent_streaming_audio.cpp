// The streaming agent's sound: the audio focus with its sinks, the audio
// and video mutes, the speakers, subwoofer and headphone, and the sound
// settings passed on to the paths.
#include "tvapp/TMW/QE/agents/agent_streaming.h"

#include <cstdio>
#include <cstring>

#include "tvapp/BCM/bcm.h"
#include "tvapp/BCM/base/bcm_pending.h"
#include "tvapp/BCM/picture/bcm_picture.h"
#include "tvapp/BCM/settings/bcm_props.h"
#include "tvapp/TMW/AVSM/AVSM.h"
#include "tvapp/TMW/QE/agents/agent_cc.h"
#include "tvapp/TMW/QE/agents/agent_channel.h"
#include "tvapp/TMW/QE/agents/agent_pmcm.h"
#include "tvapp/TMW/QE/agents/agent_pod.h"
#include "tvapp/TMW/QE/agents/agent_profile.h"
#include "tvapp/TMW/QE/agents/agent_psip.h"
#include "tvapp/TMW/QE/agents/agent_source.h"
#include "tvapp/TMW/QE/agents/agent_streaming_state.h"
#include "tvapp/TMW/QE/frame/app.h"
#include "tvapp/TMW/ace/tmw_agent_nvs.h"
#include "tvapp/TMW/QE/api/tmw_api.h"
#include "tvapp/TMW/QE/frame/tmw_event.h"
#include "tvapp/chiplib/core/vyrcore_regs.h"
#include "tvapp/chiplib/os/os_memory.h"
#include "tvapp/chiplib/os/os_sync.h"
#include "tvapp/TMW/QE/agents/media/ddm_agent.h"

using namespace streaming;

// ---- Audio focus ---------------------------------------------------------------------------------

int32_t streaming_agent_get_audio_focus() { return g_avsmCurrentState.audioFocusPath; }

// Moves the TV audio to a path. The path that already holds the focus returns 0 at once with
// nothing touched, which is why a forced reconnection has to go away and come back. Otherwise the
// order is fixed: the other path's main audio stops, the I2S bit changes owner, and then
// reseat_audio moves the sinks.
int32_t streaming_agent_connect_audio(int32_t path) {
  if (!valid_path(path)) return kBadPath;
  if (path == g_avsmCurrentState.audioFocusPath) return 0;
  const int32_t other = other_path(path);
  // A failure here returns before any destination has changed, so the focus stays where it was.
  SA_TRY(AVSM_Stop(handle_of(other), AVSM_STREAM_STOP_MAIN_AUDIO));
  set_destinations(other, destinations(other) & ~BCM_DEST_AUDIO_I2S_0);
  set_destinations(path, destinations(path) | BCM_DEST_AUDIO_I2S_0);
  SA_TRY(reseat_audio(path));
  BCM_ApplyPathProperties(bcm_path(path));
  const HandleEntry* e = entry_of(path);
  // A path that was running is started again, because its audio has just been given new sinks; a
  // path that was not running only gets the routing.
  if (e && e->started) return streaming_agent_start(path);
  return 0;
}

// Unlike streaming_agent_connect_audio this reseats even when the path is already the focus. A
// path for which has_tv_audio is false is left alone and still answers 0.
int32_t streaming_agent_reconnect_audio(int32_t path) {
  if (!valid_path(path)) return kBadPath;
  if (!has_tv_audio(path)) return 0;
  return reseat_audio(path);
}

int32_t streaming_agent_swap_audio_focus(int32_t path) {
  if (!valid_path(path)) return kBadPath;
  if (source_type(path) != kTypeHdmi) return 0;
  // Connecting the other path first is what makes the second call do anything: connecting the path
  // that already holds the focus returns early. The pair therefore gives a complete disconnect and
  // reconnect.
  streaming_agent_connect_audio(other_path(path));
  streaming_agent_connect_audio(path);
  return 0;
}

// ---- Mutes -------------------------------------------------------------------------------------------

int32_t streaming_agent_mute_audio(int32_t path, uint32_t outputs, int32_t is_system, int32_t mute) {
  if (!valid_path(path)) return kBadPath;
  AvsmCurrentState& st = g_avsmCurrentState;
  StreamSlot& s = slot_of(path);
  // The system mute and the path mute are separate flags. The one asked for is stored before the
  // destination check below, so a path without the TV audio still remembers its mute for the time
  // it gets the focus.
  const uint32_t flag = mute ? 1 : 0;
  if (is_system) {
    st.systemMute = flag;
  } else {
    s.pathMute = flag;
  }
  // The board path is asked once, for its destinations and its mute.
  const uint32_t board_path = bcm_path(path);
  uint32_t mask = 0;
  BCM_GetDestination(static_cast<int32_t>(board_path), &mask);
  if (!(mask & BCM_DEST_AUDIO_I2S_0)) return 0;  // only the audio focus is muted in hardware
  const uint32_t handle = handle_of(path);

  if (outputs & STREAMING_OUTPUT_PRIMARY) {
    if (mute) {
      // The board goes silent before the stream manager is muted, and in the unmute branch it
      // comes back after it, so the stream manager always switches behind a muted board output.
      BCM_MuteDestination(board_path, mask);
      // A system mute leaves S/PDIF out of the selection, a path mute includes it. With main 1,
      // S/PDIF 2 and subwoofer 8 that is select 9 against 11.
      const uint32_t select = is_system ? AVSM_AUDIO_MAIN | AVSM_AUDIO_SUBWOOFER
                                        : AVSM_AUDIO_MAIN | AVSM_AUDIO_SPDIF | AVSM_AUDIO_SUBWOOFER;
      SA_TRY(AVSM_MuteAudio(handle, select, 1));
    } else if (!s.pathMute) {
      // Reached only with the path's own flag clear, so lifting the system mute cannot make a
      // muted path heard. If the system mute is still on, S/PDIF alone is released.
      uint32_t select = st.systemMute ? AVSM_AUDIO_SPDIF : AVSM_AUDIO_MAIN | AVSM_AUDIO_SPDIF | AVSM_AUDIO_SUBWOOFER;
      // The subwoofer stays silent when it is switched off or a headphone is in: 11 becomes 3.
      if (!st.subwooferOn || st.headphoneIn) select &= ~AVSM_AUDIO_SUBWOOFER;
      SA_TRY(AVSM_MuteAudio(handle, select, 0));
      BCM_UnmuteDestination(board_path, mask);
    }
  }
  // A mute goes through in either case; an unmute waits until the system mute is off.
  if ((outputs & STREAMING_OUTPUT_SECONDARY) && (mute || !st.systemMute)) {
    SA_TRY(AVSM_MuteAudio(handle, AVSM_AUDIO_SECONDARY, mute ? 1 : 0));
  }
  return 0;
}

int32_t streaming_agent_mute_video(int32_t path, uint32_t outputs, int32_t blank) {
  if (!valid_path(path)) return kBadPath;
  const uint32_t handle = handle_of(path);
  // The PIP path has one window of its own, so the outputs mask is ignored for it.
  if (path == APP_PIPPOP) {
    SA_TRY(AVSM_BlankVideo(handle, AVSM_BLANKVIDEO_PIP, blank));
    return 0;
  }
  if (outputs & STREAMING_OUTPUT_PRIMARY) SA_TRY(AVSM_BlankVideo(handle, AVSM_BLANKVIDEO_MAIN, blank));
  if (outputs & STREAMING_OUTPUT_SECONDARY) SA_TRY(AVSM_BlankVideo(handle, AVSM_BLANKVIDEO_VCR, blank));
  return 0;
}

// Stores the flag alone and sends nothing to the hardware; the next streaming_agent_mute_audio
// call takes it into account.
void streaming_agent_set_mute_state(int32_t value) { g_avsmCurrentState.systemMute = value ? 1 : 0; }

int32_t streaming_agent_get_mute_state(int32_t* mute) {
  if (mute) *mute = static_cast<int32_t>(g_avsmCurrentState.systemMute);
  return 0;
}

int32_t streaming_agent_get_path_mute(int32_t path, uint32_t* mute) {
  if (!valid_path(path)) return kBadPath;
  if (mute) *mute = slot_of(path).pathMute;
  return 0;
}

void streaming_agent_set_speakers(int32_t on) {
  AvsmCurrentState& st = g_avsmCurrentState;
  const uint32_t flag = on ? 1 : 0;
  if (flag == st.speakersOn) return;
  st.speakersOn = flag;
  const int32_t path = focus_settings_path();
  const uint32_t handle = handle_of(path);
  // Main plus subwoofer is 1 | 8 = 9; with a headphone in or the subwoofer off, only 1. S/PDIF is
  // not part of the speaker switch.
  const uint32_t select = st.subwooferOn && !st.headphoneIn ? AVSM_AUDIO_MAIN | AVSM_AUDIO_SUBWOOFER : AVSM_AUDIO_MAIN;
  if (!flag) BCM_MuteDestination(bcm_path(path), destinations(path));
  const int32_t r = AVSM_MuteAudio(handle, select, flag ? 0 : 1);
  if (r != 0) qe_report_error(r, g_moduleHandle, kFile, __LINE__, "AVSM_MuteAudio( handle, select, !on )");
  if (flag) {
    // The stream manager's output gets 200 ms to settle before the board lets the sound through.
    VyrCore_Sleep(200);
    BCM_UnmuteDestination(bcm_path(path), destinations(path));
  }
}

void streaming_agent_set_subwoofer(int32_t on) {
  AvsmCurrentState& st = g_avsmCurrentState;
  const int32_t path = focus_settings_path();
  // The hardware is touched only when nothing else holds the subwoofer silent: no headphone, no
  // system or path mute, and the speakers on. The flag below is stored in every case, so a later
  // unmute picks it up.
  if (!st.headphoneIn && !st.systemMute && !slot_of(path).pathMute && st.speakersOn) {
    const int32_t r = AVSM_MuteAudio(handle_of(path), AVSM_AUDIO_SUBWOOFER, on ? 0 : 1);
    if (r != 0) qe_report_error(r, g_moduleHandle, kFile, __LINE__, "AVSM_MuteAudio( handle, 8, !on )");
  }
  st.subwooferOn = on ? 1 : 0;
}

void streaming_agent_set_headphone(int32_t inserted) {
  AvsmCurrentState& st = g_avsmCurrentState;
  const int32_t path = focus_settings_path();
  // Plugging in mutes the subwoofer without changing subwooferOn, so pulling the jack can restore
  // it. With the subwoofer off there is nothing to switch and only the jack's flag is kept.
  if (st.subwooferOn && !st.systemMute && !slot_of(path).pathMute && st.speakersOn) {
    const int32_t r = AVSM_MuteAudio(handle_of(path), AVSM_AUDIO_SUBWOOFER, inserted ? 1 : 0);
    if (r != 0) qe_report_error(r, g_moduleHandle, kFile, __LINE__, "AVSM_MuteAudio( handle, 8, inserted )");
  }
  st.headphoneIn = inserted ? 1 : 0;
}

// ---- Sound and picture settings ------------------------------------------------------------------

int32_t streaming_agent_set_volume(int32_t volume, uint32_t outputs) {
  SA_TRY(AVSM_SetVolume(handle_of(focus_settings_path()), outputs, volume));
  return 0;
}

int32_t streaming_agent_set_bass(int32_t bass) {
  SA_TRY(AVSM_SetBass(handle_of(focus_settings_path()), bass));
  return 0;
}

int32_t streaming_agent_set_treble(int32_t treble) {
  SA_TRY(AVSM_SetTreble(handle_of(focus_settings_path()), treble));
  return 0;
}

int32_t streaming_agent_set_balance(int32_t balance) {
  SA_TRY(AVSM_SetBalance(handle_of(focus_settings_path()), balance));
  return 0;
}

int32_t streaming_agent_set_equalizer_preset(uint32_t preset) {
  // Records only whether a preset other than 0 was chosen, not which one;
  // streaming_agent_get_sound_preset returns this 0 or 1.
  g_avsmCurrentState.equalizerPresetActive = preset != 0 ? 1 : 0;
  SA_TRY(AVSM_SetEqualizerPreset(handle_of(focus_settings_path()), preset));
  return 0;
}

int32_t streaming_agent_get_sound_preset() { return static_cast<int32_t>(g_avsmCurrentState.equalizerPresetActive); }

int32_t streaming_agent_set_volume_levelling(int32_t on) {
  const int32_t path = focus_settings_path();
  // A path that is muted already is neither muted nor unmuted here, so the change cannot make it
  // audible. If the change fails, SA_TRY returns before the unmute and the path stays muted.
  const bool was_playing = slot_of(path).pathMute == 0;
  if (was_playing) streaming_agent_mute_audio(path, STREAMING_OUTPUT_PRIMARY, 0, 1);
  SA_TRY(AVSM_SetVolumeLevelling(handle_of(path), on));
  if (was_playing) streaming_agent_mute_audio(path, STREAMING_OUTPUT_PRIMARY, 0, 0);
  return 0;
}

int32_t streaming_agent_set_advanced_audio(uint32_t mode) {
  // Modes 0 and 1 switch the feature off and on. Mode 2 answers 114 and anything higher 7, both
  // before the stream manager is called.
  if (mode == 2) return 114;
  if (mode > 1) return 7;
  SA_TRY(AVSM_SetAdvancedAudio(handle_of(focus_settings_path()), mode == 1 ? 1 : 0));
  return 0;
}

namespace {

// Every mode other than 0 and 2 means stereo, so 1 and an unknown 5 give the same code.
uint32_t btsc_code(uint32_t mode) {
  if (mode == 0) return AVSM_BTSC_MONO;
  if (mode == 2) return AVSM_BTSC_SAP;
  return AVSM_BTSC_STEREO;
}

}  // namespace

void streaming_agent_set_btsc_mode(int32_t path, uint32_t mode) {
  if (!valid_path(path)) return;
  StreamSlot& s = slot_of(path);
  s.btscMode = mode;
  // Despite its name this holds the path's own mute flag. It must be read before the mute below,
  // which overwrites that flag with 1.
  const uint32_t lastSystemMute = s.pathMute;
  constexpr uint32_t both = STREAMING_OUTPUT_PRIMARY | STREAMING_OUTPUT_SECONDARY;
  if (streaming_agent_mute_audio(path, both, 0, 1) != 0) return;
  // The pauses let the sound fade out before the decoder's mode changes and
  // settle before it is heard again; a path muted already (a channel change
  // mutes it until the picture is there) is heard neither way.
  const bool heard = lastSystemMute == 0;
  if (heard) VyrCore_Sleep(200);
  const int32_t r = AVSM_SetBtscMode(handle_of(path), btsc_code(mode));
  if (r != 0) {
    qe_report_error(r, g_moduleHandle, kFile, __LINE__, "AVSM_SetBtscMode( handle, mode )");
    return;
  }
  if (heard) VyrCore_Sleep(200);
  // Passing the saved flag restores the old state: 0 unmutes the path, 1 mutes it again.
  streaming_agent_mute_audio(path, both, 0, static_cast<int32_t>(lastSystemMute));
}

// Takes the mode from the settings item and sends it without the mute and pauses of
// streaming_agent_set_btsc_mode.
void streaming_agent_apply_btsc_mode(int32_t path) {
  if (!valid_path(path)) return;
  const uint32_t mode = item_word(kItemBtscMode);
  slot_of(path).btscMode = mode;
  const int32_t r = AVSM_SetBtscMode(handle_of(path), btsc_code(mode));
  if (r != 0) qe_report_error(r, g_moduleHandle, kFile, __LINE__, "AVSM_SetBtscMode( handle, mode )");
}

void streaming_agent_get_audio_decode_mode(int32_t path, uint32_t* mode) {
  if (valid_path(path) && mode) *mode = slot_of(path).btscMode;
}

void streaming_agent_get_btsc_mode(int32_t path, int32_t* stereo, int32_t* sap) {
  if (!valid_path(path)) return;
  uint32_t status = 0;
  const int32_t r = AVSM_GetBtscMode(handle_of(path), &status);
  if (r != 0) qe_report_error(r, g_moduleHandle, kFile, __LINE__, "AVSM_GetBtscMode( handle, &status )");
  // Bit value 2 reports stereo and 4 reports SAP, so a status of 6 sets both. Either pointer may
  // be null.
  if (stereo) *stereo = (status & 2) ? 1 : 0;
  if (sap) *sap = (status & 4) ? 1 : 0;
}

int32_t streaming_agent_set_spdif_mode(int32_t path, uint32_t format) {
  if (!valid_path(path)) return kBadPath;
  const uint32_t handle = handle_of(path);
  const bool playing = slot_of(path).pathMute == 0;
  // Mutes only the S/PDIF output and goes straight to the stream manager, so the path's mute flag
  // does not change.
  if (playing) AVSM_MuteAudio(handle, AVSM_AUDIO_SPDIF, 1);
  const uint32_t code = format == 1 ? AVSM_AUDIOOUTPUT_SPDIF_COMPRESSED : AVSM_AUDIOOUTPUT_SPDIF_PCM;
  SA_TRY(AVSM_Configure(handle, AVSM_AUDIOOUTPUT_CONFIGURE, code, nullptr));
  if (playing) AVSM_MuteAudio(handle, AVSM_AUDIO_SPDIF, 0);
  return 0;
}
