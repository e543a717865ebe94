// The MP3 playback clock (see mp3_clock.h).
#include "tvapp/media/mp3/mp3_clock.h"

#include "tvapp/media/mp3/mpeg_audio.h"

Mp3ElapsedClock mp3_elapsed_clock{};

int32_t mp3_elapsed_advance(Mp3ElapsedClock* clock, uint32_t bytes, uint16_t sample_rate) {
  // Four bytes make one frame, added to those carried over. At 44100 Hz with 44000 carried, 800
  // bytes give 44200: one more second, 100 frames kept.
  const uint32_t frames = bytes / 4 + clock->frames;
  if (frames < sample_rate) {
    clock->frames = frames;
    return clock->seconds;
  }
  // A zero rate must not reach the modulo; frames then just accumulate.
  if (sample_rate > 0) {
    ++clock->seconds;
    clock->frames = frames % sample_rate;
  } else {
    clock->frames = frames;
  }
  return clock->seconds;
}

int32_t mp3_elapsed_seconds(uint32_t bytes, const MpegAudioContext* decoder) {
  const uint16_t rate = decoder ? static_cast<uint16_t>(decoder->header.sample_rate) : 0;
  return mp3_elapsed_advance(&mp3_elapsed_clock, bytes, rate);
}
