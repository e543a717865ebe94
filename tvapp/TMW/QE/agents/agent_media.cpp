// The media player agent: the engine's layer over the MP3 player.
#include "tvapp/TMW/QE/agents/agent_media.h"

#include "tvapp/TMW/QE/api/tmw_api_settings.h"
#include "tvapp/TMW/QE/frame/tmw_event.h"
#include "tvapp/TMW/ace/ace_types.h"
#include "tvapp/TMW/QE/agents/media/ddm_agent.h"
#include "tvapp/media/mp3/mp3_player.h"
#include "tvapp/media/mp3/mp3_tag.h"

namespace {

uint32_t g_handle;  // the main path's application handle

// The API's states for the player's.
uint32_t api_state(uint32_t player_state) {
  // Paused and playing trade numbers (1 stays 1, 2 becomes 0); the default also catches player
  // states unknown here, so the API never sees a fourth value.
  switch (player_state) {
    case MP3_STATE_PAUSED: return 1;
    case MP3_STATE_PLAYING: return 0;
    default: return 2;
  }
}

// Reads each level from the API and sets the same value again. A level that can't be read is left
// alone, and the other is still restored.
void restore_levels() {
  int32_t volume = 0, balance = 0;
  if (TMW_GetVolume(&volume) == 0) TMW_SetVolume(volume);
  if (TMW_GetBalance(&balance) == 0) TMW_SetBalance(balance);
}

// The result of TMW_GetMute is not looked at; if it writes nothing, the answer is 0, not muted.
uint32_t muted() {
  uint32_t mute = 0;
  TMW_GetMute(&mute);
  return mute;
}

// Initialised by position, so the order must follow the members of Mp3PlayerHost. It has static
// lifetime, which keeps the pointer handed out below valid.
constexpr Mp3PlayerHost kPlayerHost{tmw_post_event, restore_levels, muted};

}  // namespace

const Mp3PlayerHost* media_agent_player_host() { return &kPlayerHost; }

int32_t media_agent_init(uint32_t handle) {
  g_handle = handle;
  return 0;
}

int32_t media_agent_mp3_play(int32_t music_id, uint32_t start) {
  // Lives on this function's stack, so the address given to mp3_Play is good only until that call
  // returns.
  DdmMp3Record record{};
  const int32_t r = ddm_agent_get_mp3_info(music_id, &record);
  if (r != 0) return r;
  return mp3_Play(music_id, &record, start);
}

int32_t media_agent_mp3_pause() { return mp3_Pause(); }
int32_t media_agent_mp3_resume() { return mp3_Resume(); }
int32_t media_agent_mp3_stop() { return mp3_Stop(); }
int32_t media_agent_mp3_close() { return mp3_Close(); }
int32_t media_agent_mp3_is_playing() { return mp3_IsPlaying(); }

int32_t media_agent_mp3_stop_all() {
  // The player's result is dropped; callers get 0 even when it reports a failure.
  mp3_StopAll();
  return 0;
}

int32_t media_agent_mp3_get_status(MediaMp3Status* status) {
  if (!status) return ACE_ERROR_NULL_POINTER;
  // Zeroed because the caller's status is filled even when the player fails: if it wrote nothing,
  // the caller reads state 2 and three zeros beside the error.
  Mp3PlaybackStatus player{};
  const int32_t r = mp3_GetStatus(&player);
  // The three words after the state pass as they are.
  status->state = api_state(player.state);
  status->track_id = player.track_id;
  status->elapsed = player.elapsed;
  status->duration = player.duration;
  return r;
}

int32_t media_agent_mp3_get_tag(Mp3TrackInfo* record, uint16_t* sample_rate) { return mp3_GetTag(record, sample_rate); }
