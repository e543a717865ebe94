// The media agent's start, end and scan start as the middleware's tests see
// them: recorded steps (the journal's), as they were before the agent's scan
// was built, so that those tests start no scan thread and describe the
// calls the middleware makes.
#include "platform/steps/step_journal.h"
#include "platform/testing/standin.h"
#include "tvapp/media/ddm/ddm_agent.h"

VYR_STANDIN(int32_t, ddm_agent_init, (uint32_t handle)) { return steps::step("ddm_agent_init", handle); }
VYR_STANDIN(int32_t, ddm_agent_terminate, ()) { return steps::step("ddm_agent_terminate"); }
VYR_STANDIN(int32_t, ddm_agent_start_scan, (uint32_t media_types)) { return steps::step("ddm_agent_start_scan", media_types); }
VYR_STANDIN(int32_t, ddm_agent_is_scan_complete, ()) { return steps::step("ddm_agent_is_scan_complete"); }
