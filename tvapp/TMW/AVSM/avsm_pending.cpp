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

int32_t AVSM_GetVideoProperties(uint32_t handle, AvsmVideoProperties* properties) {
  steps::clear_outputs(properties);
  return steps::step("AVSM_GetVideoProperties", handle, properties);
}

// ---- Sinks, blanking and mutes -------------------------------------------------------

int32_t AVSM_SetVideoOutput(uint32_t handle, uint32_t output, int32_t on) {
  return steps::step("AVSM_SetVideoOutput", handle, output, on);
}
int32_t AVSM_BlankVideo(uint32_t handle, uint32_t targets, int32_t enable) {
  return steps::step("AVSM_BlankVideo", handle, targets, enable);
}
int32_t AVSM_MutePicture(uint32_t handle, uint32_t select, int32_t mute) {
  return steps::step("AVSM_MutePicture", handle, select, mute);
}

// ---- Windows and scaling ---------------------------------------------------------------

int32_t AVSM_GetScalingMode(uint32_t handle, uint32_t* mode) {
  steps::clear_outputs(mode);
  return steps::step("AVSM_GetScalingMode", handle, mode);
}
int32_t AVSM_SetOutputOption(uint32_t option) { return steps::step("AVSM_SetOutputOption", option); }
int32_t AVSM_GetVideoOutputWindow(uint32_t handle, uint32_t window, HWL_RECT* rect) {
  steps::clear_outputs(rect);
  return steps::step("AVSM_GetVideoOutputWindow", handle, window, rect);
}
int32_t AVSM_SetVideoOutputWindow(uint32_t handle, uint32_t window, const HWL_RECT* rect) {
  // The rectangle is recorded by value (two words: top and left, height and width).
  const HWL_RECT r = rect ? *rect : HWL_RECT{0, 0, 0, 0};
  return steps::step("AVSM_SetVideoOutputWindow", handle, window, r);
}
int32_t AVSM_GetDestnationWindow(uint32_t handle, uint32_t window, HWL_RECT* rect) {
  steps::clear_outputs(rect);
  return steps::step("AVSM_GetDestnationWindow", handle, window, rect);
}
int32_t AVSM_SwapVideoScalers(uint32_t main_handle, uint32_t pip_handle) {
  return steps::step("AVSM_SwapVideoScalers", main_handle, pip_handle);
}
int32_t AVSM_SetVideoFreeze(uint32_t handle, int32_t freeze) {
  return steps::step("AVSM_SetVideoFreeze", handle, freeze);
}
int32_t AVSM_GetVideoFreeze(uint32_t handle, int32_t* freeze) {
  steps::clear_outputs(freeze);
  return steps::step("AVSM_GetVideoFreeze", handle, freeze);
}

// ---- Signal records ------------------------------------------------------------------------

int32_t AVSM_SetVideoProperties(uint32_t handle, const AvsmVideoSignalInfo* info, const AvsmResolution* resolution) {
  const AvsmResolution r = resolution ? *resolution : AvsmResolution{0, 0, 0};
  return steps::step("AVSM_SetVideoProperties", handle, info, resolution, r);
}
int32_t AVSM_IsVideoPresent(uint32_t handle, uint32_t* present, uint32_t height) {
  steps::clear_outputs(present);
  return steps::step("AVSM_IsVideoPresent", handle, present, height);
}
int32_t AVSM_GetPictureState(uint32_t handle, uint32_t* state) {
  steps::clear_outputs(state);
  return steps::step("AVSM_GetPictureState", handle, state);
}
int32_t AVSM_SetInputSignalInfo(uint32_t handle, const AvsmInputSignalInfo* info) {
  return steps::step("AVSM_SetInputSignalInfo", handle, info);
}
int32_t AVSM_GetInputSignalInfo(uint32_t handle, uint32_t* valid, AvsmInputSignalInfo* info) {
  steps::clear_outputs(valid, info);
  return steps::step("AVSM_GetInputSignalInfo", handle, valid, info);
}

// ---- Sound and picture settings -----------------------------------------------------------

int32_t AVSM_SetDNC3(uint32_t handle, uint32_t block, uint32_t operation, const uint32_t* feature) {
  // The feature word is recorded by value (0 without a record).
  return steps::step("AVSM_SetDNC3", handle, block, operation, feature ? 1u : 0u, feature ? *feature : 0u);
}

// ---- Computer and component inputs -----------------------------------------------------------

int32_t avsm_dbg_ppauto_forced() { return steps::step("avsm_dbg_ppauto_forced"); }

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

// ---- The module's callbacks ------------------------------------------------------------------

// A console line: not one of the stream manager's commands yet, so it
// stays for the later subscribers.
int avsm_dbg_command(void* cookie, uint32_t event, const void* payload, uint32_t length) {
  return steps::step("avsm_dbg_command", cookie, event, payload, length);
}

int avsm_hdmi_info_event(void* cookie, uint32_t event, const void* payload, uint32_t length) {
  return steps::step("avsm_hdmi_info_event", cookie, event, payload, length);
}

// The decoder's resolution-change report: the format-change report is not
// built yet.
int VideoDecoderResolutionChangeCallback(void* instance, void* payload) {
  return steps::step("VideoDecoderResolutionChangeCallback", instance, payload);
}
