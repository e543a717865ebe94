// The middleware API's sound entries (see tmw_api_settings.h). They act on
// the path that has the audio focus: with a media source on the main path
// the sound does not run through the stream manager, so the setters write
// board control's path property themselves; otherwise the streaming agent
// applies the value and the stream manager stores it as the same property.
// The getters always read the property.
#include "tvapp/BCM/bcm.h"
#include "tvapp/BCM/settings/bcm_props.h"
#include "tvapp/BCM/base/bcm_records.h"
#include "tvapp/TMW/QE/agents/agent_cc.h"
#include "tvapp/TMW/QE/agents/agent_source.h"
#include "tvapp/TMW/QE/agents/agent_streaming.h"
#include "tvapp/TMW/ace/tmw_agent_nvs.h"
#include "tvapp/TMW/QE/api/tmw_api.h"
#include "tvapp/TMW/QE/api/tmw_api_frame.h"
#include "tvapp/TMW/QE/api/tmw_api_mutex.h"
#include "tvapp/TMW/QE/api/tmw_api_settings.h"
#include "tvapp/media/mp3/mp3_player.h"

namespace {

// The TMW entries hold the API mutex while they work and answer TMW_NOT_READY until the set is
// ready. Balance, treble and bass are set through set_sound, and the focus-path getters share
// get_focus_property. These helpers look up the audio focus on each call, so a focus change moves
// where the next call lands. The mute word is kept in g_mute and the S/PDIF mode in the settings
// block instead. A failure that is reported carries this file's name, the entry's line and the
// text of the call.
constexpr const char* kFile = "tmw_api_sound";
// Item numbers in the settings block, used with nvs_agent_get_item and nvs_agent_set_item; a
// changed number would reach a different stored item.
constexpr uint32_t kItemSpdif = 4;
constexpr uint32_t kItemCaptionDisplay = 24;
// The two I2S outputs that feed the TV speakers.
constexpr uint32_t kSpeakerOutputs = BCM_DEST_AUDIO_I2S_0 | BCM_DEST_AUDIO_I2S_1;

// The word last given to TMW_SetMute, kept as given: after a call with 5 it holds 5, although the
// outputs were muted with 1. TMW_SetMute and TMW_GetMute touch it under the API mutex.
uint32_t g_mute = 0;

// Looks at the main path whichever window has the audio focus. The setters that ask it still write
// to the focus path.
bool media_on_main() {
  const int32_t type = source_agent_get_path_source_info(APP_MAIN);
  return type == TMW_SOURCE_TYPE_MEDIA || type == TMW_SOURCE_TYPE_AUX_MEDIA;
}

// The audio focus names a window, while board control's properties belong to a path, so the source
// agent translates one into the other.
uint32_t focus_path() { return static_cast<uint32_t>(source_agent_get_path(streaming_agent_get_audio_focus())); }

// The line comes from the entry's own __LINE__, so the report points at the entry and not at a
// shared helper. The result is what tmw_board_call_failed returns, which need not be r.
int32_t board_failed(int32_t r, int32_t line, const char* text) { return tmw_board_call_failed(kFile, r, line, text); }

int32_t agent_failed(int32_t r, int32_t line, const char* text) { return tmw_call_failed(kFile, r, line, text); }

// A focus-path property into *out (cleared first); the null test comes
// before or after the ready check as each getter has it.
template <typename T>
int32_t get_focus_property(uint32_t id, T* out, int32_t line, const char* text, bool null_first = false) {
  AceMutexGuard lock(tmw_api_mutex());
  // The order shows only for a null pointer on a set that is not ready: with null_first the answer
  // is TMW_INVALID_ARGUMENT, without it TMW_NOT_READY.
  if (null_first && !out) return TMW_INVALID_ARGUMENT;
  if (!tmw_is_ready()) return TMW_NOT_READY;
  if (!out) return TMW_INVALID_ARGUMENT;
  // Board control fills a signed local, which is converted to T only after success. On a failed
  // read the caller is therefore left with 0, not with a partial or old value.
  int32_t value = 0;
  *out = 0;
  const int32_t r = BCM_GetPathProperty(focus_path(), id, &value);
  if (r != 0) return board_failed(r, line, text);
  *out = static_cast<T>(value);
  return TMW_OK;
}

// The focus path's property written by the entry itself (a media source).
int32_t set_focus_property(uint32_t id, int32_t value, int32_t line, const char* text) {
  // Takes no lock and makes no ready check: set_sound and TMW_SetAutoVolumeLevel call it with the
  // mutex held and the set known to be ready.
  const int32_t r = BCM_SetPathProperty(focus_path(), id, value);
  return r != 0 ? board_failed(r, line, text) : TMW_OK;
}

// Whether a sound setter is refused while a sound preset is chosen.
enum class Preset { ignored, locks };

// A sound setter: its guards (ready, then the preset lock where it applies),
// then one of its two ways: the property itself on a media source, the
// streaming agent's setter otherwise.
int32_t set_sound(uint32_t id, int32_t value, Preset preset, int32_t (*agent)(int32_t), int32_t line,
                  const char* board_text, const char* agent_text) {
  AceMutexGuard lock(tmw_api_mutex());
  if (!tmw_is_ready()) return TMW_NOT_READY;
  // Tested before the source is looked at, so a chosen sound preset holds the value on a media
  // source too. Preset 0 means that none is chosen.
  if (preset == Preset::locks && streaming_agent_get_sound_preset() != 0) return TMW_SOUND_PRESET_LOCKED;
  if (media_on_main()) return set_focus_property(id, value, line, board_text);
  const int32_t r = agent(value);
  return r != 0 ? agent_failed(r, line, agent_text) : TMW_OK;
}

}  // namespace

int32_t TMW_SetMute(uint32_t mute) {
  AceMutexGuard lock(tmw_api_mutex());
  if (!tmw_is_ready()) return TMW_NOT_READY;
  const int32_t focus = streaming_agent_get_audio_focus();
  // The outputs and the player need a plain 0 or 1, so 5 becomes 1 here while the word itself is
  // kept for g_mute and the result.
  const int32_t on = mute ? 1 : 0;
  if (media_on_main()) {
    // The player is told as well as the speaker outputs, because media sound does not pass through
    // the stream manager.
    mp3_SetMute(on);
    const int32_t r =
        on ? BCM_MuteDestination(focus_path(), kSpeakerOutputs) : BCM_UnmuteDestination(focus_path(), kSpeakerOutputs);
    // Returning here leaves g_mute and the streaming agent's mute state at their former values.
    if (r != 0) {
      return board_failed(r, __LINE__,
                          on ? "BCM_MuteDestination(source_agent_get_path(streaming_agent_get_audio_focus()), "
                               "BCM_OUTPUT_ID_AUDIO_I2S_0 | BCM_OUTPUT_ID_AUDIO_I2S_1)"
                             : "BCM_UnmuteDestination(source_agent_get_path(streaming_agent_get_audio_focus()), "
                               "BCM_OUTPUT_ID_AUDIO_I2S_0 | BCM_OUTPUT_ID_AUDIO_I2S_1)");
    }
    // The agent did not do the muting on this branch, so it has to be told the new state.
    streaming_agent_set_mute_state(on);
  } else {
    const int32_t r = streaming_agent_mute_audio(focus, OUTPUT_PRIMARY | OUTPUT_SECONDARY, 1, on);
    if (r != 0) {
      return agent_failed(r, __LINE__,
                          "streaming_agent_mute_audio(streaming_agent_get_audio_focus(), OUTPUT_PRIMARY | "
                          "OUTPUT_SECONDARY , TRUE, Mute)");
    }
  }
  // Reached only once the mute has been applied. For 5 the sound is muted, g_mute becomes 5, and
  // the entry still ends with TMW_INVALID_ARGUMENT.
  g_mute = mute;
  // Starts at 0 so that an item that could not be read does not pass for display setting 2.
  uint32_t display = 0;
  nvs_agent_get_item(tmw_module_handle(), kItemCaptionDisplay, &display);
  // With caption display 2 the captions are refreshed on each mute change, on muting and unmuting
  // alike.
  if (display == 2) cc_agent_update_render_state(APP_MAIN, 2);
  return mute <= 1 ? TMW_OK : TMW_INVALID_ARGUMENT;
}

// Answers from g_mute without asking board control, so it gives back the caller's own word, which
// can be above 1.
int32_t TMW_GetMute(uint32_t* mute) {
  AceMutexGuard lock(tmw_api_mutex());
  if (!mute) return TMW_INVALID_ARGUMENT;
  if (!tmw_is_ready()) return TMW_NOT_READY;
  *mute = g_mute;
  return TMW_OK;
}

int32_t TMW_SetSpeakerState(uint32_t state) {
  // Needs no shared state, so it runs before the mutex is taken; a value of 2 is refused even
  // while the set is not ready.
  if (state > 1) return TMW_INVALID_ARGUMENT;
  AceMutexGuard lock(tmw_api_mutex());
  if (!tmw_is_ready()) return TMW_NOT_READY;
  BCM_SetPathProperty(static_cast<uint32_t>(streaming_agent_get_audio_focus()), KOVA_PROP_SPEAKER_STATE,
                      static_cast<int32_t>(state));
  return TMW_OK;
}

int32_t TMW_GetSpeakerState(uint32_t* state) {
  AceMutexGuard lock(tmw_api_mutex());
  if (!state) return TMW_INVALID_ARGUMENT;
  if (!tmw_is_ready()) return TMW_NOT_READY;
  // Starts at 0, which is what the caller gets if board control writes nothing; its result is not
  // looked at.
  int32_t value = 0;
  BCM_GetPathProperty(static_cast<uint32_t>(streaming_agent_get_audio_focus()), KOVA_PROP_SPEAKER_STATE, &value);
  *state = static_cast<uint32_t>(value);
  return TMW_OK;
}

int32_t TMW_SetVolume(int32_t volume) {
  AceMutexGuard lock(tmw_api_mutex());
  if (!tmw_is_ready()) return TMW_NOT_READY;
  // Volume takes this way for media sources too, unlike the setters that ask media_on_main. The
  // range is left to the agent.
  const int32_t r = streaming_agent_set_volume(volume, 1);
  return r != 0 ? agent_failed(r, __LINE__, "streaming_agent_set_volume(Volume,audioSelect)") : TMW_OK;
}

int32_t TMW_GetVolume(int32_t* volume) {
  return get_focus_property(KOVA_PROP_AUDIO_VOLUME, volume, __LINE__,
                            "BCM_GetPathProperty(source_agent_get_path(streaming_agent_get_audio_focus()), "
                            "KOVA_PROP_AUDIO_VOLUME, Volume)");
}

// The streaming agent's levelling result is not looked at.
int32_t TMW_SetAutoVolumeLevel(uint32_t on) {
  AceMutexGuard lock(tmw_api_mutex());
  if (!tmw_is_ready()) return TMW_NOT_READY;
  // The word is passed on as given, without being reduced to 0 or 1. Only this media branch can
  // report a failure.
  if (media_on_main()) {
    return set_focus_property(KOVA_PROP_AUDIO_AUTOLEVEL, static_cast<int32_t>(on), __LINE__,
                              "BCM_SetPathProperty(source_agent_get_path(streaming_agent_get_audio_focus()), "
                              "KOVA_PROP_AUDIO_AUTOLEVEL, VolumeLevelling)");
  }
  streaming_agent_set_volume_levelling(static_cast<int32_t>(on));
  return TMW_OK;
}

// Passes null_first, so a null pointer is refused even before the set is ready, unlike in the
// volume, balance, treble and bass getters.
int32_t TMW_GetAutoVolumeLevel(uint32_t* on) {
  return get_focus_property(KOVA_PROP_AUDIO_AUTOLEVEL, on, __LINE__,
                            "BCM_GetPathProperty(source_agent_get_path(streaming_agent_get_audio_focus()), "
                            "KOVA_PROP_AUDIO_AUTOLEVEL, VolumeLevelling)",
                            true);
}

// A chosen sound preset does not hold the balance, so this never gives TMW_SOUND_PRESET_LOCKED.
int32_t TMW_SetBalance(int32_t balance) {
  return set_sound(KOVA_PROP_AUDIO_BALANCE, balance, Preset::ignored, streaming_agent_set_balance, __LINE__,
                   "BCM_SetPathProperty(source_agent_get_path(streaming_agent_get_audio_focus()), "
                   "KOVA_PROP_AUDIO_BALANCE, Balance)",
                   "streaming_agent_set_balance(Balance)");
}

int32_t TMW_GetBalance(int32_t* balance) {
  return get_focus_property(KOVA_PROP_AUDIO_BALANCE, balance, __LINE__,
                            "BCM_GetPathProperty(source_agent_get_path(streaming_agent_get_audio_focus()), "
                            "KOVA_PROP_AUDIO_BALANCE, Balance)");
}

// Refused with TMW_SOUND_PRESET_LOCKED while a preset is chosen; nothing is stored for later, so
// the caller has to set the treble again once the preset is off.
int32_t TMW_SetTreble(int32_t treble) {
  return set_sound(KOVA_PROP_AUDIO_TREBLE, treble, Preset::locks, streaming_agent_set_treble, __LINE__,
                   "BCM_SetPathProperty(source_agent_get_path(streaming_agent_get_audio_focus()), "
                   "KOVA_PROP_AUDIO_TREBLE, (INT32)Treble)",
                   "streaming_agent_set_treble(Treble)");
}

int32_t TMW_GetTreble(int32_t* treble) {
  return get_focus_property(KOVA_PROP_AUDIO_TREBLE, treble, __LINE__,
                            "BCM_GetPathProperty(source_agent_get_path(streaming_agent_get_audio_focus()), "
                            "KOVA_PROP_AUDIO_TREBLE, Treble)");
}

int32_t TMW_SetBass(int32_t bass) {
  return set_sound(KOVA_PROP_AUDIO_BASS, bass, Preset::locks, streaming_agent_set_bass, __LINE__,
                   "BCM_SetPathProperty(source_agent_get_path(streaming_agent_get_audio_focus()), "
                   "KOVA_PROP_AUDIO_BASS, (INT32)Bass)",
                   "streaming_agent_set_bass(Bass)");
}

// Reading is not subject to the preset lock, so the bass can be shown while it cannot be changed.
int32_t TMW_GetBass(int32_t* bass) {
  return get_focus_property(KOVA_PROP_AUDIO_BASS, bass, __LINE__,
                            "BCM_GetPathProperty(source_agent_get_path(streaming_agent_get_audio_focus()), "
                            "KOVA_PROP_AUDIO_BASS, Bass)");
}

int32_t TMW_SetSpdifMode(uint32_t format) {
  if (format > 1) return TMW_INVALID_ARGUMENT;
  AceMutexGuard lock(tmw_api_mutex());
  if (!tmw_is_ready()) return TMW_NOT_READY;
  // Only the auxiliary media type skips the output; with plain media on the main path the format
  // is still applied, so media_on_main would be too wide a test here.
  if (source_agent_get_path_source_info(APP_MAIN) != TMW_SOURCE_TYPE_AUX_MEDIA) {
    streaming_agent_set_spdif_mode(streaming_agent_get_audio_focus(), format);
  }
  // Stored on both ways, so a format chosen during auxiliary media is kept although it was not
  // applied.
  nvs_agent_set_item(tmw_module_handle(), kItemSpdif, &format);
  return TMW_OK;
}

int32_t TMW_GetSpdifMode(uint32_t* format) {
  AceMutexGuard lock(tmw_api_mutex());
  if (!format) return TMW_INVALID_ARGUMENT;
  if (!tmw_is_ready()) return TMW_NOT_READY;
  // Gives the stored choice, which can differ from what the output is using after a change made
  // during auxiliary media.
  nvs_agent_get_item(tmw_module_handle(), kItemSpdif, format);
  return TMW_OK;
}

// The settings reset clears the mute word (the caller holds the API mutex).
void tmw_sound_clear_mute() { g_mute = 0; }
// Only the word goes back to its starting value: the outputs are not unmuted, and the mutex is not
// taken here.
void tmw_sound_HostReset() { g_mute = 0; }
