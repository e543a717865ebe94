// The scan's previews on the real stream manager, as the end-to-end tests
// see them: every AVSM_PlayChannel is made as the scan asks, with what the
// kernel's overlay engine does for its window (picture_path_testing.h),
// and its request and each answer of the stream manager's monitor thread
// are kept on the way (the answer then goes on to the scan's callback).
// The scan tears a preview down at its first answer, which the monitor
// gives as soon as it finds the sound, before the stream's first pictures;
// a test that wants to see the answer of the pictures as well holds the
// teardown (AVSM_StopAndDisconnect) until that answer came.
#pragma once

#include <cstdint>
#include <vector>

namespace previewtest {

struct Play {
  uint32_t audio_pid, video_pid, pcr_pid;
  int32_t major, minor;
  uint32_t audio_type;
  int32_t tuner;
};
struct Answer {
  uint32_t audio, video;
  int32_t major, minor;
};
// The sound's stream status (AVSM_GetAudioStreamStatus) of instance 0 when
// the scan tore its preview down.
struct Sound {
  int32_t result;
  uint32_t coding, channel_mode;
};

std::vector<Play> plays();
std::vector<Answer> answers();
std::vector<Sound> sounds_at_teardown();
// Forgets the plays, answers and sounds so far.
void clear();
// With `hold`, a preview's teardown waits until an answer with the picture
// has come for it, at most the tests' wait bound (the board's clock goes on
// meanwhile on the test's own pump).
void hold_teardown_for_picture(bool hold);

}  // namespace previewtest
