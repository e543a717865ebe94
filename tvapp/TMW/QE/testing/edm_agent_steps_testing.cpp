// The event database agent as the engine's frame and source agent tests
// see it: link-time stand-ins (wrapped on the test binaries that link this
// file) of the entries those two call, each recorded as a step of the
// journal under the entry's name and answering what a test scripted. The
// agent itself is tested in agent_edm_test.cpp.
#include <cstdint>

#include "platform/steps/step_journal.h"
#include "platform/steps/step_outputs.h"
#include "platform/testing/standin.h"
#include "tvapp/TMW/QE/agents/agent_source.h"

VYR_STANDIN(int32_t, edm_agent_init, (const uint32_t* handles)) { return steps::step("edm_agent_init", handles); }
VYR_STANDIN(int32_t, edm_agent_terminate, ()) { return steps::step("edm_agent_terminate"); }
VYR_STANDIN(int32_t, edm_agent_set_input_path, (const PathSource& source)) {
  return steps::step("edm_agent_set_input_path", source.path);
}
VYR_STANDIN(int32_t, edm_agent_handle_to_path, (uint32_t handle, int32_t* row, uint32_t which)) {
  steps::clear_outputs(row);
  return steps::step("edm_agent_handle_to_path", handle, row, which);
}
VYR_STANDIN(uint32_t, edm_agent_get_handle, (int32_t row)) { return static_cast<uint32_t>(steps::step("edm_agent_get_handle", row)); }
VYR_STANDIN(int32_t, edm_agent_update_xds, (int32_t path, const void* payload)) {
  return steps::step("edm_agent_update_xds", path, payload);
}
VYR_STANDIN(int32_t, edm_agent_event_handler, (int32_t path, uint32_t length, const void* payload)) {
  return steps::step("edm_agent_event_handler", path, length, payload);
}
