// The caption agent's entries and the PSIP agent's rating entries that the
// other agents and the API call, as recorded steps for the tests that play
// those agents themselves (linked in by wrapping, tmw_caption_rating_as_steps
// in tvapp/TMW/CMakeLists.txt). Each records its call under the entry's
// name, clears its out-values and answers what the test scripts.
#include <cstdint>

#include "platform/steps/step_journal.h"
#include "platform/steps/step_outputs.h"

using steps::clear_outputs;
using steps::step;

extern "C" {

int32_t __wrap__Z13cc_agent_initj(uint32_t handle) { return step("cc_agent_init", handle); }
int32_t __wrap__Z18cc_agent_terminatev() { return step("cc_agent_terminate"); }
int32_t __wrap__Z22cc_agent_event_handlerijjPKv(int32_t path, uint32_t event, uint32_t length, const void* payload) {
  return step("cc_agent_event_handler", path, event, length, payload);
}
int32_t __wrap__Z23cc_agent_handle_to_pathjPi(uint32_t handle, int32_t* path) {
  clear_outputs(path);
  return step("cc_agent_handle_to_path", handle, path);
}
uint32_t __wrap__Z19cc_agent_get_handlei(int32_t row) { return static_cast<uint32_t>(step("cc_agent_get_handle", row)); }
int32_t __wrap__Z14cc_agent_starti(int32_t path) { return step("cc_agent_start", path); }
int32_t __wrap__Z13cc_agent_stopi(int32_t path) { return step("cc_agent_stop", path); }
int32_t __wrap__Z16cc_agent_standbyi(int32_t enter) { return step("cc_agent_standby", enter); }
int32_t __wrap__Z25cc_agent_set_render_stateii(int32_t path, int32_t state) {
  return step("cc_agent_set_render_state", path, state);
}
int32_t __wrap__Z28cc_agent_update_render_stateij(int32_t path, uint32_t mode) {
  return step("cc_agent_update_render_state", path, mode);
}
int32_t __wrap__Z26cc_agent_set_608_injectionii(int32_t path, int32_t enable) {
  return step("cc_agent_set_608_injection", path, enable);
}
int32_t __wrap__Z25cc_agent_set_aspect_ratioj(uint32_t aspect) { return step("cc_agent_set_aspect_ratio", aspect); }
int32_t __wrap__Z24cc_agent_show_expletivesi(int32_t show) { return step("cc_agent_show_expletives", show); }
int32_t __wrap__Z25cc_agent_restore_settingsv() { return step("cc_agent_restore_settings"); }
int32_t __wrap__Z21cc_agent_check_ratingi(int32_t path) { return step("cc_agent_check_rating", path); }
int32_t __wrap__Z23cc_agent_acquire_ratingiPi(int32_t path, int32_t* allowed) {
  clear_outputs(allowed);
  return step("cc_agent_acquire_rating", path, allowed);
}

int32_t __wrap__Z23psip_agent_check_ratingi(int32_t path) { return step("psip_agent_check_rating", path); }
void __wrap__Z24psip_agent_reset_ratingsv() { step("psip_agent_reset_ratings"); }
void __wrap__Z20psip_agent_clear_rrtv() { step("psip_agent_clear_rrt"); }
int32_t __wrap__Z24psip_agent_apply_ratingsv() { return step("psip_agent_apply_ratings"); }
void __wrap__Z26psip_agent_reapply_ratingsi(int32_t flag) { step("psip_agent_reapply_ratings", flag); }

}  // extern "C"
