// Empty steps of the middleware until their services are built (see
// tmw_pending.h).
#include "tvapp/TMW/tmw_pending.h"

#include "platform/steps/step_journal.h"

void ddm_agent_set_key_activity(uint32_t value) { steps::step("ddm_agent_set_key_activity", value); }

void tmw_report_error(int32_t result, uint32_t handle, const char* file, int32_t line, const char* call_text) {
  steps::step("tmw_report_error", result, handle, file, line, call_text);
}
