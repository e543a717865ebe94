// The MP3 player's entries that the middleware calls: one process-wide
// player. Results: 0, 5 when the player is not initialised, 14 a null
// pointer.
#pragma once

#include <cstddef>
#include <cstdint>

#include "tvapp/media/mp3/mp3_track_info.h"

// Player states.
inline constexpr uint32_t MP3_STATE_STOPPED = 0;
inline constexpr uint32_t MP3_STATE_PAUSED = 1;
inline constexpr uint32_t MP3_STATE_PLAYING = 2;

// The player's status: its state and three position words.
struct Mp3PlaybackStatus {
  uint32_t state;     // MP3_STATE_*
  int32_t track_id;   // the id mp3_Play was given
  uint32_t elapsed;   // seconds
  uint32_t duration;  // seconds
};
static_assert(sizeof(Mp3PlaybackStatus) == 16 && offsetof(Mp3PlaybackStatus, elapsed) == 8);

// Starts the track (its record stays the caller's) at `start` seconds; a
// track that plays is stopped first.
int32_t mp3_Play(int32_t id, const Mp3TrackInfo* track, uint32_t start);
int32_t mp3_Pause();
int32_t mp3_Resume();
// Stops playback and keeps the audio graph.
int32_t mp3_Stop();
// Stops playback and tears the audio graph down.
int32_t mp3_StopAll();
int32_t mp3_Close();
// Non-zero while a track plays.
int32_t mp3_IsPlaying();
int32_t mp3_GetStatus(Mp3PlaybackStatus* status);

// The player's one-time initialisation (later calls do nothing); the media
// agent calls it whenever it creates the lists of a medium.
int32_t mp3_Init();
// Mutes (non-zero) or unmutes the player's audio output. 0, or 5 when the
// player is not initialised.
int32_t mp3_SetMute(int32_t mute);
