// The caption agent's entries that the other agents and the API call, as
// recorded steps for the tests that play that agent themselves (beside the
// PSIP agent's rating entries, psip_rating_steps_testing.cpp, in
// tmw_caption_rating_as_steps of tvapp/TMW/CMakeLists.txt). Each records its
// call under the entry's name, clears its out-values and answers what the
// test scripts.
#include <cstdint>

#include "platform/steps/step_journal.h"
#include "platform/steps/step_outputs.h"
#include "platform/testing/standin.h"

using steps::clear_outputs;
using steps::step;

VYR_STANDIN(int32_t, cc_agent_init, (uint32_t handle)) { return step("cc_agent_init", handle); }
VYR_STANDIN(int32_t, cc_agent_terminate, ()) { return step("cc_agent_terminate"); }
VYR_STANDIN(int32_t, cc_agent_event_handler, (int32_t path, uint32_t event, uint32_t length, const void* payload)) {
  return step("cc_agent_event_handler", path, event, length, payload);
}
VYR_STANDIN(int32_t, cc_agent_handle_to_path, (uint32_t handle, int32_t* path)) {
  clear_outputs(path);
  return step("cc_agent_handle_to_path", handle, path);
}
VYR_STANDIN(uint32_t, cc_agent_get_handle, (int32_t row)) { return static_cast<uint32_t>(step("cc_agent_get_handle", row)); }
VYR_STANDIN(int32_t, cc_agent_start, (int32_t path)) { return step("cc_agent_start", path); }
VYR_STANDIN(int32_t, cc_agent_stop, (int32_t path)) { return step("cc_agent_stop", path); }
VYR_STANDIN(int32_t, cc_agent_standby, (int32_t enter)) { return step("cc_agent_standby", enter); }
VYR_STANDIN(int32_t, cc_agent_set_render_state, (int32_t path, int32_t state)) {
  return step("cc_agent_set_render_state", path, state);
}
VYR_STANDIN(int32_t, cc_agent_update_render_state, (int32_t path, uint32_t mode)) {
  return step("cc_agent_update_render_state", path, mode);
}
VYR_STANDIN(int32_t, cc_agent_set_608_injection, (int32_t path, int32_t enable)) {
  return step("cc_agent_set_608_injection", path, enable);
}
VYR_STANDIN(int32_t, cc_agent_set_aspect_ratio, (uint32_t aspect)) { return step("cc_agent_set_aspect_ratio", aspect); }
VYR_STANDIN(int32_t, cc_agent_show_expletives, (int32_t show)) { return step("cc_agent_show_expletives", show); }
VYR_STANDIN(int32_t, cc_agent_restore_settings, ()) { return step("cc_agent_restore_settings"); }
VYR_STANDIN(int32_t, cc_agent_check_rating, (int32_t path)) { return step("cc_agent_check_rating", path); }
VYR_STANDIN(int32_t, cc_agent_acquire_rating, (int32_t path, int32_t* allowed)) {
  clear_outputs(allowed);
  return step("cc_agent_acquire_rating", path, allowed);
}
