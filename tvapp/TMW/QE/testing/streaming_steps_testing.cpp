// The streaming agent as the channel agent's, the engine agents' and the
// middleware API's tests see it: stand-ins of the entries those agents call,
// each recording its call as a step under the entry's name, clearing the
// out-records it is given and answering what a test scripts, so that those
// tests look at their own agent's calls and not through the streaming agent
// into the stream manager. Beside it: the frame's entries
// (streaming_frame_steps_testing.cpp), the output configuration
// (streaming_output_steps_testing.cpp) and the freeze
// (streaming_freeze_steps_testing.cpp), for the binaries that take those.
#include "platform/steps/step_journal.h"
#include "platform/steps/step_outputs.h"
#include "platform/testing/standin.h"
#include "tvapp/TMW/QE/agents/agent_streaming.h"

using steps::clear_outputs;
using steps::step;

// The stops, mutes and standby of the middleware API's path stop, standby
// and board callbacks.
VYR_STANDIN(int32_t, streaming_agent_stop, (int32_t path)) {
  return step("streaming_agent_stop", path);
}
VYR_STANDIN(int32_t, streaming_agent_standby, (int32_t enable)) { return step("streaming_agent_standby", enable); }
VYR_STANDIN(int32_t, streaming_agent_mute_audio, (int32_t path, uint32_t outputs, int32_t is_system, int32_t mute)) {
  return step("streaming_agent_mute_audio", path, outputs, is_system, mute);
}
VYR_STANDIN(int32_t, streaming_agent_mute_video, (int32_t path, uint32_t outputs, int32_t blank)) {
  return step("streaming_agent_mute_video", path, outputs, blank);
}
VYR_STANDIN(void, streaming_agent_set_headphone, (int32_t inserted)) { step("streaming_agent_set_headphone", inserted); }

// What the channel agent asks of the streaming agent (records by value:
// they are the caller's and gone by the time a test looks).
VYR_STANDIN(int32_t, streaming_agent_start, (int32_t path)) {
  return step("streaming_agent_start", path);
}
VYR_STANDIN(int32_t, streaming_agent_set_channel,
            (int32_t path, int32_t major, int32_t minor, const SiProgramRecord* pids)) {
  return step("streaming_agent_set_channel", path, major, minor, pids);
}
VYR_STANDIN(void, streaming_agent_YUV_auto_sync, (int32_t path)) { step("streaming_agent_YUV_auto_sync", path); }
VYR_STANDIN(int32_t, streaming_agent_is_audio_only, (int32_t path)) { return step("streaming_agent_is_audio_only", path); }
VYR_STANDIN(void, streaming_agent_set_btsc_mode, (int32_t path, uint32_t mode)) { step("streaming_agent_set_btsc_mode", path, mode); }
VYR_STANDIN(int32_t, streaming_agent_get_audio_focus, ()) { return step("streaming_agent_get_audio_focus"); }
VYR_STANDIN(int32_t, streaming_agent_is_pcr_on_audio, (int32_t path)) { return step("streaming_agent_is_pcr_on_audio", path); }
VYR_STANDIN(int32_t, streaming_agent_set_channel_pids,
            (int32_t path, int32_t major, int32_t minor, const AceSelectedPids* pids, uint32_t video_kind,
             uint32_t audio_kind, uint32_t audio_index)) {
  return step("streaming_agent_set_channel_pids", path, major, minor, pids ? *pids : AceSelectedPids{}, video_kind,
              audio_kind, audio_index);
}
VYR_STANDIN(void, streaming_agent_restore_vga_adjust, (int32_t path)) { step("streaming_agent_restore_vga_adjust", path); }
VYR_STANDIN(int32_t, streaming_agent_get_audio_signal_info, (int32_t path, AudioSignalInfo* info)) {
  clear_outputs(info);
  return step("streaming_agent_get_audio_signal_info", path, info);
}
VYR_STANDIN(int32_t, streaming_agent_set_channel_resolution,
            (int32_t path, const StreamingChannelResolution* resolution)) {
  return step("streaming_agent_set_channel_resolution", path, resolution ? *resolution : StreamingChannelResolution{});
}
