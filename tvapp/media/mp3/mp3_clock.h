// The MP3 player's playback clock: the seconds played of the current track,
// counted from the PCM bytes the stream interface reports as played (16-bit
// stereo: 4 bytes a sample frame) at the track's sample rate. The player owns
// the two state words: both 0 when a track starts, the seconds set after a
// seek.
#pragma once

#include <cstdint>

struct MpegAudioContext;

struct Mp3ElapsedClock {
  int32_t seconds;  // seconds played
  uint32_t frames;  // sample frames counted towards the next second
};

// The process's one clock, shared with the MP3 player.
extern Mp3ElapsedClock mp3_elapsed_clock;

// Adds `bytes` of played PCM at the decoder's sample rate; at most one
// second per call (a rate of 0 never adds one). The seconds played.
int32_t mp3_elapsed_seconds(uint32_t bytes, const MpegAudioContext* decoder);
// The same on a given clock and sample rate.
int32_t mp3_elapsed_advance(Mp3ElapsedClock* clock, uint32_t bytes, uint16_t sample_rate);
