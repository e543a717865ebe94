// Empty steps for the tuning modules not built yet (see dtt_pending.h).
#include "tvapp/tuning/dtt_pending.h"

#include "platform/steps/step_journal.h"

void DttDisp_Init() { steps::step("DttDisp_Init"); }
void DttFe_Init() { steps::step("DttFe_Init"); }
