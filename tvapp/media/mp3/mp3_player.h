// The MP3 player's entries that the middleware calls: one process-wide
// player. Results: 0, 5 when the player is not initialised, 14 a null
// pointer. The player stands below the middleware: what it asks of it goes
// through the host the middleware hands it (mp3_SetHost).
#pragma once

#include <cstddef>
#include <cstdint>

#include "tvapp/media/mp3/mp3_track_info.h"

// The PCM ring: four buffers of 16-bit stereo in the stream manager's media
// window, followed by the loop buffers of the two inner stream interfaces.
inline constexpr uint32_t MP3_RING_BUFFERS = 4;
inline constexpr uint32_t MP3_RING_BUFFER_BYTES = 71424;  // 31 Layer III granules
inline constexpr uint32_t MP3_RING_BYTES = MP3_RING_BUFFERS * MP3_RING_BUFFER_BYTES;
// Stream interface names of the player's audio graph: the host ring, and the
// loop buffers after the primary processor and after the post-processing.
inline constexpr uint32_t MP3_SI_RING = 80;
inline constexpr uint32_t MP3_SI_LOOP_1 = 81;
inline constexpr uint32_t MP3_SI_LOOP_2 = 82;
// The outputs (the DACs and the post-processing) run at 32, 44.1 and 48 kHz
// only: a stream of a lower rate (MPEG-2 and MPEG-2.5) is played at twice or
// four times its rate, each sample followed by the steps towards the next.
// The output rate of a stream's rate (44100 for 0).
uint32_t mp3_OutputRate(uint32_t stream_rate);
// A stream whose rate changes on the way plays each part at its own rate:
// after the last sample at the old rate the ring holds the rest of its
// buffer and one whole buffer of silence (the speakers hear the ring through
// the post-processing's loop buffer, a buffer behind it), the output's rate
// changes when the stream interface reports that silent buffer played, and
// the new part begins after this much more silence (so that the change
// comes before its first sample even when the report is taken late).
inline constexpr uint32_t MP3_RATE_LEAD_BYTES = 16384;
// The middleware event that ends a track (its payload: the track id).
inline constexpr uint32_t MP3_PLAYBACK_DONE = 53;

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
// 1 while the track's file is still being decoded: until then the feeder
// refills every buffer the stream interface completes, after its
// notification has counted it.
int32_t mp3_IsDecoding();
int32_t mp3_GetStatus(Mp3PlaybackStatus* status);

// What the player asks of the middleware above it: the post of its events
// (MP3_PLAYBACK_DONE), the middleware's volume and balance applied again and
// its mute read when the player's output is unmuted. A null entry (or no host)
// posts nothing, applies nothing and reads the sound as not muted.
struct Mp3PlayerHost {
  void (*post_event)(uint32_t window, uint32_t event, uint32_t length, const void* payload);
  void (*restore_levels)();
  uint32_t (*muted)();
};
// The host stays the caller's; null removes it. The media agent hands over
// the middleware's before it initialises the player.
void mp3_SetHost(const Mp3PlayerHost* host);

// The player's one-time initialisation (later calls do nothing); the media
// agent calls it whenever it creates the lists of a medium.
int32_t mp3_Init();
// Mutes (non-zero) or unmutes the player's audio output. 0, or 5 when the
// player is not initialised.
int32_t mp3_SetMute(int32_t mute);

// Attaches the ring and the loop buffers to the graph's stream interfaces
// and sets the graph's formats (once the graph is open; again only after a
// release).
void mp3_PrepareBuffers();
// Detaches them and gives the post-processing its subwoofer back.
int32_t mp3_ReleaseBuffers();

// The ring's stream interface completed a buffer (the chip library's
// notification; `user` is the player's graph record).
void mp3_StreamNotify(void* si, uint32_t side, uint32_t count, uint32_t user);
