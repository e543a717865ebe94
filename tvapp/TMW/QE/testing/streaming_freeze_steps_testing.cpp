// The streaming agent's freeze as a recorded stand-in (as in
// streaming_steps_testing.cpp), for every test that stands in for the
// streaming agent.
#include "platform/steps/step_journal.h"
#include "platform/testing/standin.h"
#include "tvapp/TMW/QE/agents/agent_streaming.h"

using steps::step;

VYR_STANDIN(int32_t, streaming_agent_set_freeze, (int32_t freeze)) { return step("streaming_agent_set_freeze", freeze); }
