// Empty steps of the GUI application core until their services are built
// (see guiapp_pending.h).
#include "tvapp/gui/app/guiapp_pending.h"

#include "platform/steps/step_journal.h"
#include "platform/steps/step_outputs.h"

using steps::clear_outputs;
using steps::step;

int app_main() { return step("app_main"); }
void ew_task() { step("ew_task"); }

void tmwEventCallback(void* cookie, uint32_t event, const void* payload, uint32_t length) {
  step("tmwEventCallback", cookie, event, payload, length);
}
void ew_tmwEventCallback(uint32_t cookie, uint32_t event, uint32_t size, const void* params) {
  step("ew_tmwEventCallback", cookie, event, size, params);
}
void ew_deliver_event(XObject* event) { step("ew_deliver_event", event); }
int32_t ew_wait_message(GuiMessage** out, int32_t budget_ms) {
  clear_outputs(out);
  return step("ew_wait_message", out, budget_ms);
}
int32_t ew_read_key_queue(GuiMessage** out, int32_t timeout_ms) {
  clear_outputs(out);
  return step("ew_read_key_queue", out, timeout_ms);
}
