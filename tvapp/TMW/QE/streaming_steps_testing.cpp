// The streaming agent as the engine frame's, the source agent's, the
// composition agent's, the channel agent's and the middleware API's tests
// see it: link-time stand-ins (wrapped on the
// test binaries that link this file, see tvapp/TMW/CMakeLists.txt) of the
// entries those agents call, each recording its call as a step under the
// entry's name, clearing the out-records it is given and answering what a
// test scripts, so that those tests look at their own agent's calls and not
// through the streaming agent into the stream manager.
#include "platform/steps/step_journal.h"
#include "platform/steps/step_outputs.h"
#include "tvapp/TMW/QE/agent_streaming.h"

using steps::clear_outputs;
using steps::step;

extern "C" {

int32_t __wrap__Z20streaming_agent_initPKj(const uint32_t* handles) { return step("streaming_agent_init", handles); }
int32_t __wrap__Z23streaming_agent_set_pllv() { return step("streaming_agent_set_pll"); }
int32_t __wrap__Z25streaming_agent_terminatev() { return step("streaming_agent_terminate"); }
uint32_t __wrap__Z26streaming_agent_get_handlei(int32_t path) {
  return static_cast<uint32_t>(step("streaming_agent_get_handle", path));
}
int32_t __wrap__Z26streaming_agent_set_freezei(int32_t freeze) { return step("streaming_agent_set_freeze", freeze); }
int32_t __wrap__Z29streaming_agent_event_handlerijjPKv(int32_t path, uint32_t event, uint32_t length,
                                                       const void* payload) {
  return step("streaming_agent_event_handler", path, event, length, payload);
}
int32_t __wrap__Z30streaming_agent_configure_pathij(int32_t path, uint32_t vcbus) {
  return step("streaming_agent_configure_path", path, vcbus);
}
int32_t __wrap__Z30streaming_agent_handle_to_pathjPi(uint32_t handle, int32_t* path) {
  clear_outputs(path);
  return step("streaming_agent_handle_to_path", handle, path);
}
int32_t __wrap__Z30streaming_agent_set_input_pathi(int32_t path) {
  return step("streaming_agent_set_input_path", path);
}
int32_t __wrap__Z31streaming_agent_get_window_rectijP8HWL_RECT(int32_t path, uint32_t window, HWL_RECT* rect) {
  clear_outputs(rect);
  return step("streaming_agent_get_window_rect", path, window, rect);
}
int32_t __wrap__Z32streaming_agent_configure_outputi(int32_t path) {
  return step("streaming_agent_configure_output", path);
}
int32_t __wrap__Z32streaming_agent_reconfigure_pathiiPK11InputConfigji(int32_t path, int32_t source,
                                                                       const InputConfig* config, uint32_t destinations,
                                                                       int32_t hybrid_mode) {
  return step("streaming_agent_reconfigure_path", path, source, config, destinations, hybrid_mode);
}
int32_t __wrap__Z38streaming_agent_get_destination_windowijP8HWL_RECT(int32_t path, uint32_t window, HWL_RECT* rect) {
  clear_outputs(rect);
  return step("streaming_agent_get_destination_window", path, window, rect);
}

// The stops, mutes and standby of the middleware API's path stop, standby
// and board callbacks.
int32_t __wrap__Z20streaming_agent_stopi(int32_t path) { return step("streaming_agent_stop", path); }
int32_t __wrap__Z23streaming_agent_standbyi(int32_t enable) { return step("streaming_agent_standby", enable); }
int32_t __wrap__Z26streaming_agent_mute_audioijii(int32_t path, uint32_t outputs, int32_t is_system, int32_t mute) {
  return step("streaming_agent_mute_audio", path, outputs, is_system, mute);
}
int32_t __wrap__Z26streaming_agent_mute_videoiji(int32_t path, uint32_t outputs, int32_t blank) {
  return step("streaming_agent_mute_video", path, outputs, blank);
}
void __wrap__Z29streaming_agent_set_headphonei(int32_t inserted) { step("streaming_agent_set_headphone", inserted); }

// What the channel agent asks of the streaming agent (records by value:
// they are the caller's and gone by the time a test looks).
int32_t __wrap__Z21streaming_agent_starti(int32_t path) { return step("streaming_agent_start", path); }
int32_t __wrap__Z27streaming_agent_set_channeliiiPK15SiProgramRecord(int32_t path, int32_t major, int32_t minor,
                                                                    const SiProgramRecord* pids) {
  return step("streaming_agent_set_channel", path, major, minor, pids);
}
void __wrap__Z29streaming_agent_YUV_auto_synci(int32_t path) { step("streaming_agent_YUV_auto_sync", path); }
int32_t __wrap__Z29streaming_agent_is_audio_onlyi(int32_t path) { return step("streaming_agent_is_audio_only", path); }
void __wrap__Z29streaming_agent_set_btsc_modeij(int32_t path, uint32_t mode) {
  step("streaming_agent_set_btsc_mode", path, mode);
}
int32_t __wrap__Z31streaming_agent_get_audio_focusv() { return step("streaming_agent_get_audio_focus"); }
int32_t __wrap__Z31streaming_agent_is_pcr_on_audioi(int32_t path) {
  return step("streaming_agent_is_pcr_on_audio", path);
}
int32_t __wrap__Z32streaming_agent_set_channel_pidsiiiPK16AvsmSelectedPidsjjj(int32_t path, int32_t major,
                                                                             int32_t minor,
                                                                             const AceSelectedPids* pids,
                                                                             uint32_t video_kind, uint32_t audio_kind,
                                                                             uint32_t audio_index) {
  return step("streaming_agent_set_channel_pids", path, major, minor, pids ? *pids : AceSelectedPids{}, video_kind,
              audio_kind, audio_index);
}
void __wrap__Z34streaming_agent_restore_vga_adjusti(int32_t path) { step("streaming_agent_restore_vga_adjust", path); }
int32_t __wrap__Z37streaming_agent_get_audio_signal_infoiP15AudioSignalInfo(int32_t path, AudioSignalInfo* info) {
  clear_outputs(info);
  return step("streaming_agent_get_audio_signal_info", path, info);
}
int32_t __wrap__Z38streaming_agent_set_channel_resolutioniPK26StreamingChannelResolution(
    int32_t path, const StreamingChannelResolution* resolution) {
  return step("streaming_agent_set_channel_resolution", path, resolution ? *resolution : StreamingChannelResolution{});
}

}  // extern "C"
