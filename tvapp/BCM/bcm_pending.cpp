// Empty steps of board control's services still to come (see bcm_pending.h).
#include "tvapp/BCM/bcm_pending.h"

#include "platform/steps/step_journal.h"

uint32_t bcm_panel_GetType() { return static_cast<uint32_t>(steps::step("bcm_panel_GetType")); }
