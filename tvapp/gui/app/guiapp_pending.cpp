// Empty steps of the GUI application core until their services are built
// (see guiapp_pending.h).
#include "tvapp/gui/app/guiapp_pending.h"

#include "platform/steps/step_journal.h"

using steps::step;

int app_main() { return step("app_main"); }
void ew_task() { step("ew_task"); }

void ew_tmwEventCallback(uint32_t cookie, uint32_t event, uint32_t size, const void* params) {
  step("ew_tmwEventCallback", cookie, event, size, params);
}
void ew_deliver_event(XObject* event) { step("ew_deliver_event", event); }
