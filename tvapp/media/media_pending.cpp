// Empty steps of the media layer until its services are built (see
// media_pending.h).
#include "tvapp/media/media_pending.h"

#include "platform/steps/step_journal.h"
#include "platform/steps/step_outputs.h"
#include "tvapp/media/mp3/mp3_player.h"

using steps::clear_outputs;
using steps::step;

// ---- MP3 player ------------------------------------------------------------------------------

// The track record stays the caller's: read, not cleared.
int32_t mp3_Play(int32_t id, const Mp3TrackInfo* track, uint32_t start) { return step("mp3_Play", id, track, start); }
int32_t mp3_Pause() { return step("mp3_Pause"); }
int32_t mp3_Resume() { return step("mp3_Resume"); }
int32_t mp3_Stop() { return step("mp3_Stop"); }
int32_t mp3_StopAll() { return step("mp3_StopAll"); }
int32_t mp3_Close() { return step("mp3_Close"); }
int32_t mp3_IsPlaying() { return step("mp3_IsPlaying"); }
int32_t mp3_GetStatus(Mp3PlaybackStatus* status) {
  clear_outputs(status);
  return step("mp3_GetStatus", status);
}
int32_t mp3_SetMute(int32_t mute) { return step("mp3_SetMute", mute); }
int32_t mp3_Init() { return step("mp3_Init"); }
