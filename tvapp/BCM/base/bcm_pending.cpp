// Empty steps of board control's services still to come (see bcm_pending.h).
#include "tvapp/BCM/base/bcm_pending.h"

#include "platform/steps/step_journal.h"

void vga_Init() { steps::step("vga_Init"); }
void vga_Terminate() { steps::step("vga_Terminate"); }
