// Empty steps of the stream manager (see avsm_pending.h).
#include "tvapp/TMW/AVSM/avsm_pending.h"

#include "platform/steps/step_journal.h"
#include "platform/steps/step_outputs.h"
#include "tvapp/TMW/AVSM/AVSM.h"
#include "tvapp/TMW/AVSM/avsm_ops.h"

// ---- Entries the middleware calls (AVSM.h) --------------------------------------------
// Each records its call in the journal of empty steps, clears its outputs
// and answers (and fills) what a test scripts, else 0.

int32_t AVSM_Configure(uint32_t handle, uint32_t what, uint32_t code, uint32_t* values) {
  // The values are the caller's configuration: read, not cleared.
  return steps::step("AVSM_Configure", handle, what, code, values);
}

// ---- Sinks, blanking and mutes -------------------------------------------------------

int32_t AVSM_SetVideoOutput(uint32_t handle, uint32_t output, int32_t on) {
  return steps::step("AVSM_SetVideoOutput", handle, output, on);
}
int32_t AVSM_MutePicture(uint32_t handle, uint32_t select, int32_t mute) {
  return steps::step("AVSM_MutePicture", handle, select, mute);
}

// ---- Windows and scaling ---------------------------------------------------------------

int32_t AVSM_GetScalingMode(uint32_t handle, uint32_t* mode) {
  steps::clear_outputs(mode);
  return steps::step("AVSM_GetScalingMode", handle, mode);
}
int32_t AVSM_SwapVideoScalers(uint32_t main_handle, uint32_t pip_handle) {
  return steps::step("AVSM_SwapVideoScalers", main_handle, pip_handle);
}

// ---- Signal records ------------------------------------------------------------------------

int32_t AVSM_SetVideoProperties(uint32_t handle, const AvsmVideoSignalInfo* info, const AvsmResolution* resolution) {
  const AvsmResolution r = resolution ? *resolution : AvsmResolution{0, 0, 0};
  return steps::step("AVSM_SetVideoProperties", handle, info, resolution, r);
}

// ---- Photos on the video overlay ----------------------------------------------------------------

int32_t avsm_compute_video_scaling(uint32_t source_size, uint32_t destination_size, HWL_RECT* source_window,
                                   HWL_RECT* destination_window) {
  steps::clear_outputs(source_window, destination_window);
  return steps::step("avsm_compute_video_scaling", source_size, destination_size, source_window, destination_window);
}
int32_t avsm_set_overlay_source(uint32_t handle, uint32_t format, uint32_t flags, const void* source,
                                uint32_t source_position, uint32_t source_size, uint32_t destination_position,
                                uint32_t destination_size) {
  return steps::step("avsm_set_overlay_source", handle, format, flags, source, source_position, source_size,
                     destination_position, destination_size);
}

// ---- Path reconfiguration ----------------------------------------------------

int32_t AVSM_ReconfigureVideoPath(uint32_t handle, int32_t source, uint32_t transaction_id, int32_t input_mode,
                                  const InputConfig* config, uint32_t destinations) {
  return steps::step("AVSM_ReconfigureVideoPath", handle, source, transaction_id, input_mode, config, destinations);
}

// ---- The scan's previews ---------------------------------------------------------------------

// No preview is shown yet, so its callback never comes.
int32_t AVSM_PlayChannel(const AvsmPlayRequest* request, AvsmPreviewDone, void*, int32_t major, int32_t minor) {
  const AvsmPlayRequest r = request ? *request : AvsmPlayRequest{};
  return steps::step("AVSM_PlayChannel", r.audio_pid, r.video_pid, r.pcr_pid, r.major, r.minor, r.audio_type, r.tuner,
                     major, minor);
}
