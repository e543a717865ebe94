// The streaming agent's start, end, handles, events, paths and windows as
// the engine frame's and the source and composition agents' tests see them:
// recorded stand-ins (as in streaming_steps_testing.cpp), so that those
// tests look at their own agent's calls.
#include "platform/steps/step_journal.h"
#include "platform/steps/step_outputs.h"
#include "platform/testing/standin.h"
#include "tvapp/TMW/QE/agents/agent_source.h"
#include "tvapp/TMW/QE/agents/agent_streaming.h"

using steps::clear_outputs;
using steps::step;

VYR_STANDIN(int32_t, streaming_agent_init, (const uint32_t* handles)) { return step("streaming_agent_init", handles); }
VYR_STANDIN(int32_t, streaming_agent_set_pll, ()) { return step("streaming_agent_set_pll"); }
VYR_STANDIN(int32_t, streaming_agent_terminate, ()) { return step("streaming_agent_terminate"); }
VYR_STANDIN(uint32_t, streaming_agent_get_handle, (int32_t path)) {
  // The journal answers a signed word and the cast keeps its bits, so a scripted -1 reaches the
  // caller as handle 0xFFFFFFFF.
  return static_cast<uint32_t>(step("streaming_agent_get_handle", path));
}
VYR_STANDIN(int32_t, streaming_agent_event_handler,
            (int32_t path, uint32_t event, uint32_t length, const void* payload)) {
  return step("streaming_agent_event_handler", path, event, length, payload);
}
VYR_STANDIN(int32_t, streaming_agent_configure_path, (const PathSource& source, uint32_t vcbus)) {
  // The step holds the source's path and not its other fields, so a test cannot check those
  // through this call.
  return step("streaming_agent_configure_path", source.path, vcbus);
}
VYR_STANDIN(int32_t, streaming_agent_handle_to_path, (uint32_t handle, int32_t* path)) {
  // Must come before the step: clearing afterwards would wipe the path a test scripted.
  clear_outputs(path);
  return step("streaming_agent_handle_to_path", handle, path);
}
VYR_STANDIN(int32_t, streaming_agent_set_input_path, (const PathSource& source)) {
  return step("streaming_agent_set_input_path", source.path);
}
VYR_STANDIN(int32_t, streaming_agent_get_window_rect, (int32_t path, uint32_t window, HWL_RECT* rect)) {
  clear_outputs(rect);
  return step("streaming_agent_get_window_rect", path, window, rect);
}
VYR_STANDIN(int32_t, streaming_agent_reconfigure_path,
            (int32_t path, int32_t source, const InputConfig* config, uint32_t destinations, int32_t hybrid_mode)) {
  return step("streaming_agent_reconfigure_path", path, source, config, destinations, hybrid_mode);
}
VYR_STANDIN(int32_t, streaming_agent_get_destination_window, (int32_t path, uint32_t window, HWL_RECT* rect)) {
  // Gives an unscripted call an all-zero rectangle instead of whatever the caller's memory held.
  clear_outputs(rect);
  return step("streaming_agent_get_destination_window", path, window, rect);
}
