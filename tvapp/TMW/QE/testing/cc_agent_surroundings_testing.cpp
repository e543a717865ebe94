// The caption agent's surroundings as its tests see them: link-time
// stand-ins (the list TMW_CAPTION_AGENT_SURROUNDINGS in
// tvapp/TMW/CMakeLists.txt) of the profile, streaming, source and channel
// agents' queries, board control's output configuration and modes, the
// clock's time setter and the event database agent's line-21 ratings, each
// recording its call as a step, clearing its out-values and answering
// what a test scripts (the number of paths: 2).
#include "platform/steps/step_journal.h"
#include "platform/steps/step_outputs.h"
#include "platform/testing/standin.h"
#include "tvapp/BCM/base/bcm_records.h"
#include "tvapp/TMW/QE/frame/tmw_time.h"

using steps::clear_outputs;
using steps::step;

VYR_STANDIN(uint32_t, profile_agent_get_num_paths, ()) {
  return static_cast<uint32_t>(steps::step_or(2, "profile_agent_get_num_paths"));
}
VYR_STANDIN(int32_t, BCM_GetOutputConfig, (uint32_t destinations, BcmOutputConfig* config)) {
  clear_outputs(config);
  return step("BCM_GetOutputConfig", destinations, config);
}
VYR_STANDIN(int32_t, BCM_GetVideoModeFlag, (uint32_t* value)) {
  clear_outputs(value);
  return step("BCM_GetVideoModeFlag", value);
}
VYR_STANDIN(int32_t, BCM_GetAuxMode, (uint32_t* value)) {
  clear_outputs(value);
  return step("BCM_GetAuxMode", value);
}
VYR_STANDIN(int32_t, streaming_agent_get_mute_state, (int32_t* mute)) {
  clear_outputs(mute);
  return step("streaming_agent_get_mute_state", mute);
}
VYR_STANDIN(int32_t, streaming_agent_is_pip_active, ()) { return step("streaming_agent_is_pip_active"); }
VYR_STANDIN(int32_t, streaming_agent_get_analog_instance, (int32_t path, int32_t* index)) {
  clear_outputs(index);
  return step("streaming_agent_get_analog_instance", path, index);
}
VYR_STANDIN(int32_t, source_agent_get_current_source_type, (int32_t path)) {
  return step("source_agent_get_current_source_type", path);
}
VYR_STANDIN(int32_t, source_agent_is_current_source_analog, (int32_t path, int32_t* analog)) {
  clear_outputs(analog);
  return step("source_agent_is_current_source_analog", path, analog);
}
VYR_STANDIN(int32_t, channel_agent_is_blocked, (int32_t path, int32_t* blocked)) {
  clear_outputs(blocked);
  return step("channel_agent_is_blocked", path, blocked);
}
VYR_STANDIN(int32_t, channel_agent_path_of_transaction, (uint32_t transaction)) {
  return step("channel_agent_path_of_transaction", transaction);
}
VYR_STANDIN(void, tmw_set_system_time, (const TMW_SYSTEM_TIME* t)) {
  step("tmw_set_system_time", t->gpsSeconds, t->gpsUtcOffset, t->dsStatus);
}
VYR_STANDIN(int32_t, edm_agent_update_xds_ratings, (int32_t path, int32_t major, int32_t minor, uint32_t advisory)) {
  return step("edm_agent_update_xds_ratings", path, major, minor, advisory);
}
