// The caption agent's surroundings as its tests see them: link-time
// stand-ins (the list TMW_CAPTION_AGENT_SURROUNDINGS in
// tvapp/TMW/CMakeLists.txt) of the profile, streaming, source and channel
// agents' queries, board control's output configuration and modes, the
// clock's time setter and the event database agent's line-21 ratings, each
// recording its call as a step, clearing its out-values and answering
// what a test scripts (the number of paths: 2).
#include "platform/steps/step_journal.h"
#include "platform/steps/step_outputs.h"
#include "tvapp/BCM/bcm_records.h"
#include "tvapp/TMW/QE/tmw_time.h"

using steps::clear_outputs;
using steps::step;

extern "C" {

uint32_t __wrap__Z27profile_agent_get_num_pathsv() {
  return static_cast<uint32_t>(steps::step_or(2, "profile_agent_get_num_paths"));
}
int32_t __wrap__Z19BCM_GetOutputConfigjP15BcmOutputConfig(uint32_t destinations, BcmOutputConfig* config) {
  clear_outputs(config);
  return step("BCM_GetOutputConfig", destinations, config);
}
int32_t __wrap__Z20BCM_GetVideoModeFlagPj(uint32_t* value) {
  clear_outputs(value);
  return step("BCM_GetVideoModeFlag", value);
}
int32_t __wrap__Z14BCM_GetAuxModePj(uint32_t* value) {
  clear_outputs(value);
  return step("BCM_GetAuxMode", value);
}
int32_t __wrap__Z30streaming_agent_get_mute_statePi(int32_t* mute) {
  clear_outputs(mute);
  return step("streaming_agent_get_mute_state", mute);
}
int32_t __wrap__Z29streaming_agent_is_pip_activev() { return step("streaming_agent_is_pip_active"); }
int32_t __wrap__Z35streaming_agent_get_analog_instanceiPi(int32_t path, int32_t* index) {
  clear_outputs(index);
  return step("streaming_agent_get_analog_instance", path, index);
}
int32_t __wrap__Z36source_agent_get_current_source_typei(int32_t path) {
  return step("source_agent_get_current_source_type", path);
}
int32_t __wrap__Z37source_agent_is_current_source_analogiPi(int32_t path, int32_t* analog) {
  clear_outputs(analog);
  return step("source_agent_is_current_source_analog", path, analog);
}
int32_t __wrap__Z24channel_agent_is_blockediPi(int32_t path, int32_t* blocked) {
  clear_outputs(blocked);
  return step("channel_agent_is_blocked", path, blocked);
}
int32_t __wrap__Z33channel_agent_path_of_transactionj(uint32_t transaction) {
  return step("channel_agent_path_of_transaction", transaction);
}
void __wrap__Z19tmw_set_system_timePK15TMW_SYSTEM_TIME(const TMW_SYSTEM_TIME* t) {
  step("tmw_set_system_time", t->gpsSeconds, t->gpsUtcOffset, t->dsStatus);
}
int32_t __wrap__Z28edm_agent_update_xds_ratingsiiij(int32_t path, int32_t major, int32_t minor, uint32_t advisory) {
  return step("edm_agent_update_xds_ratings", path, major, minor, advisory);
}

}  // extern "C"
