// The media player agent: the MP3 player's controls as the middleware API
// reaches them.
#pragma once

#include <cstdint>

// Playback status: the API's state (1 when the player plays, 0 when it is
// paused, 2 otherwise) and the player's position words.
struct MediaMp3Status {
  uint32_t state;
  uint32_t elapsed;
  uint32_t length;
  uint32_t extra;
};
static_assert(sizeof(MediaMp3Status) == 16);

// Looks the music file up in the media database and starts it; a failed
// look-up answers the look-up's result.
int32_t media_agent_mp3_play(int32_t music_id, uint32_t start);
int32_t media_agent_mp3_pause();
int32_t media_agent_mp3_resume();
// Stops playback and keeps the audio graph.
int32_t media_agent_mp3_stop();
int32_t media_agent_mp3_is_playing();
// Stops playback and tears the audio graph down. 0.
int32_t media_agent_mp3_stop_all();
int32_t media_agent_mp3_get_status(MediaMp3Status* status);
