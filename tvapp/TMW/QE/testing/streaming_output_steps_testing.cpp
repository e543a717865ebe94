// The streaming agent's output configuration as a recorded stand-in (as in
// streaming_steps_testing.cpp), for the tests of the agents and API entries
// that configure the outputs.
#include "platform/steps/step_journal.h"
#include "platform/testing/standin.h"
#include "tvapp/TMW/QE/agents/agent_streaming.h"

using steps::step;

VYR_STANDIN(int32_t, streaming_agent_configure_output, (int32_t path)) { return step("streaming_agent_configure_output", path); }
