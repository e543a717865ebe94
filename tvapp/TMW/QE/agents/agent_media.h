// The media player agent: the MP3 player's controls as the middleware API,
// the media manager's agent and the standby agent reach them.
#pragma once

#include <cstdint>

#include "tvapp/media/mp3/mp3_track_info.h"

struct Mp3PlayerHost;

// Playback status as the API reports it: the state (0 playing, 1 paused, 2
// stopped: 1 for the player's state 1, 0 for its state 2, 2 for any other)
// and the player's three further status words as they are.
struct MediaMp3Status {
  uint32_t state;
  int32_t track_id;   // the current or last track
  uint32_t elapsed;   // seconds
  uint32_t duration;  // seconds
};
static_assert(sizeof(MediaMp3Status) == 16);

// Keeps the main path's application handle. 0.
int32_t media_agent_init(uint32_t handle);

// What the MP3 player asks of the middleware (mp3_SetHost): the engine's event
// post, the API's volume and balance applied again, the API's mute.
const Mp3PlayerHost* media_agent_player_host();

// Looks the music file up in the media database and starts it; a failed
// look-up answers the look-up's result and starts nothing.
int32_t media_agent_mp3_play(int32_t music_id, uint32_t start);
int32_t media_agent_mp3_pause();
int32_t media_agent_mp3_resume();
// Stops playback and keeps the audio graph.
int32_t media_agent_mp3_stop();
int32_t media_agent_mp3_close();
int32_t media_agent_mp3_is_playing();
// Stops playback and tears the audio graph down. 0.
int32_t media_agent_mp3_stop_all();
// The player's result; 14 for a null record.
int32_t media_agent_mp3_get_status(MediaMp3Status* status);
// Fills the record's tag fields from the file it names (its ID3 and APE
// tags) and gives the sample rate: the tag reader's result, 1 on success.
int32_t media_agent_mp3_get_tag(Mp3TrackInfo* record, uint16_t* sample_rate);
