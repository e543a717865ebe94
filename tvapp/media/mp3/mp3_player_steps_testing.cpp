// The MP3 player's entries as the middleware's tests see them: recorded steps
// (the journal's), as they were before the player was built, so that those
// tests open no audio graph and start no feeder. Each stand-in records its
// call, clears the status it is given and answers (and fills) what a test
// scripts, else 0.
#include "platform/steps/step_journal.h"
#include "platform/steps/step_outputs.h"
#include "platform/testing/standin.h"
#include "tvapp/media/mp3/mp3_player.h"

using steps::step;

// The track record stays the caller's: read, not cleared.
VYR_STANDIN(int32_t, mp3_Play, (int32_t id, const Mp3TrackInfo* track, uint32_t start)) {
  return step("mp3_Play", id, track, start);
}
VYR_STANDIN(int32_t, mp3_Pause, ()) { return step("mp3_Pause"); }
VYR_STANDIN(int32_t, mp3_Resume, ()) { return step("mp3_Resume"); }
VYR_STANDIN(int32_t, mp3_Stop, ()) { return step("mp3_Stop"); }
VYR_STANDIN(int32_t, mp3_StopAll, ()) { return step("mp3_StopAll"); }
VYR_STANDIN(int32_t, mp3_Close, ()) { return step("mp3_Close"); }
VYR_STANDIN(int32_t, mp3_IsPlaying, ()) { return step("mp3_IsPlaying"); }
VYR_STANDIN(int32_t, mp3_GetStatus, (Mp3PlaybackStatus* status)) {
  steps::clear_outputs(status);
  return step("mp3_GetStatus", status);
}
VYR_STANDIN(int32_t, mp3_SetMute, (int32_t mute)) { return step("mp3_SetMute", mute); }
VYR_STANDIN(int32_t, mp3_Init, ()) { return step("mp3_Init"); }
