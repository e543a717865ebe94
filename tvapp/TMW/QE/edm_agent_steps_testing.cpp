// The event database agent as the engine's frame and source agent tests
// see it: link-time stand-ins (wrapped on the test binaries that link this
// file) of the entries those two call, each recorded as a step of the
// journal under the entry's name and answering what a test scripted. The
// agent itself is tested in agent_edm_test.cpp.
#include <cstdint>

#include "platform/steps/step_journal.h"
#include "platform/steps/step_outputs.h"

extern "C" {

int32_t __wrap__Z14edm_agent_initPKj(const uint32_t* handles) { return steps::step("edm_agent_init", handles); }
int32_t __wrap__Z19edm_agent_terminatev() { return steps::step("edm_agent_terminate"); }
int32_t __wrap__Z24edm_agent_set_input_pathi(int32_t path) { return steps::step("edm_agent_set_input_path", path); }
int32_t __wrap__Z24edm_agent_handle_to_pathjPij(uint32_t handle, int32_t* row, uint32_t which) {
  steps::clear_outputs(row);
  return steps::step("edm_agent_handle_to_path", handle, row, which);
}
uint32_t __wrap__Z20edm_agent_get_handlei(int32_t row) {
  return static_cast<uint32_t>(steps::step("edm_agent_get_handle", row));
}
int32_t __wrap__Z20edm_agent_update_xdsiPKv(int32_t path, const void* payload) {
  return steps::step("edm_agent_update_xds", path, payload);
}
int32_t __wrap__Z23edm_agent_event_handlerijPKv(int32_t path, uint32_t length, const void* payload) {
  return steps::step("edm_agent_event_handler", path, length, payload);
}

}  // extern "C"
