// Services of the 2D graphics layer that other layers call before they are
// built: so far the composition manager's entries (pmcm.h). Until then each
// is an empty step, all of them kept together in pmcm_pending.cpp; building
// a service means moving its entry from there into its own file. Each step
// records its call in the journal of empty steps
// (platform/steps/step_journal.h), clears the out-values it is given and
// answers (and fills) what a test scripts, else 0.
#pragma once

#include "tvapp/graphics/pmcm.h"
